// The main window's command routing: every item of the menu bar and the
// popups with its caption, shortcut and handler; the shortcuts through the
// menu bar's keyboard handling; File Open; the expiring-passwords list and
// the splitters; the Help menu.
#include <functional>

#include "AppWindowFixture.h"
#include "CryptFile.h"
#include "DBTables.h"
#include "DatabaseSchema.h"
#include "LogIn.h"
#include "ModalScript.h"
#include "PlainDatabaseFile.h"
#include "Settings.h"

namespace command_tests {

// Tests swap the function that shows the log-in box for a lambda of their own. SetUp keeps the one
// in force and TearDown puts it back before the base class tears down, so no lambda of one test is
// left for the next.
class CommandsTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    savedLogIn_ = ShowLogInBoxFunction();
  }
  void TearDown() override {
    ShowLogInBoxFunction() = savedLogIn_;
    AppWindowTest::TearDown();
  }
  std::string OptionText(const char* Key) const {
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA("Options", Key, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }
  // A key as the user types it into the focused control of the shown window
  // (Ctrl held for Ctrl+key), through the message loop.
  void Press(WORD Key, bool Ctrl = false) {
    // A posted key message says nothing about Ctrl, which is looked up in the thread's keyboard
    // state. The whole table is read first and only the Ctrl entry is changed, so the other keys
    // keep their state; 0x80 is the bit for "held down".
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = Ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    // The thread has no focused window while none of its windows is active; the main form then
    // takes the key.
    HWND focus = GetFocus() ? GetFocus() : frmMain->Handle();
    PostMessageA(focus, WM_KEYDOWN, Key, 0);
    // The two top bits of the last argument mark the key as down before and now being released,
    // which is how Windows describes a key-up.
    PostMessageA(focus, WM_KEYUP, Key, 0xC0000000);
    // The posted keys are dispatched in here, so Ctrl may be cleared only afterwards. Cleared any
    // sooner, Ctrl+L would arrive as a plain L.
    Pump(40);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
  }
  // Static so that a lambda without captures can count in it. It keeps its value from one test to
  // the next, so a test that uses it sets it to 0 first.
  static inline int logIns_ = 0;
  TShowLogInBoxFunction savedLogIn_ = nullptr;
};

// ---------------------------------------------------------------------------
// The routing table

// What an item reaches: a named handler of the window; a dialog of another
// unit (wired by that unit); a handler the window
// keeps to itself (only its presence is seen); or a command of the accounts'
// and find windows' code (not looked at here).
enum TRoute { rHandler, rDialog, rWired, rAccounts };

// The handler is compared only for rHandler rows and is null in the others. A key of 0 means that
// the item must have no shortcut.
struct TRow {
  const char* item;
  const char* caption;
  TShortCut key;
  TRoute route;
  TNotifyEvent handler;
};

TShortCut Key(WORD K, bool Ctrl = false) {
  return ShortCut(K, Ctrl ? TShiftState{ssCtrl} : TShiftState());
}

