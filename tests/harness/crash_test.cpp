// A test program that crashes fails at once: no debugger holds it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::string Beside(const char* name) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

TEST(Platform, ACrashingProgramEndsAtOnceWithAFailure) {
  std::string cmd = "\"" + Beside("crash_helper.exe") + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(
      CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << GetLastError();
  // A debugger that takes the crash holds the program until someone answers
  // it; the minute is only reached then.
  DWORD wait = WaitForSingleObject(pi.hProcess, 60000);
  if (wait == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_EQ(wait, WAIT_OBJECT_0) << "the crashed program was held (a debugger started?)";
  EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

}  // namespace
