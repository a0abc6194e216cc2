// The canvas and region wrappers: text flags, region combination, frames,
// edges, tiling, glyphs, text output and clipping, checked on memory
// bitmaps pixel by pixel; and the blend colours of flat button faces.
#include "kxGraphics.h"

#include <gtest/gtest.h>

#include <vector>

#include "Bitmaps.h"
#include "DibSurface.h"

namespace {

// DT_NOPREFIX works the other way round from the rest: it is present by default and kxShowPrefix
// takes it away, so flags of 0 do not give 0. Left and top add nothing because DT_LEFT and DT_TOP
// are themselves 0. The last row shows that combined flags are translated independently.
TEST(kxGraphics, ToDrawTextFlagsMapsEveryBit) {
  struct Row {
    int flags;
    UINT expected;
  } rows[] = {
      {0, DT_NOPREFIX},
      {kxAlignLeft, DT_NOPREFIX},
      {kxAlignRight, DT_NOPREFIX | DT_RIGHT},
      {kxAlignHorzCenter, DT_NOPREFIX | DT_CENTER},
      {kxAlignTop, DT_NOPREFIX},
      {kxAlignBottom, DT_NOPREFIX | DT_BOTTOM},
      {kxAlignVertCenter, DT_NOPREFIX | DT_VCENTER},
      {kxSingleLine, DT_NOPREFIX | DT_SINGLELINE},
      {kxDontClip, DT_NOPREFIX | DT_NOCLIP},
      {kxExpandTabs, DT_NOPREFIX | DT_EXPANDTABS},
      {kxShowPrefix, 0},
      {kxWordBreak, DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL},
      {kxShowEndEllipsis, DT_NOPREFIX | DT_END_ELLIPSIS},
      {kxCalcRect, DT_NOPREFIX | DT_CALCRECT},
      {kxShowPathEllipsis, DT_NOPREFIX | DT_PATH_ELLIPSIS},
      {kxShowPrefix | kxAlignRight | kxSingleLine, DT_RIGHT | DT_SINGLELINE},
  };
  for (const Row& r : rows) EXPECT_EQ(ToDrawTextFlags(r.flags), r.expected) << r.flags;
}

// ---------------------------------------------------------------------------
// Regions

TRect Box(HRGN h) {
  // Only the bounding box comes back, so a region with a notch or a hole can have the same box as
  // a full rectangle. Tests that care about the shape add PtInRegion or EqualRgn.
  RECT r;
  GetRgnBox(h, &r);
  return r;
}

TEST(kxRegion, CombineModesMapToThePlatformModes) {
  EXPECT_EQ(RegionCombineModeMap[rcmReplace], RGN_COPY);
  EXPECT_EQ(RegionCombineModeMap[rcmUnion], RGN_OR);
  EXPECT_EQ(RegionCombineModeMap[rcmDifference], RGN_DIFF);
  EXPECT_EQ(RegionCombineModeMap[rcmIntersect], RGN_AND);
  // The point (2, 2) lies only in the first square and (7, 7) in both. They are needed beside the
  // box: the difference leaves an L shape whose box is still (0, 0, 10, 10), the same as the
  // untouched first square.
  struct Row {
    RegionCombineMode mode;
    TRect box;
    bool inside22, inside77;
  } rows[] = {
      {rcmReplace, TRect(5, 5, 15, 15), false, true},
      {rcmUnion, TRect(0, 0, 15, 15), true, true},
      {rcmDifference, TRect(0, 0, 10, 10), true, false},
      {rcmIntersect, TRect(5, 5, 10, 10), false, true},
  };
  for (const Row& r : rows) {
    TkxRegion* a = Create<TkxRegion>(0, 0, 10, 10);
    // The temporary region is handed over to Combine, which is why only the first region is freed
    // here. Passing false as the third argument, as the next test does, leaves the argument with
    // the caller.
    a->Combine(Create<TkxRegion>(TRect(5, 5, 15, 15)), r.mode);
    EXPECT_EQ(Box(a->Handle()), r.box) << int(r.mode);
    EXPECT_EQ(PtInRegion(a->Handle(), 2, 2) != 0, r.inside22) << int(r.mode);
    EXPECT_EQ(PtInRegion(a->Handle(), 7, 7) != 0, r.inside77) << int(r.mode);
    a->Free();
  }
}

TEST(kxRegion, ConstructorsAreaAndOffset) {
  TkxRegion* empty = Create<TkxRegion>();
  EXPECT_TRUE(empty->HasNoArea());
  // The wrapper takes over the raw handle; the test frees the wrapper and does not delete the
  // handle itself.
  TkxRegion* r = TkxRegion::StaticClass().CreateFromHandle(CreateRectRgn(1, 2, 3, 4));
  EXPECT_FALSE(r->HasNoArea());
  r->Offset(10, 20);
  // Both corners move by the offset: 1 + 10 and 2 + 20 give the top left (11, 22), 3 + 10 and 4 +
  // 20 the bottom right (13, 24).
  EXPECT_EQ(Box(r->Handle()), TRect(11, 22, 13, 24));
  // Keeping the argument: it is still usable afterwards.
  r->Combine(empty, rcmIntersect, false);
  EXPECT_TRUE(r->HasNoArea());
  EXPECT_TRUE(empty->HasNoArea());
  empty->Free();
  r->Free();
}

// ---------------------------------------------------------------------------
// Frames and fills

class kxCanvasTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so surface must stay declared before kx, whose
  // creation takes the address of the surface's canvas. On the way out kx is freed in the
  // destructor body, while the surface still exists.
  kxCanvasTest() : surface(64, 48), kx(Create<TkxCanvas>(&surface.canvas)) {}
  ~kxCanvasTest() override { kx->Free(); }

