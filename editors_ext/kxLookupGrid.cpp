/*
 * Implements a scrollable list of rows with columns, header sorting and mouse and keyboard
 * selection, which reports acceptance or dismissal through OnCloseUp. The rows live in a data
 * controller, and a column is tied to the controller item of the same index, so the two sets of
 * indexes must stay in step. Changes to columns and options gather as flags in Changed until no
 * lock is held; the layout then runs through SetTopRowIndex, which corrects the top row,
 * recalculates the view info and repaints. Controller notifications lead either to a full layout
 * or to a repaint of single rows. Text searches and the incremental filter use an index of
 * upper-cased display texts and fall back to the inherited code where it cannot serve. The
 * controller has to exist before the options and columns are made, and it is detached before they
 * are freed.
 */
#include "kxLookupGrid.h"

#include <algorithm>
#include <climits>

#include "kxEditRegisteredItems.h"
#include "kxTextEditProperties.h"

// ---------------------------------------------------------------------------
// Default values provider, internal text item

bool TkxLookupGridDefaultValuesProvider::IsDisplayFormatDefined(bool) {
  // A column without a grid or controller, or one whose index the controller does not hold yet,
  // counts as having no display format. The range test must come first because GetItemTextStored
  // is asked by index.
  TkxCustomLookupGrid* grid = column_->Grid();
  if (!grid || !grid->DataController()) return false;
  const int index = column_->Index();
  if (index < 0 || index >= grid->DataController()->GetItemCount()) return false;
  return grid->DataController()->GetItemTextStored(index);
}

TkxCustomEditPropertiesClass TkxLookupGridTextItem::ClassGetPropertiesClass() {
  return &TkxTextEditProperties::StaticClass();
}

// ---------------------------------------------------------------------------
// TkxLookupGridColumn

TkxLookupGridColumn::TkxLookupGridColumn(TCollection* Collection) : TCollectionItem(Collection) {
  // The column owns the provider and frees it in the destructor.
  provider_ = Create<TkxLookupGridDefaultValuesProvider>(nullptr, this);
}

void TkxLookupGridColumn::AfterConstruction() { TCollectionItem::AfterConstruction(); }

void TkxLookupGridColumn::BeforeDestruction() {
  // The repository item holds this column as a listener, so the column has to sign off here or the
  // item would later notify a destroyed object.
  if (repositoryItem_) repositoryItem_->RemoveListener(this);
  repositoryItem_ = nullptr;
  TCollectionItem::BeforeDestruction();
}

TkxLookupGridColumn::~TkxLookupGridColumn() {
  // The internal item exists only if GetEffectiveDefaultItem had to make it, while the provider is
  // made with the column.
  if (internalItem_) internalItem_->Free();
  provider_->Free();
}

long __stdcall TkxLookupGridColumn::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

bool TkxLookupGridColumn::GetInterface(const TGUID& iid, void** obj) {
  // The listener interface is answered here because the column reacts to its repository item
  // through it; other ids go to the base class.
  if (iid == IkxEditRepositoryItemListener::IID) {
    *obj = static_cast<IkxEditRepositoryItemListener*>(this);
    return true;
  }
  return TCollectionItem::GetInterface(iid, obj);
}

// Dropping the item also removes this column from its listeners and makes the column fall back to
// the default item.
void TkxLookupGridColumn::ItemRemoved(TkxEditRepositoryItem*) { SetRepositoryItem(nullptr); }

void TkxLookupGridColumn::PropertiesChanged(TkxEditRepositoryItem*) { Changed(false); }

