// The drawing routines, checked pixel by pixel on 32-bit memory bitmaps, and
// the arithmetic behind them (gradient bands, HLS, button shades, arrow
// boxes, scroll-bar layout) read directly.
#include "KlVCLUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Forms.h"
#include "PixelSurface.h"

// Named: the folder's test sources may be compiled joined.
namespace vcl_utils_test {

using namespace kl;
using fixtures::PixelSurface;

// Every untouched pixel of a PixelSurface is expected to read back as this value, so a probe that
// finds it proves the routine did not paint there. Its near-black channels 1, 2, 3 keep it apart
// from clBlack and from the other fixed colours drawn here; a test colour equal to it would make
// painted and unpainted pixels look the same.
constexpr COLORREF kMarker = RGB(1, 2, 3);

// Failure messages become readable hex this way instead of decimal. A COLORREF holds blue in its
// high byte, so the digits come out blue first: RGB(200, 100, 50) prints as 3264C8.
std::string Hex(COLORREF c) {
  char s[16];
  wsprintfA(s, "%06X", static_cast<unsigned>(c));
  return s;
}

// --- colours and HLS

TEST(KlVCLUtilsColors, ChannelsOfRGBAndSystemColours) {
  EXPECT_EQ(ColorRed(RGB(10, 20, 30)), 10);
  EXPECT_EQ(ColorGreen(RGB(10, 20, 30)), 20);
  EXPECT_EQ(ColorBlue(RGB(10, 20, 30)), 30);
  // clBtnFace names a system colour and carries no channels itself, so the accessors have to
  // resolve it first. The expected value is taken from the running system because the scheme
  // decides it.
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(ColorRed(clBtnFace), GetRValue(face));
  EXPECT_EQ(ColorBlue(clBtnFace), GetBValue(face));
}

// All three parts run on a scale of 252, so the hues of red, green and blue are 0, 84 and 168. A
// grey has no hue of its own and is given 168. The integer scale loses detail: 128 becomes
// lightness 126, and 126 * 255 / 252 = 127.5 comes back as 127, which is why each row states its
// own return colour.
TEST(KlVCLUtilsColors, RGBToHLSAndBack) {
  struct Row {
    COLORREF rgb;
    int h, l, s;
    COLORREF back;
  } rows[] = {
      {RGB(128, 128, 128), 168, 126, 0, RGB(127, 127, 127)},
      {RGB(255, 0, 0), 0, 126, 252, RGB(255, 0, 0)},
      {RGB(0, 255, 0), 84, 126, 252, RGB(0, 255, 0)},
      {RGB(0, 0, 255), 168, 126, 252, RGB(0, 0, 255)},
      {RGB(0, 0, 0), 168, 0, 0, RGB(0, 0, 0)},
      {RGB(255, 255, 255), 168, 252, 0, RGB(255, 255, 255)},
      {RGB(200, 100, 50), 14, 124, 151, RGB(200, 100, 51)},
  };
  for (const Row& r : rows) {
    // Hue, lightness and saturation travel packed in one integer, and the same packed value is fed
    // back to HLSToRGB, so a row checks both the accessors and the inverse. For RGB(200, 100, 50)
    // the lightness is (200 + 50) / 2 = 125 of 255, which lands on 124 of 252.
    uint32_t hls = RGBToHLS(static_cast<TColor>(r.rgb));
    EXPECT_EQ(HLSHue(hls), r.h) << Hex(r.rgb);
    EXPECT_EQ(HLSLightness(hls), r.l) << Hex(r.rgb);
    EXPECT_EQ(HLSSaturation(hls), r.s) << Hex(r.rgb);
    EXPECT_EQ(Hex(HLSToRGB(hls)), Hex(r.back));
  }
  // A light colour with a lightness above 126 takes the other saturation rule.
  uint32_t light = RGBToHLS(static_cast<TColor>(RGB(255, 200, 200)));
  // The largest and smallest channels, 255 and 200, sum to 455, giving lightness 225. Saturation
  // then divides their difference by 510 - 455 = 55, and 55 / 55 is the full 252. Dividing by the
  // sum, as for dark colours, would give only about 30.
  EXPECT_EQ(HLSLightness(light), 225);
  EXPECT_EQ(HLSSaturation(light), 252);
}

// Three cases are told apart: the button face takes all four system shades, black keeps the
// system's edges around a black face, and other colours derive their edges from their own
// lightness. Black needs its own case because scaling a lightness of 0 gives 0 for every shade.
TEST(KlVCLUtilsColors, ButtonShadesFromABaseColour) {
  TKlButtonShades face = ButtonShadesOf(clBtnFace);
  EXPECT_EQ(face.Highlight, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(face.Dark, GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(face.Face, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(face.Shadow, GetSysColor(COLOR_BTNSHADOW));
  // Black: the system's highlight and shadows, the face black.
  TKlButtonShades black = ButtonShadesOf(clBlack);
  EXPECT_EQ(black.Highlight, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(black.Dark, GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(black.Face, RGB(0, 0, 0));
  EXPECT_EQ(black.Shadow, GetSysColor(COLOR_BTNSHADOW));
  // Another colour: its own hue, lighter and darker (L 124 -> 165, 62, 83).
  TKlButtonShades own = ButtonShadesOf(static_cast<TColor>(RGB(200, 100, 50)));
  // The face has to be the base colour itself. Passing it through HLS and back would turn the blue
  // 50 into 51, as the conversion table above shows.
  EXPECT_EQ(own.Face, RGB(200, 100, 50));
  // Only the lightness is compared, since the shades are rounded on the way to RGB. The three
  // values sit at about 4/3, 1/2 and 2/3 of the base's 124: 165.3, 62 and 82.7.
  EXPECT_EQ(HLSLightness(RGBToHLS(static_cast<TColor>(own.Highlight))), 165);
  EXPECT_EQ(HLSLightness(RGBToHLS(static_cast<TColor>(own.Dark))), 62);
  EXPECT_EQ(HLSLightness(RGBToHLS(static_cast<TColor>(own.Shadow))), 83);
}

// The rectangle (1, 1, 11, 11) excludes its right and bottom edge, so the outer ring lies on
// columns and rows 1 and 10 and the inner ring on 2 and 9. Pressing the button swaps the light and
// dark sides, and being hot selects the stronger dark shadow.
TEST(KlVCLUtilsColors, ButtonFrameExOnButtonFaceAndOnBlack) {
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), dk = GetSysColor(COLOR_3DDKSHADOW);
  COLORREF fc = GetSysColor(COLOR_BTNFACE), sh = GetSysColor(COLOR_BTNSHADOW);
  struct Row {
    bool hot, down;
    COLORREF outerTL, outerBR, innerTL, innerBR;
  } rows[] = {
      {true, false, hi, dk, fc, sh},
      {false, false, hi, sh, fc, fc},
      {true, true, dk, hi, sh, fc},
      {false, true, sh, hi, fc, fc},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("hot ") + (r.hot ? "1" : "0") + " down " + (r.down ? "1" : "0"));
    // A thin frame is the outer ring alone, so the inner probes must then read the marker while
    // the outer ones stay the same.
    for (bool thin : {false, true}) {
      PixelSurface s(12, 12);
      DrawButtonFrameEx(s.DC(), TRect(1, 1, 11, 11), r.hot, r.down, clBtnFace, thin);
      EXPECT_EQ(Hex(s.At(1, 5)), Hex(r.outerTL));  // left
      EXPECT_EQ(Hex(s.At(5, 1)), Hex(r.outerTL));  // top
      EXPECT_EQ(Hex(s.At(10, 5)), Hex(r.outerBR));
      EXPECT_EQ(Hex(s.At(5, 10)), Hex(r.outerBR));
      EXPECT_EQ(Hex(s.At(2, 5)), Hex(thin ? kMarker : r.innerTL));
      EXPECT_EQ(Hex(s.At(9, 5)), Hex(thin ? kMarker : r.innerBR));
      EXPECT_EQ(Hex(s.At(5, 5)), Hex(kMarker));  // the middle stays
      EXPECT_EQ(Hex(s.At(0, 0)), Hex(kMarker));
    }
  }
  // With black as the base only the face colour changes: the inner left line turns black, while
  // the highlight and both shadows remain the system's.
  PixelSurface s(12, 12);
  DrawButtonFrameEx(s.DC(), TRect(1, 1, 11, 11), true, false, clBlack, false);
  EXPECT_EQ(Hex(s.At(1, 5)), Hex(hi));
  EXPECT_EQ(Hex(s.At(10, 5)), Hex(dk));
  EXPECT_EQ(Hex(s.At(2, 5)), Hex(RGB(0, 0, 0)));
  EXPECT_EQ(Hex(s.At(9, 5)), Hex(sh));
}

// --- keyboard

TEST(KlVCLUtilsKeyboard, TimingOfSpeedAndDelay) {
  // The raw setting is passed in, so the conversion can be checked without touching the user's
  // keyboard settings. Delay steps 0 to 3 become 250 to 1000 in steps of 250, speed 0 is the slow
  // end at 1000, and a parameter that is neither of the two comes back unchanged.
  EXPECT_EQ(KeyboardTimingOf(SPI_GETKEYBOARDSPEED, 0), 1000);
  EXPECT_EQ(KeyboardTimingOf(SPI_GETKEYBOARDSPEED, 31), 31);
  EXPECT_EQ(KeyboardTimingOf(SPI_GETKEYBOARDDELAY, 0), 250);
  EXPECT_EQ(KeyboardTimingOf(SPI_GETKEYBOARDDELAY, 3), 1000);
  EXPECT_EQ(KeyboardTimingOf(SPI_GETMOUSEHOVERTIME, 400), 400);
  // The wrapper is compared with a direct query of the same setting, so the test holds whatever
  // delay the machine has. A setting of 1, for instance, must give 500.
  DWORD delay = 0;
  SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
  EXPECT_EQ(GetKeyboardTiming(SPI_GETKEYBOARDDELAY), (static_cast<int>(delay) + 1) * 250);
}

// --- gradients

TEST(KlVCLUtilsGradient, BandsByMulDiv) {
  // Band edges are rounded thirds of the width: 10 / 3 = 3.33 gives 3 and 20 / 3 = 6.67 gives 7.
  // Each band ends where the next begins, so the middle one is a pixel wider and no gap appears.
  // Colours are spread over steps - 1 so that the last band reaches the end colour exactly.
  auto bands = GradientBands(TRect(0, 0, 10, 1), clBlack, clWhite, 3, false);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].Rect, TRect(0, 0, 3, 1));
  EXPECT_EQ(bands[1].Rect, TRect(3, 0, 7, 1));
  EXPECT_EQ(bands[2].Rect, TRect(7, 0, 10, 1));
  EXPECT_EQ(Hex(bands[1].Color), Hex(RGB(128, 128, 128)));  // 127.5 rounds up
  EXPECT_EQ(Hex(bands[2].Color), Hex(RGB(255, 255, 255)));
  // Downwards the half rounds away from zero too: 255 - 128.
  auto down = GradientBands(TRect(0, 5, 4, 35), clWhite, clBlack, 3, true);
  // The middle step is half of -255, or -127.5, which rounds to -128 and leaves 127. The same
  // gradient run in the other direction therefore has a middle of 128, not 127.
  EXPECT_EQ(Hex(down[1].Color), Hex(RGB(127, 127, 127)));
  EXPECT_EQ(down[1].Rect, TRect(0, 15, 4, 25));
  // Zero steps must return no bands at all, before anything is divided by the step count.
  EXPECT_TRUE(GradientBands(TRect(0, 0, 10, 1), clBlack, clWhite, 0, false).empty());
}

// One step paints everything in the start colour, and zero or negative steps paint nothing. Equal
// colours are the exception: they fill the whole rectangle even with zero steps, since there is
// nothing to blend.
TEST(KlVCLUtilsGradient, PaintedColumns) {
  struct Row {
    TColor from, to;
    int steps;
    const char* columns;  // 'b' black, 'w' white, 'g' the equal colour, '.' untouched
  } rows[] = {
      {clBlack, clWhite, 2, "bbbbbwwwww"},
      {clBlack, clWhite, 1, "bbbbbbbbbb"},
      {clBlack, clWhite, 0, ".........."},
      {clBlack, clWhite, -1, ".........."},
      {RGB(9, 99, 199), RGB(9, 99, 199), 0, "gggggggggg"},
  };
  for (const Row& r : rows) {
    // The surface is one column wider than the rectangle on both sides, so columns 0 and 11 show
    // whether a band spills over an edge.
    PixelSurface s(12, 3);
    DrawGradient(s.DC(), TRect(1, 0, 11, 3), r.from, r.to, r.steps, false);
    std::string got;
    for (int x = 1; x <= 10; ++x) {
      COLORREF c = s.At(x, 1);
      got += c == RGB(0, 0, 0)         ? 'b'
             : c == RGB(255, 255, 255) ? 'w'
             : c == RGB(9, 99, 199)    ? 'g'
             : c == kMarker            ? '.'
                                       : '?';
    }
    EXPECT_EQ(got, r.columns) << r.steps;
    EXPECT_EQ(s.At(0, 1), kMarker);
    EXPECT_EQ(s.At(11, 1), kMarker);
  }
  // More steps than pixels: the empty bands are skipped, every pixel painted once.
  PixelSurface many(10, 1);
  // Band i starts at i * 10 / 20, with halves rounded up: the starts run 0, 1, 1, 2, 2 and so on,
  // so every odd band is empty. The last one, 19, spans 10 to 10, and pixel 9 belongs to band 18,
  // whose value is 255 * 18 / 19 = 241.6, or 242.
  DrawGradient(many.DC(), TRect(0, 0, 10, 1), clBlack, clWhite, 20, false);
  EXPECT_EQ(many.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(many.At(9, 0), RGB(242, 242, 242));  // the last band is empty
  // Strictly rising values prove that no two columns share a band and that no column was left at
  // the marker.
  for (int x = 1; x < 10; ++x) EXPECT_GT(GetRValue(many.At(x, 0)), GetRValue(many.At(x - 1, 0)));
  // Vertical bands run top to bottom.
  PixelSurface v(2, 10);
  DrawGradient(v.DC(), TRect(0, 0, 2, 10), clBlack, clWhite, 2, true);
  EXPECT_EQ(v.At(1, 4), RGB(0, 0, 0));
  EXPECT_EQ(v.At(1, 5), RGB(255, 255, 255));
}

// A control that paints its background in parts must show no seam. The point says which pixel of
// the full gradient falls on the section's origin, and the bands must come from the full
// rectangle, not from the section.
TEST(KlVCLUtilsGradient, TwoSectionsMatchTheWholeGradient) {
  TColor from = RGB(250, 10, 30), to = RGB(20, 240, 90);
  TRect gradient(0, 0, 100, 2);
  PixelSurface whole(100, 2), left(50, 2), right(50, 2);
  // Seven bands over 100 pixels put the middle one at 43 to 57, so the cut at 50 runs through a
  // band. Bands worked out anew for each half would differ from the whole picture at once.
  DrawGradient(whole.DC(), gradient, from, to, 7, false);
  DrawGradientSection(left.DC(), TRect(0, 0, 50, 2), gradient, TPoint(0, 0), from, to, 7, false);
  DrawGradientSection(right.DC(), TRect(0, 0, 50, 2), gradient, TPoint(50, 0), from, to, 7, false);
  for (int x = 0; x < 50; ++x)
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(Hex(left.At(x, y)), Hex(whole.At(x, y))) << x;
      EXPECT_EQ(Hex(right.At(x, y)), Hex(whole.At(50 + x, y))) << x;
    }
}

// --- arrows

// The pixels of a 15 x 15 area: '#' the colour, 'h' highlight, 's' shadow.
std::string Picture(const PixelSurface& s, COLORREF color) {
  std::string p;
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 15; ++x) {
      COLORREF c = s.At(x, y);
      p += c == color                             ? '#'
           : c == GetSysColor(COLOR_BTNHIGHLIGHT) ? 'h'
           : c == GetSysColor(COLOR_BTNSHADOW)    ? 's'
           : c == kMarker                         ? '.'
                                                  : '?';
    }
    p += '\n';
  }
  return p;
}

