// The program's own start-up table, started once for the whole test program
// (from one source file), as the program starts it.
#pragma once

#include <gtest/gtest.h>

#include "ProgramUnits.h"

namespace app_environment {

class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{ProgramUnits()};
};

inline const auto* const registered = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace app_environment
