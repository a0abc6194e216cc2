// The standard, flat, ultra-flat and themed painters with themes switched
// off: their values side by side, and what the classic painters draw,
// checked pixel by pixel on memory bitmaps.
#include "kxStandardPainters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeThemes.h"
#include "PainterFixture.h"
#include "kxWinXPPainter.h"

namespace style_painter_tests {

using Map = std::vector<std::string>;
using TPainter = TkxCustomLookAndFeelPainterClass;

// A painter is handled as a pointer to its class object, and its methods are called on that
// without creating an instance. Repeated calls return the same address, which lets
// ExpandGlyphSignsAndClip compare p == Standard().
TPainter Standard() { return &TkxStandardLookAndFeelPainter::StaticClass(); }
TPainter Flat() { return &TkxFlatLookAndFeelPainter::StaticClass(); }
TPainter UltraFlat() { return &TkxUltraFlatLookAndFeelPainter::StaticClass(); }
TPainter Themed() { return &TkxWinXPLookAndFeelPainter::StaticClass(); }
// The same class object under its own type, for members such as StateBorderColor that the tests
// reach only through this type.
const TkxUltraFlatLookAndFeelPainterMeta& UltraFlatMeta() {
  return TkxUltraFlatLookAndFeelPainter::StaticClass();
}

// The order fixes how the strings from PerState read. "3 2 2 2 2" means 3 for the default state
// and 2 for normal, hot, pressed and disabled; reordering this array would invalidate the expected
// texts in the tables.
const TkxButtonState kStates[] = {kxbsDefault, kxbsNormal, kxbsHot, kxbsPressed, kxbsDisabled};

std::string Str(TkxBorders B) {
  std::string s;
  // The letters come out in the fixed order left, top, right, bottom, however the set was built,
  // so sets compare as text. An empty set gives an empty string.
  for (auto [side, letter] : {std::pair{bLeft, 'L'}, {bTop, 'T'}, {bRight, 'R'}, {bBottom, 'B'}})
    if (B.Contains(side)) s += letter;
  return s;
}

std::string Str(TSize S) { return std::to_string(S.cx) + "x" + std::to_string(S.cy); }

std::string Str(const TRect& R) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
         std::to_string(R.Right) + "," + std::to_string(R.Bottom) + ")";
}

// System colours by name; the blends by their role.
std::string ColorName(TColor C) {
  static const std::pair<TColor, const char*> kNames[] = {
      {clBtnFace, "face"},         {clBtnText, "text"},        {clBtnShadow, "shadow"},
      {clHighlightText, "hltext"}, {clHighlight, "highlight"},
  };
  // The blends are asked for before the names. If a colour scheme makes a blend equal to a listed
  // system colour, the result is still the role name.
  if (C == HotHighlightColor()) return "hot";
  if (C == PressedHighlightColor()) return "pressedblend";
  for (auto [color, name] : kNames)
    if (C == color) return name;
  // A colour outside the table appears as its number, so a mismatch remains readable in the
  // failure message.
  return std::to_string(C);
}

// Per state, space-separated.
std::string PerState(const std::function<std::string(TkxButtonState)>& F) {
  std::string s;
  // The separator goes in front of each entry but the first, so there is no trailing space. The
  // expected texts have to match that exactly.
  for (TkxButtonState state : kStates) s += (s.empty() ? "" : " ") + F(state);
  return s;
}

// The painter unit's resources and a theme table of its own, switched off.
class kxStylePainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Themes are switched off before anything is painted, so the themed painter takes its fallback
    // values and drawing, which the tests compare with those of the classic painters.
    themes.SetActive(false);
    canvas = Create<TkxCanvas>(&surface.canvas);
  }
  // The canvas is created on top of the surface's own canvas and is freed here, while the surface
  // still exists; the fixture's members are destroyed only after TearDown.
  void TearDown() override { canvas->Free(); }

  // The legend is taken by value because the background entry '.' is added to it. Shared constant
  // legends such as kClassicLegend are left unchanged. In the resulting map each string is a row
  // from the top and each letter a pixel from the left.
  Map MapOf(const TRect& Block, PixelLegend Legend) {
    Legend.insert(Legend.begin(), {'.', kBackground});
    return PixelMap(surface, Block, Legend);
  }
  // A fresh background and no clip region (expand glyphs exclude themselves).
  void Clear() {
    surface.Fill(RGBOf(kBackground));
    // A null region removes the clipping altogether. Without this, the area an expand glyph has
    // excluded would stay closed to the next case, and its pixels would remain background.
    SelectClipRgn(surface.DC(), nullptr);
  }

  // Has to be the same colour as the one the surface is created with below: the first case of a
  // test may paint without calling Clear, and its untouched pixels must still map to '.'.
  static constexpr TColor kBackground = static_cast<TColor>(RGB(200, 0, 200));
  PainterUnits units;
  FakeThemes themes;
  DibSurface surface{40, 40, RGB(200, 0, 200)};
  TkxCanvas* canvas = nullptr;
};

// ---------------------------------------------------------------------------
// Values

