// Making items and placing them in the tree.
#include "RecordingTree.h"

namespace tree_tests {
namespace {

TEST_F(TreeTest, NewItemHasTheDefaultsOfItsClass) {
  TKlTreeItem* a = Add(nullptr, "A");
  EXPECT_EQ(a->FlagWord(), 1214339u);
  EXPECT_EQ(a->ImageIndex(), -1);
  EXPECT_EQ(a->StateImageIndex(), -1);
  EXPECT_EQ(a->ImageIndex2(), -1);
  EXPECT_EQ(a->StateImageIndex2(), -1);
  EXPECT_EQ(a->CheckBoxState(), cbUnchecked);
  EXPECT_EQ(a->CheckBoxType(), cbtCheckBox);
  EXPECT_FALSE(a->ShowCheckBox());
  EXPECT_EQ(a->StateWord(), 0);
  // The line height is set after the item was made, yet GetHeight returns it: a stored Height of 0
  // means the tree's value is read on each call.
  tree->lineHeight = 23;
  EXPECT_EQ(a->GetHeight(), 23);
  EXPECT_EQ(a->Height(), 0);
  EXPECT_EQ(a->GetLevel(), 0);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(a->GetAbsIndex(), 0);
  EXPECT_EQ(items->GetAbsIndex(a), 0);
  ASSERT_NE(a->StaticData(), nullptr);
  EXPECT_NE(a->ColumnText(), nullptr);
  EXPECT_NE(a->GetMainStyle(), nullptr);
  EXPECT_EQ(a->Owner(), tree.get());
  EXPECT_EQ(a->OwnerItems(), items);
}

// Level -1 for the root puts its children at level 0. The root is not in the list of all items,
// hence its absolute index -1 and a count of 0.
TEST_F(TreeTest, HiddenRootStandsAboveTheTopLevel) {
  TKlTreeItem* root = items->Root();
  EXPECT_EQ(root->GetLevel(), -1);
  EXPECT_EQ(root->GetAbsIndex(), -1);
  EXPECT_EQ(items->GetAbsIndex(root), -1);
  EXPECT_EQ(root->GetIndex(), -1);
  EXPECT_EQ(root->RealParent(), nullptr);
  EXPECT_EQ(root->Root(), root);
  // Expanded is the only state bit set, whereas a new ordinary item starts with none.
  EXPECT_EQ(root->StateWord(), 1u << isExpanded);
  EXPECT_NE(root->StaticData(), nullptr);
  EXPECT_EQ(items->GetCount(), 0);
  // An index outside the list gives nil and does not raise, unlike InsertItem with a bad index.
  EXPECT_EQ(items->GetItem(0), nullptr);
  EXPECT_EQ(items->GetItem(-1), nullptr);
  EXPECT_EQ(items->GetAbsIndex(nullptr), -1);
}

TEST_F(TreeTest, RootKeepsStaticDataInVirtualMode) {
  TRecordingTree virtualTree;
  // The level is set before the collection exists, so the root is already created in virtual mode
  // and must still get its static data.
  virtualTree.virtualityLevel = vlTextAndStyles;
  TKlTreeItems* virtualItems = Create<TKlTreeItems>(&virtualTree);
  virtualTree.items = virtualItems;
  EXPECT_NE(virtualItems->Root()->StaticData(), nullptr);
  TKlTreeItem* a = virtualItems->AddItem(nullptr);
  EXPECT_EQ(a->StaticData(), nullptr);
  EXPECT_EQ(a->GetText(), L"virtual");
  EXPECT_EQ(a->AddStyle(), nullptr);
  EXPECT_EQ(a->GetStylesCount(), 0);
  EXPECT_EQ(a->GetMainStyle(), nullptr);
  // Without static data there is nowhere to keep the text, so the assignment has no effect and
  // GetText goes on returning the tree's answer.
  a->SetText(L"x");
  EXPECT_EQ(a->GetText(), L"virtual");
  EXPECT_EQ(a->ColumnText(), nullptr);
}

// A placement: where the new item goes and the list of all items after it,
// starting from   A (B (C, D), E), F (G), H
struct Placement {
  const char* what;
  const char* parent;  // "" for nil
  int index;           // -1: AddItem, else InsertItem at index
  const char* flat;
};
// GoogleTest finds this function by its name and prints the description in failure messages
// instead of the struct's raw bytes.
void PrintTo(const Placement& c, std::ostream* os) { *os << c.what; }

// Joins the tree fixture with GetParam, which TEST_P needs.
class PlacementTest : public TreeTest, public ::testing::WithParamInterface<Placement> {};

// A new item must land behind the whole block of its previous sibling, not just behind that
// sibling. At index 1 under A it follows B and B's children C and D, giving A B C D X E.
TEST_P(PlacementTest, KeepsTheListOfAllItemsInDisplayOrder) {
  BuildThreeLevels();
  const Placement& p = GetParam();
  TKlTreeItem* parent = *p.parent ? Item(p.parent) : nullptr;
  TKlTreeItem* x = p.index < 0 ? Add(parent, "X") : Insert(p.index, parent, "X");
  EXPECT_EQ(Flat(), p.flat);
  EXPECT_EQ(x->GetParent(), parent);
  EXPECT_EQ(x->GetLevel(), parent ? parent->GetLevel() + 1 : 0);
  // Rows with -1 use AddItem and name no index, so there is nothing to compare.
  if (p.index >= 0) {
    EXPECT_EQ(x->GetIndex(), p.index);
  }
  EXPECT_EQ(tree->updateCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, PlacementTest,
    ::testing::Values(
        Placement{"AddItem nil", "", -1, "A B C D E F G H X"},
        Placement{"AddItem on a leaf", "C", -1, "A B C X D E F G H"},
        Placement{"AddItem on a leaf at the end", "H", -1, "A B C D E F G H X"},
        Placement{"AddItem on a parent with a block", "A", -1, "A B C D E X F G H"},
        Placement{"AddItem on a parent ending the list", "F", -1, "A B C D E F G X H"},
        Placement{"InsertItem root at 0", "", 0, "X A B C D E F G H"},
        Placement{"InsertItem root in the middle", "", 1, "A B C D E X F G H"},
        Placement{"InsertItem root at the child count", "", 3, "A B C D E F G H X"},
        Placement{"InsertItem item at 0", "A", 0, "A X B C D E F G H"},
        Placement{"InsertItem item in the middle", "A", 1, "A B C D X E F G H"},
        Placement{"InsertItem item at the child count", "A", 2, "A B C D E X F G H"},
        Placement{"InsertItem child count, block to the end", "F", 1, "A B C D E F G X H"},
        Placement{"InsertItem leaf at 0", "E", 0, "A B C D E X F G H"}),
    [](const ::testing::TestParamInfo<Placement>& info) {
      // GoogleTest does not accept spaces or commas in test names, so only letters and digits are
      // kept: "AddItem on a leaf" becomes AddItemonaleaf. Descriptions must still differ after
      // that, or the names collide.
      std::string s;
      for (const char* c = info.param.what; *c; ++c)
        if (isalnum(static_cast<unsigned char>(*c))) s += *c;
      return s;
    });

// The list grows as A, then A B, then A B C, and D at index 0 goes in front of them all. B's
// absolute index therefore has to move from 1 to 2 although B itself was not touched.
TEST_F(TreeTest, FirstItemsPlacedInAnEmptyTree) {
  TKlTreeItem* a = Insert(0, nullptr, "A");
  TKlTreeItem* b = Insert(0, a, "B");
  Insert(1, a, "C");
  Insert(0, nullptr, "D");
  EXPECT_EQ(Flat(), "D A B C");
  EXPECT_EQ(b->GetAbsIndex(), 2);
}

// Valid indexes run from 0 to the child count inclusive. A has two children, so 3 is refused; the
// leaf C has none, so 1 is refused.
TEST_F(TreeTest, InsertBeyondTheChildCountChangesNothing) {
  BuildThreeLevels();
  for (const char* parent : {"", "A", "C"}) {
    TKlTreeItem* p = *parent ? Item(parent) : nullptr;
    const int count = p ? p->GetChildrenCount() : items->Root()->GetChildrenCount();
    // For InsertItem -1 is an error and does not mean append; only the Placement table uses it as
    // a marker for AddItem.
    for (int index : {count + 1, -1}) {
      // Caught by hand and not with EXPECT_THROW, because the message is checked as well.
      try {
        items->InsertItem(index, p);
        ADD_FAILURE() << "no error for index " << index << " under " << parent;
      } catch (const EKlTreeError& e) {
        EXPECT_EQ(e.Message(), "KlTree item index out of bounds.");
      }
      EXPECT_EQ(Flat(), "A B C D E F G H");
      EXPECT_EQ(tree->updateCount, 0);
      EXPECT_TRUE(tree->Take().empty()) << "marks set by a refused insert";
    }
  }
  // A leaf stays a leaf: no empty children list is left behind.
  EXPECT_EQ(Item("C")->GetFirstChild(), nullptr);
  EXPECT_EQ(Item("C")->GetChildrenCount(), 0);
}

TEST_F(TreeTest, InsertChildChecksItsIndexBeforeAnyChange) {
  BuildThreeLevels();
  // The item is created but not placed, so it stays the test's own through both refused inserts
  // and has to be freed at the end.
  TKlTreeItem* orphan = items->CreateItem(tree.get());
  EXPECT_THROW(Item("C")->InsertChild(1, orphan), EKlTreeError);
  EXPECT_THROW(Item("A")->InsertChild(3, orphan), EKlTreeError);
  EXPECT_EQ(Item("C")->GetFirstChild(), nullptr) << "no empty children list left behind";
  EXPECT_EQ(Item("A")->GetChildrenCount(), 2);
  EXPECT_EQ(Flat(), "A B C D E F G H");
  orphan->Free();
}

TEST_F(TreeTest, PlacingMarksTheTree) {
  BuildThreeLevels();
  Add(nullptr, "X");
  // The comparison is exact, so a change in the order or number of marks fails here. The second
  // Add, under the collapsed A, lacks "H" and "C".
  EXPECT_EQ(tree->Take(), (std::vector<std::string>{"U", "H", "C", "U", "R"}));
  // Under a collapsed parent the shown rows stay as they are.
  Add(Item("A"), "Y");
  EXPECT_EQ(tree->Take(), (std::vector<std::string>{"U", "U", "R"}));
}

// An item class of the tree's own, made through the class reference.
class TTaggedItem : public TKlTreeItem {
  // Supplies the class reference that CreateWithClass receives and that Is<> tests against.
  KL_CLASS(TTaggedItem, TKlTreeItem)
 public:
  // The tag shows that this constructor ran, and not merely that the object reports the right
  // class.
  explicit TTaggedItem(IKlTreeHost* AOwner) : TKlTreeItem(AOwner) { SetTag(77); }
};

TEST_F(TreeTest, CollectionMakesItemsOfItsItemClass) {
  TRecordingTree taggedTree;
  TKlTreeItems* tagged = TKlTreeItems::CreateWithClass(&taggedTree, &TTaggedItem::StaticClass());
  taggedTree.items = tagged;
  // The hidden root comes from the item class too, not just the items added later.
  EXPECT_TRUE(Is<TTaggedItem>(tagged->Root()));
  TKlTreeItem* a = tagged->AddItem(nullptr);
  EXPECT_TRUE(Is<TTaggedItem>(a));
  EXPECT_EQ(a->Tag(), 77);
}

}  // namespace
}  // namespace tree_tests

namespace tree_tests {
namespace {

TEST(TreeStrings, ComeFromTheTreesStringTableAndCanBeReplaced) {
  EXPECT_EQ(LoadResString(&SKlTreeItemIndexError), "KlTree item index out of bounds.");
  EXPECT_EQ(LoadResString(&SKlTreeItemNotSpecified), "KlTree item not specified");
  ResStringsInitialize();
  // The replacement is in place before the error is raised, and the exception's message shows that
  // the text is looked up at that moment.
  SetResStringReplacement(&SKlTreeItemIndexError, "Index outside the children");
  TRecordingTree tree;
  tree.items = Create<TKlTreeItems>(&tree);
  try {
    // The tree is empty, so index 1 is already beyond the child count of 0.
    tree.items->InsertItem(1, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EKlTreeError& e) {
    EXPECT_EQ(e.Message(), "Index outside the children");
  }
  // Replacements are global to the program, so this one is removed before finalizing; otherwise
  // other tests that compare the default message could see it.
  RemoveResStringReplacement(&SKlTreeItemIndexError);
  ResStringsFinalize();
}

}  // namespace
}  // namespace tree_tests
