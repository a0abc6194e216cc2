/*
 * Paints the table view's parts and its records, largely by handing bounds, state and colours to
 * the look-and-feel painter. The table painter starts the parts, containers paint their items, and
 * the GetPainterClass methods tie view infos to painters. Grid lines take a detour: while
 * DrawRecords runs, data cells can add border rectangles to a list the table painter owns, and
 * these are drawn in one call after the records. Scrolling shifts pixels already in the window and
 * invalidates what the shift cannot supply; CanScroll tells when such a shift would give a wrong
 * picture.
 */
#include "kxGridTablePainters.h"

#include "kxGridSite.h"
#include "kxGridTableView.h"

namespace {

// Restores the canvas clip region it saved, also when painting fails.
class TClipRegionGuard {
 public:
  // The canvas must outlive the guard, which keeps a bare pointer to it and uses it again in the
  // destructor.
  explicit TClipRegionGuard(TkxCanvas* ACanvas)
      : canvas_(ACanvas), saved_(ACanvas->GetClipRegion()) {}
  ~TClipRegionGuard() { canvas_->SetClipRegion(saved_, rcmReplace, true); }
  // A copy would put the same saved region back a second time, so copying is ruled out.
  TClipRegionGuard(const TClipRegionGuard&) = delete;
  TClipRegionGuard& operator=(const TClipRegionGuard&) = delete;

 private:
  TkxCanvas* canvas_;
  TkxRegion* saved_;
};

TkxTextAlignment AlignmentOf(TkxCustomGridCellViewInfo* ACell) {
  return {ACell->AlignmentHorz, ACell->AlignmentVert, ACell->MultiLinePainting,
          ACell->GetShowEndEllipsis()};
}

void FillSolid(TkxCanvas* ACanvas, const TRect& R, TColor AColor) {
  // An empty rectangle returns before the brush is touched, so the canvas keeps its brush colour.
  if (R.IsEmpty()) return;
  ACanvas->SetBrushColor(AColor);
  ACanvas->FillRect(R);
}

// The footer's separator along its top, then its border: the footer and
// the indicator's footer item draw the same frame.
void DrawFooterFrame(TkxCanvas* ACanvas, TkxGridFooterViewInfo* AFooter, const TRect& ASeparator,
                     const TRect& AContentArea) {
  // The footer decides whether there is a separator and in what colour, while both rectangles come
  // from the caller. That lets the indicator's item draw the footer's frame at its own place.
  if (AFooter->HasSeparator()) FillSolid(ACanvas, ASeparator, AFooter->GetSeparatorColor());
  if (TkxCustomLookAndFeelPainterClass painter = AFooter->LookAndFeelPainter())
    painter->PaintFooterBorder(ACanvas, AContentArea);
}

}  // namespace

// A selected cell, in the sense of the cell state, shows as a hot button. States other than
// selected and pressed fall back to normal.
TkxButtonState GridCellButtonState(TkxGridCellState AState) {
  switch (AState) {
    case gcsSelected:
      return kxbsHot;
    case gcsPressed:
      return kxbsPressed;
    default:
      return kxbsNormal;
  }
}

// ---------------------------------------------------------------------------
// Column containers

TkxCustomLookAndFeelPainterClass TkxGridColumnContainerPainter::LookAndFeelPainter() const {
  return ContainerViewInfo()->TableView()->GetLookAndFeelPainter();
}

// Items paint on the container's own canvas, in index order, so a later one lies over an earlier
// one where they overlap.
void TkxGridColumnContainerPainter::DrawItems() {
  TkxGridColumnContainerViewInfo* container = ContainerViewInfo();
  for (int i = 0; i < container->ItemCount(); ++i) container->Items(i)->Paint(Canvas());
}

void TkxGridColumnContainerPainter::DrawContent() {
  // The guard must exist before the clip is narrowed, as it saves the region found at its
  // construction. Items reaching beyond the container's bounds are cut off there, and the old
  // region returns when this method ends.
  TClipRegionGuard clip(Canvas());
  Canvas()->IntersectClipRect(ViewInfo()->Bounds);
  // Whatever comes second lands on top wherever the clip region still lets it paint, so the order
  // is asked for and not fixed.
  if (DrawItemsFirst()) {
    DrawItems();
    TkxCustomGridPartPainter::DrawContent();
  } else {
    TkxCustomGridPartPainter::DrawContent();
    DrawItems();
  }
}

