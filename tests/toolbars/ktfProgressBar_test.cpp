/*
 * Checks a progress bar control: the values its properties take, the text it shows, the pixels
 * each style paints and the area a change invalidates. The fixture supplies a horizontal bar of
 * 150 x 16 on white with a fixed font. Painting tests draw that bar into a bitmap through Snapshot
 * and count pixels of one colour, so the form need not be shown. Repaint tests show the form,
 * clear pending painting with UpdateWindow, make one change and then look at the invalid region,
 * either directly or as TRecordingBar noted it.
 */
#include "ktfProgressBar.h"

#include <gtest/gtest.h>

#include <vector>

#include "../framework/FormsFixture.h"
#include "Bitmaps.h"
#include "Forms.h"

namespace ktfprogressbar_test {

// Resolves a colour constant to a plain RGB value, the form in which Pixels reports what was
// drawn.
TColor Rgb(TColor c) { return ColorToRGB(c); }

// A progress bar that records the window's update region at each paint.
class TRecordingBar : public TktfProgressBar {
  KL_CLASS(TRecordingBar, TktfProgressBar)
 public:
  using TktfProgressBar::TktfProgressBar;
  // The region is read before the inherited handler runs, because painting validates the window
  // and GetUpdateRgn would then report nothing.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_PAINT && HandleAllocated()) {
      // GetUpdateRgn fills a region that already exists, so an empty one is made first and deleted
      // once its box is known.
      HRGN rgn = CreateRectRgn(0, 0, 0, 0);
      GetUpdateRgn(WindowHandle(), rgn, FALSE);
      RECT box;
      GetRgnBox(rgn, &box);
      DeleteObject(rgn);
      // Only the bounding box is kept: two separate strips painted in one go would be recorded as
      // one rectangle spanning both.
      updates.push_back(TRect(box.left, box.top, box.right, box.bottom));
    }
    TktfProgressBar::WndProc(Message);
  }
  std::vector<TRect> updates;
};

class ProgressBarTest : public FormControlsTest {
 protected:
  // The orientation is set because the control starts out vertical, and the font is pinned so that
  // text sizes do not depend on the form's font.
  void SetUp() override {
    FormControlsTest::SetUp();
    bar = Make<TRecordingBar>();
    bar->SetColor(clWhite);
    bar->SetOrientation(orHorizontal);
    bar->SetBounds(10, 10, 150, 16);
    bar->Font()->SetName("Arial");
    bar->Font()->SetHeight(-11);
    bar->Font()->SetColor(clBlack);
  }
  // The bar drawn by its own painting into a memory bitmap.
  TBitmap* Snapshot() {
    bar->HandleNeeded();
    // The caller owns the bitmap; the tests hold it in an Owned. Its 24-bit format keeps eight
    // bits per channel, so colours can be compared exactly.
    TBitmap* b = Create<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(bar->Width(), bar->Height());
    bar->PaintTo(b->Canvas()->Handle(), 0, 0);
    return b;
  }
  // Right and bottom are exclusive: TRect(2, 2, 75, 14) covers 73 x 12 pixels. Each comparison
  // adds 1 or 0 to the count.
  static int CountColor(TBitmap* b, TColor c, const TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += b->Canvas()->Pixels(x, y) == Rgb(c);
    return n;
  }
  TRecordingBar* bar = nullptr;
};

TEST_F(ProgressBarTest, Defaults) {
  // A fresh control is needed here, since SetUp has already changed properties of bar. It has no
  // owner and is freed by hand.
  TktfProgressBar* b = Create<TktfProgressBar>(nullptr);
  EXPECT_EQ(150, b->Width());
  EXPECT_EQ(16, b->Height());
  EXPECT_EQ(100, b->Max());
  EXPECT_EQ(0, b->Min());
  EXPECT_EQ(0, b->Position());
  EXPECT_EQ(sRectangles, b->Style());
  EXPECT_EQ(orVertical, b->Orientation());
  // A TColor holds blue in its high byte, so this value is navy, the colour the painting tests
  // count when they set no BeginColor.
  EXPECT_EQ(TColor(0x800000), b->BeginColor());
  EXPECT_EQ(TColor(0xFFFFFF), b->EndColor());
  EXPECT_EQ(TktfBevelOuter::bvLowered, b->BevelOuter());
  EXPECT_EQ(TktfBevelOuter::bvNone, b->BarBevelOuter());
  EXPECT_EQ(stsPercent, b->ShowTextStyle());
  EXPECT_EQ(10, b->Step());
  EXPECT_TRUE(b->TransparentGlyph());
  EXPECT_EQ("bvLowered", GetEnumProp(b, "BevelOuter"));
  EXPECT_EQ("alNone", GetEnumProp(b, "Align"));
  b->Free();
}

