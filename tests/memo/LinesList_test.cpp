/*
 * Checks how a line list bound to one paragraph reads, stores and resizes that paragraph's line
 * records, first while the paragraph keeps its single line in the short form and then after more
 * lines have moved to the extension. The fixture loads one 16-character paragraph and binds the
 * list to it, so what a test stores through the list shows up in the paragraph itself.
 */
#include "LinesList.h"

#include <gtest/gtest.h>

#include "MemoFixture.h"
#include "SysUtils.h"

namespace {

class LinesListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = Create<TParagraphsList>();
    LoadInto(list, "alpha beta gamma");
    lines = Create<TLinesList>();
    lines->Bind(list->Par(0));
  }
  void TearDown() override {
    lines->Free();
    list->Free();
  }
  TParagraphsList* list = nullptr;
  TLinesList* lines = nullptr;
};

}  // namespace

TEST_F(LinesListTest, LineAtOutsideTheLinesRaisesAndChangesNothing) {
  ASSERT_EQ(1, lines->LineTotal());
  for (int i : {-1, 1, 5}) {
    try {
      lines->LineAt(i);
      FAIL() << i;
    } catch (const ERangeError& e) {
      EXPECT_STREQ("List index out of bounds", e.what());
    }
  }
  EXPECT_EQ(1, lines->LineTotal());
  EXPECT_FALSE(list->Par(0)->HasExtra());
}

TEST_F(LinesListTest, TheShortFormReportsItsOnlyLine) {
  LineRec l{};
  lines->CopyLine(0, l);
  EXPECT_EQ(0, l.Start);
  EXPECT_EQ(16, l.Stop);
  EXPECT_EQ(16, l.JustifyFrom);
  EXPECT_EQ(0, l.JustifySpaces);
  // Storing a line the short form can hold keeps it short.
  l.Width = l.FullWidth = 120;
  lines->StoreLine(0, l);
  EXPECT_FALSE(list->Par(0)->HasExtra());
  EXPECT_EQ(120, lines->LineAt(0)->Width);
}

TEST_F(LinesListTest, MoreLinesMoveToTheExtension) {
  lines->SetLineTotal(3);
  EXPECT_TRUE(list->Par(0)->HasExtra());
  EXPECT_EQ(3, lines->LineTotal());
  // Each stop is the next start, so the lines cover all 16 characters: "alpha " is 0 to 6, "beta "
  // 6 to 11 and "gamma" 11 to 16.
  const int bounds[][2] = {{0, 6}, {6, 11}, {11, 16}};
  for (int i = 0; i < 3; ++i) {
    LineRec l{};
    l.Start = bounds[i][0];
    l.Stop = bounds[i][1];
    l.Width = 10 * (i + 1);
    lines->StoreLine(i, l);
  }
  for (int i = 0; i < 3; ++i) {
    LineRec l{};
    lines->CopyLine(i, l);
    EXPECT_EQ(bounds[i][0], l.Start);
    EXPECT_EQ(bounds[i][1], l.Stop);
    EXPECT_EQ(10 * (i + 1), l.Width);
  }
  EXPECT_THROW(lines->LineAt(3), ERangeError);
  lines->SetLineTotal(0);  // counts as one
  EXPECT_EQ(1, lines->LineTotal());
  EXPECT_EQ(6, lines->LineAt(0)->Stop);
}