TEST_F(CommandsTest, EveryMenuBarItemHasItsCaptionShortcutAndHandler) {
  OpenFixture();
  TfrmMain* f = frmMain;
  using M = TfrmMain;
  // Binds a method to this window, which gives a value that can be compared with an item's
  // OnClick.
  auto h = [f](void (M::*Method)(TObject*)) { return TNotifyEvent(f, Method); };
  const TRow rows[] = {
      {"mnuFileNew", "&New...", 0, rHandler, h(&M::mnuFileNewClick)},
      {"mnuFileOpen", "&Open...", Key(VK_F2), rHandler, h(&M::mnuFileOpenClick)},
      {"mnuFileCloseDatabase", "&Close Database", 0, rHandler, h(&M::mnuFileCloseDatabaseClick)},
      {"mnuFileChangeMasterPassword", "Change &Master Password...", 0, rHandler,
       h(&M::mnuFileChangeMasterPasswordClick)},
      {"mnuFileImportPasswords", "&Import File...", 0, rDialog, nullptr},
      {"mnuFileImportPasswordDatabase", "Import Database...", 0, rDialog, nullptr},
      {"mnuFileExport", "&Export Passwords...", 0, rAccounts, nullptr},
      {"mnuFileBackup", "&Backup...", 0, rDialog, nullptr},
      {"mnuFileExit", "E&xit", 0, rWired, nullptr},
      {"mnuEditUndo", "&Undo", Key('Z', true), rAccounts, nullptr},
      {"mnuEditLock", "Lock Editing", Key('L', true), rHandler, h(&M::mnuEditLockClick)},
      {"mnuEditCut", "Cut", Key('X', true), rAccounts, nullptr},
      {"mnuEditCopy", "&Copy", Key('C', true), rAccounts, nullptr},
      {"mnuEditPaste", "&Paste", Key('V', true), rAccounts, nullptr},
      {"mnuEditSelectAll", "Select All", Key('A', true), rAccounts, nullptr},
      {"mnuEditFind", "&Find...", Key('F', true), rHandler, h(&M::mnuEditFindClick)},
      {"mnuEditLog", "View &Access Log...", 0, rDialog, nullptr},
      {"mnuEditOptions", "&Options...", Key('O', true), rDialog, nullptr},
      {"mnuViewColumns", "&Arrange Columns...", 0, rDialog, nullptr},
      {"mnuViewExpiringPasswords", "&Expiring Passwords", Key(VK_F8), rHandler,
       h(&M::mnuViewExpiringPasswordsClick)},
      {"mnuViewPasswordPanel", "&Password Panel", Key(VK_F9), rHandler,
       h(&M::mnuViewPasswordPanelClick)},
      {"mnuViewPasswordFields", "Select Panel Fields...", 0, rDialog, nullptr},
      {"mnuViewHistory", "History...", 0, rDialog, nullptr},
      {"mnuViewSkins", "S&kins", Key('K', true), rHandler, h(&M::mnuViewSkinsClick)},
      {"mnuSkinLightGrid", "Light Grid", 0, rHandler, h(&M::SkinItemClick)},
      {"mnuSkinPuzzle", "Puzzle", 0, rHandler, h(&M::SkinItemClick)},
      {"mnuGroupsNew", "&New...", 0, rHandler, h(&M::mnuGroupsNewClick)},
      {"mnuGroupsEdit", "&Edit...", 0, rHandler, h(&M::mnuGroupsEditClick)},
      {"mnuGroupsExpandCollapse", "Expand/Collapse Group", Key(VK_F3), rHandler,
       h(&M::mnuGroupsExpandCollapseClick)},
      {"mnuGroupsExpandAll", "Expand All", 0, rHandler, h(&M::mnuGroupsExpandAllClick)},
      {"mnuGroupsCollapseAll", "Collapse All", 0, rHandler, h(&M::mnuGroupsCollapseAllClick)},
      {"mnuGroupsDelete", "&Delete", 0, rHandler, h(&M::mnuGroupsDeleteClick)},
      {"mnuGroupsReports", "&Reports...", Key('R', true), rDialog, nullptr},
      {"mnuPasswordsAdd", "&Add...", Key(VK_INSERT), rAccounts, nullptr},
      {"mnuPasswordGenerate", "&Generate", 0, rDialog, nullptr},
      {"mnuPasswordsDelete", "&Delete", 0, rAccounts, nullptr},
      {"mnuPasswordsCreateMultiple", "Create Multiple Accounts...", 0, rDialog, nullptr},
      {"mnuHelpContents", "&Help", Key(VK_F1), rHandler, h(&M::mnuHelpContentsClick)},
      {"mnuHelpWebsite", "&Keyloom Website", 0, rHandler, h(&M::mnuHelpWebsiteClick)},
      {"mnuHelpCheckVersion", "Check for Updates...", 0, rDialog, nullptr},
      {"mnuHelpTechSupport", "&Generate Tech Support Info...", 0, rHandler,
       h(&M::mnuHelpTechSupportClick)},
      {"mnuHelpAbout", "&About Keyloom...", 0, rHandler, h(&M::mnuHelpAboutClick)},
  };
  // Each menu opening sets its items' state.
  for (TBarSubmenuItem* menu : {f->mnuFile, f->mnuFileImport, f->mnuEdit, f->mnuView, f->mnuGroups,
                                f->mnuPasswords, f->mnuHelp})
    if (menu->OnPopup) menu->OnPopup(menu, false);
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.item);
    // The cast gives null both for a name that does not exist and for a component that is no menu
    // bar item. The assertion then ends the test, so the rows after it are not looked at.
    auto* item = dynamic_cast<TBarCustomItem*>(f->FindComponent(r.item));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), r.caption);
    EXPECT_EQ(item->ShortCut(), r.key);
    // Caption and shortcut are checked for each row above. The route decides how much more is:
    // rHandler wants the exact handler and an enabled item, rDialog any handler and an enabled
    // item, rWired any handler, rAccounts nothing.
    switch (r.route) {
      case rHandler:
        EXPECT_TRUE(item->OnClick == r.handler);
        EXPECT_TRUE(item->Enabled());
        break;
      case rDialog:
        EXPECT_TRUE(bool(item->OnClick));
        EXPECT_TRUE(item->Enabled());
        break;
      case rWired:
        EXPECT_TRUE(bool(item->OnClick));
        break;
      case rAccounts:
        break;
    }
  }
  // Every handler of this window's own rows names its item's command.
  EXPECT_TRUE(f->TbFileOpen->OnClick == h(&M::TbFileOpenClick));
}

