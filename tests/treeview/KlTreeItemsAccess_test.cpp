// The add family, positions among all and among the shown items, walks and
// searching.
#include "RecordingTree.h"

namespace tree_tests {
namespace {

// Selects the call that Run makes, so that one test body can serve the whole add family through a
// table.
enum AddOp {
  opAdd,
  opAddChild,
  opAddChildFirst,
  opAddChildObject,
  opAddChildObjectFirst,
  opAddFirst,
  opAddObject,
  opAddObjectFirst,
  opInsert,
  opInsertObject,
  opInsertAfter,
  opInsertAfterObject
};

// One operation of the add family, from   A (B (C, D), E), F (G), H
struct AddCase {
  // Becomes part of the test's name, so it must be unique in the table and hold just letters,
  // digits and underscores.
  const char* name;
  AddOp op;
  const char* item;    // the operation's Item or Parent; "" for nil
  const char* parent;  // the new item's parent; "" for the top level
  int index;           // among its siblings
  int flat;            // in the list of all items
  // False for the calls that take no data; the new item must then hold null.
  bool setsData;
};
// Found by googletest through the argument's namespace, so it must stay beside AddCase. Without it
// a failure would print the raw bytes of the case.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddFamilyTest : public TreeTest, public ::testing::WithParamInterface<AddCase> {
 protected:
  // Data is passed on by the calls with Object in their name and ignored by the others.
  TKlTreeItem* Run(AddOp Op, TKlTreeItem* I, void* Data) {
    const WideString text = L"New";
    switch (Op) {
      case opAdd:
        return items->Add(I, text);
      case opAddChild:
        return items->AddChild(I, text);
      case opAddChildFirst:
        return items->AddChildFirst(I, text);
      case opAddChildObject:
        return items->AddChildObject(I, text, Data);
      case opAddChildObjectFirst:
        return items->AddChildObjectFirst(I, text, Data);
      case opAddFirst:
        return items->AddFirst(I, text);
      case opAddObject:
        return items->AddObject(I, text, Data);
      case opAddObjectFirst:
        return items->AddObjectFirst(I, text, Data);
      case opInsert:
        return items->Insert(I, text);
      case opInsertObject:
        return items->InsertObject(I, text, Data);
      case opInsertAfter:
        return items->InsertAfter(I, text);
      case opInsertAfterObject:
        return items->InsertAfterObject(I, text, Data);
    }
    // None of the listed operations gets here. A new one without a case would return null and fail
    // the test's null check.
    return nullptr;
  }
};

TEST_P(AddFamilyTest, PlacesTheNewItemWithItsTextAndData) {
  BuildThreeLevels();
  const AddCase& c = GetParam();
  // Static because the item keeps the pointer and is still alive when the test body ends.
  static char data[] = "X";
  // The empty string stands for nil and must not reach Item as a name.
  TKlTreeItem* x = Run(c.op, *c.item ? Item(c.item) : nullptr, data);
  // Checked before the single positions, so that a broken list shows up as such and not as one
  // wrong index.
  CheckFlatList();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetParent(), *c.parent ? Item(c.parent) : nullptr);
  EXPECT_EQ(x->GetIndex(), c.index);
  EXPECT_EQ(x->GetAbsIndex(), c.flat);
  EXPECT_EQ(x->GetText(), L"New");
  EXPECT_EQ(x->Data(), c.setsData ? data : nullptr);
  // The eight items built plus the new one.
  EXPECT_EQ(items->GetCount(), 9);
  EXPECT_EQ(tree->updateCount, 0);
}

