// The incremental search and the grouping facade of a data controller.
#include "kxDataController.h"
#include "kxDataUtils.h"
#include "kxFinally.h"

// ---------------------------------------------------------------------------
// Incremental search

int TkxDataControllerSearch::Scan(int AFrom, int ATo, const AnsiString& AText) {
  TkxCustomDataController* dc = dataController_;
  int item = GetItemIndex();
  // Both ends are inclusive, and their order sets the direction: Scan(3, 7) walks up, Scan(3, 0)
  // walks down. An empty range cannot be expressed, because Scan(5, 4) would test 5 and then 4, so
  // callers check their bounds first.
  int step = AFrom <= ATo ? 1 : -1;
  for (int pos = AFrom; step > 0 ? pos <= ATo : pos >= ATo; pos += step) {
    // The walk goes over positions in filtered order, which must be turned into record indexes
    // before any text is read. The result is again a position, not a record index.
    int record = dc->GetFilteredRecordIndex(pos);
    if (DataCompareText(dc->GetIncSearchDisplayText(record, item), AText, true)) return pos;
  }
  return -1;
}

void TkxDataControllerSearch::FocusFound(int APosition) {
  TkxCustomDataController* dc = dataController_;
  // Locked, so that the focus change does not end the search it serves.
  Lock();
  {
    // The inner block ends the lock once the focus has moved, so the selection below runs
    // unlocked. While locked_ is set, Cancel returns without doing anything.
    TkxFinally unlock(WhileAlive(this, [this] { Unlock(); }));
    dc->ChangeFocusedRecordIndex(dc->GetFilteredRecordIndex(APosition));
  }
  dc->SelectFocusedRowOnlyForSearch();
}

bool TkxDataControllerSearch::Locate(int AItemIndex, const AnsiString& AText) {
  TkxCustomDataController* dc = dataController_;
  // Fails before the search field is touched, so a running search keeps its field, text and state.
  if (AText.empty() || dc->GetFilteredRecordCount() == 0) return false;
  dc->CheckItemRange(AItemIndex);
  // Must come before the scan: Scan finds the item to compare through GetItemIndex, which reads
  // the search field. The field stays set even if nothing matches.
  dc->SetSearchField(dc->GetItemField(AItemIndex));
  bool found;
  if (dc->IsGridMode()) {
    found = dc->SearchInGridMode(AText, true, false);
  } else {
    int count = dc->GetFilteredRecordCount();
    int focused = dc->GetFocusedRecordIndex();
    // The scan begins at the focused record itself, so a longer text can stay on the row it
    // already matches. With 10 records and the focus at position 4, it tests 4 to 9 and then 0 to
    // 3.
    int start =
        focused == -1 ? 0 : dc->DataControllerInfo()->GetFilteredIndexByRecordIndex(focused);
    // A focused record with no filtered position starts the search from the top.
    if (start < 0) start = 0;
    int pos = Scan(start, count - 1, AText);
    // Wraps round to the part above the start. Without the test for start > 0, Scan(0, -1) would
    // walk down to position -1.
    if (pos == -1 && start > 0) pos = Scan(0, start - 1, AText);
    found = pos != -1;
    if (found) FocusFound(pos);
  }
  if (found) {
    // Text and state are stored only after a match, so a failed attempt leaves the previous search
    // text in place.
    dc->SetSearching(true);
    dc->SetSearchText(AText);
    dc->Changed(dccSearch);
    dc->SetFocusedRowSelected(true);
  }
  return found;
}

bool TkxDataControllerSearch::LocateNext(bool AForward) {
  TkxCustomDataController* dc = dataController_;
  AnsiString text = dc->SearchText();
  if (!dc->Searching() || text.empty() || GetItemIndex() == -1 || dc->GetFilteredRecordCount() == 0)
    return false;
  bool found = false;
  if (dc->IsGridMode()) {
    found = dc->SearchInGridMode(text, AForward, true);
  } else {
    int focused = dc->GetFocusedRecordIndex();
    int current =
        focused == -1 ? -1 : dc->DataControllerInfo()->GetFilteredIndexByRecordIndex(focused);
    // Stepping needs a current position. Locate falls back to the first one, but here the call
    // fails.
    if (current == -1) return false;
    int pos = -1;
    // Starts one past the current row and does not wrap. With 10 records and position 9 focused,
    // going forward would need position 10, so pos stays -1.
    if (AForward && current + 1 <= dc->GetFilteredRecordCount() - 1)
      pos = Scan(current + 1, dc->GetFilteredRecordCount() - 1, text);
    else if (!AForward && current - 1 >= 0)
      pos = Scan(current - 1, 0, text);
    found = pos != -1;
    if (found) FocusFound(pos);
  }
  if (found) dc->SetFocusedRowSelected(true);
  return found;
}

