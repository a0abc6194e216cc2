// Runs a step when the scope ends, on the normal path and when an exception
// leaves it: locks, flags and saved states of the editors are released on
// every exit path this way.
#pragma once

#include <exception>
#include <utility>

template <class F>
class TkxEditScopeExit {
 public:
  explicit TkxEditScopeExit(F AStep)
      : step_(std::move(AStep)), exceptions_(std::uncaught_exceptions()) {}
  TkxEditScopeExit(const TkxEditScopeExit&) = delete;
  TkxEditScopeExit& operator=(const TkxEditScopeExit&) = delete;
  // A step may fire events (an unlock fires what it deferred) whose handlers
  // raise: on the normal path that exception goes on to the caller; while
  // another one is already leaving the scope, that one wins.
  ~TkxEditScopeExit() noexcept(false) {
    if (std::uncaught_exceptions() > exceptions_) {
      try {
        step_();
      } catch (...) {
      }
    } else {
      step_();
    }
  }

 private:
  F step_;
  int exceptions_;
};
