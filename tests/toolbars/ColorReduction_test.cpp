/*
 * Pins down how 24-bit pixels become palette indexes under each reduction method, and how whole
 * bitmaps become BMP file images. The first part works on raw rows built by Picture: a reducer
 * overwrites the pixels with 8-bit indexes in the same buffer and fills a palette, and the tests
 * read both back through Index and Entry. The ConvertTest cases start from real bitmaps, check the
 * resulting stream by byte offset and often load it again. Picture counts rows from the bottom,
 * MakeBitmap from the top.
 */
#include "ColorReduction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "../framework/FormsFixture.h"
#include "BitmapHelpers.h"
#include "Bitmaps.h"

namespace colorreduction_test {

// A 24-bit picture in DIB layout: bottom-up rows padded to four bytes.
struct Picture {
  BITMAPINFOHEADER header{};
  // Holds 24-bit rows at first; after a reduction the front of the same buffer holds the shorter
  // 8-bit rows.
  std::vector<uint8_t> pixels;

  // Colour(x, row from the bottom) as 0x00RRGGBB.
  Picture(int W, int H, const std::function<uint32_t(int, int)>& Colour) {
    header.biSize = sizeof header;
    header.biWidth = W;
    // A positive height marks the rows as stored bottom-up.
    header.biHeight = H;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // Rows are padded to four bytes: 61 pixels take 183 bytes, so the stride is 184.
    const int64_t stride = DibRowBytes(W, 24);
    // Padding bytes are set, so that a reduction that leaves them shows.
    pixels.assign(static_cast<size_t>(stride * H), 0xEE);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint32_t c = Colour(x, y);
        uint8_t* p = &pixels[y * stride + 3 * x];
        // DIB pixels are stored blue first, then green, then red.
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
      }
  }
  // Valid only after a reduction, since it steps by the 8-bit stride: 64 bytes for a width of 61.
  uint8_t Index(int X, int Row) const { return pixels[Row * DibRowBytes(header.biWidth, 8) + X]; }
};

