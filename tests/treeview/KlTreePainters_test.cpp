// The painters of the main tree column: the decision tables (glyph cells,
// frame-control flags, theme parts and states, buttons, image places) and
// what the expand button, check box and image painters draw.
#include "KlTreePainters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "KlTreeControl.h"
#include "support/FakeThemeLibrary.h"
#include "support/PixelSurface.h"

namespace tree_painters_test {

using fixtures::FakeThemeLibrary;
using fixtures::PixelSurface;

// A colour that none of the pictures, images or glyphs in these tests contains, so a pixel equal
// to Background was left untouched by the painter.
constexpr COLORREF Background = RGB(1, 2, 3);

// --- decisions

TEST(TreePainterDecisionTest, CheckBoxGlyphFlagsAndThemeStates) {
  // One row per combination of type, state and enabled. The glyph cell is 0, 2 or 4 for the state
  // plus 1 when disabled, so a disabled grayed three-state box is 4 + 1 = 5. Grayed has a cell of
  // its own only for cbtThreeState; the other two types fall back to the unchecked cells 0 and 1.
  // The theme state is 1, 5 or 9 plus 3 when disabled, and there a grayed cbtCheckBox does get 9
  // or 12 while a grayed radio button stays at 1 or 4. DFCS_BUTTONCHECK is zero, which is why
  // DFCS_INACTIVE alone describes a disabled check box.
  struct Case {
    TKlItemCheckBoxType type;
    TCheckBoxState state;
    bool enabled;
    int cell;
    UINT flags;
    int part, themeState;
  } cases[] = {
      {cbtCheckBox, cbUnchecked, true, 0, DFCS_BUTTONCHECK, 3, 1},
      {cbtCheckBox, cbUnchecked, false, 1, DFCS_INACTIVE, 3, 4},
      {cbtCheckBox, cbChecked, true, 2, DFCS_CHECKED, 3, 5},
      {cbtCheckBox, cbChecked, false, 3, DFCS_CHECKED | DFCS_INACTIVE, 3, 8},
      {cbtCheckBox, cbGrayed, true, 0, DFCS_BUTTONCHECK, 3, 9},
      {cbtCheckBox, cbGrayed, false, 1, DFCS_INACTIVE, 3, 12},
      {cbtThreeState, cbUnchecked, true, 0, DFCS_BUTTONCHECK, 3, 1},
      {cbtThreeState, cbUnchecked, false, 1, DFCS_INACTIVE, 3, 4},
      {cbtThreeState, cbChecked, true, 2, DFCS_CHECKED, 3, 5},
      {cbtThreeState, cbChecked, false, 3, DFCS_CHECKED | DFCS_INACTIVE, 3, 8},
      {cbtThreeState, cbGrayed, true, 4, DFCS_CHECKED | DFCS_BUTTON3STATE, 3, 9},
      {cbtThreeState, cbGrayed, false, 5, DFCS_CHECKED | DFCS_BUTTON3STATE | DFCS_INACTIVE, 3, 12},
      {cbtRadioButton, cbUnchecked, true, 0, DFCS_BUTTONRADIO, 2, 1},
      {cbtRadioButton, cbUnchecked, false, 1, DFCS_BUTTONRADIO | DFCS_INACTIVE, 2, 4},
      {cbtRadioButton, cbChecked, true, 2, DFCS_BUTTONRADIO | DFCS_CHECKED, 2, 5},
      {cbtRadioButton, cbChecked, false, 3, DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_INACTIVE, 2, 8},
      {cbtRadioButton, cbGrayed, true, 0, DFCS_BUTTONRADIO, 2, 1},
      {cbtRadioButton, cbGrayed, false, 1, DFCS_BUTTONRADIO | DFCS_INACTIVE, 2, 4},
  };
  for (const Case& c : cases) {
    // Names the failing combination, since the four checks below would otherwise report only the
    // two differing numbers.
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.state) + " " +
                 std::to_string(c.enabled));
    EXPECT_EQ(KlCheckGlyphCell(c.type, c.state, c.enabled), c.cell);
    EXPECT_EQ(KlCheckFrameFlags(c.type, c.state, c.enabled), c.flags);
    EXPECT_EQ(KlCheckThemePart(c.type), c.part);
    EXPECT_EQ(KlCheckThemeState(c.type, c.state, c.enabled), c.themeState);
  }
}

