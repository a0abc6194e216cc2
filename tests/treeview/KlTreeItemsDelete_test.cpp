// Deleting items and branches: events, focus and anchor, counters, handlers
// that raise or change the tree, and the collection's destruction.
#include <algorithm>

#include "RecordingTree.h"

namespace tree_tests {
namespace {

using Strings = std::vector<std::string>;

// The branch A (B (C, D), E) goes in the exact reverse of its flat order, so each item is reported
// before its parent.
TEST_F(TreeTest, DeletingABranchReportsDescendantsFirstLastChildFirst) {
  BuildThreeLevels();
  items->DeleteItem(Item("A"));
  const Strings log = tree->Take();
  EXPECT_EQ(Only(log, "deletion"),
            (Strings{"deletion E", "deletion D", "deletion C", "deletion B", "deletion A"}));
  // The view forgets each item and takes it off its rows before the event.
  EXPECT_EQ(Only(log, "forget"),
            (Strings{"forget E", "forget D", "forget C", "forget B", "forget A"}));
  // A name that was never logged gives log.end(), so a lost "row off C" fails the second
  // comparison instead of slipping through.
  const auto at = [&](const std::string& s) { return std::find(log.begin(), log.end(), s); };
  EXPECT_LT(at("forget C"), at("row off C"));
  EXPECT_LT(at("row off C"), at("deletion C"));
  EXPECT_EQ(Flat(), "F G H");
  // The count covers direct children only: F and H remain, and G is counted under F.
  EXPECT_EQ(items->Root()->GetChildrenCount(), 2);
}

TEST_F(TreeTest, DeletingALastChildFreesTheParentsChildrenList) {
  BuildThreeLevels();
  // G is F's only child, so this is the step from one child to none.
  items->DeleteItem(Item("G"));
  EXPECT_EQ(Item("F")->GetFirstChild(), nullptr);
  EXPECT_EQ(Item("F")->GetChildrenCount(), 0);
  // Clear takes the whole branch below an item but keeps the item itself: B, C, D and E go, A
  // stays.
  Item("A")->Clear();
  EXPECT_EQ(Flat(), "A F H");
  EXPECT_EQ(Item("A")->GetChildrenCount(), 0);
  items->Root()->Clear();
  EXPECT_EQ(items->GetCount(), 0);
  EXPECT_EQ(items->Root()->GetChildrenCount(), 0);
}

// The whole log must stay empty, not just its deletion entries: a refused delete may not even mark
// the tree as changed.
TEST_F(TreeTest, DeleteItemOfNilOrTheRootDoesNothing) {
  BuildThreeLevels();
  items->DeleteItem(nullptr);
  items->DeleteItem(items->Root());
  items->Root()->Delete();
  EXPECT_EQ(Flat(), "A B C D E F G H");
  EXPECT_TRUE(tree->Take().empty());
}

// C is a grandchild of A, and A is no child of the leaf H. Only a direct child counts, so
// DeleteChild does not search deeper levels.
TEST_F(TreeTest, DeleteChildOfAnItemThatIsNoChildDoesNothing) {
  BuildThreeLevels();
  Item("A")->DeleteChild(Item("C"));
  Item("A")->DeleteChild(nullptr);
  Item("H")->DeleteChild(Item("A"));
  EXPECT_EQ(Flat(), "A B C D E F G H");
  EXPECT_TRUE(Only(tree->Take(), "deletion").empty());
}

TEST_F(TreeTest, ItemDeleteRemovesItsBranch) {
  BuildThreeLevels();
  Item("B")->Delete();
  EXPECT_EQ(Flat(), "A E F G H");
  // E had index 1 behind B and moves up when B goes.
  EXPECT_EQ(Item("E")->GetIndex(), 0);
}

// Focus and anchor move off a deleted item: to the previous top-level
// item, else the next one, or to the parent of a child.
struct DeleteFocusCase {
  const char* focused;
  const char* deleted;
  const char* after;
};

// With C focused and A deleted, the slot goes from C to its parent B, then to A, and since A has
// no previous top-level item, on to F.
TEST_F(TreeTest, FocusAndAnchorMoveToANeighbour) {
  const DeleteFocusCase table[] = {
      {"F", "F", "A"},                                    // previous top-level sibling
      {"A", "A", "F"},                                    // the first: the next one
      {"H", "H", "F"}, {"C", "C", "B"},                   // a child: its parent
      {"E", "E", "A"}, {"C", "A", "F"},                   // inside a deleted branch: step by step
      {"D", "B", "A"}, {"G", "F", "A"}, {"H", "A", "H"},  // elsewhere: stays
  };
  for (const DeleteFocusCase& c : table) {
    for (bool anchor : {false, true}) {
      // Each round needs a fresh tree, since the round before has deleted part of it.
      items->Root()->Clear();
      BuildThreeLevels();
      // A reference to the field lets one loop body check both focus and anchor, and writing to it
      // directly bypasses any setter.
      TKlTreeItem*& slot = anchor ? tree->viewSelected : tree->focused;
      slot = Item(c.focused);
      items->DeleteItem(Item(c.deleted));
      EXPECT_EQ(Name(slot), c.after)
          << (anchor ? "anchor " : "focus ") << c.focused << ", deleted " << c.deleted;
    }
  }
  items->Root()->Clear();
  BuildThreeLevels();
  tree->focused = Item("H");
  // Deleting from the end hands the focus from H to F to A. Deleting A then leaves no neighbour,
  // which is the only way here to reach nil.
  items->DeleteItem(Item("H"));
  items->DeleteItem(Item("F"));
  items->DeleteItem(Item("A"));
  EXPECT_EQ(tree->focused, nullptr) << "the last item gone";
}

TEST_F(TreeTest, DeletionKeepsTheCountersOfHiddenAndMultilineItems) {
  tree->adjustMultilineHeight = true;
  BuildThreeLevels();
  Item("C")->SetHidden(true);
  Item("D")->SetMultiline(true);
  // An HTML item counts as multiline too, so D and E together make the 2 asserted below.
  Item("E")->SetIsHTML(true);
  Item("G")->SetHidden(true);
  ASSERT_EQ(tree->hiddenCount, 2);
  ASSERT_EQ(tree->multilineCount, 2);
  items->DeleteItem(Item("A"));
  // C, D and E leave with A's branch. The hidden G under F is still counted.
  EXPECT_EQ(tree->hiddenCount, 1);
  EXPECT_EQ(tree->multilineCount, 0);
  EXPECT_TRUE(tree->renderer.live.empty());
}

TEST_F(TreeTest, FocusAndSelectionMoveSilentlyWhileChildrenAreDeleted) {
  BuildThreeLevels();
  std::vector<int> suppression;
  // The counter has to be read inside the event, because it is back at 0 once DeleteItem returns.
  tree->onDeletion = [&](TKlTreeItem*) { suppression.push_back(tree->eventSuppression); };
  items->DeleteItem(Item("B"));
  EXPECT_EQ(suppression, (std::vector<int>{1, 1, 0}))
      << "D and C are deleted by B's Clear; B itself is not";
  EXPECT_EQ(tree->eventSuppression, 0);
}

TEST_F(TreeTest, DeletedSelectedItemLeavesTheSelection) {
  tree->multiSelect = true;
  BuildThreeLevels();
  Item("C")->SetSelected(true);
  Item("H")->SetSelected(true);
  // C is selected but only its ancestor A is named here, so the selection must drop items deleted
  // along with a branch.
  items->DeleteItem(Item("A"));
  ASSERT_EQ(tree->selection->Count(), 1);
  EXPECT_EQ(tree->selection->First(), Item("H"));
}

// A type of its own lets EXPECT_THROW tell the handler's exception from an error raised by the
// tree itself.
class Boom : public Exception {
 public:
  Boom() : Exception("boom") {}
};

// The exception must not cut the deletion short: the remaining items still go and are still
// reported, and only then does it reach the caller.
TEST_F(TreeTest, RaisingDeletionHandlerLeavesAConsistentTree) {
  tree->adjustMultilineHeight = true;
  BuildThreeLevels();
  // E is deleted before the throw at D and C after it, so the counters must come down correctly on
  // both sides of the exception.
  Item("C")->SetHidden(true);
  Item("C")->SetMultiline(true);
  Item("E")->SetIsHTML(true);
  // Focus and anchor sit on the very item whose handler throws, and still have to travel D, B, A,
  // F.
  tree->focused = Item("D");
  tree->viewSelected = Item("D");
  tree->Take();
  tree->onDeletion = [](TKlTreeItem* Item) {
    if (Name(Item) == "D") throw Boom();
  };
  EXPECT_THROW(items->DeleteItem(Item("A")), Boom);
  // D was the second item reported: the whole branch is still gone.
  EXPECT_EQ(Only(tree->Take(), "deletion"),
            (Strings{"deletion E", "deletion D", "deletion C", "deletion B", "deletion A"}));
  EXPECT_EQ(Flat(), "F G H");
  EXPECT_EQ(tree->updateCount, 0);
  EXPECT_EQ(tree->eventSuppression, 0);
  EXPECT_EQ(tree->hiddenCount, 0);
  EXPECT_EQ(tree->multilineCount, 0);
  EXPECT_TRUE(tree->renderer.live.empty());
  EXPECT_EQ(Name(tree->focused), "F");
  EXPECT_EQ(Name(tree->viewSelected), "F");
  // The tree goes on working.
  tree->onDeletion = nullptr;
  Add(Item("F"), "X");
  // F takes both G and the new X with it, which leaves H alone.
  items->DeleteItem(Item("F"));
  EXPECT_EQ(Flat(), "H");
}

// Here every event throws, yet the caller gets one Boom and no child is left over.
TEST_F(TreeTest, RaisingClearDeletesEveryChild) {
  BuildThreeLevels();
  tree->onDeletion = [](TKlTreeItem*) { throw Boom(); };
  EXPECT_THROW(items->Root()->Clear(), Boom);
  EXPECT_EQ(items->GetCount(), 0);
  EXPECT_EQ(tree->updateCount, 0);
  EXPECT_EQ(tree->eventSuppression, 0);
}

TEST_F(TreeTest, HandlerThatDeletesAgainIsIgnored) {
  BuildThreeLevels();
  tree->onDeletion = [this](TKlTreeItem* Item) {
    Item->Delete();  // the item itself, already on its way out
    // If this call were honoured, B and D would vanish as well. Deleting the parent from within a
    // child's event has to be ignored.
    if (TKlTreeItem* parent = Item->GetParent()) items->DeleteItem(parent);
  };
  items->DeleteItem(Item("C"));
  EXPECT_EQ(Flat(), "A B D E F G H");
  tree->onDeletion = nullptr;
}

TEST_F(TreeTest, ChildrenAddedByADeletionHandlerGoToo) {
  BuildThreeLevels();
  tree->onDeletion = [this](TKlTreeItem* Item) {
    // B's own children are reported before B, so "late" joins a parent that is already empty and
    // about to go. It must not survive as an item without a parent.
    if (Name(Item) == "B") Add(Item, "late");
  };
  items->DeleteItem(Item("A"));
  EXPECT_EQ(Flat(), "F G H");
  EXPECT_EQ(Only(tree->Take(), "deletion").back(), "deletion A");
}

// Bare letters in the log are the tree's marks, while item events carry a word before the name, so
// the mark "H" is not confused with "deletion H".
TEST_F(TreeTest, DeletionMarksTheTree) {
  BuildThreeLevels();
  items->DeleteItem(Item("H"));
  const Strings log = tree->Take();
  for (const char* mark : {"U", "R", "H", "A", "C"})
    EXPECT_NE(std::find(log.begin(), log.end(), mark), log.end()) << mark;
  // Under a collapsed parent the shown rows stay as they are.
  items->DeleteItem(Item("G"));
  const Strings inside = tree->Take();
  EXPECT_EQ(std::find(inside.begin(), inside.end(), "H"), inside.end());
}

// The test builds its own tree instead of using the fixture because it has to destroy the
// collection halfway through.
TEST(TreeDestruction, DeletesEveryItemWithItsEvent) {
  auto tree = std::make_unique<TRecordingTree>();
  tree->items = Create<TKlTreeItems>(tree.get());
  TKlTreeItems* items = tree->items;
  // The log names items by the data pointer, "A", and not by the text "a". The cast is needed
  // because the parameter is a non-const pointer.
  TKlTreeItem* a = items->AddChildObject(nullptr, L"a", const_cast<char*>("A"));
  items->AddChildObject(a, L"b", const_cast<char*>("B"));
  items->AddChildObject(nullptr, L"c", const_cast<char*>("C"));
  tree->focused = a;
  tree->viewSelected = a;
  tree->Take();
  // The flag must be set before the collection is freed, so that the items go while the tree
  // counts as being destroyed.
  tree->destroying = true;
  // FreeAndNil also clears tree->items; the local pointer items dangles from here on and must not
  // be used.
  FreeAndNil(tree->items);
  EXPECT_EQ(Only(tree->Take(), "deletion"), (Strings{"deletion C", "deletion B", "deletion A"}));
  // The list of all items belongs to the tree and outlives the collection, so it can still be
  // asked for its count.
  EXPECT_EQ(tree->allItems->Count(), 0);
  EXPECT_EQ(tree->focused, nullptr);
  EXPECT_EQ(tree->viewSelected, nullptr);
  EXPECT_EQ(tree->eventSuppression, 0);
  tree->updateCount = 0;  // the tree's bracket stays open on its way out
}

}  // namespace
}  // namespace tree_tests
