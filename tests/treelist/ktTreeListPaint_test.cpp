// The colour and selection decisions of a row's parts, and the primitive
// drawing routines, checked pixel by pixel on memory bitmaps.
#include "ktTreeListPaint.h"

#include <gtest/gtest.h>

#include "Bitmaps.h"
#include "DibSurface.h"
#include "GdiCounter.h"
#include "TreeListFixture.h"

namespace {

using namespace kt;

// --- selection --------------------------------------------------------------------------------

struct SelectionCase {
  const char* name;
  TktSelectionFacts facts;
  // The answer expected from ktIsCellSelected.
  bool cell;
  // The answer expected from ktIsRowPartSelected. It can differ from the cell's: with inverted
  // selection the focused cell stays plain while the row part is selected.
  bool rowPart;
};

// The defaults describe a selected row in a focused control with nothing hidden, so a case spells
// out the later arguments only as far as the last one that differs. They are bare bools, and a
// swapped pair would compile without complaint.
TktSelectionFacts Facts(bool multi, bool row, bool invert, bool focusedNode, bool focusedColumn,
                        bool controlFocused = true, bool hide = false, bool newItem = false,
                        bool selected = true) {
  TktSelectionFacts f;
  f.rowSelected = selected;
  f.multiSelect = multi;
  f.rowSelect = row;
  f.invertSelect = invert;
  f.nodeFocused = focusedNode;
  f.focusedColumn = focusedColumn;
  f.controlFocused = controlFocused;
  f.hideSelection = hide;
  f.newItemRowActive = newItem;
  return f;
}

TEST(TreeListSelection, DecidesCellsAndRowPartsFromTheOptions) {
  // Inverting swaps the focused cell with the rest of its row. With multiple selection it applies
  // to the focused row alone, so other selected rows stay whole. Hiding takes both the option and
  // an unfocused control. An active new-item row removes a single selection; with multi and invert
  // it cancels the exception for the focused cell, turning false, true into true, true.
  const SelectionCase cases[] = {
      {"plain: the focused cell", Facts(false, false, false, true, true), true, false},
      {"plain: another cell", Facts(false, false, false, true, false), false, false},
      {"invert: the focused cell stays plain", Facts(false, false, true, true, true), false, true},
      {"invert: the other cells", Facts(false, false, true, true, false), true, true},
      {"row select: every cell", Facts(false, true, false, true, false), true, true},
      {"multi: every cell", Facts(true, false, false, false, false), true, true},
      {"multi invert: other rows whole", Facts(true, false, true, false, true), true, true},
      {"multi invert: focused row inverted", Facts(true, false, true, true, true), false, true},
      {"not selected", Facts(false, true, false, true, true, true, false, false, false), false,
       false},
      {"hidden while unfocused", Facts(false, true, false, true, true, false, true), false, false},
      {"shown while unfocused", Facts(false, true, false, true, true, false, false), true, true},
      {"hide selection, focused", Facts(false, true, false, true, true, true, true), true, true},
      {"new-item row, single", Facts(false, true, false, true, true, true, false, true), false,
       false},
      {"new-item row, multi invert", Facts(true, false, true, true, true, true, false, true), true,
       true},
  };
  for (const SelectionCase& c : cases) {
    EXPECT_EQ(ktIsCellSelected(c.facts), c.cell) << c.name;
    EXPECT_EQ(ktIsRowPartSelected(c.facts), c.rowPart) << c.name;
  }
}

TEST(TreeListSelection, PicksTheColoursOfAPart) {
  // The colours that are set differ from each other, so a wrong result also shows which source it
  // was taken from. groupTextColor starts as clNone, which stands for no colour of its own.
  TktPartColorFacts base;
  base.fontColor = clRed;
  base.backColor = clYellow;
  base.groupColor = clSilver;
  base.groupTextColor = clNone;
  base.highlightColor = clNavy;
  base.highlightTextColor = clWhite;
  base.hideSelectionColor = clGray;
  base.hideSelectionTextColor = clBlack;
  struct Case {
    const char* name;
    bool selected, focused, hide, drag, nodeFocused, group;
    TColor text, back;
    TktPartColorSource source;
  };
  // Two rules override the plain order. A selected part in an unfocused control with the selection
  // hidden looks normal and does not turn grey. A drag over the focused node highlights the part
  // even though it is unselected, unfocused and hidden, while a drag over another node changes
  // nothing.
  const Case cases[] = {
      {"plain", false, true, false, false, false, false, clRed, clYellow, pcsNormal},
      {"group, text follows font", false, true, false, false, false, true, clRed, clSilver,
       pcsGroup},
      {"selected, focused", true, true, false, false, false, false, clWhite, clNavy, pcsHighlight},
      {"selected, unfocused", true, false, false, false, false, false, clBlack, clGray,
       pcsHideSelection},
      {"selected, hidden", true, false, true, false, false, false, clRed, clYellow, pcsNormal},
      {"selected, hidden, focused", true, true, true, false, false, false, clWhite, clNavy,
       pcsHighlight},
      {"drag over the focused node", false, false, true, true, true, false, clWhite, clNavy,
       pcsHighlight},
      {"drag over another node", false, false, false, true, false, false, clRed, clYellow,
       pcsNormal},
  };
  for (const Case& c : cases) {
    // Each case works on a copy, so its flags do not leak into the next case or into the group
    // check after the loop.
    TktPartColorFacts f = base;
    f.selected = c.selected;
    f.controlFocused = c.focused;
    f.hideSelection = c.hide;
    f.dragOver = c.drag;
    f.nodeFocused = c.nodeFocused;
    f.groupLook = c.group;
    TktPartColors got = ktPartColors(f);
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.back, c.back) << c.name;
    EXPECT_EQ(got.source, c.source) << c.name;
  }
  // Once the group has a text colour of its own, that colour wins over the font's clRed, which the
  // group case in the table fell back to.
  base.groupLook = true;
  base.groupTextColor = clLime;
  EXPECT_EQ(ktPartColors(base).text, clLime);
}

