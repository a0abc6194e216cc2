// Copying items: an item's Assign from a branch of another collection, from
// an item of its own branch, and the collection's Assign of a whole tree.
#include <algorithm>

#include "RecordingTree.h"

namespace tree_tests {
namespace {

using CopyLog = std::vector<std::string>;

// The events an item copy must not fire.
bool IsItemEvent(const std::string& S) {
  for (const char* prefix :
       {"change", "selected change", "deletion", "expand", "collapse", "focus"})
    if (S.rfind(prefix, 0) == 0) return true;
  return false;
}

// A second tree with a source branch:
//   S "source" (S1 "one" (S11 "eleven"), S2 "two")
class AssignTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    other = std::make_unique<TRecordingTree>();
    otherItems = Create<TKlTreeItems>(other.get());
    other->items = otherItems;
    other->multiSelect = true;
    s = AddTo(nullptr, "S", L"source");
    s1 = AddTo(s, "S1", L"one");
    AddTo(s1, "S11", L"eleven");
    s2 = AddTo(s, "S2", L"two");
    s->SetHint(L"a hint");
    s->ColumnText()->Add(L"c1");
    s->ColumnText()->Add(L"c2");
    s->SetColor(clRed);
    s->SetBkColor(clBlue);
    s->SetRowBkColor(clGreen);
    s->SetState(isBold, true);
    s->SetExpanded(true);
    s->SetSelected(true);
    s->SetShowCheckBox(true);
    s->SetCheckBoxType(cbtThreeState);
    s->SetCheckBoxState(cbGrayed);
    s->SetImageIndex(3);
    s->SetStateImageIndex(4);
    s->SetImageIndex2(5);
    s->SetStateImageIndex2(6);
    s->SetBorderStyle(2);
    s->SetIndentAdjust(7);
    s->SetStrikedLineColor(clYellow);
    s->SetHeight(30);
    s->SetTag(42);
    s->SetUseStyles(true);
    s->GetMainStyle()->CellColor = clAqua;
    s->AddStyle()->TextColor = clMaroon;
    s->AddStyle()->FontName = "Arial";
    s1->SetHidden(true);
    s2->SetSelected(true);
    other->Take();
  }
  void TearDown() override {
    CheckFlatListOf(otherItems);
    other.reset();
    TreeTest::TearDown();
  }
  TKlTreeItem* AddTo(TKlTreeItem* Parent, const char* Name, const wchar_t* Text) {
    TKlTreeItem* item = otherItems->AddItem(Parent);
    item->SetData(const_cast<char*>(Name));
    item->SetText(Text);
    return item;
  }

  std::unique_ptr<TRecordingTree> other;
  TKlTreeItems* otherItems = nullptr;
  TKlTreeItem* s = nullptr;
  TKlTreeItem* s1 = nullptr;
  TKlTreeItem* s2 = nullptr;
};

TEST_F(AssignTest, CopiesABranchOfAnotherCollectionIntoNewItems) {
  tree->multiSelect = true;
  TKlTreeItem* x = Add(nullptr, "X");
  Add(nullptr, "Y");
  tree->Take();
  x->Assign(s);
  EXPECT_EQ(Flat(), "S S1 S11 S2 Y");
  EXPECT_EQ(x->GetText(), L"source");
  EXPECT_EQ(x->GetHint(), L"a hint");
  ASSERT_EQ(x->ColumnText()->GetCount(), 2);
  EXPECT_EQ(x->ColumnText()->Get(1), L"c2");
  EXPECT_EQ(x->Color(), clRed);
  EXPECT_EQ(x->BkColor(), clBlue);
  EXPECT_EQ(x->RowBkColor(), clGreen);
  EXPECT_TRUE(x->GetState(isBold));
  EXPECT_TRUE(x->GetExpanded());
  EXPECT_TRUE(x->ShowCheckBox());
  EXPECT_EQ(x->CheckBoxType(), cbtThreeState);
  EXPECT_EQ(x->CheckBoxState(), cbGrayed);
  EXPECT_EQ(x->ImageIndex(), 3);
  EXPECT_EQ(x->StateImageIndex(), 4);
  EXPECT_EQ(x->ImageIndex2(), 5);
  EXPECT_EQ(x->StateImageIndex2(), 6);
  EXPECT_EQ(x->BorderStyle(), 2);
  EXPECT_EQ(x->IndentAdjust(), 7);
  EXPECT_EQ(x->StrikedLineColor(), clYellow);
  EXPECT_EQ(x->Height(), 30);
  EXPECT_EQ(x->Tag(), 42);
  EXPECT_TRUE(x->UseStyles());
  EXPECT_EQ(x->GetMainStyle()->CellColor, clAqua);
  ASSERT_EQ(x->GetStylesCount(), 2);
  EXPECT_EQ(x->GetStyles(0)->TextColor, clMaroon);
  EXPECT_EQ(x->GetStyles(1)->FontName, "Arial");
  EXPECT_NE(x->GetStyles(0), s->GetStyles(0));
  EXPECT_EQ(x->GetStyles(0)->OwnerItem, x);
  // The branch: new items of this collection with the source's values.
  ASSERT_EQ(x->GetChildrenCount(), 2);
  TKlTreeItem* c1 = x->GetChildren(0);
  EXPECT_NE(c1, s1);
  EXPECT_EQ(c1->GetText(), L"one");
  EXPECT_EQ(c1->Data(), s1->Data());
  EXPECT_EQ(c1->OwnerItems(), items);
  EXPECT_EQ(c1->Owner(), tree.get());
  EXPECT_EQ(c1->GetChildren(0)->GetText(), L"eleven");
  EXPECT_EQ(x->GetChildren(1)->GetText(), L"two");
  // Nothing focused or selected, and no item event.
  for (int i = 0; i < items->GetCount(); ++i) {
    EXPECT_FALSE(items->GetItem(i)->GetSelected());
    EXPECT_FALSE(items->GetItem(i)->GetState(isSelected));
    EXPECT_FALSE(items->GetItem(i)->GetState(isFocused));
  }
  EXPECT_EQ(tree->selection->Count(), 0);
  EXPECT_EQ(tree->focused, nullptr);
  const CopyLog log = tree->Take();
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), IsItemEvent));
  for (const char* mark : {"U", "C", "H", "A"})
    EXPECT_NE(std::find(log.begin(), log.end(), mark), log.end()) << mark;
  // The source is untouched.
  EXPECT_EQ(FlatOf(otherItems), "S S1 S11 S2");
  EXPECT_TRUE(s->GetSelected());
}

