// The tree's focus with its delayed notification, the selection operations
// over all items, and the fix-up that moves focus and selection off items
// the filter hides.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "ItemText.h"
#include "KlTreeControl.h"
#include "PumpMessages.h"

namespace tree_selection_test {

// Runs the thread's messages (the change timer among them) until Done
// answers true; false when it still does not after 30 s, far beyond any
// delay the tests set.
bool PumpUntil(const std::function<bool()>& Done) { return PumpMessagesUntil(Done); }

// Stands in for an application's event handlers: it writes each event to one log in the order of
// arrival, so a test can compare whole sequences, and it can refuse focus changes. The fixture
// creates it for each test but connects it only in Listen.
class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  // The focus event names no item, so the handler has to ask the tree which one is focused.
  TCustomKlTree* tree = nullptr;
  // OnChanging answers with this; a loop that keeps asking fails the test
  // instead of hanging it.
  bool allow = true;
  int changingCalls = 0;
  std::vector<std::string> log;
  // Tick counts in milliseconds, one for each focus event, so the size also tells how many came.
  std::vector<DWORD> focusedAt;

  void Changing(TObject*, TKlTreeItem* Item, bool& AllowChange) {
    if (++changingCalls > 200) throw Exception("OnChanging is asked without end");
    // Logged before the answer is given, so refused changes show up as well.
    log.push_back("changing " + ItemText(Item));
    AllowChange = allow;
  }
  void Focused(TObject*) {
    focusedAt.push_back(GetTickCount());
    log.push_back("focused " + ItemText(tree->GetItemFocused()));
  }
  void SelectedChange(TObject*, TKlTreeItem* Item) {
    // Either sign of selection counts during the event; Selected() later demands that the two
    // agree.
    log.push_back(
        std::string(Item->GetSelected() || Item->GetState(isSelected) ? "select " : "deselect ") +
        ItemText(Item));
  }
};

class TreeSelectionTest : public ::testing::Test {
 public:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TKlTree>(form);
    tree->SetParent(form);
    sink = Create<TSink>();
    sink->tree = tree;
  }
  // The form goes first and takes the tree along, since the tree's events point to the sink until
  // then.
  void TearDown() override {
    form->Free();
    sink->Free();
  }
  TKlTreeItem* Add(TKlTreeItem* Parent, const char* Text) {
    return tree->Items()->AddChild(Parent, StringToWideString(Text));
  }
  // Called once the starting state is set up, so that the log holds only what the test itself
  // causes.
  void Listen() {
    tree->OnChanging = TOnChangingEvent(sink, &TSink::Changing);
    tree->OnItemFocused = TNotifyEvent(sink, &TSink::Focused);
    tree->OnItemSelectedChange = TOnItemEvent(sink, &TSink::SelectedChange);
  }
  // No items, no OnChanging, the filter on.
  void Restart(bool Multi) {
    // Disconnected before the items go, so that a refusing handler from the previous round takes
    // no part in clearing them or in building the next ones.
    tree->OnChanging = nullptr;
    tree->Items()->Root()->Clear();
    tree->SetMultiSelect(Multi);
    tree->SetFilteredVisibility(true);
  }
  // The names of the selected items in display order.
  std::string Selected() {
    std::string r;
    for (int i = 0; i < tree->Items()->GetCount(); ++i) {
      TKlTreeItem* item = tree->Items()->GetItem(i);
      // An item's property and its state flag must agree. All items are checked, also those that
      // are collapsed or hidden.
      EXPECT_EQ(item->GetSelected(), item->GetState(isSelected)) << ItemText(item);
      if (item->GetSelected()) r += (r.empty() ? "" : " ") + ItemText(item);
    }
    return r;
  }
  std::string SelectionOrder() {
    std::string r;
    // Passing null starts the walk. It follows the order in which the items were selected, unlike
    // Selected(), which goes by display order.
    for (TKlTreeItem* i = tree->GetNextSelected(nullptr); i; i = tree->GetNextSelected(i))
      r += (r.empty() ? "" : " ") + ItemText(i);
    return r;
  }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
  TSink* sink = nullptr;
};

// ---------------------------------------------------------------- focus