TEST_F(ProgressBarTest, MinAndMaxAcceptance) {
  struct Step {
    bool setMax;
    int value;
    int min, max;  // afterwards
  };
  // The steps build on each other: each starts from the range the one before left. After Max 50
  // and Min 50 the range is 50 to 50, so Min 60 is refused, while Min -5 widens it.
  const Step steps[] = {
      {true, -1, 0, 100},  // Max below Min: refused
      {true, 0, 0, 0},     // Max equal to Min: taken
      {false, 1, 0, 0},    // Min above Max: refused
      {true, 50, 0, 50},  {false, 50, 50, 50}, {false, 60, 50, 50}, {false, -5, -5, 50},
  };
  bar->SetPosition(70);
  for (const Step& s : steps) {
    if (s.setMax)
      bar->SetMax(s.value);
    else
      bar->SetMin(s.value);
    EXPECT_EQ(s.min, bar->Min()) << s.value;
    EXPECT_EQ(s.max, bar->Max()) << s.value;
  }
  EXPECT_EQ(70, bar->Position());  // never checked against the range
  bar->SetPosition(-20);
  EXPECT_EQ(-20, bar->Position());
}

TEST(ProgressBarBlend, BlendColorTable) {
  // The third argument is the step and the fourth the number of steps. Halfway, red is 10 + 245 /
  // 2 = 132.5 and green is 200 / 2 = 100.
  const TColor c1 = TColor(RGB(10, 200, 255)), c2 = TColor(RGB(255, 0, 10));
  EXPECT_EQ(c1, BlendColor(c1, c2, 0, 2));
  EXPECT_EQ(c2, BlendColor(c1, c2, 2, 2));
  // 132.5, 100 and 132.5: each truncated.
  EXPECT_EQ(TColor(RGB(132, 100, 132)), BlendColor(c1, c2, 1, 2));
  // With zero steps there is no fraction to work out, so the first colour is expected whatever the
  // step.
  EXPECT_EQ(c1, BlendColor(c1, c2, 5, 0));
}

TEST_F(ProgressBarTest, TextTable) {
  struct Case {
    int min, max, position;
    TktfShowTextStyle style;
    const char* text;
  };
  // The percentage counts from Min: 13 in the range 10 to 20 gives 3 * 100 / 10 = 30. The position
  // style shows the plain number, even one below Min.
  const Case cases[] = {
      {0, 200, 101, stsPercent, "50 %"},  // 50.5: halves to even
      {0, 200, 103, stsPercent, "52 %"},  // 51.5
      {0, 200, 105, stsPercent, "52 %"},  // 52.5
      {0, 200, 200, stsPercent, "100 %"}, {0, 200, 101, stsPosition, "101"},
      {10, 20, 13, stsPercent, "30 %"},   {0, 0, 5, stsPercent, "0 %"},  // Max = Min
      {0, 3, 1, stsPercent, "33 %"},      {0, 100, -7, stsPosition, "-7"},
  };
  for (const Case& c : cases) {
    // Min goes far down first because a Max below Min is refused. Going straight from 10..20 to a
    // Max of 0 would leave the old range in place.
    bar->SetMin(-1000);
    bar->SetMax(c.max);
    bar->SetMin(c.min);
    bar->SetPosition(c.position);
    bar->SetShowTextStyle(c.style);
    EXPECT_EQ(c.text, bar->DisplayText()) << c.position;
  }
}

// Horizontal, lowered bevel: the inner rectangle is (2, 2, 148, 14).
TEST_F(ProgressBarTest, NoBarAtMin) {
  for (TktfPBStyle style : {sSolid, sRectangles, sExSolid, sExRectangles}) {
    bar->SetStyle(style);
    bar->SetPosition(0);
    Owned<TBitmap> shot(Snapshot());
    // Navy is the default BeginColor and also the first column of a gradient, so this one count
    // serves the plain and the gradient styles.
    EXPECT_EQ(0, CountColor(shot.get(), clNavy, TRect(0, 0, 150, 16))) << style;
    // Below Min the bar would run backwards: nothing is drawn either.
    bar->SetPosition(-20);
    Owned<TBitmap> below(Snapshot());
    EXPECT_EQ(0, CountColor(below.get(), clNavy, TRect(0, 0, 150, 16))) << style;
  }
}

