/*
 * Sends key and character messages to a tree list and compares what they leave behind: the focused
 * node and column, the selection and its anchor, the search text, the editor and the clipboard.
 * Much of it runs as tables over one shared tree: a case sets its options, puts the focus on a
 * named node, sends its keys and compares names. Since the tree outlives the case, each case has
 * to set or put back the options it depends on. Keys are written as text, with S, C and A before
 * them for Shift, Ctrl and Alt. Further tests hook the tree's events, which may veto a key or even
 * free the tree while it handles one.
 */
#include <utility>

#include "TreeListKeysFixture.h"

namespace {

using namespace kt;
using treelist_keys_fixture::KeysTest;
using treelist_keys_fixture::TKeyedTreeList;

// Key sequences from a focused root with nothing selected, against the focus,
// the selection, the anchor and the count notifications they give.
struct TSequenceCase {
  const char* start;
  std::vector<std::string> keys;
  // Switched on and off for this case only and reversed after it. The reversal does not look at
  // the earlier state, so setOptions may hold only options that are normally off, and clearOptions
  // only ones that are normally on.
  uint32_t setOptions, clearOptions;
  const char* focus;
  // The names of the selected nodes with spaces between them; empty when nothing is selected.
  const char* selection;
  const char* anchor;
  // Notifications over the whole sequence. A key gives one when the number of selected nodes
  // changes, however many nodes it adds: S+End from R2 selects four and counts once, while a plain
  // move from one selected node to the next adds none.
  int countChanges;
};

TEST_F(KeysTest, KeySequencesMoveTheFocusAndGrowAndShrinkTheSelection) {
  const TSequenceCase cases[] = {
      // Shift grows a range from the anchor and shrinks it on the way back.
      {"R2", {"S+Down", "S+Down"}, 0, 0, "R4", "R2 R3 R4", "R2", 2},
      {"R2", {"S+Down", "S+Down", "S+Up"}, 0, 0, "R3", "R2 R3", "R2", 3},
      {"R3", {"S+Up", "S+Up", "S+Down"}, 0, 0, "R2", "R2 R3", "R3", 3},
      // Ctrl moves the focus and leaves the selection.
      {"R2", {"Down", "C+Down", "C+Down"}, 0, 0, "R5", "R3", "nil", 1},
      // Ctrl+Space adds the focused node only with rows selected or editing off.
      {"R2", {"Down", "C+Down", "C+Down", "C+Space"}, 0, 0, "R5", "R3", "nil", 1},
      {"R2", {"Down", "C+Down", "C+Down", "C+Space"}, 0, ktoEditing, "R5", "R3 R5", "R5", 2},
      {"R2", {"Down", "C+Down", "C+Down", "C+Space"}, ktoRowSelect, 0, "R5", "R3 R5", "R5", 2},
      // A Ctrl move ends the range: the next Shift move starts from the anchor.
      {"R1", {"S+Down", "C+Down", "S+Down"}, 0, 0, "R4", "R1 R2 R3 R4", "R1", 2},
      // A plain move leaves only the new focused node selected.
      {"R1", {"S+Down", "S+Down", "Down"}, 0, 0, "R4", "R4", "nil", 3},
      {"R2", {"Up"}, 0, 0, "R1", "R1", "nil", 1},
      // At the last node the focus cannot move and one selected node stays.
      {"R5", {"Down", "Down"}, 0, 0, "R5", "R5", "nil", 1},
      {"R3", {"Down", "C+Down", "Down"}, 0, 0, "R5", "R4", "nil", 1},
      // Shift+End and Shift+Home select to the ends from the anchor.
      {"R2", {"S+End"}, 0, 0, "R5", "R2 R3 R4 R5", "R2", 1},
      {"R2", {"S+End", "S+Home"}, 0, 0, "R0", "R0 R1 R2", "R2", 2},
      // Ctrl+Shift moves select ranges as Shift does.
      {"R3", {"CS+Up"}, 0, 0, "R2", "R2 R3", "R3", 1},
      // Home and End without Shift move between columns, not nodes.
      {"R2", {"End"}, 0, 0, "R2", "R2", "nil", 1},
      // Rows selected as a whole: Right expands, then enters the first child;
      // Left from a first child goes to the parent.
      {"R2", {"Right", "Right"}, ktoRowSelect, 0, "R2.0", "R2.0", "nil", 1},
      {"R2", {"Right", "Right", "Left"}, ktoRowSelect, 0, "R2", "R2", "nil", 1},
      {"R2", {"Right", "Left"}, ktoRowSelect, 0, "R2", "R2", "nil", 1},
      // Without multi-selection nothing is selected by the moves.
      {"R2", {"S+Down", "Down"}, 0, ktoMultiSelect, "R4", "", "nil", 0},
  };
  for (const TSequenceCase& c : cases) {
    // Builds a label such as "R2 + S+Down S+Down", so that a failure names its case.
    SCOPED_TRACE(std::string(c.start) + " +" + [&] {
      std::string s;
      for (const std::string& k : c.keys) s += " " + k;
      return s;
    }());
    tree->SetOptions((tree->Options() | c.setOptions) & ~c.clearOptions);
    // Cases with Right leave R2 expanded. Without the collapse, Down from R2 in a later case would
    // go to R2.0 instead of R3.
    tree->FullCollapse();
    Focus(Node(c.start));
    Keys(c.keys);
    EXPECT_EQ(Name(tree->FocusedNode()), c.focus);
    EXPECT_EQ(Selection(), c.selection);
    EXPECT_EQ(Name(tree->SelectionAnchor()), c.anchor);
    EXPECT_EQ(tree->countChanges, c.countChanges);
    // Reverses the change made at the start of the case, so that the next one begins with the
    // usual options.
    tree->SetOptions((tree->Options() | c.clearOptions) & ~c.setOptions);
  }
}

// The tree has two column positions, 0 and 1. With ktxHorzThrough, Right from position 1 goes on
// to position 0 of the next node, and Left from 0 to position 1 of the node before; without it the
// focus stops at the end.
TEST_F(KeysTest, HorizontalKeysMoveBetweenColumnsAndWrapWithHorzThrough) {
  struct Case {
    int start;
    const char* key;
    bool horzThrough;
    const char* focus;
    int position;
  } cases[] = {
      {0, "Right", false, "R2", 1},   {1, "Right", false, "R2", 1}, {1, "Left", false, "R2", 0},
      {1, "Right", true, "R3", 0},    {0, "Left", true, "R1", 1},   {1, "C+Left", false, "R2", 0},
      {0, "C+Right", false, "R2", 1}, {0, "End", false, "R2", 1},   {1, "Home", false, "R2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.start));
    // Set or cleared explicitly for each case, so the order of the cases does not matter.
    tree->SetOptionsEx(c.horzThrough ? tree->OptionsEx() | ktxHorzThrough
                                     : tree->OptionsEx() & ~ktxHorzThrough);
    Focus(Node("R2"), c.start);
    Key(c.key);
    EXPECT_EQ(Name(tree->FocusedNode()), c.focus);
    EXPECT_EQ(tree->GetFocusedColumnPosition(), c.position);
  }
}

// The new-item row lies above the first root: from R1 the first Up only reaches R0, and the second
// one enters the row. Down comes back to R0 and selects it.
TEST_F(KeysTest, NewItemRowIsReachedByUpFromTheFirstRootAndLeftByDown) {
  tree->SetShowNewItemRow(true);
  Application->ProcessMessages();
  ASSERT_TRUE(tree->IsNewItemRowVisible());
  Focus(Node("R1"));
  Key("Up");
  EXPECT_EQ(Name(tree->FocusedNode()), "R0");
  EXPECT_FALSE(tree->IsNewItemRowActive());
  Key("Up");
  EXPECT_TRUE(tree->IsNewItemRowActive());
  Key("Down");
  EXPECT_FALSE(tree->IsNewItemRowActive());
  EXPECT_EQ(Name(tree->FocusedNode()), "R0");
  EXPECT_EQ(Selection(), "R0");
  // Ctrl+Up reaches it too, and Shift leaves the selection on the way back.
  Key("C+Up");
  EXPECT_TRUE(tree->IsNewItemRowActive());
  // Emptied first, so that the check after Shift+Down shows whether that key selects anything.
  tree->ClearSelection();
  Key("S+Down");
  EXPECT_FALSE(tree->IsNewItemRowActive());
  EXPECT_EQ(Selection(), "");
  // Without the row shown, Up on the first root goes nowhere.
  tree->SetShowNewItemRow(false);
  // R0 is the first node, so with the row hidden there is nothing above it to move to.
  Focus(Node("R0"));
  Key("Up");
  EXPECT_FALSE(tree->IsNewItemRowActive());
  EXPECT_EQ(Name(tree->FocusedNode()), "R0");
}

// Node numbers start at 0 and count the displayed rows. With the top at 0 and, say, 5 complete
// rows, Page Down goes from 1 to 4 and then by 4 more to 8: one row of the old page stays in view.
TEST_F(KeysTest, PageDownGoesToTheLastCompleteRowThenAPageLessOneRow) {
  tree->FullExpand();
  // A low window makes the page much shorter than the expanded tree.
  tree->SetBounds(0, 0, 400, 140);
  Application->ProcessMessages();
  const int rows = tree->GetFullPageRowCount();
  ASSERT_GE(rows, 3);
  // The second Page Down must find a full step ahead of it. Were its target, 2 * rows - 2, beyond
  // the last displayed number, the focus could not reach it.
  ASSERT_LE(2 * rows - 2, tree->GetDisplayedCount() - 1);
  ASSERT_EQ(tree->GetTopVisibleNumber(), 0);
  Focus(tree->GetNodeByNumber(1));
  Key("PgDn");
  EXPECT_EQ(tree->GetFocusedNumber(), rows - 1);
  EXPECT_EQ(Selection(), Name(tree->GetNodeByNumber(rows - 1)));
  Key("PgDn");
  EXPECT_EQ(tree->GetFocusedNumber(), 2 * rows - 2);
  // Back up: the first row of the page, then a page less one row.
  const int top = tree->GetTopVisibleNumber();
  Key("PgUp");
  EXPECT_EQ(tree->GetFocusedNumber(), top);
  Key("PgUp");
  // The step up is a page less one row as well, but stops at the first node.
  EXPECT_EQ(tree->GetFocusedNumber(), std::max(top - (rows - 1), 0));
  // Shift+PageDown selects from the anchor (over children and roots).
  tree->SetOptions(tree->Options() | ktoSelectAcrossLevels);
  Focus(tree->GetNodeByNumber(0));
  Key("S+PgDn");
  EXPECT_EQ(tree->GetFocusedNumber(), rows - 1);
  // The range runs from number 0 to rows - 1, which makes exactly rows nodes.
  EXPECT_EQ(static_cast<int>(tree->selected.size()), rows);
  // The whole range is reported as one change.
  EXPECT_EQ(tree->countChanges, 1);
}

// Column 1 is put into a second header row, so each node has two lines: position 0 above, position
// 1 below. Down goes from R1 position 0 to R1 position 1, and only then to R2 position 0; Up runs
// the same way back.
TEST_F(KeysTest, VertThroughMovesBetweenHeaderRowsAndTabWrapsToTheNextNode) {
  tree->SetHeaderPanelRowCount(2);
  tree->Columns(1)->SetRowIndex(1);
  tree->SetOptionsEx(tree->OptionsEx() | ktxVertThrough);
  Application->ProcessMessages();
  ASSERT_EQ(tree->GetHeaderRowCount(0), 2);
  // The table relies on position 1 being the lower line.
  ASSERT_EQ(tree->GetColumnVisibleIndex(1), 1);
  struct Case {
    const char* start;
    int position;
    const char* key;
    const char* focus;
    int expected;
  } cases[] = {
      {"R1", 0, "Down", "R1", 1},  // upper row: the column below, same node
      {"R1", 1, "Down", "R2", 0},  // lower row: upper row of the next node
      {"R5", 1, "Down", "R5", 1},  // last node: the line move only
      {"R5", 0, "Down", "R5", 1}, {"R2", 1, "Up", "R2", 0},
      {"R2", 0, "Up", "R1", 1},   {"R0", 0, "Up", "R0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + c.start + " " + std::to_string(c.position));
    Focus(Node(c.start), c.position);
    Key(c.key);
    EXPECT_EQ(Name(tree->FocusedNode()), c.focus);
    EXPECT_EQ(tree->GetFocusedColumnPosition(), c.expected);
  }
}

// Tab goes to the next column that is a tab stop, and past the last one to the first stop of the
// next node, but only with ktoTabThrough. When column 0 is no stop, Tab from R2 position 1 lands
// on R3 position 1. Ctrl+Tab moves nothing.
TEST_F(KeysTest, TabMovesThroughTabStopsAndWrapsWithTabThrough) {
  struct Case {
    bool firstIsStop, tabThrough;
    const char* start;
    int position;
    const char* key;
    const char* focus;
    int expected;
  } cases[] = {
      {true, true, "R2", 0, "Tab", "R2", 1},
      {true, true, "R2", 1, "Tab", "R3", 0},
      {true, true, "R2", 0, "S+Tab", "R1", 1},
      {true, true, "R5", 1, "Tab", "R5", 0},  // the last node keeps the node
      {true, false, "R2", 1, "Tab", "R2", 1},
      {false, true, "R2", 1, "Tab", "R3", 1},  // the next node's first tab stop
      {false, true, "R2", 1, "S+Tab", "R1", 1},
      {true, true, "R2", 1, "C+Tab", "R2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + c.start + " " + std::to_string(c.position));
    tree->Columns(0)->SetTabStop(c.firstIsStop);
    tree->SetOptions(c.tabThrough ? tree->Options() | ktoTabThrough
                                  : tree->Options() & ~ktoTabThrough);
    Focus(Node(c.start), c.position);
    // Another node than the focused one is selected, so Tab has to go by the focus and not by the
    // selection.
    Node("R4")->SetSelected(true);
    Key(c.key);
    EXPECT_EQ(Name(tree->FocusedNode()), c.focus);
    EXPECT_EQ(tree->GetFocusedColumnPosition(), c.expected);
  }
}

// The texts are in column 1, which is focused too. "ab" fits R2 (abc) and R4 (abd), so these are
// the nodes that the search keys move between.
TEST_F(KeysTest, TypingSearchesIncrementallyAndTheSearchKeysDriveIt) {
  const char* texts[] = {"xyz", "apple", "abc", "banana", "abd", "zed"};
  for (int r = 0; r < 6; ++r) tree->SetNodeString(roots[static_cast<size_t>(r)], 1, texts[r]);
  Focus(Node("R0"), 1);
  Char('a');
  ASSERT_TRUE(tree->Searching());
  // A running search does not show in the tree's state; Searching() is the one to ask.
  EXPECT_EQ(tree->State(), tsNone);
  Char('b');
  EXPECT_EQ(tree->SearchText(), "ab");
  EXPECT_EQ(Name(tree->FocusedNode()), "R2");
  Key("Back");
  EXPECT_EQ(tree->SearchText(), "a");
  Char('b');
  Key("C+Enter");
  // Ctrl+Enter goes to the next match and Shift+Enter back to the one before.
  EXPECT_EQ(Name(tree->FocusedNode()), "R4");
  Key("S+Enter");
  EXPECT_EQ(Name(tree->FocusedNode()), "R2");
  Key("Delete");
  EXPECT_EQ(tree->SearchText(), "");
  // Delete empties the search text but leaves the search running; Esc is what ends it.
  EXPECT_TRUE(tree->Searching());
  Key("Esc");
  EXPECT_FALSE(tree->Searching());
  EXPECT_EQ(tree->State(), tsNone);
  // Each entry is the text searched for and a number for the way: 0 when the text changes, 2 for
  // the next match, 1 for the previous. The first "/0" comes from the start of the search, before
  // its first letter is added.
  EXPECT_EQ(keyed->searches,
            (std::vector<std::string>{"/0", "a/0", "ab/0", "a/0", "ab/0", "ab/2", "ab/1", "/0"}));
}

// AltGr arrives as Ctrl and Alt together, and characters typed with it are ordinary text. Only
// Ctrl without Alt keeps a character out of the search.
TEST_F(KeysTest, CtrlTypingNeitherSearchesNorOpensTheEditorButAltGrDoes) {
  std::vector<char>& pressed = keyed->pressed;
  tree->OnKeyPress = TKeyPressEvent(keyed, &TKeyedTreeList::KeyPressed);
  Focus(Node("R0"), 1);
  Char('a', "C");
  EXPECT_FALSE(tree->Searching());
  EXPECT_EQ(tree->State(), tsNone);
  Char('a', "CA");
  EXPECT_TRUE(tree->Searching());
  EXPECT_EQ(tree->State(), tsNone);
  // OnKeyPress gets both characters, also the one that then starts nothing.
  EXPECT_EQ(pressed, (std::vector<char>{'a', 'a'}));
}

TEST_F(KeysTest, TypingALetterOpensTheEditorWithItOnlyWithEnterShowEditor) {
  // Otherwise the letter would start a search instead of opening the editor.
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxAutoSearch);
  std::vector<char>& pressed = keyed->pressed;
  tree->OnKeyPress = TKeyPressEvent(keyed, &TKeyedTreeList::KeyPressed);
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxEnterShowEditor);
  Focus(Node("R1"), 1);
  Char('q');
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_EQ(pressed, std::vector<char>{'q'});
  tree->SetOptionsEx(tree->OptionsEx() | ktxEnterShowEditor);
  Char('x');
  ASSERT_EQ(tree->State(), tsEditing);
  TktInplaceEdit* editor = tree->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  // The letter gets into the editor through messages, so they are pumped until the text is there.
  EXPECT_TRUE(PumpUntil([&] { return editor->Text() == "x"; }));
  // The letter reaches OnKeyPress once, through the editor it was handed to.
  EXPECT_EQ(pressed, (std::vector<char>{'q', 'x'}));
  // Esc on the control closes the editor with its value posted.
  Key("Esc");
  EXPECT_EQ(tree->State(), tsNone);
  // An entry holds the node, the column and the value.
  EXPECT_EQ(keyed->posted, std::vector<std::string>{"R1 1 x"});
  EXPECT_EQ(Name(tree->FocusedNode()), "R1");
}

// Both keys open the editor on the focused cell. With ktxEnterThrough, Enter first moves one
// column on, so from position 0 the editor opens at position 1.
TEST_F(KeysTest, EnterAndF2OpenTheEditorOnTheFocusedCell) {
  struct Case {
    const char* key;
    bool enterThrough;
    int position;
  } cases[] = {{"F2", false, 0}, {"Enter", false, 0}, {"Enter", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    tree->SetOptionsEx(c.enterThrough ? tree->OptionsEx() | ktxEnterThrough
                                      : tree->OptionsEx() & ~ktxEnterThrough);
    Focus(Node("R3"), 0);
    Key(c.key);
    // A real Enter sends its character right after the key. It goes along here to show that it
    // does not close the editor just opened.
    if (std::string(c.key) == "Enter") Char('\r');
    ASSERT_EQ(tree->State(), tsEditing);
    EXPECT_EQ(Name(tree->EditorCellNode()), "R3");
    EXPECT_EQ(tree->GetFocusedColumnPosition(), c.position);
    // The editor names its column by absolute index, while the focus is kept as a position, so the
    // position is converted before comparing.
    EXPECT_EQ(tree->EditorCellColumn(), tree->GetColumnAbsoluteIndex(c.position));
    tree->HideEditor();
  }
  // A key moving down while editing closes the editor and moves on.
  Focus(Node("R3"), 1);
  Key("F2");
  ASSERT_EQ(tree->State(), tsEditing);
  tree->InplaceEditor()->SetText("new");
  // The text was set by code and not typed, so the editor is marked as changed by hand.
  tree->InplaceEditor()->SetModified(true);
  Key("Down");
  EXPECT_EQ(tree->State(), tsNone);
  // The single entry also shows that the editors closed unchanged in the loop posted nothing.
  EXPECT_EQ(keyed->posted, std::vector<std::string>{"R3 1 new"});
  EXPECT_EQ(Name(tree->FocusedNode()), "R4");
}

TEST_F(KeysTest, PlusStarAndMinusExpandAndCollapseTheFocusedNode) {
  // Gives R3.0 a child of its own; without a second level, plus and star would have the same
  // effect on R3.
  Name(Node("R3.0")->AddChild(), "R3.0.0");
  // With either option on, the characters would go to the search or into an editor.
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxAutoSearch);
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxEnterShowEditor);
  tree->SetBounds(0, 0, 400, 80);
  Application->ProcessMessages();
  TktTreeListNode* r3 = Node("R3");
  Focus(r3);
  // Scrolls back to the top, so that R3 lies below the last complete row; the assertion that
  // follows makes sure of it.
  tree->SetTopVisibleNumber(0);
  Application->ProcessMessages();
  ASSERT_GT(tree->GetFocusedNumber(),
            tree->GetTopVisibleNumber() + tree->GetFullPageRowCount() - 1);
  Char('+');
  EXPECT_TRUE(r3->Expanded());
  EXPECT_FALSE(Node("R3.0")->Expanded());
  const int top = tree->GetTopVisibleNumber(), number = tree->GetNodeNumber(r3);
  // Expanding the node must also have scrolled it into the page.
  EXPECT_TRUE(number >= top && number < top + tree->GetFullPageRowCount()) << top;
  Char('-');
  EXPECT_FALSE(r3->Expanded());
  Char('*');
  EXPECT_TRUE(r3->Expanded());
  // Star opens the levels below too, where plus left R3.0 closed.
  EXPECT_TRUE(Node("R3.0")->Expanded());
  // A leaf stays as it is.
  Focus(Node("R3.1"));
  const int count = tree->GetDisplayedCount();
  Char('-');
  Char('*');
  EXPECT_EQ(tree->GetDisplayedCount(), count);
  EXPECT_EQ(Name(tree->FocusedNode()), "R3.1");
}

TEST_F(KeysTest, CtrlInsertAndCtrlCCopyTheSelectedRows) {
  // Gives an empty string when the clipboard cannot be opened as well as when it holds no text.
  // The data stays the clipboard's own: it is locked, copied and unlocked, but not freed.
  auto clipboardText = [] {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      if (const char* p = static_cast<const char*>(GlobalLock(data))) text = p;
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  };
  // Empties the clipboard before a copy, so that text from an earlier step cannot pass for the new
  // one.
  auto clear = [] {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  };
  tree->SetOptionsEx(tree->OptionsEx() & ~(ktxAutoSearch | ktxEnterShowEditor));
  Focus(Node("R1"));
  Key("S+Down");
  ASSERT_EQ(Selection(), "R1 R2");
  clear();
  Key("C+Insert");
  const std::string copied = clipboardText();
  EXPECT_NE(copied.find("R1"), std::string::npos);
  EXPECT_NE(copied.find("R2"), std::string::npos);
  EXPECT_EQ(copied.find("R3"), std::string::npos);
  // Ctrl+C copies only with the option.
  clear();
  // 3 is the character that Ctrl+C produces.
  Char(3, "C");
  EXPECT_EQ(clipboardText(), "");
  tree->SetOptionsEx(tree->OptionsEx() | ktxAutoCopySelectedToClipboard);
  Char(3, "C");
  // Both ways of copying must give the same text.
  EXPECT_EQ(clipboardText(), copied);
}

// The arrows are always asked for. Characters are wanted for editing or for the search, but with
// editing off not while Alt is down. Tab is wanted only with ktoTabs, and not while Ctrl is down.
TEST_F(KeysTest, DialogCodeAsksForArrowsCharactersAndTabsAsTheOptionsSay) {
  struct Case {
    bool editing, autoSearch, tabs;
    const char* held;
    LRESULT expected;
  } cases[] = {
      {true, true, false, "", DLGC_WANTARROWS | DLGC_WANTCHARS},
      {true, true, true, "", DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB},
      {true, true, true, "C", DLGC_WANTARROWS | DLGC_WANTCHARS},
      {false, false, false, "", DLGC_WANTARROWS},
      {false, true, false, "", DLGC_WANTARROWS | DLGC_WANTCHARS},
      {false, true, true, "A", DLGC_WANTARROWS | DLGC_WANTTAB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.editing) + std::to_string(c.autoSearch) + std::to_string(c.tabs) +
                 c.held);
    uint32_t o = tree->Options() & ~(ktoEditing | ktoTabs);
    tree->SetOptions(o | (c.editing ? uint32_t(ktoEditing) : 0u) |
                     (c.tabs ? uint32_t(ktoTabs) : 0u));
    tree->SetOptionsEx(c.autoSearch ? tree->OptionsEx() | ktxAutoSearch
                                    : tree->OptionsEx() & ~ktxAutoSearch);
    // The modifier has to be down while the message is handled, and is let go before the check so
    // that it does not reach the next case.
    Hold(c.held);
    const LRESULT code = SendMessageA(tree->Handle(), WM_GETDLGCODE, 0, 0);
    Release();
    EXPECT_EQ(code, c.expected);
  }
}

