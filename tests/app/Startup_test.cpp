/*
 * Drives the main window through its start-up settings, hiding to and returning from the tray,
 * closing, and the first-start welcome box. The start-up tests write keys to the ini file named by
 * StoreState, call ApplyStartupSettings and compare the window, ini or log with what was stored.
 * The tray and close tests call form handlers or send window messages, with hooks such as
 * CloseDatabaseStep recording what ran and in which order. Application, AppState, StoreState and
 * frmMain are shared globals, so tests set the state they depend on first. A modal box is answered
 * by a TModalScript that must exist before the call that opens the box.
 */
#include <gtest/gtest.h>

#include <functional>

#include "AppWindowFixture.h"
#include "HelpRouter.h"
#include "LogIn.h"
#include "ModalScript.h"
#include "PlainDatabaseFile.h"
#include "PostLogIn.h"
#include "Settings.h"
#include "Welcome.h"

namespace startup_settings {

AnsiString IniValue(const char* Section, const char* Key) {
  char value[256] = {};
  GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value,
                           StoreState.IniFileName.c_str());
  return value;
}

// The result of the write is dropped, so a failed write shows only as a later expectation that
// does not match.
void WriteIni(const char* Section, const char* Key, const char* Value) {
  WritePrivateProfileStringA(Section, Key, Value, StoreState.IniFileName.c_str());
}

