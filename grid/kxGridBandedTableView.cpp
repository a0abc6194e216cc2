// The banded table view's model: band rows, bands, banded columns with their
// positions, the view's options and styles, and the view itself.
#include "kxGridBandedTableView.h"

#include <algorithm>
#include <tuple>

#include "ClassRegistry.h"
#include "kxFinally.h"
#include "kxGridBandedTableController.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableViewInfo.h"
#include "kxGridViewGuard.h"

namespace {

// Linear search shared by the row, band and column lists. It gives -1 both for an item that is not
// in the list and for null in a list without nulls, and callers rely on that -1 to mean "no
// place".
template <class T>
int IndexIn(const std::vector<T*>& AList, const T* AItem) {
  auto it = std::find(AList.begin(), AList.end(), AItem);
  return it == AList.end() ? -1 : static_cast<int>(it - AList.begin());
}

// A view update around AStep, closed whatever happens while the view lives:
// a column that AStep hides takes the focus off it, and the focus handler
// may free the view.
template <class F>
void InViewUpdate(TkxCustomGridView* AView, F AStep) {
  // A band or column outside a view has nothing to lock, so the step runs bare.
  if (!AView) return AStep();
  AView->BeginUpdate();
  // The guard is set up after BeginUpdate and before the step, so an exception in AStep still
  // closes the update. WhileAlive drops the EndUpdate call if the view was freed in between.
  TkxFinally end(WhileAlive(AView, [AView] { AView->EndUpdate(); }));
  AStep();
}

TkxGridTableController* TableControllerOf(TkxGridBandedTableView* AView) {
  return AView ? AView->GetController() : nullptr;
}

// The laid-out width of AColumn's header cell, -1 while it has none.
int LaidOutColumnWidth(TkxGridBandedColumn* AColumn) {
  // Each link in this chain may be missing: no view, a view info of another kind, no header, or no
  // cell for a hidden column. All of them end in -1, which callers must tell apart from a real
  // width of 0.
  TkxGridBandedTableView* view = AColumn->GridView();
  auto* info = view ? dynamic_cast<TkxGridTableViewInfo*>(view->ViewInfo()) : nullptr;
  TkxGridHeaderViewInfo* header = info ? info->Header() : nullptr;
  TkxGridColumnHeaderViewInfo* cell = header ? header->FindItem(AColumn) : nullptr;
  return cell ? cell->GetWidth() : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Band rows

int TkxGridBandRow::IndexOf(const TkxGridBandedColumn* AColumn) const {
  return IndexIn(items_, AColumn);
}

int TkxGridBandRow::VisibleIndexOf(const TkxGridBandedColumn* AColumn) const {
  return IndexIn(visibleItems_, AColumn);
}

int TkxGridBandRow::Index() const { return owner_->IndexOf(this); }

int TkxGridBandRow::VisibleIndex() const { return owner_->VisibleIndexOf(this); }

// Last among the visible rows, not among all of them. A hidden row has visible index -1 and is
// never last, even if the band shows no rows at all.
bool TkxGridBandRow::IsLast() const {
  int index = VisibleIndex();
  return index != -1 && index == owner_->VisibleCount() - 1;
}

// The tallest visible column sets the height of the row. Starting at 1 gives an empty row one
// line, so a row of columns with 1 and 3 lines takes 3 and a row without visible columns takes 1.
int TkxGridBandRow::LineCount() const {
  int result = 1;
  for (TkxGridBandedColumn* column : visibleItems_)
    result = std::max(result, column->Position()->LineCount());
  return result;
}

// Sums the lines of the visible rows above this one. The comparison uses indexes among all rows,
// so it also works for a hidden row: with visible rows 0 and 2 of 2 and 1 lines, hidden row 1 gets
// offset 2, and so does row 2.
int TkxGridBandRow::LineOffset() const {
  int result = 0;
  const int index = Index();
  for (int i = 0; i < owner_->VisibleCount(); ++i) {
    TkxGridBandRow* row = owner_->VisibleItems(i);
    if (row->Index() >= index) break;
    result += row->LineCount();
  }
  return result;
}

// The columns' own list has to be rebuilt first, because the owner decides from VisibleCount
// whether this row is shown.
void TkxGridBandRow::RefreshVisibleItems() {
  visibleItems_.clear();
  for (TkxGridBandedColumn* column : items_)
    if (column->Visible()) visibleItems_.push_back(column);
  owner_->RefreshVisibleItems();
}

// The rows are owned here; the columns in them are only referenced and outlive the rows.
TkxGridBandRows::~TkxGridBandRows() {
  for (TkxGridBandRow* row : items_) row->Free();
}

int TkxGridBandRows::IndexOf(const TkxGridBandRow* ARow) const { return IndexIn(items_, ARow); }

int TkxGridBandRows::VisibleIndexOf(const TkxGridBandRow* ARow) const {
  return IndexIn(visibleItems_, ARow);
}

// A column is expected in at most one row of a band, so the first match is the answer. Positions
// keep no row pointer and come here each time, which is why a freed row cannot be left behind in
// them.
TkxGridBandRow* TkxGridBandRows::FindRow(const TkxGridBandedColumn* AColumn) const {
  for (TkxGridBandRow* row : items_)
    if (row->IndexOf(AColumn) != -1) return row;
  return nullptr;
}

int TkxGridBandRows::RowIndexAtLine(int ALine) const {
  if (ALine < 0) return -1;
  int top = 0;
  for (int i = 0; i < VisibleCount(); ++i) {
    top += visibleItems_[i]->LineCount();
    if (ALine < top) return i;
  }
  return -1;
}

int TkxGridBandRows::LineCount() const {
  int result = 0;
  for (TkxGridBandRow* row : visibleItems_) result += row->LineCount();
  return result;
}

// The new row starts out empty and the caller has to put a column into it. An index out of range
// is cut to the nearest end.
TkxGridBandRow* TkxGridBandRows::Insert(int AIndex) {
  AIndex = std::clamp(AIndex, 0, Count());
  auto* row = Create<TkxGridBandRow>(this);
  items_.insert(items_.begin() + AIndex, row);
  RefreshVisibleItems();
  return row;
}

// Takes the column out of ARow and frees the row if that leaves it empty. True means the row is
// gone: ARow must not be used again, and the indexes of the rows below it have dropped by one.
// ARow must belong to this list.
bool TkxGridBandRows::DeleteColumn(TkxGridBandRow* ARow, TkxGridBandedColumn* AColumn) {
  auto it = std::find(ARow->items_.begin(), ARow->items_.end(), AColumn);
  if (it != ARow->items_.end()) ARow->items_.erase(it);
  if (!ARow->items_.empty()) {
    ARow->RefreshVisibleItems();
    return false;
  }
  // The row leaves the list before it is freed, so no lookup can meet a dead pointer.
  items_.erase(std::find(items_.begin(), items_.end(), ARow));
  ARow->Free();
  RefreshVisibleItems();
  return true;
}

// Moves, adds or removes a column, depending on where it is now and on the indexes. AColIndex
// counts places before the column is taken out and means "in front of that column". A column in no
// row is added, and a negative row removes it.
void TkxGridBandRows::MoveColumn(TkxGridBandedColumn* AColumn, int ARowIndex, int AColIndex) {
  // Any negative row stands for "no row"; a place below -1 for "the end".
  ARowIndex = std::max(ARowIndex, -1);
  AColIndex = std::max(AColIndex, -1);
  TkxGridBandRow* current = FindRow(AColumn);
  const int r = current ? current->Index() : -1;
  if (ARowIndex == r) {
    if (ARowIndex == -1) return;
    const int c = current->IndexOf(AColumn);
    if (AColIndex == c) return;
    // In its own row, a column index of -1 removes the column instead of sending it to the end.
    // SetRowIndex therefore returns early when the row does not change.
    if (AColIndex == -1) {
      DeleteColumn(current, AColumn);
      return;
    }
    // Taking the column out shifts those after it to the left. In a row A, B, C, moving A to place
    // 2 becomes place 1 and gives B, A, C: A lands in front of C. Places past the end are cut to
    // the last one.
    if (c < AColIndex) --AColIndex;
    AColIndex = std::clamp(AColIndex, 0, current->Count() - 1);
    current->items_.erase(current->items_.begin() + c);
    current->items_.insert(current->items_.begin() + AColIndex, AColumn);
    current->RefreshVisibleItems();
    return;
  }
  // Leaving a row may delete it and shift the target. With A alone in row 0 and B in row 1, moving
  // A to row 1 deletes row 0, the target becomes 0, and A joins B. The order of the conditions
  // matters: DeleteColumn has to run for any current row, whatever the target.
  if (r != -1 && DeleteColumn(current, AColumn) && r < ARowIndex) --ARowIndex;
  if (ARowIndex == -1) return;
  // One past the last row asks for a new row, and anything further is treated the same. A column
  // alone in the band's only row and sent to row 1 has its row deleted, so the target drops to 0,
  // equals the count, and a fresh row 0 is made.
  ARowIndex = std::min(ARowIndex, Count());
  TkxGridBandRow* target = ARowIndex == Count() ? Insert(ARowIndex) : items_[ARowIndex];
  // The count is read only now, after the column has left its old row and the target row is known.
  if (AColIndex == -1) AColIndex = target->Count();
  AColIndex = std::clamp(AColIndex, 0, target->Count());
  target->items_.insert(target->items_.begin() + AColIndex, AColumn);
  target->RefreshVisibleItems();
}

// A row without any columns counts as visible, so a row just made by Insert is already in the list
// before its first column arrives. A row whose columns are all hidden does not.
void TkxGridBandRows::RefreshVisibleItems() {
  visibleItems_.clear();
  for (TkxGridBandRow* row : items_)
    if (row->VisibleCount() > 0 || row->Count() == 0) visibleItems_.push_back(row);
}

// ---------------------------------------------------------------------------
// Band options and styles

TkxGridBandOptions* TkxGridBandOptionsMeta::CreateOptions(TkxGridBand* ABand) const {
  (void)ABand;
  // The base metaclass cannot make options; a concrete options class has to supply this.
  AbstractError(ClassName().c_str());
}

// Writes the fields directly, so copying options sends the view no notification. Another kind of
// source goes to TPersistent, which raises an error for a type it cannot copy.
void TkxGridBandOptions::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridBandOptions*>(Source)) {
    holdOwnColumnsOnly_ = other->holdOwnColumnsOnly_;
    moving_ = other->moving_;
    sizing_ = other->sizing_;
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TkxGridBandOptions::GetOwner() { return band_; }

// The cast gives null when the owner is not a band, and the methods here check for that.
TkxGridBand* TkxGridBandStyles::Band() const {
  return dynamic_cast<TkxGridBand*>(const_cast<TkxGridBandStyles*>(this)->GetOwner());
}

TkxCustomGridView* TkxGridBandStyles::GetGridView() const {
  TkxGridBand* band = Band();
  return band ? band->GridView() : nullptr;
}

void TkxGridBandStyles::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridBandStyles*>(Source)) {
    // The loop relies on the band style indexes being consecutive, with BackgroundIndex first and
    // HeaderIndex last. A new part must go between them to be copied.
    for (int i = BackgroundIndex; i <= HeaderIndex; ++i) SetValue(i, other->GetValue(i));
    OnGetHeaderStyle = other->OnGetHeaderStyle;
    return;
  }
  TkxCustomGridStyles::Assign(Source);
}

