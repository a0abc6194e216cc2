// keyloom.exe after an automatic log-in: a comma-separated file imported
// through File, Import Passwords, Import File, the system's open dialog and
// the three steps of the wizard, the lists chosen by keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
void StartOnTheFixture(TAppDriver& App, const std::string& Settings);
void HoldForThePicture(TAppDriver& App);
}  // namespace groups_e2e

namespace import_e2e {

namespace e2e = groups_e2e;

// The last line's group would widen a statement that pasted it in; the first
// line has no double quote, so no qualifier is guessed.
const char kFile[] =
    "Travel,Train,tr41n\r\n"
    "Home,Printer,pr1nt\r\n"
    "x\" OR \"1\"=\"1,Odd,0dd\r\n";

// The count a query on the open database gives with the text parameter :n.
int CountWith(const char* Sql, const char* Value) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql);
  q->ParamByName("n")->SetAsString(Value);
  q->Open();
  return q->Fields()->Fields(0)->AsInteger();
}

// The visible drop-down lists of the wizard's step 2, left column first,
// each column from the top: the table's order.
std::vector<HWND> ShownLists(HWND Wizard) {
  std::vector<HWND> lists;
  EnumChildWindows(
      Wizard,
      [](HWND Child, LPARAM Data) -> BOOL {
        char name[64] = {};
        GetClassNameA(Child, name, sizeof name);
        if (std::string(name) == "TComboBox" && IsWindowVisible(Child))
          reinterpret_cast<std::vector<HWND>*>(Data)->push_back(Child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&lists));
  std::sort(lists.begin(), lists.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return std::pair(ra.left, ra.top) < std::pair(rb.left, rb.top);
  });
  return lists;
}

// Starts on the fixture, writes the file beside the program and brings the
// wizard to step 2 on it; the wizard with its eleven lists, or nullptr.
HWND WizardAtStepTwo(TAppDriver& App, HWND& Main, std::vector<HWND>& Lists,
                     const std::string& File = kFile) {
  e2e::StartOnTheFixture(App,
                         "lastnode=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\n"
                         "checkupdate=0\r\n");
  App.PutFile("import.txt", File);
  Main = App.WaitForForm("TfrmMain", " Keyloom - Fixture");
  if (!Main) return nullptr;
  // File, Import Passwords, Import File.
  HWND dialog = nullptr;
  if (App.OpenMenu(Main, 'F') && App.OpenSubmenu(Main, 'I')) {
    App.Press(Main, 'I');
    dialog = App.WaitForDialog("Import File");
  }
  if (!dialog) {
    ADD_FAILURE() << "no open dialog";
    return nullptr;
  }
  App.AnswerFileDialog(dialog, App / "import.txt");
  HWND wizard = App.WaitForForm("TfrmImport", "Import - Step 1");
  if (!wizard) {
    ADD_FAILURE() << "no wizard";
    return nullptr;
  }
  HWND next = App.FindChild(wizard, "TButton", "&Next >>");
  App.Click(next, 10, 10);
  if (!TAppDriver::WaitFor([&] { return TAppDriver::Text(wizard) == "Import - Step 2"; })) {
    ADD_FAILURE() << TAppDriver::Text(wizard);
    return nullptr;
  }
  Lists = ShownLists(wizard);
  if (Lists.size() != 11u) {
    ADD_FAILURE() << Lists.size() << " lists at step 2";
    return nullptr;
  }
  return wizard;
}

// Group, description and password chosen by keys in the first three lists,
// then Next, Finish, and the report answered; the report's text. The main
// window takes the keys again when the wizard has gone.
std::string MapThreeAndFinish(TAppDriver& App, HWND Main, HWND Wizard,
                              const std::vector<HWND>& Lists) {
  for (int i = 0; i < 12 && TAppDriver::FocusOf(Wizard) != Lists[0]; ++i) {
    const HWND before = TAppDriver::FocusOf(Wizard);
    App.Press(Wizard, VK_TAB);
    TAppDriver::WaitFor([&] { return TAppDriver::FocusOf(Wizard) != before; }, 30000);
  }
  EXPECT_EQ(TAppDriver::FocusOf(Wizard), Lists[0]);
  for (int list = 0; list < 3; ++list) {
    for (int i = 0; i <= list; ++i) App.Press(Wizard, VK_DOWN);
    const std::string field = "Field " + std::to_string(list + 1);
    EXPECT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(Lists[list]) == field; }))
        << TAppDriver::Text(Lists[list]);
    App.Press(Wizard, VK_TAB);
    EXPECT_TRUE(
        TAppDriver::WaitFor([&] { return TAppDriver::FocusOf(Wizard) == Lists[list + 1]; }, 30000));
  }
  EXPECT_EQ(TAppDriver::FocusOf(Wizard), Lists[3]);
  App.Click(App.FindChild(Wizard, "TButton", "&Next >>"), 10, 10);
  if (!TAppDriver::WaitFor([&] { return TAppDriver::Text(Wizard) == "Import - Finish"; })) {
    ADD_FAILURE() << TAppDriver::Text(Wizard);
    return "";
  }
  App.Click(App.FindChild(Wizard, "TButton", "Finish"), 10, 10);
  HWND done = App.WaitForDialog("Information");
  if (!done) {
    ADD_FAILURE() << "no report";
    return "";
  }
  const std::string text = App.MessageText(done);
  App.Answer(done);
  EXPECT_TRUE(App.WaitForGone(Wizard));
  EXPECT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::HasTheKeys(Main); }))
      << "foreground " << GetForegroundWindow() << ", focus " << TAppDriver::FocusOf(Main);
  return text;
}

