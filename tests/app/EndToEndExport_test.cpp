// keyloom.exe exporting the fixture's accounts as comma-separated text
// through the export wizard, and what the file and the settings hold after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "AppDriver.h"

// Shared with the group cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
std::string IniValue(const std::string& Ini, const char* Section, const char* Key);
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
void StartOnTheFixture(TAppDriver& App, const std::string& Settings);
void HoldForThePicture(TAppDriver& App);
}  // namespace groups_e2e

namespace export_e2e {

using groups_e2e::IniValue;

const char kSettings[] =
    "lastnode=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\ncheckupdate=0\r\n";

// A click in the middle of a control.
void ClickOn(TAppDriver& App, HWND Control) {
  RECT r{};
  GetClientRect(Control, &r);
  App.Click(Control, r.right / 2, r.bottom / 2);
}

// The edit of the wizard whose text ends with Tail (nullptr when none).
HWND EditEndingWith(HWND Form, const std::string& Tail) {
  struct Search {
    std::string tail;
    HWND found = nullptr;
  } search{Tail};
  EnumChildWindows(
      Form,
      [](HWND Child, LPARAM Data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(Data);
        char name[64] = {};
        GetClassNameA(Child, name, sizeof name);
        const std::string text = TAppDriver::Text(Child);
        if (std::string(name).rfind("TEdit", 0) == 0 && text.size() >= s->tail.size() &&
            text.compare(text.size() - s->tail.size(), s->tail.size(), s->tail) == 0) {
          s->found = Child;
          return FALSE;
        }
        return TRUE;
      },
      LPARAM(&search));
  return search.found;
}

// Starts on the fixture and opens the wizard from the File menu; false when
// either window did not come.
bool StartAndOpenTheWizard(TAppDriver& App, HWND& Main, HWND& Wizard) {
  groups_e2e::StartOnTheFixture(App, kSettings);
  Main = App.WaitForForm("TfrmMain", " Keyloom - Fixture");
  if (!Main) return false;
  groups_e2e::Menu(App, Main, 'F', 'E', [&] {
    Wizard = App.FindForm("TfrmExportCx", "Export - Select Accounts");
    return Wizard != nullptr;
  });
  return Wizard != nullptr;
}

// From the first page: "Text" chosen, then Next to the preview.
bool TextToThePreview(TAppDriver& App, HWND Wizard) {
  HWND text = App.FindChild(Wizard, "TRadioButton", "Text");
  HWND next = App.FindChild(Wizard, "TButton", "&Next >>");
  if (!text || !next) return false;
  ClickOn(App, text);
  TAppDriver::WaitFor([&] { return SendMessageA(text, BM_GETCHECK, 0, 0) == BST_CHECKED; });
  ClickOn(App, next);
  return App.WaitForForm("TfrmExportCx", "Export - Preview and Customize") != nullptr;
}

TEST(EndToEndExport, TheAccountsExportedAsText) {
  TAppDriver app;
  HWND main = nullptr, wizard = nullptr;
  ASSERT_TRUE(StartAndOpenTheWizard(app, main, wizard)) << "no main window or no wizard";
  ASSERT_TRUE(TextToThePreview(app, wizard)) << "no preview page";
  ClickOn(app, app.FindChild(wizard, "TButton", "&Next >>"));
  ASSERT_NE(app.WaitForForm("TfrmExportCx", "Export - Save"), nullptr);
  const std::string path = app / "passwords.txt";
  HWND edit = nullptr;
  EXPECT_TRUE(
      TAppDriver::WaitFor([&] { return (edit = EditEndingWith(wizard, "passwords.txt")); }));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(TAppDriver::Text(edit), path);

  // The wizard belongs to the main window: a click on that window leaves it
  // above.
  EXPECT_EQ(GetWindow(wizard, GW_OWNER), main);
  TAppDriver::RaiseAsAtAClick(main);
  EXPECT_TRUE(TAppDriver::Above(wizard, main));
  ClickOn(app, app.FindChild(wizard, "TButton", "&Finish"));
  HWND info = app.WaitForDialog("Information");
  ASSERT_NE(info, nullptr) << "no message after Finish";
  EXPECT_EQ(GetWindow(info, GW_OWNER), wizard);
  EXPECT_EQ(app.MessageText(info), "Accounts successfully exported!");
  app.Answer(info);
  EXPECT_TRUE(app.WaitForGone(wizard));
  // The window the wizard came from takes the next key without a click.
  EXPECT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::HasTheKeys(main); }))
      << "foreground " << GetForegroundWindow() << ", focus " << TAppDriver::FocusOf(main);
  ASSERT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "no " << path;
  std::string file;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) file.append(buffer, got);
  CloseHandle(h);
  const char* const accounts[][3] = {{"Mail", "anna", "m41l!"},
                                     {"Router", "admin", "r0uter!"},
                                     {"Intranet", "a.smith", "intr4!"},
                                     {"Online banking", "12345678", "b4nk!"},
                                     {"Card", "4111", "c4rd!"}};
  for (const auto& account : accounts) {
    const std::string values = std::string(account[0]) + "," + account[1] + ",," + account[2];
    EXPECT_NE(file.find(values), std::string::npos) << values << "\n" << file;
  }
  const std::string ini = app / "qx.ini";
  EXPECT_EQ(IniValue(ini, "Export", "Format"), "2");
  EXPECT_EQ(IniValue(ini, "Export", "textPath"), path);
}

