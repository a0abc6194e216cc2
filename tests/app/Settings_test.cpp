/*
 * Checks how the settings are read from and written to an INI file, down to its exact text. The
 * fixture points the global StoreState at a scratch folder, and the readers and writers under test
 * take their path from there, so they work on a private file that does not exist until a test
 * writes it. A test either stores through the writers and looks at the raw text, or puts raw text
 * in place and asks the readers. Values that cannot be read are followed further, to their removal
 * from the file and their line in the log. A second fixture adds helpers for the list of recent
 * files.
 */
#include "Settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "DateUtils.h"
#include "Global.h"
#include "ScratchFolder.h"
#include "SysUtils.h"

namespace {

// Redirects the two global paths the settings code works with and puts them back afterwards. The
// state is global to the process, so a test that changed the paths itself would pass them on to
// the next one.
class SettingsTest : public ::testing::Test {
 protected:
  // The old paths are saved before either is overwritten. Only the name of the INI file is set
  // here; the file itself is left missing, which the test of the defaults depends on.
  void SetUp() override {
    saved_ = StoreState.IniFileName;
    savedDir_ = StoreState.ProgramDir;
    StoreState.IniFileName = (folder_ / "qx.ini").c_str();
    // The log of values set aside lies beside the file.
    StoreState.ProgramDir = (folder_.Path() + "\\").c_str();
  }
  // Runs before the members are destroyed, so StoreState no longer names the scratch folder by the
  // time folder_ goes.
  void TearDown() override {
    StoreState.IniFileName = saved_;
    StoreState.ProgramDir = savedDir_;
  }
  bool FileThere() const { return FileExists(StoreState.IniFileName); }
  // Goes round the writers, so a test can store text that no writer would produce, such as a word
  // where a number belongs.
  void Put(const std::string& text) { WriteFileBytes(StoreState.IniFileName.c_str(), text); }
  // The raw bytes, so that line ends, letter case and section order can be compared as they stand
  // in the file.
  std::string Text() const { return ReadFileBytes(StoreState.IniFileName.c_str()); }

