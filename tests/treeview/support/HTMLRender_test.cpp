/*
 * Checks how a caption in simple HTML becomes a list of items, how those items are measured and
 * wrapped, and what they paint. The tests run in two fixtures. The first gives the renderer a
 * measurer with fixed arithmetic, so widths and heights can be worked out by hand; the second
 * leaves the real measurer in place and counts pixels on a small surface. In both, PrepareText
 * parses and measures into the current data object, and drawing or link lookup then works from
 * that object, so a caption must be prepared before it is drawn or searched. Describe turns the
 * items into one string, which lets a whole parse be compared at once.
 */
#include "HTMLRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Bitmaps.h"
#include "Graphics.h"
#include "PixelSurface.h"

using namespace kl;

namespace html_render_test {

// Every font: a character is size/2 wide and size+2 high with a descent of 3;
// the largest character is size wide, the average one size/2.
class FixedMeasurer : public TKlHTMLMeasurer {
 public:
  // Name, style and character set are ignored, so a bold or italic run measures the same as a
  // plain one.
  void SelectFont(const AnsiString&, int Size, TFontStyles, uint8_t) override { size_ = Size; }
  void FontMetrics(int& Height, int& Descent, int& MaxCharWidth, int& AveCharWidth) override {
    Height = size_ + 2;
    Descent = 3;
    MaxCharWidth = size_;
    AveCharWidth = size_ / 2;
  }
  // Integer division comes first: at size 11 a character is 5 wide, so five characters make 25,
  // not 27.
  int TextWidth(const WideString& Text) override {
    return static_cast<int>(Text.size()) * (size_ / 2);
  }

 private:
  // Until a font is selected the size is 0, which gives a text width of 0 and a line height of 2.
  int size_ = 0;
};

std::string Narrow(const WideString& S) {
  std::string R;
  for (wchar_t c : S) {
    if (c < 128) {
      R += static_cast<char>(c);
    } else {
      // Room for the two prefix characters, up to eight hex digits and the closing zero, 11 in
      // all.
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      R += buf;
    }
  }
  return R;
}

// One word per item: its type letter and text, then what differs from the
// data's defaults.
std::string Describe(TKlHTMLData* D) {
  // Indexed by ItemType, so the letters must stay in the order of that enumeration's values; a new
  // type in the middle would shift the letters after it.
  static const char kTypes[] = "TSBPIRLX";
  std::string R;
  for (int i = 0; i < D->Count(); ++i) {
    TKlHTMLItem* It = D->Item(i);
    if (!R.empty()) R += ' ';
    R += kTypes[It->ItemType];
    if (!It->Text.empty()) R += "'" + Narrow(It->Text) + "'";
    if (It->FontStyle.Contains(fsBold)) R += "+b";
    if (It->FontStyle.Contains(fsItalic)) R += "+i";
    // Left out at the default size, so a run set explicitly to the default looks the same as one
    // with no size.
    if (It->FontSize != D->DefaultSize) R += "+s" + std::to_string(It->FontSize);
    if (It->FontColor != D->DefaultColor) {
      char buf[16];
      // The red part is in the low byte, so red prints as 0000FF and the markup's #00FF00 as
      // 00FF00.
      std::snprintf(buf, sizeof buf, "+c%06X", static_cast<unsigned>(It->FontColor));
      R += buf;
    }
    // Shown apart from the colour because the two can differ: ClRed and #zz are not recognised and
    // leave the default colour, yet the run still counts as having a colour of its own.
    if (It->OwnColorCount) R += "+o" + std::to_string(It->OwnColorCount);
    if (It->IsLink()) R += "+L(" + Narrow(It->LinkRef) + ")";
    // Shares its letter with italic; an indentation is told apart by the number that follows, as
    // in +i11.
    if (It->Indent) R += "+i" + std::to_string(It->Indent);
    // IsBreak must be tested before the cast, since Alignment is read through the break item's
    // type.
    if (It->IsBreak() && static_cast<TKlHTMLBreakItem*>(It)->Alignment)
      R += "+a" + std::to_string(static_cast<TKlHTMLBreakItem*>(It)->Alignment);
    // Sizes are printed for these two types alone, because they come from the markup or the
    // picture; text sizes depend on the measurer and have tests of their own.
    if (It->ItemType == hiImage || It->ItemType == hiRule)
      R += "+w" + std::to_string(It->Width) + "h" + std::to_string(It->Height);
  }
  return R;
}

// Answers "pic16" with its picture, or raises when told to.
struct ImageHost : TObject {
  TBitmap* picture = nullptr;
  bool raise = false;
  // Counted before the raise, so a request that fails is included.
  int requests = 0;
  // Image is left as it came for any other name, which is how the captions with src=x end up with
  // an image item of 0 x 0.
  void Need(TObject*, const TKlFString& Src, TBitmap*& Image) {
    ++requests;
    if (raise) throw Exception("no picture");
    if (Src == L"pic16") Image = picture;
  }
};

class HTMLRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render = Create<TKlHTMLRender>();
    render->SetMeasurer(&measurer);
    render->OnImageNeeded = TKlHTMLImageNeededEvent(&images, &ImageHost::Need);
  }
  void TearDown() override {
    // The renderer goes first, while the measurer, the image handler and the picture it was given
    // still exist.
    render->Free();
    if (images.picture) images.picture->Free();
  }
  // The defaults give a wide line without wrapping, so the breaks in the result come from the
  // markup.
  std::string Parse(const wchar_t* Text, int MaxWidth = 1000, bool Wrap = false) {
    render->PrepareText(Text, MaxWidth, Wrap);
    return Describe(render->Data());
  }

  FixedMeasurer measurer;
  TKlHTMLRender* render = nullptr;
  ImageHost images;
};

