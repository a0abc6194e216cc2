// A fresh folder under the temporary path for one test, removed with its content
// afterwards, and whole-file helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

class TTempFolder {
 public:
  TTempFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    for (int n = 1;; ++n) {
      path_ = std::string(temp) + "kl_store_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(n);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
    path_ += "\\";
  }
  ~TTempFolder() { RemoveTree(path_); }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder with its trailing backslash.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = fd.cFileName, full = dir + name;
        if (name == "." || name == "..") continue;
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(full + "\\");
        else
          DeleteFileA(full.c_str());
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
  }

  std::string path_;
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

// n bytes of a fixed pattern, optionally starting with the database file header.
inline TBytes Pattern(size_t n, bool databaseHeader = false, uint8_t salt = 0) {
  TBytes data(n);
  for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 131 + (i >> 8) + salt);
  static const char header[16] = "SQLite format 3";
  if (databaseHeader)
    for (size_t i = 0; i < 16 && i < n; ++i) data[i] = uint8_t(header[i]);
  return data;
}
