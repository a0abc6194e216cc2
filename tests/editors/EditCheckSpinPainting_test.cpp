// The check square and the spin buttons, drawn into memory bitmaps.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "Bitmaps.h"
#include "DibSurface.h"
#include "EditTestClasses.h"
#include "EditTestEnvironment.h"
#include "FakeThemes.h"
#include "kxEditDrawUtils.h"
#include "kxEditPartsPainting.h"
#include "kxEditStyles.h"
#include "kxEditViewInfo.h"
#include "kxStandardPainters.h"

namespace {

// The surfaces start out filled with this colour, so a pixel that still shows it after drawing was
// left untouched or lay under something transparent.
constexpr COLORREF kCheckBack = RGB(10, 20, 30);

// Runs the drawing unit's start-up before a test and its shutdown after it, and offers helpers
// that draw one check box on a small surface and compare or collect its pixels. Derived fixtures
// that override SetUp or TearDown must call these as well.
class EditCheckSpinPaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
  }
  void TearDown() override { units_->Finalize(); }

  // Holds the arguments of DrawCheckBox with plain defaults, so a test sets just the ones it
  // varies. The glyph is borrowed: whoever made it frees it after drawing.
  struct Box {
    TkxCheckBoxState state = cbsUnchecked;
    TkxCheckBoxNullValueShowingStyle nullStyle = nssGrayedChecked;
    TkxCheckBoxVisualState visual = cvsNormal;
    TkxEditBorderStyle border = ebsFlat;
    bool focused = false;
    bool designing = false;
    bool fill = true;
    int glyphCount = 0;
    TBitmap* glyph = nullptr;
  };
  // The default square is 15 x 15 and leaves a margin of backdrop on the 20 x 20 surface. The
  // theme argument is fixed to false here, so the themed drawing is tested by calling DrawCheckBox
  // directly.
  static std::unique_ptr<DibSurface> DrawBox(const Box& b, const TRect& R = TRect(2, 2, 17, 17)) {
    auto surface = std::make_unique<DibSurface>(20, 20, kCheckBack);
    TkxCanvas canvas(&surface->canvas);
    DrawCheckBox(&canvas, R, b.state, b.nullStyle, b.focused, b.designing, b.fill, clWindow,
                 clBlack, false, b.border, b.glyphCount, b.glyph, b.visual);
    return surface;
  }
  // Walks the size of A, so both surfaces must have the same dimensions.
  static bool SamePixels(const DibSurface& A, const DibSurface& B) {
    for (int y = 0; y < A.Height(); ++y)
      for (int x = 0; x < A.Width(); ++x)
        if (A.At(x, y) != B.At(x, y)) return false;
    return true;
  }
  // Returns coordinates rather than a count, so a test can look up the same positions on another
  // surface or check their offsets.
  static std::set<std::pair<int, int>> PixelsOf(const DibSurface& S, COLORREF C) {
    std::set<std::pair<int, int>> result;
    for (int y = 0; y < S.Height(); ++y)
      for (int x = 0; x < S.Width(); ++x)
        if (S.At(x, y) == C) result.insert({x, y});
    return result;
  }

  std::unique_ptr<TStartupTable> units_;
};

// A glyph of AGlyphCount 10 x 10 cells: a magenta (transparent) border
// around an inside of the cell's own colour.
TBitmap* MakeCheckGlyph(int AGlyphCount) {
  // The caller owns the bitmap and must free it.
  auto* glyph = Create<TBitmap>();
  glyph->SetSize(10 * AGlyphCount, 10);
  TCanvas* c = glyph->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 10 * AGlyphCount, 10));
  for (int i = 0; i < AGlyphCount; ++i) {
    // The colour depends on the cell index: cell 0 is 10, 200, 100 and cell 5 is 210, 50, 100.
    // Reading one inner pixel is therefore enough to tell which cell was drawn.
    c->Brush()->SetColor(static_cast<TColor>(RGB(40 * i + 10, 200 - 30 * i, 100)));
    c->FillRect(TRect(10 * i + 1, 1, 10 * i + 9, 9));
  }
  return glyph;
}

