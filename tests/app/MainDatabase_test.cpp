#include <commctrl.h>

#include <algorithm>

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
  EXPECT_TRUE(all(commands) || none(commands));
  EXPECT_TRUE(all(menus) || none(menus));
  EXPECT_TRUE(all(popups) || none(popups));
  return {W->Caption(), all(commands), all(menus), all(popups),
          W->mnuFile->Visible() && W->mnuFile->Enabled() && W->mnuHelp->Visible() &&
              W->mnuHelp->Enabled()};
}

TEST_F(MainDatabaseTest, TheCommandsFollowTheDatabase) {
  const TUIState closed{" Keyloom", false, false, false, true};
  const TUIState open{" Keyloom - Home", true, true, true, true};
  // Created without a database.
  EXPECT_EQ(StateOf(frmMain), closed);
  OpenFixture();
  EXPECT_EQ(StateOf(frmMain), open);
  frmMain->mnuFileCloseDatabase->Click();
  EXPECT_FALSE(DM->DB->Connected());
  EXPECT_EQ(StateOf(frmMain), closed);
  // Closing without a database does nothing.
  frmMain->mnuFileCloseDatabase->Click();
  EXPECT_EQ(StateOf(frmMain), closed);
}

TEST_F(MainDatabaseTest, CaptionModesAndTheMouseOverTheFrame) {
  OpenFixture();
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
  frmMain->Perform(WM_NCMOUSEMOVE, HTCAPTION, 0);
  EXPECT_EQ(frmMain->Caption(), " Keyloom - " + databasePath_);
  frmMain->Perform(WM_NCMOUSEMOVE, HTBORDER, 0);
  EXPECT_EQ(frmMain->Caption(), " Keyloom - Home");
  frmMain->SetMainCaption("long");
  frmMain->TBToolbar1->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(frmMain->Caption(), " Keyloom - Home");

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
  EXPECT_EQ(OptionText("LockEditing"), "1");
  ctrlL();
  EXPECT_FALSE(frmMain->EditingLocked());
  EXPECT_EQ(OptionText("LockEditing"), "0");
}

TEST_F(MainDatabaseTest, BackupPruningDeletesOnlyOldCopies) {
  std::string old = folder_ / "Home_qxbak_030525.qxdb", recent = folder_ / "Home_qxbak_today.qxdb",
              database = folder_ / "Work.qxdb";
  for (const std::string& file : {old, recent, database}) Touch(file);
  SetFileDay(old, 2025, 5, 3);
  SetFileDay(database, 2025, 5, 3);
  AppStoreNotify().PruneBackups(folder_.Path(), Date() - 8);
  EXPECT_FALSE(FileExists(old.c_str()));
  EXPECT_TRUE(FileExists(recent.c_str()));
  EXPECT_TRUE(FileExists(database.c_str()));

  // The store's daily backup prunes through the same finder.
  ScratchFolder backups;
  std::string older = backups / "Home_qxbak_010125.qxdb";
  Touch(older);
  SetFileDay(older, 2025, 1, 1);
  WriteBackupDir(backups.Path().c_str());
  WriteBackupDays(3);
  WriteBackupMode(true);
  BackupDatabase(StoreState, AppStoreNotify());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(FileExists(older.c_str()));
  EXPECT_TRUE(FileExists(databasePath_.c_str()));
  EXPECT_TRUE(FileExists(BackupFileName(backups.Path().c_str(), databasePath_.c_str(), Date(),
                                        FormatSettings().ShortDateFormat)));
}

TEST_F(MainDatabaseTest, StatusBarShowsTheLockAndThePencil) {
  ASSERT_NE(FindResourceA(GetModuleHandleA(nullptr), "PENCIL", MAKEINTRESOURCEA(2)), nullptr);
  frmMain->Show();
  Application->ProcessMessages();
  TColoredSizeGripSB* bar = frmMain->SB;
  const int h = bar->Height();
  const COLORREF pencilYellow = RGB(255, 200, 0), key = RGB(0, 255, 128);
  struct Case {
    bool locked, modified;
    COLORREF panel1;
  } cases[] = {{true, false, RGB(128, 0, 0)},
               {false, true, RGB(0xE4, 0xE4, 0xE0)},
               {true, true, RGB(128, 0, 0)},
               {false, false, RGB(0xE4, 0xE4, 0xE0)}};
  for (const Case& c : cases) {
    if (frmMain->EditingLocked() != c.locked) frmMain->mnuEditLock->Click();
    StoreState.DatabaseModified = c.modified;
    Application->ProcessMessages();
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
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y) {
        pencil |= s.At(x, y) == pencilYellow;
        transparent |= s.At(x, y) == key;
      }
    EXPECT_EQ(pencil, c.modified) << c.locked << c.modified;
    EXPECT_FALSE(transparent);
  }
}

}  // namespace
