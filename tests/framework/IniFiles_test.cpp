/*
 * Runs the INI stores through reading, writing, listing and erasing: one that works on a file, one
 * that holds changes in memory until told to write, and one that keeps sections as registry
 * subkeys. Files live in a scratch folder and registry data under a key made for the running
 * process. Many checks bypass the store and look at the raw file or registry, so the stored format
 * is fixed as well as the values read back.
 */
#include "IniFiles.h"

#include <gtest/gtest.h>

#include "Classes.h"
#include "ExceptionMessage.h"
#include "ScratchFolder.h"

namespace {

// A string list freed at the end of the test.
struct IniLines {
  TStringList* list = Create<TStringList>();
  // Frees the list even when a failed assertion leaves the test early. A copy of this struct would
  // free the same list twice, so it must not be copied.
  ~IniLines() { list->Free(); }
  AnsiString Text() { return list->Text(); }
};

class IniFileTest : public ::testing::Test {
 protected:
  ScratchFolder dir_;
  // Pins the date and number formats for the length of each test, so 8/12/2026 reads as 12 August
  // whatever the user's regional settings are.
  TScopedFormatSettings us_{TFormatSettings()};
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndStaysMissing) {
  AnsiString name = dir_ / "qx.ini";
  TIniFile* ini = Create<TIniFile>(name);
  EXPECT_EQ(ini->ReadString("Options", "skin", "lightgrid"), "lightgrid");
  EXPECT_EQ(ini->ReadInteger("Options", "clipboardtimer", 7), 7);
  EXPECT_TRUE(ini->ReadBool("SoundOptions", "buttons", true));
  EXPECT_DOUBLE_EQ(ini->ReadDate("Options", "lastcheck", 123), 123);
  IniLines sections;
  ini->ReadSections(sections.list);
  EXPECT_EQ(sections.list->Count(), 0);
  EXPECT_FALSE(ini->SectionExists("Options"));
  ini->Free();
  EXPECT_FALSE(FileExists(name));
}

TEST_F(IniFileTest, ValuesAndTheirConversions) {
  AnsiString name = dir_ / "qx.ini";
  // Mixes valid and invalid values: 0x1A and $10 are both hexadecimal, giving 26 and 16, while
  // 31/31/2026 has no valid month and so yields the caller's default.
  WriteFileBytes(name,
                 "[Options]\r\nwarn=2\r\nzero=0\r\nword=yes\r\nhex=0x1A\r\ndollar=$10\r\n"
                 "date=8/12/2026\r\nbaddate=31/31/2026\r\nfloat=2.5\r\n");
  TIniFile* ini = Create<TIniFile>(name);
  EXPECT_TRUE(ini->ReadBool("Options", "warn", false));  // any non-zero integer
  EXPECT_FALSE(ini->ReadBool("Options", "zero", true));
  EXPECT_TRUE(ini->ReadBool("Options", "word", true));  // not a number: the default
  EXPECT_EQ(ini->ReadInteger("Options", "hex", 0), 26);
  EXPECT_EQ(ini->ReadInteger("Options", "dollar", 0), 16);
  EXPECT_EQ(ini->ReadInteger("Options", "word", -1), -1);
  EXPECT_DOUBLE_EQ(ini->ReadDate("Options", "date", 0), EncodeDate(2026, 8, 12));
  EXPECT_DOUBLE_EQ(ini->ReadDate("Options", "baddate", 5), 5);
  EXPECT_DOUBLE_EQ(ini->ReadFloat("Options", "float", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini->ReadFloat("Options", "word", -1), -1);
  // Sections and idents ignore letter case.
  EXPECT_EQ(ini->ReadString("OPTIONS", "WARN", ""), "2");
  // Differs from the existing entry only in letter case, so it has to replace warn=2 and not add a
  // second entry.
  ini->WriteString("options", "Warn", "3");
  EXPECT_EQ(ini->ReadString("Options", "warn", ""), "3");

  ini->WriteBool("Options", "lastnode", true);
  ini->WriteBool("Options", "minonclose", false);
  ini->WriteInteger("Window", "left", -12);
  ini->WriteDate("Window", "day", EncodeDate(2026, 1, 2));
  ini->Free();

  // Read after the store is freed, as raw text: booleans are written as 1 and 0, and 2 January as
  // 1/2/2026.
  std::string text = ReadFileBytes(name);
  EXPECT_NE(text.find("lastnode=1"), std::string::npos) << text;
  EXPECT_NE(text.find("minonclose=0"), std::string::npos) << text;
  EXPECT_NE(text.find("left=-12"), std::string::npos) << text;
  EXPECT_NE(text.find("day=1/2/2026"), std::string::npos) << text;
}

TEST_F(IniFileTest, SectionsIdentsAndErasing) {
  AnsiString name = dir_ / "qx.ini";
  TIniFile* ini = Create<TIniFile>(name);
  ini->WriteString("A", "one", "1");
  ini->WriteString("A", "two", "2");
  ini->WriteString("B", "x", "y");
  // A value this long has to come back whole, so a read through a short fixed buffer would fail
  // here.
  AnsiString longValue(5000, 'v');
  ini->WriteString("B", "long", longValue);
  EXPECT_EQ(ini->ReadString("B", "long", ""), longValue);

  IniLines lines;
  // The same list receives each result in turn; every read replaces what the previous one left.
  ini->ReadSections(lines.list);
  EXPECT_EQ(lines.Text(), "A\r\nB\r\n");
  ini->ReadSection("A", lines.list);
  EXPECT_EQ(lines.Text(), "one\r\ntwo\r\n");
  ini->ReadSectionValues("A", lines.list);
  EXPECT_EQ(lines.Text(), "one=1\r\ntwo=2\r\n");
  EXPECT_TRUE(ini->ValueExists("a", "TWO"));
  EXPECT_FALSE(ini->ValueExists("A", "three"));

  ini->DeleteKey("A", "one");
  EXPECT_EQ(ini->ReadString("A", "one", "gone"), "gone");
  ini->EraseSection("B");
  EXPECT_FALSE(ini->SectionExists("B"));
  EXPECT_TRUE(ini->SectionExists("A"));
  ini->UpdateFile();
  ini->Free();

  // The folder does not exist, so the file can never be created. Creating the store still
  // succeeds, and the first write raises.
  TIniFile* unwritable = Create<TIniFile>(dir_ / "no\\such\\folder\\x.ini");
  try {
    unwritable->WriteString("S", "i", "v");
    FAIL();
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + unwritable->FileName());
  }
  unwritable->Free();
}

TEST_F(IniFileTest, MemIniFileKeepsChangesUntilUpdateFile) {
  AnsiString name = dir_ / "mem.ini";
  // The comment, the blank line and the spaces around Width and 10 are there to be dropped: only
  // sections and trimmed name=value pairs survive loading.
  WriteFileBytes(name,
                 "; a comment\r\n\r\n[Layout]\r\n  Width = 10 \r\nHeight=20\r\n[Other]\r\nk=v\r\n");
  TMemIniFile* ini = Create<TMemIniFile>(name);
  EXPECT_EQ(ini->ReadInteger("layout", "WIDTH", 0), 10);
  EXPECT_EQ(ini->ReadString("Other", "k", ""), "v");
  ini->WriteInteger("Layout", "Height", 25);
  ini->WriteString("New", "a", "b");
  ini->EraseSection("Other");
  // The new height exists only in memory at this point, although reads through the store already
  // see it.
  EXPECT_EQ(ReadFileBytes(name).find("Height=25"), std::string::npos);  // not yet written

  IniLines lines;
  ini->ReadSections(lines.list);
  EXPECT_EQ(lines.Text(), "Layout\r\nNew\r\n");
  ini->ReadSectionValues("Layout", lines.list);
  EXPECT_EQ(lines.Text(), "Width=10\r\nHeight=25\r\n");

  ini->UpdateFile();
  // The file is written afresh from memory, each section followed by a blank line, so the comment
  // and the erased section are gone.
  EXPECT_EQ(ReadFileBytes(name), "[Layout]\r\nWidth=10\r\nHeight=25\r\n\r\n[New]\r\na=b\r\n\r\n");
  ini->Free();

  TMemIniFile* missing = Create<TMemIniFile>(dir_ / "missing.ini");
  EXPECT_EQ(missing->ReadString("S", "i", "d"), "d");
  // Passing true loads the named file at once, which is why Height is 25 on the next read.
  missing->Rename(name, true);  // now reads the other file
  EXPECT_EQ(missing->ReadInteger("Layout", "Height", 0), 25);
  missing->Free();
  EXPECT_FALSE(FileExists(dir_ / "missing.ini"));
}

// The shared base lets callers treat every INI store alike.
TEST_F(IniFileTest, CustomIniFileIsPolymorphic) {
  TCustomIniFile* stores[] = {Create<TIniFile>(dir_ / "a.ini"),
                              Create<TMemIniFile>(dir_ / "b.ini")};
  // Each store is used and freed through the base pointer alone; the class name in the messages
  // tells which one failed.
  for (TCustomIniFile* ini : stores) {
    ini->WriteBool("S", "flag", true);
    ini->WriteFloat("S", "f", 1.5);
    EXPECT_TRUE(ini->ReadBool("S", "flag", false)) << ini->ClassName();
    EXPECT_DOUBLE_EQ(ini->ReadFloat("S", "f", 0), 1.5) << ini->ClassName();
    EXPECT_TRUE(ini->ValueExists("S", "flag")) << ini->ClassName();
    ini->Free();
  }
}

class RegIniFileTest : public ::testing::Test {
 protected:
  // The process id keeps simultaneous runs apart: process 4120 would use
  // Software\KeyloomTests\rtlini4120.
  const AnsiString key_ = "Software\\KeyloomTests\\rtlini" + IntToStr(GetCurrentProcessId());
  // Removes the key with everything below it, also after a failed test. The result is ignored,
  // since a test may never have created the key.
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str()); }
};

