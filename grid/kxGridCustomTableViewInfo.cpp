/*
 * Lays out, hit-tests and paints the records of a table view, along with its navigator strip. The
 * view info creates a records view info, which builds record view infos on demand for the records
 * from the first visible one onward; cells sit inside those. A calculation runs records first,
 * then the base layout, then the navigator, while scrolling keeps the record view infos that stay
 * and builds only the missing ones. Mouse presses pass from cell to record and back, and handlers
 * on the way may destroy the view, so guards are checked after such calls. Painters read the
 * stored layout.
 */
#include "kxGridCustomTableViewInfo.h"

#include <algorithm>
#include <cstdlib>

#include "kxEditViewInfo.h"
#include "kxGridSite.h"
#include "kxGridTableHitTest.h"
#include "kxGridViewGuard.h"
#include "kxNavigator.h"

// ---------------------------------------------------------------------------
// Height cache

void TkxCustomGridTableViewInfoCacheItem::UnassignValues(bool AKeepMaster) {
  // The height measured for this record is dropped together with the base values, so the next
  // GetHeight of its record view info measures again instead of returning the old number.
  TkxCustomGridViewInfoCacheItem::UnassignValues(AKeepMaster);
  isHeightAssigned_ = false;
}

// Null when the owner belongs to some other kind of view or the view has no data, so callers have
// to test the result.
TkxCustomGridRecord* TkxCustomGridTableViewInfoCacheItem::GridRecord() const {
  auto* view = dynamic_cast<TkxCustomGridTableView*>(Owner->GridView());
  TkxCustomGridTableViewData* data = view ? view->TableViewData() : nullptr;
  return data ? data->GetRecordByIndex(Index) : nullptr;
}

TkxCustomGridViewInfoCacheItemClass TkxCustomGridTableViewInfoCache::GetItemClass() {
  return &TkxCustomGridTableViewInfoCacheItem::StaticClass();
}

// ---------------------------------------------------------------------------
// The view info

TkxCustomGridTableController* TkxCustomGridTableViewInfo::Controller() const {
  return GridView()->TableController();
}

void TkxCustomGridTableViewInfo::GetNavigatorRectInSite(TRect& R) {
  // The navigator takes the site's rectangle less the offset at its right end: a site from 0 to
  // 200 with an offset of 50 leaves 0 to 150 for the buttons. DrawNavigator paints the remaining
  // strip as part of the site.
  R = navigatorSiteViewInfo_ ? navigatorSiteViewInfo_->Bounds : TRect();
  R.Right -= GetNavigatorOffset();
}

void TkxCustomGridTableViewInfo::IncSearchingCellChanged() {
  // Forgets the cached search cell without repainting it; InvalidateIncSearchingCell is the
  // variant that also repaints.
  if (recordsViewInfo_) recordsViewInfo_->ResetIncSearchingCell();
}

int TkxCustomGridTableViewInfo::GetNavigatorOffset() {
  return GridView()->GetOptionsView()->NavigatorOffset();
}

TClass TkxCustomGridTableViewInfo::GetNavigatorSiteViewInfoClass() {
  return &TkxNavigatorSiteViewInfo::StaticClass();
}

void TkxCustomGridTableViewInfo::ScrollRecords(int ADelta) {
  if (recordsViewInfo_) recordsViewInfo_->Scroll(ADelta);
}

void TkxCustomGridTableViewInfo::OffsetRecords(int DX, int DY) {
  if (recordsViewInfo_) recordsViewInfo_->OffsetBounds(DX, DY);
}

void TkxCustomGridTableViewInfo::CalculateExpandButtonParams() {
  ExpandButtonOffset = 3;
  TkxCustomLookAndFeelPainterClass painter = GridView()->GetLookAndFeelPainter();
  // The area holds the button with the same gap on both sides: a 9 pixel button gives 9 + 2 * 3 =
  // 15. Without a painter the button counts as 0 and just the two gaps remain.
  ExpandButtonAreaWidth = (painter ? painter->ExpandButtonSize() : 0) + 2 * ExpandButtonOffset;
}

bool TkxCustomGridTableViewInfo::CanOffsetRecords(int ADelta) {
  return recordsViewInfo_ && recordsViewInfo_->CanOffset(ADelta);
}

// Moves the existing layout by whole records when ADelta is not 0, otherwise by DX and DY pixels.
// Whenever the layout cannot be moved, or there is no controller, everything is calculated anew.
void TkxCustomGridTableViewInfo::Scroll(int ADelta, int DX, int DY) {
  TkxCustomGridTableController* c = Controller();
  if (!(ADelta != 0 ? CanOffsetRecords(ADelta) : CanOffset()) || !c) {
    Recalculate();
    return;
  }
  // Paired with AfterViewInfoCalculate at the end, which is reached whether the partial
  // calculation succeeds or falls back to Recalculate. A return added between the two would break
  // the pair.
  c->BeforeViewInfoCalculate();
  // The cached search cell may lie in a record that is about to scroll out and be freed, so it has
  // to be looked up again afterwards.
  if (recordsViewInfo_) recordsViewInfo_->ResetIncSearchingCell();
  // The records scrolled in are laid out as in a calculation: a handler
  // that frees a column there leaves the view to be laid out whole.
  if (!CalculatePart([&] {
        if (ADelta != 0)
          ScrollRecords(ADelta);
        else
          OffsetRecords(DX, DY);
      }))
    Recalculate();
  c->AfterViewInfoCalculate();
}

void TkxCustomGridTableViewInfo::CreateViewInfos() {
  TkxCustomGridViewInfo::CreateViewInfos();
  navigatorSiteViewInfo_ = Create<TkxNavigatorSiteViewInfo>(this);
  // The navigator view info may have survived a recreation, see DestroyViewInfos; it is created
  // just when none is left, otherwise the kept one would be overwritten and leaked.
  if (!navigatorViewInfo_ && GetNavigatorViewInfoClass())
    navigatorViewInfo_ = Create<TkxNavigatorViewInfo>(static_cast<IkxNavigatorOwner*>(this), true);
  // A null class means the view shows no records part. That is why the methods here test
  // recordsViewInfo_ before using it.
  if (TClass c = GetRecordsViewInfoClass())
    recordsViewInfo_ =
        static_cast<TkxCustomGridRecordsViewInfoClass>(c)->CreateRecordsViewInfo(this);
}