  ScratchFolder folder_;
  AnsiString saved_;
  AnsiString savedDir_;
};

// The words the expected texts of the tests use. They are not the stored form: the file holds
// flags as 1 and 0.
AnsiString B(bool v) { return v ? "true" : "false"; }
AnsiString I(int v) { return IntToStr(v); }

// Every reader with its default on a missing file.
const std::vector<std::pair<const char*, std::function<AnsiString()>>>& Readers() {
  using R = std::pair<const char*, std::function<AnsiString()>>;
  // The text after the last space of a name is the expected default, the part before it only tells
  // the entries apart. A name that ends in a space therefore expects an empty value, and a default
  // with a space in it cannot be written this way. Dates and colours are first turned into a word
  // or a colour name so that one table serves every kind.
  static const std::vector<R> readers = {
      {"autostart false", [] { return B(ReadAutoStart()); }},
      {"mintosystray false", [] { return B(ReadMinToSysTray()); }},
      {"dropdown false", [] { return B(ReadDropDown()); }},
      {"minonclose false", [] { return B(ReadMinOnClose()); }},
      {"LockEditing false", [] { return B(ReadLockEditing()); }},
      {"warn false", [] { return B(ReadWarn()); }},
      {"Groupwidth 178", [] { return I(ReadGroupWidth()); }},
      {"expirewindow true", [] { return B(ReadExpireWindow()); }},
      {"ExpireHeight 54", [] { return I(ReadExpireHeight()); }},
      {"screenpos false", [] { return B(ReadScreenPos()); }},
      {"screenleft 0", [] { return I(ReadScreenLeft()); }},
      {"screentop 0", [] { return I(ReadScreenTop()); }},
      {"screenwidth 672", [] { return I(ReadScreenWidth()); }},
      {"screenheight 462", [] { return I(ReadScreenHeight()); }},
      {"clipboardtimer 0", [] { return I(ReadClipboardTimer()); }},
      {"ontop false", [] { return B(ReadOnTop()); }},
      {"toolbarstyle lightgrid", [] { return ReadToolbarStyle("lightgrid"); }},
      {"toolbarstyle ", [] { return ReadToolbarStyle(""); }},
      {"startup lightgrid", [] { return ReadStartupToolbarStyle(); }},
      {"treestyle ", [] { return ReadTreeStyle(); }},
      {"usecolor false", [] { return B(ReadUseColor()); }},
      {"treecolor clWindow", [] { return ColorToString(ReadTreeColor()); }},
      {"rowcolor1 14869218", [] { return I(ReadRowColor1()); }},
      {"rowcolor2 clWhite", [] { return ColorToString(ReadRowColor2()); }},
      {"dateformat long", [] { return ReadDateFormat(); }},
      {"lastnode true", [] { return B(ReadLastNode()); }},
      {"lastnode-id 0", [] { return I(ReadLastNodeGroupID()); }},
      {"lastnodestate true", [] { return B(ReadLastNodeState()); }},
      {"lastgridrow 0", [] { return I(ReadLastGridRow()); }},
      {"largefontwarning false", [] { return B(ReadLargeFontWarning()); }},
      {"zoom true", [] { return B(ReadZoom()); }},
      {"zoomid true", [] { return B(ReadPanelRow(TPanelRowKey::ID)); }},
      {"zoomdateexpire true", [] { return B(ReadPanelRow(TPanelRowKey::DateExpire)); }},
      {"zoomnotes false", [] { return B(ReadPanelRow(TPanelRowKey::Notes)); }},
      {"buttons true", [] { return B(ReadButtonSounds()); }},
      {"access true", [] { return B(ReadAccessSounds()); }},
      {"showwarning true", [] { return B(ReadExpireShowWarning()); }},
      {"interval 7", [] { return I(ReadExpireInterval()); }},
      {"checkupdate true", [] { return B(ReadCheckUpdate()); }},
      {"update 30", [] { return I(ReadUpdateInterval()); }},
      {"lastcheck today", [] { return ReadLastCheck() == Date() ? "today" : "other"; }},
      {"recent4 ", [] { return ReadRecentFile(4); }},
      {"searchdir ERROR", [] { return ReadSearchDir(); }},
      {"searchindex 0", [] { return I(ReadSearchIndex()); }},
      {"searchcopy false", [] { return B(ReadSearchCopy()); }},
      {"Easy 0", [] { return I(ReadGeneratorEasy()); }},
      {"Length 6", [] { return I(ReadGeneratorLength()); }},
      {"Case 0", [] { return I(ReadGeneratorCase()); }},
      {"Letter true", [] { return B(ReadGeneratorLetter()); }},
      {"Number true", [] { return B(ReadGeneratorNumber()); }},
      {"Special false", [] { return B(ReadGeneratorSpecial()); }},
      {"backupdir ERROR", [] { return ReadBackupDir("ERROR"); }},
      {"backupmode true", [] { return B(ReadBackupMode()); }},
      {"Confirmation false", [] { return B(ReadBackupConfirmation()); }},
      {"Days 7", [] { return I(ReadBackupDays()); }},
      {"title ", [] { return ReadReportTitle(); }},
      {"type true", [] { return B(ReadReportType()); }},
      {"size -1", [] { return I(ReadReportSize()); }},
      {"browser -1", [] { return I(ReadReportBrowser()); }},
      {"report FieldDesc true", [] { return B(ReadReportFlag(TReportFlagKey::FieldDesc)); }},
      {"report FieldID2 false", [] { return B(ReadReportFlag(TReportFlagKey::FieldID2)); }},
      {"report FieldNotes false", [] { return B(ReadReportFlag(TReportFlagKey::FieldNotes)); }},
      {"report delete true", [] { return B(ReadReportFlag(TReportFlagKey::Delete)); }},
      {"report printgroup false", [] { return B(ReadReportFlag(TReportFlagKey::PrintGroup)); }},
      {"export FieldNotes true", [] { return B(ReadExportField(TExportFieldKey::FieldNotes)); }},
      {"Format 0", [] { return I(ReadExportFormat()); }},
      {"delimiter 0", [] { return I(ReadExportDelimiter()); }},
      {"delimiterother ", [] { return ReadExportDelimiterOther(); }},
      {"qualifier 2", [] { return I(ReadExportQualifier()); }},
      {"xmlPath ERROR", [] { return ReadExportXmlPath(); }},
      {"excelPath ERROR", [] { return ReadExportExcelPath(); }},
      {"textPath ERROR", [] { return ReadExportTextPath(); }},
  };
  return readers;
}

// Runs through the whole table before it looks for the file, so a reader that stored its default
// while reading would be caught whichever entry it is.
TEST_F(SettingsTest, AMissingFileGivesEveryDefaultAndNoReadCreatesIt) {
  for (const auto& [expected, read] : Readers()) {
    AnsiString name = expected;
    // For "Groupwidth 178" the last space is at 10 and the text from 11 on is "178". For
    // "treestyle " the space is at 9, and nothing follows it, so the wanted value is empty.
    AnsiString want = name.substr(name.rfind(' ') + 1);
    EXPECT_EQ(read(), want) << expected;
  }
  EXPECT_FALSE(FileThere());
}

// Compares the file's text instead of reading the values back: the readers ignore letter case, so
// a key whose case had changed would still read correctly and only the text shows it.
TEST_F(SettingsTest, WritesUseTheExactSectionAndKeyNames) {
  // Has to stay the first write to [Options], because the text looked for below has Groupwidth
  // directly under the section's heading.
  WriteGroupWidth(200);
  EXPECT_TRUE(FileThere());
  WriteLockEditing(true);
  // The opposite value to LockEditing on purpose: "Editing=0" is also the end of "LockEditing=0",
  // so with equal values the search could be satisfied by the wrong line.
  WriteEditing(false);
  WriteExpireHeight(60);
  WriteLastNodeGroupID(17);
  WritePanelRow(TPanelRowKey::DateAssign, false);
  WriteAccessSounds(false);
  WriteExpireShowWarning(false);
  WriteUpdateInterval(14);
  WriteRecentFile(1, "C:\\a.qxdb");
  WriteSearchDir("C:\\d");
  WriteGeneratorLength(12);
  WriteBackupConfirmation(true);
  WriteReportFlag(TReportFlagKey::Fieldweb2, true);
  WriteExportField(TExportFieldKey::Fieldweb, false);
  WriteExportExcelPath("C:\\x");
  std::string text = Text();
  // A piece that begins with a section's heading also proves which section the key went to; the
  // others prove only that the key and value are there.
  for (const char* line : {"[Options]\r\nGroupwidth=200\r\n", "LockEditing=1\r\n", "Editing=0\r\n",
                           "ExpireHeight=60\r\n", "lastnode=17\r\n", "zoomdateassign=0\r\n",
                           "[SoundOptions]\r\naccess=0\r\n", "[ExpireOptions]\r\nshowwarning=0\r\n",
                           "[Updates]\r\nupdate=14\r\n", "[Recent]\r\n1=C:\\a.qxdb\r\n",
                           "[SearchDir]\r\ndir=C:\\d\r\n", "[Generator]\r\nLength=12\r\n",
                           "[Backup]\r\nConfirmation=1\r\n", "[Report]\r\nFieldweb2=1\r\n",
                           "[Export]\r\nFieldweb=0\r\n", "excelPath=C:\\x\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

// Stored values mostly differ from the defaults, so a reader that missed its key because of the
// letter case would give itself away: Length would read 6 instead of 9, ExpireHeight 54 instead of
// 70.
TEST_F(SettingsTest, ValuesAreReadWhateverTheirLetterCaseAndBadNumbersGiveTheDefault) {
  Put("[OPTIONS]\r\nGROUPWIDTH=abc\r\nExpireHeight=70\r\nAUTOSTART=2\r\nwarn=0\r\nzoom=0\r\n"
      "[generator]\r\nlength=9\r\n");
  EXPECT_EQ(ReadGroupWidth(), 178);
  EXPECT_EQ(ReadExpireHeight(), 70);
  // A flag is read as a number and any value but 0 counts as true here: 2 is true although the
  // writers store 1.
  EXPECT_TRUE(ReadAutoStart());
  EXPECT_FALSE(ReadWarn());
  // The default is true, so false can only come from the stored 0.
  EXPECT_FALSE(ReadZoom());
  EXPECT_EQ(ReadGeneratorLength(), 9);
}

// The first file holds one colour that is no colour, one that is empty and leaves the third out;
// all three give their defaults. The second shows the two accepted forms, a colour's name and a
// number in hexadecimal after a dollar sign.
TEST_F(SettingsTest, ColoursFallBackWhenEmptyOrUnreadable) {
  struct Case {
    const char* file;
    TColor row1, row2, tree;
  } cases[] = {
      {"[Options]\r\nrowcolor1=nonsense\r\nrowcolor2=\r\n", 14869218, clWhite, clWindow},
      {"[Options]\r\nrowcolor1=clRed\r\nrowcolor2=$00FF00\r\ntreecolor=clInfoBk\r\n", clRed,
       TColor(0x00FF00), clInfoBk},
  };
  for (const Case& c : cases) {
    Put(c.file);
    EXPECT_EQ(ReadRowColor1(), c.row1) << c.file;
    EXPECT_EQ(ReadRowColor2(), c.row2) << c.file;
    EXPECT_EQ(ReadTreeColor(), c.tree) << c.file;
  }
  WriteRowColor1(clRed);
  // A colour without a name, so the round trip has to go through the number.
  WriteRowColor2(TColor(0x123456));
  EXPECT_EQ(ReadRowColor1(), clRed);
  EXPECT_EQ(ReadRowColor2(), TColor(0x123456));
}

// A stored value that is there but not of its kind is set aside, every kind
// alike: the reader gives the default, the value is gone from the file and
// the log names it once.
TEST_F(SettingsTest, ValuesNotOfTheirKindAreRemovedAndLogged) {
  // One bad value with what is expected of it: the reader's result as text, and a part of the line
  // the log must hold. Only the first entry spells the line out to its end; the others stop after
  // the offending key and value.
  const struct {
    const char* section;
    const char* key;
    const char* value;
    // Gives text for every kind. The date's reader answers whether it fell back to today, which is
    // why "true" is expected there.
    std::function<AnsiString()> read;
    const char* given;
    const char* logged;
  } cases[] = {
      {"Options", "Groupwidth", "wide", [] { return I(ReadGroupWidth()); }, "178",
       "The stored number \"Groupwidth\" of [Options] could not be read (Groupwidth=wide); it was "
       "removed and the default is used"},
      {"Options", "treecolor", "plaid", [] { return ColorToString(ReadTreeColor()); }, "clWindow",
       "The stored colour \"treecolor\" of [Options] could not be read (treecolor=plaid)"},
      {"Options", "rowcolor1", "#12", [] { return I(ReadRowColor1()); }, "14869218",
       "The stored colour \"rowcolor1\" of [Options] could not be read (rowcolor1=#12)"},
      {"Options", "autostart", "yes", [] { return B(ReadAutoStart()); }, "false",
       "The stored flag \"autostart\" of [Options] could not be read (autostart=yes)"},
      {"Updates", "lastcheck", "someday", [] { return B(ReadLastCheck() == Date()); }, "true",
       "The stored date \"lastcheck\" of [Updates] could not be read (lastcheck=someday)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case starts without a log, so the line found below belongs to this value and not to an
    // earlier one.
    DeleteFileA((folder_ / "Log.txt").c_str());
    // The second key is a neighbour in the same section: it shows that the bad value is removed
    // alone and the section is kept.
    Put(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\nkept=1\r\n");
    EXPECT_EQ(c.read(), c.given);
    EXPECT_EQ(Text().find(std::string(c.key) + "="), std::string::npos) << Text();
    EXPECT_NE(Text().find("kept=1"), std::string::npos) << Text();
    const std::string log = ReadFileBytes((folder_ / "Log.txt").c_str());
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    // Read again: nothing more to set aside.
    EXPECT_EQ(c.read(), c.given);
    // The first read removed the value, so the second one meets a missing key and takes the
    // default without a word. An unchanged log is what proves it.
    EXPECT_EQ(ReadFileBytes((folder_ / "Log.txt").c_str()), log);
  }
}

// One key serves two readers. A stored 17 is a true flag and group 17 at once, 0 is false and no
// group, and 1 cannot be told apart from a plain true: it reads as group 1 as well.
TEST_F(SettingsTest, LastNodeReadsBothAsAFlagAndAsAGroup) {
  struct Case {
    const char* value;
    bool flag;
    int id;
  } cases[] = {{"0", false, 0}, {"17", true, 17}, {"1", true, 1}};
  for (const Case& c : cases) {
    Put(std::string("[Options]\r\nlastnode=") + c.value + "\r\n");
    EXPECT_EQ(ReadLastNode(), c.flag) << c.value;
    EXPECT_EQ(ReadLastNodeGroupID(), c.id) << c.value;
  }
  // The file still holds lastnode=1 from the last case; the flag's writer replaces that same key,
  // and with it the group number.
  WriteLastNode(false);
  EXPECT_NE(Text().find("lastnode=0"), std::string::npos);
}

// The start-up reader accepts only names that have toolbar pictures. "puzzle" is a skin without
// pictures of its own, so start-up falls back to "lightgrid".
TEST_F(SettingsTest, StartupToolbarStyleKeepsOnlyThePictureSets) {
  for (const char* style : {"lightgrid", "clouds", "gears", "whitetexture", "grey"}) {
    WriteToolbarStyle(style);
    EXPECT_EQ(ReadStartupToolbarStyle(), style);
  }
  WriteToolbarStyle("puzzle");
  EXPECT_EQ(ReadStartupToolbarStyle(), "lightgrid");
  // The plain reader still gives the stored name: the fallback is not written back to the file.
  EXPECT_EQ(ReadToolbarStyle(""), "puzzle");
}

// A date written by the program survives the round trip, while text that is no date counts as a
// check made today.
TEST_F(SettingsTest, LastCheckReadsADateAndFallsBackToToday) {
  WriteLastCheck(EncodeDate(2026, 3, 4));
  EXPECT_EQ(ReadLastCheck(), EncodeDate(2026, 3, 4));
  Put("[Updates]\r\nlastcheck=not a date\r\n");
  EXPECT_EQ(ReadLastCheck(), Date());
}

}  // namespace

namespace {

// Adds the four numbered entries of [Recent] to the settings fixture, with the same private file
// behind them.
class RecentFilesTest : public SettingsTest {
 protected:
  // Makes a real file, as the menu captions leave out entries whose file is missing. The tests
  // that only move entries about need none.
  std::string Existing(const char* name) {
    std::string path = folder_ / name;
    WriteFileBytes(path, "x");
    return path;
  }
  std::vector<AnsiString> Entries() {
    return {ReadRecentFile(1), ReadRecentFile(2), ReadRecentFile(3), ReadRecentFile(4)};
  }
};

// Five pushes into four places leave e, d, c, b; the first one, a, has dropped off the end. The
// names are of no existing files, so pushing does not ask for one.
TEST_F(RecentFilesTest, PushingRotatesTheFourEntries) {
  for (const char* p : {"a", "b", "c", "d", "e"}) EXPECT_TRUE(PushRecentFile(p));
  EXPECT_EQ(Entries(), (std::vector<AnsiString>{"e", "d", "c", "b"}));
  EXPECT_FALSE(PushRecentFile("E"));  // already first, in other letter case
  EXPECT_EQ(Entries(), (std::vector<AnsiString>{"e", "d", "c", "b"}));
  // The list e, d, c, b is shifted by one place and loses b, and the older c is not taken out: c,
  // e, d, c. Only an entry equal to the first is refused.
  EXPECT_TRUE(PushRecentFile("c"));  // listed twice until it falls out
  EXPECT_EQ(Entries(), (std::vector<AnsiString>{"c", "e", "d", "c"}));
}

// The numbers count the captions shown, not the stored entries: with 1 and 2 missing, entry 3 is
// shown as "&1" and entry 4 as "&2". Code that opens a file from the menu cannot use the digit as
// the entry's number.
TEST_F(RecentFilesTest, CaptionsSkipMissingFilesAndNumberWithoutGaps) {
  std::string three = Existing("three.qxdb"), four = Existing("four.qxdb");
  WriteRecentFile(1, (folder_ / "gone1.qxdb").c_str());
  WriteRecentFile(2, (folder_ / "gone2.qxdb").c_str());
  WriteRecentFile(3, three.c_str());
  WriteRecentFile(4, four.c_str());
  EXPECT_EQ(RecentFileCaptions(),
            (std::vector<AnsiString>{("&1 " + three).c_str(), ("&2 " + four).c_str()}));
  // Forgetting empties the entry and leaves the others where they are. Entry 3 is blank
  // afterwards, and the file of entry 4 moves up to "&1" in the captions only.
  ForgetRecentFile(three.c_str());
  EXPECT_EQ(Entries()[2], "");
  EXPECT_EQ(RecentFileCaptions(), (std::vector<AnsiString>{("&1 " + four).c_str()}));
}

}  // namespace
