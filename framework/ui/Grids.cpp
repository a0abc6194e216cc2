/*
 * Draws a scrolling grid of cells with fixed leading columns and rows, moves a current cell by key
 * and mouse, and adds a variant that stores text and an object pointer per cell. Column and row
 * sizes, the first scrolled column and row, and the current cell are the shared state; painting,
 * hit testing and scrolling derive their geometry from them. Keys and clicks go through
 * MoveCurrent, scroll messages through ScrollTo. Setters restore the limits on this state before
 * asking for a repaint. TStringGrid resizes its storage in SizeChanged and hands out row and
 * column views that read and write the grid itself.
 */
#include "Grids.h"

#include <algorithm>

#include "Forms.h"

// ---------------------------------------------------------------------------
// TCustomGrid

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents});
  SetBounds(0, 0, 320, 120);
  SetTabStop(true);
  parentColor_ = false;
  // The size vectors must have exactly one entry per column and row, because the geometry code
  // indexes them by the counts without a check.
  colWidths_.assign(colCount_, defaultColWidth_);
  rowHeights_.assign(rowCount_, defaultRowHeight_);
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) Params.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) Params.Style |= WS_HSCROLL;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  // With these class styles Windows would redraw the whole client area on each resize; without
  // them only the newly exposed part is invalidated.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// At least one column stays scrollable. Existing widths are kept and added columns take the
// default width.
void TCustomGrid::SetColCount(int Value) {
  if (Value < 1) Value = 1;
  if (Value == colCount_) return;
  int old = colCount_;
  // Lowered before the clamp below, which needs its lower limit not to exceed the upper. Going
  // from 5 columns to 2 with 2 fixed gives 1 fixed column, and the current column is clamped to
  // 1..1.
  if (fixedCols_ >= Value) fixedCols_ = Value - 1;
  colCount_ = Value;
  colWidths_.resize(Value, defaultColWidth_);
  col_ = std::clamp(col_, fixedCols_, Value - 1);
  // Called once the new count is stored, since TStringGrid's override reads the counts from the
  // grid and not from the old values passed here.
  SizeChanged(old, rowCount_);
  ClampScroll();
  Invalidate();
}

void TCustomGrid::SetRowCount(int Value) {
  if (Value < 1) Value = 1;
  if (Value == rowCount_) return;
  int old = rowCount_;
  // As with columns, the fixed count drops first so that the clamp of the current row has a valid
  // range.
  if (fixedRows_ >= Value) fixedRows_ = Value - 1;
  rowCount_ = Value;
  rowHeights_.resize(Value, defaultRowHeight_);
  row_ = std::clamp(row_, fixedRows_, Value - 1);
  SizeChanged(colCount_, old);
  ClampScroll();
  Invalidate();
}

// Unlike SetColCount, which adjusts bad values, this throws, and it does so before any state
// changes. The fixed count must stay below the column count so that a scrollable column remains.
void TCustomGrid::SetFixedCols(int Value) {
  if (Value < 0) throw EInvalidGridOperation(SIndexOutOfRange);
  if (Value >= colCount_) throw EInvalidGridOperation(SFixedColTooBig);
  fixedCols_ = Value;
  // The current cell and the first scrolled column may not lie among the fixed columns, so both
  // are pushed right when the fixed area grows.
  col_ = std::max(col_, Value);
  leftCol_ = std::max(leftCol_, Value);
  ClampScroll();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int Value) {
  if (Value < 0) throw EInvalidGridOperation(SIndexOutOfRange);
  if (Value >= rowCount_) throw EInvalidGridOperation(SFixedRowTooBig);
  fixedRows_ = Value;
  row_ = std::max(row_, Value);
  topRow_ = std::max(topRow_, Value);
  ClampScroll();
  Invalidate();
}