// Too short for one full block: the closing block starts at the bar's start,
// not over the bevel (horizontal) or nowhere (vertical).
TEST_F(ProgressBarTest, ClosingBlockOfAShortBar) {
  bar->SetStyle(sRectangles);
  bar->SetBounds(10, 10, 12, 16);  // inner (2, 2, 10, 14); blocks of 10
  bar->SetPosition(100);
  Owned<TBitmap> flat(Snapshot());
  // Equal counts over the whole control and over the inner rectangle prove that no navy pixel lies
  // on the bevel.
  EXPECT_EQ(8 * 12, CountColor(flat.get(), clNavy, TRect(0, 0, 12, 16)));
  EXPECT_EQ(8 * 12, CountColor(flat.get(), clNavy, TRect(2, 2, 10, 14)));
  bar->SetOrientation(orVertical);
  bar->SetBounds(10, 10, 16, 12);  // inner (2, 2, 14, 10)
  Owned<TBitmap> upright(Snapshot());
  EXPECT_EQ(12 * 8, CountColor(upright.get(), clNavy, TRect(0, 0, 16, 12)));
  EXPECT_EQ(12 * 8, CountColor(upright.get(), clNavy, TRect(2, 2, 14, 10)));
}

// Position - Min times the bar's length does not fit 32 bits here.
TEST_F(ProgressBarTest, LargeRanges) {
  bar->SetStyle(sSolid);
  // 50,000,000 times the inner length of 146 is 7.3 billion, beyond 32 bits; half the range must
  // still give 73 pixels. The percentage has the same problem, with a factor of 100.
  bar->SetMax(100000000);
  bar->SetPosition(50000000);
  Owned<TBitmap> shot(Snapshot());
  EXPECT_EQ(73 * 12, CountColor(shot.get(), clNavy, TRect(2, 2, 75, 14)));
  bar->SetShowText(true);
  EXPECT_EQ("50 %", bar->DisplayText());
}

TEST_F(ProgressBarTest, RectanglesCloseWithAShorterBlock) {
  bar->SetStyle(sRectangles);
  bar->SetPosition(100);
  Owned<TBitmap> shot(Snapshot());
  // Blocks of 10 (8 filled, 2 apart) from x = 2; the last full one ends at
  // 140, the closing one fills 142 to 147.
  auto navy = [&](int x) { return shot->Canvas()->Pixels(x, 8) == Rgb(clNavy); };
  // For example x = 9 is pixel 7 of its block and filled, x = 10 is pixel 8 and lies in the gap,
  // and x = 12 starts the next block.
  for (int x = 2; x < 148; ++x) {
    const int inBlock = (x - 2) % 10;
    const bool want = x >= 142 || inBlock < 8;
    EXPECT_EQ(want, navy(x)) << x;
  }
  EXPECT_FALSE(navy(148));
  // Below the maximum no closing block.
  bar->SetPosition(99);
  Owned<TBitmap> short_(Snapshot());
  // At 99 the bar is 144 pixels long and reaches x = 145, but the rest after the last full block
  // is too short for another one and stays empty.
  EXPECT_NE(Rgb(clNavy), short_->Canvas()->Pixels(145, 8));
}

TEST_F(ProgressBarTest, GradientOfOneColourIsPlain) {
  bar->SetStyle(sExSolid);
  bar->SetBeginColor(clTeal);
  bar->SetEndColor(clTeal);
  bar->SetPosition(50);
  Owned<TBitmap> shot(Snapshot());
  // 50 of 100 over 146 pixels: 73.
  EXPECT_EQ(73 * 12, CountColor(shot.get(), clTeal, TRect(2, 2, 75, 14)));
  EXPECT_EQ(73 * 12, CountColor(shot.get(), clTeal, TRect(0, 0, 150, 16)));
  // A real gradient: the first column has the begin colour, the last not.
  bar->SetEndColor(clWhite);
  Owned<TBitmap> blend(Snapshot());
  EXPECT_EQ(Rgb(clTeal), blend->Canvas()->Pixels(2, 8));
  // The gradient is spread over the whole inner length, not over the visible part: column 74 is
  // step 72 of 146, just short of halfway to white.
  EXPECT_EQ(Rgb(BlendColor(clTeal, clWhite, 72, 146)), blend->Canvas()->Pixels(74, 8));
}

