#include <gtest/gtest.h>
#include <windows.h>

#include "LoomNavigator.h"
#include "MemoFixture.h"

namespace {

// A memo measuring on a memory device context, 400 pixels of text area.
class PixelTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    dc = CreateCompatibleDC(nullptr);
    canvas = Create<TCanvas>();
    canvas->SetHandle(dc);
    memo->SetPaintCanvas(canvas);
    // Whatever face the font mapper picks for a fixed pitch: the expected
    // widths are measured on the same device context.
    memo->Font()->SetName("Courier New");
    memo->Font()->SetPitch(fpFixed);
    memo->Font()->SetHeight(-13);
    memo->Metrics().TextAreaWidth = 400;
    memo->Metrics().SpaceWidth = W(" ");
    memo->SetLineHeight(16);
    nav = Create<TLoomNavigator>(memo);
  }
  void TearDown() override {
    nav->Free();
    memo->SetPaintCanvas(nullptr);
    canvas->Free();
    DeleteDC(dc);
    MemoTest::TearDown();
  }
  int W(const std::string& S) {
    memo->SelectStyleFont(canvas->Font(), memo->StyleOf(0, 0));
    return canvas->TextWidth(S);
  }
  int XAt(int Pos) {
    nav->Forget();
    nav->SetPos(Pos);
    return nav->PixelX();
  }
  // X of an offset seen from the paragraph's first line (its stop included).
  int XOnFirstLine(int Offset) {
    nav->Forget();
    nav->SetPos(Pars()->Par(0)->StartPos);
    nav->LineInParagraph();
    nav->SetLineOffset(Offset);
    return nav->PixelX();
  }
  void SetLine0(int Par, int Width) {
    LineRec l = Pars()->Par(Par)->GetLine0();
    l.Width = l.FullWidth = Width;
    Pars()->Par(Par)->SetLine0(l);
  }
  // "a b c d e" in two lines: "a b c d " with three stretched spaces, and "e".
  void SetJustifiedText() {
    SetText("a b c d e");
    nav->Forget();
    TLinesList* lines = Create<TLinesList>();
    lines->Bind(Pars()->Par(0));
    lines->SetLineTotal(2);
    LineRec first{0, 8, W("a b c d"), W("a b c d "), 3, 0, 0, 0};
    LineRec second{8, 9, W("e"), W("e"), 0, 9, 0, 8};
    lines->StoreLine(0, first);
    lines->StoreLine(1, second);
    lines->Free();
    memo->SetJustified(true);
  }
  HDC dc = nullptr;
  TCanvas* canvas = nullptr;
  TLoomNavigator* nav = nullptr;
};

}  // namespace

TEST_F(PixelTest, TheFontIsFixedPitch) {
  EXPECT_EQ(W("i"), W("W"));
  EXPECT_GT(W("i"), 3);
}

TEST_F(PixelTest, StartOfTheLineByAlignment) {
  const std::string text = "Hello world";
  SetText(text);
  const int w = W(text);
  SetLine0(0, w);
  struct Case {
    TAlignment align;
    int start;
  } cases[] = {{taLeftJustify, 8}, {taRightJustify, 400 - 8 - w}, {taCenter, 8 + (384 - w) / 2}};
  for (const Case& c : cases) {
    memo->SetAlignment(c.align);
    for (int scroll : {0, 30}) {
      memo->Metrics().HorzOffset = scroll;
      EXPECT_EQ(c.start - scroll, XAt(0)) << c.align;
      EXPECT_EQ(c.start + W("Hello") - scroll, XAt(5)) << c.align;
      EXPECT_EQ(c.start + w - scroll, XAt(11)) << c.align;
    }
  }
}

TEST_F(PixelTest, TabsEndAtTheNextStop) {
  SetText("ab\tc\td");
  const int sw = memo->Metrics().SpaceWidth;
  ASSERT_GT(sw, 1);
  for (int tabs : {8, 2, -40, -7}) {
    memo->SetTabStops(tabs);
    const int t = tabs > 0 ? tabs * sw : -tabs;
    int firstStop = (W("ab") / t + 1) * t;
    int secondStop = ((firstStop + W("c")) / t + 1) * t;
    EXPECT_EQ(8 + firstStop, XAt(3)) << tabs;
    EXPECT_EQ(8 + secondStop, XAt(5)) << tabs;
    EXPECT_EQ(8 + secondStop + W("d"), XAt(6)) << tabs;
  }
}

