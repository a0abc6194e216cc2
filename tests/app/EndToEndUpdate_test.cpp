// keyloom.exe checking for updates against a loopback server of the test:
// Help, Check for Updates... offers a newer version with its release notes;
// the installer it downloads (an unsigned program) is refused by the
// platform's signature check, so nothing closes and nothing runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "FixtureDatabase.h"
#include "HttpTestServer.h"
#include "PlainDatabaseFile.h"
#include "SysUtils.h"

// The group tree's cases' helpers (EndToEndGroups_test.cpp).
namespace groups_e2e {
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

// The start-up cases' helpers.
namespace startup_e2e {
std::string FileText(const std::string& Path);
std::string IniValue(const std::string& Ini, const char* Section, const char* Key);
void RememberPassword(const std::string& File, const char* Password);
}  // namespace startup_e2e

namespace update_e2e {

const char kReleaseNotes[] =
    "3.1.0\r\n"
    "\r\n"
    " New Features \r\n"
    "- Groups can carry their own colour.\r\n"
    " Enhancements \r\n"
    "- The password generator remembers its last settings.\r\n"
    " Fixes \r\n"
    "- Importing quoted line breaks no longer splits records.\r\n"
    "Details: http://www.keyloom.example.com/releases/3.1.0.html\r\n";

std::string Reply(const std::string& Body) {
  return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
}

// The version file, and the installer's bytes for the other path.
std::string Serve(const std::string& Request, const std::string& Installer) {
  if (Request.rfind("GET /versionqx.txt ", 0) == 0) return Reply(kReleaseNotes);
  if (Request.rfind("GET /download/qxsetup.exe ", 0) == 0) return Reply(Installer);
  return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
}

// The marker program beside the test program: unsigned, and it leaves a
// file beside itself when it runs.
std::string MarkerBytes() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  folder = folder.substr(0, folder.find_last_of('\\'));
  return startup_e2e::FileText(folder + "\\url_marker.exe");
}

// The fixture opened by the program with the remembered password, the
// update server handed over through the environment.
HWND StartWithServer(TAppDriver& App, const HttpTestServer& Server) {
  const std::string path = App / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  startup_e2e::RememberPassword(App / "clborr.dll", kFixturePassword);
  App.PutSettings(
      "[Options]\r\nautostart=1\r\nminonclose=1\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
      "[Updates]\r\ncheckupdate=0\r\n");
  TAppDriver::NameTheDatabase(path);
  const std::string server = "127.0.0.1:" + Server.Port();
  SetEnvironmentVariableA("KEYLOOM_UPDATE_SERVER", server.c_str());
  App.Start();
  SetEnvironmentVariableA("KEYLOOM_UPDATE_SERVER", nullptr);
  return App.WaitForForm("TfrmMain", " Keyloom - Fixture");
}

// Help, Check for Updates... by the keys of the menu; the wizard's window.
HWND OpenWizard(TAppDriver& App, HWND Main) {
  if (!App.OpenMenu(Main, 'H')) return nullptr;
  App.Press(Main, VK_DOWN);
  App.Press(Main, VK_DOWN);
  App.Press(Main, VK_RETURN);
  return App.WaitForForm("TfrmUpdate", "Software Update Wizard");
}

TEST(EndToEndUpdate, AnOfferedInstallerThatIsNotSignedIsKeptButNeitherClosesNorStarts) {
  TAppDriver app;
  const std::string installer = MarkerBytes();
  ASSERT_GT(installer.size(), 1000u);
  HttpTestServer server(
      2, [&](int, const std::string& Request) { return Serve(Request, installer); }, 60);
  HWND main = StartWithServer(app, server);
  ASSERT_NE(main, nullptr) << "the database did not open by itself";
  // The log-in's work leaves the keys with the quick-find box.
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, "TEdit"));

  HWND wizard = OpenWizard(app, main);
  ASSERT_NE(wizard, nullptr) << "no update wizard";
  HWND button = nullptr;
  ASSERT_TRUE(TAppDriver::WaitFor(
      [&] {
        return (button = app.FindChild(wizard, "TButton", "Download and Install")) != nullptr;
      },
      10000))
      << "no update offered";
  app.Click(button, 20, 10);

  HWND box = app.WaitForDialog("Information");
  ASSERT_NE(box, nullptr) << "no refusal";
  const std::string downloaded = app / "download\\qxsetup.exe";
  EXPECT_NE(app.MessageText(box).find(downloaded), std::string::npos) << app.MessageText(box);
  app.Answer(box);
  TAppDriver::Settle(1000);
  EXPECT_TRUE(app.Running());
  EXPECT_TRUE(TAppDriver::Visible(main));
  EXPECT_TRUE(IsPlainDatabaseFile((app / "Fixture.qxdb").c_str())) << "still open";
  EXPECT_EQ(GetFileAttributesA((app / "download\\launches.txt").c_str()), INVALID_FILE_ATTRIBUTES)
      << "the downloaded program ran";

  if (TAppDriver::Visible(wizard)) app.Press(wizard, VK_ESCAPE);
  EXPECT_TRUE(app.WaitForGone(wizard));
  ASSERT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  EXPECT_FALSE(IsPlainDatabaseFile((app / "Fixture.qxdb").c_str()));
  EXPECT_EQ(startup_e2e::IniValue(app / "qx.ini", "Updates", "lastcheck"),
            std::string(DateToStr(Date()).c_str()));
  EXPECT_EQ(startup_e2e::FileText(downloaded), installer);
  EXPECT_EQ(GetFileAttributesA((app / "download\\launches.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(server.Requests().size(), 2u);
}

// Keeps the program with the wizard showing release notes from the loopback
// server, for a picture taken from outside.
TEST(EndToEndUpdate, DISABLED_PictureOfTheUpdateWizard) {
  TAppDriver app;
  HttpTestServer server(
      1, [&](int, const std::string& Request) { return Serve(Request, ""); }, 60);
  HWND main = StartWithServer(app, server);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, "TEdit"));
  ASSERT_NE(OpenWizard(app, main), nullptr);
  for (int i = 0; i < 600 && app.Running(); ++i) TAppDriver::Settle(100);
}

}  // namespace update_e2e