TEST_F(ProgressBarTest, VerticalFillsFromTheBottom) {
  bar->SetOrientation(orVertical);
  bar->SetBounds(10, 10, 16, 150);
  bar->SetStyle(sSolid);
  bar->SetPosition(50);
  Owned<TBitmap> shot(Snapshot());
  // Inner (2, 2, 14, 148): the bar from 148 - 73 = 75 down.
  EXPECT_EQ(73 * 12, CountColor(shot.get(), clNavy, TRect(0, 0, 16, 150)));
  EXPECT_EQ(73 * 12, CountColor(shot.get(), clNavy, TRect(2, 75, 14, 148)));
}

TEST_F(ProgressBarTest, EqualMinAndMaxPaintNoBar) {
  bar->SetStyle(sSolid);
  bar->SetMax(0);
  bar->SetShowText(true);
  bar->SetPosition(5);
  EXPECT_EQ("0 %", bar->DisplayText());
  Owned<TBitmap> shot(Snapshot());
  EXPECT_EQ(0, CountColor(shot.get(), clNavy, TRect(0, 0, 150, 16)));
  // The text is still painted without a bar. The low threshold only asks for some black ink and
  // does not depend on exact letter shapes.
  EXPECT_GT(CountColor(shot.get(), clBlack, TRect(0, 0, 150, 16)), 5);
}

TEST_F(ProgressBarTest, TextIsCentredAndTurnedWhenVertical) {
  bar->SetStyle(sSolid);
  bar->SetShowText(true);
  bar->SetShowTextStyle(stsPosition);
  bar->SetPosition(0);
  bar->SetMax(100000);
  bar->SetPosition(88888);
  // A white bar on the white ground leaves the black text for inkBox to measure.
  bar->SetBeginColor(clWhite);
  auto inkBox = [&](TBitmap* b) {
    // The box starts inside out, so the first black pixel sets all four sides. Without one, width
    // and height both stay at -10001 and the comparison after it fails.
    TRect box(10000, 10000, -1, -1);
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        if (b->Canvas()->Pixels(x, y) == Rgb(clBlack)) {
          box.Left = std::min<LONG>(box.Left, x);
          box.Top = std::min<LONG>(box.Top, y);
          box.Right = std::max<LONG>(box.Right, x + 1);
          box.Bottom = std::max<LONG>(box.Bottom, y + 1);
        }
    return box;
  };
  Owned<TBitmap> flat(Snapshot());
  TRect f = inkBox(flat.get());
  EXPECT_GT(f.Width(), f.Height());
  EXPECT_LE(std::abs((f.Left + f.Right) / 2 - 75), 3);
  bar->SetOrientation(orVertical);
  bar->SetBounds(10, 10, 20, 150);
  Owned<TBitmap> turned(Snapshot());
  TRect t = inkBox(turned.get());
  EXPECT_GT(t.Height(), t.Width());
  EXPECT_LE(std::abs((t.Top + t.Bottom) / 2 - 75), 3);
}

