// The node tree: its orders with and without the display cache, expanding
// and collapsing with their events and focus moves, moving, deleting, the
// display numbering and the comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

#include "TreeListFixture.h"

using namespace treelist_fixture;

namespace node_tests {

// The fixture's tree has ten nodes: the roots A, B, C and D, with a1 and a2 under A, x and y under
// a1, b1 under B and d1 under D. BuildTree leaves the roots collapsed, so a test that needs the
// lower nodes displayed has to expand their parents itself.
TEST_F(TreeListTest, NavigationOrdersWithAndWithoutTheDisplayCache) {
  BuildTree();
  A->Expand(false);
  a1->Expand(false);  // x, y shown; B and D collapsed
  // The same answers are asked for twice, first with the visible lists cleared and then with them
  // rebuilt, so the slow path through the tree and the quick one through the cache must agree row
  // by row.
  for (bool cached : {false, true}) {
    if (cached)
      tree->RebuildVisibleNodeLists();
    else
      tree->ClearVisibleNodeLists();
    ASSERT_EQ(tree->IsIndexCacheValid(), cached);
    struct Row {
      TktTreeListNode *node, *next, *prev, *nextVisible, *priorVisible;
    };
    // next and prev follow the whole tree and ignore collapsing, so B leads to b1. nextVisible and
    // priorVisible follow the displayed rows, so B leads straight to C and C goes back to B.
    const Row rows[] = {
        {A, a1, nullptr, a1, nullptr},
        {a1, x, A, x, A},
        {x, y, a1, y, a1},
        {y, a2, x, a2, x},
        {a2, B, y, B, y},
        {B, b1, a2, C, a2},
        {C, D, b1, D, B},
        {D, d1, C, nullptr, C},
        {d1, nullptr, D, nullptr, nullptr},
    };
    for (const Row& r : rows) {
      EXPECT_EQ(Name(r.node->GetNext()), Name(r.next)) << Name(r.node) << cached;
      EXPECT_EQ(Name(r.node->GetPrev()), Name(r.prev)) << Name(r.node) << cached;
      if (r.node == d1) continue;  // not displayed: the cache does not know it
      EXPECT_EQ(Name(r.node->GetNextVisible()), Name(r.nextVisible)) << Name(r.node) << cached;
      EXPECT_EQ(Name(r.node->GetPriorVisible()), Name(r.priorVisible)) << Name(r.node) << cached;
    }
    EXPECT_EQ(A->Level(), 0);
    EXPECT_EQ(a1->Level(), 1);
    EXPECT_EQ(y->Level(), 2);
    // Displayed are A, a1, x, y, a2, B, C and D, numbered 0 to 7. That puts y at 3 and D at 7,
    // gives the hidden b1 the number -1, and makes 8 the first number without a node.
    EXPECT_EQ(tree->GetDisplayedCount(), 8);
    EXPECT_EQ(tree->GetNodeNumber(y), 3);
    EXPECT_EQ(tree->GetNodeNumber(b1), -1);
    EXPECT_EQ(Name(tree->GetNodeByNumber(7)), "D");
    EXPECT_EQ(tree->GetNodeByNumber(8), nullptr);
    EXPECT_EQ(Name(tree->GetLastDisplayedNode()), "D");
  }
  // The prior parent node is not the previous node in tree order: for a2 that would be y, yet the
  // answer is the sibling a1. With no sibling before it, a1 answers its parent A, and the first
  // root has nothing to answer.
  EXPECT_EQ(Name(a2->GetPriorParentNode()), "a1");
  EXPECT_EQ(Name(a1->GetPriorParentNode()), "A");
  EXPECT_EQ(A->GetPriorParentNode(), nullptr);
  // An index past the end gives a null pointer rather than an exception. IndexOf looks at direct
  // children, so x, a grandchild of A, is not found there.
  EXPECT_EQ(A->Items(5), nullptr);
  EXPECT_EQ(A->IndexOf(x), -1);
  EXPECT_EQ(C->IndexOf(x), -1);
  // HasAsParent climbs through the ancestors and does not stop at the direct parent: y lies two
  // levels below A. The relation holds in one direction.
  EXPECT_TRUE(y->HasAsParent(A));
  EXPECT_FALSE(A->HasAsParent(y));
}

// Many nodes at once: the levels, and the nodes below none of the others
// (a node under another chosen one two levels up, or under a chosen sibling
// of the one before it, is no top).
TEST_F(TreeListTest, LevelsAndTopsOfManyNodesAtOnce) {
  BuildTree();
  // The levels come back in the order the nodes were given, not in tree order.
  EXPECT_EQ(NodeLevels({y, A, x, d1, a1, D}), (std::vector<int>{2, 0, 2, 1, 1, 0}));
  EXPECT_EQ(NodeLevels({}), std::vector<int>{});
  struct Row {
    std::vector<TktTreeListNode*> nodes, tops;
  };
  // The tops keep the order of the input, as {y, x, B, b1, d1} shows. A chosen ancestor removes a
  // node wherever it stands in the list: x goes although A comes after it. In that same row d1
  // stays, since its parent D was not chosen.
  const Row rows[] = {
      {{A, B, a1}, {A, B}},
      {{x, A, y}, {A}},
      {{x, a1, y, a2}, {a1, a2}},
      {{y, x, B, b1, d1}, {y, x, B, d1}},
      {{D, d1, C}, {D, C}},
      {{}, {}},
  };
  for (const Row& r : rows) {
    std::string given;
    for (TktTreeListNode* n : r.nodes) given += Name(n) + " ";
    EXPECT_EQ(TopmostNodes(r.nodes), r.tops) << given;
  }
}

TEST_F(TreeListTest, ExpandingANodeWithoutChildrenDoesNothing) {
  BuildTree();
  HookEvents();
  for (bool recurse : {false, true}) {
    // With no children there is nothing to open, so C stays collapsed and none of the three calls
    // may fire an event, not even the asking one that comes before the change.
    C->Expand(recurse);
    C->Collapse(recurse);
    C->SetExpanded(true);
  }
  EXPECT_FALSE(C->Expanded());
  EXPECT_TRUE(events.log.empty());
  A->Expand(true);
  EXPECT_TRUE(A->Expanded() && a1->Expanded());
  EXPECT_FALSE(x->Expanded());
  // The recursion finishes a node before it goes down: A reports both its events before a1 starts.
  // The leaves x, y and a2 are visited without leaving a trace in the log.
  EXPECT_EQ(events.log,
            (std::vector<AnsiString>{"expanding A", "expanded A", "expanding a1", "expanded a1"}));
}

TEST_F(TreeListTest, CollapsingOverTheFocusMovesItFirst) {
  BuildTree();
  A->Expand(true);
  tree->SetFocusedNode(y, 0, false);
  tree->ChangeTopVisibleNode(x);
  HookEvents();
  // Both the focused y and the top node x are below A and lose their rows when it closes. They
  // must end on A, the nearest node that is still displayed, or the tree would point at rows it no
  // longer has.
  A->SetExpanded(false);
  EXPECT_FALSE(A->Expanded());
  EXPECT_EQ(tree->GetFocusedNode(), A);
  EXPECT_EQ(tree->TopVisibleNode(), A);
  // The focus moved while A was still expanded.
  EXPECT_EQ(events.log, (std::vector<AnsiString>{"collapsing A", "focus y>A+", "collapsed A"}));
  // Collapse runs inside the update lock: the focus moves without its event.
  A->Expand(true);
  tree->SetFocusedNode(x, 0, false);
  events.log.clear();
  A->Collapse(true);
  EXPECT_EQ(tree->GetFocusedNode(), A);
  // The recursive form closes a1 as well, so opening A again later would show a1 and a2 but not x
  // and y.
  EXPECT_FALSE(a1->Expanded());

  // A handler that refuses leaves the node expanded with no further event.
  B->Expand(false);
  events.log.clear();
  // The log shows the asking event alone: the refusal has to be seen before the node's state
  // changes, since no second event comes to take anything back.
  events.allow = false;
  B->Collapse(false);
  EXPECT_TRUE(B->Expanded());
  EXPECT_EQ(events.log, std::vector<AnsiString>{"collapsing B"});
  events.allow = true;
}

TEST_F(TreeListTest, MoveToTable) {
  struct Case {
    const char* node;
    const char* destination;
    TktTreeListNodeAttachMode mode;
    bool moves;
    // The expected parent and index are read for moves that succeed. Rows with moves set to false
    // leave the loop earlier, so their index is never compared.
    const char* parent;
    int index;
  };
  // tlamAdd and tlamAddFirst aim at the ends of the list the destination stands in, tlamInsert at
  // the place just before it, and the two child modes at the destination's own children. So C
  // inserted at y gives x, C, y and index 1, while x added at D follows A, B, C and D as root
  // number 4.
  const Case cases[] = {
      {"a1", "a1", tlamAdd, true, "A", 1},        // the end of its own list
      {"a2", "a2", tlamAddFirst, true, "A", 0},   // the start of its own list
      {"a1", "a1", tlamAddChild, false, "A", 0},  // onto itself as a child: refused
      {"a1", "a1", tlamInsert, false, "A", 0},
      {"A", "x", tlamAdd, false, "nil", 0},  // into its own subtree: refused
      {"A", "y", tlamAddChildFirst, false, "nil", 0},
      {"C", "x", tlamAdd, true, "a1", 2},
      {"C", "x", tlamAddFirst, true, "a1", 0},
      {"C", "y", tlamInsert, true, "a1", 1},
      {"C", "b1", tlamAddChild, true, "b1", 0},
      {"d1", "B", tlamAddChildFirst, true, "B", 0},
      {"b1", "A", tlamInsert, true, "nil", 0},
      {"x", "D", tlamAdd, true, "nil", 4},
  };
  for (const Case& c : cases) {
    // Every case needs a fresh tree, because a move shifts the indexes the next case counts on.
    // The names are cleared along with the nodes, before BuildTree gives them out again.
    tree->ClearNodes();
    tree->names.clear();
    BuildTree();
    TktTreeListNode* node = ByName(c.node);
    TktTreeListNode* destination = ByName(c.destination);
    // MoveTo is called whatever CanMove answered, so a refused move has to leave the tree alone by
    // itself and not rely on the caller asking first.
    EXPECT_EQ(node->CanMove(destination, c.mode), c.moves) << c.node << " " << c.destination;
    node->MoveTo(destination, c.mode);
    if (!c.moves) {
      // The refused rows use a1 and A alone, so the first letter is enough to tell the old parent:
      // A remains a root and a1 remains under A. A refused row with another node, such as b1,
      // would need a different test here.
      EXPECT_EQ(Name(node->Parent()), c.node[0] == 'A' ? "nil" : "A") << c.node;
      continue;
    }
    EXPECT_EQ(Name(node->Parent()), c.parent) << c.node << " " << c.destination << " " << c.mode;
    EXPECT_EQ(node->Index(), c.index) << c.node << " " << c.destination << " " << c.mode;
    // A successful move also takes the focus and makes the node visible, even where the new place
    // was hidden: C goes below b1 while B is still collapsed.
    EXPECT_EQ(tree->GetFocusedNode(), node);
    EXPECT_TRUE(node->IsVisible());
  }
}

TEST_F(TreeListTest, DeletingTheLastChildLeavesTheParentCollapsed) {
  BuildTree();
  B->Expand(false);
  HookEvents();
  b1->Free();
  EXPECT_EQ(B->Count(), 0);
  EXPECT_FALSE(B->HasChildren());
  EXPECT_FALSE(B->Expanded());
  // B was expanded and no longer is, but losing the last child is not a collapse by the user's
  // hand: no collapsing or collapsed event is reported, just the deletion.
  EXPECT_EQ(events.log, std::vector<AnsiString>{"deleted b1"});
  // A parent that loads its children later keeps its button.
  tree->keepsButton.insert(D);
  d1->Free();
  EXPECT_TRUE(D->HasChildren());
  EXPECT_EQ(D->Count(), 0);
  // A subtree goes child by child, each reported.
  events.log.clear();
  a1->Free();
  // Children are reported before their parent, so a handler for x or y runs while a1 has not yet
  // been reported.
  EXPECT_EQ(events.log, (std::vector<AnsiString>{"deleted x", "deleted y", "deleted a1"}));
  EXPECT_EQ(A->Count(), 1);
}

TEST_F(TreeListTest, ANodeNeedsAnOwner) {
  try {
    Create<TktTreeListNode>(nullptr);
    // Reached when the constructor accepts a null owner. Without it the test would pass silently
    // if no exception came.
    FAIL();
  } catch (EInvalidktTreeListOperation& e) {
    EXPECT_EQ(e.Message(), "Invalid Owner TktTreeListNode");
  }
}

TEST_F(TreeListTest, NumbersFollowExpansion) {
  BuildTree();
  tree->RebuildVisibleNodeLists();
  EXPECT_EQ(tree->GetNodeNumber(a2), -1);
  A->Expand(false);
  // The sum holds because a1, the sibling before a2, is collapsed and takes one row: 0 + 1 + 1 =
  // 2. With a1 expanded, x and y would push a2 further down.
  EXPECT_EQ(tree->GetNodeNumber(a2), tree->GetNodeNumber(A) + 1 + a2->Index());
  EXPECT_EQ(a2->AbsoluteIndex(), 2);
  // Numbers outside the displayed range are pulled to its nearest end and not refused. Six rows
  // are displayed here, so 1000 becomes 5, the row of D, and -5 becomes 0, the row of A.
  tree->SetFocusedAbsoluteIndex(1000);
  EXPECT_EQ(tree->GetFocusedNode(), tree->GetLastDisplayedNode());
  EXPECT_EQ(tree->GetFocusedNumber(), tree->GetDisplayedCount() - 1);
  tree->SetFocusedAbsoluteIndex(-5);
  EXPECT_EQ(tree->GetFocusedNode(), A);
}

TEST_F(TreeListTest, SingleUpdatesKeepTheCacheEqualToARebuild) {
  BuildTree();
  A->Expand(true);
  tree->RebuildVisibleNodeLists();
  // The fixed seed makes every run draw the same sequence, so a failing step number can be
  // reproduced.
  std::mt19937 random(20261212);
  std::vector<TktTreeListNode*> nodes = {A, a1, x, y, a2, B, b1, C, D, d1};
  int made = 0;
  for (int step = 0; step < 50; ++step) {
    const int op = static_cast<int>(random() % 4);
    TktTreeListNode* target = nodes[random() % nodes.size()];
    // When the draw is 0 but the guard fails, control falls to the last branch and a root is
    // added, so each of the fifty steps still changes the tree.
    if (op == 0 && tree->Count() > 1 && target != nullptr && nodes.size() > 3) {
      // Delete a node and its subtree.
      std::vector<TktTreeListNode*> gone;
      // The subtree is gathered before the free, because HasAsParent reads the nodes. Afterwards
      // the pointers serve merely as values to find and erase in the vector.
      for (TktTreeListNode* n : nodes)
        if (n == target || n->HasAsParent(target)) gone.push_back(n);
      target->Free();
      for (TktTreeListNode* n : gone) nodes.erase(std::find(nodes.begin(), nodes.end(), n));
    } else if (op == 1) {
      nodes.push_back(target->AddChild());
    } else if (op == 2) {
      nodes.push_back(target->InsertChild(target->GetFirstChild()));
    } else {
      nodes.push_back(tree->AddNode());
    }
    ++made;
    // The single change must have updated the cache in place. Had it dropped the cache instead,
    // the comparison below would say nothing about those updates.
    ASSERT_TRUE(tree->IsIndexCacheValid()) << step;
    // These are copies, since the rebuild refills the same cache and would otherwise be compared
    // with itself.
    const std::vector<TktTreeListNode*> updated = tree->IndexCache().displayNodes;
    const std::vector<int> numbers = tree->IndexCache().sortedNumbers;
    tree->RebuildVisibleNodeLists();
    ASSERT_EQ(updated, tree->IndexCache().displayNodes) << step;
    ASSERT_EQ(numbers, tree->IndexCache().sortedNumbers) << step;
  }
  EXPECT_EQ(made, 50);
}

// Many siblings, walked in order (next sibling, whole-tree order, index):
// each step looks at a few entries of the list, not at every entry before the
// node, also after nodes were added or taken at the front and after moves to
// the other end. Each walk still meets every node in its place.
TEST_F(TreeListTest, AWalkAlongManySiblingsCostsAFewStepsANode) {
  constexpr int kCount = 3000;
  tree->BeginUpdate();
  TktTreeListNode* parent = tree->AddNode();
  // roots starts with parent, the one root that has children. Both vectors mirror the tree's
  // order, and each change below must alter tree and vectors alike.
  std::vector<TktTreeListNode*> roots{parent}, children;
  for (int i = 1; i < kCount; ++i) roots.push_back(tree->AddNode());
  for (int i = 0; i < kCount; ++i) children.push_back(parent->AddChild());
  tree->EndUpdate();
  struct Change {
    const char* what;
    // The changes build on one another: each runs on the tree the previous one left, so their
    // order in the table matters.
    std::function<void()> make;
  } changes[] = {
      {"as built", [] {}},
      {"a root and a child added at the front",
       [&] {
         TktTreeListNode* first = tree->AddNode();
         first->InternalMove(roots.front(), kt::tlamInsert);
         roots.insert(roots.begin(), first);
         children.insert(children.begin(), parent->InsertChild(children.front()));
       }},
      {"the first root and child freed",
       [&] {
         // The root freed is the one the previous change put in front, not parent, which therefore
         // keeps its children and becomes the first root again.
         roots.front()->Free();
         roots.erase(roots.begin());
         children.front()->Free();
         children.erase(children.begin());
       }},
      {"ten roots moved to the end",
       [&] {
         for (int i = 0; i < 10; ++i) {
           // The vector stays as it is during the loop, so i + 1 still finds the old second to
           // eleventh roots. Each goes behind the one moved before it, which is the order the
           // single rotate then gives the vector.
           TktTreeListNode* moved = roots[static_cast<size_t>(i + 1)];
           moved->InternalMove(roots.back(), kt::tlamAdd);
         }
         std::rotate(roots.begin() + 1, roots.begin() + 11, roots.end());
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    long long steps = tree->SiblingSearchSteps();
    std::vector<TktTreeListNode*> walked;
    for (TktTreeListNode* n = tree->Items(0); n; n = n->GetNextSibling()) walked.push_back(n);
    EXPECT_EQ(walked, roots);
    // The counter is a running total, so differences are compared. The limit is 12,000 steps;
    // looking at every entry before each of 3000 nodes would take about 4.5 million.
    EXPECT_LE(tree->SiblingSearchSteps() - steps, 4LL * kCount);
    std::vector<TktTreeListNode*> whole;
    for (TktTreeListNode* root : roots) {
      whole.push_back(root);
      if (root == parent) whole.insert(whole.end(), children.begin(), children.end());
    }
    steps = tree->SiblingSearchSteps();
    walked.clear();
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext()) walked.push_back(n);
    EXPECT_TRUE(walked == whole);
    // The whole-tree walk meets the children too, about 6000 nodes, so twice the limit is still
    // four steps a node.
    EXPECT_LE(tree->SiblingSearchSteps() - steps, 8LL * kCount);
    steps = tree->SiblingSearchSteps();
    for (size_t i = 0; i < children.size(); ++i)
      ASSERT_EQ(children[i]->Index(), static_cast<int>(i));
    EXPECT_LE(tree->SiblingSearchSteps() - steps, 4LL * kCount);
  }
}

TEST_F(TreeListTest, DeletionMovesFocusAndTopWithoutEvents) {
  BuildTree();
  // One row a page, so that the top node stays where the deletion puts it
  // rather than being lowered to keep the last page full.
  tree->SetHeight(tree->Metrics().headerPanelHeight + tree->DefaultRowHeight() + 8);
  tree->RebuildVisibleNodeLists();
  HookEvents();
  tree->SetFocusedNode(C, 0, false);
  EXPECT_EQ(events.log, std::vector<AnsiString>{"focus A>C"});
  tree->SetFocusedNode(C, 0, false);  // no real change: no event
  events.log.clear();
  tree->ChangeTopVisibleNode(C);
  C->Free();
  // b1 comes right before C in tree order, but B is collapsed, so the displayed node before C is
  // B.
  EXPECT_EQ(tree->GetFocusedNode(), B);  // displayed before it
  EXPECT_EQ(tree->TopVisibleNode(), B);
  EXPECT_EQ(events.log, std::vector<AnsiString>{"deleted C"});
  // The first node goes: the next one takes the focus.
  tree->SetFocusedNode(A, 0, false);
  events.log.clear();
  A->Free();
  EXPECT_EQ(tree->GetFocusedNode(), B);
  // The last root goes: no focus and no top node.
  B->Free();
  D->Free();
  EXPECT_EQ(tree->GetFocusedNode(), nullptr);
  EXPECT_EQ(tree->TopVisibleNode(), nullptr);
  EXPECT_EQ(tree->Count(), 0);
  // rfind with position 0 matches at the start of the line and nowhere else, so this is a prefix
  // test. It covers the deletions of A, B and D, logged since the last clear.
  for (const AnsiString& line : events.log) EXPECT_EQ(line.rfind("focus", 0), AnsiString::npos);
}

TEST_F(TreeListTest, ClearingForgetsEveryNodeAndReportsEachDeletion) {
  BuildTree();
  A->Expand(true);
  tree->SetFocusedNode(x, 0, false);
  // The anchor is set so that clearing has one more pointer to forget; left in place, it would
  // refer to a freed node.
  tree->SetSelectionAnchor(y);
  HookEvents();
  tree->ClearNodes();
  EXPECT_EQ(tree->Count(), 0);
  EXPECT_EQ(tree->GetFocusedNode(), nullptr);
  EXPECT_EQ(tree->TopVisibleNode(), nullptr);
  EXPECT_EQ(tree->SelectionAnchor(), nullptr);
  EXPECT_EQ(std::count_if(events.log.begin(), events.log.end(),
                          [](const AnsiString& s) { return s.rfind("deleted", 0) == 0; }),
            10);
}

// --- comparisons --------------------------------------------------------------------------------

TEST_F(TreeListTest, TreeOrderPutsAncestorsFirstAndCousinsByTheirAncestors) {
  BuildTree();
  EXPECT_LT(TktTreeListNodeCompare(A, x), 0);
  EXPECT_GT(TktTreeListNodeCompare(x, A), 0);
  // Nodes of different depth are compared through their ancestors just below the common parent: x
  // comes before a2 because a1 does, and b1 comes after y because B follows A.
  EXPECT_LT(TktTreeListNodeCompare(x, a2), 0);
  EXPECT_GT(TktTreeListNodeCompare(b1, y), 0);
  EXPECT_LT(TktTreeListNodeCompare(y, d1), 0);
  EXPECT_EQ(TktTreeListNodeCompare(C, C), 0);
}

TEST(TreeListCompareTest, VariantOrderIsTotal) {
  // The list mixes kinds that have no natural order among themselves, such as text, a date and an
  // array. Sorting needs an answer for every pair, and one that never contradicts another.
  const std::vector<Variant> values = {
      Variant(),
      Null(),
      Variant(1),
      Variant(2),
      Variant("a"),
      Variant("b"),
      VarFromDateTime(45000.5),
      VarArrayOf({Variant(1)}),
  };
  const int n = static_cast<int>(values.size());
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(TktTreeListVariantCompare(values[i], values[i]), 0) << i;
    for (int j = 0; j < n; ++j) {
      const int ij = TktTreeListVariantCompare(values[i], values[j]);
      // Swapping the arguments must give the exact negative, not just the opposite sign.
      EXPECT_EQ(ij, -TktTreeListVariantCompare(values[j], values[i])) << i << "," << j;
      for (int k = 0; k < n; ++k) {
        const int jk = TktTreeListVariantCompare(values[j], values[k]);
        // Transitivity: if i is not after j and j not after k, then i may not be after k. Without
        // this a sort could end in an order that depends on where it started.
        if (ij <= 0 && jk <= 0) {
          EXPECT_LE(TktTreeListVariantCompare(values[i], values[k]), 0) << i << j << k;
        }
      }
    }
  }
  EXPECT_LT(TktTreeListVariantCompare(Variant(), Null()), 0);
  EXPECT_LT(TktTreeListVariantCompare(Null(), Variant(1)), 0);
  EXPECT_LT(TktTreeListVariantCompare(Variant(1), Variant(2)), 0);
}

TEST(TreeListCompareTest, AddressesFarApartCompareBySign) {
  const auto low = reinterpret_cast<const void*>(uintptr_t{0x10000000});
  // The addresses lie 2^33 bytes apart and have the same low 32 bits, so a difference cut down to
  // an int would be 0 and call them equal. They are compared as values and never read through.
  const auto high = reinterpret_cast<const void*>(uintptr_t{0x10000000} + (uintptr_t{1} << 33));
  EXPECT_EQ(TktTreeListNodeAddressCompare(low, high), -1);
  EXPECT_EQ(TktTreeListNodeAddressCompare(high, low), 1);
  EXPECT_EQ(TktTreeListNodeAddressCompare(low, low), 0);
}

TEST_F(TreeListTest, SortComparisonsGoDownTheChainThenToTheNodes) {
  BuildTree();
  // Each entry holds a node, a key, a descending flag and the entry for the next sort column. The
  // second keys are built first because the leading entries point at them.
  TNodeVariant a2nd{A, Variant(1), false, nullptr};
  TNodeVariant b2nd{B, Variant(1), false, nullptr};
  TNodeVariant ra{A, Variant("x"), false, &a2nd};
  TNodeVariant rb{B, Variant("x"), false, &b2nd};
  // All keys equal: the owner decides by address.
  EXPECT_EQ(TktTreeListCompareValues(&ra, &rb), TktTreeListNodeAddressCompare(A, B));
  b2nd.Value = Variant(2);
  // The leading keys are both "x", so the second ones decide: 1 comes before 2. Setting the flag
  // on a2nd alone is enough to turn that answer round.
  EXPECT_LT(TktTreeListCompareValues(&ra, &rb), 0);
  a2nd.Descending = true;
  EXPECT_GT(TktTreeListCompareValues(&ra, &rb), 0);
  rb.Value = Variant("y");
  // Now the leading keys differ, and "x" before "y" settles it. The descending second key is not
  // consulted, or the sign would be the other way.
  EXPECT_LT(TktTreeListCompareAnsi(&ra, &rb), 0);
}

}  // namespace node_tests