// Columns and rows of the old default size take the new one.
void TCustomGrid::SetDefaultColWidth(int Value) {
  // Overwrites each width, including those set one by one through SetColWidths. Columns added
  // later start from the new default.
  for (int& w : colWidths_) w = Value;
  defaultColWidth_ = Value;
  ClampScroll();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int Value) {
  for (int& h : rowHeights_) h = Value;
  defaultRowHeight_ = Value;
  ClampScroll();
  Invalidate();
}

int TCustomGrid::ColWidths(int Index) const {
  if (Index < 0 || Index >= colCount_) throw EInvalidGridOperation(SIndexOutOfRange);
  return colWidths_[Index];
}

void TCustomGrid::SetColWidths(int Index, int Value) {
  if (Index < 0 || Index >= colCount_) throw EInvalidGridOperation(SIndexOutOfRange);
  // Negative widths become 0. The scroll state is refreshed next because the number of columns
  // that fit may have changed.
  colWidths_[Index] = std::max(0, Value);
  ClampScroll();
  Invalidate();
}

int TCustomGrid::RowHeights(int Index) const {
  if (Index < 0 || Index >= rowCount_) throw EInvalidGridOperation(SIndexOutOfRange);
  return rowHeights_[Index];
}

void TCustomGrid::SetRowHeights(int Index, int Value) {
  if (Index < 0 || Index >= rowCount_) throw EInvalidGridOperation(SIndexOutOfRange);
  rowHeights_[Index] = std::max(0, Value);
  ClampScroll();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int Value) {
  gridLineWidth_ = std::max(0, Value);
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions Value) {
  options_ = Value;
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  fixedColor_ = Value;
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value) {
  if (scrollBars_ == Value) return;
  scrollBars_ = Value;
  // The scroll bar bits are window styles set in CreateParams, so the window is created again to
  // apply them.
  RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RecreateWnd();
}

// The selection is computed from the current cell and not stored. With goRowSelect it spans the
// scrollable columns of the current row, leaving out the fixed ones.
TGridRect TCustomGrid::Selection() const {
  if (options_.Contains(goRowSelect)) return TGridRect(fixedCols_, row_, colCount_ - 1, row_);
  return TGridRect(col_, row_, col_, row_);
}

// Each cell is followed by its grid line.
int TCustomGrid::Extent(bool Vertical, int From, int To) const {
  // Sums the half-open range From..To-1, so an empty range gives 0. With widths of 64 and a line
  // width of 1, columns 0 to 2 give 130, which is where column 2 starts.
  const std::vector<int>& sizes = Vertical ? rowHeights_ : colWidths_;
  int total = 0;
  for (int i = From; i < To; ++i) total += sizes[i] + gridLineWidth_;
  return total;
}

// Counts the rows from topRow_ on that fit in full below the fixed rows. The last one needs room
// for its height only, not for its grid line: with 74 pixels left, rows of 24 and lines of 1, the
// room goes 74, 49, 24, -1 and the result is 3.
int TCustomGrid::VisibleRowCount() {
  int room = ClientHeight() - Extent(true, 0, fixedRows_);
  int n = 0;
  for (int r = topRow_; r < rowCount_ && room >= rowHeights_[r]; ++r, ++n)
    room -= rowHeights_[r] + gridLineWidth_;
  // At least 1 while there are scrollable rows, so paging always has a step and MoveCurrent can
  // place a row taller than the window.
  return std::max(n, rowCount_ > fixedRows_ ? 1 : 0);
}

int TCustomGrid::VisibleColCount() {
  int room = ClientWidth() - Extent(false, 0, fixedCols_);
  int n = 0;
  for (int c = leftCol_; c < colCount_ && room >= colWidths_[c]; ++c, ++n)
    room -= colWidths_[c] + gridLineWidth_;
  return std::max(n, colCount_ > fixedCols_ ? 1 : 0);
}

