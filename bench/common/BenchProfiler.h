// A sampling profile of the thread that starts it: every millisecond the
// thread is stopped and the frames of its stack that lie in the program's code
// are taken, innermost first, relative to the program's base; Finish writes
// them one sample a line, for addr2line. Nothing is allocated or locked while
// the thread stands still.
#pragma once

#include <windows.h>
// (after windows.h, which it needs)
#include <psapi.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

struct TBenchProfiler {
  HANDLE thread = nullptr, target = nullptr;
  volatile bool stop = false;
  DWORD64 codeBegin = 0, codeEnd = 0, stackLimit = 0, stackBase = 0;
  std::vector<std::vector<DWORD64>> samples;
  // The loaded modules with their unwind tables, read while the thread runs:
  // looking them up while it stands still could wait on a lock it holds.
  struct TModule {
    DWORD64 begin, end;
    const RUNTIME_FUNCTION* functions;
    size_t count;
  };
  std::vector<TModule> modules;

  void ReadModules() {
    HMODULE handles[512];
    DWORD bytes = 0;
    if (!EnumProcessModules(GetCurrentProcess(), handles, sizeof handles, &bytes)) return;
    modules.clear();
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < std::size(handles); ++i) {
      const auto base = reinterpret_cast<DWORD64>(handles[i]);
      const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
      const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
      const IMAGE_DATA_DIRECTORY& dir =
          nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXCEPTION];
      modules.push_back({base, base + nt->OptionalHeader.SizeOfImage,
                         reinterpret_cast<const RUNTIME_FUNCTION*>(base + dir.VirtualAddress),
                         dir.Size / sizeof(RUNTIME_FUNCTION)});
    }
  }

  const RUNTIME_FUNCTION* Lookup(DWORD64 Pc, DWORD64& Base) const {
    for (const TModule& m : modules) {
      if (Pc < m.begin || Pc >= m.end) continue;
      Base = m.begin;
      const DWORD rva = DWORD(Pc - m.begin);
      size_t lo = 0, hi = m.count;
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (rva < m.functions[mid].BeginAddress)
          hi = mid;
        else if (rva >= m.functions[mid].EndAddress)
          lo = mid + 1;
        else
          return &m.functions[mid];
      }
      return nullptr;
    }
    return nullptr;
  }

  static DWORD WINAPI Run(LPVOID Self) {
    auto* p = static_cast<TBenchProfiler*>(Self);
    DWORD64 frames[64];
    for (int n = 0; !p->stop; ++n) {
      if (n % 50 == 0) p->ReadModules();
      Sleep(1);
      if (SuspendThread(p->target) == DWORD(-1)) break;
      CONTEXT context{};
      context.ContextFlags = CONTEXT_FULL;
      int depth = 0;
      if (GetThreadContext(p->target, &context)) {
        while (depth < 64 && context.Rip && context.Rsp >= p->stackLimit &&
               context.Rsp < p->stackBase) {
          frames[depth++] = context.Rip;
          DWORD64 base = 0;
          const RUNTIME_FUNCTION* function = p->Lookup(context.Rip, base);
          if (!function) {
            // A leaf of the program: its return address on top; elsewhere
            // (the system's side of a call) the walk ends.
            if (depth > 1 || !base) break;
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
          }
          PVOID handlerData = nullptr;
          DWORD64 establisher = 0;
          RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip,
                           const_cast<RUNTIME_FUNCTION*>(function), &context, &handlerData,
                           &establisher, nullptr);
        }
      }
      ResumeThread(p->target);
      std::vector<DWORD64> sample;
      for (int i = 0; i < depth; ++i)
        if (frames[i] >= p->codeBegin && frames[i] < p->codeEnd)
          sample.push_back(frames[i] - p->codeBegin);
      p->samples.push_back(std::move(sample));
    }
    return 0;
  }
  void Start() {
    codeBegin = reinterpret_cast<DWORD64>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(codeBegin);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(codeBegin + dos->e_lfanew);
    codeEnd = codeBegin + nt->OptionalHeader.SizeOfImage;
    MEMORY_BASIC_INFORMATION stackRegion{};
    VirtualQuery(&stackRegion, &stackRegion, sizeof stackRegion);
    stackBase = reinterpret_cast<DWORD64>(stackRegion.BaseAddress) + stackRegion.RegionSize;
    stackLimit = reinterpret_cast<DWORD64>(stackRegion.AllocationBase);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &target, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    samples.reserve(20000);
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  void Finish(const std::string& File) {
    if (!thread) return;
    stop = true;
    WaitForSingleObject(thread, INFINITE);
    if (FILE* f = fopen(File.c_str(), "w")) {
      for (const auto& frames : samples) {
        for (DWORD64 a : frames) fprintf(f, "%llx ", static_cast<unsigned long long>(a));
        fprintf(f, "\n");
      }
      fclose(f);
    }
    thread = nullptr;
  }
};
