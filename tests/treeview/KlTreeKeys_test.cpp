// The keyboard rules without a window: the key map over expanded, collapsed
// and disabled items, the navigation targets of the eight keys over uniform
// and mixed row heights, and the incremental search's match.
#include "KlTreeKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordingTree.h"

namespace tree_tests {
namespace {

// Top level a b c d e f g h; b is expanded with b1 and b2 (disabled), c is
// collapsed with c1, d is disabled. Shown: a b b1 b2 c d e f g h (0..9).
class KeysTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    tree->multiSelect = true;
    for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h"}) Add(nullptr, n);
    Add(Item("b"), "b1");
    Add(Item("b"), "b2");
    Add(Item("c"), "c1");
    Item("b")->Expand(false);
    Item("b2")->SetEnabled(false);
    Item("d")->SetEnabled(false);
    for (int i = 0; i < tree->allItems->Count(); ++i) {
      auto* t = static_cast<TKlTreeItem*>(tree->allItems->FastGet(i));
      t->SetText(StringToWideString(Name(t)));
    }
    in.Model.All = tree->allItems;
    in.Model.LineHeight = 10;
    in.ViewHeight = 35;  // 4 rows counted, a page of 3
    in.HasRows = true;
  }
  TKlTreeItem* Focus(const std::string& N) { return N.empty() ? nullptr : Item(N); }
  TKlNavInput in;
};

TEST_F(KeysTest, KeyMap) {
  using A = TKlKeyAction;
  const TShiftState none, shift{ssShift}, ctrl{ssCtrl};
  struct Case {
    WORD key;
    TShiftState shift;
    const char* focused;
    const char* disabled;  // an item disabled for this case
    bool multiSelect, ignoreEnabled, rightAligned;
    A action;
    WORD mapped;
    bool early;
  };
  const Case cases[] = {
      // Left collapses an expanded item and ends there; otherwise it navigates.
      {VK_LEFT, none, "b", "", false, false, false, A::Collapse, VK_LEFT, true},
      {VK_LEFT, none, "c", "", false, false, false, A::Navigate, VK_LEFT, false},
      {VK_LEFT, none, "b", "b", false, false, false, A::Navigate, VK_LEFT, false},
      {VK_LEFT, none, "b", "b", false, true, false, A::Collapse, VK_LEFT, true},
      {VK_LEFT, none, "", "", false, false, false, A::Navigate, VK_LEFT, false},
      // Right expands a collapsed item that has children or forced buttons.
      {VK_RIGHT, none, "c", "", false, false, false, A::Expand, VK_RIGHT, true},
      {VK_RIGHT, none, "b", "", false, false, false, A::Navigate, VK_RIGHT, false},
      {VK_RIGHT, none, "e", "", false, false, false, A::Navigate, VK_RIGHT, false},
      {VK_RIGHT, none, "c", "c", false, false, false, A::Navigate, VK_RIGHT, false},
      // A right-aligned tree exchanges the two.
      {VK_LEFT, none, "c", "", false, false, true, A::Expand, VK_RIGHT, true},
      {VK_RIGHT, none, "b", "", false, false, true, A::Collapse, VK_LEFT, true},
      {VK_RIGHT, none, "c", "", false, false, true, A::Navigate, VK_LEFT, false},
      // Shift + 8 expands the branch; 8 alone does nothing.
      {'8', shift, "c", "", false, false, false, A::ExpandBranch, '8', false},
      {'8', none, "c", "", false, false, false, A::None, '8', false},
      {'8', shift, "e", "", false, false, false, A::None, '8', false},
      // Backspace needs an eligible parent.
      {VK_BACK, none, "b1", "", false, false, false, A::FocusParent, VK_BACK, false},
      {VK_BACK, none, "a", "", false, false, false, A::None, VK_BACK, false},
      {VK_BACK, none, "b1", "b", false, false, false, A::None, VK_BACK, false},
      {VK_BACK, none, "b1", "b", false, true, false, A::FocusParent, VK_BACK, false},
      // Space only with MultiSelect and a usable focused item.
      {VK_SPACE, none, "e", "", true, false, false, A::ToggleSelection, VK_SPACE, false},
      {VK_SPACE, none, "e", "", false, false, false, A::None, VK_SPACE, false},
      {VK_SPACE, none, "d", "", true, false, false, A::None, VK_SPACE, false},
      {VK_SPACE, none, "", "", true, false, false, A::None, VK_SPACE, false},
      // The numpad keys.
      {VK_MULTIPLY, none, "c", "", false, false, false, A::ExpandBranchAndShow, VK_MULTIPLY, false},
      {VK_MULTIPLY, none, "e", "", false, false, false, A::None, VK_MULTIPLY, false},
      {VK_ADD, ctrl, "", "", false, false, false, A::AutoSizeColumns, VK_ADD, false},
      {VK_ADD, none, "c", "", false, false, false, A::Expand, VK_ADD, false},
      {VK_ADD, none, "b", "", false, false, false, A::None, VK_ADD, false},
      {VK_SUBTRACT, none, "b", "", false, false, false, A::Collapse, VK_SUBTRACT, false},
      {VK_SUBTRACT, none, "c", "", false, false, false, A::None, VK_SUBTRACT, false},
      {VK_DIVIDE, none, "e", "", false, false, false, A::CollapseBranch, VK_DIVIDE, false},
      {VK_DIVIDE, none, "d", "", false, false, false, A::None, VK_DIVIDE, false},
      {VK_DIVIDE, none, "", "", false, false, false, A::None, VK_DIVIDE, false},
      // Navigation keys, and keys the map does not know.
      {VK_UP, none, "", "", false, false, false, A::Navigate, VK_UP, false},
      {VK_NEXT, ctrl, "a", "", true, false, false, A::Navigate, VK_NEXT, false},
      {VK_END, shift, "a", "", true, false, false, A::Navigate, VK_END, false},
      {'A', none, "a", "", false, false, false, A::None, 'A', false},
      {VK_RETURN, none, "c", "", false, false, false, A::None, VK_RETURN, false},
  };
  for (const Case& c : cases) {
    if (*c.disabled) Item(c.disabled)->SetEnabled(false);
    TKlKeyDecision d =
        KlKeyDecision(c.key, c.shift, Focus(c.focused),
                      TKlKeySettings{c.multiSelect, c.ignoreEnabled, c.rightAligned});
    EXPECT_EQ(d.Action, c.action) << c.key << " on " << c.focused;
    EXPECT_EQ(d.Key, c.mapped) << c.key << " on " << c.focused;
    EXPECT_EQ(d.ReturnsEarly, c.early) << c.key << " on " << c.focused;
    if (*c.disabled) Item(c.disabled)->SetEnabled(true);
  }
  // A leaf marked expanded (by a recursive expansion) is left for its parent.
  Item("e")->Expand(false);
  EXPECT_EQ(KlKeyDecision(VK_LEFT, none, Item("e"), {}).Action, A::Navigate);
  Item("e")->Collapse(false);
  // Forced buttons make a leaf expandable.
  Item("e")->SetForceButtons(true);
  EXPECT_EQ(KlKeyDecision(VK_RIGHT, none, Item("e"), {}).Action, A::Expand);
}

