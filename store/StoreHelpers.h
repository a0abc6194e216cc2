// Small helpers the store's units share.
#pragma once

#include <windows.h>

#include <cstring>
#include <memory>
#include <utility>

#include "FileUtils.h"
#include "SysUtils.h"

// A framework object held for a scope: made with Create, freed with Free.
struct TFreeObject {
  void operator()(TObject* Object) const { FreeObj(Object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject>;

template <class T, class... Args>
TOwned<T> CreateOwned(Args&&... args) {
  return TOwned<T>(Create<T>(std::forward<Args>(args)...));
}

// What the engine's journal files add to a database file's name.
inline constexpr const char* JournalSuffixes[] = {"-wal", "-shm", "-journal"};

// The engine's journal files beside a plain database file that is deleted or
// replaced after its connection closed.
inline void DeleteJournal(const AnsiString& FileName) {
  for (const char* suffix : JournalSuffixes) DeleteFile(FileName + suffix);
}

// A master password is set (a new database, a change of password) only when it
// is not empty: the empty one gives the all-zero key, which protects nothing.
// An existing file with an empty password still opens.
KL_EXCEPTION(EEmptyPassword, Exception)
inline void CheckNewMasterPassword(const AnsiString& Password) {
  if (Password.empty())
    throw EEmptyPassword("The master password cannot be empty. Please enter a password.");
}

// True while a journal of the engine stands beside FileName.
inline bool HasJournal(const AnsiString& FileName) {
  return FileExists(FileName + "-wal") || FileExists(FileName + "-journal");
}

// Zeroes key material when it goes out of scope, on every path.
template <class T>
class TKeyWipe {
 public:
  explicit TKeyWipe(T& Key) : key_(Key) {}
  ~TKeyWipe() { SecureZeroMemory(&key_, sizeof key_); }
  TKeyWipe(const TKeyWipe&) = delete;
  TKeyWipe& operator=(const TKeyWipe&) = delete;

 private:
  T& key_;
};

// A test's own action at each of the points below (the disk filled there, so
// that the step after it ends as on a full disk); none outside the tests.
inline void (*StoreSeamAction)(const char* Name) = nullptr;

// The points between the steps of opening, closing, compaction and backup where
// a test stops the process, as a kill at that moment would. The environment
// variable KEYLOOM_STORE_SEAM names the point; unset, this does nothing.
inline void StoreSeam(const char* Name) {
  if (StoreSeamAction) StoreSeamAction(Name);
  char wanted[64];
  DWORD n = GetEnvironmentVariableA("KEYLOOM_STORE_SEAM", wanted, sizeof wanted);
  if (n > 0 && n < sizeof wanted && std::strcmp(wanted, Name) == 0)
    TerminateProcess(GetCurrentProcess(), 3);
}
