/*
 * Lays out, hit-tests and paints the rows of a table grid: data rows, the new-item row, master
 * rows with an expandable detail, and group rows. A row makes its cells and other parts in
 * AfterConstruction and frees them in BeforeDestruction. Calculate sets the row's Bounds through
 * the base class and then places the parts from them, so the painters and hit tests depend on an
 * earlier Calculate. Heights are built up in CalculateHeight and taken apart again by
 * GetBottomPartHeight and GetDataHeight, so a part added to one has to be known to the other.
 * Preview and detail sizes are kept in cache items that belong to the record's index, so they
 * outlast the row's view info.
 */
#include "kxGridTableRowViewInfo.h"

#include <algorithm>

#include "kxEditViewInfo.h"
#include "kxFinally.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTablePainters.h"
#include "kxGridViewGuard.h"

namespace {

bool RowHasHorzLines(TkxGridLines ALines) { return ALines == glBoth || ALines == glHorizontal; }

// Gives null for a null record, a negative index, an index past the end of the cache, or a cache
// of another kind. Callers treat null as "nothing cached" and calculate the size again on each
// call.
TkxGridTableViewInfoCacheItem* RowCacheItemOf(TkxCustomGridRecord* ARecord) {
  if (!ARecord || ARecord->Index() < 0) return nullptr;
  auto* cache = dynamic_cast<TkxCustomGridViewInfoCache*>(ARecord->GridView()->ViewInfoCache());
  if (!cache || ARecord->Index() >= cache->Count()) return nullptr;
  return dynamic_cast<TkxGridTableViewInfoCacheItem*>(cache->GetItem(ARecord->Index()));
}

// The cast of a null item is null too, so one test in the caller covers both a record without a
// cache item and an item that is not of the master kind.
TkxGridMasterTableViewInfoCacheItem* MasterCacheItemOf(TkxCustomGridRecord* ARecord) {
  return dynamic_cast<TkxGridMasterTableViewInfoCacheItem*>(RowCacheItemOf(ARecord));
}

// An empty rectangle is dropped before the brush is touched. Callers count on this and pass empty
// rectangles for lines that are not to be drawn.
void RowFillColor(TkxCanvas* ACanvas, const TRect& R, TColor AColor) {
  if (R.IsEmpty()) return;
  ACanvas->SetBrushColor(AColor);
  ACanvas->FillRect(R);
}

}  // namespace

// ---------------------------------------------------------------------------
// Row base

TkxCustomGridRowViewInfo::TkxCustomGridRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                   TkxCustomGridRecord* ARecord)
    : TkxCustomGridRecordViewInfo(ARecordsViewInfo, ARecord) {}

// The footers' class comes from a virtual method, and a call made in the constructor would not
// reach the override of a derived row. That is why the parts are made here.
void TkxCustomGridRowViewInfo::AfterConstruction() {
  TkxCustomGridRecordViewInfo::AfterConstruction();
  RecreateFooters();
  // Without a visible indicator indicatorItem_ is not set, so Offset and Calculate test it before
  // use.
  TkxGridIndicatorViewInfo* indicator = TableViewInfo()->Indicator();
  if (indicator && indicator->GetVisible()) indicatorItem_ = indicator->AddRowItem(this);
}

void TkxCustomGridRowViewInfo::BeforeDestruction() {
  FreeAndNil(footers_);
  FreeAndNil(indicatorItem_);
  TkxCustomGridRecordViewInfo::BeforeDestruction();
}

TkxGridRowFootersViewInfoClass TkxCustomGridRowViewInfo::GetFootersViewInfoClass() {
  return &TkxGridRowFootersViewInfo::StaticClass();
}

// The base row knows only its footers' widths. The data row takes the larger of this and its own
// cell's width, so 0 means "no demand".
int TkxCustomGridRowViewInfo::GetCellBestFitWidth(TkxGridColumn* AColumn) {
  return footers_ ? footers_->GetCellBestFitWidth(AColumn) : 0;
}

// Centres the button vertically and sets it at a fixed offset from the left. With an area from 100
// to 120 and a size of 9, (20 - 9) / 2 is 5, so the button runs from 105 to 114 and the odd pixel
// stays below it.
void TkxCustomGridRowViewInfo::PlaceExpandButton(const TRect& AArea, TRect& R) {
  const int size = TableViewInfo()->ExpandButtonSize();
  R.Left = AArea.Left + TableViewInfo()->ExpandButtonOffset;
  R.Top = AArea.Top + (AArea.Height() - size) / 2;
  R.Right = R.Left + size;
  R.Bottom = R.Top + size;
}

TkxGridLines TkxCustomGridRowViewInfo::GetGridLines() {
  return GridTableView()->GetOptionsView()->GridLines();
}

int TkxCustomGridRowViewInfo::Level() { return GridRecord() ? GridRecord()->Level() : 0; }

int TkxCustomGridRowViewInfo::GetLevelIndent() { return Level() * TableViewInfo()->IndentWidth(); }

// ADepth counts outwards from the row's innermost group, 0 being the innermost. For a row at level
// 2 followed by one at level 1, depth 0 gives 1 < 2, so that group ends, while depth 1 gives 1 <
// 1, so the outer group goes on. The last record ends its groups at every depth, and the new-item
// row ends none.
bool TkxCustomGridRowViewInfo::EndsGroupAt(int ADepth) {
  TkxCustomGridRecord* record = GridRecord();
  if (!record || record->IsNewItemRecord()) return false;
  TkxCustomGridTableViewData* data = record->ViewData();
  int next = record->Index() + 1;
  if (!data || next >= data->RecordCount()) return true;
  return data->Records(next)->Level() < Level() - ADepth;
}

// The height below the data part. GetDataHeight subtracts it, and Calculate starts the footers at
// this distance from the bottom, so an override that adds a part moves both.
int TkxCustomGridRowViewInfo::GetBottomPartHeight() {
  return FootersHeight() + GetSeparatorHeight() +
         (HasLastHorzGridLine() ? TableViewInfo()->GetGridLineWidth() : 0);
}

int TkxCustomGridRowViewInfo::GetDataLeft() { return Bounds.Left + GetLevelIndent(); }

// Derived rows narrow this further: the master row also takes off its detail. Callers that want
// only the cells' part must use this and not the height of Bounds.
int TkxCustomGridRowViewInfo::GetDataHeight() { return GetHeight() - GetBottomPartHeight(); }

void TkxCustomGridRowViewInfo::GetBottomLineBounds(TRect& R) {
  R = Bounds;
  R.Top = R.Bottom - TableViewInfo()->GetGridLineWidth();
}

// The separator spans the content and reaches further left by one indent for each group that ends
// at this row. With an indent of 20, a row at level 2 followed by one at level 0 closes both
// groups, so Left moves by 40; followed by one at level 1, it moves by 20.
void TkxCustomGridRowViewInfo::GetSeparatorBounds(TRect& R) {
  R.Left = GetDataLeft();
  R.Right = R.Left + GetContentWidth();
  const int indent = TableViewInfo()->IndentWidth();
  // Right is already fixed from the old Left, so moving Left widens the separator instead of
  // shifting it. The loop stops at the first group that goes on, since the groups outside it go on
  // as well.
  for (int i = 0; i < Level() && EndsGroupAt(i); ++i) R.Left -= indent;
  R.Bottom = Bounds.Bottom;
  R.Top = R.Bottom - GetSeparatorHeight();
}

TColor TkxCustomGridRowViewInfo::GetSeparatorColor() {
  return GridTableView()->GetOptionsView()->GetRowSeparatorColor();
}

// ALevel counts outwards from the innermost group. In the always-visible mode the numbers are
// shifted by one, so level 1 asks about the innermost group and level 0 becomes -1 and is refused
// here; the group row's override answers for level 0.
bool TkxCustomGridRowViewInfo::HasFooter(int ALevel) {
  TkxGridGroupFootersMode mode = GridTableView()->GetOptionsView()->GroupFooters();
  if (mode == gfInvisible) return false;
  if (mode == gfAlwaysVisible) --ALevel;
  return ALevel >= 0 && ALevel < Level() && EndsGroupAt(ALevel);
}

// Only the last record can have this line, and only if the rows' view info asks for it. It adds to
// GetBottomPartHeight, so the last row's data part keeps its size only if the row's height has
// room for the line.
bool TkxCustomGridRowViewInfo::HasLastHorzGridLine() {
  TkxCustomGridRecord* record = GridRecord();
  if (!record || record->IsNewItemRecord() || !RowsViewInfo()->NeedsLastHorzGridLine(this))
    return false;
  TkxCustomGridTableViewData* data = record->ViewData();
  return data && record->Index() == data->RecordCount() - 1;
}

// The data part alone, without the level indents on the left and the footers and separator below.
// The row painters fill just this area as background.
void TkxCustomGridRowViewInfo::GetBounds(TRect& R) {
  R = Bounds;
  R.Left = GetDataLeft();
  R.Bottom = R.Top + GetDataHeight();
}

// The new-item record is answered before its index is looked up, so it does not depend on the
// range of visible rows. For other records a negative visible index means the row is not shown.
bool TkxCustomGridRowViewInfo::GetVisible() {
  TkxCustomGridRecord* record = GridRecord();
  if (!record) return false;
  if (record->IsNewItemRecord()) return true;
  int index = RowsViewInfo()->GetVisibleIndex(record->Index());
  return index >= 0 && index < RowsViewInfo()->PartVisibleCount;
}

// Leaves out one pixel on the right in every grid line mode but glNone, and one at the bottom only
// where horizontal lines are drawn.
void TkxCustomGridRowViewInfo::GetFocusRectBounds(TRect& R) {
  R = Bounds;
  R.Left = GetCellsAreaLeft();
  TkxGridLines lines = GetGridLines();
  if (lines != glNone) R.Right -= 1;
  R.Bottom = R.Top + GetDataHeight();
  if (RowHasHorzLines(lines)) R.Bottom -= 1;
}

