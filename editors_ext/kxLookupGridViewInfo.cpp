// The lookup grid's layout and its painting.
#include <algorithm>

#include "kxLookupGrid.h"

namespace {

// Turns the grid's columns, options and rows into rectangles, editor view infos and colours, then
// draws the grid from those stored results. Calculate works downwards: the header gives the column
// widths, the rows start below it, and the empty areas are what remains. The grid's top row
// normally decides where the rows start, but GetNearestTopRowIndex can run trial layouts from
// another row. The painter measures nothing anew apart from small insets, so a changed option,
// font or row shows correctly only after the layout has been recalculated.
bool IsLookupGridRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}  // namespace

// ---------------------------------------------------------------------------
// TkxLookupGridViewInfo

TkxLookupGridViewInfo::~TkxLookupGridViewInfo() {
  // Each cell holds its editor view info by plain pointer, so the rows have to be cleared
  // explicitly; destroying the vector would not free them.
  ClearRows();
  FreeCellViewData();
}

TkxCustomLookAndFeelPainterClass TkxLookupGridViewInfo::Painter() const {
  return grid_->GetLookAndFeelPainterClass();
}

TkxCanvas* TkxLookupGridViewInfo::Canvas() { return grid_->GetPaintCanvas(); }

bool TkxLookupGridViewInfo::HasHorzLines() const {
  const TkxGridLines lines = grid_->Options()->GridLines();
  return lines == glBoth || lines == glHorizontal;
}

bool TkxLookupGridViewInfo::HasVertLines() const {
  const TkxGridLines lines = grid_->Options()->GridLines();
  return lines == glBoth || lines == glVertical;
}

// Distance from the top of one row to the top of the next. The cast is needed only because
// GetGridLineWidth is a non-const virtual.
int TkxLookupGridViewInfo::RowStep() const {
  return RowHeight +
         (HasHorzLines() ? const_cast<TkxLookupGridViewInfo*>(this)->GetGridLineWidth() : 0);
}

// Searches just the rows laid out now, including one cut off at the bottom. The pointer lasts
// until the next layout, which clears Rows.
TkxLookupGridRowViewInfo* TkxLookupGridViewInfo::FindRow(int ARowIndex) {
  for (TkxLookupGridRowViewInfo& row : Rows)
    if (row.RowIndex == ARowIndex) return &row;
  return nullptr;
}

// A hidden header or a grid without columns gives 0, so the rows start at the content's top. The
// header font must be selected before the text is measured.
int TkxLookupGridViewInfo::GetHeaderHeight() {
  if (!grid_->Options()->ShowHeader() || grid_->Columns()->Count() == 0) return 0;
  TkxCanvas* canvas = Canvas();
  canvas->SetFont(GetHeaderFont());
  return Painter()->CalcHeaderHeight(canvas->TextHeight("Wg"));
}

void TkxLookupGridViewInfo::CalculateHeaders() {
  TRect content;
  grid_->GetContentBounds(content);
  // Without columns the header stays a rectangle of no width, which LayoutRows takes as the sign
  // to lay out no rows. A hidden header differs: it has no height but keeps its width, because
  // rows take their left and right edges from it.
  HeaderRect = TRect(content.Left, content.Top, content.Left, content.Top);
  Columns.clear();
  if (grid_->Columns()->Count() == 0) return;
  HeaderRect = TRect(content.Left, content.Top, content.Right, content.Top + GetHeaderHeight());
  CalculateColumns();
}

