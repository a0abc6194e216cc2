// The program's start on a database of 10,000 accounts in 100 groups: from
// the process's creation until the accounts grid shows the restored group,
// with the log-in done by a remembered password. Against what any program
// pays there: the store's open of the same file, as the start opens it (the
// first open of a process of its own, reading the restored group's accounts),
// and a process that shows one empty form. Beside it: the time until the log-in box shows (without
// the remembered password) and, from File Exit, until the window is hidden and until the process
// has ended. Then, once the accounts are shown, each of the Export, Options, Generate, Find and Log
// dialogs: from its command, posted through the message loop, until the dialog is shown, and from
// there until an Escape posted at that moment has closed it (the dialog takes keys). The last line
// is the ratio; it should stay at 2 or below.
//
// The children are this program again, copied into a scratch program folder
// (the program's folder is that of its executable); what a child does comes
// from the environment, since the command line's first argument would name a
// database. KEYLOOM_BENCH_PROFILE=<file> also writes the start's stack samples
// (see TBenchProfiler).
#include "Main.h"

#include <windows.h>
// (after windows.h, which it needs)
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "BenchProfiler.h"
#include "BenchStoreNotify.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "Forms.h"
#include "Global.h"
#include "LogIn.h"
#include "Program.h"
#include "ProgramUnits.h"
#include "StartupTable.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPassword = "correct horse";
const int kGroups = 100;
const int kAccounts = 10000;

std::string Env(const char* Name) {
  char value[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA(Name, value, sizeof value);
  return n && n < sizeof value ? std::string(value, n) : std::string();
}

std::string ExeFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

std::string ExeName() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(s.find_last_of('\\') + 1);
}

// Milliseconds since this process was created.
double SinceProcessCreation() {
  FILETIME creation, exitTime, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &creation, &exitTime, &kernel, &user);
  GetSystemTimePreciseAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(now) - ticks(creation)) / 1e4;
}

// The child's result when the accounts grid stayed without the group's rows.
const double kGridEmpty = -2;

void WriteResult(double Ms, double HiddenMs = 0, unsigned long long ExitClickedAt = 0) {
  if (FILE* f = fopen(Env("KEYLOOM_BENCH_OUT").c_str(), "w")) {
    fprintf(f, "%.3f %.3f %llu\n", Ms, HiddenMs, ExitClickedAt);
    fclose(f);
  }
}

unsigned long long Ticks(const FILETIME& t) {
  return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

unsigned long long NowTicks() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  return Ticks(now);
}

// The moment the main window is hidden during its close.
HWND watchedWindow = nullptr;
unsigned long long hiddenAt = 0;
LRESULT CALLBACK HideWatch(int Code, WPARAM WParam, LPARAM LParam) {
  const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(LParam);
  if (Code == HC_ACTION && !hiddenAt && m->hwnd == watchedWindow &&
      m->message == WM_WINDOWPOSCHANGED &&
      (reinterpret_cast<const WINDOWPOS*>(m->lParam)->flags & SWP_HIDEWINDOW))
    hiddenAt = NowTicks();
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

bool NoPaintPending(TWinControl* Control) {
  return Control->HandleAllocated() && !GetUpdateRect(Control->Handle(), nullptr, FALSE);
}

// After the post-log-in work: the restored group is the focused one and the
// grid holds its rows, and neither grid nor window waits for a paint.
bool AccountsShown(int Group) {
  if (!frmMain || !DM || !DatabaseConnected() || frmEnterMasterPassword) return false;
  if (!frmMain->Visible()) return false;
  if (frmMain->TimerSetFocus->Enabled() || frmMain->TimerSetFocus->Tag() != 0) return false;
  if (!DM->qryGroups->Active() || DM->qryGroupsGroupID->AsInteger() != Group) return false;
  if (!DM->qryPasswords->Active() || DM->qryPasswords->RecordCount() != kAccounts / kGroups)
    return false;
  return NoPaintPending(frmMain) && NoPaintPending(frmMain->GridkxAll);
}

// --- the start's profile: with KEYLOOM_BENCH_PROFILE naming a file, the entry
// child samples its main thread until the accounts show (TBenchProfiler).
TBenchProfiler profiler;

// --- child: the program's entry
struct TEntryWatch : TObject {
  void Idle(TObject*, bool& Done) {
    Done = true;
    if (noted || !AccountsShown(group)) return;
    noted = true;
    // Nothing is left to do that could still fill the grid: without the rows
    // the start never shows the accounts.
    const bool shown = frmMain->tvMain->DataController()->GetRecordCount() == kAccounts / kGroups;
    const double ms = shown ? SinceProcessCreation() : kGridEmpty;
    profiler.Finish(Env("KEYLOOM_BENCH_PROFILE"));
    // File Exit: until the window is hidden here, until the process ended in
    // the parent.
    watchedWindow = frmMain->Handle();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, HideWatch, nullptr, GetCurrentThreadId());
    PostMessageA(frmMain->Handle(), WM_NULL, 0, 0);
    const unsigned long long clicked = NowTicks();
    frmMain->mnuFileExit->Click();
    UnhookWindowsHookEx(hook);
    WriteResult(ms, hiddenAt ? static_cast<double>(hiddenAt - clicked) / 1e4 : -1, clicked);
  }
  int group = 0;
  bool noted = false;
};
TEntryWatch entryWatch;

