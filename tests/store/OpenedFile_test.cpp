// The file an open holds: what the close reads back of it to check it is the
// plain database, and must not stay readable in freed memory.
#include "OpenedFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "TempFolder.h"

namespace {

// The copies of Text in the process's own writable memory (its heaps and
// stacks), freed blocks included. Each region is copied out a piece at a time
// (a region another thread gives back meanwhile fails the copy instead of the
// read); the piece's own buffer is not searched.
int CopiesInMemory(const std::string& Text) {
  const size_t piece = size_t(1) << 20, overlap = Text.size() - 1;
  char* buffer =
      static_cast<char*>(VirtualAlloc(nullptr, piece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!buffer) return -1;
  int copies = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_COMMIT || region.Type != MEM_PRIVATE ||
        (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
        !(region.Protect & (PAGE_READWRITE | PAGE_EXECUTE_READWRITE)) ||
        region.AllocationBase == buffer)
      continue;
    const char* bytes = static_cast<const char*>(region.BaseAddress);
    for (size_t from = 0; from + Text.size() <= region.RegionSize; from += piece - overlap) {
      const size_t wanted = std::min(piece, region.RegionSize - from);
      SIZE_T got = 0;
      if (!ReadProcessMemory(GetCurrentProcess(), bytes + from, buffer, wanted, &got)) break;
      // A copy that starts in the overlap is counted with the next piece.
      const size_t last = wanted < piece ? got : piece - overlap;
      for (size_t i = 0; i < last && i + Text.size() <= got; ++i)
        if (buffer[i] == Text[0] && std::memcmp(buffer + i, Text.data(), Text.size()) == 0)
          ++copies;
      if (wanted < piece) break;
    }
  }
  SecureZeroMemory(buffer, piece);
  VirtualFree(buffer, 0, MEM_RELEASE);
  return copies;
}

// The close's check reads the whole file back through the handle: those
// plain bytes are wiped before their memory goes back to the heap.
TEST(OpenedFileTest, TheChecksReadOfThePlainFileLeavesNoCopyInFreedMemory) {
  TTempFolder folder;
  const std::string path = folder.Dir() + "Held.qxdb";
  // A secret a page into the file, built here so that no constant holds it.
  std::string secret = "account-password-";
  for (char c : std::string("q7Zx!w2")) secret += char(c + 1);
  TBytes bytes(64 * 1024, 'd');
  std::memcpy(bytes.data() + 5000, secret.data(), secret.size());
  WriteBytes(path, bytes);
  std::fill(bytes.begin(), bytes.end(), 0);

  TOpenedFile opened;
  opened.Hold(path.c_str());
  const int held = CopiesInMemory(secret);
  EXPECT_EQ(opened.Check(), TOpenedFile::TCheck::Unchanged);
  EXPECT_EQ(CopiesInMemory(secret), held) << "the check's read of the file stayed in memory";
  opened.Release();
}

// A file moved out of its folder to another folder of the volume is found by
// its identity anywhere there, not only below the folder it left.
TEST(OpenedFileTest, AFileMovedOutOfItsFolderIsFoundOnItsVolumeByItsIdentity) {
  TTempFolder folder;
  const std::string home = folder.Dir() + "Home", away = folder.Dir() + "Away";
  ASSERT_TRUE(CreateDirectoryA(home.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(away.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((away + "\\Deeper").c_str(), nullptr));
  const std::string path = home + "\\Home.qxdb", moved = away + "\\Deeper\\Home (moved).qxdb";
  WriteBytes(path, TBytes(4096, 'd'));
  const TFileIdentity identity = FileIdentityOf(path.c_str());
  ASSERT_TRUE(identity.Known);
  ASSERT_TRUE(MoveFileA(path.c_str(), moved.c_str()));
  EXPECT_EQ("", FileUnderFolder((home + "\\").c_str(), identity));
  EXPECT_EQ(moved, FileOnVolume(home.c_str(), identity));
  // Gone from the volume: nothing is named.
  ASSERT_TRUE(DeleteFileA(moved.c_str()));
  EXPECT_EQ("", FileOnVolume(home.c_str(), identity));
}

}  // namespace
