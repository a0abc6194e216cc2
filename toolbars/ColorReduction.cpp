/*
 * Turns 24-bit pixels into 8-bit palette indexes in place and writes bitmaps as BMP images.
 * ConvertBitmapFormat either saves the bitmap as it is, lets the system convert it to 1 or 4 bits,
 * or fetches 24-bit pixels and hands them to ReducePixels, which picks one reducer. The histogram
 * and median cut first scan the pixels to build a palette, while the others use fixed palettes;
 * all of them end in MapPixels, which overwrites the buffer. Any statistics must therefore be
 * gathered before that last step.
 */
#include "ColorReduction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "BitmapHelpers.h"

namespace {

// A negative biHeight marks rows stored top-down; the row count is its absolute value.
int PixelHeight(const BITMAPINFOHEADER& Header) { return std::abs(Header.biHeight); }

// Calls Index(red, green, blue, row from the bottom, column) for every pixel
// in storage order and stores its answer as the pixel's 8-bit index. Rows
// are done first to last, so each index is written to a byte that no later
// pixel still has to be read from (an 8-bit row is never longer than a
// 24-bit one).
template <class F>
void MapPixels(const BITMAPINFOHEADER& Header, uint8_t* Pixels, F Index) {
  const int width = Header.biWidth, height = PixelHeight(Header);
  // A width of 5 gives 16 bytes in and 8 out, so row 1 is read from byte 16 and written to bytes 8
  // to 12, which row 0 has finished with.
  const int64_t in = DibRowBytes(width, 24), out = DibRowBytes(width, 8);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = Pixels + y * in;
    uint8_t* dst = Pixels + y * out;
    // In a top-down picture of 3 rows, the first stored row is number 2 from the bottom.
    const int fromBottom = Header.biHeight > 0 ? y : height - 1 - y;
    for (int x = 0; x < width; ++x)
      dst[x] = Index(src[3 * x + 2], src[3 * x + 1], src[3 * x], fromBottom, x);
    // Clears the padding, which would otherwise keep leftover colour bytes and carry them into the
    // file.
    for (int64_t x = width; x < out; ++x) dst[x] = 0;
  }
}

// Visits every pixel's red, green and blue without changing anything.
template <class F>
void ForEachPixel(const BITMAPINFOHEADER& Header, const uint8_t* Pixels, F Visit) {
  const int width = Header.biWidth, height = PixelHeight(Header);
  const int64_t in = DibRowBytes(width, 24);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = Pixels + y * in;
    for (int x = 0; x < width; ++x) Visit(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
  }
}

constexpr RGBQUAD Rgb(int R, int G, int B) {
  // RGBQUAD stores blue first, so the arguments are turned round here; callers keep them within 0
  // to 255.
  return RGBQUAD{static_cast<BYTE>(B), static_cast<BYTE>(G), static_cast<BYTE>(R), 0};
}

// ---------------------------------------------------------------------------
// Histogram

constexpr int kHashSlots = 5191;
// Well below the slot count, so free slots remain and the probing in Find comes to an end.
constexpr int kMaxColors = 2049;

struct THistogramSlot {
  bool used = false;
  uint8_t r = 0, g = 0, b = 0;
  int64_t count = 0;
  // -1 means no entry yet; HistogramReduce tells chosen and unchosen colours apart by it.
  int index = -1;  // palette entry
};

class THistogram {
 public:
  THistogram() : slots_(kHashSlots) {}

