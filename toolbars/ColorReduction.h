// Reduction of true-colour pictures to 8-bit palettes, and the conversion of
// a bitmap into a BMP file image of 1, 4 or 8 bits per pixel. Used by the
// picture formats that store palette images.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Bitmaps.h"
#include "Classes.h"

// The stored values of the ways to reduce a true-colour picture to 8 bits.
enum TReductionMethod : uint8_t {
  rmHistogram = 0,     // the most frequent colours
  rmMedianCut = 1,     // up to 256 box averages
  rmTruncate224 = 2,   // 7 red x 8 green x 4 blue levels
  rmTruncate216 = 3,   // 6 x 6 x 6 levels
  rmTripleReduce = 4,  // red, green and blue ramps in a pattern
  rmGrayscale = 5      // 256 grey levels
};

// The method PixelFormatForColors uses.
inline constexpr TReductionMethod DefaultReductionMethod = rmHistogram;

// ---------------------------------------------------------------------------
// Channel levels of the fixed colour cubes

inline constexpr std::array<uint8_t, 4> Levels4{0x00, 0x55, 0xAA, 0xFF};
inline constexpr std::array<uint8_t, 6> Levels6{0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
inline constexpr std::array<uint8_t, 7> Levels7{0x00, 0x2B, 0x55, 0x80, 0xAA, 0xD5, 0xFF};
inline constexpr std::array<uint8_t, 8> Levels8{0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};

// The index of the level nearest to Value; of two equally near, the lower.
template <size_t N>
constexpr uint8_t NearestLevel(int Value, const std::array<uint8_t, N>& Levels) {
  size_t best = 0;
  for (size_t i = 1; i < N; ++i) {
    int d = Value - Levels[i];
    int bestD = Value - Levels[best];
    if (d * d < bestD * bestD) best = i;
  }
  return static_cast<uint8_t>(best);
}

// For every byte value, the index of the nearest level of each set.
struct TLevelTables {
  std::array<uint8_t, 256> Nearest4{};
  std::array<uint8_t, 256> Nearest6{};
  std::array<uint8_t, 256> Nearest7{};
  std::array<uint8_t, 256> Nearest8{};
};

constexpr TLevelTables BuildLevelTables() {
  TLevelTables t;
  for (int v = 0; v < 256; ++v) {
    t.Nearest4[v] = NearestLevel(v, Levels4);
    t.Nearest6[v] = NearestLevel(v, Levels6);
    t.Nearest7[v] = NearestLevel(v, Levels7);
    t.Nearest8[v] = NearestLevel(v, Levels8);
  }
  return t;
}

// Built by the compiler: the tables never change, so they need no start-up work.
inline constexpr TLevelTables LevelTables = BuildLevelTables();

// ---------------------------------------------------------------------------
// Reduction of 24-bit pixels to 8 bits, in place
//
// Pixels holds Header.biWidth x |Header.biHeight| pixels of 3 bytes (blue,
// green, red), bottom-up, each row padded to a multiple of 4 bytes. Each
// routine overwrites the buffer with 1-byte palette indexes in rows padded to
// 4 bytes (still bottom-up; the padding bytes are zero) and fills all 256
// entries of Palette. The answer is the number of palette entries in use.

using TPalette256 = std::array<RGBQUAD, 256>;

// Bytes of a row of Width pixels of Bits bits, padded to 4 bytes.
constexpr int64_t DibRowBytes(int64_t Width, int Bits) { return ((Width * Bits + 31) / 32) * 4; }

// Slot of a colour in the histogram's open-addressing table of 5191 slots.
constexpr int ColorHash(int R, int G, int B) { return (R + G) * (B + G) * (R + B) % 5191; }

int HistogramReduce(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette,
                    int Wanted);
int QuantizeMedianCut(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette,
                      int Count = 256);
int TruncateTo224(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette);
int TruncateTo216(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette);
int GrayReduce(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette);
int TripleReduce(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette);

// Runs the reduction of Method (Wanted colours for the histogram).
int ReducePixels(TReductionMethod Method, const BITMAPINFOHEADER& Header, uint8_t* Pixels,
                 TPalette256& Palette, int Wanted = 256);

// The median cut's split of boxes, exposed for its tests. A box holds cubes
// of 4 bits per channel (index red << 8 | green << 4 | blue), their pixel
// count and a range per channel (0 red, 1 green, 2 blue).
struct TColorBox {
  std::vector<uint16_t> Cubes;
  int64_t Pixels = 0;
  std::array<int, 3> Low{0, 0, 0};
  std::array<int, 3> High{255, 255, 255};
};
// Splits until there are Count boxes or none holds more than one cube.
// CubePixels holds the pixel count of each of the 4096 cubes.
void SplitBoxes(std::vector<TColorBox>& Boxes, const std::vector<int64_t>& CubePixels, int Count);
// The colour of a box: per channel (sum of its cubes' 4-bit values x 16 + 15)
// / cubes; black when every channel is at most 16.
RGBQUAD BoxColor(const TColorBox& Box);

// ---------------------------------------------------------------------------
// Bitmaps to BMP file images

// A new memory stream (the caller frees it) holding Bitmap as a BMP file
// image of PixelFormat, positioned at 0. A bitmap without an image raises
// EInvalidGraphic "Bitmap image is not valid". pf1bit and pf4bit come from the
// system's conversion through the bitmap's palette; pf8bit reduces the
// pixels with Method; other formats, unless the bitmap has the format
// already, end in ShowNotImplemented.
TMemoryStream* ConvertBitmapFormat(TBitmap* Bitmap, TPixelFormat PixelFormat,
                                   TReductionMethod Method);
// 1 bit for up to 2 colours, 4 for up to 16, 8 for up to 256, else 24.
TPixelFormat PixelFormatOfColors(int Colors);
// ConvertBitmapFormat to the smallest format that holds Colors colours.
TMemoryStream* PixelFormatForColors(TBitmap* Bitmap, int Colors);
// 2, 16 and 256 for the 1-, 4- and 8-bit formats; 0 for others.
int PixelFormatColors(TPixelFormat PixelFormat);
// Replaces Bitmap by its image reduced to at most Colors colours.
void ReduceToColors(TBitmap* Bitmap, int Colors);
