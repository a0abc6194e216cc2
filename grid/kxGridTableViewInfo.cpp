/*
 * Computes the layout of a grid table view: where the bands around the rows go, where the row area
 * lies and how many rows it shows. Calculate rebuilds the view infos, lets the parts measure
 * themselves, takes their heights off the bounds to get the client area, then places the indicator
 * and calls the base class. The rows object starts from that client area, counts the visible rows
 * and then places them top down. Parts join parts_ in Link, and that list's order decides both
 * stacking and hit testing. Size-only passes leave the lists of placed and shown details alone.
 */
#include "kxGridTableViewInfo.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "Forms.h"
#include "kxGridSite.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"

// ---------------------------------------------------------------------------
// Height cache

void TkxGridTableViewInfoCacheItem::UnassignValues(bool AKeepMaster) {
  TkxCustomGridTableViewInfoCacheItem::UnassignValues(AKeepMaster);
  // The preview height is dropped whatever AKeepMaster says; the argument matters to the base
  // class alone.
  isPreviewHeightAssigned_ = false;
}

void TkxGridMasterTableViewInfoCacheItem::UnassignValues(bool AKeepMaster) {
  // A detail's cache tells its master rows in turn: the flag ends the round.
  if (unassigning_) return;
  unassigning_ = true;
  try {
    TkxGridTableViewInfoCacheItem::UnassignValues(AKeepMaster);
    // The three sizes of the details site are dropped together, so none of them outlives the row
    // heights they were measured with.
    isDetailsSiteHeightAssigned_ = false;
    isDetailsSiteNormalHeightAssigned_ = false;
    isDetailsSiteWidthAssigned_ = false;
    // Passes the reset down to the cache of the row's active detail view. A record that is not a
    // master row, or has no active detail, ends the reset here.
    if (auto* row = dynamic_cast<TkxGridMasterDataRow*>(GridRecord()))
      if (row->ActiveDetailGridViewExists())
        if (TkxCustomGridView* detail = row->ActiveDetailGridView())
          if (auto* cache = dynamic_cast<TkxCustomGridViewInfoCache*>(detail->ViewInfoCache()))
            cache->UnassignValues(AKeepMaster);
  } catch (...) {
    // The flag has to be cleared on failure too; left set, it would make this item ignore each
    // later reset.
    unassigning_ = false;
    throw;
  }
  unassigning_ = false;
}

TkxCustomGridViewInfoCacheItemClass TkxGridTableViewInfoCache::GetItemClass() {
  // A master view needs items that also cache the size of the details site; the plain item has no
  // place for it.
  if (GridView()->IsMaster()) return &TkxGridMasterTableViewInfoCacheItem::StaticClass();
  return &TkxGridTableViewInfoCacheItem::StaticClass();
}

// ---------------------------------------------------------------------------
// Parts

TkxCustomGridViewCellViewInfo* TkxGridTablePartMeta::CreatePart(TkxGridTableViewInfo*) const {
  // A part class that supplies no CreatePart of its own ends up here when NewPart asks it for an
  // instance.
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxCustomGridPartViewInfo::TkxCustomGridPartViewInfo(TkxGridTableViewInfo* AGridViewInfo)
    : TkxCustomGridViewCellViewInfo(AGridViewInfo), tableViewInfo_(AGridViewInfo) {}

void TkxCustomGridPartViewInfo::Link() {
  TkxCustomGridViewCellViewInfo::Link();
  // IsPart is the final class's answer only once the constructors ran.
  if (IsPart()) {
    // The place in the list matters: GetPartBounds stacks parts by registration order and
    // GetHitTest asks them in it.
    tableViewInfo_->AddPart(this);
    registered_ = true;
  }
}

// Undoes Link in reverse order. registered_ decides instead of IsPart, so a view info that never
// joined the list, or is unlinked twice, does not touch it.
void TkxCustomGridPartViewInfo::Unlink() {
  if (registered_) tableViewInfo_->RemovePart(this);
  registered_ = false;
  TkxCustomGridViewCellViewInfo::Unlink();
}

TkxGridTableView* TkxCustomGridPartViewInfo::TableView() const {
  return tableViewInfo_->TableView();
}

void TkxCustomGridPartViewInfo::CalculatePartBounds(TRect& R) {
  tableViewInfo_->GetPartBounds(this, R);
}

void TkxCustomGridPartViewInfo::CalculateInvisible() {
  // A hidden part gets no height and an empty rectangle, so it adds nothing to GetPartsHeight and
  // pushes no other part aside in GetPartBounds.
  CalculatedHeight = 0;
  Calculate(0, 0, 0, 0);
}

void TkxCustomGridPartViewInfo::CalculateVisible() {
  // The height must be set before the bounds are asked for: GetPartBounds reads it back through
  // GetHeight, which answers with CalculatedHeight until the part is calculated.
  CalculatedHeight = CalculateHeight();
  TRect R;
  CalculatePartBounds(R);
  CalculateRect(R);
}

int TkxCustomGridPartViewInfo::GetHeight() {
  return IsCalculated ? Bounds.Height() : CalculatedHeight;
}

bool TkxCustomGridPartViewInfo::DoCustomDrawBackground(TkxCanvas* ACanvas) {
  return TableView()->DoCustomDrawPartBackground(ACanvas, this);
}

bool TkxCustomGridPartViewInfo::HasCustomDrawBackground() {
  return static_cast<bool>(TableView()->OnCustomDrawPartBackground);
}

void TkxCustomGridPartViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  tableViewInfo_->InitHitTest(AHitTest);
}

