#include "TextChunks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "MemoFixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// A white bitmap selected into the fixture's device context.
class DrawTest : public MeasuringMemoTest {
 protected:
  void SetUp() override {
    MeasuringMemoTest::SetUp();
    bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    Clear();
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    MeasuringMemoTest::TearDown();
  }
  void Clear() { PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS); }
  Pixels Black() {
    Pixels p;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((GetPixel(dc, x, y) & 0xFFFFFF) == 0) p.insert({x, y});
    return p;
  }
  HDC FontDC() {
    memo->SelectStyleFont(canvas->Font(), memo->StyleOf(0, 0));
    return canvas->Handle();
  }
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 24;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

// The pixels of a wave as segments at 45 degrees, each without its last pixel.
Pixels Wave(int From, int To, int A, int Y) {
  Pixels p;
  bool rising = true;
  for (int x = From; x < To;) {
    int step = std::min(A, To - x);
    int y0 = rising ? Y + A : Y;
    for (int k = 0; k < step; ++k) {
      int px = x + k, py = rising ? y0 - k : y0 + k;
      if (px >= 0 && px < 200) p.insert({px, py});
    }
    x += step;
    rising = !rising;
  }
  return p;
}

}  // namespace

TEST_F(DrawTest, WavyLines) {
  struct Case {
    int from, to, amplitude, y;
    Pixels expected;
  } cases[] = {
      {10,
       19,
       2,
       10,
       {{10, 12}, {11, 11}, {12, 10}, {13, 11}, {14, 12}, {15, 11}, {16, 10}, {17, 11}, {18, 12}}},
      {5, 30, 3, 12, Wave(5, 30, 3, 12)},
      {0, 7, 1, 4, Wave(0, 7, 1, 4)},
      // The start is held at -32768, which sets the phase seen at x 0.
      {-40001, 20, 2, 10, Wave(-32768, 20, 2, 10)},
      {30, 30, 2, 5, {}},
      {30, 10, 2, 5, {}},
      {0, 50, 0, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    Clear();
    DrawWavyLine(dc, c.from, c.to, c.amplitude, c.y);
    EXPECT_EQ(c.expected, Black());
  }
  EXPECT_NE(Wave(-40001, 20, 2, 10), Wave(-32768, 20, 2, 10));
}

TEST(TextChunks, ClampRectX16) {
  struct Case {
    TRect in, out;
  } cases[] = {
      {{-40000, -40000, 40000, 40000}, {-32768, -40000, 32767, 40000}},
      {{-32768, 0, 32767, 5}, {-32768, 0, 32767, 5}},
      {{40000, 1, 50000, 2}, {32767, 1, 32767, 2}},
      {{10, 1, 20, 2}, {10, 1, 20, 2}},
  };
  for (const Case& c : cases) {
    TRect r = c.in;
    ClampRectX16(r);
    EXPECT_EQ(c.out.Left, r.Left);
    EXPECT_EQ(c.out.Top, r.Top);
    EXPECT_EQ(c.out.Right, r.Right);
    EXPECT_EQ(c.out.Bottom, r.Bottom);
  }
}

TEST(TextChunks, ScanCharAndUpperCase) {
  const char* text = "a,b,c";
  EXPECT_EQ(text + 1, ScanChar(text, ','));
  EXPECT_EQ(nullptr, ScanChar(text, ';'));
  EXPECT_EQ(nullptr, ScanChar(nullptr, ','));
  char buf[] = "abc xyz 1\xe4";
  AnsiUpperInPlace(buf);
  EXPECT_STREQ("ABC XYZ 1\xc4", buf);
  AnsiUpperInPlace(nullptr);  // nothing to do, no fault
}

TEST_F(DrawTest, TextFarToTheLeftIsSkippedByMeasuring) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "abcdefghij";
  HDC fdc = FontDC();
  // Character 2990 lands at x 5; everything before it lies far out of sight.
  const int start = 5 - 2990 * cw;
  ASSERT_LT(start, -16383);
  TPoint pt(start, 2);
  TextOutInChunks(fdc, pt, text.data(), 0, false, kWidth, 100, static_cast<int>(text.size()));
  Pixels drawn = Black();
  ASSERT_FALSE(drawn.empty());
  // Writing stops once past the right limit, before the text ends.
  EXPECT_GE(pt.X, kWidth);
  EXPECT_LT(pt.X, start + static_cast<int>(text.size()) * cw);
  EXPECT_EQ(0, (pt.X - start) % cw);
  // The same pixels as writing only the visible part.
  Clear();
  TextOutA(fdc, 5 - 10 * cw, 2, text.data() + 2980, 60);
  EXPECT_EQ(Black(), drawn);
}

TEST_F(DrawTest, JustifiedTextStretchesItsSpaces) {
  HDC fdc = FontDC();
  TPoint pt(3, 2);
  TextOutInChunks(fdc, pt, "ab cd e", 7, true, kWidth, 100, 7);
  EXPECT_EQ(3 + 7 * cw + 14, pt.X);
  Pixels drawn = Black();
  Clear();
  TextOutA(fdc, 3, 2, "ab ", 3);
  TextOutA(fdc, 3 + 3 * cw + 7, 2, "cd ", 3);
  TextOutA(fdc, 3 + 6 * cw + 14, 2, "e", 1);
  EXPECT_EQ(Black(), drawn);
  // Measuring in pieces gives the width of the whole.
  EXPECT_EQ(7 * cw, TextWidthInChunks(fdc, "ab cd e", 7, 2));
}
