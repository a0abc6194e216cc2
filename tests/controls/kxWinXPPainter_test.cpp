// The themed painter: without themes it draws the standard painter's
// pixels; with a recording theme table it asks for the class, part and
// state each operation names, and its own text flags and tab geometry are
// checked. Wine's real theme serves only as a smoke check.
#include "kxWinXPPainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeThemes.h"
#include "PainterFixture.h"
#include "kxStandardPainters.h"

namespace themed_painter_tests {

using Map = std::vector<std::string>;
using TPainter = TkxCustomLookAndFeelPainterClass;

// Painters are used as class objects, not instances: a TPainter points at the static class, so one
// operation can be run through either painter by swapping the pointer.
TPainter Standard() { return &TkxStandardLookAndFeelPainter::StaticClass(); }
const TkxWinXPLookAndFeelPainterMeta& ThemedMeta() {
  return TkxWinXPLookAndFeelPainter::StaticClass();
}
TPainter Themed() { return &ThemedMeta(); }

// Gives "(left,top,right,bottom)" without spaces, for example "(3,4,17,19)". The expected strings
// in the tests are compared with this exact form.
std::string Str(const RECT& R) {
  return "(" + std::to_string(R.left) + "," + std::to_string(R.top) + "," +
         std::to_string(R.right) + "," + std::to_string(R.bottom) + ")";
}

// The order matters: tests that loop over the states list their expected calls in the same order,
// default first and disabled last.
const TkxButtonState kStates[] = {kxbsDefault, kxbsNormal, kxbsHot, kxbsPressed, kxbsDisabled};

// Operations drawn in the same place by two painters.
struct Operation {
  const char* what;
  std::function<void(TPainter, TkxCanvas*)> paint;
};

// Builds 56 operations: nine for each of the five states, then eleven single ones. The header and
// footer closures keep the font pointer, so the font must live until the last of them has run.
std::vector<Operation> Operations(TFont* AFont) {
  std::vector<Operation> ops;
  // The closures run long after this loop has ended, so they capture the state by value.
  for (TkxButtonState s : kStates) {
    ops.push_back({"button", [s](TPainter p, TkxCanvas* c) {
                     p->PaintButton(c, TRect(1, 1, 31, 21), clDefault, clDefault, true, s, "Ab");
                   }});
    // The checked flag varies with the state: the hot box is drawn unchecked and the other four
    // checked, so both looks are covered without a second loop.
    ops.push_back({"check box", [s](TPainter p, TkxCanvas* c) {
                     p->PaintCheckBox(c, TRect(2, 2, 15, 15), s != kxbsHot, s);
                   }});
    ops.push_back({"close button", [s](TPainter p, TkxCanvas* c) {
                     p->PaintCloseButton(c, TRect(0, 0, 16, 14), s);
                   }});
    ops.push_back({"filter drop-down", [s](TPainter p, TkxCanvas* c) {
                     p->PaintFilterDropDownButton(c, TRect(0, 0, 15, 16), s == kxbsHot, s);
                   }});
    // The direction flag is true for sbpLineDown only, so one arrow is drawn for a horizontal bar
    // and the remaining parts for a vertical one.
    for (TkxScrollBarPart part : {sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown})
      ops.push_back({"scroll bar part", [s, part](TPainter p, TkxCanvas* c) {
                       p->PaintScrollBarPart(c, part == sbpLineDown, s, part, TRect(0, 0, 17, 17));
                     }});
  }
  // Two buttons side by side in one operation: a checked one with the default colour and an
  // unchecked hot one with an explicit red.
  ops.push_back({"radio button", [](TPainter p, TkxCanvas* c) {
                   p->PaintRadioButton(c, 3, 4, clDefault, true, kxbsNormal);
                   p->PaintRadioButton(c, 20, 4, clRed, false, kxbsHot);
                 }});
  ops.push_back({"expand glyph", [](TPainter p, TkxCanvas* c) {
                   p->PaintExpandGlyph(c, TRect(2, 2, 14, 14), clDefault, false);
                 }});
  ops.push_back({"expand button", [](TPainter p, TkxCanvas* c) {
                   p->PaintExpandButton(c, TRect(2, 2, 11, 11), clWindow, clBtnShadow, true);
                 }});
  ops.push_back({"group expand button", [](TPainter p, TkxCanvas* c) {
                   p->PaintGroupExpandButton(c, TRect(0, 0, 15, 15), kxbsHot, false);
                 }});
  ops.push_back({"header cell", [AFont](TPainter p, TkxCanvas* c) {
                   p->PaintHeaderCell(c, TRect(0, 0, 30, 18), TRect(2, 2, 28, 16), {bLeft},
                                      kxAllBorders, kxbsPressed, {}, "Hd", AFont, clBtnText,
                                      clBtnFace);
                 }});
  ops.push_back({"footer cell", [AFont](TPainter p, TkxCanvas* c) {
                   p->PaintFooterCell(c, TRect(0, 0, 30, 18), {}, "12", AFont, clBtnText,
                                      clBtnFace);
                 }});
  ops.push_back({"tab area", [](TPainter p, TkxCanvas* c) {
                   p->PaintTabArea(c, TRect(0, 0, 30, 20), false, {bLeft, bTop, bRight});
                 }});
  ops.push_back({"tab frame", [](TPainter p, TkxCanvas* c) {
                   p->PaintTabFrame(c, TRect(4, 4, 5, 20), true, kxAllBorders, 0);
                 }});
  ops.push_back(
      {"border", [](TPainter p, TkxCanvas* c) { p->PaintBorder(c, TRect(0, 0, 20, 20)); }});
  ops.push_back({"footer border",
                 [](TPainter p, TkxCanvas* c) { p->PaintFooterBorder(c, TRect(0, 0, 20, 20)); }});
  ops.push_back({"arrow button", [](TPainter p, TkxCanvas* c) {
                   p->PaintArrowButton(c, TRect(0, 0, 16, 16), true, adLeft, kxbsPressed);
                 }});
  return ops;
}

// What the replaced theme entries saw.
struct Seen {
  std::vector<std::string> backgrounds;  // class part state rect clip
  std::vector<DWORD> textFlags;
  std::vector<std::string> textRects;
  // Drawn by the background entry: its whole rectangle in red.
  bool fill = false;
  // Drawn by the background entry: a red pixel at (clip left + 3, clip top + 1).
  bool mark = false;
};
// One record for the whole program. SetUp replaces it with a fresh one, so the fill and mark
// switches never carry over from one test to the next.
Seen& Record() {
  static Seen seen;
  return seen;
}
// Returns a reference so that SetUp can point it at the fixture's fake and TearDown can clear it.
// The recording entries dereference it unchecked and may only be called between the two.
FakeThemes*& Fake() {
  static FakeThemes* fake = nullptr;
  return fake;
}

// Stands in for the background entry. It notes the rectangles in Record() and also adds a line to
// the fake's log, so background calls keep their place among the text, edge and size calls that
// Drawn() returns.
HRESULT WINAPI RecordBackground(HTHEME h, HDC dc, int Part, int State, const RECT* R,
                                const RECT* Clip) {
  // The clip rectangle is added only when one was passed, so an expected string with a single
  // rectangle also states that the painter gave no clip.
  Record().backgrounds.push_back(Fake()->ClassOf(h) + " " + std::to_string(Part) + " " +
                                 std::to_string(State) + " " + Str(*R) +
                                 (Clip ? " " + Str(*Clip) : ""));
  Fake()->log.push_back("DrawThemeBackground " + Fake()->ClassOf(h) + " " + std::to_string(Part) +
                        " " + std::to_string(State));
  // The offsets 3 and 1 differ on purpose of the check: swapping x and y moves the pixel, so a
  // transposed drawing can be told from a straight one.
  if (Record().mark && Clip) SetPixel(dc, Clip->left + 3, Clip->top + 1, RGB(255, 0, 0));
  // Fills all of R and ignores Clip, so only a clip region set on the device context can hold the
  // red back.
  if (Record().fill) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, R, red);
    DeleteObject(red);
  }
  return S_OK;
}

