// The wide-text layout, rule family by rule family, on a measurer that gives
// every code unit 6 pixels (lines 13 high, ascent 10): each table lists the
// text, flags and rectangle, the lines painted (text and origin), the
// underlines, the answered height and the rectangle afterwards. One smoke
// test draws through a real font into a memory bitmap.
#include "KlWideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KlVCLUtils.h"
#include "PixelSurface.h"

// Named: the folder's test sources may be compiled joined.
namespace wide_text_test {

using namespace kl;

constexpr int kAdvance = 6;

// Every code unit is kAdvance wide; FailAt makes the measurement of a run
// that starts with that code unit fail.
class FixedAdvance : public TKlTextMeasurer {
 public:
  bool Metrics(TKlTextMetrics& M) override {
    M.Height = 13;
    M.ExternalLeading = 2;
    M.AveCharWidth = kAdvance;
    M.Ascent = 10;
    M.Overhang = Overhang;
    return true;
  }
  bool Extent(const wchar_t* Text, int Count, int& Width) override {
    if (FailAt && Text[0] == FailAt) return false;
    Width = Count * kAdvance;
    return true;
  }
  wchar_t FailAt = 0;
  int Overhang = 0;
};

struct Painted {
  std::wstring text;
  int x, y;
  bool operator==(const Painted&) const = default;
};
struct Underlined {
  int x0, x1, y;
  bool operator==(const Underlined&) const = default;
};

class Recorder : public TKlTextPainter {
 public:
  bool Output(int X, int Y, const TRect* Clip, const wchar_t* Text, int Count) override {
    lines.push_back({std::wstring(Text, Count), X, Y});
    clips.push_back(Clip ? *Clip : TRect(-1, -1, -1, -1));
    return !FailOutput;
  }
  void Underline(int X0, int X1, int Y) override { underlines.push_back({X0, X1, Y}); }
  std::vector<Painted> lines;
  std::vector<TRect> clips;
  std::vector<Underlined> underlines;
  bool FailOutput = false;
};

std::string Show(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w)
    s += c == L'\r'   ? std::string("\\r")
         : c == L'\n' ? std::string("\\n")
                      : std::string(1, char(c));
  return s;
}
std::string Show(const std::vector<Painted>& lines) {
  std::string s;
  for (const Painted& p : lines)
    s += "'" + Show(p.text) + "'@" + std::to_string(p.x) + "," + std::to_string(p.y) + " ";
  return s;
}
std::string Show(const TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
         std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

struct Case {
  const wchar_t* text;
  UINT flags;
  TRect rect;
  std::vector<Painted> lines;
  int height;
  TRect after;  // the rectangle afterwards
  std::vector<Underlined> underlines = {};
  int count = -1;
};

struct Outcome {
  int height;
  TRect rect;
  Recorder painter;
};

Outcome LayOut(const wchar_t* text, int count, UINT flags, TRect rect,
               DRAWTEXTPARAMS* params = nullptr) {
  std::wstring buffer(text);
  FixedAdvance measurer;
  Outcome o;
  o.rect = rect;
  o.height = LayoutTextWide(measurer, &o.painter, buffer.data(), count, o.rect, flags, params);
  return o;
}

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + Show(c.text) + "' flags 0x" + std::to_string(c.flags) + " in " +
                 Show(c.rect));
    Outcome o = LayOut(c.text, c.count, c.flags, c.rect);
    EXPECT_EQ(Show(o.painter.lines), Show(c.lines));
    EXPECT_EQ(o.height, c.height);
    EXPECT_EQ(Show(o.rect), Show(c.after));
    EXPECT_TRUE(o.painter.underlines == c.underlines) << o.painter.underlines.size();
  }
}

const TRect kBox(0, 0, 100, 20);

// --- empty texts and measuring