// Red sits in the high byte here, the reverse of a TColor, so the two kinds of value must not be
// mixed.
uint32_t Rgb(int R, int G, int B) { return uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B); }
uint32_t Entry(const RGBQUAD& q) { return Rgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// ---------------------------------------------------------------------------
// Level tables

TEST(LevelTables, NearestLevelAroundEachMidpointWithTiesToTheLower) {
  struct Case {
    int levels, value, index;
  };
  // Levels are i x 255 / (levels - 1), rounded, and a value goes to the nearest. With 7 levels, 64
  // lies exactly between 43 and 85 and takes the lower index 1, while 65 takes 2. With 4 levels
  // the midpoints end in a half, so no tie can occur there.
  const Case cases[] = {// 4 levels 00 55 AA FF: midpoints 42.5, 127.5, 212.5
                        {4, 42, 0},
                        {4, 43, 1},
                        {4, 127, 1},
                        {4, 128, 2},
                        {4, 212, 2},
                        {4, 213, 3},
                        {4, 255, 3},
                        // 6 levels 00 33 66 99 CC FF
                        {6, 25, 0},
                        {6, 26, 1},
                        {6, 76, 1},
                        {6, 77, 2},
                        {6, 127, 2},
                        {6, 128, 3},
                        {6, 178, 3},
                        {6, 179, 4},
                        {6, 229, 4},
                        {6, 230, 5},
                        // 7 levels 00 2B 55 80 AA D5 FF: 64, 149 and 234 are exact ties
                        {7, 21, 0},
                        {7, 22, 1},
                        {7, 63, 1},
                        {7, 64, 1},
                        {7, 65, 2},
                        {7, 106, 2},
                        {7, 107, 3},
                        {7, 149, 3},
                        {7, 150, 4},
                        {7, 191, 4},
                        {7, 192, 5},
                        {7, 234, 5},
                        {7, 235, 6},
                        // 8 levels 00 24 49 6D 92 B6 DB FF: 18, 91, 164 and 237 are exact ties
                        {8, 17, 0},
                        {8, 18, 0},
                        {8, 19, 1},
                        {8, 54, 1},
                        {8, 55, 2},
                        {8, 91, 2},
                        {8, 92, 3},
                        {8, 127, 3},
                        {8, 128, 4},
                        {8, 164, 4},
                        {8, 165, 5},
                        {8, 200, 5},
                        {8, 201, 6},
                        {8, 237, 6},
                        {8, 238, 7},
                        {8, 0, 0},
                        {8, 255, 7}};
  for (const Case& c : cases) {
    // The last arm serves for 8 levels; a case with any other count would silently be checked
    // against that table.
    const auto& table = c.levels == 4   ? LevelTables.Nearest4
                        : c.levels == 6 ? LevelTables.Nearest6
                        : c.levels == 7 ? LevelTables.Nearest7
                                        : LevelTables.Nearest8;
    EXPECT_EQ(table[c.value], c.index) << c.levels << " levels, value " << c.value;
  }
}

// ---------------------------------------------------------------------------
// Histogram

TEST(Histogram, ColorHashOfThreeColours) {
  // The factors are the pairwise sums of the channels: 1 + 2, 2 + 3 and 3 + 1. The product stays
  // below 5191, so the remainder is the product itself.
  EXPECT_EQ(ColorHash(1, 2, 3), 60);  // 3 x 5 x 4
  // 300 x 150 x 250 = 11,250,000, which leaves 1103 when divided by 5191.
  EXPECT_EQ(ColorHash(200, 100, 50), 1103);
  EXPECT_EQ(ColorHash(255, 255, 255), 186);  // 510^3 mod 5191
}

// 2,049 distinct colours (the most the table holds): the 256 frequent ones
// (each at least twice) are the palette, exactly, and their pixels keep them.
TEST(Histogram, UpTo2049ColoursKeepsThe256MostFrequentExactly) {
  // 61 x 38 = 2318 pixels: 1793 single colours and 525 pixels shared among 256 colours, so 13 of
  // those come three times and the others twice.
  const int W = 61, H = 38;  // odd width: padded rows
  auto colour = [&](int x, int y) {
    int i = y * W + x;
    // Green runs from 1 to 8 here and is 0 for the frequent colours, so the two groups cannot
    // overlap and the total is exactly 1793 + 256 = 2049.
    if (i < 1793) return Rgb(i % 256, i / 256 + 1, 7);  // once each
    return Rgb((i - 1793) % 256, 0, 255);               // 256 colours, 2 or 3 times each
  };
  Picture p(W, H, colour);
  TPalette256 palette{};
  EXPECT_EQ(HistogramReduce(p.header, p.pixels.data(), palette, 256), 256);
  // Compared as sets, because the order among equally frequent colours is left open.
  std::set<uint32_t> chosen;
  for (const RGBQUAD& q : palette) chosen.insert(Entry(q));
  std::set<uint32_t> frequent;
  for (int i = 0; i < 256; ++i) frequent.insert(Rgb(i, 0, 255));
  EXPECT_EQ(chosen, frequent);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (y * W + x >= 1793) {
        ASSERT_EQ(Entry(palette[p.Index(x, y)]), colour(x, y));
      }
  // The row padding of the 8-bit rows is zero.
  EXPECT_EQ(p.pixels[DibRowBytes(W, 8) - 1], 0);
}

TEST(Histogram, FewColoursTakeTheirCountOrderAndGreyFillsTheRest) {
  // Red 5 times, blue 3 times, green once.
  const uint32_t order[] = {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 255, 0)};
  // Different counts for each colour leave no ties, so the order of the palette is fully
  // determined.
  Picture p(3, 3, [&](int x, int y) {
    int i = y * 3 + x;
    return i < 5 ? order[0] : i < 8 ? order[1] : order[2];
  });
  // The palette starts as zeros, so the grey in the unused entries must have been written by the
  // reduction.
  TPalette256 palette{};
  EXPECT_EQ(HistogramReduce(p.header, p.pixels.data(), palette, 256), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Entry(palette[i]), order[i]);
  EXPECT_EQ(Entry(palette[3]), Rgb(128, 128, 128));
  EXPECT_EQ(Entry(palette[255]), Rgb(128, 128, 128));
  EXPECT_EQ(p.Index(0, 0), 0);
  EXPECT_EQ(p.Index(2, 2), 2);
}