  // The slot of the colour, or of the empty slot where it belongs.
  THistogramSlot& Find(int R, int G, int B) {
    // Linear probing that wraps at the end of the table. Black and pure red (255, 0, 0) both hash
    // to 0, so the one that comes second lands in slot 1 if that is free. Colours must be masked
    // before the call, since the slots hold masked values.
    int h = ColorHash(R, G, B);
    for (;;) {
      THistogramSlot& s = slots_[h];
      if (!s.used || (s.r == R && s.g == G && s.b == B)) return s;
      h = (h + 1) % kHashSlots;
    }
  }
  // Counts every pixel's colour under the masks; false when the picture has
  // more masked colours than the table holds.
  bool Count(const BITMAPINFOHEADER& Header, const uint8_t* Pixels) {
    // Starts afresh because the masks may have changed since the last pass, and colours that were
    // distinct may now be one.
    std::fill(slots_.begin(), slots_.end(), THistogramSlot());
    used_ = 0;
    bool fits = true;
    ForEachPixel(Header, Pixels, [&](int R, int G, int B) {
      // ForEachPixel can't be stopped early, so the remaining pixels are skipped here.
      if (!fits) return;
      THistogramSlot& s = Find(R & mask_[0], G & mask_[1], B & mask_[2]);
      if (!s.used) {
        // Reached just for a new colour: a full table still counts the colours it has, and the
        // 2050th distinct one fails.
        if (used_ == kMaxColors) {
          fits = false;
          return;
        }
        s.used = true;
        s.r = static_cast<uint8_t>(R & mask_[0]);
        s.g = static_cast<uint8_t>(G & mask_[1]);
        s.b = static_cast<uint8_t>(B & mask_[2]);
        ++used_;
      }
      ++s.count;
    });
    return fits;
  }
  // Blue loses its lowest remaining bit first, then red, then green, then blue again...
  void DropBit() {
    // Starting from 255 in all three, blue drops to 254, then red, then green, and then all are
    // equal again. ANDing with the value less one clears the lowest set bit: 255 to 254, then 252.
    int channel = mask_[0] < mask_[1] ? 1 : mask_[2] < mask_[0] ? 0 : 2;
    mask_[channel] &= mask_[channel] - 1;
  }
  const std::array<int, 3>& Masks() const { return mask_; }
  std::vector<THistogramSlot>& Slots() { return slots_; }
  int Used() const { return used_; }

 private:
  std::vector<THistogramSlot> slots_;
  std::array<int, 3> mask_{255, 255, 255};
  int used_ = 0;
};

// ---------------------------------------------------------------------------
// Median cut

int CubeOf(int R, int G, int B) { return (R >> 4) << 8 | (G >> 4) << 4 | (B >> 4); }
// Colour (200, 100, 50) has the 4-bit values 12, 6 and 3 and so lies in cube 0xC63; channel 1 of
// that is 6.
int CubeChannel(int Cube, int Channel) { return (Cube >> (8 - 4 * Channel)) & 15; }

// Orders cubes by one channel; cubes equal on it keep their order.
void SortCubes(std::vector<uint16_t>& Cubes, int Channel) {
  std::stable_sort(Cubes.begin(), Cubes.end(), [&](uint16_t a, uint16_t b) {
    return CubeChannel(a, Channel) < CubeChannel(b, Channel);
  });
}

// ---------------------------------------------------------------------------
// BMP file images

#pragma pack(push, 1)
struct TBmpInfo {
  // The colour table must follow the header directly, because SystemPixels passes this struct to
  // GetDIBits as a BITMAPINFO.
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};
#pragma pack(pop)

BITMAPINFOHEADER InfoHeader(int Width, int Height, int Bits) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = Width;
  // A positive height means bottom-up rows.
  h.biHeight = Height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(Bits);
  h.biCompression = BI_RGB;
  // SystemPixels sizes its buffer by this and WriteBmp its output: 5 x 3 pixels take 48 bytes at
  // 24 bits and 24 bytes at 8 bits.
  h.biSizeImage = static_cast<DWORD>(DibRowBytes(Width, Bits) * Height);
  return h;
}

