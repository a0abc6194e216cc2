/*
 * Sizes, places, lays out, drags and closes the popup of a drop-down editor. CalculateSize and
 * CalculatePosition start from the editor's anchor rectangle, and the latter picks the free corner
 * that decides which edges may move. The property setters feed the view info, which supplies the
 * rectangles that layout and mouse handling work with. A drag moves only an inverted frame on the
 * screen: MouseDown records the grabbed edges, MouseMove computes and draws pending bounds, and
 * MouseUp applies them and lays out the content. The drag state is one static record shared by all
 * popups, so closing has to reset it.
 */
#include "kxEditPopupWindow.h"

#include <algorithm>

#include "Cursors.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxDropDownEdit.h"
#include "kxEditPartsPainting.h"

namespace {

// Used in two places: the sizing frame leaves out this much at the right and bottom when there is
// a shadow, and a popup above the editor is lowered by it.
constexpr int kSizingShadowShift = 3;

// The sizing drag: only one popup is sized at a time, the mouse capture
// sees to it.
struct TPopupSizingState {
  // The directions of the last hit test: -1 left or top, 0 none, 1 right or bottom.
  int horz = 0;
  int vert = 0;
  // The pointer's distance from the moving edges at the press.
  int offsetX = 0;
  int offsetY = 0;
  // Set at the press and cleared at the release or after closing; DrawSizingFrame draws a new
  // frame only while it is set.
  bool sizing = false;
  // Set while a sizing cursor is on display, so that MouseMove puts the default cursor back once
  // on leaving a zone and not at every move.
  bool cursorShown = false;
  // In screen coordinates.
  TRect lastFrame;
  // The last non-empty frame. Erasing the frame leaves it as it is, which lets MouseUp still apply
  // it.
  TRect pendingBounds;
};

TPopupSizingState& PopupSizing() {
  static TPopupSizingState state;
  return state;
}

// A corner is a number from 0 to 3: adding 1 means right and adding 2 means bottom, so 0 is left
// top and 3 is right bottom.
bool SizingGripAtRight(int ACorner) { return ACorner == 1 || ACorner == 3; }
bool SizingGripAtBottom(int ACorner) { return ACorner >= 2; }

// Without a control R is taken to be in screen coordinates already and comes back unchanged.
TRect PopupAnchorOnScreen(TControl* AControl, const TRect& R) {
  if (!AControl) return R;
  const TPoint tl = AControl->ClientToScreen(TPoint(R.Left, R.Top));
  const TPoint br = AControl->ClientToScreen(TPoint(R.Right, R.Bottom));
  return TRect(tl.X, tl.Y, br.X, br.Y);
}

// Whether the focused window AFocus is a control inside APopup that leaves
// the closing keys to it: a drop-down editor inside toggles its own popup by
// them.
bool LeavesCloseKeys(TkxCustomEditPopupWindow* APopup, HWND AFocus) {
  // IsChild is false for the popup's own handle, so KeyDown tests that case separately.
  if (!IsChild(APopup->Handle(), AFocus)) return false;
  for (TControl* c = FindControl(AFocus); c && c != APopup; c = c->Parent())
    if (dynamic_cast<TkxCustomDropDownEdit*>(c)) return false;
  return true;
}

}  // namespace

// Equal signs lie on one diagonal: (1, 1) and (-1, -1) give crSizeNWSE, while (1, -1) gives
// crSizeNESW.
TCursor GetPopupSizingCursor(int AHorz, int AVert) {
  if (AHorz == 0) return AVert == 0 ? crDefault : crSizeNS;
  if (AVert == 0) return crSizeWE;
  return AHorz == AVert ? crSizeNWSE : crSizeNESW;
}

// Trims and does not shift: a span of 90 to 130 within 0 to 100 becomes 90 to 100, not 60 to 100.
// The rectangles have to overlap for the result to keep a positive size.
void ClampRectInto(TRect& AInner, const TRect& AOuter) {
  if (AInner.Left < AOuter.Left) AInner.Left = AOuter.Left;
  if (AInner.Top < AOuter.Top) AInner.Top = AOuter.Top;
  if (AInner.Right > AOuter.Right) AInner.Right = AOuter.Right;
  if (AInner.Bottom > AOuter.Bottom) AInner.Bottom = AOuter.Bottom;
}