// File imported with the first three columns mapped, then File, Exit; the
// report's text ("" when a step failed).
std::string ImportAndExit(TAppDriver& App, const std::string& File) {
  HWND main = nullptr;
  std::vector<HWND> lists;
  HWND wizard = WizardAtStepTwo(App, main, lists, File);
  if (!wizard) return "";
  const std::string report = MapThreeAndFinish(App, main, wizard, lists);
  EXPECT_TRUE(e2e::Menu(App, main, 'F', 'X', [&] { return !App.Running(); }));
  EXPECT_EQ(App.WaitForExit(), 0);
  return report;
}

TEST(EndToEndImportText, AFileIsImportedThroughTheWizard) {
  TAppDriver app;
  ASSERT_EQ(ImportAndExit(app, kFile), "3 rows imported!");

  e2e::WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    const auto count = CountWith;
    auto accounts = [&](const char* Group) {
      return count(
          "select count(*) from Passwords where GroupID in (select GroupID from Groups where "
          "Name = :n)",
          Group);
    };
    // The group of the named account.
    auto groupOf = [](const char* Description) {
      TOwned<TQuery> q = CreateOwned<TQuery>(Application);
      q->SetDatabaseName(DatabaseAlias());
      q->SQL()->SetText(
          "select Name from Groups where GroupID in (select GroupID from Passwords where "
          "Description = :d)");
      q->ParamByName("d")->SetAsString(Description);
      q->Open();
      return std::string(q->Fields()->Fields(0)->AsString());
    };
    // The fixture's four groups ("Cards" added) and two new ones.
    EXPECT_EQ(e2e::Number("select count(*) from Groups"), 6);
    EXPECT_EQ(count("select count(*) from Groups where Name = :n", "Travel"), 1);
    EXPECT_EQ(count("select count(*) from Groups where Name = :n", "x\" OR \"1\"=\"1"), 1);
    EXPECT_EQ(groupOf("Train"), "Travel");
    EXPECT_EQ(groupOf("Printer"), "Home");
    EXPECT_EQ(groupOf("Odd"), "x\" OR \"1\"=\"1");
    EXPECT_EQ(count("select count(*) from Passwords where Password = :n", "pr1nt"), 1);
    EXPECT_EQ(accounts("Travel"), 1);
    EXPECT_EQ(accounts("x\" OR \"1\"=\"1"), 1);
    EXPECT_EQ(accounts("Home"), 3);
    EXPECT_EQ(accounts("Work"), 1);
    EXPECT_EQ(accounts("Bank"), 2);
    EXPECT_EQ(accounts("Cards"), 0);
  });
}

// A file as a common writer makes it by default: UTF-8 without a mark, and
// its first quoted field (a separator and a line break inside) below thirty
// lines without quotes. Every record becomes one account with its text; a
// letter the code page lacks becomes "?", as typed text does.
TEST(EndToEndImportText, AWritersFileIsReadWholeAndInItsCharset) {
  std::string file;
  for (int i = 1; i <= 30; ++i)
    file += "Writer,Item " + std::to_string(i) + ",p" + std::to_string(i) + "\r\n";
  file +=
      "Writer,\"Mail, main\r\nat home\",p31\r\nWriter,Caf\xC3\xA9 \xC5\x81\xC3\xB3"
      "d\xC5\xBA,p32\r\n";
  TAppDriver app;
  ASSERT_EQ(ImportAndExit(app, file), "32 rows imported!");

  e2e::WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    const auto count = CountWith;
    // The fixture's four groups ("Cards" added) and Writer alone.
    EXPECT_EQ(e2e::Number("select count(*) from Groups"), 5);
    EXPECT_EQ(count("select count(*) from Passwords where GroupID in (select GroupID from Groups "
                    "where Name = :n)",
                    "Writer"),
              32);
    EXPECT_EQ(count("select count(*) from Passwords where Description = :n and Password = 'p31'",
                    "Mail, main\r\nat home"),
              1);
    EXPECT_EQ(count("select count(*) from Passwords where Description = :n and Password = 'p32'",
                    "Caf\xE9 ?\xF3"
                    "d?"),
              1);
  });
}

