// TWinControl: the window, its procedure, child controls, alignment, focus
// and keys. Painting is in ControlPainting.cpp.
#include <algorithm>
#include <unordered_map>

#include "ActnList.h"
#include "Controls.h"
#include "ControlsState.h"
#include "Forms.h"

namespace {

// The control whose window CreateWindowEx is creating: its first message
// attaches the window to it.
thread_local TWinControl* creationControl = nullptr;

// A window's creation ended because a handler of its first messages
// destroyed it: CreateHandle returns with whatever window the control has.
struct ECreationEnded {};

// The range runs from WM_MOUSEMOVE (0x200) to WM_MBUTTONDBLCLK (0x209), so the wheel (0x20A) and
// the non-client mouse messages fall outside it and reach TControl::WndProc like other messages.
bool IsMouseClientMessage(UINT Msg) { return Msg >= WM_MOUSEMOVE && Msg <= WM_MBUTTONDBLCLK; }

// One thread's remembered answer of GetFocus. The known flag is needed beside the handle because
// "no window has the focus" is an answer too, and a null handle alone would look like a question
// not yet asked.
struct TFocusQueries {
  int depth = 0;
  bool known = false;
  HWND focus = nullptr;
  // Counts the real calls of GetFocus, not the answers given from memory; Forget leaves it alone.
  long long count = 0;
};

// Kept per thread because GetFocus answers for the calling thread's own message queue.
thread_local TFocusQueries focusQueries;

// Messages sent where the focus window may change or a window handle may
// come or go.
bool MayMoveFocus(UINT Msg) {
  // Inside a scope a remembered focus survives the messages not listed here, so a further message
  // that can move the focus or create or destroy a window must be added, or FocusWindow goes on
  // giving the old answer.
  switch (Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
    case WM_ENABLE:
    case WM_SHOWWINDOW:
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Scopes nest: the depth counts the open ones, and the remembered answer is shared by all of them
// on this thread.
TFocusQueryScope::TFocusQueryScope() { ++focusQueries.depth; }

// Just the outermost scope drops the answer. With two scopes open the inner one's end takes the
// depth from 2 to 1 and keeps it; the outer one's end reaches 0 and forgets it.
TFocusQueryScope::~TFocusQueryScope() {
  if (--focusQueries.depth == 0) Forget();
}

// Asks the system once per scope and repeats that answer until Forget. With no scope open it calls
// GetFocus each time and stores nothing, since nothing would mark the end of the answer's life.
HWND TFocusQueryScope::FocusWindow() {
  TFocusQueries& q = focusQueries;
  if (q.depth > 0 && q.known) return q.focus;
  ++q.count;
  const HWND focus = GetFocus();
  if (q.depth > 0) {
    q.known = true;
    q.focus = focus;
  }
  return focus;
}

long long TFocusQueryScope::QueryCount() { return focusQueries.count; }

// Leaves the depth as it is: a scope still open asks the system again at its next query and
// remembers the new answer. StdWndProc relies on this around messages that may move the focus.
void TFocusQueryScope::Forget() {
  focusQueries.known = false;
  focusQueries.focus = nullptr;
}

namespace {

// The links from window handles to controls, shared by the threads. The lock is not recursive, so
// it is held just around the map's own operations and no control or window is called under it.
struct TWindowControls {
  SRWLOCK lock = SRWLOCK_INIT;
  std::unordered_map<HWND, TWinControl*> map;
};

TWindowControls& WindowControls() {
  // Never destroyed: windows may die during the exit's own destructors.
  static auto* controls = new TWindowControls;
  return *controls;
}

}  // namespace

// A second link for the same handle replaces the first. Growing the map can throw, and the lock
// must be given back before the exception leaves, or the next message of a window would wait for
// it forever.
void LinkWindowControl(HWND Wnd, TWinControl* Control) {
  TWindowControls& w = WindowControls();
  AcquireSRWLockExclusive(&w.lock);
  try {
    w.map[Wnd] = Control;
  } catch (...) {
    ReleaseSRWLockExclusive(&w.lock);
    throw;
  }
  ReleaseSRWLockExclusive(&w.lock);
}

// Removing a handle that has no link does nothing. The code counts on that: a dying window may be
// unlinked by WMNCDestroy and again by StdWndProc.
void UnlinkWindowControl(HWND Wnd) {
  TWindowControls& w = WindowControls();
  AcquireSRWLockExclusive(&w.lock);
  w.map.erase(Wnd);
  ReleaseSRWLockExclusive(&w.lock);
}

// The lock guards the map and not the control: once it is released the pointer is as good as the
// control's life, so callers that run handlers hold a TLiveToken.
TWinControl* LinkedWindowControl(HWND Wnd) {
  TWindowControls& w = WindowControls();
  AcquireSRWLockShared(&w.lock);
  auto it = w.map.find(Wnd);
  TWinControl* control = it == w.map.end() ? nullptr : it->second;
  ReleaseSRWLockShared(&w.lock);
  return control;
}

// Returns a copy made under the lock, in no particular order, so a caller may destroy windows,
// which changes the map, while it walks the list.
std::vector<HWND> LinkedWindows() {
  TWindowControls& w = WindowControls();
  std::vector<HWND> windows;
  AcquireSRWLockShared(&w.lock);
  try {
    windows.reserve(w.map.size());
    for (const auto& link : w.map) windows.push_back(link.first);
  } catch (...) {
    ReleaseSRWLockShared(&w.lock);
    throw;
  }
  ReleaseSRWLockShared(&w.lock);
  return windows;
}

// Every window made by CreateWnd has this procedure. It finds the control through the link, sends
// the message through the control's WindowProc, and afterwards settles the control's record of its
// window. Messages the control leaves alone come to DefaultHandler, which calls the window class's
// own procedure.
LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* control = LinkedWindowControl(Wnd);
  if (!control) {
    // A window without a link is taken for the one CreateWindowHandle is creating. A window that
    // is neither linked nor being created gets the system's default handling, such as one whose
    // link the destructor has already removed.
    control = creationControl;
    if (!control) return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // Cleared before anything else runs, so that another window made by a handler of this first
    // message is not attached to the same control.
    creationControl = nullptr;
    control->AttachHandle(Wnd);
  }
  TMessage message;
  message.Msg = Msg;
  message.WParam = WParam;
  message.LParam = LParam;
  // The handlers may free the control. The token outlives it and tells, after the dispatch,
  // whether its members may still be touched.
  TLiveToken alive(control);
  // A depth above zero tells RecreateWnd that the window is inside one of its own messages and
  // must not be destroyed yet.
  ++control->messageDepth_;
  TDispatchScope scope(control);
  // Before the handlers and after them: the system may move the focus once
  // the message returns (the window losing it, or dying).
  const bool mayMoveFocus = MayMoveFocus(Msg);
  if (mayMoveFocus) TFocusQueryScope::Forget();
  // No exception may pass through the system code that called this procedure, so everything ends
  // here: a freed control quietly, the rest at the application's handler.
  try {
    control->WindowProc()(message);
  } catch (const EControlFreed&) {
    // A handler freed a control of the message's path: the path ended.
  } catch (...) {
    ApplicationHandleException(control);
  }
  if (mayMoveFocus) TFocusQueryScope::Forget();
  // Done before the test of the token, as it needs the handle and not the control: the link must
  // go even when a handler has freed the control, because the system may reuse the handle value.
  if (Msg == WM_NCDESTROY) UnlinkWindowControl(Wnd);
  if (alive) {
    --control->messageDepth_;
    if (Msg == WM_NCDESTROY && control->keptHandle_ == Wnd) control->keptHandle_ = nullptr;
    // Compared with Wnd because the handlers may have given the control another window meanwhile,
    // and that one must stay attached when the old one dies.
    if (Msg == WM_NCDESTROY && control->handle_ == Wnd) {
      control->handle_ = nullptr;
      control->showing_ = false;
    }
  }
  return message.Result;
}

// ---------------------------------------------------------------------------
// Life cycle

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // No window is made here; HandleNeeded or UpdateShowing makes it later. The brush starts with
  // the current color, and CMColorChanged keeps it in step from then on.
  brush_ = std::make_unique<TBrush>();
  brush_->SetColor(Color());
}

TWinControl::~TWinControl() {
  // Free has taken the window and the children away already; this only
  // covers an object deleted without Free.
  if (handle_) {
    // The link goes before the window: the messages sent during its destruction then find no
    // control and get default handling, instead of reaching an object whose derived parts are
    // already gone.
    UnlinkWindowControl(handle_);
    if (dropTarget_) RevokeDragDrop(handle_);
    ::DestroyWindow(handle_);
    handle_ = nullptr;
  }
  if (keptHandle_) {
    UnlinkWindowControl(keptHandle_);
    ::DestroyWindow(keptHandle_);
    keptHandle_ = nullptr;
  }
  // Children still in the lists are not freed here. They just lose the pointer to a parent that is
  // about to disappear.
  for (TControl* c : controls_) c->parent_ = nullptr;
  for (TWinControl* c : winControls_) c->parent_ = nullptr;
  if (region_) DeleteObject(region_);
}

// The order matters: the focus leaves while the control still has its parent and window, then the
// windows go, then the children, and last the base class takes the control out of its parent.
void TWinControl::Unlink() {
  if (Parent()) RemoveFocus(true);
  // A window kept for a new parent that never came dies with the control.
  if (keptHandle_ && !handle_) {
    // DestroyHandle returns at once when handle_ is null, so the kept window is put back there to
    // be destroyed the usual way.
    handle_ = keptHandle_;
    keptHandle_ = nullptr;
  }
  DestroyHandle();
  DestroyChildren();
  TControl::Unlink();
}

// The count is read anew in each pass instead of walking an index. Taking the last entry means the
// windowed children go before those without a window, as Controls numbers them after the others.
void TWinControl::DestroyChildren() {
  // One at a time, each out of the lists before it goes: a child's death may
  // free siblings.
  while (ControlCount() > 0) {
    TControl* c = Controls(ControlCount() - 1);
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->RemoveFocus(true);
    Remove(c);
    c->Free();
  }
}

void TWinControl::Loaded() {
  TControl::Loaded();
  if (handle_) Realign();
}

// Called by StdWndProc for the window's first message, so handle_ is already set while
// CreateWindowEx is still running, and handlers of the creation messages can use it. This is also
// why CreateWindowHandle does not store the handle itself.
void TWinControl::AttachHandle(HWND Wnd) {
  handle_ = Wnd;
  LinkWindowControl(Wnd, this);
}

// ---------------------------------------------------------------------------
// The window

HWND TWinControl::Handle() {
  if (handle_) return handle_;
  // Making the window can run a handler that frees the control; the caller then gets null and
  // handle_ is not read from a dead object.
  const TLiveToken alive(this);
  HandleNeeded();
  return alive ? handle_ : nullptr;
}

void TWinControl::HandleNeeded() {
  if (handle_) return;
  // A step: the window's creation may reach a handler that frees the control.
  RunStep(this, [&] {
    const TLiveToken alive(this);
    // A child window can be created just inside an existing parent window, so the chain is built
    // from the top down.
    if (Parent()) Parent()->HandleNeeded();
    EndPathIfFreed(alive);
    // Tested again because making the parent's window may already have made this one, as
    // UpdateShowing of a parent creates the windows of its children.
    if (!handle_) CreateHandle();
  });
}

// Fills the parameters from the object's stored state, which is where caption, bounds, tab stop
// and enabled state live while there is no window. Overrides change the result before CreateWnd
// uses it.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams();
  Params.Caption = text_;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (ControlStyle().Contains(csAcceptsControls)) {
    Params.Style |= WS_CLIPCHILDREN;
    Params.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (!Enabled()) Params.Style |= WS_DISABLED;
  if (tabStop_) Params.Style |= WS_TABSTOP;
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
  // Asking the parent for its Handle creates the parent's window when it has none. A control
  // without a parent uses the foreign window given to SetParentWindow, and null there makes
  // CreateWnd refuse a WS_CHILD window.
  Params.WndParent = Parent() ? Parent()->Handle() : parentWindow_;
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // This is the procedure that unhandled messages end in, not the one the class is registered
  // with: CreateWnd moves it to defWndProc_ and registers StdWndProc.
  Params.WindowClass.lpfnWndProc = DefWindowProcA;
  Params.WindowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  Params.WindowClass.hbrBackground = nullptr;
  Params.WindowClass.hInstance = HInstance();
  Params.WinClassName = ClassName();
}

// Bases the window on an existing class such as a system control. The class's own procedure lands
// in Params.WindowClass, CreateWnd keeps it as defWndProc_, and so the control keeps its native
// behavior behind the message handlers here. A null name leaves the parameters unchanged.
void TWinControl::CreateSubClass(TCreateParams& Params, const char* ControlClassName) {
  if (!ControlClassName) return;
  const UINT csOff = CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS;
  const UINT csOn = CS_VREDRAW | CS_HREDRAW;
  HINSTANCE instance = Params.WindowClass.hInstance;
  // The program's own registration is looked up first, then the system's, under a null instance.
  if (!GetClassInfoA(instance, ControlClassName, &Params.WindowClass))
    GetClassInfoA(nullptr, ControlClassName, &Params.WindowClass);
  // GetClassInfoA has overwritten the instance, so it is put back: the new class is registered for
  // the program and not for the owner of the original.
  Params.WindowClass.hInstance = instance;
  // For example 0x4088 (global, parent DC, double clicks) loses 0x4080 and gains the two redraw
  // bits 0x0003, giving 0x000B.
  Params.WindowClass.style = (Params.WindowClass.style & ~csOff) | csOn;
}

// Makes the window in steps: parameters, a window class whose procedure is StdWndProc, the window
// itself, then the state read back from it. It throws when the window cannot be made, and throws
// ECreationEnded, which CreateHandle catches, when a handler destroyed the window on the way.
void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if (!params.WndParent && (params.Style & WS_CHILD))
    throw EInvalidOperation(Format(SParentRequired, {Name()}));
  // Taken before StdWndProc replaces it in the copy that is registered below. DefWndProc would
  // otherwise call StdWndProc again without end.
  defWndProc_ = params.WindowClass.lpfnWndProc;
  WNDCLASSA existing;
  bool registered =
      GetClassInfoA(params.WindowClass.hInstance, params.WinClassName.c_str(), &existing);
  if (registered && existing.lpfnWndProc == StdWndProc &&
      existing.style != params.WindowClass.style) {
    // Another instance registered the name with other class styles: this one
    // gets a window class of its own styles.
    char suffix[16];
    // With styles 0x000B a class name "TPanel" becomes "TPanel.B", so instances with equal styles
    // find and share the same class. The longest suffix, a dot, eight digits and the terminator,
    // takes 10 of the 16 characters.
    wsprintfA(suffix, ".%X", params.WindowClass.style);
    params.WinClassName += suffix;
    registered =
        GetClassInfoA(params.WindowClass.hInstance, params.WinClassName.c_str(), &existing);
  }
  // A class already registered with StdWndProc is used as it is. One of that name with another
  // procedure gives way to a new registration, as its windows would never reach the controls.
  if (!registered || existing.lpfnWndProc != StdWndProc) {
    if (registered) UnregisterClassA(params.WinClassName.c_str(), params.WindowClass.hInstance);
    WNDCLASSA wc = params.WindowClass;
    wc.lpfnWndProc = StdWndProc;
    wc.lpszClassName = params.WinClassName.c_str();
    if (!RegisterClassA(&wc)) RaiseLastOSError();
  }
  // The mark has two readers: WMMeasureItem finds by it the child whose window has no identifier
  // yet, and DestroyWindowHandle removes it, which tells the code after CreateWindowHandle that
  // the window died during its own creation.
  controlState_.Include(csCreating);
  const TLiveToken alive(this);
  try {
    CreateWindowHandle(params);
  } catch (...) {
    // The mark is taken back just from a living control; after a handler freed it there is nothing
    // left to reset.
    if (alive) controlState_.Exclude(csCreating);
    throw;
  }
  // An override of the window's making that goes on after a handler freed
  // the control ends here.
  EndPathIfFreed(alive);
  // A handler of the window's first messages destroyed it (the control was
  // put elsewhere, and may have been given another window there, whole):
  // this creation ends.
  if (!controlState_.Contains(csCreating)) throw ECreationEnded();
  controlState_.Exclude(csCreating);
  // Reached with a null handle when CreateWindowExA failed, as CreateWindowHandle then leaves
  // handle_ empty.
  if (!handle_) RaiseLastOSError();
  // A child's identifier is its window handle, unique among its siblings.
  if ((GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD) &&
      GetWindowLongPtrA(handle_, GWLP_ID) == 0)
    SetWindowLongPtrA(
        handle_, GWLP_ID,
        static_cast<LONG_PTR>(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(handle_))));
  // From here the window owns the text. The stored copy is dropped and comes back in DestroyWnd,
  // so the text has one owner at a time.
  text_.clear();
  // The system or a class's own procedure may have given the window other bounds than asked for,
  // so the object takes the real ones.
  UpdateBounds();
  ApplyFontToWindow(true);
}