// Supplies what a band's own style leaves open. The view's styles are asked for the matching part,
// so a band without settings looks like the view. Without a band, a view or its styles, the
// inherited defaults stand.
void TkxGridBandStyles::FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) {
  TkxCustomGridStyles::FillDefaultParams(Index, AData, AParams);
  TkxGridBand* band = Band();
  TkxGridBandedTableView* view = band ? band->GridView() : nullptr;
  TkxGridBandedTableViewStyles* styles = view ? view->GetStyles() : nullptr;
  if (!styles) return;
  switch (Index) {
    case BackgroundIndex:
      styles->ResolveViewParams(TkxGridBandedTableViewStyles::BandBackground, nullptr, nullptr,
                                AParams);
      break;
    case ContentIndex:
      // The parameters of this method carry the record but no column, so the column comes from
      // contentColumn_, which is set only while GetContentParams runs.
      styles->GetContentParams(dynamic_cast<TkxCustomGridRecord*>(AData), contentColumn_, AParams);
      break;
    case HeaderIndex:
      styles->GetBandHeaderParams(band, AParams);
      break;
  }
}

void TkxGridBandStyles::GetBackgroundParams(TkxViewParams& AParams) {
  ResolveViewParams(BackgroundIndex, nullptr, nullptr, AParams);
}

void TkxGridBandStyles::GetContentParams(TkxCustomGridRecord* ARecord, TkxGridBandedColumn* AColumn,
                                         TkxViewParams& AParams) {
  // The previous column is kept and put back instead of null, so a nested call for another column
  // does not spoil the outer one. The restore also runs when a handler throws.
  TkxGridBandedColumn* prev = contentColumn_;
  contentColumn_ = AColumn;
  // The content style's handler may free the view, and these styles with it.
  TkxFinally restore(WhileAlive(this, [this, prev] { contentColumn_ = prev; }));
  ResolveViewParams(ContentIndex, ARecord, nullptr, AParams);
}

// The band's own event picks a style first; then the band's header style is resolved, with the
// view's band header as the default. If the handler frees the view or the band, AParams stays as
// the caller passed it.
void TkxGridBandStyles::GetHeaderParams(TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  TkxGridBand* band = Band();
  // The handler may free the view or the band: the layout or paint ends then.
  if (OnGetHeaderStyle && band && !TkxGridViewGuard::Call(band->GridView(), band, [&] {
        OnGetHeaderStyle(band->GridView(), band, style);
      }))
    return;
  ResolveViewParams(HeaderIndex, nullptr, style, AParams);
}

// ---------------------------------------------------------------------------
// Bands

TkxGridBand::TkxGridBand(TCollection* ACollection)
    : TCollectionItem(ACollection), rows_(Create<TkxGridBandRows>(this)) {}

// The pointers may still be null if the band is destroyed before Link made them. The rows free
// only themselves; the columns left in BeforeDestruction.
TkxGridBand::~TkxGridBand() {
  if (options_) options_->Free();
  if (styles_) styles_->Free();
  if (rows_) rows_->Free();
}

void TkxGridBand::Link() {
  // The option and style classes are the final class's: made once it is whole,
  // before the collection hears of the band.
  options_ = GetOptionsClass()->CreateOptions(this);
  styles_ = static_cast<TkxGridBandStyles*>(GetStylesClass()->Create(this));
  TCollectionItem::Link();
}

void TkxGridBand::BeforeDestruction() {
  TkxGridBandedTableView* view = GridView();
  auto leave = [this] {
    // Runs backwards because each SetBandIndex(-1) takes the column out of columns_. This has to
    // happen before the destructor, while the band and its rows are still whole.
    for (int i = ColumnCount() - 1; i >= 0; --i) Columns(i)->Position()->SetBandIndex(-1);
  };
  // A view that is itself going away needs no update lock around the step.
  if (view && !view->IsDestroying())
    InViewUpdate(view, leave);
  else
    leave();
  TCollectionItem::BeforeDestruction();
}

void TkxGridBand::Unlink() {
  // The collection is fetched first, since after the inherited Unlink the band can no longer find
  // it.
  TkxGridBands* bands = Bands();
  TCollectionItem::Unlink();
  if (!bands) return;
  bands->RefreshVisibleItems();
  // The customization form must not list a band that is gone.
  TkxGridBandedTableView* view = bands->GridView();
  if (view && !view->IsDestroying())
    if (TkxGridTableController* c = TableControllerOf(view)) c->RefreshCustomizationForm();
}

TkxGridBands* TkxGridBand::Bands() const { return dynamic_cast<TkxGridBands*>(Collection()); }

TkxGridBandedTableView* TkxGridBand::GridView() const {
  TkxGridBands* bands = Bands();
  return bands ? bands->GridView() : nullptr;
}