TkxCustomLookupGrid* TkxLookupGridColumn::Grid() const {
  auto* columns = static_cast<TkxLookupGridColumns*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

TkxCustomDataController* TkxLookupGridColumn::DataController() const {
  TkxCustomLookupGrid* grid = Grid();
  return grid ? grid->DataController() : nullptr;
}

// Copies between columns start from the defaults, so a caption or width the source never had
// assigned stays unassigned here and keeps following its default. The collection is locked
// meanwhile, which merges the setters' notifications into one.
void TkxLookupGridColumn::Assign(TPersistent* Source) {
  auto* src = Is<TkxLookupGridColumn>(Source) ? static_cast<TkxLookupGridColumn*>(Source) : nullptr;
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  if (Collection()) Collection()->BeginUpdate();
  RestoreDefaults();
  if (src->captionAssigned_) SetCaption(src->caption_);
  SetHeaderAlignment(src->headerAlignment_);
  // The minimum goes in before the width, since SetWidth clamps to it. With a source minimum of 10
  // and width of 15, setting the width first would clamp it to the restored default minimum of 20.
  SetMinWidth(src->minWidth_);
  SetFixed(src->fixed_);
  SetSorting(src->sorting_);
  // The sort order is not a field of the column: it is read from the source's controller and
  // written to this column's own.
  SetSortOrder(src->SortOrder());
  SetRepositoryItem(src->repositoryItem_);
  if (src->widthAssigned_) SetWidth(src->width_);
  if (Collection()) Collection()->EndUpdate();
}

void TkxLookupGridColumn::SetIndex(int Value) {
  TCollectionItem::SetIndex(Value);
  // The controller addresses items by column index, so it must refresh its indexes after a column
  // moves.
  if (TkxCustomDataController* dc = DataController()) dc->UpdateItemIndexes();
}

AnsiString TkxLookupGridColumn::Caption() {
  return captionAssigned_ ? caption_ : GetDefaultCaption();
}

void TkxLookupGridColumn::SetCaption(const AnsiString& Value) {
  // A caption equal to the default text is still recorded as assigned, and so is an empty one;
  // from then on the default is no longer consulted.
  if (captionAssigned_ && caption_ == Value) return;
  caption_ = Value;
  captionAssigned_ = true;
  Changed(false);
}

void TkxLookupGridColumn::SetFixed(bool Value) {
  if (fixed_ == Value) return;
  fixed_ = Value;
  Changed(false);
}

void TkxLookupGridColumn::SetHeaderAlignment(TAlignment Value) {
  if (headerAlignment_ == Value) return;
  headerAlignment_ = Value;
  Changed(false);
}

void TkxLookupGridColumn::SetMinWidth(int Value) {
  // A negative minimum becomes 0.
  Value = std::max(Value, 0);
  if (minWidth_ == Value) return;
  minWidth_ = Value;
  // A width below the new minimum is raised and becomes an assigned width. With a width of 30, a
  // minimum of 50 stores 50, and lowering the minimum later does not bring the 30 back.
  if (Width() < minWidth_) {
    width_ = minWidth_;
    widthAssigned_ = true;
  }
  Changed(false);
}

void TkxLookupGridColumn::SetSorting(bool Value) {
  if (sorting_ == Value) return;
  sorting_ = Value;
  Changed(false);
}

TkxDataSortOrder TkxLookupGridColumn::SortOrder() {
  TkxCustomDataController* dc = DataController();
  // A column the controller does not know yet reports no sorting instead of asking for an index
  // out of range.
  if (!dc || Index() < 0 || Index() >= dc->GetItemCount()) return soNone;
  return dc->GetItemSortOrder(Index());
}

void TkxLookupGridColumn::SetSortOrder(TkxDataSortOrder Value) {
  // Without a controller there is nowhere to keep the order, so the request is dropped.
  if (TkxCustomDataController* dc = DataController()) dc->ChangeSorting(Index(), Value);
}

void TkxLookupGridColumn::SetRepositoryItem(TkxEditRepositoryItem* Value) {
  if (repositoryItem_ == Value) return;
  // The listener registration moves with the pointer: leave the old item first, then join the new
  // one. The equality test above keeps the column from signing on twice to the same item.
  if (repositoryItem_) repositoryItem_->RemoveListener(this);
  repositoryItem_ = Value;
  if (repositoryItem_) repositoryItem_->AddListener(this);
  Changed(false);
}

int TkxLookupGridColumn::Width() { return widthAssigned_ ? width_ : GetDefaultWidth(); }

void TkxLookupGridColumn::SetWidth(int Value) {
  // The value is clamped in place before the comparison, so repeated requests below the minimum
  // count as no change.
  CheckWidth(Value);
  if (widthAssigned_ && width_ == Value) return;
  width_ = Value;
  widthAssigned_ = true;
  Changed(false);
}

TkxCustomEditProperties* TkxLookupGridColumn::EditProperties() {
  // The item is looked up on each call, because the default one depends on the value type, which
  // can change. The order is the assigned item, then the one registered for the value type, then
  // the internal text item.
  return GetEffectiveRepositoryItem()->Properties();
}

void TkxLookupGridColumn::CheckWidth(int& AWidth) { AWidth = std::max(AWidth, minWidth_); }

TkxValueTypeClass TkxLookupGridColumn::GetValueTypeClass() {
  TkxCustomDataController* dc = DataController();
  return dc ? dc->GetItemValueTypeClass(Index()) : nullptr;
}

void TkxLookupGridColumn::SetValueTypeClass(TkxValueTypeClass Value) {
  if (TkxCustomDataController* dc = DataController()) dc->ChangeValueTypeClass(Index(), Value);
}

TFont* TkxLookupGridColumn::GetFont() {
  TkxCustomLookupGrid* grid = Grid();
  // There is no font to give until the grid has made its view info.
  return grid && grid->ViewInfo() ? grid->ViewInfo()->GetContentFont() : nullptr;
}

TkxEditRepositoryItem* TkxLookupGridColumn::GetDefaultRepositoryItem() {
  return GetEditDataRegisteredRepositoryItems()->GetItemByValueType(GetValueTypeClass());
}

TkxEditRepositoryItem* TkxLookupGridColumn::GetEffectiveDefaultItem() {
  if (TkxEditRepositoryItem* item = GetDefaultRepositoryItem()) return item;
  // The text item is made on first need and kept for the column's lifetime, so repeated calls
  // return the same object.
  if (!internalItem_) internalItem_ = Create<TkxLookupGridTextItem>(nullptr);
  return internalItem_;
}

TkxEditRepositoryItem* TkxLookupGridColumn::GetEffectiveRepositoryItem() {
  return repositoryItem_ ? repositoryItem_ : GetEffectiveDefaultItem();
}

bool TkxLookupGridColumn::IsLast() { return Collection() && Index() == Collection()->Count() - 1; }

// Clears the assigned marks rather than the stored caption and width, which are ignored while the
// marks are off. The repository item and the sort order are left as they are.
void TkxLookupGridColumn::RestoreDefaults() {
  captionAssigned_ = false;
  widthAssigned_ = false;
  headerAlignment_ = taLeftJustify;
  minWidth_ = 20;
  fixed_ = false;
  sorting_ = true;
  Changed(false);
}

// ---------------------------------------------------------------------------
// TkxLookupGridColumns

TPersistent* TkxLookupGridColumns::GetOwner() { return grid_; }

void TkxLookupGridColumns::RestoreDefaults() {
  // The lock turns the notifications of the single columns into one update of the collection.
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
  EndUpdate();
}

void TkxLookupGridColumns::Update(TCollectionItem*) {
  // The item is ignored since any column change can shift the others. While the grid is loading
  // nothing is reported; Loaded asks for the layout afterwards.
  if (grid_ && !grid_->IsLoading()) grid_->Changed(kxlgcLayout);
}

void TkxLookupGridColumns::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  if (!grid_) return;
  auto* column = static_cast<TkxLookupGridColumn*>(Item);
  // Any action other than cnAdded is passed on as a removal.
  if (Action == cnAdded)
    grid_->ColumnAdded(column);
  else
    grid_->ColumnRemoved(column);
}

// ---------------------------------------------------------------------------
// TkxLookupGridOptions

void TkxLookupGridOptions::Assign(TPersistent* Source) {
  auto* src =
      Is<TkxLookupGridOptions>(Source) ? static_cast<TkxLookupGridOptions*>(Source) : nullptr;
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // The grid lock delays the layout until all settings are copied. OnChanged is not held back by
  // it and fires for each setting that goes through Changed with a new value.
  grid_->BeginUpdate();
  SetAnsiSort(src->AnsiSort());
  SetCaseInsensitive(src->CaseInsensitive());
  SetColumnSorting(src->ColumnSorting());
  SetGridLines(src->GridLines());
  SetRowSelect(src->RowSelect());
  SetShowHeader(src->ShowHeader());
  grid_->EndUpdate();
}

bool TkxLookupGridOptions::AnsiSort() const {
  // This flag and the case flag are stored in the controller alone, so reading them needs a live
  // controller.
  return grid_->DataController()->Options().Contains(dcoAnsiSort);
}

void TkxLookupGridOptions::SetAnsiSort(bool Value) { SetOption(dcoAnsiSort, Value); }

bool TkxLookupGridOptions::CaseInsensitive() const {
  return grid_->DataController()->Options().Contains(dcoCaseInsensitive);
}

void TkxLookupGridOptions::SetCaseInsensitive(bool Value) { SetOption(dcoCaseInsensitive, Value); }