void WriteBmp(TStream* Stream, const BITMAPINFOHEADER& Header, const RGBQUAD* Colors,
              int ColorCount, const uint8_t* Bits) {
  const DWORD colorBytes = static_cast<DWORD>(ColorCount) * sizeof(RGBQUAD);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;  // "BM"
  // With 256 colours the pixels start at 14 + 40 + 1024 = 1078. The header leaves biClrUsed at 0,
  // which stands for a full table, so ColorCount has to be 2 to the power of the bit count.
  fh.bfOffBits = sizeof fh + sizeof Header + colorBytes;
  fh.bfSize = fh.bfOffBits + Header.biSizeImage;
  Stream->WriteBuffer(&fh, sizeof fh);
  Stream->WriteBuffer(&Header, sizeof Header);
  Stream->WriteBuffer(Colors, static_cast<int>(colorBytes));
  // Bits may be longer than this: after an in-place reduction the buffer still has its 24-bit
  // size, with the indexes at its front.
  Stream->WriteBuffer(Bits, static_cast<int>(Header.biSizeImage));
}

// The bitmap's pixels in Bits bits per pixel as the system converts them,
// with the palette (when there is one) selected in the context.
std::vector<uint8_t> SystemPixels(HBITMAP Handle, HPALETTE Palette, TBmpInfo& Info) {
  const BITMAPINFOHEADER want = Info.header;
  std::vector<uint8_t> bits(want.biSizeImage);
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE oldPalette = nullptr;
  if (Palette) {
    oldPalette = SelectPalette(dc, Palette, FALSE);
    RealizePalette(dc);
  }
  int lines = GetDIBits(dc, Handle, 0, static_cast<UINT>(want.biHeight), bits.data(),
                        reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS);
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  DeleteDC(dc);
  // An empty vector is the one sign of failure, given also when fewer lines than asked for were
  // converted.
  if (lines != want.biHeight || Info.header.biBitCount != want.biBitCount) bits.clear();
  // The system may have filled in sizes of its own: the file keeps ours.
  Info.header = want;
  return bits;
}

}  // namespace

// ---------------------------------------------------------------------------

int HistogramReduce(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette,
                    int Wanted) {
  // Repeats the count with coarser masks until the colours fit. Thirteen dropped bits leave 11 of
  // 24, at most 2048 colours, so the loop ends by then.
  Wanted = std::clamp(Wanted, 1, 256);
  THistogram histogram;
  while (!histogram.Count(Header, Pixels)) histogram.DropBit();
  std::vector<THistogramSlot>& slots = histogram.Slots();

  // The most frequent colours, in order; the first slot wins a tie.
  const int chosen = std::min(Wanted, histogram.Used());
  // Each round scans all slots for the largest count without an entry. As chosen never exceeds the
  // colours in use, best is not null.
  for (int i = 0; i < chosen; ++i) {
    THistogramSlot* best = nullptr;
    for (THistogramSlot& s : slots)
      if (s.used && s.index < 0 && (!best || s.count > best->count)) best = &s;
    // These are masked colours: once blue has lost a bit, 255 is stored as 254.
    Palette[i] = Rgb(best->r, best->g, best->b);
    best->index = i;
    best->count = 0;
  }
  for (int i = chosen; i < 256; ++i) Palette[i] = Rgb(128, 128, 128);
  // Every other colour goes to its nearest chosen entry.
  for (THistogramSlot& s : slots) {
    if (!s.used || s.index >= 0) continue;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < chosen; ++i) {
      int dr = s.r - Palette[i].rgbRed, dg = s.g - Palette[i].rgbGreen,
          db = s.b - Palette[i].rgbBlue;
      int64_t d = dr * dr + dg * dg + db * db;
      // The strict comparison gives a tie to the lower index, which is the more frequent colour.
      if (d < bestDistance) {
        bestDistance = d;
        s.index = i;
      }
    }
  }
  // The masks of the last, successful count; with others Find could return an empty slot, whose
  // index is -1.
  const std::array<int, 3> mask = histogram.Masks();
  MapPixels(Header, Pixels, [&](int R, int G, int B, int, int) {
    return static_cast<uint8_t>(histogram.Find(R & mask[0], G & mask[1], B & mask[2]).index);
  });
  return chosen;
}

