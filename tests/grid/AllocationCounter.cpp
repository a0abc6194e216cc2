// The program's allocation functions: the run-time's own, counting the blocks
// alive, so that a test can show that what it made was all freed, and the
// blocks and bytes handed out, so that a test can count the work a step
// allocates. The array and sized forms of the run-time come here.
#include "AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<long> g_live{0};
std::atomic<long long> g_blocks{0}, g_bytes{0};
std::atomic<int> g_poison{0};
}  // namespace

TPoisonFreedBlocks::TPoisonFreedBlocks() { ++g_poison; }
TPoisonFreedBlocks::~TPoisonFreedBlocks() { --g_poison; }

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) {
    ++g_live;
    ++g_blocks;
    g_bytes += static_cast<long long>(size);
    return p;
  }
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  if (!p) return;
  --g_live;
  // An address no object has: a freed object's table pointer read back
  // faults.
  if (g_poison > 0) std::memset(p, 0xFD, _msize(p));
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

long LiveAllocations() { return g_live; }

TAllocationTotals AllocationTotals() { return {g_blocks, g_bytes}; }
