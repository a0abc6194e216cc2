// keyloom.exe after an automatic log-in: the quick find of a word in one
// account's notes, that account deleted with the Delete key, and a new
// account typed into the grid after Insert.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "DateUtils.h"
#include "FixtureDatabase.h"
#include "FormatSettings.h"
#include "Global.h"
#include "StoreHelpers.h"

// The helpers of the group tree's end-to-end cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
void WithDatabase(const std::string& Path, const std::function<void(TDM*)>& Work);
int Number(const std::string& Sql);
void Exec(const std::string& Sql);
void RememberPassword(const std::string& File, const char* Password);
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

namespace {

namespace e2e = groups_e2e;

bool Within(const std::function<bool()>& Condition) { return TAppDriver::WaitFor(Condition); }

// The window class of the window that has the keyboard focus in Main's thread.
std::string FocusClass(HWND Main) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  char name[128] = {};
  if (GetGUIThreadInfo(GetWindowThreadProcessId(Main, nullptr), &info) && info.hwndFocus)
    GetClassNameA(info.hwndFocus, name, sizeof name);
  return name;
}

// The fixture with a word in Online banking's notes, after an automatic
// log-in (no warning, no update check); Bank and Banking read on it. Not
// going back to the last group: the log-in's work then runs on a tick that a
// busy machine may give only after the quick find, and it would take the
// window back to that group and the focus to the quick-find box.
void StartOnTheFixture(TAppDriver& App, const std::string& Path, int& Bank, int& Banking) {
  MakeFixtureDatabase(Path);
  e2e::WithDatabase(Path, [&](TDM*) {
    e2e::Exec("update Passwords set Notes = 'the zebra code' where Description = 'Online banking'");
    Bank = e2e::Number("select GroupID from Groups where Name = 'Bank'");
    Banking = e2e::Number("select PasswordID from Passwords where Description = 'Online banking'");
    EXPECT_GT(
        e2e::Number("select count(*) from History where PasswordID = " + std::to_string(Banking)),
        0);
  });
  e2e::RememberPassword(App / "clborr.dll", kFixturePassword);
  App.PutSettings(
      "[Options]\r\nautostart=1\r\nlastnode=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
      "[Updates]\r\ncheckupdate=0\r\n");
  App.StartOn(Path);
}

// What the deleting cases start from: the window on Bank after the quick
// find of the word typed into its box, Delete pressed on Online banking and
// the question shown.
struct TDeleteAsked {
  std::string path;  // the database
  int bank = 0, banking = 0;
  HWND main = nullptr, bar = nullptr, question = nullptr;
};

void AskToDeleteTheZebra(TAppDriver& App, TDeleteAsked& Asked) {
  Asked.path = App / "Fixture.qxdb";
  StartOnTheFixture(App, Asked.path, Asked.bank, Asked.banking);
  HWND main = Asked.main = App.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  HWND bar = Asked.bar = App.FindChild(main, "TColoredSizeGripSB");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, "TEdit")) << FocusClass(main);
  App.Type(main, "zebra");
  App.Press(main, VK_RETURN);
  ASSERT_TRUE(Within([&] { return TAppDriver::Text(bar).find(" in Bank") != std::string::npos; }))
      << TAppDriver::Text(bar);
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, "TkxGridSite")) << FocusClass(main);
  App.Press(main, VK_DELETE);
  Asked.question = App.WaitForDialog("Confirm");
  ASSERT_NE(Asked.question, nullptr) << "no question";
}

// The window class of a text cell's editor in the grid (its inner edit).
const char kCellEditor[] = "TkxCustomInnerTextEdit";