// The flat positions before the call are A 0, B 1, C 2, D 3, E 4, F 5, G 6, H 7. Add on C appends
// to C's siblings: index 2 under B, flat 4, right after D. InsertAfter on F has to pass F's whole
// branch, so the new item lands at flat 7, behind G, and not at 6. With nil, Add and AddChild
// append at the top level, while the First and Insert calls, InsertAfter included, put the item at
// the very front.
INSTANTIATE_TEST_SUITE_P(
    Family, AddFamilyTest,
    ::testing::Values(
        AddCase{"Add_nil", opAdd, "", "", 3, 8, false},
        AddCase{"Add_top", opAdd, "F", "", 3, 8, false},
        AddCase{"Add_nested", opAdd, "C", "B", 2, 4, false},
        AddCase{"AddChild_nil", opAddChild, "", "", 3, 8, false},
        AddCase{"AddChild_top", opAddChild, "F", "F", 1, 7, false},
        AddCase{"AddChild_nested", opAddChild, "C", "C", 0, 3, false},
        AddCase{"AddChildFirst_nil", opAddChildFirst, "", "", 0, 0, false},
        AddCase{"AddChildFirst_top", opAddChildFirst, "F", "F", 0, 6, false},
        AddCase{"AddChildFirst_nested", opAddChildFirst, "B", "B", 0, 2, false},
        AddCase{"AddChildObject_nil", opAddChildObject, "", "", 3, 8, true},
        AddCase{"AddChildObject_top", opAddChildObject, "A", "A", 2, 5, true},
        AddCase{"AddChildObject_nested", opAddChildObject, "B", "B", 2, 4, true},
        AddCase{"AddChildObjectFirst_nil", opAddChildObjectFirst, "", "", 0, 0, true},
        AddCase{"AddChildObjectFirst_top", opAddChildObjectFirst, "A", "A", 0, 1, true},
        AddCase{"AddChildObjectFirst_nested", opAddChildObjectFirst, "G", "G", 0, 7, true},
        AddCase{"AddFirst_nil", opAddFirst, "", "", 0, 0, false},
        AddCase{"AddFirst_top", opAddFirst, "H", "", 0, 0, false},
        AddCase{"AddFirst_nested", opAddFirst, "D", "B", 0, 2, false},
        AddCase{"AddObject_nil", opAddObject, "", "", 3, 8, true},
        AddCase{"AddObject_top", opAddObject, "A", "", 3, 8, true},
        AddCase{"AddObject_nested", opAddObject, "B", "A", 2, 5, true},
        AddCase{"AddObjectFirst_nil", opAddObjectFirst, "", "", 0, 0, true},
        AddCase{"AddObjectFirst_top", opAddObjectFirst, "F", "", 0, 0, true},
        AddCase{"AddObjectFirst_nested", opAddObjectFirst, "E", "A", 0, 1, true},
        AddCase{"Insert_nil", opInsert, "", "", 0, 0, false},
        AddCase{"Insert_top", opInsert, "F", "", 1, 5, false},
        AddCase{"Insert_nested", opInsert, "D", "B", 1, 3, false},
        AddCase{"InsertObject_nil", opInsertObject, "", "", 0, 0, true},
        AddCase{"InsertObject_top", opInsertObject, "H", "", 2, 7, true},
        AddCase{"InsertObject_nested", opInsertObject, "E", "A", 1, 4, true},
        AddCase{"InsertAfter_nil", opInsertAfter, "", "", 0, 0, false},
        AddCase{"InsertAfter_top", opInsertAfter, "F", "", 2, 7, false},
        AddCase{"InsertAfter_nested", opInsertAfter, "C", "B", 1, 3, false},
        AddCase{"InsertAfterObject_nil", opInsertAfterObject, "", "", 0, 0, true},
        AddCase{"InsertAfterObject_top", opInsertAfterObject, "A", "", 1, 5, true},
        AddCase{"InsertAfterObject_nested", opInsertAfterObject, "D", "B", 2, 4, true}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// D starts at index 1 under B. The item inserted before it takes that place and moves D to 2,
// while the one inserted after it leaves D where it is.
TEST_F(TreeTest, InsertBeforeAnItemMovesItOneUp) {
  BuildThreeLevels();
  TKlTreeItem* d = Item("D");
  TKlTreeItem* x = items->Insert(d, L"x");
  EXPECT_EQ(d->GetIndex(), 2);
  EXPECT_EQ(x->GetNextSibling(), d);
  TKlTreeItem* y = items->InsertAfter(d, L"y");
  EXPECT_EQ(d->GetNextSibling(), y);
}

// ---------------------------------------------------------------- positions

// A (B (C, D), E), F (G), H with A and F expanded, B collapsed and F
// hidden by the filter.
class ShownTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    BuildThreeLevels();
    // Expand with false opens this one level: B below A stays collapsed, which the tests of this
    // fixture count on.
    Item("A")->Expand(false);
    Item("F")->Expand(false);
    Item("F")->SetHidden(true);
    tree->filteredVisibility = true;
    // Drops what the setup recorded, so a test starts with an empty record.
    tree->Take();
  }
};

// Positions on both sides of the range give null. Items which have no position, the root and null,
// give -1.
TEST_F(ShownTest, PositionsOutsideTheListAnswerNothing) {
  EXPECT_EQ(items->GetItem(-1), nullptr);
  EXPECT_EQ(items->GetItem(items->GetCount()), nullptr);
  EXPECT_EQ(items->GetItem(items->GetCount() - 1), Item("H"));
  EXPECT_EQ(items->GetAbsIndex(items->Root()), -1);
  EXPECT_EQ(items->GetAbsIndex(nullptr), -1);
  EXPECT_EQ(items->GetVisItem(-1), nullptr);
  // Four items are shown, A, B, E and H, at positions 0 to 3, so 4 is the first one outside.
  EXPECT_EQ(items->GetVisItem(4), nullptr);
  EXPECT_EQ(items->GetVisIndex(nullptr), -1);
  EXPECT_EQ(items->GetVisIndex(items->Root()), -1);
}

