// The program's allocation operators, so that freed blocks can be filled
// with the pattern while a poison scope is active. Such blocks are held back
// from the heap until the last scope ends, and are checked then: a block
// whose pattern changed was written after it was freed (a flag put back on
// a freed object, say), which ends the program with the block's size and the
// offset written. They count the blocks as well.
#include "FreedMemoryPoison.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr unsigned char kPattern = 0xDB;

std::atomic<int> poisonScopes{0};
std::atomic<long> live{0};
std::atomic<long long> handedOut{0}, bytesHandedOut{0};

// The freed blocks held back, in memory of the C heap (the operators below
// must not reach themselves).
struct THeldBlock {
  void* block;
  std::size_t size;
};
std::mutex heldLock;
THeldBlock* held = nullptr;
std::size_t heldCount = 0, heldCapacity = 0;

bool Hold(void* ABlock, std::size_t ASize) {
  std::lock_guard<std::mutex> lock(heldLock);
  if (heldCount == heldCapacity) {
    const std::size_t capacity = heldCapacity ? heldCapacity * 2 : 1024;
    auto* grown = static_cast<THeldBlock*>(std::realloc(held, capacity * sizeof(THeldBlock)));
    if (!grown) return false;
    held = grown;
    heldCapacity = capacity;
  }
  held[heldCount++] = {ABlock, ASize};
  return true;
}

// Checks and gives back every held block.
void ReleaseHeld() {
  std::lock_guard<std::mutex> lock(heldLock);
  for (std::size_t i = 0; i < heldCount; ++i) {
    const auto* bytes = static_cast<const unsigned char*>(held[i].block);
    for (std::size_t k = 0; k < held[i].size; ++k) {
      if (bytes[k] == kPattern) continue;
      std::fprintf(stderr, "freed memory written: block of %zu bytes, offset %zu\n", held[i].size,
                   k);
      std::fflush(stderr);
      std::abort();
    }
    std::free(held[i].block);
  }
  heldCount = 0;
}

void* TryAllocate(std::size_t ASize) noexcept {
  void* p = std::malloc(ASize ? ASize : 1);
  if (p) {
    ++live;
    ++handedOut;
    bytesHandedOut += static_cast<long long>(ASize);
  }
  return p;
}

void* Allocate(std::size_t ASize) {
  if (void* p = TryAllocate(ASize)) return p;
  throw std::bad_alloc();
}

void Release(void* APointer) noexcept {
  if (!APointer) return;
  --live;
  if (poisonScopes.load() > 0) {
    const std::size_t size = _msize(APointer);
    std::memset(APointer, kPattern, size);
    if (Hold(APointer, size)) return;
  }
  std::free(APointer);
}

}  // namespace

TFreedMemoryPoison::TFreedMemoryPoison() { ++poisonScopes; }
TFreedMemoryPoison::~TFreedMemoryPoison() {
  if (--poisonScopes == 0) ReleaseHeld();
}

long LiveAllocations() { return live; }

TAllocationTotals AllocationTotals() { return {handedOut, bytesHandedOut}; }

void* operator new(std::size_t ASize) { return Allocate(ASize); }
void* operator new[](std::size_t ASize) { return Allocate(ASize); }
void* operator new(std::size_t ASize, const std::nothrow_t&) noexcept { return TryAllocate(ASize); }
void* operator new[](std::size_t ASize, const std::nothrow_t&) noexcept {
  return TryAllocate(ASize);
}
void operator delete(void* APointer) noexcept { Release(APointer); }
void operator delete[](void* APointer) noexcept { Release(APointer); }
void operator delete(void* APointer, std::size_t) noexcept { Release(APointer); }
void operator delete[](void* APointer, std::size_t) noexcept { Release(APointer); }
void operator delete(void* APointer, const std::nothrow_t&) noexcept { Release(APointer); }
void operator delete[](void* APointer, const std::nothrow_t&) noexcept { Release(APointer); }
