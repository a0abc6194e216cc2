/*
 * Edits ordered lists of sort and group fields and answers questions about the group tree built
 * from them. List edits that go through the base class end in Changed, which calls OnChanged if it
 * is set. The tree is one flat depth-first vector, so parents stand before their subgroups and
 * subtrees are skipped by index. SetFields has to run before Add, because the field count decides
 * which level is the last, and RecalcRowIndexes has to run after the groups or their expansion
 * change, because row lookups search the row numbers it writes.
 */
#include "kxDataSorting.h"

#include <algorithm>

#include "kxDataConsts.h"
#include "kxDataController.h"

// ---------------------------------------------------------------------------
// TkxSortingFieldList

void TkxSortingFieldList::Changed() {
  if (OnChanged) OnChanged(this);
}

void TkxSortingFieldList::ChangeSorting(TkxCustomDataField* AField, TkxDataSortOrder ASortOrder) {
  int index = Find(AField);
  if (index != -1) {
    if (ASortOrder == soNone)
      Delete(index);
    else
      SetSortOrder(index, ASortOrder);
  } else if (ASortOrder != soNone) {
    Add(AField, ASortOrder);
  }
}

void TkxSortingFieldList::Add(TkxCustomDataField* AField, TkxDataSortOrder ASortOrder) {
  items_.push_back({AField, ASortOrder});
  Changed();
}

void TkxSortingFieldList::Insert(int AIndex, TkxCustomDataField* AField,
                                 TkxDataSortOrder ASortOrder) {
  AIndex = std::clamp(AIndex, 0, Count());
  items_.insert(items_.begin() + AIndex, {AField, ASortOrder});
  Changed();
}

void TkxSortingFieldList::Delete(int AIndex) {
  items_.erase(items_.begin() + AIndex);
  Changed();
}

// Goes through Delete, so OnChanged fires once per entry with the list already shortened; an empty
// list fires nothing.
void TkxSortingFieldList::Clear() {
  while (!items_.empty()) Delete(0);
}

int TkxSortingFieldList::Find(const TkxCustomDataField* AField) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].Field == AField) return i;
  return -1;
}

// ANewIndex counts in the list without the moved entry. Moving 0 to 2 in A, B, C first leaves B, C
// and then gives B, C, A, so the highest valid target is Count() - 1.
void TkxSortingFieldList::Move(int ACurIndex, int ANewIndex) {
  if (ACurIndex == ANewIndex) return;
  TkxDataSortInfo info = items_.at(ACurIndex);
  items_.erase(items_.begin() + ACurIndex);
  items_.insert(items_.begin() + ANewIndex, info);
  Changed();
}

void TkxSortingFieldList::SetSortOrder(int AIndex, TkxDataSortOrder ASortOrder) {
  if (items_.at(AIndex).SortOrder == ASortOrder) return;
  items_[AIndex].SortOrder = ASortOrder;
  Changed();
}

void TkxSortingFieldList::Remove(TkxCustomDataField* AField) {
  int index = Find(AField);
  if (index != -1) Delete(index);
}

void TkxSortingFieldList::CheckField(TkxCustomDataField* AField) {
  if (Find(AField) != -1) Changed();
}

void TkxSortingFieldList::AddMissing(const TkxSortingFieldList* AList) {
  for (const TkxDataSortInfo& info : AList->items_)
    if (Find(info.Field) == -1) Add(info.Field, info.SortOrder);
}

void TkxSortingFieldList::SetFieldIndex(TkxCustomDataField* AField, int AIndex) {
  int index = Find(AField);
  if (AIndex < 0) {
    if (index != -1) Delete(index);
  } else if (index == -1) {
    // The two limits differ because Move takes the entry out first: with three entries, index 9
    // inserts at 3 but moves to 2.
    Insert(std::min(AIndex, Count()), AField, soAscending);
  } else {
    Move(index, std::min(AIndex, Count() - 1));
  }
}

void TkxGroupingFieldList::ChangeSorting(TkxCustomDataField* AField, TkxDataSortOrder ASortOrder) {
  // soNone would make the base class delete the entry, so it is turned into ascending and the
  // field stays grouped.
  TkxSortingFieldList::ChangeSorting(AField, ASortOrder == soNone ? soAscending : ASortOrder);
}