// A colour left out goes to the nearest chosen entry.
TEST(Histogram, ColoursNotChosenMapToTheNearestEntry) {
  // Black comes twice and takes the first entry. The other two colours come once each and compete
  // for the second; index 0 for column 3 is right only if (250, 250, 250) won it.
  Picture p(4, 1, [](int x, int) {
    return x < 2 ? Rgb(0, 0, 0) : x == 2 ? Rgb(250, 250, 250) : Rgb(20, 10, 0);
  });
  TPalette256 palette{};
  EXPECT_EQ(HistogramReduce(p.header, p.pixels.data(), palette, 2), 2);
  EXPECT_EQ(Entry(palette[0]), Rgb(0, 0, 0));
  EXPECT_EQ(p.Index(3, 0), 0);  // (20, 10, 0) is nearer black than (250, 250, 250)
}

// Every combination of channel values 0..N-1: more than 2,049 colours make
// the masks lose bits, blue first, then red, then green, then blue again.
TEST(Histogram, MoreColoursDropMaskBitsInOrder) {
  struct Case {
    int n;
    int red, green, blue;  // the masks that make the colours fit
  } cases[] = {
      {13, 255, 255, 254},  // 2197 colours; 1183 without blue's bit 0
      {17, 254, 255, 254},  // then red's
      {21, 254, 254, 254},  // then green's
      {26, 254, 254, 252},  // then blue's bit 1
  };
  for (const Case& c : cases) {
    const int n = c.n;
    // One column for each pair of red and green and one row for each blue, so each combination
    // appears exactly once.
    Picture p(n * n, n, [&](int x, int y) { return Rgb(x / n, x % n, y); });
    TPalette256 palette{};
    HistogramReduce(p.header, p.pixels.data(), palette, 256);
    int used[3] = {0, 0, 0};
    for (const RGBQUAD& q : palette) {
      // Filler grey would add bit 7 to every channel. No real colour can be mistaken for it, since
      // the channel values stay below 26.
      if (Entry(q) == Rgb(128, 128, 128)) continue;
      used[0] |= q.rgbRed;
      used[1] |= q.rgbGreen;
      used[2] |= q.rgbBlue;
    }
    const int masks[3] = {c.red, c.green, c.blue};
    for (int ch = 0; ch < 3; ++ch) {
      // No entry may contain a bit that the mask removes.
      EXPECT_EQ(used[ch] & ~masks[ch] & 0xFF, 0) << "n " << n << " channel " << ch;
      // The lowest bit the mask keeps: 254 gives 2 and 252 gives 4. It has to turn up in some
      // entry, which shows that no more bits were dropped than needed.
      const int lowest = masks[ch] & -masks[ch];
      EXPECT_TRUE(used[ch] & lowest) << "n " << n << " channel " << ch;
    }
  }
}

// ---------------------------------------------------------------------------
// Fixed cubes, grey and the triple pattern

TEST(FixedCubes, TruncateTo216MapsBlackAndWhiteToTheEnds) {
  Picture p(2, 1, [](int x, int) { return x ? Rgb(255, 255, 255) : Rgb(0, 0, 0); });
  TPalette256 palette{};
  // Six levels for each channel make 6 x 6 x 6 = 216 colours. The index is red x 36 + green x 6 +
  // blue, so white is 5 x 36 + 5 x 6 + 5 = 215.
  EXPECT_EQ(TruncateTo216(p.header, p.pixels.data(), palette), 216);
  EXPECT_EQ(p.Index(0, 0), 0);
  EXPECT_EQ(p.Index(1, 0), 215);
  EXPECT_EQ(Entry(palette[215]), Rgb(255, 255, 255));
  EXPECT_EQ(Entry(palette[1 * 36 + 2 * 6 + 3]), Rgb(0x33, 0x66, 0x99));
}

TEST(FixedCubes, TruncateTo224IndexIsRedTimes32PlusGreenTimes4PlusBlue) {
  // Red has 7 levels, green 8 and blue 4, together 224. For (65, 19, 43) the levels are 2, 1 and
  // 1, so the index is 64 + 4 + 1 = 69; one less on each channel drops all three levels and gives
  // 32.
  struct Case {
    uint32_t colour;
    int index;
  } cases[] = {
      {Rgb(0, 0, 0), 0},
      {Rgb(255, 255, 255), 6 * 32 + 7 * 4 + 3},
      {Rgb(64, 18, 42), 1 * 32 + 0 * 4 + 0},  // ties go to the lower level
      {Rgb(65, 19, 43), 2 * 32 + 1 * 4 + 1},
      {Rgb(128, 91, 128), 3 * 32 + 2 * 4 + 2},
  };
  Picture p(5, 1, [&](int x, int) { return cases[x].colour; });
  TPalette256 palette{};
  EXPECT_EQ(TruncateTo224(p.header, p.pixels.data(), palette), 224);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(p.Index(x, 0), cases[x].index) << x;
  // Each channel is read back from its own scale: level 2 of 7 is 0x55, level 1 of 8 is 0x24 and
  // level 1 of 4 is 0x55.
  EXPECT_EQ(Entry(palette[2 * 32 + 1 * 4 + 1]), Rgb(0x55, 0x24, 0x55));
}

