/*
 * Lays out, paints and hit tests the strips around a grid table's rows: the total footer, the
 * group footers under rows, the filter bar with its buttons, and the indicator column. Footer
 * cells take their position, width and visibility from the column header, so the header has to be
 * laid out first. Each footer tracks in calculated_ which cells hold valid bounds, and hit testing
 * skips the rest. Group footers are footer bands stacked per row, shifted by level, with their
 * total height cached in height_. The filter bar measures and arranges its buttons and gives the
 * remaining width to the caption. Indicator items register in a list on creation and remove
 * themselves from it when freed.
 */
#include "kxGridTableFooterViewInfo.h"

#include <algorithm>

#include "kxDataController.h"
#include "kxDataSummary.h"
#include "kxGridConsts.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridViewGuard.h"

namespace {

TkxCustomLookAndFeelPainterClass PainterOf(TkxGridTableView* AView) {
  return AView->GetLookAndFeelPainter();
}

// Gives 0 for a side the cell doesn't draw. The footer's GetBorderWidth ignores its side argument,
// so this test is what keeps undrawn sides out of the layout sums.
int BorderOf(TkxCustomGridCellViewInfo* ACell, TkxBorder ASide) {
  return ACell->GetBorders().Contains(ASide) ? ACell->GetBorderWidth(ASide) : 0;
}

// Null when the view has no data controller. Callers test for it and then show an empty text or
// report index -1.
TkxDataSummary* SummaryOf(TkxGridTableView* AView) {
  TkxCustomDataController* dc = AView->DataController();
  return dc ? dc->Summary() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Footer

TkxCustomLookAndFeelPainterClass TkxGridFooterViewInfo::LookAndFeelPainter() {
  return PainterOf(TableView());
}

// Places one cell and marks it as calculated; an index out of range is ignored. Offset also calls
// this for a single column, so the flag list is grown here if it is still shorter than the item
// count.
void TkxGridFooterViewInfo::CalculateItem(int AIndex) {
  if (AIndex < 0 || AIndex >= ItemCount()) return;
  if (static_cast<int>(calculated_.size()) < ItemCount()) calculated_.resize(ItemCount(), false);
  Items(AIndex)->Calculate(GetItemLeft(AIndex), GetItemTop(AIndex), -1, GetItemHeight(AIndex));
  calculated_[AIndex] = true;
}

// Tests against the size of the flag list and not ItemCount, because the list is empty or short
// until cells have been calculated.
bool TkxGridFooterViewInfo::IsItemCalculated(int AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<int>(calculated_.size()) && calculated_[AIndex];
}

void TkxGridFooterViewInfo::GetContentAreaBounds(TRect& R) {
  R = Bounds;
  if (HasSeparator()) R.Top += GetSeparatorWidth();
}

int TkxGridFooterViewInfo::GetItemHeight(int AIndex) {
  return TableViewInfo()->GetCellHeight(AIndex, ItemHeight());
}

// Lines a cell up with its column header. The leftmost column starts at the inner edge of the
// footer's border; any other starts at the header cell's left plus its BorderOverlap, so a header
// cell at 100 with an overlap of 1 gives 101. Without a header or cell it falls back to the area's
// left edge.
int TkxGridFooterViewInfo::GetItemLeft(int AIndex) {
  TRect area;
  GetItemsAreaBounds(area);
  TkxGridColumn* column = GetColumn(AIndex);
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  if (!header || !column || column->IsMostLeft()) return area.Left;
  TkxGridColumnHeaderViewInfo* cell = header->Items(AIndex);
  return cell ? cell->Bounds.Left + cell->BorderOverlap : area.Left;
}

int TkxGridFooterViewInfo::GetItemTop(int AIndex) {
  TRect area;
  GetItemsAreaBounds(area);
  return area.Top + TableViewInfo()->GetCellTopOffset(AIndex, ItemHeight());
}

void TkxGridFooterViewInfo::GetSeparatorBounds(TRect& R) {
  R = Bounds;
  R.Bottom = R.Top + GetSeparatorWidth();
}

TColor TkxGridFooterViewInfo::GetSeparatorColor() { return TableViewInfo()->GetGridLineColor(); }

// The header cell decides, since it knows which columns are scrolled into range. With no header no
// footer cell counts as visible, and CalculateItems then places none.
bool TkxGridFooterViewInfo::IsItemVisible(int AIndex) {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  TkxGridColumnHeaderViewInfo* cell = header ? header->Items(AIndex) : nullptr;
  return cell && cell->Visible;
}

// Sums the drawn borders, the specific height and the separator: borders of 1 at top and bottom, a
// height of 20 and a separator of 2 give 24. GetContentAreaBounds and GetItemsAreaBounds take the
// same parts off again.
int TkxGridFooterViewInfo::CalculateHeight() {
  return BorderOf(this, bTop) + Specific()->GetHeight() + BorderOf(this, bBottom) +
         (HasSeparator() ? GetSeparatorWidth() : 0);
}

TBitmap* TkxGridFooterViewInfo::GetBackgroundBitmap() {
  return TableView()->GetBackgroundBitmaps()->GetBitmap(TkxGridTableBackgroundBitmaps::Footer);
}

TkxBorders TkxGridFooterViewInfo::GetBorders() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter ? painter->FooterCellBorderSides() : TkxBorders();
}

// One width serves all four sides. Go through BorderOf where a side may be missing from
// GetBorders.
int TkxGridFooterViewInfo::GetBorderWidth(TkxBorder ASide) {
  (void)ASide;
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter ? painter->FooterBorderWidth() : 0;
}

void TkxGridFooterViewInfo::GetViewParams(TkxViewParams& AParams) {
  TableView()->GetStyles()->GetFooterParams(nullptr, nullptr, AParams);
}

bool TkxGridFooterViewInfo::GetVisible() { return TableView()->GetOptionsView()->Footer(); }

// A vertical move changes no column's visibility, so only a horizontal one goes on to the loop.
// Cells that come into view are placed from the header cells' current bounds, so the header must
// have been moved before the footer.
void TkxGridFooterViewInfo::Offset(int DX, int DY) {
  TkxGridHeaderViewInfo::Offset(DX, DY);
  if (DX == 0) return;
  // Cells come and go as their columns scroll in and out of range.
  for (int i = 0; i < ItemCount(); ++i) {
    if (IsItemVisible(i)) {
      if (!IsItemCalculated(i)) CalculateItem(i);
    } else if (IsItemCalculated(i)) {
      // Only the flag is dropped; the cell keeps its old bounds. GetHitTest relies on the flag to
      // pass over them, and the cell is placed afresh when it comes back.
      calculated_[i] = false;
    }
  }
}

// Asks only cells that are both calculated and visible, as the others may hold outdated bounds. A
// point on no cell goes straight to the part's own test, bypassing the header's version that this
// class inherits.
TkxCustomGridHitTest* TkxGridFooterViewInfo::GetHitTest(const TPoint& P) {
  for (int i = 0; i < ItemCount(); ++i)
    if (IsItemCalculated(i) && Items(i)->GetVisible())
      if (TkxCustomGridHitTest* test = Items(i)->GetHitTest(P)) return test;
  return TkxCustomGridPartViewInfo::GetHitTest(P);
}

// Takes left and right from the header so both strips span the same columns, and keeps the
// inherited top and bottom. The header's bounds are computed anew here, so this doesn't depend on
// its stored Bounds.
void TkxGridFooterViewInfo::CalculatePartBounds(TRect& R) {
  TkxGridHeaderViewInfo::CalculatePartBounds(R);
  if (TkxGridHeaderViewInfo* header = TableViewInfo()->Header()) {
    TRect headerBounds;
    header->CalculatePartBounds(headerBounds);
    R.Left = headerBounds.Left;
    R.Right = headerBounds.Right;
  }
}

bool TkxGridFooterViewInfo::GetIsAutoWidth() {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  return header ? header->GetIsAutoWidth() : false;
}

// Follows the header so both scroll alike. Without a header the footer counts as scrollable, while
// GetIsAutoWidth answers false in that case.
bool TkxGridFooterViewInfo::GetIsScrollable() {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  return header ? header->GetIsScrollable() : true;
}

int TkxGridFooterViewInfo::CalculateItemHeight() {
  // The header's rule without a fixed header height: the tallest cell that
  // shows a summary, else one text line.
  int height = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    if (item->GetVisible()) height = std::max(height, item->CalculateHeight());
  }
  // Zero means that no visible cell asked for any height. The container's rule is called directly,
  // because the header's own version is the one being replaced here.
  if (!height) height = TkxGridColumnContainerViewInfo::CalculateItemHeight();
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  // Spacing is added above and below because AfterCalculateBounds later shrinks each cell by it. A
  // tallest cell of 17 with a spacing of 1 gives an item height of 19.
  return height + 2 * (painter ? painter->FooterCellSpacing() : 0);
}

