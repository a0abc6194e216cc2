// keyloom.exe itself, driven as a person uses it.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>

#include "AppDriver.h"

namespace {

TEST(EndToEnd, TheProgramStartsWithItsMainWindowAndEndsOnAltF4) {
  TAppDriver app;
  app.Start();
  ASSERT_TRUE(app.AnswerWelcome()) << "no welcome box";
  HWND main = app.WaitForForm("TfrmMain", " Keyloom");
  ASSERT_NE(main, nullptr) << "no main window";
  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);
}

// A recent file that went away after the start: the menu still offers it,
// choosing it says so and drops it from the settings.
TEST(EndToEnd, ARecentFileThatIsGoneIsReportedAndForgotten) {
  TAppDriver app;
  std::string path = app / "Home.qxdb";
  app.PutFile("Home.qxdb", "x");
  app.PutSettings("[Recent]\r\n1=" + path + "\r\n");
  app.Start();
  ASSERT_TRUE(app.AnswerWelcome()) << "no welcome box";
  HWND main = app.WaitForForm("TfrmMain", " Keyloom");
  ASSERT_NE(main, nullptr) << "no main window";
  DeleteFileA(path.c_str());
  // Alt+F opens the File menu, "1" chooses the first recent file.
  ASSERT_TRUE(app.OpenMenu(main, 'F')) << "no File menu";
  app.Type(main, "1");
  HWND box = app.WaitForDialog("Information");
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(app.MessageText(box), "File does not exist!");
  app.Answer(box);
  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);
  char value[MAX_PATH] = "<none>";
  GetPrivateProfileStringA("Recent", "1", "<none>", value, sizeof value, (app / "qx.ini").c_str());
  EXPECT_STREQ(value, "");
}

}  // namespace

namespace {

// Web and mail addresses and ".htm" files go to the marker, never to a browser.
TEST(EndToEnd, ShellLaunchesReachTheMarkerWhileADriverLives) {
  TAppDriver app;
  app.PutFile("report.htm", "<html></html>");
  for (std::string target :
       {std::string("http://example.com/a"), std::string("mailto:a@b.c"), app / "report.htm"})
    ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  std::vector<std::string> launches;
  // Each launch starts a program of its own.
  TAppDriver::WaitFor([&] { return (launches = app.ShellLaunches()).size() >= 3; }, 30000);
  ASSERT_EQ(launches.size(), 3u);
  // The three programs start on their own: their lines come in any order.
  auto has = [&](auto matches) { return std::any_of(launches.begin(), launches.end(), matches); };
  EXPECT_TRUE(has([](const std::string& l) { return l == "\"http://example.com/a\""; }));
  EXPECT_TRUE(has([](const std::string& l) { return l == "\"mailto:a@b.c\""; }));
  EXPECT_TRUE(has([](const std::string& l) { return l.find("report.htm") != std::string::npos; }));
}

}  // namespace