// After a modal box closes the window that opened it is the active one and
// takes the next key without a click, under a window manager too (x-display.sh
// runs these cases on an X display with openbox, which gives the focus on its
// own when a window goes). Each case opens a box from the main window and
// answers it; then Ctrl+O, typed on the display without a click, opens
// Options.
TEST(XDisplayEndToEndExport, AfterAModalBoxTheMainWindowTakesTheNextKey) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  struct TCase {
    const char* name;
    std::function<void(TAppDriver&, HWND)> openAndAnswer;
  } const cases[] = {
      {"the export's Information box, then the wizard",
       [](TAppDriver& App, HWND Main) {
         HWND wizard = nullptr;
         groups_e2e::Menu(App, Main, 'F', 'E', [&] {
           return (wizard = App.FindForm("TfrmExportCx", "Export - Select Accounts"));
         });
         ASSERT_NE(wizard, nullptr) << "no wizard";
         ASSERT_TRUE(TextToThePreview(App, wizard)) << "no preview page";
         ClickOn(App, App.FindChild(wizard, "TButton", "&Next >>"));
         ASSERT_NE(App.WaitForForm("TfrmExportCx", "Export - Save"), nullptr);
         ASSERT_TRUE(TAppDriver::WaitFor([&] { return EditEndingWith(wizard, "passwords.txt"); }));
         ClickOn(App, App.FindChild(wizard, "TButton", "&Finish"));
         HWND info = App.WaitForDialog("Information");
         ASSERT_NE(info, nullptr) << "no message after Finish";
         EXPECT_EQ(App.MessageText(info), "Accounts successfully exported!");
         App.Answer(info);
         EXPECT_TRUE(App.WaitForGone(wizard));
       }},
  };
  TAppDriver app;
  groups_e2e::StartOnTheFixture(app, kSettings);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  // The main window has the keys, in the program and on the display, and the
  // window manager has had its say when it has kept them a while.
  const auto hasTheKeys = [&] {
    return TAppDriver::HasTheKeys(main) && TAppDriver::HasTheDisplaysFocus(main);
  };
  const auto keepsTheKeys = [&] {
    return TAppDriver::WaitFor(
        [&] {
          if (!hasTheKeys()) return false;
          TAppDriver::Settle(500);
          return hasTheKeys();
        },
        30000);
  };
  ASSERT_TRUE(keepsTheKeys()) << "after the start: " << TAppDriver::DisplaysFocus(main);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.openAndAnswer(app, main);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(keepsTheKeys()) << "foreground " << GetForegroundWindow() << ", focus "
                                << TAppDriver::FocusOf(main) << ", "
                                << TAppDriver::DisplaysFocus(main);
    ASSERT_TRUE(TAppDriver::TypeOnTheDisplay("ctrl+o")) << "xdotool did not run";
    HWND options = app.WaitForForm("TfrmOptions", "Options");
    ASSERT_NE(options, nullptr) << "Ctrl+O did not reach the main window";
    app.Answer(options, VK_ESCAPE);
  }
}

// The picture: the preview with its masked passwords and the filter panel.
TEST(EndToEndExport, DISABLED_PictureOfThePreview) {
  TAppDriver app;
  HWND main = nullptr, wizard = nullptr;
  ASSERT_TRUE(StartAndOpenTheWizard(app, main, wizard));
  ASSERT_TRUE(TextToThePreview(app, wizard));
  groups_e2e::HoldForThePicture(app);
}

// The picture: the first page with "Text" chosen, its delimiters, the
// qualifier and the note under it.
TEST(EndToEndExport, DISABLED_PictureOfTheTextChoices) {
  TAppDriver app;
  HWND main = nullptr, wizard = nullptr;
  ASSERT_TRUE(StartAndOpenTheWizard(app, main, wizard));
  HWND text = app.FindChild(wizard, "TRadioButton", "Text");
  ASSERT_TRUE(text);
  ClickOn(app, text);
  TAppDriver::WaitFor([&] { return SendMessageA(text, BM_GETCHECK, 0, 0) == BST_CHECKED; });
  groups_e2e::HoldForThePicture(app);
}

}  // namespace export_e2e