TEST(TreeListSelection, ChoosesTheFocusMark) {
  // focused, option, property, drag -> mark
  EXPECT_EQ(ktFocusMarkKind(true, false, true, false), fmFocusRect);
  // In a focused control the property decides and the option does not help: with the option alone
  // there is no mark. Unfocused it is the other way round, as the next two lines show.
  EXPECT_EQ(ktFocusMarkKind(true, true, false, false), fmNone);
  EXPECT_EQ(ktFocusMarkKind(false, true, false, false), fmInvertedFrame);
  EXPECT_EQ(ktFocusMarkKind(false, false, true, false), fmNone);
  EXPECT_EQ(ktFocusMarkKind(false, false, false, true), fmNone);
}

// --- primitives -------------------------------------------------------------------------------

class TreeListPrimitivesTest : public treelist_fixture::TreeListTest {};

TEST_F(TreeListPrimitivesTest, TreeButtonIsAFramedBarOrCross) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "plus" : "minus");
    // The fill is a colour the button does not use, so a pixel that still has it was not painted.
    DibSurface s(20, 20, RGB(1, 2, 3));
    // A 16-wide cell: the 9 x 9 frame starts at x = 3; middle row 10.
    DrawTreeButton(&s.canvas, TRect(0, 0, 16, 20), 10, plus);
    const COLORREF frame = RGBOf(clGrayText), bar = RGBOf(clWindowText), none = RGB(1, 2, 3);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        bool inBox = x >= 3 && x < 12 && y >= 6 && y < 15;
        bool onFrame = inBox && (x == 3 || x == 11 || y == 6 || y == 14);
        bool onBar = y == 10 && x >= 5 && x < 10;
        // Both bars are five pixels long and cross at (7, 10), the middle of the frame. That
        // leaves one empty pixel between bar and frame: frame at 3, gap at 4, bar from 5 to 9, gap
        // at 10, frame at 11.
        bool onVertical = plus && x == 7 && y >= 8 && y < 13;
        // Inside the frame the pixels off the bars must keep the surface's colour: the button is
        // not filled, and what lies behind it shows through.
        COLORREF want = onFrame ? frame : (onBar || onVertical) ? bar : none;
        ASSERT_EQ(s.At(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(TreeListPrimitivesTest, SortMarkPointsItsApexUpOrDown) {
  const COLORREF back = RGB(1, 2, 3);
  // Counts the painted pixels of one row, which is the width of the triangle at that height.
  auto span = [&](DibSurface& s, int y) {
    int n = 0;
    for (int x = 0; x < s.Width(); ++x) n += s.At(x, y) != back;
    return n;
  };
  // The 8 x 7 box centred in (0, 0, 20, 17) covers rows 5 to 11.
  DibSurface up(20, 17, back), down(20, 17, back);
  DrawSortMark(up.DC(), TRect(0, 0, 20, 17), true);
  DrawSortMark(down.DC(), TRect(0, 0, 20, 17), false);
  EXPECT_EQ(span(up, 4), 0);
  EXPECT_EQ(span(up, 12), 0);
  // The limits leave a pixel or so of play, because the exact edge of a filled triangle is up to
  // the drawing call. A wide row at one end and a narrow one at the other still settle which way
  // it points.
  EXPECT_GE(span(up, 11), 7);  // the base
  EXPECT_LE(span(up, 5), 2);   // the apex
  EXPECT_GE(span(down, 5), 7);
  EXPECT_LE(span(down, 11), 2);
  // Eight pixels centred in twenty occupy columns 6 to 13, so the six columns on either side must
  // remain background.
  for (int y = 0; y < 17; ++y)
    for (int x : {0, 1, 2, 3, 4, 5, 14, 15, 16, 17, 18, 19})
      ASSERT_EQ(up.At(x, y), back) << x << "," << y;
}

TEST_F(TreeListPrimitivesTest, ButtonBitmapsDifferOnlyInTheVerticalBar) {
  TBitmap* plus = TCustomktTreeList::PlusButtonBitmap();
  TBitmap* minus = TCustomktTreeList::MinusButtonBitmap();
  ASSERT_TRUE(plus && minus);
  ASSERT_EQ(plus->Width(), 12);
  ASSERT_EQ(minus->Height(), 12);
  DibSurface p(12, 12), m(12, 12);
  // The bitmaps are copied onto surfaces whose pixels can be read with At.
  BitBlt(p.DC(), 0, 0, 12, 12, plus->Canvas()->Handle(), 0, 0, SRCCOPY);
  BitBlt(m.DC(), 0, 0, 12, 12, minus->Canvas()->Handle(), 0, 0, SRCCOPY);
  const COLORREF text = RGBOf(clBtnText), face = RGBOf(clBtnFace);
  // The horizontal bar covers columns 3 to 7 of row 5 in both bitmaps. The vertical one below
  // covers rows 3 to 7 of column 5 and belongs to the plus alone.
  for (int x = 3; x < 8; ++x) {
    EXPECT_EQ(p.At(x, 5), text) << x;
    EXPECT_EQ(m.At(x, 5), text) << x;
  }
  for (int y = 3; y < 8; ++y) {
    EXPECT_EQ(p.At(5, y), text) << y;
    // Row 5 is where the bars cross, so there the minus has the text colour too.
    if (y != 5) {
      EXPECT_EQ(m.At(5, y), face) << y;
    }
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (x != 5 || y == 5 || y < 3 || y > 7) {
        ASSERT_EQ(p.At(x, y), m.At(x, y)) << x << "," << y;
      }
  EXPECT_EQ(p.At(2, 2), face);
  EXPECT_NE(p.At(0, 0), face);  // the sunken edge
}

TEST_F(TreeListPrimitivesTest, ButtonBitmapIsCentredInTheLevelCell) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "plus" : "minus");
    TBitmap* bitmap =
        plus ? TCustomktTreeList::PlusButtonBitmap() : TCustomktTreeList::MinusButtonBitmap();
    // This copy of the bitmap is the expected picture, so the test checks the position without
    // knowing what the button looks like.
    DibSurface source(12, 12);
    BitBlt(source.DC(), 0, 0, 12, 12, bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    const COLORREF back = RGB(1, 2, 3);
    DibSurface s(20, 24, back);
    // A 16 x 19 cell at (1, 2): the bitmap goes to (3, 5).
    DrawTreeButtonBitmap(&s.canvas, TRect(1, 2, 17, 21), plus);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 20; ++x) {
        // Across, 16 - 12 leaves 2 pixels on each side. Down, 19 - 12 leaves 7, which halve to 3
        // above and 4 below, so the odd pixel falls under the bitmap.
        bool inside = x >= 3 && x < 15 && y >= 5 && y < 17;
        ASSERT_EQ(s.At(x, y), inside ? source.At(x - 3, y - 5) : back) << x << "," << y;
      }
  }
}

