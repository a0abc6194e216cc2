/*
 * Keeps a window's theme handle in step with the window's life and paints the non-client border
 * with it. WindowCreated opens the handle, DestroyWnd closes it, and a theme change or a flip of
 * the switch replaces or drops it in between. The painting code relies on theme_ together with
 * useXPThemes_, so WMNCPaint takes the themed path only while both are set.
 */
#include "KlXPThemedControl.h"

namespace kl {

TKlXPThemedControl::TKlXPThemedControl(TComponent* AOwner) : TCustomControl(AOwner) {}

TKlXPThemedControl::~TKlXPThemedControl() {
  // A window that died without DestroyWnd (the object deleted without Free)
  // leaves its theme open.
  if (theme_ && ThemesAvailable()) CloseThemeData(theme_);
}

void TKlXPThemedControl::SetUseXPThemes(bool Value) {
  if (Value == useXPThemes_) return;
  useXPThemes_ = Value;
  // Without a window only the switch is stored; WindowCreated reads it later and opens the theme
  // then.
  if (!ThemesAvailable() || !HandleAllocated()) return;
  // The handle must be closed here when switching off: useXPThemes_ is already false, so
  // DestroyWnd would skip it.
  if (Value)
    CreateThemeHandle();
  else
    FreeThemeHandle();
  RecreateWnd();
}

void TKlXPThemedControl::FreeThemeHandle() {
  if (ThemesAvailable()) CloseThemeData(theme_);
  theme_ = nullptr;
}

void TKlXPThemedControl::CreateThemeHandle() {
  if (!ThemesAvailable()) {
    theme_ = nullptr;
    return;
  }
  HWND wnd = Handle();
  theme_ = OpenThemeData(wnd, GetThemedClassName().c_str());
}

void TKlXPThemedControl::WindowCreated() {
  TCustomControl::WindowCreated();
  // The IsThemeApplied test keeps a handle that is already open from being overwritten and lost.
  if (useXPThemes_ && !IsThemeApplied()) CreateThemeHandle();
}

void TKlXPThemedControl::DestroyWnd() {
  TCustomControl::DestroyWnd();
  if (useXPThemes_ && IsThemeApplied()) FreeThemeHandle();
}

void TKlXPThemedControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_THEMECHANGED) return WMThemeChanged(Message);
  TCustomControl::Dispatch(Message);
}

void TKlXPThemedControl::WMThemeChanged(TMessage& Message) {
  if (ThemesAvailable() && useXPThemes_) {
    // The open handle still refers to the previous theme's data, so it is replaced before the
    // frame is recalculated and redrawn.
    FreeThemeHandle();
    CreateThemeHandle();
    SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
  }
  Message.Result = 1;
}

// The tables are indexed by the enum's ordinal, so their order must follow TBevelCut. Inner 1 with
// outer 2 gives BDR_SUNKENINNER | BDR_RAISEDOUTER; 0 and 3 add no edge.
UINT ThemedBevelEdge(TBevelCut Inner, TBevelCut Outer) {
  static const UINT inner[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
  static const UINT outer[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
  return inner[Inner] | outer[Outer];
}

UINT ThemedBevelFlags(TBevelKind Kind, TBevelEdges Edges, bool Ctl3D) {
  static const UINT kind[] = {0, 0, BF_SOFT, BF_FLAT};
  UINT sides = (Edges.Contains(beLeft) ? BF_LEFT : 0) | (Edges.Contains(beTop) ? BF_TOP : 0) |
               (Edges.Contains(beRight) ? BF_RIGHT : 0) |
               (Edges.Contains(beBottom) ? BF_BOTTOM : 0);
  // BF_ADJUST makes DrawThemeEdge hand back the area inside the edge, which PaintThemedBorder then
  // fills.
  return sides | kind[Kind] | (Ctl3D ? 0 : BF_MONO) | BF_ADJUST;
}

void TKlXPThemedControl::WMNCPaint(TMessage& Message) {
  if (!IsThemeApplied()) {
    TCustomControl::WMNCPaint(Message);
    return;
  }
  if (BevelKind() != bkNone || BorderWidth() != 0) {
    HWND wnd = WindowHandle();
    HDC dc = GetWindowDC(wnd);
    struct Releaser {
      HWND wnd;
      HDC dc;
      ~Releaser() { ReleaseDC(wnd, dc); }
    } releaser{wnd, dc};
    PaintThemedBorder(dc);
  }
  // The scroll bars and the rest of the frame.
  DefaultHandler(Message);
}

void TKlXPThemedControl::PaintThemedBorder(HDC DC) {
  HWND wnd = WindowHandle();
  RECT rc, rw;
  ::GetClientRect(wnd, &rc);
  GetWindowRect(wnd, &rw);
  // In client coordinates rw.left and rw.top are minus the frame's offset: with the client area 5
  // pixels in, rw.left is -5 and rc.left becomes 5.
  MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&rw), 2);
  // Both in window coordinates from here on.
  OffsetRect(&rc, -rw.left, -rw.top);
  // Keeps the client area out of everything drawn below.
  ExcludeClipRect(DC, rc.left, rc.top, rc.right, rc.bottom);
  InflateRect(&rc, BorderWidth(), BorderWidth());
  rw = rc;
  // With rc.left 5, a border of 1 and two bevel cuts of width 2, rc.left is now 4 and rw.left
  // becomes 0.
  if (BevelKind() != bkNone) {
    int edgeSize = 0;
    if (BevelInner() != bvNone) edgeSize += BevelWidth();
    if (BevelOuter() != bvNone) edgeSize += BevelWidth();
    TBevelEdges edges = BevelEdges();
    if (edges.Contains(beLeft)) rw.left -= edgeSize;
    if (edges.Contains(beTop)) rw.top -= edgeSize;
    if (edges.Contains(beRight)) rw.right += edgeSize;
    if (edges.Contains(beBottom)) rw.bottom += edgeSize;
    // The bevel runs around the scroll bars too.
    LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
    if (style & WS_VSCROLL) rw.right += GetSystemMetrics(SM_CYVSCROLL);
    if (style & WS_HSCROLL) rw.bottom += GetSystemMetrics(SM_CXHSCROLL);
    DrawThemeEdge(theme_, DC, 0, 0, &rw, ThemedBevelEdge(BevelInner(), BevelOuter()),
                  ThemedBevelFlags(BevelKind(), edges, Ctl3D()), &rc);
  }
  IntersectClipRect(DC, rw.left, rw.top, rw.right, rw.bottom);
  DrawThemeBackground(theme_, DC, 0, 0, &rc, nullptr);
}

}  // namespace kl

KL_CLASS_IMPL(kl::TKlXPThemedControl)