  // Every pixel of the area: expected colour where In says so, white elsewhere.
  template <class F>
  void ExpectPixels(int W, int H, COLORREF Colour, F In) {
    // ASSERT_EQ returns from this helper at the first wrong pixel, so a bad area gives one message
    // instead of hundreds. It does not end the calling test, which goes on with its next
    // statement.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(surface.At(x, y), In(x, y) ? Colour : RGB(255, 255, 255)) << x << "," << y;
  }

  DibSurface surface;
  TkxCanvas* kx;
};

TEST_F(kxCanvasTest, FrameRectFillsOnlyTheChosenSides) {
  kx->FrameRect(TRect(0, 0, 10, 10), clRed, 2, {bLeft, bBottom});
  // Right and bottom are exclusive: a bottom side 2 thick covers rows 8 and 9. Looking at 12 by 12
  // pixels also catches paint that runs past the 10 by 10 rectangle.
  ExpectPixels(12, 12, RGB(255, 0, 0),
               [](int x, int y) { return (x < 2 && y < 10) || (y >= 8 && y < 10 && x < 10); });
  // clDefault: the brush colour already set.
  surface.Fill(RGB(255, 255, 255));
  kx->SetBrushColor(clBlue);
  kx->FrameRect(TRect(0, 0, 10, 10), clDefault, 1, {bTop, bRight});
  ExpectPixels(12, 12, RGB(0, 0, 255),
               [](int x, int y) { return (y == 0 && x < 10) || (x == 9 && y < 10); });
}

TEST_F(kxCanvasTest, SideFrameGivesTheCornersToRightAndBottom) {
  kx->DrawSideFrame(TRect(0, 0, 10, 10), clRed, clBlue);
  // The pixels (9, 0) and (0, 9) belong to two sides at once, and both must be blue. (5, 5) and
  // (10, 10) show that neither the inside nor the first pixel beyond the corner is touched.
  struct Row {
    int x, y;
    COLORREF c;
  } rows[] = {{0, 0, RGB(255, 0, 0)},      {5, 0, RGB(255, 0, 0)}, {0, 5, RGB(255, 0, 0)},
              {9, 0, RGB(0, 0, 255)},      {0, 9, RGB(0, 0, 255)}, {9, 9, RGB(0, 0, 255)},
              {9, 5, RGB(0, 0, 255)},      {5, 9, RGB(0, 0, 255)}, {5, 5, RGB(255, 255, 255)},
              {10, 10, RGB(255, 255, 255)}};
  for (const Row& r : rows) EXPECT_EQ(surface.At(r.x, r.y), r.c) << r.x << "," << r.y;
}