// Without a look-and-feel painter the items go first. The footer and the indicator follow the same
// rule.
bool TkxGridHeaderPainter::DrawItemsFirst() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return !painter || painter->HeaderDrawItemsFirst();
}

void TkxGridHeaderPainter::DrawBackground() {
  auto* header = static_cast<TkxGridHeaderViewInfo*>(ViewInfo());
  // The header's view info gets the first chance to paint the background; the plain one is drawn
  // only if it reports false.
  if (!header->DrawBackground(Canvas(), header->GetContentBounds()))
    TkxGridColumnContainerPainter::DrawBackground();
}

void TkxGridGroupByBoxPainter::DrawContent() {
  // The links are filled after this call, when its clipping to the box's bounds has already been
  // undone.
  TkxGridColumnContainerPainter::DrawContent();
  auto* box = static_cast<TkxGridGroupByBoxViewInfo*>(ViewInfo());
  Canvas()->SetBrushColor(clBtnText);
  // Links join neighbouring items, so there is one pair fewer than items. Three items give i = 0
  // and 1 with a vertical and a horizontal piece each, four rectangles in all; a single item gives
  // none.
  for (int i = 0; i < box->ItemCount() - 1; ++i)
    for (bool horizontal : {false, true}) {
      TRect R;
      box->GetLinkRect(i, horizontal, R);
      Canvas()->FillRect(R);
    }
}

void TkxGridFooterPainter::DrawSeparator() {
  TRect R;
  // The view info works out the strip; if it comes back empty, FillSolid draws nothing.
  FooterViewInfo()->GetSeparatorBounds(R);
  FillSolid(Canvas(), R, FooterViewInfo()->GetSeparatorColor());
}

void TkxGridFooterPainter::DrawBorders() {
  TkxGridFooterViewInfo* footer = FooterViewInfo();
  // The separator does not depend on the look-and-feel painter, so it appears even when there is
  // none to draw the border.
  if (footer->HasSeparator()) DrawSeparator();
  TRect content;
  footer->GetContentAreaBounds(content);
  if (TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter())
    painter->PaintFooterBorder(Canvas(), content);
}

bool TkxGridFooterPainter::DrawItemsFirst() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return !painter || painter->FooterDrawItemsFirst();
}

// ---------------------------------------------------------------------------
// Column header areas

void TkxGridColumnHeaderSortingMarkPainter::DoPaint() {
  // The painter learns only whether the order is ascending: any other sort order is passed as
  // false. Whether a mark belongs here at all must be settled before this area is painted.
  if (TkxCustomLookAndFeelPainterClass painter = AreaViewInfo()->LookAndFeelPainter())
    painter->PaintSortMark(Canvas(), ViewInfo()->Bounds,
                           AreaViewInfo()->Column()->SortOrder() == soAscending);
}

void TkxGridColumnHeaderFilterButtonPainter::DoPaint() {
  // Two independent facts shape the button: whether the column is filtered, and the area's own hot
  // or pressed state.
  if (TkxCustomLookAndFeelPainterClass painter = AreaViewInfo()->LookAndFeelPainter())
    painter->PaintFilterDropDownButton(Canvas(), ViewInfo()->Bounds,
                                       AreaViewInfo()->Column()->Filtered(),
                                       GridCellButtonState(ViewInfo()->State()));
}

void TkxGridColumnHeaderGlyphPainter::DoPaint() {
  // A column without a glyph paints nothing. Only the left top corner of the bounds is used for
  // placing; their width and height are not passed on.
  if (TBitmap* glyph = AreaViewInfo()->Column()->HeaderGlyph())
    Canvas()->DrawGlyph(ViewInfo()->Bounds.Left, ViewInfo()->Bounds.Top, glyph, true, clNone);
}

// ---------------------------------------------------------------------------
// Column header cells

