// The banded view's layout: band widths, the placement of bands and of
// their rows of column headers, the line geometry of the data rows, the
// horizontal scroll area between fixed bands, and the header's hit tests.
#include "kxGridBandedTableViewInfo.h"

#include <algorithm>
#include <climits>

#include "kxClasses.h"
#include "kxFinally.h"
#include "kxGridBandedTableController.h"

namespace {

// The line counts of ABand's visible rows, summed.
int BandLineCount(TkxGridBand* ABand) { return ABand->Rows()->LineCount(); }

}  // namespace

// ---------------------------------------------------------------------------
// Band header cells

TkxGridBandHeaderViewInfo::TkxGridBandHeaderViewInfo(TkxGridBandViewInfo* ABandViewInfo)
    : TkxCustomGridViewCellViewInfo(ABandViewInfo->GridViewInfo()), bandViewInfo_(ABandViewInfo) {}

TkxGridBand* TkxGridBandHeaderViewInfo::Band() const { return bandViewInfo_->Band(); }

// The height comes from the bands' shared BandHeaderHeight, so the header cells of all bands are
// equally tall however their captions differ.
int TkxGridBandHeaderViewInfo::CalculateHeight() {
  return bandViewInfo_->BandsViewInfo()->BandHeaderHeight();
}

// The height one line of caption needs in this band's own header font. BandHeaderHeight takes the
// largest of these over all bands, so this must not go through CalculateHeight: that asks for
// BandHeaderHeight again, and the two would call each other without end.
int TkxGridBandHeaderViewInfo::NaturalHeight() {
  // Params.Font is read in the next line, so the view params have to be in place first.
  CheckCalculateParams();
  return GetTextCellHeight(GridViewInfo(), GridViewInfo()->GetFontHeight(Params.Font));
}

TAlignment TkxGridBandHeaderViewInfo::GetAlignmentHorz() { return Band()->HeaderAlignmentHorz(); }

TkxAlignmentVert TkxGridBandHeaderViewInfo::GetAlignmentVert() {
  return Band()->HeaderAlignmentVert();
}

TBitmap* TkxGridBandHeaderViewInfo::GetBackgroundBitmap() {
  auto* view = static_cast<TkxGridBandedTableView*>(GridView());
  return view->GetBackgroundBitmaps()->GetBitmap(TkxGridBandedTableBackgroundBitmaps::BandHeader);
}

// The edge is equally wide on each side, so the side asked for plays no part.
int TkxGridBandHeaderViewInfo::GetBorderWidth(TkxBorder ASide) {
  (void)ASide;
  return GridView()->GetLookAndFeelPainter()->HeaderEdgeWidth();
}

// Adds the header edge twice, for the top and the bottom, to the inherited height. With an
// inherited height of 17 and an edge of 2 the cell needs 21.
int TkxGridBandHeaderViewInfo::GetCellHeight(int ATextHeight, int AFontHeight) {
  return TkxCustomGridViewCellViewInfo::GetCellHeight(ATextHeight, AFontHeight) +
         2 * GridView()->GetLookAndFeelPainter()->HeaderEdgeWidth();
}

TClass TkxGridBandHeaderViewInfo::GetHitTestClass() {
  return &TkxGridBandHeaderHitTest::StaticClass();
}

// A fixed band header height (non-zero) turns on multi-line captions as well, since the cell's
// height then no longer follows from the caption font.
bool TkxGridBandHeaderViewInfo::GetMultiLinePainting() {
  auto* view = static_cast<TkxGridBandedTableView*>(GridView());
  return TkxCustomGridViewCellViewInfo::GetMultiLinePainting() ||
         view->GetOptionsView()->BandHeaderHeight() != 0;
}

bool TkxGridBandHeaderViewInfo::GetShowEndEllipsis() {
  return static_cast<TkxGridBandedTableView*>(GridView())
      ->GetOptionsView()
      ->BandHeaderEndEllipsis();
}

void TkxGridBandHeaderViewInfo::GetText(AnsiString& AText) { AText = Band()->Caption(); }

void TkxGridBandHeaderViewInfo::GetViewParams(TkxViewParams& AParams) {
  Band()->Styles()->GetHeaderParams(AParams);
}

// Follows the view's BandHeaders option alone. BandHeaderHeight returns 0 under the same option,
// so a hidden header also takes no space above the column rows.
bool TkxGridBandHeaderViewInfo::GetVisible() {
  return static_cast<TkxGridBandedTableView*>(GridView())->GetOptionsView()->BandHeaders();
}

TkxCustomGridCellPainterClass TkxGridBandHeaderViewInfo::GetPainterClass() {
  return &TkxGridBandHeaderPainter::StaticClass();
}

bool TkxGridBandHeaderViewInfo::DoCustomDraw(TkxCanvas* ACanvas) {
  return static_cast<TkxGridBandedTableView*>(GridView())->DoCustomDrawBandHeader(ACanvas, this);
}

// The band, not this cell, is the object guarded: the cell is replaced when the layout is rebuilt,
// while the band stays.
TObject* TkxGridBandHeaderViewInfo::GuardedItem() { return Band(); }

bool TkxGridBandHeaderViewInfo::HasCustomDraw() {
  return static_cast<TkxGridBandedTableView*>(GridView())->HasCustomDrawBandHeader();
}

// Pressing shows only with a look that draws header states. The null check comes first because the
// painter class may be missing.
bool TkxGridBandHeaderViewInfo::IsPressable() {
  TkxCustomLookAndFeelPainterClass painter = GridView()->GetLookAndFeelPainter();
  return painter && painter->IsHeaderHotTrack();
}

// The mouse is captured while the cell is pressed, so that the release reaches it even outside its
// bounds, and let go when the state returns to none. Other states leave the capture as it is.
void TkxGridBandHeaderViewInfo::StateChanged() {
  TkxCustomGridViewCellViewInfo::StateChanged();
  if (State() == gcsPressed)
    SetMouseCapture(true);
  else if (State() == gcsNone)
    SetMouseCapture(false);
}

// Handles the left button only, after the inherited handling. A double click on the sizing edge
// fits the band's width, a single click on the header body presses the band and raises its click,
// and the other combinations return the inherited result.
bool TkxGridBandHeaderViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                          TShiftState AShift) {
  bool result = TkxCustomGridViewCellViewInfo::MouseDown(AHitTest, AButton, AShift);
  if (AButton != mbLeft) return result;
  // Both may lay the view out anew, which frees this cell: the band goes first.
  TkxGridBand* band = Band();
  if (dynamic_cast<TkxGridBandHeaderSizingEdgeHitTest*>(AHitTest)) {
    // A single press on the edge is no header click: it returns here so that neither the pressed
    // band nor the click event is touched.
    if (!AShift.Contains(ssDouble)) return result;
    band->ApplyBestFit();
    return true;
  }
  if (AShift.Contains(ssDouble)) return result;
  // The pressed band is set before the click is raised, as the handler may change the layout.
  // After DoHeaderClick no member of this cell may be used.
  if (auto* c = dynamic_cast<TkxGridBandedTableController*>(GridView()->Controller()))
    c->SetPressedBand(band);
  band->DoHeaderClick();
  return true;
}

void TkxGridBandHeaderViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* test = dynamic_cast<TkxGridBandHitTest*>(AHitTest)) {
    test->GridView = GridView();
    test->Band = Band();
    test->BandContainerKind = 0;
    // -1 says that the point is not over the band's rows area. GetZone relies on it to refuse the
    // band header as a place to drop a column.
    test->VisibleRowIndex = -1;
  }
}

// ---------------------------------------------------------------------------
// Band rows

TkxGridBandRowViewInfo::TkxGridBandRowViewInfo(TkxGridBandRowsViewInfo* AOwner, int AVisibleIndex)
    : owner_(AOwner), visibleIndex_(AVisibleIndex) {
  // Picks, in the row's own order, the header cells of the row's visible columns out of the band's
  // cell list. A column without a header cell there is left out, so Count can be smaller than the
  // row's VisibleCount. The band's cell list must be filled before this runs.
  TkxGridBandViewInfo* band = AOwner->BandViewInfo();
  TkxGridBandRow* row = BandRow();
  for (int i = 0; i < row->VisibleCount(); ++i)
    for (int j = 0; j < band->ColumnCount(); ++j)
      if (band->Columns(j)->Column() == row->VisibleItems(i)) items_.push_back(band->Columns(j));
}

TkxGridBandRow* TkxGridBandRowViewInfo::BandRow() const {
  return owner_->BandViewInfo()->Band()->Rows()->VisibleItems(visibleIndex_);
}

int TkxGridBandRowViewInfo::LineCount() {
  // -1 stands for not yet read; the count is taken from the band row once and kept.
  if (lineCount_ == -1) lineCount_ = BandRow()->LineCount();
  return lineCount_;
}

// The sum of the cells' widths. For a band without a width of its own, CalculateWidth takes the
// widest row's sum as the band's width.
int TkxGridBandRowViewInfo::Width() {
  int width = 0;
  for (TkxGridColumnHeaderViewInfo* cell : items_) width += cell->CalculateWidth();
  return width;
}

int TkxGridBandRowViewInfo::MinWidth() {
  int width = 0;
  for (TkxGridColumnHeaderViewInfo* cell : items_) width += cell->GetMinWidth();
  return width;
}