TEST(KlWideTextLayout, EmptyTextsAndMeasuredRectangles) {
  Check({
      // A count of 0 collapses the rectangle whatever the flags.
      {L"abc", 0, TRect(5, 7, 50, 40), {}, 0, TRect(5, 7, 5, 7), {}, 0},
      {L"", DT_CALCRECT | DT_WORDBREAK, TRect(5, 7, 50, 40), {}, 0, TRect(5, 7, 5, 7)},
      {L"abc",
       DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER,
       TRect(5, 7, 50, 40),
       {},
       0,
       TRect(5, 7, 5, 7),
       {},
       0},
      // Right and bottom of 0 measure against 32767.
      {L"abc", DT_CALCRECT, TRect(0, 0, 0, 0), {}, 13, TRect(0, 0, 18, 13)},
      {L"abc", DT_CALCRECT, TRect(10, 20, 0, 0), {}, 13, TRect(10, 20, 28, 33)},
      {L"abcdef", DT_CALCRECT, TRect(0, 0, 0, 0), {}, 13, TRect(0, 0, 18, 13), {}, 3},
      {L"abc", DT_CALCRECT, TRect(0, 0, 100, 100), {}, 13, TRect(0, 0, 18, 13)},
      {L"ab\ncdef", DT_CALCRECT, TRect(0, 0, 0, 0), {}, 26, TRect(0, 0, 24, 26)},
      {L"ab\ncd", DT_CALCRECT | DT_EXTERNALLEADING, TRect(0, 0, 0, 0), {}, 30, TRect(0, 0, 12, 30)},
      {L"aaa bbb ccc", DT_CALCRECT | DT_WORDBREAK, TRect(0, 0, 30, 0), {}, 39, TRect(0, 0, 18, 39)},
      // Measuring ignores the vertical placement and never stops at the bottom.
      {L"a\nb\nc",
       DT_CALCRECT | DT_SINGLELINE | DT_VCENTER,
       TRect(0, 0, 50, 10),
       {},
       13,
       TRect(0, 0, 30, 13)},
      {L"a\nb\nc", DT_CALCRECT, TRect(0, 0, 50, 10), {}, 39, TRect(0, 0, 6, 39)},
  });
}

TEST(KlWideTextLayout, NilTextAndFailuresAnswerZero) {
  FixedAdvance measurer;
  Recorder painter;
  TRect r = kBox;
  EXPECT_EQ(LayoutTextWide(measurer, &painter, nullptr, 3, r, 0, nullptr), 0);
  EXPECT_EQ(Show(r), Show(kBox));

  // A failed measurement ends the call at once; lines drawn stay drawn.
  std::wstring text = L"ab\ncd\nxy";
  measurer.FailAt = L'x';
  r = kBox;
  r.Bottom = 100;
  EXPECT_EQ(LayoutTextWide(measurer, &painter, text.data(), -1, r, 0, nullptr), 0);
  EXPECT_EQ(Show(painter.lines), "'ab'@0,0 'cd'@0,13 ");

  measurer.FailAt = 0;
  painter.lines.clear();
  painter.FailOutput = true;
  EXPECT_EQ(LayoutTextWide(measurer, &painter, text.data(), -1, r, 0, nullptr), 0);
  EXPECT_EQ(painter.lines.size(), 1u);
}

// --- prefixes

TEST(KlWideTextLayout, PrefixesUnderlineTheMarkedCharacter) {
  Check({
      {L"a&bc", 0, kBox, {{L"abc", 0, 0}}, 13, kBox, {{6, 12, 11}}},
      {L"a&&b", 0, kBox, {{L"a&b", 0, 0}}, 13, kBox},
      {L"a&bc", DT_NOPREFIX, kBox, {{L"a&bc", 0, 0}}, 13, kBox},
      {L"abc&", 0, kBox, {{L"abc&", 0, 0}}, 13, kBox},
      // The last mark of a line counts.
      {L"&a&b", 0, kBox, {{L"ab", 0, 0}}, 13, kBox, {{6, 12, 11}}},
      {L"a&bc", DT_PREFIXONLY, kBox, {}, 13, kBox, {{6, 12, 11}}},
      {L"a&bc", DT_RIGHT, kBox, {{L"abc", 82, 0}}, 13, kBox, {{88, 94, 11}}},
      {L"xy\na&b",
       0,
       TRect(0, 0, 100, 40),
       {{L"xy", 0, 0}, {L"ab", 0, 13}},
       26,
       TRect(0, 0, 100, 40),
       {{6, 12, 24}}},
      // A mark before a line break has nothing to underline.
      {L"ab&\ncd",
       0,
       TRect(0, 0, 100, 40),
       {{L"ab", 0, 0}, {L"cd", 0, 13}},
       26,
       TRect(0, 0, 100, 40)},
  });
}

// --- line breaks

