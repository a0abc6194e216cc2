// The base look-and-feel painter: its values, the shared drawing routines
// (arrows, signs, chevrons, check mark, cross, sort mark, buttons, text
// content, header glyphs) checked pixel by pixel on memory bitmaps, and the
// page patterns. Test painters override single answers of the base where
// the base answers 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PainterFixture.h"

namespace {

using Map = std::vector<std::string>;
using TPainter = TkxCustomLookAndFeelPainterClass;

// Painters are used through class references and have no instances: the operations are virtual
// functions of the metaclass object that StaticClass returns. The tests swap painters by swapping
// this pointer.
TPainter Base() { return &TkxCustomLookAndFeelPainter::StaticClass(); }

// What the class-level operations of the test painters were called with.
std::vector<std::string>& Calls() {
  // The operations of a painter are const and there is no painter object to keep a record in, so
  // the log is one function-local static shared by the tests. The fixture clears it in SetUp; a
  // test that looks at the log twice clears it in between or compares just the first or last
  // entry.
  static std::vector<std::string> calls;
  return calls;
}

std::string Str(const TRect& R) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
         std::to_string(R.Right) + "," + std::to_string(R.Bottom) + ")";
}

// The letters come out in the fixed order left, top, right, bottom, whatever order the set was
// written in, so {bBottom, bTop} reads TB. An empty set gives an empty string, as in
// HeaderBorder(0,0,13,15)/LTRB with no neighbours before the slash.
std::string Str(TkxBorders B) {
  std::string s;
  for (auto [side, letter] : {std::pair{bLeft, 'L'}, {bTop, 'T'}, {bRight, 'R'}, {bBottom, 'B'}})
    if (B.Contains(side)) s += letter;
  return s;
}

// Header edges of one pixel.
class TEdgePainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  int HeaderEdgeWidth() const override { return 1; }
};
// A test painter comes in two steps: the metaclass with the overrides, then this macro with the
// painter class and its ancestor. The ancestor named here has to match the base of the metaclass,
// as TSortPainter does for TTallSortPainter.
KX_PAINTER_CLASS(TEdgePainter, TkxCustomLookAndFeelPainter)

// Sort marks 8 x 7, and a descendant with 7 x 8.
class TSortPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  TSize SortMarkDimensions() const override { return TSize(8, 7); }
};
KX_PAINTER_CLASS(TSortPainter, TkxCustomLookAndFeelPainter)
class TTallSortPainterMeta : public TSortPainterMeta {
 public:
  using TSortPainterMeta::TSortPainterMeta;
  // One size has an even width and an odd height, the other the reverse, so centring in a 16 x 16
  // cell meets an odd remainder once in each direction.
  TSize SortMarkDimensions() const override { return TSize(7, 8); }
};
KX_PAINTER_CLASS(TTallSortPainter, TSortPainter)

// Pressed content moves by 1.
class TShiftPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  int PressedContentShift() const override { return 1; }
};
KX_PAINTER_CLASS(TShiftPainter, TkxCustomLookAndFeelPainter)

// Buttons with a red border two pixels wide, a hot face in yellow, borders
// of footer cells one pixel wide, and records of the drawing it is asked for.
class TFramePainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  int ButtonBorderWidth(TkxButtonState) const override { return 2; }
  TColor ButtonFaceColor(TkxButtonState AState) const override {
    return AState == kxbsHot ? clYellow : clBtnFace;
  }
  void PaintButtonBorder(TkxCanvas* ACanvas, const TRect& R, TkxButtonState) const override {
    // This border is really drawn, in contrast to the logging overrides below: pixel tests need to
    // see where the face stops.
    ACanvas->FrameRect(R, clRed, 2);
  }
  TColor GridLineColor() const override { return clLime; }
  int FooterCellBorderWidth() const override { return 1; }
  void PaintFooterCellBorder(TkxCanvas*, const TRect& R) const override {
    Calls().push_back("FooterCellBorder" + Str(R));
  }
  void PaintBorder(TkxCanvas*, const TRect& R) const override {
    Calls().push_back("Border" + Str(R));
  }
  void PaintCheckFrame(TkxCanvas*, const TRect& R, TkxButtonState) const override {
    Calls().push_back("CheckFrame" + Str(R));
  }
  int CheckBorderWidth() const override { return 3; }
  int HeaderEdgeWidth() const override { return 1; }
  TkxBorders HeaderEdgeSet(TkxBorders ANeighbours) const override {
    Calls().push_back("EdgeSet" + Str(ANeighbours));
    // The answer is the same for any neighbours, and it differs from the four borders of the base,
    // so LR in a later log entry shows that it was passed on.
    return {bLeft, bRight};
  }
  void PaintHeaderBorder(TkxCanvas*, const TRect& R, TkxBorders ANeighbours,
                         TkxBorders ABorders) const override {
    Calls().push_back("HeaderBorder" + Str(R) + Str(ANeighbours) + "/" + Str(ABorders));
  }
  void PaintHeaderCell(TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                       TkxBorders ANeighbours, TkxBorders ABorders, TkxButtonState AState,
                       const TkxTextAlignment& AAlignment, const AnsiString& AText, TFont* AFont,
                       TColor ATextColor, TColor ABkColor, TkxCustomDrawEvent AOnCustomDraw,
                       void* AData) const override {
    // The entry is made before the base runs. The base then calls PaintHeaderBorder on this same
    // painter, so the log shows HeaderCell followed by HeaderBorder.
    Calls().push_back("HeaderCell" + Str(R) + AText);
    TkxCustomLookAndFeelPainterMeta::PaintHeaderCell(ACanvas, R, ATextRect, ANeighbours, ABorders,
                                                     AState, AAlignment, AText, AFont, ATextColor,
                                                     ABkColor, AOnCustomDraw, AData);
  }
};
KX_PAINTER_CLASS(TFramePainter, TkxCustomLookAndFeelPainter)

class kxPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    canvas = Create<TRecordingCanvas>(&surface.canvas);
  }
  // The recording canvas draws on the canvas of the surface member, so it is freed while the
  // surface still exists.
  void TearDown() override { canvas->Free(); }

  Map MapOf(const TRect& Block, const PixelLegend& Legend) {
    return PixelMap(surface, Block, Legend);
  }

  PainterUnits units;
  DibSurface surface{40, 40};
  TRecordingCanvas* canvas = nullptr;
};

// ---------------------------------------------------------------------------
// Identity and values

TEST(kxPainterClass, PainterClassesHaveNoInstances) {
  EXPECT_THROW(TkxCustomLookAndFeelPainter::StaticClass().NewInstance(), EAbstractError);
  EXPECT_THROW(TEdgePainter::StaticClass().NewInstance(), EAbstractError);
  // A class reference of a descendant answers with its own operations and
  // inherits the rest.
  TPainter edge = &TEdgePainter::StaticClass();
  EXPECT_TRUE(edge->InheritsFrom(Base()));
  EXPECT_EQ(edge->HeaderEdgeWidth(), 1);
  EXPECT_EQ(edge->GroupExpandButtonSize(), 15);
}

// A style's painter may add operations of its own; callers holding the
// class reference reach them through the descendant's metaclass.
class TExtendedPainterMeta : public TEdgePainterMeta {
 public:
  using TEdgePainterMeta::TEdgePainterMeta;
  // The base metaclass does not know this operation. A TPainter reaches it through a dynamic_cast
  // to this metaclass, which gives null for painters that do not descend from it.
  virtual TColor HotFrameColor() const { return clHighlight; }
  TkxPainterKind PainterKind() const override { return pkUltraFlat; }
};
KX_PAINTER_CLASS(TExtendedPainter, TEdgePainter)

