// Deep chains of items (each the only child of the one before): deleting
// them costs work in proportion to their length, and their stored data is
// written and read back at any depth. Chains of 100,000 levels are
// counted, shown, selected, copied, sorted, walked and built on a stack of
// 256 KB, with the work of building in proportion to their length.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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

// Runs Work on a thread whose stack reserve is 256 KB, a small part of what
// one native call per level of a 100,000-level chain takes: a walk as deep
// as the data overflows it and ends the test program. The messages that
// Work sends to the form's windows are served meanwhile. Answers the text
// of an exception that Work raised, or an empty text.
std::string OnSmallStack(const std::function<void()>& Work) {
  struct TCall {
    const std::function<void()>* work;
    std::string failure;
  } call{&Work, {}};
  auto run = [](LPVOID P) -> DWORD {
    auto* c = static_cast<TCall*>(P);
    try {
      (*c->work)();
    } catch (const Exception& e) {
      c->failure = e.Message();
    } catch (...) {
      c->failure = "an exception";
    }
    return 0;
  };
  HANDLE thread =
      CreateThread(nullptr, 256 * 1024, run, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return "no thread";
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) ==
         WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  CloseHandle(thread);
  return call.failure;
}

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

  // A shown tree holding "before", a chain of Length items and "after".
  TKlTreeItem* ShownChain(int Length, bool Expanded) {
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 200);
    form->Show();
    before = tree->Items()->AddChild(nullptr, L"before");
    TKlTreeItem* top = nullptr;
    EXPECT_EQ(OnSmallStack([&] { top = Chain(Length, Expanded); }), "");
    after = tree->Items()->AddChild(nullptr, L"after");
    deepest = tree->Items()->GetItem(Length);
    return top;
  }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
  TKlTreeItem* before = nullptr;
  TKlTreeItem* after = nullptr;
  TKlTreeItem* deepest = nullptr;
};

constexpr int kDeep = 100000;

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

// Stored item data reads back as deep as it was written: a chain of 100,000
// levels, read on a small stack. Cut short, the data is refused with what was
// read before the cut.
TEST_F(DeepChainTest, StoredChainsOfHundredThousandLevelsReadBack) {
  Chain(kDeep);
  TMemoryStream* m = Create<TMemoryStream>();
  EXPECT_EQ(OnSmallStack([&] { tree->Items()->WriteData(m); }), "");
  m->SetPosition(0);
  TKlTree* other = Create<TKlTree>(form);
  EXPECT_EQ(OnSmallStack([&] { other->Items()->ReadData(m); }), "");
  ASSERT_EQ(other->Items()->GetCount(), kDeep);
  TKlTreeItem* last = other->Items()->GetItem(kDeep - 1);
  EXPECT_EQ(last->GetLevel(), kDeep - 1);
  EXPECT_EQ(last->GetText(), L"link");
  EXPECT_EQ(other->Items()->GetItem(0)->GetText(), L"top");

  m->SetSize(m->Size() - 1);
  m->SetPosition(0);
  EXPECT_EQ(OnSmallStack([&] { other->Items()->ReadData(m); }), "Stream read error");
  EXPECT_EQ(other->Items()->GetCount(), kDeep);
  EXPECT_EQ(other->UpdateCount(), 0);
  m->Free();
}

