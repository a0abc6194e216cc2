/*
 * Supplies default comparisons for queued changes and drag-open actions, the shared cursor
 * settings, and helpers for cell states, text margins and names. The cursors live in one static
 * record, which holds crDefault until InitializeGridCursors fills it and again after
 * FinalizeGridCursors.
 */
#include "kxGridCommon.h"

#include "SysUtils.h"
#include "kxControls.h"

bool TkxCustomGridChange::IsSupersededBy(TkxCustomGridChange* Other) {
  (void)Other;
  return false;
}

// Compares the class alone, so a descendant that carries data must override this or differing
// changes count as the same.
bool TkxCustomGridChange::IsSameChange(TkxCustomGridChange* Other) {
  return Other && Other->ClassType() == ClassType();
}

bool TkxCustomGridDragOpenInfo::IsSameTarget(TkxCustomGridDragOpenInfo* Other) {
  return Other && Other->ClassType() == ClassType();
}

TkxGridCursors& GridCursors() {
  static TkxGridCursors cursors;
  return cursors;
}

void InitializeGridCursors() {
  TkxGridCursors& c = GridCursors();
  c.HorzSize = crkxHorzSize;
  c.VertSize = crkxVertSize;
  c.Remove = crkxRemove;
  c.NoDrop = crkxNoDrop;
  c.Drag = crkxDrag;
  c.MultiDrag = crkxMultiDrag;
}

void FinalizeGridCursors() { GridCursors() = TkxGridCursors(); }

// The numbers follow the order of TkxGridCellState; other values give the normal look.
TkxButtonState CellStateToButtonState(int AState) {
  switch (AState) {
    case 1:
      return kxbsHot;
    case 2:
      return kxbsPressed;
    default:
      return kxbsNormal;
  }
}

void AddCellTextOffsets(int& ASize) { ASize += 4; }

void RenameSubComponents(TObject* AContainer, TComponent* AOwner, const AnsiString& ANewName,
                         TkxGetComponentFunc AGetItem, int ACount, const AnsiString& AOldName) {
  const size_t oldLength = AOldName.size();
  for (int i = 0; i < ACount; ++i) {
    TComponent* item = AGetItem(AContainer, i);
    if (!item || item->Owner() != AOwner) continue;
    const AnsiString& name = item->Name();
    // Renaming Grid1 to Main turns Grid1Column2 into MainColumn2; an item named just Grid1 is
    // skipped.
    if (name.size() <= oldLength || !SameText(name.substr(0, oldLength), AOldName)) continue;
    try {
      item->SetName(ANewName + name.substr(oldLength));
    } catch (const EComponentError&) {
      // A refused name leaves the item as it was; the next one follows.
    }
  }
}

KL_CLASS_IMPL(TkxCustomGridChange)
KL_CLASS_IMPL(TkxCustomGridDragOpenInfo)