// Records the flags and the rectangle but draws nothing, so themed text never changes a pixel in
// these tests.
HRESULT WINAPI RecordText(HTHEME h, HDC, int Part, int State, LPCWSTR, int, DWORD Flags, DWORD,
                          const RECT* R) {
  Record().textFlags.push_back(Flags);
  Record().textRects.push_back(Str(*R));
  Fake()->log.push_back("DrawThemeText " + Fake()->ClassOf(h) + " " + std::to_string(Part) + " " +
                        std::to_string(State));
  return S_OK;
}

// Gives each test two equal surfaces, one for the painter under test and one for the reference,
// and routes theme drawing through the recording entries.
class kxThemedPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake() = &themes;
    Record() = Seen();
    // The fake is a member and already built by now, so these two entries replace its own; its
    // other entries stay in use.
    ThemeFunctions().Entries[teDrawThemeBackground] =
        reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RecordBackground));
    ThemeFunctions().Entries[teDrawThemeText] =
        reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RecordText));
    canvas = Create<TkxCanvas>(&surface.canvas);
    other = Create<TkxCanvas>(&reference.canvas);
    font = Create<TFont>();
    font->SetName("Arial");
    font->SetHeight(-11);
  }
  // The canvases are freed here because they were created on the surfaces, which are members and
  // are destroyed only after TearDown.
  void TearDown() override {
    font->Free();
    other->Free();
    canvas->Free();
    Fake() = nullptr;
  }
  // Starts a fresh step within a test: both surfaces get the same colour, clip regions are dropped
  // so that they can't hide later drawing, and the records are emptied. The fill and mark switches
  // and the cached theme handles are kept.
  void Clear() {
    surface.Fill(RGB(200, 0, 200));
    reference.Fill(RGB(200, 0, 200));
    SelectClipRgn(surface.DC(), nullptr);
    SelectClipRgn(reference.DC(), nullptr);
    themes.log.clear();
    Record().backgrounds.clear();
    Record().textFlags.clear();
    Record().textRects.clear();
  }
  // The calls that drew, in order.
  std::vector<std::string> Drawn() const {
    // Keeps only lines that begin with "Draw" or "GetThemePartSize". Opening and closing lines are
    // left out, so the expected lists don't depend on which handles an earlier step has already
    // cached.
    std::vector<std::string> drawn;
    for (const std::string& line : themes.log)
      if (line.rfind("Draw", 0) == 0 || line.rfind("GetThemePartSize", 0) == 0)
        drawn.push_back(line);
    return drawn;
  }
  // Compares the whole surface, not just the painted rectangle, so drawing outside the bounds
  // counts as a difference too.
  int DifferingPixels() const {
    int n = 0;
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x) n += surface.At(x, y) != reference.At(x, y);
    return n;
  }

  // The units come first because the fake needs the theme table they set up; being destroyed in
  // reverse order, the fake goes before them.
  PainterUnits units;
  FakeThemes themes;
  DibSurface surface{40, 40, RGB(200, 0, 200)};
  DibSurface reference{40, 40, RGB(200, 0, 200)};
  TkxCanvas* canvas = nullptr;
  TkxCanvas* other = nullptr;
  TFont* font = nullptr;
};

