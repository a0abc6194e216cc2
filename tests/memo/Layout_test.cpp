#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineLayout.h"
#include "LinesList.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "ReplaceRange.h"

namespace {

// A line in characters: widths count characters of the fixed-pitch font.
struct CharLine {
  int start, stop, width, fullWidth, spaces, from;
  bool operator==(const CharLine&) const = default;
};

void PrintTo(const CharLine& L, std::ostream* os) {
  *os << "{" << L.start << "," << L.stop << " w" << L.width << " f" << L.fullWidth << " s"
      << L.spaces << " j" << L.from << "}";
}

std::vector<LineRec> LinesOf(const ParagraphRec* P) {
  std::vector<LineRec> v{P->GetLine0()};
  if (P->HasExtra()) v.insert(v.end(), P->Extra->Lines.begin(), P->Extra->Lines.end());
  return v;
}

class LayoutTest : public MeasuringMemoTest {
 protected:
  TLayoutResult Layout(int Window, int Par = 0, int First = 0, bool ToEnd = true) {
    first = First;
    return LayoutParagraph(memo, canvas, Par, first, Window, ToEnd);
  }
  std::vector<CharLine> CharLines(int Par = 0) {
    std::vector<CharLine> out;
    for (const LineRec& l : LinesOf(Pars()->Par(Par))) {
      EXPECT_EQ(0, l.Width % cw);
      EXPECT_EQ(0, l.FullWidth % cw);
      out.push_back(
          {l.Start, l.Stop, l.Width / cw, l.FullWidth / cw, l.JustifySpaces, l.JustifyFrom});
    }
    return out;
  }
  // Replaces the text between two positions, as an edit of the memo does.
  TReplaceResult Replace(int From, int To, const char* Text) {
    TLoomNavigator* s = Create<TLoomNavigator>(memo);
    TLoomNavigator* e = Create<TLoomNavigator>(memo);
    s->SetPos(From);
    e->SetPos(To);
    TReplaceResult r = ReplaceRange(Pars(), Text, s, e, false, false);
    s->Free();
    e->Free();
    return r;
  }
  int first = 0;
};

}  // namespace

