// The program's allocation functions: the run-time's own, counting the blocks
// alive, so that a test can show that what it made was all freed, and the
// blocks and bytes handed out, so that a test can count the work a step
// allocates. The array and sized forms of the run-time come here.
#include "AllocationCounter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<long> g_live{0};
std::atomic<long long> g_blocks{0}, g_bytes{0};
std::atomic<int> g_poison{0};

constexpr unsigned char kFreedByte = 0xFD;
// The poisoned blocks held back; beyond the room here they go back at once.
struct THeld {
  void* block;
  size_t size;
};
constexpr size_t kHeldRoom = 1 << 17;
THeld g_held[kHeldRoom];
std::atomic<size_t> g_heldCount{0};

size_t HeldCount() { return std::min<size_t>(g_heldCount, kHeldRoom); }
}  // namespace

TPoisonFreedBlocks::TPoisonFreedBlocks() { ++g_poison; }

TPoisonFreedBlocks::~TPoisonFreedBlocks() {
  if (--g_poison > 0) return;
  const size_t count = HeldCount();
  g_heldCount = 0;
  for (size_t i = 0; i < count; ++i) std::free(g_held[i].block);
}

bool TPoisonFreedBlocks::Intact() const {
  for (size_t i = 0; i < HeldCount(); ++i) {
    const auto* bytes = static_cast<const unsigned char*>(g_held[i].block);
    for (size_t b = 0; b < g_held[i].size; ++b)
      if (bytes[b] != kFreedByte) return false;
  }
  return true;
}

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
  if (g_poison > 0) {
    const size_t size = _msize(p);
    std::memset(p, kFreedByte, size);
    if (const size_t slot = g_heldCount++; slot < kHeldRoom) {
      g_held[slot] = {p, size};
      return;
    }
  }
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

long LiveAllocations() { return g_live; }

TAllocationTotals AllocationTotals() { return {g_blocks, g_bytes}; }