// Between the changes time passes but no message runs: a timer left from an
// earlier change is due by then, yet only the last change's timer reports.
TEST_F(TreeSelectionTest, DelayedFocusChangesNotifyOnceForTheLastItem) {
  TKlTreeItem* items[5];
  for (int i = 0; i < 5; ++i) items[i] = Add(nullptr, std::string(1, char('A' + i)).c_str());
  tree->SetChangeDelay(300);
  Listen();
  DWORD last = 0;
  for (int i = 1; i < 5; ++i) {
    // Read before the change, so the measured time cannot leave out part of the delay. The limit
    // below is 250 instead of 300 because the tick counter advances in coarse steps.
    last = GetTickCount();
    EXPECT_TRUE(tree->DoSetFocusedEx(items[i], false, true));
    // Sleep runs no messages. Three pauses make 450 ms, so a timer started by the first change
    // would be overdue when the pump starts, and the event would come too early.
    if (i < 4) Sleep(150);
  }
  EXPECT_TRUE(sink->focusedAt.empty()) << "nothing before the delay";
  ASSERT_TRUE(PumpUntil([&] { return !sink->focusedAt.empty(); }));
  ASSERT_EQ(sink->focusedAt.size(), 1u);
  EXPECT_GE(sink->focusedAt[0] - last, 250u) << "the delay counts from the last change";
  EXPECT_EQ(sink->log.back(), "focused E");
  EXPECT_FALSE(tree->ChangeTimer()->Enabled()) << "nothing more to report";
}

TEST_F(TreeSelectionTest, ADelayedNotificationIsDroppedWhenTheFocusMovedOn) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(nullptr, "B");
  tree->SetChangeDelay(300);
  tree->SetItemFocused(a);
  Listen();
  // The third argument asks for the delayed event, the second would force the change.
  tree->DoSetFocusedEx(b, false, true);
  tree->SetItemFocused(a);  // not delayed: reported at once
  ASSERT_EQ(sink->focusedAt.size(), 1u);
  // The timer started for B still runs, although the focus on A was already reported.
  ASSERT_TRUE(tree->ChangeTimer()->Enabled());
  // Until the timer fired (it stops itself then).
  ASSERT_TRUE(PumpUntil([&] { return !tree->ChangeTimer()->Enabled(); }));
  EXPECT_EQ(sink->focusedAt.size(), 1u) << "B is no longer focused when the timer fires";
}

TEST_F(TreeSelectionTest, WithoutADelayTheNotificationComesAtOnce) {
  TKlTreeItem* a = Add(nullptr, "A");
  tree->SetChangeDelay(0);
  Listen();
  // A delay is asked for, but with ChangeDelay at 0 the event arrives before the call returns.
  EXPECT_TRUE(tree->DoSetFocusedEx(a, false, true));
  EXPECT_EQ(sink->focusedAt.size(), 1u);
  EXPECT_FALSE(tree->DoSetFocusedEx(a, false, true)) << "the same item again changes nothing";
  EXPECT_EQ(sink->focusedAt.size(), 1u);
}

TEST_F(TreeSelectionTest, ARefusedChangeKeepsTheFocusAndSelectsTheOldItemAgain) {
  tree->SetMultiSelect(false);
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(nullptr, "B");
  tree->SetItemFocused(a);
  Listen();
  sink->allow = false;
  tree->SetItemFocused(b);
  EXPECT_EQ(tree->GetItemFocused(), a);
  EXPECT_TRUE(a->GetState(isFocused));
  EXPECT_FALSE(b->GetState(isFocused));
  EXPECT_EQ(tree->GetSelected(), a);
  EXPECT_EQ(Selected(), "A");
  // The old item is deselected before the refusal takes effect and then selected again, so
  // listeners see both events, but no focus event.
  EXPECT_EQ(sink->log, (std::vector<std::string>{"changing B", "deselect A", "select A"}));
  sink->log.clear();
  // Forcing still asks OnChanging, as the log shows, but overrides its refusal.
  EXPECT_TRUE(tree->DoSetFocusedEx(b, true, false)) << "a forced change is not refused";
  EXPECT_EQ(tree->GetItemFocused(), b);
  EXPECT_EQ(Selected(), "B");
  EXPECT_EQ(sink->log,
            (std::vector<std::string>{"changing B", "deselect A", "select B", "focused B"}));
}

