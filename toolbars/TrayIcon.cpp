/*
 * Keeps an icon in the taskbar's notification area, animates it from a list of icons, and turns
 * the shell's callbacks into mouse, click and menu actions. A hidden window receives both the
 * callbacks and the animation timer. active_ records what the owner wants and added_ whether the
 * shell holds the icon; changes to the hint, the icons or the frame go through Refresh, which
 * updates, removes or adds the icon to bring the two together. The notify record must be filled
 * before an add or a modify, since the shell call sends whatever it holds.
 */
#include "TrayIcon.h"

#include <algorithm>
#include <cstring>

#include "Forms.h"
#include "SysUtils.h"

namespace trayicon_impl {
// The hidden window's timer that steps the animation.
constexpr UINT_PTR kAnimationTimer = 1;
}  // namespace trayicon_impl

TTrayIcon::TTrayIcon(TComponent* AOwner) : TComponent(AOwner) {
  // The window exists before anything can add the icon, as its handle goes into the record that
  // tells the shell where to send callbacks.
  window_ = AllocateHWnd(TWndMethod(this, &TTrayIcon::WndProc));
  icon_ = Create<TIcon>();
  icon_->OnChange = TNotifyEvent(this, &TTrayIcon::IconChanged);
  icons_ = Create<TIconList>();
  icons_->OnChange = TNotifyEvent(this, &TTrayIcon::IconChanged);
}

TTrayIcon::~TTrayIcon() {
  // Set first because active_ may still be true: without it SetAnimated(false) would call Refresh
  // during teardown. Detaching the OnChange handlers closes the other way into Refresh.
  destroying_ = true;
  enabled_ = false;
  icons_->OnChange = nullptr;
  icon_->OnChange = nullptr;
  SetAnimated(false);
  // Must come before the window goes, since both the shell's removal and KillTimer need its
  // handle.
  Deactivate();
  DeallocateHWnd(window_);
  window_ = nullptr;
  icon_->Free();
  icons_->Free();
}

void TTrayIcon::IconChanged(TObject* Sender) {
  (void)Sender;
  Refresh();
}

void TTrayIcon::SetActive(bool Value) {
  if (active_ == Value) return;
  active_ = Value;
  // While the form loads only the wish is recorded, and Loaded acts on it once the other
  // properties have been read. In the designer ShowDesign decides instead.
  if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading)) return;
  if (Value)
    Activate();
  else
    Deactivate();
}

void TTrayIcon::SetHint(const AnsiString& Value) {
  if (hint_ == Value) return;
  hint_ = Value;
  Refresh();
}

// Assigning changes the object already held, whose OnChange leads to Refresh, so the shell is
// updated without a call here.
void TTrayIcon::SetIcon(TIcon* Value) { icon_->Assign(Value); }

void TTrayIcon::SetIcons(TIconList* Value) { icons_->Assign(Value); }

void TTrayIcon::SetInterval(uint16_t Value) {
  interval_ = Value;
  // SetTimer with the same window and identifier replaces the running timer, so the new interval
  // applies at once. An interval of 0 is raised to 1.
  if (timerOn_)
    SetTimer(window_, trayicon_impl::kAnimationTimer, std::max<UINT>(interval_, 1), nullptr);
}

void TTrayIcon::SetShowDesign(bool Value) {
  if (!ComponentState().Contains(csDesigning)) return;
  if (Value)
    Activate();
  else
    Deactivate();
  // Records what happened, not what was asked: if the icon is empty or the shell refuses it, the
  // property stays false.
  showDesign_ = added_;
}

void TTrayIcon::SetPopupMenu(TPopupMenu* Value) {
  if (popupMenu_ == Value) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = Value;
  // Asks to be told when the menu is destroyed, so that Notification can clear the pointer.
  if (Value) Value->FreeNotification(this);
}

void TTrayIcon::Loaded() {
  inherited::Loaded();
  if (active_ && !ComponentState().Contains(csDesigning)) Activate();
}