// Timers, region and drop target belong to a window and vanish with it. The object remembers them
// and applies them to each new window here, which is why their setters also work while there is no
// window.
void TWinControl::ApplyWindowState() {
  for (const auto& [id, elapse] : timers_) ::SetTimer(handle_, id, elapse, nullptr);
  if (region_) {
    // The window owns the region it is given: it gets a copy.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region_, nullptr, RGN_COPY);
    // After a successful call the system owns the copy and it must not be deleted; after a failed
    // one it is still ours and would leak.
    if (!SetWindowRgn(handle_, copy, TRUE)) DeleteObject(copy);
  }
  if (dropTarget_) {
    HRESULT hr = RegisterDragDrop(handle_, dropTarget_.get());
    if (FAILED(hr))
      throw EOSError(SysErrorMessage(static_cast<unsigned long>(hr)),
                     static_cast<unsigned long>(hr));
  }
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  TWinControl* saved = creationControl;
  // StdWndProc attaches the new window to this control by this variable. The former value is put
  // back afterwards, both for an outer creation still waiting for its first message and so that a
  // creation that failed before any message does not leave this control to be attached to some
  // later window.
  creationControl = this;
  const TLiveToken alive(this);
  HWND wnd = CreateWindowExA(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(),
                             Params.Style, Params.X, Params.Y, Params.Width, Params.Height,
                             Params.WndParent, nullptr, Params.WindowClass.hInstance, Params.Param);
  creationControl = saved;
  // A handler of the window's first messages (its size) may have freed the
  // control: its creation ends there.
  EndPathIfFreed(alive);
  // A window the control was given meanwhile stays its (see CreateWnd).
  if (!wnd && controlState_.Contains(csCreating)) handle_ = nullptr;
}