void TkxGroupingFieldList::SyncSortOrders(const TkxSortingFieldList* ASortingList) {
  // Writes the entries directly, so OnChanged does not fire.
  for (TkxDataSortInfo& info : items_) {
    int index = ASortingList->Find(info.Field);
    info.SortOrder = index == -1 ? soAscending : ASortingList->Items(index).SortOrder;
  }
}

// ---------------------------------------------------------------------------
// TkxDataGroups

void TkxDataGroups::Clear() {
  items_.clear();
  lastLevel_.clear();
  fields_.clear();
  rowCount_ = 0;
}

int TkxDataGroups::Add(const TkxDataGroupInfo& AInfo) {
  items_.push_back(AInfo);
  int index = Count() - 1;
  // LastLevelGroupByPosition searches these indexes by BeginIndex, so last-level groups must be
  // added in rising record position.
  if (AInfo.Level == FieldCount() - 1) lastLevel_.push_back(index);
  return index;
}

// One pass suffices because a parent precedes its subgroups. With one field and groups over
// positions 0-2 (expanded) and 3-4 (collapsed), the first group gets row 0, its records take rows
// 1-3, the second group gets row 4, and the count is 5.
int TkxDataGroups::RecalcRowIndexes() {
  int row = 0;
  int last = FieldCount() - 1;
  // Whether the children of the open group of each level are shown.
  std::vector<char> open(std::max(FieldCount(), 1), 0);
  for (TkxDataGroupInfo& g : items_) {
    bool visible = g.Level == 0 || open[g.Level - 1];
    if (visible) {
      g.RowIndex = row++;
      if (g.Expanded && g.Level == last) row += g.EndIndex - g.BeginIndex + 1;
    } else {
      // A hidden group shares the row of its parent, which is already numbered. This keeps
      // RowIndex from ever falling along the list, as the binary searches in GroupIndexByRow need.
      g.RowIndex = items_[g.Parent].RowIndex;
    }
    // Visibility counts too: an expanded group below a collapsed one must not show its children.
    open[g.Level] = visible && g.Expanded;
  }
  rowCount_ = row;
  return row;
}

int TkxDataGroups::GroupIndexByRow(int ARowIndex) const {
  if (items_.empty()) return -1;
  auto byRow = [](const TkxDataGroupInfo& g, int row) { return g.RowIndex < row; };
  // The last group starting at or before the row...
  auto after =
      std::upper_bound(items_.begin(), items_.end(), ARowIndex,
                       [](int row, const TkxDataGroupInfo& g) { return row < g.RowIndex; });
  if (after == items_.begin()) return -1;
  int row = (after - 1)->RowIndex;
  // ...and among the groups sharing its row, the outermost one is shown.
  auto first = std::lower_bound(items_.begin(), items_.end(), row, byRow);
  return static_cast<int>(first - items_.begin());
}

int TkxDataGroups::LastLevelGroupByPosition(int APosition) const {
  auto it = std::upper_bound(lastLevel_.begin(), lastLevel_.end(), APosition,
                             [this](int pos, int g) { return pos < items_[g].BeginIndex; });
  if (it == lastLevel_.begin()) return -1;
  int g = *(it - 1);
  // The search only finds the last group beginning at or before the position; a position past its
  // end belongs to no group.
  return APosition <= items_[g].EndIndex ? g : -1;
}

int TkxDataGroups::GroupAtLevel(int AGroupIndex, int ALevel) const {
  // An index of -1 passes straight through, so callers can hand in a failed lookup. A group
  // already above ALevel is returned as it is.
  while (AGroupIndex != -1 && items_[AGroupIndex].Level > ALevel)
    AGroupIndex = items_[AGroupIndex].Parent;
  return AGroupIndex;
}

int TkxDataGroups::GroupByPosition(int ALevel, int APosition) const {
  return GroupAtLevel(LastLevelGroupByPosition(APosition), ALevel);
}

bool TkxDataGroups::IsVisible(int AGroupIndex) const {
  for (int p = items_.at(AGroupIndex).Parent; p != -1; p = items_[p].Parent)
    if (!items_[p].Expanded) return false;
  return true;
}

