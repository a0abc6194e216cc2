// A program that crashes on purpose: the harness runs it to show that a
// crashing test program ends at once instead of waiting in a debugger.
#include <cstdio>

int main() {
  std::puts("crash_helper: reading through a null pointer now");
  std::fflush(stdout);
  volatile int* nowhere = nullptr;
  return *nowhere;
}