// ALevel counts from the outermost group, 0 being the leftmost strip; -1 asks for the whole indent
// area up to the data. With an indent of 20 and a row starting at 0, level 1 covers 20 to 40.
void TkxCustomGridRowViewInfo::GetLevelIndentBounds(int ALevel, TRect& R) {
  R = Bounds;
  if (ALevel == -1) {
    R.Right = GetDataLeft();
    return;
  }
  const int indent = TableViewInfo()->IndentWidth();
  R.Left = Bounds.Left + ALevel * indent;
  R.Right = R.Left + indent;
  // The strip ends where that level's footer begins. The footer has a position only after
  // Calculate, so the strips can be trusted only from then on.
  if (TkxGridRowFooterViewInfo* footer = FooterForLevel(ALevel)) R.Bottom = footer->Bounds.Top;
}

// The part of the strip that gets the group's colour, without the grid lines and the separator.
// The vertical and horizontal line bounds are worked out as what this leaves of the strip, so the
// three must change together.
void TkxCustomGridRowViewInfo::GetLevelIndentInnerBounds(int ALevel, TRect& R) {
  GetLevelIndentBounds(ALevel, R);
  const bool lines = RowHasHorzLines(GetGridLines());
  // Turns a level counted from outside into a depth counted from inside. In a row at level 3,
  // ALevel 0 becomes depth 2 and ALevel 2 becomes depth 0.
  const bool closes = EndsGroupAt(Level() - ALevel - 1);
  if (lines) R.Right -= TableViewInfo()->GetGridLineWidth();
  if (lines && closes) R.Bottom -= TableViewInfo()->GetGridLineWidth();
  // With a footer the strip already stops at the footer's top, above the separator, so taking the
  // separator off again would leave a gap.
  if (closes && !FooterForLevel(ALevel)) R.Bottom -= GetSeparatorHeight();
}

// The slice between the inner part and the strip's right edge. A strip from 20 to 40 with lines
// one pixel wide has an inner part up to 39 and a line from 39 to 40. Without horizontal grid
// lines both edges meet, and the empty result is not painted.
void TkxCustomGridRowViewInfo::GetLevelIndentVertLineBounds(int ALevel, TRect& R) {
  TRect strip, inner;
  GetLevelIndentBounds(ALevel, strip);
  GetLevelIndentInnerBounds(ALevel, inner);
  R = TRect(inner.Right, strip.Top, strip.Right, inner.Bottom);
}

// At most one pixel directly under the inner part, cut off at the strip's bottom. Where the group
// goes on below this row, the inner part reaches the strip's bottom and the result is empty.
void TkxCustomGridRowViewInfo::GetLevelIndentHorzLineBounds(int ALevel, TRect& R) {
  TRect strip, inner;
  GetLevelIndentBounds(ALevel, strip);
  GetLevelIndentInnerBounds(ALevel, inner);
  R = TRect(strip.Left, inner.Bottom, strip.Right, std::min(inner.Bottom + 1, strip.Bottom));
}

// A footer's Level counts outwards from the row's innermost group; in the
// always-visible mode level 0 is a collapsed group row's own footer.
TkxGridRowFooterViewInfo* TkxCustomGridRowViewInfo::FooterForLevel(int ALevel) const {
  // FindItem is asked with the footer's own numbering, so ALevel, which counts from outside, is
  // converted first. The const_cast is needed because Level and GridTableView are not const.
  if (!footers_) return nullptr;
  auto* self = const_cast<TkxCustomGridRowViewInfo*>(this);
  int depth = self->Level() - ALevel - 1;
  // Matches the shift in HasFooter. For a row at level 2, ALevel 1 gives depth 0, and the footer
  // to look for in this mode is number 1.
  if (self->GridTableView()->GetOptionsView()->GroupFooters() == gfAlwaysVisible) ++depth;
  return footers_->FindItem(depth);
}

// The old footers are freed first, so pointers to them taken before a Calculate are no longer
// valid after it. A null class leaves the row without footers.
void TkxCustomGridRowViewInfo::RecreateFooters() {
  FreeAndNil(footers_);
  if (TkxGridRowFootersViewInfoClass c = GetFootersViewInfoClass())
    footers_ = c->CreateFooters(this);
}

// Footers are asked first. A hit of the record itself is then turned into an indent hit if the
// point lies left of the data, except on an expand button, which has to stay clickable there. If
// the base class finds nothing, no indent hit is made up.
TkxCustomGridHitTest* TkxCustomGridRowViewInfo::GetHitTest(const TPoint& P) {
  if (footers_)
    if (TkxCustomGridHitTest* test = footers_->GetHitTest(P)) return test;
  TkxCustomGridHitTest* test = TkxCustomGridRecordViewInfo::GetHitTest(P);
  if (test && P.X >= Bounds.Left && P.X < GetDataLeft() && Bounds.Contains(P) &&
      !dynamic_cast<TkxGridExpandButtonHitTest*>(test)) {
    auto* indent = TkxCustomGridHitTest::Instance<TkxGridRowLevelIndentHitTest>(P);
    InitHitTest(indent);
    indent->GridView = TableView();
    indent->SetHitRecord(GridRecord());
    return indent;
  }
  return test;
}

bool TkxCustomGridRowViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                         TShiftState AShift) {
  // Expanding or collapsing the row lays the rows out anew, which may free
  // this row's view info as well as (through a handler) the view.
  TkxGridViewGuard guard(TableView(), this);
  // The result is kept in a local variable so that it can still be returned once the row is gone.
  // After a failed guard check no member may be touched, not even GridRecord.
  bool handled = TkxCustomGridRecordViewInfo::MouseDown(AHitTest, AButton, AShift);
  if (!guard.Alive()) return handled;
  auto* row = dynamic_cast<TkxCustomGridRow*>(GridRecord());
  // SetExpanded can free this row too, so nothing but the local result is used after it.
  if (AShift.Contains(ssDouble) && row && row->ExpandsOnDblClick())
    row->SetExpanded(!row->Expanded());
  return handled;
}

void TkxCustomGridRowViewInfo::Offset(int DX, int DY) {
  TkxCustomGridRecordViewInfo::Offset(DX, DY);
  if (footers_) footers_->Offset(DX, DY);
  // The indicator stays where it is when the rows scroll sideways.
  if (indicatorItem_) indicatorItem_->Offset(0, DY);
}

void TkxCustomGridRowViewInfo::ResetCalculated() {
  TkxCustomGridRecordViewInfo::ResetCalculated();
  if (footers_) footers_->ResetCalculated();
}

// The base class sets Bounds, from which the footers get their place, so it has to run before
// them. With Bounds.Bottom at 200 and a bottom part of 25, the footers start at 175. Footers are
// made anew on each calculation, which keeps the set in step with the row's present neighbours and
// options.
void TkxCustomGridRowViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  RecreateFooters();
  TkxCustomGridRecordViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  if (indicatorItem_) TableViewInfo()->Indicator()->CalculateRowItem(this, indicatorItem_);
  if (footers_) footers_->Calculate(GetDataLeft(), Bounds.Bottom - GetBottomPartHeight());
}

TkxCustomGridCellPainterClass TkxCustomGridRowViewInfo::GetPainterClass() {
  return &TkxCustomGridRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// Cells

TColor TkxGridCellViewInfo::GetBorderColor(TkxBorder ASide) {
  (void)ASide;
  return GetRowViewInfo()->TableViewInfo()->GetGridLineColor();
}

int TkxGridCellViewInfo::GetBorderWidth(TkxBorder ASide) {
  (void)ASide;
  return GetRowViewInfo()->TableViewInfo()->GetGridLineWidth();
}

// The cell belongs to no column, so the styles get a null item. Without a styles object AParams
// stays as the caller filled it.
void TkxGridCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  if (TkxCustomGridTableViewStyles* styles = TableView()->GetStyles())
    styles->GetCellParams(GetGridRecord(), nullptr, this, true, AParams);
}

TkxGridDataCellViewInfo::TkxGridDataCellViewInfo(TkxGridDataRowViewInfo* ARow,
                                                 TkxGridColumn* AColumn)
    : TkxGridTableDataCellViewInfo(ARow, AColumn) {}

// The constructor accepts only a data row, which is what makes the unchecked cast valid.
TkxGridDataRowViewInfo* TkxGridDataCellViewInfo::RowViewInfo() const {
  return static_cast<TkxGridDataRowViewInfo*>(RecordViewInfo());
}

// Asks the row instead of the header, so that the new-item row can answer with its own widths. A
// cell without a column, or whose column is not among the visible ones, has width 0.
int TkxGridDataCellViewInfo::CalculateWidth() {
  int index = Column() ? Column()->VisibleIndex() : -1;
  return index < 0 ? 0 : RowViewInfo()->GetCellWidth(index);
}

TColor TkxGridDataCellViewInfo::GetBorderColor(TkxBorder ASide) {
  (void)ASide;
  return RowViewInfo()->TableViewInfo()->GetGridLineColor();
}

int TkxGridDataCellViewInfo::GetBorderWidth(TkxBorder ASide) {
  (void)ASide;
  return RowViewInfo()->TableViewInfo()->GetGridLineWidth();
}

// A cell draws a bottom border only if its column is in the lowest position and no preview follows
// below. With a preview underneath, the area's IsBottom is false and the line is left to the
// preview.
TkxBorders TkxGridDataCellViewInfo::GetBorders() {
  TkxGridDataRowCellsAreaViewInfo* area = RowViewInfo()->CellsAreaViewInfo();
  bool bottom = Column()->IsMostBottom() && (!area || area->IsBottom());
  return RowViewInfo()->GetCellBorders(Column()->IsMostRight(), bottom);
}

bool TkxGridDataCellViewInfo::GetMultiLine() { return RowViewInfo()->GetAutoHeight(); }

TkxCustomGridCellPainterClass TkxGridDataCellViewInfo::GetPainterClass() {
  return &TkxGridDataCellPainter::StaticClass();
}

// The width of the content plus the editor's offsets on both sides: an extent of 80 with offsets
// of 2 and 3 gives 85. Any failure gives 0, which the caller's maximum ignores.
int TkxGridDataCellViewInfo::GetBestFitWidth() {
  TkxCustomGridTableItem* item = Item();
  TkxCanvas* canvas = GetCanvas();
  if (!item || !Properties() || !canvas) return 0;
  // The calculation parameters have to be up to date before the measuring, which would otherwise
  // work from those of an earlier state.
  CheckCalculateParams();
  TkxEditSizeProperties size;
  size.MaxLineCount = 0;
  size.Width = -1;
  TSize extent{0, 0};
  if (!MeasureEditSize(canvas, size, extent, true)) return 0;
  TRect offsets;
  GetEditContentOffsets(offsets);
  return extent.cx + offsets.Left + offsets.Right;
}