TEST_F(kxStylePainterTest, ValuesOfTheFourPainters) {
  // Each row turns one property into a text for a given painter, which lets numbers, sizes,
  // colours and sets share a single table. A new property needs one more row with four texts.
  struct Row {
    const char* what;
    std::function<std::string(TPainter)> value;
    const char* expected[4];  // standard, flat, ultra-flat, themed
  } rows[] = {
      {"PainterKind",
       [](TPainter p) { return std::to_string(p->PainterKind()); },
       {"1", "0", "2", "3"}},
      {"BorderWidth",
       [](TPainter p) { return std::to_string(p->BorderWidth()); },
       {"2", "1", "1", "2"}},
      {"ButtonBorderWidth",
       [](TPainter p) {
         // The default state is one pixel wider than the others in all four painters, which is the
         // extra frame that PushButtonBorders and UltraFlatButtonFrames then find in the pixels.
         return PerState([p](TkxButtonState s) { return std::to_string(p->ButtonBorderWidth(s)); });
       },
       {"3 2 2 2 2", "2 1 1 1 1", "2 1 1 1 1", "3 2 2 2 2"}},
      {"ButtonContentOffset",
       [](TPainter p) { return std::to_string(p->ButtonContentOffset()); },
       {"1", "1", "2", "2"}},
      {"PressedContentShift",
       [](TPainter p) { return std::to_string(p->PressedContentShift()); },
       {"1", "1", "0", "0"}},
      {"ButtonTextColor",
       [](TPainter p) {
         return PerState([p](TkxButtonState s) { return ColorName(p->ButtonTextColor(s)); });
       },
       {"text text text text shadow", "text text text text shadow", "text text text hltext shadow",
        "text text text text shadow"}},
      {"ButtonFaceColor",
       [](TPainter p) {
         return PerState([p](TkxButtonState s) { return ColorName(p->ButtonFaceColor(s)); });
       },
       {"face face face face face", "face face face face face", "face face hot pressedblend face",
        "face face face face face"}},
      {"ButtonGlyphState",
       [](TPainter p) {
         // The ultra-flat painter answers 1 for each state while the others count from 0 to 4. It
         // signals the state by frame and face colours, not by a different glyph.
         return PerState([p](TkxButtonState s) { return std::to_string(p->ButtonGlyphState(s)); });
       },
       {"0 1 2 3 4", "0 1 2 3 4", "1 1 1 1 1", "0 1 2 3 4"}},
      {"HotTrackEnabled",
       [](TPainter p) { return std::to_string(p->HotTrackEnabled()); },
       {"0", "0", "1", "1"}},
      {"ExpandButtonSize",
       [](TPainter p) { return std::to_string(p->ExpandButtonSize()); },
       {"12", "11", "11", "12"}},
      {"GroupExpandButtonSize",
       [](TPainter p) { return std::to_string(p->GroupExpandButtonSize()); },
       {"15", "15", "15", "15"}},
      {"SmallExpandButtonSize",
       [](TPainter p) { return std::to_string(p->SmallExpandButtonSize()); },
       {"9", "9", "9", "9"}},
      {"CheckBorderWidth",
       [](TPainter p) { return std::to_string(p->CheckBorderWidth()); },
       {"2", "2", "2", "2"}},
      {"CheckBoxSize",
       [](TPainter p) { return Str(p->CheckBoxSize()); },
       {"13x13", "13x13", "13x13", "13x13"}},
      {"HeaderEdgeSet with none, left, top, all neighbours",
       [](TPainter p) {
         // Four neighbour sets are joined, each followed by a space, so the expected texts end in
         // one. Only the ultra-flat painter drops an edge where a neighbour adjoins: with a
         // neighbour on the left, "LTRB" becomes "TRB", and with all four only "RB" remains.
         std::string s;
         for (TkxBorders n : {TkxBorders{}, TkxBorders{bLeft}, TkxBorders{bTop}, kxAllBorders})
           s += Str(p->HeaderEdgeSet(n)) + " ";
         return s;
       },
       {"LTRB LTRB LTRB LTRB ", "LTRB LTRB LTRB LTRB ", "LTRB TRB LRB RB ",
        "LTRB LTRB LTRB LTRB "}},
      {"HeaderEdgeWidth",
       [](TPainter p) { return std::to_string(p->HeaderEdgeWidth()); },
       {"1", "1", "1", "1"}},
      {"HeaderDrawItemsFirst",
       [](TPainter p) { return std::to_string(p->HeaderDrawItemsFirst()); },
       {"1", "1", "1", "0"}},
      {"IsHeaderHotTrack",
       [](TPainter p) { return std::to_string(p->IsHeaderHotTrack()); },
       {"0", "0", "0", "1"}},
      {"SortMarkDimensions",
       [](TPainter p) { return Str(p->SortMarkDimensions()); },
       {"8x7", "8x7", "7x8", "7x8"}},
      {"FooterCellBorderSides",
       [](TPainter p) { return Str(p->FooterCellBorderSides()); },
       {"LTRB", "LTRB", "RB", "LTRB"}},
      {"FooterBorderWidth and FooterCellBorderWidth",
       [](TPainter p) {
         // Two one-digit widths are joined without a separator: "11" means 1 and 1.
         return std::to_string(p->FooterBorderWidth()) + std::to_string(p->FooterCellBorderWidth());
       },
       {"11", "11", "11", "11"}},
      {"FooterCellSpacing",
       [](TPainter p) { return std::to_string(p->FooterCellSpacing()); },
       {"1", "1", "2", "1"}},
      {"FooterDrawItemsFirst",
       [](TPainter p) { return std::to_string(p->FooterDrawItemsFirst()); },
       {"1", "1", "1", "0"}},
      {"CloseButtonSize",
       [](TPainter p) { return Str(p->CloseButtonSize()); },
       {"16x14", "16x14", "16x15", "16x14"}},
      {"TabFrameOffset, TabAreaOffset, TabFrameWidth (horizontal, vertical)",
       [](TPainter p) {
         // Horizontal comes first, then vertical. In "001" the digits are the frame offset 0, the
         // area offset 0 and the frame width 1.
         std::string s;
         for (bool v : {false, true})
           s += std::to_string(p->TabFrameOffset(v)) + std::to_string(p->TabAreaOffset(v)) +
                std::to_string(p->TabFrameWidth(v)) + " ";
         return s;
       },
       {"001 001 ", "001 001 ", "001 001 ", "001 001 "}},
      {"GetButtonContentMargins of three buttons",
       [](TPainter p) {
         std::string s;
         // The count comes first and the index second. In the ultra-flat group the margin shrinks
         // from 2 to 1 on the sides facing another button: the first has it on the right, the
         // middle one on both sides, the last on the left.
         for (int i = 0; i < 3; ++i) s += Str(p->GetButtonContentMargins(3, i));
         return s;
       },
       {"(2,2,2,2)(2,2,2,2)(2,2,2,2)", "(1,1,1,1)(1,1,1,1)(1,1,1,1)", "(2,2,1,2)(1,2,1,2)(1,2,2,2)",
        "(2,2,2,2)(2,2,2,2)(2,2,2,2)"}},
      {"GetButtonContentBounds of (0,0,20,10) and (0,0,6,6)",
       [](TPainter p) {
         // The second rectangle tests the limit. Taking 4 from each side of 20 by 10 leaves
         // (4,4,16,6), but 6 by 6 has no room for that, nor for the ultra-flat margin of 3, and is
         // returned whole.
         return Str(p->GetButtonContentBounds(nullptr, TRect(0, 0, 20, 10))) +
                Str(p->GetButtonContentBounds(nullptr, TRect(0, 0, 6, 6)));
       },
       {"(4,4,16,6)(0,0,6,6)", "(4,4,16,6)(0,0,6,6)", "(3,3,17,7)(0,0,6,6)",
        "(4,4,16,6)(0,0,6,6)"}},
  };
  // The order has to match the columns of expected: standard, flat, ultra-flat, themed.
  const TPainter painters[] = {Standard(), Flat(), UltraFlat(), Themed()};
  for (const Row& row : rows)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(row.value(painters[i]), row.expected[i]) << row.what << " of painter " << i;
}

