// Relations between items on the fixture   A (B (C, D), E), F (G), H
#include "RecordingTree.h"

namespace tree_tests {
namespace {

// The block is the item with everything below it in the list. A's block ends at E, its last child,
// not at the deeper D. An item without children is its own last sub item, and the hidden root's
// block ends with the whole list.
TEST_F(TreeTest, LastSubItemEndsTheItemsBlock) {
  BuildThreeLevels();
  const std::pair<const char*, const char*> cases[] = {
      {"A", "E"}, {"B", "D"}, {"C", "C"}, {"F", "G"}, {"H", "H"}};
  for (auto [item, last] : cases) EXPECT_EQ(Name(Item(item)->GetLastSubItem()), last) << item;
  EXPECT_EQ(Name(items->Root()->GetLastSubItem()), "H");
}

// An item counts as under itself. The hidden root gives false even for A, since the walk stops at
// the top level.
TEST_F(TreeTest, IsUnderWalksUpToTheTopLevel) {
  BuildThreeLevels();
  struct Case {
    const char* item;
    const char* other;  // "" nil, "root" the hidden root
    bool under;
  } cases[] = {
      {"C", "", false},  {"C", "C", true},  {"C", "B", true},  {"C", "A", true},
      {"C", "F", false}, {"C", "E", false}, {"A", "C", false}, {"A", "root", false},
      {"G", "F", true},  {"H", "A", false},
  };
  for (const Case& c : cases) {
    TKlTreeItem* other = !*c.other                        ? nullptr
                         : std::string(c.other) == "root" ? items->Root()
                                                          : Item(c.other);
    EXPECT_EQ(Item(c.item)->IsUnder(other), c.under) << c.item << " under " << c.other;
  }
}

TEST_F(TreeTest, NavigationAnswersFollowTheChildrenAndTheList) {
  BuildThreeLevels();
  // index counts among the siblings, abs in the list of all items, and all counts the descendants
  // at every depth. D is child 1 of B and entry 3 in A B C D; its next is E, one level higher,
  // although it has no next sibling.
  struct Case {
    const char* item;
    int level, index, abs, all;
    const char *parent, *top, *prev, *next, *nextSibling;
  } cases[] = {
      {"A", 0, 0, 0, 4, "nil", "A", "nil", "B", "F"},
      {"B", 1, 0, 1, 2, "A", "A", "A", "C", "E"},
      {"D", 2, 1, 3, 0, "B", "A", "C", "E", "nil"},
      {"G", 1, 0, 6, 0, "F", "F", "F", "H", "nil"},
      {"H", 0, 2, 7, 0, "nil", "H", "G", "nil", "nil"},
  };
  for (const Case& c : cases) {
    TKlTreeItem* item = Item(c.item);
    SCOPED_TRACE(c.item);
    EXPECT_EQ(item->GetLevel(), c.level);
    EXPECT_EQ(item->GetIndex(), c.index);
    EXPECT_EQ(item->GetAbsIndex(), c.abs);
    EXPECT_EQ(item->GetAllChildrenCount(), c.all);
    EXPECT_EQ(Name(item->GetParent()), c.parent);
    EXPECT_EQ(Name(item->GetTopParent()), c.top);
    EXPECT_EQ(Name(item->GetPrev()), c.prev);
    EXPECT_EQ(Name(item->GetNext()), c.next);
    EXPECT_EQ(Name(item->GetNextSibling()), c.nextSibling);
  }
  EXPECT_EQ(items->Root()->GetAllChildrenCount(), 8);
  TKlTreeItem* b = Item("B");
  EXPECT_EQ(Name(b->GetFirstChild()), "C");
  EXPECT_EQ(Name(b->GetLastChild()), "D");
  EXPECT_EQ(Name(b->GetPrevChild(Item("D"))), "C");
  EXPECT_EQ(b->GetPrevChild(Item("C")), nullptr);
  EXPECT_EQ(b->GetNextChild(Item("H")), nullptr);
  EXPECT_EQ(b->IndexOf(Item("H")), -1);
  EXPECT_EQ(Item("C")->IndexOf(Item("H")), -1);
  // C has no children at all and answers nil, while B has two, so index 2 on it raises.
  EXPECT_EQ(Item("C")->GetChildren(0), nullptr);
  EXPECT_THROW(b->GetChildren(2), EKlListError);
}

TEST_F(TreeTest, VisibilityFollowsHiddenAncestorsAndTheFilter) {
  BuildThreeLevels();
  Item("C")->SetHidden(true);
  Item("D")->SetHidden(true);
  Item("F")->SetHidden(true);
  // G is not counted: the hidden F keeps it from being fully visible, but only an item's own flag
  // adds to the count.
  EXPECT_EQ(tree->hiddenCount, 3);
  // While the filter is off, hidden children still count as visible ones: B goes from true to
  // false with the filter, as C and D are both hidden. F stays true because G's own flag is clear.
  // fullyVisible is the same with either setting.
  struct Case {
    const char* item;
    bool fullyVisible, hasVisibleChildrenOff, hasVisibleChildrenOn;
  } cases[] = {
      {"A", true, true, true},  {"B", true, true, false},   {"C", false, false, false},
      {"F", false, true, true}, {"G", false, false, false}, {"H", true, false, false},
  };
  for (bool filter : {false, true}) {
    tree->filteredVisibility = filter;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.item) + (filter ? " filter on" : " filter off"));
      EXPECT_EQ(Item(c.item)->GetFullyVisible(), c.fullyVisible);
      EXPECT_EQ(Item(c.item)->GetHasVisibleChildren(),
                filter ? c.hasVisibleChildrenOn : c.hasVisibleChildrenOff);
    }
  }
  // The last pass of the loop left the filter on.
  EXPECT_EQ(Name(Item("B")->GetFirstVisibleChild()), "nil");
  tree->filteredVisibility = false;
  EXPECT_EQ(Name(Item("B")->GetFirstVisibleChild()), "C");
  Item("C")->SetHidden(false);
  EXPECT_EQ(tree->hiddenCount, 2);
}