// Starts from the header cell's width, then takes the footer's own side borders off the outermost
// columns, since the items area begins inside them. A lone column of 100 that is both leftmost and
// rightmost, with borders of 1, gets 98. AColumn must not be null.
int TkxGridFooterViewInfo::GetColumnWidth(TkxGridColumn* AColumn) {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  TkxGridColumnHeaderViewInfo* cell = header ? header->FindItem(AColumn) : nullptr;
  int width = cell ? cell->GetWidth() : TkxGridHeaderViewInfo::GetColumnWidth(AColumn);
  if (AColumn->IsMostLeft()) width -= BorderOf(this, bLeft);
  if (AColumn->IsMostRight()) width -= BorderOf(this, bRight);
  return width;
}

TkxGridColumnHeaderViewInfoClass TkxGridFooterViewInfo::GetItemClass() {
  return &TkxGridFooterCellViewInfo::StaticClass();
}

// The area left for cells once the separator and the drawn borders are removed. GetItemLeft and
// GetItemTop both measure from it.
void TkxGridFooterViewInfo::GetItemsAreaBounds(TRect& R) {
  GetContentAreaBounds(R);
  R.Left += BorderOf(this, bLeft);
  R.Top += BorderOf(this, bTop);
  R.Right -= BorderOf(this, bRight);
  R.Bottom -= BorderOf(this, bBottom);
}

// Flags are cleared and resized to the current item count before any cell is placed, so a column
// that has gone out of view doesn't keep a flag from the last layout.
void TkxGridFooterViewInfo::CalculateItems() {
  calculated_.assign(ItemCount(), false);
  for (int i = 0; i < ItemCount(); ++i)
    if (IsItemVisible(i)) CalculateItem(i);
}

// Clears the flags but keeps the list's size; CalculateItems sets the size again on the next
// layout.
void TkxGridFooterViewInfo::ResetCalculated() {
  TkxGridHeaderViewInfo::ResetCalculated();
  calculated_.assign(calculated_.size(), false);
}

// ---------------------------------------------------------------------------
// Footer cell

int TkxGridFooterCellViewInfo::BorderWidthOf(TkxCustomLookAndFeelPainterClass APainter) {
  return APainter ? APainter->FooterCellBorderWidth() : 0;
}

// Finds the summary item linked to this cell's column, or -1 when there is no summary or no item
// list. GetText turns -1 into an empty text. The group footer cell replaces this lookup with one
// by level.
int TkxGridFooterCellViewInfo::GetSummaryItemIndex() {
  TkxDataSummary* summary = SummaryOf(TableView());
  if (!summary || !summary->FooterSummaryItems()) return -1;
  return summary->FooterSummaryItems()->IndexOfItemLink(Column());
}

// Shrinks the cell on all four sides after the inherited step. CalculateItemHeight and
// GetBestFitWidth add the same spacing twice, so changing one of the three means changing the
// others.
void TkxGridFooterCellViewInfo::AfterCalculateBounds(TRect& ABounds) {
  TkxGridColumnHeaderViewInfo::AfterCalculateBounds(ABounds);
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  const int spacing = painter ? painter->FooterCellSpacing() : 0;
  InflateRect(ABounds, -spacing, -spacing);
}

// The column's handler goes first and the view's is asked only if the column's didn't draw. True
// tells the caller that the cell needs no default drawing, which is also the answer once the view
// or column is gone.
bool TkxGridFooterCellViewInfo::DoCustomDraw(TkxCanvas* ACanvas) {
  TkxGridColumn* column = Column();
  // The column's handler may free the column or the view: CustomDraw ends
  // the paint then.
  TkxGridViewGuard guard(TableView(), column);
  if (column->DoCustomDrawFooterCell(ACanvas, this) || !guard.Alive()) return true;
  // Fetched only after the guard has reported that view and column survived the first handler.
  TkxGridTableView* view = TableView();
  return view && view->DoCustomDrawFooterCell(ACanvas, this);
}