// A collapsed parent hides its children from the shown positions, and the filter takes out a
// hidden item with its branch. The position among all items depends on neither, so abs is the same
// in both rounds.
TEST_F(ShownTest, ShownItemsSkipCollapsedAndFilteredBranches) {
  struct Expect {
    const char* item;
    int visFiltered;  // with the filter on
    int visPlain;     // with it off
    int abs;
  };
  // With the filter on, F and G drop out and H moves up from 5 to 3. C and D are at -1 in both
  // rounds, because B is collapsed.
  const Expect table[] = {{"A", 0, 0, 0}, {"B", 1, 1, 1},  {"C", -1, -1, 2}, {"D", -1, -1, 3},
                          {"E", 2, 2, 4}, {"F", -1, 3, 5}, {"G", -1, 4, 6},  {"H", 3, 5, 7}};
  for (bool filtered : {true, false}) {
    tree->filteredVisibility = filtered;
    for (const Expect& e : table) {
      const int vis = filtered ? e.visFiltered : e.visPlain;
      EXPECT_EQ(items->GetVisIndex(Item(e.item)), vis) << e.item << " filtered " << filtered;
      EXPECT_EQ(items->GetAbsIndex(Item(e.item)), e.abs) << e.item;
      // The way back from position to item exists just for shown items; -1 has no item to compare
      // with.
      if (vis >= 0) {
        EXPECT_EQ(items->GetVisItem(vis), Item(e.item)) << vis << " filtered " << filtered;
      }
    }
    // The first position past the end: four items are shown with the filter on, six with it off.
    EXPECT_EQ(items->GetVisItem(filtered ? 4 : 6), nullptr);
  }
}

// ---------------------------------------------------------------- walks

struct WalkLog {
  std::string text;
  // Left empty it equals no item's name, and the walk runs to its end.
  std::string stopAt;
};

// IterateData is the address of the test's WalkLog, and the cast relies on that type. The item is
// written down before the stop is checked, so the item that ends a walk is still in the text.
void Record(TKlTreeItem* Item, int Index, bool& ContinueIterate, void* IterateData, IKlTreeHost*) {
  auto* log = static_cast<WalkLog*>(IterateData);
  if (!log->text.empty()) log->text += ' ';
  log->text += Name(Item) + ":" + std::to_string(Index);
  if (Name(Item) == log->stopAt) ContinueIterate = false;
}

// The values also index the expected texts of the stop test below, so their order must match that
// array.
enum WalkKind { wkIterate, wkIterateFrom, wkIterateBack, wkIterateBackFrom };

struct WalkCase {
  const char* name;
  WalkKind kind;
  bool visibleOnly;
  // Matters together with visibleOnly: when true, the walk also enters collapsed branches, so C
  // and D are reported. Items hidden by the filter stay out either way.
  bool checkCollapsed;
  const char* start;  // for the From walks
  const char* expected;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class WalkTest : public ShownTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, ReportsItemsWithTheirCounters) {
  const WalkCase& c = GetParam();
  WalkLog log;
  // Looked up for all kinds, but passed on by the two From walks alone. The empty string gives a
  // nil start.
  TKlTreeItem* start = *c.start ? Item(c.start) : nullptr;
  switch (c.kind) {
    case wkIterate:
      items->Iterate(c.visibleOnly, c.checkCollapsed, &Record, &log);
      break;
    case wkIterateFrom:
      items->IterateFrom(c.visibleOnly, c.checkCollapsed, &Record, &log, start);
      break;
    case wkIterateBack:
      items->IterateBack(c.visibleOnly, c.checkCollapsed, &Record, &log);
      break;
    case wkIterateBackFrom:
      items->IterateBackFrom(c.visibleOnly, c.checkCollapsed, &Record, &log, start);
      break;
  }
  // The counter is not always the item's position. IterateFrom at D starts with 2, because A and B
  // were entered on the way and C was not, while the full walk gives D 3. The backward walk from D
  // starts with 7, the highest number for eight items, wherever it starts. Over shown items it
  // starts with 3: from C, inside the collapsed B, the first item reported is B as 3.
  EXPECT_EQ(log.text, c.expected);
}

