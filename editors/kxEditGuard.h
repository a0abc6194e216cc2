// Runs a step when the scope ends, on the normal path and when an exception
// leaves it: locks, flags and saved states of the editors are released on
// every exit path this way.
#pragma once

#include <exception>
#include <utility>

#include "System.h"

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

// Sets a flag of an object for a scope's length and puts it back after, but
// only while the object lives: what runs in the scope may free it.
class TkxEditFlagScope {
 public:
  TkxEditFlagScope(const TObject* AOwner, bool& AFlag, bool AValue)
      : alive_(AOwner), flag_(AFlag), saved_(AFlag) {
    flag_ = AValue;
  }
  ~TkxEditFlagScope() {
    if (alive_) flag_ = saved_;
  }
  TkxEditFlagScope(const TkxEditFlagScope&) = delete;
  TkxEditFlagScope& operator=(const TkxEditFlagScope&) = delete;

 private:
  TLiveToken alive_;
  bool& flag_;
  bool saved_;
};