// Gives the control a window: the one kept by DetachWindowHandle when it still exists, else a new
// one, which is then put in its place among its siblings and given its timers, region and drop
// target before WindowCreated is called.
void TWinControl::CreateHandle() {
  if (handle_) return;
  if (keptHandle_) {
    AttachKeptWindowHandle();
    // A kept window that was destroyed in the meantime leaves handle_ null, and a new one is made
    // below.
    if (handle_) return;
  }
  try {
    CreateWnd();
  } catch (const ECreationEnded&) {
    // The creation was ended by a handler. The control may have no window or a different, complete
    // one; either way the steps below are not for it.
    return;
  }
  if (Parent())
    SetWindowPos(handle_, Parent()->PrecedingWindow(this), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->UpdateAnchorRules();
  ApplyWindowState();
  WindowCreated();
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  // Destroying the parent's window would take the child windows along without their DestroyWnd,
  // and their text would be lost. The list is copied because handlers run during the destruction
  // may change it.
  for (TWinControl* c : std::vector<TWinControl*>(winControls_)) c->DestroyHandle();
  DestroyWnd();
}

// Takes the window off the control without destroying it, so that it can be moved to a new parent.
// While it is kept, handle_ is null and the control counts as having no window; with no current
// window the call returns the one kept earlier, or null.
HWND TWinControl::DetachWindowHandle() {
  if (handle_) {
    // The window property stays, so its messages still find the control.
    keptHandle_ = handle_;
    handle_ = nullptr;
    showing_ = false;
  }
  return keptHandle_;
}

void TWinControl::AttachKeptWindowHandle() {
  HWND wnd = keptHandle_;
  if (!wnd || handle_) return;
  // Cleared first so that the window is never recorded as both kept and attached, even if the
  // steps below run handlers that ask for the handle.
  keptHandle_ = nullptr;
  if (!IsWindow(wnd)) return;
  HWND parentWnd = Parent() ? Parent()->Handle() : parentWindow_;
  handle_ = wnd;
  // The parent is changed just when it differs, because SetParent makes the system send messages
  // and repaint.
  if (parentWnd && ::GetParent(wnd) != parentWnd) ::SetParent(wnd, parentWnd);
  UINT flags = SWP_NOACTIVATE;
  HWND after = nullptr;
  if (Parent())
    after = Parent()->PrecedingWindow(this);
  else
    flags |= SWP_NOZORDER;
  const TRect r = BoundsRect();
  SetWindowPos(wnd, after, r.Left, r.Top, r.Width(), r.Height(), flags);
  // Taken from the window itself: if it differs from what the control should be, the next
  // UpdateShowing sees the difference and sends CM_SHOWINGCHANGED.
  showing_ = IsWindowVisible(wnd) != FALSE;
}

// Everything here needs the live window, so it comes before DestroyWindowHandle: the mouse leaves
// the control, the device contexts go, and the text is fetched. A control being destroyed skips
// the text, as no further window will need it.
void TWinControl::DestroyWnd() {
  SendMouseLeaveForHandle();
  FreeDeviceContexts();
  // The window's text lives on in the object for the next window.
  if (!ComponentState().Contains(csDestroying)) text_ = GetText();
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  controlState_.Include(csDestroyingHandle);
  // A local copy is needed because WM_NCDESTROY, handled during the call below, clears handle_.
  HWND wnd = handle_;
  // A registered drop target holds a reference the window's death would not give back.
  if (dropTarget_) RevokeDragDrop(wnd);
  ::DestroyWindow(wnd);
  controlState_.Exclude(csDestroyingHandle);
  // Covers the case where the window's last message did not come through the control. If handle_
  // is null or another window by now, it is left alone.
  if (handle_ == wnd) {
    UnlinkWindowControl(wnd);
    handle_ = nullptr;
  }
  showing_ = false;
  // A posted CM_RECREATEWND was addressed to the window that is gone. Left set, the flag would
  // stop RecreateWnd from posting one to the next window.
  recreatePending_ = false;
  // A window destroyed while it is being made: its creation ends.
  controlState_.Exclude(csCreating);
}

void TWinControl::SendMouseLeaveForHandle() {
  TControlsState& s = ControlsState();
  TControl* m = s.mouseControl;
  // The mouse counts as inside this window when its control is this one or a child without a
  // window of its own. A windowed child leaves through its own window.
  if (!m || !(m == this || (m->Parent() == this && !Is<TWinControl>(m)))) return;
  // During destruction the record is just cleared; otherwise the change goes through
  // SetMouseControl like any other move of the mouse.
  if (ComponentState().Contains(csDestroying))
    s.mouseControl = nullptr;
  else
    SetMouseControl(nullptr);
}

// Replaces the window at once, or after the current message if one is being handled. Called twice
// from a key handler, for example, the depth is above zero both times: the first call posts
// CM_RECREATEWND and the second finds it pending.
void TWinControl::RecreateWnd() {
  if (!handle_) return;
  if (messageDepth_ > 0) {
    // The window is busy with one of its own messages: recreate it afterwards.
    if (!recreatePending_) {
      recreatePending_ = true;
      PostMessageA(handle_, CM_RECREATEWND, 0, 0);
    }
    return;
  }
  Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage& Message) {
  (void)Message;
  recreatePending_ = false;
  // The window may have been destroyed between the posting of the message and its arrival.
  if (!handle_) return;
  // Read before the window is destroyed, because the focus goes with it.
  bool wasFocused = Focused();
  // The control stays shown throughout: the new window takes the old one's place.
  bool wasRecreating = controlState_.Contains(csRecreating);
  controlState_.Include(csRecreating);
  try {
    DestroyHandle();
    UpdateControlState();
    // Handle() stands first on purpose: it makes the new window even if the control is hidden and
    // UpdateControlState made none, and even if it had no focus to get back.
    if (Handle() && wasFocused) ::SetFocus(handle_);
  } catch (...) {
    if (!wasRecreating) controlState_.Exclude(csRecreating);
    throw;
  }
  if (!wasRecreating) controlState_.Exclude(csRecreating);
}

// The interval is remembered so that ApplyWindowState can start the timer again in a new window.
// The same ID again replaces the interval in both places.
void TWinControl::SetWndTimer(UINT_PTR ID, UINT Elapse) {
  timers_[ID] = Elapse;
  if (handle_) ::SetTimer(handle_, ID, Elapse, nullptr);
}

void TWinControl::KillWndTimer(UINT_PTR ID) {
  timers_.erase(ID);
  if (handle_) ::KillTimer(handle_, ID);
}

// Three regions are involved: the caller's stays the caller's, region_ is a copy kept for later
// windows, and the window receives a further copy to own. A null region removes the shape.
void TWinControl::SetWindowRegion(HRGN Region) {
  if (region_) DeleteObject(region_);
  region_ = nullptr;
  if (Region) {
    region_ = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(region_, Region, nullptr, RGN_COPY);
  }
  if (!handle_) return;
  if (!region_) {
    SetWindowRgn(handle_, nullptr, TRUE);
    return;
  }
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(copy, region_, nullptr, RGN_COPY);
  if (!SetWindowRgn(handle_, copy, TRUE)) DeleteObject(copy);
}

// The old target is revoked first because a window can have just one registered. Without a window
// the target is merely remembered, and ApplyWindowState registers it.
void TWinControl::SetDropTarget(IDropTarget* Target) {
  if (dropTarget_.get() == Target) return;
  if (handle_ && dropTarget_) RevokeDragDrop(handle_);
  dropTarget_ = Target;
  if (handle_ && Target) {
    HRESULT hr = RegisterDragDrop(handle_, Target);
    if (FAILED(hr)) {
      // A target the system refused is not kept, so the object does not later revoke a
      // registration that was never made.
      dropTarget_.reset();
      throw EOSError(SysErrorMessage(static_cast<unsigned long>(hr)),
                     static_cast<unsigned long>(hr));
    }
  }
}

// Has no effect on a control with a Parent, whose window decides instead. From one foreign window
// to another the live window is moved; to or from null it is destroyed and UpdateControlState
// makes a new one if it is due.
void TWinControl::SetParentWindow(HWND Value) {
  if (Parent() || parentWindow_ == Value) return;
  if (handle_ && parentWindow_ && Value) {
    parentWindow_ = Value;
    ::SetParent(handle_, Value);
  } else {
    DestroyHandle();
    parentWindow_ = Value;
  }
  UpdateControlState();
}

// Copies the window's real position into the control. A minimized window reports its restored
// rectangle, so the control keeps its normal size and does not take that of the icon.
void TWinControl::UpdateBounds() {
  RECT r;
  if (IsIconic(handle_)) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    GetWindowPlacement(handle_, &wp);
    r = wp.rcNormalPosition;
  } else {
    GetWindowRect(handle_, &r);
    // A child's bounds are relative to its parent's client area. With that area starting at (100,
    // 50) on the screen, a window at (110, 70)-(210, 95) becomes (10, 20)-(110, 45).
    if (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD) {
      if (HWND parent = ::GetParent(handle_))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    }
  }
  UpdateBoundsRect(TRect(r));
}

// Brings the windows in line with Visible. For a control to be shown it first makes its window and
// updates the children, then shows itself, so the children are ready when it appears. Hiding does
// not visit the children, as they disappear with the parent's window.
void TWinControl::UpdateShowing() {
  bool show = Visible() && !ControlState().Contains(csReadingState);
  if (show) {
    if (!handle_) CreateHandle();
    // A handler of one child may free another, or this control.
    const TLiveToken self(this);
    std::vector<std::pair<TWinControl*, TLiveToken>> children;
    for (TWinControl* c : winControls_) children.emplace_back(c, TLiveToken(c));
    for (auto& [child, alive] : children)
      if (alive && self) DeliverTo(child, this, [c = child] { c->UpdateShowing(); });
    EndPathIfFreed(self);
  }
  if (handle_ && showing_ != show) {
    // Set before the message because CMShowingChanged reads it. If a handler throws, the old value
    // returns, so the next call sees the difference again and retries.
    showing_ = show;
    TLiveToken alive(this);
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      if (alive) showing_ = !show;
      throw;
    }
  }
}