TEST_F(TreeListPrimitivesTest, InvertedFrameIsOnePixelAndUndoesItself) {
  DibSurface s(10, 10, RGB(255, 255, 255));
  DrawInvertedFrame(s.DC(), TRect(2, 2, 8, 7));
  EXPECT_EQ(s.At(2, 2), RGB(0, 0, 0));
  // The right and bottom of the rectangle are exclusive, so its last corner is (7, 6), and (8, 7)
  // already lies outside and must stay white.
  EXPECT_EQ(s.At(7, 6), RGB(0, 0, 0));
  EXPECT_EQ(s.At(7, 4), RGB(0, 0, 0));
  EXPECT_EQ(s.At(3, 3), RGB(255, 255, 255));
  EXPECT_EQ(s.At(8, 7), RGB(255, 255, 255));
  // Drawing the same frame again inverts the same pixels back. A frame that touched a corner twice
  // in one pass would leave that corner unchanged and fail the checks above.
  DrawInvertedFrame(s.DC(), TRect(2, 2, 8, 7));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(s.At(x, y), RGB(255, 255, 255)) << x << "," << y;
}

}  // namespace

namespace {

using namespace kt;

// --- cell text --------------------------------------------------------------------------------

class TreeListCellTextTest : public treelist_fixture::TreeListTest {
 protected:
  // The four colours differ, so the colour of a pixel tells which part of the drawing produced it:
  // the margin brush, the text background, a glyph, or nothing at all.
  static constexpr COLORREF kMargin = RGB(200, 0, 0);  // the brush
  static constexpr COLORREF kBack = RGB(255, 255, 0);  // the DC's background
  static constexpr COLORREF kText = RGB(0, 0, 0);
  static constexpr COLORREF kOutside = RGB(0, 0, 255);