// Returns the cell's area in client coordinates without its grid lines. The result is an empty
// rectangle for a bad index, a cell scrolled out before the first visible one, or one starting
// beyond the client area. A partly visible cell gets its full size, not cut at the edge.
TRect TCustomGrid::CellRect(int ACol, int ARow) {
  if (ACol < 0 || ACol >= colCount_ || ARow < 0 || ARow >= rowCount_) return TRect();
  if ((ACol >= fixedCols_ && ACol < leftCol_) || (ARow >= fixedRows_ && ARow < topRow_))
    return TRect();
  // Fixed columns are laid out from 0. Scrollable ones start after the fixed block, counted from
  // leftCol_, so the columns scrolled away take no space.
  int x = ACol < fixedCols_ ? Extent(false, 0, ACol)
                            : Extent(false, 0, fixedCols_) + Extent(false, leftCol_, ACol);
  int y = ARow < fixedRows_ ? Extent(true, 0, ARow)
                            : Extent(true, 0, fixedRows_) + Extent(true, topRow_, ARow);
  if (x >= ClientWidth() || y >= ClientHeight()) return TRect();
  return TRect(x, y, x + colWidths_[ACol], y + rowHeights_[ARow]);
}

// The inverse of CellRect, except that a grid line counts as part of the cell before it. A point
// that misses on either axis gives -1 for both.
TGridCoord TCustomGrid::MouseCoord(int X, int Y) {
  TGridCoord result{-1, -1};
  auto find = [this](bool vertical, int pos, int fixed, int first, int count) {
    const std::vector<int>& sizes = vertical ? rowHeights_ : colWidths_;
    int at = 0;
    for (int i = 0; i < count; ++i) {
      // Scrolled-away entries are skipped without advancing the position. With 1 fixed column,
      // leftCol_ at 3, widths of 64 and lines of 1, X = 70 falls in 65..129 and finds column 3.
      if (i >= fixed && i < first) continue;
      int end = at + sizes[i] + gridLineWidth_;
      if (pos >= at && pos < end) return i;
      at = end;
    }
    return -1;
  };
  if (X < 0 || Y < 0) return result;
  result.X = find(false, X, fixedCols_, leftCol_, colCount_);
  result.Y = find(true, Y, fixedRows_, topRow_, rowCount_);
  if (result.X < 0 || result.Y < 0) result = TGridCoord{-1, -1};
  return result;
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
  if (!HandleAllocated()) return;
  TRect r = CellRect(ACol, ARow);
  if (r.Width() <= 0) return;
  // Widened by the grid lines to the right and below, which Paint draws together with the cell.
  // Background erasing is not requested because Paint fills the area itself.
  RECT rr{r.Left, r.Top, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_};
  InvalidateRect(WindowHandle(), &rr, FALSE);
}

void TCustomGrid::SetTopRow(int Value) {
  // The limit here is the last row, not the last full page; ScrollTo applies that tighter limit
  // itself. The inner max keeps the clamp range valid.
  Value = std::clamp(Value, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  if (Value == topRow_) return;
  topRow_ = Value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetLeftCol(int Value) {
  Value = std::clamp(Value, fixedCols_, std::max(fixedCols_, colCount_ - 1));
  if (Value == leftCol_) return;
  leftCol_ = Value;
  UpdateScrollBars();
  Invalidate();
}

// Brings the scroll origin back in range after counts or sizes change. It writes the fields
// directly and leaves the repaint to the caller.
void TCustomGrid::ClampScroll() {
  topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, colCount_ - 1));
  UpdateScrollBars();
}

void TCustomGrid::UpdateScrollBars() {
  // Properties can be set before the window exists, and then there is no scroll bar to update.
  if (!HandleAllocated()) return;
  auto set = [this](int bar, int count, int page, int pos) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // Positions count scrollable lines from 0. With 10 rows, 1 fixed and 4 visible, the range is
    // 0..8 and the page 4, so Windows stops the thumb at 5, which is topRow_ 6, the same limit
    // ScrollTo uses.
    si.nMax = std::max(0, count - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = pos;
    SetScrollInfo(WindowHandle(), bar, &si, TRUE);
  };
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
    set(SB_VERT, rowCount_ - fixedRows_, VisibleRowCount(), topRow_ - fixedRows_);
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
    set(SB_HORZ, colCount_ - fixedCols_, VisibleColCount(), leftCol_ - fixedCols_);
}

