// Runs a closing action when the scope is left, also when an exception
// passes (then a failure of the action itself is swallowed so the first
// exception goes on).
#pragma once

#include <exception>
#include <utility>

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