// The cell is 0 for unchecked, 1 for checked and 2 for grayed, plus 3 when pressed if the glyph
// has six cells. Grayed and pressed with six cells gives 2 + 3 = 5; with three cells it stays 2.
// Hot uses the unpressed cell.
TEST_F(EditCheckSpinPaintingTest, GlyphCellPerStateAndPress) {
  struct Case {
    int count;
    TkxCheckBoxState state;
    TkxCheckBoxNullValueShowingStyle nullStyle;
    TkxCheckBoxVisualState visual;
    int cell;
  };
  const Case cases[] = {
      {3, cbsUnchecked, nssGrayedChecked, cvsNormal, 0},
      {3, cbsChecked, nssGrayedChecked, cvsNormal, 1},
      {3, cbsGrayed, nssGrayedChecked, cvsNormal, 2},
      // Three cells show unpressed cells while pressed.
      {3, cbsUnchecked, nssGrayedChecked, cvsPressed, 0},
      {3, cbsChecked, nssGrayedChecked, cvsPressed, 1},
      {3, cbsGrayed, nssGrayedChecked, cvsPressed, 2},
      {6, cbsUnchecked, nssGrayedChecked, cvsPressed, 3},
      {6, cbsChecked, nssGrayedChecked, cvsPressed, 4},
      {6, cbsGrayed, nssGrayedChecked, cvsPressed, 5},
      {6, cbsChecked, nssGrayedChecked, cvsHot, 1},
      // A grayed box shown unchecked takes the unchecked cell.
      {3, cbsGrayed, nssUnchecked, cvsNormal, 0},
      {6, cbsGrayed, nssUnchecked, cvsPressed, 3},
  };
  for (const Case& c : cases) {
    TBitmap* glyph = MakeCheckGlyph(c.count);
    Box b;
    b.state = c.state;
    b.nullStyle = c.nullStyle;
    b.visual = c.visual;
    b.glyph = glyph;
    b.glyphCount = c.count;
    // The rectangle is 10 x 10, the size of one cell, so pixel 9, 9 is the cell's 5, 5 inside the
    // coloured part and pixel 4, 4 is its magenta corner.
    auto s = DrawBox(b, TRect(4, 4, 14, 14));
    const COLORREF expected = RGB(40 * c.cell + 10, 200 - 30 * c.cell, 100);
    EXPECT_EQ(s->At(9, 9), expected)
        << c.count << " cells, state " << c.state << " visual " << c.visual;
    // The transparent border shows what was below.
    EXPECT_EQ(s->At(4, 4), kCheckBack);
    glyph->Free();
  }
  TSize size;
  TBitmap* glyph = MakeCheckGlyph(6);
  // The bitmap is 60 pixels wide, and the size returned is that of one cell, 60 / 6 = 10. With a
  // glyph given, no canvas is needed.
  GetCheckBoxSize(nullptr, false, glyph, size, 6);
  EXPECT_EQ(size.cx, 10);
  EXPECT_EQ(size.cy, 10);
  glyph->Free();
}

TEST_F(EditCheckSpinPaintingTest, GrayedShownUncheckedIsPixelIdenticalToUnchecked) {
  for (TkxEditBorderStyle border : {ebsFlat, ebs3D, ebsSingle, ebsUltraFlat})
    for (TkxCheckBoxVisualState visual : {cvsNormal, cvsHot, cvsPressed, cvsDisabled}) {
      Box grayed;
      grayed.state = cbsGrayed;
      grayed.nullStyle = nssUnchecked;
      grayed.border = border;
      grayed.visual = visual;
      // Copied from the grayed box, so the two differ in state alone and any differing pixel is
      // due to it.
      Box unchecked = grayed;
      unchecked.state = cbsUnchecked;
      EXPECT_TRUE(SamePixels(*DrawBox(grayed), *DrawBox(unchecked)))
          << "border " << border << " visual " << visual;
    }
}

