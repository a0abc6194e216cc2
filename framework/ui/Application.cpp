// TApplication (message loop, key pipeline, exceptions, the hidden window),
// TScreen, TMouse, method-bound windows and the unit's start-up.
#include <algorithm>

#include "Forms.h"
#include "UIService.h"

// Set by InitializeForms and nil again after FinalizeForms.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;

// Called from any thread when a method waits for the GUI thread: the
// application's loop then runs it (WndProc, WM_NULL).
static void WakeApplicationWindow() {
  // One read into a local, so the test and the use see the same pointer. The message is posted,
  // not sent, so the calling thread does not wait here.
  TApplication* app = Application;
  if (app && app->Handle()) PostMessageA(app->Handle(), WM_NULL, 0, 0);
}

void InitializeForms() {
  // A second call does nothing. Screen comes before Application, whose constructor looks at it
  // through IconChanged; the wake function is set last, when there is a window to post to.
  if (Application) return;
  Mouse = Create<TMouse>();
  Screen = Create<TScreen>(nullptr);
  Application = Create<TApplication>(nullptr);
  SetWakeMainThread(&WakeApplicationWindow);
}

void FinalizeForms() {
  // Unset first, so that threads stop posting to a window about to go. Application is freed before
  // Screen because its destructor destroys the forms it owns while Screen must still be there.
  SetWakeMainThread(nullptr);
  FreeAndNil(Application);
  FreeAndNil(Screen);
  FreeAndNil(Mouse);
}

// ---------------------------------------------------------------------------
// Method-bound windows

namespace {

const char kUtilWindowClass[] = "TPUtilWindow";
const char kApplicationClass[] = "TApplication";

LRESULT CALLBACK UtilWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Nil while CreateWindowExA sends its first messages, before AllocateHWnd has stored the record,
  // and again once DeallocateHWnd has cleared it.
  auto* method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  if (!method) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  // A copy: the handler may deallocate the window and its record.
  TWndMethod call = *method;
  TMessage message;
  message.Msg = Msg;
  message.WParam = WParam;
  message.LParam = LParam;
  try {
    call(message);
  } catch (...) {
    // An exception must not leave a window procedure, as system code lies between it and the
    // message loop. The object is taken from the copy because the record may be gone by now.
    ApplicationHandleException(call.Data());
  }
  return message.Result;
}

void RegisterWindowClass(const char* Name, WNDPROC Proc) {
  WNDCLASSA existing;
  // A class registered with the same procedure is used again; one with another procedure is
  // replaced, as its windows would run the wrong code. While windows of the old class exist it
  // cannot be unregistered, so the new registration fails and raises the system error.
  if (GetClassInfoA(HInstance(), Name, &existing)) {
    if (existing.lpfnWndProc == Proc) return;
    UnregisterClassA(Name, HInstance());
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = HInstance();
  wc.lpszClassName = Name;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  if (!RegisterClassA(&wc)) RaiseLastOSError();
}

LRESULT CALLBACK ApplicationWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* app = reinterpret_cast<TApplication*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  // Messages sent during the window's creation, before the constructor stores the object, and
  // during its destruction get the default handling.
  if (!app) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  TMessage message;
  message.Msg = Msg;
  message.WParam = WParam;
  message.LParam = LParam;
  try {
    TWndMethod(app, &TApplication::MainWndProc)(message);
  } catch (...) {
    ApplicationHandleException(app);
  }
  return message.Result;
}

}  // namespace

// Gives a method a hidden window of its own. The record made with new belongs to the window until
// DeallocateHWnd deletes it, so each window needs that call. Method gets every message after
// creation and must pass on to DefWindowProcA those it does not handle.
HWND AllocateHWnd(TWndMethod Method) {
  RegisterWindowClass(kUtilWindowClass, UtilWndProc);
  // A top-level popup, so that broadcasts (WM_SETTINGCHANGE...) reach it.
  HWND wnd = CreateWindowExA(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                             nullptr, HInstance(), nullptr);
  if (!wnd) RaiseLastOSError();
  SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TWndMethod(Method)));
  return wnd;
}

// The record is read before its slot is cleared and deleted after the window is gone. Windows lets
// only the thread that created a window destroy it, so call this from that thread. Nil is
// accepted.
void DeallocateHWnd(HWND Wnd) {
  if (!Wnd) return;
  auto* method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  // No message reaches the method once it is cleared, posted ones included.
  SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
  DestroyWindow(Wnd);
  delete method;
}