void TkxLookupGridViewInfo::CalculateColumns() {
  TkxLookupGridColumns* columns = grid_->Columns();
  TOwnedPtr<TkxAutoWidthObject> widths(Create<TkxAutoWidthObject>(columns->Count()));
  for (int i = 0; i < columns->Count(); ++i) {
    TkxAutoWidthItem* item = widths->NewItem();
    item->MinWidth = columns->Items(i)->MinWidth();
    item->Width = columns->Items(i)->Width();
    item->Fixed = columns->Items(i)->Fixed();
  }
  // The distribution shares out the content width, using the minimum width, wanted width and fixed
  // flag of each column collected above.
  widths->AvailableWidth = std::max<int>(0, HeaderRect.Right - HeaderRect.Left);
  widths->DistributeWidth();
  const bool keepStyles = Columns.size() == static_cast<size_t>(columns->Count());
  if (!keepStyles) FreeCellViewData();
  Columns.resize(columns->Count());
  int x = HeaderRect.Left;
  for (int i = 0; i < columns->Count(); ++i) {
    TkxLookupGridColumn* column = columns->Items(i);
    TkxLookupGridColumnViewInfo& c = Columns[i];
    const int w = std::max(0, widths->ItemAt(i)->AutoWidth);
    c.Bounds = TRect(x, HeaderRect.Top, x + w, HeaderRect.Bottom);
    x += w;
    c.Neighbors = TkxBorders();
    if (!column->IsFirst()) c.Neighbors.Include(bLeft);
    if (!column->IsLast()) c.Neighbors.Include(bRight);
    c.Borders = Painter()->HeaderEdgeSet(c.Neighbors);
    c.TextBounds = Painter()->GetHeaderTextBounds(c.Bounds, c.Borders);
    c.Alignment = column->HeaderAlignment();
    c.SortOrder = column->SortOrder();
    c.Caption = column->Caption();
    InitColumnStyle(c, column);
  }
  // Columns that do not fill the content pull the header's right edge in. With 200 pixels
  // available and columns totalling 150, the header and rows end at 150 and the other 50 become
  // EmptyRectRight.
  if (x < HeaderRect.Right) HeaderRect.Right = x;
  // Has to follow the loop, since each view data is created with the edit style InitColumnStyle
  // has just put in the column record.
  CreateCellViewData();
}

void TkxLookupGridViewInfo::InitColumnStyle(TkxLookupGridColumnViewInfo& AColumn,
                                            TkxLookupGridColumn*) {
  if (!AColumn.EditStyle) AColumn.EditStyle = Create<TkxEditStyle>(nullptr, true);
  TkxEditStyle* style = AColumn.EditStyle;
  style->LookAndFeel()->SetMasterLookAndFeel(grid_->LookAndFeel());
  style->SetButtonTransparency(ebtHideInactive);
  style->SetFont(GetContentFont());
  style->SetColor(GetContentColor());
  style->SetFontColor(GetContentTextColor());
}

// Rebuilds one view data per column, in column order; CalculateRowCells relies on entry N
// belonging to column N.
void TkxLookupGridViewInfo::CreateCellViewData() {
  TkxLookupGridColumns* columns = grid_->Columns();
  for (TkxCustomEditViewData* data : viewData_) data->Free();
  viewData_.clear();
  for (int i = 0; i < columns->Count(); ++i)
    viewData_.push_back(
        columns->Items(i)->EditProperties()->CreateViewData(Columns[i].EditStyle, true));
}

void TkxLookupGridViewInfo::FreeCellViewData() {
  for (TkxCustomEditViewData* data : viewData_) data->Free();
  viewData_.clear();
  for (TkxLookupGridColumnViewInfo& c : Columns) {
    if (c.EditStyle) c.EditStyle->Free();
    c.EditStyle = nullptr;
  }
}

// Frees the editor view infos before dropping the rows. Copies of a cell record share the same
// pointer, so only the records in Rows may free it.
void TkxLookupGridViewInfo::ClearRows() {
  for (TkxLookupGridRowViewInfo& row : Rows)
    for (TkxLookupGridCellViewInfo& cell : row.Cells)
      if (cell.EditViewInfo) cell.EditViewInfo->Free();
  Rows.clear();
}