  void SetUp() override {
    TreeListTest::SetUp();
    brush = CreateSolidBrush(kMargin);
  }
  void TearDown() override {
    // The brush is a plain GDI handle with no owner, so each test must give it back here.
    DeleteObject(brush);
    TreeListTest::TearDown();
  }
  void Prepare(DibSurface& s) {
    SetBkColor(s.DC(), kBack);
    SetTextColor(s.DC(), kText);
  }
  // Glyph pixels, smoothed edges included.
  static bool IsInk(COLORREF p) { return p != kBack && p != kMargin && p != kOutside; }
  // The leftmost and rightmost columns holding a text pixel, -1 when none.
  static std::pair<int, int> TextColumns(DibSurface& s, const TRect& r) {
    int first = -1, last = -1;
    // Columns form the outer loop, so the first hit is the leftmost column and the last value
    // written is the rightmost.
    for (int x = r.Left; x < r.Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y)
        if (IsInk(s.At(x, y))) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }
  HBRUSH brush = nullptr;
};

TEST_F(TreeListCellTextTest, SingleLineFillsTheCellAndItsMarginsAndAlignsTheText) {
  const TRect cell(10, 4, 90, 24);
  struct Case {
    TAlignment alignment;
    // Left-aligned text has its box start at the cell's own edge, 10; for the other two alignments
    // it starts 2 pixels in, at 12. On the right the box ends at 88 in all three, 2 pixels before
    // the cell does.
    int boxLeft;  // the box the text is clipped to; the rest is margin
  } cases[] = {{taLeftJustify, 10}, {taRightJustify, 12}, {taCenter, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    DibSurface s(100, 30, kOutside);
    Prepare(s);
    DrawCellText(s.DC(), cell, brush, false, false, false, c.alignment, false, false, 2, "Wi",
                 nullptr, static_cast<TColor>(kBack));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 100; ++x) {
        COLORREF p = s.At(x, y);
        bool inCell = x >= 10 && x < 90 && y >= 4 && y < 24;
        bool inBox = inCell && x >= c.boxLeft && x < 88;
        if (!inCell)
          ASSERT_EQ(p, kOutside) << x << "," << y;
        else if (!inBox)
          ASSERT_EQ(p, kMargin) << x << "," << y;
        else
          ASSERT_TRUE(p != kOutside && p != kMargin) << x << "," << y;
      }
    auto [first, last] = TextColumns(s, cell);
    // A value of -1 means that no glyph was drawn at all, which would make the position checks
    // below meaningless.
    ASSERT_GE(first, 0);
    if (c.alignment == taLeftJustify) {
      // Although the left-aligned box starts at 10, the text itself starts 2 pixels further in.
      EXPECT_GE(first, 12);
      EXPECT_LT(first, 16);
    } else if (c.alignment == taRightJustify) {
      EXPECT_GT(last, 83);
    } else {
      // The cell runs from 10 to 90, so its middle is 50. The few pixels of play allow for the
      // blank space that glyphs carry at their sides.
      EXPECT_LT(std::abs((first + last) / 2 - 50), 4);
    }
  }
}

TEST_F(TreeListCellTextTest, TextOnlyPassTouchesOnlyTheGlyphCellsOfThePrefix) {
  DibSurface whole(100, 30, kOutside), prefix(100, 30, kOutside);
  for (DibSurface* s : {&whole, &prefix}) Prepare(*s);
  const TRect cell(10, 4, 90, 24);
  DrawCellText(whole.DC(), cell, brush, true, false, false, taLeftJustify, false, false, 4, "WWWW",
               nullptr, static_cast<TColor>(kBack));
  // The string is the same and only the count differs, so the count and not the length of the text
  // must limit what is drawn.
  DrawCellText(prefix.DC(), cell, brush, true, false, false, taLeftJustify, false, false, 2, "WWWW",
               nullptr, static_cast<TColor>(kBack));
  int wholeRight = 0, prefixRight = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      ASSERT_NE(whole.At(x, y), kMargin);
      // Any pixel that is no longer blue counts, so this finds the right edge of the glyph cells
      // with their background, not just of the strokes.
      if (whole.At(x, y) != kOutside) wholeRight = std::max(wholeRight, x);
      if (prefix.At(x, y) != kOutside) prefixRight = std::max(prefixRight, x);
    }
  EXPECT_GT(wholeRight, prefixRight + 5);  // two glyphs fewer
  EXPECT_EQ(whole.At(5, 10), kOutside);
  // Column 89 belongs to the cell but lies past the text. In this pass it must stay untouched,
  // where a full pass would fill it from the brush.
  EXPECT_EQ(whole.At(89, 10), kOutside);  // no margin filled
}

