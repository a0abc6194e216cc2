// Icon files made by hand for the picture tests: bitmap-coded icon images of
// any size and bit count, damaged copies of them, and bytes placed right
// before a page the process may not read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace icon_fixture {

using Bytes = std::vector<uint8_t>;

// Bytes placed right before a page the process may not read: reading one
// byte beyond them crashes the test program.
class GuardedBytes {
 public:
  explicit GuardedBytes(const Bytes& B) {
    const size_t page = 4096;
    total_ = (B.size() + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, total_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    if (!base_ || !VirtualProtect(base_ + total_ - page, page, PAGE_NOACCESS, &old)) std::abort();
    data_ = base_ + total_ - page - B.size();
    if (!B.empty()) std::memcpy(data_, B.data(), B.size());
  }
  ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  const uint8_t* data() const { return data_; }

 private:
  uint8_t* base_;
  uint8_t* data_;
  size_t total_;
};

inline void Patch16(Bytes& B, size_t At, uint16_t V) { std::memcpy(&B[At], &V, 2); }
inline void Patch32(Bytes& B, size_t At, uint32_t V) { std::memcpy(&B[At], &V, 4); }

// A bitmap-coded icon image of W x H pixels with Bits per pixel: header,
// palette (2^Bits grey levels up to 8 bits), colour rows of a pattern and
// mask rows that leave the left half transparent.
inline Bytes IconImage(int W, int H, int Bits) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = W;
  h.biHeight = 2 * H;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(Bits);
  Bytes b(sizeof h);
  std::memcpy(b.data(), &h, sizeof h);
  if (Bits <= 8) {
    const int n = 1 << Bits;
    for (int i = 0; i < n; ++i) {
      const uint8_t v = static_cast<uint8_t>(i * 255 / (n - 1));
      b.insert(b.end(), {v, v, v, 0});
    }
  }
  const size_t colourRow = (static_cast<size_t>(W) * Bits + 31) / 32 * 4;
  const size_t maskRow = (static_cast<size_t>(W) + 31) / 32 * 4;
  for (int y = 0; y < H; ++y)
    for (size_t x = 0; x < colourRow; ++x) b.push_back(static_cast<uint8_t>(x * 37 + y * 11));
  for (int y = 0; y < H; ++y)
    for (size_t x = 0; x < maskRow; ++x) b.push_back(x < maskRow / 2 ? 0xFF : 0x00);
  return b;
}

// An .ico file (Type 1) or cursor file (Type 2) of the given images, each
// with the directory's width, height and bit count taken from its header.
inline Bytes IconFile(const std::vector<Bytes>& Images, uint16_t Type = 1) {
  Bytes b(6);
  Patch16(b, 2, Type);
  Patch16(b, 4, static_cast<uint16_t>(Images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * Images.size());
  for (const Bytes& image : Images) {
    int32_t w = 0, h = 0;
    uint16_t bits = 0;
    if (image.size() >= 16) {
      std::memcpy(&w, &image[4], 4);
      std::memcpy(&h, &image[8], 4);
      std::memcpy(&bits, &image[14], 2);
    }
    Bytes e(16);
    e[0] = static_cast<uint8_t>(w);
    e[1] = static_cast<uint8_t>(h / 2);
    Patch16(e, 4, 1);
    Patch16(e, 6, bits);
    Patch32(e, 8, static_cast<uint32_t>(image.size()));
    Patch32(e, 12, offset);
    b.insert(b.end(), e.begin(), e.end());
    offset += static_cast<uint32_t>(image.size());
  }
  for (const Bytes& image : Images) b.insert(b.end(), image.begin(), image.end());
  return b;
}

// Offsets of the bitmap header's fields.
enum : size_t {
  kHeaderSize = 0,
  kWidth = 4,
  kHeight = 8,
  kBitCount = 14,
  kColoursUsed = 32,
};

struct DamagedImage {
  std::string name;
  Bytes image;
};

// Images whose header promises more than the image holds, each made from a
// valid one; the platform's icon reader would read past them.
inline std::vector<DamagedImage> DamagedIconImages() {
  std::vector<DamagedImage> damaged;
  auto field32 = [&](const char* Name, size_t At, uint32_t V) {
    Bytes b = IconImage(16, 16, 4);
    Patch32(b, At, V);
    damaged.push_back({Name, b});
  };
  auto field16 = [&](const char* Name, size_t At, uint16_t V) {
    Bytes b = IconImage(16, 16, 4);
    Patch16(b, At, V);
    damaged.push_back({Name, b});
  };
  field32("width 0x40000010", kWidth, 0x40000010);
  field32("width 0x7FFFFFFF", kWidth, 0x7FFFFFFF);
  field32("width 0", kWidth, 0);
  field32("width -16", kWidth, static_cast<uint32_t>(-16));
  field32("width 257", kWidth, 257);
  field32("height 0x7FFFFFFE", kHeight, 0x7FFFFFFE);
  field32("height 0", kHeight, 0);
  field32("height -0x7FFFFFFE", kHeight, static_cast<uint32_t>(-0x7FFFFFFE));
  field32("height 514", kHeight, 514);
  field16("bit count 0xFFFF", kBitCount, 0xFFFF);
  field16("bit count 3", kBitCount, 3);
  field16("bit count 0", kBitCount, 0);
  field32("colours used 0x7FFFFFFF", kColoursUsed, 0x7FFFFFFF);
  field32("colours used 17", kColoursUsed, 17);
  field32("header size 0x7FFFFFFF", kHeaderSize, 0x7FFFFFFF);
  field32("header size 12", kHeaderSize, 12);
  field32("header size 39", kHeaderSize, 39);
  // An icon of 16 x 16 at 32 bits with its width raised: 1,128 bytes of
  // image where the header asks for gigabytes.
  {
    Bytes b = IconImage(16, 16, 32);
    Patch32(b, kWidth, 0x40000010);
    damaged.push_back({"a 32-bit image as wide as 0x40000010", b});
  }
  for (int bits : {1, 4, 8, 16, 24, 32})
    for (int w : {13, 32}) {
      Bytes b = IconImage(w, w == 13 ? 7 : 32, bits);
      b.pop_back();
      damaged.push_back({"rows of " + std::to_string(w) + " pixels at " + std::to_string(bits) +
                             " bits one byte short",
                         b});
    }
  return damaged;
}

// The valid images the damaged ones are measured against: every bit count,
// widths that round their rows up and fit exactly, top-down rows.
inline std::vector<DamagedImage> ValidIconImages() {
  std::vector<DamagedImage> valid;
  for (int bits : {1, 4, 8, 16, 24, 32})
    for (int w : {13, 32})
      valid.push_back({std::to_string(w) + " pixels at " + std::to_string(bits) + " bits",
                       IconImage(w, w == 13 ? 7 : 32, bits)});
  Bytes topDown = IconImage(16, 16, 8);
  Patch32(topDown, kHeight, static_cast<uint32_t>(-32));
  valid.push_back({"top-down rows", topDown});
  Bytes fewColours = IconImage(16, 16, 8);
  Patch32(fewColours, kColoursUsed, 16);
  fewColours.erase(fewColours.begin() + 40 + 16 * 4, fewColours.begin() + 40 + 256 * 4);
  valid.push_back({"a palette of 16 of 256 colours", fewColours});
  valid.push_back({"256 x 256 at 32 bits", IconImage(256, 256, 32)});
  return valid;
}

}  // namespace icon_fixture