// A picture with Pattern at (X, Y) in Mark over Base.
std::string Place(std::string Base, const std::vector<std::string>& Pattern, int X, int Y,
                  char Mark) {
  for (size_t r = 0; r < Pattern.size(); ++r)
    for (size_t c = 0; c < Pattern[r].size(); ++c)
      if (Pattern[r][c] == '#') Base[(Y + r) * 16 + X + c] = Mark;
  return Base;
}

// Left and right arrows fill a box of 4 x 7, up and down ones 7 x 4. Centred in 15 x 15 that gives
// (15 - 4) / 2 = 5 and (15 - 7) / 2 = 4 after dropping the half.
TEST(KlVCLUtilsArrow, TheFourDirectionsAndTheDisabledArrow) {
  const std::string empty = [] {
    std::string e;
    for (int y = 0; y < 15; ++y) e += std::string(15, '.') + '\n';
    return e;
  }();
  struct Row {
    TArrowDirection direction;
    int x, y;  // the box origin centred in 15 x 15
    std::vector<std::string> pattern;
  } rows[] = {
      {adLeft, 5, 4, {"...#", "..##", ".###", "####", ".###", "..##", "...#"}},
      {adRight, 5, 4, {"#...", "##..", "###.", "####", "###.", "##..", "#..."}},
      {adUp, 4, 5, {"...#...", "..###..", ".#####.", "#######"}},
      {adDown, 4, 5, {"#######", ".#####.", "..###..", "...#..."}},
  };
  const COLORREF color = RGB(10, 20, 30);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.direction);
    PixelSurface s(15, 15);
    // Lime occurs in no arrow, so reading it back afterwards shows that the pen colour was put
    // back after drawing and not merely left at the arrow's own colour.
    s.canvas.Pen()->SetColor(clLime);
    DrawArrow(&s.canvas, r.direction, TRect(0, 0, 15, 15), color, true);
    EXPECT_EQ(Picture(s, color), Place(empty, r.pattern, r.x, r.y, '#'));
    EXPECT_EQ(s.canvas.Pen()->Color(), clLime);

    // Disabled: the highlight arrow one pixel right and down, the shadow one
    // over it at the plain place.
    PixelSurface d(15, 15);
    d.canvas.Pen()->SetColor(clLime);
    DrawArrow(&d.canvas, r.direction, TRect(0, 0, 15, 15), color, false);
    // The inner call lays down the highlight and the outer one the shadow over it, in the order
    // the routine paints. Reversed, the highlight would win where the two arrows overlap.
    std::string expected =
        Place(Place(empty, r.pattern, r.x + 1, r.y + 1, 'h'), r.pattern, r.x, r.y, 's');
    EXPECT_EQ(Picture(d, color), expected);
    EXPECT_EQ(d.canvas.Pen()->Color(), clLime);

    // Too small a rectangle: nothing, and the pen colour kept.
    PixelSurface t(15, 15);
    // The 2 x 2 rectangle is below the smallest size for every direction. The early way out must
    // leave the pen alone too, for the enabled and the disabled arrow.
    t.canvas.Pen()->SetColor(clLime);
    DrawArrow(&t.canvas, r.direction, TRect(3, 3, 5, 5), color, true);
    DrawArrow(&t.canvas, r.direction, TRect(3, 3, 5, 5), color, false);
    EXPECT_EQ(Picture(t, color), empty);
    EXPECT_EQ(t.canvas.Pen()->Color(), clLime);
  }
}

