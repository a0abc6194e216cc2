// The data controller's rows: sorting, grouping, expansion, focus, selection
// and navigation, over its controller information.
#include <algorithm>
#include <cstdint>

#include "kxDataConsts.h"
#include "kxDataController.h"
#include "kxFinally.h"

// ---------------------------------------------------------------------------
// Comparing records

int TkxCustomDataController::CompareStringsByOptions(const AnsiString& S1, const AnsiString& S2) {
  // dcoAnsiSort is tested first, so with both options set the text-insensitive ANSI compare is
  // used. With neither set the strings are compared as variants, the same call that handles values
  // of other types.
  bool ansi = options_.Contains(dcoAnsiSort);
  bool noCase = options_.Contains(dcoCaseInsensitive);
  if (ansi) return noCase ? AnsiCompareText(S1, S2) : AnsiCompareStr(S1, S2);
  // Folding to upper case also decides where punctuation falls: "a_" and "ab" become "A_" and
  // "AB", and since the underscore (95) is above "B" (66), "a_" sorts after "ab".
  if (noCase) return CompareStr(AnsiUpperCase(S1), AnsiUpperCase(S2));
  return VarCompare(Variant(S1), Variant(S2));
}

int TkxCustomDataController::CompareRecordsByField(int ARecordIndex1, int ARecordIndex2,
                                                   TkxCustomDataField* AField) {
  // There are three routes to a result: the OnCompare handler, a compare of values or display
  // texts held in variants, and the provider's raw compare. Internal fields never reach the
  // handler, even when one is set.
  bool custom = OnCompare && !AField->IsInternal();
  if (!custom) {
    // Outside a sort the owner is asked how the field compares, and its
    // handler may free this controller.
    TLiveToken alive(this);
    custom = NeedsCustomCompare(AField);
    // The exception unwinds the whole sort. A plain return would let the callers go on using
    // members of a controller that is gone.
    if (!alive) throw EkxDataSortEnded();
  }
  if (custom) {
    // The provider can only compare two stored records. When either index is negative the values
    // are fetched below and compared as variants instead.
    if (!OnCompare && IsProviderMode() && CustomDataSource()->IsCustomCompare() &&
        ARecordIndex1 >= 0 && ARecordIndex2 >= 0)
      return provider_->CompareRecords(ARecordIndex1, ARecordIndex2, AField);
    Variant v1 = GetComparedValue(ARecordIndex1, AField);
    Variant v2 = GetComparedValue(ARecordIndex2, AField);
    // Tested again because an internal field can also get here, through NeedsCustomCompare, while
    // a handler is set.
    if (OnCompare && !AField->IsInternal()) {
      // A handler that leaves the result alone makes the two records equal.
      int compare = 0;
      // The handler may free this controller in the middle of a sort.
      TLiveToken alive(this);
      OnCompare(this, ARecordIndex1, ARecordIndex2, AField->Index(), v1, v2, compare);
      if (!alive) throw EkxDataSortEnded();
      return compare;
    }
    // Both sides must be strings for the string options to apply; a string against a null goes to
    // VarCompare.
    if (VarIsString(v1) && VarIsString(v2))
      return CompareStringsByOptions(VarToStr(v1), VarToStr(v2));
    return VarCompare(v1, v2);
  }
  // Without a value definition there is nothing stored to compare, so all records tie on this
  // field.
  if (!AField->GetValueDef()) return 0;
  return provider_->CompareRawValues(ARecordIndex1, ARecordIndex2, AField);
}

int TkxCustomDataController::CompareRecordsBySortInfo(int ARecordIndex1, int ARecordIndex2,
                                                      const TkxDataSortInfo& ASortInfo) {
  int r = CompareRecordsByField(ARecordIndex1, ARecordIndex2, ASortInfo.Field);
  // Only soDescending flips the sign: a result of -1 becomes 1 and a tie stays 0. Any other order
  // keeps the ascending result.
  return ASortInfo.SortOrder == soDescending ? -r : r;
}

