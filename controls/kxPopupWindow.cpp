/*
 * Shows borderless popup windows beside an owner control and closes them when the user turns
 * elsewhere. The base window measures its children, places itself against the owner's bounds and
 * draws its frame; the derived popup adds focus handling, an optional modal loop and a list of the
 * popups now shown. Popup puts a window on that list and ClosePopup takes it off, and the list
 * decides whether three thread hooks are in place. The hooks watch window messages, queued keys
 * and mouse clicks and close popups through the same ClosePopup. Its handlers may free the popup,
 * hence the live tokens and the loops that start over after each closing.
 */
#include "kxPopupWindow.h"

#include <algorithm>

#include "Messages.h"
#include "kxControls.h"

namespace {

// Name of the window property that holds a window's previous procedure while KeepCaptionActiveProc
// stands in for it.
const char* const kSavedProcProp = "kxPopupSavedWndProc";

// State shared by all popups of the program. The list runs in the order of showing, so its back is
// the popup shown last; closing several goes from the back.
struct TPopupUnitState {
  std::vector<TkxCustomPopupWindow*> shown;
  HHOOK windowHook = nullptr;
  HHOOK queueHook = nullptr;
  HHOOK mouseHook = nullptr;
  // Set while the mouse hook closes popups: the owner's caption stays active.
  bool mouseClosing = false;
  // Between the unit's start and its end: only then are hooks put in place.
  bool started = false;
};

// The state is created on first use, so it does not depend on the order in which static objects
// are built.
TPopupUnitState& PopupState() {
  static TPopupUnitState state;
  return state;
}

std::vector<TkxCustomPopupWindow*>& Shown() { return PopupState().shown; }

// Compares addresses without touching the popup, so a loop over a copied list can ask about one
// that may have been freed since the copy was made.
bool InShownList(TkxCustomPopupWindow* APopup) {
  const auto& list = Shown();
  return std::find(list.begin(), list.end(), APopup) != list.end();
}

void InstallHooks();
void RemoveHooks();

// The hooks watch only while a popup shows: a thread hook costs every
// message sent on the thread, shown popup or not.
void AddToShownList(TkxCustomPopupWindow* APopup) {
  Shown().push_back(APopup);
  InstallHooks();
}

// Does no harm for a popup that is not on the list: the destruction steps call it again after a
// normal close. The hooks go with the last popup.
void RemoveFromShownList(TkxCustomPopupWindow* APopup) {
  auto& list = Shown();
  list.erase(std::remove(list.begin(), list.end(), APopup), list.end());
  if (list.empty()) RemoveHooks();
}

bool IsDestroying(TComponent* AComponent) {
  return AComponent && AComponent->ComponentState().Contains(csDestroying);
}

// Whether AWnd is AParent or one of its descendants.
bool IsWindowOrDescendant(HWND AParent, HWND AWnd) {
  return AParent && AWnd && (AWnd == AParent || IsChild(AParent, AWnd));
}

bool ControlOwnsWindow(TWinControl* AControl, HWND AWnd) {
  return AControl && AControl->HandleAllocated() && IsWindowOrDescendant(AControl->Handle(), AWnd);
}

bool IsActivePopupForm(TkxCustomPopupWindow* APopup) {
  return APopup->HandleAllocated() && GetActiveWindow() == APopup->Handle();
}

// The control and its parents up to the popup are visible and enabled: it
// can take the focus once the popup shows.
bool CanFocusInside(TkxCustomPopupWindow* APopup, TWinControl* AControl) {
  if (!AControl || !APopup->ContainsControl(AControl)) return false;
  // The walk stops below the popup, whose own Visible is not asked: it is still hidden when Popup
  // chooses the focus.
  for (TWinControl* c = AControl; c && c != APopup; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// The popup's screen point of OwnerBounds.
TRect OwnerBoundsOnScreen(TkxPopupWindow* APopup) {
  // With a bounds control the rectangle is relative to that control and both corners are
  // converted; without one it is taken as screen coordinates already.
  TRect R = APopup->OwnerBounds();
  if (TControl* c = APopup->OwnerBoundsControl()) {
    const TPoint tl = c->ClientToScreen(TPoint(R.Left, R.Top));
    const TPoint br = c->ClientToScreen(TPoint(R.Right, R.Bottom));
    R = TRect(tl.X, tl.Y, br.X, br.Y);
  }
  return R;
}

// Moves a span into [ALow, AHigh): back from the far edge first, then the
// near edge wins.
void ShiftInto(LONG& APos, int ASize, int ALow, int AHigh) {
  // In a range from 0 to 1000, a span of 100 at 950 moves to 900. A span of 1200 would move to
  // -200 and is then set to 0, so one that is too long keeps its beginning in view.
  if (APos + ASize > AHigh) APos = AHigh - ASize;
  if (APos < ALow) APos = ALow;
}

// Answers WM_NCACTIVATE with TRUE once, then puts the previous procedure back.
LRESULT CALLBACK KeepCaptionActiveProc(HWND AWnd, UINT AMsg, WPARAM WParam, LPARAM LParam) {
  auto saved = reinterpret_cast<WNDPROC>(GetPropA(AWnd, kSavedProcProp));
  if (!saved) return DefWindowProcA(AWnd, AMsg, WParam, LParam);
  // Other messages still reach the previous procedure while the window waits for its
  // WM_NCACTIVATE.
  if (AMsg != WM_NCACTIVATE) return CallWindowProcA(saved, AWnd, AMsg, WParam, LParam);
  RemovePropA(AWnd, kSavedProcProp);
  SetWindowLongPtrA(AWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
  // TRUE lets Windows go on with the deactivation, while the previous procedure never gets to
  // redraw the caption as inactive.
  return TRUE;
}

void SwallowNCActivate(HWND AWnd) {
  if (GetPropA(AWnd, kSavedProcProp)) return;  // already waiting for it
  const LONG_PTR previous = GetWindowLongPtrA(AWnd, GWLP_WNDPROC);
  // The property is set before the procedure is swapped, since the new procedure looks it up with
  // the first message it gets.
  SetPropA(AWnd, kSavedProcProp, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrA(AWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeepCaptionActiveProc));
}

TCustomForm* OwnerForm(TkxCustomPopupWindow* APopup) {
  TWinControl* owner = APopup->OwnerControl();
  return owner ? GetParentForm(owner) : nullptr;
}

}  // namespace

// The hooks' access to the popups' private state.
class TkxPopupHooks {
 public:
  static void SetClosingByMessage(TkxCustomPopupWindow* APopup, bool Value) {
    APopup->closingByMessage_ = Value;
  }
  static bool IsInside(TkxCustomPopupWindow* APopup, HWND AWnd, int ADepth = 0);
  static bool BelongsToOwnerForm(TkxCustomPopupWindow* APopup, HWND AWnd);
  static bool IsMDIClickOutside(TkxCustomPopupWindow* APopup, HWND AWnd);
};

// ---------------------------------------------------------------------------
// TkxPopupWindow

TkxPopupWindow::TkxPopupWindow() : TForm(nullptr) {
  kxCanvas_ = Create<TkxCanvas>(Canvas());
  SetBorderStyle(bsNone);
  // With dmDesktop the form is not moved to a monitor of its own choosing, so the place
  // CalculatePosition found stands.
  SetDefaultMonitor(dmDesktop);
  SetFormStyle(fsStayOnTop);
}

TkxPopupWindow::~TkxPopupWindow() { FreeAndNil(kxCanvas_); }

// These widths must match what DrawFrame draws: one pixel for styles 1 and 2, two for the double
// edge of style 3.
int TkxPopupWindow::GetBorderWidth() {
  switch (frameStyle_) {
    case 1:
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return 0;
  }
}

// The argument names the side, from 0 to 3 for left, top, right and bottom as CalculateSize uses
// it. Here all sides are alike: style 3 with an indent of 4 gives 6.
int TkxPopupWindow::GetFrameWidth(int) { return GetBorderWidth() + frameIndent_; }

void TkxPopupWindow::SetFrameStyle(int AStyle) {
  // The children go back out of the frame they were moved into.
  const TPoint applied = childOffset_;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left() - applied.X, c->Top() - applied.Y, c->Width(), c->Height());
  }
  // With the offset back at zero, the next CalculateSize moves the children in by the whole width
  // of the new frame.
  childOffset_ = TPoint(0, 0);
  frameStyle_ = AStyle;
}

void TkxPopupWindow::InitPopup() {
  if (TControl* c = ownerBoundsControl_) Font()->Assign(c->Font());
}

void TkxPopupWindow::CalculateSize() {
  if (!sizeToChildren_) return;
  // Each popup sizes again: the children stand where the last sizing put
  // them, so they move only by what changed in the frame since, and their
  // extent is measured without the offset already applied.
  int right = 0, bottom = 0;
  // A child of 100 by 20 at (0, 0) in a one-pixel frame moves to (1, 1), and the window becomes 1
  // + 100 + 1 = 102 wide and 22 high. Sizing again measures 101 - 1 = 100, moves nothing and gives
  // the same size.
  const int dx = GetFrameWidth(0), dy = GetFrameWidth(1);
  const TPoint applied = childOffset_;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    const TRect b = c->BoundsRect();
    right = std::max(right, static_cast<int>(b.Right - applied.X));
    bottom = std::max(bottom, static_cast<int>(b.Bottom - applied.Y));
    c->SetBounds(b.Left + dx - applied.X, b.Top + dy - applied.Y, b.Width(), b.Height());
  }
  childOffset_ = TPoint(dx, dy);
  // Without children the extent stays 0 and the window keeps its size.
  if (right != 0) SetWidth(dx + right + GetFrameWidth(2));
  if (bottom != 0) SetHeight(dy + bottom + GetFrameWidth(3));
}

