// Deep chains of items (each the only child of the one before): deleting
// them costs work in proportion to their length, and their stored data is
// written and read within the nesting limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Filer.h"
#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_deep_chain_test {

class TDeletionCount : public TObject {
  KL_CLASS(TDeletionCount, TObject)
 public:
  void Deleted(TObject*, TKlTreeItem*) { ++count; }
  int count = 0;
};

class DeepChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    tree = Create<TKlTree>(form);
  }
  void TearDown() override { form->Free(); }

  // A chain of Length items under a new top-level item, each expanded.
  TKlTreeItem* Chain(int Length) {
    TKlTreeUpdateBracket b(tree);
    TKlTreeItem* top = tree->Items()->AddChild(nullptr, L"top");
    TKlTreeItem* item = top;
    for (int i = 1; i < Length; ++i) {
      item->Expand(false);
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
