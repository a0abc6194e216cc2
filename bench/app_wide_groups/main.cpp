// A wide group tree: 10,000 and then 100,000 groups side by side at the top
// level, with 3,000 and 30,000 accounts spread over them, driven on the main window as the user
// drives it: the log-in through the log-in box (the remembered group is the first one), from the
// box's OK until the accounts of that group show and nothing waits for a
// paint; Groups, Delete, Yes on an empty group in the middle of the tree; a
// quick find for the one account of the last group, from the search button
// until its account is the current one and the window is painted. Prints the
// seconds of each and the processor time the program took for it (its own
// threads; the display server's and the Wine server's work is not in it); the
// last line is the 100,000-group quick find.
//
// What the user waits for is the program on a display: run it there with
//   scripts/x-display.sh bench_x build/bench/app_wide_groups/app_wide_groups_bench.exe
// (Xvfb with a window manager and Wine's X11 driver). Run as it is, it meets
// Wine's null driver, which draws nothing.
//
// KEYLOOM_BENCH_ONLY=<groups> runs that size alone; with it,
// KEYLOOM_BENCH_PROFILE=<file> and KEYLOOM_BENCH_PHASE=login|delete|find write
// that phase's stack samples (TBenchProfiler).
#include "Main.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchMainWindow.h"
#include "BenchProfiler.h"
#include "DatabaseFile.h"
#include "DatabaseSchema.h"
#include "LogIn.h"
#include "PostLogIn.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPassword = "correct horse";

struct TFigures {
  double logIn = -1, remove = -1, find = -1;
  double logInCpu = 0, removeCpu = 0, findCpu = 0;
};

// The processor time of this process so far, in seconds.
double ProcessorTime() {
  FILETIME creation, exitTime, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exitTime, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

std::string Env(const char* Name) {
  const char* value = getenv(Name);
  return value ? value : "";
}

// One phase's clock and processor time, and its profile when asked for.
class TPhase {
 public:
  explicit TPhase(const char* Name)
      : profile_(Env("KEYLOOM_BENCH_PHASE") == Name ? Env("KEYLOOM_BENCH_PROFILE") : "") {
    if (!profile_.empty()) profiler_.Start();
    cpu0_ = ProcessorTime();
    t0_ = Clock::now();
  }
  // Ends the phase: its seconds, and its processor seconds into Cpu.
  double End(double& Cpu) {
    const double wall = std::chrono::duration<double>(Clock::now() - t0_).count();
    Cpu = ProcessorTime() - cpu0_;
    if (!profile_.empty()) profiler_.Finish(profile_);
    return wall;
  }

 private:
  std::string profile_;
  TBenchProfiler profiler_;
  double cpu0_ = 0;
  Clock::time_point t0_;
};

// Groups "Group 1" .. "Group <Groups>" at the top level with Accounts
// accounts, one to a group: the last group holds "Needle", the middle one none.
struct TWideTree {
  int first = 0, middle = 0, last = 0;
};

TWideTree Fill(int Groups, int Accounts) {
  TWideTree t;
  DM->DB->StartTransaction();
  TOwned<TQuery> group = CreateOwned<TQuery>(Application);
  group->SetDatabaseName(DatabaseAlias());
  group->SQL()->SetText("insert into Groups (Name, Parent) values (:n, 0)");
  for (int i = 1; i <= Groups; ++i) {
    group->ParamByName("n")->SetAsString(("Group " + std::to_string(i)).c_str());
    group->ExecSQL();
  }
  t.first = BenchNumber("select min(GroupID) from Groups");
  t.last = BenchNumber("select max(GroupID) from Groups");
  t.middle = t.first + Groups / 2;
  TOwned<TQuery> account = CreateOwned<TQuery>(Application);
  account->SetDatabaseName(DatabaseAlias());
  account->SQL()->SetText(
      "insert into Passwords (GroupID, Description, ID, Password) values (:g, :d, 'me', 'p')");
  for (int i = 0; i < Accounts - 1; ++i) {
    account->ParamByName("g")->SetAsInteger(t.first + (i * 7919 % (Groups - 1)));
    account->ParamByName("d")->SetAsString(("Account " + std::to_string(i)).c_str());
    account->ExecSQL();
  }
  account->ParamByName("g")->SetAsInteger(t.last);
  account->ParamByName("d")->SetAsString("Needle");
  account->ExecSQL();
  // The middle group must be empty for its delete to be the plain one.
  BenchExec("delete * from Passwords where GroupID = " + std::to_string(t.middle));
  DM->DB->Commit();
  return t;
}

bool NoPaintPending(TWinControl* Control) {
  return Control->HandleAllocated() && !GetUpdateRect(Control->Handle(), nullptr, FALSE);
}

// Runs the message loop until Done holds and nothing waits for a paint, at
// most a minute; false when it never did.
template <class F>
bool PumpUntil(F Done) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end) {
    Application->ProcessMessages();
    if (Done() && NoPaintPending(frmMain) && NoPaintPending(frmMain->Treekx) &&
        NoPaintPending(frmMain->GridkxAll))
      return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
  return false;
}

