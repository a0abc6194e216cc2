// The drag image of the selected on-screen rows in each mode.
#include "KlTreeDragImage.h"

#include <gtest/gtest.h>

#include <string>

#include "Forms.h"

namespace tree_drag_image_test {

// Five rows of a fixed height of 17 pixels, so that the tops and heights of the images can be
// worked out as multiples of 17.
class TreeDragImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    tree = Create<TKlTree>(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 200, 150);
    tree->SetUseXPThemes(false);
    // The automatic height is switched off before 17 is set, so that the font does not decide the
    // row height.
    tree->SetAutoLineHeight(false);
    tree->SetLineHeight(17);
    form->HandleNeeded();
    tree->HandleNeeded();
    TKlTreeUpdateBracket b(tree);
    for (int i = 0; i < 5; ++i)
      tree->Items()->AddChild(nullptr, StringToWideString("row " + std::to_string(i)));
  }
  void TearDown() override { form->Free(); }

  TKlTreeItem* Row(int I) { return static_cast<TKlTreeItem*>(tree->View()->Rows()->Get(I)); }
  // The view's drag image in the mode, and its top.
  TDragImageList* Build(TDragImgMode Mode, int& Top) {
    // Top is written only when an image was built. A caller that starts it at -1 can therefore
    // tell that nothing was reported.
    tree->SetDragImageMode(Mode);
    tree->View()->BuildDragImages();
    if (tree->View()->FDragImages) Top = tree->View()->FDragImageTop;
    return tree->View()->FDragImages;
  }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
};

TEST_F(TreeDragImageTest, OneRowGivesAnImageOfThatRow) {
  ASSERT_GE(tree->View()->Rows()->Count(), 5);
  Row(2)->SetSelected(true);
  int top = -1;
  TDragImageList* list = Build(dimOne, top);
  ASSERT_TRUE(list);
  // Two rows of 17 pixels lie above row 2.
  EXPECT_EQ(top, 34);
  EXPECT_EQ(list->Height(), 17);
  EXPECT_EQ(list->Width(), std::max(tree->View()->FContentWidth, tree->View()->ClientWidth()));
  ASSERT_EQ(list->Count(), 1);
  // The text lies after the indentation, the gap and nothing else.
  TBitmap image;
  list->GetBitmap(0, &image);
  // Looks for one pixel of exactly the text colour in the first 60 columns; the outer loop stops
  // as soon as one is found.
  bool inked = false;
  for (int x = 0; x < 60 && !inked; ++x)
    for (int y = 0; y < 17; ++y)
      if (image.Canvas()->Pixels(x, y) == ColorToRGB(tree->TextColor())) inked = true;
  EXPECT_TRUE(inked);
}

TEST_F(TreeDragImageTest, TheModesDecideOverSeveralRows) {
  Row(1)->SetSelected(true);
  Row(3)->SetSelected(true);
  int top = -1;
  // Two selected rows are too many for dimOne, so it gives no image, just as dimNever does.
  EXPECT_FALSE(Build(dimOne, top));
  EXPECT_FALSE(Build(dimNever, top));
  EXPECT_EQ(top, -1);
  TDragImageList* all = Build(dimAll, top);
  ASSERT_TRUE(all);
  EXPECT_EQ(top, 17);
  // This comes to 51, three rows: the image spans the unselected row 2 between the selected ones.
  EXPECT_EQ(all->Height(), 4 * 17 - 1 - 17 + 1);  // from row 1's top to row 3's bottom
}

TEST_F(TreeDragImageTest, NoSelectedRowGivesNoImage) {
  int top = -1;
  EXPECT_FALSE(Build(dimAll, top));
}

}  // namespace tree_drag_image_test
