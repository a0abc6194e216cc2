/*
 * Turns the sheet's contents into the records of the workbook stream. Cells are set one by one and
 * held as type, format and value until Write makes records of them; the record lists and the
 * string table hold their data bytes ready-made and mainly put headers in front. Each store has a
 * Size that adds up, without writing, what its Write will append, so the two must change together.
 * The string table returns an index that a LABELSST cell keeps as its value, so a text is added
 * before its cell is set.
 */
#include "kxXLSRecords.h"

#include <algorithm>
#include <cstring>

#include "kxExport.h"

void kxXLSPut8(std::vector<uint8_t>& Out, uint8_t Value) { Out.push_back(Value); }

void kxXLSPut16(std::vector<uint8_t>& Out, uint16_t Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

void kxXLSPut32(std::vector<uint8_t>& Out, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// The double's bits are copied into an integer and shifted out lowest byte first, so the file does
// not depend on the machine's byte order.
void kxXLSPutDouble(std::vector<uint8_t>& Out, double Value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &Value, sizeof bits);
  for (int i = 0; i < 8; ++i) Out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// --- the cells -----------------------------------------------------------------------

void TkxXLSCellsData::SetSize(int AColCount, int ARowCount) {
  // Negative counts become 0 and give an empty sheet. The labels are dropped together with the
  // cells because a LABEL cell's Value is an index into labels_.
  colCount_ = std::max(AColCount, 0);
  rowCount_ = std::max(ARowCount, 0);
  labels_.clear();
  cells_.assign(static_cast<size_t>(colCount_) * rowCount_, TkxXLSCell{});
}

namespace {

// The new record type, keeping the merge mark.
void XlsRetype(TkxXLSCell& ACell, uint16_t AType) {
  // A NUMBER set on a merged blank takes the type from 0x2201 to 0x2203.
  ACell.Type = static_cast<uint16_t>(AType | (ACell.Type & kxXLS_MergedMark));
}

}  // namespace

// AType is NUMBER or one of the provisional types. The value is kept as raw bits, which Write
// copies back into a double.
void TkxXLSCellsData::SetNumber(int ACol, int ARow, uint16_t AType, double AValue) {
  TkxXLSCell& cell = Cell(ACol, ARow);
  XlsRetype(cell, AType);
  std::memcpy(&cell.Value, &AValue, sizeof AValue);
}

void TkxXLSCellsData::SetBoolean(int ACol, int ARow, bool AValue) {
  TkxXLSCell& cell = Cell(ACol, ARow);
  XlsRetype(cell, kxXLS_BOOLERR);
  cell.Value = AValue ? 1 : 0;
}

void TkxXLSCellsData::SetSST(int ACol, int ARow, uint32_t AIndex) {
  TkxXLSCell& cell = Cell(ACol, ARow);
  XlsRetype(cell, kxXLS_LABELSST);
  cell.Value = AIndex;
}

void TkxXLSCellsData::SetLabelBytes(int ACol, int ARow, std::string&& ABytes) {
  TkxXLSCell& cell = Cell(ACol, ARow);
  // A cell written twice reuses its slot.
  if (cell.RecordType() == kxXLS_LABEL) {
    labels_[cell.Value] = std::move(ABytes);
    return;
  }
  // Slots are added at the end and not removed, so the indexes held by other cells stay valid. A
  // cell that turns from LABEL into another type just stops using its slot.
  XlsRetype(cell, kxXLS_LABEL);
  cell.Value = labels_.size();
  labels_.push_back(std::move(ABytes));
}

// Builds the part of the record after row, column and XF: "AB" becomes 02 00 00 41 42, a data
// length of 6 + 5 = 11.
void TkxXLSCellsData::SetLabel(int ACol, int ARow, const AnsiString& AText) {
  std::string bytes;
  const auto count = static_cast<uint16_t>(AText.size());
  bytes.push_back(static_cast<char>(count & 0xFF));
  bytes.push_back(static_cast<char>(count >> 8));
  bytes.push_back(0);  // 8-bit characters
  bytes.append(AText, 0, count);
  SetLabelBytes(ACol, ARow, std::move(bytes));
}

// The same layout with two bytes per character, the count still in characters: "AB" becomes 02 00
// 01 41 00 42 00, a data length of 13.
void TkxXLSCellsData::SetLabel(int ACol, int ARow, const WideString& AText) {
  std::string bytes;
  const auto count = static_cast<uint16_t>(AText.size());
  bytes.push_back(static_cast<char>(count & 0xFF));
  bytes.push_back(static_cast<char>(count >> 8));
  bytes.push_back(1);  // UTF-16 characters
  for (size_t i = 0; i < count; ++i) {
    const auto ch = static_cast<uint16_t>(AText[i]);
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  SetLabelBytes(ACol, ARow, std::move(bytes));
}

// Six bytes hold row, column and XF; the value adds 0 to 8 more, or the stored bytes of a label.
// Write puts this number in the record header, so a change here needs the same change in what
// Write appends.
int TkxXLSCellsData::DataLength(const TkxXLSCell& ACell) const {
  switch (ACell.RecordType()) {
    case kxXLS_BLANK:
      return 6;
    case kxXLS_BOOLERR:
      return 8;
    case kxXLS_LABELSST:
      return 10;
    case kxXLS_LABEL:
      return 6 + static_cast<int>(labels_[ACell.Value].size());
    default:  // NUMBER and the number cells still to be formatted
      return 14;
  }
}

// The 4 is the record's type and length fields. A fresh sheet of 2 columns and 3 rows has 6 blanks
// of 10 bytes, 60 in all.
int64_t TkxXLSCellsData::Size() const {
  int64_t size = 0;
  for (const TkxXLSCell& cell : cells_) size += DataLength(cell) + 4;
  return size;
}

void TkxXLSCellsData::Write(std::vector<uint8_t>& Out) const {
  for (int col = 0; col < colCount_; ++col) {
    for (int row = 0; row < rowCount_; ++row) {
      const TkxXLSCell& cell = cells_[static_cast<size_t>(col) * rowCount_ + row];
      uint16_t type = cell.RecordType();
      if (cell.Provisional()) type = kxXLS_NUMBER;
      kxXLSPut16(Out, type);
      kxXLSPut16(Out, static_cast<uint16_t>(DataLength(cell)));
      kxXLSPut16(Out, static_cast<uint16_t>(row));
      kxXLSPut16(Out, static_cast<uint16_t>(col));
      kxXLSPut16(Out, cell.XF);
      switch (type) {
        case kxXLS_BLANK:
          break;
        case kxXLS_BOOLERR:
          kxXLSPut8(Out, static_cast<uint8_t>(cell.Value));
          kxXLSPut8(Out, 0);  // a Boolean, not an error
          break;
        case kxXLS_LABELSST:
          kxXLSPut32(Out, static_cast<uint32_t>(cell.Value));
          break;
        case kxXLS_LABEL: {
          const std::string& bytes = labels_[cell.Value];
          Out.insert(Out.end(), bytes.begin(), bytes.end());
          break;
        }
        default: {
          double value = 0;
          std::memcpy(&value, &cell.Value, sizeof value);
          kxXLSPutDouble(Out, value);
        }
      }
    }
  }
}

// --- record lists ---------------------------------------------------------------------

int TkxXLSRecordsList::Add(std::vector<uint8_t> AData) {
  // The hash is taken before AData is moved away, and is stored here too so that a later AddUnique
  // can match this entry.
  const uint32_t hash = kxExportHash(AData.data(), static_cast<int>(AData.size()));
  entries_.push_back({std::move(AData), hash});
  return Count() - 1;
}

// Searches from the front, so the lowest matching index wins. The hash only spares byte
// comparisons; the bytes decide, as different data can share a hash.
int TkxXLSRecordsList::AddUnique(std::vector<uint8_t> AData) {
  const uint32_t hash = kxExportHash(AData.data(), static_cast<int>(AData.size()));
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].hash == hash && entries_[i].data == AData) return static_cast<int>(i);
  entries_.push_back({std::move(AData), hash});
  return Count() - 1;
}

int64_t TkxXLSRecordsList::Size() const {
  int64_t size = 0;
  for (const Entry& e : entries_) size += 4 + static_cast<int64_t>(e.data.size());
  return size;
}

void TkxXLSRecordsList::Write(std::vector<uint8_t>& Out) const {
  for (const Entry& e : entries_) {
    kxXLSPut16(Out, recordType_);
    // The length field has 16 bits, so an entry's data must stay under 65,536 bytes.
    kxXLSPut16(Out, static_cast<uint16_t>(e.data.size()));
    Out.insert(Out.end(), e.data.begin(), e.data.end());
  }
}

// --- the shared string table ----------------------------------------------------------

TkxXLSSharedStringTable::TkxXLSSharedStringTable(bool AMergeDuplicates) : merge_(AMergeDuplicates) {
  // The SST block begins with the total and unique counts.
  NewBlock(kxXLS_SST).data.assign(8, 0);
}

// The reference holds only until the next block is added, since growing blocks_ can move its
// elements.
TkxXLSSharedStringTable::Block& TkxXLSSharedStringTable::NewBlock(uint16_t AType) {
  blocks_.push_back({AType, {}});
  blocks_.back().data.reserve(BlockData);
  return blocks_.back();
}

// Texts are cut before they are hashed and compared, so with merging two long texts that differ
// only past the cut share one entry. The total grows at each call, the unique count only with a
// new entry.
int TkxXLSSharedStringTable::Add(const WideString& AText) {
  const WideString text = AText.substr(0, MaxTextLength);
  const auto hash = static_cast<uint16_t>(
      kxExportHash(text.data(), static_cast<int>(text.size() * sizeof(wchar_t))));
  ++total_;
  // Rewrites the first 8 bytes of the SST block, total before unique. The block is looked up at
  // each call because NewBlock may have moved it.
  auto updateHeader = [&] {
    uint8_t* header = blocks_.front().data.data();
    for (int i = 0; i < 4; ++i) {
      header[i] = static_cast<uint8_t>(static_cast<uint32_t>(total_) >> (8 * i));
      header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(unique_) >> (8 * i));
    }
  };
  if (merge_) {
    for (size_t i = 0; i < strings_.size(); ++i) {
      if (strings_[i].hash == hash && texts_[i] == text) {
        updateHeader();
        return static_cast<int>(i);
      }
    }
    // texts_ runs parallel to strings_, so this push must be matched by the one to strings_ below.
    texts_.push_back(text);
  }
  const int index = unique_;
  // A string's header (count and flags) always lies whole in one block.
  if (blocks_.back().data.size() > BlockData - 4) NewBlock(kxXLS_CONTINUE);
  Block* block = &blocks_.back();
  // Noted before the header is written, so block and offset point at the string's count, where the
  // EXTSST entry has to lead.
  strings_.push_back({hash, BlockCount() - 1, static_cast<int>(block->data.size())});
  kxXLSPut16(block->data, static_cast<uint16_t>(text.size()));
  kxXLSPut8(block->data, 1);  // UTF-16 characters

  size_t done = 0;
  // An odd last byte stays unused, so no UTF-16 unit is split between blocks. A first text of
  // 5,000 characters has 8,181 bytes left after its header and puts 4,090 characters in the SST
  // block; the other 910 go into a CONTINUE block of 1 + 1,820 bytes.
  auto putChars = [&](size_t room) {
    const size_t count = std::min(text.size() - done, room / 2);
    for (size_t i = 0; i < count; ++i)
      kxXLSPut16(block->data, static_cast<uint16_t>(text[done + i]));
    done += count;
  };
  putChars(BlockData - block->data.size());
  while (done < text.size()) {
    // The rest continues in CONTINUE blocks, each repeating the flags byte.
    block = &NewBlock(kxXLS_CONTINUE);
    kxXLSPut8(block->data, 1);
    putChars(BlockData - 1);
  }
  ++unique_;
  updateHeader();
  return index;
}

