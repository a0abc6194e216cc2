// The blocks the program's operator new handed out: those its operator delete
// has not taken back yet, and how many and how large all of them were.
#pragma once

long LiveAllocations();

// Every block handed out since the program started, and their bytes: a test
// takes the difference over what it runs to count the work it allocates.
struct TAllocationTotals {
  long long blocks = 0, bytes = 0;
};
TAllocationTotals AllocationTotals();

// While one lives, the blocks operator delete takes back are overwritten
// first, so that a use of a freed object fails at once instead of reading
// what happened to be left, and held back from the heap until the last one
// ends, so that no newer object takes their place and a write into a freed
// object shows.
class TPoisonFreedBlocks {
 public:
  TPoisonFreedBlocks();
  ~TPoisonFreedBlocks();
  // No block freed meanwhile was written to after its end.
  bool Intact() const;
  TPoisonFreedBlocks(const TPoisonFreedBlocks&) = delete;
  TPoisonFreedBlocks& operator=(const TPoisonFreedBlocks&) = delete;
};
