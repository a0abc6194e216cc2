// The compound file around a workbook: the 512-byte header, the allocation
// tables, the directory and, for small streams, the mini stream's tables.
// The writer is told the exact size of the one stream ("Workbook") first and
// writes everything that comes before the stream's bytes; the caller then
// writes the stream, which occupies the sectors directly after, and closes
// the file with WriteSuffix, which pads the last sector.
//
// Sector n of the file lies at offset 512 x (n + 1). Small streams (below
// 4,096 bytes) live in the mini stream held by the root entry, from sector 3.
// Large streams start right after the FAT and DIFAT sectors; FAT sectors 1 to
// 108 lie in sectors 2 to 109, and from sector 110 on the remaining FAT
// sectors share the sectors with the DIFAT sectors (111, 239, 367, ...).
#pragma once

#include <cstdint>
#include <vector>

#include "Classes.h"

inline constexpr int32_t kxFreeSector = -1;
inline constexpr int32_t kxEndOfChain = -2;
inline constexpr int32_t kxFATSector = -3;
inline constexpr int32_t kxDIFATSector = -4;

class TkxXLSWorkBookWriter : public TObject {
  KL_CLASS_EXTERN(TkxXLSWorkBookWriter, TObject)
 public:
  // Writes the file's structures for a stream of StreamSize bytes at the
  // stream's current position. EkxExportData "Error write XLS file" for a
  // size of 0 or less or no stream; the stream's write errors pass on.
  void WritePrefix(int64_t StreamSize, TStream* Stream);
  // Written after the stream: fills the stream's last sector with zero bytes.
  // The format's sectors are whole (a small file's root entry declares whole
  // sectors for the mini-stream container), and readers that check the file
  // length refuse a file whose last sector is cut short.
  void WriteSuffix(TStream* Stream);

  // The layout chosen for the last prefix (for the provider and tests).
  bool SmallFile() const { return smallFile_; }
  int SectorCount() const { return sectorCount_; }
  int FATSectorCount() const { return fatSectors_; }
  int DIFATSectorCount() const { return difatSectors_; }
  // The first sector of the stream (for a small file: its first mini sector).
  int StreamStartSector() const;

 protected:
  virtual void WriteDIFATSectors();
  virtual void WriteDirectory();
  virtual void WriteAllocationTables();
  virtual void WriteHeader();
  virtual void WriteSmallFileTables();

 private:
  // Where FAT sector Index lies in the file.
  int FATSectorLocation(int Index) const;
  bool IsDIFATLocation(int Sector) const;
  uint8_t* SectorData(int Sector) { return buffer_.data() + 512 * (Sector + 1); }
  void Put32(uint8_t* At, int32_t Value);
  void Put16(uint8_t* At, uint16_t Value);
  // Sets FAT entry Index (the FAT seen as one array over its sectors).
  void SetFATEntry(int Index, int32_t Value);
  void Reserve(int Bytes);

  std::vector<uint8_t> buffer_;
  int bytesToWrite_ = 0;
  bool smallFile_ = false;
  int sectorCount_ = 0;  // the stream's sectors S
  int64_t streamSize_ = 0;
  int fatSectors_ = 1;
  int difatSectors_ = 0;
};