TEST_F(CommandsTest, EveryPopupItemHasItsCaptionShortcutAndHandler) {
  TfrmMain* f = frmMain;
  using M = TfrmMain;
  auto h = [f](void (M::*Method)(TObject*)) { return TNotifyEvent(f, Method); };
  // Popup items are found by their position in the menu, not by name, so moving an item means
  // changing the indexes here.
  struct Row {
    TPopupMenu* menu;
    int index;
    const char* caption;
    TShortCut key;
    TRoute route;
    TNotifyEvent handler;
  } rows[] = {
      {f->PUTray, 0, "&Open", 0, rHandler, h(&M::mnuPUTrayOpenClick)},
      {f->PUTray, 1, "E&xit", 0, rWired, nullptr},
      {f->PopupMenuGrid, 0, "&Add...", 0, rAccounts, nullptr},
      {f->PopupMenuGrid, 1, "Arrange &Columns...", 0, rDialog, nullptr},
      {f->PopupMenuGrid, 2, "Show &Password Panel", 0, rHandler, h(&M::mnuViewPasswordPanelClick)},
      {f->PopupMenuGrid, 3, "&Delete", 0, rAccounts, nullptr},
      {f->PopupGroups, 0, "&Add New Group...", 0, rHandler, h(&M::mnuGroupsNewClick)},
      {f->PopupGroups, 1, "&Edit...", 0, rHandler, h(&M::mnuGroupsEditClick)},
      {f->PopupGroups, 2, "Move Group to Top Level", 0, rHandler,
       h(&M::mnuPUGroupsMoveGrouptoTopLevelClick)},
      {f->PopupGroups, 3, "&Delete...", 0, rHandler, h(&M::mnuGroupsDeleteClick)},
      {f->PUPasswordPanel, 0, "&Select Panel Fields...", 0, rDialog, nullptr},
      {f->PUPasswordPanel, 1, "&Hide Password Panel...", 0, rHandler,
       h(&M::mnuViewPasswordPanelClick)},
      {f->PUMenuHistory, 0, "Copy Cell Contents", 0, rAccounts, nullptr},
      {f->PUMenuHistory, 1, "Delete", 0, rAccounts, nullptr},
      {f->PUNotes, 0, "&Zoom", Key(VK_F5), rDialog, nullptr},
      {f->PUNotes, 1, "Undo", 0, rHandler, h(&M::mnuPUNotesUndoClick)},
      {f->PUNotes, 2, "Redo", 0, rHandler, h(&M::mnuPUNotesRedoClick)},
      {f->PUNotes, 3, "Cut", 0, rHandler, h(&M::mnuPUNotesCutClick)},
      {f->PUNotes, 4, "Copy", 0, rHandler, h(&M::mnuPUNotesCopyClick)},
      {f->PUNotes, 5, "Paste", 0, rHandler, h(&M::mnuPUNotesPasteClick)},
      {f->PUNotes, 6, "Select All", Key('A', true), rHandler, h(&M::mnuPUNotesSelectAllClick)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.menu->Name().c_str() << " " << r.index);
    // Items(index) is read next, so a popup that is too short has to end the test here.
    ASSERT_LT(r.index, r.menu->Items()->Count());
    TMenuItem* item = r.menu->Items()->Items(r.index);
    EXPECT_EQ(item->Caption(), r.caption);
    EXPECT_EQ(item->ShortCut(), r.key);
    if (r.route == rHandler) {
      EXPECT_TRUE(item->OnClick == r.handler);
    }
    if (r.route == rWired) {
      EXPECT_TRUE(bool(item->OnClick));
    }
    if (r.route == rDialog) {
      EXPECT_TRUE(bool(item->OnClick));
    }
  }
  // The rows must cover each popup completely: an item added without a row fails here although all
  // the rows above pass. PUNotes, for example, has rows 0 to 6 and must hold exactly 7 items.
  for (TPopupMenu* menu : {f->PUTray, f->PopupMenuGrid, f->PopupGroups, f->PUPasswordPanel,
                           f->PUMenuHistory, f->PUNotes})
    EXPECT_EQ(menu->Items()->Count(),
              int(std::count_if(std::begin(rows), std::end(rows),
                                [menu](const Row& r) { return r.menu == menu; })))
        << menu->Name().c_str();
  EXPECT_TRUE(f->PUNotes->OnPopup == h(&M::PUNotesPopup));
}