TEST_F(kxStylePainterTest, UltraFlatOwnColours) {
  const auto& p = UltraFlatMeta();
  // In the order of kStates only the normal state has the shadow colour. These are not the frames
  // PaintButton draws in each state: UltraFlatButtonFrames expects the window frame colour for
  // default and the text colour for normal.
  EXPECT_EQ(PerState([&](TkxButtonState s) { return ColorName(p.StateBorderColor(s)); }),
            "highlight shadow highlight highlight highlight");
  EXPECT_EQ(p.FlatShadowColor(), clBtnShadow);
  EXPECT_EQ(p.FlatTextBorderColor(), clBtnText);
  EXPECT_EQ(p.HotFrameColor(), clHighlight);
}

// The blend of face, highlight and window; a pure black or white face gives
// the highlight itself.
TEST_F(kxStylePainterTest, HighlightBlends) {
  const TColor face = RGB(100, 100, 100), highlight = RGB(0, 0, 200), window = RGB(255, 255, 255);
  // The three numbers are percentages of face, highlight and window, and they add up to 100. Red:
  // -2% of 100, 30% of 0 and 72% of 255 make -2 + 0 + 183.6, rounded to 182. Blue has 30% of 200
  // in addition, which gives 242.
  EXPECT_EQ(BlendButtonColors(face, highlight, window, -2, 30, 72), RGB(182, 182, 242));
  // With 14, 44 and 40 the sum is only 98 percent. Red is 14 + 0 + 102 = 116, blue is 14 + 88 +
  // 102 = 204.
  EXPECT_EQ(BlendButtonColors(face, highlight, window, 14, 44, 40), RGB(116, 116, 204));
  for (TColor pure : {TColor(RGB(0, 0, 0)), TColor(RGB(255, 255, 255))}) {
    EXPECT_EQ(BlendButtonColors(pure, highlight, window, -2, 30, 72), highlight);
    EXPECT_EQ(BlendButtonColors(pure, highlight, window, 14, 44, 40), highlight);
  }
  // The painter blends the system colours and takes the screen's nearest.
  auto sys = [](TColor c) { return static_cast<TColor>(ColorToRGB(c)); };
  // The system colours are symbolic values, so sys resolves them to RGB before the channels are
  // mixed. The nearest screen colour is taken on the expected side as well, which keeps the
  // comparison valid on displays with few colours.
  EXPECT_EQ(HotHighlightColor(), GetNearestScreenColor(BlendButtonColors(
                                     sys(clBtnFace), sys(clHighlight), sys(clWindow), -2, 30, 72)));
  EXPECT_EQ(PressedHighlightColor(),
            GetNearestScreenColor(
                BlendButtonColors(sys(clBtnFace), sys(clHighlight), sys(clWindow), 14, 44, 40)));
}

// ---------------------------------------------------------------------------
// Buttons

const PixelLegend kClassicLegend{{'K', clBlack},       {'H', clBtnHighlight}, {'D', cl3DDkShadow},
                                 {'L', cl3DLight},     {'S', clBtnShadow},    {'F', clBtnFace},
                                 {'W', clWindowFrame}, {'I', clHighlight}};

TEST_F(kxStylePainterTest, PushButtonBorders) {
  // The sizes are chosen so that a face of 2 by 2 pixels remains inside each border: 8 less twice
  // 3 for the standard default button, 6 less twice 2, and 4 less twice 1. The widths are those
  // listed under ButtonBorderWidth.
  struct Case {
    const char* what;
    TPainter painter;
    TkxButtonState state;
    int size;
    Map expected;
  } cases[] = {
      {"standard default: black frame, content 3 in",
       Standard(),
       kxbsDefault,
       8,
       {"KKKKKKKK", "KHHHHHDK", "KHLLLSDK", "KHLFFSDK", "KHLFFSDK", "KHSSSSDK", "KDDDDDDK",
        "KKKKKKKK"}},
      {"standard normal",
       Standard(),
       kxbsNormal,
       6,
       {"HHHHHD", "HLLLSD", "HLFFSD", "HLFFSD", "HSSSSD", "DDDDDD"}},
      {"standard pressed: black frame, shadow frame",
       Standard(),
       kxbsPressed,
       6,
       {"KKKKKK", "KSSSSK", "KSFFSK", "KSFFSK", "KSSSSK", "KKKKKK"}},
      {"flat default: black frame, content 2 in",
       Flat(),
       kxbsDefault,
       6,
       {"KKKKKK", "KHHHSK", "KHFFSK", "KHFFSK", "KSSSSK", "KKKKKK"}},
      {"flat pressed", Flat(), kxbsPressed, 4, {"SSSH", "SFFH", "SFFH", "HHHH"}},
      {"flat normal", Flat(), kxbsNormal, 4, {"HHHS", "HFFS", "HFFS", "SSSS"}},
  };
  for (const Case& c : cases) {
    Clear();
    c.painter->PaintButton(canvas, TRect(0, 0, c.size, c.size), clDefault, clDefault, true,
                           c.state);
    EXPECT_EQ(MapOf(TRect(0, 0, c.size, c.size), kClassicLegend), c.expected) << c.what;
  }
}

