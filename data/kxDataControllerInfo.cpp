/*
 * Turns the records of a data controller into rows: filtered, sorted, grouped, with a focus and a
 * selection that follow them. Changes are gathered as bits in changes_, and CheckChanges starts
 * Update once no lock is held. Update saves the group states, rebuilds recordList_, sorts it, cuts
 * it into groups, restores the states, moves the focus and then tells the controller once. Later
 * steps read what earlier ones left, such as sortKeys_ and the row numbers, so their order
 * matters. Owner handlers can free this object on the way, hence the TLiveToken checks.
 */
#include "kxDataControllerInfo.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <utility>

#include "kxDataConsts.h"
#include "kxDataController.h"
#include "kxDataSortKeys.h"
#include "kxFinally.h"

TkxCustomDataControllerInfo::TkxCustomDataControllerInfo(TkxCustomDataController* ADataController)
    : dataController_(ADataController) {}

// The grouping list, the sorting list and the selection report their edits through OnChanged, and
// the handlers only set bits in changes_. The controller must already be able to name its
// selection class here, since selection_ is created from it.
void TkxCustomDataControllerInfo::AfterConstruction() {
  TObject::AfterConstruction();
  groupingFieldList_ = ::Create<TkxGroupingFieldList>();
  groupingFieldList_->OnChanged =
      TNotifyEvent(this, &TkxCustomDataControllerInfo::GroupingListChanged);
  sortingFieldList_ = ::Create<TkxSortingFieldList>();
  sortingFieldList_->OnChanged =
      TNotifyEvent(this, &TkxCustomDataControllerInfo::SortingListChanged);
  // No OnChanged here: DoSort fills this list from the other two, and a handler like theirs would
  // turn each sort into a request for another.
  totalSortingFieldList_ = ::Create<TkxSortingFieldList>();
  dataGroups_ = ::Create<TkxDataGroups>();
  expandingInfos_ = ::Create<TkxDataExpandingInfos>();
  focusingInfo_ = ::Create<TkxDataFocusingInfo>();
  prevFocusingInfo_ = ::Create<TkxDataFocusingInfo>();
  selection_ = dataController_->GetDataSelectionClass()->Create(dataController_);
  selection_->OnChanged = TNotifyEvent(this, &TkxCustomDataControllerInfo::SelectionChanged);
}

TkxCustomDataControllerInfo::~TkxCustomDataControllerInfo() {
  FreeAndNil(selection_);
  FreeAndNil(prevFocusingInfo_);
  FreeAndNil(focusingInfo_);
  FreeAndNil(expandingInfos_);
  FreeAndNil(dataGroups_);
  FreeAndNil(totalSortingFieldList_);
  FreeAndNil(sortingFieldList_);
  FreeAndNil(groupingFieldList_);
}

// ---------------------------------------------------------------------------
// Lock and change requests

void TkxCustomDataControllerInfo::EndUpdate() {
  // Locks nest: with two held, the first EndUpdate leaves lockCount_ at 1 and nothing runs, the
  // second brings it to 0 and the gathered changes are handled. This object may be gone after the
  // call below, as Update runs owner handlers.
  --lockCount_;
  CheckChanges();
}

// Update raises lockCount_ itself, so a CheckChanges reached from within a rebuild starts no
// second one.
void TkxCustomDataControllerInfo::CheckChanges() {
  if (changes_ != 0 && lockCount_ == 0) Update();
}

// Only sets bits; the rebuild waits for the next CheckChanges. With both lists empty a load asks
// for no sort, and the rows stay in record order.
void TkxCustomDataControllerInfo::RequestReload() {
  changes_ |= dcicLoad | dcicSummary;
  if (!sortingFieldList_->Empty()) changes_ |= dcicSorting;
  if (!groupingFieldList_->Empty()) changes_ |= dcicGrouping;
}

// A redraw by itself makes Update report a layout change without calculating the totals again.
void TkxCustomDataControllerInfo::SummaryChanged(bool ARedrawOnly) {
  changes_ |= ARedrawOnly ? dcicView : dcicSummary;
  CheckChanges();
}

void TkxCustomDataControllerInfo::FieldChanged(TkxCustomDataField* AField) {
  changes_ |= dcicView;
  // The field may now compare differently.
  groupingFieldList_->CheckField(AField);
  sortingFieldList_->CheckField(AField);
  CheckChanges();
}

// The membership is read first, because the field is gone from the list afterwards. The combined
// list loses the field too, or CompareRecords could still reach it before the next DoSort refills
// that list. CheckChanges is left to the caller.
void TkxCustomDataControllerInfo::FieldRemoved(TkxCustomDataField* AField) {
  bool grouped = groupingFieldList_->Find(AField) != -1;
  sortingFieldList_->Remove(AField);
  groupingFieldList_->Remove(AField);
  totalSortingFieldList_->Remove(AField);
  if (grouped) {
    // Group entries in the selection hold group indexes, which mean nothing once the groups are
    // cleared.
    selection_->ClearAll();
    // The groups were built for the field: they go with it.
    dataGroups_->Clear();
    expandingInfos_->Clear();
  }
}

// A regrouping needs a resort as well: BuildGroups makes one pass and finds a group only where its
// records lie next to each other in recordList_.
void TkxCustomDataControllerInfo::GroupingListChanged(TObject*) {
  changes_ |= dcicGrouping | dcicSorting | dcicSummary;
}

void TkxCustomDataControllerInfo::SortingListChanged(TObject*) { changes_ |= dcicSorting; }

// Where totals cover the selected records, another selection means other totals.
void TkxCustomDataControllerInfo::SelectionChanged(TObject*) {
  changes_ |= dcicSelection;
  if (dataController_->Summary() &&
      dataController_->Summary()->Options().Contains(soSelectedRecords))
    changes_ |= dcicSummary;
}

// The bit decides what is saved and reported. The flag is reset early in Update, so at the end it
// tells whether the rebuild itself opened groups after the selection had been mapped to rows.
void TkxCustomDataControllerInfo::ExpandingChanged() {
  changes_ |= dcicExpanding;
  expandingChanged_ = true;
}

bool TkxCustomDataControllerInfo::IsAlwaysExpanded() const {
  return dataController_->Options().Contains(dcoGroupsAlwaysExpanded);
}

// ---------------------------------------------------------------------------
// Sorting and grouping

void TkxCustomDataControllerInfo::ChangeSorting(TkxCustomDataField* AField,
                                                TkxDataSortOrder ASortOrder) {
  sortingFieldList_->ChangeSorting(AField, ASortOrder);
  // A grouped item follows the order it is given.
  int g = groupingFieldList_->Find(AField);
  if (g != -1) groupingFieldList_->ChangeSorting(AField, ASortOrder);
  CheckChanges();
}

void TkxCustomDataControllerInfo::ChangeSortingIndex(TkxCustomDataField* AField, int AIndex) {
  int index = sortingFieldList_->Find(AField);
  if (index == -1) return;
  // An index outside the list goes to the nearest end: with three sorted fields, 9 becomes 2 and
  // -4 becomes 0. The list holds at least the field found, so the upper bound is never below 0.
  sortingFieldList_->Move(index, std::clamp(AIndex, 0, sortingFieldList_->Count() - 1));
  CheckChanges();
}

