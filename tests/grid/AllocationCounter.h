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
// what happened to be left.
class TPoisonFreedBlocks {
 public:
  TPoisonFreedBlocks();
  ~TPoisonFreedBlocks();
  TPoisonFreedBlocks(const TPoisonFreedBlocks&) = delete;
  TPoisonFreedBlocks& operator=(const TPoisonFreedBlocks&) = delete;
};
