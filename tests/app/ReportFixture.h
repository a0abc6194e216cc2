// The report tests' database: the fixture's groups and accounts replaced by
// Bank and Internet at the top level with Mail inside Internet, and accounts
// with full, empty and null fields, dates, a two-line note and a note of
// blanks (the table allows no empty description: a null one stands for it). The clock stands still
// on 14 March 2026.
#pragma once

#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "DateUtils.h"
#include "ReportHtml.h"

namespace report_tests {

class ReportTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    StoreState.StoredDateFormat = "mm/dd/yyyy";
    OpenFixture();
    Fill();
  }

  static void Run(const std::string& Sql,
                  std::vector<std::pair<const char*, Variant>> Params = {}) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(Sql.c_str());
    for (auto& [name, value] : Params) q->ParamByName(name)->SetValue(value);
    q->ExecSQL();
  }
  static int GroupId(const std::string& Name) {
    return Number("select GroupID from Groups where Name = '" + Name + "'");
  }
  static int AccountId(const std::string& Description) {
    return Number("select PasswordID from Passwords where Description = '" + Description + "'");
  }
  static void AddGroup(const char* Name, int Parent) {
    Run("insert into Groups (Name, Parent) values (:n, :p)",
        {{"n", Variant(AnsiString(Name))}, {"p", Variant(Parent)}});
  }
  // An account; a null pointer is a null field, a date of 0 a null date.
  struct Account {
    const char* Group;
    const char* Description;
    const char* ID;
    const char* ID2;
    const char* Password;
    TDateTime Assign;
    TDateTime Expire;
    const char* URL;
    const char* URL2;
    const char* Email;
    const char* Notes;
  };
  static Variant Text(const char* Value) { return Value ? Variant(AnsiString(Value)) : Null(); }
  static Variant Date(TDateTime Value) { return Value != 0 ? Variant(Value) : Null(); }
  static void AddAccount(const Account& A) {
    Run("insert into Passwords (GroupID, Description, ID, ID2, Password, AssignDate, ExpireDate, "
        "URL, URL2, Email, Notes) values (:g, :d, :i, :i2, :p, :a, :e, :u, :u2, :m, :n)",
        {{"g", Variant(GroupId(A.Group))},
         {"d", Text(A.Description)},
         {"i", Text(A.ID)},
         {"i2", Text(A.ID2)},
         {"p", Text(A.Password)},
         {"a", Date(A.Assign)},
         {"e", Date(A.Expire)},
         {"u", Text(A.URL)},
         {"u2", Text(A.URL2)},
         {"m", Text(A.Email)},
         {"n", Text(A.Notes)}});
  }
  void Fill() {
    DM->qryPasswords->Close();
    Run("delete from History");
    Run("delete from Passwords");
    Run("delete from Groups");
    AddGroup("Internet", 0);
    AddGroup("Bank", 0);
    AddGroup("Mail", GroupId("Internet"));
    const TDateTime none = 0;
    AddAccount({"Bank", "Checking", "acct-1", nullptr, "s3cret", EncodeDate(2024, 1, 15), none,
                "https://bank.example", nullptr, nullptr, "Branch on Main Street\r\nCall first"});
    AddAccount({"Bank", "Savings", "acct-2", "joint", "k3y", none, EncodeDate(2027, 2, 1), nullptr,
                nullptr, "bank@example.com", nullptr});
    AddAccount({"Internet", "Forum", "jo", "", "pw", EncodeDate(2025, 6, 30),
                EncodeDate(2026, 12, 31), "forum.example", "http://x.org/?a=1&b=2",
                "jo@example.com", "   "});
    AddAccount({"Internet", nullptr, nullptr, nullptr, "x", none, none, nullptr, nullptr, nullptr,
                nullptr});
    AddAccount(
        {"Mail", "Webmail", "me", nullptr, "m", none, none, nullptr, nullptr, nullptr, "one line"});
  }

  // Every group and account ticked, every field chosen, colours and date on.
  TReportInput FullInput() {
    TReportInput in;
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText("select PasswordID from Passwords order by PasswordID");
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
      in.SelectedAccountIds +=
          (in.SelectedAccountIds.empty() ? "" : ",") + q->Fields()->Fields(0)->AsString();
    const int internet = GroupId("Internet"), bank = GroupId("Bank"), mail = GroupId("Mail");
    in.SelectedGroupIds = {bank, internet, mail};
    in.Groups = {{internet, {"Internet", 0}}, {bank, {"Bank", 0}}, {mail, {"Mail", internet}}};
    in.ReportFieldFlags.fill(true);
    in.Notes = true;
    in.Title = "Our Accounts";
    in.TextSize = 2;
    return in;
  }

  std::string Report() const { return ReadFileText(folder_ / "report\\report.htm"); }

  TScopedClock clock_{[] { return EncodeDate(2026, 3, 14) + 0.5; }};
};

}  // namespace report_tests