void TkxCustomDataControllerInfo::ClearSorting(bool AKeepGrouped) {
  // Runs backwards so that a deletion does not shift the items still to be visited.
  for (int i = sortingFieldList_->Count() - 1; i >= 0; --i) {
    TkxCustomDataField* field = sortingFieldList_->Items(i).Field;
    if (AKeepGrouped && groupingFieldList_->Find(field) != -1) continue;
    sortingFieldList_->Delete(i);
  }
  CheckChanges();
}

void TkxCustomDataControllerInfo::ChangeGroupIndex(TkxCustomDataField* AField, int AIndex) {
  groupingFieldList_->SetFieldIndex(AField, AIndex);
  CheckChanges();
}

// Asks once per field how it compares, so that the many comparisons of a sort need not ask again:
// -1 for no custom comparison, 1 for one on values, 2 for one on display texts. Callers put the
// mode back to 0 when done. False means the controller is gone, and the fields must not be touched
// either.
bool TkxCustomDataControllerInfo::PrepareCompareModes(const std::vector<TkxDataSortInfo>& AFields) {
  TkxCustomDataController* dc = dataController_;
  // The owner's answers run its handlers, which may free the controller
  // (this with it): nothing of it is touched then.
  TLiveToken alive(this);
  for (const TkxDataSortInfo& info : AFields) {
    int mode = -1;
    if (dc->NeedsCustomCompare(info.Field)) {
      if (!alive) return false;
      mode = dc->IsFieldSortByDisplayText(info.Field) ? 2 : 1;
    }
    if (!alive) return false;
    info.Field->SetCompareMode(mode);
  }
  return true;
}

// Builds the full list of sort fields, then orders recordList_ by it. The keys of the last sort
// are dropped first, since they were read for the records as they were then.
void TkxCustomDataControllerInfo::DoSort() {
  sortKeys_.reset();
  groupingFieldList_->SyncSortOrders(sortingFieldList_);
  // Grouping fields come first, whatever their place in the sorting list, so that equal groups lie
  // together. Grouped by A and sorted by B, A, C, the list becomes A, B, C.
  std::vector<TkxDataSortInfo> total = groupingFieldList_->List();
  for (const TkxDataSortInfo& info : sortingFieldList_->List())
    if (groupingFieldList_->Find(info.Field) == -1) total.push_back(info);
  totalSortingFieldList_->Assign(total);
  TkxCustomDataController* dc = dataController_;
  // The combined list is assigned before this return, because BuildGroups reads it even when
  // nothing is sorted. In grid mode the records keep the order they came in.
  if (dc->Provider()->IsGridMode() || recordList_.empty() || total.empty()) return;
  TLiveToken alive(this);
  // Set up before the modes are prepared, so that fields already given a mode are reset even if a
  // later one throws.
  TkxFinally reset([&total, &alive] {
    if (!alive) return;
    for (const TkxDataSortInfo& info : total) info.Field->SetCompareMode(0);
  });
  if (!PrepareCompareModes(total)) return;
  TkxCustomDataProvider* provider = dc->Provider();
  sortEditing_ = provider->EditingRecordIndex();
  sortPrev_ = provider->PrevEditingRecordIndex();
  sortNext_ = provider->NextEditingRecordIndex();
  // An edited record with no neighbour on either side has no row to keep, so it is compared by its
  // values like the others.
  if (sortPrev_ == NoEditingRecord && sortNext_ == NoEditingRecord) sortEditing_ = NoEditingRecord;
  // Values compared as stored sort by keys read once (the groups are then
  // told apart by them too); the record comparison handles the rest
  // (display texts, handlers, a record keeping its row).
  if (sortEditing_ == NoEditingRecord) sortKeys_ = TkxStoredSortKeys::Read(dc, total, recordList_);
  try {
    if (sortKeys_)
      sortKeys_->Sort(recordList_);
    else
      QuickSort(0, GetFilteredRecordCount() - 1);
  } catch (const EkxDataSortEnded&) {
    // A compare handler freed the controller, this with it: the caller sees it gone.
    if (alive) throw;
  }
}

// Orders two records by the combined field list, the first field that differs deciding. Ties go to
// CompareRecordIndexes, and the check at the top gives 0 for a record against itself.
int TkxCustomDataControllerInfo::CompareRecords(int ARecordIndex1, int ARecordIndex2) {
  if (ARecordIndex1 == ARecordIndex2) return 0;
  TkxCustomDataController* dc = dataController_;
  if (sortEditing_ != NoEditingRecord &&
      (ARecordIndex1 == sortEditing_ || ARecordIndex2 == sortEditing_)) {
    // The edited record keeps its row while its values change.
    bool swapped = ARecordIndex2 == sortEditing_;
    int other = swapped ? ARecordIndex1 : ARecordIndex2;
    int r;
    // The edited record takes the place just before its next neighbour. With record 7 edited and 4
    // next, (7, 4) gives -1 and (7, 2) gives whatever (4, 2) gives. With no next neighbour it
    // sorts after all others. The sign is turned when the edited record came second, so (4, 7)
    // gives 1.
    if (sortNext_ != NoEditingRecord) {
      r = other == sortNext_ ? -1 : CompareRecords(sortNext_, other);
    } else {
      r = 1;
    }
    return swapped ? -r : r;
  }
  for (const TkxDataSortInfo& info : totalSortingFieldList_->List()) {
    int r = dc->CompareRecordsBySortInfo(ARecordIndex1, ARecordIndex2, info);
    if (r != 0) return r;
  }
  return dc->CompareRecordIndexes(ARecordIndex1, ARecordIndex2);
}

