// While a TFreedMemoryPoison exists, memory given back to the heap is first
// filled with a pattern: an object used after it was freed then fails at
// once (its table of virtual operations and its pointers are the pattern),
// instead of reading whatever is left where it was. The freed blocks are
// kept until the last scope ends and checked then: a write into one after it
// was freed ends the program.
#pragma once

class TFreedMemoryPoison {
 public:
  TFreedMemoryPoison();
  ~TFreedMemoryPoison();
  TFreedMemoryPoison(const TFreedMemoryPoison&) = delete;
  TFreedMemoryPoison& operator=(const TFreedMemoryPoison&) = delete;
};