TEST(kxPainterClass, PainterChosenAtRunTimeWithOperationsOfItsOwn) {
  TPainter chosen[] = {Base(), &TEdgePainter::StaticClass(), &TExtendedPainter::StaticClass()};
  int kinds[] = {pkStandard, pkStandard, pkUltraFlat};
  // A header is the text height plus 4, plus the edge width above and below: 13 + 4 = 17 for the
  // base and 13 + 4 + 2 * 1 = 19 with edges of 1. The extended painter does not set the edge
  // itself and has 19 by inheritance.
  int heights[] = {17, 19, 19};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chosen[i]->PainterKind(), kinds[i]) << i;
    EXPECT_EQ(chosen[i]->CalcHeaderHeight(13), heights[i]) << i;
    auto* extended = dynamic_cast<const TExtendedPainterMeta*>(chosen[i]);
    EXPECT_EQ(extended != nullptr, i == 2) << i;
    if (extended) {
      EXPECT_EQ(extended->HotFrameColor(), clHighlight);
    }
  }
}

TEST(kxPainterClass, BaseValues) {
  TPainter p = Base();
  // Each row wraps its call in a lambda returning int64_t, so colours, sizes, enumerations and
  // booleans share one table and a failure is reported by name. A set is compared inside the
  // lambda and gives 1 for equal. The tab offsets and widths add the answers for both values of
  // their flag, so one row covers two calls.
  struct Row {
    const char* what;
    std::function<int64_t()> value;
    int64_t expected;
  } rows[] = {
      {"PainterKind", [&] { return p->PainterKind(); }, 1},
      {"ContentColor", [&] { return p->ContentColor(); }, clWindow},
      {"ContentTextColor", [&] { return p->ContentTextColor(); }, clWindowText},
      {"FilterBoxColor", [&] { return p->FilterBoxColor(); }, clBtnShadow},
      {"FilterBoxTextColor", [&] { return p->FilterBoxTextColor(); }, clBtnHighlight},
      {"DetailFrameColor", [&] { return p->DetailFrameColor(); }, clBtnText},
      {"FooterColor", [&] { return p->FooterColor(); }, clBtnFace},
      {"FooterTextColor", [&] { return p->FooterTextColor(); }, clBtnText},
      {"GridLineColor", [&] { return p->GridLineColor(); }, clBtnShadow},
      {"GroupColor", [&] { return p->GroupColor(); }, clBtnFace},
      {"GroupTextColor", [&] { return p->GroupTextColor(); }, clBtnText},
      {"GroupByBoxColor", [&] { return p->GroupByBoxColor(); }, clBtnShadow},
      {"GroupByBoxTextColor", [&] { return p->GroupByBoxTextColor(); }, clBtnFace},
      {"HeaderColor", [&] { return p->HeaderColor(); }, clBtnFace},
      {"HeaderTextColor", [&] { return p->HeaderTextColor(); }, clBtnText},
      {"BandBackgroundColor", [&] { return p->BandBackgroundColor(); }, clBtnShadow},
      {"BandBackgroundTextColor", [&] { return p->BandBackgroundTextColor(); }, clBtnFace},
      {"InactiveColor", [&] { return p->InactiveColor(); }, clBtnFace},
      {"InactiveTextColor", [&] { return p->InactiveTextColor(); }, clBtnText},
      {"PreviewTextColor", [&] { return p->PreviewTextColor(); }, 0xFF0000},
      {"RowSeparatorColor", [&] { return p->RowSeparatorColor(); }, clBtnShadow},
      {"SelectionColor", [&] { return p->SelectionColor(); }, clHighlight},
      {"SelectionTextColor", [&] { return p->SelectionTextColor(); }, clHighlightText},
      {"CardSeparatorColor", [&] { return p->CardSeparatorColor(); }, clBtnFace},
      {"TabColor", [&] { return p->TabColor(); }, clBtnFace},
      {"TabTextColor", [&] { return p->TabTextColor(); }, clBtnText},
      {"TabsBackgroundColor", [&] { return p->TabsBackgroundColor(); }, clBtnFace},
      {"BorderWidth", [&] { return p->BorderWidth(); }, 0},
      {"ButtonContentOffset", [&] { return p->ButtonContentOffset(); }, 0},
      {"PressedContentShift", [&] { return p->PressedContentShift(); }, 0},
      {"ExpandButtonSize", [&] { return p->ExpandButtonSize(); }, 0},
      {"GroupExpandButtonSize", [&] { return p->GroupExpandButtonSize(); }, 15},
      {"HotTrackEnabled", [&] { return p->HotTrackEnabled(); }, 0},
      {"SmallExpandButtonSize", [&] { return p->SmallExpandButtonSize(); }, 9},
      {"CheckBorderWidth", [&] { return p->CheckBorderWidth(); }, 2},
      {"HeaderEdgeWidth", [&] { return p->HeaderEdgeWidth(); }, 0},
      {"HeaderDrawItemsFirst", [&] { return p->HeaderDrawItemsFirst(); }, 1},
      {"IsHeaderHotTrack", [&] { return p->IsHeaderHotTrack(); }, 0},
      {"SortMarkAreaSize.cx", [&] { return p->SortMarkAreaSize().cx; }, 16},
      {"SortMarkAreaSize.cy", [&] { return p->SortMarkAreaSize().cy; }, 0},
      {"SortMarkDimensions.cx", [&] { return p->SortMarkDimensions().cx; }, 0},
      {"SortMarkDimensions.cy", [&] { return p->SortMarkDimensions().cy; }, 0},
      {"FooterCellBorderSides", [&] { return p->FooterCellBorderSides() == kxAllBorders; }, 1},
      {"FooterBorderWidth", [&] { return p->FooterBorderWidth(); }, 0},
      {"FooterCellBorderWidth", [&] { return p->FooterCellBorderWidth(); }, 0},
      {"FooterCellSpacing", [&] { return p->FooterCellSpacing(); }, 0},
      {"FooterDrawItemsFirst", [&] { return p->FooterDrawItemsFirst(); }, 1},
      {"FooterLineColor", [&] { return p->FooterLineColor(); }, clBtnShadow},
      {"FooterSeparatorWidth", [&] { return p->FooterSeparatorWidth(); }, 1},
      {"CheckBoxSize.cx", [&] { return p->CheckBoxSize().cx; }, 13},
      {"CheckBoxSize.cy", [&] { return p->CheckBoxSize().cy; }, 13},
      {"CloseButtonSize.cx", [&] { return p->CloseButtonSize().cx; }, 16},
      {"CloseButtonSize.cy", [&] { return p->CloseButtonSize().cy; }, 14},
      {"FilterDropDownButtonSize.cx", [&] { return p->FilterDropDownButtonSize().cx; }, 15},
      {"FilterDropDownButtonSize.cy", [&] { return p->FilterDropDownButtonSize().cy; }, 0},
      {"FilterPopupFrameStyle", [&] { return p->FilterPopupFrameStyle(); }, 1},
      {"TabFrameOffset", [&] { return p->TabFrameOffset(false) + p->TabFrameOffset(true); }, 0},
      {"TabAreaOffset", [&] { return p->TabAreaOffset(false) + p->TabAreaOffset(true); }, 0},
      {"TabFrameWidth", [&] { return p->TabFrameWidth(false) + p->TabFrameWidth(true); }, 0},
      {"IndicatorDrawItemsFirst", [&] { return p->IndicatorDrawItemsFirst(); }, 1},
      {"HeaderEdgeSet",
       [&] {
         return p->HeaderEdgeSet({bLeft, bTop}) == kxAllBorders;
       },
       1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.value(), r.expected) << r.what;
}

TEST(kxPainterClass, ValuesPerButtonState) {
  TPainter p = Base();
  // Disabled changes the text to the shadow colour, and both pressed and disabled give check boxes
  // the button face instead of the window colour. The face colour and the border width stay the
  // same in the five states, and the glyph state is the button state itself.
  struct Row {
    TkxButtonState state;
    TColor text, checkFill;
  } rows[] = {
      {kxbsDefault, clBtnText, clWindow},     {kxbsNormal, clBtnText, clWindow},
      {kxbsHot, clBtnText, clWindow},         {kxbsPressed, clBtnText, clBtnFace},
      {kxbsDisabled, clBtnShadow, clBtnFace},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(p->ButtonTextColor(r.state), r.text) << r.state;
    EXPECT_EQ(p->CheckBoxFillColor(r.state), r.checkFill) << r.state;
    EXPECT_EQ(p->ButtonFaceColor(r.state), clBtnFace) << r.state;
    EXPECT_EQ(p->ButtonBorderWidth(r.state), 0) << r.state;
    EXPECT_EQ(p->ButtonGlyphState(r.state), r.state) << r.state;
  }
}

TEST(kxPainterClass, DerivedValuesFollowTheOperationsTheyAreMadeOf) {
  TPainter frame = &TFramePainter::StaticClass();
  EXPECT_EQ(frame->RowSeparatorColor(), clLime);
  // The margins come from the border width of the painter, 2 or 0 on each side; the 3 and 1 passed
  // in do not show in the result.
  EXPECT_EQ(frame->GetButtonContentMargins(3, 1), TRect(2, 2, 2, 2));
  EXPECT_EQ(Base()->GetButtonContentMargins(3, 1), TRect(0, 0, 0, 0));
  // The area is 16 wide whichever of the two marks it holds, and as high as the mark: 7 for 8 x 7,
  // 8 for 7 x 8.
  EXPECT_EQ(TSortPainter::StaticClass().SortMarkAreaSize(), TSize(16, 7));
  EXPECT_EQ(TTallSortPainter::StaticClass().SortMarkAreaSize(), TSize(16, 8));

  const TRect cell(10, 20, 50, 40);
  EXPECT_EQ(Base()->GetFooterCellContentBounds(cell), cell);
  // The text lies 2 pixels inside the content, and the content lies inside the cell border. With a
  // border of 1 the left side goes from 10 to 11 for the content and to 13 for the text; the base
  // has no border and goes from 10 straight to 12.
  EXPECT_EQ(Base()->GetFooterCellTextBounds(cell), TRect(12, 22, 48, 38));
  EXPECT_EQ(frame->GetFooterCellContentBounds(cell), TRect(11, 21, 49, 39));
  EXPECT_EQ(frame->GetFooterCellTextBounds(cell), TRect(13, 23, 47, 37));

  // The rectangle includes its left and top sides and excludes the right and bottom ones: x = 49
  // is in, x = 50 is out, and y = 40 is out although x = 30 lies inside.
  struct Point {
    TPoint p;
    bool inside;
  } points[] = {
      {{10, 20}, true}, {{49, 39}, true}, {{50, 30}, false}, {{30, 40}, false}, {{9, 25}, false}};
  for (const Point& r : points)
    EXPECT_EQ(Base()->IsPointInGroupExpandButton(cell, r.p), r.inside) << r.p.X << "," << r.p.Y;
}

TEST(kxPainterClass, ButtonContentBounds) {
  // The content is the rectangle less 4 pixels on each side. When no width or no height is left,
  // the whole rectangle comes back instead: 40 x 8 keeps 32 columns but 8 - 4 - 4 = 0 rows, so it
  // is returned unchanged, while a width of 9 still leaves the column from 9 to 10.
  struct Row {
    TRect r, expected;
  } rows[] = {
      {TRect(0, 0, 6, 6), TRect(0, 0, 6, 6)},       // nothing left inside
      {TRect(0, 0, 8, 8), TRect(0, 0, 8, 8)},       // exactly nothing left
      {TRect(0, 0, 20, 20), TRect(4, 4, 16, 16)},   //
      {TRect(5, 7, 14, 30), TRect(9, 11, 10, 26)},  // one column left
      {TRect(0, 0, 40, 8), TRect(0, 0, 40, 8)},     // no row left
  };
  for (const Row& r : rows)
    EXPECT_EQ(Base()->GetButtonContentBounds(nullptr, r.r), r.expected) << Str(r.r);
}

TEST_F(kxPainterTest, HeaderHeightWidthAndTextBounds) {
  TPainter edge = &TEdgePainter::StaticClass();
  EXPECT_EQ(Base()->CalcHeaderHeight(13), 17);
  EXPECT_EQ(edge->CalcHeaderHeight(13), 19);

  TFont* font = Create<TFont>();
  font->SetHeight(-13);
  canvas->SetFont(font);
  const int textWidth = canvas->TextWidth("Header");
  ASSERT_GT(textWidth, 0);
  // The text gets 4 pixels of room. A left border then adds one edge width and a right border
  // takes one off, so with edges of 1 the extra is 5, 3, or 4 when both are there and cancel out.
  // Top and bottom do not touch the width, and the base with edges of 0 stays at 4.
  struct Row {
    TkxBorders borders;
    int base, edge;
  } rows[] = {
      {{}, 4, 4},
      {{bLeft}, 4, 5},
      {{bRight}, 4, 3},
      {{bLeft, bRight}, 4, 4},
      {{bTop, bBottom}, 4, 4},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Base()->CalcHeaderWidth(canvas, r.borders, font, "Header"), textWidth + r.base)
        << Str(r.borders);
    EXPECT_EQ(edge->CalcHeaderWidth(canvas, r.borders, font, "Header"), textWidth + r.edge)
        << Str(r.borders);
  }
  font->Free();

  const TRect cell(10, 20, 50, 40);
  // Each border in the set moves its own side in by the edge width: left turns 10 into 11, bottom
  // turns 40 into 39. With the base's width of 0 the same sets leave the cell as it is.
  struct Bounds {
    TkxBorders borders;
    TRect expected;
  } bounds[] = {
      {{}, cell},
      {{bLeft}, TRect(11, 20, 50, 40)},
      {{bTop, bBottom}, TRect(10, 21, 50, 39)},
      {{bRight}, TRect(10, 20, 49, 40)},
      {kxAllBorders, TRect(11, 21, 49, 39)},
  };
  for (const Bounds& b : bounds) {
    EXPECT_EQ(edge->GetHeaderTextBounds(cell, b.borders), b.expected) << Str(b.borders);
    EXPECT_EQ(Base()->GetHeaderTextBounds(cell, b.borders), cell) << Str(b.borders);
  }
}