// A tab-separated UTF-8 file whose first field is a quoted note of lines
// with commas: the tabs are found in its first record, and an emoji becomes
// one "?".
TEST(EndToEndImportText, ATabFileWithAQuotedNoteFirstKeepsItsColumns) {
  const std::string file =
      "\"Notes, old\r\nand new\"\tSmile \xF0\x9F\x98\x80\tp1\r\n"
      "Tabbed\tPlain\tp2\r\n";
  TAppDriver app;
  ASSERT_EQ(ImportAndExit(app, file), "2 rows imported!");

  e2e::WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    const auto count = CountWith;
    auto accounts = [&](const char* Group) {
      return count(
          "select count(*) from Passwords where GroupID in (select GroupID from Groups where "
          "Name = :n)",
          Group);
    };
    EXPECT_EQ(accounts("Notes, old\r\nand new"), 1);
    EXPECT_EQ(accounts("Tabbed"), 1);
    EXPECT_EQ(count("select count(*) from Passwords where Description = :n and Password = 'p1'",
                    "Smile ?"),
              1);
    EXPECT_EQ(
        count("select count(*) from Passwords where Description = :n and Password = 'p2'", "Plain"),
        1);
  });
}

// Blank lines (an empty one, one of separators only, one of blanks) hold no
// account: the two records alone are imported and counted, and no group the
// user never named appears.
TEST(EndToEndImportText, BlankLinesAreNeitherImportedNorCounted) {
  const std::string file =
      "Travel,Train,tr41n\r\n"
      "\r\n"
      " , ,\r\n"
      "Home,Printer,pr1nt\r\n"
      "   \r\n";
  TAppDriver app;
  ASSERT_EQ(ImportAndExit(app, file), "2 rows imported!");

  e2e::WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    // The fixture's four groups ("Cards" added) and Travel.
    EXPECT_EQ(e2e::Number("select count(*) from Groups"), 5);
    EXPECT_EQ(CountWith("select count(*) from Groups where Name = :n", "Imported Passwords"), 0);
    EXPECT_EQ(e2e::Number("select count(*) from Passwords where Description Is Null or "
                          "Description = ''"),
              0);
    EXPECT_EQ(CountWith("select count(*) from Passwords where Description = :n", "Train"), 1);
    EXPECT_EQ(CountWith("select count(*) from Passwords where Description = :n", "Printer"), 1);
  });
}

// Generated passwords may begin with a double quote. A quote that opens no
// well-formed field (closed, then the delimiter or the line's end) is text
// of its line: every account is imported with its password as it stands,
// comma- or tab-separated, and a note quoted over two lines still imports.
// The tab file begins with a blank line: its first record decides.
TEST(EndToEndImportText, PasswordsBeginningWithAQuoteSwallowNoLine) {
  const struct {
    const char* what;
    std::string text;
    const char* report;
  } files[] = {
      {"commas", "Bank,anna,\"x9!q\r\nMail,bob,p4ss\r\nShop,carl,\"zz\r\nWeb,dan,w3b\r\n",
       "4 rows imported!"},
      // A later password that ends with a quote closes nothing either.
      {"closing", "Bank,anna,\"x9!q\r\nMail,bob,p4ss\"\r\nWeb,dan,w3b\r\n", "3 rows imported!"},
      {"tabs",
       "\r\nBank\tanna\t\"x9!q\r\nMail\tbob\tp4ss\r\nNotes\t\"two\r\nlines\"\tn0tes\r\n"
       "Shop\tcarl\t\"zz\r\nWeb\tdan\tw3b\r\n",
       "5 rows imported!"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    TAppDriver app;
    ASSERT_EQ(ImportAndExit(app, f.text), f.report);
    const bool tabs = std::string(f.what) == "tabs";
    const bool closing = std::string(f.what) == "closing";
    e2e::WithDatabase(app / "Fixture.qxdb", [&](TDM*) {
      auto passwordOf = [](const char* Description) {
        TOwned<TQuery> q = CreateOwned<TQuery>(Application);
        q->SetDatabaseName(DatabaseAlias());
        q->SQL()->SetText("select Password from Passwords where Description = :d");
        q->ParamByName("d")->SetAsString(Description);
        q->Open();
        return q->RecordCount() == 1 ? std::string(q->Fields()->Fields(0)->AsString())
                                     : std::to_string(q->RecordCount()) + " accounts";
      };
      EXPECT_EQ(passwordOf("anna"), "\"x9!q");
      EXPECT_EQ(passwordOf("bob"), closing ? "p4ss\"" : "p4ss");
      if (!closing) {
        EXPECT_EQ(passwordOf("carl"), "\"zz");
      }
      EXPECT_EQ(passwordOf("dan"), "w3b");
      if (tabs) {
        EXPECT_EQ(passwordOf("two\r\nlines"), "n0tes");
      }
    });
  }
}

// The picture: the wizard at step 2 with the preview and the lists.
TEST(EndToEndImportText, DISABLED_PictureOfTheSecondStep) {
  TAppDriver app;
  HWND main = nullptr;
  std::vector<HWND> lists;
  HWND wizard = WizardAtStepTwo(app, main, lists);
  ASSERT_NE(wizard, nullptr);
  for (int list = 0; list < 3; ++list) SendMessageA(lists[list], CB_SETCURSEL, list + 1, 0);
  e2e::HoldForThePicture(app);
}

}  // namespace import_e2e