TEST_F(TreeSelectionTest, FocusingTogglesTheItemUnderMultiSelect) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(nullptr, "B");
  b->SetSelected(true);
  // A was not selected, so focusing it selects it and B stays selected; the same toggle then
  // removes B.
  tree->SetItemFocused(a);
  EXPECT_EQ(Selected(), "A B");
  tree->SetItemFocused(b);
  EXPECT_EQ(Selected(), "A") << "B was selected, so focusing it deselects it";
  EXPECT_TRUE(b->GetState(isFocused));
  EXPECT_FALSE(a->GetState(isFocused));
}

TEST_F(TreeSelectionTest, AutoExpandOpensTheFocusedItemAndAutoCollapseClosesTheOldBranch) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* a1 = Add(a, "A1");
  Add(a1, "A11");
  TKlTreeItem* b = Add(nullptr, "B");
  Add(b, "B1");
  tree->SetAutoExpand(true);
  tree->SetAutoCollapse(true);
  // Opens A alone. A1 stays closed, so its opening below can only come from the focus.
  a->Expand(false);
  tree->SetItemFocused(a1);
  EXPECT_TRUE(a1->GetExpanded());
  // Moving to another branch closes the old one at both levels, A1 as well as A.
  tree->SetItemFocused(b);
  EXPECT_TRUE(b->GetExpanded());
  EXPECT_FALSE(a1->GetExpanded());
  EXPECT_FALSE(a->GetExpanded());
}

TEST_F(TreeSelectionTest, WritingTheItemsLeavesFocusAndSelectionAlone) {
  TKlTreeItem* a = Add(nullptr, "A");
  Add(nullptr, "B")->SetSelected(true);
  tree->SetItemFocused(a);
  Listen();
  // With refusal on, a focus change during the writing would leave a "changing" entry in the log
  // even though the focus stays.
  sink->allow = false;
  TMemoryStream* stream = Create<TMemoryStream>();
  tree->Items()->WriteData(stream);
  stream->Free();
  EXPECT_EQ(tree->GetItemFocused(), a);
  EXPECT_TRUE(a->GetState(isFocused));
  EXPECT_EQ(Selected(), "A B");
  EXPECT_TRUE(sink->log.empty()) << "no event while writing";
}

// ---------------------------------------------------------------- reading it

TEST_F(TreeSelectionTest, ReadingTheSelectionWithAndWithoutMultiSelect) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(nullptr, "B");
  TKlTreeItem* c = Add(nullptr, "C");
  c->SetSelected(true);
  a->SetSelected(true);
  // Under MultiSelect this moves only the anchor: B is neither selected nor focused, and the count
  // stays at the two items selected before.
  tree->SetSelected(b);
  EXPECT_EQ(tree->GetSelected(), b) << "with MultiSelect only the anchor";
  EXPECT_EQ(tree->GetItemFocused(), nullptr);
  EXPECT_EQ(tree->GetSelectedCount(), 2);
  EXPECT_EQ(SelectionOrder(), "C A");
  EXPECT_EQ(tree->GetNextSelected(b), nullptr) << "B is not selected";
  TKlList* list = Create<TKlList>();
  tree->AllSelected(list);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(0), c);

  tree->SetMultiSelect(false);
  // Switching MultiSelect off drops the selection. From then on the focused item is the selection,
  // and nothing is focused yet.
  EXPECT_EQ(tree->GetSelectedCount(), 0);
  tree->SetSelected(b);
  EXPECT_EQ(tree->GetItemFocused(), b) << "without MultiSelect writing it focuses";
  EXPECT_EQ(tree->GetSelectedCount(), 1);
  EXPECT_EQ(tree->GetNextSelected(nullptr), b);
  EXPECT_EQ(tree->GetNextSelected(b), nullptr);
  // The list is refilled, not added to: it held two items and now holds one.
  tree->AllSelected(list);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Get(0), b);
  list->Free();
}

// ---------------------------------------------------------------- operations

