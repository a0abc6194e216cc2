/*
 * Checks the program's table of units, whose entries carry a name and an Initialize and a Finalize
 * function. ProgramUnits hands the table out as a vector, and its order is what the tests look at:
 * no pair of functions may occur twice, and a unit must stand after the units it builds on.
 * Position turns an entry into its index, so an order rule becomes a comparison of two numbers.
 */
#include "ProgramUnits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "AppEnvironment.h"
#include "BarAccessibility.h"
#include "BarCommon.h"
#include "ClassRegistry.h"
#include "DBTables.h"
#include "KlScrollBar.h"
#include "KlTreeStartup.h"
#include "ktDBTreeListControl.h"
#include "ktUtils.h"
#include "kxControls.h"
#include "kxEdit.h"
#include "kxEditRepository.h"
#include "kxExportGrid4Link.h"
#include "kxFilterValueContainer.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridPopupMenu.h"
#include "kxGridTableView.h"
#include "kxHtmlXmlTxtExport.h"
#include "kxPageControl.h"
#include "kxStyles.h"
#include "kxTextEditProperties.h"
#include "kxUxTheme.h"
#include "kxValueTypes.h"

namespace {

// An entry is recognised by its two functions, not by its name or address, so a copy of it matches
// too. The table is fetched at the first call and kept for later ones; a unit missing from it
// gives -1.
ptrdiff_t Position(const TUnitEntry& unit) {
  static const std::vector<TUnitEntry> units = ProgramUnits();
  auto it = std::find_if(units.begin(), units.end(), [&](const TUnitEntry& u) {
    return u.Initialize == unit.Initialize && u.Finalize == unit.Finalize;
  });
  return it == units.end() ? -1 : it - units.begin();
}

TEST(ProgramUnits, TheValueTypesRunWithTheProgramsTable) {
  // The test program runs the program's own table, as keyloom.exe does.
  EXPECT_EQ(ValueTypeClassList()->Count(), 11);
}

TEST(ProgramUnits, EachUnitStartsOnceAfterTheUnitsItBuildsOn) {
  const std::vector<TUnitEntry> units = ProgramUnits();
  for (size_t i = 0; i < units.size(); ++i)
    for (size_t j = i + 1; j < units.size(); ++j)
      EXPECT_FALSE(units[i].Initialize == units[j].Initialize &&
                   units[i].Finalize == units[j].Finalize)
          << units[i].Name << " twice";
  // (earlier, later) pairs.
  const std::pair<const TUnitEntry*, const TUnitEntry*> order[] = {
      {&ToolbarsUnit, &BarAccessibilityUnit},
      {&FormsUnit, &kxUxThemeUnit},
      {&kxUxThemeUnit, &kxPageControlUnit},
      {&kxStylesUnit, &kxControlsUnit},
      {&ValueTypesUnit, &kxEditUnit},
      {&kxEditUnit, &kxEditRepositoryUnit},
      {&kxEditRepositoryUnit, &kxTextEditPropertiesUnit},
      {&kxControlsUnit, &kxGridUnit},
      {&kxGridUnit, &kxGridTableViewUnit},
      {&kxGridTableViewUnit, &kxGridDBTableViewUnit},
      {&kxGridUnit, &kxGridPopupMenuUnit},
      {&kxHtmlXmlTxtExportUnit, &kxExportGrid4LinkUnit},
      {&kxTextEditPropertiesUnit, &kxFilterValueContainerUnit},
      {&kl::KlScrollBarUnit, &KlTreeUnit},
      {&DBTablesUnit, &kt::ktDBTreeListUnit},
      {&kt::ktUtilsUnit, &kt::ktDBTreeListUnit},
  };
  // The check for 0 or more is needed because a missing earlier unit, at -1, would pass as
  // smaller. A missing later unit fails the comparison by itself.
  for (auto [earlier, later] : order) {
    ASSERT_GE(Position(*earlier), 0) << earlier->Name;
    EXPECT_LT(Position(*earlier), Position(*later)) << earlier->Name << " before " << later->Name;
  }
  // Stricter than the pair above: no other unit may come between these two.
  EXPECT_EQ(Position(BarAccessibilityUnit), Position(ToolbarsUnit) + 1);
}

}  // namespace
