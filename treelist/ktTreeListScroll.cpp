// Scrolling: vertically by whole rows (positions are display numbers),
// horizontally by pixels, the two scroll bars that show both, and the
// scroll messages. Small moves blit what stays visible; large ones repaint.
#include <algorithm>
#include <cstdlib>

#include "ktTreeList.h"

namespace kt {

namespace ktscroll {

// A scroll bar's values as the window keeps them: the page never larger
// than the range, the position inside the last page.
SCROLLINFO Normalized(int Min, int Max, int Page, int Pos) {
  // With a range of 0 to 99 and a page of 10 the last position is 99 - 9 = 90, so a position of 95
  // becomes 90. Windows adjusts the values the same way, and without this the comparison in the
  // update methods would see a difference each time.
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = Min;
  info.nMax = std::max(Max, Min);
  // Both ends belong to the range, so 0 to 0 still counts as one unit and a page of up to 1 fits
  // in it.
  const int range = info.nMax - info.nMin + 1;
  info.nPage = static_cast<UINT>(std::clamp(Page, 0, range));
  const int last = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
  info.nPos = std::clamp(Pos, info.nMin, std::max(last, info.nMin));
  return info;
}

// Runs Work inside the control's paint lock, released also on failure.
template <class F>
void InPaintLock(TCustomktTreeList* Tree, F Work) {
  // Work may destroy the control, so the lock is released only if the tree is still there; the
  // bracket itself outlives the control.
  const TktTreeListBracket alive(Tree);
  Tree->BeginPaintLock();
  try {
    Work();
  } catch (...) {
    if (alive.TreeAlive()) Tree->EndPaintLock();
    throw;
  }
  if (alive.TreeAlive()) Tree->EndPaintLock();
}

}  // namespace ktscroll

// --- rows on a page -------------------------------------------------------------------------

int TCustomktTreeList::CalcRowsOnPage(TktTreeListNode* StartNode, int Height, int& Rows,
                                      int& FullRows) {
  // Rows counts a row cut off at the bottom as well, FullRows only whole ones. With a height of 50
  // and rows of 20 the result is 3 and 2, and the return value is capped at 50.
  Rows = FullRows = 0;
  int used = 0;
  bool ended = false;
  // Counts one row; false once a row no longer fits, which ends the walk.
  auto count = [&](TktTreeListNode* Node) {
    const int h = CalcRowHeight(Node, defaultRowHeight_, false);
    if (used + h <= Height) {
      ++Rows;
      ++FullRows;
      used += h;
      return true;
    }
    // When whole rows fill the height exactly there is no cut-off row, so Rows and FullRows stay
    // equal.
    if (used < Height) {
      ++Rows;
      used = Height;
    }
    ended = true;
    return false;
  };
  for (TktTreeListNode* n = StartNode; n && count(n); n = n->GetNextVisible()) {
  }
  // The nodes ran out before the page did: the rows above fill it.
  if (!ended && StartNode)
    for (TktTreeListNode* n = StartNode->GetPriorVisible(); n && count(n);
         n = n->GetPriorVisible()) {
    }
  // At least 1 even without a node or with a row taller than the page, so paging by this count
  // always moves.
  Rows = std::max(Rows, 1);
  FullRows = std::max(FullRows, 1);
  return used;
}

void TCustomktTreeList::CalcVisibleRowCounts() {
  // The counts start at the current top node and depend on the present layout, so they must be
  // refreshed before code that uses fullPageRowCount_.
  TktTreeListDrawInfo d;
  CalcAreas(d);
  CalcRowsOnPage(topVisibleNode_, d.rows.Height(), pageRowCount_, fullPageRowCount_);
}

void TCustomktTreeList::GetVScrollInfo(int& Min, int& Max, int& Page, int& Pos) {
  const int count = GetDisplayedCount();
  Min = 0;
  // With 100 rows and 10 on a page the range is 0 to 99. When everything fits it shrinks to 0 to
  // 0, which leaves nothing to scroll.
  Max = fullPageRowCount_ >= count ? 0 : count - 1;
  Page = fullPageRowCount_;
  // The top number is negative when there is no top row; the bar then stands at 0.
  Pos = std::max(GetTopVisibleNumber(), 0);
}

int TCustomktTreeList::ScrollRowsPixels(int Delta) {
  int sum = 0;
  // A positive Delta adds up the rows that come into view above the top and moves the picture
  // down.
  if (Delta > 0) {
    TktTreeListNode* n = topVisibleNode_ ? topVisibleNode_->GetPriorVisible() : nullptr;
    for (int i = 0; i < Delta && n; ++i, n = n->GetPriorVisible())
      sum += CalcRowHeight(n, defaultRowHeight_, false);
    return sum;
  }
  // A negative Delta adds up the rows that leave, starting with the top itself: from row 10 to 12
  // at 20 pixels each, rows 10 and 11 give -40.
  TktTreeListNode* n = topVisibleNode_;
  for (int i = 0; i < -Delta && n; ++i, n = n->GetNextVisible())
    sum += CalcRowHeight(n, defaultRowHeight_, false);
  return -sum;
}

void TCustomktTreeList::GetRowsScrollRect(TRect& Rect) {
  TktTreeListDrawInfo d;
  CalcAreas(d);
  Rect = d.rows;
  // The indicator cells belong to the rows and have to move with them.
  if (showIndicator_) Rect.Left = d.rowIndicator.Left;
}

// --- positions ---------------------------------------------------------------------------------

void TCustomktTreeList::SetTopVisibleNumber(int Number) {
  // Closing the editor and changing the top node can both run code that destroys the control,
  // hence the tests after them.
  const TktTreeListBracket alive(this);
  CloseEditor();
  if (!alive) return;
  const int count = GetDisplayedCount();
  const int oldTop = GetTopVisibleNumber();
  if (Number == oldTop || count < 2) return;
  Number = std::max(Number, 0);
  CalcVisibleRowCounts();
  TktTreeListDrawInfo d;
  CalcAreas(d);
  int rows = 0, full = 0;
  // Counts the whole rows that would show with Number on top. Near the end the count continues
  // upwards: of 100 rows with 10 on a page, number 95 still yields 10, and 95 + 10 exceeds 100, so
  // the last page is chosen instead.
  if (Number < count) CalcRowsOnPage(GetNodeByNumber(Number), d.rows.Height(), rows, full);
  // The last page stays full.
  if (Number >= count || Number + full > count) Number = GetTopForLastPage(count - 1);
  if (Number == oldTop) return;
  // Measured before the top node changes, because the walk starts from the old one.
  const int pixels = ScrollRowsPixels(oldTop - Number);
  TRect oldFocus;
  // The focused row's old place has to be taken before the change as well; afterwards GetNodeRect
  // answers for the new top.
  GetNodeRect(focusedNode_, oldFocus);
  ChangeTopVisibleNode(GetNodeByNumber(Number));
  if (!alive) return;
  UpdateScrollBars();
  // During a nested recalculation, or without a window, the new position is kept but no pixels are
  // moved.
  if (recalcNesting_ > 0 || !HandleAllocated()) return;
  const HWND wnd = WindowHandle();
  // Beyond a page no old row stays visible to blit, and without an old top there is no distance to
  // trust, so everything is repainted.
  if (std::abs(oldTop - Number) > fullPageRowCount_ || oldTop < 0) {
    Invalidate();
    return;
  }
  const bool hadFocusRow = !(oldFocus.Top == -1 && oldFocus.Bottom == -1);
  RECT old{oldFocus.Left, oldFocus.Top, oldFocus.Right, oldFocus.Bottom};
  // The focused row's look must not travel with the blitted pixels.
  if (hadFocusRow) ValidateRect(wnd, &old);
  TRect area;
  GetRowsScrollRect(area);
  RECT r{area.Left, area.Top, area.Right, area.Bottom};
  ktscroll::InPaintLock(
      this, [&] { ScrollWindowEx(wnd, 0, pixels, &r, &r, nullptr, nullptr, SW_INVALIDATE); });
  // The blit has brought another row to this place, and the rectangle was validated above, so it
  // must be painted again.
  if (hadFocusRow) InvalidateRect(wnd, &old, FALSE);
  TRect now;
  GetNodeRect(focusedNode_, now);
  // The focused row is drawn afresh at its new place; top and bottom both at -1 mean it has no
  // rectangle.
  if (!(now.Top == -1 && now.Bottom == -1)) InvalidateRectOf(now);
}

void TCustomktTreeList::SetLeftCoord(int Value) {
  const TktTreeListBracket alive(this);
  CloseEditor();
  if (!alive) return;
  if (Value == leftCoord_) return;
  const TRect scrolling = GetScrollingRect();
  const int visible = scrolling.Width();
  // The lower bound is applied last, so columns narrower than the view give 0. A width of 500 with
  // 200 visible limits the value to 300.
  Value = std::max(std::min(Value, GetScrollingWidth() - visible), 0);
  if (Value == leftCoord_) return;
  // Positive when scrolling back to the left, which moves the picture to the right.
  const int distance = leftCoord_ - Value;
  leftCoord_ = Value;
  UpdateScrollBars();
  if (recalcNesting_ == 0 && HandleAllocated()) {
    // The footer and the fixed bands do not move with the columns.
    if (showFooter_ || std::abs(distance) > visible || GetFixedLeftBandIndex() >= 0 ||
        GetFixedRightBandIndex() >= 0) {
      Invalidate();
    } else {
      const HWND wnd = WindowHandle();
      RECT r{scrolling.Left, scrolling.Top, scrolling.Right, scrolling.Bottom};
      ktscroll::InPaintLock(
          this, [&] { ScrollWindowEx(wnd, distance, 0, &r, &r, nullptr, nullptr, SW_INVALIDATE); });
    }
  }
  // Called after the position, bars and picture are done, and also without a window.
  DoChangeLeftCoord();
}

void TCustomktTreeList::ClampScrollPositions() {
  const int count = GetDisplayedCount();
  CalcVisibleRowCounts();
  const int top = GetTopVisibleNumber();
  if (top >= 0 && top + fullPageRowCount_ > count) {
    // Of 20 rows with 8 on a page, a top of 15 is lowered to 12, so the last page is full again.
    const int lowered = std::max(count - fullPageRowCount_, 0);
    if (lowered != top) {
      const TktTreeListBracket alive(this);
      SetTopVisibleNumber(lowered);
      if (!alive) return;
    }
  }
  const int width = GetScrollingWidth();
  const int visible = GetScrollingRect().Width();
  // Narrower columns can leave a gap on the right; the position is pulled back until the right
  // ends meet. It is written directly, so the editor is not closed and DoChangeLeftCoord is not
  // called, unlike in the branch below.
  if (width > visible && leftCoord_ + visible > width) {
    leftCoord_ = width - visible;
    UpdateHorzScrollBar();
    if (HandleAllocated()) Invalidate();
  } else if (width <= visible && leftCoord_ != 0) {
    SetLeftCoord(0);
  }
}

// --- the scroll bars ----------------------------------------------------------------------------

void TCustomktTreeList::UpdateScrollBars() {
  if (!HandleAllocated()) {
    // The row counts are needed for scrolling even before a window exists.
    CalcVisibleRowCounts();
    return;
  }
  // Showing one bar takes room from the other, so each is worked out twice.
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
}

void TCustomktTreeList::UpdateVertScrollBar() {
  // Comes before the early return, so the row counts are refreshed even when the control has no
  // vertical bar.
  CalcVisibleRowCounts();
  if (!HasVertScrollBar() || !HandleAllocated()) return;
  int min = 0, max = 0, page = 0, pos = 0;
  GetVScrollInfo(min, max, page, pos);
  const SCROLLINFO wanted = ktscroll::Normalized(min, max, page, pos);
  SCROLLINFO current{};
  current.cbSize = sizeof(current);
  current.fMask = SIF_ALL;
  // If the bar cannot be read, the zeroed values differ from the wanted page, which is at least 1,
  // so the bar is set.
  if (!GetFlatScrollInfo(SB_VERT, current)) current = SCROLLINFO{};
  if (current.nMin == wanted.nMin && current.nMax == wanted.nMax && current.nPage == wanted.nPage &&
      current.nPos == wanted.nPos)
    return;
  ktscroll::InPaintLock(this, [&] { SetFlatScrollInfo(SB_VERT, wanted, true); });
}

void TCustomktTreeList::UpdateHorzScrollBar() {
  if (!HasHorzScrollBar() || !HandleAllocated()) return;
  const int width = GetScrollingWidth();
  const int visible = GetScrollingRect().Width();
  // With 500 pixels of columns and 200 visible the range is 0 to 499 and the last position 300,
  // the same limit as in SetLeftCoord.
  const SCROLLINFO wanted =
      ktscroll::Normalized(0, visible >= width ? 0 : width - 1, visible, leftCoord_);
  SCROLLINFO current{};
  current.cbSize = sizeof(current);
  current.fMask = SIF_ALL;
  if (!GetFlatScrollInfo(SB_HORZ, current)) current = SCROLLINFO{};
  if (current.nMin == wanted.nMin && current.nMax == wanted.nMax && current.nPage == wanted.nPage &&
      current.nPos == wanted.nPos)
    return;
  ktscroll::InPaintLock(this, [&] { SetFlatScrollInfo(SB_HORZ, wanted, true); });
}

void TCustomktTreeList::FitScrollBarStyle() {
  if (!HandleAllocated() || HidesScrollCorner()) return;
  const HWND wnd = WindowHandle();
  const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
  const LONG_PTR both = WS_VSCROLL | WS_HSCROLL;
  // Matters only with both bars present: each may be needed just because the other takes its room.
  if ((style & both) != both) return;
  // The room the rows and columns get once neither bar takes any.
  TktTreeListDrawInfo d;
  CalcAreas(d);
  // Ten rows of 20 pixels do not fit in 190, but with a 17-pixel bar gone there are 207 and they
  // do.
  const int height = d.rows.Height() + GetSystemMetrics(SM_CYHSCROLL);
  const int width = GetScrollingRect().Width() + GetSystemMetrics(SM_CXVSCROLL);
  int rows = 0, full = 0;
  CalcRowsOnPage(topVisibleNode_, height, rows, full);
  if (full < GetDisplayedCount() || GetScrollingWidth() > width) return;
  SetWindowLongPtrA(wnd, GWL_STYLE, style & ~both);
  // Windows caches the frame, so the changed style takes effect only with SWP_FRAMECHANGED.
  SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- the scroll messages -----------------------------------------------------------------------

void TCustomktTreeList::WMVScroll(TWMVScroll& Message) {
  const TktTreeListBracket alive(this);
  // Taking the focus can fail or run code that destroys the control; in both cases nothing is
  // scrolled.
  if (!AcquireFocus() || !alive) return;
  const int code = Message.ScrollCode();
  // Leaves out SB_ENDSCROLL, which follows SB_BOTTOM and carries no position.
  if (code < SB_LINEUP || code > SB_BOTTOM) return;
  const int top = std::max(GetTopVisibleNumber(), 0);
  const int count = GetDisplayedCount();
  // The cases may step outside the rows: SetTopVisibleNumber raises -1 to 0 and turns the row
  // count into the top of the last page.
  int number = top;
  switch (code) {
    case SB_LINEUP:
      number = top - 1;
      break;
    case SB_LINEDOWN:
      number = top + 1;
      break;
    case SB_PAGEUP:
      number = top - fullPageRowCount_;
      break;
    case SB_PAGEDOWN:
      number = top + fullPageRowCount_;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      number = std::clamp(Message.Pos(), 0, count);
      break;
    case SB_TOP:
      number = 0;
      break;
    default:  // SB_BOTTOM
      number = count;
      break;
  }
  SetTopVisibleNumber(number);
}

void TCustomktTreeList::WMHScroll(TWMHScroll& Message) {
  const TktTreeListBracket alive(this);
  if (!AcquireFocus() || !alive || GetVisibleColumnCount() == 0) return;
  const int code = Message.ScrollCode();
  if (code < SB_LINEUP || code > SB_BOTTOM) return;
  const int width = GetScrollingWidth();
  const int visible = GetScrollingRect().Width();
  int coord = leftCoord_;
  switch (code) {
    case SB_LINEUP:
      coord = leftCoord_ - metrics_.horzLineStep;
      break;
    case SB_LINEDOWN:
      coord = leftCoord_ + metrics_.horzLineStep;
      break;
    case SB_PAGEUP:
      coord = leftCoord_ - visible;
      break;
    case SB_PAGEDOWN:
      coord = leftCoord_ + visible;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      const int track = Message.Pos();
      // Positions out of range go to the ends, where SetLeftCoord limits them: with 500 pixels and
      // 200 visible, a track of 299 gives 300, the exact right end. Elsewhere the position is
      // rounded down to a multiple of 4, so 102 gives 100 and 103 gives 104, and a drag within one
      // step moves nothing.
      if (track <= 0)
        coord = 0;
      else if (track >= width)
        coord = width;
      else if (visible + track + 1 >= width)
        coord = track + 1;  // the right end is reached exactly
      else
        coord = (track + 1) / 4 * 4;
      break;
    }
    case SB_TOP:
      coord = 0;
      break;
    default:  // SB_BOTTOM
      coord = width;
      break;
  }
  SetLeftCoord(coord);
}

}  // namespace kt
