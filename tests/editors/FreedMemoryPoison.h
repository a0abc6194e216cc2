// While a TFreedMemoryPoison exists, memory given back to the heap is first
// filled with a pattern: an object used after it was freed then fails at
// once (its table of virtual operations and its pointers are the pattern),
// instead of reading whatever is left where it was.
#pragma once

class TFreedMemoryPoison {
 public:
  TFreedMemoryPoison();
  ~TFreedMemoryPoison();
  TFreedMemoryPoison(const TFreedMemoryPoison&) = delete;
  TFreedMemoryPoison& operator=(const TFreedMemoryPoison&) = delete;
};
