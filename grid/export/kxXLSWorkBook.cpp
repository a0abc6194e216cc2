/*
 * Wraps one workbook stream in a compound file. WritePrefix puts out all that stands before the
 * stream, the caller then writes exactly the announced number of bytes, and WriteSuffix fills up
 * the last sector. The size must be known beforehand because the header, directory and allocation
 * tables are computed from it. A stream under 4,096 bytes becomes a mini stream behind three fixed
 * sectors; a larger one gets as many FAT and DIFAT sectors as it needs. The prefix is built in
 * buffer_, which is freed once written, while the sizes stay in members for WriteSuffix.
 */
#include "kxXLSWorkBook.h"

#include <algorithm>
#include <cstring>

#include "kxExport.h"
#include "kxExportStrs.h"

namespace {

constexpr int kSector = 512;
constexpr int kEntriesPerSector = kSector / 4;  // 128
// The header's list of FAT sectors fills the rest of its 512 bytes: 76 + 4 * 109 = 512.
constexpr int kHeaderDIFAT = 109;
constexpr int kFirstSharedSector = 110;  // FAT and DIFAT sectors beyond the header's reach
constexpr int kFirstDIFATLocation = 111;
constexpr int kMiniSector = 64;
// Must equal the cutoff in the header template, by which a reader decides whether the stream's
// start is a mini sector or a normal one.
constexpr int64_t kMiniCutoff = 4096;

// The first 76 bytes of the header.
constexpr uint8_t kHeaderTemplate[76] = {
    0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1,  // signature
    0,    0,    0,    0,    0,    0,    0,    0,     // class id
    0,    0,    0,    0,    0,    0,    0,    0,     //
    0x3E, 0x00,                                      // minor version
    0x03, 0x00,                                      // major version
    0xFE, 0xFF,                                      // byte order
    0x09, 0x00,                                      // sector shift
    0x06, 0x00,                                      // mini sector shift
    0,    0,    0,    0,    0,    0,                 // reserved
    0,    0,    0,    0,                             // directory sectors
    1,    0,    0,    0,                             // FAT sectors
    1,    0,    0,    0,                             // first directory sector
    0,    0,    0,    0,                             // transaction signature
    0x00, 0x10, 0x00, 0x00,                          // mini stream cutoff 4,096
    0xFE, 0xFF, 0xFF, 0xFF,                          // first mini FAT sector
    0,    0,    0,    0,                             // mini FAT sectors
    0xFE, 0xFF, 0xFF, 0xFF,                          // first DIFAT sector
    0,    0,    0,    0,                             // DIFAT sectors
};

// Rounds up, for a not negative and b positive: 4,097 bytes in sectors of 512 give 9.
int CeilDiv(int64_t a, int64_t b) { return static_cast<int>((a + b - 1) / b); }

}  // namespace

void TkxXLSWorkBookWriter::Put32(uint8_t* At, int32_t Value) {
  const auto v = static_cast<uint32_t>(Value);
  At[0] = static_cast<uint8_t>(v);
  At[1] = static_cast<uint8_t>(v >> 8);
  At[2] = static_cast<uint8_t>(v >> 16);
  At[3] = static_cast<uint8_t>(v >> 24);
}

void TkxXLSWorkBookWriter::Put16(uint8_t* At, uint16_t Value) {
  At[0] = static_cast<uint8_t>(Value);
  At[1] = static_cast<uint8_t>(Value >> 8);
}

void TkxXLSWorkBookWriter::Reserve(int Bytes) {
  // Grown in whole steps, one more than asked; only the bytes written count.
  const size_t capacity = (static_cast<size_t>(Bytes) / 4096 + 1) * 4096;
  // The zero fill matters: fields that no method sets go out as 0.
  buffer_.assign(capacity, 0);
  bytesToWrite_ = Bytes;
}

// For a small file this is a mini sector number. Otherwise the tables and the one directory sector
// come first: with a single FAT sector, sector 0 is the FAT, 1 the directory and 2 the start of
// the stream.
int TkxXLSWorkBookWriter::StreamStartSector() const {
  return smallFile_ ? 0 : fatSectors_ + difatSectors_ + 1;
}

// True for sectors 111, 239, 367 and so on, as far as there are DIFAT sectors.
bool TkxXLSWorkBookWriter::IsDIFATLocation(int Sector) const {
  if (difatSectors_ == 0 || Sector < kFirstDIFATLocation) return false;
  const int offset = Sector - kFirstDIFATLocation;
  return offset % kEntriesPerSector == 0 && offset / kEntriesPerSector < difatSectors_;
}

