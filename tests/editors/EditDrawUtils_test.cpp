// Drawing primitives of the editors: arrow sizes and arrow pixels on memory
// bitmaps, the border offset table, the hot-track text colour and marker
// characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bitmaps.h"
#include "StartupTable.h"
#include "kxEditBrushCache.h"
#include "kxEditDrawUtils.h"
#include "kxGraphics.h"

namespace {

// Calls the drawing helpers and compares their results with fixed expectations. The plain
// functions, such as arrow sizes and marker characters, are checked by value. The painting
// routines go through EditPrimitivesTest, which paints on a memory bitmap and turns the pixels
// into rows of characters, so a failure can be read as a picture. That fixture initialises the
// draw unit before a test body runs and finalises it afterwards. Two more tests take their
// expectations from the running Windows, its version and its check box bitmap, in place of fixed
// numbers.
TEST(EditDrawUtilsTest, CalculateArrowSizeTable) {
  struct Case {
    TSize area;
    TkxArrowDirection direction;
    TSize expected;
  };
  // In these rows the long side is twice the short side less one, so the arrow narrows by two
  // pixels a step down to a one-pixel tip: 7x4 has rows of 7, 5, 3 and 1. Left and right arrows
  // swap the sides, which is why 16x16 gives 7x4 for down and 4x7 for left.
  const Case cases[] = {
      {{17, 11}, adDown, {5, 3}}, {{17, 11}, adUp, {5, 3}},    {{16, 16}, adDown, {7, 4}},
      {{16, 16}, adLeft, {4, 7}}, {{11, 17}, adRight, {3, 5}}, {{9, 9}, adDown, {5, 3}},
      {{3, 3}, adDown, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.cx << "x" << c.area.cy << " dir " << c.direction);
    const TSize size = CalculateArrowSize(c.area, c.direction);
    EXPECT_EQ(size.cx, c.expected.cx);
    EXPECT_EQ(size.cy, c.expected.cy);
  }
}

TEST(EditDrawUtilsTest, EscapeMarkerCharsTable) {
  // A doubled marker becomes one literal '&', a single one is dropped, and a single one at the end
  // of the text turns into '_'. "&&&" combines two of these: the first pair gives '&' and the
  // leftover last marker gives '_'.
  const std::pair<std::string, std::string> cases[] = {
      {"&File", "File"},  {"a&&b", "a&b"}, {"end&", "end_"}, {"", ""},
      {"plain", "plain"}, {"&&&", "&_"},   {"&a&b", "ab"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(EscapeMarkerChars(text), expected) << text;
}

TEST(EditDrawUtilsTest, BorderOffsetByPaintedBorderStyle) {
  // Paired by index with the styles below, so a style added to one array needs its offset at the
  // same place in the other, and the loop bound has to grow too.
  const int expected[] = {0, 1, 2, 2, 2, 1};
  const TkxEditBorderStyle styles[] = {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsUltraFlat};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetEditBorderOffset(styles[i]), expected[i]) << i;
}

TEST(EditDrawUtilsTest, HotTrackTextColourFollowsTheVersionRule) {
  struct Case {
    DWORD platform, major, minor;
    bool hotLight;
  };
  // The true rows are 4.10 on the Windows 9x platform and 5.0 and 5.1 on NT. The rule is not a
  // plain minimum version: NT 6.1 and 10.0 are false again, and platform and version have to be
  // looked at together.
  const Case cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, true}, {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false},
      {VER_PLATFORM_WIN32_NT, 5, 0, true},       {VER_PLATFORM_WIN32_NT, 5, 1, true},
      {VER_PLATFORM_WIN32_NT, 4, 0, false},      {VER_PLATFORM_WIN32_NT, 6, 1, false},
      {VER_PLATFORM_WIN32_NT, 10, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditHotLightForVersion(c.platform, c.major, c.minor), c.hotLight)
        << c.platform << " " << c.major << "." << c.minor;
}

// Primitives drawn on a memory bitmap of a background colour, read back as a
// picture: '#' the drawing colour, 'h' and 's' the button highlight and
// shadow colours, '.' the background.
class EditPrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
  }
  void TearDown() override { units_->Finalize(); }

  std::vector<std::string> Picture(int AWidth, int AHeight,
                                   const std::function<void(TkxCanvas*)>& APaint) {
    TBitmap bitmap;
    // With 32 bits a pixel the colours read back exactly as drawn; a lower depth could round them
    // and the comparisons below would fail.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(AWidth, AHeight);
    TkxCanvas canvas(bitmap.Canvas());
    canvas.SetBrushColor(background);
    canvas.FillRect(TRect(0, 0, AWidth, AHeight));
    APaint(&canvas);
    std::vector<std::string> picture;
    for (int y = 0; y < AHeight; ++y) {
      std::string row;
      for (int x = 0; x < AWidth; ++x) {
        const TColor pixel = bitmap.Canvas()->Pixels(x, y);
        // System colours are resolved with ColorToRGB because a pixel holds a plain RGB value, not
        // a system colour index. Any unexpected colour becomes '?', which no expected picture
        // contains, so it shows up as a mismatch.
        row += pixel == drawColor                    ? '#'
               : pixel == background                 ? '.'
               : pixel == ColorToRGB(clBtnHighlight) ? 'h'
               : pixel == ColorToRGB(clBtnShadow)    ? 's'
                                                     : '?';
      }
      picture.push_back(row);
    }
    return picture;
  }

  std::vector<std::string> Draw(int AWidth, int AHeight, int ASize, bool APressed, bool ADouble,
                                TkxArrowDirection ADirection) {
    // The arrow's rectangle is the whole bitmap, so the margins in the picture show the centring
    // directly.
    return Picture(AWidth, AHeight, [&](TkxCanvas* canvas) {
      DrawArrow(canvas, ASize, TRect(0, 0, AWidth, AHeight), drawColor, APressed, ADouble,
                ADirection);
    });
  }

  static constexpr TColor drawColor = 0x00306090;
  static constexpr TColor background = 0x00112233;
  std::unique_ptr<TStartupTable> units_;
};