TEST_F(PixelTest, JustifiedSpacesShareTheSpareWidth) {
  SetJustifiedText();
  memo->SetAlignment(taRightJustify);  // a justified line starts at the left margin anyway
  const int width = W("a b c d");
  struct Case {
    int spare;
    int extra[3];  // per stretched space; the remainder goes where the accumulator says
  } cases[] = {
      {0, {0, 0, 0}}, {30, {10, 10, 10}}, {31, {10, 10, 11}}, {32, {11, 10, 11}}, {7, {2, 2, 3}}};
  for (const Case& c : cases) {
    memo->Metrics().TextAreaWidth = 16 + width + c.spare;
    int x = 8;
    for (int o = 0; o < 8; ++o) {
      EXPECT_EQ(x, XAt(o)) << "spare " << c.spare << " offset " << o;
      x += W(std::string(1, "a b c d "[o]));
      if (o == 1 || o == 3 || o == 5) x += c.extra[o / 2];
    }
    // The trailing space is not stretched.
    EXPECT_EQ(x, XOnFirstLine(8)) << "spare " << c.spare;
    EXPECT_EQ(8 + width + c.spare, XAt(7)) << "spare " << c.spare;
  }
  // The last line of the paragraph follows the alignment.
  memo->Metrics().TextAreaWidth = 400;
  nav->Forget();
  nav->SetPos(8);
  ASSERT_EQ(1, nav->LineInParagraph());
  EXPECT_EQ(400 - 8 - W("e"), nav->PixelX());
}

TEST_F(PixelTest, SetFromXFindsTheCharacterAtEveryMiddle) {
  for (bool justified : {false, true}) {
    if (justified) {
      SetJustifiedText();
      memo->Metrics().TextAreaWidth = 16 + W("a b c d") + 31;
    } else {
      SetText("Wide, iiil\tmm");
      memo->SetJustified(false);
    }
    memo->Metrics().HorzOffset = 13;
    nav->Forget();
    nav->SetPos(0);
    const LineRec line = *nav->LinesOfParagraph()->LineAt(0);
    for (int o = line.Start; o < line.Stop; ++o) {
      int left = XOnFirstLine(o);
      int w = XOnFirstLine(o + 1) - left;
      ASSERT_GT(w, 1);
      struct Probe {
        int x;
        int offset;
      } probes[] = {{left, o}, {left + w / 2 - 1, o}, {left + w / 2, o + 1}};
      for (const Probe& p : probes) {
        nav->Forget();
        nav->SetPos(line.Start);
        nav->SetFromX(p.x);
        EXPECT_EQ(p.offset, nav->ParOffset()) << "justified " << justified << " x " << p.x;
      }
    }
    nav->SetFromX(-1000);
    EXPECT_EQ(line.Start, nav->ParOffset());
    nav->SetFromX(100000);
    EXPECT_EQ(line.Stop, nav->ParOffset());
    EXPECT_EQ(0, nav->LineInParagraph());
  }
}

TEST_F(PixelTest, PointsAndPixelsAgree) {
  SetText("first\r\nsecond line\r\nthird");
  memo->Metrics().TextTop = 3;
  memo->Metrics().VertOffset = 16;
  struct Case {
    int pos;
    int y;
  } cases[] = {{2, 3 - 16}, {10, 3}, {22, 3 + 16}};
  for (const Case& c : cases) {
    nav->Forget();
    nav->SetPos(c.pos);
    EXPECT_EQ(c.y, nav->PixelY()) << c.pos;
    TPoint p = nav->PixelPos();
    TLoomNavigator* back = Create<TLoomNavigator>(memo);
    back->SetFromPoint(TPoint{p.X, p.Y + 5});
    EXPECT_EQ(c.pos, back->Pos()) << c.pos;
    back->Free();
  }
  // Below the last line: the end of the text.
  nav->SetPos(0);
  nav->SetFromPoint(TPoint{10, 3 - 16 + 3 * 16 + 1});
  EXPECT_EQ(Pars()->TextLength, nav->Pos());
  // Above the first line: the first line.
  nav->SetFromPoint(TPoint{0, -500});
  EXPECT_EQ(0, nav->Pos());
}

TEST_F(PixelTest, CharWidthInTheFontOfItsStyle) {
  SetText("W\x02W");
  Pars()->StaticFormat = 1;
  nav->SetPos(0);
  EXPECT_EQ(W("W"), nav->CharWidthAtPos());
  nav->SetPos(1);
  EXPECT_EQ(0, nav->CharWidthAtPos());  // a code has no width
  nav->SetPos(2);
  memo->SelectStyleFont(canvas->Font(), memo->StyleOf(1, 0));
  EXPECT_EQ(canvas->TextWidth("W"), nav->CharWidthAtPos());
  nav->SetPos(3);
  EXPECT_EQ(0, nav->CharWidthAtPos());
}

TEST_F(PixelTest, ZeroSettingsDivideNothing) {
  // Tab stops 0: a tab is one space wide.
  SetText("ab\tc");
  memo->SetTabStops(0);
  EXPECT_EQ(8 + W("ab") + memo->Metrics().SpaceWidth, XAt(3));
  // A justified line without stretched spaces (after its last tab) is not stretched.
  SetJustifiedText();
  TLinesList* lines = Create<TLinesList>();
  lines->Bind(Pars()->Par(0));
  lines->LineAt(0)->JustifySpaces = 0;
  lines->Free();
  memo->Metrics().TextAreaWidth = 300;
  EXPECT_EQ(8 + W("a b c d"), XAt(7));
  // No line height yet (it is computed with the window): every point is line 0 or beyond.
  memo->Metrics().LineHeight = 0;
  nav->SetFromPoint(TPoint{0, 0});
  EXPECT_EQ(0, nav->Pos());
  nav->SetFromPoint(TPoint{0, 40});
  EXPECT_EQ(Pars()->TextLength, nav->Pos());
}
