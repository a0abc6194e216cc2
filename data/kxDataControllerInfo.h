// The engine inside a data controller: it turns the records of the store into
// the list of rows a control shows (the records that pass the filter, sorted,
// grouped and expanded), keeps the focused row and the selection, collects
// change requests while its lock is held and rebuilds once when the lock
// drops, then tells the controller which notifications to send.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "Classes.h"
#include "kxDataSelection.h"
#include "kxDataSorting.h"

class TkxCustomDataController;
class TkxCustomDataField;
class TkxStoredSortKeys;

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

// What a row shows. Level: the group level of a group row, the number of
// grouping items for a data row; RecordIndex: the row's record (a group
// row's first record); GroupIndex: the group of a group row, else -1.
struct TkxRowInfo {
  bool Expanded = false;
  int Level = 0;
  int RecordIndex = -1;
  int GroupIndex = -1;
};

class TkxCustomDataControllerInfo : public TObject {
  KL_CLASS_EXTERN(TkxCustomDataControllerInfo, TObject)
 public:
  explicit TkxCustomDataControllerInfo(TkxCustomDataController* ADataController);
  void AfterConstruction() override;
  ~TkxCustomDataControllerInfo() override;

  // Records were removed: keeps the selection on existing records.
  virtual void CheckSelectionRange();
  // The rebuild, run by CheckChanges.
  virtual void Update();

  TkxCustomDataController* DataController() const { return dataController_; }

  // --- Lock and rebuild ----------------------------------------------------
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
  // The field leaves the sort, grouping and expanding orders.
  void FieldRemoved(TkxCustomDataField* AField);
  // Records were inserted or deleted: the focused record is told again.
  void FocusedRecordChanged() { AddChanges(dcicFocusedRecord); }
  void ExpandingChanged();

  // --- Sorting and grouping ------------------------------------------------
  TkxSortingFieldList* SortingFieldList() const { return sortingFieldList_; }
  TkxGroupingFieldList* GroupingFieldList() const { return groupingFieldList_; }
  // Grouping entries, then the sorting entries of items that are not grouped.
  const std::vector<TkxDataSortInfo>& TotalSortingFieldList() const {
    return totalSortingFieldList_->List();
  }
  void ChangeSorting(TkxCustomDataField* AField, TkxDataSortOrder ASortOrder);
  void ChangeSortingIndex(TkxCustomDataField* AField, int AIndex);
  // Removes every sort entry; with AKeepGrouped those of grouped items stay.
  void ClearSorting(bool AKeepGrouped);
  // A negative index ungroups the field.
  void ChangeGroupIndex(TkxCustomDataField* AField, int AIndex);
  int GroupingFieldCount() const { return groupingFieldList_->Count(); }
  TkxDataGroups* DataGroups() const { return dataGroups_; }
  TkxDataExpandingInfos* ExpandingInfos() const { return expandingInfos_; }
  bool IsGrouped() const { return dataGroups_->Count() > 0; }
  bool IsAlwaysExpanded() const;

