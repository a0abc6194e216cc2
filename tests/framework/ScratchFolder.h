// A fresh folder under the temporary path for one test, removed with its content afterwards.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

class ScratchFolder {
 public:
  ScratchFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    static int counter = 0;
    // CreateDirectoryA fails when the name exists, so a folder left by an earlier process with the
    // same id is passed over and the next number is tried.
    for (;;) {
      path_ = std::string(temp) + "kl_rtl_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(++counter);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
  }
  ~ScratchFolder() { RemoveTree(path_); }
  // A copy would remove the same folder a second time, while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // A name inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  // Works depth first, because RemoveDirectoryA only removes an empty folder.
  static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = fd.cFileName;
        // Following these entries would recurse into the same folder or its parent. The continue
        // still runs FindNextFileA in the loop condition.
        if (name == "." || name == "..") continue;
        std::string full = dir + "\\" + name;
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(full);
        else
          DeleteFileA(full.c_str());
      } while (FindNextFileA(h, &fd));
      // The search must be closed before the folder it lists can go.
      FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
  }

  std::string path_;
};

// Binary mode keeps CR LF as it is. A file that cannot be opened reads as an empty string.
inline std::string ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces existing content; the temporary stream closes the file at the end of the statement.
inline void WriteFileBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}