// Stretches or shrinks the row's cells to fill AContentWidth, within their minimum widths and with
// fixed-width columns marked as such. The results are written back to the cells, so a later
// Calculate or Width sees the distributed values.
void TkxGridBandRowViewInfo::DistributeWidth(int AContentWidth) {
  if (items_.empty()) return;
  TkxAutoWidthObject* widths = Create<TkxAutoWidthObject>(Count());
  // Frees the helper on every way out, also when one of the calls below throws.
  TkxFinally free([widths] { widths->Free(); });
  for (TkxGridColumnHeaderViewInfo* cell : items_) {
    TkxAutoWidthItem* item = widths->NewItem();
    item->MinWidth = cell->GetMinWidth();
    item->Width = cell->CalculateWidth();
    item->Fixed = cell->Column()->HasFixedWidth();
  }
  widths->AvailableWidth = AContentWidth;
  widths->DistributeWidth();
  // One width item was added per cell in the same order, so index i means the same cell in both
  // lists.
  for (int i = 0; i < Count(); ++i) items_[i]->SetWidth(widths->ItemAt(i)->AutoWidth);
}

// Sets the cells side by side from ALeft. The row is as tall as its line count, but each cell only
// as tall as its own column's: at a line height of 20, a one-line column in a two-line row gets 20
// of the row's 40 pixels.
void TkxGridBandRowViewInfo::Calculate(int ALeft, int ATop, int ALineHeight) {
  // The right edge is not known yet; it starts at the left one and is set after the last cell, so
  // an empty row ends up with no width.
  Bounds = TRect(ALeft, ATop, ALeft, ATop + LineCount() * ALineHeight);
  int left = ALeft;
  for (TkxGridColumnHeaderViewInfo* cell : items_) {
    const int width = cell->CalculateWidth();
    auto* column = static_cast<TkxGridBandedColumn*>(cell->Column());
    cell->Calculate(left, ATop, width, column->Position()->LineCount() * ALineHeight);
    left += width;
  }
  Bounds.Right = left;
}

TkxGridBandRowsViewInfo::TkxGridBandRowsViewInfo(TkxGridBandViewInfo* ABandViewInfo)
    : bandViewInfo_(ABandViewInfo) {
  // One object per visible band row, owned here and freed in the destructor. The header cells they
  // refer to are not owned by them.
  const int count = ABandViewInfo->Band()->Rows()->VisibleCount();
  for (int i = 0; i < count; ++i) items_.push_back(Create<TkxGridBandRowViewInfo>(this, i));
}

TkxGridBandRowsViewInfo::~TkxGridBandRowsViewInfo() {
  for (TkxGridBandRowViewInfo* row : items_) row->Free();
}

// Gives the index of the row under P, Count() for a point in the area but below the last row, and
// -1 outside. AExtraHeight lengthens the area downwards: with rows at 20 to 40 and 40 to 60, an
// area ending at 60 and 20 extra, Y 70 gives 2 and Y 85 gives -1.
int TkxGridBandRowsViewInfo::RowIndexAt(const TPoint& P, int AExtraHeight) {
  TRect area = Bounds;
  area.Bottom += AExtraHeight;
  if (!area.Contains(P)) return -1;
  // Only the vertical position counts, so a point to the right of a row's last cell still belongs
  // to that row.
  for (int i = 0; i < Count(); ++i)
    if (P.Y >= items_[i]->Bounds.Top && P.Y < items_[i]->Bounds.Bottom) return i;
  return Count();
}

// ---------------------------------------------------------------------------
// Bands

TkxGridBandViewInfo::TkxGridBandViewInfo(TkxGridBandsViewInfo* ABandsViewInfo, int AVisibleIndex)
    : TkxCustomGridViewCellViewInfo(ABandsViewInfo->Header()->GridViewInfo()),
      bandsViewInfo_(ABandsViewInfo),
      visibleIndex_(AVisibleIndex) {
  // The header cells of the band's columns, in band row and place order.
  TkxGridBandedHeaderViewInfo* header = ABandsViewInfo->Header();
  TkxGridBand* band = Band();
  for (int r = 0; r < band->Rows()->VisibleCount(); ++r) {
    TkxGridBandRow* row = band->Rows()->VisibleItems(r);
    for (int i = 0; i < row->VisibleCount(); ++i)
      if (TkxGridColumnHeaderViewInfo* cell = header->FindItem(row->VisibleItems(i)))
        columns_.push_back(cell);
  }
  header_ = Create<TkxGridBandHeaderViewInfo>(this);
  // Comes after columns_ is filled: the rows look their cells up in that list while being
  // constructed, and would stay empty if they were created earlier.
  rows_ = Create<TkxGridBandRowsViewInfo>(this);
}

TkxGridBandViewInfo::~TkxGridBandViewInfo() {
  // The cells in columns_ are not freed here; they come from the header part, and this object only
  // points to them.
  if (rows_) rows_->Free();
  if (header_) header_->Free();
}

TkxGridBand* TkxGridBandViewInfo::Band() const {
  return bandsViewInfo_->Header()->BandedView()->Bands()->VisibleItems(visibleIndex_);
}

// Only two bands can have a border: the last left-fixed one on its right and the first right-fixed
// one on its left. These borders are the separators between the fixed bands and the scrolling
// ones; the data rows' separators are derived from the same answer.
TkxBorders TkxGridBandViewInfo::GetBorders() {
  TkxGridBands* bands = Band()->Bands();
  TkxBorders result;
  if (Band()->FixedKind() == fkLeft && visibleIndex_ == bands->LastVisibleIndex(fkLeft))
    result.Include(bRight);
  if (Band()->FixedKind() == fkRight && visibleIndex_ == bands->FirstVisibleIndex(fkRight))
    result.Include(bLeft);
  return result;
}

// Zero on a side without a separator, so the layout can subtract both sides without asking which
// band this is.
int TkxGridBandViewInfo::GetBorderWidth(TkxBorder ASide) {
  if (!GetBorders().Contains(ASide)) return 0;
  return static_cast<TkxGridBandedTableViewInfo*>(GridViewInfo())->FixedBandSeparatorWidth();
}

TColor TkxGridBandViewInfo::GetBorderColor(TkxBorder ASide) {
  (void)ASide;
  return static_cast<TkxGridBandedTableViewInfo*>(GridViewInfo())->FixedBandSeparatorColor();
}

TClass TkxGridBandViewInfo::GetHitTestClass() { return &TkxGridBandHitTest::StaticClass(); }

TBitmap* TkxGridBandViewInfo::GetBackgroundBitmap() {
  auto* view = static_cast<TkxGridBandedTableView*>(GridView());
  return view->GetBackgroundBitmaps()->GetBitmap(
      TkxGridBandedTableBackgroundBitmaps::BandBackground);
}

TkxCustomGridCellPainterClass TkxGridBandViewInfo::GetPainterClass() {
  return &TkxGridBandPainter::StaticClass();
}

bool TkxGridBandViewInfo::DoCustomDrawBackground(TkxCanvas* ACanvas) {
  return static_cast<TkxGridBandedTableView*>(GridView())
      ->DoCustomDrawPartBackground(ACanvas, this);
}

bool TkxGridBandViewInfo::HasCustomDrawBackground() {
  return static_cast<bool>(
      static_cast<TkxGridBandedTableView*>(GridView())->OnCustomDrawPartBackground);
}

void TkxGridBandViewInfo::GetViewParams(TkxViewParams& AParams) {
  Band()->Styles()->GetBackgroundParams(AParams);
}

// A band width of 0 means automatic: the widest row counts, or 50 if the band has no rows. Borders
// are added next, then the minimum is applied. Rows of 120 and 90 and a separator of 2 give 122,
// unless MinWidth is larger. The result is kept in width_, so later changes to the column widths
// do not move the band's edge.
int TkxGridBandViewInfo::CalculateWidth() {
  if (width_ != -1) return width_;
  int width = Band()->Width();
  if (width == 0) {
    width = rows_->Count() == 0 ? 50 : 0;
    for (int i = 0; i < rows_->Count(); ++i) width = std::max(width, rows_->Items(i)->Width());
  }
  width += BorderWidths();
  // MinWidth already contains the borders, so it may only be compared after they have been added
  // to width.
  width_ = std::max(width, MinWidth());
  return width_;
}

// The widest of the rows' minimum widths plus the borders. The first visible band must also hold
// the levels indent, which the data rows need at their left.
int TkxGridBandViewInfo::MinWidth() {
  int width = 0;
  for (int i = 0; i < rows_->Count(); ++i) width = std::max(width, rows_->Items(i)->MinWidth());
  width += BorderWidths();
  if (visibleIndex_ == 0)
    width = std::max(width, bandsViewInfo_->Header()->TableViewInfo()->GetLevelsIndent());
  return width;
}