// ---------------------------------------------------------------------------
// TkxCustomEditPopupWindowViewInfo's sizing hit test

bool TkxCustomEditPopupWindowViewInfo::GetSizingHitTest(const TPoint& P, int& AHorz, int& AVert) {
  AHorz = 0;
  AVert = 0;
  if (!Sizeable) return false;
  const TRect bounds(0, 0, Bounds.Width(), Bounds.Height());
  if (!bounds.Contains(P)) return false;
  const bool inGrip = SizeGripRect.Contains(P);
  // The grip may lie within the inner rectangle, so it is exempt from the test that rules the
  // interior out.
  if (InnerRect.Contains(P) && !inGrip) return false;
  const int corner = SizeGripCorner;
  if (inGrip) {
    AHorz = SizingGripAtRight(corner) ? 1 : -1;
    AVert = SizingGripAtBottom(corner) ? 1 : -1;
    return true;
  }
  // The edges that face the editor never move.
  if (P.X < SizingZoneWidth && !SizingGripAtRight(corner))
    AHorz = -1;
  else if (P.X >= bounds.Right - SizingZoneWidth && SizingGripAtRight(corner))
    AHorz = 1;
  // Tested apart from the horizontal direction so that both can be set near a corner: with corner
  // 3, a point in both the right and the bottom zone gives (1, 1).
  if (P.Y < SizingZoneWidth && !SizingGripAtBottom(corner))
    AVert = -1;
  else if (P.Y >= bounds.Bottom - SizingZoneWidth && SizingGripAtBottom(corner))
    AVert = 1;
  return true;
}

// ---------------------------------------------------------------------------
// TkxCustomEditPopupWindow

TkxCustomEditPopupWindow* TkxCustomEditPopupWindowMeta::CreatePopup(TWinControl*) const {
  // Reached through Ctor for a class that is abstract or has no constructor taking a TWinControl*.
  AbstractError(ClassName().c_str());
}

TkxCustomEditPopupWindow::TkxCustomEditPopupWindow(TWinControl* AOwnerControl)
    : TkxCustomPopupWindow(AOwnerControl) {}

void TkxCustomEditPopupWindow::AfterConstruction() {
  TkxCustomPopupWindow::AfterConstruction();
  // The button states used here are 1 idle, 2 under the pointer and 3 pressed.
  GetViewInfo()->CloseButtonState = 1;
}

TkxCustomDropDownEdit* TkxCustomEditPopupWindow::GetEdit() const {
  // An editor on its way out has freed its popup look and feel before this
  // window: the mouse leaving the window as it goes must not reach it.
  auto* edit = dynamic_cast<TkxCustomDropDownEdit*>(OwnerControl());
  // Null stands for an owner of another type as well as for an editor being destroyed, so callers
  // must test the result.
  return edit && !edit->ComponentState().Contains(csDestroying) ? edit : nullptr;
}

bool TkxCustomEditPopupWindow::IsSizing() { return PopupSizing().sizing; }

// Like the setters below, it keeps the window's value and the view info's copy equal but neither
// recalculates nor repaints. A change on an open popup needs RecalculateLayout to show.
void TkxCustomEditPopupWindow::SetPaintedPopupBorderStyle(TkxEditPopupBorderStyle Value) {
  paintedPopupBorderStyle_ = Value;
  GetViewInfo()->PaintedPopupBorderStyle = Value;
}

void TkxCustomEditPopupWindow::SetClientEdge(bool Value) {
  clientEdge_ = Value;
  GetViewInfo()->ClientEdge = Value;
}

void TkxCustomEditPopupWindow::SetCloseButton(bool Value) {
  closeButton_ = Value;
  GetViewInfo()->CloseButton = Value;
}

void TkxCustomEditPopupWindow::SetNativeStyle(bool Value) {
  nativeStyle_ = Value;
  GetViewInfo()->NativeStyle = Value;
}