void TkxCustomGridPartViewInfo::MainCalculate() {
  if (GetVisible())
    CalculateVisible();
  else
    CalculateInvisible();
}

// ---------------------------------------------------------------------------
// Rows

TkxGridTableViewInfo* TkxGridRowsViewInfo::TableViewInfo() const {
  return static_cast<TkxGridTableViewInfo*>(GridViewInfo());
}

TkxGridTableView* TkxGridRowsViewInfo::TableView() const { return TableViewInfo()->TableView(); }

// Builds the view info for the new item row if the option is on and the data has such a record
// with a view info class. Otherwise newItemRow_ stays null, which the other methods treat as a row
// of height 0. The cast is unchecked, so the class a record returns must be a record view info
// class.
void TkxGridRowsViewInfo::AfterConstruction() {
  TkxCustomGridRecordsViewInfo::AfterConstruction();
  if (!GetShowNewItemRow()) return;
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  TkxCustomGridRecord* record = data ? data->NewItemRecord() : nullptr;
  if (!record) return;
  if (TClass c = GetNewItemRowViewInfoClass())
    newItemRow_ =
        static_cast<TkxCustomGridRecordViewInfoClass>(c)->CreateRecordViewInfo(this, record);
}

void TkxGridRowsViewInfo::BeforeDestruction() {
  // The row was created with this object as its parent, so it goes before the base class tears the
  // rest down.
  FreeAndNil(newItemRow_);
  TkxCustomGridRecordsViewInfo::BeforeDestruction();
}

void TkxGridRowsViewInfo::CalculateConstants() {
  CalculatedDataRowHeight = CalculateDataRowHeight();
  RowHeight = CalculateRowHeight();
  GroupRowHeight = CalculateGroupRowHeight();
}

void TkxGridRowsViewInfo::CalculateRowsAreaBounds(TRect& R) {
  R = Bounds;
  // The new item row occupies the top of Bounds and the records start below it: with Bounds.Top at
  // 40 and a new item row of 20, the rows area starts at 60.
  R.Top += NewItemRowHeight();
}

int TkxGridRowsViewInfo::CalculateGroupRowHeight() {
  // A nonzero option is taken as it stands, without the grid line that a measured height gets;
  // zero means measure from the group style's font.
  if (int height = TableView()->GetOptionsView()->GroupRowHeight()) return height;
  TkxViewParams params;
  TableView()->GetStyles()->GetGroupParams(nullptr, 0, params);
  return CalculateGroupRowHeightForParams(params);
}

// A fixed height from the options is returned unadjusted. Otherwise the row is as high as the
// tallest default cell among the header's columns, plus a horizontal grid line if there is one.
// Without visible columns or a header it falls back on the content font: a font height of 13 gives
// 17, or 18 with a line of 1.
int TkxGridRowsViewInfo::CalculateDataRowHeight() {
  if (HasFixedDataRowHeight()) return TableView()->GetOptionsView()->DataRowHeight();
  TkxGridTableView* view = TableView();
  TkxGridTableViewStyles* styles = view->GetStyles();
  int height = 0;
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  if (view->GetVisibleColumnCount() > 0 && header) {
    TkxCanvas* canvas = TableViewInfo()->GetCanvas();
    for (int i = 0; i < header->GetColumnCount(); ++i) {
      TkxGridColumn* column = header->GetColumn(i);
      TkxViewParams params;
      styles->GetContentParams(nullptr, column, params);
      height = std::max(height, column->CalculateDefaultCellHeight(canvas, params.Font));
    }
  } else {
    TkxViewParams params;
    styles->GetContentParams(nullptr, nullptr, params);
    height = TableViewInfo()->GetFontHeight(params.Font) + 4;
  }
  return AdjustRecordHeight(height);
}

int TkxGridRowsViewInfo::GetDataRowFullHeight() { return RowHeight + GetSeparatorWidth(); }

TBitmap* TkxGridRowsViewInfo::GetGroupBackgroundBitmap() {
  TkxGridTableBackgroundBitmaps* bitmaps = TableView()->GetBackgroundBitmaps();
  return bitmaps ? bitmaps->GetBitmap(TkxGridTableBackgroundBitmaps::Group) : nullptr;
}

bool TkxGridRowsViewInfo::GetIsHeaderScrollable() {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  return header && header->GetIsScrollable();
}