// ---------------------------------------------------------------------------
// TApplication

namespace {
constexpr UINT_PTR kHintTimer = 1;
}

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), hintWindowClass_(&THintWindow::StaticClass()) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  // C:\Apps\Demo.exe gives the title "Demo".
  title_ = ChangeFileExt(ExtractFileName(path), "");
  RegisterWindowClass(kApplicationClass, ApplicationWndProc);
  // Created without WS_VISIBLE and at no size; UpdateVisible shows it once a form shows.
  handle_ = CreateWindowExA(0, kApplicationClass, title_.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                            0, nullptr, nullptr, HInstance(), nullptr);
  if (handle_) SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  icon_ = std::make_unique<TIcon>();
  // LoadIconA returns a shared icon, so the TIcon gets a copy. OnChange is connected only
  // afterwards, and IconChanged is then called once by hand.
  if (HICON main = LoadIconA(HInstance(), "MAINICON")) icon_->SetHandle(CopyIcon(main));
  icon_->OnChange = TNotifyEvent(this, &TApplication::IconChanged);
  IconChanged(nullptr);
}

void TApplication::IconChanged(TObject* Sender) {
  (void)Sender;
  // Nil takes the big icon off the window.
  HICON icon = icon_->Empty() ? nullptr : icon_->Handle();
  if (handle_) SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // Forms without an icon of their own show the application's.
  if (Screen)
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      Screen->CustomForms(i)->IconChanged(nullptr);
}

TApplication::~TApplication() {
  // Needs handle_, so it runs before the window is destroyed.
  StopHintTimer();
  // The forms go while the application is whole; they tell it as they go.
  DestroyComponents();
  hintWindow_ = nullptr;
  mainForm_ = nullptr;
  if (handle_) {
    // Cleared first, so that the messages DestroyWindow sends do not reach an object already half
    // destroyed.
    SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
    handle_ = nullptr;
  }
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The main form and the hint window may be freed elsewhere; their pointers must then read nil,
  // as the other methods test them.
  if (AComponent == mainForm_) mainForm_ = nullptr;
  if (AComponent == hintWindow_) hintWindow_ = nullptr;
}

void TApplication::Initialize() {}

void TApplication::SetTitle(const AnsiString& Value) {
  title_ = Value;
  if (handle_) SetWindowTextA(handle_, Value.c_str());
}

void TApplication::Run() {
  // Without a main form there is nothing to run, and the method returns at once.
  if (!mainForm_) return;
  if (showMainForm_) {
    // A main form that starts minimized is not shown; the application's window is minimized
    // instead.
    if (mainForm_->windowState_ == wsMinimized)
      Minimize();
    else
      mainForm_->SetVisible(true);
  }
  while (!terminated_) {
    try {
      HandleMessage();
    } catch (...) {
      // An exception ends only the handling of the current message. The loop goes on until
      // ProcessMessage meets WM_QUIT.
      HandleException(this);
    }
  }
}

// Does not stop anything by itself: terminated_ is set when ProcessMessage takes WM_QUIT from the
// queue, which comes after the messages already posted.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    terminated_ = true;
    quitCode_ = Msg.wParam;
    // True here as well, so a caller with a loop of its own must look at terminated_ to learn that
    // the application is ending.
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  // Keys and clicks end a hint.
  if (hintWindow_ && hintWindow_->IsHintMsg(Msg)) CancelHint();
  // A key that a control takes in IsKeyMsg is neither translated nor dispatched, so it produces no
  // WM_CHAR.
  if (!handled && !IsKeyMsg(Msg)) {
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
  }
  return true;
}

// Empties the queue without sleeping. Handlers run inside this call, so a caller must expect its
// own state to have changed, or its object to be freed, on return.
void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  // Idle may sleep until a message arrives, so this call can wait.
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::Idle(const MSG& Msg) {
  (void)Msg;
  DoMouseIdle();
  DoActionIdle();
  FreeDeviceContexts();
  // OnIdle sets done to false to get another round at once; if it stays true, the thread sleeps in
  // WaitMessage.
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
  } catch (...) {
    HandleException(this);
  }
  // Methods that threads handed over run before the loop sleeps.
  try {
    // After running a method the loop makes another round before it sleeps. A thread that hands
    // one over after this check posts WM_NULL through WakeApplicationWindow, which ends
    // WaitMessage.
    if (CheckSynchronize()) done = false;
  } catch (...) {
    HandleException(this);
  }
  if (done) WaitMessage();
}

