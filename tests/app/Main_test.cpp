/*
 * Checks the main window as built: its title, its menu bar, and the recent files on its File menu.
 * Both fixtures work on the global frmMain, which a test or SetUp creates and TearDown frees, so
 * no window carries over into the next test. The recent-file tests also swap in a scripted UI
 * service and a counting log-in function. They write entries to the settings file, load them into
 * the menu, click, then compare the file, the menu and the recorded requests.
 */
#include "Main.h"

#include <gtest/gtest.h>

#include "AppEnvironment.h"
#include "DatabasePath.h"
#include "Global.h"
#include "Menus.h"
#include "ScratchFolder.h"
#include "Settings.h"
#include "UIService.h"

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, and leaves the global null for the next test.
  void TearDown() override { FreeAndNil(frmMain); }
};

TEST_F(MainWindowTest, IsTheApplicationsMainFormTitledKeyloom) {
  // Set before CreateForm, so the window is not put on screen during the test.
  Application->SetShowMainForm(false);
  Application->CreateForm(frmMain);
  ASSERT_NE(frmMain, nullptr);
  EXPECT_EQ(Application->MainForm(), frmMain);
  EXPECT_EQ(frmMain->Caption(), " Keyloom");
  // Reads the title back from the native window as well, since Caption() alone would not show that
  // Windows received it.
  char text[64] = {};
  GetWindowTextA(frmMain->Handle(), text, sizeof text);
  EXPECT_STREQ(text, " Keyloom");
  // The paths beside the program.
  EXPECT_EQ(StoreState.IniFileName, StoreState.ProgramDir + "qx.ini");
  EXPECT_EQ(AppState.RememberedPasswordFileName, StoreState.ProgramDir + "clborr.dll");
}

TEST_F(MainWindowTest, TheMenuBarHoldsTheCommandsWithTheirShortcuts) {
  frmMain = Create<TfrmMain>(nullptr);
  ASSERT_TRUE(frmMain->TBToolbar1->MenuBar());
  struct Case {
    const char* name;
    const char* caption;
    // 0 stands for no shortcut and is compared like the others, so an item that gains a key fails
    // the test.
    TShortCut key;
  } cases[] = {
      {"mnuFile", "&File", 0},
      {"mnuFileOpen", "&Open...", ShortCut(VK_F2, {})},
      {"mnuFileCloseDatabase", "&Close Database", 0},
      {"mnuFileImportPasswordDatabase", "Import Database...", 0},
      {"mnuFileExit", "E&xit", 0},
      {"mnuEditUndo", "&Undo", ShortCut('Z', {ssCtrl})},
      {"mnuEditLock", "Lock Editing", ShortCut('L', {ssCtrl})},
      {"mnuEditFind", "&Find...", ShortCut('F', {ssCtrl})},
      {"mnuEditOptions", "&Options...", ShortCut('O', {ssCtrl})},
      {"mnuViewExpiringPasswords", "&Expiring Passwords", ShortCut(VK_F8, {})},
      {"mnuViewPasswordPanel", "&Password Panel", ShortCut(VK_F9, {})},
      {"mnuViewSkins", "S&kins", ShortCut('K', {ssCtrl})},
      {"mnuGroupsExpandCollapse", "Expand/Collapse Group", ShortCut(VK_F3, {})},
      {"mnuGroupsReports", "&Reports...", ShortCut('R', {ssCtrl})},
      {"mnuPasswordsAdd", "&Add...", ShortCut(VK_INSERT, {})},
      {"mnuHelpContents", "&Help", ShortCut(VK_F1, {})},
      {"mnuHelpAbout", "&About Keyloom...", 0},
  };
  for (const Case& c : cases) {
    auto* item = dynamic_cast<TBarCustomItem*>(frmMain->FindComponent(c.name));
    // The cast gives null both for a missing name and for a component of another type; stopping
    // here keeps the next lines from dereferencing it.
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->Caption(), c.caption) << c.name;
    EXPECT_EQ(item->ShortCut(), c.key) << c.name;
  }
  // The six menus in order on the bar.
  TBarCustomItem* bar = frmMain->TBToolbar1->Items();
  // An ASSERT, because the loop below indexes six items.
  ASSERT_EQ(bar->Count(), 6);
  const char* menus[] = {"&File", "&Edit", "&View", "&Groups", "&Passwords", "&Help"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bar->Items(i)->Caption(), menus[i]);
}