TEST_F(ProgressBarTest, PositionInvalidatesOnlyItsStrip) {
  struct Case {
    TktfPBStyle style;
    TRect strip;  // for 20 -> 30 on 150 x 16 (ends 30 and 45)
  };
  // The ends are measured on the full width: 150 * 20 / 100 = 30 and 150 * 30 / 100 = 45. Plain
  // styles add 2 pixels on each side, giving 28 and 47; block styles add another 12, giving 16 and
  // 59.
  const Case cases[] = {
      {sSolid, TRect(28, 0, 47, 16)},
      {sExSolid, TRect(28, 0, 47, 16)},
      {sRectangles, TRect(16, 0, 59, 16)},  // one block (2 * 16 / 3 + 2) each side
      {sExRectangles, TRect(16, 0, 59, 16)},
  };
  form->Show();
  for (const Case& c : cases) {
    bar->SetStyle(c.style);
    bar->SetPosition(20);
    UpdateWindow(bar->Handle());
    bar->updates.clear();
    bar->SetPosition(30);
    // No UpdateWindow comes before this check: SetPosition itself has to paint the strip before it
    // returns.
    ASSERT_EQ(1u, bar->updates.size()) << c.style;
    EXPECT_EQ(c.strip, bar->updates[0]) << c.style;
  }
  // With the text shown its box follows, painted after the strip.
  bar->SetShowText(true);
  UpdateWindow(bar->Handle());
  bar->updates.clear();
  bar->SetPosition(40);
  UpdateWindow(bar->Handle());
  ASSERT_EQ(2u, bar->updates.size());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bar->Font()->Handle());
  SIZE widest;
  // The box is measured for "100 %", wider than the texts of 30 and 40, so it covers both the old
  // text and the new one.
  GetTextExtentPoint32A(dc, "100 %", 5, &widest);
  SelectObject(dc, old);
  DeleteDC(dc);
  const int left = (150 - widest.cx) / 2, top = (16 - widest.cy) / 2;
  EXPECT_EQ(TRect(left, top, left + widest.cx, top + widest.cy), bar->updates[1]);
  bar->SetShowText(false);
  // Max equal to Min: the whole bar.
  bar->SetMax(0);
  UpdateWindow(bar->Handle());
  bar->updates.clear();
  bar->SetPosition(5);
  ASSERT_EQ(1u, bar->updates.size());
  EXPECT_EQ(TRect(0, 0, 150, 16), bar->updates[0]);
}

TEST_F(ProgressBarTest, WhichChangesRepaint) {
  struct Case {
    TktfPBStyle style;
    bool showText;
    void (*change)(TktfProgressBar*);
    bool repaints;
  };
  const Case cases[] = {
      {sSolid, false, [](TktfProgressBar* b) { b->SetBeginColor(clRed); }, true},
      {sPictures, false, [](TktfProgressBar* b) { b->SetBeginColor(clRed); }, false},
      {sSolid, false, [](TktfProgressBar* b) { b->SetEndColor(clRed); }, false},
      {sExSolid, false, [](TktfProgressBar* b) { b->SetEndColor(clRed); }, true},
      {sExRectangles, false, [](TktfProgressBar* b) { b->SetEndColor(clRed); }, true},
      {sSolid, false, [](TktfProgressBar* b) { b->SetShowTextStyle(stsPosition); }, false},
      {sSolid, true, [](TktfProgressBar* b) { b->SetShowTextStyle(stsPosition); }, true},
      {sSolid, false, [](TktfProgressBar* b) { b->SetStep(3); }, false},
      {sSolid, false, [](TktfProgressBar* b) { b->SetMax(-1); }, false},  // refused
      {sSolid, false, [](TktfProgressBar* b) { b->SetBarBevelOuter(TktfBevelOuter::bvRaised); },
       true},
  };
  form->Show();
  int i = 0;
  for (const Case& c : cases) {
    // The bar is shared by the rows, so the properties they change are set back first.
    // UpdateWindow then empties the update region, and whatever is invalid afterwards comes from
    // the change alone.
    bar->SetStyle(c.style);
    bar->SetShowText(c.showText);
    bar->SetShowTextStyle(stsPercent);
    bar->SetBeginColor(clNavy);
    bar->SetEndColor(clWhite);
    bar->SetBarBevelOuter(TktfBevelOuter::bvNone);
    UpdateWindow(bar->Handle());
    c.change(bar);
    EXPECT_EQ(c.repaints, GetUpdateRect(bar->Handle(), nullptr, FALSE) != 0) << i;
    ++i;
  }
}

TEST_F(ProgressBarTest, PicturesTileTheGlyph) {
  Owned<TBitmap> glyph(Create<TBitmap>());
  glyph->SetPixelFormat(pf24bit);
  glyph->SetSize(10, 8);
  glyph->Canvas()->Brush()->SetColor(clRed);
  glyph->Canvas()->FillRect(TRect(0, 0, 10, 8));
  bar->SetStyle(sPictures);
  // A glyph of a single colour could disappear if that colour were taken as the transparent one.
  bar->SetTransparentGlyph(false);
  bar->SetGlyph(glyph.get());
  EXPECT_EQ(12, bar->Height());  // the glyph's height and the bevel
  bar->SetPosition(50);
  Owned<TBitmap> shot(Snapshot());
  // Inner (2, 2, 148, 10): the bar ends at 75; whole glyphs up to 72.
  EXPECT_EQ(70 * 8, CountColor(shot.get(), clRed, TRect(0, 0, 150, 12)));
}

}  // namespace ktfprogressbar_test