void TApplication::DoMouseIdle() {
  // The application's hint is the long hint of the control under the mouse or its parents.
  AnsiString hint;
  // The nearest control with a text decides. ShowHint plays no part here, unlike in the search for
  // the hint window.
  for (TControl* c = GetMouseControl(); c; c = c->Parent())
    if (!c->Hint().empty()) {
      hint = GetLongHint(c->Hint());
      break;
    }
  SetHint(hint);
}

void TApplication::SetHint(const AnsiString& Value) {
  // Idle comes here in every round, so OnHint must run only when the text differs.
  if (hint_ == Value) return;
  hint_ = Value;
  if (OnHint) {
    try {
      OnHint(this);
    } catch (...) {
      HandleException(this);
    }
  }
}

// Offers a key to a framework control before it is dispatched, as CN_BASE plus the message, so
// WM_KEYDOWN arrives as CN_KEYDOWN. A result other than zero means the control took it.
bool TApplication::IsKeyMsg(MSG& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
  // While a window of this thread holds the mouse capture, it gets the keys instead of the focused
  // window.
  HWND wnd = GetCapture();
  if (!wnd) {
    // Keys of a window the framework does not own go to its framework parent.
    for (wnd = Msg.hwnd; wnd && !FindControl(wnd);) {
      // The climb stops at a window that is not a child: GetParent would return its owner there,
      // and the key would reach another window's control.
      if (!(GetWindowLongPtrA(wnd, GWL_STYLE) & WS_CHILD)) return false;
      wnd = GetParent(wnd);
    }
    if (!wnd) return false;
  }
  return SendMessageA(wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

// OnShortCut is asked first and can end the search. The main form is asked only while its window
// is enabled, so its shortcuts rest while a message box or a modal form has disabled it.
bool TApplication::IsShortCut(TWMKey& Message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(Message, handled);
  if (handled) return true;
  // The main form's shortcuts work while another (modeless) form has the focus.
  return mainForm_ && mainForm_->WindowHandle() && IsWindowEnabled(mainForm_->WindowHandle()) &&
         mainForm_->IsShortCut(Message);
}

void TApplication::Minimize() {
  // Already minimized, nothing happens; with the opposite test in Restore, each event comes once
  // per change.
  if (!handle_ || IsIconic(handle_)) return;
  SetActiveWindow(handle_);
  ShowWindow(handle_, SW_MINIMIZE);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (!handle_ || !IsIconic(handle_)) return;
  SetActiveWindow(handle_);
  ShowWindow(handle_, SW_RESTORE);
  // Focus goes back to the control that FocusIn last recorded, if it still has a window.
  if (Screen && Screen->ActiveControl() && Screen->ActiveControl()->HandleAllocated())
    SetFocus(Screen->ActiveControl()->WindowHandle());
  if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
  if (!handle_) return;
  // With a dialog open, this finds the dialog and not the disabled window behind it.
  HWND last = GetLastActivePopup(handle_);
  if (last && IsWindowVisible(last) && IsWindowEnabled(last)) SetForegroundWindow(last);
}

void TApplication::UpdateVisible() {
  if (!handle_) return;
  // The application's window shows (at no size) while a form of it shows.
  bool visible = false;
  if (Screen)
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* f = Screen->CustomForms(i);
      // A form placed inside a control or a foreign window does not count, as it is no window of
      // its own on the desktop.
      if (f->Visible() && !f->Parent() && !f->ParentWindow() && f->WindowHandle() &&
          IsWindowVisible(f->WindowHandle())) {
        visible = true;
        break;
      }
    }
  // Only a real change reaches SetWindowPos; the comparison with FALSE turns the BOOL into a bool.
  if ((IsWindowVisible(handle_) != FALSE) == visible) return;
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                   (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Call it inside a catch block: elsewhere std::current_exception() is null and the method returns
// without a report. WM_CANCELMODE makes the window that holds the mouse give it up, or the message
// box could not be clicked normally.
void TApplication::HandleException(TObject* Sender) {
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  std::exception_ptr error = std::current_exception();
  if (!error) return;
  auto report = [&](Exception& e) {
    if (OnException)
      OnException(Sender, &e);
    else
      ShowException(&e);
  };
  // Thrown again to sort it by type. EAbort and EControlFreed stand before Exception, so that the
  // general handler does not report them.
  try {
    std::rethrow_exception(error);
  } catch (EAbort&) {
    // Silent by design.
  } catch (const EControlFreed&) {
    // The path of a control freed by its handler ended: nothing failed.
  } catch (Exception& e) {
    report(e);
  } catch (std::exception& e) {
    // The wrapper lives only until this block ends, so OnException must not keep the pointer it
    // gets.
    Exception wrapped(e.what());
    report(wrapped);
  } catch (...) {
    Exception wrapped("Unknown exception");
    report(wrapped);
  }
}

void TApplication::ShowException(Exception* E) {
  AnsiString message = E->Message();
  // Adds a full stop if the last character sorts after it: "File not found" gets one, "Done." and
  // "Stop!" do not.
  if (!message.empty() && message.back() > '.') message += '.';
  MessageBox(message, title_, MB_OK | MB_ICONSTOP);
}

// Shows a box that blocks the whole thread's windows: the visible ones are disabled, the box runs,
// and restore enables them again and reactivates the window that was active. An empty Caption
// becomes the application's title.
int TApplication::MessageBox(const AnsiString& Text, const AnsiString& Caption, UINT Flags) {
  HWND active = GetActiveWindow();
  // Taken before the windows are disabled: the one the box belongs to.
  const HWND owner = ModalOwnerWindow();
  std::vector<HWND> disabled;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND wnd, LPARAM data) -> BOOL {
        // Only windows enabled at this moment are recorded, so those that a modal form had already
        // disabled stay disabled afterwards.
        if (IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(wnd);
          EnableWindow(wnd, FALSE);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabled));
  int result = 0;
  auto restore = [&] {
    // Windows destroyed while the box was open are skipped. Enabling comes before activation,
    // since a disabled window could not take input.
    for (HWND wnd : disabled)
      if (IsWindow(wnd)) EnableWindow(wnd, TRUE);
    if (active && IsWindow(active)) SetActiveWindow(active);
  };
  try {
    result = UIService()->ShowMessageBox(owner, Text, Caption.empty() ? title_ : Caption, Flags);
  } catch (...) {
    // Without this, an exception would leave the windows disabled.
    restore();
    throw;
  }
  restore();
  return result;
}

void TApplication::SetShowHint(bool Value) {
  if (showHint_ == Value) return;
  showHint_ = Value;
  // The window is made again, of the class then current, when a hint next shows.
  CancelHint();
  if (hintWindow_) {
    THintWindow* w = hintWindow_;
    // Cleared before Free, so that nothing reached from the destruction uses the window.
    hintWindow_ = nullptr;
    w->Free();
  }
}

void TApplication::SetHintColor(TColor Value) {
  hintColor_ = Value;
  if (hintWindow_) hintWindow_->SetColor(Value);
}

namespace {

// The control whose hint shows for Control: itself or the first parent with ShowHint.
TControl* GetHintControl(TControl* Control) {
  while (Control && !Control->ShowHint()) Control = Control->Parent();
  return Control;
}

// The nearest text up the parent chain; a control without one shows its parent's. Empty if none
// has a text.
AnsiString GetHint(TControl* Control) {
  for (; Control; Control = Control->Parent())
    if (!Control->Hint().empty()) return Control->Hint();
  return AnsiString();
}

// How far below the pointer's hot spot its picture ends.
int CursorHeightMargin() {
  // A cursor height of 32 with the hot spot at y 4 gives 28; without cursor data, half the height,
  // 16. GetIconInfo creates both bitmaps for the caller, so they are deleted here.
  int height = GetSystemMetrics(SM_CYCURSOR);
  ICONINFO info{};
  if (HCURSOR cursor = GetCursor(); cursor && GetIconInfo(cursor, &info)) {
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return height - static_cast<int>(info.yHotspot);
  }
  return height / 2;
}

}  // namespace

// One timer serves for showing and for hiding, and Mode tells HintTimerExpired which. The previous
// timer ends first; a pause below 1 becomes 1 ms. If no timer can be had the hint is cancelled, as
// nothing would hide it later.
void TApplication::StartHintTimer(int Value, THintTimerMode Mode) {
  StopHintTimer();
  if (!handle_ || !SetTimer(handle_, kHintTimer, static_cast<UINT>(std::max(Value, 1)), nullptr)) {
    CancelHint();
    return;
  }
  hintTimerMode_ = Mode;
}

void TApplication::StopHintTimer() {
  // htmNone means that no timer is running, so a repeated call is harmless.
  if (hintTimerMode_ == htmNone) return;
  hintTimerMode_ = htmNone;
  if (handle_) KillTimer(handle_, kHintTimer);
}

void TApplication::HintTimerExpired() {
  // Read before StopHintTimer resets it. Stopping makes the repeating Windows timer fire just
  // once. After htmHide, hintControl_ and hintActive_ stay set, so the hint does not return while
  // the mouse remains in hintCursorRect_.
  THintTimerMode mode = hintTimerMode_;
  StopHintTimer();
  if (mode == htmHide)
    HideHint();
  else if (mode == htmShowHint && Mouse)
    ActivateHint(Mouse->CursorPos());
}

void TApplication::HideHint() {
  if (hintWindow_ && hintWindow_->HandleAllocated() && IsWindowVisible(hintWindow_->WindowHandle()))
    ShowWindow(hintWindow_->WindowHandle(), SW_HIDE);
}

void TApplication::CancelHint() {
  // The hint control may be gone already (it reads nil): the hint and its timer still end.
  HideHint();
  hintControl_ = nullptr;
  // The next hint waits for the full pause again.
  hintActive_ = false;
  StopHintTimer();
}

// Called with the mouse messages of controls: finds the control whose hint applies and starts its
// pause. Each move outside hintCursorRect_ starts the pause again, so a new hint waits until the
// mouse rests.
void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
  if (!Control) return;
  auto& m = Message.As<TWMMouse>();
  // The point comes in Control's client coordinates. Under mouse capture it can lie over a
  // different control, so the target is looked up by its screen position.
  TPoint screen = Control->ClientToScreen(TPoint(m.XPos(), m.YPos()));
  TControl* control = GetHintControl(FindDragTarget(screen, true));
  if (!control || !control->ShowHint()) {
    CancelHint();
    return;
  }
  bool sameControl = control == hintControl_;
  if (sameControl && hintCursorRect_.Contains(screen)) return;
  // CancelHint resets hintActive_, so the old state is kept and put back below. Once a hint has
  // shown, the next control waits only hintShortPause_, even if the mouse moves several times
  // before the timer fires.
  bool wasActive = hintActive_;
  int pause = wasActive ? hintShortPause_ : hintPause_;
  // The control can change the pause through the pointer.
  control->Perform(CM_HINTSHOWPAUSE, wasActive, reinterpret_cast<LPARAM>(&pause));
  CancelHint();
  hintActive_ = wasActive;
  hintControl_ = control;
  StartHintTimer(pause, htmShowHint);
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
  hintActive_ = false;
  // The mouse may have moved on during the pause; the hint shows only if the control it was
  // started for is still under the pointer.
  if (!showHint_ || !hintControl_ ||
      hintControl_ != GetHintControl(FindDragTarget(CursorPos, true)))
    return;
  TControl* control = hintControl_;
  TLiveToken alive(control);
  THintInfo info;
  info.HintControl = control;
  info.HintPos = TPoint(CursorPos.X, CursorPos.Y + CursorHeightMargin());
  info.HintMaxWidth = GetSystemMetrics(SM_CXSCREEN);
  info.HintColor = hintColor_;
  // The control's bounds in its own client coordinates.
  TRect bounds = control->BoundsRect();
  TPoint clientOrigin = control->ClientOrigin();
  TPoint parentOrigin(0, 0);
  if (control->Parent()) parentOrigin = control->Parent()->ClientOrigin();
  // BoundsRect counts from the parent's client area. With the parent's origin at (100, 100), a
  // control at (10, 20) with a border of 2 has its client origin at (112, 122), so its corner
  // becomes (-2, -2).
  OffsetRect(bounds, parentOrigin.X - clientOrigin.X, parentOrigin.Y - clientOrigin.Y);
  info.CursorRect = bounds;
  info.CursorPos = control->ScreenToClient(CursorPos);
  info.HintStr = GetShortHint(GetHint(control));
  info.HideTimeout = hintHidePause_;
  info.HintWindowClass = hintWindowClass_;
  // The control can change any field of info, and a result other than 0 refuses the hint. Its
  // handler may also free it, so alive is tested before it is used again.
  bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  if (!alive) return;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  // A hint that is allowed but has no text leaves this true, so the next control waits only the
  // short pause.
  hintActive_ = canShow;
  if (!canShow || info.HintStr.empty()) return;
  THintWindowClass windowClass = info.HintWindowClass ? info.HintWindowClass : hintWindowClass_;
  // An existing window serves again only if it is of the class wanted now.
  if (hintWindow_ && hintWindow_->ClassType() != windowClass) {
    THintWindow* old = hintWindow_;
    hintWindow_ = nullptr;
    old->Free();
  }
  if (!hintWindow_) hintWindow_ = As<THintWindow>(windowClass->Create(this));
  hintWindow_->SetColor(info.HintColor);
  TRect r = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  OffsetRect(r, info.HintPos.X, info.HintPos.Y);
  // Kept in screen coordinates, because HintMouseMessage compares it with a screen point.
  hintCursorRect_ = TRect(control->ClientToScreen(info.CursorRect.TopLeft()),
                          control->ClientToScreen(info.CursorRect.BottomRight()));
  hintWindow_->ActivateHintData(r, info.HintStr, info.HintData);
  hintActive_ = true;
  // With ReshowTimeout set, ActivateHint runs again and asks for the text anew, so a hint can
  // change while it shows; otherwise the timer hides it.
  if (info.ReshowTimeout > 0)
    StartHintTimer(info.ReshowTimeout, htmShowHint);
  else
    StartHintTimer(info.HideTimeout, htmHide);
}

// OnHelp is asked first, and WinHelpA follows unless the handler sets callHelp to false. The
// active form's help file takes precedence over the application's; with neither, the handler's
// result is returned.
bool TApplication::HelpCommand(WORD Command, intptr_t Data) {
  bool callHelp = true;
  bool result = false;
  if (OnHelp) result = OnHelp(Command, Data, callHelp);
  if (!callHelp) return result;
  AnsiString file = helpFile_;
  if (Screen && Screen->ActiveCustomForm() && !Screen->ActiveCustomForm()->HelpFile().empty())
    file = Screen->ActiveCustomForm()->HelpFile();
  if (file.empty()) return result;
  HWND owner = mainForm_ && mainForm_->WindowHandle() ? mainForm_->WindowHandle() : handle_;
  return WinHelpA(owner, file.c_str(), Command, static_cast<ULONG_PTR>(Data)) != FALSE;
}

bool TApplication::HelpContext(intptr_t Context) { return HelpCommand(HELP_CONTEXT, Context); }

void TApplication::HookMainWindow(TWindowHook Hook) {
  // A hook already in the list is not added twice, so a single UnhookMainWindow removes it.
  if (std::find(windowHooks_.begin(), windowHooks_.end(), Hook) == windowHooks_.end())
    windowHooks_.push_back(Hook);
}

void TApplication::UnhookMainWindow(TWindowHook Hook) {
  auto it = std::find(windowHooks_.begin(), windowHooks_.end(), Hook);
  // Blanked, not erased: a hook may remove itself while MainWndProc walks the list, and erasing
  // would move the next one out of the loop's path.
  if (it != windowHooks_.end()) *it = TWindowHook();  // packed when no hook runs
}

LRESULT TApplication::SendAppMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
  return handle_ ? SendMessageA(handle_, Msg, WParam, LParam) : 0;
}