// The row is told of each reset of a cell, so an override has to call this method to keep the row
// informed.
void TkxGridDataCellViewInfo::ResetCalculated() {
  TkxGridTableDataCellViewInfo::ResetCalculated();
  RowViewInfo()->CellCalculationReset();
}

// Reached if a class query returns a class whose meta does not override CreateCell. The message
// names that class, which points to the query that returned it.
TkxGridCellViewInfo* TkxGridCellViewInfoMeta::CreateCell(TkxCustomGridRowViewInfo*) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

// The counterpart for cells that are made with a column. A new cell class returned by
// GetCellViewInfoClass needs a meta that overrides this form, not the one that takes only a row.
TkxGridDataCellViewInfo* TkxGridDataCellViewInfoMeta::CreateCell(TkxGridDataRowViewInfo*,
                                                                 TkxGridColumn*) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxGridDataRowCellsAreaViewInfo::TkxGridDataRowCellsAreaViewInfo(TkxCustomGridRowViewInfo* ARow)
    : TkxGridCellViewInfo(ARow) {}

// The area is shown only when there are no header columns. With columns, the cells cover the space
// and draw their own borders.
bool TkxGridDataRowCellsAreaViewInfo::CalculateVisible() {
  TkxGridHeaderViewInfo* header = GetRowViewInfo()->TableViewInfo()->Header();
  return !header || header->GetColumnCount() == 0;
}

// False only while a preview of some height lies below the cells; a preview at the top or of
// height 0 does not count. The constructor accepts any row, but this cast requires that a data row
// made the area.
bool TkxGridDataRowCellsAreaViewInfo::IsBottom() {
  auto* row = static_cast<TkxGridDataRowViewInfo*>(GetRowViewInfo());
  return !(row->HasPreview() && row->GridTableView()->Preview()->Place() != ppTop &&
           row->PreviewHeight() != 0);
}

TkxBorders TkxGridDataRowCellsAreaViewInfo::GetBorders() {
  return GetRowViewInfo()->TableViewInfo()->GetCellBorders(true, IsBottom());
}

// Measures the text in the automatic mode and otherwise reserves a fixed number of lines: a font
// height of 13 and 3 lines give 13 * 3 + 4 = 43 before the rows' adjustment.
int TkxGridPreviewCellViewInfo::CalculateHeight() {
  TkxGridPreview* preview = RowViewInfo()->GridTableView()->Preview();
  int height;
  if (GetTextAutoHeight()) {
    // The editor measures the text in the cell's font at the band's width.
    CheckCalculateParams();
    InitStyle();
    // Bounds has no final width at this point, so the right edge is set by hand before the base
    // class measures the wrapped text.
    Bounds.Right = Bounds.Left + CalculateWidth();
    height = TkxGridTableDataCellViewInfo::CalculateHeight();
  } else {
    TkxViewParams params;
    GetViewParams(params);
    height = GridViewInfo()->GetFontHeight(params.Font) * preview->MaxLineCount() + 4;
  }
  // A height of 0 skips the adjustment, so a preview that takes no room is not given any by
  // rounding or a minimum.
  return height != 0 ? RowViewInfo()->RowsViewInfo()->AdjustRecordHeight(height) : 0;
}

// The same width as the cells, so in a master row the preview is also narrower by the expand
// button's strip.
int TkxGridPreviewCellViewInfo::CalculateWidth() { return RowViewInfo()->GetCellsAreaWidth(); }

TBitmap* TkxGridPreviewCellViewInfo::GetBackgroundBitmap() {
  TkxGridTableBackgroundBitmaps* bitmaps = RowViewInfo()->GridTableView()->GetBackgroundBitmaps();
  return bitmaps ? bitmaps->GetBitmap(TkxGridTableBackgroundBitmaps::Preview) : nullptr;
}

// With the preview on top and cells below it, the bottom line is left out. In a row without cells
// the preview is the lowest part and draws the line itself.
TkxBorders TkxGridPreviewCellViewInfo::GetBorders() {
  TkxGridDataRowViewInfo* row = RowViewInfo();
  bool bottom = !(row->GridTableView()->Preview()->Place() == ppTop && row->CellCount() > 0);
  return row->TableViewInfo()->GetCellBorders(true, bottom);
}

// The height is stored with the record's cache item, so a row that scrolls away and is made again
// does not measure its text a second time. A stored value wins over a new calculation, so whatever
// changes the preview's text or font has to clear it.
int TkxGridPreviewCellViewInfo::GetHeight() {
  TkxGridTableViewInfoCacheItem* item = RowCacheItemOf(GetGridRecord());
  if (item && item->IsPreviewHeightAssigned()) return item->PreviewHeight();
  int height = CalculateHeight();
  if (item) item->SetPreviewHeight(height);
  return height;
}

// Keeps the editor's own offsets at the top and bottom and replaces only the sides with the
// preview's indents, so the base call has to come first.
void TkxGridPreviewCellViewInfo::GetEditContentOffsets(TRect& AOffsets) {
  TkxGridPreview* preview = RowViewInfo()->GridTableView()->Preview();
  TkxGridTableDataCellViewInfo::GetEditContentOffsets(AOffsets);
  AOffsets.Left = preview->LeftIndent();
  AOffsets.Right = preview->RightIndent();
}

int TkxGridPreviewCellViewInfo::GetMaxLineCount() {
  return RowViewInfo()->GridTableView()->Preview()->MaxLineCount();
}

void TkxGridPreviewCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  RowViewInfo()->GridTableView()->GetStyles()->GetPreviewParams(GetGridRecord(), Item(), AParams);
}

bool TkxGridPreviewCellViewInfo::GetTextAutoHeight() {
  return RowViewInfo()->GridTableView()->Preview()->AutoHeight();
}

// ---------------------------------------------------------------------------
// Data row

TkxGridDataRowViewInfo::TkxGridDataRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                               TkxCustomGridRecord* ARecord)
    : TkxCustomGridRowViewInfo(ARecordsViewInfo, ARecord) {
  // One empty slot for each header column; the cells themselves are made on demand by Cells. The
  // slots are not resized in the methods below, so a change in the number of columns calls for new
  // rows.
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  cells_.assign(header ? header->GetColumnCount() : 0, nullptr);
}

void TkxGridDataRowViewInfo::AfterConstruction() {
  TkxCustomGridRowViewInfo::AfterConstruction();
  // The classes are virtual questions of the final row class.
  cellsArea_ = static_cast<TkxGridDataRowCellsAreaViewInfo*>(
      static_cast<TkxGridCellViewInfoClass>(GetCellsAreaViewInfoClass())->CreateCell(this));
  cellsArea_->Visible = cellsArea_->CalculateVisible();
  TkxGridPreview* preview = GridTableView()->Preview();
  if (preview->Active())
    preview_ = static_cast<TkxGridPreviewCellViewInfo*>(
        static_cast<TkxGridDataCellViewInfoClass>(GetPreviewViewInfoClass())
            ->CreateCell(this, preview->Column()));
}

// The row's own parts go before the base class frees the footers, since they hold on to this row
// and may still ask it for something as they go.
void TkxGridDataRowViewInfo::BeforeDestruction() {
  for (int i = 0; i < CellCount(); ++i) FreeCell(i);
  FreeAndNil(preview_);
  FreeAndNil(cellsArea_);
  TkxCustomGridRowViewInfo::BeforeDestruction();
}

// Accepts any index. A column that is not visible can report -1, and the null given for it leads
// callers to a width of 0 or to "not visible".
TkxGridColumnHeaderViewInfo* TkxGridDataRowViewInfo::HeaderCell(int AIndex) {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  if (!header || AIndex < 0 || AIndex >= header->GetColumnCount()) return nullptr;
  return header->Items(AIndex);
}

// Makes the cell at its first request, using the class its column names. Code that only wants to
// look at existing cells has to use CellOrNil, or it would create cells for columns out of view.
// The row owns the cells and frees them through FreeCell.
TkxGridDataCellViewInfo* TkxGridDataRowViewInfo::Cells(int AIndex) {
  if (AIndex < 0 || AIndex >= CellCount()) return nullptr;
  if (!cells_[AIndex]) {
    TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
    if (!header) return nullptr;
    cells_[AIndex] = static_cast<TkxGridDataCellViewInfoClass>(GetCellViewInfoClass(AIndex))
                         ->CreateCell(this, header->Column());
  }
  return cells_[AIndex];
}

TkxGridDataCellViewInfo* TkxGridDataRowViewInfo::CellOrNil(int AIndex) const {
  return AIndex >= 0 && AIndex < CellCount() ? cells_[AIndex] : nullptr;
}

int TkxGridDataRowViewInfo::LiveCellCount() const {
  return static_cast<int>(std::count_if(cells_.begin(), cells_.end(),
                                        [](TkxGridDataCellViewInfo* c) { return c != nullptr; }));
}

// The slot is emptied before the cell is freed, so code that runs during the cell's destruction
// and walks the slots does not meet a half-destroyed cell.
void TkxGridDataRowViewInfo::FreeCell(int AIndex) {
  if (AIndex < 0 || AIndex >= CellCount() || !cells_[AIndex]) return;
  TkxGridDataCellViewInfo* cell = cells_[AIndex];
  cells_[AIndex] = nullptr;
  cell->Free();
}

// Needs CellsAreaBounds and CellHeight, which Calculate sets beforehand, because the top and the
// height are derived from them.
void TkxGridDataRowViewInfo::CalculateCell(int AIndex) {
  if (TkxGridDataCellViewInfo* cell = Cells(AIndex))
    cell->Calculate(GetCellLeft(AIndex), GetCellTop(AIndex), -1, GetCellHeightAt(AIndex));
}

int TkxGridDataRowViewInfo::GetCellHeightAt(int AIndex) {
  return TableViewInfo()->GetCellHeight(AIndex, CellHeight);
}

// With automatic height the cells get what the preview leaves: a data part of 60 with a preview of
// 20 gives 40. Otherwise all data rows share the height worked out by the rows' view info.
int TkxGridDataRowViewInfo::CalculateCellHeight() {
  if (GetAutoHeight()) return GetDataHeight() - PreviewHeight();
  return RowsViewInfo()->CalculatedDataRowHeight;
}

