// The text routines: background and focus rectangle, rows laid out once per
// calculation, the selection, offsets and flags; and the drop-down anchor.
#include <gtest/gtest.h>

#include <memory>

#include "DibSurface.h"
#include "EditTestClasses.h"
#include "EditTestEnvironment.h"
#include "FakeThemes.h"
#include "kxEditDrawUtils.h"
#include "kxEditPartsPainting.h"
#include "kxEditViewInfo.h"

namespace {

// The painting tests draw on small in-memory surfaces and look at the pixels; the others compare
// rectangles, flags and counters. Surfaces start out in this colour, so an untouched pixel can be
// told from a painted one. The fixture supplies properties, a style and a font, and its Setup
// fills a view info by hand with what a calculation would leave, so that painting is tested
// without one. Many tests run a table of cases and build a fresh view info or view data for each,
// because the routines write their results into it.
constexpr COLORREF kTextBack = RGB(10, 20, 30);

std::string TextRectStr(const TRect& R) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
         std::to_string(R.Right) + "," + std::to_string(R.Bottom) + ")";
}

class EditTextPaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This unit is not in the shared environment's table, so the fixture starts it before each
    // test and finalizes it afterwards. The vector type is spelled out because make_unique cannot
    // deduce it from a braced list.
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
    props = Create<edit_test_classes::TTestProperties>(nullptr);
    style = Create<TkxEditStyle>(nullptr, false);
    font = Create<TFont>();
  }
  void TearDown() override {
    // Reverse order of creation, with the unit finalized last so that it is still up while the
    // objects go.
    font->Free();
    style->Free();
    props->Free();
    units_->Finalize();
  }
  // A single-bordered standalone editor 120 x 24 as its calculation leaves it.
  void Setup(TkxCustomTextEditViewInfo& vi) {
    // The rectangles are nested: a border of one pixel leaves the client area (1,1,119,23), and
    // the text lies two pixels further in. The focus test relies on these numbers.
    vi.Bounds = TRect(0, 0, 120, 24);
    vi.BorderRect = TRect(1, 1, 119, 23);
    vi.InnerBorderRect = vi.BorderRect;
    vi.ClientRect = vi.BorderRect;
    vi.BorderExtent = TRect(1, 1, 1, 1);
    vi.PaintedBorderStyle = ebsSingle;
    vi.BorderColor = clBlack;
    vi.BackgroundColor = clWindow;
    vi.TextColor = clWindowText;
    // The font stays the fixture's, which frees it in TearDown; view infos must not be used after
    // that.
    vi.Font = font;
    vi.TextRect = TRect(3, 3, 117, 21);
    vi.TextFlags = tlfSingleLine | tlfKeepLeft | tlfKeepTop | tlfVCenter;
  }
  // The caller frees the result before the test ends, while props and style, which the fixture
  // owns, still exist.
  TkxCustomTextEditViewData* NewViewData(bool AInplace) {
    return Create<TkxCustomTextEditViewData>(props, style, AInplace);
  }

  std::unique_ptr<TStartupTable> units_;
  edit_test_classes::TTestProperties* props = nullptr;
  TkxEditStyle* style = nullptr;
  TFont* font = nullptr;
};

// The pixels of the rectangle's outline that differ between two surfaces.
int FocusOutlineDifferences(const DibSurface& A, const DibSurface& B, const TRect& R) {
  int n = 0;
  for (int x = R.Left; x < R.Right; ++x)
    n += (A.At(x, R.Top) != B.At(x, R.Top)) + (A.At(x, R.Bottom - 1) != B.At(x, R.Bottom - 1));
  for (int y = R.Top + 1; y < R.Bottom - 1; ++y)
    n += (A.At(R.Left, y) != B.At(R.Left, y)) + (A.At(R.Right - 1, y) != B.At(R.Right - 1, y));
  return n;
}