int TkxXLSWorkBookWriter::FATSectorLocation(int Index) const {
  if (Index == 0) return 0;
  // Sector 1 is the directory, so FAT sector 1 lies in sector 2 and FAT sector 108 in sector 109.
  if (Index < kHeaderDIFAT) return Index + 1;
  // From sector 110 on, every 128th sector (from 111) is a DIFAT sector.
  const int n = Index - kHeaderDIFAT;  // 0 for FAT sector 109
  if (n == 0) return kFirstSharedSector;
  // After sector 110 the pattern repeats every 128 sectors: one DIFAT sector, 127 FAT sectors.
  const int k = n - 1;
  // FAT sector 110 lands in sector 112 and 236 in 238; 237 has k = 127 and moves on to 240, past
  // the DIFAT sector at 239. IsDIFATLocation must follow the same pattern.
  return kFirstDIFATLocation + 1 + (k / 127) * kEntriesPerSector + k % 127;
}

// Entry 300 belongs to FAT sector 2, which lies in sector 3, and is number 44 there.
void TkxXLSWorkBookWriter::SetFATEntry(int Index, int32_t Value) {
  const int fatSector = Index / kEntriesPerSector;
  Put32(SectorData(FATSectorLocation(fatSector)) + 4 * (Index % kEntriesPerSector), Value);
}

void TkxXLSWorkBookWriter::WritePrefix(int64_t StreamSize, TStream* Stream) {
  if (StreamSize <= 0 || !Stream) throw EkxExportData(kxExportResString(&SkxExportToXlsError));
  streamSize_ = StreamSize;
  sectorCount_ = CeilDiv(StreamSize, kSector);
  smallFile_ = StreamSize < kMiniCutoff;
  fatSectors_ = 1;
  difatSectors_ = 0;
  if (smallFile_) {
    Reserve(4 * kSector);  // header and sectors 0 to 2
  } else {
    // A FAT sector has 128 entries and spends one on itself, which leaves 127 for other sectors.
    // This is a first guess that leaves out the DIFAT sectors; the loop below corrects it.
    fatSectors_ = CeilDiv(sectorCount_ + 3, 127);
    // The header lists 109 FAT sectors and each DIFAT sector 127 more: 110 to 236 FAT sectors need
    // one, 237 need two. A DIFAT sector takes a FAT entry itself, so the count is worked out again
    // whenever the FAT grows.
    auto difatFor = [](int F) { return F >= 110 ? CeilDiv(F - kHeaderDIFAT, 127) : 0; };
    difatSectors_ = difatFor(fatSectors_);
    // Every sector needs its FAT entry: the stream, the FAT, the DIFAT and the directory.
    while (static_cast<int64_t>(sectorCount_) + difatSectors_ + 1 >
           static_cast<int64_t>(127) * fatSectors_) {
      ++fatSectors_;
      difatSectors_ = difatFor(fatSectors_);
    }
    // The 2 stands for the header and the directory sector.
    Reserve((fatSectors_ + difatSectors_ + 2) * kSector);
  }
  try {
    WriteHeader();
    WriteDirectory();
    WriteAllocationTables();
    Stream->WriteBuffer(buffer_.data(), bytesToWrite_);
  } catch (...) {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(buffer_);
    throw;
  }
  std::vector<uint8_t>().swap(buffer_);
}

void TkxXLSWorkBookWriter::WriteSuffix(TStream* Stream) {
  if (!Stream || streamSize_ <= 0) return;
  // A stream of 4,100 bytes takes 9 sectors, 4,608 bytes, and gets 508 zeros. Small files are also
  // filled to whole 512-byte sectors, since their mini stream lies in normal ones.
  const int64_t padding = static_cast<int64_t>(kSector) * sectorCount_ - streamSize_;
  if (padding <= 0) return;
  const std::vector<uint8_t> zeros(static_cast<size_t>(padding), 0);
  Stream->WriteBuffer(zeros.data(), static_cast<int>(padding));
}

void TkxXLSWorkBookWriter::WriteHeader() {
  uint8_t* h = buffer_.data();
  std::memcpy(h, kHeaderTemplate, sizeof(kHeaderTemplate));
  // Marks the whole list as free first, so that slots beyond the last FAT sector do not read as
  // sector 0.
  for (int i = 0; i < kHeaderDIFAT; ++i) Put32(h + 76 + 4 * i, kxFreeSector);
  Put32(h + 44, fatSectors_);
  Put32(h + 48, 1);
  if (smallFile_) {
    // The small layout is fixed: FAT in sector 0, directory in 1, a single mini FAT sector in 2.
    Put32(h + 60, 2);
    Put32(h + 64, 1);
    Put32(h + 76, 0);
    return;
  }
  // Without DIFAT sectors the template's end-of-chain mark and zero count stay.
  if (difatSectors_ > 0) {
    Put32(h + 68, kFirstDIFATLocation);
    Put32(h + 72, difatSectors_);
  }
  for (int k = 0; k < std::min(fatSectors_, kHeaderDIFAT); ++k)
    Put32(h + 76 + 4 * k, FATSectorLocation(k));
}

