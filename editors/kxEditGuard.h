// Runs a step when the scope ends, on the normal path and when an exception
// leaves it: locks, flags and saved states of the editors are released on
// every exit path this way.
#pragma once

#include <utility>

template <class F>
class TkxEditScopeExit {
 public:
  explicit TkxEditScopeExit(F AStep) : step_(std::move(AStep)) {}
  TkxEditScopeExit(const TkxEditScopeExit&) = delete;
  TkxEditScopeExit& operator=(const TkxEditScopeExit&) = delete;
  ~TkxEditScopeExit() { step_(); }

 private:
  F step_;
};
