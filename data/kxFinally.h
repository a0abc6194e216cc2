// Runs a closing action when the scope is left, also when an exception
// passes (then a failure of the action itself is swallowed so the first
// exception goes on).
#pragma once

#include <exception>
#include <utility>

#include "System.h"

template <class F>
class TkxFinally {
 public:
  explicit TkxFinally(F f) : f_(std::move(f)) {}
  TkxFinally(const TkxFinally&) = delete;
  TkxFinally& operator=(const TkxFinally&) = delete;
  ~TkxFinally() noexcept(false) {
    if (std::uncaught_exceptions() > count_) {
      try {
        f_();
      } catch (...) {
      }
    } else {
      f_();
    }
  }

 private:
  F f_;
  int count_ = std::uncaught_exceptions();
};

// The closing action of a scope in which a handler may free AObject: it runs
// only while AObject lives, since what it would touch went with it.
template <class F>
auto WhileAlive(const TObject* AObject, F f) {
  return [alive = TLiveToken(AObject), f = std::move(f)]() mutable {
    if (alive) f();
  };
}
