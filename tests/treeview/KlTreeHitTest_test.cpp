// The hit test over the text edges the painter recorded: each part's first
// and last pixel and one beyond, with and without columns, with the locked
// main column scrolled and for a right-aligned tree.
#include "KlTreeHitTest.h"

#include <gtest/gtest.h>

#include "RecordingTree.h"

namespace tree_hittest_test {

using tree_tests::TreeTest;

const char* PartName(TKlHitPart P) {
  static const char* names[] = {"button",  "text",     "column",   "main column",
                                "picture", "picture2", "checkbox", "none"};
  return names[P];
}

class TreeHitTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    // Text from 100 to 150 with both images, a check box and a button.
    item = Add(nullptr, "A");
    Add(item, "B");
    item->TextLeft = 100;
    item->TextRight = 150;
    item->SetImageDrawn(true, true);
    item->SetShowCheckBox(true);
    s.ItemIndent = 18;  // a gap of 6 before the text
    s.ImagesWidth = 16;
    s.Images2Width = 12;
    s.ShowCheckboxes = true;
    s.CheckBoxSize = 15;
    s.CheckBoxGlyphWidth = 60;
    s.RadioButtonGlyphWidth = 72;
  }

  struct TCase {
    int X;
    TKlHitPart Part;
    int Section = -7;  // -7: left as it was
  };
  void Check(const char* What, std::initializer_list<TCase> Cases) {
    for (const TCase& c : Cases) {
      int section = -7;
      TKlHitPart part = KlHitTestRow(s, item, c.X, section);
      EXPECT_STREQ(PartName(part), PartName(c.Part)) << What << ", x " << c.X;
      EXPECT_EQ(section, c.Section) << What << ", x " << c.X;
    }
  }

  TKlTreeItem* item = nullptr;
  TKlHitSettings s;
};

TEST_F(TreeHitTest, PartsOfALeftAlignedRowFromTheTextOutwards) {
  Check("plain", {{151, hpNone},
                  {150, hpText, 0},
                  {95, hpText, 0},  // the gap of ItemIndent div 3 belongs to the text
                  {94, hpPicture, 0},
                  {79, hpPicture, 0},
                  {78, hpNone},  // the gap between the images
                  {73, hpNone},
                  {72, hpPicture2, 0},
                  {61, hpPicture2, 0},
                  {60, hpCheckBox, 0},  // the box reaches one pixel into the gap
                  {47, hpCheckBox, 0},
                  {46, hpButton, 0},
                  {29, hpButton, 0},
                  {28, hpNone}});
  s.CustomCheckboxes = true;
  Check("custom check box glyph", {{61, hpPicture2, 0},
                                   {60, hpCheckBox, 0},
                                   {52, hpCheckBox, 0},
                                   {51, hpButton, 0},
                                   {34, hpButton, 0},
                                   {33, hpNone}});
  item->SetCheckBoxType(cbtRadioButton);
  Check("custom radio glyph", {{50, hpCheckBox, 0}, {49, hpButton, 0}});
  s.CustomCheckboxes = false;
  item->SetSuppressButtons(true);
  Check("suppressed button", {{46, hpMainColumn, 0}, {29, hpMainColumn, 0}, {28, hpNone}});
}

TEST_F(TreeHitTest, MissingPartsCloseTheirGaps) {
  item->SetImageDrawn(true, false);
  s.ShowCheckboxes = false;
  Check("main image only",
        {{79, hpPicture, 0}, {78, hpButton, 0}, {61, hpButton, 0}, {60, hpNone}});
  item->SetImageDrawn(false, false);
  item->Clear();
  Check("a leaf without parts", {{95, hpText, 0}, {94, hpNone}});
  s.ShowLeafButton = true;
  Check("leaf button", {{94, hpButton, 0}, {77, hpButton, 0}, {76, hpNone}});
  s.ShowButtons = false;
  Check("buttons off", {{94, hpNone}});
}

TEST_F(TreeHitTest, ColumnsGiveTheSectionAndTheMainColumnItsParts) {
  s.ShowColumns = true;
  s.Sections = {{0, 200, false}, {200, 300, false}, {300, 360, false}};
  Check("columns", {{150, hpText, 0},
                    {160, hpMainColumn, 0},
                    {10, hpMainColumn, 0},
                    {199, hpMainColumn, 0},
                    {200, hpColumn, 1},
                    {359, hpColumn, 2},
                    {360, hpNone}});
  s.MainTreeColumn = 1;
  s.Sections = {{160, 260, false}, {0, 160, false}};
  Check("main column second", {{150, hpText, 1}, {159, hpMainColumn, 1}, {160, hpColumn, 0}});
}

TEST_F(TreeHitTest, TheLockedMainColumnDoesNotScroll) {
  s.ShowColumns = true;
  s.LeftPosition = 40;
  s.HeaderLeftPos = 40;
  s.Sections = {{0, 200, true}, {200, 300, false}};
  // The main column's parts are found at view x, not content x.
  Check("locked",
        {{60, hpCheckBox, 0}, {96, hpText, 0}, {170, hpMainColumn, 0}, {230, hpColumn, 1}});
  s.Sections[0].Locked = false;
  Check("scrolled with the rest", {{60, hpText, 0}, {170, hpColumn, 1}, {259, hpColumn, 1}});
}

TEST_F(TreeHitTest, ARightAlignedTreeMirrorsTheRegions) {
  s.RightAlignedTree = true;
  Check("mirrored", {{99, hpNone},
                     {100, hpText, 0},
                     {155, hpText, 0},  // the gap follows the text
                     {156, hpPicture, 0},
                     {170, hpPicture, 0},
                     {171, hpNone},
                     {176, hpNone},
                     {177, hpPicture2, 0},
                     {188, hpPicture2, 0},
                     {189, hpCheckBox, 0},
                     {202, hpCheckBox, 0},
                     {203, hpButton, 0},
                     {220, hpButton, 0},
                     {221, hpNone}});
}

}  // namespace tree_hittest_test