// Flat is dropped for the 3D border. Pressed adds the pushed flag, and hot gives the same flags as
// normal. Disabled boxes use the three-state button with pushed, combined with checked if a mark
// is shown and inactive if not; a grayed box shown unchecked has the flags of an unchecked one.
TEST_F(EditCheckSpinPaintingTest, FrameControlFlags) {
  const UINT base = DFCS_BUTTONCHECK | DFCS_FLAT;
  struct Case {
    TkxCheckBoxState state;
    TkxCheckBoxNullValueShowingStyle nullStyle;
    TkxCheckBoxVisualState visual;
    TkxEditBorderStyle border;
    UINT flags;
  };
  const Case cases[] = {
      {cbsUnchecked, nssGrayedChecked, cvsNormal, ebsFlat, base},
      {cbsChecked, nssGrayedChecked, cvsNormal, ebs3D, DFCS_BUTTONCHECK | DFCS_CHECKED},
      {cbsChecked, nssGrayedChecked, cvsPressed, ebsFlat, base | DFCS_CHECKED | DFCS_PUSHED},
      {cbsGrayed, nssGrayedChecked, cvsNormal, ebsFlat, base | DFCS_BUTTON3STATE | DFCS_CHECKED},
      {cbsGrayed, nssInactive, cvsNormal, ebsFlat, base | DFCS_BUTTON3STATE | DFCS_INACTIVE},
      {cbsGrayed, nssInactive, cvsHot, ebsSingle, base | DFCS_BUTTON3STATE | DFCS_INACTIVE},
      {cbsGrayed, nssUnchecked, cvsNormal, ebsFlat, base},
      {cbsUnchecked, nssGrayedChecked, cvsDisabled, ebsFlat,
       base | DFCS_BUTTON3STATE | DFCS_INACTIVE | DFCS_PUSHED},
      {cbsChecked, nssGrayedChecked, cvsDisabled, ebsFlat,
       base | DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_PUSHED},
      {cbsGrayed, nssGrayedChecked, cvsDisabled, ebsFlat,
       base | DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_PUSHED},
      {cbsGrayed, nssInactive, cvsDisabled, ebsFlat,
       base | DFCS_BUTTON3STATE | DFCS_INACTIVE | DFCS_PUSHED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetCheckBoxFrameControlFlags(c.state, c.nullStyle, c.visual, c.border), c.flags)
        << "state " << c.state << " null " << c.nullStyle << " visual " << c.visual;
  // Disabled, an inactive grayed box is drawn exactly as an unchecked one.
  Box inactive;
  inactive.state = cbsGrayed;
  inactive.nullStyle = nssInactive;
  inactive.visual = cvsDisabled;
  // In the table above both disabled boxes get the same flags; this confirms that the drawing
  // agrees.
  Box unchecked = inactive;
  unchecked.state = cbsUnchecked;
  EXPECT_TRUE(SamePixels(*DrawBox(inactive), *DrawBox(unchecked)));
}

// Checks the frame colour first, then the fill, then the mark. The frame is highlighted when the
// box is hot, pressed, focused or in design mode, but disabled wins over focus and design mode and
// gives the shadow colour.
TEST_F(EditCheckSpinPaintingTest, UltraFlatFrameAndMark) {
  const TRect R(2, 2, 17, 17);
  struct Case {
    TkxCheckBoxVisualState visual;
    bool focused, designing;
    TColor frame;
  };
  const Case cases[] = {
      {cvsNormal, false, false, clBtnShadow},  {cvsNormal, true, false, clHighlight},
      {cvsHot, false, false, clHighlight},     {cvsPressed, false, false, clHighlight},
      {cvsDisabled, true, false, clBtnShadow}, {cvsNormal, false, true, clHighlight},
      {cvsDisabled, false, true, clBtnShadow},
  };
  for (const Case& c : cases) {
    Box b;
    b.border = ebsUltraFlat;
    b.visual = c.visual;
    b.focused = c.focused;
    b.designing = c.designing;
    // The frame must appear even when the inside is not filled.
    b.fill = false;
    auto s = DrawBox(b, R);
    // Samples the middle of the left side and the top right corner, which is column 16 because the
    // rectangle's right edge, 17, is exclusive.
    EXPECT_EQ(s->At(R.Left, 9), RGBOf(c.frame)) << c.visual << c.focused << c.designing;
    EXPECT_EQ(s->At(R.Right - 1, R.Top), RGBOf(c.frame)) << c.visual << c.focused << c.designing;
  }
  // The fill inside the frame by visual state.
  const struct {
    TkxCheckBoxVisualState visual;
    TkxCheckBoxState state;
    TkxCheckBoxNullValueShowingStyle nullStyle;
    TColor fill;
  } fills[] = {
      {cvsNormal, cbsUnchecked, nssGrayedChecked, clWindow},
      {cvsNormal, cbsGrayed, nssInactive, clBtnFace},
      {cvsDisabled, cbsUnchecked, nssGrayedChecked, clBtnFace},
      {cvsHot, cbsUnchecked, nssGrayedChecked,
       TkxUltraFlatLookAndFeelPainter::StaticClass().ButtonFaceColor(kxbsHot)},
      {cvsPressed, cbsUnchecked, nssGrayedChecked,
       TkxUltraFlatLookAndFeelPainter::StaticClass().ButtonFaceColor(kxbsPressed)},
  };
  for (const auto& f : fills) {
    Box b;
    b.border = ebsUltraFlat;
    b.visual = f.visual;
    b.state = f.state;
    b.nullStyle = f.nullStyle;
    // Pixel 4, 4 is inside the frame but near the corner, away from the mark, so it shows the fill
    // alone.
    EXPECT_EQ(DrawBox(b, R)->At(R.Left + 2, R.Top + 2), RGBOf(f.fill)) << f.visual;
  }
  // The mark checks below mean nothing without the mask, so the test stops here if it is missing.
  ASSERT_NE(EditCheckMarkMask(), nullptr);
  // The checked mark in clBtnText; grayed-checked shows the same mark in
  // the grayed colour; unchecked and inactive grayed boxes show none.
  Box checked;
  checked.border = ebsUltraFlat;
  checked.state = cbsChecked;
  // Collected by colour, which works because nothing else in the box uses the button text colour;
  // the unchecked box below confirms that.
  const auto mark = PixelsOf(*DrawBox(checked, R), RGBOf(clBtnText));
  EXPECT_GT(mark.size(), 5u);
  for (const auto& [x, y] : mark) {
    // The mark keeps two pixels away from both sides of the square: columns 4 to 14 for a square
    // spanning 2 to 16.
    EXPECT_GE(x, R.Left + 2);
    EXPECT_LT(x, R.Right - 2);
  }
  Box grayed = checked;
  grayed.state = cbsGrayed;
  grayed.nullStyle = nssGrayedChecked;
  auto grayedSurface = DrawBox(grayed, R);
  // The normal frame is in the shadow colour too, so the grayed box must have exactly the checked
  // box's shadow pixels plus one for each pixel of the mark. A larger count would mean something
  // extra was drawn.
  EXPECT_EQ(PixelsOf(*grayedSurface, RGBOf(clBtnShadow)).size(),
            mark.size() + PixelsOf(*DrawBox(checked, R), RGBOf(clBtnShadow)).size());
  EXPECT_TRUE(PixelsOf(*grayedSurface, RGBOf(clBtnText)).empty());
  for (const auto& [x, y] : mark) EXPECT_EQ(grayedSurface->At(x, y), RGBOf(clBtnShadow));
  Box inactive = grayed;
  inactive.nullStyle = nssInactive;
  Box unchecked = checked;
  unchecked.state = cbsUnchecked;
  EXPECT_TRUE(PixelsOf(*DrawBox(unchecked, R), RGBOf(clBtnText)).empty());
  auto inactiveSurface = DrawBox(inactive, R);
  // Where the mark would be, the inactive box shows the fill colour it has in the table above.
  for (const auto& [x, y] : mark) EXPECT_EQ(inactiveSurface->At(x, y), RGBOf(clBtnFace));
}

// Theme states run in groups of four: unchecked from 1, checked from 5, grayed from 9, each in the
// order normal, hot, pressed, disabled. Checked and hot is 5 + 1 = 6. An inactive grayed box takes
// 4, the disabled unchecked state, even when pressed.
TEST_F(EditCheckSpinPaintingTest, ThemeStatesOfTheSquare) {
  struct Case {
    TkxCheckBoxState state;
    TkxCheckBoxNullValueShowingStyle nullStyle;
    TkxCheckBoxVisualState visual;
    int themeState;
  };
  const Case cases[] = {
      {cbsUnchecked, nssGrayedChecked, cvsNormal, 1},
      {cbsUnchecked, nssGrayedChecked, cvsDisabled, 4},
      {cbsChecked, nssGrayedChecked, cvsHot, 6},
      {cbsChecked, nssGrayedChecked, cvsPressed, 7},
      {cbsGrayed, nssGrayedChecked, cvsNormal, 9},
      {cbsGrayed, nssGrayedChecked, cvsDisabled, 12},
      {cbsGrayed, nssUnchecked, cvsHot, 2},
      {cbsGrayed, nssInactive, cvsNormal, 4},
      {cbsGrayed, nssInactive, cvsPressed, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetCheckBoxThemeState(c.state, c.nullStyle, c.visual), c.themeState)
        << c.state << " " << c.nullStyle << " " << c.visual;
  TSize size;
  // Without a glyph the count of 6 has no effect, and the size is the drawing unit's own check box
  // cell.
  GetCheckBoxSize(nullptr, false, nullptr, size, 6);
  EXPECT_EQ(size, EditCheckBoxCellSize());
  EXPECT_GT(size.cx, 0);
  // Created only now, so that the size above is measured before the fake themes are in place. From
  // here on theme calls are recorded in its log.
  FakeThemes fake;
  GetCheckBoxSize(nullptr, true, nullptr, size, 6);
  EXPECT_EQ(size, TSize(13, 17));
  DibSurface surface(20, 20, kCheckBack);
  TkxCanvas canvas(&surface.canvas);
  DrawCheckBox(&canvas, TRect(2, 2, 15, 15), cbsChecked, nssGrayedChecked, false, false, true,
               clWindow, clBlack, true, ebsFlat, 0, nullptr, cvsHot);
  ASSERT_FALSE(fake.log.empty());
  // The entry names the theme class, then part 3, the check box, and state 6, which is checked and
  // hot as in the table.
  EXPECT_EQ(fake.log.back(),
            "DrawThemeBackground " + fake.ClassOf(GetThemeHandle(totButton)) + " 3 6");
}

// ---------------------------------------------------------------------------
// Spin buttons

TEST_F(EditCheckSpinPaintingTest, SpinKindAndCodeTables) {
  struct Case {
    TkxSpinEditButtonsPosition position;
    int count;
    int kinds[4];
    int codes[4];
  };
  const Case cases[] = {
      {sbpHorzLeftRight, 2, {1, 3}, {0, 2}},
      {sbpHorzRight, 2, {3, 2}, {1, 2}},
      {sbpVert, 2, {7, 6}, {6, 5}},
      {sbpHorzLeftRight, 4, {1, 3, 0, 2}, {1, 1, 0, 2}},
      {sbpHorzRight, 4, {2, 2, 3, 2}, {1, 1, 1, 2}},
      {sbpVert, 4, {5, 4, 3, 2}, {4, 3, 1, 2}},
  };
  for (const Case& c : cases)
    for (int button = 0; button < c.count; ++button) {
      EXPECT_EQ(GetSpinHotFlatFrameKind(button, c.position, c.count), c.kinds[button])
          << "position " << c.position << " count " << c.count << " button " << button;
      EXPECT_EQ(GetSpinUltraFlatCode(button, c.position, c.count), c.codes[button])
          << "position " << c.position << " count " << c.count << " button " << button;
    }
}

// Keeps one view info for the whole test, so a state or rectangle changed between two draws stays
// in force until it is changed again or Setup runs. Setup must come first, since it creates the
// button entries.
class SpinButtonsTest : public EditCheckSpinPaintingTest {
 protected:
  // A vertical two-button spin editor 100 x 24 with its buttons at the
  // right, up above down.
  void Setup(TkxEditButtonStyle AStyle) {
    vi.Bounds = TRect(0, 0, 100, 24);
    vi.BorderRect = TRect(1, 1, 99, 23);
    vi.ClientRect = vi.BorderRect;
    vi.ButtonsPosition = sbpVert;
    // Creates the entries of ButtonsInfo that the loop fills in.
    vi.SetButtonsCount(2);
    for (int k = 0; k < 2; ++k) {
      TkxEditButtonViewInfo* b = vi.ButtonsInfo[k];
      b->ButtonIndex = k;
      b->Style = AStyle;
      b->BackgroundColor = clWindow;
    }
    // Button 0 is the lower one and button 1 the upper. Bottom is exclusive, so row 11 is the last
    // of the upper button and row 12 the first of the lower; column 98 is the last of both.
    vi.ButtonsInfo[0]->Bounds = vi.ButtonsInfo[0]->VisibleBounds = TRect(80, 12, 99, 23);
    vi.ButtonsInfo[1]->Bounds = vi.ButtonsInfo[1]->VisibleBounds = TRect(80, 1, 99, 12);
  }
  TkxSpinEditViewInfo vi;
};

TEST_F(SpinButtonsTest, UltraFlatUpButtonPressedIsOutlinedLeftAndBottom) {
  Setup(btsUltraFlat);
  vi.ButtonsInfo[1]->State = ebsPressed;
  DibSurface surface(100, 24, kCheckBack);
  TkxCanvas canvas(&surface.canvas);
  vi.DrawButton(&canvas, 1);
  const COLORREF face =
      RGBOf(TkxUltraFlatLookAndFeelPainter::StaticClass().ButtonFaceColor(kxbsPressed));
  // If the two colours were equal, the checks below could not tell an outlined side from an open
  // one.
  ASSERT_NE(face, RGBOf(clHighlight));
  EXPECT_EQ(surface.At(80, 6), RGBOf(clHighlight));   // left
  EXPECT_EQ(surface.At(90, 11), RGBOf(clHighlight));  // bottom
  EXPECT_EQ(surface.At(90, 1), face);                 // top
  EXPECT_EQ(surface.At(98, 6), face);                 // right
  EXPECT_EQ(surface.At(82, 3), face);                 // inside, beside the arrow
  // A button on the editor's left border keeps its left side in the face colour.
  vi.ButtonsInfo[1]->Bounds = TRect(1, 1, 20, 12);
  DibSurface left(100, 24, kCheckBack);
  TkxCanvas leftCanvas(&left.canvas);
  vi.DrawButton(&leftCanvas, 1);
  EXPECT_EQ(left.At(1, 6), face);
  EXPECT_EQ(left.At(10, 11), RGBOf(clHighlight));
}

TEST_F(SpinButtonsTest, HotFlatDownButtonLeavesItsTopOpen) {
  Setup(btsHotFlat);
  DibSurface surface(100, 24, kCheckBack);
  TkxCanvas canvas(&surface.canvas);
  vi.DrawButton(&canvas, 0);  // kind 7: left, bottom and right
  // The samples are the first and last column and the last row, 22. The final one, on the button's
  // first row, 12, must show the face colour instead of a line.
  EXPECT_EQ(surface.At(80, 16), RGBOf(clBtnShadow));
  EXPECT_EQ(surface.At(98, 16), RGBOf(clBtnShadow));
  EXPECT_EQ(surface.At(90, 22), RGBOf(clBtnShadow));
  EXPECT_EQ(surface.At(84, 12), RGBOf(clBtnFace));
}

TEST_F(SpinButtonsTest, DisabledArrowIsAHighlightCopyUnderAShadowArrow) {
  Setup(btsUltraFlat);
  vi.ArrowSize = 4;
  vi.ButtonsInfo[1]->State = ebsDisabled;
  DibSurface surface(100, 24, kCheckBack);
  TkxCanvas canvas(&surface.canvas);
  vi.DrawButton(&canvas, 1);
  // Inside the frame (the frame may share the highlight's colour).
  auto inside = [](std::set<std::pair<int, int>> APixels) {
    std::set<std::pair<int, int>> result;
    for (const auto& p : APixels)
      if (p.first > 80 && p.first < 98 && p.second > 1 && p.second < 11) result.insert(p);
    return result;
  };
  const auto shadow = inside(PixelsOf(surface, RGBOf(clBtnShadow)));
  const auto highlight = inside(PixelsOf(surface, RGBOf(clBtnHighlight)));
  ASSERT_GE(shadow.size(), 10u);  // an up arrow of 4 lines: 1 + 3 + 5 + 7
  EXPECT_FALSE(highlight.empty());
  // Every highlight pixel is a shadow pixel moved one right and down.
  for (const auto& [x, y] : highlight) EXPECT_TRUE(shadow.count({x - 1, y - 1})) << x << "," << y;
  // Up: the apex row is the top of the shadow arrow.
  int top = 100;
  for (const auto& [x, y] : shadow) top = std::min(top, y);
  int apex = 0;
  // Counts the pixels in the topmost row. A single one is the tip of an arrow pointing up; a wide
  // row there would be the base of one pointing down.
  for (const auto& [x, y] : shadow) apex += y == top;
  EXPECT_EQ(apex, 1);
  // An enabled arrow's colour must not appear anywhere.
  EXPECT_TRUE(PixelsOf(surface, RGBOf(clBtnText)).empty());
}

// The fake theme paints no pixels, so a themed button leaves the backdrop visible and what the
// view info draws itself stands out. The separator takes the editor's background colour for the
// vertical and right-hand positions, and is left out when the buttons sit at opposite ends.
TEST_F(SpinButtonsTest, ThemedEditorDrawsTheSeparatorBetweenStackedButtons) {
  FakeThemes fake;
  for (TkxSpinEditButtonsPosition position : {sbpVert, sbpHorzRight, sbpHorzLeftRight}) {
    Setup(btsUltraFlat);
    vi.NativeStyle = true;
    vi.ButtonsPosition = position;
    vi.BackgroundColor = clWindow;
    vi.ButtonsInfo[0]->NativeState = 1;
    vi.ButtonsInfo[1]->NativeState = 1;
    // A strip one pixel high, row 11, across the width of the buttons.
    vi.DelimiterRect = TRect(80, 11, 99, 12);
    DibSurface surface(100, 24, kCheckBack);
    TkxCanvas canvas(&surface.canvas);
    vi.Paint(&canvas);
    EXPECT_EQ(surface.At(85, 11), position == sbpHorzLeftRight ? kCheckBack : RGBOf(clWindow))
        << position;
    EXPECT_EQ(surface.At(85, 6), kCheckBack) << position;  // the themed button itself
  }
}

// First derives the native states from the button states, then draws one button and reads the
// theme call it made. Part 1 is the up button and part 2 the down button.
TEST_F(SpinButtonsTest, ThemedButtonsDrawTheSpinPartOnly) {
  Setup(btsUltraFlat);
  FakeThemes fake;
  auto* props = Create<edit_test_classes::TTestProperties>(nullptr);
  auto* style = Create<TkxEditStyle>(nullptr, false);
  auto* viewData = Create<TkxCustomEditViewData>(props, style, false);
  vi.ButtonsInfo[0]->NativePart = 2;
  vi.ButtonsInfo[1]->NativePart = 1;
  vi.ButtonsInfo[0]->State = ebsHot;
  vi.ButtonsInfo[1]->State = ebsPressed;
  // Without the theme every native state is 0.
  viewData->NativeStyle = false;
  // A value that no expected result uses, so the zero below must have been written by the call and
  // was not simply left over.
  vi.ButtonsInfo[0]->NativeState = 7;
  CalculateSpinButtonsNativeState(viewData, &vi);
  EXPECT_EQ(vi.ButtonsInfo[0]->NativeState, 0);
  EXPECT_EQ(vi.ButtonsInfo[1]->NativeState, 0);
  viewData->NativeStyle = true;
  CalculateSpinButtonsNativeState(viewData, &vi);
  EXPECT_EQ(vi.ButtonsInfo[0]->NativeState, 2);  // hot
  EXPECT_EQ(vi.ButtonsInfo[1]->NativeState, 3);  // pressed
  // Leaves only the calls made by the drawing below in the log.
  fake.log.clear();
  DibSurface surface(100, 24, kCheckBack);
  TkxCanvas canvas(&surface.canvas);
  vi.DrawButton(&canvas, 1);
  ASSERT_FALSE(fake.log.empty());
  EXPECT_EQ(fake.log.back(),
            "DrawThemeBackground " + fake.ClassOf(GetThemeHandle(totSpin)) + " 1 3");
  // The expected text above is built with the same lookup, so it would match even if the class
  // came back as "?" on both sides. This makes sure a real class was found.
  EXPECT_NE(fake.ClassOf(GetThemeHandle(totSpin)), "?");
  // Nothing of its own is drawn over the part.
  EXPECT_EQ(surface.At(90, 6), kCheckBack);
  // The view data was built on the properties and the style, so it goes before them.
  viewData->Free();
  style->Free();
  props->Free();
}

}  // namespace

namespace {

// Adds the properties, style, view data and font needed to calculate a check box's view info and
// then paint it. The base SetUp runs first and the base TearDown last, so these objects live
// entirely while the drawing unit is initialized.
class CheckBoxViewInfoTest : public EditCheckSpinPaintingTest {
 protected:
  void SetUp() override {
    EditCheckSpinPaintingTest::SetUp();
    props = Create<edit_test_classes::TTestProperties>(nullptr);
    style = Create<TkxEditStyle>(nullptr, false);
    // The calculation takes the background from the style, so this is the colour the tests expect
    // in BackgroundColor and around the caption.
    style->SetColor(clBtnFace);
    viewData = Create<TkxCustomEditViewData>(props, style, false);
    font = Create<TFont>();
  }
  void TearDown() override {
    font->Free();
    viewData->Free();
    style->Free();
    props->Free();
    EditCheckSpinPaintingTest::TearDown();
  }
  // Lays out a 124 x 22 box: a 13 x 13 square at 3, 4 and the caption from column 20, with a gap
  // between them. The test changes single fields afterwards and then calls the calculation, which
  // must see the final values.
  void Setup(TkxCustomCheckBoxViewInfo& vi) {
    vi.Bounds = TRect(0, 0, 124, 22);
    vi.BorderRect = vi.ClientRect = vi.InnerBorderRect = vi.Bounds;
    vi.PaintedBorderStyle = ebsNone;
    vi.Font = font;
    vi.TextColor = clWindowText;
    vi.Text = "Caption";
    vi.TextRect = TRect(20, 2, 120, 20);
    vi.CheckBoxRect = TRect(3, 4, 16, 17);
    vi.CheckBorderStyle = ebsUltraFlat;
    vi.DrawTextFlags = kxAlignLeft | kxSingleLine | kxAlignVertCenter | kxShowPrefix;
    vi.Focused = true;
  }

  edit_test_classes::TTestProperties* props = nullptr;
  TkxEditStyle* style = nullptr;
  TkxCustomEditViewData* viewData = nullptr;
  TFont* font = nullptr;
};

TEST_F(CheckBoxViewInfoTest, FocusRectangleAndBackgroundColour) {
  DibSurface surface(10, 10, kCheckBack);
  TkxCanvas canvas(&surface.canvas);
  // The width must be measured with the same font the view info uses, or it would not match the
  // focus rectangle.
  canvas.SetFont(font);
  const int textWidth = canvas.TextWidth("Caption");
  struct Case {
    bool focused, full, inplace, centred, emptyText;
    int clientRight;
    TRect expected;  // Right -1: the text's width decides
  };
  // The full rectangle is the text rectangle 20, 2, 120, 20 grown by one pixel on each side: 19,
  // 1, 121, 21. In place, top and bottom move inward instead, to 3 and 19. A client right of 100
  // cuts the right side to 100. Without focus, with centred alignment or with an empty caption
  // there is no rectangle.
  const Case cases[] = {
      {false, true, false, false, false, 124, {}},
      {true, true, false, true, false, 124, {}},
      {true, true, false, false, true, 124, {}},
      {true, true, false, false, false, 124, {19, 1, 121, 21}},
      {true, true, true, false, false, 124, {19, 3, 121, 19}},
      {true, true, false, false, false, 100, {19, 1, 100, 21}},
      {true, false, false, false, false, 124, {19, 0, -1, 0}},
  };
  for (const Case& c : cases) {
    TkxCustomCheckBoxViewInfo vi;
    Setup(vi);
    vi.Focused = c.focused;
    vi.FullFocusRect = c.full;
    vi.IsInplace = c.inplace;
    vi.Alignment = c.centred ? taCenter : taLeftJustify;
    if (c.emptyText) vi.Text.clear();
    vi.ClientRect.Right = c.clientRight;
    CalculateCheckBoxViewInfo(&canvas, viewData, &vi);
    EXPECT_EQ(vi.BackgroundColor, clBtnFace);
    // The view data is not themed, so no native state is set.
    EXPECT_EQ(vi.CheckBoxNativeState, 0);
    const std::string name = std::to_string(c.focused) + std::to_string(c.full) +
                             std::to_string(c.inplace) + std::to_string(c.centred) +
                             std::to_string(c.emptyText) + " " + std::to_string(c.clientRight);
    // Must be tested before IsEmpty, because a rectangle with Right -1 is also empty and would be
    // taken for the case without a focus rectangle.
    if (c.expected.Right == -1) {
      // Around the caption's own extent, within the text rectangle.
      EXPECT_EQ(vi.FocusRect.Left, 19) << name;
      // One pixel on each side of the caption, as in the full rectangle.
      EXPECT_EQ(vi.FocusRect.Width(), textWidth + 2) << name;
      // Strictly inside the full rectangle's 1 to 21, since the height now follows the text and
      // not the text rectangle.
      EXPECT_GT(vi.FocusRect.Top, 1) << name;
      EXPECT_LT(vi.FocusRect.Bottom, 21) << name;
    } else if (c.expected.IsEmpty()) {
      EXPECT_TRUE(vi.FocusRect.IsEmpty()) << name;
    } else {
      EXPECT_EQ(vi.FocusRect, c.expected) << name;
    }
  }
}

TEST_F(CheckBoxViewInfoTest, PaintsBackgroundSquareCaptionAndFocus) {
  // Goes the whole way from fields through calculation to painting, on a new surface for each
  // call, so the two results differ by focus alone.
  auto paint = [&](bool AFocused) {
    auto surface = std::make_unique<DibSurface>(124, 22, kCheckBack);
    TkxCanvas canvas(&surface->canvas);
    TkxCustomCheckBoxViewInfo vi;
    Setup(vi);
    vi.Focused = AFocused;
    vi.State = cbsChecked;
    CalculateCheckBoxViewInfo(&canvas, viewData, &vi);
    vi.Paint(&canvas);
    return surface;
  };
  auto focused = paint(true), unfocused = paint(false);
  // Row 1 is above the text rectangle, so without focus nothing but the background can be there.
  EXPECT_EQ(unfocused->At(100, 1), RGBOf(clBtnFace));
  // The ultra-flat square: a line of the background, the frame, the mark.
  EXPECT_EQ(unfocused->At(3, 10), RGBOf(clBtnFace));
  EXPECT_EQ(unfocused->At(4, 10), RGBOf(clBtnShadow));
  EXPECT_EQ(focused->At(4, 10), RGBOf(clHighlight));
  int mark = 0, caption = 0;
  // Limited to the inside of the square, because the caption's text colour may equal the button
  // text colour and its pixels would then be counted as part of the mark.
  for (const auto& [x, y] : PixelsOf(*unfocused, RGBOf(clBtnText))) mark += x > 5 && x < 14;
  EXPECT_GT(mark, 5);
  // The caption, in the text colour, right of the square.
  for (const auto& [x, y] : PixelsOf(*unfocused, RGBOf(clWindowText))) {
    // The mark may share the caption's colour, so columns up to 15 are allowed. The gap from 16 to
    // 19 must stay free, and just the pixels from 20 on count as caption.
    EXPECT_TRUE(x < 16 || x >= 20) << x;
    caption += x >= 20;
  }
  EXPECT_GT(caption, 10);
  // Focused, a focus rectangle around the caption.
  int differences = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 18; x < 124; ++x) differences += focused->At(x, y) != unfocused->At(x, y);
  EXPECT_GT(differences, 20);
}

}  // namespace
