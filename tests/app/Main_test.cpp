#include "Main.h"

#include <gtest/gtest.h>

#include "AppEnvironment.h"

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { FreeAndNil(frmMain); }
};

TEST_F(MainWindowTest, IsTheApplicationsMainFormTitledKeyloom) {
  Application->SetShowMainForm(false);
  Application->CreateForm(frmMain);
  ASSERT_NE(frmMain, nullptr);
  EXPECT_EQ(Application->MainForm(), frmMain);
  EXPECT_EQ(frmMain->Caption(), "Keyloom");
  char text[64] = {};
  GetWindowTextA(frmMain->Handle(), text, sizeof text);
  EXPECT_STREQ(text, "Keyloom");
}

TEST_F(MainWindowTest, ClosingItEndsTheMessageLoop) {
  Application->SetShowMainForm(false);
  Application->CreateForm(frmMain);
  PostMessageA(frmMain->Handle(), WM_CLOSE, 0, 0);
  Application->Run();  // returns only when the main window has closed
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
