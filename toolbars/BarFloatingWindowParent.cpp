/*
 * Implements the top-level form that holds a floating dockable window and draws and hit-tests its
 * own frame. WMNCCalcSize cuts the frame out of the window, and FrameSize, FrameHitTest and
 * PaintFloatingFrame work from the same border and caption measures, so a change to one has to
 * reach the others. A press travels from WMNCHitTest, which yields a hit code, to WMNCLButtonDown,
 * which starts the hosted window's sizing or drag loop or tracks the close button. Activation and
 * closing are passed on to the form the hosted window belongs to.
 */
#include "BarFloatingWindowParent.h"

#include <windowsx.h>

#include "BarCommon.h"
#include "BarDockableWindow.h"

namespace {

// Bit 29 of the key data: Alt was held with the key.
constexpr LONG kBarAltKeyMask = 0x20000000;

// GetKeyState is negative while a key is down. The Alt bit of the message is tested as well, as it
// tells the state carried with the key itself.
bool ModifierKeyDown(const TCMDialogKey& Message) {
  return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0 ||
         (Message.KeyData() & kBarAltKeyMask) != 0;
}

// Called back for WM_PRINT. Data is the form pointer that WndProc passes along, so the cast has to
// name that same class.
void PaintFrameForPrint(HWND Wnd, HDC DC, void* Data) {
  (void)Wnd;
  static_cast<TBarFloatingWindowParent*>(Data)->PaintFloatingFrame(true, DC, kAllFloatingFrameParts,
                                                                   nullptr);
}

void FillWithSysColor(HDC DC, const TRect& R, int Index) {
  RECT r = R;
  // GetSysColorBrush returns a brush owned by the system, so it is not deleted here.
  FillRect(DC, &r, GetSysColorBrush(Index));
}

}  // namespace

TBarFloatingWindowParent::TBarFloatingWindowParent(TComponent* AOwner) : TCustomForm(AOwner) {}

void TBarFloatingWindowParent::SetParentForm(TCustomForm* Value) {
  if (parentForm_ == Value) return;
  // The notification moves from the old form to the new one. It is what lets Notification clear
  // parentForm_ when that form is destroyed; without it CMDialogKey could set the focus on a freed
  // form.
  if (parentForm_) parentForm_->RemoveFreeNotification(this);
  parentForm_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TBarFloatingWindowParent::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == parentForm_) parentForm_ = nullptr;
}

void TBarFloatingWindowParent::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  const bool resizable = dockableWindow_ && dockableWindow_->Resizable();
  if (ComponentState().Contains(csDesigning)) {
    Params.Style |= WS_BORDER;
    if (resizable) Params.Style |= WS_THICKFRAME;
  } else {
    // The frame is drawn here; the system only keeps the borders for sizing.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    // Assigned, not added: the styles set by the inherited call, such as a system caption, are
    // dropped at run time. The designer branch keeps them and only adds to them.
    Params.Style = WS_POPUP | WS_BORDER;
    if (resizable) Params.Style |= WS_THICKFRAME;
  }
  // A tool window gets no taskbar button and does not appear in the Alt+Tab list.
  Params.ExStyle = WS_EX_TOOLWINDOW;
}

// Left empty on purpose of layout: the form's own alignment does not run, so the hosted window
// keeps the bounds it was given.
void TBarFloatingWindowParent::AlignControls(TControl* AControl, TRect& Rect) {
  (void)AControl;
  (void)Rect;
}

// ---------------------------------------------------------------------------
// Frame geometry

TPoint TBarFloatingWindowParent::BorderSize() {
  // Without a hosted window the border is zero, so the geometry below still gives defined results.
  TPoint size(0, 0);
  if (dockableWindow_) dockableWindow_->GetFloatingBorderSize(size);
  return size;
}

int TBarFloatingWindowParent::CaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

// The frame's share of the outer size, both sides together: with a border of 4 and a caption of 17
// it is 8 by 25. These sums must match what WMNCCalcSize takes away.
TPoint TBarFloatingWindowParent::FrameSize() {
  const TPoint b = BorderSize();
  const bool caption = dockableWindow_ && dockableWindow_->ShowCaption();
  return TPoint(2 * b.X, 2 * b.Y + (caption ? CaptionHeight() : 0));
}

TPoint TBarFloatingWindowParent::WindowSize() {
  // While the window is being sized the system paints and hit-tests its
  // frame before the new size reaches Width and Height: the frame follows
  // the window's own rectangle.
  RECT r;
  if (HandleAllocated() && GetWindowRect(WindowHandle(), &r))
    return TPoint(r.right - r.left, r.bottom - r.top);
  return TPoint(Width(), Height());
}

