// Watches a view across a call that may run event handlers: when a handler
// destroys the view, the guard reads nil afterwards and the caller stops
// (its own object went with the view).
#pragma once

#include "kxGrid.h"

class TkxGridViewGuard {
 public:
  explicit TkxGridViewGuard(TkxCustomGridView* AView) : view_(AView) {
    if (view_) view_->AddListener(&view_);
  }
  ~TkxGridViewGuard() {
    if (view_) view_->RemoveListener(&view_);
  }
  TkxGridViewGuard(const TkxGridViewGuard&) = delete;
  TkxGridViewGuard& operator=(const TkxGridViewGuard&) = delete;
  bool Alive() const { return view_ != nullptr; }

 private:
  TkxCustomGridView* view_;
};
