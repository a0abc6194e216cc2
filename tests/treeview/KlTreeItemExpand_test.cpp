// Expanding and collapsing with the tree's veto events, the focus move and
// the deselection walk.
#include "RecordingTree.h"

namespace tree_tests {
namespace {

using Log = std::vector<std::string>;

// The log without the redraw requests, which these tests do not look at.
Log Events(TRecordingTree& tree) {
  Log r;
  for (std::string& s : tree.Take())
    if (!s.starts_with("redraw") && s != "update view") r.push_back(std::move(s));
  return r;
}

// Whole logs are compared, so the order counts: the question comes first, the event after the
// work, and U last. A collapse logs an A before U that an expand does not have.
TEST_F(TreeTest, ExpandAndCollapseMarkTheTree) {
  BuildThreeLevels();
  TKlTreeItem* a = Item("A");
  a->Expand(false);
  EXPECT_EQ(Events(*tree), (Log{"expanding A", "C", "R", "expand A", "W", "H", "U"}));
  a->Collapse(false);
  EXPECT_EQ(Events(*tree), (Log{"collapsing A", "R", "C", "collapse A", "W", "H", "A", "U"}));
  // With columns the content width is not the tree's to compute.
  tree->showColumns = true;
  a->Expand(false);
  EXPECT_EQ(Events(*tree), (Log{"expanding A", "C", "R", "expand A", "H", "U"}));
  // Below a collapsed parent the item is not fully expanded: no W either.
  tree->showColumns = false;
  // Closing A puts B below a collapsed parent. B then still opens and fires its events, but its
  // log lacks W while H stays.
  a->Collapse(false);
  tree->Take();
  Item("B")->Expand(false);
  EXPECT_EQ(Events(*tree), (Log{"expanding B", "C", "R", "expand B", "H", "U"}));
  EXPECT_EQ(tree->updateCount, 0);
}

// Unlike SetExpanded(), Expand() does not compare with the current state: a second call asks the
// veto event and fires again. std::count compares whole strings, so "expanding F" is not counted
// as "expand F".
TEST_F(TreeTest, ExpandOnAnExpandedItemAsksAndFiresAgain) {
  BuildThreeLevels();
  Item("F")->Expand(false);
  tree->Take();
  Item("F")->Expand(false);
  Log log = Events(*tree);
  EXPECT_EQ(log.front(), "expanding F");
  EXPECT_EQ(std::count(log.begin(), log.end(), "expand F"), 1);
}

// The question is the only entry left in the log, so a refusal comes before the marks and the
// recursion does not start: B is not even asked.
TEST_F(TreeTest, VetoedExpandExpandsNoChild) {
  BuildThreeLevels();
  tree->vetoes = {"A"};
  Item("A")->Expand(true);
  EXPECT_EQ(Events(*tree), (Log{"expanding A"}));
  for (const char* name : {"A", "B"}) EXPECT_FALSE(Item(name)->GetExpanded()) << name;
}

TEST_F(TreeTest, ChildVetoStopsOnlyItsBranch) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(a, "B");
  Add(b, "C");
  TKlTreeItem* d = Add(a, "D");
  Add(Add(d, "E"), "F");
  tree->Take();
  // The tree is A (B (C), D (E (F))). Refusing B also cuts off C, while the walk goes on with D.
  // The open items in list order give ADEF; F counts as expanded although it has no children.
  tree->vetoes = {"B"};
  a->Expand(true);
  std::string expanded;
  for (int i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->GetExpanded()) expanded += Name(items->GetItem(i));
  EXPECT_EQ(expanded, "ADEF");
  Log log = Events(*tree);
  Log asked;
  for (const std::string& s : log)
    if (s.starts_with("expanding")) asked.push_back(s);
  // Leaves are asked too; C is never reached.
  EXPECT_EQ(asked,
            (Log{"expanding A", "expanding B", "expanding D", "expanding E", "expanding F"}));
}

TEST_F(TreeTest, CollapseRecursiveCollapsesEveryBranch) {
  BuildThreeLevels();
  Item("A")->Expand(true);
  Item("A")->Collapse(true);
  for (const char* name : {"A", "B", "C", "D", "E"})
    EXPECT_FALSE(Item(name)->GetExpanded()) << name;
  Item("A")->Expand(true);
  // Set only after the branch is open again, because the same list refuses expanding as well as
  // collapsing. The refusal at B stops the walk there, so C stays open, yet A itself still closes.
  tree->vetoes = {"B"};
  Item("A")->Collapse(true);
  EXPECT_FALSE(Item("A")->GetExpanded());
  EXPECT_TRUE(Item("C")->GetExpanded()) << "the veto keeps B's branch as it was";
  EXPECT_TRUE(Item("B")->GetExpanded()) << "a vetoed collapse keeps the item open";
}

// The root starts expanded, so it is collapsed first. It leaves the same marks as A does in the
// first test, W and H included, but without the question and the event.
TEST_F(TreeTest, HiddenRootFiresNoEvents) {
  BuildThreeLevels();
  TKlTreeItem* root = items->Root();
  root->Collapse(false);
  EXPECT_EQ(Events(*tree), (Log{"R", "C", "W", "H", "A", "U"}));
  EXPECT_FALSE(root->GetExpanded());
  root->Expand(false);
  EXPECT_EQ(Events(*tree), (Log{"C", "R", "W", "H", "U"}));
  EXPECT_TRUE(root->GetExpanded());
}

TEST_F(TreeTest, SetExpandedChangesOnlyADifferentValue) {
  BuildThreeLevels();
  Item("A")->SetExpanded(false);
  // The unfiltered log is checked: setting the value the item already has does not even request a
  // redraw.
  EXPECT_TRUE(tree->Take().empty());
  Item("A")->SetExpanded(true);
  EXPECT_TRUE(Item("A")->GetExpanded());
  EXPECT_EQ(Events(*tree).front(), "expanding A");
  Item("A")->SetExpanded(false);
  EXPECT_FALSE(Item("A")->GetExpanded());
}

struct FocusCase {
  const char* what;
  bool moveFocus;
  bool secondSelected;  // another item selected too
  const char* focusedBefore;
  const char* collapsed;
  const char* focusedAfter;
  const char* selectedAfter;  // names of the selected items
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.what; }

class CollapseFocusTest : public TreeTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(CollapseFocusTest, FocusLeavesTheCollapsedBranch) {
  const FocusCase& c = GetParam();
  BuildThreeLevels();
  tree->multiSelect = true;
  tree->moveFocusOnCollapse = c.moveFocus;
  Item("A")->Expand(true);
  tree->focused = Item(c.focusedBefore);
  tree->focused->SetSelected(true);
  if (c.secondSelected) Item("H")->SetSelected(true);
  tree->Take();
  Item(c.collapsed)->Collapse(false);
  EXPECT_EQ(Name(tree->focused), c.focusedAfter);
  std::string selected;
  for (int i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->GetSelected()) selected += Name(items->GetItem(i));
  EXPECT_EQ(selected, c.selectedAfter);
  EXPECT_TRUE(tree->autoExpand) << "auto-expand restored";
  Log log = Events(*tree);
  // Compared as std::string because both fields are char pointers. Rows whose focus stays put skip
  // the log check. OneSelected expects "focus A without auto-expand", TwoSelected plain "focus A",
  // since a second selected item drops the suffix.
  if (std::string(c.focusedAfter) != c.focusedBefore) {
    const std::string expected =
        std::string("focus ") + c.collapsed + (c.secondSelected ? "" : " without auto-expand");
    EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << expected;
  }
}

// Moving the focus to A with only C selected leaves nothing selected, while with H selected too
// both selections stay. In the last row the focus is on the collapsed item itself, not inside its
// branch, so it does not move.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollapseFocusTest,
    ::testing::Values(FocusCase{"OneSelected", true, false, "C", "A", "A", ""},
                      FocusCase{"TwoSelected", true, true, "C", "A", "A", "CH"},
                      FocusCase{"MoveFocusOff", false, false, "C", "A", "C", "C"},
                      FocusCase{"FocusOutsideBranch", true, false, "H", "A", "H", "H"},
                      FocusCase{"FocusOnCollapsedItem", true, false, "B", "B", "B", "B"}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.what); });