void TTrayIcon::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

TIcon* TTrayIcon::CurrentIcon() {
  // The list may have shrunk since the last step, so the index is held in range: index 4 with 3
  // icons gives the last one, 2. The count is tested first, as clamp needs an upper bound that is
  // not below the lower one.
  if (icons_->Count() > 0 && animated_)
    return icons_->Get(std::clamp(frameIndex_, 0, icons_->Count() - 1));
  return icon_;
}

void TTrayIcon::FillNotifyRecord() {
  std::memset(&data_, 0, sizeof data_);
  // The size tells the shell which layout of the record to expect; the first version goes with the
  // 64-character tip below.
  data_.cbSize = NOTIFYICONDATAA_V1_SIZE;
  // Window and identifier together name the icon to the shell, so they must be the same for
  // adding, changing and deleting.
  data_.hWnd = window_;
  data_.uID = 0;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = WM_TRAYICON;
  TIcon* icon = CurrentIcon();
  data_.hIcon = icon ? icon->Handle() : reinterpret_cast<HICON>(~uintptr_t{0});
  // Only the short part of the hint, before a "|", is shown. A tip of 80 characters is cut to 63,
  // and the terminator goes to index 63.
  const AnsiString tip = GetShortHint(hint_);
  // The first-version record the shell is told about holds 64 characters.
  const size_t n = std::min<size_t>(tip.size(), 63);
  std::memcpy(data_.szTip, tip.c_str(), n);
  data_.szTip[n] = '\0';
}

bool TTrayIcon::Shell(DWORD Command) {
  // A shell function that is not available counts as a refusal, so added_ stays false.
  return ShellNotify && ShellNotify(Command, &data_) != FALSE;
}

// The animation steps on the GUI thread, on the hidden window's timer, and
// only while the icon is shown.
void TTrayIcon::UpdateTimer() {
  // Called after changes to animated_ and added_. Comparing with timerOn_ leaves a running timer
  // alone instead of restarting its period.
  const bool want = animated_ && added_ && window_;
  if (want == timerOn_) return;
  if (want)
    SetTimer(window_, trayicon_impl::kAnimationTimer, std::max<UINT>(interval_, 1), nullptr);
  else
    KillTimer(window_, trayicon_impl::kAnimationTimer);
  timerOn_ = want;
}

void TTrayIcon::Activate() {
  // Any icon already shown is removed first, so the same icon is never added twice. If the add
  // then fails, added_ stays false and a later Refresh tries again.
  Deactivate();
  TIcon* icon = CurrentIcon();
  if (icon && !icon->Empty()) {
    pressed_.Clear();
    FillNotifyRecord();
    added_ = Shell(NIM_ADD);
    if (GetShortHint(hint_).empty() && added_) Shell(NIM_MODIFY);
    UpdateTimer();
  }
}

void TTrayIcon::Deactivate() {
  // Only an icon the shell holds is taken out of the area.
  if (added_) Shell(NIM_DELETE);
  // Cleared whatever the shell answered. active_ is left alone, so Refresh can bring the icon back
  // when it is still wanted.
  added_ = false;
  pressed_.Clear();
  UpdateTimer();
}

void TTrayIcon::Refresh() {
  // SetAnimated calls Refresh again when it changes something, but by then animated_ is false and
  // the inner call returns at once, so the recursion ends.
  if (icons_->Count() == 0) SetAnimated(false);
  if (added_) {
    TIcon* icon = CurrentIcon();
    // An icon that became empty is taken out of the area. Once a usable one is assigned, OnChange
    // leads back here and the branch below adds it again.
    if (!icon || icon->Empty()) {
      Deactivate();
    } else {
      FillNotifyRecord();
      Shell(NIM_MODIFY);
    }
  } else if (ComponentState().Contains(csDesigning) ? showDesign_ : active_) {
    Activate();
  }
}