void TkxCustomGridTableViewInfo::DestroyViewInfos(bool AIsRecreating) {
  FreeAndNil(recordsViewInfo_);
  // On a recreation with KeepNavigatorViewInfo set the navigator stays alive for CreateViewInfos
  // to pick up. On final destruction it is freed whatever the flag says.
  if (!(AIsRecreating && KeepNavigatorViewInfo)) FreeAndNil(navigatorViewInfo_);
  FreeAndNil(navigatorSiteViewInfo_);
  TkxCustomGridViewInfo::DestroyViewInfos(AIsRecreating);
}

// An internal-use view info does not ask the controller for the pending edit check, since it is
// not the layout the user is editing in; the top record check carries no such condition.
void TkxCustomGridTableViewInfo::AfterCalculating() {
  TkxCustomGridViewInfo::AfterCalculating();
  TkxCustomGridTableController* c = Controller();
  if (!c) return;
  if (CanScrollOptimized()) c->CheckTopRecordIndexSuppressingGridMode();
  if (!IsInternalUse()) c->SetEditCheckPending(true);
}

void TkxCustomGridTableViewInfo::Calculate() {
  // Has to come before the records: a record's CalculateExpandButtonBounds reads
  // ExpandButtonOffset while it is being laid out.
  CalculateExpandButtonParams();
  if (recordsViewInfo_) recordsViewInfo_->MainCalculate();
  TkxCustomGridViewInfo::Calculate();
  CalculateNavigator();
}

TkxCustomGridHitTest* TkxCustomGridTableViewInfo::GetHitTest(const TPoint& P) {
  // Records are asked just for points inside the records area, so a part of a record that reaches
  // beyond it does not catch the mouse. The navigator site comes next, and the base class answers
  // for whatever neither of them claims.
  TRect area;
  GetRecordsAreaBounds(area);
  if (recordsViewInfo_ && area.Contains(P))
    if (TkxCustomGridHitTest* test = recordsViewInfo_->GetHitTest(P)) return test;
  if (ShowsNavigatorSite())
    if (TkxCustomGridHitTest* test = navigatorSiteViewInfo_->GetHitTest(P)) return test;
  return TkxCustomGridViewInfo::GetHitTest(P);
}

int TkxCustomGridTableViewInfo::GetFirstRecordIndex() {
  // -1 means no explicit first record was set. The controller's top record is used then, or 0
  // without a controller, passed through GetFirstRecordIndexFor.
  if (FirstRecordIndex != -1) return FirstRecordIndex;
  TkxCustomGridTableController* c = Controller();
  return GetFirstRecordIndexFor(c ? c->TopRecordIndex() : 0);
}

int TkxCustomGridTableViewInfo::VisibleRecordCount() const {
  return recordsViewInfo_ ? recordsViewInfo_->VisibleCount : 0;
}

// ---------------------------------------------------------------------------
// Records view info

