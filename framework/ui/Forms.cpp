// TCustomForm, its focus bookkeeping and modal loop; GetParentForm.
// The application, screen, mouse and method-bound windows are in Application.cpp.
#include "Forms.h"

#include <algorithm>

namespace {

// Bit 29 of a key message's data, which Windows sets while Alt is held down.
constexpr LONG kAltMask = 0x20000000;

// The thread's visible, enabled windows other than Except are disabled while
// a modal form runs; EnableTaskWindows gives them back.
std::vector<HWND> DisableTaskWindows(HWND Except) {
  // The callback is a plain function pointer and cannot capture, so its state travels through the
  // LPARAM.
  struct TState {
    HWND except;
    std::vector<HWND> windows;
  } state{Except, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND wnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<TState*>(data);
        // Windows that are already disabled are not recorded. With nested modal forms the inner
        // one therefore gives back just what it disabled itself, and those the outer one disabled
        // stay so.
        if (wnd != s->except && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
          s->windows.push_back(wnd);
          EnableWindow(wnd, FALSE);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&state));
  return state.windows;
}

void EnableTaskWindows(const std::vector<HWND>& Windows) {
  // A window may have been destroyed while the modal form ran, so each handle is checked again.
  for (HWND wnd : Windows)
    if (IsWindow(wnd)) EnableWindow(wnd, TRUE);
}

}  // namespace

TCustomForm* GetParentForm(TControl* Control) {
  if (!Control) return nullptr;
  while (Control->Parent()) Control = Control->Parent();
  // The climb ends at the outermost control, so a form placed inside another form yields the outer
  // one. The result is null if that control is not a form.
  return dynamic_cast<TCustomForm*>(Control);
}

HWND ModalOwnerWindow() {
  // An owner must be a visible top-level window of this thread. A minimised one is refused because
  // Windows hides the windows owned by it, and the modal form would vanish with it.
  const auto shows = [](HWND Wnd) {
    return Wnd && IsWindowVisible(Wnd) && !IsIconic(Wnd) &&
           !(GetWindowLongPtrA(Wnd, GWL_STYLE) & WS_CHILD) &&
           GetWindowThreadProcessId(Wnd, nullptr) == GetCurrentThreadId();
  };
  // Tries the active window, then the main form, and last the application's own window, which is
  // returned without the test.
  if (HWND active = GetActiveWindow(); shows(active)) return active;
  if (TCustomForm* main = Application ? Application->MainForm() : nullptr)
    if (main->HandleAllocated() && shows(main->Handle())) return main->Handle();
  return Application ? Application->Handle() : nullptr;
}

TCustomForm* ValidParentForm(TControl* Control) {
  TCustomForm* form = GetParentForm(Control);
  if (!form) throw EInvalidOperation(Format(SParentRequired, {Control ? Control->Name() : ""}));
  return form;
}

// ---------------------------------------------------------------------------
// Life cycle

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // While this flag is set, SetVisible just records the wish; AfterConstruction clears it and
  // carries the wish out.
  formState_.Include(fsCreating);
  SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                csDoubleClicks});
  visible_ = false;
  width_ = 320;
  height_ = 240;
  parentColor_ = false;
  parentFont_ = false;
  color_ = clBtnFace;
  Brush()->SetColor(clBtnFace);
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
  icon_ = std::make_unique<TIcon>();
  icon_->OnChange = TNotifyEvent(this, &TCustomForm::IconChanged);
  if (Screen) Screen->AddForm(this);
}

HICON TCustomForm::IconHandle() {
  // The form's own icon comes first, then the application's; null means that neither has one.
  if (!icon_->Empty()) return icon_->Handle();
  TIcon* app = Application ? Application->Icon() : nullptr;
  return app && !app->Empty() ? app->Handle() : nullptr;
}

void TCustomForm::IconChanged(TObject* Sender) {
  (void)Sender;
  // Without a window there is nothing to tell: CreateWnd calls this again once it exists.
  if (HWND wnd = WindowHandle(); wnd && borderStyle_ != bsDialog)
    SendMessageA(wnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(IconHandle()));
}

TCustomForm::~TCustomForm() {
  if (Screen) Screen->RemoveForm(this);
}