// Repeatedly halves the box with the widest channel by pixel count. Cubes move between boxes but
// are not lost, and a box's Pixels must equal the sum over its cubes for the halving to work.
void SplitBoxes(std::vector<TColorBox>& Boxes, const std::vector<int64_t>& CubePixels, int Count) {
  while (static_cast<int>(Boxes.size()) < Count) {
    // Starting at -1 lets a box of range 0 still be split. On equal ranges the earlier box wins,
    // then red before green before blue.
    int best = -1, channel = 0, range = -1;
    for (int i = 0; i < static_cast<int>(Boxes.size()); ++i) {
      if (Boxes[i].Cubes.size() < 2) continue;
      for (int c = 0; c < 3; ++c)
        if (Boxes[i].High[c] - Boxes[i].Low[c] > range) {
          best = i;
          channel = c;
          range = Boxes[i].High[c] - Boxes[i].Low[c];
        }
    }
    if (best < 0) return;
    TColorBox& box = Boxes[best];
    SortCubes(box.Cubes, channel);
    const size_t n = box.Cubes.size();
    // Both parts get at least one cube: kept starts at 1 and stops at n - 1. Counts 2, 2, 3, 1
    // split after the second cube, since 2 * (2 + 2) <= 8 but 2 * (4 + 3) is more.
    size_t kept = 1;
    int64_t running = CubePixels[box.Cubes[0]];
    while (kept < n - 1 && 2 * (running + CubePixels[box.Cubes[kept]]) <= box.Pixels)
      running += CubePixels[box.Cubes[kept++]];
    TColorBox part;
    part.Cubes.assign(box.Cubes.begin() + static_cast<ptrdiff_t>(kept), box.Cubes.end());
    for (uint16_t c : part.Cubes) part.Pixels += CubePixels[c];
    part.Low = box.Low;
    part.High = box.High;
    // The bounds shrink to the cubes at the cut: if the lower part ends at 6 and the upper starts
    // at 9, a range of 0 to 255 becomes 0 to 96 and 144 to 255.
    part.Low[channel] = CubeChannel(part.Cubes.front(), channel) * 16;
    box.Cubes.resize(kept);
    box.Pixels = running;
    box.High[channel] = CubeChannel(box.Cubes.back(), channel) * 16;
    // Must come last, because growing the vector may move its elements and leave the reference box
    // dangling.
    Boxes.push_back(std::move(part));
  }
}

RGBQUAD BoxColor(const TColorBox& Box) {
  const int64_t n = static_cast<int64_t>(Box.Cubes.size());
  // A picture without pixels leaves one box with no cubes; this avoids dividing by zero.
  if (n == 0) return Rgb(0, 0, 0);
  std::array<int64_t, 3> sum{0, 0, 0};
  for (uint16_t c : Box.Cubes)
    for (int ch = 0; ch < 3; ++ch) sum[ch] += CubeChannel(c, ch);
  std::array<int, 3> v{};
  // Cubes weigh the same however many pixels they hold. Values 12 and 13 give (25 * 16 + 15) / 2 =
  // 207.
  for (int ch = 0; ch < 3; ++ch) v[ch] = static_cast<int>((sum[ch] * 16 + 15) / n);
  // Without this a box of just the darkest cube would come out as (15, 15, 15) instead of black.
  if (v[0] <= 16 && v[1] <= 16 && v[2] <= 16) return Rgb(0, 0, 0);
  return Rgb(v[0], v[1], v[2]);
}

// Counts pixels per 4-bit-per-channel cube, splits one box of all occupied cubes, and maps each
// pixel through its cube's box. Fewer colours than Count result when fewer cubes are occupied.
int QuantizeMedianCut(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette,
                      int Count) {
  Count = std::clamp(Count, 1, 256);
  std::vector<int64_t> cubePixels(4096, 0);
  ForEachPixel(Header, Pixels, [&](int R, int G, int B) { ++cubePixels[CubeOf(R, G, B)]; });
  std::vector<TColorBox> boxes(1);
  for (int c = 0; c < 4096; ++c)
    if (cubePixels[c]) {
      boxes[0].Cubes.push_back(static_cast<uint16_t>(c));
      boxes[0].Pixels += cubePixels[c];
    }
  SplitBoxes(boxes, cubePixels, Count);
  std::vector<uint8_t> boxOf(4096, 0);
  for (size_t i = 0; i < boxes.size(); ++i) {
    Palette[i] = BoxColor(boxes[i]);
    // A byte is enough, as Count is clamped to 256 and so the last box number is 255.
    for (uint16_t c : boxes[i].Cubes) boxOf[c] = static_cast<uint8_t>(i);
  }
  for (size_t i = boxes.size(); i < 256; ++i) Palette[i] = Rgb(0, 0, 0);
  MapPixels(Header, Pixels, [&](int R, int G, int B, int, int) { return boxOf[CubeOf(R, G, B)]; });
  return static_cast<int>(boxes.size());
}