Variant TkxCustomDataController::GetComparedValue(int ARecordIndex, TkxCustomDataField* AField) {
  // Mode 2 compares what the user sees; every other mode compares the record's value, even when
  // the compare is a custom one.
  if (AField->CompareMode() == 2) return Variant(GetRecordDisplayText(ARecordIndex, AField));
  return GetRecordValue(ARecordIndex, AField);
}

bool TkxCustomDataController::NeedsCustomCompare(TkxCustomDataField* AField) {
  // A nonzero mode is an answer settled beforehand: positive means custom, negative means raw.
  // Only mode 0 goes on to ask the owner, which is why a compare outside a sort can run foreign
  // code.
  if (AField->CompareMode() != 0) return AField->CompareMode() > 0;
  if (AField->TextCompare() || IsAnsiStringField(AField)) return true;
  // The owner's answer may run a handler that frees this controller.
  TLiveToken alive(this);
  // A true answer is returned without looking at the token, so a caller needs a token of its own,
  // as CompareRecordsByField has.
  if (IsFieldSortByDisplayText(AField)) return true;
  // The token must come first in this chain, because the tests after it read the controller.
  return alive && IsProviderMode() && !CustomDataSource()->IsNativeCompare();
}

bool TkxCustomDataController::IsAnsiStringField(TkxCustomDataField* AField) {
  // Either option is enough to send string fields through the custom compare, since
  // CompareStringsByOptions is where both options are applied.
  if (!options_.Contains(dcoAnsiSort) && !options_.Contains(dcoCaseInsensitive)) return false;
  TkxValueTypeClass type = AField->GetValueTypeClass();
  return type && type->HoldsString();
}

bool TkxCustomDataController::IsFieldSortByDisplayText(TkxCustomDataField* AField) {
  // While groupLocating_ is set the owner is not asked, and the field is not treated as sorted by
  // display text.
  if (groupLocating_ || AField->IsInternal()) return false;
  return GetItemSortByDisplayText(AField->Index(), options_.Contains(dcoSortByDisplayText));
}

bool TkxCustomDataController::IsItemCompareByText(int AItemIndex) {
  // The owner's answer may run a handler that frees this controller.
  TLiveToken alive(this);
  // Passes true whatever dcoSortByDisplayText says, unlike IsFieldSortByDisplayText, which passes
  // the state of that option.
  if (GetItemSortByDisplayText(AItemIndex, true)) return true;
  if (!alive) return false;
  TkxValueTypeClass type = GetItemField(AItemIndex)->GetValueTypeClass();
  return options_.Contains(dcoAnsiSort) && type && type->HoldsString();
}

int TkxCustomDataController::CompareGroupValues(const Variant& V1, const Variant& V2,
                                                TkxCustomDataField* AField) {
  (void)AField;
  ++groupValueComparisons_;
  // Strings follow the same options as in CompareRecordsByField, so with dcoCaseInsensitive "Oslo"
  // and "OSLO" tie here as they do in the sort.
  if (VarIsString(V1) && VarIsString(V2))
    return CompareStringsByOptions(VarToStr(V1), VarToStr(V2));
  return VarCompare(V1, V2);
}

// ---------------------------------------------------------------------------
// Sorting and grouping

void TkxCustomDataController::ChangeSorting(int AItemIndex, TkxDataSortOrder ASortOrder) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  // GetItemSortOrder falls back to the grouping entry, so an equal order does not prove that a
  // sort entry exists. An item grouped ascending but absent from the sort list must still get
  // through when ascending is requested, to be given its own entry.
  if (GetItemSortOrder(AItemIndex) == ASortOrder &&
      (ASortOrder == soNone || dataControllerInfo_->SortingFieldList()->Find(field) != -1))
    return;
  sortingChanged_ = true;
  dataControllerInfo_->ChangeSorting(field, ASortOrder);
}

void TkxCustomDataController::ChangeSortingIndex(int AItemIndex, int AIndex) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  int index = dataControllerInfo_->SortingFieldList()->Find(field);
  // An item that is not sorted has no position to move, so sortingChanged_ stays untouched.
  if (index == -1 || index == AIndex) return;
  sortingChanged_ = true;
  dataControllerInfo_->ChangeSortingIndex(field, AIndex);
}

