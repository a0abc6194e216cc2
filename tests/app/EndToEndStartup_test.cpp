// keyloom.exe starting: the automatic log-in with a remembered password, a
// second copy refused, the first-run welcome box, and what closing leaves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "AppDriver.h"
#include "Backup.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "EncryptedFile.h"
#include "FixtureDatabase.h"
#include "FormatSettings.h"
#include "Global.h"
#include "LogIn.h"
#include "Main.h"
#include "PlainDatabaseFile.h"
#include "ScratchFolder.h"
#include "Welcome.h"

// The group tree's cases' helpers (EndToEndGroups_test.cpp).
namespace groups_e2e {
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

namespace startup_e2e {

std::string FileText(const std::string& Path) {
  std::string text;
  if (FILE* f = fopen(Path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
  }
  return text;
}

int Count(const std::string& Text, const std::string& Word) {
  int n = 0;
  for (size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + 1)) ++n;
  return n;
}

std::string IniValue(const std::string& Ini, const char* Section, const char* Key) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value, Ini.c_str());
  return value;
}

// The remembered-password file for Password, as the program writes it.
void RememberPassword(const std::string& File, const char* Password) {
  Application->SetShowMainForm(false);
  TfrmMain* saved = frmMain;
  TfrmMain* form = Create<TfrmMain>(nullptr);
  AppState.RememberedPasswordFileName = File.c_str();
  StoreState.MasterPassword = Password;
  SaveRememberedPassword();
  StoreState.MasterPassword = "";
  form->Free();
  frmMain = saved;
}

