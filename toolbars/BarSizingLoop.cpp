/*
 * Resizes a floating window while the user drags one of its edges. Run works out the size limits,
 * takes the capture and enters Loop, which passes mouse moves to SizingMoveStep until a drop,
 * Escape or another end; Finish then gives back what Run took. In smooth mode each step goes
 * straight to ApplySize; otherwise only an outline moves on the locked desktop, and the size is
 * applied in Finish if the drag ended in a drop.
 */
#include "BarSizingLoop.h"

#include <algorithm>

#include "BarCommon.h"
#include "BarDockableWindow.h"
#include "BarDragLoop.h"

TBarSizingLoop::TBarSizingLoop(TBarCustomDockableWindow* Window, int Edge)
    : window_(Window), alive_(Window), edge_(Edge) {}

void TBarSizingLoop::Run() {
  if (!window_->Floating() || !window_->HandleAllocated()) return;
  parent_ = window_->Parent();
  if (!parent_ || !parent_->HandleAllocated()) return;
  // 1. The limits are for the client area; the frame comes on top.
  window_->GetFloatingSizeLimits(minWidth_, minHeight_, maxWidth_, maxHeight_);
  const TRect outer = ScreenBoundsOf(parent_->WindowHandle());
  // The difference between the floating parent and the window is the frame: an outer width of 206
  // around a window of 200 adds 6 to the limits.
  const int frameX = outer.Width() - window_->Width();
  const int frameY = outer.Height() - window_->Height();
  minWidth_ += frameX;
  minHeight_ += frameY;
  // A maximum of 0 means no limit, so it must stay 0.
  if (maxWidth_ > 0) maxWidth_ += frameX;
  if (maxHeight_ > 0) maxHeight_ += frameY;
  smooth_ = window_->SmoothDrag();
  // 2.
  window_->SizingStarted(edge_);
  try {
    // Pending paints are handled before the desktop is locked for the outline.
    PumpPaintMessages();
    if (!smooth_) desktopDC_ = LockDesktop();
    // 3.
    SetCapture(window_->WindowHandle());
    captured_ = true;
    // The clip rectangle covers just the primary screen, so it is used only with a single monitor.
    if ((window_->SizingOptions() & 2) && GetSystemMetrics(SM_CMONITORS) <= 1) {
      clipped_ = GetClipCursor(&oldClip_) != FALSE;
      RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      ClipCursor(&screen);
    }
    startBounds_ = newBounds_ = ScreenBoundsOf(parent_->WindowHandle());
    if (!smooth_) DrawOutline(&newBounds_, nullptr);
    start_ = last_ = LoopCursorPos();
    // 4.
    Loop();
  } catch (...) {
    // After a failure Finish should only clean up, not apply the size reached so far.
    dropped_ = false;
    Finish();
    if (alive_) window_->SizingEnded();
    throw;
  }
  try {
    Finish();
  } catch (...) {
    if (alive_) window_->SizingEnded();
    throw;
  }
  window_->SizingEnded();
}

void TBarSizingLoop::Loop() {
  HWND wnd = window_->WindowHandle();
  for (;;) {
    MSG msg;
    switch (NextLoopInput(wnd, msg)) {
      case liKey:
        if (msg.wParam == VK_ESCAPE) return;
        break;
      case liMouseMove:
        SizingMoveStep();
        break;
      case liDrop:
        dropped_ = true;
        return;
      case liCancel:
      case liEnd:
        return;
    }
  }
}

void TBarSizingLoop::Finish() {
  // 5.
  HWND wnd = alive_ && window_->HandleAllocated() ? window_->WindowHandle() : nullptr;
  // The capture may have gone to another window meanwhile; it is released only while it is still
  // ours.
  if (captured_ && wnd && GetCapture() == wnd) ReleaseCapture();
  captured_ = false;
  if (clipped_) {
    ClipCursor(&oldClip_);
    clipped_ = false;
  }
  if (desktopDC_) {
    // The outline is erased while the desktop DC is still valid, and the size is applied after the
    // unlock.
    if (outlineShown_) DrawOutline(nullptr, &newBounds_);
    UnlockDesktop(desktopDC_);
    desktopDC_ = nullptr;
  }
  if (!smooth_ && dropped_ && alive_) ApplySize();
}

void TBarSizingLoop::DrawOutline(const TRect* New, const TRect* Old) {
  // Smooth mode has no desktop DC and so no outline. A null New erases the old frame; a null Old
  // draws the first one.
  if (!desktopDC_) return;
  TPoint b;
  window_->GetFloatingBorderSize(b);
  const SIZE size{b.X, b.Y};
  InvertHalftoneFrame(desktopDC_, New ? New->Ptr() : nullptr, Old ? Old->Ptr() : nullptr, size,
                      size);
  outlineShown_ = New != nullptr;
}

void TBarSizingLoop::SizingMoveStep() {
  const TPoint cursor = LoopCursorPos();
  if (cursor == last_) return;
  last_ = cursor;
  const TRect previous = newBounds_;
  // Each step starts from the original bounds and the whole cursor travel, so overshoot past a
  // limit does not add up: from width 200 with minimum 150, a travel of -80 gives 150, and coming
  // back to -30 gives 170.
  TRect r = startBounds_;
  const bool left = SizesLeft(edge_), top = SizesTop(edge_);
  if (SizesHorizontally(edge_)) (left ? r.Left : r.Right) += cursor.X - start_.X;
  if (SizesVertically(edge_)) (top ? r.Top : r.Bottom) += cursor.Y - start_.Y;
  // The limits move the edge being dragged.
  auto limit = [](LONG& Near, LONG& Far, bool MoveNear, int Minimum, int Maximum) {
    int size = Far - Near;
    int wanted = std::max(size, Minimum);
    // Applied after the minimum, so the maximum wins if the two conflict.
    if (Maximum > 0) wanted = std::min(wanted, Maximum);
    if (wanted == size) return;
    if (MoveNear)
      Near = Far - wanted;
    else
      Far = Near + wanted;
  };
  limit(r.Left, r.Right, left, minWidth_, maxWidth_);
  limit(r.Top, r.Bottom, top, minHeight_, maxHeight_);
  window_->SizingTracked(r, startBounds_);
  newBounds_ = r;
  if (smooth_)
    ApplySize();
  else if (newBounds_ != previous)
    DrawOutline(&newBounds_, &previous);
}

void TBarSizingLoop::ApplySize() {
  // The lock spans both moves: the parent takes the new outer bounds first, then the window fills
  // the resulting client area. It is released on failure too, and before KeepOnScreen.
  window_->BeginSizeLock();
  try {
    window_->SizingCommitted();
    MoveOwn(window_, [&] {
      parent_->SetBounds(newBounds_.Left, newBounds_.Top, newBounds_.Width(), newBounds_.Height());
    });
    const TRect client = parent_->ClientRect();
    MoveOwn(window_, [&] { window_->SetBounds(0, 0, client.Width(), client.Height()); });
  } catch (...) {
    if (alive_) window_->EndSizeLock();
    throw;
  }
  window_->EndSizeLock();
  window_->KeepOnScreen(true);
}

void TBarCustomDockableWindow::SizingLoop(int Edge) {
  TBarSizingLoop loop(this, Edge);
  loop.Run();
}

// By default the caller's values stay as they are; an override sets client-area sizes, to which
// Run adds the frame.
void TBarCustomDockableWindow::GetFloatingSizeLimits(int& MinWidth, int& MinHeight, int& MaxWidth,
                                                     int& MaxHeight) {
  (void)MinWidth;
  (void)MinHeight;
  (void)MaxWidth;
  (void)MaxHeight;
}
