// A test program that ends part-way as a broken one does, chosen by
// KEYLOOM_PROBE: "overflow" overflows its stack in the second test, "exit"
// ends its process there with code 0; "nolist" fails every listing of its
// tests, "list-once" only the first (it leaves the file named in
// KEYLOOM_PROBE_MARK); unset, all three tests pass. The runner's check
// (runner_check.sh) must report "overflow", "exit" and "nolist" failed.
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

TEST(Probe, First) { SUCCEED(); }

TEST(Probe, EndsPartWay) {
  const std::string mode = Mode();
  if (mode == "overflow") {
    EXPECT_NE(Deeper(1), 0u);
  }
  if (mode == "exit") ExitProcess(0);
}

TEST(Probe, Last) { SUCCEED(); }

}  // namespace