TAlignment TkxGridFooterCellViewInfo::GetAlignmentHorz() { return Column()->FooterAlignmentHorz(); }

void TkxGridFooterCellViewInfo::GetText(AnsiString& AText) {
  const int index = GetSummaryItemIndex();
  TkxDataSummary* summary = SummaryOf(TableView());
  if (index == -1 || !summary) {
    AText = AnsiString();
    return;
  }
  // The summary's text handler may free the view, this cell with it.
  TkxGridViewGuard guard(TableView(), Column());
  // The result goes into a local first, because AText may not be touched until the guard has been
  // asked whether the view is still there.
  AnsiString text = summary->GetFooterSummaryText(index);
  if (guard.EndIfGone()) AText = text;
}

void TkxGridFooterCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  Column()->GetStyles()->GetFooterParams(nullptr, AParams);
}

// Has to cover the same two handlers that DoCustomDraw calls, the column's and the view's. A
// handler added to one belongs in the other too.
bool TkxGridFooterCellViewInfo::HasCustomDraw() {
  TkxGridTableView* view = TableView();
  return static_cast<bool>(Column()->OnCustomDrawFooterCell) ||
         (view && static_cast<bool>(view->OnCustomDrawFooterCell));
}

// Adds back the spacing that AfterCalculateBounds removes at left and right, so that a column
// sized to this width still fits the whole text.
int TkxGridFooterCellViewInfo::GetBestFitWidth() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return TkxGridColumnHeaderViewInfo::GetBestFitWidth() +
         2 * (painter ? painter->FooterCellSpacing() : 0);
}

// ---------------------------------------------------------------------------
// Group footers

TkxCustomGridRowViewInfo* TkxGridRowFooterViewInfo::RowViewInfo() const {
  // The owner is either the row's collection of footers or the row itself, so both are tried. The
  // result is null for any other owner, and callers check for that.
  if (auto* footers = dynamic_cast<TkxGridRowFootersViewInfo*>(Owner)) return footers->RowViewInfo;
  return dynamic_cast<TkxCustomGridRowViewInfo*>(Owner);
}

// Level counts outward from the row: 0 is the row's own level. With an indent of 20 and a row at
// level 2, a band of Level 0 is indented by 40, Level 1 by 20 and Level 2 by 0.
int TkxGridRowFooterViewInfo::GetIndent() {
  TkxCustomGridRowViewInfo* row = RowViewInfo();
  return row ? TableViewInfo()->IndentWidth() * (row->Level() - Level) : 0;
}

// Turns the band's outward count into the level the summary knows. For a row at level 2, a band of
// Level 1 gives 1, or 0 when footers are visible only for expanded groups. Both the item lookup
// and the text must use this value.
int TkxGridRowFooterViewInfo::GetSummaryLevel() {
  TkxCustomGridRowViewInfo* row = RowViewInfo();
  const int level = (row ? row->Level() : 0) - Level;
  return TableView()->GetOptionsView()->GroupFooters() == gfVisibleWhenExpanded ? level - 1 : level;
}

// Takes off the indent so that bands of different levels end at the same right edge. With a header
// width of 500 and an indent of 40, the band is 460 wide.
int TkxGridRowFooterViewInfo::CalculateWidth() {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  return (header ? header->GetWidth() : TkxGridFooterViewInfo::CalculateWidth()) - GetIndent();
}

// Passes the row's record so that styles can depend on it; the total footer passes null there.
// Without a row the record is null here as well.
void TkxGridRowFooterViewInfo::GetViewParams(TkxViewParams& AParams) {
  TkxCustomGridRowViewInfo* row = RowViewInfo();
  TableView()->GetStyles()->GetFooterParams(row ? row->GridRecord() : nullptr, nullptr, AParams);
}

// Only the leftmost column gives up the indent. The others keep the width the total footer would
// give them, so they stay under their headers.
int TkxGridRowFooterViewInfo::GetColumnWidth(TkxGridColumn* AColumn) {
  int width = TkxGridFooterViewInfo::GetColumnWidth(AColumn);
  if (AColumn->IsMostLeft()) width -= GetIndent();
  return width;
}

TkxGridColumnHeaderViewInfoClass TkxGridRowFooterViewInfo::GetItemClass() {
  return &TkxGridRowFooterCellViewInfo::StaticClass();
}

// A column can have different summary items at different group levels, so the level takes part in
// the lookup along with the column.
int TkxGridRowFooterCellViewInfo::GetSummaryItemIndex() {
  TkxDataSummary* summary = SummaryOf(TableView());
  return summary ? summary->GetGroupFooterItemIndex(Footer()->GetSummaryLevel(), Column()) : -1;
}

// The text belongs to one group, which is found through the row's record and the summary level.
// Without a summary, row, record or item the text is empty.
void TkxGridRowFooterCellViewInfo::GetText(AnsiString& AText) {
  TkxDataSummary* summary = SummaryOf(TableView());
  TkxCustomGridRowViewInfo* row = Footer()->RowViewInfo();
  const int index = GetSummaryItemIndex();
  if (!summary || !row || !row->GridRecord() || index == -1) {
    AText = AnsiString();
    return;
  }
  // Set up before the summary is asked, for the same reason as in the total footer's cell: a text
  // handler may destroy the view during the call.
  TkxGridViewGuard guard(TableView(), Column());
  AnsiString text = summary->GetGroupFooterSummaryText(row->GridRecord()->Index(),
                                                       Footer()->GetSummaryLevel(), index);
  if (guard.EndIfGone()) AText = text;
}

void TkxGridRowFooterCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  TkxCustomGridRowViewInfo* row = Footer()->RowViewInfo();
  Column()->GetStyles()->GetFooterParams(row ? row->GridRecord() : nullptr, AParams);
}

// The base metaclass can't build footers. A concrete class must override this with its own
// creation.
TkxGridRowFootersViewInfo* TkxGridRowFootersViewInfoMeta::CreateFooters(
    TkxCustomGridRowViewInfo*) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

// Only stores the row. It must not be null: AfterConstruction, Calculate and the bands read it
// without a test.
TkxGridRowFootersViewInfo::TkxGridRowFootersViewInfo(TkxCustomGridRowViewInfo* ARowViewInfo)
    : RowViewInfo(ARowViewInfo) {}