void TkxCustomDataControllerInfo::QuickSort(int L, int R) {
  while (L < R) {
    int i = L, j = R;
    // The pivot is a record index, not a position, so it stays the same record while the swaps
    // move it about.
    int pivot = recordList_[(L + R) / 2];
    // The scans stop at the bounds too: a handler's order need not be
    // consistent, and without it nothing else holds them inside.
    do {
      while (i < R && CompareRecords(recordList_[i], pivot) < 0) ++i;
      while (j > L && CompareRecords(recordList_[j], pivot) > 0) --j;
      // Equal items are swapped too. Both indexes then move on, so each pass shortens the range
      // and the loop ends even when all records compare equal.
      if (i <= j) {
        std::swap(recordList_[i], recordList_[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The smaller part by a call, the larger by the loop: the calls nest
    // no deeper than the halvings of the list, whatever its order.
    if (j - L < R - i) {
      if (L < j) QuickSort(L, j);
      L = i;
    } else {
      if (i < R) QuickSort(i, R);
      R = j;
    }
  }
}

// Walks the sorted records once and starts new groups wherever a grouping value differs from that
// of the open group. Groups are stored parent first, each followed by its descendants, and the
// other methods rely on that order.
void TkxCustomDataControllerInfo::BuildGroups() {
  dataGroups_->Clear();
  std::vector<TkxCustomDataField*> fields;
  for (const TkxDataSortInfo& info : groupingFieldList_->List()) fields.push_back(info.Field);
  // The fields are set even when there are no records: RestoreGroupStates compares them with the
  // saved ones to tell whether the grouping is still the same.
  dataGroups_->SetFields(fields);
  int levels = static_cast<int>(fields.size());
  int count = GetFilteredRecordCount();
  if (count == 0 || levels == 0) {
    dataGroups_->RecalcRowIndexes();
    return;
  }
  const std::vector<TkxDataSortInfo>& total = totalSortingFieldList_->List();
  TkxCustomDataController* dc = dataController_;
  std::vector<int> open(levels);        // group index of each level
  std::vector<int> openRecord(levels);  // first record of each open group
  int topOrdinal = 0;
  // Opens one group on each level from AFromLevel down. BeginIndex and EndIndex are positions in
  // recordList_ on the last level, but group indexes on the levels above, where the first child is
  // the group added next. RowIndex holds only the ordinal of the top-level group for now.
  auto openGroups = [&](int AFromLevel, int APosition) {
    for (int level = AFromLevel; level < levels; ++level) {
      TkxDataGroupInfo g;
      g.RowIndex = topOrdinal;
      g.Level = level;
      g.Parent = level == 0 ? -1 : open[level - 1];
      g.BeginIndex = level == levels - 1 ? APosition : dataGroups_->Count() + 1;
      open[level] = dataGroups_->Add(g);
      openRecord[level] = recordList_[APosition];
    }
  };
  // Must run before the new groups are added, as an upper group ends at the group stored last so
  // far. Records Ax, Ax, Ay, Bx, Bz give group 0 (A) with children 1 to 2, group 1 (Ax) with
  // positions 0 to 1, group 2 (Ay) with position 2 alone, and group 3 (B) with children 4 to 5.
  auto closeGroups = [&](int AFromLevel, int ALastPosition) {
    for (int level = levels - 1; level >= AFromLevel; --level) {
      TkxDataGroupInfo& g = dataGroups_->Items(open[level]);
      g.EndIndex = level == levels - 1 ? ALastPosition : dataGroups_->Count() - 1;
    }
  };
  openGroups(0, 0);
  // The grouping fields are compared as prepared for the sort just done.
  TLiveToken alive(this);
  TkxFinally reset([&total, &alive] {
    if (!alive) return;
    for (const TkxDataSortInfo& info : total) info.Field->SetCompareMode(0);
  });
  if (!PrepareCompareModes(total)) return;
  try {
    for (int p = 1; p < count; ++p) {
      int record = recordList_[p];
      for (int level = 0; level < levels; ++level) {
        // A record is compared with the first record of the open group, from the outermost level
        // in. The first level that differs closes and reopens itself and the levels below it, so
        // the same inner value under another parent starts a new group.
        int r = sortKeys_ ? sortKeys_->Compare(level, record, openRecord[level])
                          : dc->CompareRecordsBySortInfo(record, openRecord[level], total[level]);
        if (r == 0) continue;
        if (level == 0) ++topOrdinal;
        closeGroups(level, p - 1);
        openGroups(level, p);
        break;
      }
    }
  } catch (const EkxDataSortEnded&) {
    // A compare handler freed the controller, this with it.
    if (alive) throw;
    return;
  }
  closeGroups(0, count - 1);
  // The modes are reset here and not just at the end of the scope, so that the group values below
  // are read with the fields back in their usual mode.
  for (const TkxDataSortInfo& info : total) info.Field->SetCompareMode(0);
  for (int i = 0; i < dataGroups_->Count(); ++i) {
    TkxDataGroupInfo& g = dataGroups_->Items(i);
    g.Value = dc->GetComparedValue(recordList_[dataGroups_->FirstPosition(i)], fields[g.Level]);
  }
  dataGroups_->RecalcRowIndexes();
}

// ---------------------------------------------------------------------------
// Expansion

void TkxCustomDataControllerInfo::ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive) {
  CheckRowIndex(ARowIndex);
  if (!IsGrouped() || IsAlwaysExpanded()) return;
  int g = dataGroups_->GroupIndexByRow(ARowIndex);
  if (g == -1) return;
  dataGroups_->Items(g).Expanded = AExpanded;
  // EndIndex of a group above the last level is its last descendant, so the range covers its whole
  // subtree. On the last level it is a record position and must not be used as a group index.
  if (ARecursive && !dataGroups_->IsLastLevel(g)) {
    int end = dataGroups_->Items(g).EndIndex;
    for (int i = g + 1; i <= end; ++i) dataGroups_->Items(i).Expanded = AExpanded;
  }
  // Rows are numbered again before the focus looks for its row, because that search reads the new
  // RowIndex values.
  dataGroups_->RecalcRowIndexes();
  RenumberFocus();
  ExpandingChanged();
  TLiveToken alive(this);
  BeginUpdate();
  TkxFinally end([this, &alive] {
    if (alive) EndUpdate();
  });
  if (!AExpanded) {
    // The focus goes to the nearest visible row of the focused record.
    int row = FocusedRecordRowIndex(true);
    if (row != -1) {
      forceFocusChange_ = true;  // renumbered: the same number may be another row
      focusOnCollapsedGroup_ = true;
      // Forced, so the controller is not asked to prepare a record change: the focus stays with
      // the same record and only its row changes.
      ChangeFocusedRow(row, true);
    }
  }
}

// No focus move is needed as in FullCollapse: opening groups hides no row, so giving the focus its
// new row number is enough.
void TkxCustomDataControllerInfo::FullExpand() {
  if (!IsGrouped() || IsAlwaysExpanded()) return;
  for (TkxDataGroupInfo& g : dataGroups_->List()) g.Expanded = true;
  dataGroups_->RecalcRowIndexes();
  RenumberFocus();
  ExpandingChanged();
  CheckChanges();
}

void TkxCustomDataControllerInfo::FullCollapse() {
  if (!IsGrouped() || IsAlwaysExpanded()) return;
  for (TkxDataGroupInfo& g : dataGroups_->List()) g.Expanded = false;
  dataGroups_->RecalcRowIndexes();
  RenumberFocus();
  ExpandingChanged();
  // The lock keeps the focus change and the collapse in one rebuild, which starts when the scope
  // ends.
  TLiveToken alive(this);
  BeginUpdate();
  TkxFinally end([this, &alive] {
    if (alive) EndUpdate();
  });
  int row = FocusedRecordRowIndex(true);
  if (row != -1) {
    forceFocusChange_ = true;  // renumbered: the same number may be another row
    focusOnCollapsedGroup_ = true;
    ChangeFocusedRow(row, true);
  }
}

// The mark makes Update keep this snapshot instead of taking its own, so states can be saved ahead
// of the change that will destroy the groups.
void TkxCustomDataControllerInfo::SaveExpanding(int AMode) {
  SaveGroupStates(AMode);
  expandingInfos_->SetSaved(true);
}

// Records which visible groups are expanded (bit 1) and which are selected (bit 2), named by value
// because group indexes do not outlive a rebuild. Without dcoSaveExpanding bit 1 is dropped and
// the selection alone is kept.
void TkxCustomDataControllerInfo::SaveGroupStates(int AMode) {
  expandingInfos_->Clear();
  if (!dataController_->Options().Contains(dcoSaveExpanding)) AMode &= ~1;
  expandingInfos_->SetSaveMode(AMode);
  if (AMode == 0) return;
  const std::vector<TkxCustomDataField*>& fields = dataGroups_->Fields();
  for (TkxCustomDataField* field : fields) expandingInfos_->AddField(field);
  // If the grouping list no longer matches the fields the groups were built for, only those fields
  // are noted. RestoreGroupStates then finds them different and carries no group state over.
  bool same = static_cast<int>(fields.size()) == groupingFieldList_->Count();
  for (int i = 0; same && i < groupingFieldList_->Count(); ++i)
    same = groupingFieldList_->Items(i).Field == fields[i];
  if (!same || recordList_.empty() || !IsGrouped()) return;
  bool always = IsAlwaysExpanded();
  // The group saved last on each level: a state is found again by the values
  // of its ancestors, so an ancestor not saved for itself goes first with no state.
  std::vector<int> saved(dataGroups_->LevelCount(), -1);
  for (int i = 0; i < dataGroups_->Count(); ++i) {
    const TkxDataGroupInfo& g = dataGroups_->Items(i);
    if (!dataGroups_->IsVisible(i)) continue;
    uint8_t state = 0;
    if (g.Expanded && !always && (AMode & 1)) state |= 1;
    if ((AMode & 2) && selection_->FindByGroupIndex(i) != -1) state |= 2;
    if (state == 0) continue;
    // The climb stops at the first ancestor already saved, since the ones above it were saved
    // before it. If only Ay under A is selected and expansion is not saved, A goes in with state 0
    // and then Ay with state 2.
    std::vector<int> path;
    for (int p = g.Parent; p != -1 && saved[dataGroups_->Level(p)] != p;
         p = dataGroups_->Items(p).Parent)
      path.insert(path.begin(), p);
    for (int p : path) {
      expandingInfos_->Add(dataGroups_->Level(p), dataGroups_->Items(p).Value, 0);
      saved[dataGroups_->Level(p)] = p;
    }
    expandingInfos_->Add(g.Level, g.Value, state);
    saved[g.Level] = i;
  }
}

// Finds groups again by their grouping values. The children of each group
// are sorted by value once, when first searched, so each saved state is
// found by a binary search per level instead of a walk over the siblings
// (which made a restore of thousands of expanded groups cubic).
class TkxCustomDataControllerInfo::TGroupFinder {
 public:
  TGroupFinder(TkxCustomDataController* AController, const TkxDataGroups* AGroups)
      : controller_(AController), groups_(AGroups) {}

  // The first child of AParent (-1: the top level) whose value equals AValue, or -1.
  int Find(int AParent, const Variant& AValue) {
    // The sorted children are cached for the life of the finder, so the groups must not be rebuilt
    // while it is in use. The restore changes only their Expanded marks, which the order does not
    // depend on.
    const std::vector<int>& children = SortedChildren(AParent);
    TkxCustomDataField* field = FieldOf(AParent);
    auto it = std::lower_bound(children.begin(), children.end(), AValue,
                               [&](int AChild, const Variant& V) {
                                 return Compare(groups_->Items(AChild).Value, V, field) < 0;
                               });
    if (it == children.end() || Compare(groups_->Items(*it).Value, AValue, field) != 0) return -1;
    return *it;
  }

 private:
  // Children lie one level below their parent, so their field is the next one. AParent must not be
  // a group of the last level, which has no field after it.
  TkxCustomDataField* FieldOf(int AParent) const {
    return groups_->Fields()[AParent == -1 ? 0 : groups_->Level(AParent) + 1];
  }
  int Compare(const Variant& V1, const Variant& V2, TkxCustomDataField* AField) {
    return controller_->CompareGroupValues(V1, V2, AField);
  }
  const std::vector<int>& SortedChildren(int AParent) {
    auto found = sorted_.find(AParent);
    if (found != sorted_.end()) return found->second;
    std::vector<int> children = groups_->Children(AParent);
    TkxCustomDataField* field = FieldOf(AParent);
    // Stable: among equal values the earlier sibling is found, as a walk would.
    std::stable_sort(children.begin(), children.end(), [&](int A, int B) {
      return Compare(groups_->Items(A).Value, groups_->Items(B).Value, field) < 0;
    });
    // References to the cached lists stay good when the map grows, as an unordered_map does not
    // move its elements.
    return sorted_.emplace(AParent, std::move(children)).first->second;
  }

  TkxCustomDataController* controller_;
  const TkxDataGroups* groups_;
  std::unordered_map<int, std::vector<int>> sorted_;
};

// Goes down one level per value, searching only among the children of the group found so far.
// AValues must hold at least ALevel + 1 values.
int TkxCustomDataControllerInfo::LocateGroup(TGroupFinder& AFinder, int ALevel,
                                             const std::vector<Variant>& AValues) {
  int found = -1;
  for (int level = 0; level <= ALevel; ++level) {
    found = AFinder.Find(found, AValues[level]);
    if (found == -1) return -1;
  }
  return found;
}

// Puts the saved states back on the new groups and ties the selection to the new rows. Groups that
// are always expanded are opened first, even when nothing was saved.
void TkxCustomDataControllerInfo::RestoreGroupStates() {
  int mode = expandingInfos_->SaveMode();
  bool always = IsAlwaysExpanded();
  if (always && IsGrouped()) {
    for (TkxDataGroupInfo& g : dataGroups_->List()) g.Expanded = true;
    dataGroups_->RecalcRowIndexes();
  }
  if (mode == 0) return;
  if (expandingInfos_->Fields() == dataGroups_->Fields()) {
    if (IsGrouped()) {
      int dataLevel = dataGroups_->LevelCount();
      auto& entries = selection_->Entries();
      // Only record entries of the data level stay. Group entries name indexes of the old groups;
      // those saved with bit 2 are added again below under their new indexes.
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [dataLevel](const TkxDataSelectionEntry& e) {
                                     return e.Level != dataLevel;
                                   }),
                    entries.end());
      std::vector<Variant> values;
      TGroupFinder finder(dataController_, dataGroups_);
      for (int i = 0; i < expandingInfos_->Count(); ++i) {
        const TkxDataExpandingInfo& info = expandingInfos_->Items(i);
        // The path carries over from entry to entry: A on level 0 gives [A], y on level 1 gives
        // [A, y], and B on level 0 cuts it back to [B]. It works because SaveGroupStates puts each
        // ancestor ahead of its descendants.
        values.resize(info.Level + 1);
        values[info.Level] = info.Value;
        int g = LocateGroup(finder, info.Level, values);
        if (g == -1) continue;
        if (info.State & 1) dataGroups_->Items(g).Expanded = true;
        if (info.State & 2) selection_->InsertEntry(-1, -1, -1, g);
      }
      // The rows must be numbered for the restored expansion before the selection is mapped, or
      // the entries would get rows of the collapsed groups.
      if (!always && (mode & 1)) dataGroups_->RecalcRowIndexes();
      if (mode & 2) MapSelectionToRows(true);
    } else if (mode & 2) {
      MapSelectionToRows(false);
    }
  } else if ((mode & 2) && selection_->Count() > 0) {
    // Under another grouping the old entries cannot be tied to rows, so the selection is emptied
    // and the change reported.
    selection_->ClearEntries();
    changes_ |= dcicSelection;
  }
  int anchor = selection_->AnchorRowIndex();
  // An anchor left on a row that is no longer selected would start a later range selection from
  // the wrong place.
  if (anchor != -1 && !selection_->IsRowSelected(anchor)) selection_->ClearAnchor();
}

// Turns recordList_ around, from record to position, with -1 for records filtered out. One pass
// here replaces a linear search for each selected entry.
std::vector<int> TkxCustomDataControllerInfo::RecordPositions() const {
  std::vector<int> positions(dataController_->GetRecordCount(), -1);
  for (int p = 0; p < GetFilteredRecordCount(); ++p)
    if (recordList_[p] >= 0 && recordList_[p] < static_cast<int>(positions.size()))
      positions[recordList_[p]] = p;
  return positions;
}

int TkxCustomDataControllerInfo::VisibleDataRow(int APosition) const {
  int g = dataGroups_->LastLevelGroupByPosition(APosition);
  if (g == -1 || !dataGroups_->Items(g).Expanded || !dataGroups_->IsVisible(g)) return -1;
  return DataRowIndex(g, APosition);
}

// Gives each entry its new row and drops those without one, whether filtered out or hidden in a
// collapsed group. Entries sharing a row become one; they are sorted first because unique joins
// only neighbours.
void TkxCustomDataControllerInfo::MapSelectionToRows(bool AGrouped) {
  std::vector<int> positions = RecordPositions();
  auto& entries = selection_->Entries();
  for (TkxDataSelectionEntry& e : entries) {
    // Level -1 marks a group entry, whose RecordIndex is a group index and must not be looked up
    // among the records.
    if (e.Level == -1) {
      e.RowIndex =
          dataGroups_->IsVisible(e.RecordIndex) ? dataGroups_->Items(e.RecordIndex).RowIndex : -1;
      continue;
    }
    int pos = e.RecordIndex >= 0 && e.RecordIndex < static_cast<int>(positions.size())
                  ? positions[e.RecordIndex]
                  : -1;
    e.RowIndex = -1;
    if (pos == -1) continue;
    e.RowIndex = AGrouped ? VisibleDataRow(pos) : pos;
  }
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const TkxDataSelectionEntry& e) { return e.RowIndex == -1; }),
                entries.end());
  selection_->Sort();
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const TkxDataSelectionEntry& a, const TkxDataSelectionEntry& b) {
                              return a.RowIndex == b.RowIndex;
                            }),
                entries.end());
  changes_ |= dcicSelection;
}