// Climbs to the topmost control and stops at an ancestor that is not showing: nothing needs doing
// then, since that ancestor's UpdateShowing will come down to this control. A top that is neither
// a form nor placed in a foreign window has nowhere to be shown.
void TWinControl::UpdateControlState() {
  TWinControl* control = this;
  while (control->Parent()) {
    control = control->Parent();
    if (!control->Showing()) return;
  }
  if (Is<TCustomForm>(control) || control->parentWindow_) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage& Message) {
  (void)Message;
  const UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  // The window is shown or hidden with its size, place, order and activation untouched, so making
  // a control visible does not take the focus.
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0, flags | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::DefWndProc(TMessage& Message) {
  // The window's own procedure may run handlers (a notification, a context
  // menu) that free this control.
  TLiveToken alive(this);
  // The procedure CreateWnd saved: that of the original class for a control built on one, which is
  // how an edit or a list does its own work, else the system's default.
  Message.Result = CallWindowProcA(defWndProc_ ? defWndProc_ : DefWindowProcA, handle_, Message.Msg,
                                   Message.WParam, Message.LParam);
  EndPathIfFreed(alive);
}

// ---------------------------------------------------------------------------
// Message routing

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      // When the form does not accept the new focus, or handling it made the message obsolete, the
      // message ends here and the control's handlers do not see it.
      if (form && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      if (ControlState().Contains(csFocusing)) return;
      break;
    case WM_NCHITTEST: {
      TControl::WndProc(Message);
      auto& m = Message.As<TWMNCHitTest>();
      // A window that calls itself transparent would pass the mouse to whatever lies below. Over
      // one of its child controls it must answer as client area, because such a child receives its
      // mouse messages through this window.
      if (Message.Result == HTTRANSPARENT &&
          ControlAtPos(ScreenToClient(TPoint(m.XPos(), m.YPos())), false))
        Message.Result = HTCLIENT;
      return;
    }
    case WM_PAINT:
      if (ControlsState().dragImages) {
        // No trace of the drag images may be painted into the window.
        HideDragImages();
        try {
          TControl::WndProc(Message);
        } catch (...) {
          ShowDragImages();
          throw;
        }
        ShowDragImages();
        return;
      }
      break;
    case WM_CANCELMODE: {
      TControl* cc = ControlsState().captureControl;
      // A child without a window holds the capture through this one, so the system's order to
      // cancel comes here and is passed on to it.
      if (handle_ && GetCapture() == handle_ && cc && cc->Parent() == this)
        cc->Perform(WM_CANCELMODE, 0, 0);
      break;
    }
    default:
      if (IsMouseClientMessage(Message.Msg)) {
        auto& m = Message.As<TWMMouse>();
        TLiveToken alive(this);
        // Asked once for both steps unless the mouse control's handlers ran between them.
        HWND capture = GetCapture();
        if (Message.Msg == WM_MOUSEMOVE) {
          // A true answer means that mouse handlers ran and may have set or released the capture,
          // so it is asked again before the message is routed.
          if (UpdateMouseControl(TPoint(m.XPos(), m.YPos()), capture)) capture = GetCapture();
          if (!alive) return;
        }
        if (IsControlMouseMsg(m, capture)) {
          // The handlers may have taken the window away (Parent := nil...).
          if (alive && Message.Result == 0 && handle_)
            DefWindowProcA(handle_, Message.Msg, Message.WParam, Message.LParam);
          return;
        }
      } else if (Message.Msg >= WM_KEYFIRST && Message.Msg <= WM_KEYLAST) {
        // While the control is being dragged its key messages are swallowed.
        if (Dragging()) return;
      }
  }
  TControl::WndProc(Message);
}

// Hands a message to its handler method, which sees the same TMessage through a typed view, so
// results and changes written there are the caller's. Messages without a case go on to
// TControl::Dispatch, as do the CM_DRAG requests other than dmFindTarget.
void TWinControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_DOCKCLIENT:
      return CMDockClient(M.As<TCMDockClient>());
    case CM_UNDOCKCLIENT:
      return CMUnDockClient(M.As<TCMUnDockClient>());
    case CM_DOCKNOTIFICATION:
      return CMDockNotification(M.As<TCMDockNotification>());
    case WM_PAINT:
      return WMPaint(M.As<TWMPaint>());
    case WM_PRINTCLIENT:
      return WMPrintClient(M.As<TWMPaint>());
    case WM_ERASEBKGND:
      return WMEraseBkgnd(M.As<TWMPaint>());
    case WM_COMMAND:
      return WMCommand(M.As<TWMCommand>());
    case WM_NOTIFY:
      return WMNotify(M.As<TWMNotify>());
    case WM_DRAWITEM:
      return WMDrawItem(M.As<TWMDrawItem>());
    case WM_MEASUREITEM:
      return WMMeasureItem(M.As<TWMMeasureItem>());
    case WM_DELETEITEM:
      return WMDeleteItem(M.As<TWMDeleteItem>());
    case WM_COMPAREITEM:
      return WMCompareItem(M.As<TWMCompareItem>());
    case WM_HSCROLL:
      return WMHScroll(M.As<TWMScroll>());
    case WM_VSCROLL:
      return WMVScroll(M.As<TWMScroll>());
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return WMCtlColor(M.As<TWMCtlColor>());
    case WM_SIZE:
      return WMSize(M.As<TWMSize>());
    case WM_MOVE:
      return WMMove(M.As<TWMMove>());
    case WM_SETCURSOR:
      return WMSetCursor(M.As<TWMSetCursor>());
    case WM_KEYDOWN:
      return WMKeyDown(M.As<TWMKey>());
    case WM_SYSKEYDOWN:
      return WMSysKeyDown(M.As<TWMKey>());
    case WM_KEYUP:
      return WMKeyUp(M.As<TWMKey>());
    case WM_SYSKEYUP:
      return WMSysKeyUp(M.As<TWMKey>());
    case WM_CHAR:
      return WMChar(M.As<TWMKey>());
    case WM_SETFOCUS:
      return WMSetFocus(M.As<TWMSetFocus>());
    case WM_KILLFOCUS:
      return WMKillFocus(M.As<TWMSetFocus>());
    case WM_NCDESTROY:
      return WMNCDestroy(M);
    case WM_NCHITTEST:
      return WMNCHitTest(M.As<TWMNCHitTest>());
    case WM_NCCALCSIZE:
      return WMNCCalcSize(M.As<TWMNCCalcSize>());
    case WM_NCPAINT:
      return WMNCPaint(M);
    case WM_SYSCOLORCHANGE:
      return WMSysColorChange(M);
    case WM_SETTINGCHANGE:
      return WMSettingChange(M.As<TWMSettingChange>());
    case WM_CAPTURECHANGED:
      return WMCaptureChanged(M.As<TWMCaptureChanged>());
    case WM_MOUSELEAVE:
      return WMMouseLeave(M);
    case WM_SYSCOMMAND:
      return WMSysCommand(M.As<TWMSysCommand>());
    case CM_CHILDKEY:
      return CMChildKey(M.As<TWMKey>());
    case CM_DIALOGKEY:
      return CMDialogKey(M.As<TWMKey>());
    case CM_DIALOGCHAR:
      return CMDialogChar(M.As<TWMKey>());
    case CM_FOCUSCHANGED:
      return CMFocusChanged(M);
    case CM_SHOWINGCHANGED:
      return CMShowingChanged(M);
    case CM_SHOWHINTCHANGED:
      return CMShowHintChanged(M);
    case CM_ENTER:
      return CMEnter(M);
    case CM_EXIT:
      return CMExit(M);
    case CM_SYSCOLORCHANGE:
      return CMSysColorChange(M);
    case CM_WININICHANGE:
      return CMWinIniChange(M);
    case CM_SYSFONTCHANGED:
      return CMSysFontChanged(M);
    case CM_INVALIDATE:
      return CMInvalidate(M);
    case CM_RECREATEWND:
      return CMRecreateWnd(M);
    case CM_BORDERCHANGED:
      return CMBorderChanged(M);
    case CN_KEYDOWN:
      return CNKeyDown(M.As<TWMKey>());
    case CN_KEYUP:
      return CNKeyUp(M.As<TWMKey>());
    case CN_CHAR:
      return CNChar(M.As<TWMKey>());
    case CN_SYSKEYDOWN:
      return CNSysKeyDown(M.As<TWMKey>());
    case CN_SYSCHAR:
      return CNSysChar(M.As<TWMKey>());
    case CM_DRAG: {
      auto& drag = M.As<TCMDrag>();
      if (drag.DragMessage() == dmFindTarget) {
        // The drop target is the child at the screen position carried by the drag record, or this
        // control when no child is hit.
        TControl* c = ControlAtPos(ScreenToClient(drag.DragRec()->Pos), false);
        M.Result = reinterpret_cast<LRESULT>(c ? c : this);
        return;
      }
      break;
    }
  }
  TControl::Dispatch(M);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (!handle_) {
    TControl::DefaultHandler(Message);
    return;
  }
  // The parent is asked before the window's own procedure. A non-zero answer means that it dealt
  // with the menu; zero lets the message go on.
  if (Message.Msg == WM_CONTEXTMENU && Parent()) {
    Message.Result = Parent()->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
    if (Message.Result) return;
  }
  // These are the color requests that DoControlMsg sent back to the control that asked. Their
  // result is the one ControlColors gives for the device context in WParam.
  if (Message.Msg >= CN_CTLCOLORMSGBOX && Message.Msg <= CN_CTLCOLORSTATIC) {
    Message.Result = ControlColors(reinterpret_cast<HDC>(Message.WParam));
    return;
  }
  DefWndProc(Message);
}

