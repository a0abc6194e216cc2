// The mouse in the tree list: which press starts which operation, the sizing
// of band, column, panel and row edges with the inverting line, the pressed
// headers and corners, the node click and its release, pressing beyond the
// rows to scroll the focus, hot tracking and the bottom button's hint.
#include <algorithm>
#include <cstdlib>

#include "Forms.h"
#include "ktTreeList.h"
#include "ktTreeListPanning.h"

namespace kt {

namespace ktmouse {

// These hits go to NodeMouseDown for the left and the right button alike. The row indicator is
// missing on purpose, since MouseDown adds it for the left button alone, and so is the expand
// button, which MouseDown toggles without a node click.
bool IsNodeClickArea(TktTreeListHitCode Code) {
  switch (Code) {
    case htImage:
    case htStateImage:
    case htCell:
    case htNewItemRow:
    case htNodeFooter:
    case htPreview:
      return true;
    default:
      return false;
  }
}

// DrawSizingLine draws nothing outside these states, so the line has to be erased before the state
// changes to another one.
bool IsSizingState(TktTreeListState State) {
  switch (State) {
    case tsColumnSizing:
    case tsBandSizing:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
      return true;
    default:
      return false;
  }
}

// Tells which mouse coordinate moves the line: X for the two vertical ones, Y for panel and row
// edges. StartSizing's callers must pass the coordinate that matches.
bool IsVerticalLine(TktTreeListState State) {
  return State == tsColumnSizing || State == tsBandSizing;
}

// The band panel's visible position of the band a column belongs to, its row
// and its position in the row (false when the column is not shown).
bool ColumnPlace(TCustomktTreeList* Tree, int Column, int& Band, int& Row, int& Position) {
  // The place is looked up in a freshly calculated layout, not in a stored one. On false the three
  // results keep what the caller put into them.
  TktTreeListDrawInfo d;
  Tree->CalcDrawInfo(d);
  for (const auto& c : d.cells)
    if (c.column == Column) {
      Band = c.band;
      Row = c.row;
      Position = c.position;
      return true;
    }
  return false;
}

}  // namespace ktmouse

// --- state -----------------------------------------------------------------------------------

void TCustomktTreeList::SetMouseState(TktTreeListState State) {
  const TktTreeListState old = state_;
  state_ = State;
  // The search ends only on entering the editing state; setting tsEditing again while editing
  // leaves it alone.
  if (State == tsEditing && old != tsEditing) EndSearch();
}

HDC TCustomktTreeList::GetScreenDC() { return GetDC(nullptr); }

void TCustomktTreeList::ReleaseScreenDC(HDC DC) { ReleaseDC(nullptr, DC); }

void TCustomktTreeList::SetTempCursor(TCursor Value) {
  tempCursor_ = true;
  // The flag is up just while SetCursor runs. The destructor lowers it, so it also comes down when
  // SetCursor throws.
  struct Lower {
    bool& flag;
    ~Lower() { flag = false; }
  } lower{tempCursor_};
  SetCursor(Value);
}

// --- the press -----------------------------------------------------------------------------

void TCustomktTreeList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Events run from here on may free the tree. After each call that can do so the bracket is
  // asked, and once it reads false no member may be touched any more.
  const TktTreeListBracket alive(this);
  // 1. An editor checking its own input keeps the mouse; otherwise it
  // closes with its value handed back unless it asks to stay open.
  if (state_ == tsEditing) {
    // This leaves before the inherited call at the end, so a blocked press raises no mouse event
    // either.
    if (IsEditInputBlocked()) return;
    TktInplaceEdit* editor = inplaceEditor_;
    if (!(editor && editor->StaysOpenOnClick())) {
      HideEditor();
      if (!alive) return;
    }
  }
  // 2. The control takes the focus; an event that moved it elsewhere ends
  // the press.
  const bool hadFocus = IsControlFocused();
  if (!ComponentState().Contains(csDesigning) && !hadFocus && CanFocus()) {
    SetFocus();
    if (!alive) return;
    if (!HasFocusInside()) {
      // The press ends here without an operation to wait for its release, so a capture still held
      // by this window is given back.
      if (HandleAllocated() && GetCapture() == WindowHandle()) ReleaseCapture();
      return;
    }
  }
  // 3. The hit, and a right press ends what runs.
  TktTreeListHitInfo hit;
  GetHitInfo(TPoint(X, Y), hit);
  // Kept beyond the press: row sizing takes its node from here for the limits and the new height,
  // and MouseUp uses it to decide whether the release belongs to a node.
  pressedHit_ = hit;
  // An open editor is not cancelled. After the cancel the state is normally tsNone again, so the
  // same right press can still go on to be a node click in step 5.
  if (Button == mbRight && state_ != tsNone && state_ != tsEditing) {
    CancelMouseOperation();
    if (!alive) return;
  }
  const bool dbl = Shift.Contains(ssDouble);
  // Keeps a press used by an edge, header or corner from being taken as a node press or a double
  // click too. The state alone would not tell: a best fit by double click starts no operation and
  // leaves state_ as it was.
  bool started = false;
  // 4. Edges, headers and corners.
  if (Button == mbLeft && (state_ == tsNone || state_ == tsEditing)) {
    switch (hit.Code) {
      case htBandEdge:
        if (hit.Band < 0) break;
        started = true;
        // Must be set before StartSizing, which clamps the line at once and asks for the limits of
        // this very band. The column edge below follows the same order.
        pressedBand_ = hit.Band;
        if (dbl)
          ApplyBandBestFit(hit.Band);
        else
          StartSizing(tsBandSizing, X);
        break;
      case htColumnEdge:
        if (hit.Column < 0) break;
        started = true;
        pressedColumn_ = hit.Column;
        if (dbl)
          ApplyColumnBestFit(hit.Column);
        else
          StartSizing(tsColumnSizing, X);
        break;
      case htBandPanelEdge:
        started = true;
        StartSizing(tsBandPanelSizing, Y);
        break;
      case htHeaderPanelEdge:
        started = true;
        StartSizing(tsHeaderPanelSizing, Y);
        break;
      case htRowEdge:
        if (!hit.Node) break;
        started = true;
        StartSizing(tsRowSizing, Y);
        break;
      case htBand:
        if (hit.Band < 0) break;
        started = true;
        SetMouseState(tsBandDown);
        pressedBand_ = hit.Band;
        pressedInside_ = true;
        // MouseMove measures from this point whether the pointer has gone far enough to turn the
        // press into a header drag.
        pressPoint_ = TPoint(X, Y);
        InvalidateBandPanel();
        break;
      case htColumnHeader:
        if (hit.Column < 0) break;
        started = true;
        SetMouseState(tsColumnDown);
        pressedColumn_ = hit.Column;
        pressedInside_ = true;
        pressPoint_ = TPoint(X, Y);
        InvalidateHeaderPanel();
        break;
      case htBandIndicator:
        if (!IsBandButtonClicking()) break;
        started = true;
        SetMouseState(tsBandIndicatorDown);
        pressedInside_ = true;
        InvalidateBandIndicator();
        break;
      case htHeaderIndicator:
        if (!IsHeaderButtonClicking()) break;
        started = true;
        SetMouseState(tsHeaderIndicatorDown);
        pressedInside_ = true;
        InvalidateHeaderIndicator();
        break;
      case htBottomPanel:
        if (!OverBottomButton(X, Y)) break;
        started = true;
        SetMouseState(tsBottomButtonDown);
        pressedInside_ = true;
        Invalidate();
        break;
      default:
        break;
    }
    if (!alive) return;
  }
  // 5. The node part: the click rules, the expand button and double clicks.
  if (!started && (state_ == tsNone || state_ == tsEditing)) {
    const bool nodeArea = ktmouse::IsNodeClickArea(hit.Code);
    if ((Button == mbLeft && (nodeArea || hit.Code == htRowIndicator)) ||
        (Button == mbRight && nodeArea)) {
      // hadFocus was read before SetFocus above, so it tells whether the tree had the focus before
      // this press; asking now would give a different answer.
      NodeMouseDown(Button, Shift, X, Y, hit, hadFocus);
      if (!alive) return;
    }
    if (Button == mbLeft) {
      if (hit.Code == htButton && hit.Node) {
        // A pending editor must not open on a node that is just being expanded or collapsed.
        KillEditorShowTimer();
        // Each press toggles, the second press of a double click included, so a double click on
        // the button normally leaves the node as it was.
        hit.Node->SetExpanded(!hit.Node->Expanded());
        if (!alive) return;
        if (dbl && IsDblClickAllowed()) {
          DblClick();
          if (!alive) return;
        }
      } else if (dbl && nodeArea && hit.Node) {
        KillEditorShowTimer();
        // The toggle comes before DblClick, so a handler of the double click already sees the node
        // in its new state.
        if (DblClkExpanding() && hit.Node->HasChildren()) {
          hit.Node->SetExpanded(!hit.Node->Expanded());
          if (!alive) return;
        }
        if (IsDblClickAllowed()) {
          DblClick();
          if (!alive) return;
        }
      } else if (dbl && IsDblClickAllowed() &&
                 (hit.Code == htNone || (hit.Code >= htButton && hit.Code <= htOutside))) {
        // 6. A double click elsewhere.
        DblClick();
        if (!alive) return;
      }
    }
  }
  // 7. The middle button pans while nothing runs.
  if (Button == mbMiddle && state_ == tsNone) {
    // Requires tsNone, so an editor that stayed open in step 1 prevents panning. The pan is given
    // screen coordinates.
    ktTreeListPan(this, ClientToScreen(TPoint(X, Y)));
    if (!alive) return;
  }
  // 8. The event.
  TCustomktContainer::MouseDown(Button, Shift, X, Y);
}