// ---------------------------------------------------------------------------
// Without themes

TEST_F(kxThemedPainterTest, WithoutThemesDrawsAsTheStandardPainter) {
  themes.SetActive(false);
  ASSERT_FALSE(IsThemingAvailable(0));
  for (const Operation& op : Operations(font)) {
    Clear();
    op.paint(Standard(), other);
    op.paint(Themed(), canvas);
    EXPECT_EQ(DifferingPixels(), 0) << op.what;
    // Equal pixels alone would not show which path was taken; the empty list shows that no theme
    // drawing was requested.
    EXPECT_TRUE(Drawn().empty()) << op.what;
  }
}

// The indicator's glyph buttons pass their colour and background handler on.
TEST_F(kxThemedPainterTest, HeaderGlyphButtonPassesColourAndHandlerOn) {
  struct THandler : TObject {
    int calls = 0;
    // Counts the call and answers false. The red pixel checked below shows that the painter then
    // still fills the background with the given colour.
    bool Draw(TkxCanvas*, void*) { return ++calls, false; }
  };
  THandler* handler = Create<THandler>();
  const TkxCustomDrawEvent event(handler, &THandler::Draw);
  // The reference here is the flat painter, not the standard one, and the result must match it
  // with themes off as well as on.
  TPainter flat = &TkxFlatLookAndFeelPainter::StaticClass();
  for (bool active : {false, true}) {
    themes.SetActive(active);
    Clear();
    flat->PaintHeaderGlyphButton(other, TRect(0, 0, 13, 15), kxbsNormal, 2, clRed, event);
    Themed()->PaintHeaderGlyphButton(canvas, TRect(0, 0, 13, 15), kxbsNormal, 2, clRed, event);
    EXPECT_EQ(DifferingPixels(), 0) << active;
    EXPECT_EQ(surface.At(1, 7), RGBOf(clRed)) << active;
  }
  // Two painters in two rounds, with the event called once for each button.
  EXPECT_EQ(handler->calls, 4);
  handler->Free();
}

