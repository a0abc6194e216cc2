// Moving items with their branches: every target of MoveToIns, MoveTo and
// MoveToInsert on the three-level fixture, the refused moves, and what a
// move asks of the tree.
#include <algorithm>
#include <functional>
#include <ostream>

#include "RecordingTree.h"

namespace tree_tests {
namespace {

using MoveLog = std::vector<std::string>;

// Move gets a lookup by name instead of item pointers, because the table exists before the items
// do: each test builds its own. Flat lists the names of all items in display order, so a moved
// branch has to show up there as one block.
struct MoveCase {
  const char* Name;
  std::function<void(TreeTest&, std::function<TKlTreeItem*(const char*)>)> Move;
  const char* Flat;
  const char* Moved;   // the moved item
  const char* Parent;  // its parent afterwards ("root" for the top level)
};

// Failures name the case, not its bytes.
void PrintTo(const MoveCase& Case, std::ostream* Out) { *Out << Case.Name; }

class MoveTableTest : public TreeTest, public ::testing::WithParamInterface<MoveCase> {};

// The fixture: A (B (C, D), E), F (G), H.
const MoveCase kMoveCases[] = {
    {"MoveToNilMakesTheLastTopLevelItem", [](TreeTest&, auto I) { I("B")->MoveTo(nullptr); },
     "A E F G H B C D", "B", "root"},
    {"MoveToOwnParentMakesTheLastChild", [](TreeTest&, auto I) { I("B")->MoveTo(I("A")); },
     "A E B C D F G H", "B", "A"},
    {"FirstChildToIndexZeroStays", [](TreeTest&, auto I) { I("B")->MoveToIns(I("A"), 0); },
     "A B C D E F G H", "B", "A"},
    {"OwnParentAnyIndexPastTheEnd", [](TreeTest&, auto I) { I("B")->MoveToIns(I("A"), 99); },
     "A E B C D F G H", "B", "A"},
    {"BranchBehindTheLastItem", [](TreeTest&, auto I) { I("A")->MoveTo(I("H")); },
     "F G H A B C D E", "A", "H"},
    {"TopLevelBranchToTheEnd", [](TreeTest&, auto I) { I("A")->MoveTo(nullptr); },
     "F G H A B C D E", "A", "root"},
    {"LastItemToTheFront", [](TreeTest&, auto I) { I("H")->MoveToIns(nullptr, 0); },
     "H A B C D E F G", "H", "root"},
    {"IntoTheMiddleOfAnotherBranch", [](TreeTest&, auto I) { I("G")->MoveToIns(I("B"), 1); },
     "A B C G D E F H", "G", "B"},
    {"LeafBecomesAParent", [](TreeTest&, auto I) { I("F")->MoveToIns(I("E"), 0); },
     "A B C D E F G H", "F", "E"},
    {"AddAfterItsSiblings", [](TreeTest&, auto I) { I("C")->MoveToInsert(I("G"), imAdd); },
     "A B D E F G C H", "C", "F"},
    {"AddFirst", [](TreeTest&, auto I) { I("C")->MoveToInsert(I("G"), imAddFirst); },
     "A B D E F C G H", "C", "F"},
    {"AddChild", [](TreeTest&, auto I) { I("C")->MoveToInsert(I("G"), imAddChild); },
     "A B D E F G C H", "C", "G"},
    {"AddChildFirst", [](TreeTest&, auto I) { I("E")->MoveToInsert(I("B"), imAddChildFirst); },
     "A B E C D F G H", "E", "B"},
    {"InsertBeforeAnItemOfAnotherParent",
     [](TreeTest&, auto I) { I("H")->MoveToInsert(I("C"), imInsert); }, "A B H C D E F G", "H",
     "B"},
    {"InsertBeforeALaterSibling", [](TreeTest&, auto I) { I("A")->MoveToInsert(I("H"), imInsert); },
     "F G A B C D E H", "A", "root"},
    {"InsertBeforeAnEarlierSibling",
     [](TreeTest&, auto I) { I("H")->MoveToInsert(I("F"), imInsert); }, "A B C D E H F G", "H",
     "root"},
    {"InsertBeforeItself", [](TreeTest&, auto I) { I("F")->MoveToInsert(I("F"), imInsert); },
     "A B C D E F G H", "F", "root"},
    {"AddFirstWithoutItem", [](TreeTest&, auto I) { I("G")->MoveToInsert(nullptr, imAddFirst); },
     "G A B C D E F H", "G", "root"},
    {"AddChildWithoutItem", [](TreeTest&, auto I) { I("C")->MoveToInsert(nullptr, imAddChild); },
     "A B D E F G H C", "C", "root"},
    {"AddChildFirstWithoutItem",
     [](TreeTest&, auto I) { I("E")->MoveToInsert(nullptr, imAddChildFirst); }, "E A B C D F G H",
     "E", "root"},
    {"InsertWithoutItem", [](TreeTest&, auto I) { I("D")->MoveToInsert(nullptr, imInsert); },
     "D A B C E F G H", "D", "root"},
    {"UnknownModeDoesNothing",
     [](TreeTest&, auto I) { I("D")->MoveToInsert(I("H"), static_cast<TKlItemMoveMode>(9)); },
     "A B C D E F G H", "D", "B"},
};

TEST_P(MoveTableTest, LeavesTheListOfAllItemsInDisplayOrder) {
  BuildThreeLevels();
  const MoveCase& c = GetParam();
  c.Move(*this, [this](const char* Name) { return Item(Name); });
  EXPECT_EQ(Flat(), c.Flat);
  CheckFlatList();
  TKlTreeItem* moved = Item(c.Moved);
  // RealParent() answers the hidden root for a top-level item, hence "root" in the table;
  // GetParent() would answer nil there.
  EXPECT_EQ(Name(moved->RealParent()), c.Parent);
  // Short marks such as C, H or U pass by their length. A longer entry must start with "row off"
  // or "redraw", so an event like "expand B" would fail the test.
  const MoveLog log = tree->Take();
  // A move fires no event and stays in its bracket.
  for (const std::string& s : log)
    EXPECT_TRUE(s.size() <= 2 || s.rfind("row off", 0) == 0 || s.rfind("redraw", 0) == 0)
        << "unexpected " << s;
  EXPECT_EQ(tree->updateCount, 0);
}

// GoogleTest builds the test name from Name, so it has to be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Moves, MoveTableTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The entries are compared in order. A comes after U here, whereas a collapse logs it before U.
TEST_F(TreeTest, AMoveTakesTheItemOffTheRowsAndSetsItsMarks) {
  BuildThreeLevels();
  Item("B")->MoveTo(Item("F"));
  const MoveLog log = tree->Take();
  EXPECT_EQ(log, (MoveLog{"row off B", "C", "H", "U", "A"}));
  // The branch keeps its children and their settings.
  EXPECT_EQ(Item("B")->GetChildrenCount(), 2);
  // E is all that A has left. C stays at level 2 because B sits one level below F, just as it did
  // below A.
  EXPECT_EQ(Item("A")->GetChildrenCount(), 1);
  EXPECT_EQ(Item("C")->GetLevel(), 2);
}

TEST_F(TreeTest, AMoveAsksForASortOnlyWhenNoSortRuns) {
  BuildThreeLevels();
  tree->sortMode = smAdd;
  Item("H")->MoveToIns(nullptr, 0);
  EXPECT_EQ(Only(tree->Take(), "sort"), (MoveLog{"sort pending"}));
  // A lock count above 0 stands for a running sort; a move made meanwhile must not request another
  // one.
  tree->sortLock = 1;
  Item("H")->MoveTo(nullptr);
  EXPECT_TRUE(Only(tree->Take(), "sort").empty());
  tree->sortLock = 0;
  // Sorted by another column: moving changes nothing of it.
  tree->sortSection = 2;
  Item("H")->MoveToIns(nullptr, 0);
  EXPECT_TRUE(Only(tree->Take(), "sort").empty());
}

// Name is only a trace label here, so unlike the one in MoveCase it may hold spaces. Message is
// compared in full, with the index in it.
struct RefusedMove {
  const char* Name;
  std::function<void(std::function<TKlTreeItem*(const char*)>)> Move;
  const char* Message;
};

TEST_F(TreeTest, RefusedMovesRaiseAndChangeNothing) {
  // F has one child, so index 2 would leave a gap behind G; the top level has three items, so
  // index 4 would do the same. Under its own parent an item may get an index that is too large, as
  // OwnParentAnyIndexPastTheEnd shows with 99, but a negative one is refused.
  const RefusedMove cases[] = {
      {"under its child", [](auto I) { I("B")->MoveToIns(I("C"), 0); },
       "Can't move Item to one of its subitems."},
      {"under its grandchild", [](auto I) { I("A")->MoveTo(I("D")); },
       "Can't move Item to one of its subitems."},
      {"add under its child", [](auto I) { I("A")->MoveToInsert(I("C"), imAddChild); },
       "Can't move Item to one of its subitems."},
      {"the hidden root", [](auto I) { I("A")->Root()->MoveTo(I("A")); },
       "Can't move Item to one of its subitems."},
      {"imAdd without item", [](auto I) { I("A")->MoveToInsert(nullptr, imAdd); },
       "KlTree item not specified"},
      {"index past another parent's children", [](auto I) { I("E")->MoveToIns(I("F"), 2); },
       "List index [2] out of bounds..."},
      {"negative index", [](auto I) { I("B")->MoveToIns(I("A"), -1); },
       "List index [-1] out of bounds..."},
      {"own parent, index not past its place", [](auto I) { I("E")->MoveToIns(I("A"), -3); },
       "List index [-3] out of bounds..."},
      {"top level past the count", [](auto I) { I("C")->MoveToIns(nullptr, 4); },
       "List index [4] out of bounds..."},
  };
  // All rows share one tree that is not rebuilt, which works only as long as a refused move
  // changes nothing. The checks after each row tell which one broke that.
  BuildThreeLevels();
  for (const RefusedMove& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Move([this](const char* Name) { return Item(Name); });
      // This failure is not fatal, so the checks below and the remaining rows still run.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
      // Either exception class is accepted for each row, since the full message already tells a
      // bad target from a bad index.
      EXPECT_TRUE(dynamic_cast<const EKlTreeError*>(&e) || dynamic_cast<const EKlListError*>(&e));
    }
    EXPECT_EQ(Flat(), "A B C D E F G H");
    EXPECT_TRUE(tree->Take().empty());
    EXPECT_EQ(tree->updateCount, 0);
  }
  // Moving onto itself is no move at all.
  Item("B")->MoveTo(Item("B"));
  // Index 5 lies past B's two children but raises nothing: for the item itself as target the index
  // does not matter.
  Item("B")->MoveToIns(Item("B"), 5);
  EXPECT_TRUE(tree->Take().empty());
}

TEST_F(TreeTest, MovingTheOnlyChildFreesTheOldChildrenList) {
  BuildThreeLevels();
  // G is F's only child; afterwards F must answer like an item without children, with count 0 and
  // no first child.
  Item("G")->MoveTo(nullptr);
  EXPECT_EQ(Item("F")->GetChildrenCount(), 0);
  EXPECT_EQ(Item("F")->GetFirstChild(), nullptr);
  EXPECT_EQ(Flat(), "A B C D E F H G");
  // The only top-level item moved to the end of the top level stays.
  Item("A")->Delete();
  Item("F")->Delete();
  // G has been a top-level item since the move above, so deleting F did not take it along. H is
  // then alone, and moving it to the end has nothing to pass.
  Item("G")->Delete();
  Item("H")->MoveTo(nullptr);
  EXPECT_EQ(Flat(), "H");
}

}  // namespace
}  // namespace tree_tests