TEST(KlVCLUtilsArrow, BoxOriginInAnOffsetRectangle) {
  // The origin is written to the last argument, and the result says whether the arrow fits at all.
  // The last argument but one is the enabled flag; when it is false the origin moves one pixel
  // right and down.
  TPoint o;
  ASSERT_TRUE(ArrowBoxOrigin(adDown, TRect(10, 20, 17, 24), true, o));
  EXPECT_EQ(o, TPoint(10, 20));  // exactly the box
  ASSERT_TRUE(ArrowBoxOrigin(adLeft, TRect(10, 20, 13, 26), false, o));
  EXPECT_EQ(o, TPoint(11, 21));  // the smallest one, disabled
  // The smallest accepted rectangle is one pixel less than the box each way: 3 x 6 for left and
  // right, 6 x 3 for up and down. These two cases are one pixel shorter in the long direction and
  // are refused.
  EXPECT_FALSE(ArrowBoxOrigin(adLeft, TRect(0, 0, 3, 5), true, o));
  EXPECT_FALSE(ArrowBoxOrigin(adUp, TRect(0, 0, 5, 3), true, o));
  EXPECT_TRUE(ArrowBoxOrigin(adUp, TRect(0, 0, 6, 3), true, o));
}

// --- bitmaps and fills

TEST(KlVCLUtilsBitmap, TransparentPixelsLeaveTheDestination) {
  const COLORREF key = RGB(255, 0, 255);
  // The source: a 6 x 4 bitmap, every pixel different, some in the key colour.
  BITMAPINFO bi{};
  // The negative height makes the bitmap top-down, so bits[y * 6 + x] is the pixel at row y
  // counted from the top. With a positive height the rows would be stored upside down.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 6, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t* bits = nullptr;
  HBITMAP source =
      CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  // A 32-bit DIB pixel keeps red in bits 16 to 23 and blue in the lowest byte, the reverse of a
  // COLORREF, so the channels are repacked before being written directly to memory.
  auto pixel = [](COLORREF c) {
    return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      bits[y * 6 + x] = (x + y) % 3 == 0 ? pixel(key) : pixel(RGB(10 * x, 20 * y, 100));
  // A copy of all 24 source pixels is kept because masking could be done in the source bitmap
  // itself; the routine has to leave it as it was.
  std::vector<uint32_t> before(bits, bits + 24);

  PixelSurface dest(10, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) dest.Set(x, y, RGB(x, y, 7));
  // Columns 1 to 4 of the source land on destination columns 3 to 6, and rows 0 to 3 on rows 2 to
  // 5. Destination (3, 2) takes source (1, 0) and becomes RGB(10, 0, 100), while (4, 3) takes
  // source (2, 1), whose sum 3 marks it as key, and keeps RGB(4, 3, 7).
  DrawTransparentBitmapRect(dest.DC(), source, 3, 2, TRect(1, 0, 5, 4), key);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      COLORREF expected = RGB(x, y, 7);
      int sx = x - 3 + 1, sy = y - 2;
      if (x >= 3 && x < 7 && sy >= 0 && sy < 4 && (sx + sy) % 3 != 0)
        expected = RGB(10 * sx, 20 * sy, 100);
      EXPECT_EQ(Hex(dest.At(x, y)), Hex(expected)) << x << "," << y;
    }
  // GDI may batch its calls, so the queue is flushed before the DIB's memory is read directly.
  GdiFlush();
  EXPECT_EQ(std::vector<uint32_t>(bits, bits + 24), before);
  DeleteObject(source);
}