// A caption and the Describe text it must give.
struct ParseCase {
  const wchar_t* Caption;
  const char* Items;
};

// Relative font sizes count from the default 11, not from the enclosing font: +2 inside size=20
// gives 13, and the closing tag goes back to 20. Runs of plain white space, &#32; included, shrink
// to one space, while &nbsp; is kept. A tag cut off by the end of the caption is dropped, and so
// is a comment that is never closed. Closing tags with nothing open have no effect on the style,
// but they still end the current text item, as 'a' and 'b' in the last case show.
TEST_F(HTMLRenderTest, ParsesCaptionsIntoItems) {
  const ParseCase cases[] = {
      {L"", ""},
      {L"<html>Hello", "P T'Hello'"},
      {L"a  &#32;  b", "P T'a b'"},
      {L"a&nbsp;&nbsp;b", "P T'a  b'"},
      {L" x", "P T' x'"},
      {L"&EURO;", "P T'\\u20AC'"},
      {L"a&bogus;b", "P T'ab'"},
      {L"&#65;&#0;", "P T'A'"},
      {L"a&#", "P T'a '"},
      {L"a &#", "P T'a '"},
      {L"AT&T rocks", "P T'AT'"},
      {L"x\r\ny\nz", "P T'xy\nz'"},
      {L"<B>x</b>y", "P T'x'+b T'y'"},
      {L"<b\n>x", "P T'x'"},
      {L"<font color=red>x</font>y", "P T'x'+c0000FF+o1 T'y'"},
      {L"<font color=\"#FF0000\">x", "P T'x'+c0000FF+o1"},
      {L"<font color='#00FF00'>x", "P T'x'+c00FF00+o1"},
      {L"<font color=ClRed>x", "P T'x'+o1"},
      {L"<font color=#zz>x", "P T'x'+o1"},
      {L"<font color=clBlue>x", "P T'x'+cFF0000+o1"},
      {L"<font size=20><font size=+2>x</font>y", "P T'x'+s13 T'y'+s20"},
      {L"<font size=-3>x", "P T'x'+s8"},
      {L"<font size=abc>x", "P T'x'"},
      {L"<font color = red>x", "P T'x'"},
      {L"<p align=center indent=10>a<br>b", "P+i10+a1 T'a'+i10 B+i10 T'b'+i10"},
      {L"<p align=RIGHT>a", "P+a2 T'a'"},
      {L"<ul><li>one<li>two</ul>", "P L+i11 T'one'+i11 L+i11 T'two'+i11 B"},
      {L"a<!-- b -- c -->d", "P T'ad'"},
      {L"a<!-- never closed", "P T'a'"},
      {L"<hr>text", "P B R+w0h0 B T'text'"},
      {L"<hr width=30>", "P B R+w30h0 B"},
      {L"a<img src=x>b", "P T'a' I'x'+w0h0 T'b'"},
      {L"<img src=pic16 width=8>", "P I'pic16'+w8h16"},
      {L"<img src=pic16>", "P I'pic16'+w16h16"},
      {L"<img>x", "P T'x'"},
      {L"<a>x</a>", "P T'x'"},
      {L"<a href=go>x</a>y", "P T'x'+L(go) T'y'"},
      {L"<a href='a b>c'>x", "P T'x'+L(a b>c)"},
      {L"abc<b", "P T'abc'"},
      {L"abc<b x=1", "P T'abc'"},
      {L"abc<img src=pic", "P T'abc'"},
      {L"<sub>x</sub><sup>y</sup><i>z", "P T'x' T'y' T'z'+i"},
      {L"a</font></b>b", "P T'a' T'b'"},
  };
  // 16 x 16, so a missing measure can be seen to come from the picture: width=8 alone gives w8h16.
  images.picture = Create<TBitmap>();
  images.picture->SetSize(16, 16);
  // One renderer serves the whole table, so each case also shows that nothing of the caption
  // before it is left behind.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Parse(c.Caption), c.Items) << Narrow(c.Caption);
  }
}

