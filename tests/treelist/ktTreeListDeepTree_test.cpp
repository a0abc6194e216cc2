// A chain of 100,000 levels in a shown column tree list: expanded,
// collapsed, deleted and freed with its form, each in little stack. The stack
// below the test is filled with a pattern first; afterwards the lowest byte
// that no longer holds it is the deepest the operation reached.
#include <gtest/gtest.h>

#include <cstdint>

#include "../framework/FormsFixture.h"
#include "TreeListEnvironment.h"
#include "ktTreeListColumns.h"

namespace treelist_deep {

using namespace kt;

constexpr int kLevels = 100000;
// Far more than the operations need and far less than a frame per level.
constexpr size_t kPainted = 512 * 1024;
constexpr size_t kAllowed = 128 * 1024;
constexpr unsigned char kPattern = 0xA7;

// The span of the stack filled with the pattern, below the frame of the
// function that filled it.
struct TStackSpan {
  volatile unsigned char* low = nullptr;
  volatile unsigned char* high = nullptr;
};

// Fills kPainted bytes below this call's own frame, top down, so that each
// page is reached through the one above it as the stack grows.
__attribute__((noinline)) TStackSpan PaintStack() {
  volatile unsigned char here = 0;
  TStackSpan span;
  span.high = &here - 4096;
  span.low = span.high - kPainted;
  for (volatile unsigned char* p = span.high; p > span.low; --p) *p = kPattern;
  return span;
}

// How far below the top of the span the stack was written since it was
// painted.
size_t StackReached(const TStackSpan& Span) {
  volatile unsigned char* p = Span.low + 1;
  while (p < Span.high && *p == kPattern) ++p;
  return static_cast<size_t>(Span.high - p);
}

// Counts the tree's events, so that each operation is seen to reach every level.
class TLevelCounter : public TObject {
 public:
  void Expanded(TObject*, TktTreeListNode*) { ++expanded; }
  void Collapsed(TObject*, TktTreeListNode*) { ++collapsed; }
  void Deleted(TObject*, TktTreeListNode*) { ++deleted; }
  int expanded = 0, collapsed = 0, deleted = 0;
};

class DeepTreeTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TCustomktTreeListControl>(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 380, 260);
    tree->CreateColumn()->SetWidth(200);
    tree->OnExpanded = TTLExpandedEvent(&counter, &TLevelCounter::Expanded);
    tree->OnCollapsed = TTLExpandedEvent(&counter, &TLevelCounter::Collapsed);
    tree->OnDeletion = TTLExpandedEvent(&counter, &TLevelCounter::Deleted);
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  // A root over a chain of Levels nodes below it.
  TktTreeListNode* Chain(int Levels) {
    tree->BeginUpdate();
    TktTreeListNode* root = tree->AddNode();
    TktTreeListNode* node = root;
    for (int i = 1; i < Levels; ++i) node = node->AddChild();
    tree->SetNodeString(node, 0, "deepest");
    tree->EndUpdate();
    return root;
  }
  // Runs Work on a freshly painted stack and answers how deep it went.
  template <class F>
  size_t StackOf(F Work) {
    const TStackSpan span = PaintStack();
    Work();
    return StackReached(span);
  }

  TForm* form = nullptr;
  TCustomktTreeListControl* tree = nullptr;
  TLevelCounter counter;
};

