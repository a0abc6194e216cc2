// The toolbar family's resource texts, in the string table BarStrings.rc that
// every program using the family carries. Read them with LoadResString, so
// that a registered replacement takes their place.
#pragma once

#include "ResStrings.h"

// "Toolbar item index out of range"
inline constexpr TResStringRec SBarItemIndexOutOfRange{nullptr, 64803};
// "Toolbar item already inserted"
inline constexpr TResStringRec SBarItemAlreadyInserted{nullptr, 64804};
// "More Buttons|" (the chevron button's hint)
inline constexpr TResStringRec SBarChevronHint{nullptr, 64805};
// "A TBarDock control cannot be placed inside a tool window or another TBarDock"
inline constexpr TResStringRec SBarDockParentNotAllowed{nullptr, 64806};
// "Cannot change Position of a TBarDock if it already contains controls"
inline constexpr TResStringRec SBarDockCannotChangePosition{nullptr, 64807};