// Windows sends a control's notifications to its parent; this returns them to the control itself,
// moved up by CN_BASE so that they cannot be mistaken for messages sent to it directly. WM_COMMAND
// (0x0111), for example, arrives as CN_BASE + 0x0111. False means that the handle belongs to no
// control and the caller must handle the message.
bool TWinControl::DoControlMsg(HWND ControlHandle, TMessage& Message) {
  TWinControl* control = FindControl(ControlHandle);
  if (!control) return false;
  Message.Result = control->Perform(Message.Msg + CN_BASE, Message.WParam, Message.LParam);
  return true;
}

void TWinControl::WMCommand(TWMCommand& Message) {
  if (!DoControlMsg(Message.Ctl(), Message)) DefaultHandler(Message);
}

void TWinControl::WMNotify(TWMNotify& Message) {
  if (!Message.NMHdr() || !DoControlMsg(Message.NMHdr()->hwndFrom, Message))
    DefaultHandler(Message);
}

void TWinControl::WMDrawItem(TWMDrawItem& Message) {
  DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
  // For a menu item hwndItem holds a menu handle and not a window, so it must not be looked up as
  // a control.
  if (!dis || dis->CtlType == ODT_MENU || !DoControlMsg(dis->hwndItem, Message))
    DefaultHandler(Message);
}

void TWinControl::WMMeasureItem(TWMMeasureItem& Message) {
  MEASUREITEMSTRUCT* mis = Message.MeasureItemStruct();
  // This message carries the child's identifier and no window handle, so the child is found by
  // that identifier, which CreateWnd gives to each child window.
  if (mis && mis->CtlType != ODT_MENU) {
    TWinControl* target = nullptr;
    if (mis->CtlID != 0) {
      target = FindControl(GetDlgItem(handle_, static_cast<int>(mis->CtlID)));
    } else {
      // Sent while the child's window is being created, before it has its identifier.
      for (TWinControl* c : winControls_)
        if (c->ControlState().Contains(csCreating)) target = c;
    }
    if (target && target->Parent() == this) {
      Message.Result = target->Perform(CN_MEASUREITEM, Message.WParam, Message.LParam);
      return;
    }
  }
  DefaultHandler(Message);
}

void TWinControl::WMDeleteItem(TWMDeleteItem& Message) {
  DELETEITEMSTRUCT* dis = Message.DeleteItemStruct();
  if (!dis || !DoControlMsg(dis->hwndItem, Message)) DefaultHandler(Message);
}

void TWinControl::WMCompareItem(TWMCompareItem& Message) {
  COMPAREITEMSTRUCT* cis = Message.CompareItemStruct();
  if (!cis || !DoControlMsg(cis->hwndItem, Message)) DefaultHandler(Message);
}

void TWinControl::WMHScroll(TWMHScroll& Message) {
  if (!DoControlMsg(Message.ScrollBar(), Message)) DefaultHandler(Message);
}

void TWinControl::WMVScroll(TWMVScroll& Message) {
  if (!DoControlMsg(Message.ScrollBar(), Message)) DefaultHandler(Message);
}

void TWinControl::WMCtlColor(TWMCtlColor& Message) {
  if (!DoControlMsg(Message.ChildWnd(), Message)) DefaultHandler(Message);
}

void TWinControl::WMNCDestroy(TWMNCDestroy& Message) {
  // Comes first because DefaultHandler and the window's own procedure need handle_, which is
  // cleared below.
  DefaultHandler(Message);
  if (handle_) UnlinkWindowControl(handle_);
  handle_ = nullptr;
  showing_ = false;
}

void TWinControl::WMNCHitTest(TWMNCHitTest& Message) { DefaultHandler(Message); }

void TWinControl::WMSetFocus(TWMSetFocus& Message) { DefaultHandler(Message); }

void TWinControl::WMKillFocus(TWMKillFocus& Message) { DefaultHandler(Message); }

void TWinControl::WMSysColorChange(TMessage& Message) {
  DefaultHandler(Message);
  Perform(CM_SYSCOLORCHANGE, 0, 0);
}

void TWinControl::WMSettingChange(TWMSettingChange& Message) {
  DefaultHandler(Message);
  // The system sends this to windows; passing it on as a CM_ message lets Broadcast bring it to
  // the children without a window as well.
  Perform(CM_WININICHANGE, Message.WParam, Message.LParam);
}

void TWinControl::CMSysColorChange(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMWinIniChange(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMSysFontChanged(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMInvalidate(TMessage& Message) {
  (void)Message;
  // An opaque control paints its whole area, so erasing the background first would just cause
  // flicker.
  if (handle_) InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::CMChildKey(TCMChildKey& Message) {
  // Each parent passes the key to its own parent, so any ancestor can override this and claim it.
  // If none does, the result stays as it came.
  if (Parent()) Message.Result = Parent()->Perform(CM_CHILDKEY, Message.WParam, Message.LParam);
}

void TWinControl::CMDialogKey(TCMDialogKey& Message) { Broadcast(Message); }

void TWinControl::CMDialogChar(TCMDialogChar& Message) { Broadcast(Message); }

void TWinControl::CMFocusChanged(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMShowHintChanged(TMessage& Message) {
  (void)Message;
  NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TWinControl::CMEnter(TMessage& Message) {
  (void)Message;
  DoEnter();
}

void TWinControl::CMExit(TMessage& Message) {
  (void)Message;
  DoExit();
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
  (void)Message;
  if (!Visible() && Parent()) {
    // The focus leaving runs OnExit, which may free the control.
    TLiveToken alive(this);
    RemoveFocus(false);
    EndPathIfFreed(alive);
  }
  UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
  (void)Message;
  // The focus is moved while the window is still enabled, so the exit handlers run before
  // EnableWindow; without a parent there is no form to move it in.
  if (!Enabled() && Parent()) {
    TLiveToken alive(this);
    RemoveFocus(false);
    EndPathIfFreed(alive);
  }
  if (handle_) EnableWindow(handle_, Enabled());
}

void TWinControl::CMFontChanged(TMessage& Message) {
  TControl::CMFontChanged(Message);
  // The control's own window takes the font before the children are told, so they find the
  // parent's new font in place.
  ApplyFontToWindow(false);
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& Message) {
  TControl::CMColorChanged(Message);
  ColorChangedForBrush();
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMCursorChanged(TMessage& Message) {
  (void)Message;
  // The system asks for the cursor when the mouse moves. To show a new one under a resting mouse,
  // the control sends itself that request, unless the mouse is captured or is over another window.
  if (!handle_ || GetCapture()) return;
  POINT p;
  GetCursorPos(&p);
  if (WindowFromPoint(p) == handle_)
    Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(handle_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void TWinControl::CMCtl3DChanged(TMessage& Message) {
  (void)Message;
  NotifyControls(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMBorderChanged(TMessage& Message) {
  (void)Message;
  if (!handle_) return;
  // Nothing moves; SWP_FRAMECHANGED makes the system compute the window's frame again, which is
  // when a new border takes effect.
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
  if (Visible()) Invalidate();
}

// ---------------------------------------------------------------------------
// Mouse

bool TWinControl::IsControlMouseMsg(TWMMouse& Message) {
  return IsControlMouseMsg(Message, GetCapture());
}

// Passes a mouse message to the child it is meant for and returns false when it is the control's
// own. The child gets the position relative to itself: a click at (30, 40) on a child at (10, 15)
// arrives as (20, 25).
bool TWinControl::IsControlMouseMsg(TWMMouse& Message, HWND Capture) {
  TControl* control = nullptr;
  // During a capture the position is not looked at: the child that holds it gets the message even
  // far outside its bounds, and without such a child it belongs to this control.
  if (handle_ && Capture == handle_) {
    TControl* cc = ControlsState().captureControl;
    if (cc && cc->Parent() == this) control = cc;
  } else {
    control = ControlAtPos(TPoint(Message.XPos(), Message.YPos()), false);
  }
  if (!control) return false;
  Message.Result = control->Perform(
      Message.Msg, Message.WParam,
      SmallPointToLParam(Message.XPos() - control->Left(), Message.YPos() - control->Top()));
  return true;
}

// Finds which control the mouse is over now and makes it the mouse control. Disabled children
// count here, unlike in the routing of the message. True means that the mouse control changed, and
// so that handlers may have run.
bool TWinControl::UpdateMouseControl(const TPoint& ClientPos, HWND Capture) {
  if (!handle_) return false;
  TControlsState& s = ControlsState();
  TControl* target = this;
  if (Capture == handle_) {
    // With the capture the mouse is over the holder only inside its bounds.
    TControl* holder = this;
    if (s.captureControl && s.captureControl->Parent() == this) holder = s.captureControl;
    TRect r = holder == this ? GetClientRect() : holder->BoundsRect();
    // Outside the holder's bounds the mouse is over no control at all, even if another child lies
    // under it.
    target = r.Contains(ClientPos) ? holder : nullptr;
  } else if (TControl* c = ControlAtPos(ClientPos, true)) {
    target = c;
  }
  if (target == s.mouseControl) return false;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = handle_;
  // Requested before SetMouseControl, whose handlers may free this control. The system reports a
  // leave once per request, so it is renewed at every change.
  TrackMouseEvent(&track);
  SetMouseControl(target);
  return true;
}

void TWinControl::WMMouseLeave(TMessage& Message) {
  TControl* m = ControlsState().mouseControl;
  // While the window holds the capture its moves tell when the mouse left.
  if (m && GetCapture() != handle_ && (m == this || (m->Parent() == this && !Is<TWinControl>(m))))
    SetMouseControl(nullptr);
  DefaultHandler(Message);
}

void TWinControl::WMCaptureChanged(TWMCaptureChanged& Message) {
  // The capture went to another window or nowhere, so a button press that began here will not see
  // its release.
  if (Message.NewCapture() != handle_) {
    TControlsState& s = ControlsState();
    ControlState();
    controlState_ -= TControlState{csLButtonDown, csClicked};
    if (s.captureControl && s.captureControl->Parent() == this) {
      // The control without a window that held the capture through this one
      // loses its pressed state too.
      TControl* holder = s.captureControl;
      // Cleared before the child is told, so that its handler finds the capture already gone.
      s.captureControl = nullptr;
      holder->Perform(WM_CANCELMODE, 0, 0);
    }
    // WMMouseLeave ignores the leave while the window has the capture, so it is asked for again
    // now. If the mouse is already outside, the system reports it at once.
    if (handle_ && s.mouseControl && (s.mouseControl == this || s.mouseControl->Parent() == this)) {
      TRACKMOUSEEVENT track{};
      track.cbSize = sizeof(track);
      track.dwFlags = TME_LEAVE;
      track.hwndTrack = handle_;
      TrackMouseEvent(&track);
    }
  }
  DefaultHandler(Message);
}

void TWinControl::WMContextMenu(TWMContextMenu& Message) {
  if (Message.Result) return;
  TPoint screen(Message.XPos(), Message.YPos());
  // The position (-1, -1) means that the menu was asked for by keyboard. There is no point to look
  // up a child by, so the control answers itself.
  if (!(screen.X == -1 && screen.Y == -1)) {
    if (TControl* c = ControlAtPos(ScreenToClient(screen), false))
      Message.Result =
          c->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle_), Message.LParam);
  }
  if (!Message.Result) TControl::WMContextMenu(Message);
}

void TWinControl::WMSetCursor(TWMSetCursor& Message) {
  if (Message.CursorWnd() == handle_ && Message.HitTest() == HTCLIENT) {
    // The first cursor that is not crDefault wins: the screen's, then that of the child under the
    // mouse, then the control's own. If all are crDefault, the window's own procedure chooses.
    TCursor cursor = Screen ? Screen->Cursor() : crDefault;
    if (cursor == crDefault) {
      POINT p;
      GetCursorPos(&p);
      if (TControl* c = ControlAtPos(ScreenToClient(TPoint(p)), false)) cursor = c->Cursor();
      if (cursor == crDefault) cursor = Cursor();
    }
    if (cursor != crDefault && Screen) {
      ::SetCursor(Screen->Cursors(cursor));
      // A non-zero result tells the system that the cursor is set, so that it is not changed
      // again.
      Message.Result = 1;
      return;
    }
  }
  DefaultHandler(Message);
}

// ---------------------------------------------------------------------------
// Child controls

TControl* TWinControl::Controls(int Index) const {
  // Both lists share one numbering, those without a window first. With 3 of them and 2 windowed
  // ones, index 3 is winControls_[0] and index 5 is an error.
  int n = static_cast<int>(controls_.size());
  if (Index < 0 || Index >= ControlCount()) TList::Error(SListIndexError, Index);
  return Index < n ? controls_[Index] : winControls_[Index - n];
}

// Changes just the lists and the parent pointer; the messages, windows and alignment are
// InsertControl's work. New controls go to the end, which is the front of the stacking order, and
// windowed ones also go last in the tab order.
void TWinControl::Insert(TControl* AControl) {
  if (!AControl) return;
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    winControls_.push_back(w);
    tabList_.push_back(w);
  } else {
    controls_.push_back(AControl);
  }
  AControl->parent_ = this;
}

void TWinControl::Remove(TControl* AControl) {
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    std::erase(tabList_, w);
    std::erase(winControls_, w);
  } else {
    std::erase(controls_, AControl);
  }
  AControl->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  // The control's handlers (of what it takes from its parent, of its window
  // made as it shows, of its alignment) may free it: its removal told the
  // change.
  const TLiveToken alive(AControl);
  // CM_CONTROLLISTCHANGE comes before the control is in the list and CM_CONTROLCHANGE after it is
  // fully placed. RemoveControl sends them in the opposite order, so the two pairs nest.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), TRUE);
  Insert(AControl);
  // A control still being read from a stream takes nothing from its parent yet, and it is neither
  // shown nor aligned here.
  if (!AControl->ComponentState().Contains(csReading)) {
    for (UINT msg : {CM_PARENTCOLORCHANGED, CM_PARENTFONTCHANGED, CM_PARENTSHOWHINTCHANGED,
                     CM_PARENTBIDIMODECHANGED})
      if (alive) AControl->Perform(msg, 0, 0);
    if (!alive) return;
    if (Is<TWinControl>(AControl)) {
      AControl->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
      if (alive) UpdateControlState();
    } else if (handle_) {
      AControl->Invalidate();
    }
    if (!alive) return;
    AlignControl(AControl);
    if (!alive) return;
  }
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), TRUE);
}

// The control stays in the lists until its focus is moved and its window is gone, as both steps
// need its parent. A parent that is itself being destroyed sends no messages and does not align
// again.
void TWinControl::RemoveControl(TControl* AControl) {
  bool destroying = ComponentState().Contains(csDestroying);
  LeaveMouseControlWithin(AControl);
  if (!destroying) Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), FALSE);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    w->RemoveFocus(true);
    w->DestroyHandle();
  } else if (handle_) {
    AControl->InvalidateControl(AControl->Visible(), false);
  }
  Remove(AControl);
  if (!destroying) {
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), FALSE);
    Realign();
  }
}

