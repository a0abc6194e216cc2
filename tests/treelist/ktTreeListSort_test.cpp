// Sorting sibling lists: one column up or down, further sorted columns
// breaking ties, the locale's string comparison, ties left to CompareNodes,
// the levels sorted, and the hourglass cursor restored also after a failure.
#include <gtest/gtest.h>

#include "Cursors.h"
#include "Forms.h"
#include "TreeListSelectionFixture.h"

using namespace treelist_selection_fixture;

namespace sort_tests {

class SortTest : public SelectionTest {
 protected:
  // The fixture's tree anew, in its first order.
  void Rebuild() {
    tree->ClearNodes();
    tree->rank.clear();
    roots.clear();
    for (int r = 0; r < 6; ++r) {
      TktTreeListNode* root = tree->AddNode();
      Name(root, "R" + std::to_string(r));
      roots.push_back(root);
      for (int k = 0; k < 2; ++k)
        Name(root->AddChild(), "R" + std::to_string(r) + "." + std::to_string(k));
    }
  }
  // Column texts of the roots, one character per root.
  void SetColumn(int Column, const char* Texts) {
    for (size_t i = 0; i < roots.size() && Texts[i]; ++i)
      tree->SetNodeString(roots[i], Column, AnsiString(1, Texts[i]));
  }
  // The roots (or the children of Parent) by their names.
  std::string Order(TktTreeListNode* Parent = nullptr) {
    std::string result;
    const int count = Parent ? Parent->Count() : tree->Count();
    for (int i = 0; i < count; ++i) {
      TktTreeListNode* n = Parent ? Parent->Items(i) : tree->Items(i);
      result += (result.empty() ? "" : " ") + Name(n);
    }
    return result;
  }
};

TEST_F(SortTest, OneOrTwoSortedColumnsOrderTheRoots) {
  // Column 1 holds the keys; the names R0..R5 stay in column 0.
  const struct {
    const char* keys1;
    const char* keys0;  // nullptr: the names
    std::vector<std::pair<int, TktTreeListColumnSort>> sorted;
    bool multiSort, ansi;
    const char* order;
  } cases[] = {
      {"dbeafc", nullptr, {{1, csUp}}, false, false, "R3 R1 R5 R0 R2 R4"},
      {"dbeafc", nullptr, {{1, csDown}}, false, false, "R4 R2 R0 R5 R1 R3"},
      // Column 1 ties are broken by column 0, downwards.
      {"xyxyxy", "316254", {{1, csUp}, {0, csDown}}, true, false, "R2 R4 R0 R5 R3 R1"},
      // Without the multi-column sort only the requested column counts.
      {"xyxyxy", "316254", {{1, csUp}, {0, csDown}}, false, false, "R0 R2 R4 R1 R3 R5"},
      // The locale's comparison puts "a" before "B"; the plain one after.
      {"BaDcEf", nullptr, {{1, csUp}}, false, true, "R1 R0 R3 R2 R4 R5"},
      {"BaDcEf", nullptr, {{1, csUp}}, false, false, "R0 R2 R4 R1 R3 R5"},
  };
  for (const auto& k : cases) {
    tree->SetOptionsEx(k.multiSort ? tree->OptionsEx() | ktxMultiSort
                                   : tree->OptionsEx() & ~ktxMultiSort);
    tree->SetOptionsEx(k.ansi ? tree->OptionsEx() | ktxAnsiSort : tree->OptionsEx() & ~ktxAnsiSort);
    Rebuild();
    // Equal keys keep the first order.
    for (size_t i = 0; i < roots.size(); ++i) tree->rank[roots[i]] = static_cast<int>(i);
    SetColumn(1, k.keys1);
    std::vector<std::string> names;
    for (TktTreeListNode* r : roots) names.push_back(Name(r));
    // Keys in column 0 replace the names, which the roots' places still give.
    if (k.keys0) SetColumn(0, k.keys0);
    tree->ClearSortedColumns();
    for (const auto& [column, sort] : k.sorted) tree->Columns(column)->SetSorted(sort);
    tree->SortNodes(k.sorted[0].first, k.sorted[0].second == csDown, -1);
    std::string order;
    for (int i = 0; i < tree->Count(); ++i) {
      auto at = std::find(roots.begin(), roots.end(), tree->Items(i));
      order += (order.empty() ? "" : " ") + names[static_cast<size_t>(at - roots.begin())];
    }
    EXPECT_EQ(order, k.order) << k.keys1 << " " << (k.keys0 ? k.keys0 : "") << k.multiSort
                              << k.ansi;
  }
}

TEST_F(SortTest, EqualKeysAreOrderedByCompareNodes) {
  SetColumn(1, "aaabbb");
  // Ranks reverse the roots within each key.
  for (size_t i = 0; i < roots.size(); ++i) tree->rank[roots[i]] = -static_cast<int>(i);
  tree->SortNodes(1, false, 0);
  EXPECT_EQ(Order(), "R2 R1 R0 R5 R4 R3");
  // Descending keys keep the tie order.
  tree->SortNodes(1, true, 0);
  EXPECT_EQ(Order(), "R5 R4 R3 R2 R1 R0");
}

TEST_F(SortTest, ALevelSortsOnlyItsChildLists) {
  // Column 1 reverses the roots and the children of each root.
  const struct {
    int level;
    const char* roots;
    const char* children;  // of R0
  } cases[] = {{1, "R0 R1 R2 R3 R4 R5", "R0.1 R0.0"},
               {0, "R5 R4 R3 R2 R1 R0", "R0.0 R0.1"},
               {-1, "R5 R4 R3 R2 R1 R0", "R0.1 R0.0"}};
  for (const auto& k : cases) {
    Rebuild();
    SetColumn(1, "fedcba");
    for (TktTreeListNode* r : roots) {
      tree->SetNodeString(r->Items(0), 1, "z");
      tree->SetNodeString(r->Items(1), 1, "y");
    }
    ASSERT_EQ(Order(roots[0]), "R0.0 R0.1");
    ASSERT_EQ(Order(), "R0 R1 R2 R3 R4 R5");
    tree->SortNodes(1, false, k.level);
    EXPECT_EQ(Order(), k.roots) << k.level;
    EXPECT_EQ(Order(roots[0]), k.children) << k.level;
    EXPECT_EQ(Order(roots[5]), std::string(k.children) == "R0.1 R0.0" ? "R5.1 R5.0" : "R5.0 R5.1");
  }
  // The display order follows the new order.
  roots[0]->Expand(false);
  EXPECT_EQ(Name(tree->GetNodeByNumber(0)), "R5");
  EXPECT_EQ(Name(tree->GetNodeByNumber(6)), "R0.1");
}

// An OnCompare handler: by column 1, watching the cursor; it may raise.
class TComparer : public TObject {
  KL_CLASS(TComparer, TObject)
 public:
  TSelectingTreeList* tree = nullptr;
  bool raises = false;
  std::vector<TCursor> cursors;
  void Compare(TObject*, TktTreeListNode* A, TktTreeListNode* B, int& Result) {
    cursors.push_back(Screen->Cursor());
    if (raises) throw Exception("no order");
    Result = AnsiCompareStr(tree->GetNodeString(A, 1), tree->GetNodeString(B, 1));
  }
};

TEST_F(SortTest, TheHourglassShowsDuringTheSortAndTheCursorComesBack) {
  SetColumn(1, "fedcba");
  TComparer comparer;
  comparer.tree = tree;
  tree->OnCompare = TktTLCompareEvent(&comparer, &TComparer::Compare);
  const TCursor before = crHandPoint;
  Screen->SetCursor(before);
  const struct {
    bool hourGlass, raises;
    const char* order;
  } cases[] = {{true, false, "R5 R4 R3 R2 R1 R0"},
               {true, true, "R0 R1 R2 R3 R4 R5"},
               {false, false, "R5 R4 R3 R2 R1 R0"}};
  for (const auto& k : cases) {
    Rebuild();
    SetColumn(1, "fedcba");
    tree->SetOptionsEx(k.hourGlass ? tree->OptionsEx() | ktxShowHourGlass
                                   : tree->OptionsEx() & ~ktxShowHourGlass);
    comparer.raises = k.raises;
    comparer.cursors.clear();
    if (k.raises)
      EXPECT_THROW(tree->SortNodes(1, false, 0), Exception);
    else
      tree->SortNodes(1, false, 0);
    EXPECT_EQ(Screen->Cursor(), before) << k.hourGlass << k.raises;
    ASSERT_FALSE(comparer.cursors.empty());
    EXPECT_EQ(comparer.cursors.front(), k.hourGlass ? crHourGlass : before);
    // A failed sort leaves the list as it was.
    EXPECT_EQ(Order(), k.order) << k.raises;
  }
  tree->OnCompare = TktTLCompareEvent();
  Screen->SetCursor(crDefault);
}

// A list in order already, as a list read again after a record went is, costs
// one comparison per neighbour pair and keeps its order; one pair out of
// order (the last two) sorts the list.
TEST_F(SortTest, AListInOrderAlreadyCostsOneComparisonPerNeighbourPair) {
  TComparer comparer;
  comparer.tree = tree;
  tree->OnCompare = TktTLCompareEvent(&comparer, &TComparer::Compare);
  const struct {
    const char* keys;
    const char* order;
    bool neighboursOnly;
  } cases[] = {{"abcdef", "R0 R1 R2 R3 R4 R5", true},
               {"abcdfe", "R0 R1 R2 R3 R5 R4", false},
               {"fedcba", "R5 R4 R3 R2 R1 R0", false}};
  for (const auto& k : cases) {
    Rebuild();
    SetColumn(1, k.keys);
    comparer.cursors.clear();
    tree->SortNodes(1, false, 0);
    EXPECT_EQ(Order(), k.order) << k.keys;
    if (k.neighboursOnly)
      EXPECT_EQ(comparer.cursors.size(), roots.size() - 1) << k.keys;
    else
      EXPECT_GT(comparer.cursors.size(), roots.size() - 1) << k.keys;
  }
  tree->OnCompare = TktTLCompareEvent();
}

}  // namespace sort_tests