TRect TBarFloatingWindowParent::CaptionRect(bool WithCloseSquare) {
  const TPoint b = BorderSize();
  const int ch = CaptionHeight();
  // One pixel lower than the caption height; PaintFloatingFrame fills the remaining line. In a
  // window 200 wide with a border of 4 and a caption of 17, this gives X 4 to 196 and Y 4 to 20,
  // or X 4 to 180 without the close square.
  TRect r = Bounds(b.X, b.Y, WindowSize().X - FrameSize().X, ch - 1);
  if (!WithCloseSquare) r.Right -= r.Height();
  return r;
}

TRect TBarFloatingWindowParent::CloseButtonRect() {
  TRect r = CaptionRect(true);
  // With the same numbers the square starts at 196 - 17 + 1 = 180, exactly where the shortened
  // caption ends, and is 16 by 16.
  r.Left = r.Right - CaptionHeight() + 1;
  return r;
}

void TBarFloatingWindowParent::SetClientAreaSize(int W, int H) {
  const TPoint frame = FrameSize();
  // The reverse of WMNCCalcSize: the frame is added so that the client area comes out as W by H.
  // The top-left corner stays in place.
  SetBounds(Left(), Top(), W + frame.X, H + frame.Y);
}

// P counts from the window's outer top-left corner. The result is a system sizing code, one of the
// two caption codes, or 0 where nothing reacts.
LRESULT TBarFloatingWindowParent::FrameHitTest(const TPoint& P) {
  if (!dockableWindow_) return 0;
  const TPoint b = BorderSize();
  // The caption is tested before the edges and works for a window that cannot be resized too. The
  // close square lies inside the caption, so it has to be asked for first.
  if (dockableWindow_->ShowCaption() && CaptionRect(true).Contains(P)) {
    if (dockableWindow_->CloseButton() && CloseButtonRect().Contains(P))
      return kBarHitFloatingClose;
    return kBarHitFloatingCaption;
  }
  if (!dockableWindow_->Resizable()) return 0;
  const TPoint size = WindowSize();
  const int w = size.X, h = size.Y;
  const bool left = P.X >= 0 && P.X < b.X;
  const bool right = P.X >= w - b.X - 1 && P.X < w;
  const bool top = P.Y >= 0 && P.Y < b.Y;
  const bool bottom = P.Y >= h - b.Y - 1 && P.Y < h;
  if (!dockableWindow_->CornerSizing()) {
    // Top and bottom win near the corners: a toolbar is sized by its edges.
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return 0;
  }
  // How far a corner reaches along the edges: with a caption of 17 and a border of 4 it is 20
  // pixels. In a window lower than two such stretches the top corners win, because they are tested
  // first.
  const int k = CaptionHeight() + b.X - 1;
  if (left || right) {
    if (P.Y < k) return left ? HTTOPLEFT : HTTOPRIGHT;
    if (P.Y >= h - k) return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
    return left ? HTLEFT : HTRIGHT;
  }
  if (top || bottom) {
    if (P.X < k) return top ? HTTOPLEFT : HTBOTTOMLEFT;
    if (P.X >= w - k) return top ? HTTOPRIGHT : HTBOTTOMRIGHT;
    return top ? HTTOP : HTBOTTOM;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Painting

void TBarFloatingWindowParent::PaintFloatingFrame(bool DrawToDC, HDC DC,
                                                  TBarFloatingFrameParts Parts, HRGN Region) {
  HWND wnd = WindowHandle();
  if (!wnd || !dockableWindow_) return;
  HDC dc = DrawToDC ? DC : GetWindowDC(wnd);
  if (!dc) return;
  // Saving the state here and restoring it at the end undoes the clipping, so a context passed in
  // for printing goes back as it came.
  const int saved = SaveDC(dc);
  if (!DrawToDC) ClipToFrameUpdate(wnd, dc, Region);
  RECT window;
  GetWindowRect(wnd, &window);
  const TRect r(0, 0, window.right - window.left, window.bottom - window.top);
  const TPoint b = BorderSize();
  // Stays false when the query fails, which then counts as no gradient.
  BOOL gradientOn = FALSE;
  const bool gradient =
      BarSystemQueries().SystemParametersInfo(SPI_GETGRADIENTCAPTIONS, 0, &gradientOn, 0) &&
      gradientOn;
  const bool active = !dockableWindow_->InactiveCaption();
  const bool closeButton = dockableWindow_->CloseButton();

  if (Parts.Contains(fpBorder)) {
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    // The ring between the edge and the client area.
    const int ring = SaveDC(dc);
    // Cuts out everything inside the border, caption included, so the fill below reaches only the
    // ring. It starts two pixels in because the raised edge is two pixels thick.
    ExcludeClipRect(dc, r.Left + b.X, r.Top + b.Y, r.Right - b.X, r.Bottom - b.Y);
    FillWithSysColor(dc, TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2), COLOR_BTNFACE);
    RestoreDC(dc, ring);
  }
  if (dockableWindow_->ShowCaption()) {
    const TRect full = CaptionRect(true);
    const TRect close = CloseButtonRect();
    if (Parts.Contains(fpCaption)) {
      const int beforeCaption = SaveDC(dc);
      // The button's square is left out of the caption only when the button is painted in this
      // same pass; painting it twice would flicker.
      if (Parts.Contains(fpCloseButton) && closeButton)
        ExcludeClipRect(dc, close.Left, close.Top, close.Right, close.Bottom);
      // With a close button the text area ends before its square; without one it runs the full
      // width.
      RECT text = CaptionRect(!closeButton);
      UINT flags = DC_SMALLCAP | DC_TEXT;
      if (active) flags |= DC_ACTIVE;
      if (gradient) flags |= DC_GRADIENT;
      DrawCaption(wnd, dc, &text, flags);
      RestoreDC(dc, beforeCaption);
      // This is the line under the caption that CaptionRect leaves out by being one pixel lower.
      FillWithSysColor(dc, TRect(full.Left, full.Bottom, full.Right, full.Bottom + 1),
                       COLOR_BTNFACE);
    }
    if (closeButton) {
      TRect glyph = close;
      // The glyph is smaller than its square: from 16 by 16 it shrinks to 14 wide and 12 high,
      // flush with the left side.
      glyph.Top += 2;
      glyph.Bottom -= 2;
      glyph.Right -= 2;
      // The caption color around the glyph is renewed only together with the caption.
      // SetCloseButtonDown asks for the button alone and so repaints just the glyph.
      if (Parts.Contains(fpCaption)) {
        const int index =
            gradient ? (active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION)
                     : (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        const int aroundGlyph = SaveDC(dc);
        ExcludeClipRect(dc, glyph.Left, glyph.Top, glyph.Right, glyph.Bottom);
        FillWithSysColor(dc, close, index);
        RestoreDC(dc, aroundGlyph);
      }
      if (Parts.Contains(fpCloseButton)) {
        RECT g = glyph;
        DrawFrameControl(dc, &g, DFC_CAPTION,
                         DFCS_CAPTIONCLOSE | (closeButtonDown_ ? DFCS_PUSHED : 0));
      }
    }
  }
  RestoreDC(dc, saved);
  // Only the context obtained here is released; one passed in belongs to the caller.
  if (!DrawToDC) ReleaseDC(wnd, dc);
}

void TBarFloatingWindowParent::RedrawFloatingFrame(TBarFloatingFrameParts Parts) {
  if (HandleAllocated() && IsWindowVisible(WindowHandle()))
    PaintFloatingFrame(false, nullptr, Parts, nullptr);
}

void TBarFloatingWindowParent::SetCloseButtonDown(bool Value) {
  if (closeButtonDown_ == Value) return;
  closeButtonDown_ = Value;
  RedrawFloatingFrame(TBarFloatingFrameParts{fpCloseButton});
}

// ---------------------------------------------------------------------------
// Messages

TCustomForm* TBarFloatingWindowParent::FrameForm() {
  // Callers have to expect nil, both without a hosted window and when no form is found for it.
  if (!dockableWindow_) return nullptr;
  return TBarCustomDockableWindow::MDIParentFormOf(
      TBarCustomDockableWindow::ParentFormOf(dockableWindow_));
}

void TBarFloatingWindowParent::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      WMNCCalcSize(Message);
      return;
    case WM_NCPAINT:
      // WParam carries the update region, which limits the painting. The inherited handler is not
      // called, as it would draw the system's frame over this one.
      PaintFloatingFrame(false, nullptr, kAllFloatingFrameParts,
                         reinterpret_cast<HRGN>(Message.WParam));
      Message.Result = 0;
      return;
    case WM_PRINT:
      PrintNonClient(WindowHandle(), Message, PaintFrameForPrint, this);
      return;
    case WM_PRINTCLIENT:
      PrintClientArea(this, Message);
      return;
    case WM_NCHITTEST:
      WMNCHitTest(Message);
      return;
    case WM_NCLBUTTONDOWN:
      WMNCLButtonDown(Message);
      return;
    case WM_NCLBUTTONDBLCLK:
      // Only a double-click on the caption docks the window; other places go on to the inherited
      // handler.
      if (static_cast<LRESULT>(Message.WParam) == kBarHitFloatingCaption && dockableWindow_) {
        dockableWindow_->ToggleDocking();
        return;
      }
      break;
    case WM_NCRBUTTONUP:
      if (dockableWindow_ && dockableWindow_->HandleAllocated()) {
        HWND hosted = dockableWindow_->WindowHandle();
        // Non-client mouse messages carry screen coordinates, as WM_CONTEXTMENU does, so LParam
        // can be passed on unchanged.
        SendMessageA(hosted, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hosted), Message.LParam);
      }
      return;
    case WM_MOUSEACTIVATE:
      WMMouseActivate(Message);
      return;
    case CM_TEXTCHANGED:
      // The inherited handler goes first so that the caption is repainted with the new text.
      inherited::WndProc(Message);
      RedrawFloatingFrame(TBarFloatingFrameParts{fpCaption});
      return;
    case WM_MOVE:
      inherited::WndProc(Message);
      if (dockableWindow_) dockableWindow_->FireMove();
      return;
    case WM_SIZE:
      // The system repaints only the part of the frame the new size uncovers;
      // the caption and close button move with the width, so all of it again.
      inherited::WndProc(Message);
      RedrawFloatingFrame(kAllFloatingFrameParts);
      return;
  }
  inherited::WndProc(Message);
}