TClass TkxGridRowsViewInfo::GetNewItemRowViewInfoClass() {
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  TkxCustomGridRecord* record = data ? data->NewItemRecord() : nullptr;
  return record ? record->GetViewInfoClass() : nullptr;
}

int TkxGridRowsViewInfo::GetColumnsWidth() { return TableViewInfo()->ColumnsWidth(); }

int TkxGridRowsViewInfo::GetSeparatorWidth() {
  return TableView()->GetOptionsView()->RowSeparatorWidth();
}

bool TkxGridRowsViewInfo::GetShowNewItemRow() {
  return TableView()->GetOptionsView()->NewItemRow();
}

bool TkxGridRowsViewInfo::NeedsLastHorzGridLine(TkxCustomGridRecordViewInfo* ARow) {
  (void)ARow;
  // The answer depends on the options alone and is the same for each row: vertical lines without
  // horizontal ones, and no separator between rows.
  return TableView()->GetOptionsView()->GridLines() == glVertical && GetSeparatorWidth() == 0;
}

int TkxGridRowsViewInfo::CalculateGroupRowHeightForParams(const TkxViewParams& AParams) {
  // The row must hold both the caption and the expand button, so the taller one counts: text of 13
  // and a button of 9 give 17 before the grid line is added.
  int text = TableViewInfo()->GetFontHeight(AParams.Font);
  return AdjustRecordHeight(std::max(text, TableViewInfo()->ExpandButtonSize()) + 4);
}

bool TkxGridRowsViewInfo::GetCanSizeDataRows() {
  return TableView()->GetOptionsCustomize()->DataRowSizing();
}

int TkxGridRowsViewInfo::GetRowMaxHeight(int ATop) {
  // During a layout CalculateVisibleCount has already stored the space left for the row it is
  // counting; at other times the space is worked out from ATop.
  return TableViewInfo()->IsCalculating() ? RemainingHeight : GetAvailableHeight(ATop);
}

bool TkxGridRowsViewInfo::HasFixedDataRowHeight() {
  return TableView()->GetOptionsView()->DataRowHeight() != 0;
}

int TkxGridRowsViewInfo::AdjustRecordHeight(int AHeight) {
  TkxGridLines lines = TableView()->GetOptionsView()->GridLines();
  // The horizontal line belongs to the row's own height, so it is added just in the two modes that
  // draw one.
  if (lines == glBoth || lines == glHorizontal) AHeight += TableViewInfo()->GetGridLineWidth();
  return AHeight;
}

// Counts rows from the top of the rows area until one reaches or passes its bottom.
// PartVisibleCount includes a last row that is cut off, VisibleCount does not: an area of 100 with
// rows of 30 gives 4 and 3, while an area of 90 gives 3 and 3. Without records both stay 0.
void TkxGridRowsViewInfo::CalculateVisibleCount() {
  VisibleCount = 0;
  PartVisibleCount = 0;
  int count = MaxCount();
  if (count == 0) return;
  int top = RowsAreaBounds.Top;
  for (int i = 0; i < count; ++i) {
    ++PartVisibleCount;
    // Must be set before the row is asked for its height, since GetRowMaxHeight returns this value
    // while a layout is running.
    RemainingHeight = GetAvailableHeight(top);
    // A row whose record gives no view info still takes a data row's place.
    TkxCustomGridRecordViewInfo* item = Items(i);
    auto* row = dynamic_cast<TkxCustomGridRowViewInfo*>(item);
    top += row ? row->GetHeightForVisibleCount() : item ? item->GetHeight() : RowHeight;
    if (top > RowsAreaBounds.Bottom) break;
    ++VisibleCount;
    // The row ended exactly at the bottom, so the next one would have no space and must not enter
    // PartVisibleCount.
    if (top == RowsAreaBounds.Bottom) break;
  }
  // A single row taller than the area still counts as visible.
  if (VisibleCount == 0) VisibleCount = 1;
}

void TkxGridRowsViewInfo::MainCalculate() {
  BeforeCalculate();
  Calculate();
  AfterCalculate();
}

// The steps build on each other: row heights, then bounds, then the area below the new item row,
// then the count, then the positions. When the layout does not run downwards, the rows are counted
// but not placed here.
void TkxGridRowsViewInfo::Calculate() {
  CalculateConstants();
  CalculateBounds();
  CalculateRowsAreaBounds(RowsAreaBounds);
  bool down = GridViewInfo()->CalculateDown;
  // Placed from Bounds.Top, above the rows area, and before the check for records, so it also
  // appears in an empty table.
  if (down && newItemRow_) newItemRow_->Calculate(RowsAreaBounds.Left, Bounds.Top);
  CalculateVisibleCount();
  if (!down || MaxCount() == 0) return;
  // Runs to PartVisibleCount so that a cut-off last row is placed too, and in ascending order
  // because GetItemTopBound starts from the bottom of the row before.
  for (int i = 0; i < PartVisibleCount; ++i)
    if (TkxCustomGridRecordViewInfo* row = Items(i))
      row->Calculate(GetItemLeftBound(i), GetItemTopBound(i));
}

