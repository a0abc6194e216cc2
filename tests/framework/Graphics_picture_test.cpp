/*
 * Exercises icons, metafiles and the picture that holds them, by loading, drawing, saving and
 * comparing pixels or bytes. The icon tests feed one .ico image, rebuilt from the program's own
 * resources, through a memory stream, while the change tests count notifications with a small
 * listener. Tests that load by file extension, ask for filters or use clipboard formats hold a
 * GraphicsScope for their whole body, because the format registry exists only while one is alive.
 * One test depends on the registry being down when it begins, so no scope may outlive its test.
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

class PictureChangeCounter : public TObject {
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

// The two-image .ico file compiled into the test program (16 and 32 pixels:
// a red square in the middle of a transparent field).
std::vector<BYTE> SquareIco() {
  HRSRC group = FindResourceA(HInstance(), "SQUARE", RT_GROUP_ICON);
  EXPECT_NE(group, nullptr);
  // Rebuild the file from the group directory and its icon images.
  const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(HInstance(), group)));
  WORD count;
  std::memcpy(&count, dir + 4, 2);
  // The file starts as header and directory only, 6 + 16 * 2 = 38 bytes for two images; the image
  // bytes are appended behind it in the loop.
  std::vector<BYTE> file(6 + 16 * count);
  std::memcpy(file.data(), dir, 6);
  for (int i = 0; i < count; ++i) {
    // A resource entry has 14 bytes and a file entry 16: the first 12 agree, then the id gives way
    // to a 32-bit file offset.
    const BYTE* e = dir + 6 + 14 * i;  // resource entries end with a 16-bit id
    WORD id;
    std::memcpy(&id, e + 12, 2);
    HRSRC img = FindResourceA(HInstance(), MAKEINTRESOURCEA(id), RT_ICON);
    DWORD size = SizeofResource(HInstance(), img);
    const BYTE* bits = static_cast<const BYTE*>(LockResource(LoadResource(HInstance(), img)));
    // Taken before the append, so it is where this image will start: 38 for the first of two, 38
    // plus the first image's size for the second.
    DWORD offset = static_cast<DWORD>(file.size());
    std::memcpy(file.data() + 6 + 16 * i, e, 12);
    std::memcpy(file.data() + 6 + 16 * i + 12, &offset, 4);
    file.insert(file.end(), bits, bits + size);
  }
  return file;
}

void LoadIcon(TIcon& icon, const std::vector<BYTE>& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  // Writing leaves the position at the end; without the rewind the load would find no bytes.
  s.SetPosition(0);
  icon.LoadFromStream(&s);
}

TEST(Icon, LoadsTheImageOfTheRequestedSizeAndSavesTheSameBytes) {
  std::vector<BYTE> ico = SquareIco();
  TIcon icon;
  PictureChangeCounter changes;
  icon.OnChange = TNotifyEvent(&changes, &PictureChangeCounter::Changed);
  EXPECT_TRUE(icon.Empty());
  LoadIcon(icon, ico);
  EXPECT_EQ(changes.count, 1);
  EXPECT_FALSE(icon.Empty());
  // With no size asked for, the image of the system's icon size is chosen.
  EXPECT_EQ(icon.Width(), GetSystemMetrics(SM_CXICON));
  EXPECT_NE(icon.Handle(), nullptr);
  TMemoryStream out;
  icon.SaveToStream(&out);
  ASSERT_EQ(out.Size(), static_cast<int64_t>(ico.size()));
  // Both images come back, not only the one chosen for display.
  EXPECT_EQ(std::memcmp(out.Memory(), ico.data(), ico.size()), 0);

  TIcon small;
  // The size has to be asked for before loading; once an image is loaded, changing it raises, as
  // the last line of this test checks.
  small.SetWidth(16);
  LoadIcon(small, ico);
  EXPECT_EQ(small.Width(), 16);
  EXPECT_EQ(small.Height(), 16);
  EXPECT_THROW(small.SetWidth(32), EInvalidGraphicOperation);
}

TEST(Icon, DrawsWithItsTransparentField) {
  TIcon icon;
  icon.SetWidth(16);
  LoadIcon(icon, SquareIco());
  EXPECT_TRUE(icon.Transparent());
  DibSurface s(32, 32, RGB(0, 128, 0));
  // Drawn at (4, 4), the 16-pixel icon covers 4 to 19 on both axes, so the points below are its
  // first corner, its middle (pixel 8, 8) and its last corner.
  s.canvas.Draw(4, 4, &icon);
  EXPECT_EQ(s.At(4, 4), RGB(0, 128, 0));
  EXPECT_EQ(s.At(12, 12), RGB(255, 0, 0));
  EXPECT_EQ(s.At(19, 19), RGB(0, 128, 0));
}

TEST(Icon, HandleIconsSaveAsIcoAndAssignCopies) {
  // An icon made from bitmaps: 8 x 8, blue, its left half transparent (black
  // in the colour bitmap, white in the mask).
  TBitmap colour, mask;
  colour.SetPixelFormat(pf24bit);
  colour.SetSize(8, 8);
  colour.Canvas()->Brush()->SetColor(clBlack);
  colour.Canvas()->FillRect(Rect(0, 0, 4, 8));
  colour.Canvas()->Brush()->SetColor(clBlue);
  colour.Canvas()->FillRect(Rect(4, 0, 8, 8));
  mask.SetMonochrome(true);
  mask.SetSize(8, 8);
  mask.Canvas()->Brush()->SetColor(clBlack);
  // Only the right half is painted black; the left keeps the white of a new bitmap, and white in
  // the mask lets the background through.
  mask.Canvas()->FillRect(Rect(4, 0, 8, 8));
  ICONINFO ii{TRUE, 0, 0, mask.Handle(), colour.Handle()};
  TIcon icon;
  // CreateIconIndirect copies both bitmaps, so the icon does not depend on them afterwards.
  icon.SetHandle(CreateIconIndirect(&ii));
  EXPECT_EQ(icon.Width(), 8);
  TMemoryStream s;
  icon.SaveToStream(&s);
  s.SetPosition(0);
  TIcon loaded;
  loaded.SetWidth(8);
  loaded.LoadFromStream(&s);
  EXPECT_EQ(loaded.Width(), 8);
  DibSurface surface(8, 8, RGB(0, 128, 0));
  surface.canvas.Draw(0, 0, &loaded);
  EXPECT_EQ(surface.At(1, 1), RGB(0, 128, 0));
  EXPECT_EQ(surface.At(6, 6), RGB(0, 0, 255));

  TIcon copy;
  copy.Assign(&icon);
  // Assign gives the copy a handle of its own, not a share of the source's.
  EXPECT_NE(copy.Handle(), icon.Handle());
  EXPECT_EQ(copy.Width(), 8);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

TEST(Icon, InvalidIcoRaises) {
  std::vector<BYTE> ico = SquareIco();
  std::vector<BYTE> cursorType = ico;
  // The 16-bit type at offset 2 is 1 for icons and 2 for cursors; everything else in this copy
  // stays valid.
  cursorType[2] = 2;
  // The last image ends the file, so its directory entry now promises 10 bytes that are gone.
  std::vector<BYTE> truncated(ico.begin(), ico.end() - 10);
  std::vector<BYTE> garbage(40, 0x55);
  for (auto* bad : {&cursorType, &truncated, &garbage}) {
    TIcon icon;
    try {
      LoadIcon(icon, *bad);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Icon image is not valid");
    }
  }
}

TEST(Metafile, RecordsDrawsAndRoundTripsBothFormats) {
  TMetafile m;
  {
    // The inner block ends the canvas, and with it the recording, before the metafile is examined.
    TMetafileCanvas c(&m, nullptr);
    c.Brush()->SetColor(clRed);
    c.Pen()->SetColor(clRed);
    c.Rectangle(0, 0, 40, 40);
  }
  ASSERT_FALSE(m.Empty());
  EXPECT_GT(m.Width(), 0);
  DibSurface s(40, 40);
  s.canvas.StretchDraw(Rect(0, 0, 40, 40), &m);
  EXPECT_EQ(s.At(20, 20), RGB(255, 0, 0));

  for (bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced);
    m.SetEnhanced(enhanced);
    TMemoryStream stream;
    m.SaveToStream(&stream);
    DWORD first;
    std::memcpy(&first, stream.Memory(), 4);
    // The first four bytes tell the formats apart: an enhanced file opens with the type of its
    // header record, the other with the placeable key.
    EXPECT_EQ(first, enhanced ? static_cast<DWORD>(EMR_HEADER) : 0x9AC6CDD7u);
    stream.SetPosition(0);
    TMetafile back;
    back.LoadFromStream(&stream);
    EXPECT_EQ(back.Enhanced(), enhanced);
    DibSurface t(40, 40);
    t.canvas.StretchDraw(Rect(0, 0, 40, 40), &back);
    EXPECT_EQ(t.At(20, 20), RGB(255, 0, 0));
  }
  TMemoryStream junk;
  junk.WriteBuffer(
      "not a metafile, not at all, no.....................................................", 80);
  junk.SetPosition(0);
  TMetafile bad;
  EXPECT_THROW(bad.LoadFromStream(&junk), EInvalidGraphic);
}

// A record whose declared size runs past the data (or is too small to move
// on) must be refused before the system's functions walk the records.
TEST(Metafile, RefusesRecordsWhoseSizeLeavesTheData) {
  TMetafile m;
  {
    TMetafileCanvas c(&m, nullptr);
    c.Rectangle(0, 0, 40, 40);
  }
  for (bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced);
    m.SetEnhanced(enhanced);
    TMemoryStream good;
    m.SaveToStream(&good);
    const auto* bytes = static_cast<const BYTE*>(good.Memory());
    const std::vector<BYTE> original(bytes, bytes + good.Size());
    // The offset of the second record: after the enhanced header record, or
    // after the placeable header (22) and the Windows header (18).
    DWORD headerSize = 0;
    // An enhanced record holds its type, then its size in bytes, so the header's size at offset 4
    // is also where the second record starts.
    std::memcpy(&headerSize, original.data() + 4, 4);
    const size_t second = enhanced ? headerSize : 22 + 18;
    // 0 and 1 are smaller than any record's own fields; the two large values run past the data,
    // and the largest can also wrap a 32-bit sum.
    const DWORD sizes[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF};
    for (DWORD size : sizes) {
      SCOPED_TRACE(size);
      std::vector<BYTE> bad = original;
      // The size follows the 4-byte type in an enhanced record but comes first in a Windows one.
      std::memcpy(bad.data() + (enhanced ? second + 4 : second), &size, 4);
      TMemoryStream stream;
      stream.WriteBuffer(bad.data(), static_cast<int>(bad.size()));
      stream.SetPosition(0);
      TMetafile back;
      EXPECT_THROW(back.LoadFromStream(&stream), EInvalidGraphic);
    }
    // The unchanged data still loads.
    TMemoryStream stream;
    stream.WriteBuffer(original.data(), static_cast<int>(original.size()));
    stream.SetPosition(0);
    TMetafile back;
    EXPECT_NO_THROW(back.LoadFromStream(&stream));
  }
}

TEST(Picture, HoldsACopyAndReportsChanges) {
  TPicture p;
  PictureChangeCounter changes;
  p.OnChange = TNotifyEvent(&changes, &PictureChangeCounter::Changed);
  TBitmap b;
  b.SetSize(3, 2);
  p.SetGraphic(&b);
  EXPECT_EQ(changes.count, 1);
  ASSERT_NE(p.Graphic(), nullptr);
  EXPECT_NE(p.Graphic(), &b);
  EXPECT_EQ(p.Width(), 3);
  EXPECT_EQ(p.Height(), 2);
  // Painting on the picture's own copy notifies the picture's listener, while the source bitmap
  // stays white.
  p.Bitmap()->Canvas()->SetPixels(0, 0, clRed);  // the graphic's changes reach the picture
  EXPECT_EQ(changes.count, 2);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);

  // Asking for another kind replaces the graphic.
  TIcon* icon = p.Icon();
  // Replacing the bitmap with an empty icon counts as one change.
  EXPECT_TRUE(icon->Empty());
  EXPECT_EQ(changes.count, 3);
  TPicture other;
  other.Assign(&p);
  EXPECT_TRUE(Is<TIcon>(other.Graphic()));
  p.Assign(nullptr);
  EXPECT_EQ(p.Graphic(), nullptr);
  EXPECT_EQ(p.Width(), 0);

  // A picture assigns its bitmap to a bitmap.
  p.Bitmap()->SetSize(5, 5);
  TBitmap target;
  target.Assign(&p);
  EXPECT_EQ(target.Width(), 5);
}

TEST(Picture, LoadFromFileChoosesTheClassByExtension) {
  GraphicsScope graphics;
  ScratchFolder dir;
  TBitmap b;
  b.SetSize(4, 4);
  b.Canvas()->SetPixels(1, 1, clBlue);
  // The upper-case extension checks that the class is found regardless of case.
  b.SaveToFile(dir / "a.BMP");
  TPicture p;
  p.LoadFromFile(dir / "a.BMP");
  ASSERT_TRUE(Is<TBitmap>(p.Graphic()));
  EXPECT_EQ(p.Bitmap()->Canvas()->Pixels(1, 1), clBlue);
  p.SaveToFile(dir / "b.bmp");
  TPicture q;
  q.LoadFromFile(dir / "b.bmp");
  EXPECT_EQ(q.Width(), 4);
  try {
    // No such file is written: the extension is refused before the file matters.
    q.LoadFromFile(dir / "a.xyz");
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Unknown picture file extension (.xyz)");
  }
  EXPECT_EQ(q.Width(), 4);  // the old graphic stays
}

TEST(Picture, TheFormatRegistryLivesFromStartUpToShutDown) {
  // No scope is alive yet, so even a lookup for a built-in class raises.
  try {
    GraphicExtension(&TBitmap::StaticClass());
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "The graphic format registry is not started");
  }
  {
    TStartupTable table({GraphicsUnit});
    table.Initialize();
    // Destroyed before the table, in reverse order of declaration, so its end must leave the
    // registry running for the table.
    GraphicsScope nested;  // starts nest
    EXPECT_EQ(GraphicExtension(&TBitmap::StaticClass()), "bmp");
  }
  TPicture p;
  // The error is the registry's, not one about an unknown extension or an absent file.
  EXPECT_THROW(p.LoadFromFile("x.bmp"), EInvalidOperation);
}

// Inherits bitmap loading unchanged, so plain bitmap bytes under another extension can be read
// into a class distinct from TBitmap.
class TTestGraphic : public TBitmap {
  KL_CLASS(TTestGraphic, TBitmap)
};

TEST(Picture, FormatRegistryFiltersAndExtensions) {
  GraphicsScope graphics;
  EXPECT_EQ(GraphicFilter(&TBitmap::StaticClass()), "Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(GraphicExtension(&TIcon::StaticClass()), "ico");
  EXPECT_EQ(GraphicExtension(&TMetafile::StaticClass()), "emf");
  EXPECT_EQ(GraphicFilter(&TGraphic::StaticClass()).substr(0, 30),
            "All (*.bmp;*.ico;*.emf;*.wmf)|");
  TPicture::RegisterFileFormat("Tst", "Test pictures", &TTestGraphic::StaticClass());
  // A class's filter includes its descendants, the latest registered first, with extensions in
  // lower case ("Tst" becomes tst). The "All" entry appears once there is more than one format;
  // with bitmaps alone it was absent above.
  EXPECT_EQ(GraphicFilter(&TBitmap::StaticClass()),
            "All (*.tst;*.bmp)|*.tst;*.bmp|Test pictures (*.tst)|*.tst|Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(GraphicFileMask(&TBitmap::StaticClass()), "*.tst;*.bmp");
  ScratchFolder dir;
  TBitmap b;
  b.SetSize(2, 2);
  b.SaveToFile(dir / "x.tst");
  TPicture p;
  p.LoadFromFile(dir / "x.tst");
  // Compares the exact class, since a test for TBitmap would also accept the descendant.
  EXPECT_EQ(p.Graphic()->ClassType(), &TTestGraphic::StaticClass());
  // Afterwards the extension lookup gives an empty string, while loading the same file raises.
  TPicture::UnregisterGraphicClass(&TTestGraphic::StaticClass());
  EXPECT_EQ(GraphicExtension(&TTestGraphic::StaticClass()), "");
  EXPECT_THROW(p.LoadFromFile(dir / "x.tst"), EInvalidGraphic);
}

TEST(Picture, ClipboardFormatsCreateTheirGraphic) {
  GraphicsScope graphics;
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_BITMAP));
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(CF_TEXT));
  TBitmap b;
  b.SetSize(3, 3);
  b.Canvas()->SetPixels(2, 2, clRed);
  UINT format = 0;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  b.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, static_cast<UINT>(CF_BITMAP));
  TPicture p;
  p.LoadFromClipboardFormat(format, data, palette);
  // The test still owns the handle after the load; deleting it before reading the pixel shows that
  // the picture keeps its own copy.
  DeleteObject(data);
  ASSERT_TRUE(Is<TBitmap>(p.Graphic()));
  EXPECT_EQ(p.Bitmap()->Canvas()->Pixels(2, 2), clRed);
  EXPECT_THROW(p.LoadFromClipboardFormat(CF_TEXT, nullptr, nullptr), EInvalidGraphic);
}

}  // namespace
