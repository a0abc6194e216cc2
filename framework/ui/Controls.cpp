// TControl, the unit's helpers and state, size constraints, and drag and drop.
// TWinControl and the window procedure are in WinControl.cpp.
#include "Controls.h"

#include <algorithm>
#include <cstdlib>

#include "ActnList.h"
#include "ControlsState.h"
#include "Forms.h"

// ---------------------------------------------------------------------------
// Unit state

TControlsState& ControlsState() {
  // Built at the first call, so it does not depend on the order in which the program's static
  // objects are set up.
  static TControlsState state;
  return state;
}

void SetMouseControl(TControl* Control) {
  TControlsState& s = ControlsState();
  if (s.mouseControl == Control) return;
  TControl* old = s.mouseControl;
  // The new control is recorded before the old one hears of it, so a leave handler that asks for
  // the mouse control sees the new state.
  s.mouseControl = Control;
  if (old) old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
  // A leave handler may have freed the new control or moved the mouse state on.
  if (Control && s.mouseControl == Control)
    Control->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(Control));
}

void LeaveMouseControlWithin(TControl* Control) {
  TControl* m = ControlsState().mouseControl;
  if (!m) return;
  // Climbs from the control under the mouse. Control matches when it is that control itself or one
  // of its parents.
  for (TControl* c = m; c; c = c->Parent())
    if (c == Control) {
      SetMouseControl(nullptr);
      return;
    }
}

TControl* GetMouseControl() { return ControlsState().mouseControl; }

void ApplicationHandleException(TObject* Sender) {
  try {
    if (Application) Application->HandleException(Sender);
  } catch (...) {
    // Nothing may pass a platform frame, not even a failing handler.
  }
}

// ---------------------------------------------------------------------------
// Helpers

TAnchors AnchorAlign(TAlign Align) {
  // An aligned control is anchored to the edges it touches: alTop keeps left, top and right, so it
  // widens with its parent but keeps its height. Unlisted alignments get the left and top anchors.
  switch (Align) {
    case alTop:
      return TAnchors{akLeft, akTop, akRight};
    case alBottom:
      return TAnchors{akLeft, akRight, akBottom};
    case alLeft:
      return TAnchors{akLeft, akTop, akBottom};
    case alRight:
      return TAnchors{akRight, akTop, akBottom};
    case alClient:
      return TAnchors{akLeft, akTop, akRight, akBottom};
    default:
      return TAnchors{akLeft, akTop};
  }
}

TOwnerDrawState OwnerDrawStateFromItemState(UINT ItemState) {
  TOwnerDrawState s;
  static const std::pair<UINT, TOwnerDrawStateE> map[] = {{ODS_SELECTED, odSelected},
                                                          {ODS_GRAYED, odGrayed},
                                                          {ODS_DISABLED, odDisabled},
                                                          {ODS_CHECKED, odChecked},
                                                          {ODS_FOCUS, odFocused},
                                                          {ODS_DEFAULT, odDefault},
                                                          {ODS_HOTLIGHT, odHotLight},
                                                          {ODS_INACTIVE, odInactive},
                                                          {ODS_NOACCEL, odNoAccel},
                                                          {ODS_NOFOCUSRECT, odNoFocusRect},
                                                          {ODS_COMBOBOXEDIT, odComboBoxEdit}};
  for (const auto& [bit, e] : map)
    if (ItemState & bit) s.Include(e);
  return s;
}

TShiftState KeysToShiftState(WORD Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  // The MK_ flags of a mouse message have no bit for Alt, so it is read from the keyboard state. A
  // negative result means that the key is down.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyDataToShiftState(LONG KeyData) {
  // This is bit 29 of a key message's LParam, which is set while Alt is held.
  const LONG AltMask = 0x20000000;
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (KeyData & AltMask) s.Include(ssAlt);
  return s;
}

TShiftState KeyboardStateToShiftState(const BYTE (&KeyboardState)[256]) {
  TShiftState s;
  // The high bit of each byte tells that the key is down. The low bit is only the toggle state and
  // is ignored.
  if (KeyboardState[VK_SHIFT] & 0x80) s.Include(ssShift);
  if (KeyboardState[VK_CONTROL] & 0x80) s.Include(ssCtrl);
  if (KeyboardState[VK_MENU] & 0x80) s.Include(ssAlt);
  if (KeyboardState[VK_LBUTTON] & 0x80) s.Include(ssLeft);
  if (KeyboardState[VK_RBUTTON] & 0x80) s.Include(ssRight);
  if (KeyboardState[VK_MBUTTON] & 0x80) s.Include(ssMiddle);
  return s;
}

TShiftState KeyboardStateToShiftState() {
  // The array starts as zeros, so if the state cannot be read no key counts as pressed.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  return KeyboardStateToShiftState(keys);
}

// Compares the key with the first accelerator, without regard to case. In "Save && E&xit" the pair
// is skipped and the answer is true for X. A single "&" at the very end marks nothing.
bool IsAccel(WORD VK, const AnsiString& Str) {
  // The accelerator is the character after a single "&"; "&&" stands for "&".
  for (std::size_t i = 0; i + 1 < Str.size(); ++i) {
    if (Str[i] != '&') continue;
    if (Str[i + 1] == '&') {
      ++i;
      continue;
    }
    AnsiString key(1, Str[i + 1]);
    // A lead byte is only half of a character, so its second byte is taken too.
    if (IsDBCSLeadByte(static_cast<BYTE>(Str[i + 1])) && i + 2 < Str.size()) key += Str[i + 2];
    return AnsiCompareText(AnsiString(1, static_cast<char>(VK)), key) == 0;
  }
  return false;
}

TWinControl* FindControl(HWND Handle) {
  // Only this process's windows are linked to controls.
  return Handle ? LinkedWindowControl(Handle) : nullptr;
}

namespace {

// Whether a visible window of this process lies at the screen point below Wnd.
// Only then can the search down from Wnd end in a framework window Wnd's own
// chain of parents does not hold; asking our own windows costs no round trip
// to the window system, the search down does (several per level).
bool LinkedWindowBelowAt(HWND Wnd, const TPoint& Pos) {
  const bool desktop = Wnd == GetDesktopWindow();
  for (HWND w : LinkedWindows()) {
    RECT r;
    if (w == Wnd || !IsWindowVisible(w) || !GetWindowRect(w, &r) || !PtInRect(&r, Pos)) continue;
    // Windows of this process lie somewhere below the desktop, so only another start window needs
    // the IsChild test.
    if (desktop || IsChild(Wnd, w)) return true;
  }
  return false;
}

// The framework window at the screen point; with AllowDisabled the search goes
// down into disabled child windows too.
TWinControl* FindFrameworkWindow(const TPoint& Pos, bool AllowDisabled) {
  HWND wnd = WindowFromPoint(Pos);
  if (wnd && AllowDisabled && LinkedWindowBelowAt(wnd, Pos)) {
    // WindowFromPoint does not return a disabled child but the window around it, so this goes down
    // level by level. It stops when there is no child at the point or the answer is the window
    // itself.
    for (;;) {
      POINT p = Pos;
      ScreenToClient(wnd, &p);
      HWND child = ChildWindowFromPointEx(wnd, p, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
      if (!child || child == wnd) break;
      wnd = child;
    }
  }
  // The window found may be a foreign one inside a control, so this climbs to the nearest window
  // that has a control.
  for (; wnd; wnd = GetParent(wnd))
    if (TWinControl* c = FindControl(wnd)) return c;
  return nullptr;
}

}  // namespace

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
  TWinControl* window = FindFrameworkWindow(Pos, AllowDisabled);
  if (!window) return nullptr;
  // A control inside the window at that point comes before the window itself.
  if (TControl* c = window->ControlAtPos(window->ScreenToClient(Pos), AllowDisabled)) return c;
  return window;
}

// The window system knows only which window has the capture. captureControl names the windowless
// child it is held for, and it counts only while its parent's window is the one with the capture.
TControl* GetCaptureControl() {
  TControlsState& s = ControlsState();
  TControl* result = FindControl(GetCapture());
  if (result && s.captureControl && s.captureControl->Parent() == result) result = s.captureControl;
  return result;
}

void SetCaptureControl(TControl* Control) {
  TControlsState& s = ControlsState();
  // The old capture is dropped before the new one is recorded, so the two never mix.
  ReleaseCapture();
  s.captureControl = nullptr;
  if (!Control) return;
  if (!Is<TWinControl>(Control)) {
    // A windowless control captures through its parent's window. Without a parent there is nothing
    // to capture with, and the capture stays released.
    if (!Control->Parent()) return;
    s.captureControl = Control;
    Control = Control->Parent();
  }
  SetCapture(static_cast<TWinControl*>(Control)->Handle());
}

// ---------------------------------------------------------------------------
// TSizeConstraints

