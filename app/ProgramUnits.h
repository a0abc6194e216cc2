// The program's start-up table: every unit with start-up or shut-down work,
// in the order they start (they shut down in reverse).
#pragma once

#include <vector>

#include "StartupTable.h"

std::vector<TUnitEntry> ProgramUnits();