void TkxLookupGridOptions::SetOption(TkxDataControllerOption AOption, bool Value) {
  // The option set is copied, changed by one element and written back whole, which leaves the
  // other controller options untouched.
  TkxDataControllerOptions options = grid_->DataController()->Options();
  if (Value)
    options.Include(AOption);
  else
    options.Exclude(AOption);
  grid_->DataController()->SetOptions(options);
}

void TkxLookupGridOptions::SetGridLines(TkxGridLines Value) {
  if (gridLines_ == Value) return;
  gridLines_ = Value;
  Changed();
}

void TkxLookupGridOptions::SetRowSelect(bool Value) {
  if (rowSelect_ == Value) return;
  rowSelect_ = Value;
  // With row selection already on, SetFocusedColumnIndex ignores its argument and clears the
  // focused column. The field must therefore be set before this call, or the first column would be
  // focused instead.
  if (Value) grid_->SetFocusedColumnIndex(0);
  Changed();
}

void TkxLookupGridOptions::SetShowHeader(bool Value) {
  if (showHeader_ == Value) return;
  showHeader_ = Value;
  Changed();
}

void TkxLookupGridOptions::Changed() {
  grid_->Changed(kxlgcLayout);
  if (OnChanged) OnChanged(this);
}

// ---------------------------------------------------------------------------
// TkxLookupGridDataController

TkxCustomLookupGrid* TkxLookupGridDataController::Grid() const {
  return static_cast<TkxCustomLookupGrid*>(Owner());
}

TObject* TkxLookupGridDataController::GetItem(int AItemIndex) {
  // Item indexes and column indexes are the same numbers, so the index must lie within the column
  // collection.
  return Grid()->Columns()->Items(AItemIndex);
}

int TkxLookupGridDataController::FindRecordIndexByText(int AStartIndex, int AItemIndex,
                                                       const AnsiString& AText, bool APartial,
                                                       bool AWrap, bool AForward) {
  // From the first row forward the index answers where it can.
  int record = -1;
  // The index knows the first match in the whole list, so it fits only a forward search from row
  // 0, where wrapping makes no difference. A usable index that finds nothing returns -1 without a
  // second search; the inherited search runs when the index declines.
  if (AStartIndex == 0 && AForward &&
      textIndex_.FindRecordIndex(this, GetItemField(AItemIndex), AText, APartial, record))
    return record;
  return TkxDataController::FindRecordIndexByText(AStartIndex, AItemIndex, AText, APartial, AWrap,
                                                  AForward);
}

bool TkxLookupGridDataController::IsRecordInIncrementalFilter(int ARecordIndex) {
  bool usable = false;
  const bool result = textIndex_.RecordBeginsWith(this, IncrementalFilterField(), ARecordIndex,
                                                  GetIncrementalFilterText(), usable);
  // The index's answer counts only when it says it could be used; otherwise false would wrongly
  // read as no match.
  return usable ? result : TkxDataController::IsRecordInIncrementalFilter(ARecordIndex);
}

void TkxLookupGridDataController::UpdateControl(TkxUpdateControlInfo* AInfo) {
  // PrepareOrder on its own notices only a changed row count, so a new sorting with the same count
  // has to be reported here. This comes before the inherited call so that anything reacting to the
  // change finds the index already told.
  if (LookupRowsChangedBy(AInfo)) textIndex_.RowsChanged();
  TkxDataController::UpdateControl(AInfo);
}

// ---------------------------------------------------------------------------
// TkxLookupTextIndex

bool LookupRowsChangedBy(TkxUpdateControlInfo* AInfo) {
  // Focus and selection changes leave the rows and their texts alone and need no new index.
  return Is<TkxDataChangedInfo>(AInfo) || Is<TkxLayoutChangedInfo>(AInfo);
}

// Fills texts_ with the upper-cased display text of each record, indexed by record and not by list
// row. Returns false when the index cannot serve this controller, and then the caller must search
// another way.
bool TkxLookupTextIndex::PrepareTexts(TkxCustomDataController* ADataController,
                                      TkxCustomDataField* AField) {
  // Values handed out one at a time (a provider, the dataset's buffer) are
  // not kept: they may change without the store knowing.
  TkxDataStorage* storage = ADataController->DataStorage();
  if (!AField || !storage || ADataController->IsProviderMode() || ADataController->IsGridMode() ||
      ADataController->IsDestroying())
    return false;
  const int count = ADataController->GetRecordCount();
  // The kept texts hold for one field, one storage version and one record count; if any of them
  // differs, all texts are read again.
  if (textsValid_ && field_ == AField && version_ == storage->Version() &&
      static_cast<int>(texts_.size()) == count)
    return true;
  field_ = AField;
  version_ = storage->Version();
  texts_.assign(count, AnsiString());
  for (int record = 0; record < count; ++record)
    texts_[record] = AnsiUpperCase(ADataController->GetRecordDisplayText(record, AField));
  textsRead_ += count;
  // Reading display texts may not write values; if it did, they are read
  // again next time.
  textsValid_ = version_ == storage->Version();
  // Both kept orders were sorted by the old texts, so they go with them.
  orderValid_ = false;
  naturalValid_ = false;
  return true;
}

// Sorts the list rows by text. records_ maps a row to its record, and order_ holds row positions,
// not records. For rows PEAR, APPLE, PEAR order_ becomes 1, 0, 2. PrepareTexts must have run
// first, since the sort reads texts_.
void TkxLookupTextIndex::PrepareOrder(TkxCustomDataController* ADataController) {
  const int count = ADataController->GetFilteredRecordCount();
  if (orderValid_ && orderSize_ == count) return;
  records_.resize(count);
  bool natural = count == static_cast<int>(texts_.size());
  for (int i = 0; i < count; ++i) {
    records_[i] = ADataController->GetFilteredRecordIndex(i);
    natural = natural && records_[i] == i;
  }
  orderSize_ = count;
  orderValid_ = true;
  // A list that shows every record in its own order (no filter, no sorting)
  // comes back after every filter typed in the open list: its order is kept
  // with the texts and not sorted again.
  if (natural && naturalValid_) {
    order_ = naturalOrder_;
    minTree_ = naturalTree_;
    return;
  }
  order_.resize(count);
  for (int i = 0; i < count; ++i) order_[i] = i;
  // Positions are sorted through records_ because texts_ is indexed by record. The comparison has
  // to be the one used in FindRecordIndex, or its binary searches would miss rows.
  std::stable_sort(order_.begin(), order_.end(), [&](int A, int B) {
    ++comparisons_;
    return texts_[records_[A]] < texts_[records_[B]];
  });
  // A bottom-up tree of minimums: leaf I is order_[I].
  minTree_.assign(2 * static_cast<size_t>(std::max(count, 1)), INT_MAX);
  // The leaves take slots count to 2 * count - 1, and slot 0 stays unused. For the order 1, 0, 2
  // the leaves are slots 3 to 5.
  for (int i = 0; i < count; ++i) minTree_[count + i] = order_[i];
  // Going downward guarantees that both children are ready before their parent. With leaves 1, 0,
  // 2 slot 2 becomes min(0, 2) = 0 and slot 1 becomes min(0, 1) = 0.
  for (int i = count - 1; i > 0; --i) minTree_[i] = std::min(minTree_[2 * i], minTree_[2 * i + 1]);
  if (natural) {
    naturalOrder_ = order_;
    naturalTree_ = minTree_;
    naturalValid_ = true;
  }
}

