// The tree view's keyboard in a window: the key map on expanded, collapsed
// and disabled items, multi-select navigation with Shift and Ctrl, the
// scrolling that follows the focus, and the incremental search with its
// timeout thread in real time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "KlTreeControl.h"
#include "KlTreeSearch.h"

namespace tree_keyboard_test {

class TKeyTree : public TKlTree {
  KL_CLASS(TKeyTree, TKlTree)
 public:
  using TKlTree::TKlTree;
  int afterSelectionChanges = 0;
  std::string pressed;
  void DoAfterSelectionChange() override {
    ++afterSelectionChanges;
    TKlTree::DoAfterSelectionChange();
  }
  void Swallow(TObject*, uint16_t& Key, TShiftState) { Key = 0; }
  void Pressed(TObject*, char& Key) { pressed += Key; }
};

class TreeKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 300);
    tree = NewTree(form);
  }
  void TearDown() override {
    Hold(VK_SHIFT, false);
    Hold(VK_CONTROL, false);
    if (form) form->Free();
  }
  static TKeyTree* NewTree(TForm* Form) {
    TKeyTree* t = Create<TKeyTree>(Form);
    t->SetParent(Form);
    t->SetAutoLineHeight(false);
    t->SetLineHeight(10);
    t->SetMultiSelect(false);
    Form->HandleNeeded();
    t->HandleNeeded();
    // A view 35 pixels high: four rows counted, a page of three.
    int extra = t->Height() - t->View()->ClientHeight();
    t->SetHeight(35 + extra);
    return t;
  }

  TKlTreeItem* Add(TKlTreeItem* Parent, const char* Name) {
    return tree->Items()->AddChild(Parent, StringToWideString(Name));
  }
  TKlTreeItem* I(const std::string& Name) {
    TKlList* all = tree->AllItems();
    for (int i = 0; i < all->Count(); ++i) {
      auto* t = static_cast<TKlTreeItem*>(all->FastGet(i));
      if (WideStringToString(t->GetText()) == Name) return t;
    }
    ADD_FAILURE() << "no item " << Name;
    return nullptr;
  }
  static std::string NameOf(TKlTreeItem* Item) {
    return Item ? WideStringToString(Item->GetText()) : "nil";
  }
  std::string Focused() { return NameOf(tree->GetItemFocused()); }
  // The names of the items with the given state, in flat order.
  template <class F>
  std::string Those(F Has) {
    std::string r;
    TKlList* all = tree->AllItems();
    for (int i = 0; i < all->Count(); ++i) {
      auto* t = static_cast<TKlTreeItem*>(all->FastGet(i));
      if (Has(t)) r += (r.empty() ? "" : " ") + NameOf(t);
    }
    return r;
  }
  std::string Selection() {
    return Those([](TKlTreeItem* t) { return t->GetSelected(); });
  }
  std::string ExpandedItems() {
    // A recursive expansion marks leaves expanded as well: they do not count.
    return Those([](TKlTreeItem* t) { return t->GetExpanded() && t->GetChildrenCount() > 0; });
  }

  static void Hold(int Vk, bool Down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[Vk] = Down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  void Key(WORD Vk, TShiftState Shift = {}) { KeyTo(tree, Vk, Shift); }
  static void KeyTo(TKlTree* Tree, WORD Vk, TShiftState Shift = {}) {
    Hold(VK_SHIFT, Shift.Contains(ssShift));
    Hold(VK_CONTROL, Shift.Contains(ssCtrl));
    SendMessageA(Tree->View()->Handle(), WM_KEYDOWN, Vk, 1);
    Hold(VK_SHIFT, false);
    Hold(VK_CONTROL, false);
  }
  void Char(char C) { CharTo(tree, C); }
  static void CharTo(TKlTree* Tree, char C) {
    SendMessageA(Tree->View()->Handle(), WM_CHAR, static_cast<unsigned char>(C), 1);
  }
  // Runs the application's messages for Ms milliseconds: the search thread's
  // end handler reaches the GUI thread through them.
  static void Pump(DWORD Ms) {
    DWORD start = GetTickCount();
    do {
      Application->ProcessMessages();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < Ms);
  }

  TForm* form = nullptr;
  TKeyTree* tree = nullptr;
};

// ---------------------------------------------------------------------------
// The key map