TEST(KlWideTextLayout, WordBreaksAndLineEnds) {
  const TRect tall(0, 0, 30, 100);
  Check({
      {L"aaa bbb ccc",
       DT_WORDBREAK,
       tall,
       {{L"aaa", 0, 0}, {L"bbb", 0, 13}, {L"ccc", 0, 26}},
       39,
       tall},
      {L"aaaaaaaaaaaaaaaa", DT_WORDBREAK, tall, {{L"aaaaaaaaaaaaaaaa", 0, 0}}, 13, tall},
      {L"aaa bbbbbbbbbb cc",
       DT_WORDBREAK,
       tall,
       {{L"aaa", 0, 0}, {L"bbbbbbbbbb", 0, 13}, {L"cc", 0, 26}},
       39,
       tall},
      {L"ab\rcd", 0, tall, {{L"ab", 0, 0}, {L"cd", 0, 13}}, 26, tall},
      {L"ab\ncd", 0, tall, {{L"ab", 0, 0}, {L"cd", 0, 13}}, 26, tall},
      {L"ab\r\ncd", 0, tall, {{L"ab", 0, 0}, {L"cd", 0, 13}}, 26, tall},
      {L"ab\n\rcd", 0, tall, {{L"ab", 0, 0}, {L"", 0, 13}, {L"cd", 0, 26}}, 39, tall},
      {L"ab\r\n", 0, tall, {{L"ab", 0, 0}}, 13, tall},
      {L"ab\r\ncd", DT_SINGLELINE, tall, {{L"ab\r\ncd", 0, 0}}, 13, tall},
      {L"a\rb\nc", DT_SINGLELINE, tall, {{L"a\rb\nc", 0, 0}}, 13, tall},
      // Without word breaks a line too wide ends after the code unit that
      // crossed the width; DT_NOCLIP keeps it whole.
      {L"abcdefgh", 0, tall, {{L"abcdef", 0, 0}, {L"gh", 0, 13}}, 26, tall},
      {L"abcdefgh", DT_NOCLIP, tall, {{L"abcdefgh", 0, 0}}, 13, tall},
      // A single line never continues below itself or over itself.
      {L"abcdefgh", DT_SINGLELINE, tall, {{L"abcdef", 0, 0}}, 13, tall},
      {L"abcdefgh",
       DT_SINGLELINE | DT_VCENTER,
       TRect(0, 0, 30, 60),
       {{L"abcdef", 0, 24}},
       37,
       TRect(0, 0, 30, 60)},
      // Only whole lines are drawn, unless DT_NOCLIP.
      {L"a\nb\nc\nd",
       0,
       TRect(0, 0, 50, 30),
       {{L"a", 0, 0}, {L"b", 0, 13}},
       26,
       TRect(0, 0, 50, 30)},
      {L"a\nb\nc\nd",
       DT_NOCLIP,
       TRect(0, 0, 50, 30),
       {{L"a", 0, 0}, {L"b", 0, 13}, {L"c", 0, 26}, {L"d", 0, 39}},
       52,
       TRect(0, 0, 50, 30)},
  });
}

// --- alignment

TEST(KlWideTextLayout, AlignmentNeverStartsLeftOfTheRectangle) {
  const TRect narrow(10, 0, 40, 20);
  const TRect high(0, 0, 100, 40);
  Check({
      {L"abc", DT_CENTER, kBox, {{L"abc", 41, 0}}, 13, kBox},
      {L"abc", DT_RIGHT, kBox, {{L"abc", 82, 0}}, 13, kBox},
      {L"abcdefghij", DT_CENTER | DT_NOCLIP, narrow, {{L"abcdefghij", 10, 0}}, 13, narrow},
      {L"abcdefghij", DT_RIGHT | DT_NOCLIP, narrow, {{L"abcdefghij", 10, 0}}, 13, narrow},
      {L"ab\nabcd", DT_RIGHT, high, {{L"ab", 88, 0}, {L"abcd", 76, 13}}, 26, high},
      {L"abc", DT_SINGLELINE | DT_VCENTER, high, {{L"abc", 0, 14}}, 27, high},
      {L"abc", DT_SINGLELINE | DT_BOTTOM, high, {{L"abc", 0, 27}}, 40, high},
      {L"abc", DT_VCENTER | DT_BOTTOM, high, {{L"abc", 0, 0}}, 13, high},
  });
}

