/*
 * Checks that the main window follows its database: which menus, popups and controls are on, what
 * the caption says, when editors are enabled or read-only, and what the status bar paints. A test
 * typically starts from the window without a database, calls OpenFixture and compares what it sees
 * before and after. Some calls go through AppStoreNotify, the set of answers by which the store
 * reaches the window. Stored settings are read straight from the ini file, and the backup test
 * works on real files, which Touch must create before SetFileDay can date them.
 */
#include <commctrl.h>

#include <algorithm>
#include <functional>

#include "AppWindowFixture.h"
#include "Backup.h"
#include "DibSurface.h"
#include "Settings.h"

namespace {

class MainDatabaseTest : public AppWindowTest {
 protected:
  // The [Options] value as the file holds it.
  std::string OptionText(const char* Key) const {
    char value[64] = {};
    GetPrivateProfileStringA("Options", Key, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }
  // Sets only the last-write time of a file that must already exist. The day is meant in local
  // time, so it is converted to UTC for the file system; noon keeps it well away from both ends of
  // the day.
  static void SetFileDay(const std::string& Path, WORD Year, WORD Month, WORD Day) {
    SYSTEMTIME st{};
    st.wYear = Year;
    st.wMonth = Month;
    st.wDay = Day;
    st.wHour = 12;
    FILETIME local{}, utc{};
    SystemTimeToFileTime(&st, &local);
    LocalFileTimeToFileTime(&local, &utc);
    HANDLE h = CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
  }
  // Creates the file, or empties an existing one, and writes one byte. Its write time is therefore
  // now, until SetFileDay changes it.
  static void Touch(const std::string& Path) {
    HANDLE h = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, "x", 1, &put, nullptr);
    CloseHandle(h);
  }
};

// What the database state shows of the window, in one row.
struct TUIState {
  AnsiString caption;
  bool commands;     // Change Master Password, Close Database, Export, Import
  bool menus;        // View, Groups, Passwords and Edit shown and enabled
  bool popups;       // the grid's and the tree's popup menus pop up
  bool fileAndHelp;  // always there
  bool controls;     // the tree, quick find, the notes and generate buttons
  bool operator==(const TUIState&) const = default;
};

TUIState StateOf(TfrmMain* W) {
  auto all = [](std::initializer_list<bool> values) {
    return std::all_of(values.begin(), values.end(), [](bool v) { return v; });
  };
  auto none = [](std::initializer_list<bool> values) {
    return std::none_of(values.begin(), values.end(), [](bool v) { return v; });
  };
  std::initializer_list<bool> commands = {W->mnuFileChangeMasterPassword->Enabled(),
                                          W->mnuFileCloseDatabase->Enabled(),
                                          W->mnuFileExport->Enabled(), W->mnuFileImport->Enabled()};
  std::initializer_list<bool> menus = {W->mnuView->Visible(),      W->mnuView->Enabled(),
                                       W->mnuGroups->Visible(),    W->mnuGroups->Enabled(),
                                       W->mnuPasswords->Visible(), W->mnuPasswords->Enabled(),
                                       W->mnuEdit->Visible(),      W->mnuEdit->Enabled()};
  std::initializer_list<bool> popups = {W->PopupMenuGrid->AutoPopup(), W->PopupGroups->AutoPopup()};
  std::initializer_list<bool> controls = {W->Treekx->Enabled(), W->cmdQuickFind->Enabled(),
                                          W->cmdNotesEdit->Enabled(),
                                          W->cmdGeneratePassword->Enabled()};
  // all() alone would read a half-enabled group as off: three commands enabled and one disabled
  // would pass for a closed database. A group must be completely on or completely off, so a mixed
  // one fails here.
  EXPECT_TRUE(all(controls) || none(controls));
  EXPECT_TRUE(all(commands) || none(commands));
  EXPECT_TRUE(all(menus) || none(menus));
  EXPECT_TRUE(all(popups) || none(popups));
  return {W->Caption(),
          all(commands),
          all(menus),
          all(popups),
          W->mnuFile->Visible() && W->mnuFile->Enabled() && W->mnuHelp->Visible() &&
              W->mnuHelp->Enabled(),
          all(controls)};
}

TEST_F(MainDatabaseTest, TheCommandsFollowTheDatabase) {
  // The fourth flag, File and Help, is true in both rows, since those menus must work without a
  // database too.
  const TUIState closed{" Keyloom", false, false, false, true, false};
  const TUIState open{" Keyloom - Home", true, true, true, true, true};
  // Created without a database.
  EXPECT_EQ(StateOf(frmMain), closed);
  OpenFixture();
  EXPECT_EQ(StateOf(frmMain), open);
  // Leaves a search text and a visible password cover behind, so that closing has something to
  // clear.
  frmMain->txtFind->SetText("mail");
  frmMain->pnlPasswordc->SetVisible(true);
  frmMain->mnuFileCloseDatabase->Click();
  EXPECT_FALSE(DM->DB->Connected());
  EXPECT_EQ(StateOf(frmMain), closed);
  EXPECT_EQ(frmMain->txtFind->Text(), "");
  EXPECT_FALSE(frmMain->pnlPasswordc->Visible());
  // Closing without a database does nothing.
  frmMain->mnuFileCloseDatabase->Click();
  EXPECT_EQ(StateOf(frmMain), closed);
}

TEST_F(MainDatabaseTest, AccountEditorsAreEnabledTogether) {
  TfrmMain* f = frmMain;
  std::vector<TControl*> editors = {
      f->txtIDc,        f->txtIDcL,     f->txtID2c,     f->txtID2cL,  f->txtPasswordc,
      f->txtPasswordCL, f->DateExpirec, f->DateAssignc, f->txtURLc,   f->txtURLcL,
      f->txtURL2c,      f->txtURL2cL,   f->MemoNotes,   f->txtEmailc, f->txtEmailcl};
  // Going off, on and off again covers both directions, whatever state the editors start in.
  for (bool enabled : {false, true, false}) {
    f->EnableAccountEditors(enabled);
    for (size_t i = 0; i < editors.size(); ++i)
      EXPECT_EQ(editors[i]->Enabled(), enabled) << editors[i]->Name() << enabled;
  }
}

TEST_F(MainDatabaseTest, ThePasswordCoverFollowsTheShowPasswordOption) {
  // No records: nothing changes.
  frmMain->pnlPasswordc->SetVisible(true);
  frmMain->ApplyShowPasswordMode();
  EXPECT_TRUE(frmMain->pnlPasswordc->Visible());
  OpenFixture();
  TQuery* accounts = DM->qryPasswords;
  accounts->Close();
  // Takes the accounts of all groups, so the query has records; without any, the option would not
  // be looked at.
  accounts->SQL()->SetText("Select * from Passwords Order by Description");
  accounts->Open();
  ASSERT_GT(accounts->RecordCount(), 0);
  // Mode 0 hides the cover, 1 and 2 show it. A mode the window does not know, here 7, changes
  // nothing, which takes two cases to see: shown stays shown and hidden stays hidden.
  struct Case {
    int mode;
    bool before, after;
  } cases[] = {
      {0, true, false}, {1, false, true}, {2, false, true}, {7, true, true}, {7, false, false}};
  for (const Case& c : cases) {
    TQuery* options = DM->qryOptions;
    // Edit needs an open query, and this one may still be closed.
    if (!options->Active()) options->Open();
    options->Edit();
    options->FieldByName("showpassword")->SetAsInteger(c.mode);
    options->Post();
    frmMain->pnlPasswordc->SetVisible(c.before);
    frmMain->ApplyShowPasswordMode();
    EXPECT_EQ(frmMain->pnlPasswordc->Visible(), c.after) << c.mode << c.before;
    // The flag must be down again after the call, or later posts would still be treated as quiet
    // ones.
    EXPECT_FALSE(StoreState.QuietPost);
  }
  // Shown, the cover lies over the password editor (hidden at creation, it
  // was left out of the panel's layout until now).
  frmMain->pnlZoom->SetVisible(true);
  frmMain->Show();
  frmMain->pnlPasswordc->SetVisible(false);
  Application->ProcessMessages();
  TQuery* options = DM->qryOptions;
  options->Edit();
  options->FieldByName("showpassword")->SetAsInteger(1);
  options->Post();
  frmMain->ApplyShowPasswordMode();
  Application->ProcessMessages();
  EXPECT_EQ(frmMain->pnlPasswordc->BoundsRect(), frmMain->txtPasswordc->BoundsRect());
  // Without accounts the option is not looked at.
  accounts->Close();
  accounts->SQL()->SetText("Select * from Passwords where GroupID = -1");
  accounts->Open();
  frmMain->pnlPasswordc->SetVisible(true);
  frmMain->ApplyShowPasswordMode();
  EXPECT_TRUE(frmMain->pnlPasswordc->Visible());
}

TEST_F(MainDatabaseTest, TheEditingLockMakesEveryAccountEditorReadOnly) {
  TfrmMain* f = frmMain;
  // The read-only state sits in different places, in an editor's properties or in a memo itself,
  // so each entry brings its own way to read it.
  std::vector<std::pair<const char*, std::function<bool()>>> readOnly;
  for (TkxCustomEdit* e : std::initializer_list<TkxCustomEdit*>{
           f->txtIDc, f->txtIDcL, f->txtID2c, f->txtID2cL, f->txtPasswordc, f->txtPasswordCL,
           f->txtEmailc, f->txtEmailcl, f->txtURLc, f->txtURLcL, f->txtURL2c, f->txtURL2cL,
           f->DateExpirec, f->DateAssignc})
    readOnly.push_back({e->Name().c_str(), [e] { return e->Properties()->GetReadOnly(); }});
  readOnly.push_back({"MemoNotes", [f] { return f->MemoNotes->ReadOnly(); }});
  readOnly.push_back({"MemoNotesTab", [f] { return f->MemoNotesTab->ReadOnly(); }});
  // A column may have no properties at all. That counts as not read-only, so such a column fails
  // the check while the lock is on.
  for (TkxGridColumn* c : {f->tvMainDescription, f->tvMainPassword, f->tvMainAssignDate,
                           f->tvMainExpireDate, f->tvMainNotes})
    readOnly.push_back(
        {c->Name().c_str(), [c] { return c->Properties() && c->Properties()->GetReadOnly(); }});
  for (TkxEditRepositoryItem* r : std::initializer_list<TkxEditRepositoryItem*>{
           f->repText, f->repEmailLookup, f->repIDLookup, f->repID2Lookup, f->repURLLookup,
           f->repURL2Lookup, f->repPasswordLookup})
    readOnly.push_back({r->Name().c_str(), [r] { return r->Properties()->GetReadOnly(); }});
  // 14 editors, 2 memos, 5 grid columns and 7 repository items. The total has to be changed along
  // with the lists above.
  ASSERT_EQ(readOnly.size(), 28u);
  for (bool locked : {true, false}) {
    f->SetEditingLocked(locked);
    for (auto& [name, value] : readOnly) EXPECT_EQ(value(), locked) << name << locked;
  }
}

TEST_F(MainDatabaseTest, TheStoreReachesTheWindowThroughTheApplicationsAnswers) {
  TAppStoreNotify& notify = AppStoreNotify();
  // Only the panel itself, the ID and the expiry date are asked for; the rows below show which
  // parts of the window that turns on.
  TPasswordPanelLayout layout;
  layout.Zoom = layout.ID = layout.DateExpire = true;
  notify.ShowAccountsView(layout);
  TfrmMain* f = frmMain;
  EXPECT_TRUE(f->pnlZoom->Visible());
  EXPECT_TRUE(f->mnuViewPasswordPanel->Checked());
  EXPECT_TRUE(f->GridkxAll->Visible());
  // The expiry date alone is enough to show pnlZoomDatec, while pnlZoomDateAssignc stays hidden.
  const std::pair<TPanel*, bool> rows[] = {
      {f->pnlZoomIDc, true},          {f->pnlZoomDateExpirec, true}, {f->pnlZoomDatec, true},
      {f->pnlZoomDateAssignc, false}, {f->pnlZoomNotesc, false},     {f->pnlZoomPasswordc, false},
      {f->pnlZoomEmailc, false},      {f->pnlZoomURLc, false},       {f->pnlZoomURL2c, false},
      {f->pnlZoomID2c, false}};
  for (auto [panel, shown] : rows) EXPECT_EQ(panel->Visible(), shown) << panel->Name();
  // Gives the status bar a text first, so that hiding the accounts can be seen to clear it.
  f->SB->Panels()->Items(0)->SetText(" 2 items in Home");
  notify.HideAccountsView();
  EXPECT_EQ(f->SB->Panels()->Items(0)->Text(), "");
  EXPECT_FALSE(f->pnlZoom->Visible());
  EXPECT_FALSE(f->GridkxAll->Visible());

  notify.SetPasswordCoverCaption("********");
  EXPECT_EQ(f->pnlPasswordc->Caption(), "********");
  notify.EnableUndo(true);
  EXPECT_TRUE(f->mnuEditUndo->Enabled());
  notify.SetNotesTabImage(2);
  EXPECT_EQ(f->TSNotes->ImageIndex(), 2);
  // The save button shows a bitmap resource by name; one the program lacks
  // leaves the button as it was.
  notify.SetSaveButtonPicture("PENCIL");
  EXPECT_EQ(f->TBSave->Picture()->Width(), 16);
  notify.SetSaveButtonPicture("NO_SUCH_PICTURE");
  EXPECT_EQ(f->TBSave->Picture()->Width(), 16);
  // No log-in or new-database box is open: nothing to reach.
  notify.ClearLoginPassword();
  notify.SetLoginTag(-1);
  EXPECT_EQ(notify.NewDatabasePassword(), "");
  EXPECT_FALSE(notify.NewDatabaseSamples());

  int group = 0;
  bool expanded = true;
  // With no group focused the answer is false. Once it is true, the group number and the expanded
  // state come back through the two arguments.
  EXPECT_FALSE(notify.FocusedGroup(group, expanded));
  OpenFixture();
  Application->ProcessMessages();
  ASSERT_NE(f->Treekx->FocusedNode(), nullptr);
  ASSERT_TRUE(notify.FocusedGroup(group, expanded));
  // The focused tree node and the current record of the groups query must name the same group.
  EXPECT_EQ(group, DM->qryGroupsGroupID->AsInteger());
}

TEST_F(MainDatabaseTest, CaptionModesAndTheMouseOverTheFrame) {
  OpenFixture();
  // "long" shows the full path, "short" the file name without extension, "none" the program name
  // alone. The order matters: "Long" is not recognised, so it must leave what "none" has just set.
  struct Case {
    const char* mode;
    AnsiString caption;
  } cases[] = {{"long", " Keyloom - " + databasePath_},
               {"short", " Keyloom - Home"},
               {"none", " Keyloom"},
               {"Long", " Keyloom"}};  // an unknown mode leaves the caption
  for (const Case& c : cases) {
    frmMain->SetMainCaption(c.mode);
    EXPECT_EQ(frmMain->Caption(), c.caption) << c.mode;
  }
  // The first argument says which part of the frame the mouse is over. Over the title bar the
  // caption changes to the full path, over the border back to the short name.
  frmMain->Perform(WM_NCMOUSEMOVE, HTCAPTION, 0);
  EXPECT_EQ(frmMain->Caption(), " Keyloom - " + databasePath_);
  frmMain->Perform(WM_NCMOUSEMOVE, HTBORDER, 0);
  EXPECT_EQ(frmMain->Caption(), " Keyloom - Home");
  // The long caption is set first, so the mouse moving over the toolbar has something to change
  // back.
  frmMain->SetMainCaption("long");
  frmMain->TBToolbar1->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(frmMain->Caption(), " Keyloom - Home");

  // With no database there is no name to show, so the same mouse moves must leave the plain
  // program name.
  CloseDatabase(*DM);
  for (WPARAM hit : {HTCAPTION, HTBORDER}) {
    frmMain->Perform(WM_NCMOUSEMOVE, hit, 0);
    EXPECT_EQ(frmMain->Caption(), " Keyloom");
  }
  frmMain->TBToolbar1->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(frmMain->Caption(), " Keyloom");
}

TEST_F(MainDatabaseTest, CtrlLTogglesTheLockAndWritesIt) {
  EXPECT_FALSE(frmMain->EditingLocked());
  OpenFixture();
  frmMain->Show();
  Pump(50);
  // Ctrl is set in the thread's keyboard state, as a posted key does not carry it, and is cleared
  // only after Pump has delivered the L.
  auto ctrlL = [] {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(GetFocus() ? GetFocus() : frmMain->Handle(), WM_KEYDOWN, 'L', 0);
    Pump(50);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
  };
  ctrlL();
  EXPECT_TRUE(frmMain->EditingLocked());
  EXPECT_TRUE(frmMain->mnuEditLock->Checked());
  // The setting is in the file right after the key press, not only once the window closes.
  EXPECT_EQ(OptionText("LockEditing"), "1");
  ctrlL();
  EXPECT_FALSE(frmMain->EditingLocked());
  EXPECT_EQ(OptionText("LockEditing"), "0");
}

TEST_F(MainDatabaseTest, BackupPruningDeletesOnlyOldCopies) {
  std::string old = folder_ / "Home_qxbak_030525.qxdb", recent = folder_ / "Home_qxbak_130525.qxdb",
              database = folder_ / "Work.qxdb", kept = folder_ / "Home_qxbak_020525.qxdb";
  // Old, but not this database's copies, or not in the folder itself.
  ASSERT_TRUE(CreateDirectoryA((folder_ / "keep").c_str(), nullptr));
  const std::string others[] = {folder_ / "Work_qxbak_030525.qxdb",
                                folder_ / "Home_qxbak_keep.qxdb",
                                folder_ / "keep\\Home_qxbak_030525.qxdb"};
  // Only three of these four are dated back. The recent copy keeps the write time it got just now,
  // which is after the limit.
  for (const std::string& file : {old, recent, database, kept}) Touch(file);
  for (const std::string& file : {old, database, kept}) SetFileDay(file, 2025, 5, 3);
  for (const std::string& file : others) {
    Touch(file);
    SetFileDay(file, 2025, 5, 3);
  }
  // The limit is eight days before today. The list names a copy to keep in spite of its age, and
  // it is spelled "HOME" where the file is called "Home", so upper and lower case must not matter.
  AppStoreNotify().PruneBackups(folder_.Path(), databasePath_.c_str(), Date() - 8,
                                {"HOME_qxbak_020525.qxdb"});
  EXPECT_FALSE(FileExists(old.c_str()));
  EXPECT_TRUE(FileExists(recent.c_str()));
  EXPECT_TRUE(FileExists(database.c_str()));
  EXPECT_TRUE(FileExists(kept.c_str()));
  for (const std::string& file : others) EXPECT_TRUE(FileExists(file.c_str())) << file;

  // The store's daily backup prunes through the same finder; the newest
  // copies (three with three days) stay.
  ScratchFolder backups;
  std::string older = backups / "Home_qxbak_010125.qxdb";
  Touch(older);
  SetFileDay(older, 2025, 1, 1);
  // These two keep today's write time although their names carry old dates. Together with the
  // backup made below they are the three newest, so the copy dated 1 January is the fourth and has
  // to go.
  for (const char* name : {"Home_qxbak_020125.qxdb", "Home_qxbak_030125.qxdb"})
    Touch(backups / name);
  WriteBackupDir(backups.Path().c_str());
  WriteBackupDays(3);
  WriteBackupMode(true);
  BackupDatabase(StoreState, AppStoreNotify());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(FileExists(older.c_str()));
  EXPECT_TRUE(FileExists(databasePath_.c_str()));
  // The expected name is built with the short date format in force, so the check works under other
  // regional settings.
  EXPECT_TRUE(FileExists(BackupFileName(backups.Path().c_str(), databasePath_.c_str(), Date(),
                                        FormatSettings().ShortDateFormat)));
}

TEST_F(MainDatabaseTest, StatusBarShowsTheLockAndThePencil) {
  // 2 is the resource type for bitmaps. Without the picture in the test program, the search for
  // its colour below could find nothing, so the test stops here.
  ASSERT_NE(FindResourceA(GetModuleHandleA(nullptr), "PENCIL", MAKEINTRESOURCEA(2)), nullptr);
  frmMain->Show();
  Application->ProcessMessages();
  TColoredSizeGripSB* bar = frmMain->SB;
  const int h = bar->Height();
  // The first colour tells that the pencil was drawn; the second must not appear anywhere in the
  // panel, as it is to be left out when the picture is drawn.
  const COLORREF pencilYellow = RGB(0xD0, 0xA0, 0x20), key = RGB(0, 255, 128);
  // Lock and pencil are independent, so all four combinations are drawn. Panel 1 is dark red
  // whenever editing is locked, whether or not the database was modified.
  struct Case {
    bool locked, modified;
    COLORREF panel1;
  } cases[] = {{true, false, RGB(128, 0, 0)},
               {false, true, RGB(0xE4, 0xE4, 0xE0)},
               {true, true, RGB(128, 0, 0)},
               {false, false, RGB(0xE4, 0xE4, 0xE0)}};
  for (const Case& c : cases) {
    // The menu item toggles the lock, so it is clicked only when the state differs from the one
    // wanted.
    if (frmMain->EditingLocked() != c.locked) frmMain->mnuEditLock->Click();
    StoreState.DatabaseModified = c.modified;
    Application->ProcessMessages();
    // The bar is painted into a bitmap in memory, so the pixels read below don't depend on what
    // covers the window on screen.
    DibSurface s(bar->Width(), h);
    bar->PaintTo(s.DC(), 0, 0);
    // Right of the text, inside panel 1 (290 to 340).
    EXPECT_EQ(s.At(336, h / 2), c.panel1) << c.locked << c.modified;
    EXPECT_EQ(bar->Panels()->Items(1)->Text(), c.locked ? "locked" : "");
    // Panel 2, the last one, reaches to the grip.
    RECT r{};
    SendMessageA(bar->Handle(), SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_GE(r.left, 340);
    bool pencil = false, transparent = false;
    // Starts at the panel's left edge, so a bar without a pencil passes the width check below.
    int pencilRight = r.left;
    // The columns run from left to right, so the last yellow one found is the pencil's right edge.
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y) {
        if (s.At(x, y) == pencilYellow) pencilRight = x;
        pencil |= s.At(x, y) == pencilYellow;
        transparent |= s.At(x, y) == key;
      }
    EXPECT_EQ(pencil, c.modified) << c.locked << c.modified;
    // The pencil keeps to the panel's width, not to the rest of the bar.
    EXPECT_LT(pencilRight, r.left + bar->Panels()->Items(2)->Width()) << c.locked << c.modified;
    EXPECT_FALSE(transparent);
  }
}

}  // namespace
