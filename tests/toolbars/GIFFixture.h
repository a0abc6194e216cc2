// Hand-made GIF data streams for the tests: blocks written one by one, with
// the offset and width of every field a damaged copy may change, and LZW
// codes packed by hand.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace gif_test {

using Bytes = std::vector<uint8_t>;

// Codes of the given sizes packed least significant bit first into
// sub-blocks of at most 255 bytes, after the minimum code size byte, with the
// terminator.
inline Bytes PackCodes(int MinCodeSize, std::initializer_list<std::pair<int, int>> Codes) {
  Bytes packed;
  uint64_t bitPos = 0;
  for (auto [code, size] : Codes) {
    for (int i = 0; i < size; ++i, ++bitPos) {
      if (bitPos / 8 >= packed.size()) packed.push_back(0);
      if (code >> i & 1) packed[bitPos / 8] |= static_cast<uint8_t>(1 << (bitPos % 8));
    }
  }
  Bytes b{static_cast<uint8_t>(MinCodeSize)};
  for (size_t at = 0; at < packed.size(); at += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - at);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), packed.begin() + static_cast<ptrdiff_t>(at),
             packed.begin() + static_cast<ptrdiff_t>(at + n));
  }
  b.push_back(0);
  return b;
}

// A GIF data stream written block by block.
class GifWriter {
 public:
  Bytes b;
  // Offsets and widths (1, 2 or 4 bytes) of sizes, counts and lengths.
  std::vector<std::pair<size_t, int>> fields;

  void U8(uint8_t V, bool Field = false) {
    if (Field) fields.push_back({b.size(), 1});
    b.push_back(V);
  }
  void U16(uint16_t V, bool Field = false) {
    if (Field) fields.push_back({b.size(), 2});
    b.push_back(static_cast<uint8_t>(V));
    b.push_back(static_cast<uint8_t>(V >> 8));
  }
  void Text(const std::string& S) { b.insert(b.end(), S.begin(), S.end()); }
  // 2^Bits entries of 0x00RRGGBB; missing ones black.
  void Table(const std::vector<uint32_t>& Rgb, int Bits) {
    for (int i = 0; i < 1 << Bits; ++i) {
      const uint32_t c = i < static_cast<int>(Rgb.size()) ? Rgb[i] : 0;
      b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
  }
  // Bits 0: no global table.
  void Header(const std::string& Signature, int Width, int Height, int Bits,
              const std::vector<uint32_t>& Rgb = {}, int Background = 0) {
    Text(Signature);
    U16(static_cast<uint16_t>(Width), true);
    U16(static_cast<uint16_t>(Height), true);
    U8(Bits ? static_cast<uint8_t>(0x80 | (Bits - 1) << 4 | (Bits - 1)) : 0, true);
    U8(static_cast<uint8_t>(Background));
    U8(0);
    if (Bits) Table(Rgb, Bits);
  }
  void SubBlocks(const std::vector<std::string>& Lines) {
    for (const std::string& line : Lines) {
      U8(static_cast<uint8_t>(line.size()), true);
      Text(line);
    }
    U8(0, true);
  }
  void Control(uint8_t Flags, uint16_t Delay, uint8_t Index) {
    b.insert(b.end(), {'!', 0xF9});
    U8(4, true);
    U8(Flags);
    U16(Delay);
    U8(Index);
    U8(0);
  }
  void Comment(const std::vector<std::string>& Lines) {
    b.insert(b.end(), {'!', 0xFE});
    SubBlocks(Lines);
  }
  void Loop(uint16_t Count, const std::string& Id = "NETSCAPE2.0") {
    b.insert(b.end(), {'!', 0xFF});
    U8(11, true);
    Text(Id);
    U8(3, true);
    U8(1);
    U16(Count);
    U8(0, true);
  }
  // LocalBits 0: no local table. FrameData: the minimum code size byte, the
  // sub-blocks and the terminator.
  void Image(int Left, int Top, int Width, int Height, const Bytes& FrameData, int LocalBits = 0,
             const std::vector<uint32_t>& Rgb = {}, bool Interlaced = false) {
    U8(',');
    U16(static_cast<uint16_t>(Left));
    U16(static_cast<uint16_t>(Top));
    U16(static_cast<uint16_t>(Width), true);
    U16(static_cast<uint16_t>(Height), true);
    uint8_t packed = LocalBits ? static_cast<uint8_t>(0x80 | (LocalBits - 1)) : 0;
    if (Interlaced) packed |= 0x40;
    U8(packed, true);
    if (LocalBits) Table(Rgb, LocalBits);
    fields.push_back({b.size(), 1});  // the minimum code size
    for (size_t at = 1; at < FrameData.size(); at += FrameData[at] + 1u) {
      fields.push_back({b.size() + at, 1});
      if (FrameData[at] == 0) break;
    }
    b.insert(b.end(), FrameData.begin(), FrameData.end());
  }
  void Trailer() { U8(';'); }
};

}  // namespace gif_test
