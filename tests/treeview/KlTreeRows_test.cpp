// The row and scrolling arithmetic without a window: the on-screen rows over
// mixed heights with collapsed and filtered branches, the page computations,
// the scroll-code tables, the wheel steps and the child window rectangles.
#include "KlTreeRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingTree.h"

namespace tree_tests {
namespace {

using namespace kl;

// Items a..j at top level; "c" has two children (collapsed), "e" one child
// (expanded) and is followed by "f", hidden by the filter, with a child.
class RowsTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h"}) Add(nullptr, n);
    Add(Find("c"), "c1");
    Add(Find("c"), "c2");
    Add(Find("e"), "e1");
    Add(Find("f"), "f1");
    Find("e")->Expand(false);
    Find("f")->Expand(false);
    Find("f")->SetHidden(true);
    model.All = tree->allItems;
    model.Filtered = true;
    model.LineHeight = 10;
  }
  TKlTreeItem* Find(const char* Name) { return Item(Name); }
  std::string Rows(int Height, int Top) {
    TKlList* rows = Create<TKlList>();
    KlFillRows(model, Height, Top, rows);
    std::string r;
    for (int i = 0; i < rows->Count(); ++i)
      r += (i ? " " : "") + Name(static_cast<TKlTreeItem*>(rows->FastGet(i)));
    rows->Free();
    return r;
  }
  TKlRowModel model;
};

TEST_F(RowsTest, ShownItemsSkipCollapsedAndFilteredBranches) {
  std::string r;
  for (TKlTreeItem* t : KlShownItems(model)) r += Name(t) + " ";
  EXPECT_EQ(r, "a b c d e e1 g h ");
  EXPECT_EQ(KlCountShown(model), 8);
  model.Filtered = false;
  EXPECT_EQ(KlCountShown(model), 10);  // f and f1 come back
}

TEST_F(RowsTest, RowsForHeightsAndTops) {
  struct Case {
    int height, top;
    const char* rows;
  } cases[] = {
      {30, 0, "a b c d"},  // exactly three rows fit: one more follows
      {25, 0, "a b c"},    // the third partly shown
      {35, 3, "d e e1 g"}, {20, 6, "g h"}, {100, 0, "a b c d e e1 g h"},
      {0, 0, "a"},         {10, 8, ""},  // beyond the shown items
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rows(c.height, c.top), c.rows) << c.height << " from " << c.top;
}

TEST_F(RowsTest, MixedHeightsUseTheItemsOwnHeights) {
  model.MultilineCount = 1;
  // Every row 10 high but b's, 25.
  for (int i = 0; i < tree->allItems->Count(); ++i) {
    auto* t = static_cast<TKlTreeItem*>(tree->allItems->FastGet(i));
    t->SetOwnerHeight(false);
    t->SetHeight(Name(t) == "b" ? 25 : 10);
  }
  EXPECT_EQ(Rows(34, 0), "a b");
  EXPECT_EQ(Rows(35, 0), "a b c");                      // a and b fill it exactly: one more
  EXPECT_EQ(KlTopForBottomRow(model, 30, 3, true), 1);  // d c b reach 45
  EXPECT_EQ(KlTopForBottomRow(model, 30, 0, true), 0);
  EXPECT_EQ(KlTopForBottomRow(model, 30, 5, false), 0);
  EXPECT_EQ(KlBottomRowForTop(model, 30, 0, true), 1);   // a b reach 35
  EXPECT_EQ(KlBottomRowForTop(model, 30, 2, true), 4);   // c d e
  EXPECT_EQ(KlBottomRowForTop(model, 100, 5, true), 7);  // never reached: the last
  EXPECT_EQ(KlBottomRowForTop(model, 30, 0, false), 0);
  EXPECT_EQ(KlLastUsefulTop(model, 8, 30, true), 6);
}