// How wide the band may become while all bands still fit the client width; without column auto
// width there is no limit. With a client width of 500, bands of 100, 150 and 250 and minimums of
// 50, the middle band may take 500 - 100 - 50 = 350 and the last one 500 - 50 - 50 = 400.
int TkxGridBandViewInfo::MaxWidth() {
  TkxGridBandedHeaderViewInfo* header = bandsViewInfo_->Header();
  if (!header->TableView()->GetOptionsView()->ColumnAutoWidth()) return INT_MAX;
  TkxGridBandsViewInfo* bands = bandsViewInfo_;
  const int count = bands->Count();
  int width = header->TableViewInfo()->GetClientWidth();
  for (int i = 0; i < count; ++i) {
    if (i == visibleIndex_) continue;
    TkxGridBandViewInfo* other = bands->Items(i);
    // The last band leaves the others their minimum widths; another band
    // keeps the widths of those left of it.
    width -= visibleIndex_ != count - 1 && i < visibleIndex_ ? other->CalculateWidth()
                                                             : other->MinWidth();
  }
  // When the other bands leave too little room, the minimum wins, so the result never falls below
  // MinWidth.
  return std::max(width, MinWidth());
}

void TkxGridBandViewInfo::CheckWidth(int& AWidth) {
  // std::clamp requires that the upper limit is not below the lower one; the inner max keeps that
  // true whatever MaxWidth returns.
  AWidth = std::clamp(AWidth, MinWidth(), std::max(MinWidth(), MaxWidth()));
}

// Each row is fitted to the same content width on its own, so rows with different numbers of
// columns still end at one common right edge where their columns can stretch.
void TkxGridBandViewInfo::DistributeColumnWidths() {
  const int content = ContentWidth();
  for (int i = 0; i < rows_->Count(); ++i) rows_->Items(i)->DistributeWidth(content);
}

// Places the band and, from its bounds, the header cell on top and the rows below. Both lie inside
// the separator border, so the separator strip stays free of cells. An AWidth of -1 asks for the
// band's own width.
void TkxGridBandViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  if (AWidth == -1) AWidth = CalculateWidth();
  TkxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  const int bandHeaderHeight = bandsViewInfo_->BandHeaderHeight();
  const int contentLeft = ALeft + GetBorderWidth(bLeft);
  const int contentWidth = AWidth - GetBorderWidth(bLeft) - GetBorderWidth(bRight);
  header_->Calculate(contentLeft, ATop, contentWidth, bandHeaderHeight);
  // The area reaches down to the band's bottom, not just to its last row. A band with fewer lines
  // than its neighbours thus keeps empty space below its rows that still counts as rows area in
  // RowIndexAt.
  rows_->Bounds =
      TRect(contentLeft, ATop + bandHeaderHeight, contentLeft + contentWidth, Bounds.Bottom);
  const int lineHeight = bandsViewInfo_->Header()->ItemHeight();
  int top = rows_->Bounds.Top;
  for (int i = 0; i < rows_->Count(); ++i) {
    TkxGridBandRowViewInfo* row = rows_->Items(i);
    row->Calculate(contentLeft, top, lineHeight);
    // The next row starts where this one ended, so a row of several lines pushes down the rows
    // after it.
    top = row->Bounds.Bottom;
  }
}

// Moves everything laid out in Calculate by the same distance. The column header cells are moved
// here too, so whoever moves the bands must not move those cells a second time.
void TkxGridBandViewInfo::Offset(int DX, int DY) {
  TkxCustomGridViewCellViewInfo::Offset(DX, DY);
  header_->Offset(DX, DY);
  OffsetRect(rows_->Bounds, DX, DY);
  for (int i = 0; i < rows_->Count(); ++i) OffsetRect(rows_->Items(i)->Bounds, DX, DY);
  for (TkxGridColumnHeaderViewInfo* cell : columns_) cell->Offset(DX, DY);
}

void TkxGridBandViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* test = dynamic_cast<TkxGridBandHitTest*>(AHitTest)) {
    test->GridView = GridView();
    test->Band = Band();
    test->BandContainerKind = 0;
    // The rows area reaches further down while a column header is dragged.
    TkxGridTableController* c = bandsViewInfo_->Header()->TableView()->GetController();
    const int extra = c && c->MovingColumn() ? 20 : 0;
    // The result may equal the row count, for a point below the last row. GetZone tells that case
    // apart from a hit on a row.
    test->VisibleRowIndex = rows_->RowIndexAt(test->Pos(), extra);
  }
}

// Asks the sizing edge first, then the header cell, then the band itself. The order matters
// because the inner part of the edge lies over the header cell, which would otherwise answer for
// it.
TkxCustomGridHitTest* TkxGridBandViewInfo::GetHitTest(const TPoint& P) {
  if (header_->GetVisible()) {
    TRect edge = header_->Bounds;
    // The edge is a strip of 4 pixels on each side of the header's right edge: for a right edge at
    // 200 it runs from 196 to 204. Its outer half lies over the next band.
    edge.Left = edge.Right - 4;
    edge.Right += 4;
    if (Band()->CanSize() && edge.Contains(P)) {
      TkxCustomGridHitTest* test =
          TkxCustomGridHitTest::Instance<TkxGridBandHeaderSizingEdgeHitTest>(P);
      // The header cell fills in the band, so the sizing test carries the band to be sized
      // although the point may lie over its neighbour.
      header_->InitHitTest(test);
      return test;
    }
    if (TkxCustomGridHitTest* test = header_->GetHitTest(P)) return test;
  }
  return TkxCustomGridViewCellViewInfo::GetHitTest(P);
}

// ---------------------------------------------------------------------------
// The bands

TkxGridBandsViewInfo::~TkxGridBandsViewInfo() {
  // Entries are created on demand, so those never asked for are still null.
  for (TkxGridBandViewInfo* band : items_)
    if (band) band->Free();
}

int TkxGridBandsViewInfo::Count() { return header_->BandedView()->Bands()->VisibleCount(); }

// Creates the band's view info on first use and returns the same object from then on; an index out
// of range gives null. The pointers stay valid when the vector grows, because it holds pointers
// and not the objects.
TkxGridBandViewInfo* TkxGridBandsViewInfo::Items(int AVisibleIndex) {
  if (AVisibleIndex < 0 || AVisibleIndex >= Count()) return nullptr;
  if (items_.size() < static_cast<size_t>(Count())) items_.resize(Count(), nullptr);
  if (!items_[AVisibleIndex])
    items_[AVisibleIndex] = Create<TkxGridBandViewInfo>(this, AVisibleIndex);
  return items_[AVisibleIndex];
}

// Null for a null band and for one that is not visible, so callers have to check the result.
TkxGridBandViewInfo* TkxGridBandsViewInfo::FindItem(TkxGridBand* ABand) {
  int index = ABand ? ABand->VisibleIndex() : -1;
  return index == -1 ? nullptr : Items(index);
}

// One height for all bands, kept after the first call: 0 with band headers off, else the option's
// fixed height if it is set, else the tallest natural height times the line count option. Natural
// heights of 18 and 21 with 2 lines give 42.
int TkxGridBandsViewInfo::BandHeaderHeight() {
  if (bandHeaderHeight_ != -1) return bandHeaderHeight_;
  TkxGridBandedTableOptionsView* options = header_->BandedView()->GetOptionsView();
  if (!options->BandHeaders()) {
    bandHeaderHeight_ = 0;
  } else if (options->BandHeaderHeight() != 0) {
    bandHeaderHeight_ = options->BandHeaderHeight();
  } else {
    int height = 0;
    for (int i = 0; i < Count(); ++i)
      height = std::max(height, Items(i)->HeaderViewInfo()->NaturalHeight());
    bandHeaderHeight_ = height * options->BandHeaderLineCount();
  }
  return bandHeaderHeight_;
}

// The line count of the tallest band; the others leave their lower lines empty. It is the common
// measure for the header's height, the data rows' height and the footer's. With no visible band it
// is 0, so code that divides by it or needs a height raises it to 1.
int TkxGridBandsViewInfo::LineCount() {
  if (lineCount_ != -1) return lineCount_;
  TkxGridBands* bands = header_->BandedView()->Bands();
  lineCount_ = 0;
  for (int i = 0; i < bands->VisibleCount(); ++i)
    lineCount_ = std::max(lineCount_, BandLineCount(bands->VisibleItems(i)));
  return lineCount_;
}

int TkxGridBandsViewInfo::RowCount() {
  if (rowCount_ == -1) rowCount_ = header_->BandedView()->Bands()->VisibleRowCount();
  return rowCount_;
}

