#include "ExtCtrls.h"

#include "Forms.h"

inline constexpr const char* SNoTimers = "Not enough timers available";

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  window_ = AllocateHWnd(TWndMethod(this, &TTimer::WndProc));
  UpdateTimer();
}

TTimer::~TTimer() {
  enabled_ = false;
  if (window_) {
    KillTimer(window_, 1);
    DeallocateHWnd(window_);
  }
}

void TTimer::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
  if (interval_ == Value) return;
  interval_ = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  OnTimer = Value;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (!window_) return;
  KillTimer(window_, 1);
  if (interval_ != 0 && enabled_ && !SetTimer(window_, 1, interval_, nullptr))
    throw EOutOfMemory(SNoTimers);
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::WndProc(TMessage& Message) {
  if (Message.Msg != WM_TIMER) {
    Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  // A tick already queued when the timer stopped is dropped.
  if (!enabled_ || interval_ == 0) return;
  try {
    Timer();
  } catch (...) {
    ApplicationHandleException(this);
  }
  // Nothing of this object is touched after Timer: it may be gone.
}