int EntryChild() {
  SetDatabaseAlias(Env("KEYLOOM_BENCH_ALIAS"));
  entryWatch.group = std::atoi(Env("KEYLOOM_BENCH_GROUP").c_str());
  if (!Env("KEYLOOM_BENCH_PROFILE").empty()) profiler.Start();
  EntryStartedHook() = [] { Application->OnIdle = TIdleEvent(&entryWatch, &TEntryWatch::Idle); };
  return RunKeyloom();
}

// --- child: the dialogs, each from its command until it has taken a key
const int kDialogs = 5;
const char* const kDialogNames[kDialogs] = {"Export", "Options", "Generate", "Find", "Log"};
const UINT kRunDialog = WM_APP + 1;

struct TDialogWatch : TObject {
  // The dialog shown, the moment it showed and the moment it went.
  static HWND dialog;
  static unsigned long long shownAt, goneAt;

  static LRESULT CALLBACK Hook(int Code, WPARAM WParam, LPARAM LParam) {
    const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(LParam);
    if (Code == HC_ACTION && m->message == WM_WINDOWPOSCHANGED) {
      const UINT flags = reinterpret_cast<const WINDOWPOS*>(m->lParam)->flags;
      if (!dialog && (flags & SWP_SHOWWINDOW) && m->hwnd != frmMain->Handle() &&
          !(GetWindowLongPtrA(m->hwnd, GWL_STYLE) & WS_CHILD) &&
          dynamic_cast<TCustomForm*>(FindControl(m->hwnd))) {
        dialog = m->hwnd;
        shownAt = NowTicks();
        // A key pressed the moment the dialog shows.
        PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(dialog, WM_KEYUP, VK_ESCAPE, 0xC0010001);
      } else if (dialog && m->hwnd == dialog && !goneAt && (flags & SWP_HIDEWINDOW)) {
        goneAt = NowTicks();
      }
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
  }

  // A dialog that never takes the key is cancelled, so the run ends.
  static void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) {
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* form = Screen->CustomForms(i);
      if (form->FormState().Contains(fsModal)) form->SetModalResult(mrCancel);
    }
  }

  TBarItem* Command(int I) {
    TBarItem* items[kDialogs] = {frmMain->mnuFileExport, frmMain->mnuEditOptions,
                                 frmMain->mnuPasswordGenerate, frmMain->mnuEditFind,
                                 frmMain->mnuEditLog};
    return items[I];
  }

  void Post(int I) {
    postedAt = NowTicks();
    PostMessageA(window, kRunDialog, WPARAM(I), 0);
  }

  void WndProc(TMessage& Message) {
    if (Message.Msg != kRunDialog) {
      Message.Result = DefWindowProcA(window, Message.Msg, Message.WParam, Message.LParam);
      return;
    }
    const int i = int(Message.WParam);
    dialog = nullptr;
    shownAt = goneAt = 0;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId());
    const UINT_PTR timer = SetTimer(nullptr, 0, 60000, GiveUp);
    Command(i)->Click();
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(hook);
    toShown[i] = shownAt ? double(shownAt - postedAt) / 1e4 : -1;
    toKey[i] = shownAt && goneAt ? double(goneAt - shownAt) / 1e4 : -1;
    if (i + 1 < kDialogs) {
      Post(i + 1);
      return;
    }
    if (FILE* f = fopen(Env("KEYLOOM_BENCH_OUT").c_str(), "w")) {
      for (int d = 0; d < kDialogs; ++d) fprintf(f, "%.3f %.3f\n", toShown[d], toKey[d]);
      fclose(f);
    }
    frmMain->mnuFileExit->Click();
  }

  void Idle(TObject*, bool& Done) {
    Done = true;
    if (started || !AccountsShown(group)) return;
    started = true;
    window = AllocateHWnd(TWndMethod(this, &TDialogWatch::WndProc));
    Post(0);
  }

  int group = 0;
  bool started = false;
  HWND window = nullptr;
  unsigned long long postedAt = 0;
  double toShown[kDialogs] = {}, toKey[kDialogs] = {};
};
HWND TDialogWatch::dialog = nullptr;
unsigned long long TDialogWatch::shownAt = 0, TDialogWatch::goneAt = 0;
TDialogWatch dialogWatch;

