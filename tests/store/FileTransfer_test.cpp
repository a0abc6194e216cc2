#include "FileTransfer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "TempFolder.h"

namespace {

class CopyFileCheckedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    source = dir / "source.bin";
    data = Pattern(300000);
    WriteBytes(source, data);
  }

  TTempFolder dir;
  std::string source;
  TBytes data;
};

TEST_F(CopyFileCheckedTest, CopiesContentDateAndAttributes) {
  FILETIME old = {0x12345600, 0x01D00000};  // some day in 2014
  HANDLE h = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
  SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_HIDDEN);
  WriteBytes(dir / "sub\\target.bin", Pattern(400000, false, 9));  // longer: no tail may stay

  EXPECT_EQ("300000 bytes copied", CopyFileChecked(source, dir / "sub\\target.bin"));
  EXPECT_EQ(data, ReadBytes(dir / "sub\\target.bin"));
  WIN32_FILE_ATTRIBUTE_DATA a;
  ASSERT_TRUE(GetFileAttributesExA((dir / "sub\\target.bin").c_str(), GetFileExInfoStandard, &a));
  EXPECT_EQ(old.dwLowDateTime, a.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(old.dwHighDateTime, a.ftLastWriteTime.dwHighDateTime);
  EXPECT_TRUE(a.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);

  WriteBytes(dir / "empty", {});
  EXPECT_EQ("0 bytes copied", CopyFileChecked(dir / "empty", dir / "empty2"));
  EXPECT_TRUE(Exists(dir / "empty2"));
}