void TkxGridRowsViewInfo::GetBounds(TRect& R) {
  // The horizontal scroll position moves the left edge, and the width follows the columns rather
  // than the client area: client left 12, LeftPos 50 and columns of 400 give -38 to 362.
  R = GridViewInfo()->GetClientBounds();
  if (GetIsHeaderScrollable())
    if (TkxGridTableController* c = TableViewInfo()->TableController()) R.Left -= c->LeftPos();
  R.Right = R.Left + GetColumnsWidth();
}

bool TkxGridRowsViewInfo::GetAutoDataRecordHeight() {
  // A fixed row height in the options overrules automatic heights.
  return TkxCustomGridRecordsViewInfo::GetAutoDataRecordHeight() && !HasFixedDataRowHeight();
}

// Adds up the first rows from item 0, whichever way the scroll goes, and gives the sum the
// opposite sign of ADelta. Rows of 20 and 35 give -55 for a delta of 2 and 55 for -2. A missing
// row counts as RowHeight.
int TkxGridRowsViewInfo::GetRecordScrollSize(int ADelta) {
  int size = 0;
  for (int i = 0; i < std::abs(ADelta); ++i) {
    TkxCustomGridRecordViewInfo* row = Items(i);
    size += row ? row->GetHeight() : RowHeight;
  }
  return ADelta > 0 ? -size : size;
}

// Uses the bottom of the previous row if that row is calculated; otherwise it goes back row by row
// and adds heights, with RowHeight for a missing item. With the area top at 60, no items yet and a
// RowHeight of 20, index 2 gives 100.
int TkxGridRowsViewInfo::GetItemTopBound(int AIndex) {
  if (AIndex <= 0) return RowsAreaBounds.Top;
  TkxCustomGridRecordViewInfo* prev = AIndex - 1 < ItemCount() ? ItemList()[AIndex - 1] : nullptr;
  if (prev && prev->Calculated()) return prev->Bounds.Bottom;
  return GetItemTopBound(AIndex - 1) + (prev ? prev->GetHeight() : RowHeight);
}

void TkxGridRowsViewInfo::OffsetItem(int AIndex, int AOffset) {
  if (TkxCustomGridRecordViewInfo* row = Items(AIndex)) row->Offset(0, AOffset);
}

TkxCustomGridHitTest* TkxGridRowsViewInfo::GetHitTest(const TPoint& P) {
  if (TkxCustomGridHitTest* test = TkxCustomGridRecordsViewInfo::GetHitTest(P)) return test;
  return newItemRow_ ? newItemRow_->GetHitTest(P) : nullptr;
}

TkxCustomGridRecordViewInfo* TkxGridRowsViewInfo::GetRealItem(TkxCustomGridRecord* ARecord,
                                                              int ARecordIndex) {
  // The new item row is kept apart from the item list, so it is matched by its record, and only
  // for an index of -1.
  if (ARecordIndex == -1 && ARecord && newItemRow_ && ARecord == newItemRow_->GridRecord())
    return newItemRow_;
  return TkxCustomGridRecordsViewInfo::GetRealItem(ARecord, ARecordIndex);
}

// Moves the frame sideways only. RowsAreaBounds and the new item row are held separately from
// Bounds and must shift by the same DX to stay in line with the columns; DY is dropped, so both
// keep their vertical place.
void TkxGridRowsViewInfo::OffsetBounds(int DX, int DY) {
  (void)DY;
  TkxCustomGridRecordsViewInfo::OffsetBounds(DX, 0);
  RowsAreaBounds.Left += DX;
  RowsAreaBounds.Right += DX;
  if (newItemRow_) newItemRow_->Offset(DX, 0);
}

int TkxGridRowsViewInfo::NewItemRowHeight() { return newItemRow_ ? newItemRow_->GetHeight() : 0; }

// ---------------------------------------------------------------------------
// The view info

TkxGridTableController* TkxGridTableViewInfo::TableController() const {
  return dynamic_cast<TkxGridTableController*>(Controller());
}

int TkxGridTableViewInfo::CalculateColumnsWidth() {
  int width = header_ ? header_->GetWidth() : 0;
  // A header without width says nothing about the columns, so in auto-width mode they are taken to
  // fill the client area.
  if (width == 0 && TableView()->GetOptionsView()->ColumnAutoWidth()) width = GetClientWidth();
  return width;
}

int TkxGridTableViewInfo::ColumnsWidth() {
  // Zero stands for "not computed yet", so a true width of 0 is computed again at each call.
  // RecreateViewInfos puts it back to zero.
  if (columnsWidth_ == 0) columnsWidth_ = CalculateColumnsWidth();
  return columnsWidth_;
}

