// keyloom.exe after an automatic log-in: the menu key in the accounts grid
// opens the grid's menu at the focused cell, through the grid popup menu
// component, and Escape closes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "DatabasePath.h"
#include "FixtureDatabase.h"

// The helpers of the group tree's end-to-end cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
void RememberPassword(const std::string& File, const char* Password);
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

namespace {

// The window class of the focused window of Main's thread.
std::string FocusName(HWND Main) {
  char name[128] = {};
  GetClassNameA(TAppDriver::FocusOf(Main), name, sizeof name);
  return name;
}

TEST(EndToEndGridPopupMenus, TheMenuKeyInTheAccountsGridOpensItsMenuAtTheFocusedCell) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  groups_e2e::RememberPassword(app / "clborr.dll", kFixturePassword);
  app.PutSettings(
      "[Options]\r\nautostart=1\r\nlastnode=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
      "[Updates]\r\ncheckupdate=0\r\n");
  app.StartOn(path);

  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  HWND grid = app.FindChild(main, "TkxGrid");
  ASSERT_NE(grid, nullptr);
  HWND site = app.FindChild(grid, "TkxGridSite");
  ASSERT_NE(site, nullptr);
  // A click on the first row's first cell focuses the grid and that cell.
  // Not going back to the last group, the log-in's work leaves the focus
  // where the click put it.
  app.Click(site, 40, 30);
  // The grid's site, or the cell's editor that the click opened.
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return IsChild(grid, TAppDriver::FocusOf(main)); }))
      << FocusName(main);
  app.Press(main, VK_APPS);
  HWND menu = nullptr;
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return (menu = app.ShownMenu()) != nullptr; }));
  RECT shown{}, area{};
  GetWindowRect(menu, &shown);
  GetWindowRect(site, &area);
  // At a cell's bottom-left corner, inside the grid's data view.
  EXPECT_GE(shown.left, area.left);
  EXPECT_GT(shown.top, area.top);
  EXPECT_LT(shown.top, area.bottom);
  app.Press(main, VK_ESCAPE);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return !app.ShownMenu(); }));

  ASSERT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
}

}  // namespace