TkxCustomGridRecordsViewInfo* TkxCustomGridRecordsViewInfoMeta::CreateRecordsViewInfo(
    TkxCustomGridTableViewInfo*) const {
  // Reached when a view names a records class whose meta class does not supply its own creation
  // method.
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxCustomGridRecordsViewInfo::~TkxCustomGridRecordsViewInfo() { Clear(); }

// Slots may be null because Items grows the list past records nobody has asked for yet. The search
// cell flag is cleared too, since the cached pointer may refer to a cell of a record freed here.
void TkxCustomGridRecordsViewInfo::Clear() {
  for (TkxCustomGridRecordViewInfo* item : items_)
    if (item) item->Free();
  items_.clear();
  incSearchingCellValid_ = false;
}

void TkxCustomGridRecordsViewInfo::AfterCalculate() {
  TkxCustomGridTableView* view = GridView();
  // Closes the BeginRecordsCalculation made for the same items in BeforeCalculate; MainCalculate
  // runs the two around CalculateBounds. The calls have to stay balanced, so the item list must
  // not change in between.
  for (int i = 0; i < view->ItemCount(); ++i) view->Items(i)->EndRecordsCalculation();
  if (!viewInfo_->IsInternalUse())
    if (TkxCustomGridTableController* c = Controller())
      c->EditingController()->AfterViewInfoCalculate();
}

void TkxCustomGridRecordsViewInfo::BeforeCalculate() {
  // Fetched once per calculation and kept: HasBackgroundBitmap and the painter's CanScroll read
  // this field rather than asking the view again.
  BackgroundBitmap = GetBackgroundBitmap();
  // An internal-use calculation leaves the editing controller alone, so it does not disturb an
  // editor open in the visible view. AfterCalculate repeats the same condition to keep the calls
  // paired.
  if (!viewInfo_->IsInternalUse())
    if (TkxCustomGridTableController* c = Controller())
      c->EditingController()->BeforeViewInfoCalculate();
  TkxCustomGridTableView* view = GridView();
  for (int i = 0; i < view->ItemCount(); ++i) view->Items(i)->BeginRecordsCalculation();
}

// The order matters: the cached cell is repainted first, to remove its old highlight, and
// forgotten afterwards. Resetting first would make the lookup find the new cell and leave the old
// one unpainted.
void TkxCustomGridRecordsViewInfo::InvalidateIncSearchingCell() {
  if (TkxGridTableDataCellViewInfo* cell = GetIncSearchingCell()) cell->Invalidate();
  ResetIncSearchingCell();
}

// Looks the cell up once and keeps the answer, including a null one; incSearchingCellValid_ tells
// "no such cell" from "not looked up yet". The cell is the focused one of the item being searched,
// or null when no search is running.
TkxGridTableDataCellViewInfo* TkxCustomGridRecordsViewInfo::GetIncSearchingCell() {
  if (incSearchingCellValid_) return incSearchingCell_;
  incSearchingCell_ = nullptr;
  TkxCustomDataController* dc = GridView()->DataController();
  if (dc && dc->Search() && dc->Search()->GetSearching()) {
    // The search may name no item, or one outside the view's list, and then there is no cell to
    // highlight.
    int index = dc->Search()->GetItemIndex();
    if (index >= 0 && index < GridView()->ItemCount())
      incSearchingCell_ = GridView()->Items(index)->GetFocusedCellViewInfo();
  }
  incSearchingCellValid_ = true;
  return incSearchingCell_;
}

bool TkxCustomGridRecordsViewInfo::GetCellAutoHeight() {
  return GridView()->GetOptionsView()->CellAutoHeight();
}

TBitmap* TkxCustomGridRecordsViewInfo::GetBackgroundBitmap() {
  TkxCustomGridTableBackgroundBitmaps* bitmaps = GridView()->GetBackgroundBitmaps();
  return bitmaps ? bitmaps->GetBitmap(TkxCustomGridTableBackgroundBitmaps::Content) : nullptr;
}

void TkxCustomGridRecordsViewInfo::BeforeRecalculation() {
  for (TkxCustomGridRecordViewInfo* item : items_)
    if (item) item->BeforeRecalculation();
}

void TkxCustomGridRecordsViewInfo::Recalculate(bool Value) {
  (void)Value;
  for (TkxCustomGridRecordViewInfo* item : items_)
    if (item) item->Recalculate();
}

TClass TkxCustomGridRecordsViewInfo::GetPainterClass() {
  return &TkxCustomGridRecordsPainter::StaticClass();
}

// A scroll can reuse the layout just when at least one record stays. With 5 items a step of 4
// keeps one, while a step of 5 replaces all of them and is left to a full calculation.
bool TkxCustomGridRecordsViewInfo::CanOffset(int ADelta) {
  return !items_.empty() && std::abs(ADelta) < ItemCount();
}

TkxCustomGridHitTest* TkxCustomGridRecordsViewInfo::GetHitTest(const TPoint& P) {
  // The first record that returns a hit test wins, in list order.
  for (TkxCustomGridRecordViewInfo* item : items_)
    if (item)
      if (TkxCustomGridHitTest* test = item->GetHitTest(P)) return test;
  return nullptr;
}

TkxCustomGridRecordViewInfo* TkxCustomGridRecordsViewInfo::GetRealItem(TkxCustomGridRecord* ARecord,
                                                                       int ARecordIndex) {
  (void)ARecord;
  // Translates the record index to a position in the list first, so a record outside the laid out
  // range gives null rather than a newly created view info.
  int index = GetVisibleIndex(ARecordIndex);
  return index == -1 ? nullptr : Items(GetRealIndex(index));
}

void TkxCustomGridRecordsViewInfo::MainCalculate() {
  BeforeCalculate();
  CalculateBounds();
  AfterCalculate();
}

// Turns a list position into a record index. With the first record at 10, position 3 is record 13
// when calculating down and record 7 when calculating up. GetVisibleIndex is the inverse and has
// to change along with it.
int TkxCustomGridRecordsViewInfo::RecordIndexAt(int AIndex) {
  int first = viewInfo_->GetFirstRecordIndex();
  return viewInfo_->CalculateDown ? first + AIndex : first - AIndex;
}

// Returns the view info at a list position, creating it on first use. Null comes back for a
// position outside 0 to MaxCount() - 1, for a missing record and for a record without a view info
// class, so callers test the result.
TkxCustomGridRecordViewInfo* TkxCustomGridRecordsViewInfo::Items(int AIndex) {
  if (AIndex < 0 || AIndex >= MaxCount()) return nullptr;
  // Growing fills the gap with nulls: asking for position 7 in a list of 5 makes it 8 long, with 5
  // and 6 empty. This also raises ItemCount, which a loop running up to it will see.
  if (AIndex >= ItemCount()) items_.resize(AIndex + 1, nullptr);
  TkxCustomGridRecordViewInfo*& item = items_[AIndex];
  // A view info that has lost its record is of no use for this position; it is freed, and the code
  // below builds one for the record now found there.
  if (item && !item->GridRecord()) FreeAndNil(item);
  if (!item) {
    TkxCustomGridTableViewData* data = GridView()->TableViewData();
    TkxCustomGridRecord* record = data ? data->GetRecordByIndex(RecordIndexAt(AIndex)) : nullptr;
    if (!record) return nullptr;
    TClass c = record->GetViewInfoClass();
    if (!c) return nullptr;
    item = static_cast<TkxCustomGridRecordViewInfoClass>(c)->CreateRecordViewInfo(this, record);
  }
  return item;
}

int TkxCustomGridRecordsViewInfo::GetVisibleIndex(int ARecordIndex) {
  int first = viewInfo_->GetFirstRecordIndex();
  int index = viewInfo_->CalculateDown ? ARecordIndex - first : first - ARecordIndex;
  // -1 covers records before the first one as well as those beyond the laid out items, even if
  // they exist in the data.
  return index >= 0 && index < ItemCount() ? index : -1;
}

// The number of records that can follow the first one in the layout direction. With 100 records
// and the first at 10 that is 90 going down, records 10 to 99, but 11 going up, records 10 to 0.
int TkxCustomGridRecordsViewInfo::MaxCount() {
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  int first = viewInfo_->GetFirstRecordIndex();
  if (!data || first < 0 || data->RecordCount() == 0) return 0;
  return viewInfo_->CalculateDown ? data->RecordCount() - first : first + 1;
}

void TkxCustomGridRecordsViewInfo::Paint() {
  auto* painterClass = static_cast<const TkxCustomGridRecordsPainterMeta*>(GetPainterClass());
  // The painter lives for this one call; the guard below frees it even if painting throws.
  TkxCustomGridRecordsPainter* painter = painterClass->CreatePainter(viewInfo_->GetCanvas(), this);
  struct TFree {
    TkxCustomGridRecordsPainter* p;
    ~TFree() { p->Free(); }
  } guard{painter};
  painter->Paint();
}

// Shifts the list by ADelta records, moves those that stay and calculates those that come in. From
// A B C D E, a delta of 2 leaves C D E for later growth, while -2 gives two empty slots followed
// by A B C.
void TkxCustomGridRecordsViewInfo::Scroll(int ADelta) {
  PixelScrollOffset = 0;
  if (ADelta == 0) return;
  int count = ItemCount();
  // Limited to the list's length, so the loop and the erase below stay in range even for a larger
  // step.
  int shift = std::min(std::abs(ADelta), count);
  // Taken before the list changes when scrolling forward, while the leaving records are still at
  // the front. Scrolling back asks later, once the empty slots for the incoming records are in
  // place.
  if (ADelta > 0) PixelScrollOffset = GetItemPixelScrollSize(ADelta);
  // The records that leave.
  for (int i = 0; i < shift; ++i) {
    // Forward the leaving records are taken from the front, backward from the end: with 5 items
    // and a delta of -2 these are positions 4 and 3, the two that the resize below then cuts off.
    int index = ADelta > 0 ? i : count - 1 - i;
    if (items_[index]) FreeAndNil(items_[index]);
  }
  // The ones that stay move to their new positions.
  if (ADelta > 0)
    items_.erase(items_.begin(), items_.begin() + shift);
  else
    items_.insert(items_.begin(), shift, nullptr), items_.resize(count);
  // The survivors keep their calculated layout and are merely moved, which is what makes a scroll
  // cheaper than a full calculation.
  if (ADelta > 0)
    for (int i = 0; i < ItemCount(); ++i)
      if (items_[i]) OffsetItem(i, -PixelScrollOffset);
  // Near the end of the data fewer records may follow the new first one than the list holds: with
  // 20 records and the first at 17, calculating down, just 3 positions remain valid.
  if (ItemCount() > MaxCount()) items_.resize(MaxCount());
  if (ADelta < 0) {
    PixelScrollOffset = GetItemPixelScrollSize(ADelta);
    // Positions below shift are the empty slots for the incoming records, so moving starts at the
    // first survivor.
    for (int i = shift; i < ItemCount(); ++i)
      if (items_[i]) OffsetItem(i, -PixelScrollOffset);
  }
  Calculate();
  // Items creates the view infos still missing. Those that already have a layout were moved above
  // and are skipped, so just the new ones are placed at the bounds of their position.
  for (int i = 0; i < ItemCount(); ++i)
    if (TkxCustomGridRecordViewInfo* item = Items(i))
      if (!item->Calculated()) item->Calculate(GetItemLeftBound(i), GetItemTopBound(i));
}

void TkxCustomGridRecordsViewInfo::OffsetBounds(int DX, int DY) {
  Bounds = TRect(Bounds.Left + DX, Bounds.Top + DY, Bounds.Right + DX, Bounds.Bottom + DY);
  for (TkxCustomGridRecordViewInfo* item : items_)
    if (item) item->Offset(DX, DY);
}

TkxCustomGridRecordsPainter* TkxCustomGridRecordsPainterMeta::CreatePainter(
    TkxCanvas* ACanvas, TkxCustomGridRecordsViewInfo* AViewInfo) const {
  return ::Create<TkxCustomGridRecordsPainter>(ACanvas, AViewInfo);
}

void TkxCustomGridRecordsPainter::Paint() {
  // Goes through Items rather than the raw list, so an empty slot gets its view info here if its
  // record exists. Records that are not visible are skipped.
  for (int i = 0; i < viewInfo_->ItemCount(); ++i)
    if (TkxCustomGridRecordViewInfo* item = viewInfo_->Items(i))
      if (item->GetVisible()) item->Paint(canvas_);
}

// ---------------------------------------------------------------------------
// Record view info

TkxCustomGridRecordViewInfo* TkxCustomGridRecordViewInfoMeta::CreateRecordViewInfo(
    TkxCustomGridRecordsViewInfo*, TkxCustomGridRecord*) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxCustomGridRecordViewInfo::TkxCustomGridRecordViewInfo(
    TkxCustomGridRecordsViewInfo* ARecordsViewInfo, TkxCustomGridRecord* ARecord)
    : TkxCustomGridViewCellViewInfo(ARecordsViewInfo->GridViewInfo()),
      recordsViewInfo_(ARecordsViewInfo),
      record_(ARecord) {
  // The first view info made for a record registers itself as the record's own; a later one finds
  // the place taken and stays secondary, leaving the record's link alone.
  if (!record_) return;
  isSecondary_ = record_->ViewInfo() != nullptr;
  if (!isSecondary_) record_->SetViewInfo(this);
}

TkxCustomGridRecordViewInfo::~TkxCustomGridRecordViewInfo() {
  // Just the registered view info clears the link. A secondary one must not, or the record would
  // lose its real view info while that still exists.
  if (record_ && record_->ViewInfo() == this) record_->SetViewInfo(nullptr);
}

void TkxCustomGridRecordViewInfo::CalculateExpandButtonBounds(TRect& R) {
  if (Bounds.IsEmpty()) {
    R = TRect();
    return;
  }
  TkxCustomLookAndFeelPainterClass painter = TableView()->GetLookAndFeelPainter();
  int size = painter ? painter->ExpandButtonSize() : 0;
  R.Left = Bounds.Left + recordsViewInfo_->GridViewInfo()->ExpandButtonOffset;
  R.Right = R.Left + size;
  // Centred vertically with integer division: a record from 20 to 40 and a button of 9 give (60 -
  // 9) / 2 = 25 as top and 34 as bottom.
  R.Top = (Bounds.Top + Bounds.Bottom - size) / 2;
  R.Bottom = R.Top + size;
}

bool TkxCustomGridRecordViewInfo::CalculateSelected() {
  return record_ && TableView()->DrawRecordSelected(record_);
}

// Evaluated on the first request and then kept; Calculate clears the flag, so a new layout asks
// the view again.
bool TkxCustomGridRecordViewInfo::Selected() {
  if (!selectedCalculated_) {
    selected_ = CalculateSelected();
    selectedCalculated_ = true;
  }
  return selected_;
}

bool TkxCustomGridRecordViewInfo::HasBackgroundBitmap() {
  return recordsViewInfo_->BackgroundBitmap != nullptr;
}

bool TkxCustomGridRecordViewInfo::GetHideFocusRect() {
  return TableView()->GetOptionsSelection()->HideFocusRect();
}

bool TkxCustomGridRecordViewInfo::GetInvertSelect() {
  return TableView()->GetOptionsSelection()->InvertSelect();
}

bool TkxCustomGridRecordViewInfo::HitTestAllowsSelection(TkxCustomGridHitTest* AHitTest) {
  auto* test = dynamic_cast<TkxGridRecordHitTest*>(AHitTest);
  return test && test->AllowsSelection();
}

// Returns whether the view is still there after focusing, not whether the focus moved. On false
// the caller must not touch this object any more.
bool TkxCustomGridRecordViewInfo::FocusRecord(TkxCustomGridHitTest* AHitTest) {
  (void)AHitTest;
  TkxGridViewGuard guard(TableView());
  TkxCustomGridTableController* c = TableView()->TableController();
  if (c && record_) c->SetFocusedRecord(record_);
  return guard.Alive();
}

// Without an item the whole record is to be repainted, otherwise just the cell of that item.
TRect TkxCustomGridRecordViewInfo::GetUpdateBounds(TkxCustomGridTableItem* AItem) {
  if (!AItem) return Bounds;
  TRect R;
  GetCellBoundsForItem(AItem, R);
  return R;
}

void TkxCustomGridRecordViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  // Cleared first and set again at the very end, so a record whose calculation is cut short by an
  // exception does not pass for laid out.
  calculated_ = false;
  selectedCalculated_ = false;
  // -1 stands for "use the record's own height", taken from the cache or measured.
  if (AHeight == -1) AHeight = GetHeight();
  TkxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  expanded_ = record_ && record_->Expanded();
  // A record that cannot expand gets an empty rectangle, which keeps the button from being
  // painted. GetHitTest asks GetExpandable itself before testing the button.
  if (record_ && record_->GetExpandable())
    CalculateExpandButtonBounds(ExpandButtonBounds);
  else
    ExpandButtonBounds = TRect();
  calculated_ = true;
}

