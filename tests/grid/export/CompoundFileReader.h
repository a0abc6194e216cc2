// A reader of compound files written from the format's public description
// (version 3, 512-byte sectors), strict about every structure it reads, so
// that the tests check the writer against the format rather than against
// itself. It reports the first defect it finds.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cfb {

// Parses a compound file held in memory and keeps a text for the first defect met. The constructor
// does all the parsing, in an order where each step needs the one before: header, list of FAT
// sectors, FAT, directory, mini FAT. Stream then follows a chain through those tables to gather
// one stream's bytes, and can itself record a defect. The constants are the negative FAT values,
// which keeps them apart from sector numbers.
constexpr int32_t kFree = -1, kEnd = -2, kFat = -3, kDifat = -4;

// The name is kept without its terminator. Type 2 is a stream and 5 the root, whose start and size
// describe the container of the mini stream.
struct DirEntry {
  std::u16string name;
  int type = 0;
  int colour = 0;
  int32_t left = -1, right = -1, child = -1;
  int32_t start = 0;
  uint64_t size = 0;
};

class Reader {
 public:
  // The bytes are held by reference, not copied, so the caller's vector must outlive the reader
  // and stay unchanged.
  explicit Reader(const std::vector<uint8_t>& file) : f_(file) { Parse(); }

  const std::string& Defect() const { return defect_; }
  bool Ok() const { return defect_.empty(); }
  const std::vector<int32_t>& Fat() const { return fat_; }
  const std::vector<int32_t>& MiniFat() const { return miniFat_; }
  const std::vector<DirEntry>& Entries() const { return entries_; }
  const std::vector<int32_t>& FatSectors() const { return fatSectors_; }
  const std::vector<int32_t>& DifatSectors() const { return difatSectors_; }
  uint32_t Header32(int offset) const { return U32(offset); }
  int32_t SectorEntry(int sector, int index) const {
    // The + 1 steps over the 512-byte header: entry 5 of sector 2 is at 512 * 3 + 20 = 1556.
    return static_cast<int32_t>(U32(512 * (sector + 1) + 4 * index));
  }

  // The bytes of the named stream, read through the FAT or the mini stream.
  std::vector<uint8_t> Stream(const std::u16string& name) {
    for (const DirEntry& e : entries_)
      if (e.type == 2 && e.name == name) return Read(e);
    // A missing stream and an empty one both return no bytes; only the defect tells them apart, so
    // check Ok() after the call too.
    Fail("no stream of that name");
    return {};
  }