// Index is red * 32 + green * 4 + blue, 32 being 8 greens times 4 blues. (200, 100, 50) has the
// nearest levels 5, 3 and 1, giving 173, the colour (213, 109, 85). The last 32 entries stay
// black.
int TruncateTo224(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette) {
  Palette.fill(Rgb(0, 0, 0));
  for (int r = 0; r < 7; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b)
        Palette[r * 32 + g * 4 + b] = Rgb(Levels7[r], Levels8[g], Levels4[b]);
  const TLevelTables& t = LevelTables;
  MapPixels(Header, Pixels, [&](int R, int G, int B, int, int) {
    return static_cast<uint8_t>(t.Nearest7[R] * 32 + t.Nearest8[G] * 4 + t.Nearest4[B]);
  });
  return 224;
}

// Same scheme with six levels per channel: (200, 100, 50) gives 4 * 36 + 2 * 6 + 1 = 157, the
// colour (204, 102, 51). The last 40 entries stay black.
int TruncateTo216(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette) {
  Palette.fill(Rgb(0, 0, 0));
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        Palette[r * 36 + g * 6 + b] = Rgb(Levels6[r], Levels6[g], Levels6[b]);
  const TLevelTables& t = LevelTables;
  MapPixels(Header, Pixels, [&](int R, int G, int B, int, int) {
    return static_cast<uint8_t>(t.Nearest6[R] * 36 + t.Nearest6[G] * 6 + t.Nearest6[B]);
  });
  return 216;
}

int GrayReduce(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette) {
  for (int i = 0; i < 256; ++i) Palette[i] = Rgb(i, i, i);
  MapPixels(Header, Pixels, [](int R, int G, int B, int, int) {
    // The weights add up to 256, so white stays 255 and the result fits a byte. (200, 100, 50)
    // gives 31850 / 256 = 124.
    return static_cast<uint8_t>((77 * R + 150 * G + 29 * B) / 256);
  });
  return 256;
}

// Keeps one channel per pixel, in diagonal stripes, so three neighbours in a row together carry
// red, green and blue. (200, 100, 50) becomes 50, 89 or 140, depending on its place.
int TripleReduce(const BITMAPINFOHEADER& Header, uint8_t* Pixels, TPalette256& Palette) {
  Palette.fill(Rgb(0, 0, 0));
  for (int i = 0; i < 64; ++i) {
    Palette[i] = Rgb(4 * i, 0, 0);
    Palette[64 + i] = Rgb(0, 4 * i, 0);
    Palette[128 + i] = Rgb(0, 0, 4 * i);
  }
  MapPixels(Header, Pixels, [](int R, int G, int B, int Row, int Column) {
    // Row counts from the bottom, so the pattern is the same for both storage orders.
    switch ((Row + Column) % 3) {
      case 0:
        return static_cast<uint8_t>(R / 4);
      case 1:
        return static_cast<uint8_t>(64 + G / 4);
      default:
        return static_cast<uint8_t>(128 + B / 4);
    }
  });
  return 192;
}