bool AnyFileWith(const std::string& Folder, const char* Part) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((Folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do any = any || strstr(found.cFileName, Part) != nullptr;
  while (FindNextFileA(h, &found));
  FindClose(h);
  return any;
}

// A main window of another process (shown or not) whose class starts with
// ClassName and whose caption is Caption; any caption when null.
HWND OtherProcessForm(const char* ClassName, const char* Caption) {
  struct TSearch {
    const char* ClassName;
    const char* Caption;
    HWND Found;
  } search{ClassName, Caption, nullptr};
  EnumWindows(
      [](HWND Window, LPARAM Param) -> BOOL {
        auto& s = *reinterpret_cast<TSearch*>(Param);
        DWORD pid = 0;
        GetWindowThreadProcessId(Window, &pid);
        char cls[64] = {};
        GetClassNameA(Window, cls, sizeof cls);
        if (pid == GetCurrentProcessId() || strncmp(cls, s.ClassName, strlen(s.ClassName)) != 0)
          return TRUE;
        if (s.Caption && TAppDriver::Text(Window) != s.Caption) return TRUE;
        s.Found = Window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// The program's alias names Path while the driver lives (it restores the alias).
TEST(EndToEndStartup, ARememberedPasswordOpensTheDatabaseAndASecondCopyIsRefused) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  RememberPassword(app / "clborr.dll", kFixturePassword);
  app.PutSettings("[Options]\r\nautostart=1\r\n[Backup]\r\nmode=1\r\nDays=30\r\ndir=" +
                  app / "backup" + "\r\n");
  CreateDirectoryA((app / "backup").c_str(), nullptr);
  TAppDriver::NameTheDatabase(path);
  app.Start();
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  if (!main) {
    HWND any = app.FindForm("TfrmMain", nullptr);
    HWND dialog = app.FindForm("#32770", nullptr);
    FAIL() << "the database did not open by itself; main window: "
           << (any ? TAppDriver::Text(any) : "none")
           << ", log-in box: " << (app.FindForm("TfrmEnterMasterPassword", nullptr) ? "yes" : "no")
           << ", message: " << (dialog ? app.MessageText(dialog) : "none");
  }
  EXPECT_EQ(app.FindForm("TfrmEnterMasterPassword", nullptr), nullptr);

  // A second copy from the same folder: the message, Enter, exit code 0.
  PROCESS_INFORMATION second{};
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string command = "\"" + (app / "keyloom.exe") + "\"";
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             app.Folder().c_str(), &startup, &second));
  HWND box = nullptr;
  TAppDriver::WaitFor([&] {
    struct TFind {
      DWORD pid;
      HWND found;
    } find{second.dwProcessId, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto& f = *reinterpret_cast<TFind*>(p);
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          char cls[64] = {};
          GetClassNameA(w, cls, sizeof cls);
          if (pid == f.pid && IsWindowVisible(w) && strcmp(cls, "#32770") == 0) f.found = w;
          return f.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&find));
    return (box = find.found) != nullptr;
  });
  ASSERT_NE(box, nullptr) << "no message from the second copy";
  EXPECT_EQ(app.MessageText(box), "Sorry, only one instance of Keyloom is allowed!");
  app.Answer(box);
  EXPECT_EQ(WaitForSingleObject(second.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(second.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(second.hProcess);
  CloseHandle(second.hThread);
  EXPECT_TRUE(IsWindowVisible(main)) << "the first copy was disturbed";

  // File, Exit.
  ASSERT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()))
      << FileText(app / "qx.ini") << FileText(app / "log.txt");
  EXPECT_TRUE(AnyFileWith(app / "backup", "_qxbak_")) << "no dated backup";
  const std::string log = FileText(app / "log.txt");
  EXPECT_EQ(Count(log, "success"), 1) << log;
  EXPECT_NE(IniValue(app / "qx.ini", "Options", "Editing"), "<none>");
  EXPECT_NE(IniValue(app / "qx.ini", "Options", "warn"), "<none>");

  // The file opens with its password.
  EXPECT_TRUE(DatabaseOpensWith(path, kFixturePassword));
}

// With minimize-to-tray set, a start without a remembered password shows the
// window behind the log-in box; with one the window never shows: the
// automatic log-in opens the database and the window waits in the tray.
TEST(EndToEndStartup, WithMinimizeToTrayOnlyARememberedPasswordKeepsTheWindowHidden) {
  for (bool remembered : {false, true}) {
    SCOPED_TRACE(remembered ? "remembered password" : "no remembered password");
    TAppDriver app;
    const std::string path = app / "Fixture.qxdb";
    MakeFixtureDatabase(path);
    if (remembered) RememberPassword(app / "clborr.dll", kFixturePassword);
    app.PutSettings(
        "[Options]\r\nautostart=1\r\nmintosystray=1\r\n[Backup]\r\nmode=0\r\n"
        "[Updates]\r\ncheckupdate=0\r\n");
    TAppDriver::NameTheDatabase(path);
    app.Start();
    if (!remembered) {
      HWND box = app.WaitForForm("TfrmEnterMasterPassword", nullptr);
      ASSERT_NE(box, nullptr) << "no log-in box";
      HWND main = app.FindForm("TfrmMain", " Keyloom");
      ASSERT_NE(main, nullptr) << "the main window is not shown behind the box";
      app.Answer(box, VK_ESCAPE);
      EXPECT_TRUE(IsWindowVisible(main));
      app.Press(main, VK_F4, {VK_MENU});
      EXPECT_EQ(app.WaitForExit(), 0);
      continue;
    }
    // Watched until the database is open and the minimize-on-start timer
    // (250 ms) has long run: a hundred settles of at least 20 ms each after
    // the open. The 3,000 settles only end a failing test.
    bool shown = false;
    HWND main = nullptr;
    int settledSinceOpen = 0;
    for (int round = 0; round < 3000 && settledSinceOpen < 100; ++round) {
      if (HWND any = OtherProcessForm("TfrmMain", nullptr)) shown = shown || IsWindowVisible(any);
      if (!main) main = OtherProcessForm("TfrmMain", " Keyloom - Fixture");
      if (main) ++settledSinceOpen;
      TAppDriver::Settle(20);
    }
    ASSERT_NE(main, nullptr) << "the database did not open by itself";
    EXPECT_FALSE(shown) << "the main window showed";
    EXPECT_EQ(app.FindForm("TfrmEnterMasterPassword", nullptr), nullptr);
    // Closing it from outside ends the program (no close-to-tray set).
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.WaitForExit(), 0);
    EXPECT_EQ(Count(FileText(app / "log.txt"), "success"), 1);
  }
}

