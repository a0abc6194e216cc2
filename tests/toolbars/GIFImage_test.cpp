/*
 * Checks the GIF code from its LZW coder up to whole images by feeding it hand-built data streams
 * and comparing the pixels, colours, flags or error messages that come out. The coder tests go
 * through Encode and Decode, which wrap an index picture in a DIB and call the frame coder
 * directly. The image tests share one fixture that starts the units before each test and shuts
 * them down afterwards; they build a file with GifWriter or a bitmap, pass it through Load and
 * Save, and inspect the frames. Input that may be damaged is placed against an unreadable page, so
 * an overrun stops the run.
 */
#include "GIFImage.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "AniFixture.h"
#include "AnimatedCursor.h"
#include "BitmapHelpers.h"
#include "Clipbrd.h"
#include "GIFCodec.h"
#include "GIFFixture.h"
#include "Pictures.h"

namespace gifimage_test {

using namespace gif_test;

// Size bytes placed right before a page the process may not read: reading
// one byte beyond them crashes the test program.
class GuardedBytes {
 public:
  // Rounds the size up to whole pages, adds one page for the guard and right-aligns the bytes
  // against it. For 5 bytes total_ is 4096 + 4096 and data_ is base_ + 4091, so data_[5] is the
  // first byte of the guard page. For no bytes total_ is the guard page alone and data_ points at
  // it, so even reading one byte faults.
  explicit GuardedBytes(const Bytes& B) {
    const size_t page = 4096;
    total_ = (B.size() + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, total_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    // Stops the whole program if the guard cannot be set up, since without it an overrun would
    // pass unnoticed and the tests would prove nothing.
    if (!base_ || !VirtualProtect(base_ + total_ - page, page, PAGE_NOACCESS, &old)) std::abort();
    data_ = base_ + total_ - page - B.size();
    if (!B.empty()) std::memcpy(data_, B.data(), B.size());
  }
  // MEM_RELEASE requires the address VirtualAlloc returned and a size of 0, hence base_ and not
  // data_.
  ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
  // A copy would release the same pages a second time.
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  uint8_t* data() const { return data_; }

 private:
  uint8_t* base_;
  uint8_t* data_;
  size_t total_;
};

// Pixel indexes, top row first.
using Pixels = std::vector<uint8_t>;

// Rows of a DIB of Bits per pixel (bottom-up) holding Indexes.
struct DibBuffer {
  std::vector<uint8_t> bits;
  TDibRows rows;
  // Without Indexes the picture stays all zero, which the decoding tests rely on to recognise
  // pixels that were not reached. With Indexes there must be at least Width * Height of them.
  DibBuffer(int Width, int Height, int Bits, const Pixels& Indexes = {}) {
    const int64_t rowBytes = DibRowBytes(Width, Bits);
    bits.assign(static_cast<size_t>(rowBytes * Height), 0);
    // rows points into the buffer of bits, so bits must not be resized from here on, and a copy of
    // the struct would still refer to the first one's pixels.
    rows = TDibRows{bits.data(), Width, Height, Bits, rowBytes};
    for (int y = 0; y < Height && !Indexes.empty(); ++y)
      for (int x = 0; x < Width; ++x) Set(x, y, Indexes[static_cast<size_t>(y * Width + x)]);
  }
  // Turns a row counted from the top into its place in memory: with Height 5, row 0 starts at 4 *
  // RowBytes and row 4 at the beginning of bits.
  uint8_t* Row(int Y) { return bits.data() + (rows.Height - 1 - Y) * rows.RowBytes; }
  // Below 8 bits the value is ORed into its byte, so each pixel may be set only once on a zeroed
  // buffer. The leftmost pixel takes the highest bits: at 1 bit, X = 10 is bit 5 of byte 1; at 4
  // bits, an even X is the upper half of byte X / 2.
  void Set(int X, int Y, uint8_t V) {
    uint8_t* r = Row(Y);
    if (rows.BitCount == 1)
      r[X / 8] |= static_cast<uint8_t>((V & 1) << (7 - X % 8));
    else if (rows.BitCount == 4)
      r[X / 2] |= static_cast<uint8_t>(X % 2 ? V & 15 : V << 4);
    else
      r[X] = V;
  }
  uint8_t Get(int X, int Y) {
    uint8_t* r = Row(Y);
    if (rows.BitCount == 1) return r[X / 8] >> (7 - X % 8) & 1;
    if (rows.BitCount == 4) return X % 2 ? r[X / 2] & 15 : r[X / 2] >> 4;
    return r[X];
  }
  // Gives the pixels in the order the constructor takes them, so the result can be compared
  // directly with the Indexes put in.
  Pixels All() {
    Pixels p;
    for (int y = 0; y < rows.Height; ++y)
      for (int x = 0; x < rows.Width; ++x) p.push_back(Get(x, y));
    return p;
  }
};

// Returns the frame data as GifWriter::Image expects it, beginning with the minimum code size
// byte. Rows are coded in the order given; a test that wants an interlaced frame has to reorder
// them first.
Bytes Encode(int Width, int Height, const Pixels& Indexes, int Bits = 8) {
  DibBuffer dib(Width, Height, Bits, Indexes);
  Bytes out;
  EncodeFrameData(dib.rows, false, out);
  return out;
}

// The target is an 8-bit DIB whatever Bits says, so each index can be read back as a byte. It
// starts zeroed, which makes unreached pixels 0. If DecodeFrameData raises, *Corrupt keeps the
// value the caller gave it.
Pixels Decode(const Bytes& Data, int Width, int Height, int Bits = 8, bool Interlaced = false,
              bool Tolerate = true, bool* Corrupt = nullptr) {
  DibBuffer dib(Width, Height, 8);
  GuardedBytes guarded(Data);
  const bool corrupt =
      DecodeFrameData(guarded.data(), Data.size(), dib.rows, Bits, Interlaced, Tolerate);
  if (Corrupt) *Corrupt = corrupt;
  return dib.All();
}

// The seed fixes the picture, so a failure repeats on the next run. The values are 0 to Colors -
// 1, and Colors may be at most 256 to fit a byte.
Pixels RandomPixels(size_t Count, int Colors, uint32_t Seed) {
  std::mt19937 random(Seed);
  Pixels p(Count);
  for (uint8_t& v : p) v = static_cast<uint8_t>(random() % Colors);
  return p;
}

// The palette of the tests: distinct colours, 0x00RRGGBB.
std::vector<uint32_t> Palette(int Count) {
  // Entry 5 is red 5 * 37 % 256 = 185, green 5 * 91 % 256 = 199 and blue 255 - 5 = 250, or
  // 0x00B9C7FA. Blue alone already differs between any two entries, as long as Count is at most
  // 256.
  std::vector<uint32_t> c;
  for (int i = 0; i < Count; ++i)
    c.push_back(static_cast<uint32_t>((i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (255 - i)));
  return c;
}

// An animated cursor of one step per icon at Rate sixtieths of a second.
Bytes AniFile(const std::vector<Bytes>& Icons, uint32_t Rate) {
  GifWriter w;  // only its byte writers
  auto id = [&](const char* Id) {
    for (int i = 0; i < 4; ++i) w.U8(static_cast<uint8_t>(Id[i]));
  };
  auto u32 = [&](uint32_t V) {
    w.U16(static_cast<uint16_t>(V));
    w.U16(static_cast<uint16_t>(V >> 16));
  };
  uint32_t icons = 0;
  // Each icon chunk takes 8 bytes of name and size plus its data rounded up to an even length, so
  // 7 bytes of data add 8 + 8.
  for (const Bytes& icon : Icons)
    icons += 8 + static_cast<uint32_t>((icon.size() + 1) & ~size_t{1});
  const auto count = static_cast<uint32_t>(Icons.size());
  id("RIFF");
  // A RIFF size leaves out its own 8 bytes: 4 for "ACON", 8 + 36 for the anih chunk, 12 for the
  // LIST header with "fram", then the icon chunks. It has to be changed together with what is
  // written below.
  u32(4 + 8 + 36 + 12 + icons);
  id("ACON");
  id("anih");
  u32(36);
  // Nine values of 4 bytes make up the 36 announced before. The count appears twice, for frames
  // and for steps, because each icon is shown for exactly one step.
  for (uint32_t v : {36u, count, count, 16u, 16u, 4u, 1u, Rate, 1u}) u32(v);
  id("LIST");
  u32(4 + icons);
  id("fram");
  for (const Bytes& icon : Icons) {
    id("icon");
    // The chunk states its length without the padding byte, while the LIST and RIFF sizes include
    // it.
    u32(static_cast<uint32_t>(icon.size()));
    for (uint8_t b : icon) w.U8(b);
    if (icon.size() & 1) w.U8(0);
  }
  return w.b;
}

// ---------------------------------------------------------------------------
// The coder

TEST(GIFCodec, InterlacedRowsComeInFourPasses) {
  // The small heights leave passes without rows: height 2 has only rows 0 and 1, from the first
  // and the last pass, and height 5 gives 0, 4, 2, 1, 3.
  for (int height : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17}) {
    std::vector<int> expected;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < height; y += step) expected.push_back(y);
    // Row 0 is put in by hand, since NextInterlacedRow gives the row after the one passed to it.
    // It keeps its pass in the variable between calls, so pass must start at 0 for each height,
    // and a result of height or more ends the loop.
    std::vector<int> rows{0};
    int pass = 0;
    for (int y = 0; (y = NextInterlacedRow(y, height, pass)) < height;) rows.push_back(y);
    EXPECT_EQ(rows, expected) << "height " << height;
  }
}

TEST(GIFCodec, TenEqualPixelsGiveTheTextbookCodes) {
  // Clear, 1, then the strings "11", "111" and "1111" as they enter the
  // table; the code size grows to 4 once code 8 is assigned.
  const Bytes textbook = PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {8, 4}, {5, 4}});
  // With minimum code size 2, 4 is the clear code, 5 the end code and 6 the first free one. The
  // codes 1, 6, 7 and 8 stand for 1 + 2 + 3 + 4 = 10 pixels. The picture has 1 bit per pixel, yet
  // the size byte is 2, the smallest GIF allows.
  EXPECT_EQ(Encode(10, 1, Pixels(10, 1), 1), textbook);
  EXPECT_EQ(Decode(textbook, 10, 1, 1), Pixels(10, 1));
}

