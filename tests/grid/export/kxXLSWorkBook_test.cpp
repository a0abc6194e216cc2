// The compound file around a workbook stream, checked with a reader written
// from the format's description: the layouts of small and large streams, the
// boundaries where they change, the DIFAT sectors of very large streams, and
// the refusals.
#include "kxXLSWorkBook.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CompoundFileReader.h"
#include "ExportFixture.h"
#include "kxExport.h"

namespace workbook_tests {

// The file for a stream of Size bytes: the prefix, then the stream's bytes.
struct WrittenFile {
  // The whole file as read back from the memory stream: header, tables, stream data and padding.
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> stream;
  // Taken from the writer after the file is complete, so tests can compare its own figures with
  // what the reader finds.
  int fat = 0, difat = 0, start = 0;
  bool small = false;
};

WrittenFile Write(int64_t size) {
  WrittenFile w;
  TOwnedPtr<TMemoryStream> file = MakeOwned<TMemoryStream>();
  TOwnedPtr<TkxXLSWorkBookWriter> writer = MakeOwned<TkxXLSWorkBookWriter>();
  // The size is given before any data is written, because the prefix already holds the tables that
  // chain the stream's sectors.
  writer->WritePrefix(size, file.get());
  w.stream.resize(static_cast<size_t>(size));
  // i * 7 alone repeats every 256 bytes, which would make all 512-byte sectors alike and hide a
  // swapped pair. The i / 251 term shifts the pattern: byte 0 is 0, while byte 512, the start of
  // the next sector, is 2.
  for (size_t i = 0; i < w.stream.size(); ++i) w.stream[i] = static_cast<uint8_t>(i * 7 + i / 251);
  file->WriteBuffer(w.stream.data(), static_cast<int>(w.stream.size()));
  writer->WriteSuffix(file.get());
  w.bytes.resize(static_cast<size_t>(file->Size()));
  // Writing left the position at the end, and ReadBuffer reads from the current position.
  file->SetPosition(0);
  file->ReadBuffer(w.bytes.data(), static_cast<int>(w.bytes.size()));
  w.fat = writer->FATSectorCount();
  w.difat = writer->DIFATSectorCount();
  w.start = writer->StreamStartSector();
  w.small = writer->SmallFile();
  return w;
}

// The stream sizes whose sector count S makes F FAT sectors just fit, and one more.
int64_t SizeForSectors(int64_t sectors) { return sectors * 512; }

class WorkBookTest : public ExportTest {};

TEST_F(WorkBookTest, EveryLayoutReadsBackWithTheReader) {
  // The sizes sit around the steps in the layout: 64 bytes fill one mini sector, 4096 is the first
  // size with sectors of its own, and 124 and 125 sectors lie on either side of the second FAT
  // sector.
  const int64_t sizes[] = {1,
                           63,
                           64,
                           1000,
                           4095,
                           4096,
                           4097,
                           65536,
                           SizeForSectors(127 - 3),
                           SizeForSectors(127 - 2),
                           SizeForSectors(127 * 2 - 3) - 100,
                           SizeForSectors(127 * 2 - 2)};
  for (int64_t size : sizes) {
    WrittenFile w = Write(size);
    cfb::Reader reader(w.bytes);
    // Stops at an unreadable file, since the checks below index into entries that might not be
    // there.
    ASSERT_TRUE(reader.Ok()) << size << ": " << reader.Defect();
    EXPECT_EQ(reader.Stream(u"Workbook"), w.stream) << size;
    // Asked again because a defect can also be recorded while Stream follows the chains.
    EXPECT_TRUE(reader.Ok()) << size << ": " << reader.Defect();
    // The root and the workbook stream are the whole directory. The root's child is entry 1, which
    // is black (1) and has no left sibling (-1).
    ASSERT_EQ(reader.Entries().size(), 2u);
    EXPECT_EQ(reader.Entries()[0].child, 1);
    EXPECT_EQ(reader.Entries()[1].colour, 1);
    EXPECT_EQ(reader.Entries()[1].left, -1);
    // The stream's last sector is whole.
    EXPECT_EQ(static_cast<int64_t>(w.bytes.size()),
              (w.small ? 2048 : 512 * (w.start + 1)) + (size + 511) / 512 * 512);
    // Both parts of the sum above are multiples of 512: 1000 bytes give 2048 + 1024 = 3072, and
    // 4097 bytes starting at sector 2 give 1536 + 9 * 512 = 6144.
    EXPECT_EQ(w.bytes.size() % 512, 0u);
  }
}

TEST_F(WorkBookTest, ASmallStreamLivesInTheMiniStream) {
  WrittenFile w = Write(1000);
  cfb::Reader reader(w.bytes);
  ASSERT_TRUE(reader.Ok()) << reader.Defect();
  EXPECT_TRUE(w.small);
  EXPECT_EQ(w.bytes.size(), 2048u + 1024u);
  // Sector 0 is the FAT itself (-3), 1 and 2 are chains of a single sector (-2), and the mini
  // stream's container runs from 3 to 4 and ends there.
  EXPECT_EQ(std::vector<int32_t>(reader.Fat().begin(), reader.Fat().begin() + 5),
            (std::vector<int32_t>{-3, -2, -2, 4, -2}));
  // 1000 bytes need 16 mini sectors of 64 bytes, so entries 0 to 14 point to the next one and
  // entry 15 ends the chain. The rest of the 128 entries are free (-1).
  for (int i = 0; i < 15; ++i) EXPECT_EQ(reader.MiniFat()[i], i + 1);
  EXPECT_EQ(reader.MiniFat()[15], -2);
  for (int i = 16; i < 128; ++i) EXPECT_EQ(reader.MiniFat()[i], -1);
  // The root entry describes the container, so its size is rounded up to whole mini sectors: 16 *
  // 64 = 1024.
  EXPECT_EQ(reader.Entries()[0].size, 1024u);
  EXPECT_EQ(reader.Entries()[0].start, 3);

  // The largest small stream: 4095 bytes take 64 mini sectors, which fill 4096 bytes of the
  // container.
  WrittenFile edge = Write(4095);
  cfb::Reader edgeReader(edge.bytes);
  ASSERT_TRUE(edgeReader.Ok()) << edgeReader.Defect();
  EXPECT_TRUE(edge.small);
  EXPECT_EQ(edgeReader.MiniFat()[62], 63);
  EXPECT_EQ(edgeReader.MiniFat()[63], -2);
  EXPECT_EQ(edgeReader.Entries()[0].size, 4096u);
}

TEST_F(WorkBookTest, TheSuffixMakesTheLastSectorWhole) {
  // Without the suffix the root declares container bytes the file lacks.
  TOwnedPtr<TMemoryStream> file = MakeOwned<TMemoryStream>();
  TOwnedPtr<TkxXLSWorkBookWriter> writer = MakeOwned<TkxXLSWorkBookWriter>();
  writer->WritePrefix(1000, file.get());
  std::vector<uint8_t> stream(1000, 0x5A);
  file->WriteBuffer(stream.data(), 1000);
  std::vector<uint8_t> bytes(static_cast<size_t>(file->Size()));
  file->SetPosition(0);
  file->ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
  cfb::Reader cut(bytes);
  cut.Stream(u"Workbook");
  EXPECT_EQ(cut.Defect(), "mini stream container beyond the end of the file");

  // Reading the bytes back left the position at the end again, so the padding lands right after
  // the stream.
  writer->WriteSuffix(file.get());
  EXPECT_EQ(file->Size(), 2048 + 1024);  // 24 bytes of padding
  // A large stream's last sector is filled up the same way.
  TOwnedPtr<TMemoryStream> large = MakeOwned<TMemoryStream>();
  // The same writer starts a second file here, and the suffix then has to go by the new size,
  // 5000, instead of 1000.
  writer->WritePrefix(5000, large.get());
  const int64_t prefix = large->Size();
  std::vector<uint8_t> body(5000, 1);
  large->WriteBuffer(body.data(), 5000);
  writer->WriteSuffix(large.get());
  // 5000 bytes take ten sectors, 5120 bytes, so the suffix adds 120.
  EXPECT_EQ(large->Size(), prefix + 5120);
}

TEST_F(WorkBookTest, FourKilobytesAndMoreUseSectorsOfTheirOwn) {
  WrittenFile w = Write(4096);
  cfb::Reader reader(w.bytes);
  ASSERT_TRUE(reader.Ok()) << reader.Defect();
  EXPECT_FALSE(w.small);
  EXPECT_EQ(w.fat, 1);
  EXPECT_EQ(w.start, 2);
  // Eight sectors hold the 4096 bytes, numbers 2 to 9; each points to the next, 9 ends the chain
  // and 10 is free.
  for (int s = 2; s <= 8; ++s) EXPECT_EQ(reader.Fat()[s], s + 1);
  EXPECT_EQ(reader.Fat()[9], -2);
  EXPECT_EQ(reader.Fat()[10], -1);
  // Without a mini stream the root has an empty chain, written as end of chain (-2) with size 0.
  EXPECT_EQ(reader.Entries()[0].start, -2);
  EXPECT_EQ(reader.Entries()[0].size, 0u);
  EXPECT_EQ(reader.Header32(64), 0u);  // no mini FAT
}

TEST_F(WorkBookTest, TheFATGrowsExactlyWhenItsEntriesRunOut) {
  // A FAT sector brings 128 entries and uses one for itself, hence the step of 127. For F = 1, 124
  // stream sectors keep one FAT sector and 125 take two.
  for (int F : {1, 2, 5}) {
    EXPECT_EQ(Write(SizeForSectors(127 * F - 3)).fat, F) << F;
    EXPECT_EQ(Write(SizeForSectors(127 * F - 2)).fat, F + 1) << F;
  }
}

TEST_F(WorkBookTest, VeryLargeStreamsListFATSectorsInDIFATSectors) {
  // 110 FAT sectors: one more than the header lists.
  WrittenFile w = Write(SizeForSectors(127 * 110 - 3));
  cfb::Reader reader(w.bytes);
  ASSERT_TRUE(reader.Ok()) << reader.Defect();
  EXPECT_EQ(w.fat, 110);
  EXPECT_EQ(w.difat, 1);
  // Header offset 68 holds the number of the first DIFAT sector.
  EXPECT_EQ(reader.Header32(68), 111u);
  // The header lists 109 FAT sectors, so the DIFAT sector's first entry names the 110th, which
  // lies in sector 110.
  EXPECT_EQ(reader.SectorEntry(111, 0), 110);
  // This includes entry 127, which would name a further DIFAT sector.
  for (int e = 1; e < 128; ++e) EXPECT_EQ(reader.SectorEntry(111, e), -1) << e;
  EXPECT_EQ(reader.Fat()[111], -4);
  EXPECT_EQ(reader.Fat()[110], -3);
  // The directory sector, 110 FAT sectors and one DIFAT sector come first, 112 in all.
  EXPECT_EQ(w.start, 112);
  EXPECT_EQ(reader.Stream(u"Workbook"), w.stream);

  // Two DIFAT sectors: FAT sector 236 in sector 238, 237 after the DIFAT sector 239.
  WrittenFile two = Write(SizeForSectors(127 * 238 - 3));
  cfb::Reader twoReader(two.bytes);
  ASSERT_TRUE(twoReader.Ok()) << twoReader.Defect();
  // A DIFAT sector lists 127 FAT sectors, its last entry being the link. Of the 238, 109 are in
  // the header, 127 in the first DIFAT sector and 2 in the second. With 30223 stream sectors, the
  // two DIFAT sectors and the directory, the file has 30464 sectors, exactly 128 * 238.
  EXPECT_EQ(two.difat, 2);
  EXPECT_EQ(twoReader.FatSectors()[236], 238);
  EXPECT_EQ(twoReader.FatSectors()[237], 240);
  EXPECT_EQ(twoReader.SectorEntry(111, 127), 239);
  EXPECT_EQ(twoReader.Fat()[239], -4);
  EXPECT_EQ(twoReader.Stream(u"Workbook"), two.stream);
  EXPECT_TRUE(twoReader.Ok()) << twoReader.Defect();
}

// A stream whose writes fail.
class TFailingStream : public TMemoryStream {
  KL_CLASS(TFailingStream, TMemoryStream)
 public:
  // Reports that no bytes were taken, as a full disk would.
  int Write(const void*, int) override { return 0; }
};

TEST_F(WorkBookTest, NothingToWriteAndFailingWritesAreRefused) {
  TOwnedPtr<TkxXLSWorkBookWriter> writer = MakeOwned<TkxXLSWorkBookWriter>();
  TOwnedPtr<TMemoryStream> file = MakeOwned<TMemoryStream>();
  for (int64_t size : {int64_t(0), int64_t(-5)}) {
    try {
      writer->WritePrefix(size, file.get());
      // Reached when the size was accepted; the message names that size.
      FAIL() << size;
    } catch (EkxExportData& e) {
      EXPECT_EQ(e.Message(), "Error write XLS file");
    }
  }
  EXPECT_THROW(writer->WritePrefix(100, nullptr), EkxExportData);
  // Each refusal comes before the first byte is written, so the stream is still empty.
  EXPECT_EQ(file->Size(), 0);
  TOwnedPtr<TFailingStream> failing = MakeOwned<TFailingStream>();
  EXPECT_THROW(writer->WritePrefix(100000, failing.get()), Exception);
  // The writer is usable again after a failure.
  writer->WritePrefix(100, file.get());
  // The prefix of a small stream is the header and three sectors, whatever the size.
  EXPECT_EQ(file->Size(), 2048);
}

TEST_F(WorkBookTest, FilesAreLeftForTheOutsideChecks) {
  // The result is not checked, because the folder may exist from an earlier run; if it cannot be
  // made, opening the files below fails.
  CreateDirectoryA("export_output", nullptr);
  // Two small and two large layouts, with 4095 and 4096 on either side of the change.
  for (int64_t size : {int64_t(1000), int64_t(4095), int64_t(4096), int64_t(300000)}) {
    WrittenFile w = Write(size);
    const std::string base = "export_output\\workbook_" + std::to_string(size);
    // The raw stream is stored beside each workbook, so that another program's extraction can be
    // compared with it byte by byte.
    for (auto [suffix, data] : {std::pair{".xls", &w.bytes}, std::pair{".bin", &w.stream}}) {
      HANDLE h = CreateFileA((base + suffix).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      WriteFile(h, data->data(), static_cast<DWORD>(data->size()), &written, nullptr);
      CloseHandle(h);
      EXPECT_EQ(written, data->size());
    }
  }
}

}  // namespace workbook_tests
