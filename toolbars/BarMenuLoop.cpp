// The menu loop and the done actions carried out after it.
#include "BarMenuLoop.h"

#include <windowsx.h>

#include <vector>

#include "BarAccessibility.h"
#include "BarCommon.h"
#include "BarItemViewer.h"
#include "BarPopupWindow.h"
#include "Forms.h"
#include "UIService.h"

namespace {

// The keyboard's F1 notification, sent along with the key.
constexpr UINT kKeyF1Message = 77;
// Listed in the loop's first group of cases, where it is taken off the queue and dropped.
constexpr UINT kSysTimerMessage = 0x118;

// The root and the popups opened from it, root first.
std::vector<TBarView*> OpenPath(TBarView* Root) {
  // The result is a snapshot and holds at least Root when Root is not null. A popup opened or
  // closed while a caller walks it does not change the vector.
  std::vector<TBarView*> path;
  for (TBarView* v = Root; v; v = v->OpenedSubView()) path.push_back(v);
  return path;
}

// Root must not be null: an empty path has no last element to return.
TBarView* DeepestView(TBarView* Root) { return OpenPath(Root).back(); }

// Every view from the deepest up to the root follows the mouse at P; while a
// view holds the mouse pressed, only that one does.
void UpdateAllSelections(TBarView* Root, const TPoint& P, bool AllowNewSelection) {
  const std::vector<TBarView*> path = OpenPath(Root);
  TBarView* captured = nullptr;
  // Searched from the deepest view up, so if two views report a capture, the deeper one wins.
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if ((*it)->Capture()) {
      captured = *it;
      break;
    }
  if (captured) {
    captured->TrackHoverAt(&P, AllowNewSelection);
    return;
  }
  // From the deepest view up: a view closes only popups below it, which have
  // been reached already.
  for (auto it = path.rbegin(); it != path.rend(); ++it) (*it)->TrackHoverAt(&P, AllowNewSelection);
}

// The viewer mouse messages go to: the selected viewer of the view holding
// the mouse pressed, else of the first view the mouse is over its selection;
// none when the mouse is over a view without that. Found is that view.
TBarItemViewer* CaptureViewer(TBarView* Root, TBarView*& Found) {
  // A view with the mouse captured takes precedence wherever the mouse is, so a drag that leaves
  // its rectangle still reaches its viewer. The result can be null with Found set, when that view
  // has no selection; WM_LBUTTONUP relies on telling this from a null Found.
  for (TBarView* v = Root; v; v = v->OpenedSubView())
    if (v->Capture()) {
      Found = v;
      return v->Selected();
    }
  for (TBarView* v = Root; v; v = v->OpenedSubView()) {
    if (v->HoverSelected()) {
      Found = v;
      return v->Selected();
    }
    // The mouse is inside this view but on nothing selected. Stopping here keeps the message from
    // views further down the path.
    if (v->State().Contains(vcMouseInside)) {
      Found = v;
      return nullptr;
    }
  }
  Found = nullptr;
  return nullptr;
}

// P (screen) relative to the viewer's rectangle.
TPoint ViewerPoint(TBarItemViewer* Viewer, const TPoint& P) {
  // Bounds are in the window's client coordinates, so the point is converted first. With client
  // point (52, 10) and a viewer whose Left is 40 and Top is 2, the result is (12, 8).
  TWinControl* window = Viewer->View()->Window();
  TPoint p = window ? window->ScreenToClient(P) : P;
  const TRect r = Viewer->Bounds();
  return TPoint(p.X - r.Left, p.Y - r.Top);
}

// The screen point of a mouse message.
TPoint MessageScreenPoint(const MSG& Msg) {
  // WM_MOUSEWHEEL carries screen coordinates, while the other mouse messages carry client
  // coordinates of their window. The GET_X/Y_LPARAM macros keep the sign, which matters on
  // monitors left of or above the primary one.
  if (Msg.message == WM_MOUSEWHEEL)
    return TPoint(GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam));
  // Without a window there is nothing to convert from, so the position stored with the message is
  // used.
  if (!Msg.hwnd) return TPoint(Msg.pt.x, Msg.pt.y);
  POINT p{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
  ClientToScreen(Msg.hwnd, &p);
  return TPoint(p.x, p.y);
}

// GetKeyState gives the state as of the last message taken from the queue, not the physical button
// now, so it matches the message being handled. The high bit makes the value negative while the
// button is down.
bool LeftButtonDown() { return GetKeyState(VK_LBUTTON) < 0; }

void CancelAppHint() {
  if (Application) Application->CancelHint();
}

void SetAppHint(const AnsiString& Hint) {
  if (Application) Application->SetHint(Hint);
}

// The hint of the selected viewer of the deepest view at the last mouse
// position: shown when the view asks for hints, cancelled otherwise.
void UpdateHint(TBarView* Root, const TPoint& LastPos) {
  // Selections follow the mouse before the deepest view is looked up, because tracking can close
  // popups and so change which view is deepest.
  UpdateAllSelections(Root, LastPos, true);
  TBarView* deepest = DeepestView(Root);
  TBarItemViewer* selected = deepest->Selected();
  bool captured = false;
  for (TBarView* v = Root; v; v = v->OpenedSubView()) captured = captured || v->Capture();
  TWinControl* window = deepest->Window();
  if (selected && window && window->HandleAllocated() &&
      (deepest->Style().Contains(vtHintsAlways) ||
       selected->Item()->EffectiveOptions().Contains(kboShowHint)) &&
      !captured) {
    window->Update();
    const TPoint p = window->ScreenToClient(LastPos);
    TMessage message;
    message.Msg = WM_MOUSEMOVE;
    // The loop takes the real mouse messages itself, so a move message is built for the hint code.
    // Each coordinate is cut to 16 bits; -3 becomes 0xFFFD, which reads back as -3 when taken as
    // signed.
    message.LParam = MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y));
    if (Application) Application->HintMouseMessage(window, message);
  } else {
    CancelAppHint();
  }
}