// B is collapsed, F (with G) hidden by the filter.
INSTANTIATE_TEST_SUITE_P(
    Walks, WalkTest,
    ::testing::Values(
        WalkCase{"Iterate_all", wkIterate, false, false, "", "A:0 B:1 C:2 D:3 E:4 F:5 G:6 H:7"},
        WalkCase{"Iterate_all_checkCollapsed", wkIterate, false, true, "",
                 "A:0 B:1 C:2 D:3 E:4 F:5 G:6 H:7"},
        WalkCase{"Iterate_visible", wkIterate, true, false, "", "A:0 B:1 E:2 H:3"},
        WalkCase{"Iterate_visible_checkCollapsed", wkIterate, true, true, "",
                 "A:0 B:1 C:2 D:3 E:4 H:5"},
        // The counter counts the items entered on the way to the start.
        WalkCase{"IterateFrom_all", wkIterateFrom, false, false, "D", "D:2 E:3 F:4 G:5 H:6"},
        WalkCase{"IterateFrom_all_checkCollapsed", wkIterateFrom, false, true, "D",
                 "D:2 E:3 F:4 G:5 H:6"},
        WalkCase{"IterateFrom_visible_checkCollapsed", wkIterateFrom, true, true, "D",
                 "D:2 E:3 H:4"},
        WalkCase{"IterateFrom_top", wkIterateFrom, true, false, "E", "E:1 H:2"},
        WalkCase{"IterateFrom_nil", wkIterateFrom, true, false, "", "A:0 B:1 E:2 H:3"},
        // A start the walk cannot reach: it goes on with the items after it.
        WalkCase{"IterateFrom_insideCollapsed", wkIterateFrom, true, false, "D", "E:2 H:3"},
        WalkCase{"IterateFrom_filtered", wkIterateFrom, true, false, "G", "H:0"},
        WalkCase{"IterateBack_all", wkIterateBack, false, false, "",
                 "H:7 G:6 F:5 E:4 D:3 C:2 B:1 A:0"},
        WalkCase{"IterateBack_all_checkCollapsed", wkIterateBack, false, true, "",
                 "H:7 G:6 F:5 E:4 D:3 C:2 B:1 A:0"},
        WalkCase{"IterateBack_visible", wkIterateBack, true, false, "", "H:3 E:2 B:1 A:0"},
        // Collapsed branches are walked: every one of their items is counted.
        WalkCase{"IterateBack_visible_checkCollapsed", wkIterateBack, true, true, "",
                 "H:5 E:4 D:3 C:2 B:1 A:0"},
        WalkCase{"IterateBackFrom_all", wkIterateBackFrom, false, false, "F",
                 "F:7 E:6 D:5 C:4 B:3 A:2"},
        WalkCase{"IterateBackFrom_nested", wkIterateBackFrom, false, false, "D", "D:7 C:6 B:5 A:4"},
        WalkCase{"IterateBackFrom_insideCollapsed", wkIterateBackFrom, true, false, "C",
                 "B:3 A:2"}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// All four walks must stop at C, in whichever direction they come to it.
TEST_F(ShownTest, ContinueIterateFalseEndsEveryWalk) {
  for (WalkKind kind : {wkIterate, wkIterateFrom, wkIterateBack, wkIterateBackFrom}) {
    // A new log for each walk, so that no text is carried over.
    WalkLog log;
    log.stopAt = "C";
    switch (kind) {
      case wkIterate:
        items->Iterate(false, false, &Record, &log);
        break;
      case wkIterateFrom:
        // Starts with B as 1, since A was entered on the way.
        items->IterateFrom(false, false, &Record, &log, Item("B"));
        break;
      case wkIterateBack:
        items->IterateBack(false, false, &Record, &log);
        break;
      case wkIterateBackFrom:
        items->IterateBackFrom(false, false, &Record, &log, Item("D"));
        break;
    }
    // In the order of WalkKind. All four texts end with C, because Record writes the item before
    // it clears the flag.
    const char* expected[] = {"A:0 B:1 C:2", "B:1 C:2", "H:7 G:6 F:5 E:4 D:3 C:2", "D:7 C:6"};
    EXPECT_EQ(log.text, expected[kind]) << "walk " << kind;
  }
}

// ---------------------------------------------------------------- searching

TEST_F(ShownTest, ApplicationsCallFindsAnItemInACollapsedBranch) {
  // Searches by data instead of text: the item and the search are given the same pointer, and the
  // empty text plays no part. The eighth argument limits the search to shown items, which leaves
  // out D in the collapsed B.
  static char id[] = "record 17";
  TKlTreeItem* d = Item("D");
  TKlTreeItem* g = Item("G");
  d->SetData(id);
  EXPECT_EQ(items->FindItem(nullptr, L"", id, -1, true, true, false, false, true), d);
  // Shown items only: D is not among them.
  EXPECT_EQ(items->FindItem(nullptr, L"", id, -1, true, true, false, true, true), nullptr);
  // The hidden branch is searched too.
  d->SetData(nullptr);
  g->SetData(id);
  EXPECT_EQ(items->FindItem(nullptr, L"", id, -1, true, true, false, false, true), g);
  // Neither item is left with the searched pointer or with null as its data.
  g->SetData(const_cast<char*>("G"));
  d->SetData(const_cast<char*>("D"));
}

// Three items match apart from case, in the order C, E, G, so the result tells where the search
// began and whether case counted.
TEST_F(ShownTest, FindItemByText) {
  Item("C")->SetText(L"Web");
  Item("E")->SetText(L"Web");
  Item("G")->SetText(L"web");
  struct Case {
    const char* start;
    const wchar_t* text;
    bool includeStart;
    bool subItemsOnly;
    bool noCase;
    const char* found;
  };
  // Exact "web" passes over C and E and finds G; without case it stops at C. Starting at C without
  // including it gives E. With subItemsOnly the search stays below the start: B gives C, the leaf
  // D gives nothing, and a nil start gives nothing as well.
  const Case table[] = {
      {"", L"Web", true, false, false, "C"},   {"", L"web", true, false, false, "G"},
      {"", L"web", true, false, true, "C"},    {"", L"WEB", true, false, false, "nil"},
      {"", L"WEB", true, false, true, "C"},    {"C", L"Web", true, false, false, "C"},
      {"C", L"Web", false, false, false, "E"}, {"E", L"Web", false, false, true, "G"},
      {"", L"Web", true, true, false, "nil"},  {"B", L"Web", true, true, false, "C"},
      {"D", L"Web", true, true, false, "nil"}, {"A", L"Web", false, true, false, "C"},
  };
  for (const Case& c : table) {
    TKlTreeItem* found = items->FindItem(*c.start ? Item(c.start) : nullptr, c.text, nullptr, -1,
                                         false, c.includeStart, c.subItemsOnly, false, c.noCase);
    // Name turns a null result into "nil", so the cases that find nothing compare like the others.
    EXPECT_EQ(Name(found), c.found) << "from " << c.start << " include " << c.includeStart
                                    << " sub " << c.subItemsOnly << " nocase " << c.noCase;
  }
}

// The tree column shows the item's own text, and the column texts fill the other sections in
// order. With the tree in section 1, section 0 reads column text 0, section 1 the text "one", and
// section 2 column text 1. Section -1 reads the item's text too.
TEST_F(ShownTest, FindItemReadsTheColumnOfItsSection) {
  tree->mainTreeColumn = 1;
  Item("E")->ColumnText()->Add(L"zero");
  Item("E")->ColumnText()->Add(L"two");
  Item("E")->SetText(L"one");
  auto find = [&](const wchar_t* text, int section) {
    return Name(items->FindItem(nullptr, text, nullptr, section, false, true, false, false, false));
  };
  EXPECT_EQ(find(L"zero", 0), "E");
  EXPECT_EQ(find(L"one", 1), "E");
  EXPECT_EQ(find(L"one", -1), "E");
  EXPECT_EQ(find(L"two", 2), "E");
  EXPECT_EQ(find(L"two", 0), "nil");
  // Section 3 would be column text 2, which no item has. It counts as empty, so the first item
  // asked, A, matches.
  EXPECT_EQ(find(L"", 3), "A") << "a missing column text is empty";
}

// Besides answering, it counts its calls through SearchDetails, which must point to an int.
bool IsLeaf(TKlTreeItem* Item, void* SearchDetails) {
  ++*static_cast<int*>(SearchDetails);
  return Item->GetChildrenCount() == 0;
}

TEST_F(ShownTest, FindItemExAsksTheCompareProc) {
  int asked = 0;
  EXPECT_EQ(items->FindItemEx(nullptr, true, false, false, true, &asked, &IsLeaf), Item("C"));
  // A and B have children and are turned down; C is the third item asked and ends the search.
  EXPECT_EQ(asked, 3);
  // D follows C but is inside the collapsed B as well, so E is the next leaf that is shown.
  EXPECT_EQ(items->FindItemEx(Item("C"), false, false, true, false, &asked, &IsLeaf), Item("E"))
      << "C is not shown: the search goes on after its collapsed parent";
}

}  // namespace
}  // namespace tree_tests