TEST(GIFCodec, LargePicturesRoundTripThroughTableResets) {
  struct Case {
    int width, height, bits, colors;
  } cases[] = {{64, 64, 8, 256}, {97, 33, 4, 16}, {130, 9, 1, 2}, {300, 200, 8, 7}};
  // The 300 x 200 picture needs far more codes than the 4096 a GIF table can hold, so coder and
  // decoder must both start a new table at the same point. Widths 97 and 130 do not fill their
  // last bytes at 4 and 1 bits, which tests the row ends too.
  for (const Case& c : cases) {
    const Pixels pixels = RandomPixels(size_t(c.width) * c.height, c.colors, 7);
    const Bytes data = Encode(c.width, c.height, pixels, c.bits);
    EXPECT_EQ(data[0], std::max(c.bits, 2)) << c.width;
    // Starts as true so that the check below passes only if Decode really stored false. Decoding
    // is strict here, so damage would raise an error instead.
    bool corrupt = true;
    EXPECT_EQ(Decode(data, c.width, c.height, c.bits, false, false, &corrupt), pixels) << c.width;
    EXPECT_FALSE(corrupt);
  }
}

TEST(GIFCodec, DamagedDataIsCorruptOrRaises) {
  const std::string corruptData = "GIF encoded data is corrupt";
  const std::string codeSize = "GIF code size not in range 2 to 9";
  // Codes 4 and 5 are clear and end, and 6 is the next free code once one pixel code has been
  // read. So 7 after a single 1 is too high, and 6 straight after the clear code has nothing to
  // refer to. In 0x0C the low three bits are 4 and the next three are 1, which is one pixel
  // without an end code. The sequence 1, 6 is valid, as 6 then means the previous string plus its
  // own first pixel: three ones in all.
  struct Case {
    const char* name;
    Bytes data;
    std::string error;  // raised without tolerance ("" when the data is sound)
    Pixels tolerated;   // the 4 x 1 pixels decoded with tolerance
  } cases[] = {
      {"a code above the next free one",
       PackCodes(2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}}),
       corruptData,
       {1, 0, 0, 0}},
      {"a table code first",
       PackCodes(2, {{4, 3}, {6, 3}, {1, 3}, {5, 3}}),
       corruptData,
       {0, 0, 0, 0}},
      {"code size 12", Bytes{12, 2, 0xFF, 0xFF, 0}, codeSize, {0, 0, 0, 0}},
      {"code size 1", Bytes{1, 2, 0x0C, 0x00, 0}, codeSize, {0, 0, 0, 0}},
      // Sound, if short: the rows not reached stay zero.
      {"no end code", PackCodes(2, {{4, 3}, {1, 3}, {1, 3}}), "", {1, 1, 0, 0}},
      {"no terminator", Bytes{2, 1, 0x0C}, "", {1, 0, 0, 0}},
      {"a first code that is no clear code",
       PackCodes(2, {{1, 3}, {6, 3}, {5, 3}}),
       "",
       {1, 1, 1, 0}},
      {"only a code size", Bytes{2}, "", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Each case runs twice: with tolerance, where pixels decoded before the damage must survive
    // and the rest be 0, and without it, where the same damage must raise. A case with an empty
    // error has to pass both ways with the flag unset.
    bool corrupt = false;
    EXPECT_EQ(Decode(c.data, 4, 1, 1, false, true, &corrupt), c.tolerated) << c.name;
    EXPECT_EQ(corrupt, !c.error.empty()) << c.name;
    std::string raised;
    try {
      Decode(c.data, 4, 1, 1, false, false);
    } catch (const EInvalidGraphicOperation& e) {
      raised = e.Message();
    }
    EXPECT_EQ(raised, c.error) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Images

class GifTest : public FormsTest {
 protected:
  // The GIF unit is started last and the image created after it; TearDown runs the same steps
  // backwards, so the image is freed while all the units are still up.
  void SetUp() override {
    FormsTest::SetUp();
    GraphicsUnit.Initialize();
    BitmapHelpersUnit.Initialize();
    GIFImageUnit.Initialize();
    image = Create<TGIFImage>();
  }
  void TearDown() override {
    image->Free();
    GIFImageUnit.Finalize();
    BitmapHelpersUnit.Finalize();
    GraphicsUnit.Finalize();
    FormsTest::TearDown();
  }
  // Writing leaves the stream at its end, so it is rewound before loading. An empty file skips the
  // write and is loaded from an empty stream.
  static void Load(TGIFImage* Image, const Bytes& File) {
    TOwnedPtr<TMemoryStream> s = MakeOwned<TMemoryStream>();
    if (!File.empty()) s->WriteBuffer(File.data(), static_cast<int>(File.size()));
    s->SetPosition(0);
    Image->LoadFromStream(s.get());
  }
  void Load(const Bytes& File) { Load(image, File); }
  // Returns the message of the error, or "" when the file loads, so comparing with an expected
  // message also fails on an unexpected success.
  std::string LoadError(const Bytes& File) {
    try {
      Load(File);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  // Copies the bytes out, because the stream that holds them is freed on return.
  static Bytes Save(TGIFImage* Image) {
    TOwnedPtr<TMemoryStream> s = MakeOwned<TMemoryStream>();
    Image->SaveToStream(s.get());
    auto* p = static_cast<uint8_t*>(s->Memory());
    return Bytes(p, p + s->Size());
  }
  // A bitmap of a BMP file image: Bits per pixel with the palette's colours.
  static TBitmap* PaletteBitmap(int Width, int Height, int Bits, const Pixels& Indexes) {
    // Builds the BMP in memory and lets TBitmap read it, which fixes both the pixel format and the
    // palette order. The pixels start after 14 + 40 header bytes and 4 bytes per entry, at 118 for
    // 4 bits. The caller owns the bitmap returned.
    const int entries = 1 << Bits;
    DibBuffer dib(Width, Height, Bits, Indexes);
    Bytes bmp(54 + 4 * entries);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = static_cast<DWORD>(bmp.size());
    file.bfSize = static_cast<DWORD>(bmp.size() + dib.bits.size());
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = Width;
    // A positive height means bottom-up rows, which is how DibBuffer lays them out, so its bytes
    // can be appended unchanged.
    info.biHeight = Height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(Bits);
    std::memcpy(bmp.data(), &file, 14);
    std::memcpy(bmp.data() + 14, &info, 40);
    const std::vector<uint32_t> colors = Palette(entries);
    // Stored little-endian, 0x00RRGGBB becomes the bytes blue, green, red, 0, the order of a BMP
    // palette entry.
    for (int i = 0; i < entries; ++i) std::memcpy(&bmp[54 + 4 * i], &colors[i], 4);
    bmp.insert(bmp.end(), dib.bits.begin(), dib.bits.end());
    TOwnedPtr<TMemoryStream> s = MakeOwned<TMemoryStream>();
    s->WriteBuffer(bmp.data(), static_cast<int>(bmp.size()));
    s->SetPosition(0);
    TBitmap* b = Create<TBitmap>();
    b->LoadFromStream(s.get());
    return b;
  }
  // Indexes of a 1-, 4- or 8-bit bitmap, top row first.
  static Pixels Indexes(TBitmap* B) {
    // Any format other than 1 and 4 bits is read as one byte per pixel, so only bitmaps with a
    // palette may be passed in.
    const int bits = B->PixelFormat() == pf1bit ? 1 : B->PixelFormat() == pf4bit ? 4 : 8;
    Pixels p;
    for (int y = 0; y < B->Height(); ++y) {
      auto* row = static_cast<uint8_t*>(B->ScanLine(y));
      for (int x = 0; x < B->Width(); ++x)
        p.push_back(bits == 1   ? row[x / 8] >> (7 - x % 8) & 1
                    : bits == 4 ? (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4)
                                : row[x]);
    }
    return p;
  }
  // Reads colours through the canvas, so bitmaps of different depths or palette orders can be
  // compared, which Indexes would not allow.
  static std::vector<TColor> Colors(TBitmap* B) {
    std::vector<TColor> c;
    for (int y = 0; y < B->Height(); ++y)
      for (int x = 0; x < B->Width(); ++x) c.push_back(B->Canvas()->Pixels(x, y));
    return c;
  }
  // A two-colour 4 x 2 picture of one frame with the global table.
  static Bytes Small(const std::string& Signature = "GIF89a") {
    // The pixels 0 1 1 0 over 1 0 0 1 differ from their mirror image in neither row but do differ
    // between the rows, so swapped rows would show.
    GifWriter w;
    w.Header(Signature, 4, 2, 1, {0xFF0000, 0x0000FF});
    w.Image(0, 0, 4, 2, Encode(4, 2, {0, 1, 1, 0, 1, 0, 0, 1}, 1));
    w.Trailer();
    return w.b;
  }

  TGIFImage* image = nullptr;
};

TEST_F(GifTest, PaletteFramesRoundTripPixelForPixel) {
  struct Case {
    int bits, width, height, minCodeSize;
  } cases[] = {{1, 13, 5, 2}, {4, 9, 7, 4}, {8, 33, 17, 8}};
  for (const Case& c : cases) {
    const Pixels pixels = RandomPixels(size_t(c.width) * c.height, 1 << c.bits, c.bits);
    Owned<TBitmap> source(PaletteBitmap(c.width, c.height, c.bits, pixels));
    // Confirms the source bitmap first, so that a later mismatch points at the GIF code and not at
    // the helper that built the bitmap.
    ASSERT_EQ(Indexes(source.get()), pixels);
    Owned<TGIFImage> gif(Create<TGIFImage>());
    EXPECT_EQ(gif->AddFrame(source.get()), 0);
    const Bytes file = Save(gif.get());
    // The encoded data is looked at after Save, when the frame has been coded. One-bit frames
    // still state a minimum code size of 2.
    EXPECT_EQ(gif->Frames(0)->EncodedData()[0], c.minCodeSize) << c.bits;
    Load(file);
    ASSERT_EQ(image->Count(), 1);
    EXPECT_EQ(image->Width(), c.width);
    EXPECT_EQ(image->Height(), c.height);
    EXPECT_EQ(image->ColorTable().Count, 1 << c.bits);
    TBitmap* back = image->Frames(0)->Bitmap();
    EXPECT_EQ(Indexes(back), pixels) << c.bits;
    EXPECT_EQ(Colors(back), Colors(source.get())) << c.bits;
    EXPECT_FALSE(image->Corrupted());
  }
}

TEST_F(GifTest, TrueColourBitmapsAreReducedByTheHistogramAndComeBackExact) {
  Owned<TBitmap> source(Create<TBitmap>());
  source->SetPixelFormat(pf24bit);
  source->SetSize(24, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 24; ++x) {  // 250 colours
      // The 480 pixels use k from 0 to 249, and k is the red value, so there are exactly 250
      // colours. They fit a table of 256 entries, which is why the comparison at the end can
      // demand exact colours.
      const int k = (x + y * 24) % 250;
      source->Canvas()->SetPixels(x, y, static_cast<TColor>(RGB(k, 255 - k, k * 7 % 256)));
    }
  // The exact result holds only for the histogram method, so the test stops at once if another one
  // is in force.
  ASSERT_EQ(GIFReductionMethod(), rmHistogram);
  image->AddFrame(source.get());
  const Bytes file = Save(image);
  Owned<TGIFImage> back(Create<TGIFImage>());
  Load(back.get(), file);
  EXPECT_EQ(back->Frames(0)->BitsPerPixel(), 8);
  EXPECT_EQ(Colors(back->Frames(0)->Bitmap()), Colors(source.get()));
}

TEST_F(GifTest, AnInterlacedFrameDecodesItsRowsIntoTheirPlaces) {
  // The rows in the order the data stream holds them; row r has colour r.
  const int order[16] = {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15};
  Pixels stream;
  // Each row is 3 pixels of a single colour, so the second row of the stream carries colour 8 and
  // must end up as row 8 of the picture.
  for (int r : order) stream.insert(stream.end(), 3, static_cast<uint8_t>(r));
  GifWriter w;
  w.Header("GIF89a", 3, 16, 4, Palette(16));
  w.Image(0, 0, 3, 16, Encode(3, 16, stream, 4), 0, {}, true);
  w.Trailer();
  Load(w.b);
  ASSERT_EQ(image->Count(), 1);
  EXPECT_TRUE(image->Frames(0)->Interlaced());
  Pixels expected;
  for (int r = 0; r < 16; ++r) expected.insert(expected.end(), 3, static_cast<uint8_t>(r));
  EXPECT_EQ(Indexes(image->Frames(0)->Bitmap()), expected);
  // Written back with its interlaced data and flag.
  Owned<TGIFImage> again(Create<TGIFImage>());
  // Loads the saved copy into a second image, so that flag and rows must have come through the
  // file and not from the first image's state.
  Load(again.get(), Save(image));
  EXPECT_TRUE(again->Frames(0)->Interlaced());
  EXPECT_EQ(Indexes(again->Frames(0)->Bitmap()), expected);
}

TEST_F(GifTest, ErrorsOfReadingAndWriting) {
  GifWriter unknownLabel;
  unknownLabel.Header("GIF89a", 4, 2, 1, {0, 0xFFFFFF});
  unknownLabel.b.insert(unknownLabel.b.end(), {'!', 0x42, 0});
  unknownLabel.Trailer();
  GifWriter codeSize12;
  codeSize12.Header("GIF89a", 4, 2, 1, {0, 0xFFFFFF});
  codeSize12.Image(0, 0, 4, 2, Bytes{12, 2, 0xFF, 0xFF, 0});
  codeSize12.Trailer();
  struct Case {
    const char* name;
    Bytes file;
    bool tolerate;
    std::string error;
  } cases[] = {
      {"letters in any case", Small("gif89A"), false, ""},
      {"87a", Small("GIF87a"), false, ""},
      {"88a", Small("GIF88a"), true, "Unknown GIF version"},
      {"not GIF", Small("GIV89a"), true, "Unknown GIF version"},
      {"unknown extension", unknownLabel.b, true, "Unrecognized extension block: 42"},
      {"code size 12", codeSize12.b, false, "GIF code size not in range 2 to 9"},
      {"code size 12, tolerated", codeSize12.b, true, ""},
  };
  // The tolerated case has to stay last: the checks after the loop look at the one corrupted frame
  // it leaves in image. The version and extension errors are expected even with tolerance on.
  for (const Case& c : cases) {
    SetTolerateCorruptGIF(c.tolerate);
    try {
      Load(c.file);
      // Reached only when loading succeeds, so it fails for a case that expected an error.
      EXPECT_EQ("", c.error) << c.name;
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), c.error) << c.name;
    }
  }
  SetTolerateCorruptGIF(true);
  EXPECT_EQ(image->Count(), 1);
  EXPECT_TRUE(image->Frames(0)->Corrupted());
  EXPECT_TRUE(image->Corrupted());

  Owned<TGIFImage> empty(Create<TGIFImage>());
  Owned<TMemoryStream> s(Create<TMemoryStream>());
  try {
    empty->SaveToStream(s.get());
    ADD_FAILURE() << "saved an empty image";
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(e.Message(), "No GIF Data to write");
  }
  // Both setters refuse even though image holds a loaded frame; the size comes from the file.
  for (auto set : {&TGIFImage::SetWidth, &TGIFImage::SetHeight}) {
    try {
      (image->*set)(10);
      ADD_FAILURE() << "changed the size";
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), "Cannot change the Size of a GIF image");
    }
  }
}