void TkxCustomEditPopupWindow::SetShadow(bool Value) {
  shadow_ = Value;
  GetViewInfo()->Shadow = Value;
}

// Both copies matter: the hit test reads the view info's, while CalculateSize, GetMinSize and
// CanResize read the window's.
void TkxCustomEditPopupWindow::SetSizeable(bool Value) {
  sizeable_ = Value;
  GetViewInfo()->Sizeable = Value;
}

void TkxCustomEditPopupWindow::SetSysPanelStyle(bool Value) {
  sysPanelStyle_ = Value;
  GetViewInfo()->SysPanelStyle = Value;
}

// The result is not an area: its four members are the widths taken off each side, which is why
// callers add Left to Right and Top to Bottom.
TRect TkxCustomEditPopupWindow::ClientExtent() {
  TRect extent;
  GetViewInfo()->GetClientExtent(extent);
  return extent;
}

void TkxCustomEditPopupWindow::InvalidateArea(const TRect& ARect) {
  if (HandleAllocated()) InvalidateRect(Handle(), ARect.Ptr(), TRUE);
}

void TkxCustomEditPopupWindow::CalculateViewInfo() {
  TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
  vi->Bounds = TRect(0, 0, Width(), Height());
  vi->Calculate();
  if (TkxCustomDropDownEdit* edit = GetEdit())
    vi->LookAndFeelKind = edit->PopupLookAndFeel()->Kind();
}

// The order counts: the content is arranged in the ClientRect that CalculateViewInfo has just
// worked out for the current anchor and window size.
void TkxCustomEditPopupWindow::RecalculateLayout() {
  TkxCustomDropDownEdit* edit = GetEdit();
  if (edit) SetOwnerBounds(edit->GetPopupAnchorRect());
  CalculateViewInfo();
  // The content's resize handlers may free the popup with its editor.
  if (edit) MoveOwn(this, [&] { edit->ArrangePopupContent(GetViewInfo()->ClientRect); });
  InvalidateArea(GetViewInfo()->Bounds);
  if (HandleAllocated()) Refresh();
}

void TkxCustomEditPopupWindow::ForwardChar(char AChar) {
  // The cast keeps codes above 127 from being sign-extended: 0xE9 must arrive as 0xE9 and not as
  // 0xFFFFFFE9 where char is signed.
  if (HWND focus = GetFocus()) SendMessageA(focus, WM_CHAR, static_cast<unsigned char>(AChar), 0);
}

void TkxCustomEditPopupWindow::GetMinSize(TSize& ASize) {
  const TRect extent = ClientExtent();
  ASize = TSize(extent.Left + extent.Right, extent.Top + extent.Bottom);
  if (sizeable_ && sysPanelStyle_) {
    // Room for the close button, the grip and a little panel between them.
    CalculateViewInfo();
    const TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
    // With a button 15 wide and a grip 12 wide this adds 37 to the width. The height needs no
    // addition.
    ASize.cx += vi->CloseButtonRect.Width() + vi->SizeGripRect.Width() + 10;
  }
}

void TkxCustomEditPopupWindow::AdjustClientRect(TRect& Rect) {
  // Names TkxPopupWindow and so passes over the direct base class; the view info's extents are
  // then the only frame widths this class takes off.
  TkxPopupWindow::AdjustClientRect(Rect);
  DeflateRectByRect(Rect, ClientExtent());
}

void TkxCustomEditPopupWindow::InitPopup() {
  TkxCustomPopupWindow::InitPopup();
  // The content is placed by the layout, never by the frame offsets of the
  // plain popup window.
  RecalculateLayout();
}

