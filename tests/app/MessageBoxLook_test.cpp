// The message box on an X display (x-display.sh runs it; under the null
// driver nothing is drawn to look at): the text that the close shows when
// another program replaced the database, with folder names of many lengths,
// drawn by the box whole, its button below the last line. The display spaced
// the glyphs wider than the font's advances say, and a line laid out to the
// window's width ran past its right edge, cut there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ScreenPixels.h"
#include "UIService.h"

namespace {

struct TBoxLook {
  bool seen = false;
  int width = 0, inkAtRightEdge = 0, inkRows = 0, looks = 0;
  // The screen row below the text's last dark pixel, and the top of the
  // OK button and of its window (from its own pixels: the button's face).
  int inkBottom = 0, buttonTop = 0, textBottom = 0;
  // The text window's place and pixels at the last look.
  RECT lastArea{};
  std::vector<DWORD> lastPixels;
};

thread_local TBoxLook* tLook = nullptr;

BOOL CALLBACK FindBox(HWND Wnd, LPARAM Found) {
  char cls[16] = {};
  GetClassNameA(Wnd, cls, sizeof cls);
  if (lstrcmpA(cls, "#32770") != 0 || !IsWindowVisible(Wnd)) return TRUE;
  *reinterpret_cast<HWND*>(Found) = Wnd;
  return FALSE;
}

// Once the box is up and its text on the screen, the same at two looks in a
// row: the dark pixels of its text window there, those in its last column
// counted; then the box is closed.
void CALLBACK LookAtTheBox(HWND, UINT, UINT_PTR Timer, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (!box) return;
  HWND text = BoxTextWindow(box);
  if (text) {
    UpdateWindow(box);
    tLook->inkAtRightEdge = tLook->inkRows = 0;
    RECT area;
    GetWindowRect(text, &area);
    const int w = area.right - area.left, h = area.bottom - area.top;
    const std::vector<DWORD> pixels = ScreenPixels(area);
    tLook->seen = true;
    tLook->width = w;
    for (int y = 0; y < h; ++y) {
      bool row = false;
      for (int x = 0; x < w; ++x) {
        const DWORD c = pixels[y * w + x];
        if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) >= 3 * 100) continue;
        row = true;
        if (x == w - 1) ++tLook->inkAtRightEdge;
      }
      tLook->inkRows += row;
      if (row) tLook->inkBottom = area.top + y + 1;
    }
    tLook->textBottom = area.bottom;
    RECT button{};
    if (HWND ok = GetDlgItem(box, IDOK)) GetWindowRect(ok, &button);
    tLook->buttonTop = button.top;
    // The window manager maps the box, frames it and places it a while after
    // it is made, and a busy display shows that late: until its text shows,
    // the screen there is what the text window drew and stays as it is, a
    // minute at most, it is looked at again.
    const bool settled = EqualRect(&area, &tLook->lastArea) && pixels == tLook->lastPixels &&
                         pixels == DrawnPixels(text);
    tLook->lastArea = area;
    tLook->lastPixels = pixels;
    if ((tLook->inkRows == 0 || !settled) && ++tLook->looks < 600) return;
  }
  KillTimer(nullptr, Timer);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST(XDisplayMessageBox, TheBoxDrawsEveryLineOfItsTextWhole) {
  if (!GetModuleHandleA("winex11.drv")) {
    // The driver is loaded with the first window on a display.
    HWND probe =
        CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(probe);
  }
  if (!GetModuleHandleA("winex11.drv")) GTEST_SKIP() << "no X display";
  TDefaultUIService ui;
  for (int length = 4; length <= 40; length += 3) {
    const std::string folder = "C:\\Users\\anna\\Documents\\" + std::string(length, 'k');
    const std::string path = folder + "\\Household accounts\\qx.qxdb";
    // The close's boxes: a replaced database, and one renamed (two paths,
    // one of them without a blank to break it at).
    const std::string renamed =
        folder + "\\Household_accounts_moved_" + std::string(length, 'r') + "\\qx renamed.qxdb";
    for (const std::string& text :
         {"Another program replaced the database " + path +
              " while it was open. The file there now was left unchanged, and no backup was "
              "made of it. The changes made since the database was opened are not in it.",
          "Another program renamed the open database " + path + " to " + renamed +
              ". The database was closed and encrypted under its new name, " + renamed + "."}) {
      TBoxLook look;
      tLook = &look;
      SetTimer(nullptr, 0, 100, LookAtTheBox);
      ui.MessageDlg(text, mtInformation, TMsgDlgButtons{mbOK}, 0);
      tLook = nullptr;
      ASSERT_TRUE(look.seen) << length;
      EXPECT_GT(look.inkRows, 0) << length;
      EXPECT_EQ(look.inkAtRightEdge, 0) << "a line cut at the right edge of the " << look.width
                                        << " pixels wide text, folder name of " << length;
      // The button stands below every line, the text's window included.
      EXPECT_GE(look.buttonTop, look.inkBottom) << "folder name of " << length;
      EXPECT_GE(look.buttonTop, look.textBottom) << "folder name of " << length;
    }
  }
}

}  // namespace
