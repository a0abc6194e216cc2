// Deleting one account of a large database with the drop-down lists in use:
// the engine's reads of the file and the time of each Delete, on 16,384 and on
// 32,768 accounts with 3,000 bytes of notes each (files of some 73 and 145 MB,
// larger than the engine's cache of 64 MB). Beside them, what reading every
// list again costs, as each Delete once did. The last line is the reads of one
// Delete on the larger file; it should stay at a few, whatever the size.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchDatabase.h"
#include "BenchStoreNotify.h"
#include "ClassRegistry.h"
#include "DAO.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "EngineReadCounter.h"
#include "Forms.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"

namespace {

const char* const kPassword = "correct horse";
constexpr int kGroups = 64;
constexpr int kDeletes = 5;

// 2^Doublings accounts in kGroups groups, each with values of its own in the
// listed fields and 3,000 bytes of notes; every other one expires.
void Fill(TDM* dm, int Doublings) {
  dm->DB->StartTransaction();
  for (int g = 1; g <= kGroups; ++g)
    BenchExec("insert into Groups (Name, Parent) values ('Group " + std::to_string(g) + "', 0)");
  BenchExec(
      "insert into Passwords (GroupID, Description, ID, Password, URL, URL2, Email, ID2, Notes) "
      "values (1, 'Account', 'id', 'pw', 'url', 'url2', 'mail', 'id2', '" +
      std::string(3000, 'n') + "')");
  for (int i = 0; i < Doublings; ++i)
    BenchExec(
        "insert into Passwords (GroupID, Description, ID, Password, URL, URL2, Email, ID2, "
        "Notes) select GroupID, Description, ID, Password, URL, URL2, Email, ID2, Notes from "
        "Passwords");
  BenchExec(
      "update Passwords set GroupID = PasswordID % " + std::to_string(kGroups) +
      " + 1, Description = 'Account ' || PasswordID, ID = 'id' || PasswordID, Password = 'pw' "
      "|| PasswordID, URL = 'url' || PasswordID, URL2 = 'url2-' || PasswordID, Email = 'mail' "
      "|| PasswordID, ID2 = 'id2-' || PasswordID");
  BenchExec("update Passwords set ExpireDate = " + std::to_string(int(Date()) + 30) +
            " + PasswordID % 7 where PasswordID % 2 = 0");
  // Above 0: no close compacts.
  BenchExec("update Options set DBMaintCount = 1000, DBMaintFreq = 1000");
  dm->DB->Commit();
}

struct TFigures {
  int accounts = 0;
  long long bytes = 0;
  std::vector<long> reads;
  std::vector<double> seconds;
  long refreshReads = 0;
  double refreshSeconds = 0;
};

// One database of 2^Doublings accounts, opened as the program opens it, one
// group's accounts shown; kDeletes deletes of accounts that expire.
bool Measure(TDM* dm, TBenchStoreNotify& app, const std::string& dir, int Doublings,
             TFigures& Out) {
  const std::string path = dir + "Delete" + std::to_string(Doublings) + ".qxdb";
  CreateNewDatabase(path, kPassword, false);
  SetDatabasePath(path);
  OpenDatabase(*dm, kPassword);
  if (!dm->DB->Connected()) return false;
  Fill(dm, Doublings);
  CloseDatabase(*dm);
  OpenDatabase(*dm, kPassword);
  if (!dm->DB->Connected() || app.failed || !dm->LookupListsInUse()) return false;
  Out.accounts = 1 << Doublings;
  Out.bytes = static_cast<long long>(FileSizeByName(path));
  dm->qryPasswords->Close();
  dm->qryPasswords->SQL()->SetText(
      "select * from Passwords where GroupID = 2 order by Description asc");
  dm->qryPasswords->Open();
  TEngineReadCounter counter;
  if (!counter.Installed()) return false;
  for (int i = 0; i < kDeletes && !dm->qryPasswords->IsEmpty(); ++i) {
    dm->qryPasswords->MoveBy(7);
    TEngineReadCounter::Reset();
    const double t0 = BenchSeconds();
    dm->qryPasswords->Delete();
    Out.seconds.push_back(BenchSeconds() - t0);
    Out.reads.push_back(TEngineReadCounter::Reads());
  }
  // What each Delete read before: every list again.
  TEngineReadCounter::Reset();
  const double t0 = BenchSeconds();
  dm->RefreshLookupQueries();
  Out.refreshSeconds = BenchSeconds() - t0;
  Out.refreshReads = TEngineReadCounter::Reads();
  CloseDatabase(*dm);
  return true;
}

template <class T>
T Median(std::vector<T> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

}  // namespace

int main() {
  TStartupTable units({ClassRegistryUnit, ResStringsUnit, GraphicsUnit, FormsUnit, DBTablesUnit,
                       DAOUnit, DAOJetVersionUnit});
  units.Initialize();
  SetDatabaseAlias("qxdelbench" + std::to_string(GetCurrentProcessId()));
  const std::string dir = BenchScratchFolder("kl_store_delete_bench_");
  TStoreState state;
  state.ProgramDir = dir;
  state.IniFileName = dir + "qx.ini";
  state.AccessSounds = false;
  WritePrivateProfileStringA("Backup", "mode", "0", state.IniFileName.c_str());
  TBenchStoreNotify app;
  int rc = 0;
  std::vector<TFigures> figures;
  {
    TDM* dm = Create<TDM>(nullptr, state, app);
    for (int doublings : {14, 15}) {
      TFigures f;
      if (!Measure(dm, app, dir, doublings, f) || f.reads.empty()) {
        fprintf(stderr, "the database of %d accounts did not open or count\n", 1 << doublings);
        rc = 1;
        break;
      }
      figures.push_back(f);
    }
    dm->Free();
  }
  for (const TFigures& f : figures) {
    printf(
        "%d accounts, %.1f MB open, lists in use: one Delete reads %ld times (most %ld), "
        "median %.1f ms (most %.1f ms) of %zu\n",
        f.accounts, f.bytes / 1048576.0, Median(f.reads),
        *std::max_element(f.reads.begin(), f.reads.end()), Median(f.seconds) * 1e3,
        *std::max_element(f.seconds.begin(), f.seconds.end()) * 1e3, f.seconds.size());
    printf("%d accounts: reading every list again (as each Delete did) %ld reads, %.1f ms\n",
           f.accounts, f.refreshReads, f.refreshSeconds * 1e3);
  }
  if (!figures.empty())
    printf("reads of one Delete at %d accounts: %ld\n", figures.back().accounts,
           Median(figures.back().reads));
  RegDeleteKeyA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
  BenchRemoveFolder(dir);
  units.Finalize();
  return rc;
}