TEST(EndToEndAccounts, QuickFindDeleteANewAccountTypedIntoTheGridAndFind) {
  TAppDriver app;
  TDeleteAsked asked;
  AskToDeleteTheZebra(app, asked);
  if (HasFatalFailure()) return;
  const int bank = asked.bank, banking = asked.banking;
  HWND main = asked.main, bar = asked.bar, question = asked.question;
  EXPECT_EQ(app.MessageText(question),
            "Are you sure you want to delete the selected password account(s)?");
  app.Answer(question);
  ASSERT_TRUE(Within([&] {
    return TAppDriver::Text(bar).find(" 1 item in Bank") != std::string::npos;
  })) << TAppDriver::Text(bar);

  ASSERT_TRUE(TAppDriver::WaitForKeys(main, "TkxGridSite")) << FocusClass(main);
  app.Press(main, VK_INSERT);
  ASSERT_TRUE(Within([&] {
    return TAppDriver::Text(bar).find(" 2 items in Bank") != std::string::npos;
  })) << TAppDriver::Text(bar);
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, kCellEditor)) << FocusClass(main);
  app.Type(main, "Bank");
  app.Press(main, VK_RETURN);
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, "TkxGridSite")) << FocusClass(main);

  // The Find dialog: "Bank" searched, then Enter in its list goes there.
  app.Press(main, 'F', {VK_CONTROL});
  HWND box = app.WaitForForm("TfrmFind", "Find");
  ASSERT_NE(box, nullptr) << "no Find dialog";
  HWND found = app.FindChild(box, "TStatusBar");
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(TAppDriver::WaitForKeys(box, "TEdit")) << FocusClass(box);
  app.Type(box, "Bank");
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(Within([&] {
    const std::string text = TAppDriver::Text(found);
    return text.find(" found") != std::string::npos && text != " 0 accounts found";
  })) << TAppDriver::Text(found);
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(app.WaitForGone(box));

  ASSERT_TRUE(e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  const AnsiString today =
      FormatDateTime(StoredDatePatternFor(FormatSettings().ShortDateFormat), Date());
  e2e::WithDatabase(asked.path, [&](TDM*) {
    EXPECT_EQ(
        e2e::Number("select count(*) from Passwords where PasswordID = " + std::to_string(banking)),
        0);
    EXPECT_EQ(
        e2e::Number("select count(*) from History where PasswordID = " + std::to_string(banking)),
        0);
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(
        "select Description, GroupID, AssignDate from Passwords where PasswordID = "
        "(select max(PasswordID) from Passwords)");
    q->Open();
    EXPECT_EQ(q->FieldByName("Description")->AsString(), "Bank");
    EXPECT_EQ(q->FieldByName("GroupID")->AsInteger(), bank);
    EXPECT_EQ(q->FieldByName("AssignDate")->AsString(), today);
    EXPECT_EQ(e2e::Number("select count(*) from Passwords"), 5);
  });
}

// Delete answered with Enter and Insert pressed at once, as a person typing
// ahead of a busy program: the grid's focus, given back once the question has
// gone, must leave the new account's editor where it is, or the description
// typed next goes to the grid instead.
TEST(EndToEndAccounts, ANewAccountAddedAtOnceAfterADeleteKeepsItsEditor) {
  TAppDriver app;
  TDeleteAsked asked;
  AskToDeleteTheZebra(app, asked);
  if (HasFatalFailure()) return;
  const int bank = asked.bank, banking = asked.banking;
  HWND main = asked.main, bar = asked.bar;
  app.PressAtOnce(asked.question, {VK_RETURN, VK_INSERT});
  ASSERT_TRUE(Within([&] {
    return TAppDriver::Text(bar).find(" 2 items in Bank") != std::string::npos;
  })) << TAppDriver::Text(bar);
  // Quiet: whatever the program had pending after the question runs now.
  TAppDriver::Settle(500);
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, kCellEditor)) << FocusClass(main);
  app.Type(main, "Travel");
  app.Press(main, VK_RETURN);
  ASSERT_TRUE(TAppDriver::WaitForKeys(main, "TkxGridSite")) << FocusClass(main);

  ASSERT_TRUE(e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
  e2e::WithDatabase(asked.path, [&](TDM*) {
    EXPECT_EQ(
        e2e::Number("select count(*) from Passwords where PasswordID = " + std::to_string(banking)),
        0);
    EXPECT_EQ(e2e::Number("select count(*) from Passwords where Description = 'Travel' and "
                          "GroupID = " +
                          std::to_string(bank)),
              1);
    EXPECT_EQ(e2e::Number("select count(*) from Passwords"), 5);
  });
}

}  // namespace