// Unlike MapSelectionToRows this keeps entries that have no visible row, with row -1. It serves
// the end of a rebuild in which groups were opened after the selection had been mapped.
void TkxCustomDataControllerInfo::RecalcSelectionRows() {
  if (selection_->Count() == 0) return;
  std::vector<int> positions = RecordPositions();
  for (TkxDataSelectionEntry& e : selection_->Entries()) {
    if (e.Level == -1) {
      bool valid = e.RecordIndex >= 0 && e.RecordIndex < dataGroups_->Count();
      e.RowIndex = valid && dataGroups_->IsVisible(e.RecordIndex)
                       ? dataGroups_->Items(e.RecordIndex).RowIndex
                       : -1;
    } else {
      int pos = e.RecordIndex >= 0 && e.RecordIndex < static_cast<int>(positions.size())
                    ? positions[e.RecordIndex]
                    : -1;
      e.RowIndex = pos == -1 ? -1 : IsGrouped() ? VisibleDataRow(pos) : pos;
    }
  }
  selection_->Sort();
  changes_ |= dcicSelection;
}

// ---------------------------------------------------------------------------
// The rebuild

std::exception_ptr TkxCustomDataControllerInfo::RebuildRecordList() {
  // Fills recordList_ with the record indexes that pass both filters, in record order. A failure
  // of a filter is returned, not thrown, so that the rebuild can finish first.
  TkxCustomDataController* dc = dataController_;
  int count = dc->GetRecordCount();
  recordList_.resize(count);
  for (int i = 0; i < count; ++i) recordList_[i] = i;
  bool incremental = dc->IsIncrementalFilterActive();
  bool filtering = dc->Filter()->IsFiltering();
  if (!incremental && !filtering) return nullptr;
  // The record being edited stays in the list whatever the filters say, so it does not vanish
  // while its values change.
  int editing = dc->Provider()->EditingRecordIndex();
  bool removed = false;
  std::exception_ptr failure;
  std::vector<int> kept;
  kept.reserve(count);
  try {
    // One pass: the filter may test its conditions on the stored values.
    if (filtering) dc->Filter()->BeginMatching();
    TkxFinally endMatching(WhileAlive(dc, [&] {
      if (filtering) dc->Filter()->EndMatching();
    }));
    for (int record = 0; record < count; ++record) {
      if (record != editing && ((incremental && !dc->IsRecordInIncrementalFilter(record)) ||
                                (filtering && !dc->Filter()->IsRecordMatch(record)))) {
        removed = true;
        continue;
      }
      kept.push_back(record);
    }
  } catch (...) {
    // A filter that cannot be evaluated hides every record: what it would
    // hide is unknown, and showing all under an active filter would show
    // records the filter says are hidden. The rebuild goes on with no rows
    // and the failure is raised once the control has been told.
    kept.clear();
    removed = count > 0;
    failure = std::current_exception();
  }
  recordList_.swap(kept);
  // One record filtered out is enough to clear the selection, even if the selected records
  // themselves passed.
  if (removed && selection_->Count() > 0) {
    selection_->ClearEntries();
    changes_ |= dcicSelection;
  }
  return failure;
}