// Creates one band for each level at which the row has a footer, starting with the row's own
// level. Levels without a footer leave gaps: footers at 0 and 2 give two bands, so a position in
// items_ is not a level. Use FindItem to look one up.
void TkxGridRowFootersViewInfo::AfterConstruction() {
  TObject::AfterConstruction();
  for (int level = 0; level <= RowViewInfo->Level(); ++level)
    if (RowViewInfo->HasFooter(level))
      items_.push_back(Create<TkxGridRowFooterViewInfo>(RowViewInfo->TableViewInfo(), this, level));
}

// The bands belong to this collection and are freed with it.
TkxGridRowFootersViewInfo::~TkxGridRowFootersViewInfo() {
  for (TkxGridRowFooterViewInfo* item : items_) item->Free();
}

// Drops the cached total along with each band's cell flags. Needed whenever something that affects
// a band's height changes, as GetHeight otherwise goes on returning the old sum.
void TkxGridRowFootersViewInfo::ResetCalculated() {
  height_ = -1;
  for (TkxGridRowFooterViewInfo* item : items_) item->ResetCalculated();
}

// Stacks the bands downward and shifts each one left by an indent per level. With ALeft 40, ATop
// 100, an indent of 20 and three bands of height 18 at levels 0, 1 and 2, they land at left 40, 20
// and 0 and at top 100, 118 and 136.
void TkxGridRowFootersViewInfo::Calculate(int ALeft, int ATop) {
  const int indent = RowViewInfo->TableViewInfo()->IndentWidth();
  for (TkxGridRowFooterViewInfo* item : items_) {
    const int height = item->CalculateHeight();
    item->Calculate(ALeft - item->Level * indent, ATop, item->CalculateWidth(), height);
    ATop += height;
  }
}

int TkxGridRowFootersViewInfo::CalculateHeight() {
  int height = 0;
  for (TkxGridRowFooterViewInfo* item : items_) height += item->CalculateHeight();
  return height;
}

// Null means that the point lies outside every band, so the caller can try other parts. A point
// inside a band always yields a hit test.
TkxCustomGridHitTest* TkxGridRowFootersViewInfo::GetHitTest(const TPoint& P) {
  for (TkxGridRowFooterViewInfo* item : items_) {
    if (!item->Bounds.Contains(P)) continue;
    if (TkxCustomGridHitTest* test = item->GetHitTest(P)) return test;
    // A band without a cell under the point is still the footer.
    TkxCustomGridHitTest* test = TkxCustomGridHitTest::Instance(item->GetHitTestClass(), P);
    item->InitHitTest(test);
    return test;
  }
  return nullptr;
}

// After the move each band's cell flags are cleared, even those its own Offset has just set, so
// the cells take no hits until they are calculated again.
void TkxGridRowFootersViewInfo::Offset(int DX, int DY) {
  for (TkxGridRowFooterViewInfo* item : items_) {
    item->Offset(DX, DY);
    item->ResetCalculated();
  }
}

// Caches the sum of the band heights. The marker is -1 and not 0, since a row without bands has a
// true height of 0.
int TkxGridRowFootersViewInfo::GetHeight() {
  if (height_ == -1) height_ = CalculateHeight();
  return height_;
}

TkxGridRowFooterViewInfo* TkxGridRowFootersViewInfo::FindItem(int ALevel) const {
  for (TkxGridRowFooterViewInfo* item : items_)
    if (item->Level == ALevel) return item;
  return nullptr;
}

// The widest need of this column over all bands, or 0 if no band has a cell for it.
int TkxGridRowFootersViewInfo::GetCellBestFitWidth(TkxGridColumn* AColumn) {
  int width = 0;
  for (TkxGridRowFooterViewInfo* item : items_)
    if (TkxGridColumnHeaderViewInfo* cell = item->FindItem(AColumn))
      width = std::max(width, cell->GetBestFitWidth());
  return width;
}

void TkxGridRowFootersViewInfo::Paint() {
  for (TkxGridRowFooterViewInfo* item : items_) item->Paint();
}

// ---------------------------------------------------------------------------
// Filter bar

TkxCustomGridFilterButtonViewInfo* TkxGridFilterButtonViewInfoMeta::CreateButton(
    TkxGridFilterButtonsViewInfo*) const {
  AbstractError(ClassName().c_str());
}

TkxGridFilterButtonsViewInfo* TkxGridFilterButtonsViewInfoMeta::CreateButtons(
    TkxGridFilterViewInfo*) const {
  AbstractError(ClassName().c_str());
}

// Buttons are created here and not in the constructor, so that an override of
// GetButtonsViewInfoClass in a derived class is honoured. If the class returned isn't a buttons
// class, the default one is used. Height, text area and hit testing use buttons_ without a null
// test, so this must run before them.
void TkxGridFilterViewInfo::AfterConstruction() {
  TkxCustomGridPartViewInfo::AfterConstruction();
  auto* meta = dynamic_cast<const TkxGridFilterButtonsViewInfoMeta*>(GetButtonsViewInfoClass());
  if (!meta) meta = &TkxGridFilterButtonsViewInfo::StaticClass();
  buttons_ = meta->CreateButtons(this);
}

// The bar owns its buttons object, which in turn frees the individual buttons.
TkxGridFilterViewInfo::~TkxGridFilterViewInfo() {
  if (buttons_) buttons_->Free();
}

TClass TkxGridFilterViewInfo::GetButtonsViewInfoClass() {
  return &TkxGridFilterButtonsViewInfo::StaticClass();
}

TkxDataFilterCriteria* TkxGridFilterViewInfo::Filter() const {
  TkxCustomDataController* dc = TableView()->DataController();
  return dc ? dc->Filter() : nullptr;
}

// The taller of the caption with 6 pixels of room and the button row with its margins. A text
// height of 13 needs 19 and a button of 16 needs 24, so the bar becomes 24 high.
// CheckCalculateParams comes before the text is measured.
int TkxGridFilterViewInfo::CalculateHeight() {
  CheckCalculateParams();
  return std::max(TextAreaHeight() + 6, buttons_->GetHeight());
}

int TkxGridFilterViewInfo::CalculateWidth() { return GridViewInfo()->GetClientWidth(); }

TBitmap* TkxGridFilterViewInfo::GetBackgroundBitmap() {
  return TableView()->GetBackgroundBitmaps()->GetBitmap(TkxGridTableBackgroundBitmaps::FilterBox);
}

