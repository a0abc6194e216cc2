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

// The same operators count the blocks: those handed out and not taken back
// yet, so that a test can show that what it made was all freed, and every
// block handed out since the program started with its bytes, so that a test
// takes the difference over what it runs to count the work it allocates.
long LiveAllocations();
struct TAllocationTotals {
  long long blocks = 0, bytes = 0;
};
TAllocationTotals AllocationTotals();
