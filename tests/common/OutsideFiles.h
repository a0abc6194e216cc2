// What other programs do to a file that Keyloom holds open: a sync client of
// the Linux desktop under Wine renames another file over it or removes it
// (Windows, and Wine for its own programs, refuse both while the file is held
// without delete sharing; the system outside Wine does not), and any program may
// write another file's bytes into it in place, as a copy over it does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace outside_files {

inline std::string Content(const std::string& Name) {
  std::string data;
  HANDLE h = CreateFileA(Name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return data;
  data.resize(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!data.empty()) ReadFile(h, data.data(), DWORD(data.size()), &got, nullptr);
  CloseHandle(h);
  return data;
}

inline bool Present(const std::string& Name) {
  return GetFileAttributesA(Name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace outside_files

// The system's own name of the Windows path Name; empty outside Wine.
inline std::string UnixNameOf(const std::string& Name) {
  using TUnixName = char*(CDECL*)(LPCWSTR);
  auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  if (!unixName) return "";
  std::wstring wide(Name.begin(), Name.end());
  char* converted = unixName(wide.c_str());
  std::string result = converted ? converted : "";
  HeapFree(GetProcessHeap(), 0, converted);
  return result;
}

// Runs a program of the system outside Wine with its arguments (no quoting
// inside them needed: they are the test's own paths); true when it ran and
// ended with 0.
inline bool RunOutside(const std::string& Program, const std::vector<std::string>& Arguments) {
  std::string command = Program;
  for (const std::string& a : Arguments) command += " \"" + a + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // Detached: under Wine a child without a window gets a console host process
  // of its own otherwise; its output is not read.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      nullptr, &si, &pi))
    return false;
  // A program outside Wine is started, not watched: its handle is not its end.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Renames Source over Target from outside Wine; true once Source is gone and
// Target holds its bytes. False outside Wine, where no program can do it.
inline bool RenameOverFromOutside(const std::string& Source, const std::string& Target) {
  const std::string from = UnixNameOf(Source), to = UnixNameOf(Target);
  if (from.empty() || to.empty()) return false;
  const std::string bytes = outside_files::Content(Source);
  if (!RunOutside("/bin/mv", {from, to})) return false;
  for (int i = 0; i < 1000; ++i, Sleep(10))
    if (!outside_files::Present(Source) && outside_files::Content(Target) == bytes) return true;
  return false;
}

// Removes Name from outside Wine; true once it is gone.
inline bool RemoveFromOutside(const std::string& Name) {
  const std::string name = UnixNameOf(Name);
  if (name.empty() || !RunOutside("/bin/rm", {name})) return false;
  for (int i = 0; i < 1000; ++i, Sleep(10))
    if (!outside_files::Present(Name)) return true;
  return false;
}

// Writes Bytes into the file Name in place (the file keeps its identity), as a
// program that copies another file over it does, sharing it with its holder.
template <class TBytes>
inline bool WriteInPlace(const std::string& Name, const TBytes& Bytes) {
  HANDLE h = CreateFileA(Name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, Bytes.data(), DWORD(Bytes.size()), &put, nullptr) && put == Bytes.size() &&
            SetEndOfFile(h);
  CloseHandle(h);
  return ok;
}
