// keyloom.exe and the files at and beside the database: another file put in
// its place while it is open, and the user's files that carry the names older
// versions gave their work files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AppDriver.h"
#include "Backup.h"
#include "FixtureDatabase.h"
#include "FormatSettings.h"
#include "OutsideFiles.h"
#include "PlainDatabaseFile.h"

// The group tree's cases' helpers (EndToEndGroups_test.cpp).
namespace groups_e2e {
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

namespace {

// Starts the program on Path and logs in with the fixture's password; the
// main window with the database open, or nullptr.
HWND StartAndLogIn(TAppDriver& App, const std::string& Path) {
  App.StartOn(Path);
  HWND login = App.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  if (!login) return nullptr;
  App.Type(login, kFixturePassword);
  App.Press(login, VK_RETURN);
  return App.WaitForForm("TfrmMain", " Keyloom - Fixture");
}

// A synced folder brings another machine's copy of the database, closed, in
// place of the open one. File, Exit leaves that file as it came (it still
// opens with the master password), makes no backup, and says why.
TEST(EndToEndDatabaseFile, AFileThatTookTheOpenDatabasesPlaceIsLeftAsItCameAtFileExit) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  if (UnixNameOf(path).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
  MakeFixtureDatabase(path);
  const std::string incoming = app / "Synced.qxdb";
  MakeFixtureDatabase(incoming);
  const std::string brought = outside_files::Content(incoming);
  app.PutSettings("[Backup]\r\nmode=1\r\n[Updates]\r\ncheckupdate=0\r\n");
  HWND main = StartAndLogIn(app, path);
  ASSERT_NE(main, nullptr) << "the database did not open";
  ASSERT_TRUE(RenameOverFromOutside(incoming, path));

  HWND told = nullptr;
  EXPECT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] {
    return !app.Running() || (told = app.FindForm("#32770", nullptr)) != nullptr;
  }));
  ASSERT_NE(told, nullptr) << "nothing said at the close";
  EXPECT_EQ(app.MessageText(told),
            "Another program replaced the database " + path +
                " while it was open. The file there now was left unchanged, and no backup "
                "was made of it. The changes made since the database was opened are not "
                "in it.");
  app.Answer(told);
  EXPECT_EQ(app.WaitForExit(), 0);

  EXPECT_TRUE(outside_files::Content(path) == brought) << "the brought file changed";
  EXPECT_TRUE(DatabaseOpensWith(path, kFixturePassword));
  const AnsiString today = BackupFileName((app / "Backup").c_str(), path.c_str(), Date(),
                                          FormatSettings().ShortDateFormat);
  EXPECT_FALSE(outside_files::Present(today.c_str())) << today;
}

// Files of the user's beside the database named as older versions named their
// work files stay as they are through an open and File, Exit, even when they
// hold a database.
TEST(EndToEndDatabaseFile, FilesNamedLikeOlderWorkFilesOutliveAnOpenAndAClose) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  const std::vector<std::pair<std::string, std::string>> users = {
      {"db.dec", "my decisions"},
      {"db.enc", outside_files::Content(path)},
      {"Fixture.qxdb.tmp", "a draft"},
  };
  for (const auto& [name, bytes] : users) app.PutFile(name, bytes);
  app.PutSettings("[Updates]\r\ncheckupdate=0\r\n");
  HWND main = StartAndLogIn(app, path);
  ASSERT_NE(main, nullptr) << "the database did not open";
  for (const auto& [name, bytes] : users)
    EXPECT_TRUE(outside_files::Content(app / name) == bytes) << name << " changed";

  EXPECT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));
  EXPECT_TRUE(DatabaseOpensWith(path, kFixturePassword));
  for (const auto& [name, bytes] : users)
    EXPECT_TRUE(outside_files::Content(app / name) == bytes) << name << " changed";
}

}  // namespace
