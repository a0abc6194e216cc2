#include "PlainDatabaseFile.h"

#include <windows.h>

#include <cstring>

#include "OdaEngine.h"

bool IsPlainDatabaseFile(const AnsiString& FileName) {
  static const char header[] = ODA_FILE_HEADER;
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[sizeof header];
  DWORD got = 0;
  bool ok = ReadFile(h, buf, sizeof buf, &got, nullptr) && got == sizeof buf &&
            std::memcmp(buf, header, sizeof header) == 0;
  CloseHandle(h);
  return ok;
}
