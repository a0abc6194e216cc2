// The tree list's resource texts, in the string table ktTreeList.rc that every
// program using the tree list carries. Read them with LoadResString, so that a
// registered replacement takes their place.
#pragma once

#include "ResStrings.h"

namespace kt {

// "Invalid input value. Use escape key to abandon changes"
inline constexpr TResStringRec SktEditInvalidInput{nullptr, 63648};

}  // namespace kt