TEST_F(HTMLRenderTest, UnknownTagsAndAttributesChangeNothing) {
  // Must hold before items 1 and 2 are read; item 0 is the paragraph. The unknown tag does not
  // split 'ab', whereas the font tag starts a new item although Describe does not print font
  // names.
  ASSERT_EQ(Parse(L"a<blink on=1>b<font name=Arial>c"), "P T'ab' T'c'");
  EXPECT_EQ(render->Data()->Item(2)->FontName, L"Arial");
  EXPECT_EQ(render->Data()->Item(1)->FontName, L"MS Sans Serif");
}

TEST_F(HTMLRenderTest, SubAndSuperscriptFlagsAndSizes) {
  Parse(L"a<sub>b</sub><sup>c</sup>");
  TKlHTMLData* D = render->Data();
  // The paragraph, then 'a', 'b' and 'c', so the subscript is item 2 and the superscript item 3.
  ASSERT_EQ(D->Count(), 4);
  EXPECT_TRUE(D->Item(2)->IsSub());
  EXPECT_TRUE(D->Item(3)->IsSup());
  // 'b' is measured 2 points smaller: 9+2 = 11 high, 11/4 added.
  EXPECT_EQ(D->Item(2)->Height, 11 + 11 / 4);
  // 11 + 7 = 18: two thirds of the reduced height, rounded down, is the lift.
  EXPECT_EQ(D->Item(3)->Height, 11 + 22 / 3);
  // At size 9 a character is 9 / 2 = 4 wide, and a text item is one wider than its characters.
  EXPECT_EQ(D->Item(2)->Width, 4 + 1);
}

TEST_F(HTMLRenderTest, TextSizeIsTheWidestLineByTheSumOfLineHeights) {
  // Default font: characters 5 wide, 13 high.
  render->PrepareText(L"<html>Hello", 1000, false);
  // Five characters of 5 and the extra one make 26.
  EXPECT_EQ(render->Data()->TextSize.cx, 5 * 5 + 1);
  EXPECT_EQ(render->Data()->TextSize.cy, 13);
  // A later paragraph is 3/2 of the default height; the bigger font sets its line.
  render->PrepareText(L"ab<p>c<font size=20>d", 1000, false);
  // The second line is the widest: 'c' takes 5 + 1 and 'd', at size 20, takes 10 + 1, which makes
  // 17 against 11 for 'ab'.
  EXPECT_EQ(render->Data()->TextSize.cx, 6 + 11);
  EXPECT_EQ(render->Data()->TextSize.cy, 13 + 22);
  render->PrepareText(L"ab<p>c", 1000, false);
  // (39 + 1) / 2 = 20 for the paragraph's line, so 33 in all. In the caption before this one the
  // 22 of the bigger font was larger than 20 and set the line instead.
  EXPECT_EQ(render->Data()->TextSize.cy, 13 + (13 * 3 + 1) / 2);
  render->PrepareText(L"", 1000, false);
  // An empty caption has no items at all, not even the opening paragraph that other captions get.
  EXPECT_EQ(render->Data()->Count(), 0);
  EXPECT_EQ(render->Data()->TextSize.cx, 0);
  EXPECT_EQ(render->Data()->TextSize.cy, 0);
  // A superscript line grows by two thirds of its reduced height.
  render->PrepareText(L"<sup>x</sup>", 1000, false);
  EXPECT_EQ(render->Data()->TextSize.cy, 11 + 22 / 3);
}

