// Helpers the data layer's tests share.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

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

// The processor time this thread has used, in seconds: unlike the wall clock
// it does not grow while other programs hold the processors.
inline double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& T) {
    return (static_cast<unsigned long long>(T.dwHighDateTime) << 32) | T.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

// The least processor time of a few runs of f (setup runs outside the time).
template <class Setup, class F>
double BestThreadSeconds(int ARuns, Setup setup, F f) {
  double best = 1e30;
  for (int i = 0; i < ARuns; ++i) {
    setup();
    double start = ThreadSeconds();
    f();
    best = std::min(best, ThreadSeconds() - start);
  }
  return best;
}