void TBarFloatingWindowParent::WMNCCalcSize(TMessage& Message) {
  // Both forms of the message start with the window's rectangle.
  auto* r = reinterpret_cast<RECT*>(Message.LParam);
  const TPoint b = BorderSize();
  const bool caption = dockableWindow_ && dockableWindow_->ShowCaption();
  r->left += b.X;
  r->right -= b.X;
  r->top += b.Y + (caption ? CaptionHeight() : 0);
  r->bottom -= b.Y;
  // A window smaller than its frame gets an empty client area, not an inverted one. Six pixels
  // wide at X 100 with a border of 4 gives left 104 and right 102, which is raised to 104.
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
  Message.Result = 0;
}

void TBarFloatingWindowParent::WMNCHitTest(TMessage& Message) {
  // The inherited answer is kept for the client area; the rest is decided again by FrameHitTest,
  // in window coordinates.
  inherited::WndProc(Message);
  if (Message.Result == HTCLIENT) return;
  RECT window;
  GetWindowRect(WindowHandle(), &window);
  // The macros keep the sign, which matters on monitors left of or above the primary one, where
  // screen coordinates are negative.
  const TPoint p(GET_X_LPARAM(Message.LParam) - window.left,
                 GET_Y_LPARAM(Message.LParam) - window.top);
  Message.Result = FrameHitTest(p);
}