int DialogsChild() {
  SetDatabaseAlias(Env("KEYLOOM_BENCH_ALIAS"));
  dialogWatch.group = std::atoi(Env("KEYLOOM_BENCH_GROUP").c_str());
  EntryStartedHook() = [] { Application->OnIdle = TIdleEvent(&dialogWatch, &TDialogWatch::Idle); };
  return RunKeyloom();
}

// --- child: the program's entry until the log-in box has painted
struct TLogInWatch : TObject {
  void Idle(TObject*, bool& Done) {
    Done = true;
    TfrmEnterMasterPassword* box = frmEnterMasterPassword;
    if (noted || !box || !box->Visible() || !NoPaintPending(box)) return;
    noted = true;
    WriteResult(SinceProcessCreation());
    box->cmdCancel->Click();
    frmMain->mnuFileExit->Click();
  }
  bool noted = false;
};
TLogInWatch logInWatch;

int LogInChild() {
  SetDatabaseAlias(Env("KEYLOOM_BENCH_ALIAS"));
  EntryStartedHook() = [] { Application->OnIdle = TIdleEvent(&logInWatch, &TLogInWatch::Idle); };
  return RunKeyloom();
}

// --- child: one empty form until it has painted
struct TEmptyWatch : TObject {
  void Idle(TObject*, bool& Done) {
    Done = true;
    if (noted || !form || !form->Visible() || !NoPaintPending(form)) return;
    noted = true;
    WriteResult(SinceProcessCreation());
    Application->Terminate();
  }
  TForm* form = nullptr;
  bool noted = false;
};

int EmptyChild() {
  TStartupTable units(ProgramUnits());
  units.Initialize();
  Application->Initialize();
  TEmptyWatch watch;
  Application->OnIdle = TIdleEvent(&watch, &TEmptyWatch::Idle);
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption("Empty");
  watch.form = form;
  Application->Run();
  Application->DestroyComponents();
  units.Finalize();
  return 0;
}