// Finds a part's rectangle by walking from the client area outwards, so a part registered earlier
// lies further out. Say two top parts, A of 20 and then B of 30, with the client top at 50: B gets
// 20 to 50 and A gets 0 to 20.
void TkxGridTableViewInfo::GetPartBounds(TkxCustomGridPartViewInfo* APart, TRect& R) {
  R = GetClientBounds();
  if (APart->GetIsScrollable()) {
    if (TkxGridTableController* c = TableController()) R.Left -= c->LeftPos();
  } else if (APart->GetIsAutoWidth()) {
    // Across the whole view, over the indicator too.
    R.Left = Bounds.Left;
    R.Right = Bounds.Right;
  }
  // An auto-width part keeps the right edge set above; any other part is as wide as it calculates
  // for itself, from its possibly scrolled left edge.
  if (!APart->GetIsAutoWidth()) R.Right = R.Left + APart->CalculateWidth();
  // From the client area outwards, past the parts registered after APart.
  for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
    TkxCustomGridPartViewInfo* part = *it;
    if (part->GetAlignment() == gpaTop)
      R.Top -= part->GetHeight();
    else
      R.Bottom += part->GetHeight();
    // Stops after the part's own height is added, so the edge on its side is now its outer edge.
    if (part == APart) break;
  }
  // The walk also moved the opposite edge for parts of the other alignment; setting it from the
  // part's own height discards that.
  if (APart->GetAlignment() == gpaTop)
    R.Bottom = R.Top + APart->GetHeight();
  else
    R.Top = R.Bottom - APart->GetHeight();
}

TkxGridTablePartClass TkxGridTableViewInfo::GetFilterViewInfoClass() {
  return &TkxGridFilterViewInfo::StaticClass();
}

int TkxGridTableViewInfo::GetLevelsIndent() {
  // Each grouped column takes one indent and a master view one more: two grouped columns in a
  // master view give 3 times IndentWidth.
  int levels = TableView()->GetGroupedColumnCount() + (TableView()->IsMaster() ? 1 : 0);
  return levels * IndentWidth();
}

TkxGridTablePartClass TkxGridTableViewInfo::GetFooterViewInfoClass() {
  return &TkxGridFooterViewInfo::StaticClass();
}

TkxGridTablePartClass TkxGridTableViewInfo::GetGroupByBoxViewInfoClass() {
  return &TkxGridGroupByBoxViewInfo::StaticClass();
}

TkxGridTablePartClass TkxGridTableViewInfo::GetHeaderViewInfoClass() {
  return &TkxGridHeaderViewInfo::StaticClass();
}

TkxGridTablePartClass TkxGridTableViewInfo::GetIndicatorViewInfoClass() {
  return &TkxGridIndicatorViewInfo::StaticClass();
}

TColor TkxGridTableViewInfo::GetGridLineColor() {
  return TableView()->GetOptionsView()->GetGridLineColor();
}

TClass TkxGridTableViewInfo::GetHeaderViewInfoSpecificClass() {
  return &TkxGridHeaderViewInfoSpecific::StaticClass();
}

// Sums what the records cannot use: the top and bottom parts, the new item row and, on request,
// the horizontal scroll bar.
int TkxGridTableViewInfo::GetNonRecordsAreaHeight(bool AAddHScrollBar) {
  int height = GetPartsHeight(gpaTop) + GetPartsHeight(gpaBottom);
  if (TkxGridRowsViewInfo* rows = RowsViewInfo()) height += rows->NewItemRowHeight();
  if (AAddHScrollBar) AddHScrollBarHeight(height);
  return height;
}

TkxBorders TkxGridTableViewInfo::GetCellBorders(bool AIsRight, bool AIsBottom) {
  (void)AIsBottom;
  switch (TableView()->GetOptionsView()->GridLines()) {
    case glBoth:
      return TkxBorders{bRight, bBottom};
    case glVertical:
      return TkxBorders{bRight};
    case glHorizontal:
      // Without vertical lines the rightmost cell still gets a right border, which closes the row
      // at its end.
      return AIsRight ? TkxBorders{bRight, bBottom} : TkxBorders{bBottom};
    default:
      return TkxBorders{};
  }
}

// Splits the area into a piece to be moved and a strip to be repainted. For an area of 0 to 100,
// rows of 20, five visible and ADelta -20, the piece is 20 to 80 and the strip 60 to 100, just
// where the moved piece ends. The out parameters come in the opposite order to
// CalculateHorzScrollRects.
void TkxGridTableViewInfo::CalculateVertScrollRects(int ADelta, TRect& AInvalidateRect,
                                                    TRect& AScrollRect) {
  GetVertScrollAreaBounds(AScrollRect);
  AInvalidateRect = AScrollRect;
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  if (ADelta < 0) {
    AScrollRect.Top -= ADelta;
    if (rows && rows->VisibleCount > 1)
      if (TkxCustomGridRecordViewInfo* row = rows->Items(rows->VisibleCount - 2))
        AScrollRect.Bottom = row->Bounds.Bottom;
    AInvalidateRect.Top = AScrollRect.Bottom + ADelta;
  } else {
    AScrollRect.Bottom -= ADelta;
    // Scrolling the other way leaves the first row out of the moved piece: with row 1 at 20 and
    // ADelta 20, 20 to 80 moves to 40 to 100 and 0 to 40 is repainted.
    if (rows && rows->ItemCount() > 1)
      if (TkxCustomGridRecordViewInfo* row = rows->Items(1)) AScrollRect.Top = row->Bounds.Top;
    AInvalidateRect.Bottom = AScrollRect.Top + ADelta;
  }
}

