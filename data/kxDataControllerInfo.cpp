#include "kxDataControllerInfo.h"

#include "kxDataConsts.h"
#include "kxDataController.h"

void TkxCustomDataControllerInfo::EndUpdate() {
  --lockCount_;
  CheckChanges();
}

void TkxCustomDataControllerInfo::CheckChanges() {
  if (changes_ != 0 && lockCount_ == 0) Update();
}

void TkxCustomDataControllerInfo::RequestReload() {
  changes_ |= dcicLoad | dcicSummary;
  if (!totalSorting_.empty()) changes_ |= dcicSorting;
  if (IsGrouped()) changes_ |= dcicGrouping;
}

void TkxCustomDataControllerInfo::SummaryChanged(bool ARedrawOnly) {
  changes_ |= ARedrawOnly ? dcicView : dcicSummary;
  CheckChanges();
}

void TkxCustomDataControllerInfo::FieldChanged(TkxCustomDataField* AField) {
  (void)AField;
  changes_ |= dcicView;
  CheckChanges();
}

void TkxCustomDataControllerInfo::FieldRemoved(TkxCustomDataField* AField) {
  for (auto it = totalSorting_.begin(); it != totalSorting_.end();) {
    if (it->Field == AField) {
      it = totalSorting_.erase(it);
      changes_ |= dcicSorting;
    } else {
      ++it;
    }
  }
}

int TkxCustomDataControllerInfo::GetFilteredRecordIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= GetFilteredRecordCount()) return -1;
  return recordList_[AIndex];
}

int TkxCustomDataControllerInfo::GetFilteredIndexByRecordIndex(int ARecordIndex) const {
  if (ARecordIndex < 0) return -1;
  for (int i = 0; i < GetFilteredRecordCount(); ++i)
    if (recordList_[i] == ARecordIndex) return i;
  return -1;
}

void TkxCustomDataControllerInfo::CheckRowIndex(int ARowIndex) const {
  if (ARowIndex < 0 || ARowIndex >= GetRowCount()) DataControllerError(&SkxRowIndexError);
}

int TkxCustomDataControllerInfo::GetRowRecordIndex(int ARowIndex) const {
  CheckRowIndex(ARowIndex);
  return recordList_[ARowIndex];
}

void TkxCustomDataControllerInfo::ChangeFocusedRowIndex(int ARowIndex) {
  if (ARowIndex < -1 || ARowIndex >= GetRowCount()) ARowIndex = -1;
  int record = ARowIndex == -1 ? -1 : recordList_[ARowIndex];
  if (ARowIndex == focusedRowIndex_ && record == focusedRecordIndex_) return;
  focusing_ = true;
  try {
    dataController_->BeforeFocusedRowChange(ARowIndex);
    if (!dataController_->PrepareRecordChange(record)) {
      focusing_ = false;
      return;
    }
  } catch (...) {
    focusing_ = false;
    throw;
  }
  focusing_ = false;
  if (focusedRowIndex_ != ARowIndex) changes_ |= dcicFocusedRow;
  if (focusedRecordIndex_ != record) changes_ |= dcicFocusedRecord;
  focusedRowIndex_ = ARowIndex;
  focusedRecordIndex_ = record;
  CheckChanges();
}

void TkxCustomDataControllerInfo::ChangeFocusedRecordIndex(int ARecordIndex) {
  ChangeFocusedRowIndex(GetRowIndexByRecordIndex(ARecordIndex));
}

void TkxCustomDataControllerInfo::RefreshFocused() {
  int row = GetRowIndexByRecordIndex(focusedRecordIndex_);
  int record = row == -1 ? -1 : recordList_[row];
  if (row != focusedRowIndex_) changes_ |= dcicFocusedRow;
  if (record != focusedRecordIndex_) changes_ |= dcicFocusedRecord;
  focusedRowIndex_ = row;
  focusedRecordIndex_ = record;
}

void TkxCustomDataControllerInfo::FocusMessagesSent() {
  prevFocusedRowIndex_ = focusedRowIndex_;
  prevFocusedRecordIndex_ = focusedRecordIndex_;
}

void TkxCustomDataControllerInfo::RebuildRecordList() {
  TkxCustomDataController* dc = dataController_;
  int count = dc->GetRecordCount();
  recordList_.resize(count);
  for (int i = 0; i < count; ++i) recordList_[i] = i;
  bool incremental = dc->IsIncrementalFilterActive();
  bool filtering = dc->Filter()->IsFiltering();
  if (!incremental && !filtering) return;
  int editing = dc->Provider()->EditingRecordIndex();
  for (int i = count - 1; i >= 0; --i) {
    int record = recordList_[i];
    if (record == editing) continue;
    if ((incremental && !dc->IsRecordInIncrementalFilter(record)) ||
        (filtering && !dc->Filter()->IsRecordMatch(record))) {
      recordList_.erase(recordList_.begin() + i);
      changes_ |= dcicSelection;
    }
  }
}

void TkxCustomDataControllerInfo::Update() {
  TkxCustomDataController* dc = dataController_;
  uint16_t changes = changes_;
  bool grouping = false, sorting = false;
  try {
    if (changes & dcicLoad) RebuildRecordList();
    RefreshFocused();
    dc->CheckBookmark(-1);
  } catch (...) {
    changes_ = 0;
    dc->SetGroupingChanged(false);
    dc->SetSortingChanged(false);
    dc->SetDataReloaded(false);
    throw;
  }
  changes |= changes_;
  changes_ = 0;
  grouping = dc->GroupingChanged();
  sorting = dc->SortingChanged();
  dc->SetGroupingChanged(false);
  dc->SetSortingChanged(false);
  dc->SetDataReloaded(false);
  uint16_t flags = 0;
  if (changes & (dcicView | dcicSorting)) flags |= dccLayout;
  if (changes & (dcicLoad | dcicGrouping | dcicExpanding)) flags |= dccData;
  if (changes & (dcicFocusedRow | dcicResetFocusedRow | dcicFocusedRecord)) flags |= dccFocus;
  if (changes & dcicSelection) flags |= dccSelection;
  if (changes & dcicSummary) flags |= dccSummary;
  if (grouping) flags |= dccGrouping;
  if (sorting) flags |= dccSorting;
  dc->Changed(flags);
}