void TkxDataControllerSearch::Cancel() {
  if (locked_ || !dataController_->Searching()) return;
  // Text and flag are both reset before the notification, so whoever reacts to dccSearch finds the
  // search already ended.
  dataController_->SetSearchText(AnsiString());
  dataController_->SetSearching(false);
  dataController_->Changed(dccSearch);
}

bool TkxDataControllerSearch::GetSearching() { return dataController_->Searching(); }

AnsiString TkxDataControllerSearch::GetSearchText() { return dataController_->SearchText(); }

int TkxDataControllerSearch::GetItemIndex() {
  TkxCustomDataField* field = dataController_->SearchField();
  // LocateNext takes -1 as a sign that there is no field to search in.
  return field ? field->Index() : -1;
}

void TkxCustomDataController::SelectFocusedRowOnlyForSearch() {
  if (!MultiSelect()) return;
  SelectFocusedRowOnly();
}

// ---------------------------------------------------------------------------
// Grouping facade

void TkxDataControllerGroups::ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive) {
  dataController_->ChangeExpanding(ARowIndex, AExpanded, ARecursive);
}

void TkxDataControllerGroups::ChangeGroupIndex(int AItemIndex, int AIndex) {
  dataController_->ChangeGroupIndex(AItemIndex, AIndex);
}

void TkxDataControllerGroups::FullExpand() { dataController_->FullExpand(); }

void TkxDataControllerGroups::FullCollapse() { dataController_->FullCollapse(); }

int TkxDataControllerGroups::GetGroupingItemCount() {
  return dataController_->GetGroupingItemCount();
}

int TkxDataControllerGroups::GetGroupingItemIndex(int AGroupingIndex) {
  return dataController_->GetGroupingItemIndex(AGroupingIndex);
}

int TkxDataControllerGroups::GetItemGroupIndex(int AItemIndex) {
  return dataController_->GetItemGroupIndex(AItemIndex);
}

int TkxDataControllerGroups::GetDataGroupIndexByRowIndex(int ARowIndex) {
  return dataController_->GetRowInfo(ARowIndex).GroupIndex;
}

int TkxDataControllerGroups::GetDataGroupLevel(int ADataGroupIndex) {
  return dataController_->DataControllerInfo()->DataGroups()->Level(ADataGroupIndex);
}

int TkxDataControllerGroups::GetChildCount(int ADataGroupIndex) {
  return dataController_->DataControllerInfo()->DataGroups()->ChildCount(ADataGroupIndex);
}

int TkxDataControllerGroups::GetChildDataGroupIndex(int ADataGroupIndex, int AChildIndex) {
  return dataController_->DataControllerInfo()->DataGroups()->ChildGroupIndex(ADataGroupIndex,
                                                                              AChildIndex);
}

int TkxDataControllerGroups::GetChildRecordIndex(int ADataGroupIndex, int AChildIndex) {
  TkxDataGroups* groups = dataController_->DataControllerInfo()->DataGroups();
  // Only groups of the last level hold records directly. The index range is tested first, so the
  // later calls on groups get a valid group index; any failed test gives -1.
  if (ADataGroupIndex < 0 || ADataGroupIndex >= groups->Count() ||
      !groups->IsLastLevel(ADataGroupIndex) || AChildIndex < 0 ||
      AChildIndex >= groups->RecordCount(ADataGroupIndex))
    return -1;
  // The group yields a position in the filtered order, which still has to be mapped to a record
  // index.
  return dataController_->GetFilteredRecordIndex(
      groups->RecordListIndex(ADataGroupIndex, AChildIndex));
}

void TkxDataControllerGroups::LoadRecordIndexes(std::vector<int>& AList, int ADataGroupIndex) {
  TkxDataGroups* groups = dataController_->DataControllerInfo()->DataGroups();
  // An invalid group adds nothing. AList is appended to and not cleared, so callers can collect
  // several groups in one list.
  if (ADataGroupIndex < 0 || ADataGroupIndex >= groups->Count()) return;
  // Upper levels recurse into their child groups in order, and records are added at the last
  // level. A group with two last-level children of 2 and 3 records appends 5 indexes.
  if (groups->IsLastLevel(ADataGroupIndex)) {
    for (int i = 0; i < groups->RecordCount(ADataGroupIndex); ++i)
      AList.push_back(GetChildRecordIndex(ADataGroupIndex, i));
  } else {
    for (int i = 0; i < groups->ChildCount(ADataGroupIndex); ++i)
      LoadRecordIndexes(AList, groups->ChildGroupIndex(ADataGroupIndex, i));
  }
}

void TkxDataControllerGroups::LoadRecordIndexesByRowIndex(std::vector<int>& AList, int ARowIndex) {
  LoadRecordIndexes(AList, GetDataGroupIndexByRowIndex(ARowIndex));
}