// Children are decided before expansion: without children the leaf picture is chosen even if the
// expanded argument is true.
TEST(TreePainterDecisionTest, ButtonsAndTheirPictures) {
  EXPECT_EQ(KlButtonPicture(true, false), kbpPlus);
  EXPECT_EQ(KlButtonPicture(true, true), kbpMinus);
  EXPECT_EQ(KlButtonPicture(false, true), kbpLeaf);
  EXPECT_EQ(KlGlyphThemeState(false), 1);
  EXPECT_EQ(KlGlyphThemeState(true), 2);

  // Two results are checked per row: whether a button is wanted, and the hasChildren output, which
  // is ShownChildren or ForceButtons. The output is set even where no button is wanted.
  // ForceButtons does not override ShowButtons being off (fifth row), and switching root buttons
  // off affects top-level items only: the last two rows differ in topLevel alone and give false
  // and true.
  struct Case {
    bool showButtons, showRootButtons, showLeaf, topLevel, suppress, children, force;
    bool wants, hasChildren;
  } cases[] = {
      {true, true, false, false, false, true, false, true, true},
      {true, true, false, false, false, false, false, false, false},  // a leaf
      {true, true, true, false, false, false, false, true, false},    // the leaf picture
      {true, true, false, false, false, false, true, true, true},     // forced: plus or minus
      {false, true, true, false, false, true, true, false, true},
      {true, true, false, false, true, true, false, false, true},
      {true, false, false, true, false, true, false, false, true},  // no root buttons
      {true, false, false, false, false, true, false, true, true},
  };
  for (const Case& c : cases) {
    TKlButtonInput in;
    in.ShowButtons = c.showButtons;
    in.ShowRootButtons = c.showRootButtons;
    in.ShowLeafButton = c.showLeaf;
    in.TopLevel = c.topLevel;
    in.SuppressButtons = c.suppress;
    in.ShownChildren = c.children;
    in.ForceButtons = c.force;
    // Starts as the opposite of the expected value, so a path that returns without writing the
    // output fails the check below.
    bool hasChildren = !c.hasChildren;
    // The index of the row, found by pointer distance. It works because c is a reference into the
    // array; a loop by value would give a meaningless number.
    EXPECT_EQ(KlWantsButton(in, hasChildren), c.wants) << (&c - cases);
    EXPECT_EQ(hasChildren, c.hasChildren) << (&c - cases);
  }
}

// With change off, the style passed in comes back whatever the item's state. With it on, a cut
// item gives dsSelected with or without row select, while selected and focused count only with row
// select; without it the passed style (dsTransparent here) is kept. Selected or cut comes before
// focused, and dsNormal is what remains.
TEST(TreePainterDecisionTest, ImageDrawingStyles) {
  struct Case {
    bool change, rowSelect, selected, cut, focused;
    TDrawingStyle style;
  } cases[] = {
      {false, true, true, true, true, dsTransparent},
      {true, true, true, false, false, dsSelected},
      {true, true, false, true, false, dsSelected},
      {true, true, false, false, true, dsFocus},
      {true, true, false, false, false, dsNormal},
      {true, false, true, false, true, dsTransparent},
      {true, false, false, true, false, dsSelected},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        KlImageDrawingStyle(c.change, c.rowSelect, c.selected, c.cut, c.focused, dsTransparent),
        c.style)
        << (&c - cases);
}

TEST(TreePainterDecisionTest, ImagePlacesAndTheWidthTheyTake) {
  // Lists 16 and 10 wide, ItemIndent 17 (gap 5).
  struct Case {
    // Fourth row traced: the gap after the check box puts the second image at 5, it ends at 5 + 10
    // = 15, another gap puts the main image at 20, and 20 + 16 = 36 is the width taken. Reserved
    // empty places work differently: with both empty the check box gap is not added, giving 10 + 5
    // + 16 = 31 although checkGap is true. The last row shows that no gap follows a second image
    // that stands alone: 5 + 10 = 15.
    bool checkGap, has2, valid2, empty2, has, valid, empty;
    int left2, left, advance;
    bool flag2, flag;
  } cases[] = {
      {false, false, false, false, true, true, false, 0, 0, 16, false, true},
      {true, false, false, false, true, true, false, 0, 5, 21, false, true},
      {false, true, true, false, true, true, false, 0, 15, 31, true, true},
      {true, true, true, false, true, true, false, 5, 20, 36, true, true},
      {false, true, false, true, true, true, false, 0, 15, 31, true, true},  // empty second
      {true, true, false, true, true, false, true, 0, 0, 31, true, true},    // both empty
      {true, true, false, false, true, false, true, 0, 0, 16, false, true},
      {true, true, false, false, true, false, false, 0, 0, 0, false, false},
      {true, true, true, false, false, false, false, 5, 0, 15, true, false},
  };
  for (const Case& c : cases) {
    // ItemIndent is not assigned here, so the expected numbers rest on the struct's default of 17,
    // whose third is the gap of 5.
    TKlImagesInput in;
    in.CheckGap = c.checkGap;
    in.HasList2 = c.has2;
    in.Width2 = 10;
    in.Valid2 = c.valid2;
    in.ShowEmpty2 = c.empty2;
    in.HasList = c.has;
    in.Width = 16;
    in.Valid = c.valid;
    in.ShowEmpty = c.empty;
    const TKlImagesPlan p = KlPlanImages(in);
    SCOPED_TRACE(&c - cases);
    // Drawing needs both a list and a valid index. The flags checked further down are wider: they
    // are also set where an empty place is merely reserved, as in the fifth row, where Draw2 is
    // false and Flag2 is true.
    EXPECT_EQ(p.Draw2, c.valid2 && c.has2);
    EXPECT_EQ(p.Draw, c.valid && c.has);
    // A place is compared only when its image is drawn; for the other rows the table holds 0 as a
    // filler, not as an expected result.
    if (p.Draw2) {
      EXPECT_EQ(p.Left2, c.left2);
    }
    if (p.Draw) {
      EXPECT_EQ(p.Left, c.left);
    }
    EXPECT_EQ(p.Advance, c.advance);
    EXPECT_EQ(p.Flag2, c.flag2);
    EXPECT_EQ(p.Flag, c.flag);
  }
}