void TSizeConstraints::AssignTo(TPersistent* Dest) {
  // The limits are written straight to the fields, so the target reacts once through Change and
  // not after each value.
  if (auto* d = dynamic_cast<TSizeConstraints*>(Dest)) {
    d->minHeight_ = minHeight_;
    d->maxHeight_ = maxHeight_;
    d->minWidth_ = minWidth_;
    d->maxWidth_ = maxWidth_;
    d->Change();
    return;
  }
  TPersistent::AssignTo(Dest);
}

// Zero means no limit. A new maximum below the minimum pulls the minimum down: with a minimum of
// 50, setting 30 makes both 30.
void TSizeConstraints::SetMaxHeight(int Value) {
  if (Value == maxHeight_) return;
  maxHeight_ = Value;
  if (Value > 0 && Value < minHeight_) minHeight_ = Value;
  Change();
}

void TSizeConstraints::SetMaxWidth(int Value) {
  if (Value == maxWidth_) return;
  maxWidth_ = Value;
  if (Value > 0 && Value < minWidth_) minWidth_ = Value;
  Change();
}

// The other way round, a new minimum above an existing maximum pushes that maximum up. A maximum
// of 0 stays 0.
void TSizeConstraints::SetMinHeight(int Value) {
  if (Value == minHeight_) return;
  minHeight_ = Value;
  if (maxHeight_ > 0 && Value > maxHeight_) maxHeight_ = Value;
  Change();
}

void TSizeConstraints::SetMinWidth(int Value) {
  if (Value == minWidth_) return;
  minWidth_ = Value;
  if (maxWidth_ > 0 && Value > maxWidth_) maxWidth_ = Value;
  Change();
}

void TSizeConstraints::Change() {
  // The control takes the new limits at once (outside loading).
  if (control_ && !control_->ComponentState().Contains(csLoading)) {
    // A resize handler may free the control, and these limits with it.
    TLiveToken alive(control_);
    // Setting the bounds it already has sends the control through CheckNewSize with the new
    // limits. A width of 200 under a new maximum of 150 becomes 150, and if nothing has to change
    // SetBounds returns early.
    control_->SetBounds(control_->Left(), control_->Top(), control_->Width(), control_->Height());
    if (!alive) return;
  }
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Messages reach WndProc through this pointer, which SetWindowProc can replace.
  windowProc_ = TWndMethod(this, &TControl::WndProc);
  font_ = std::make_unique<TFont>();
  // Any change to the font object arrives in FontChanged, which cuts the tie to the parent's font.
  font_->OnChange = TNotifyEvent(this, &TControl::FontChanged);
  constraints_ = std::make_unique<TSizeConstraints>(this);
  controlStyle_ = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

// Marks the dispatches still running for this control, so that code further up the stack can tell
// that it is gone.
TControl::~TControl() { TDispatchScope::Forget(this); }

void TControl::BeforeDestruction() {
  TComponent::BeforeDestruction();
  // The drag ends while the control is still whole, since ending it calls the control's own
  // end-of-drag handlers.
  if (Dragging()) CancelDrag();
  FreeAndNil(actionLink_);
  if (TWinControl* host = hostDockSite_) {
    // The link is cut first and the local pointer is used after it. A host that is itself being
    // destroyed is not called back.
    SetHostDockSite(nullptr);
    if (!host->ComponentState().Contains(csDestroying)) host->DoRemoveDockClient(this);
  }
}

void TControl::Unlink() {
  // Whoever holds this control through a TControlRef reads nil once it is
  // gone; only the capture it holds through its parent's window is given back.
  if (ControlsState().captureControl == this) SetCaptureControl(nullptr);
  // Takes the control out of its parent's list before the object goes, so the parent keeps no
  // pointer to it.
  if (parent_) parent_->RemoveControl(this);
  TComponent::Unlink();
}

// Clears what points to a component being removed. The notices come because SetPopupMenu and
// SetAction asked for them with FreeNotification.
void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == popupMenu_) popupMenu_ = nullptr;
  if (actionLink_ && AComponent == actionLink_->Action()) SetAction(nullptr);
}

// ---------------------------------------------------------------------------
// Actions

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

// Ties the control to an action through a link object, which is made for the first action and
// reused for later ones. A nil value drops the link but leaves the caption, hint and other copied
// properties as they are.
void TControl::SetAction(TBasicAction* Value) {
  if (!Value) {
    if (TBasicAction* old = Action()) old->RemoveFreeNotification(this);
    FreeAndNil(actionLink_);
    return;
  }
  if (Value == Action()) return;
  if (TBasicAction* old = Action()) old->RemoveFreeNotification(this);
  if (!actionLink_) {
    TObject* link = GetActionLinkClass()->NewInstance();
    try {
      actionLink_ = As<TControlActionLink>(link);
    } catch (...) {
      // The new link belongs to nobody until the cast has succeeded, so it is freed here if the
      // class is the wrong one.
      link->Free();
      throw;
    }
    actionLink_->AssignClient(this);
  }
  actionLink_->SetAction(Value);
  actionLink_->OnChange = TNotifyEvent(this, &TControl::DoActionChange);
  // While the action is still loading, only properties of the control that look unset are taken
  // from it, so values given to the control itself are kept.
  ActionChange(Value, Value->ComponentState().Contains(csLoading));
  Value->FreeNotification(this);
}

TClass TControl::GetActionLinkClass() { return &TControlActionLink::StaticClass(); }

void TControl::DoActionChange(TObject* Sender) {
  // A notice counts only when it comes from the action that is linked now.
  if (Sender && Sender == Action()) ActionChange(Sender, false);
}

// Copies the action's properties to the control. With CheckDefaults one is copied only where the
// control still has its default: a caption equal to the name, such as "Button1" on Button1, counts
// as not set, and so does an empty hint.
void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action) return;
  if (!CheckDefaults || Caption().empty() || Caption() == Name()) SetCaption(action->Caption());
  if (!CheckDefaults || Enabled()) SetEnabled(action->Enabled());
  if (!CheckDefaults || Hint().empty()) SetHint(action->Hint());
  if (!CheckDefaults || Visible()) SetVisible(action->Visible());
  if (!CheckDefaults || !OnClick) OnClick = action->OnExecute();
}

void TControl::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

bool TControl::ExecuteAction(TBasicAction* Action) {
  // The action decides whether this control is a target for it. False means that nothing was done.
  if (!Action->HandlesTarget(this)) return false;
  Action->ExecuteTarget(this);
  return true;
}

bool TControl::UpdateAction(TBasicAction* Action) {
  if (!Action->HandlesTarget(this)) return false;
  Action->UpdateTarget(this);
  return true;
}

void TControl::Loaded() {
  TComponent::Loaded();
  // UpdateAnchorRules does nothing during loading, so the reference sizes are taken here, when the
  // bounds are final.
  UpdateAnchorRules();
}

void TControl::SetName(const AnsiString& NewName) {
  // A control whose caption still shows its name follows a rename.
  bool changeText =
      controlStyle_.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
      Name() == GetText() &&
      (!Owner() || !Is<TControl>(Owner()) || !Owner()->ComponentState().Contains(csLoading));
  // The question above is settled before this call, because afterwards Name gives the new name and
  // the comparison would fail.
  TComponent::SetName(NewName);
  if (changeText) SetText(NewName);
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* Value) {
  // A component that is not a windowed control cannot be a parent, and such a value is ignored.
  if (Value == nullptr || Is<TWinControl>(Value)) SetParent(static_cast<TWinControl*>(Value));
}

void TControl::SetWindowProc(TWndMethod Value) {
  // An empty method brings back the control's own WndProc, so windowProc_ can still be called.
  windowProc_ = Value ? Value : TWndMethod(this, &TControl::WndProc);
}

namespace {

// One running dispatch: the control it was started for, and whether that control has been freed
// since.
struct TPath {
  const TObject* control;
  bool lost;
};
// The stack of running dispatches, innermost last. The count lost equals the number of marked
// entries, so a check needs no walk through the stack.
struct TPaths {
  std::vector<TPath> running;
  int lost = 0;
};
TPaths& Paths() {
  // Each thread has its own stack, so dispatches on different threads do not mix.
  thread_local TPaths paths;
  return paths;
}

}  // namespace

// Puts a dispatch on the stack and remembers its place. Scopes must end in the reverse order of
// their start, because the destructor removes the last entry.
TDispatchScope::TDispatchScope(const TObject* AControl) {
  TPaths& paths = Paths();
  index_ = paths.running.size();
  paths.running.push_back({AControl, false});
}

TDispatchScope::~TDispatchScope() {
  TPaths& paths = Paths();
  // A marked entry leaves the count together with its place on the stack.
  if (paths.running.back().lost) --paths.lost;
  paths.running.pop_back();
}

bool TDispatchScope::Outermost() { return Paths().running.empty(); }

int TDispatchScope::Lost() { return Paths().lost; }