// Recent files on the main window's File menu, with a settings file of the test's own.
class RecentFilesMenuTest : public MainWindowTest {
 protected:
  void SetUp() override {
    frmMain = Create<TfrmMain>(nullptr);
    // Must precede the first WriteRecentFile, so the entries land in the scratch folder.
    StoreState.IniFileName = (folder_ / "qx.ini").c_str();
    saved_ = SetUIService(&ui_);
    savedLogIn_ = ShowLogInBoxFunction();
    // The counter is static, so it outlives each fixture object and has to be reset here.
    logIns_ = 0;
    ShowLogInBoxFunction() = [] { ++logIns_; };
  }
  void TearDown() override {
    // ui_ dies with the fixture, so the global service pointer is put back first, before the form
    // is freed.
    SetUIService(saved_);
    ShowLogInBoxFunction() = savedLogIn_;
    MainWindowTest::TearDown();
  }
  std::string Existing(const char* name) {
    std::string path = folder_ / name;
    // One byte is enough: the menu needs the file to exist, and the replaced log-in function opens
    // nothing.
    WriteFileBytes(path, "x");
    return path;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    // Items count from 1. A hidden one is given as "-", whatever caption it still holds.
    for (int i = 1; i <= 4; ++i) {
      TBarItem* item = frmMain->RecentFileItem(i);
      shown.push_back(item->Visible() ? item->Caption().c_str() : "-");
    }
    return shown;
  }

  ScratchFolder folder_;
  TScriptedUIService ui_;
  TUIService* saved_ = nullptr;
  TShowLogInBoxFunction savedLogIn_ = nullptr;
  static inline int logIns_ = 0;
};

TEST_F(RecentFilesMenuTest, MissingFilesAreSkippedAndTheItemsNumberedWithoutGaps) {
  std::string three = Existing("three.qxdb"), four = Existing("four.qxdb");
  WriteRecentFile(1, (folder_ / "gone1.qxdb").c_str());
  WriteRecentFile(2, (folder_ / "gone2.qxdb").c_str());
  WriteRecentFile(3, three.c_str());
  WriteRecentFile(4, four.c_str());
  LoadRecentFiles();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"&1 " + three, "&2 " + four, "-", "-"}));
  // The old fourth entry drops out; the third stays listed twice.
  AddRecentFile(three.c_str());
  // The file held gone1, gone2, three, four; adding three in front shifts it to three, gone1,
  // gone2, three. With the missing ones skipped, slots 1 and 4 show as items 1 and 2.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"&1 " + three, "&2 " + three, "-", "-"}));
}

TEST_F(RecentFilesMenuTest, OpeningAMissingFileReportsAndDropsIt) {
  std::string gone = folder_ / "gone.qxdb", kept = Existing("kept.qxdb");
  WriteRecentFile(1, gone.c_str());
  WriteRecentFile(2, kept.c_str());
  WriteRecentFile(3, gone.c_str());
  WriteFileBytes(gone, "x");
  LoadRecentFiles();
  // Deleted only after loading, so the menu still offers a file that has since vanished.
  DeleteFileA(gone.c_str());
  frmMain->mnuFile1->Click();
  auto boxes = ui_.RequestsOf(TScriptedUIService::ukMessageDlg);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "File does not exist!");
  EXPECT_EQ(ReadRecentFile(1), "");
  EXPECT_EQ(ReadRecentFile(2), kept.c_str());
  // Both entries with that path are blanked, not just the clicked one. The kept file stays in slot
  // 2 of the settings, yet the menu numbers it 1.
  EXPECT_EQ(ReadRecentFile(3), "");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"&1 " + kept, "-", "-", "-"}));
  EXPECT_EQ(logIns_, 0);
}

TEST_F(RecentFilesMenuTest, OpeningAnExistingFileNamesItAndAsksForThePassword) {
  std::string path = Existing("home.qxdb");
  WriteRecentFile(1, path.c_str());
  LoadRecentFiles();
  frmMain->mnuFile1->Click();
  EXPECT_EQ(logIns_, 1);
  EXPECT_EQ(GetDatabasePath(), path.c_str());
  EXPECT_TRUE(ui_.RequestsOf(TScriptedUIService::ukMessageDlg).empty());
}

}  // namespace