// a; b (expanded): b1, b2 (expanded): b21, b3; c: c1: c11, c2; d (disabled):
// d1; e f g h. Every item shows a check box.
class KeyMapTest : public TreeKeyboardTest {
 protected:
  void SetUp() override {
    TreeKeyboardTest::SetUp();
    tree->SetShowCheckboxes(true);
    TKlTreeUpdateBracket b(tree);
    Add(nullptr, "a");
    TKlTreeItem* bb = Add(nullptr, "b");
    Add(bb, "b1");
    Add(Add(bb, "b2"), "b21");
    Add(bb, "b3");
    TKlTreeItem* c = Add(nullptr, "c");
    Add(Add(c, "c1"), "c11");
    Add(c, "c2");
    Add(Add(nullptr, "d"), "d1");
    for (const char* n : {"e", "f", "g", "h"}) Add(nullptr, n);
    for (const char* n : {"b", "b2"}) I(n)->Expand(false);
    I("d")->SetEnabled(false);
    for (int i = 0; i < tree->AllItems()->Count(); ++i) {
      auto* t = static_cast<TKlTreeItem*>(tree->AllItems()->FastGet(i));
      t->SetShowCheckBox(true);
      if (i % 2) t->SetChecked(true);
    }
  }
  void Focus(const char* Name) { tree->SetItemFocused(I(Name)); }
  std::string Checked() {
    return Those([](TKlTreeItem* t) { return t->GetChecked(); });
  }
};

TEST_F(KeyMapTest, KeysExpandCollapseAndMoveToParentAndChild) {
  const TShiftState none, shift{ssShift};
  struct Case {
    const char* focused;
    WORD key;
    TShiftState shift;
    bool ignoreEnabled;
    const char* expandedBefore;  // "d" expands d as well
    const char* focusAfter;
    const char* expandedAfter;
  };
  const Case cases[] = {
      // Left collapses an expanded item; on a collapsed one it goes to the parent.
      {"b2", VK_LEFT, none, false, "", "b2", "b"},
      {"b21", VK_LEFT, none, false, "", "b2", "b b2"},
      {"a", VK_LEFT, none, false, "", "a", "b b2"},
      // Right expands a collapsed item with children; on an expanded one it
      // goes to the first child; a leaf stays.
      {"c", VK_RIGHT, none, false, "", "c", "b b2 c"},
      {"b", VK_RIGHT, none, false, "", "b1", "b b2"},
      {"e", VK_RIGHT, none, false, "", "e", "b b2"},
      // The whole branch: Shift + 8 and numpad multiply expand, numpad divide
      // collapses; numpad plus and minus act on the item alone.
      {"c", '8', shift, false, "", "c", "b b2 c c1"},
      {"c", '8', none, false, "", "c", "b b2"},
      {"c", VK_MULTIPLY, none, false, "", "c", "b b2 c c1"},
      {"b", VK_DIVIDE, none, false, "", "b", ""},
      {"c", VK_ADD, none, false, "", "c", "b b2 c"},
      {"b", VK_SUBTRACT, none, false, "", "b", "b2"},
      // Backspace goes to the parent.
      {"b21", VK_BACK, none, false, "", "b2", "b b2"},
      {"b", VK_BACK, none, false, "", "b", "b b2"},
      // A disabled item is not expanded or collapsed unless IgnoreEnabled.
      {"d", VK_RIGHT, none, false, "", "d", "b b2"},
      {"d", VK_RIGHT, none, true, "", "d", "b b2 d"},
      {"d", VK_SUBTRACT, none, false, "d", "d", "b b2 d"},
      {"d", VK_SUBTRACT, none, true, "d", "d", "b b2"},
      {"d1", VK_BACK, none, false, "d", "d1", "b b2 d"},
      {"d1", VK_BACK, none, true, "d", "d", "b b2 d"},
  };
  for (const Case& c : cases) {
    // Back to the fixture's states.
    for (const char* n : {"b", "b2"}) I(n)->SetExpanded(true);
    for (const char* n : {"c", "c1", "d"}) I(n)->SetExpanded(false);
    if (*c.expandedBefore) I(c.expandedBefore)->SetExpanded(true);
    tree->SetIgnoreEnabled(c.ignoreEnabled);
    Focus(c.focused);
    Key(c.key, c.shift);
    EXPECT_EQ(Focused(), c.focusAfter) << c.key << " on " << c.focused;
    EXPECT_EQ(ExpandedItems(), c.expandedAfter) << c.key << " on " << c.focused;
  }
}