// Places the popup against the owner's bounds. Alignment 0 means left or top, 1 centred, 2 right
// or bottom. A vertical popup opens above or below the owner and lines up with its left or right
// edge; a horizontal one opens beside it and lines up with its top or bottom edge.
void TkxPopupWindow::CalculatePosition(TPoint& P) {
  const TRect owner = OwnerBoundsOnScreen(this);
  const int L = owner.Left, T = owner.Top, R = owner.Right, B = owner.Bottom;
  const int W = Width(), H = Height();
  int alignHorz = alignHorz_, alignVert = alignVert_;
  TPoint anchor;
  // Called again after a flip, so it must compute everything from the current alignments. The
  // anchor is the point at the owner from which the popup opens, and it selects the monitor.
  auto place = [&] {
    if (alignHorz == 1) P.X = anchor.X = (L + R - W) / 2;
    if (alignVert == 1) P.Y = anchor.Y = (T + B - H) / 2;
    if (isVertical_) {
      if (alignHorz == 0) P.X = anchor.X = L;
      if (alignHorz == 2) P.X = R - W, anchor.X = R;
      if (alignVert == 0) P.Y = T - H, anchor.Y = T;
      if (alignVert == 2) P.Y = anchor.Y = B;
    } else {
      if (alignHorz == 0) P.X = L - W, anchor.X = L;
      if (alignHorz == 2) P.X = anchor.X = R;
      if (alignVert == 0) P.Y = anchor.Y = T;
      if (alignVert == 2) P.Y = B - H, anchor.Y = B;
    }
  };
  place();
  TRect work;
  GetMonitorWorkArea(anchor, work);
  // Flip along the opening axis to the side with more room.
  if (isVertical_) {
    // Both conditions are needed for a flip: the popup does not fit, and the other side has more
    // room. For an owner from y 200 to 220, a work area from 0 to 280 and a height of 90, opening
    // below ends at 310. There are 60 below and 200 above, so the popup flips to 200 - 90 = 110.
    const bool moreAbove = (work.Bottom - B) < (T - work.Top);
    if (alignVert == 2 && work.Bottom < P.Y + H && moreAbove) {
      alignVert = 0;
      place();
    } else if (alignVert == 0 && P.Y < work.Top && !moreAbove) {
      alignVert = 2;
      place();
    }
  } else {
    const bool moreLeft = (work.Right - R) < (L - work.Left);
    if (alignHorz == 2 && work.Right < P.X + W && moreLeft) {
      alignHorz = 0;
      place();
    } else if (alignHorz == 0 && P.X < work.Left && !moreLeft) {
      alignHorz = 2;
      place();
    }
  }
  // The cross axis and centred axes stay in the work area; the opening axis keeps its place.
  if (isVertical_ || alignHorz == 1) ShiftInto(P.X, W, work.Left, work.Right);
  if (!isVertical_ || alignVert == 1) ShiftInto(P.Y, H, work.Top, work.Bottom);
}