// A class that does not open falls back for its own operations only.
TEST_F(kxThemedPainterTest, FallsBackOperationByOperation) {
  // Only Button fails to open. The check box and the button measurements fall back to the standard
  // values (2, 3 and margins of 2), while the header cell still finds its own class and is drawn
  // by the theme.
  themes.failing = {L"Button"};
  Clear();
  Standard()->PaintCheckBox(other, TRect(2, 2, 15, 15), true, kxbsNormal);
  Themed()->PaintCheckBox(canvas, TRect(2, 2, 15, 15), true, kxbsNormal);
  EXPECT_EQ(DifferingPixels(), 0);
  EXPECT_EQ(Themed()->CheckBorderWidth(), 2);
  EXPECT_EQ(Themed()->ButtonBorderWidth(kxbsDefault), 3);
  EXPECT_EQ(Themed()->GetButtonContentMargins(3, 0), TRect(2, 2, 2, 2));
  Themed()->PaintHeaderCell(canvas, TRect(0, 0, 30, 18), TRect(2, 2, 28, 16), {}, kxAllBorders,
                            kxbsNormal, {}, "Hd", font, clBtnText, clBtnFace);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"DrawThemeBackground Header 1 1",
                                               "DrawThemeText Header 1 1"}));
}

// ---------------------------------------------------------------------------
// With a theme: class, part and state