TEST_F(KeyMapTest, RightScrollsTheNewChildrenIntoViewAndShiftEightDoesNot) {
  // Shown: a b b1 b2 b21 b3 c d e f g h; c is the bottom row of b2 b21 b3 c.
  Focus("c");
  tree->SetVPosition(3);
  Key('8', TShiftState{ssShift});
  EXPECT_EQ(ExpandedItems(), "b b2 c c1");
  EXPECT_EQ(tree->TopIndex(), 3) << "no scrolling";
  I("c")->Collapse(true);
  tree->SetVPosition(3);
  Key(VK_RIGHT);
  EXPECT_EQ(ExpandedItems(), "b b2 c");
  EXPECT_EQ(tree->TopIndex(), 6) << "c c1 c2 on screen";
  EXPECT_TRUE(tree->IsInView(I("c2")));
  Key(VK_RIGHT);
  EXPECT_EQ(Focused(), "c1");
  // After Shift + 8 a leaf is marked expanded: Left still goes to the parent.
  Focus("b");
  Key('8', TShiftState{ssShift});
  Focus("b21");
  ASSERT_TRUE(I("b21")->GetExpanded());
  Key(VK_LEFT);
  EXPECT_EQ(Focused(), "b2");
}

TEST_F(KeyMapTest, RightAlignedTreeExchangesLeftAndRight) {
  tree->SetRightAlignedTree(true);
  Focus("c");
  Key(VK_LEFT);
  EXPECT_EQ(ExpandedItems(), "b b2 c");
  Key(VK_LEFT);
  EXPECT_EQ(Focused(), "c1");
  Key(VK_RIGHT);
  EXPECT_EQ(Focused(), "c");
}

TEST_F(KeyMapTest, CtrlNumpadPlusFitsEveryColumnAndChangesNothingElse) {
  for (int i = 0; i < 2; ++i) {
    kl::TKlHeaderSection* s = tree->HeaderSections()->AddSection();
    s->SetAutoSize(true);
    s->SetWidth(3);
  }
  tree->SetShowColumns(true);
  for (bool multi : {false, true}) {
    tree->SetMultiSelect(multi);
    for (int i = 0; i < 2; ++i) tree->HeaderSections()->Item(i)->SetWidth(3);
    Focus("c");
    const std::string selection = Selection(), expanded = ExpandedItems();
    Key(VK_ADD, TShiftState{ssCtrl});
    for (int i = 0; i < 2; ++i) {
      kl::TKlHeaderSection* s = tree->HeaderSections()->Item(i);
      EXPECT_EQ(s->Width(), std::max(tree->Header()->MeasureSectionWidth(s),
                                     tree->GetColumnContentWidth(i, true)))
          << "column " << i << (multi ? " with MultiSelect" : "");
      EXPECT_GT(s->Width(), 3);
    }
    EXPECT_EQ(Focused(), "c");
    EXPECT_EQ(Selection(), selection);
    EXPECT_EQ(ExpandedItems(), expanded) << "c stays collapsed";
  }
}

TEST_F(KeyMapTest, SpaceWithoutMultiSelectAndNoKeyChangeACheckBox) {
  Focus("e");
  const std::string selection = Selection(), checked = Checked();
  const int changes = tree->afterSelectionChanges;
  Key(VK_SPACE);
  EXPECT_EQ(Selection(), selection);
  EXPECT_EQ(tree->afterSelectionChanges, changes);
  for (bool multi : {false, true}) {
    tree->SetMultiSelect(multi);
    for (const char* f : {"b", "c", "d", "e"}) {
      for (WORD k : {VK_SPACE, VK_RETURN, VK_ADD, VK_SUBTRACT, VK_MULTIPLY, VK_DIVIDE, VK_LEFT,
                     VK_RIGHT, VK_BACK}) {
        Focus(f);
        Key(k);
        Key(k, TShiftState{ssCtrl});
      }
      Char(' ');
    }
  }
  EXPECT_EQ(Checked(), checked);
}