// With an area of 0 to 300, ADelta -50 moves 50 to 300 and repaints 250 to 300; ADelta 50 moves 0
// to 250 and repaints 0 to 50.
void TkxGridTableViewInfo::CalculateHorzScrollRects(int ADelta, TRect& AScrollRect,
                                                    TRect& AInvalidateRect) {
  GetHorzScrollAreaBounds(AScrollRect);
  AInvalidateRect = AScrollRect;
  if (ADelta < 0) {
    AScrollRect.Left -= ADelta;
    AInvalidateRect.Left = AScrollRect.Right + ADelta;
  } else {
    AScrollRect.Right -= ADelta;
    AInvalidateRect.Right = AScrollRect.Left + ADelta;
  }
}

int TkxGridTableViewInfo::GetFittingRecordCount() {
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  int rowHeight = rows ? rows->GetDataRowFullHeight() : 0;
  if (rowHeight <= 0) return 0;
  // Whole division drops a row that fits in part: a height of 300 with 60 for other parts and rows
  // of 25 gives 9. The row height includes the separator here, and no scroll bar is deducted.
  return (Bounds.Bottom - Bounds.Top - GetNonRecordsAreaHeight(false)) / rowHeight;
}

int TkxGridTableViewInfo::GetDefaultGridModeBufferCount() {
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  if (rows && rows->RowHeight != 0) {
    int screenHeight = Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN);
    // Sized by the screen rather than the view, so enlarging the view needs no bigger buffer: 1080
    // with rows of 20 gives 56.
    return screenHeight / rows->RowHeight + 2;
  }
  // Not laid out yet: the buffer is sized again once the rows have a height.
  if (TkxCustomGridTableController* c = Controller()) c->RequestGridModeBufferReload();
  return 0;
}

void TkxGridTableViewInfo::GetHorzScrollAreaBounds(TRect& R) {
  R = GetClientBounds();
  // Header and footer scroll sideways with the columns. Extending the area by their heights relies
  // on both lying directly against the client area.
  R.Top -= HeaderHeight();
  R.Bottom += FooterHeight();
}

void TkxGridTableViewInfo::GetVertScrollAreaBounds(TRect& R) {
  R = GetClientBounds();
  // The indicator moves vertically with its rows, so it belongs to the area, while the new item
  // row above RowsAreaBounds stays in place.
  if (indicator_) R.Left -= indicator_->GetWidth();
  if (TkxGridRowsViewInfo* rows = RowsViewInfo()) R.Top = rows->RowsAreaBounds.Top;
}

void TkxGridTableViewInfo::DoOffset(int ADX, int ADY) {
  // Scrollable parts follow the horizontal move alone; the records take both offsets.
  for (TkxCustomGridPartViewInfo* part : parts_)
    if (part->GetIsScrollable()) part->Offset(ADX, 0);
  TkxCustomGridTableViewInfo::OffsetRecords(ADX, ADY);
}

// Rounds a height down to whole rows, with at least one row and at most as many as there are
// records, plus one if AExtraRow is set. With 60 for other parts, rows of 20 and ten records, 175
// becomes 160; with three records and the extra row it becomes 140.
int TkxGridTableViewInfo::SnapHeightToRows(int AHeight, bool AExtraRow) {
  int fixed = GetNonRecordsAreaHeight(true);
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  int rowHeight = rows ? rows->RowHeight : 0;
  if (rowHeight <= 0) return fixed;
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  int limit = (data ? data->RecordCount() : 0) + (AExtraRow ? 1 : 0);
  int count = std::max(1, std::min((AHeight - fixed) / rowHeight, limit));
  return fixed + count * rowHeight;
}

int TkxGridTableViewInfo::GetHeightForRows(int ACount) {
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  return GetNonRecordsAreaHeight(true) + ACount * (rows ? rows->RowHeight : 0);
}

TkxCustomGridViewCellViewInfo* TkxGridTableViewInfo::NewPart(TkxGridTablePartClass AClass) {
  // A null class means the view does without that part, so the part pointers may be null and are
  // tested before use.
  return AClass ? AClass->CreatePart(this) : nullptr;
}