TEST_F(GifTest, LoopingBlocks) {
  struct Case {
    const char* name;
    std::string id;
    uint16_t count;
    bool looping;
    uint16_t repeat;
  } cases[] = {
      {"count 0", "NETSCAPE2.0", 0, true, 0},
      {"count 40000", "NETSCAPE2.0", 40000, true, 30000},
      {"the other identifier", "ANIMEXTS1.0", 7, true, 7},
      {"another application", "XMPDataXMP!", 7, false, 1},
  };
  // A count above 30000 is held at 30000, so 40000 reads back as 30000. A block of an unknown
  // application has the same layout but must leave the image not looping, with a repeat count of
  // 1.
  for (const Case& c : cases) {
    GifWriter w;
    w.Header("GIF89a", 4, 2, 1, {0, 0xFFFFFF});
    w.Loop(c.count, c.id);
    w.Image(0, 0, 4, 2, Encode(4, 2, Pixels(8, 1), 1));
    w.Trailer();
    Load(w.b);
    EXPECT_EQ(image->Looping(), c.looping) << c.name;
    EXPECT_EQ(image->RepeatCount(), c.repeat) << c.name;
  }
  auto loopBlocks = [](const Bytes& file) {
    const std::string s(file.begin(), file.end());
    int n = 0;
    for (size_t at = s.find("NETSCAPE2.0"); at != std::string::npos;
         at = s.find("NETSCAPE2.0", at + 1))
      ++n;
    return n;
  };
  Owned<TBitmap> bitmap(PaletteBitmap(4, 2, 1, Pixels(8, 1)));
  Owned<TGIFImage> gif(Create<TGIFImage>());
  gif->AddFrame(bitmap.get());
  gif->SetLooping(true);
  gif->SetRepeatCount(5);
  // Looping is on, but a single frame has nothing to repeat, so no block is written; the second
  // frame makes exactly one appear.
  EXPECT_EQ(loopBlocks(Save(gif.get())), 0);
  gif->AddFrame(bitmap.get());
  const Bytes two = Save(gif.get());
  EXPECT_EQ(loopBlocks(two), 1);
  EXPECT_EQ(gif->Version(), gv89a);
  Load(two);
  EXPECT_EQ(image->Count(), 2);
  EXPECT_TRUE(image->Looping());
  EXPECT_EQ(image->RepeatCount(), 5);
}