// Raises the bucket size by 8 and the bucket count by 1 until their product covers the strings.
// For 100 strings the steps are 16 * 2, 24 * 3 and 32 * 4 = 128. Once there are 127 buckets only
// their size grows, which limits the EXTSST data to 8 * 127 + 2 = 1,018 bytes.
void TkxXLSSharedStringTable::ExtSSTLayout(int AUnique, int& AStringsPerBucket, int& ABuckets) {
  int perBucket = 8, buckets = 1;
  while (AUnique - perBucket * buckets > 0) {
    perBucket += 8;
    if (buckets < 127 && AUnique - perBucket * buckets > 0) ++buckets;
  }
  while (buckets > 1 && AUnique < (buckets - 1) * perBucket) --buckets;
  AStringsPerBucket = perBucket;
  ABuckets = buckets;
}

// The 8 count bytes in the first block do not matter while there are no strings, as Write then
// appends nothing. One text "A" gives 4 + 13 bytes for the SST and 4 + 10 for the EXTSST, 31 in
// all.
int64_t TkxXLSSharedStringTable::Size() const {
  if (unique_ == 0) return 0;
  int64_t size = 0;
  for (const Block& b : blocks_) size += 4 + static_cast<int64_t>(b.data.size());
  int perBucket = 0, buckets = 0;
  ExtSSTLayout(unique_, perBucket, buckets);
  return size + 4 + 8 * buckets + 2;
}