void TkxCustomDataController::ClearSorting(bool AKeepGrouped) {
  if (dataControllerInfo_->SortingFieldList()->Empty()) return;
  sortingChanged_ = true;
  dataControllerInfo_->ClearSorting(AKeepGrouped);
}

TkxDataSortOrder TkxCustomDataController::GetItemSortOrder(int AItemIndex) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  const TkxSortingFieldList* sorting = dataControllerInfo_->SortingFieldList();
  int index = sorting->Find(field);
  // The item's own sort entry wins over its grouping entry, which is consulted only when the item
  // is not in the sort list.
  if (index != -1) return sorting->Items(index).SortOrder;
  const TkxGroupingFieldList* grouping = dataControllerInfo_->GroupingFieldList();
  index = grouping->Find(field);
  return index != -1 ? grouping->Items(index).SortOrder : soNone;
}

int TkxCustomDataController::GetItemSortingIndex(int AItemIndex) {
  return dataControllerInfo_->SortingFieldList()->Find(GetItemField(AItemIndex));
}

int TkxCustomDataController::GetSortingItemCount() {
  return dataControllerInfo_->SortingFieldList()->Count();
}

int TkxCustomDataController::GetSortingItemIndex(int AIndex) {
  // Turns a position in the sort order into an item index, the reverse of GetItemSortingIndex.
  return dataControllerInfo_->SortingFieldList()->Items(AIndex).Field->Index();
}

void TkxCustomDataController::ChangeGroupIndex(int AItemIndex, int AIndex) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  int current = dataControllerInfo_->GroupingFieldList()->Find(field);
  // Any negative index means ungroup, so for an item that is not grouped -1 and -5 are both no
  // change.
  if (current == AIndex || (current == -1 && AIndex < 0)) return;
  groupingChanged_ = true;
  dataControllerInfo_->ChangeGroupIndex(field, AIndex);
}

int TkxCustomDataController::GetItemGroupIndex(int AItemIndex) {
  return dataControllerInfo_->GroupingFieldList()->Find(GetItemField(AItemIndex));
}

int TkxCustomDataController::GetGroupingItemIndex(int ALevel) {
  return dataControllerInfo_->GroupingFieldList()->Items(ALevel).Field->Index();
}

void TkxCustomDataController::ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive) {
  dataControllerInfo_->ChangeExpanding(ARowIndex, AExpanded, ARecursive);
}

Variant TkxCustomDataController::GetRowValue(const TkxRowInfo& ARowInfo, int AItemIndex) {
  // A group row's level is below the number of grouping items and a data row's level equals it.
  // With two grouping items, a row at level 1 shows the second one whatever item was asked for,
  // while a data row at level 2 keeps the requested item. The new item record is excluded so that
  // it keeps the requested item at any level.
  if (ARowInfo.Level < GetGroupingItemCount() && !IsNewItemRecordIndex(ARowInfo.RecordIndex))
    AItemIndex = GetGroupingItemIndex(ARowInfo.Level);
  return GetValue(ARowInfo.RecordIndex, AItemIndex);
}

AnsiString TkxCustomDataController::GetRowDisplayText(const TkxRowInfo& ARowInfo, int& AItemIndex) {
  // AItemIndex is a reference, so for a group row the caller also gets back the item whose text is
  // returned.
  if (ARowInfo.Level < GetGroupingItemCount() && !IsNewItemRecordIndex(ARowInfo.RecordIndex))
    AItemIndex = GetGroupingItemIndex(ARowInfo.Level);
  return GetDisplayText(ARowInfo.RecordIndex, AItemIndex);
}

// ---------------------------------------------------------------------------
// Focus and navigation

bool TkxCustomDataController::ChangeFocusedRowIndex(int ARowIndex) {
  // Permission is asked only for a real move in sync mode and outside an outside insert. A refusal
  // returns before the focus is touched.
  if (provider_->IsSyncMode() && !provider_->OutsideInsert() && ARowIndex != GetFocusedRowIndex() &&
      !CanChangeFocusedRow())
    return false;
  return ChangeInfo([this, ARowIndex] { dataControllerInfo_->SetFocusedRowIndex(ARowIndex); });
}