// Serves both directions: the horizontal scroll codes have the same values as the vertical ones
// tested here.
void TCustomGrid::ScrollTo(bool Vertical, int Code, int Pos) {
  int first = Vertical ? topRow_ : leftCol_;
  int fixed = Vertical ? fixedRows_ : fixedCols_;
  int page = Vertical ? VisibleRowCount() : VisibleColCount();
  int count = Vertical ? rowCount_ : colCount_;
  switch (Code) {
    case SB_LINEUP:
      --first;
      break;
    case SB_LINEDOWN:
      ++first;
      break;
    case SB_PAGEUP:
      first -= page;
      break;
    case SB_PAGEDOWN:
      first += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The thumb position excludes the fixed lines, so they are added back; this reverses the
      // subtraction in UpdateScrollBars.
      first = fixed + Pos;
      break;
    case SB_TOP:
      first = fixed;
      break;
    case SB_BOTTOM:
      first = count - page;
      break;
    default:
      // Other codes, such as the end-of-scroll notice, move nothing.
      return;
  }
  // Stops when the last page fills the window. If the lines all fit, count - page is no more than
  // fixed and the origin stays at fixed.
  first = std::clamp(first, fixed, std::max(fixed, count - page));
  if (Vertical)
    SetTopRow(first);
  else
    SetLeftCol(first);
}

// Asks whether the cell may become current. Without a handler the answer is yes; a handler refuses
// by clearing the flag.
bool TCustomGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

// The new current cell comes into view.
void TCustomGrid::MoveCurrent(int ACol, int ARow) {
  // Without a scrollable cell the clamps below would have an invalid range.
  if (colCount_ <= fixedCols_ || rowCount_ <= fixedRows_) return;
  // Callers rely on this clamp and pass positions such as row_ - 1 or row_ + page unchecked. A
  // move past the edge ends on the edge cell, and if that is already current, no selection event
  // is raised.
  ACol = std::clamp(ACol, fixedCols_, colCount_ - 1);
  ARow = std::clamp(ARow, fixedRows_, rowCount_ - 1);
  if (ACol == col_ && ARow == row_) return;
  // Asked before anything changes, so a refusal leaves the current cell and the scroll position as
  // they were.
  if (!SelectCell(ACol, ARow)) return;
  col_ = ACol;
  row_ = ARow;
  int rows = VisibleRowCount(), cols = VisibleColCount();
  // Scrolls by the least needed. With topRow_ 3, 4 visible rows and a new row 9, the top becomes 6
  // and rows 6 to 9 show. The fields are set directly so that both directions share one scroll bar
  // update and one repaint.
  if (row_ < topRow_) topRow_ = row_;
  if (row_ >= topRow_ + rows) topRow_ = row_ - rows + 1;
  if (col_ < leftCol_) leftCol_ = col_;
  if (col_ >= leftCol_ + cols) leftCol_ = col_ - cols + 1;
  UpdateScrollBars();
  Invalidate();
}