void TkxCustomEditPopupWindow::CalculateSize() {
  TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
  // A provisional corner for the measuring below; CalculatePosition sets the real one once the
  // side of the editor is known.
  vi->SizeGripCorner = 3;
  TkxCustomDropDownEdit* edit = GetEdit();
  const TRect anchor = edit ? edit->GetPopupAnchorRect() : OwnerBounds();
  SetOwnerBounds(anchor);
  const TRect extent = ClientExtent();
  TSize minSize;
  GetMinSize(minSize);
  TSize content(0, 0);
  if (edit) edit->CalculatePopupSize(content);
  int width, height;
  // With side extents of 3 and 3 and content 200 wide, automatic sizing gives 206. Otherwise a
  // PopupWidth of 0 means the editor's width.
  if (autoSize_)
    width = extent.Left + extent.Right + content.cx;
  else
    width = popupWidth_ != 0 ? popupWidth_ : anchor.Width();
  if (sizeable_ && minWidth_ > 0) width = std::max(width, minWidth_);
  if (autoSize_)
    height = extent.Top + extent.Bottom + content.cy;
  else
    height = popupHeight_ > 0 ? popupHeight_ : std::max<int>(minHeight_, minSize.cy);
  if (sizeable_ && minHeight_ > 0) height = std::max(height, minHeight_);
  // The frame's minimum holds in each mode, also for popups that are not sizeable, so a small or
  // negative setting cannot squeeze out the frame.
  SetBounds(Left(), Top(), std::max<int>(width, minSize.cx), std::max<int>(height, minSize.cy));
}

// The base class chooses the point; this override reads from it on which side the popup ended up
// and makes the corner away from the editor the movable one.
void TkxCustomEditPopupWindow::CalculatePosition(TPoint& P) {
  TkxCustomDropDownEdit* edit = GetEdit();
  if (edit) SetOwnerBounds(edit->GetPopupAnchorRect());
  TkxCustomPopupWindow::CalculatePosition(P);
  const TRect anchor = PopupAnchorOnScreen(OwnerBoundsControl(), OwnerBounds());
  const TPoint A(anchor.Left, anchor.Top), B(anchor.Right, anchor.Bottom);
  TRect work;
  GetMonitorWorkArea(P, work);
  const bool below = P.Y > A.Y;
  bool rightward = false;
  // With alignment 0 the popup grows rightward if the left edges still line up; with 2 it grows
  // leftward if the right edges do. Otherwise the roomier side wins: an anchor from 300 to 400 in
  // a work area from 0 to 1000 has 300 free at the left and 600 at the right, so it grows
  // rightward.
  switch (AlignHorz()) {
    case 0:
      rightward = P.X == A.X;
      break;
    case 2:
      rightward = P.X + Width() != B.X;
      break;
    default:
      rightward = A.X - work.Left <= work.Right - B.X;
      break;
  }
  // With no room left of the editor, growing leftward would be useless, whatever the alignment.
  rightward = rightward || A.X <= work.Left;
  // Below and rightward gives 3, above and leftward 0. This has to come before P.Y is shifted for
  // the shadow, since the side is judged by the unshifted point.
  GetViewInfo()->SizeGripCorner = (below ? 2 : 0) + (rightward ? 1 : 0);
  // The shadow of a popup above the editor falls on the editor.
  if (shadow_ && !below) P.Y += kSizingShadowShift;
}

// The result is always true; a refusal shows in the sizes, which are set back to the current ones.
// SizingMouseMove therefore compares the sizes and ignores the result.
bool TkxCustomEditPopupWindow::CanResize(int& NewWidth, int& NewHeight) {
  if (!sizeable_ || (NewWidth == Width() && NewHeight == Height())) return true;
  TSize minSize;
  GetMinSize(minSize);
  if (minWidth_ > 0) minSize.cx = std::max<LONG>(minSize.cx, minWidth_);
  if (minHeight_ > 0) minSize.cy = std::max<LONG>(minSize.cy, minHeight_);
  NewWidth = std::max<int>(NewWidth, minSize.cx);
  NewHeight = std::max<int>(NewHeight, minSize.cy);
  if (NewWidth == Width() && NewHeight == Height()) return true;
  TkxCustomDropDownEdit* edit = GetEdit();
  if (!edit || !edit->ILookupData() || !edit->ActiveProperties()->UsesLookupData() ||
      !edit->ActiveProperties()->LookupDataSizesPopup())
    return true;
  const TRect extent = ClientExtent();
  const int extentX = extent.Left + extent.Right, extentY = extent.Top + extent.Bottom;
  // The list is asked about its own room only: 206 by 106 with extents adding up to 6 each way is
  // offered as 200 by 100. It may change the size it gets, so the frame is added back and the
  // minimum applied again.
  TSize content(NewWidth - extentX, NewHeight - extentY);
  if (edit->ILookupData()->SetListSize(content)) {
    NewWidth = std::max<int>(extentX + content.cx, minSize.cx);
    NewHeight = std::max<int>(extentY + content.cy, minSize.cy);
  } else {
    NewWidth = Width();
    NewHeight = Height();
  }
  return true;
}

