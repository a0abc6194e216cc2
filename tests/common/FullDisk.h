// A disk filled up while a database on it is open: the folder on a small
// memory file system that a test's shell script mounts (named by
// KEYLOOM_FULL_DISK), and a file that takes its room.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace full_disk {

// The folder on the small disk; empty when the shell script did not mount it.
inline std::string Folder() {
  char value[MAX_PATH] = {};
  GetEnvironmentVariableA("KEYLOOM_FULL_DISK", value, MAX_PATH);
  return value;
}

inline uint64_t FreeOn(const std::string& Folder) {
  ULARGE_INTEGER free = {};
  GetDiskFreeSpaceExA(Folder.c_str(), &free, nullptr, nullptr);
  return free.QuadPart;
}

// The file that FillLeaving writes in Folder.
inline std::string FillerIn(const std::string& Folder) { return Folder + "\\filler"; }

// Takes the room of the disk of Folder until at most Leave bytes are free
// (written, not reserved: a memory file system keeps holes for nothing).
// False when the filler cannot be written.
inline bool FillLeaving(const std::string& Folder, uint64_t Leave) {
  HANDLE h = CreateFileA(FillerIn(Folder).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  SetFilePointer(h, 0, nullptr, FILE_END);
  const std::vector<char> block(4096, 'f');
  for (uint64_t free = FreeOn(Folder); free > Leave; free = FreeOn(Folder)) {
    const DWORD n = DWORD(std::min<uint64_t>(block.size(), free - Leave));
    DWORD put = 0;
    if (!WriteFile(h, block.data(), n, &put, nullptr) || put == 0) break;
  }
  CloseHandle(h);
  return true;
}

}  // namespace full_disk
