/*
 * Builds a tree on a recording host and checks that the flat list of all items equals a pre-order
 * walk through the child links. SetUp creates the host before the collection that needs it, and
 * hooks the end of the outermost update bracket to run that check. Add and Insert check again
 * after naming their item, and TearDown checks once more before it drops the handlers and frees
 * the tree.
 */
#include "RecordingTree.h"

namespace tree_tests {

std::string Name(TKlTreeItem* Item) {
  if (!Item) return "nil";
  if (Item->IsRoot()) return "root";
  return Item->Data() ? static_cast<const char*>(Item->Data()) : "?";
}

TRecordingTree::TRecordingTree()
    : font(Create<TFont>()), allItems(Create<TKlList>()), selection(Create<TKlList>()) {}

TRecordingTree::~TRecordingTree() {
  // Raised first, so that brackets closed while the items are freed no longer run onBracketEnd.
  // The collection goes before the lists and the font, which the host still hands out to it.
  destroying = true;
  FreeObj(items);
  selection->Free();
  allItems->Free();
  font->Free();
}

int TRecordingTree::VisibleCount() {
  int count = 0;
  for (int j = 0; j < allItems->Count(); ++j) {
    auto* item = static_cast<TKlTreeItem*>(allItems->FastGet(j));
    bool shown = !(filteredVisibility && item->Hidden());
    // One collapsed ancestor is enough to hide an item: with A expanded and B collapsed in A (B
    // (C)), A and B count and C does not.
    for (TKlTreeItem* p = item->GetParent(); p && shown; p = p->GetParent())
      shown = p->GetExpanded() && !(filteredVisibility && p->Hidden());
    if (shown) ++count;
  }
  return count;
}

void TreeTest::SetUp() {
  tree = std::make_unique<TRecordingTree>();
  items = Create<TKlTreeItems>(tree.get());
  tree->items = items;
  // Every bracketed operation ends with the list of all items checked.
  tree->onBracketEnd = [this] {
    // Skipped while a test has another collection in the tree, since the check reads the fixture's
    // own.
    if (tree->items == items) CheckFlatList();
  };
}

void TreeTest::TearDown() {
  CheckFlatList();
  tree->onBracketEnd = nullptr;
  // Handlers may hold a test's locals; the tree outlives them.
  tree->onDeletion = nullptr;
  tree->onItemSave = tree->onItemLoad = nullptr;
  tree->onCellStyleSave = tree->onCellStyleLoad = nullptr;
  tree->onCompareItems = nullptr;
  tree->onVirtualText = nullptr;
  tree->onVirtualValue = nullptr;
  EXPECT_EQ(tree->updateCount, 0) << "bracket left open";
  EXPECT_EQ(tree->sortLock, 0) << "sort lock left raised";
  EXPECT_EQ(tree->eventSuppression, 0) << "event suppression left on";
  tree.reset();
}

namespace {
// Item names outlive every test: one static text per letter or word used.
const char* Intern(const char* Name) {
  // Set nodes stay put as others are inserted, so the returned pointers remain valid; a repeated
  // name gets the same pointer.
  static std::set<std::string> names;
  return names.insert(Name).first->c_str();
}
}  // namespace

TKlTreeItem* TreeTest::Add(TKlTreeItem* Parent, const char* Name) {
  TKlTreeItem* item = items->AddItem(Parent);
  item->SetData(const_cast<char*>(Intern(Name)));
  CheckFlatList();
  return item;
}

TKlTreeItem* TreeTest::Insert(int Index, TKlTreeItem* Parent, const char* Name) {
  TKlTreeItem* item = items->InsertItem(Index, Parent);
  item->SetData(const_cast<char*>(Intern(Name)));
  CheckFlatList();
  return item;
}

TKlTreeItem* TreeTest::Item(const std::string& Name) {
  // With duplicate names the first in flat order wins.
  for (int i = 0; i < items->GetCount(); ++i)
    if (tree_tests::Name(items->GetItem(i)) == Name) return items->GetItem(i);
  ADD_FAILURE() << "no item " << Name;
  return nullptr;
}

std::string FlatOf(TKlTreeItems* items) {
  std::string s;
  for (int i = 0; i < items->GetCount(); ++i) {
    if (i) s += ' ';
    s += Name(items->GetItem(i));
  }
  return s;
}

namespace {
void Walk(TKlTreeItem* Item, std::vector<TKlTreeItem*>& Out) {
  for (int i = 0; i < Item->GetChildrenCount(); ++i) {
    TKlTreeItem* child = Item->GetChildren(i);
    EXPECT_EQ(child->RealParent(), Item) << "parent link of " << Name(child);
    EXPECT_EQ(child->Root(), Item->Root()) << "root link of " << Name(child);
    // The child goes in before its own children, which makes the order pre-order; the starting
    // item itself is left out.
    Out.push_back(child);
    Walk(child, Out);
  }
}
}  // namespace

void CheckFlatListOf(TKlTreeItems* items) {
  std::vector<TKlTreeItem*> walk;
  Walk(items->Root(), walk);
  // Equal sizes come first because the loop below uses one index for both lists.
  ASSERT_EQ(static_cast<int>(walk.size()), items->GetCount()) << "flat list: " << FlatOf(items);
  for (std::size_t i = 0; i < walk.size(); ++i)
    ASSERT_EQ(walk[i], items->GetItem(static_cast<int>(i)))
        << "flat list position " << i << " is " << Name(items->GetItem(static_cast<int>(i)))
        << ", the walk has " << Name(walk[i]);
  for (TKlTreeItem* item : walk) {
    if (item->GetChildrenCount() == 0) {
      EXPECT_EQ(item->GetFirstChild(), nullptr);
    }
  }
}

std::string TreeTest::Flat() { return FlatOf(items); }

void TreeTest::CheckFlatList() { CheckFlatListOf(items); }

void TreeTest::BuildThreeLevels() {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(a, "B");
  Add(b, "C");
  Add(b, "D");
  Add(a, "E");
  TKlTreeItem* f = Add(nullptr, "F");
  Add(f, "G");
  Add(nullptr, "H");
  // Drops the entries logged while building, so a test's next Take returns only its own.
  tree->Take();
}

}  // namespace tree_tests
