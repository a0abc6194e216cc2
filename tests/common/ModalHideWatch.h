// What the system says at the moment a modal form's window is hidden: is the
// window it returns to enabled, active and in the foreground already? A
// moment without an active window is one in which a window manager hands the
// keys to no window at all.
#pragma once

#include <windows.h>

class TModalHideWatch {
 public:
  // Watches Modal's hide on this thread while the watch lives.
  TModalHideWatch(HWND Modal, HWND Other) {
    modal = Modal;
    other = Other;
    hidden = enabledAtHide = false;
    activeAtHide = foregroundAtHide = nullptr;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId());
  }
  ~TModalHideWatch() { UnhookWindowsHookEx(hook_); }
  TModalHideWatch(const TModalHideWatch&) = delete;
  TModalHideWatch& operator=(const TModalHideWatch&) = delete;

  static inline HWND modal = nullptr, other = nullptr;
  static inline bool hidden = false, enabledAtHide = false;
  static inline HWND activeAtHide = nullptr, foregroundAtHide = nullptr;

 private:
  static LRESULT CALLBACK Hook(int Code, WPARAM WParam, LPARAM LParam) {
    const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(LParam);
    if (Code == HC_ACTION && !hidden && modal && m->hwnd == modal &&
        m->message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(m->lParam)->flags & SWP_HIDEWINDOW)) {
      hidden = true;
      enabledAtHide = IsWindowEnabled(other) != FALSE;
      activeAtHide = GetActiveWindow();
      foregroundAtHide = GetForegroundWindow();
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
  }
  HHOOK hook_ = nullptr;
};
