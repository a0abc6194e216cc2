/*
 * Mirrors the base selection's entries with dataset bookmarks, one bookmark per entry at the same
 * index, sorted in dataset order. Single-row changes arrive through InsertEntry, DeleteEntry and
 * ClearEntries, which update both lists. SelectAll and SelectFromAnchor work the other way round:
 * they walk the dataset to build the bookmark list, then SyncCount makes the entry count match it.
 * Both walks move the dataset's cursor, so they run with the provider frozen and its position
 * saved.
 */
#include "kxDBDataSelection.h"

#include "kxDataController.h"
#include "kxFinally.h"

TkxDBDataSelection::TkxDBDataSelection(TkxCustomDataController* ADataController)
    : TkxDataSelection(ADataController), bookmarks_(::Create<TStringList>()) {}

TkxDBDataSelection::~TkxDBDataSelection() { bookmarks_->Free(); }

TDataSet* TkxDBDataSelection::DataSet() const {
  auto* source = dynamic_cast<IkxDBSelectionSource*>(DataController());
  return source ? source->GetSelectionDataSet() : nullptr;
}

TDataLink* TkxDBDataSelection::DataLink() const {
  auto* source = dynamic_cast<IkxDBSelectionSource*>(DataController());
  return source ? source->GetSelectionDataLink() : nullptr;
}

// Being true also guarantees a dataset, so methods that have tested this use DataSet() without a
// null check.
bool TkxDBDataSelection::IsGridMode() const {
  return DataController() && DataController()->IsGridMode() && DataSet();
}

int TkxDBDataSelection::CompareBookmarks(const AnsiString& A, const AnsiString& B) const {
  return DataSet()->CompareBookmarks(A, B);
}

// The link's active record is switched to the row just long enough to read the bookmark. The
// result is built before the guard puts the old record back, also when the read throws.
AnsiString TkxDBDataSelection::GetRowBookmark(int ARowIndex) const {
  TDataLink* link = DataLink();
  if (!IsGridMode() || !link) return AnsiString();
  int saved = link->ActiveRecord();
  link->SetActiveRecord(ARowIndex);
  TkxFinally restore(WhileAlive(link, [link, saved] { link->SetActiveRecord(saved); }));
  return DataSet()->Bookmark();
}

// --- Keeping the bookmarks in step with the entries ---------------------------

void TkxDBDataSelection::ClearAnchor() {
  TkxDataSelection::ClearAnchor();
  anchorBookmark_ = AnsiString();
}

void TkxDBDataSelection::InsertEntry(int AIndex, int ARowIndex, int ALevel, int ARecordIndex) {
  TkxDataSelection::InsertEntry(AIndex, ARowIndex, ALevel, ARecordIndex);
  // While SyncCount runs, the bookmark is already in the list, and adding it here would double it.
  if (!IsGridMode() || inSelectAll_) return;
  AnsiString bookmark = GetRowBookmark(ARowIndex);
  if (AIndex < 0 || AIndex > bookmarks_->Count())
    bookmarks_->Add(bookmark);
  else
    bookmarks_->Insert(AIndex, bookmark);
}

void TkxDBDataSelection::ClearEntries() {
  TkxDataSelection::ClearEntries();
  if (!inSelectAll_) bookmarks_->Clear();
}

void TkxDBDataSelection::DeleteEntry(int AIndex) {
  TkxDataSelection::DeleteEntry(AIndex);
  // Entries made outside grid mode have no bookmark, so there may be nothing at this index to
  // remove.
  if (inSelectAll_ || AIndex >= bookmarks_->Count()) return;
  // Must come before the deletion, which would shift another bookmark into AIndex. An anchor whose
  // record is no longer selected is dropped.
  if (!anchorBookmark_.empty() && bookmarks_->Strings(AIndex) == anchorBookmark_) ClearAnchor();
  bookmarks_->Delete(AIndex);
}