// A (expanded): A1, A2 (disabled); B (collapsed): B1, B2; C (expanded,
// hidden by the filter): C1; D.
class SelectionTableTest : public TreeSelectionTest {
 public:
  void SetUp() override {
    TreeSelectionTest::SetUp();
    a = Add(nullptr, "A");
    a1 = Add(a, "A1");
    a2 = Add(a, "A2");
    b = Add(nullptr, "B");
    b1 = Add(b, "B1");
    Add(b, "B2");
    c = Add(nullptr, "C");
    c1 = Add(c, "C1");
    d = Add(nullptr, "D");
    a2->SetEnabled(false);
    a->Expand(false);
    c->Expand(false);
    // Only a mark as long as the filter is off; C and C1 disappear just in the cases that switch
    // it on.
    c->SetHidden(true);
  }
  TKlTreeItem *a, *a1, *a2, *b, *b1, *c, *c1, *d;
};

// One row of the table: the state to start from, the operation, and the names expected to be
// selected in display order. A null order means that the order of selecting is not checked.
struct TSelectionCase {
  const char* name;
  bool filtered;
  const char* before;  // selected first, in this order
  std::function<void(TKlTree*, SelectionTableTest*)> run;
  const char* after;
  const char* order;  // the selection list afterwards, when it matters
};