TEST_F(DeepTreeTest, AHundredThousandLevelsExpandCollapseDeleteAndGoWithTheirFormInLittleStack) {
  TktTreeListNode* root = Chain(kLevels);
  root->SetFocused(true);

  const size_t expand = StackOf([&] { tree->FullExpand(); });
  EXPECT_EQ(counter.expanded, kLevels - 1);
  EXPECT_EQ(tree->GetDisplayedCount(), kLevels);
  UpdateWindow(tree->Handle());
  EXPECT_LT(expand, kAllowed) << "expanding";

  const size_t collapse = StackOf([&] { tree->FullCollapse(); });
  EXPECT_EQ(counter.collapsed, kLevels - 1);
  EXPECT_EQ(tree->GetDisplayedCount(), 1);
  UpdateWindow(tree->Handle());
  EXPECT_LT(collapse, kAllowed) << "collapsing";

  // The chain below the root goes with its top node, the deepest first.
  root->Expand(true);
  TktTreeListNode* top = root->GetFirstChild();
  ASSERT_NE(top, nullptr);
  const size_t remove = StackOf([&] { top->Free(); });
  EXPECT_EQ(counter.deleted, kLevels - 1);
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(tree->GetDisplayedCount(), 1);
  UpdateWindow(tree->Handle());
  EXPECT_LT(remove, kAllowed) << "deleting";

  // A second chain, shown expanded, goes with the form.
  counter.deleted = 0;
  Chain(kLevels)->Expand(true);
  UpdateWindow(tree->Handle());
  const size_t free = StackOf([&] { FreeObj(form); });
  form = nullptr;
  EXPECT_EQ(counter.deleted, kLevels + 1) << "both roots and the second chain";
  EXPECT_LT(free, kAllowed) << "freeing";
}

// Orders nodes by their text through OnCompare; frees the form at a given
// comparison.
class TTextComparer : public TObject {
 public:
  void Compare(TObject* Sender, TktTreeListNode* A, TktTreeListNode* B, int& Result) {
    auto* tree = static_cast<TCustomktTreeListControl*>(Sender);
    if (++calls == freeAt) {
      FreeObj(*form);
      *form = nullptr;
      return;
    }
    Result = AnsiCompareStr(tree->GetNodeString(A, 0), tree->GetNodeString(B, 0));
  }
  TForm** form = nullptr;
  int calls = 0, freeAt = 0;
};

// Every level of a chain holds a leaf "b" and then "a", the chain's next
// node. A sort of every level puts "a" first in each list; a sort of one
// level turns that level's list alone; a handler that frees the control
// half-way down ends the sort there.
TEST_F(DeepTreeTest, AHundredThousandLevelsSortInLittleStack) {
  TTextComparer comparer;
  comparer.form = &form;
  tree->OnCompare = TktTLCompareEvent(&comparer, &TTextComparer::Compare);
  const struct {
    int level;       // as SortNodes takes it: -1 every level
    int turnedAt;    // the tree level whose list turns round; -1 every one
    int freeAt = 0;  // the comparison that frees the form
  } cases[] = {{-1, -1}, {kLevels / 2, kLevels / 2 - 1}, {-1, -1, kLevels / 2}};
  for (const auto& c : cases) {
    tree->ClearNodes();
    tree->BeginUpdate();
    TktTreeListNode* root = tree->AddNode();
    TktTreeListNode* node = root;
    for (int level = 1; level < kLevels; ++level) {
      tree->SetNodeString(node->AddChild(), 0, "b");
      node = node->AddChild();
      tree->SetNodeString(node, 0, "a");
    }
    tree->EndUpdate();
    comparer.calls = 0;
    comparer.freeAt = c.freeAt;

    const size_t sort = StackOf([&] { tree->SortNodes(0, false, c.level); });
    EXPECT_LT(sort, kAllowed) << "sorting level " << c.level;
    if (c.freeAt) {
      EXPECT_EQ(form, nullptr);
      EXPECT_EQ(comparer.calls, c.freeAt) << "no comparison after the control went";
      continue;
    }
    // Two children a list, at most two comparisons each.
    const int lists = c.level < 0 ? kLevels - 1 : 1;
    EXPECT_GE(comparer.calls, lists);
    EXPECT_LE(comparer.calls, 2 * lists);
    int levels = 1, wrong = 0;
    for (node = root; node->Count() == 2; ++levels) {
      const bool turned = c.turnedAt < 0 || c.turnedAt == levels - 1;
      node = node->Items(turned ? 0 : 1);
      if (tree->GetNodeString(node, 0) != "a") ++wrong;
    }
    EXPECT_EQ(levels, kLevels) << "sorting level " << c.level;
    EXPECT_EQ(wrong, 0) << "sorting level " << c.level;
  }
}
}  // namespace treelist_deep
