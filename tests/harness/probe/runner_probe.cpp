// A test program that ends part-way as a broken one does, chosen by
// KEYLOOM_PROBE: "overflow" overflows its stack in the second test, "exit"
// ends its process there with code 0; unset, all three tests pass. The
// runner's check (runner_check.sh) must report the first two failed.
#include <gtest/gtest.h>
#include <windows.h>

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