// Copies through the setters, so each changed value brings its own refresh. The columns are not
// copied: a band's columns belong to its view.
void TkxGridBand::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridBand*>(Source)) {
    SetHeaderAlignmentHorz(other->HeaderAlignmentHorz());
    SetHeaderAlignmentVert(other->HeaderAlignmentVert());
    SetCaption(other->Caption());
    SetFixedKind(other->FixedKind());
    SetOptions(other->Options());
    SetStyles(other->Styles());
    SetVisible(other->Visible());
    SetWidth(other->Width());
    OnHeaderClick = other->OnHeaderClick;
    return;
  }
  TCollectionItem::Assign(Source);
}

void TkxGridBand::SetIndex(int Value) {
  const int old = Index();
  TCollectionItem::SetIndex(Value);
  // Moving a hidden band does not change the order of the visible ones, so nothing is rebuilt.
  // Columns need no update either, because their BandIndex is read from the band itself.
  if (visible_ && Index() != old)
    if (TkxGridBands* bands = Bands()) bands->RefreshVisibleItems();
}

// Only takes the column off the band's flat list. The caller also has to take it out of the rows
// and clear the position's band, as SetBandIndex does.
void TkxGridBand::RemoveColumn(TkxGridBandedColumn* AColumn) {
  auto it = std::find(columns_.begin(), columns_.end(), AColumn);
  if (it != columns_.end()) columns_.erase(it);
}

void TkxGridBand::LayoutChanged() {
  if (TkxGridBandedTableView* view = GridView()) view->LayoutChanged();
}

int TkxGridBand::VisibleColumnCount() const {
  return static_cast<int>(std::count_if(columns_.begin(), columns_.end(),
                                        [](TkxGridBandedColumn* c) { return c->Visible(); }));
}

int TkxGridBand::VisibleIndex() const {
  TkxGridBands* bands = Bands();
  return bands ? bands->VisibleIndexOf(this) : -1;
}

bool TkxGridBand::IsLast() const {
  TkxGridBands* bands = Bands();
  int index = VisibleIndex();
  // bands is used without a check because a null collection has already given index -1.
  return index != -1 && index == bands->VisibleCount() - 1;
}

// Looks for the first visible band with a visible row and asks whether it is this one. Bands
// without visible rows are passed over, so the second band can be the first non-empty one.
bool TkxGridBand::IsFirstNonEmpty() const {
  TkxGridBands* bands = Bands();
  if (!bands) return false;
  for (int i = 0; i < bands->VisibleCount(); ++i)
    if (bands->VisibleItems(i)->Rows()->VisibleCount() > 0) return bands->VisibleItems(i) == this;
  return false;
}

bool TkxGridBand::IsLastNonEmpty() const {
  TkxGridBands* bands = Bands();
  if (!bands) return false;
  for (int i = bands->VisibleCount() - 1; i >= 0; --i)
    if (bands->VisibleItems(i)->Rows()->VisibleCount() > 0) return bands->VisibleItems(i) == this;
  return false;
}

void TkxGridBand::SetCaption(const AnsiString& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  LayoutChanged();
}

void TkxGridBand::SetHeaderAlignmentHorz(TAlignment Value) {
  if (headerAlignmentHorz_ == Value) return;
  headerAlignmentHorz_ = Value;
  LayoutChanged();
}

void TkxGridBand::SetHeaderAlignmentVert(TkxAlignmentVert Value) {
  if (headerAlignmentVert_ == Value) return;
  headerAlignmentVert_ = Value;
  LayoutChanged();
}

void TkxGridBand::SetFixedKind(TkxGridBandFixedKind Value) {
  if (fixedKind_ == Value) return;
  fixedKind_ = Value;
  // The bands' order first: the columns' order follows the bands' places.
  if (TkxGridBands* bands = Bands()) bands->RefreshVisibleItems();
  if (TkxGridBandedTableView* view = GridView()) view->RefreshVisibleItemsList();
}

void TkxGridBand::SetHidden(bool Value) {
  if (hidden_ == Value) return;
  hidden_ = Value;
  HiddenChanged();
}

void TkxGridBand::SetVisible(bool Value) {
  if (visible_ == Value) return;
  std::vector<bool> before;
  // A column counts as visible only if its band is too, so the old state has to be recorded before
  // visible_ changes. With A shown and B hidden by its own flag, hiding the band changes A alone,
  // and only A is reported below.
  for (TkxGridBandedColumn* column : columns_) before.push_back(column->Visible());
  visible_ = Value;
  TkxGridBands* bands = Bands();
  TkxGridBandedTableView* view = GridView();
  // The bands' list comes first, then the rows' lists, then the view's list: the view sorts by the
  // bands' visible indexes and must find them up to date.
  if (bands) bands->RefreshVisibleItems();
  for (int i = 0; i < rows_->Count(); ++i) rows_->Items(i)->RefreshVisibleItems();
  if (!view) return;
  view->RefreshVisibleItemsList();
  // The list may shrink while the view hears of each column. A column that
  // leaves takes the focus off it: the handler may free a column, or the view
  // and this band with it.
  const std::vector<TkxGridBandedColumn*> columns = columns_;
  // The copied list keeps the loop steady, and the tokens tell which of its columns still exist. A
  // token has to be tested before its column is touched.
  std::vector<TLiveToken> alive(columns.begin(), columns.end());
  TkxGridViewGuard guard(view);
  for (size_t i = 0; i < columns.size() && guard.Alive(); ++i)
    if (alive[i] && columns[i]->Visible() != before[i])
      view->ItemVisibilityChanged(columns[i], columns[i]->Visible());
  if (!guard.Alive()) return;
  if (TkxGridTableController* c = TableControllerOf(view)) c->RefreshCustomizationForm();
}

// Zero stands for automatic width, as ApplyBestFit uses it, so negative values are raised to it.
void TkxGridBand::SetWidth(int Value) {
  Value = std::max(Value, 0);
  if (width_ == Value) return;
  width_ = Value;
  if (TkxGridBandedTableView* view = GridView()) view->SizeChanged();
}

void TkxGridBand::GetStoredObjectName(AnsiString& AName) { AName = "Band" + IntToStr(Index()); }

bool TkxGridBand::GetStoredProperties(TStrings* AProperties) {
  for (const char* name : {"Caption", "Width", "Visible", "Hidden", "Index"})
    AProperties->Add(name);
  return true;
}

// Reads the fields as they are. A name that is not known here gives Null, not an error.
void TkxGridBand::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName == "Caption")
    AValue = caption_;
  else if (AName == "Width")
    AValue = width_;
  else if (AName == "Visible")
    AValue = visible_;
  else if (AName == "Hidden")
    AValue = hidden_;
  else if (AName == "Index")
    AValue = Index();
  else
    AValue = Null();
}

void TkxGridBand::SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
  if (AName == "Caption") {
    SetCaption(VarToStr(AValue));
  } else if (AName == "Width") {
    SetWidth(AValue.AsInteger());
  } else if (AName == "Visible") {
    SetVisible(AValue.AsBoolean());
  } else if (AName == "Hidden") {
    SetHidden(AValue.AsBoolean());
  } else if (AName == "Index") {
    // A stored layout may come from a view with more bands than this one.
    TkxGridBands* bands = Bands();
    // The count includes this band, so the upper bound is at least 0. A stored index of 5 in a
    // view with three bands becomes 2.
    if (bands) SetIndex(std::clamp(AValue.AsInteger(), 0, bands->Count() - 1));
  }
}

// The last visible band cannot be hidden by the user. Only this check says so: SetVisible does not
// enforce it.
bool TkxGridBand::CanHide() {
  TkxGridBands* bands = Bands();
  return bands && bands->VisibleCount() > 1;
}

bool TkxGridBand::CanMove() {
  TkxGridBandedTableView* view = GridView();
  return view && view->GetOptionsCustomize()->BandMoving() && options_->Moving();
}

bool TkxGridBand::CanSize() {
  TkxGridBandedTableView* view = GridView();
  return view && view->GetOptionsCustomize()->BandSizing() && options_->Sizing();
}

