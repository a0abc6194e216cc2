/*
 * Runs a mouse drag of a dockable window as a modal message loop, beside a few helpers for capture
 * loops and screen outlines. Start measures the floating form and each candidate dock once into
 * records_, then Loop turns input into MoveStep calls that choose target_ and outline_ from those
 * records. A smooth drag applies each step to the window at once; otherwise an inverted frame is
 * drawn over the locked desktop and ApplyDragPosition waits for the drop. Finish has to follow
 * Start even after an exception, because it gives back the capture, the desktop lock and the marks
 * left on the origin dock.
 */
#include "BarDragLoop.h"

#include <algorithm>
#include <cstdlib>

#include "BarCommon.h"
#include "BarDockableWindow.h"
#include "BarFloatingWindowParent.h"

namespace {

// One pointer per thread, since each thread pumps its own messages. Run keeps the previous value
// in outer_, so that a drag started inside another can hand it back.
thread_local TBarDragLoop* runningLoop = nullptr;

// Value * Grab / Far; a window one pixel wide or high has no far side.
int Scaled(int Value, int Grab, int Far) { return Far > 0 ? MulDiv(Value, Grab, Far) : 0; }

// Both sides must agree: the dock has to allow dragging and the window has to list the dock's
// position.
bool CanDockTo(TBarCustomDockableWindow* Window, TBarDock* Dock) {
  return Dock->AllowDrag() && Window->DockableTo().Contains(Dock->Position());
}

// The comparisons are strict, so rectangles that merely share an edge do not intersect, and
// neither does an empty one with its surroundings.
bool Intersect(const TRect& A, const TRect& B) {
  return std::max(A.Left, B.Left) < std::min(A.Right, B.Right) &&
         std::max(A.Top, B.Top) < std::min(A.Bottom, B.Bottom);
}

TRect Offset(const TRect& R, int DX, int DY) {
  return TRect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY);
}

}  // namespace

TRect ScreenBoundsOf(HWND Wnd) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  return r;
}

