// The report dialog on a database of 10,000 accounts in 100 groups, against
// one of 1,000 accounts in 10 groups: the dialog opened (the tree of groups
// and accounts built), Next, and Finish writing the tabular report with every
// field and the notes. Prints both times; the last line is their ratio, which
// should stay at 15 or below (ten times the accounts).
#include "Main.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "BenchApplication.h"
#include "BenchClock.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "Forms.h"
#include "Global.h"
#include "ProgramUnits.h"
#include "ReportDialog.h"
#include "ScratchFolder.h"
#include "StartupTable.h"
#include "StoreNotifier.h"
#include "UIService.h"

namespace {

const char* const kPassword = "correct horse";

void Run(const std::string& Sql, std::vector<std::pair<const char*, Variant>> Params = {}) {
  TQuery* q = DM->qryTemp;
  q->Close();
  q->SQL()->SetText(Sql.c_str());
  for (auto& [name, value] : Params) q->ParamByName(name)->SetValue(value);
  q->ExecSQL();
}

void Fill(int Groups, int Accounts) {
  DM->DB->StartTransaction();
  for (int g = 0; g < Groups; ++g)
    Run("insert into Groups (Name, Parent) values (:n, 0)",
        {{"n", Variant(AnsiString("Group " + std::to_string(g)))}});
  TQuery* q = DM->qryTemp;
  q->SQL()->SetText("select GroupID from Groups order by GroupID");
  q->Open();
  std::vector<int> ids;
  for (q->First(); !q->Eof(); q->Next()) ids.push_back(q->Fields()->Fields(0)->AsInteger());
  q->Close();
  for (int i = 0; i < Accounts; ++i) {
    const std::string n = std::to_string(i);
    Run("insert into Passwords (GroupID, Description, ID, Password, AssignDate, URL, Email, "
        "Notes) values (:g, :d, :i, :p, :a, :u, :m, :n)",
        {{"g", Variant(ids[i % ids.size()])},
         {"d", Variant(AnsiString("Account " + n + " at the example shop"))},
         {"i", Variant(AnsiString("user.name" + n))},
         {"p", Variant(AnsiString("Pa55-word-" + n + "-<xyz>&!"))},
         {"a", Variant(EncodeDate(2024, i % 12 + 1, i % 28 + 1))},
         {"u", Variant(AnsiString("https://www.example" + n + ".com/login?a=1&b=2"))},
         {"m", Variant(AnsiString("user" + n + "@mail.example.com"))},
         {"n", Variant(AnsiString("Security question kept elsewhere.\r\nRef " + n + "."))}});
  }
  DM->DB->Commit();
}

// Seconds of the dialog's creation, Next and Finish on a new database of
// Accounts accounts in Groups groups; -1 when the report misses accounts.
double ReportOn(const std::string& Dir, int Groups, int Accounts) {
  const std::string path = Dir + "Report" + std::to_string(Accounts) + ".qxdb";
  CreateNewDatabase(path.c_str(), kPassword, false);
  SetDatabasePath(path.c_str());
  OpenDatabase(*DM, kPassword);
  if (!DM->DB->Connected()) return -1;
  Fill(Groups, Accounts);
  const double start = BenchSeconds();
  TfrmReportHtml* dialog = Create<TfrmReportHtml>(Application);
  const double opened = BenchSeconds();
  dialog->kxButton1Click(nullptr);
  dialog->cmdNextClick(nullptr);
  const double next = BenchSeconds();
  dialog->cmdFinishClick(nullptr);
  const double seconds = BenchSeconds() - start;
  printf("%d accounts: dialog %.3f s, Next %.3f s, Finish %.3f s\n", Accounts, opened - start,
         next - opened, seconds - (next - start));
  dialog->Free();
  CloseDatabase(*DM);
  // Every account row holds its description once.
  FILE* f = fopen(ReportFileName().c_str(), "rb");
  if (!f) return -1;
  std::string html;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) html.append(buffer, got);
  fclose(f);
  int rows = 0;
  for (size_t at = html.find(">Account "); at != std::string::npos;
       at = html.find(">Account ", at + 1))
    ++rows;
  return rows == Accounts ? seconds : -1;
}

}  // namespace

int main() {
  double small = 0, large = 0;
  {
    TBenchApplication app("qxreportbench");
    const std::string& dir = app.dir;
    small = ReportOn(dir, 10, 1000);
    large = ReportOn(dir, 100, 10000);
  }
  if (small <= 0 || large <= 0) {
    fprintf(stderr, "a report did not hold every account\n");
    return 1;
  }
  printf("1,000 accounts in 10 groups: %.3f s\n", small);
  printf("10,000 accounts in 100 groups: %.3f s\n", large);
  printf("%.2f\n", large / small);
  return 0;
}