// Sets the row height, which is the same for every row, then picks the first row by calculation
// mode and lays the rows out from there. It needs the header's bottom edge and the view data, so
// CalculateHeaders comes first.
void TkxLookupGridViewInfo::CalculateRows() {
  // The row height: the tallest editor content plus a pixel above and below.
  TkxCanvas* canvas = Canvas();
  int height = 0;
  for (size_t i = 0; i < viewData_.size(); ++i) {
    TSize size(0, 0);
    TkxEditSizeProperties sp;
    viewData_[i]->GetEditSize(canvas, Variant(AnsiString("Wg")), sp, size);
    height = std::max<int>(height, size.cy);
  }
  // With no editors to ask, the content font's text height stands in, so the row height never
  // depends on an empty loop.
  if (viewData_.empty()) {
    canvas->SetFont(GetContentFont());
    height = canvas->TextHeight("Wg");
  }
  // The two extra pixels match the one-pixel inset CalculateRowCells applies on each side: editor
  // content of 16 gives a row of 18, and the inset leaves 16 again.
  RowHeight = height + 2;

  TRect content;
  grid_->GetContentBounds(content);
  RowsRect = TRect(content.Left, HeaderRect.Bottom, content.Right, content.Bottom);
  int top = grid_->TopRowIndex();
  if (calcMode_ == lgcmForward) {
    top = calcStartIndex_;
  } else if (calcMode_ == lgcmBackward) {
    // Backward mode treats the start index as the row to end on. With 100 pixels for rows and a
    // step of 20, five rows fit, so ending on row 9 starts at 9 - 5 + 1 = 5. At least one row is
    // assumed to fit, and the top never goes below 0.
    const int fit = std::max<int>(1, (RowsRect.Bottom - RowsRect.Top) / std::max(1, RowStep()));
    top = std::max(0, calcStartIndex_ - fit + 1);
  }
  LayoutRows(top);
}

// Places rows from the given index until the space or the data runs out. A row cut off at the
// bottom is laid out and painted, but not counted as visible: with 50 pixels and a step of 19,
// rows start at 0, 19 and 38, three are laid out and VisibleRowCount is 2.
void TkxLookupGridViewInfo::LayoutRows(int ATopRowIndex) {
  ClearRows();
  VisibleRowCount = 0;
  VisibleRowsRect = TRect(RowsRect.Left, RowsRect.Top, RowsRect.Right, RowsRect.Top);
  if (HeaderRect.Right - HeaderRect.Left < 1) return;
  TkxCustomDataController* dc = grid_->DataController();
  const int rowCount = dc->GetRowCount();
  const int lw = GetGridLineWidth();
  const TkxGridLines lines = grid_->Options()->GridLines();
  const int step = RowStep();
  int y = RowsRect.Top;
  for (int index = std::max(0, ATopRowIndex); index < rowCount && y < RowsRect.Bottom; ++index) {
    TkxLookupGridRowViewInfo row;
    row.RowIndex = index;
    row.RecordIndex = dc->GetRowInfo(index).RecordIndex;
    row.Bounds = TRect(HeaderRect.Left, y, HeaderRect.Right, y + step);
    row.ContentBounds = row.Bounds;
    // The horizontal line lies inside the row's step, so it is taken off ContentBounds, and the
    // cells end above it.
    if (HasHorzLines()) {
      row.ContentBounds.Bottom -= lw;
      row.Lines.Include(bBottom);
    } else if (lines == glVertical && index == rowCount - 1 &&
               row.Bounds.Bottom < RowsRect.Bottom) {
      // The last row closes the vertical lines below itself.
      row.Bounds.Bottom += lw;
      row.Lines.Include(bBottom);
    }
    if (lines != glNone) row.Lines.Include(bRight);
    for (size_t c = 0; c < Columns.size(); ++c) {
      TkxLookupGridCellViewInfo cell;
      cell.ColumnIndex = static_cast<int>(c);
      cell.Bounds =
          TRect(Columns[c].Bounds.Left, y, Columns[c].Bounds.Right, row.ContentBounds.Bottom);
      const bool last = c + 1 == Columns.size();
      // A cell gives up the strip its right line needs: a column from 0 to 100 with a line width
      // of 1 has a cell from 0 to 99. The last cell gives it up with horizontal lines alone too,
      // for the closing line on the right. That line belongs to the row, so the last cell does not
      // get the flag.
      if (HasVertLines() || (lines == glHorizontal && last)) {
        cell.Bounds.Right -= lw;
        if (!last) cell.Lines.Include(bRight);
      }
      cell.EditViewInfo = static_cast<TkxCustomEditViewInfo*>(grid_->Columns()
                                                                  ->Items(static_cast<int>(c))
                                                                  ->EditProperties()
                                                                  ->GetViewInfoClass()
                                                                  ->Create());
      row.Cells.push_back(cell);
    }
    Rows.push_back(std::move(row));
    if (y + step <= RowsRect.Bottom) {
      ++VisibleRowCount;
      VisibleRowsRect.Bottom = y + step;
    }
    y += step;
  }
  // When not even the first row fits, it still counts as one visible row, clipped to the available
  // space. In 15 pixels with a step of 19, the visible rectangle ends at 15.
  if (VisibleRowCount == 0 && !Rows.empty()) {
    VisibleRowCount = 1;
    VisibleRowsRect.Bottom = std::min(Rows[0].Bounds.Bottom, RowsRect.Bottom);
  }
  for (TkxLookupGridRowViewInfo& row : Rows) CalculateRowCells(row);
}