TEST_F(LayoutTest, LinesOfAParagraph) {
  ASSERT_GT(cw, 3);
  ASSERT_EQ(cw, memo->Metrics().SpaceWidth);
  struct Case {
    const char* name;
    std::string text;
    int window;  // characters between the margins
    bool wordWrap;
    TAlignment align;
    int columnWrap;  // characters when positive; in character widths when negative
    int tabStops;
    uint8_t flags;
    std::vector<CharLine> lines;
  } cases[] = {
      {"trailing spaces stay on the line but out of its width",
       "aaaa bbbb  cccc",
       10,
       true,
       taLeftJustify,
       0,
       8,
       0,
       {{0, 11, 9, 11, 1, 0}, {11, 15, 4, 4, 0, 15}}},
      {"a word wider than the window is split",
       "abcdefghij",
       4,
       true,
       taLeftJustify,
       0,
       8,
       0,
       {{0, 4, 4, 4, 0, 0}, {4, 8, 4, 4, 0, 4}, {8, 10, 2, 2, 0, 10}}},
      {"split after leading blanks",
       "  abcdef x",
       4,
       true,
       taLeftJustify,
       0,
       8,
       0,
       {{0, 4, 4, 4, 2, 0}, {4, 9, 4, 5, 0, 4}, {9, 10, 1, 1, 0, 10}}},
      {"at least one character per line",
       "abc",
       0,
       true,
       taLeftJustify,
       0,
       8,
       0,
       {{0, 1, 1, 1, 0, 0}, {1, 2, 1, 1, 0, 1}, {2, 3, 1, 1, 0, 3}}},
      {"only spaces after a tab count for justification",
       "a b\tc d eeee",
       10,
       true,
       taLeftJustify,
       0,
       4,
       0,
       {{0, 8, 7, 8, 1, 3}, {8, 12, 4, 4, 0, 12}}},
      {"column wrap counts characters",
       "abcd abcd abcd abcd abcd abcd abcd",
       3,
       true,
       taLeftJustify,
       10,
       8,
       0,
       {{0, 10, 9, 10, 1, 0},
        {10, 20, 9, 10, 1, 10},
        {20, 30, 9, 10, 1, 20},
        {30, 34, 4, 4, 0, 34}}},
      {"negative column wrap is pixels",
       "abcd abcd abcd",
       3,
       true,
       taLeftJustify,
       -9,
       8,
       0,
       {{0, 10, 9, 10, 1, 0}, {10, 14, 4, 4, 0, 14}}},
      {"centred text wraps without word wrap",
       "aaaa bbbb cccc",
       10,
       false,
       taCenter,
       0,
       8,
       0,
       {{0, 10, 9, 10, 1, 0}, {10, 14, 4, 4, 0, 14}}},
      {"right-aligned text wraps without word wrap",
       "aaaa bbbb cccc",
       10,
       false,
       taRightJustify,
       0,
       8,
       0,
       {{0, 10, 9, 10, 1, 0}, {10, 14, 4, 4, 0, 14}}},
      {"left-aligned text never wraps without word wrap",
       "aaaa bbbb cccc",
       2,
       false,
       taLeftJustify,
       0,
       8,
       0,
       {{0, 14, 14, 14, 0, 14}}},
      {"a no-wrap paragraph never wraps",
       "aaaa bbbb cccc",
       2,
       true,
       taLeftJustify,
       0,
       8,
       pfNoWrap,
       {{0, 14, 14, 14, 0, 14}}},
      {"the last line keeps its trailing blanks in its width",
       "ab  ",
       10,
       true,
       taLeftJustify,
       0,
       8,
       0,
       {{0, 4, 4, 4, 0, 4}}},
      {"an empty paragraph", "", 10, true, taLeftJustify, 0, 8, 0, {{0, 0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings first: each formats the text there is (the painting
    // canvas measures), and the case starts from a paragraph not laid out.
    memo->SetWordWrap(c.wordWrap);
    memo->SetAlignment(c.align);
    memo->SetColumnWrap(c.columnWrap < 0 ? c.columnWrap * cw : c.columnWrap);
    memo->SetTabStops(c.tabStops);
    SetText(c.text);
    Pars()->Par(0)->Flags |= c.flags;
    TLayoutResult r = Layout(WindowFor(c.window));
    EXPECT_EQ(c.lines, CharLines());
    EXPECT_EQ(static_cast<int>(c.lines.size()), r.LineCount);
    EXPECT_EQ(static_cast<int>(c.lines.size()) - 1, r.LineDelta);
    EXPECT_EQ(r.LineCount - 1, r.LastLine);
    EXPECT_EQ(0, first);
    EXPECT_TRUE(Pars()->Par(0)->Flags & pfFormatted);
    // One line narrower than 65536 pixels keeps the short form.
    EXPECT_EQ(c.lines.size() > 1, Pars()->Par(0)->HasExtra());
  }
}

TEST_F(LayoutTest, WrapLimitsInPixelsIgnoreTheOtherSetting) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "ab ";
  SetText(text);
  struct Case {
    int columnWrap, window, limit;
  } cases[] = {{-300, 2000, 300}, {-300, 50, 300}, {0, 300 + 16, 300}};
  for (const Case& c : cases) {
    memo->SetColumnWrap(c.columnWrap);
    Layout(c.window);
    std::vector<LineRec> lines = LinesOf(Pars()->Par(0));
    ASSERT_GT(lines.size(), 1u);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_LE(lines[i].Width, c.limit);
      // The next word (two characters) did not fit after the line's blank.
      EXPECT_GT(lines[i].FullWidth + 2 * cw, c.limit);
    }
  }
}

TEST_F(LayoutTest, ColumnWrapCountsCharactersWhateverTheFont) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "abcdefg ";
  SetText(text);
  memo->SetColumnWrap(20);
  std::vector<int> stops;
  for (int height : {-13, -30}) {
    memo->Font()->SetHeight(height);
    Layout(WindowFor(3));
    std::vector<int> now;
    for (const LineRec& l : LinesOf(Pars()->Par(0))) now.push_back(l.Stop);
    if (stops.empty()) stops = now;
    EXPECT_EQ(stops, now) << height;
  }
  // Two words and their blanks make 16 characters; a third would make 23.
  EXPECT_EQ((std::vector<int>{16, 32, 48, 64, 80, 96}), stops);
}

TEST_F(LayoutTest, WithoutACanvasOneLineOfWidthZero) {
  SetText("aaaa bbbb cccc dddd");
  Layout(WindowFor(5));
  ASSERT_EQ(4, Pars()->Par(0)->LineCountOf());
  first = 2;
  TLayoutResult r = LayoutParagraph(memo, nullptr, 0, first, WindowFor(5), false);
  EXPECT_EQ(1, r.LineCount);
  EXPECT_EQ(-3, r.LineDelta);
  std::vector<CharLine> one{{0, 19, 0, 0, 0, 19}};
  EXPECT_EQ(one, CharLines());
  // A short paragraph without extension likewise.
  SetText("xy");
  r = LayoutParagraph(memo, nullptr, 0, first, 100, false);
  EXPECT_EQ(1, r.LineCount);
  EXPECT_EQ(0, r.LineDelta);
  EXPECT_EQ((std::vector<CharLine>{{0, 2, 0, 0, 0, 2}}), CharLines());
}

TEST_F(LayoutTest, StylesAndAttributesStartEachLine) {
  Pars()->StaticFormat = 1;
  // Bold from the second word on; an attribute record at offset 10.
  SetText(
      "aaaa \x02"
      "bbbb cccc dddd");
  ParagraphRec* p = Pars()->Par(0);
  AttrRec a{};
  a.Position = 10;
  a.Style = asHighlight;
  a.Foreground = a.Background = -1;
  p->MakeExtra();
  p->Extra->Attrs.push_back(a);
  a.Position = 16;
  p->Extra->Attrs.push_back(a);
  Layout(WindowFor(5));
  std::vector<LineRec> lines = LinesOf(p);
  ASSERT_EQ(4u, lines.size());
  const int starts[] = {0, 6, 11, 16};
  const int styles[] = {0, 1, 1, 1};
  const int attrs[] = {0, 0, 1, 1};  // a record exactly at a line's start is not counted
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(starts[i], lines[i].Start) << i;
    EXPECT_EQ(styles[i], lines[i].StartStyle) << i;
    EXPECT_EQ(attrs[i], lines[i].StartAttrIndex) << i;
  }
}

