/*
 * Samples the call stack of the thread that calls Start: a second thread suspends it after each
 * sleep of a millisecond or more, walks its frames into a fixed buffer and resumes it. Stop ends
 * the sampling, then writes the module ranges and one line of hexadecimal code addresses per
 * sample, innermost first. Sampling also ends by itself once the buffer is full.
 */
#pragma once
#include <windows.h>
#include <cstdio>
#include <psapi.h>
struct KlSampler {
  enum { kMax = 20000, kDepth = 40 };
  HANDLE target = nullptr, thread = nullptr;
  volatile bool stop = false;
  DWORD64* buf = nullptr;
  int count = 0;
  static DWORD WINAPI Run(void* p) {
    auto* s = static_cast<KlSampler*>(p);
    while (!s->stop && s->count < kMax) {
      Sleep(1);
      // Sample 3 starts at slot 120 (3 * 40).
      DWORD64* st = s->buf + (size_t)s->count * kDepth;
      if (SuspendThread(s->target) == (DWORD)-1) break;
      CONTEXT ctx{};
      ctx.ContextFlags = CONTEXT_FULL;
      if (GetThreadContext(s->target, &ctx)) {
        const DWORD64 lo = (DWORD64)GetModuleHandleA(nullptr), hi = lo + 0x20000000;
        for (int i = 0; i < kDepth - 1 && ctx.Rip; ++i) {
          st[i] = ctx.Rip;
          DWORD64 base = 0;
          PRUNTIME_FUNCTION f = RtlLookupFunctionEntry(ctx.Rip, &base, nullptr);
          if (!f || base < lo || base >= hi) {
            // Outside our image: find the first return address into it on the stack.
            DWORD64* p = (DWORD64*)ctx.Rsp;
            DWORD64* end = p + 32768;
            while (p < end && !(*p >= lo && *p < hi)) ++p;
            // Leaves only the walk: the thread is still resumed and the frames found so far are
            // kept.
            if (p >= end) break;
            // Goes on as if the outside code had just returned to that address.
            if (!f || base < lo || base >= hi) { ctx.Rip = *p; ctx.Rsp = (DWORD64)(p + 1); continue; }
          }
          void* handler; DWORD64 frame;
          RtlVirtualUnwind(0, base, ctx.Rip, f, &ctx, &handler, &frame, nullptr);
        }
      }
      ResumeThread(s->target);
      ++s->count;
    }
    return 0;
  }
  void Start() {
    // 20000 * 40 * 8 = 6,400,000 bytes, zeroed by the system, so a zero slot ends a shorter stack.
    buf = static_cast<DWORD64*>(VirtualAlloc(nullptr, sizeof(DWORD64) * kMax * kDepth, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    // GetCurrentThread's pseudo handle would mean the sampler itself when used in Run, hence a
    // real handle.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &target, 0, FALSE, DUPLICATE_SAME_ACCESS);
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  void Stop(const char* path) {
    stop = true;
    WaitForSingleObject(thread, INFINITE);
    FILE* f = fopen(path, "w");
    if (!f) return;
    fprintf(f, "base %llx\n", (unsigned long long)GetModuleHandleA(nullptr));
    HMODULE mods[512]; DWORD need = 0;
    EnumProcessModules(GetCurrentProcess(), mods, sizeof mods, &need);
    for (DWORD i = 0; i < need / sizeof(HMODULE); ++i) {
      char name[MAX_PATH] = {}; MODULEINFO mi{};
      GetModuleFileNameA(mods[i], name, MAX_PATH); GetModuleInformation(GetCurrentProcess(), mods[i], &mi, sizeof mi);
      fprintf(f, "mod %llx %lx %s\n", (unsigned long long)mi.lpBaseOfDll, (unsigned long)mi.SizeOfImage, name);
    }
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < kDepth && buf[(size_t)i * kDepth + j]; ++j) fprintf(f, "%llx ", (unsigned long long)buf[(size_t)i * kDepth + j]);
      fprintf(f, "\n");
    }
    fclose(f);
  }
};
