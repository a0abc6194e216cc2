// The store's view of the application for the benchmarks: quiet, but notes
// when the open logged the log-in and when it set the password mode.
#pragma once

#include <chrono>
#include <cstdio>

#include "QuietStoreNotify.h"

class TBenchStoreNotify : public TQuietStoreNotify {
 public:
  using Clock = std::chrono::steady_clock;

  void ShowInfo(const AnsiString& Text) override { fprintf(stderr, "%s\n", Text.c_str()); }
  void ApplyShowPasswordMode() override { passwordMode = Clock::now(); }
  void WriteAccessLog(bool Success) override {
    accessLog = Clock::now();
    if (!Success) failed = true;
  }

  Clock::time_point accessLog, passwordMode;
  // A log-in was refused.
  bool failed = false;
};