TEST_F(EditTextPaintingTest, FocusRectangleOnePixelInsideTheClientRectangleOnlyStandalone) {
  for (bool inplace : {false, true}) {
    auto paint = [&](bool AFocused, bool AInnerVisible) {
      // On the heap, so that the surface can be handed back after the canvas and the view info are
      // gone.
      auto surface = std::make_unique<DibSurface>(120, 24, kTextBack);
      TkxCanvas canvas(&surface->canvas);
      TkxCustomTextEditViewInfo vi;
      Setup(vi);
      vi.IsInplace = inplace;
      vi.Focused = AFocused;
      vi.InnerEditVisible = AInnerVisible;
      vi.Paint(&canvas);
      return surface;
    };
    auto unfocused = paint(false, false);
    auto focused = paint(true, false);
    auto innerShown = paint(true, true);
    TRect inside(2, 2, 118, 22);
    if (inplace) {
      // In place neither outline may change: no focus rectangle is drawn, neither inside the
      // client area nor on its edge.
      EXPECT_EQ(FocusOutlineDifferences(*focused, *unfocused, inside), 0);
      EXPECT_EQ(FocusOutlineDifferences(*focused, *unfocused, TRect(1, 1, 119, 23)), 0);
    } else {
      // More than 40 of the 268 outline pixels must differ, a bound low enough for a dotted line
      // that marks only some of them.
      EXPECT_GT(FocusOutlineDifferences(*focused, *unfocused, inside), 40);
      // Nothing else changes: not the client edge, not what lies inside.
      EXPECT_EQ(FocusOutlineDifferences(*focused, *unfocused, TRect(1, 1, 119, 23)), 0);
      EXPECT_EQ(FocusOutlineDifferences(*focused, *unfocused, TRect(3, 3, 117, 21)), 0);
      // The inner edit shows the focus itself.
      EXPECT_EQ(FocusOutlineDifferences(*innerShown, *unfocused, inside), 0);
    }
  }
}

TEST_F(EditTextPaintingTest, RowsAreLaidOutOncePerCalculation) {
  DibSurface surface(120, 24, kTextBack);
  TkxCanvas canvas(&surface.canvas);
  TkxCustomTextEditViewInfo vi;
  Setup(vi);
  vi.Text = "Hello";
  vi.Paint(&canvas);
  // LayoutCount goes up when rows are laid out, so it shows whether a later paint used the stored
  // rows again.
  EXPECT_EQ(vi.LayoutCount, 1);
  EXPECT_EQ(vi.RowCount, 1);
  int textPixels = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 120; ++x) textPixels += surface.At(x, y) == RGBOf(clWindowText);
  // Only pixels in exactly the text colour count, not the mixed shades of smoothed edges, hence
  // the low bound.
  EXPECT_GT(textPixels, 10);
  DibSurface again(120, 24, kTextBack);
  TkxCanvas againCanvas(&again.canvas);
  // The stored rows must give the same picture on a new surface. The loop asserts, so a difference
  // stops at its first pixel instead of reporting up to 2880.
  vi.Paint(&againCanvas);
  EXPECT_EQ(vi.LayoutCount, 1);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(again.At(x, y), surface.At(x, y)) << x << "," << y;
  // Moved as a whole, the rows move with it and are not laid out again.
  vi.OffsetRects(5, 0);
  // Ten pixels wider than the others, so that the text moved by five has room.
  DibSurface moved(130, 24, kTextBack);
  TkxCanvas movedCanvas(&moved.canvas);
  vi.DrawText(&movedCanvas);
  EXPECT_EQ(vi.LayoutCount, 1);
  // A pixel at x must turn up at x + 5. What is compared is whether it has the text colour, not
  // its exact value, since only DrawText ran on this surface and not the whole Paint.
  for (int y = 3; y < 21; ++y)
    for (int x = 3; x < 110; ++x)
      ASSERT_EQ(moved.At(x + 5, y) == RGBOf(clWindowText), surface.At(x, y) == RGBOf(clWindowText))
          << x << "," << y;
  vi.RowsPrepared = false;  // what the next calculation does
  vi.Paint(&againCanvas);
  EXPECT_EQ(vi.LayoutCount, 2);
  // An empty text lays nothing out and draws nothing.
  TkxCustomTextEditViewInfo empty;
  // Setup leaves Text empty.
  Setup(empty);
  empty.Paint(&canvas);
  EXPECT_EQ(empty.LayoutCount, 0);
}

TEST_F(EditTextPaintingTest, SelectionIsClampedToTheText) {
  struct Case {
    int start, length, wantStart, wantLength;
  };
  // The text has six characters: from 3 a length of 100 is cut to 3, and from 6 nothing is left. A
  // start of -1 is kept as it is and makes the length 0, which means no selection.
  const Case cases[] = {{1, 2, 1, 2}, {3, 100, 3, 3}, {6, 1, 6, 0}, {-1, 2, -1, 0}, {0, 6, 0, 6}};
  for (const Case& c : cases) {
    DibSurface surface(120, 24, kTextBack);
    TkxCanvas canvas(&surface.canvas);
    TkxCustomTextEditViewInfo vi;
    Setup(vi);
    // DrawEditTextRows is called directly here and not through Paint, so the font has to be put on
    // the canvas first.
    canvas.SetFont(font);
    DrawEditTextRows(&canvas, &vi, "abcdef", 0, c.start, c.length, clHighlight, clHighlightText,
                     vi.TextFlags, vi.TextRect);
    EXPECT_EQ(vi.SelStart, c.wantStart) << c.start << "+" << c.length;
    EXPECT_EQ(vi.SelLength, c.wantLength) << c.start << "+" << c.length;
    int selected = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 120; ++x) selected += surface.At(x, y) == RGBOf(clHighlight);
    // The highlight colour must appear exactly when characters remain selected after the clamping.
    EXPECT_EQ(selected > 0, c.wantLength > 0) << c.start << "+" << c.length;
  }
}