void TkxCustomEditPopupWindow::Resize() {
  TkxCustomPopupWindow::Resize();
  if (HandleAllocated()) UpdatePopupWindowRegion(this, GetViewInfo(), OwnerControl());
}

void TkxCustomEditPopupWindow::DoAfterClose() {
  // The record outlives this popup: a flag left set by a close in mid-drag would make the next
  // popup treat plain mouse moves as sizing.
  PopupSizing().sizing = false;
  PopupSizing().cursorShown = false;
  TkxCustomPopupWindow::DoAfterClose();
}

void TkxCustomEditPopupWindow::DoBeforeClose() {
  TkxCustomPopupWindow::DoBeforeClose();
  // An empty rectangle only erases, so a frame still on the screen goes before the popup does.
  DrawSizingFrame(TRect());
}

void TkxCustomEditPopupWindow::SetCloseButtonState(int AState) {
  TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
  // Mouse moves come here often; an unchanged state must not cost a recalculation and a repaint.
  if (vi->CloseButtonState == AState) return;
  vi->CloseButtonState = AState;
  CalculateViewInfo();
  InvalidateArea(vi->CloseButtonRect);
}

// Overwrites the shared drag directions, so it must not run during a drag: MouseMove returns
// before reaching it, and MouseUp calls it only after clearing the sizing flag.
TCursor TkxCustomEditPopupWindow::SizingCursorAt(int X, int Y) {
  TPopupSizingState& s = PopupSizing();
  if (!GetViewInfo()->GetSizingHitTest(TPoint(X, Y), s.horz, s.vert)) return crDefault;
  return GetPopupSizingCursor(s.horz, s.vert);
}

void TkxCustomEditPopupWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkxCustomPopupWindow::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
  TPopupSizingState& s = PopupSizing();
  if (vi->CloseButtonRect.Contains(TPoint(X, Y))) {
    if (vi->CloseButtonState != 3) SetCloseButtonState(3);
    return;
  }
  // Without the mouse capture the release could go to another window and the drag would never end,
  // so none is started.
  if (!GetCaptureControl() || !vi->GetSizingHitTest(TPoint(X, Y), s.horz, s.vert)) return;
  // In a window 200 wide, a press at X 195 on the right edge stores 5. The move handler uses it to
  // keep the edge at the same distance from the pointer.
  s.offsetX = s.horz == -1 ? X : Width() - X;
  s.offsetY = s.vert == -1 ? Y : Height() - Y;
  // Must be set before DrawSizingFrame, which would otherwise draw nothing.
  s.sizing = true;
  SetCursor(GetPopupSizingCursor(s.horz, s.vert));
  s.cursorShown = true;
  DrawSizingFrame(BoundsRect());
}

void TkxCustomEditPopupWindow::MouseMove(TShiftState Shift, int X, int Y) {
  TkxCustomPopupWindow::MouseMove(Shift, X, Y);
  if (PopupSizing().sizing) {
    SizingMouseMove(X, Y);
    return;
  }
  TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
  const bool onClose = vi->CloseButtonRect.Contains(TPoint(X, Y));
  // A press that slides off the button falls back to 1 and, while a mouse button is held, does not
  // leave it again. Coming back and releasing therefore does not close the popup.
  if (vi->CloseButtonState != 1 && !onClose)
    SetCloseButtonState(1);
  else if (vi->CloseButtonState == 1 && onClose &&
           !(Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle)))
    SetCloseButtonState(2);
  const TCursor cursor = SizingCursorAt(X, Y);
  if (cursor != crDefault) {
    SetCursor(cursor);
    PopupSizing().cursorShown = true;
  } else if (PopupSizing().cursorShown) {
    SetCursor(crDefault);
    PopupSizing().cursorShown = false;
  }
}