TEST(KlWideTextLayout, ParameterRecordMarginsAndDrawnCount) {
  DRAWTEXTPARAMS p{sizeof p, 0, 2, 1, 99};
  Outcome o = LayOut(L"abc", -1, 0, kBox, &p);
  EXPECT_EQ(Show(o.painter.lines), "'abc'@12,0 ");
  EXPECT_EQ(p.uiLengthDrawn, 3u);

  // Centred and right-aligned text takes no left margin.
  o = LayOut(L"abc", -1, DT_RIGHT, kBox, &p);
  EXPECT_EQ(Show(o.painter.lines), "'abc'@82,0 ");

  // Measuring adds both margins; the counter counts the code units of the lines.
  o = LayOut(L"ab\ncde", -1, DT_CALCRECT, TRect(0, 0, 0, 0), &p);
  EXPECT_EQ(Show(o.rect), "(0,0,36,26)");
  EXPECT_EQ(p.uiLengthDrawn, 5u);
}

TEST(KlWideTextLayout, OutputIsClippedToTheRectangleUnlessNoClip) {
  Outcome o = LayOut(L"abc", -1, 0, TRect(3, 4, 50, 30));
  ASSERT_EQ(o.painter.clips.size(), 1u);
  EXPECT_EQ(Show(o.painter.clips[0]), "(3,4,50,30)");
  o = LayOut(L"abc", -1, DT_NOCLIP, TRect(3, 4, 50, 30));
  EXPECT_EQ(Show(o.painter.clips[0]), "(-1,-1,-1,-1)");
}

// --- tabs

TEST(KlWideTextLayout, TabsExpandToTheNextStop) {
  const TRect wide(0, 0, 200, 20);
  Check({
      // The default 8 stops of the width of "o": 48 pixels.
      {L"a\tb", DT_EXPANDTABS, wide, {{L"a       b", 0, 0}}, 13, wide},
      {L"ab\tc\td", DT_EXPANDTABS, wide, {{L"ab      c       d", 0, 0}}, 13, wide},
      {L"a\tb", 0, wide, {{L"a\tb", 0, 0}}, 13, wide},
      // DT_TABSTOP without a record takes the flags above the low byte: 2
      // stops (and the 2 is DT_EXTERNALLEADING too).
      {L"a\tb", DT_EXPANDTABS | DT_TABSTOP | (2 << 8), wide, {{L"a b", 0, 0}}, 15, wide},
      // A tab is a break point.
      {L"aaa\tbbb",
       DT_EXPANDTABS | DT_WORDBREAK,
       TRect(0, 0, 60, 40),
       {{L"aaa", 0, 0}, {L"bbb", 0, 13}},
       26,
       TRect(0, 0, 60, 40)},
  });

  DRAWTEXTPARAMS p{sizeof p, 4, 0, 0, 0};
  Outcome o = LayOut(L"a\tb\tc", -1, DT_EXPANDTABS | DT_TABSTOP, wide, &p);
  EXPECT_EQ(Show(o.painter.lines), "'a   b   c'@0,0 ");
  // Without DT_TABSTOP the record's tab length is not used.
  o = LayOut(L"a\tb", -1, DT_EXPANDTABS, wide, &p);
  EXPECT_EQ(Show(o.painter.lines), "'a       b'@0,0 ");
}

TEST(KlWideTextLayout, ASpaceNoWiderThanTheOverhangInsertsNoSpaces) {
  // The space width is the extent of " " less the overhang: 0 here, which
  // must not be divided by.
  FixedAdvance measurer;
  measurer.Overhang = kAdvance;
  Recorder painter;
  std::wstring text = L"a\tb";
  TRect r(0, 0, 200, 20);
  EXPECT_EQ(LayoutTextWide(measurer, &painter, text.data(), -1, r, DT_EXPANDTABS, nullptr), 13);
  EXPECT_EQ(Show(painter.lines), "'ab'@0,0 ");
}

// --- ellipses