// --- moves -----------------------------------------------------------------------------------

void TCustomktTreeList::MouseMove(TShiftState Shift, int X, int Y) {
  const TktTreeListBracket alive(this);
  TktTreeListHitInfo hit;
  GetHitInfo(TPoint(X, Y), hit);
  // A node press without the left button held means its release never arrived here. The press and
  // its scroll timer are ended, otherwise the focus would go on following the pointer.
  if (state_ == tsNodeDown && !Shift.Contains(ssLeft)) {
    SetMouseState(tsNone);
    KillSharedTimer(stNodeScroll);
    mouseScrolling_ = false;
  }
  // One axis is enough, and the distance must exceed the threshold: with a threshold of 5, a move
  // of 5 is still a press and a move of 6 starts the drag.
  auto farFromPress = [&] {
    return std::abs(X - pressPoint_.X) > DragThreshold ||
           std::abs(Y - pressPoint_.Y) > DragThreshold;
  };
  switch (state_) {
    case tsColumnSizing:
    case tsBandSizing:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
      MoveSizingLine(X, Y);
      break;
    case tsBandDragging:
    case tsColumnDragging:
      HeaderDragMove(X, Y);
      break;
    case tsBandDown: {
      const bool moving = IsBandMoving(pressedBand_);
      if (!alive) return;
      if (moving && farFromPress()) {
        StartHeaderDrag(true, pressedBand_);
        if (!alive) return;
        break;
      }
      const bool inside = hit.Code == htBand && hit.Band == pressedBand_;
      // The header is repainted only when the pointer crosses its border. Coming back while the
      // button is held shows it pressed again.
      if (inside != pressedInside_) {
        pressedInside_ = inside;
        InvalidateBandPanel();
      }
      break;
    }
    case tsColumnDown: {
      const bool dragging = CanHeaderDragging(pressedColumn_);
      if (!alive) return;
      if (dragging && farFromPress()) {
        StartHeaderDrag(false, pressedColumn_);
        if (!alive) return;
        break;
      }
      const bool inside = hit.Code == htColumnHeader && hit.Column == pressedColumn_;
      if (inside != pressedInside_) {
        pressedInside_ = inside;
        InvalidateHeaderPanel();
      }
      break;
    }
    case tsNodeDown:
      NodeDragMove(Shift, X, Y);
      if (!alive) return;
      break;
    case tsBandIndicatorDown:
    case tsHeaderIndicatorDown: {
      const bool band = state_ == tsBandIndicatorDown;
      const bool inside = hit.Code == (band ? htBandIndicator : htHeaderIndicator);
      if (inside != pressedInside_) {
        pressedInside_ = inside;
        if (band)
          InvalidateBandIndicator();
        else
          InvalidateHeaderIndicator();
      }
      break;
    }
    default:
      break;
  }
  // Runs in all states, after the operation's own handling, with the hit found at the start of the
  // move.
  UpdateHotTrack(hit);
  if (!alive) return;
  TCustomktContainer::MouseMove(Shift, X, Y);
}