// ---------------------------------------------------------------------------
// Arrows

TEST(kxPainterArrows, TrianglePoints) {
  // The order of the points depends on the direction: up and left begin with the tip, down ends
  // with it, and right has it in the middle. For 11 x 11 pointing up the tip is at (5, 4) and the
  // base runs from x = 3 to 7 on row 6, five pixels wide and three rows high. The square flag
  // matters when the sides differ: in 7 x 11 the left arrow spans 3 rows squared and 5 rows when
  // the rectangle is taken whole.
  struct Row {
    const char* what;
    TRect r;
    TkxArrowDirection dir;
    bool square;
    TPoint p0, p1, p2;
  } rows[] = {
      {"up 11x11", TRect(0, 0, 11, 11), adUp, true, {5, 4}, {3, 6}, {7, 6}},
      {"down 11x11", TRect(0, 0, 11, 11), adDown, true, {3, 4}, {7, 4}, {5, 6}},
      {"left 11x11", TRect(0, 0, 11, 11), adLeft, true, {4, 5}, {6, 3}, {6, 7}},
      {"right 11x11", TRect(0, 0, 11, 11), adRight, true, {4, 3}, {6, 5}, {4, 7}},
      {"up moved", TRect(3, 5, 14, 16), adUp, true, {8, 9}, {6, 11}, {10, 11}},
      // An even side: the base grows to odd, M rounds half up.
      {"up 10x10", TRect(0, 0, 10, 10), adUp, true, {4, 4}, {2, 6}, {6, 6}},
      // Narrower than tall: squared about the centre, or taken whole.
      {"left narrow square", TRect(0, 0, 7, 11), adLeft, true, {2, 5}, {3, 4}, {3, 6}},
      {"left narrow full", TRect(0, 0, 7, 11), adLeft, false, {2, 5}, {4, 3}, {4, 7}},
      // Wider than tall.
      {"up wide square", TRect(0, 0, 11, 7), adUp, true, {5, 3}, {4, 4}, {6, 4}},
      {"up wide full", TRect(0, 0, 11, 7), adUp, false, {5, 2}, {3, 4}, {7, 4}},
  };
  for (const Row& r : rows) {
    TkxArrowPoints pts = CalcArrowPoints(r.r, r.dir, r.square);
    EXPECT_EQ(pts.P[0], r.p0) << r.what;
    EXPECT_EQ(pts.P[1], r.p1) << r.what;
    EXPECT_EQ(pts.P[2], r.p2) << r.what;
  }
}