TEST(KlWideTextLayout, EllipsesShortenASingleLine) {
  const UINT end = DT_SINGLELINE | DT_END_ELLIPSIS;
  const UINT path = DT_SINGLELINE | DT_PATH_ELLIPSIS;
  Check({
      {L"abcdefghij", end, TRect(0, 0, 40, 20), {{L"abc...", 0, 0}}, 13, TRect(0, 0, 40, 20)},
      {L"abcdefghij", end, TRect(0, 0, 10, 20), {{L"...", 0, 0}}, 13, TRect(0, 0, 10, 20)},
      {L"abcdefghij", end, TRect(0, 0, 60, 20), {{L"abcdefghij", 0, 0}}, 13, TRect(0, 0, 60, 20)},
      {L"c:\\dir\\sub\\file.txt",
       path,
       TRect(0, 0, 90, 20),
       {{L"c:\\...\\file.txt", 0, 0}},
       13,
       TRect(0, 0, 90, 20)},
      {L"c:/dir/sub/file.txt",
       path,
       TRect(0, 0, 90, 20),
       {{L"c:/.../file.txt", 0, 0}},
       13,
       TRect(0, 0, 90, 20)},
      {L"c:\\dir/sub\\file.txt",
       path,
       TRect(0, 0, 90, 20),
       {{L"c:\\...\\file.txt", 0, 0}},
       13,
       TRect(0, 0, 90, 20)},
      // Without a delimiter a path is shortened at its end.
      {L"file.txt", path, TRect(0, 0, 30, 20), {{L"fi...", 0, 0}}, 13, TRect(0, 0, 30, 20)},
      // Word ellipsis shortens at the last space that fits.
      {L"aaa bbb ccc",
       DT_SINGLELINE | DT_WORD_ELLIPSIS,
       TRect(0, 0, 40, 20),
       {{L"aaa...", 0, 0}},
       13,
       TRect(0, 0, 40, 20)},
      {L"a&bcdefghij",
       end,
       TRect(0, 0, 40, 20),
       {{L"abc...", 0, 0}},
       13,
       TRect(0, 0, 40, 20),
       {{6, 12, 11}}},
      // Ellipses work on single lines only.
      {L"abcdefghij",
       DT_END_ELLIPSIS,
       TRect(0, 0, 40, 20),
       {{L"abcdefg", 0, 0}},
       13,
       TRect(0, 0, 40, 20)},
  });
}

TEST(KlWideTextLayout, ModifyStringWritesNoCodeUnitPastTheCallersText) {
  const UINT flags = DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING;
  struct Row {
    std::wstring buffer;  // the text, then guard code units
    int count;
    UINT flags;
    int width;
    std::wstring drawn;
    std::wstring after;
  } rows[] = {
      {std::wstring(L"abcdefghij\0#", 12), -1, flags, 40, L"abc...",
       std::wstring(L"abc...\0hij\0#", 12)},
      // The shortened line is longer than the text: it is cut to the text.
      {std::wstring(L"ab\0#", 4), -1, flags, 10, L"...", std::wstring(L"..\0#", 4)},
      {L"ab#", 2, flags, 10, L"...", L"..#"},
      {L"a##", 1, flags, 3, L"...", L".##"},
      // Expanded tabs make the line much longer than the text.
      {std::wstring(L"\t\tx\0##", 6), -1, flags | DT_EXPANDTABS, 100,
       std::wstring(10, L' ') + L"...   ", std::wstring(L"   \0##", 6)},
      // Without the flag the text stays as it was.
      {L"abcdefghij", -1, DT_SINGLELINE | DT_END_ELLIPSIS, 40, L"abc...", L"abcdefghij"},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(Show(r.buffer));
    FixedAdvance measurer;
    Recorder painter;
    TRect rect(0, 0, r.width, 20);
    LayoutTextWide(measurer, &painter, r.buffer.data(), r.count, rect, r.flags, nullptr);
    ASSERT_EQ(painter.lines.size(), 1u);
    EXPECT_EQ(Show(painter.lines[0].text), Show(r.drawn));
    EXPECT_EQ(Show(r.buffer), Show(r.after));
  }
}

// --- the line walker

TEST(KlWideTextLayout, NextLineStopsAtTheLineCapacity) {
  FixedAdvance measurer;
  std::wstring text(20, L'x');
  wchar_t line[8];
  int count = 20, prefix = -1, length = 8;
  const wchar_t* next = LayoutNextTextLine(measurer, text.c_str(), count, 0, prefix, 6, 48,
                                           DT_NOCLIP | DT_NOPREFIX, 1000, length, line);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(count, 12);

  // Expanded tabs never write past the capacity either.
  std::wstring tabs = L"\t\t";
  wchar_t small[6] = {0, 0, 0, 0, 0, L'#'};
  count = 2, length = 5;
  LayoutNextTextLine(measurer, tabs.c_str(), count, 0, prefix, 6, 48, DT_EXPANDTABS | DT_NOCLIP,
                     1000, length, small);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(small[5], L'#');
}

