/*
 * Exercises the program-wide helpers: date patterns, the access log, sounds, clipboard handling,
 * the Ctrl key query and the centring of one form on another. The helpers take their input from
 * shared globals (StoreState, AppState, the UI service) and from replaceable function hooks, so
 * the tests steer them by setting those and put back what they replaced. Log tests run in a
 * scratch program folder and compare the bytes of log.txt; sound tests read the requests recorded
 * by a scripted service. The clipboard tests work on the real system clipboard, so its content is
 * lost when they run.
 */
#include "Global.h"

#include <gtest/gtest.h>

#include "DatabasePath.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "FormatSettings.h"
#include "Forms.h"
#include "Registry.h"
#include "ScratchFolder.h"
#include "Settings.h"
#include "UIService.h"
#include "kxControls.h"

namespace {

// The first letter alone decides the order of the parts. "M/d/yyyy" and "m/d/yy" give the same
// stored pattern, and "dd.MM.yyyy" is stored with slashes as "dd/mm/yyyy", so neither case,
// separator nor the number of letters carries over.
TEST(StoredDatePatternTest, FollowsTheFirstLetterOfTheSystemShortDate) {
  struct Case {
    const char* system;
    const char* stored;
    const char* shortDates;
    const char* longDates;
    // Does not depend on the short or long mode. A year-first system gets day-first history dates,
    // unlike its stored and short forms.
    const char* history;
  } cases[] = {
      {"M/d/yyyy", "mm/dd/yyyy", "mm/dd/yy", "mmmm dd, yyyy", "mm/dd/yy hh:mm am/pm"},
      {"m/d/yy", "mm/dd/yyyy", "mm/dd/yy", "mmmm dd, yyyy", "mm/dd/yy hh:mm am/pm"},
      {"dd.MM.yyyy", "dd/mm/yyyy", "dd/mm/yy", "dd mmmm, yyyy", "dd/mm/yy hh:mm am/pm"},
      {"d/M/yyyy", "dd/mm/yyyy", "dd/mm/yy", "dd mmmm, yyyy", "dd/mm/yy hh:mm am/pm"},
      {"yyyy-MM-dd", "yyyy/mm/dd", "yy/mm/dd", "dd mmmm, yyyy", "dd/mm/yy hh:mm am/pm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredDatePatternFor(c.system), c.stored) << c.system;
    TDateDisplayFormats s = DateDisplayFormatsFor("short", c.system);
    EXPECT_EQ(s.AccountDates, c.shortDates) << c.system;
    EXPECT_TRUE(s.CenterDateColumns);
    EXPECT_EQ(s.HistoryDate, c.history);
    // Only the exact "short" selects the short forms.
    for (const char* mode : {"long", "Short", ""}) {
      TDateDisplayFormats l = DateDisplayFormatsFor(mode, c.system);
      EXPECT_EQ(l.AccountDates, c.longDates) << c.system << " " << mode;
      EXPECT_FALSE(l.CenterDateColumns);
      EXPECT_EQ(l.HistoryDate, c.history);
    }
  }
}

// A program folder of its own; the database path goes under the test program's alias.
class AccessLogTest : public ::testing::Test {
 protected:
  // Saves the globals before replacing them. The log is then written as log.txt directly in the
  // scratch folder, which is why ProgramDir gets its trailing backslash.
  void SetUp() override {
    savedDir_ = StoreState.ProgramDir;
    savedPattern_ = StoreState.StoredDateFormat;
    StoreState.ProgramDir = (folder_.Path() + "\\").c_str();
  }
  void TearDown() override {
    // SetDatabasePath leaves a registry entry under the test alias, so the key is removed even for
    // tests that did not set a path.
    RegDeleteKeyA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
    StoreState.ProgramDir = savedDir_;
    StoreState.StoredDateFormat = savedPattern_;
  }
  std::string Log() const { return ReadFileBytes(folder_ / "log.txt"); }

  ScratchFolder folder_;
  AnsiString savedDir_, savedPattern_;
};

TEST_F(AccessLogTest, WritesOneLinePerAttemptInTheStoredDatePattern) {
  // Day and month are both 12 or less, so swapped parts would show up as a wrong but valid date:
  // 12/08 under the first pattern, 08/12 under the second. 21:41 also checks the change to 09:41
  // PM.
  TScopedClock clock([] { return EncodeDate(2026, 12, 8) + EncodeTime(21, 41, 0, 0); });
  SetDatabasePath("C:\\data\\Home.qxdb");
  StoreState.StoredDateFormat = "mm/dd/yyyy";
  WriteAccessLog(true);  // creates the missing log
  WriteAccessLog(false);
  // The new pattern applies from the next line on; the two lines already in the log keep theirs.
  // The name in a line is the database's file name without folder and extension, whether .qxdb or
  // .pdb.
  StoreState.StoredDateFormat = "dd/mm/yyyy";
  SetDatabasePath("C:\\data\\old.pdb");
  WriteAccessLog(true);
  EXPECT_EQ(Log(),
            "12/08/2026 09:41 PM ... Home ... success\r\n"
            "12/08/2026 09:41 PM ... Home ... failed\r\n"
            "08/12/2026 09:41 PM ... old ... success\r\n");
}

TEST_F(AccessLogTest, TrimmingKeepsTheLastLines) {
  struct Case {
    // The number of lines dropped from the front, not the number kept: 3 of 5 lines leaves the
    // last two, 10 of 4 leaves an empty file, and 0 changes nothing.
    int lines;
    const char* before;
    const char* after;
  } cases[] = {
      {3, "1\r\n2\r\n3\r\n4\r\n5\r\n", "4\r\n5\r\n"},
      {10, "1\r\n2\r\n3\r\n4\r\n", ""},
      {0, "1\r\n2\r\n", "1\r\n2\r\n"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(folder_ / "log.txt", c.before);
    TrimAccessLog(c.lines);
    EXPECT_EQ(Log(), c.after) << c.lines;
  }
  DeleteFileA((folder_ / "log.txt").c_str());
  TrimAccessLog(3);  // no log: nothing to do, nothing created
  EXPECT_FALSE(FileExists((folder_ / "log.txt").c_str()));
}

// The limit is exclusive: a log of exactly 25000 bytes stays whole, one byte more costs it the
// first ten lines.
TEST_F(AccessLogTest, StartupTrimsOnlyALogAbove25000Bytes) {
  for (size_t size : {size_t(25000), size_t(25001)}) {
    std::string text;
    // Each line is 7 bytes, so the loop overshoots to 25004 for both sizes. Cutting to size - 2
    // and adding the line end gives the exact size with a complete, shorter last line.
    for (int i = 0; text.size() < size; ++i) text += "line" + std::to_string(i % 10) + "\r\n";
    text.resize(size - 2);
    text += "\r\n";
    WriteFileBytes(folder_ / "log.txt", text);
    TrimAccessLogAtStartup();
    size_t cut = 0;
    // Steps past ten line ends. With 7-byte lines cut goes 7, 14 and so on to 70, where the
    // expected rest begins.
    for (int i = 0; i < 10; ++i) cut = text.find("\r\n", cut) + 2;
    EXPECT_EQ(Log(), size == 25000 ? text : text.substr(cut)) << size;
  }
}

// Settings that cannot be stored: the first failure is logged and kept,
// later ones pass quietly, and the notice is shown once. A value set aside
// is removed through the same guard and named in the log.
TEST_F(AccessLogTest, FailedSettingsWritesAreLoggedOnceAndToldOnce) {
  // Counts the places where Part occurs, so that a message logged twice is told from one logged
  // once.
  auto Count = [](const std::string& Text, const std::string& Part) {
    int n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
    return n;
  };
  StoreState.StoredDateFormat = "mm/dd/yyyy";
  // The whole state is copied because the failed writes below fill UnstoredSettings, which would
  // otherwise follow into later tests.
  const TAppState saved = AppState;
  const AnsiString savedIni = StoreState.IniFileName;
  TScriptedUIService ui;
  TUIService* savedUI = SetUIService(&ui);
  StoreState.IniFileName = (folder_ / "qx.ini").c_str();
  // A folder under the ini file's name makes the writes fail, since a folder cannot be written as
  // a file.
  ASSERT_TRUE(CreateDirectoryA((folder_ / "qx.ini").c_str(), nullptr));
  WriteLastCheck(Date());
  WriteAutoStart(false);
  // The reason stays in AppState after the failed write; the notice below draws on it.
  EXPECT_NE(AppState.UnstoredSettings.find("Unable to write to "), std::string::npos);
  EXPECT_EQ(Count(Log(), "Settings could not be stored"), 1) << Log();
  ShowUnstoredSettingsNotice();
  ShowUnstoredSettingsNotice();
  EXPECT_EQ(ui.RequestsOf(TScriptedUIService::ukMessageDlg).size(), 1u);
  bool removed = false;
  // The caller hands over how to remove the value; the helper runs that and writes the log line
  // from the three texts.
  SetAsideStoredValue("stored width of the group panel", "Groupwidth=-40", "the designed one",
                      [&] { removed = true; });
  EXPECT_TRUE(removed);
  EXPECT_EQ(Count(Log(),
                  "The stored width of the group panel could not be read "
                  "(Groupwidth=-40); it was removed and the designed one is used"),
            1)
      << Log();
  // The service goes back while ui still exists, since ui is a local object and the global would
  // otherwise point to a destroyed one.
  SetUIService(savedUI);
  AppState = saved;
  StoreState.IniFileName = savedIni;
}

TEST_F(AccessLogTest, ALockedLogRaisesAndLeavesNoOpenHandle) {
  SetDatabasePath("C:\\data\\Home.qxdb");
  std::string name = folder_ / "log.txt";
  WriteFileBytes(name, "1\r\n2\r\n");
  // Another program holds the log without sharing it.
  HANDLE lock = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  // Both routines must open the log, and a share mode of 0 on the other handle makes each open
  // fail.
  EXPECT_THROW(WriteAccessLog(true), EInOutError);
  EXPECT_THROW(TrimAccessLog(1), EInOutError);
  // Released before the next open, which would otherwise fail because of the test's own lock
  // rather than a leaked handle.
  CloseHandle(lock);
  // Nothing of ours holds the file: it opens exclusively.
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(Log(), "1\r\n2\r\n");
}

// Sounds go through the scripted service; the wave device count is ours.
class SoundTest : public ::testing::Test {
 protected:
  // One wave device is reported whatever the machine has, so the tests also run where there is no
  // sound hardware. The failure count starts at 0 because the choice of the denied sound depends
  // on it.
  void SetUp() override {
    saved_ = SetUIService(&ui_);
    savedCount_ = WaveDeviceCountFunction();
    WaveDeviceCountFunction() = [] { return UINT(1); };
    AppState.FailedLogInCount = 0;
  }
  void TearDown() override {
    SetUIService(saved_);
    WaveDeviceCountFunction() = savedCount_;
    AppState.FailedLogInCount = 0;
    AppState.ButtonSoundsEnabled = false;
  }
  // The resource names of the sounds requested so far, in order. Nothing is removed, so tests that
  // need a single step compare sizes before and after.
  std::vector<AnsiString> Played() const {
    std::vector<AnsiString> names;
    for (const auto& r : ui_.RequestsOf(TScriptedUIService::ukSound)) names.push_back(r.Text);
    return names;
  }

  TScriptedUIService ui_;
  TUIService* saved_ = nullptr;
  TWaveDeviceCountFunction savedCount_ = nullptr;
};

// The count goes up first and then picks the sound: failures 1 to 3 play DENY, 4 to 1000 play
// BUZZ, and number 1001 is silent but still counted.
TEST_F(SoundTest, FailedLogInsPlayDenyThenBuzzThenNothing) {
  std::vector<AnsiString> expected;
  for (uint32_t i = 1; i <= 1001; ++i) {
    PlayDeniedSound();
    if (i <= 3)
      expected.push_back("DENY");
    else if (i <= 1000)
      expected.push_back("BUZZ");
  }
  EXPECT_EQ(Played(), expected);
  EXPECT_EQ(AppState.FailedLogInCount, 1001u);
  auto requests = ui_.RequestsOf(TScriptedUIService::ukSound);
  // The name is looked up as a resource, the call does not wait for the end of the sound, and a
  // missing resource gives silence instead of the system's default sound.
  EXPECT_EQ(requests.front().Flags, unsigned(SND_RESOURCE | SND_ASYNC | SND_NODEFAULT));
}

TEST_F(SoundTest, NothingPlaysWithoutAWaveDeviceButFailuresStillCount) {
  WaveDeviceCountFunction() = [] { return UINT(0); };
  PlayDeniedSound();
  PlayGrantSound();
  // Sounds on and a connected database would let the hover sound play, so the absent device is
  // what keeps it quiet.
  AppState.ButtonSoundsEnabled = true;
  PlayHoverSound(true);
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(AppState.FailedLogInCount, 1u);
}

TEST_F(SoundTest, HoverSoundNeedsButtonSoundsAndAConnectedDatabase) {
  struct Case {
    bool sounds, connected, plays;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    AppState.ButtonSoundsEnabled = c.sounds;
    size_t before = Played().size();
    PlayHoverSound(c.connected);
    // Compared as a difference because requests pile up over the cases.
    EXPECT_EQ(Played().size() - before, c.plays ? 1u : 0u) << c.sounds << c.connected;
  }
  EXPECT_EQ(Played().back(), "MOVE");
}

// Seconds from the ini become milliseconds: 999 gives 999000. Zero, 1000, a negative number and
// text that is no number all give 0.
TEST(ClipboardTimerTest, IntervalFromTheSettingsSeconds) {
  ScratchFolder folder;
  AnsiString saved = StoreState.IniFileName;
  StoreState.IniFileName = (folder / "qx.ini").c_str();
  struct Case {
    const char* value;
    int ms;
  } cases[] = {{"0", 0}, {"1", 1000}, {"999", 999000}, {"1000", 0}, {"-5", 0}, {"x", 0}};
  for (const Case& c : cases) {
    WriteFileBytes(folder / "qx.ini",
                   std::string("[Options]\r\nclipboardtimer=") + c.value + "\r\n");
    EXPECT_EQ(ClipboardTimerInterval(ReadClipboardTimer()), c.ms) << c.value;
  }
  StoreState.IniFileName = saved;
}

// An empty result means that the clipboard could not be opened or holds no text. The text is
// copied out before the unlock, since the memory belongs to the clipboard and must not be freed
// here.
std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

// As a program copies: its window owns the clipboard's content.
void PutClipboardText(HWND owner, const char* text) {
  ASSERT_TRUE(OpenClipboard(owner));
  // Emptying makes the window that opened the clipboard its owner; it has to come before
  // SetClipboardData.
  EmptyClipboard();
  // The clipboard takes movable memory only, and the extra byte holds the terminating zero.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
  strcpy(static_cast<char*>(GlobalLock(h)), text);
  GlobalUnlock(h);
  // From here the system owns the block, so it is not freed.
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
}

TEST(ClipboardMarkTest, PrivateMarksJoinTheCopyAndClearingEmptiesIt) {
  HWND owner = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  PutClipboardText(owner, "s3cret");
  // The marks are added beside the text already there; emptying the clipboard at this point would
  // lose the copy, which the next check rules out.
  MarkClipboardContentPrivate();
  EXPECT_EQ(ClipboardText(), "s3cret");
  for (const char* format : {"ExcludeClipboardContentFromMonitorProcessing",
                             "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"})
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA(format))) << format;
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(RegisterClipboardFormatA("CanIncludeInClipboardHistory"));
  ASSERT_NE(h, nullptr);
  // The format's presence is not enough: its value 0 is what tells Windows to leave the content
  // out of the clipboard history.
  EXPECT_EQ(*static_cast<const DWORD*>(GlobalLock(h)), 0u);
  GlobalUnlock(h);
  CloseClipboard();
  ClearClipboardContent();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(CountClipboardFormats(), 0);
  DestroyWindow(owner);
}

}  // namespace

namespace {

TEST(SharedRoutinesTest, CtrlKeyAndCentring) {
  TkxAsyncKeyStateFunction saved = AsyncKeyStateFunction();
  // The high bit, 0x8000, means that the key is down now. Answering for VK_CONTROL alone also
  // proves which key is asked about.
  AsyncKeyStateFunction() = [](int Key) -> SHORT { return Key == VK_CONTROL ? SHORT(0x8000) : 0; };
  EXPECT_TRUE(IsCtrlKeyDown());
  AsyncKeyStateFunction() = [](int) -> SHORT { return 0; };
  EXPECT_FALSE(IsCtrlKeyDown());
  AsyncKeyStateFunction() = saved;

  // Odd sizes make the halving round down: 601 gives 300 and 201 gives 100.
  TForm* main = Create<TForm>(nullptr);
  TForm* form = Create<TForm>(nullptr);
  main->SetBounds(100, 50, 601, 401);
  form->SetBounds(0, 0, 201, 101);
  CenterOnMainWindow(main, form);
  // Integer halves: 100 + 300 - 100, 50 + 200 - 50.
  EXPECT_EQ(form->Left(), 300);
  EXPECT_EQ(form->Top(), 200);
  form->Free();
  main->Free();
}

}  // namespace
