// Deep chains of items (each the only child of the one before): deleting
// them costs work in proportion to their length, and their stored data is
// written and read within the nesting limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Filer.h"
#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_deep_chain_test {

class TDeletionCount : public TObject {
  KL_CLASS(TDeletionCount, TObject)
 public:
  void Deleted(TObject*, TKlTreeItem* Item) {
    ++count;
    // Each item goes after its only child, so none has children left.
    if (Item->GetChildrenCount() != 0) ++withChildren;
    last = Item;
    // How deep into the stack the deletion reached when it told us.
    char here = 0;
    lowest = std::min(lowest, reinterpret_cast<uintptr_t>(&here));
  }
  int count = 0;
  int withChildren = 0;
  TKlTreeItem* last = nullptr;
  uintptr_t lowest = UINTPTR_MAX;
};

class DeepChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    tree = Create<TKlTree>(form);
  }
  void TearDown() override { form->Free(); }

  // A chain of Length items under a new top-level item, each expanded or
  // each collapsed.
  TKlTreeItem* Chain(int Length, bool Expanded = true) {
    TKlTreeUpdateBracket b(tree);
    TKlTreeItem* top = tree->Items()->AddChild(nullptr, L"top");
    TKlTreeItem* item = top;
    for (int i = 1; i < Length; ++i) {
      if (Expanded) item->Expand(false);
      item = tree->Items()->AddChild(item, L"link");
    }
    return top;
  }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
};

// Deleting a chain touches each item a fixed number of times: every item
// gets its deletion event once, and the parent links followed stay in
// proportion to the length. Asking at every level about the ancestors (or
// about every deletion in progress) walks to the root once per level: the
// square or the cube of the length.
TEST_F(DeepChainTest, DeletingAChainIsLinearInItsLength) {
  TDeletionCount deleted;
  tree->OnItemDeletion = TOnItemEvent(&deleted, &TDeletionCount::Deleted);
  auto steps = [&](int Length) {
    TKlTreeItem* top = Chain(Length);
    EXPECT_EQ(tree->Items()->GetCount(), Length);
    deleted.count = 0;
    const uint64_t before = TKlTreeItem::AncestorSteps;
    top->Delete();
    const uint64_t taken = TKlTreeItem::AncestorSteps - before;
    EXPECT_EQ(tree->Items()->GetCount(), 0);
    EXPECT_EQ(deleted.count, Length);
    return taken;
  };
  const uint64_t small = steps(500);
  const uint64_t large = steps(2000);
  // Four times the length: at most four times the steps, and a few per item.
  EXPECT_LE(large, 4 * small + 2000) << small << " steps for 500 items, " << large << " for 2,000";
  EXPECT_LE(large, 4u * 2000);
  tree->OnItemDeletion = TOnItemEvent();
}

// Chains of 10,000 items, expanded and collapsed, in a shown tree with the
// chain's top focused and selected: every item gets its event once, after
// its child, and the deletion's stack stays small whatever the depth (one
// native call per level would take megabytes, or overflow).
TEST_F(DeepChainTest, TenThousandLinksGoExpandedAndCollapsed) {
  tree->SetParent(form);
  tree->SetBounds(0, 0, 300, 200);
  form->Show();
  TDeletionCount deleted;
  tree->OnItemDeletion = TOnItemEvent(&deleted, &TDeletionCount::Deleted);
  for (bool expanded : {true, false}) {
    SCOPED_TRACE(expanded ? "expanded" : "collapsed");
    TKlTreeItem* before = tree->Items()->AddChild(nullptr, L"before");
    TKlTreeItem* top = Chain(10000, expanded);
    ASSERT_EQ(tree->Items()->GetCount(), 10001);
    tree->SetItemFocused(top);
    tree->SetSelected(top);
    ASSERT_EQ(tree->GetItemFocused(), top);
    deleted = TDeletionCount();
    char base = 0;
    top->Delete();
    EXPECT_EQ(deleted.count, 10000);
    EXPECT_EQ(deleted.withChildren, 0);
    EXPECT_EQ(deleted.last, top);
    const uintptr_t used = reinterpret_cast<uintptr_t>(&base) - deleted.lowest;
    EXPECT_LT(used, 256u * 1024) << used << " bytes of stack";
    ASSERT_EQ(tree->Items()->GetCount(), 1);
    EXPECT_EQ(tree->Items()->GetItem(0), before);
    EXPECT_EQ(tree->GetItemFocused(), before);
    // The tree goes on working: it paints, and takes a new chain.
    form->Repaint();
    before->Delete();
    EXPECT_EQ(tree->Items()->GetCount(), 0);
  }
  tree->OnItemDeletion = TOnItemEvent();
}

// A chain as deep as stored data may nest is written and read back; one
// level deeper is refused by the reader with what it read so far.
TEST_F(DeepChainTest, StoredChainsNestUpToTheLimit) {
  const int deepest = MaxStreamNesting - 1;  // items below the hidden root
  Chain(deepest);
  TMemoryStream* m = Create<TMemoryStream>();
  tree->Items()->WriteData(m);
  m->SetPosition(0);
  TKlTree* other = Create<TKlTree>(form);
  other->Items()->ReadData(m);
  EXPECT_EQ(other->Items()->GetCount(), deepest);
  EXPECT_EQ(other->Items()->GetItem(deepest - 1)->GetLevel(), deepest - 1);

  tree->Items()->AddChild(tree->Items()->GetItem(deepest - 1), L"one too deep");
  m->Clear();
  tree->Items()->WriteData(m);
  m->SetPosition(0);
  try {
    other->Items()->ReadData(m);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  EXPECT_EQ(other->Items()->GetCount(), deepest);
  EXPECT_EQ(other->UpdateCount(), 0);
  m->Free();
}

}  // namespace tree_deep_chain_test
