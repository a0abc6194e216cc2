/*
 * Exercises the bitmap helpers: drawing with a see-through colour, the cursors and icon format set
 * up at start, building a cursor from file bytes, the "not implemented" message and small memory
 * routines. The drawing tests put a red and blue source on green paper, so the colour read back
 * tells whether a pixel was painted or left out. The fixture starts the graphics unit before the
 * helpers and ends them in reverse; the last two tests need neither and run without it.
 */
#include "BitmapHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../framework/FormsFixture.h"
#include "Bitmaps.h"
#include "ColorReduction.h"
#include "Pictures.h"

namespace bitmaphelpers_test {

class BitmapHelpersTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    GraphicsUnit.Initialize();
    BitmapHelpersUnit.Initialize();
  }
  void TearDown() override {
    // The helpers end first, while the graphics unit they were started on is still running.
    BitmapHelpersUnit.Finalize();
    GraphicsUnit.Finalize();
    FormsTest::TearDown();
  }
};

class TChangeCounter : public TObject {
  KL_CLASS(TChangeCounter, TObject)
 public:
  // Counts notifications, so a test can show that drawing a source does not report it as changed.
  void Changed(TObject*) { ++count; }
  int count = 0;
};

// 8 x 8, green.
TBitmap* Paper() {
  // The caller owns the result; the tests wrap it in Owned. The same holds for Source.
  TBitmap* b = Create<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(8, 8);
  b->Canvas()->Brush()->SetColor(clLime);
  b->Canvas()->FillRect(TRect(0, 0, 8, 8));
  return b;
}

// 4 x 4: the left half red (so the bottom-left pixel too), the right half blue;
// monochrome: black and white.
TBitmap* Source(bool Monochrome) {
  TBitmap* b = Create<TBitmap>();
  // One bit leaves only black and white, so the two halves must use exactly these to read back
  // unchanged.
  b->SetPixelFormat(Monochrome ? pf1bit : pf24bit);
  b->SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      b->Canvas()->SetPixels(
          x, y, x < 2 ? (Monochrome ? clBlack : clRed) : (Monochrome ? clWhite : clBlue));
  return b;
}

TEST_F(BitmapHelpersTest, StretchBitmapMaskedKeys) {
  struct Case {
    const char* name;
    bool monochrome;
    TColor key;
    // Green in either column means that half was keyed out and the paper shows through. With
    // clDefault the bottom-left pixel is red, so the left half vanishes and blue stays. For a
    // monochrome source the key passed in has no influence: even clBlack leaves the black half
    // standing and drops the white one.
    TColor left, right;  // what the destination shows
  } cases[] = {
      {"none draws opaque", false, clNone, clRed, clBlue},
      {"default keys on the bottom-left pixel", false, clDefault, clLime, clBlue},
      {"a given colour", false, clBlue, clRed, clLime},
      {"monochrome keys on white", true, clDefault, clBlack, clLime},
      {"monochrome keys on white whatever is given", true, clBlack, clBlack, clLime},
  };
  for (const Case& c : cases) {
    Owned<TBitmap> paper(Paper());
    Owned<TBitmap> source(Source(c.monochrome));
    TChangeCounter changes;
    // Attached after the source has been painted, so only changes caused by the masked drawing are
    // counted.
    source->OnChange = TNotifyEvent(&changes, &TChangeCounter::Changed);
    // Destination size 0: the bitmap's own; the source size 0: all of it.
    StretchBitmapMasked(paper->Canvas(), source.get(), c.key, 1, 1, 0, 0, 0, 0, 0, 0);
    // Drawn at (1, 1) in its own size of 4, the source covers 1 to 4 both ways. So (1, 1) lies in
    // its left half, (4, 4) in its right half, and (5, 1) and (0, 0) just outside.
    EXPECT_EQ(paper->Canvas()->Pixels(1, 1), c.left) << c.name;
    EXPECT_EQ(paper->Canvas()->Pixels(4, 4), c.right) << c.name;
    EXPECT_EQ(paper->Canvas()->Pixels(5, 1), clLime) << c.name;  // outside
    EXPECT_EQ(paper->Canvas()->Pixels(0, 0), clLime) << c.name;
    // The source has to come back as it was: no change reported, its handler still attached and
    // its canvas unlocked.
    EXPECT_EQ(changes.count, 0) << c.name;
    EXPECT_TRUE(source->OnChange.Assigned()) << c.name;
    EXPECT_EQ(source->Canvas()->LockCount(), 0) << c.name;
  }
}

TEST_F(BitmapHelpersTest, APaletteBitmapKeysOnItsColourToo) {
  Owned<TBitmap> paper(Paper());
  Owned<TBitmap> source(Source(false));
  // Reducing to 256 colours yields an 8-bit bitmap with a palette, so the key colour now has to be
  // found through palette entries.
  ReduceToColors(source.get(), 256);
  ASSERT_EQ(source->PixelFormat(), pf8bit);
  ASSERT_NE(source->Palette(), nullptr);
  // Stretched from 4 to 8 pixels, the red half covers columns 0 to 3 and blue 4 to 7.
  StretchBitmapMasked(paper->Canvas(), source.get(), clDefault, 0, 0, 8, 8, 0, 0, 0, 0);
  EXPECT_EQ(paper->Canvas()->Pixels(1, 1), clLime);
  EXPECT_EQ(paper->Canvas()->Pixels(6, 6), clBlue);
}

