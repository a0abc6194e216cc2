// Drives a modal box from inside its loop: every few milliseconds the step
// runs until it answers true; after the time limit the active modal form is
// cancelled, so a test never waits forever.
#pragma once

#include <functional>

#include "ExtCtrls.h"
#include "Forms.h"

class TModalScript : public TObject {
 public:
  explicit TModalScript(std::function<bool()> Step, unsigned LimitMs = 30000)
      : step_(std::move(Step)), limit_(GetTickCount() + LimitMs) {
    timer_ = Create<TTimer>(nullptr);
    timer_->SetInterval(20);
    timer_->SetOnTimer(TNotifyEvent(this, &TModalScript::Tick));
    timer_->SetEnabled(true);
  }
  ~TModalScript() override { timer_->Free(); }
  bool Done() const { return done_; }
  bool TimedOut() const { return timedOut_; }

 private:
  void Tick(TObject*) {
    if (done_ || running_) return;
    running_ = true;
    if (step_()) {
      done_ = true;
      timer_->SetEnabled(false);
    } else if (int(GetTickCount() - limit_) > 0) {
      timedOut_ = true;
      timer_->SetEnabled(false);
      for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* form = Screen->CustomForms(i);
        if (form->FormState().Contains(fsModal)) form->SetModalResult(mrCancel);
      }
    }
    running_ = false;
  }

  std::function<bool()> step_;
  DWORD limit_;
  TTimer* timer_ = nullptr;
  bool done_ = false, timedOut_ = false, running_ = false;
};
