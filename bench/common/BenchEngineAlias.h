// The engine's alias of a benchmark's database file, in the registry while
// the object lives.
#pragma once

#include <windows.h>

#include <string>

// Ties one registry key under the current user to the object's life: the constructor writes the
// path there, the destructor deletes the key, and copying is barred so that two objects don't
// delete the same one.
class TBenchEngineAlias {
 public:
  TBenchEngineAlias(const std::string& AAlias, const std::string& APath)
      : key_(std::string(kAliases) + AAlias) {
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
    // The size of REG_SZ data includes the terminating null, hence the one added.
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(APath.c_str()),
                   static_cast<DWORD>(APath.size() + 1));
    RegCloseKey(key);
  }
  TBenchEngineAlias(const TBenchEngineAlias&) = delete;
  TBenchEngineAlias& operator=(const TBenchEngineAlias&) = delete;
  ~TBenchEngineAlias() { RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }

 private:
  static constexpr char kAliases[] = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";
  std::string key_;
};
