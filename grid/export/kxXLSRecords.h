// The workbook writer's stores: the cells of the sheet, each kept as the
// cell record it will be written as; lists of records of one type (fonts,
// cell formats, column and row records); and the shared string table with
// its CONTINUE blocks and the EXTSST index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"

// Record types of the workbook stream.
inline constexpr uint16_t kxXLS_BLANK = 0x0201;
inline constexpr uint16_t kxXLS_NUMBER = 0x0203;
inline constexpr uint16_t kxXLS_LABEL = 0x0204;
inline constexpr uint16_t kxXLS_BOOLERR = 0x0205;
inline constexpr uint16_t kxXLS_LABELSST = 0x00FD;
inline constexpr uint16_t kxXLS_FONT = 0x0031;
inline constexpr uint16_t kxXLS_XF = 0x00E0;
inline constexpr uint16_t kxXLS_COLINFO = 0x007D;
inline constexpr uint16_t kxXLS_ROW = 0x0208;
inline constexpr uint16_t kxXLS_SST = 0x00FC;
inline constexpr uint16_t kxXLS_CONTINUE = 0x003C;
inline constexpr uint16_t kxXLS_EXTSST = 0x00FF;
inline constexpr uint16_t kxXLS_MERGEDCELLS = 0x00E5;

// Number cells whose number format is chosen when their XF is built; they
// are written as NUMBER.
inline constexpr uint16_t kxXLS_DateTime = 0x1000;
inline constexpr uint16_t kxXLS_Date = 0x1001;
inline constexpr uint16_t kxXLS_Time = 0x1002;
inline constexpr uint16_t kxXLS_Currency = 0x1003;
// Marks a cell of a merged block; never written.
inline constexpr uint16_t kxXLS_MergedMark = 0x2000;

// Little-endian appending to a byte buffer.
void kxXLSPut8(std::vector<uint8_t>& Out, uint8_t Value);
void kxXLSPut16(std::vector<uint8_t>& Out, uint16_t Value);
void kxXLSPut32(std::vector<uint8_t>& Out, uint32_t Value);
void kxXLSPutDouble(std::vector<uint8_t>& Out, double Value);

// One cell of the sheet. Until Commit, Style is the cell's style index and XF
// 0 (no XF built yet); a built XF is 17 or more. Value holds the number's
// bits, the Boolean, the SST index or the index of a LABEL's characters.
struct TkxXLSCell {
  uint16_t Type = kxXLS_BLANK;  // with kxXLS_MergedMark for merged blocks
  uint16_t XF = 0;
  int32_t Style = 0;
  uint64_t Value = 0;

  uint16_t RecordType() const { return static_cast<uint16_t>(Type & ~kxXLS_MergedMark); }
  bool Merged() const { return (Type & kxXLS_MergedMark) != 0; }
  // A number cell whose format still depends on its XF.
  bool Provisional() const {
    return RecordType() >= kxXLS_DateTime && RecordType() <= kxXLS_Currency;
  }
};

// The cells column by column, each column row by row: the order they are
// written in.
class TkxXLSCellsData : public TObject {
  KL_CLASS_EXTERN(TkxXLSCellsData, TObject)
 public:
  // Every cell a BLANK of style 0.
  void SetSize(int AColCount, int ARowCount);
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  TkxXLSCell& Cell(int ACol, int ARow) {
    return cells_[static_cast<size_t>(ACol) * rowCount_ + ARow];
  }

  void SetNumber(int ACol, int ARow, uint16_t AType, double AValue);
  void SetBoolean(int ACol, int ARow, bool AValue);
  void SetSST(int ACol, int ARow, uint32_t AIndex);
  // A LABEL of 8-bit characters, or of UTF-16 ones.
  void SetLabel(int ACol, int ARow, const AnsiString& AText);
  void SetLabel(int ACol, int ARow, const WideString& AText);

  // The record's data length (its size on disk is 4 more).
  int DataLength(const TkxXLSCell& ACell) const;
  // The data lengths + 4 of every cell.
  int64_t Size() const;
  // Every cell record in order, the merge mark cleared.
  void Write(std::vector<uint8_t>& Out) const;

 private:
  void SetLabelBytes(int ACol, int ARow, std::string&& ABytes);

  std::vector<TkxXLSCell> cells_;
  // The characters of the LABEL cells: count, flags and characters.
  std::vector<std::string> labels_;
  int colCount_ = 0;
  int rowCount_ = 0;
};

// Records of one type; the FONT and XF lists keep each entry once.
class TkxXLSRecordsList : public TObject {
  KL_CLASS_EXTERN(TkxXLSRecordsList, TObject)
 public:
  explicit TkxXLSRecordsList(uint16_t ARecordType) : recordType_(ARecordType) {}

  uint16_t RecordType() const { return recordType_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::vector<uint8_t>& Data(int AIndex) const { return entries_[AIndex].data; }
  void Reserve(int ACapacity) { entries_.reserve(static_cast<size_t>(ACapacity)); }

  // Appends the record's data; the index of the entry.
  int Add(std::vector<uint8_t> AData);
  // The index of an entry with the same bytes, else of the appended one.
  int AddUnique(std::vector<uint8_t> AData);

  // 4 per record plus the data lengths.
  int64_t Size() const;
  void Write(std::vector<uint8_t>& Out) const;

 private:
  struct Entry {
    std::vector<uint8_t> data;
    uint32_t hash;
  };
  uint16_t recordType_;
  std::vector<Entry> entries_;
};

// The SST record with its CONTINUE records, and the EXTSST index. Texts are
// kept in UTF-16; one longer than a cell holds is cut.
class TkxXLSSharedStringTable : public TObject {
  KL_CLASS_EXTERN(TkxXLSSharedStringTable, TObject)
 public:
  static constexpr int MaxTextLength = 32767;
  static constexpr int BlockData = 8192;

  // Merging keeps one entry per distinct text; without it every text added
  // is an entry of its own.
  explicit TkxXLSSharedStringTable(bool AMergeDuplicates = false);

  // The index of the text's entry.
  int Add(const WideString& AText);
  int UniqueCount() const { return unique_; }
  int TotalCount() const { return total_; }
  int BlockCount() const { return static_cast<int>(blocks_.size()); }
  int BlockDataLength(int AIndex) const { return static_cast<int>(blocks_[AIndex].data.size()); }

  // 0 without strings; else the SST, CONTINUE and EXTSST records' sizes.
  int64_t Size() const;
  // Writes the records; Out's size at the call is the SST's stream position.
  void Write(std::vector<uint8_t>& Out) const;

  // The EXTSST layout for a number of unique strings.
  static void ExtSSTLayout(int AUnique, int& AStringsPerBucket, int& ABuckets);

 private:
  struct Block {
    uint16_t type;
    std::vector<uint8_t> data;
  };
  struct StringInfo {
    uint16_t hash;  // low 16 bits of the characters' hash
    int block;
    int offset;
  };
  Block& NewBlock(uint16_t AType);

  bool merge_;
  int unique_ = 0;
  int total_ = 0;
  std::vector<Block> blocks_;
  std::vector<StringInfo> strings_;
  std::vector<WideString> texts_;  // kept only when merging
};