void TkxPopupWindow::DrawFrame() {
  TRect R(0, 0, Width(), Height());
  switch (frameStyle_) {
    case 1:
      kxCanvas_->FrameRect(R, frameColor_);
      break;
    case 2:
      kxCanvas_->Draw3DEdge(R, false, false);
      break;
    case 3:
      kxCanvas_->Draw3DEdge(R, false, true);
      // The second edge lies one pixel further in, which makes up the border width of 2 for this
      // style.
      InflateRect(R.Ptr(), -1, -1);
      kxCanvas_->Draw3DEdge(R, false, false);
      break;
    default:
      break;
  }
}

// The size must be settled before the position, which is computed from Width and Height.
void TkxPopupWindow::ShowPopup() {
  InitPopup();
  CalculateSize();
  TPoint P;
  CalculatePosition(P);
  SetBounds(P.X, P.Y, Width(), Height());
  Show();
}

void TkxPopupWindow::Paint() {
  TForm::Paint();
  DrawFrame();
}

// A plain popup closes as soon as it loses the activation; the derived class decides this by its
// list instead.
void TkxPopupWindow::Deactivate() {
  TForm::Deactivate();
  HidePopup();
}

void TkxPopupWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ACTIVATE:
      if (LOWORD(Message.WParam) != WA_INACTIVE) {
        // The window losing the activation keeps its caption active.
        previousActive_ = reinterpret_cast<HWND>(Message.LParam);
        if (previousActive_) SendMessageA(previousActive_, WM_NCACTIVATE, TRUE, 0);
      }
      break;
    case WM_ACTIVATEAPP:
      return WMActivateApp(Message);
  }
  TForm::Dispatch(Message);
}

// When the whole program loses the activation, the caption that was kept active must turn inactive
// after all. The window may have been destroyed in the meantime, hence IsWindow.
void TkxPopupWindow::WMActivateApp(TMessage& Message) {
  TForm::Dispatch(Message);
  if (Message.WParam) return;
  if (previousActive_ && IsWindow(previousActive_))
    SendMessageA(previousActive_, WM_NCACTIVATE, FALSE, 0);
  HidePopup();
}

void TkxPopupWindow::CMVisibleChanged(TMessage& Message) {
  // Hiding the window closes a shown popup, whose handlers may free it.
  TLiveToken alive(this);
  TForm::CMVisibleChanged(Message);
  if (alive) VisibleChanged();
}

// ---------------------------------------------------------------------------
// TkxCustomPopupWindow

TkxCustomPopupWindow::TkxCustomPopupWindow(TWinControl* AOwnerControl)
    : ownerControl_(AOwnerControl) {
  // Replaces the base class's stay-on-top style: whether this window is topmost is settled in
  // CreateParams and in Popup.
  SetFormStyle(fsNormal);
  Hide();
  // Key preview lets KeyDown see Escape before the focused child does.
  SetKeyPreview(true);
}

// The style and view info come from the final class's class references.
void TkxCustomPopupWindow::AfterConstruction() {
  style_ = GetStyleClass()->Create(this, false);
  style_->OnChanged = TNotifyEvent(this, &TkxCustomPopupWindow::StyleChanged);
  viewInfo_ = GetViewInfoClass()->Create();
  TkxPopupWindow::AfterConstruction();
}