// Falls back to the resource text when there is no filter or its caption is empty, which matters
// when the bar is set to show at all times.
void TkxGridFilterViewInfo::GetText(AnsiString& AText) {
  TkxDataFilterCriteria* filter = Filter();
  AText = filter ? filter->GetFilterCaption() : AnsiString();
  if (AText.empty()) AText = LoadResourceStringText(&SkxGridFilterIsEmpty);
}

// The caption gets what the buttons leave. For a content area from 0 to 400 with 24 taken at left
// and 60 at right, the text runs from 0+2+24+3=29 to 400-2-60-3=335.
void TkxGridFilterViewInfo::GetTextAreaBounds(TRect& R) {
  R = GetContentBounds();
  InflateRect(R, -2, -2);
  R.Left += buttons_->GetLeftWidth();
  R.Right -= buttons_->GetRightWidth();
  InflateRect(R, -3, 0);
}

// Without a styles object AParams is left as the caller passed it.
void TkxGridFilterViewInfo::GetViewParams(TkxViewParams& AParams) {
  if (TkxCustomGridViewStyles* styles = TableView()->Styles())
    styles->ResolveViewParams(TkxGridTableViewStyles::FilterBox, nullptr, nullptr, AParams);
}

// With fvNonEmpty the bar comes and goes with the filter's conditions, and a missing filter counts
// as empty. Values other than the two handled here hide the bar.
bool TkxGridFilterViewInfo::GetVisible() {
  switch (TableView()->Filtering()->Visible()) {
    case fvAlways:
      return true;
    case fvNonEmpty: {
      TkxDataFilterCriteria* filter = Filter();
      return filter && !filter->IsEmpty();
    }
    default:
      return false;
  }
}

// The bar takes its own bounds first and then places the buttons. Buttons are arranged only here,
// so a change in which of them are visible needs a new Calculate.
void TkxGridFilterViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxCustomGridPartViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  TRect area;
  GetButtonsAreaBounds(area);
  buttons_->Arrange(area);
}

// Buttons lie on top of the bar and so are asked first.
TkxCustomGridHitTest* TkxGridFilterViewInfo::GetHitTest(const TPoint& P) {
  if (TkxCustomGridHitTest* test = buttons_->GetHitTest(P)) return test;
  return TkxCustomGridPartViewInfo::GetHitTest(P);
}

void TkxGridFilterButtonsViewInfo::AfterConstruction() {
  TObject::AfterConstruction();
  CreateItems();
}

TkxGridFilterButtonsViewInfo::~TkxGridFilterButtonsViewInfo() {
  for (TkxCustomGridFilterButtonViewInfo* item : items_) item->Free();
}

// The class passed in decides which button is built. The collection owns the result and frees it
// in its destructor.
void TkxGridFilterButtonsViewInfo::AddItem(TkxGridFilterButtonViewInfoClass AClass) {
  items_.push_back(AClass->CreateButton(this));
}

// The order matters: Arrange places buttons in this sequence, left-aligned ones from the left edge
// inward and right-aligned ones from the right edge inward.
void TkxGridFilterButtonsViewInfo::CreateItems() {
  AddItem(&TkxGridFilterCloseButtonViewInfo::StaticClass());
  AddItem(&TkxGridFilterActivateButtonViewInfo::StaticClass());
  AddItem(&TkxGridFilterCustomizeButtonViewInfo::StaticClass());
}

// Fills the area from both ends with gaps of 4. In an area 400 wide, a left button of 16 takes 4
// to 20 and the next starts at 24; a right button of 60 takes 336 to 396 and the next ends at 332.
// Buttons are centred vertically, and MulDiv rounds halves up: in an area from 0 to 24, a height
// of 13 gives top 6.
void TkxGridFilterButtonsViewInfo::Arrange(const TRect& R) {
  int left = R.Left + 4;
  int right = R.Right - 4;
  for (TkxCustomGridFilterButtonViewInfo* item : items_) {
    // A hidden button takes no room and keeps its former bounds, which is why GetHitTest checks
    // visibility as well.
    if (!item->GetVisible()) continue;
    const int width = item->CalculateWidth();
    const int height = item->CalculateHeight();
    const bool atRight = item->IsRightAligned();
    const int x = atRight ? right - width : left;
    item->Calculate(x, MulDiv(R.Top + R.Bottom - height, 1, 2), width, height);
    if (atRight)
      right = item->Bounds.Left - 4;
    else
      left = item->Bounds.Right + 4;
  }
}

TkxCustomGridHitTest* TkxGridFilterButtonsViewInfo::GetHitTest(const TPoint& P) {
  for (TkxCustomGridFilterButtonViewInfo* item : items_)
    if (item->GetVisible())
      if (TkxCustomGridHitTest* test = item->GetHitTest(P)) return test;
  return nullptr;
}

// Starting at -1 tells "no visible button", which gives 0, from a visible button of height 0,
// which still gets the margins. A tallest button of 16 gives 24.
int TkxGridFilterButtonsViewInfo::GetHeight() {
  int height = -1;
  for (TkxCustomGridFilterButtonViewInfo* item : items_)
    if (item->GetVisible()) height = std::max(height, item->CalculateHeight());
  return height == -1 ? 0 : height + 8;
}

// Room used on one side, matching the gaps in Arrange: one before each button and one after the
// last. Buttons of 16 and 13 give 20+17+4=41; a side without visible buttons gives 0 with no gap.
int TkxGridFilterButtonsViewInfo::GetSideWidth(bool ARight) {
  int width = 0;
  for (TkxCustomGridFilterButtonViewInfo* item : items_)
    if (item->GetVisible() && item->IsRightAligned() == ARight) width += item->CalculateWidth() + 4;
  return width ? width + 4 : 0;
}

TkxCustomLookAndFeelPainterClass TkxCustomGridFilterButtonViewInfo::LookAndFeelPainter() const {
  return FilterViewInfo()->TableView()->GetLookAndFeelPainter();
}

// By default a button shows only while there is a filter with conditions. The customize button
// replaces this rule.
bool TkxCustomGridFilterButtonViewInfo::GetVisible() {
  TkxDataFilterCriteria* filter = FilterViewInfo()->Filter();
  return filter && !filter->IsEmpty();
}

