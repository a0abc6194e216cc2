// One database file opened from two machines at once: each "machine" is this
// test program in a Wine prefix of its own (its own wine server, registry and
// program folder), both reaching the same folder, as two machines reach a
// network share. tools/two-machines runs the first case in one prefix and the
// second in another, the folder named in KEYLOOM_SHARED_FOLDER; without it the
// cases have nothing to run. The two wait for each other through marker files
// in the folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "AppDriver.h"
#include "FixtureDatabase.h"
#include "PlainDatabaseFile.h"

// A namespace of its own: joined sources share one unnamed namespace.
namespace two_machines {

// The folder both machines reach; a Linux path is reached through drive Z:.
std::string SharedFolder() {
  const char* folder = std::getenv("KEYLOOM_SHARED_FOLDER");
  if (!folder || !*folder) return {};
  std::string path = folder;
  if (path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

bool FileThere(const std::string& Path) {
  return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutMarker(const std::string& Path) { std::ofstream(Path, std::ios::binary) << "done"; }

// How long one machine waits for the other: the other's prefix may still be
// starting.
constexpr DWORD kOtherMachineMs = 300000;

const char kNoQuestions[] = "[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\ncheckupdate=0\r\n";

// The log-in box of a started program, the master password typed and Enter.
HWND LogIn(TAppDriver& App) {
  HWND login = App.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  if (login) {
    App.Type(login, kFixturePassword);
    App.Press(login, VK_RETURN);
  }
  return login;
}

// The first machine makes the database in the shared folder, opens it and
// keeps it open until the second machine has tried; then it ends the program,
// which closes the database and encrypts it.
TEST(TwoMachines, TheFirstHoldsTheSharedDatabaseOpenThenClosesIt) {
  const std::string shared = SharedFolder();
  if (shared.empty()) GTEST_SKIP() << "KEYLOOM_SHARED_FOLDER names no folder (set by two-machines)";
  const std::string path = shared + "\\Home.qxdb";
  MakeFixtureDatabase(path);
  TAppDriver app;
  app.PutSettings(kNoQuestions);
  app.StartOn(path);
  ASSERT_NE(LogIn(app), nullptr) << "no log-in box";
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Home");
  ASSERT_NE(main, nullptr) << "no main window with the database open";
  EXPECT_TRUE(IsPlainDatabaseFile(path.c_str()));
  std::printf("first machine: %s is open, the file plain\n", path.c_str());
  PutMarker(shared + "\\first-open");

  ASSERT_TRUE(
      TAppDriver::WaitFor([&] { return FileThere(shared + "\\second-done"); }, kOtherMachineMs))
      << "the second machine did not finish";
  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str())) << "the close did not encrypt the file";
  EXPECT_FALSE(FileThere(path + "-wal"));
  const std::string log = FileText(app / "log.txt");
  EXPECT_NE(log.find("Home ... success"), std::string::npos) << log;
  std::printf("first machine: the program ended, %s is %s; its log:\n%s", path.c_str(),
              IsPlainDatabaseFile(path.c_str()) ? "plain" : "encrypted", log.c_str());
}

// The second machine, with the right master password, while the first has the
// file open: the engine's lock refuses the open, the log says "failed", and
// the file stays as the first machine has it.
TEST(TwoMachines, TheSecondIsRefusedWhileTheFirstHasItOpen) {
  const std::string shared = SharedFolder();
  if (shared.empty()) GTEST_SKIP() << "KEYLOOM_SHARED_FOLDER names no folder (set by two-machines)";
  // The first machine goes on in every case.
  struct TDone {
    std::string marker;
    ~TDone() { PutMarker(marker); }
  } done{shared + "\\second-done"};
  const std::string path = shared + "\\Home.qxdb";
  ASSERT_TRUE(
      TAppDriver::WaitFor([&] { return FileThere(shared + "\\first-open"); }, kOtherMachineMs))
      << "the first machine did not open the database";

  TAppDriver app;
  app.PutSettings(kNoQuestions);
  app.StartOn(path);
  HWND login = LogIn(app);
  ASSERT_NE(login, nullptr) << "no log-in box";
  HWND info = app.WaitForDialog("Information");
  ASSERT_NE(info, nullptr) << "no message";
  const std::string text = app.MessageText(info);
  EXPECT_EQ(text, "The database " + path +
                      " is open in another Keyloom, on this computer or on another one, or in "
                      "another program. It was not changed. Close it there, then log in again.");
  std::printf("second machine: the log-in with the right password shows \"%s\"\n", text.c_str());
  app.Answer(info);
  EXPECT_TRUE(TAppDriver::WaitFor([&] {
    return FileText(app / "log.txt").find("Home ... failed") != std::string::npos;
  })) << FileText(app / "log.txt");
  EXPECT_TRUE(IsPlainDatabaseFile(path.c_str()));
  std::printf("second machine: its log:\n%s", FileText(app / "log.txt").c_str());
  // Esc leaves the main window without a database; Alt+F4 ends the program.
  app.Press(login, VK_ESCAPE);
  EXPECT_TRUE(app.WaitForGone(login));
  HWND main = app.WaitForForm("TfrmMain", " Keyloom");
  ASSERT_NE(main, nullptr) << "no main window without a database";
  app.Press(main, VK_F4, {VK_MENU});
  EXPECT_EQ(app.WaitForExit(), 0);
  EXPECT_TRUE(IsPlainDatabaseFile(path.c_str())) << "the second machine changed the open file";
}

}  // namespace two_machines