TEST_F(LayoutTest, TypingInALongParagraphRedoesOnlyTheChangedLines) {
  // Ten lines of two words each.
  std::string text;
  for (int i = 0; i < 20; ++i) text += i < 19 ? "wwww " : "wwww";
  SetText(text);
  Layout(WindowFor(10));
  ASSERT_EQ(10, Pars()->Par(0)->LineCountOf());
  const int window = WindowFor(10);
  struct Case {
    int at, to;
    const char* typed;
    int redone;  // lines laid out again; -1 not counted
  } cases[] = {
      {21, 21, "x", 1},       // the line stays full width: only it is redone
      {21, 21, "xx", 9},      // a word moves down: every later line changes
      {99, 99, "x", 1},       // the last line
      {22, 53, nullptr, -1},  // over several lines, some left empty
      {20, 30, nullptr, -1},  // a whole line
      {15, 15, "\t", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    SetText(text);
    Layout(window);
    TLoomNavigator* nav = Create<TLoomNavigator>(memo);
    nav->SetPos(c.at);
    int line = nav->LineInParagraph();
    nav->Free();
    Replace(c.at, c.to, c.typed);
    EXPECT_TRUE(Pars()->LinesShifted);
    TLayoutResult r = Layout(window, 0, line, false);
    if (c.redone >= 0) {
      EXPECT_EQ(line, first);
      EXPECT_EQ(c.redone, r.LastLine - first + 1);
    }
    // The same lines as laying out the whole paragraph.
    std::vector<CharLine> quick = CharLines();
    Layout(window);
    EXPECT_EQ(CharLines(), quick);
  }
}

TEST_F(LayoutTest, DeletingAWordPullsTheNextWordBack) {
  const int window = WindowFor(10);
  SetText("aaaa bbb cccccc d ee");
  Layout(window);
  ASSERT_EQ((std::vector<CharLine>{{0, 9, 8, 9, 1, 0}, {9, 18, 8, 9, 1, 9}, {18, 20, 2, 2, 0, 20}}),
            CharLines());
  Replace(9, 16, nullptr);  // "cccccc "
  TLayoutResult r = Layout(window, 0, 1, false);
  // "d" goes back onto the first line, which is reported as redone.
  EXPECT_EQ(0, first);
  EXPECT_EQ(-1, r.LineDelta);
  EXPECT_EQ(0, r.LastLine);  // "ee" ends where it did: the old line stays
  EXPECT_EQ((std::vector<CharLine>{{0, 11, 10, 11, 2, 0}, {11, 13, 2, 2, 0, 13}}), CharLines());
  // A deletion over three lines leaves an empty line record behind; the new
  // line ends right there, and layout goes on past it.
  SetText("aaaa bbbb cccc dddd xxxx yyyy eeeeeeee ffff");
  Layout(window);
  Replace(15, 30, nullptr);
  Layout(window, 0, 1, false);
  std::vector<CharLine> quick = CharLines();
  Layout(window);
  EXPECT_EQ(CharLines(), quick);
  // A first word that does not fit leaves the line before alone.
  SetText("aaaa bbb cccccc d ee");
  Layout(window);
  Replace(9, 10, nullptr);  // one "c"
  Layout(window, 0, 1, false);
  EXPECT_EQ(1, first);
}

TEST_F(LayoutTest, TheWidestLineIsRemembered) {
  memo->Metrics().WidestLine = 0;
  memo->Metrics().WidestLineAt = -1;
  SetText("ab\r\nabcdef\r\nabc");
  memo->SetWordWrap(false);
  for (int i = 0; i < 3; ++i) Layout(WindowFor(100), i);
  EXPECT_EQ(6 * cw, memo->Metrics().WidestLine);
  EXPECT_EQ(1, memo->Metrics().WidestLineAt);
  // Wrapping at the window raises the width but records no place.
  memo->SetWordWrap(true);
  memo->Metrics().WidestLineAt = -1;
  SetText("abcdefgh");
  Layout(WindowFor(100));
  EXPECT_EQ(8 * cw, memo->Metrics().WidestLine);
  EXPECT_EQ(-1, memo->Metrics().WidestLineAt);
}