TEST_F(EditTextPaintingTest, RowLimitCutsWithAnEllipsisOnlyForWholeWrappedRows) {
  const AnsiString text = "one two three four five six seven eight nine ten";
  struct Case {
    TkxTextLayoutFlags flags;
    // A limit of 0 means no limit. The row count is then given as -1 and checked only to be more
    // than 2, since it depends on the font.
    int limit;
    int rows;
    bool ellipsis;
  };
  const TkxTextLayoutFlags wrap = tlfWordWrap | tlfKeepLeft | tlfKeepTop;
  // The limit holds at two rows in each of the first three cases, but the ellipsis needs both
  // tlfEndEllipsis and tlfWholeRows, and a limit that cuts something off.
  const Case cases[] = {
      {wrap | tlfEndEllipsis | tlfWholeRows, 2, 2, true},
      {wrap | tlfWholeRows, 2, 2, false},
      {wrap | tlfEndEllipsis, 2, 2, false},
      {wrap | tlfEndEllipsis | tlfWholeRows, 0, -1, false},
  };
  for (const Case& c : cases) {
    // Narrow enough that the ten words need more than two rows, which the case without a limit
    // confirms.
    DibSurface surface(60, 200, kTextBack);
    TkxCanvas canvas(&surface.canvas);
    TkxCustomTextEditViewInfo vi;
    canvas.SetFont(font);
    DrawEditTextRows(&canvas, &vi, text, c.limit, 0, 0, clHighlight, clHighlightText, c.flags,
                     TRect(0, 0, 60, 200));
    if (c.rows > 0)
      EXPECT_EQ(vi.RowCount, c.rows) << c.flags;
    else
      EXPECT_GT(vi.RowCount, 2) << c.flags;
    EXPECT_EQ(vi.Ellipsis, c.ellipsis) << c.flags;
  }
}

TEST_F(EditTextPaintingTest, TextOffsetsByPlaceAlignmentAndEditingStyle) {
  struct Case {
    bool inplace;
    TAlignment alignment;
    uint8_t editingStyle;
    bool native;
    // Distances from the four edges, not a position: left, top, right, bottom.
    TRect offsets;
  };
  // A plain left-aligned edit has (1,1,1,1) in place and two more at the bottom standalone. Right
  // alignment makes the right distance 2. A fixed list or no-cursor style adds one at the left,
  // top and bottom, but only standalone; with native painting only the left one is added.
  const Case cases[] = {
      {false, taLeftJustify, kxEditingStyleEdit, false, {1, 1, 1, 3}},
      {false, taRightJustify, kxEditingStyleEdit, false, {1, 1, 2, 3}},
      {true, taLeftJustify, kxEditingStyleEdit, false, {1, 1, 1, 1}},
      {true, taRightJustify, kxEditingStyleFixedList, false, {1, 1, 2, 1}},
      {false, taLeftJustify, kxEditingStyleFixedList, false, {2, 2, 1, 4}},
      {false, taCenter, kxEditingStyleNoCursor, false, {2, 2, 1, 4}},
      {false, taLeftJustify, kxEditingStyleNoCursor, true, {2, 1, 1, 3}},
      {false, taLeftJustify, kxEditingStyleEditList, false, {1, 1, 1, 3}},
  };
  for (const Case& c : cases) {
    TkxCustomTextEditViewData* vd = NewViewData(c.inplace);
    vd->HorzAlignment = c.alignment;
    vd->EditingStyle = c.editingStyle;
    vd->NativeStyle = c.native;
    TRect offsets;
    GetTextEditTextOffsets(vd, offsets);
    EXPECT_EQ(TextRectStr(offsets), TextRectStr(c.offsets))
        << c.inplace << " " << c.alignment << " " << int(c.editingStyle) << " " << c.native;
    TkxCustomTextEditViewInfo vi;
    vi.ClientRect = TRect(10, 10, 110, 40);
    // In the first case (10,10,110,40) less (1,1,1,3) gives (11,11,109,37).
    CalculateTextEditTextRect(vd, &vi);
    EXPECT_EQ(TextRectStr(vi.TextRect),
              TextRectStr(TRect(10 + c.offsets.Left, 10 + c.offsets.Top, 110 - c.offsets.Right,
                                40 - c.offsets.Bottom)));
    vd->Free();
  }
  TkxCustomTextEditViewData* vd = NewViewData(false);
  vd->HorzAlignment = taRightJustify;
  TRect memo;
  GetMemoTextOffsets(vd, memo);
  // A memo does not get the extra two pixels at the bottom that a standalone edit has, but right
  // alignment again gives 2 at the right.
  EXPECT_EQ(TextRectStr(memo), TextRectStr(TRect(0, 1, 2, 1)));
  vd->Free();
}

