// keyloom.exe after an automatic log-in on an account with a password: a
// password generated and put in its place after the question, then three
// accounts created at once in the focused group.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "AppDriver.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "FixtureDatabase.h"
#include "StoreHelpers.h"

// The helpers of the group tree's end-to-end cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
void WithDatabase(const std::string& Path, const std::function<void(TDM*)>& Work);
int Number(const std::string& Sql);
void RememberPassword(const std::string& File, const char* Password);
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

namespace generator_e2e {

namespace e2e = groups_e2e;

std::string Text(const std::string& Sql) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql.c_str());
  q->Open();
  return q->Fields()->Fields(0)->AsString().c_str();
}

struct TFixtureIDs {
  int home = 0, mail = 0, history = 0;
};

// The fixture in the driver's folder, opened by the program with the
// remembered password on Home's "Mail".
TFixtureIDs StartOnMail(TAppDriver& App) {
  const std::string path = App / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  TFixtureIDs ids;
  e2e::WithDatabase(path, [&](TDM*) {
    ids.home = e2e::Number("select GroupID from Groups where Name = 'Home'");
    ids.mail = e2e::Number("select PasswordID from Passwords where Description = 'Mail'");
    ids.history =
        e2e::Number("select count(*) from History where PasswordID = " + std::to_string(ids.mail));
  });
  e2e::RememberPassword(App / "clborr.dll", kFixturePassword);
  App.PutSettings("[Options]\r\nautostart=1\r\nlastnode=" + std::to_string(ids.home) +
                  "\r\nlastgridrow=" + std::to_string(ids.mail) +
                  "\r\n[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\ncheckupdate=0\r\n");
  App.StartOn(path);
  return ids;
}

// The log-in's work has gone back to Mail and put the focus in the quick-find
// box.
bool LoggedInOnMail(HWND Main) { return TAppDriver::WaitForKeys(Main, "TEdit"); }

// Passwords, Generate (Alt+P, G); false when the dialog did not come.
HWND OpenGenerator(TAppDriver& App, HWND Main) {
  HWND box = nullptr;
  e2e::Menu(App, Main, 'P', 'G',
            [&] { return (box = App.FindForm("TfrmGenerator", "Generate Password")) != nullptr; });
  return box;
}

// The window inside Parent that shows Text, whatever its class.
HWND ChildWithText(HWND Parent, const char* Text) {
  struct TSearch {
    const char* Text;
    HWND Found;
  } search{Text, nullptr};
  EnumChildWindows(
      Parent,
      [](HWND Window, LPARAM Param) -> BOOL {
        auto& s = *reinterpret_cast<TSearch*>(Param);
        if (TAppDriver::Text(Window) != s.Text) return TRUE;
        s.Found = Window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

void Click(TAppDriver& App, HWND Box, const char* Button) {
  HWND button = App.FindChild(Box, "TButton", Button);
  ASSERT_NE(button, nullptr) << Button;
  App.Click(button, 10, 10);
}

TEST(EndToEndGenerator, APasswordGeneratedAndThreeAccountsCreated) {
  TAppDriver app;
  const TFixtureIDs ids = StartOnMail(app);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(LoggedInOnMail(main));

  HWND box = OpenGenerator(app, main);
  ASSERT_NE(box, nullptr) << "no generator";
  HWND value = nullptr;
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return (value = ChildWithText(box, "m41l!")) != nullptr; }))
      << "Mail's password not shown";
  Click(app, box, "Create");
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(value) != "m41l!"; }))
      << "nothing generated";
  Click(app, box, "OK");
  HWND question = app.WaitForDialog("Confirm");
  ASSERT_NE(question, nullptr) << "no question";
  const std::string asked = app.MessageText(question);
  EXPECT_EQ(
      asked.rfind("Are you sure you want to replace the current password: \"m41l!\" with ", 0), 0u)
      << asked;
  app.Answer(question);
  ASSERT_TRUE(app.WaitForGone(box));

  // Passwords, then up to the last row, Create Multiple Accounts.
  ASSERT_TRUE(app.OpenMenu(main, 'P')) << "no Passwords menu";
  app.Press(main, VK_UP);
  app.Press(main, VK_RETURN);
  HWND multiple = app.WaitForForm("TfrmCreateMultiple", "Create Multiple Accounts");
  ASSERT_NE(multiple, nullptr) << "no bulk creation";
  // The number of accounts has the focus.
  app.Press(multiple, VK_END);
  app.Press(multiple, VK_BACK);
  app.Type(multiple, "3");
  Click(app, multiple, "Create");
  HWND ask = app.WaitForDialog("Confirm");
  ASSERT_NE(ask, nullptr) << "no question";
  EXPECT_EQ(app.MessageText(ask), "Create 3 accounts?");
  app.Answer(ask);
  HWND done = app.WaitForDialog("Information");
  ASSERT_NE(done, nullptr) << "no closing message";
  EXPECT_EQ(app.MessageText(done), "3 accounts created!");
  app.Answer(done);
  Click(app, multiple, "Close");
  ASSERT_TRUE(app.WaitForGone(multiple));

  ASSERT_TRUE(e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  e2e::WithDatabase(app / "Fixture.qxdb", [&](TDM*) {
    const std::string mail = std::to_string(ids.mail);
    const std::string password = Text("select Password from Passwords where PasswordID = " + mail);
    ASSERT_EQ(password.size(), 6u) << password;
    // Letters and numbers, lower case: the settings' defaults.
    for (char c : password) EXPECT_TRUE(std::islower(c) || std::isdigit(c)) << password;
    EXPECT_EQ(e2e::Number("select count(*) from History where PasswordID = " + mail),
              ids.history + 1);
    EXPECT_EQ(Text("select NewValue from History where PasswordID = " + mail +
                   " and FieldName = 'Password' order by HistoryID Desc"),
              password);
    const std::string home = std::to_string(ids.home);
    for (int k = 1; k <= 3; ++k) {
      SCOPED_TRACE(k);
      const std::string account = "'Account" + std::to_string(k) + "'";
      EXPECT_EQ(e2e::Number("select count(*) from Passwords where GroupID = " + home +
                            " and Description = " + account),
                1);
      EXPECT_EQ(e2e::Number("select count(*) from History, Passwords where History.PasswordID = "
                            "Passwords.PasswordID and Passwords.Description = " +
                            account),
                3);
    }
  });
}