TEST_F(KeysTest, AVetoedKeyIsSeenByOnKeyDownAndThenIgnored) {
  std::vector<WORD>& seen = keyed->downs;
  tree->OnKeyDown = TKeyEvent(keyed, &TKeyedTreeList::KeyWentDown);
  keyed->vetoed = VK_DOWN;
  Focus(Node("R1"));
  Key("Down");
  EXPECT_EQ(Name(tree->FocusedNode()), "R1");
  Key("Up");
  EXPECT_EQ(Name(tree->FocusedNode()), "R0");
  // OnKeyDown is called for the vetoed key as well, so both are recorded.
  EXPECT_EQ(seen, (std::vector<WORD>{VK_DOWN, VK_UP}));
  // An event that clears the key stops it too.
  keyed->clearKeys = true;
  Key("Up");
  // R0 would keep the focus anyway, as nothing lies above it. The Up from R2 is what shows that
  // the cleared key has no effect.
  EXPECT_EQ(Name(tree->FocusedNode()), "R0");
  Focus(Node("R2"));
  Key("Up");
  EXPECT_EQ(Name(tree->FocusedNode()), "R2");
}

// Frees the tree list it holds from inside one of the tree's events.
class TTreeFreer : public TObject {
 public:
  void KeyDown(TObject*, WORD&, TShiftState) { FreeTree(); }
  void ChangeNode(TObject*, TktTreeListNode*, TktTreeListNode*) { FreeTree(); }
  // The pointer is emptied before Free runs, so an event raised during the destruction, or after
  // it, finds nothing left to free.
  void FreeTree() {
    if (tree) std::exchange(tree, nullptr)->Free();
  }
  // The tree to free, set by the test; null once it has been freed.
  TCustomktTreeList* tree = nullptr;
};

