// The metrics pass: the computed row height from the font, the images and
// the grid options, DefaultRowHeight with its explicit flag, and the
// recalculation held back by the update lock.
#include <gtest/gtest.h>

#include "ImgList.h"
#include "TreeListColumnsFixture.h"

using namespace treelist_columns_fixture;

namespace metrics_tests {

// The checks go through the live tree: a test changes a font, image list or option and reads
// Metrics() again, so the expected values are formulas over the measured text height rather than
// fixed pixels.
class MetricsTest : public ColumnsTest {
 protected:
  // A font height whose row height (text + 3) is at least Wanted.
  int FontHeightFor(int Wanted) {
    // The tree's font keeps the height that is returned, so the caller's next Metrics() already
    // describes it. 0 means that no height from 4 to 79 was enough.
    for (int h = 4; h < 80; ++h) {
      tree->Font()->SetHeight(h);
      if (tree->Metrics().textHeight + 3 >= Wanted) return h;
    }
    return 0;
  }
};

TEST_F(MetricsTest, ASmallFontGetsTheButtonHeight) {
  tree->Font()->SetHeight(8);
  // The text must need less than 16, or the 16 below could come from the font instead of the lower
  // limit.
  ASSERT_LT(tree->Metrics().textHeight + 3, 16);
  EXPECT_EQ(tree->Metrics().rowHeight, 16);
  EXPECT_EQ(tree->DefaultRowHeight(), 16);
  // A large font: one text line.
  tree->Font()->SetHeight(30);
  EXPECT_EQ(tree->Metrics().rowHeight, tree->Metrics().textHeight + 3);
  EXPECT_GT(tree->Metrics().rowHeight, 16);
}

TEST_F(MetricsTest, ImagesRaiseTheRowHeight) {
  tree->Font()->SetHeight(8);
  TImageList* images = TImageList::CreateSize(20, 20);
  tree->SetImages(images);
  EXPECT_EQ(tree->Metrics().rowHeight, 20);
  EXPECT_EQ(tree->Metrics().imageWidth, 20);
  tree->SetShowGrid(true);
  tree->SetShowPreviewGrid(true);
  // The grid line adds its pixel, 20 + 1 = 21, and the pixel goes again with ShowPreviewGrid
  // although ShowGrid stays on.
  EXPECT_EQ(tree->Metrics().rowHeight, 21);
  tree->SetShowPreviewGrid(false);
  EXPECT_EQ(tree->Metrics().rowHeight, 20);
  // The tree lets go of the list before FreeObj deletes it.
  tree->SetImages(nullptr);
  EXPECT_EQ(tree->Metrics().rowHeight, 16);
  FreeObj(images);
}

TEST_F(MetricsTest, AColumnFontRaisesTheRowHeight) {
  tree->Font()->SetHeight(8);
  AddBands({100});
  TktTreeListColumn* c = AddColumn(0);
  c->Font()->SetHeight(30);
  tree->fontColumns.insert(0);
  tree->RecalcLayout();
  EXPECT_EQ(tree->Metrics().rowHeight, TCustomktTreeList::MeasureTextHeight(c->Font()) + 3);
  // A hidden column no longer counts, even though it keeps its large font and its entry in
  // fontColumns.
  c->SetVisible(false);
  tree->RecalcLayout();
  EXPECT_EQ(tree->Metrics().rowHeight, 16);
}

TEST_F(MetricsTest, DefaultRowHeightKeepsItsExplicitValue) {
  // From 17 on the height comes from the text and not from the limit of 16, so a larger font can
  // raise it further.
  const int small = FontHeightFor(17);
  ASSERT_NE(small, 0);
  const int computed = tree->Metrics().rowHeight;
  EXPECT_FALSE(tree->IsDefaultRowHeightStored());
  tree->SetDefaultRowHeight(10);
  // 10 lies below the computed height, which therefore still wins.
  EXPECT_EQ(tree->DefaultRowHeight(), computed);
  tree->SetDefaultRowHeight(computed + 13);
  EXPECT_EQ(tree->DefaultRowHeight(), computed + 13);
  EXPECT_TRUE(tree->IsDefaultRowHeightStored());
  // A font that needs exactly that height makes the value a computed one again.
  int big = 0;
  for (int h = small; h < 80 && !big; ++h) {
    tree->Font()->SetHeight(h);
    if (tree->Metrics().rowHeight == computed + 13) big = h;
    // Row heights can jump over the wanted value as the font grows. Past it no match can follow,
    // and the test is skipped.
    if (tree->Metrics().rowHeight > computed + 13) break;
  }
  if (big == 0) GTEST_SKIP() << "no font height gives that row height here";
  EXPECT_FALSE(tree->IsDefaultRowHeightStored());
  EXPECT_EQ(tree->DefaultRowHeight(), computed + 13);
}

TEST_F(MetricsTest, TheUpdateLockHoldsTheRecalculationBack) {
  const int before = tree->recalculations;
  tree->BeginUpdate();
  tree->BeginUpdate();
  // The request falls inside two nested locks. The inner EndUpdate leaves it waiting, and the
  // outer one runs it once.
  tree->RecalcLayout();
  tree->EndUpdate();
  EXPECT_EQ(tree->recalculations, before);
  tree->EndUpdate();
  EXPECT_EQ(tree->recalculations, before + 1);
}

TEST_F(MetricsTest, PanelHeightsFollowTheirFontsAndOptions) {
  tree->HeaderFont()->SetHeight(14);
  const int header = TCustomktTreeList::MeasureTextHeight(tree->HeaderFont());
  EXPECT_EQ(tree->Metrics().headerRowHeight, header + 6);
  EXPECT_EQ(tree->Metrics().headerPanelHeight, header + 6);
  EXPECT_EQ(tree->Metrics().bandPanelHeight, 0);  // bands hidden
  tree->SetLookAndFeel(lfFlat);
  tree->RecalcLayout();
  // The flat look takes one pixel off the header row: text + 5 instead of text + 6.
  EXPECT_EQ(tree->Metrics().headerRowHeight, header + 5);
  EXPECT_EQ(tree->Metrics().newItemRowSeparator, 5);
}

}  // namespace metrics_tests