// Capturing the mouse while pressed lets the button see the release even if the pointer has left
// it. The capture is given up once the state returns to none; other states leave it as it is.
void TkxCustomGridFilterButtonViewInfo::StateChanged() {
  TkxCustomGridViewCellViewInfo::StateChanged();
  if (State() == gcsPressed)
    SetMouseCapture(true);
  else if (State() == gcsNone)
    SetMouseCapture(false);
}

int TkxGridFilterCloseButtonViewInfo::CalculateHeight() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter ? painter->CloseButtonSize().cy : 0;
}

int TkxGridFilterCloseButtonViewInfo::CalculateWidth() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter ? painter->CloseButtonSize().cx : 0;
}

void TkxGridFilterCloseButtonViewInfo::Click() {
  if (TkxDataFilterCriteria* filter = FilterViewInfo()->Filter()) filter->Clear();
}

int TkxGridFilterActivateButtonViewInfo::CalculateHeight() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter ? painter->CheckBoxSize().cy : 0;
}

int TkxGridFilterActivateButtonViewInfo::CalculateWidth() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter ? painter->CheckBoxSize().cx : 0;
}

// Flips the filter between active and inactive without calling Clear, unlike the close button.
void TkxGridFilterActivateButtonViewInfo::Click() {
  if (TkxDataFilterCriteria* filter = FilterViewInfo()->Filter())
    filter->SetActive(!filter->Active());
}

// The cell state for a button under the pointer is gcsSelected, which the painter knows as hot.
// States not listed draw as normal.
TkxButtonState TkxGridFilterCustomizeButtonViewInfo::ButtonState() {
  switch (State()) {
    case gcsSelected:
      return kxbsHot;
    case gcsPressed:
      return kxbsPressed;
    default:
      return kxbsNormal;
  }
}

// Asks for the normal state's border whatever the current state is, so the button's size doesn't
// change while it is hot or pressed.
int TkxGridFilterCustomizeButtonViewInfo::GetBorderWidth(TkxBorder ASide) {
  (void)ASide;
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter ? painter->ButtonBorderWidth(kxbsNormal) : 0;
}

// Borders, text and the painter's content offset on both sides: borders of 2, a text of 13 and an
// offset of 1 give 2+2+13+2=19. CalculateWidth follows the same sum horizontally.
int TkxGridFilterCustomizeButtonViewInfo::CalculateHeight() {
  CheckCalculateParams();
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return GetBorderWidth(bTop) + GetBorderWidth(bBottom) + TextAreaHeight() +
         2 * (painter ? painter->ButtonContentOffset() : 0);
}

int TkxGridFilterCustomizeButtonViewInfo::CalculateWidth() {
  CheckCalculateParams();
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return GetBorderWidth(bLeft) + GetBorderWidth(bRight) + TextAreaWidth() +
         2 * (painter ? painter->ButtonContentOffset() : 0);
}

void TkxGridFilterCustomizeButtonViewInfo::Click() {
  FilterViewInfo()->TableView()->Filtering()->RunCustomizeDialog(nullptr);
}

void TkxGridFilterCustomizeButtonViewInfo::GetText(AnsiString& AText) {
  AText = LoadResourceStringText(&SkxGridFilterCustomizeButtonCaption);
}

// Moves the caption by one pixel right and down while pressed. The painter translates the state
// first, so a look that maps pressed to another glyph state keeps the text still.
void TkxGridFilterCustomizeButtonViewInfo::GetTextAreaBounds(TRect& R) {
  TkxCustomGridViewCellViewInfo::GetTextAreaBounds(R);
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  if (painter && painter->ButtonGlyphState(ButtonState()) == kxbsPressed) OffsetRect(R, 1, 1);
}

// The font comes from the filter bar so that button and caption match, while the colours follow
// the button's state. Without a painter the colours stay as the caller passed them.
void TkxGridFilterCustomizeButtonViewInfo::GetViewParams(TkxViewParams& AParams) {
  TkxGridFilterViewInfo* bar = FilterViewInfo();
  TkxViewParams barParams;
  bar->GetViewParams(barParams);
  AParams.Font = barParams.Font;
  if (TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter()) {
    AParams.Color = painter->ButtonFaceColor(ButtonState());
    AParams.TextColor = painter->ButtonTextColor(ButtonState());
  }
}

// Depends on the option alone and not on the filter's content, so a bar that is always shown
// offers the dialog even with an empty filter.
bool TkxGridFilterCustomizeButtonViewInfo::GetVisible() {
  return FilterViewInfo()->TableView()->Filtering()->CustomizeDialog();
}

// ---------------------------------------------------------------------------
// Indicator

TkxCustomGridIndicatorItemViewInfo* TkxGridIndicatorItemViewInfoMeta::CreateItem(
    TkxGridIndicatorViewInfo*) const {
  AbstractError(ClassName().c_str());
}

// Free runs the item's destructor, which takes the item off items_ through RemoveItem. That is
// what ends this loop, and why it takes the last item each time instead of iterating.
TkxGridIndicatorViewInfo::~TkxGridIndicatorViewInfo() {
  while (!items_.empty()) items_.back()->Free();
}

// Spans the header, the rows' client area and the footer, since the indicator has an item beside
// each of them.
int TkxGridIndicatorViewInfo::CalculateHeight() {
  return tableViewInfo_->HeaderHeight() + tableViewInfo_->GetClientHeight() +
         tableViewInfo_->FooterHeight();
}

// A hidden indicator has width 0, so layout can add this width without asking for visibility.
int TkxGridIndicatorViewInfo::CalculateWidth() {
  return GetVisible() ? tableViewInfo_->TableView()->GetOptionsView()->IndicatorWidth() : 0;
}

TBitmap* TkxGridIndicatorViewInfo::GetBackgroundBitmap() {
  return tableViewInfo_->GetBackgroundBitmap();
}

void TkxGridIndicatorViewInfo::GetViewParams(TkxViewParams& AParams) {
  AParams.Color = tableViewInfo_->GetBackgroundColor();
}

bool TkxGridIndicatorViewInfo::GetVisible() {
  return tableViewInfo_->TableView()->GetOptionsView()->Indicator();
}

void TkxGridIndicatorViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // The rows own their items and place them as they are laid out.
  std::vector<TkxCustomGridIndicatorItemViewInfo*> own;
  // Items to be freed are gathered in a separate list first, because freeing one erases it from
  // items_ and would invalidate this loop's iterators. Row items are left alone.
  for (TkxCustomGridIndicatorItemViewInfo* item : items_)
    if (!dynamic_cast<TkxGridIndicatorRowItemViewInfo*>(item)) own.push_back(item);
  for (TkxCustomGridIndicatorItemViewInfo* item : own) item->Free();
  // Comes after the old header and footer items are freed, so a hidden indicator doesn't keep
  // them.
  if (!GetVisible()) return;
  if (TkxGridHeaderViewInfo* header = tableViewInfo_->Header(); header && header->GetVisible())
    AddItem(Bounds.Top, tableViewInfo_->HeaderHeight(),
            &TkxGridIndicatorHeaderItemViewInfo::StaticClass());
  // Anchored to the bottom edge: with Bounds.Bottom 300 and a footer height of 20, the item starts
  // at 280.
  if (TkxGridFooterViewInfo* footer = tableViewInfo_->Footer(); footer && footer->GetVisible())
    AddItem(Bounds.Bottom - tableViewInfo_->FooterHeight(), tableViewInfo_->FooterHeight(),
            &TkxGridIndicatorFooterItemViewInfo::StaticClass());
}

// The first item to answer wins. A row's sizing edge reaches 4 pixels into the row below, so the
// order of items_ decides which of two neighbouring rows gets a point there.
TkxCustomGridHitTest* TkxGridIndicatorViewInfo::GetHitTest(const TPoint& P) {
  for (TkxCustomGridIndicatorItemViewInfo* item : items_)
    if (TkxCustomGridHitTest* test = item->GetHitTest(P)) return test;
  return TkxCustomGridViewCellViewInfo::GetHitTest(P);
}

// Creates and registers an item but gives it no bounds. The overload with top and height does that
// as well.
TkxCustomGridIndicatorItemViewInfo* TkxGridIndicatorViewInfo::AddItem(
    TkxGridIndicatorItemViewInfoClass AClass) {
  TkxCustomGridIndicatorItemViewInfo* item = AClass->CreateItem(this);
  items_.push_back(item);
  return item;
}

// Uses the indicator's own bounds for left and width, so these must be set first, as Calculate
// does.
TkxCustomGridIndicatorItemViewInfo* TkxGridIndicatorViewInfo::AddItem(
    int ATop, int AHeight, TkxGridIndicatorItemViewInfoClass AClass) {
  TkxCustomGridIndicatorItemViewInfo* item = AddItem(AClass);
  item->Calculate(Bounds.Left, ATop, GetWidth(), AHeight);
  return item;
}

// The item has no place until CalculateRowItem is called for it. The cast relies on the class
// passed to AddItem.
TkxGridIndicatorRowItemViewInfo* TkxGridIndicatorViewInfo::AddRowItem(
    TkxCustomGridRowViewInfo* ARowViewInfo) {
  auto* item = static_cast<TkxGridIndicatorRowItemViewInfo*>(
      AddItem(&TkxGridIndicatorRowItemViewInfo::StaticClass()));
  item->RowViewInfo = ARowViewInfo;
  return item;
}

// Copies the row's top and height, so the row's own bounds must be up to date before this call.
void TkxGridIndicatorViewInfo::CalculateRowItem(TkxCustomGridRowViewInfo* ARowViewInfo,
                                                TkxCustomGridIndicatorItemViewInfo* AItem) {
  AItem->Calculate(Bounds.Left, ARowViewInfo->Bounds.Top, GetWidth(),
                   ARowViewInfo->Bounds.Height());
}

// Looks for the row item that shows ARecord; a record without one gives an empty rectangle.
void TkxGridIndicatorViewInfo::GetRowItemBounds(TkxCustomGridRecord* ARecord, TRect& R) {
  for (TkxCustomGridIndicatorItemViewInfo* item : items_)
    if (auto* rowItem = dynamic_cast<TkxGridIndicatorRowItemViewInfo*>(item))
      if (rowItem->RowViewInfo && rowItem->RowViewInfo->GridRecord() == ARecord) {
        R = rowItem->Bounds;
        return;
      }
  R = TRect();
}

void TkxGridIndicatorViewInfo::RemoveItem(TkxCustomGridIndicatorItemViewInfo* AItem) {
  items_.erase(std::remove(items_.begin(), items_.end(), AItem), items_.end());
}

// Unregisters from the indicator, so the indicator must still exist when an item is freed. This
// also means items_ changes whenever an item dies.
TkxCustomGridIndicatorItemViewInfo::~TkxCustomGridIndicatorItemViewInfo() {
  Indicator->RemoveItem(this);
}

bool TkxCustomGridIndicatorItemViewInfo::DoCustomDraw(TkxCanvas* ACanvas) {
  if (TkxCustomGridViewCellViewInfo::DoCustomDraw(ACanvas)) return true;
  return Indicator->TableViewInfo()->TableView()->DoCustomDrawIndicatorCell(ACanvas, this);
}

void TkxCustomGridIndicatorItemViewInfo::GetViewParams(TkxViewParams& AParams) {
  if (TkxCustomGridViewStyles* styles = Indicator->TableViewInfo()->TableView()->Styles())
    styles->ResolveViewParams(TkxGridTableViewStyles::Indicator, nullptr, nullptr, AParams);
}

bool TkxCustomGridIndicatorItemViewInfo::HasCustomDraw() {
  return static_cast<bool>(Indicator->TableViewInfo()->TableView()->OnCustomDrawIndicatorCell);
}

TkxGridIndicatorRowItemViewInfo::~TkxGridIndicatorRowItemViewInfo() { RowViewInfo = nullptr; }

// Checks run from strongest to weakest: new item row, editing, focus, selection. A selection
// counts only with multi-select on, so a focused and selected record gives ikFocusedSelected with
// it and plain ikFocused without it.
TkxGridIndicatorKind TkxGridIndicatorRowItemViewInfo::GetKind() {
  TkxCustomGridRecord* record = RowViewInfo ? RowViewInfo->GridRecord() : nullptr;
  if (!record) return ikNone;
  if (record->IsNewItemRecord()) return ikInserting;
  TkxCustomGridTableView* view = Indicator->TableViewInfo()->TableView();
  TkxCustomGridTableViewData* data = record->ViewData();
  if (data && data->EditingRecord() == record) {
    TkxCustomDataController* dc = view->DataController();
    // The record being edited shows as inserting when the controller's insert flag is set. Without
    // a controller it shows as editing.
    return dc && (dc->GetEditState() & dceInsert) ? ikInserting : ikEditing;
  }
  const bool multiSelect = view->GetOptionsSelection()->MultiSelect();
  const bool selected = multiSelect && record->GetSelected();
  if (record->IsFocused()) return selected ? ikFocusedSelected : ikFocused;
  return selected ? ikSelected : ikNone;
}

