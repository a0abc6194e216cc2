// A test descendant whose memory, once the object is freed, is filled with a
// pattern and never handed back: a read of the freed object after its end
// then shows at once (a pointer or a code address read from it is not a
// valid address and faults; a flag or a count reads as garbage) instead of
// finding the old values or a newer object in the same place.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace poison_tests {

inline constexpr unsigned char kFreedPattern = 0xDD;

// The blocks of freed test objects; kept for the life of the test program.
inline std::vector<void*>& FreedBlocks() {
  static std::vector<void*> blocks;
  return blocks;
}

template <class Base>
class TPoisonOnFree : public Base {
 public:
  using Base::Base;
  // Out of line, so that the compiler pairs this delete with this new.
  [[gnu::noinline]] static void* operator new(std::size_t Size) { return ::operator new(Size); }
  static void operator delete(void* P, std::size_t Size) {
    std::memset(P, kFreedPattern, Size);
    FreedBlocks().push_back(P);
  }
};

// A test descendant whose memory, once the object is freed, can be neither
// read nor written: any touch of the freed object faults at once, also one
// that would read a pattern as a harmless value (a flag that makes the code
// return early). The pages are never handed back.
template <class Base>
class TNoAccessOnFree : public Base {
 public:
  using Base::Base;
  [[gnu::noinline]] static void* operator new(std::size_t Size) {
    void* p = VirtualAlloc(nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    return p;
  }
  static void operator delete(void* P, std::size_t Size) {
    DWORD old;
    VirtualProtect(P, Size, PAGE_NOACCESS, &old);
  }
};

// Counts access faults while it lives, also those that the system swallows
// in a window procedure called back from the window manager (a read of the
// freed object there would otherwise pass unseen).
class TFaultCounter {
 public:
  TFaultCounter() {
    Count() = 0;
    handle_ = AddVectoredExceptionHandler(1, &Handler);
  }
  ~TFaultCounter() { RemoveVectoredExceptionHandler(handle_); }
  TFaultCounter(const TFaultCounter&) = delete;
  TFaultCounter& operator=(const TFaultCounter&) = delete;
  int Faults() const { return Count(); }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  static LONG CALLBACK Handler(EXCEPTION_POINTERS* E) {
    if (E->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
      ++Count();
      // KEYLOOM_FAULT_TRACE set: where the fault was, for addr2line.
      if (GetEnvironmentVariableA("KEYLOOM_FAULT_TRACE", nullptr, 0)) {
        void* frames[48];
        const USHORT n = CaptureStackBackTrace(0, 48, frames, nullptr);
        std::fprintf(stderr, "fault at %p:", reinterpret_cast<void*>(E->ContextRecord->Rip));
        for (USHORT i = 0; i < n; ++i) std::fprintf(stderr, " %p", frames[i]);
        std::fprintf(stderr, "\n");
      }
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }
  void* handle_;
};

}  // namespace poison_tests