// Returns the smallest list position within the half-open range ABegin to AEnd of order_, or
// INT_MAX for an empty range. It climbs the tree from both ends, so the cost grows with the
// logarithm of the list size and not with the length of the run.
int TkxLookupTextIndex::FirstPosition(int ABegin, int AEnd) {
  int result = INT_MAX;
  for (int l = ABegin + orderSize_, r = AEnd + orderSize_; l < r; l /= 2, r /= 2) {
    ++comparisons_;
    // An odd left node is a right child whose parent also covers a slot outside the range, so it
    // is taken by itself. The right end is exclusive and mirrors this. For range 1 to 3 of three
    // rows, l = 4 and r = 6 become 2 and 3, then slot 2 is taken.
    if (l & 1) result = std::min(result, minTree_[l++]);
    if (r & 1) result = std::min(result, minTree_[--r]);
  }
  return result;
}

// The return value says whether the index could answer, and ARecordIndex says what was found. True
// with -1 means that no shown row matches, so the caller need not search again.
bool TkxLookupTextIndex::FindRecordIndex(TkxCustomDataController* ADataController,
                                         TkxCustomDataField* AField, const AnsiString& AText,
                                         bool APartial, int& ARecordIndex) {
  if (!PrepareTexts(ADataController, AField)) return false;
  PrepareOrder(ADataController);
  ARecordIndex = -1;
  if (orderSize_ == 0) return true;
  // The texts are kept in upper case, so the search text must be folded the same way; the search
  // thus ignores case.
  const AnsiString folded = AnsiUpperCase(AText);
  // The rows of the text, or of the texts that begin with it, are one run
  // of the order; the list's first row among them is the one found.
  auto first = std::partition_point(order_.begin(), order_.end(), [&](int APosition) {
    ++comparisons_;
    return texts_[records_[APosition]] < folded;
  });
  // An empty partial text would be a prefix of every row. It is treated as an exact search instead
  // and finds rows with empty text, as RecordBeginsWith does.
  const bool prefix = APartial && !folded.empty();
  // The rows from first onward are not less than the text, so the matching ones stand together at
  // the front and a second binary search finds their end.
  auto last = std::partition_point(first, order_.end(), [&](int APosition) {
    ++comparisons_;
    const AnsiString& text = texts_[records_[APosition]];
    return prefix ? text.compare(0, folded.size(), folded) == 0 : text == folded;
  });
  if (first == last) return true;
  // The run is ordered by text, not by row. For rows AB, AA and the prefix A the run is 1, 0, yet
  // row 0 is the first in the list, hence the minimum and not the first entry.
  const int position = FirstPosition(static_cast<int>(first - order_.begin()),
                                     static_cast<int>(last - order_.begin()));
  ARecordIndex = records_[position];
  return true;
}

// Tests one record against the filter text. It needs the texts but not the row order, so it never
// reads the filtered list whose contents it helps to decide.
bool TkxLookupTextIndex::RecordBeginsWith(TkxCustomDataController* ADataController,
                                          TkxCustomDataField* AField, int ARecordIndex,
                                          const AnsiString& AText, bool& AUsable) {
  AUsable = ARecordIndex >= 0 && PrepareTexts(ADataController, AField) &&
            ARecordIndex < static_cast<int>(texts_.size());
  if (!AUsable) return false;
  // The filter asks record after record with the same text, so the folded form is kept and made
  // anew only when the text changes.
  if (AText != filterText_) {
    filterText_ = AText;
    foldedFilterText_ = AnsiUpperCase(AText);
  }
  ++comparisons_;
  const AnsiString& text = texts_[ARecordIndex];
  if (foldedFilterText_.empty()) return text.empty();
  return text.compare(0, foldedFilterText_.size(), foldedFilterText_) == 0;
}

// ---------------------------------------------------------------------------
// TkxCustomLookupGrid

namespace {

TPoint LookupGridScreenCursorPos(TkxCustomLookupGrid* AGrid) {
  // The rows are measured in client coordinates, so the screen position is converted.
  return AGrid->ScreenToClient(GetMouseCursorPos());
}

}  // namespace

TkxCustomLookupGrid::TkxCustomLookupGrid(TComponent* AOwner) : TkxControl(AOwner) {}

void TkxCustomLookupGrid::AfterConstruction() {
  TkxControl::AfterConstruction();
  // The data controller first: the options and the columns reach it.
  CreateDataController();
  // The columns report themselves to the grid as they are added, and ColumnAdded passes them to
  // the controller.
  columns_ = CreateColumns();
  options_ = Create<TkxLookupGridOptions>(this);
  CreateSubClasses();
  // The setters below can trigger a layout, which needs the view info and painter made just above.
  SetColor(clWindow);
  SetParentColor(false);
  SetScrollBars(ssVertical);
  SetBounds(Left(), Top(), 250, 200);
  SetWantedKeys({kxwkArrows});
}

void TkxCustomLookupGrid::BeforeDestruction() {
  // The timer must not fire into a grid that is being taken apart.
  StopScrollTimer();
  TkxControl::BeforeDestruction();
}

TkxCustomLookupGrid::~TkxCustomLookupGrid() {
  StopScrollTimer();
  // The controller pointer is cleared first, so that columns freed further down find no controller
  // in ColumnRemoved and do not reach a freed one. With the view info gone too, ProcessChanges
  // lays nothing out.
  DestroyDataController();
  DestroySubClasses();
  if (options_) options_->Free();
  options_ = nullptr;
  if (columns_) columns_->Free();
  columns_ = nullptr;
}