// A source rectangle far larger than the bitmap and the destination, and
// reaching before both: the bitmap's own pixels land where the rectangle
// puts them, and nothing else changes.
TEST(KlVCLUtilsBitmap, ASourceBeyondTheBitmapDrawsOnlyTheBitmap) {
  const COLORREF key = RGB(255, 0, 255);
  PixelSurface source(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) source.Set(x, y, x == 0 && y == 3 ? key : RGB(10 * x, 20 * y, 100));
  // The surface's picture is copied into a separate bitmap because a bitmap can be selected into
  // only one DC at a time. The format is taken from the surface's DC; a fresh memory DC holds a
  // monochrome bitmap and would give a monochrome copy.
  HBITMAP bitmap = CreateCompatibleBitmap(source.DC(), 6, 4);
  HDC copyDC = CreateCompatibleDC(source.DC());
  HGDIOBJ old = SelectObject(copyDC, bitmap);
  BitBlt(copyDC, 0, 0, 6, 4, source.DC(), 0, 0, SRCCOPY);
  // The bitmap has to leave this DC before the DC is deleted and before the tested routine can
  // select it into one of its own.
  SelectObject(copyDC, old);
  DeleteDC(copyDC);

  // The first case puts bitmap pixel (0, 0) at (-3 + 5, 1 + 2) = (2, 3), the second at (4, 5),
  // where the lower row falls off the destination, and the third at (2, 1) with only rows 0 to 2
  // inside the rectangle. A buffer of 60000 x 60000 pixels at 4 bytes would take over 14 GB, so
  // the routine has to clip before it allocates.
  struct Case {
    int x, y;
    TRect src;
  } cases[] = {{-3, 1, TRect(-5, -2, 60000, 60000)},
               {4, 5, TRect(0, 0, 65535, 65535)},
               {-100, -100, TRect(-102, -101, 40000, 3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    PixelSurface dest(10, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) dest.Set(x, y, RGB(x, y, 7));
    DrawTransparentBitmapRect(dest.DC(), bitmap, c.x, c.y, c.src, key);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        COLORREF expected = RGB(x, y, 7);
        const int sx = x - c.x + c.src.Left, sy = y - c.y + c.src.Top;
        // A pixel counts as drawn only where the rectangle and the 6 x 4 bitmap overlap and the
        // source is not the one key pixel at (0, 3). Everywhere else the destination's own pattern
        // must survive.
        if (sx >= std::max(0, int(c.src.Left)) && sx < std::min(6, int(c.src.Right)) &&
            sy >= std::max(0, int(c.src.Top)) && sy < std::min(4, int(c.src.Bottom)) &&
            !(sx == 0 && sy == 3))
          expected = RGB(10 * sx, 20 * sy, 100);
        EXPECT_EQ(Hex(dest.At(x, y)), Hex(expected)) << x << "," << y;
      }
  }
  DeleteObject(bitmap);
}

TEST(KlVCLUtilsFill, SolidExtentsAnd3dRects) {
  PixelSurface s(10, 10);
  const COLORREF a = RGB(200, 0, 0), b = RGB(0, 0, 200);
  // Negative extents run backwards from the given point, and the point itself is left out: width
  // -2 from x 5 covers 3 and 4.
  FillSolidExtent(s.DC(), 5, 5, -2, -3, a);  // reaches back: x 3..4, y 2..4
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(s.At(x, y), x >= 3 && x <= 4 && y >= 2 && y <= 4 ? a : kMarker) << x << "," << y;
  // White is the background colour of a fresh DC, so another value here would mean the fill
  // changed it and did not put it back.
  EXPECT_EQ(GetBkColor(s.DC()), RGB(255, 255, 255));  // restored

  PixelSurface f(10, 10);
  // The arguments are x, y, width and height, not the corners of a rectangle. The second colour
  // owns the top right and bottom left corners, so the first colour's lines stop one pixel short
  // of them.
  Draw3dRect(f.DC(), 1, 1, 5, 4, a, b);
  const char* rows[] = {"..........", ".aaaab....", ".a...b....",
                        ".a...b....", ".bbbbb....", ".........."};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      COLORREF c = rows[y][x] == 'a' ? a : rows[y][x] == 'b' ? b : kMarker;
      EXPECT_EQ(f.At(x, y), c) << x << "," << y;
    }
}