TkxButtonState TkxGridColumnHeaderPainter::ButtonState() {
  // Hot and pressed looks belong to the main canvas alone, so a header painted onto another canvas
  // comes out normal. The pressed test precedes the cell state and wins over a hot cell.
  if (!IsMainCanvasInUse()) return kxbsNormal;
  if (HeaderViewInfo()->GetIsPressed()) return kxbsPressed;
  return GridCellButtonState(ViewInfo()->State());
}

// Called back from PaintHeaderCell. AData must point to a TRect, the one DrawContent passes along
// with the event. The result is false when the view has no header or the header did not paint,
// which leaves the background to the caller.
bool TkxGridColumnHeaderPainter::DrawHeaderBackground(TkxCanvas* ACanvas, void* AData) {
  TkxGridHeaderViewInfo* header = HeaderViewInfo()->TableViewInfo()->Header();
  return header && header->DrawBackground(ACanvas, *static_cast<const TRect*>(AData));
}

// The footer cells' counterpart of the header callback: it uses the cell's own bitmap, and returns
// false with nothing painted when there is none.
bool TkxGridColumnHeaderPainter::DrawBitmapBackground(TkxCanvas* ACanvas, void* AData) {
  if (!ViewInfo()->HasBackgroundBitmap()) return false;
  DrawBackgroundBitmap(ACanvas, *static_cast<const TRect*>(AData));
  return true;
}

void TkxGridColumnHeaderPainter::DrawContent() {
  TkxGridColumnHeaderViewInfo* cell = HeaderViewInfo();
  TkxCustomLookAndFeelPainterClass painter = cell->LookAndFeelPainter();
  // Without a look-and-feel painter nothing appears, neither the cell nor its areas.
  if (!painter) return;
  // What the look-and-feel cell fills inside its edges.
  TRect background = painter->GetHeaderTextBounds(cell->Bounds, cell->Borders);
  // The event carries the address of the local rectangle, so it may be called only while this call
  // runs; keeping the pointer for later would leave it dangling.
  painter->PaintHeaderCell(Canvas(), cell->Bounds, cell->TextAreaBounds, cell->Neighbors,
                           cell->Borders, ButtonState(), AlignmentOf(cell), cell->Text,
                           cell->Params.Font, cell->Params.TextColor, cell->Params.Color,
                           TkxCustomDrawEvent(this, &TkxGridColumnHeaderPainter::DrawHeaderBackground),
                           &background);
  // Sort mark, filter button and glyph come after the cell, whose background would otherwise cover
  // them.
  for (TkxGridColumnHeaderAreaViewInfo* area : cell->Areas()) area->Paint(Canvas());
}

void TkxGridColumnHeaderPainter::DrawPressed() {
  if (TkxCustomLookAndFeelPainterClass painter = HeaderViewInfo()->LookAndFeelPainter())
    painter->PaintHeaderPressedOverlay(Canvas(), ViewInfo()->Bounds);
}

void TkxGridColumnHeaderPainter::DoPaint() {
  TkxCustomGridCellPainter::DoPaint();
  // The overlay goes on last, over text and areas alike. It is held to the main canvas, just as
  // the pressed state in ButtonState is.
  if (HeaderViewInfo()->GetIsPressed() && IsMainCanvasInUse()) DrawPressed();
}

void TkxGridFooterCellPainter::DrawContent() {
  TkxGridColumnHeaderViewInfo* cell = HeaderViewInfo();
  TkxCustomLookAndFeelPainterClass painter = cell->LookAndFeelPainter();
  if (!painter) return;
  // Same scheme as the header cell, but with the footer's content bounds and the cell's own bitmap
  // as background. Areas are not painted here.
  TRect background = painter->GetFooterCellContentBounds(cell->Bounds);
  painter->PaintFooterCell(Canvas(), cell->Bounds, AlignmentOf(cell), cell->Text,
                           cell->Params.Font, cell->Params.TextColor, cell->Params.Color,
                           TkxCustomDrawEvent(static_cast<TkxGridColumnHeaderPainter*>(this),
                                              &TkxGridColumnHeaderPainter::DrawBitmapBackground),
                           &background);
}

// ---------------------------------------------------------------------------
// Filter bar

void TkxGridFilterCloseButtonPainter::DrawContent() {
  // The button has no text or colour of its own to pass: bounds and state are enough.
  if (TkxCustomLookAndFeelPainterClass painter = ButtonViewInfo()->LookAndFeelPainter())
    painter->PaintCloseButton(Canvas(), ViewInfo()->Bounds,
                              GridCellButtonState(ViewInfo()->State()));
}

