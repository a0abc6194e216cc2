/*
 * Puts a native list box inside a container and lays painted scroll bars over its native ones.
 * Input arrives through WndProc and the virtual event methods, which hand it to container_ with
 * the list's Left and Top added where the event carries client coordinates. Messages that can move
 * or resize the native bars end in UpdateOverlayScrollBars, which copies their place and range to
 * the overlay bars; a scroll on an overlay bar travels back through OverlayBarScroll. Handlers may
 * free the list, so many methods hold a TLiveToken and test it before touching members again.
 * updatingOverlay_ and reparenting_ stop the bar update from entering itself.
 */
#include "kxInnerListBox.h"

#include <algorithm>

#include "Forms.h"
#include "Messages.h"

namespace {

// The object ids that GetScrollBarInfo takes for a window's horizontal and vertical bar, written
// as signed numbers.
constexpr LONG kObjIdHScroll = -6;
constexpr LONG kObjIdVScroll = -5;
// Flag bits of SCROLLBARINFO.rgstate[0]. Unavailable still shows the overlay bar, but disabled;
// invisible or offscreen hides it.
constexpr DWORD kStateUnavailable = 0x1;
constexpr DWORD kStateInvisible = 0x8000;
constexpr DWORD kStateOffscreen = 0x10000;

// The messages after which the overlay bars follow the native ones.
bool ChangesNativeScrollBars(UINT AMsg, WPARAM WParam) {
  // The list must have handled the message first, because the native bars change during that
  // handling. A hide (WM_SHOWWINDOW with WParam 0) needs no update.
  switch (AMsg) {
    case WM_SHOWWINDOW:
      return WParam != 0;
    case WM_WINDOWPOSCHANGED:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_SELITEMRANGEEX:
    case LB_SETCURSEL:
    case LB_SETHORIZONTALEXTENT:
    case LB_SETTOPINDEX:
    case LB_SETCARETINDEX:
    case WM_MOUSEWHEEL:
    case CM_WININICHANGE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The look-and-feel must exist before NewOverlayBar runs, since each bar takes it as its master.
// The bars start hidden and without a parent; UpdateOverlayScrollBars gives them one when the
// native bar shows.
TkxCustomInnerListBox::TkxCustomInnerListBox(TComponent* AOwner) : TListBox(AOwner) {
  kxCanvas_ = Create<TkxCanvas>(Canvas());
  lookAndFeel_ = Create<TkxLookAndFeel>(static_cast<TPersistent*>(this));
  lookAndFeel_->OnChanged =
      TkxLookAndFeelChangedEvent(this, &TkxCustomInnerListBox::LookAndFeelChanged);
  hScrollBar_ = NewOverlayBar(sbHorizontal);
  vScrollBar_ = NewOverlayBar(sbVertical);
  SetBorderStyle(bsNone);
  TControlStyle cs = ControlStyle();
  cs.Include(csDoubleClicks);
  SetControlStyle(cs);
  SetParentColor(false);
  SetParentFont(true);
}

// The overlay bars are not freed here, because they were created with the list as their owner.
TkxCustomInnerListBox::~TkxCustomInnerListBox() {
  FreeAndNil(lookAndFeel_);
  FreeAndNil(kxCanvas_);
}

TkxScrollBar* TkxCustomInnerListBox::NewOverlayBar(TScrollBarKind AKind) {
  auto* bar = Create<TkxScrollBar>(this);
  bar->SetKind(AKind);
  bar->SetSmallChange(1);
  bar->SetVisible(false);
  bar->LookAndFeel()->SetMasterLookAndFeel(lookAndFeel_);
  bar->OnScroll = TScrollEvent(this, &TkxCustomInnerListBox::OverlayBarScroll);
  // Asks for the opRemove notice that lets Notification clear the pointer if the bar is freed
  // elsewhere.
  bar->FreeNotification(this);
  return bar;
}

void TkxCustomInnerListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TListBox::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Code that uses the bars tests these pointers for null, so clearing them lets the list go on
  // working without a bar.
  if (AComponent == hScrollBar_) hScrollBar_ = nullptr;
  if (AComponent == vScrollBar_) vScrollBar_ = nullptr;
}

void TkxCustomInnerListBox::LookAndFeelChanged(TkxLookAndFeel*, TkxLookAndFeelValues) {
  // Without a window there is nothing to repaint, and asking for one here would create it too
  // early.
  if (HandleAllocated()) Invalidate();
}

int TkxCustomInnerListBox::HorizontalExtent() {
  return static_cast<int>(SendMessageA(Handle(), LB_GETHORIZONTALEXTENT, 0, 0));
}

void TkxCustomInnerListBox::SetHorizontalExtent(int Value) {
  // An unchanged extent sends nothing. A real change reaches WndProc as LB_SETHORIZONTALEXTENT,
  // which also refreshes the overlay bars.
  if (Value != HorizontalExtent()) SendMessageA(Handle(), LB_SETHORIZONTALEXTENT, Value, 0);
}

// ---------------------------------------------------------------------------
// Overlay scroll bars

void TkxCustomInnerListBox::UpdateOverlayScrollBars() {
  // Moving or reparenting a bar can send messages that lead back here, so a nested call returns at
  // once. The update also needs the system function that reports native scroll bars.
  if (IsBeingDestroyed() || reparenting_ > 0 || !CanGetScrollBarInfo() || updatingOverlay_) return;
  updatingOverlay_ = true;
  const TSize thickness = GetSystemScrollBarSize();
  for (TkxScrollBar* bar : {hScrollBar_, vScrollBar_}) {
    if (!bar) continue;
    // A bar stays hidden with an empty rectangle unless the checks below find a visible native
    // bar.
    const bool horz = bar == hScrollBar_;
    bool shown = false, enabled = true;
    TRect r;
    if (Parent() && HandleAllocated() && Parent()->HandleAllocated()) {
      SCROLLBARINFO info{};
      info.cbSize = sizeof(info);
      if (GetScrollBarInfoFunction()(Handle(), horz ? kObjIdHScroll : kObjIdVScroll, &info) &&
          !(info.rgstate[0] & (kStateInvisible | kStateOffscreen))) {
        shown = true;
        enabled = !(info.rgstate[0] & kStateUnavailable);
        // The native rectangle is in screen coordinates, while the overlay bar is a sibling of the
        // list and is placed in the parent's client coordinates. The size is carried over
        // unchanged: a native bar from 300 to 317 gives a width of 17.
        const TPoint tl =
            Parent()->ScreenToClient(TPoint(info.rcScrollBar.left, info.rcScrollBar.top));
        r = TRect(tl.X, tl.Y, tl.X + info.rcScrollBar.right - info.rcScrollBar.left,
                  tl.Y + info.rcScrollBar.bottom - info.rcScrollBar.top);
        // A rectangle that starts outside the parent's client area or is larger than the list
        // cannot lie over it. The bar is then hidden and keeps just its thickness, with a length
        // of 0.
        if (r.Left < 0 || r.Top < 0 || r.Width() > Width() || r.Height() > Height()) {
          shown = false;
          r = horz ? TRect(0, 0, 0, thickness.cy) : TRect(0, 0, thickness.cx, 0);
        }
      }
    }
    if (!shown) {
      bar->SetVisible(false);
      bar->SetBoundsRect(r);
      continue;
    }
    // SetParent can throw, so both guards are put back before the exception leaves; otherwise
    // later updates would return at the first line.
    ++reparenting_;
    try {
      bar->SetParent(Parent());
    } catch (...) {
      --reparenting_;
      updatingOverlay_ = false;
      throw;
    }
    --reparenting_;
    bar->SetCtl3D(false);
    bar->SetBoundsRect(r);
    bar->SetEnabled(enabled);
    bar->SetVisible(true);
    // The bar overlaps the list as a sibling, so it must be above it in the z-order to cover the
    // native bar.
    bar->BringToFront();
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    if (GetScrollInfo(Handle(), horz ? SB_HORZ : SB_VERT, &si)) {
      // The page is held between 0 and the maximum. With nMax 9 and nPage 20 the bar gets page 9,
      // and a maximum below the minimum is raised to the minimum.
      const int max = std::max(si.nMax, si.nMin);
      const int page = std::max(0, std::min(static_cast<int>(si.nPage), max));
      bar->SetScrollParams(si.nMin, max, page, si.nPos);
    }
  }
  updatingOverlay_ = false;
}

// The native list scrolls; the overlay bar then shows its new position.
void TkxCustomInnerListBox::OverlayBarScroll(TObject* Sender, TScrollCode ScrollCode,
                                             int& ScrollPos) {
  const bool horz = Sender == hScrollBar_;
  auto* bar = static_cast<TkxScrollBar*>(Sender);
  TMessage m{};
  m.Msg = horz ? WM_HSCROLL : WM_VSCROLL;
  // The position shares WParam with the scroll code, so just its low 16 bits are passed on.
  m.WParam = MAKEWPARAM(ScrollCode, ScrollPos);
  m.LParam = reinterpret_cast<LPARAM>(bar->HandleAllocated() ? bar->Handle() : nullptr);
  DefWndProc(m);
  // ScrollPos is a reference, so the caller gets the position the list really took, which may
  // differ from the one asked for.
  ScrollPos = GetScrollPos(Handle(), horz ? SB_HORZ : SB_VERT);
}

TRect TkxCustomInnerListBox::GetSizeGripRect() {
  if (!hScrollBar_ || !vScrollBar_ || !hScrollBar_->Visible() || !vScrollBar_->Visible())
    return TRect();
  // The bars are placed in the parent's coordinates, so the list's own origin is taken off: a
  // vertical bar at 102 with the list at 2 gives 100.
  const int left = vScrollBar_->Left() - Left();
  const int top = hScrollBar_->Top() - Top();
  return TRect(left, top, left + vScrollBar_->Width(), top + hScrollBar_->Height());
}

void TkxCustomInnerListBox::PaintSizeGrip() {
  const TRect r = GetSizeGripRect();
  if (r.IsEmpty() || !HandleAllocated()) return;
  // The corner lies outside the client area, so it needs the window DC, whose origin is the
  // window's top left as in GetSizeGripRect.
  HDC dc = GetWindowDC(Handle());
  HBRUSH brush = CreateSolidBrush(ColorToRGB(clBtnFace));
  FillRect(dc, r.Ptr(), brush);
  DeleteObject(brush);
  ReleaseDC(Handle(), dc);
}

// ---------------------------------------------------------------------------
// Events passed to the container

void TkxCustomInnerListBox::Click() {
  TLiveToken alive(this);
  TListBox::Click();
  if (!alive) return;
  // Selecting a partly visible item can scroll the list, so the bar is set to the new top item
  // before the container hears of the click.
  if (vScrollBar_) vScrollBar_->SetPosition(TopIndex());
  if (container_) container_->Click();
}

void TkxCustomInnerListBox::DblClick() {
  TLiveToken alive(this);
  TListBox::DblClick();
  if (alive && container_) container_->DblClick();
}

void TkxCustomInnerListBox::DragOver(TObject* Source, int X, int Y, TDragState State,
                                     bool& Accept) {
  // With a container, the drag is decided there alone and the list's own handler is not called.
  if (container_)
    container_->DragOver(Source, X + Left(), Y + Top(), State, Accept);
  else
    TListBox::DragOver(Source, X, Y, State, Accept);
}

void TkxCustomInnerListBox::DragDrop(TObject* Source, int X, int Y) {
  if (container_)
    container_->DragDrop(Source, X + Left(), Y + Top());
  else
    TListBox::DragDrop(Source, X, Y);
}

void TkxCustomInnerListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TListBox::MouseDown(Button, Shift, X, Y);
  if (!alive || !container_) return;
  // The container must not take the focus from the list for this press.
  TkxContainer* container = container_;
  // The handlers may free the list or the container. The container is therefore kept in a local
  // and has its own token, and the flag is cleared on both ways out if it still exists.
  TLiveToken containerAlive(container);
  container->SetInnerMouseDown(true);
  try {
    container->MouseDown(Button, Shift, X + Left(), Y + Top());
  } catch (...) {
    if (containerAlive) container->SetInnerMouseDown(false);
    throw;
  }
  if (containerAlive) container->SetInnerMouseDown(false);
}

void TkxCustomInnerListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TListBox::MouseMove(Shift, X, Y);
  if (alive && container_) container_->MouseMove(Shift, X + Left(), Y + Top());
}

void TkxCustomInnerListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TListBox::MouseUp(Button, Shift, X, Y);
  if (alive && container_) container_->MouseUp(Button, Shift, X + Left(), Y + Top());
}

bool TkxCustomInnerListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // The container is asked first; the list scrolls when the container leaves the wheel unhandled.
  // MousePos is passed on unchanged.
  if (container_ && container_->DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  return TListBox::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TkxCustomInnerListBox::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (!container_) return TListBox::DoContextPopup(MousePos, Handled);
  // (-1, -1) marks a popup asked for by keyboard and must stay as it is. Other points are shifted:
  // (10, 5) in a list at (2, 2) becomes (12, 7).
  if (MousePos.X != -1 || MousePos.Y != -1)
    MousePos = TPoint(MousePos.X + Left(), MousePos.Y + Top());
  static_cast<TControl*>(container_)->DoContextPopup(MousePos, Handled);
}

void TkxCustomInnerListBox::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  // The container sees the key before the list and can swallow it by setting Key to 0. TkxListBox
  // uses this to block navigation keys when its binding refuses a change.
  if (container_) container_->KeyDown(Key, Shift);
  if (alive && Key != 0) TListBox::KeyDown(Key, Shift);
}

void TkxCustomInnerListBox::KeyPress(char& Key) {
  // A tab is cleared before the container is called, so neither side treats it as typed text.
  // Enter does reach the container but is then kept from the list.
  if (Key == '\t') Key = 0;
  TLiveToken alive(this);
  if (container_) {
    container_->KeyPress(Key);
    if (Key == '\r') Key = 0;
  }
  if (alive && Key != 0) TListBox::KeyPress(Key);
}