int TkxGridDataRowViewInfo::GetCellLeft(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header ? header->GetDataLeft() : GetCellsAreaLeft();
}

int TkxGridDataRowViewInfo::GetCellTop(int AIndex) {
  return CellsAreaBounds.Top + TableViewInfo()->GetCellTopOffset(AIndex, CellHeight);
}

// The data part without the preview. With Bounds.Top at 100, a data height of 60 and a preview of
// 20, the cells lie between 120 and 160 if the preview is on top, else between 100 and 140.
void TkxGridDataRowViewInfo::CalculateCellsAreaBounds(TRect& R) {
  R.Left = GetCellsAreaLeft();
  R.Right = R.Left + GetCellsAreaWidth();
  R.Top = Bounds.Top;
  R.Bottom = R.Top + GetDataHeight();
  if (HasPreview()) {
    if (GridTableView()->Preview()->Place() == ppTop)
      R.Top += PreviewHeight();
    else
      R.Bottom -= PreviewHeight();
  }
}

// The rows' view info can name one class for the areas of its rows; null means the default.
TClass TkxGridDataRowViewInfo::GetCellsAreaViewInfoClass() {
  if (TClass c = RowsViewInfo()->GetCellsAreaViewInfoClass()) return c;
  return &TkxGridDataRowCellsAreaViewInfo::StaticClass();
}

TClass TkxGridDataRowViewInfo::GetCellViewInfoClass(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  if (header && header->Column()) return header->Column()->GetCellViewInfoClass();
  return &TkxGridDataCellViewInfo::StaticClass();
}

int TkxGridDataRowViewInfo::GetCellWidth(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header ? header->RealWidth : 0;
}

TClass TkxGridDataRowViewInfo::GetPreviewViewInfoClass() {
  return &TkxGridPreviewCellViewInfo::StaticClass();
}

// The pointer is set only if the preview was active when the row was made, and the preview may
// have been turned off since. Both tests are needed before preview_ is used for layout.
bool TkxGridDataRowViewInfo::HasPreview() {
  return preview_ && GridTableView()->Preview()->Active();
}

// Decides whether a cell is kept: CalculateHeight, Calculate and a sideways Offset free the cells
// for which this is false.
bool TkxGridDataRowViewInfo::IsCellVisible(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header && header->Visible;
}

TkxBorders TkxGridDataRowViewInfo::GetCellBorders(bool AIsRight, bool AIsBottom) {
  return TableViewInfo()->GetCellBorders(AIsRight, AIsBottom);
}

int TkxGridDataRowViewInfo::PreviewHeight() { return HasPreview() ? preview_->GetHeight() : 0; }

bool TkxGridDataRowViewInfo::GetAutoHeight() { return RowsViewInfo()->GetAutoDataRecordHeight(); }

// The tallest visible cell, but at least RowHeight, plus the preview and what the base class adds.
// Cells of 18 and 34 with a RowHeight of 20 and a preview of 15 give 34 + 15 = 49 before the base
// part, provided the adjustment leaves 34 as it is.
int TkxGridDataRowViewInfo::CalculateHeight() {
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  int height;
  if (GetAutoHeight()) {
    height = 0;
    // Only the cells of columns in view count: they alone are made.
    for (int i = 0; i < CellCount(); ++i) {
      if (!IsCellVisible(i)) {
        FreeCell(i);
        continue;
      }
      TkxGridDataCellViewInfo* cell = Cells(i);
      if (!cell) continue;
      // The text wraps at the cell's width.
      cell->Calculate(GetCellLeft(i), 0, -1, 0);
      height = std::max(height, cell->CalculateHeight());
    }
    // The lower limit is applied after the adjustment, so a row whose cells are all out of view
    // still gets RowHeight.
    height = std::max(rows->AdjustRecordHeight(height), rows->RowHeight);
  } else {
    height = rows->RowHeight;
  }
  return height + PreviewHeight() + TkxCustomGridRowViewInfo::CalculateHeight();
}

bool TkxGridDataRowViewInfo::CanSize() {
  return GridTableView()->GetOptionsCustomize()->DataRowSizing();
}

// Only the part the user can size is checked against the limits. For a height of 70 with 30 not
// sizable, 40 is checked; if the options raise it to 45, the result is 75. A negative rest counts
// as 0, so the row never gets smaller than its fixed parts.
void TkxGridDataRowViewInfo::CheckHeight(int& AHeight) {
  int nonSized = GetNonSizedHeight();
  int sized = AHeight - nonSized;
  GridTableView()->GetOptionsView()->CheckDataRowHeight(sized);
  AHeight = std::max(sized, 0) + nonSized;
}

// The preview follows its own settings and must not count as part of the height the user drags.
int TkxGridDataRowViewInfo::GetSizedHeight() {
  return TkxCustomGridRowViewInfo::GetSizedHeight() - PreviewHeight();
}

// A preview with a bitmap of its own paints itself, so the row's bitmap is then limited to the
// cells.
void TkxGridDataRowViewInfo::GetBackgroundBitmapBounds(TRect& R) {
  TkxCustomGridRowViewInfo::GetBackgroundBitmapBounds(R);
  if (HasPreview() && preview_->GetBackgroundBitmap()) {
    R.Top = CellsAreaBounds.Top;
    R.Bottom = CellsAreaBounds.Bottom;
  }
}

// The height goes into a view option, so dragging one row's edge resizes the data rows together.
// The fixed parts are taken off first, as the option holds the cells' height alone.
void TkxGridDataRowViewInfo::SetHeight(int AValue) {
  if (AValue == GetCurrentHeight()) return;
  GridTableView()->GetOptionsView()->SetDataRowHeight(AValue - GetNonSizedHeight());
}

// Moving straight up or down leaves the columns in view unchanged, so the existing cells are just
// shifted. Moving sideways can bring columns in or out: cells that left are freed, placed ones are
// shifted, and the others are calculated from scratch.
void TkxGridDataRowViewInfo::Offset(int DX, int DY) {
  TkxCustomGridRowViewInfo::Offset(DX, DY);
  OffsetRect(CellsAreaBounds, DX, DY);
  if (preview_ && preview_->IsCalculated) preview_->Offset(DX, DY);
  if (cellsArea_->IsCalculated) cellsArea_->Offset(DX, DY);
  for (int i = 0; i < CellCount(); ++i) {
    TkxGridDataCellViewInfo* cell = CellOrNil(i);
    if (DX == 0) {
      if (cell) cell->Offset(DX, DY);
    } else if (!IsCellVisible(i)) {
      FreeCell(i);
    } else if (cell && cell->IsCalculated) {
      cell->Offset(DX, DY);
    } else {
      // The new cell takes its left edge from the header, so the header has to be at its new
      // position by now, or the cell would not line up with those that were shifted.
      CalculateCell(i);
    }
  }
}

void TkxGridDataRowViewInfo::Recalculate() {
  for (TkxGridDataCellViewInfo* cell : cells_)
    if (cell && cell->IsCalculated) cell->Recalculate();
}

void TkxGridDataRowViewInfo::ResetCalculated() {
  TkxCustomGridRowViewInfo::ResetCalculated();
  for (TkxGridDataCellViewInfo* cell : cells_)
    if (cell) cell->ResetCalculated();
  if (preview_) preview_->ResetCalculated();
}

// The steps build on each other: the base class sets Bounds, the cells' area comes from Bounds,
// the preview goes next to that area, and the cells go inside it.
void TkxGridDataRowViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxCustomGridRowViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  CalculateCellsAreaBounds(CellsAreaBounds);
  if (HasPreview()) {
    int top = GridTableView()->Preview()->Place() == ppTop ? Bounds.Top : CellsAreaBounds.Bottom;
    preview_->Calculate(CellsAreaBounds.Left, top, -1, PreviewHeight());
  }
  // Has to be set before the loop, because GetCellTop and GetCellHeightAt read it for each cell.
  CellHeight = CalculateCellHeight();
  for (int i = 0; i < CellCount(); ++i)
    if (IsCellVisible(i))
      CalculateCell(i);
    else
      FreeCell(i);
  // Happens only in a row without header columns, where the area stands in for the cells.
  if (cellsArea_->GetVisible()) cellsArea_->CalculateRect(CellsAreaBounds);
}

void TkxGridDataRowViewInfo::GetCellBoundsForItem(TkxCustomGridTableItem* AItem, TRect& R) {
  TkxGridTableDataCellViewInfo* cell = GetCellViewInfoByItem(AItem);
  R = cell ? cell->Bounds : TRect();
}

// The preview's column is answered first, with the preview cell. For other columns a cell is made
// only if its column is in view; otherwise just an existing one is returned, so the result may be
// null.
TkxGridTableDataCellViewInfo* TkxGridDataRowViewInfo::GetCellViewInfoByItem(
    TkxCustomGridTableItem* AItem) {
  if (preview_ && AItem == GridTableView()->Preview()->Column()) return preview_;
  auto* column = dynamic_cast<TkxGridColumn*>(AItem);
  if (!column) return nullptr;
  int index = column->VisibleIndex();
  return IsCellVisible(index) ? Cells(index) : CellOrNil(index);
}

int TkxGridDataRowViewInfo::GetCellBestFitWidth(TkxGridColumn* AColumn) {
  int width = TkxCustomGridRowViewInfo::GetCellBestFitWidth(AColumn);
  // A column scrolled out of view is measured too.
  if (TkxGridDataCellViewInfo* cell = Cells(AColumn->VisibleIndex()))
    width = std::max(width, cell->GetBestFitWidth());
  return width;
}

// The cells and the preview are asked before the base class, which covers the footers and the
// indents. A cell made only to measure its width has no position yet, so those not calculated are
// passed over.
TkxCustomGridHitTest* TkxGridDataRowViewInfo::GetHitTest(const TPoint& P) {
  for (TkxGridDataCellViewInfo* cell : cells_)
    if (cell && cell->IsCalculated)
      if (TkxCustomGridHitTest* test = cell->GetHitTest(P)) return test;
  if (HasPreview() && preview_->IsCalculated)
    if (TkxCustomGridHitTest* test = preview_->GetHitTest(P)) return test;
  return TkxCustomGridRowViewInfo::GetHitTest(P);
}