TEST_F(kxCanvasTest, Draw3DEdgeColourPairs) {
  // Turning both flags over swaps the two colours: sunken outer is shadow then highlight, raised
  // inner is highlight then shadow. The dark shadow and light pair behaves the same way for sunken
  // inner and raised outer.
  struct Row {
    bool sunken, outer;
    TColor leftTop, rightBottom;
  } rows[] = {
      {true, true, clBtnShadow, clBtnHighlight},
      {true, false, cl3DDkShadow, cl3DLight},
      {false, true, cl3DLight, cl3DDkShadow},
      {false, false, clBtnHighlight, clBtnShadow},
  };
  for (const Row& r : rows) {
    // A distinctive fill instead of white, which a system colour could well equal; (5, 5) must
    // keep it, since only the edge is drawn.
    surface.Fill(RGB(1, 2, 3));
    kx->Draw3DEdge(TRect(0, 0, 10, 10), r.sunken, r.outer);
    EXPECT_EQ(surface.At(0, 0), RGBOf(r.leftTop)) << r.sunken << r.outer;
    // (0, 5) and (9, 0) fix the extent of each colour: the left side has the first one, while the
    // top right corner already belongs to the second.
    EXPECT_EQ(surface.At(0, 5), RGBOf(r.leftTop)) << r.sunken << r.outer;
    EXPECT_EQ(surface.At(9, 9), RGBOf(r.rightBottom)) << r.sunken << r.outer;
    EXPECT_EQ(surface.At(9, 0), RGBOf(r.rightBottom)) << r.sunken << r.outer;
    EXPECT_EQ(surface.At(5, 5), RGB(1, 2, 3)) << r.sunken << r.outer;
  }
}

// A 16 x 16 bitmap whose pixels all differ.
TBitmap* PatternBitmap() {
  TBitmap* b = Create<TBitmap>();
  // With 24 bits the colours are stored exactly. Red is x * 16 and green y * 16, at most 240, so a
  // pixel's colour tells which tile position it was copied from.
  b->SetPixelFormat(pf24bit);
  b->SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) b->Canvas()->SetPixels(x, y, RGB(x * 16, y * 16, 77));
  // The caller owns the bitmap and frees it.
  return b;
}

TEST_F(kxCanvasTest, FillRectTilesFromTheCanvasOrigin) {
  TBitmap* bitmap = PatternBitmap();
  int copies = 0;
  // The canvas reports a change for each tile copied, so counting OnChange calls counts the copies
  // and shows that no cell outside the rectangle is drawn.
  struct Counter : TObject {
    int* n;
    void Changed(TObject*) { ++*n; }
  } counter;
  counter.n = &copies;
  surface.canvas.OnChange = TNotifyEvent(&counter, &Counter::Changed);
  // The counts come from the 16-pixel cells that a rectangle touches. (10, 10, 40, 20) reaches
  // columns 0, 16 and 32 and rows 0 and 16, so 3 * 2 = 6. (0, 0, 32, 16) ends exactly on cell
  // borders and needs 2, because right and bottom are exclusive.
  struct Row {
    TRect r;
    int tiles;
  } rows[] = {{TRect(10, 10, 40, 20), 6}, {TRect(0, 0, 32, 16), 2}, {TRect(17, 3, 18, 4), 1}};
  for (const Row& row : rows) {
    surface.Fill(RGB(255, 255, 255));
    // Reset after the fill, so that only the work of FillRect is counted.
    copies = 0;
    kx->FillRect(row.r, bitmap);
    EXPECT_EQ(copies, row.tiles) << row.r.Left;
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x) {
        // The pattern is anchored at the canvas origin, not at the rectangle: the pixel (10, 10)
        // shows tile pixel (10, 10) even where the rectangle starts there. Neighbouring fills
        // therefore join without a seam.
        COLORREF expected = row.r.Contains(TPoint(x, y)) ? RGB((x % 16) * 16, (y % 16) * 16, 77)
                                                         : RGB(255, 255, 255);
        ASSERT_EQ(surface.At(x, y), expected) << x << "," << y;
      }
  }
  // The counter is a local and the canvas belongs to the fixture, which outlives it, so the
  // handler is detached before the counter goes away.
  surface.canvas.OnChange = nullptr;
  bitmap->Free();
}