TEST(EndToEndStartup, AHeldInstanceMutexEndsTheProgramWithTheMessageAndNoWindow) {
  TAppDriver app;
  HANDLE held = CreateMutexA(nullptr, TRUE, kSingleInstanceMutexName);
  ASSERT_NE(held, nullptr);
  // Let go on every way out of the case: a mutex left held would make every
  // later start of this test program end with the message.
  std::unique_ptr<void, void (*)(HANDLE)> release(held, [](HANDLE h) {
    ReleaseMutex(h);
    CloseHandle(h);
  });
  app.Start();
  HWND box = app.WaitForDialog("Information");
  ASSERT_NE(box, nullptr) << "no message";
  EXPECT_EQ(app.MessageText(box), "Sorry, only one instance of Keyloom is allowed!");
  EXPECT_EQ(app.FindForm("TfrmMain", nullptr), nullptr);
  app.Answer(box);
  EXPECT_EQ(app.WaitForExit(), 0);
}

TEST(EndToEndStartup, WithoutADatabaseTheWelcomeBoxAsksAndNoLeavesTheWindowUp) {
  TAppDriver app;
  app.Start();
  HWND welcome = app.WaitForForm("TfrmWelcome", "Welcome");
  ASSERT_NE(welcome, nullptr) << "no welcome box";
  HWND main = app.FindForm("TfrmMain", " Keyloom");
  ASSERT_NE(main, nullptr) << "the main window is not shown behind the box";
  // Its designed size, centred on the screen.
  RECT r{};
  GetWindowRect(main, &r);
  EXPECT_EQ(r.right - r.left, 672);
  EXPECT_EQ(r.bottom - r.top, 462);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 672) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 462) / 2);
  app.Answer(welcome, VK_ESCAPE);
  EXPECT_TRUE(IsWindowVisible(main));
  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);
}