void TCustomktTreeList::NodeDragMove(TShiftState Shift, int X, int Y) {
  (void)Shift;
  const TktTreeListBracket alive(this);
  if (DragMode() == dmAutomatic) {
    // Up to 5 pixels on both axes is still a click; 6 on either one starts the drag.
    if (std::abs(X - pressPoint_.X) <= 5 && std::abs(Y - pressPoint_.Y) <= 5) return;
    TktTreeListNode* node = dragNode_ ? dragNode_ : GetNodeAt(X, Y);
    if (!node) return;
    dragNode_ = node;
    if (node != focusedNode_) {
      // Dragging a node without the focus drops the old selection first, unless a modifier or
      // range selection is under way, whose nodes stay selected.
      if (!modifierSelecting_ && !rangeSelecting_) ClearSelection();
      node->SetFocused(true);
      if (!alive) return;
    }
    if (!node->Selected()) node->SetSelected(true);
    CancelPendingCollapse();
    BeginDrag(false, -1);
    return;
  }
  // From here on the drag mode is not automatic: holding the button and moving carries the focus
  // along, provided the tree allows it.
  if (!CanMouseScroll()) return;
  TktTreeListDrawInfo d;
  CalcAreas(d);
  if (Y < d.rows.Top || Y >= d.rows.Bottom) {
    const int direction = Y < d.rows.Top ? -1 : 1;
    // Further moves on the same side leave the running timer alone; only the first move out of the
    // rows or a change of side starts it, with an interval of 60 ms.
    if (!mouseScrolling_ || vertScrollDirection_ != direction) {
      vertScrollDirection_ = direction;
      mouseScrolling_ = true;
      StartSharedTimer(stNodeScroll, 60);
    }
    return;
  }
  if (mouseScrolling_) {
    mouseScrolling_ = false;
    KillSharedTimer(stNodeScroll);
  }
  // The row is looked up at the left edge of the rows, not at X, so the focus follows the pointer
  // even when it drifts off sideways.
  TktTreeListNode* node = GetNodeAt(d.rows.Left, Y);
  if (!node || node == focusedNode_) return;
  node->SetFocused(true);
  if (!alive) return;
  if (IsMultiSelect()) {
    const TktTreeListBracket selection(this, TktTreeListBracket::bkSelection);
    ClearSelection();
    node->SetSelected(true);
  }
}