void TkxGridFilterActivateButtonPainter::DrawContent() {
  // The filter may be nil; the button is then drawn as for an inactive filter.
  TkxDataFilterCriteria* filter = ButtonViewInfo()->FilterViewInfo()->Filter();
  if (TkxCustomLookAndFeelPainterClass painter = ButtonViewInfo()->LookAndFeelPainter())
    painter->PaintFilterActivateButton(Canvas(), ViewInfo()->Bounds, filter && filter->Active(),
                                       GridCellButtonState(ViewInfo()->State()));
}

void TkxGridFilterCustomizeButtonPainter::DoPaint() {
  if (TkxCustomLookAndFeelPainterClass painter = ButtonViewInfo()->LookAndFeelPainter()) {
    // The font has to be on the canvas before PaintButton, which gets the text but no font. If the
    // parameters name none, the canvas keeps the font it had.
    if (TFont* font = ViewInfo()->Params.Font) Canvas()->SetFont(font);
    painter->PaintButton(Canvas(), ViewInfo()->Bounds, clDefault, clDefault, true,
                         GridCellButtonState(ViewInfo()->State()), ViewInfo()->Text);
  }
}

void TkxGridFilterPainter::DrawButtons() {
  TkxGridFilterButtonsViewInfo* buttons = FilterViewInfo()->Buttons();
  // A filter bar may have no button collection, and hidden buttons stay in it, so both cases are
  // checked before painting.
  if (!buttons) return;
  for (int i = 0; i < buttons->Count(); ++i)
    if (buttons->Items(i)->GetVisible()) buttons->Items(i)->Paint(Canvas());
}

void TkxGridFilterPainter::DoPaint() {
  TkxCustomGridPartPainter::DoPaint();
  // Buttons follow the bar's own painting so that its background cannot cover them.
  DrawButtons();
}

// ---------------------------------------------------------------------------
// Indicator

TkxCustomLookAndFeelPainterClass TkxCustomGridIndicatorItemPainter::LookAndFeelPainter() const {
  // An item has no look of its own: the painter is found by way of the indicator and its view info
  // to the view.
  return ItemViewInfo()->Indicator->TableViewInfo()->TableView()->GetLookAndFeelPainter();
}

bool TkxGridIndicatorHeaderItemPainter::DrawHeaderBackground(TkxCanvas* ACanvas, void* AData) {
  // Asks the view's header, as the column headers do, so the corner above the indicator takes on
  // the same background.
  TkxGridHeaderViewInfo* header = ItemViewInfo()->Indicator->TableViewInfo()->Header();
  return header && header->DrawBackground(ACanvas, *static_cast<const TRect*>(AData));
}

void TkxGridIndicatorHeaderItemPainter::DrawContent() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  if (!painter) return;
  const TRect& R = ViewInfo()->Bounds;
  TRect background = painter->GetHeaderTextBounds(R, kxAllBorders);
  // A header cell without a caption: the text is empty, the font nil and the alignment default, so
  // the same rectangle can serve as bounds and as text area. It is always drawn in the normal
  // state with all borders, as it does not react to the mouse here.
  painter->PaintHeaderCell(
      Canvas(), R, R, {}, kxAllBorders, kxbsNormal, {}, "", nullptr, clNone,
      ViewInfo()->Params.Color,
      TkxCustomDrawEvent(this, &TkxGridIndicatorHeaderItemPainter::DrawHeaderBackground),
      &background);
}

bool TkxGridIndicatorRowItemPainter::DrawBitmapBackground(TkxCanvas* ACanvas, void* AData) {
  // False tells the look-and-feel painter that no bitmap was drawn and the background is still
  // open.
  if (!ViewInfo()->HasBackgroundBitmap()) return false;
  DrawBackgroundBitmap(ACanvas, *static_cast<const TRect*>(AData));
  return true;
}