TEST_F(KeyMapTest, AKeyDownHandlerThatTakesTheKeyLeavesNothing) {
  tree->OnKeyDown = TKeyEvent(tree, &TKeyTree::Swallow);
  Focus("b2");
  Key(VK_LEFT);
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), "b2");
  EXPECT_EQ(ExpandedItems(), "b b2");
}

// ---------------------------------------------------------------------------
// Navigation with MultiSelect in smUsual

// n0 .. n9 at top level; n4 is disabled.
class NavigationTest : public TreeKeyboardTest {
 protected:
  void SetUp() override {
    TreeKeyboardTest::SetUp();
    tree->SetMultiSelect(true);
    TKlTreeUpdateBracket b(tree);
    for (int i = 0; i < 10; ++i) Add(nullptr, ("n" + std::to_string(i)).c_str());
    I("n4")->SetEnabled(false);
  }
  std::string Anchor() { return NameOf(tree->GetSelected()); }
};

TEST_F(NavigationTest, ShiftDownSelectsFromTheAnchorAndKeepsIt) {
  Key(VK_DOWN);  // no focus yet: the first eligible item
  EXPECT_EQ(Selection(), "n0");
  for (int i = 0; i < 3; ++i) Key(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(Focused(), "n3");
  EXPECT_EQ(Selection(), "n0 n1 n2 n3");
  EXPECT_EQ(Anchor(), "n0");
  // The range passes over the disabled item.
  Key(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(Selection(), "n0 n1 n2 n3 n5");
  EXPECT_EQ(Anchor(), "n0");
  // Back up: the range shrinks towards the anchor.
  Key(VK_UP, TShiftState{ssShift});
  EXPECT_EQ(Selection(), "n0 n1 n2 n3");
  // Ctrl + Shift counts as Shift.
  Key(VK_UP, TShiftState{ssShift, ssCtrl});
  EXPECT_EQ(Selection(), "n0 n1 n2");
  // Shift + Left on a top-level item has nowhere to go: no range to the
  // first item, the anchor keeps its state.
  Key(VK_DOWN);
  EXPECT_EQ(Selection(), "n3");
  Key(VK_LEFT, TShiftState{ssShift});
  EXPECT_EQ(Focused(), "n3");
  EXPECT_EQ(Selection(), "n3");
}

TEST_F(NavigationTest, CtrlMovesTheFocusAloneAndSpaceToggles) {
  Key(VK_DOWN);  // no focus yet: the first eligible item
  Key(VK_DOWN, TShiftState{ssCtrl});
  Key(VK_DOWN, TShiftState{ssCtrl});
  EXPECT_EQ(Focused(), "n2");
  EXPECT_EQ(Selection(), "n0");
  int changes = tree->afterSelectionChanges;
  Key(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_EQ(Selection(), "n0 n2");
  EXPECT_EQ(tree->afterSelectionChanges, changes + 2);
  Key(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_EQ(Selection(), "n0");
  Key(VK_SPACE, TShiftState{ssCtrl});
  Key(VK_DOWN, TShiftState{ssCtrl});
  EXPECT_EQ(Focused(), "n3");
  EXPECT_EQ(Selection(), "n0 n2");
  // Plain Space starts again from the focused item alone.
  changes = tree->afterSelectionChanges;
  Key(VK_SPACE);
  EXPECT_EQ(Selection(), "n3");
  EXPECT_EQ(Anchor(), "n3");
  EXPECT_EQ(tree->afterSelectionChanges, changes + 2);
  // Plain Down after a Ctrl-built selection leaves only the new focused item.
  Key(VK_UP, TShiftState{ssCtrl});
  Key(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_EQ(Selection(), "n2 n3");
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), "n3");
  EXPECT_EQ(Selection(), "n3");
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), "n5") << "n4 is disabled";
  EXPECT_EQ(Selection(), "n5");
}

TEST_F(NavigationTest, TheEndsKeepTheFocusAndPagesSkipDisabledItems) {
  Key(VK_DOWN);  // no focus yet: the first eligible item
  Key(VK_UP);
  EXPECT_EQ(Focused(), "n0");
  EXPECT_EQ(Selection(), "n0");
  Key(VK_END);
  EXPECT_EQ(Focused(), "n9");
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), "n9");
  EXPECT_EQ(Selection(), "n9");
  Key(VK_HOME);
  Key(VK_NEXT);
  EXPECT_EQ(Focused(), "n3");
  Key(VK_NEXT);
  EXPECT_EQ(Focused(), "n7") << "three eligible items on: n5 n6 n7";
  Key(VK_PRIOR);
  EXPECT_EQ(Focused(), "n3");
  EXPECT_EQ(Selection(), "n3");
  I("n2")->SetEnabled(false);
  Key(VK_UP);
  EXPECT_EQ(Focused(), "n1");
}