void TkxCustomDataControllerInfo::Update() {
  TkxCustomDataController* dc = dataController_;
  std::exception_ptr filterFailure;
  // Held during the rebuild so that what it changes is told once, at the end.
  ++lockCount_;
  bool failed = true;
  // The sort and the groups ask the owner, whose handlers may free the
  // controller: the rebuild ends there, nothing of it touched.
  TLiveToken alive(this);
  {
    // Runs on each way out. After an exception it still clears the requests and releases the lock,
    // but reports nothing, as failed is then still true.
    TkxFinally finish([&] {
      if (!alive) return;
      sortKeys_.reset();
      expandingInfos_->Clear();
      if (expandingChanged_) RecalcSelectionRows();
      if (changes_ & (dcicSorting | dcicExpanding)) dc->RefreshSelectionCounters();
      // The bits are copied and cleared, and the lock released, before the controller is told. A
      // handler that asks for another change then starts a fresh rebuild, and its bits are not
      // wiped by this one.
      uint16_t changes = changes_;
      changes_ = 0;
      expandingChanged_ = false;
      bool grouping = dc->GroupingChanged();
      bool sorting = dc->SortingChanged();
      dc->SetGroupingChanged(false);
      dc->SetSortingChanged(false);
      dc->SetDataReloaded(false);
      --lockCount_;
      if (failed) return;
      // Totals are calculated before Changed is called, so that those told of the change find them
      // up to date. While loading or being destroyed the calculation is skipped, but the summary
      // flag is still reported.
      if ((changes & dcicSummary) && !dc->IsLoading() && !dc->IsDestroying())
        dc->Summary()->Calculate();
      uint16_t flags = 0;
      if (changes & (dcicView | dcicSorting)) flags |= dccLayout;
      if (changes & (dcicLoad | dcicGrouping | dcicExpanding)) flags |= dccData;
      if (changes & (dcicFocusedRow | dcicResetFocusedRow | dcicFocusedRecord)) flags |= dccFocus;
      if (changes & dcicSelection) flags |= dccSelection;
      if (changes & dcicSummary) flags |= dccSummary;
      if (grouping) flags |= dccGrouping;
      if (sorting) flags |= dccSorting;
      dc->Changed(flags);
    });
    // Grouping may switch the provider out of grid mode.
    TkxCustomDataProvider* provider = dc->Provider();
    bool grouped = !groupingFieldList_->Empty();
    // Done before the records are read, because leaving grid mode changes how they are provided
    // and may call for another structure.
    if (provider->GroupingActive() != grouped) {
      bool gridMode = provider->IsGridMode();
      provider->SetGroupingActive(grouped);
      if (gridMode != provider->IsGridMode()) dc->UpdateStructure();
    }
    // From here on the flag stands for groups opened by the rebuild itself, as SyncFocusedRow does
    // to show the focused record.
    expandingChanged_ = false;
    // A resort of grouped rows rebuilds the groups: their bounds may move.
    if ((changes_ & dcicSorting) && !groupingFieldList_->Empty()) changes_ |= dcicGrouping;
    // States are saved while the old groups and rows still stand; the steps below replace them.
    // The grouping bit added just above counts here, so a resort of grouped rows keeps its
    // expanded groups as well.
    if (!expandingInfos_->Saved()) {
      int mode = 0;
      if (changes_ & (dcicLoad | dcicGrouping)) mode |= 1;
      if (selection_->Count() > 0 &&
          (changes_ & (dcicLoad | dcicGrouping | dcicSorting | dcicExpanding)))
        mode |= 2;
      SaveGroupStates(mode);
    }
    if (changes_ & dcicLoad) filterFailure = RebuildRecordList();
    if (changes_ & (dcicGrouping | dcicSorting)) DoSort();
    if (!alive) return;
    if (changes_ & dcicGrouping) BuildGroups();
    if (!alive) return;
    if ((changes_ & (dcicGrouping | dcicSorting)) &&
        dc->Options().Contains(dcoFocusTopRowAfterSorting) &&
        (dc->GroupingChanged() || dc->SortingChanged() || dc->DataReloaded())) {
      dc->SetDataReloaded(false);
      focusingInfo_->Clear();
      // Set before the call so that ChangeFocusedRow does not store the focus just cleared as the
      // previous one, and counts a different row number as a change.
      changes_ |= dcicFocusedRow;
      ChangeFocusedRow(0, true);
      if (selection_->Count() > 0) selection_->Clear();
    }
    // The focus is synchronised after the states are restored, since its row depends on which
    // groups are open.
    RestoreGroupStates();
    SyncFocusedRow();
    dc->CheckBookmark(-1);
    failed = false;
  }
  // Raised only now, outside the scope above, so that the controller has already been told of the
  // empty row list.
  if (filterFailure) std::rethrow_exception(filterFailure);
}