// Measures from the markup are bounded by what a screen can show: a font of
// at most 1,000 pixels, pictures, rules and indents of at most 4,096.
TEST_F(HTMLRenderTest, MarkupMeasuresAreBounded) {
  // The limit is in pixels but sizes are in points, so the largest size depends on the screen: at
  // 96 pixels per inch, 750 points are 1,000 pixels.
  const int ppi = ScreenPixelsPerInch();
  auto pixels = [&](int Points) { return MulDiv(std::abs(Points), ppi, 72); };
  struct Case {
    const wchar_t* caption;
    int low, high;  // the bounds of the text item's font size in points
  } sizes[] = {
      {L"<font size=20000>x", 1, 1000},       {L"<font size=-20000>x", -1000, -1},
      {L"<font size=+2147483000>x", 1, 1000}, {L"<font size=-2147483000>x", -1000, 0},
      {L"<font size=300>x", 300, 300},
  };
  for (const Case& c : sizes) {
    SCOPED_TRACE(Narrow(c.caption));
    render->PrepareText(c.caption, 1000, false);
    TKlHTMLData* D = render->Data();
    ASSERT_EQ(D->Count(), 2);
    const int size = D->Item(1)->FontSize;
    // Equal bounds ask for an exact size: 300 points lie below the limit at 96 pixels per inch
    // (400 pixels) and must pass unchanged. For the other cases low serves only to give the
    // expected sign.
    if (c.low == c.high) {
      EXPECT_EQ(size, c.low);
    } else {
      EXPECT_LE(pixels(size), 1000);
      // The slack of 10 pixels is for whole points; at 96 pixels per inch one point is already
      // 1.33 pixels.
      EXPECT_GE(pixels(size), 990) << "a huge size stays as large as allowed";
      EXPECT_EQ(size > 0, c.low > 0);
    }
  }
  images.picture = Create<TBitmap>();
  images.picture->SetSize(16, 16);
  // Each measure is bounded by itself: 70000 comes down to 4096 and the negative height becomes 0,
  // not the picture's own 16.
  EXPECT_EQ(Parse(L"<img src=pic16 width=70000 height=-5>"), "P I'pic16'+w4096h0");
  EXPECT_EQ(Parse(L"<img src=pic16 width=4000 height=65535>"), "P I'pic16'+w4000h4096");
  EXPECT_EQ(Parse(L"<hr width=100000>"), "P B R+w4096h0 B");
  // The bounded indentation is handed on to the text in the paragraph as well.
  EXPECT_EQ(Parse(L"<p indent=99999>x"), "P+i4096 T'x'+i4096");
}

TEST_F(HTMLRenderTest, WordWrap) {
  // 'aa ' is 16 wide; 'aa b' would be 21.
  EXPECT_EQ(Parse(L"aa bb", 18, true), "P T'aa ' S T'bb'");
  // A word too long for the line is cut between characters: 'abc' is 16 wide and fits in 18,
  // 'abcd' would be 21.
  EXPECT_EQ(Parse(L"abcdefg", 18, true), "P T'abc' S T'def' S T'g'");
  // The indentation takes its share of the width, 22 - 4 = 18, so the line breaks where it did in
  // the first case. The soft break repeats the paragraph's indentation and alignment for the line
  // it starts.
  EXPECT_EQ(Parse(L"<p align=center indent=4>aa bb", 22, true),
            "P+i4+a1 T'aa '+i4 S+i4+a1 T'bb'+i4");
  // Without wrapping the maximum width does not matter, even at 1.
  EXPECT_EQ(Parse(L"aa bb", 1, false), "P T'aa bb'");
}

TEST_F(HTMLRenderTest, EngineErrorClearsTheData) {
  // Fills the data first, so the count of 0 at the end shows that old items are cleared as well as
  // the half-parsed ones.
  Parse(L"before");
  images.raise = true;
  try {
    render->PrepareText(L"a<img src=x>b", 1000, false);
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The handler's own message, "no picture", is replaced by the engine's.
    EXPECT_EQ(e.Message(), "Corvane HTML engine error - the text is not valid HTML");
  }
  EXPECT_EQ(render->Data()->Count(), 0);
  // The caption before had no picture, so this is the one request that raised.
  EXPECT_EQ(images.requests, 1);
}