// The inner rectangle shrinks by one pixel on each requested side only: left and bottom turn (1,
// 1, 7, 5) into (2, 1, 7, 4). At shared corners the second colour wins, and with no sides nothing
// is painted and the rectangle comes back whole.
TEST(KlVCLUtilsFill, FrameLinesOnTheRequestedSides) {
  const COLORREF a = RGB(200, 0, 0), b = RGB(0, 0, 200);
  struct Row {
    TKlBorderSides sides;
    TRect inner;
    const char* picture;  // rows 0..5 of an 8 x 6 area, the rectangle (1, 1, 7, 5)
  } rows[] = {
      {AllBorderSides, TRect(2, 2, 6, 4), "........|.aaaaab.|.a....b.|.a....b.|.bbbbbb.|........"},
      {TKlBorderSides{ebsLeft, ebsBottom}, TRect(2, 1, 7, 4),
       "........|.a......|.a......|.a......|.bbbbbb.|........"},
      {TKlBorderSides{ebsTop, ebsRight}, TRect(1, 2, 6, 5),
       "........|.aaaaab.|......b.|......b.|......b.|........"},
      {TKlBorderSides{}, TRect(1, 1, 7, 5),
       "........|........|........|........|........|........"},
  };
  for (const Row& r : rows) {
    PixelSurface s(8, 6);
    // The pen position is parked at a point that no line ends on, so the check at the end of the
    // loop can tell whether the routine restored it.
    MoveToEx(s.DC(), 3, 3, nullptr);
    TRect inner;
    DrawFrameLines(s.DC(), TRect(1, 1, 7, 5), static_cast<TColor>(a), static_cast<TColor>(b),
                   r.sides, inner);
    EXPECT_EQ(inner, r.inner) << r.picture;
    std::string got;
    for (int y = 0; y < 6; ++y) {
      if (y) got += '|';
      for (int x = 0; x < 8; ++x) {
        COLORREF c = s.At(x, y);
        got += c == a ? 'a' : c == b ? 'b' : c == kMarker ? '.' : '?';
      }
    }
    EXPECT_EQ(got, r.picture);
    POINT pos;
    GetCurrentPositionEx(s.DC(), &pos);
    EXPECT_EQ(pos.x, 3);
    EXPECT_EQ(pos.y, 3);
  }
}