// The order matters: among parts of the same alignment, GetPartBounds puts the one registered
// later nearer to the rows.
void TkxGridTableViewInfo::CreateViewInfos() {
  groupByBox_ = static_cast<TkxGridGroupByBoxViewInfo*>(NewPart(GetGroupByBoxViewInfoClass()));
  header_ = static_cast<TkxGridHeaderViewInfo*>(NewPart(GetHeaderViewInfoClass()));
  filterBar_ = static_cast<TkxGridFilterViewInfo*>(NewPart(GetFilterViewInfoClass()));
  footer_ = static_cast<TkxGridFooterViewInfo*>(NewPart(GetFooterViewInfoClass()));
  indicator_ = static_cast<TkxGridIndicatorViewInfo*>(NewPart(GetIndicatorViewInfoClass()));
  TkxCustomGridTableViewInfo::CreateViewInfos();
}

void TkxGridTableViewInfo::DestroyViewInfos(bool AIsRecreating) {
  TkxCustomGridTableViewInfo::DestroyViewInfos(AIsRecreating);
  // FreeAndNil leaves null pointers behind, so HeaderHeight, FooterHeight and the other null tests
  // stay valid between destroying and creating.
  FreeAndNil(indicator_);
  FreeAndNil(footer_);
  FreeAndNil(header_);
  FreeAndNil(groupByBox_);
  FreeAndNil(filterBar_);
}

void TkxGridTableViewInfo::RecreateViewInfos() {
  // The cached width comes from the old header and must not be carried over to the new one.
  columnsWidth_ = 0;
  TkxCustomGridTableViewInfo::RecreateViewInfos();
}

bool TkxGridTableViewInfo::IsSizeOnlyCalculation() {
  return IsCalculationLocked() || IsMeasuring();
}

void TkxGridTableViewInfo::BeforeCalculating() {
  TkxCustomGridTableViewInfo::BeforeCalculating();
  CalculateExpandButtonParams();
  // A size-only pass must not forget which details the last real layout placed, nor the row height
  // it compares with.
  if (IsSizeOnlyCalculation()) return;
  // Has to be read now, because Calculate recreates the view infos before AfterCalculating makes
  // the comparison.
  PrevRowHeight = RowsViewInfo() ? RowsViewInfo()->RowHeight : 0;
  placedDetails_.clear();
}

void TkxGridTableViewInfo::DetailPlaced(TkxCustomGridView* ADetail) {
  // The token is kept beside the pointer so that AfterCalculating can tell whether the view still
  // exists.
  if (ADetail && !IsSizeOnlyCalculation()) placedDetails_.push_back({ADetail, TLiveToken(ADetail)});
}

void TkxGridTableViewInfo::AfterCalculating() {
  TkxCustomGridTableViewInfo::AfterCalculating();
  if (IsSizeOnlyCalculation()) return;
  // A collapsed or scrolled-away detail takes its window out of the view.
  std::vector<TPlacedDetail> shown;
  shown.swap(shownDetails_);
  // The new list takes over before any detail is notified. If the last layout showed A and B and
  // this one placed B and C, only A is told to update its site.
  shownDetails_ = placedDetails_;
  for (const TPlacedDetail& detail : shown) {
    // Alive must be tested first: once the view is gone, its pointer may not be followed.
    if (!detail.Alive || detail.View->IsDestroying()) continue;
    auto placed = std::find_if(placedDetails_.begin(), placedDetails_.end(),
                               [&](const TPlacedDetail& p) { return p.View == detail.View; });
    if (placed != placedDetails_.end()) continue;
    if (auto* info = dynamic_cast<TkxCustomGridViewInfo*>(detail.View->ViewInfo()))
      info->UpdateSiteVisibility(true);
  }
  // The grid-mode buffer holds a screen of rows: a new row height resizes it.
  if (RowsViewInfo() && RowsViewInfo()->RowHeight != PrevRowHeight)
    if (TkxCustomGridTableController* c = Controller()) c->RequestGridModeBufferReload();
}

void TkxGridTableViewInfo::Calculate() {
  RecreateViewInfos();
  CalculateExpandButtonParams();
  for (TkxCustomGridPartViewInfo* part : {static_cast<TkxCustomGridPartViewInfo*>(groupByBox_),
                                          static_cast<TkxCustomGridPartViewInfo*>(header_),
                                          static_cast<TkxCustomGridPartViewInfo*>(filterBar_),
                                          static_cast<TkxCustomGridPartViewInfo*>(footer_)})
    if (part) part->MainCalculate();
  TRect client;
  // Needs the part heights from the loop above: bounds of 0 to 300 with 50 on top and 20 below
  // leave 50 to 280. The base class then works with this client area.
  GetDefaultClientBounds(client);
  SetClientBounds(client);
  // Starts beside the header, not below it, hence the header height taken off the client top.
  if (indicator_) indicator_->Calculate(Bounds.Left, client.Top - HeaderHeight());
  TkxCustomGridTableViewInfo::Calculate();
}

