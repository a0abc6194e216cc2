// The control's model: defaults, the selection bracket, options that read
// through others, the image lists, the window styles, the abstract slots, the
// shared indicator images and the update lock.
#include <gtest/gtest.h>

#include "ImgList.h"
#include "TreeListFixture.h"

using namespace treelist_fixture;

namespace control_tests {

// Both option words are compared as whole values, so a single default bit added or dropped fails
// here. The Is... readers below check how some of those options are seen through the control.
TEST_F(TreeListTest, ANewControlHasItsDefaults) {
  EXPECT_EQ(tree->Width(), 250);
  EXPECT_EQ(tree->Height(), 150);
  EXPECT_EQ(tree->Options(), 0x37u);
  EXPECT_EQ(tree->OptionsEx(), 0x303Eu);
  EXPECT_EQ(tree->TreeLineStyle(), tlDot);
  EXPECT_EQ(tree->PreviewFont()->Color(), clBlue);
  EXPECT_EQ(tree->GetFocusedNode(), nullptr);
  EXPECT_EQ(tree->FocusedColumn(), -1);
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_TRUE(tree->TabStop());
  EXPECT_EQ(tree->Color(), clWindow);
  EXPECT_TRUE(tree->IsRowSelect());
  EXPECT_TRUE(tree->IsDragScroll());
  EXPECT_TRUE(tree->IsDragExpand());
  EXPECT_FALSE(tree->IsMultiSelect());
  EXPECT_EQ(tree->GetGridLineColor(), clBtnShadow);
  EXPECT_EQ(tree->GetEditPaintKind(), 2);
}

// Selecting three nodes inside the bracket logs nothing until EndSelection, which then logs a
// single "count" for all three.
TEST_F(TreeListTest, OneCountChangeForABracketOfSelections) {
  BuildTree();
  HookEvents();
  tree->BeginSelection();
  tree->SetNodeSelected(A, true);
  tree->SetNodeSelected(B, true);
  tree->SetNodeSelected(C, true);
  EXPECT_TRUE(events.log.empty());
  tree->EndSelection();
  EXPECT_EQ(events.log, std::vector<AnsiString>{"count"});
  // A bracket that ends where it began tells nothing.
  events.log.clear();
  // A, B and C are still selected at this point. D is added in the outer bracket and removed in
  // the nested one, so the outer end finds the same three nodes as the outer begin and stays
  // silent. The inner end logs nothing either.
  tree->BeginSelection();
  tree->SetNodeSelected(D, true);
  tree->BeginSelection();
  tree->SetNodeSelected(D, false);
  tree->EndSelection();
  tree->EndSelection();
  EXPECT_TRUE(events.log.empty());
  // Outside a bracket each change tells.
  tree->SetNodeSelected(D, true);
  EXPECT_EQ(events.log, std::vector<AnsiString>{"count"});
}

TEST_F(TreeListTest, SelectionStaysWithinOneParent) {
  BuildTree();
  A->Expand(true);
  // With x selected, its sibling y may join but a2, under another parent, may not, until
  // ktoSelectAcrossLevels is added to the options.
  tree->SetNodeSelected(x, true);
  EXPECT_TRUE(tree->DoCanNodeSelected(y));
  EXPECT_FALSE(tree->DoCanNodeSelected(a2));
  tree->SetOptions(tree->Options() | ktoSelectAcrossLevels);
  EXPECT_TRUE(tree->DoCanNodeSelected(a2));
  // A range from the lower to the higher number, in display order.
  tree->selected.clear();
  // The ends are passed in reverse, a2 before a1. The result still holds both ends and the rows x
  // and y between them.
  tree->SelectNodes(a2, a1);
  EXPECT_EQ(tree->selected, (std::set<TktTreeListNode*>{a1, x, y, a2}));
}

// The outlook style overrides only what ShowRoot reads. The stored false survives the style change
// and shows again once the standard style is back.
TEST_F(TreeListTest, ShowRootReadsTrueInTheOutlookStyle) {
  tree->SetShowRoot(false);
  EXPECT_FALSE(tree->ShowRoot());
  tree->SetPaintStyle(psOutlook);
  EXPECT_TRUE(tree->ShowRoot());
  tree->SetPaintStyle(psStandard);
  EXPECT_FALSE(tree->ShowRoot());
}

// The lists are freed while the control is still alive, so it has to drop its pointer at that
// moment. Only the property that held the freed list is cleared: StateImages keeps its list until
// that one goes too.
TEST_F(TreeListTest, RemovingAnImageListClearsTheProperty) {
  TImageList* images = Create<TImageList>(form);
  TImageList* states = Create<TImageList>(form);
  tree->SetImages(images);
  tree->SetStateImages(states);
  FreeObj(images);
  EXPECT_EQ(tree->Images(), nullptr);
  EXPECT_EQ(tree->StateImages(), states);
  FreeObj(states);
  EXPECT_EQ(tree->StateImages(), nullptr);
}

TEST_F(TreeListTest, WindowStylesFollowBorderAndLook) {
  struct Case {
    TBorderStyle border;
    TktLookAndFeel look;
    bool ctl3D;
    bool clientEdge, border3;
  };
  // The client edge needs a single border, the standard look and Ctl3D together. Without Ctl3D the
  // standard look falls back to WS_BORDER, and the flat looks or bsNone give neither style.
  const Case cases[] = {
      {bsSingle, lfStandard, true, true, false}, {bsSingle, lfStandard, false, false, true},
      {bsSingle, lfFlat, true, false, false},    {bsSingle, lfUltraFlat, true, false, false},
      {bsNone, lfStandard, true, false, false},
  };
  for (const Case& c : cases) {
    tree->SetBorderStyle(c.border);
    tree->SetLookAndFeel(c.look);
    tree->SetCtl3D(c.ctl3D);
    // Each case fills a fresh structure, so style bits from the previous case cannot carry over,
    // although the tree itself is reused.
    TCreateParams params;
    tree->CreateParams(params);
    EXPECT_EQ((params.ExStyle & WS_EX_CLIENTEDGE) != 0, c.clientEdge) << c.border << c.look;
    EXPECT_EQ((params.Style & WS_BORDER) != 0, c.border3) << c.border << c.look;
    EXPECT_TRUE(params.Style & WS_CLIPCHILDREN);
    EXPECT_EQ(params.WindowClass.style, UINT(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS));
  }
}

// Adds nothing beyond the class declaration and the inherited constructors, so calls on it reach
// the base implementations.
class TBareTreeList : public TCustomktTreeList {
  KL_CLASS(TBareTreeList, TCustomktTreeList)
 public:
  using TCustomktTreeList::TCustomktTreeList;
};

TEST_F(TreeListTest, TheBaseLeavesNodeDataToItsDescendants) {
  TBareTreeList* bare = Create<TBareTreeList>(form);
  EXPECT_THROW(bare->AddNode(), EAbstractError);
  EXPECT_THROW(bare->GetNodeString(nullptr, 0), EAbstractError);
  EXPECT_EQ(bare->Count(), 0);
}

TEST_F(TreeListTest, TheIndicatorImagesComeFromTheResources) {
  TCustomImageList* images = tree->IndicatorImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->Count(), 5);
  EXPECT_GT(images->Width(), 0);
  EXPECT_NE(TCustomktTreeList::PlusButtonBitmap(), nullptr);
  EXPECT_NE(TCustomktTreeList::MinusButtonBitmap(), nullptr);
  EXPECT_NE(TCustomktTreeList::ArrowsBackground(), nullptr);
}

TEST_F(TreeListTest, TheUpdateLockDefersTheCacheToTheOutermostEnd) {
  BuildTree();
  tree->RebuildVisibleNodeLists();
  tree->BeginUpdate();
  tree->BeginUpdate();
  // The cache was just rebuilt, so the lock itself has invalidated it before any node changed.
  EXPECT_FALSE(tree->IsIndexCacheValid());
  // Opens A alone and not its children. The rows then run A 0, a1 1, a2 2, which is the number
  // checked at the end; opening every level would put x and y before a2.
  A->Expand(false);
  tree->EndUpdate();
  EXPECT_FALSE(tree->IsIndexCacheValid());
  tree->EndUpdate();
  EXPECT_TRUE(tree->IsIndexCacheValid());
  EXPECT_EQ(tree->GetNodeNumber(a2), 2);
}

}  // namespace control_tests
