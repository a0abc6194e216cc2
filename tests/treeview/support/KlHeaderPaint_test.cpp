// The header's painting on the classic path (UseXPThemes off): the section
// layout as a table, the glyphs loaded from the program's resources, edges
// of flat, raised and pressed sections probed pixel by pixel, a caption on
// two lines, the locked section over the sections scrolled under it, and the
// darkened face of a dragged section.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FakeThemeLibrary.h"
#include "Forms.h"
#include "KlHeader.h"
#include "PixelSurface.h"
#include "StartupTable.h"

// Named: the folder's test sources may be compiled joined.
namespace header_paint_test {

using namespace kl;
using fixtures::PixelSurface;

// The content starts 5 pixels in from the left and ends 4 before the right edge, so width 100
// gives 5..96. Buttons take 8 more (88) and the sort arrow 12 (84). At width 12 the buttons still
// fit and Right becomes 12 - 4 - 8 = 0, which is less than Left, so a user of Content must cope
// with an inverted rectangle. At width 11 the buttons are dropped and Right stays at 7.
TEST(HeaderPaintLayout, SectionLayoutTable) {
  struct Row {
    int width;
    bool expand, lookup, filter;
    TKlSSortMode sort;
    // Inverting changes which picture is shown, not the sort mode: the ascending image is expected
    // for hsmAscend without invert and for hsmDescend with it.
    bool invert;
    bool buttons, arrow, ascendImage;
    int contentLeft, contentRight;
  } rows[] = {
      // R = (0, 0, width, 16); right edge 4 in, buttons 8 more, arrow 9 + 3.
      {100, false, false, false, hsmNone, false, false, false, false, 5, 96},
      {100, true, false, false, hsmNone, false, true, false, false, 5, 88},
      {11, true, true, false, hsmNone, false, false, false, false, 5, 7},  // no room for buttons
      {12, false, false, true, hsmNone, false, true, false, false, 5, 0},
      {100, false, false, false, hsmAscend, false, false, true, true, 5, 84},
      {100, false, false, false, hsmAscend, true, false, true, false, 5, 84},
      {100, false, false, false, hsmDescend, false, false, true, false, 5, 84},
      {100, false, false, false, hsmDescend, true, false, true, true, 5, 84},
      // Too narrow for the arrow: a 5-pixel content area stays.
      {16, false, false, false, hsmAscend, false, false, false, false, 5, 5},
  };
  for (const Row& r : rows) {
    // The pointer difference is the row's number in the table, so a failure tells which row it
    // came from.
    SCOPED_TRACE(&r - rows);
    TKlSectionLayout l = SectionLayout(TRect(0, 0, r.width, 16), r.expand, r.lookup, r.filter,
                                       r.sort, true, r.invert);
    EXPECT_EQ(l.Buttons, r.buttons);
    EXPECT_EQ(l.SortArrow, r.arrow);
    // Without an arrow the choice of image has no meaning, so those rows leave SortAscendImage
    // open.
    if (r.arrow) {
      EXPECT_EQ(l.SortAscendImage, r.ascendImage);
    }
    EXPECT_EQ(l.Content.Left, r.contentLeft);
    EXPECT_EQ(l.Content.Right, r.contentRight);
  }
  // The expand triangle above the three dots.
  TKlSectionLayout both =
      SectionLayout(TRect(0, 0, 100, 20), true, true, false, hsmNone, true, false);
  EXPECT_TRUE(both.Expand && both.Lookup && !both.Filter);
  // Both marks are 5 wide and end at 100 - 4 = 96, so they share columns 91 to 95. In a height of
  // 20 the triangle takes rows 0 to 6 and the dots rows 10 to 13.
  EXPECT_EQ(both.ExpandRect, TRect(91, 0, 96, 7));
  EXPECT_EQ(both.LookupRect, TRect(91, 10, 96, 14));
  EXPECT_LE(both.ExpandRect.Bottom, both.LookupRect.Top);
  // The sort arrow's rectangle, centred on the content's middle.
  TKlSectionLayout sorted =
      SectionLayout(TRect(0, 0, 100, 20), false, false, false, hsmAscend, true, false);
  // The arrow is 9 by 6, the size of its bitmap: 96 - 9 = 87 across and (20 - 6) / 2 = 7 down. The
  // 3 pixels left of it are the gap that brings the content's right edge to 84.
  EXPECT_EQ(sorted.SortRect, TRect(87, 7, 96, 13));
  // Without the sort mark no arrow.
  EXPECT_FALSE(
      SectionLayout(TRect(0, 0, 100, 20), false, false, false, hsmAscend, false, false).SortArrow);
  // Images: at the left of C, centred vertically, clipped at C's right.
  EXPECT_EQ(SectionImageRect(TRect(5, 0, 15, 20), 16, 16), TRect(5, 2, 15, 18));
  // Centred both ways: (40 - 16) / 2 = 12 across and (20 - 16) / 2 = 2 down.
  EXPECT_EQ(CenteredImageRect(TRect(0, 0, 40, 20), 16, 16), TRect(12, 2, 28, 18));
}

class HeaderGlyphsTest : public ::testing::Test {
 protected:
  // The glyph tests run between the header unit's start-up and shutdown steps, driven here by a
  // table that holds just that unit. The bitmaps from HeaderGlyph must therefore not be kept past
  // the test.
  void SetUp() override { units.Initialize(); }
  void TearDown() override { units.Finalize(); }
  TStartupTable units{{KlHeaderUnit}};
};

TEST_F(HeaderGlyphsTest, TheFiveBitmapsAreThePictures) {
  const std::map<char, COLORREF> colours = {{'m', RGB(255, 0, 255)},
                                            {'g', RGB(128, 128, 128)},
                                            {'w', RGB(255, 255, 255)},
                                            {'y', RGB(0, 255, 255)},
                                            {'k', RGB(0, 0, 0)}};
  // Each string is one pixel row and each letter a key of colours, so rows[y][x] is the expected
  // pixel. The strings of a picture must be equally long, as the width is taken from the first
  // one, and an unlisted letter makes at() throw.
  struct Picture {
    TKlHeaderGlyph glyph;
    std::vector<std::string> rows;
  } pictures[] = {
      {khgAscend, {"ggggggggw", "mgmmmmmwm", "mmgmmmwmm", "mmmgmwmmm", "mmmmwmmmm", "mmmmmmmmm"}},
      {khgDescend, {"mmmmgmmmm", "mmmgmwmmm", "mmgmmmwmm", "mgmmmmmwm", "gwwwwwwww", "mmmmmmmmm"}},
      {khgPoint, {"yyyyy", "yyyyy", "kykyk", "yyyyy", "yyyyy"}},
  };
  for (const Picture& p : pictures) {
    TBitmap* b = HeaderGlyph(p.glyph);
    ASSERT_NE(b, nullptr);
    // The size checks are ASSERTs because the loops below run to the bitmap's own size; a larger
    // bitmap would index past the strings.
    ASSERT_EQ(b->Width(), static_cast<int>(p.rows[0].size()));
    ASSERT_EQ(b->Height(), static_cast<int>(p.rows.size()));
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        EXPECT_EQ(ColorToRGB(b->Canvas()->Pixels(x, y)), colours.at(p.rows[y][x]))
            << p.glyph << " " << x << "," << y;
  }
  for (TKlHeaderGlyph g : {khgLeft, khgRight}) {
    TBitmap* b = HeaderGlyph(g);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Width(), 5);
    EXPECT_EQ(b->Height(), 7);
    // A black triangle on cyan, its point at the named side.
    int pointX = g == khgLeft ? 0 : 4;
    // Row 3 is the middle of the 7 rows. The point's column is black there and background in row
    // 0, which tells a left triangle from its mirror image.
    EXPECT_EQ(ColorToRGB(b->Canvas()->Pixels(pointX, 3)), RGB(0, 0, 0));
    EXPECT_EQ(ColorToRGB(b->Canvas()->Pixels(pointX, 0)), RGB(0, 255, 255));
  }
}

class HeaderPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The form owns the header, so TearDown frees just the form. Themes are turned off before the
    // window is made, and HandleNeeded makes that window at once because several tests send
    // messages to it.
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 200);
    header = Create<TKlHeader>(form);
    header->SetUseXPThemes(false);
    header->SetParent(form);
    header->SetBounds(0, 0, 400, 20);
    s = header->Sections()->AddSection();
    s->SetWidth(50);
    header->HandleNeeded();
  }
  void TearDown() override { form->Free(); }
  // Expected edge colours are read from the system at run time, so the tests follow whatever
  // colour scheme the machine uses.
  COLORREF Sys(int index) { return GetSysColor(index); }

  TForm* form = nullptr;
  TKlHeader* header = nullptr;
  TKlHeaderSection* s = nullptr;
};

// Rectangles exclude their right and bottom, so in a 50 by 20 section (49, 19) is the outermost
// corner pixel and (48, 18) the one a step further in. Flat sections show a single light and dark
// edge; raised ones have a second dark line inside the outer one. Each state is painted on a fresh
// surface so that no earlier pixel can satisfy a check.
TEST_F(HeaderPaintTest, FlatRaisedAndPressedEdges) {
  TRect r(0, 0, 50, 20);
  {
    header->SetFlat(true);
    PixelSurface p(50, 20);
    header->PaintSection(&p.canvas, s, false, r);
    EXPECT_EQ(p.At(0, 0), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(p.At(49, 19), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(p.At(10, 10), ColorToRGB(header->Color()));
  }
  {
    header->SetFlat(false);
    PixelSurface p(50, 20);
    header->PaintSection(&p.canvas, s, false, r);
    EXPECT_EQ(p.At(49, 19), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(p.At(0, 0), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(p.At(48, 18), Sys(COLOR_BTNSHADOW));
  }
  {
    // Pressed by the mouse.
    SendMessageA(header->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
    // The press must have been taken by s before painting, since PaintSection is given no pressed
    // argument and finds the state in the header.
    ASSERT_EQ(header->PressedSection(), s);
    PixelSurface p(50, 20);
    header->PaintSection(&p.canvas, s, false, r);
    EXPECT_EQ(p.At(0, 0), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(p.At(48, 18), Sys(COLOR_BTNHIGHLIGHT));
    // The button is still down, so this paints the same pressed state in the flat style: the top
    // left edge turns from the darkest shadow to the plain one.
    header->SetFlat(true);
    PixelSurface q(50, 20);
    header->PaintSection(&q.canvas, s, false, r);
    EXPECT_EQ(q.At(0, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(q.At(48, 18), Sys(COLOR_BTNHIGHLIGHT));
    SendMessageA(header->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
  }
}

// Rows that hold a pixel of Colour.
std::vector<int> InkRows(const PixelSurface& p, COLORREF Colour) {
  // The break after the first hit enters a row once, and rows are visited from the top. So front()
  // is the highest inked row and back() the lowest, and the result is empty when the colour does
  // not occur.
  std::vector<int> rows;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x)
      if (p.At(x, y) == Colour) {
        rows.push_back(y);
        break;
      }
  return rows;
}

TEST_F(HeaderPaintTest, ACaptionWithALineBreakTakesTwoLines) {
  // InkRows looks for an exact colour, so the caption is made pure black.
  header->Font()->SetColor(static_cast<TColor>(RGB(0, 0, 0)));
  s->SetTextLayout(tlTop);
  s->SetWidth(120);
  // A font height may be negative, which in Windows means character height without leading; the
  // absolute value serves as the measure of a line.
  int lineHeight = std::abs(header->Font()->Height());
  PixelSurface one(120, 60), two(120, 60);
  s->SetText(L"Top Bottom");
  header->PaintSection(&one.canvas, s, false, TRect(0, 0, 120, 60));
  s->SetText(L"Top\r\nBottom");
  header->PaintSection(&two.canvas, s, false, TRect(0, 0, 120, 60));
  std::vector<int> single = InkRows(one, RGB(0, 0, 0)), lines = InkRows(two, RGB(0, 0, 0));
  // front() and back() on an empty vector are undefined, so the test stops here if no ink was
  // found.
  ASSERT_FALSE(single.empty());
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(single.back() - single.front(), lineHeight + 2);
  EXPECT_GT(lines.back() - lines.front(), lineHeight);
}

TEST_F(HeaderPaintTest, TheLockedSectionCoversSectionsScrolledUnderIt) {
  s->SetColor(static_cast<TColor>(RGB(200, 0, 0)));
  TKlHeaderSection* t = header->Sections()->AddSection();
  t->SetWidth(100);
  t->SetColor(static_cast<TColor>(RGB(0, 0, 200)));
  header->SetLockedSection(s);
  header->SetLeftPos(30);
  PixelSurface p(400, 20);
  // The surface's DC is passed in WPARAM, which makes the header paint its whole face there and
  // not in its window.
  header->Perform(WM_PAINT, reinterpret_cast<WPARAM>(p.DC()), 0);
  EXPECT_EQ(p.At(25, 10), RGB(200, 0, 0));  // t reaches 50 - 30 = 20..120 under it
  EXPECT_EQ(p.At(60, 10), RGB(0, 0, 200));
  // Past the sections, the empty area in the header's colour.
  EXPECT_EQ(p.At(300, 10), ColorToRGB(header->Color()));
}

TEST_F(HeaderPaintTest, WithAThemeTheSectionsAndTheEmptyAreaComeFromIt) {
  fixtures::FakeThemeLibrary fake;
  // The fake must be bound before themes are switched on, so that the header opens its theme from
  // it.
  fake.Bind();
  header->SetUseXPThemes(true);
  header->HandleNeeded();
  ASSERT_TRUE(header->IsThemeApplied());
  EXPECT_EQ(fake.ClassOf(header->Theme()), "HEADER");
  fake.log.clear();
  PixelSurface p(400, 20, RGB(1, 2, 3));
  header->PaintSection(&p.canvas, s, false, TRect(0, 0, 50, 20));
  EXPECT_EQ(fake.Calls("DrawThemeBackground"),
            std::vector<std::string>{"DrawThemeBackground HEADER 1 1 (0,0,50,20) (0,0,50,20)"});
  // The hot section's state is 2.
  SendMessageA(header->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
  ASSERT_EQ(header->HotSection(), s);
  s->SetText(L"Hot");
  fake.log.clear();
  header->PaintSection(&p.canvas, s, false, TRect(0, 0, 50, 20));
  // The first 30 characters end just after the state number, which leaves the rectangles out of
  // the comparison.
  EXPECT_EQ(fake.Calls("DrawThemeBackground")[0].substr(0, 30), "DrawThemeBackground HEADER 1 2");
  EXPECT_EQ(fake.Calls("DrawThemeText").size(), 1u);
  // The empty area: part 0, and no edge drawn over it.
  fake.log.clear();
  PixelSurface whole(400, 20, RGB(1, 2, 3));
  header->Perform(WM_PAINT, reinterpret_cast<WPARAM>(whole.DC()), 0);
  std::vector<std::string> calls = fake.Calls("DrawThemeBackground");
  // One call is for the section and one for the area right of it, which begins at 50, the width of
  // s.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "DrawThemeBackground HEADER 0 0 (50,0," +
                          std::to_string(header->ClientWidth()) + "," +
                          std::to_string(header->ClientHeight()) + ") nil");
  // The surface was filled with a colour the header does not use, so a pixel that still has it
  // shows that the classic edge was not painted.
  EXPECT_EQ(whole.At(header->ClientWidth() - 1, 0), RGB(1, 2, 3));  // no raised edge
  // The fake is a local and is destroyed before TearDown frees the header, so the header has to
  // leave the theme while the fake still exists.
  header->SetUseXPThemes(false);
}

TEST_F(HeaderPaintTest, TheDraggedFaceIsDarker) {
  TColor face = static_cast<TColor>(RGB(200, 180, 120));
  uint32_t hls = RGBToHLS(face);
  uint32_t dark = RGBToHLS(DraggedFaceColor(face));
  int l = HLSLightness(hls);
  // A quarter of the lightness is taken off in integer steps, for example 150 - 37 = 113. The
  // tolerances here and for the hue absorb rounding on the way through RGB and back.
  EXPECT_NEAR(HLSLightness(dark), l - l / 4, 1);
  EXPECT_NEAR(HLSHue(dark), HLSHue(hls), 2);
  // White is capped.
  EXPECT_LE(HLSLightness(RGBToHLS(DraggedFaceColor(clWhite, 239))), 239);
  // The section painted dragged shows it.
  s->SetColor(face);
  header->SetFlat(true);
  PixelSurface p(50, 20);
  header->PaintSection(&p.canvas, s, true, TRect(0, 0, 50, 20));
  EXPECT_EQ(p.At(10, 10), ColorToRGB(DraggedFaceColor(face)));
}

TEST_F(HeaderPaintTest, EndUpdatePaintsAtOnceWhatChangedInTheBracket) {
  // Shown, so that invalid areas are kept until painted.
  form->Show();
  TKlHeaderSection* t = header->Sections()->AddSection();
  t->SetWidth(60);
  // This paints what is already invalid in the form and its children and invalidates nothing
  // itself, so each case starts from a clean window.
  auto settle = [&] {
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  };
  // With no rectangle and no erase asked for, GetUpdateRect just reports whether something waits
  // to be painted; asking does not validate it.
  auto invalid = [&] { return GetUpdateRect(header->Handle(), nullptr, FALSE) != FALSE; };
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"nothing", [] {}},
      {"Invalidate", [&] { header->Invalidate(); }},
      {"InvalidateFrom", [&] { header->InvalidateFrom(1); }},
      {"section width", [&] { t->SetWidth(t->Width() + 10); }},
      {"section caption", [&] { s->SetText(s->Text() + L"x"); }},
      {"header wider", [&] { header->SetWidth(header->Width() + 30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settle();
    ASSERT_FALSE(invalid());
    // Two nested brackets show that the inner EndUpdate leaves the painting to the outer one.
    header->BeginUpdate();
    header->BeginUpdate();
    c.change();
    header->EndUpdate();
    // The outer bracket is still open: nothing is painted yet.
    bool pendingInside = invalid();
    header->EndUpdate();
    EXPECT_FALSE(invalid());
    // The empty case proves no more than that closing the bracket leaves nothing invalid; the
    // others must have had something pending inside it.
    if (std::string(c.name) != "nothing") {
      EXPECT_TRUE(pendingInside);
    }
  }
}

}  // namespace header_paint_test