void TBarFloatingWindowParent::WMNCLButtonDown(TMessage& Message) {
  const auto code = static_cast<LRESULT>(Message.WParam);
  // The eight sizing codes are consecutive, so subtracting HTLEFT gives SizingLoop a number from 0
  // (left) to 7 (bottom right).
  if (code >= HTLEFT && code <= HTBOTTOMRIGHT) {
    // Sizing belongs to the hosted window's own loop; the system's would
    // ignore the size steps the window allows.
    if (dockableWindow_ && dockableWindow_->Resizable())
      dockableWindow_->SizingLoop(static_cast<int>(code - HTLEFT));
    return;
  }
  if (code == kBarHitFloatingCaption) {
    // The caption drags the hosted window with its own loop.
    if (dockableWindow_) {
      // DragLoop expects client coordinates of the hosted window. The caption lies outside that
      // client area, so Y may be negative.
      const TPoint at = dockableWindow_->ScreenToClient(
          TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
      dockableWindow_->DragLoop(at.X, at.Y);
    }
    return;
  }
  if (code == kBarHitFloatingClose && dockableWindow_) {
    TrackClosePress();
    return;
  }
  inherited::WndProc(Message);
}

bool TBarFloatingWindowParent::CursorOverCloseButton() {
  if (!HandleAllocated() || !dockableWindow_ || !dockableWindow_->ShowCaption() ||
      !dockableWindow_->CloseButton())
    return false;
  POINT cursor;
  BarSystemQueries().GetCursorPos(&cursor);
  RECT window;
  GetWindowRect(WindowHandle(), &window);
  return CloseButtonRect().Contains(TPoint(cursor.x - window.left, cursor.y - window.top));
}

void TBarFloatingWindowParent::TrackClosePress() {
  // The form may be destroyed while the button is tracked. For this reason both callbacks and the
  // line after the call test alive before they touch a member.
  TLiveToken alive(this);
  const bool released = TBarCustomDockableWindow::TrackButtonPress(
      WindowHandle(), [this, &alive] { return alive && CursorOverCloseButton(); },
      [this, &alive](bool Pressed) {
        if (alive) SetCloseButtonDown(Pressed);
      });
  if (alive && released && dockableWindow_) dockableWindow_->RequestClose();
}

void TBarFloatingWindowParent::WMMouseActivate(TMessage& Message) {
  if (ComponentState().Contains(csDesigning)) {
    DefaultHandler(Message);
    return;
  }
  // The click still arrives but does not activate this window. Since activation would have raised
  // it, SetWindowPos does that separately, again without activating.
  Message.Result = MA_NOACTIVATE;
  HWND wnd = WindowHandle();
  SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!dockableWindow_ || dockableWindow_->FloatingMode() != fmOnTopOfParentForm ||
      !dockableWindow_->ActivateParent())
    return;
  TCustomForm* frameForm = FrameForm();
  // If the floating window is active already, for instance because a control in it has the focus,
  // the activation is left alone.
  if (!frameForm || !frameForm->HandleAllocated() || GetActiveWindow() == wnd) return;
  SetActiveWindow(frameForm->WindowHandle());
  TCustomForm* parentForm = TBarCustomDockableWindow::ParentFormOf(dockableWindow_);
  // When the hosted window's form is not the frame form itself, activating the frame is not enough
  // to bring that form forward.
  if (parentForm && parentForm != frameForm && parentForm->HandleAllocated())
    BringWindowToTop(parentForm->WindowHandle());
}

