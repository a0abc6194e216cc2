// A small reader of workbook streams for the tests, written from the record
// format's public description: it walks the records, checks that every length
// field matches and that the sheet's BOF lies where BOUNDSHEET says, reads the
// shared strings across their CONTINUE records, and collects the cells with
// their values. It reports the first defect it finds.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xls {

// The constructor does all the work: Parse cuts the stream into two runs of records, the globals
// and one sheet, and fills the tables that the accessors hand out afterwards. The order matters,
// because a cell finds its text and its XF by index in tables built from the globals, so these are
// complete before the sheet's cells are read. Fail notes a defect without stopping the walk by
// itself, so the tables may be partly filled, and a test should look at Ok() before it relies on
// them.
struct Record {
  uint16_t type = 0;
  std::vector<uint8_t> data;
  size_t offset = 0;  // of the record's header in the stream
};

struct Cell {
  uint16_t type = 0;
  uint16_t xf = 0;
  double number = 0;
  // Stays -1 unless the cell is a 0x0205 record, so false (0) differs from no boolean at all.
  int boolean = -1;
  std::u16string text;
  bool wide = false;  // a LABEL of UTF-16 characters
  // Meaningful for type 0x00FD alone; 0 is also a valid index, so test the type and not this
  // value.
  uint32_t sst = 0;
};

// Little-endian: the bytes 09 08 give 0x0809. The index is not checked, so the caller must know
// that at + 1 lies inside d.
inline uint16_t U16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
// The top byte is cast before its shift because a byte of 0x80 or more, shifted by 24, would not
// fit the int it is promoted to.
inline uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

class Workbook {
 public:
  explicit Workbook(const std::vector<uint8_t>& stream) : s_(stream) { Parse(); }

  bool Ok() const { return defect_.empty(); }
  const std::string& Defect() const { return defect_; }
  const std::vector<Record>& Globals() const { return globals_; }
  const std::vector<Record>& Sheet() const { return sheet_; }
  const std::map<std::pair<int, int>, Cell>& Cells() const { return cells_; }  // (row, column)
  // The order of the records in the stream, which the map loses because it sorts by row and
  // column.
  std::vector<std::pair<int, int>> CellOrder() const { return order_; }
  const std::vector<std::u16string>& Strings() const { return strings_; }
  uint32_t SSTTotal() const { return sstTotal_; }
  uint32_t SSTUnique() const { return sstUnique_; }
  const std::u16string& SheetName() const { return sheetName_; }
  const std::vector<std::vector<uint8_t>>& XFs() const { return xfs_; }      // XF 0 upward
  // The format leaves out font index 4, so position 4 in this vector answers to index 5.
  const std::vector<std::vector<uint8_t>>& Fonts() const { return fonts_; }  // 0-3, 5 upward
  const std::vector<uint32_t>& Palette() const { return palette_; }          // 0x00BBGGRR
  // The merged ranges (first row, last row, first column, last column) per record.
  const std::vector<std::vector<std::vector<uint16_t>>>& MergedRecords() const { return merged_; }
  // The pointers lead into the workbook's own vectors and are good as long as it lives.
  std::vector<const Record*> Of(uint16_t type, bool inSheet) const {
    std::vector<const Record*> found;
    for (const Record& r : inSheet ? sheet_ : globals_)
      if (r.type == type) found.push_back(&r);
    return found;
  }
  // The cell's XF record, or null when the index names none.
  const std::vector<uint8_t>* XFOf(const Cell& c) const {
    return c.xf < xfs_.size() ? &xfs_[c.xf] : nullptr;
  }
  // Bytes 2 and 3 of an XF hold its number format index; -1 stands for a missing XF.
  int FormatOf(const Cell& c) const {
    const auto* xf = XFOf(c);
    return xf ? U16(*xf, 2) : -1;
  }
  const Cell* At(int row, int col) const {
    auto found = cells_.find({row, col});
    return found == cells_.end() ? nullptr : &found->second;
  }

 private:
  // The first defect is kept because later ones are often its consequences. Callers that cannot go
  // on write "return Fail(...)".
  void Fail(const std::string& what) {
    if (defect_.empty()) defect_ = what;
  }

