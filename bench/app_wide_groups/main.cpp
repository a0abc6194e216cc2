// A wide group tree: 10,000 and then 100,000 groups side by side at the top
// level, with 3,000 and 30,000 accounts spread over them, in keyloom.exe
// itself, driven with real input as the end-to-end tests drive it: the log-in
// through the log-in box (the remembered group is an empty one in the middle),
// from the Enter that confirms the password until the main window shows that
// group and the program has stopped working; Delete and Yes on that group,
// from the Yes until the program has stopped working; a quick find for the one
// account of the last group, from the click on Go until the same. "Stopped
// working" is the program's processor time standing still for half a second;
// each time ends where it last moved. Prints the seconds of each and the
// processor time keyloom.exe took for it (all of its threads; the display
// server's and the Wine server's work is not in it); the last line is the
// 100,000-group quick find. After File, Exit the database and the settings
// show that the middle group went and the find ended on the last group.
//
// What the user waits for is the program on a display: run it there with
//   scripts/x-display.sh bench_x build/bench/app_wide_groups/app_wide_groups_bench.exe
// (Xvfb with a window manager and Wine's X11 driver). Run as it is, it meets
// Wine's null driver, which draws nothing. KEYLOOM_BENCH_ONLY=<groups> runs
// that size alone.
#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "AppDriver.h"
#include "BenchMainWindow.h"
#include "DatabaseFile.h"
#include "DatabaseSchema.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPassword = "correct horse";

struct TFigures {
  double logIn = -1, remove = -1, find = -1;
  double logInCpu = 0, removeCpu = 0, findCpu = 0;
};

