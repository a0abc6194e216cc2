// The tree view's keyboard rules as functions of the item model and the
// settings: what a key does to the focused item, which item a navigation key
// moves the focus to, and which item an incremental search finds. The view
// applies them; tests need no window.
#pragma once

#include <windows.h>

#include "Classes.h"
#include "KlTreeRows.h"

class TKlTreeItem;

// What KeyDown does with a key.
enum class TKlKeyAction {
  None,
  ExpandBranch,         // Shift + 8: the whole branch, no scrolling
  FocusParent,          // Backspace
  ToggleSelection,      // Space
  Collapse,             // Left on an expanded item, numpad minus
  Expand,               // Right on a collapsed item, numpad plus: and show the children
  ExpandBranchAndShow,  // numpad multiply
  AutoSizeColumns,      // Ctrl + numpad plus
  CollapseBranch,       // numpad divide
  Navigate,             // Up, Down, Left, Right, the page keys, Home, End
};

struct TKlKeySettings {
  bool MultiSelect = false;
  bool IgnoreEnabled = false;
  bool RightAlignedTree = false;
};

struct TKlKeyDecision {
  TKlKeyAction Action = TKlKeyAction::None;
  // The key after a right-aligned tree exchanged Left and Right.
  WORD Key = 0;
  // Left and Right that collapse or expand end the key handling at once.
  bool ReturnsEarly = false;
};

// Shift is the state after KeyDown dropped Ctrl from Ctrl + Shift.
TKlKeyDecision KlKeyDecision(WORD Key, TShiftState Shift, TKlTreeItem* Focused,
                             const TKlKeySettings& S);

// What the navigation targets read of the tree and the view.
struct TKlNavInput {
  TKlRowModel Model;
  TKlTreeItem* Focused = nullptr;
  bool IgnoreEnabled = false;
  int TopIndex = 0;
  int ViewHeight = 0;    // the view's client height
  bool HasRows = false;  // at least one row on screen
};

struct TKlNavTarget {
  TKlTreeItem* Item = nullptr;  // nil: nothing to move to
  int Index = -1;               // the item's visible index (TopIndex for the Home/End fallback)
  bool WasSelected = false;
};

// The item a navigation key (VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME,
// VK_END) moves the focus to; disabled items are passed over unless
// IgnoreEnabled.
TKlNavTarget KlFindNavigationTarget(WORD Key, const TKlNavInput& In);

// The first item of All (every item in flat order, collapsed branches
// included) whose main text starts with Text, without regard to case; nil
// when none does or Text is empty.
TKlTreeItem* KlFindSearchMatch(TKlList* All, const AnsiString& Text);