TEST_F(HTMLRenderTest, DataObjectsAndTheCurrentOne) {
  TKlHTMLData* mine = render->CreateData();
  render->SelectData(mine);
  EXPECT_EQ(render->Data(), mine);
  render->PrepareText(L"x", 100, false);
  // The paragraph and the text. The default data stays empty because PrepareText fills whichever
  // object is current.
  EXPECT_EQ(mine->Count(), 2);
  EXPECT_EQ(render->DefaultData()->Count(), 0);
  // Preparing another data object leaves the current one current.
  render->PrepareToData(L"yy", 100, false, render->DefaultData());
  EXPECT_EQ(render->Data(), mine);
  EXPECT_EQ(render->DefaultData()->Count(), 2);
  // Destroying the current object makes the default one current again, so the renderer is not left
  // pointing at freed data.
  render->DestroyData(mine);
  EXPECT_EQ(render->Data(), render->DefaultData());
  render->PrepareText(L"z", 100, false);
  EXPECT_EQ(Describe(render->Data()), "P T'z'");
  render->SelectData(nullptr);
  EXPECT_EQ(render->Data(), render->DefaultData());
}

TEST_F(HTMLRenderTest, LinksUnderTheCursor) {
  render->PrepareText(L"<a href=go>x</a>yy", 1000, false);
  const TRect R{0, 0, 99, 19};
  // Starts with a value so that the miss further down can be seen to clear it.
  WideString href = L"old";
  // 'x' spans 0..6 (5 + 1) and the line is 13 high.
  EXPECT_TRUE(render->IsCursorOverLink(TPoint{3, 6}, TPoint{0, 0}, R, href));
  EXPECT_EQ(href, L"go");
  // The second point is the scroll offset and is added to the cursor: (1, 0) with (2, 6) is the
  // caption's point (3, 6), the same as above.
  EXPECT_TRUE(render->IsCursorOverLink(TPoint{1, 0}, TPoint{2, 6}, R, href));
  // x = 9 falls on 'yy', past the link's end at 6.
  EXPECT_FALSE(render->IsCursorOverLink(TPoint{9, 6}, TPoint{0, 0}, R, href));
  EXPECT_EQ(href, L"");
  // The column is the link's, but 30 is below the single line of 13.
  EXPECT_FALSE(render->IsCursorOverLink(TPoint{3, 30}, TPoint{0, 0}, R, href));
}

// Drawing, with the real measurer.
class HTMLRenderDrawTest : public ::testing::Test {
 protected:
  // No measurer is set here, so text is measured with real fonts; the tests read widths from the
  // items or count pixels instead of expecting fixed numbers.
  void SetUp() override { render = Create<TKlHTMLRender>(); }
  void TearDown() override { render->Free(); }
  TKlHTMLRender* render = nullptr;
};

using fixtures::PixelSurface;

TEST_F(HTMLRenderDrawTest, DrawsOnlyInsideTheRectangle) {
  PixelSurface s(60, 40, RGB(200, 200, 200));
  render->Data()->DefaultBgColor = clYellow;
  // Two lines far wider than the rectangle, the first on green and the second on the default
  // yellow, so there is plenty to cut off.
  render->PrepareText(L"<font bgcolor=#00FF00>WWWWWWWWWWWWWWWW</font><br>WWWWWWWWWWWW", 1000,
                      false);
  // Right and bottom are part of the area, so this is 30 x 20 pixels; the comparison below uses <=
  // for that reason.
  const TRect R{10, 5, 39, 24};
  render->DrawText(&s.canvas, TPoint{0, 0}, R);
  // Keeps the test from passing when nothing is drawn at all.
  bool inside = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      bool in = x >= R.Left && x <= R.Right && y >= R.Top && y <= R.Bottom;
      if (!in)
        ASSERT_EQ(s.At(x, y), RGB(200, 200, 200)) << x << "," << y;
      else if (s.At(x, y) != RGB(200, 200, 200))
        inside = true;
    }
  EXPECT_TRUE(inside);
  // The bottom-right corner belongs to the rectangle: the yellow of the
  // second line reaches it.
  EXPECT_EQ(s.At(R.Right, R.Bottom), RGB(255, 255, 0));
}