// A log of Size bytes: numbered lines of 50 bytes, the last one filling up.
void WriteLog(const std::string& Path, size_t Size) {
  std::string text;
  for (int i = 0; text.size() < Size; ++i) {
    char line[64];
    // Each line is exactly 50 bytes: "line " 5, the number 5, a space 1, the zero padding 37 and
    // the line end 2. The trimming test relies on this when it takes ten lines as 500 bytes.
    snprintf(line, sizeof line, "line %05d %037d\r\n", i, 0);
    text += line;
  }
  // The loop stops at or past Size and this cuts the excess. For 25001 it builds 501 lines, 25050
  // bytes, and keeps a single byte of the last; for 25000 the 500 lines fit exactly.
  text.resize(Size);
  // Binary mode keeps "\r\n" as two bytes; text mode would write an extra "\r" per line and the
  // file would miss its intended size.
  FILE* f = fopen(Path.c_str(), "wb");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Reads in binary so that sizes and offsets match the bytes on disk. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& Path) {
  std::string text;
  if (FILE* f = fopen(Path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
  }
  return text;
}

using StartupSettingsTest = AppWindowTest;

TEST_F(StartupSettingsTest, TheStoredPreferencesReachTheWindow) {
  WriteIni("Options", "clipboardtimer", "999");
  WriteIni("Options", "ontop", "1");
  WriteIni("Options", "treecolor", "clRed");
  WriteIni("Options", "rowcolor1", "clYellow");
  WriteIni("Options", "rowcolor2", "clAqua");
  WriteIni("Options", "screenpos", "1");
  WriteIni("Options", "screenleft", "31");
  WriteIni("Options", "screentop", "42");
  WriteIni("Options", "screenwidth", "701");
  WriteIni("Options", "screenheight", "503");
  WriteIni("Options", "minonclose", "1");
  WriteIni("Options", "warn", "1");
  frmMain->ApplyStartupSettings();
  // The setting is in seconds and the timer in milliseconds: 999 * 1000 = 999000.
  EXPECT_EQ(frmMain->TimerClipboard->Interval(), 999000u);
  EXPECT_EQ(frmMain->FormStyle(), fsStayOnTop);
  EXPECT_EQ(frmMain->Treekx->Color(), clRed);
  EXPECT_EQ(frmMain->ShapeTreeTop->Brush()->Color(), clRed);
  EXPECT_EQ(frmMain->ShapeTreeTop->Pen()->Color(), clRed);
  EXPECT_EQ(frmMain->GridEven->Color(), clYellow);
  EXPECT_EQ(frmMain->GridOdd->Color(), clAqua);
  EXPECT_EQ(frmMain->Left(), 31);
  EXPECT_EQ(frmMain->Top(), 42);
  EXPECT_EQ(frmMain->Width(), 701);
  EXPECT_EQ(frmMain->Height(), 503);
  EXPECT_FALSE(AppState.CloseForReal);
  EXPECT_TRUE(StoreState.ConfirmSave);
  // A missing last update check becomes today.
  EXPECT_NE(IniValue("Updates", "lastcheck"), "<none>");

  // One more than the 999 accepted above: the timer gets interval 0 rather than 1000000.
  WriteIni("Options", "clipboardtimer", "1000");
  WriteIni("Options", "ontop", "0");
  frmMain->ApplyStartupSettings();
  EXPECT_EQ(frmMain->TimerClipboard->Interval(), 0u);
  EXPECT_EQ(frmMain->FormStyle(), fsNormal);
}

TEST_F(StartupSettingsTest, AutoStartArmsTheAutoEnterOnlyWithARememberedPassword) {
  WriteIni("Options", "autostart", "1");
  Application->SetTag(0);
  frmMain->ApplyStartupSettings();
  // With no remembered password to enter, the stored setting itself is switched back to 0, not
  // just ignored for this start.
  EXPECT_EQ(IniValue("Options", "autostart"), "0");
  EXPECT_EQ(Application->Tag(), 0);

  // The first call has reset the key to 0, so it has to be written again before the second half.
  WriteIni("Options", "autostart", "1");
  StoreState.MasterPassword = "secret";
  // Saves what MasterPassword holds at this moment, so the assignment has to come first.
  SaveRememberedPassword();
  frmMain->ApplyStartupSettings();
  EXPECT_EQ(IniValue("Options", "autostart"), "1");
  EXPECT_EQ(Application->Tag(), kAutoEnterTag);
  // The log-in box decides whether the window shows.
  EXPECT_FALSE(Application->ShowMainForm());
  // The tag and the password file would outlast this test and arm the auto-enter for a later one.
  Application->SetTag(0);
  DeleteFileA(AppState.RememberedPasswordFileName.c_str());
}

TEST_F(StartupSettingsTest, OnlyALogAbove25000BytesLosesItsFirstTenLines) {
  const std::string log = StoreState.ProgramDir + "log.txt";
  for (size_t size : {size_t(25000), size_t(25001)}) {
    SCOPED_TRACE(size);
    WriteLog(log, size);
    // Taken before the call, because the start-up step rewrites the same log file.
    const std::string before = ReadFile(log);
    frmMain->ApplyStartupSettings();
    const std::string after = ReadFile(log);
    if (size == 25000) {
      EXPECT_EQ(after, before);
    } else {
      // The ten lines of 50 bytes go; the rest stays (the last line may gain its end).
      EXPECT_EQ(after.substr(0, before.size() - 500), before.substr(500));
      // For 25001 bytes, 24501 remain after the ten lines go; the limit of 24503 leaves room for
      // one "\r\n" added to the unfinished last line.
      EXPECT_LE(after.size(), before.size() - 500 + 2);
    }
  }
  DeleteFileA(log.c_str());
}

TEST_F(StartupSettingsTest, OneVisibleGridColumnLetsTabLeaveTheGrid) {
  frmMain->ApplyStartupSettings();
  EXPECT_TRUE(frmMain->tvMain->OptionsBehavior()->FocusCellOnTab());
  // Leaves only the first column visible. The grid option is worked out anew at each call, so the
  // second ApplyStartupSettings must turn it off.
  for (int i = 0; i < frmMain->tvMain->GetColumnCount(); ++i)
    frmMain->tvMain->GetColumn(i)->SetVisible(i == 0);
  frmMain->ApplyStartupSettings();
  EXPECT_FALSE(frmMain->tvMain->OptionsBehavior()->FocusCellOnTab());
}

// Fixture with the window shown and the tray icon's shell calls diverted into a list, so no test
// depends on a real notification area.
class TrayTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    // Returning TRUE reports success to the icon. The lambda captures the fixture, so it must not
    // be called once the fixture is gone.
    frmMain->TrayIcon->ShellNotify = [this](DWORD Message, PNOTIFYICONDATAA) {
      shellCalls_.push_back(Message);
      return TRUE;
    };
    // The test program has no icon of its own; the shell is only told of one.
    frmMain->TrayIcon->Icon()->SetHandle(LoadIconA(nullptr, IDI_APPLICATION));
    frmMain->Show();
    // Throughout these tests the window's tag is 1 after hiding to the tray and 0 once the window
    // is back.
    frmMain->SetTag(0);
  }
  void TearDown() override {
    // Switched off before the base teardown, while the fixture and the list that the callback
    // fills still exist.
    frmMain->TrayIcon->SetActive(false);
    AppWindowTest::TearDown();
  }
  // Shell messages in the order sent; a test that looks at the first one has to clear the list
  // beforehand.
  std::vector<DWORD> shellCalls_;
};