void TkxCustomLookupGrid::SetTopRowIndex(int Value) {
  TkxCustomDataController* dc = dataController_;
  // In grid mode the controller holds a window of the records, so running past either end moves
  // the window. With 30 rows and 10 visible the last page starts at 20; a request for 23 scrolls
  // by 3.
  if (dc->IsGridMode()) {
    if (Value < 0) {
      if (!dc->IsBOF()) dc->Scroll(Value);
    } else {
      const int lastPageTop = dc->GetRowCount() - viewInfo_->VisibleRowCount;
      if (Value > lastPageTop && !dc->IsEOF()) dc->Scroll(Value - lastPageTop);
    }
  }
  // The row count is read again because scrolling may have changed it. For an empty list the inner
  // result is -1 and the outer limit makes it 0.
  Value = std::max(0, std::min(Value, dc->GetRowCount() - 1));
  if (Value != topRowIndex_) {
    topRowIndex_ = viewInfo_->GetNearestTopRowIndex(Value);
    // The rows move under a resting pointer, and the mouse move that may follow must not shift the
    // focus to whatever row is now below it.
    ignoreNextMouseMove_ = true;
  }
  // Runs even when the top row stays the same, because LayoutChanged relies on this call to
  // refresh everything.
  UpdateLayout();
}

void TkxCustomLookupGrid::BeginUpdate() {
  ++lockCount_;
  dataController_->BeginUpdate();
}

void TkxCustomLookupGrid::EndUpdate() {
  // The controller is released while the grid's own lock still holds, so flags raised by its
  // notifications through Changed join the pending ones and ProcessChanges handles them together.
  dataController_->EndUpdate();
  --lockCount_;
  ProcessChanges();
}

int TkxCustomLookupGrid::GetHeightForRows(int ARowCount) {
  return viewInfo_->GetHeaderHeight() + ARowCount * viewInfo_->RowStep();
}

// Returns the largest height of whole rows that fits, but at least one row and no more than the
// list has. With a header of 20, a row step of 18 and a height of 100, four rows fit and the
// result is 92; a list of two rows gives 56.
int TkxCustomLookupGrid::RoundHeightToRows(int AHeight) {
  const int header = viewInfo_->GetHeaderHeight();
  const int step = std::max(1, viewInfo_->RowStep());
  const int rows = dataController_->GetRowCount();
  int n = (AHeight - header) / step;
  n = std::max(1, std::min(n, std::max(rows, 1)));
  return header + n * step;
}

bool TkxCustomLookupGrid::IsPointOnRow(const TPoint& P) { return HitTest(P).IsRow; }

bool TkxCustomLookupGrid::IsRowFullyVisible(int ARowIndex) {
  const int n = viewInfo_->VisibleRowCount;
  // Without this test n - 1 would address Rows at -1.
  if (n == 0) return false;
  return ARowIndex >= viewInfo_->Rows[0].RowIndex && ARowIndex <= viewInfo_->Rows[n - 1].RowIndex;
}

void TkxCustomLookupGrid::MakeFocusedRowVisible() {
  const int row = FocusedRowIndex();
  if (row == -1) return;
  // Nothing is laid out yet to compare with, so the focused row simply becomes the top row.
  if (viewInfo_->Rows.empty()) {
    SetTopRowIndex(row);
    return;
  }
  const int n = viewInfo_->VisibleRowCount;
  // A row above the view becomes the top row, and a row below it becomes the last visible one.
  // With 10 visible rows, row 25 gives a top of 16, which shows 16 to 25.
  if (row < viewInfo_->Rows[0].RowIndex)
    SetTopRowIndex(row);
  else if (n > 0 && row > viewInfo_->Rows[n - 1].RowIndex)
    SetTopRowIndex(row - n + 1);
}

void TkxCustomLookupGrid::SetPopupMode(bool Value) {
  if (popupMode_ == Value) return;
  popupMode_ = Value;
  Changed(kxlgcLayout);
}

void TkxCustomLookupGrid::ChangeFocusedRow(int ARowIndex) {
  dataController_->ChangeFocusedRowIndex(ARowIndex);
}

void TkxCustomLookupGrid::SetFocusedColumnIndex(int AIndex) {
  if (columns_->Count() == 0) return;
  TkxLookupGridColumn* column = nullptr;
  // Under row selection the target stays null, whatever the index. Otherwise an index out of range
  // lands on the nearest column.
  if (!options_->RowSelect())
    column = columns_->Items(std::max(0, std::min(AIndex, columns_->Count() - 1)));
  if (column == focusedColumn_) return;
  focusedColumn_ = column;
  Changed(kxlgcLayout);
}

TkxLookupGridHitInfo TkxCustomLookupGrid::HitTest(const TPoint& P) {
  TkxLookupGridHitInfo hit;
  TRect content;
  GetContentBounds(content);
  if (!PtInRect(content, P)) return hit;
  const TkxLookupGridViewInfo& vi = *viewInfo_;
  auto columnAt = [&vi](int X) {
    // Left edges belong to a column and right edges to the next one, so a border point hits one
    // column. To the right of the last column the result is -1, though the row itself can still be
    // hit.
    for (int i = 0; i < static_cast<int>(vi.Columns.size()); ++i)
      if (X >= vi.Columns[i].Bounds.Left && X < vi.Columns[i].Bounds.Right) return i;
    return -1;
  };
  if (PtInRect(vi.HeaderRect, P)) {
    hit.IsHeader = true;
    hit.ColumnIndex = columnAt(P.X);
    return hit;
  }
  if (PtInRect(vi.RowsRect, P)) {
    for (const TkxLookupGridRowViewInfo& row : vi.Rows)
      if (PtInRect(row.Bounds, P)) {
        hit.IsRow = true;
        hit.RowIndex = row.RowIndex;
        hit.ColumnIndex = columnAt(P.X);
        break;
      }
  }
  return hit;
}

void TkxCustomLookupGrid::ScrollTimerHandler(TObject*) {
  // Must yield client coordinates, because the result is compared with VisibleRowsRect.
  const TPoint P = CursorPosFunction ? CursorPosFunction(this) : LookupGridScreenCursorPos(this);
  const TRect& visible = viewInfo_->VisibleRowsRect;
  int row;
  // The direction is judged anew from the pointer on each tick; back inside the rows, the tick
  // does nothing. The row chosen lies beyond the edge, and making it visible is what scrolls the
  // list.
  if (P.Y < visible.Top)
    row = topRowIndex_ - 1;
  else if (P.Y >= visible.Bottom)
    row = topRowIndex_ + viewInfo_->VisibleRowCount + 1;
  else
    return;
  row = std::max(0, std::min(row, dataController_->GetRowCount() - 1));
  ChangeFocusedRow(row);
  MakeFocusedRowVisible();
  MarkFocusedRowSelected(false);
}

// Virtual operations