TEST_F(NavigationTest, WithoutAFocusedItemDownTakesTheFirstEligibleAndPagesFindNothing) {
  I("n0")->SetEnabled(false);
  for (WORD k : {VK_NEXT, VK_PRIOR, VK_HOME, VK_END, VK_LEFT, VK_RIGHT}) {
    Key(k);
    EXPECT_EQ(Focused(), "nil") << k;
  }
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), "n1");
  EXPECT_EQ(Selection(), "n1");
}

TEST_F(NavigationTest, TheRowsFollowTheFocus) {
  Key(VK_DOWN);  // no focus yet: the first eligible item
  for (int i = 0; i < 3; ++i) Key(VK_DOWN);
  EXPECT_EQ(tree->TopIndex(), 1) << "focusing the partly shown bottom row shows it whole";
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), "n5");
  EXPECT_EQ(tree->TopIndex(), 3) << "n5 two rows above the bottom";
  Key(VK_END);
  EXPECT_EQ(tree->TopIndex(), 7) << "as far as the rows go";
  Key(VK_HOME);
  EXPECT_EQ(tree->TopIndex(), 0);
  Key(VK_END);
  for (int i = 0; i < 4; ++i) Key(VK_UP);
  EXPECT_EQ(Focused(), "n5");
  EXPECT_EQ(tree->TopIndex(), 5) << "Up puts the focused item on top";
}

// ---------------------------------------------------------------------------
// Incremental search

// alpha; Beta (collapsed): gamma, ABacus; abbey; cedar.
class SearchTest : public TreeKeyboardTest {
 protected:
  void SetUp() override {
    TreeKeyboardTest::SetUp();
    tree->SetMultiSelect(true);
    tree->SetIncrementalSearch(true);
    Fill(tree);
  }
  void Fill(TKlTree* T) {
    TKlTreeUpdateBracket b(T);
    T->Items()->AddChild(nullptr, L"alpha");
    TKlTreeItem* beta = T->Items()->AddChild(nullptr, L"Beta");
    T->Items()->AddChild(beta, L"gamma");
    T->Items()->AddChild(beta, L"ABacus");
    T->Items()->AddChild(nullptr, L"abbey");
    T->Items()->AddChild(nullptr, L"cedar");
  }
  std::string Text() { return tree->View()->FSearchText; }
  // How long the waits below may take before the test fails: far beyond the
  // quiet periods, so that only a search that never ends reaches it.
  static constexpr DWORD kDeadline = 30000;
  // Pumps until the search of View ended (at most Ms).
  static bool WaitForTimeout(TKlTreeView* View, DWORD Ms) {
    DWORD start = GetTickCount();
    while (View->FSearchThread && GetTickCount() - start < Ms) Pump(10);
    return !View->FSearchThread;
  }
  // Pumps until no thread object is alive (at most Ms): an ended thread is
  // freed through the application's messages just after its end handler ran.
  static bool WaitForNoThreads(DWORD Ms) {
    DWORD start = GetTickCount();
    while (TSearchTextTimeoutThread::InstanceCount() > 0 && GetTickCount() - start < Ms) Pump(10);
    return TSearchTextTimeoutThread::InstanceCount() == 0;
  }
};