// One tick of the press held above or below the rows: the focus moves a row.
void TCustomktTreeList::MouseScrollTick() {
  // A tick can come after the press has ended or the pointer is back over the rows; it then stops
  // the timer by itself.
  if (state_ != tsNodeDown || !mouseScrolling_) {
    mouseScrolling_ = false;
    KillSharedTimer(stNodeScroll);
    return;
  }
  const TktTreeListBracket alive(this);
  TktTreeListNode* target = nullptr;
  if (!focusedNode_ || !focusedNode_->IsVisible()) {
    target = topVisibleNode_;
  } else {
    const int top = GetTopVisibleNumber();
    const int number = GetNodeNumber(focusedNode_);
    TktTreeListDrawInfo d;
    CalcAreas(d);
    // Counts the rows that fit completely. With rows of 20 in an area 50 high the sums are 20, 40
    // and 60, so full is 2.
    int full = 0, sum = 0;
    for (TktTreeListNode* n = topVisibleNode_; n; n = n->GetNextVisible()) {
      sum += CalcRowHeight(n, defaultRowHeight_, false);
      if (sum > d.rows.Height()) break;
      ++full;
    }
    // With top 10 and full 2 the last whole row is 11. Going down, a focus on 10 jumps to 11 and
    // from there to 12. The minimum of 1 covers a top row higher than the whole area, where bottom
    // equals top.
    const int bottom = top + std::max<int>(full, 1) - 1;
    // The focus first goes to the edge row shown, then beyond it.
    if (vertScrollDirection_ < 0)
      target = number > top ? topVisibleNode_ : GetNodeByNumber(number - 1);
    else
      target = number < bottom ? GetNodeByNumber(bottom) : GetNodeByNumber(number + 1);
  }
  // At either end of the list nothing moves, but the timer runs on until the button is released or
  // the pointer returns to the rows.
  if (!target || target == focusedNode_) return;
  target->SetFocused(true);
  if (!alive) return;
  if (IsMultiSelect()) {
    const TktTreeListBracket selection(this, TktTreeListBracket::bkSelection);
    ClearSelection();
    target->SetSelected(true);
  }
}

// --- the release ---------------------------------------------------------------------------