void TkxGridIndicatorRowItemPainter::DrawContent() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  if (!painter) return;
  auto* item = static_cast<TkxGridIndicatorRowItemViewInfo*>(ViewInfo());
  // The background covers the whole item here, not the area inside the edges as for header cells.
  // The rectangle is a local copy, valid for the callback during this call only.
  TRect background = item->Bounds;
  painter->PaintHeaderGlyphButton(
      Canvas(), item->Bounds, kxbsNormal, item->GetKind(), item->Params.Color,
      TkxCustomDrawEvent(this, &TkxGridIndicatorRowItemPainter::DrawBitmapBackground),
      &background);
}

void TkxGridIndicatorFooterItemPainter::DrawBorders() {
  auto* item = static_cast<TkxGridIndicatorFooterItemViewInfo*>(ViewInfo());
  TkxGridFooterViewInfo* footer = item->Footer();
  // The item borrows the footer's frame, so without a footer there is nothing to draw.
  if (!footer) return;
  TRect separator, content;
  // Both rectangles are the item's own; only the presence and colour of the separator come from
  // the footer.
  item->GetSeparatorBounds(separator);
  item->GetContentAreaBounds(content);
  DrawFooterFrame(Canvas(), footer, separator, content);
}

void TkxGridIndicatorPainter::DrawItems() {
  TkxGridIndicatorViewInfo* indicator = IndicatorViewInfo();
  for (int i = 0; i < indicator->Count(); ++i) indicator->Items(i)->Paint(Canvas());
}

bool TkxGridIndicatorPainter::DrawItemsFirst() {
  TkxCustomLookAndFeelPainterClass painter =
      IndicatorViewInfo()->TableViewInfo()->TableView()->GetLookAndFeelPainter();
  return !painter || painter->IndicatorDrawItemsFirst();
}

void TkxGridIndicatorPainter::DrawContent() {
  // The same choice of order as in the column containers, but with no clipping to the indicator's
  // bounds.
  if (DrawItemsFirst()) {
    DrawItems();
    TkxCustomGridCellPainter::DrawContent();
  } else {
    TkxCustomGridCellPainter::DrawContent();
    DrawItems();
  }
}

// ---------------------------------------------------------------------------
// Rows

void TkxGridRowsPainter::DrawDataRowCells(TkxGridDataRowViewInfo* ARowViewInfo,
                                          TkxCanvas* ACanvas) {
  // A cell may be nil, and one not yet calculated has no layout to paint from; both are passed
  // over. Painting a row therefore does not force missing cells into being.
  for (int i = 0; i < ARowViewInfo->CellCount(); ++i)
    if (TkxGridDataCellViewInfo* cell = ARowViewInfo->CellOrNil(i))
      if (cell->IsCalculated) cell->Paint(ACanvas);
  // The cells area comes after the cells and must pass its own tests, as a row may have none or a
  // hidden one.
  TkxGridDataRowCellsAreaViewInfo* area = ARowViewInfo->CellsAreaViewInfo();
  if (area && area->GetVisible() && area->IsCalculated) area->Paint(ACanvas);
}

void TkxGridRowsPainter::Paint() {
  auto* rows = static_cast<TkxGridRowsViewInfo*>(ViewInfo());
  // The new-item row is held apart from the records and painted before them. The calculated test
  // comes first, so visibility is asked only of a row that has been laid out.
  if (TkxCustomGridRecordViewInfo* newItemRow = rows->NewItemRow())
    if (newItemRow->Calculated() && newItemRow->GetVisible()) newItemRow->Paint(Canvas());
  TkxCustomGridRecordsPainter::Paint();
}

void TkxGridDataCellPainter::DrawBorder(TkxBorder ASide) {
  auto* table = dynamic_cast<TkxGridTablePainter*>(CellViewInfo()->TableView()->Painter());
  // A border is drawn at once in any of these cases: the row has a visible cells area, the view's
  // painter is of another class, no lines are being collected, or the cell paints on a different
  // canvas. The last matters because collected lines end up on the table painter's canvas, and the
  // cell's target would lack them.
  if (ExcludeFromClipRect() || !table || !table->IsCollectingGridLines() ||
      table->GetCanvas() != Canvas()) {
    TkxGridTableDataCellPainter::DrawBorder(ASide);
    return;
  }
  TRect R;
  ViewInfo()->GetBorderBounds(ASide, R);
  // The rectangle only joins the list here; DrawGridLines turns it into a line later. An empty
  // side would otherwise become a stray line.
  if (!R.IsEmpty()) table->AddGridLine(R);
}