TEST_F(EditTextPaintingTest, DrawTextFlagsAndTheirCanvasForm) {
  TkxCustomTextEditViewData* vd = NewViewData(false);
  vd->HorzAlignment = taRightJustify;
  vd->VertAlignment = taBottomJustify;
  EXPECT_EQ(vd->GetDrawTextFlags(), 0x2E2u);
  vd->HorzAlignment = taCenter;
  vd->VertAlignment = taVCenter;
  // Only the alignments changed since the first check, so the two values differ in the low byte
  // alone: E2 there, D1 here.
  EXPECT_EQ(vd->GetDrawTextFlags(), 0x2D1u);
  vd->Free();
  struct Case {
    TkxTextLayoutFlags layout;
    int canvas;
  };
  // Each pair is checked in both directions, so the table can hold only flags that have a
  // counterpart. Left alignment is the absence of canvas flags: tlfLeft becomes 0, and 0 becomes
  // tlfLeft again.
  const Case cases[] = {
      {tlfLeft, 0},
      {tlfRight, kxAlignRight},
      {tlfCenter | tlfVCenter, kxAlignHorzCenter | kxAlignVertCenter},
      {tlfBottom | tlfSingleLine, kxAlignBottom | kxSingleLine},
      {tlfRight | tlfVCenter | tlfSingleLine, kxAlignRight | kxAlignVertCenter | kxSingleLine},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextLayoutFlagsToCanvasFlags(c.layout), c.canvas) << c.layout;
    EXPECT_EQ(CanvasFlagsToTextLayoutFlags(c.canvas), c.layout) << c.canvas;
  }
  // Flags the other side has no use for are left out.
  EXPECT_EQ(TextLayoutFlagsToCanvasFlags(tlfWordWrap | tlfKeepLeft | tlfEndEllipsis), 0);
}

TEST_F(EditTextPaintingTest, WrapFlagsForTextThatNeedsSeveralRows) {
  // Only the flags are checked and no pixels, so the surface may be smaller than the text
  // rectangle.
  DibSurface surface(10, 10, kTextBack);
  TkxCanvas canvas(&surface.canvas);
  struct Case {
    bool dataFlag, infoFlag;
    const char* text;
    int height;
    TkxTextLayoutFlags expected;
  };
  const TkxTextLayoutFlags single = tlfSingleLine | tlfKeepLeft | tlfKeepTop | tlfVCenter;
  const TkxTextLayoutFlags wrapped = tlfWordWrap | tlfWholeRows | tlfKeepLeft | tlfKeepTop;
  // Wrapping needs epoAutoHeight in both the view data and the view info, and a text too wide for
  // 50 pixels; if one of them is missing the single-line flags stay. Vertical centring survives
  // wrapping while the rows fit in the height, as at 200, and is dropped at 16.
  const Case cases[] = {
      {true, true, "one two three four five six seven", 200, wrapped | tlfVCenter},
      // Rows taller than the rectangle: no vertical alignment either.
      {true, true, "one two three four five six seven", 16, wrapped},
      {true, true, "one", 200, single},
      {false, true, "one two three four five six seven", 200, single},
      {true, false, "one two three four five six seven", 200, single},
  };
  for (const Case& c : cases) {
    TkxCustomTextEditViewData* vd = NewViewData(true);
    vd->VertAlignment = taVCenter;
    vd->PaintOptions = c.dataFlag ? epoAutoHeight : 0;
    TkxCustomTextEditViewInfo vi;
    vi.Font = font;
    vi.PaintOptions = c.infoFlag ? epoAutoHeight : 0;
    vi.Text = c.text;
    vi.TextRect = TRect(0, 0, 50, c.height);
    AdjustTextEditTextFlags(&canvas, vd, &vi);
    EXPECT_EQ(vi.TextFlags, c.expected) << c.text << " " << c.height << c.dataFlag << c.infoFlag;
    vd->Free();
  }
}

