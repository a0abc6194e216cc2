// What lies under the mouse in a table-like view: records, cells, expand
// buttons and the navigator; the drag-open action that expands a record a
// drag rests over, and the table views' drag-and-drop object.
#pragma once

#include "kxGridController.h"
#include "kxGridCustomTableView.h"

class TkxCustomGridTableViewInfo;

// A record. It keeps the record's position, not the record itself: records
// are made anew on data changes, and a hit test may outlive them.
class TkxGridRecordHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridRecordHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 101;
  // Whether a press here may change the selection.
  virtual bool AllowsSelection() { return true; }

  // The new-item record for its kind, else the record at the position while
  // it is in range, else nil.
  TkxCustomGridRecord* HitRecord() const;
  void SetHitRecord(TkxCustomGridRecord* Value);

  TkxCustomGridTableViewData* ViewData = nullptr;
  int GridRecordIndex = -1;
  // True for the new-item record.
  bool GridRecordKind = false;
};

// A cell of a record: Item says whose.
class TkxGridRecordCellHitTest : public TkxGridRecordHitTest {
  KL_CLASS_EXTERN(TkxGridRecordCellHitTest, TkxGridRecordHitTest)
 public:
  static constexpr int Code = 102;
  TkxCustomGridTableItem* Item = nullptr;
};

// The expand button of a record: a press toggles, it never selects.
class TkxGridExpandButtonHitTest : public TkxGridRecordHitTest {
  KL_CLASS_EXTERN(TkxGridExpandButtonHitTest, TkxGridRecordHitTest)
 public:
  static constexpr int Code = 103;
  bool AllowsSelection() override { return false; }
};

class TkxGridNavigatorHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridNavigatorHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 104;
};

// Expands the record a drag rests over (its own level only).
class TkxGridDragOpenInfoExpand : public TkxCustomGridDragOpenInfo {
  KL_CLASS_EXTERN(TkxGridDragOpenInfoExpand, TkxCustomGridDragOpenInfo)
 public:
  explicit TkxGridDragOpenInfoExpand(TkxCustomGridRecord* ATargetRecord)
      : targetRecord_(ATargetRecord) {}
  TkxCustomGridRecord* TargetRecord() const { return targetRecord_; }
  bool IsSameTarget(TkxCustomGridDragOpenInfo* Other) override;
  void RunDragOpen() override;

 private:
  TkxCustomGridRecord* targetRecord_;
};

// The drag-and-drop object of the table views, typed for them.
class TkxCustomGridTableDragAndDropObject : public TkxCustomGridDragAndDropObject {
  KL_CLASS_EXTERN(TkxCustomGridTableDragAndDropObject, TkxCustomGridDragAndDropObject)
 public:
  using TkxCustomGridDragAndDropObject::TkxCustomGridDragAndDropObject;
  TkxCustomGridTableController* TableController() const;
  TkxCustomGridTableView* TableView() const;
  TkxCustomGridTableViewInfo* TableViewInfo() const;
};

// The table view's own drags (column moving and sizing, row sizing). The
// controller's drag auto-scroll hides their image around each scroll step.
class TkxGridDragAndDropObject : public TkxCustomGridTableDragAndDropObject {
  KL_CLASS_EXTERN(TkxGridDragAndDropObject, TkxCustomGridTableDragAndDropObject)
 public:
  using TkxCustomGridTableDragAndDropObject::TkxCustomGridTableDragAndDropObject;
  virtual void ShowDragImage() {}
  virtual void HideDragImage() {}
};
