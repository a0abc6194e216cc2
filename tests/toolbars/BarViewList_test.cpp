// A view's viewer list: its order, inline groups, how it follows the item
// tree's notices, batches of changes, priorities and the chain of views.
#include <string>
#include <vector>

#include "BarLayoutFixture.h"

namespace {

using BarViewListTest = BarLayoutTest;
using NameList = std::vector<std::string>;

// The three special items are made without a parent, so they reach the list through the view's own
// fields and not as children of root. The windowButtons item itself is not listed; its children W1
// and W2 stand in for it.
TEST_F(BarViewListTest, SystemMenuFirstThenChildrenThenWindowButtonsAndChevron) {
  auto* system = Make("Sys");
  auto* buttons = Make<TBarSubmenuItem>("Buttons");
  Make("W1", buttons);
  Make("W2", buttons);
  auto* chevron = Make("Chevron");
  Fixed("A");
  Fixed("B");
  TLayoutView* view = MakeLayoutView(true);
  view->systemMenu = system;
  view->windowButtons = buttons;
  view->chevron = chevron;
  // The fields are set after the view was made, so the list is built anew here to take them in.
  view->Rebuild();
  EXPECT_EQ(Listed(view), (NameList{"Sys", "A", "B", "W1", "W2", "Chevron"}));
  EXPECT_EQ(view->InternalViewersAtFront(), 1);
  // W1, W2 and the chevron make three: the count at the end is of viewers, not of the fields they
  // come from.
  EXPECT_EQ(view->InternalViewersAtEnd(), 3);

  // A new last child goes before the internal viewers at the end.
  Fixed("C");
  EXPECT_EQ(Listed(view), (NameList{"Sys", "A", "B", "C", "W1", "W2", "Chevron"}));
  // A new first child goes before A, after the system menu.
  auto* first = Create<TFixedItem>(owner);
  first->SetName("First");
  // Index 0 among root's children becomes index 1 in the list, because one internal viewer stands
  // in front.
  root->Insert(0, first);
  EXPECT_EQ(Listed(view), (NameList{"Sys", "First", "A", "B", "C", "W1", "W2", "Chevron"}));
}

TEST_F(BarViewListTest, InlineGroupsShowTheirChildrenAndNeverThemselves) {
  Fixed("A");
  auto* group = Make<TInlineGroupItem>("G", root);
  Fixed("X", group);
  Fixed("Y", group);
  Fixed("B");
  TLayoutView* view = MakeLayoutView(true);
  // Listed writes the nest level after a colon when it is above zero. The group keeps a viewer of
  // its own at level 0, directly before its children at level 1; only the layout leaves it out, as
  // ShownNames tells below.
  EXPECT_EQ(Listed(view), (NameList{"A", "G", "X:1", "Y:1", "B"}));
  view->LayoutViewers();
  EXPECT_EQ(ShownNames(view), (NameList{"A", "X", "Y", "B"}));

  // A customizing view shows the group as one item.
  TLayoutView* customizing = MakeLayoutView(true, nullptr, axHorizontal, false, true);
  // The last argument makes the view a customizing one. X and Y are then missing from the list
  // itself, not merely from what is shown.
  EXPECT_EQ(Listed(customizing), (NameList{"A", "G", "B"}));
  customizing->LayoutViewers();
  EXPECT_EQ(ShownNames(customizing), (NameList{"A", "G", "B"}));
}

// G0 is at level 0, so G10 is at level 10 and is the last one listed: eleven viewers. G11 at level
// 11 and the leaf inside it get none, although the items exist in the tree.
TEST_F(BarViewListTest, NothingBeyondTheTenthLevel) {
  TBarCustomItem* parent = root;
  for (int level = 0; level < 12; ++level)
    parent = Make<TInlineGroupItem>("G" + std::to_string(level), parent);
  Fixed("Leaf", parent);
  TLayoutView* view = MakeLayoutView(true);
  // An ASSERT, since Viewers(10) below needs an eleventh viewer.
  ASSERT_EQ(view->ViewerCount(), 11);
  EXPECT_EQ(view->Viewers(10)->NestLevel(), 10);
  EXPECT_EQ(view->Viewers(10)->Item()->Name(), "G10");
}

// A group G shown inline through two links L1 and L2.
class BarViewLinkedGroupTest : public BarViewListTest {
 protected:
  // The group has no place under root, so its children appear only through the two links. The view
  // is made last and lists the finished tree at once; the tests then change the group and watch
  // the list follow.
  void SetUp() override {
    BarViewListTest::SetUp();
    group = Make<TBarSubmenuItem>("G");
    a = Make<TInlineGroupItem>("A", group);
    Fixed("A1", a);
    Fixed("B", group);
    Fixed("Before");
    for (const char* name : {"L1", "L2"}) {
      auto* link = Make<TInlineGroupItem>(name, root);
      // The link has no children of its own here; as an inline group it lists those of the linked
      // item, one level below itself.
      link->SetLinkSubitems(group);
    }
    Fixed("After");
    view = MakeLayoutView(true);
  }
  TBarSubmenuItem* group = nullptr;
  TInlineGroupItem* a = nullptr;
  TLayoutView* view = nullptr;
};

TEST_F(BarViewLinkedGroupTest, AChildAddedToTheGroupAppearsInBothPlacesAtItsSiblingsPosition) {
  EXPECT_EQ(Listed(view),
            (NameList{"Before", "L1", "A:1", "A1:2", "B:1", "L2", "A:1", "A1:2", "B:1", "After"}));
  auto* c = Create<TFixedItem>(owner);
  c->SetName("C");
  // Index 1 in the group means after A, but A's nested viewer A1 comes in between. In the first
  // place C therefore goes to list index 4, behind A at 2 and A1 at 3, and the same is done under
  // L2.
  group->Insert(1, c);
  EXPECT_EQ(Listed(view), (NameList{"Before", "L1", "A:1", "A1:2", "C:1", "B:1", "L2", "A:1",
                                    "A1:2", "C:1", "B:1", "After"}));
  auto* d = Create<TFixedItem>(owner);
  d->SetName("D");
  // Appending has no following sibling to go before. D must still end up within each link's run of
  // viewers, ahead of L2 and After, and not at the end of the list.
  group->Add(d);
  EXPECT_EQ(Listed(view), (NameList{"Before", "L1", "A:1", "A1:2", "C:1", "B:1", "D:1", "L2", "A:1",
                                    "A1:2", "C:1", "B:1", "D:1", "After"}));
}

TEST_F(BarViewLinkedGroupTest, RemovingAnItemShownTwiceRemovesBothViewersAndTheirNestedOnes) {
  // Index 2 is A's viewer under L1, one of the two about to go. The selection must be dropped with
  // it, or it would point to a destroyed viewer.
  view->SetSelected(view->Viewers(2));
  group->Remove(a);
  EXPECT_EQ(Listed(view), (NameList{"Before", "L1", "B:1", "L2", "B:1", "After"}));
  EXPECT_EQ(view->Selected(), nullptr);
  // Remove only detached the item from the group; it still exists, and the test frees it.
  a->Free();
}

TEST_F(BarViewListTest, ItemsFreedOrMovedLeaveTheList) {
  auto* a = Fixed("A");
  Fixed("B");
  auto* c = Fixed("C");
  TLayoutView* view = MakeLayoutView(true);
  c->Free();
  EXPECT_EQ(Listed(view), (NameList{"A", "B"}));
  // Moving A from index 0 to 1 reorders the two remaining viewers; the list is read without a
  // layout in between.
  root->Move(0, 1);
  EXPECT_EQ(Listed(view), (NameList{"B", "A"}));
  a->SetVisible(false);
  // Hiding is checked on what is shown, which needs a layout first; the earlier checks read the
  // list alone.
  view->EnsureLayout();
  EXPECT_EQ(ShownNames(view), (NameList{"B"}));
}

TEST_F(BarViewListTest, ALinkChangeListsTheLinkedItemsChildren) {
  Fixed("A");
  auto* other = Make<TBarSubmenuItem>("Other");
  Fixed("X", other);
  TLayoutView* view = MakeLayoutView(true);
  // The link replaces root's own children as the source of the list: A gives way to X. ParentItem
  // and CurrentParentItem differ from here on, and a later addition to the linked item is followed
  // too.
  root->SetLinkSubitems(other);
  EXPECT_EQ(view->CurrentParentItem(), other);
  EXPECT_EQ(Listed(view), (NameList{"X"}));
  Fixed("Y", other);
  EXPECT_EQ(Listed(view), (NameList{"X", "Y"}));
  // Freeing the linked item makes the view fall back to root and list A again.
  other->Free();
  EXPECT_EQ(view->CurrentParentItem(), root);
  EXPECT_EQ(Listed(view), (NameList{"A"}));
  root->Free();
  // The fixture's pointer would otherwise dangle after Free. The view has let go of the item as
  // well and is left empty.
  root = nullptr;
  EXPECT_EQ(view->ParentItem(), nullptr);
  EXPECT_EQ(view->ViewerCount(), 0);
}

// ---------------------------------------------------------------------------
// Batches

TEST_F(BarViewListTest, ChangesLayOutOncePerBatch) {
  TLayoutView* view = MakeLayoutView(true);
  // The first layout is done before the counter is set to zero, so that only runs caused by the
  // changes are counted.
  view->EnsureLayout();
  view->layoutRuns = 0;
  view->BeginUpdate();
  for (int i = 0; i < 10; ++i) Fixed("I" + std::to_string(i));
  // Ten insertions within the batch leave the layout waiting; EndUpdate then runs it once for them
  // together.
  EXPECT_EQ(view->layoutRuns, 0);
  view->EndUpdate();
  EXPECT_EQ(view->layoutRuns, 1);
  EXPECT_EQ(view->ViewerCount(), 10);

  // Each insertion is a batch of its own.
  for (int i = 0; i < 3; ++i) {
    view->layoutRuns = 0;
    Fixed("J" + std::to_string(i));
    EXPECT_EQ(view->layoutRuns, 1) << i;
  }
  // A change of size lays out again; a repaint does not.
  view->layoutRuns = 0;
  static_cast<TBarCustomItem*>(root->Items(0))->SetCaption("Wider");
  EXPECT_EQ(view->layoutRuns, 1);
  root->Items(0)->SetChecked(true);
  // The counter was not reset after the caption change, so a count that is still 1 means the check
  // mark caused no run.
  EXPECT_EQ(view->layoutRuns, 1);
}

TEST_F(BarViewListTest, NothingIsLaidOutWhileTheTreeLoads) {
  TLayoutView* view = MakeLayoutView(true);
  view->EnsureLayout();
  view->layoutRuns = 0;
  // The loading state is set on the owner of the items, not on the view. While it lasts, neither
  // the insertion nor the end of a batch lays out.
  owner->IncludeState(csLoading);
  Fixed("A");
  view->BeginUpdate();
  view->EndUpdate();
  EXPECT_EQ(view->layoutRuns, 0);
  owner->ExcludeState(csLoading);
  view->EnsureLayout();
  // The work held back while loading is done by one run, asked for through EnsureLayout.
  EXPECT_EQ(view->layoutRuns, 1);
}

TEST_F(BarViewListTest, ChangedSubmenuImagesLayOutTheViewAndItsOpenPopup) {
  auto* sub = Make<TBarSubmenuItem>("Sub", root);
  Fixed("Inner", sub);
  TLayoutView* toolbar = MakeLayoutView(true);
  TLayoutView* popup = MakeLayoutView(false, sub, axHorizontal, false, false, toolbar);
  // The popup view is entered as opened by hand, without a window, so that the notice has a way
  // from the toolbar to it.
  toolbar->SetOpened(ViewerOf(toolbar, sub), popup, nullptr);
  toolbar->EnsureLayout();
  popup->EnsureLayout();
  // Both views are laid out first; the counts below then belong to the image change alone.
  toolbar->layoutRuns = popup->layoutRuns = 0;
  root->SetSubMenuImages(MakeImages());
  EXPECT_EQ(toolbar->layoutRuns, 1);
  EXPECT_EQ(popup->layoutRuns, 1);
  // The open popup's view going away clears the open fields.
  popup->Free();
  EXPECT_EQ(toolbar->OpenedViewer(), nullptr);
  EXPECT_EQ(toolbar->OpenedSubView(), nullptr);
}

// ---------------------------------------------------------------------------
// Priorities and look-ups

TEST_F(BarViewListTest, RaisePriorityFromAChevronPopupAndUpThePath) {
  Fixed("A");
  Fixed("B");
  Fixed("C");
  // The fourth argument turns priority ordering on; without it the view keeps no priority list.
  TLayoutView* toolbar = MakeLayoutView(true, nullptr, axHorizontal, true);
  auto priority = [](TBarView* V) {
    NameList names;
    for (int i = 0; i < V->PriorityCount(); ++i)
      names.push_back(V->PriorityViewers(i)->Item()->Name());
    return names;
  };
  EXPECT_EQ(priority(toolbar), (NameList{"A", "B", "C"}));

  // The chevron popup lists the same items; raising one there raises the
  // toolbar's.
  TLayoutView* chevronPopup = MakeLayoutView(false);
  chevronPopup->SetIsToolbar(true);
  chevronPopup->SetOverflowSourceView(toolbar);
  // Items(2) is C. The popup looks up the same item in its overflow source view and raises it
  // there, giving C, A, B; its own priority list stays empty.
  chevronPopup->RaisePriority(ViewerOf(chevronPopup, root->Items(2)));
  EXPECT_EQ(priority(toolbar), (NameList{"C", "A", "B"}));
  EXPECT_EQ(chevronPopup->PriorityCount(), 0);

  // A popup of B: raising a command in it raises B on the toolbar.
  auto* sub = static_cast<TBarCustomItem*>(root->Items(1));
  Fixed("Inner", sub);
  // The popup's parent view finds the item to raise through its opened viewer, so this must be set
  // before RaisePriority. B then goes ahead of C and A.
  toolbar->SetOpened(ViewerOf(toolbar, sub), nullptr, nullptr);
  TLayoutView* popup = MakeLayoutView(false, sub, axHorizontal, true, false, toolbar);
  popup->RaisePriority(popup->Viewers(0));
  EXPECT_EQ(priority(toolbar), (NameList{"B", "C", "A"}));
  // Clears the opened viewer that was entered by hand.
  toolbar->SetOpened(nullptr, nullptr, nullptr);
}

TEST_F(BarViewListTest, ViewerAtAndTopPriorityVisibleViewer) {
  auto* a = Fixed("A");
  Separator("S");
  Fixed("B");
  TLayoutView* view = MakeLayoutView(true, nullptr, axHorizontal, true);
  view->EnsureLayout();
  EXPECT_EQ(view->ViewerAt(TPoint(5, 5)), ViewerOf(view, a));
  EXPECT_EQ(view->ViewerAt(TPoint(33, 5))->Item()->Name(), "S");
  EXPECT_EQ(view->ViewerAt(TPoint(200, 5)), nullptr);
  // A viewer that is not shown is passed over by the look-up, even where the point is within its
  // place.
  view->Viewers(0)->SetShown(false);
  EXPECT_EQ(view->ViewerAt(TPoint(5, 5)), nullptr);

  // A separator first in the priority list is skipped.
  view->RaisePriority(view->Viewers(1));
  // The list is now S, A, B. With A hidden the answer is B, and with A visible again it is A; S is
  // passed over both times.
  ASSERT_EQ(view->PriorityViewers(0)->Item()->Name(), "S");
  a->SetVisible(false);
  EXPECT_EQ(view->TopPriorityVisibleViewer()->Item()->Name(), "B");
  a->SetVisible(true);
  EXPECT_EQ(view->TopPriorityVisibleViewer()->Item()->Name(), "A");
}

TEST_F(BarViewListTest, ChainOfViews) {
  auto* sub = Make<TBarSubmenuItem>("Sub", root);
  TLayoutView* toolbar = MakeLayoutView(true);
  // The last argument is the parent view, which links the chain: toolbar, popup, inner. The view
  // called other has no parent.
  TLayoutView* popup = MakeLayoutView(false, sub, axHorizontal, false, false, toolbar);
  TLayoutView* inner = MakeLayoutView(false, sub, axHorizontal, false, false, popup);
  TLayoutView* other = MakeLayoutView(false);
  EXPECT_TRUE(toolbar->IsAncestorOf(inner));
  // A view counts as its own ancestor.
  EXPECT_TRUE(toolbar->IsAncestorOf(toolbar));
  EXPECT_FALSE(inner->IsAncestorOf(toolbar));
  EXPECT_FALSE(toolbar->IsAncestorOf(other));
  EXPECT_EQ(inner->GetRootView(), toolbar);
  EXPECT_EQ(inner->OwningToolbarView(), toolbar);
  EXPECT_EQ(other->OwningToolbarView(), nullptr);
  // A popup going away makes its toolbar animate no more popups this loop,
  // and the popups opened from it forget it.
  popup->Free();
  EXPECT_TRUE(toolbar->State().Contains(vcNoAnimation));
  EXPECT_EQ(inner->ParentView(), nullptr);
}

TEST_F(BarViewListTest, ViewMarginsAndTheAccessibilityQuery) {
  TLayoutView* view = MakeLayoutView(true);
  TViewMargins m;
  view->GetViewMargins(axFloating, m);
  // A floating view has a smaller margin at the bottom than at the top: 1 against 2. A docked
  // vertical one has none.
  EXPECT_EQ((std::vector<int>{m.Left, m.Top, m.Right, m.Bottom}), (std::vector<int>{4, 2, 4, 1}));
  view->GetViewMargins(axVertical, m);
  EXPECT_EQ((std::vector<int>{m.Left, m.Top, m.Right, m.Bottom}), (std::vector<int>{0, 0, 0, 0}));
  // Only the client object is the view's to answer.
  for (LPARAM id : {LPARAM(-4), LPARAM(0xFFFFFFFC), LPARAM(0), LPARAM(-3)}) {
    TMessage message{};
    message.Msg = WM_GETOBJECT;
    message.LParam = id;
    // The object id is a 32-bit value. In a 64-bit LPARAM, 0xFFFFFFFC is a large positive number,
    // and only the cast to LONG makes it -4, the client object; both spellings must be answered.
    EXPECT_EQ(view->AnswerAccessibilityQuery(message), static_cast<LONG>(id) == -4) << id;
  }
}

TEST_F(BarViewListTest, SetPriorityOrderingListsAnew) {
  Fixed("A");
  Fixed("B");
  TLayoutView* view = MakeLayoutView(true);
  EXPECT_EQ(view->PriorityCount(), 0);
  // The change takes effect at once, with no call to Rebuild: both items enter the priority list,
  // and turning the ordering off empties it.
  view->SetPriorityOrdering(true);
  EXPECT_EQ(view->PriorityCount(), 2);
  view->SetPriorityOrdering(false);
  EXPECT_EQ(view->PriorityCount(), 0);
}

}  // namespace