void TBarFloatingWindowParent::WMActivate(TWMActivate& Message) {
  if (ComponentState().Contains(csDesigning)) {
    inherited::WMActivate(Message);
    return;
  }
  TCustomForm* frameForm = FrameForm();
  HWND frameWnd = frameForm && frameForm->HandleAllocated() ? frameForm->WindowHandle() : nullptr;
  // The form's caption stays active while its floating window is.
  if (frameWnd) SendMessageA(frameWnd, WM_NCACTIVATE, Message.Active() != WA_INACTIVE, 0);
  if (Message.Active() == WA_INACTIVE) return;
  // A hidden window must not keep the activation, so another window is looked for.
  if (!IsWindowVisible(WindowHandle())) {
    if (HWND other = FindActivatableWindow(WindowHandle())) SetActiveWindow(other);
  } else if (frameWnd && Message.ActiveWindow() != frameWnd) {
    SetActiveWindow(frameWnd);
  }
}

// The inherited handler is not called, so this window does not close itself. The close button
// takes another way, through RequestClose in TrackClosePress.
void TBarFloatingWindowParent::WMClose(TWMClose& Message) {
  (void)Message;
  // Closing the floating window means closing the form it belongs to.
  TCustomForm* frameForm = FrameForm();
  if (frameForm && frameForm->HandleAllocated())
    SendMessageA(frameForm->WindowHandle(), WM_CLOSE, 0, 0);
}

void TBarFloatingWindowParent::WMGetMinMaxInfo(TWMGetMinMaxInfo& Message) {
  inherited::WMGetMinMaxInfo(Message);
  MINMAXINFO* info = Message.MinMaxInfo();
  // Written after the inherited call so that these values win: the system's usual minimum would
  // keep a small toolbar from taking its own size.
  info->ptMinTrackSize = POINT{1, 1};
  info->ptMaxTrackSize = POINT{32767, 32767};
}

void TBarFloatingWindowParent::CMDialogKey(TCMDialogKey& Message) {
  // Escape together with Shift, Ctrl or Alt keeps its usual meaning and goes to the inherited
  // handler. The result of 1 marks the key as handled.
  if (Message.CharCode() == VK_ESCAPE && !ModifierKeyDown(Message) && parentForm_) {
    // Escape leaves the floating window for its form.
    parentForm_->SetFocus();
    Message.Result = 1;
    return;
  }
  inherited::CMDialogKey(Message);
}

void TBarFloatingWindowParent::CMShowingChanged(TMessage& Message) {
  (void)Message;
  // The hosted window has decided; the form's own show logic (activation,
  // position) does not apply to a floating window.
  const UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  // The flags leave position, size, order and activation untouched, so the zeros are ignored and
  // only the visibility changes. Both Showing and show_ must be true for the window to appear.
  SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
               flags | (Showing() && show_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

KL_CLASS_IMPL(TBarFloatingWindowParent)