// The shortcuts reach their commands through the menu bar's keyboard
// handling; before a database is open only File and Help react.
TEST_F(CommandsTest, ShortcutsReachTheirCommandsOnlyWhereTheirMenuIsOpenToThem) {
  TfrmMain* f = frmMain;
  // Both options are stored as off before anything is opened. The check after OpenFixture expects
  // a single key press to flip each tick from its value in the closed window, so opening must not
  // turn them on by itself.
  WriteExpireWindow(false);
  WriteZoom(false);
  int helpCalls = 0;
  // Counts the requests for the contents tab only. Setting CallHelp to false tells the caller not
  // to go on to the help viewer, so no help window opens during the test.
  struct THelpSpy : TObject {
    int* calls = nullptr;
    bool Help(uint16_t Command, intptr_t, bool& CallHelp) {
      if (Command == 15) ++*calls;  // the contents tab
      CallHelp = false;
      return true;
    }
  } spy;
  spy.calls = &helpCalls;
  f->HelpRouter->OnHelp = THelpEvent(&spy, &THelpSpy::Help);
  f->Show();
  Pump(50);

  // The five values are compared as a whole, so a key that reaches the wrong command shows up as
  // well as one that reaches none.
  struct State {
    bool expiring, panel, locked;
    size_t fileDialogs;
    int help;
    bool operator==(const State&) const = default;
  };
  auto state = [&] {
    return State{f->mnuViewExpiringPasswords->Checked(), f->mnuViewPasswordPanel->Checked(),
                 f->EditingLocked(), ui_.RequestsOf(TScriptedUIService::ukFile).size(), helpCalls};
  };
  // Taken with the window shown and no database open. The later expectations are written relative
  // to it, so they don't depend on how the ticks start out.
  const State closed = state();
  // No database: View and Edit are out of reach, File and Help are not.
  for (WORD key : {WORD(VK_F8), WORD(VK_F9)}) Press(key);
  Press('L', true);
  EXPECT_EQ(state(), closed);
  Press(VK_F2);  // the dialog is cancelled
  Press(VK_F1);
  EXPECT_EQ(state(), (State{closed.expiring, closed.panel, closed.locked, 1, 1}));

  OpenFixture();
  // The focus goes to an edit box, so the keys below first arrive at a control that takes text and
  // must still get from there to the menu bar.
  f->txtFind->SetFocus();
  Pump(20);
  Press(VK_F8);
  Press(VK_F9);
  Press('L', true);
  // Each toggle has flipped once. The expected number of file dialogs is 0 again, since the
  // requests recorded before OpenFixture no longer count, while the help counter is local to this
  // test and stays at 1.
  EXPECT_EQ(state(), (State{!closed.expiring, !closed.panel, !closed.locked, 0, 1}));
  Press(VK_F2);
  EXPECT_EQ(ui_.RequestsOf(TScriptedUIService::ukFile).size(), 1u);
  EXPECT_TRUE(DM->DB->Connected());  // cancelled
  // Ctrl+F: the Find dialog, closed again by the script.
  TModalScript find([] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* form = Screen->CustomForms(i);
      if (form->Caption() == "Find" && form->FormState().Contains(fsModal)) {
        form->SetModalResult(mrCancel);
        return true;
      }
    }
    return false;
  });
  Press('F', true);
  EXPECT_TRUE(PumpUntil([&] { return find.Done(); }));
  // The lock is a toggle, so a second Ctrl+L takes off the one set above.
  Press('L', true);
  // The spy lives on this test's stack and the window is still there after the test body, so the
  // router must not keep pointing to it.
  f->HelpRouter->OnHelp = nullptr;
}