void TCustomktTreeList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TktTreeListBracket alive(this);
  TktTreeListHitInfo hit;
  GetHitInfo(TPoint(X, Y), hit);
  bool click = false;
  const TktTreeListBracket selection(this, TktTreeListBracket::bkSelection);
  switch (state_) {
    case tsBandSizing:
    case tsColumnSizing:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
      EndSizing(hit);
      if (!alive) return;
      break;
    case tsBandDown: {
      // Copied because CancelMouseOperation resets pressedBand_ to -1. The click event comes after
      // the cancel, so its handler finds the press already over, and only if the release hits the
      // same band. Columns work alike.
      const int band = pressedBand_;
      CancelMouseOperation();
      if (!alive) return;
      if (hit.Code == htBand && hit.Band == band) DoBandClick(band);
      if (!alive) return;
      break;
    }
    case tsBandDragging:
      EndBandDragging(true);
      if (!alive) return;
      break;
    case tsColumnDown: {
      const int column = pressedColumn_;
      CancelMouseOperation();
      if (!alive) return;
      if (hit.Code == htColumnHeader && hit.Column == column) DoColumnClick(column);
      if (!alive) return;
      break;
    }
    case tsColumnDragging:
      EndHeaderDragging(true);
      if (!alive) return;
      break;
    case tsBandIndicatorDown:
    case tsHeaderIndicatorDown: {
      const bool band = state_ == tsBandIndicatorDown;
      // State and flag are both read before the cancel clears them. The corners trust the flag
      // kept up by MouseMove, where bands and columns compare the release's own hit.
      const bool inside = pressedInside_;
      CancelMouseOperation();
      if (!alive) return;
      if (inside) {
        if (band)
          DoBandButtonClick();
        else
          DoHeaderButtonClick();
      }
      if (!alive) return;
      break;
    }
    case tsBottomButtonDown:
      CancelMouseOperation();
      if (!alive) return;
      if (OverBottomButton(X, Y)) DoBottomButtonClick();
      if (!alive) return;
      break;
    default:
      break;
  }
  // Asked before NodeMouseUp, which may change the state. Presses on headers, corners and the
  // bottom button were set back to tsNone above before their own events, so they do not count as a
  // Click.
  if (state_ == tsEditing || state_ == tsNodeDragging || state_ == tsNodeDown) click = true;
  // The press may have begun on a node without the state being tsNodeDown, for instance with an
  // editor open; such a release still belongs to the node.
  if (state_ == tsNodeDown || pressedHit_.Node || pressedHit_.Code == htNewItemRow) {
    if (mouseScrolling_) {
      mouseScrolling_ = false;
      KillSharedTimer(stNodeScroll);
    }
    NodeMouseUp(Button, Shift, hit);
    if (!alive) return;
    // Only a plain node press is reset; a state that NodeMouseUp has set itself stays.
    if (state_ == tsNodeDown) SetMouseState(tsNone);
  }
  if (click) {
    Click();
    if (!alive) return;
  }
  TCustomktContainer::MouseUp(Button, Shift, X, Y);
}

// --- cancel ------------------------------------------------------------------------------------

void TCustomktTreeList::CancelMouseOperation() {
  const TktTreeListBracket alive(this);
  switch (state_) {
    case tsColumnSizing:
    case tsBandSizing:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
      // Erases the line by drawing it again, which works only while the state is still a sizing
      // one. No size is applied.
      DrawSizingLine();
      SetMouseState(tsNone);
      SetTempCursor(ownCursor_);
      break;
    case tsBandDown:
      SetMouseState(tsNone);
      pressedBand_ = -1;
      pressedInside_ = false;
      InvalidateBandPanel();
      break;
    case tsBandDragging:
      EndBandDragging(false);
      break;
    case tsHeaderButtonDown:
    case tsColumnDown:
      SetMouseState(tsNone);
      pressedColumn_ = -1;
      pressedInside_ = false;
      InvalidateHeaderPanel();
      break;
    case tsBottomButtonDown:
      SetMouseState(tsNone);
      pressedInside_ = false;
      Invalidate();
      break;
    case tsColumnDragging:
      EndHeaderDragging(false);
      break;
    case tsBandIndicatorDown:
      SetMouseState(tsNone);
      pressedInside_ = false;
      InvalidateBandIndicator();
      break;
    case tsHeaderIndicatorDown:
      SetMouseState(tsNone);
      pressedInside_ = false;
      InvalidateHeaderIndicator();
      break;
    case tsNodeDown:
      SetMouseState(tsNone);
      if (mouseScrolling_) {
        mouseScrolling_ = false;
        KillSharedTimer(stNodeScroll);
      }
      break;
    // Editing and idle states stay as they are; only the hint below is put away.
    default:
      break;
  }
  if (alive) HideBottomButtonHint();
}

// --- sizing ------------------------------------------------------------------------------------

void TCustomktTreeList::StartSizing(TktTreeListState State, int Position) {
  // The state comes first, because clamping and drawing both choose by it. sizingStart_ keeps the
  // raw position, against which EndSizing decides whether anything moved.
  SetMouseState(State);
  sizingStart_ = Position;
  sizingPos_ = ClampSizingLine(Position);
  DrawSizingLine();
}

