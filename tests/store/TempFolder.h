// A fresh folder for one test and whole-file helpers.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../framework/ScratchFolder.h"

using TBytes = std::vector<uint8_t>;

// The test folder, and the same with its trailing backslash, as work folders are given.
class TTempFolder : public ScratchFolder {
 public:
  std::string Dir() const { return Path() + "\\"; }
};

inline void WriteBytes(const std::string& name, const TBytes& data) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  if (!data.empty()) WriteFile(h, data.data(), DWORD(data.size()), &done, nullptr);
  CloseHandle(h);
}

inline TBytes ReadBytes(const std::string& name) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  TBytes data;
  if (h == INVALID_HANDLE_VALUE) return data;
  data.resize(GetFileSize(h, nullptr));
  DWORD done = 0;
  if (!data.empty()) ReadFile(h, data.data(), DWORD(data.size()), &done, nullptr);
  CloseHandle(h);
  return data;
}

inline bool Exists(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// n bytes of a fixed pattern, optionally starting with the database file header.
inline TBytes Pattern(size_t n, bool databaseHeader = false, uint8_t salt = 0) {
  TBytes data(n);
  for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 131 + (i >> 8) + salt);
  static const char header[16] = "SQLite format 3";
  if (databaseHeader)
    for (size_t i = 0; i < 16 && i < n; ++i) data[i] = uint8_t(header[i]);
  return data;
}