// Tells whether more dispatches are lost than ALost, leaving out this scope's own. With ALost 0,
// its own loss alone gives 1 - 1 = 0 and false. One more loss gives 2 - 1 = 1 and true.
bool TDispatchScope::LostBelow(int ALost) const {
  const TPaths& paths = Paths();
  return paths.lost - (paths.running[index_].lost ? 1 : 0) > ALost;
}

void TDispatchScope::Forget(const TObject* AControl) {
  TPaths& paths = Paths();
  // A control may be in several nested dispatches at once, so the walk does not stop at the first
  // match. Entries already marked are skipped to keep the count right.
  for (TPath& path : paths.running)
    if (path.control == AControl && !path.lost) {
      path.lost = true;
      ++paths.lost;
    }
}

// Delivers a message straight to the control without a window or a queue, and returns its result
// when the handling is done.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage message;
  message.Msg = Msg;
  message.WParam = WParam;
  message.LParam = LParam;
  // Asked before the scope below is entered, since from then on the stack is not empty.
  const bool outermost = TDispatchScope::Outermost();
  TDispatchScope scope(this);
  try {
    windowProc_(message);
  } catch (const EControlFreed&) {
    // EControlFreed passes through the nested dispatches and stops at the outermost one, so the
    // code that was working for a freed control is left and the caller outside sees a normal
    // return.
    if (!outermost) throw;
  }
  return message.Result;
}

// The first stop of a message: it adjusts mouse messages, keeps the pressed state and tells the
// dock site, and Dispatch then picks the handler.
void TControl::WndProc(TMessage& Message) {
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
    if (!controlStyle_.Contains(csDoubleClicks)) {
      switch (Message.Msg) {
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
          // A double-click message lies 2 above its press message for each of the three buttons,
          // as 0x203 and 0x201 do for the left one. One subtraction therefore turns any of them
          // into a plain press.
          Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
          break;
      }
    }
    switch (Message.Msg) {
      case WM_MOUSEMOVE:
        if (Application) Application->HintMouseMessage(this, Message);
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (dragMode_ == dmAutomatic && !Dragging()) {
          // The press is used up by the drag and no button handler sees it. csLButtonDown is not
          // set either, so BeginDrag has no release to send.
          BeginAutoDrag();
          return;
        }
        // BeginDrag and WMCancelMode read this to know whether a press still waits for its
        // release.
        controlState_.Include(csLButtonDown);
        break;
      case WM_LBUTTONUP:
        controlState_.Exclude(csLButtonDown);
        break;
    }
  }
  if (hostDockSite_ && (Message.Msg == WM_SETTEXT || Message.Msg == CM_VISIBLECHANGED)) {
    TLiveToken alive(this);
    Dispatch(Message);
    // The site hears of it after the control has handled the message, and so finds the new text or
    // visibility in place.
    if (alive) NotifyDockSite(Message);
    return;
  }
  Dispatch(Message);
}

void TControl::Dispatch(TMessage& M) {
  // Picks the handler by message number. As gives the same message under a type with named fields,
  // so a result that a handler sets there is the caller's result.
  switch (M.Msg) {
    case WM_LBUTTONDOWN:
      return WMLButtonDown(M.As<TWMMouse>());
    case WM_RBUTTONDOWN:
      return WMRButtonDown(M.As<TWMMouse>());
    case WM_MBUTTONDOWN:
      return WMMButtonDown(M.As<TWMMouse>());
    case WM_LBUTTONDBLCLK:
      return WMLButtonDblClk(M.As<TWMMouse>());
    case WM_RBUTTONDBLCLK:
      return WMRButtonDblClk(M.As<TWMMouse>());
    case WM_MBUTTONDBLCLK:
      return WMMButtonDblClk(M.As<TWMMouse>());
    case WM_MOUSEMOVE:
      return WMMouseMove(M.As<TWMMouse>());
    case WM_LBUTTONUP:
      return WMLButtonUp(M.As<TWMMouse>());
    case WM_RBUTTONUP:
      return WMRButtonUp(M.As<TWMMouse>());
    case WM_MBUTTONUP:
      return WMMButtonUp(M.As<TWMMouse>());
    case WM_MOUSEWHEEL:
      return WMMouseWheel(M.As<TWMMouseWheel>());
    case WM_CANCELMODE:
      return WMCancelMode(M);
    case WM_WINDOWPOSCHANGED:
      return WMWindowPosChanged(M.As<TWMWindowPosChanged>());
    case WM_CONTEXTMENU:
      return WMContextMenu(M.As<TWMContextMenu>());
    case CM_VISIBLECHANGED:
      return CMVisibleChanged(M);
    case CM_ENABLEDCHANGED:
      return CMEnabledChanged(M);
    case CM_FONTCHANGED:
      return CMFontChanged(M);
    case CM_COLORCHANGED:
      return CMColorChanged(M);
    case CM_PARENTFONTCHANGED:
      return CMParentFontChanged(M);
    case CM_PARENTCOLORCHANGED:
      return CMParentColorChanged(M);
    case CM_PARENTSHOWHINTCHANGED:
      return CMParentShowHintChanged(M);
    case CM_PARENTCTL3DCHANGED:
      return CMParentCtl3DChanged(M);
    case CM_HITTEST:
      return CMHitTest(M);
    case CM_MOUSEENTER:
      return CMMouseEnter(M);
    case CM_MOUSELEAVE:
      return CMMouseLeave(M);
    case CM_DESIGNHITTEST:
      return CMDesignHitTest(M);
    case CM_MOUSEWHEEL:
      return CMMouseWheel(M);
    case CM_DRAG:
      return CMDrag(M.As<TCMDrag>());
    case CM_TEXTCHANGED:
      return CMTextChanged(M);
    case CM_CURSORCHANGED:
      return CMCursorChanged(M);
    case CM_CTL3DCHANGED:
      return CMCtl3DChanged(M);
    default:
      DefaultHandler(M);
  }
}

// Keeps the text of a control in text_ and answers the three text messages from it. Other messages
// are left as they are.
void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(Message.LParam);
      int size = static_cast<int>(Message.WParam);
      if (!buffer || size <= 0) {
        Message.Result = 0;
        break;
      }
      // The size in WParam includes the ending zero. With a size of 5 and the text "Caption", 4
      // characters are copied, the zero follows and the result is 4.
      int n = std::min<int>(size - 1, static_cast<int>(text_.size()));
      std::copy_n(text_.data(), n, buffer);
      buffer[n] = 0;
      Message.Result = n;
      break;
    }
    case WM_GETTEXTLENGTH:
      Message.Result = static_cast<LRESULT>(text_.size());
      break;
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<const char*>(Message.LParam);
      text_ = text ? text : "";
      Message.Result = TRUE;
      break;
    }
  }
}

// --- parent and position

void TControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent) return;
  if (AParent == this) throw EInvalidOperation(SControlParentSetToSelf);
  // The control leaves its old parent before it enters the new one, so it does not stand in two
  // lists.
  if (parent_) parent_->RemoveControl(this);
  if (AParent) {
    // A step: the insertion may reach a handler (a resize as the new parent
    // aligns the control) that frees the control, or the parent with it.
    TLiveToken alive(this);
    RunStep(this, [&] { AParent->InsertControl(this); });
    // The anchors need the client size of the new parent as their reference.
    if (alive) UpdateAnchorRules();
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  RunStep(this, [&] {
    // The check may change the size to fit the limits or refuse the move altogether. The
    // comparison after it uses the adjusted size, so a size forced back to the present one does
    // nothing.
    if (!CheckNewSize(AWidth, AHeight)) return;
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    // The old place is marked for painting before the fields change, and the new place after. In
    // the other order the old image would stay on the parent.
    InvalidateControl(visible_, false);
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    UpdateAnchorRules();
    Invalidate();
    // A windowless control gets no such message from the window system, so it is sent here without
    // a record of the position.
    Perform(WM_WINDOWPOSCHANGED, 0, 0);
    RequestAlign();
    if (!ComponentState().Contains(csLoading)) Resize();
  });
}

TRect TControl::GetClientRect() { return TRect(0, 0, width_, height_); }

void TControl::SetClientWidth(int Value) { SetClientSize(TPoint(Value, ClientHeight())); }

void TControl::SetClientHeight(int Value) { SetClientSize(TPoint(ClientWidth(), Value)); }

void TControl::SetClientSize(const TPoint& Value) {
  TRect client = GetClientRect();
  // Adds to the outer size what the client area lacks. With a width of 100, a client width of 92
  // and a wanted 200, the new width is 208.
  SetBounds(left_, top_, width_ - client.Right + Value.X, height_ - client.Bottom + Value.Y);
}