// Leaves the list before the destruction proper begins, so that the hooks no longer come across a
// window that is being taken apart.
void TkxCustomPopupWindow::BeforeDestruction() {
  RemoveFromShownList(this);
  TkxPopupWindow::BeforeDestruction();
}

TkxCustomPopupWindow::~TkxCustomPopupWindow() {
  RemoveFromShownList(this);
  FreeAndNil(viewInfo_);
  // The handler is detached before the style is freed, so the style cannot call back into a popup
  // that is half gone.
  if (style_) style_->OnChanged = {};
  FreeAndNil(style_);
}

bool TkxCustomPopupWindow::IsPopupShown() { return InShownList(this); }

// True when the popup or a window inside it has the Windows focus. A popup that does not capture
// the focus reports false whatever has it.
bool TkxCustomPopupWindow::Focused() {
  if (!IsPopupShown() || !captureFocus_ || !HandleAllocated()) return false;
  return IsWindowOrDescendant(Handle(), GetFocus());
}

bool TkxCustomPopupWindow::CanFocus() { return Visible(); }

// The range runs over Page Up, Page Down, End, Home and the four arrow keys. PopupHookQueueMessage
// lets only these keys and F4 through together with Alt.
bool TkxCustomPopupWindow::HandlesNavigationKey(WORD Key) {
  return (Key >= VK_PRIOR && Key <= VK_DOWN) || Key == VK_F4;
}

void TkxCustomPopupWindow::DoAfterClose() {
  if (OnAfterClose) OnAfterClose(this);
}

void TkxCustomPopupWindow::DoBeforeClose() {
  if (OnBeforeClose) OnBeforeClose(this);
}

void TkxCustomPopupWindow::DoAfterShow() {
  if (OnAfterShow) OnAfterShow(this);
}

void TkxCustomPopupWindow::SetCaptureFocus(bool Value) {
  if (captureFocus_ == Value) return;
  captureFocus_ = Value;
  WindowKindChanged();
}

void TkxCustomPopupWindow::SetTopMost(bool Value) {
  if (topMost_ == Value) return;
  topMost_ = Value;
  WindowKindChanged();
}

// The window style is fixed when the window is created, so a change of kind needs a new window. A
// shown popup is closed, recreated and opened again with the same focus control. Without a window
// nothing is needed: CreateParams reads the new values when one is made.
void TkxCustomPopupWindow::WindowKindChanged() {
  if (!HandleAllocated()) return;
  const bool shown = IsPopupShown();
  TWinControl* focused = focusedControl_;
  if (shown) ClosePopup(false);
  RecreateWnd();
  if (shown) Popup(focused);
}

void TkxCustomPopupWindow::CreateParams(TCreateParams& Params) {
  TkxPopupWindow::CreateParams(Params);
  TWinControl* owner = ownerControl_;
  // A popup that takes the focus is a WS_POPUP window owned by the owner's form, so it stays above
  // that form. It is made topmost only if there is no such form or the form is topmost itself.
  if (captureFocus_) {
    TCustomForm* form = owner ? GetParentForm(owner) : nullptr;
    if (form) Params.WndParent = form->Handle();
    Params.Style &= ~WS_CHILD;
    Params.Style |= WS_POPUP;
    if (topMost_ && (!form || (GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST)))
      Params.ExStyle |= WS_EX_TOPMOST;
  } else {
    // A child window does not become the active window, so the popup can show while the owner's
    // form stays active. CreateWnd then moves it to the desktop.
    Params.Style = WS_CHILD;
    Params.ExStyle |= WS_EX_TOOLWINDOW;
    if (!Parent() && !ParentWindow() && owner) Params.WndParent = owner->Handle();
  }
  // Painting the popup leaves out the areas of its child windows.
  Params.Style |= WS_CLIPCHILDREN;
}

// The popup is on the shown list only for the time of the creation, unless it was there before;
// the added flag tells the two cases apart, also when creation throws.
void TkxCustomPopupWindow::CreateWnd() {
  // The hooks treat the popup as shown while its window comes into being.
  const bool added = !IsPopupShown();
  if (added) AddToShownList(this);
  try {
    TkxPopupWindow::CreateWnd();
  } catch (...) {
    if (added) RemoveFromShownList(this);
    throw;
  }
  if (added) RemoveFromShownList(this);
  // As a child of the desktop the window is not clipped by its owner.
  if (!captureFocus_) ::SetParent(WindowHandle(), GetDesktopWindow());
}