// Ultra-flat frames: the window frame colour twice for the default button,
// the text colour when normal, the highlight otherwise; hot and pressed
// faces are the blends.
TEST_F(kxStylePainterTest, UltraFlatButtonFrames) {
  // outer is the pixel ring at the edge and second the ring inside it. Only the default button has
  // a frame two pixels wide; in the other states the second ring already shows the face.
  struct Case {
    TkxButtonState state;
    TColor outer, second, face;
  } cases[] = {
      {kxbsDefault, clWindowFrame, clWindowFrame, clBtnFace},
      {kxbsNormal, clBtnText, clBtnFace, clBtnFace},
      {kxbsHot, clHighlight, HotHighlightColor(), HotHighlightColor()},
      {kxbsPressed, clHighlight, PressedHighlightColor(), PressedHighlightColor()},
      {kxbsDisabled, clHighlight, clBtnFace, clBtnFace},
  };
  for (const Case& c : cases) {
    Clear();
    UltraFlat()->PaintButton(canvas, TRect(0, 0, 8, 8), clDefault, clDefault, true, c.state);
    EXPECT_EQ(surface.At(0, 0), RGBOf(c.outer)) << c.state;
    EXPECT_EQ(surface.At(7, 7), RGBOf(c.outer)) << c.state;
    EXPECT_EQ(surface.At(1, 1), RGBOf(c.second)) << c.state;
    // The point (4, 4) lies inside both rings of the 8 by 8 button, so it shows the face in each
    // state.
    EXPECT_EQ(surface.At(4, 4), RGBOf(c.face)) << c.state;
  }
}

// Two hot editor buttons side by side, overlapping in one column: that
// column is the one separator, and no frame line runs between or around them.
TEST_F(kxStylePainterTest, UltraFlatEmptyButtonsShareOneSeparator) {
  // The buttons cover columns 0 to 5 and 5 to 10, so column 5 belongs to both. The numbers after
  // the colour are the index and then the count, the reverse of GetButtonContentMargins.
  UltraFlat()->PaintEmptyButton(canvas, TRect(0, 0, 6, 4), clWindow, 0, 2, kxbsHot);
  UltraFlat()->PaintEmptyButton(canvas, TRect(5, 0, 11, 4), clWindow, 1, 2, kxbsHot);
  const PixelLegend legend{{'I', clHighlight}, {'h', HotHighlightColor()}};
  EXPECT_EQ(MapOf(TRect(0, 0, 11, 4), legend),
            (Map{"...........", ".hhhhIhhhh.", ".hhhhIhhhh.", "..........."}));
  // Normal buttons draw a frame of the border colour each.
  Clear();
  // The middle one of three buttons. Its frame takes the full width but leaves the top and bottom
  // rows of the rectangle as background, so a height of 5 gives a frame over rows 1 to 3 with a
  // single row of face.
  UltraFlat()->PaintEmptyButton(canvas, TRect(0, 0, 6, 5), clRed, 1, 3, kxbsNormal);
  EXPECT_EQ(MapOf(TRect(0, 0, 6, 5), {{'r', clRed}, {'F', clBtnFace}}),
            (Map{"......", "rrrrrr", "rFFFFr", "rrrrrr", "......"}));
}

TEST_F(kxStylePainterTest, UltraFlatButtonFrameColours) {
  // Selected outranks highlighted: with both set the frame has the text colour, the same as with
  // selected alone.
  struct Case {
    bool highlighted, selected;
    TColor color;
  } cases[] = {{false, false, clBtnShadow},
               {true, false, clHighlight},
               {true, true, clBtnText},
               {false, true, clBtnText}};
  for (const Case& c : cases) {
    Clear();
    UltraFlat()->PaintButtonFrame(canvas, TRect(0, 0, 4, 3), c.highlighted, c.selected);
    // The dots inside the frame matter as well: PaintButtonFrame draws lines only and leaves the
    // content alone.
    EXPECT_EQ(MapOf(TRect(0, 0, 4, 3), {{'c', c.color}}), (Map{"cccc", "c..c", "cccc"}))
        << c.highlighted << c.selected;
  }
  // The base draws no frame at all.
  Clear();
  Standard()->PaintButtonFrame(canvas, TRect(0, 0, 4, 3), true, true);
  EXPECT_EQ(MapOf(TRect(0, 0, 4, 3), {}), (Map{"....", "....", "...."}));
}

// ---------------------------------------------------------------------------
// Borders, expand buttons and check frames

