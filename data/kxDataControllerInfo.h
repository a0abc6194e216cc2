// The engine inside a data controller: it turns the records of the store into
// the list of rows a control shows (the records that pass the filter, in row
// order), keeps the focused row, collects change requests while its lock is
// held and rebuilds once when the lock drops, then tells the controller which
// notifications to send.
#pragma once

#include <cstdint>
#include <vector>

#include "Classes.h"

class TkxCustomDataController;
class TkxCustomDataField;

// Change requests of the rebuild.
enum : uint16_t {
  dcicLoad = 0x0001,
  dcicGrouping = 0x0002,
  dcicSorting = 0x0004,
  dcicFocusedRow = 0x0008,
  dcicView = 0x0010,
  dcicExpanding = 0x0020,
  dcicResetFocusedRow = 0x0040,
  dcicSelection = 0x0080,
  dcicSummary = 0x0100,
  dcicFocusedRecord = 0x0200,
};

enum TkxDataSortOrder { soNone, soAscending, soDescending };

// One entry of a sort order: a field and its direction.
struct TkxDataSortInfo {
  TkxCustomDataField* Field = nullptr;
  TkxDataSortOrder SortOrder = soNone;
};

class TkxCustomDataControllerInfo : public TObject {
  KL_CLASS(TkxCustomDataControllerInfo, TObject)
 public:
  explicit TkxCustomDataControllerInfo(TkxCustomDataController* ADataController)
      : dataController_(ADataController) {}

  // Keeps the selection inside the rows.
  virtual void CheckSelectionRange() {}
  // The rebuild, run by CheckChanges.
  virtual void Update();

  TkxCustomDataController* DataController() const { return dataController_; }

  // Lock and rebuild.
  void BeginUpdate() { ++lockCount_; }
  void EndUpdate();
  void CheckChanges();
  int LockCount() const { return lockCount_; }
  bool IsLocked() const { return lockCount_ > 0; }
  void AddChanges(uint16_t AChanges) { changes_ |= AChanges; }
  uint16_t Changes() const { return changes_; }
  // Reload and summary, plus resort and regroup when sorted or grouped.
  void RequestReload();
  // ARedrawOnly: view; otherwise summary.
  void SummaryChanged(bool ARedrawOnly);
  // An item's value type, text storage or compare mode changed.
  void FieldChanged(TkxCustomDataField* AField);
  // The field leaves the sort and grouping orders.
  void FieldRemoved(TkxCustomDataField* AField);
  // Records were inserted or deleted: the focused record is told again.
  void FocusedRecordChanged() { AddChanges(dcicFocusedRecord); }

  // The record list: records that pass the filter, in row order.
  int GetFilteredRecordCount() const { return static_cast<int>(recordList_.size()); }
  int GetFilteredRecordIndex(int AIndex) const;
  // The position of a record in the record list, or -1.
  int GetFilteredIndexByRecordIndex(int ARecordIndex) const;

  // Rows; without grouping every row shows the record at its position.
  int GetRowCount() const { return GetFilteredRecordCount(); }
  // Raises "RowIndex out of range".
  int GetRowRecordIndex(int ARowIndex) const;
  void CheckRowIndex(int ARowIndex) const;
  int GetRowIndexByRecordIndex(int ARecordIndex) const {
    return GetFilteredIndexByRecordIndex(ARecordIndex);
  }

  // Focus: the focused row and record, and the state at the last messages.
  int FocusedRowIndex() const { return focusedRowIndex_; }
  int FocusedRecordIndex() const { return focusedRecordIndex_; }
  int PrevFocusedRowIndex() const { return prevFocusedRowIndex_; }
  int PrevFocusedRecordIndex() const { return prevFocusedRecordIndex_; }
  void ChangeFocusedRowIndex(int ARowIndex);
  void ChangeFocusedRecordIndex(int ARecordIndex);
  // Re-focuses the row of the controller's current record.
  void RefreshFocused();
  void FocusMessagesSent();
  bool Focusing() const { return focusing_; }

  // The sort entries of the grouping items and then of the sorted items.
  const std::vector<TkxDataSortInfo>& TotalSortingFieldList() const { return totalSorting_; }
  int GroupingFieldCount() const { return 0; }
  bool IsGrouped() const { return GroupingFieldCount() > 0; }

 private:
  void RebuildRecordList();

  uint16_t changes_ = 0;
  TkxCustomDataController* dataController_;
  bool focusing_ = false;
  int lockCount_ = 0;
  std::vector<int> recordList_;
  std::vector<TkxDataSortInfo> totalSorting_;
  int focusedRowIndex_ = -1;
  int focusedRecordIndex_ = -1;
  int prevFocusedRowIndex_ = -1;
  int prevFocusedRecordIndex_ = -1;
};