// True for the control itself and for anything below it at any depth; null gives false.
bool TWinControl::ContainsControl(TControl* Control) {
  while (Control && Control != this) Control = Control->Parent();
  return Control != nullptr;
}

// Searches from the end of each list, because later controls lie in front. Windowed children are
// tried first when they are allowed, as their windows cover the others.
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) {
  // CM_HITTEST is asked last, with the point relative to the child, so a visible child of
  // irregular shape can still refuse it.
  auto hits = [&](TControl* c) {
    TPoint p(Pos.X - c->Left(), Pos.Y - c->Top());
    return c->GetClientRect().Contains(p) && c->Visible() && (c->Enabled() || AllowDisabled) &&
           c->Perform(CM_HITTEST, 0, SmallPointToLParam(p.X, p.Y)) != 0;
  };
  if (AllowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (hits(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hits(*it)) return *it;
  return nullptr;
}

// Delivers the message to the children present at the start; one added by a handler is not
// reached.
void TWinControl::Broadcast(TMessage& Message) {
  // Handlers may free children: each one is reached only while it lives.
  std::vector<std::pair<TControl*, TLiveToken>> children;
  for (int i = 0; i < ControlCount(); ++i)
    children.emplace_back(Controls(i), TLiveToken(Controls(i)));
  for (auto& [child, alive] : children) {
    if (!alive) continue;
    DeliverTo(child, this, [&, c = child] { c->WindowProc()(Message); });
    // A non-zero result means that a child has claimed the message. Dialog keys depend on this:
    // the first child to accept one keeps the others from seeing it.
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  // A fresh message begins with the result that lets Broadcast go on to the next child.
  TMessage m;
  m.Msg = Msg;
  Broadcast(m);
}

void TWinControl::ShowControl(TControl* AControl) {
  (void)AControl;
  if (Parent()) Parent()->ShowControl(this);
}

// The list runs from back to front, so topmost means last. The tab order is a list of its own and
// does not change.
void TWinControl::SetZOrder(bool TopMost) {
  if (Parent()) {
    auto& list = Parent()->winControls_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
      list.erase(it);
      if (TopMost)
        list.push_back(this);
      else
        list.insert(list.begin(), this);
    }
  }
  if (handle_)
    SetWindowPos(handle_, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Finds the window this control must be placed behind: that of the next sibling in front which has
// one. With siblings A, B, C where B has no window yet, A goes behind C; the last control gets
// HWND_TOP.
HWND TWinControl::PrecedingWindow(TWinControl* Control) {
  auto it = std::find(winControls_.begin(), winControls_.end(), Control);
  if (it != winControls_.end())
    for (++it; it != winControls_.end(); ++it)
      if ((*it)->handle_) return (*it)->handle_;
  return HWND_TOP;
}

// ---------------------------------------------------------------------------
// Alignment

void TWinControl::DisableAlign() { ++alignLevel_; }

// Calls must pair with DisableAlign. Requests made in between have merely set csAlignmentNeeded,
// so any number of them ends in one alignment at the outermost call.
void TWinControl::EnableAlign() {
  --alignLevel_;
  if (alignLevel_ == 0 && ControlState().Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  if (!handle_ || ComponentState().Contains(csDestroying)) return;
  if (alignLevel_ != 0) {
    controlState_.Include(csAlignmentNeeded);
    return;
  }
  // Moving the children makes them ask for alignment again. With the level raised those requests
  // just set the mark, and no second alignment starts inside this one.
  DisableAlign();
  TLiveToken alive(this);
  try {
    TRect r = GetClientRect();
    AlignControls(AControl, r);
  } catch (...) {
    if (alive) {
      controlState_.Exclude(csAlignmentNeeded);
      EnableAlign();
    }
    throw;
  }
  // The mark left by the children's own moves is removed before EnableAlign, which would otherwise
  // start the same alignment over and over.
  controlState_.Exclude(csAlignmentNeeded);
  EnableAlign();
}

void TWinControl::AdjustClientRect(TRect& Rect) { (void)Rect; }

// Each step takes its strip from Rect and leaves the rest to the next. In a 200 by 100 area a top
// control 20 high leaves (0, 20)-(200, 100), a left one 50 wide then leaves (50, 20)-(200, 100),
// and the client control fills that.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  AdjustClientRect(Rect);
  // A handler of the control that asked may free it; the others are placed still.
  const TLiveToken asked(AControl);
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone})
    DoAlign(asked ? AControl : nullptr, a, Rect);
}

void TWinControl::DoAlign(TControl* AControl, TAlign AAlign, TRect& Rect) {
  // The controls of one alignment in the order they stack: by position, the
  // control that asked placed by the same rule.
  auto before = [AAlign](TControl* c1, TControl* c2) {
    switch (AAlign) {
      case alTop:
        return c1->Top() < c2->Top();
      case alBottom:
        return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
      case alLeft:
        return c1->Left() < c2->Left();
      case alRight:
        return c1->Left() >= c2->Left();
      default:
        return false;
    }
  };
  std::vector<TControl*> list;
  // Hidden controls take up no space, but those with alNone are placed even when hidden, so that
  // their anchors follow the parent. The control that asked goes in first and the others are
  // sorted around it.
  if (AControl && AControl->Align() == AAlign && (AAlign == alNone || AControl->Visible()))
    list.push_back(AControl);
  // A handler of one control may free another.
  std::vector<TLiveToken> alive;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c == AControl || c->Align() != AAlign || (AAlign != alNone && !c->Visible())) continue;
    // With the asking control at top 10 and others at 0 and 20, the first goes before it and the
    // second after it: a control dropped between two others ends up between them.
    std::size_t j = 0;
    while (j < list.size() && !before(c, list[j])) ++j;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
  }
  for (TControl* c : list) alive.emplace_back(c);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (alive[i]) DoPosition(list[i], AAlign, Rect);
}

