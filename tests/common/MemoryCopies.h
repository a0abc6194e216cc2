// Counting the copies of a text left in the test program's own memory: what
// freed blocks still hold once a secret should have been wiped.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

// The copies of Text in the process's own writable memory (its heaps and
// stacks), freed blocks included. Each region is copied out a piece at a time
// (a region another thread gives back meanwhile fails the copy instead of the
// read); the piece's own buffer is not searched.
inline int CopiesInMemory(const std::string& Text) {
  const size_t piece = size_t(1) << 20, overlap = Text.size() - 1;
  char* buffer =
      static_cast<char*>(VirtualAlloc(nullptr, piece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!buffer) return -1;
  int copies = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_COMMIT || region.Type != MEM_PRIVATE ||
        (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
        !(region.Protect & (PAGE_READWRITE | PAGE_EXECUTE_READWRITE)) ||
        region.AllocationBase == buffer)
      continue;
    const char* bytes = static_cast<const char*>(region.BaseAddress);
    for (size_t from = 0; from + Text.size() <= region.RegionSize; from += piece - overlap) {
      const size_t wanted = std::min(piece, region.RegionSize - from);
      SIZE_T got = 0;
      if (!ReadProcessMemory(GetCurrentProcess(), bytes + from, buffer, wanted, &got)) break;
      // A copy that starts in the overlap is counted with the next piece.
      const size_t last = wanted < piece ? got : piece - overlap;
      for (size_t i = 0; i < last && i + Text.size() <= got; ++i)
        if (buffer[i] == Text[0] && std::memcmp(buffer + i, Text.data(), Text.size()) == 0)
          ++copies;
      if (wanted < piece) break;
    }
  }
  SecureZeroMemory(buffer, piece);
  VirtualFree(buffer, 0, MEM_RELEASE);
  return copies;
}
