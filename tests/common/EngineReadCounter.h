// Counts the engine library's reads of files, for the tests and benchmarks
// that tell how much of a database file one action reads.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>

// Counts the engine library's reads of files: its import of ReadFile is
// pointed at a counter for as long as the object lives.
class TEngineReadCounter {
 public:
  TEngineReadCounter() {
    HMODULE engine = GetModuleHandleA("ODA323x.DLL");
    real_ = reinterpret_cast<ReadFileFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ReadFile")));
    slot_ = engine ? FindImport(engine) : nullptr;
    if (slot_) Patch(reinterpret_cast<void*>(&Counting));
  }
  ~TEngineReadCounter() {
    if (slot_) Patch(reinterpret_cast<void*>(real_));
  }
  bool Installed() const { return slot_ != nullptr; }
  static long Reads() { return reads_; }
  static void Reset() { reads_ = 0; }

 private:
  using ReadFileFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);

  static BOOL WINAPI Counting(HANDLE File, LPVOID Buffer, DWORD Size, LPDWORD Read,
                              LPOVERLAPPED Overlapped) {
    ++reads_;
    return real_(File, Buffer, Size, Read, Overlapped);
  }

  // The import address slot of ReadFile in Module.
  void** FindImport(HMODULE Module) {
    auto* base = reinterpret_cast<BYTE*>(Module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name; ++imp) {
      if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), "kernel32.dll") != 0) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "ReadFile") == 0)
          return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
    return nullptr;
  }
  void Patch(void* Target) {
    DWORD old = 0;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
    *slot_ = Target;
    VirtualProtect(slot_, sizeof(void*), old, &old);
  }

  static inline ReadFileFn real_ = nullptr;
  static inline std::atomic<long> reads_{0};
  void** slot_ = nullptr;
};