bool TkxGridDataCellPainter::ExcludeFromClipRect() {
  TkxGridDataRowCellsAreaViewInfo* area =
      static_cast<TkxGridDataCellViewInfo*>(ViewInfo())->RowViewInfo()->CellsAreaViewInfo();
  // True for a row whose cells share a visible area. DrawBorder relies on this too, and then keeps
  // such a cell's borders out of the collected lines.
  return area && area->GetVisible();
}

// ---------------------------------------------------------------------------
// The view

void TkxGridTablePainter::DrawFilterBar() {
  if (TkxGridFilterViewInfo* bar = GridTableViewInfo()->FilterBar()) bar->Paint(GetCanvas());
}

void TkxGridTablePainter::DrawFooter() {
  if (TkxGridFooterViewInfo* footer = GridTableViewInfo()->Footer()) footer->Paint(GetCanvas());
}

void TkxGridTablePainter::DrawGroupByBox() {
  if (TkxGridGroupByBoxViewInfo* box = GridTableViewInfo()->GroupByBox()) box->Paint(GetCanvas());
}

void TkxGridTablePainter::DrawHeader() {
  if (TkxGridHeaderViewInfo* header = GridTableViewInfo()->Header()) header->Paint(GetCanvas());
}

void TkxGridTablePainter::DrawIndicator() {
  if (TkxGridIndicatorViewInfo* indicator = GridTableViewInfo()->Indicator())
    indicator->Paint(GetCanvas());
}

void TkxGridTablePainter::PaintContent() {
  // Parts around the records come first and the inherited content last. The view info returns nil
  // for a part that is absent, and its draw method then does nothing.
  DrawGroupByBox();
  DrawFilterBar();
  DrawIndicator();
  DrawHeader();
  DrawFooter();
  TkxCustomGridTablePainter::PaintContent();
}

void TkxGridTablePainter::DrawRecords() {
  // A fresh list opens the collection: from here to the end of this method data cells may add
  // lines.
  gridLines_ = std::make_unique<std::vector<TRect>>();
  // A custom draw that frees the view ends the paint by an exception, and the
  // painter goes with the view: only a living painter lets go of its lines.
  struct TRelease {
    std::unique_ptr<std::vector<TRect>>& lines;
    TLiveToken alive;
    ~TRelease() {
      // Dropping the list ends the collection, also after an exception, so a cell painted later
      // does not add to a stale list.
      if (alive) lines.reset();
    }
  } release{gridLines_, TLiveToken(this)};
  TkxCustomGridTablePainter::DrawRecords();
  // Lines come after the records so that no cell background paints over them. If the records
  // throw, this step is skipped and the lines are lost with the list.
  DrawGridLines();
}

void TkxGridTablePainter::DrawGridLines() {
  // The list must exist, so this may run only inside DrawRecords.
  const std::vector<TRect>& lines = *gridLines_;
  if (lines.empty()) return;
  // Each line is a polyline of its own with two points: three lines need six points and the counts
  // 2, 2, 2. Line i owns the points 2i and 2i + 1.
  std::vector<POINT> points(2 * lines.size());
  std::vector<DWORD> counts(lines.size(), 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TRect& R = lines[i];
    points[2 * i] = {R.Left, R.Top};
    // One pixel of height means a horizontal line: (10, 20, 110, 21) runs from (10, 20) to (110,
    // 20). Anything else is taken as vertical: (50, 0, 51, 18) runs from (50, 0) to (50, 18). The
    // exclusive right or bottom edge fits as the end point because GDI leaves out the last pixel
    // of a polyline. The thickness is not kept, so the rectangles should be one pixel thick.
    if (R.Top + 1 == R.Bottom)
      points[2 * i + 1] = {R.Right, R.Top};
    else
      points[2 * i + 1] = {R.Left, R.Bottom};
  }
  TkxCanvas* canvas = GetCanvas();
  canvas->Pen()->SetStyle(psSolid);
  // One pen serves the whole batch, so collected lines share one width and one colour.
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(GridTableViewInfo()->GetGridLineColor());
  ::PolyPolyline(canvas->Handle(), points.data(), counts.data(), static_cast<DWORD>(lines.size()));
}

