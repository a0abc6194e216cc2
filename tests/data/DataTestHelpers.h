// Helpers the data layer's tests share.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

#include "ThreadClock.h"

// The message of the exception of class E that f raises.
template <class E, class F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// The processor time one run of f takes: f runs until at least a fifth of a
// second has passed (the thread clock ticks in steps of milliseconds), and
// the least mean of three such rounds is taken, so a busy machine shows as
// little as possible.
template <class F>
double SecondsPerRun(F f) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    int runs = 0;
    double start = ThreadSeconds(), elapsed = 0;
    do {
      f();
      ++runs;
      elapsed = ThreadSeconds() - start;
    } while (elapsed < 0.2);
    best = std::min(best, elapsed / runs);
  }
  return best;
}