void TkxCustomLookupGrid::ColumnAdded(TkxLookupGridColumn* AColumn) {
  if (dataController_) dataController_->AddItem(AColumn);
}

void TkxCustomLookupGrid::Changed(unsigned AFlags) {
  // Flags add up while the grid is locked or incomplete and are kept until a later ProcessChanges
  // can act on them.
  pendingChanges_ |= AFlags;
  ProcessChanges();
}

void TkxCustomLookupGrid::ProcessChanges() {
  // Nothing to lay out while the parts are being made or freed.
  if (pendingChanges_ == 0 || lockCount_ != 0 || !viewInfo_ || !dataController_) return;
  const unsigned changes = pendingChanges_;
  // Cleared before the layout, so that flags raised during it are seen as new and not wiped
  // afterwards.
  pendingChanges_ = 0;
  if (changes & (kxlgcLayout | kxlgcData | kxlgcScrollBars)) LayoutChanged();
}

void TkxCustomLookupGrid::CreateSubClasses() {
  painter_ = NewGridPainter();
  painter_->LFPainter = GetLookAndFeelPainterClass();
  viewInfo_ = NewViewInfo();
}

void TkxCustomLookupGrid::CreateDataController() {
  dataController_ = NewDataController();
  dataController_->OnUpdateControl =
      TkxUpdateControlEvent(this, &TkxCustomLookupGrid::DataControllerUpdate);
}

void TkxCustomLookupGrid::DestroySubClasses() {
  if (viewInfo_) viewInfo_->Free();
  viewInfo_ = nullptr;
  if (painter_) painter_->Free();
  painter_ = nullptr;
}

void TkxCustomLookupGrid::DestroyDataController() {
  if (!dataController_) return;
  // The event is disconnected and the pointer cleared before the controller is freed, so its last
  // notifications do not reach the grid.
  dataController_->OnUpdateControl = TkxUpdateControlEvent();
  TkxCustomDataController* dc = dataController_;
  dataController_ = nullptr;
  dc->Free();
}

void TkxCustomLookupGrid::RowClicked(int ARow, int AColumn, TShiftState) {
  // Changing the focused row notifies listeners that may free the grid, so the token is checked
  // before any member is touched again.
  TLiveToken alive(this);
  if (ARow != -1) ChangeFocusedRow(ARow);
  if (alive && AColumn != -1) SetFocusedColumnIndex(AColumn);
}