TEST_F(TreeListCellTextTest, MultiLineWrapsOnTheBrushAndTheBufferGivesTheSamePixels) {
  const TRect cell(0, 0, 60, 60);
  DibSurface direct(60, 60, kOutside), buffered(60, 60, kOutside);
  for (DibSurface* s : {&direct, &buffered}) Prepare(*s);
  // The bitmap is handed over without a size, so the drawing routine has to make it fit the cell.
  TOwnedPtr<TBitmap> buffer = MakeOwned<TBitmap>();
  const AnsiString text = "WW WW WW WW";
  DrawCellText(direct.DC(), cell, brush, false, false, false, taLeftJustify, false, true,
               static_cast<int>(text.size()), text, nullptr, static_cast<TColor>(kBack));
  DrawCellText(buffered.DC(), cell, brush, false, false, true, taLeftJustify, false, true,
               static_cast<int>(text.size()), text, buffer.get(), static_cast<TColor>(kBack));
  int textRows = 0;
  for (int y = 0; y < 60; ++y) {
    bool any = false;
    for (int x = 0; x < 60; ++x) {
      // The buffer is a means against flicker and may not be seen in the result: every pixel has
      // to match the direct drawing.
      ASSERT_EQ(direct.At(x, y), buffered.At(x, y)) << x << "," << y;
      ASSERT_NE(direct.At(x, y), kBack) << x << "," << y;  // the brush, not the background
      any |= IsInk(direct.At(x, y));
    }
    // The bool adds 1 for a row that holds any ink, so this counts rows of pixels and not lines of
    // text.
    textRows += any;
  }
  EXPECT_GT(textRows, 15);  // more than one line of text
}

}  // namespace

namespace {

using namespace kt;

// --- the text-only cell painter ---------------------------------------------------------------

// A descendant whose custom-draw hook can recolour, claim or fail a cell.
class TDrawingTreeList : public treelist_fixture::TTestTreeList {
  KL_CLASS(TDrawingTreeList, treelist_fixture::TTestTreeList)
 public:
  explicit TDrawingTreeList(TComponent* AOwner) : TTestTreeList(AOwner) {}
  // Gives the painter the very string that SetNodeString stored, so a test controls the text
  // through the node.
  AnsiString GetCellText(TktTreeListNode* Node, int Column) override {
    return GetNodeString(Node, Column);
  }
  // With the hook at None the painter is told there is no custom drawing, and plain painting is
  // tested without the call below.
  bool HasCustomDrawCell(TktTreeListNode*, int) override { return hook != None; }
  void DoCustomDrawCell(TCanvas*, const TRect&, bool& Done, TAlignment&, TFont* Font,
                        TColor& BackColor, AnsiString& Text, TBrush*, int, int, bool, bool, bool,
                        int, TktTreeListNode*) override {
    Font->SetColor(clRed);  // a change the painter must undo
    switch (hook) {
      case Recolour:
        // Done stays false here, so the painter goes on and must use the changed colour and the
        // emptied text instead of the ones it passed in.
        BackColor = static_cast<TColor>(RGB(0, 128, 0));
        Text.clear();
        break;
      case Claim:
        Done = true;
        break;
      case Raise:
        // Thrown after the font was changed, so the painter has to restore it on the way out of an
        // exception as well.
        throw Exception("custom drawing failed");
      case None:
        break;
    }
  }
  enum Hook { None, Recolour, Claim, Raise } hook = None;
};

class TreeListFooterCellTest : public FormsTest {
 protected:
  static constexpr COLORREF kCell = RGB(255, 255, 255);
  static constexpr COLORREF kOutside = RGB(0, 0, 255);
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    tree = Create<TDrawingTreeList>(form);
    tree->SetParent(form);
    node = tree->AddNode();
    tree->SetNodeString(node, 0, "WWW");
    brush = MakeOwned<TBrush>();
    brush->SetColor(static_cast<TColor>(kCell));
  }
  void TearDown() override {
    // The form owns the tree and the tree its nodes, so freeing the form takes both along. The
    // brush belongs to the fixture and is released by itself.
    brush.reset();
    FreeObj(form);
    FormsTest::TearDown();
  }
  // Paints the node's cell into (4, 2, 60, 20) of a blue surface and
  // answers the number of pixels that are neither blue nor the cell colour.
  int Paint(DibSurface& s) {
    s.canvas.Font()->SetColor(clBlack);
    tree->DrawFooterCell(&s.canvas, TRect(4, 2, 60, 20), 0, 0, 0, false, brush.get(),
                         static_cast<TColor>(kCell), false, false, 0, 0, node, nullptr);
    int ink = 0;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) {
        COLORREF p = s.At(x, y);
        bool inCell = x >= 4 && x < 60 && y >= 2 && y < 20;
        if (!inCell) {
          // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
          // used in a function that answers an int.
          EXPECT_EQ(p, kOutside) << x << "," << y;
        }
        if (inCell && p != kCell) ++ink;
      }
    return ink;
  }
  TForm* form = nullptr;
  TDrawingTreeList* tree = nullptr;
  TktTreeListNode* node = nullptr;
  TOwnedPtr<TBrush> brush;
};