TEST_F(kxThemedPainterTest, ClassPartAndStatePerOperation) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void()> paint;
    V expected;
  } cases[] = {
      {"push button states",
       [&] {
         // In the order of kStates the theme states are 5, 1, 2, 3, 4: default is the last state
         // of the part, not the first. No caption is passed, so no text call follows.
         for (TkxButtonState s : kStates)
           Themed()->PaintButton(canvas, TRect(0, 0, 20, 10), clDefault, clDefault, true, s);
       },
       {"DrawThemeBackground Button 1 5", "DrawThemeBackground Button 1 1",
        "DrawThemeBackground Button 1 2", "DrawThemeBackground Button 1 3",
        "DrawThemeBackground Button 1 4"}},
      {"push button with caption",
       [&] {
         Themed()->PaintButton(canvas, TRect(0, 0, 20, 10), clDefault, clDefault, true, kxbsHot,
                               "&Go");
       },
       {"DrawThemeBackground Button 1 2", "DrawThemeText Button 1 2"}},
      {"check boxes unchecked, then checked",
       [&] {
         // Default and normal share a state, and a checked box adds 4: unchecked gives 1, 1, 2, 3,
         // 4 and checked 5, 5, 6, 7, 8.
         for (bool checked : {false, true})
           for (TkxButtonState s : kStates)
             Themed()->PaintCheckBox(canvas, TRect(0, 0, 13, 13), checked, s);
       },
       {"DrawThemeBackground Button 3 1", "DrawThemeBackground Button 3 1",
        "DrawThemeBackground Button 3 2", "DrawThemeBackground Button 3 3",
        "DrawThemeBackground Button 3 4", "DrawThemeBackground Button 3 5",
        "DrawThemeBackground Button 3 5", "DrawThemeBackground Button 3 6",
        "DrawThemeBackground Button 3 7", "DrawThemeBackground Button 3 8"}},
      {"radio button in the part's true size",
       [&] { Themed()->PaintRadioButton(canvas, 3, 4, clDefault, true, kxbsPressed); },
       {"GetThemePartSize Button 2 7", "DrawThemeBackground Button 2 7"}},
      {"scroll bar arrows: 4 x direction + state",
       [&] {
         // The directions count 0 to 3 as up, down, left, right. Hot up is 0 + 2 = 2, disabled
         // down 4 + 4 = 8, default left 8 + 1 = 9 and pressed right 12 + 3 = 15.
         Themed()->PaintScrollBarPart(canvas, false, kxbsHot, sbpLineUp, TRect(0, 0, 9, 9));
         Themed()->PaintScrollBarPart(canvas, false, kxbsDisabled, sbpLineDown, TRect(0, 0, 9, 9));
         Themed()->PaintScrollBarPart(canvas, true, kxbsDefault, sbpLineUp, TRect(0, 0, 9, 9));
         Themed()->PaintScrollBarPart(canvas, true, kxbsPressed, sbpLineDown, TRect(0, 0, 9, 9));
       },
       {"DrawThemeBackground ScrollBar 1 2", "DrawThemeBackground ScrollBar 1 8",
        "DrawThemeBackground ScrollBar 1 9", "DrawThemeBackground ScrollBar 1 15"}},
      {"scroll bar thumbs with grippers, page areas",
       [&] {
         // Six calls and six expected lines, but not one for one: the hot and the normal thumb
         // draw two each, body and gripper, and the page areas one each. The disabled thumb and
         // the page area of zero width draw nothing.
         Themed()->PaintScrollBarPart(canvas, true, kxbsHot, sbpThumbnail, TRect(0, 0, 9, 9));
         Themed()->PaintScrollBarPart(canvas, false, kxbsNormal, sbpThumbnail, TRect(0, 0, 9, 9));
         Themed()->PaintScrollBarPart(canvas, false, kxbsDisabled, sbpThumbnail, TRect(0, 0, 9, 9));
         Themed()->PaintScrollBarPart(canvas, true, kxbsNormal, sbpPageUp, TRect(0, 0, 9, 9));
         Themed()->PaintScrollBarPart(canvas, false, kxbsPressed, sbpPageDown, TRect(0, 0, 9, 9));
         Themed()->PaintScrollBarPart(canvas, false, kxbsNormal, sbpPageUp, TRect(0, 0, 0, 9));
       },
       {"DrawThemeBackground ScrollBar 2 2", "DrawThemeBackground ScrollBar 8 0",
        "DrawThemeBackground ScrollBar 3 1", "DrawThemeBackground ScrollBar 9 0",
        "DrawThemeBackground ScrollBar 4 1", "DrawThemeBackground ScrollBar 7 3"}},
      {"header cell, pressed",
       [&] {
         Themed()->PaintHeaderCell(canvas, TRect(0, 0, 30, 18), TRect(2, 2, 28, 16), {},
                                   kxAllBorders, kxbsPressed, {}, "Hd", font, clBtnText, clBtnFace);
       },
       {"DrawThemeBackground Header 1 3", "DrawThemeText Header 1 3"}},
      {"footer cell",
       [&] {
         Themed()->PaintFooterCell(canvas, TRect(0, 0, 30, 18), {}, "12", font, clBtnText,
                                   clBtnFace);
       },
       {"DrawThemeBackground TrackBar 1 1", "DrawThemeText TrackBar 1 1"}},
      {"close buttons",
       [&] {
         for (TkxButtonState s : kStates) Themed()->PaintCloseButton(canvas, TRect(0, 0, 9, 9), s);
       },
       {"DrawThemeBackground Window 19 1", "DrawThemeBackground Window 19 1",
        "DrawThemeBackground Window 19 2", "DrawThemeBackground Window 19 3",
        "DrawThemeBackground Window 19 4"}},
      {"group expand buttons",
       [&] {
         // The last argument selects part 6 for true and part 7 for false. The part has no
         // disabled look here: the disabled button uses state 1, like the normal one.
         Themed()->PaintGroupExpandButton(canvas, TRect(0, 0, 9, 9), kxbsNormal, true);
         Themed()->PaintGroupExpandButton(canvas, TRect(0, 0, 9, 9), kxbsPressed, false);
         Themed()->PaintGroupExpandButton(canvas, TRect(0, 0, 9, 9), kxbsHot, false);
         Themed()->PaintGroupExpandButton(canvas, TRect(0, 0, 9, 9), kxbsDisabled, false);
       },
       {"DrawThemeBackground ExplorerBar 6 1", "DrawThemeBackground ExplorerBar 7 3",
        "DrawThemeBackground ExplorerBar 7 2", "DrawThemeBackground ExplorerBar 7 1"}},
      {"expand glyph and expand button",
       [&] {
         Themed()->PaintExpandGlyph(canvas, TRect(0, 0, 9, 9), clDefault, true);
         // The red colours have no effect on the call: the button uses the same part as the glyph,
         // and only the flag changes the state, 2 for true and 1 for false.
         Themed()->PaintExpandButton(canvas, TRect(10, 0, 19, 9), clRed, clRed, false);
       },
       {"DrawThemeBackground TreeView 2 2", "DrawThemeBackground TreeView 2 1"}},
      {"filter drop-down, border, footer border, tab area",
       [&] {
         Themed()->PaintFilterDropDownButton(canvas, TRect(0, 0, 9, 9), true, kxbsPressed);
         Themed()->PaintBorder(canvas, TRect(0, 0, 9, 9));
         Themed()->PaintFooterBorder(canvas, TRect(0, 0, 9, 9));
         Themed()->PaintTabArea(canvas, TRect(0, 0, 9, 9), false, kxAllBorders);
         // Adds no line to the expected list: with a theme the tab frame draws nothing itself.
         Themed()->PaintTabFrame(canvas, TRect(0, 0, 9, 9), false, kxAllBorders, 1);
       },
       {"DrawThemeBackground ComboBox 1 3", "DrawThemeBackground ListView 5 0",
        "DrawThemeEdge Edit 0 0", "DrawThemeBackground Tab 9 0"}},
  };
  for (const Case& c : cases) {
    Clear();
    c.paint();
    EXPECT_EQ(Drawn(), c.expected) << c.what;
  }
  // The radio button's rectangle is the part's true size at (left, top).
  Clear();
  // Differs from the fake's usual size, so the rectangle must come from the size query: 3 + 14 =
  // 17 and 4 + 15 = 19.
  themes.partSize = {14, 15};
  Themed()->PaintRadioButton(canvas, 3, 4, clDefault, false, kxbsNormal);
  ASSERT_EQ(Record().backgrounds.size(), 1u);
  EXPECT_EQ(Record().backgrounds[0], "Button 2 1 (3,4,17,19)");
}