int ReducePixels(TReductionMethod Method, const BITMAPINFOHEADER& Header, uint8_t* Pixels,
                 TPalette256& Palette, int Wanted) {
  switch (Method) {
    case rmHistogram:
      return HistogramReduce(Header, Pixels, Palette, Wanted);
    case rmMedianCut:
      // Wanted matters to the histogram alone; the median cut runs with 256 here.
      return QuantizeMedianCut(Header, Pixels, Palette, 256);
    case rmTruncate224:
      return TruncateTo224(Header, Pixels, Palette);
    case rmTruncate216:
      return TruncateTo216(Header, Pixels, Palette);
    case rmTripleReduce:
      return TripleReduce(Header, Pixels, Palette);
    case rmGrayscale:
      return GrayReduce(Header, Pixels, Palette);
  }
  // Reached by a value outside the enum. The call does not return, so no result is needed.
  ShowNotImplemented();
}

// ---------------------------------------------------------------------------

TMemoryStream* ConvertBitmapFormat(TBitmap* Bitmap, TPixelFormat PixelFormat,
                                   TReductionMethod Method) {
  if (!Bitmap || Bitmap->Empty()) throw EInvalidGraphic(SInvalidBitmap);
  // The palette first: making it lets go of the canvas's context.
  HPALETTE palette = Bitmap->Palette();
  HBITMAP handle = Bitmap->Handle();
  if (!handle) throw EInvalidGraphic(SInvalidBitmap);
  const int width = Bitmap->Width(), height = Bitmap->Height();
  // Owned until the release at the end, so an exception on the way frees the stream.
  TOwnedPtr<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  // Greyscale is left out of the shortcut, so an 8-bit bitmap is still turned grey.
  if (Bitmap->PixelFormat() == PixelFormat && Method != rmGrayscale) {
    Bitmap->SaveToStream(stream.get());
  } else if (PixelFormat == pf1bit || PixelFormat == pf4bit) {
    const int bits = PixelFormat == pf1bit ? 1 : 4;
    TBmpInfo info{};
    info.header = InfoHeader(width, height, bits);
    std::vector<uint8_t> pixels = SystemPixels(handle, palette, info);
    if (pixels.empty()) GDIError();
    WriteBmp(stream.get(), info.header, info.colors, 1 << bits, pixels.data());
  } else if (PixelFormat == pf8bit) {
    TBmpInfo info{};
    // The reducers read 3-byte pixels, so the system first expands the bitmap to 24 bits whatever
    // its own format.
    info.header = InfoHeader(width, height, 24);
    std::vector<uint8_t> pixels = SystemPixels(handle, nullptr, info);
    if (pixels.empty()) ShowNotImplemented();
    TPalette256 colors{};
    ReducePixels(Method, info.header, pixels.data(), colors, 256);
    // A new header, since the reducers shorten the rows but leave the one they are given
    // unchanged.
    BITMAPINFOHEADER header = InfoHeader(width, height, 8);
    WriteBmp(stream.get(), header, colors.data(), 256, pixels.data());
  } else {
    ShowNotImplemented();
  }
  stream->SetPosition(0);
  return stream.release();
}

// The limits are inclusive: 16 gives pf4bit and 17 gives pf8bit.
TPixelFormat PixelFormatOfColors(int Colors) {
  if (Colors <= 2) return pf1bit;
  if (Colors <= 16) return pf4bit;
  if (Colors <= 256) return pf8bit;
  return pf24bit;
}

// More than 256 colours asks for pf24bit, which ends in ShowNotImplemented unless the bitmap
// already has that format.
TMemoryStream* PixelFormatForColors(TBitmap* Bitmap, int Colors) {
  return ConvertBitmapFormat(Bitmap, PixelFormatOfColors(Colors), DefaultReductionMethod);
}

int PixelFormatColors(TPixelFormat PixelFormat) {
  switch (PixelFormat) {
    case pf1bit:
      return 2;
    case pf4bit:
      return 16;
    case pf8bit:
      return 256;
    default:
      // Zero tells the caller that the format has no palette size here.
      return 0;
  }
}

void ReduceToColors(TBitmap* Bitmap, int Colors) {
  // The new image is complete before the bitmap is loaded from it, so a failed conversion leaves
  // the bitmap's image as it was.
  TOwnedPtr<TMemoryStream> stream(PixelFormatForColors(Bitmap, Colors));
  Bitmap->LoadFromStream(stream.get());
}