TEST_F(SearchTest, TypedLettersFindTheFirstItemInFlatOrderIgnoringCase) {
  const DWORD start = GetTickCount();
  Char('a');
  EXPECT_EQ(Focused(), "alpha");
  Char('b');
  const DWORD typed = GetTickCount();
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(Focused(), "ABacus") << "inside the collapsed Beta";
  EXPECT_TRUE(I("Beta")->GetExpanded());
  EXPECT_TRUE(tree->IsInView(I("ABacus")));
  EXPECT_FALSE(I("ABacus")->GetSelected()) << "focused but not selected";
  ASSERT_TRUE(WaitForTimeout(tree->View(), kDeadline));
  const DWORD ended = GetTickCount();
  EXPECT_EQ(Text(), "");
  // A second letter within the first quiet period keeps the search for a
  // second one, so it ends no sooner than a quiet period after that letter.
  // Only a machine that took most of a quiet period between the two letters
  // leaves this unchecked (the thread may have ended meanwhile); a slow one
  // cannot make it fail.
  const DWORD quiet = TSearchTextTimeoutThread::QuietPeriod;
  if (typed - start < quiet - 100) {
    EXPECT_GE(ended - start, 2 * quiet - 100);
    EXPECT_GE(ended - typed, quiet);
  }
  Pump(100);
  Char('c');
  EXPECT_EQ(Text(), "c");
  EXPECT_EQ(Focused(), "cedar");
  ASSERT_TRUE(WaitForTimeout(tree->View(), kDeadline));
}

TEST_F(SearchTest, BackspaceWidensEscapeClearsAndAMissLeavesFocusAndSelection) {
  for (char c : std::string("abb")) Char(c);
  EXPECT_EQ(Focused(), "abbey");
  Char('\b');
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(Focused(), "ABacus");
  I("alpha")->SetSelected(true);
  I("cedar")->SetSelected(true);
  Char('z');
  EXPECT_EQ(Text(), "abz");
  EXPECT_EQ(Focused(), "ABacus");
  EXPECT_EQ(Selection(), "alpha cedar");
  Char('\x1b');
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Selection(), "");
  // Control characters and space do not search.
  Char(' ');
  Char('\t');
  EXPECT_EQ(Text(), "");
  ASSERT_TRUE(WaitForTimeout(tree->View(), kDeadline));
}

TEST_F(SearchTest, WithoutMultiSelectTheFoundItemIsSelected) {
  tree->SetMultiSelect(false);
  Char('C');
  EXPECT_EQ(Focused(), "cedar");
  EXPECT_EQ(tree->GetSelected(), I("cedar"));
  ASSERT_TRUE(WaitForTimeout(tree->View(), kDeadline));
}

TEST_F(SearchTest, OnKeyPressRunsAfterwardsInEveryCase) {
  tree->OnKeyPress = TKeyPressEvent(tree, &TKeyTree::Pressed);
  Char('a');
  Char('\x1b');
  tree->SetIncrementalSearch(false);
  Char('c');
  EXPECT_EQ(tree->pressed,
            "a\x1b"
            "c");
  EXPECT_EQ(Focused(), "alpha") << "no search while IncrementalSearch is off";
  ASSERT_TRUE(WaitForTimeout(tree->View(), kDeadline));
}

TEST_F(SearchTest, NoThreadObjectOutlivesItsSearch) {
  ASSERT_TRUE(WaitForNoThreads(kDeadline)) << "left by an earlier test";
  std::vector<TKeyTree*> trees{tree};
  for (int i = 1; i < 10; ++i) {
    trees.push_back(NewTree(form));
    trees.back()->SetIncrementalSearch(true);
    Fill(trees.back());
  }
  for (TKeyTree* t : trees) CharTo(t, 'b');
  EXPECT_EQ(TSearchTextTimeoutThread::InstanceCount(), 10);
  for (TKeyTree* t : trees) ASSERT_TRUE(WaitForTimeout(t->View(), kDeadline));
  EXPECT_TRUE(WaitForNoThreads(kDeadline));
  for (TKeyTree* t : trees) EXPECT_EQ(t->View()->FSearchText, "");
}

TEST_F(SearchTest, ThreadOfADestroyedViewEndsWithoutTouchingIt) {
  ASSERT_TRUE(WaitForNoThreads(kDeadline)) << "left by an earlier test";
  Char('a');
  // No pumping here: the thread's end reaches the view only through the
  // application's messages, so the search is still running.
  TSearchTextTimeoutThread* thread = tree->View()->FSearchThread;
  ASSERT_NE(thread, nullptr);
  tree->Free();
  tree = nullptr;
  // Still running, detached from the view and asked to end.
  EXPECT_FALSE(thread->OnTerminate.Assigned());
  EXPECT_TRUE(thread->Terminated());
  EXPECT_EQ(TSearchTextTimeoutThread::InstanceCount(), 1);
  EXPECT_TRUE(WaitForNoThreads(kDeadline));
}

}  // namespace tree_keyboard_test