// The span runs from the top of the first flagged row to the bottom of the last, unflagged rows
// between them included: rows 0 and 2 of the second list give 0 to 50. With the first argument
// true, more than one flagged row is refused. A list without a flagged row gives false as well.
TEST(TreePainterDecisionTest, DragImageSpan) {
  const std::vector<TKlDragRow> one = {
      {false, TRect(0, 0, 100, 16)}, {true, TRect(0, 17, 100, 33)}, {false, TRect(0, 34, 100, 50)}};
  const std::vector<TKlDragRow> two = {
      {true, TRect(0, 0, 100, 16)}, {false, TRect(0, 17, 100, 33)}, {true, TRect(0, 34, 100, 50)}};
  int top = -1, bottom = -1;
  EXPECT_TRUE(KlDragSpan(true, one, top, bottom));
  EXPECT_EQ(top, 17);
  EXPECT_EQ(bottom, 33);
  EXPECT_FALSE(KlDragSpan(true, two, top, bottom));
  EXPECT_TRUE(KlDragSpan(false, two, top, bottom));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 50);
  EXPECT_FALSE(KlDragSpan(false, {{false, TRect(0, 0, 10, 10)}}, top, bottom));
}

// --- painting

// The colour a built-in picture has at (x, y) as described: a black frame,
// white inside and the sign; the leaf is white with a black centre.
COLORREF Described(TKlTreeButtonPicture Kind, int x, int y) {
  // The leaf has no frame, so it must be answered before the frame test below, which would turn
  // its border black.
  if (Kind == kbpLeaf) return x == 4 && y == 4 ? RGB(0, 0, 0) : RGB(255, 255, 255);
  // The picture is 9 x 9, with coordinates 0 to 8. The frame is tested before the sign.
  if (x == 0 || y == 0 || x == 8 || y == 8) return RGB(0, 0, 0);
  // Five pixels from 2 to 6, which leaves one white pixel between the sign and the frame on each
  // side.
  const bool bar = y == 4 && x >= 2 && x <= 6;
  const bool stem = x == 4 && y >= 2 && y <= 6;
  if (Kind == kbpPlus && (bar || stem)) return RGB(255, 0, 0);
  if (Kind == kbpMinus && bar) return RGB(0, 128, 128);
  return RGB(255, 255, 255);
}

// Gives each test a form, a tree and a TKlTreePaintSettings filled with the built-in button
// pictures. Tests adjust the settings first and then construct TKlTreePainters from them; a test
// that needs a changed setting later constructs a second painters object.
class TreePaintersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    tree = Create<TKlTree>(form);
    // Keeps the drawing classic, independent of the desktop's theme. Themed tests open a handle
    // through FakeThemeLibrary and store it in settings.TreeTheme.
    tree->SetUseXPThemes(false);
    // The program's own built-in pictures, loaded by the unit's start-up.
    KlTreeInitialize();
    for (TKlTreeButtonPicture k : {kbpPlus, kbpMinus, kbpLeaf})
      settings.ButtonBitmaps[k] = KlTreeButtonPicture(k);
    settings.Tree = tree;
  }
  // The form owns the tree, so freeing it frees the tree and its items too. Finalizing comes last,
  // after the tree is gone, and pairs with KlTreeInitialize in SetUp.
  void TearDown() override {
    form->Free();
    KlTreeFinalize();
  }

  TKlTreeItem* NewItem() { return tree->Items()->Add(nullptr, L"item"); }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
  TKlTreePaintSettings settings;
  TBitmap scratch;
  // Bottom is the last line of the row itself, so the height is 16 - 0 + 1 = 17. The cell
  // rectangles passed beside it use an exclusive bottom of 17 for the same lines.
  const TRect row{0, 0, 120, 16};  // 17 pixels high
};

TEST_F(TreePaintersTest, BuiltInButtonsAreDrawnCentredInTheirColumn) {
  TKlTreeItem* parent = NewItem();
  tree->Items()->AddChild(parent, L"child");
  struct Case {
    bool hasChildren, expanded;
    TKlTreeButtonPicture kind;
  } cases[] = {{true, false, kbpPlus}, {true, true, kbpMinus}, {false, false, kbpLeaf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    parent->SetExpanded(c.expanded);
    PixelSurface s(120, 18, Background);
    TKlTreePainters painters(settings);
    const TRect cell(20, 0, 120, 17);
    // The last argument decides between the leaf and the signs, not the item's own children:
    // parent has a child in all three cases and still gets the leaf when the argument is false.
    painters.DrawButtons(&s.canvas, parent, row, cell, &scratch, c.hasChildren);
    // A 10 x 10 area centred in 17 x 17: the picture starts at (20 + 3, 3).
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 120; ++x) {
        // The 9 x 9 picture covers 23 to 31 across and 3 to 11 down. Every other pixel must still
        // be Background, so the test also catches stray drawing outside the button.
        const bool inside = x >= 23 && x < 32 && y >= 3 && y < 12;
        ASSERT_EQ(s.At(x, y), inside ? Described(c.kind, x - 23, y - 3) : Background)
            << x << "," << y;
      }
  }
}