TEST(FixedCubes, GrayReduceWeighs77_150_29Over256) {
  const uint32_t colours[] = {Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255),
                              Rgb(10, 20, 30)};
  // The weights add up to 256, so white stays 255, and results are cut off, not rounded: red gives
  // 77 x 255 / 256 = 76.7, stored as 76. The last colour gives (770 + 3000 + 870) / 256 = 18.1,
  // stored as 18.
  const int grey[] = {255, 76, 149, 28, 18};
  Picture p(5, 1, [&](int x, int) { return colours[x]; });
  TPalette256 palette{};
  EXPECT_EQ(GrayReduce(p.header, p.pixels.data(), palette), 256);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(p.Index(x, 0), grey[x]) << x;
  EXPECT_EQ(Entry(palette[77]), Rgb(77, 77, 77));
}

TEST(FixedCubes, TripleReduceStoresOneChannelByRowAndColumn) {
  // A single colour everywhere, so differences between the indexes come from the position alone.
  Picture p(3, 3, [](int, int) { return Rgb(200, 100, 40); });
  TPalette256 palette{};
  TripleReduce(p.header, p.pixels.data(), palette);
  // (row from the bottom + column) mod 3: red / 4, 64 + green / 4, 128 + blue / 4.
  const int expected[3][3] = {{50, 89, 138}, {89, 138, 50}, {138, 50, 89}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(p.Index(x, y), expected[y][x]) << x << "," << y;
  // The entries undo the division: 4 x 50 = 200 for red, 4 x (89 - 64) = 100 for green and 4 x
  // (138 - 128) = 40 for blue. Three ranges of 64 end at 191, so entry 200 is unused and black.
  EXPECT_EQ(Entry(palette[50]), Rgb(200, 0, 0));
  EXPECT_EQ(Entry(palette[89]), Rgb(0, 100, 0));
  EXPECT_EQ(Entry(palette[138]), Rgb(0, 0, 40));
  EXPECT_EQ(Entry(palette[200]), Rgb(0, 0, 0));
}

// ---------------------------------------------------------------------------
// Median cut

// Black (4 pixels) and a near-black (1) share a cube; red 2 pixels, blue 1.
Picture MedianFixture() {
  // Cubes keep the top four bits of each channel, so (8, 8, 8) falls into cube 0 together with
  // black.
  const uint32_t px[8] = {Rgb(0, 0, 0),   Rgb(0, 0, 0),   Rgb(255, 0, 0), Rgb(0, 0, 0),
                          Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(8, 8, 8),   Rgb(0, 0, 0)};
  return Picture(4, 2, [&](int x, int y) { return px[y * 4 + x]; });
}

TEST(MedianCut, SplitsUntilEveryBoxHoldsOneCube) {
  Picture p = MedianFixture();
  TPalette256 palette{};
  // 256 colours are allowed, but splitting ends at three because a box with a single cube cannot
  // be divided.
  EXPECT_EQ(QuantizeMedianCut(p.header, p.pixels.data(), palette, 256), 3);
  // The black cube's colour (15, 15, 15) is at most 16 on every channel: black.
  EXPECT_EQ(Entry(palette[0]), Rgb(0, 0, 0));
  // A cube's colour is its four-bit value x 16 + 15: blue is 15 x 16 + 15 = 255, and the empty
  // channels come out as 15.
  EXPECT_EQ(Entry(palette[1]), Rgb(15, 15, 255));
  EXPECT_EQ(Entry(palette[2]), Rgb(255, 15, 15));
  EXPECT_EQ(Entry(palette[3]), Rgb(0, 0, 0));
  const int expected[8] = {0, 0, 2, 0, 1, 2, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.Index(i % 4, i / 4), expected[i]) << i;
}

TEST(MedianCut, BoxColourAveragesItsCubes) {
  Picture p = MedianFixture();
  TPalette256 palette{};
  // With room for two, the black cube gets its own box, and red and blue have to share the other.
  EXPECT_EQ(QuantizeMedianCut(p.header, p.pixels.data(), palette, 2), 2);
  EXPECT_EQ(Entry(palette[0]), Rgb(0, 0, 0));
  // Red and blue cubes: (15 x 16 + 15) / 2 on red and blue, 15 / 2 on green.
  EXPECT_EQ(Entry(palette[1]), Rgb(127, 7, 127));
  EXPECT_EQ(p.Index(2, 0), 1);
  EXPECT_EQ(p.Index(0, 1), 1);
}

TEST(MedianCut, SplitTakesTheLargestRangeAndNarrowsIt) {
  // Sixteen values on each of three channels make 4096 cubes; green takes the middle four bits of
  // the index, hence the shift by 4.
  std::vector<int64_t> cubePixels(4096, 0);
  // Three cubes along green (values 1, 2, 9), one pixel each; blue's range narrowed before.
  std::vector<TColorBox> boxes(1);
  for (int g : {1, 2, 9}) {
    cubePixels[g << 4] = 1;
    boxes[0].Cubes.push_back(static_cast<uint16_t>(g << 4));
  }
  // The box's pixel total has to agree with the counts of its cubes; it is filled in by hand
  // because no picture was scanned.
  boxes[0].Pixels = 3;
  boxes[0].Low = {0, 0, 0};
  // Position 1 is green, whose range of 255 is the largest, so the split runs along it.
  boxes[0].High = {100, 255, 0};
  // Half of 3 pixels is 1, so the first box closes after cube 1 and the second takes cubes 2 and
  // 9. The new limits are the cube values x 16: the first box ends at 16 and the second begins at
  // 32. The range at position 0 passes on unchanged.
  SplitBoxes(boxes, cubePixels, 2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Cubes, std::vector<uint16_t>({1 << 4}));
  EXPECT_EQ(boxes[0].Pixels, 1);
  EXPECT_EQ(boxes[0].High[1], 16);
  EXPECT_EQ(boxes[1].Cubes, std::vector<uint16_t>({2 << 4, 9 << 4}));
  EXPECT_EQ(boxes[1].Pixels, 2);
  EXPECT_EQ(boxes[1].Low[1], 32);
  EXPECT_EQ(boxes[1].High[1], 255);
  EXPECT_EQ(boxes[1].High[0], 100);
}

// ---------------------------------------------------------------------------
// BMP file images

class ConvertTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    GraphicsUnit.Initialize();
  }
  void TearDown() override {
    GraphicsUnit.Finalize();
    FormsTest::TearDown();
  }
  // W x H, 24 bits, Colour(x, y from the top) as a TColor.
  static TBitmap* MakeBitmap(int W, int H, const std::function<TColor(int, int)>& Colour) {
    TBitmap* b = Create<TBitmap>();
    // 24 bits keep the colours exact, so the reductions see precisely what the callback returned.
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) b->Canvas()->SetPixels(x, y, Colour(x, y));
    return b;
  }
  static std::vector<uint8_t> Bytes(TMemoryStream* S) {
    // Copies the stream's memory directly, leaving its position alone so that the same stream can
    // be loaded afterwards.
    auto* p = static_cast<uint8_t*>(S->Memory());
    return std::vector<uint8_t>(p, p + S->Size());
  }
};

