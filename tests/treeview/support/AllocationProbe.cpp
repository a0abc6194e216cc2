#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_largest{0};
}  // namespace

// The program's allocation function: the run-time's own, plus the record.
// (Arrays and the other forms of new come here through the run-time.)
void* operator new(std::size_t size) {
  if (g_armed && size > g_largest) g_largest = size;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

TAllocationProbe::TAllocationProbe() {
  g_largest = 0;
  g_armed = true;
}

TAllocationProbe::~TAllocationProbe() { g_armed = false; }

std::size_t TAllocationProbe::Largest() const { return g_largest; }