TEST_F(EditTextPaintingTest, ThemedComboBoxContentByEditingStyle) {
  FakeThemes fake;
  struct Case {
    bool comboBox;
    uint8_t editingStyle;
    // Left and right edge of the filled content on row 10.
    int left, right;
  };
  // A plain edit fills the client rectangle, 2 to 118. A combo box goes by the inner edit
  // rectangle, 4 to 100: a fixed list or no-cursor style fills just that, and the two styles with
  // an edit are shifted one pixel to the left, 3 to 99.
  const Case cases[] = {
      {false, kxEditingStyleEdit, 2, 118},    {true, kxEditingStyleEdit, 3, 99},
      {true, kxEditingStyleEditList, 3, 99},  {true, kxEditingStyleFixedList, 4, 100},
      {true, kxEditingStyleNoCursor, 4, 100},
  };
  for (const Case& c : cases) {
    DibSurface surface(120, 24, kTextBack);
    TkxCanvas canvas(&surface.canvas);
    TkxCustomTextEditViewInfo vi;
    Setup(vi);
    vi.NativeStyle = true;
    vi.NativeState = 1;
    vi.ComboBoxStyle = c.comboBox;
    vi.EditingStyle = c.editingStyle;
    // Replaces the client rectangle from Setup, so that its edges and those of the inner edit
    // rectangle give different results.
    vi.ClientRect = TRect(2, 2, 118, 22);
    vi.InnerEditRect = TRect(4, 4, 100, 20);
    // Emptied for each case, so that the check for a non-empty log at the end speaks for this
    // paint alone.
    fake.log.clear();
    vi.Paint(&canvas);
    const std::string name = std::to_string(c.comboBox) + " " + std::to_string(c.editingStyle);
    // The pixels on either side of both edges are checked, which pins the filled range exactly;
    // the right edge is exclusive.
    EXPECT_EQ(surface.At(c.left - 1, 10), kTextBack) << name;
    EXPECT_EQ(surface.At(c.left, 10), RGBOf(clWindow)) << name;
    EXPECT_EQ(surface.At(c.right - 1, 10), RGBOf(clWindow)) << name;
    EXPECT_EQ(surface.At(c.right, 10), kTextBack) << name;
    // A combo box fills less than the client rectangle, but painting must leave ClientRect itself
    // as it was.
    EXPECT_EQ(TextRectStr(vi.ClientRect), TextRectStr(TRect(2, 2, 118, 22))) << name;
    ASSERT_FALSE(fake.log.empty()) << name;
  }
}

TEST_F(EditTextPaintingTest, PopupAnchorBounds) {
  struct Case {
    bool native, shadow, inplace;
    TkxEditBorderStyle border;
    TkxBorders edges;
    TRect anchor;
  };
  const TkxBorders all = kxAllBorders;
  // Native painting takes the whole bounds even with a shadow; otherwise a shadow takes three
  // pixels off the bottom, 24 to 21, and nothing else, in place or not. In place without a shadow
  // the bounds stay whole. Standalone each side moves in by what its edge leaves of two pixels: 1
  // for a single edge, 0 for a 3D one, 2 where there is no edge. So a single border without its
  // bottom edge ends at 22 instead of 23.
  const Case cases[] = {
      {true, true, false, ebsSingle, all, {0, 0, 100, 24}},
      {false, true, true, ebsSingle, all, {0, 0, 100, 21}},
      {false, false, true, ebsSingle, all, {0, 0, 100, 24}},
      {false, false, false, ebsSingle, all, {1, 1, 99, 23}},
      {false, true, false, ebsFlat, all, {0, 0, 100, 21}},
      {false, false, false, ebsNone, all, {2, 2, 98, 22}},
      {false, false, false, ebsSingle, TkxBorders{bLeft, bTop, bRight}, {1, 1, 99, 22}},
      {false, false, false, ebs3D, TkxBorders{bTop}, {2, 0, 98, 22}},
  };
  for (const Case& c : cases) {
    TkxCustomEditViewInfo vi;
    vi.Bounds = TRect(0, 0, 100, 24);
    vi.NativeStyle = c.native;
    vi.Shadow = c.shadow;
    vi.IsInplace = c.inplace;
    vi.PaintedBorderStyle = c.border;
    vi.Edges = c.edges;
    TRect anchor;
    GetEditPopupAnchorBounds(&vi, anchor);
    EXPECT_EQ(TextRectStr(anchor), TextRectStr(c.anchor))
        << c.native << c.shadow << c.inplace << " border " << c.border;
  }
}

}  // namespace
