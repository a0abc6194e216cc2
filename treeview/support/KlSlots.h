// The buffer of pointer slots behind the family's lists, arrays and stacks:
// exactly as many slots as the container's capacity, nil while it is 0.
#pragma once

#include <cstdlib>
#include <cstring>

#include "SysUtils.h"

namespace kl::detail {

// Resizes the buffer to Count slots (releases it for 0). The contents of the
// slots kept are preserved; new slots are not cleared. On failure the old
// buffer stays valid and EOutOfMemory is raised.
inline void** ReallocSlots(void** Slots, int Count) {
  if (Count <= 0) {
    std::free(Slots);
    return nullptr;
  }
  auto* result = static_cast<void**>(std::realloc(Slots, sizeof(void*) * Count));
  if (!result) throw EOutOfMemory("Out of memory");
  return result;
}

// Moves Count slots inside one buffer (the ranges may overlap).
inline void MoveSlots(void** Slots, int From, int To, int Count) {
  if (Count > 0) std::memmove(Slots + To, Slots + From, sizeof(void*) * Count);
}

// The growth step of the sparse array and the stack: 4 while the capacity is
// at most 8, 16 while it is at most 64, else a quarter of it.
inline int GrowDelta(int Capacity) {
  if (Capacity <= 8) return 4;
  if (Capacity <= 64) return 16;
  return Capacity / 4;
}

}  // namespace kl::detail