// Damaged values in every store the start reads: the accounts grid's stored
// layout (a width that is no number), a font value that is text and one cut
// short, a database path that is a number, window places no splitter or
// close writes, and colours and a number that are none. The program starts all the same, with the
// designed layout and places; the log names each value set aside, each is gone, and the layout's
// key is back once the close stores a sound one.
TEST(EndToEndStartup, DamagedStoredSettingsAreSetAsideAndTheProgramStarts) {
  TAppDriver app;
  const std::string alias = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\qx";
  const std::string layout = alias + "\\frmMain.tvMain";
  RegDeleteTreeA(HKEY_CURRENT_USER, alias.c_str());
  auto putValue = [](const std::string& Key, const char* Name, DWORD Type, const void* Data,
                     DWORD Size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, Name, 0, Type, static_cast<const BYTE*>(Data), Size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  };
  putValue(layout + "\\tvMainDescription", "Width", REG_SZ, "wide", 5);
  putValue(alias, "treefont", REG_SZ, "Arial 12", 9);
  putValue(alias, "gridfont", REG_BINARY, "\1\2\3\4\5", 5);
  const DWORD number = 7;
  putValue(alias, "Path", REG_DWORD, &number, sizeof number);
  app.PutSettings(
      "[Options]\r\nGroupwidth=-40\r\nExpireHeight=99999\r\nscreenpos=1\r\n"
      "screenleft=-99999\r\nscreentop=5\r\nscreenwidth=-3\r\nscreenheight=2147483647\r\n"
      "treecolor=plaid\r\nrowcolor1=#12\r\nclipboardtimer=wide\r\n");
  app.Start();

  HWND welcome = app.WaitForForm("TfrmWelcome", "Welcome");
  ASSERT_NE(welcome, nullptr) << "the program did not start: "
                              << (app.Running() ? "running" : "ended");
  HWND main = app.FindForm("TfrmMain", " Keyloom");
  ASSERT_NE(main, nullptr);
  RECT r{};
  GetWindowRect(main, &r);
  EXPECT_EQ(r.right - r.left, 672);
  EXPECT_EQ(r.bottom - r.top, 462);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 672) / 2);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, layout.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
      << "the damaged layout is still there";
  if (key) RegCloseKey(key);
  const std::string log = FileText(app / "log.txt");
  EXPECT_EQ(Count(log, "The stored layout of the accounts grid could not be read"), 1) << log;
  EXPECT_EQ(Count(log, "The database path stored in the registry could not be read"), 1) << log;
  // Every kind alike: removed, and named in the log once.
  for (const char* what :
       {"The stored font of the group tree (\"treefont\") could not be read",
        "The stored font of the accounts grid (\"gridfont\") could not be read (5 bytes, not 64)",
        "The stored width of the group panel could not be read (Groupwidth=-40",
        "The stored height of the expiry list could not be read (ExpireHeight=99999",
        "The stored colour \"treecolor\" of [Options] could not be read (treecolor=plaid)",
        "The stored colour \"rowcolor1\" of [Options] could not be read (rowcolor1=#12)",
        "The stored number \"clipboardtimer\" of [Options] could not be read "
        "(clipboardtimer=wide)"})
    EXPECT_EQ(Count(log, what), 1) << what << "\n" << log;
  for (const char* name : {"treefont", "gridfont", "Path"})
    EXPECT_NE(
        RegGetValueA(HKEY_CURRENT_USER, alias.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr),
        ERROR_SUCCESS)
        << name;
  EXPECT_EQ(IniValue(app / "qx.ini", "Options", "Groupwidth"), "<none>");
  EXPECT_EQ(IniValue(app / "qx.ini", "Options", "ExpireHeight"), "<none>");
  for (const char* key : {"treecolor", "rowcolor1", "clipboardtimer"})
    EXPECT_EQ(IniValue(app / "qx.ini", "Options", key), "<none>") << key;

  app.Answer(welcome, VK_ESCAPE);
  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);
  // The close stored the layout anew: a width that is a number.
  DWORD type = 0, width = 0, size = sizeof width;
  EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, (layout + "\\tvMainDescription").c_str(), "Width",
                         RRF_RT_ANY, &type, &width, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_GT(width, 0u);
}

// A close at each moment of the start-up ends the program at once, with no
// message, and leaves the database encrypted. The close is posted behind the
// click on OK, so it comes before the work after the log-in (a timer's tick).
// Posted between the Enter's key-down and the character the key-down makes,
// which runs the OK, the close comes first: the log-in box ends with the
// window, nothing is opened and no log-in is logged.
TEST(EndToEndStartup, ACloseAtEachMomentOfTheStartUpEndsTheProgramQuietly) {
  enum TMoment { AtTheLogInBox, AtTheEnter, WithTheLogInsOK, AfterTheLogIn };
  const struct Case {
    const char* name;
    TMoment moment;
  } cases[] = {{"at the log-in box", AtTheLogInBox},
               {"at the log-in's Enter", AtTheEnter},
               {"with the log-in's OK", WithTheLogInsOK},
               {"after the log-in", AfterTheLogIn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAppDriver app;
    const std::string path = app / "Fixture.qxdb";
    MakeFixtureDatabase(path);
    const std::string before = FileText(path);
    app.PutSettings("[Backup]\r\nmode=1\r\n[Updates]\r\ncheckupdate=0\r\n");
    TAppDriver::NameTheDatabase(path);
    app.Start();
    HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
    ASSERT_NE(login, nullptr) << "no log-in box";
    HWND main = app.FindForm("TfrmMain", nullptr);
    ASSERT_NE(main, nullptr);
    const bool opens = c.moment == WithTheLogInsOK || c.moment == AfterTheLogIn;
    if (c.moment != AtTheLogInBox) {
      HWND edit = app.FindChild(login, "TEdit");
      HWND ok = app.FindChild(login, "TButton", "OK");
      ASSERT_TRUE(edit && ok);
      SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kFixturePassword));
      if (c.moment == AtTheEnter)
        PostMessageA(edit, WM_KEYDOWN, VK_RETURN,
                     MAKELPARAM(1, MapVirtualKeyA(VK_RETURN, MAPVK_VK_TO_VSC)));
      else
        app.Click(ok, 5, 5);
    }
    if (c.moment == AfterTheLogIn) {
      ASSERT_TRUE(
          TAppDriver::WaitFor([&] { return TAppDriver::Text(main) == " Keyloom - Fixture"; }));
      TAppDriver::Settle(500);
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    HWND box = nullptr;
    TAppDriver::WaitFor([&] { return !app.Running() || (box = app.FindForm("#32770", nullptr)); });
    if (box) {
      ADD_FAILURE() << "a message during the close: " << app.MessageText(box);
      app.Answer(box);
    }
    EXPECT_EQ(app.WaitForExit(), 0);
    EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));
    if (opens)
      EXPECT_TRUE(DatabaseOpensWith(path, kFixturePassword));
    else
      EXPECT_EQ(FileText(path), before);
    const std::string log = FileText(app / "log.txt");
    EXPECT_EQ(Count(log, "success"), opens ? 1 : 0) << log;
    EXPECT_EQ(Count(log, "failed"), 0) << log;
  }
}