bool TkxGridTablePainter::CanScroll(int ADelta, int DX, int DY) {
  // The inherited answer can only be narrowed here, never widened.
  if (!TkxCustomGridTablePainter::CanScroll(ADelta, DX, DY)) return false;
  TkxGridTableViewInfo* info = GridTableViewInfo();
  TkxGridTableView* view = info->TableView();
  // Horizontal means a pixel move with no change of record: ADelta = 0 with DX = -20 counts,
  // ADelta = 3 with DX = -20 does not.
  const bool horizontal = ADelta == 0 && DX != 0;
  if (horizontal && view->IsMaster()) return false;
  TkxGridRowsViewInfo* rows = info->RowsViewInfo();
  // Shifted pixels are right only if the picture moves as a whole. Bitmaps behind the groups or
  // the footer rule out a shift in either direction, a header bitmap only a horizontal one.
  if (rows && rows->GetGroupBackgroundBitmap()) return false;
  if (horizontal && info->Header() && info->Header()->GetHeaderBitmap()) return false;
  if (info->Footer() && info->Footer()->GetBackgroundBitmap()) return false;
  // The info text of a shown new-item row likewise stands in the way of horizontal moves only.
  if (horizontal && rows && rows->GetShowNewItemRow() &&
      !view->GetOptionsView()->NewItemRowInfoText().empty())
    return false;
  return true;
}

void TkxGridTablePainter::ScrollRecords(int ADelta) {
  (void)ADelta;
  // The rows view info has moved its rows already: the content moved by the
  // opposite of its scroll offset.
  TkxGridRowsViewInfo* rows = GridTableViewInfo()->RowsViewInfo();
  // With an offset of 36 the content moves by -36, which is upwards. Without a rows view info the
  // distance is 0.
  ScrollVert(rows ? -rows->PixelScrollOffset : 0);
}

void TkxGridTablePainter::ScrollPixels(int DX, int DY) {
  // One axis per call: if both distances are nonzero, DX wins and DY is ignored. Two zeros do
  // nothing.
  if (DX != 0)
    ScrollHorz(DX);
  else if (DY != 0)
    ScrollVert(DY);
}

void TkxGridTablePainter::ScrollVert(int ADY) {
  TkxGridTableViewInfo* info = GridTableViewInfo();
  TkxGridSite* site = info->Site();
  TRect invalidateRect, scrollRect;
  // The invalid rectangle comes first here and the scrolled one second, while the horizontal
  // counterpart takes them the other way round. Both are TRect references, so the compiler would
  // not notice a swap.
  info->CalculateVertScrollRects(ADY, invalidateRect, scrollRect);
  ::ScrollWindowEx(site->Handle(), 0, ADY, scrollRect.Ptr(), nullptr, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE);
  // SW_INVALIDATE covers what the shift itself uncovers; this adds the area that the view info
  // names as needing new paint.
  site->InvalidateRect(invalidateRect, true);
  // The focused record is painted anew after the shift, since its moved pixels may no longer match
  // its look. The controller can be nil.
  if (TkxCustomGridTableController* controller = info->Controller())
    controller->InvalidateFocusedRecord();
}

void TkxGridTablePainter::ScrollHorz(int ADX) {
  TkxGridTableViewInfo* info = GridTableViewInfo();
  TkxGridSite* site = info->Site();
  TRect scrollRect, invalidateRect;
  // Mind the order of the out parameters: scrolled rectangle first, invalid one second.
  info->CalculateHorzScrollRects(ADX, scrollRect, invalidateRect);
  ::ScrollWindowEx(site->Handle(), ADX, 0, scrollRect.Ptr(), nullptr, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE);
  site->InvalidateRect(invalidateRect, true);
  // Paints the invalid areas at once instead of waiting for the next paint message; the vertical
  // scroll leaves them pending.
  site->Update();
}

// ---------------------------------------------------------------------------
// The painter classes of the table view's view infos