TkxCustomGridCellPainterClass TkxGridDataRowViewInfo::GetPainterClass() {
  return &TkxGridDataRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// New-item row

void TkxGridNewItemRowViewInfo::GetNewItemSeparatorBounds(TRect& R) {
  R = Bounds;
  R.Top = R.Bottom - GridTableView()->GetOptionsView()->NewItemRowSeparatorWidth();
}

// Either the hint text or the cells are shown, never both. The painter's DrawsCells is the
// opposite of this.
bool TkxGridNewItemRowViewInfo::ShowInfoText() {
  return !GridTableView()->DrawRecordFocused(GridRecord());
}

bool TkxGridNewItemRowViewInfo::CalculateSelected() {
  return GridRecord() && GridRecord()->GetSelected();
}

// Counting the separator here keeps it out of GetDataHeight, so the cells and the focus rectangle
// end above it.
int TkxGridNewItemRowViewInfo::GetBottomPartHeight() {
  return TkxGridDataRowViewInfo::GetBottomPartHeight() +
         GridTableView()->GetOptionsView()->NewItemRowSeparatorWidth();
}

// Starts at the header's outer left edge, where an ordinary data row starts at the header's data
// left. GetCellWidth matches this by taking the header's full width, so the two have to be changed
// together.
int TkxGridNewItemRowViewInfo::GetCellLeft(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header ? header->Bounds.Left : GetCellsAreaLeft();
}

int TkxGridNewItemRowViewInfo::GetCellWidth(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header ? header->GetWidth() : 0;
}

// Calls the row base directly and so passes over the data row's measuring of cells.
int TkxGridNewItemRowViewInfo::CalculateHeight() {
  // Never the automatic height: the row has no record values to measure.
  return RowsViewInfo()->RowHeight + TkxCustomGridRowViewInfo::CalculateHeight();
}

// A CachedHeight of 0 means "not calculated yet". ResetCalculated has to set it back to 0, or the
// row would keep its old height after a change of font or options.
int TkxGridNewItemRowViewInfo::GetHeight() {
  if (CachedHeight == 0) CachedHeight = CalculateHeight();
  return CachedHeight;
}

void TkxGridNewItemRowViewInfo::ResetCalculated() {
  TkxGridDataRowViewInfo::ResetCalculated();
  CachedHeight = 0;
}

void TkxGridNewItemRowViewInfo::GetText(AnsiString& AText) {
  AText = ShowInfoText() ? GridTableView()->GetOptionsView()->NewItemRowInfoText() : AnsiString();
}

// The text is tied to the scrolled area's left edge and not to the row's, so it stays in view when
// the columns are scrolled sideways.
void TkxGridNewItemRowViewInfo::GetTextAreaBounds(TRect& R) {
  GetBounds(R);
  TRect area;
  TableViewInfo()->GetHorzScrollAreaBounds(area);
  R.Left = area.Left;
  R.Right = std::min(R.Right, area.Right);
}

void TkxGridNewItemRowViewInfo::GetViewParams(TkxViewParams& AParams) {
  TkxGridTableViewStyles* styles = GridTableView()->GetStyles();
  styles->ResolveViewParams(TkxGridTableViewStyles::NewItemRowInfoText, GridRecord(), nullptr,
                            AParams);
}

TkxCustomGridCellPainterClass TkxGridNewItemRowViewInfo::GetPainterClass() {
  return &TkxGridNewItemRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// Master data row

TkxGridDetailsSiteViewInfo* TkxGridDetailsSiteViewInfoMeta::CreateSite(
    TkxGridMasterDataRowViewInfo*) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxGridDetailsSiteViewInfo::TkxGridDetailsSiteViewInfo(TkxGridMasterDataRowViewInfo* ARowViewInfo)
    : TkxCustomGridDetailsSiteViewInfo(ARowViewInfo->GridTableView()->Level()),
      RowViewInfo(ARowViewInfo) {}

// A collapsed row's detail is left alone even if its view still exists.
void TkxGridDetailsSiteViewInfo::ControlFocusChanged() {
  if (IsVisible() && HasActiveGridView())
    if (TkxCustomGridView* view = GetActiveGridView()) view->ControlFocusChanged();
}

bool TkxGridDetailsSiteViewInfo::IsVisible() {
  TkxCustomGridRecord* record = RowViewInfo->GridRecord();
  return record && record->Expanded();
}

TkxCanvas* TkxGridDetailsSiteViewInfo::GetSiteCanvas() {
  return RowViewInfo->TableViewInfo()->GetCanvas();
}

// One calculation yields two heights, the limited one returned here and the normal one. Both are
// stored together so that GetNormalSiteHeight does not have to repeat the work.
int TkxGridDetailsSiteViewInfo::GetSiteHeight() {
  TkxGridMasterTableViewInfoCacheItem* item = MasterCacheItemOf(RowViewInfo->GridRecord());
  if (item && item->IsDetailsSiteHeightAssigned()) return item->DetailsSiteHeight();
  const int height = CalculateSiteHeight();
  if (item) {
    item->SetDetailsSiteHeight(height);
    // NormalHeight is read only after CalculateSiteHeight has run, since that call brings it up to
    // date.
    item->SetDetailsSiteNormalHeight(NormalHeight());
  }
  return height;
}

// A cached normal height is returned at once. Otherwise the limited height is calculated and
// stored on the way, and its value is not what the caller gets.
int TkxGridDetailsSiteViewInfo::GetNormalSiteHeight() {
  TkxGridMasterTableViewInfoCacheItem* item = MasterCacheItemOf(RowViewInfo->GridRecord());
  if (item && item->IsDetailsSiteNormalHeightAssigned()) return item->DetailsSiteNormalHeight();
  const int height = CalculateSiteHeight();
  if (item) {
    item->SetDetailsSiteHeight(height);
    item->SetDetailsSiteNormalHeight(NormalHeight());
  }
  return NormalHeight();
}

int TkxGridDetailsSiteViewInfo::GetSiteWidth() {
  TkxGridMasterTableViewInfoCacheItem* item = MasterCacheItemOf(RowViewInfo->GridRecord());
  if (item && item->IsDetailsSiteWidthAssigned()) return item->DetailsSiteWidth();
  const int width = CalculateSiteWidth();
  if (item) item->SetDetailsSiteWidth(width);
  return width;
}

TkxCustomLookAndFeelPainterClass TkxGridDetailsSiteViewInfo::GetSiteLookAndFeelPainter() {
  return RowViewInfo->GridTableView()->GetLookAndFeelPainter();
}

// The shown detail's own level limits its height.
int TkxGridDetailsSiteViewInfo::GetMaxSiteHeight() {
  int height = RowViewInfo->MaxDetailsHeight;
  if (TkxGridLevel* level = GetActiveLevel()) level->CheckHeight(height);
  return std::max(height, 0);
}

int TkxGridDetailsSiteViewInfo::GetSiteHeightLimit() {
  int height = TkxCustomGridDetailsSiteViewInfo::GetSiteHeightLimit();
  if (TkxGridLevel* level = GetActiveLevel()) level->CheckHeight(height);
  return height;
}

// What is left beside the indents and the button's strip: a client width of 600 with an indent of
// 20 and a strip of 20 leaves 560.
int TkxGridDetailsSiteViewInfo::GetMaxSiteWidth() {
  TkxGridExpandButtonCellViewInfo* cell = RowViewInfo->ExpandButtonCellViewInfo();
  const int area =
      cell ? cell->GetExpandButtonAreaWidth() : RowViewInfo->TableViewInfo()->IndentWidth();
  return RowViewInfo->TableViewInfo()->GetClientWidth() - RowViewInfo->GetLevelIndent() - area;
}

TkxCustomGridView* TkxGridDetailsSiteViewInfo::FindActiveGridView() {
  TkxGridMasterDataRow* row = RowViewInfo->MasterRow();
  return row ? row->ActiveDetailGridView() : nullptr;
}

// Whether a detail view exists is asked before the view itself is fetched. Callers test this first
// and call GetActiveGridView only afterwards.
bool TkxGridDetailsSiteViewInfo::HasActiveGridView() {
  TkxGridMasterDataRow* row = RowViewInfo->MasterRow();
  return row && row->ActiveDetailGridViewExists() &&
         TkxCustomGridDetailsSiteViewInfo::GetActiveGridView();
}

TkxGridLevel* TkxGridDetailsSiteViewInfo::GetActiveLevel() {
  TkxGridMasterDataRow* row = RowViewInfo->MasterRow();
  return row ? row->ActiveDetailLevel() : nullptr;
}

void TkxGridDetailsSiteViewInfo::InitTabHitTest(TkxGridDetailsSiteTabHitTest* AHitTest) {
  AHitTest->Owner = RowViewInfo->GridRecord();
}

// The level's Index doubles as the number of the active detail, so details and levels have to be
// in the same order.
void TkxGridDetailsSiteViewInfo::ChangeActiveLevel(TkxGridLevel* ALevel) {
  if (TkxGridMasterDataRow* row = RowViewInfo->MasterRow())
    row->SetActiveDetailIndex(ALevel->Index());
}

TkxGridMasterDataRowViewInfo* TkxGridExpandButtonCellViewInfo::RowViewInfo() const {
  return static_cast<TkxGridMasterDataRowViewInfo*>(GetRowViewInfo());
}

int TkxGridExpandButtonCellViewInfo::GetExpandButtonAreaWidth() {
  return RowViewInfo()->TableViewInfo()->IndentWidth();
}

// The cell runs down beside an open detail as well, and so fills the strip on its left.
int TkxGridExpandButtonCellViewInfo::CalculateHeight() {
  TkxGridMasterDataRowViewInfo* row = RowViewInfo();
  int height = row->GetDataHeight();
  if (row->IsDetailsSiteVisible()) height += row->DetailsSiteViewInfo()->GetSiteHeight();
  return height;
}

// The right edge stays put while the row scrolls. With the client area at 0, an indent of 20 and a
// strip of 20, an unscrolled cell runs from 20 to 40. Scrolled by 50, it starts at -30 and is 70
// wide, so it ends at 40 again.
int TkxGridExpandButtonCellViewInfo::CalculateWidth() {
  TkxGridMasterDataRowViewInfo* row = RowViewInfo();
  // Scrolled sideways, the cell still reaches from the view's left edge.
  return row->TableViewInfo()->GetClientBounds().Left + row->GetLevelIndent() +
         GetExpandButtonAreaWidth() - row->GetDataLeft();
}

TBitmap* TkxGridExpandButtonCellViewInfo::GetBackgroundBitmap() {
  return RowViewInfo()->RecordsViewInfo()->BackgroundBitmap;
}

// The right border starts below the data part, so it separates the strip from the detail and not
// from the cells.
void TkxGridExpandButtonCellViewInfo::GetBorderBounds(TkxBorder ASide, TRect& R) {
  TkxGridCellViewInfo::GetBorderBounds(ASide, R);
  if (ASide == bRight) R.Top += RowViewInfo()->GetDataHeight();
}

// The right border appears only in an expanded row that also has a bottom border; otherwise the
// strip and the cells look like one surface.
TkxBorders TkxGridExpandButtonCellViewInfo::GetBorders() {
  TkxBorders borders = RowViewInfo()->TableViewInfo()->GetCellBorders(false, true);
  TkxCustomGridRecord* record = RowViewInfo()->GridRecord();
  if (record && record->Expanded() && borders.Contains(bBottom))
    borders.Include(bRight);
  else
    borders.Exclude(bRight);
  return borders;
}

TkxCustomGridCellPainterClass TkxGridExpandButtonCellViewInfo::GetPainterClass() {
  return &TkxGridExpandButtonCellPainter::StaticClass();
}

TkxGridMasterDataRowViewInfo* TkxGridDetailsAreaViewInfo::RowViewInfo() const {
  return static_cast<TkxGridMasterDataRowViewInfo*>(GetRowViewInfo());
}

int TkxGridDetailsAreaViewInfo::CalculateHeight() {
  return RowViewInfo()->DetailsSiteViewInfo()->GetSiteHeight();
}

int TkxGridDetailsAreaViewInfo::CalculateWidth() {
  return RowViewInfo()->DetailsSiteViewInfo()->GetSiteWidth();
}

TkxBorders TkxGridDetailsAreaViewInfo::GetBorders() {
  return RowHasHorzLines(GetGridLines()) ? TkxBorders{bBottom} : TkxBorders{};
}

// Until detailsSite_ is set at the end, IsDetailsSiteVisible is false, so a height asked for
// during construction leaves the detail out.
void TkxGridMasterDataRowViewInfo::AfterConstruction() {
  TkxGridDataRowViewInfo::AfterConstruction();
  expandButtonCell_ = static_cast<TkxGridExpandButtonCellViewInfo*>(
      static_cast<TkxGridCellViewInfoClass>(GetExpandButtonCellViewInfoClass())->CreateCell(this));
  detailsArea_ = static_cast<TkxGridDetailsAreaViewInfo*>(
      static_cast<TkxGridCellViewInfoClass>(GetDetailsAreaViewInfoClass())->CreateCell(this));
  detailsSite_ =
      static_cast<TkxGridDetailsSiteViewInfoClass>(GetDetailsSiteViewInfoClass())->CreateSite(this);
}

void TkxGridMasterDataRowViewInfo::BeforeDestruction() {
  // A row scrolled away outside a calculation takes its detail's window
  // along; a calculation sorts the details out when it ends.
  TkxCustomGridView* shown = nullptr;
  // The shown view is noted before the site is freed, as the site is the way to reach it. A view
  // that is being destroyed is left out because its details go with it.
  if (!TableViewInfo()->IsCalculating() && !GridTableView()->IsDestroying() && detailsArea_ &&
      detailsArea_->IsCalculated && detailsSite_->HasActiveGridView())
    shown = detailsSite_->GetActiveGridView();
  // Freeing the parts below could end the detail view's life too, so the token records whether the
  // pointer may still be used.
  TLiveToken alive(shown);
  FreeAndNil(detailsSite_);
  FreeAndNil(detailsArea_);
  FreeAndNil(expandButtonCell_);
  TkxGridDataRowViewInfo::BeforeDestruction();
  if (shown && alive && !shown->IsDestroying())
    if (auto* info = dynamic_cast<TkxCustomGridViewInfo*>(shown->ViewInfo()))
      info->UpdateSiteVisibility(true);
}

// Null if the record is not a master row. The site's methods test for this before they use it.
TkxGridMasterDataRow* TkxGridMasterDataRowViewInfo::MasterRow() const {
  return dynamic_cast<TkxGridMasterDataRow*>(GridRecord());
}

bool TkxGridMasterDataRowViewInfo::IsDetailsSiteVisible() {
  return detailsSite_ && detailsSite_->IsVisible();
}

// The room left under the row's own part: a limit of 400 for this position and an own height of 25
// leave 375. Bounds.Top has to be set by then, since the limit depends on it.
int TkxGridMasterDataRowViewInfo::CalculateMaxDetailsHeight(int AHeight) {
  return RowsViewInfo()->GetRowMaxHeight(Bounds.Top) - AHeight;
}

TClass TkxGridMasterDataRowViewInfo::GetDetailsAreaViewInfoClass() {
  return &TkxGridDetailsAreaViewInfo::StaticClass();
}

TClass TkxGridMasterDataRowViewInfo::GetDetailsSiteViewInfoClass() {
  return &TkxGridDetailsSiteViewInfo::StaticClass();
}

TClass TkxGridMasterDataRowViewInfo::GetExpandButtonCellViewInfoClass() {
  return &TkxGridExpandButtonCellViewInfo::StaticClass();
}

void TkxGridMasterDataRowViewInfo::CalculateExpandButtonBounds(TRect& R) {
  TRect area;
  GetExpandButtonAreaBounds(area);
  PlaceExpandButton(area, R);
}

// MaxDetailsHeight has to be stored before the site's height is asked for, because
// GetMaxSiteHeight reads it.
int TkxGridMasterDataRowViewInfo::CalculateHeight() {
  int height = TkxGridDataRowViewInfo::CalculateHeight();
  if (IsDetailsSiteVisible()) {
    MaxDetailsHeight = CalculateMaxDetailsHeight(height);
    height += detailsSite_->GetSiteHeight();
  }
  return height;
}

void TkxGridMasterDataRowViewInfo::ControlFocusChanged() {
  TkxGridDataRowViewInfo::ControlFocusChanged();
  if (detailsSite_) detailsSite_->ControlFocusChanged();
}

// Taking off the detail here makes the cells, the preview and the focus rectangle end above it. A
// row of 300 with a site of 250 and nothing else below has a data part of 50.
int TkxGridMasterDataRowViewInfo::GetDataHeight() {
  const int height = TkxGridDataRowViewInfo::GetDataHeight();
  return IsDetailsSiteVisible() ? height - detailsSite_->GetSiteHeight() : height;
}

// Makes room for the expand button. GetCellsAreaWidth gives up the same indent, so the right edge
// does not move: left 0 and width 400 become 20 and 380 with an indent of 20.
int TkxGridMasterDataRowViewInfo::GetCellsAreaLeft() {
  return TkxGridDataRowViewInfo::GetCellsAreaLeft() + TableViewInfo()->IndentWidth();
}

int TkxGridMasterDataRowViewInfo::GetCellsAreaWidth() {
  return TkxGridDataRowViewInfo::GetCellsAreaWidth() - TableViewInfo()->IndentWidth();
}

void TkxGridMasterDataRowViewInfo::GetExpandButtonAreaBounds(TRect& R) {
  R = TRect(GetDataLeft(), Bounds.Top, GetCellsAreaLeft(), Bounds.Top + GetDataHeight());
}

// Used to count the rows that fit, so it reckons with the detail's normal height and not the
// limited one. A row of 280 whose site was cut from 400 to 250 counts as 280 - 250 + 400 = 430,
// and is therefore seen as not fully visible.
int TkxGridMasterDataRowViewInfo::GetHeightForVisibleCount() {
  const int height = GetHeight();
  if (!IsDetailsSiteVisible()) return height;
  const int site = detailsSite_->GetSiteHeight();
  const int normal = detailsSite_->GetNormalSiteHeight();
  // The detail counts as cut if its site was limited, or if the view inside does not show its
  // whole height.
  const bool partly = normal > site || !detailsSite_->IsActiveViewHeightFull();
  TkxCustomGridRecord* record = GridRecord();
  // Counted from the bottom upwards, a row whose detail does not fit is
  // left out unless it is the only one.
  if (partly && !TableViewInfo()->CalculateDown && record &&
      RowsViewInfo()->GetVisibleIndex(record->Index()) != 0)
    return 1073741823;
  return height - site + normal;
}

bool TkxGridMasterDataRowViewInfo::IsDetailVisible(TkxCustomGridView* ADetail) {
  return ADetail && IsDetailsSiteVisible() && detailsSite_->HasActiveGridView() &&
         detailsSite_->GetActiveGridView() == ADetail;
}

// The detail counts as visible only if its row is both in view and expanded.
void TkxGridMasterDataRowViewInfo::VisibilityChanged(bool AVisible) {
  TkxGridDataRowViewInfo::VisibilityChanged(AVisible);
  if (detailsSite_) detailsSite_->VisibilityChanged(AVisible && IsDetailsSiteVisible());
}

void TkxGridMasterDataRowViewInfo::Offset(int DX, int DY) {
  TkxGridDataRowViewInfo::Offset(DX, DY);
  if (expandButtonCell_->IsCalculated) expandButtonCell_->Offset(DX, DY);
  // A detail that has not been placed yet is not moved; Calculate will place it.
  if (detailsArea_->IsCalculated) {
    detailsArea_->Offset(DX, DY);
    // The detail view moves with its row.
    detailsSite_->CalculateSite(detailsArea_->Bounds.Left, detailsArea_->Bounds.Top);
  }
}

void TkxGridMasterDataRowViewInfo::ResetCalculated() {
  TkxGridDataRowViewInfo::ResetCalculated();
  expandButtonCell_->ResetCalculated();
  detailsArea_->ResetCalculated();
}

void TkxGridMasterDataRowViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxGridDataRowViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  expandButtonCell_->Calculate(GetDataLeft(), Bounds.Top);
  // Painting, hit tests and Offset read this flag, so it stays off until the detail has been
  // placed below.
  detailsArea_->IsCalculated = false;
  if (!IsDetailsSiteVisible()) return;
  TkxCustomGridView* detail =
      detailsSite_->HasActiveGridView() ? detailsSite_->GetActiveGridView() : nullptr;
  TWinControl* detailSite = detail ? detail->GetSite() : nullptr;
  // Outside a calculation of the table, the detail is placed only if its window is still at the
  // parked position. A row without a detail view is then left without a placed area.
  if (TableViewInfo()->IsCalculating() ||
      (detailSite && detailSite->Left() == kxGridParkedSiteLeft)) {
    // The site works out its bounds in this call, and the area takes them over in the next, so the
    // order matters. The detail passed on afterwards is null if the row has no detail view.
    detailsSite_->CalculateSite(GetCellsAreaLeft(), Bounds.Top + GetDataHeight());
    detailsArea_->CalculateRect(detailsSite_->Bounds());
    TableViewInfo()->DetailPlaced(detail);
  }
}

// A placed detail lies inside the row's bounds, so it is asked first, or the row would claim its
// points.
TkxCustomGridHitTest* TkxGridMasterDataRowViewInfo::GetHitTest(const TPoint& P) {
  if (IsDetailsSiteVisible() && detailsArea_->IsCalculated && detailsSite_->Bounds().Contains(P))
    if (TkxCustomGridHitTest* test = detailsSite_->GetSiteHitTest(P)) return test;
  return TkxGridDataRowViewInfo::GetHitTest(P);
}

TkxCustomGridCellPainterClass TkxGridMasterDataRowViewInfo::GetPainterClass() {
  return &TkxGridMasterDataRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// Group row

TkxGridGroupCellViewInfo::TkxGridGroupCellViewInfo(TkxCustomGridRowViewInfo* ARow)
    : TkxGridCellViewInfo(ARow) {}

TkxGridGroupRowViewInfo* TkxGridGroupCellViewInfo::RowViewInfo() const {
  return static_cast<TkxGridGroupRowViewInfo*>(GetRowViewInfo());
}

bool TkxGridGroupCellViewInfo::DoCustomDraw(TkxCanvas* ACanvas) {
  return RowViewInfo()->GridTableView()->DoCustomDrawGroupCell(ACanvas, this);
}

bool TkxGridGroupCellViewInfo::HasCustomDraw() {
  return static_cast<bool>(RowViewInfo()->GridTableView()->OnCustomDrawGroupCell);
}

int TkxGridGroupCellViewInfo::CalculateHeight() { return RowViewInfo()->GetDataHeight(); }

// From the data's left edge to the row's right: a row of 500 at level 1 with an indent of 20 gives
// 480.
int TkxGridGroupCellViewInfo::CalculateWidth() {
  return RowViewInfo()->GetWidth() - RowViewInfo()->GetLevelIndent();
}

TBitmap* TkxGridGroupCellViewInfo::GetBackgroundBitmap() {
  return RowViewInfo()->RowsViewInfo()->GetGroupBackgroundBitmap();
}

TkxBorders TkxGridGroupCellViewInfo::GetBorders() {
  return RowViewInfo()->TableViewInfo()->GetCellBorders(true, true);
}

void TkxGridGroupCellViewInfo::GetText(AnsiString& AText) {
  if (auto* row = dynamic_cast<TkxGridGroupRow*>(GetGridRecord()))
    row->GetDisplayCaption(AText);
  else
    AText = AnsiString();
}

// Skips one indent, the same width that GetExpandButtonAreaBounds gives the button, so the caption
// does not run into it.
void TkxGridGroupCellViewInfo::GetTextAreaBounds(TRect& R) {
  TkxGridCellViewInfo::GetTextAreaBounds(R);
  R.Left += RowViewInfo()->TableViewInfo()->IndentWidth();
}

void TkxGridGroupCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  RowViewInfo()->GridTableView()->GetStyles()->GetGroupParams(GetGridRecord(), 0, AParams);
}

TkxCustomGridCellPainterClass TkxGridGroupCellViewInfo::GetPainterClass() {
  return &TkxGridGroupCellPainter::StaticClass();
}

TkxGridGroupRowViewInfo::TkxGridGroupRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                 TkxCustomGridRecord* ARecord)
    : TkxCustomGridRowViewInfo(ARecordsViewInfo, ARecord) {}