namespace {

// The width the band's columns take now: the widest visible row's laid-out
// header cells, or the columns' widths while the view is not laid out.
int LaidOutContentWidth(TkxGridBand* ABand) {
  int result = 0;
  TkxGridBandRows* rows = ABand->Rows();
  for (int r = 0; r < rows->VisibleCount(); ++r) {
    TkxGridBandRow* row = rows->VisibleItems(r);
    int width = 0;
    for (int i = 0; i < row->VisibleCount(); ++i) {
      // A laid-out width of 0 is accepted as it is; only -1 falls back to the column's set width.
      int cell = LaidOutColumnWidth(row->VisibleItems(i));
      width += cell >= 0 ? cell : row->VisibleItems(i)->Width();
    }
    result = std::max(result, width);
  }
  return result;
}

}  // namespace

// Sets the width so that it holds even when the view stretches its columns. Under automatic width
// every visible band is first fixed at the width it shows now, so the others keep their sizes as a
// starting point when this one changes.
void TkxGridBand::ForceWidth(int Value) {
  TkxGridBandedTableView* view = GridView();
  const bool autoWidth = view && view->GetOptionsView()->ColumnAutoWidth();
  // Each layout runs the grid's layout handler, which may free the view or this band.
  TkxGridViewGuard guard(view, this);
  // Without a view nothing can be freed by a layout, so the band counts as present.
  const auto gone = [&] { return view && !guard.Alive(); };
  if (autoWidth)
    InViewUpdate(view, [view] {
      TkxGridBands* bands = view->Bands();
      for (int i = 0; i < bands->VisibleCount(); ++i) {
        TkxGridBand* band = bands->VisibleItems(i);
        band->SetWidth(LaidOutContentWidth(band));
      }
    });
  if (gone()) return;
  SetWidth(Value);
  // Does nothing if the width is still Value. It matters when the layout caused by the first call
  // has put another width into the band.
  if (autoWidth && !gone()) SetWidth(Value);
}

// Hidden does not touch the layout; only the customization form, which lists the bands, has to be
// refreshed.
void TkxGridBand::HiddenChanged() {
  if (TkxGridTableController* c = TableControllerOf(GridView())) c->RefreshCustomizationForm();
}

TkxGridBandOptionsClass TkxGridBand::GetOptionsClass() {
  return &TkxGridBandOptions::StaticClass();
}

TkxCustomStylesClass TkxGridBand::GetStylesClass() { return &TkxGridBandStyles::StaticClass(); }

void TkxGridBand::DoHeaderClick() {
  if (OnHeaderClick) OnHeaderClick(this);
}

void TkxGridBand::ApplyBestFit() {
  // Automatic width, without a layout of its own: the columns' new widths
  // bring one.
  width_ = 0;
  for (int r = 0; r < rows_->VisibleCount(); ++r) {
    TkxGridBandRow* row = rows_->VisibleItems(r);
    // The row's visible columns are copied before any width changes, because fitting a column may
    // cause the row's list to be rebuilt under the loop.
    std::vector<TkxGridBandedColumn*> columns;
    for (int i = 0; i < row->VisibleCount(); ++i) columns.push_back(row->VisibleItems(i));
    for (TkxGridBandedColumn* column : columns) column->ApplyBestFit();
  }
}

// --- The collection ----------------------------------------------------------

TkxGridBands* TkxGridBandsMeta::CreateBands(TkxGridBandedTableView* AGridView) const {
  (void)AGridView;
  AbstractError(ClassName().c_str());
}

TkxGridBands::TkxGridBands(TkxGridBandedTableView* AGridView)
    : TkxGridBands(AGridView, &TkxGridBand::StaticClass()) {}

TkxGridBands::TkxGridBands(TkxGridBandedTableView* AGridView, TCollectionItemClass ABandClass)
    : TOwnedCollection(AGridView, ABandClass), gridView_(AGridView) {}

void TkxGridBands::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  // Only additions are handled here. Removal is handled in the band's Unlink, which rebuilds the
  // list once the band has left the collection.
  if (Action == cnAdded) RefreshVisibleItems();
}

TObject* TkxGridBands::CreateStoredChild(const AnsiString& AObjectName,
                                         const AnsiString& AClassName) {
  (void)AObjectName;
  // Only this exact class name is accepted when a layout is restored; any other name gives null
  // and no band is made. The new band is of the collection's own item class.
  return AClassName == "TkxGridBand" ? Add() : nullptr;
}

void TkxGridBands::DeleteStoredChild(const AnsiString& AObjectName, TObject* AObject) {
  (void)AObjectName;
  // Freeing the band is enough: on its way out it sends its columns away and has the visible list
  // rebuilt.
  if (AObject) AObject->Free();
}

void TkxGridBands::GetStoredChildren(TStringList* AChildren) {
  for (int i = 0; i < Count(); ++i) AChildren->AddObject(AnsiString(), Items(i));
}

int TkxGridBands::VisibleIndexOf(const TkxGridBand* ABand) const {
  return IndexIn(visibleItems_, ABand);
}

// Together with LastVisibleIndex this gives the range a kind takes in the visible list. For five
// visible bands, one fixed left and two right, the ranges are 0 to 0, 1 to 2 and 3 to 4.
int TkxGridBands::FirstVisibleIndex(TkxGridBandFixedKind AKind) const {
  switch (AKind) {
    case fkLeft:
      return 0;
    case fkNone:
      return leftFixedCount_;
    default:
      return VisibleCount() - rightFixedCount_;
  }
}

// A kind without visible bands gives a last index one below its first, such as 0 and -1 for the
// left kind, so a loop over the range does not run.
int TkxGridBands::LastVisibleIndex(TkxGridBandFixedKind AKind) const {
  switch (AKind) {
    case fkLeft:
      return leftFixedCount_ - 1;
    case fkNone:
      return VisibleCount() - rightFixedCount_ - 1;
    default:
      return VisibleCount() - 1;
  }
}

// Reports only kinds with a visible band, and never fkNone. An empty set therefore means that no
// fixed band is on screen, which is how CanOffsetHorz reads it.
TkxGridBandFixedKinds TkxGridBands::FixedKinds() const {
  TkxGridBandFixedKinds result;
  if (leftFixedCount_ > 0) result.Include(fkLeft);
  if (rightFixedCount_ > 0) result.Include(fkRight);
  return result;
}

// Bands may have different numbers of rows; the deepest one counts.
int TkxGridBands::VisibleRowCount() const {
  int result = 0;
  for (TkxGridBand* band : visibleItems_) result = std::max(result, band->Rows()->VisibleCount());
  return result;
}

// Rebuilds the visible list in display order: left-fixed, free, right-fixed, each in collection
// order. With bands A free, B right and C left, the list is C, A, B. The range methods depend on
// this grouping.
void TkxGridBands::RefreshVisibleItems() {
  visibleItems_.clear();
  for (TkxGridBandFixedKind kind : {fkLeft, fkNone, fkRight})
    for (int i = 0; i < Count(); ++i)
      if (TkxGridBand* band = Items(i); band->Visible() && band->FixedKind() == kind)
        visibleItems_.push_back(band);
  leftFixedCount_ = rightFixedCount_ = 0;
  for (TkxGridBand* band : visibleItems_) {
    if (band->FixedKind() == fkLeft) ++leftFixedCount_;
    if (band->FixedKind() == fkRight) ++rightFixedCount_;
  }
  // Comes last, because a layout started here may already read the new list and counts.
  if (gridView_ && !gridView_->IsDestroying()) gridView_->SizeChanged();
}

// ---------------------------------------------------------------------------
// Banded columns

TkxGridBandedColumn* TkxGridBandedColumnPosition::Column() const {
  return static_cast<TkxGridBandedColumn*>(Item());
}

TkxGridBandedTableView* TkxGridBandedColumnPosition::GridView() const {
  return Column()->GridView();
}

void TkxGridBandedColumnPosition::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridBandedColumnPosition*>(Source)) {
    // The order matters: a row can be set only inside a band, and a place only inside a row.
    // Joining a band puts the column into row 0, and the next two calls move it from there.
    SetBandIndex(other->BandIndex());
    SetRowIndex(other->RowIndex());
    SetColIndex(other->ColIndex());
    return;
  }
  TkxCustomGridTableItemCustomOptions::Assign(Source);
}

TkxGridBandRow* TkxGridBandedColumnPosition::Row() const {
  return band_ ? band_->Rows()->FindRow(Column()) : nullptr;
}