TEST(KlWideTextLayout, NextLineAnswersTheBreakAndTheRemainingCount) {
  FixedAdvance measurer;
  std::wstring text = L"aaa bbb\r\nc";
  wchar_t line[16];
  int count = static_cast<int>(text.size()), prefix = -1, length = 16;
  const wchar_t* next = LayoutNextTextLine(measurer, text.c_str(), count, 0, prefix, 6, 48,
                                           DT_WORDBREAK, 30, length, line);
  EXPECT_EQ(std::wstring(line, length), L"aaa");
  EXPECT_EQ(next, text.c_str() + 4);
  EXPECT_EQ(count, 6);
  length = 16;
  next =
      LayoutNextTextLine(measurer, next, count, 0, prefix, 6, 48, DT_WORDBREAK, 30, length, line);
  EXPECT_EQ(std::wstring(line, length), L"bbb");
  EXPECT_EQ(next, text.c_str() + 9);
  EXPECT_EQ(count, 1);
}

// --- a real font

TEST(KlWideTextDrawing, PrefixUnderlineOnAMemoryBitmap) {
  constexpr COLORREF kPaper = RGB(255, 255, 255);
  constexpr COLORREF kInk = RGB(0, 0, 0);
  fixtures::PixelSurface s(120, 60, kPaper);
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma");
  ASSERT_NE(font, nullptr);
  HGDIOBJ old = SelectObject(s.DC(), font);
  SetTextColor(s.DC(), kInk);
  SetBkMode(s.DC(), TRANSPARENT);

  TRect r(10, 10, 0, 0);
  int height = DrawTextWide(s.DC(), L"a&bc", -1, r, DT_CALCRECT);
  SIZE a, ab, abc;
  GetTextExtentPoint32W(s.DC(), L"a", 1, &a);
  GetTextExtentPoint32W(s.DC(), L"ab", 2, &ab);
  GetTextExtentPoint32W(s.DC(), L"abc", 3, &abc);
  TEXTMETRICA tm;
  GetTextMetricsA(s.DC(), &tm);
  EXPECT_EQ(height, tm.tmHeight);
  EXPECT_EQ(Show(r), Show(TRect(10, 10, 10 + abc.cx + tm.tmOverhang, 10 + tm.tmHeight)));

  EXPECT_EQ(DrawTextWide(s.DC(), L"a&bc", -1, r, 0), tm.tmHeight);
  SelectObject(s.DC(), old);
  DeleteObject(font);

  int inside = 0, outside = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (s.At(x, y) != kPaper) (r.Contains(TPoint(x, y)) ? inside : outside)++;
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);

  const int row = r.Top + tm.tmAscent + 1;
  for (int x = r.Left + a.cx; x < r.Left + ab.cx; ++x)
    EXPECT_EQ(s.At(x, row), kInk) << "under b at " << x;
  for (int x = r.Left; x < r.Left + a.cx; ++x) EXPECT_NE(s.At(x, row), kInk) << "under a at " << x;
}

TEST(KlWideTextDrawing, KeptWidthsFollowTheFontAndSpacingOfTheDC) {
  fixtures::PixelSurface s(200, 60, RGB(255, 255, 255));
  auto font = [](int Height, int Weight) {
    return CreateFontW(-Height, 0, 0, 0, Weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma");
  };
  HFONT small = font(11, FW_NORMAL), large = font(30, FW_BOLD);
  ASSERT_TRUE(small && large);
  HGDIOBJ old = SelectObject(s.DC(), small);
  // What a layout measures without kept widths, on the DC as it is now.
  auto plain = [&](const wchar_t* Text, TRect R, UINT Flags) {
    DrawTextWide(s.DC(), Text, -1, R, Flags);
    return Show(R);
  };
  TKlCharWidths kept;
  auto cached = [&](const wchar_t* Text, TRect R, UINT Flags) {
    DrawTextWide(s.DC(), Text, -1, R, Flags, &kept);
    return Show(R);
  };
  const UINT calc = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX;
  const TRect box(0, 0, 60, 0);
  struct Step {
    const char* name;
    HFONT font;
    int extra;
  } steps[] = {
      {"small", small, 0},         {"small again", small, 0}, {"large", large, 0},
      {"back to small", small, 0}, {"spaced", small, 3},      {"large spaced", large, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    SelectObject(s.DC(), step.font);
    SetTextCharacterExtra(s.DC(), step.extra);
    for (const wchar_t* text : {L"Wide words wrap here", L"iiii WWWW", L"x"})
      EXPECT_EQ(cached(text, box, calc), plain(text, box, calc));
  }
  SelectObject(s.DC(), old);
  DeleteObject(small);
  DeleteObject(large);
}

}  // namespace wide_text_test