// Measures a record once and keeps the height in the view's cache under the record's index.
// Without a usable cache entry the height is measured on each call and not stored.
int TkxCustomGridRecordViewInfo::GetHeight() {
  auto* cache = dynamic_cast<TkxCustomGridViewInfoCache*>(TableView()->ViewInfoCache());
  // The range is checked because the record's index need not fit the cache: a negative index or
  // one at or past its count is measured directly.
  if (!cache || !record_ || record_->Index() >= cache->Count() || record_->Index() < 0)
    return CalculateHeight();
  auto* item = dynamic_cast<TkxCustomGridTableViewInfoCacheItem*>(cache->GetItem(record_->Index()));
  if (!item) return CalculateHeight();
  if (!item->IsHeightAssigned()) item->SetHeight(CalculateHeight());
  return item->Height();
}

TClass TkxCustomGridRecordViewInfo::GetHitTestClass() {
  return &TkxGridRecordHitTest::StaticClass();
}

TkxCustomGridHitTest* TkxCustomGridRecordViewInfo::GetHitTest(const TPoint& P) {
  // The button is tested before the record itself, since it lies within the record's bounds and
  // would otherwise be reported as a plain record hit.
  if (record_ && record_->GetExpandable() && ExpandButtonBounds.Contains(P)) {
    auto* test = TkxCustomGridHitTest::Instance<TkxGridExpandButtonHitTest>(P);
    InitHitTest(test);
    test->GridView = TableView();
    test->SetHitRecord(record_);
    return test;
  }
  if (!Bounds.Contains(P)) return nullptr;
  TkxCustomGridHitTest* test = TkxCustomGridViewCellViewInfo::GetHitTest(P);
  if (auto* r = dynamic_cast<TkxGridRecordHitTest*>(test)) r->SetHitRecord(record_);
  return test;
}