template <class T>
T At(const std::vector<uint8_t>& Bytes, size_t Offset) {
  T v;
  // Copied bytewise, because header fields such as the one at offset 2 are not aligned for a
  // direct read.
  std::memcpy(&v, Bytes.data() + Offset, sizeof v);
  return v;
}

TEST_F(ConvertTest, EightBitImageHasHeaderPaletteAndPaddedBottomUpRows) {
  Owned<TBitmap> b(MakeBitmap(5, 3, [](int x, int y) {
    return y == 2 && x == 0 ? clWhite : y == 0 && x == 4 ? TColor(0x0000FF) : clBlack;
  }));
  Owned<TMemoryStream> s(ConvertBitmapFormat(b.get(), pf8bit, rmTruncate216));
  // The stream is handed over rewound, so LoadFromStream can read it without a seek.
  EXPECT_EQ(s->Position(), 0);
  std::vector<uint8_t> bytes = Bytes(s.get());
  // File header, info header and 256 palette entries of four bytes.
  const uint32_t offset = 14 + 40 + 1024;
  ASSERT_EQ(bytes.size(), offset + 8u * 3);  // 5 pixels padded to 8 bytes
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(At<uint32_t>(bytes, 2), bytes.size());
  EXPECT_EQ(At<uint32_t>(bytes, 10), offset);
  EXPECT_EQ(At<uint32_t>(bytes, 14), 40u);
  EXPECT_EQ(At<int32_t>(bytes, 18), 5);
  EXPECT_EQ(At<int32_t>(bytes, 22), 3);
  EXPECT_EQ(At<uint16_t>(bytes, 28), 8);
  EXPECT_EQ(At<uint32_t>(bytes, 54 + 215 * 4), 0x00FFFFFFu);  // white's entry
  // The first stored row is the bottom one.
  EXPECT_EQ(bytes[offset + 0], 215);       // bottom-left white
  // Top-right is in the last stored row, which begins at 2 x 8 = 16. The TColor 0x0000FF is red,
  // since a TColor keeps red in its low byte.
  EXPECT_EQ(bytes[offset + 16 + 4], 180);  // top-right red: 5 x 36
  EXPECT_EQ(bytes[offset + 5], 0);         // padding
  EXPECT_EQ(bytes[offset + 8 + 7], 0);
  // It reads back as an 8-bit bitmap of the same picture.
  Owned<TBitmap> back(Create<TBitmap>());
  back->LoadFromStream(s.get());
  EXPECT_EQ(back->PixelFormat(), pf8bit);
  EXPECT_EQ(back->Canvas()->Pixels(0, 2), clWhite);
  EXPECT_EQ(back->Canvas()->Pixels(4, 0), TColor(0x0000FF));
}