// The cursor the viewer under the mouse asks for, or the arrow.
void UpdateCursor(TBarView* Root, const TPoint& LastPos) {
  // The viewer may leave this null, and there may be no viewer at all; both cases end in the
  // arrow.
  HCURSOR cursor = nullptr;
  TBarView* found = nullptr;
  if (TBarItemViewer* viewer = CaptureViewer(Root, found))
    viewer->GetCursor(ViewerPoint(viewer, LastPos), cursor);
  SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
}

// The long hint of the selected item of the deepest view with a selection.
AnsiString SelectedLongHint(TBarView* Root) {
  // Walking from the root down and overwriting leaves the deepest selection. A popup just opened
  // with nothing selected therefore still shows the hint of the item above it.
  TBarItemViewer* selected = nullptr;
  for (TBarView* v = Root; v; v = v->OpenedSubView())
    if (v->Selected()) selected = v->Selected();
  return selected ? GetLongHint(selected->Item()->Hint()) : AnsiString();
}

// A press at P the loop leaves to the window under the mouse.
bool PressEndsLoop(TBarView* Root, const MSG& Msg, const TPoint& P) {
  // Returns false for a press on a popup that belongs to Root's tree. On Root's own window the
  // press must also be in the client area, and a left press must hit a selected item without
  // itPassesClicks. A right press there stays with the loop, which drops it.
  TControl* control = FindDragTarget(P, true);
  auto* popup = dynamic_cast<TBarPopupWindow*>(control);
  if (popup && popup->View() && Root->IsAncestorOf(popup->View())) return false;
  TWinControl* window = Root->Window();
  if (Root->IsPopup() || !window || control != window) return true;
  if (!window->ClientRect().Contains(window->ScreenToClient(P))) return true;
  if (Msg.message == WM_LBUTTONDOWN || Msg.message == WM_LBUTTONDBLCLK) {
    // The selection may date from the keyboard or an earlier mouse position, so it is brought to P
    // before it is tested.
    UpdateAllSelections(Root, P, true);
    TBarItemViewer* selected = Root->Selected();
    if (!selected || !Root->HoverSelected() ||
        selected->Item()->ItemTraits().Contains(itPassesClicks))
      return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// TBarModalHandler

TBarModalHandler::TBarModalHandler(HWND Wnd) {
  // Creating the handler already takes the mouse capture, so it must be destroyed for the capture
  // to be given back. Without a window from the caller, a hidden one is made to hold the capture,
  // and createdWnd_ records that it has to be freed.
  lastPos_ = CurrentMessagePos();
  wnd_ = Wnd;
  if (!wnd_) {
    wnd_ = AllocateHWnd(TWndMethod(this, &TBarModalHandler::HiddenWndProc));
    createdWnd_ = true;
  }
  SetCapture(wnd_);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  NotifyWinEventIfAvailable(kEventSystemMenuStart, wnd_, kObjIdClient, 0);
  inited_ = true;
}

TBarModalHandler::~TBarModalHandler() {
  // Capture is released only if it is still ours; another window may have taken it, which is one
  // way the loop ends. The menu-end event names wnd_, so it is sent before the hidden window goes.
  if (wnd_ && GetCapture() == wnd_) ReleaseCapture();
  if (inited_) NotifyWinEventIfAvailable(kEventSystemMenuEnd, wnd_, kObjIdClient, 0);
  if (createdWnd_) DeallocateHWnd(wnd_);
}

void TBarModalHandler::HiddenWndProc(TMessage& Message) {
  Message.Result = DefWindowProcA(wnd_, Message.Msg, Message.WParam, Message.LParam);
}

// Runs until a done action is set, the capture is lost, a press or release falls outside the
// menus, or WM_QUIT arrives. It only records what was chosen; RunMenuLoop carries it out
// afterwards. RootView must outlive the call, since the cleanup still uses it.
void TBarModalHandler::Loop(TBarView* RootView, bool FromMouse, bool RunSelected, bool NoPriority) {
  TBarView* root = RootView;
  root->ClearDoneAction();
  root->EnsureLayout();
  root->SetModalHandle(wnd_);
  bool mouseDownOnMenu = false;

  // Leaves the loop by every path, the message queue free of the characters
  // the loop's keys produced.
  struct TCleanup {
    TBarView* root;
    ~TCleanup() {
      root->CancelCapture();
      root->SetModalHandle(nullptr);
      SetAppHint(AnsiString());
      DiscardMessages(WM_CHAR, WM_DEADCHAR);
      DiscardMessages(WM_SYSCHAR, WM_SYSDEADCHAR);
      DiscardMessages(kKeyF1Message, kKeyF1Message);
    }
  } cleanup{root};

  auto done = [root] { return root->DoneAction() != drNone; };

  // The button is already down when the loop starts this way, so the press is passed on here by
  // hand. The flag is then cleared, so the release of this first press reaches MouseUp with false,
  // whatever MouseDown stored.
  if (FromMouse) {
    if (TBarItemViewer* selected = root->Selected()) {
      const TPoint p = ViewerPoint(selected, CurrentMessagePos());
      selected->MouseDown(TShiftState(), p.X, p.Y, mouseDownOnMenu);
    }
    if (done()) return;
    mouseDownOnMenu = false;
  } else if (RunSelected) {
    root->RunSelected(!NoPriority);
    if (done()) return;
  }

  // WaitMessage wakes only for input that is new since the queue was last looked at. The first
  // pass skips it, or messages already waiting could sit there until the next input.
  bool firstPass = true;
  // Holding the capture is the condition for staying in the loop: when another window takes it,
  // the loop ends with no done action set here.
  while (GetCapture() == wnd_) {
    if (!firstPass) WaitMessage();
    firstPass = false;
    MSG msg;
    // Messages are looked at without being removed first, so that WM_QUIT and presses meant for
    // other windows can be left in the queue.
    while (GetCapture() == wnd_ && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (msg.message == WM_QUIT) {
        // The application is ending: the quit stays queued for its own loop.
        PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
          msg.message == WM_LBUTTONDBLCLK) {
        // Checked before the press is taken, so that a press outside the
        // menus still reaches the window under the mouse.
        if (PressEndsLoop(root, msg, MessageScreenPoint(msg))) return;
      }
      // Removes the message just examined. If it has gone in the meantime, the queue is simply
      // looked at again.
      if (!PeekMessageA(&msg, nullptr, msg.message, msg.message, PM_REMOVE)) continue;

      switch (msg.message) {
        case kKeyF1Message:
        case WM_CONTEXTMENU:
        case kSysTimerMessage:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
          break;

        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
          CancelAppHint();
          WORD key = static_cast<WORD>(msg.wParam);
          // An input method replaces the key code with VK_PROCESSKEY. ImmGetVirtualKey recovers
          // the real key, and works only before TranslateMessage is called for the message.
          if (key == VK_PROCESSKEY) key = static_cast<WORD>(ImmGetVirtualKey(msg.hwnd));
          // Keys are ignored while the left button is held, so they cannot move the selection
          // during a press; F1 still gets through.
          if (LeftButtonDown() && key != VK_F1) break;
          const TShiftState shift = KeyDataToShiftState(static_cast<LONG>(msg.lParam));
          TBarView* deepest = DeepestView(root);
          if (TBarItemViewer* selected = deepest->Selected()) {
            // The viewer's handler may destroy the view. The token tells, and the view is then not
            // touched again.
            TLiveToken alive(deepest);
            selected->KeyDown(key, shift);
            if (!alive) break;
          }
          // A handler that uses up the key sets it to 0. The viewer has the first chance, then the
          // view, and a key neither took is translated below.
          if (key != 0) deepest->KeyDown(key, shift);
          if (done()) return;
          if (key != 0) {
            // The recovered key replaces the one in the message, so the WM_CHAR that
            // TranslateMessage queues fits it. That character comes back through this loop and is
            // matched as an accelerator. A done action returns before this point.
            msg.wParam = key;
            TranslateMessage(&msg);
          }
          break;
        }

        case WM_CHAR:
        case WM_SYSCHAR: {
          CancelAppHint();
          if (LeftButtonDown()) break;
          const char ch = static_cast<char>(msg.wParam);
          TBarView* deepest = DeepestView(root);
          bool isOnly = false;
          // An accelerator with a single match selects and runs it. With several matches the item
          // is only selected, leaving the choice to the user. Selecting may destroy the view,
          // hence the token checked before each further call.
          if (TBarItemViewer* match =
                  deepest->NextEligibleForAccel(deepest->Selected(), ch, false, isOnly)) {
            TLiveToken alive(deepest);
            deepest->Select(match, false);
            if (alive) deepest->BringSelectedIntoView();
            if (alive && isOnly) deepest->RunSelected(true);
          } else if ((ch == ' ' || ch == '-') && root->IsToolbar() && deepest == root &&
                     GetActiveWindow()) {
            // Space or minus on a toolbar with no popup open is passed on as a system menu key. It
            // ends the loop with drSystemMenu, which RunMenuLoop turns into SC_KEYMENU.
            root->FinishLoopWithSystemMenu(GetActiveWindow(), ch);
          } else {
            UIService()->Beep(0);
          }
          break;
        }

        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
          CancelAppHint();
          break;

        case WM_TIMER: {
          auto* popup = dynamic_cast<TBarPopupWindow*>(FindControl(msg.hwnd));
          // Timer ids of a popup run from kBarTimerBase to kBarTimerBase + tmScrollDown, and the
          // offset is the timer kind. Other timers are dispatched as usual, so the rest of the
          // program's timers keep running during the loop.
          if (popup && msg.wParam >= kBarTimerBase && msg.wParam <= kBarTimerBase + tmScrollDown) {
            if (TBarView* view = popup->View())
              view->TimerExpired(static_cast<TBarTimerKind>(msg.wParam - kBarTimerBase));
          } else {
            DispatchMessageA(&msg);
          }
          break;
        }

        case WM_MOUSEMOVE: {
          const TPoint p = MessageScreenPoint(msg);
          // Windows also sends WM_MOUSEMOVE when the mouse has not moved, for instance when a
          // window appears under it. Without this test such a message would override a selection
          // made with the keyboard.
          if (p != lastPos_) {
            lastPos_ = p;
            UpdateHint(root, lastPos_);
          }
          TBarView* found = nullptr;
          if (TBarItemViewer* viewer = CaptureViewer(root, found)) {
            const TPoint v = ViewerPoint(viewer, p);
            viewer->MouseMove(v.X, v.Y);
          }
          break;
        }

        case WM_MOUSEWHEEL: {
          TBarView* found = nullptr;
          if (TBarItemViewer* viewer = CaptureViewer(root, found)) {
            const TPoint v = ViewerPoint(viewer, MessageScreenPoint(msg));
            viewer->MouseWheel(GET_WHEEL_DELTA_WPARAM(msg.wParam), v.X, v.Y);
          }
          break;
        }

        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
          CancelAppHint();
          mouseDownOnMenu = false;
          TViewConditions state = root->State();
          // The permission to ignore a release belongs to an earlier press, so a new press
          // withdraws it.
          state.Exclude(vcSkipMouseUp);
          root->SetState(state);
          const TPoint p = MessageScreenPoint(msg);
          // The item under the mouse must be selected first, because CaptureViewer finds a viewer
          // only through the selection.
          UpdateAllSelections(root, p, true);
          TBarView* found = nullptr;
          if (TBarItemViewer* viewer = CaptureViewer(root, found)) {
            TShiftState shift;
            if (msg.message == WM_LBUTTONDBLCLK) shift.Include(ssDouble);
            const TPoint v = ViewerPoint(viewer, p);
            viewer->MouseDown(shift, v.X, v.Y, mouseDownOnMenu);
          }
          lastPos_ = CurrentMessagePos();
          break;
        }

        case WM_LBUTTONUP: {
          const TPoint p = MessageScreenPoint(msg);
          // False here: a release updates the tracking without allowing a new selection.
          UpdateAllSelections(root, p, false);
          TBarView* found = nullptr;
          if (TBarItemViewer* viewer = CaptureViewer(root, found)) {
            const TPoint v = ViewerPoint(viewer, p);
            viewer->MouseUp(v.X, v.Y, mouseDownOnMenu);
          } else if (found && (found->IsPopup() || found != root)) {
            // A release over a menu's empty part or a separator: nothing.
          } else if (root->State().Contains(vcSkipMouseUp)) {
            // This one release is forgiven and the loop goes on; the next one in the same place
            // ends it.
            TViewConditions state = root->State();
            state.Exclude(vcSkipMouseUp);
            root->SetState(state);
          } else {
            // Released away from the popups with no viewer to take it: the loop ends without a
            // command.
            return;
          }
          break;
        }

        default:
          DispatchMessageA(&msg);
          break;
      }

      if (done()) return;
      // Hover and hint are worked out again from the current position, although no mouse move has
      // arrived.
      if (root->MousePositionStale()) {
        root->SetMousePositionStale(false);
        lastPos_ = CurrentMessagePos();
        UpdateHint(root, lastPos_);
      }
      // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor is set by hand
      // after each message.
      UpdateCursor(root, lastPos_);
      SetAppHint(SelectedLongHint(root));
    }
  }
}