TEST_F(KeysTest, ATreeFreedByItsKeyOrFocusEventIsNotTouchedAfterwards) {
  const struct {
    const char* what;
    bool inKeyDown;
  } cases[] = {{"OnKeyDown", true}, {"OnChangeNode of the focus move", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a tree of its own, because the key destroys it. The fixture's tree stays to
    // show that the rest goes on working.
    auto* victim = Create<TKeyedTreeList>(form);
    victim->SetParent(form);
    victim->SetBounds(0, 0, 200, 200);
    victim->Bands()->Items(0)->SetWidth(150);
    victim->CreateColumn()->SetWidth(150);
    for (int i = 0; i < 3; ++i) victim->AddNode();
    // Multi-selection: the key runs inside a selection bracket.
    victim->SetOptions(victim->Options() | ktoMultiSelect);
    victim->SetFocus();
    Application->ProcessMessages();
    // Done before the handlers are attached: this focus change would otherwise already free the
    // tree through OnChangeNode.
    victim->Items(0)->SetFocused(true);
    TTreeFreer freer;
    freer.tree = victim;
    if (c.inKeyDown)
      victim->OnKeyDown = TKeyEvent(&freer, &TTreeFreer::KeyDown);
    else
      victim->OnChangeNode = TTLChangeNodeEvent(&freer, &TTreeFreer::ChangeNode);
    // The token and the window handle are taken beforehand, because after the key the victim
    // itself can no longer be asked.
    TLiveToken alive(victim);
    const HWND window = victim->Handle();
    // SendMessage returns only when the key has been handled to its end, so everything the tree
    // does after its event has run by the time of the checks.
    SendMessageA(window, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(IsWindow(window));
    // The form and the other tree go on working.
    tree->SetFocus();
    Focus(Node("R1"));
    Key("Down");
    EXPECT_EQ(Name(tree->FocusedNode()), "R2");
  }
}

}  // namespace

namespace {

using namespace kt;
using treelist_keys_fixture::KeysTest;

// Tab inside the editor acts as it does in the tree: the value is posted for the cell being left,
// R3 column 0, the editor closes and the focus goes to position 1 of the same node.
TEST_F(KeysTest, TabInTheEditorPostsTheValueAndMovesToTheNextTabStop) {
  tree->SetOptions(tree->Options() | ktoTabs);
  Focus(Node("R3"), 0);
  Key("F2");
  ASSERT_EQ(tree->State(), tsEditing);
  TktInplaceEdit* editor = tree->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  // The editor asks for Tab as the control does, and not while Ctrl is down.
  EXPECT_NE(SendMessageA(editor->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
  Hold("C");
  EXPECT_EQ(SendMessageA(editor->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
  Release();
  editor->SetText("v");
  editor->SetModified(true);
  // Sent to the editor's own window, which holds the keyboard while a cell is edited.
  Key("Tab", editor->Handle());
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_EQ(keyed->posted, std::vector<std::string>{"R3 0 v"});
  EXPECT_EQ(Name(tree->FocusedNode()), "R3");
  EXPECT_EQ(tree->GetFocusedColumnPosition(), 1);
}

}  // namespace
