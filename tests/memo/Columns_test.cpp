/*
 * Checks how TLoomNavigator converts between offsets in a paragraph's text and screen columns,
 * where a tab runs to the next tab stop and a format code may or may not take a column. The
 * fixture loads a text into a fresh paragraph list and hands out its first paragraph, which the
 * tests pass to the static conversion functions. Such a paragraph is used before the next text is
 * loaded and before TearDown frees the list.
 */
#include <gtest/gtest.h>

#include "LoomNavigator.h"
#include "MemoFixture.h"

namespace {

class ColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override { list = Create<TParagraphsList>(); }
  void TearDown() override { list->Free(); }
  const ParagraphRec* Par(const std::string& Text) {
    LoadInto(list, Text);
    return list->Par(0);
  }
  TParagraphsList* list = nullptr;
};

}  // namespace

TEST_F(ColumnsTest, ColumnsOfATabbedLine) {
  // a at column 0, the tab runs to column 4, b at column 4.
  const ParagraphRec* p = Par("a\tb");
  struct Case {
    int column;
    int offset;
    // Column 2 lies inside the tab and gives the offset after it, 2. The line is 5 columns wide,
    // so column 7 stops at offset 3 with 2 columns beyond the end.
    int beyond;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {4, 2, 0}, {5, 3, 0}, {7, 3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.offset, TLoomNavigator::OffsetOfColumn(p, c.column, 4, false)) << c.column;
    EXPECT_EQ(c.beyond, TLoomNavigator::ColumnsBeyondEnd(p, c.column, 4, false)) << c.column;
  }
  const int columns[] = {0, 1, 4, 5};
  for (int o = 0; o <= 3; ++o)
    EXPECT_EQ(columns[o], TLoomNavigator::ColumnOfOffset(p, o, 4, false)) << o;
  // Tab size 0: a tab is one column.
  EXPECT_EQ(3, TLoomNavigator::ColumnOfOffset(p, 3, 0, false));
  EXPECT_EQ(2, TLoomNavigator::OffsetOfColumn(p, 2, 0, false));
}

TEST_F(ColumnsTest, FormatCodesTakeAColumnUnlessSkipped) {
  // code 2, a, tab, b
  const ParagraphRec* p =
      Par("\x02"
          "a\tb");
  struct Case {
    bool skip;
    int columnOfB;
    int offsetOfColumn1;
    // Column 1 is the tab (offset 2) when the code is skipped and the a (offset 1) when it counts.
    // The tab stop absorbs the difference, so both lines are 5 wide and column 8 lies 3 beyond.
    int beyondColumn8;
  } cases[] = {{true, 4, 2, 3}, {false, 4, 1, 3}};
  // Skipped, the code is zero-wide: a at 0, tab to 4. Counted, a at 1, tab to 4.
  for (const Case& c : cases) {
    EXPECT_EQ(c.columnOfB, TLoomNavigator::ColumnOfOffset(p, 3, 4, c.skip)) << c.skip;
    EXPECT_EQ(c.offsetOfColumn1, TLoomNavigator::OffsetOfColumn(p, 1, 4, c.skip)) << c.skip;
    EXPECT_EQ(c.beyondColumn8, TLoomNavigator::ColumnsBeyondEnd(p, 8, 4, c.skip)) << c.skip;
  }
  EXPECT_EQ(2, TLoomNavigator::ColumnOfOffset(p, 2, 4, false));
  EXPECT_EQ(0, TLoomNavigator::ColumnOfOffset(p, 1, 4, true));
  EXPECT_EQ(1, TLoomNavigator::ColumnOfOffset(p, 2, 4, true));
  const ParagraphRec* q =
      Par("\x02\x02"
          "ab");
  // Without a tab the two codes shift everything: skipped, the line is 2 columns wide and column 1
  // is the b at offset 3; counted, it is 4 wide and column 1 is the second code.
  EXPECT_EQ(3, TLoomNavigator::OffsetOfColumn(q, 1, 4, true));
  EXPECT_EQ(1, TLoomNavigator::OffsetOfColumn(q, 1, 4, false));
  EXPECT_EQ(2, TLoomNavigator::ColumnsBeyondEnd(q, 4, 4, true));
  EXPECT_EQ(0, TLoomNavigator::ColumnsBeyondEnd(q, 4, 4, false));
}
