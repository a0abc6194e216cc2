// The middle-button panning: the mark window, the 20 ms thread timer and the
// private message loop that owns the mouse until the user ends it.
#include "ktTreeListPanning.h"

#include <algorithm>
#include <cstdlib>

#include "Forms.h"

namespace kt {

namespace {

constexpr UINT kPanInterval = 20;
// Tick divides by 13 minus the speed, so this bound keeps the divisor at 1 or more; raising it to
// 13 would divide by zero.
constexpr int kMaxSpeed = 12;
const char kMarkClass[] = "ktTreeListPanningMark";

// The mark draws itself when shown; the loop only validates its paints.
LRESULT CALLBACK MarkProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_ERASEBKGND:
      // Claiming the background is erased keeps the system from wiping the picture that the
      // constructor draws once.
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      return DefWindowProcA(Wnd, Msg, WParam, LParam);
  }
}

// The class stays registered after the first panning, so later calls stop at the lookup. A failed
// registration is not reported here; it surfaces when CreateWindowExA fails in the constructor.
void RegisterMarkClass() {
  WNDCLASSA existing{};
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (GetClassInfoA(instance, kMarkClass, &existing)) return;
  WNDCLASSA cls{};
  cls.lpfnWndProc = MarkProc;
  cls.hInstance = instance;
  cls.lpszClassName = kMarkClass;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&cls);
}

// WM_MBUTTONUP is left out because Handle decides on it by whether the mouse has moved.
bool IsMouseButtonMessage(UINT Msg) {
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

}  // namespace

TktPanMotion ktPanMotion(const TPoint& Start, const TPoint& Point, const TPoint& MarkSize,
                         bool Horz, bool Vert, const TPoint& Screen) {
  TktPanMotion m;
  // The still area is the mark's own rectangle. Adding the full size to the left edge keeps odd
  // sizes exact: start 100 and width 33 give 84 to 117.
  TRect still(Start.X - MarkSize.X / 2, Start.Y - MarkSize.Y / 2,
              Start.X - MarkSize.X / 2 + MarkSize.X, Start.Y - MarkSize.Y / 2 + MarkSize.Y);
  // An axis without a scroll bar gets a still area as long as the screen, so movement along that
  // axis alone starts no scrolling.
  if (!Horz) {
    still.Left = 0;
    still.Right = Screen.X;
  }
  if (!Vert) {
    still.Top = 0;
    still.Bottom = Screen.Y;
  }
  if (still.Contains(Point)) return m;
  m.Moved = true;
  const int dx = Point.X - Start.X, dy = Point.Y - Start.Y;
  int distance = 0;
  // With both bars the longer distance wins and a tie goes to the vertical; with one bar its axis
  // is taken whatever the other distance is.
  if (!Horz || (Vert && std::abs(dy) >= std::abs(dx))) {
    m.Direction = dy < 0 ? pdUp : pdDown;
    distance = std::abs(dy);
  } else {
    m.Direction = dx < 0 ? pdLeft : pdRight;
    distance = std::abs(dx);
  }
  // One step faster for each 5 pixels beyond half the mark's width: with a width of 32 and a
  // distance of 50, (50 - 16) / 5 + 1 gives 7.
  m.Speed = std::clamp<int>((distance - MarkSize.X / 2) / 5 + 1, 1, kMaxSpeed);
  return m;
}

TCursor ktPanCursor(TktPanDirection Direction, bool Horz, bool Vert) {
  switch (Direction) {
    case pdLeft:
      return crktPanLeft;
    case pdUp:
      return crktPanUp;
    case pdRight:
      return crktPanRight;
    case pdDown:
      return crktPanDown;
    default:
      return Horz && Vert ? crktPanBoth : Horz ? crktPanHorz : crktPanVert;
  }
}

