// Shared by the settings store tests: a temporary folder of the test's own,
// file bytes, and a store made with Create and released with Free.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KlIni.h"
#include "SupportFixtures.h"

namespace kl_ini_fixtures {

// A fresh folder under the temporary path, removed with its files afterwards.
class TempFolder {
 public:
  TempFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    for (int n = 1;; ++n) {
      path_ = std::string(temp) + "kl_ini_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(GetTickCount()) + "_" + std::to_string(n);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
  }
  ~TempFolder() {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = fd.cFileName;
        if (name != "." && name != "..") DeleteFileA((path_ + "\\" + name).c_str());
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryA(path_.c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

inline std::string FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void PutFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

using Store = fixtures::Owned<TKlIniFile>;
inline Store MakeStore(const std::string& path = std::string()) {
  Store s = fixtures::Make<TKlIniFile>(nullptr);
  s->SetPath(path);
  return s;
}

// The names a store enumerates, joined by ",".
inline std::string Joined(TStrings* list) {
  std::string s;
  for (int i = 0; i < list->Count(); ++i) s += (i ? "," : "") + list->Strings(i);
  return s;
}

}  // namespace kl_ini_fixtures

namespace kl_ini_fixtures {

// Records the store's four events as "before load", "after load", ... and
// the Path each one saw; Raise makes the named event raise once.
class TIniEventLog : public TObject {
  KL_CLASS(TIniEventLog, TObject)
 public:
  void Attach(TKlIniFile* store) {
    store->OnBeforeLoad = TNotifyEvent(this, &TIniEventLog::BeforeLoad);
    store->OnAfterLoad = TNotifyEvent(this, &TIniEventLog::AfterLoad);
    store->OnBeforeSave = TNotifyEvent(this, &TIniEventLog::BeforeSave);
    store->OnAfterSave = TNotifyEvent(this, &TIniEventLog::AfterSave);
  }
  std::string Text() const {
    std::string s;
    for (const std::string& e : events) s += (s.empty() ? "" : ",") + e;
    return s;
  }
  std::vector<std::string> events;
  std::vector<std::string> paths;
  std::string raise;

 private:
  void Note(TObject* sender, const char* what) {
    events.push_back(what);
    paths.push_back(static_cast<TKlIniFile*>(sender)->Path());
    if (raise == what) {
      raise.clear();
      throw Exception(std::string("refused in ") + what);
    }
  }
  void BeforeLoad(TObject* s) { Note(s, "before load"); }
  void AfterLoad(TObject* s) { Note(s, "after load"); }
  void BeforeSave(TObject* s) { Note(s, "before save"); }
  void AfterSave(TObject* s) { Note(s, "after save"); }
};

}  // namespace kl_ini_fixtures