TEST_F(kxPainterTest, ArrowsArePaintedAsFilledTriangles) {
  const PixelLegend legend{{'.', clWhite}, {'#', clBlack}, {'f', clBtnFace}};
  struct Row {
    // Each row paints through a lambda of its own and compares a chosen block. The first block
    // starts at row 3, so the tip at (5, 4) shows up in its second line. The block of the arrow
    // button goes one row past the rectangle, and that row has to stay white.
    const char* what;
    std::function<void()> paint;
    TRect block;
    Map expected;
  } rows[] = {
      {"PaintArrow up",
       [&] { Base()->PaintArrow(canvas, TRect(0, 0, 11, 11), clBlack, adUp); },
       TRect(0, 3, 11, 8),
       {"...........", ".....#.....", "....###....", "...#####...", "..........."}},
      {"PaintArrow right",
       [&] { Base()->PaintArrow(canvas, TRect(0, 0, 11, 11), clBlack, adRight); },
       TRect(3, 2, 8, 9),
       {".....", ".#...", ".##..", ".###.", ".##..", ".#...", "....."}},
      {"PaintArrowButton, full rectangle, on the face",
       [&] { Base()->PaintArrowButton(canvas, TRect(0, 0, 7, 11), false, adLeft, kxbsNormal); },
       TRect(0, 0, 7, 12),
       {"fffffff", "fffffff", "fffffff", "ffff#ff", "fff##ff", "ff###ff", "fff##ff", "ffff#ff",
        "fffffff", "fffffff", "fffffff", "......."}},
      {"PaintDownArrow",
       [&] { Base()->PaintDownArrow(canvas, TRect(0, 0, 11, 8), clBlack); },
       TRect(0, 2, 11, 7),
       {"...........", "...#####...", "....###....", ".....#.....", "..........."}},
  };
  for (const Row& r : rows) {
    surface.Fill(RGB(255, 255, 255));
    r.paint();
    EXPECT_EQ(MapOf(r.block, legend), r.expected) << r.what;
  }
}

TEST_F(kxPainterTest, ButtonArrowsMoveWhenPressedAndEmbossWhenDisabled) {
  const PixelLegend legend{
      {'.', clLime}, {'#', clBtnText}, {'s', clBtnShadow}, {'h', clBtnHighlight}};
  // The block holds rows 4 to 7, and the arrow normally takes 4 to 6. A shift of 1 moves it one
  // right and one down, so the tip goes from column 5 to 6. Disabled draws two arrows, the
  // highlight moved by one and the shadow over it. The shadow hides the highlight except in row 7,
  // where columns 4 to 8 remain.
  struct Row {
    TPainter painter;
    TkxButtonState state;
    Map expected;
  } rows[] = {
      {Base(), kxbsNormal, {".....#.....", "....###....", "...#####...", "..........."}},
      {Base(), kxbsPressed, {".....#.....", "....###....", "...#####...", "..........."}},
      {&TShiftPainter::StaticClass(),
       kxbsPressed,
       {"...........", "......#....", ".....###...", "....#####.."}},
      {Base(), kxbsDisabled, {".....s.....", "....sss....", "...sssss...", "....hhhhh.."}},
  };
  for (const Row& r : rows) {
    surface.Fill(RGB(0, 255, 0));
    r.painter->PaintButtonArrow(canvas, TRect(0, 0, 11, 11), adUp, r.state);
    EXPECT_EQ(MapOf(TRect(0, 4, 11, 8), legend), r.expected) << r.state;
  }
}

// ---------------------------------------------------------------------------
// Expand buttons

TEST_F(kxPainterTest, ExpandButtonFrameFillAndSign) {
  const PixelLegend legend{{'.', clWhite}, {'r', clRed}, {'b', clBlue}, {'#', clBtnText}};
  // The frame is one pixel wide and the sign is centred: the bar covers columns 2 to 6 of row 4,
  // the upright rows 2 to 6 of column 4. Expanded leaves out the upright, which turns the plus
  // into a minus.
  struct Row {
    TColor fill;
    bool expanded;
    Map expected;
  } rows[] = {
      {clBlue,
       false,
       {"rrrrrrrrr", "rbbbbbbbr", "rbbb#bbbr", "rbbb#bbbr", "rb#####br", "rbbb#bbbr", "rbbb#bbbr",
        "rbbbbbbbr", "rrrrrrrrr"}},
      {clBlue,
       true,
       {"rrrrrrrrr", "rbbbbbbbr", "rbbbbbbbr", "rbbbbbbbr", "rb#####br", "rbbbbbbbr", "rbbbbbbbr",
        "rbbbbbbbr", "rrrrrrrrr"}},
      // clDefault leaves the inside as it was.
      {clDefault,
       false,
       {"rrrrrrrrr", "r.......r", "r...#...r", "r...#...r", "r.#####.r", "r...#...r", "r...#...r",
        "r.......r", "rrrrrrrrr"}},
  };
  for (const Row& r : rows) {
    surface.Fill(RGB(255, 255, 255));
    Base()->PaintExpandButton(canvas, TRect(0, 0, 9, 9), r.fill, clRed, r.expanded);
    EXPECT_EQ(MapOf(TRect(0, 0, 9, 9), legend), r.expected) << r.expanded;
  }
}

TEST_F(kxPainterTest, GroupExpandButtonDrawsTheDoubleChevron) {
  // Two chevrons of four rows each, stacked. Expanded they point up and start at row 3; collapsed
  // they point down and start at row 4. The difference between dots and f is for the reader, since
  // faceInside makes both the face colour before the comparison.
  const Map up{"...............", "...............", "...............", ".......#.......",
               "......###......", ".....##f##.....", "....##fff##....", ".......#.......",
               "......###......", ".....##f##.....", "....##fff##....", "...............",
               "...............", "...............", "..............."};
  const Map down{"...............", "...............", "...............", "...............",
                 "....##fff##....", ".....##f##.....", "......###......", ".......#.......",
                 "....##fff##....", ".....##f##.....", "......###......", ".......#.......",
                 "...............", "...............", "..............."};
  auto faceInside = [](Map m) {
    // The face is everywhere but on the chevrons.
    for (std::string& row : m)
      for (char& c : row)
        if (c != '#') c = 'f';
    return m;
  };
  // Disabled changes the ink to the shadow colour, without the second, highlighted copy that a
  // disabled button arrow gets.
  struct Row {
    TkxButtonState state;
    bool expanded;
    TColor ink;
    Map expected;
  } rows[] = {
      {kxbsNormal, true, clBtnText, faceInside(up)},
      {kxbsNormal, false, clBtnText, faceInside(down)},
      {kxbsDisabled, false, clBtnShadow, faceInside(down)},
  };
  for (const Row& r : rows) {
    surface.Fill(RGB(255, 255, 255));
    Base()->PaintGroupExpandButton(canvas, TRect(0, 0, 15, 15), r.state, r.expanded);
    EXPECT_EQ(MapOf(TRect(0, 0, 15, 15), {{'#', r.ink}, {'f', clBtnFace}}), r.expected)
        << r.state << r.expanded;
  }
}

// ---------------------------------------------------------------------------
// Check boxes