TEST_F(EditPrimitivesTest, PicturesTable) {
  struct Case {
    const char* name;
    int width, height, size;
    bool pressed, isDouble;
    TkxArrowDirection direction;
    std::vector<std::string> expected;
  };
  // Size counts the steps from base to tip: size 3 pointing down gives rows of 5, 3 and 1. In the
  // 9x8 case they start at row 2, as (8 - 3) / 2 = 2, around column 4. The pressed double arrow is
  // centred on column 5 and fills rows 2 to 7, one pixel right of and below the centred place.
  const Case cases[] = {
      {"down",
       9,
       8,
       3,
       false,
       false,
       adDown,
       {".........", ".........", "..#####..", "...###...", "....#....", ".........", ".........",
        "........."}},
      {"double down, pressed",
       9,
       8,
       3,
       true,
       true,
       adDown,
       {".........", ".........", "...#####.", "....###..", ".....#...", "...#####.", "....###..",
        ".....#..."}},
      {"up", 7, 5, 2, false, false, adUp, {".......", "...#...", "..###..", ".......", "......."}},
      {"right",
       8,
       9,
       3,
       false,
       false,
       adRight,
       {"........", "........", "..#.....", "..##....", "..###...", "..##....", "..#.....",
        "........", "........"}},
      {"double left",
       8,
       5,
       2,
       false,
       true,
       adLeft,
       {"........", "...#.#..", "..####..", "...#.#..", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picture = Draw(c.width, c.height, c.size, c.pressed, c.isDouble, c.direction);
    // Comparing row by row names the row that differs. The loop runs over the painted rows, so a
    // case must list as many expected rows as its height.
    for (size_t y = 0; y < picture.size(); ++y) EXPECT_EQ(picture[y], c.expected[y]) << "row " << y;
  }
}

TEST_F(EditPrimitivesTest, EllipsisDotsTable) {
  struct Case {
    const char* name;
    TRect content;
    bool pressed, enabled;
    std::vector<std::string> expected;
  };
  // At 12 pixels wide the dots are 2x2 and start at columns 1, 5 and 9; at 11 they are single
  // pixels at 2, 5 and 8. Pressed moves them one pixel right and down. Disabled draws the shadow
  // at the normal place and the highlight at the pressed place, without the drawing colour.
  const Case cases[] = {
      {"wide content: dots of 2",
       TRect(0, 0, 12, 5),
       false,
       true,
       {"............", ".##..##..##.", ".##..##..##.", "............", "............"}},
      {"11 pixels: dots of 1",
       TRect(0, 0, 11, 4),
       false,
       true,
       {"...........", "..#..#..#..", "...........", "..........."}},
      {"pressed",
       TRect(0, 0, 11, 4),
       true,
       true,
       {"...........", "...........", "...#..#..#.", "..........."}},
      {"disabled: highlight below the shadow",
       TRect(0, 0, 11, 4),
       false,
       false,
       {"...........", "..s..s..s..", "...h..h..h.", "..........."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bitmap gets just the width and height of the content, so a case's rectangle has to start
    // at 0,0 to be wholly visible.
    const auto picture = Picture(c.content.Width(), c.content.Height(), [&](TkxCanvas* canvas) {
      DrawEllipsisDots(canvas, c.content, drawColor, c.pressed, c.enabled);
    });
    EXPECT_EQ(picture, c.expected);
  }
}

TEST_F(EditPrimitivesTest, FillRectOutsideTable) {
  struct Case {
    const char* name;
    TRect inner;
    std::vector<std::string> expected;
  };
  // Right and bottom edges are exclusive: inner (2, 1, 4, 3) leaves columns 2 and 3 of rows 1 and
  // 2 alone. An inner rectangle reaching past the outer one counts only where they overlap, so (4,
  // -2, 9, 2) spares columns 4 and 5 of rows 0 and 1. Without an overlap the whole area is filled.
  const Case cases[] = {
      {"inner inside", TRect(2, 1, 4, 3), {"######", "##..##", "##..##", "######", "######"}},
      {"inner past the corner",
       TRect(4, -2, 9, 2),
       {"####..", "####..", "######", "######", "######"}},
      {"inner outside", TRect(10, 10, 12, 12), {"######", "######", "######", "######", "######"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Picture(6, 5,
                      [&](TkxCanvas* canvas) {
                        FillRectOutside(canvas, TRect(0, 0, 6, 5), c.inner, drawColor);
                      }),
              c.expected);
  }
}

TEST_F(EditPrimitivesTest, HotTrackTextColourOfTheRunningSystem) {
  OSVERSIONINFOA info{};
  // GetVersionExA fails unless the structure's size is filled in first.
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExA(&info));
  const bool hot =
      EditHotLightForVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
  EXPECT_EQ(GetHotTrackTextColor(), hot ? SystemColor(COLOR_HOTLIGHT) : clBlue);
}

// The mask isolates the check mark: black only where the checked cell
// differs from the unchecked one, which is some but not most of the cell.
TEST_F(EditPrimitivesTest, CheckMarkMaskFromTheSystemCheckBoxes) {
  HBITMAP system = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32759));
  ASSERT_NE(system, nullptr);
  BITMAP info{};
  GetObjectA(system, sizeof(info), &info);
  // The loaded bitmap belongs to the caller; its dimensions are already copied into info, so the
  // handle can go.
  DeleteObject(system);
  const TSize cell = EditCheckBoxCellSize();
  // The system bitmap is a grid of four cells across and three down.
  EXPECT_EQ(cell.cx, info.bmWidth / 4);
  EXPECT_EQ(cell.cy, info.bmHeight / 3);
  TBitmap* mask = EditCheckMarkMask();
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->Width(), cell.cx);
  ASSERT_EQ(mask->Height(), cell.cy);
  int black = 0, other = 0;
  for (int y = 0; y < cell.cy; ++y)
    for (int x = 0; x < cell.cx; ++x) {
      const TColor pixel = mask->Canvas()->Pixels(x, y);
      if (pixel == clBlack) {
        ++black;
      } else if (pixel != clWhite) {
        ++other;
      }
    }
  EXPECT_EQ(other, 0);
  EXPECT_GT(black, 0);
  // Integer division makes the bound strict: a 13x13 cell has 169 pixels, half is 84, so at most
  // 83 may be black.
  EXPECT_LT(black, cell.cx * cell.cy / 2);
}

// Every routine returns without drawing for an empty rectangle.
TEST_F(EditPrimitivesTest, EmptyRectanglesDrawNothing) {
  // One rectangle without width, one without height, and one inverted, whose right and bottom lie
  // before its left and top. The last catches a test for zero size alone, since its width is -3.
  const TRect empties[] = {TRect(3, 3, 3, 6), TRect(0, 4, 6, 4), TRect(5, 5, 2, 2)};
  const std::vector<std::string> untouched(6, "......");
  for (const TRect& r : empties) {
    EXPECT_EQ(Picture(6, 6,
                      [&](TkxCanvas* canvas) {
                        DrawArrow(canvas, 2, r, drawColor, false, true, adDown);
                        DrawEllipsisDots(canvas, r, drawColor, false, false);
                        FillRectWithBrush(canvas, r, drawColor);
                        FillRectOutside(canvas, r, TRect(1, 1, 2, 2), drawColor);
                      }),
              untouched);
  }
}

}  // namespace