bool TkxCustomGridRecordViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                            TShiftState AShift) {
  bool handled = TkxCustomGridViewCellViewInfo::MouseDown(AHitTest, AButton, AShift);
  if (!handled && AButton == mbLeft && dynamic_cast<TkxGridExpandButtonHitTest*>(AHitTest) &&
      record_) {
    // After this call the method reads no member: handled is set, which short-circuits the test
    // below, and a local value is returned. Keep it so, as expanding changes the view's records.
    record_->SetExpanded(!record_->Expanded());
    handled = true;
  }
  // A view destroyed while the record is focused consumes the press.
  if (!handled && AButton != mbMiddle && HitTestAllowsSelection(AHitTest))
    handled = !FocusRecord(AHitTest);
  return handled;
}

bool TkxCustomGridRecordViewInfo::IsFullyVisible() {
  // Looks at top and bottom only; a record that reaches beyond the area sideways still counts as
  // fully visible.
  TRect area = recordsViewInfo_->Bounds;
  return !Bounds.IsEmpty() && Bounds.Top >= area.Top && Bounds.Bottom <= area.Bottom;
}

// ---------------------------------------------------------------------------
// Cells

TkxGridTableCellViewInfo::TkxGridTableCellViewInfo(TkxCustomGridRecordViewInfo* ARecordViewInfo)
    : TkxCustomGridViewCellViewInfo(ARecordViewInfo->GridViewInfo()),
      recordViewInfo_(ARecordViewInfo) {}