// The stored method values pick their reductions: a white pixel's index.
TEST_F(ConvertTest, EachMethodValueReducesItsWay) {
  // The numbers are cast on purpose: renumbering the methods would break this table even if all
  // the names still compiled.
  const std::pair<TReductionMethod, int> cases[] = {
      {TReductionMethod(0), 0},    // the most frequent colour first
      {TReductionMethod(1), 0},    // one box
      {TReductionMethod(2), 223},  // the last of 7 x 8 x 4
      {TReductionMethod(3), 215},  // the last of 6 x 6 x 6
      {TReductionMethod(4), 63},   // row 0, column 0: red / 4
      {TReductionMethod(5), 255},  // grey
  };
  Owned<TBitmap> b(MakeBitmap(1, 1, [](int, int) { return clWhite; }));
  for (auto [method, index] : cases) {
    Owned<TMemoryStream> s(ConvertBitmapFormat(b.get(), pf8bit, method));
    std::vector<uint8_t> bytes = Bytes(s.get());
    // One pixel takes a row of 4 bytes after padding.
    ASSERT_EQ(bytes.size(), 14u + 40 + 1024 + 4) << int(method);
    EXPECT_EQ(bytes[14 + 40 + 1024], index) << int(method);
    const uint8_t* entry = &bytes[14 + 40 + 4 * index];
    // An entry of the triple pattern holds one channel only, so white cannot be read back from a
    // single entry there.
    if (method != rmTripleReduce) {
      EXPECT_EQ(entry[0] + entry[1] + entry[2], 3 * 255) << int(method);
    }
  }
}