// Edges of bands, columns and rows are held between limits, while panel edges snap to places of
// their own. If the column is not shown or there is no pressed node, the position comes back
// unchanged.
int TCustomktTreeList::ClampSizingLine(int Position) {
  int lo = Position, hi = Position;
  switch (state_) {
    case tsBandSizing:
      GetBandSizingLimits(pressedBand_, lo, hi);
      break;
    case tsColumnSizing: {
      int band = 0, row = 0, position = 0;
      if (!ktmouse::ColumnPlace(this, pressedColumn_, band, row, position)) return Position;
      GetColumnSizingLimits(band, row, position, lo, hi);
      break;
    }
    case tsBandPanelSizing:
      return SnapBandPanelEdge(Position);
    case tsHeaderPanelSizing:
      return SnapHeaderPanelEdge(Position);
    case tsRowSizing:
      if (!pressedHit_.Node) return Position;
      GetRowSizingLimits(pressedHit_.Node, lo, hi);
      break;
    default:
      return Position;
  }
  // std::clamp is undefined for crossed limits. With lo 100 and hi 80, hi becomes 100 and the line
  // is fixed there.
  if (hi < lo) hi = lo;
  return std::clamp<int>(Position, lo, hi);
}

void TCustomktTreeList::MoveSizingLine(int X, int Y) {
  const int position = ClampSizingLine(ktmouse::IsVerticalLine(state_) ? X : Y);
  if (position == sizingPos_) return;
  // The old line must be erased before sizingPos_ changes, since the same call at the same
  // position is what removes it.
  DrawSizingLine();
  sizingPos_ = position;
  DrawSizingLine();
}

// Draws or erases, depending on whether the line is on the screen already, so the calls must come
// in pairs at one position. A repaint of the area between two calls would break the pair and leave
// a stray line.
void TCustomktTreeList::DrawSizingLine() {
  if (!HandleAllocated() || !ktmouse::IsSizingState(state_)) return;
  TktTreeListDrawInfo d;
  CalcAreas(d);
  TRect line;
  switch (state_) {
    case tsBandSizing:
      line = TRect(sizingPos_, d.bandPanel.IsEmpty() ? d.headerPanel.Top : d.bandPanel.Top,
                   sizingPos_ + 2, d.rows.Bottom);
      break;
    case tsColumnSizing:
      line = TRect(sizingPos_, d.headerPanel.IsEmpty() ? d.rows.Top : d.headerPanel.Top,
                   sizingPos_ + 1, d.rows.Bottom);
      break;
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
      line = TRect(d.rows.Left, sizingPos_, d.rows.Right, sizingPos_ + 2);
      break;
    default:
      line = TRect(ShowIndicator() ? d.rowIndicator.Left : d.rows.Left, sizingPos_, d.rows.Right,
                   sizingPos_ + 1);
      break;
  }
  // The device context covers the whole screen, so all client coordinates are shifted by this
  // origin, and the clipping below keeps the strokes within the client area.
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  HDC dc = GetScreenDC();
  if (!dc) return;
  const int saved = SaveDC(dc);
  const TRect client = ClientRect();
  IntersectClipRect(dc, origin.X + client.Left, origin.Y + client.Top, origin.X + client.Right,
                    origin.Y + client.Bottom);
  // With a black pen this mode inverts what is on the screen: a white pixel turns black and the
  // second stroke turns it white again.
  SetROP2(dc, R2_NOTXORPEN);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // One stroke per pixel of the line's thickness.
  const bool vertical = ktmouse::IsVerticalLine(state_);
  const int strokes = vertical ? line.Width() : line.Height();
  for (int i = 0; i < strokes; ++i) {
    if (vertical) {
      MoveToEx(dc, origin.X + line.Left + i, origin.Y + line.Top, nullptr);
      LineTo(dc, origin.X + line.Left + i, origin.Y + line.Bottom);
    } else {
      MoveToEx(dc, origin.X + line.Left, origin.Y + line.Top + i, nullptr);
      LineTo(dc, origin.X + line.Right, origin.Y + line.Top + i);
    }
  }
  // GDI objects must not be deleted while selected, so the old pen goes back first.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  RestoreDC(dc, saved);
  ReleaseScreenDC(dc);
}

