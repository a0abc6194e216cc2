// Deleting a deep branch of groups: a chain of 10,000 and then of 100,000
// groups, each the only child of the one before, with an account in the
// deepest, deleted from its top by Groups, Delete, Yes on the main window,
// beside a group that stays: first with the chain collapsed under its top,
// then with every level expanded (Groups, Expand All). Prints the seconds of
// each delete; the last line is the 100,000-level figure, expanded.
#include "Main.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "BenchDatabase.h"
#include "BenchMainWindow.h"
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

// The group "Kept" with an account, and a chain of Depth groups under the
// top group "Deep" with an account in the last; answers Deep's GroupID.
int Fill(int Depth) {
  DM->DB->StartTransaction();
  BenchExec("insert into Groups (Name, Parent) values ('Kept', 0)");
  BenchExec("insert into Passwords (GroupID, Description, Password) values (" +
            std::to_string(BenchNumber("select max(GroupID) from Groups")) + ", 'Kept', 'p')");
  TOwned<TQuery> insert = CreateOwned<TQuery>(Application);
  insert->SetDatabaseName(DatabaseAlias());
  insert->SQL()->SetText("insert into Groups (Name, Parent) values (:n, :p)");
  int parent = 0, top = 0;
  for (int level = 0; level <= Depth; ++level) {
    insert->ParamByName("n")->SetAsString(("Level " + std::to_string(level)).c_str());
    insert->ParamByName("p")->SetAsInteger(parent);
    insert->ExecSQL();
    parent = BenchNumber("select max(GroupID) from Groups");
    if (!level) top = parent;
  }
  BenchExec("insert into Passwords (GroupID, Description, Password) values (" +
            std::to_string(parent) + ", 'Deepest', 'p')");
  DM->DB->Commit();
  return top;
}

// Seconds the delete of a chain of Depth levels takes; -1 on failure.
double TimeDelete(const std::string& Path, int Depth, bool Expanded, TScriptedUIService& UI) {
  CreateNewDatabase(Path.c_str(), kPassword, false);
  SetDatabasePath(Path.c_str());
  OpenDatabase(*DM, kPassword);
  if (!DM->DB->Connected()) return -1;
  const int top = Fill(Depth);
  DM->qryGroups->Close();
  DM->qryGroups->Open();
  frmMain->Show();
  Application->ProcessMessages();
  if (Expanded) frmMain->mnuGroupsExpandAll->Click();
  LocateGroup(top);
  Application->ProcessMessages();
  UI.Clear();
  UI.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  const auto t0 = Clock::now();
  frmMain->mnuGroupsDelete->Click();
  Application->ProcessMessages();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const int groups = BenchNumber("select count(*) from Groups");
  const int accounts = BenchNumber("select count(*) from Passwords");
  frmMain->Hide();
  CloseDatabase(*DM);
  if (groups != 1 || accounts != 1) {
    fprintf(stderr, "%d groups and %d accounts left, not 1 and 1\n", groups, accounts);
    return -1;
  }
  return seconds;
}

}  // namespace

int main() {
  double seconds[4] = {-1, -1, -1, -1};
  const int depths[] = {10000, 100000, 10000, 100000};
  {
    TBenchMainWindow window("app_group_delete_bench");
    for (int i = 0; i < 4 && (i == 0 || seconds[i - 1] >= 0); ++i)
      seconds[i] = TimeDelete(window.Dir() + "Deep" + std::to_string(i) + ".qxdb", depths[i],
                              i >= 2, window.ui);
  }
  for (double s : seconds)
    if (s < 0) return 1;
  for (int i = 0; i < 4; ++i)
    printf("%d levels%s deleted in %.2f s\n", depths[i], i >= 2 ? ", expanded," : "", seconds[i]);
  return 0;
}
