// The text layout: rows, their places and the answer of TextLayoutOut for one
// table of texts and flags, then what drawing puts on the bitmap (ellipsis,
// clipping, justification, highlight), the device context's state after it,
// and double-byte characters.
#include "kxTextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormsEnvironment.h"
#include "TextLayoutFixture.h"

namespace {

// One expected row. The text keeps the blanks that the layout leaves on the row, and left and top
// are pixels in the coordinates of the case's rectangle, not offsets from its corner.
struct LayoutRowSpec {
  std::string text;
  int left;
  int top;
};

// One input with two sets of answers: rows is checked against BuildTextRows and PlaceTextRows,
// result and returned against TextLayoutOut. The table fills the members by position and mostly
// stops before the indents, so a new member belongs at the end with a default value.
struct LayoutCase {
  const char* name;
  std::string text;
  TRect rect;
  TkxTextLayoutFlags flags;
  // Zero sets no limit.
  int maxRows;
  // As built and placed for the rectangle less the indents.
  std::vector<LayoutRowSpec> rows;
  // The bottom of the last row that counts, measured from the top of the rectangle, so it includes
  // the space above: two rows aligned to the bottom of a six-row rectangle answer 6 * h, not 2 *
  // h. With tlfReturnRowCount it is the number of rows instead.
  int result;
  // The rectangle TextLayoutOut gives back (tlfCalcRect), else the one given.
  TRect returned;
  int leftIndent = 0;
  int rightIndent = 0;
};

// A row points into the source text and has no terminator of its own, so the length has to bound
// the copy.
std::string LayoutRowText(const TextRowInfo& R) { return std::string(R.Text, R.Length); }

TEST_F(TextLayoutTest, RowsPlacesAndResults) {
  // All expected places are multiples of the measured cell, so the table does not depend on the
  // size of the font in use.
  const int c = CharWidth();
  const int h = FontHeight();
  const TRect wide = Cells(10, 5, 30, 1);
  const TRect tall = Cells(10, 5, 10, 6);
  // Four rows spread over a height that leaves two pixels over.
  const int step = h + 3;
  // The height is 4 * h + 11. Four rows leave 11 pixels for three gaps: three pixels each, and the
  // two left over go to the first two gaps. The last row then ends exactly at the bottom: 3 * step
  // + 2 + h.
  const TRect spread(10, 5, 10 + 10 * c, 5 + h + 3 * step + 2);
  // The third row starts inside this rectangle but ends half a row below it, which is what
  // separates the plain top alignment (three rows) from tlfWholeRows (two).
  const TRect halfRow(10, 5, 10 + 10 * c, 5 + 2 * h + h / 2);
  const std::string abcd = "a\nb\nc\nd";
  // Trailing blanks count when a row is aligned: "one two " is 8 cells wide, so in 10 cells it is
  // centred at one cell and set right at two. "three" leaves 5 cells, and 5 * c / 2 halves the
  // pixels, not the cell count. Text larger than its rectangle gets a negative offset unless a
  // keep flag stops it: 12 centred cells in 10 start at 10 - c, and four centred rows in a height
  // of two start at 5 - h and end 3 * h below the top.
  const LayoutCase cases[] = {
      {"word wrap",
       "one two three",
       Cells(10, 5, 8, 4),
       tlfWordWrap,
       0,
       {{"one two ", 10, 5}, {"three", 10, 5 + h}},
       2 * h,
       Cells(10, 5, 8, 4)},
      // A blank past the edge does not join the row.
      {"word wrap, two words wide",
       "one two three",
       Cells(10, 5, 7, 4),
       tlfWordWrap,
       0,
       {{"one two", 10, 5}, {"three", 10, 5 + h}},
       2 * h,
       Cells(10, 5, 7, 4)},
      {"right, two words wide",
       "one two three",
       Cells(10, 5, 7, 4),
       tlfWordWrap | tlfRight,
       0,
       {{"one two", 10, 5}, {"three", 10 + 2 * c, 5 + h}},
       2 * h,
       Cells(10, 5, 7, 4)},
      {"no wrap",
       "one two three",
       Cells(10, 5, 8, 4),
       0,
       0,
       {{"one two three", 10, 5}},
       h,
       Cells(10, 5, 8, 4)},
      {"CR LF, CR and LF",
       "ab\r\ncd\ref\ngh",
       tall,
       0,
       0,
       {{"ab", 10, 5}, {"cd", 10, 5 + h}, {"ef", 10, 5 + 2 * h}, {"gh", 10, 5 + 3 * h}},
       4 * h,
       tall},
      {"single line",
       "ab\r\ncd\ref\ngh",
       tall,
       tlfSingleLine,
       0,
       {{"ab\r\ncd\ref\ngh", 10, 5}},
       h,
       tall},
      {"empty paragraph",
       "ab\r\n\r\ncd",
       tall,
       0,
       0,
       {{"ab", 10, 5}, {"", 10, 5 + h}, {"cd", 10, 5 + 2 * h}},
       3 * h,
       tall},
      {"long word",
       "abcdefghij",
       Cells(10, 5, 4, 4),
       tlfWordWrap,
       0,
       {{"abcdefghij", 10, 5}},
       h,
       Cells(10, 5, 4, 4)},
      {"long word, char break",
       "abcdefghij",
       Cells(10, 5, 4, 4),
       tlfWordWrap | tlfCharBreak,
       0,
       {{"abcd", 10, 5}, {"efgh", 10, 5 + h}, {"ij", 10, 5 + 2 * h}},
       3 * h,
       Cells(10, 5, 4, 4)},
      {"long word after a blank",
       "ab cdefghij kl",
       Cells(10, 5, 4, 4),
       tlfWordWrap,
       0,
       {{"ab ", 10, 5}, {"cdefghij", 10, 5 + h}, {"kl", 10, 5 + 2 * h}},
       3 * h,
       Cells(10, 5, 4, 4)},
      {"centre",
       "one two three",
       Cells(10, 5, 10, 4),
       tlfWordWrap | tlfCenter,
       0,
       {{"one two ", 10 + c, 5}, {"three", 10 + 5 * c / 2, 5 + h}},
       2 * h,
       Cells(10, 5, 10, 4)},
      {"right",
       "one two three",
       Cells(10, 5, 10, 4),
       tlfWordWrap | tlfRight,
       0,
       {{"one two ", 10 + 2 * c, 5}, {"three", 10 + 5 * c, 5 + h}},
       2 * h,
       Cells(10, 5, 10, 4)},
      // Justified rows wrap without tlfWordWrap and lose their trailing blanks.
      {"justify",
       "one two three",
       Cells(10, 5, 10, 4),
       tlfJustify,
       0,
       {{"one two", 10, 5}, {"three", 10, 5 + h}},
       2 * h,
       Cells(10, 5, 10, 4)},
      {"justify every row",
       "one two three",
       Cells(10, 5, 10, 4),
       tlfJustifyAll,
       0,
       {{"one two", 10, 5}, {"three", 10, 5 + h}},
       2 * h,
       Cells(10, 5, 10, 4)},
      {"centre, wider than the rectangle",
       "abcdefghijkl",
       Cells(10, 5, 10, 2),
       tlfCenter,
       0,
       {{"abcdefghijkl", 10 - c, 5}},
       h,
       Cells(10, 5, 10, 2)},
      {"centre, keep left",
       "abcdefghijkl",
       Cells(10, 5, 10, 2),
       tlfCenter | tlfKeepLeft,
       0,
       {{"abcdefghijkl", 10, 5}},
       h,
       Cells(10, 5, 10, 2)},
      {"top", "a\nb", tall, tlfTop, 0, {{"a", 10, 5}, {"b", 10, 5 + h}}, 2 * h, tall},
      {"vertical centre",
       "a\nb",
       tall,
       tlfVCenter,
       0,
       {{"a", 10, 5 + 2 * h}, {"b", 10, 5 + 3 * h}},
       4 * h,
       tall},
      {"bottom",
       "a\nb",
       tall,
       tlfBottom,
       0,
       {{"a", 10, 5 + 4 * h}, {"b", 10, 5 + 5 * h}},
       6 * h,
       tall},
      {"vertical centre, taller than the rectangle",
       abcd,
       Cells(10, 5, 10, 2),
       tlfVCenter,
       0,
       {{"a", 10, 5 - h}, {"b", 10, 5}, {"c", 10, 5 + h}, {"d", 10, 5 + 2 * h}},
       3 * h,
       Cells(10, 5, 10, 2)},
      {"vertical centre, keep top",
       abcd,
       Cells(10, 5, 10, 2),
       tlfVCenter | tlfKeepTop,
       0,
       {{"a", 10, 5}, {"b", 10, 5 + h}, {"c", 10, 5 + 2 * h}, {"d", 10, 5 + 3 * h}},
       4 * h,
       Cells(10, 5, 10, 2)},
      {"distribute, remainder to the first rows",
       abcd,
       spread,
       tlfDistribute,
       0,
       {{"a", 10, 5},
        {"b", 10, 5 + step + 1},
        {"c", 10, 5 + 2 * step + 2},
        {"d", 10, 5 + 3 * step + 2}},
       spread.Height(),
       spread},
      {"distribute, no room",
       abcd,
       Cells(10, 5, 10, 2),
       tlfDistribute,
       0,
       {{"a", 10, 5}, {"b", 10, 5 + h}, {"c", 10, 5 + 2 * h}, {"d", 10, 5 + 3 * h}},
       4 * h,
       Cells(10, 5, 10, 2)},
      {"distribute, one row", "a", tall, tlfDistribute, 0, {{"a", 10, 5}}, h, tall},
      {"top, rows up to the bottom",
       "a\nb\nc\nd",
       halfRow,
       0,
       0,
       {{"a", 10, 5}, {"b", 10, 5 + h}, {"c", 10, 5 + 2 * h}},
       3 * h,
       halfRow},
      {"top, whole rows",
       "a\nb\nc\nd",
       halfRow,
       tlfWholeRows,
       0,
       {{"a", 10, 5}, {"b", 10, 5 + h}},
       2 * h,
       halfRow},
      // The last row runs past its line break to the edge, for the ellipsis.
      {"last row to the edge",
       "ab\ncd\nefghijkl",
       Cells(10, 5, 5, 1),
       tlfEndEllipsis,
       0,
       {{"ab", 10, 5}, {"cd\nefg", 10, 5 + h}},
       2 * h,
       Cells(10, 5, 5, 1)},
      {"calc rect, wide rectangle",
       "one two three",
       wide,
       tlfCalcRect,
       0,
       {{"one two three", 10, 5}},
       h,
       TRect(10, 5, 10 + 13 * c, 5 + h)},
      {"calc rect, wrapped",
       "one two three",
       Cells(10, 5, 10, 1),
       tlfCalcRect | tlfWordWrap,
       0,
       {{"one two ", 10, 5}, {"three", 10, 5 + h}},
       2 * h,
       TRect(10, 5, 10 + 8 * c, 5 + 2 * h)},
      {"calc rect, indents",
       "one two three",
       wide,
       tlfCalcRect,
       0,
       {{"one two three", 12, 5}},
       h,
       TRect(10, 5, 12 + 13 * c + 3, 5 + h),
       2,
       3},
      {"calc rect, row limit",
       "ab\nc\nd",
       wide,
       tlfCalcRect,
       2,
       {{"ab", 10, 5}, {"c", 10, 5 + h}},
       2 * h,
       TRect(10, 5, 10 + 2 * c, 5 + 2 * h)},
      {"calc rect, single line",
       "ab cd",
       wide,
       tlfCalcRect | tlfSingleLine,
       0,
       {{"ab cd", 10, 5}},
       h,
       TRect(10, 5, 10 + 5 * c, 5 + h)},
      // Tab stops every eight characters; a tab past the edge ends the row.
      {"tabs expanded",
       "a\tb",
       wide,
       tlfExpandTabs | tlfCalcRect,
       0,
       {{"a\tb", 10, 5}},
       h,
       TRect(10, 5, 10 + 9 * c, 5 + h)},
      {"tabs expanded, wrapped",
       "ab\tcd",
       Cells(10, 5, 5, 4),
       tlfExpandTabs | tlfWordWrap,
       0,
       {{"ab", 10, 5}, {"cd", 10, 5 + h}},
       2 * h,
       Cells(10, 5, 5, 4)},
      {"empty text", "", tall, tlfWordWrap, 0, {}, 0, tall},
      {"empty text, calc rect", "", tall, tlfCalcRect, 0, {}, 0, tall},
      {"row count",
       abcd,
       tall,
       tlfReturnRowCount,
       0,
       {{"a", 10, 5}, {"b", 10, 5 + h}, {"c", 10, 5 + 2 * h}, {"d", 10, 5 + 3 * h}},
       4,
       tall},
      {"row count, cut to the limit",
       abcd,
       tall,
       tlfReturnRowCount,
       2,
       {{"a", 10, 5}, {"b", 10, 5 + h}, {"c", 10, 5 + 2 * h}, {"d", 10, 5 + 3 * h}},
       2,
       tall},
      {"row count, limit of the bottom alignment",
       abcd,
       tall,
       tlfReturnRowCount | tlfBottom,
       2,
       {{"a", 10, 5 + 4 * h}, {"b", 10, 5 + 5 * h}},
       2,
       tall},
      {"height, cut to the limit",
       abcd,
       tall,
       0,
       3,
       {{"a", 10, 5}, {"b", 10, 5 + h}, {"c", 10, 5 + 2 * h}, {"d", 10, 5 + 3 * h}},
       3 * h,
       tall},
      {"empty rectangle",
       "ab",
       TRect(10, 5, 10, 5 + h),
       0,
       0,
       {{"ab", 10, 5}},
       0,
       TRect(10, 5, 10, 5 + h)},
  };
  // Each case runs twice: first through the building and placing steps, with the indents already
  // taken off the rectangle, then through TextLayoutOut, which gets the whole rectangle and the
  // indents as arguments.
  for (const LayoutCase& k : cases) {
    SCOPED_TRACE(k.name);
    TextLayoutParams params;
    GetTextLayoutParams(DC(), k.flags, params);
    // With indents 2 and 3 the row starts at 12 rather than 10. In the second pass tlfCalcRect has
    // to add both indents back, giving a right edge of 12 + 13 * c + 3.
    TRect work(k.rect.Left + k.leftIndent, k.rect.Top, k.rect.Right - k.rightIndent, k.rect.Bottom);
    TkxTextRows rows;
    // No case expects -1, so a build that fails to set the count is noticed even where the answer
    // is no rows.
    int count = -1;
    BuildTextRows(DC(), k.text.c_str(), work, k.maxRows, count, rows, params);
    // Placing comes second because it works on the rows and the count that building produced, with
    // the same rectangle and parameters.
    PlaceTextRows(work, params, count, rows);
    // Fatal, because the loop below indexes both lists up to this count.
    ASSERT_EQ(count, static_cast<int>(k.rows.size()));
    EXPECT_EQ(static_cast<int>(rows.size()), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(LayoutRowText(rows[i]), k.rows[i].text) << "row " << i;
      EXPECT_EQ(rows[i].Left, k.rows[i].left) << "row " << i;
      EXPECT_EQ(rows[i].Top, k.rows[i].top) << "row " << i;
      // The offset counts from the start of the whole text, line breaks included: in
      // "ab\r\ncd\ref\ngh" the rows start at 0, 4, 7 and 10.
      EXPECT_EQ(rows[i].Offset, rows[i].Text - k.text.c_str()) << "row " << i;
      EXPECT_EQ(rows[i].Width, MeasureTextPiece(DC(), rows[i].Text, rows[i].Length, params));
    }
    // A copy, since tlfCalcRect writes the measured rectangle back through this argument.
    TRect r = k.rect;
    // The right indent is passed before the left one. The row limit also acts differently here:
    // under the top alignment with a limit of 2, building still yields all four rows while this
    // answers 2; under tlfBottom the rows themselves are already cut to two. A rectangle without
    // width answers 0 although one row was built.
    EXPECT_EQ(TextLayoutOut(DC(), k.text.c_str(), r, k.rightIndent, k.leftIndent, k.maxRows,
                            clHighlightText, clHighlight, 0, 0, k.flags),
              k.result);
    EXPECT_EQ(r, k.returned);
  }
}

// The answer is true when the limit dropped nothing. tlfCalcRect with a limit of 2 answers true
// even though the third paragraph is left out, and tlfSingleLine makes one row of the whole text,
// so a limit of 1 is enough.
TEST_F(TextLayoutTest, BuildTextRowsAnswersWhetherTheRowLimitCutTheText) {
  struct Case {
    const char* text;
    TkxTextLayoutFlags flags;
    int maxRows;
    bool fits;
  } cases[] = {
      {"a\nb\nc", 0, 0, true},
      {"a\nb\nc", 0, 3, true},
      {"a\nb\nc", 0, 2, false},
      // Rows past the limit under the top alignment cut the text as well.
      {"a\nb\nc", tlfTop, 1, false},
      {"a\nb\nc", tlfBottom, 2, false},
      {"a\nb\nc", tlfBottom, 3, true},
      {"a\nb\nc", tlfCalcRect, 2, true},
      {"a\nb\nc", tlfSingleLine, 1, true},
      {"", 0, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.text) + " limit " + std::to_string(k.maxRows));
    TextLayoutParams params;
    GetTextLayoutParams(DC(), k.flags, params);
    TkxTextRows rows;
    int count = 0;
    // The rectangle is ten rows high and the texts have at most three, so only the row limit can
    // cut them.
    EXPECT_EQ(BuildTextRows(DC(), k.text, Cells(0, 0, 10, 10), k.maxRows, count, rows, params),
              k.fits);
  }
}