// ---------------------------------------------------------------------------
// Rows

int TkxCustomDataControllerInfo::GetFilteredRecordIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= GetFilteredRecordCount()) return -1;
  return recordList_[AIndex];
}

// A linear search, fit for single lookups; for many records RecordPositions is the cheaper way. A
// record that is filtered out gives -1.
int TkxCustomDataControllerInfo::GetFilteredIndexByRecordIndex(int ARecordIndex) const {
  if (ARecordIndex < 0) return -1;
  auto it = std::find(recordList_.begin(), recordList_.end(), ARecordIndex);
  return it == recordList_.end() ? -1 : static_cast<int>(it - recordList_.begin());
}

int TkxCustomDataControllerInfo::GetRowCount() const {
  return IsGrouped() ? dataGroups_->RowCount() : GetFilteredRecordCount();
}

void TkxCustomDataControllerInfo::CheckRowIndex(int ARowIndex) const {
  if (ARowIndex < 0 || ARowIndex >= GetRowCount()) DataControllerError(&SkxRowIndexError);
}

// The group's own row comes first, then its records. With the group on row 4 and BeginIndex 10,
// position 12 is on row 4 + 2 + 1 = 7. The group must be of the last level, and the row exists
// only while it is open and visible.
int TkxCustomDataControllerInfo::DataRowIndex(int AGroupIndex, int APosition) const {
  const TkxDataGroupInfo& g = dataGroups_->Items(AGroupIndex);
  return g.RowIndex + (APosition - g.BeginIndex) + 1;
}

// A group row stands for the first record of the group and is the only kind with a GroupIndex set
// here; callers tell the two kinds apart by -1.
TkxRowInfo TkxCustomDataControllerInfo::GetRowInfo(int ARowIndex) const {
  CheckRowIndex(ARowIndex);
  TkxRowInfo info;
  if (!IsGrouped()) {
    info.RecordIndex = recordList_[ARowIndex];
    return info;
  }
  int g = dataGroups_->GroupIndexByRow(ARowIndex);
  const TkxDataGroupInfo& group = dataGroups_->Items(g);
  if (group.RowIndex == ARowIndex) {
    info.Expanded = group.Expanded;
    info.Level = group.Level;
    info.RecordIndex = recordList_[dataGroups_->FirstPosition(g)];
    info.GroupIndex = g;
  } else {
    info.Level = dataGroups_->LevelCount();
    // The reverse of DataRowIndex: row 7 in a group on row 4 with BeginIndex 10 is position 10 + 7
    // - 4 - 1 = 12.
    info.RecordIndex = recordList_[group.BeginIndex + (ARowIndex - group.RowIndex - 1)];
  }
  return info;
}

int TkxCustomDataControllerInfo::GetRowIndexByRecordIndex(int ARecordIndex, bool AMakeVisible) {
  int pos = GetFilteredIndexByRecordIndex(ARecordIndex);
  if (pos == -1 || !IsGrouped()) return pos;
  int g = dataGroups_->LastLevelGroupByPosition(pos);
  if (g == -1) return -1;
  if (!AMakeVisible) {
    if (!dataGroups_->Items(g).Expanded || !dataGroups_->IsVisible(g)) return -1;
  } else if (dataGroups_->MakeVisible(g, true)) {
    RenumberFocus();
    ExpandingChanged();
    // The row is worked out before CheckChanges, which may rebuild the rows or run a handler that
    // frees this object.
    int row = DataRowIndex(g, pos);
    CheckChanges();
    return row;
  }
  return DataRowIndex(g, pos);
}

// Appends to AList without clearing it, so the records of several rows can be gathered. A group
// row gives all the records below it, expanded or not.
void TkxCustomDataControllerInfo::GetRowRecords(int ARowIndex, std::vector<int>& AList) const {
  TkxRowInfo info = GetRowInfo(ARowIndex);
  if (info.GroupIndex == -1) {
    AList.push_back(info.RecordIndex);
    return;
  }
  int last = dataGroups_->LastPosition(info.GroupIndex);
  for (int p = dataGroups_->FirstPosition(info.GroupIndex); p <= last; ++p)
    AList.push_back(recordList_[p]);
}

// ---------------------------------------------------------------------------
// Focus

int TkxCustomDataControllerInfo::GetFocusedRecordIndex() const {
  // Taken from the row, so a focused group row gives its first record. This can differ from
  // focusingInfo_->RecordIndex, which follows the controller's current record.
  int row = focusingInfo_->RowIndex;
  if (row < 0 || row >= GetRowCount()) return -1;
  return GetRowInfo(row).RecordIndex;
}

// The record comes from the controller and not from the row, so the controller must already be on
// the right record when this runs.
void TkxCustomDataControllerInfo::UpdateFocusingFromRow(TkxDataFocusingInfo* AInfo) {
  if (AInfo->RowIndex == -1) {
    AInfo->Level = -1;
    AInfo->RecordIndex = -1;
  } else {
    AInfo->Level = GetRowInfo(AInfo->RowIndex).Level;
    AInfo->RecordIndex = dataController_->GetCurrentRecordIndex();
  }
  AInfo->PrevRecordIndex = AInfo->RecordIndex;
}