// Offset, ResetCalculated, Calculate and CalculateHeight use cell_ without testing it, so none of
// them may run before this.
void TkxGridGroupRowViewInfo::AfterConstruction() {
  TkxCustomGridRowViewInfo::AfterConstruction();
  cell_ = static_cast<TkxGridGroupCellViewInfo*>(
      static_cast<TkxGridCellViewInfoClass>(GetCellViewInfoClass())->CreateCell(this));
}

TClass TkxGridGroupRowViewInfo::GetCellViewInfoClass() {
  return &TkxGridGroupCellViewInfo::StaticClass();
}

void TkxGridGroupRowViewInfo::BeforeDestruction() {
  FreeAndNil(cell_);
  TkxCustomGridRowViewInfo::BeforeDestruction();
}

// Under an expanded group the first indent of the separator belongs to the group's own strip and
// is painted in its colour. With data starting at 20, an indent of 20 and no group ending here,
// this piece covers 20 to 40, and GetSeparatorBounds starts the rest at 40.
void TkxGridGroupRowViewInfo::GetIndentSeparatorBounds(TRect& R) {
  if (!GridRecord() || !GridRecord()->Expanded() || GetSeparatorHeight() == 0) {
    R = TRect();
    return;
  }
  TkxCustomGridRowViewInfo::GetSeparatorBounds(R);
  R.Right = R.Left + TableViewInfo()->IndentWidth();
}

