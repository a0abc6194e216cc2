// The tree's own frame: the non-client size with its border sides, the
// themed or flat border, the window's own scroll bars drawn flat, the corner
// square between the custom bars and who redraws the frame when.
#include <algorithm>

#include "KlTreeControl.h"
#include "KlTreeSupportNames.h"

// The focus counts as the tree's own when it sits in the tree's window or in the view's inner
// window. Both HandleAllocated tests come before Handle, so only a window that exists is compared.
bool TCustomKlTree::Focused() {
  HWND focus = GetFocus();
  return focus && ((HandleAllocated() && focus == Handle()) ||
                   (view_ && view_->HandleAllocated() && focus == view_->Handle()));
}

void TCustomKlTree::SetActiveBorderType(TKlFlatBorderType Value) {
  if (activeBorderType_ == Value) return;
  activeBorderType_ = Value;
  // The active type shows only while the tree is focused or hovered; otherwise the new value waits
  // for the next state change. With custom bars the frame is redrawn in any state.
  if ((view_->HandleAllocated() && view_->Focused()) || mouseInside_ || useCustomScrollBars_)
    RedrawBorder();
}

void TCustomKlTree::SetInactiveBorderType(TKlFlatBorderType Value) {
  if (inactiveBorderType_ == Value) return;
  inactiveBorderType_ = Value;
  bool active = (view_->HandleAllocated() && view_->Focused()) || mouseInside_;
  if (!active || useCustomScrollBars_) RedrawBorder();
}

void TCustomKlTree::SetFlat(bool Value) {
  if (flat_ == Value) return;
  flat_ = Value;
  RedrawBorder();
}