// Sizes, places and shows the popup, settles the focus and, with a modal loop, returns only after
// the popup has closed. A call for a popup already shown does nothing.
void TkxCustomPopupWindow::Popup(TWinControl* AFocusedControl) {
  if (IsPopupShown()) return;
  TLiveToken alive(this);
  InitPopup();
  // Its handlers may have freed the window.
  if (!alive) return;
  CalculateSize();
  TPoint P;
  CalculatePosition(P);
  SetBounds(P.X, P.Y, Width(), Height());
  // On the list before it shows, so that the hooks are in place for the messages that showing
  // brings.
  AddToShownList(this);

  TWinControl* focus = AFocusedControl;
  // The requested control is taken if it can have the focus and is a tab stop; otherwise the first
  // such control in tab order, and at last the popup itself. A popup that does not capture the
  // focus keeps the argument as it is.
  if (captureFocus_ && !(CanFocusInside(this, focus) && focus->TabStop())) {
    focus = nullptr;
    std::vector<TWinControl*> order;
    GetTabOrderList(order);
    for (TWinControl* c : order)
      if (c->TabStop() && CanFocusInside(this, c)) {
        focus = c;
        break;
      }
    if (!focus) focus = this;
  }
  focusedControl_ = focus;
  if (OnBeforeShow) OnBeforeShow(this);
  if (!alive) return;

  Show();
  if (focus && focus->CanFocus()) focus->SetFocus();
  if (!captureFocus_) {
    TCustomForm* form = OwnerForm(this);
    // A popup that does not take the activation must be raised by hand: above all windows if the
    // owner's form is topmost or absent, otherwise only to the top of the normal ones.
    const bool topmost = !form || !form->HandleAllocated() ||
                         (GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(Handle(), topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  if (!alive) return;
  // A result left from the last showing would make the modal loop close the popup at once.
  SetModalResult(mrNone);
  DoAfterShow();
  if (alive && captureFocus_ && modalLoop_) RunModalLoop();
}

void TkxCustomPopupWindow::PostPopup(TWinControl* AFocusedControl) {
  // A handler may free the control before the message comes: it is held so
  // that it reads nil then.
  postedFocusAt_ = AFocusedControl;
  postedFocus_ = AFocusedControl;
  PostMessageA(Handle(), KXM_SHOWPOPUPWINDOW, reinterpret_cast<WPARAM>(AFocusedControl), 0);
}

// Handles messages until the popup is hidden or freed or the program ends. A modal result set by a
// control closes it through CloseQuery; if that refuses, ClosePopup resets the result and the loop
// goes on.
void TkxCustomPopupWindow::RunModalLoop() {
  TLiveToken alive(this);
  while (alive && Visible() && !Application->Terminated()) {
    MSG msg;
    // Looks at the next system key without removing it, and takes it out only if it is Enter, Alt
    // or Space. Menus of the form behind, such as the one Alt+Space opens, therefore stay closed.
    if (PeekMessageA(&msg, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE) &&
        (msg.wParam == VK_RETURN || msg.wParam == VK_MENU || msg.wParam == VK_SPACE))
      PeekMessageA(&msg, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE);
    if (ModalResult() != mrNone) ClosePopup(true);
    // A popup closed just now must not wait for a message that may never come.
    if (!alive || !Visible()) break;
    Application->HandleMessage();
  }
}

void TkxCustomPopupWindow::ClosePopup(bool ACloseQuery) {
  if (!IsPopupShown()) return;
  TLiveToken alive(this);
  if (ACloseQuery && !CloseQuery()) {
    // Resetting the result keeps the modal loop from asking the same question again on each round.
    if (alive) SetModalResult(mrNone);
    return;
  }
  if (!alive) return;
  // Off the list before any handler runs: hiding the window leads back here through
  // VisibleChanged, and that nested call must find the popup closed and return.
  RemoveFromShownList(this);
  DoBeforeClose();
  if (!alive) return;
  // Hiding the window moves the focus: a focus or exit handler may free the
  // popup with its editor or form.
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  if (!alive) return;
  Hide();
  if (!alive) return;
  DoAfterClose();
  if (!alive) return;
  // A mouse capture left inside the hidden window would keep drawing the mouse messages to it.
  if (HandleAllocated() && IsWindowOrDescendant(Handle(), GetCapture())) {
    if (GetCaptureControl()) SetCaptureControl(nullptr);
    ReleaseCapture();
  }
}

void TkxCustomPopupWindow::Deactivate() {
  // Calls TForm directly, since the direct base class would hide the popup without looking at the
  // list.
  TForm::Deactivate();
  // The code that closes the popup has set this flag, and it finishes the job itself.
  if (closingByMessage_) return;
  TLiveToken alive(this);
  // Close the popups shown last down to the one that keeps the activation.
  bool activeAfterThis = false;
  std::vector<TkxCustomPopupWindow*> list = Shown();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TkxCustomPopupWindow* p = *it;
    if (!InShownList(p)) continue;
    if (IsActivePopupForm(p)) {
      // With A shown first and B opened after it, a click into B makes B active while A is
      // deactivated. The walk starts at B and stops there; A stands before B, so it stays open. If
      // neither is active, both are closed, B first.
      activeAfterThis = std::find(list.begin(), list.end(), this) < it.base() - 1;
      break;
    }
    if (p->HandleAllocated() && IsWindowEnabled(p->Handle())) p->ClosePopup(false);
  }
  if (alive && !activeAfterThis && IsPopupShown()) ClosePopup(false);
}

void TkxCustomPopupWindow::VisibleChanged() {
  TkxPopupWindow::VisibleChanged();
  if (Visible()) return;
  // Hidden by other means than ClosePopup (a Close, a Hide): it is closed, so
  // that it can be opened again. Its handlers may free it.
  TLiveToken alive(this);
  if (IsPopupShown()) ClosePopup(false);
  if (!alive) return;
  TWinControl* owner = ownerControl_;
  TCustomForm* form = owner ? GetParentForm(owner) : nullptr;
  // When hiding left the focus on the bare form window, it goes back to the owner control. A focus
  // the user has moved elsewhere is not touched.
  if (form && form->HandleAllocated() && GetFocus() == form->Handle() && owner->CanFocus() &&
      !form->ComponentState().Contains(csDesigning))
    owner->SetFocus();
}

// Escape during a mouse capture inside the popup only ends the capture. The key is cleared so that
// the same press does nothing more.
void TkxCustomPopupWindow::KeyDown(WORD& Key, TShiftState Shift) {
  if (IsPopupShown() && HandleAllocated() && IsWindowOrDescendant(Handle(), GetCapture()) &&
      Key == VK_ESCAPE) {
    if (GetCaptureControl()) SetCaptureControl(nullptr);
    ReleaseCapture();
    Key = 0;
    return;
  }
  TkxPopupWindow::KeyDown(Key, Shift);
}

void TkxCustomPopupWindow::Paint() {
  // The content is painted first; the inherited Paint then draws the frame on top.
  viewInfo_->Paint(KxCanvas());
  TkxPopupWindow::Paint();
}

void TkxCustomPopupWindow::AdjustClientRect(TRect& Rect) { Rect = viewInfo_->ClientRect; }

// Closes the popup for a posted request. The flag keeps Deactivate from closing further popups
// while this one is hidden, and it is cleared on an exception as well if the popup still exists.
void TkxCustomPopupWindow::CloseByMessage() {
  closingByMessage_ = true;
  TLiveToken alive(this);
  try {
    ClosePopup(false);
  } catch (...) {
    if (alive) closingByMessage_ = false;
    throw;
  }
  if (!alive) return;
  closingByMessage_ = false;
  TWinControl* owner = ownerControl_;
  // Sent directly, so the owner runs its focus handling even if the Windows focus never left it.
  if (owner && owner->HandleAllocated()) SendMessageA(owner->Handle(), WM_SETFOCUS, 0, 0);
}

// Does not hide the popup as the base class does: the window message hook closes the popups when
// the program loses the activation.
void TkxCustomPopupWindow::WMActivateApp(TMessage& Message) { Message.Result = 0; }

void TkxCustomPopupWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case KXM_CLOSEPOPUPWINDOW:
      CloseByMessage();
      return;
    case KXM_SHOWPOPUPWINDOW: {
      auto* focus = reinterpret_cast<TWinControl*>(Message.WParam);
      // What PostPopup posted may have been freed since.
      if (focus && focus == postedFocusAt_) focus = postedFocus_.Get();
      Popup(focus);
      return;
    }
    case WM_ERASEBKGND:
      if (!HasBackground()) {
        // Reports the background as erased, so a popup without one is not filled before it paints.
        Message.Result = 1;
        return;
      }
      break;
  }
  TkxPopupWindow::WndProc(Message);
}