// Places one control in up to two steps: first by its anchors, when they are not simply those its
// alignment implies, then by its alignment, which takes the space from Rect.
void TWinControl::DoPosition(TControl* Control, TAlign AAlign, TRect& Rect) {
  // The control moved; false when a handler freed it (its path ends, the
  // alignment of the others goes on).
  auto place = [this, Control](int ALeft, int ATop, int AWidth, int AHeight) {
    TLiveToken self(this);
    const bool placed = DeliverTo(Control, this, [&] {
      TLiveToken alive(Control);
      // Set just while SetBounds runs, to mark a move made by the parent's alignment, and taken
      // back also when it throws.
      Control->anchorMove_ = true;
      try {
        Control->SetBounds(ALeft, ATop, AWidth, AHeight);
      } catch (...) {
        if (alive) Control->anchorMove_ = false;
        throw;
      }
      if (alive) Control->anchorMove_ = false;
    });
    // SetBounds returns once its control is freed; when the handler took
    // this control too, the alignment's own path ends.
    EndPathIfFreed(self);
    return placed;
  };
  // A recorded parent size of zero means there is nothing to measure from; it would also be the
  // divisor in the proportional cases below.
  if ((AAlign == alNone || Control->Anchors() != AnchorAlign(AAlign)) &&
      Control->originalParentSize_.X != 0 && Control->originalParentSize_.Y != 0) {
    int newLeft = Control->Left(), newTop = Control->Top();
    int newWidth = Control->Width(), newHeight = Control->Height();
    TPoint parentSize = GetClientRect().BottomRight();
    const TPoint& orig = Control->originalParentSize_;
    const TPoint& rules = Control->anchorRules_;
    TAnchors a = Control->Anchors();
    // The distance to the right edge is kept. With a parent once 200 wide and a rule of 150, a
    // parent now 260 wide gives 260 - (200 - 150) = 210: the new width if the left side is
    // anchored too, else the new left.
    if (a.Contains(akRight)) {
      if (a.Contains(akLeft))
        newWidth = parentSize.X - (orig.X - rules.X);
      else
        newLeft = parentSize.X - (orig.X - rules.X);
    } else if (!a.Contains(akLeft)) {
      // Anchored to neither side, the control keeps its center in proportion. A center of 50 in
      // 200 moves to 75 in 300, so a control 20 wide gets left 65. The vertical case below works
      // alike.
      newLeft = MulDiv(rules.X, parentSize.X, orig.X) - newWidth / 2;
    }
    if (a.Contains(akBottom)) {
      if (a.Contains(akTop))
        newHeight = parentSize.Y - (orig.Y - rules.Y);
      else
        newTop = parentSize.Y - (orig.Y - rules.Y);
    } else if (!a.Contains(akTop)) {
      newTop = MulDiv(rules.Y, parentSize.Y, orig.Y) - newHeight / 2;
    }
    if (!place(newLeft, newTop, newWidth, newHeight)) return;
  }
  if (AAlign == alNone) return;
  int newWidth = Rect.Right - Rect.Left;
  // The control keeps its own width where the alignment sets just its height or nothing, and also
  // when earlier controls have used up more than the whole width.
  if (newWidth < 0 || AAlign == alLeft || AAlign == alRight || AAlign == alCustom)
    newWidth = Control->Width();
  int newHeight = Rect.Bottom - Rect.Top;
  if (newHeight < 0 || AAlign == alTop || AAlign == alBottom || AAlign == alCustom)
    newHeight = Control->Height();
  int newLeft = Rect.Left, newTop = Rect.Top;
  switch (AAlign) {
    case alTop:
      Rect.Top += newHeight;
      break;
    case alBottom:
      // The edge moves first and is then the control's top; at the right side it is done the same
      // way.
      Rect.Bottom -= newHeight;
      newTop = Rect.Bottom;
      break;
    case alLeft:
      Rect.Left += newWidth;
      break;
    case alRight:
      Rect.Right -= newWidth;
      newLeft = Rect.Right;
      break;
    default:
      break;
  }
  if (!place(newLeft, newTop, newWidth, newHeight)) return;
  // A control that did not take the size it was given keeps its own.
  if (Control->Width() != newWidth || Control->Height() != newHeight) {
    // The strip was taken for the size asked, so the difference is given back or taken in
    // addition. A top control asked to be 20 high that became 25 moved Rect.Top to 20; subtracting
    // 20 - 25 makes it 25.
    switch (AAlign) {
      case alTop:
        Rect.Top -= newHeight - Control->Height();
        break;
      case alBottom:
        Rect.Bottom += newHeight - Control->Height();
        break;
      case alLeft:
        Rect.Left -= newWidth - Control->Width();
        break;
      case alRight:
        Rect.Right += newWidth - Control->Width();
        break;
      case alClient:
        Rect.Right += newWidth - Control->Width();
        Rect.Bottom += newHeight - Control->Height();
        break;
      default:
        break;
    }
  }
}

TRect TWinControl::GetClientRect() {
  if (!handle_) return TControl::GetClientRect();
  RECT r;
  ::GetClientRect(handle_, &r);
  return TRect(r);
}

// Asking for Handle makes the window if there is none, so this call can run creation handlers.
TPoint TWinControl::ClientOrigin() {
  POINT p{0, 0};
  ::ClientToScreen(Handle(), &p);
  return TPoint(p);
}

// With a normal window the object's own bounds are not written here: the window is moved and
// UpdateBounds copies the result from its messages. The stored bounds are therefore those the
// window really took.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  RunStep(this, [&] {
    if (!CheckNewSize(AWidth, AHeight)) return;
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    TLiveToken alive(this);
    if (handle_ && !IsIconic(handle_)) {
      // WM_SIZE and WM_MOVE bring the new bounds back, then realign and resize.
      SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
      EndPathIfFreed(alive);
    } else {
      // Without a window there are no messages to bring the bounds back. For a minimized window
      // they become the restored position, matching what UpdateBounds reads.
      UpdateBoundsRect(TRect(ALeft, ATop, ALeft + AWidth, ATop + AHeight));
      if (handle_) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof(wp);
        GetWindowPlacement(handle_, &wp);
        wp.rcNormalPosition = RECT{ALeft, ATop, ALeft + AWidth, ATop + AHeight};
        SetWindowPlacement(handle_, &wp);
        EndPathIfFreed(alive);
      }
    }
    UpdateAnchorRules();
    RequestAlign();
  });
}

void TWinControl::WMSize(TWMSize& Message) {
  // The bounds are taken first, so the window's own procedure, the alignment and the resize
  // handler all see the new size.
  UpdateBounds();
  DefaultHandler(Message);
  Realign();
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMMove(TWMMove& Message) {
  DefaultHandler(Message);
  UpdateBounds();
}

void TWinControl::WMWindowPosChanged(TWMWindowPosChanged& Message) {
  TControl::WMWindowPosChanged(Message);
}

// ---------------------------------------------------------------------------
// Focus and tab order

void TWinControl::SetTabStop(bool Value) {
  if (tabStop_ == Value) return;
  tabStop_ = Value;
  if (handle_) {
    // A live window carries its tab stop as a style bit; without a window CreateParams sets it
    // later from tabStop_.
    LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
    SetWindowLongPtrA(handle_, GWL_STYLE, Value ? style | WS_TABSTOP : style & ~WS_TABSTOP);
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

// The order is the position in the parent's tab list, so it has no gaps or duplicates; -1 means no
// parent or not in its list.
int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value) { UpdateTabOrder(Value); }

void TWinControl::UpdateTabOrder(int Value) {
  if (!Parent()) return;
  auto& list = Parent()->tabList_;
  int current = TabOrder();
  if (current < 0) return;
  int count = static_cast<int>(list.size());
  // Out-of-range values go to the nearest end. In A, B, C, D moving A to 2 first gives B, C, D and
  // then B, C, A, D; the clamp also keeps the insertion valid in the shortened list.
  Value = std::clamp(Value, 0, count - 1);
  if (Value == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + Value, this);
}

// Every control from this one up to the form must be visible and enabled. The form is tested on
// its own, as the loop stops before it.
bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form || !form->Enabled() || !form->Visible()) return false;
  for (TWinControl* c = this; c && c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// The handle is tested first: without it a control with no window would equal the null answer
// given when nothing has the focus.
bool TWinControl::Focused() { return handle_ && TFocusQueryScope::FocusWindow() == handle_; }

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this))
    form->FocusControl(this);
  else if (parentWindow_)
    ::SetFocus(Handle());
  else
    ValidParentForm(this);
}