TEST_F(TreePaintersTest, TransparentButtonsLeaveTheWhiteInside) {
  TKlTreeItem* item = NewItem();
  settings.PlusMinusTransparent = true;
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  // The picture starts at (3, 3), so the surface pixels checked below are picture pixels (0, 0),
  // (1, 1), (4, 4) and (8, 8). Only the white one at (1, 1) lets the background through.
  painters.DrawButtons(&s.canvas, item, row, TRect(0, 0, 27, 17), &scratch, true);
  EXPECT_EQ(s.At(3, 3), RGB(0, 0, 0));    // frame
  EXPECT_EQ(s.At(4, 4), Background);      // inside
  EXPECT_EQ(s.At(7, 7), RGB(255, 0, 0));  // cross
  EXPECT_EQ(s.At(11, 11), RGB(0, 0, 0));  // frame's corner
  // The cell's right edge at 9 cuts the picture there.
  PixelSurface cut(120, 18, Background);
  // The picture would cover columns 3 to 11. The right edge is exclusive, so column 8 is the last
  // one drawn and column 9 stays as it was.
  painters.DrawButtons(&cut.canvas, item, row, TRect(0, 0, 9, 17), &scratch, true);
  EXPECT_EQ(cut.At(8, 3), RGB(0, 0, 0));
  EXPECT_EQ(cut.At(9, 3), Background);
  // Opaque copies are cut too.
  settings.PlusMinusTransparent = false;
  TKlTreePainters opaque(settings);
  PixelSurface cut2(120, 18, Background);
  opaque.DrawButtons(&cut2.canvas, item, row, TRect(0, 0, 9, 17), &scratch, true);
  // Picture pixel (5, 1), which is white interior. Seeing it white rather than Background proves
  // the opaque copy was used, and the next check that it is cut at the same column.
  EXPECT_EQ(cut2.At(8, 4), RGB(255, 255, 255));
  EXPECT_EQ(cut2.At(9, 3), Background);
}

TEST_F(TreePaintersTest, CustomButtonsUseTheirBottomLeftPixelAsTransparentColour) {
  TKlTreeItem* item = NewItem();
  TBitmap plus, minus, leaf;
  for (TBitmap* b : {&plus, &minus, &leaf}) {
    b->SetSize(7, 7);
    b->Canvas()->Brush()->SetColor(clLime);
    b->Canvas()->FillRect(TRect(0, 0, 7, 7));
  }
  // One dot in the centre of the 7 x 7 picture. The corners stay lime, so lime is the transparent
  // colour and only the dot shows on the surface: 8 - 3 = 5 is the picture's origin and 5 + 3 = 8
  // the dot's place.
  plus.Canvas()->SetPixels(3, 3, clRed);
  leaf.Canvas()->SetPixels(3, 3, clBlue);
  settings.CustomPlusMinus = true;
  settings.PlusPicture = &plus;
  settings.MinusPicture = &minus;
  settings.LeafPicture = &leaf;
  settings.PlusMinusTransparent = true;
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  // The area is the plus picture's size, centred: (17/2 - 7/2, 17/2 - 7/2).
  painters.DrawButtons(&s.canvas, item, row, TRect(0, 0, 120, 17), &scratch, true);
  EXPECT_EQ(s.At(8, 8), RGB(255, 0, 0));
  EXPECT_EQ(s.At(5, 5), Background);
  // A fresh surface, so the red dot of the plus picture cannot influence the check of the leaf.
  PixelSurface l(120, 18, Background);
  painters.DrawButtons(&l.canvas, item, row, TRect(0, 0, 120, 17), &scratch, false);
  EXPECT_EQ(l.At(8, 8), RGB(0, 0, 255));
}

TEST_F(TreePaintersTest, ThemedButtonsDrawTheTreesGlyphPart) {
  FakeThemeLibrary fake;
  fake.Bind();
  TKlTreeItem* item = NewItem();
  tree->Items()->AddChild(item, L"child");
  // Expanded is what makes the expected theme state 2; a collapsed item would give 1.
  item->SetExpanded(true);
  settings.TreeTheme = kl::OpenThemeData(nullptr, L"TREEVIEW");
  fake.log.clear();
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  // In the expected call the first rectangle is the glyph at its true size, 11 + 13 = 24, and the
  // second is the clipping area, 11 + 14 = 25 wide at the right and cut to 17 at the bottom. The
  // left edge is the cell's 10 plus (17 - 14) div 2 = 1.
  painters.DrawButtons(&s.canvas, item, row, TRect(10, 0, 120, 17), &scratch, true);
  // The fake's true size is 13 x 17, the area 14 x 18 centred in 17 x 17
  // and cut to the row and the cell.
  EXPECT_EQ(fake.Calls("DrawThemeBackground"),
            std::vector<std::string>{"DrawThemeBackground TREEVIEW 2 2 (11,0,24,17) (11,0,25,17)"});
  EXPECT_EQ(s.At(15, 8), Background);  // the fake draws nothing
}

