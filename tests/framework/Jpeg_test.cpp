/*
 * Compresses small bitmaps to JPEG in memory, loads the bytes back and compares size, pixel format
 * and approximate colours, since the compression is lossy. Compressed and Load carry the data
 * between images as plain byte vectors, which lets a test inspect, shorten or replace it. The last
 * test covers how pictures recognise the file extension while the graphics units are started.
 */
#include "Jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "GraphicsSurface.h"
#include "ScratchFolder.h"

namespace {

// 32 x 16: the left half red, the right half blue.
std::unique_ptr<TBitmap> TwoColours() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(32, 16);
  b->Canvas()->Brush()->SetColor(clRed);
  b->Canvas()->FillRect(Rect(0, 0, 16, 16));
  b->Canvas()->Brush()->SetColor(clBlue);
  b->Canvas()->FillRect(Rect(16, 0, 32, 16));
  return b;
}

// Compares the three 8-bit channels separately and ignores the bits above them. For 0x0000FF
// against 0x0A05F0 the differences are 15, 5 and 10, all within 24, so the colours count as near.
bool Near(TColor a, TColor b, int tolerance = 24) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

std::vector<BYTE> Bytes(TStream& s) {
  // The cast is unchecked, so the stream passed in must be a TMemoryStream. The bytes are copied
  // because its memory goes away with the stream.
  const BYTE* p = static_cast<const BYTE*>(static_cast<TMemoryStream&>(s).Memory());
  return std::vector<BYTE>(p, p + s.Size());
}

std::vector<BYTE> Compressed(TJPEGImage& j) {
  TMemoryStream s;
  j.SaveToStream(&s);
  return Bytes(s);
}

void Load(TJPEGImage& j, const std::vector<BYTE>& data) {
  TMemoryStream s;
  if (!data.empty()) s.WriteBuffer(data.data(), static_cast<int>(data.size()));
  // Writing leaves the position at the end; without the rewind the image would find nothing to
  // read.
  s.SetPosition(0);
  j.LoadFromStream(&s);
}

TEST(Jpeg, CompressesABitmapAndDecompressesCloseToIt) {
  auto source = TwoColours();
  TJPEGImage j;
  j.Assign(source.get());
  EXPECT_EQ(j.Width(), 32);
  std::vector<BYTE> data = Compressed(j);
  // Stops the test here if there is too little data, since the checks below index from both ends.
  // JPEG data begins with the marker FF D8 and ends with FF D9.
  ASSERT_GT(data.size(), 4u);
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(data[1], 0xD8);
  EXPECT_EQ(data[data.size() - 2], 0xFF);
  EXPECT_EQ(data[data.size() - 1], 0xD9);

  TJPEGImage back;
  Load(back, data);
  EXPECT_EQ(back.Width(), 32);
  EXPECT_EQ(back.Height(), 16);
  TBitmap bitmap;
  bitmap.Assign(&back);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  // Both sample points lie well inside their halves, away from the edge at x = 16 where
  // compression can blend the colours.
  EXPECT_TRUE(Near(bitmap.Canvas()->Pixels(4, 8), clRed));
  EXPECT_TRUE(Near(bitmap.Canvas()->Pixels(27, 8), clBlue));

  TBitmap drawn;
  drawn.SetSize(32, 16);
  // Draws the image directly, without first assigning it to a bitmap.
  drawn.Canvas()->Draw(0, 0, &back);
  EXPECT_TRUE(Near(drawn.Canvas()->Pixels(27, 8), clBlue));
}

TEST(Jpeg, DecompressionSettings) {
  auto source = TwoColours();
  TJPEGImage j;
  j.Assign(source.get());
  std::vector<BYTE> data = Compressed(j);

  TJPEGImage grey;
  grey.SetGrayscale(true);
  Load(grey, data);
  TBitmap g;
  g.Assign(&grey);
  EXPECT_EQ(g.PixelFormat(), pf8bit);
  TColor p = g.Canvas()->Pixels(4, 8);
  // A grey pixel has equal red, green and blue, so the low byte must match the other two.
  EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
  EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);

  TJPEGImage half;
  Load(half, data);
  half.SetScale(jsHalf);
  EXPECT_EQ(half.Width(), 16);
  EXPECT_EQ(half.Height(), 8);
  TBitmap h;
  h.Assign(&half);
  EXPECT_EQ(h.Width(), 16);
  // The scale may change after the image has been decoded; the size again follows from the
  // original 32 x 16, giving 4 x 2.
  half.SetScale(jsEighth);
  EXPECT_EQ(half.Width(), 4);
  EXPECT_EQ(half.Height(), 2);

  TJPEGImage indexed;
  indexed.SetPixelFormat(jf8Bit);
  indexed.SetPerformance(jpBestSpeed);
  Load(indexed, data);
  TBitmap i;
  i.Assign(&indexed);
  EXPECT_EQ(i.PixelFormat(), pf8bit);
  // A palette only approximates the colours, so the tolerance is wider than the default 24.
  EXPECT_TRUE(Near(i.Canvas()->Pixels(4, 8), clRed, 40));
}