TkxCustomGridCellPainterClass TkxGridHeaderViewInfo::GetPainterClass() {
  return &TkxGridHeaderPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridGroupByBoxViewInfo::GetPainterClass() {
  return &TkxGridGroupByBoxPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridFooterViewInfo::GetPainterClass() {
  // The footer does not name its painter itself but asks the table view info, so the choice is
  // made in one place for the view.
  return TableViewInfo()->GetFooterPainterClass();
}

TkxCustomGridCellPainterClass TkxGridTableViewInfo::GetFooterPainterClass() {
  return &TkxGridFooterPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridColumnHeaderViewInfo::GetPainterClass() {
  return &TkxGridColumnHeaderPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridFooterCellViewInfo::GetPainterClass() {
  return &TkxGridFooterCellPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridColumnHeaderSortingMarkViewInfo::GetPainterClass() {
  return &TkxGridColumnHeaderSortingMarkPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridColumnHeaderFilterButtonViewInfo::GetPainterClass() {
  return &TkxGridColumnHeaderFilterButtonPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridColumnHeaderGlyphViewInfo::GetPainterClass() {
  return &TkxGridColumnHeaderGlyphPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridFilterViewInfo::GetPainterClass() {
  return &TkxGridFilterPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridFilterCloseButtonViewInfo::GetPainterClass() {
  return &TkxGridFilterCloseButtonPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridFilterActivateButtonViewInfo::GetPainterClass() {
  return &TkxGridFilterActivateButtonPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridFilterCustomizeButtonViewInfo::GetPainterClass() {
  return &TkxGridFilterCustomizeButtonPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridIndicatorViewInfo::GetPainterClass() {
  return &TkxGridIndicatorPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridIndicatorHeaderItemViewInfo::GetPainterClass() {
  return &TkxGridIndicatorHeaderItemPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridIndicatorRowItemViewInfo::GetPainterClass() {
  return &TkxGridIndicatorRowItemPainter::StaticClass();
}

TkxCustomGridCellPainterClass TkxGridIndicatorFooterItemViewInfo::GetPainterClass() {
  return &TkxGridIndicatorFooterItemPainter::StaticClass();
}

TClass TkxGridRowsViewInfo::GetPainterClass() { return &TkxGridRowsPainter::StaticClass(); }

TkxGridViewHandlerClass TkxGridTableView::GetPainterClass() {
  // Data cells look for this class in the view's painter before they add grid lines. A view with a
  // painter of an unrelated class still works, but its cells draw their borders one by one.
  return &TkxGridTablePainter::StaticClass();
}

KL_CLASS_IMPL(TkxCustomGridPartPainter)
KL_CLASS_IMPL(TkxGridColumnContainerPainter)
KL_CLASS_IMPL(TkxGridHeaderPainter)
KL_CLASS_IMPL(TkxGridGroupByBoxPainter)
KL_CLASS_IMPL(TkxGridFooterPainter)
KL_CLASS_IMPL(TkxGridColumnHeaderAreaPainter)
KL_CLASS_IMPL(TkxGridColumnHeaderSortingMarkPainter)
KL_CLASS_IMPL(TkxGridColumnHeaderFilterButtonPainter)
KL_CLASS_IMPL(TkxGridColumnHeaderGlyphPainter)
KL_CLASS_IMPL(TkxGridColumnHeaderPainter)
KL_CLASS_IMPL(TkxGridFooterCellPainter)
KL_CLASS_IMPL(TkxCustomGridFilterButtonPainter)
KL_CLASS_IMPL(TkxGridFilterCloseButtonPainter)
KL_CLASS_IMPL(TkxGridFilterActivateButtonPainter)
KL_CLASS_IMPL(TkxGridFilterCustomizeButtonPainter)
KL_CLASS_IMPL(TkxGridFilterPainter)
KL_CLASS_IMPL(TkxCustomGridIndicatorItemPainter)
KL_CLASS_IMPL(TkxGridIndicatorHeaderItemPainter)
KL_CLASS_IMPL(TkxGridIndicatorRowItemPainter)
KL_CLASS_IMPL(TkxGridIndicatorFooterItemPainter)
KL_CLASS_IMPL(TkxGridIndicatorPainter)
KL_CLASS_IMPL(TkxGridRowsPainter)
KL_CLASS_IMPL(TkxGridTablePainter)
