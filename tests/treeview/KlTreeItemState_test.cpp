// Item states, selection, texts and the plain writers.
#include "RecordingTree.h"

namespace tree_tests {
namespace {

using Log = std::vector<std::string>;

// Numbers with no state behind them must pass without a trace: the state word stays 0 and the tree
// is told nothing. 16 is tried on the reader too, which must answer false.
TEST_F(TreeTest, SetStateChangesOnlyItsOwnStates) {
  BuildThreeLevels();
  TKlTreeItem* a = Item("A");
  for (int n : {0, 2, 7, 9, 15, 16}) {
    a->SetState(n, true);
    EXPECT_EQ(a->StateWord(), 0) << n;
    // Take hands over the recorded calls and empties the record, so a later check sees just what
    // came after the previous Take.
    EXPECT_TRUE(tree->Take().empty()) << n;
  }
  EXPECT_FALSE(a->GetState(16));
  a->SetState(isBold, true);
  EXPECT_EQ(tree->Take(), (Log{"calc width", "change A 1", "redraw 0..200 row 0", "update view"}));
  EXPECT_TRUE(a->GetState(isBold));
  // Setting a state to the value it already has ends early, without a new width, change event or
  // repaint.
  a->SetState(isBold, true);
  EXPECT_TRUE(tree->Take().empty());
  // Cut changes no width; inside a bracket the row waits for its end.
  tree->SetUpdating(true);
  a->SetState(isCut, true);
  tree->SetUpdating(false);
  EXPECT_EQ(tree->Take(), (Log{"change A 1", "redraw 0..200 row 0", "U"}));
  for (int n : {isUnderlined, isItalic, isStrikeOut}) {
    a->SetState(n, true);
    EXPECT_TRUE(a->GetState(n)) << n;
  }
}

// Focus is kept as one pointer in the tree, so the item's state word stays 0. Clearing it on B,
// which does not hold it, must leave A focused. The log has two entries for three calls because
// that one told the tree nothing.
TEST_F(TreeTest, FocusedStateGoesToTheTree) {
  BuildThreeLevels();
  Item("A")->SetState(isFocused, true);
  EXPECT_EQ(Name(tree->focused), "A");
  EXPECT_EQ(Item("A")->StateWord(), 0);
  Item("B")->SetState(isFocused, false);
  EXPECT_EQ(Name(tree->focused), "A");
  Item("A")->SetState(isFocused, false);
  EXPECT_EQ(tree->focused, nullptr);
  EXPECT_EQ(tree->Take(), (Log{"focus A", "focus nil"}));
}

TEST_F(TreeTest, SelectionWithMultiSelect) {
  BuildThreeLevels();
  tree->multiSelect = true;
  TKlTreeItem* b = Item("B");
  b->SetSelected(true);
  EXPECT_TRUE(b->GetSelected());
  EXPECT_TRUE(b->GetState(isSelected));
  EXPECT_EQ(tree->selection->IndexOf(b), 0);
  EXPECT_TRUE(tree->selectionChanged);
  EXPECT_EQ(tree->Take(), (Log{"selected change B", "redraw 0..200 row 1", "update view"}));
  // Selecting twice sends no second change event, but the row is still repainted.
  b->SetSelected(true);
  EXPECT_EQ(tree->Take(), (Log{"redraw 0..200 row 1", "update view"}));
  // Planted by hand so that deselecting B has a pointer to clear; otherwise the null check below
  // would prove nothing.
  tree->viewSelected = b;
  b->SetSelected(false);
  EXPECT_FALSE(b->GetSelected());
  EXPECT_FALSE(b->GetState(isSelected));
  EXPECT_EQ(tree->selection->Count(), 0);
  EXPECT_EQ(tree->viewSelected, nullptr);
  EXPECT_EQ(tree->Take(), (Log{"selected change B", "redraw 0..200 row 1", "update view"}));
}

// With multi-select off the writer changes no selection, yet it still repaints the row and updates
// the view.
TEST_F(TreeTest, SelectionWithoutMultiSelectOnlyRefreshes) {
  BuildThreeLevels();
  Item("B")->SetSelected(true);
  EXPECT_FALSE(Item("B")->GetSelected());
  EXPECT_EQ(tree->Take(), (Log{"redraw 0..200 row 1", "update view"}));
}

// B and E are both children of A, so they share a level and can be selected together. A is one
// level up and is refused while B is selected.
TEST_F(TreeTest, KeepSelectionWithinLevelRefusesAnotherLevel) {
  BuildThreeLevels();
  tree->multiSelect = true;
  tree->keepSelectionWithinLevel = true;
  Item("B")->SetSelected(true);
  tree->Take();
  // Selecting B has set this flag. It is reset by hand so that the refused call on A would be
  // noticed if it set it again.
  tree->selectionChanged = false;
  Item("A")->SetSelected(true);
  EXPECT_FALSE(Item("A")->GetSelected());
  EXPECT_FALSE(tree->selectionChanged);
  EXPECT_TRUE(tree->Take().empty()) << "no repaint either";
  Item("E")->SetSelected(true);
  EXPECT_TRUE(Item("E")->GetSelected());
  EXPECT_EQ(tree->selection->Count(), 2);
}

TEST_F(TreeTest, FreeingASelectedItemLeavesTheSelection) {
  tree->multiSelect = true;
  TKlTreeItems* own = items;
  TKlTreeItem* a = Add(nullptr, "A");
  a->SetSelected(true);
  // The whole collection goes; the selection list must not keep a freed item.
  own->Free();
  // Both the fixture and the tree need the new collection, since the fixture's pointer still names
  // the freed one.
  items = Create<TKlTreeItems>(tree.get());
  tree->items = items;
  tree->SetUpdating(false);  // the freed collection's bracket
  EXPECT_EQ(tree->selection->Count(), 0);
}

TEST_F(TreeTest, SetTextNotifiesAndMarks) {
  BuildThreeLevels();
  TKlTreeItem* a = Item("A");
  a->SetText(L"alpha");
  EXPECT_EQ(a->GetText(), L"alpha");
  EXPECT_EQ(tree->Take(), (Log{"change A 0", "calc width", "autosize pending",
                               "redraw 0..200 row 0", "update view"}));
  // Also an unchanged text notifies.
  tree->showColumns = true;
  a->SetText(L"alpha");
  // With columns shown, the column of the tree is autosized at once, where the case above asks for
  // a later autosize and a new width.
  EXPECT_EQ(tree->Take(), (Log{"change A 0", "autosize 0", "redraw 0..200 row 0", "update view"}));
  // Sorted on adding: outside a bracket the siblings are sorted at once,
  // between the sort events; inside one the sort is asked for.
  tree->showColumns = false;
  tree->sortMode = smAdd;
  // Item and Flat go by the names given when the tree was built, not by the text: D is still found
  // as "D" after its text became "a".
  Item("D")->SetText(L"a");
  Item("C")->SetText(L"c");
  Log log = tree->Take();
  EXPECT_EQ(Only(log, "sort"), (Log{"sort begin", "sort end", "sort begin", "sort end"}));
  EXPECT_EQ(Flat(), "A B D C E F G H");
  EXPECT_EQ(std::find(log.begin(), log.end(), "calc width"), log.end())
      << "C is inside a collapsed branch";
  items->BeginUpdate();
  // By text D ("d") now belongs after C ("c"), but the bracket turns the sort into a request. The
  // order therefore stays D, C in the check below.
  Item("D")->SetText(L"d");
  items->EndUpdate();
  EXPECT_EQ(Only(tree->Take(), "sort"), (Log{"sort pending"}));
  EXPECT_EQ(Flat(), "A B D C E F G H");
  EXPECT_EQ(tree->updateCount, 0);
  EXPECT_EQ(tree->sortLock, 0);
}

TEST_F(TreeTest, ColumnTextChangeMarks) {
  BuildThreeLevels();
  TKlTreeItem* a = Item("A");
  // The column texts are changed through their own list, without a writer of the item, so the list
  // itself has to report to its item.
  a->ColumnText()->Add(L"one");
  EXPECT_EQ(tree->Take(), (Log{"autosize pending", "redraw 0..200 row 0", "update view"}));
  tree->showColumns = true;
  tree->sortMode = smAddClick;
  tree->sortSection = 1;
  tree->sectionCount = 2;
  a->ColumnText()->Add(L"two");
  Log log = tree->Take();
  // Sorted at once by the first column text: A's "one" after the empty ones.
  EXPECT_EQ(log.front(), "sort begin");
  EXPECT_EQ(Only(log, "sort"), (Log{"sort begin", "sort end"}));
  // The sort is among siblings. F and H have no column text and come before A with "one"; G moves
  // along with its parent F, and A's branch keeps its inner order.
  EXPECT_EQ(Flat(), "F G H A B C D E");
  EXPECT_NE(std::find(log.begin(), log.end(), "autosize all"), log.end());
  // A sort section beyond the header sorts nothing.
  tree->sortSection = 2;
  a->ColumnText()->Add(L"three");
  log = tree->Take();
  EXPECT_EQ(std::find(log.begin(), log.end(), "sort pending"), log.end());
}

// While an item takes its parent's colours, its own row colour is stored but cannot be seen, so a
// repaint would be wasted. Once ParentColors is off, a changed value repaints the row and an equal
// one does nothing.
TEST_F(TreeTest, RowBkColorRepaintsOnlyAnItemWithItsOwnColours) {
  BuildThreeLevels();
  TKlTreeItem* a = Item("A");
  a->SetRowBkColor(clRed);
  EXPECT_EQ(a->RowBkColor(), clRed);
  EXPECT_TRUE(tree->Take().empty());
  a->SetParentColors(false);
  tree->Take();
  a->SetRowBkColor(clNone);
  EXPECT_EQ(tree->Take(), (Log{"redraw 0..200 row 0"}));
  a->SetRowBkColor(clNone);
  EXPECT_TRUE(tree->Take().empty());
}

// The check for a row on screen stops the redraw, not the view update: UpdateItem still asks for
// the latter in both cases here.
TEST_F(TreeTest, RedrawSkipsRowsOffScreenAndDeletedItems) {
  BuildThreeLevels();
  tree->onScreen = false;
  Item("A")->RedrawItem(true);
  EXPECT_TRUE(tree->Take().empty());
  Item("A")->UpdateItem();
  EXPECT_EQ(tree->Take(), (Log{"update view"}));
  // A hidden item under the filter asks for no row.
  tree->onScreen = true;
  tree->filteredVisibility = true;
  Item("A")->SetHidden(true);
  tree->Take();
  Item("A")->UpdateItem();
  EXPECT_EQ(tree->Take(), (Log{"update view"}));
}

TEST_F(TreeTest, HiddenAndOwnerHeightWritersKeepTheTreeRight) {
  BuildThreeLevels();
  TKlTreeItem* a = Item("A");
  // The hidden count follows the flag even while the filter is off. The filter decides how much
  // the tree has to redo, which is why the same writer logs more entries further down.
  a->SetHidden(true);
  EXPECT_EQ(tree->hiddenCount, 1);
  EXPECT_EQ(tree->Take(), (Log{"C", "U"}));
  tree->filteredVisibility = true;
  a->SetHidden(false);
  EXPECT_EQ(tree->hiddenCount, 0);
  EXPECT_EQ(tree->Take(), (Log{"C", "H", "A", "W", "U"}));
  a->SetHidden(false);
  EXPECT_TRUE(tree->Take().empty());
  a->SetOwnerHeight(false);
  EXPECT_EQ(tree->Take(), (Log{"H", "R", "U"}));
  EXPECT_EQ(tree->updateCount, 0);
}

}  // namespace
}  // namespace tree_tests