TEST_F(RegIniFileTest, AKeyThatCannotBeOpenedRaises) {
  // A name part longer than the registry allows: the store must not fall back to the root key.
  AnsiString tooLong = key_ + "\\" + AnsiString(300, 'k');
  EXPECT_EQ(MessageOf<ERegistryException>([&] { Create<TRegIniFile>(tooLong); }),
            "Failed to create key " + tooLong);
  TRegistry* reg = Create<TRegistry>();
  // Confirms that the failed attempt left no key behind.
  EXPECT_FALSE(reg->KeyExists(tooLong));
  reg->Free();
}

TEST_F(RegIniFileTest, SectionsAreSubkeys) {
  TRegIniFile* ini = Create<TRegIniFile>(key_);
  EXPECT_EQ(ini->CurrentPath(), key_);
  EXPECT_EQ(ini->ReadString("Grid", "Width", "none"), "none");
  ini->WriteString("Grid", "Caption", "Accounts");
  ini->WriteInteger("Grid", "Width", 120);
  // The dot does not separate key levels, so Grid.Band becomes a sibling of Grid, not a child.
  ini->WriteBool("Grid.Band", "Visible", false);
  EXPECT_EQ(ini->GetDataType("Width"), rdUnknown);  // written in the section, not here

  TRegistry* raw = Create<TRegistry>();
  // Opens the section as a plain registry key, with false so that a missing key fails instead of
  // being created.
  ASSERT_TRUE(raw->OpenKey(key_ + "\\Grid", false));
  EXPECT_EQ(raw->GetDataType("Width"), rdString);  // integers are stored as text
  // Adds a true integer value beside the text ones, because ReadInteger has to accept both: 120
  // stored as text and 7 stored as a number.
  raw->WriteInteger("Dword", 7);
  raw->Free();

  EXPECT_EQ(ini->ReadInteger("Grid", "Width", 0), 120);
  EXPECT_EQ(ini->ReadInteger("Grid", "Dword", 0), 7);
  EXPECT_FALSE(ini->ReadBool("Grid.Band", "Visible", true));
  // Text that is not a number raises here, whereas the file store returns the default in the same
  // case.
  EXPECT_THROW(ini->ReadInteger("Grid", "Caption", 0), EConvertError);

  IniLines lines;
  ini->ReadSections(lines.list);
  // The registry promises no order when listing keys or values, so the names are sorted before
  // comparing.
  lines.list->Sort();
  EXPECT_EQ(lines.Text(), "Grid\r\nGrid.Band\r\n");
  ini->ReadSectionValues("Grid.Band", lines.list);
  EXPECT_EQ(lines.Text(), "Visible=0\r\n");
  ini->DeleteKey("Grid", "Caption");
  ini->ReadSection("Grid", lines.list);
  lines.list->Sort();
  EXPECT_EQ(lines.Text(), "Dword\r\nWidth\r\n");
  // The list still holds two names from the previous read; a missing section has to empty it.
  ini->ReadSection("Missing", lines.list);
  EXPECT_EQ(lines.list->Count(), 0);

  // Gives Grid a child key, so erasing the section has to work recursively.
  ini->WriteString("Grid\\Sub", "x", "1");
  ini->EraseSection("Grid");  // the subkey and everything below it
  EXPECT_FALSE(ini->KeyExists("Grid"));
  EXPECT_EQ(ini->ReadInteger("Grid", "Width", -1), -1);
  EXPECT_EQ(ini->CurrentPath(), key_);  // the store's own key stays current
  ini->Free();
}

}  // namespace
