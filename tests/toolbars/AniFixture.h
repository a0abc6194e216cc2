// Hand-made animated cursor files for the tests: RIFF chunks and lists, and
// small 16-colour icon and cursor images of one solid colour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace ani_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& B, uint16_t V) { B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)}); }
inline void Put32(Bytes& B, uint32_t V) {
  Put16(B, uint16_t(V));
  Put16(B, uint16_t(V >> 16));
}
inline void PutId(Bytes& B, const char* Id) { B.insert(B.end(), Id, Id + 4); }
inline Bytes Join(std::initializer_list<Bytes> Parts) {
  Bytes b;
  for (const Bytes& p : Parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
inline Bytes U32s(std::initializer_list<uint32_t> Values) {
  Bytes b;
  for (uint32_t v : Values) Put32(b, v);
  return b;
}
inline Bytes Text(const std::string& S) { return Bytes(S.begin(), S.end()); }

// A chunk: id, size, data, a pad byte for an odd size.
inline Bytes Chunk(const char* Id, const Bytes& Data) {
  Bytes b;
  PutId(b, Id);
  Put32(b, static_cast<uint32_t>(Data.size()));
  b.insert(b.end(), Data.begin(), Data.end());
  if (Data.size() & 1) b.push_back(0);
  return b;
}
inline Bytes List(const char* Type, std::initializer_list<Bytes> Chunks) {
  Bytes data;
  PutId(data, Type);
  for (const Bytes& c : Chunks) data.insert(data.end(), c.begin(), c.end());
  return Chunk("LIST", data);
}
inline Bytes Riff(std::initializer_list<Bytes> Chunks, const char* Form = "ACON") {
  Bytes data;
  PutId(data, Form);
  for (const Bytes& c : Chunks) data.insert(data.end(), c.begin(), c.end());
  return Chunk("RIFF", data);
}
inline Bytes Anih(uint32_t Frames, uint32_t Steps, uint32_t Rate, uint32_t Flags = 1) {
  return Chunk("anih", U32s({36, Frames, Steps, 32, 32, 4, 1, Rate, Flags}));
}

// The sixteen colours of the standard 16-colour palette, as 0x00BBGGRR.
inline constexpr uint32_t kVga[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
inline constexpr int kRed = 9, kLime = 10, kBlue = 12, kYellow = 11;

// A 16 x 16 image of 4 bits per pixel, all of palette entry Index, opaque.
// Type 2 makes it a cursor with the hot spot in its directory entry.
inline Bytes Ico(int Index, uint16_t Type = 1, uint16_t HotX = 0, uint16_t HotY = 0) {
  Bytes image;
  Put32(image, 40);
  Put32(image, 16);
  Put32(image, 32);  // colour and mask, one above the other
  Put16(image, 1);
  Put16(image, 4);
  for (int i = 0; i < 6; ++i) Put32(image, 0);
  for (uint32_t c : kVga) Put32(image, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  image.insert(image.end(), 16 * 8, uint8_t(Index << 4 | Index));
  image.insert(image.end(), 16 * 4, uint8_t(0));
  Bytes b;
  Put16(b, 0);
  Put16(b, Type);
  Put16(b, 1);
  b.insert(b.end(), {16, 16, 16, 0});
  Put16(b, Type == 2 ? HotX : 1);
  Put16(b, Type == 2 ? HotY : 4);
  Put32(b, static_cast<uint32_t>(image.size()));
  Put32(b, 22);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

}  // namespace ani_test