TEST_F(TreePaintersTest, AClassicCheckBoxIsTheFrameControlOverTheCanvasPixels) {
  TKlTreeItem* item = NewItem();
  item->SetShowCheckBox(true);
  item->SetChecked(true);
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  // Not const, because DrawCheckBoxes moves Left past what it took. The next part of the cell
  // starts there, which is how the painters line up one after another.
  TRect c(20, 0, 120, 17);
  painters.DrawCheckBoxes(&s.canvas, item, row, c, &scratch);
  EXPECT_EQ(c.Left, 20 + 15);
  // The same control drawn straight into a second bitmap at the same place:
  // the box is 14 x 14 from (20, 9 - 7).
  PixelSurface expected(120, 18, Background);
  RECT box{20, 2, 34, 16};
  DrawFrameControl(expected.DC(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(s.At(x, y), expected.At(x, y)) << x << "," << y;
  // Guards the comparison above, which would also hold if both surfaces had stayed blank.
  EXPECT_NE(s.At(27, 9), Background);
}

TEST_F(TreePaintersTest, CheckBoxesAreCutAtTheCellAndSkippedBeyondIt) {
  TKlTreeItem* item = NewItem();
  item->SetShowCheckBox(true);
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  // Only 5 pixels wide, less than the box. The drawing is cut at 25, yet Left still moves the full
  // 15 to 35, beyond Right; code that uses the rectangle afterwards must expect Left to be greater
  // than Right.
  TRect c(20, 0, 25, 17);
  painters.DrawCheckBoxes(&s.canvas, item, row, c, &scratch);
  EXPECT_NE(s.At(20, 8), Background);
  EXPECT_EQ(s.At(25, 8), Background);
  EXPECT_EQ(c.Left, 35);
  // Starting at the right edge: nothing drawn, the width taken all the same.
  PixelSurface none(120, 18, Background);
  c = TRect(40, 0, 40, 17);
  painters.DrawCheckBoxes(&none.canvas, item, row, c, &scratch);
  for (int x = 0; x < 120; ++x) ASSERT_EQ(none.At(x, 8), Background) << x;
  EXPECT_EQ(c.Left, 55);
  // Items without a check box take nothing.
  item->SetShowCheckBox(false);
  // The rectangle is set again before each call because the previous call has moved its Left.
  c = TRect(20, 0, 120, 17);
  painters.DrawCheckBoxes(&s.canvas, item, row, c, &scratch);
  EXPECT_EQ(c.Left, 20);
}

TEST_F(TreePaintersTest, CustomGlyphCellsAreCopiedWithTheirTransparentColour) {
  // Six 8 x 8 cells, each filled with its own colour around a lime ring;
  // the bottom-left pixel (lime) is the transparent colour.
  TBitmap glyph;
  glyph.SetSize(48, 8);
  const TColor colours[6] = {clRed, clGreen, clBlue, clYellow, clFuchsia, clAqua};
  for (int k = 0; k < 6; ++k) {
    glyph.Canvas()->Brush()->SetColor(clLime);
    glyph.Canvas()->FillRect(TRect(k * 8, 0, k * 8 + 8, 8));
    glyph.Canvas()->Brush()->SetColor(colours[k]);
    // A 6 x 6 square inside the 8 x 8 cell leaves a lime ring one pixel wide, so both the cell's
    // colour and its transparent edge can be checked.
    glyph.Canvas()->FillRect(TRect(k * 8 + 1, 1, k * 8 + 7, 7));
  }
  settings.CustomCheckboxes = true;
  settings.CheckBoxGlyph = &glyph;
  settings.RadioButtonGlyph = &glyph;
  TKlTreeItem* item = NewItem();
  item->SetShowCheckBox(true);
  // Three-state, grayed and disabled together select cell 5, the last in the strip, which is aqua.
  // A wrong cell number would show another colour.
  item->SetCheckBoxType(cbtThreeState);
  item->SetCheckBoxState(cbGrayed);
  item->SetCheckBoxEnabled(false);
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  TRect c(20, 0, 120, 17);
  painters.DrawCheckBoxes(&s.canvas, item, row, c, &scratch);
  // Custom glyphs take exactly the cell's width, 48 / 6 = 8, where the built-in box takes 15.
  EXPECT_EQ(c.Left, 28);
  // Cell 5, its top at 9 - 4: the ring stays transparent.
  EXPECT_EQ(s.At(24, 9), RGBOf(clAqua));
  EXPECT_EQ(s.At(20, 9), Background);
  EXPECT_EQ(s.At(24, 5), Background);
  EXPECT_EQ(s.At(24, 6), RGBOf(clAqua));
}

TEST_F(TreePaintersTest, ThemedCheckBoxesUseTheButtonClass) {
  FakeThemeLibrary fake;
  fake.Bind();
  settings.TreeTheme = kl::OpenThemeData(nullptr, L"TREEVIEW");
  TKlTreeItem* item = NewItem();
  item->SetShowCheckBox(true);
  // Radio button, checked and disabled: part 2 and state 8, as in the decision table.
  item->SetCheckBoxType(cbtRadioButton);
  item->SetChecked(true);
  item->SetCheckBoxEnabled(false);
  fake.log.clear();
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  TRect c(20, 0, 120, 17);
  painters.DrawCheckBoxes(&s.canvas, item, row, c, &scratch);
  // The fake's true size 13 x 17, placed at (20, 9 - 8), cut to the cell.
  EXPECT_EQ(fake.Calls("DrawThemeBackground"),
            std::vector<std::string>{"DrawThemeBackground BUTTON 2 8 (20,1,33,18) (20,0,120,17)"});
  EXPECT_EQ(c.Left, 33);
  // Without the class the check box size stands in.
  fake.failing.insert(L"BUTTON");
  c = TRect(20, 0, 120, 17);
  painters.DrawCheckBoxes(&s.canvas, item, row, c, &scratch);
  EXPECT_EQ(c.Left, 35);
}

// Within a paint pass the button theme is opened once for measuring and once
// for drawing, however many check boxes the pass paints, and closed at its end.
TEST_F(TreePaintersTest, APaintPassOpensTheButtonThemeOnce) {
  FakeThemeLibrary fake;
  fake.Bind();
  settings.TreeTheme = kl::OpenThemeData(nullptr, L"TREEVIEW");
  TKlTreeItem* item = NewItem();
  item->SetShowCheckBox(true);
  // Drops the opening of TREEVIEW above from the log, so the counts below cover the painter's own
  // calls only.
  fake.log.clear();
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  painters.BeginPass();
  for (int k = 0; k < 5; ++k) {
    TRect c(20, 0, 120, 17);
    painters.DrawCheckBoxes(&s.canvas, item, row, c, &scratch);
    EXPECT_EQ(c.Left, 33);
  }
  EXPECT_EQ(fake.Calls("OpenThemeData").size(), 2u);
  EXPECT_EQ(fake.Calls("DrawThemeBackground").size(), 5u);
  // Nothing may be closed while the pass is open, since the later check boxes still draw with the
  // same handles.
  EXPECT_TRUE(fake.Calls("CloseThemeData").empty());
  painters.EndPass();
  EXPECT_EQ(fake.Calls("CloseThemeData").size(), 2u);
  // Outside a pass each call opens and closes its own.
  TRect c(20, 0, 120, 17);
  painters.DrawCheckBoxes(&s.canvas, item, row, c, &scratch);
  // The two from the pass plus two for this single call, one for measuring and one for drawing.
  EXPECT_EQ(fake.Calls("OpenThemeData").size(), 4u);
  EXPECT_EQ(fake.Calls("CloseThemeData").size(), 4u);
}

// Image lists of solid 8 x 6 images: red, green, blue, and for the state
// images yellow.
std::unique_ptr<TCustomImageList> SolidImages(TComponent* Owner) {
  auto list = std::make_unique<TCustomImageList>(Owner);
  list->SetSize(8, 6);
  // The order fixes the image indexes used by the tests: 0 red, 1 lime, 2 blue, 3 yellow.
  for (TColor c : {clRed, clLime, clBlue, clYellow}) {
    TBitmap b;
    b.SetSize(8, 6);
    b.Canvas()->Brush()->SetColor(c);
    b.Canvas()->FillRect(TRect(0, 0, 8, 6));
    list->Add(&b, nullptr);
  }
  return list;
}

TEST_F(TreePaintersTest, TheSecondImageComesFromImagesWithoutImages2) {
  auto images = SolidImages(nullptr);
  settings.Images = images.get();
  TKlTreeItem* item = NewItem();
  item->SetImageIndex(0);
  item->SetImageIndex2(2);
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  TRect c(20, 0, 120, 17);
  // settings.Images2 is left unset, so index 2 is looked up in Images. The second image is placed
  // first, at the left: 20 to 27, then 5 pixels of gap, then the main image from 33 to 40.
  painters.DrawImages(&s.canvas, item, row, c, &scratch);
  // Blue at 20, then the gap of 17 / 3 and red at 33; rows 9 - 3 to 12.
  EXPECT_EQ(s.At(20, 6), RGB(0, 0, 255));
  EXPECT_EQ(s.At(27, 11), RGB(0, 0, 255));
  EXPECT_EQ(s.At(30, 8), Background);
  EXPECT_EQ(s.At(33, 8), RGB(255, 0, 0));
  EXPECT_EQ(s.At(33, 5), Background);
  EXPECT_EQ(s.At(33, 12), Background);
  EXPECT_EQ(c.Left, 20 + 8 + 5 + 8);
  EXPECT_TRUE(item->ImageDrawn());
  EXPECT_TRUE(item->Image2Drawn());
}

TEST_F(TreePaintersTest, SelectedAndExpandedItemsDrawTheirStateImages) {
  // Focused items too; the tree's focus writer sets that state.
  auto images = SolidImages(nullptr);
  settings.Images = images.get();
  settings.Images2 = images.get();
  TKlTreeItem* item = NewItem();
  tree->Items()->AddChild(item, L"child");
  item->SetImageIndex(0);
  item->SetStateImageIndex(3);
  TKlTreePainters painters(settings);
  // Pass 0 is the plain item, pass 1 selected only, pass 2 expanded only. The first must show
  // image 0, the other two state image 3.
  for (int k = 0; k < 3; ++k) {
    item->SetSelected(k == 1);
    item->SetExpanded(k == 2);
    PixelSurface s(120, 18, Background);
    TRect c(20, 0, 120, 17);
    painters.DrawImages(&s.canvas, item, row, c, &scratch);
    EXPECT_EQ(s.At(22, 8), k == 0 ? RGB(255, 0, 0) : RGB(255, 255, 0)) << k;
    // Having an Images2 list is not enough: the item has no second image index, so neither the
    // image nor a gap is counted and Left moves by 8 only.
    EXPECT_FALSE(item->Image2Drawn());
    EXPECT_EQ(c.Left, 28);
  }
}

// Answers OnItemPicDraw with a fixed index and counts the questions.
class TPictureAnswer : public TObject {
 public:
  void PicDraw(TObject*, TKlTreeItem* Item, int& Index) {
    items.push_back(Item);
    Index = answer;
  }
  std::vector<TKlTreeItem*> items;
  int answer = 1;
};

TEST_F(TreePaintersTest, AnImageIndexOfMinusOneAsksTheTreeEachTime) {
  auto images = SolidImages(nullptr);
  settings.Images = images.get();
  TKlTreeItem* item = NewItem();
  TPictureAnswer answer;
  tree->OnItemPicDraw = TOnPicDrawEvent(&answer, &TPictureAnswer::PicDraw);
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  for (int i = 0; i < 2; ++i) {
    TRect c(20, 0, 120, 17);
    painters.DrawImages(&s.canvas, item, row, c, &scratch);
  }
  // Two calls, two questions: the answer is not kept as the item's index, so a handler may give a
  // different picture on each paint.
  EXPECT_EQ(answer.items, (std::vector<TKlTreeItem*>{item, item}));
  EXPECT_EQ(s.At(22, 8), RGB(0, 255, 0));
}

TEST_F(TreePaintersTest, ImagesAreCutAtTheCellAndChangeStateImageSelectsTheStyle) {
  auto images = SolidImages(nullptr);
  settings.Images = images.get();
  settings.ChangeStateImage = true;
  TKlTreeItem* item = NewItem();
  item->SetImageIndex(0);
  int styleWhileDrawn = -1;
  // The painter changes the list's drawing style only for the time of the draw, so reading it
  // afterwards would show nothing. This list records the style in force at the moment DoDraw runs.
  struct TWatch : TCustomImageList {
    using TCustomImageList::TCustomImageList;
    int* seen = nullptr;
    void DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT Style, bool Enabled) override {
      *seen = DrawingStyle();
      TCustomImageList::DoDraw(Index, Canvas, X, Y, Style, Enabled);
    }
  };
  TWatch watch(nullptr);
  watch.Assign(images.get());
  // Must be set before the first draw, because DoDraw writes through the pointer without testing
  // it.
  watch.seen = &styleWhileDrawn;
  settings.Images = &watch;
  // With ChangeStateImage on, a cut item is drawn as dsSelected, although it is not selected.
  item->SetState(isCut, true);
  TKlTreePainters painters(settings);
  PixelSurface s(120, 18, Background);
  TRect c(20, 0, 24, 17);
  painters.DrawImages(&s.canvas, item, row, c, &scratch);
  EXPECT_EQ(styleWhileDrawn, dsSelected);
  EXPECT_EQ(watch.DrawingStyle(), dsNormal);  // restored
  // Compared with Background and not with red, since the selected style blends the image with
  // another colour.
  EXPECT_NE(s.At(23, 8), Background);
  EXPECT_EQ(s.At(24, 8), Background);
  EXPECT_EQ(c.Left, 28);
}

}  // namespace tree_painters_test