// A command chosen in a menu of the bar runs once the menu loop has ended:
// no popup of the bar is on screen when its handler runs.
TEST_F(CommandsTest, AMenuChoiceRunsAfterTheMenuLoopWithNoPopupLeft) {
  TfrmMain* f = frmMain;
  OpenFixture();
  f->Show();
  Pump(50);
  // Stands in for the item's handler, notes what is on screen at that moment and then calls the
  // real handler, so the tick still changes. popupsShown starts at -1, which keeps "never counted"
  // apart from "counted none".
  struct TSpy : TObject {
    TfrmMain* form = nullptr;
    int runs = 0, popupsShown = -1;
    void Click(TObject* Sender) {
      ++runs;
      popupsShown = 0;
      // Visits the top-level windows of this thread only. Comparing 15 characters covers exactly
      // the length of "TBarPopupWindow", so a class name that goes on after it counts too.
      EnumThreadWindows(
          GetCurrentThreadId(),
          [](HWND Window, LPARAM Count) -> BOOL {
            char cls[64] = {};
            GetClassNameA(Window, cls, sizeof cls);
            if (IsWindowVisible(Window) && strncmp(cls, "TBarPopupWindow", 15) == 0)
              ++*reinterpret_cast<int*>(Count);
            // TRUE keeps the enumeration going; FALSE would stop it at the first window and leave
            // the others uncounted.
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&popupsShown));
      form->mnuViewExpiringPasswordsClick(Sender);
    }
  } spy;
  spy.form = f;
  f->mnuViewExpiringPasswords->OnClick = TNotifyEvent(&spy, &TSpy::Click);
  const bool before = f->mnuViewExpiringPasswords->Checked();
  // Alt+V opens View; "e" chooses "&Expiring Passwords" in it.
  PostMessageA(f->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 'v');
  // Both messages are queued before either is handled. The first one starts the menu's loop, and
  // that loop then takes the letter out of the queue.
  PostMessageA(f->Handle(), WM_CHAR, 'e', 0);
  // The command runs some time after the choice, so the test waits for it instead of checking at
  // once.
  ASSERT_TRUE(PumpUntil([&] { return spy.runs > 0; }));
  Pump(50);  // and it runs once
  EXPECT_EQ(spy.runs, 1);
  EXPECT_EQ(spy.popupsShown, 0);
  EXPECT_NE(f->mnuViewExpiringPasswords->Checked(), before);
  // The spy goes away with this function, so the item gets the window's own handler back.
  f->mnuViewExpiringPasswords->OnClick = TNotifyEvent(f, &TfrmMain::mnuViewExpiringPasswordsClick);
}