TEST_F(SelectionTableTest, EveryOperationVisitsItsItems) {
  using F = SelectionTableTest;
  // Finds an item by its exact text. An unknown name gives null, which the loop below would call
  // through, so "before" may name only items of the fixture.
  auto item = [](F* f, const std::string& n) {
    for (int i = 0; i < f->tree->Items()->GetCount(); ++i)
      if (ItemText(f->tree->Items()->GetItem(i)) == n) return f->tree->Items()->GetItem(i);
    return static_cast<TKlTreeItem*>(nullptr);
  };
  // SelectAll filtered takes the disabled A2 but not the children of the collapsed B or the hidden
  // C; unfiltered it takes collapsed items too, which SelectAllEx(false) leaves out. An argument
  // of true reaches collapsed and hidden items alike. Inverting leaves items outside its reach as
  // they were: filtered, from "A1 B1 C1", A1 goes, A, A2, B and D come, and B1 and C1 stay. Ranges
  // include both ends, yet a range from an item to itself selects nothing.
  const std::vector<TSelectionCase> cases = {
      {"SelectAll filtered", true, "", [](TKlTree* t, F*) { t->SelectAll(); }, "A A1 A2 B D",
       nullptr},
      {"SelectAll unfiltered", false, "", [](TKlTree* t, F*) { t->SelectAll(); },
       "A A1 A2 B B1 B2 C C1 D", nullptr},
      {"SelectAllEx(false) unfiltered", false, "", [](TKlTree* t, F*) { t->SelectAllEx(false); },
       "A A1 A2 B C C1 D", nullptr},
      {"SelectAllEx(false) filtered", true, "", [](TKlTree* t, F*) { t->SelectAllEx(false); },
       "A A1 A2 B D", nullptr},
      {"SelectAllEx(true) filtered", true, "", [](TKlTree* t, F*) { t->SelectAllEx(true); },
       "A A1 A2 B B1 B2 C C1 D", nullptr},
      {"InvertSelection filtered", true, "A1 B1 C1", [](TKlTree* t, F*) { t->InvertSelection(); },
       "A A2 B B1 C1 D", nullptr},
      {"InvertSelection unfiltered", false, "A1 B1 C1",
       [](TKlTree* t, F*) { t->InvertSelection(); }, "A A2 B B2 C D", nullptr},
      {"InvertSelectionEx(false) unfiltered", false, "A1 B1 C1",
       [](TKlTree* t, F*) { t->InvertSelectionEx(false); }, "A A2 B B1 C D", nullptr},
      {"InvertSelectionEx(true) filtered", true, "A1 B1 C1",
       [](TKlTree* t, F*) { t->InvertSelectionEx(true); }, "A A2 B B2 C D", nullptr},
      {"DeselectAll filtered", true, "A1 C B1", [](TKlTree* t, F*) { t->DeselectAll(); }, "C",
       nullptr},
      {"DeselectAll unfiltered", false, "A1 C B1", [](TKlTree* t, F*) { t->DeselectAll(); }, "",
       nullptr},
      {"DeselectAllEx(true) filtered", true, "A1 C B1",
       [](TKlTree* t, F*) { t->DeselectAllEx(true); }, "", nullptr},
      {"SelectRangeEx down", false, "",
       [](TKlTree* t, F* f) { t->SelectRangeEx(f->a1, f->b, false); }, "A1 B", "A1 B"},
      {"SelectRangeEx up", false, "",
       [](TKlTree* t, F* f) { t->SelectRangeEx(f->b, f->a1, false); }, "A1 B", "B A1"},
      {"SelectRangeEx with disabled", false, "",
       [](TKlTree* t, F* f) { t->SelectRangeEx(f->b, f->a1, true); }, "A1 A2 B", "B A2 A1"},
      {"SelectRangeEx from nil", false, "",
       [](TKlTree* t, F* f) { t->SelectRange(nullptr, f->a1); }, "A A1", nullptr},
      {"SelectRangeEx one item", false, "", [](TKlTree* t, F* f) { t->SelectRange(f->b, f->b); },
       "", nullptr},
      {"SelectRangeEx over a hidden item", true, "",
       [](TKlTree* t, F* f) { t->SelectRangeEx(f->b1, f->d, true); }, "B1 B2 C C1 D", nullptr},
      {"SelectRange2Ex filtered", true, "",
       [](TKlTree* t, F* f) { t->SelectRange2Ex(f->a, f->d, false, true); }, "A A1 A2 B", nullptr},
      {"SelectRange2Ex filtered up, no disabled", true, "",
       [](TKlTree* t, F* f) { t->SelectRange2Ex(f->d, f->a, false, false); }, "A A1 B", nullptr},
      {"SelectRange2Ex including hidden", true, "",
       [](TKlTree* t, F* f) { t->SelectRange2Ex(f->b1, f->d, true, true); }, "B1 B2 C C1 D",
       nullptr},
      {"SelectRange2Ex unfiltered", false, "",
       [](TKlTree* t, F* f) { t->SelectRange2Ex(f->a2, f->b, false, false); }, "B", nullptr},
  };
  for (const TSelectionCase& k : cases) {
    for (bool multi : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (multi ? "" : " without MultiSelect"));
      // MultiSelect must be on to build the starting selection. Clearing with true also reaches
      // items that the previous case's filter still hides.
      tree->SetMultiSelect(true);
      tree->DeselectAllEx(true);
      tree->SetFilteredVisibility(k.filtered);
      std::string before = k.before;
      // Splits at the spaces: "A1 C" gives A1 from 0 to 2, then C from 3 to the end at 4, and p =
      // 5 ends the loop. An empty text selects nothing.
      for (size_t p = 0; p < before.size();) {
        size_t e = before.find(' ', p);
        if (e == std::string::npos) e = before.size();
        item(this, before.substr(p, e - p))->SetSelected(true);
        p = e + 1;
      }
      const std::string start = Selected();
      // Switching it off empties the selection built above, so anything found afterwards would
      // have been selected by the operation itself.
      tree->SetMultiSelect(multi);
      k.run(tree, this);
      if (!multi) {
        EXPECT_EQ(Selected(), "") << "nothing happens without MultiSelect";
        continue;
      }
      EXPECT_EQ(Selected(), k.after) << "from " << start;
      // A null order must not reach the comparison, which would read it as a string.
      if (k.order) {
        EXPECT_EQ(SelectionOrder(), k.order);
      }
    }
  }
}

TEST_F(SelectionTableTest, KeepSelectionWithinLevelHoldsForTheOperations) {
  tree->SetKeepSelectionWithinLevel(true);
  a1->SetSelected(true);
  tree->SelectAllEx(true);
  // A1 sets the level. All items are visited, but only those at its depth are taken, also under
  // other parents; A, B, C and D are passed over.
  EXPECT_EQ(Selected(), "A1 A2 B1 B2 C1");
}

// ---------------------------------------------------------------- the fix-up