namespace tree_painters_test {

TEST_F(TreePaintersTest, ImagePicturesDrawWhatTheListDrawsAndFollowItsChanges) {
  // A masked image: a red square in a white (transparent) surround.
  TCustomImageList list(nullptr);
  list.SetSize(8, 8);
  TBitmap b;
  b.SetSize(8, 8);
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect(TRect(2, 2, 6, 6));
  // Only the middle 4 x 4 pixels are painted red. The image therefore has both opaque and
  // transparent parts, and the comparison with the list's own drawing covers both.
  list.AddMasked(&b, clDefault);
  TKlImagePictures pictures;
  PixelSurface mine(20, 20, Background), theirs(20, 20, Background);
  pictures.Draw(&list, &mine.canvas, 3, 4, 0);
  list.Draw(&theirs.canvas, 3, 4, 0, true);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(mine.At(x, y), theirs.At(x, y)) << x << "," << y;
  // Image pixel (3, 3) drawn at offset (3, 4), inside the red square. It proves that something was
  // drawn, which two equal surfaces alone would not.
  EXPECT_EQ(mine.At(6, 7), RGB(255, 0, 0));
  EXPECT_EQ(pictures.Count(), 1);
  // A replaced image drops the copy; a blending style goes to the list.
  b.Canvas()->Brush()->SetColor(clBlue);
  b.Canvas()->FillRect(TRect(2, 2, 6, 6));
  list.ReplaceMasked(0, &b, clWhite);
  // Checked before the next draw: the change of the list itself empties the store, so an outdated
  // copy cannot be painted.
  EXPECT_EQ(pictures.Count(), 0);
  pictures.Draw(&list, &mine.canvas, 3, 4, 0);
  EXPECT_EQ(mine.At(6, 7), RGB(0, 0, 255));
  EXPECT_EQ(pictures.Count(), 1);
  list.SetDrawingStyle(dsSelected);
  pictures.Draw(&list, &mine.canvas, 3, 4, 0);
  // The copy made for the plain style is gone and no new one was made, because a blended image is
  // drawn by the list directly.
  EXPECT_EQ(pictures.Count(), 0);
}

}  // namespace tree_painters_test