// A close that fails (here a journal held beside the database keeps it from
// being encrypted) tells the user and still ends the program.
TEST(EndToEndStartup, AFailedCloseIsShownAndTheProgramStillEnds) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  RememberPassword(app / "clborr.dll", kFixturePassword);
  app.PutSettings("[Options]\r\nautostart=1\r\n[Backup]\r\nmode=0\r\n");
  TAppDriver::NameTheDatabase(path);
  app.Start();
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open by itself";
  TAppDriver::Settle(500);
  HANDLE journal = CreateFileA((path + "-journal").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(journal, INVALID_HANDLE_VALUE);
  PostMessageA(main, WM_CLOSE, 0, 0);
  HWND box = nullptr;
  TAppDriver::WaitFor([&] { return !app.Running() || (box = app.FindForm("#32770", nullptr)); });
  CloseHandle(journal);
  ASSERT_NE(box, nullptr) << "the failure was not shown";
  app.Answer(box);
  EXPECT_EQ(app.WaitForExit(), 0);
}

// Moves the file's last-write time Days days back from now.
void AgeFile(const std::string& Path, int Days) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{};
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= ULONGLONG(Days) * 24 * 3600 * 10000000;
  FILETIME then{t.LowPart, t.HighPart};
  HANDLE h = CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &then);
  CloseHandle(h);
}

// Types the password into the log-in box with Enter and waits for the open.
HWND LogIn(TAppDriver& App) {
  HWND login = App.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  if (!login) return nullptr;
  App.Type(login, kFixturePassword);
  App.Press(login, VK_RETURN);
  return login;
}