// The index is read from the band and not kept, so it follows when bands are moved or deleted.
int TkxGridBandedColumnPosition::BandIndex() const { return band_ ? band_->Index() : -1; }

int TkxGridBandedColumnPosition::RowIndex() const {
  TkxGridBandRow* row = Row();
  return row ? row->Index() : -1;
}

int TkxGridBandedColumnPosition::ColIndex() const {
  TkxGridBandRow* row = Row();
  return row ? row->IndexOf(Column()) : -1;
}

int TkxGridBandedColumnPosition::VisibleBandIndex() const {
  return band_ ? band_->VisibleIndex() : -1;
}

int TkxGridBandedColumnPosition::VisibleRowIndex() const {
  TkxGridBandRow* row = Row();
  return row ? row->VisibleIndex() : -1;
}

int TkxGridBandedColumnPosition::VisibleColIndex() const {
  TkxGridBandRow* row = Row();
  return row ? row->VisibleIndexOf(Column()) : -1;
}

bool TkxGridBandedColumnPosition::IsStreamUpdating() const {
  return Column()->ComponentState().Contains(csUpdating);
}

bool TkxGridBandedColumnPosition::IsViewLoading() const {
  TkxGridBandedTableView* view = GridView();
  return view && view->IsLoading();
}

// Takes the present place as the one to return to. Whatever a stream or a stored layout then sets
// overwrites a saved value, and the rest stays as it was.
void TkxGridBandedColumnPosition::SaveParams() {
  savedBandIndex_ = BandIndex();
  savedRowIndex_ = RowIndex();
  savedColIndex_ = ColIndex();
}

void TkxGridBandedColumnPosition::ApplySavedPlace() {
  // While this flag is set, the row and place setters move the column even if the view is still
  // loading; otherwise they would only save the values again.
  isReplacing_ = true;
  // The new place may lay the view out at once, and its handlers may free it.
  TkxFinally end(WhileAlive(this, [this] { isReplacing_ = false; }));
  SetRowIndex(savedRowIndex_);
  SetColIndex(savedColIndex_);
}

// Moves the column to another band. While the column is being read or updated from a stream, the
// index is only noted, because the bands may not be there yet. An index outside the collection
// leaves the column without a band, and so invisible.
void TkxGridBandedColumnPosition::SetBandIndex(int Value) {
  if (Value == BandIndex()) return;
  TkxGridBandedColumn* column = Column();
  const TComponentState state = column->ComponentState();
  if (state.Contains(csReading) || state.Contains(csUpdating)) {
    savedBandIndex_ = Value;
    return;
  }
  TkxGridBandedTableView* view = GridView();
  if (!view) {
    // Out of a view: the column only leaves its band.
    if (band_) {
      band_->Rows()->MoveColumn(column, -1, -1);
      band_->RemoveColumn(column);
      band_ = nullptr;
    }
    savedBandIndex_ = Value;
    return;
  }
  // Visibility depends on the band as well, so a change of band can show or hide the column. The
  // old state has to be read before the move.
  const bool wasVisible = column->Visible();
  InViewUpdate(view, [&] {
    // The three steps belong together: out of the row, out of the band's list, then the pointer.
    // MoveColumn with -1 also frees a row that becomes empty.
    if (band_) {
      band_->Rows()->MoveColumn(column, -1, -1);
      band_->RemoveColumn(column);
      band_ = nullptr;
    }
    TkxGridBands* bands = view->Bands();
    if (bands && Value >= 0 && Value < bands->Count()) {
      band_ = bands->Items(Value);
      band_->AddColumn(column);
      // The column goes to the end of the first row, or into a new one if the band has none. band_
      // must be set before this call, as SetRowIndex does nothing without it.
      SetRowIndex(0);
    }
  });
  const bool visible = column->Visible();
  // If the visibility is the same, only the order of the view's columns can have changed.
  // Otherwise the view has to hear of it, and its handlers may free the view, in which case
  // nothing more may be touched.
  if (visible == wasVisible)
    view->RefreshVisibleItemsList();
  else if (!TkxGridViewGuard::Call(view, [&] { view->ItemVisibilityChanged(column, visible); }))
    return;
  view->SizeChanged();
}

void TkxGridBandedColumnPosition::SetRowIndex(int Value) {
  // The test for an equal row is needed, not just a shortcut: MoveColumn with the same row and
  // place -1 would remove the column.
  if (IsStreamUpdating() || !band_ || Value == RowIndex()) return;
  if (IsViewLoading() && !isReplacing_) {
    savedRowIndex_ = Value;
    return;
  }
  if (Value < 0) return;
  // The place -1 appends the column to the target row. A caller that wants a certain place sets
  // ColIndex afterwards.
  band_->Rows()->MoveColumn(Column(), Value, -1);
  if (TkxGridBandedTableView* view = GridView()) view->SizeChanged();
}

void TkxGridBandedColumnPosition::SetColIndex(int Value) {
  if (IsStreamUpdating() || !band_) return;
  if (IsViewLoading() && !isReplacing_) {
    savedColIndex_ = Value;
    return;
  }
  if (Value < 0) return;
  // The target is the column's present row. If it is in none, the row index is -1 and MoveColumn
  // leaves things alone. An unchanged place is caught there too.
  band_->Rows()->MoveColumn(Column(), RowIndex(), Value);
  if (TkxGridBandedTableView* view = GridView()) view->SizeChanged();
}

void TkxGridBandedColumnPosition::SetLineCount(int Value) {
  // A column takes at least one line, and the sums of line counts in the rows build on that.
  Value = std::max(Value, 1);
  if (lineCount_ == Value) return;
  lineCount_ = Value;
  if (TkxGridBandedTableView* view = GridView()) view->SizeChanged();
}

void TkxGridBandedColumnOptions::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridBandedColumnOptions*>(Source))
    SetVertSizing(other->VertSizing());
  TkxGridColumnOptions::Assign(Source);
}

void TkxGridBandedColumnOptions::SetVertSizing(bool Value) {
  if (vertSizing_ == Value) return;
  vertSizing_ = Value;
  Item()->Changed(ticLayout);
}

void TkxGridBandedColumnStyles::FillDefaultParams(int Index, TObject* AData,
                                                  TkxViewParams& AParams) {
  auto* column = static_cast<TkxGridBandedColumn*>(Column());
  // Content defaults pass through the band: column style, then band style, then the view's styles.
  // Only a column without a band, or another part than the content, takes the inherited way.
  if (Index == ContentIndex && column->Band()) {
    column->Band()->Styles()->GetContentParams(dynamic_cast<TkxCustomGridRecord*>(AData), column,
                                               AParams);
  } else {
    TkxGridColumnStyles::FillDefaultParams(Index, AData, AParams);
  }
}

TkxGridBandedTableView* TkxGridBandedColumn::GridView() const {
  return dynamic_cast<TkxGridBandedTableView*>(TkxGridColumn::GridView());
}

void TkxGridBandedColumn::BeforeDestruction() {
  // The column leaves its band while it is still whole, since SetBandIndex asks for its visibility
  // and notifies the view. Left in place, the band and its rows would keep a dead pointer.
  if (position_) position_->SetBandIndex(-1);
  TkxGridColumn::BeforeDestruction();
}

// The item's destructor reaches only its own sub-objects.
TkxGridBandedColumn::~TkxGridBandedColumn() {
  if (position_) position_->Free();
  position_ = nullptr;
}

void TkxGridBandedColumn::CreateSubClasses() {
  TkxGridColumn::CreateSubClasses();
  // The position is made after the inherited parts, so code that runs before this line sees a null
  // position; ItemVisibilityChanged allows for that.
  position_ = Create<TkxGridBandedColumnPosition>(this);
}

void TkxGridBandedColumn::DestroySubClasses() {
  FreeAndNil(position_);
  TkxGridColumn::DestroySubClasses();
}

void TkxGridBandedColumn::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridBandedColumn*>(Source)) position_->Assign(other->position_);
  TkxGridColumn::Assign(Source);
}

bool TkxGridBandedColumn::GetStoredProperties(TStrings* ANames) {
  TkxGridColumn::GetStoredProperties(ANames);
  for (const char* name : {"BandIndex", "ColIndex", "RowIndex", "LineCount"}) ANames->Add(name);
  return true;
}