HDC LockDesktop() {
  HWND desktop = GetDesktopWindow();
  LockWindowUpdate(desktop);
  // DCX_LOCKWINDOWUPDATE lets this context draw although the desktop was locked just before; an
  // ordinary one would have its output suppressed.
  return GetDCEx(desktop, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
}

void UnlockDesktop(HDC DC) {
  if (DC) ReleaseDC(GetDesktopWindow(), DC);
  LockWindowUpdate(nullptr);
}

TPoint LoopCursorPos() {
  POINT p{};
  BarSystemQueries().GetCursorPos(&p);
  return p;
}

TBarLoopInput NextLoopInput(HWND Wnd, MSG& Msg) {
  // The capture is tested before each wait because a dispatched message may have moved it
  // elsewhere. The filter in GetMessageA is null, so messages for the thread's other windows come
  // through here too.
  while (GetCapture() == Wnd) {
    const BOOL got = GetMessageA(&Msg, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageA has already taken the quit message off the queue; posting it again lets the
      // enclosing message loop end as well.
      PostQuitMessage(static_cast<int>(Msg.wParam));
      return liEnd;
    }
    if (got == -1) return liEnd;
    switch (Msg.message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
        return liKey;
      case WM_MOUSEMOVE:
        return liMouseMove;
      case WM_LBUTTONDOWN:
      // The second press of a quick pair arrives as a double-click in window classes that ask for
      // those, so it has to cancel like a plain press.
      case WM_LBUTTONDBLCLK:
        return liCancel;
      case WM_LBUTTONUP:
        return liDrop;
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
      case WM_MBUTTONDBLCLK:
        break;
      default:
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
  }
  return liEnd;
}

// ---------------------------------------------------------------------------
// The rules

void TBarDragLoop::CollectDocks(TBarCustomDockableWindow* Window, std::vector<TBarDock*>& Docks) {
  // The current dock goes in first because MoveStep takes the first record that is near and
  // accepts; where docks lie close together the window prefers to stay where it is.
  if (TBarDock* current = Window->CurrentDock(); current && CanDockTo(Window, current))
    Docks.push_back(current);
  if (TCustomForm* form = TBarCustomDockableWindow::ParentFormOf(Window))
    CollectDocksIn(Window, form, Docks);
}

void TBarDragLoop::CollectDocksIn(TBarCustomDockableWindow* Window, TControl* Control,
                                  std::vector<TBarDock*>& Docks) {
  // The dragged window and its contents are left out, as it cannot be docked inside itself. A
  // hidden control ends the descent, so docks below it are not offered either.
  auto* control = dynamic_cast<TWinControl*>(Control);
  if (!control || control == Window || Window->ContainsControl(control) || !control->Showing())
    return;
  // Child docks are visited by position, top, bottom, left and then right, and the other children
  // after them. This order decides which of two nearby docks MoveStep tries first.
  for (TBarDockPosition position : {dpTop, dpBottom, dpLeft, dpRight})
    for (int i = 0; i < control->ControlCount(); ++i)
      if (auto* dock = dynamic_cast<TBarDock*>(control->Controls(i));
          dock && dock->Position() == position)
        CollectDocksIn(Window, dock, Docks);
  for (int i = 0; i < control->ControlCount(); ++i)
    if (TControl* child = control->Controls(i); !Is<TBarDock>(child))
      CollectDocksIn(Window, child, Docks);
  auto* dock = dynamic_cast<TBarDock*>(control);
  // The search for duplicates matters for the current dock, which CollectDocks may have added
  // before the walk reaches it.
  if (dock && CanDockTo(Window, dock) && std::find(Docks.begin(), Docks.end(), dock) == Docks.end())
    Docks.push_back(dock);
}

TRect TBarDragLoop::OutlineFor(const TBarDragDockRecord* Record, const TPoint& Cursor,
                               const TBarDragGrab& Grab) {
  if (!Record) return TRect();
  const TPoint s = Record->Size;
  // The grab point keeps its relative place when the size changes. Pressed at X 30 of a window 100
  // wide (Far 99), a record 200 wide gives 199 * 30 / 99 = 60, so the left edge lies 60 pixels
  // left of the cursor.
  const int left = Cursor.X - Scaled(s.X - 1, Grab.Grab.X, Grab.Far.X);
  const int top = Cursor.Y - Scaled(s.Y - 1, Grab.Grab.Y, Grab.Far.Y);
  return Bounds(left, top, s.X, s.Y);
}

bool TBarDragLoop::NearDock(const TBarDragDockRecord& Record, const TPoint& Cursor,
                            const TBarDragGrab& Grab) {
  const TRect& d = Record.ScreenRect;
  const TRect r(d.Left - 3, d.Top - 3, d.Right + 3, d.Bottom + 3);
  // The 25 pixels of slack shift with the grab point. For a dock from X 0 to 100, a window held at
  // its left end docks with the cursor from -28 to 102, one held at its right end from -3 to 127.
  const int dx = Scaled(25, Grab.Grab.X, Grab.Far.X);
  const int dy = Scaled(25, Grab.Grab.Y, Grab.Far.Y);
  if (Cursor.X < r.Left + dx - 25 || Cursor.X >= r.Right + dx) return false;
  const bool vertical =
      Record.Dock && (Record.Dock->Position() == dpLeft || Record.Dock->Position() == dpRight);
  // Along a left or right dock the slack does not count: the cursor has to be level with the dock,
  // give or take the three pixels.
  if (vertical && (Cursor.Y < r.Top || Cursor.Y >= r.Bottom)) return false;
  if (Cursor.Y < r.Top + dy - 25 || Cursor.Y >= r.Bottom + dy) return false;
  // A near cursor is not enough; the window at the size it would have in this dock must overlap
  // the dock as well.
  return Intersect(OutlineFor(&Record, Cursor, Grab), r);
}

// Walks the rows with y as the running edge. With one ordinary row 40 thick, offsets below 10 give
// row 0 with Between set, 10 to 29 join row 0, and from 30 on the result is row 1 without Between,
// which is the index past the last row.
void TBarDragLoop::RowFromOffset(const std::vector<DWORD>& Rows, int Offset, bool DraggedFullSize,
                                 int& Row, bool& Between) {
  int y = 0;
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const int thickness = static_cast<int>(Rows[i] & 0xFFFF);
    // A row without thickness takes no space and cannot be hit, but its index still counts, so Row
    // stays a valid row number of the dock.
    if (thickness == 0) continue;
    const bool fullSize = (Rows[i] & kDragRowFullSize) != 0;
    // The outer parts of a row mean a new row next to it, the middle joins
    // it; a row holding a full-size window is never joined.
    const int d = DraggedFullSize || fullSize ? thickness / 2 : thickness / 4;
    Row = static_cast<int>(i);
    Between = true;
    // Past the middle of one row the next row's test decides: the outer part at the end of row 0
    // comes out as row 1 with Between set, the same answer as the first part of row 1.
    if (Offset < y + d) return;
    y += thickness;
    Between = false;
    if (!fullSize && Offset < y - d) return;
  }
  Row = static_cast<int>(Rows.size());
  Between = false;
}

// ---------------------------------------------------------------------------
// The loop

TBarDragLoop::TBarDragLoop(TBarCustomDockableWindow* Window, const TPoint& Press)
    : window_(Window), press_(Press) {}

TBarDragLoop* TBarDragLoop::Running() { return runningLoop; }

// Does nothing for a window without a handle, as there would be nothing to capture the mouse with.
// Start is inside the try block because it may already have locked the desktop or marked the dock
// when it throws.
void TBarDragLoop::Run() {
  if (!window_->HandleAllocated()) return;
  outer_ = runningLoop;
  runningLoop = this;
  try {
    Start();
    Loop();
  } catch (...) {
    Finish(false);
    runningLoop = outer_;
    throw;
  }
  Finish(true);
  runningLoop = outer_;
}

TPoint TBarDragLoop::FloatingBorder() const {
  TPoint border;
  window_->GetFloatingBorderSize(border);
  return border;
}

// A docked outline is one pixel thick; a floating one is as thick as the floating border. The
// frame must be erased with the thickness it was drawn with, so the old target has to be
// remembered along with the old outline.
SIZE TBarDragLoop::FrameSize(TBarDock* Target) const {
  if (Target) return SIZE{1, 1};
  const TPoint b = FloatingBorder();
  return SIZE{b.X, b.Y};
}

HWND TBarDragLoop::MovedWindow() const {
  TWinControl* parent = window_->Parent();
  if (window_->Floating() && parent && parent->HandleAllocated()) return parent->WindowHandle();
  return window_->WindowHandle();
}

void TBarDragLoop::AddRecord(TBarDock* Dock) {
  TBarDragDockRecord record;
  record.Dock = Dock;
  TPoint size;
  // The floating size is the content plus the frame: content of 100 by 30 with borders of 4 and a
  // caption of 17 gives 108 by 55.
  if (!Dock) {
    window_->ComputeSizeFor(false, size, nullptr, true);
    const TPoint b = FloatingBorder();
    size.X += 2 * b.X;
    size.Y += 2 * b.Y + (window_->ShowCaption() ? GetSystemMetrics(SM_CYSMCAPTION) : 0);
  } else {
    if (Dock->HandleAllocated()) record.ScreenRect = ScreenBoundsOf(Dock->WindowHandle());
    // In its current dock the window already has its real outer size, so nothing is computed.
    if (Dock == window_->CurrentDock()) {
      size = TPoint(window_->Width(), window_->Height());
    } else {
      // The docked frame there: two pixels on every side and the handle.
      window_->ComputeSizeFor(false, size, Dock, false);
      size.X += 4;
      size.Y += 4;
      (Dock->Vertical() ? size.Y : size.X) += window_->DragHandleSize();
    }
    const int last = Dock->LastRowIndex(true);
    for (int row = 0; row <= last; ++row) {
      bool fullSize = false;
      const int thickness = Dock->RowThickness(row, fullSize);
      // The mask keeps the thickness out of the flag bit above it. A row 26 thick that holds a
      // full-size window is stored as 0x1001A.
      record.Rows.push_back((static_cast<DWORD>(thickness) & 0xFFFF) |
                            (fullSize ? kDragRowFullSize : 0));
    }
  }
  record.Size = size;
  records_.push_back(std::move(record));
}

// The pointer leads into records_, so it holds only as long as no record is added; Start adds them
// before the first MoveStep.
const TBarDragDockRecord* TBarDragLoop::RecordOf(TBarDock* Dock) const {
  for (const TBarDragDockRecord& r : records_)
    if (r.Dock == Dock) return &r;
  return nullptr;
}

void TBarDragLoop::Start() {
  // 1.
  originDock_ = window_->CurrentDock();
  originRow_ = window_->DockRow();
  originPos_ = window_->DockPos();
  if (originDock_) {
    // The flags are cleared before RelayoutRows so that draggedRowOverflows_, read right after it,
    // speaks of this layout and not of an earlier one. Sliding within the row is considered only
    // when it comes back set.
    originDock_->dragged_ = window_;
    originDock_->slideInRow_ = false;
    originDock_->draggedRowOverflows_ = false;
    originDock_->commitPositions_ = true;
    originDock_->RelayoutRows();
    vertical_ = originDock_->Vertical();
    slideCandidate_ = originDock_->draggedRowOverflows_;
  }
  // 2.
  smooth_ = window_->SmoothDrag();
  window_->dragging_ = smooth_;
  // 3.
  const TRect moved = ScreenBoundsOf(MovedWindow());
  const TPoint at = window_->ClientToScreen(press_);
  // Measured from the outer corner, so frame and caption count. With the moving window at X 200
  // and 120 wide, a press at screen X 230 gives Grab 30 and Far 119.
  grab_.Grab = TPoint(at.X - moved.Left, at.Y - moved.Top);
  grab_.Far = TPoint(moved.Width() - 1, moved.Height() - 1);
  ctrl_ = GetKeyState(VK_CONTROL) < 0;
  cannotFloat_ = window_->DockMode() != dmCanFloat;
  // 4.
  if (window_->DockMode() == dmCannotFloatOrChangeDocks) {
    if (originDock_) candidates_.push_back(originDock_);
  } else {
    CollectDocks(window_, candidates_);
  }
  for (TBarDock* dock : candidates_) dock->FreezePositions();
  // 5. Every size is computed once here; the steps only compare rectangles.
  AddRecord(nullptr);
  for (TBarDock* dock : candidates_) AddRecord(dock);
  // 6.
  PumpPaintMessages();
  startCursor_ = GetCursor();
  // The frame is erased by inverting the same pixels again, so they must not change in between.
  // That is why pending paints are handled before the lock is taken.
  if (!smooth_) desktopDC_ = LockDesktop();
  // 7.
  SetCapture(window_->WindowHandle());
  captured_ = true;
  // The first step looks for docks only if the window is docked already. A floating window pressed
  // close to a dock therefore does not jump into it before the mouse has moved.
  searchDocks_ = window_->Docked();
  target_ = nullptr;
  outline_ = TRect();
  start_ = last_ = LoopCursorPos();
  MoveStep();
  searchDocks_ = true;
}

void TBarDragLoop::Loop() {
  HWND wnd = window_->WindowHandle();
  for (;;) {
    MSG msg;
    switch (NextLoopInput(wnd, msg)) {
      case liKey:
        if (msg.wParam == VK_CONTROL) {
          const bool held = msg.message == WM_KEYDOWN;
          // A held key repeats its key-down message; only a real change of Ctrl is worth a step.
          if (held != ctrl_) {
            ctrl_ = held;
            MoveStep();
          }
        } else if (msg.wParam == VK_ESCAPE) {
          return;
        }
        break;
      case liMouseMove: {
        const TPoint pos = CurrentMessagePos();
        // Windows also sends mouse move messages when the cursor has not moved, so the position is
        // compared with the last one handled.
        if (pos != last_) {
          MoveStep();
          last_ = pos;
        }
        break;
      }
      case liDrop:
        // The other ways out of the loop leave dropped_ false, and Finish then applies no
        // position.
        dropped_ = true;
        return;
      case liCancel:
      case liEnd:
        return;
    }
  }
}

void TBarDragLoop::Finish(bool Normal) {
  HWND wnd = window_->HandleAllocated() ? window_->WindowHandle() : nullptr;
  // Released only while this window still owns the capture; otherwise it would be taken from
  // whoever has it now.
  if (captured_ && wnd && GetCapture() == wnd) ReleaseCapture();
  captured_ = false;
  if (desktopDC_) {
    // Inverting the last frame once more removes it from the screen. It has to happen before the
    // desktop context is released.
    if (!outline_.IsEmpty())
      InvertHalftoneFrame(desktopDC_, nullptr, outline_.Ptr(), SIZE{0, 0}, FrameSize(target_));
    UnlockDesktop(desktopDC_);
    desktopDC_ = nullptr;
  }
  window_->dragging_ = false;
  SetCursor(startCursor_);
  auto settle = [this] {
    // Smooth steps do not commit the places they show, so that windows
    // pushed aside go back when the dragged one moves on; what is shown at
    // the end stays.
    if (smooth_ && window_->Docked()) {
      TBarDock* dock = window_->CurrentDock();
      dock->LockRelayout();
      try {
        dock->FreezePositions();
      } catch (...) {
        dock->UnlockRelayout();
        throw;
      }
      dock->UnlockRelayout();
    }
    if (window_->UseLastDock() && window_->Docked()) window_->SetLastDock(window_->CurrentDock());
    FreeUnusedFloatingParent();
  };
  auto clearDragged = [this] {
    if (originDock_ && originDock_->dragged_ == window_) originDock_->dragged_ = nullptr;
    // A window that ends up floating gets back the row and position it started with, so docks it
    // merely passed through leave no trace in them.
    if (!window_->Docked()) {
      window_->SetDockRow(originRow_);
      window_->SetDockPos(originPos_);
    }
  };
  if (!Normal) {
    // The exception that ended the drag is the one that passes on.
    try {
      settle();
    } catch (...) {
    }
    clearDragged();
    return;
  }
  try {
    // An empty outline means there is no place to go, so the drop is ignored. The desktop is
    // unlocked by now, which the repaint in ApplyDragPosition needs.
    if (dropped_ && !outline_.IsEmpty()) ApplyDragPosition();
    settle();
  } catch (...) {
    clearDragged();
    throw;
  }
  clearDragged();
}

void TBarDragLoop::MoveStep() {
  // 1.
  const TRect oldOutline = outline_;
  TBarDock* oldTarget = target_;
  TPoint cursor = LoopCursorPos();
  // 2.
  TBarDock* current = window_->CurrentDock();
  target_ = nullptr;
  // Once sliding in a row has begun, the dock stays the target wherever the cursor goes, even with
  // Ctrl held.
  if (current && current->slideInRow_) {
    target_ = current;
  } else if (searchDocks_ && !ctrl_) {
    // Record 0 is the floating form, so docks start at 1. The first near dock that accepts wins;
    // holding Ctrl skips the search and the window floats.
    for (std::size_t i = 1; i < records_.size(); ++i) {
      const TBarDragDockRecord& record = records_[i];
      if (!NearDock(record, cursor, grab_)) continue;
      // A dock that refuses is left out for this step only.
      bool accept = true;
      if (record.Dock->OnRequestDock) record.Dock->OnRequestDock(record.Dock, window_, accept);
      if (accept) {
        target_ = record.Dock;
        break;
      }
    }
  }
  // 3.
  if (!target_) {
    const TRect work = MonitorRectAtPoint(cursor, true);
    // Right and bottom are exclusive, hence the minus one. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp requires.
    cursor.X = std::clamp<LONG>(cursor.X, work.Left, std::max(work.Left, work.Right - 1));
    cursor.Y = std::clamp<LONG>(cursor.Y, work.Top, std::max(work.Top, work.Bottom - 1));
  }
  cursor_ = cursor;
  // 4.
  outline_ = OutlineFor(target_ ? RecordOf(target_) : &records_.front(), cursor, grab_);
  // 5.
  if (!target_) KeepOutlineReachable(cursor);
  // 6.
  if (!cannotFloat_ || target_) {
    TBarDock* dock = window_->CurrentDock();
    if (dock && dock->slideInRow_)
      SetCursor(LoadCursorA(nullptr, dock->Vertical() ? IDC_SIZENS : IDC_SIZEWE));
    else
      SetCursor(startCursor_);
  } else {
    // The empty outline also stops the smooth branch below and a later drop from moving the
    // window.
    outline_ = TRect();
    SetCursor(LoadCursorA(nullptr, IDC_NO));
  }
  // 7.
  if (!smooth_) {
    // The thickness depends only on whether there is a target, so comparing that and the rectangle
    // is enough to tell whether the frame has to be redrawn.
    if (desktopDC_ && (outline_ != oldOutline || (target_ == nullptr) != (oldTarget == nullptr)))
      InvertHalftoneFrame(desktopDC_, outline_.IsEmpty() ? nullptr : outline_.Ptr(),
                          oldOutline.IsEmpty() ? nullptr : oldOutline.Ptr(), FrameSize(target_),
                          FrameSize(oldTarget));
  } else if (!outline_.IsEmpty()) {
    ApplyDragPosition();
  }
}

void TBarDragLoop::KeepOutlineReachable(const TPoint& Cursor) {
  const TRect work = MonitorRectAtPoint(Cursor, true);
  const TPoint b = FloatingBorder();
  // With a work area starting at X 0 and a border of 4, inner starts at 8. An outline whose right
  // edge is at -20 is moved right by 28, so its edge ends at 8.
  const TRect inner(work.Left + b.X + 4, work.Top + b.Y + 4, work.Right - b.X - 4,
                    work.Bottom - b.Y - 4);
  int dx = 0, dy = 0;
  if (outline_.Bottom <= inner.Top)
    dy = inner.Top - outline_.Bottom;
  else if (outline_.Top >= inner.Bottom)
    dy = inner.Bottom - outline_.Top;
  if (outline_.Right <= inner.Left)
    dx = inner.Left - outline_.Right;
  else if (outline_.Left >= inner.Right)
    dx = inner.Right - outline_.Left;
  outline_ = Offset(outline_, dx, dy);
  // A few pixels of the caption stay below the top of the work area.
  const int highest = work.Top - (b.Y + GetSystemMetrics(SM_CYSMCAPTION)) + 4;
  if (outline_.Top < highest) outline_ = Offset(outline_, 0, highest - outline_.Top);
}

void TBarDragLoop::ApplyDragPosition() {
  if (target_) {
    TBarDock* dock = target_;
    const TBarDragDockRecord* record = RecordOf(dock);
    // Rows and positions count from the dock's own corner, so the screen outline is moved into the
    // dock's coordinates.
    const TRect r = Offset(outline_, -record->ScreenRect.Left, -record->ScreenRect.Top);
    const bool vertical = dock->Vertical();
    int row = window_->DockRow();
    bool between = false;
    if (!dock->slideInRow_) {
      // The middle of the outline across the dock picks the row. While the window slides, this is
      // skipped and it keeps its row.
      RowFromOffset(record->Rows, vertical ? (r.Left + r.Right) / 2 : (r.Top + r.Bottom) / 2,
                    window_->FullSize(), row, between);
      if (between) slideCandidate_ = false;
    }
    if (slideCandidate_) {
      // Along its own row, far enough: the window only slides in the row.
      if (dock != originDock_ || row != originRow_) {
        slideCandidate_ = false;
      } else if (std::abs(vertical_ ? cursor_.Y - start_.Y : cursor_.X - start_.X) >= 10) {
        // From 10 pixels along the row the candidate turns into a slide; MoveStep then holds the
        // window to this dock. A change of dock or row before that rules sliding out for the rest
        // of the drag.
        slideCandidate_ = false;
        dock->slideInRow_ = true;
        SetCursor(LoadCursorA(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE));
      }
    }
    // One layout for the whole change, with the window's wish for a row of
    // its own.
    bool locked = true;
    dock->LockRelayout();
    try {
      window_->SetDockRow(row);
      window_->SetDockPos(vertical ? r.Top : r.Left);
      window_->SetParent(dock);
      if (!smooth_) dock->commitPositions_ = true;
      window_->newRow_ = between;
      dock->layoutPending_ = true;
      // Cleared before the unlock, not after: if the layout run by UnlockRelayout throws, the
      // handler must not unlock a second time.
      locked = false;
      dock->UnlockRelayout();
    } catch (...) {
      window_->newRow_ = false;
      if (locked) dock->UnlockRelayout();
      throw;
    }
    window_->newRow_ = false;
  } else {
    slideCandidate_ = false;
    Float(outline_.TopLeft());
  }
  if (window_->HandleAllocated())
    RedrawWindow(window_->WindowHandle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TBarDragLoop::Float(const TPoint& TopLeft) {
  window_->StoreFloatingPosition(TopLeft);
  window_->SetFloatingState(true);
  window_->KeepOnScreen(true);
}

void TBarDragLoop::FreeUnusedFloatingParent() {
  // A smooth drag keeps the floating window while the window docks, so that
  // it is reused when the window floats again.
  TBarFloatingWindowParent* host = window_->floatingParent_;
  if (!host || window_->Parent() == host) return;
  // The member is cleared before the host is freed, so code that runs during the destruction does
  // not find a pointer to it.
  window_->floatingParent_ = nullptr;
  host->Free();
}

// ---------------------------------------------------------------------------
// The window's entry

void TBarCustomDockableWindow::DragLoop(int X, int Y) {
  TBarDragLoop loop(this, TPoint(X, Y));
  loop.Run();
}