// A band of 8 pixels around the row's bottom line: a bottom at 100 gives 96 to 104. Top must be
// set first, as it is derived from Bottom before that moves.
void TkxGridIndicatorRowItemViewInfo::GetSizingEdgeBounds(TRect& R) {
  R = Bounds;
  R.Top = R.Bottom - 4;
  R.Bottom = R.Bottom + 4;
}

TBitmap* TkxGridIndicatorRowItemViewInfo::GetBackgroundBitmap() {
  return Indicator->TableViewInfo()->TableView()->GetBackgroundBitmaps()->GetBitmap(
      TkxGridTableBackgroundBitmaps::Indicator);
}

// The sizing edge is tested before the row's bounds because its upper half lies inside them, and
// only for rows that can be sized. Either hit carries the view and the record; a point outside
// both gives null.
TkxCustomGridHitTest* TkxGridIndicatorRowItemViewInfo::GetHitTest(const TPoint& P) {
  if (!RowViewInfo) return TkxCustomGridIndicatorItemViewInfo::GetHitTest(P);
  TRect edge;
  GetSizingEdgeBounds(edge);
  TkxGridRecordHitTest* test = nullptr;
  if (RowViewInfo->CanSize() && edge.Contains(P)) {
    test = TkxCustomGridHitTest::Instance<TkxGridRowSizingEdgeHitTest>(P);
    InitHitTest(test);
  } else if (Bounds.Contains(P)) {
    test = TkxCustomGridHitTest::Instance<TkxGridRowIndicatorHitTest>(P);
    InitHitTest(test);
    // Set after InitHitTest, so the hit test ends up holding the row's view info.
    test->ViewInfo = RowViewInfo;
  }
  if (test) {
    test->GridView = Indicator->TableViewInfo()->TableView();
    test->SetHitRecord(RowViewInfo->GridRecord());
  }
  return test;
}

bool TkxGridIndicatorRowItemViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest,
                                                TMouseButton AButton, TShiftState AShift) {
  bool handled = TkxCustomGridIndicatorItemViewInfo::MouseDown(AHitTest, AButton, AShift);
  // A left double click on the sizing edge calls SetHeight(0) on the row and counts as handled,
  // whatever the inherited method answered.
  if (AButton == mbLeft && AShift.Contains(ssDouble) && RowViewInfo &&
      dynamic_cast<TkxGridRowSizingEdgeHitTest*>(AHitTest)) {
    RowViewInfo->SetHeight(0);
    handled = true;
  }
  return handled;
}

TkxGridFooterViewInfo* TkxGridIndicatorFooterItemViewInfo::Footer() const {
  return Indicator->TableViewInfo()->Footer();
}

// Leaves out the separator strip just as the footer does, so the item's content lines up with the
// footer beside it.
void TkxGridIndicatorFooterItemViewInfo::GetContentAreaBounds(TRect& R) {
  R = Bounds;
  if (TkxGridFooterViewInfo* footer = Footer(); footer && footer->HasSeparator())
    R.Top += footer->GetSeparatorWidth();
}

void TkxGridIndicatorFooterItemViewInfo::GetSeparatorBounds(TRect& R) {
  R = Bounds;
  TkxGridFooterViewInfo* footer = Footer();
  R.Bottom = R.Top + (footer ? footer->GetSeparatorWidth() : 0);
}

// Uses the footer's own bitmap so that the strip looks continuous; null without a footer.
TBitmap* TkxGridIndicatorFooterItemViewInfo::GetBackgroundBitmap() {
  TkxGridFooterViewInfo* footer = Footer();
  return footer ? footer->GetBackgroundBitmap() : nullptr;
}

TkxBorders TkxGridIndicatorFooterItemViewInfo::GetBorders() {
  TkxCustomLookAndFeelPainterClass painter =
      Indicator->TableViewInfo()->TableView()->GetLookAndFeelPainter();
  return painter ? painter->FooterCellBorderSides() : TkxBorders();
}

// The top side also includes the separator: with a border of 1 and a separator of 2 the top is 3
// and the other sides are 1. The footer itself adds the separator in CalculateHeight instead.
int TkxGridIndicatorFooterItemViewInfo::GetBorderWidth(TkxBorder ASide) {
  TkxCustomLookAndFeelPainterClass painter =
      Indicator->TableViewInfo()->TableView()->GetLookAndFeelPainter();
  int width = painter ? painter->FooterBorderWidth() : 0;
  TkxGridFooterViewInfo* footer = Footer();
  if (ASide == bTop && footer && footer->HasSeparator()) width += footer->GetSeparatorWidth();
  return width;
}

KL_CLASS_IMPL(TkxGridFooterViewInfo)
KL_CLASS_IMPL(TkxGridFooterCellViewInfo)
KL_CLASS_IMPL(TkxGridRowFooterViewInfo)
KL_CLASS_IMPL(TkxGridRowFooterCellViewInfo)
KL_CLASS_IMPL(TkxGridRowFootersViewInfo)
KL_CLASS_IMPL(TkxGridFilterViewInfo)
KL_CLASS_IMPL(TkxGridFilterButtonsViewInfo)
KL_CLASS_IMPL(TkxCustomGridFilterButtonViewInfo)
KL_CLASS_IMPL(TkxGridFilterCloseButtonViewInfo)
KL_CLASS_IMPL(TkxGridFilterActivateButtonViewInfo)
KL_CLASS_IMPL(TkxGridFilterCustomizeButtonViewInfo)
KL_CLASS_IMPL(TkxGridIndicatorViewInfo)
KL_CLASS_IMPL(TkxCustomGridIndicatorItemViewInfo)
KL_CLASS_IMPL(TkxGridIndicatorHeaderItemViewInfo)
KL_CLASS_IMPL(TkxGridIndicatorRowItemViewInfo)
KL_CLASS_IMPL(TkxGridIndicatorFooterItemViewInfo)