// Here a raised button has the face colour outside and the highlight inside, the opposite nesting
// to DrawButtonFrameEx. The two routines are not interchangeable, even for a plain button face.
TEST(KlVCLUtilsFrames, ButtonFramesRaisedAndNot) {
  struct Row {
    bool raised;
    int outerTL, outerBR, innerTL, innerBR;
  } rows[] = {
      {true, COLOR_BTNFACE, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {false, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE},
  };
  for (const Row& r : rows) {
    PixelSurface s(12, 12);
    DrawButtonFrame(s.DC(), TRect(1, 1, 11, 11), r.raised);
    EXPECT_EQ(Hex(s.At(5, 1)), Hex(GetSysColor(r.outerTL))) << r.raised;
    EXPECT_EQ(Hex(s.At(10, 5)), Hex(GetSysColor(r.outerBR))) << r.raised;
    EXPECT_EQ(Hex(s.At(2, 5)), Hex(GetSysColor(r.innerTL))) << r.raised;
    EXPECT_EQ(Hex(s.At(5, 9)), Hex(GetSysColor(r.innerBR))) << r.raised;
    EXPECT_EQ(Hex(s.At(5, 5)), Hex(kMarker));
  }
}

// --- flat borders

// Probes on the rectangle (2, 2, 22, 14) of a 24 x 16 area: at y 8 the columns
// 2, 3, 4 (left), at x 12 the rows 2, 3, 4 (top), at y 8 the columns 21, 20,
// 19 (right), at x 12 the rows 13, 12, 11 (bottom); then the corners (2, 2)
// and (21, 13). Letters: F button face, W window, S button shadow, H button
// highlight, L 3D light, D 3D dark shadow, K window frame, C the colour
// given, M untouched.
const POINT kProbes[] = {{2, 8},  {3, 8},  {4, 8},   {12, 2},  {12, 3},  {12, 4}, {21, 8},
                         {20, 8}, {19, 8}, {12, 13}, {12, 12}, {12, 11}, {2, 2},  {21, 13}};

// Each string follows the order of kProbes: three letters from the edge inwards for left, top,
// right and bottom, then the two corners. For fbtFlat, SCM on the left means shadow at column 2,
// the given colour at 3 and nothing at 4. Probes compare colours, so two system colours that are
// equal in the current scheme cannot be told apart.
TEST(KlVCLUtilsFlatBorder, TheFourteenTypesOnAllSidesAndOnTopAndLeft) {
  const COLORREF given = RGB(200, 40, 90);
  // With only top and left requested, the right and bottom probes stay untouched except for
  // fbtLine, which still draws its window-frame line along the bottom and into the lower right
  // corner. In fbtEtched the second pixel differs between left (highlight) and top (face).
  struct Row {
    TKlFlatBorderType type;
    const char* all;
    const char* topLeft;
  } rows[] = {
      {fbtFlat, "SCM SCM HCM HCM SH", "SCM SCM MMM MMM SM"},
      {fbtSunken, "SDM SDM HLM HLM SH", "SDM SDM MMM MMM SM"},
      {fbtSunkenInner, "DFM DFM FFM FFM DF", "DFM DFM MMM MMM DM"},
      {fbtSunkenOuter, "SFM SFM WFM WFM SW", "SFM SFM MMM MMM SM"},
      {fbtRaised, "LHS LHS DSH DSH LD", "LHS LHS MMM MMM LM"},
      {fbtRaisedInner, "HFM HFM SFM SFM HS", "HFM HFM MMM MMM HM"},
      {fbtRaisedOuter, "LFM LFM SFM SFM LS", "LFM LFM MMM MMM LM"},
      {fbtBump, "LSM LSM SLM SLM LS", "LSM LSM MMM MMM LM"},
      {fbtBigBump, "WSM WSM SWM SWM WS", "WSM WSM MMM MMM WM"},
      {fbtEtched, "SHM SFM HSM HSM SH", "SHM SFM MMM MMM SM"},
      {fbtFramed, "LFM LFM SLM SLM LS", "LFM LFM MMM MMM LM"},
      {fbtLine, "CCM CCM CCM KCM CK", "CCM CCM MMM KMM CK"},
      {fbtLineBorder, "KCM KCM KCM KCM KK", "KCM KCM MMM MMM KM"},
      {fbtNone, "CCM CCM CCM CCM CC", "CCM CCM MMM MMM CM"},
  };
  auto colourOf = [&](char letter) -> COLORREF {
    // The letter M falls to the default and means the marker; so would a mistyped letter, which
    // then shows up as a failed probe.
    switch (letter) {
      case 'F':
        return GetSysColor(COLOR_BTNFACE);
      case 'W':
        return GetSysColor(COLOR_WINDOW);
      case 'S':
        return GetSysColor(COLOR_BTNSHADOW);
      case 'H':
        return GetSysColor(COLOR_BTNHIGHLIGHT);
      case 'L':
        return GetSysColor(COLOR_3DLIGHT);
      case 'D':
        return GetSysColor(COLOR_3DDKSHADOW);
      case 'K':
        return GetSysColor(COLOR_WINDOWFRAME);
      case 'C':
        return given;
      default:
        return kMarker;
    }
  };
  for (const Row& r : rows) {
    for (bool all : {true, false}) {
      SCOPED_TRACE(std::to_string(r.type) + (all ? " all sides" : " top and left"));
      std::string letters;
      for (const char* p = all ? r.all : r.topLeft; *p; ++p)
        if (*p != ' ') letters += *p;
      // The letters index kProbes, so a string must supply exactly 4 * 3 + 2 = 14 of them once the
      // blanks are dropped. Stopping here keeps a bad table row from reading past the array.
      ASSERT_EQ(letters.size(), std::size(kProbes));
      PixelSurface s(24, 16);
      DrawFlatBorder(s.DC(), TRect(2, 2, 22, 14), static_cast<TColor>(given),
                     all ? AllBorderSides : TKlBorderSides{ebsTop, ebsLeft}, r.type);
      for (size_t i = 0; i < letters.size(); ++i)
        EXPECT_EQ(Hex(s.At(kProbes[i].x, kProbes[i].y)), Hex(colourOf(letters[i])))
            << "probe " << kProbes[i].x << "," << kProbes[i].y << " wants " << letters[i];
      // Outside the rectangle nothing changes at the edge midpoints.
      for (POINT p : {POINT{1, 8}, POINT{22, 8}, POINT{12, 1}, POINT{12, 14}})
        EXPECT_EQ(Hex(s.At(p.x, p.y)), Hex(kMarker)) << p.x << "," << p.y;
    }
  }
}

// --- components

TEST(KlVCLUtilsComponents, GetOwnerFormWalksTheOwners) {
  // The search starts with the component itself, so a form is its own answer, and it follows
  // owners over more than one level. A chain that ends without a form, or a null component, gives
  // null.
  TForm* form = Create<TForm>(nullptr);
  TComponent* child = Create<TComponent>(form);
  TComponent* grandchild = Create<TComponent>(child);
  TComponent* lonely = Create<TComponent>(nullptr);
  EXPECT_EQ(GetOwnerForm(form), form);
  EXPECT_EQ(GetOwnerForm(child), form);
  EXPECT_EQ(GetOwnerForm(grandchild), form);
  EXPECT_EQ(GetOwnerForm(lonely), nullptr);
  EXPECT_EQ(GetOwnerForm(nullptr), nullptr);
  // This component has no owner and must be freed by hand. Freeing the form takes the child with
  // it, and the child takes the grandchild, so neither is freed here.
  lonely->Free();
  form->Free();
}

// --- flat scroll bars

SCROLLINFO Info(int min, int max, int page, int pos, int track = 0) {
  SCROLLINFO i{};
  i.cbSize = sizeof i;
  i.fMask = SIF_ALL;
  i.nMin = min;
  i.nMax = max;
  i.nPage = static_cast<UINT>(page);
  i.nPos = pos;
  i.nTrackPos = track;
  return i;
}

// The arrows leave a track from 16 to 184, or 168 pixels. A page of 10 in a range of 100 gives a
// thumb of 16.8, rounded to 17. Its start is 16 + (168 - 17) * (pos - min) / (range - page), so
// position 30 gives 16 + 50.3, or 66, and position 90 reaches 167, where the thumb touches the
// second arrow. Very small pages are held at 8 pixels.
TEST(KlVCLUtilsScrollBar, ThumbRectangles) {
  TKlScrollBarMetrics m{16, 8, 16};
  struct Row {
    int min, max, page, pos, track;
    bool tracking, control;
    bool hasThumb;
    int thumbFrom, thumbTo;  // along the bar
  } rows[] = {
      {0, 99, 10, 0, 0, false, false, true, 16, 33},
      {0, 99, 10, 90, 0, false, false, true, 167, 184},
      {0, 99, 10, 45, 0, false, false, true, 92, 109},
      {0, 99, 10, 0, 30, true, false, true, 66, 83},      // the track position while tracking
      {0, 99, 10, 30, 0, false, true, true, 66, 83},      // a control alike
      {0, 99, 0, 50, 0, false, false, true, 92, 108},     // no page: the system's thumb
      {0, 999, 1, 999, 0, false, false, true, 176, 184},  // the smallest thumb
      {10, 19, 5, 15, 0, false, false, true, 100, 184},
      {0, 9, 10, 0, 0, false, false, false, 0, 0},   // page = range on a window's bar
      {0, 9, 10, 5, 0, false, true, true, 16, 183},  // on a control: one pixel short
      {0, -1, 0, 0, 0, false, false, false, 0, 0},   // an empty range
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.min) + ".." + std::to_string(r.max) + " page " +
                 std::to_string(r.page) + " pos " + std::to_string(r.pos));
    for (bool vertical : {false, true}) {
      // The two bars mirror each other, so one pair of numbers along the bar serves both
      // directions.
      TRect bar = vertical ? TRect(0, 0, 16, 200) : TRect(0, 0, 200, 16);
      TKlScrollBarLayout l = FlatScrollBarLayout(bar, vertical, r.control, true, r.tracking,
                                                 Info(r.min, r.max, r.page, r.pos, r.track), m);
      EXPECT_EQ(l.FirstButton, vertical ? TRect(0, 0, 16, 16) : TRect(0, 0, 16, 16));
      EXPECT_EQ(l.SecondButton, vertical ? TRect(0, 184, 16, 200) : TRect(184, 0, 200, 16));
      EXPECT_EQ(l.HasThumb, r.hasThumb);
      if (r.hasThumb) {
        EXPECT_EQ(l.Thumb, vertical ? TRect(0, r.thumbFrom, 16, r.thumbTo)
                                    : TRect(r.thumbFrom, 0, r.thumbTo, 16));
      }
    }
  }
  // A disabled scroll-bar control gets its buttons only.
  EXPECT_FALSE(
      FlatScrollBarLayout(TRect(0, 0, 200, 16), false, true, false, false, Info(0, 99, 10, 0), m)
          .HasThumb);
}

