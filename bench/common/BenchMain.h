// The frame of a benchmark program: its units started, the run, the units
// ended. A run that raises prints why and fails.
#pragma once

#include <cstdio>
#include <vector>

#include "StartupTable.h"
#include "SysUtils.h"

template <class TRun>
int RunBenchmark(std::vector<TUnitEntry> AUnits, TRun ARun) {
  TStartupTable units(std::move(AUnits));
  units.Initialize();
  int result = 0;
  try {
    result = ARun();
  } catch (const Exception& e) {
    std::printf("failed: %s\n", e.Message().c_str());
    result = 1;
  }
  units.Finalize();
  return result;
}