void TkxCustomEditPopupWindow::SizingMouseMove(int X, int Y) {
  TPopupSizingState& s = PopupSizing();
  TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
  TRect R = BoundsRect();
  const int W = Width(), H = Height();
  // The window stays put during the drag, so this recreates the press point and DX is the whole
  // distance since then. At width 200 and offset 5 it is 195; a pointer at 230 gives 35 and a new
  // width of 235.
  const TPoint ref(s.horz == -1 ? s.offsetX : W - s.offsetX,
                   s.vert == -1 ? s.offsetY : H - s.offsetY);
  int DX = X - ref.X, DY = Y - ref.Y;
  const TRect& grip = vi->SizeGripRect;
  if (!grip.IsEmpty()) {
    // Inside the window an outward move follows only a press on the grip
    // and a pointer within its span.
    if (DX > 0 && X <= W && !(grip.Contains(ref) && X >= grip.Left && X < grip.Right)) DX = 0;
    if (DY > 0 && Y <= H && !(grip.Contains(ref) && Y >= grip.Top && Y < grip.Bottom)) DY = 0;
  }
  const int corner = vi->SizeGripCorner;
  // Drops movement for an edge that is not the free one, such as a sideways move when only the
  // bottom edge was grabbed.
  if ((s.horz == 1) != SizingGripAtRight(corner)) DX = 0;
  if ((s.vert == 1) != SizingGripAtBottom(corner)) DY = 0;
  if (s.horz == -1) R.Left += DX;
  if (s.horz == 1) R.Right += DX;
  if (s.vert == -1) R.Top += DY;
  if (s.vert == 1) R.Bottom += DY;
  int newWidth = R.Width(), newHeight = R.Height();
  CanResize(newWidth, newHeight);
  if (newWidth == W && newHeight == H) return;
  const TRect current = BoundsRect();
  // CanResize may have changed the size, so the edge at the editor is fixed again and the other
  // derived from it: with the right edge at 500 and a width of 180, Left becomes 320.
  if (SizingGripAtRight(corner)) {
    R.Left = current.Left;
    R.Right = R.Left + newWidth;
  } else {
    R.Right = current.Right;
    R.Left = R.Right - newWidth;
  }
  if (SizingGripAtBottom(corner)) {
    R.Top = current.Top;
    R.Bottom = R.Top + newHeight;
  } else {
    R.Bottom = current.Bottom;
    R.Top = R.Bottom - newHeight;
  }
  // One pixel of the popup stays over the editor.
  const TRect anchor = PopupAnchorOnScreen(OwnerBoundsControl(), OwnerBounds());
  if (R.Left > anchor.Right - 1) R.Left = anchor.Right - 1;
  if (R.Right < anchor.Left + 1) R.Right = anchor.Left + 1;
  TRect work;
  GetMonitorWorkArea(GetCursorScreenPos(), work);
  // Uses the monitor under the pointer, not the one the popup opened on.
  ClampRectInto(R, work);
  if (R == current) return;
  if (TkxCustomDropDownEdit* edit = GetEdit()) edit->SetPopupSizeChanged(true);
  DrawSizingFrame(R);
}

void TkxCustomEditPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The base handler, CloseQuery and CloseUp can each end in the popup being freed, so the token
  // is tested after them before any member is touched.
  TLiveToken alive(this);
  TkxCustomPopupWindow::MouseUp(Button, Shift, X, Y);
  if (!alive || Button != mbLeft) return;
  TPopupSizingState& s = PopupSizing();
  TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
  if (s.sizing) {
    if (GetCaptureControl()) SetCaptureControl(nullptr);
    ReleaseCapture();
    const TRect pending = s.pendingBounds;
    // The frame is erased while the sizing flag and the window are still as they were when it was
    // drawn; only then is the window moved to the pending bounds.
    DrawSizingFrame(TRect());
    s.sizing = false;
    if (!pending.IsEmpty()) SetBounds(pending.Left, pending.Top, pending.Width(), pending.Height());
    s.pendingBounds = TRect();
    RecalculateLayout();
    SetCursor(SizingCursorAt(X, Y));
    return;
  }
  if (vi->CloseButtonState != 3) return;
  if (!vi->CloseButtonRect.Contains(TPoint(X, Y))) {
    SetCloseButtonState(1);
    return;
  }
  if (CloseQuery()) {
    if (!alive) return;
    if (TkxCustomDropDownEdit* edit = GetEdit()) edit->CloseUp(false);
    if (!alive || !Visible()) return;
  }
  // The popup is still open because closing was refused or had no effect; the pointer is over the
  // button, so it shows as hovered.
  if (alive) SetCloseButtonState(2);
}

void TkxCustomEditPopupWindow::KeyDown(WORD& Key, TShiftState Shift) {
  TkxCustomDropDownEdit* edit = GetEdit();
  const bool alt = Shift.Contains(ssAlt);
  const bool escape = Key == VK_ESCAPE && !alt;
  // Alt+F4 is left out on purpose of the test and goes on to the base class.
  const bool accept = ((Key == VK_UP || Key == VK_DOWN) && alt) || (Key == VK_F4 && !alt);
  // The form sees its controls' keys first: a focused control inside has
  // them only when it takes them itself.
  const HWND focus = ::GetFocus();
  // Escape first ends a sizing that holds the mouse (the base window's rule).
  if (edit && (escape || accept) && IsPopupShown() && HandleAllocated() &&
      (focus == Handle() || (ChildrenLeaveCloseKeys() && LeavesCloseKeys(this, focus))) &&
      ::GetCapture() != Handle()) {
    Key = 0;
    // Escape passes false and so closes without accepting; the other keys pass true.
    edit->CloseUp(accept);
    return;
  }
  TkxCustomPopupWindow::KeyDown(Key, Shift);
}

void TkxCustomEditPopupWindow::MouseLeave() {
  SetCloseButtonState(1);
  SetCursor(crDefault);
}

void TkxCustomEditPopupWindow::DrawSizingFrame(const TRect& ARect) {
  TPopupSizingState& s = PopupSizing();
  // Erasing repeats the drawing, so thickness and shadow must be the same both times or traces
  // stay on the screen.
  const int thickness = std::max(2, GetPopupBorderWidth(GetViewInfo(), false));
  auto draw = [this, thickness](TRect R) {
    TkxCanvas* canvas = GetScreenCanvas();
    if (shadow_) {
      R.Right -= kSizingShadowShift;
      R.Bottom -= kSizingShadowShift;
    }
    // Nested one-pixel frames make up the thickness; a rectangle too small for them ends the loop
    // early.
    for (int i = 0; i < thickness && !R.IsEmpty(); ++i) {
      canvas->DrawFocusRect(R);
      InflateRect(R.Ptr(), -1, -1);
    }
  };
  // Drawing inverts: the last frame drawn again goes away.
  if (!s.lastFrame.IsEmpty()) draw(s.lastFrame);
  if (s.sizing && !ARect.IsEmpty()) draw(ARect);
  s.lastFrame = ARect;
  if (!ARect.IsEmpty()) s.pendingBounds = ARect;
}

void TkxCustomEditPopupWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case KXM_POPUPFORWARDCHAR:
      if (IsPopupShown()) ForwardChar(static_cast<char>(Message.WParam & 0xFF));
      return;
    case CM_MOUSELEAVE:
      TkxCustomPopupWindow::WndProc(Message);
      // An LParam naming another control is not this window's own leave, so the button state and
      // the cursor stay as they are.
      if (Message.LParam == 0 || Message.LParam == reinterpret_cast<LPARAM>(this)) MouseLeave();
      return;
  }
  TkxCustomPopupWindow::WndProc(Message);
}

KL_CLASS_IMPL(TkxCustomEditPopupWindow)