void TkxGridBandedColumn::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName == "BandIndex")
    AValue = position_->BandIndex();
  else if (AName == "ColIndex")
    AValue = position_->ColIndex();
  else if (AName == "RowIndex")
    AValue = position_->RowIndex();
  else if (AName == "LineCount")
    AValue = position_->LineCount();
  else if (AName == "Visible")
    // The column's own flag: a hidden band must not hide it for good.
    AValue = TkxGridColumn::GetVisible();
  else
    TkxGridColumn::GetStoredPropertyValue(AName, AValue);
}

// The band is changed at once, while the row and place are only saved. They depend on where the
// other columns end up, so ReplaceColumns applies them after the whole layout has been read.
void TkxGridBandedColumn::SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
  if (AName == "BandIndex")
    position_->SetBandIndex(AValue.AsInteger());
  else if (AName == "ColIndex")
    position_->SetSavedColIndex(AValue.AsInteger());
  else if (AName == "RowIndex")
    position_->SetSavedRowIndex(AValue.AsInteger());
  else if (AName == "LineCount")
    position_->SetLineCount(AValue.AsInteger());
  else
    TkxGridColumn::SetStoredPropertyValue(AName, AValue);
}

// For a column that scrolls with the view the inherited test decides. For one in a fixed band the
// answer depends only on the width left to the scrolled bands.
bool TkxGridBandedColumn::IsEditPartlyHidden() {
  if (CanScroll()) return TkxGridColumn::IsEditPartlyHidden();
  // A fixed band's column is always in view, unless the fixed bands leave no
  // room for the scrolled ones.
  TkxGridBandedTableView* view = GridView();
  auto* info = view ? dynamic_cast<TkxGridTableViewInfo*>(view->ViewInfo()) : nullptr;
  if (!info) return false;
  TRect area;
  info->GetHorzScrollAreaBounds(area);
  return area.Width() <= 0;
}

// A column shows only if its own flag is set and it has a visible band. The flag itself is not
// changed by hiding the band, so the column returns when the band does.
bool TkxGridBandedColumn::GetVisible() {
  TkxGridBand* band = Band();
  return TkxGridColumn::GetVisible() && band && band->Visible();
}

TkxCustomGridTableItemCustomOptionsClass TkxGridBandedColumn::GetOptionsClass() {
  return &TkxGridBandedColumnOptions::StaticClass();
}

TkxCustomStylesClass TkxGridBandedColumn::GetStylesClass() {
  return &TkxGridBandedColumnStyles::StaticClass();
}

// Only columns in free bands scroll sideways. A column without a band does not count as scrolling.
bool TkxGridBandedColumn::CanScroll() {
  TkxGridBand* band = Band();
  return band && band->FixedKind() == fkNone;
}

void TkxGridBandedColumn::CheckAutoWidth() {
  TkxGridBandRow* row = position_ ? position_->Row() : nullptr;
  if (row)
    InViewUpdate(GridView(), [row] {
      // Every column of the row gets the width it shows now, so that a resize starts from what the
      // user sees. Hidden columns have no header cell, give -1 and keep their set width.
      for (int i = 0; i < row->Count(); ++i) {
        TkxGridBandedColumn* column = row->Items(i);
        if (int width = LaidOutColumnWidth(column); width >= 0) column->SetWidth(width);
      }
    });
  TkxGridColumn::CheckAutoWidth();
}

// A column in no row, or a hidden one, has place -1 and is not leftmost.
bool TkxGridBandedColumn::IsLeft() { return position_->VisibleColIndex() == 0; }

bool TkxGridBandedColumn::IsRight() {
  TkxGridBandRow* row = position_->Row();
  int index = position_->VisibleColIndex();
  return row && index != -1 && index == row->VisibleCount() - 1;
}

bool TkxGridBandedColumn::IsBottom() {
  TkxGridBandRow* row = position_->Row();
  return row && row->IsLast();
}

// Band() needs no check here: a true IsLeft means the column stands in a row, and so in a band.
bool TkxGridBandedColumn::IsMostLeft() { return IsLeft() && Band()->IsFirst(); }

bool TkxGridBandedColumn::IsMostRight() { return IsRight() && Band()->IsLast(); }

bool TkxGridBandedColumn::IsMostBottom() {
  // The row must be the band's last visible one and also reach the depth of the deepest band. In a
  // band of two rows beside one of three, the last row gives 2 against 3, so its columns are not
  // at the very bottom.
  return IsBottom() && position_->Row()->VisibleIndex() + 1 == Band()->Bands()->VisibleRowCount();
}

bool TkxGridBandedColumn::CanVertSize() {
  TkxGridBandedTableView* view = GridView();
  return view && view->GetOptionsCustomize()->ColumnVertSizing() && GetOptions()->VertSizing();
}

// ---------------------------------------------------------------------------
// Options, styles and bitmaps of the view

TkxGridBandedTableView* TkxGridBandedTableOptionsView::GridView() const {
  return static_cast<TkxGridBandedTableView*>(TkxGridTableOptionsView::GridView());
}

void TkxGridBandedTableOptionsView::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridBandedTableOptionsView*>(Source)) {
    SetBandHeaderEndEllipsis(other->BandHeaderEndEllipsis());
    SetBandHeaderHeight(other->BandHeaderHeight());
    SetBandHeaderLineCount(other->BandHeaderLineCount());
    SetBandHeaders(other->BandHeaders());
    SetFixedBandSeparatorColor(other->FixedBandSeparatorColor());
    SetFixedBandSeparatorWidth(other->FixedBandSeparatorWidth());
  }
  TkxGridTableOptionsView::Assign(Source);
}

void TkxGridBandedTableOptionsView::ViewLayoutChanged() {
  // Changes that only affect how headers are drawn or shown go through this path; changes of a
  // header or separator measure go through ViewSizeChanged.
  if (TkxGridBandedTableView* view = GridView()) view->LayoutChanged();
}

void TkxGridBandedTableOptionsView::ViewSizeChanged() {
  if (TkxGridBandedTableView* view = GridView()) view->SizeChanged();
}

void TkxGridBandedTableOptionsView::SetBandHeaderEndEllipsis(bool Value) {
  if (bandHeaderEndEllipsis_ == Value) return;
  bandHeaderEndEllipsis_ = Value;
  ViewLayoutChanged();
}

void TkxGridBandedTableOptionsView::SetBandHeaderHeight(int Value) {
  // Zero is allowed as the lowest height and is also the published default; negative values are
  // raised to it.
  Value = std::max(Value, 0);
  if (bandHeaderHeight_ == Value) return;
  bandHeaderHeight_ = Value;
  ViewSizeChanged();
}

void TkxGridBandedTableOptionsView::SetBandHeaderLineCount(int Value) {
  Value = std::max(Value, 1);
  if (bandHeaderLineCount_ == Value) return;
  bandHeaderLineCount_ = Value;
  ViewSizeChanged();
}

void TkxGridBandedTableOptionsView::SetBandHeaders(bool Value) {
  if (bandHeaders_ == Value) return;
  bandHeaders_ = Value;
  ViewLayoutChanged();
}

void TkxGridBandedTableOptionsView::SetFixedBandSeparatorColor(TColor Value) {
  if (fixedBandSeparatorColor_ == Value) return;
  fixedBandSeparatorColor_ = Value;
  ViewLayoutChanged();
}

void TkxGridBandedTableOptionsView::SetFixedBandSeparatorWidth(int Value) {
  Value = std::max(Value, 0);
  if (fixedBandSeparatorWidth_ == Value) return;
  fixedBandSeparatorWidth_ = Value;
  ViewSizeChanged();
}

TColor TkxGridBandedTableOptionsView::GetFixedBandSeparatorColor() {
  // clDefault is resolved at each call and not stored, so the separator follows a change of the
  // painter. The painter is reached through the view, which must exist when the default colour is
  // asked for.
  if (fixedBandSeparatorColor_ != clDefault) return fixedBandSeparatorColor_;
  return GridView()->GetLookAndFeelPainter()->DetailFrameColor();
}