TEST_F(TreeTest, FullyExpandedAndTheExpandedHeight) {
  BuildThreeLevels();
  tree->lineHeight = 10;
  // Only the ancestors decide, so A is fully expanded while it is itself collapsed.
  EXPECT_TRUE(Item("A")->GetFullyExpanded());
  EXPECT_FALSE(Item("B")->GetFullyExpanded());
  EXPECT_EQ(Item("A")->GetExpandedHeight(), 0);
  Item("A")->Expand(false);
  EXPECT_TRUE(Item("B")->GetFullyExpanded());
  EXPECT_FALSE(Item("C")->GetFullyExpanded());
  EXPECT_EQ(Item("A")->GetExpandedHeight(), 20);  // B and E
  Item("B")->Expand(false);
  EXPECT_TRUE(Item("C")->GetFullyExpanded());
  EXPECT_EQ(Item("A")->GetExpandedHeight(), 40);
  Item("D")->SetHidden(true);
  EXPECT_EQ(Item("A")->GetExpandedHeight(), 30);
  // A collapsed ancestor hides the branch again.
  Item("A")->Collapse(false);
  EXPECT_FALSE(Item("C")->GetFullyExpanded());
  // The height follows B's own state, not A's: C still counts for 10 and the hidden D for nothing.
  EXPECT_EQ(Item("B")->GetExpandedHeight(), 10);
  EXPECT_EQ(Item("C")->GetExpandedHeight(), 0);
}

TEST_F(TreeTest, SetFullyExpandedOpensEveryAncestor) {
  BuildThreeLevels();
  Item("D")->SetFullyExpanded(true);
  EXPECT_TRUE(Item("D")->GetFullyExpanded());
  EXPECT_TRUE(Item("A")->GetExpanded());
  EXPECT_TRUE(Item("B")->GetExpanded());
  EXPECT_FALSE(Item("F")->GetExpanded());
  const auto log = tree->Take();
  std::vector<std::string> events;
  // The prefix matches the question and the event alike. D is in neither, so the call opens its
  // ancestors and not D itself.
  for (const auto& s : log)
    if (s.starts_with("expand")) events.push_back(s);
  // From the parent upwards; the hidden root fires nothing.
  EXPECT_EQ(events,
            (std::vector<std::string>{"expanding B", "expand B", "expanding A", "expand A"}));
  tree->Take();
  // Setting false is no counterpart that closes the ancestors; it leaves no trace in the log.
  Item("D")->SetFullyExpanded(false);
  EXPECT_TRUE(tree->Take().empty());
}

}  // namespace
}  // namespace tree_tests
