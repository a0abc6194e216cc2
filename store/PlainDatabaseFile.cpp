/*
 * Tells a plain database from other files by its first bytes, and a whole one also by its length
 * against the page size and page count in its header. The versions that take a name open the file
 * themselves and close it before they judge; a file that cannot be opened or read counts as no
 * database.
 */
#include "PlainDatabaseFile.h"

#include <windows.h>

#include <cstdint>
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

bool IsWholePlainDatabaseFile(const AnsiString& FileName) {
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  unsigned char head[100] = {};
  DWORD got = 0;
  LARGE_INTEGER size = {};
  OVERLAPPED start = {};
  bool ok = IsPlainDatabaseFile(h) && ReadFile(h, head, sizeof head, &got, &start) &&
            got == sizeof head && GetFileSizeEx(h, &size);
  CloseHandle(h);
  if (!ok) return false;
  auto be32 = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
           head[at + 3];
  };
  // Stored high byte first: 0x10 0x00 gives 4096. 65536 does not fit in two bytes and is stored as
  // 1. Anything but a power of two from 512 up is refused.
  uint32_t pageSize = uint32_t(head[16]) << 8 | head[17];
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1))) return false;
  if (size.QuadPart % pageSize) return false;
  // The page count in the header is valid while the change counter agrees with
  // the version number written beside it.
  uint32_t pages = be32(28);
  // Three pages of 4096 bytes need 12288; a longer file passes too.
  if (pages && be32(24) == be32(92)) return size.QuadPart >= int64_t(pages) * pageSize;
  return size.QuadPart > 0;
}