TEST_F(TextLayoutTest, TabbedRowsAreMeasuredInProportionToTheirLength) {
  // Tabs in the row: the stops come out as the platform's tabbed measuring
  // places them, and a long word after a tab is not measured again for each
  // of its characters.
  struct Case {
    const char* name;
    std::string text;
    int chars;  // the rectangle's width in characters
    int rows;
  };
  // Far wider than either rectangle. Without tlfCharBreak the word stays whole and takes the
  // second row alone. In the second case the stops put "cd" at cell 8, "ef gh" at 16 to 21 and the
  // word at 24, so it crosses the edge at 30.
  const std::string word(8000, 'x');
  const Case cases[] = {
      {"a tab, then a long word that runs past the edge", "\t" + word, 20, 2},
      {"words between tabs", "ab\tcd\tef gh\t" + word, 30, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TextLayoutParams params;
    GetTextLayoutParams(DC(), tlfWordWrap | tlfExpandTabs, params);
    TkxTextRows rows;
    int count = 0;
    BuildTextRows(DC(), k.text.c_str(), Cells(0, 0, k.chars, 50), 0, count, rows, params);
    // Fatal, because the loop below reads that many rows.
    ASSERT_EQ(count, k.rows);
    // Each row's width is its own tabbed extent.
    for (int r = 0; r < count; ++r)
      EXPECT_EQ(rows[r].Width, MeasureTextPiece(DC(), rows[r].Text, rows[r].Length, params));
    // Cleared right before a second, identical build, so that neither the first build nor the
    // width checks above enter the sum.
    params.MeasuredBytes = 0;
    BuildTextRows(DC(), k.text.c_str(), Cells(0, 0, k.chars, 50), 0, count, rows, params);
    // The first text has 8001 characters, so at most 32004 bytes may be measured. Measuring every
    // prefix of the word afresh would come to about 32 million.
    EXPECT_LE(params.MeasuredBytes, 4 * static_cast<long long>(k.text.size()));
  }
  // The tab stops of the laid-out row match the platform's.
  TextLayoutParams params;
  GetTextLayoutParams(DC(), tlfWordWrap | tlfExpandTabs, params);
  TkxTextRows rows;
  int count = 0;
  // With stops every eight cells, "bc" starts at 8, "d e" at 16 and "f" at 24, so the row is 25
  // cells wide.
  const char* text = "a\tbc\td e\tf";
  BuildTextRows(DC(), text, Cells(0, 0, 200, 5), 0, count, rows, params);
  ASSERT_EQ(count, 1);
  const int length = static_cast<int>(std::string(text).size());
  // The low word of the extent is the width. Zero stops and a null array ask for the default
  // stops, which the layout has to match.
  EXPECT_EQ(rows[0].Width,
            static_cast<int>(LOWORD(GetTabbedTextExtentA(DC(), text, length, 0, nullptr))));
  // A rectangle one pixel narrower than that row breaks it at its last tab.
  const TRect narrow(0, 0, rows[0].Width - 1, 5 * FontHeight());
  // One pixel less pushes out "f" alone. The last tab, not the earlier blank in "d e", is the
  // break, and it belongs to neither the second row nor its text.
  BuildTextRows(DC(), text, narrow, 0, count, rows, params);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::string(rows[1].Text, rows[1].Length), "f");
}