TEST_F(kxStylePainterTest, ControlBordersExpandGlyphsAndCheckFrames) {
  // Here 'K' is the button text colour, the colour of the sign in the expand glyph, whereas
  // kClassicLegend uses the same letter for plain black.
  const PixelLegend legend{{'K', clBtnText}, {'H', clBtnHighlight}, {'D', cl3DDkShadow},
                           {'L', cl3DLight}, {'S', clBtnShadow},    {'F', clBtnFace},
                           {'r', clRed}};
  struct Case {
    const char* what;
    std::function<void(const TRect&)> paint;
    Map expected;
  } cases[] = {
      {"standard border",
       [&](const TRect& R) { Standard()->PaintBorder(canvas, R); },
       {"SSSSSH", "SDDDLH", "SD..LH", "SD..LH", "SLLLLH", "HHHHHH"}},
      {"flat border",
       [&](const TRect& R) { Flat()->PaintBorder(canvas, R); },
       {"DDDDDL", "D....L", "D....L", "D....L", "D....L", "LLLLLL"}},
      {"ultra-flat border",
       [&](const TRect& R) { UltraFlat()->PaintBorder(canvas, R); },
       {"SSSSSS", "S....S", "S....S", "S....S", "S....S", "SSSSSS"}},
      {"standard expand glyph, collapsed, red fill",
       [&](const TRect& R) { Standard()->PaintExpandGlyph(canvas, R, clRed, false); },
       {"LLLLLS", "LrrrDS", "LrKrDS", "LrrrDS", "LDDDDS", "SSSSSS"}},
      {"ultra-flat expand glyph, collapsed, red fill",
       [&](const TRect& R) { UltraFlat()->PaintExpandGlyph(canvas, R, clRed, false); },
       {"SSSSSS", "SrrrrS", "SrrrrS", "SrrKrS", "SrrrrS", "SSSSSS"}},
      {"standard check frame",
       [&](const TRect& R) { Standard()->PaintCheckFrame(canvas, R, kxbsNormal); },
       {"SSSSSH", "SDDDLH", "SD..LH", "SD..LH", "SLLLLH", "HHHHHH"}},
      {"flat check frame, pressed",
       [&](const TRect& R) { Flat()->PaintCheckFrame(canvas, R, kxbsPressed); },
       {"DDDDDL", "DFFFFL", "DF..FL", "DF..FL", "DFFFFL", "LLLLLL"}},
  };
  for (const Case& c : cases) {
    Clear();
    // All cases share a 6 by 6 square. Dots inside a ring show that the border leaves the interior
    // unpainted. In the expand glyphs that is too small for the full plus, so just its centre
    // pixel appears: at (2, 2) in the standard glyph, whose right and bottom edges are two pixels
    // wide, and at (3, 3) in the ultra-flat one.
    c.paint(TRect(0, 0, 6, 6));
    EXPECT_EQ(MapOf(TRect(0, 0, 6, 6), legend), c.expected) << c.what;
  }
}

// The expand glyph excludes itself from the clip region; the sign sits in
// the glyph less its edges.
TEST_F(kxStylePainterTest, ExpandGlyphSignsAndClip) {
  for (TPainter p : {Standard(), Flat(), UltraFlat()}) {
    Clear();
    const int size = p->ExpandButtonSize();
    // False asks for the collapsed glyph, whose sign is a plus. Each painter is given its own
    // ExpandButtonSize, 12 for the standard one and 11 for the other two.
    p->PaintExpandGlyph(canvas, TRect(0, 0, size, size), clDefault, false);
    canvas->SetBrushColor(clRed);
    // The red fill covers the glyph and two pixels beyond it. Since the glyph has cut itself out
    // of the clip region, red appears at (size, size) but not at (0, 0), and a caller can fill the
    // surroundings after painting the glyph.
    canvas->FillRect(TRect(0, 0, size + 2, size + 2));
    EXPECT_NE(surface.At(0, 0), RGBOf(clRed)) << p->ClassName();
    EXPECT_EQ(surface.At(size, size), RGBOf(clRed)) << p->ClassName();
    // A plus five pixels wide about the centre of the inner rectangle.
    const int c = (1 + size - 1 - (p == Standard() ? 1 : 0)) / 2;
    // c is the centre of the inner rectangle. For the standard glyph of 12 it is (1 + 11 - 1) / 2
    // = 5, the extra 1 being its second edge pixel at the right and bottom; for the glyphs of 11
    // it is (1 + 10) / 2 = 5 too. Both arms run from 3 to 7.
    for (int d = -2; d <= 2; ++d) {
      EXPECT_EQ(surface.At(c + d, c), RGBOf(clBtnText)) << p->ClassName() << d;
      EXPECT_EQ(surface.At(c, c + d), RGBOf(clBtnText)) << p->ClassName() << d;
    }
    // The pixel one past the arm must not be text colour, which limits the plus to five pixels.
    EXPECT_NE(surface.At(c + 3, c), RGBOf(clBtnText)) << p->ClassName();
  }
}

// ---------------------------------------------------------------------------
// Headers and footers

TEST_F(kxStylePainterTest, StandardHeaderBorderWithNeighbours) {
  for (TPainter p : {Standard(), Flat()}) {
    Clear();
    // With neighbours on the left and right, the side edges become short separators: they cover
    // rows 2 and 3 only, and the rows above and below them, 1 and 4, get the face colour in those
    // columns.
    p->PaintHeaderBorder(canvas, TRect(0, 0, 8, 6), {bLeft, bRight}, kxAllBorders);
    EXPECT_EQ(MapOf(TRect(0, 0, 8, 6), kClassicLegend),
              (Map{"LLLLLLLH", "F......F", "L......D", "L......D", "F......F", "DDDDDDDD"}))
        << p->ClassName();
    Clear();
    // Without neighbours the same cell has side edges at full height, and the top right corner
    // belongs to the dark right edge instead of being highlighted.
    p->PaintHeaderBorder(canvas, TRect(0, 0, 8, 6), {}, kxAllBorders);
    EXPECT_EQ(MapOf(TRect(0, 0, 8, 6), kClassicLegend),
              (Map{"LLLLLLLD", "L......D", "L......D", "L......D", "L......D", "DDDDDDDD"}))
        << p->ClassName();
  }
}

// Ultra-flat cells draw their left line only without a neighbour on the left.
TEST_F(kxStylePainterTest, UltraFlatHeaderCellsAdjoiningOnTheLeft) {
  struct Case {
    TkxBorders neighbours;
    Map expected;
  } cases[] = {
      {{}, {"TTTTTT", "TFFFFT", "TFFFFT", "TTTTTT"}},
      {{bLeft}, {"TTTTTT", "FFFFFT", "FFFFFT", "TTTTTT"}},
      {{bLeft, bTop}, {"FFFFFT", "FFFFFT", "FFFFFT", "TTTTTT"}},
  };
  for (const Case& c : cases) {
    Clear();
    const TRect R(0, 0, 6, 4);
    // The borders passed in come from HeaderEdgeSet for the same neighbours, so the test covers
    // the two together. With a left neighbour the set lacks the left edge and column 0 is filled
    // with the face; with left and top, row 0 is filled too.
    UltraFlat()->PaintHeaderCell(canvas, R, R, c.neighbours,
                                 UltraFlat()->HeaderEdgeSet(c.neighbours), kxbsNormal, {}, "",
                                 nullptr, clBtnText, clBtnFace);
    EXPECT_EQ(MapOf(R, {{'T', clBtnText}, {'F', clBtnFace}}), c.expected) << Str(c.neighbours);
  }
}