// A window manager gives the keys on when a window closes by asking the window
// it chooses to take them, and it may choose a form that has just closed too
// (a wizard behind the message box that closed it). The display driver answers
// for a hidden window by handing the keys to the active one, but a question
// for a window that is gone goes unanswered and no window has the keys until
// a click. So the questions already there are taken while the window lives.
void TCustomForm::TakeDisplayMessages() {
  // With no handles and a timeout of 0 the call returns at once and takes no message out of the
  // queue. Embedded forms are left out, since they are not top-level windows.
  if (!Parent() && !ParentWindow() && WindowHandle())
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  // Cleared before OnCreate, so a Show inside that handler works at once. Visibility recorded
  // during construction is applied after OnCreate, when the handler has finished setting up the
  // form.
  formState_.Exclude(fsCreating);
  DoCreate();
  if (formState_.Contains(fsVisible)) SetVisible(true);
}

void TCustomForm::BeforeDestruction() {
  Destroying();
  // Hiding and OnDestroy happen once, even if this method runs again.
  if (!destroyDone_) {
    destroyDone_ = true;
    if (formStyle_ != fsMDIChild && Visible()) {
      try {
        // A failing OnHide is reported and the destruction goes on.
        Hide();
      } catch (...) {
        ApplicationHandleException(this);
      }
    }
    // Must follow Hide and come before the window is destroyed, as the questions can be answered
    // only in between.
    TakeDisplayMessages();
    DoDestroy();
  }
  TWinControl::BeforeDestruction();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  // The active and focused controls need no clearing here: they read nil once freed.
  TWinControl::Notification(AComponent, Operation);
}

void TCustomForm::DoCreate() {
  if (!OnCreate) return;
  // A failing OnCreate is reported; the form still exists.
  try {
    OnCreate(this);
  } catch (...) {
    ApplicationHandleException(this);
  }
}