TEST_F(GifTest, AFrameWhoseSubBlocksEndEarlyKeepsItsFirstRows) {
  // The values run from 0 to 254, so adding one below cannot wrap to 0. Any zero in the decoded
  // picture then marks a pixel the data did not reach.
  const Pixels pixels = RandomPixels(40 * 40, 255, 3);
  Pixels shifted = pixels;
  for (uint8_t& p : shifted) ++p;  // no zero pixel
  GifWriter w;
  w.Header("GIF89a", 40, 40, 8, Palette(256));
  // The image block has 10 bytes before its data: the comma, four 16-bit values and the packed
  // byte, with no local table. dataAt is thus the offset of the minimum code size byte. The first
  // two sub-blocks end at dataAt + 513, so cutting at 600 leaves 86 data bytes of the third.
  const size_t dataAt = w.b.size() + 10;
  w.Image(0, 0, 40, 40, Encode(40, 40, shifted));
  // Cut inside the third sub-block.
  const Bytes cut(w.b.begin(), w.b.begin() + static_cast<ptrdiff_t>(dataAt + 600));
  // Declared before the stream that points into it, so the pages are released only after the
  // stream is gone.
  GuardedBytes guarded(cut);
  TOwnedPtr<TCustomMemoryStream> s = MakeOwned<TCustomMemoryStream>();
  s->SetPointer(guarded.data(), static_cast<int64_t>(cut.size()));
  image->LoadFromStream(s.get());
  ASSERT_EQ(image->Count(), 1);
  EXPECT_TRUE(image->Frames(0)->Corrupted());
  const Pixels got = Indexes(image->Frames(0)->Bitmap());
  // Only the first row and the last five are compared, so the test does not depend on how far the
  // cut data happens to reach.
  EXPECT_EQ(Pixels(got.begin(), got.begin() + 40), Pixels(shifted.begin(), shifted.begin() + 40));
  EXPECT_EQ(Pixels(got.end() - 40 * 5, got.end()), Pixels(40 * 5, 0));
  // Without tolerance the cut frame is refused.
  SetTolerateCorruptGIF(false);
  s->SetPosition(0);
  EXPECT_THROW(image->LoadFromStream(s.get()), EInvalidGraphicOperation);
  // The frame from the tolerant load is gone as well: a refused load leaves the image empty and
  // does not restore what it held.
  EXPECT_EQ(image->Count(), 0);
}

