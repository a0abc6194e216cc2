// The file an open holds: what the close reads back of it to check it is the
// plain database, and must not stay readable in freed memory.
#include "OpenedFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "MemoryCopies.h"
#include "TempFolder.h"

namespace {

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

// A file's fingerprint, read a piece at a time, is that of its bytes at once:
// sizes around the pieces read, with a tail of single bytes; none for a file
// that is not there.
TEST(OpenedFileTest, AFilesFingerprintReadInPiecesIsThatOfItsBytes) {
  TTempFolder folder;
  const std::string path = folder.Dir() + "Pieces.bin";
  for (size_t size : {size_t(0), size_t(13), size_t(1) << 20, (size_t(5) << 19) + 3}) {
    SCOPED_TRACE(size);
    const TBytes bytes = Pattern(size, false, 3);
    WriteBytes(path, bytes);
    uint64_t fingerprint = 0;
    ASSERT_TRUE(FingerprintOfFile(path.c_str(), fingerprint));
    EXPECT_EQ(FingerprintOf(bytes), fingerprint);
  }
  uint64_t none = 0;
  EXPECT_FALSE(FingerprintOfFile((folder.Dir() + "Missing.bin").c_str(), none));
}