void TApplication::SetActiveState(bool Value) {
  // Repeated notices of the same state fire no event.
  if (active_ == Value) return;
  active_ = Value;
  TNotifyEvent& e = Value ? OnActivate : OnDeactivate;
  if (e) e(this);
}

void TApplication::MainWndProc(TMessage& Message) {
  // Hooks first; one that answers true has handled the message.
  ++hookDepth_;
  try {
    // Goes by index and calls a copy, since a hook may add another and so move the vector's
    // storage.
    for (std::size_t i = 0; i < windowHooks_.size(); ++i) {
      TWindowHook hook = windowHooks_[i];
      if (hook && hook(Message)) {
        --hookDepth_;
        PackHooks();
        return;
      }
    }
  } catch (...) {
    --hookDepth_;
    PackHooks();
    throw;
  }
  --hookDepth_;
  PackHooks();
  WndProc(Message);
}

void TApplication::PackHooks() {
  // A hook may cause another message to this window, so the runs can nest. Blank entries go only
  // when the outermost run is over and no index is in use.
  if (hookDepth_ == 0) std::erase_if(windowHooks_, [](const TWindowHook& h) { return !h; });
}

void TApplication::WndProc(TMessage& Message) {
  auto defaultHandling = [&] {
    Message.Result = DefWindowProcA(handle_, Message.Msg, Message.WParam, Message.LParam);
  };
  switch (Message.Msg) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off before the
      // comparison.
      switch (Message.WParam & 0xFFF0) {
        case SC_MINIMIZE:
          Minimize();
          break;
        case SC_RESTORE:
          Restore();
          break;
        default:
          defaultHandling();
      }
      break;
    case WM_CLOSE:
      // No default handling here, as it would destroy the application's window; closing is left to
      // the main form.
      if (mainForm_) mainForm_->Close();
      break;
    case WM_ACTIVATEAPP:
      defaultHandling();
      // Posted, so that OnActivate and OnDeactivate run after the system has finished the switch.
      PostMessageA(handle_, Message.WParam ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
      break;
    case CM_ACTIVATE:
      SetActiveState(true);
      break;
    case CM_DEACTIVATE:
      SetActiveState(false);
      break;
    case WM_QUERYENDSESSION:
      Message.Result = TRUE;
      break;
    case WM_SETTINGCHANGE:
      if (updateFormatSettings_) ::UpdateFormatSettings();
      if (Screen) Screen->UpdateMetrics();
      defaultHandling();
      break;
    case WM_TIMER:
      if (Message.WParam == kHintTimer)
        HintTimerExpired();
      else
        defaultHandling();
      break;
    case CM_APPKEYDOWN:
      Message.Result = IsShortCut(Message.As<TWMKey>()) ? 1 : 0;
      break;
    case CM_APPSYSCOMMAND:
      Message.Result = 0;
      break;
    case WM_NULL:
      // Reached from any loop that dispatches messages, so methods handed over by threads also run
      // while a message box is open and Idle is not.
      CheckSynchronize();
      break;
    default:
      defaultHandling();
  }
}

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* AOwner)
    : TComponent(AOwner),
      menuFont_(std::make_unique<TFont>()),
      hintFont_(std::make_unique<TFont>()),
      iconFont_(std::make_unique<TFont>()) {
  HDC dc = GetDC(nullptr);
  pixelsPerInch_ = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  UpdateMetrics();
}

