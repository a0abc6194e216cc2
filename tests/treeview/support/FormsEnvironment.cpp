// The graphics and forms units, started once for the whole test program:
// the tests of controls and forms need the application object.
#include <gtest/gtest.h>

#include "Forms.h"
#include "Pictures.h"
#include "StartupTable.h"

namespace support_forms_environment {

class FormsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{GraphicsUnit, FormsUnit}};
};

[[maybe_unused]] const auto* const formsEnvironment =
    ::testing::AddGlobalTestEnvironment(new FormsEnvironment);

}  // namespace support_forms_environment