// A collapsed chain is one row: the tree counts its rows, finds the rows past
// it and paints, and the chain's items are all counted as descendants. Then
// the deepest item is brought into view.
TEST_F(DeepChainTest, HundredThousandCollapsedLevelsAreOneRow) {
  TKlTreeItem* top = ShownChain(kDeep, false);
  int descendants = 0;
  int visible = 0;
  int afterRow = 0;
  TKlTreeItem* third = nullptr;
  EXPECT_EQ(OnSmallStack([&] {
              descendants = top->GetAllChildrenCount();
              visible = tree->VisibleCount();
              afterRow = tree->VisibleIndexOf(after);
              third = tree->Items()->GetVisItem(2);
            }),
            "");
  EXPECT_EQ(descendants, kDeep - 1);
  EXPECT_EQ(visible, 3);
  EXPECT_EQ(afterRow, 2);
  EXPECT_EQ(third, after);
  EXPECT_EQ(deepest->GetLevel(), kDeep - 1);
  EXPECT_FALSE(deepest->GetFullyExpanded());
  form->Repaint();
  EXPECT_EQ(tree->GetTopItem(), before);
  // Showing the deepest item expands every link from the bottom up; each
  // expansion looks above it only as far as the next collapsed link, and
  // the tree lays out once. The rows painted at the end (a dozen in this
  // window) each follow their links to the top once; a walk to the top for
  // every link would take five billion steps.
  const uint64_t start = TKlTreeItem::AncestorSteps;
  EXPECT_EQ(OnSmallStack([&] { tree->EnsureVisible(deepest); }), "");
  EXPECT_LE(TKlTreeItem::AncestorSteps - start, 30u * kDeep);
  EXPECT_TRUE(deepest->GetFullyExpanded());
  EXPECT_EQ(tree->VisibleCount(), kDeep + 2);
  form->Repaint();
  EXPECT_TRUE(tree->IsInView(deepest));
}

// An expanded chain is one row per item: counted, measured (each level
// indents the text one step further), walked for its height and folded up
// and out again as a whole.
TEST_F(DeepChainTest, HundredThousandExpandedLevelsAreMeasuredAndFolded) {
  TKlTreeItem* top = ShownChain(kDeep, true);
  int visible = 0;
  int height = 0;
  int collapsedRows = 0;
  int expandedRows = 0;
  EXPECT_EQ(OnSmallStack([&] {
              visible = tree->VisibleCount();
              height = top->GetExpandedHeight();
              tree->View()->CalcTreeWidth();
              top->Collapse(true);
              collapsedRows = tree->VisibleCount();
              top->Expand(true);
              expandedRows = tree->VisibleCount();
            }),
            "");
  EXPECT_EQ(visible, kDeep + 2);
  EXPECT_EQ(height, (kDeep - 1) * tree->LineHeight());
  EXPECT_GE(tree->View()->FContentWidth, (kDeep - 1) * tree->ItemIndent());
  EXPECT_EQ(collapsedRows, 3);
  EXPECT_EQ(expandedRows, kDeep + 2);
  EXPECT_TRUE(deepest->GetFullyExpanded());
  EXPECT_EQ(OnSmallStack([&] { tree->EnsureVisible(deepest); }), "");
  form->Repaint();
  EXPECT_TRUE(tree->IsInView(deepest));
}

// Selecting the shown items passes over a collapsed chain as one row;
// collapsing its top deselects the items selected deep inside it, and
// inverting the shown items passes over the chain again.
TEST_F(DeepChainTest, HundredThousandLevelsAreSelectedAndDeselected) {
  tree->SetMultiSelect(true);
  tree->SetDeselectChildrenOnCollapse(true);
  TKlTreeItem* top = ShownChain(kDeep, false);
  TKlTreeItem* middle = tree->Items()->GetItem(kDeep / 2);
  int shown = 0;
  int withDeep = 0;
  int collapsed = 0;
  int inverted = 0;
  EXPECT_EQ(OnSmallStack([&] {
              tree->SelectAllEx(false);
              shown = tree->GetSelectedCount();
              middle->SetSelected(true);
              deepest->SetSelected(true);
              withDeep = tree->GetSelectedCount();
              top->Collapse(false);
              collapsed = tree->GetSelectedCount();
              tree->InvertSelectionEx(false);
              inverted = tree->GetSelectedCount();
            }),
            "");
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(withDeep, 5);
  EXPECT_EQ(collapsed, 3);
  EXPECT_EQ(inverted, 0);
  EXPECT_FALSE(deepest->GetSelected());
  EXPECT_FALSE(middle->GetSelected());
  form->Repaint();
}