TEST_F(GifTest, CommentsAfterTheLastImageBecomeTheImagesComment) {
  GifWriter w;
  w.Header("GIF89a", 4, 2, 1, {0, 0xFFFFFF});
  w.Comment({"frame note"});
  w.Image(0, 0, 4, 2, Encode(4, 2, Pixels(8, 1), 1));
  w.Comment({"first"});
  w.Comment({"second a", "second b"});
  w.Trailer();
  Load(w.b);
  TStrings* comment = image->Comment();
  // One line from the first block, a separator line between the blocks and two lines from the
  // second make four. The comment before the image is not among them, as it belongs to the frame.
  ASSERT_EQ(comment->Count(), 4);
  EXPECT_EQ(comment->Strings(0), "first");
  EXPECT_EQ(comment->Strings(1), "\r\n\r\n");
  EXPECT_EQ(comment->Strings(2), "second a");
  EXPECT_EQ(comment->Strings(3), "second b");
  EXPECT_EQ(image->Frames(0)->Comment()->Text(), "frame note\r\n");
  // Both come back from a saved copy; long lines are cut to one sub-block.
  image->Comment()->Add(std::string(300, 'x'));
  Owned<TGIFImage> back(Create<TGIFImage>());
  Load(back.get(), Save(image));
  // The four lines and the added one come back as five, so saving adds no further separators.
  ASSERT_EQ(back->Comment()->Count(), 5);
  EXPECT_EQ(back->Comment()->Strings(4), std::string(255, 'x'));
  EXPECT_EQ(back->Frames(0)->Comment()->Strings(0), "frame note");
}

TEST_F(GifTest, TheGraphicControlBlockCarriesDelayTransparencyAndDisposal) {
  Owned<TBitmap> bitmap(PaletteBitmap(4, 2, 4, {1, 2, 3, 5, 5, 3, 2, 1}));
  // Has to match entry 5 of Palette, the index the first case expects in the saved block.
  const TColor fifth = static_cast<TColor>(RGB(5 * 37 % 256, 5 * 91 % 256, 250));
  struct Case {
    const char* name;
    TColor transparent;
    uint8_t flags;
    uint8_t index;
  } cases[] = {{"a colour of the table", fifth, 1 | 2 << 2, 5},
               {"a colour not in the table", clAqua, 2 << 2, 0}};
  // In the flags, bit 0 says that a transparent index follows in use and the disposal starts at
  // bit 2, so disposal 2 with transparency is 1 + 8 = 9. A colour missing from the table clears
  // bit 0 and reads back as clNone.
  for (const Case& c : cases) {
    Owned<TGIFImage> gif(Create<TGIFImage>());
    gif->AddFrame(bitmap.get());
    TGIFFrame* frame = gif->Frames(0);
    frame->SetTransparentColor(c.transparent);
    frame->SetDelay(250);
    frame->SetDisposal(2);
    const Bytes file = Save(gif.get());
    const std::string s(file.begin(), file.end());
    // From the "!" on, the flags are at offset 3, the delay in two bytes at 4 with the low one
    // first, and the index at 6. 250 milliseconds are stored as 25.
    const size_t at = s.find("!\xF9\x04");
    ASSERT_NE(at, std::string::npos) << c.name;
    EXPECT_EQ(file[at + 3], c.flags) << c.name;
    EXPECT_EQ(file[at + 4] | file[at + 5] << 8, 25) << c.name;  // hundredths
    EXPECT_EQ(file[at + 6], c.index) << c.name;
    EXPECT_EQ(s.substr(0, 6), "GIF89a");
    Load(file);
    EXPECT_EQ(image->Frames(0)->Delay(), 250) << c.name;
    EXPECT_EQ(image->Frames(0)->Disposal(), 2) << c.name;
    EXPECT_EQ(image->Frames(0)->TransparentColor(), c.flags & 1 ? fifth : clNone) << c.name;
    EXPECT_EQ(image->Transparent(), (c.flags & 1) != 0) << c.name;
  }
  // A frame with none of it writes no block, and stays 87a.
  Owned<TGIFImage> plain(Create<TGIFImage>());
  plain->AddFrame(bitmap.get());
  const Bytes file = Save(plain.get());
  EXPECT_EQ(std::string(file.begin(), file.end()).find("!\xF9"), std::string::npos);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
}

// ---------------------------------------------------------------------------
// Sizes and lengths the file may lie about

TEST_F(GifTest, SizesBeyondTheLimitsAreRefusedBeforeAnythingIsAllocated) {
  // The peak is compared, not the current use, so memory that was allocated and given back during
  // a refused load would count as well.
  PROCESS_MEMORY_COUNTERS before{};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  GifWriter huge;
  huge.Header("GIF89a", 0xFFFF, 0xFFFF, 1, {0, 0xFFFFFF});
  huge.Image(0, 0, 0xFFFF, 0xFFFF, PackCodes(2, {{4, 3}, {1, 3}, {5, 3}}));
  huge.Trailer();
  // Sixteen frames of 4096 x 4096 pass; the seventeenth is too many pixels.
  GifWriter many;
  many.Header("GIF89a", 4096, 4096, 1, {0, 0xFFFFFF});
  // Images written with size 0 x 0 count as the full 4096 x 4096 screen, 2^24 pixels each. Sixteen
  // of them are 2^28 pixels, the largest total accepted.
  for (int i = 0; i < 16; ++i) many.Image(0, 0, 0, 0, PackCodes(2, {{4, 3}, {5, 3}}));
  Bytes sixteen = many.b;
  sixteen.push_back(';');
  many.Image(0, 0, 0, 0, PackCodes(2, {{4, 3}, {5, 3}}));
  many.Trailer();
  for (const Bytes& file : {huge.b, many.b}) {
    EXPECT_EQ(LoadError(file), "Stream read error");
    EXPECT_EQ(image->Count(), 0);
  }
  // Measured before the sixteen frames are loaded, since that valid file may take more memory than
  // the margin of 64 MB allows.
  PROCESS_MEMORY_COUNTERS after{};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  EXPECT_LT(after.PeakPagefileUsage, before.PeakPagefileUsage + (64u << 20));
  // Sixteen such frames load.
  Load(sixteen);
  EXPECT_EQ(image->Count(), 16);
  EXPECT_EQ(image->Width(), 4096);
}

TEST_F(GifTest, CountsBeyondTheLimitsAreRefused) {
  // Clear, one pixel of colour 1 and end: the shortest data for a 1 x 1 frame, so the counts are
  // tested without large pictures.
  const Bytes tiny = PackCodes(2, {{4, 3}, {1, 3}, {5, 3}});
  auto frames = [&](int Count) {
    GifWriter w;
    w.Header("GIF89a", 1, 1, 1, {0, 0xFFFFFF});
    for (int i = 0; i < Count; ++i) w.Image(0, 0, 1, 1, tiny);
    w.Trailer();
    return w.b;
  };
  auto commentLines = [&](int Count) {
    GifWriter w;
    w.Header("GIF89a", 1, 1, 1, {0, 0xFFFFFF});
    w.Image(0, 0, 1, 1, tiny);
    w.Comment(std::vector<std::string>(static_cast<size_t>(Count), "c"));
    w.Trailer();
    return w.b;
  };
  Load(frames(MaxGIFFrames));
  EXPECT_EQ(image->Count(), MaxGIFFrames);
  EXPECT_EQ(LoadError(frames(MaxGIFFrames + 1)), "Stream read error");
  // Each line and each block is one item: the trailing comment block and
  // its lines may be 2^18 items.
  Load(commentLines((1 << 18) - 1));
  EXPECT_EQ(image->Comment()->Count(), (1 << 18) - 1);
  EXPECT_EQ(LoadError(commentLines(1 << 18)), "Stream read error");
}

TEST_F(GifTest, DelaysLongerThan16BitsOfMillisecondsKeepTheLongest) {
  // The file counts hundredths of a second: 6553 * 10 = 65530 still fits 16 bits, while 6554 * 10
  // = 65540 does not and is held at 65535.
  for (auto [hundredths, ms] :
       {std::pair{100, 1000}, {6553, 65530}, {6554, 65535}, {65535, 65535}}) {
    GifWriter w;
    w.Header("GIF89a", 1, 1, 1, {0, 0xFFFFFF});
    w.Control(0, static_cast<uint16_t>(hundredths), 0);
    w.Image(0, 0, 1, 1, PackCodes(2, {{4, 3}, {1, 3}, {5, 3}}));
    w.Trailer();
    Load(w.b);
    EXPECT_EQ(image->Frames(0)->Delay(), ms) << hundredths;
  }
}

