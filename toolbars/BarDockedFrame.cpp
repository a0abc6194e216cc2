// The frame of a docked window: two rings, the drag handle with its grip
// bars, the close button, and the dock's background behind the window.
#include <windowsx.h>

#include "BarCommon.h"
#include "BarDockableWindow.h"

namespace {

// The cross of the docked close button, rows of 8 pixels, bit 7 leftmost.
constexpr BYTE kCloseCross[8] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00, 0x00};

}  // namespace

// A null result sends both callers down their plain path: PaintDockedFrame uses the window's own
// colour, and EraseDockedBackground reports the message as not handled.
TBarDock* TBarCustomDockableWindow::BackgroundDock(bool OnToolbars) {
  if (!docked_ || !currentDock_ || !currentDock_->HasBackgroundToDraw()) return nullptr;
  if (OnToolbars && !currentDock_->BackgroundOnToolbars()) return nullptr;
  return currentDock_;
}

HPALETTE TBarCustomDockableWindow::GetPalette() {
  return docked_ && currentDock_ ? currentDock_->GetPalette() : nullptr;
}

// ---------------------------------------------------------------------------
// Painting

void TBarCustomDockableWindow::PaintDockedFrame(bool DrawToDC, HDC DC, HRGN Region) {
  // Ownership of the DC follows DrawToDC: a window DC fetched here is released at the end, while a
  // caller's DC is only restored and stays the caller's.
  if (!docked_ || !currentDock_ || !HandleAllocated()) return;
  HWND wnd = WindowHandle();
  if (!DrawToDC) {
    DC = GetWindowDC(wnd);
    ClipToFrameUpdate(wnd, DC, Region);
  }
  // The clip exclusions made below would otherwise stay in a caller's DC and block its later
  // drawing.
  const int saved = SaveDC(DC);
  RECT window;
  GetWindowRect(wnd, &window);
  RECT r{0, 0, window.right - window.left, window.bottom - window.top};
  // The frame never paints over the content.
  const TRect client = ClientRectInWindow(wnd);
  ExcludeClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));

  if (borderStyle_ == bsSingle)
    DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  else
    FrameRect(DC, &r, brush);
  // The second ring lies one pixel inside the first, so the frame is two pixels thick; the 2s in
  // the handle's coordinates below step over it.
  InflateRect(&r, -1, -1);
  TBarDock* background = BackgroundDock(true);
  if (background)
    background->DrawBackgroundAt(DC, background->ParentOriginIn(wnd, true), TRect(r));
  else
    FrameRect(DC, &r, brush);

  // The close button lies in the drag handle: without a handle there is no
  // room for it outside the content.
  const bool handle = currentDock_->AllowDrag();
  const bool vertical = currentDock_->Vertical();
  if (handle) {
    // End coordinate of the handle along the window, counted from the window's edge: a client
    // height of 22 gives 24, so the handle spans 2 to 24.
    const int length = (vertical ? client.Width() : client.Height()) + 2;
    const int size = DragHandleSize();
    if (dragHandleStyle_ != dhNone) {
      int start = 2, end = length;
      // The grips leave out the stretch taken by the close button: the right end in a vertical
      // dock, the top in any other. With a client width of 100 and a handle size of 15, length is
      // 102 and the bars end at 89.
      if (closeButtonWhenDocked_) {
        if (vertical)
          end = length - size + 2;
        else
          start = size;
      }
      int x = GripOffset() + 2;
      const int inset = dragHandleStyle_ == dhSingle ? 1 : 0;
      const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
      for (int i = dragHandleStyle_ == dhDouble ? 2 : 1; i > 0; --i, x += 3) {
        RECT bar = vertical ? RECT{start + inset, x, end - inset, x + 3}
                            : RECT{x, start + inset, x + 3, length - inset};
        DrawEdge(DC, &bar, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
        // DrawEdge gives this corner to the dark side; repainting it lets the bar's light long
        // edge run to its full length.
        if (vertical)
          SetPixelV(DC, end - inset - 1, x, highlight);
        else
          SetPixelV(DC, x, length - inset - 1, highlight);
        // Keeps the fill of the handle area, which comes after the bars, from painting over them.
        ExcludeClipRect(DC, bar.left, bar.top, bar.right, bar.bottom);
      }
    }
    // A dock background was already drawn over the whole interior, handle included. Without one
    // only the one-pixel ring was painted, so the handle still needs its colour.
    if (!background) {
      RECT area = vertical ? RECT{2, 2, length, size + 2} : RECT{2, 2, size + 2, length};
      FillRect(DC, &area, brush);
    }
  }
  // Has to follow the fill above, which would cover the button. The pressed look wins over the hot
  // one.
  if (handle && closeButtonWhenDocked_) {
    TRect button;
    DockedCloseRect(vertical, button);
    RECT b = button;
    if (closeButtonPressed_)
      DrawEdge(DC, &b, BDR_SUNKENOUTER, BF_RECT);
    else if (closeButtonHot_)
      DrawEdge(DC, &b, BDR_RAISEDINNER, BF_RECT);
    TRect glyph(button.Left + 2, button.Top + 2, button.Right - 2, button.Bottom - 2);
    if (closeButtonPressed_) OffsetRect(glyph.Ptr(), 1, 1);
    DrawMonoGlyph(DC, kCloseCross, glyph, true);
  }

  DeleteObject(brush);
  RestoreDC(DC, saved);
  if (!DrawToDC) ReleaseDC(wnd, DC);
}