 private:
  uint32_t U32(size_t at) const {
    // A read past the end gives all ones, which is kFree once cast to a signed entry.
    if (at + 4 > f_.size()) return 0xFFFFFFFF;
    return f_[at] | (f_[at + 1] << 8) | (f_[at + 2] << 16) |
           (static_cast<uint32_t>(f_[at + 3]) << 24);
  }
  // Has no range check, unlike U32, so the offset must lie inside the file; Parse tests for 512
  // bytes before its header reads.
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(f_[at] | (f_[at + 1] << 8)); }
  void Fail(const std::string& what) {
    if (defect_.empty()) defect_ = what;
  }
  // A partial last sector counts as a whole one: 1025 bytes give (513 + 511) / 512 = 2 sectors.
  size_t SectorCount() const { return f_.size() <= 512 ? 0 : (f_.size() - 512 + 511) / 512; }
  bool ValidSector(int32_t s) const { return s >= 0 && static_cast<size_t>(s) < SectorCount(); }

  // A chain through the FAT, each sector once.
  std::vector<int32_t> Chain(int32_t start) {
    std::vector<int32_t> chain;
    std::set<int32_t> seen;
    // A start of kEnd gives an empty chain. On a defect the sectors gathered so far are returned,
    // so callers may get a short chain.
    for (int32_t s = start; s != kEnd;) {
      if (!ValidSector(s) || static_cast<size_t>(s) >= fat_.size()) {
        Fail("chain leaves the file");
        return chain;
      }
      if (!seen.insert(s).second) {
        Fail("chain loops");
        return chain;
      }
      chain.push_back(s);
      s = fat_[s];
    }
    return chain;
  }

  void Parse() {
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (f_.size() < 512 || std::memcmp(f_.data(), signature, 8) != 0) return Fail("signature");
    for (int i = 8; i < 24; ++i)
      if (f_[i] != 0) return Fail("class id");
    if (U16(24) != 0x3E || U16(26) != 3) return Fail("version");
    if (U16(28) != 0xFFFE) return Fail("byte order");
    // The shifts mean 512-byte sectors and 64-byte mini sectors, sizes written as plain numbers in
    // the rest of the reader.
    if (U16(30) != 9 || U16(32) != 6) return Fail("sector shifts");
    if (U32(40) != 0) return Fail("directory sector count in version 3");
    if (U32(56) != 4096) return Fail("mini stream cutoff");
    const uint32_t fatCount = U32(44), difatCount = U32(72);
    // FAT sectors: the header's 109, then the DIFAT chain.
    for (int i = 0; i < 109 && fatSectors_.size() < fatCount; ++i)
      fatSectors_.push_back(static_cast<int32_t>(U32(76 + 4 * i)));
    for (int i = static_cast<int>(fatSectors_.size()); i < 109; ++i)
      if (static_cast<int32_t>(U32(76 + 4 * i)) != kFree) return Fail("unused header DIFAT entry");
    int32_t difat = static_cast<int32_t>(U32(68));
    for (uint32_t d = 0; d < difatCount; ++d) {
      if (!ValidSector(difat)) return Fail("DIFAT sector outside the file");
      difatSectors_.push_back(difat);
      // A DIFAT sector holds 127 FAT sector numbers and, in its last entry, the next DIFAT sector.
      // With 110 FAT sectors the header gives 109, the first entry here gives the last one, and
      // the other 126 must be free.
      for (int e = 0; e < 127; ++e) {
        const auto s = static_cast<int32_t>(SectorEntry(difat, e));
        if (fatSectors_.size() < fatCount)
          fatSectors_.push_back(s);
        else if (s != kFree)
          return Fail("unused DIFAT entry");
      }
      difat = SectorEntry(difat, 127);
    }
    if (difatCount > 0 && difat != kFree && difat != kEnd) return Fail("DIFAT chain end");
    if (fatSectors_.size() != fatCount) return Fail("FAT sector count");
    for (int32_t s : fatSectors_) {
      if (!ValidSector(s)) return Fail("FAT sector outside the file");
      for (int e = 0; e < 128; ++e) fat_.push_back(SectorEntry(s, e));
    }
    if (fat_.size() < SectorCount()) return Fail("FAT shorter than the file");
    // Indexing by sector is in range here because each listed sector was checked against the file
    // and the FAT was found to cover it.
    for (int32_t s : fatSectors_)
      if (fat_[s] != kFat) return Fail("FAT sector not marked");
    for (int32_t s : difatSectors_)
      if (fat_[s] != kDifat) return Fail("DIFAT sector not marked");
    // One FAT sector has 128 entries, so in a file of 10 sectors entries 10 to 127 must be free.
    for (size_t s = SectorCount(); s < fat_.size(); ++s)
      if (fat_[s] != kFree) return Fail("FAT entry beyond the file");

    // Directory.
    for (int32_t s : Chain(static_cast<int32_t>(U32(48)))) {
      for (int i = 0; i < 4; ++i) {
        const size_t at = 512 * (s + 1) + 128 * i;
        DirEntry e;
        // The length is in bytes and includes the terminator: "Root Entry" has 22, so ten
        // characters are read and the zero is expected at offset 20.
        const int nameBytes = U16(at + 64);
        e.type = f_[at + 66];
        // Unused entries are dropped, so a position in entries_ equals the directory position only
        // while none came before it.
        if (e.type == 0) continue;
        if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2) return Fail("name length");
        for (int c = 0; c < nameBytes / 2 - 1; ++c)
          e.name += static_cast<char16_t>(U16(at + 2 * c));
        if (U16(at + nameBytes - 2) != 0) return Fail("name terminator");
        e.colour = f_[at + 67];
        e.left = static_cast<int32_t>(U32(at + 68));
        e.right = static_cast<int32_t>(U32(at + 72));
        e.child = static_cast<int32_t>(U32(at + 76));
        e.start = static_cast<int32_t>(U32(at + 116));
        e.size = U32(at + 120) | (static_cast<uint64_t>(U32(at + 124)) << 32);
        entries_.push_back(e);
      }
    }
    if (entries_.empty() || entries_[0].type != 5 || entries_[0].name != u"Root Entry")
      return Fail("root entry");
    // Mini FAT.
    const uint32_t miniCount = U32(64);
    if (miniCount > 0) {
      const std::vector<int32_t> chain = Chain(static_cast<int32_t>(U32(60)));
      if (chain.size() != miniCount) return Fail("mini FAT sector count");
      for (int32_t s : chain)
        for (int e = 0; e < 128; ++e) miniFat_.push_back(SectorEntry(s, e));
    }
  }

  std::vector<uint8_t> Read(const DirEntry& e) {
    std::vector<uint8_t> out;
    if (e.size < 4096) {
      // Small streams live inside the root's own chain. With a root size of 640 and two sectors,
      // the last sector must have 128 bytes in the file.
      const std::vector<int32_t> container = Chain(entries_[0].start);
      if (container.size() * 512 < entries_[0].size) Fail("mini stream container too short");
      // The container's declared bytes must all be in the file.
      if (!container.empty() &&
          512 * (container.back() + 1) + (entries_[0].size - 512 * (container.size() - 1)) >
              f_.size())
        Fail("mini stream container beyond the end of the file");
      std::set<int32_t> seen;
      for (int32_t m = e.start; m != kEnd;) {
        if (m < 0 || static_cast<size_t>(m) >= miniFat_.size() || !seen.insert(m).second) {
          Fail("mini chain");
          return out;
        }
        // Eight mini sectors fit in a sector: mini sector 10 is in the container's second sector,
        // 128 bytes in.
        const size_t sector = container.at(m / 8);
        const size_t at = 512 * (sector + 1) + 64 * (m % 8);
        for (int i = 0; i < 64 && out.size() < e.size; ++i) out.push_back(f_.at(at + i));
        m = miniFat_[m];
      }
    } else {
      for (int32_t s : Chain(e.start))
        for (int i = 0; i < 512 && out.size() < e.size; ++i)
          out.push_back(f_.at(512 * (s + 1) + i));
    }
    // Both loops stop at the declared size, so a difference here means the chain ended early.
    if (out.size() != e.size) Fail("stream shorter than its size");
    return out;
  }

  const std::vector<uint8_t>& f_;
  std::string defect_;
  std::vector<int32_t> fatSectors_, difatSectors_, fat_, miniFat_;
  std::vector<DirEntry> entries_;
};

}  // namespace cfb