// --- child: the store's open of the same file, as the start's is the first
// in its process (the engine starts with it)
int OpenChild() {
  TStartupTable units(ProgramUnits());
  units.Initialize();
  Application->Initialize();
  SetDatabaseAlias(Env("KEYLOOM_BENCH_ALIAS"));
  TStoreState state;
  state.ProgramDir = ExeFolder();
  state.IniFileName = state.ProgramDir + "qx.ini";
  state.AccessSounds = false;
  TBenchStoreNotify notify;
  TDM* dm = Create<TDM>(nullptr, state, notify);
  // As the program opens with its settings' default: the drop-down editors
  // hidden, their lists unread.
  dm->SetLookupListsInUse(false);
  // The accounts of the group the start shows, as the log-in's open reads.
  dm->qryPasswords->SQL()->SetText(
      GroupPasswordsSql(std::atoi(Env("KEYLOOM_BENCH_GROUP").c_str())));
  const auto t0 = Clock::now();
  OpenDatabase(*dm, kPassword);
  const auto t1 = Clock::now();
  const bool opened = dm->DB->Connected() && !notify.failed;
  CloseDatabase(*dm);
  dm->Free();
  WriteResult(opened ? std::chrono::duration<double, std::milli>(t1 - t0).count() : -1);
  Application->DestroyComponents();
  units.Finalize();
  return 0;
}

// --- the measuring parent
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Exec(const AnsiString& Sql) {
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql);
  q->ExecSQL();
  q->Free();
}

int FirstValue(const AnsiString& Sql) {
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql);
  q->Open();
  int value = q->Fields()->Fields(0)->AsInteger();
  q->Free();
  return value;
}

// 10,000 accounts in 100 groups with one history row each; every third
// account expires a year from now, beyond any warning interval.
void Fill(TDM* dm) {
  dm->DB->StartTransaction();
  for (int g = 1; g <= kGroups; ++g)
    Exec("insert into Groups (Name, Parent) values ('Group " + std::to_string(g) + "', 0)");
  const int firstGroup = FirstValue("select min(GroupID) from Groups");
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(
      "insert into Passwords (GroupID, Description, ID, Password, URL, Notes, Email, Url2, ID2, "
      "AssignDate, ExpireDate) values (:g, :d, :i, :p, :u, :n, :e, :u2, :i2, :a, :x)");
  const double today = static_cast<double>(Date());
  for (int i = 0; i < kAccounts; ++i) {
    std::string n = std::to_string(i);
    q->ParamByName("g")->SetAsInteger(firstGroup + i % kGroups);
    q->ParamByName("d")->SetAsString("Account number " + n + " at the example shop");
    q->ParamByName("i")->SetAsString("user.name" + n);
    q->ParamByName("p")->SetAsString("Pa55-word-" + n + "-xyz!");
    q->ParamByName("u")->SetAsString("https://www.example" + n + ".com/login");
    q->ParamByName("n")->SetAsString("Security question: first pet. Answer kept elsewhere. Ref " +
                                     n + ". Renew the card every year in spring.");
    q->ParamByName("e")->SetAsString("user" + n + "@mail.example.com");
    q->ParamByName("u2")->SetAsString("https://support.example" + n + ".com/");
    q->ParamByName("i2")->SetAsString("customer-" + n);
    q->ParamByName("a")->SetAsDateTime(today - 100 - i % 900);
    if (i % 3 == 0)
      q->ParamByName("x")->SetAsDateTime(today + 365 + i % 300);
    else
      q->ParamByName("x")->Clear();
    q->ExecSQL();
  }
  q->SQL()->SetText(
      "insert into History (GroupID, PasswordID, DateChange, FieldName, OldValue, NewValue) "
      "select GroupID, PasswordID, AssignDate, 'Password', 'Old-password-2019', Password "
      "from Passwords");
  q->ExecSQL();
  q->Free();
  Exec("update Options set DBMaintCount = 1000, DBMaintFreq = 1000");
  dm->DB->Commit();
}

void CopyProgramInto(const std::string& Dir) {
  const std::string from = ExeFolder();
  CopyFileA((from + ExeName()).c_str(), (Dir + ExeName()).c_str(), FALSE);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "*.dll").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do CopyFileA((from + fd.cFileName).c_str(), (Dir + fd.cFileName).c_str(), FALSE);
  while (FindNextFileA(h, &fd));
  FindClose(h);
}

