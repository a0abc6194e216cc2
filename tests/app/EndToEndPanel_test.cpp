// keyloom.exe driven by the keys of its menus: the account panel, the
// expiring passwords and the editing lock toggled, another database opened
// through the system's open dialog, and what the settings keep afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "AppDriver.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "FixtureDatabase.h"
#include "PlainDatabaseFile.h"
#include "ScratchFolder.h"

// The start-up cases' helpers.
namespace startup_e2e {
std::string FileText(const std::string& Path);
int Count(const std::string& Text, const std::string& Word);
std::string IniValue(const std::string& Ini, const char* Section, const char* Key);
void RememberPassword(const std::string& File, const char* Password);
}  // namespace startup_e2e

// The group tree's cases' helpers.
namespace groups_e2e {
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

namespace panel_e2e {

// The fixture in the driver's folder, opened by the program itself with the
// remembered password; Options are the [Options] lines besides autostart (no
// expiry warning, no update check).
void StartLoggedIn(TAppDriver& App, const std::string& Options) {
  const std::string path = App / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  startup_e2e::RememberPassword(App / "clborr.dll", kFixturePassword);
  App.PutSettings("[Options]\r\nautostart=1\r\n" + Options +
                  "[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\ncheckupdate=0\r\n");
  TAppDriver::NameTheDatabase(path);
  App.Start();
}

TEST(EndToEndPanel, TheMenuKeysToggleThePanelListAndLockAndF2OpensAnotherDatabase) {
  TAppDriver app;
  const std::string first = app / "Fixture.qxdb";
  ScratchFolder other;
  const std::string second = other / "Second.qxdb";
  MakeFixtureDatabase(second);
  StartLoggedIn(app, "zoom=1\r\nexpirewindow=1\r\nLockEditing=0\r\n");
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open by itself";
  // The log-in's work leaves the keys with the quick-find box.
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, "TEdit"));

  for (WORD key : {WORD(VK_F9), WORD(VK_F9), WORD(VK_F8)}) app.Press(main, key);
  for (int i = 0; i < 2; ++i) app.Press(main, 'L', {VK_CONTROL});

  app.Press(main, VK_F2);
  HWND open = app.WaitForForm("#32770", "Open Password Database");
  ASSERT_NE(open, nullptr) << "no open dialog";
  app.AnswerFileDialog(open, second);
  HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  ASSERT_NE(login, nullptr) << "no log-in box";
  app.Type(login, kFixturePassword);
  app.Press(login, VK_RETURN);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(main) == " Keyloom - Second"; }))
      << TAppDriver::Text(main);

  ASSERT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  const std::string ini = app / "qx.ini";
  EXPECT_EQ(startup_e2e::IniValue(ini, "Options", "zoom"), "1");
  EXPECT_EQ(startup_e2e::IniValue(ini, "Options", "expirewindow"), "0");
  EXPECT_EQ(startup_e2e::IniValue(ini, "Options", "LockEditing"), "0");
  EXPECT_EQ(startup_e2e::IniValue(ini, "SearchDir", "dir"), other.Path());
  EXPECT_EQ(startup_e2e::IniValue(ini, "Recent", "1"), second);
  EXPECT_EQ(startup_e2e::IniValue(ini, "Recent", "2"), first);
  for (const std::string& path : {first, second}) {
    EXPECT_FALSE(IsPlainDatabaseFile(path.c_str())) << path;
    EXPECT_TRUE(DatabaseOpensWith(path, kFixturePassword)) << path;
  }
  const std::string log = startup_e2e::FileText(app / "log.txt");
  EXPECT_EQ(startup_e2e::Count(log, "success"), 2) << log;
}

// Keeps the program with its account panel shown and the password covered
// for a picture taken from outside.
TEST(EndToEndPanel, DISABLED_PictureOfTheAccountPanel) {
  TAppDriver app;
  StartLoggedIn(
      app,
      "zoom=1\r\nzoomid=1\r\nzoomid2=1\r\nzoompassword=1\r\nzoomemail=1\r\nzoomurl=1\r\n"
      "zoomurl2=1\r\nzoomdateassign=1\r\nzoomdateexpire=1\r\nzoomnotes=1\r\nScreenPos=1\r\n"
      "ScreenLeft=0\r\nScreenTop=0\r\nScreenWidth=900\r\nScreenHeight=600\r\n");
  ASSERT_NE(app.WaitForForm("TfrmMain", " Keyloom - Fixture"), nullptr);
  for (int i = 0; i < 600 && app.Running(); ++i) TAppDriver::Settle(100);
}

}  // namespace panel_e2e