void TCustomKlTree::SetFlatFocusedScrollbars(bool Value) {
  if (flatFocusedScrollbars_ == Value) return;
  flatFocusedScrollbars_ = Value;
  // DrawBorderOnDC draws the flat bars only without custom bars and without a theme, and the
  // setting only alters the active look, so in other cases there is nothing to repaint.
  if (Focused() && !useCustomScrollBars_ && !IsThemeApplied() && HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// Goes through WM_NCPAINT rather than drawing directly: RDW_FRAME together with RDW_INVALIDATE
// sends it, and RDW_UPDATENOW has it handled before the call returns. DrawBorder is the direct
// way.
void TCustomKlTree::RedrawBorder() {
  if (borderStyle_ != bsSingle || !HandleAllocated()) return;
  RECT r;
  GetWindowRect(Handle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  RedrawWindow(Handle(), &r, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

void TCustomKlTree::DrawBorder() {
  if (!HandleAllocated()) return;
  HDC dc = GetWindowDC(Handle());
  DrawBorderOnDC(dc);
  ReleaseDC(Handle(), dc);
}

// The frame's type by the state: active while focused or hovered.
TKlFlatBorderType KlTreeBorderType(const TKlTreeBorderInput& In) {
  TKlFlatBorderType t = In.Active ? In.ActiveType : In.InactiveType;
  // Custom bars without Flat force the sunken frame, whatever the two types say. A plain raised
  // type is then narrowed to its outer edge, so this function never returns fbtRaised.
  if (In.CustomBars && !In.Flat) t = fbtSunken;
  if (t == fbtRaised) t = fbtRaisedOuter;
  return t;
}

void TCustomKlTree::DrawBorderOnDC(HDC DC) {
  if (!HandleAllocated()) return;
  RECT wr, cr;
  GetWindowRect(Handle(), &wr);
  ::GetClientRect(Handle(), &cr);
  // Passing 2 points converts both corners of the client rectangle to screen coordinates, the same
  // system GetWindowRect uses, so the two can be shifted together below.
  MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&cr), 2);
  LONG style = GetWindowLongA(Handle(), GWL_STYLE);
  // The system's own bars lie outside the client area. Adding them to cr keeps the themed
  // background from being painted over them: a client right edge of 183 with a 17 pixel bar
  // becomes 200.
  if (!useCustomScrollBars_) {
    if (style & WS_VSCROLL) cr.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) cr.bottom += GetSystemMetrics(SM_CYHSCROLL);
  }
  // Window DC coordinates start at the window's corner. cr must move first, because the next line
  // sets wr's own origin to 0. A window at (100, 50) with its client area at (102, 52) gives cr
  // the corner (2, 2).
  OffsetRect(&cr, -wr.left, -wr.top);
  OffsetRect(&wr, -wr.left, -wr.top);
  TRect window(wr.left, wr.top, wr.right, wr.bottom);
  bool active = Focused() || mouseInside_;
  if (IsThemeApplied() && borderStyle_ == bsSingle) {
    kl::HTHEME theme = kl::OpenThemeData(Handle(), L"EDIT");
    int saved = SaveDC(DC);
    // Clipping out the inside leaves only the ring of the frame to paint. SaveDC and RestoreDC
    // bring the caller's clip region back afterwards.
    ExcludeClipRect(DC, cr.left, cr.top, cr.right, cr.bottom);
    kl::DrawThemeBackground(theme, DC, 0, 0, &wr, nullptr);
    kl::CloseThemeData(theme);
    RestoreDC(DC, saved);
  } else if (borderStyle_ == bsSingle) {
    TKlTreeBorderInput in;
    in.Active = active;
    in.ActiveType = activeBorderType_;
    in.InactiveType = inactiveBorderType_;
    in.CustomBars = useCustomScrollBars_;
    in.Flat = flat_;
    kl::DrawFlatBorder(DC, window, bkColor_, borderSides_, KlTreeBorderType(in));
  }
  if (!useCustomScrollBars_ && !IsThemeApplied()) {
    // A bit set of the bars shown: 1 horizontal, 2 vertical, 3 both. With flatFocusedScrollbars_
    // set the active argument stays false, so focus and hover do not alter the bars.
    int kind = (horzBarShown_ ? 1 : 0) | (vertBarShown_ ? 2 : 0);
    kl::DrawFlatScrollBars(Handle(), DC, window, active && !flatFocusedScrollbars_, kind, false,
                           false, false);
  }
}

// The window's own bar areas lie under the custom bars: no scrolling there.
LRESULT KlTreeNCHitTest(LRESULT Result, bool CustomBars) {
  if (CustomBars && (Result == HTHSCROLL || Result == HTVSCROLL)) return HTBORDER;
  return Result;
}

void TCustomKlTree::WMNCHitTest(TMessage& Message) {
  // The default handling has to run first, as it supplies the hit code that is then mapped.
  inherited::Dispatch(Message);
  Message.Result = KlTreeNCHitTest(Message.Result, useCustomScrollBars_);
}

void TCustomKlTree::WMNCPaint(TMessage& Message) {
  // The inherited painting would draw the system's scroll bars, so it is left out with custom
  // bars. Otherwise it runs first and the tree's frame goes over it.
  if (!useCustomScrollBars_) inherited::WMNCPaint(Message);
  if (borderStyle_ == bsSingle && (flat_ || useCustomScrollBars_ || IsThemeApplied())) {
    HRGN region = reinterpret_cast<HRGN>(Message.WParam);
    HDC dc = nullptr;
    // A WParam of 1 stands for the whole frame and is no region handle, so it must not be
    // combined.
    if (region && region != reinterpret_cast<HRGN>(1)) {
      // The region is the window's update area in screen coordinates.
      HRGN copy = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(copy, region, nullptr, RGN_COPY);
      // With DCX_INTERSECTRGN the system takes over the region once the call succeeds. That is why
      // a copy is passed and deleted here only on failure; the message's region stays untouched.
      dc = GetDCEx(Handle(), copy, DCX_WINDOW | DCX_INTERSECTRGN);
      if (!dc) DeleteObject(copy);
    }
    if (!dc) dc = GetWindowDC(Handle());
    DrawBorderOnDC(dc);
    ReleaseDC(Handle(), dc);
  }
  Message.Result = 0;
}

void TCustomKlTree::Paint() {
  if (((flat_ || useCustomScrollBars_) && borderStyle_ == bsSingle) || IsThemeApplied())
    DrawBorder();
  if (!(horzBarShown_ && vertBarShown_ && useCustomScrollBars_)) return;
  // The corner takes its horizontal extent from the vertical bar and its vertical extent from the
  // horizontal one. Bars 17 thick at left 283 and top 183 give (283, 183, 300, 200).
  TRect corner(vScrollBar_->Left(), hScrollBar_->Top(), vScrollBar_->Left() + vScrollBar_->Width(),
               hScrollBar_->Top() + hScrollBar_->Height());
  HDC dc = Canvas()->Handle();
  if (IsThemeApplied()) {
    RECT r{corner.Left - 1, corner.Top - 1, corner.Right + 1, corner.Bottom + 1};
    kl::DrawThemeBackground(Theme(), dc, 0, 0, &r, nullptr);
  } else if (!imageForm_ || (imageForm_->Control() &&
                             imageForm_->Control()->ComponentState().Contains(csDesigning))) {
    Canvas()->Brush()->SetColor(vScrollBar_->Color());
    Canvas()->FillRect(corner);
  } else {
    imageForm_->PaintBkgnd(dc, corner, TPoint(0, 0), false);
  }
}

void TCustomKlTree::WMSetFocus(TWMSetFocus& Message) {
  inherited::WMSetFocus(Message);
  HWND lost = Message.FocusedWnd();
  // Focus arriving on the tree's window normally moves on to the view. When it comes from the
  // view, sending it back would trap shift-tab, so the previous tab stop is looked for instead.
  if (view_->HandleAllocated() && lost == view_->Handle()) {
    // The view gave the focus back (a shift-tab out of it): pass it on.
    if (Parent()) {
      TWinControl* prev = Parent()->FindNextControl(this, false, true, false);
      if (prev && prev != this && prev->CanFocus()) prev->SetFocus();
    }
  } else if (view_->HandleAllocated() && view_->CanFocus()) {
    ::SetFocus(view_->Handle());
  }
  if ((flat_ && activeBorderType_ != inactiveBorderType_) || useCustomScrollBars_) RedrawBorder();
}

void TCustomKlTree::WMKillFocus(TWMKillFocus& Message) {
  inherited::WMKillFocus(Message);
  if ((flat_ && activeBorderType_ != inactiveBorderType_) || useCustomScrollBars_) RedrawBorder();
}

// The pointer entering or leaving redraws a flat frame whose look changes.
void TCustomKlTree::MouseFrameChange(bool Inside) {
  // Must be set before drawing, since DrawBorderOnDC reads it to choose the type. A focused tree
  // is active already, so hovering changes nothing there.
  mouseInside_ = Inside;
  if (flat_ && !Focused() && activeBorderType_ != inactiveBorderType_ && !IsThemeApplied())
    DrawBorder();
}

void TCustomKlTree::WMEnable(TMessage& Message) {
  inherited::Dispatch(Message);
  if ((flat_ || useCustomScrollBars_) && !IsThemeApplied()) DrawBorder();
}

void TCustomKlTree::WMSizeFrame() {
  if (flat_ || useCustomScrollBars_ || IsThemeApplied()) RedrawBorder();
}