TEST_F(BitmapHelpersTest, DrawBitmapMaskedStretchesTheSourceRectangle) {
  Owned<TBitmap> paper(Paper());
  Owned<TBitmap> source(Source(false));
  // The right half (blue) over the whole paper, blue see-through: nothing changes...
  DrawBitmapMasked(paper->Canvas(), 0, 0, 8, 8, source.get(), TRect(2, 0, 4, 4), clBlue);
  EXPECT_EQ(paper->Canvas()->Pixels(7, 7), clLime);
  // ...and the left half (red), stretched twice over, covers it.
  DrawBitmapMasked(paper->Canvas(), 0, 0, 8, 8, source.get(), TRect(0, 0, 2, 4), clBlue);
  EXPECT_EQ(paper->Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(paper->Canvas()->Pixels(7, 7), clRed);
}

TEST_F(BitmapHelpersTest, StartUpLoadsTheCursorsAndRegistersTheIconFormat) {
  // The default arrow is the yardstick: a cursor number with nothing loaded also answers with it,
  // as the check after Finalize shows.
  HCURSOR arrow = Screen->Cursors(crDefault);
  EXPECT_NE(Screen->Cursors(crHandCursor), arrow);
  EXPECT_NE(Screen->Cursors(crDragCursor), arrow);
  EXPECT_NE(Screen->Cursors(crHandCursor), Screen->Cursors(crDragCursor));
  // The hand points with the tip of its finger.
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(Screen->Cursors(crHandCursor), &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 5u);
  EXPECT_EQ(info.yHotspot, 0u);
  // GetIconInfo hands out its own copies of the bitmaps, which the caller must delete.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  ASSERT_NE(IconClipboardFormat(), 0u);
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(IconClipboardFormat()));
  BitmapHelpersUnit.Finalize();
  EXPECT_EQ(Screen->Cursors(crHandCursor), arrow);
  // Started again so that the Finalize in TearDown has its counterpart.
  BitmapHelpersUnit.Initialize();
  EXPECT_NE(Screen->Cursors(crHandCursor), arrow);
}

TEST_F(BitmapHelpersTest, CursorOfFileChecksTheFile) {
  TOwnedPtr<TResourceStream> file = MakeOwned<TResourceStream>(HInstance(), "RX_DRAGCUR");
  // A copy of the resource, since its bytes are damaged below.
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(file->Memory()),
                             static_cast<uint8_t*>(file->Memory()) + file->Size());
  HCURSOR cursor = CursorOfFile(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_NE(cursor, nullptr);
  if (cursor) DestroyCursor(cursor);
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    size_t size;
  } cases[] = {
      {"an icon", 2, 1, bytes.size()},
      {"no image", 4, 0, bytes.size()},
      {"cut short", 0, 0, bytes.size() - 1},
      {"offset beyond", 18, 400, bytes.size()},
      {"size beyond", 14, 0xFFFFFFFF, bytes.size()},
      {"header only", 0, 0, 21},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = bytes;
    // An offset of 0 means nothing is overwritten. Type and count are 16-bit fields, the others
    // 32-bit; writing four bytes at 2 would also clear the count.
    if (c.at) std::memcpy(&damaged[c.at], &c.value, c.at == 2 || c.at == 4 ? 2 : 4);
    EXPECT_EQ(CursorOfFile(damaged.data(), static_cast<int64_t>(c.size)), nullptr) << c.name;
  }
}

TEST_F(BitmapHelpersTest, ShowNotImplementedResetsTheCursorTellsAndAborts) {
  // A cursor other than the default, so that the reset can be seen.
  Screen->SetCursor(crHourGlass);
  EXPECT_THROW(ShowNotImplemented(), EAbort);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  auto boxes = ui.RequestsOf(TScriptedUIService::ukMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Function not yet implemented");
  EXPECT_TRUE(boxes[0].Flags & MB_ICONINFORMATION);
}

TEST(BitmapHelpers, PaletteColorSetsTheTopByteTo2) {
  EXPECT_EQ(PaletteColor(clRed), 0x020000FFu);
  // A system colour has to be resolved to its actual value before the top byte is set.
  EXPECT_EQ(PaletteColor(clWindow), 0x02000000u | GetSysColor(COLOR_WINDOW));
}

TEST(BitmapHelpers, ZeroMemory) {
  EXPECT_EQ(AllocZeroMem(0), nullptr);
  EXPECT_EQ(AllocZeroMem(-4), nullptr);
  void* block = AllocZeroMem(100);
  ASSERT_NE(block, nullptr);
  const char zeros[100] = {};
  EXPECT_TRUE(CompareMemBytes(block, zeros, 100));
  MoveMemBytes(block, "abc", 3);
  EXPECT_FALSE(CompareMemBytes(block, zeros, 100));
  EXPECT_EQ(static_cast<char*>(OffsetPointer(block, 2))[0], 'c');
  FreeZeroMem(block);
  // The pointer is passed by reference and cleared, which makes a second call harmless.
  EXPECT_EQ(block, nullptr);
  FreeZeroMem(block);  // nil is fine
  EXPECT_EQ(Max(-3, 2), 2);
  EXPECT_EQ(Min(-3, 2), -3);
}

}  // namespace bitmaphelpers_test