void TkxCustomInnerListBox::KeyUp(WORD& Key, TShiftState Shift) {
  if (Key == VK_TAB) Key = 0;
  TLiveToken alive(this);
  if (container_) container_->KeyUp(Key, Shift);
  if (alive && Key != 0) TListBox::KeyUp(Key, Shift);
}

// ---------------------------------------------------------------------------
// Messages

void TkxCustomInnerListBox::LButtonDownForDrag(TMessage& Message) {
  // The caller has checked that container_ is set. The list's own drag mode is manual during the
  // press, so that the drag is begun on the container, and the saved mode comes back on each way
  // out.
  TkxContainer* container = container_;
  const TDragMode saved = DragMode();
  TLiveToken alive(this);
  SetDragMode(dmManual);
  auto restore = [&] {
    if (alive) SetDragMode(saved);
  };
  try {
    const TShiftState shift = KeysToShiftState(static_cast<WORD>(Message.WParam));
    // Shift without Ctrl extends a range, so such a press goes to the native list even on a
    // selected item.
    const bool shiftOnly = shift.Contains(ssShift) && !shift.Contains(ssCtrl);
    const TPoint p(static_cast<short>(LOWORD(Message.LParam)),
                   static_cast<short>(HIWORD(Message.LParam)));
    if (MultiSelect() && !shiftOnly) {
      const int item = ItemAtPos(p, true);
      if (item >= 0 && Selected(item)) {
        // Dragging a selected block: the press must not select anew.
        container->BeginDrag(false);
        restore();
        return;
      }
    }
    TLiveToken containerAlive(container);
    // The native press runs first, so the item under the mouse is selected before the drag begins.
    // With MultiSelect, Ctrl or Shift changes the selection and starts no drag.
    TListBox::WndProc(Message);
    if (alive && containerAlive &&
        !(MultiSelect() && (shift.Contains(ssCtrl) || shift.Contains(ssShift))))
      container->BeginDrag(false);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TkxCustomInnerListBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      TListBox::WndProc(Message);
      if (container_) Message.Result |= DLGC_WANTCHARS;
      // GetKeyState is negative while the key is down. Tab is thus claimed without Ctrl, and
      // Ctrl+Tab adds no claim here.
      if (GetKeyState(VK_CONTROL) >= 0) Message.Result |= DLGC_WANTTAB;
      return;
    case WM_LBUTTONDOWN:
      if (container_ && container_->DragMode() == dmAutomatic && !container_->IsDesigning()) {
        LButtonDownForDrag(Message);
        return;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      TLiveToken alive(this);
      TListBox::WndProc(Message);
      // For WM_SETFOCUS, WParam is the window that lost the focus. If it belongs to the container,
      // the focus has not entered from outside and no change is reported.
      const bool fromContainer =
          Message.Msg == WM_SETFOCUS && container_ &&
          IsControlHandle(container_, reinterpret_cast<HWND>(Message.WParam));
      if (alive && container_ && !fromContainer && !IsBeingDestroyed() &&
          !container_->IsContainerDestroying())
        container_->FocusChanged();
      return;
    }
    case CM_MOUSELEAVE:
      TListBox::WndProc(Message);
      if (container_) container_->ShortRefreshContainer(true);
      return;
    case WM_NCPAINT:
      TListBox::WndProc(Message);
      // Painted after the inherited handling, which would otherwise draw over the corner.
      PaintSizeGrip();
      return;
    case WM_NCCALCSIZE: {
      // The flag is read before the inherited call, so a size calculation caused by a running
      // update does not start another.
      const bool running = updatingOverlay_;
      TListBox::WndProc(Message);
      if (!running) UpdateOverlayScrollBars();
      return;
    }
    default:
      break;
  }
  if (!ChangesNativeScrollBars(Message.Msg, Message.WParam)) return TListBox::WndProc(Message);
  TLiveToken alive(this);
  TListBox::WndProc(Message);
  if (!alive) return;
  UpdateOverlayScrollBars();
  if (Message.Msg == WM_WINDOWPOSCHANGED && HandleAllocated()) {
    TRect grip = GetSizeGripRect();
    if (!grip.IsEmpty()) {
      RECT wr;
      GetWindowRect(Handle(), &wr);
      // The region of WM_NCPAINT is in screen coordinates, so the grip is moved by the window's
      // origin. SendMessage returns after the painting, and the region can then be deleted.
      OffsetRect(grip.Ptr(), wr.left, wr.top);
      HRGN rgn = CreateRectRgnIndirect(grip.Ptr());
      SendMessageA(Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(rgn), 0);
      DeleteObject(rgn);
    }
  }
}

void TkxCustomInnerListBox::CNDrawItem(TWMDrawItem& Message) {
  DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
  const TOwnerDrawState state = OwnerDrawStateFromItemState(dis->itemState);
  const TRect rect(dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom);
  const int index = static_cast<int>(dis->itemID);
  // An empty list can ask for item -1 to show the focus; then the background is filled and
  // DrawItem is not called.
  const bool valid = index >= 0 && index < Count();
  TCanvas* canvas = Canvas();
  PaintWithCanvas(static_cast<TControlCanvas*>(canvas), dis->hDC, [&] {
    canvas->SetFont(Font());
    canvas->Brush()->Assign(Brush());
    if (valid && state.Contains(odSelected)) {
      canvas->Brush()->SetColor(clHighlight);
      canvas->Font()->SetColor(clHighlightText);
    }
    if (!valid)
      canvas->FillRect(rect);
    else
      DrawItem(index, rect, state);
    // With an OnDrawItem handler on the list, the focus rectangle is left to that handler.
    if (state.Contains(odFocused) && !OnDrawItem) ::DrawFocusRect(dis->hDC, &dis->rcItem);
  });
  Message.Result = 1;
}

KL_CLASS_IMPL(TkxCustomInnerListBox)