TEST_F(kxPainterTest, CheckBoxFillAndTick) {
  // The border width of 2 leaves a 9 x 9 field from (2, 2) to (10, 10), and the tick lies in
  // columns 3 to 9 and rows 3 to 9 of the box. The base draws no check frame, so the two outer
  // rings keep the colour of the ground.
  const Map tick{".............", ".............", "..fffffffff..", "..fffffff#f..",
                 "..ffffff##f..", "..f#fff###f..", "..f##f###ff..", "..f#####fff..",
                 "..ff###ffff..", "..fff#fffff..", "..fffffffff..", ".............",
                 "............."};
  auto unchecked = [](Map m) {
    for (std::string& row : m)
      for (char& c : row)
        if (c == '#') c = 'f';
    return m;
  };
  // The fill follows CheckBoxFillColor, the face when pressed or disabled. The mark of a disabled
  // box is in clGrayText, not in the shadow colour used for disabled arrows and captions.
  struct Row {
    TkxButtonState state;
    bool checked;
    TColor fill, mark;
    Map expected;
  } rows[] = {
      {kxbsNormal, true, clWindow, clBtnText, tick},
      {kxbsHot, true, clWindow, clBtnText, tick},
      {kxbsPressed, true, clBtnFace, clBtnText, tick},
      {kxbsDisabled, true, clBtnFace, clGrayText, tick},
      {kxbsNormal, false, clWindow, clBtnText, unchecked(tick)},
  };
  for (const Row& r : rows) {
    for (bool filter : {false, true}) {
      surface.Fill(RGB(0, 255, 255));
      if (filter)
        Base()->PaintFilterActivateButton(canvas, TRect(0, 0, 13, 13), r.checked, r.state);
      else
        Base()->PaintCheckBox(canvas, TRect(0, 0, 13, 13), r.checked, r.state);
      Map got = MapOf(TRect(0, 0, 13, 13), {{'.', clAqua}, {'#', r.mark}, {'f', r.fill}});
      EXPECT_EQ(got, r.expected) << r.state << r.checked << filter;
    }
  }
  // The frame gets the whole box, the glyph the box less the border width.
  surface.Fill(RGB(0, 255, 255));
  TFramePainter::StaticClass().PaintCheckBox(canvas, TRect(0, 0, 13, 13), false, kxbsNormal);
  // The log holds this one entry because the base painter used in the loop records nothing. With a
  // border width of 3 the pixel at (2, 2) is still ground and (3, 3) is the first one filled.
  EXPECT_EQ(Calls(), std::vector<std::string>{"CheckFrame(0,0,13,13)"});
  EXPECT_EQ(surface.At(2, 2), RGBOf(clAqua));
  EXPECT_EQ(surface.At(3, 3), RGBOf(clWindow));
}

// ---------------------------------------------------------------------------
// Close button

TEST_F(kxPainterTest, CloseButtonCross) {
  // The cross fills rows 3 to 9 and columns 4 to 11 of the 16 x 14 button, with strokes two pixels
  // wide that meet in row 6.
  const Map cross{"ffffffffffffffff", "ffffffffffffffff", "ffffffffffffffff", "ffff##ffff##ffff",
                  "fffff##ff##fffff", "ffffff####ffffff", "fffffff##fffffff", "ffffff####ffffff",
                  "fffff##ff##fffff", "ffff##ffff##ffff", "ffffffffffffffff", "ffffffffffffffff",
                  "ffffffffffffffff", "ffffffffffffffff"};
  // The pressed map is the cross moved one down and one right. The last row goes to the top, and
  // each row gets an f in front and loses its last letter; this works because the outer rows and
  // columns hold nothing but face colour. The move happens although PressedContentShift of the
  // base is 0.
  Map pressed = cross;
  pressed.insert(pressed.begin(), pressed.back());
  pressed.pop_back();
  for (std::string& row : pressed) row = "f" + row.substr(0, row.size() - 1);
  struct Row {
    TkxButtonState state;
    TColor ink;
    const Map& expected;
  } rows[] = {
      {kxbsNormal, clBtnText, cross},
      {kxbsDisabled, clBtnShadow, cross},
      {kxbsPressed, clBtnText, pressed},
  };
  for (const Row& r : rows) {
    surface.Fill(RGB(255, 255, 255));
    Base()->PaintCloseButton(canvas, TRect(0, 0, 16, 14), r.state);
    EXPECT_EQ(MapOf(TRect(0, 0, 16, 14), {{'#', r.ink}, {'f', clBtnFace}}), r.expected) << r.state;
  }
}

// ---------------------------------------------------------------------------
// Sort marks

TEST_F(kxPainterTest, SortMarksAreOutlineTrianglesInTwoColours) {
  // Right edge in C1 (#), left edge in C2 (r); the base line in C1 when
  // ascending, in C2 when descending.
  struct Row {
    // The maps show the rows of the mark alone, across the full width of 16. The 8 x 7 mark takes
    // columns 4 to 11, the 7 x 8 mark columns 5 to 11. The test passes black for C1 and red for
    // C2.
    TPainter painter;
    bool ascending;
    Map expected;
  } rows[] = {
      {&TSortPainter::StaticClass(),
       true,
       {".......r#.......", "......rr##......", "......r..#......", ".....rr..##.....",
        ".....r....#.....", "....rr....##....", "....r#######...."}},
      {&TSortPainter::StaticClass(),
       false,
       {"....rrrrrrrr....", "....rr....##....", ".....r....#.....", ".....rr..##.....",
        "......r..#......", "......rr##......", ".......r#......."}},
      {&TTallSortPainter::StaticClass(),
       true,
       {"........r.......", "........r.......", ".......r.#......", ".......r.#......",
        "......r...#.....", "......r...#.....", ".....r.....#....", ".....r######...."}},
      {&TTallSortPainter::StaticClass(),
       false,
       {".....rrrrrrr....", ".....r.....#....", "......r...#.....", "......r...#.....",
        ".......r.#......", ".......r.#......", "........r.......", "........r......."}},
  };
  for (const Row& r : rows) {
    surface.Fill(RGB(255, 255, 255));
    r.painter->DrawSortMark(canvas, TRect(0, 0, 16, 16), r.ascending, clBlack, clRed);
    const TSize size = r.painter->SortMarkDimensions();
    // Integer division rounds down: a height of 7 leaves 9, so the mark begins at row 4; a height
    // of 8 begins there too.
    const int top = (16 - size.cy) / 2;
    Map got = MapOf(TRect(0, 0, 16, 16), {{'.', clWhite}, {'#', clBlack}, {'r', clRed}});
    // Nothing outside the mark's rows.
    for (int y = 0; y < 16; ++y)
      if (y < top || y >= top + size.cy) {
        EXPECT_EQ(got[y], std::string(16, '.')) << y;
      }
    EXPECT_EQ(Map(got.begin() + top, got.begin() + top + size.cy), r.expected)
        << size.cx << "x" << size.cy << r.ascending;
  }
  // The base painter's mark has no size and draws nothing.
  surface.Fill(RGB(255, 255, 255));
  Base()->PaintSortMark(canvas, TRect(0, 0, 16, 16), true);
  EXPECT_EQ(MapOf(TRect(0, 0, 16, 16), {{'.', clWhite}}), Map(16, std::string(16, '.')));
}

// ---------------------------------------------------------------------------
// Buttons and text

TEST_F(kxPainterTest, ButtonWithoutCaptionDrawsOnlyBorderAndFace) {
  const PixelLegend legend{{'.', clWhite}, {'r', clRed}, {'f', clBtnFace}, {'y', clYellow}};
  TPainter frame = &TFramePainter::StaticClass();
  const Map bordered{"rrrrrrrr", "rrrrrrrr", "rrffffrr", "rrffffrr", "rrrrrrrr", "rrrrrrrr"};
  surface.Fill(RGB(255, 255, 255));
  // The flag asks for the border, and clDefault twice leaves the text and face colours to the
  // painter. With no caption passed, no text output may be recorded.
  frame->PaintButton(canvas, TRect(0, 0, 8, 6), clDefault, clDefault, true, kxbsNormal);
  EXPECT_EQ(MapOf(TRect(0, 0, 8, 6), legend), bordered);
  EXPECT_TRUE(canvas->Outputs.empty());
  // The same through the empty button and the button face.
  surface.Fill(RGB(255, 255, 255));
  frame->PaintEmptyButton(canvas, TRect(0, 0, 8, 6), clBlue, 0, 2, kxbsNormal);
  EXPECT_EQ(MapOf(TRect(0, 0, 8, 6), legend), bordered);
  surface.Fill(RGB(255, 255, 255));
  frame->PaintButtonFace(canvas, TRect(0, 0, 8, 6), kxbsNormal);
  EXPECT_EQ(MapOf(TRect(0, 0, 8, 6), legend), bordered);
  // Without the border flag the face covers it all; clDefault is the face of the state.
  surface.Fill(RGB(255, 255, 255));
  frame->PaintButton(canvas, TRect(0, 0, 8, 6), clDefault, clDefault, false, kxbsHot);
  EXPECT_EQ(MapOf(TRect(0, 0, 8, 6), legend), Map(6, "yyyyyyyy"));
  // A colour given wins.
  frame->PaintButton(canvas, TRect(0, 0, 8, 6), clDefault, clBlue, false, kxbsHot);
  EXPECT_EQ(surface.At(3, 3), RGBOf(clBlue));
  EXPECT_TRUE(canvas->Outputs.empty());
  // Drawing must leave the brush solid, or later fills on the same canvas would come out empty.
  EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
  // Arrow buttons: the face with its border, or only the fill.
  surface.Fill(RGB(255, 255, 255));
  // The corner pixel tells the two apart: it belongs to the red border when the flag is set and to
  // the face when it is not.
  frame->PaintArrowButton(canvas, TRect(0, 0, 11, 11), true, adUp, kxbsNormal);
  EXPECT_EQ(surface.At(0, 0), RGBOf(clRed));
  surface.Fill(RGB(255, 255, 255));
  frame->PaintArrowButton(canvas, TRect(0, 0, 11, 11), false, adUp, kxbsNormal);
  EXPECT_EQ(surface.At(0, 0), RGBOf(clBtnFace));
}