// Refreshes the focus flags, values and colours of a row while leaving its bounds alone, so it can
// also be called for a single row already laid out.
void TkxLookupGridViewInfo::CalculateRowCells(TkxLookupGridRowViewInfo& ARow) {
  TkxCustomDataController* dc = grid_->DataController();
  const int focusedRow = dc->GetFocusedRowIndex();
  ARow.Focused = ARow.RowIndex == focusedRow;
  // Selection colours need both focus and selection; a selected row that is not focused is painted
  // as ordinary content.
  const bool selected = ARow.Focused && dc->IsRowSelected(ARow.RowIndex);
  TkxCanvas* canvas = Canvas();
  for (TkxLookupGridCellViewInfo& cell : ARow.Cells) {
    const int c = cell.ColumnIndex;
    if (c >= static_cast<int>(viewData_.size())) continue;
    TkxLookupGridColumn* column = grid_->Columns()->Items(c);
    cell.Focused =
        ARow.Focused && !grid_->Options()->RowSelect() && grid_->FocusedColumnIndex() == c;
    TkxCustomEditViewData* data = viewData_[c];
    // Properties that report a nonzero value source are given the controller's display text; the
    // others get the stored value.
    const Variant value = column->EditProperties()->GetEditValueSource(false) != 0
                              ? Variant(dc->GetDisplayText(ARow.RecordIndex, c))
                              : dc->GetValue(ARow.RecordIndex, c);
    data->EditValueToDrawValue(canvas, value, cell.EditViewInfo);
    TRect r = cell.Bounds;
    InflateRect(r, -1, -1);
    data->Calculate(canvas, r, TPoint(-1, -1), 0, TShiftState(), cell.EditViewInfo, false);
    // With row select off, the focused cell keeps the content colours and so stands out from the
    // selected rest of its row. The colours are assigned after Calculate so that these are the
    // ones painted.
    if (selected && !cell.Focused) {
      cell.EditViewInfo->SetBackgroundColor(GetSelectionColor());
      cell.EditViewInfo->TextColor = GetSelectionTextColor();
    } else {
      cell.EditViewInfo->SetBackgroundColor(GetContentColor());
      cell.EditViewInfo->TextColor = GetContentTextColor();
    }
  }
}

// The right area takes the full content height, header included, while the bottom one stops at the
// header's right edge, so the two never overlap. GetNearestTopRowIndex reads an empty bottom
// rectangle as a sign that the rows fill the view.
void TkxLookupGridViewInfo::CalculateEmptyAreas() {
  TRect content;
  grid_->GetContentBounds(content);
  EmptyRectRight = TRect(0, 0, 0, 0);
  EmptyRectBottom = TRect(0, 0, 0, 0);
  if (HeaderRect.Right < content.Right)
    EmptyRectRight = TRect(HeaderRect.Right, content.Top, content.Right, content.Bottom);
  const int bottom = Rows.empty() ? RowsRect.Top : Rows.back().Bounds.Bottom;
  if (bottom < content.Bottom)
    EmptyRectBottom = TRect(content.Left, bottom, HeaderRect.Right, content.Bottom);
  if (IsLookupGridRectEmpty(EmptyRectBottom)) EmptyRectBottom = TRect(0, 0, 0, 0);
}

