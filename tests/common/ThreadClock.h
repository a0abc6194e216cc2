// The processor time the calling thread has used, in seconds: unlike the wall
// clock it does not grow while other programs hold the processors, so timing
// checks stay meaningful on a busy machine.
#pragma once

#include <windows.h>

#include <cstdlib>

inline double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) std::abort();
  auto ticks = [](const FILETIME& T) {
    return (static_cast<unsigned long long>(T.dwHighDateTime) << 32) | T.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}