// Under a window origin of (-10, -10) the rectangles reach left of and above
// the tile grid's origin: the cells there are painted too, each pixel from
// the tile position of its logical point.
TEST_F(kxCanvasTest, FillRectCoversCellsLeftOfAndAboveTheOrigin) {
  TBitmap* bitmap = PatternBitmap();
  // The first two cross the origin on one axis each, the third stays on its positive side and the
  // last lies wholly on the negative side of both axes.
  const TRect rows[] = {TRect(-10, 5, 20, 25), TRect(5, -10, 25, 20), TRect(3, 3, 40, 30),
                        TRect(-10, -10, -1, -2)};
  // The remainder in C++ takes the sign of the dividend, so -10 % 16 is -10. Adding 16 and
  // reducing again gives 6, the tile column that belongs at logical x = -10.
  auto mod16 = [](int V) { return ((V % 16) + 16) % 16; };
  for (const TRect& r : rows) {
    surface.Fill(RGB(255, 255, 255));
    // Logical (-10, -10) now falls on device pixel (0, 0), which brings the negative cells onto
    // the bitmap where they can be read.
    SetWindowOrgEx(kx->Handle(), -10, -10, nullptr);
    kx->FillRect(r, bitmap);
    SetWindowOrgEx(kx->Handle(), 0, 0, nullptr);
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x) {
        // Pixels are read in device coordinates but the rectangle and the tiling are logical,
        // hence the 10 taken off: device 0 is logical -10.
        const int lx = x - 10, ly = y - 10;
        const COLORREF expected = r.Contains(TPoint(lx, ly))
                                      ? RGB(mod16(lx) * 16, mod16(ly) * 16, 77)
                                      : RGB(255, 255, 255);
        ASSERT_EQ(surface.At(x, y), expected) << r.Left << "," << r.Top << " at " << x << "," << y;
      }
  }
  bitmap->Free();
}

