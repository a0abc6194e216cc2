#include "ProgramUnits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "BarAccessibility.h"
#include "BarCommon.h"
#include "ClassRegistry.h"
#include "kxValueTypes.h"

namespace {

bool Has(const std::vector<TUnitEntry>& units, const TUnitEntry& unit) {
  return std::any_of(units.begin(), units.end(),
                     [&](const TUnitEntry& u) { return u.Initialize == unit.Initialize; });
}

TEST(ProgramUnits, TheValueTypesStartWithTheProgram) {
  std::vector<TUnitEntry> units = ProgramUnits();
  EXPECT_TRUE(Has(units, ValueTypesUnit));
  EXPECT_TRUE(Has(units, ClassRegistryUnit));
  // Started from the table (and only from there), they are there with it and gone after it.
  TStartupTable table({ValueTypesUnit});
  table.Initialize();
  EXPECT_EQ(ValueTypeClassList()->Count(), 11);
  table.Finalize();
  EXPECT_THROW(ValueTypeClassList(), EInvalidOperation);
}

TEST(ProgramUnits, TheToolbarAccessibilityStartsRightAfterTheToolbarFamily) {
  const std::vector<TUnitEntry> units = ProgramUnits();
  auto position = [&](const TUnitEntry& unit) {
    return std::find_if(units.begin(), units.end(),
                        [&](const TUnitEntry& u) { return u.Initialize == unit.Initialize; }) -
           units.begin();
  };
  ASSERT_TRUE(Has(units, BarAccessibilityUnit));
  EXPECT_EQ(position(BarAccessibilityUnit), position(ToolbarsUnit) + 1);
}

}  // namespace