bool TkxCustomDataController::ChangeFocusedRecordIndex(int ARecordIndex) {
  // Passing true expands the groups that hold the record, so that it has a row to focus.
  return ChangeFocusedRowIndex(dataControllerInfo_->GetRowIndexByRecordIndex(ARecordIndex, true));
}

bool TkxCustomDataController::IsNewItemRowFocused() {
  // The new item row has no record, so once any record is focused this is false even if
  // newItemRowFocused_ is still set.
  return newItemRowFocused_ && useNewItemRow_ && GetFocusedRecordIndex() == -1;
}

void TkxCustomDataController::GotoFirst() {
  if (IsGridMode())
    provider_->First();
  else
    ChangeFocusedRowIndex(0);
}

void TkxCustomDataController::GotoLast() {
  // In grid mode navigation moves the provider rather than a row index. Otherwise an empty list
  // gives -1 here, which means no focus.
  if (IsGridMode())
    provider_->Last();
  else
    ChangeFocusedRowIndex(GetRowCount() - 1);
}

void TkxCustomDataController::GotoNext() {
  if (IsGridMode())
    provider_->Next();
  else
    ChangeFocusedRowIndex(GetFocusedRowIndex() + 1);
}

void TkxCustomDataController::GotoPrev() {
  if (IsGridMode())
    provider_->Prior();
  else
    ChangeFocusedRowIndex(std::max(GetFocusedRowIndex() - 1, 0));
}

void TkxCustomDataController::MoveBy(int ADistance) {
  if (IsGridMode()) {
    provider_->MoveBy(ADistance);
  } else {
    // Widened: a distance near the integer limit must not wrap past the
    // first row.
    const int64_t last = std::max(GetRowCount() - 1, 0);
    const int64_t target = static_cast<int64_t>(GetFocusedRowIndex()) + ADistance;
    // With 10 rows and the focus on row 2, a distance of -5 gives -3 and lands on row 0, and 100
    // gives 102 and lands on row 9. The upper bound is kept at 0 or more because std::clamp needs
    // its bounds in order, even with no rows.
    ChangeFocusedRowIndex(static_cast<int>(std::clamp<int64_t>(target, 0, last)));
  }
}

void TkxCustomDataController::Scroll(int ADistance) {
  if (IsGridMode())
    provider_->Scroll(ADistance);
  else
    MoveBy(ADistance);
}

bool TkxCustomDataController::IsBOF() {
  if (IsGridMode()) return !provider_->IsInserting() && provider_->IsBOF();
  // An empty list is at both ends at once. With rows but no focus the index is -1, so neither end
  // is reported.
  return GetRowCount() == 0 || GetFocusedRowIndex() == 0;
}

bool TkxCustomDataController::IsEOF() {
  if (IsGridMode()) return provider_->IsEOF();
  return GetRowCount() == 0 || GetFocusedRowIndex() == GetRowCount() - 1;
}

void TkxCustomDataController::ForEachRow(bool ASelectedOnly, TkxDataControllerEachRowProc AProc,
                                         void* AData) {
  if (ASelectedOnly) {
    // The count is read again on every pass, so a callback that changes the selection changes how
    // far the loop runs.
    for (int i = 0; i < GetSelectedCount(); ++i) {
      int row = GetSelectedRowIndex(i);
      // Entries with a negative row index are skipped, as GetRowInfo raises for an index out of
      // range.
      if (row >= 0) AProc(AData, row, GetRowInfo(row));
    }
  } else {
    for (int row = 0; row < GetRowCount(); ++row) AProc(AData, row, GetRowInfo(row));
  }
}

// ---------------------------------------------------------------------------
// Selection

void TkxCustomDataController::SetMultiSelect(bool Value) {
  if (multiSelect_ == Value) return;
  multiSelect_ = Value;
  // Reset in both directions, so after multi-select is turned off the focused row counts as
  // selected.
  singleSelectRowSelected_ = true;
  if (!Value) ClearSelection();
}

