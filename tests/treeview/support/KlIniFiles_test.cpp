/*
 * Saves and loads a store of keys and typed values through real files in a temporary folder, then
 * compares exact bytes, value types and the modified flag. Text files come first, then the switch
 * between nested and flat ("simple") keys, then the binary records. Tests set the path and the
 * mode before Load or Save, because these decide which file is used and how it is laid out. A
 * store with pending changes can also write its file from its destructor, so several tests end its
 * life on purpose before reading the file. An event log records load and save events and can raise
 * an exception from one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "KlIni.h"
#include "KlIniFixtures.h"

using namespace kl_ini_fixtures;

namespace kl_ini_file_tests {

// Expected first line of a saved text file. It starts with a semicolon, so a later load drops it
// as a comment instead of keeping it as a value.
const char kWarning[] = ";Automatically generated file. DO NOT MODIFY!!!\r\n";

// Root values come first without a header. Each other key gets a blank line and a header with its
// full path, so writing only \a\b also produces an empty [a] section.
TEST(KlIniText, SavesTheExampleByteForByte) {
  TempFolder dir;
  Store store = MakeStore(dir / "a.ini");
  store->WriteInteger("\\", "width", 5);
  store->WriteBool("\\a\\b", "v", true);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(FileBytes(dir / "a.ini"),
            std::string(kWarning) + "width=5\r\n\r\n[a]\r\n\r\n[a\\b]\r\nv=true\r\n");
  EXPECT_FALSE(store->Modified());

  store->SetWarningMessage("");
  // SetValueType creates the entry, so the GetValueEntry calls below have a list to fill. Each
  // item is saved on its own line with its index, as l[0]=x and l[1]=y.
  store->SetValueType("\\a", "l", ivtStringList);
  store->GetValueEntry("\\a", "l")->List()->Add("x");
  store->GetValueEntry("\\a", "l")->List()->Add("y");
  store->SetValueType("\\a", "n", ivtNone);  // no line
  store->Save();
  EXPECT_EQ(FileBytes(dir / "a.ini"),
            "width=5\r\n\r\n[a]\r\nl[0]=x\r\nl[1]=y\r\n\r\n[a\\b]\r\nv=true\r\n");
}

// The type comes from the text: 12 is an integer, but 012 stays a string because an integer would
// lose the zero. Likewise 1.5 is a pair while 1.05 is a string. For a repeated name the last line
// wins, here turning same from 1 into the string last.
TEST(KlIniText, ReadsValuesByTheirTextAndKeepsFreeText) {
  TempFolder dir;
  PutFile(dir / "t.ini",
          ";comment\r\n"
          "i=12\r\nlead=012\r\npair=1.5\r\ntwo=1.05\r\nb=True\r\nneg=-7\r\n"
          "bin=454C 2 01 02 \r\nbad=454C 9 01 \r\n"
          "same=1\r\nsame=last\r\nlist[0]=x\r\nlist[1]=y\r\n"
          "loose line\r\n=no name\r\n[s]\r\nq=\"a;b\" ;tail\r\n");
  Store store = MakeStore(dir / "t.ini");
  ASSERT_TRUE(store->Load());
  EXPECT_FALSE(store->Modified());

  struct Row {
    const char* name;
    TKlIniValueType type;
    bool found;
    const char* text;
  } rows[] = {
      {"i", ivtInteger, true, "12"},
      {"lead", ivtString, true, "012"},
      {"pair", ivtIntPair, true, "1.5"},
      {"two", ivtString, true, "1.05"},
      {"b", ivtBoolean, true, "true"},
      {"neg", ivtInteger, true, "-7"},
      {"bin", ivtBinary, true, "454C 2 01 02 "},
      {"bad", ivtBinary, true, "454C 0 "},  // stays binary though it does not parse
      {"same", ivtString, true, "last"},
      {"list", ivtStringList, true, "x\r\ny\r\n"},
  };
  for (const Row& r : rows) {
    TKlIniEntry* e = store->GetValueEntry("\\", r.name);
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->ValueType(), r.type) << r.name;
    AnsiString s;
    EXPECT_EQ(store->ReadString("\\", r.name, s, "?"), r.found) << r.name;
    EXPECT_EQ(s, r.text) << r.name;
  }
  int v = 0;
  // A value of another type counts as not found: the call returns false and v receives the
  // default, 3.
  EXPECT_FALSE(store->ReadInteger("\\", "pair", v, 3));
  EXPECT_EQ(v, 3);
  AnsiString q;
  EXPECT_TRUE(store->ReadString("\\s", "q", q, ""));
  EXPECT_EQ(q, "\"a;b\" ");  // quotes kept, the comment cut outside them

  auto names = fixtures::Make<TStringList>();
  store->EnumValues("\\", names.get());
  EXPECT_EQ(Joined(names.get()), "i,lead,pair,two,b,neg,bin,bad,same,list,#14");

  store->SetWarningMessage("");
  ASSERT_TRUE(store->Save());
  // Saving writes normalised text: True becomes true, the duplicate line is gone, and bad, which
  // announced 9 bytes but held one, now has a count of 0.
  EXPECT_EQ(FileBytes(dir / "t.ini"),
            "i=12\r\nlead=012\r\npair=1.5\r\ntwo=1.05\r\nb=true\r\nneg=-7\r\n"
            "bin=454C 2 01 02 \r\nbad=454C 0 \r\n"
            "same=last\r\nlist[0]=x\r\nlist[1]=y\r\n"
            "loose line\r\n\r\n[s]\r\nq=\"a;b\" \r\n");
}

// The header with two backslashes in a row has an empty path component, so no key is made for it.
// Its value must not slip into the root, and reading resumes normally at [c].
TEST(KlIniText, SectionLines) {
  TempFolder dir;
  PutFile(dir / "s.ini", "[a\\b\r\nv=1\r\n[x\\\\y]\r\nlost=1\r\n[c]\r\nw=2\r\n");
  Store store = MakeStore(dir / "s.ini");
  store->Load();
  int v = 0;
  EXPECT_TRUE(store->ReadInteger("\\a\\b", "v", v, 0));  // no closing bracket: the same key
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(store->KeyExists("\\x"));
  EXPECT_FALSE(store->ReadInteger("\\", "lost", v, 0));
  EXPECT_TRUE(store->ReadInteger("\\c", "w", v, 0));
  // Loading walks through several sections but leaves the current key at the root.
  EXPECT_EQ(store->CurrentKey(), "\\");
}

// The file has a comment and lacks the warning line, so any rewrite would change its bytes.
// Reading a value or asking for a missing key must therefore not mark the store as modified.
TEST(KlIniText, AnUnchangedStoreLeavesItsFileAlone) {
  TempFolder dir;
  const std::string text = "; mine\r\n[a]\r\n# note\r\nv=1\r\n";
  PutFile(dir / "u.ini", text);
  {
    Store store = MakeStore(dir / "u.ini");
    store->Load();
    int v;
    store->ReadInteger("\\a", "v", v, 0);
    auto names = fixtures::Make<TStringList>();
    EXPECT_FALSE(store->EnumSubKeys("\\a\\missing", names.get()));
    EXPECT_FALSE(store->Modified());
  }
  EXPECT_EQ(FileBytes(dir / "u.ini"), text);

  // A change is saved by the destructor.
  {
    Store store = MakeStore(dir / "u.ini");
    store->Load();
    store->WriteInteger("\\a", "v", 2);
  }
  // The rewrite drops the semicolon comment but keeps the # line, which is loaded as free text and
  // saved in its old place before v.
  EXPECT_EQ(FileBytes(dir / "u.ini"), std::string(kWarning) + "\r\n[a]\r\n# note\r\nv=2\r\n");
}

TEST(KlIniText, LoadedReadsThePathAndIgnoresAMissingFile) {
  TempFolder dir;
  PutFile(dir / "l.ini", "[k]\r\nv=4\r\n");
  Store store = fixtures::Make<TKlIniFile>(nullptr);
  store->IncludeState(csLoading);
  store->SetPath(dir / "l.ini");
  store->Loaded();
  int v = 0;
  EXPECT_TRUE(store->ReadInteger("\\k", "v", v, 0));
  EXPECT_EQ(v, 4);

  Store missing = fixtures::Make<TKlIniFile>(nullptr);
  missing->SetPath(dir / "none.ini");
  // Unlike Load, which raises EFOpenError for a missing file, Loaded lets it pass.
  EXPECT_NO_THROW(missing->Loaded());
}

TEST(KlIniText, EventsAndFileErrors) {
  TempFolder dir;
  // Declared before the store so that it is destroyed after it; the store's handlers must not
  // outlive the log.
  auto log = fixtures::Make<TIniEventLog>();
  Store store = MakeStore(dir / "none.ini");
  store->WriteInteger("\\", "v", 1);
  log->Attach(store.get());
  EXPECT_THROW(store->Load(), EFOpenError);
  // The closing event fires even when the call throws, so handlers can rely on pairs.
  EXPECT_EQ(log->Text(), "before load,after load");
  EXPECT_EQ(store->RootEntry()->ChildCount(), 0);

  log->events.clear();
  store->WriteInteger("\\", "v", 1);
  store->SetPath(dir / "no folder\\x.ini");
  EXPECT_THROW(store->Save(), EFCreateError);
  EXPECT_EQ(log->Text(), "before save,after save");
  // A failed save keeps the change pending, so it can be tried again with another path.
  EXPECT_TRUE(store->Modified());

  log->events.clear();
  store->SetPath("");
  // An empty path is reported by a false result, not an exception, and both events still fire.
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(log->Text(), "before save,after save");
  store->SetLazyWrite(false);  // the destructor has nothing to write now
}

// The folder does not exist, so an explicit Save would raise EFCreateError. The destructor has to
// swallow that, since an exception leaving a destructor normally ends the program.
TEST(KlIniText, TheDestructorIgnoresAFailedSave) {
  TempFolder dir;
  Store store = MakeStore(dir / "no folder\\y.ini");
  store->WriteInteger("\\", "v", 1);
  EXPECT_NO_THROW(store.reset());
}

TEST(KlIniModes, SimpleOnAndOffRestoresNestedKeys) {
  TempFolder dir;
  auto log = fixtures::Make<TIniEventLog>();
  Store store = MakeStore(dir / "m.ini");
  store->SetWarningMessage("");
  store->WriteInteger("\\a\\b", "v", 1);
  log->Attach(store.get());

  store->SetSimple(true);
  // Flat mode has no nesting: a and a\b are now two siblings under the root, the second with the
  // backslash in its name. Lookups by \a\b still work.
  ASSERT_EQ(store->RootEntry()->ChildCount(), 2);
  EXPECT_EQ(store->RootEntry()->Child(1)->Name(), "a\\b");
  int v = 0;
  EXPECT_TRUE(store->ReadInteger("\\a\\b", "v", v, 0));
  EXPECT_EQ(store->Path(), dir / "m.ini");
  ASSERT_FALSE(log->paths.empty());
  // Switching modes saves to a temporary file and loads it back in the new layout. The first event
  // therefore sees the temporary path, which must be replaced and its file deleted by the time
  // SetSimple returns.
  const std::string temp = log->paths.front();
  EXPECT_NE(temp, dir / "m.ini");
  EXPECT_FALSE(Exists(temp));

  // Booleans are stored in simple mode and saved as 1 and 0.
  EXPECT_TRUE(store->WriteBool("\\a\\b", "on", true));
  EXPECT_TRUE(store->WriteBool("\\a\\b", "off", false));
  store->SetSimple(false);
  EXPECT_EQ(store->Path(), dir / "m.ini");
  EXPECT_TRUE(store->KeyExists("\\a\\b"));
  EXPECT_EQ(store->RootEntry()->ChildCount(), 1);
  bool b = false;
  EXPECT_TRUE(store->ReadBool("\\a\\b", "on", b, false));
  EXPECT_TRUE(b);
  EXPECT_TRUE(store->ReadBool("\\a\\b", "off", b, true));
  EXPECT_FALSE(b);
  // The switch back does not recover the boolean type: on stays the integer 1, which ReadBool
  // accepts as true.
  EXPECT_EQ(store->GetValueEntry("\\a\\b", "on")->ValueType(), ivtInteger);
  EXPECT_TRUE(store->Modified());  // the writes before the switch are still pending
  store.reset();
  EXPECT_EQ(FileBytes(dir / "m.ini"), "\r\n[a]\r\n\r\n[a\\b]\r\nv=1\r\non=1\r\noff=0\r\n");
}

TEST(KlIniModes, AFailedSwitchRestoresPathAndRemovesTheTemporaryFile) {
  TempFolder dir;
  auto log = fixtures::Make<TIniEventLog>();
  Store store = MakeStore(dir / "f.ini");
  store->WriteInteger("\\a", "v", 1);
  log->Attach(store.get());
  // The two rounds fail at different points: after the temporary file is written, and after it is
  // read back. Both must restore the path, delete the file and keep the pending change.
  for (const char* failing : {"after save", "after load"}) {
    SCOPED_TRACE(failing);
    log->events.clear();
    log->paths.clear();
    log->raise = failing;
    EXPECT_THROW(store->SetSimple(true), Exception);
    EXPECT_EQ(store->Path(), dir / "f.ini");
    ASSERT_FALSE(log->paths.empty());
    EXPECT_FALSE(Exists(log->paths.front()));
    EXPECT_TRUE(store->Modified());
    store->SetSimple(false);
  }
  store.reset();
  // The switches only wrote to temporary files, so f.ini exists only because the destructor saved
  // the pending change.
  EXPECT_TRUE(Exists(dir / "f.ini"));
}

TEST(KlIniModes, SimpleTextFilesHoldFlatSections) {
  TempFolder dir;
  Store store = MakeStore(dir / "f.ini");
  store->SetSimple(true);
  store->SetWarningMessage("");
  store->WriteBool("\\x\\y", "b", true);
  store->Save();
  // In flat mode there is no [x] header for the parent, unlike the nested layout, and true is
  // written as 1.
  EXPECT_EQ(FileBytes(dir / "f.ini"), "\r\n[x\\y]\r\nb=1\r\n");
  Store again = MakeStore(dir / "f.ini");
  again->SetSimple(true);
  again->Load();
  bool b = false;
  EXPECT_TRUE(again->ReadBool("\\x\\y", "b", b, false));
  EXPECT_TRUE(b);
  EXPECT_EQ(again->RootEntry()->ChildCount(), 1);
}

// ---------------------------------------------------------------------------
// The binary form

std::string Str(const std::string& s) {
  // Four raw length bytes in the machine's own order, then the characters without a terminator. On
  // a little-endian machine Str("k") is 01 00 00 00 followed by k.
  int32_t n = static_cast<int32_t>(s.size());
  return std::string(reinterpret_cast<const char*>(&n), 4) + s;
}
std::string Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(KlIniBinary, RoundTripsEveryType) {
  TempFolder dir;
  PutFile(dir / "src.ini",
          "free text\r\n[k]\r\nb=true\r\ni=-3\r\ns=abc\r\nl[0]=x\r\nl[1]=\r\n"
          "bin=454C 3 00 FF 10 \r\np=2.9\r\n[k\\sub]\r\nz=0\r\n");
  Store text = MakeStore(dir / "src.ini");
  text->Load();
  text->SetValueType("\\k", "none", ivtNone);
  // Set after Load, so the same store reads text and then writes binary.
  text->SetBinaryMode(true);
  text->SetPath(dir / "b.bin");
  ASSERT_TRUE(text->Save());

  Store bin = MakeStore(dir / "b.bin");
  bin->SetBinaryMode(true);
  ASSERT_TRUE(bin->Load());
  EXPECT_FALSE(bin->Modified());
  // An entry of type ivtNone is not written, so it does not survive the round trip.
  EXPECT_EQ(bin->GetValueEntry("\\k", "none"), nullptr);
  for (const char* name : {"b", "i", "s", "l", "bin", "p"}) {
    AnsiString a, b;
    EXPECT_TRUE(text->ReadString("\\k", name, a, ""));
    EXPECT_TRUE(bin->ReadString("\\k", name, b, "")) << name;
    EXPECT_EQ(a, b) << name;
    // Types are compared as well because text alone cannot tell the boolean true from the string
    // true.
    EXPECT_EQ(text->GetValueEntry("\\k", name)->ValueType(),
              bin->GetValueEntry("\\k", name)->ValueType())
        << name;
  }
  AnsiString free;
  EXPECT_TRUE(bin->ReadString("\\", "#1", free, ""));
  EXPECT_EQ(free, "free text");
  int z = 1;
  EXPECT_TRUE(bin->ReadInteger("\\k\\sub", "z", z, 1));
  EXPECT_EQ(z, 0);

  // The records as written: the root, its value, then the keys depth-first.
  std::string bytes = FileBytes(dir / "b.bin");
  // Byte 1 opens a key and byte 0 a value, followed by name, type, payload size and payload. The
  // free text has size 13: 4 length bytes plus 9 characters. The zero byte needs an explicit
  // length, as a plain literal would end at it and add nothing.
  std::string head = std::string("\1") + Str("") + std::string("\0", 1) + Str("#1") + "\3" +
                     Int(13) + Str("free text") + "\1" + Str("k") + std::string("\0", 1) +
                     Str("b") + "\1" + Int(1) + "\1";
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  // A nested key is stored with its whole path from the root, without a leading backslash.
  EXPECT_NE(bytes.find(std::string("\1") + Str("k\\sub")), std::string::npos);
}

TEST(KlIniBinary, DamagedFiles) {
  TempFolder dir;
  auto log = fixtures::Make<TIniEventLog>();
  const std::string z(1, '\0');
  // Damage that leaves the record sizes usable is skipped: the unknown type 9 announces 3 bytes,
  // so reading resumes right after xyz. Sizes that cannot be right raise an error, such as a
  // string of 100 characters inside a payload of 8 bytes.
  struct Row {
    const char* name;
    std::string bytes;
    bool raises;
  } rows[] = {
      {"a key path with an empty component skips its values",
       "\1" + Str("a\\\\b") + z + Str("lost") + "\2" + Int(4) + Int(1) + "\1" + Str("c") + z +
           Str("kept") + "\2" + Int(4) + Int(2),
       false},
      {"an unknown type is skipped by its size",
       "\1" + Str("c") + z + Str("odd") + "\x09" + Int(3) + "xyz" + z + Str("kept") + "\2" +
           Int(4) + Int(2),
       false},
      {"a huge payload size", "\1" + Str("c") + z + Str("v") + "\3" + Int(0x7FFFFFFF) + "ab", true},
      {"a negative payload size", "\1" + Str("c") + z + Str("v") + "\2" + Int(-4) + Int(1), true},
      {"a string longer than its payload",
       "\1" + Str("c") + z + Str("v") + "\3" + Int(8) + Int(100) + "abcd", true},
      {"a huge key path length", "\1" + Int(0x7FFFFFF0) + "ab", true},
      {"a binary size beyond its payload",
       "\1" + Str("c") + z + Str("v") + "\5" + Int(6) + Int(0x7FFFFFFF) + "ab", true},
      {"an unknown record kind", "\1" + Str("c") + "\7" + Str("v"), true},
      {"an integer payload too short", "\1" + Str("c") + z + Str("v") + "\2" + Int(2) + "ab", true},
      {"a file that ends inside a record", "\1" + Str("c") + z + Str("v") + "\2", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PutFile(dir / "d.bin", r.bytes);
    Store store = MakeStore(dir / "d.bin");
    store->SetBinaryMode(true);
    log->events.clear();
    log->Attach(store.get());
    if (r.raises) {
      EXPECT_THROW(store->Load(), EReadError);
      EXPECT_EQ(log->Text(), "before load,after load");
      // A load that breaks off must leave the store unmodified, or its destructor could write the
      // partial contents over the damaged file.
      EXPECT_FALSE(store->Modified());
    } else {
      ASSERT_TRUE(store->Load());
      int v = 0;
      // Finding kept with value 2 shows that reading got back in step after the skipped part.
      EXPECT_TRUE(store->ReadInteger("\\c", "kept", v, 0));
      EXPECT_EQ(v, 2);
      EXPECT_FALSE(store->KeyExists("\\a\\b"));
      EXPECT_EQ(store->GetValueEntry("\\c", "odd"), nullptr);
    }
  }
}

}  // namespace kl_ini_file_tests
