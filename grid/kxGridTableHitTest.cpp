/*
 * Turns a hit back into a record and runs the expansion a resting drag asks for. SetHitRecord
 * splits a record into view data, index and kind, and HitRecord looks it up from these at the time
 * of the call. The drag-and-drop object narrows its base class's controller, view and view info to
 * the table types.
 */
#include "kxGridTableHitTest.h"

#include "kxGridCustomTableViewInfo.h"

TkxCustomGridRecord* TkxGridRecordHitTest::HitRecord() const {
  if (!ViewData) return nullptr;
  // Kind goes before index: the new-item record is found without a range check.
  if (GridRecordKind) return ViewData->NewItemRecord();
  return ViewData->IsRecordIndexValid(GridRecordIndex) ? ViewData->Records(GridRecordIndex)
                                                       : nullptr;
}

void TkxGridRecordHitTest::SetHitRecord(TkxCustomGridRecord* Value) {
  if (!Value) {
    ViewData = nullptr;
    GridRecordIndex = -1;
    GridRecordKind = false;
    return;
  }
  ViewData = Value->ViewData();
  GridRecordIndex = Value->Index();
  GridRecordKind = Value->IsNewItemRecord();
}

bool TkxGridDragOpenInfoExpand::IsSameTarget(TkxCustomGridDragOpenInfo* Other) {
  // The cast is unchecked, so it is reached only after the base comparison has agreed.
  return TkxCustomGridDragOpenInfo::IsSameTarget(Other) &&
         static_cast<TkxGridDragOpenInfoExpand*>(Other)->targetRecord_ == targetRecord_;
}

void TkxGridDragOpenInfoExpand::RunDragOpen() {
  if (targetRecord_) targetRecord_->Expand(false);
}

TkxCustomGridTableController* TkxCustomGridTableDragAndDropObject::TableController() const {
  return static_cast<TkxCustomGridTableController*>(Controller());
}

TkxCustomGridTableView* TkxCustomGridTableDragAndDropObject::TableView() const {
  return static_cast<TkxCustomGridTableView*>(GridView());
}

TkxCustomGridTableViewInfo* TkxCustomGridTableDragAndDropObject::TableViewInfo() const {
  TkxCustomGridController* c = Controller();
  // Gives nil both without a controller and for a view info of another type.
  return c ? dynamic_cast<TkxCustomGridTableViewInfo*>(c->ViewInfo()) : nullptr;
}

KL_CLASS_IMPL(TkxGridRecordHitTest)
KL_CLASS_IMPL(TkxGridRecordCellHitTest)
KL_CLASS_IMPL(TkxGridExpandButtonHitTest)
KL_CLASS_IMPL(TkxGridNavigatorHitTest)
KL_CLASS_IMPL(TkxGridDragOpenInfoExpand)
KL_CLASS_IMPL(TkxCustomGridTableDragAndDropObject)
KL_CLASS_IMPL(TkxGridDragAndDropObject)