// Moves the focus to a row, -1 for none. Without AForce the controller is first asked to prepare
// the record change and may refuse. The bookkeeping sits in finish, so it is done after a refusal
// or an exception as well.
void TkxCustomDataControllerInfo::ChangeFocusedRow(int ARowIndex, bool AForce) {
  ARowIndex = std::clamp(ARowIndex, -1, GetRowCount() - 1);
  // The mark holds for one call and is cleared at once, so it cannot force a later, unrelated
  // change.
  bool forced = forceFocusChange_;
  forceFocusChange_ = false;
  if (ARowIndex == focusingInfo_->RowIndex && !forced) return;
  focusing_ = true;
  // Under a lock several moves may come before one report. Only the first stores the previous
  // focus, so the comparison below is with the focus last reported, not with a step in between.
  if (!(changes_ & dcicFocusedRow)) prevFocusingInfo_->Assign(focusingInfo_);
  bool rowSet = false;
  // Posting the record left and telling the selection run handlers that may
  // free the controller with this information.
  TLiveToken alive(this);
  TkxFinally finish([&] {
    if (!alive) return;
    if (focusingInfo_->RowIndex >= GetRowCount() || focusingInfo_->RowIndex < -1)
      focusingInfo_->RowIndex = -1;
    if (prevFocusingInfo_->RowIndex >= GetRowCount()) prevFocusingInfo_->RowIndex = -1;
    if (rowSet || prevFocusingInfo_->RowIndex != -1) {
      int record = focusingInfo_->RecordIndex;
      UpdateFocusingFromRow(focusingInfo_);
      int row = focusingInfo_->RowIndex;
      // The change was refused, but posting may have moved the rows, so the old row number now
      // shows another record. UpdateFocusingFromRow has overwritten the record, so it is put back
      // before its row is searched.
      if (!rowSet && row != -1 && record != -1 && GetRowInfo(row).RecordIndex != record) {
        focusingInfo_->RecordIndex = record;
        row = FocusedRecordRowIndex(false);
        focusingInfo_->RowIndex = row >= 0 && row < GetRowCount() ? row : -1;
        UpdateFocusingFromRow(focusingInfo_);
      }
    }
    // A renumbered row alone is no focus change unless one is already pending.
    bool differs =
        focusingInfo_->RecordIndex != prevFocusingInfo_->RecordIndex ||
        focusingInfo_->Level != prevFocusingInfo_->Level ||
        ((changes_ & dcicFocusedRow) && focusingInfo_->RowIndex != prevFocusingInfo_->RowIndex);
    if (differs) {
      changes_ |= dcicFocusedRow | dcicFocusedRecord;
      if (dataController_->LeaveNewItemRow()) prevFocusingInfo_->NewItemRowFocusChanged = true;
      dataController_->SetFocusedRowSelected(true);
      if (!alive) return;
    }
    // Cleared last: while it is set and a locate is under way, RequestRefocus does nothing, so the
    // steps above cannot restart the focus they are setting.
    focusing_ = false;
  });
  bool allowed = AForce;
  if (!AForce) {
    int record = ARowIndex == -1 ? -1 : GetRowInfo(ARowIndex).RecordIndex;
    allowed = dataController_->PrepareRecordChange(record);
    if (!alive) return;
    // A post may have rebuilt the rows.
    if (ARowIndex >= GetRowCount()) ARowIndex = GetRowCount() - 1;
  }
  if (allowed) {
    dataController_->BeforeFocusedRowChange(ARowIndex);
    focusingInfo_->RowIndex = ARowIndex;
    rowSet = true;
  }
}

void TkxCustomDataControllerInfo::SetFocusedRowIndex(int ARowIndex) {
  TLiveToken alive(this);
  ChangeFocusedRow(ARowIndex, false);
  if (alive) CheckChanges();
}

// Finds the row for the focused record. With AAfterCollapse no group is opened and the focus keeps
// to its group level; otherwise groups may be opened so that the record can be shown. It gives -1
// when the record is filtered out.
int TkxCustomDataControllerInfo::FocusedRecordRowIndex(bool AAfterCollapse) {
  int record = focusingInfo_->RecordIndex;
  if (record < 0) return -1;
  int pos = GetFilteredIndexByRecordIndex(record);
  if (pos == -1) return -1;
  if (!IsGrouped()) return pos;
  int g = dataGroups_->LastLevelGroupByPosition(pos);
  if (g == -1) return -1;
  int levels = dataGroups_->LevelCount();
  int level = focusingInfo_->Level;
  const std::vector<TkxDataGroupInfo>& groups = dataGroups_->List();
  if (AAfterCollapse) {
    if (level >= 0 && level < levels) return groups[dataGroups_->GroupAtLevel(g, level)].RowIndex;
    if (groups[g].Expanded && dataGroups_->IsVisible(g)) return DataRowIndex(g, pos);
    return groups[g].RowIndex;
  }
  // A group row stands for its first record, so a group can take the focus only if the record is
  // the first in it. For groups above the last level BeginIndex is the first child, which lets the
  // climb check that the record is still first one level up.
  bool first = pos == groups[g].BeginIndex;
  auto isFirstChild = [&](int t) {
    int parent = groups[t].Parent;
    return parent != -1 && groups[parent].BeginIndex == t;
  };
  // Level -1 climbs as far as the record stays first. With A holding Ax and Ay, the first record
  // of Ax leads to the row of A, but the first of Ay only to the row of Ay. If level 0 was asked
  // for, Ay does not reach it and the data row below is used.
  if (first && level >= -1 && level < levels) {
    int t = g;
    if (level >= 0) {
      while (groups[t].Level > level && isFirstChild(t)) t = groups[t].Parent;
    } else {
      while (isFirstChild(t)) t = groups[t].Parent;
    }
    if (level == -1 || groups[t].Level == level) {
      if (dataGroups_->MakeVisible(t, false)) ExpandingChanged();
      return groups[t].RowIndex;
    }
  }
  if (dataGroups_->MakeVisible(g, true)) ExpandingChanged();
  return DataRowIndex(g, pos);
}

// Only the number changes, and no focus bit is set, because the focused record is the same.
void TkxCustomDataControllerInfo::RenumberFocus() {
  // The rows were renumbered without a rebuild: the focused row follows.
  if (focusingInfo_->RowIndex < 0 || focusingInfo_->RecordIndex < 0) return;
  int row = FocusedRecordRowIndex(true);
  if (row >= 0) focusingInfo_->RowIndex = row;
}

// Run after the rows have been rebuilt, it moves the focus if its row no longer shows its record.
// A row that still does is left alone, even where another row would also stand for that record.
void TkxCustomDataControllerInfo::SyncFocusedRow() {
  int focused = focusingInfo_->RowIndex;
  bool outOfRange = focused < 0 || focused >= GetRowCount();
  // A collapse moved the focus to the group row of its record, which stands
  // for any record of the group: bound to a dataset, the focus's record is
  // the dataset's, not the group's first, and asking for that record's row
  // would open the group the user has just closed.
  const bool collapsed = std::exchange(focusOnCollapsedGroup_, false);
  if (collapsed && !outOfRange && FocusedGroupRowHoldsRecord(focused)) {
    // The previous row may lie beyond the new row count, and later comparisons must not use it as
    // a row.
    if ((changes_ & dcicFocusedRow) && prevFocusingInfo_->RowIndex >= GetRowCount())
      prevFocusingInfo_->RowIndex = -1;
    return;
  }
  int row = FocusedRecordRowIndex(false);
  if (row != focused &&
      (outOfRange || GetRowInfo(focused).RecordIndex != focusingInfo_->RecordIndex)) {
    forceFocusChange_ = true;
    ChangeFocusedRow(row, true);
  } else if (!outOfRange && focusingInfo_->Level == -1) {
    // A re-focus by record keeps its row: the level is the row's again.
    focusingInfo_->Level = GetRowInfo(focused).Level;
  }
  if ((changes_ & dcicFocusedRow) && prevFocusingInfo_->RowIndex >= GetRowCount())
    prevFocusingInfo_->RowIndex = -1;
}