TkxCustomGridTableController* TkxGridTableCellViewInfo::TableController() const {
  return TableView()->TableController();
}

TkxCustomGridTableView* TkxGridTableCellViewInfo::TableView() const {
  return recordViewInfo_->TableView();
}

bool TkxGridTableCellViewInfo::CalculateSelected() {
  TkxCustomGridRecord* r = GetGridRecord();
  return r && TableView()->DrawDataCellSelected(r, nullptr, this, true);
}

bool TkxGridTableCellViewInfo::GetSelected() {
  if (!selectedCalculated_) {
    selected_ = CalculateSelected();
    selectedCalculated_ = true;
  }
  return selected_;
}

// Clears the lazily evaluated selection along with the base state, so the next GetSelected asks
// the view again.
void TkxGridTableCellViewInfo::ResetCalculated() {
  TkxCustomGridViewCellViewInfo::ResetCalculated();
  selectedCalculated_ = false;
}

TClass TkxGridTableCellViewInfo::GetHitTestClass() { return &TkxGridRecordHitTest::StaticClass(); }

void TkxGridTableCellViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* test = dynamic_cast<TkxGridRecordHitTest*>(AHitTest))
    test->SetHitRecord(GetGridRecord());
}

bool TkxGridTableCellViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                         TShiftState AShift) {
  TkxGridViewGuard guard(TableView(), this);
  // The record goes first, so that it is focused before the cell reacts. Its handlers may destroy
  // the view or this cell; the press is then reported as handled and no member is touched.
  bool handled = recordViewInfo_->MouseDown(AHitTest, AButton, AShift);
  if (!guard.Alive()) return true;
  if (!handled) handled = TkxCustomGridViewCellViewInfo::MouseDown(AHitTest, AButton, AShift);
  return handled;
}

TkxGridTableDataCellViewInfo::TkxGridTableDataCellViewInfo(
    TkxCustomGridRecordViewInfo* ARecordViewInfo, TkxCustomGridTableItem* AItem)
    : TkxGridTableCellViewInfo(ARecordViewInfo), item_(AItem) {
  // The cell registers with its item and acquires the item's edit style; the destructor gives both
  // back. The properties are asked for per record, so cells of one item may differ in them.
  if (item_) {
    item_->AddCellViewInfo(this);
    style_ = item_->AcquireEditStyle();
    properties_ = item_->GetProperties(GetGridRecord());
  }
}

TkxGridTableDataCellViewInfo::~TkxGridTableDataCellViewInfo() {
  // The item may be gone before the cell, in which case there is nothing to give back to.
  if (item_) {
    item_->ReleaseEditStyle();
    item_->RemoveCellViewInfo(this);
  }
  // The edit view data is freed only if this cell owns it, whereas the edit view info is freed
  // whenever there is one.
  if (editViewData_ && isEditViewDataOwned_) editViewData_->Free();
  if (editViewInfo_) editViewInfo_->Free();
}

// Tells whether a press should reach the editor at once: either the item shows its buttons for
// this record, or its properties track the mouse permanently and the cell is focused or the view
// opens editors immediately.
bool TkxGridTableDataCellViewInfo::IsImmediateMouseTarget() {
  if (!item_) return false;
  TkxCustomGridRecord* r = GetGridRecord();
  return item_->ShowButtons(r && r->IsFocused()) ||
         (item_->PropertiesSupport(esoAlwaysHotTrack) &&
          (TableView()->OptionsBehavior()->ImmediateEditor() || GetFocused()));
}

void TkxGridTableDataCellViewInfo::GetDisplayValue(Variant& AValue) {
  TkxCustomGridRecord* r = GetGridRecord();
  if (!r || !item_) {
    AValue = Unassigned();
    return;
  }
  // The properties decide what the cell shows: a source other than 0 takes the record's display
  // text, while 0 or missing properties take the raw value.
  if (properties_ && properties_->GetEditValueSource(false) != 0) {
    AnsiString text;
    r->GetDisplayText(item_->Index(), text);
    AValue = text;
  } else {
    AValue = r->GetValue(item_->Index());
  }
}

void TkxGridTableDataCellViewInfo::GetEditBounds(TRect& R) {
  R = GetContentBounds();
  // One pixel is left free on each side: content from 10 to 110 gives an editor from 11 to 109.
  // With clipping on and a records area ending at 100, the right side becomes 100; left and top
  // are not clipped.
  R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  if (item_ && item_->ClipsEditToView()) {
    TRect area;
    static_cast<TkxCustomGridTableViewInfo*>(GridViewInfo())->GetRecordsAreaBounds(area);
    R.Right = std::min(R.Right, area.Right);
    R.Bottom = std::min(R.Bottom, area.Bottom);
  }
}

int TkxGridTableDataCellViewInfo::GetMaxLineCount() {
  return TableView()->GetOptionsView()->CellTextMaxLineCount();
}

void TkxGridTableDataCellViewInfo::GetRecordValue(Variant& AValue) {
  TkxCustomGridRecord* r = GetGridRecord();
  AValue = r && item_ ? r->GetValue(item_->Index()) : Unassigned();
}

bool TkxGridTableDataCellViewInfo::IsIncSearchingCell() {
  auto* vi = static_cast<TkxCustomGridTableViewInfo*>(GridViewInfo());
  return vi->RecordsViewInfo() && vi->RecordsViewInfo()->GetIncSearchingCell() == this;
}

void TkxGridTableDataCellViewInfo::InitStyle() {
  if (!item_ || !style_) return;
  TkxCustomGridRecord* r = GetGridRecord();
  item_->InitStyle(style_, Params, r && r->GetFocusedDrawn());
}

void TkxGridTableDataCellViewInfo::InvalidateContent(bool ARecalculate) {
  if (ARecalculate) Recalculate();
  Invalidate();
}

TClass TkxGridTableDataCellViewInfo::GetHitTestClass() {
  return &TkxGridRecordCellHitTest::StaticClass();
}