TEST_F(kxPainterTest, ButtonCaptionRectangle) {
  TFont* font = Create<TFont>();
  font->SetHeight(-11);
  canvas->SetFont(font);
  // The font is freed while the canvas still has drawing to do, so the canvas must not depend on
  // this object after SetFont.
  font->Free();
  // The caption rectangle is the button less its border, with two corrections. An odd height loses
  // its last row, and a height then below 18 moves the top up by one. So 15 becomes -1 to 14, 16
  // becomes -1 to 16, 19 becomes 0 to 18, and 20 stays 0 to 20. A border of 2 leaves 20 of 24
  // rows, which need no correction. Pressed adds the painter's shift to the four sides.
  struct Row {
    const char* what;
    TPainter painter;
    TRect r;
    TkxButtonState state;
    TRect text;
  } rows[] = {
      {"odd, low", Base(), TRect(0, 0, 40, 15), kxbsNormal, TRect(0, -1, 40, 14)},
      {"even, low", Base(), TRect(0, 0, 40, 16), kxbsNormal, TRect(0, -1, 40, 16)},
      {"odd, 18 left", Base(), TRect(0, 0, 40, 19), kxbsNormal, TRect(0, 0, 40, 18)},
      {"even, high", Base(), TRect(0, 0, 40, 20), kxbsNormal, TRect(0, 0, 40, 20)},
      {"pressed, no shift", Base(), TRect(0, 0, 40, 20), kxbsPressed, TRect(0, 0, 40, 20)},
      {"pressed, shift", &TShiftPainter::StaticClass(), TRect(0, 0, 40, 20), kxbsPressed,
       TRect(1, 1, 41, 21)},
      {"border of 2", &TFramePainter::StaticClass(), TRect(0, 0, 40, 24), kxbsNormal,
       TRect(2, 2, 38, 22)},
  };
  for (const Row& r : rows) {
    canvas->Outputs.clear();
    r.painter->PaintButton(canvas, r.r, clDefault, clDefault, true, r.state, "&Go");
    ASSERT_EQ(canvas->Outputs.size(), 1u) << r.what;
    EXPECT_EQ(canvas->Outputs[0].R, r.text) << r.what;
    // DT_NOCLIP is masked out, so the test holds with or without it; the other flags have to match
    // exactly.
    EXPECT_EQ(canvas->Outputs[0].Format & ~UINT(DT_NOCLIP),
              UINT(DT_CENTER | DT_VCENTER | DT_SINGLELINE))
        << r.what;
    EXPECT_EQ(canvas->Outputs[0].FontColor, clBtnText) << r.what;
    // The ampersand is passed on as it is. DrawText turns it into the underline, as DT_NOPREFIX is
    // not among the flags.
    EXPECT_EQ(canvas->Outputs[0].Text, "&Go");
  }
  EXPECT_EQ(canvas->Brush()->Style(), bsSolid);

  // Disabled: embossed, the highlight one pixel down and right under the shadow.
  canvas->Outputs.clear();
  Base()->PaintButton(canvas, TRect(0, 0, 40, 20), clDefault, clDefault, true, kxbsDisabled, "Go");
  ASSERT_EQ(canvas->Outputs.size(), 2u);
  // Each copy is one pixel smaller than the button in both directions, so the pair together fills
  // the 40 x 20 rectangle without leaving it. The order matters: the highlight is first and the
  // shadow covers it.
  EXPECT_EQ(canvas->Outputs[0].R, TRect(1, 1, 40, 20));
  EXPECT_EQ(canvas->Outputs[0].FontColor, clBtnHighlight);
  EXPECT_EQ(canvas->Outputs[1].R, TRect(0, 0, 39, 19));
  EXPECT_EQ(canvas->Outputs[1].FontColor, clBtnShadow);

  // A text colour given is the caption's.
  canvas->Outputs.clear();
  Base()->PaintButton(canvas, TRect(0, 0, 40, 20), clRed, clDefault, true, kxbsNormal, "Go");
  ASSERT_EQ(canvas->Outputs.size(), 1u);
  EXPECT_EQ(canvas->Outputs[0].FontColor, clRed);
  // The recorded outputs show what was asked for; a red pixel shows that the text reached the
  // bitmap. One is enough, since the shapes of the letters depend on the font.
  bool red = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) red |= surface.At(x, y) == RGBOf(clRed);
  EXPECT_TRUE(red) << "the caption was not drawn";
}

// A handler for the custom draw event that notes the canvas and the data pointer of each call and
// returns the answer set by the test. It draws nothing, so after a true answer the ground filled
// in by the test stays visible.
class TCustomDraw : public TObject {
 public:
  bool answer = false;
  std::vector<std::pair<TkxCanvas*, void*>> calls;
  bool Draw(TkxCanvas* ACanvas, void* AData) {
    calls.push_back({ACanvas, AData});
    return answer;
  }
};

TEST_F(kxPainterTest, TextContentCustomDrawSuppressesOnlyTheBackground) {
  TCustomDraw* handler = Create<TCustomDraw>();
  TFont* font = Create<TFont>();
  font->SetHeight(-13);
  int data = 0;
  struct Row {
    const char* what;
    bool assigned, answer;
    bool background;
  } rows[] = {
      {"no callback", false, false, true},
      {"callback answering false", true, false, true},
      {"callback answering true", true, true, false},
  };
  for (const Row& r : rows) {
    surface.Fill(RGB(255, 255, 255));
    canvas->Outputs.clear();
    handler->calls.clear();
    handler->answer = r.answer;
    TkxCustomDrawEvent event;
    if (r.assigned) event = TkxCustomDrawEvent(handler, &TCustomDraw::Draw);
    Base()->PaintTextContent(canvas, TRect(0, 0, 40, 20), TRect(2, 2, 38, 18), clBlue, clRed, font,
                             "Wx", {taCenter, vaCenter, false, false}, event, &data);
    // Both corners lie outside the text rectangle, so their colour depends on the background
    // alone. A true answer keeps the fill away and leaves them white.
    EXPECT_EQ(surface.At(0, 0) == RGBOf(clBlue), r.background) << r.what;
    EXPECT_EQ(surface.At(39, 19) == RGBOf(clBlue), r.background) << r.what;
    ASSERT_EQ(canvas->Outputs.size(), 1u) << r.what;
    EXPECT_EQ(canvas->Outputs[0].FontColor, clRed) << r.what;
    bool red = false;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) red |= surface.At(x, y) == RGBOf(clRed);
    EXPECT_TRUE(red) << r.what << ": the text was not drawn";
    if (r.assigned) {
      ASSERT_EQ(handler->calls.size(), 1u);
      EXPECT_EQ(handler->calls[0].first, canvas);
      EXPECT_EQ(handler->calls[0].second, &data);
    }
  }
  // Without text only the background.
  canvas->Outputs.clear();
  Base()->PaintTextContent(canvas, TRect(0, 0, 40, 20), TRect(0, 0, 40, 20), clLime, clRed, font,
                           "", {});
  EXPECT_TRUE(canvas->Outputs.empty());
  EXPECT_EQ(surface.At(20, 10), RGBOf(clLime));
  font->Free();
  handler->Free();
}