// A description that fits its first numbers but not the last: 254
// characters numbered 1 to 10 make 255 up to 9 and 256 for 10. Nothing is
// written, the user reads that no account was made and why, and the
// dialog stays for a shorter text.
TEST(EndToEndGenerator, ADescriptionTooLongForItsLastNumberCreatesNothing) {
  TAppDriver app;
  const TFixtureIDs ids = StartOnMail(app);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(LoggedInOnMail(main));
  ASSERT_TRUE(app.OpenMenu(main, 'P')) << "no Passwords menu";
  app.Press(main, VK_UP);
  app.Press(main, VK_RETURN);
  HWND multiple = app.WaitForForm("TfrmCreateMultiple", "Create Multiple Accounts");
  ASSERT_NE(multiple, nullptr) << "no bulk creation";
  app.Press(multiple, VK_END);
  app.Press(multiple, VK_BACK);
  app.Type(multiple, "10");
  HWND text = ChildWithText(multiple, "Account");
  ASSERT_NE(text, nullptr) << "no description";
  app.Click(text, 10, 8);
  // The editor's inner window takes the keys.
  HWND inner = nullptr;
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    inner = TAppDriver::FocusOf(multiple);
    return inner && GetParent(inner) == text;
  }));
  app.Press(multiple, VK_END);
  app.Press(multiple, VK_HOME, {VK_SHIFT});
  const std::string description(254, 'd');
  app.Type(multiple, description);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(inner) == description; }))
      << TAppDriver::Text(inner).size();
  Click(app, multiple, "Create");
  HWND ask = app.WaitForDialog("Confirm");
  ASSERT_NE(ask, nullptr) << "no question";
  EXPECT_EQ(app.MessageText(ask), "Create 10 accounts?");
  app.Answer(ask);
  HWND told = app.WaitForDialog("Information");
  ASSERT_NE(told, nullptr) << "nothing said";
  EXPECT_EQ(app.MessageText(told),
            "0 accounts created! The description of account 10 would have 256 characters; a "
            "description holds at most 255.");
  app.Answer(told);
  EXPECT_TRUE(TAppDriver::Visible(multiple));
  Click(app, multiple, "Close");
  ASSERT_TRUE(app.WaitForGone(multiple));
  ASSERT_TRUE(e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  e2e::WithDatabase(app / "Fixture.qxdb", [&](TDM*) {
    EXPECT_EQ(e2e::Number("select count(*) from Passwords where GroupID = " +
                          std::to_string(ids.home) + " and Description Like 'ddd*'"),
              0);
    EXPECT_EQ(e2e::Number("select count(*) from History where NewValue Like 'ddd*'"), 0);
  });
}

// The picture: the generator over the main window, showing a new value.
TEST(EndToEndGenerator, DISABLED_PictureOfTheGenerator) {
  TAppDriver app;
  StartOnMail(app);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(LoggedInOnMail(main));
  HWND box = OpenGenerator(app, main);
  ASSERT_NE(box, nullptr);
  HWND value = nullptr;
  ASSERT_TRUE(
      TAppDriver::WaitFor([&] { return (value = ChildWithText(box, "m41l!")) != nullptr; }));
  Click(app, box, "Create");
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(value) != "m41l!"; }));
  for (int i = 0; i < 600 && app.Running(); ++i) TAppDriver::Settle(100);
}

}  // namespace generator_e2e