// Fills the client area first, so space beyond the last cell is covered too, then paints the fixed
// and scrolled-in cells one at a time.
void TCustomGrid::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  TGridRect sel = Selection();
  bool focused = Focused();
  auto paintCell = [&](int col, int row) {
    TRect r = CellRect(col, row);
    if (r.Width() <= 0 && r.Height() <= 0) return;
    bool fixed = col < fixedCols_ || row < fixedRows_;
    // The cell's lines to the right and below.
    if (gridLineWidth_ > 0) {
      bool vert = options_.Contains(fixed ? goFixedVertLine : goVertLine);
      bool horz = options_.Contains(fixed ? goFixedHorzLine : goHorzLine);
      c->Brush()->SetColor(fixed ? clBlack : clSilver);
      // Both lines extend through the corner where they meet, so there is no gap at the crossing.
      if (vert)
        c->FillRect(TRect(r.Right, r.Top, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_));
      if (horz)
        c->FillRect(TRect(r.Left, r.Bottom, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_));
    }
    TGridDrawState state;
    if (fixed) {
      state.Include(gdFixed);
    } else {
      // Fixed cells never get the selected or focused state, because this branch handles
      // scrollable cells only.
      if (col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom)
        state.Include(gdSelected);
      if (col == col_ && row == row_ && focused) state.Include(gdFocused);
    }
    // Drawing is clipped to the cell without its lines, so long text or a handler's output does
    // not run into the neighbours. Restoring the saved context removes the clip before the next
    // cell.
    int saved = SaveDC(c->Handle());
    IntersectClipRect(c->Handle(), r.Left, r.Top, r.Right, r.Bottom);
    c->Refresh();
    DrawCell(col, row, r, state);
    c->Refresh();
    RestoreDC(c->Handle(), saved);
  };
  int rows = rowCount_, cols = colCount_;
  for (int row = 0; row < rows; ++row) {
    if (row >= fixedRows_ && row < topRow_) continue;
    if (CellRect(fixedCols_ < cols ? std::max(leftCol_, fixedCols_) : 0, row).Height() <= 0 &&
        CellRect(0, row).Height() <= 0)
      break;
    for (int col = 0; col < cols; ++col) {
      if (col >= fixedCols_ && col < leftCol_) continue;
      paintCell(col, row);
    }
  }
}

// Fixed cells raised, selected ones highlighted, the current one framed.
void TCustomGrid::DrawCellBackground(const TRect& ARect, TGridDrawState AState) {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Brush()->SetStyle(bsSolid);
  // Fixed takes priority over selected. A selected cell is highlighted unless it also has the
  // focus and neither goDrawFocusSelected nor goRowSelect is set; then it keeps the normal colour
  // and shows only the focus frame.
  if (AState.Contains(gdFixed)) {
    c->Brush()->SetColor(fixedColor_);
  } else if (AState.Contains(gdSelected) &&
             (!AState.Contains(gdFocused) || options_.Contains(goDrawFocusSelected) ||
              options_.Contains(goRowSelect))) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  } else {
    c->Brush()->SetColor(Color());
  }
  c->FillRect(ARect);
  if (AState.Contains(gdFixed) && Ctl3D()) {
    RECT r = ARect;
    DrawEdge(c->Handle(), &r, BDR_RAISEDINNER, BF_RECT);
  }
}

void TCustomGrid::DrawCellFocus(const TRect& ARect, TGridDrawState AState) {
  // With goRowSelect the whole row is highlighted, so no single cell is framed.
  if (AState.Contains(gdFocused) && !options_.Contains(goRowSelect)) Canvas()->DrawFocusRect(ARect);
}

// The order matters: the handler draws over the background, and the focus frame comes last so that
// the handler's drawing does not hide it. With default drawing off, only the handler draws here.
void TCustomGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  if (defaultDrawing_) DrawCellBackground(ARect, AState);
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
  if (defaultDrawing_) DrawCellFocus(ARect, AState);
}

