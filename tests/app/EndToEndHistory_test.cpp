// keyloom.exe after an automatic log-in: the history viewer opened from the
// View menu, its list exported as text and every row deleted, then the
// access log viewed and cleared.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "DataModule.h"

// The helpers of the group tree's end-to-end cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
void WithDatabase(const std::string& Path, const std::function<void(TDM*)>& Work);
int Number(const std::string& Sql);
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
void StartOnTheFixture(TAppDriver& App, const std::string& Settings);
void HoldForThePicture(TAppDriver& App);
}  // namespace groups_e2e
namespace startup_e2e {
std::string FileText(const std::string& Path);
}  // namespace startup_e2e

namespace history_e2e {

namespace e2e = groups_e2e;

const char kSettings[] = "[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\ncheckupdate=0\r\n";
const char kLog[] =
    "12/01/2026 09:00:00 Fixture ... success\r\n"
    "12/01/2026 09:10:00 Fixture ... failed\r\n"
    "12/02/2026 08:00:00 Fixture ... failed\r\n"
    "12/02/2026 08:01:00 Fixture ... success\r\n";

size_t Count(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// The "Log" viewer over the main window, opened by Edit, View Access Log.
HWND OpenLog(TAppDriver& App, HWND Main) {
  HWND log = nullptr;
  e2e::Menu(App, Main, 'E', 'A', [&] { return (log = App.FindForm("TfrmLog", "Log")) != nullptr; });
  return log;
}

TEST(EndToEndHistory, HistoryExportedAndDeletedThenTheLogCleared) {
  TAppDriver app;
  app.PutFile("log.txt", kLog);
  int rows = 0;
  std::string path = app / "Fixture.qxdb";
  e2e::StartOnTheFixture(app, kSettings);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open by itself";

  // View, History...: the fifth item.
  ASSERT_TRUE(app.OpenMenu(main, 'V')) << "no View menu";
  for (int i = 0; i < 4; ++i) app.Press(main, VK_DOWN);
  app.Press(main, VK_RETURN);
  HWND history = app.WaitForForm("TfrmHistory", "Account History");
  ASSERT_NE(history, nullptr) << "no history viewer";

  // File, Export, As Text.
  const std::string text = app / "history.txt";
  ASSERT_TRUE(app.OpenMenu(history, 'F')) << "no File menu";
  ASSERT_TRUE(app.OpenSubmenu(history, VK_RETURN)) << "no Export menu";
  app.Press(history, VK_RETURN);
  HWND save = app.WaitForDialog(nullptr);
  ASSERT_NE(save, nullptr) << "no save dialog";
  app.AnswerFileDialog(save, text);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return !startup_e2e::FileText(text).empty(); }))
      << "nothing exported";

  // Ctrl+A, Delete, Yes.
  app.Press(history, 'A', {VK_CONTROL});
  app.Press(history, VK_DELETE);
  HWND question = app.WaitForDialog(nullptr);
  ASSERT_NE(question, nullptr) << "no question";
  EXPECT_EQ(app.MessageText(question),
            "Are you sure you want to delete the selected history record(s)?");
  app.Answer(question, VK_RETURN);

  // File, Exit of the viewer.
  ASSERT_TRUE(app.OpenMenu(history, 'F')) << "no File menu";
  app.Press(history, 'X');
  EXPECT_TRUE(app.WaitForGone(history));

  // Edit, View Access Log..., Clear Log, OK, Close.
  HWND log = OpenLog(app, main);
  ASSERT_NE(log, nullptr) << "no log viewer";
  HWND clear = app.FindChild(log, "TButton", "Clear Log");
  ASSERT_NE(clear, nullptr);
  app.Click(clear, 10, 10);
  HWND ask = app.WaitForDialog(nullptr);
  ASSERT_NE(ask, nullptr) << "no question";
  EXPECT_EQ(app.MessageText(ask), "Clear the Log?");
  app.Answer(ask, VK_RETURN);
  HWND close = app.FindChild(log, "TButton", "Close");
  ASSERT_NE(close, nullptr);
  app.Click(close, 10, 10);
  EXPECT_TRUE(app.WaitForGone(log));

  ASSERT_TRUE(e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  // The export holds every history row, its values apart by tabs.
  const std::string exported = startup_e2e::FileText(text);
  EXPECT_GE(Count(exported, "\t"), 5u) << exported;
  EXPECT_NE(exported.find("Online banking\t"), std::string::npos) << exported;
  EXPECT_NE(exported.find("\tc4rd!"), std::string::npos) << exported;
  e2e::WithDatabase(path, [&](TDM*) { rows = e2e::Number("select count(*) from History"); });
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(startup_e2e::FileText(app / "log.txt"), "");
}

// Keeps the program with the log viewer open for a picture taken from outside.
TEST(EndToEndHistory, DISABLED_PictureOfTheLog) {
  TAppDriver app;
  app.PutFile("log.txt", kLog);
  e2e::StartOnTheFixture(app, kSettings);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(OpenLog(app, main), nullptr);
  e2e::HoldForThePicture(app);
}

}  // namespace history_e2e
