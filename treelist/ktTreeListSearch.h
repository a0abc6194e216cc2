// The tree list family's text comparison of the incremental search, shared
// with the dataset-bound tree list's search through its records.
#pragma once

#include "SysUtils.h"

namespace kt {

// Whether two texts are equal in the locale's upper case.
bool SameTextIgnoreCase(const AnsiString& S1, const AnsiString& S2);

}  // namespace kt