TEST_F(GifTest, ACodeAboveTheNextFreeOneMarksTheFrameCorrupted) {
  GifWriter w;
  w.Header("GIF89a", 4, 1, 1, {0, 0xFFFFFF});
  w.Image(0, 0, 4, 1, PackCodes(2, {{4, 3}, {1, 3}, {7, 3}, {1, 3}, {5, 3}}));
  w.Trailer();
  Load(w.b);
  EXPECT_TRUE(image->Frames(0)->Corrupted());
  // Only the pixel before the bad code is kept; the valid code 1 after it is not decoded, so the
  // rest stays 0.
  EXPECT_EQ(Indexes(image->Frames(0)->Bitmap()), Pixels({1, 0, 0, 0}));
  SetTolerateCorruptGIF(false);
  EXPECT_EQ(LoadError(w.b), "GIF encoded data is corrupt");
  EXPECT_EQ(image->Count(), 0);
}

TEST_F(GifTest, StoredLengthsMustFitTheData) {
  const Bytes file = Small();
  struct Case {
    const char* name;
    int32_t length;
    bool loads;
  } cases[] = {{"exact", int32_t(file.size()), true},
               {"one more", int32_t(file.size() + 1), false},
               {"huge", 0x7FFFFFFF, false},
               {"negative", -1, false},
               {"zero", 0, true}};
  for (const Case& c : cases) {
    Owned<TMemoryStream> s(Create<TMemoryStream>());
    // The stored form is a 32-bit length followed by that many bytes of GIF data.
    s->WriteBuffer(&c.length, 4);
    s->WriteBuffer(file.data(), static_cast<int>(file.size()));
    s->SetPosition(0);
    try {
      image->ReadData(s.get());
      EXPECT_TRUE(c.loads) << c.name;
      // A length of 0 is valid and means an image without frames, even though file data follows it
      // in the stream.
      EXPECT_EQ(image->Count(), c.length ? 1 : 0) << c.name;
      // Reading must stop right after the stated length, at 4 for an empty image, so that whatever
      // follows in the stream can still be read.
      EXPECT_EQ(s->Position(), 4 + c.length) << c.name;
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_FALSE(c.loads) << c.name;
      EXPECT_EQ(e.Message(), "Stream read error") << c.name;
    }
  }
  // WriteData writes what ReadData reads.
  Load(file);
  Owned<TMemoryStream> s(Create<TMemoryStream>());
  image->WriteData(s.get());
  s->SetPosition(0);
  Owned<TGIFImage> back(Create<TGIFImage>());
  back->ReadData(s.get());
  EXPECT_EQ(Indexes(back->Frames(0)->Bitmap()), Pixels({0, 1, 1, 0, 1, 0, 0, 1}));
}

// ---------------------------------------------------------------------------
// Damaged files

TEST_F(GifTest, DamagedCopiesLoadOrRaiseOneOfTheFormatsErrors) {
  // Three frames: the global table, a local table with an interlaced frame, a
  // comment, a transparent colour and the looping block.
  GifWriter w;
  w.Header("GIF89a", 20, 16, 2, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, 1);
  w.Loop(3);
  w.Control(1 | 1 << 2, 10, 2);
  w.Image(0, 0, 20, 16, Encode(20, 16, RandomPixels(320, 4, 1), 4));
  w.Comment({"made for the tests", "two lines"});
  w.Control(0, 20, 0);
  w.Image(2, 2, 16, 12, Encode(16, 12, RandomPixels(192, 16, 2), 4), 4, Palette(16), true);
  w.Image(4, 4, 8, 8, Encode(8, 8, RandomPixels(64, 2, 3), 1));
  w.Comment({"the end"});
  w.Trailer();
  const Bytes plain = w.b;
  // The undamaged file must load with all its parts first; otherwise errors in the loop could come
  // from the file and not from the damage.
  Load(plain);
  ASSERT_EQ(image->Count(), 3);
  ASSERT_FALSE(image->Corrupted());
  ASSERT_TRUE(image->Looping());
  ASSERT_EQ(image->Comment()->Count(), 1);
  // The same behind its stored-form length.
  const auto length = static_cast<uint32_t>(plain.size());
  Bytes stored{uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  stored.resize(4 + plain.size());
  std::copy(plain.begin(), plain.end(), stored.begin() + 4);
  // The length in front is a field to damage too, and it pushes the offset of each other field up
  // by 4.
  std::vector<std::pair<size_t, int>> storedFields{{0, 4}};
  for (auto [at, width] : w.fields) storedFields.push_back({at + 4, width});

  const std::set<std::string> errors{"Unknown GIF version",
                                     "GIF image encoding error",
                                     "GIF encoded data is corrupt",
                                     "GIF code size not in range 2 to 9",
                                     "Wrong number of colors; must be a power of 2",
                                     "No GIF Data to write",
                                     "Cannot change the Size of a GIF image",
                                     "Stream read error"};
  // A fixed seed makes each copy number stand for the same damage on every run, so the number in a
  // failure message is enough to reproduce it.
  std::mt19937 random(20261212);
  // n must not be 0, which is why the damage loop below stops once a cut has emptied the file.
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const uint32_t values[] = {0, 1, 255, 0xFFFF, 0xFFFFFFFF};
  int loaded = 0, refused = 0, corrupted = 0;
  for (int copy = 0; copy < 5000; ++copy) {
    const bool withLength = copy % 2 == 1;
    Bytes file = withLength ? stored : plain;
    const auto& fields = withLength ? storedFields : w.fields;
    const int damages = 1 + static_cast<int>(pick(3));
    for (int d = 0; d < damages && !file.empty(); ++d) {
      switch (pick(3)) {
        case 0:  // random bytes
          for (size_t n = 1 + pick(4); n > 0; --n) file[pick(file.size())] = uint8_t(random());
          break;
        case 1:  // cut
          // The new size is below the old one, so at least one byte goes and the file may end up
          // empty.
          file.resize(pick(file.size()));
          break;
        default: {  // a field set to a telling value
          auto [at, width] = fields[pick(fields.size())];
          const uint32_t v = values[pick(std::size(values))];
          // Writes the low bytes of v, so 0xFFFF in a one-byte field becomes 255. The check is
          // needed because an earlier cut may have removed the field.
          if (at + width <= file.size()) std::memcpy(&file[at], &v, width);
        }
      }
    }
    GuardedBytes guarded(file);
    TOwnedPtr<TCustomMemoryStream> stream = MakeOwned<TCustomMemoryStream>();
    stream->SetPointer(guarded.data(), static_cast<int64_t>(file.size()));
    try {
      if (withLength)
        image->ReadData(stream.get());
      else
        image->LoadFromStream(stream.get());
      ++loaded;
      if (image->Corrupted()) ++corrupted;
      if (image->Count() > 0) {
        ASSERT_EQ(image->FrameIndex(), 0) << "copy " << copy;
        TBitmap* first = image->Frames(0)->Bitmap();
        // A frame of a damaged file may have no bitmap, so its width is compared only when there
        // is one.
        if (first) {
          ASSERT_EQ(first->Width(), image->Width()) << "copy " << copy;
        }
      }
    } catch (const EInvalidGraphicOperation& e) {
      ++refused;
      const std::string m = e.Message();
      // The fixed text is 30 characters long, followed by the label as two hexadecimal digits,
      // hence 32 and the indexes 30 and 31.
      const bool extension = m.size() == 32 && m.rfind("Unrecognized extension block: ", 0) == 0 &&
                             std::isxdigit(static_cast<uint8_t>(m[30])) &&
                             std::isxdigit(static_cast<uint8_t>(m[31]));
      ASSERT_TRUE(errors.count(m) == 1 || extension) << "copy " << copy << ": " << m;
    } catch (const Exception& e) {
      // This handler must come after the more specific one. Any other kind of error means damaged
      // input got past the checks of the format, and ends the test.
      FAIL() << "copy " << copy << ": " << e.ClassName() << " " << e.Message();
    }
  }
  // Every outcome occurs: the damage is neither always fatal nor always harmless.
  EXPECT_GT(loaded, 500);
  EXPECT_GT(refused, 500);
  EXPECT_GT(corrupted, 100);
}

// ---------------------------------------------------------------------------
// Pictures, the clipboard, copies

TEST_F(GifTest, APictureLoadsAGifFileThroughTheRegistration) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // GetTempPathA returns the directory with its closing backslash, so the name can be appended
  // directly.
  const std::string name = std::string(dir) + "keyloom_gif_test.gif";
  const Bytes file = Small();
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written;
  WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
  CloseHandle(h);
  Owned<TPicture> picture(Create<TPicture>());
  picture->LoadFromFile(name);
  DeleteFileA(name.c_str());
  auto* gif = dynamic_cast<TGIFImage*>(picture->Graphic());
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(picture->Width(), 4);
  EXPECT_EQ(picture->Height(), 2);
  EXPECT_NE(GraphicFilter(&TGraphic::StaticClass()).find("CompuServe GIF Image (*.gif)|*.gif"),
            std::string::npos);
  // The shut-down takes the format out again.
  GIFImageUnit.Finalize();
  // The file has been deleted by now, so EInvalidGraphic shows that the extension was refused
  // before any attempt to open it.
  EXPECT_THROW(picture->LoadFromFile(name), EInvalidGraphic);
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(CF_GIF()));
  // Registers the format again, which TearDown expects when it shuts the unit down.
  GIFImageUnit.Initialize();
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_GIF()));
}