// True when the row is a group on the focus's level and the focused record lies anywhere below it.
// The record's last-level group is traced up to that level and compared with the row's group, so
// the record need not be the first.
bool TkxCustomDataControllerInfo::FocusedGroupRowHoldsRecord(int ARowIndex) {
  const int level = focusingInfo_->Level;
  if (!IsGrouped() || level < 0 || level >= dataGroups_->LevelCount()) return false;
  const TkxRowInfo info = GetRowInfo(ARowIndex);
  if (info.Level != level || info.GroupIndex == -1 || focusingInfo_->RecordIndex < 0) return false;
  const int pos = GetFilteredIndexByRecordIndex(focusingInfo_->RecordIndex);
  const int g = pos == -1 ? -1 : dataGroups_->LastLevelGroupByPosition(pos);
  return g != -1 && dataGroups_->GroupAtLevel(g, level) == info.GroupIndex;
}

// Takes the controller's current record as the focus and leaves the row to the next
// SyncFocusedRow. Level -1 says that no row kind is preferred, so a group row may be chosen if the
// record is the first in it.
void TkxCustomDataControllerInfo::RequestRefocus() {
  if (dataController_->LocateCount() > 0 && focusing_) return;
  focusOnCollapsedGroup_ = false;
  changes_ |= dcicResetFocusedRow;
  focusingInfo_->Level = -1;
  focusingInfo_->RecordIndex = dataController_->GetCurrentRecordIndex();
  CheckChanges();
}

// ---------------------------------------------------------------------------
// Selection

bool TkxCustomDataControllerInfo::ChangeRowSelection(int ARowIndex, bool ASelect) {
  // Returns false only when the controller is gone. A row the view refuses gives true, so
  // SelectRows passes over it and goes on with the next.
  CheckRowIndex(ARowIndex);
  int index;
  bool selected = selection_->FindByRow(ARowIndex, index);
  // The view's answer and the changes told below run handlers that may free
  // the controller with this information.
  TLiveToken alive(this);
  if (selected && !ASelect) {
    selection_->Delete(index);
  } else if (!selected && ASelect) {
    const bool allowed = dataController_->CanSelectRow(ARowIndex);
    if (!alive) return false;
    if (!allowed) return true;
    TkxRowInfo info = GetRowInfo(ARowIndex);
    // A group row is stored with level -1 and its group index in place of a record index, which is
    // how the other methods tell the two kinds of entry apart.
    if (info.GroupIndex != -1)
      selection_->Add(index, ARowIndex, -1, info.GroupIndex);
    else
      selection_->Add(index, ARowIndex, info.Level, info.RecordIndex);
  }
  CheckChanges();
  return static_cast<bool>(alive);
}

// The bounds may come in either order, but both must be existing rows, as ChangeRowSelection
// raises an error for others. The lock makes one report of the whole range.
void TkxCustomDataControllerInfo::SelectRows(int AFromRowIndex, int AToRowIndex) {
  if (dataController_->IsSingleSelect()) return;
  if (AFromRowIndex > AToRowIndex) std::swap(AFromRowIndex, AToRowIndex);
  TLiveToken alive(this);
  BeginUpdate();
  TkxFinally end([this, &alive] {
    if (alive) EndUpdate();
  });
  for (int row = AFromRowIndex; row <= AToRowIndex; ++row)
    if (!ChangeRowSelection(row, true)) return;
}

void TkxCustomDataControllerInfo::SelectAll() {
  if (GetRowCount() > 0) SelectRows(0, GetRowCount() - 1);
}

void TkxCustomDataControllerInfo::SelectFromAnchor(int ARowIndex, bool AKeepSelection) {
  // The anchor is read before the selection is cleared, so the range keeps its starting row
  // whatever the clearing does to it.
  int anchor = selection_->AnchorRowIndex();
  if (anchor == -1) return;
  TLiveToken alive(this);
  BeginUpdate();
  TkxFinally end([this, &alive] {
    if (alive) EndUpdate();
  });
  if (!AKeepSelection) ClearSelection();
  if (alive) SelectRows(anchor, ARowIndex);
}

// Clearing and selecting share one lock, so no report goes out with the selection empty in
// between.
void TkxCustomDataControllerInfo::SelectFocusedRowOnly() {
  TLiveToken alive(this);
  BeginUpdate();
  TkxFinally end([this, &alive] {
    if (alive) EndUpdate();
  });
  ClearSelection();
  if (FocusedRowIndex() != -1) ChangeRowSelection(FocusedRowIndex(), true);
}

void TkxCustomDataControllerInfo::ClearSelection() {
  if (selection_->Count() == 0) return;
  selection_->Clear();
  CheckChanges();
}

// Drops entries for records that no longer exist after the record count changed. With no records
// left the whole selection goes; otherwise entries are checked only during a load without record
// keys, where the index is all that names a record.
void TkxCustomDataControllerInfo::CheckSelectionRange() {
  if (selection_->Count() == 0) return;
  TkxCustomDataController* dc = dataController_;
  int count = dc->GetRecordCount();
  if (count == 0) {
    selection_->ClearAll();
    return;
  }
  if (!dc->LoadInProgress() || dc->HasRecordKeys()) return;
  for (int i = selection_->Count() - 1; i >= 0; --i) {
    const TkxDataSelectionEntry& e = selection_->Items(i);
    if (e.Level != -1 && e.RecordIndex >= count) selection_->Delete(i);
  }
}

// With the focus on record 5, an insertion at 3 or at 5 makes it 6, and one at 6 leaves it. Group
// entries are passed over, as their RecordIndex does not name a record.
void TkxCustomDataControllerInfo::RecordInserted(int ARecordIndex) {
  // The focus stays with its record when records move up.
  if (focusingInfo_->RecordIndex >= ARecordIndex) ++focusingInfo_->RecordIndex;
  for (TkxDataSelectionEntry& e : selection_->Entries())
    if (e.Level != -1 && e.RecordIndex >= ARecordIndex) ++e.RecordIndex;
}

void TkxCustomDataControllerInfo::RecordDeleted(int ARecordIndex) {
  // The focus and the entries keep naming their records; the focus on the
  // deleted record goes to the record after it.
  if (focusingInfo_->RecordIndex > ARecordIndex) --focusingInfo_->RecordIndex;
  // Runs backwards because entries are deleted on the way. When record 3 goes, its own entry is
  // removed, an entry for 5 becomes 4 and one for 2 stays.
  for (int i = selection_->Count() - 1; i >= 0; --i) {
    TkxDataSelectionEntry& e = selection_->Items(i);
    if (e.Level == -1) continue;
    if (e.RecordIndex == ARecordIndex)
      selection_->Delete(i);
    else if (e.RecordIndex > ARecordIndex)
      --e.RecordIndex;
  }
}

KL_CLASS_IMPL(TkxCustomDataControllerInfo)
