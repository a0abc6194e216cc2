// Extra controls; here the timer.
#pragma once

#include "Controls.h"

// Fires OnTimer every Interval milliseconds while Enabled, on the thread that
// created it (a hidden window of its own receives the ticks). The timer may be
// disabled or freed inside its own OnTimer.
class TTimer : public TComponent {
  KL_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  // 0 stops the timer.
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned Value);
  void SetOnTimer(TNotifyEvent Value);

  TNotifyEvent OnTimer;

 protected:
  // Fires OnTimer; an override may free the timer.
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);

  HWND window_ = nullptr;
  bool enabled_ = true;
  unsigned interval_ = 1000;
};
