// What the system says while a modal form's window is hidden: is the window
// it returns to enabled by then, and does the program keep the foreground
// (the activation passing from the form straight to that window)? A moment in
// which the program has no active window is one in which a window manager
// hands the keys to no window at all.
#pragma once

#include <windows.h>

class TModalHideWatch {
 public:
  // Watches Modal's hide on this thread while the watch lives.
  TModalHideWatch(HWND Modal, HWND Other) {
    modal = Modal;
    other = Other;
    hidden = enabledAtHide = foregroundLost = false;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId());
  }
  ~TModalHideWatch() { UnhookWindowsHookEx(hook_); }
  TModalHideWatch(const TModalHideWatch&) = delete;
  TModalHideWatch& operator=(const TModalHideWatch&) = delete;

  static inline HWND modal = nullptr, other = nullptr;
  // The form was hidden; the other window was enabled then; the program was
  // told it lost the foreground.
  static inline bool hidden = false, enabledAtHide = false, foregroundLost = false;

 private:
  static LRESULT CALLBACK Hook(int Code, WPARAM WParam, LPARAM LParam) {
    const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(LParam);
    if (Code == HC_ACTION && m->message == WM_ACTIVATEAPP && !m->wParam) foregroundLost = true;
    if (Code == HC_ACTION && !hidden && modal && m->hwnd == modal &&
        m->message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(m->lParam)->flags & SWP_HIDEWINDOW)) {
      hidden = true;
      enabledAtHide = IsWindowEnabled(other) != FALSE;
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
  }
  HHOOK hook_ = nullptr;
};