TEST_F(KeysTest, NavigationTargets) {
  Item("c")->SetSelected(true);
  Item("h")->SetSelected(true);
  struct Case {
    WORD key;
    const char* focused;
    bool ignoreEnabled;
    const char* target;  // "" for nil
    int index;
    bool wasSelected;
  };
  const Case cases[] = {
      // Up and Down: the neighbouring eligible shown item, else the focused one.
      {VK_UP, "c", false, "b1", 2, false},
      {VK_UP, "c", true, "b2", 3, false},
      {VK_UP, "a", false, "a", 0, false},
      {VK_DOWN, "b1", false, "c", 4, true},
      {VK_DOWN, "c", false, "e", 6, false},
      {VK_DOWN, "h", false, "h", 9, true},
      {VK_UP, "", false, "a", 0, false},
      {VK_DOWN, "", false, "a", 0, false},
      // Pages of three eligible items after or before the focused one.
      {VK_NEXT, "a", false, "c", 4, true},
      {VK_NEXT, "c", false, "g", 8, false},  // d is not counted
      {VK_NEXT, "f", false, "h", 9, true},   // fewer remain: the last
      {VK_PRIOR, "h", false, "e", 6, false},
      {VK_PRIOR, "e", false, "b", 1, false},
      {VK_PRIOR, "b", false, "a", 0, false},
      {VK_NEXT, "", false, "", -1, false},
      {VK_PRIOR, "", false, "", -1, false},
      // Home and End.
      {VK_HOME, "e", false, "a", 0, false},
      {VK_END, "a", false, "h", 9, false},  // End never reports a selected target
      {VK_HOME, "", false, "", -1, false},
      {VK_END, "", false, "", -1, false},
  };
  for (const Case& c : cases) {
    in.Focused = Focus(c.focused);
    in.IgnoreEnabled = c.ignoreEnabled;
    TKlNavTarget t = KlFindNavigationTarget(c.key, in);
    EXPECT_EQ(t.Item ? Name(t.Item) : "", c.target) << c.key << " from " << c.focused;
    EXPECT_EQ(t.Index, c.index) << c.key << " from " << c.focused;
    EXPECT_EQ(t.WasSelected, c.wasSelected) << c.key << " from " << c.focused;
  }
}