void TkxGridBandedTableOptionsCustomize::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridBandedTableOptionsCustomize*>(Source)) {
    SetBandHiding(other->BandHiding());
    SetBandMoving(other->BandMoving());
    SetBandSizing(other->BandSizing());
    SetColumnVertSizing(other->ColumnVertSizing());
  }
  TkxGridTableOptionsCustomize::Assign(Source);
}

void TkxGridBandedTableOptionsCustomize::SetColumnVertSizing(bool Value) {
  if (columnVertSizing_ == Value) return;
  columnVertSizing_ = Value;
  Changed();
}

TkxGridBandedTableView* TkxGridBandedTableViewStyles::GridView() const {
  return static_cast<TkxGridBandedTableView*>(TkxGridTableViewStyles::GridView());
}

void TkxGridBandedTableViewStyles::Assign(TPersistent* Source) {
  TkxGridTableViewStyles::Assign(Source);
  if (auto* other = dynamic_cast<TkxGridBandedTableViewStyles*>(Source)) {
    // The two band parts are expected to have consecutive indexes. The inherited Assign runs first
    // and covers the parts of the base class.
    for (int i = BandBackground; i <= BandHeader; ++i) SetValue(i, other->GetValue(i));
    OnGetBandHeaderStyle = other->OnGetBandHeaderStyle;
  }
}

void TkxGridBandedTableViewStyles::FillDefaultParams(int Index, TObject* AData,
                                                     TkxViewParams& AParams) {
  TkxGridTableViewStyles::FillDefaultParams(Index, AData, AParams);
  TkxCustomGridView* view = GetGridView();
  TkxCustomLookAndFeelPainterClass painter = view ? view->GetLookAndFeelPainter() : nullptr;
  // Without a painter the inherited values stay in AParams.
  if (!painter) return;
  if (Index == BandBackground) {
    AParams.Color = painter->BandBackgroundColor();
    AParams.TextColor = painter->BandBackgroundTextColor();
  } else if (Index == BandHeader) {
    AParams.Color = painter->HeaderColor();
    AParams.TextColor = painter->HeaderTextColor();
  }
}

void TkxGridBandedTableViewStyles::GetBandHeaderParams(TkxGridBand* ABand, TkxViewParams& AParams) {
  // Stays null unless the handler sets it, and then no style of the event's choosing takes part.
  // If the handler frees the view or the band, AParams is left unresolved and the caller has to
  // stop.
  TkxStyle* style = nullptr;
  if (OnGetBandHeaderStyle && !TkxGridViewGuard::Call(GridView(), ABand, [&] {
        OnGetBandHeaderStyle(GridView(), ABand, style);
      }))
    return;
  ResolveViewParams(BandHeader, nullptr, style, AParams);
}

TkxCustomStylesClass TkxGridBandedTableViewStyleSheet::GetStylesClass() const {
  return &TkxGridBandedTableViewStyles::StaticClass();
}

// Bitmap indexes and style indexes are two separate numberings, and this is where the band parts
// of one are matched to the other. Other indexes belong to the base class.
int TkxGridBandedTableBackgroundBitmaps::GetBitmapStyleIndex(int Index) {
  switch (Index) {
    case BandBackground:
      return TkxGridBandedTableViewStyles::BandBackground;
    case BandHeader:
      return TkxGridBandedTableViewStyles::BandHeader;
    default:
      return TkxGridTableBackgroundBitmaps::GetBitmapStyleIndex(Index);
  }
}

void TkxGridBandedTableBackgroundBitmaps::Assign(TPersistent* Source) {
  TkxGridTableBackgroundBitmaps::Assign(Source);
  if (auto* other = dynamic_cast<TkxGridBandedTableBackgroundBitmaps*>(Source))
    for (int i : {BandBackground, BandHeader}) Values(i)->Assign(other->Values(i));
}

// ---------------------------------------------------------------------------
// The view

void TkxGridBandedTableView::CreateOptions() {
  TkxGridTableView::CreateOptions();
  // The bands come after the inherited options and go before them in DestroyOptions. Code that may
  // run outside that span checks bands_ for null.
  bands_ = GetBandsClass()->CreateBands(this);
}

void TkxGridBandedTableView::DestroyOptions() {
  FreeAndNil(bands_);
  TkxGridTableView::DestroyOptions();
}

TkxGridBandsClass TkxGridBandedTableView::GetBandsClass() { return &TkxGridBands::StaticClass(); }

void TkxGridBandedTableView::DoAssign(TkxCustomGridView* ASource) {
  if (auto* source = dynamic_cast<TkxGridBandedTableView*>(ASource)) {
    // The bands are copied before the inherited part, because a column's position is copied as a
    // band index, which means nothing until that band exists.
    bands_->Assign(source->bands_);
    OnBandPosChanged = source->OnBandPosChanged;
    OnBandSizeChanged = source->OnBandSizeChanged;
    OnCustomDrawBandHeader = source->OnCustomDrawBandHeader;
  }
  TkxGridTableView::DoAssign(ASource);
}

void TkxGridBandedTableView::CollectLinkedComponents(TList* AList) {
  TkxGridTableView::CollectLinkedComponents(AList);
  if (bands_)
    for (int i = 0; i < bands_->Count(); ++i)
      bands_->Items(i)->Styles()->GetLinkedComponents(AList);
}

void TkxGridBandedTableView::Updating() {
  // Saves every place before an inherited form's changes are read, so a value the stream does not
  // mention falls back to the present one in Updated.
  for (int i = 0; i < GetColumnCount(); ++i) GetColumn(i)->Position()->SaveParams();
  TkxGridTableView::Updating();
}

void TkxGridBandedTableView::Updated() {
  TkxGridTableView::Updated();
  // Bands first, then places: ReplaceColumns sorts by the band a column is in and moves it within
  // that band.
  ApplySavedBandIndexes();
  ReplaceColumns();
}

void TkxGridBandedTableView::ApplySavedBandIndexes() {
  InViewUpdate(this, [this] {
    for (int i = 0; i < GetColumnCount(); ++i) GetColumn(i)->Position()->ApplySavedBandIndex();
  });
}

void TkxGridBandedTableView::RefreshOnLoaded() {
  TkxGridTableView::RefreshOnLoaded();
  ReplaceColumns();
}

void TkxGridBandedTableView::AfterRestoreLayout() {
  TkxGridTableView::AfterRestoreLayout();
  ReplaceColumns();
}

// Puts the columns into their saved rows and places, from top left on. The order is needed because
// a row index past the end is cut to the next new row: a column saved for row 2 but placed before
// row 1 exists would land in row 1.
void TkxGridBandedTableView::ReplaceColumns() {
  std::vector<TkxGridBandedColumnPosition*> positions;
  for (int i = 0; i < GetColumnCount(); ++i) positions.push_back(GetColumn(i)->Position());
  // Suppose A, B and C stand in one row, saved at (0,1), (0,0) and (1,0). Sorted, they go B, A, C:
  // B moves to the front, A is already second, and C opens row 1. Equal places keep the view's
  // column order.
  std::stable_sort(positions.begin(), positions.end(),
                   [](TkxGridBandedColumnPosition* a, TkxGridBandedColumnPosition* b) {
                     return std::make_tuple(a->BandIndex(), a->SavedRowIndex(),
                                            a->SavedColIndex()) <
                            std::make_tuple(b->BandIndex(), b->SavedRowIndex(), b->SavedColIndex());
                   });
  for (TkxGridBandedColumnPosition* position : positions) position->ApplySavedPlace();
  RefreshVisibleItemsList();
}

void TkxGridBandedTableView::AddItem(TkxCustomGridTableItem* AItem) {
  TkxGridTableView::AddItem(AItem);
  auto* column = dynamic_cast<TkxGridBandedColumn*>(AItem);
  // A new column would be invisible without a band, so it joins the first visible one. The visible
  // index has to be turned into a collection index, which SetBandIndex expects. While loading, the
  // stored band index decides instead.
  if (column && !IsLoading() && bands_ && bands_->VisibleCount() > 0)
    column->Position()->SetBandIndex(bands_->VisibleItems(0)->Index());
}