// Sizes and widths measured from the theme: the fake's content rectangle is
// its bounds less 1, its part size 13 x 17.
TEST_F(kxThemedPainterTest, MeasuredValues) {
  TPainter p = Themed();
  // The themed box image includes its frame, so no border is left to add; the fallback value is 2.
  EXPECT_EQ(p->CheckBorderWidth(), 0);
  EXPECT_EQ(p->CheckBoxSize(), TSize(13, 17));
  // The part's 13 x 17 plus 4 in each direction.
  EXPECT_EQ(p->CloseButtonSize(), TSize(17, 21));
  EXPECT_EQ(p->ExpandButtonSize(), 13);
  EXPECT_EQ(p->SmallExpandButtonSize(), 13);
  EXPECT_EQ(p->GroupExpandButtonSize(), 13);
  EXPECT_EQ(p->BorderWidth(), 1);
  EXPECT_EQ(p->HeaderEdgeWidth(), 1);
  EXPECT_EQ(p->FooterCellBorderWidth(), 1);
  EXPECT_EQ(p->TabFrameOffset(false), 1);
  EXPECT_EQ(p->TabAreaOffset(true), 1);
  EXPECT_EQ(p->GetButtonContentMargins(3, 1), TRect(1, 1, 1, 1));
  EXPECT_EQ(p->GetButtonContentBounds(nullptr, TRect(0, 0, 20, 10)), TRect(1, 1, 19, 9));
  EXPECT_EQ(p->ButtonFaceColor(kxbsHot), static_cast<TColor>(RGB(1, 2, 3)));
  EXPECT_EQ(p->ButtonTextColor(kxbsHot), static_cast<TColor>(RGB(1, 2, 3)));
  // The same measurements are taken again, now checking which part and state they ask for. That
  // new log lines appear also shows that the values are read from the theme on each call, not
  // cached.
  themes.log.clear();
  EXPECT_EQ(p->ButtonBorderWidth(kxbsDefault), 1);
  EXPECT_EQ(themes.log.back(), "GetThemeBackgroundContentRect Button 1 5");
  EXPECT_EQ(p->CheckBoxSize(), TSize(13, 17));
  EXPECT_EQ(themes.log.back(), "GetThemePartSize Button 3 5");
  EXPECT_EQ(p->CloseButtonSize(), TSize(17, 21));
  EXPECT_EQ(themes.log.back(), "GetThemePartSize Window 19 1");
  EXPECT_EQ(p->ExpandButtonSize(), 13);
  EXPECT_EQ(themes.log.back(), "GetThemePartSize TreeView 2 2");
  EXPECT_EQ(p->GroupExpandButtonSize(), 13);
  EXPECT_EQ(themes.log.back(), "GetThemePartSize ExplorerBar 7 1");
  EXPECT_TRUE(p->IsPointInGroupExpandButton(TRect(0, 0, 9, 9), TPoint(4, 4)));
  EXPECT_EQ(themes.log.back(), "GetThemeBackgroundRegion ExplorerBar 7 1");
  // The right edge is exclusive: with bounds of 0 to 9, x = 8 is the last column inside.
  EXPECT_FALSE(p->IsPointInGroupExpandButton(TRect(0, 0, 9, 9), TPoint(9, 4)));
  // A partly transparent push button grows every margin by 1.
  ThemeFunctions().Entries[teIsThemeBackgroundPartiallyTransparent] = reinterpret_cast<FARPROC>(
      reinterpret_cast<void (*)()>(+[](HTHEME, int, int) -> BOOL WINAPI { return TRUE; }));
  // The content margin of 1 plus 1 for transparency gives 2 on each side.
  EXPECT_EQ(p->GetButtonContentMargins(3, 1), TRect(2, 2, 2, 2));
}