// The font decides the height only if automatic cell height is on and no fixed group row height is
// set. Otherwise the rows share GroupRowHeight.
int TkxGridGroupRowViewInfo::CalculateHeight() {
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  int height;
  if (GridTableView()->GetOptionsView()->CellAutoHeight() &&
      GridTableView()->GetOptionsView()->GroupRowHeight() == 0) {
    TkxViewParams params;
    cell_->GetViewParams(params);
    height = rows->CalculateGroupRowHeightForParams(params);
  } else {
    height = rows->GroupRowHeight;
  }
  return height + TkxCustomGridRowViewInfo::CalculateHeight();
}

bool TkxGridGroupRowViewInfo::CanSize() {
  return GridTableView()->GetOptionsCustomize()->GroupRowSizing();
}

// Writes a view option, so the new height applies to the group rows in common and not just to this
// one.
void TkxGridGroupRowViewInfo::SetHeight(int AValue) {
  if (AValue == GetCurrentHeight()) return;
  GridTableView()->GetOptionsView()->SetGroupRowHeight(AValue - GetNonSizedHeight());
}

// In the always-visible mode a collapsed group shows its own footer as level 0, which the base
// class refuses. An expanded group has it after its last row instead.
bool TkxGridGroupRowViewInfo::HasFooter(int ALevel) {
  if (TkxCustomGridRowViewInfo::HasFooter(ALevel)) return true;
  return ALevel == 0 && GridTableView()->GetOptionsView()->GroupFooters() == gfAlwaysVisible &&
         GridRecord() && !GridRecord()->Expanded();
}

void TkxGridGroupRowViewInfo::GetSeparatorBounds(TRect& R) {
  TkxCustomGridRowViewInfo::GetSeparatorBounds(R);
  if (GridRecord() && GridRecord()->Expanded()) R.Left += TableViewInfo()->IndentWidth();
}

void TkxGridGroupRowViewInfo::GetExpandButtonAreaBounds(TRect& R) {
  R = TRect(GetDataLeft(), Bounds.Top, GetDataLeft() + TableViewInfo()->IndentWidth(),
            Bounds.Top + GetDataHeight());
}

void TkxGridGroupRowViewInfo::CalculateExpandButtonBounds(TRect& R) {
  TRect area;
  GetExpandButtonAreaBounds(area);
  PlaceExpandButton(area, R);
}

void TkxGridGroupRowViewInfo::Offset(int DX, int DY) {
  TkxCustomGridRowViewInfo::Offset(DX, DY);
  cell_->Offset(DX, DY);
}

void TkxGridGroupRowViewInfo::ResetCalculated() {
  TkxCustomGridRowViewInfo::ResetCalculated();
  cell_->ResetCalculated();
}

void TkxGridGroupRowViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxCustomGridRowViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  cell_->Calculate(GetDataLeft(), Bounds.Top);
}

TkxCustomGridHitTest* TkxGridGroupRowViewInfo::GetHitTest(const TPoint& P) {
  return TkxCustomGridRowViewInfo::GetHitTest(P);
}