TEST(TreeRows, PositionsOfTenRowsInThreeAndAHalf) {
  TKlRowModel m;
  m.LineHeight = 10;
  EXPECT_EQ(KlVisCount(35, 10), 4);
  EXPECT_EQ(KlFullVisCount(35, 10), 3);
  int last = KlLastUsefulTop(m, 10, 35, true);
  EXPECT_EQ(last, 7);
  EXPECT_EQ(KlClampTop(20, last), 7);
  EXPECT_EQ(KlClampTop(-3, last), 0);
  EXPECT_EQ(KlClampTop(5, last), 5);
  EXPECT_EQ(KlClampTop(3, KlLastUsefulTop(m, 2, 35, true)), 0);  // fewer rows than the view
  EXPECT_EQ(KlClampLeft(50, 300, 200), 50);
  EXPECT_EQ(KlClampLeft(150, 300, 200), 100);
  EXPECT_EQ(KlClampLeft(-5, 300, 200), 0);
  EXPECT_EQ(KlClampLeft(30, 150, 200), 0);  // narrower content
}

TEST(TreeRows, HorizontalScrollCodes) {
  struct Case {
    TKlScrollCode code;
    bool tracking;
    bool moves;
    int target;
  } cases[] = {
      {sbcLineUp, false, true, 96},         {sbcLineDown, false, true, 104},
      {sbcPageUp, false, true, 50},         {sbcPageDown, false, true, 150},
      {sbcPosition, false, true, 77},       {sbcTrack, false, false, 0},
      {sbcTrack, true, true, 77},           {sbcTop, false, true, 0},
      {sbcBottom, false, true, 500},        {sbcEndScroll, false, false, 0},
      {sbcSecondaryRight, false, false, 0},
  };
  for (const Case& c : cases) {
    int target = 0;
    bool moves = KlHorzScrollTarget(c.code, 100, 101, 500, 77, c.tracking, target);
    EXPECT_EQ(moves, c.moves) << int(c.code);
    if (c.moves) {
      EXPECT_EQ(target, c.target) << int(c.code);
    }
  }
}

TEST(TreeRows, VerticalScrollCodes) {
  TKlVertPage p;
  p.Top = 10;
  p.VisCount = 4;
  p.VisibleCount = 50;
  p.RowCount = 4;
  struct Case {
    TKlScrollCode code;
    int multiline, bottomForTop, rowCount;
    int target;
  } cases[] = {
      {sbcLineUp, 0, 0, 4, 9},     {sbcLineDown, 0, 0, 4, 11}, {sbcPageUp, 0, 0, 4, 7},
      {sbcPageDown, 0, 0, 4, 13},  {sbcPageUp, 1, 0, 4, 6},    {sbcPageDown, 1, 14, 4, 14},
      {sbcPageDown, 1, 10, 1, 11},  // one row higher than the view: one more
      {sbcPageDown, 1, 10, 2, 10}, {sbcPosition, 0, 0, 4, 33}, {sbcTop, 0, 0, 4, 0},
      {sbcBottom, 0, 0, 4, 50},
  };
  for (const Case& c : cases) {
    p.MultilineCount = c.multiline;
    p.TopForBottom = 6;
    p.BottomForTop = c.bottomForTop;
    p.RowCount = c.rowCount;
    int target = -1;
    EXPECT_TRUE(KlVertScrollTarget(c.code, p, 33, false, target)) << int(c.code);
    EXPECT_EQ(target, c.target) << int(c.code) << " multiline " << c.multiline;
  }
  p.Top = 2;
  p.MultilineCount = 0;
  int target = -1;
  KlVertScrollTarget(sbcPageUp, p, 0, false, target);
  EXPECT_EQ(target, 0);
  EXPECT_FALSE(KlVertScrollTarget(sbcTrack, p, 5, false, target));
  EXPECT_TRUE(KlVertScrollTarget(sbcTrack, p, 5, true, target));
  EXPECT_EQ(target, 5);
  EXPECT_FALSE(KlVertScrollTarget(sbcEndScroll, p, 5, true, target));
}