namespace {
bool IsPlainLeft(TMouseButton AButton, TShiftState AShift) {
  return AButton == mbLeft && !AShift.Contains(ssShift) && !AShift.Contains(ssCtrl);
}
}  // namespace

bool TkxGridTableDataCellViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                             TShiftState AShift) {
  // Stored before the inherited handling, which focuses the record. MouseUp uses it to tell a
  // click on an already focused cell from the click that focused it.
  wasFocusedOnMouseDown_ = GetFocused();
  TkxCustomGridTableView* view = TableView();
  TkxGridViewGuard guard(view, this);
  bool handled = TkxGridTableCellViewInfo::MouseDown(AHitTest, AButton, AShift);
  // The item is tested as well as the guard, since a handler may have removed it from under a
  // living cell.
  if (!guard.Alive() || !item_) return true;
  TkxCustomGridTableController* c = TableController();
  // The item takes the focus just when the press has really focused this record; if the focus
  // stayed elsewhere, the focused item does not change either.
  if (GetGridRecord() && GetGridRecord()->IsFocused() && item_->CanFocus())
    c->SetFocusedItem(item_);
  if (!guard.Alive() || !item_) return true;
  // Opens the editor on the press and passes it the position, so that a click on an editor button
  // acts right away. Shift and Ctrl are left out, as they belong to selecting.
  if (IsImmediateMouseTarget() && GetFocused() && IsPlainLeft(AButton, AShift)) {
    c->EditingController()->ShowEditByMouse(AHitTest->Pos().X, AHitTest->Pos().Y, AShift);
    handled = true;
  }
  return handled;
}

bool TkxGridTableDataCellViewInfo::MouseUp(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                           TShiftState AShift) {
  TkxCustomGridTableView* view = TableView();
  TkxGridViewGuard guard(view);
  bool handled = TkxGridTableCellViewInfo::MouseUp(AHitTest, AButton, AShift);
  if (!guard.Alive()) return true;
  // A release counts as a click just for the plain left button on a focused cell; anything else
  // keeps the inherited result.
  if (!item_ || !GetFocused() || !IsPlainLeft(AButton, AShift)) return handled;
  // The click handler may free the view (and this cell with it) or the item.
  if (view->DoCellClick(this, AButton, AShift) || !guard.Alive() || !item_) return true;
  // The editor is already open in this cell, so the click is consumed without starting it a second
  // time.
  if (IsEditingCell()) return true;
  TkxCustomGridTableController* c = TableController();
  // With immediate editing the first click opens the editor. Otherwise the cell must have had the
  // focus before the press, and the editor starts by timer, which leaves room for a double click;
  // the second click of a double click starts nothing.
  if (view->OptionsBehavior()->ImmediateEditor())
    c->EditingController()->ShowEditByMouse(AHitTest->Pos().X, AHitTest->Pos().Y, AShift);
  else if (wasFocusedOnMouseDown_ && !c->IsDblClick())
    c->EditingController()->StartEditingByTimer(item_);
  return true;
}

void TkxGridTableDataCellViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  TkxGridTableCellViewInfo::InitHitTest(AHitTest);
  if (auto* test = dynamic_cast<TkxGridRecordCellHitTest*>(AHitTest)) test->Item = item_;
}

bool TkxGridTableDataCellViewInfo::GetShowEndEllipsis() {
  return TableView()->GetOptionsView()->CellEndEllipsis();
}

bool TkxGridTableDataCellViewInfo::CalculateSelected() {
  TkxCustomGridRecord* r = GetGridRecord();
  return r && TableView()->DrawDataCellSelected(r, item_, this, true);
}

bool TkxGridTableDataCellViewInfo::HasCustomDraw() {
  return (item_ && static_cast<bool>(item_->OnCustomDrawCell)) || TableView()->HasCustomDrawCell();
}

// Focused means more than the focused item in the focused record: the item must also name this
// very cell as its focused one, so a second view info of the same cell does not count.
bool TkxGridTableDataCellViewInfo::GetFocused() {
  TkxCustomGridTableController* c = TableController();
  TkxCustomGridRecord* r = GetGridRecord();
  return c && item_ && c->FocusedItem() == item_ && r && r->GetFocusedDrawn() &&
         item_->GetFocusedCellViewInfo() == this;
}

// GetFocused goes first because it also proves that item_ is not null.
bool TkxGridTableDataCellViewInfo::IsEditingCell() { return GetFocused() && item_->Editing(); }

// ---------------------------------------------------------------------------
// Navigator site

int TkxNavigatorSiteViewInfo::CalculateWidth() { return viewInfo_->GetNavigatorSiteWidth(); }

TClass TkxNavigatorSiteViewInfo::GetHitTestClass() {
  return &TkxGridNavigatorHitTest::StaticClass();
}

bool TkxNavigatorSiteViewInfo::GetVisible() {
  return viewInfo_->GridView()->GetOptionsView()->Navigator();
}

TkxCustomGridCellPainterClass TkxNavigatorSiteViewInfo::GetPainterClass() {
  return &TkxNavigatorSitePainter::StaticClass();
}

// The navigator's view info takes the mouse.
bool TkxNavigatorSiteViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                         TShiftState AShift) {
  (void)AButton, (void)AShift;
  if (TkxNavigatorViewInfo* navigator = viewInfo_->GetNavigatorViewInfo())
    navigator->NavigatorMouseDown(AHitTest->Pos().X, AHitTest->Pos().Y);
  // The press is consumed even without a navigator, so a click on the site does not fall through
  // to the view.
  return true;
}

bool TkxNavigatorSiteViewInfo::MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState AShift) {
  (void)AShift;
  if (TkxNavigatorViewInfo* navigator = viewInfo_->GetNavigatorViewInfo())
    navigator->NavigatorMouseMove(AHitTest->Pos().X, AHitTest->Pos().Y);
  // Leaving the site is told as a move off the buttons.
  if (TkxControl* control = GetControl()) StartMouseTracking(control, Bounds, this);
  return true;
}

