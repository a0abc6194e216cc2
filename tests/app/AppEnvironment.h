// The program's own start-up table, started once for the whole test program
// (from one source file), as the program starts it; the program's engine
// alias gets a name of this process, so test programs running side by side
// never share a database, and the program's own "qx" stays the user's.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "DatabasePath.h"
#include "ProgramUnits.h"
#include "SysUtils.h"

namespace app_environment {

class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    SetDatabaseAlias("kl_app_tests_" + IntToStr(int(GetCurrentProcessId())));
    // A run that was stopped early left its key; process ids come again.
    RegDeleteTreeA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
    units_.Initialize();
  }
  void TearDown() override {
    units_.Finalize();
    // The whole key: the grids' stored layouts lie in its subkeys.
    RegDeleteTreeA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
  }

 private:
  TStartupTable units_{ProgramUnits()};
};

inline const auto* const registered = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace app_environment
