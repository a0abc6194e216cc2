/*
 * Holds the selected rows as a vector searched by row index, together with an anchor row and focus
 * snapshots. The entry-level methods change the data silently, while Add, Delete, Clear and
 * ClearAll wrap them and then fire OnChanged. Row lookups rely on ascending row order, which
 * InsertEntry does not enforce.
 */
#include "kxDataSelection.h"

#include <algorithm>

void TkxDataFocusingInfo::Assign(const TkxDataFocusingInfo* ASource) {
  Level = ASource->Level;
  PrevRecordIndex = ASource->PrevRecordIndex;
  RecordIndex = ASource->RecordIndex;
  RowIndex = ASource->RowIndex;
  NewItemRowFocusChanged = false;
  PrevNewItemRowFocused = false;
}

TkxDataSelection* TkxDataSelectionMeta::Create(TkxCustomDataController* ADataController) const {
  (void)ADataController;
  AbstractError(ClassName().c_str());
}

void TkxDataSelection::Changed() {
  if (OnChanged) OnChanged(this);
}

void TkxDataSelection::InsertEntry(int AIndex, int ARowIndex, int ALevel, int ARecordIndex) {
  TkxDataSelectionEntry entry{ALevel, ARecordIndex, ARowIndex};
  // An index outside 0 to Count appends instead of failing.
  if (AIndex < 0 || AIndex > Count())
    entries_.push_back(entry);
  else
    entries_.insert(entries_.begin() + AIndex, entry);
}

void TkxDataSelection::ClearEntries() {
  entries_.clear();
  fields_.clear();
}

void TkxDataSelection::DeleteEntry(int AIndex) {
  // Compared before the erase, while the entry's row can still be read.
  if (entries_.at(AIndex).RowIndex == anchorRowIndex_) ClearAnchor();
  entries_.erase(entries_.begin() + AIndex);
}

// Growing adds placeholders numbered by position: from a count of 2, the next entry gets row 2,
// level 0 and record 2. Shrinking drops entries from the end.
void TkxDataSelection::SetCount(int ACount) {
  if (ACount < 0) ACount = 0;
  while (Count() > ACount) DeleteEntry(Count() - 1);
  while (Count() < ACount) InsertEntry(-1, Count(), 0, Count());
}

void TkxDataSelection::Add(int AIndex, int ARowIndex, int ALevel, int ARecordIndex) {
  InsertEntry(AIndex, ARowIndex, ALevel, ARecordIndex);
  Changed();
}

// With rows 2, 5 and 9, looking for 5 gives true and index 1, while 6 gives false and index 2, the
// place to insert it.
bool TkxDataSelection::FindByRow(int ARowIndex, int& AIndex) const {
  auto it =
      std::lower_bound(entries_.begin(), entries_.end(), ARowIndex,
                       [](const TkxDataSelectionEntry& e, int row) { return e.RowIndex < row; });
  AIndex = static_cast<int>(it - entries_.begin());
  return it != entries_.end() && it->RowIndex == ARowIndex;
}

void TkxDataSelection::Clear() {
  ClearEntries();
  Changed();
}

void TkxDataSelection::ClearAll() {
  ClearAnchor();
  ClearEntries();
  Changed();
}

void TkxDataSelection::Delete(int AIndex) {
  DeleteEntry(AIndex);
  Changed();
}

// Group and record indexes share RecordIndex, so the level check keeps group 3 from matching
// record 3.
int TkxDataSelection::FindByGroupIndex(int AGroupIndex) const {
  for (int i = 0; i < Count(); ++i)
    if (entries_[i].Level == -1 && entries_[i].RecordIndex == AGroupIndex) return i;
  return -1;
}

int TkxDataSelection::FindByRecordIndex(int ARecordIndex) const {
  for (int i = 0; i < Count(); ++i)
    if (entries_[i].Level != -1 && entries_[i].RecordIndex == ARecordIndex) return i;
  return -1;
}

// Restores the order FindByRow needs after row indexes were edited in place.
void TkxDataSelection::Sort() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const TkxDataSelectionEntry& a, const TkxDataSelectionEntry& b) {
                     return a.RowIndex < b.RowIndex;
                   });
}

KL_CLASS_IMPL(TkxDataFocusingInfo)
KL_CLASS_IMPL(TkxDataSelection)