void TkxGridTableViewInfo::GetDefaultClientBounds(TRect& R) {
  R = Bounds;
  if (indicator_) R.Left += indicator_->GetWidth();
  R.Top += GetPartsHeight(gpaTop);
  R.Bottom -= GetPartsHeight(gpaBottom);
}

void TkxGridTableViewInfo::CalculateHeight(const TPoint& AMaxSize, int& AHeight,
                                           bool& AFullyVisible) {
  // Runs a whole trial layout within the maximum size. Its top is 0, so the bottom coordinates
  // read below are heights as they stand.
  MainCalculate(TRect(kxGridParkedSiteLeft, 0, kxGridParkedSiteLeft + AMaxSize.X, AMaxSize.Y));
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  if (rows && rows->VisibleCount > 0) {
    int bottom = rows->RowsAreaBounds.Top;
    // Looks back for the last item that has a view info; if none has, the top of the rows area
    // serves as the bottom.
    for (int i = rows->ItemCount() - 1; i >= 0; --i)
      if (TkxCustomGridRecordViewInfo* row = rows->Items(i)) {
        bottom = row->Bounds.Bottom;
        break;
      }
    AHeight = bottom + GetPartsHeight(gpaBottom);
    TkxCustomGridTableViewData* data = GridView()->TableViewData();
    int shown = (data ? data->RecordCount() : 0) - GetFirstRecordIndex();
    TkxCustomGridTableController* c = Controller();
    // The records from the first shown one onwards must match the visible rows: ten records from
    // index 0 need a VisibleCount of 10. The controller, if there is one, has to agree.
    AFullyVisible = shown == rows->VisibleCount && (!c || c->IsDataFullyVisible());
  } else {
    // An empty table still reserves the height of one row.
    AHeight = GetNonRecordsAreaHeight(false) + (rows ? rows->RowHeight : 0);
    AFullyVisible = true;
  }
  TkxCustomGridTableViewInfo::CalculateHeight(AMaxSize, AHeight, AFullyVisible);
}

void TkxGridTableViewInfo::CalculateWidth(const TPoint& AMaxSize, int& AWidth) {
  if (TableView()->GetOptionsView()->ColumnAutoWidth())
    AWidth = Bounds.Width();
  else
    AWidth = (indicator_ ? indicator_->GetWidth() : 0) + ColumnsWidth();
  TkxCustomGridTableViewInfo::CalculateWidth(AMaxSize, AWidth);
}

TkxCustomGridHitTest* TkxGridTableViewInfo::GetHitTest(const TPoint& P) {
  // The customization form can lie over the grid, so it is asked first, even for points outside
  // Bounds. Its rectangle is compared in screen coordinates, which takes a site with a window
  // handle.
  if (TkxGridTableController* c = TableController())
    if (auto* form = dynamic_cast<TControl*>(c->CustomizationForm()))
      if (Site()->HandleAllocated() && form->BoundsRect().Contains(Site()->ClientToScreen(P))) {
        auto* test = TkxCustomGridHitTest::Instance<TkxGridCustomozationFormHitTest>(P);
        InitHitTest(test);
        return test;
      }
  if (Bounds.Contains(P)) {
    if (indicator_)
      if (TkxCustomGridHitTest* test = indicator_->GetHitTest(P)) return test;
    // Hidden parts are passed over, and the first part that reports a hit wins. The base class is
    // asked last.
    for (TkxCustomGridPartViewInfo* part : parts_)
      if (part->GetVisible())
        if (TkxCustomGridHitTest* test = part->GetHitTest(P)) return test;
  }
  return TkxCustomGridTableViewInfo::GetHitTest(P);
}

void TkxGridTableViewInfo::AddPart(TkxCustomGridPartViewInfo* APart) { parts_.push_back(APart); }

void TkxGridTableViewInfo::RemovePart(TkxCustomGridPartViewInfo* APart) {
  auto it = std::find(parts_.begin(), parts_.end(), APart);
  // A part that is not in the list is ignored.
  if (it != parts_.end()) parts_.erase(it);
}

int TkxGridTableViewInfo::GetPartsHeight(TkxGridPartAlignment AAlignment) {
  int height = 0;
  for (TkxCustomGridPartViewInfo* part : parts_)
    if (part->GetAlignment() == AAlignment) height += part->GetHeight();
  return height;
}

int TkxGridTableViewInfo::HeaderHeight() { return header_ ? header_->GetHeight() : 0; }

int TkxGridTableViewInfo::FooterHeight() { return footer_ ? footer_->GetHeight() : 0; }

KL_CLASS_IMPL(TkxGridTableViewInfoCacheItem)
KL_CLASS_IMPL(TkxGridMasterTableViewInfoCacheItem)
KL_CLASS_IMPL(TkxGridTableViewInfoCache)
KL_CLASS_IMPL(TkxCustomGridPartViewInfo)
KL_CLASS_IMPL(TkxGridRowsViewInfo)
KL_CLASS_IMPL(TkxGridTableViewInfo)