TEST(kxPainterText, AlignmentFlags) {
  // The first two members of the alignment give one horizontal and one vertical flag. The third
  // exchanges kxSingleLine for kxWordBreak, and the fourth adds kxShowEndEllipsis.
  struct Row {
    TkxTextAlignment a;
    int flags;
  } rows[] = {
      {{taLeftJustify, vaTop, false, false}, kxAlignLeft | kxAlignTop | kxSingleLine},
      {{taRightJustify, vaBottom, false, false}, kxAlignRight | kxAlignBottom | kxSingleLine},
      {{taCenter, vaCenter, false, false}, kxAlignHorzCenter | kxAlignVertCenter | kxSingleLine},
      {{taLeftJustify, vaTop, true, false}, kxAlignLeft | kxAlignTop | kxWordBreak},
      {{taCenter, vaTop, false, true},
       kxAlignHorzCenter | kxAlignTop | kxSingleLine | kxShowEndEllipsis},
  };
  for (const Row& r : rows) EXPECT_EQ(TextAlignmentFlags(r.a), r.flags);
}

// ---------------------------------------------------------------------------
// Header and footer cells

TEST_F(kxPainterTest, HeaderCellBorderThenContentInsideTheEdges) {
  TFont* font = Create<TFont>();
  surface.Fill(RGB(255, 255, 255));
  TPainter frame = &TFramePainter::StaticClass();
  // Neighbours are left, borders are left and bottom. The fill leaves out the edges of the borders
  // alone: column 0 and row 9 stay white, while the top row and the right column are filled.
  // TFramePainter logs its header border without drawing it, which is why those edges show the
  // ground.
  frame->PaintHeaderCell(canvas, TRect(0, 0, 20, 10), TRect(3, 1, 17, 9), {bLeft}, {bLeft, bBottom},
                         kxbsNormal, {}, "H", font, clRed, clBlue);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"HeaderCell(0,0,20,10)H", "HeaderBorder(0,0,20,10)L/LB"}));
  // Filled inside the edges of the borders given; the text in its own rectangle.
  Map got = MapOf(TRect(0, 0, 20, 10), {{'.', clWhite}, {'b', clBlue}, {'r', clRed}});
  EXPECT_EQ(got[0].substr(0, 3), ".bb");
  EXPECT_EQ(got[9], std::string(20, '.'));
  EXPECT_EQ(got[8][19], 'b');
  ASSERT_EQ(canvas->Outputs.size(), 1u);
  EXPECT_EQ(canvas->Outputs[0].FontColor, clRed);

  // The framed cell is the plain cell in the base.
  Calls().clear();
  frame->PaintFramedHeaderCell(canvas, TRect(0, 0, 20, 10), TRect(0, 0, 20, 10), {}, {}, kxbsNormal,
                               {}, "F", font, clRed, clBlue);
  EXPECT_EQ(Calls().front(), "HeaderCell(0,0,20,10)F");
  font->Free();

  // The pressed overlay inverts.
  surface.Fill(RGB(255, 255, 255));
  Base()->PaintHeaderPressedOverlay(canvas, TRect(2, 2, 5, 5));
  // Inverting white gives black. The pixel at (5, 5) is past the right and bottom sides and keeps
  // its colour.
  EXPECT_EQ(surface.At(3, 3), RGB(0, 0, 0));
  EXPECT_EQ(surface.At(5, 5), RGB(255, 255, 255));
}

TEST_F(kxPainterTest, FooterCellAndSeparator) {
  surface.Fill(RGB(255, 255, 255));
  TPainter frame = &TFramePainter::StaticClass();
  // No font is passed, and the text is still expected. The fill runs from (1, 1) to (28, 10), the
  // 30 x 12 cell less the footer border of 1; the border itself is just logged, so (0, 0) and (29,
  // 11) stay white.
  frame->PaintFooterCell(canvas, TRect(0, 0, 30, 12), {}, "Sum", nullptr, clRed, clBlue);
  EXPECT_EQ(Calls(), std::vector<std::string>{"FooterCellBorder(0,0,30,12)"});
  EXPECT_EQ(surface.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(surface.At(1, 1), RGBOf(clBlue));
  EXPECT_EQ(surface.At(28, 10), RGBOf(clBlue));
  EXPECT_EQ(surface.At(29, 11), RGB(255, 255, 255));
  ASSERT_EQ(canvas->Outputs.size(), 1u);
  EXPECT_EQ(canvas->Outputs[0].Text, "Sum");

  Base()->PaintFooterSeparator(canvas, TRect(0, 20, 30, 21));
  // The block takes one row above and one below the separator, so a line that is too thick or in
  // the wrong row is noticed.
  EXPECT_EQ(MapOf(TRect(0, 19, 30, 22), {{'.', clWhite}, {'s', clBtnShadow}}),
            (Map{std::string(30, '.'), std::string(30, 's'), std::string(30, '.')}));

  // PaintBorderRect is PaintBorder.
  frame->PaintBorderRect(canvas, TRect(1, 2, 3, 4));
  EXPECT_EQ(Calls().back(), "Border(1,2,3,4)");
}

TEST_F(kxPainterTest, OperationsThatDrawNothingInTheBase) {
  TPainter p = Base();
  const TRect r(2, 2, 30, 30);
  // The lambdas have no names, so a failure is reported by position in this list, counted from 0.
  // The whole surface is compared each time, and a stray pixel outside r fails as well.
  std::function<void()> ops[] = {
      [&] { p->PaintBorder(canvas, r); },
      [&] { p->PaintBorderRect(canvas, r); },
      [&] { p->PaintButtonBorder(canvas, r, kxbsPressed); },
      [&] { p->PaintButtonFrame(canvas, r, true, true); },
      [&] { p->PaintExpandGlyph(canvas, r, clRed, true); },
      [&] { p->PaintCheckFrame(canvas, r, kxbsNormal); },
      [&] { p->PaintHeaderBorder(canvas, r, {}, kxAllBorders); },
      [&] { p->PaintSortMark(canvas, r, false); },
      [&] { p->PaintFooterBorder(canvas, r); },
      [&] { p->PaintFooterCellBorder(canvas, r); },
      [&] { p->PaintFilterDropDownButton(canvas, r, true, kxbsHot); },
      [&] { p->PaintTab(canvas, r, "Tab", nullptr, clRed, false, kxAllBorders, kxbsNormal); },
      [&] { p->PaintTabFrame(canvas, r, true, kxAllBorders, 1); },
      [&] { p->PaintTabArea(canvas, r, false, kxAllBorders); },
      [&] { p->PaintScrollBarPart(canvas, true, kxbsPressed, sbpPageUp, r); },
  };
  int i = 0;
  for (auto& op : ops) {
    surface.Fill(RGB(255, 255, 255));
    op();
    EXPECT_EQ(MapOf(TRect(0, 0, 40, 40), {{'.', clWhite}}), Map(40, std::string(40, '.'))) << i;
    ++i;
  }
}

// ---------------------------------------------------------------------------
// Header glyphs

TEST_F(kxPainterTest, HeaderGlyphButtonsDrawImageNMinusOneCentred) {
  ASSERT_NE(HeaderGlyphImageList(), nullptr);
  // The glyph maps below have five entries of 9 x 9 and are read by index, so another count or
  // size stops the test here.
  ASSERT_EQ(HeaderGlyphImageList()->Count(), 5);
  ASSERT_EQ(HeaderGlyphImageList()->Width(), 9);
  ASSERT_EQ(HeaderGlyphImageList()->Height(), 9);
  const Map glyphs[] = {
      // arrow
      {".........", "..#......", "..##.....", "..###....", "..####...", "..###....", "..##.....",
       "..#......", "........."},
      // edit
      {".###.###.", "....#....", "....#....", "....#....", "....#....", "....#....", "....#....",
       "....#....", ".###.###."},
      // insert
      {".........", "....#....", ".#..#..#.", "..#.#.#..", "...###...", "..#.#.#..", ".#..#..#.",
       "....#....", "........."},
      // multi-dot
      {".........", ".........", "...###...", "..#####..", "..#####..", "..#####..", "...###...",
       ".........", "........."},
      // multi-arrow
      {".........", ".#.......", ".##......", ".###..###", ".####.###", ".###..###", ".##......",
       ".#.......", "........."},
  };
  const PixelLegend legend{{'.', clBtnFace}, {'#', clBlack}};
  // The valid indices run from 1 to 5, and 0 and 6 lie just outside. For these two the cell is
  // drawn without a glyph. In the base the framed button and the plain one give the same picture.
  for (bool framed : {false, true})
    for (int index = 0; index <= 6; ++index) {
      surface.Fill(RGB(255, 255, 255));
      // 13 x 15: the 9 x 9 glyph at (2, 3).
      if (framed)
        Base()->PaintFramedHeaderGlyphButton(canvas, TRect(0, 0, 13, 15), kxbsNormal, index);
      else
        Base()->PaintHeaderGlyphButton(canvas, TRect(0, 0, 13, 15), kxbsNormal, index);
      // The expected picture starts as 15 rows of 13 face pixels, and the glyph is written into
      // it: (13 - 9) / 2 = 2 columns in and (15 - 9) / 2 = 3 rows down, with index 1 taking the
      // first map.
      Map expected(15, std::string(13, '.'));
      if (index >= 1 && index <= 5)
        for (int y = 0; y < 9; ++y) expected[3 + y].replace(2, 9, glyphs[index - 1][y]);
      EXPECT_EQ(MapOf(TRect(0, 0, 13, 15), legend), expected) << index << framed;
    }
  // The cell of the plain button has neighbours above and below; the
  // framed one has all four borders.
  TFramePainter::StaticClass().PaintHeaderGlyphButton(canvas, TRect(0, 0, 13, 15), kxbsNormal, 1);
  // The plain button asks HeaderEdgeSet with top and bottom as neighbours and uses the answer for
  // its borders, so the LR of the test painter comes back after the slash. The framed button does
  // not ask and passes no neighbours.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"EdgeSetTB", "HeaderCell(0,0,13,15)",
                                               "HeaderBorder(0,0,13,15)TB/LR"}));
  Calls().clear();
  TFramePainter::StaticClass().PaintFramedHeaderGlyphButton(canvas, TRect(0, 0, 13, 15), kxbsNormal,
                                                            1);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"HeaderCell(0,0,13,15)", "HeaderBorder(0,0,13,15)/LTRB"}));
}