// ---------------------------------------------------------------------------
// File Open

TEST_F(CommandsTest, FileOpenAsksForADatabaseFromTheRememberedFolder) {
  TfrmMain* f = frmMain;
  ScratchFolder other;
  logIns_ = 0;
  ShowLogInBoxFunction() = [] { ++logIns_; };
  // With nothing remembered, or with the text "ERROR" stored as the folder, the dialog starts in
  // the program's folder. With a real folder stored it starts there.
  struct Case {
    const char* searchDir;  // nullptr: none remembered
    std::string expectedInitial;
  } cases[] = {{nullptr, StoreState.ProgramDir.c_str()},
               {"ERROR", StoreState.ProgramDir.c_str()},
               {other.Path().c_str(), other.Path()}};
  for (const Case& c : cases) {
    // Without the ini file no folder is remembered, so a case can't pass on what the one before it
    // wrote.
    DeleteFileA(StoreState.IniFileName.c_str());
    if (c.searchDir) WriteSearchDir(c.searchDir);
    ui_.Clear();
    // 0 makes the scripted file dialog end as cancelled; the later tests pass 1 and a file name
    // for a choice.
    ui_.Answer(TScriptedUIService::ukFile, 0);
    f->mnuFileOpenClick(nullptr);
    TOpenDialog* dialog = f->OpenDialogDB;
    EXPECT_EQ(dialog->InitialDir(), c.expectedInitial.c_str());
    EXPECT_EQ(dialog->Title(), "Open Password Database");
    EXPECT_EQ(dialog->Filter(), "*.qxdb 3.x files (*.qxdb)|*.qxdb|*.pdb 2.x files|*.pdb");
    EXPECT_TRUE(dialog->Options().Contains(ofFileMustExist));
    // The properties above belong to the dialog component. This looks at the request that really
    // went out, which must be a single one and must carry the same file-must-exist rule.
    auto files = ui_.RequestsOf(TScriptedUIService::ukFile);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Caption, "open");
    EXPECT_TRUE(files[0].Flags & OFN_FILEMUSTEXIST);
  }
  // Cancel changed nothing.
  EXPECT_EQ(logIns_, 0);
  EXPECT_EQ(GetDatabasePath(), databasePath_.c_str());
  // The folder stored for the last case is still there, so a cancelled dialog does not overwrite
  // it.
  EXPECT_EQ(ReadSearchDir(), other.Path().c_str());
}

