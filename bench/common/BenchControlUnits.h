// The units a benchmark of the control families starts first, in the
// program's order, followed by those of its own family.
#pragma once

#include <initializer_list>
#include <vector>

#include "ClassRegistry.h"
#include "Forms.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxPopupWindow.h"
#include "kxStyles.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

// Builds and returns a new list by value, copying twelve shared entries and then the caller's; no
// unit is started here, and position in the list is the only order it records.
inline std::vector<TUnitEntry> BenchControlUnits(std::initializer_list<TUnitEntry> AFamily) {
  std::vector<TUnitEntry> units{ResStringsUnit,
                                ClassRegistryUnit,
                                GraphicsUnit,
                                FormsUnit,
                                kxUxThemeUnit,
                                kxThemeManagerUnit,
                                kxLookAndFeelPaintersUnit,
                                kxLookAndFeelUnit,
                                kxStylesUnit,
                                kxControlsUnit,
                                kxContainerUnit,
                                kxPopupWindowUnit};
  // Appending keeps the caller's own order and does not filter duplicates: a family of two lands
  // at indexes 12 and 13, an empty one leaves the twelve alone, and a unit already listed above
  // would appear twice.
  units.insert(units.end(), AFamily);
  return units;
}