void TCustomForm::DoDestroy() {
  if (!OnDestroy) return;
  // An exception from the handler is reported, so it cannot stop the destruction halfway.
  try {
    OnDestroy(this);
  } catch (...) {
    ApplicationHandleException(this);
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

// ---------------------------------------------------------------------------
// Window

void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  if (!Parent() && !ParentWindow()) {
    // For a window that is no child this is its owner, not its parent; the child styles are taken
    // off to match.
    Params.WndParent = Application ? Application->Handle() : nullptr;
    Params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
  }
  Params.WindowClass.style = CS_DBLCLKS;
  if (position_ == poDefault || position_ == poDefaultPosOnly) {
    // CW_USEDEFAULT leaves the choice of place to Windows.
    Params.X = CW_USEDEFAULT;
    Params.Y = CW_USEDEFAULT;
  }
  TBorderIcons icons = borderIcons_;
  TFormBorderStyle style = borderStyle_;
  switch (style) {
    case bsNone:
      if (!Parent() || !ParentWindow()) Params.Style |= WS_POPUP;
      // A borderless form has no caption to hold icons, so none of the tests below adds a box.
      icons = TBorderIcons();
      break;
    case bsSingle:
    case bsToolWindow:
      Params.Style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      Params.Style |= WS_CAPTION | WS_THICKFRAME;
      if (position_ == poDefault || position_ == poDefaultSizeOnly) {
        Params.Width = CW_USEDEFAULT;
        Params.Height = CW_USEDEFAULT;
      }
      break;
    case bsDialog:
      Params.Style |= WS_POPUP | WS_CAPTION;
      Params.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      // The product of two sets is what they share: from system menu, minimise and maximise a
      // dialog keeps just the system menu.
      icons *= TBorderIcons{biSystemMenu, biHelp};
      Params.WindowClass.style = CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW;
      break;
  }
  if (style == bsToolWindow || style == bsSizeToolWin) {
    Params.ExStyle = WS_EX_TOOLWINDOW;
    icons *= TBorderIcons{biSystemMenu};
  }
  if (style == bsSingle || style == bsSizeable || style == bsNone) {
    if (icons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
    if (icons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
  }
  if (icons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
  // Windows does not combine the help button with minimise or maximise boxes. A dialog has lost
  // those already; other styles get the button only when both icons are off.
  if (icons.Contains(biHelp) &&
      (style == bsDialog || (!icons.Contains(biMinimize) && !icons.Contains(biMaximize))))
    Params.ExStyle |= WS_EX_CONTEXTHELP;
  if (formStyle_ == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  // A new window starts without the icon sent to the former one, so it is sent again.
  IconChanged(nullptr);
  if (formStyle_ == fsStayOnTop)
    SetWindowPos(WindowHandle(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TRect TCustomForm::GetClientRect() {
  if (WindowHandle() || Parent()) return TWinControl::GetClientRect();
  // Without a window: what the window's frame will leave of the bounds.
  TCreateParams params;
  CreateParams(params);
  // Adjusting an empty rectangle yields the thickness of the frame. If it comes out as -8, -31, 8,
  // 8, a form of 320 by 240 has a client area of 304 by 201; a form smaller than its frame gets 0.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
  return TRect(0, 0, std::max<LONG>(0, Width() - (frame.right - frame.left)),
               std::max<LONG>(0, Height() - (frame.bottom - frame.top)));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  // Border and icons are styles that CreateParams works out, so they need a new window.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (borderIcons_ == Value) return;
  borderIcons_ = Value;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (formStyle_ == Value) return;
  formStyle_ = Value;
  // Staying on top can be switched on the living window, so no new one is made. Without a window,
  // CreateParams and CreateWnd pick the style up later.
  if (HWND wnd = WindowHandle())
    SetWindowPos(wnd, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetZOrder(bool TopMost) {
  if (Parent()) {
    TWinControl::SetZOrder(TopMost);
  } else if (HWND wnd = WindowHandle()) {
    SetWindowPos(wnd, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

TWindowState TCustomForm::WindowState() {
  // The user can minimise or maximise the window directly, so the window itself is asked first.
  // The stored state answers when there is no window or it is hidden.
  if (HWND wnd = WindowHandle()) {
    if (IsIconic(wnd)) return wsMinimized;
    if (IsZoomed(wnd)) return wsMaximized;
    if (Showing()) return wsNormal;
  }
  return windowState_;
}

void TCustomForm::SetWindowState(TWindowState Value) {
  // Stored even while the form is hidden; CMShowingChanged then uses it for the first ShowWindow.
  windowState_ = Value;
  UpdateWindowState();
}

void TCustomForm::UpdateWindowState() {
  HWND wnd = WindowHandle();
  if (!wnd || !Showing()) return;
  // Indexed by TWindowState, so the order must stay normal, minimised, maximised.
  static const int commands[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
  if (WindowState() != windowState_) ShowWindow(wnd, commands[windowState_]);
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(HDC DC) {
  PaintWithCanvas(canvas_.get(), DC, [this] { Paint(); });
}

void TCustomForm::WMPaint(TWMPaint& Message) {
  if (HWND wnd = WindowHandle(); wnd && IsIconic(wnd))
    DefaultHandler(Message);
  else
    CustomPaint(Message);
}

void TCustomForm::DestroyWnd() {
  // The canvas draws on this window, so its handle is given up while the window still exists.
  canvas_->FreeHandle();
  TWinControl::DestroyWnd();
}

// ---------------------------------------------------------------------------
// Messages

void TCustomForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS && activeControl_ && activeControl_ != this) {
    // The form's own window got the focus: it goes on to the active control.
    if (HWND target = activeControl_->Handle()) {
      ::SetFocus(target);
      return;
    }
  }
  TWinControl::WndProc(Message);
}

void TCustomForm::Dispatch(TMessage& M) {
  // The cases return, so the base class sees just the messages not listed; a handler that wants
  // the default treatment has to ask for it itself.
  switch (M.Msg) {
    case WM_ACTIVATE:
      return WMActivate(M.As<TWMActivate>());
    case WM_CLOSE:
      return WMClose(M);
    case WM_QUERYENDSESSION:
      return WMQueryEndSession(M);
    case WM_GETMINMAXINFO:
      return WMGetMinMaxInfo(M.As<TWMGetMinMaxInfo>());
    case WM_DESTROY:
      return WMDestroy(M);
    case CM_ACTIVATE:
      return CMActivate(M);
    case CM_DEACTIVATE:
      return CMDeactivate(M);
    case CM_RELEASE:
      return CMRelease(M);
    case CM_ACTIONEXECUTE:
      return CMActionExecute(M);
    case CM_ACTIONUPDATE:
      return CMActionUpdate(M);
    case CM_APPSYSCOMMAND:
      return CMAppSysCommand(M);
  }
  TWinControl::Dispatch(M);
}

void TCustomForm::WMActivate(TWMActivate& Message) {
  // The focus given to the active control runs the one leaving's OnExit,
  // which may free the form.
  TLiveToken alive(this);
  SetActive(Message.Active() != WA_INACTIVE);
  // Ends the handling if the form was freed, because DefaultHandler would work on the object.
  EndPathIfFreed(alive);
  DefaultHandler(Message);
}

void TCustomForm::SetActive(bool Value) {
  active_ = Value;
  // Deactivation keeps activeControl_, so the same control gets the focus when the form becomes
  // active again.
  if (!Value) return;
  // On a first activation without a chosen control, the search starts from the beginning and takes
  // the first tab stop.
  if (!activeControl_) activeControl_ = FindNextControl(nullptr, true, true, false);
  SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
  HWND target = activeControl_ ? activeControl_->Handle() : Handle();
  if (target) ::SetFocus(target);
}

void TCustomForm::WMClose(TWMClose& Message) {
  (void)Message;
  // The message does not go on to the default procedure, which would destroy the window. Close
  // decides what happens instead.
  Close();
}

void TCustomForm::WMSysCommand(TWMSysCommand& Message) {
  // Windows uses the low four bits of the command for itself, so they are masked before comparing.
  UINT command = Message.CmdType() & 0xFFF0;
  // Minimising the main form minimises the whole application, so the base class does not see this
  // command.
  if (command == SC_MINIMIZE && Application && Application->MainForm() == this) {
    Application->Minimize();
    return;
  }
  TWinControl::WMSysCommand(Message);
  if ((command == SC_MINIMIZE || command == SC_RESTORE) && Align() != alNone) RequestAlign();
}

void TCustomForm::CMAppSysCommand(TMessage& Message) {
  // The form's Alt key (SC_KEYMENU) goes to the application's window hooks.
  Message.Result = 0;
  auto* command = reinterpret_cast<TWMSysCommand*>(Message.LParam);
  if (!command || !Application) return;
  SendCancelMode(nullptr);
  if (Application->SendAppMessage(CM_APPSYSCOMMAND, command->CmdType(), command->LParam) != 0)
    Message.Result = 1;
}

void TCustomForm::WMQueryEndSession(TWMQueryEndSession& Message) {
  Message.Result = CloseQuery() ? TRUE : FALSE;
}

void TCustomForm::WMGetMinMaxInfo(TWMGetMinMaxInfo& Message) {
  MINMAXINFO* info = Message.MinMaxInfo();
  TSizeConstraints* c = Constraints();
  // A constraint of 0 means no limit and leaves the system's value in place.
  if (c->MinWidth() > 0) info->ptMinTrackSize.x = c->MinWidth();
  if (c->MinHeight() > 0) info->ptMinTrackSize.y = c->MinHeight();
  if (c->MaxWidth() > 0) info->ptMaxTrackSize.x = c->MaxWidth();
  if (c->MaxHeight() > 0) info->ptMaxTrackSize.y = c->MaxHeight();
  int minW = info->ptMinTrackSize.x, minH = info->ptMinTrackSize.y;
  int maxW = info->ptMaxTrackSize.x, maxH = info->ptMaxTrackSize.y;
  // Gets all four limits together, after the constraints, and may change each of them; the result
  // is written back below.
  ConstrainedResize(minW, minH, maxW, maxH);
  info->ptMinTrackSize = POINT{minW, minH};
  info->ptMaxTrackSize = POINT{maxW, maxH};
  DefaultHandler(Message);
}

void TCustomForm::WMDestroy(TWMDestroy& Message) { DefaultHandler(Message); }

void TCustomForm::CMActivate(TMessage& Message) {
  (void)Message;
  Activate();
}

void TCustomForm::CMDeactivate(TMessage& Message) {
  (void)Message;
  Deactivate();
}

void TCustomForm::CMRelease(TMessage& Message) {
  (void)Message;
  // The form is gone after this call, so nothing may follow it.
  Free();
}

void TCustomForm::CMDialogKey(TCMDialogKey& Message) {
  // A negative key state means that the key is down. Keys with Alt skip the switch and go to the
  // base class.
  bool alt = GetKeyState(VK_MENU) < 0 || (Message.KeyData() & kAltMask) != 0;
  if (!alt) {
    switch (Message.CharCode()) {
      case VK_TAB:
        // Ctrl+Tab is not used for moving the focus here and falls through to the base class.
        if (GetKeyState(VK_CONTROL) >= 0) {
          // Shift turns the direction round, and true limits the search to tab stops.
          SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
          Message.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (activeControl_ && activeControl_->Parent()) {
          bool forward = Message.CharCode() == VK_RIGHT || Message.CharCode() == VK_DOWN;
          // Arrow keys move among the controls that share the active one's parent, and false lets
          // them reach controls that are not tab stops.
          activeControl_->Parent()->SelectNext(activeControl_, forward, false);
          Message.Result = 1;
        }
        return;
    }
  }
  TWinControl::CMDialogKey(Message);
}

void TCustomForm::CMVisibleChanged(TMessage& Message) { TWinControl::CMVisibleChanged(Message); }

void TCustomForm::CMShowingChanged(TMessage& Message) {
  (void)Message;
  // Changing Visible from inside OnShow or OnHide lands here again and is refused. The flag is
  // therefore cleared on the normal and the failing way out, as long as the form still lives.
  if (formState_.Contains(fsShowing)) throw EInvalidOperation(SVisibleChanged);
  formState_.Include(fsShowing);
  TLiveToken alive(this);
  try {
    HWND wnd = WindowHandle();
    // A window that RecreateWnd replaces was never hidden: the form is not shown again.
    bool recreating = ControlState().Contains(csRecreating);
    if (Showing()) {
      try {
        if (!recreating) DoShow();
      } catch (...) {
        ApplicationHandleException(this);
      }
      if (!alive) return;
      // Runs after OnShow, so a size set by that handler counts when the form is centred.
      ApplyPosition();
      static const int commands[] = {SW_SHOWNORMAL, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED};
      ShowWindow(wnd, commands[windowState_]);
    } else {
      try {
        if (!recreating) DoHide();
      } catch (...) {
        ApplicationHandleException(this);
      }
      if (!alive) return;
      // Another window of the application takes the activation.
      HWND next = nullptr;
      // A successor is looked for just when this window is the active one; otherwise hiding it
      // must not move the activation.
      if (wnd == GetActiveWindow()) {
        // Goes through the top-level windows from the front, so the one nearest the user wins. It
        // must belong to this process, be visible and enabled, and not be the application's own
        // window.
        for (HWND w = GetWindow(wnd, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
          DWORD process = 0;
          GetWindowThreadProcessId(w, &process);
          if (w != wnd && process == GetCurrentProcessId() && IsWindowVisible(w) &&
              IsWindowEnabled(w) && !(GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD) &&
              (!Application || w != Application->Handle())) {
            next = w;
            break;
          }
        }
      }
      // Hidden without activating anything, so that the choice made above decides and not the
      // system's.
      SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (next) SetActiveWindow(next);
    }
  } catch (...) {
    if (alive) formState_.Exclude(fsShowing);
    throw;
  }
  if (alive) {
    formState_.Exclude(fsShowing);
    if (Application) Application->UpdateVisible();
  }
}

void TCustomForm::ApplyPosition() {
  // The position applies to the first showing; the form keeps its place afterwards.
  int x = Left(), y = Top();
  bool move = true;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
      x = (GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* center = Application ? Application->MainForm() : nullptr;
      // An owner that is not a form is passed over and the main form is used instead.
      if (position_ == poOwnerFormCenter && Is<TCustomForm>(Owner()))
        center = static_cast<TCustomForm*>(Owner());
      if (center && center != this) {
        // For a centre form at 100 with a width of 800 and a form of 320, x is (800 - 320) / 2 +
        // 100 = 340. A form that would be centred on itself goes to the middle of the screen.
        x = (center->Width() - Width()) / 2 + center->Left();
        y = (center->Height() - Height()) / 2 + center->Top();
      } else {
        x = (GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
      }
      break;
    }
    default:
      move = false;
  }
  if (move) {
    TLiveToken alive(this);
    // Negative coordinates become 0, so the top left corner of a form larger than its reference
    // stays reachable. The move can run handlers, hence the token.
    SetBounds(std::max(x, 0), std::max(y, 0), Width(), Height());
    if (!alive) return;
  }
  // Turning to poDesigned keeps later showings from moving the form. The default positions stay as
  // they are, since CreateParams reads them whenever a window is made.
  if (position_ != poDefault && position_ != poDefaultPosOnly && position_ != poDefaultSizeOnly)
    position_ = poDesigned;
}

// ---------------------------------------------------------------------------
// Focus

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (activeControl_ == Control) return;
  bool loading = ComponentState().Contains(csLoading);
  // The control must lie inside this form and be able to take the focus. While the form is loading
  // the second test is dropped, as the controls are not yet shown. Null is accepted and clears the
  // choice.
  if (Control &&
      (Control == this || GetParentForm(Control) != this || (!loading && !Control->CanFocus())))
    throw EInvalidOperation(SCannotFocus);
  activeControl_ = Control;
  // An inactive form just remembers the control; SetActive moves the focus there later.
  if (!loading && active_) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
  // Read beforehand: on an active form SetActiveControl has already moved the focus, otherwise
  // SetFocus has to do it.
  bool wasActive = active_;
  SetActiveControl(Control);
  if (!wasActive) SetFocus();
}

void TCustomForm::SetFocus() {
  if (active_) return;
  if (!Visible() || !Enabled()) throw EInvalidOperation(SCannotFocus);
  SetWindowFocus();
}

bool TCustomForm::CanFocus() { return Visible() && Enabled(); }

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  // On removal the focus position moves up to the parent, so the next walk in SetFocusedControl
  // starts from a control that is still there.
  if (Removing && Control->ContainsControl(focusedControl_)) focusedControl_ = Control->Parent();
  if (Control->ContainsControl(activeControl_)) activeControl_ = nullptr;
  if (Screen && Control->ContainsControl(Screen->activeControl_)) Screen->activeControl_ = nullptr;
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  // Numbers the focus changes. A handler that moves the focus again raises the count, and send
  // then tells the outer call to give up in favour of the newer one.
  ++focusCount_;
  activeControl_ = Control != this ? Control : nullptr;
  if (Screen) Screen->FocusIn(this, Control);
  // Stops a handler from starting the same focus change for this control a second time.
  if (Control->ControlState().Contains(csFocusing)) return false;
  TLiveToken formAlive(this), controlAlive(Control);
  Control->controlState_.Include(csFocusing);
  bool result = false;
  // A notification counts when the form lives on and the focus did not move meanwhile.
  auto send = [&](TControl* target, UINT msg) {
    int count = focusCount_;
    // The control left may be freed by its OnExit; the focus goes on.
    DeliverTo(target, this, [&] { target->Perform(msg, 0, 0); });
    return formAlive && controlAlive && focusCount_ == count;
  };
  try {
    bool ok = true;
    if (Screen && Screen->focusedForm_ != this) {
      if (TCustomForm* old = Screen->focusedForm_) {
        // Cleared before the old form is told, so a focus change made by its handler does not
        // deactivate it twice.
        Screen->focusedForm_ = nullptr;
        ok = send(old, CM_DEACTIVATE);
      }
      if (ok) {
        Screen->focusedForm_ = this;
        ok = send(this, CM_ACTIVATE);
      }
    }
    if (ok) {
      if (!focusedControl_) focusedControl_ = this;
      if (focusedControl_ != Control) {
        // Exits from the old control up to the common parent...
        while (ok && focusedControl_ && !focusedControl_->ContainsControl(Control)) {
          TWinControl* leaving = focusedControl_;
          // The position moves on before CM_EXIT is sent, so a nested focus change starts from the
          // right place. From edit A in panel P to edit B in panel Q, the exits are A and P, then
          // the entries Q and B.
          focusedControl_ = leaving->Parent() ? leaving->Parent() : this;
          ok = send(leaving, CM_EXIT);
        }
        // ...then enters down to the new one.
        while (ok && focusedControl_ != Control) {
          // Climbs from the target to the control directly below the present position, so
          // containers are entered from the outside in.
          TWinControl* entering = Control;
          while (entering->Parent() && entering->Parent() != focusedControl_)
            entering = entering->Parent();
          focusedControl_ = entering;
          ok = send(entering, CM_ENTER);
        }
        if (ok) Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
      }
      result = ok && formAlive;
    }
  } catch (...) {
    // The mark must not outlive a failure, or the control would refuse later focus changes.
    if (controlAlive) Control->controlState_.Exclude(csFocusing);
    throw;
  }
  if (controlAlive) Control->controlState_.Exclude(csFocusing);
  if (result && Screen) Screen->UpdateLastActive();
  return result;
}

// ---------------------------------------------------------------------------
// Showing and closing

void TCustomForm::SetVisible(bool Value) {
  if (formState_.Contains(fsCreating)) {
    if (Value)
      formState_.Include(fsVisible);
    else
      formState_.Exclude(fsVisible);
    return;
  }
  TWinControl::SetVisible(Value);
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::Close() {
  if (formState_.Contains(fsModal)) {
    // A modal form just notes the result. The loop in ShowModal sees it and lets CloseModal ask
    // OnCloseQuery and OnClose.
    modalResult_ = mrCancel;
    return;
  }
  TLiveToken alive(this);
  if (!CloseQuery() || !alive) return;
  // Hiding is the default; OnClose can change it. For the main form anything but caNone ends the
  // application.
  TCloseAction action = caHide;
  DoClose(action);
  if (!alive || action == caNone) return;
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else if (action == caHide)
    Hide();
  else if (action == caMinimize)
    SetWindowState(wsMinimized);
  else
    Release();
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Release() {
  if (releasePosted_) return;
  // Repeated calls post a single message.
  releasePosted_ = true;
  // Posted and not sent, so the form is freed from the message loop once the handlers now running
  // on it have returned.
  PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CloseModal() {
  TLiveToken alive(this);
  try {
    // Stays caNone if the query refuses, which sets the result back to mrNone and keeps the modal
    // loop running.
    TCloseAction action = caNone;
    if (CloseQuery() && alive) {
      action = caHide;
      DoClose(action);
    }
    if (!alive) return;
    if (action == caNone)
      modalResult_ = mrNone;
    else if (action == caFree)
      Release();
  } catch (...) {
    // A failing handler counts as a refusal, so the form stays open after the report.
    if (alive) modalResult_ = mrNone;
    ApplicationHandleException(this);
  }
}

int TCustomForm::ShowModal() {
  CancelDrag();
  // The form must be hidden, enabled, not already modal and no MDI child.
  if (Visible() || !Enabled() || formState_.Contains(fsModal) || formStyle_ == fsMDIChild)
    throw EInvalidOperation(SCannotShowModal);
  // Whoever holds the mouse is told to cancel, since its window is about to be disabled and would
  // miss the button going up.
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  TLiveToken alive(this);
  formState_.Include(fsModal);
  HWND activeWindow = GetActiveWindow();
  // Owned by the window it belongs to while it runs (the owner it had comes
  // back after), so that no click on that window puts it behind it. Taken
  // before the other windows are disabled; the form itself does not show yet.
  const bool topLevel = !Parent() && !ParentWindow();
  const HWND owner = topLevel ? ModalOwnerWindow() : nullptr;
  HWND formerOwner = nullptr;
  bool owned = false;
  TCursor saveCursor = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crDefault);
  // No exception needs naming: the form is still hidden, and hidden windows are passed over.
  std::vector<HWND> disabled = DisableTaskWindows(nullptr);
  bool quit = false;
  WPARAM quitCode = 0;
  // Every way out gives the other windows and the activation back. They are
  // enabled before the form leaves the screen: hidden while they were still
  // disabled, it left no window the system could activate, and under a
  // window manager the keys then went nowhere until a click.
  auto restore = [&] {
    EnableTaskWindows(disabled);
    if (alive && Visible()) {
      try {
        Hide();
      } catch (...) {
        ApplicationHandleException(this);
      }
    }
    if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
    if (alive && owned && HandleAllocated())
      SetWindowLongPtrA(WindowHandle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(formerOwner));
    if (alive) formState_.Exclude(fsModal);
    if (Screen) Screen->SetCursor(saveCursor);
  };
  try {
    if (topLevel) {
      // The former owner is read before it is replaced; owned then tells restore that there is
      // something to put back.
      formerOwner = GetWindow(Handle(), GW_OWNER);
      SetWindowLongPtrA(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
      owned = true;
    }
    Show();
    SendMessageA(Handle(), CM_ACTIVATE, 0, 0);
    // Set after Show, so neither the result of an earlier run nor one assigned in OnShow ends the
    // loop at once.
    modalResult_ = mrNone;
    do {
      Application->HandleMessage();
      if (!alive) break;
      if (Application->Terminated()) {
        modalResult_ = mrCancel;
        quit = true;
        // Kept because the quit request has been used up by this loop; it is posted again at the
        // end.
        quitCode = Application->quitCode_;
      } else if (modalResult_ != mrNone) {
        // May put the result back to mrNone, so the loop condition is tested after it.
        CloseModal();
        if (!alive) break;
      }
    } while (modalResult_ == mrNone);
    if (alive) {
      SendMessageA(Handle(), CM_DEACTIVATE, 0, 0);
      // Another window took the activation: it keeps it. None at all (the
      // window manager has not yet given it back after a box) does not count.
      if (HWND now = GetActiveWindow(); now && now != WindowHandle()) activeWindow = nullptr;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // The outer loops see the quit too.
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  // A form freed during its own loop can no longer be asked, so it counts as cancelled.
  return alive ? modalResult_ : mrCancel;
}

bool TCustomForm::IsShortCut(TWMKey& Message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(Message, handled);
  return handled;
}

void TCustomForm::MouseWheelHandler(TMessage& Message) {
  // The test against this keeps the form from passing the wheel to itself without end.
  if (focusedControl_ && focusedControl_ != this)
    Message.Result = focusedControl_->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
  else
    TWinControl::MouseWheelHandler(Message);
}

// ---------------------------------------------------------------------------
// Actions

namespace {

void InitiateActionsOf(TWinControl* Container) {
  for (int i = 0; i < Container->ControlCount(); ++i) {
    TControl* c = Container->Controls(i);
    // A hidden container is skipped together with all it holds.
    if (!c->Visible()) continue;
    c->InitiateAction();
    if (auto* w = dynamic_cast<TWinControl*>(c)) InitiateActionsOf(w);
  }
}

}  // namespace

void TCustomForm::UpdateActions() {
  // Actions of a hidden form or one being destroyed need no update.
  if (ComponentState().Contains(csDestroying) || !Showing()) return;
  InitiateAction();
  InitiateActionsOf(this);
}

void TCustomForm::CMActionExecute(TMessage& Message) {
  auto* action = reinterpret_cast<TBasicAction*>(Message.LParam);
  TWinControl* focused = ActiveControl();
  // The active control is asked first, and the form gets its turn only if that one does not handle
  // the action.
  Message.Result = (focused && focused->ExecuteAction(action)) || ExecuteAction(action) ? 1 : 0;
}

void TCustomForm::CMActionUpdate(TMessage& Message) {
  auto* action = reinterpret_cast<TBasicAction*>(Message.LParam);
  TWinControl* focused = ActiveControl();
  Message.Result = (focused && focused->UpdateAction(action)) || UpdateAction(action) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// TCustomDockForm

TCustomDockForm::TCustomDockForm(TComponent* AOwner) : TCustomForm(AOwner) {
  SetBorderStyle(bsSizeToolWin);
  SetDockSite(true);
}

void TCustomDockForm::DoAddDockClient(TControl* Client, const TRect& ARect) {
  TCustomForm::DoAddDockClient(Client, ARect);
  // The docked control fills the whole form, and the form takes its caption.
  Client->SetAlign(alClient);
  SetCaption(Client->Caption());
}

void TCustomDockForm::DoRemoveDockClient(TControl* Client) {
  TCustomForm::DoRemoveDockClient(Client);
  // An alignment that has been changed to something else meanwhile is left alone.
  if (Client->Align() == alClient) Client->SetAlign(alNone);
  // An empty dock form has no more use and goes away. Release delays this until the undocking in
  // progress is over; a form already being destroyed must not ask for it again.
  if (DockClientCount() == 0 && !ComponentState().Contains(csDestroying)) Release();
}

void TCustomDockForm::CMDockNotification(TCMDockNotification& Message) {
  Message.Result = 0;
  TControl* client = Message.Client();
  // The form follows its docked control: a new caption is copied, and hiding or showing the
  // control does the same to the form.
  switch (Message.NotifyRec()->ClientMsg) {
    case WM_SETTEXT:
      SetCaption(client->Caption());
      break;
    case CM_VISIBLECHANGED:
      SetVisible(client->Visible());
      break;
  }
}

KL_CLASS_IMPL(TCustomForm)
KL_CLASS_IMPL(TCustomDockForm)
KL_CLASS_IMPL(TForm)
KL_CLASS_IMPL(TApplication)
KL_CLASS_IMPL(TScreen)
KL_CLASS_IMPL(TMouse)