TEST_F(GifTest, TheClipboardHoldsTheGifDataWithItsLengthBesideThePlainBitmap) {
  Load(Small());
  Clipboard()->Assign(image);
  ASSERT_TRUE(Clipboard()->HasFormat(CF_GIF()));
  ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  Clipboard()->Open();
  HANDLE data = Clipboard()->GetAsHandle(CF_GIF());
  ASSERT_NE(data, nullptr);
  const auto* p = static_cast<const uint8_t*>(GlobalLock(data));
  int32_t length;
  std::memcpy(&length, p, 4);
  // Copied while the block is locked and the clipboard open, because the memory belongs to the
  // clipboard.
  const Bytes onClipboard(p + 4, p + 4 + length);
  GlobalUnlock(data);
  Clipboard()->Close();
  EXPECT_EQ(onClipboard, Save(image));

  Owned<TGIFImage> back(Create<TGIFImage>());
  Clipboard()->Open();
  back->LoadFromClipboardFormat(CF_GIF(), Clipboard()->GetAsHandle(CF_GIF()), nullptr);
  Clipboard()->Close();
  ASSERT_EQ(back->Count(), 1);
  EXPECT_EQ(back->FrameIndex(), 0);
  EXPECT_EQ(Colors(back->Frames(0)->Bitmap()), Colors(image->Frames(0)->Bitmap()));

  // A length the block cannot hold.
  HGLOBAL bad = GlobalAlloc(GMEM_MOVEABLE, 64);
  auto* q = static_cast<uint8_t*>(GlobalLock(bad));
  const int32_t tooLong = 1000;
  std::memcpy(q, &tooLong, 4);
  std::memcpy(q + 4, onClipboard.data(), std::min<size_t>(60, onClipboard.size()));
  GlobalUnlock(bad);
  Clipboard()->SetAsHandle(CF_GIF(), bad);
  try {
    back->LoadFromClipboardFormat(CF_GIF(), Clipboard()->GetAsHandle(CF_GIF()), nullptr);
    ADD_FAILURE() << "read beyond the block";
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  // Without GIF data a bitmap is read.
  Owned<TBitmap> bitmap(PaletteBitmap(3, 3, 4, Pixels(9, 4)));
  Clipboard()->Assign(bitmap.get());
  ASSERT_FALSE(Clipboard()->HasFormat(CF_GIF()));
  back->LoadFromClipboardFormat(CF_BITMAP, Clipboard()->GetAsHandle(CF_BITMAP), nullptr);
  EXPECT_EQ(back->Count(), 1);
  EXPECT_EQ(back->Width(), 3);
  // The clipboard is shared by the whole desktop session, so the test does not leave its data on
  // it.
  Clipboard()->Clear();
}

TEST_F(GifTest, CopiesShareTheirDataAndFrames) {
  Load(Small());
  image->Comment()->Add("note");
  Owned<TGIFImage> copy(Create<TGIFImage>());
  copy->Assign(image);
  EXPECT_TRUE(copy->Equals(image));
  EXPECT_EQ(copy->Frames(0)->EncodedData(), image->Frames(0)->EncodedData());
  EXPECT_EQ(Colors(copy->Frames(0)->Bitmap()), Colors(image->Frames(0)->Bitmap()));
  // A change of one is not seen by the other.
  copy->Comment()->Add("mine");
  EXPECT_FALSE(copy->Equals(image));
  EXPECT_EQ(image->Comment()->Count(), 1);
  // Loaded twice: equal pictures, but no shared data.
  Owned<TGIFImage> again(Create<TGIFImage>());
  Load(again.get(), Small());
  // Equals goes by shared data and not by pixels, which is why two loads of the same file differ.
  EXPECT_FALSE(again->Equals(image));

  // One frame, with the table of its image.
  Owned<TGIFImage> single(Create<TGIFImage>());
  single->Assign(image->Frames(0));
  EXPECT_EQ(single->Count(), 1);
  EXPECT_EQ(single->ColorTable(), image->ColorTable());
  EXPECT_EQ(Save(single.get()).size() > 0, true);
  // A frame of the image itself, or its bitmap.
  image->Assign(image->Frames(0));
  EXPECT_EQ(image->Count(), 1);
  image->Frames(0)->Assign(image->Frames(0)->Bitmap());
  image->Assign(image->Frames(0)->Bitmap());
  EXPECT_EQ(Colors(image->Frames(0)->Bitmap()), Colors(copy->Frames(0)->Bitmap()));

  // To a bitmap: the current frame; an empty image gives nothing.
  Owned<TBitmap> bitmap(Create<TBitmap>());
  bitmap->Assign(image);
  EXPECT_EQ(Colors(bitmap.get()), Colors(image->Frames(0)->Bitmap()));
  Owned<TGIFImage> empty(Create<TGIFImage>());
  bitmap->Assign(empty.get());
  // Still the width from the assignment before: an empty image leaves the bitmap as it was.
  EXPECT_EQ(bitmap->Width(), 4);
  Owned<TIcon> icon(Create<TIcon>());
  EXPECT_THROW(image->Assign(icon.get()), EConvertError);
  image->Assign(nullptr);
  EXPECT_TRUE(image->Empty());
  EXPECT_EQ(image->Width(), 0);
}

TEST_F(GifTest, AnAnimatedCursorBecomesOneFramePerStep) {
  Owned<TAnimatedCursorImage> cursor(Create<TAnimatedCursorImage>());
  // The rate of 12 sixtieths of a second is 200 milliseconds, which the delays below expect.
  const Bytes ani = AniFile({ani_test::Ico(ani_test::kRed), ani_test::Ico(ani_test::kBlue)}, 12);
  Owned<TMemoryStream> s(Create<TMemoryStream>());
  s->WriteBuffer(ani.data(), static_cast<int>(ani.size()));
  s->SetPosition(0);
  cursor->LoadFromStream(s.get());
  image->Assign(cursor.get());
  ASSERT_EQ(image->Count(), 2);
  EXPECT_EQ(image->BackgroundColor(), clWindow);
  EXPECT_EQ(image->Version(), gv89a);
  EXPECT_EQ(image->Frames(1)->Delay(), 200);  // 12 sixtieths
  EXPECT_EQ(image->Width(), 16);
  // The icons' see-through parts keep a colour of their own.
  EXPECT_EQ(image->Frames(0)->TransparentColor(), static_cast<TColor>(RGB(255, 0, 255)));
  EXPECT_EQ(image->Frames(0)->Bitmap()->Canvas()->Pixels(8, 8), clRed);
  const Bytes file = Save(image);
  Load(file);
  EXPECT_EQ(image->Count(), 2);
  EXPECT_EQ(image->Frames(1)->Bitmap()->Canvas()->Pixels(8, 8), clBlue);
  EXPECT_EQ(image->Frames(1)->Delay(), 200);
}

TEST_F(GifTest, DrawingLeavesTheTransparentColourOut) {
  GifWriter w;
  w.Header("GIF89a", 4, 1, 1, {0xFF0000, 0x00FF00});
  w.Control(1, 0, 1);
  w.Image(0, 0, 4, 1, Encode(4, 1, {0, 1, 1, 0}, 1));
  w.Trailer();
  Load(w.b);
  ASSERT_TRUE(image->Transparent());
  Owned<TBitmap> paper(Create<TBitmap>());
  paper->SetPixelFormat(pf24bit);
  paper->SetSize(8, 2);
  paper->Canvas()->Brush()->SetColor(clBlue);
  paper->Canvas()->FillRect(TRect(0, 0, 8, 2));
  paper->Canvas()->StretchDraw(TRect(0, 0, 8, 2), image);
  std::vector<TColor> row;
  for (int x = 0; x < 8; ++x) row.push_back(paper->Canvas()->Pixels(x, 1));
  // The picture is drawn at twice its width, so each of its pixels covers two: red, two
  // transparent ones showing the blue paper, red.
  EXPECT_EQ(row, std::vector<TColor>({clRed, clRed, clBlue, clBlue, clBlue, clBlue, clRed, clRed}));
  // Not transparent: drawn whole.
  image->SetTransparent(false);
  paper->Canvas()->StretchDraw(TRect(0, 0, 8, 2), image);
  // x = 3 falls on the second source pixel, which has the colour left out before and is now
  // painted over the blue.
  EXPECT_EQ(paper->Canvas()->Pixels(3, 1), clLime);
}

// Collects the stages in the order they arrive and counts the change events, for a test to examine
// after the load.
class TGifRecorder : public TObject {
  KL_CLASS(TGifRecorder, TObject)
 public:
  void Progress(TObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const AnsiString&) {
    stages.push_back(Stage);
  }
  void Changed(TObject*) { ++changes; }
  std::vector<TProgressStage> stages;
  int changes = 0;
};

TEST_F(GifTest, DeeperBitmapsAreReducedByTheUnitsMethodOrToGrey) {
  Owned<TBitmap> source(Create<TBitmap>());
  source->SetPixelFormat(pf24bit);
  source->SetSize(2, 1);
  source->Canvas()->SetPixels(0, 0, static_cast<TColor>(RGB(200, 40, 10)));
  source->Canvas()->SetPixels(1, 0, static_cast<TColor>(RGB(10, 40, 200)));
  // The levels are multiples of 0x33 = 51, and the nearest is taken: 200 becomes 204, 40 becomes
  // 51 and 10 becomes 0. For grey, (77 * 200 + 150 * 40 + 29 * 10) / 256 = 21690 / 256 gives 84,
  // and the second pixel 12570 / 256 gives 49, both rounded down.
  struct Case {
    const char* name;
    TReductionMethod method;
    bool grayscale;
    std::vector<TColor> expected;
  } cases[] = {
      {"histogram",
       rmHistogram,
       false,
       {static_cast<TColor>(RGB(200, 40, 10)), static_cast<TColor>(RGB(10, 40, 200))}},
      {"6 x 6 x 6 levels",
       rmTruncate216,
       false,
       {static_cast<TColor>(RGB(0xCC, 0x33, 0x00)), static_cast<TColor>(RGB(0x00, 0x33, 0xCC))}},
      // (77 r + 150 g + 29 b) / 256
      {"grey",
       rmHistogram,
       true,
       {static_cast<TColor>(RGB(84, 84, 84)), static_cast<TColor>(RGB(49, 49, 49))}},
  };
  // The method is a setting of the unit and not of an image. The last case selects the histogram
  // again, the method the test of exact reduction asks for.
  for (const Case& c : cases) {
    SetGIFReductionMethod(c.method);
    Owned<TGIFImage> gif(Create<TGIFImage>());
    gif->AddFrame(source.get());
    // Set after the frame was added, so it must still take effect when the image is saved.
    gif->Frames(0)->SetGrayscale(c.grayscale);
    Load(Save(gif.get()));
    EXPECT_EQ(Colors(image->Frames(0)->Bitmap()), c.expected) << c.name;
  }
}

class TGifAborter : public TObject {
  KL_CLASS(TGifAborter, TObject)
 public:
  void Progress(TObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const AnsiString&) {
    // Waits for psRunning so that the error strikes in the middle of the work and not before it
    // begins.
    if (Stage == psRunning) throw EAbort("stop");
  }
};

TEST_F(GifTest, AnEncodingAbortedFromItsProgressLeavesTheFrameReset) {
  Owned<TBitmap> bitmap(PaletteBitmap(8, 8, 4, RandomPixels(64, 16, 5)));
  image->AddFrame(bitmap.get());
  TGifAborter aborter;
  image->OnProgress = TProgressEvent(&aborter, &TGifAborter::Progress);
  Owned<TMemoryStream> s(Create<TMemoryStream>());
  EXPECT_THROW(image->SaveToStream(s.get()), EAbort);
  EXPECT_EQ(s->Size(), 0);
  ASSERT_EQ(image->Count(), 1);
  // The frame stays in the list but holds no half-finished data, so the image counts as empty
  // although Count is 1. Nothing has reached the stream either.
  EXPECT_TRUE(image->Empty());
  EXPECT_TRUE(image->Frames(0)->EncodedData().empty());
}

TEST_F(GifTest, ABitmapTakesTheFramesTransparentColour) {
  GifWriter w;
  w.Header("GIF89a", 4, 1, 1, {0xFF0000, 0x00FF00});
  w.Control(1, 0, 1);
  w.Image(0, 0, 4, 1, Encode(4, 1, {0, 1, 1, 0}, 1));
  w.Trailer();
  Load(w.b);
  Owned<TBitmap> bitmap(Create<TBitmap>());
  bitmap->Assign(image);
  EXPECT_EQ(bitmap->Width(), 4);
  // Index 1 of the table is pure green, which is clLime; the red pixel below shows that the
  // picture itself came across too.
  EXPECT_EQ(bitmap->TransparentColor(), clLime);
  EXPECT_EQ(bitmap->Canvas()->Pixels(0, 0), clRed);
}

TEST_F(GifTest, LoadingReportsProgressAndChanges) {
  TGifRecorder recorder;
  image->OnProgress = TProgressEvent(&recorder, &TGifRecorder::Progress);
  image->OnChange = TNotifyEvent(&recorder, &TGifRecorder::Changed);
  Load(Small());
  // Stops here if fewer than two stages came, since front and back need a list that is not empty.
  ASSERT_GE(recorder.stages.size(), 2u);
  EXPECT_EQ(recorder.stages.front(), psStarting);
  EXPECT_EQ(recorder.stages.back(), psEnding);
  // One load must report a single change, however many steps it takes inside.
  EXPECT_EQ(recorder.changes, 1);
}

}  // namespace gifimage_test