TEST_F(TextLayoutTest, ParamsFollowTheFlagsAndTheFont) {
  TEXTMETRICA tm{};
  GetTextMetricsA(DC(), &tm);
  TextLayoutParams p;
  GetTextLayoutParams(DC(), tlfRight | tlfBottom | tlfEndEllipsis | tlfKeepTop, p);
  EXPECT_EQ(p.FontHeight, FontHeight());
  EXPECT_EQ(p.RowHeight, FontHeight());
  EXPECT_EQ(p.ExternalLeading, 0);
  // Room for three dots, reserved only when tlfEndEllipsis is set; the next call, without the
  // flag, gives 0.
  EXPECT_EQ(p.EllipsisWidth, 3 * CharWidth());
  EXPECT_EQ(p.BreakChar, tm.tmBreakChar);
  EXPECT_EQ(p.HorzAlignment, tlfRight);
  EXPECT_EQ(p.VertAlignment, tlfBottom);
  EXPECT_TRUE(p.KeepTop);
  EXPECT_FALSE(p.KeepLeft);
  EXPECT_FALSE(p.Wrapping);
  EXPECT_FALSE(p.CharBreak);

  // The same structure is filled again on purpose: values left by the first call, such as the
  // ellipsis width, must be overwritten and not kept.
  GetTextLayoutParams(DC(), tlfExternalLeading | tlfJustify, p);
  EXPECT_EQ(p.ExternalLeading, tm.tmExternalLeading);
  EXPECT_EQ(p.RowHeight, tm.tmHeight + tm.tmExternalLeading);
  EXPECT_EQ(p.EllipsisWidth, 0);
  EXPECT_TRUE(p.Wrapping);
  // tlfSingleLine wins over the wrapping that tlfJustify brings by itself.
  GetTextLayoutParams(DC(), tlfJustify | tlfSingleLine, p);
  EXPECT_FALSE(p.Wrapping);
}

