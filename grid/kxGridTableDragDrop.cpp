// The start of a drag of records from a table view.
#include "kxGridCommon.h"
#include "kxGridCustomTableView.h"
#include "kxGridTableHitTest.h"

void TkxCustomGridTableController::BeforeStartDrag() {
  TkxCustomGridController::BeforeStartDrag();
  TkxControl* site = Site();
  if (!site) return;
  // The record is hit-tested at the press position, not where the mouse is now, and focused before
  // the selection is counted.
  if (GridView()->OptionsBehavior()->DragFocusing() == dfDragDrop) {
    auto* test = dynamic_cast<TkxGridRecordHitTest*>(GetHitTest(site->MouseDownPos()));
    if (TkxCustomGridRecord* record = test ? test->HitRecord() : nullptr) SetFocusedRecord(record);
  }
  // The multiple cursor needs two selected records; none or one gives the single cursor.
  site->SetDragCursor(SelectedRecordCount() < 2 ? GridDragCursor() : GridMultiDragCursor());
}