void TScreen::UpdateMetrics() {
  NONCLIENTMETRICSA metrics{};
  // Windows requires the size before the call. If a call fails, the fonts keep their previous
  // handles.
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    menuFont_->SetHandle(CreateFontIndirectA(&metrics.lfMenuFont));
    hintFont_->SetHandle(CreateFontIndirectA(&metrics.lfStatusFont));
    hintFont_->SetColor(clInfoText);
  }
  LOGFONTA iconFont{};
  if (SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(iconFont), &iconFont, 0))
    iconFont_->SetHandle(CreateFontIndirectA(&iconFont));
}

TScreen::~TScreen() = default;

// New forms go to the end and FocusIn moves a form to the front, so the most recently focused come
// first.
void TScreen::AddForm(TCustomForm* Form) { customForms_.push_back(Form); }

int TScreen::FormCount() const {
  int n = 0;
  for (TCustomForm* f : customForms_) n += Is<TForm>(f);
  return n;
}

TForm* TScreen::Forms(int Index) const {
  int i = Index;
  // Only TForm objects are counted: with a TForm, another custom form and a second TForm, index 1
  // gives the last. i falls only on a TForm, and Index stays whole for the error message.
  for (TCustomForm* f : customForms_)
    if (Is<TForm>(f) && i-- == 0) return static_cast<TForm*>(f);
  TList::Error(SListIndexError, Index);
}

