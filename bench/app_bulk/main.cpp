// Bulk account creation: 1,000 accounts with an ID and a password of 12
// random characters each, made by the dialog's Create into an empty database
// and into one that already holds 20,000 accounts. Prints accounts per second
// for both; the last line is the ratio of the second time to the first, which
// should stay at 1.5 or below (reading back the new id and writing the
// history must not grow with the table).
#include "Main.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "BenchDatabase.h"
#include "BenchMainWindow.h"
#include "CreateMultiple.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "Forms.h"
#include "Global.h"
#include "ProgramUnits.h"
#include "StartupTable.h"
#include "StoreHelpers.h"
#include "StoreNotifier.h"
#include "UIService.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPassword = "correct horse";
const int kCreated = 1000;
const int kHeld = 20000;

// Held accounts in a second group, with one history row each as the
// program's own accounts have.
void Fill(int Accounts) {
  DM->DB->StartTransaction();
  BenchExec("insert into Groups (Name, Parent) values ('Held', 0)");
  const int group = BenchNumber("select max(GroupID) from Groups");
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(
      "insert into Passwords (GroupID, Description, ID, Password, AssignDate) values (:g, :d, :i, "
      ":p, :a)");
  TOwned<TQuery> h = CreateOwned<TQuery>(Application);
  h->SetDatabaseName(DatabaseAlias());
  h->SQL()->SetText(
      "insert into History (GroupID, PasswordID, DateChange, FieldName, OldValue, NewValue) "
      "values (:g, :id, :a, 'Password', '', :p)");
  for (int i = 0; i < Accounts; ++i) {
    const std::string n = std::to_string(i);
    q->ParamByName("g")->SetAsInteger(group);
    q->ParamByName("d")->SetAsString("Held account " + n);
    q->ParamByName("i")->SetAsString("user" + n);
    q->ParamByName("p")->SetAsString("Pa55-" + n);
    q->ParamByName("a")->SetAsDateTime(44000 + i % 900);
    q->ExecSQL();
    h->ParamByName("g")->SetAsInteger(group);
    h->ParamByName("id")->SetAsInteger(i + 1);
    h->ParamByName("a")->SetAsDateTime(44000 + i % 900);
    h->ParamByName("p")->SetAsString("Pa55-" + n);
    h->ExecSQL();
  }
  DM->DB->Commit();
}

// Seconds the dialog's Create takes for kCreated accounts in a new group of
// the database at Path, which already holds Held accounts; -1 on failure.
double TimeCreation(const std::string& Path, int Held, TScriptedUIService& UI) {
  CreateNewDatabase(Path.c_str(), kPassword, false);
  SetDatabasePath(Path.c_str());
  OpenDatabase(*DM, kPassword);
  if (!DM->DB->Connected()) return -1;
  if (Held) Fill(Held);
  BenchExec("insert into Groups (Name, Parent) values ('Bulk', 0)");
  const int group = BenchNumber("select max(GroupID) from Groups");
  DM->qryGroups->Close();
  DM->qryGroups->Open();
  LocateGroup(group);
  LoadGroupPasswords();

  TfrmCreateMultiple* box = Create<TfrmCreateMultiple>(Application);
  box->Show();
  Application->ProcessMessages();
  box->SpinNumAccounts->SetValue(kCreated);
  box->Secure.SpinSecureLength->SetValue(12);
  box->cboID->SetItemIndex(0);
  box->cboPassword->SetItemIndex(0);
  UI.Clear();
  UI.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  const auto t0 = Clock::now();
  box->cmdCreate->Click();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  box->Free();
  const int made =
      BenchNumber("select count(*) from Passwords where GroupID = " + std::to_string(group));
  const int rows =
      BenchNumber("select count(*) from History where GroupID = " + std::to_string(group));
  CloseDatabase(*DM);
  if (made != kCreated || rows != 3 * kCreated) {
    fprintf(stderr, "%d accounts and %d history rows made, not %d and %d\n", made, rows, kCreated,
            3 * kCreated);
    return -1;
  }
  return seconds;
}

}  // namespace

int main() {
  double empty = -1, full = -1;
  {
    TBenchMainWindow window("app_bulk_bench");
    empty = TimeCreation(window.Dir() + "Empty.qxdb", 0, window.ui);
    full = empty < 0 ? -1 : TimeCreation(window.Dir() + "Full.qxdb", kHeld, window.ui);
  }
  if (empty <= 0 || full <= 0) return 1;
  printf("empty database: %d accounts in %.2f s, %.0f accounts per second\n", kCreated, empty,
         kCreated / empty);
  printf("with %d accounts: %d accounts in %.2f s, %.0f accounts per second\n", kHeld, kCreated,
         full, kCreated / full);
  printf("%.2f\n", full / empty);
  return 0;
}