// The row's visible list is rebuilt before the inherited handling, so whatever that sets off
// already finds the column shown or gone in its row.
void TkxGridBandedTableView::ItemVisibilityChanged(TkxCustomGridTableItem* AItem, bool AVisible) {
  if (auto* column = dynamic_cast<TkxGridBandedColumn*>(AItem))
    if (TkxGridBandRow* row = column->Position() ? column->Position()->Row() : nullptr)
      row->RefreshVisibleItems();
  TkxGridTableView::ItemVisibilityChanged(AItem, AVisible);
}

void TkxGridBandedTableView::RefreshVisibleItemsList() {
  TkxGridTableView::RefreshVisibleItemsList();
  std::vector<TkxCustomGridTableItem*>& list = VisibleItemsList();
  // Left-fixed bands' columns first, then right-fixed, then the others; in a
  // kind by band, row and place. Rows and places are compared by their index
  // among all rows and columns: the same order as among the visible ones,
  // and right even while a row's visible list is being rebuilt.
  auto key = [](TkxCustomGridTableItem* AItem, int AOrder) {
    auto* column = static_cast<TkxGridBandedColumn*>(AItem);
    TkxGridBand* band = column->Band();
    TkxGridBandedColumnPosition* position = column->Position();
    const int kind = band->FixedKind() == fkLeft ? 0 : band->FixedKind() == fkRight ? 1 : 2;
    return std::make_tuple(kind, band->VisibleIndex(), position->RowIndex(), position->ColIndex(),
                           AOrder);
  };
  // The original place is kept beside each item as the last sort key, so items equal in all else
  // keep their order although std::sort is not stable.
  std::vector<std::pair<TkxCustomGridTableItem*, int>> order;
  for (size_t i = 0; i < list.size(); ++i)
    if (dynamic_cast<TkxGridBandedColumn*>(list[i]) &&
        static_cast<TkxGridBandedColumn*>(list[i])->Band())
      order.emplace_back(list[i], static_cast<int>(i));
  // Any item that is not a banded column with a band has no key. The list then stays in the
  // inherited order rather than losing items.
  if (order.size() != list.size()) return;
  // The band's visible index alone would not do: with a left band 0, a free band 1 and a right
  // band 2, the kinds 0, 2 and 1 come first and give left, right, free.
  std::sort(order.begin(), order.end(), [&key](const auto& a, const auto& b) {
    return key(a.first, a.second) < key(b.first, b.second);
  });
  for (size_t i = 0; i < order.size(); ++i) list[i] = order[i].first;
}

// Shifting the picture sideways works only if everything moves together. Fixed bands stay in
// place, and a background bitmap behind the bands or their headers rules it out as well.
bool TkxGridBandedTableView::CanOffsetHorz() {
  TkxGridBandedTableBackgroundBitmaps* bitmaps = GetBackgroundBitmaps();
  return TkxGridTableView::CanOffsetHorz() && bands_->FixedKinds().Empty() &&
         !bitmaps->GetBitmap(TkxGridBandedTableBackgroundBitmaps::BandBackground) &&
         !bitmaps->GetBitmap(TkxGridBandedTableBackgroundBitmaps::BandHeader);
}

TClass TkxGridBandedTableView::GetItemClass() { return &TkxGridBandedColumn::StaticClass(); }

TkxCustomGridOptionsClass TkxGridBandedTableView::GetOptionsCustomizeClass() {
  return &TkxGridBandedTableOptionsCustomize::StaticClass();
}

TkxGridViewHandlerClass TkxGridBandedTableView::GetControllerClass() {
  return &TkxGridBandedTableController::StaticClass();
}

TkxGridViewHandlerClass TkxGridBandedTableView::GetViewDataClass() {
  return &TkxGridBandedViewData::StaticClass();
}

TkxGridViewHandlerClass TkxGridBandedTableView::GetViewInfoClass() {
  return &TkxGridBandedTableViewInfo::StaticClass();
}

TkxCustomGridOptionsClass TkxGridBandedTableView::GetBackgroundBitmapsClass() {
  return &TkxGridBandedTableBackgroundBitmaps::StaticClass();
}

TkxCustomGridOptionsClass TkxGridBandedTableView::GetOptionsViewClass() {
  return &TkxGridBandedTableOptionsView::StaticClass();
}

TkxCustomStylesClass TkxGridBandedTableView::GetStylesClass() {
  return &TkxGridBandedTableViewStyles::StaticClass();
}

void TkxGridBandedTableView::GetStoredChildren(TStringList* AChildren) {
  // What a restored layout does not name stays where it is now.
  for (int i = 0; i < GetColumnCount(); ++i) GetColumn(i)->Position()->SaveParams();
  // The bands are listed ahead of the inherited children, since stored columns refer to them by
  // index.
  AChildren->AddObject(AnsiString(), bands_);
  TkxGridTableView::GetStoredChildren(AChildren);
}

void TkxGridBandedTableView::DoBandPosChanged(TkxGridBand* ABand) {
  if (OnBandPosChanged) OnBandPosChanged(this, ABand);
}

void TkxGridBandedTableView::DoBandSizeChanged(TkxGridBand* ABand) {
  if (OnBandSizeChanged) OnBandSizeChanged(this, ABand);
}

bool TkxGridBandedTableView::DoCustomDrawBandHeader(TkxCanvas* ACanvas,
                                                    TkxGridBandHeaderViewInfo* AViewInfo) {
  // Without a handler the result is false, meaning the header still has to be drawn in the default
  // way.
  bool done = false;
  if (OnCustomDrawBandHeader) OnCustomDrawBandHeader(this, ACanvas, AViewInfo, done);
  return done;
}

TkxGridBandedTableOptionsView* TkxGridBandedTableView::GetOptionsView() const {
  // The cast is unchecked and relies on GetOptionsViewClass. An override there has to return a
  // class derived from the banded options; the same goes for the customize options, styles and
  // bitmaps below.
  return static_cast<TkxGridBandedTableOptionsView*>(OptionsView());
}

TkxGridBandedTableOptionsCustomize* TkxGridBandedTableView::GetOptionsCustomize() const {
  return static_cast<TkxGridBandedTableOptionsCustomize*>(OptionsCustomize());
}

TkxGridBandedTableViewStyles* TkxGridBandedTableView::GetStyles() const {
  return static_cast<TkxGridBandedTableViewStyles*>(Styles());
}

TkxGridBandedTableBackgroundBitmaps* TkxGridBandedTableView::GetBackgroundBitmaps() const {
  return static_cast<TkxGridBandedTableBackgroundBitmaps*>(BackgroundBitmaps());
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeGridBandedTableView() {
  // The registry of views may be absent, so it is checked here and again at shutdown. The column
  // and style sheet classes are registered by name so that a form stream can create them.
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Register(&TkxGridBandedTableView::StaticClass(), "Banded Table");
  RegisterClass(&TkxGridBandedColumn::StaticClass());
  RegisterClass(&TkxGridBandedTableViewStyleSheet::StaticClass());
}

void FinalizeGridBandedTableView() {
  // Undoes the registrations in reverse order.
  UnRegisterClass(&TkxGridBandedTableViewStyleSheet::StaticClass());
  UnRegisterClass(&TkxGridBandedColumn::StaticClass());
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Unregister(&TkxGridBandedTableView::StaticClass());
}

KL_CLASS_IMPL(TkxGridBandRow)
KL_CLASS_IMPL(TkxGridBandRows)
KL_CLASS_IMPL(TkxGridBandOptions)
KL_CLASS_IMPL(TkxGridBandStyles)
KL_CLASS_IMPL(TkxGridBand)
KL_CLASS_IMPL(TkxGridBands)
KL_CLASS_IMPL(TkxGridBandedColumnPosition)
KL_CLASS_IMPL(TkxGridBandedColumnOptions)
KL_CLASS_IMPL(TkxGridBandedColumnStyles)
KL_CLASS_IMPL(TkxGridBandedColumn)
KL_CLASS_IMPL(TkxGridBandedTableOptionsView)
KL_CLASS_IMPL(TkxGridBandedTableOptionsCustomize)
KL_CLASS_IMPL(TkxGridBandedTableViewStyles)
KL_CLASS_IMPL(TkxGridBandedTableViewStyleSheet)
KL_CLASS_IMPL(TkxGridBandedTableBackgroundBitmaps)
KL_CLASS_IMPL(TkxGridBandedTableView)