// The order matters: the rows need the header's bottom edge and column bounds, and the empty areas
// need the last row's bottom.
void TkxLookupGridViewInfo::Calculate() {
  BorderSize = grid_->GetBorderWidth();
  CalculateHeaders();
  CalculateRows();
  CalculateEmptyAreas();
}

// Finds the top row closest to AIndex that leaves no avoidable gap below the last row. Each trial
// is a full Calculate, so the stored layout is replaced as well.
int TkxLookupGridViewInfo::GetNearestTopRowIndex(int AIndex) {
  // Puts the mode back on every way out, so later calculations start from the grid's own top row
  // again.
  struct ModeReset {
    TkxLookupGridCalcMode& mode;
    ~ModeReset() { mode = lgcmNone; }
  } reset{calcMode_};
  calcMode_ = lgcmForward;
  calcStartIndex_ = AIndex;
  Calculate();
  // No gap below the rows means AIndex can be the top row as it is.
  if (IsLookupGridRectEmpty(EmptyRectBottom)) return AIndex;
  const int last = grid_->DataController()->GetRowCount() - 1;
  calcMode_ = lgcmBackward;
  // Lays out again so that the last row ends the view. With 10 rows, room for 4 and AIndex 8, the
  // first trial shows rows 8 and 9; ending on row 9 gives a top row of 6. If all rows fit, the top
  // becomes 0.
  calcStartIndex_ = std::min(AIndex + std::max(VisibleRowCount, 1) - 1, last);
  Calculate();
  return Rows.empty() ? AIndex : Rows[0].RowIndex;
}

TColor TkxLookupGridViewInfo::GetContentColor() { return grid_->Color(); }
TFont* TkxLookupGridViewInfo::GetContentFont() { return grid_->Font(); }
TColor TkxLookupGridViewInfo::GetContentTextColor() { return GetContentFont()->Color(); }
TColor TkxLookupGridViewInfo::GetHeaderColor() { return Painter()->HeaderColor(); }
TFont* TkxLookupGridViewInfo::GetHeaderFont() { return grid_->Font(); }
TColor TkxLookupGridViewInfo::GetHeaderTextColor() { return Painter()->HeaderTextColor(); }
TColor TkxLookupGridViewInfo::GetSelectionColor() { return Painter()->SelectionColor(); }
TColor TkxLookupGridViewInfo::GetSelectionTextColor() { return Painter()->SelectionTextColor(); }

// ---------------------------------------------------------------------------
// TkxLookupGridPainter

void TkxLookupGridPainter::Paint(TkxCanvas* ACanvas) {
  TkxCanvas* canvas = ACanvas ? ACanvas : grid_->GetPaintCanvas();
  DrawBorder(canvas);
  DrawContent(canvas);
}

// Clips to the content after painting the border, so cells that reach past the edge cannot draw
// over it. For that reason it runs before DrawContent. LFPainter must be set by then.
void TkxLookupGridPainter::DrawBorder(TkxCanvas* ACanvas) {
  TkxLookupGridViewInfo* vi = grid_->ViewInfo();
  if (vi->BorderSize == 0) return;
  TRect bounds;
  grid_->GetControlBounds(bounds);
  LFPainter->PaintBorder(ACanvas, bounds);
  TRect content;
  grid_->GetContentBounds(content);
  ACanvas->IntersectClipRect(content);
}

void TkxLookupGridPainter::DrawCell(TkxCanvas* ACanvas, TkxLookupGridCellViewInfo& ACell) {
  TkxLookupGridViewInfo* vi = grid_->ViewInfo();
  const int lw = vi->GetGridLineWidth();
  if (ACell.Lines.Contains(bRight))
    ACanvas->FrameRect(
        TRect(ACell.Bounds.Right, ACell.Bounds.Top, ACell.Bounds.Right + lw, ACell.Bounds.Bottom),
        vi->GetGridLineColor(), lw);
  ACell.EditViewInfo->Paint(ACanvas);
  TRect r = ACell.Bounds;
  // Fills the one-pixel ring left around the editor by the inset in CalculateRowCells with the
  // cell's own background, so selection colour reaches the cell's edges.
  ACanvas->FrameRect(r, ACell.EditViewInfo->BackgroundColor, 1);
}