// Copying a chain into an item before it: every level is copied, in order,
// and the tree lists the copies right after that item.
TEST_F(DeepChainTest, HundredThousandLevelsAreCopied) {
  TKlTreeItem* top = ShownChain(kDeep, true);
  deepest->SetText(L"deepest");
  int copied = 0;
  EXPECT_EQ(OnSmallStack([&] {
              before->Assign(top);
              copied = before->GetAllChildrenCount();
            }),
            "");
  EXPECT_EQ(copied, kDeep - 1);
  ASSERT_EQ(tree->Items()->GetCount(), 2 * kDeep + 1);
  TKlTreeItem* last = before->GetLastSubItem();
  EXPECT_EQ(last->GetText(), L"deepest");
  EXPECT_EQ(last->GetLevel(), kDeep - 1);
  EXPECT_EQ(tree->Items()->GetItem(kDeep - 1), last);
  EXPECT_EQ(tree->Items()->GetItem(kDeep), top);
  EXPECT_EQ(tree->VisibleCount(), 2 * kDeep + 1);
  form->Repaint();
}

// A chain copied into itself from its second link: the old links go, the
// copies stay in order.
TEST_F(DeepChainTest, AChainIsCopiedIntoItself) {
  const int length = 10000;
  TKlTreeItem* top = Chain(length);
  tree->Items()->GetItem(length - 1)->SetText(L"deepest");
  EXPECT_EQ(OnSmallStack([&] { top->Assign(top->GetFirstChild()); }), "");
  ASSERT_EQ(tree->Items()->GetCount(), length - 1);
  EXPECT_EQ(top->GetAllChildrenCount(), length - 2);
  TKlTreeItem* last = tree->Items()->GetItem(length - 2);
  EXPECT_EQ(last, top->GetLastSubItem());
  EXPECT_EQ(last->GetText(), L"deepest");
  EXPECT_EQ(last->GetLevel(), length - 2);
}

// Sorting every level, walking forwards and back, and searching a branch go
// through the whole chain.
TEST_F(DeepChainTest, HundredThousandLevelsAreSortedAndWalked) {
  TKlTreeItem* top = ShownChain(kDeep, false);
  struct TCount {
    int items = 0;
    static void Step(TKlTreeItem*, int, bool&, void* Data, IKlTreeHost*) {
      ++static_cast<TCount*>(Data)->items;
    }
  } forward, back;
  deepest->SetText(L"deepest");
  TKlTreeItem* found = nullptr;
  TKlTreeItem* outside = nullptr;
  EXPECT_EQ(OnSmallStack([&] {
              found = tree->Items()->FindItem(top, L"deepest", nullptr, -1, false, false, true,
                                              false, false);
              outside = tree->Items()->FindItem(top, L"after", nullptr, -1, false, false, true,
                                                false, false);
              tree->Sort(true);
              tree->Items()->Iterate(false, true, &TCount::Step, &forward);
              tree->Items()->IterateBack(false, true, &TCount::Step, &back);
            }),
            "");
  EXPECT_EQ(forward.items, kDeep + 2);
  EXPECT_EQ(back.items, kDeep + 2);
  EXPECT_EQ(found, deepest);
  EXPECT_EQ(outside, nullptr);
  EXPECT_EQ(tree->Items()->GetItem(0), after);  // "after" sorts before "before"
  EXPECT_EQ(tree->Items()->GetItem(kDeep + 1), deepest);
}

// Building a chain under expanded items asks each new item's parent once:
// the parent links followed stay a few per item at every length (a walk to
// the top for each new item would take half the square of the length).
TEST_F(DeepChainTest, BuildingAnExpandedChainIsLinear) {
  auto steps = [&](int Length) {
    const uint64_t start = TKlTreeItem::AncestorSteps;
    TKlTreeItem* top = nullptr;
    EXPECT_EQ(OnSmallStack([&] { top = Chain(Length, true); }), "");
    const uint64_t taken = TKlTreeItem::AncestorSteps - start;
    EXPECT_EQ(tree->VisibleCount(), Length);
    EXPECT_EQ(tree->Items()->GetItem(Length - 1)->GetLevel(), Length - 1);
    top->Delete();
    return taken;
  };
  const uint64_t small = steps(kDeep / 4);
  const uint64_t large = steps(kDeep);
  EXPECT_LE(large, 4 * small + 100)
      << small << " steps for 25,000 items, " << large << " for 100,000";
  EXPECT_LE(large, 4u * kDeep);
}

}  // namespace tree_deep_chain_test