TEST_F(AssignTest, ReplacesTheOldChildrenAndKeepsTheTreesCountsRight) {
  tree->adjustMultilineHeight = true;
  other->adjustMultilineHeight = true;
  s2->SetMultiline(true);
  TKlTreeItem* x = Add(nullptr, "X");
  TKlTreeItem* old = Add(x, "old");
  old->SetHidden(true);
  ASSERT_EQ(tree->hiddenCount, 1);
  tree->Take();
  x->Assign(s);
  EXPECT_EQ(Only(tree->Take(), "deletion"), (CopyLog{"deletion old"}));
  EXPECT_EQ(Flat(), "S S1 S11 S2");
  // S1 came hidden, S2 multiline: the tree counts them.
  EXPECT_EQ(tree->hiddenCount, 1);
  EXPECT_EQ(tree->multilineCount, 1);
  items->DeleteItem(x);
  EXPECT_EQ(tree->hiddenCount, 0);
  EXPECT_EQ(tree->multilineCount, 0);
}

TEST_F(AssignTest, ReadsOtherSourcesAsTheFrameworkDoes) {
  TKlTreeItem* x = Add(nullptr, "X");
  EXPECT_THROW(x->Assign(otherItems), EConvertError);
  EXPECT_THROW(x->Assign(nullptr), EConvertError);
  x->Assign(x);  // itself: nothing to copy
  EXPECT_EQ(Flat(), "X");
}

TEST_F(AssignTest, TheCollectionCopiesTheWholeTree) {
  BuildThreeLevels();
  items->Assign(otherItems);
  EXPECT_EQ(Flat(), "S S1 S11 S2");
  EXPECT_EQ(items->GetItem(0)->GetText(), L"source");
  EXPECT_EQ(items->GetItem(0)->Owner(), tree.get());
  const CopyLog log = tree->Take();
  for (const char* mark : {"W", "U", "C", "H", "A"})
    EXPECT_NE(std::find(log.begin(), log.end(), mark), log.end()) << mark;
  EXPECT_EQ(Only(log, "deletion").size(), 8u);
  EXPECT_EQ(tree->updateCount, 0);
  EXPECT_THROW(items->Assign(s), EConvertError);
  // Back the other way, and from itself.
  otherItems->Assign(items);
  EXPECT_EQ(FlatOf(otherItems), "S S1 S11 S2");
  items->Assign(items);
  EXPECT_EQ(Flat(), "S S1 S11 S2");
}

// An item copied from an item of its own branch: from a descendant it takes
// that one's branch; from an ancestor the branch as it stands once the
// item's own children are gone. Both finish with a consistent tree.
TEST_F(TreeTest, AssignFromItsOwnBranch) {
  BuildThreeLevels();
  Item("C")->SetText(L"c");
  Add(Item("C"), "C1");
  TKlTreeItem* a = Item("A");
  a->Assign(Item("C"));
  // A took C's values (its name in Data too) and a copy of C's child.
  EXPECT_EQ(Flat(), "C C1 F G H");
  EXPECT_EQ(a->GetText(), L"c");
  ASSERT_EQ(a->GetChildrenCount(), 1);
  EXPECT_EQ(Name(a->GetChildren(0)), "C1");
  CheckFlatList();

  items->Root()->Clear();
  BuildThreeLevels();
  TKlTreeItem* b = Item("B");
  b->Assign(Item("A"));
  // B (now named A) lost C and D, then got copies of A's children: B itself,
  // already childless, and E.
  EXPECT_EQ(Flat(), "A A A E E F G H");
  EXPECT_EQ(b->GetChildrenCount(), 2);
  EXPECT_EQ(b->GetChildren(0)->GetChildrenCount(), 0);
  CheckFlatList();
}

}  // namespace
}  // namespace tree_tests