void RemoveFolder(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolder(dir + name + "\\");
      else
        DeleteFileA((dir + name).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// The exit of the last entry child: File Exit until hidden, until ended.
double lastHiddenMs = -1, lastExitMs = -1;

// Runs the copy in Dir with the mode; its figure in ms, or -1.
double RunChild(const std::string& Dir, const char* Mode, const std::string& Alias) {
  const std::string out = Dir + "timing.txt";
  DeleteFileA(out.c_str());
  SetEnvironmentVariableA("KEYLOOM_BENCH_MODE", Mode);
  SetEnvironmentVariableA("KEYLOOM_BENCH_ALIAS", Alias.c_str());
  SetEnvironmentVariableA("KEYLOOM_BENCH_OUT", out.c_str());
  std::string command = "\"" + Dir + ExeName() + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                Dir.c_str(), &startup, &process);
  SetEnvironmentVariableA("KEYLOOM_BENCH_MODE", nullptr);
  if (!started) return -1;
  if (WaitForSingleObject(process.hProcess, 180000) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 99);
  FILETIME creation, exitTime, kernel, user;
  GetProcessTimes(process.hProcess, &creation, &exitTime, &kernel, &user);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  double ms = -1, hidden = -1;
  unsigned long long clicked = 0;
  if (FILE* f = fopen(out.c_str(), "r")) {
    if (fscanf(f, "%lf %lf %llu", &ms, &hidden, &clicked) < 1) ms = -1;
    fclose(f);
  }
  lastHiddenMs = hidden;
  lastExitMs = clicked ? static_cast<double>(Ticks(exitTime) - clicked) / 1e4 : -1;
  return ms;
}

void WriteSettings(const std::string& Ini, int LastGroup) {
  const char* ini = Ini.c_str();
  DeleteFileA(ini);
  WritePrivateProfileStringA("Options", "autostart", "1", ini);
  WritePrivateProfileStringA("Options", "lastnode", std::to_string(LastGroup).c_str(), ini);
  WritePrivateProfileStringA("Backup", "mode", "0", ini);
  WritePrivateProfileStringA("Updates", "checkupdate", "0", ini);
  WritePrivateProfileStringA("ExpireOptions", "showwarning", "0", ini);
}

int Parent() {
  TStartupTable units(ProgramUnits());
  units.Initialize();
  Application->Initialize();
  const std::string alias = "qxstartbench" + std::to_string(GetCurrentProcessId());
  SetDatabaseAlias(alias);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string dir =
      std::string(temp) + "kl_app_start_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string path = dir + "Bench.qxdb";
  CopyProgramInto(dir);

  TStoreState state;
  state.ProgramDir = dir;
  state.IniFileName = dir + "qx.ini";
  state.AccessSounds = false;
  WriteSettings(state.IniFileName, 0);
  TBenchStoreNotify notify;
  TDM* dm = Create<TDM>(nullptr, state, notify);
  // As the program opens with its settings' default: the drop-down editors
  // hidden, their lists unread.
  dm->SetLookupListsInUse(false);
  CreateNewDatabase(path, kPassword, false);
  SetDatabasePath(path);
  OpenDatabase(*dm, kPassword);
  if (!dm->DB->Connected()) {
    fprintf(stderr, "the new database did not open\n");
    return 1;
  }
  Fill(dm);
  const int lastGroup = FirstValue("select min(GroupID) from Groups") + kGroups / 2;
  CloseDatabase(*dm);

  // The remembered password, written as the program writes it.
  Application->SetShowMainForm(false);
  TfrmMain* form = Create<TfrmMain>(nullptr);
  AppState.RememberedPasswordFileName = dir + "clborr.dll";
  StoreState.MasterPassword = kPassword;
  SaveRememberedPassword();
  StoreState.MasterPassword = "";
  form->Free();
  frmMain = nullptr;

  std::vector<double> starts, opens, empties, logIns, hiddens, exits;
  for (int i = 0; i < 3; ++i) {
    WriteSettings(state.IniFileName, lastGroup);
    SetEnvironmentVariableA("KEYLOOM_BENCH_GROUP", std::to_string(lastGroup).c_str());
    double ms = RunChild(dir, "entry", alias);
    if (ms < 0) {
      fprintf(stderr, ms == kGridEmpty ? "the accounts grid did not show the restored group\n"
                                       : "the program's start did not finish\n");
      return 1;
    }
    starts.push_back(ms);
    hiddens.push_back(lastHiddenMs);
    exits.push_back(lastExitMs);
  }
  // Without the remembered password the log-in box waits for the user.
  const std::string remembered = dir + "clborr.dll", aside = dir + "clborr.aside";
  MoveFileA(remembered.c_str(), aside.c_str());
  for (int i = 0; i < 3; ++i) {
    WriteSettings(state.IniFileName, lastGroup);
    double ms = RunChild(dir, "login", alias);
    if (ms < 0) {
      fprintf(stderr, "the log-in box did not show\n");
      return 1;
    }
    logIns.push_back(ms);
  }
  MoveFileA(aside.c_str(), remembered.c_str());
  std::vector<double> toShown[kDialogs], toKey[kDialogs];
  for (int i = 0; i < 3; ++i) {
    WriteSettings(state.IniFileName, lastGroup);
    RunChild(dir, "dialogs", alias);
    FILE* f = fopen((dir + "timing.txt").c_str(), "r");
    bool read = f != nullptr;
    for (int d = 0; read && d < kDialogs; ++d) {
      double shown = -1, key = -1;
      read = fscanf(f, "%lf %lf", &shown, &key) == 2 && shown >= 0 && key >= 0;
      toShown[d].push_back(shown);
      toKey[d].push_back(key);
    }
    if (f) fclose(f);
    if (!read) {
      fprintf(stderr, "a dialog did not show or did not take its key\n");
      return 1;
    }
  }
  for (int i = 0; i < 3; ++i) {
    WriteSettings(state.IniFileName, lastGroup);
    double ms = RunChild(dir, "open", alias);
    if (ms < 0) {
      fprintf(stderr, "the store's open failed\n");
      return 1;
    }
    opens.push_back(ms);
  }
  for (int i = 0; i < 3; ++i) {
    double ms = RunChild(dir, "empty", alias);
    if (ms < 0) {
      fprintf(stderr, "the empty start did not finish\n");
      return 1;
    }
    empties.push_back(ms);
  }
  dm->Free();
  RegDeleteKeyA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
  RemoveFolder(dir);
  Application->DestroyComponents();
  units.Finalize();

  const double start = Median(starts), open = Median(opens), empty = Median(empties);
  printf("database: %d accounts in %d groups with history, group of %d accounts restored\n",
         kAccounts, kGroups, kAccounts / kGroups);
  printf("start to accounts shown (median of 3): %.1f ms\n", start);
  printf("store's open of the same file (median of 3): %.1f ms\n", open);
  printf("start of an empty form until painted (median of 3): %.1f ms\n", empty);
  printf("start to the log-in box painted (median of 3): %.1f ms\n", Median(logIns));
  printf("File Exit to the window hidden (median of 3): %.1f ms\n", Median(hiddens));
  printf("File Exit to the process ended (median of 3): %.1f ms\n", Median(exits));
  double slowest = 0;
  const char* slowestName = "";
  for (int d = 0; d < kDialogs; ++d) {
    const double key = Median(toKey[d]);
    printf("%s dialog: command to shown %.1f ms, shown to key taken %.1f ms (medians of 3)\n",
           kDialogNames[d], Median(toShown[d]), key);
    if (key >= slowest) {
      slowest = key;
      slowestName = kDialogNames[d];
    }
  }
  printf("slowest dialog's time from shown to key taken: %s, %.1f ms\n", slowestName, slowest);
  printf("ratio start / (open + empty start): %.2f\n", start / (open + empty));
  return 0;
}

}  // namespace

int main() {
  const std::string mode = Env("KEYLOOM_BENCH_MODE");
  if (mode == "entry") return EntryChild();
  if (mode == "empty") return EmptyChild();
  if (mode == "open") return OpenChild();
  if (mode == "login") return LogInChild();
  if (mode == "dialogs") return DialogsChild();
  return Parent();
}