// Posted, not sent: the call returns at once and the popup closes later, so code running inside
// the popup can ask for it.
void PostPopupCloseMessage(TkxCustomPopupWindow* APopup) {
  PostMessageA(APopup->Handle(), KXM_CLOSEPOPUPWINDOW, 0, 0);
}

const std::vector<TkxCustomPopupWindow*>& ShownPopups() { return Shown(); }

// ---------------------------------------------------------------------------
// The hooks' decisions

bool TkxPopupHooks::IsInside(TkxCustomPopupWindow* APopup, HWND AWnd, int ADepth) {
  // With popup B opened from a control in popup A, a click into B counts as inside A, so A stays
  // open as well. The depth limit ends the search even if popups own each other in a circle.
  if (ControlOwnsWindow(APopup, AWnd)) return true;
  if (ADepth > 16) return false;  // popups opened from popups never nest this deep
  // A popup opened from one of this popup's controls counts as inside it.
  for (TkxCustomPopupWindow* p : Shown()) {
    TWinControl* owner = p->OwnerControl();
    if (p != APopup && owner && (owner == APopup || APopup->ContainsControl(owner)) &&
        IsInside(p, AWnd, ADepth + 1))
      return true;
  }
  return false;
}

bool TkxPopupHooks::BelongsToOwnerForm(TkxCustomPopupWindow* APopup, HWND AWnd) {
  TCustomForm* form = OwnerForm(APopup);
  if (!form || !form->HandleAllocated()) return false;
  if (ControlOwnsWindow(form, AWnd)) return true;
  // If the form has no parent control, the window at the root of its chain counts too, which
  // covers a form hosted inside a foreign window.
  return !form->Parent() && IsWindowOrDescendant(GetAncestor(form->Handle(), GA_ROOT), AWnd);
}

bool TkxPopupHooks::IsMDIClickOutside(TkxCustomPopupWindow* APopup, HWND AWnd) {
  TCustomForm* form = OwnerForm(APopup);
  if (!form || form->FormStyle() != fsMDIChild || !form->HandleAllocated()) return false;
  // The parent window of an MDI child is the MDI client, and the client's parent is the frame.
  HWND client = GetParent(form->Handle());
  if (AWnd == client) return true;
  // The frame form or another of its MDI children.
  HWND frame = client ? GetParent(client) : nullptr;
  // Matches the frame and what lies in it outside the client, such as a toolbar. A window within
  // the client, other than the client itself, gives false.
  return frame && IsWindowOrDescendant(frame, AWnd) && !IsWindowOrDescendant(client, AWnd);
}