// The list view's border shows only its one-pixel rim, and the clip region
// is as it was afterwards.
TEST_F(kxThemedPainterTest, BorderShowsOnlyTheRim) {
  Clear();
  // Makes the background entry flood the whole rectangle, so whatever stays purple was protected
  // by the painter's clipping.
  Record().fill = true;
  Themed()->PaintBorder(canvas, TRect(2, 2, 12, 12));
  EXPECT_EQ(surface.At(2, 2), RGB(255, 0, 0));
  // Right is exclusive, so x = 11 is the last column of the rectangle and belongs to the rim.
  EXPECT_EQ(surface.At(11, 6), RGB(255, 0, 0));
  EXPECT_EQ(surface.At(3, 3), RGB(200, 0, 200));
  EXPECT_EQ(surface.At(10, 10), RGB(200, 0, 200));
  // Draws inside the area that was shut out a moment ago. If the painter left its clip region
  // behind, this fill would be lost and the pixel would stay purple.
  canvas->SetBrushColor(clLime);
  canvas->FillRect(TRect(3, 3, 5, 5));
  EXPECT_EQ(surface.At(3, 3), RGB(0, 255, 0));
}

// Header text moves by (1, 1) when pressed; footer text sits in the text
// bounds of the cell (the fake's content rectangle makes the border 1 wide).
TEST_F(kxThemedPainterTest, TextRectangles) {
  Clear();
  for (TkxButtonState s : {kxbsNormal, kxbsPressed})
    Themed()->PaintHeaderCell(canvas, TRect(0, 0, 30, 18), TRect(2, 2, 28, 16), {}, kxAllBorders, s,
                              {}, "Hd", font, clBtnText, clBtnFace);
  // The cell (0,0,30,18) less the border of 1 is (1,1,29,17); a further 2 on each side gives the
  // expected (3,3,27,15).
  Themed()->PaintFooterCell(canvas, TRect(0, 0, 30, 18), {}, "12", font, clBtnText, clBtnFace);
  EXPECT_EQ(Record().textRects,
            (std::vector<std::string>{"(2,2,28,16)", "(3,3,29,17)", "(3,3,27,15)"}));
}

// The themed check box is one image: no frame, the glyph over the whole box.
TEST_F(kxThemedPainterTest, CheckBoxHasNoFrameOfItsOwn) {
  Clear();
  Themed()->PaintCheckBox(canvas, TRect(2, 2, 15, 15), true, kxbsNormal);
  ASSERT_EQ(Record().backgrounds.size(), 1u);
  EXPECT_EQ(Record().backgrounds[0], "Button 3 5 (2,2,15,15)");
  // The recording entry draws nothing while fill and mark are off, so any changed pixel would be a
  // frame or glyph drawn by the painter itself.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(surface.At(x, y), RGB(200, 0, 200)) << x << "," << y;
}

TEST_F(kxThemedPainterTest, ThemedTextFlags) {
  auto align = [](TAlignment h, TkxAlignmentVert v, bool multi, bool ellipsis) {
    TkxTextAlignment a;
    a.Horz = h;
    a.Vert = v;
    a.MultiLine = multi;
    a.ShowEndEllipsis = ellipsis;
    return a;
  };
  struct Case {
    TkxTextAlignment alignment;
    DWORD flags;
  } cases[] = {
      {align(taLeftJustify, vaTop, false, false), 0 | 0 | 32 | 10240},
      {align(taRightJustify, vaBottom, false, false), 2 | 8 | 32 | 10240},
      {align(taCenter, vaCenter, true, true), 1 | 4 | 16 | 32768 | 10240},
      {align(taLeftJustify, vaCenter, true, false), 4 | 16 | 10240},
  };
  HTHEME theme = GetThemeHandle(totHeader);
  ASSERT_TRUE(theme);
  for (const Case& c : cases) {
    Clear();
    // Calls the text routine directly with an open Header handle, so the flags are seen without a
    // cell painter choosing the alignment. The canvas font must end up with the requested colour.
    ThemedMeta().PaintThemedText(canvas, theme, clRed, font, "x", c.alignment, TRect(0, 0, 9, 9), 1,
                                 2);
    ASSERT_EQ(Record().textFlags.size(), 1u);
    EXPECT_EQ(Record().textFlags[0], c.flags);
    EXPECT_EQ(canvas->Font()->Color(), clRed);
  }
}