// The glyph button's background: clDefault keeps the header colour it drew
// before it took a colour and a handler; another colour fills the cell in
// that colour; a handler that answers done leaves the background to itself.
TEST_F(kxPainterTest, HeaderGlyphButtonTakesItsColourAndBackgroundHandler) {
  const TRect R(0, 0, 13, 15);
  const PixelLegend legend{{'.', clBtnFace}, {'r', clRed}, {'w', clWhite}, {'#', clBlack}};
  surface.Fill(RGB(255, 255, 255));
  // The picture without the three last arguments is the reference. Passing clDefault, an empty
  // event and no data must give the same one.
  Base()->PaintHeaderGlyphButton(canvas, R, kxbsNormal, 1);
  const Map before = MapOf(R, legend);
  surface.Fill(RGB(255, 255, 255));
  Base()->PaintHeaderGlyphButton(canvas, R, kxbsNormal, 1, clDefault, {}, nullptr);
  EXPECT_EQ(MapOf(R, legend), before);
  // The result is a copy of the reference with one letter exchanged. Replacing the dot recolours
  // the background and leaves the marks of the glyph as they are.
  auto recoloured = [&](char AFrom, char ATo) {
    Map m = before;
    for (std::string& row : m)
      for (char& c : row)
        if (c == AFrom) c = ATo;
    return m;
  };
  TCustomDraw* handler = Create<TCustomDraw>();
  int data = 0;
  // With the handler answering done the cell keeps the white the test filled in, since neither the
  // painter nor the handler draws a background. Answering false leads to the same red as having no
  // handler.
  struct Row {
    const char* what;
    bool assigned, answer;
    char background;
  } rows[] = {
      {"own colour", false, false, 'r'},
      {"handler answering false", true, false, 'r'},
      {"handler answering done", true, true, 'w'},
  };
  for (const Row& r : rows) {
    surface.Fill(RGB(255, 255, 255));
    handler->calls.clear();
    handler->answer = r.answer;
    TkxCustomDrawEvent event;
    if (r.assigned) event = TkxCustomDrawEvent(handler, &TCustomDraw::Draw);
    Base()->PaintHeaderGlyphButton(canvas, R, kxbsNormal, 1, clRed, event, &data);
    // The glyph stays, only the background changes.
    EXPECT_EQ(MapOf(R, legend), recoloured('.', r.background)) << r.what;
    ASSERT_EQ(handler->calls.size(), r.assigned ? 1u : 0u) << r.what;
    if (r.assigned) {
      EXPECT_EQ(handler->calls[0].first, canvas);
      EXPECT_EQ(handler->calls[0].second, &data);
    }
  }
  handler->Free();
}

// ---------------------------------------------------------------------------
// Page patterns

TEST(kxPainterResources, PagePatternsAreCheckerboards) {
  PainterUnits units;
  // The colour named same belongs where x + y is even, beginning with the pixel at (0, 0), and
  // differ where it is odd.
  struct Row {
    bool pressed;
    TColor differ, same;
  } rows[] = {{false, clBtnHighlight, clBtnFace}, {true, cl3DDkShadow, clBlack}};
  for (const Row& r : rows) {
    TBitmap* pattern = PagePattern(r.pressed);
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(pattern->Width(), 8);
    ASSERT_EQ(pattern->Height(), 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(ColorToRGB(pattern->Canvas()->Pixels(x, y)),
                  ColorToRGB((x + y) % 2 ? r.differ : r.same))
            << r.pressed << " " << x << "," << y;
  }
  EXPECT_NE(PagePattern(false), PagePattern(true));
  // Rebuilding repaints the same bitmaps.
  TBitmap* normal = PagePattern(false);
  // A single pixel is spoiled to see the repaint: (0, 0) is an even place, so it has to return to
  // the button face. The pointer has to stay the same, as holders of the bitmap would otherwise be
  // left with an old one.
  normal->Canvas()->SetPixels(0, 0, clRed);
  RebuildPagePatterns();
  EXPECT_EQ(PagePattern(false), normal);
  EXPECT_EQ(ColorToRGB(normal->Canvas()->Pixels(0, 0)), ColorToRGB(clBtnFace));
}

TEST(kxPainterResources, StartUpAndShutDown) {
  {
    // The inner block ends the lifetime of the units, and the checks after it see the state once
    // they are shut down.
    PainterUnits units;
    EXPECT_NE(HeaderGlyphImageList(), nullptr);
    // The primary palette notifier keeps the shared listener.
    ASSERT_NE(SystemPaletteChangedListener(), nullptr);
    EXPECT_EQ(SystemPaletteChangedListener()->UseCount(), 1);
  }
  EXPECT_EQ(HeaderGlyphImageList(), nullptr);
  EXPECT_EQ(SystemPaletteChangedListener(), nullptr);
  // Without the glyphs a glyph button draws only its cell.
  DibSurface surface(13, 15);
  TkxCanvas* canvas = Create<TkxCanvas>(&surface.canvas);
  // The drawing code has to cope with a null image list here: the header cell is filled and the
  // glyph is left out.
  Base()->PaintHeaderGlyphButton(canvas, TRect(0, 0, 13, 15), kxbsNormal, 1);
  EXPECT_EQ(PixelMap(surface, TRect(0, 0, 13, 15), {{'.', clBtnFace}}),
            Map(15, std::string(13, '.')));
  canvas->Free();
}

}  // namespace