// Sees each sent message before its window does. It can act on the message but not change it, so
// it closes popups or prepares the receiving window.
void PopupHookWindowMessage(const CWPSTRUCT& AMessage) {
  if (Shown().empty()) return;
  const HWND wnd = AMessage.hwnd;
  switch (AMessage.message) {
    case WM_DESTROY:
      // Covers a popup whose window is destroyed from outside, for example along with its parent.
      // The loop uses a copy and asks the list again, because Close changes it.
      for (TkxCustomPopupWindow* p : std::vector(Shown()))
        if (InShownList(p) && !IsDestroying(p) && p->HandleAllocated() && p->Handle() == wnd)
          p->Close();
      break;

    case WM_CLOSE:
      for (TkxCustomPopupWindow* p : std::vector(Shown())) {
        if (!InShownList(p) || IsDestroying(p)) continue;
        TWinControl* owner = p->OwnerControl();
        if (p->HandleAllocated() && p->Handle() == wnd) {
          TLiveToken alive(p);
          p->Close();
          // Closing a popup that holds the focus is meant for the form behind it: once the popup
          // has really closed, WM_CLOSE goes on to the owner's form.
          if (alive && !InShownList(p) && p->CaptureFocus() && owner && !IsDestroying(owner)) {
            TCustomForm* form = GetParentForm(owner);
            if (form && form->HandleAllocated()) SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
          }
          break;
        }
        if (!p->CaptureFocus() && owner && !IsDestroying(owner)) {
          TCustomForm* form = GetParentForm(owner);
          if (!form || !form->HandleAllocated() || form->Handle() == wnd) p->ClosePopup(false);
          break;
        }
      }
      break;

    case WM_SHOWWINDOW: {
      // wParam is nonzero when the window is being shown; only hiding matters here.
      if (AMessage.wParam) break;
      const std::vector<TkxCustomPopupWindow*> list = Shown();
      for (size_t i = list.size(); i-- > 0;) {
        TkxCustomPopupWindow* p = list[i];
        TWinControl* owner = p->OwnerControl();
        if (IsDestroying(p) || !owner || IsDestroying(owner) || !owner->HandleAllocated() ||
            owner->Handle() != wnd)
          continue;
        // It and every popup shown after it, last first.
        for (size_t j = list.size(); j-- > i;)
          if (InShownList(list[j])) list[j]->ClosePopup(false);
        break;
      }
      break;
    }

    case WM_ACTIVATEAPP: {
      if (AMessage.wParam) break;
      // Each closing takes a popup off the list and may free others, so the pass ends there and a
      // new one begins with a fresh copy. A focus-capturing popup that is the active window is
      // left open.
      for (bool closed = true; closed;) {
        closed = false;
        for (TkxCustomPopupWindow* p : std::vector(Shown())) {
          TWinControl* owner = p->OwnerControl();
          TCustomForm* form = owner ? GetParentForm(owner) : nullptr;
          if (form && form->HandleAllocated())
            PostMessageA(form->Handle(), WM_NCACTIVATE, FALSE, 0);
          if (p->CaptureFocus() && IsActivePopupForm(p)) continue;
          TLiveToken ownerAlive(owner);
          p->ClosePopup(false);
          if (auto* kx = dynamic_cast<TkxControl*>(owner); kx && ownerAlive) kx->FocusChanged();
          closed = true;
          break;
        }
      }
      break;
    }

    case WM_WINDOWPOSCHANGED:
      for (bool closed = true; closed;) {
        closed = false;
        for (TkxCustomPopupWindow* p : Shown()) {
          TWinControl* owner = p->OwnerControl();
          // Catches an owner hidden by a position change: only when its window is no longer
          // visible does the popup close. A mere move leaves it open.
          if (IsDestroying(p) || !p->HandleAllocated() || !owner || IsDestroying(owner) ||
              !owner->HandleAllocated() || owner->Handle() != wnd || IsWindowVisible(wnd))
            continue;
          p->ClosePopup(false);
          closed = true;
          break;
        }
      }
      break;

    case WM_NCACTIVATE: {
      if (AMessage.wParam) break;
      // The caption stays active while a click is closing popups, and for the form of any shown
      // popup's owner.
      bool keep = PopupState().mouseClosing;
      for (TkxCustomPopupWindow* p : Shown()) {
        TCustomForm* form = OwnerForm(p);
        if (form && form->HandleAllocated() && form->Handle() == wnd) keep = true;
      }
      // The hook cannot answer the message itself, so it puts a procedure in front of the window's
      // own just before the message arrives there.
      if (keep) SwallowNCActivate(wnd);
      break;
    }
  }
}

// Keys pressed with Alt are blanked while a popup shows, so that they do not open menus behind it:
// Alt+F is turned into WM_NULL, while Alt+Down goes through as a navigation key. The popup shown
// last decides, and one with a modal loop does its own filtering.
void PopupHookQueueMessage(MSG& AMessage) {
  if (AMessage.message != WM_SYSKEYDOWN || Shown().empty()) return;
  TkxCustomPopupWindow* last = Shown().back();
  if (last->CaptureFocus() && last->ModalLoop()) return;
  if (!last->HandlesNavigationKey(static_cast<WORD>(AMessage.wParam))) AMessage.message = WM_NULL;
}

