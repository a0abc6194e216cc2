// A disk that takes no second name of a file, for the store's tests.
#pragma once

#include <windows.h>

#include "ImportRedirect.h"

// A disk that takes no second name of a file (a stick with the oldest file
// system): this program's links are refused as such a disk refuses them, for
// as long as the object lives.
inline BOOL WINAPI RefuseLink(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES) {
  SetLastError(ERROR_INVALID_FUNCTION);
  return FALSE;
}
class TNoLinks {
 public:
  explicit TNoLinks(bool Refuse) {
    if (Refuse)
      real_ =
          RedirectImport("kernel32.dll", "CreateHardLinkA", reinterpret_cast<void*>(&RefuseLink));
  }
  ~TNoLinks() {
    if (real_) RedirectImport("kernel32.dll", "CreateHardLinkA", real_);
  }
  TNoLinks(const TNoLinks&) = delete;
  TNoLinks& operator=(const TNoLinks&) = delete;

 private:
  void* real_ = nullptr;
};