// The framed ultra-flat cell keeps a one-pixel margin: its border runs on
// the rectangle less 1.
TEST_F(kxStylePainterTest, UltraFlatFramedHeaderCell) {
  const TRect R(0, 0, 7, 5);
  // The 7 by 5 rectangle shrinks by 1 on each side to (1,1,6,4). Its frame then leaves three
  // pixels of the red fill in the middle row, while the outer ring stays background.
  UltraFlat()->PaintFramedHeaderCell(canvas, R, R, {}, kxAllBorders, kxbsNormal, {}, "", nullptr,
                                     clBtnText, clRed);
  EXPECT_EQ(MapOf(R, {{'T', clBtnText}, {'r', clRed}}),
            (Map{".......", ".TTTTT.", ".TrrrT.", ".TTTTT.", "......."}));
}

// Sort marks: the outline triangle of the painter's size, two colours in the
// standard style, the shadow alone in the ultra-flat one.
TEST_F(kxStylePainterTest, SortMarks) {
  struct Case {
    TPainter painter;
    bool ascending;
    Map expected;
  } cases[] = {
      {Standard(),
       true,
       {"...SH...", "..SSHH..", "..S..H..", ".SS..HH.", ".S....H.", "SS....HH", "SHHHHHHH"}},
      {Standard(),
       false,
       {"SSSSSSSS", "SS....HH", ".S....H.", ".SS..HH.", "..S..H..", "..SSHH..", "...SH..."}},
      {UltraFlat(),
       true,
       {"...S...", "...S...", "..S.S..", "..S.S..", ".S...S.", ".S...S.", "S.....S", "SSSSSSS"}},
  };
  for (const Case& c : cases) {
    Clear();
    // The mark is painted into exactly the size the painter reports, 8 by 7 in the standard style
    // and 7 by 8 in the ultra-flat one, so the tip and the base have to touch the edges of the
    // map.
    const TSize size = c.painter->SortMarkDimensions();
    // The base line of the standard mark changes colour with the direction: at the bottom it is
    // highlight except for the pixel at its left end, at the top it is shadow over the whole
    // width. The descending mark is thus not just the ascending one turned over.
    c.painter->PaintSortMark(canvas, TRect(0, 0, size.cx, size.cy), c.ascending);
    EXPECT_EQ(MapOf(TRect(0, 0, size.cx, size.cy), {{'S', clBtnShadow}, {'H', clBtnHighlight}}),
              c.expected)
        << c.painter->ClassName() << c.ascending;
  }
}