TEST_F(TreeListFooterCellTest, DrawsTheNodeTextOnTheCellColour) {
  DibSurface s(64, 24, kOutside);
  EXPECT_GT(Paint(s), 10);
  DibSurface empty(64, 24, kOutside);
  tree->SetNodeString(node, 0, "");
  // No ink at all also shows that the cell was filled to its edges: a blue pixel left inside it
  // would have been counted.
  EXPECT_EQ(Paint(empty), 0);
}

TEST_F(TreeListFooterCellTest, CustomDrawingRecoloursOrClaimsTheCellAndLeavesNoObjectsBehind) {
  DibSurface s(64, 24, kOutside);
  Paint(s);  // the canvas's first objects are made here

  tree->hook = TDrawingTreeList::Recolour;
  DibSurface recoloured(64, 24, kOutside);
  const int ink = Paint(recoloured);
  // The cell is 60 - 4 = 56 pixels wide and 20 - 2 = 18 high. Paint counts whatever differs from
  // the white cell colour, so 1008 means that the green reached every pixel.
  EXPECT_EQ(ink, 56 * 18);  // all of it in the hook's colour, no text
  EXPECT_EQ(recoloured.At(30, 10), RGB(0, 128, 0));
  // Paint set the font to black and the hook made it red; black again means that the painter undid
  // the hook's change.
  EXPECT_EQ(recoloured.canvas.Font()->Color(), clBlack);

  tree->hook = TDrawingTreeList::Claim;
  DibSurface claimed(64, 24, kOutside);
  claimed.Fill(kCell);
  // Called directly and not through Paint, which expects blue around the cell, while this surface
  // is filled with the cell colour throughout.
  tree->DrawFooterCell(&claimed.canvas, TRect(4, 2, 60, 20), 0, 0, 0, false, brush.get(),
                       static_cast<TColor>(kCell), false, false, 0, 0, node, nullptr);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(claimed.At(x, y), kCell) << x << "," << y;

  tree->hook = TDrawingTreeList::Raise;
  DibSurface failed(64, 24, kOutside);
  failed.canvas.Font()->SetColor(clBlack);
  failed.canvas.Handle();  // the surface's font is made here
  // Counting starts after the canvas has its handle and font, so what is alive at the end was made
  // by the failed call or by restoring the font.
  gdi_counter::GdiCounter counter;
  EXPECT_THROW(
      tree->DrawFooterCell(&failed.canvas, TRect(4, 2, 60, 20), 0, 0, 0, false, brush.get(),
                           static_cast<TColor>(kCell), false, false, 0, 0, node, nullptr),
      Exception);
  // The exception went through the painter, and still the font has the colour it had before the
  // hook turned it red.
  EXPECT_EQ(failed.canvas.Font()->Color(), clBlack);
  // Only the font the surface's canvas holds again may be new.
  HGDIOBJ font = GetCurrentObject(failed.canvas.Handle(), OBJ_FONT);
  EXPECT_EQ(counter.Live(), counter.IsLive(font) ? 1u : 0u);
}

}  // namespace