  // Records from at up to and including the next EOF.
  std::vector<Record> Substream(size_t& at) {
    // On success at is left just past the EOF record, where the next substream starts; on failure
    // it stays at the header of the record that did not fit.
    std::vector<Record> records;
    while (true) {
      if (at + 4 > s_.size()) {
        Fail("record header beyond the stream");
        return records;
      }
      Record r;
      r.offset = at;
      r.type = U16(s_, at);
      const uint16_t length = U16(s_, at + 2);
      if (at + 4 + length > s_.size()) {
        Fail("record data beyond the stream");
        return records;
      }
      r.data.assign(s_.begin() + at + 4, s_.begin() + at + 4 + length);
      at += 4 + length;
      records.push_back(std::move(r));
      // The EOF record is part of the result, so a substream read without a defect has at least
      // one record and Parse may look at its first.
      if (records.back().type == 0x000A) return records;
    }
  }

  void Parse() {
    size_t at = 0;
    globals_ = Substream(at);
    if (!Ok()) return;
    // The second word of a BOF tells the kind of substream: 0x0005 for the globals, 0x0010 for a
    // worksheet.
    if (globals_.empty() || globals_[0].type != 0x0809 || U16(globals_[0].data, 2) != 0x0005)
      return Fail("no globals BOF");
    uint32_t sheetAt = 0;
    std::vector<std::vector<uint8_t>> sstParts;
    for (const Record& r : globals_) {
      switch (r.type) {
        case 0x0031:
          fonts_.push_back(r.data);
          // The name's length is at byte 14 and its UTF-16 characters start at 16, so "Arial"
          // needs 16 + 2 * 5 = 26 bytes.
          if (r.data.size() != 16 + 2u * r.data[14]) Fail("FONT length");
          break;
        case 0x00E0:
          xfs_.push_back(r.data);
          if (r.data.size() != 20) Fail("XF length");
          break;
        case 0x0092:
          if (r.data.size() != 2 + 4u * U16(r.data, 0)) Fail("PALETTE length");
          for (size_t i = 2; i + 4 <= r.data.size(); i += 4) palette_.push_back(U32(r.data, i));
          break;
        case 0x0085: {
          sheetAt = U32(r.data, 0);
          const int n = r.data[6];
          // Byte 6 counts the name's characters and byte 7 must be 1, two bytes each: "Sheet1"
          // needs 8 + 2 * 6 = 20 bytes.
          if (r.data[7] != 1 || r.data.size() != 8 + 2u * n) Fail("BOUNDSHEET length");
          for (int i = 0; i < n && 8 + 2 * i + 1 < static_cast<int>(r.data.size()); ++i)
            sheetName_.push_back(static_cast<char16_t>(U16(r.data, 8 + 2 * i)));
          break;
        }
        case 0x00FC:
        case 0x003C:
          // A CONTINUE met before the SST belongs to some other record. The parts are kept apart,
          // not joined, because a string that runs over a boundary finds a new flags byte there.
          if (r.type == 0x00FC || !sstParts.empty()) sstParts.push_back(r.data);
          break;
      }
    }
    if (!sstParts.empty()) ReadStrings(sstParts);
    // After the globals, at is the byte behind their EOF, so the sheet must follow without a gap.
    if (sheetAt != at) return Fail("BOUNDSHEET does not point at the sheet");
    sheet_ = Substream(at);
    if (!Ok()) return;
    if (at != s_.size()) return Fail("bytes after the sheet's EOF");
    if (sheet_[0].type != 0x0809 || U16(sheet_[0].data, 2) != 0x0010)
      return Fail("no worksheet BOF");
    for (const Record& r : sheet_) ReadCell(r);
  }

  void ReadStrings(const std::vector<std::vector<uint8_t>>& parts) {
    sstTotal_ = U32(parts[0], 0);
    sstUnique_ = U32(parts[0], 4);
    size_t part = 0, pos = 8;
    for (uint32_t i = 0; i < sstUnique_; ++i) {
      // A string that starts exactly at a boundary has its usual header at byte 0 of the next
      // part, with no extra flags byte before it.
      if (pos >= parts[part].size()) {
        if (++part >= parts.size()) return Fail("SST ends early");
        pos = 0;
      }
      const std::vector<uint8_t>* d = &parts[part];
      if (pos + 3 > d->size()) return Fail("string header split");
      const uint16_t count = U16(*d, pos);
      uint8_t flags = (*d)[pos + 2];
      pos += 3;
      std::u16string text;
      while (text.size() < count) {
        if (pos >= d->size()) {
          if (++part >= parts.size()) return Fail("string beyond the SST");
          d = &parts[part];
          // Inside a string the next part opens with its own flags byte, and the width may change
          // there. With 5 characters, of which 2 ended the last part, the other 3 are read from
          // byte 1 in the new width.
          flags = (*d)[0];
          pos = 1;
        }
        if (flags & 1) {
          if (pos + 2 > d->size()) return Fail("character split");
          text.push_back(static_cast<char16_t>(U16(*d, pos)));
          pos += 2;
        } else {
          text.push_back(static_cast<char16_t>((*d)[pos++]));
        }
      }
      strings_.push_back(std::move(text));
    }
    // The cursor must stop at the very end of the last part; this catches a unique count that is
    // too small.
    if (part + 1 != parts.size() || pos != parts[part].size()) Fail("bytes after the strings");
  }