void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift) {
  // Runs first and takes Key by reference, so the switch acts on whatever value it leaves there.
  TCustomControl::KeyDown(Key, Shift);
  int page = VisibleRowCount();
  switch (Key) {
    case VK_UP:
      MoveCurrent(col_, row_ - 1);
      break;
    case VK_DOWN:
      MoveCurrent(col_, row_ + 1);
      break;
    case VK_LEFT:
      // In row selection the key moves nothing but is still consumed below.
      if (!options_.Contains(goRowSelect)) MoveCurrent(col_ - 1, row_);
      break;
    case VK_RIGHT:
      if (!options_.Contains(goRowSelect)) MoveCurrent(col_ + 1, row_);
      break;
    case VK_PRIOR:
      MoveCurrent(col_, row_ - page);
      break;
    case VK_NEXT:
      MoveCurrent(col_, row_ + page);
      break;
    case VK_HOME:
      // Ctrl or row selection makes Home go to the first scrollable row in the same column;
      // otherwise it goes to the first scrollable column of the row.
      if (Shift.Contains(ssCtrl) || options_.Contains(goRowSelect))
        MoveCurrent(col_, fixedRows_);
      else
        MoveCurrent(fixedCols_, row_);
      break;
    case VK_END:
      if (Shift.Contains(ssCtrl) || options_.Contains(goRowSelect))
        MoveCurrent(col_, rowCount_ - 1);
      else
        MoveCurrent(colCount_ - 1, row_);
      break;
    case VK_TAB:
      // Returns with Key untouched, so the key remains unhandled by the grid.
      if (!options_.Contains(goTabs) || Shift.Contains(ssAlt)) return;
      // Tab wraps between rows. With 5 columns, 1 of them fixed, Tab from column 4 of row 3 goes
      // to column 1 of row 4, and Shift+Tab goes back. On the last row MoveCurrent clamps the row,
      // so the move wraps within that row.
      if (Shift.Contains(ssShift))
        MoveCurrent(col_ > fixedCols_ ? col_ - 1 : colCount_ - 1,
                    col_ > fixedCols_ ? row_ : row_ - 1);
      else
        MoveCurrent(col_ < colCount_ - 1 ? col_ + 1 : fixedCols_,
                    col_ < colCount_ - 1 ? row_ : row_ + 1);
      break;
    default:
      return;
  }
  // Zero marks the key as handled.
  Key = 0;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
  if (Button == mbLeft) {
    TGridCoord cell = MouseCoord(X, Y);
    // A miss gives -1, which fails these tests just as fixed cells do, so neither changes the
    // current cell.
    if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) MoveCurrent(cell.X, cell.Y);
  }
  // Called after the move, so code reached from here already sees the clicked cell as current.
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) return WMGetDlgCode(Message);
  // Focus changes only how the current cell is drawn, so just that cell is repainted. The call
  // merely marks the area; painting happens later, when the focus state has settled.
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) InvalidateCell(col_, row_);
  TCustomControl::Dispatch(Message);
}

void TCustomGrid::WMGetDlgCode(TMessage& Message) {
  // Makes a dialog pass the arrow keys to the grid instead of using them to move between controls.
  // Tab is claimed only with goTabs.
  Message.Result = DLGC_WANTARROWS;
  if (options_.Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
}

void TCustomGrid::WMSize(TWMSize& Message) {
  TCustomControl::WMSize(Message);
  // The page size depends on how many rows and columns fit in the new client area.
  UpdateScrollBars();
}

void TCustomGrid::WMHScroll(TWMHScroll& Message) {
  // A scroll bar control that sent the message is left to the base class; only the window's own
  // bars scroll the grid.
  if (Message.ScrollBar()) return TCustomControl::WMHScroll(Message);
  ScrollTo(false, Message.ScrollCode(), Message.Pos());
}

void TCustomGrid::WMVScroll(TWMVScroll& Message) {
  if (Message.ScrollBar()) return TCustomControl::WMVScroll(Message);
  ScrollTo(true, Message.ScrollCode(), Message.Pos());
}

// ---------------------------------------------------------------------------
// TStringGridStrings

AnsiString TStringGridStrings::Get(int Index) {
  // The view stores no text of its own. For a row view Index is the column and index_ the fixed
  // row; for a column view it is the other way round. The grid checks the range and throws.
  return isRow_ ? grid_->Cells(Index, index_) : grid_->Cells(index_, Index);
}

// The length is the grid's current size across the view, fixed cells included.
int TStringGridStrings::GetCount() { return isRow_ ? grid_->ColCount() : grid_->RowCount(); }

TObject* TStringGridStrings::GetObject(int Index) {
  return isRow_ ? grid_->Objects(Index, index_) : grid_->Objects(index_, Index);
}

void TStringGridStrings::Put(int Index, const AnsiString& S) {
  if (isRow_)
    grid_->SetCells(Index, index_, S);
  else
    grid_->SetCells(index_, Index, S);
}

void TStringGridStrings::PutObject(int Index, TObject* AObject) {
  if (isRow_)
    grid_->SetObjects(Index, index_, AObject);
  else
    grid_->SetObjects(index_, Index, AObject);
}

// The length cannot grow, so the text goes into the first empty cell and its index is returned.
// For "a", empty, "c" the result is 1. If no cell is empty, nothing is stored and the result is
// -1.
int TStringGridStrings::Add(const AnsiString& S) {
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (Get(i).empty()) {
      Put(i, S);
      return i;
    }
  return -1;
}

// Blanks the cells but leaves their number unchanged. Object pointers are dropped, not deleted.
void TStringGridStrings::Clear() {
  for (int i = 0, n = GetCount(); i < n; ++i) {
    Put(i, "");
    PutObject(i, nullptr);
  }
}

void TStringGridStrings::Delete(int Index) {
  (void)Index;
  // The grid decides the length, so removing a single entry is refused for any index, as is
  // inserting one.
  throw EInvalidGridOperation(SIndexOutOfRange);
}

void TStringGridStrings::Insert(int Index, const AnsiString& S) {
  (void)Index;
  (void)S;
  throw EInvalidGridOperation(SIndexOutOfRange);
}

// ---------------------------------------------------------------------------
// TStringGrid

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomGrid(AOwner) {
  // Stored by row first, then column, so access is cells_[ARow][ACol].
  cells_.assign(RowCount(), std::vector<TCell>(ColCount()));
}

TStringGrid::~TStringGrid() = default;

// The accessors call this first because the vector indexing that follows does no range check of
// its own.
void TStringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
    throw EInvalidGridOperation(SIndexOutOfRange);
}