bool TkxNavigatorSiteViewInfo::MouseUp(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                       TShiftState AShift) {
  (void)AHitTest, (void)AButton, (void)AShift;
  if (TkxNavigatorViewInfo* navigator = viewInfo_->GetNavigatorViewInfo())
    navigator->NavigatorMouseUp();
  return true;
}

// The position -1, -1 lies off all buttons, so the navigator drops any hot state that the last
// move left.
void TkxNavigatorSiteViewInfo::MouseLeave() {
  TkxCustomGridViewCellViewInfo::MouseLeave();
  if (TkxNavigatorViewInfo* navigator = viewInfo_->GetNavigatorViewInfo())
    navigator->NavigatorMouseMove(-1, -1);
}

// ---------------------------------------------------------------------------
// Painters

void TkxCustomGridRecordPainter::DrawExpandButton() {
  TkxCustomGridRecordViewInfo* info = RecordViewInfo();
  // Empty for records that cannot expand, see the record's Calculate.
  if (info->ExpandButtonBounds.IsEmpty()) return;
  if (TkxCustomLookAndFeelPainterClass p = info->TableView()->GetLookAndFeelPainter())
    p->PaintExpandButton(Canvas(), info->ExpandButtonBounds, clDefault, clDefault,
                         info->Expanded());
}

void TkxCustomGridRecordPainter::DrawFocusRect() {
  TkxCustomGridRecordViewInfo* info = RecordViewInfo();
  TkxCustomGridRecord* r = info->GridRecord();
  // The rectangle is drawn only for a record drawn as focused, and only with InvertSelect on and
  // HideFocusRect off.
  if (!r || !r->GetFocusedDrawn() || !info->GetInvertSelect() || info->GetHideFocusRect()) return;
  TRect R;
  info->GetFocusRectBounds(R);
  Canvas()->DrawFocusRect(R);
}

void TkxCustomGridRecordPainter::DrawContent() {
  // The button is drawn after the inherited content, so that the content does not cover it.
  TkxCustomGridCellPainter::DrawContent();
  DrawExpandButton();
}

void TkxCustomGridRecordPainter::AfterPaint() {
  TkxCustomGridCellPainter::AfterPaint();
  DrawFocusRect();
  // The record's bounds are taken out of the background once the record is painted, so that the
  // view's background does not paint over it.
  if (auto* painter = dynamic_cast<TkxCustomGridPainter*>(RecordViewInfo()->TableView()->Painter()))
    painter->ExcludeFromBackground(ViewInfo()->Bounds);
}

// Shifting the pixels already on screen would drag a background bitmap along with the records, so
// with a bitmap in the view or the records area Scroll repaints instead.
bool TkxCustomGridTablePainter::CanScroll(int ADelta, int DX, int DY) {
  (void)ADelta, (void)DX, (void)DY;
  TkxCustomGridTableViewInfo* vi = TableViewInfo();
  return vi && !vi->GetBackgroundBitmap() &&
         !(vi->RecordsViewInfo() && vi->RecordsViewInfo()->BackgroundBitmap);
}

void TkxCustomGridTablePainter::DrawNavigator() {
  TkxCustomGridTableViewInfo* vi = TableViewInfo();
  TkxNavigatorSiteViewInfo* site = vi ? vi->NavigatorSiteViewInfo() : nullptr;
  if (!site || !site->GetVisible()) return;
  if (TkxNavigatorViewInfo* navigator = vi->GetNavigatorViewInfo()) {
    // The buttons are painted first and their rectangle cut from the clip region, so that painting
    // the whole site afterwards fills the rest without covering them.
    navigator->PaintNavigator();
    TRect R;
    vi->GetNavigatorRectInSite(R);
    GetCanvas()->ExcludeClipRect(R);
  }
  // The rest of the site, the gap before the scroll bar, in the site's colour.
  site->Paint(GetCanvas());
}

void TkxCustomGridTablePainter::DrawRecords() {
  if (TkxCustomGridTableViewInfo* vi = TableViewInfo())
    if (vi->RecordsViewInfo()) vi->RecordsViewInfo()->Paint();
}

void TkxCustomGridTablePainter::BeforePaint() {
  TkxCustomGridPainter::BeforePaint();
  DrawNavigator();
}

void TkxCustomGridTablePainter::PaintContent() {
  TkxCustomGridPainter::PaintContent();
  DrawRecords();
}

void TkxCustomGridTablePainter::Scroll(int ADelta, int DX, int DY) {
  TkxCustomGridTableViewInfo* vi = TableViewInfo();
  // Without an allocated window handle there are no pixels on screen to move.
  if (!vi || !vi->Site() || !vi->Site()->HandleAllocated()) return;
  if (!CanScroll(ADelta, DX, DY))
    Invalidate();
  else if (ADelta != 0)
    ScrollRecords(ADelta);
  else
    ScrollPixels(DX, DY);
}

KL_CLASS_IMPL(TkxCustomGridTableViewInfoCacheItem)
KL_CLASS_IMPL(TkxCustomGridTableViewInfoCache)
KL_CLASS_IMPL(TkxCustomGridTableViewInfo)
KL_CLASS_IMPL(TkxCustomGridRecordsViewInfo)
KL_CLASS_IMPL(TkxCustomGridRecordsPainter)
KL_CLASS_IMPL(TkxCustomGridRecordViewInfo)
KL_CLASS_IMPL(TkxGridTableCellViewInfo)
KL_CLASS_IMPL(TkxGridTableDataCellViewInfo)
KL_CLASS_IMPL(TkxNavigatorSiteViewInfo)
KL_CLASS_IMPL(TkxGridTableDataCellPainter)
KL_CLASS_IMPL(TkxCustomGridRecordPainter)
KL_CLASS_IMPL(TkxNavigatorSitePainter)
KL_CLASS_IMPL(TkxCustomGridTablePainter)