void TkxCustomLookupGrid::HeaderClicked(int AColumn, TShiftState Shift) {
  if (AColumn < 0 || AColumn >= columns_->Count()) return;
  TkxLookupGridColumn* column = columns_->Items(AColumn);
  if (!options_->ColumnSorting() || !column->Sorting()) return;
  BeginUpdate();
  try {
    // Ctrl takes this column out of the sorting, Shift keeps the other sorted columns, and a plain
    // click sorts by this column alone.
    if (Shift.Contains(ssCtrl)) {
      column->SetSortOrder(soNone);
    } else {
      // The order is read before ClearSorting would reset it. An ascending column turns
      // descending; a descending or unsorted one turns ascending.
      const TkxDataSortOrder order = column->SortOrder();
      if (!Shift.Contains(ssShift)) dataController_->ClearSorting(false);
      column->SetSortOrder(order == soAscending ? soDescending : soAscending);
    }
  } catch (...) {
    // An exception must not leave the lock count raised, or the grid would stop laying itself out
    // through Changed.
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Sorting moves the focused record to another row, so it is scrolled into view once the new
  // order is in place.
  MakeFocusedRowVisible();
}

TkxLookupGridColumns* TkxCustomLookupGrid::CreateColumns() {
  return Create<TkxLookupGridColumns>(this, GetColumnClass());
}

TkxCustomDataController* TkxCustomLookupGrid::NewDataController() {
  return Create<TkxLookupGridDataController>(this);
}

TkxCustomLookAndFeelPainterClass TkxCustomLookupGrid::GetLookAndFeelPainterClass() {
  return LookAndFeel()->GetPainterClass();
}

TkxLookupGridPainter* TkxCustomLookupGrid::NewGridPainter() {
  return Create<TkxLookupGridPainter>(this);
}

int TkxCustomLookupGrid::GetBOFRowOffset() {
  // In grid mode with records before the loaded ones, the scroll bar gets one extra position in
  // front, so it can still be moved up from the first loaded row.
  return dataController_->IsGridMode() && !dataController_->IsBOF() ? 1 : 0;
}

int TkxCustomLookupGrid::GetEOFRowOffset() {
  return dataController_->IsGridMode() && !dataController_->IsEOF() ? 1 : 0;
}

TkxLookupGridViewInfo* TkxCustomLookupGrid::NewViewInfo() {
  return Create<TkxLookupGridViewInfo>(this);
}

void TkxCustomLookupGrid::ColumnRemoved(TkxLookupGridColumn* AColumn) {
  if (dataController_) dataController_->RemoveItem(AColumn);
  // The column is about to go, so the focus must not keep pointing to it.
  if (focusedColumn_ == AColumn) focusedColumn_ = nullptr;
}

void TkxCustomLookupGrid::StopScrollTimer() {
  if (!scrollTimer_) return;
  TTimer* timer = scrollTimer_;
  scrollTimer_ = nullptr;
  timer->Free();
}

void TkxCustomLookupGrid::SetScrollDirection(int ADirection) {
  // Mouse moves outside the rows arrive repeatedly; an unchanged direction keeps the running timer
  // instead of restarting its 50 ms interval each time.
  if (ADirection == scrollDirection_) return;
  StopScrollTimer();
  scrollDirection_ = ADirection;
  if (ADirection != 0) {
    scrollTimer_ = Create<TTimer>(nullptr);
    scrollTimer_->SetInterval(50);
    scrollTimer_->SetOnTimer(TNotifyEvent(this, &TkxCustomLookupGrid::ScrollTimerHandler));
    scrollTimer_->SetEnabled(true);
  }
}

void TkxCustomLookupGrid::InvalidateFocusedRow() { InvalidateRow(FocusedRowIndex(), false); }

void TkxCustomLookupGrid::InvalidateRow(int ARowIndex, bool ARecalculate) {
  TkxLookupGridRowViewInfo* row = viewInfo_->FindRow(ARowIndex);
  // A row outside the view has nothing to repaint and is skipped.
  if (!row) return;
  if (ARecalculate) viewInfo_->CalculateRowCells(*row);
  InvalidateRect(row->Bounds, false);
}

void TkxCustomLookupGrid::UpdateLayout() {
  // Without a window handle there is nothing to measure or paint. The view info is calculated
  // before the scroll bars are refreshed, since their parameters use its visible row count.
  if (!HandleAllocated()) return;
  viewInfo_->Calculate();
  Invalidate();
  RefreshScrollBars();
}

void TkxCustomLookupGrid::DataChanged() {
  LayoutChanged();
  if (OnDataChanged) OnDataChanged(this);
}

void TkxCustomLookupGrid::DataLayoutChanged() { LayoutChanged(); }

void TkxCustomLookupGrid::DoSelect() {
  if (OnSelect) OnSelect(this);
}

void TkxCustomLookupGrid::DoCloseUp(bool AAccept) {
  if (OnCloseUp) OnCloseUp(this, AAccept);
}

void TkxCustomLookupGrid::DoNotify() {
  if (OnNotify) OnNotify(this);
}

void TkxCustomLookupGrid::FocusedRowChanged(int APrevFocusedRowIndex, int AFocusedRowIndex) {
  // When the new row is in view, two rows are repainted instead of the whole list. A focus of -1
  // is never in view and takes the full layout, after which MakeFocusedRowVisible returns at once.
  if (IsRowFullyVisible(AFocusedRowIndex)) {
    InvalidateRow(APrevFocusedRowIndex, true);
    InvalidateRow(AFocusedRowIndex, true);
  } else {
    LayoutChanged();
    MakeFocusedRowVisible();
  }
}

// Passing the current top row back in corrects it as well: with a top of 40 and 10 rows left it is
// limited to 9 before GetNearestTopRowIndex adjusts it.
void TkxCustomLookupGrid::LayoutChanged() { SetTopRowIndex(topRowIndex_); }

void TkxCustomLookupGrid::SelectionChanged(TkxSelectionChangedInfo* AInfo) {
  // An empty list of rows means the extent of the change is unknown here, so everything is laid
  // out.
  if (AInfo->GetCount() == 0) {
    LayoutChanged();
    return;
  }
  for (int i = 0; i < AInfo->GetCount(); ++i) InvalidateRow(AInfo->GetRowIndex(i), true);
}

void TkxCustomLookupGrid::DataControllerNotification(TkxUpdateControlInfo* AInfo) {
  if (Is<TkxDataChangedInfo>(AInfo)) {
    DataChanged();
  } else if (Is<TkxLayoutChangedInfo>(AInfo)) {
    DataLayoutChanged();
  } else if (Is<TkxFocusedRowChangedInfo>(AInfo)) {
    auto* info = static_cast<TkxFocusedRowChangedInfo*>(AInfo);
    FocusedRowChanged(info->PrevFocusedRowIndex, info->FocusedRowIndex);
  } else if (Is<TkxSelectionChangedInfo>(AInfo)) {
    SelectionChanged(static_cast<TkxSelectionChangedInfo*>(AInfo));
  }
}

void TkxCustomLookupGrid::MarkFocusedRowSelected(bool Value) {
  dataController_->SetFocusedRowSelected(Value);
}

// Overrides of the control

int TkxCustomLookupGrid::GetBorderWidth() {
  return IsPopupMode() ? 0 : GetLookAndFeelPainterClass()->BorderWidth();
}

void TkxCustomLookupGrid::AttachScrollBars() {
  TkxControl::AttachScrollBars();
  // The base control can call this and the similar overrides below while no view info exists, and
  // a layout would then use a null pointer.
  if (viewInfo_) LayoutChanged();
}

void TkxCustomLookupGrid::ColorChanged() {
  TkxControl::ColorChanged();
  if (viewInfo_) LayoutChanged();
}

void TkxCustomLookupGrid::BoundsChanged() {
  TkxControl::BoundsChanged();
  if (viewInfo_) LayoutChanged();
}

void TkxCustomLookupGrid::FontChanged() {
  TkxControl::FontChanged();
  if (viewInfo_) LayoutChanged();
}

void TkxCustomLookupGrid::LookAndFeelValuesChanged(TkxLookAndFeel* Sender,
                                                   TkxLookAndFeelValues AChangedValues) {
  TkxControl::LookAndFeelValuesChanged(Sender, AChangedValues);
  if (!painter_) return;
  // The painter keeps its own reference to the look and feel painter, which has to follow the new
  // look before the repaint.
  painter_->LFPainter = GetLookAndFeelPainterClass();
  Changed(kxlgcLayout);
}

void TkxCustomLookupGrid::FocusChanged() {
  if (viewInfo_) InvalidateFocusedRow();
  TkxControl::FocusChanged();
}

void TkxCustomLookupGrid::DoCancelMode() {
  TkxControl::DoCancelMode();
  SetScrollDirection(0);
  // Cancelling ends the click too; otherwise the next button release would still close the list.
  rowClicked_ = false;
}

void TkxCustomLookupGrid::ComputeScrollBarParams() {
  const int bof = GetBOFRowOffset();
  // The range counts the extra positions at both ends. With 30 rows and more records on either
  // side it runs from 0 to 31, and top row 0 stands at position 1.
  SetScrollBarInfo(sbVertical, 0, bof + dataController_->GetRowCount() + GetEOFRowOffset() - 1, 1,
                   viewInfo_->VisibleRowCount, bof + topRowIndex_, true, true);
}

void TkxCustomLookupGrid::ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode,
                                        int& AScrollPos) {
  if (AKind != sbVertical) return;
  switch (AScrollCode) {
    case scLineUp:
      SetTopRowIndex(topRowIndex_ - 1);
      break;
    case scLineDown:
      SetTopRowIndex(topRowIndex_ + 1);
      break;
    case scPageUp:
      ScrollPage(true);
      break;
    case scPageDown:
      ScrollPage(false);
      break;
    case scPosition:
      // In grid mode a drag takes effect when the thumb is released, and position 0 in front of
      // the rows becomes -1, which scrolls the controller back. Outside grid mode the list already
      // followed the thumb through scTrack.
      if (dataController_->IsGridMode()) SetTopRowIndex(AScrollPos - GetBOFRowOffset());
      break;
    case scTrack:
      if (!dataController_->IsGridMode()) SetTopRowIndex(AScrollPos);
      break;
    default:
      break;
  }
  // The position is handed back from the top row actually reached, since SetTopRowIndex may have
  // limited the request.
  AScrollPos = GetBOFRowOffset() + topRowIndex_;
}

void TkxCustomLookupGrid::Loaded() {
  TkxControl::Loaded();
  Changed(kxlgcLayout);
}