TEST(Jpeg, QualityAndProgressiveEncoding) {
  auto source = std::make_unique<TBitmap>();
  source->SetPixelFormat(pf24bit);
  source->SetSize(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      source->Canvas()->SetPixels(x, y, RGB(x * 4, y * 4, (x * y) & 0xFF));
  TJPEGImage j;
  j.Assign(source.get());
  j.SetCompressionQuality(95);
  size_t fine = Compressed(j).size();
  j.SetCompressionQuality(10);  // made again from the bitmap
  size_t coarse = Compressed(j).size();
  EXPECT_LT(coarse, fine);

  j.SetProgressiveEncoding(true);
  j.Assign(source.get());
  std::vector<BYTE> data = Compressed(j);
  bool sof2 = false;
  // Looks for the marker of a progressive frame, FF C2. Stopping one byte short keeps data[k + 1]
  // in range.
  for (size_t k = 0; k + 1 < data.size(); ++k) sof2 |= data[k] == 0xFF && data[k + 1] == 0xC2;
  EXPECT_TRUE(sof2);
}

TEST(Jpeg, InvalidAndTruncatedData) {
  TJPEGImage j;
  std::vector<BYTE> junk(100, 0x42);
  EXPECT_THROW(Load(j, junk), EJPEG);
  EXPECT_TRUE(j.Empty());

  auto source = TwoColours();
  TJPEGImage good;
  good.Assign(source.get());
  std::vector<BYTE> data = Compressed(good);
  size_t scan = 0;  // the start of the compressed pixels
  // Zero doubles as not found, which works because the data starts with FF D8 and the marker
  // cannot be at position 0.
  for (size_t k = 0; k + 1 < data.size() && !scan; ++k)
    if (data[k] == 0xFF && data[k + 1] == 0xDA) scan = k;
  ASSERT_GT(scan, 0u);
  // Keeps all headers and half of the rest: with 700 bytes and scan at 600, 650 remain.
  data.resize(scan + (data.size() - scan) / 2);  // the end is missing: the library fills it in
  TJPEGImage cut;
  Load(cut, data);
  TBitmap b;
  b.Assign(&cut);
  EXPECT_EQ(b.Width(), 32);
  EXPECT_EQ(b.Height(), 16);

  // The size comes from the compressed data, so it cannot be set. The following load of no bytes
  // clears the image without raising.
  EXPECT_THROW(cut.SetWidth(3), EInvalidGraphicOperation);
  Load(cut, {});
  EXPECT_TRUE(cut.Empty());
}

TEST(Jpeg, PicturesLoadJpegFilesOnceTheUnitStarted) {
  GraphicsScope graphics;
  ScratchFolder dir;
  auto source = TwoColours();
  TJPEGImage j;
  j.Assign(source.get());
  j.SaveToFile(dir / "photo.jpg");
  TPicture p;
  // Until the JPEG unit has started, the extension is not registered and the picture refuses the
  // file.
  EXPECT_THROW(p.LoadFromFile(dir / "photo.jpg"), EInvalidGraphic);
  {
    // The inner block limits the table's lifetime: leaving it shuts the units down again, which
    // the check after the block relies on.
    TStartupTable table({GraphicsUnit, JpegUnit});
    table.Initialize();
    p.LoadFromFile(dir / "photo.jpg");
    ASSERT_TRUE(Is<TJPEGImage>(p.Graphic()));
    EXPECT_EQ(p.Width(), 32);
    EXPECT_EQ(GraphicExtension(&TJPEGImage::StaticClass()), "jpeg");
  }
  EXPECT_EQ(GraphicExtension(&TJPEGImage::StaticClass()), "");  // shut down: gone again

  TMemoryStream a, b;
  j.WriteData(&a);
  a.SetPosition(0);
  TJPEGImage copy;
  copy.ReadData(&a);
  EXPECT_TRUE(copy.Equals(&j));
}

}  // namespace