// The close prunes only the database's own old copies in the backup folder
// itself: what the user keeps below it, other databases' copies and other
// names stay, whatever their age; of its own copies the newest stay, as many
// as the days.
TEST(EndToEndStartup, TheClosePrunesOnlyTheDatabasesOwnOldCopiesInTheBackupFolder) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  const std::string backup = app / "Backup";
  for (const char* dir : {"", "\\keep", "\\keep\\deeper"})
    ASSERT_TRUE(CreateDirectoryA((backup + dir).c_str(), nullptr)) << dir;
  app.PutSettings("[Backup]\r\nmode=1\r\nDays=3\r\ndir=" + backup +
                  "\r\n[Updates]\r\ncheckupdate=0\r\n");
  const struct Copy {
    const char* name;
    int age;  // days
    bool stays;
  } copies[] = {
      // With today's copy the three newest of its own.
      {"Fixture_qxbak_010120.qxdb", 10, true},
      {"Fixture_qxbak_020120.qxdb", 11, true},
      {"Fixture_qxbak_030120.qxdb", 12, false},
      {"FIXTURE_QXBAK_040120.QXDB", 13, false},
      {"keep\\Fixture_qxbak_050120.qxdb", 30, true},
      {"keep\\deeper\\Fixture_qxbak_060120.qxdb", 30, true},
      {"Work_qxbak_010120.qxdb", 30, true},
      {"Work_qxbak_020120.qxdb", 31, true},
      {"Work_qxbak_030120.qxdb", 32, true},
      {"Work_qxbak_040120.qxdb", 33, true},
      {"Fixture_qxbak_keep.qxdb", 30, true},
      {"Fixture_qxbak_1234567.qxdb", 30, true},
      {"Fixture_qxbak_12345.qxdb", 30, true},
      {"Fixture_qxbak_123456.qxdb.txt", 30, true},
      {"x_qxbak_123456.qxdb.txt", 30, true},
      {"My Fixture_qxbak_070120.qxdb", 30, true},
      {"Fixture.qxdb", 30, true},
  };
  for (const Copy& c : copies) {
    const std::string file = backup + "\\" + c.name;
    if (FILE* f = fopen(file.c_str(), "wb")) {
      fputs("kept", f);
      fclose(f);
    }
    AgeFile(file, c.age);
  }
  TAppDriver::NameTheDatabase(path);
  app.Start();
  ASSERT_NE(LogIn(app), nullptr) << "no log-in box";
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open";
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.WaitForExit(), 0);

  const std::string today =
      BackupFileName(backup.c_str(), path.c_str(), Date(), FormatSettings().ShortDateFormat)
          .c_str();
  EXPECT_TRUE(IsWholeEncryptedFile(today.c_str())) << today;
  for (const Copy& c : copies)
    EXPECT_EQ(GetFileAttributesA((backup + "\\" + c.name).c_str()) != INVALID_FILE_ATTRIBUTES,
              c.stays)
        << c.name;
}

// A read-only database that is plain stays so at the close, which tells the
// user and how to mend it.
TEST(EndToEndStartup, TheCloseOfAReadOnlyPlainDatabaseSaysItStaysUnencrypted) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  {
    ScratchFolder work;
    DecryptDatabaseFile(kFixturePassword, path.c_str(), (work.Path() + "\\").c_str());
  }
  ASSERT_TRUE(IsPlainDatabaseFile(path.c_str()));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  app.PutSettings("[Backup]\r\nmode=1\r\n[Updates]\r\ncheckupdate=0\r\n");
  TAppDriver::NameTheDatabase(path);
  app.Start();
  ASSERT_NE(LogIn(app), nullptr) << "no log-in box";
  HWND opened = app.WaitForDialog("Information");
  ASSERT_NE(opened, nullptr) << "nothing said at the open";
  EXPECT_NE(app.MessageText(opened).find("open for reading"), std::string::npos)
      << app.MessageText(opened);
  app.Answer(opened);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open";
  PostMessageA(main, WM_CLOSE, 0, 0);
  HWND told = nullptr;
  TAppDriver::WaitFor([&] { return !app.Running() || (told = app.FindForm("#32770", nullptr)); });
  ASSERT_NE(told, nullptr) << "nothing said at the close";
  EXPECT_EQ(app.MessageText(told),
            "The database " + path +
                " is read-only, so it stays unencrypted. To encrypt it, clear its read-only "
                "attribute, then open it and close it again.");
  app.Answer(told);
  EXPECT_EQ(app.WaitForExit(), 0);
  EXPECT_TRUE(IsPlainDatabaseFile(path.c_str()));
  EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The notice of settings the start could not store, answered; false when
// none came.
bool AnswerTheSettingsNotice(TAppDriver& App) {
  HWND told = App.WaitForDialog("Information");
  if (!told) {
    ADD_FAILURE() << "nothing said: " << (App.Running() ? "running" : "ended");
    return false;
  }
  EXPECT_NE(App.MessageText(told).find("Keyloom cannot store its settings (Unable to write to "),
            std::string::npos)
      << App.MessageText(told);
  App.Answer(told);
  return true;
}