// Gives the position at which a dragged band would be inserted, or -1 if P is outside the header
// strip. The strip is cut at the middle of each header cell: with cells at 0 to 100 and 100 to
// 200, X 40 gives 0, X 60 gives 1 and X 170 gives 2.
int TkxGridBandsViewInfo::GetBandInsertionIndex(const TPoint& P) {
  const int count = Count();
  if (count == 0) return -1;
  TRect zone = Items(0)->HeaderViewInfo()->Bounds;
  // The strip reaches 20 pixels above and below the headers, so the pointer need not stay exactly
  // on them during a drag.
  InflateRect(zone, 0, 20);
  for (int i = 0; i <= count; ++i) {
    if (i < count) {
      const TRect& cell = Items(i)->HeaderViewInfo()->Bounds;
      zone.Right = (cell.Left + cell.Right) / 2;
    } else {
      // The last zone covers everything from the middle of the last band to the client area's
      // right edge and means behind the last band.
      zone.Right = header_->TableViewInfo()->GetClientBounds().Right;
    }
    if (zone.Contains(P)) return i;
    // Zones follow each other without a gap: each starts where the one before it ended.
    zone.Left = zone.Right;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The header part

void TkxGridBandedColumnHeaderVertSizingEdgeViewInfo::Calculate(int ALeft, int ATop, int AWidth,
                                                                int AHeight) {
  // The default height must be resolved here, because half of it is added to the top below; -1
  // would give a wrong position.
  if (AHeight == -1) AHeight = CalculateHeight();
  // Half over the cell's bottom edge, half over the cell below.
  TkxGridColumnHeaderAreaViewInfo::Calculate(ALeft, ATop + AHeight / 2, AWidth, AHeight);
}

void TkxGridBandedColumnHeaderViewInfo::EnumAreaClasses(
    const std::function<void(TkxGridColumnHeaderAreaViewInfoClass)>& AProc) {
  TkxGridColumnHeaderViewInfo::EnumAreaClasses(AProc);
  // The vertical sizing edge is offered only in the header proper. The same cell class can sit in
  // another container, where a column's line count is not to be dragged.
  if (BandedColumn()->CanVertSize() && Container()->GetKind() == ccHeader)
    AProc(&TkxGridBandedColumnHeaderVertSizingEdgeViewInfo::StaticClass());
}

// The limit for sizing a column in a band with a width of its own; an automatic band grows along,
// so there is none. For a content width of 300, columns of 80, 100 and 120 and minimums of 20, the
// middle column may take 300 - 80 - 20 = 200 and the last one 300 - 20 - 20 = 260.
int TkxGridBandedColumnHeaderViewInfo::GetMaxWidth() {
  TkxGridBand* band = Band();
  if (!band || band->Width() == 0) return INT_MAX;
  auto* header = static_cast<TkxGridBandedHeaderViewInfo*>(Container());
  TkxGridBandViewInfo* bandInfo = header->BandsViewInfo()->FindItem(band);
  TkxGridBandRow* row = BandRow();
  if (!bandInfo || !row) return INT_MAX;
  const int count = row->VisibleCount();
  const int index = row->VisibleIndexOf(BandedColumn());
  int width = bandInfo->ContentWidth();
  for (int i = 0; i < count; ++i) {
    if (i == index) continue;
    TkxGridColumnHeaderViewInfo* other = header->FindItem(row->VisibleItems(i));
    if (!other) continue;
    // Columns left of this one keep their present widths and those right of it can give way down
    // to their minimums. The last column has none on its right, so for it the left ones give way
    // instead.
    width -= index != count - 1 && i < index ? other->GetWidth() : other->GetMinWidth();
  }
  return std::max(width, GetMinWidth());
}

bool TkxGridBandedColumnHeaderViewInfo::GetMultiLinePainting() {
  return TkxGridColumnHeaderViewInfo::GetMultiLinePainting() ||
         BandedColumn()->Position()->LineCount() > 1;
}

int TkxGridBandedHeaderViewInfoSpecific::GetItemHeight() {
  // The footer derives from the header and shares its specific: its lines
  // follow the bands' as the column-header block's do.
  auto* info = static_cast<TkxGridBandedTableViewInfo*>(Container()->TableViewInfo());
  // Null when the container is the footer. The footer then takes the line count from the view's
  // banded header, and the Header option does not hide it.
  auto* header = dynamic_cast<TkxGridBandedHeaderViewInfo*>(Container());
  if (header && !header->TableView()->GetOptionsView()->Header()) return 0;
  TkxGridBandedHeaderViewInfo* bands = header ? header : info->BandedHeader();
  const int lines = bands ? bands->BandsViewInfo()->LineCount() : 1;
  // At least one line, so that a view without visible bands still gets a height. An item height of
  // 20 and 3 lines give 60.
  return Container()->ItemHeight() * std::max(lines, 1);
}

int TkxGridBandedHeaderViewInfoSpecific::GetHeight() {
  auto* header = dynamic_cast<TkxGridBandedHeaderViewInfo*>(Container());
  // Only the header has the band headers on top of its column rows; the footer's height is the
  // item lines alone. With 60 for the lines and 22 for the band headers the header is 82 tall.
  return (header ? header->BandsViewInfo()->BandHeaderHeight() : 0) + GetItemHeight();
}

// Two zones are the same drop place only if the class, band, column and row all match. The
// inherited comparison is not enough, as zones over different rows of a band carry the same column
// index of -1.
bool TkxGridBandedColumnContainerZone::IsEqual(TkxGridColumnContainerZone* AZone) {
  auto* other = dynamic_cast<TkxGridBandedColumnContainerZone*>(AZone);
  return TkxGridColumnContainerZone::IsEqual(AZone) && other && other->ClassType() == ClassType() &&
         other->Band == Band && other->ColIndex == ColIndex && other->RowIndex == RowIndex;
}

void TkxGridBandedHeaderViewInfo::AfterConstruction() {
  TkxGridHeaderViewInfo::AfterConstruction();
  bands_ = Create<TkxGridBandsViewInfo>(this);
}

TkxGridBandedHeaderViewInfo::~TkxGridBandedHeaderViewInfo() {
  if (bands_) bands_->Free();
}

TkxCustomGridCellPainterClass TkxGridBandedHeaderViewInfo::GetPainterClass() {
  return &TkxGridBandedHeaderPainter::StaticClass();
}

TkxGridColumnHeaderViewInfoClass TkxGridBandedHeaderViewInfo::GetItemClass() {
  return &TkxGridBandedColumnHeaderViewInfo::StaticClass();
}

// Shares the client width out among the bands, not the columns; the columns follow inside each
// band in DistributeColumnWidths. A band keeps its width if its Sizing option is off, or if the
// controller holds it fixed while another band is being sized.
void TkxGridBandedHeaderViewInfo::CalculateColumnAutoWidths() {
  const int count = bands_->Count();
  auto* c = dynamic_cast<TkxGridBandedTableController*>(TableView()->GetController());
  TkxAutoWidthObject* widths = Create<TkxAutoWidthObject>(count);
  TkxFinally free([widths] { widths->Free(); });
  for (int i = 0; i < count; ++i) {
    TkxGridBandViewInfo* band = bands_->Items(i);
    TkxAutoWidthItem* item = widths->NewItem();
    item->MinWidth = band->MinWidth();
    item->Width = band->CalculateWidth();
    item->Fixed = !band->Band()->Options()->Sizing() ||
                  (c && c->SizingBand() && c->IsBandFixedDuringSizing(band->Band()));
  }
  widths->AvailableWidth = TableViewInfo()->GetClientWidth();
  widths->DistributeWidth();
  for (int i = 0; i < count; ++i)
    bands_->Items(i)->SetCalculatedWidth(widths->ItemAt(i)->AutoWidth);
}

// The inherited step comes first: the distribution reads the cells' widths and the bands' content
// widths as its input and then overwrites the cells' widths.
void TkxGridBandedHeaderViewInfo::CalculateColumnWidths() {
  TkxGridHeaderViewInfo::CalculateColumnWidths();
  for (int i = 0; i < bands_->Count(); ++i) bands_->Items(i)->DistributeColumnWidths();
}

// Relies on the visible bands being grouped by kind, so that all between the first and the last
// index of a kind belong to it. The result is in visible order, left to right.
std::vector<TkxGridBandViewInfo*> TkxGridBandedHeaderViewInfo::BandsOfKind(
    TkxGridBandFixedKind AKind) {
  std::vector<TkxGridBandViewInfo*> result;
  TkxGridBands* bands = BandedView()->Bands();
  for (int i = bands->FirstVisibleIndex(AKind); i <= bands->LastVisibleIndex(AKind); ++i)
    result.push_back(bands_->Items(i));
  return result;
}

// Fixed bands come before the scrolling ones, which can slide beneath them. In hit tests the band
// on top therefore answers first, and the painters use the same order.
std::vector<TkxGridBandViewInfo*> TkxGridBandedHeaderViewInfo::BandsInHitOrder() {
  std::vector<TkxGridBandViewInfo*> result;
  for (TkxGridBandFixedKind kind : {fkLeft, fkRight, fkNone})
    for (TkxGridBandViewInfo* band : BandsOfKind(kind)) result.push_back(band);
  return result;
}

// Fixed bands are laid out from the two outer edges inwards and ignore the scroll position; the
// others follow the left-fixed ones and are shifted by it. With left-fixed bands up to 100 and a
// LeftPos of 30, the first scrolling band starts at 70, so 30 pixels of it lie under the fixed
// area.
void TkxGridBandedHeaderViewInfo::CalculateItems() {
  const TRect area = Bounds;
  int left = area.Left;
  for (TkxGridBandViewInfo* band : BandsOfKind(fkLeft)) {
    const int width = band->CalculateWidth();
    band->Calculate(left, area.Top, width, area.Height());
    left += width;
  }
  int right = area.Right;
  std::vector<TkxGridBandViewInfo*> rightBands = BandsOfKind(fkRight);
  // Walks backwards, because the last right-fixed band touches the right edge and each earlier one
  // ends where the later one begins.
  for (auto it = rightBands.rbegin(); it != rightBands.rend(); ++it) {
    const int width = (*it)->CalculateWidth();
    right -= width;
    (*it)->Calculate(right, area.Top, width, area.Height());
  }
  TkxGridTableController* c = TableView()->GetController();
  // The scroll position is subtracted here only if there are left-fixed bands; otherwise
  // GetIsScrollable is true and the bands start at the header's left edge as given in Bounds.
  if (!GetIsScrollable() && c) left -= c->LeftPos();
  for (TkxGridBandViewInfo* band : BandsOfKind(fkNone)) {
    const int width = band->CalculateWidth();
    band->Calculate(left, area.Top, width, area.Height());
    left += width;
  }
}

// With more than one line the height is tied to the line count, so the inherited answer applies to
// single-line layouts only. GetAutoHeight follows the same rule.
bool TkxGridBandedHeaderViewInfo::HasFixedHeight() {
  return bands_->LineCount() <= 1 && TkxGridHeaderViewInfo::HasFixedHeight();
}

bool TkxGridBandedHeaderViewInfo::GetAutoHeight() {
  return bands_->LineCount() <= 1 && TkxGridHeaderViewInfo::GetAutoHeight();
}

// The part is needed as soon as either of its two blocks shows. With only band headers on, the
// column block's height is 0.
bool TkxGridBandedHeaderViewInfo::GetVisible() {
  TkxGridBandedTableOptionsView* options = BandedView()->GetOptionsView();
  return options->BandHeaders() || options->Header();
}

int TkxGridBandedHeaderViewInfo::GetWidth() {
  int width = 0;
  for (int i = 0; i < bands_->Count(); ++i) width += bands_->Items(i)->CalculateWidth();
  return width;
}

// With a left-fixed band the header cannot move as a whole; CalculateItems then shifts only the
// bands that are not fixed.
bool TkxGridBandedHeaderViewInfo::GetIsScrollable() {
  return BandedView()->Bands()->VisibleLeftFixedCount() == 0;
}

// The column header cells begin below the band headers.
void TkxGridBandedHeaderViewInfo::GetItemsAreaBounds(TRect& R) {
  R = Bounds;
  R.Top += bands_->BandHeaderHeight();
}

// Calls the base part's Offset and skips the inherited header's on purpose: the bands move the
// column cells, and a second move would put them twice as far.
void TkxGridBandedHeaderViewInfo::Offset(int DX, int DY) {
  // The column header cells move with their bands.
  TkxCustomGridPartViewInfo::Offset(DX, DY);
  for (int i = 0; i < bands_->Count(); ++i) bands_->Items(i)->Offset(DX, DY);
  // Visibility depends on the position, so it is worked out again from the new bounds after the
  // move.
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    item->CalculateVisibility(item->Bounds.Left, item->Bounds.Width());
  }
}

// The first band in hit order that contains P decides. If it answers with a band hit, the column
// header cells are asked too, since a cell is the more precise answer.
TkxCustomGridHitTest* TkxGridBandedHeaderViewInfo::GetHitTest(const TPoint& P) {
  for (TkxGridBandViewInfo* band : BandsInHitOrder()) {
    TkxCustomGridHitTest* test = band->GetHitTest(P);
    if (!test) continue;
    if (dynamic_cast<TkxGridBandHitTest*>(test) && TableView()->GetOptionsView()->Header()) {
      TkxCustomGridHitTest* columnTest = TkxGridHeaderViewInfo::GetHitTest(P);
      auto* column = dynamic_cast<TkxCustomGridColumnHitTest*>(columnTest);
      // A column counts only if it belongs to the band that was hit. A header cell scrolled
      // beneath a fixed band also contains the point, and without this check it would answer for
      // the fixed band.
      if (column && static_cast<TkxGridBandedColumn*>(column->Column)->Band() == band->Band())
        return columnTest;
    }
    return test;
  }
  return nullptr;
}

// Turns a point into the place where a dragged column would go: beside the column under it, or
// into a band's rows area. Null means that nothing can be dropped there. Zones are created here
// and handed to the caller.
TkxGridColumnContainerZone* TkxGridBandedHeaderViewInfo::GetZone(const TPoint& P) {
  TkxGridTableController* c = TableView()->GetController();
  TkxCustomGridHitTest* test = TableViewInfo()->GetHitTest(P);
  if (!c || !test || !c->IsHitTestOfView(test)) return nullptr;
  // Any part of a header cell (its filter button, its edges) is a place of
  // the column.
  if (auto* column = dynamic_cast<TkxCustomGridColumnHitTest*>(test)) {
    auto* banded = static_cast<TkxGridBandedColumn*>(column->Column);
    TkxGridColumnHeaderViewInfo* cell = FindItem(banded);
    int colIndex = banded->Position()->VisibleColIndex();
    // The right half of a cell means behind it. For a cell at 100 to 180, X 139 gives the column's
    // own index and X 140 the next one.
    if (cell && P.X >= (cell->Bounds.Left + cell->Bounds.Right) / 2) ++colIndex;
    return Create<TkxGridBandedColumnContainerZone>(
        banded->VisibleIndex(), banded->Band(), colIndex, banded->Position()->VisibleRowIndex());
  }
  if (auto* band = dynamic_cast<TkxGridBandHitTest*>(test); band && band->VisibleRowIndex != -1) {
    TkxGridBandViewInfo* info = bands_->FindItem(band->Band);
    const int rows = info ? info->RowsViewInfo()->Count() : 0;
    // A hit on a row's free space names the row position after it, while a hit below all rows
    // already holds the row count and stays as it is. With 2 rows, indexes 0, 1 and 2 become 1, 2
    // and 2.
    const int row =
        band->VisibleRowIndex < rows ? band->VisibleRowIndex + 1 : band->VisibleRowIndex;
    return Create<TkxGridBandedColumnContainerZone>(-1, band->Band, 0, row);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Rows

int TkxGridBandedRowsViewInfo::LineCount() {
  auto* info = static_cast<TkxGridBandedTableViewInfo*>(TableViewInfo());
  return info->BandedHeader() ? info->BandedHeader()->BandsViewInfo()->LineCount() : 1;
}

// The inherited height is that of one line; a row needs it once for each band line. With 20 pixels
// and 3 lines the row is 60 tall. A line count of 0 must not make the row vanish, so the height
// then stays as inherited.
int TkxGridBandedRowsViewInfo::CalculateDataRowHeight() {
  int height = TkxGridRowsViewInfo::CalculateDataRowHeight();
  const int lines = LineCount();
  return lines > 0 ? height * lines : height;
}

// Sizing by hand, a fixed height and automatic height all work on single-line rows only; these
// three methods fall back to false with more lines.
bool TkxGridBandedRowsViewInfo::GetCanSizeDataRows() {
  return LineCount() <= 1 && TkxGridRowsViewInfo::GetCanSizeDataRows();
}

bool TkxGridBandedRowsViewInfo::HasFixedDataRowHeight() {
  return LineCount() <= 1 && TkxGridRowsViewInfo::HasFixedDataRowHeight();
}

bool TkxGridBandedRowsViewInfo::GetAutoDataRecordHeight() {
  return LineCount() <= 1 && TkxGridRowsViewInfo::GetAutoDataRecordHeight();
}

// ---------------------------------------------------------------------------
// The view info

TkxGridTablePartClass TkxGridBandedTableViewInfo::GetHeaderViewInfoClass() {
  return &TkxGridBandedHeaderViewInfo::StaticClass();
}

TClass TkxGridBandedTableViewInfo::GetHeaderViewInfoSpecificClass() {
  return &TkxGridBandedHeaderViewInfoSpecific::StaticClass();
}

// Never below 1, unlike the bands' own count, which is 0 without visible bands.
// BandedCellLineHeight divides by it.
int TkxGridBandedTableViewInfo::LineCount() {
  return BandedHeader() ? std::max(BandedHeader()->BandsViewInfo()->LineCount(), 1) : 1;
}

// ACellHeight is the height of one line here, so a column of 2 lines at 20 pixels gets 40. An
// index outside the visible columns gets the plain line height.
int TkxGridBandedTableViewInfo::GetCellHeight(int AIndex, int ACellHeight) {
  TkxGridBandedTableView* view = BandedView();
  if (AIndex < 0 || AIndex >= view->GetVisibleColumnCount()) return ACellHeight;
  return view->GetVisibleColumn(AIndex)->Position()->LineCount() * ACellHeight;
}

// The distance from the top of the cells area to the column's band row. A band row that starts
// after 2 lines of 20 pixels lies at 40; a column without a row lies at the top.
int TkxGridBandedTableViewInfo::GetCellTopOffset(int AIndex, int ACellHeight) {
  TkxGridBandedTableView* view = BandedView();
  if (AIndex < 0 || AIndex >= view->GetVisibleColumnCount()) return 0;
  TkxGridBandRow* row = view->GetVisibleColumn(AIndex)->Position()->Row();
  return row ? row->LineOffset() * ACellHeight : 0;
}

// Narrows the inherited area to the part between the fixed bands. It reads the band bounds, so the
// header has to be laid out before.
void TkxGridBandedTableViewInfo::GetHorzScrollAreaBounds(TRect& R) {
  TkxGridTableViewInfo::GetHorzScrollAreaBounds(R);
  TkxGridBandedHeaderViewInfo* header = BandedHeader();
  if (!header) return;
  std::vector<TkxGridBandViewInfo*> left = header->BandsOfKind(fkLeft);
  std::vector<TkxGridBandViewInfo*> right = header->BandsOfKind(fkRight);
  if (!left.empty()) R.Left = left.back()->Bounds.Right;
  if (!right.empty()) R.Right = right.front()->Bounds.Left;
}

TColor TkxGridBandedTableViewInfo::FixedBandSeparatorColor() {
  return BandedView()->GetOptionsView()->GetFixedBandSeparatorColor();
}

int TkxGridBandedTableViewInfo::FixedBandSeparatorWidth() {
  return BandedView()->GetOptionsView()->FixedBandSeparatorWidth();
}

// ---------------------------------------------------------------------------
// Painters

void TkxGridBandedHeaderPainter::DrawItems() {
  auto* header = static_cast<TkxGridBandedHeaderViewInfo*>(ViewInfo());
  // The bands are painted instead of the column cells; each band paints its own cells in its
  // DrawContent.
  for (TkxGridBandViewInfo* band : header->BandsInHitOrder()) band->Paint(Canvas());
}

void TkxGridBandPainter::DrawContent() {
  auto* band = static_cast<TkxGridBandViewInfo*>(ViewInfo());
  if (band->HeaderViewInfo()->GetVisible()) band->HeaderViewInfo()->Paint(Canvas());
  auto* header = band->BandsViewInfo()->Header();
  // The column cells are painted only if the column header block is shown. The inherited content
  // comes last, around what the cells have taken out of the clip.
  if (header->TableView()->GetOptionsView()->Header())
    for (int i = 0; i < band->ColumnCount(); ++i) band->Columns(i)->Paint(Canvas());
  TkxCustomGridCellPainter::DrawContent();
}

bool TkxGridBandHeaderPainter::IsPressed() {
  return IsMainCanvasInUse() && ViewInfo()->State() == gcsPressed;
}

// A callback for the look-and-feel painter. AData must point to a TRect, the area to fill;
// DrawContent passes its local background rectangle for it, which lives until the call returns.
// False reports that the cell has no bitmap and nothing was drawn.
bool TkxGridBandHeaderPainter::DrawBitmapBackground(TkxCanvas* ACanvas, void* AData) {
  if (!ViewInfo()->HasBackgroundBitmap()) return false;
  DrawBackgroundBitmap(ACanvas, *static_cast<const TRect*>(AData));
  return true;
}

void TkxGridBandHeaderPainter::DrawContent() {
  auto* cell = static_cast<TkxGridBandHeaderViewInfo*>(ViewInfo());
  TkxCustomLookAndFeelPainterClass painter = cell->GridView()->GetLookAndFeelPainter();
  if (!painter) return;
  TRect text;
  cell->GetTextAreaBounds(text);
  TRect background = painter->GetHeaderTextBounds(cell->Bounds, cell->Borders);
  // The normal look unless the painter draws header states.
  const TkxButtonState state = painter->IsHeaderHotTrack() && IsMainCanvasInUse()
                                   ? GridCellButtonState(cell->State())
                                   : kxbsNormal;
  const TkxTextAlignment alignment{cell->AlignmentHorz, cell->AlignmentVert,
                                   cell->MultiLinePainting, cell->GetShowEndEllipsis()};
  painter->PaintHeaderCell(
      Canvas(), cell->Bounds, text, {}, cell->Borders, state, alignment, cell->Text,
      cell->Params.Font, cell->Params.TextColor, cell->Params.Color,
      TkxCustomDrawEvent(this, &TkxGridBandHeaderPainter::DrawBitmapBackground), &background);
}

void TkxGridBandHeaderPainter::DoPaint() {
  TkxCustomGridCellPainter::DoPaint();
  // The overlay goes on last, or the cell's own painting would cover it. IsPressed is false on any
  // canvas but the main one, so other output shows no pressed state.
  if (IsPressed())
    if (TkxCustomLookAndFeelPainterClass painter =
            static_cast<TkxGridBandHeaderViewInfo*>(ViewInfo())
                ->GridView()
                ->GetLookAndFeelPainter())
      painter->PaintHeaderPressedOverlay(Canvas(), ViewInfo()->Bounds);
}

// ---------------------------------------------------------------------------
// Data rows

TkxCustomGridRecordClass TkxGridBandedViewData::GetRecordClass(const TkxRowInfo& ARecordInfo) {
  TkxCustomGridRecordClass result = TkxGridViewData::GetRecordClass(ARecordInfo);
  // Only the plain data row class is exchanged; any other class the base chooses passes through
  // unchanged.
  return result == &TkxGridDataRow::StaticClass() ? &TkxGridBandedDataRow::StaticClass() : result;
}

TClass TkxGridBandedDataRow::GetViewInfoClass() {
  return &TkxGridBandedDataRowViewInfo::StaticClass();
}

namespace {

// A cell of a banded data row spans its column's lines of the row's height.
int BandedCellLineHeight(TkxGridDataRowViewInfo* ARow) {
  // Undoes the multiplication in CalculateDataRowHeight: a cell height of 60 over 3 lines gives 20
  // per line. The view info's LineCount is at least 1, so there is no division by zero.
  return ARow->CellHeight /
         static_cast<TkxGridBandedTableViewInfo*>(ARow->TableViewInfo())->LineCount();
}

int BandedCellHeightAt(TkxGridDataRowViewInfo* ARow, int AIndex) {
  return ARow->TableViewInfo()->GetCellHeight(AIndex, BandedCellLineHeight(ARow));
}

int BandedCellTop(TkxGridDataRowViewInfo* ARow, int AIndex) {
  // Cell tops are measured from the cells area, so anything above that area in the row shifts all
  // cells equally.
  return ARow->CellsAreaBounds.Top +
         ARow->TableViewInfo()->GetCellTopOffset(AIndex, BandedCellLineHeight(ARow));
}

}  // namespace

int TkxGridBandedDataRowViewInfo::GetCellHeightAt(int AIndex) {
  return BandedCellHeightAt(this, AIndex);
}

int TkxGridBandedDataRowViewInfo::GetCellTop(int AIndex) { return BandedCellTop(this, AIndex); }

int TkxGridBandedNewItemRowViewInfo::GetCellHeightAt(int AIndex) {
  return BandedCellHeightAt(this, AIndex);
}

int TkxGridBandedNewItemRowViewInfo::GetCellTop(int AIndex) { return BandedCellTop(this, AIndex); }

TClass TkxGridBandedNewItemRow::GetViewInfoClass() {
  return &TkxGridBandedNewItemRowViewInfo::StaticClass();
}

TkxCustomGridRecordClass TkxGridBandedViewData::GetNewItemRecordClass() {
  return &TkxGridBandedNewItemRow::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridBandedDataRowViewInfo::GetPainterClass() {
  return &TkxGridBandedDataRowPainter::StaticClass();
}

namespace {

// The cells band by band and the preview, the clip region kept.
void PaintBandedRowCells(TkxGridDataRowViewInfo* ARow, TkxCanvas* ACanvas) {
  TkxRegion* clip = ACanvas->GetClipRegion();
  // The cells narrow the clip region as they are painted; the region is put back however this
  // function is left.
  TkxFinally restore([&] { ACanvas->SetClipRegion(clip, rcmReplace, true); });
  TkxGridBandedRowsPainter::DrawDataRowCells(ARow, ACanvas);
  if (ARow->HasPreview() && ARow->PreviewHeight() != 0) ARow->PreviewViewInfo()->Paint(ACanvas);
}

}  // namespace

void TkxGridBandedDataRowPainter::Paint() {
  PaintBandedRowCells(DataRowViewInfo(), Canvas());
  TkxCustomGridRowPainter::Paint();
}

TkxCustomGridCellPainterClass TkxGridBandedNewItemRowViewInfo::GetPainterClass() {
  return &TkxGridBandedNewItemRowPainter::StaticClass();
}

void TkxGridBandedNewItemRowPainter::Paint() {
  // The cells may be left out in this row, but the inherited painting and the separator are done
  // in either case.
  if (DrawsCells()) PaintBandedRowCells(DataRowViewInfo(), Canvas());
  TkxCustomGridRowPainter::Paint();
  DrawNewItemRowSeparator();
}

void TkxGridBandedRowsPainter::DrawDataRowCells(TkxGridDataRowViewInfo* ARowViewInfo,
                                                TkxCanvas* ACanvas) {
  auto* info = dynamic_cast<TkxGridBandedTableViewInfo*>(ARowViewInfo->GridViewInfo());
  TkxGridBandedHeaderViewInfo* header = info ? info->BandedHeader() : nullptr;
  // Without a banded header there are no bands to go by, so the plain painting of cells in column
  // order is used.
  if (!header) {
    TkxGridRowsPainter::DrawDataRowCells(ARowViewInfo, ACanvas);
    return;
  }
  auto* area =
      dynamic_cast<TkxGridBandedDataRowCellsAreaViewInfo*>(ARowViewInfo->CellsAreaViewInfo());
  const bool areaShown = area && area->GetVisible() && area->IsCalculated;
  TkxRegion* clip = ACanvas->GetClipRegion();
  TkxFinally restore([&] { ACanvas->SetClipRegion(clip, rcmReplace, true); });
  // Keeps scrolled cells from painting outside the cells area; the clip is restored on leaving.
  if (areaShown) ACanvas->IntersectClipRect(area->Bounds);
  for (TkxGridBandViewInfo* band : header->BandsInHitOrder()) {
    for (int i = 0; i < band->ColumnCount(); ++i) {
      TkxGridDataCellViewInfo* cell =
          ARowViewInfo->CellOrNil(band->Columns(i)->Column()->VisibleIndex());
      if (cell && cell->IsCalculated) cell->Paint(ACanvas);
    }
    if (!areaShown) continue;
    // The band's area item is painted after the band's cells and before the next band, so it fills
    // what the cells left open within that band.
    TkxGridBandedDataRowCellsAreaItemViewInfo* item = area->ItemOf(band);
    if (item && item->IsCalculated) item->Paint(ACanvas);
  }
}

// ---------------------------------------------------------------------------
// The cells area of a data row

void TkxGridBandedRowsViewInfo::AfterConstruction() {
  TkxGridRowsViewInfo::AfterConstruction();
  // Several lines, a band without cells, a fixed band, or a band whose
  // columns cannot stretch to fill it.
  TkxGridBands* bands = static_cast<TkxGridBandedTableView*>(TableView())->Bands();
  // Decided once, when the rows are created, and then read by every row through CellsAreaVisible.
  // The loop stops at the first band that needs the area.
  bool visible = LineCount() > 1;
  for (int i = 0; !visible && i < bands->VisibleCount(); ++i) {
    TkxGridBand* band = bands->VisibleItems(i);
    if (band->FixedKind() != fkNone) {
      visible = true;
      break;
    }
    int columns = 0;
    bool allFixed = true;
    for (int r = 0; r < band->Rows()->VisibleCount(); ++r) {
      TkxGridBandRow* row = band->Rows()->VisibleItems(r);
      for (int c = 0; c < row->VisibleCount(); ++c) {
        ++columns;
        allFixed = allFixed && row->VisibleItems(c)->HasFixedWidth();
      }
    }
    // A band without columns has nothing to cover its part of the row, and one with only
    // fixed-width columns may leave a gap at its right. A single stretchable column is enough to
    // close that gap.
    visible = columns == 0 || allFixed;
  }
  cellsAreaVisible_ = visible;
}

TClass TkxGridBandedRowsViewInfo::GetCellsAreaViewInfoClass() {
  return &TkxGridBandedDataRowCellsAreaViewInfo::StaticClass();
}

TClass TkxGridBandedRowsViewInfo::GetPainterClass() {
  return &TkxGridBandedRowsPainter::StaticClass();
}

TkxGridBandedDataRowCellsAreaViewInfo::TkxGridBandedDataRowCellsAreaViewInfo(
    TkxCustomGridRowViewInfo* ARow)
    : TkxGridDataRowCellsAreaViewInfo(ARow) {
  auto* info = static_cast<TkxGridBandedTableViewInfo*>(ARow->TableViewInfo());
  if (TkxGridBandedHeaderViewInfo* header = info->BandedHeader()) {
    // One item per visible band, owned here. Each item keeps a pointer to the header's band view
    // info, so the header's bands must outlive the rows' areas.
    TkxGridBandsViewInfo* bands = header->BandsViewInfo();
    for (int i = 0; i < bands->Count(); ++i)
      items_.push_back(Create<TkxGridBandedDataRowCellsAreaItemViewInfo>(this, bands->Items(i)));
  }
}

TkxGridBandedDataRowCellsAreaViewInfo::~TkxGridBandedDataRowCellsAreaViewInfo() {
  for (TkxGridBandedDataRowCellsAreaItemViewInfo* item : items_) item->Free();
}

bool TkxGridBandedDataRowCellsAreaViewInfo::CalculateVisible() {
  auto* rows = dynamic_cast<TkxGridBandedRowsViewInfo*>(GetRowViewInfo()->RowsViewInfo());
  return rows && rows->CellsAreaVisible();
}

TkxCustomGridCellPainterClass TkxGridBandedDataRowCellsAreaViewInfo::GetPainterClass() {
  return &TkxGridBandedDataRowCellsAreaPainter::StaticClass();
}

void TkxGridBandedDataRowCellsAreaViewInfo::Calculate(int ALeft, int ATop, int AWidth,
                                                      int AHeight) {
  TkxGridDataRowCellsAreaViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // Each item reaches its band's right edge; the first starts at the area's left.
  for (int i = 0; i < Count(); ++i) {
    // The horizontal extent comes from the header's bands, which must be laid out by now. If the
    // area starts at 0 and the first band spans 20 to 120, the first item is 120 wide instead of
    // 100, which covers the strip left of the band.
    const TRect& band = items_[i]->BandViewInfo()->Bounds;
    const int left = i == 0 ? Bounds.Left : band.Left;
    items_[i]->Calculate(left, Bounds.Top, band.Right - left, Bounds.Height());
  }
}

void TkxGridBandedDataRowCellsAreaViewInfo::Offset(int DX, int DY) {
  TkxGridDataRowCellsAreaViewInfo::Offset(DX, DY);
  for (TkxGridBandedDataRowCellsAreaItemViewInfo* item : items_)
    if (item->IsCalculated) item->Offset(DX, DY);
}

// Compares view info pointers, not bands, which works because the header returns the same object
// for a band each time. Null if the band has no item here.
TkxGridBandedDataRowCellsAreaItemViewInfo* TkxGridBandedDataRowCellsAreaViewInfo::ItemOf(
    TkxGridBandViewInfo* ABandViewInfo) const {
  for (TkxGridBandedDataRowCellsAreaItemViewInfo* item : items_)
    if (item->BandViewInfo() == ABandViewInfo) return item;
  return nullptr;
}

void TkxGridBandedDataRowCellsAreaPainter::DoPaint() {
  auto* area = static_cast<TkxGridBandedDataRowCellsAreaViewInfo*>(ViewInfo());
  for (int i = 0; i < area->Count(); ++i)
    if (area->Items(i)->IsCalculated) area->Items(i)->Paint(Canvas());
}

TkxGridBandedDataRowCellsAreaItemViewInfo::TkxGridBandedDataRowCellsAreaItemViewInfo(
    TkxGridBandedDataRowCellsAreaViewInfo* AOwner, TkxGridBandViewInfo* ABandViewInfo)
    : TkxGridCellViewInfo(AOwner->GetRowViewInfo()), owner_(AOwner), bandViewInfo_(ABandViewInfo) {}

// Right-fixed bands have the separator on their left, the others on their right. Whether there is
// a separator at all is decided by the band's GetBorders.
TkxBorder TkxGridBandedDataRowCellsAreaItemViewInfo::SeparatorSide() {
  return bandViewInfo_->Band()->FixedKind() == fkRight ? bLeft : bRight;
}

TkxBorders TkxGridBandedDataRowCellsAreaItemViewInfo::GetBorders() {
  const bool last = bandViewInfo_->VisibleIndex() == bandViewInfo_->BandsViewInfo()->Count() - 1;
  // The last visible band and the bottom of the row can have different borders, so both facts are
  // passed on.
  TkxBorders borders = DataRowViewInfo()->GetCellBorders(last, owner_->IsBottom());
  // The separator takes that side.
  if (bandViewInfo_->GetBorders().Contains(SeparatorSide())) borders.Exclude(SeparatorSide());
  return borders;
}

TkxCustomGridCellPainterClass TkxGridBandedDataRowCellsAreaItemViewInfo::GetPainterClass() {
  return &TkxGridBandedDataRowCellsAreaItemPainter::StaticClass();
}

void TkxGridBandedDataRowCellsAreaItemViewInfo::GetViewParams(TkxViewParams& AParams) {
  // A selected row uses the cell's usual selection look. Otherwise the band's content style
  // applies, with a null item because the area belongs to no column.
  if (GetSelected())
    TkxGridCellViewInfo::GetViewParams(AParams);
  else
    bandViewInfo_->Band()->Styles()->GetContentParams(GetGridRecord(), nullptr, AParams);
}

// An empty rectangle stands for no separator, and the painter tests for that. For an item from 0
// to 200 and a width of 2, the strip is 198 to 200 on the right side and 0 to 2 on the left.
void TkxGridBandedDataRowCellsAreaItemViewInfo::GetSeparatorBounds(TRect& R) {
  const TkxBorder side = SeparatorSide();
  if (!bandViewInfo_->GetBorders().Contains(side)) {
    R = TRect();
    return;
  }
  const int width = bandViewInfo_->GetBorderWidth(side);
  R = Bounds;
  if (side == bRight)
    R.Left = R.Right - width;
  else
    R.Right = R.Left + width;
}

void TkxGridBandedDataRowCellsAreaItemViewInfo::Calculate(int ALeft, int ATop, int AWidth,
                                                          int AHeight) {
  TkxGridCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // The grid lines are kept as absolute rectangles taken from the cells' bounds, so laying out or
  // moving the item makes them stale. They are built again when next asked for.
  gridLinesValid_ = false;
}

void TkxGridBandedDataRowCellsAreaItemViewInfo::Offset(int DX, int DY) {
  TkxGridCellViewInfo::Offset(DX, DY);
  gridLinesValid_ = false;
}

// Builds the lines between the band's cells on first use: one left of each cell that is not first
// in its row, and one above each cell that is not in the first row. With a line width of 1, a cell
// at 100, 20 to 180, 40 gives 99 to 100 on its left and 19 to 20 above it.
const std::vector<TRect>& TkxGridBandedDataRowCellsAreaItemViewInfo::GridLines() {
  if (gridLinesValid_) return gridLines_;
  gridLines_.clear();
  // Set before the early return below, so an empty list is kept as a valid result as well.
  gridLinesValid_ = true;
  auto* info = static_cast<TkxGridBandedTableViewInfo*>(DataRowViewInfo()->TableViewInfo());
  const TkxGridLines lines = GetGridLines();
  // Vertical lines need a layout of several lines, horizontal ones at least two band rows. The
  // glVertical setting gives the vertical lines only.
  const bool vertical = info->LineCount() > 1 && (lines == glBoth || lines == glVertical);
  const bool horizontal = bandViewInfo_->BandsViewInfo()->RowCount() >= 2 && lines == glBoth;
  if (!vertical && !horizontal) return gridLines_;
  const int width = info->GetGridLineWidth();
  for (int i = 0; i < bandViewInfo_->ColumnCount(); ++i) {
    auto* column = static_cast<TkxGridBandedColumn*>(bandViewInfo_->Columns(i)->Column());
    TkxGridDataCellViewInfo* cell = DataRowViewInfo()->CellOrNil(column->VisibleIndex());
    if (!cell || !cell->IsCalculated) continue;
    const TRect& R = cell->Bounds;
    if (vertical && column->Position()->VisibleColIndex() >= 1)
      gridLines_.push_back(TRect(R.Left - width, R.Top, R.Left, R.Bottom));
    if (horizontal && column->Position()->VisibleRowIndex() >= 1)
      gridLines_.push_back(TRect(R.Left, R.Top - width, R.Right, R.Top));
  }
  return gridLines_;
}

void TkxGridBandedDataRowCellsAreaItemPainter::DoPaint() {
  auto* item = static_cast<TkxGridBandedDataRowCellsAreaItemViewInfo*>(ViewInfo());
  auto* info = static_cast<TkxGridBandedTableViewInfo*>(item->DataRowViewInfo()->TableViewInfo());
  TRect R;
  item->GetSeparatorBounds(R);
  if (!R.IsEmpty()) {
    Canvas()->SetBrushColor(info->FixedBandSeparatorColor());
    Canvas()->FillRect(R);
    // The separator is cut out of the clip once filled, and each grid line likewise, so the
    // background painted last by the inherited DoPaint does not cover them. The cut-outs stay in
    // force after this method; DrawDataRowCells restores the clip for the whole row.
    Canvas()->ExcludeClipRect(R);
  }
  Canvas()->SetBrushColor(info->GetGridLineColor());
  for (const TRect& line : item->GridLines()) {
    Canvas()->FillRect(line);
    Canvas()->ExcludeClipRect(line);
  }
  TkxCustomGridCellPainter::DoPaint();
}

// ---------------------------------------------------------------------------
// The footer

TkxCustomGridCellPainterClass TkxGridBandedTableViewInfo::GetFooterPainterClass() {
  return &TkxGridBandedFooterPainter::StaticClass();
}

void TkxGridBandedFooterPainter::DrawItems() {
  TkxGridFooterViewInfo* footer = FooterViewInfo();
  auto* info = dynamic_cast<TkxGridBandedTableViewInfo*>(footer->TableViewInfo());
  TkxGridBandedHeaderViewInfo* header = info ? info->BandedHeader() : nullptr;
  // Without a banded header the footer is painted like a plain table's.
  if (!header) {
    TkxGridFooterPainter::DrawItems();
    return;
  }
  // The fixed areas: from the footer's left edge to the last left-fixed band's
  // right edge, and from the first right-fixed band's left edge to its right.
  std::vector<TkxGridBandViewInfo*> left = header->BandsOfKind(fkLeft);
  std::vector<TkxGridBandViewInfo*> right = header->BandsOfKind(fkRight);
  const TRect& F = footer->Bounds;
  const TRect leftArea =
      left.empty() ? TRect() : TRect(F.Left, F.Top, left.back()->Bounds.Right, F.Bottom);
  const TRect rightArea =
      right.empty() ? TRect() : TRect(right.front()->Bounds.Left, F.Top, F.Right, F.Bottom);
  // The part of a cell of AKind the fixed areas before it leave visible.
  auto visiblePart = [&](TRect R, TkxGridBandFixedKind AKind) {
    // A scrolling cell is trimmed on both sides, a right-fixed one only by the left area, and a
    // left-fixed one not at all. With a left area ending at 100, a scrolling cell at 80 to 160
    // keeps 100 to 160.
    if (AKind != fkLeft && !leftArea.IsEmpty()) R.Left = std::max(R.Left, leftArea.Right);
    if (AKind == fkNone && !rightArea.IsEmpty()) R.Right = std::min(R.Right, rightArea.Left);
    return R;
  };
  auto kindOf = [&](int AIndex) {
    TkxGridBand* band = static_cast<TkxGridBandedColumn*>(footer->GetColumn(AIndex))->Band();
    // A column without a band is treated as scrolling.
    return band ? band->FixedKind() : fkNone;
  };
  TkxRegion* clip = Canvas()->GetClipRegion();
  {
    TkxFinally restore([&] { Canvas()->SetClipRegion(clip, rcmReplace, true); });
    // The exclusions add up from one kind to the next: left-fixed cells paint freely, right-fixed
    // ones without the left area, and scrolling ones without both. A cell scrolled under a fixed
    // band therefore cannot paint over that band's footer, not even where it has no cell.
    for (TkxGridBandFixedKind kind : {fkLeft, fkRight, fkNone}) {
      if (kind == fkRight && !leftArea.IsEmpty()) Canvas()->ExcludeClipRect(leftArea);
      if (kind == fkNone && !rightArea.IsEmpty()) Canvas()->ExcludeClipRect(rightArea);
      for (int i = 0; i < footer->ItemCount(); ++i)
        if (kindOf(i) == kind) footer->Items(i)->Paint(Canvas());
    }
  }
  // Restoring the clip gave back what the cells took out of it: the
  // background painted after them would cover them.
  for (int i = 0; i < footer->ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* cell = footer->Items(i);
    if (!cell->GetVisible()) continue;
    // Only the visible part is cut out. Cutting the full bounds of a cell lying partly under a
    // fixed area would leave that piece of the fixed area without background.
    const TRect R = visiblePart(cell->Bounds, kindOf(i));
    if (!R.IsEmpty()) Canvas()->ExcludeClipRect(R);
  }
}

KL_CLASS_IMPL(TkxGridBandHeaderViewInfo)
KL_CLASS_IMPL(TkxGridBandRowViewInfo)
KL_CLASS_IMPL(TkxGridBandRowsViewInfo)
KL_CLASS_IMPL(TkxGridBandViewInfo)
KL_CLASS_IMPL(TkxGridBandsViewInfo)
KL_CLASS_IMPL(TkxGridColumnHeaderVertSizingEdgeHitTest)
KL_CLASS_IMPL(TkxGridBandedColumnHeaderVertSizingEdgeViewInfo)
KL_CLASS_IMPL(TkxGridBandedColumnHeaderViewInfo)
KL_CLASS_IMPL(TkxGridBandedHeaderViewInfoSpecific)
KL_CLASS_IMPL(TkxGridBandedColumnContainerZone)
KL_CLASS_IMPL(TkxGridBandedHeaderViewInfo)
KL_CLASS_IMPL(TkxGridBandedRowsViewInfo)
KL_CLASS_IMPL(TkxGridBandedDataRowCellsAreaItemViewInfo)
KL_CLASS_IMPL(TkxGridBandedDataRowCellsAreaViewInfo)
KL_CLASS_IMPL(TkxGridBandedTableViewInfo)
KL_CLASS_IMPL(TkxGridBandHitTest)
KL_CLASS_IMPL(TkxGridBandHeaderHitTest)
KL_CLASS_IMPL(TkxGridBandHeaderSizingEdgeHitTest)
KL_CLASS_IMPL(TkxGridBandedHeaderPainter)
KL_CLASS_IMPL(TkxGridBandPainter)
KL_CLASS_IMPL(TkxGridBandHeaderPainter)
KL_CLASS_IMPL(TkxGridBandedFooterPainter)
KL_CLASS_IMPL(TkxGridBandedRowsPainter)
KL_CLASS_IMPL(TkxGridBandedDataRowCellsAreaPainter)
KL_CLASS_IMPL(TkxGridBandedDataRowCellsAreaItemPainter)
KL_CLASS_IMPL(TkxGridBandedViewData)
KL_CLASS_IMPL(TkxGridBandedNewItemRow)
KL_CLASS_IMPL(TkxGridBandedNewItemRowViewInfo)
KL_CLASS_IMPL(TkxGridBandedNewItemRowPainter)
KL_CLASS_IMPL(TkxGridBandedDataRow)
KL_CLASS_IMPL(TkxGridBandedDataRowViewInfo)
KL_CLASS_IMPL(TkxGridBandedDataRowPainter)