// Vertical tabs are drawn lying down off screen and stood up on the canvas:
// a pixel the theme draws at (3, 1) of the lying tab lands at (1, 3) of the
// tab; what the canvas showed before stays where it was.
TEST_F(kxThemedPainterTest, TabsHorizontalAndTransposed) {
  Record().mark = true;
  // The first rectangle recorded is the tab, the second the clip. A side without a border is
  // pushed 2 pixels past the clip so that its edge is cut off: 10 to 30 becomes 8 to 32. Tabs that
  // are not pressed start 1 pixel lower, at 6 instead of 5. Vertical tabs are recorded lying down
  // at the origin, 20 x 6 for a 6 x 20 tab.
  struct Case {
    bool vertical;
    TkxBorders borders;
    TkxButtonState state;
    const char* seen;
    POINT mark;
  } cases[] = {
      {false, kxAllBorders, kxbsPressed, "Tab 1 3 (10,5,30,11) (10,5,30,11)", {13, 6}},
      {false, {bTop}, kxbsNormal, "Tab 1 1 (8,6,32,11) (10,5,30,11)", {13, 6}},
      {true, kxAllBorders, kxbsHot, "Tab 1 2 (0,1,20,6) (0,0,20,6)", {11, 8}},
      {true, {bLeft}, kxbsPressed, "Tab 1 3 (-2,0,22,6) (0,0,20,6)", {11, 8}},
  };
  for (const Case& c : cases) {
    Clear();
    const TRect R = c.vertical ? TRect(10, 5, 16, 25) : TRect(10, 5, 30, 11);
    // This point lies inside both the horizontal and the vertical rectangle. For a vertical tab it
    // survives only if the canvas content is carried into the off-screen picture and back to the
    // same place.
    SetPixel(surface.DC(), 14, 7, RGB(0, 255, 0));
    Themed()->PaintTab(canvas, R, "T", font, clBtnText, c.vertical, c.borders, c.state);
    ASSERT_EQ(Record().backgrounds.size(), 1u);
    EXPECT_EQ(Record().backgrounds[0], c.seen);
    // Horizontal: (10 + 3, 5 + 1) = (13, 6). Vertical, with the offsets swapped: (10 + 1, 5 + 3) =
    // (11, 8).
    EXPECT_EQ(surface.At(c.mark.x, c.mark.y), RGB(255, 0, 0)) << c.vertical;
    EXPECT_EQ(surface.At(14, 7), RGB(0, 255, 0)) << c.vertical;
    // The caption comes last, over the background, and with the same state.
    EXPECT_EQ(Drawn().back(),
              "DrawThemeText Tab 1 " + std::to_string(c.state == kxbsDefault ? 1 : c.state));
  }
}

// The pane reaches past the sides by the content margins and 10 pixels past
// the far side; only the rectangle itself is drawn.
TEST_F(kxThemedPainterTest, TabAreaPane) {
  Clear();
  // Horizontal tabs: the sides go out by 1 (2 to 1, 30 to 31) and the bottom by 10 (20 to 30),
  // while the top stays. In the vertical call top and bottom go out by 1 and the right side by 10.
  // The clip is the given rectangle both times.
  Themed()->PaintTabArea(canvas, TRect(2, 3, 30, 20), false, kxAllBorders);
  Themed()->PaintTabArea(canvas, TRect(2, 3, 30, 20), true, kxAllBorders);
  EXPECT_EQ(Record().backgrounds, (std::vector<std::string>{"Tab 9 0 (1,3,31,30) (2,3,30,20)",
                                                            "Tab 9 0 (2,2,40,21) (2,3,30,20)"}));
}

// ---------------------------------------------------------------------------
// Wine's real theme

TEST(kxThemedPainterSmoke, DrawsWithTheRealTheme) {
  PainterUnits units;
  // No fake is installed here, so the result depends on the system's theme; without one there is
  // nothing to check and the test is skipped.
  if (!IsThemingAvailable(ThemeClassBit(totButton) | ThemeClassBit(totScrollBar)))
    GTEST_SKIP() << "no visual theme in this prefix";
  DibSurface surface{40, 40, RGB(200, 0, 200)};
  TkxCanvas* canvas = Create<TkxCanvas>(&surface.canvas);
  TFont* font = Create<TFont>();
  for (const Operation& op : Operations(font)) {
    op.paint(Themed(), canvas);
    // Keeps a clip region left by one operation from hiding what the next one draws.
    SelectClipRgn(surface.DC(), nullptr);
  }
  int changed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) changed += surface.At(x, y) != RGB(200, 0, 200);
  // The operations paint over each other without clearing in between, so this is only a low bound
  // out of 1600 pixels, not a check of the look.
  EXPECT_GT(changed, 100);
  EXPECT_GT(Themed()->CheckBoxSize().cx, 0);
  font->Free();
  canvas->Free();
  // Closes the real handles while the units, declared first and destroyed last, are still up.
  CloseAllThemeHandles();
}

}  // namespace themed_painter_tests