// Closes popups on a left press outside them. The result is true only if the click must not reach
// its window.
bool PopupHookMouse(UINT AMessage, HWND AWnd, const TPoint& AScreenPoint) {
  if (AMessage != WM_NCLBUTTONDOWN && AMessage != WM_NCLBUTTONDBLCLK &&
      AMessage != WM_LBUTTONDOWN && AMessage != WM_LBUTTONDBLCLK)
    return false;
  bool swallow = false;
  // Every closing may change the list: start over until a pass closes nothing.
  for (bool closed = true; closed && !Shown().empty();) {
    closed = false;
    for (TkxCustomPopupWindow* p : Shown()) {
      // A popup that captures the focus but is not the active window is left to its Deactivate.
      if (p->CaptureFocus() && !IsActivePopupForm(p)) continue;
      if (TkxPopupHooks::IsInside(p, AWnd)) continue;
      TWinControl* owner = p->OwnerControl();
      bool marked = false;
      if (TkxPopupHooks::BelongsToOwnerForm(p, AWnd)) {
        // A press on the owner's own bounds is noted before the popup closes, so handlers run by
        // the close can already tell that the owner was clicked.
        if (ControlOwnsWindow(owner, AWnd) &&
            OwnerBoundsOnScreen(p).Contains(TPoint(AScreenPoint.X, AScreenPoint.Y))) {
          marked = true;
          p->SetOwnerClicked(true);
        }
      } else if (!TkxPopupHooks::IsMDIClickOutside(p, AWnd)) {
        // A press that belongs neither to the owner's form nor to its MDI surroundings does not
        // close the popup here.
        continue;
      }
      TLiveToken popupAlive(p), ownerAlive(owner);
      // Two flags for the length of the close: the first keeps captions active in the
      // WM_NCACTIVATE case, the second keeps the popup's Deactivate from closing others.
      PopupState().mouseClosing = true;
      TkxPopupHooks::SetClosingByMessage(p, true);
      try {
        p->ClosePopup(false);
      } catch (...) {
        PopupState().mouseClosing = false;
        if (popupAlive) TkxPopupHooks::SetClosingByMessage(p, false);
        throw;
      }
      PopupState().mouseClosing = false;
      if (popupAlive) TkxPopupHooks::SetClosingByMessage(p, false);
      // The click reaches the owner unless the close took the owner away.
      if (marked && (!ownerAlive || IsDestroying(owner) || !owner->HandleAllocated() ||
                     !IsWindowVisible(owner->Handle())))
        swallow = true;
      closed = true;
      break;
    }
  }
  return swallow;
}

// ---------------------------------------------------------------------------
// The hooks

namespace {

LRESULT CALLBACK WindowMessageHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION && !Shown().empty()) {
    // An exception must not pass through Windows, which called this function, so it is reported
    // here.
    try {
      PopupHookWindowMessage(*reinterpret_cast<const CWPSTRUCT*>(LParam));
    } catch (...) {
      ApplicationHandleException(nullptr);
    }
  }
  return CallNextHookEx(PopupState().windowHook, Code, WParam, LParam);
}

LRESULT CALLBACK QueueMessageHook(int Code, WPARAM WParam, LPARAM LParam) {
  // Only a message being removed from the queue counts; one that is merely peeked at will come by
  // again.
  if (Code == HC_ACTION && WParam == PM_REMOVE && !Shown().empty())
    PopupHookQueueMessage(*reinterpret_cast<MSG*>(LParam));
  return CallNextHookEx(PopupState().queueHook, Code, WParam, LParam);
}

LRESULT CALLBACK MouseHook(int Code, WPARAM WParam, LPARAM LParam) {
  bool swallow = false;
  if (Code == HC_ACTION && !Shown().empty()) {
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(LParam);
    try {
      swallow =
          PopupHookMouse(static_cast<UINT>(WParam), info->hwnd, TPoint(info->pt.x, info->pt.y));
    } catch (...) {
      ApplicationHandleException(nullptr);
    }
  }
  const LRESULT next = CallNextHookEx(PopupState().mouseHook, Code, WParam, LParam);
  // A nonzero result keeps the click from its window. The other hooks in the chain have been
  // called in either case.
  return swallow ? 1 : next;
}

// For the GUI thread, which shows the popups. A hook removed while it runs
// finishes its call: the system keeps it until then.
void InstallHooks() {
  TPopupUnitState& s = PopupState();
  // One handle stands for all three hooks, since they are set and removed together. Outside the
  // unit's lifetime none are installed, even if a popup is shown.
  if (!s.started || s.windowHook) return;
  const DWORD thread = GetCurrentThreadId();
  s.windowHook = SetWindowsHookExA(WH_CALLWNDPROC, WindowMessageHook, nullptr, thread);
  s.queueHook = SetWindowsHookExA(WH_GETMESSAGE, QueueMessageHook, nullptr, thread);
  s.mouseHook = SetWindowsHookExA(WH_MOUSE, MouseHook, nullptr, thread);
}

void RemoveHooks() {
  TPopupUnitState& s = PopupState();
  for (HHOOK* h : {&s.mouseHook, &s.queueHook, &s.windowHook}) {
    // The handles are cleared so that the next popup shown installs the hooks anew.
    if (*h) UnhookWindowsHookEx(*h);
    *h = nullptr;
  }
}

}  // namespace

bool PopupHooksInstalled() {
  const TPopupUnitState& s = PopupState();
  return s.windowHook && s.queueHook && s.mouseHook;
}

void InitializePopupWindows() {
  TPopupUnitState& s = PopupState();
  s.shown.clear();
  s.started = true;
}

// With started back at false, a popup shown later no longer installs hooks.
void FinalizePopupWindows() {
  TPopupUnitState& s = PopupState();
  RemoveHooks();
  s.shown.clear();
  s.started = false;
}

KL_CLASS_IMPL(TkxPopupWindow)
KL_CLASS_IMPL(TkxCustomPopupWindow)
