// Deep chains of items (each the only child of the one before): deleting
// them costs time in proportion to their length, and their stored data is
// written and read within the nesting limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "Filer.h"
#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_deep_chain_test {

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

// Four times the length may cost about four times the time; the check per
// level against every deletion in progress cost the cube.
TEST_F(DeepChainTest, DeletingAChainIsLinearInItsLength) {
  auto seconds = [&](int Length) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      TKlTreeItem* top = Chain(Length);
      EXPECT_EQ(tree->Items()->GetCount(), Length);
      const auto start = std::chrono::steady_clock::now();
      top->Delete();
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      EXPECT_EQ(tree->Items()->GetCount(), 0);
    }
    return best;
  };
  const double small = seconds(500);
  const double large = seconds(2000);
  EXPECT_LT(large, 8 * small + 0.01) << small << " s for 500 items, " << large << " s for 2,000";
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