void TTrayIcon::SetAnimated(bool Value) {
  // An empty list cannot be animated, so asking for it leaves the value false; the icons have to
  // be there first.
  const bool value = Value && icons_->Count() > 0;
  if (value == animated_) return;
  animated_ = value;
  UpdateTimer();
  frameIndex_ = 0;
  if (!destroying_) Refresh();
}

void TTrayIcon::AdvanceFrame() {
  if (destroying_ || !animated_) return;
  // Wraps round: with 3 icons the index runs 0, 1, 2, 0. Refresh then sends the new frame to the
  // shell.
  if (++frameIndex_ >= icons_->Count()) frameIndex_ = 0;
  Refresh();
}

void TTrayIcon::WndProc(TMessage& Message) {
  if (Message.Msg == WM_TIMER && Message.WParam == trayicon_impl::kAnimationTimer) {
    // Exceptions from handlers are given to the application here, because they must not pass out
    // through the window procedure into the system.
    try {
      AdvanceFrame();
    } catch (...) {
      Application->HandleException(this);
    }
    return;
  }
  // The timer is dealt with above, so the animation goes on while enabled_ is false; only the
  // shell's mouse callbacks are then left to the default procedure.
  if (Message.Msg != WM_TRAYICON || !enabled_) {
    Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  try {
    HandleCallback(Message);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TTrayIcon::HandleCallback(TMessage& Message) {
  POINT p{};
  // The callback carries the mouse message in LParam but no position, so the cursor is asked. The
  // coordinates handed to the events are screen coordinates.
  GetCursorPos(&p);
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  const int x = p.x, y = p.y;
  switch (Message.LParam) {
    case WM_MOUSEMOVE:
      MouseMove(shift, x, y);
      break;
    case WM_LBUTTONDOWN:
      MouseDown(mbLeft, shift + TShiftState{ssLeft}, x, y);
      pressed_.Include(mbLeft);
      break;
    case WM_LBUTTONUP:
      shift.Include(ssLeft);
      if (pressed_.Contains(mbLeft)) {
        // Taken out before Click, which may show the menu and pump messages: a release arriving
        // meanwhile then cannot click a second time. Click comes before MouseUp.
        pressed_.Exclude(mbLeft);
        Click(mbLeft, shift, x, y);
      }
      MouseUp(mbLeft, shift, x, y);
      break;
    case WM_LBUTTONDBLCLK:
      // A double click arrives as down, up, double click, up. pressed_ is not set here, so the
      // second release raises MouseUp without another Click.
      DblClick();
      MouseDown(mbLeft, shift + TShiftState{ssDouble}, x, y);
      break;
    case WM_RBUTTONDOWN:
      MouseDown(mbRight, shift + TShiftState{ssRight}, x, y);
      pressed_.Include(mbRight);
      break;
    case WM_RBUTTONUP:
      shift.Include(ssRight);
      if (pressed_.Contains(mbRight)) {
        pressed_.Exclude(mbRight);
        Click(mbRight, shift, x, y);
      }
      MouseUp(mbRight, shift, x, y);
      break;
    case WM_RBUTTONDBLCLK:
      MouseDown(mbRight, shift + TShiftState{ssDouble}, x, y);
      break;
    case WM_MBUTTONDOWN:
      MouseDown(mbMiddle, shift + TShiftState{ssMiddle}, x, y);
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift + TShiftState{ssMiddle}, x, y);
      break;
    case WM_MBUTTONDBLCLK:
      MouseDown(mbMiddle, shift + TShiftState{ssDouble}, x, y);
      break;
  }
}

void TTrayIcon::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TTrayIcon::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TTrayIcon::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TTrayIcon::Click(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A right click that opened the menu is used up by it and does not raise OnClick.
  if (Button == mbRight && ShowPopupMenu(X, Y)) return;
  if (OnClick) OnClick(this, Button, Shift, X, Y);
}

void TTrayIcon::DblClick() {
  // An enabled default menu item takes the double click; the event is raised only when there is
  // none.
  if (!ClickDefaultItem() && OnDblClick) OnDblClick(this);
}

bool TTrayIcon::ShowPopupMenu(int X, int Y) {
  if (ComponentState().Contains(csDesigning) || !active_ || !popupMenu_ || !popupMenu_->AutoPopup())
    return false;
  popupMenu_->SetPopupComponent(this);
  // Ends any mode the active form is in, such as an open menu or a mouse capture, before another
  // menu starts.
  CancelActiveMode();
  // A popup menu closes on a click elsewhere only if its owner's window is in the foreground.
  // Pending messages are processed next, so that the activation is settled before the menu opens.
  BringWindowForward(window_, false);
  Application->ProcessMessages();
  try {
    popupMenu_->Popup(X, Y);
  } catch (...) {
    BringWindowForward(window_, false);
    throw;
  }
  BringWindowForward(window_, false);
  return true;
}

bool TTrayIcon::ClickDefaultItem() {
  if (ComponentState().Contains(csDesigning) || !active_ || !popupMenu_) return false;
  TMenuItem* items = popupMenu_->Items();
  // Looks at the top level only and takes the first item that is both default and enabled;
  // submenus are not searched.
  for (int i = 0; i < items->Count(); ++i) {
    TMenuItem* item = items->Items(i);
    if (item->Default() && item->Enabled()) {
      item->Click();
      return true;
    }
  }
  return false;
}

void TTrayIcon::CancelActiveMode() {
  if (destroying_) return;
  TCustomForm* form = Screen->ActiveForm();
  if (!form) form = Application->MainForm();
  // HandleAllocated is tested first because reading Handle would create a window for a form that
  // has none.
  if (form && form->HandleAllocated()) SendMessageA(form->Handle(), WM_CANCELMODE, 0, 0);
}

bool TTrayIcon::BringWindowForward(HWND Window, bool Restore) {
  if (!IsWindowEnabled(Window)) return false;
  const bool done = SetForegroundWindow(Window) != FALSE;
  if (!Restore) return done;
  if (!IsWindowVisible(Window)) return false;
  // A maximized window is left as it is, since the restore command would shrink it to its normal
  // size.
  if (!IsZoomed(Window)) SendMessageA(Window, WM_SYSCOMMAND, SC_RESTORE, 0);
  SetFocus(Window);
  return true;
}

const TPropTable& TTrayIcon::PublishedProperties() {
  // Built once, on the first call, and chained to the inherited table. The defaults must match the
  // initial field values, or a property left out of a stored form would load with another value.
  static const TPropInfo props[] = {
      Published<&TTrayIcon::Active, &TTrayIcon::SetActive>("Active").Default(true),
      Published<&TTrayIcon::Enabled, &TTrayIcon::SetEnabled>("Enabled").Default(true),
      Published<&TTrayIcon::Hint, &TTrayIcon::SetHint>("Hint"),
      Published<&TTrayIcon::Icon, &TTrayIcon::SetIcon>("Icon"),
      Published<&TTrayIcon::Icons, &TTrayIcon::SetIcons>("Icons"),
      Published<&TTrayIcon::Animated, &TTrayIcon::SetAnimated>("Animated").Default(false),
      Published<&TTrayIcon::Interval, &TTrayIcon::SetInterval>("Interval").Default(150),
      Published<&TTrayIcon::PopupMenu, &TTrayIcon::SetPopupMenu>("PopupMenu"),
      Published<&TTrayIcon::ShowDesign, &TTrayIcon::SetShowDesign>("ShowDesign").Default(false),
      Published<&TTrayIcon::OnClick>("OnClick"),
      Published<&TTrayIcon::OnDblClick>("OnDblClick"),
      Published<&TTrayIcon::OnMouseMove>("OnMouseMove"),
      Published<&TTrayIcon::OnMouseDown>("OnMouseDown"),
      Published<&TTrayIcon::OnMouseUp>("OnMouseUp"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TTrayIcon)