TEST_F(ConvertTest, OneAndFourBitsComeFromTheSystemConversion) {
  // All four belong to the standard 16-colour palette, so they must come back unchanged.
  const TColor vga[4] = {clBlack, clRed, clLime, clBlue};
  Owned<TBitmap> b(MakeBitmap(4, 2, [&](int x, int) { return vga[x]; }));
  Owned<TMemoryStream> four(ConvertBitmapFormat(b.get(), pf4bit, rmHistogram));
  std::vector<uint8_t> bytes = Bytes(four.get());
  EXPECT_EQ(At<uint16_t>(bytes, 28), 4);
  EXPECT_EQ(At<uint32_t>(bytes, 10), 14u + 40 + 16 * 4);
  Owned<TBitmap> back(Create<TBitmap>());
  back->LoadFromStream(four.get());
  EXPECT_EQ(back->PixelFormat(), pf4bit);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(back->Canvas()->Pixels(x, 1), vga[x]) << x;

  // Nine columns need a second byte in each row; column 8 is its first bit, so the checks there
  // show that the row continues correctly past a byte boundary.
  Owned<TBitmap> bw(MakeBitmap(9, 2, [](int x, int y) { return (x + y) % 2 ? clWhite : clBlack; }));
  Owned<TMemoryStream> one(ConvertBitmapFormat(bw.get(), pf1bit, rmHistogram));
  bytes = Bytes(one.get());
  EXPECT_EQ(At<uint16_t>(bytes, 28), 1);
  back->LoadFromStream(one.get());
  EXPECT_EQ(back->PixelFormat(), pf1bit);
  EXPECT_EQ(back->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(back->Canvas()->Pixels(8, 0), clBlack);
  EXPECT_EQ(back->Canvas()->Pixels(8, 1), clWhite);
}

TEST_F(ConvertTest, SameFormatIsSavedAsItIsUnlessGrey) {
  Owned<TBitmap> b(MakeBitmap(3, 2, [](int x, int) { return x ? clRed : clBlue; }));
  // The bitmap's own saved form is the reference, and the conversion must match it byte for byte.
  Owned<TMemoryStream> saved(Create<TMemoryStream>());
  b->SaveToStream(saved.get());
  Owned<TMemoryStream> same(ConvertBitmapFormat(b.get(), pf24bit, rmHistogram));
  EXPECT_EQ(Bytes(same.get()), Bytes(saved.get()));

  Owned<TBitmap> eight(Create<TBitmap>());
  {
    Owned<TMemoryStream> s(ConvertBitmapFormat(b.get(), pf8bit, rmHistogram));
    eight->LoadFromStream(s.get());
  }
  // The format is already 8 bits, yet grey must still run: the first stored pixel is blue and
  // becomes 28, the next is red and becomes 76.
  Owned<TMemoryStream> grey(ConvertBitmapFormat(eight.get(), pf8bit, rmGrayscale));
  std::vector<uint8_t> bytes = Bytes(grey.get());
  EXPECT_EQ(bytes[14 + 40 + 1024], 28);  // blue's grey: 29 x 255 / 256
  EXPECT_EQ(bytes[14 + 40 + 1024 + 1], 76);
}

TEST_F(ConvertTest, FailuresRaiseOrEndSilently) {
  Owned<TBitmap> empty(Create<TBitmap>());
  // Caught by hand because the message is checked as well as the type.
  try {
    ConvertBitmapFormat(empty.get(), pf8bit, rmHistogram);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Bitmap image is not valid");
  }
  Owned<TBitmap> b(MakeBitmap(2, 2, [](int, int) { return clRed; }));
  // A format without a conversion shows one message and then ends in EAbort, the exception that is
  // not reported to the user again.
  EXPECT_THROW(ConvertBitmapFormat(b.get(), pf16bit, rmHistogram), EAbort);
  auto boxes = ui.RequestsOf(TScriptedUIService::ukMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Function not yet implemented");
}

TEST_F(ConvertTest, ColourCountsChooseTheFormat) {
  // A count picks the smallest format that can hold it, so 3 colours already need 4 bits with room
  // for 16, and 17 need 8 bits with room for 256.
  const std::tuple<int, TPixelFormat, int> cases[] = {
      {2, pf1bit, 2}, {3, pf4bit, 16}, {16, pf4bit, 16}, {17, pf8bit, 256}, {256, pf8bit, 256}};
  for (auto [colors, format, held] : cases) {
    EXPECT_EQ(PixelFormatOfColors(colors), format) << colors;
    EXPECT_EQ(PixelFormatColors(format), held) << colors;
  }
  EXPECT_EQ(PixelFormatOfColors(257), pf24bit);
  // Zero means there is no palette to count.
  EXPECT_EQ(PixelFormatColors(pf24bit), 0);
  Owned<TBitmap> b(MakeBitmap(2, 2, [](int x, int) { return x ? clRed : clBlue; }));
  // Converts the bitmap in place; two colours fit easily into 16, so the picture must look the
  // same afterwards.
  ReduceToColors(b.get(), 16);
  EXPECT_EQ(b->PixelFormat(), pf4bit);
  EXPECT_EQ(b->Canvas()->Pixels(1, 1), clRed);
}

}  // namespace colorreduction_test