void TCustomktTreeList::EndSizing(const TktTreeListHitInfo& Hit) {
  (void)Hit;
  const TktTreeListBracket alive(this);
  DrawSizingLine();
  const TktTreeListState state = state_;
  // Must run before the state is cleared, because ClampSizingLine chooses by state_ and would
  // otherwise return the position unlimited. The copy in state serves the switch below for the
  // same reason.
  const int position = ClampSizingLine(sizingPos_);
  const bool moved = position != sizingStart_;
  SetMouseState(tsNone);
  SetTempCursor(ownCursor_);
  if (!alive) return;
  TktTreeListDrawInfo d;
  CalcDrawInfo(d);
  switch (state) {
    case tsBandSizing: {
      if (!moved) break;
      int left = d.rows.Left;
      for (const auto& b : d.bands)
        if (b.position == pressedBand_) left = b.header.Left;
      // The 2 is the thickness of the band's line, which belongs to the band: with left 100 and
      // the line at 148 the width is 50.
      const int width = position - left + 2;
      if (IsAutoWidth())
        ResizeBandAutoWidth(pressedBand_, width);
      else if (IsBandHeaderWidth())
        ScaleBandColumns(pressedBand_, width - (pressedBand_ == 0 ? GetBandIndent() : 0));
      else
        SetBandWidth(GetBandAbsoluteIndex(pressedBand_), width);
      if (!alive) return;
      DoChangedColumnsWidth();
      break;
    }
    case tsColumnSizing: {
      if (!moved) break;
      int band = 0, row = 0, pos = 0;
      if (!ktmouse::ColumnPlace(this, pressedColumn_, band, row, pos)) break;
      int left = 0;
      for (const auto& c : d.cells)
        if (c.column == pressedColumn_) left = c.rect.Left;
      // The column's line is one pixel thick: with left 100 and the line at 149 the width is 50.
      int width = position - left + 1;
      // The first column of the first band also holds the indent, which is not part of its stored
      // width.
      if (band == 0 && pos == 0) width -= GetBandIndent();
      if (IsAutoWidth())
        ResizeColumnAutoWidth(band, pressedColumn_, width);
      else if (IsBandHeaderWidth() && GetHeaderRowCount(band) <= 1)
        ResizeColumnInBand(band, pressedColumn_, width);
      else
        SetColumnWidth(pressedColumn_, width);
      if (!alive) return;
      DoChangedColumnsWidth();
      break;
    }
    case tsBandPanelSizing: {
      int rows = 1;
      // The snapped position is known already; this call is made for the row count it returns
      // through its second argument.
      SnapBandPanelEdge(position, &rows);
      SetBandRowCount(-1, rows);
      break;
    }
    case tsHeaderPanelSizing: {
      // At least 1, because the next line divides by it.
      const int h = std::max<int>(metrics_.headerRowHeight, 1);
      // Rounds to the nearest whole row: with rows of 20 and the edge 47 below the panel's top, 57
      // / 20 gives 2 rows, at 50 it gives 3. One row always remains.
      SetHeaderPanelRowCount(std::max<int>((position - d.headerPanel.Top + h / 2) / h, 1));
      break;
    }
    case tsRowSizing: {
      if (!moved || !pressedHit_.Node) break;
      TRect row;
      GetNodeRect(pressedHit_.Node, row);
      if (row.Top < 0) break;
      // The dragged height of one row becomes the default height of the tree, so other rows change
      // with it.
      SetDefaultRowHeight(RowLineHeightForSize(pressedHit_.Node, position - row.Top));
      break;
    }
    default:
      break;
  }
}

// --- hot tracking ------------------------------------------------------------------------------

bool TCustomktTreeList::OverBottomButton(int X, int Y) {
  if (!IsBottomPanelVisible() || !HasBottomPanelGlyph()) return false;
  TktTreeListDrawInfo d;
  CalcAreas(d);
  if (d.bottomPanel.IsEmpty()) return false;
  // The button is 12 wide and 11 high, centred in the panel's height: a panel 21 high leaves 5
  // above it. ShowBottomButtonHint works out the same top and must be changed along with this.
  const int top = d.bottomPanel.Top + (d.bottomPanel.Height() - 11) / 2;
  return TRect(d.bottomPanel.Left + 3, top, d.bottomPanel.Left + 15, top + 11)
      .Contains(TPoint(X, Y));
}

