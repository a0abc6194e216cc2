// The units the editors' tests use, started once for the whole test program,
// in the order the program starts them.
#pragma once

#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "Forms.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "kxCheckBox.h"
#include "kxContainer.h"
#include "kxEdit.h"
#include "kxFormatController.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxMaskEdit.h"
#include "kxSpinEdit.h"
#include "kxTextEditProperties.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace edit_test_environment {

// Starts the listed units before the first test and finalizes them after the last one, through a
// gtest environment that holds the startup table. Including the header is enough to register it.
class EditTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{ResStringsUnit, ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                        kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit,
                        kxControlsUnit, kxContainerUnit, kxFormatControllerUnit, kxEditUnit,
                        kxEditRepositoryUnit, kxTextEditPropertiesUnit, kxCheckBoxUnit,
                        kxMaskEditUnit, kxSpinEditUnit}};
};

// Being inline, this is one variable however many test files include the header, so the
// environment is registered once. gtest takes ownership and deletes it.
inline const auto* const registered = ::testing::AddGlobalTestEnvironment(new EditTestEnvironment);

}  // namespace edit_test_environment