TEST_F(TrayTest, MinimizeAndF4HideToTheTrayWhileAltF4IsLeftToTheSystem) {
  struct Case {
    const char* name;
    bool minimizeCommand;
    TShiftState shift;
    bool toTray;
  };
  const Case cases[] = {
      {"minimize command", true, {}, true},
      {"F4", false, {}, true},
      {"Shift+F4", false, {ssShift}, true},
      {"Alt+F4", false, {ssAlt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmMain->Show();
    frmMain->SetTag(0);
    frmMain->TrayIcon->SetActive(false);
    // Cleared after the icon is switched off, so that a message sent by the switching is not taken
    // for the case's own first call.
    shellCalls_.clear();
    if (c.minimizeCommand) {
      frmMain->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else {
      uint16_t key = VK_F4;
      frmMain->FormKeyDown(frmMain, key, c.shift);
    }
    EXPECT_EQ(!frmMain->Visible(), c.toTray);
    EXPECT_EQ(frmMain->TrayIcon->Active(), c.toTray);
    EXPECT_EQ(frmMain->Tag(), c.toTray ? 1 : 0);
    // Going to the tray must begin with NIM_ADD. For Alt+F4 the condition is false whether the
    // list is empty or starts with another message.
    EXPECT_EQ(!shellCalls_.empty() && shellCalls_.front() == NIM_ADD, c.toTray);
  }
}

TEST_F(TrayTest, RestoringShowsTheWindowOnlyWhenItIsHiddenAndNoUnlockIsAsked) {
  // 5 is a marker that neither hiding nor restoring sets: had the restore acted on the visible
  // window, the tag would have become 0.
  frmMain->SetTag(5);
  frmMain->RestoreFromTray();  // visible: nothing
  EXPECT_EQ(frmMain->Tag(), 5);
  frmMain->HideToTray();
  EXPECT_FALSE(frmMain->Visible());
  frmMain->TrayIconDblClick(nullptr);  // no database: shown
  EXPECT_TRUE(frmMain->Visible());
  EXPECT_EQ(frmMain->Tag(), 0);
}

TEST_F(TrayTest, WithADatabaseOpenTheUnlockSettingDecidesHowTheWindowComesBack) {
  OpenDatabase(*DM, kFixturePassword);
  ASSERT_TRUE(DM->DB->Connected());
  // Stores the unlock setting in three states: a negative value clears the field to null, 0 stores
  // false and any other value true. The query is opened first if needed, as Edit requires an
  // active dataset.
  auto setUnlock = [](int Value) {
    TQuery* options = DM->qryOptions;
    if (!options->Active()) options->Open();
    options->Edit();
    if (Value < 0)
      options->FieldByName("pwdsystray")->Clear();
    else
      options->FieldByName("pwdsystray")->SetAsBoolean(Value != 0);
    options->Post();
  };
  // Asked: the unlock box opens and the window stays hidden until it is answered.
  setUnlock(1);
  frmMain->HideToTray();
  bool boxSeen = false, restoreDuringBox = false;
  // Returns false until the box is visible, then acts and returns true to end the script. It is
  // set up before the double-click because the box has to be answered while that call is still
  // running.
  TModalScript script([&] {
    TfrmEnterMasterPassword* box = frmEnterMasterPassword;
    if (!box || !box->Visible()) return false;
    boxSeen = true;
    // A second double-click while the box is open does nothing.
    frmMain->TrayIconDblClick(nullptr);
    // Only recorded here and checked after the box has closed, so the script always goes on to
    // press Cancel.
    restoreDuringBox = frmMain->Visible();
    box->cmdCancel->Click();
    return true;
  });
  frmMain->TrayIconDblClick(nullptr);
  ASSERT_TRUE(script.Done());
  Application->ProcessMessages();
  EXPECT_TRUE(boxSeen);
  EXPECT_FALSE(restoreDuringBox);
  EXPECT_FALSE(frmMain->Visible()) << "cancel leaves the window in the tray";
  EXPECT_EQ(frmMain->Tag(), 1);
  // Not asked, or no value: shown at once.
  for (int value : {0, -1}) {
    SCOPED_TRACE(value);
    // -1 leaves the field null, which must act like a stored false.
    setUnlock(value);
    frmMain->HideToTray();
    frmMain->mnuPUTrayOpenClick(nullptr);
    EXPECT_TRUE(frmMain->Visible());
    EXPECT_EQ(frmMain->Tag(), 0);
  }
}

TEST_F(TrayTest, TheMinimizeOnStartTimerGoesToTheTrayOnlyAfterAnAutomaticLogIn) {
  struct Case {
    bool minToSysTray;
    int trayMarker;
    bool toTray;
  };
  // Both conditions are needed: the setting on and the icon's tag at 1. Each of the other two
  // cases lacks one of them.
  for (Case c : {Case{true, 1, true}, Case{true, 0, false}, Case{false, 1, false}}) {
    SCOPED_TRACE(c.minToSysTray ? "mintosystray" : "no mintosystray");
    frmMain->Show();
    frmMain->SetTag(0);
    WriteMinToSysTray(c.minToSysTray);
    frmMain->TrayIcon->SetTag(c.trayMarker);
    frmMain->TimerMinOnStart->SetEnabled(true);
    // Calls the handler directly instead of waiting for the interval. Whatever the outcome, it
    // must stop its timer and reset the icon's tag to 0, so that it acts once.
    frmMain->TimerMinOnStartTimer(nullptr);
    EXPECT_FALSE(frmMain->TimerMinOnStart->Enabled());
    EXPECT_EQ(!frmMain->Visible(), c.toTray);
    EXPECT_EQ(frmMain->TrayIcon->Tag(), 0);
  }
  Application->SetShowMainForm(false);
}

TEST_F(TrayTest, ClosingWithoutCloseForRealIsRefusedAndPostsAMinimize) {
  AppState.CloseForReal = false;
  bool canClose = true;
  frmMain->FormCloseQuery(frmMain, canClose);
  EXPECT_FALSE(canClose);
  // The refusal only posts the minimize, so the window hides when the queue is pumped, not inside
  // FormCloseQuery.
  Application->ProcessMessages();
  EXPECT_FALSE(frmMain->Visible());
  EXPECT_EQ(frmMain->Tag(), 1);
  AppState.CloseForReal = true;
  canClose = true;
  frmMain->FormCloseQuery(frmMain, canClose);
  EXPECT_TRUE(canClose);
}

TEST_F(TrayTest, TheExitPictureHonoursMinimizeOnCloseWhileFileExitEnds) {
  AppState.CloseForReal = false;
  // With CloseForReal false this ends in the tray and leaves the flag alone, while the File Exit
  // command below sets the flag itself.
  frmMain->TBExit->Click();
  Application->ProcessMessages();
  EXPECT_FALSE(frmMain->Visible());
  EXPECT_FALSE(AppState.CloseForReal);
  frmMain->Show();
  bool ended = false;
  // Stands in for the database close and shows that the exit got that far. It refers to a local,
  // so the messages are pumped before the test returns.
  frmMain->CloseDatabaseStep = [&] { ended = true; };
  frmMain->mnuFileExit->Click();
  EXPECT_TRUE(AppState.CloseForReal);
  EXPECT_TRUE(ended);
  Application->ProcessMessages();
}

TEST_F(TrayTest, ClosingTheWindowClosesTheOpenDatabaseEncrypted) {
  OpenDatabase(*DM, kFixturePassword);
  ASSERT_TRUE(DM->DB->Connected());
  TCloseAction action = caHide;
  // Keeps the text of an exception, so that a failing close is reported with its message.
  std::string error;
  try {
    frmMain->FormClose(frmMain, action);
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "");
  EXPECT_FALSE(DM->DB->Connected());
  // Looks at the file on disk, since a closed connection alone does not show that the database was
  // encrypted again.
  EXPECT_FALSE(IsPlainDatabaseFile(databasePath_.c_str()));
}

TEST_F(TrayTest, AFailingDatabaseCloseStillWritesEverySettingThenShowsTheFailure) {
  std::vector<std::string> order;
  frmMain->StoreGridLayoutStep = [&] { order.push_back("layout"); };
  frmMain->CloseDatabaseStep = [&] {
    order.push_back("close");
    throw Exception("disk gone");
  };
  // Turns on the storing of the window position, without which the screenleft and screenwidth
  // checks below would have nothing to read.
  WriteScreenPos(true);
  frmMain->SetBounds(10, 20, 700, 500);
  StoreState.ConfirmSave = true;
  TCloseAction action = caHide;
  // The failure is shown here: the close that called goes on to end the program.
  EXPECT_NO_THROW(frmMain->FormClose(frmMain, action));
  // The box shows the exception's text with a full stop added: "disk gone" becomes "disk gone."
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"disk gone."}));
  EXPECT_EQ(order, (std::vector<std::string>{"layout", "close"}));
  // The key holds the opposite of the lock: "0" when editing is locked, "1" when it is not.
  EXPECT_EQ(IniValue("Options", "Editing"), frmMain->EditingLocked() ? "0" : "1");
  EXPECT_EQ(IniValue("Options", "warn"), "1");
  EXPECT_EQ(IniValue("Options", "screenleft"), "10");
  EXPECT_EQ(IniValue("Options", "screenwidth"), "700");
}