namespace tree_painters_test {

// 8 pixels a character, lines 13 high, as the measuring tests have it.
class FixedTextMeasurer : public kl::TKlTextMeasurer {
 public:
  bool Metrics(kl::TKlTextMetrics& M) override {
    M.Height = 13;
    M.AveCharWidth = 8;
    M.Ascent = 10;
    return true;
  }
  bool Extent(const wchar_t*, int Count, int& Width) override {
    // Width depends on the character count alone, so the text "abc" is 24 wide on any machine,
    // whatever fonts are installed.
    Width = 8 * Count;
    return true;
  }
};

// What the painters take before the text equals what MeasureCell counts
// before it: the cell painter records the text's left edge (less one, after
// a gap of ItemIndent div 3), MeasureCell adds (ItemIndent div 5) * 3 and
// the text.
TEST_F(TreePaintersTest, ThePaintedPartsTakeWhatMeasureCellCounts) {
  auto images = SolidImages(form);
  auto images2 = SolidImages(form);
  // The second list is 10 wide and the first 8, so taking the width of the wrong list would upset
  // the sum.
  images2->SetSize(10, 6);
  TBitmap glyph;
  // Six cells of 12 x 12, a width that differs from the built-in check box.
  glyph.SetSize(6 * 12, 12);
  struct Case {
    // Not only a label for failures: the loop compares it with "level 2" to decide where the item
    // is placed, so renaming that row changes what it tests.
    const char* name;
    std::function<void(TKlTree*, TKlTreeItem*)> setup;
  } cases[] = {
      {"defaults", [](TKlTree*, TKlTreeItem*) {}},
      {"root and lines", [](TKlTree* T, TKlTreeItem*) { T->SetShowRoot(true); }},
      {"no buttons, no root",
       [](TKlTree* T, TKlTreeItem*) {
         T->SetShowButtons(false);
         T->SetShowRoot(false);
       }},
      {"level 2", [](TKlTree*, TKlTreeItem*) {}},
      {"check box",
       [](TKlTree* T, TKlTreeItem* I) {
         T->SetShowCheckboxes(true);
         I->SetShowCheckBox(true);
       }},
      {"custom check box",
       [&](TKlTree* T, TKlTreeItem* I) {
         T->SetShowCheckboxes(true);
         T->SetCustomCheckboxes(true);
         T->CheckBoxGlyph()->Assign(&glyph);
         T->RadioButtonGlyph()->Assign(&glyph);
         I->SetShowCheckBox(true);
       }},
      {"image and check box",
       [&](TKlTree* T, TKlTreeItem* I) {
         T->SetImages(images.get());
         T->SetShowCheckboxes(true);
         I->SetShowCheckBox(true);
         I->SetImageIndex(1);
       }},
      {"two images",
       [&](TKlTree* T, TKlTreeItem* I) {
         T->SetImages(images.get());
         T->SetImages2(images2.get());
         I->SetImageIndex(1);
         I->SetImageIndex2(0);
       }},
      {"empty images",
       [&](TKlTree* T, TKlTreeItem*) {
         T->SetImages(images.get());
         T->SetImages2(images2.get());
         T->SetShowEmptyImages(true);
         T->SetShowEmptyImages2(true);
       }},
      {"images off",
       [&](TKlTree* T, TKlTreeItem* I) {
         T->SetImages(images.get());
         T->SetShowImages(false);
         I->SetImageIndex(1);
       }},
  };
  // Declared outside the loop because each tree is given its address and uses it for as long as it
  // lives.
  FixedTextMeasurer text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree for each case, so that the settings made by one setup do not carry over into the
    // next.
    TKlTree* t = Create<TKlTree>(form);
    t->SetParent(form);
    t->SetUseXPThemes(false);
    t->SetBounds(0, 0, 280, 150);
    t->SetCellMeasurer(&text);
    t->HandleNeeded();
    TKlTreeItem* item;
    {
      // The inner block ends the update bracket before anything is painted or measured.
      TKlTreeUpdateBracket b(t);
      TKlTreeItem* top = t->Items()->AddChild(nullptr, L"top");
      item = std::string(c.name) == "level 2"
                 ? t->Items()->AddChild(t->Items()->AddChild(top, L"mid"), L"abc")
                 : top;
      item->SetText(L"abc");
      c.setup(t, item);
      // Expands the lower levels too. Without it the item of the "level 2" case would be hidden
      // and the paint pass would not record its TextLeft.
      top->Expand(true);
    }
    PixelSurface s(280, 150, Background);
    TKlTreeView* v = t->View();
    // Painting comes before the comparison because it is what sets item->TextLeft; the surface's
    // pixels are not looked at.
    v->PaintPass(s.DC(), TRect(0, 0, v->ClientWidth(), v->ClientHeight()));
    const int indent = t->ItemIndent();
    const int painted = item->TextLeft + 2 - indent / 3;
    // The 24 is the text "abc" at 8 pixels a character. The division comes before the
    // multiplication on purpose: for an indent of 17, 17 / 5 * 3 is 9, while 17 * 3 / 5 would be
    // 10. With that indent the two sides are TextLeft - 3 and the measured width - 33.
    const int measured = t->MeasureCell(item, -1).cx - (indent / 5) * 3 - 24;
    EXPECT_EQ(painted, measured);
    // Freed here and not left to the form, since the tree holds pointers to the measurer and the
    // image lists, which go out of scope at the end of this test, before TearDown frees the form.
    t->Free();
  }
}

}  // namespace tree_painters_test