TktTreeListPanning::TktTreeListPanning(TCustomktTreeList* Tree, const TPoint& ScreenPoint)
    : tree_(Tree), alive_(Tree), start_(ScreenPoint) {
  const LONG style = GetWindowLongA(tree_->Handle(), GWL_STYLE);
  horz_ = (style & WS_HSCROLL) != 0;
  vert_ = (style & WS_VSCROLL) != 0;
  // Loaded before the window exists because its size sets the window's size; a failed load also
  // leaves no window behind.
  bitmap_ = MakeOwned<TBitmap>();
  bitmap_->LoadFromResourceName(GetModuleHandleA(nullptr), horz_ && vert_
                                                               ? "KTGRID_FULLSCROLLBITMAP"
                                                           : horz_ ? "KTGRID_HORSCROLLBITMAP"
                                                                   : "KTGRID_VERSCROLLBITMAP");
  size_ = TPoint(bitmap_->Width(), bitmap_->Height());
  RegisterMarkClass();
  mark_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMarkClass, "",
                          WS_POPUP, start_.X - size_.X / 2, start_.Y - size_.Y / 2, size_.X,
                          size_.Y, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // Throwing from a constructor skips the destructor, so this comes before the cursor is changed.
  if (!mark_) RaiseLastOSError();
  // The window owns this region from here on, so it is not deleted, and the frame below needs a
  // region of its own.
  SetWindowRgn(mark_, CreateEllipticRgn(0, 0, size_.X + 1, size_.Y + 1), FALSE);
  SetWindowPos(mark_, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The mark with a frame in the window-text colour along its ellipse.
  HDC dc = GetDC(mark_);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap_->Handle());
  BitBlt(dc, 0, 0, size_.X, size_.Y, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  HRGN frame = CreateEllipticRgn(0, 0, size_.X + 1, size_.Y + 1);
  FrameRgn(dc, frame, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
  DeleteObject(frame);
  ReleaseDC(mark_, dc);
  ValidateRect(mark_, nullptr);
  savedCursor_ = Screen->Cursor();
  Screen->SetCursor(ktPanCursor(pdNone, horz_, vert_));
}

TktTreeListPanning::~TktTreeListPanning() { Finish(); }

// Runs at the end of Run and again from the destructor; the flag, set before anything else, makes
// the second call or a nested one do nothing. The tree is touched only while alive_ holds, but the
// timer, mark and cursor are restored even when the control is gone.
void TktTreeListPanning::Finish() {
  if (finished_) return;
  finished_ = true;
  if (alive_ && tree_->HandleAllocated() && GetCapture() == tree_->WindowHandle()) ReleaseCapture();
  if (timer_) KillTimer(nullptr, timer_);
  if (mark_) DestroyWindow(mark_);
  Screen->SetCursor(savedCursor_);
}

void TktTreeListPanning::MouseMoved(const TPoint& ScreenPoint) {
  const TktPanMotion m =
      ktPanMotion(start_, ScreenPoint, size_, horz_, vert_,
                  TPoint(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  // Once moved, the mouse stays moved: a release then ends the panning.
  const bool moved = motion_.Moved || m.Moved;
  // The cursor is set only when the direction changes, not on each mouse message.
  if (m.Direction != motion_.Direction) Screen->SetCursor(ktPanCursor(m.Direction, horz_, vert_));
  motion_ = m;
  motion_.Moved = moved;
}

void TktTreeListPanning::Tick() {
  ++counter_;
  if (motion_.Direction == pdNone || motion_.Speed <= 0) return;
  // Speed 7 scrolls on every 6th tick, about 120 ms apart; speed 1 on every 12th, about 240 ms;
  // speed 12 on each tick.
  if (counter_ % static_cast<unsigned>(13 - motion_.Speed) != 0) return;
  const bool vertical = motion_.Direction == pdUp || motion_.Direction == pdDown;
  const bool back = motion_.Direction == pdUp || motion_.Direction == pdLeft;
  // The line codes have the same values for both axes, so one pair serves both messages. The call
  // is synchronous: the scrolling is done before Tick returns.
  SendMessageA(tree_->Handle(), vertical ? WM_VSCROLL : WM_HSCROLL, back ? SB_LINEUP : SB_LINEDOWN,
               0);
}

bool TktTreeListPanning::Handle(MSG& Msg) {
  switch (Msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return Msg.wParam != VK_ESCAPE;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      return true;
    case WM_TIMER:
      // A thread timer's message has no window; timers that belong to windows go on to the normal
      // dispatch.
      if (!Msg.hwnd && Msg.wParam == timer_) {
        Tick();
        return true;
      }
      break;
    case WM_MOUSEMOVE: {
      // The coordinates are signed, since under capture the mouse can be left of or above the
      // client area.
      POINT p{static_cast<short>(LOWORD(Msg.lParam)), static_cast<short>(HIWORD(Msg.lParam))};
      if (Msg.hwnd) ClientToScreen(Msg.hwnd, &p);
      MouseMoved(TPoint(p.x, p.y));
      return true;
    }
    case WM_MBUTTONUP:
      // A click without moving keeps panning until the next click.
      return !motion_.Moved;
    case WM_PAINT:
      if (Msg.hwnd == mark_) {
        ValidateRect(mark_, nullptr);
        return true;
      }
      break;
    default:
      // The press that ends the panning is dropped, not dispatched, so it does not also act on
      // what lies under it.
      if (IsMouseButtonMessage(Msg.message)) return false;
      break;
  }
  TranslateMessage(&Msg);
  DispatchMessageA(&Msg);
  return true;
}

void TktTreeListPanning::Run() {
  HWND wnd = tree_->Handle();
  // Without a window the system ignores the passed id and returns a new one, which Handle compares
  // and Finish kills.
  timer_ = SetTimer(nullptr, 0, kPanInterval, nullptr);
  SetCapture(wnd);
  try {
    MSG msg;
    // Tested again after each message. The timer keeps GetMessageA from blocking for long, so a
    // lost capture or a destroyed control is noticed within about one tick.
    while (alive_ && tree_->HandleAllocated() && GetCapture() == tree_->WindowHandle()) {
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got == 0) {
        // A quit ends the panning and goes on to the outer loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (got < 0 || !Handle(msg)) break;
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void ktTreeListPan(TCustomktTreeList* Tree, const TPoint& ScreenPoint) {
  TktTreeListPanning panning(Tree, ScreenPoint);
  panning.Run();
}

}  // namespace kt