TEST_F(TreeTest, DeselectChildrenOnCollapseReachesCollapsedBranches) {
  BuildThreeLevels();
  tree->multiSelect = true;
  tree->deselectChildrenOnCollapse = true;
  Item("A")->Expand(false);  // B stays collapsed: C and D are inside a collapsed branch
  for (const char* name : {"A", "C", "D", "E", "F", "G"}) Item(name)->SetSelected(true);
  Item("A")->Collapse(false);
  std::string selected;
  for (int i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->GetSelected()) selected += Name(items->GetItem(i));
  EXPECT_EQ(selected, "AFG");
  EXPECT_EQ(tree->selection->Count(), 3);
}

// A recursive collapse deselects as one call per level does: each item the
// children it keeps after they collapsed theirs, and the whole branch of a
// child whose collapse a handler refused.
TEST_F(TreeTest, RecursiveCollapseDeselectsBottomUp) {
  // With B refused, B does not get to deselect C and D; A then clears B's whole branch from the
  // top, B C D, and goes on to E. With C refused, B still closes and clears C and D first, then A
  // clears B and E, which gives CDBE.
  struct Case {
    const char* refused;
    const char* order;
  } cases[] = {{"", "CDBE"}, {"B", "BCDE"}, {"C", "CDBE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("refused: ") + c.refused);
    BuildThreeLevels();
    tree->multiSelect = true;
    tree->deselectChildrenOnCollapse = true;
    Item("A")->Expand(true);
    for (const char* name : {"A", "B", "C", "D", "E"}) Item(name)->SetSelected(true);
    tree->vetoes = {c.refused};
    tree->Take();
    Item("A")->Collapse(true);
    std::string order;
    for (const std::string& e : Only(tree->Take(), "selected change "))
      order += e.substr(std::string("selected change ").size());
    EXPECT_EQ(order, c.order);
    EXPECT_TRUE(Item("A")->GetSelected());
    EXPECT_EQ(tree->selection->Count(), 1);
    EXPECT_EQ(Item("B")->GetExpanded(), *c.refused == 'B');
    tree->vetoes.clear();
    items->Root()->Clear();
  }
}

// The level and the fully-expanded answer that an item keeps follow every
// change above it: expanding and collapsing an ancestor, and moving a
// branch to another parent or level.
TEST_F(TreeTest, LevelsAndExpansionFollowChangesAbove) {
  BuildThreeLevels();
  TKlTreeItem* c = Item("C");
  TKlTreeItem* g = Item("G");
  // Level and answer go into one string, so "2 folded" is an item two levels below the top level
  // with a collapsed ancestor.
  auto state = [&](TKlTreeItem* I) {
    return std::to_string(I->GetLevel()) + (I->GetFullyExpanded() ? " shown" : " folded");
  };
  EXPECT_EQ(state(c), "2 folded");
  Item("A")->Expand(true);
  EXPECT_EQ(state(c), "2 shown");
  Item("A")->Collapse(false);
  EXPECT_EQ(state(c), "2 folded");
  // Opening A alone is enough, since the collapse before it was not recursive and left B open.
  Item("A")->Expand(false);
  EXPECT_EQ(state(c), "2 shown");
  Item("B")->MoveTo(Item("H"));  // H is collapsed
  EXPECT_EQ(state(c), "2 folded");
  Item("B")->MoveTo(nullptr);
  EXPECT_EQ(state(c), "1 shown");
  EXPECT_EQ(state(g), "1 folded");
  // The chain is now B, C, F, G, which puts G at level 3. F is still collapsed and hides G until
  // it is opened too.
  Item("F")->MoveTo(c);
  EXPECT_EQ(state(g), "3 folded");
  EXPECT_TRUE(g->IsUnder(Item("B")));
  EXPECT_FALSE(c->IsUnder(g));
  c->Expand(false);
  Item("F")->Expand(false);
  EXPECT_EQ(state(g), "3 shown");
  // B is three levels above G; closing it must change G's answer without a call on C or F.
  Item("B")->SetExpanded(false);
  EXPECT_EQ(state(g), "3 folded");
}

}  // namespace
}  // namespace tree_tests