void TkxXLSWorkBookWriter::WriteDirectory() {
  uint8_t* d = SectorData(1);
  std::memset(d, 0, kSector);
  auto entry = [&](uint8_t* e, const char* name, uint8_t type, uint8_t colour, int32_t start,
                   int64_t size) {
    const int length = static_cast<int>(std::strlen(name));
    for (int i = 0; i < length; ++i) Put16(e + 2 * i, static_cast<uint8_t>(name[i]));
    // The name's length is in bytes and includes the closing zero: 18 for "Workbook".
    Put16(e + 64, static_cast<uint16_t>(2 * (length + 1)));
    e[66] = type;
    e[67] = colour;
    // No left sibling, right sibling or child; the root's child is set afterwards.
    Put32(e + 68, -1);
    Put32(e + 72, -1);
    Put32(e + 76, -1);
    Put32(e + 116, start);
    Put32(e + 120, static_cast<int32_t>(size & 0xFFFFFFFF));
  };
  if (smallFile_) {
    // The root entry owns the mini stream's container, which starts at sector 3 and counts whole
    // sectors. The stream's own start, 0, is a mini sector within it.
    entry(d, "Root Entry", 5, 0, 3, static_cast<int64_t>(kSector) * sectorCount_);
    entry(d + 128, "Workbook", 2, 1, 0, streamSize_);
  } else {
    entry(d, "Root Entry", 5, 0, kxEndOfChain, 0);
    entry(d + 128, "Workbook", 2, 1, StreamStartSector(), streamSize_);
  }
  Put32(d + 76, 1);  // the root's child is the stream
}

void TkxXLSWorkBookWriter::WriteAllocationTables() {
  if (smallFile_) return WriteSmallFileTables();
  // All entries start as free, so those past the stream's last sector need no further care. This
  // has to come before the SetFATEntry calls, which it would overwrite.
  for (int k = 0; k < fatSectors_; ++k) {
    uint8_t* sector = SectorData(FATSectorLocation(k));
    for (int i = 0; i < kEntriesPerSector; ++i) Put32(sector + 4 * i, kxFreeSector);
  }
  SetFATEntry(0, kxFATSector);
  SetFATEntry(1, kxEndOfChain);
  // The tables and the directory fill sectors 0 to lastTable. With one FAT sector that is 1, so
  // the loop does nothing.
  const int lastTable = fatSectors_ + difatSectors_;
  for (int s = 2; s <= lastTable; ++s)
    SetFATEntry(s, IsDIFATLocation(s) ? kxDIFATSector : kxFATSector);
  const int first = lastTable + 1;
  // The stream's sectors lie one after another, so each entry names the next sector and the last
  // one ends the chain.
  for (int i = 0; i < sectorCount_ - 1; ++i) SetFATEntry(first + i, first + i + 1);
  SetFATEntry(first + sectorCount_ - 1, kxEndOfChain);
  if (difatSectors_ > 0) WriteDIFATSectors();
}

void TkxXLSWorkBookWriter::WriteDIFATSectors() {
  int fat = kHeaderDIFAT;  // the next FAT sector to list
  for (int i = 0; i < difatSectors_; ++i) {
    // The places match IsDIFATLocation. The first of these sectors lists FAT sectors 109 to 235,
    // the second goes on from 236; fat carries the position from one to the next.
    const int location = kFirstDIFATLocation + kEntriesPerSector * i;
    uint8_t* sector = SectorData(location);
    for (int e = 0; e < 127; ++e)
      Put32(sector + 4 * e, fat < fatSectors_ ? FATSectorLocation(fat++) : kxFreeSector);
    const bool last = i + 1 == difatSectors_;
    Put32(sector + 4 * 127, last ? kxFreeSector : location + kEntriesPerSector);
  }
}

// Two chains describe the same bytes: the FAT links the container's 512-byte sectors, the mini FAT
// its 64-byte mini sectors. A stream of 1,000 bytes takes sectors 3 and 4 and mini sectors 0 to
// 15. Below the cutoff there are at most 8 sectors and 64 mini sectors, so one table sector of 128
// entries is enough for each.
void TkxXLSWorkBookWriter::WriteSmallFileTables() {
  uint8_t* fat = SectorData(0);
  for (int i = 0; i < kEntriesPerSector; ++i) Put32(fat + 4 * i, kxFreeSector);
  Put32(fat, kxFATSector);
  Put32(fat + 4, kxEndOfChain);  // directory
  Put32(fat + 8, kxEndOfChain);  // mini FAT
  // The mini-stream container: S sectors from sector 3.
  for (int i = 0; i < sectorCount_ - 1; ++i) Put32(fat + 4 * (3 + i), 3 + i + 1);
  Put32(fat + 4 * (3 + sectorCount_ - 1), kxEndOfChain);

  uint8_t* mini = SectorData(2);
  const int miniSectors = CeilDiv(streamSize_, kMiniSector);
  for (int i = 0; i < kEntriesPerSector; ++i) Put32(mini + 4 * i, kxFreeSector);
  for (int i = 0; i < miniSectors - 1; ++i) Put32(mini + 4 * i, i + 1);
  Put32(mini + 4 * (miniSectors - 1), kxEndOfChain);
}

KL_CLASS_IMPL(TkxXLSWorkBookWriter)