void TkxLookupGridPainter::DrawContent(TkxCanvas* ACanvas) {
  DrawHeaders(ACanvas);
  DrawEmptyAreas(ACanvas);
  DrawRows(ACanvas);
}

void TkxLookupGridPainter::DrawEmptyAreas(TkxCanvas* ACanvas) {
  TkxLookupGridViewInfo* vi = grid_->ViewInfo();
  ACanvas->SetBrushColor(vi->GetContentColor());
  if (!IsLookupGridRectEmpty(vi->EmptyRectRight)) ACanvas->FillRect(vi->EmptyRectRight);
  if (!IsLookupGridRectEmpty(vi->EmptyRectBottom)) ACanvas->FillRect(vi->EmptyRectBottom);
}

void TkxLookupGridPainter::DrawHeaders(TkxCanvas* ACanvas) {
  TkxLookupGridViewInfo* vi = grid_->ViewInfo();
  if (IsLookupGridRectEmpty(vi->HeaderRect)) return;
  for (TkxLookupGridColumnViewInfo& c : vi->Columns) {
    TRect text = c.TextBounds;
    InflateRect(text, -2, -2);
    TRect mark;
    // The sort mark takes its area from the right end of the text, so a long caption is shortened
    // with an ellipsis instead of running under the mark.
    if (c.SortOrder != soNone) {
      const TSize size = LFPainter->SortMarkAreaSize();
      mark = TRect(text.Right - size.cx, text.Top, text.Right, text.Bottom);
      text.Right = mark.Left;
    }
    TkxTextAlignment alignment;
    alignment.Horz = c.Alignment;
    alignment.Vert = vaCenter;
    alignment.ShowEndEllipsis = true;
    LFPainter->PaintHeaderCell(ACanvas, c.Bounds, text, c.Neighbors, c.Borders, kxbsNormal,
                               alignment, c.Caption, vi->GetHeaderFont(), vi->GetHeaderTextColor(),
                               vi->GetHeaderColor());
    if (c.SortOrder != soNone) LFPainter->PaintSortMark(ACanvas, mark, c.SortOrder == soAscending);
  }
}

void TkxLookupGridPainter::DrawRow(TkxCanvas* ACanvas, TkxLookupGridRowViewInfo& ARow) {
  TkxLookupGridViewInfo* vi = grid_->ViewInfo();
  for (TkxLookupGridCellViewInfo& cell : ARow.Cells) DrawCell(ACanvas, cell);
  const int lw = vi->GetGridLineWidth();
  const TColor color = vi->GetGridLineColor();
  // Draws the right line that the last cell left to the row. It stops at ContentBounds, and the
  // bottom line then runs the full row width, covering the corner.
  if (ARow.Lines.Contains(bRight) && !ARow.Cells.empty()) {
    const TRect& last = ARow.Cells.back().Bounds;
    ACanvas->FrameRect(
        TRect(last.Right, ARow.Bounds.Top, last.Right + lw, ARow.ContentBounds.Bottom), color, lw);
  }
  if (ARow.Lines.Contains(bBottom))
    ACanvas->FrameRect(TRect(ARow.Bounds.Left, ARow.ContentBounds.Bottom, ARow.Bounds.Right,
                             ARow.ContentBounds.Bottom + lw),
                       color, lw);
  // The focus rectangle comes last so that cells and lines do not cover it. In popup mode it shows
  // even while the grid itself lacks the keyboard focus.
  if (ARow.Focused && (grid_->Focused() || grid_->IsPopupMode())) {
    TRect r = ARow.ContentBounds;
    ACanvas->DrawFocusRect(r);
  }
}

void TkxLookupGridPainter::DrawRows(TkxCanvas* ACanvas) {
  for (TkxLookupGridRowViewInfo& row : grid_->ViewInfo()->Rows) DrawRow(ACanvas, row);
}
