// keyloom.exe itself, driven as a person uses it.
#include <gtest/gtest.h>
#include <shellapi.h>

#include "AppDriver.h"

namespace {

TEST(EndToEnd, TheProgramStartsWithItsMainWindowAndEndsOnAltF4) {
  TAppDriver app;
  app.Start();
  HWND main = app.WaitForForm("TfrmMain", nullptr);
  ASSERT_NE(main, nullptr) << "no main window";
  EXPECT_NE(TAppDriver::Text(main).find("Keyloom"), std::string::npos);
  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);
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
  for (int i = 0; i < 100 && launches.size() < 3; ++i) {
    TAppDriver::Settle(50);
    launches = app.ShellLaunches();
  }
  ASSERT_EQ(launches.size(), 3u);
  EXPECT_EQ(launches[0], "\"http://example.com/a\"");
  EXPECT_EQ(launches[1], "\"mailto:a@b.c\"");
  EXPECT_NE(launches[2].find("report.htm"), std::string::npos);
}

}  // namespace