// Two arrows of 16 need 32 pixels, and a shorter bar gives each of them half its length.
// Horizontally 27 gives 14 twice, so the buttons overlap by a pixel; vertically the half is
// dropped and 13 twice leaves a pixel between them.
TEST(KlVCLUtilsScrollBar, AShortBarSharesItsLengthBetweenTheArrows) {
  TKlScrollBarMetrics m{16, 8, 16};
  struct Row {
    bool vertical;
    int length, arrow;
  } rows[] = {
      {false, 25, 12},                                  // 12.5 rounds to even
      {false, 27, 14},                                  // 13.5 rounds to even
      {false, 32, 16}, {true, 25, 12}, {true, 27, 13},  // down
  };
  for (const Row& r : rows) {
    TRect bar = r.vertical ? TRect(0, 0, 16, r.length) : TRect(0, 0, r.length, 16);
    TKlScrollBarLayout l =
        FlatScrollBarLayout(bar, r.vertical, false, true, false, Info(0, 99, 10, 0), m);
    int first = r.vertical ? l.FirstButton.Height() : l.FirstButton.Width();
    int second = r.vertical ? l.SecondButton.Height() : l.SecondButton.Width();
    EXPECT_EQ(first, r.arrow) << r.length;
    EXPECT_EQ(second, r.arrow) << r.length;
    // The second button is measured back from the end of the bar, so it must end exactly there
    // whichever way the half was rounded.
    EXPECT_EQ(r.vertical ? l.SecondButton.Bottom : l.SecondButton.Right, r.length);
  }
}

