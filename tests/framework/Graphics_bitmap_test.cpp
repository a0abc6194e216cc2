/*
 * These tests check bitmaps pixel by pixel: creation and resizing, the BMP file format in both
 * directions, transparency and masks, scan lines, format conversion, and brushes made from
 * bitmaps. Most start from MakeBitmap, which gives a white image with a few marked pixels, then
 * change it and read the marks back through the canvas. Drawing is checked on a DibSurface filled
 * with a background colour, so that an untouched pixel can be told from a painted one. Small files
 * are built by hand where the writer under test would not produce the variant wanted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "GraphicsSurface.h"
#include "ScratchFolder.h"

namespace {

// A bitmap of the size and format, white, with the listed pixels set.
struct Px {
  int x, y;
  TColor c;
};
std::unique_ptr<TBitmap> MakeBitmap(int w, int h, TPixelFormat pf, std::initializer_list<Px> px) {
  auto b = std::make_unique<TBitmap>();
  // The format comes before the size, so the image is created in it and no conversion takes place.
  // The pixels need an image to land in and come last.
  b->SetPixelFormat(pf);
  b->SetSize(w, h);
  for (const Px& p : px) b->Canvas()->SetPixels(p.x, p.y, p.c);
  return b;
}

class BitmapChangeCounter : public TObject {
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

TEST(Bitmap, NewBitmapsAreEmptyDeviceBitmapsAndSizesMakeWhiteImages) {
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  EXPECT_EQ(b.HandleType(), bmDDB);
  // A width alone gives 10 by 0, which still counts as empty; the image exists once both sides are
  // above zero.
  b.SetWidth(10);
  EXPECT_TRUE(b.Empty());
  b.SetHeight(5);
  EXPECT_FALSE(b.Empty());
  EXPECT_EQ(b.Canvas()->Pixels(9, 4), clWhite);
  b.Canvas()->SetPixels(1, 1, clRed);
  b.SetSize(20, 20);  // keeps what still fits
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(19, 19), clWhite);
  BITMAP info{};
  // GetObject returns the number of bytes it filled in, so a full structure shows that the handle
  // is a real bitmap.
  ASSERT_EQ(GetObjectA(b.Handle(), sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 20);
  EXPECT_EQ(info.bmHeight, 20);
  b.SetSize(0, 0);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Handle(), nullptr);
}

TEST(Bitmap, DrawingOnTheCanvasAndResizingFireOnChange) {
  TBitmap b;
  BitmapChangeCounter changes;
  b.OnChange = TNotifyEvent(&changes, &BitmapChangeCounter::Changed);
  b.SetSize(4, 4);
  EXPECT_EQ(changes.count, 1);
  b.Canvas()->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(changes.count, 2);
  // Setting the size it already has is no change, so the count stays at 2.
  b.SetSize(4, 4);
  EXPECT_EQ(changes.count, 2);
}

TEST(Bitmap, SaveToStreamWritesBmpBytesAndLoadGivesTheSamePixels) {
  struct Case {
    TPixelFormat pf;
    // The format after loading differs from the saved one only for pfDevice, which is written with
    // 24 bits. The 15-bit format takes 16 bits per pixel in the file.
    TPixelFormat loaded;
    int bits;
    TColor a, b;
  } cases[] = {
      {pf1bit, pf1bit, 1, clBlack, clWhite},      {pf4bit, pf4bit, 4, clRed, clNavy},
      {pf8bit, pf8bit, 8, clOlive, clTeal},       {pf15bit, pf15bit, 16, clRed, clBlue},
      {pf16bit, pf16bit, 16, clLime, clBlue},     {pf24bit, pf24bit, 24, 0x123456, 0xABCDEF},
      {pf32bit, pf32bit, 32, 0x123456, 0xABCDEF}, {pfDevice, pf24bit, 24, 0x123456, 0xABCDEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // The marks sit in opposite corners and in the middle, so flipped rows or a wrong row length
    // would move them.
    auto b = MakeBitmap(7, 5, c.pf, {{0, 0, c.a}, {6, 4, c.b}, {3, 2, c.a}});
    TMemoryStream s;
    b->SaveToStream(&s);
    const BYTE* p = static_cast<const BYTE*>(s.Memory());
    // 54 bytes are the two headers, 14 for the file and 40 for the picture; palette and pixels
    // come on top.
    ASSERT_GT(s.Size(), 54);
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    std::memcpy(&fh, p, sizeof fh);
    std::memcpy(&ih, p + sizeof fh, sizeof ih);
    // The bytes "BM" read as a little-endian word.
    EXPECT_EQ(fh.bfType, 0x4D42);
    EXPECT_EQ(fh.bfSize, s.Size());
    EXPECT_EQ(ih.biSize, 40u);
    EXPECT_EQ(ih.biWidth, 7);
    EXPECT_EQ(ih.biHeight, 5);
    EXPECT_EQ(ih.biBitCount, c.bits);
    // Rows are padded to whole 32-bit units. At 24 bits, 7 pixels are 168 bits: (168 + 31) / 32 is
    // 6 units or 24 bytes, and 5 rows make 120. At 1 bit a row still takes 4 bytes.
    int stride = ((7 * c.bits + 31) / 32) * 4;
    EXPECT_EQ(fh.bfSize - fh.bfOffBits, static_cast<DWORD>(stride * 5));

    s.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(&s);
    // Loading reads exactly what saving wrote and leaves nothing behind.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(loaded.Width(), 7);
    EXPECT_EQ(loaded.Height(), 5);
    EXPECT_EQ(loaded.PixelFormat(), c.loaded);
    // The comparison is with the source bitmap and not with the listed colours, so it covers the
    // white pixels too.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(loaded.Canvas()->Pixels(x, y), b->Canvas()->Pixels(x, y)) << x << "," << y;
  }
}

TEST(Bitmap, SavedFileOpensWithThePlatformLoader) {
  ScratchFolder dir;
  auto b = MakeBitmap(9, 6, pf24bit, {{0, 0, clRed}, {8, 5, clBlue}});
  b->SaveToFile(dir / "x.bmp");
  // The system's own loader reads the file, so a mistake shared by SaveToFile and LoadFromFile
  // would still show.
  HBITMAP h = static_cast<HBITMAP>(LoadImageA(nullptr, (dir / "x.bmp").c_str(), IMAGE_BITMAP, 0, 0,
                                              LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(h, nullptr);
  TBitmap other;
  other.SetHandle(h);
  EXPECT_EQ(other.Width(), 9);
  EXPECT_EQ(other.HandleType(), bmDIB);
  EXPECT_EQ(other.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(other.Canvas()->Pixels(8, 5), clBlue);
  TBitmap again;
  again.LoadFromFile(dir / "x.bmp");
  EXPECT_EQ(again.Canvas()->Pixels(8, 5), clBlue);
}

TEST(Bitmap, TopDownAndCoreHeaderFilesLoad) {
  // 2 x 2, 24 bits, rows top-down: red, green / blue, white.
  std::vector<BYTE> file(14 + 40 + 16);
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(file.size()), 0, 0, 54};
  // The negative height marks the rows as stored from the top down. The pixels start at 14 + 40 =
  // 54, as the file header says.
  BITMAPINFOHEADER ih{40, 2, -2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
  std::memcpy(file.data(), &fh, 14);
  std::memcpy(file.data() + 14, &ih, 40);
  // Pixels are stored blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes, and two zero
  // bytes pad the row to 8.
  const BYTE rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  std::memcpy(file.data() + 54, rows, 16);
  TMemoryStream s;
  s.WriteBuffer(file.data(), static_cast<int>(file.size()));
  s.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(&s);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clLime);
  EXPECT_EQ(b.Canvas()->Pixels(0, 1), clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clWhite);

  // The same picture with the old core header, 1 bit, bottom-up.
  std::vector<BYTE> core(14 + 12 + 6 + 8);
  // The pixels start at 32: 14 for the file header, 12 for the core header and 6 for two palette
  // colours of three bytes.
  BITMAPFILEHEADER cf{0x4D42, static_cast<DWORD>(core.size()), 0, 0, 32};
  BITMAPCOREHEADER ch{12, 2, 2, 1, 1};
  std::memcpy(core.data(), &cf, 14);
  std::memcpy(core.data() + 14, &ch, 12);
  const BYTE colors[6] = {0, 0, 0, 255, 255, 255};
  std::memcpy(core.data() + 26, colors, 6);
  // The highest bit is the leftmost pixel and picks a palette entry, 0 for black and 1 for white:
  // 0x80 starts with the bits 1, 0. Each row takes 4 bytes, so the next begins at 36.
  core[32] = 0x80;  // bottom row: white, black
  core[36] = 0x40;  // top row: black, white
  TMemoryStream cs;
  cs.WriteBuffer(core.data(), static_cast<int>(core.size()));
  cs.SetPosition(0);
  // The bitmap still holds the 24-bit picture; loading replaces both its format and its pixels.
  b.LoadFromStream(&cs);
  EXPECT_EQ(b.PixelFormat(), pf1bit);
  EXPECT_TRUE(b.Monochrome());
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clWhite);
  EXPECT_EQ(b.Canvas()->Pixels(0, 1), clWhite);
}

TEST(Bitmap, InvalidStreamsRaiseAndEmptyStreamsEmpty) {
  auto b = MakeBitmap(4, 4, pf24bit, {});
  TMemoryStream good;
  b->SaveToStream(&good);
  std::vector<BYTE> bytes(static_cast<const BYTE*>(good.Memory()),
                          static_cast<const BYTE*>(good.Memory()) + good.Size());
  auto load = [](std::vector<BYTE> data) {
    TMemoryStream s;
    // An empty vector may have a null data pointer, so nothing is written and the stream stays
    // empty.
    if (!data.empty()) s.WriteBuffer(data.data(), static_cast<int>(data.size()));
    s.SetPosition(0);
    TBitmap t;
    t.LoadFromStream(&s);
    return t.Empty();
  };
  std::vector<BYTE> badMagic = bytes;
  badMagic[0] = 'X';
  // The headers stay intact and only the end of the pixel data is lost.
  std::vector<BYTE> truncated(bytes.begin(), bytes.end() - 5);
  std::vector<BYTE> badBits = bytes;
  // The bit count lies 14 bytes into the picture header, after its size, width, height and planes.
  badBits[14 + 14] = 7;  // 7 bits per pixel
  std::vector<BYTE> hugeWidth = bytes;
  // The width takes bytes 4 to 7 of the picture header, lowest first. Changing the two outer ones
  // turns 4 into 0x7F0000FF, still positive but far beyond the data present.
  hugeWidth[14 + 4] = 0xFF;
  hugeWidth[14 + 7] = 0x7F;
  for (auto* bad : {&badMagic, &truncated, &badBits, &hugeWidth}) {
    try {
      load(*bad);
      // This records the failure without leaving the test, so the remaining streams are tried as
      // well.
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
  }
  // An empty stream is no error but an empty bitmap, and an empty bitmap in turn writes no bytes.
  // The unchanged bytes load, so the failures above come from the edits.
  EXPECT_TRUE(load({}));
  EXPECT_FALSE(load(bytes));
  TBitmap empty;
  TMemoryStream none;
  empty.SaveToStream(&none);
  EXPECT_EQ(none.Size(), 0);
}

TEST(Bitmap, TransparentDrawLeavesTheTransparentPixelsUntouched) {
  // Fuchsia field with a black cross; the bottom-left pixel chooses the colour.
  auto b = MakeBitmap(8, 8, pf24bit, {});
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(Rect(0, 0, 8, 8));
  b->Canvas()->Brush()->SetColor(clBlack);
  // The right and bottom edges of a rectangle are excluded: the bars cover columns 3 and 4 and
  // rows 3 and 4, which leaves the corners fuchsia.
  b->Canvas()->FillRect(Rect(3, 0, 5, 8));
  b->Canvas()->FillRect(Rect(0, 3, 8, 5));
  b->SetTransparent(true);
  EXPECT_EQ(b->TransparentMode(), tmAuto);
  EXPECT_EQ(b->TransparentColor(), clFuchsia);

  DibSurface s(32, 32, RGB(0, 128, 0));
  s.canvas.Draw(2, 2, b.get());
  // Drawn at (2, 2), surface point (5, 2) is bitmap pixel (3, 0) on the black bar, while (2, 2)
  // and (9, 9) are fuchsia corners where the green stays.
  EXPECT_EQ(s.At(2, 2), RGB(0, 128, 0));
  EXPECT_EQ(s.At(5, 2), RGB(0, 0, 0));
  EXPECT_EQ(s.At(2, 5), RGB(0, 0, 0));
  EXPECT_EQ(s.At(9, 9), RGB(0, 128, 0));

  // Stretched to twice the size.
  s.Fill(RGB(0, 128, 0));
  s.canvas.StretchDraw(Rect(16, 16, 32, 32), b.get());
  EXPECT_EQ(s.At(16, 16), RGB(0, 128, 0));
  // At twice the size, x = 23 is (23 - 16) / 2 = 3 in the bitmap, again on the bar.
  EXPECT_EQ(s.At(23, 16), RGB(0, 0, 0));
  EXPECT_EQ(s.At(31, 31), RGB(0, 128, 0));

  // A fixed colour: now black is the transparent one.
  b->SetTransparentColor(clBlack);
  EXPECT_EQ(b->TransparentMode(), tmFixed);
  s.Fill(RGB(0, 128, 0));
  s.canvas.Draw(0, 0, b.get());
  EXPECT_EQ(s.At(0, 0), RGB(255, 0, 255));
  EXPECT_EQ(s.At(3, 3), RGB(0, 128, 0));
  b->SetTransparentMode(tmAuto);
  EXPECT_EQ(b->TransparentColor(), clFuchsia);

  // Opaque again: everything is copied.
  b->SetTransparent(false);
  s.Fill(RGB(0, 128, 0));
  s.canvas.Draw(0, 0, b.get());
  EXPECT_EQ(s.At(0, 0), RGB(255, 0, 255));
}

TEST(Bitmap, MaskAndMaskHandle) {
  auto b = MakeBitmap(4, 4, pf24bit, {{1, 1, clRed}, {2, 2, clRed}});
  b->SetTransparentColor(clRed);
  HBITMAP mask = b->MaskHandle();
  ASSERT_NE(mask, nullptr);
  BITMAP info{};
  GetObjectA(mask, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // Mask changes the bitmap itself, not a copy: pixels of the given colour turn white and the
  // others black.
  b->Mask(clRed);
  EXPECT_TRUE(b->Monochrome());
  EXPECT_EQ(b->Canvas()->Pixels(1, 1), clWhite);
  EXPECT_EQ(b->Canvas()->Pixels(2, 2), clWhite);
  EXPECT_EQ(b->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(b->TransparentColor(), clRed);  // fixed colours stay
}

TEST(Bitmap, LoadFromResourceNameLoadsTheBitmapResource) {
  TBitmap b;
  b.LoadFromResourceName(HInstance(), "QUADRANTS");
  EXPECT_EQ(b.Width(), 16);
  EXPECT_EQ(b.Height(), 16);
  EXPECT_EQ(b.PixelFormat(), pf4bit);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
  // (7, 7) is the inner corner of the red quadrant, so the 16 by 16 picture is checked at more
  // than its outer edge.
  EXPECT_EQ(b.Canvas()->Pixels(7, 7), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(15, 15), clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(15, 0), clWhite);
  b.SetPixelFormat(pfDevice);
  EXPECT_EQ(b.Canvas()->Pixels(15, 15), clBlue);
  try {
    b.LoadFromResourceName(HInstance(), "NOSUCHBITMAP");
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource NOSUCHBITMAP not found");
  }
}

// Rotations and transposes through ScanLine on 32-bit pixels, as the tab
// painters turn their bitmaps.
TEST(Bitmap, ScanLineRotationTable) {
  // The lambdas below become plain function pointers and so cannot capture. They can still use w
  // and h, because these are constants known at compile time.
  const int w = 4, h = 3;
  TBitmap src;
  src.SetPixelFormat(pf32bit);
  src.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint32_t*>(src.ScanLine(y));
    // A 32-bit pixel holds blue in the lowest byte and red in the third, so red tells the row and
    // blue the column, and all twelve values differ. Pixel (3, 2) is 0x030040, which the canvas
    // reports as RGB(3, 0, 0x40).
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint32_t>(0x010000 * (y + 1) + 0x10 * (x + 1));
  }
  // Scan lines address rows from the top: Pixels agree.
  EXPECT_EQ(src.Canvas()->Pixels(0, 0), static_cast<TColor>(RGB(1, 0, 0x10)));
  EXPECT_EQ(src.Canvas()->Pixels(3, 2), static_cast<TColor>(RGB(3, 0, 0x40)));

  struct Turn {
    const char* name;
    bool swap;
    // Where the source pixel (x, y) goes.
    int (*dx)(int x, int y);
    int (*dy)(int x, int y);
  } turns[] = {
      {"90 clockwise", true, [](int, int y) { return h - 1 - y; }, [](int x, int) { return x; }},
      {"180", false, [](int x, int) { return w - 1 - x; }, [](int, int y) { return h - 1 - y; }},
      {"270 clockwise", true, [](int, int y) { return y; }, [](int x, int) { return w - 1 - x; }},
      {"transpose", true, [](int, int y) { return y; }, [](int x, int) { return x; }},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.name);
    TBitmap dst;
    dst.SetPixelFormat(pf32bit);
    // Quarter turns and the transpose exchange width and height; the half turn keeps them.
    dst.SetSize(t.swap ? h : w, t.swap ? w : h);
    for (int y = 0; y < h; ++y) {
      auto* row = static_cast<uint32_t*>(src.ScanLine(y));
      for (int x = 0; x < w; ++x)
        static_cast<uint32_t*>(dst.ScanLine(t.dy(x, y)))[t.dx(x, y)] = row[x];
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(dst.Canvas()->Pixels(t.dx(x, y), t.dy(x, y)), src.Canvas()->Pixels(x, y));
  }
  // The rows run from 0 to h - 1, so these are the nearest invalid ones on either side.
  EXPECT_THROW(src.ScanLine(-1), EInvalidGraphicOperation);
  EXPECT_THROW(src.ScanLine(h), EInvalidGraphicOperation);
}

TEST(Bitmap, ScanLineOfADeviceBitmapMakesItIndependent) {
  auto b = MakeBitmap(3, 2, pfDevice, {{2, 1, clRed}});
  // A device bitmap has no rows in memory to point at, so asking for one converts it to a DIB,
  // with its pixels kept.
  void* row = b->ScanLine(1);
  EXPECT_EQ(b->HandleType(), bmDIB);
  EXPECT_NE(row, nullptr);
  EXPECT_EQ(b->Canvas()->Pixels(2, 1), clRed);
}

TEST(Bitmap, FormatConversionsKeepThePixels) {
  auto b = MakeBitmap(4, 4, pf24bit, {{0, 0, clBlack}, {1, 1, clRed}});
  b->SetPixelFormat(pf8bit);
  EXPECT_EQ(b->HandleType(), bmDIB);
  EXPECT_EQ(b->Canvas()->Pixels(1, 1), clRed);
  // With 8 bits the pixels are indexes, so the conversion has to supply a palette.
  EXPECT_NE(b->Palette(), nullptr);
  b->SetHandleType(bmDDB);
  EXPECT_EQ(b->PixelFormat(), pfDevice);
  EXPECT_EQ(b->Canvas()->Pixels(1, 1), clRed);
  b->SetMonochrome(true);
  EXPECT_TRUE(b->Monochrome());
  EXPECT_EQ(b->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(b->Canvas()->Pixels(3, 3), clWhite);
  // pfCustom describes an existing image and cannot be asked for.
  EXPECT_THROW(b->SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(Bitmap, AssignCopiesPixelsAndTransparencyIndependently) {
  auto a = MakeBitmap(5, 5, pf8bit, {{2, 2, clRed}});
  a->SetTransparentColor(clRed);
  a->SetTransparent(true);
  TBitmap b;
  b.Assign(a.get());
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(b.Canvas()->Pixels(2, 2), clRed);
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.TransparentColor(), clRed);
  // Writing to the copy must not reach the source, even if the two shared an image until now.
  b.Canvas()->SetPixels(2, 2, clBlue);
  EXPECT_EQ(a->Canvas()->Pixels(2, 2), clRed);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, HandleLeavesTheCanvasSoItCanBeSelectedElsewhere) {
  auto b = MakeBitmap(4, 4, pf24bit, {{0, 0, clRed}});
  HDC other = CreateCompatibleDC(nullptr);
  // GDI lets a bitmap be selected into only one device context at a time. The selection succeeds
  // only because Handle has taken the bitmap out of its own canvas.
  HGDIOBJ old = SelectObject(other, b->Handle());
  EXPECT_NE(old, nullptr);
  EXPECT_EQ(GetPixel(other, 0, 0), RGB(255, 0, 0));
  // Taking the bitmap out again frees it for its own canvas, which selects it once more below.
  SelectObject(other, old);
  DeleteDC(other);
  b->Canvas()->SetPixels(1, 1, clBlue);  // the canvas takes it back
  EXPECT_EQ(b->Canvas()->Pixels(1, 1), clBlue);
}

TEST(Bitmap, DormantKeepsThePixels) {
  auto b = MakeBitmap(6, 6, pfDevice, {{5, 5, clRed}});
  b->Dormant();
  // Dormant gives up the GDI handle but not the picture; the canvas access below brings the image
  // back, still as a device bitmap.
  EXPECT_FALSE(b->HandleAllocated());
  EXPECT_FALSE(b->Empty());
  EXPECT_EQ(b->Canvas()->Pixels(5, 5), clRed);
  EXPECT_EQ(b->HandleType(), bmDDB);
}

TEST(Bitmap, ReadDataWriteDataAndEquals) {
  auto a = MakeBitmap(3, 3, pf24bit, {{1, 1, clRed}});
  TMemoryStream s;
  a->WriteData(&s);
  int32_t size;
  std::memcpy(&size, s.Memory(), 4);
  // WriteData puts a 4-byte length in front, which does not count itself.
  EXPECT_EQ(size, s.Size() - 4);
  const char tail[] = "tail";
  // The extra bytes stand for whatever follows in a larger stream; ReadData must go by the length
  // and leave them unread.
  s.WriteBuffer(tail, 4);
  s.SetPosition(0);
  TBitmap b;
  b.ReadData(&s);
  EXPECT_EQ(s.Position(), s.Size() - 4);  // stops at the end of its data
  EXPECT_TRUE(a->Equals(&b));
  b.Canvas()->SetPixels(0, 0, clBlue);
  EXPECT_FALSE(a->Equals(&b));
}

TEST(Canvas, BrushCopyReplacesTheTransparentColourByTheBrush) {
  // The status bar's pencil: transparent colour 8453888.
  const TColor key = 8453888;
  auto pencil = MakeBitmap(4, 4, pf24bit, {});
  pencil->Canvas()->Brush()->SetColor(key);
  pencil->Canvas()->FillRect(Rect(0, 0, 4, 4));
  pencil->Canvas()->SetPixels(1, 1, clBlack);
  pencil->Canvas()->SetPixels(2, 2, clBlue);

  DibSurface s(16, 16, RGB(0, 128, 0));
  // With a clear brush there is nothing to put in place of the key colour, so the surface shows
  // through.
  s.canvas.Brush()->SetStyle(bsClear);
  s.canvas.BrushCopy(Rect(0, 0, 8, 8), pencil.get(), Rect(0, 0, 4, 4), key);
  EXPECT_EQ(s.At(0, 0), RGB(0, 128, 0));
  // Four pixels are stretched to eight, so the black one at (1, 1) covers 2 to 3 both ways and the
  // blue one at (2, 2) covers 4 to 5.
  EXPECT_EQ(s.At(2, 2), RGB(0, 0, 0));
  EXPECT_EQ(s.At(3, 3), RGB(0, 0, 0));
  EXPECT_EQ(s.At(5, 5), RGB(0, 0, 255));
  EXPECT_EQ(s.At(7, 7), RGB(0, 128, 0));

  // Setting a colour makes the brush solid again, so the key pixels now come out red.
  s.canvas.Brush()->SetColor(clRed);
  s.canvas.BrushCopy(Rect(8, 8, 12, 12), pencil.get(), Rect(0, 0, 4, 4), key);
  EXPECT_EQ(s.At(8, 8), RGB(255, 0, 0));
  EXPECT_EQ(s.At(9, 9), RGB(0, 0, 0));
  EXPECT_EQ(s.At(10, 10), RGB(0, 0, 255));
}

TEST(Canvas, PatternBrushFromABitmap) {
  auto pattern = MakeBitmap(8, 8, pf24bit, {{0, 0, clRed}});
  DibSurface s;
  s.canvas.Brush()->SetBitmap(pattern.get());
  s.canvas.FillRect(Rect(0, 0, 16, 16));
  EXPECT_EQ(s.At(0, 0), RGB(255, 0, 0));
  // The 8 by 8 pattern repeats, so its red corner returns at (8, 8).
  EXPECT_EQ(s.At(8, 8), RGB(255, 0, 0));
  EXPECT_EQ(s.At(1, 0), RGB(255, 255, 255));
  s.canvas.Brush()->SetBitmap(nullptr);
}

}  // namespace