TEST_F(CopyFileCheckedTest, RefusesWithTheResultTexts) {
  const std::string same = "Error - Source is same as Target";
  const std::string link = dir / "link.bin";
  ASSERT_TRUE(CreateHardLinkA(link.c_str(), source.c_str(), nullptr));
  std::string upper = source;
  for (auto& c : upper) c = char(toupper(static_cast<unsigned char>(c)));

  struct Case {
    std::string from, to, result;
  } cases[] = {
      {source, source, same},
      {source, upper, same},
      {source, dir / "sub\\..\\source.bin", same},
      {source, link, same},
      {dir / "missing.bin", dir / "missing.bin", same},
      {dir / "missing.bin", dir / "t.bin", "Error - Source File not found"},
      {source, dir / "nowhere\\t.bin", "Error - Target Directory not found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, CopyFileChecked(c.from, c.to)) << c.from << " -> " << c.to;
    EXPECT_EQ(data, ReadBytes(source));
  }
  EXPECT_FALSE(Exists(dir / "t.bin"));
}

TEST_F(CopyFileCheckedTest, FilesHeldByAnotherProgram) {
  HANDLE h = CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ("Error - Source file is in use. It cannot be opened",
            CopyFileChecked(source, dir / "t.bin"));
  CloseHandle(h);

  WriteBytes(dir / "held.bin", Pattern(10));
  h = CreateFileA((dir / "held.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ("Error - Target file is in use or is read-only. It cannot be overwritten",
            CopyFileChecked(source, dir / "held.bin"));
  CloseHandle(h);
  EXPECT_EQ(Pattern(10), ReadBytes(dir / "held.bin"));
}

TEST(ReplaceFileWith, ReplacesInOneStepOrRaises) {
  TTempFolder dir;
  WriteBytes(dir / "new", Pattern(10));
  WriteBytes(dir / "old", Pattern(5000));
  ReplaceFileWith(dir / "new", dir / "old");
  EXPECT_EQ(Pattern(10), ReadBytes(dir / "old"));
  EXPECT_FALSE(Exists(dir / "new"));

  WriteBytes(dir / "new", Pattern(20));
  HANDLE h = CreateFileA((dir / "old").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  EXPECT_THROW(ReplaceFileWith(dir / "new", dir / "old"), EInOutError);
  CloseHandle(h);
  EXPECT_EQ(Pattern(10), ReadBytes(dir / "old"));
  EXPECT_EQ(Pattern(20), ReadBytes(dir / "new"));
}

// A second name of the file (a hard link) moved onto the first: one file with
// one name stays.
TEST(ReplaceFileWith, OfTwoNamesOfOneFileKeepsOnlyTheTarget) {
  TTempFolder dir;
  WriteBytes(dir / "db.qxdb", Pattern(3000));
  ASSERT_TRUE(CreateHardLinkA((dir / "db.temp").c_str(), (dir / "db.qxdb").c_str(), nullptr));
  ReplaceFileWith(dir / "db.temp", dir / "db.qxdb");
  EXPECT_EQ(Pattern(3000), ReadBytes(dir / "db.qxdb"));
  EXPECT_EQ(std::vector<std::string>{"db.qxdb"}, FileNames(dir.Path()));
}

// A work file that is a second name of a read-only file goes; the file keeps
// its other name and its mark.
TEST(DeleteWorkFile, RemovesAReadOnlySecondNameAndKeepsTheMark) {
  TTempFolder dir;
  WriteBytes(dir / "db.qxdb", Pattern(3000));
  ASSERT_TRUE(SetFileAttributesA((dir / "db.qxdb").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateHardLinkA((dir / "db.temp").c_str(), (dir / "db.qxdb").c_str(), nullptr));
  EXPECT_TRUE(DeleteWorkFile(dir / "db.temp"));
  EXPECT_FALSE(Exists(dir / "db.temp"));
  EXPECT_EQ(Pattern(3000), ReadBytes(dir / "db.qxdb"));
  EXPECT_TRUE(GetFileAttributesA((dir / "db.qxdb").c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesA((dir / "db.qxdb").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// From another volume the file is copied beside the target and renamed over it:
// the target is never written in place.
TEST(ReplaceFileWith, FromAnotherVolumeThroughACopyBesideTheTarget) {
  const char* base = "Z:\\dev\\shm";
  DWORD attr = GetFileAttributesA(base);
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    std::printf("no folder on another volume here: not run\n");
    return;
  }
  TTempFolder dir;
  std::string source = std::string(base) + "\\kl_replace_" + std::to_string(GetCurrentProcessId());
  WriteBytes(source, Pattern(70000, false, 3));
  WriteBytes(dir / "target", Pattern(100));
  ReplaceFileWith(source, dir / "target");
  EXPECT_EQ(Pattern(70000, false, 3), ReadBytes(dir / "target"));
  EXPECT_FALSE(Exists(source));
  EXPECT_EQ(std::vector<std::string>{"target"}, FileNames(dir.Path()));
  DeleteFileA(source.c_str());
}

// The index of a file is unique only on its volume. Without a serial number
// (0: under Wine every mount but the root) the volume is told by its mount
// point; an index match alone makes no two files one.
TEST(SameFile, NeedsTheIndexOnAVolumeKnownToBeTheSame) {
  auto id = [](uint32_t volume, uint32_t index, const char* mount) {
    TFileIdentity i;
    i.Known = true;
    i.Volume = volume;
    i.IndexLow = index;
    i.VolumePath = mount;
    return i;
  };
  struct {
    TFileIdentity a, b;
    bool same;
  } cases[] = {
      {id(0x5a000000, 7, "Z:\\"), id(0x5a000000, 7, "Z:\\"), true},
      {id(0x5a000000, 7, "Z:\\"), id(0x5a000000, 7, "Z:\\dev\\shm\\"), true},  // serial says
      {id(0x5a000000, 7, "Z:\\"), id(0x43000000, 7, "Z:\\"), false},
      {id(0x5a000000, 7, "Z:\\"), id(0x5a000000, 8, "Z:\\"), false},
      {id(0, 2, "Z:\\dev\\shm\\"), id(0, 2, "z:\\DEV\\shm\\"), true},
      {id(0, 2, "Z:\\dev\\shm\\"), id(0, 2, "Z:\\media\\stick\\"), false},
      {id(0, 2, ""), id(0, 2, ""), false},
      {id(0, 2, "Z:\\dev\\shm\\"), TFileIdentity(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, SameFile(c.a, c.b)) << c.a.VolumePath << " " << c.b.VolumePath;
    EXPECT_EQ(c.same, SameFile(c.b, c.a)) << c.a.VolumePath << " " << c.b.VolumePath;
  }
}

// Two mounts without serial numbers whose roots have the same index (each
// file system numbers its own): two folders, not one.
TEST(SameFile, TellsApartMountsWithoutSerialNumbers) {
  std::vector<std::string> roots;
  for (const char* name : {"Z:\\proc", "Z:\\sys", "Z:\\dev\\shm", "Z:\\dev\\pts", "Z:\\dev"}) {
    TFileIdentity id = FileIdentityOf(name);
    if (id.Known && id.Volume == 0) roots.push_back(name);
  }
  int pairs = 0;
  for (size_t i = 0; i < roots.size(); ++i)
    for (size_t j = i + 1; j < roots.size(); ++j) {
      TFileIdentity a = FileIdentityOf(roots[i]), b = FileIdentityOf(roots[j]);
      if (a.IndexHigh != b.IndexHigh || a.IndexLow != b.IndexLow) continue;
      ++pairs;
      EXPECT_FALSE(SameFile(a, b)) << roots[i] << " " << roots[j];
      EXPECT_FALSE(IsSameFile(roots[i], roots[j])) << roots[i] << " " << roots[j];
    }
  if (!pairs) std::printf("no two mounts here share an index without a serial: not run\n");
  // One mount is one volume: two names on it are one file only as one index.
  if (!roots.empty()) {
    EXPECT_TRUE(SameFile(FileIdentityOf(roots[0]), FileIdentityOf(roots[0])));
  }
}

}  // namespace