TFigures Run(const std::string& Path, int Groups, int Accounts, TScriptedUIService& UI) {
  TFigures f;
  CreateNewDatabase(Path.c_str(), kPassword, false);
  SetDatabasePath(Path.c_str());
  OpenDatabase(*DM, kPassword);
  if (!DM->DB->Connected()) return f;
  const TWideTree t = Fill(Groups, Accounts);
  CloseDatabase(*DM);
  const std::string ini = StoreState.IniFileName;
  WritePrivateProfileStringA("Options", "lastnode", std::to_string(t.first).c_str(), ini.c_str());
  WritePrivateProfileStringA("ExpireOptions", "showwarning", "0", ini.c_str());
  WritePrivateProfileStringA("Updates", "checkupdate", "0", ini.c_str());

  // The log-in.
  frmMain->Show();
  TfrmEnterMasterPassword* box = Create<TfrmEnterMasterPassword>(Application);
  box->Show();
  Application->ProcessMessages();
  box->txtPassword->SetText(kPassword);
  TPhase logIn("login");
  box->cmdOK->Click();
  const bool in = PumpUntil([&] {
    return DatabaseConnected() && !frmEnterMasterPassword && !frmMain->TimerSetFocus->Enabled() &&
           frmMain->TimerSetFocus->Tag() == kSetFocusNothing && DM->qryPasswords->Active() &&
           DM->qryGroupsGroupID->AsInteger() == t.first;
  });
  f.logIn = logIn.End(f.logInCpu);
  if (!in) {
    fprintf(stderr, "%d groups: the log-in did not end on the first group\n", Groups);
    f.logIn = -1;
    return f;
  }

  // Groups, Delete, Yes on the empty middle group.
  GoToGroup(t.middle);
  PumpUntil([] { return true; });
  UI.Clear();
  UI.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  TPhase remove("delete");
  frmMain->mnuGroupsDelete->Click();
  PumpUntil([] { return true; });
  f.remove = remove.End(f.removeCpu);
  if (BenchNumber("select count(*) from Groups") != Groups - 1 ||
      BenchNumber("select count(*) from Groups where GroupID = " + std::to_string(t.middle))) {
    fprintf(stderr, "%d groups: the delete did not take exactly the middle group\n", Groups);
    f.remove = -1;
  }

  // The quick find of the last group's account.
  frmMain->txtFind->SetText("Needle");
  TPhase find("find");
  frmMain->cmdQuickFind->Click();
  PumpUntil([] { return true; });
  f.find = find.End(f.findCpu);
  if (DM->qryGroupsGroupID->AsInteger() != t.last ||
      DM->qryPasswordsDescription->AsString() != "Needle" || !frmMain->Treekx->FocusedNode() ||
      !frmMain->Treekx->FocusedNode()->Selected()) {
    fprintf(stderr, "%d groups: the quick find did not end on the last group's account\n", Groups);
    f.find = -1;
  }
  frmMain->Hide();
  CloseDatabase(*DM);
  return f;
}

}  // namespace

int main() {
  const int groups[] = {10000, 100000};
  const int accounts[] = {3000, 30000};
  const char* only = getenv("KEYLOOM_BENCH_ONLY");
  const int count = 2;
  TFigures figures[2];
  {
    TBenchMainWindow window("app_wide_groups_bench");
    for (int i = 0; i < count; ++i) {
      if (only && atoi(only) != groups[i]) {
        figures[i] = {0, 0, 0};
        continue;
      }
      figures[i] = Run(window.Dir() + "Wide" + std::to_string(i) + ".qxdb", groups[i], accounts[i],
                       window.ui);
      if (figures[i].logIn < 0 || figures[i].remove < 0 || figures[i].find < 0) break;
    }
  }
  for (int i = 0; i < count; ++i)
    if (figures[i].logIn < 0 || figures[i].remove < 0 || figures[i].find < 0) return 1;
  for (int i = 0; i < count; ++i) {
    const TFigures& f = figures[i];
    printf("%d groups, %d accounts: log-in %.2f s (processor %.2f s)\n", groups[i], accounts[i],
           f.logIn, f.logInCpu);
    printf("%d groups: one group deleted in %.2f s (processor %.2f s)\n", groups[i], f.remove,
           f.removeCpu);
  }
  for (int i = 0; i < count; ++i)
    printf("%d groups: quick find to the last group in %.2f s (processor %.2f s)\n", groups[i],
           figures[i].find, figures[i].findCpu);
  return 0;
}