// A settings file that cannot be written (a folder of that name): the start
// writes today's date and more into it; each failure is logged once, the
// user reads it once, and the program runs on with the defaults, through
// the log-in to the database.
TEST(EndToEndStartup, SettingsThatCannotBeStoredAreToldOnceAndTheProgramLogsIn) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  ASSERT_TRUE(CreateDirectoryA((app / "qx.ini").c_str(), nullptr));
  TAppDriver::NameTheDatabase(path);
  app.Start();
  ASSERT_TRUE(AnswerTheSettingsNotice(app));
  ASSERT_NE(LogIn(app), nullptr) << "no log-in box";
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open";
  TAppDriver::Settle(1000);
  EXPECT_EQ(app.FindForm("#32770", nullptr), nullptr) << "told twice";
  EXPECT_EQ(Count(FileText(app / "log.txt"), "Settings could not be stored"), 1);
  EXPECT_EQ(Count(FileText(app / "log.txt"), " ... success"), 1);
  PostMessageA(main, WM_CLOSE, 0, 0);
  TAppDriver::WaitFor([&] {
    if (HWND box = app.FindForm("#32770", nullptr)) {
      ADD_FAILURE() << "at the close: " << app.MessageText(box);
      app.Answer(box);
    }
    return !app.Running();
  });
  EXPECT_EQ(app.WaitForExit(), 0);
}

// A program folder that nobody may write, as one under Program Files is for a
// user without rights there, and a folder of the user's own with the
// database: the shell test read-only-folder.sh names both, has the first
// case fill them, makes the program folder read-only, then runs the second.
std::string EnvironmentFolder(const char* Name) {
  char folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(Name, folder, sizeof folder);
  return n > 0 && n < sizeof folder ? folder : "";
}