TkxCustomGridCellPainterClass TkxGridGroupRowViewInfo::GetPainterClass() {
  return &TkxGridGroupRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// Painters

void TkxCustomGridRowPainter::DrawBackground() {
  TRect R;
  RowViewInfo()->GetBounds(R);
  if (RowViewInfo()->HasBackgroundBitmap())
    DrawBackgroundBitmap(Canvas(), R);
  else
    RowFillColor(Canvas(), R, RowViewInfo()->Params.Color);
}

// The group style is looked up by level alone, without a record. Empty rectangles for the lines
// are allowed and paint nothing.
void TkxCustomGridRowPainter::DrawLevelIndent(int ALevel, const TRect& AInner, const TRect& AVert,
                                              const TRect& AHorz) {
  TkxGridTableViewInfo* info = RowViewInfo()->TableViewInfo();
  TkxViewParams params;
  RowViewInfo()->GridTableView()->GetStyles()->GetGroupParams(nullptr, ALevel, params);
  if (TBitmap* bitmap = RowViewInfo()->RowsViewInfo()->GetGroupBackgroundBitmap())
    Canvas()->FillRect(AInner, bitmap);
  else
    RowFillColor(Canvas(), AInner, params.Color);
  RowFillColor(Canvas(), AVert, info->GetGridLineColor());
  RowFillColor(Canvas(), AHorz, info->GetGridLineColor());
}

void TkxCustomGridRowPainter::DrawLevelIndents() {
  TkxCustomGridRowViewInfo* row = RowViewInfo();
  // Level 0 is the outermost strip, and the loop stops before the row's own level, whose strip
  // starts only in the rows below it.
  for (int level = 0; level < row->Level(); ++level) {
    TRect inner, vert, horz;
    row->GetLevelIndentInnerBounds(level, inner);
    row->GetLevelIndentVertLineBounds(level, vert);
    row->GetLevelIndentHorzLineBounds(level, horz);
    DrawLevelIndent(level, inner, vert, horz);
  }
}

void TkxCustomGridRowPainter::DrawSeparator() {
  if (!RowViewInfo()->HasSeparator() || RowViewInfo()->GetSeparatorHeight() == 0) return;
  TRect R;
  RowViewInfo()->GetSeparatorBounds(R);
  RowFillColor(Canvas(), R, RowViewInfo()->GetSeparatorColor());
}

void TkxCustomGridRowPainter::DrawLastHorzGridLine() {
  if (!RowViewInfo()->HasLastHorzGridLine()) return;
  TRect R;
  RowViewInfo()->GetBottomLineBounds(R);
  RowFillColor(Canvas(), R, RowViewInfo()->TableViewInfo()->GetGridLineColor());
}

void TkxCustomGridRowPainter::DrawFooters() {
  if (TkxGridRowFootersViewInfo* footers = RowViewInfo()->Footers())
    for (int i = 0; i < footers->Count(); ++i) footers->Items(i)->Paint(Canvas());
}

void TkxCustomGridRowPainter::DoPaint() {
  DrawFooters();
  DrawLevelIndents();
  DrawLastHorzGridLine();
  DrawSeparator();
  TkxCustomGridRecordPainter::DoPaint();
}

// The cells cover the data part, so a background under them would be painted for nothing. It is
// needed only when the cells are not drawn.
void TkxGridDataRowPainter::DrawBackground() {
  if (!DrawsCells()) TkxCustomGridRowPainter::DrawBackground();
}

void TkxGridDataRowPainter::Paint() {
  if (DrawsCells()) {
    TkxGridDataRowViewInfo* row = DataRowViewInfo();
    // Drawing the cells can leave another clip region behind. The saved one is put back on both
    // ways out, or the base painter could no longer reach the whole row.
    TkxRegion* clip = Canvas()->GetClipRegion();
    try {
      TkxGridRowsPainter::DrawDataRowCells(row, Canvas());
      if (row->HasPreview() && row->PreviewHeight() != 0) row->PreviewViewInfo()->Paint(Canvas());
    } catch (...) {
      Canvas()->SetClipRegion(clip, rcmReplace, true);
      throw;
    }
    Canvas()->SetClipRegion(clip, rcmReplace, true);
  }
  TkxCustomGridRowPainter::Paint();
}

bool TkxGridNewItemRowPainter::DrawsCells() {
  return !static_cast<TkxGridNewItemRowViewInfo*>(ViewInfo())->ShowInfoText();
}

// While the hint text is shown without a bitmap, the row's colour is filled in directly. In the
// other cases the data row's painter decides, and it paints a background only if the cells are not
// drawn.
void TkxGridNewItemRowPainter::DrawBackground() {
  auto* row = static_cast<TkxGridNewItemRowViewInfo*>(ViewInfo());
  if (row->ShowInfoText() && !row->HasBackgroundBitmap()) {
    TRect R;
    row->GetBounds(R);
    RowFillColor(Canvas(), R, row->Params.Color);
  } else {
    TkxGridDataRowPainter::DrawBackground();
  }
}

void TkxGridNewItemRowPainter::DrawNewItemRowSeparator() {
  auto* row = static_cast<TkxGridNewItemRowViewInfo*>(ViewInfo());
  TRect R;
  row->GetNewItemSeparatorBounds(R);
  RowFillColor(Canvas(), R, row->GridTableView()->GetOptionsView()->GetNewItemRowSeparatorColor());
}

// The separator lies outside the area GetBounds returns, so the row's background does not cover it
// and it needs a step of its own.
void TkxGridNewItemRowPainter::Paint() {
  TkxGridDataRowPainter::Paint();
  DrawNewItemRowSeparator();
}

void TkxGridExpandButtonCellPainter::DrawBorder(TkxBorder ASide) {
  TkxCustomGridCellPainter::DrawBorder(ASide);
  if (ASide != bRight) return;
  // Beside the cells the right border gives way to the cell's own colour.
  TRect border;
  // The border's own rectangle starts below the data part. For a cell at 100 with a data height of
  // 25, the piece from 100 to 125 is filled here, so that no old pixels remain.
  ViewInfo()->GetBorderBounds(bRight, border);
  RowFillColor(Canvas(), TRect(border.Left, ViewInfo()->Bounds.Top, border.Right, border.Top),
               ViewInfo()->Params.Color);
}

void TkxGridMasterDataRowPainter::DrawExpandButtonCell() {
  MasterRowViewInfo()->ExpandButtonCellViewInfo()->Paint(Canvas());
}

void TkxGridMasterDataRowPainter::DrawDetails() {
  MasterRowViewInfo()->DetailsSiteViewInfo()->PaintDetailsSite(Canvas());
}

void TkxGridMasterDataRowPainter::DrawDetailsArea() {
  MasterRowViewInfo()->DetailsAreaViewInfo()->Paint(Canvas());
}

// The detail's area can need painting when the base test fails. Its Bounds count only once it has
// been placed, hence the flag is tested first.
bool TkxGridMasterDataRowPainter::CanPaint() {
  if (TkxGridDataRowPainter::CanPaint()) return true;
  TkxGridDetailsAreaViewInfo* area = MasterRowViewInfo()->DetailsAreaViewInfo();
  return area->IsCalculated && Canvas()->RectVisible(area->Bounds);
}

// An expanded row whose detail has not been placed paints just its button and cells, as the area's
// bounds would be out of date.
void TkxGridMasterDataRowPainter::Paint() {
  TkxGridMasterDataRowViewInfo* row = MasterRowViewInfo();
  DrawExpandButtonCell();
  if (row->IsDetailsSiteVisible() && row->DetailsAreaViewInfo()->IsCalculated) {
    DrawDetails();
    DrawDetailsArea();
  }
  TkxGridDataRowPainter::Paint();
}

void TkxGridGroupCellPainter::DrawBorder(TkxBorder ASide) {
  TkxCustomGridCellPainter::DrawBorder(ASide);
  auto* cell = static_cast<TkxGridGroupCellViewInfo*>(ViewInfo());
  TkxGridGroupRowViewInfo* row = cell->RowViewInfo();
  // Only an expanded group needs the extra piece, since its bottom line may start further right
  // than the cell does.
  if (ASide != bBottom || !row->GridRecord() || !row->GridRecord()->Expanded()) return;
  TRect border;
  cell->GetBorderBounds(bBottom, border);
  // The gap between the cell's left edge and the start of the line: with the cell at 20 and the
  // line at 40, the piece from 20 to 40 is filled as group background. If both start together, the
  // piece is empty and nothing is done.
  TRect R(cell->Bounds.Left, border.Top, border.Left, border.Bottom);
  if (R.IsEmpty()) return;
  if (TBitmap* bitmap = row->RowsViewInfo()->GetGroupBackgroundBitmap())
    Canvas()->FillRect(R, bitmap);
  else
    RowFillColor(Canvas(), R, cell->Params.Color);
}

// The first indent is painted as a strip of the row's own level, the same look that
// DrawLevelIndents gives this strip in the group's rows below. The rest of the separator then
// starts to its right.
void TkxGridGroupRowPainter::DrawSeparator() {
  auto* row = static_cast<TkxGridGroupRowViewInfo*>(ViewInfo());
  TRect R;
  row->GetIndentSeparatorBounds(R);
  if (!R.IsEmpty()) DrawLevelIndent(row->Level(), R, TRect(), TRect());
  TkxCustomGridRowPainter::DrawSeparator();
}

void TkxGridGroupRowPainter::Paint() {
  static_cast<TkxGridGroupRowViewInfo*>(ViewInfo())->CellViewInfo()->Paint(Canvas());
  TkxCustomGridRowPainter::Paint();
}

// ---------------------------------------------------------------------------
// The rows' view info classes

TClass TkxGridDataRow::GetViewInfoClass() { return &TkxGridDataRowViewInfo::StaticClass(); }

TClass TkxGridNewItemRow::GetViewInfoClass() { return &TkxGridNewItemRowViewInfo::StaticClass(); }

TClass TkxGridGroupRow::GetViewInfoClass() { return &TkxGridGroupRowViewInfo::StaticClass(); }

// The record's class decides which view info is made for it, so a master row gets its detail and
// button only through this override.
TClass TkxGridMasterDataRow::GetViewInfoClass() {
  return &TkxGridMasterDataRowViewInfo::StaticClass();
}

// The default for columns. A column class that needs another kind of cell overrides this, and the
// data row asks it each time it makes a cell.
TClass TkxGridColumn::GetCellViewInfoClass() { return &TkxGridDataCellViewInfo::StaticClass(); }

KL_CLASS_IMPL(TkxGridPreviewHitTest)
KL_CLASS_IMPL(TkxCustomGridRowViewInfo)
KL_CLASS_IMPL(TkxGridCellViewInfo)
KL_CLASS_IMPL(TkxGridDataCellViewInfo)
KL_CLASS_IMPL(TkxGridDataRowCellsAreaViewInfo)
KL_CLASS_IMPL(TkxGridPreviewCellViewInfo)
KL_CLASS_IMPL(TkxGridDataRowViewInfo)
KL_CLASS_IMPL(TkxGridNewItemRowViewInfo)
KL_CLASS_IMPL(TkxGridDetailsSiteViewInfo)
KL_CLASS_IMPL(TkxGridExpandButtonCellViewInfo)
KL_CLASS_IMPL(TkxGridDetailsAreaViewInfo)
KL_CLASS_IMPL(TkxGridMasterDataRowViewInfo)
KL_CLASS_IMPL(TkxGridGroupCellViewInfo)
KL_CLASS_IMPL(TkxGridGroupRowViewInfo)
KL_CLASS_IMPL(TkxCustomGridRowPainter)
KL_CLASS_IMPL(TkxGridDataRowPainter)
KL_CLASS_IMPL(TkxGridNewItemRowPainter)
KL_CLASS_IMPL(TkxGridGroupCellPainter)
KL_CLASS_IMPL(TkxGridGroupRowPainter)
KL_CLASS_IMPL(TkxGridExpandButtonCellPainter)
KL_CLASS_IMPL(TkxGridMasterDataRowPainter)
KL_CLASS_IMPL(TkxGridDataCellPainter)
