// The program's allocation functions: the run-time's own, counting the blocks
// alive, so that a test can show that what it made was all freed. The array
// and sized forms of the run-time come here.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_live{0};
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) {
    ++g_live;
    return p;
  }
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  if (!p) return;
  --g_live;
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

long LiveAllocations() { return g_live; }
