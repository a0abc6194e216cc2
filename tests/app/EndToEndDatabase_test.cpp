// keyloom.exe making, locking, re-keying, closing and opening a database, as
// a person does it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "FixtureDatabase.h"
#include "PlainDatabaseFile.h"

// Shared with the master-password cases (EndToEndMasterPassword_test.cpp).
namespace database_e2e {
HWND OpenTheNewDatabaseBox(TAppDriver& App, const std::string& Path, HWND& Main);
}  // namespace database_e2e

namespace {

// Alt+F, then the item's key once the File menu is open; what Found finds
// (nothing when it found nothing in 30 s).
template <class Find>
auto FileMenu(TAppDriver& App, HWND Main, char Key, Find Found) -> decltype(Found()) {
  if (!App.OpenMenu(Main, 'F')) {
    ADD_FAILURE() << "no File menu";
    return {};
  }
  App.Press(Main, WORD(Key));
  decltype(Found()) found{};
  TAppDriver::WaitFor([&] { return static_cast<bool>(found = Found()); }, 30000);
  return found;
}

std::string IniValue(const std::string& Ini, const char* Section, const char* Key) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value, Ini.c_str());
  return value;
}

std::string AliasValue(const char* Name) {
  char value[MAX_PATH] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\qx",
                   Name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return "<none>";
  return value;
}

TEST(EndToEnd, ANewDatabaseIsMadeLockedRekeyedClosedAndOpenedAgain) {
  TAppDriver app;
  const std::string path = app / "Home.qxdb";
  HWND main = nullptr;
  HWND box = database_e2e::OpenTheNewDatabaseBox(app, path, main);
  ASSERT_NE(box, nullptr);
  app.Type(box, "abc");
  app.Press(box, VK_RETURN);
  HWND info = app.WaitForDialog("Information");
  ASSERT_NE(info, nullptr) << "no refusal";
  EXPECT_EQ(app.MessageText(info),
            "The password must be at least 4 characters in length. Please try again!");
  app.Answer(info);
  for (int i = 0; i < 3; ++i) app.Press(box, VK_BACK);
  app.Type(box, "first1");
  app.Press(box, VK_TAB);
  app.Type(box, "first1");
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(main) == " Keyloom - Home"; }))
      << TAppDriver::Text(main);

  app.Press(main, 'L', {VK_CONTROL});

  // File, Change Master Password.
  HWND change = FileMenu(
      app, main, 'M', [&] { return app.FindForm("TfrmChangePassword", "Change Master Password"); });
  ASSERT_NE(change, nullptr) << "no change-password box";
  app.Type(change, "first1");
  app.Press(change, VK_TAB);
  app.Type(change, "second2");
  app.Press(change, VK_TAB);
  app.Type(change, "second2");
  app.Press(change, VK_RETURN);
  HWND done = app.WaitForDialog("Keyloom");
  ASSERT_NE(done, nullptr) << "no confirmation";
  EXPECT_EQ(app.MessageText(done), "Master Password Changed!");
  app.Answer(done);
  EXPECT_TRUE(app.WaitForGone(change));

  // File, Close Database.
  ASSERT_TRUE(FileMenu(app, main, 'C', [&] { return TAppDriver::Text(main) == " Keyloom"; }));

  // The recent file opens the log-in box.
  HWND login =
      FileMenu(app, main, '1', [&] { return app.FindForm("TfrmEnterMasterPassword", " Keyloom"); });
  ASSERT_NE(login, nullptr) << "no log-in box";
  app.Type(login, "first1");
  HWND edit = app.FindChild(login, "TEdit");
  ASSERT_NE(edit, nullptr);
  app.Press(login, VK_RETURN);
  // The refusal empties the box and keeps it.
  EXPECT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(edit).empty(); }));
  EXPECT_TRUE(TAppDriver::Visible(login));
  app.Type(login, "second2");
  app.Press(login, VK_RETURN);
  EXPECT_TRUE(app.WaitForGone(login));
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(main) == " Keyloom - Home"; }));
  ASSERT_TRUE(FileMenu(app, main, 'C', [&] { return TAppDriver::Text(main) == " Keyloom"; }));

  EXPECT_EQ(AliasValue("Path"), path);
  EXPECT_EQ(AliasValue("Exclusive"), "True");
  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);

  const std::string ini = app / "qx.ini";
  EXPECT_EQ(IniValue(ini, "SearchDir", "dir"), app.Folder());
  EXPECT_EQ(IniValue(ini, "Options", "LockEditing"), "1");
  std::string log;
  {
    char buffer[4096] = {};
    HANDLE h = CreateFileA((app / "log.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    if (h != INVALID_HANDLE_VALUE) {
      ReadFile(h, buffer, sizeof buffer - 1, &got, nullptr);
      CloseHandle(h);
    }
    log.assign(buffer, got);
  }
  auto count = [&](const std::string& word) {
    int n = 0;
    for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(" ... failed"), 1) << log;
  EXPECT_EQ(count(" ... success"), 2) << log;

  // The file: encrypted, under the new password only, with the samples.
  ASSERT_FALSE(IsPlainDatabaseFile(path.c_str()));
  AnsiString savedPath = GetDatabasePath();
  SetDatabasePath(path.c_str());
  ScratchFolder work;
  TStoreState state;
  state.ProgramDir = (work.Path() + "\\").c_str();
  state.IniFileName = (work / "qx.ini").c_str();
  struct TNotify : TQuietNotify {
    void ShowInfo(const AnsiString&) override {}
  } notify;
  TDM* dm = Create<TFixtureDM>(nullptr, state, notify);
  OpenDatabase(*dm, "first1");
  EXPECT_FALSE(dm->DB->Connected());
  OpenDatabase(*dm, "second2");
  EXPECT_TRUE(dm->DB->Connected());
  if (dm->DB->Connected()) {
    TQuery* q = Create<TQuery>(nullptr);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText("select count(*) from Groups");
    q->Open();
    EXPECT_EQ(q->Fields()->Fields(0)->AsInteger(), 5);
    q->Free();
    CloseDatabase(*dm);
  }
  dm->Free();
  SetDatabasePath(savedPath);
}

