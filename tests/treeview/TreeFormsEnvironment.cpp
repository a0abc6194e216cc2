// The graphics and forms units, started once for the whole test program:
// the tree control's tests need the application object.
#include <gtest/gtest.h>

#include "Forms.h"
#include "StartupTable.h"

namespace tree_forms_environment {

class FormsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{GraphicsUnit, FormsUnit}};
};

[[maybe_unused]] const auto* const formsEnvironment =
    ::testing::AddGlobalTestEnvironment(new FormsEnvironment);

}  // namespace tree_forms_environment