namespace tree_tests {
namespace {

// Reports its own destruction through a flag of the caller. The flag must outlive the object,
// because the destructor writes to it.
class TCountedData : public TInterfacedObject {
  KL_CLASS(TCountedData, TInterfacedObject)
 public:
  explicit TCountedData(bool* Freed) : freed_(Freed) {}
  ~TCountedData() override { *freed_ = true; }

 private:
  bool* freed_;
};

TEST_F(TreeTest, DataInterfaceIsReleasedWithTheItem) {
  bool freed = false;
  TKlTreeItem* a = Add(nullptr, "A");
  // The temporary IntfPtr is gone at the end of this statement. If the item took no reference of
  // its own, the object would be destroyed here and the next check would fail.
  a->SetDataInterface(IntfPtr<IInterface>(Create<TCountedData>(&freed)));
  EXPECT_FALSE(freed) << "the item holds a counted reference";
  // Checked when compiling: both readers must return something of pointer size. Nothing is called,
  // as sizeof does not evaluate its operand.
  static_assert(sizeof(a->Data()) == sizeof(void*) && sizeof(a->UserObject()) == sizeof(void*));
  items->Free();
  items = Create<TKlTreeItems>(tree.get());
  tree->items = items;
  tree->SetUpdating(false);
  EXPECT_TRUE(freed);
}

}  // namespace
}  // namespace tree_tests

