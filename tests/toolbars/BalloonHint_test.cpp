/*
 * Tests the balloon hints at three levels: the TBalloonHint settings and their effect on
 * Application, a real hint window over a button, and the functions that wrap, place and paint a
 * balloon. The settings are shared by the whole program, so the fixture saves the hint window
 * class and pause and puts them back after each test. Wrapping, placement and painting are checked
 * on memory bitmaps and fixed rectangles, where sizes and pixels can be stated exactly.
 */
#include "BalloonHint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "Bitmaps.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace balloonhint_test {

class BalloonTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Read before the unit is initialized, so that the values kept are those from before this
    // test.
    savedClass = Application->HintWindowClass();
    savedPause = Application->HintPause();
    BalloonHintUnit.Initialize();
  }
  void TearDown() override {
    Application->SetHintWindowClass(savedClass);
    Application->SetHintPause(savedPause);
    // Two flips leave ShowHint at its old value but make it really change, with the restored
    // window class already in place; assigning the same value would be no change.
    Application->SetShowHint(!Application->ShowHint());
    Application->SetShowHint(!Application->ShowHint());
    BalloonHintUnit.Finalize();
    FormsTest::TearDown();
  }
  THintWindowClass savedClass = nullptr;
  int savedPause = 0;
};

// A white memory bitmap with a fixed font.
TBitmap* Paper(int W, int H) {
  // The caller owns the bitmap and has to free it.
  TBitmap* b = Create<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(W, H);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(TRect(0, 0, W, H));
  b->Canvas()->Font()->SetName("Arial");
  b->Canvas()->Font()->SetHeight(-11);
  return b;
}