TEST_F(TrayTest, TheTraysExitAndTheEndOfTheLogOnCloseForReal) {
  struct Case {
    const char* name;
    std::function<void()> act;
    bool closes;  // the end of the log-on only allows the close that follows
  };
  const Case cases[] = {
      {"tray, Exit", [] { frmMain->mnuPUTrayExit->Click(); }, true},
      {"end of the log-on",
       [] { EXPECT_NE(frmMain->Perform(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0); }, false},
      // The session's end closes the program before the process goes.
      {"end of the session",
       [] {
         // A nonzero answer agrees to the end of the session. That alone sets CloseForReal but
         // closes nothing; WM_ENDSESSION does the closing.
         EXPECT_NE(frmMain->Perform(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0);
         frmMain->Perform(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmMain->Show();
    frmMain->SetTag(0);
    // Reset for each case, so that a true value afterwards can only come from the action under
    // test.
    AppState.CloseForReal = false;
    bool closed = false;
    frmMain->CloseDatabaseStep = [&] { closed = true; };
    c.act();
    Application->ProcessMessages();
    EXPECT_TRUE(AppState.CloseForReal);
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(frmMain->Tag(), 0) << "not to the tray";
  }
}

// Help's quit command, seen by the router's own handler.
struct THelpQuitWatch : TObject {
  // Answers every command as handled with CallHelp off, so the help viewer is not started, and
  // reports only the quit command.
  bool Help(uint16_t Command, intptr_t, bool& CallHelp) {
    if (Command == kHelpQuit) onQuit();
    CallHelp = false;
    return true;
  }
  // Has to be set before the handler is attached: calling an empty std::function throws.
  std::function<void()> onQuit;
};

TEST_F(TrayTest, ClosingStoresTheLayoutClosesTheDatabaseWritesTheSettingsThenQuitsHelp) {
  // Starts without an ini file, so keys left by an earlier test cannot make the settings look
  // written.
  DeleteFileA(StoreState.IniFileName.c_str());
  WriteScreenPos(true);
  frmMain->SetBounds(12, 24, 690, 480);
  std::vector<std::string> order;
  // True once the close has stored its settings: both option keys exist and the position matches
  // the bounds set above, left 12 and height 480. The hooks call it to place themselves before or
  // after the writes.
  auto written = [] {
    return IniValue("Options", "Editing") != "<none>" && IniValue("Options", "warn") != "<none>" &&
           IniValue("Options", "screenleft") == "12" &&
           IniValue("Options", "screenheight") == "480";
  };
  frmMain->StoreGridLayoutStep = [&] { order.push_back("layout"); };
  frmMain->CloseDatabaseStep = [&] {
    order.push_back(written() ? "close after the settings" : "close");
  };
  THelpQuitWatch watch;
  watch.onQuit = [&] { order.push_back(written() ? "help quits" : "help quits too early"); };
  frmMain->HelpRouter->OnHelp = THelpEvent(&watch, &THelpQuitWatch::Help);
  // A timer that is due, the window's own or another's, does not run during
  // the close: what it does could meet the database closed.
  bool pending = false;
  // Assigns, not compares: if the script runs at all during the close, pending becomes true and
  // the check below fails.
  TModalScript late([&] { return pending = true; });
  frmMain->TimerSetFocus->SetTag(kSetFocusPostLogIn);
  frmMain->TimerSetFocus->SetEnabled(true);
  // Sleep dispatches no messages, so a timer falling due here gets its first chance to run inside
  // FormClose.
  Sleep(50);
  TCloseAction action = caHide;
  frmMain->FormClose(frmMain, action);
  // Detached before watch goes out of scope, as the event holds a pointer to it.
  frmMain->HelpRouter->OnHelp = THelpEvent();
  EXPECT_EQ(order, (std::vector<std::string>{"layout", "close", "help quits"}));
  EXPECT_FALSE(pending);
  EXPECT_FALSE(frmMain->TimerSetFocus->Enabled());
  EXPECT_EQ(frmMain->TimerSetFocus->Tag(), kSetFocusNothing);
}

TEST_F(TrayTest, AFailedDatabaseCloseReachesTheUserAfterTheWrites) {
  frmMain->CloseDatabaseStep = [] { throw Exception("disk gone"); };
  // Without this the posted WM_CLOSE would be refused and turned into a minimize.
  AppState.CloseForReal = true;
  DeleteFileA(StoreState.IniFileName.c_str());
  PostMessageA(frmMain->Handle(), WM_CLOSE, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"disk gone."}));
  EXPECT_NE(IniValue("Options", "Editing"), "<none>");
  // Replaces the throwing step, so that a later close of the window does not fail again.
  frmMain->CloseDatabaseStep = [] {};
}

TEST_F(TrayTest, TheMouseLeavingTheAccountsGridHidesTheGroupHint) {
  frmMain->TreeHint->ActivateHint(TRect(10, 10, 200, 30), "A long group name");
  // Makes sure the hint was showing, or the check after the mouse message would pass without
  // proving anything.
  ASSERT_TRUE(IsWindowVisible(frmMain->TreeHint->Handle()));
  frmMain->GridkxAll->Perform(CM_MOUSELEAVE, 0, 0);
  // HandleAllocated is asked first because reading Handle would create a window that has already
  // been destroyed.
  EXPECT_FALSE(frmMain->TreeHint->HandleAllocated() &&
               IsWindowVisible(frmMain->TreeHint->Handle()));
}

// The welcome box asks about a database at the first start.
class WelcomeTest : public AppWindowTest {
 protected:
  // Notes whether a welcome box still shows when File New asks for a name.
  class TWatchingUI : public TScriptedUIService {
   public:
    bool SaveFileDialog(OPENFILENAMEA& Params) override {
      // Cleared here and set again if any welcome box in the screen's form list is still visible.
      welcomeShowing = false;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TfrmWelcome*>(Screen->CustomForms(i)))
          welcomeShowing = welcomeShowing || box->Visible();
      title = Params.lpstrTitle ? Params.lpstrTitle : "";
      return TScriptedUIService::SaveFileDialog(Params);
    }
    // Starts as true, so the test's check also fails if the file dialog is never asked for.
    bool welcomeShowing = true;
    std::string title;
  };
  // Counts welcome boxes still in the form list, hidden ones included, which shows whether a box
  // was freed and not merely closed.
  static int WelcomeBoxes() {
    int n = 0;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      n += dynamic_cast<TfrmWelcome*>(Screen->CustomForms(i)) != nullptr;
    return n;
  }
};

TEST_F(WelcomeTest, YesGoesOnToFileNewAndNoLeavesTheDatabaseCommandsOff) {
  TWatchingUI ui;
  SetUIService(&ui);
  frmMain->Show();
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    ui.Clear();
    ui.title.clear();
    TModalScript script([&] {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TfrmWelcome*>(Screen->CustomForms(i)); box && box->Visible()) {
          EXPECT_EQ(box->Caption(), "Welcome");
          (yes ? box->cmdYes : box->cmdNo)->Click();
          // Leaves the loop right after the click, since the answer may change the form list being
          // walked.
          return true;
        }
      return false;
    });
    ShowWelcomeBox();
    ASSERT_TRUE(script.Done());
    // Lets the work that the answer left in the queue finish before the boxes are counted and the
    // dialog is checked.
    Application->ProcessMessages();
    EXPECT_EQ(WelcomeBoxes(), 0) << "the box frees itself";
    if (yes) {
      EXPECT_EQ(ui.title, "New Password Database");
      EXPECT_FALSE(ui.welcomeShowing) << "the box went before File New";
    } else {
      EXPECT_TRUE(ui.RequestsOf(TScriptedUIService::ukFile).empty());
    }
    // Checked after both answers: neither may leave a command enabled that needs an open database.
    for (TBarCustomItem* item : std::initializer_list<TBarCustomItem*>{
             frmMain->mnuFileChangeMasterPassword, frmMain->mnuFileCloseDatabase,
             frmMain->mnuFileExport, frmMain->mnuFileImport})
      EXPECT_FALSE(item->Enabled()) << item->Name();
    for (TBarSubmenuItem* menu :
         {frmMain->mnuGroups, frmMain->mnuView, frmMain->mnuPasswords, frmMain->mnuEdit})
      EXPECT_FALSE(menu->Visible() || menu->Enabled()) << menu->Name();
    EXPECT_FALSE(frmMain->Treekx->Enabled());
  }
  // Puts the fixture's own service back before the local one goes out of scope.
  SetUIService(&ui_);
}

}  // namespace startup_settings