void TkxCustomDataController::ChangeRowSelection(int ARowIndex, bool ASelect) {
  // In single selection the selection follows the focused row, so there are no entries to change.
  if (!multiSelect_) return;
  ChangeInfo([&] { dataControllerInfo_->ChangeRowSelection(ARowIndex, ASelect); });
}

void TkxCustomDataController::ClearSelection() {
  ChangeInfo([this] { dataControllerInfo_->ClearSelection(); });
}

void TkxCustomDataController::SelectAll() {
  ChangeInfo([this] { dataControllerInfo_->SelectAll(); });
}

void TkxCustomDataController::SelectFromAnchor(int ARowIndex, bool AKeepSelection) {
  ChangeInfo([&] { dataControllerInfo_->SelectFromAnchor(ARowIndex, AKeepSelection); });
}

void TkxCustomDataController::SelectFocusedRowOnly() {
  ChangeInfo([this] { dataControllerInfo_->SelectFocusedRowOnly(); });
}

void TkxCustomDataController::SetSelectionAnchor(int ARowIndex) {
  // Checked first, so that a bad index leaves the previous anchor in place.
  dataControllerInfo_->CheckRowIndex(ARowIndex);
  dataControllerInfo_->Selection()->SetAnchorRowIndex(ARowIndex);
}

void TkxCustomDataController::ClearSelectionAnchor() {
  dataControllerInfo_->Selection()->ClearAnchor();
}

int TkxCustomDataController::GetSelectionAnchorRowIndex() {
  return dataControllerInfo_->Selection()->AnchorRowIndex();
}

bool TkxCustomDataController::IsSelectionAnchorSet() { return GetSelectionAnchorRowIndex() != -1; }

int TkxCustomDataController::GetSelectedCount() {
  if (multiSelect_) return dataControllerInfo_->Selection()->Count();
  // Single selection keeps no entries: the count is 1 when a row is focused and its flag is set,
  // else 0.
  return singleSelectRowSelected_ && GetFocusedRowIndex() != -1 ? 1 : 0;
}

int TkxCustomDataController::GetSelectedRowIndex(int AIndex) {
  if (multiSelect_) return dataControllerInfo_->Selection()->Items(AIndex).RowIndex;
  // AIndex is ignored here because there is at most one selected row.
  return singleSelectRowSelected_ ? GetFocusedRowIndex() : -1;
}

bool TkxCustomDataController::IsRowSelected(int ARowIndex) {
  if (multiSelect_) {
    dataControllerInfo_->CheckRowIndex(ARowIndex);
    return dataControllerInfo_->Selection()->IsRowSelected(ARowIndex);
  }
  // Without the test for -1, asking about row -1 while nothing is focused would answer true.
  // Unlike the multi-select branch, this one does not check the index range.
  return singleSelectRowSelected_ && GetFocusedRowIndex() != -1 &&
         GetFocusedRowIndex() == ARowIndex;
}

void TkxCustomDataController::SetFocusedRowSelected(bool Value) {
  // The flag has a meaning only in single selection, so a call in multi-select mode does nothing.
  if (multiSelect_ || singleSelectRowSelected_ == Value) return;
  singleSelectRowSelected_ = Value;
  if (GetFocusedRowIndex() != -1) {
    // The focused row is the one whose state flips either way, so it is recorded even when Value
    // is false and GetSelectedCount already answers 0.
    selectedCountBefore_ = 1;
    selectedRowBefore_ = GetFocusedRowIndex();
    Changed(dccSelection);
  }
}

void TkxCustomDataController::RefreshSelectionCounters() {
  // Only a remembered single row is brought up to date. If it was row 4 and row 6 is now the only
  // one selected, the pair becomes 1 and 6. If three rows are selected it becomes 3 and -1, and
  // later calls return here.
  if (selectedCountBefore_ != 1) return;
  int count = GetSelectedCount();
  selectedCountBefore_ = count;
  selectedRowBefore_ = count == 1 ? GetSelectedRowIndex(0) : -1;
}