void TkxXLSSharedStringTable::Write(std::vector<uint8_t>& Out) const {
  if (unique_ == 0) return;
  std::vector<size_t> blockStart;
  for (const Block& b : blocks_) {
    blockStart.push_back(Out.size());
    kxXLSPut16(Out, b.type);
    kxXLSPut16(Out, static_cast<uint16_t>(b.data.size()));
    Out.insert(Out.end(), b.data.begin(), b.data.end());
  }
  int perBucket = 0, buckets = 0;
  ExtSSTLayout(unique_, perBucket, buckets);
  kxXLSPut16(Out, kxXLS_EXTSST);
  kxXLSPut16(Out, static_cast<uint16_t>(8 * buckets + 2));
  kxXLSPut16(Out, static_cast<uint16_t>(perBucket));
  for (int k = 0; k < buckets; ++k) {
    // The stream position of the bucket's first string.
    const size_t first = static_cast<size_t>(perBucket) * k;
    uint32_t position = 0;
    if (first < strings_.size()) {
      const StringInfo& s = strings_[first];
      // The 4 skips the block's record header: the first string lies 4 + 8 = 12 bytes after the
      // start of the SST record.
      position = static_cast<uint32_t>(blockStart[s.block] + 4 + s.offset);
    }
    kxXLSPut32(Out, position);
    kxXLSPut16(Out, 0);
    kxXLSPut16(Out, 0);
  }
}

KL_CLASS_IMPL(TkxXLSCellsData)
KL_CLASS_IMPL(TkxXLSRecordsList)
KL_CLASS_IMPL(TkxXLSSharedStringTable)