void TkxCustomLookupGrid::ScrollPage(bool AUp) {
  const int n = viewInfo_->VisibleRowCount;
  // A page leaves one row of the previous view on screen: 10 visible rows move by 9. With fewer
  // than two visible rows it still moves by 1.
  const int page = n < 2 ? 1 : n - 1;
  SetTopRowIndex(topRowIndex_ + (AUp ? -page : page));
}

void TkxCustomLookupGrid::FocusColumnBy(int ADelta) {
  if (columns_->Count() == 0) return;
  const int index = std::max(0, std::min(FocusedColumnIndex() + ADelta, columns_->Count() - 1));
  SetFocusedColumnIndex(index);
  MakeFocusedRowVisible();
}

void TkxCustomLookupGrid::FocusRowBy(int ADelta) {
  TkxCustomDataController* dc = dataController_;
  int row = FocusedRowIndex() + ADelta;
  if (dc->IsGridMode()) {
    // On the first or last loaded row the controller's window is moved by one record, and the
    // focus goes to the row at that edge, which now holds the neighbouring record.
    if (ADelta < 0 && FocusedRowIndex() == 0 && !dc->IsBOF()) {
      dc->Scroll(-1);
      row = 0;
    } else if (ADelta > 0 && FocusedRowIndex() == dc->GetRowCount() - 1 && !dc->IsEOF()) {
      dc->Scroll(1);
      // The row count is read after the scroll, which may have changed it.
      row = dc->GetRowCount() - 1;
    }
  }
  row = std::max(0, std::min(row, dc->GetRowCount() - 1));
  ChangeFocusedRow(row);
  MarkFocusedRowSelected(true);
}

void TkxCustomLookupGrid::KeyDown(WORD& Key, TShiftState Shift) {
  TkxControl::KeyDown(Key, Shift);
  const bool rowMode = Shift.Contains(ssCtrl) || options_->RowSelect();
  switch (Key) {
    case VK_RETURN:
      // Enter accepts only when a row is focused; otherwise the list closes without a choice.
      DoCloseUp(FocusedRowIndex() != -1);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      const bool up = Key == VK_PRIOR;
      // Paging first goes to the edge of the current view and turns the page only if the focus is
      // already there, so the focused row must be in view before the edge is tested.
      MakeFocusedRowVisible();
      const int n = viewInfo_->VisibleRowCount;
      const bool atEdge = n > 0 && FocusedRowIndex() == (up ? viewInfo_->Rows[0].RowIndex
                                                            : viewInfo_->Rows[n - 1].RowIndex);
      if (atEdge) ScrollPage(up);
      // Turning the page recalculated the rows, so the visible count and the edge row are read
      // again.
      const int m = viewInfo_->VisibleRowCount;
      if (m > 0)
        ChangeFocusedRow(up ? viewInfo_->Rows[0].RowIndex : viewInfo_->Rows[m - 1].RowIndex);
      MarkFocusedRowSelected(true);
      break;
    }
    case VK_END:
      if (rowMode) {
        dataController_->GotoLast();
        MarkFocusedRowSelected(true);
      } else {
        SetFocusedColumnIndex(columns_->Count() - 1);
      }
      break;
    case VK_HOME:
      if (rowMode) {
        dataController_->GotoFirst();
        MarkFocusedRowSelected(true);
      } else {
        SetFocusedColumnIndex(0);
      }
      break;
    case VK_LEFT:
      FocusColumnBy(-1);
      break;
    case VK_RIGHT:
      FocusColumnBy(1);
      break;
    case VK_UP:
      FocusRowBy(-1);
      break;
    case VK_DOWN:
      FocusRowBy(1);
      break;
    default:
      break;
  }
}

void TkxCustomLookupGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The editor whose list this is may be freed by what a click reports to
  // it, this grid with it.
  TLiveToken alive(this);
  TkxControl::MouseDown(Button, Shift, X, Y);
  if (!alive) return;
  const TkxLookupGridHitInfo hit = HitTest(TPoint(X, Y));
  if (hit.IsHeader) {
    HeaderClicked(hit.ColumnIndex, Shift);
  } else if (hit.IsRow) {
    RowClicked(hit.RowIndex, hit.ColumnIndex, Shift);
    // The flag marks a press that began on a row, which MouseUp needs to close the list and
    // MouseMove to scroll by dragging. It is set only if the click did not free the grid.
    if (alive) rowClicked_ = true;
  }
}

void TkxCustomLookupGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TkxControl::MouseMove(Shift, X, Y);
  const bool captured = MouseCapture();
  // Swallows the one move that follows a scroll. During a drag with the mouse captured moves are
  // real and are not dropped.
  if (!captured && ignoreNextMouseMove_) {
    ignoreNextMouseMove_ = false;
    return;
  }
  // Without a pressed button the focus follows the pointer in popup mode alone.
  if (!captured && !IsPopupMode()) return;
  const TRect& visible = viewInfo_->VisibleRowsRect;
  if (rowClicked_ && captured && (Y < visible.Top || Y >= visible.Bottom)) {
    // Outside the rows the timer takes over moving the focus, so the list keeps scrolling while
    // the pointer rests. 1 stands for up and 2 for down.
    SetScrollDirection(Y < visible.Top ? 1 : 2);
    return;
  }
  SetScrollDirection(0);
  const TkxLookupGridHitInfo hit = HitTest(TPoint(X, Y));
  if (hit.IsRow) {
    ChangeFocusedRow(hit.RowIndex);
    MarkFocusedRowSelected(true);
  }
}

void TkxCustomLookupGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseUp(Button, Shift, X, Y);
  if (!alive) return;
  SetScrollDirection(0);
  // The flag is copied and cleared first because the OnCloseUp handler may free the grid, so
  // nothing may be touched after DoCloseUp. Releasing on a row accepts it; releasing elsewhere
  // closes without accepting.
  const bool clicked = rowClicked_;
  rowClicked_ = false;
  if (clicked) DoCloseUp(IsPointOnRow(TPoint(X, Y)));
}

void TkxCustomLookupGrid::Paint() { painter_->Paint(KxCanvas()); }

KL_CLASS_IMPL(TkxLookupGridDefaultValuesProvider)
KL_CLASS_IMPL(TkxLookupGridTextItem)
KL_CLASS_IMPL(TkxLookupGridColumn)
KL_CLASS_IMPL(TkxLookupGridColumns)
KL_CLASS_IMPL(TkxLookupGridOptions)
KL_CLASS_IMPL(TkxLookupGridDataController)
KL_CLASS_IMPL(TkxLookupGridViewInfo)
KL_CLASS_IMPL(TkxLookupGridPainter)
KL_CLASS_IMPL(TkxCustomLookupGrid)
KL_CLASS_IMPL(TkxLookupGrid)