void TWinControl::RemoveFocus(bool Removing) {
  if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, Removing);
}

// Adds the whole tree below this control, each parent directly before its children and siblings in
// tab order. Nothing is filtered here; FindNextControl does that.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : tabList_) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward,
                                          bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int count = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), CurControl);
  // An unknown or null control starts so that the first step lands on the natural end: forward
  // from count - 1 to 0, backward from 0 to count - 1.
  int start = it == list.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  do {
    // Wraps at both ends: of 4 controls, 3 is followed by 0 going forward, and 0 by 3 going back.
    // The start is tested last, so the current control itself can be the answer when no other
    // fits.
    i = GoForward ? (i + 1) % count : (i == 0 ? count : i) - 1;
    TWinControl* c = list[i];
    if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this))
      return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectFirst() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return;
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  // When no control is a tab stop, the first that can take the focus will do.
  if (!c) c = FindNextControl(nullptr, true, false, false);
  if (c) form->SetActiveControl(c);
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // A search that ignores tab stops is limited to the direct children, so it moves within one
  // group and does not enter nested controls.
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
    c->SetFocus();
}

void TWinControl::DoEnter() { FireEvent(this, OnEnter); }

void TWinControl::DoExit() { FireEvent(this, OnExit); }

// ---------------------------------------------------------------------------
// Keys

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// Returns true when the key needs no further handling: the form or the event consumed it by
// setting it to 0, or a handler freed the control. Callers then must not touch the control or pass
// the message on.
bool TWinControl::DoKeyDown(TWMKey& Message) {
  TLiveToken alive(this);
  TCustomForm* form = GetParentForm(this);
  // The form's preview may already have run in CNKeyDown. Equal key data identifies the same key
  // press, so the form is not asked twice, and the key it may have changed replaces the original
  // in this separate message.
  bool previewed = previewedKey_ != 0 && previewedKeyData_ == Message.KeyData();
  if (previewed) Message.SetCharCode(previewedKey_);
  // Valid for one message; otherwise a later press with equal data would skip the form's preview.
  previewedKey_ = 0;
  if (form && form != this && form->KeyPreview() && !previewed && form->DoKeyDown(Message))
    return true;
  if (!alive) return true;
  if (!ControlStyle().Contains(csNoStdEvents)) {
    WORD key = Message.CharCode();
    KeyDown(key, KeyDataToShiftState(Message.KeyData()));
    if (!alive) return true;
    // The event may have changed the key, and the window's own procedure is to see the new one.
    Message.SetCharCode(key);
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TWMKey& Message) {
  TLiveToken alive(this);
  TCustomForm* form = GetParentForm(this);
  // Unlike for key presses down, no earlier step has shown this key to the form, so the preview is
  // always done here.
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(Message)) return true;
  if (!alive) return true;
  if (!ControlStyle().Contains(csNoStdEvents)) {
    WORD key = Message.CharCode();
    KeyUp(key, KeyDataToShiftState(Message.KeyData()));
    if (!alive) return true;
    Message.SetCharCode(key);
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TWMKey& Message) {
  TLiveToken alive(this);
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(Message)) return true;
  if (!alive) return true;
  if (!ControlStyle().Contains(csNoStdEvents)) {
    char ch = static_cast<char>(Message.CharCode());
    KeyPress(ch);
    if (!alive) return true;
    // Going through BYTE avoids sign extension: character 0xE9 is negative as a signed char and
    // would otherwise come back as 0xFFE9.
    Message.SetCharCode(static_cast<BYTE>(ch));
    if (ch == 0) return true;
  }
  return false;
}

void TWinControl::WMKeyDown(TWMKeyDown& Message) {
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyDown(TWMSysKeyDown& Message) {
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TWMKeyUp& Message) {
  if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyUp(TWMSysKeyUp& Message) {
  if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMChar(TWMChar& Message) {
  if (!DoKeyPress(Message)) DefaultHandler(Message);
}

// Looks for a shortcut in the popup menus from this control up through its parents, then in the
// form, then in the application. It also returns true when a handler freed the control, so the
// caller stops in either case.
bool TWinControl::IsMenuKey(TWMKey& Message) {
  TLiveToken alive(this);
  for (TWinControl* c = this; c; c = c->Parent()) {
    IntfPtr<IControlPopupMenu> menu;
    TComponent* popup = c->GetPopupMenu();
    if (popup && Supports(popup, menu) && menu->IsShortCutKey(Message)) return true;
    if (!alive) return true;
  }
  TCustomForm* form = GetParentForm(this);
  if (form && form->IsShortCut(Message)) return true;
  if (!alive) return true;
  return Application &&
         Application->SendAppMessage(CM_APPKEYDOWN, Message.WParam, Message.LParam) != 0;
}

// The base of the key pipeline (see TApplication::IsKeyMsg): key preview,
// shortcuts, then the dialog keys the control does not want itself.
void TWinControl::CNKeyDown(TWMKeyDown& Message) {
  // Assumes the key is consumed, so each early return below means "do not pass it on"; just the
  // end of the method sets 0.
  Message.Result = 1;
  TLiveToken alive(this);
  TCustomForm* form = GetParentForm(this);
  // Read before any handler runs, so that it matches the WM_KEYDOWN that follows and DoKeyDown can
  // recognize it.
  LONG keyData = Message.KeyData();
  bool previewed = PreviewKey(form, Message);
  if (!alive || Message.CharCode() == 0) return;
  if (IsMenuKey(Message) || !alive) return;
  if (Perform(CM_CHILDKEY, Message.CharCode(), reinterpret_cast<LPARAM>(this)) != 0 || !alive)
    return;
  // The mask is the dialog code bit by which a control claims this kind of key. It stays 0 for
  // ordinary keys, which skip the form's dialog handling.
  LRESULT mask = 0;
  switch (Message.CharCode()) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
  }
  // The form gets the key as a dialog key if the control claims it in neither way. A control
  // answering DLGC_WANTTAB, for example, keeps Tab, and the focus does not move.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, Message.CharCode(), Message.KeyData()) == 0 &&
      (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0 && form &&
      form->Perform(CM_DIALOGKEY, Message.CharCode(), Message.KeyData()) != 0)
    return;
  if (!alive) return;
  Message.Result = 0;
  KeyGoesOn(previewed, Message.CharCode(), keyData);
}

void TWinControl::CNSysKeyDown(TWMKeyDown& Message) {
  Message.Result = 1;
  TLiveToken alive(this);
  TCustomForm* form = GetParentForm(this);
  LONG keyData = Message.KeyData();
  bool previewed = PreviewKey(form, Message);
  if (!alive || Message.CharCode() == 0) return;
  if (IsMenuKey(Message) || !alive) return;
  if (Perform(CM_CHILDKEY, Message.CharCode(), reinterpret_cast<LPARAM>(this)) != 0 || !alive)
    return;
  // Keys pressed with Alt are all offered to the form as dialog keys; the control is not asked
  // first whether it wants them.
  if (form && form->Perform(CM_DIALOGKEY, Message.CharCode(), Message.KeyData()) != 0) return;
  if (!alive) return;
  Message.Result = 0;
  KeyGoesOn(previewed, Message.CharCode(), keyData);
}

// The result says whether the form saw the key, not whether it used it; a used key shows as
// character code 0. The old preview is forgotten first, so it cannot be taken for this one.
bool TWinControl::PreviewKey(TCustomForm* Form, TWMKey& Message) {
  previewedKey_ = 0;
  if (!Form || Form == this || !Form->KeyPreview()) return false;
  // The form's OnKeyDown consumes the key by setting it to 0.
  if (Form->DoKeyDown(Message)) Message.SetCharCode(0);
  return true;
}

void TWinControl::KeyGoesOn(bool Previewed, WORD Key, LONG KeyData) {
  // WM_KEYDOWN follows: the form's preview has seen (and may have changed) the key.
  previewedKey_ = Previewed ? Key : 0;
  previewedKeyData_ = KeyData;
}

void TWinControl::CNKeyUp(TWMKeyUp& Message) {
  switch (Message.CharCode()) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      // For these dialog keys a control that wants them answers non-zero and the release ends
      // here; other releases go on as usual.
      Message.Result = Perform(CM_WANTSPECIALKEY, Message.CharCode(), Message.KeyData());
      break;
    default:
      Message.Result = 0;
  }
}

void TWinControl::CNChar(TWMChar& Message) {
  Message.Result = 1;
  TCustomForm* form = GetParentForm(this);
  // A control that takes characters, such as an edit, keeps them. For the others the form offers
  // the character as a dialog character first, and a non-zero answer consumes it.
  if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0 && form &&
      form->Perform(CM_DIALOGCHAR, Message.CharCode(), Message.KeyData()) != 0)
    return;
  Message.Result = 0;
}

void TWinControl::CNSysChar(TWMChar& Message) {
  Message.Result = 0;
  // Alt+Space is left to the system, which opens the window menu with it.
  if (Message.CharCode() == VK_SPACE) return;
  if (TCustomForm* form = GetParentForm(this))
    Message.Result = form->Perform(CM_DIALOGCHAR, Message.CharCode(), Message.KeyData());
}

// ---------------------------------------------------------------------------
// Actions

TClass TWinControl::GetActionLinkClass() { return &TWinControlActionLink::StaticClass(); }

void TWinControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  TControl::ActionChange(Sender, CheckDefaults);
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  // With CheckDefaults set, a help context already given to the control is kept and just an unset
  // one (0) is taken from the action.
  if (action && (!CheckDefaults || HelpContext() == 0)) SetHelpContext(action->HelpContext());
}