// ---------------------------------------------------------------------------
// TBarView::RunMenuLoop

void TBarView::RunMenuLoop(TLoopStart Options) {
  // Guards against a nested start: a second handler would take over the capture and clear the done
  // action of the loop already running.
  if (state_.Contains(vcInLoop)) return;
  HWND wnd = window_ ? window_->Handle() : nullptr;
  TBarModalHandler* handler = Create<TBarModalHandler>(wnd);
  // The other conditions start afresh for each loop; only the shown cues carry over, so they do
  // not vanish when the loop starts.
  const bool cues = state_.Contains(vcCuesShown);
  state_ = TViewConditions();
  if (cues) state_.Include(vcCuesShown);
  state_.Include(vcInLoop);

  // Runs however the loop ends, an exception included.
  struct TFinally {
    // The order matters: timers stop before the popups close, so none fires for a closing popup,
    // and the handler goes last, holding the capture until the popups are closed.
    TBarView* view;
    TBarModalHandler* handler;
    ~TFinally() {
      view->state_.Exclude(vcInLoop);
      view->StopTimers();
      view->CloseSubPopups();
      // The button under the mouse stays hot.
      POINT cursor;
      if (GetCursorPos(&cursor)) {
        const TPoint p(cursor.x, cursor.y);
        view->TrackHoverAt(&p, true);
      }
      handler->Free();
    }
  };
  {
    // The inner scope makes the clean-up run before the done action below, so a command, system
    // menu or help starts with the popups closed and the capture released.
    TFinally finally{this, handler};
    if (selected_) ReportFocus();
    handler->Loop(this, Options.Contains(lsMousePress), Options.Contains(lsRunSelected),
                  Options.Contains(lsNoPriority));
  }

  SetCuesVisible(false);
  Select(nullptr, false);
  // The done action outlives the loop, as it is cleared only when the next one starts. After an
  // outside click or lost capture it is drNone and nothing is run.
  switch (DoneAction()) {
    case drClick:
      if (DoneInPopup()) PlayMenuSound("MenuCommand");
      // Posted rather than clicked directly, so the command runs after this method has returned. A
      // null item runs nothing.
      if (TBarCustomItem* item = DoneItem()) PostItemClick(item);
      break;
    case drSystemMenu:
      // Passing through BYTE avoids sign extension of characters above 127. A minus arrives as 45,
      // a space as 32.
      SendMessageA(DoneWindow(), WM_SYSCOMMAND, SC_KEYMENU, static_cast<BYTE>(DoneKey()));
      break;
    case drHelp: {
      const int context = DoneHelpContext();
      TForm* active = Screen ? Screen->ActiveForm() : nullptr;
      if (!Application) break;
      // A form with the help button in its title bar gets the context as a popup; otherwise the
      // help topic is opened.
      if (active && active->BorderIcons().Contains(biHelp))
        Application->HelpCommand(HELP_CONTEXTPOPUP, context);
      else
        Application->HelpContext(context);
      break;
    }
    case drNone:
    case drCancel:
      break;
  }
}

KL_CLASS_IMPL(TBarModalHandler)