TEST_F(HTMLRenderDrawTest, EmptyCaptionCopiesTheAreaBack) {
  PixelSurface s(20, 20, RGB(10, 20, 30));
  // One odd pixel shows that the old content is copied back in place, not replaced by a plain
  // fill.
  s.Set(5, 5, RGB(250, 0, 0));
  render->PrepareText(L"", 100, false);
  render->DrawText(&s.canvas, TPoint{0, 0}, TRect{0, 0, 19, 19});
  EXPECT_EQ(s.At(5, 5), RGB(250, 0, 0));
  EXPECT_EQ(s.At(6, 5), RGB(10, 20, 30));
}

TEST_F(HTMLRenderDrawTest, TransparentBackgroundAndOverColours) {
  PixelSurface s(80, 30, RGB(255, 255, 255));
  render->PrepareText(L"<font size=16>WW</font><font color=red size=16>WW</font>", 1000, false);
  TKlHTMLData* D = render->Data();
  // Item 1 is the first 'WW' and starts at x = 0, so its width is the column where the red run
  // begins.
  int split = D->Item(1)->Width;
  // The over-colour lime applies to the first run, which has no colour of its own; the second
  // keeps its red.
  render->DrawTextEx(&s.canvas, TPoint{0, 0}, TRect{0, 0, 79, 29}, true, clLime, clNone, clNone,
                     clNone);
  int white = 0, lime = 0, red = 0, misplaced = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      COLORREF c = s.At(x, y);
      if (c == RGB(255, 255, 255)) ++white;
      // The conditional picks the counter to raise: a lime pixel right of the split, or a red one
      // left of it, is misplaced.
      if (c == RGB(0, 255, 0)) (x < split ? lime : misplaced) += 1;
      if (c == RGB(255, 0, 0)) (x >= split ? red : misplaced) += 1;
    }
  EXPECT_GT(lime, 10);
  EXPECT_GT(red, 10);
  EXPECT_EQ(misplaced, 0);
  // clNone keeps what was under the text.
  EXPECT_GT(white, 80 * 30 / 2);
}

TEST_F(HTMLRenderDrawTest, LinksAndTheHighlightedLink) {
  render->PrepareText(L"<font size=16><a href=go>WW</a></font>", 1000, false);
  TKlHTMLData* D = render->Data();
  ASSERT_TRUE(D->Item(1)->IsLink());
  // Compares exact colours, so pixels blended at the edges of glyphs are not counted; the tests
  // therefore ask for more than 10 pixels and not for an exact number.
  auto count = [](PixelSurface& s, COLORREF c) {
    int n = 0;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) n += s.At(x, y) == c;
    return n;
  };
  PixelSurface plain(60, 30, RGB(255, 255, 255));
  render->DrawTextEx(&plain.canvas, TPoint{0, 0}, TRect{0, 0, 59, 29}, true, clRed, clNone, clLime,
                     clYellow);
  // A link keeps the link colour whatever the over-colour.
  EXPECT_GT(count(plain, RGB(0, 0, 255)), 10);
  EXPECT_EQ(count(plain, RGB(255, 0, 0)), 0);
  // The highlight is a pointer to an item of this data, so it is set after the caption has been
  // prepared.
  D->HighlightItem = D->Item(1);
  PixelSurface high(60, 30, RGB(255, 255, 255));
  render->DrawTextEx(&high.canvas, TPoint{0, 0}, TRect{0, 0, 59, 29}, true, clRed, clNone, clLime,
                     clYellow);
  // Now the last two colours count: lime for the link's text and yellow behind it, with none of
  // the link's blue left.
  EXPECT_GT(count(high, RGB(0, 255, 0)), 10);
  EXPECT_GT(count(high, RGB(255, 255, 0)), 10);
  EXPECT_EQ(count(high, RGB(0, 0, 255)), 0);
  // Without the over-colours the data's highlight colours apply.
  D->HighlightColor = clMaroon;
  // With clNone nothing is painted behind the link, so no yellow may appear.
  D->HighlightBgColor = clNone;
  PixelSurface own(60, 30, RGB(255, 255, 255));
  render->DrawText(&own.canvas, TPoint{0, 0}, TRect{0, 0, 59, 29});
  EXPECT_GT(count(own, RGB(128, 0, 0)), 10);
  EXPECT_EQ(count(own, RGB(255, 255, 0)), 0);
}