TEST_F(TreeSelectionTest, HidingTheFocusedChildMovesFocusAndSelectionToItsParent) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi ? "MultiSelect" : "single selection");
    // The filter must be on, since hiding an item moves the focus only when the item really
    // disappears.
    Restart(multi);
    TKlTreeItem* p = Add(nullptr, "P");
    TKlTreeItem* q = Add(p, "Q");
    TKlTreeItem* k = Add(q, "K");
    // Opens P and Q together, so that K is shown and can hold the focus.
    p->Expand(true);
    tree->SetItemFocused(k);
    tree->SetSelected(k);
    // The fix-up runs within this call; no message has to be pumped before the checks.
    k->SetHidden(true);
    EXPECT_EQ(tree->GetItemFocused(), q);
    EXPECT_EQ(tree->GetSelected(), q);
    EXPECT_FALSE(k->GetSelected());
    EXPECT_FALSE(k->GetState(isFocused));
    EXPECT_TRUE(q->GetState(isFocused));
    EXPECT_EQ(Selected(), "Q");
    // Hiding a branch above the focus moves it past every hidden level.
    q->SetHidden(true);
    EXPECT_EQ(tree->GetItemFocused(), p);
    EXPECT_EQ(Selected(), "P");
  }
}

TEST_F(TreeSelectionTest, AHiddenTopLevelItemGivesWayToThePreviousShownOne) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi ? "MultiSelect" : "single selection");
    Restart(multi);
    TKlTreeItem* x = Add(nullptr, "X");
    TKlTreeItem* y = Add(nullptr, "Y");
    TKlTreeItem* z = Add(nullptr, "Z");
    tree->SetItemFocused(z);
    tree->SetSelected(z);
    z->SetHidden(true);
    EXPECT_EQ(tree->GetItemFocused(), y);
    EXPECT_EQ(tree->GetSelected(), y);
    // Y stands after the first item only: the focus never goes to position
    // 0, but a single selection (which is the focus) does.
    y->SetHidden(true);
    EXPECT_EQ(tree->GetItemFocused(), multi ? nullptr : x);
    // Under MultiSelect this is the anchor, which may go to X even though the focus ends up empty.
    EXPECT_EQ(tree->GetSelected(), x);
  }
}

TEST_F(TreeSelectionTest, TheFixUpEndsWhenOnChangingRefusesEverything) {
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi ? "MultiSelect" : "single selection");
    Restart(multi);
    TKlTreeItem* x = Add(nullptr, "X");
    TKlTreeItem* p = Add(nullptr, "P");
    TKlTreeItem* k = Add(p, "K");
    p->Expand(false);
    // Focus and selection are set before the sink listens, as it would refuse them.
    tree->SetItemFocused(k);
    tree->SetSelected(k);
    Listen();
    sink->allow = false;
    sink->changingCalls = 0;
    k->SetHidden(true);
    // The refusal does not hold here: leaving the focus on a hidden item would be worse than
    // overriding the handler.
    EXPECT_EQ(tree->GetItemFocused(), p);
    EXPECT_EQ(tree->GetSelected(), p);
    // A few questions are allowed, but not one for each attempt without end; past 200 the sink
    // would throw.
    EXPECT_LE(sink->changingCalls, 3);
    p->SetHidden(true);
    EXPECT_EQ(tree->GetItemFocused(), multi ? nullptr : x);
    // Holds in both rounds: either nothing is focused or the focused item is shown.
    EXPECT_FALSE(tree->GetItemFocused() && tree->GetItemFocused()->Hidden());
  }
}

TEST_F(TreeSelectionTest, TheFixUpForgetsAHiddenHotItem) {
  tree->SetFilteredVisibility(true);
  TKlTreeItem* a = Add(nullptr, "A");
  // Both fields are set directly, without a mouse or a drag. Hiding the item must clear them, or
  // the view would go on treating an item without a row as hot.
  tree->View()->FTrackItem = a;
  tree->View()->FDropTarget = a;
  a->SetHidden(true);
  EXPECT_EQ(tree->View()->FTrackItem, nullptr);
  EXPECT_EQ(tree->View()->FDropTarget, nullptr);
}

}  // namespace tree_selection_test