  // --- Expansion -----------------------------------------------------------
  void ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive);
  void FullExpand();
  // Collapses every group in one pass; the focus goes to the top-level group
  // row that holds the focused record.
  void FullCollapse();
  // Saves group expansion (bit 1) and group selection (bit 2) for the next
  // rebuild; the keyed save of the controller uses it before a reload.
  void SaveExpanding(int AMode);

  // --- Rows ----------------------------------------------------------------
  int GetFilteredRecordCount() const { return static_cast<int>(recordList_.size()); }
  int GetFilteredRecordIndex(int AIndex) const;
  // The position of a record in the record list, or -1.
  int GetFilteredIndexByRecordIndex(int ARecordIndex) const;
  const std::vector<int>& RecordList() const { return recordList_; }
  int GetRowCount() const;
  // Raises "RowIndex out of range".
  TkxRowInfo GetRowInfo(int ARowIndex) const;
  int GetRowRecordIndex(int ARowIndex) const { return GetRowInfo(ARowIndex).RecordIndex; }
  void CheckRowIndex(int ARowIndex) const;
  // -1 when hidden unless AMakeVisible expands the groups holding it.
  int GetRowIndexByRecordIndex(int ARecordIndex, bool AMakeVisible);
  // The records of a row: a data row's record, or every record of a group
  // (all levels below it), in row order.
  void GetRowRecords(int ARowIndex, std::vector<int>& AList) const;

  // --- Focus ---------------------------------------------------------------
  TkxDataFocusingInfo* FocusingInfo() const { return focusingInfo_; }
  TkxDataFocusingInfo* PrevFocusingInfo() const { return prevFocusingInfo_; }
  int FocusedRowIndex() const { return focusingInfo_->RowIndex; }
  // The focused row's record (a group row's first record), -1 without focus.
  int GetFocusedRecordIndex() const;
  void ChangeFocusedRow(int ARowIndex, bool AForce);
  void SetFocusedRowIndex(int ARowIndex);
  // The row the focused record is on; normal mode expands groups to show it.
  int FocusedRecordRowIndex(bool AAfterCollapse);
  // Re-focuses the controller's current record at the next rebuild.
  void RequestRefocus();
  void FocusMessagesSent() { prevFocusingInfo_->Assign(focusingInfo_); }
  bool Focusing() const { return focusing_; }

  // --- Selection -----------------------------------------------------------
  TkxDataSelection* Selection() const { return selection_; }
  // Answers false when a handler run meanwhile freed this information.
  bool ChangeRowSelection(int ARowIndex, bool ASelect);
  void SelectRows(int AFromRowIndex, int AToRowIndex);
  void SelectAll();
  void SelectFromAnchor(int ARowIndex, bool AKeepSelection);
  void SelectFocusedRowOnly();
  void ClearSelection();
  // Record bookkeeping of the selection entries.
  void RecordInserted(int ARecordIndex);
  void RecordDeleted(int ARecordIndex);

 private:
  void GroupingListChanged(TObject* Sender);
  void SortingListChanged(TObject* Sender);
  void SelectionChanged(TObject* Sender);
  // The storage order, less what the filters hide; the filter's failure, if any.
  std::exception_ptr RebuildRecordList();
  void DoSort();
  // Sets each field's compare mode as the owner says; False once its answer
  // freed the controller.
  bool PrepareCompareModes(const std::vector<TkxDataSortInfo>& AFields);
  int CompareRecords(int ARecordIndex1, int ARecordIndex2);
  void QuickSort(int L, int R);
  void BuildGroups();
  void SaveGroupStates(int AMode);
  void RestoreGroupStates();
  class TGroupFinder;
  int LocateGroup(TGroupFinder& AFinder, int ALevel, const std::vector<Variant>& AValues);
  void MapSelectionToRows(bool AGrouped);
  void RecalcSelectionRows();
  void SyncFocusedRow();
  // The row is a group row at the focus's level that holds the focused record.
  bool FocusedGroupRowHoldsRecord(int ARowIndex);
  void RenumberFocus();
  void UpdateFocusingFromRow(TkxDataFocusingInfo* AInfo);
  int DataRowIndex(int AGroupIndex, int APosition) const;
  // The row of a record list position, -1 when its group is hidden or collapsed.
  int VisibleDataRow(int APosition) const;
  // The record list position of every record (-1 when filtered out).
  std::vector<int> RecordPositions() const;

  uint16_t changes_ = 0;
  TkxCustomDataController* dataController_;
  TkxDataGroups* dataGroups_ = nullptr;
  TkxDataExpandingInfos* expandingInfos_ = nullptr;
  bool expandingChanged_ = false;
  bool focusing_ = false;
  bool forceFocusChange_ = false;
  // A collapse has just put the focus on the group row of its record.
  bool focusOnCollapsedGroup_ = false;
  TkxDataFocusingInfo* focusingInfo_ = nullptr;
  TkxGroupingFieldList* groupingFieldList_ = nullptr;
  int lockCount_ = 0;
  TkxDataFocusingInfo* prevFocusingInfo_ = nullptr;
  std::vector<int> recordList_;
  TkxDataSelection* selection_ = nullptr;
  TkxSortingFieldList* sortingFieldList_ = nullptr;
  TkxSortingFieldList* totalSortingFieldList_ = nullptr;
  // The keys of the sort just done, while the groups are built from it.
  std::unique_ptr<TkxStoredSortKeys> sortKeys_;
  // The editing record and its neighbours while a sort runs.
  int sortEditing_ = 0, sortPrev_ = 0, sortNext_ = 0;
};