// Adds up the positions through the chain of parents. Without a parent there is no screen
// position, hence the exception.
TPoint TControl::ClientOrigin() {
  if (!parent_) throw EInvalidOperation(Format(SParentRequired, {Name()}));
  TPoint p = parent_->ClientOrigin();
  return TPoint(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& Point) {
  TPoint origin = ClientOrigin();
  return TPoint(Point.X + origin.X, Point.Y + origin.Y);
}

TPoint TControl::ScreenToClient(const TPoint& Point) {
  TPoint origin = ClientOrigin();
  return TPoint(Point.X - origin.X, Point.Y - origin.Y);
}

void TControl::SetAlign(TAlign Value) {
  if (align_ == Value) return;
  TAlign old = align_;
  align_ = Value;
  // Anchors set earlier are replaced by the ones that go with the new alignment.
  anchors_ = AnchorAlign(Value);
  if (!ComponentState().Contains(csLoading) && parent_) {
    // Turning between horizontal and vertical edges swaps width and height.
    bool oldVertical = old == alTop || old == alBottom;
    bool newHorizontal = Value == alLeft || Value == alRight;
    // Going from alTop to alLeft gives true and true, and back gives false and false, so both
    // swap. From alTop to alBottom it is true and false, and the size stays.
    if (oldVertical == newHorizontal && old != alNone && old != alClient && Value != alNone &&
        Value != alClient) {
      TLiveToken alive(this);
      SetBounds(left_, top_, height_, width_);
      // SetBounds may run a resize handler that frees the control, and RequestAlign would then
      // read a dead object.
      if (!alive) return;
    }
  }
  RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
  if (anchors_ == Value) return;
  anchors_ = Value;
  UpdateAnchorRules();
}

// Stores the reference from which anchored controls are placed when the parent changes size. It is
// skipped while anchorMove_ is set, so that a move made by anchoring does not become the new
// reference.
void TControl::UpdateAnchorRules() {
  if (anchorMove_ || ComponentState().Contains(csLoading)) return;
  // A control held at left and top needs no reference, and a parent size of zero marks that.
  if (anchors_ == TAnchors{akLeft, akTop}) {
    originalParentSize_ = TPoint(0, 0);
    return;
  }
  // The value kept is the one the anchors leave open: the width when both sides are held, the left
  // when only the right is, otherwise the centre. With left 10 and width 80 that is 80, 10 or 50.
  if (anchors_.Contains(akRight))
    anchorRules_.X = anchors_.Contains(akLeft) ? width_ : left_;
  else
    anchorRules_.X = left_ + width_ / 2;
  if (anchors_.Contains(akBottom))
    anchorRules_.Y = anchors_.Contains(akTop) ? height_ : top_;
  else
    anchorRules_.Y = top_ + height_ / 2;
  if (parent_) originalParentSize_ = parent_->ClientRect().BottomRight();
}

// Writes the fields only: no limits, no painting, no events. The caller has to bring the rest into
// line.
void TControl::UpdateBoundsRect(const TRect& R) {
  left_ = R.Left;
  top_ = R.Top;
  width_ = R.Width();
  height_ = R.Height();
}

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControl(this);
}

void TControl::Resize() { FireEvent(this, OnResize); }

// The handler may change the sizes in place or refuse them. Without a handler the answer is yes.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool result = true;
  FireEvent(this, OnCanResize, NewWidth, NewHeight, result);
  return result;
}