void TScreen::RemoveForm(TCustomForm* Form) {
  std::erase(customForms_, Form);
  if (activeCustomForm_ == Form) activeCustomForm_ = nullptr;
  if (activeForm_ == Form) activeForm_ = nullptr;
  if (focusedForm_ == Form) focusedForm_ = nullptr;
  if (lastActiveCustomForm_ == Form) lastActiveCustomForm_ = nullptr;
  // GetParentForm follows the parents, so this must run while the form's controls are still
  // attached to it.
  if (activeControl_ && GetParentForm(activeControl_) == Form) activeControl_ = nullptr;
  if (lastActiveControl_ && GetParentForm(lastActiveControl_) == Form) lastActiveControl_ = nullptr;
}

// Only records the new focus; the events come later from UpdateLastActive. activeForm_ is nil when
// the form is not a TForm.
void TScreen::FocusIn(TCustomForm* Form, TWinControl* Control) {
  activeControl_ = Control;
  activeCustomForm_ = Form;
  std::erase(customForms_, Form);
  customForms_.insert(customForms_.begin(), Form);
  activeForm_ = Is<TForm>(Form) ? static_cast<TForm*>(Form) : nullptr;
}

void TScreen::UpdateLastActive() {
  if (lastActiveCustomForm_ != activeCustomForm_) {
    // Stored before the event, so that a nested call from the handler does not report the same
    // change again.
    lastActiveCustomForm_ = activeCustomForm_;
    if (OnActiveFormChange) OnActiveFormChange(this);
  }
  if (lastActiveControl_ != activeControl_) {
    lastActiveControl_ = activeControl_;
    if (OnActiveControlChange) OnActiveControlChange(this);
  }
}