std::string ReadWhole(const std::string& Path) {
  std::string text;
  HANDLE file = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// The process of this machine that runs Exe (Wine's system shows each
// program's processes with their command lines under /proc, drive Z:): its
// folder there, or empty. Wine answers GetProcessTimes for another running
// process with less than its threads took, so the system's own count is read.
std::string SystemProcessFolder(const std::string& Exe) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  std::string folder;
  do {
    if (!isdigit(static_cast<unsigned char>(found.cFileName[0]))) continue;
    const std::string dir = std::string("Z:\\proc\\") + found.cFileName;
    const std::string command = ReadWhole(dir + "\\cmdline");
    if (_strnicmp(command.c_str(), Exe.c_str(), Exe.size()) == 0 &&
        (command.size() == Exe.size() || command[Exe.size()] == '\0')) {
      folder = dir;
      break;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return folder;
}

// The processor time (user and system, all threads) of the process whose
// folder under /proc is Folder, in seconds; its clock ticks are hundredths.
double ProcessorTime(const std::string& Folder) {
  const std::string stat = ReadWhole(Folder + "\\stat");
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  // After the name: state, then fields 4 to 13; utime and stime are 14 and 15.
  const char* at = stat.c_str() + end + 2;
  unsigned long long field[14] = {};
  for (int i = 0; i < 14 && *at; ++i) {
    while (*at == ' ') ++at;
    field[i] = strtoull(at, const_cast<char**>(&at), 10);
    while (*at && *at != ' ') ++at;
  }
  return double(field[11] + field[12]) / 100.0;
}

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

// One phase of the program's work: from its start until Done holds and the
// program's processor time has stood still for half a second (at most two
// minutes). Its seconds until the processor time last moved, or -1 when Done
// never held; the processor seconds into Cpu.
double Measure(const std::string& Process, const std::function<void()>& Start,
               const std::function<bool()>& Done, double& Cpu) {
  const double cpu0 = ProcessorTime(Process);
  const auto t0 = Clock::now();
  Start();
  double cpu = cpu0;
  auto moved = Clock::now();
  bool done = false;
  for (auto now = Clock::now(); now - t0 < std::chrono::minutes(2); now = Clock::now()) {
    const double c = ProcessorTime(Process);
    if (c != cpu) {
      cpu = c;
      moved = now;
    }
    if (!done) done = Done();
    if (done && now - moved >= std::chrono::milliseconds(500)) break;
    Sleep(5);
  }
  Cpu = cpu - cpu0;
  return done ? std::chrono::duration<double>(moved - t0).count() : -1;
}

// The database as Fill left it, encrypted, in Folder; the settings beside it
// open the log-in on its middle group.
TWideTree MakeDatabase(const std::string& Path, int Groups, int Accounts) {
  CreateNewDatabase(Path.c_str(), kPassword, false);
  SetDatabasePath(Path.c_str());
  OpenDatabase(*DM, kPassword);
  if (!DM->DB->Connected()) return {};
  const TWideTree t = Fill(Groups, Accounts);
  CloseDatabase(*DM);
  return t;
}

TFigures Run(int Groups, int Accounts) {
  TFigures f;
  TAppDriver app;
  const std::string path = app / "Wide.qxdb";
  const TWideTree t = MakeDatabase(path, Groups, Accounts);
  if (!t.middle) return f;
  app.PutSettings("[Options]\r\nlastnode=" + std::to_string(t.middle) +
                  "\r\nlastnodestate=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
                  "[Updates]\r\ncheckupdate=0\r\n[Backup]\r\nmode=0\r\n");
  app.StartOn(path);
  HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom", 120000);
  if (!login) {
    fprintf(stderr, "%d groups: no log-in box\n", Groups);
    return f;
  }
  app.Type(login, kPassword);
  const std::string process = SystemProcessFolder(app / "keyloom.exe");
  if (process.empty()) {
    fprintf(stderr, "%d groups: keyloom.exe not found among the system's processes\n", Groups);
    return f;
  }
  HWND main = nullptr, bar = nullptr;
  const std::string middle = " 0 items in Group " + std::to_string(Groups / 2 + 1);
  f.logIn = Measure(
      process, [&] { app.Press(login, VK_RETURN); },
      [&] {
        if (!main) main = app.FindForm("TfrmMain", " Keyloom - Wide");
        if (main && !bar) bar = app.FindChild(main, "TColoredSizeGripSB");
        return bar && TAppDriver::Text(bar).find(middle) != std::string::npos;
      },
      f.logInCpu);
  if (f.logIn < 0) {
    fprintf(stderr, "%d groups: the log-in did not end on the middle group (%s)\n%s", Groups,
            bar ? TAppDriver::Text(bar).c_str() : "no main window", app.Scene().c_str());
    return f;
  }

  // Groups, Delete on the focused group, then Yes.
  if (app.OpenMenu(main, 'G', 60000)) app.Press(main, 'D');
  HWND question = app.WaitForDialog("Confirm", 60000);
  if (!question) {
    fprintf(stderr, "%d groups: no question for the delete\n", Groups);
    f.remove = -1;
    return f;
  }
  f.remove = Measure(
      process, [&] { app.Press(question, VK_RETURN); },
      [&] {
        return !IsWindow(question) && TAppDriver::Text(bar).find(middle) == std::string::npos;
      },
      f.removeCpu);

  // The quick find: the search box, "Needle", Go.
  app.Click(app.FindChild(main, "TEdit"), 10, 10);
  app.Type(main, "Needle");
  HWND go = app.FindChild(main, "TButton", "Go");
  const std::string last = " 1 item in Group " + std::to_string(Groups);
  f.find = Measure(
      process, [&] { app.Click(go, 5, 5); },
      [&] { return TAppDriver::Text(bar).find(last) != std::string::npos; }, f.findCpu);

  app.Press(main, 'X', {VK_MENU});
  TAppDriver::WaitFor([&] { return !app.Running(); }, 10000);
  if (app.Running()) {
    // File, Exit through the menu when the key went elsewhere.
    if (app.OpenMenu(main, 'F', 10000)) app.Press(main, 'X');
  }
  if (app.WaitForExit(120000) != 0) fprintf(stderr, "%d groups: keyloom.exe did not end\n", Groups);

  // What the program left: the middle group gone, the find's group remembered.
  SetDatabasePath(path.c_str());
  OpenDatabase(*DM, kPassword);
  if (DM->DB->Connected()) {
    if (BenchNumber("select count(*) from Groups") != Groups - 1 ||
        BenchNumber("select count(*) from Groups where GroupID = " + std::to_string(t.middle))) {
      fprintf(stderr, "%d groups: the delete did not take exactly the middle group\n", Groups);
      f.remove = -1;
    }
    CloseDatabase(*DM);
  } else {
    fprintf(stderr, "%d groups: the database did not open after the program's close\n", Groups);
    f.remove = -1;
  }
  char node[32] = {};
  GetPrivateProfileStringA("Options", "lastnode", "", node, sizeof node, (app / "qx.ini").c_str());
  if (node != std::to_string(t.last)) {
    fprintf(stderr, "%d groups: the quick find did not end on the last group (lastnode %s)\n",
            Groups, node);
    f.find = -1;
  }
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
      figures[i] = Run(groups[i], accounts[i]);
      if (figures[i].logIn < 0 || figures[i].remove < 0 || figures[i].find < 0) break;
    }
  }
  for (int i = 0; i < count; ++i)
    if (figures[i].logIn < 0 || figures[i].remove < 0 || figures[i].find < 0) return 1;
  for (int i = 0; i < count; ++i) {
    const TFigures& f = figures[i];
    printf("%d groups, %d accounts: log-in %.2f s (keyloom.exe's processor time %.2f s)\n",
           groups[i], accounts[i], f.logIn, f.logInCpu);
    printf("%d groups: one group deleted in %.2f s (processor %.2f s)\n", groups[i], f.remove,
           f.removeCpu);
  }
  for (int i = 0; i < count; ++i)
    printf("%d groups: quick find to the last group in %.2f s (processor %.2f s)\n", groups[i],
           figures[i].find, figures[i].findCpu);
  return 0;
}