TEST_F(CommandsTest, FileOpenClosesTheDatabaseNamesTheChosenOneAndAsksForItsPassword) {
  TfrmMain* f = frmMain;
  OpenFixture();
  ScratchFolder other;
  std::string second = other / "Second.qxdb";
  CopyFileA(databasePath_.c_str(), second.c_str(), FALSE);
  // A pending account edit is kept.
  SelectOnlyMail();
  TQuery* accounts = DM->qryPasswords;
  // The edit is left open on purpose: nothing here posts it, so it survives only if File Open does
  // so before the database closes.
  accounts->Edit();
  DM->qryPasswordsID->SetAsString("edited");
  // Starts at a value other than 0, so the check in the loop shows that opening a file resets it.
  f->SetTag(1);
  logIns_ = 0;
  // Static because the lambda below captures nothing. They hold what was true at the moment the
  // log-in box was asked for, which can't be seen any more once the handler has returned.
  static std::string pathAtLogIn;
  static bool connectedAtLogIn;
  ShowLogInBoxFunction() = [] {
    ++logIns_;
    pathAtLogIn = GetDatabasePath().c_str();
    connectedAtLogIn = DatabaseConnected();
  };
  // The second file lies in a folder that does not exist. It is still passed on to the log-in, but
  // its folder is not stored, so the search folder remains the one the first case wrote.
  struct Case {
    std::string chosen;
    std::string searchDir;  // written back only for a folder that exists
  } cases[] = {{second, other.Path()}, {other / "missing\\Gone.qxdb", other.Path()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    ui_.Clear();
    ui_.Answer(TScriptedUIService::ukFile, 1, c.chosen.c_str());
    f->mnuFileOpenClick(nullptr);
    EXPECT_EQ(pathAtLogIn, c.chosen);
    EXPECT_FALSE(connectedAtLogIn);
    EXPECT_EQ(ReadSearchDir(), c.searchDir.c_str());
    EXPECT_EQ(f->Tag(), 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
  EXPECT_EQ(logIns_, 2);
  // The caption takes the file name without folder or extension, even for a file that is not
  // there: "missing\Gone.qxdb" gives "Gone".
  EXPECT_EQ(f->Caption(), " Keyloom - Gone");
  // The edit was posted before the database closed.
  SetDatabasePath(databasePath_);
  OpenFixture();
  // Closing and opening the query reads the account again from the file, so the value seen below
  // is the stored one.
  accounts->Close();
  accounts->Open();
  EXPECT_EQ(DM->qryPasswordsID->AsString(), "edited");
}

TEST_F(CommandsTest, FileOpenRestoresTheCursorWhenTheOpenFails) {
  ShowLogInBoxFunction() = [] {
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    throw Exception("the open failed");
  };
  ScratchFolder other;
  std::string second = other / "Second.qxdb";
  CopyFileA(databasePath_.c_str(), second.c_str(), FALSE);
  ui_.Answer(TScriptedUIService::ukFile, 1, second.c_str());
  EXPECT_THROW(frmMain->mnuFileOpenClick(nullptr), Exception);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// A version 2 file chosen in the dialog goes to the real log-in box, and the
// store converts it on the right password.
TEST_F(CommandsTest, FileOpenHandsAPdbFileToTheLogInBoxWhichConvertsIt) {
  ScratchFolder other;
  std::string plain = other / "plain.tmp", pdb = other / "Old.pdb";
  CreateNewDatabase(plain.c_str(), "master", true);
  // Makes the old-format file by scrambling a plain database with the legacy key. The password
  // given here is "mast", the first four letters of the "master" typed into the box below. The
  // object has no owner, so it is freed by hand.
  TCryptFile* scrambler = Create<TCryptFile>(nullptr);
  scrambler->SetIntKey(LegacyDatabaseIntKey);
  scrambler->SetPassword("mast");
  scrambler->SetInfile(plain.c_str());
  scrambler->SetOutfile(pdb.c_str());
  scrambler->Scramble();
  scrambler->Free();
  DeleteFileA(plain.c_str());
  ui_.Answer(TScriptedUIService::ukFile, 1, pdb.c_str());
  WriteExpireShowWarning(false);
  // Has to be set up before File Open is called, as that call returns only after the log-in. It
  // returns false while the box does not exist or is not visible yet, and so is tried again.
  TModalScript script([] {
    TfrmEnterMasterPassword* box = frmEnterMasterPassword;
    if (!box || !box->Visible()) return false;
    box->txtPassword->SetText("master");
    box->cmdOK->Click();
    return true;
  });
  frmMain->mnuFileOpenClick(nullptr);
  // The work after a log-in is not looked at here.
  frmMain->TimerSetFocus->SetEnabled(false);
  ASSERT_TRUE(script.Done());
  ASSERT_TRUE(DM->DB->Connected());
  // The converted database lies beside the old file under the same name with the new extension.
  // The old file is gone, and both path and caption follow the new one.
  EXPECT_EQ(GetDatabasePath(), (other / "Old.qxdb").c_str());
  EXPECT_FALSE(FileExists(pdb.c_str()));
  EXPECT_EQ(frmMain->Caption(), " Keyloom - Old");
}

// ---------------------------------------------------------------------------
// Expiring passwords and the splitters

TEST_F(CommandsTest, F8ShowsAndHidesTheExpiryListAndTheSplittersWriteTheirSizes) {
  TfrmMain* f = frmMain;
  OpenFixture();
  // The stored height is 80 while the list itself is set to hidden with height 0, so the 80 seen
  // in the first step can only come from the settings.
  WriteExpireHeight(80);
  f->mnuViewExpiringPasswords->SetChecked(false);
  f->GridExpire->SetHeight(0);
  f->SplitterExpired->SetHeight(0);
  f->Show();
  Pump(50);
  // Each step is one press of F8. Hiding brings both heights to 0 and writes "0"; the third step
  // shows that the 80 is still known after that.
  struct Step {
    bool ticked;
    int grid, splitter;
    const char* written;
  } steps[] = {{true, 80, 3, "1"}, {false, 0, 0, "0"}, {true, 80, 3, "1"}};
  for (const Step& s : steps) {
    // The key is posted to the focused window, so there must be one: with a null handle the
    // message would go to the thread and to no window.
    f->txtFind->SetFocus();
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_F8, 0);
    Pump(40);
    EXPECT_EQ(f->mnuViewExpiringPasswords->Checked(), s.ticked);
    EXPECT_EQ(f->GridExpire->Height(), s.grid);
    EXPECT_EQ(f->SplitterExpired->Height(), s.splitter);
    EXPECT_EQ(OptionText("expirewindow"), s.written);
    // The splitter lies right above the list.
    if (s.ticked) {
      EXPECT_EQ(f->SplitterExpired->Top() + 3, f->GridExpire->Top());
    }
  }
  // Without a stored height the list comes back 54 high.
  WritePrivateProfileStringA("Options", "ExpireHeight", nullptr, StoreState.IniFileName.c_str());
  // The last step left the list shown, so the first call hides it and the second brings it back,
  // now without a stored height.
  f->mnuViewExpiringPasswordsClick(nullptr);
  f->mnuViewExpiringPasswordsClick(nullptr);
  EXPECT_EQ(f->GridExpire->Height(), 54);

  // Dragging a splitter writes the size it leaves.
  auto drag = [&](TSplitter* Splitter, int DX, int DY) {
    TWinControl* parent = Splitter->Parent();
    // A splitter has no window of its own. Its parent gets the mouse messages, so the point is the
    // splitter's middle in the parent's coordinates.
    const TPoint at(Splitter->Left() + Splitter->Width() / 2,
                    Splitter->Top() + Splitter->Height() / 2);
    SendMessageA(parent->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
    SendMessageA(parent->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.X + DX, at.Y + DY));
    SendMessageA(parent->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.X + DX, at.Y + DY));
    Pump(20);
  };
  const int listBefore = f->GridExpire->Height();
  // The list lies below its splitter, so dragging up makes it taller: from 54 by 20 to 74, and
  // "74" is what the ini file must then hold.
  drag(f->SplitterExpired, 0, -20);
  EXPECT_EQ(f->GridExpire->Height(), listBefore + 20);
  EXPECT_EQ(OptionText("ExpireHeight"), std::to_string(f->GridExpire->Height()));
  const int widthBefore = f->pnlLeft->Width();
  // This splitter is dragged sideways: 30 to the right makes the left panel 30 wider.
  drag(f->Splitter, 30, 0);
  EXPECT_EQ(f->pnlLeft->Width(), widthBefore + 30);
  EXPECT_EQ(OptionText("Groupwidth"), std::to_string(f->pnlLeft->Width()));
}

// ---------------------------------------------------------------------------
// Help

TEST_F(CommandsTest, TheWebsiteItemOpensOurAddressThroughTheWebAddressRule) {
  frmMain->mnuHelpWebsite->Click();
  // Opening an address is recorded as a shell request and not carried out, so no browser starts.
  // Exactly one request may go out for one click.
  auto shell = ui_.RequestsOf(TScriptedUIService::ukShell);
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0].Text, TfrmMain::WebsiteAddress);
  EXPECT_EQ(shell[0].Text.substr(0, 7), "http://");
}

}  // namespace command_tests