TRect TScreen::WorkAreaRect() const {
  RECT r;
  // If the system cannot tell the work area, the whole primary screen stands in for it.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0))
    r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return TRect(r);
}

TRect TScreen::WorkAreaOf(const TPoint& P) const {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // The nearest monitor is taken for a point outside them all, so the result is still a usable
  // area.
  HMONITOR monitor = MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoA(monitor, &info)) return TRect(info.rcWork);
  return WorkAreaRect();
}

TRect TScreen::WorkAreaOf(const TRect& R) const {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  RECT r = R;
  // Windows picks the monitor that shares the largest area with the rectangle, or the nearest if
  // none does.
  HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoA(monitor, &info)) return TRect(info.rcWork);
  return WorkAreaRect();
}

// ---------------------------------------------------------------------------
// TMouse

TMouse::TMouse() : dragThreshold_(std::max(GetSystemMetrics(SM_CXDRAG), 1)) {}

TPoint TMouse::CursorPos() const {
  POINT p{0, 0};
  GetCursorPos(&p);
  return TPoint(p);
}

void TMouse::SetCursorPos(const TPoint& Value) { ::SetCursorPos(Value.X, Value.Y); }

void TMouse::SetCapture(HWND Value) {
  if (Value)
    ::SetCapture(Value);
  else
    ReleaseCapture();
}