TEST_F(HTMLRenderDrawTest, BulletSitsLeftOfTheTextInTheIndentation) {
  PixelSurface s(100, 60, RGB(255, 255, 255));
  render->Data()->DefaultColor = clRed;
  render->PrepareText(L"<ul><li>x</ul>", 1000, false);
  TKlHTMLData* D = render->Data();
  ASSERT_EQ(D->Item(1)->ItemType, hiListItem);
  // Read from the item because the real font decides it.
  int indent = D->Item(1)->Indent;
  ASSERT_GT(indent, 0);
  render->DrawText(&s.canvas, TPoint{0, 0}, TRect{0, 0, 99, 59});
  // Start values outside the picture on either side, so the first pixel found replaces both.
  int bulletLeft = 100, bulletRight = -1, blackOutline = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      COLORREF c = s.At(x, y);
      if (c == RGB(255, 0, 0) || c == RGB(0, 0, 0)) {
        // The text is red as well, so the column is what separates the bullet from it.
        if (x < indent) {
          bulletLeft = std::min(bulletLeft, x);
          bulletRight = std::max(bulletRight, x);
          if (c == RGB(0, 0, 0)) ++blackOutline;
        }
      }
    }
  EXPECT_LT(bulletRight, indent);
  EXPECT_GE(bulletLeft, 0);
  // Fails when no bullet was drawn, which the two position checks alone would let through.
  EXPECT_GT(blackOutline, 0);
}

TEST_F(HTMLRenderDrawTest, ImageDrawsItsSourceRectangleUnscaled) {
  ImageHost host;
  host.picture = Create<TBitmap>();
  host.picture->SetSize(16, 16);
  TCanvas* pc = host.picture->Canvas();
  pc->Brush()->SetColor(clBlue);
  pc->FillRect(TRect{0, 0, 16, 16});
  pc->Brush()->SetColor(clRed);
  // FillRect leaves out the right and bottom edges, unlike the renderer's rectangles: this covers
  // rows 0 to 7 and leaves blue in the bottom-left corner.
  pc->FillRect(TRect{0, 0, 16, 8});
  render->OnImageNeeded = TKlHTMLImageNeededEvent(&host, &ImageHost::Need);
  render->PrepareText(L"<img src=pic16 width=8>", 1000, false);
  PixelSurface s(40, 40, RGB(255, 255, 255));
  render->DrawText(&s.canvas, TPoint{0, 0}, TRect{0, 0, 39, 39});
  // The bottom-left colour (blue) is transparent; the red top half shows,
  // cut at 8 pixels.
  EXPECT_EQ(s.At(2, 2), RGB(255, 0, 0));
  // The last red pixel both ways: column 8 is cut off by width=8, and row 8 is where the blue
  // begins.
  EXPECT_EQ(s.At(7, 7), RGB(255, 0, 0));
  EXPECT_EQ(s.At(8, 2), RGB(255, 255, 255));
  EXPECT_EQ(s.At(2, 12), RGB(255, 255, 255));
  // This fixture frees only the renderer, so the test frees its picture itself.
  host.picture->Free();
}

// A 16 x 16 picture in room of 65535 x 65535 (bounded to 4,096 by the
// parser): only the picture's own pixels are drawn, where the scrolled
// caption puts them; the rest of its room, up to the rectangle's edge,
// keeps what was there.
TEST_F(HTMLRenderDrawTest, APictureInHugeRoomDrawsOnlyItsOwnPixels) {
  ImageHost host;
  host.picture = Create<TBitmap>();
  host.picture->SetSize(16, 16);
  TCanvas* pc = host.picture->Canvas();
  pc->Brush()->SetColor(clBlue);  // the bottom-left colour: transparent
  pc->FillRect(TRect{0, 0, 16, 16});
  pc->Brush()->SetColor(clRed);
  pc->FillRect(TRect{0, 0, 16, 8});
  pc->Brush()->SetColor(clLime);
  // Lime in the bottom-right quarter only; the corner that sets the transparent colour stays blue.
  pc->FillRect(TRect{8, 8, 16, 16});
  render->OnImageNeeded = TKlHTMLImageNeededEvent(&host, &ImageHost::Need);
  render->PrepareText(L"<img src=pic16 width=65535 height=65535>", 1000, false);
  const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), lime = RGB(0, 255, 0);
  // The caption unmoved, then scrolled by (4, 6), then drawn in a rectangle that starts at (5, 3).
  struct Case {
    TPoint origin;
    TRect target;
  } cases[] = {{{0, 0}, {0, 0, 39, 39}}, {{4, 6}, {0, 0, 39, 39}}, {{0, 0}, {5, 3, 44, 42}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.origin.X) + "," + std::to_string(c.origin.Y) + " at " +
                 std::to_string(c.target.Left) + "," + std::to_string(c.target.Top));
    PixelSurface s(50, 50, white);
    render->DrawText(&s.canvas, c.origin, c.target);
    int wrong = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) {
        // The picture's pixel shown at (x, y), if any.
        const int px = x - c.target.Left + c.origin.X, py = y - c.target.Top + c.origin.Y;
        COLORREF expected = white;
        // The right and bottom edges need no test: the picture ends at most 16 pixels after the
        // rectangle's start, and the rectangle is 40 wide and high.
        if (x >= c.target.Left && y >= c.target.Top && px >= 0 && px < 16 && py >= 0 && py < 16)
          expected = py < 8 ? red : px >= 8 ? lime : white;
        // Counts each wrong pixel but reports just the first three, so a badly placed picture does
        // not flood the output.
        if (s.At(x, y) != expected && ++wrong <= 3)
          ADD_FAILURE() << x << "," << y << ": " << std::hex << s.At(x, y);
      }
    EXPECT_EQ(wrong, 0);
  }
  host.picture->Free();
}