void TControl::ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {
  FireEvent(this, OnConstrainedResize, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

bool TControl::CheckNewSize(int& NewWidth, int& NewHeight) {
  // Works on copies, so a refusal leaves the caller's values as they were.
  int w = NewWidth, h = NewHeight;
  if (!CanResize(w, h)) return false;
  // Negative limits count as 0, which means none. The handler gets the limits next and may narrow
  // or widen them for this one resize.
  int minW = std::max(constraints_->MinWidth(), 0), minH = std::max(constraints_->MinHeight(), 0);
  int maxW = std::max(constraints_->MaxWidth(), 0), maxH = std::max(constraints_->MaxHeight(), 0);
  ConstrainedResize(minW, minH, maxW, maxH);
  // A width of 200 with a maximum of 150 becomes 150, and one of 20 with a minimum of 50 becomes
  // 50. The minimum is tried only when the maximum did not apply.
  if (maxW > 0 && w > maxW)
    w = maxW;
  else if (minW > 0 && w < minW)
    w = minW;
  if (maxH > 0 && h > maxH)
    h = maxH;
  else if (minH > 0 && h < minH)
    h = minH;
  NewWidth = w;
  NewHeight = h;
  return true;
}

// --- visibility and state

void TControl::SetVisible(bool Value) {
  if (visible_ == Value) return;
  // Runs while the old value still stands.
  VisibleChanging();
  visible_ = Value;
  // A control hidden may be freed by what its hiding runs (a popup that
  // closes and fires its owner's events, its OnExit as the focus leaves).
  TLiveToken alive(this);
  Perform(CM_VISIBLECHANGED, Value, 0);
  if (!alive) return;
  // The mouse leaves once the window is hidden: a control that asks whether
  // the cursor is still over it (an editor and its inner edit) learns it is not.
  if (!Value) {
    LeaveMouseControlWithin(this);
    if (!alive) return;
  }
  // A control shown or hidden changes the room left for its siblings, so the parent aligns again.
  RequestAlign();
}

void TControl::Show() {
  if (parent_) parent_->ShowControl(this);
  SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

bool TControl::GetEnabled() { return enabled_; }

void TControl::SetEnabledValue(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::BringToFront() { SetZOrder(true); }

void TControl::SendToBack() { SetZOrder(false); }

void TControl::SetZOrder(bool TopMost) {
  // The end of the parent's list is the top of the z-order, since the children are painted in list
  // order. Index 0 is the bottom.
  if (parent_) SetZOrderPosition(TopMost ? static_cast<int>(parent_->controls_.size()) - 1 : 0);
}

void TControl::SetZOrderPosition(int Position) {
  if (!parent_) return;
  auto& list = parent_->controls_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  int count = static_cast<int>(list.size());
  Position = std::clamp(Position, 0, count - 1);
  int current = static_cast<int>(it - list.begin());
  if (current == Position) return;
  list.erase(it);
  // Position counts in the list without the control, so it is also the final index. Moving A to 2
  // in A, B, C leaves B, C and then gives B, C, A.
  list.insert(list.begin() + Position, this);
  InvalidateControl(visible_, true);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

// --- text

AnsiString TControl::GetText() {
  int len = GetTextLen();
  if (len <= 0) return AnsiString();
  // One character more than the text is reserved, since the ending zero is written into the buffer
  // too.
  AnsiString s(static_cast<std::size_t>(len) + 1, '\0');
  int n = GetTextBuf(s.data(), len + 1);
  // The string is cut to the count actually copied, which also removes the room for the zero.
  s.resize(std::max(n, 0));
  return s;
}

void TControl::SetText(const AnsiString& Value) {
  // Setting the text that is already there raises no change. The text is read and written through
  // messages, so whatever handles those decides where it is kept.
  if (GetText() != Value) SetTextBuf(Value.c_str());
}

int TControl::GetTextLen() { return static_cast<int>(Perform(WM_GETTEXTLENGTH, 0, 0)); }

int TControl::GetTextBuf(char* Buffer, int BufSize) {
  return static_cast<int>(Perform(WM_GETTEXT, BufSize, reinterpret_cast<LPARAM>(Buffer)));
}

void TControl::SetTextBuf(const char* Buffer) {
  // The change the text raises may free the control.
  TLiveToken alive(this);
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Buffer));
  if (alive) Perform(CM_TEXTCHANGED, 0, 0);
}

// --- hints, cursor, popup menu, 3-D look

void TControl::SetShowHint(bool Value) {
  if (showHint_ == Value) return;
  showHint_ = Value;
  // A value set directly cuts the tie to the parent. SetColor and SetCtl3D follow the same rule.
  parentShowHint_ = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
  if (parentShowHint_ == Value) return;
  parentShowHint_ = Value;
  // While properties are being read, only the flag is stored and the parent's value is not
  // fetched.
  if (parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
  if (cursor_ == Value) return;
  cursor_ = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TComponent* Value) {
  if (popupMenu_ == Value) return;
  // The control stops listening to the old menu and asks the new one to announce its end, upon
  // which Notification clears the pointer.
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  parentColor_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
  if (parentColor_ == Value) return;
  parentColor_ = Value;
  if (parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
  if (parentFont_ == Value) return;
  parentFont_ = Value;
  if (parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::FontChanged(TObject* Sender) {
  (void)Sender;
  // This also runs when the font is copied from the parent, so CMParentFontChanged has to set the
  // flag again.
  parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

HDC TControl::GetDeviceContext(HWND& WindowHandle) {
  if (!parent_) throw EInvalidOperation(Format(SParentRequired, {Name()}));
  // The context is that of the nearest parent with a window, and WindowHandle names that window
  // for the later release.
  HDC dc = parent_->GetDeviceContext(WindowHandle);
  SetViewportOrgEx(dc, left_, top_, nullptr);
  // This comes after the origin is moved, because the clip rectangle is given in the control's own
  // coordinates.
  IntersectClipRect(dc, 0, 0, width_, height_);
  return dc;
}

void TControl::SetCtl3D(bool Value) {
  if (ctl3D_ == Value) return;
  ctl3D_ = Value;
  parentCtl3D_ = false;
  Perform(CM_CTL3DCHANGED, 0, 0);
}

void TControl::SetParentCtl3D(bool Value) {
  if (parentCtl3D_ == Value) return;
  parentCtl3D_ = Value;
  if (parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

// --- painting

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  if (!IsVisible || !parent_ || !parent_->HandleAllocated()) return;
  RECT r = BoundsRect();
  // The last argument asks for the background to be erased first. It is off for an opaque control
  // or parent, since these cover the area themselves and erasing would only flicker.
  InvalidateRect(parent_->WindowHandle(), &r,
                 !(IsOpaque || parent_->ControlStyle().Contains(csOpaque)));
}

void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

// An opaque control is painted at once, together with the siblings above it, within its own
// rectangle. One that is not opaque needs what lies behind it, so the parent repaints the area.
void TControl::Repaint() {
  if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
  if (controlStyle_.Contains(csOpaque)) {
    HDC dc = GetDC(parent_->WindowHandle());
    IntersectClipRect(dc, left_, top_, left_ + width_, top_ + height_);
    parent_->PaintControls(dc, this);
    ReleaseDC(parent_->WindowHandle(), dc);
  } else {
    Invalidate();
    Update();
  }
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

// --- mouse

bool TControl::MouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  // Only a real change is passed on, so releasing does not take the capture from another control
  // that holds it.
  if (MouseCapture() != Value) SetCaptureControl(Value ? this : nullptr);
}

void TControl::Click() {
  // A handler of its own set after the action's runs instead of the action.
  if (OnClick && actionLink_ && actionLink_->Action() &&
      OnClick != actionLink_->Action()->OnExecute())
    OnClick(this);
  else if (actionLink_)
    actionLink_->Execute(this);
  else if (OnClick)
    OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// The general wheel event comes first, and the event for the direction only if it was not handled.
// A negative delta means that the wheel was turned towards the user.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  FireEvent(this, OnMouseWheel, Shift, WheelDelta, MousePos, handled);
  if (!handled)
    handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  FireEvent(this, OnMouseWheelDown, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  FireEvent(this, OnMouseWheelUp, Shift, MousePos, handled);
  return handled;
}

// The form gets the wheel first and may route it. A form, or a control without one, turns it into
// CM_MOUSEWHEEL for itself.
void TControl::MouseWheelHandler(TMessage& Message) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this)
    form->MouseWheelHandler(Message);
  else
    Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  FireEvent(this, OnContextPopup, MousePos, Handled);
}

TPoint TControl::CalcCursorPos() {
  POINT p;
  GetCursorPos(&p);
  return ScreenToClient(TPoint(p));
}

// Climbs to the form and tells its focused control that the mouse is being used elsewhere, so that
// it can end what it has open. Sender itself is not told when it has the focus.
void TControl::SendCancelMode(TControl* Sender) {
  for (TControl* c = this; c; c = c->Parent()) {
    if (auto* form = dynamic_cast<TCustomForm*>(c)) {
      if (form->FocusedControl() && form->FocusedControl() != Sender)
        form->FocusedControl()->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
      return;
    }
  }
}

void TControl::DoMouseDown(TWMMouse& Message, TMouseButton Button, TShiftState Shift) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  TShiftState shift = KeysToShiftState(Message.Keys()) + Shift;
  // A mouse message holds each coordinate in 16 signed bits, so 40000 would arrive as -25536. For
  // such large controls the position is read from the cursor.
  if (width_ > 32768 || height_ > 32768) {
    TPoint p = CalcCursorPos();
    MouseDown(Button, shift, p.X, p.Y);
  } else {
    MouseDown(Button, shift, Message.XPos(), Message.YPos());
  }
}

void TControl::DoMouseUp(TWMMouse& Message, TMouseButton Button) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  MouseUp(Button, KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

// The common start of a button press: the focused control is told, then the default handling runs.
// False means that the control was freed on the way and must not be touched.
bool TControl::PressStarted(TWMMouse& Message) {
  TLiveToken alive(this);
  SendCancelMode(this);
  if (!alive) return false;
  DefaultHandler(Message);
  return alive.Alive();
}

void TControl::WMLButtonDown(TWMLButtonDown& Message) {
  if (!PressStarted(Message)) return;
  // The capture is taken before the handlers run, so the release reaches this control even when
  // the mouse has left it.
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  // WMLButtonUp turns this mark into a Click if the release comes over the control.
  if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
  DoMouseDown(Message, mbLeft, TShiftState());
}

void TControl::WMRButtonDown(TWMRButtonDown& Message) {
  if (PressStarted(Message)) DoMouseDown(Message, mbRight, TShiftState());
}

void TControl::WMMButtonDown(TWMMButtonDown& Message) {
  if (PressStarted(Message)) DoMouseDown(Message, mbMiddle, TShiftState());
}

void TControl::WMLButtonDblClk(TWMLButtonDblClk& Message) {
  TLiveToken alive(this);
  if (!PressStarted(Message)) return;
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  // csClicked is not set here, so the release that follows a double click raises no further Click.
  if (controlStyle_.Contains(csClickEvents)) {
    DblClick();
    if (!alive) return;
  }
  DoMouseDown(Message, mbLeft, TShiftState{ssDouble});
}

void TControl::WMRButtonDblClk(TWMRButtonDblClk& Message) {
  if (PressStarted(Message)) DoMouseDown(Message, mbRight, TShiftState{ssDouble});
}

void TControl::WMMButtonDblClk(TWMMButtonDblClk& Message) {
  if (PressStarted(Message)) DoMouseDown(Message, mbMiddle, TShiftState{ssDouble});
}

void TControl::WMMouseMove(TWMMouseMove& Message) {
  // The default handling may run code that frees the control, so the token is made before it.
  TLiveToken alive(this);
  DefaultHandler(Message);
  if (!alive || controlStyle_.Contains(csNoStdEvents)) return;
  if (width_ > 32768 || height_ > 32768) {
    TPoint p = CalcCursorPos();
    MouseMove(KeysToShiftState(Message.Keys()), p.X, p.Y);
  } else {
    MouseMove(KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
  }
}

void TControl::WMLButtonUp(TWMLButtonUp& Message) {
  TLiveToken alive(this);
  DefaultHandler(Message);
  if (!alive) return;
  // Taken before the capture goes: losing the capture resets the pressed state.
  bool clicked = controlState_.Contains(csClicked);
  controlState_.Exclude(csClicked);
  // Given back before Click runs, so that a handler which opens a dialog does not do it with the
  // mouse captured.
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (!alive) return;
  // A click counts only when the button is released over the control.
  if (clicked && GetClientRect().Contains(TPoint(Message.XPos(), Message.YPos()))) {
    Click();
    if (!alive) return;
  }
  DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonUp(TWMRButtonUp& Message) {
  TLiveToken alive(this);
  DefaultHandler(Message);
  if (alive) DoMouseUp(Message, mbRight);
}

void TControl::WMMButtonUp(TWMMButtonUp& Message) {
  TLiveToken alive(this);
  DefaultHandler(Message);
  if (alive) DoMouseUp(Message, mbMiddle);
}

void TControl::WMMouseWheel(TWMMouseWheel& Message) {
  TMessage wheel;
  wheel.Msg = Message.Msg;
  // The key flags in the low word are replaced by the bits of a TShiftState, which CMMouseWheel
  // reads back. The high word with the wheel's movement is kept.
  wheel.WParam = MAKEWPARAM(static_cast<WORD>(KeysToShiftState(Message.Keys()).ToInt()),
                            HIWORD(Message.WParam));
  wheel.LParam = Message.LParam;
  TLiveToken alive(this);
  MouseWheelHandler(wheel);
  Message.Result = wheel.Result;
  // The default handling follows only when no control took the wheel.
  if (!Message.Result && alive) DefaultHandler(Message);
}

void TControl::CMMouseWheel(TMessage& Message) {
  auto& m = Message.As<TCMMouseWheel>();
  Message.Result = 0;
  TLiveToken alive(this);
  if (DoMouseWheel(m.ShiftState(), m.WheelDelta(), TPoint(m.XPos(), m.YPos()))) {
    Message.Result = 1;
  } else if (alive && parent_) {
    // Not taken here: the parents get their turn.
    Message.Result = parent_->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
  }
}

void TControl::WMCancelMode(TWMCancelMode& Message) {
  TLiveToken alive(this);
  DefaultHandler(Message);
  if (!alive) return;
  if (MouseCapture()) {
    SetMouseCapture(false);
    // The release comes outside the control: the press ends without a click.
    if (controlState_.Contains(csLButtonDown)) Perform(WM_LBUTTONUP, 0, static_cast<LPARAM>(-1));
  } else {
    // Without the capture no release is made up: the marks of the press are just dropped, so a
    // later release makes no click.
    controlState_ -= TControlState{csLButtonDown, csClicked};
  }
}

void TControl::WMWindowPosChanged(TWMWindowPosChanged& Message) { DefaultHandler(Message); }

void TControl::WMContextMenu(TWMContextMenu& Message) {
  // A result already set means that the request has been answered.
  if (Message.Result != 0) return;
  TPoint screen(Message.XPos(), Message.YPos());
  // The position (-1, -1) stands for a menu asked for from the keyboard, so there is no mouse
  // position to test.
  bool fromKeyboard = screen.X == -1 && screen.Y == -1;
  TPoint client = screen;
  if (!fromKeyboard) {
    client = ScreenToClient(screen);
    // A point outside the client area, as on a scroll bar, is left to the default handling.
    if (!GetClientRect().Contains(client)) {
      DefaultHandler(Message);
      return;
    }
  }
  TLiveToken alive(this);
  bool handled = false;
  DoContextPopup(client, handled);
  if (!alive) return;
  Message.Result = handled;
  if (handled) return;
  IntfPtr<IControlPopupMenu> menu;
  TComponent* popup = GetPopupMenu();
  if (popup && Supports(popup, menu) && menu->AutoPopupMenu()) {
    // The nil sender means that the focused control is told even if it is this one.
    SendCancelMode(nullptr);
    // From the keyboard the menu opens at the control's top left corner.
    if (fromKeyboard) screen = ClientToScreen(TPoint(0, 0));
    menu->PopupForControl(this, screen.X, screen.Y);
    Message.Result = 1;
  }
  if (!Message.Result && alive) DefaultHandler(Message);
}

// --- notifications

void TControl::CMVisibleChanged(TMessage& Message) {
  (void)Message;
  // Invalidated as if visible even when it has just been hidden, since its old area must be
  // painted over. It counts as opaque only when shown, so hiding it erases the background.
  InvalidateControl(true, visible_ && controlStyle_.Contains(csOpaque));
}

void TControl::CMEnabledChanged(TMessage& Message) {
  (void)Message;
  Invalidate();
}

void TControl::CMFontChanged(TMessage& Message) {
  (void)Message;
  Invalidate();
}

void TControl::CMColorChanged(TMessage& Message) {
  (void)Message;
  Invalidate();
}

void TControl::CMParentFontChanged(TMessage& Message) {
  if (!parentFont_) return;
  // A parent may send the font along in LParam, which a non-zero WParam announces. Otherwise it is
  // read from the parent.
  TFont* source = Message.WParam ? reinterpret_cast<TFont*>(Message.LParam)
                                 : (parent_ ? parent_->Font() : nullptr);
  if (!source) return;
  SetFont(source);
  // SetFont ends in FontChanged, which clears this flag, so it is set again to keep following the
  // parent.
  parentFont_ = true;
}

void TControl::CMParentColorChanged(TMessage& Message) {
  if (!parentColor_) return;
  if (Message.WParam)
    SetColor(static_cast<TColor>(Message.LParam));
  else if (parent_)
    SetColor(parent_->Color());
  // Set again because SetColor clears it on a change.
  parentColor_ = true;
}

void TControl::CMParentShowHintChanged(TMessage& Message) {
  (void)Message;
  if (parentShowHint_ && parent_) {
    SetShowHint(parent_->ShowHint());
    // The setter has cleared this on a change, and the control must go on following its parent.
    parentShowHint_ = true;
  }
}

void TControl::CMParentCtl3DChanged(TMessage& Message) {
  if (parentCtl3D_ && parent_) {
    SetCtl3D(Message.WParam ? Message.LParam != 0 : parent_->Ctl3D());
    parentCtl3D_ = true;
  }
}

// The control counts as hit wherever it is asked. An override can answer otherwise for the parts
// that the mouse should pass through.
void TControl::CMHitTest(TMessage& Message) { Message.Result = HTCLIENT; }

void TControl::CMMouseEnter(TMessage& Message) { DefaultHandler(Message); }

void TControl::CMMouseLeave(TMessage& Message) { DefaultHandler(Message); }

void TControl::CMDesignHitTest(TMessage& Message) { Message.Result = 0; }

void TControl::CMTextChanged(TMessage& Message) { DefaultHandler(Message); }

void TControl::CMCursorChanged(TMessage& Message) { DefaultHandler(Message); }

void TControl::CMCtl3DChanged(TMessage& Message) { DefaultHandler(Message); }

void TControl::CMDrag(TCMDrag& Message) {
  TDragRec* rec = Message.DragRec();
  switch (Message.DragMessage()) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove:
    case dmDragDrop:
      // The message arrives at a window, but the target may be a windowless child of it, so it is
      // passed to the control named in the record.
      if (rec->Target) static_cast<TControl*>(rec->Target)->DoDragMsg(Message);
      break;
    case dmFindTarget:
      // The address travels as a plain number and comes back as a TControl pointer in
      // SetDragTarget, so it must be the address of the TControl part.
      Message.Result = reinterpret_cast<LRESULT>(this);
      break;
    default:
      break;
  }
}

// Turns a drag message into DockOver and DockDrop for a docking drag, or DragOver and DragDrop for
// a plain one, with the position in this control's coordinates. The result of the three "over"
// messages is whether the target accepts.
void TControl::DoDragMsg(TCMDrag& DragMsg) {
  TDragRec* rec = DragMsg.DragRec();
  TObject* source = rec->Source;
  // A drag object the framework made stands for its control.
  if (auto* own = dynamic_cast<TDragControlObjectEx*>(rec->Source)) source = own->Control();
  TPoint p = ScreenToClient(rec->Pos);
  if (rec->Docking) {
    auto* site = dynamic_cast<TWinControl*>(this);
    auto* dock = dynamic_cast<TDragDockObject*>(rec->Source);
    // Only a windowed control can be a dock site.
    if (!site || !dock) return;
    switch (DragMsg.DragMessage()) {
      case dmDragEnter:
      case dmDragLeave:
      case dmDragMove: {
        bool accepts = true;
        site->DockOver(dock, p.X, p.Y, static_cast<TDragState>(DragMsg.DragMessage()), accepts);
        DragMsg.Result = accepts;
        break;
      }
      case dmDragDrop:
        site->DockDrop(dock, p.X, p.Y);
        break;
      default:
        break;
    }
    return;
  }
  switch (DragMsg.DragMessage()) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
      bool accepts = true;
      // The drag messages for enter, leave and move are cast to a TDragState, so the two
      // enumerations must keep the same values.
      DragOver(source, p.X, p.Y, static_cast<TDragState>(DragMsg.DragMessage()), accepts);
      DragMsg.Result = accepts;
      break;
    }
    case dmDragDrop:
      DragDrop(source, p.X, p.Y);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Drag and drop

TCursor TDragObject::GetDragCursor(bool Accepted, int X, int Y) {
  (void)X;
  (void)Y;
  return Accepted ? crDrag : crNoDrop;
}

void TDragObject::Finished(TObject* Target, int X, int Y, bool Accepted) {
  (void)Target;
  (void)X;
  (void)Y;
  (void)Accepted;
}

void TDragObject::HideDragImage() {
  if (TDragImageList* images = GetDragImages()) images->HideDragImage();
}

void TDragObject::ShowDragImage() {
  if (TDragImageList* images = GetDragImages()) images->ShowDragImage();
}

// Reads nil once the target has been freed, so a drag does not send messages to a dead control.
void* TDragObject::DragTarget() const { return dragTarget_.Get(); }

void TDragObject::SetDragTarget(void* Value) { dragTarget_ = static_cast<TControl*>(Value); }

TBaseDragControlObject::TBaseDragControlObject(TControl* AControl) : control_(AControl) {}

TControl* TBaseDragControlObject::Control() const { return control_; }

void TBaseDragControlObject::SetControl(TControl* Value) { control_ = Value; }

// A drag that was not accepted reports no target, which is how an end handler can tell that
// nothing took the drop.
void TBaseDragControlObject::Finished(TObject* Target, int X, int Y, bool Accepted) {
  if (!Accepted) Target = nullptr;
  EndDrag(Target, X, Y);
}

void TBaseDragControlObject::EndDrag(TObject* Target, int X, int Y) {
  if (control_) control_->DoEndDrag(Target, X, Y);
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int X, int Y) {
  (void)X;
  (void)Y;
  return Accepted && Control() ? Control()->DragCursor() : crNoDrop;
}

TDragImageList* TDragControlObject::GetDragImages() {
  return Control() ? Control()->GetDragImages() : nullptr;
}

TControl* DragControl() { return ControlsState().dragControl; }

TDragObject* DragObject() { return ControlsState().dragObject; }

namespace {

LRESULT DragMessage(HWND Handle, TDragMessage Msg, TDragObject* Source, void* Target,
                    const TPoint& Pos) {
  // Without a window the answer is 0, which the callers read as not accepted or as no target.
  if (!Handle) return 0;
  TDragRec rec;
  rec.Pos = Pos;
  rec.Source = Source;
  rec.Target = Target;
  rec.Docking = dynamic_cast<TDragDockObject*>(Source) != nullptr;
  // SendMessage returns only after the handling, so the record may live on the stack.
  return SendMessageA(Handle, CM_DRAG, Msg, reinterpret_cast<LPARAM>(&rec));
}

// The framework window under the point.
HWND DragFindWindow(const TPoint& Pos) {
  for (HWND wnd = WindowFromPoint(Pos); wnd; wnd = GetParent(wnd))
    if (FindControl(wnd)) return wnd;
  return nullptr;
}

bool DoDragOver(TDragMessage Msg) {
  TDragObject* obj = ControlsState().dragObject;
  // False also when the target has been freed meanwhile.
  if (!obj || !obj->DragTarget()) return false;
  return DragMessage(obj->DragHandle(), Msg, obj, obj->DragTarget(), obj->DragPos()) != 0;
}

// The dock site under the screen point for the client: among the sites whose
// influence rectangle holds the point and that let it dock, the innermost
// under the mouse, else the first.
TWinControl* FindDockSite(TControl* Client, const TPoint& Pos) {
  std::vector<TWinControl*> candidates;
  // A copy, since OnGetSiteInfo may create or free sites and so change the shared list.
  std::vector<TWinControl*> sites = ControlsState().dockSites;
  auto* clientWin = dynamic_cast<TWinControl*>(Client);
  for (TWinControl* site : sites) {
    if (site == Client || !site->Showing() || !site->Enabled()) continue;
    // A control cannot be docked into something that it contains itself.
    if (clientWin && clientWin->ContainsControl(site)) continue;
    // Its own floating host is no place to dock to.
    if (site == Client->HostDockSite() && Client->Floating()) continue;
    RECT window;
    GetWindowRect(site->Handle(), &window);
    // The influence area starts as the site's window rectangle. GetSiteInfo may enlarge or shrink
    // it, or refuse the client.
    TRect influence(window.left, window.top, window.right, window.bottom);
    bool canDock = true;
    site->GetSiteInfo(Client, influence, Pos, canDock);
    if (canDock && influence.Contains(Pos)) candidates.push_back(site);
  }
  if (candidates.empty()) return nullptr;
  for (HWND wnd = WindowFromPoint(Pos); wnd; wnd = GetParent(wnd))
    for (TWinControl* site : candidates)
      if (site->WindowHandle() == wnd) return site;
  return candidates.front();
}

// Where the dragged control would float: its size, at the mouse less the grab offset.
TRect FloatingDockRect(TControl* Client, const TPoint& Pos) {
  // Grabbed at (10, 5), a control of 100 by 50 with the mouse at (300, 200) gets the rectangle
  // (290, 195, 390, 245).
  TPoint offset = ControlsState().dockGrabOffset;
  return TRect(Pos.X - offset.X, Pos.Y - offset.Y, Pos.X - offset.X + Client->Width(),
               Pos.Y - offset.Y + Client->Height());
}

LRESULT DockMessage(TDragMessage Msg, TDragDockObject* Dock, TWinControl* Site, const TPoint& Pos) {
  return DragMessage(Site->Handle(), Msg, Dock, Site, Pos);
}

// A docking drag moved: the site under the mouse hears of it and may place DockRect.
void DockTo(TDragDockObject* Dock, const TPoint& Pos) {
  TControlsState& s = ControlsState();
  TControl* client = Dock->Control();
  if (!client) return;
  TWinControl* site = FindDockSite(client, Pos);
  auto* old = static_cast<TWinControl*>(Dock->DragTarget());
  // The rectangle starts as the floating one and is set back before each later message, so a place
  // chosen by one handler does not carry over to the next.
  Dock->SetDockRect(FloatingDockRect(client, Pos));
  Dock->SetDragPos(Pos);
  if (site != old) {
    if (old) DockMessage(dmDragLeave, Dock, old, Pos);
    // A handler may end the drag, and that may free Dock. Nothing of it may be read unless it is
    // still the current drag object.
    if (s.dragObject != Dock) return;
    Dock->SetDragTarget(site);
    Dock->SetDragHandle(site ? site->Handle() : nullptr);
    Dock->SetDockRect(FloatingDockRect(client, Pos));
    if (site) DockMessage(dmDragEnter, Dock, site, Pos);
    if (s.dragObject != Dock) return;
  }
  bool accepted = false;
  if (site) {
    Dock->SetDragTargetPos(site->ScreenToClient(Pos));
    Dock->SetDockRect(FloatingDockRect(client, Pos));
    accepted = DockMessage(dmDragMove, Dock, site, Pos) != 0;
    if (s.dragObject != Dock) return;
  }
  // Refused or over no site, the drag is marked as floating and its rectangle is that of the
  // floating control.
  Dock->SetFloating(!accepted);
  if (!accepted) Dock->SetDockRect(FloatingDockRect(client, Pos));
}

void DragTo(const TPoint& Pos);
void DragDone(bool Drop);

// The drag images follow the mouse over the whole screen: they are locked to
// the desktop window, whose coordinates are the screen's. Only a source that
// says it can show them (csDisplayDragImage) has them.
void BeginDragImages(const TPoint& Pos) {
  TControlsState& s = ControlsState();
  TControl* source = s.dragControl;
  if (!source || !source->ControlStyle().Contains(csDisplayDragImage)) return;
  TDragImageList* images = s.dragObject->GetDragImages();
  if (!images) return;
  s.dragImagesHidden = 0;
  // Stored only when the images really started, so the later calls for them can rely on this
  // pointer.
  if (images->BeginDrag(GetDesktopWindow(), Pos.X, Pos.Y)) s.dragImages = images;
}

// Ends the images before the drop: the target's drop handling paints without
// them, and the source may free its list when it hears that the drag ended.
void EndDragImages() {
  TControlsState& s = ControlsState();
  TDragImageList* images = s.dragImages;
  // Cleared before EndDrag runs, so the same images are not ended twice.
  s.dragImages = nullptr;
  s.dragImagesHidden = 0;
  if (images) images->EndDrag();
}

// The hidden window holding the capture while a drag runs.
class TDragCaptureWindow : public TObject {
  KL_CLASS(TDragCaptureWindow, TObject)
 public:
  void WndProc(TMessage& Message) {
    HWND wnd = ControlsState().dragCapture;
    switch (Message.Msg) {
      case WM_MOUSEMOVE: {
        // The cast to short keeps the sign: with the mouse captured, points left of or above this
        // window are negative.
        POINT p{static_cast<short>(LOWORD(Message.LParam)),
                static_cast<short>(HIWORD(Message.LParam))};
        ClientToScreen(wnd, &p);
        DragTo(TPoint(p));
        break;
      }
      case WM_CAPTURECHANGED:
        // Losing the capture to something else ends the drag without a drop. When DragDone gives
        // up the capture itself, its Cancelling test stops this call.
        DragDone(false);
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        DragDone(true);
        break;
      // The application's key pipeline hands keys to the capture window.
      case CN_KEYUP:
        // Ctrl may change what a target accepts, so the last position is run through again without
        // waiting for the mouse to move.
        if (Message.WParam == VK_CONTROL && ControlsState().dragObject)
          DragTo(ControlsState().dragObject->DragPos());
        break;
      case CN_KEYDOWN:
        if (Message.WParam == VK_CONTROL && ControlsState().dragObject) {
          DragTo(ControlsState().dragObject->DragPos());
        } else if (Message.WParam == VK_ESCAPE) {
          Message.Result = 1;
          DragDone(false);
        }
        break;
      default:
        Message.Result = DefWindowProcA(wnd, Message.Msg, Message.WParam, Message.LParam);
    }
  }
};

TDragCaptureWindow& CaptureWindowObject() {
  // One object serves each drag and outlives the windows whose messages it handles.
  static TDragCaptureWindow obj;
  return obj;
}

void DragInit(TDragObject* Object, bool Immediate, int Threshold) {
  TControlsState& s = ControlsState();
  s.dragObject = Object;
  Object->SetDragTarget(nullptr);
  POINT p;
  GetCursorPos(&p);
  s.dragStartPos = TPoint(p);
  Object->SetDragPos(s.dragStartPos);
  // DragDone puts this cursor back.
  s.dragSaveCursor = GetCursor();
  s.dragCapture = AllocateHWnd(TWndMethod(&CaptureWindowObject(), &TDragCaptureWindow::WndProc));
  SetCapture(s.dragCapture);
  s.dragThreshold = Threshold;
  // The drag waits until the mouse has gone far enough, unless it is to start at once.
  s.dragActive = false;
  if (Immediate) {
    s.dragActive = true;
    BeginDragImages(s.dragStartPos);
    DragTo(s.dragStartPos);
  }
}

void DragTo(const TPoint& Pos) {
  TControlsState& s = ControlsState();
  TDragObject* obj = s.dragObject;
  if (!obj) return;
  // The wait ends when either direction reaches the threshold. With 5, a move of (4, 4) is still
  // nothing and one of (5, 0) starts the drag.
  if (!s.dragActive && std::abs(s.dragStartPos.X - Pos.X) < s.dragThreshold &&
      std::abs(s.dragStartPos.Y - Pos.Y) < s.dragThreshold)
    return;
  if (!s.dragActive) {
    s.dragActive = true;
    BeginDragImages(Pos);
  }
  if (s.dragImages) s.dragImages->DragMove(Pos.X, Pos.Y);
  if (auto* dock = dynamic_cast<TDragDockObject*>(obj)) return DockTo(dock, Pos);
  HWND targetHandle = DragFindWindow(Pos);
  // The window under the mouse names the control that the drag is over, so a windowless child can
  // be a target too.
  auto* target =
      reinterpret_cast<void*>(DragMessage(targetHandle, dmFindTarget, obj, nullptr, Pos));
  // The old target hears that the drag left before the new one is recorded and told. Each of these
  // messages may end the drag, so it is checked before going on.
  if (target != obj->DragTarget()) {
    DoDragOver(dmDragLeave);
    if (s.dragObject != obj) return;
    obj->SetDragTarget(target);
    obj->SetDragHandle(targetHandle);
    obj->SetDragPos(Pos);
    DoDragOver(dmDragEnter);
    if (s.dragObject != obj) return;
  }
  obj->SetDragPos(Pos);
  if (obj->DragTarget())
    obj->SetDragTargetPos(static_cast<TControl*>(obj->DragTarget())->ScreenToClient(Pos));
  // Asked on each move, also within one target, since acceptance can depend on the position.
  bool accepted = DoDragOver(dmDragMove);
  if (s.dragObject != obj) return;
  TCursor cursor = obj->GetDragCursor(accepted, Pos.X, Pos.Y);
  if (Screen) ::SetCursor(Screen->Cursors(cursor));
}

void DragDone(bool Drop) {
  TControlsState& s = ControlsState();
  TDragObject* obj = s.dragObject;
  // Releasing the capture below sends WM_CAPTURECHANGED, which calls DragDone again. The
  // Cancelling mark makes that inner call return.
  if (!obj || obj->Cancelling()) return;
  obj->SetCancelling(true);
  obj->SetDropped(Drop);
  EndDragImages();
  HWND capture = s.dragCapture;
  // Forgotten first, so that nothing reached by the release finds a window that is about to go.
  s.dragCapture = nullptr;
  if (GetCapture() == capture) ReleaseCapture();
  if (capture) DeallocateHWnd(capture);
  TPoint targetPos = obj->DragTarget() ? obj->DragTargetPos() : obj->DragPos();
  auto* dock = dynamic_cast<TDragDockObject*>(obj);
  // The answer to the leave message decides whether the target takes the drop. Drop is tested
  // last, so the target hears of the leave even when the drag is cancelled.
  bool accepted = s.dragActive && DoDragOver(dmDragLeave) && Drop;
  // A docking drag dropped where no site takes it floats the control there.
  bool floatIt = dock && s.dragActive && Drop && !accepted;
  if (dock) accepted = accepted && !dock->Floating();
  ::SetCursor(s.dragSaveCursor);
  s.dragControl = nullptr;
  // The shared state is cleared before the target and source are told, so their handlers find no
  // drag running and can start a new one. From here only the local obj is used.
  s.dragObject = nullptr;
  s.dragActive = false;
  bool freeObject = s.dragFreeObject;
  s.dragFreeObject = false;
  try {
    if (obj->DragTarget()) {
      TDragMessage msg = dmDragDrop;
      if (!accepted) {
        // A target that does not take the drop gets a cancel message at (0, 0) instead.
        msg = dmDragCancel;
        obj->SetDragPos(TPoint(0, 0));
        targetPos = TPoint(0, 0);
      }
      DragMessage(obj->DragHandle(), msg, obj, obj->DragTarget(), obj->DragPos());
    }
    // Comes before Finished, so the end-of-dock handler finds the control already floating.
    if (floatIt && dock->Control()) dock->Control()->ManualFloat(dock->DockRect());
    obj->SetCancelling(false);
    obj->Finished(static_cast<TObject*>(obj->DragTarget()), targetPos.X, targetPos.Y, accepted);
  } catch (...) {
    // An object made by BeginDrag is freed here, and so is one that asks for it with AutoFree.
    // Another object stays with the handler that supplied it.
    if (freeObject || obj->AutoFree()) obj->Free();
    throw;
  }
  if (freeObject || obj->AutoFree()) obj->Free();
}

}  // namespace

void HideDragImages() {
  TControlsState& s = ControlsState();
  // Hides are counted. After two hides the images come back with the second show, so nested
  // callers need not know of each other.
  if (s.dragImages && s.dragObject && s.dragImagesHidden++ == 0) s.dragObject->HideDragImage();
}

void ShowDragImages() {
  TControlsState& s = ControlsState();
  if (s.dragImagesHidden == 0) return;
  if (--s.dragImagesHidden == 0 && s.dragImages && s.dragObject) s.dragObject->ShowDragImage();
}

void CancelDrag() {
  if (ControlsState().dragObject) DragDone(false);
  // Also cleared when no drag object exists yet: that is how a start handler cancels, and
  // BeginDrag looks for it after the handler returns.
  ControlsState().dragControl = nullptr;
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
  // A form may be dragged only to dock it somewhere (a docked form leaves by its tab).
  if (Is<TCustomForm>(this) && dragKind_ != dkDock) throw EInvalidOperation(SCannotDragForm);
  TControlsState& s = ControlsState();
  // One drag runs at a time, and a second start is ignored.
  if (s.dragControl) return;
  TLiveToken alive(this);
  if (controlState_.Contains(csLButtonDown)) {
    // The press becomes the start of the drag: the control sees its release now.
    TPoint p = CalcCursorPos();
    Perform(WM_LBUTTONUP, 0, SmallPointToLParam(p.X, p.Y));
    if (!alive) return;
  }
  // A negative threshold asks for the default, which is the mouse's setting, or 5 without one.
  if (Threshold < 0) Threshold = Mouse ? Mouse->DragThreshold() : 5;
  // Set before the start handlers run, so Dragging is already true in them and CancelDrag has
  // something to clear.
  s.dragControl = this;
  try {
    TDragObject* obj = nullptr;
    s.dragFreeObject = false;
    if (dragKind_ == dkDock) {
      TDragDockObject* dock = nullptr;
      DoStartDock(dock);
      if (s.dragControl != this) return;  // OnStartDock cancelled it
      if (!dock) {
        dock = Create<TDragDockObjectEx>(this);
        s.dragFreeObject = true;
      }
      // The control moves with the mouse from where it was taken.
      POINT p;
      GetCursorPos(&p);
      TPoint origin = parent_ ? parent_->ClientToScreen(TPoint(left_, top_)) : TPoint(left_, top_);
      // Kept for the whole drag, so that FloatingDockRect holds the control at the spot where it
      // was grabbed.
      s.dockGrabOffset = TPoint(p.x - origin.X, p.y - origin.Y);
      dock->SetDockRect(TRect(origin.X, origin.Y, origin.X + width_, origin.Y + height_));
      obj = dock;
    } else {
      DoStartDrag(obj);
      if (s.dragControl != this) return;  // OnStartDrag cancelled it
    }
    // The start handler supplied no object of its own, so a standard one is made, and the flag
    // tells DragDone to free it.
    if (!obj) {
      obj = Create<TDragControlObjectEx>(this);
      s.dragFreeObject = true;
    }
    DragInit(obj, Immediate, Threshold);
  } catch (...) {
    // Without this a failed start would leave the control marked as dragged, and later drags would
    // be ignored.
    s.dragControl = nullptr;
    throw;
  }
}

void TControl::BeginAutoDrag() {
  BeginDrag(Mouse ? Mouse->DragImmediate() : true, Mouse ? Mouse->DragThreshold() : 5);
}

void TControl::EndDrag(bool Drop) {
  if (Dragging()) DragDone(Drop);
}

bool TControl::Dragging() const { return ControlsState().dragControl == this; }

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // Without a handler a control refuses drops. With one it accepts unless the handler says
  // otherwise.
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

// The handler may put its own drag object into DragObject, which BeginDrag then uses instead of
// making one.
void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

KL_CLASS_IMPL(TSizeConstraints)
KL_CLASS_IMPL(TDragObject)
KL_CLASS_IMPL(TBaseDragControlObject)
KL_CLASS_IMPL(TDragControlObject)
KL_CLASS_IMPL(TDragControlObjectEx)
KL_CLASS_IMPL(TDragDockObject)
KL_CLASS_IMPL(TDragDockObjectEx)
KL_CLASS_IMPL(TControl)
KL_CLASS_IMPL(TWinControl)
KL_CLASS_IMPL(TControlCanvas)
KL_CLASS_IMPL(TCustomControl)
KL_CLASS_IMPL(TGraphicControl)
KL_CLASS_IMPL(THintWindow)