TEST_F(kxStylePainterTest, FooterBorders) {
  const PixelLegend legend{
      {'H', clBtnHighlight}, {'D', cl3DDkShadow}, {'L', cl3DLight}, {'S', clBtnShadow}};
  struct Case {
    const char* what;
    std::function<void(const TRect&)> paint;
    // The standard footer is raised, light at the left and top and dark at the right and bottom,
    // while the flat footer cell is sunken with the two swapped. The ultra-flat footer draws only
    // its right and bottom lines, leaving the other two sides as background.
    Map expected;
  } cases[] = {
      {"standard footer",
       [&](const TRect& R) { Standard()->PaintFooterBorder(canvas, R); },
       {"LLLLD", "L...D", "L...D", "DDDDD"}},
      {"flat footer cell",
       [&](const TRect& R) { Flat()->PaintFooterCellBorder(canvas, R); },
       {"DDDDL", "D...L", "D...L", "LLLLL"}},
      {"ultra-flat footer",
       [&](const TRect& R) { UltraFlat()->PaintFooterBorder(canvas, R); },
       {"....S", "....S", "....S", "SSSSS"}},
      {"ultra-flat footer cell",
       [&](const TRect& R) { UltraFlat()->PaintFooterCellBorder(canvas, R); },
       {"SSSSS", "S...S", "S...S", "SSSSS"}},
  };
  for (const Case& c : cases) {
    Clear();
    c.paint(TRect(0, 0, 5, 4));
    EXPECT_EQ(MapOf(TRect(0, 0, 5, 4), legend), c.expected) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Small buttons and tabs

TEST_F(kxStylePainterTest, FilterDropDownButtons) {
  // With a width of 9 the middle column is 4, so the point (4, 3) lies on the arrow in each of the
  // checks below.
  const TRect R(0, 0, 9, 8);
  // Standard: raised outer edge, face, the arrow in the text colour or blue.
  Standard()->PaintFilterDropDownButton(canvas, R, true, kxbsNormal);
  EXPECT_EQ(surface.At(0, 0), RGBOf(cl3DLight));
  EXPECT_EQ(surface.At(8, 7), RGBOf(cl3DDkShadow));
  EXPECT_EQ(surface.At(1, 1), RGBOf(clBtnFace));
  // The third argument selects blue for the arrow; with false it takes the text colour.
  EXPECT_EQ(surface.At(4, 3), RGBOf(clBlue));
  Standard()->PaintFilterDropDownButton(canvas, R, false, kxbsPressed);
  // The pressed edge has the dark colour at the top left, where the normal one is light. The
  // button is painted over the previous one without a Clear, as the pixels checked here are drawn
  // again by each call.
  EXPECT_EQ(surface.At(0, 0), RGBOf(cl3DDkShadow));
  EXPECT_EQ(surface.At(4, 3), RGBOf(clBtnText));
  // Ultra-flat: the state's border and face.
  UltraFlat()->PaintFilterDropDownButton(canvas, R, false, kxbsHot);
  EXPECT_EQ(surface.At(0, 0), RGBOf(clHighlight));
  EXPECT_EQ(surface.At(1, 1), RGBOf(HotHighlightColor()));
  EXPECT_EQ(surface.At(4, 3), RGBOf(clBtnText));
  UltraFlat()->PaintFilterDropDownButton(canvas, R, false, kxbsPressed);
  // The pressed ultra-flat arrow uses the highlight text colour, in line with the pressed entry of
  // ButtonTextColor.
  EXPECT_EQ(surface.At(4, 3), RGBOf(clHighlightText));
}

TEST_F(kxStylePainterTest, TabFramesAndAreas) {
  const PixelLegend legend{{'H', clBtnHighlight},
                           {'S', clBtnShadow},
                           {'T', clBtnText},
                           {'L', cl3DLight},
                           {'D', cl3DDkShadow}};
  struct Case {
    const char* what;
    std::function<void()> paint;
    Map expected;
  } cases[] = {
      {"standard vertical side 0, top and bottom bordered",
       [&] {
         // The bordered ends are rounded. The tab covers rows 1 to 6, but the outer column 1 is
         // drawn in rows 3 and 4 only, and the inner column 2 in rows 2 to 5.
         Standard()->PaintTabFrame(canvas, TRect(1, 1, 3, 7), true, {bTop, bBottom}, 0);
       },
       {"......", "......", "..H...", ".HH...", ".HH...", "..H...", "......", "......"}},
      {"standard horizontal side 1",
       [&] { Standard()->PaintTabFrame(canvas, TRect(1, 1, 6, 2), false, {}, 1); },
       {"......", "..HHH.", ".H...H", "......", "......", "......", "......", "......"}},
      {"standard horizontal side 2, top bordered",
       [&] { Standard()->PaintTabFrame(canvas, TRect(1, 1, 2, 7), false, {bTop}, 2); },
       {"......", "......", "......", ".S....", ".S....", ".S....", ".S....", "......"}},
      {"ultra-flat horizontal side 2: text border, bottom less the frame width",
       [&] { UltraFlat()->PaintTabFrame(canvas, TRect(1, 1, 2, 7), false, {}, 2); },
       {"......", ".T....", ".T....", ".T....", ".T....", ".T....", "......", "......"}},
      {"ultra-flat vertical side 0",
       [&] { UltraFlat()->PaintTabFrame(canvas, TRect(1, 1, 2, 7), true, {}, 0); },
       {"......", ".S....", ".S....", ".S....", ".S....", ".S....", ".S....", "......"}},
      {"standard tab area on top and left",
       [&] {
         // Only the sides named in the set get a line. The corner pixel is shared by both lines,
         // and the right and bottom sides stay background.
         Standard()->PaintTabArea(canvas, TRect(0, 0, 6, 8), false, {bLeft, bTop});
       },
       {"LLLLLL", "L.....", "L.....", "L.....", "L.....", "L.....", "L.....", "L....."}},
      {"ultra-flat tab area on the bottom",
       [&] { UltraFlat()->PaintTabArea(canvas, TRect(0, 0, 6, 8), true, {bBottom}); },
       {"......", "......", "......", "......", "......", "......", "......", "SSSSSS"}},
  };
  for (const Case& c : cases) {
    Clear();
    c.paint();
    // The map covers 6 by 8 pixels although the tabs are smaller, so a line drawn outside its own
    // rectangle would show up as well.
    EXPECT_EQ(MapOf(TRect(0, 0, 6, 8), legend), c.expected) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Scroll bar parts

TEST_F(kxStylePainterTest, ScrollBarPageAreasAndNothingDrawn) {
  const PixelLegend legend{
      {'K', clBlack}, {'H', clBtnHighlight}, {'D', cl3DDkShadow}, {'F', clBtnFace}};
  for (TPainter p : {Standard(), Flat(), UltraFlat(), Themed()}) {
    Clear();
    // The pattern alternates by x + y: even sums are face and odd ones highlight when normal,
    // black and dark shadow when pressed. Both areas continue the same parity, and the themed
    // painter draws the same pattern while themes are off.
    p->PaintScrollBarPart(canvas, true, kxbsNormal, sbpPageUp, TRect(0, 0, 4, 2));
    p->PaintScrollBarPart(canvas, true, kxbsPressed, sbpPageDown, TRect(0, 2, 4, 4));
    EXPECT_EQ(MapOf(TRect(0, 0, 4, 4), legend), (Map{"FHFH", "HFHF", "KDKD", "DKDK"}))
        << p->ClassName();
    Clear();
    // Four calls that must leave no pixel behind: a disabled thumb, a part of zero height, a part
    // of zero width and the part none. Callers may therefore pass empty rectangles without
    // checking them first.
    p->PaintScrollBarPart(canvas, false, kxbsDisabled, sbpThumbnail, TRect(0, 0, 10, 10));
    p->PaintScrollBarPart(canvas, false, kxbsNormal, sbpLineUp, TRect(0, 0, 10, 0));
    p->PaintScrollBarPart(canvas, false, kxbsNormal, sbpThumbnail, TRect(3, 3, 3, 9));
    p->PaintScrollBarPart(canvas, false, kxbsNormal, sbpNone, TRect(0, 0, 10, 10));
    EXPECT_EQ(MapOf(TRect(0, 0, 10, 10), {}), Map(10, "..........")) << p->ClassName();
  }
}

// The bounding box of the pixels of one colour inside a block.
TRect BoxOf(const DibSurface& S, const TRect& Block, TColor C) {
  // Starts as an inverted box, with the left and top beyond any pixel of the 40 by 40 surface. If
  // the colour does not occur it stays inverted, which callers detect by Left not being less than
  // Right.
  TRect box(1000, 1000, -1, -1);
  for (int y = Block.Top; y < Block.Bottom; ++y)
    for (int x = Block.Left; x < Block.Right; ++x)
      if (S.At(x, y) == RGBOf(C)) {
        box.Left = std::min<int>(box.Left, x);
        box.Top = std::min<int>(box.Top, y);
        // Right and bottom are exclusive, hence the + 1: a single pixel at (4, 5) gives the box
        // (4,5,5,6).
        box.Right = std::max<int>(box.Right, x + 1);
        box.Bottom = std::max<int>(box.Bottom, y + 1);
      }
  return box;
}

// The standard arrow button: the arrow moves by (1, 1) when pressed and the
// pressed frame is a shadow ring around a face ring.
TEST_F(kxStylePainterTest, StandardScrollBarArrowButtons) {
  // The block inside leaves out the frame of two pixels, so only the arrow can contribute pixels
  // of the text colour to the box.
  const TRect R(0, 0, 16, 16), inside(2, 2, 14, 14);
  Standard()->PaintScrollBarPart(canvas, false, kxbsNormal, sbpLineUp, R);
  // The corner shows two rings, face outside and highlight within, followed by the first pixel of
  // the button's face. The opposite corner, checked next, has dark shadow outside and shadow
  // within.
  EXPECT_EQ(MapOf(TRect(0, 0, 3, 3), kClassicLegend), (Map{"FFF", "FHH", "FHF"}));
  EXPECT_EQ(surface.At(15, 15), RGBOf(cl3DDkShadow));
  EXPECT_EQ(surface.At(14, 14), RGBOf(clBtnShadow));
  const TRect normal = BoxOf(surface, inside, clBtnText);
  ASSERT_LT(normal.Left, normal.Right) << "no arrow drawn";
  EXPECT_GT(normal.Width(), normal.Height());  // an up arrow is wider than tall

  Clear();
  Standard()->PaintScrollBarPart(canvas, false, kxbsPressed, sbpLineUp, R);
  // When pressed the rings are shadow outside and face within, and they are the same at the bottom
  // right corner: a flat ring replaces the raised edge.
  EXPECT_EQ(MapOf(TRect(0, 0, 3, 3), kClassicLegend), (Map{"SSS", "SFF", "SFF"}));
  EXPECT_EQ(surface.At(15, 15), RGBOf(clBtnShadow));
  EXPECT_EQ(surface.At(14, 14), RGBOf(clBtnFace));
  TRect pressed = BoxOf(surface, inside, clBtnText);
  TRect expected = normal;
  // The expected box is the measured normal one moved by (1, 1), so the test states the shift
  // without depending on the size or place of the arrow. The moved arrow still has to fit inside,
  // or its box would come out smaller.
  OffsetRect(expected, 1, 1);
  EXPECT_EQ(Str(pressed), Str(expected));
  // Nothing outside the button.
  EXPECT_EQ(surface.At(16, 16), RGBOf(kBackground));

  // Hot is drawn as normal.
  Clear();
  Standard()->PaintScrollBarPart(canvas, false, kxbsHot, sbpLineUp, R);
  EXPECT_EQ(Str(BoxOf(surface, inside, clBtnText)), Str(normal));
}

TEST_F(kxStylePainterTest, StandardScrollBarThumb) {
  // Painted as pressed on purpose: the map shows the same raised corner as the normal arrow
  // button, so the standard thumb has no pressed look.
  Standard()->PaintScrollBarPart(canvas, true, kxbsPressed, sbpThumbnail, TRect(0, 0, 6, 6));
  EXPECT_EQ(MapOf(TRect(0, 0, 6, 6), kClassicLegend),
            (Map{"FFFFFD", "FHHHSD", "FHFFSD", "FHFFSD", "FSSSSD", "DDDDDD"}));
}

// Flat and ultra-flat buttons and thumbs are captionless buttons; the flat
// arrow sits inside the border, the ultra-flat one in the whole button, and
// only the ultra-flat painter keeps the hot state.
TEST_F(kxStylePainterTest, FlatAndUltraFlatScrollBarParts) {
  const TRect R(0, 0, 12, 12);
  // arrowRect is the rectangle the arrow is computed from: the flat painter takes its border of 1
  // off each side of the 12 by 12 button, the ultra-flat one uses it whole. The flat rows expect
  // the same colours for hot as for normal.
  struct Case {
    TPainter painter;
    TkxButtonState state;
    TRect arrowRect;
    TColor frame, face;
  } cases[] = {
      {Flat(), kxbsNormal, TRect(1, 1, 11, 11), clBtnHighlight, clBtnFace},
      {Flat(), kxbsHot, TRect(1, 1, 11, 11), clBtnHighlight, clBtnFace},
      {UltraFlat(), kxbsNormal, R, clBtnText, clBtnFace},
      {UltraFlat(), kxbsHot, R, clHighlight, HotHighlightColor()},
  };
  for (const Case& c : cases) {
    Clear();
    c.painter->PaintScrollBarPart(canvas, true, c.state, sbpLineDown, R);
    EXPECT_EQ(surface.At(0, 0), RGBOf(c.frame)) << c.painter->ClassName() << c.state;
    EXPECT_EQ(surface.At(1, 1), RGBOf(c.face)) << c.painter->ClassName() << c.state;
    // A right arrow, square geometry, in the expected rectangle.
    const TkxArrowPoints pts = CalcArrowPoints(c.arrowRect, adRight, true);
    EXPECT_EQ(surface.At(pts.P[0].X, pts.P[0].Y), RGBOf(clBtnText)) << c.painter->ClassName();
    EXPECT_EQ(surface.At(pts.P[1].X, pts.P[1].Y), RGBOf(clBtnText)) << c.painter->ClassName();
    // The pixel to the right of P[1] has to be face again, so the arrow ends in the very column
    // that the expected rectangle gives. An arrow placed one pixel further right would fail here.
    EXPECT_EQ(surface.At(pts.P[1].X + 1, pts.P[1].Y), RGBOf(c.face)) << c.painter->ClassName();

    Clear();
    c.painter->PaintScrollBarPart(canvas, true, c.state, sbpThumbnail, R);
    EXPECT_EQ(surface.At(0, 0), RGBOf(c.frame)) << c.painter->ClassName() << c.state;
    // The thumb is the same button without an arrow, so the face colour has to show at its centre.
    EXPECT_EQ(surface.At(6, 6), RGBOf(c.face)) << c.painter->ClassName() << c.state;
  }
}

}  // namespace style_painter_tests
