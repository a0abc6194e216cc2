// F1 on the main window opens the contents of the compiled HTML help, whose
// viewer lives in the program and ends with it; nothing goes to the old help
// program, which would outlive Keyloom.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AppWindowFixture.h"
#include "HelpRouter.h"

namespace help_tests {

std::vector<std::pair<std::string, UINT>> htmlCalls;
int winHelpCalls = 0;

HWND WINAPI RecordHtmlHelp(HWND, LPCSTR File, UINT Command, DWORD_PTR) {
  htmlCalls.emplace_back(File ? File : "", Command);
  return nullptr;
}

BOOL WINAPI RecordWinHelp(HWND, LPCSTR, UINT, ULONG_PTR) {
  ++winHelpCalls;
  return TRUE;
}

TEST_F(AppWindowTest, F1OpensTheContentsOfTheCompiledHelp) {
  OpenFixture();
  frmMain->Show();
  Application->ProcessMessages();
  const THtmlHelpProc savedHtml = HtmlHelpEntry();
  const TWinHelpProc savedWin = WinHelpEntry();
  SetHtmlHelpEntry(RecordHtmlHelp);
  SetWinHelpEntry(RecordWinHelp);
  htmlCalls.clear();
  winHelpCalls = 0;
  frmMain->Treekx->SetFocus();
  // Through the message loop, as a key pressed on the tree comes.
  PostMessageA(frmMain->Treekx->Handle(), WM_KEYDOWN, VK_F1, 0);
  PostMessageA(frmMain->Treekx->Handle(), WM_KEYUP, VK_F1, 0);
  Application->ProcessMessages();
  SetHtmlHelpEntry(savedHtml);
  SetWinHelpEntry(savedWin);
  EXPECT_EQ(winHelpCalls, 0);
  ASSERT_EQ(htmlCalls.size(), 1u);
  EXPECT_EQ(htmlCalls[0].second, UINT(HH_DISPLAY_TOC));
  const std::string file = htmlCalls[0].first;
  EXPECT_EQ(file.substr(file.find_last_of('\\') + 1), "QXHelp.chm") << file;
}

}  // namespace help_tests