int TMouse::WheelScrollLines() const {
  UINT lines = 3;
  if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  // When Windows is set to scroll a page per notch it reports WHEEL_PAGESCROLL, the largest UINT,
  // which becomes -1 here; callers must be ready for it.
  return static_cast<int>(lines);
}

// ---------------------------------------------------------------------------
// Actions

bool TApplication::ExecuteAction(TBasicAction* Action) {
  // The last stop for an action that no list, handler or form took; without OnActionExecute it
  // stays unhandled.
  bool handled = false;
  if (OnActionExecute) OnActionExecute(Action, handled);
  return handled;
}

bool TApplication::UpdateAction(TBasicAction* Action) {
  bool handled = false;
  if (OnActionUpdate) OnActionUpdate(Action, handled);
  return handled;
}

void TApplication::DoActionIdle() {
  if (!Screen) return;
  // An update may open or free forms: the forms of now, each while it lives.
  std::vector<TControlRef<TCustomForm>> forms;
  for (int i = 0; i < Screen->CustomFormCount(); ++i) forms.emplace_back(Screen->CustomForms(i));
  for (const TControlRef<TCustomForm>& ref : forms) {
    TCustomForm* form = ref.Get();
    if (form && form->HandleAllocated() && IsWindowVisible(form->WindowHandle()) &&
        IsWindowEnabled(form->WindowHandle())) {
      try {
        // Each form has its own try block, so an exception in one does not keep the others from
        // updating.
        form->UpdateActions();
      } catch (...) {
        HandleException(this);
      }
    }
  }
}