int TkxDataGroups::FirstPosition(int AGroupIndex) const {
  const TkxDataGroupInfo& g = items_.at(AGroupIndex);
  // Each first subgroup directly follows its parent, so the first last-level group lies one entry
  // further per level. With three fields, a level 0 group at index 4 reads its first position from
  // entry 6.
  return items_[AGroupIndex + (FieldCount() - 1 - g.Level)].BeginIndex;
}

int TkxDataGroups::LastPosition(int AGroupIndex) const {
  const TkxDataGroupInfo& g = items_.at(AGroupIndex);
  // On upper levels EndIndex names the last group below, which is on the last level in depth-first
  // order, so its own EndIndex is a record position.
  return IsLastLevel(AGroupIndex) ? g.EndIndex : items_[g.EndIndex].EndIndex;
}

namespace {
int SubtreeEnd(const TkxDataGroups& AGroups, int AGroupIndex) {
  return AGroups.IsLastLevel(AGroupIndex) ? AGroupIndex : AGroups.Items(AGroupIndex).EndIndex;
}
}  // namespace

int TkxDataGroups::ChildCount(int AGroupIndex) const {
  if (AGroupIndex != -1 && IsLastLevel(AGroupIndex)) return 0;
  int count = 0;
  int i = AGroupIndex == -1 ? 0 : AGroupIndex + 1;
  int end = AGroupIndex == -1 ? Count() - 1 : items_[AGroupIndex].EndIndex;
  // Jumps from sibling to sibling by stepping past each whole subtree, so deeper groups are not
  // counted.
  for (; i <= end && i < Count(); i = SubtreeEnd(*this, i) + 1) ++count;
  return count;
}

// Walks the siblings from the first child, so the cost grows with AIndex, which must be below
// ChildCount. To visit all children, Children needs just one walk.
int TkxDataGroups::ChildGroupIndex(int AGroupIndex, int AIndex) const {
  int i = AGroupIndex == -1 ? 0 : AGroupIndex + 1;
  for (int n = 0; n < AIndex; ++n) i = SubtreeEnd(*this, i) + 1;
  return i;
}

std::vector<int> TkxDataGroups::Children(int AGroupIndex) const {
  std::vector<int> children;
  if (AGroupIndex != -1 && IsLastLevel(AGroupIndex)) return children;
  int i = AGroupIndex == -1 ? 0 : AGroupIndex + 1;
  int end = AGroupIndex == -1 ? Count() - 1 : items_[AGroupIndex].EndIndex;
  for (; i <= end && i < Count(); i = SubtreeEnd(*this, i) + 1) children.push_back(i);
  return children;
}

bool TkxDataGroups::MakeVisible(int AGroupIndex, bool AIncludeSelf) {
  bool changed = false;
  int g = AIncludeSelf ? AGroupIndex : items_.at(AGroupIndex).Parent;
  for (; g != -1; g = items_[g].Parent) {
    if (!items_[g].Expanded) {
      items_[g].Expanded = true;
      changed = true;
    }
  }
  // Row numbers depend on Expanded, so they are rebuilt once after the whole chain of ancestors is
  // opened.
  if (changed) RecalcRowIndexes();
  return changed;
}

// ---------------------------------------------------------------------------
// TkxDataExpandingInfos

void TkxDataExpandingInfos::AddField(TkxCustomDataField* AField) {
  if (std::find(fields_.begin(), fields_.end(), AField) != fields_.end())
    DataControllerError(&SkxItemAlreadyExists);
  fields_.push_back(AField);
}

void TkxDataExpandingInfos::Add(int ALevel, const Variant& AValue, uint8_t AState) {
  items_.push_back({ALevel, AValue, AState});
}

void TkxDataExpandingInfos::Clear() {
  fields_.clear();
  items_.clear();
  saveMode_ = 0;
  saved_ = false;
}

KL_CLASS_IMPL(TkxSortingFieldList)
KL_CLASS_IMPL(TkxGroupingFieldList)
KL_CLASS_IMPL(TkxDataGroups)
KL_CLASS_IMPL(TkxDataExpandingInfos)