TEST_F(KeysTest, NavigationPassesOverDisabledItemsAtTheEnds) {
  Item("a")->SetEnabled(false);
  Item("h")->SetEnabled(false);
  Item("h")->SetSelected(true);
  in.TopIndex = 2;
  auto target = [&](WORD Key, const char* F) {
    in.Focused = Focus(F);
    TKlNavTarget t = KlFindNavigationTarget(Key, in);
    return (t.Item ? Name(t.Item) : "nil") + " " + std::to_string(t.Index) +
           (t.WasSelected ? " selected" : "");
  };
  // The first eligible item is found where it stands.
  EXPECT_EQ(target(VK_DOWN, ""), "b 1");
  EXPECT_EQ(target(VK_HOME, "e"), "b 1");
  EXPECT_EQ(target(VK_UP, "b"), "b 1");
  EXPECT_EQ(target(VK_END, "e"), "g 8");
  EXPECT_EQ(target(VK_DOWN, "g"), "g 8");
  // The page reports the state of the last item it looked at.
  EXPECT_EQ(target(VK_NEXT, "f"), "g 8 selected");
  // Nothing eligible at all: the focused item, at the top row's index.
  for (int i = 0; i < tree->allItems->Count(); ++i)
    static_cast<TKlTreeItem*>(tree->allItems->FastGet(i))->SetEnabled(false);
  EXPECT_EQ(target(VK_HOME, "e"), "e 2");
  EXPECT_EQ(target(VK_END, "e"), "e 2");
  EXPECT_EQ(target(VK_DOWN, ""), "nil -1");
  in.IgnoreEnabled = true;
  EXPECT_EQ(target(VK_HOME, "e"), "a 0");
}

TEST_F(KeysTest, PagesOverMixedRowHeights) {
  in.Model.MultilineCount = 1;
  for (int i = 0; i < tree->allItems->Count(); ++i) {
    auto* t = static_cast<TKlTreeItem*>(tree->allItems->FastGet(i));
    t->SetOwnerHeight(false);
    t->SetHeight(Name(t) == "b1" ? 25 : 10);
  }
  auto target = [&](WORD Key, const char* F, int Top) {
    in.Focused = Item(F);
    in.TopIndex = Top;
    TKlNavTarget t = KlFindNavigationTarget(Key, in);
    return Name(t.Item) + " " + std::to_string(t.Index);
  };
  // Page Down: the rows from the top index until they fill 35 pixels (a b b1).
  EXPECT_EQ(target(VK_NEXT, "a", 0), "b1 2");
  // From top c: c d e f fill it, a page of 3 (d is not counted).
  EXPECT_EQ(target(VK_NEXT, "c", 4), "g 8");
  // Page Up: the rows above the focused one that fill the view (e d c b2).
  EXPECT_EQ(target(VK_PRIOR, "e", 4), "b 1");
  // b1 is tall: the rows above c fill the view at b1, a page of 2 (uniform
  // rows would reach a).
  EXPECT_EQ(target(VK_PRIOR, "c", 4), "b 1");
}

TEST_F(KeysTest, SearchMatchesThePrefixInFlatOrderIgnoringCase) {
  Item("c1")->SetText(L"Abacus");
  Item("e")->SetText(L"abbey");
  Item("f")->SetText(L"ABC");
  struct Case {
    const char* text;
    const char* found;
  };
  const Case cases[] = {
      {"ab", "c1"},  // inside the collapsed c, before e in flat order
      {"ABB", "e"}, {"abc", "f"}, {"b1", "b1"}, {"x", ""}, {"", ""}, {"abbey!", ""},
  };
  for (const Case& c : cases) {
    TKlTreeItem* t = KlFindSearchMatch(tree->allItems, c.text);
    EXPECT_EQ(t ? Name(t) : "", c.found) << c.text;
  }
}

}  // namespace
}  // namespace tree_tests