// With bookmarks for records 10, 20 and 30, a search for 25 probes 20, then 30, and ends with low
// = 2, the place between them. An empty list gives 0.
bool TkxDBDataSelection::FindBookmark(const AnsiString& ABookmark, int& AIndex) const {
  int low = 0, high = bookmarks_->Count() - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int r = CompareBookmarks(bookmarks_->Strings(middle), ABookmark);
    if (r == 0) {
      AIndex = middle;
      return true;
    }
    if (r < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  AIndex = low;
  return false;
}

bool TkxDBDataSelection::FindByRow(int ARowIndex, int& AIndex) const {
  if (!IsGridMode()) return TkxDataSelection::FindByRow(ARowIndex, AIndex);
  return FindBookmark(GetRowBookmark(ARowIndex), AIndex);
}

// The flag keeps entry changes caused by SetCount from touching the bookmarks, which are already
// final here.
void TkxDBDataSelection::SyncCount() {
  inSelectAll_ = true;
  TkxFinally done(WhileAlive(this, [this] { inSelectAll_ = false; }));
  SetCount(bookmarks_->Count());
}

// --- Selecting by walking the dataset ------------------------------------------

void TkxDBDataSelection::SelectAll() {
  if (!IsGridMode()) return;
  TDataSet* ds = DataSet();
  TkxCustomDataProvider* provider = DataController()->Provider();
  provider->Freeze();
  TkxFinally unfreeze(WhileAlive(provider, [provider] { provider->Unfreeze(); }));
  provider->SavePosition();
  {
    // The inner scope ends before Changed, so the position is back by the time the change is
    // announced, while the provider is still frozen.
    TkxFinally restore(WhileAlive(provider, [provider] { provider->RestorePosition(); }));
    try {
      ds->First();
      bookmarks_->Clear();
      while (!ds->Eof()) {
        bookmarks_->Add(ds->Bookmark());
        ds->Next();
      }
      SyncCount();
    } catch (...) {
      // A walk that broke off leaves a partial list; both lists are emptied so that they still
      // agree, and the error goes on to the caller.
      bookmarks_->Clear();
      SyncCount();
      throw;
    }
  }
  Changed();
}

// Needs a non-empty list and AFirst not after ALast. False means the list is untouched and the
// caller must rebuild it, though the cursor may have moved. With anchor 1 and entries 1, 2, 3,
// target 2 drops 3, and target 4 is added because the record before it is the last entry.
bool TkxDBDataSelection::ApplyOneStep(const AnsiString& AFirst, const AnsiString& ALast,
                                      const AnsiString& ATarget) {
  TDataSet* ds = DataSet();
  int count = bookmarks_->Count();
  auto entry = [this](int i) { return bookmarks_->Strings(i); };
  if (CompareBookmarks(AFirst, ALast) == 0) {
    bookmarks_->Clear();
    bookmarks_->Add(AFirst);
    return true;
  }
  if (anchorBookmark_ == AFirst) {
    if (entry(0) != AFirst) return false;
    // One record back towards the anchor.
    if (count >= 2 && entry(count - 2) == ATarget) {
      bookmarks_->Delete(count - 1);
      return true;
    }
    // One record further from the anchor.
    ds->GotoBookmark(ATarget);
    ds->Prior();
    if (ds->Bookmark() == entry(count - 1)) {
      bookmarks_->Add(ATarget);
      return true;
    }
    return false;
  }
  // Here the anchor is the range's end, so the list grows and shrinks at its front.
  if (entry(count - 1) != ALast) return false;
  if (count >= 2 && entry(1) == ATarget) {
    bookmarks_->Delete(0);
    return true;
  }
  ds->GotoBookmark(ATarget);
  ds->Next();
  if (ds->Bookmark() == entry(0)) {
    bookmarks_->Insert(0, ATarget);
    return true;
  }
  return false;
}

// Index only moves forward, so one pass over both sorted sequences is enough. Merging 3..5 into 2,
// 5 skips 2, inserts 3 and 4 before 5, finds 5 present and stops, giving 2, 3, 4, 5.
void TkxDBDataSelection::MergeRange(const AnsiString& AFirst, const AnsiString& ALast) {
  TDataSet* ds = DataSet();
  ds->GotoBookmark(AFirst);
  int index = 0;
  while (!ds->Eof()) {
    AnsiString bookmark = ds->Bookmark();
    while (index < bookmarks_->Count() &&
           CompareBookmarks(bookmarks_->Strings(index), bookmark) < 0)
      ++index;
    if (index < bookmarks_->Count() && bookmarks_->Strings(index) == bookmark)
      ++index;
    else if (index < bookmarks_->Count())
      bookmarks_->Insert(index++, bookmark);
    else
      bookmarks_->Add(bookmark);
    if (bookmark == ALast) break;
    ds->Next();
  }
}

void TkxDBDataSelection::SelectFromAnchor(const AnsiString& ABookmark, bool AKeepSelection) {
  if (!IsGridMode()) return;
  TDataSet* ds = DataSet();
  // A record being appended has no place among the bookmarks yet.
  if (ds->State() == dsInsert && ds->Eof()) return;
  TkxCustomDataProvider* provider = DataController()->Provider();
  provider->Freeze();
  TkxFinally unfreeze(WhileAlive(provider, [provider] { provider->Unfreeze(); }));
  provider->SavePosition();
  {
    TkxFinally restore(WhileAlive(provider, [provider] { provider->RestorePosition(); }));
    try {
      AnsiString first = anchorBookmark_, last = ABookmark;
      // Without an anchor the range is the one target record.
      if (first.empty()) first = ABookmark;
      if (CompareBookmarks(first, last) > 0) std::swap(first, last);
      bool done =
          !AKeepSelection && bookmarks_->Count() > 0 && ApplyOneStep(first, last, ABookmark);
      if (!done) {
        if (!AKeepSelection) bookmarks_->Clear();
        MergeRange(first, last);
      }
      SyncCount();
    } catch (...) {
      bookmarks_->Clear();
      SyncCount();
      throw;
    }
  }
  Changed();
}

bool TkxDBDataSelection::RemoveInvalidBookmarks() {
  TDataSet* ds = DataSet();
  bool removed = false;
  // Runs downwards, so a deletion doesn't shift the entries still to be checked.
  for (int i = bookmarks_->Count() - 1; i >= 0; --i) {
    AnsiString bookmark = bookmarks_->Strings(i);
    if (bookmark.empty() || !ds || !ds->BookmarkValid(bookmark)) {
      DeleteEntry(i);
      removed = true;
    }
  }
  if (removed) Changed();
  return removed;
}

KL_CLASS_IMPL(TkxDBDataSelection)
