// The units the tree list's tests stand on, started once for the whole test
// program in the order the program starts them.
#pragma once

#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "DBTables.h"
#include "Forms.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "ktContainer.h"
#include "ktDBTreeList.h"
#include "ktInplaceTextEdit.h"
#include "ktTreeList.h"
#include "ktTreeListColumns.h"
#include "ktUtils.h"

namespace treelist_environment {

class TreeListEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{ClassRegistryUnit, ResStringsUnit, GraphicsUnit, FormsUnit, kt::ktUtilsUnit,
                        kt::ktContainerUnit, kt::ktTreeListUnit, kt::ktInplaceEditorsUnit,
                        kt::ktTreeListControlUnit, kt::ktExtEditorsUnit, DBTablesUnit,
                        kt::ktDBTreeListUnit, kt::ktDBTreeListFormsUnit}};
};

inline const auto* const registered = ::testing::AddGlobalTestEnvironment(new TreeListEnvironment);

}  // namespace treelist_environment