std::vector<std::string> Split(const AnsiString& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    // At the last part, end is npos and the length is huge, but substr stops at the end of the
    // string. An empty string gives one empty part.
    parts.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> Words(const AnsiString& s) {
  std::vector<std::string> words;
  // Line breaks and runs of blanks both vanish, so two texts compare equal when they have the same
  // words in the same order, wherever they were broken.
  for (const std::string& line : Split(s, '\r'))
    for (const std::string& w : Split(line, ' '))
      if (!w.empty()) words.push_back(w);
  return words;
}

TEST_F(BalloonTest, SettingsReachTheApplication) {
  TBalloonHint* a = Create<TBalloonHint>(nullptr);
  EXPECT_EQ(TColor(65535), a->HintColor());
  EXPECT_EQ(TColor(8388736), a->HintShadowColor());
  EXPECT_EQ("Arial", a->HintFont()->Name());
  EXPECT_EQ(8, a->HintFont()->Size());
  EXPECT_TRUE(a->HintFont()->Style().Contains(fsItalic));
  EXPECT_EQ(1000, Application->HintPause());
  // Creating the component is not enough to bring in the balloon window; that takes SetHintActive.
  EXPECT_EQ(&THintWindow::StaticClass(), Application->HintWindowClass());

  a->SetHintWidth(400);
  // Widths above 300 are cut to 300.
  EXPECT_EQ(300, a->HintWidth());
  EXPECT_EQ(300, BalloonHintWidth());
  a->SetHintPauseTime(400);
  EXPECT_EQ(400, Application->HintPause());

  // A second settings component: the last write wins.
  TBalloonHint* b = Create<TBalloonHint>(nullptr);
  // Creating the second component has put its default of 250 over the 300 set through the first.
  EXPECT_EQ(250, BalloonHintWidth());
  a->SetHintRadius(9);
  EXPECT_EQ(9, BalloonHintRadius());

  a->SetHintActive(true);
  EXPECT_TRUE(BalloonHintActive());
  EXPECT_EQ(&TNewHint::StaticClass(), Application->HintWindowClass());
  a->SetHintActive(false);
  EXPECT_EQ(&THintWindow::StaticClass(), Application->HintWindowClass());
  b->Free();
  a->Free();
}

TEST_F(BalloonTest, TheNextHintIsABalloon) {
  TForm* form = nullptr;
  // The first form made by CreateForm becomes the main form. If an earlier test left one, a plain
  // form is made instead.
  const bool ownsMain = Application->MainForm() == nullptr;
  if (ownsMain)
    Application->CreateForm(form);
  else
    form = Create<TForm>(nullptr);
  form->SetBounds(200, 200, 300, 200);
  TButton* button = Create<TButton>(form);
  button->SetParent(form);
  button->SetBounds(100, 100, 80, 25);
  button->SetHint("Opens the store");
  button->SetShowHint(true);
  TBalloonHint* settings = Create<TBalloonHint>(form);
  settings->HintFont()->SetName("Courier New");
  settings->SetHintActive(true);
  ShowOnTop(form);
  Pump();

  const TPoint at = button->ClientToScreen(TPoint(40, 12));
  SetCursorPos(at.X, at.Y);
  TMessage move{WM_MOUSEMOVE, 0, MAKELPARAM(40, 12), 0};
  // The mouse message is handed over directly and the hint then activated by hand, so the test
  // does not wait for the pause.
  Application->HintMouseMessage(button, move);
  Application->ActivateHint(at);
  auto* hint = dynamic_cast<TNewHint*>(Application->HintWindow());
  ASSERT_NE(nullptr, hint);
  EXPECT_EQ("Courier New", hint->Canvas()->Font()->Name());
  const LONG style = GetWindowLongA(hint->Handle(), GWL_STYLE);
  // Windows itself may set the visible and clip-siblings bits, so they are masked out before
  // comparing.
  EXPECT_EQ(LONG(WS_POPUP | WS_DISABLED), style & ~LONG(WS_VISIBLE | WS_CLIPSIBLINGS));
  EXPECT_TRUE(GetClassLongA(hint->Handle(), GCL_STYLE) & CS_SAVEBITS);
  EXPECT_EQ(hdUpRight, hint->Direction());

  // Painting again shows the same picture as the first time.
  const int w = hint->Width(), h = hint->Height();
  TBitmap* first = Paper(w, h);
  TBitmap* second = Paper(w, h);
  hint->PaintTo(first->Canvas()->Handle(), 0, 0);
  hint->Invalidate();
  Pump();
  hint->PaintTo(second->Canvas()->Handle(), 0, 0);
  // With the pointer below, the body ends 14 rows above the bottom; half of the rest is its middle
  // row, and column 3 lies just inside the outline.
  EXPECT_EQ(ColorToRGB(TColor(65535)), ColorToRGB(first->Canvas()->Pixels(3, (h - 14) / 2)));
  // Differences are counted and checked once, so a mismatch gives one failure and not one per
  // pixel.
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      differ += first->Canvas()->Pixels(x, y) != second->Canvas()->Pixels(x, y);
  EXPECT_EQ(0, differ);
  first->Free();
  second->Free();
  // The hint goes before the form, which owns the button it was shown for and the settings
  // component.
  Application->CancelHint();
  form->Free();
}

TEST_F(BalloonTest, RewrapTable) {
  TBitmap* paper = Paper(10, 10);
  TCanvas* c = paper->Canvas();
  const int h = c->TextHeight("Wg");
  const std::string longWord(60, 'W');
  struct Case {
    const char* name;
    AnsiString hint;
    int rectWidth, rectLines;
    int wrap;
  };
  const Case cases[] = {
      {"narrow keeps breaks", "short\rtext", 60, 2, 250},
      {"long line", "the quick brown fox jumps over the lazy dog and runs far away again", 900, 1,
       120},
      {"wide word", "a " + longWord + " b c", 900, 1, 60},
      {"double blank", "first  second   third fourth fifth sixth", 900, 1, 60},
  };
  for (const Case& k : cases) {
    TRect r(0, 0, k.rectWidth, h * k.rectLines);
    const TRect before = r;
    const AnsiString caption = WrapBalloonText(c, k.hint, r, k.wrap);
    // A text whose rectangle already fits the wrap width must come back untouched, with its own
    // line breaks and rectangle.
    if (k.rectWidth <= k.wrap) {
      EXPECT_EQ(k.hint, caption) << k.name;
      EXPECT_EQ(before, r) << k.name;
      continue;
    }
    EXPECT_EQ(Words(k.hint), Words(caption)) << k.name;
    const std::vector<std::string> lines = Split(caption, '\r');
    int widest = 0, widestWord = 0;
    for (const std::string& w : Words(k.hint)) widestWord = std::max(widestWord, c->TextWidth(w));
    // A word wider than the wrap width cannot be broken, so it raises the limit. Otherwise a wrap
    // of 120 allows lines of up to 114 pixels, and the rectangle is the widest line plus 12.
    const int limit = std::max(k.wrap, widestWord + 6);
    for (const std::string& line : lines) {
      EXPECT_LE(c->TextWidth(line), limit - 6) << k.name << ": " << line;
      EXPECT_EQ(std::string::npos, line.find("  ")) << k.name;
      widest = std::max(widest, c->TextWidth(line));
    }
    EXPECT_GT(lines.size(), 1u) << k.name;
    EXPECT_EQ(widest + 12, r.Width()) << k.name;
    EXPECT_EQ(h * static_cast<int>(lines.size()), r.Height()) << k.name;
    // The overlong word must stand on a line of its own, without its neighbours.
    if (widestWord + 6 > k.wrap) {
      bool alone = false;
      for (const std::string& line : lines) alone |= line == longWord;
      EXPECT_TRUE(alone) << k.name;
    }
  }
  paper->Free();
}

TEST_F(BalloonTest, PlacementTable) {
  const TPoint screen(800, 600);
  const TRect rect(0, 0, 100, 40);  // up 116 x 60, down 116 x 69
  struct Case {
    const char* name;
    TPoint p;
    TRect r;
    THintDirection preferred, chosen;
    TPoint at;
  };
  // Up-right at (400, 300) starts at 300 - 60 - 2 = 238; leftward x is 400 - 116 + 6 = 290;
  // downward y is 300 + 6. At x 750 the width of 116 would pass 800, so the side flips: 750 - 110
  // = 640. A balloon that fits nowhere keeps its preferred direction and goes to (0, 0).
  const Case cases[] = {
      {"up right", {400, 300}, rect, hdUpRight, hdUpRight, {400, 238}},
      {"up left", {400, 300}, rect, hdUpLeft, hdUpLeft, {290, 238}},
      {"down right", {400, 300}, rect, hdDownRight, hdDownRight, {400, 306}},
      {"down left", {400, 300}, rect, hdDownLeft, hdDownLeft, {290, 306}},
      {"right edge", {750, 300}, rect, hdUpRight, hdUpLeft, {640, 238}},
      {"top edge", {400, 20}, rect, hdUpRight, hdDownRight, {400, 26}},
      {"top left corner", {5, 20}, rect, hdUpLeft, hdDownRight, {5, 26}},
      {"bottom edge", {400, 590}, rect, hdDownLeft, hdUpLeft, {290, 528}},
      {"larger than the screen", {400, 300}, TRect(0, 0, 900, 700), hdDownLeft, hdDownLeft, {0, 0}},
  };
  for (const Case& k : cases) {
    THintDirection chosen = hdUpRight;
    const TPoint at = PlaceBalloon(k.p, screen, k.r, k.preferred, chosen);
    EXPECT_EQ(k.chosen, chosen) << k.name;
    EXPECT_EQ(k.at.X, at.X) << k.name;
    EXPECT_EQ(k.at.Y, at.Y) << k.name;
  }
  // Up-left: the pointer tip, 6 pixels in from the right edge, is at the cursor.
  THintDirection chosen;
  const TPoint at = PlaceBalloon(TPoint(750, 300), screen, rect, hdUpRight, chosen);
  EXPECT_EQ(750, at.X + rect.Width() + 16 - 6);
}

class TDirectionChooser : public TObject {
  KL_CLASS(TDirectionChooser, TObject)
 public:
  // Starts as a pointer that is not null, so finding null later proves that Choose ran and was
  // given null.
  TControl* seen = reinterpret_cast<TControl*>(1);
  void Choose(TControl* Control, THintDirection& Direction) {
    seen = Control;
    Direction = hdDownLeft;
  }
};

TEST_F(BalloonTest, DirectionEventCountsForOneHint) {
  TBalloonHint* b = Create<TBalloonHint>(nullptr);
  b->SetHintDirection(hdUpLeft);
  EXPECT_EQ(hdUpLeft, b->SelectHintDirection(nullptr));
  TDirectionChooser chooser;
  b->OnSelectHintDirection = TOnSelectHintDirection(&chooser, &TDirectionChooser::Choose);
  EXPECT_EQ(hdDownLeft, b->SelectHintDirection(nullptr));
  EXPECT_EQ(nullptr, chooser.seen);
  // The handler's answer holds for that one call; the stored direction is still the one set
  // before.
  EXPECT_EQ(hdUpLeft, b->HintDirection());
  b->Free();
}

// The first row from Top down with a black pixel between columns X1 and X2.
int FirstBlackRow(TCanvas* C, int X1, int X2, int Top, int Bottom) {
  // Rows form the outer loop, so the topmost black pixel wins; X2 and Bottom are excluded, and -1
  // means none was found.
  for (int y = Top; y < Bottom; ++y)
    for (int x = X1; x < X2; ++x)
      if (ColorToRGB(C->Pixels(x, y)) == 0) return y;
  return -1;
}

TEST_F(BalloonTest, PaintedPixels) {
  const int W = 160, H = 90;
  const TColor body = ColorToRGB(TColor(65535)), shadow = ColorToRGB(TColor(8388736));
  const TColor white = ColorToRGB(clWhite);
  int textRow[2] = {};
  for (THintDirection d : {hdUpRight, hdDownRight}) {
    const bool down = d == hdDownRight;
    TBitmap* b = Paper(W, H);
    TCanvas* c = b->Canvas();
    TBalloonLook look;
    look.Direction = d;
    TFont* font = Create<TFont>();
    font->Assign(c->Font());
    PaintBalloon(c, W, H, look, font, "Wg");
    font->Free();
    // The pointer takes the top 15 rows when the balloon hangs down and the bottom rows otherwise.
    // For H = 90 the body runs from 15 to 82 or from 0 to 76.
    const int top = down ? 15 : 0, bottom = down ? H - 8 : H - 14;
    EXPECT_EQ(body, ColorToRGB(c->Pixels(W / 2, (top + bottom) / 2 + 10))) << d;
    EXPECT_EQ(TColor(0), ColorToRGB(c->Pixels(W / 2, top))) << d;  // outline
    EXPECT_EQ(TColor(0), ColorToRGB(c->Pixels(W - 7, (top + bottom) / 2))) << d;
    // The pointer is filled with the body colour.
    const TPoint inPointer = down ? TPoint(12, 12) : TPoint(12, H - 12);
    EXPECT_EQ(body, ColorToRGB(c->Pixels(inPointer.X, inPointer.Y))) << d;
    // Right of the body: dots exactly at points of equal parity.
    const int y1 = down ? 35 : 20, y2 = down ? H - 12 : H - 20;
    int wrong = 0;
    for (int x = W - 5; x < W - 1; ++x)
      for (int y = y1; y <= y2; ++y) {
        // The shadow is a chessboard: (155, 21) is odd in both and gets the shadow colour, while
        // (155, 20) stays white.
        const TColor want = (x & 1) == (y & 1) ? shadow : white;
        wrong += ColorToRGB(c->Pixels(x, y)) != want;
      }
    EXPECT_EQ(0, wrong) << d;
    // The search starts two rows below the top edge, or the black outline would be taken for text.
    textRow[down] = FirstBlackRow(c, 20, 60, top + 2, bottom - 2);
    b->Free();
  }
  ASSERT_GT(textRow[0], 0);
  // The text must move down by the same 15 rows as the body.
  EXPECT_EQ(15, textRow[1] - textRow[0]);
}

TEST_F(BalloonTest, LongHintShowsEveryLine) {
  AnsiString hint;
  while (hint.size() < 400) hint += "word ";
  hint += "END";
  TBitmap* measure = Paper(10, 10);
  const int h = measure->Canvas()->TextHeight("Wg");
  // The width of 2,000 lies above the wrap width of 200, so the text is wrapped; a rectangle that
  // fits would be left alone.
  TRect r(0, 0, 2000, h);
  const AnsiString caption = WrapBalloonText(measure->Canvas(), hint, r, 200);
  measure->Free();
  const int lines = static_cast<int>(Split(caption, '\r').size());
  ASSERT_GT(lines, 5);
  // The same margins as for placement: 16 across, and 20 down for the shadow and a pointer below.
  const int W = r.Width() + 16, H = r.Height() + 20;
  TBitmap* b = Paper(W, H);
  TFont* font = Create<TFont>();
  font->Assign(b->Canvas()->Font());
  PaintBalloon(b->Canvas(), W, H, TBalloonLook{}, font, caption);
  font->Free();
  // The last line has ink.
  const int lastTop = 3 + (lines - 1) * h;
  // If the last line were cut off, the search would return -1, which is less than lastTop.
  EXPECT_GE(FirstBlackRow(b->Canvas(), 10, W - 20, lastTop, lastTop + h), lastTop);
  b->Free();
}

}  // namespace balloonhint_test