// Measures as FixedMeasurer does and keeps the largest font size asked for.
class LargestFontMeasurer : public FixedMeasurer {
 public:
  void SelectFont(const AnsiString& Name, int Size, TFontStyles Style, uint8_t Charset) override {
    // By absolute value, so that a large negative size would be noticed too.
    largest = std::max(largest, std::abs(Size));
    FixedMeasurer::SelectFont(Name, Size, Style, Charset);
  }
  // Never reset, so the test makes a new measurer for each caption.
  int largest = 0;
};

// A caption asking for a 20,000-point font is measured and drawn with a font
// no higher than a screen can show (1,000 pixels): the size is bounded
// before any glyph is made, so the drawing costs what the bound costs.
TEST_F(HTMLRenderDrawTest, AHugeFontSizeIsBoundedBeforeAnyGlyphIsMade) {
  const int ppi = ScreenPixelsPerInch();
  ASSERT_GT(ppi, 0);
  for (const wchar_t* caption : {L"<font size=20000>Wg</font>", L"<font size=+20000>Wg</font>"}) {
    SCOPED_TRACE(Narrow(caption));
    LargestFontMeasurer measurer;
    render->SetMeasurer(&measurer);
    render->PrepareText(caption, 1000, false);
    // The measurer is local to the loop, so it is taken out before it goes out of scope; null
    // brings back the real one.
    render->SetMeasurer(nullptr);
    EXPECT_GT(measurer.largest * ppi / 72, 900) << "as large as allowed";
    EXPECT_LE(measurer.largest * ppi / 72, 1000);

    PixelSurface s(300, 200, RGB(255, 255, 255));
    // Prepared again because the items still hold the fake measurer's sizes, and drawing should
    // use real ones.
    render->PrepareText(caption, 1000, false);
    render->DrawText(&s.canvas, TPoint{0, 0}, TRect{0, 0, 299, 199});
    // The font the text was drawn in.
    EXPECT_LE(std::abs(render->Bitmap()->Canvas()->Font()->Height()), 1000);
    // A little above 1,000, as a line's height is not the same measure as the font's.
    EXPECT_LE(render->Data()->TextSize.cy, 1200);
  }
}

TEST_F(HTMLRenderDrawTest, RuleIsAShadowRowOverAFaceRow) {
  render->PrepareText(L"<hr>", 1000, false);
  TKlHTMLData* D = render->Data();
  PixelSurface s(30, 60, RGB(1, 2, 3));
  render->DrawText(&s.canvas, TPoint{0, 0}, TRect{0, 0, 29, 59});
  // Lines: the paragraph, then the break holding the rule.
  int y = D->Item(0)->Height + D->Item(1)->Height / 2;
  // System colours have to be resolved to RGB before they can be compared with a pixel.
  EXPECT_EQ(s.At(5, y), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(s.At(5, y + 1), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
  // The surface's own colour again, so the rule is no more than two rows high.
  EXPECT_EQ(s.At(5, y + 2), RGB(1, 2, 3));
}

}  // namespace html_render_test