  void ReadCell(const Record& r) {
    // Expected data sizes by type; 0 marks LABEL, whose length depends on its text and is checked
    // further down.
    static const std::map<uint16_t, size_t> sizes = {
        {0x0201, 6}, {0x0205, 8}, {0x0203, 14}, {0x00FD, 10}, {0x0204, 0}};
    if (r.type == 0x00E5) {
      const uint16_t count = U16(r.data, 0);
      if (r.data.size() != 2 + 8u * count) return Fail("MERGEDCELLS length");
      std::vector<std::vector<uint16_t>> ranges;
      for (int i = 0; i < count; ++i)
        ranges.push_back({U16(r.data, 2 + 8 * i), U16(r.data, 4 + 8 * i), U16(r.data, 6 + 8 * i),
                          U16(r.data, 8 + 8 * i)});
      merged_.push_back(std::move(ranges));
      return;
    }
    auto size = sizes.find(r.type);
    if (size == sizes.end()) {
      if (r.type >= 0x1000 && r.type <= 0x3FFF) Fail("a record of no known type");
      return;
    }
    // Row, column and XF index take the first six bytes of each of these cell types.
    if (r.data.size() < 6) return Fail("cell too short");
    if (size->second != 0 && r.data.size() != size->second) return Fail("cell length");
    Cell c;
    c.type = r.type;
    c.xf = U16(r.data, 4);
    const int row = U16(r.data, 0), col = U16(r.data, 2);
    switch (r.type) {
      case 0x0205:
        c.boolean = r.data[6];
        if (r.data[7] != 0) Fail("an error cell");
        break;
      case 0x0203:
        // Copied bytewise because the double at offset 6 need not be aligned; the host must be
        // little-endian like the file.
        std::memcpy(&c.number, r.data.data() + 6, 8);
        break;
      case 0x00FD:
        c.sst = U32(r.data, 6);
        if (c.sst >= strings_.size()) return Fail("SST index beyond the table");
        c.text = strings_[c.sst];
        break;
      case 0x0204: {
        const uint16_t count = U16(r.data, 6);
        c.wide = r.data[8] & 1;
        // Nine bytes come before the text: six of cell header, two of count, one of flags. "abc"
        // makes 12 bytes narrow and 15 wide.
        if (r.data.size() != 9u + count * (c.wide ? 2u : 1u)) return Fail("LABEL length");
        for (int i = 0; i < count; ++i)
          c.text.push_back(static_cast<char16_t>(c.wide ? U16(r.data, 9 + 2 * i) : r.data[9 + i]));
        break;
      }
    }
    if (c.xf >= xfs_.size()) Fail("cell names an XF that does not exist");
    // On a repeat the map keeps the first cell, while the order below lists the position again.
    if (!cells_.emplace(std::make_pair(row, col), c).second) Fail("cell written twice");
    order_.emplace_back(row, col);
  }

  // A reference, not a copy; it is read only while the constructor runs.
  const std::vector<uint8_t>& s_;
  std::string defect_;
  std::vector<Record> globals_, sheet_;
  std::map<std::pair<int, int>, Cell> cells_;
  std::vector<std::pair<int, int>> order_;
  std::vector<std::u16string> strings_;
  uint32_t sstTotal_ = 0, sstUnique_ = 0;
  std::u16string sheetName_;
  std::vector<std::vector<uint8_t>> xfs_, fonts_;
  std::vector<uint32_t> palette_;
  std::vector<std::vector<std::vector<uint16_t>>> merged_;
};

}  // namespace xls