TEST(KlVCLUtilsScrollBar, PageEqualToRangeOnAWindowAndOnAControl) {
  int a = GetSystemMetrics(SM_CXHSCROLL);
  // Neither window is ever shown. They only hold the scroll information that the drawing routine
  // asks the system for, while the painting goes to a memory bitmap.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_HSCROLL, 0, 0, 200, 60, nullptr,
                                nullptr, nullptr, nullptr);
  HWND control = CreateWindowExA(0, "SCROLLBAR", "", WS_POPUP | SBS_HORZ, 0, 0, 200, a, nullptr,
                                 nullptr, nullptr, nullptr);
  ASSERT_TRUE(window && control);
  // A page of 10 over the positions 0 to 9 shows everything at once, the case in which a window's
  // bar has no thumb but a control's bar still does.
  SCROLLINFO i = Info(0, 9, 10, 0);
  SetScrollInfo(window, SB_HORZ, &i, FALSE);
  SetScrollInfo(control, SB_CTL, &i, FALSE);
  COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  for (bool isControl : {false, true}) {
    SCOPED_TRACE(isControl ? "control" : "window");
    PixelSurface s(200, a);
    DrawFlatScrollBar(isControl ? control : window, s.DC(), TRect(0, 0, 200, a), 0, isControl,
                      false, true);
    // Both buttons: their outer right column in the dark shadow.
    EXPECT_EQ(Hex(s.At(a - 1, a / 2)), Hex(dark));
    EXPECT_EQ(Hex(s.At(199, a / 2)), Hex(dark));
    // The thumb fills the track less its last pixel on a control only.
    int lastOfThumb = 200 - a - 2;
    // The second button starts at 200 - a, so the track's last column is 200 - a - 1 and the thumb
    // has to stop one before it. With an arrow width of 17 the thumb ends at column 181 and column
    // 182 stays unpainted.
    EXPECT_EQ(Hex(s.At(lastOfThumb, a / 2)), Hex(isControl ? dark : kMarker));
    EXPECT_EQ(Hex(s.At(lastOfThumb + 1, a / 2)), Hex(kMarker));
    // While tracking the buttons are left alone.
    PixelSurface t(200, a);
    DrawFlatScrollBar(isControl ? control : window, t.DC(), TRect(0, 0, 200, a), 0, isControl, true,
                      true);
    // Tracking redraws the bar repeatedly while the thumb is dragged, and the marker at the far
    // edge shows that the second button was not painted again.
    EXPECT_EQ(Hex(t.At(199, a / 2)), Hex(kMarker));
  }
  DestroyWindow(window);
  DestroyWindow(control);
}

TEST(KlVCLUtilsScrollBar, BarsOfAWindowByKind) {
  int vw = GetSystemMetrics(SM_CXHSCROLL), hh = GetSystemMetrics(SM_CYVSCROLL);
  HWND wnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_HSCROLL | WS_VSCROLL, 0, 0, 120, 90,
                             nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(wnd);
  COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  // The last pixel of the horizontal bar's second button when the bar is
  // alone and when it stops short of the vertical one, and the vertical
  // bar's likewise; the size box is not painted.
  struct Row {
    // The kind works as a pair of bits: 1 for the horizontal bar, 2 for the vertical one, 3 for
    // both and 0 for nothing at all. With both, each bar gives up the corner, so the horizontal
    // one ends at 120 - vw and the vertical one at 90 - hh.
    int kind;
    bool corner, horizontalShort, verticalShort;
  } rows[] = {{0, false, false, false},
              {1, true, false, false},
              {2, true, false, false},
              {3, false, true, true}};
  for (const Row& r : rows) {
    PixelSurface s(120, 90);
    DrawFlatScrollBars(wnd, s.DC(), TRect(0, 0, 120, 90), true, r.kind, false, false, false);
    EXPECT_EQ(Hex(s.At(119, 89)), Hex(r.corner ? dark : kMarker)) << r.kind;
    EXPECT_EQ(Hex(s.At(120 - vw - 1, 89)), Hex(r.horizontalShort ? dark : kMarker)) << r.kind;
    EXPECT_EQ(Hex(s.At(119, 90 - hh - 1)), Hex(r.verticalShort ? dark : kMarker)) << r.kind;
  }
  // Kind 1 paints the horizontal bar only, kind 2 the vertical one only.
  PixelSurface h(120, 90), v(120, 90);
  DrawFlatScrollBars(wnd, h.DC(), TRect(0, 0, 120, 90), true, 1, false, false, false);
  DrawFlatScrollBars(wnd, v.DC(), TRect(0, 0, 120, 90), true, 2, false, false, false);
  // A button's last column and row carry the dark shadow, so one pixel at its lower right corner
  // is enough to tell whether that button was painted.
  EXPECT_EQ(Hex(h.At(vw - 1, 89)), Hex(dark));      // its first button
  EXPECT_EQ(Hex(h.At(119, hh - 1)), Hex(kMarker));  // no vertical first button
  EXPECT_EQ(Hex(v.At(119, hh - 1)), Hex(dark));
  EXPECT_EQ(Hex(v.At(vw - 1, 89)), Hex(kMarker));
  DestroyWindow(wnd);
}

// --- resources

TEST(KlVCLUtilsResources, EveryRoutineGivesBackItsGDIObjects) {
  PixelSurface s(40, 40);
  HBITMAP bmp = CreateCompatibleBitmap(s.DC(), 8, 8);
  HWND wnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_HSCROLL | WS_VSCROLL, 0, 0, 40, 40,
                             nullptr, nullptr, nullptr, nullptr);
  // Calls the painting routines with arguments that reach their drawing code, including a disabled
  // arrow, all fourteen border types and both bars of a window, so that pens, brushes, bitmaps and
  // DCs are really created.
  auto all = [&] {
    DrawGradient(s.DC(), TRect(0, 0, 40, 40), clRed, clBlue, 5, true);
    DrawGradientSection(s.DC(), TRect(0, 0, 9, 9), TRect(0, 0, 40, 40), TPoint(3, 3), clRed, clBlue,
                        5, false);
    DrawArrow(&s.canvas, adUp, TRect(0, 0, 20, 20), clBlack, false);
    DrawTransparentBitmapRect(s.DC(), bmp, 1, 1, TRect(0, 0, 8, 8), clWhite);
    DrawButtonFrameEx(s.DC(), TRect(0, 0, 20, 20), true, true, clTeal, false);
    // The loop relies on fbtFlat and fbtNone being the first and last values of the enumeration
    // with no gaps between; a type added after fbtNone would not be covered.
    for (int t = fbtFlat; t <= fbtNone; ++t)
      DrawFlatBorder(s.DC(), TRect(2, 2, 30, 30), clRed, AllBorderSides,
                     static_cast<TKlFlatBorderType>(t));
    DrawFlatScrollBars(wnd, s.DC(), TRect(0, 0, 40, 40), false, 3, false, false, false);
  };
  all();  // first use may create cached objects of the system
  // The count covers the whole process, so the surface, bitmap and window made above are in both
  // readings and cancel out. Five more rounds turn even one lost object per round into a
  // difference of five.
  DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (int i = 0; i < 5; ++i) all();
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
  DestroyWindow(wnd);
  DeleteObject(bmp);
}

}  // namespace vcl_utils_test