TEST_F(kxCanvasTest, FillRectWithAnEmptyBitmapUsesTheBrush) {
  TBitmap* bitmap = Create<TBitmap>();
  // The bitmap object exists but has no width. Tiling in steps of 0 would never get across the
  // rectangle, so this case has to fall back to the brush, just as a null bitmap does below.
  bitmap->SetSize(0, 16);
  kx->SetBrushColor(clLime);
  kx->FillRect(TRect(1, 1, 3, 3), bitmap);
  kx->SetBrushColor(clRed);
  kx->FillRect(TRect(5, 5, 6, 6), nullptr);
  EXPECT_EQ(surface.At(2, 2), RGB(0, 255, 0));
  EXPECT_EQ(surface.At(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(surface.At(3, 3), RGB(255, 255, 255));
  bitmap->Free();
}

TEST_F(kxCanvasTest, InvertAndFocusRectangles) {
  kx->InvertRect(TRect(2, 2, 4, 4));
  ExpectPixels(6, 6, RGB(0, 0, 0), [](int x, int y) { return x >= 2 && x < 4 && y >= 2 && y < 4; });
  // Inverting must not leave another copy mode behind, or later copies on the same canvas would
  // come out wrong.
  EXPECT_EQ(surface.canvas.CopyMode(), cmSrcCopy);
  surface.Fill(RGB(255, 255, 255));
  kx->DrawFocusRect(TRect(0, 0, 10, 10));
  // The line is dotted, and which pixel it starts on is left open: the test asks only that some of
  // the ten pixels changed and some did not.
  int dots = 0;
  for (int x = 0; x < 10; ++x) dots += surface.At(x, 0) != RGB(255, 255, 255);
  EXPECT_GT(dots, 2);
  EXPECT_LT(dots, 10);
  // A focus rectangle is drawn by XOR, so drawing it again at the same place removes it. The
  // colour passed to the next check is unused because its predicate is false everywhere.
  kx->DrawFocusRect(TRect(0, 0, 10, 10));
  ExpectPixels(12, 12, 0, [](int, int) { return false; });
}

TEST_F(kxCanvasTest, GlyphsShowTheBackgroundThroughTheirTransparentColour) {
  // Fuchsia all round (the bottom-left pixel: the transparent colour), one red pixel.
  TBitmap* glyph = Create<TBitmap>();
  glyph->SetPixelFormat(pf24bit);
  glyph->SetSize(4, 4);
  glyph->Canvas()->Brush()->SetColor(clFuchsia);
  glyph->Canvas()->FillRect(TRect(0, 0, 4, 4));
  glyph->Canvas()->SetPixels(1, 1, clRed);
  // Set beforehand so that the style checks after each drawing show it was put back, whatever
  // DrawGlyph needed in between.
  surface.canvas.Brush()->SetStyle(bsSolid);
  // At offset (2, 2) the red glyph pixel (1, 1) lands on (3, 3), and the transparent glyph pixel
  // (0, 0) lands on (2, 2), where the blue background replaces it. (1, 1) lies outside the glyph
  // and stays white.
  kx->DrawGlyph(2, 2, glyph, true, clBlue);
  EXPECT_EQ(surface.At(3, 3), RGB(255, 0, 0));
  EXPECT_EQ(surface.At(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(surface.At(1, 1), RGB(255, 255, 255));
  EXPECT_EQ(surface.canvas.Brush()->Style(), bsSolid);
  // clNone: what is below shows.
  surface.Fill(RGB(0, 255, 0));
  kx->DrawGlyph(2, 2, glyph, true, clNone);
  EXPECT_EQ(surface.At(3, 3), RGB(255, 0, 0));
  EXPECT_EQ(surface.At(2, 2), RGB(0, 255, 0));
  EXPECT_EQ(surface.canvas.Brush()->Style(), bsSolid);
  // Disabled: greyed over the background colour.
  surface.Fill(RGB(255, 255, 255));
  kx->DrawGlyph(2, 2, glyph, false, clBlue);
  EXPECT_EQ(surface.At(2, 2), RGB(0, 0, 255));
  // The exact grey is left open; the pixel only has to lose its red.
  EXPECT_NE(surface.At(3, 3), RGB(255, 0, 0));
  EXPECT_EQ(surface.At(1, 1), RGB(255, 255, 255));
  glyph->Free();
}

// ---------------------------------------------------------------------------
// Text

// Records which routine DrawText used, where and with what, and draws too.
class TDrawTextRecordingCanvas : public TkxCanvas {
  KL_CLASS(TDrawTextRecordingCanvas, TkxCanvas)
 public:
  using TkxCanvas::TkxCanvas;
  // One record serves both routines: flags holds the DT_ format when extTextOut is false and the
  // ETO_ options when it is true. Colour and brush style are taken at the moment of the call,
  // since DrawText may change them between copies and restore them at the end.
  struct Call {
    bool extTextOut;
    TRect r;
    UINT flags;
    TColor fontColor;
    TBrushStyle brushStyle;
  };
  std::vector<Call> calls;

 protected:
  void OutputDrawText(HDC DC, const AnsiString& Text, TRect& R, UINT Format) override {
    // Recorded before the base call, because R is a reference that the drawing routine may alter.
    calls.push_back({false, R, Format, Font()->Color(), Brush()->Style()});
    TkxCanvas::OutputDrawText(DC, Text, R, Format);
  }
  void OutputExtTextOut(HDC DC, int X, int Y, UINT Options, const TRect& R,
                        const AnsiString& Text) override {
    // The text always starts at the rectangle's top left corner, so recording R is enough to
    // record the position too.
    EXPECT_EQ(X, R.Left);
    EXPECT_EQ(Y, R.Top);
    calls.push_back({true, R, Options, Font()->Color(), Brush()->Style()});
    TkxCanvas::OutputExtTextOut(DC, X, Y, Options, R, Text);
  }
};

class kxTextTest : public ::testing::Test {
 protected:
  kxTextTest() : surface(200, 120), kx(Create<TDrawTextRecordingCanvas>(&surface.canvas)) {}
  ~kxTextTest() override { kx->Free(); }
  DibSurface surface;
  TDrawTextRecordingCanvas* kx;
};

TEST_F(kxTextTest, SingleLinesGoThroughExtTextOutUnlessEllipsisOrPrefix) {
  // Expected positions are built from the measured size, so the test does not depend on the font's
  // metrics.
  SIZE s = kx->MeasureText("Hi");
  // The last row has neither ellipsis nor prefix but is not single-line, so it goes to DrawText as
  // well. DT_NOCLIP is expected there although no row passes kxDontClip: the wrapper adds it for
  // this 100 by 50 rectangle.
  struct Row {
    int flags;
    bool extTextOut;
    UINT flagsOrOptions;
  } rows[] = {
      {kxSingleLine | kxAlignRight, true, 0},
      {kxSingleLine | kxAlignRight | kxShowEndEllipsis, false,
       DT_NOPREFIX | DT_SINGLELINE | DT_RIGHT | DT_NOCLIP | DT_END_ELLIPSIS},
      {kxSingleLine | kxShowPrefix, false, DT_SINGLELINE | DT_NOCLIP},
      {kxSingleLine | kxShowPathEllipsis, false,
       DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP | DT_PATH_ELLIPSIS},
      {kxAlignRight, false, DT_NOPREFIX | DT_RIGHT | DT_NOCLIP},
  };
  for (const Row& r : rows) {
    kx->calls.clear();
    kx->DrawText("Hi", TRect(0, 0, 100, 50), r.flags);
    ASSERT_EQ(kx->calls.size(), 1u) << r.flags;
    EXPECT_EQ(kx->calls[0].extTextOut, r.extTextOut) << r.flags;
    EXPECT_EQ(kx->calls[0].flags, r.flagsOrOptions) << r.flags;
    if (r.extTextOut) {
      // ExtTextOut gets no alignment option; right alignment is done by moving the left edge. For
      // a text 14 wide it becomes 100 - 14 = 86, and the other three edges stay.
      EXPECT_EQ(kx->calls[0].r, TRect(100 - s.cx, 0, 100, 50));
    }
  }
}

TEST_F(kxTextTest, ExtTextOutAlignsAndClipsWhatDoesNotFit) {
  SIZE s = kx->MeasureText("Hi");
  // Centring uses the sum of the edges: between 10 and 110 a text 14 wide starts at (120 - 14) / 2
  // = 53. In the narrow row right alignment would push the start to -1 and cut off the beginning
  // of the text, so the left edge stays at 0, while bottom alignment still applies.
  struct Row {
    int flags;
    TRect r, expected;
    UINT options;
  } rows[] = {
      {kxSingleLine | kxAlignHorzCenter | kxAlignVertCenter, TRect(10, 10, 110, 60),
       TRect((120 - s.cx) / 2, (70 - s.cy) / 2, 110, 60), 0},
      {kxSingleLine | kxAlignBottom, TRect(0, 0, 100, 50), TRect(0, 50 - s.cy, 100, 50), 0},
      // Too narrow: no horizontal alignment and clipped.
      {kxSingleLine | kxAlignRight | kxAlignBottom, TRect(0, 0, s.cx - 1, 50),
       TRect(0, 50 - s.cy, s.cx - 1, 50), ETO_CLIPPED},
  };
  for (const Row& r : rows) {
    kx->calls.clear();
    kx->DrawText("Hi", r.r, r.flags);
    ASSERT_EQ(kx->calls.size(), 1u);
    EXPECT_TRUE(kx->calls[0].extTextOut);
    EXPECT_EQ(kx->calls[0].r, r.expected) << r.flags;
    EXPECT_EQ(kx->calls[0].flags, r.options) << r.flags;
  }
  kx->calls.clear();
  // Empty text reaches neither output routine.
  kx->DrawText("", TRect(0, 0, 100, 50), kxSingleLine);
  EXPECT_TRUE(kx->calls.empty());
}

TEST_F(kxTextTest, MultiLineTextIsAlignedVerticallyByHand) {
  const AnsiString text = "Ab\nCd";
  // Starts with no height; CalcTextBounds keeps the width for the layout and sets the height the
  // two lines need.
  TRect block(0, 0, 100, 0);
  kx->CalcTextBounds(text, block, 0);
  int h = block.Height();
  ASSERT_GE(h, 2 * kx->TextHeight("Ab"));
  // The Windows DrawText honours DT_VCENTER and DT_BOTTOM only for single lines, so the wrapper
  // has to move the top itself. For a block 32 high in 100 the tops are 34 when centred and 68 at
  // the bottom.
  struct Row {
    int flags;
    int top;
  } rows[] = {{kxAlignVertCenter, (100 - h) / 2}, {kxAlignBottom, 100 - h}, {kxAlignTop, 0}};
  for (const Row& r : rows) {
    kx->calls.clear();
    kx->DrawText(text, TRect(0, 0, 100, 100), r.flags);
    ASSERT_EQ(kx->calls.size(), 1u);
    EXPECT_FALSE(kx->calls[0].extTextOut);
    EXPECT_EQ(kx->calls[0].r, TRect(0, r.top, 100, 100)) << r.flags;
  }
}

TEST_F(kxTextTest, DisabledTextIsEmbossedAndTheCanvasRestored) {
  surface.canvas.Brush()->SetStyle(bsSolid);
  surface.canvas.Font()->SetColor(clRed);
  const TRect r(10, 10, 150, 60);
  kx->DrawText("Hi", r, kxSingleLine, false);
  ASSERT_EQ(kx->calls.size(), 2u);
  // The highlight copy goes first, moved one pixel right and down; the shadow copy after it gives
  // up the last pixel at right and bottom. Together they stay inside the rectangle that was asked
  // for.
  EXPECT_EQ(kx->calls[0].r, TRect(11, 11, 150, 60));
  EXPECT_EQ(kx->calls[0].fontColor, clBtnHighlight);
  // A clear brush is essential here: with a solid one the second copy's background would wipe out
  // the first copy.
  EXPECT_EQ(kx->calls[0].brushStyle, bsClear);
  EXPECT_EQ(kx->calls[1].r, TRect(10, 10, 149, 59));
  EXPECT_EQ(kx->calls[1].fontColor, clBtnShadow);
  EXPECT_EQ(surface.canvas.Brush()->Style(), bsSolid);
  EXPECT_EQ(surface.canvas.Font()->Color(), clRed);
  // The shadow copy is drawn last, over the highlight copy one pixel down and right of it.
  bool shadow = false;
  for (int y = 10; y < 40 && !shadow; ++y)
    for (int x = 10; x < 40 && !shadow; ++x)
      if (surface.At(x, y) == RGBOf(clBtnShadow)) {
        shadow = true;
        // Where the diagonal neighbour is shadow too, the second copy has covered the highlight,
        // so there is nothing to compare. The search ends at the first shadow pixel found.
        if (surface.At(x + 1, y + 1) != RGBOf(clBtnShadow)) {
          EXPECT_EQ(surface.At(x + 1, y + 1), RGBOf(clBtnHighlight)) << x << "," << y;
        }
      }
  EXPECT_TRUE(shadow);
  // Disabled, right aligned: one pixel kept for the highlight copy.
  kx->calls.clear();
  SIZE s = kx->MeasureText("Hi");
  kx->DrawText("Hi", TRect(0, 0, 100, 50), kxSingleLine | kxAlignRight, false);
  ASSERT_EQ(kx->calls.size(), 2u);
  // For a text 14 wide the shadow copy starts at 100 - 14 - 1 = 85 and the highlight copy at 86,
  // so the latter ends exactly at the right edge.
  EXPECT_EQ(kx->calls[1].r.Left, 100 - s.cx - 1);
  EXPECT_EQ(kx->calls[0].r.Left, 100 - s.cx);
}

TEST_F(kxTextTest, CalcTextBoundsAlignsWithinTheOriginalSize) {
  SIZE s = kx->MeasureText("Hi");
  // The result has the size of the text but sits where the flags put it inside the original 100 by
  // 40. A text 14 wide, centred, spans 43 to 57.
  struct Row {
    int flags;
    TRect expected;
  } rows[] = {
      {kxSingleLine, TRect(0, 0, s.cx, s.cy)},
      {kxSingleLine | kxAlignHorzCenter, TRect((100 - s.cx) / 2, 0, (100 - s.cx) / 2 + s.cx, s.cy)},
      {kxSingleLine | kxAlignRight, TRect(100 - s.cx, 0, 100, s.cy)},
      {kxSingleLine | kxAlignVertCenter, TRect(0, (40 - s.cy) / 2, s.cx, (40 - s.cy) / 2 + s.cy)},
      {kxSingleLine | kxAlignBottom, TRect(0, 40 - s.cy, s.cx, 40)},
  };
  for (const Row& r : rows) {
    // Made anew for each row, because the call overwrites the rectangle it is given.
    TRect rect(0, 0, 100, 40);
    kx->CalcTextBounds("Hi", rect, r.flags);
    EXPECT_EQ(rect, r.expected) << r.flags;
  }
}

TEST_F(kxTextTest, MeasureFontHeightTakesTheFont) {
  TFont* font = Create<TFont>();
  // A negative height asks for the character height without internal leading, so the full line can
  // be taller but not lower than 30.
  font->SetHeight(-30);
  int h = kx->MeasureFontHeight(font);
  // Measuring leaves the font on the canvas; it is not put back. The TextHeight comparison below
  // relies on that.
  EXPECT_EQ(surface.canvas.Font()->Height(), -30);
  EXPECT_EQ(h, kx->TextHeight("Qq"));
  EXPECT_GE(h, 30);
  font->Free();
}

// ---------------------------------------------------------------------------
// Clipping

TEST_F(kxCanvasTest, ClipRegionsSaveRestoreAndCombine) {
  // Without a clip region the result is still a region to be freed, one large enough to stand for
  // no limit.
  TkxRegion* none = kx->GetClipRegion();
  EXPECT_EQ(Box(none->Handle()), TRect(0, 0, 107374182, 107374182));
  none->Free();

  kx->IntersectClipRect(TRect(2, 2, 20, 20));
  TkxRegion* saved = kx->GetClipRegion();
  kx->ExcludeClipRect(TRect(5, 5, 10, 10));
  EXPECT_FALSE(kx->RectVisible(TRect(6, 6, 7, 7)));
  // The saved region is handed over here and must not be freed or used again by the test.
  kx->SetClipRegion(saved, rcmReplace);
  TkxRegion* now = kx->GetClipRegion();
  TkxRegion* expected = Create<TkxRegion>(2, 2, 20, 20);
  // Compares the shape, not the box: a leftover hole from ExcludeClipRect would have the same box
  // and go unnoticed.
  EXPECT_TRUE(EqualRgn(now->Handle(), expected->Handle()));
  now->Free();
  expected->Free();

  // The other operations move the region from logical to device coordinates.
  SelectClipRgn(surface.DC(), nullptr);
  SetWindowOrgEx(surface.DC(), 10, 10, nullptr);
  TkxRegion* r = Create<TkxRegion>(15, 15, 20, 20);
  // The conversion changes the region object itself: with the origin at (10, 10), 15..20 becomes
  // 5..10. It was kept by passing false, so its new box can be read and the test frees it.
  kx->SetClipRegion(r, rcmIntersect, false);
  EXPECT_EQ(Box(r->Handle()), TRect(5, 5, 10, 10));
  r->Free();
  TkxRegion* clip = kx->GetClipRegion();
  EXPECT_EQ(Box(clip->Handle()), TRect(5, 5, 10, 10));
  clip->Free();
  // RectVisible takes logical coordinates: (15, 15) is device (5, 5), inside the clip, while
  // logical (5, 5) is device -5.
  EXPECT_TRUE(kx->RectVisible(TRect(15, 15, 16, 16)));
  EXPECT_FALSE(kx->RectVisible(TRect(5, 5, 6, 6)));
  // The logical square from 17 becomes device 7 onwards and is cut out of 5..10, leaving an L
  // shape: (15, 15) stays visible and (18, 18) does not.
  kx->SetClipRegion(Create<TkxRegion>(17, 17, 30, 30), rcmDifference);
  EXPECT_TRUE(kx->RectVisible(TRect(15, 15, 16, 16)));
  EXPECT_FALSE(kx->RectVisible(TRect(18, 18, 19, 19)));
  EXPECT_EQ(kx->WindowOrg(), TPoint(10, 10));
  SetWindowOrgEx(surface.DC(), 0, 0, nullptr);
  SelectClipRgn(surface.DC(), nullptr);
}

// ---------------------------------------------------------------------------
// Screen canvas and colours

TEST(kxScreenCanvas, MeasuresOnTheScreen) {
  TkxScreenCanvas* screen = TkxScreenCanvas::StaticClass().Create();
  // The canvas supplies a device context by itself, so text can be measured with no window or
  // bitmap at hand.
  EXPECT_NE(screen->Handle(), nullptr);
  EXPECT_GT(screen->MeasureText("Qq").cy, 0);
  EXPECT_EQ(screen->TextWidth(""), 0);
  screen->Free();
}

TEST(kxColors, BlendRule) {
  const TColor face = RGB(212, 208, 200), highlight = RGB(10, 36, 106), window = RGB(255, 255, 255);
  // Pure black and pure white faces are not blended: the highlight colour comes back unchanged for
  // either set of weights.
  struct Row {
    TColor face;
    const int* weights;
    TColor expected;
  } rows[] = {
      {face, kxHotBlend, RGB(183, 191, 212)},
      {face, kxPressedBlend, RGB(136, 147, 177)},
      {0, kxHotBlend, highlight},
      {0xFFFFFF, kxHotBlend, highlight},
      {0, kxPressedBlend, highlight},
      {0xFFFFFF, kxPressedBlend, highlight},
  };
  // The clamping check after this loop uses RGB(255, 255, 254), one step off white, because pure
  // white would take the unblended path and never produce a negative sum.
  for (const Row& r : rows)
    EXPECT_EQ(
        BlendButtonColors(r.face, highlight, window, r.weights[0], r.weights[1], r.weights[2]),
        r.expected)
        << std::hex << r.face;
  // A channel below 0 is kept at 0.
  EXPECT_EQ(BlendButtonColors(RGB(255, 255, 254), 0, 0, -2, 30, 72), 0);
  // The system's blend is a screen colour.
  EXPECT_EQ(GetNearestScreenColor(GetHotBlendColor()), GetHotBlendColor());
}

}  // namespace