// The window's close comes just before the new-database box's Enter (the
// program's thread held meanwhile, as on a busy machine, so that the two
// wait in its queue in that order): the database the user asked for is made
// and opened after the close, and the way out closes it encrypted.
TEST(EndToEnd, ADatabaseOpenedAfterTheWindowsCloseIsEncryptedOnTheWayOut) {
  TAppDriver app;
  const std::string path = app / "Home.qxdb";
  HWND main = nullptr;
  HWND box = database_e2e::OpenTheNewDatabaseBox(app, path, main);
  ASSERT_NE(box, nullptr);
  app.Type(box, "first1");
  app.Press(box, VK_TAB);
  app.Type(box, "first1");
  HWND verify = nullptr;
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    verify = TAppDriver::FocusOf(box);
    return verify && SendMessageA(verify, WM_GETTEXTLENGTH, 0, 0) == 6 &&
           TAppDriver::FocusOf(box) == verify;
  })) << "the typing did not arrive";
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(main, nullptr));
  ASSERT_NE(thread, nullptr);
  ASSERT_NE(SuspendThread(thread), DWORD(-1));
  PostMessageA(main, WM_CLOSE, 0, 0);
  PostMessageA(verify, WM_KEYDOWN, VK_RETURN,
               MAKELPARAM(1, MapVirtualKeyA(VK_RETURN, MAPVK_VK_TO_VSC)));
  ResumeThread(thread);
  CloseHandle(thread);
  EXPECT_EQ(app.WaitForExit(), 0);
  ASSERT_TRUE(FileExists(path.c_str())) << "no database was made";
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));
  EXPECT_TRUE(DatabaseOpensWith(path, "first1"));
}

}  // namespace

namespace database_e2e {

// Started without a database: the welcome box answered "No", then File, New
// with Path given to the system's save dialog. The new-database box, or
// nullptr with the failure noted when a window did not come; Main is the main
// window.
HWND OpenTheNewDatabaseBox(TAppDriver& App, const std::string& Path, HWND& Main) {
  App.Start();
  if (!App.AnswerWelcome()) {
    ADD_FAILURE() << "no welcome box";
    return nullptr;
  }
  Main = App.WaitForForm("TfrmMain", " Keyloom");
  if (!Main) {
    ADD_FAILURE() << "no main window";
    return nullptr;
  }
  HWND save =
      FileMenu(App, Main, 'N', [&] { return App.FindForm("#32770", "New Password Database"); });
  if (!save) {
    ADD_FAILURE() << "no save dialog";
    return nullptr;
  }
  App.AnswerFileDialog(save, Path);
  HWND box = App.WaitForForm("TfrmNewMasterPassword", "New Password Database - Home");
  if (!box) ADD_FAILURE() << "no new-database box";
  return box;
}

}  // namespace database_e2e