namespace {

using namespace kt;

// --- previews ---------------------------------------------------------------------------------

class TPreviewTreeList : public treelist_fixture::TTestTreeList {
  KL_CLASS(TPreviewTreeList, treelist_fixture::TTestTreeList)
 public:
  explicit TPreviewTreeList(TComponent* AOwner) : TTestTreeList(AOwner) {}
  // Five words are too wide for the 80-pixel surfaces below, so the text has to wrap.
  AnsiString GetPreviewText(TktTreeListNode*) override { return "WWWW WWWW WWWW WWWW WWWW"; }
  bool HasCustomDrawPreview() override { return recolour; }
  void DoCustomDrawPreview(TCanvas*, const TRect&, TktTreeListNode*, bool, AnsiString& Text,
                           TColor& Color, TFont*, bool&) override {
    // As the done flag is left alone, the painter must fill the preview in the new colour itself,
    // with no text to draw.
    Text.clear();
    Color = static_cast<TColor>(RGB(0, 128, 0));
  }
  bool recolour = false;
};

class TreeListPreviewTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    tree = Create<TPreviewTreeList>(form);
    tree->SetParent(form);
    node = tree->AddNode();
    brush = MakeOwned<TBrush>();
    brush->SetColor(clWhite);
  }
  void TearDown() override {
    brush.reset();
    FreeObj(form);
    FormsTest::TearDown();
  }
  struct Ink {
    // left starts beyond any surface used here, so the first ink replaces it. If nothing is drawn
    // it remains 1000 and fails the upper limit in the test.
    int left = 1000, rows = 0, bluish = 0, reddish = 0;
  };
  // Paints the preview over the whole surface and sums up its ink.
  Ink Paint(DibSurface& s, TColor back) {
    s.canvas.Font()->SetColor(clGreen);
    // Three colours compete for the text: the canvas font's green, the red passed here and the
    // preview font's own. The tint of the ink tells which one the painter took.
    tree->DrawPreview(&s.canvas, TRect(0, 0, s.Width(), s.Height()), true, brush.get(), clRed, back,
                      node, nullptr);
    EXPECT_EQ(s.canvas.Font()->Color(), clGreen);  // the canvas font comes back
    Ink ink;
    for (int y = 0; y < s.Height(); ++y) {
      bool any = false;
      for (int x = 0; x < s.Width(); ++x) {
        COLORREF p = s.At(x, y);
        if (p == RGB(255, 255, 255)) continue;
        any = true;
        ink.left = std::min(ink.left, x);
        // Comparing the two channels instead of exact colours lets smoothed glyph edges count as
        // well. Black and grey pixels have equal channels and count for neither side.
        ink.bluish += GetBValue(p) > GetRValue(p);
        ink.reddish += GetRValue(p) > GetBValue(p);
      }
      ink.rows += any;
    }
    return ink;
  }
  TForm* form = nullptr;
  TPreviewTreeList* tree = nullptr;
  TktTreeListNode* node = nullptr;
  TOwnedPtr<TBrush> brush;
};

TEST_F(TreeListPreviewTest, WrapsTheIndentedTextInThePreviewFontColour) {
  // The surface starts black, which Paint counts as ink. A pixel the preview failed to fill would
  // pull left to its column and break the limits below.
  DibSurface s(80, 60, RGB(0, 0, 0));
  Ink ink = Paint(s, clWhite);
  EXPECT_GE(ink.left, tree->IndentDesc() + 1);
  EXPECT_LE(ink.left, tree->IndentDesc() + 4);
  EXPECT_GT(ink.rows, 15);  // wrapped onto more than one line
  EXPECT_GT(ink.bluish, 0);
  // On a row without highlight the preview must ignore the row's red text colour altogether.
  EXPECT_EQ(ink.reddish, 0);
}

TEST_F(TreeListPreviewTest, CustomDrawingMayRecolourThePreview) {
  tree->recolour = true;
  DibSurface s(80, 60, RGB(0, 0, 0));
  s.canvas.Font()->SetColor(clGreen);
  s.canvas.Handle();  // the surface's own objects are made here
  gdi_counter::GdiCounter counter;
  // The brush passed in is white, yet the whole surface must turn green: the colour from the hook
  // has to win over the brush the caller supplied.
  tree->DrawPreview(&s.canvas, TRect(0, 0, 80, 60), false, brush.get(), clRed, clWhite, node,
                    nullptr);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(s.At(x, y), RGB(0, 128, 0)) << x << "," << y;
  // Only the surface's font may be new: the preview's own brush is gone.
  HGDIOBJ font = GetCurrentObject(s.canvas.Handle(), OBJ_FONT);
  EXPECT_EQ(counter.Live(), counter.IsLive(font) ? 1u : 0u);
}

TEST_F(TreeListPreviewTest, AHighlightedRowKeepsItsTextColour) {
  DibSurface s(80, 60, RGB(0, 0, 0));
  // Passing the highlight colour as background is what marks the row as highlighted. The text then
  // takes the red passed with it, since the preview font's colour is meant for ordinary rows.
  Ink ink = Paint(s, tree->HighlightColor());
  EXPECT_GT(ink.reddish, 0);
  EXPECT_EQ(ink.bluish, 0);
}

}  // namespace