TEST_F(TextLayoutTest, GetMaxRowWidthLooksAtTheFirstRowsOnly) {
  // The widths rise, so each count has its own answer: two rows give 9 although the third is 20
  // wide, and no rows give 0.
  TkxTextRows rows(3);
  rows[0].Width = 5;
  rows[1].Width = 9;
  rows[2].Width = 20;
  EXPECT_EQ(GetMaxRowWidth(rows, 0), 0);
  EXPECT_EQ(GetMaxRowWidth(rows, 2), 9);
  EXPECT_EQ(GetMaxRowWidth(rows, 3), 20);
}

TEST_F(TextLayoutTest, ExternalLeadingSpacesTheRows) {
  // A font of its own with a leading of its own is not at hand everywhere:
  // the leading is taken from the parameters, so a changed one shows.
  TextLayoutParams p;
  GetTextLayoutParams(DC(), tlfBottom, p);
  p.ExternalLeading = 3;
  // RowHeight is a field of its own, so it has to be changed together with ExternalLeading.
  p.RowHeight = p.FontHeight + 3;
  TkxTextRows rows;
  int count = 0;
  BuildTextRows(DC(), "a\nb", Cells(0, 0, 10, 6), 0, count, rows, p);
  PlaceTextRows(Cells(0, 0, 10, 6), p, count, rows);
  ASSERT_EQ(count, 2);
  const int bottom = 6 * FontHeight();
  // The leading under the last row is not counted, hence the + 3. With a font height of 16 the
  // bottom is 96, the first row starts at 96 - 38 + 3 = 61, the second at 80, and its 16 pixels
  // end exactly at 96.
  EXPECT_EQ(rows[0].Top, bottom - 2 * (FontHeight() + 3) + 3);
  EXPECT_EQ(rows[1].Top, rows[0].Top + FontHeight() + 3);
}

}  // namespace
