#include "PlainDatabaseFile.h"

#include <windows.h>

#include <cstring>

#include "OdaEngine.h"

bool IsPlainDatabaseFile(void* File) {
  static const char header[] = ODA_FILE_HEADER;  // with its terminating zero byte
  char buf[sizeof header];
  DWORD got = 0;
  OVERLAPPED start = {};  // from the first byte, wherever the file position is
  return ReadFile(File, buf, sizeof buf, &got, &start) && got == sizeof buf &&
         std::memcmp(buf, header, sizeof header) == 0;
}

bool IsPlainDatabaseFile(const AnsiString& FileName) {
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = IsPlainDatabaseFile(h);
  CloseHandle(h);
  return ok;
}