// The bottom button is handled before the options are asked, so it reacts even with hot tracking
// off. The rest compares the new hot spot with the stored one and acts only on a change.
void TCustomktTreeList::UpdateHotTrack(const TktTreeListHitInfo& Hit) {
  const TktTreeListBracket alive(this);
  // 1. The bottom button.
  if (state_ == tsNone || state_ == tsBottomButtonDown) {
    const bool over = Hit.Code == htBottomPanel && OverBottomButton(Hit.Point.X, Hit.Point.Y);
    if (over != overBottomButton_) {
      overBottomButton_ = over;
      // While the button is held, its pressed look follows the pointer. The hint's timer is
      // started only when nothing is pressed.
      if (state_ == tsBottomButtonDown) pressedInside_ = over;
      Invalidate();
      if (!over)
        HideBottomButtonHint();
      else if (state_ == tsNone)
        SetWndTimer(ktTimerBottomHintShow, 1000);
    }
  }
  // 2. Tracking at all.
  if (!(optionsEx_ & ktxHotTrack) && !IsHeaderHotTrack()) return;
  // 3. The new hot spot.
  TktTreeListHotTrackInfo info;
  // A cell or a header button can be hot. Anywhere else info stays empty, which counts as a change
  // too and clears the old spot.
  if (Hit.Node && Hit.Column >= 0 && CanHotTrack(Hit, Hit.Column)) {
    info.Node = Hit.Node;
    info.Column = Hit.Column;
    info.Kind = Hit.Code;
  } else if (Hit.Code == htColumnHeader && Hit.Column >= 0 && GetHeaderButtonHit(Hit, Hit.Column)) {
    info.Column = Hit.Column;
    info.Kind = htColumnHeader;
  }
  // 4. A change: the cursor and the repaint of both spots.
  if (info.Node == hotTrack_.Node && info.Column == hotTrack_.Column && info.Kind == hotTrack_.Kind)
    return;
  const TktTreeListHotTrackInfo old = hotTrack_;
  // Stored before the event, so a move handled during the event already compares with the new
  // spot. The cursor starts from the tree's own, which is how leaving a spot brings it back.
  hotTrack_ = info;
  TCursor cursor = ownCursor_;
  DoHotTrackNode(info, cursor);
  if (!alive) return;
  if (cursor != Cursor()) SetTempCursor(cursor);
  InvalidateHotTrack(old);
  InvalidateHotTrack(info);
}

void TCustomktTreeList::InvalidateHotTrack(const TktTreeListHotTrackInfo& Info) {
  if (!HandleAllocated()) return;
  if (Info.Kind == htColumnHeader) {
    InvalidateHeaderPanel();
    return;
  }
  if (!Info.Node || Info.Column < 0) return;
  TRect cell;
  GetCellRect(Info.Node, GetColumnVisibleIndex(Info.Column), cell);
  // Top and bottom both at -1 stand for a cell that is not on display, so there is nothing to
  // repaint.
  if (cell.Top != -1 || cell.Bottom != -1) InvalidateRectOf(cell);
  if (ShowIndicator()) {
    TRect row;
    GetNodeRect(Info.Node, row);
    TktTreeListDrawInfo d;
    CalcAreas(d);
    if (row.Top != -1)
      InvalidateRectOf(TRect(d.rowIndicator.Left, row.Top, d.rowIndicator.Right, row.Bottom));
  }
}

// --- the bottom button's hint -----------------------------------------------------------------

void TCustomktTreeList::ShowBottomButtonHint() {
  // A window timer repeats until it is killed; this makes the delay fire once.
  KillWndTimer(ktTimerBottomHintShow);
  if (!IsBottomPanelVisible() || !HandleAllocated()) return;
  TktTreeListDrawInfo d;
  CalcAreas(d);
  const int top = d.bottomPanel.Top + (d.bottomPanel.Height() - 11) / 2;
  if (!bottomHint_) bottomHint_ = Create<TktContainerHintWindow>(this);
  // The hint sits 4 pixels to the right of the button, whose right edge is at 15, and one text
  // height above its top.
  const TPoint at =
      ClientToScreen(TPoint(d.bottomPanel.Left + 15 + 4, top - MeasureTextHeight(Font())));
  bottomHint_->ShowHintAt(at, GetBottomPanelHint(), Font());
  SetWndTimer(ktTimerBottomHintHide, 5000);
}

void TCustomktTreeList::HideBottomButtonHint() {
  if (HandleAllocated()) {
    KillWndTimer(ktTimerBottomHintShow);
    KillWndTimer(ktTimerBottomHintHide);
  }
  if (TktContainerHintWindow* hint = bottomHint_) {
    // Cleared before the window is freed, so a call coming back here during Free finds no hint and
    // does not free it twice.
    bottomHint_ = nullptr;
    hint->Free();
  }
}

// --- the timers ---------------------------------------------------------------------------------

bool TCustomktTreeList::HandleMouseTimer(UINT_PTR Id) {
  switch (Id) {
    case ktTimerAutoScroll:
      // One timer id serves both kinds of scrolling, and the owner check limits each to the tree
      // that started it. For node scrolling the state then decides between a held press and a
      // drag.
      if (SharedTimerOwner(stNodeScroll) == this) {
        if (state_ == tsNodeDown)
          MouseScrollTick();
        else
          DragScrollTick(true);
      }
      if (SharedTimerOwner(stHeaderScroll) == this) DragScrollTick(false);
      return true;
    case ktTimerExpandNode:
      DragExpandTick();
      return true;
    case ktTimerBottomHintShow:
      ShowBottomButtonHint();
      return true;
    case ktTimerBottomHintHide:
      HideBottomButtonHint();
      return true;
    default:
      return false;
  }
}

}  // namespace kt