namespace {

using namespace kt;

// --- search match and header buttons ----------------------------------------------------------

TEST(TreeListSearchMatch, OverdrawsExactlyTheMatchedBeginningOfARightAlignedText) {
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  const COLORREF matchBack = RGB(255, 0, 0);
  const TRect cell(0, 0, 100, 20);
  const AnsiString text = "WWWW";
  DibSurface s(100, 20, white);
  HBRUSH brush = CreateSolidBrush(white);
  SetBkColor(s.DC(), white);
  SetTextColor(s.DC(), black);
  DrawCellText(s.DC(), cell, brush, false, false, false, taRightJustify, false, false, 4, text,
               nullptr, clWhite);
  DeleteObject(brush);
  // The match is drawn over the finished text, so it has to find the same starting point that
  // right alignment gave the whole string. Measuring from the two matched letters alone would put
  // it too far right.
  DrawSearchMatch(s.DC(), cell, text, 2, taRightJustify, false, static_cast<TColor>(matchBack),
                  clYellow, false, false);
  SIZE whole{}, part{};
  // Measured on the same DC and with the same font that drew the text, so the widths hold whatever
  // font is selected.
  GetTextExtentPoint32A(s.DC(), "WWWW", 4, &whole);
  GetTextExtentPoint32A(s.DC(), "WW", 2, &part);
  const int start = 98 - whole.cx;  // the box ends 2 pixels inside the cell
  int first = 1000, last = -1;
  // The scan leaves out the two outermost pixels on each side, where the focus rectangle runs, so
  // that its dots cannot be taken for the match.
  for (int y = 2; y < 18; ++y)
    for (int x = 2; x < 98; ++x)
      if (s.At(x, y) == matchBack) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  EXPECT_EQ(first, start);
  // last is the final column inside the match, hence the - 1: a part 20 pixels wide starting at 50
  // would end at 69.
  EXPECT_EQ(last, start + part.cx - 1);
  // The rest of the text keeps its colours; the focus rectangle lies one pixel inside.
  EXPECT_NE(s.At(start + part.cx + 2, 10), matchBack);
  int dots = 0;
  for (int x = 1; x < 99; ++x) {
    dots += s.At(x, 1) != white;
    EXPECT_EQ(s.At(x, 0), white) << x;
  }
  // The rectangle is dotted, so about half of the 98 pixels in its top row change. The limit is
  // well below that, as the exact pattern does not matter.
  EXPECT_GT(dots, 20);
}

TEST(TreeListSearchMatch, AnUnsetSearchColourIsTheInverseOfTheCellsColour) {
  EXPECT_EQ(ktSearchColor(clNone, static_cast<TColor>(RGB(255, 255, 255))), RGB(0, 0, 0));
  // Each channel is taken from 255 on its own: 0x12 gives 0xED, 0x34 gives 0xCB and 0x56 gives
  // 0xA9.
  EXPECT_EQ(ktSearchColor(clNone, static_cast<TColor>(RGB(0x12, 0x34, 0x56))),
            static_cast<TColor>(RGB(0xED, 0xCB, 0xA9)));
  // A search colour that is set is used as it stands, whatever the cell's colour.
  EXPECT_EQ(ktSearchColor(clLime, clWhite), clLime);
}

TEST(TreeListHeaderButton, ShowsItsStateInFaceAndTriangle) {
  struct Case {
    // The state is a set of flags joined with or, and each row adds one to the row before. With
    // hot and pressed both set, the pressed face wins.
    int state;
    TColor face, triangle;
  } cases[] = {
      {ktHeaderButtonShown, clBtnFace, clBtnText},
      {ktHeaderButtonShown | ktHeaderButtonHot, clBtnShadow, clWindow},
      {ktHeaderButtonShown | ktHeaderButtonHot | ktHeaderButtonPressed, clBtnText, clWindow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    DibSurface s(15, 17, RGB(1, 2, 3));
    DrawDropDownButton(s.DC(), TRect(0, 0, 15, 17), c.state);
    // Three sample points are enough: the corner for the frame, which keeps its colour in all
    // three states, a point just inside it for the face, and the centre of the 15 by 17 button for
    // the triangle.
    EXPECT_EQ(s.At(0, 0), RGBOf(clBtnShadow));  // the frame
    EXPECT_EQ(s.At(2, 2), RGBOf(c.face));
    EXPECT_EQ(s.At(7, 8), RGBOf(c.triangle));  // the triangle's middle
  }
}

}  // namespace
