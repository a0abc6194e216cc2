// Routes the test program's own calls of a system function through a
// wrapper: the import slot of the program that calls Dll's Name is pointed at
// Hook. Answers the function the slot called before (the system's own when the
// program does not import it).
#pragma once

#include <windows.h>

#include <cstring>

inline void* RedirectImport(const char* Dll, const char* Name, void* Hook) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  void* target = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(Dll), Name));
  void* previous = nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name;
       ++d) {
    if (_stricmp(reinterpret_cast<char*>(base + d->Name), Dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; slots->u1.Function; ++slots, ++names) {
      bool match = reinterpret_cast<void*>(slots->u1.Function) == target;
      if (!match && d->OriginalFirstThunk && !IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        match = std::strcmp(reinterpret_cast<char*>(byName->Name), Name) == 0;
      }
      if (!match) continue;
      DWORD old = 0;
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old);
      previous = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(Hook);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
    }
  }
  return previous ? previous : target;
}