AnsiString TStringGrid::Cells(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  return cells_[ARow][ACol].text;
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& Value) {
  CheckCell(ACol, ARow);
  cells_[ARow][ACol].text = Value;
  InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  return cells_[ARow][ACol].object;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* Value) {
  CheckCell(ACol, ARow);
  // Only the pointer is stored, and nothing here deletes the object. The grid's own drawing does
  // not use it, so no repaint is requested.
  cells_[ARow][ACol].object = Value;
}

TStrings* TStringGrid::Rows(int Index) {
  // Checked before the map lookup, which would otherwise add an entry for a bad index.
  if (Index < 0 || Index >= RowCount()) throw EInvalidGridOperation(SIndexOutOfRange);
  auto& view = rows_[Index];
  // Created on first use and then reused. The grid owns the view, so callers must not delete it.
  if (!view) view = std::make_unique<TStringGridStrings>(this, true, Index);
  return view.get();
}

TStrings* TStringGrid::Cols(int Index) {
  if (Index < 0 || Index >= ColCount()) throw EInvalidGridOperation(SIndexOutOfRange);
  auto& view = cols_[Index];
  if (!view) view = std::make_unique<TStringGridStrings>(this, false, Index);
  return view.get();
}

// Cells that stay inside the new size keep their texts.
void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
  (void)OldColCount;
  (void)OldRowCount;
  cells_.resize(RowCount());
  for (auto& row : cells_) row.resize(ColCount());
  // Drops the views of rows that no longer exist: shrinking from 5 rows to 3 destroys views 3 and
  // 4. A pointer obtained earlier from Rows or Cols for them is invalid from here on.
  rows_.erase(rows_.lower_bound(RowCount()), rows_.end());
  cols_.erase(cols_.lower_bound(ColCount()), cols_.end());
}

// Repeats the base sequence instead of calling it, because the text has to go between the
// background and the handler.
void TStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  if (DefaultDrawing()) {
    DrawCellBackground(ARect, AState);
    // A clear brush lets the fill or highlight just drawn show behind the text.
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, cells_[ARow][ACol].text);
  }
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
  if (DefaultDrawing()) DrawCellFocus(ARect, AState);
}

KL_CLASS_IMPL(TCustomGrid)
KL_CLASS_IMPL(TStringGridStrings)
KL_CLASS_IMPL(TStringGrid)