namespace tree_tests {
namespace {

TEST_F(TreeTest, ImageIndexWritersResizeAndRefresh) {
  BuildThreeLevels();
  TKlTreeItem* a = Item("A");
  a->SetImageIndex(3);
  EXPECT_EQ(a->ImageIndex(), 3);
  EXPECT_EQ(tree->Take(), (Log{"autosize pending", "W", "redraw 0..200 row 0", "U"}));
  a->SetImageIndex(3);
  EXPECT_TRUE(tree->Take().empty());
  a->SetStateImageIndex(4);
  EXPECT_EQ(tree->Take(),
            (Log{"autosize pending", "calc width", "redraw 0..200 row 0", "update view"}));
  tree->showColumns = true;
  // With columns shown, "autosize 0" replaces both the pending autosize and the width entry of the
  // first case.
  a->SetImageIndex(5);
  EXPECT_EQ(tree->Take(), (Log{"autosize 0", "redraw 0..200 row 0", "U"}));
  // Without images shown only the value changes.
  tree->showImages = false;
  a->SetImageIndex(6);
  a->SetStateImageIndex(7);
  EXPECT_EQ(a->ImageIndex(), 6);
  EXPECT_EQ(a->StateImageIndex(), 7);
  EXPECT_TRUE(tree->Take().empty());
}

}  // namespace
}  // namespace tree_tests
