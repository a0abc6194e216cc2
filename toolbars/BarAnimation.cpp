/*
 * Reveals a popup window gradually, by fading it in or by sliding its picture into place.
 * BeginPopupAnimation captures the window into a memory bitmap, shows it faintly or with nothing
 * visible, and starts a worker thread. The worker does no drawing: it raises the level as time
 * passes and sends step messages, which PopupAnimationStep answers by drawing the current level.
 * Once the worker runs, the way out is EndPopupAnimation, which joins it before Finish paints the
 * whole picture and frees the bitmap and DCs.
 */
#include "BarAnimation.h"

#include <algorithm>
#include <atomic>

#include "BarCommon.h"
#include "BarInternal.h"
#include "SysUtils.h"

namespace {

using TUpdateLayeredWindow = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                           BLENDFUNCTION*, DWORD);

// Flags of the picture taken of the window: client, non-client, background
// and children.
constexpr LPARAM kCaptureFlags = PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN;
static_assert(kCaptureFlags == 0x1E);

// The one animation of the program, owned by the family's start-up unit.
// While a thread runs, the worker reads wnd, time, getCursorPos, startCursor,
// clientRect, threadSequence and stopEvent (all set before it starts) and shares only the
// atomic members with the GUI thread.
struct TAnimation {
  HWND wnd = nullptr;
  int time = 0;
  bool fade = false;
  int direction = 0;
  // The cursor query of the family's queries when the animation began.
  BOOL(WINAPI* getCursorPos)(LPPOINT) = nullptr;
  POINT startCursor{};
  RECT clientRect{};  // screen coordinates
  HDC windowDC = nullptr;
  HDC memDC = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  int width = 0;
  int height = 0;
  // How much is shown, out of 255, in multiples of 16 up to 240; Finish supplies the rest.
  std::atomic<int> level{0};
  // Set by the worker when it sends a step, cleared by the GUI thread when it
  // has taken it: at most one step waits in the queue.
  std::atomic<LONG> pending{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  // Non-null from a successful start until the join; the other functions take it as the sign that
  // an animation is running.
  HANDLE thread = nullptr;
  // Wakes the worker from its pause when a stop is requested.
  HANDLE stopEvent = nullptr;
  std::atomic<LPARAM> sequence{0};
  // The worker's own copy, stamped on its messages, so that a late message from an earlier
  // animation no longer matches sequence and is dropped.
  LPARAM threadSequence = 0;
};

TAnimation* animation = nullptr;

TUpdateLayeredWindow UpdateLayered() {
  return ProcAs<TUpdateLayeredWindow>(BarUser32Proc("UpdateLayeredWindow"));
}

void ShowLayered(TAnimation& A, int Alpha) {
  SIZE size{A.width, A.height};
  POINT source{0, 0};
  // The alpha format is 0, so one alpha applies to the whole picture and the bitmap's own alpha
  // bytes are ignored.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(Alpha), 0};
  if (TUpdateLayeredWindow update = UpdateLayered())
    update(A.wnd, nullptr, nullptr, &size, A.memDC, &source, 0, &blend, ULW_ALPHA);
}

DWORD WINAPI AnimationThread(void* Data) {
  TAnimation& a = *static_cast<TAnimation*>(Data);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  POINT lastCursor = a.startCursor;
  while (!a.stop) {
    QueryPerformanceCounter(&now);
    LONGLONG ms = (now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart;
    int elapsed = static_cast<int>(std::min<LONGLONG>(ms, 0x7FFFFFFF));
    int target = 0;
    if (!AnimationTarget(elapsed, a.time, target)) break;
    POINT cursor;
    // A resting cursor does not end the animation, even inside the window; it has to move and
    // arrive in the client area.
    if (a.getCursorPos(&cursor) && (cursor.x != lastCursor.x || cursor.y != lastCursor.y)) {
      lastCursor = cursor;
      if (PtInRect(&a.clientRect, cursor)) break;
    }
    if (target > a.level) {
      a.level = target;
      // When a step is already waiting, no second one is sent: the waiting one reads the newest
      // level when it runs.
      if (a.pending.exchange(1) == 0)
        SendNotifyMessageA(a.wnd, WM_BAR_ANIMATIONSTEP, 0, a.threadSequence);
    } else {
      int raw = MulDiv(255, elapsed, a.time);
      // Sleeps about until the next multiple of 16. With a time of 200, 55 ms elapsed and level
      // 64, raw is 70, so 10 units remain and the pause is 8 ms.
      int pause = std::max(1, MulDiv(a.level - raw + 16, a.time, 255));
      WaitForSingleObject(a.stopEvent, static_cast<DWORD>(pause));
    }
  }
  // Set before the last message, which goes out even if a step is pending, so that its handler
  // sees the end and joins this thread.
  a.finished = true;
  SendNotifyMessageA(a.wnd, WM_BAR_ANIMATIONSTEP, 0, a.threadSequence);
  return 0;
}

// Shows the whole image and lets go of what the animation held.
void Finish(TAnimation& A) {
  // The layered style or the region has to go first, or the copy below would not show in full.
  if (A.fade)
    SetWindowLongPtrA(A.wnd, GWL_EXSTYLE, GetWindowLongPtrA(A.wnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
  else
    SetWindowRgn(A.wnd, nullptr, FALSE);
  BitBlt(A.windowDC, 0, 0, A.width, A.height, A.memDC, 0, 0, SRCCOPY);
  ReleaseDC(A.wnd, A.windowDC);
  // A bitmap cannot be deleted while it is selected into a DC.
  SelectObject(A.memDC, A.oldBitmap);
  DeleteDC(A.memDC);
  DeleteObject(A.bitmap);
  A.windowDC = nullptr;
  A.memDC = nullptr;
  A.bitmap = nullptr;
  HWND wnd = A.wnd;
  // Cleared before the notification, because a window of the calling thread handles it at once and
  // may begin another animation.
  A.wnd = nullptr;
  SendNotifyMessageA(wnd, WM_BAR_ANIMATIONENDED, 0, 0);
}

void Slide(TAnimation& A) {
  int level = A.level;
  // dx and dy are the parts still hidden: at level 64 a height of 100 has 25 rows visible and dy
  // is 75. Sliding downward, the picture's bottom 25 rows appear at the window's top edge.
  int dx = A.width - MulDiv(A.width, level, 255);
  int dy = A.height - MulDiv(A.height, level, 255);
  RECT visible{0, 0, A.width, A.height};
  POINT source{0, 0};
  if (A.direction & adDownward) {
    visible.bottom = A.height - dy;
    source.y = dy;
  } else if (A.direction & adUpward) {
    visible.top = dy;
  }
  if (A.direction & adRightward) {
    visible.right = A.width - dx;
    source.x = dx;
  } else if (A.direction & adLeftward) {
    visible.left = dx;
  }
  // The system owns the region after a successful call, so it is not deleted here.
  SetWindowRgn(A.wnd, CreateRectRgnIndirect(&visible), FALSE);
  BitBlt(A.windowDC, visible.left, visible.top, visible.right - visible.left,
         visible.bottom - visible.top, A.memDC, source.x, source.y, SRCCOPY);
}

}  // namespace

bool AnimationTarget(int Elapsed, int Time, int& Target) {
  int raw = MulDiv(255, Elapsed, Time);
  // MulDiv gives -1 for a zero Time or an overflow, which ends the animation.
  if (raw < 0) return false;
  // Rounds down to a step: 50 ms of 200 gives raw 64 and Target 64, while 49 ms gives 62 and
  // Target 48.
  Target = raw / 16 * 16;
  return Target <= 240 && Elapsed < Time;
}

void BeginPopupAnimation(HWND Wnd, int Time, bool Fade, int Direction) {
  if (!BarFamilyStarted()) throw EInvalidOperation(SBarFamilyNotStarted);
  EndPopupAnimation();
  // Without a window, its DC would be the whole screen's.
  if (!IsWindow(Wnd)) return;
  if (!animation) {
    animation = new TAnimation;
    animation->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  TAnimation& a = *animation;
  a.wnd = Wnd;
  a.time = Time;
  // Without UpdateLayeredWindow a requested fade becomes a slide.
  a.fade = Fade && UpdateLayered();
  a.direction = Direction;
  RECT window;
  GetWindowRect(Wnd, &window);
  a.width = window.right - window.left;
  a.height = window.bottom - window.top;
  a.windowDC = GetWindowDC(Wnd);
  a.memDC = CreateCompatibleDC(a.windowDC);
  a.bitmap = CreateCompatibleBitmap(a.windowDC, a.width, a.height);
  a.oldBitmap = SelectObject(a.memDC, a.bitmap);
  // The picture is taken before the window is made layered or clipped, and every later step draws
  // from it.
  SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(a.memDC), kCaptureFlags);
  a.getCursorPos = BarSystemQueries().GetCursorPos;
  if (!a.getCursorPos(&a.startCursor)) a.startCursor = POINT{};
  GetClientRect(Wnd, &a.clientRect);
  MapWindowPoints(Wnd, nullptr, reinterpret_cast<POINT*>(&a.clientRect), 2);
  a.pending = 0;
  a.stop = false;
  a.finished = false;
  ResetEvent(a.stopEvent);
  if (a.fade) {
    a.level = 32;
    SetWindowLongPtrA(Wnd, GWL_EXSTYLE, GetWindowLongPtrA(Wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    ShowLayered(a, 32);
  } else {
    a.level = 0;
    SetWindowRgn(Wnd, CreateRectRgn(0, 0, 0, 0), FALSE);
  }
  SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW |
                   SWP_SHOWWINDOW | SWP_ASYNCWINDOWPOS);
  a.threadSequence = a.sequence + 1;
  a.thread = CreateThread(nullptr, 0, AnimationThread, &a, CREATE_SUSPENDED, nullptr);
  // With no worker the window appears complete at once, and the ended message is still sent.
  if (!a.thread) {
    Finish(a);
    return;
  }
  // Published before the worker is resumed, so that its first message already matches.
  a.sequence = a.threadSequence;
  ResumeThread(a.thread);
}

void PopupAnimationStep(LPARAM Sequence) {
  if (!animation || !animation->thread || Sequence != animation->sequence) return;
  TAnimation& a = *animation;
  if (a.finished) {
    EndPopupAnimation(a.wnd);
    return;
  }
  if (a.fade)
    ShowLayered(a, a.level);
  else
    Slide(a);
  a.pending = 0;
}

void EndPopupAnimation(HWND Wnd) {
  if (!animation || !animation->thread) return;
  TAnimation& a = *animation;
  // A null Wnd ends whichever animation is running; another window's handle leaves it alone.
  if (Wnd && Wnd != a.wnd) return;
  a.stop = true;
  SetEvent(a.stopEvent);
  // This wait does not deadlock with the worker's messages to this thread's window, since
  // SendNotifyMessage does not wait for another thread to handle them.
  WaitForSingleObject(a.thread, INFINITE);
  CloseHandle(a.thread);
  a.thread = nullptr;
  Finish(a);
}

HWND AnimatedWindow() { return animation && animation->thread ? animation->wnd : nullptr; }
LPARAM PopupAnimationSequence() { return animation ? LPARAM(animation->sequence) : 0; }
int PopupAnimationLevel() { return animation ? int(animation->level) : 0; }

void FinalizeBarAnimation() {
  if (!animation) return;
  // The worker uses both the event and the structure, so it is joined before they go.
  EndPopupAnimation();
  CloseHandle(animation->stopEvent);
  delete animation;
  animation = nullptr;
}