void TBarCustomDockableWindow::RedrawDockedFrame() { PaintDockedFrame(false, nullptr, nullptr); }

void TBarCustomDockableWindow::PaintNow() {
  if (!HandleAllocated()) return;
  HWND wnd = WindowHandle();
  RECT client;
  ::GetClientRect(wnd, &client);
  HRGN rest = CreateRectRgnIndirect(&client);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(wnd, update, FALSE);
  // True when no part of the client area lies outside the update region. It is worked out before
  // the frame is redrawn, and the content is then left to the pending WM_PAINT.
  const bool allInvalid = CombineRgn(rest, rest, update, RGN_DIFF) == NULLREGION;
  DeleteObject(rest);
  DeleteObject(update);
  RedrawDockedFrame();
  if (allInvalid || IsRectEmpty(&client)) return;
  // The content is drawn aside and copied in one go, so the window never
  // shows its bare background while it moves.
  HDC dc = GetDC(wnd);
  HDC memDC = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memDC, bitmap);
  auto release = [&] {
    SelectObject(memDC, old);
    DeleteObject(bitmap);
    DeleteDC(memDC);
    ReleaseDC(wnd, dc);
  };
  try {
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memDC), reinterpret_cast<LPARAM>(memDC));
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(memDC), 0);
  } catch (...) {
    release();
    throw;
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, memDC, 0, 0, SRCCOPY);
  release();
  // The copied picture is current, so parts still marked invalid need no second painting.
  ValidateRect(wnd, nullptr);
}

bool TBarCustomDockableWindow::EraseDockedBackground(TMessage& Message) {
  TBarDock* dock = BackgroundDock(true);
  if (!dock) return false;
  dock->DrawBackgroundAt(reinterpret_cast<HDC>(Message.WParam),
                         dock->ParentOriginIn(WindowHandle(), false), ClientRect());
  Message.Result = 1;
  return true;
}

// ---------------------------------------------------------------------------
// The mouse over the frame

