// The program's allocation operators, so that freed blocks can be filled
// with the pattern while a poison scope is active.
#include "FreedMemoryPoison.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<int> poisonScopes{0};

void* Allocate(std::size_t ASize) {
  void* p = std::malloc(ASize ? ASize : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void Release(void* APointer) noexcept {
  if (!APointer) return;
  if (poisonScopes.load() > 0) std::memset(APointer, 0xDB, _msize(APointer));
  std::free(APointer);
}

}  // namespace

TFreedMemoryPoison::TFreedMemoryPoison() { ++poisonScopes; }
TFreedMemoryPoison::~TFreedMemoryPoison() { --poisonScopes; }

void* operator new(std::size_t ASize) { return Allocate(ASize); }
void* operator new[](std::size_t ASize) { return Allocate(ASize); }
void* operator new(std::size_t ASize, const std::nothrow_t&) noexcept {
  return std::malloc(ASize ? ASize : 1);
}
void* operator new[](std::size_t ASize, const std::nothrow_t&) noexcept {
  return std::malloc(ASize ? ASize : 1);
}
void operator delete(void* APointer) noexcept { Release(APointer); }
void operator delete[](void* APointer) noexcept { Release(APointer); }
void operator delete(void* APointer, std::size_t) noexcept { Release(APointer); }
void operator delete[](void* APointer, std::size_t) noexcept { Release(APointer); }
void operator delete(void* APointer, const std::nothrow_t&) noexcept { Release(APointer); }
void operator delete[](void* APointer, const std::nothrow_t&) noexcept { Release(APointer); }
