// A test program that ends part-way as a broken one does, chosen by
// KEYLOOM_PROBE: "overflow" overflows its stack in the second test, "exit"
// ends its process there with code 0; "nolist" fails every listing of its
// tests, "list-once" only the first (it leaves the file named in
// KEYLOOM_PROBE_MARK); "linger" leaves behind, at each start, a process that
// holds its output for ten minutes, as a server or service the program
// started does; unset, all three tests pass. The runner's check
// (runner_check.sh) must report "overflow", "exit" and "nolist" failed, and
// "linger" passed without waiting for what it left. It writes the list of its
// tests as every test program does (tests/common/ShardedRun.cpp), except in
// "nolist" and "list-once", which stand for a program that writes none and is
// asked for it; "count" adds a line to the file named in KEYLOOM_PROBE_MARK at
// each start, so that the check sees how often the runner started it; "fail"
// fails the second test with a message the runner's summary must repeat;
// "hang" waits ten minutes in the second test, for a kill to cut it off.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Mode() {
  const char* mode = std::getenv("KEYLOOM_PROBE");
  return mode ? mode : "";
}

// Each frame keeps a buffer the optimizer cannot drop, so the stack runs out.
__attribute__((noinline)) unsigned Deeper(unsigned depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return depth > 0 ? Deeper(depth + 1) + frame[0] : frame[0];
}

// "linger": a copy of this program in mode "sleep", sharing its output, that
// sleeps ten minutes and ends without running a test.
const bool kLeavesAProcess = [] {
  const std::string mode = Mode();
  if (mode == "sleep") {
    Sleep(600000);
    ExitProcess(0);
  }
  if (mode != "linger") return false;
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  SetEnvironmentVariableA("KEYLOOM_PROBE", "sleep");
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION made = {};
  if (CreateProcessA(path, path, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &made)) {
    CloseHandle(made.hThread);
    CloseHandle(made.hProcess);
  }
  SetEnvironmentVariableA("KEYLOOM_PROBE", "linger");
  return true;
}();

// A listing that fails as Wine's start sometimes does: exit code 1, no list.
const bool kListingFails = [] {
  const std::string mode = Mode();
  if (std::string(GetCommandLineA()).find("--gtest_list_tests") == std::string::npos) return false;
  if (mode == "list-once") {
    const char* mark = std::getenv("KEYLOOM_PROBE_MARK");
    if (!mark || GetFileAttributesA(mark) != INVALID_FILE_ATTRIBUTES) return false;
    CloseHandle(CreateFileA(mark, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  } else if (mode != "nolist") {
    return false;
  }
  std::puts("probe: cannot list");
  std::fflush(stdout);
  ExitProcess(1);
}();

const bool kWritesNoList = [] {
  const std::string mode = Mode();
  if (mode != "nolist" && mode != "list-once") return false;
  SetEnvironmentVariableA("KEYLOOM_TEST_LIST", nullptr);
  _putenv("KEYLOOM_TEST_LIST=");
  return true;
}();

const bool kCountsStarts = [] {
  const char* mark = std::getenv("KEYLOOM_PROBE_MARK");
  if (Mode() != "count" || !mark) return false;
  FILE* file = std::fopen(mark, "a");
  if (file) {
    std::fputs("start\n", file);
    std::fclose(file);
  }
  return true;
}();

TEST(Probe, First) { SUCCEED(); }

TEST(Probe, EndsPartWay) {
  const std::string mode = Mode();
  if (mode == "overflow") {
    EXPECT_NE(Deeper(1), 0u);
  }
  if (mode == "exit") ExitProcess(0);
  if (mode == "hang") Sleep(600000);
  EXPECT_NE(mode, "fail") << "the probe failed as asked";
}

TEST(Probe, Last) { SUCCEED(); }

}  // namespace
