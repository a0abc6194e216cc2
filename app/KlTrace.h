/*
 * Appends the process's age and a label to the file KEYLOOM_TRACE names; unset, nothing is
 * written.
 */
#pragma once
#include <windows.h>
#include <cstdio>
inline void KlTrace(const char* what) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("KEYLOOM_TRACE", path, sizeof path)) return;
  FILETIME c, e, k, u, now;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  GetSystemTimePreciseAsFileTime(&now);
  auto t = [](const FILETIME& f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  /* FILETIME counts units of 100 ns: 25,000 / 1e4 prints 2.5 ms. */
  if (FILE* f = fopen(path, "a")) { fprintf(f, "%8.1f %s\n", (t(now) - t(c)) / 1e4, what); fclose(f); }
}