TEST(TreeRows, SecondButtonsMapByTheVerticalBarsKind) {
  EXPECT_EQ(KlMapSecondButton(sbcSecondaryRight, sbkOpposite), sbcLineDown);
  EXPECT_EQ(KlMapSecondButton(sbcSecondaryLeft, sbkOpposite), sbcLineUp);
  EXPECT_EQ(KlMapSecondButton(sbcSecondaryRight, sbkPage), sbcPageUp);
  EXPECT_EQ(KlMapSecondButton(sbcSecondaryLeft, sbkPage), sbcPageDown);
  EXPECT_EQ(KlMapSecondButton(sbcSecondaryRight, sbkCustom), sbcSecondaryRight);
  EXPECT_EQ(KlMapSecondButton(sbcSecondaryLeft, sbkCustom), sbcSecondaryLeft);
  EXPECT_EQ(KlMapSecondButton(sbcLineUp, sbkPage), sbcLineUp);
}

TEST(TreeRows, WheelSteps) {
  EXPECT_EQ(KlWheelSteps(120, 3, 9), 3);
  EXPECT_EQ(KlWheelSteps(60, 1, 9), 0);
  EXPECT_EQ(KlWheelSteps(-120, 3, 9), -3);
  EXPECT_EQ(KlWheelSteps(240, 3, 9), 6);
  EXPECT_EQ(KlWheelSteps(120, 0, 9), 1);  // 0 lines count as 1
  // One notch of the page setting is one page, in the wheel's direction.
  EXPECT_EQ(KlWheelSteps(120, -1, 9), 9);
  EXPECT_EQ(KlWheelSteps(-120, -1, 9), -9);
  EXPECT_EQ(KlWheelSteps(-120, static_cast<int>(WHEEL_PAGESCROLL), 9), -9);
  // More lines than a notch's 120: taken as 120, without dividing by zero.
  EXPECT_EQ(KlWheelSteps(120, 200, 9), 120);
}

TEST(TreeRows, ArrangeRectangles) {
  TKlArrangeInput in;
  in.Client = TRect{0, 0, 300, 200};
  in.ShowColumns = true;
  in.HeaderHeight = 19;
  in.HorzShown = in.VertShown = true;
  in.HorzHeight = 16;
  in.VertWidth = 17;
  struct Case {
    bool rightText, opposite;
    TRect header, view, horz, vert, corner;
  } cases[] = {
      {false,
       false,
       {0, 0, 283, 19},
       {0, 19, 283, 184},
       {0, 184, 283, 200},
       {283, 0, 300, 184},
       {283, 185, 300, 200}},
      {true,
       true,
       {0, 0, 283, 19},
       {0, 19, 283, 184},
       {0, 184, 283, 200},
       {283, 0, 300, 184},
       {283, 185, 300, 200}},
      {true,
       false,
       {17, 0, 300, 19},
       {17, 19, 300, 184},
       {17, 184, 300, 200},
       {0, 0, 17, 184},
       {0, 185, 17, 200}},
      {false,
       true,
       {17, 0, 300, 19},
       {17, 19, 300, 184},
       {17, 184, 300, 200},
       {0, 0, 17, 184},
       {0, 185, 17, 200}},
  };
  for (const Case& c : cases) {
    in.RightAlignedText = c.rightText;
    in.ScrollbarOpposite = c.opposite;
    TKlArrangeRects r = KlArrangeRects(in);
    EXPECT_EQ(r.Header, c.header) << c.rightText << c.opposite;
    EXPECT_EQ(r.View, c.view) << c.rightText << c.opposite;
    EXPECT_EQ(r.Horz, c.horz) << c.rightText << c.opposite;
    EXPECT_EQ(r.Vert, c.vert) << c.rightText << c.opposite;
    EXPECT_EQ(r.Corner, c.corner) << c.rightText << c.opposite;
  }
  in.CustomBars = false;  // the window's own bars: no child bars, no corner
  TKlArrangeRects r = KlArrangeRects(in);
  EXPECT_EQ(r.View, (TRect{0, 19, 300, 200}));
  EXPECT_TRUE(r.Corner.IsEmpty());
  in.ShowColumns = false;
  in.StickySections = true;
  EXPECT_EQ(KlArrangeRects(in).View, (TRect{0, 0, 300, 200}));
}

}  // namespace
}  // namespace tree_tests