// The program copied into the folder the shell test names, the fixture
// database Database made in the user's own folder, its remembered password
// and the settings that Settings gives for the own folder's path.
void MakeProgramFolder(const std::string& Database,
                       const std::function<std::string(const std::string&)>& Settings) {
  const std::string folder = EnvironmentFolder("KEYLOOM_READONLY_FOLDER");
  const std::string own = EnvironmentFolder("KEYLOOM_OWN_FOLDER");
  ASSERT_FALSE(folder.empty() || own.empty());
  TAppDriver app;  // its copy of the program
  for (const char* name : {"keyloom.exe", "ODA323x.DLL", "KLDAO35.DLL"})
    ASSERT_TRUE(CopyFileA((app / name).c_str(), (folder + "\\" + name).c_str(), FALSE)) << name;
  MakeFixtureDatabase(own + "\\" + Database);
  RememberPassword(folder + "\\clborr.dll", kFixturePassword);
  const std::string ini = Settings(own);
  FILE* f = fopen((folder + "\\qx.ini").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(ini.data(), 1, ini.size(), f);
  fclose(f);
}

// Nothing more is said, up to the end of File, Exit.
void NothingMoreToldToTheExit(TAppDriver& App, HWND Main) {
  TAppDriver::Settle(1000);
  EXPECT_EQ(App.FindForm("#32770", nullptr), nullptr) << "told twice";
  ASSERT_TRUE(groups_e2e::Menu(App, Main, 'F', 'X', [&] {
    if (HWND box = App.FindForm("#32770", nullptr)) {
      ADD_FAILURE() << "at the close: " << App.MessageText(box);
      App.Answer(box);
    }
    return !App.Running();
  }));
  EXPECT_EQ(App.WaitForExit(), 0);
}

TEST(ReadOnlyProgramFolder, DISABLED_Make) {
  MakeProgramFolder("Fixture.qxdb", [](const std::string& Own) {
    return "[Options]\r\nautostart=1\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
           "[Updates]\r\ncheckupdate=0\r\n[Backup]\r\ndir=" +
           Own + "\r\n";
  });
}

// The start cannot store today's date, says so once, logs in by itself with
// the remembered password (its work copy kept in the user's own folder) and
// closes the database encrypted again.
TEST(ReadOnlyProgramFolder, DISABLED_StartsAndLogsIn) {
  const std::string folder = EnvironmentFolder("KEYLOOM_READONLY_FOLDER");
  const std::string own = EnvironmentFolder("KEYLOOM_OWN_FOLDER");
  ASSERT_FALSE(folder.empty() || own.empty());
  ASSERT_EQ(
      CreateFileA((folder + "\\probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
      INVALID_HANDLE_VALUE)
      << "the program folder takes files";
  TAppDriver app;
  const std::string path = own + "\\Fixture.qxdb";
  TAppDriver::NameTheDatabase(path);
  app.StartIn(folder);
  ASSERT_TRUE(AnswerTheSettingsNotice(app));
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "no log-in";
  NothingMoreToldToTheExit(app, main);
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));
}

// A returning user: the date of the last update check is another day's and
// the database is the first of the recent files, so neither the start nor
// the log-in writes into the settings file, which the shell test then makes
// read-only.
TEST(ReadOnlyProgramFolder, DISABLED_MakeReturning) {
  MakeProgramFolder("Returning.qxdb", [](const std::string& Own) {
    return "[Options]\r\nautostart=1\r\nLockEditing=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
           "[Updates]\r\ncheckupdate=0\r\nlastcheck=01/02/2020\r\n[Backup]\r\ndir=" +
           Own + "\r\n[Recent]\r\n1=" + Own + "\\Returning.qxdb\r\n";
  });
}

// The start has nothing to store and says nothing; Ctrl+L, Lock Editing,
// finds the settings file read-only: the user is told then, once a run.
TEST(ReadOnlyProgramFolder, DISABLED_AReturningUserIsToldAtTheFirstWriteThatFails) {
  const std::string folder = EnvironmentFolder("KEYLOOM_READONLY_FOLDER");
  const std::string own = EnvironmentFolder("KEYLOOM_OWN_FOLDER");
  ASSERT_FALSE(folder.empty() || own.empty());
  const std::string ini = FileText(folder + "\\qx.ini");
  TAppDriver app;
  const std::string path = own + "\\Returning.qxdb";
  TAppDriver::NameTheDatabase(path);
  app.StartIn(folder);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Returning");
  ASSERT_NE(main, nullptr) << "no log-in";
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  TAppDriver::Settle(1000);
  if (HWND box = app.FindForm("#32770", nullptr)) {
    ADD_FAILURE() << "at the start: " << app.MessageText(box);
    app.Answer(box);
  }
  app.Press(main, 'L', {VK_CONTROL});
  ASSERT_TRUE(AnswerTheSettingsNotice(app));
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  // Once a run: the next failure says nothing.
  app.Press(main, 'L', {VK_CONTROL});
  NothingMoreToldToTheExit(app, main);
  EXPECT_EQ(FileText(folder + "\\qx.ini"), ini);
  EXPECT_EQ(Count(FileText(folder + "\\log.txt"), "Settings could not be stored"), 1);
}

// The program folder from which the run script's test (run-interrupt.sh)
// starts Keyloom: the fixture database, its remembered password and settings
// for the automatic log-in. Run only by that script, which names the folder.
TEST(RunScript, DISABLED_MakeProgramFolder) {
  char folder[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableA("KEYLOOM_RUN_FOLDER", folder, sizeof folder), 0u);
  const std::string dir = folder;
  MakeFixtureDatabase(dir + "\\Fixture.qxdb");
  RememberPassword(dir + "\\clborr.dll", kFixturePassword);
  const std::string ini =
      "[Options]\r\nautostart=1\r\n[Backup]\r\nmode=1\r\n[Updates]\r\ncheckupdate=0\r\n";
  FILE* f = fopen((dir + "\\qx.ini").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(ini.data(), 1, ini.size(), f);
  fclose(f);
}

}  // namespace startup_e2e