void TBarCustomDockableWindow::DockedHitTest(TMessage& Message) {
  // Relies on Message.Result already holding a hit-test code: content hits stay as they are, and
  // everything else on the docked window becomes the drag handle unless the close button claims it
  // below.
  if (!docked_ || !currentDock_ || Message.Result == HTCLIENT) return;
  Message.Result = HitDragHandle;
  if (!closeButtonWhenDocked_ || !currentDock_->AllowDrag()) return;
  RECT window;
  GetWindowRect(WindowHandle(), &window);
  TRect button;
  DockedCloseRect(currentDock_->Vertical(), button);
  // The message carries screen coordinates, which are negative on a monitor left of the primary
  // one; the signed macros keep that. A cursor at -1500 over a window starting at -1600 gives 100.
  const TPoint p(GET_X_LPARAM(Message.LParam) - window.left,
                 GET_Y_LPARAM(Message.LParam) - window.top);
  if (button.Contains(p)) Message.Result = HitCloseButton;
}

bool TBarCustomDockableWindow::DockedSetCursor(TMessage& Message) {
  if (!docked_ || !currentDock_ || !currentDock_->AllowDrag() ||
      reinterpret_cast<HWND>(Message.WParam) != WindowHandle() ||
      static_cast<short>(LOWORD(Message.LParam)) != HitDragHandle || dragHandleStyle_ == dhNone)
    return false;
  POINT cursor;
  BarSystemQueries().GetCursorPos(&cursor);
  RECT window;
  GetWindowRect(WindowHandle(), &window);
  // Only over the handle itself; the rest of the border keeps the arrow.
  const int offset = currentDock_->Vertical() ? cursor.y - window.top : cursor.x - window.left;
  // The offset counts from the window's edge, so the two frame pixels are added: a handle size of
  // 8 accepts offsets 0 to 9.
  if (offset >= DragHandleSize() + 2) return false;
  ::SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32646)));  // IDC_SIZEALL
  Message.Result = 1;
  return true;
}

bool TBarCustomDockableWindow::CursorOverCloseButton() {
  if (!docked_ || !currentDock_ || !HandleAllocated()) return false;
  POINT cursor;
  BarSystemQueries().GetCursorPos(&cursor);
  RECT window;
  GetWindowRect(WindowHandle(), &window);
  TRect button;
  DockedCloseRect(currentDock_->Vertical(), button);
  return button.Contains(TPoint(cursor.x - window.left, cursor.y - window.top));
}

void TBarCustomDockableWindow::SetCloseButtonPressed(bool Value) {
  if (closeButtonPressed_ == Value) return;
  closeButtonPressed_ = Value;
  RedrawDockedFrame();
}

void TBarCustomDockableWindow::SetCloseButtonHot(bool Value) {
  // Repeated reports of the same state end here, so the frame is repainted only on a change.
  if (closeButtonHot_ == Value) return;
  closeButtonHot_ = Value;
  RedrawDockedFrame();
}

// Runs its own message loop until the left button is released or pressed anew, the capture is
// lost, or the loop gets WM_QUIT. Only a release over the button returns true.
bool TBarCustomDockableWindow::TrackButtonPress(HWND Wnd, const std::function<bool()>& OverButton,
                                                const std::function<void(bool)>& SetPressed) {
  SetCapture(Wnd);
  SetPressed(OverButton() && GetCapture() == Wnd);
  bool released = false;
  // Runs on the normal and the exception path alike, so the button never stays drawn pressed.
  // Capture that another window has taken meanwhile is left alone.
  auto end = [&] {
    if (GetCapture() == Wnd) ReleaseCapture();
    SetPressed(false);
  };
  try {
    while (GetCapture() == Wnd) {
      MSG msg;
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got <= 0) {
        // This loop has consumed WM_QUIT, so it is posted again for the outer message loop to end
        // too.
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      bool done = false;
      switch (msg.message) {
        // Keys and the other mouse buttons are swallowed, so they cannot trigger anything else
        // during the press.
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
          break;
        case WM_MOUSEMOVE:
          SetPressed(OverButton());
          break;
        case WM_LBUTTONUP:
          released = OverButton();
          done = true;
          break;
        // A new left press means the release was never seen here; tracking ends as a cancel.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
          done = true;
          break;
        default:
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
      }
      if (done) break;
    }
  } catch (...) {
    end();
    throw;
  }
  end();
  return released;
}
