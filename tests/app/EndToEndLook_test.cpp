// keyloom.exe's Help windows, driven as a person uses them.
#include <gtest/gtest.h>

#include <string>

#include "AppDriver.h"

namespace {

// The child window of Parent whose text is Text.
HWND ChildWithText(HWND Parent, const char* Text) {
  // EnumChildWindows passes its callback a single LPARAM, so this struct carries the wanted text
  // in and the window found out. The lambda captures nothing because it has to convert to a plain
  // function pointer.
  struct Search {
    const char* text;
    HWND found;
  } search{Text, nullptr};
  EnumChildWindows(
      Parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        // TRUE goes on to the next window and FALSE ends the search, so the first match wins;
        // without a match, found stays null.
        if (TAppDriver::Text(child) != s->text) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ProgramClipboardText() {
  // Stays empty when the clipboard holds no text. Another process may have the clipboard open, so
  // opening is tried up to 1500 times, 20 ms apart, about 30 seconds of sleeping.
  std::string text;
  for (int attempt = 0; attempt < 1500 && !OpenClipboard(nullptr); ++attempt) Sleep(20);
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    // The clipboard owns this memory: it is copied while locked and is not freed here.
    if (const char* p = static_cast<const char*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// The Help menu's item by its letter: Alt+H, then the letter once the menu
// is open.
HWND OpenFromHelpMenu(TAppDriver& App, HWND Main, char Letter, const char* ClassName,
                      const char* Caption) {
  if (!App.OpenMenu(Main, 'H')) return nullptr;
  App.Type(Main, std::string(1, Letter));
  return App.WaitForForm(ClassName, Caption);
}

TEST(EndToEnd, TheHelpMenuShowsTheSupportInformationAndTheAboutBox) {
  TAppDriver app;
  app.PutSettings("[Options]\r\ntoolbarstyle=gears\r\n");
  app.Start();
  ASSERT_TRUE(app.AnswerWelcome()) << "no welcome box";
  HWND main = app.WaitForForm("TfrmMain", " Keyloom");
  ASSERT_NE(main, nullptr) << "no main window";

  HWND support = OpenFromHelpMenu(app, main, 'G', "TfrmTechSupport", "Tech Support");
  ASSERT_NE(support, nullptr) << "no support window";
  HWND copy = ChildWithText(support, "Copy");
  ASSERT_NE(copy, nullptr);
  RECT r;
  GetClientRect(copy, &r);
  // Emptied first, since text left from before would end the wait below at once.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  app.Click(copy, r.right / 2, r.bottom / 2);
  std::string copied;
  TAppDriver::WaitFor([&] { return !(copied = ProgramClipboardText()).empty(); }, 30000);
  // rfind from position 0 can match only at the very start, so this is a "begins with" test.
  EXPECT_EQ(copied.rfind("Version 3.0.088\r\n", 0), 0u) << copied;
  app.Press(support, VK_ESCAPE);
  EXPECT_TRUE(app.WaitForGone(support));

  HWND about = OpenFromHelpMenu(app, main, 'A', "TfrmAbout", "About Keyloom");
  ASSERT_NE(about, nullptr) << "no about box";
  app.Press(about, VK_RETURN);
  EXPECT_TRUE(app.WaitForGone(about));

  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);
}

}  // namespace
