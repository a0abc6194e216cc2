// The graphics and forms units, started once for the whole test program that
// includes this header (from one source file): tests of controls and forms
// need the application object.
#pragma once

#include <gtest/gtest.h>

#include "Forms.h"
#include "Pictures.h"
#include "StartupTable.h"

namespace forms_environment {

class FormsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{GraphicsUnit, FormsUnit}};
};

inline const auto* const registered = ::testing::AddGlobalTestEnvironment(new FormsEnvironment);

}  // namespace forms_environment
