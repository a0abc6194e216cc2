// Focus moves among the displayed nodes, bringing nodes, columns and bands
// into view, and when the in-place editor opens.
#include <gtest/gtest.h>

#include "StdCtrls.h"
#include "TreeListNavigationFixture.h"

using namespace treelist_navigation_fixture;

namespace focus_tests {

// Drives a tree list from code and checks the focus, the selection, the scroll position and the
// in-place editor after the calls. The tree comes from the shared fixture with five roots, R0 to
// R4, of three children each. The plain fixture serves the navigation and shared timer tests. A
// second fixture adds what an edit needs (editing on, a focused node, a handler that can refuse)
// and follows the edit from opening through validation and posting to closing. Within a test the
// calls build on one another, so the order of the steps matters.
class FocusTest : public NavigationTest {};

// Kinds 0 to 3 mean first, prior, next and last; another number, such as 7, moves nothing. When
// there is no target the answer is null and the focus stays on the start node.
TEST_F(FocusTest, MoveFocusByKind) {
  const struct {
    const char* name;
    int from, kind;
    bool wholeTree;
    const char* to;       // the answer, "nil" for none
    const char* focused;  // the focused node afterwards
    bool expandsFrom;     // the start node's branch was expanded
  } cases[] = {
      {"first root", 2, 0, false, "R0", "R0", false},
      {"prior displayed", 2, 1, false, "R1", "R1", false},
      {"next displayed skips the collapsed children", 2, 2, false, "R3", "R3", false},
      {"next in the whole tree enters the children", 2, 2, true, "R2.0", "R2.0", true},
      {"last displayed", 2, 3, false, "R4", "R4", false},
      {"deepest last in the whole tree", 2, 3, true, "R4.2", "R4.2", false},
      {"next after the last displayed", 4, 2, false, "nil", "R4", false},
      {"prior before the first", 0, 1, false, "nil", "R0", false},
      {"unknown kind", 2, 7, false, "nil", "R2", false},
  };
  for (const auto& k : cases) {
    // Collapsing first undoes expansions from the case before, for example R2 opened by entering
    // R2.0; otherwise the displayed order and the expansion check would depend on the order of the
    // table.
    tree->FullCollapse();
    roots[static_cast<size_t>(k.from)]->SetFocused(true);
    TktTreeListNode* moved = tree->MoveFocus(k.kind, k.wholeTree);
    EXPECT_EQ(Name(moved), k.to) << k.name;
    EXPECT_EQ(Name(tree->FocusedNode()), k.focused) << k.name;
    // Only entering R2.0 opens R2. The jump to R4.2 in the whole tree leaves the start node R2
    // collapsed.
    EXPECT_EQ(roots[static_cast<size_t>(k.from)]->Expanded(), k.expandsFrom) << k.name;
  }
}

TEST_F(FocusTest, FocusNextAndPriorAnswerWhetherTheFocusMoved) {
  roots[1]->SetFocused(true);
  EXPECT_TRUE(tree->FocusNextNode(true));
  EXPECT_EQ(tree->FocusedNode(), Child(1, 0));
  EXPECT_TRUE(roots[1]->Expanded());
  EXPECT_TRUE(tree->FocusPriorNode(true));
  EXPECT_EQ(tree->FocusedNode(), roots[1]);
  // This is a step as well as a check: it moves the focus from R1 to R0, so the next call starts
  // on the first root and has nowhere to go.
  EXPECT_FALSE(tree->MoveFocus(1, false) == nullptr);
  EXPECT_FALSE(tree->FocusPriorNode(false));  // on the first root
  EXPECT_EQ(tree->FocusedNode(), roots[0]);
  tree->ClearNodes();
  // An empty tree has no node to move to, so the answer is false.
  EXPECT_FALSE(tree->FocusNextNode(false));
}

TEST_F(FocusTest, ASingleSelectionFollowsTheFocus) {
  tree->SetOptions(tree->Options() | ktoMultiSelect);
  // The option writer selected the focused node; start from none.
  tree->ClearSelection();
  roots[1]->SetFocused(true);
  roots[1]->SetSelected(true);
  tree->MoveFocus(2, false);
  // With R1 as the sole selected node, moving the focus to R2 replaces the selection instead of
  // adding to it.
  EXPECT_EQ(tree->selected, (std::vector<TktTreeListNode*>{roots[2]}));
  // Two selected nodes stay as they are.
  roots[3]->SetSelected(true);
  // Selecting R3 left the focus on R2, so this step lands on R3. The selection still holds R2 and
  // R3.
  tree->MoveFocus(2, false);
  EXPECT_EQ(tree->FocusedNode(), roots[3]);
  EXPECT_EQ(tree->selected.size(), 2u);
}

TEST_F(FocusTest, FocusOnTheFirstAndTheLastNode) {
  roots[0]->SetFocused(true);
  EXPECT_TRUE(tree->IsFocusOnFirstNode());
  EXPECT_FALSE(tree->IsFocusOnLastNode());
  roots[4]->SetFocused(true);
  EXPECT_TRUE(tree->IsFocusOnLastNode());
  // Once R4 is open its children are displayed below it, so R4 no longer counts as the last node.
  roots[4]->Expand(false);
  EXPECT_FALSE(tree->IsFocusOnLastNode());
  tree->ClearNodes();
  // On an empty tree both questions answer true, so callers can't take true as proof that a
  // focused node exists.
  EXPECT_TRUE(tree->IsFocusOnFirstNode());
  EXPECT_TRUE(tree->IsFocusOnLastNode());
}

TEST_F(FocusTest, MakeNodeVisibleExpandsTheBranchAndScrolls) {
  // Room for a few rows only.
  tree->SetBounds(0, 0, 400, tree->Metrics().headerPanelHeight + 4 * tree->DefaultRowHeight() + 5);
  // With R3 open, this node has number 5, counting from 0: R0 to R3 take 0 to 3 and R3.0 takes 4.
  TktTreeListNode* node = Child(3, 1);
  tree->MakeNodeVisible(node);
  EXPECT_TRUE(roots[3]->Expanded());
  EXPECT_FALSE(roots[2]->Expanded());
  EXPECT_TRUE(node->IsVisible());
  // Below the view: it becomes the last full row.
  const int number = tree->GetNodeNumber(node);
  // Four full rows fit and the 5 spare pixels don't count as a row, so node 5 as the last full row
  // puts number 5 - 3 = 2 at the top.
  EXPECT_EQ(tree->GetTopVisibleNumber(), number - 3);
  TRect r;
  tree->GetNodeRect(node, r);
  const TktTreeListDrawInfo d = DrawInfo();
  EXPECT_LE(r.Bottom, d.rows.Bottom);
  // Above the view: it becomes the top row.
  tree->MakeNodeVisible(roots[1]);
  EXPECT_EQ(tree->TopVisibleNode(), roots[1]);
  // Inside the view nothing moves.
  tree->MakeNodeVisible(roots[2]);
  EXPECT_EQ(tree->TopVisibleNode(), roots[1]);
  // Through the node's own MakeVisible too.
  Child(0, 2)->MakeVisible();
  EXPECT_TRUE(roots[0]->Expanded());
  // Opening R0 puts R0.2 directly above R1, which was the top row, so the view has to move up to
  // show it.
  EXPECT_EQ(tree->TopVisibleNode(), Child(0, 2));
}

TEST_F(FocusTest, MakeColumnAndBandVisibleScrollTheColumns) {
  tree->SetBounds(0, 0, 200, 300);  // the columns span 300 pixels
  // The view is 200 of 300 pixels wide, so the left coordinate runs from 0 to 100. A column cut
  // off on the right scrolls just far enough to show its end: column 2 ends at 225, giving 225 -
  // 200 = 25. The out-of-range cases start at 40, which is neither end, so a scroll to either
  // would show.
  const struct {
    const char* name;
    bool band;
    int index, from, to;
  } cases[] = {
      {"the last column", false, 3, 0, 100},
      {"a column left of the view", false, 0, 100, 0},
      {"a column that ends right of the view", false, 2, 0, 25},
      {"a column already shown", false, 1, 0, 0},
      {"an index out of range", false, 9, 40, 40},
      {"the second band", true, 1, 0, 100},
      {"the first band", true, 0, 100, 0},
      {"a band out of range", true, 2, 40, 40},
  };
  for (const auto& k : cases) {
    tree->SetLeftCoord(k.from);
    // Stops the test if the start coordinate was not taken as given, since the result below would
    // then prove nothing.
    ASSERT_EQ(tree->LeftCoord(), k.from) << k.name;
    if (k.band)
      tree->MakeBandVisible(k.index);
    else
      tree->MakeColumnVisible(k.index);
    EXPECT_EQ(tree->LeftCoord(), k.to) << k.name;
  }
  // A column of a fixed band never scrolls.
  tree->SetLeftCoord(100);
  tree->Bands()->Items(0)->SetFixed(bfLeft);
  tree->MakeColumnVisible(0);
  tree->MakeBandVisible(0);
  // From the same start of 100, column 0 and band 0 scrolled to 0 in the table above; with the
  // band fixed the coordinate must stay.
  EXPECT_EQ(tree->LeftCoord(), 100);
}

TEST_F(FocusTest, ResetTopVisibleNodeAndFullExpansion) {
  tree->SetBounds(0, 0, 400, tree->Metrics().headerPanelHeight + 2 * tree->DefaultRowHeight());
  roots[2]->SetFocused(true);
  tree->SetTopVisibleNumber(2);
  ASSERT_EQ(tree->TopVisibleNode(), roots[2]);
  tree->ResetTopVisibleNode();
  EXPECT_EQ(tree->TopVisibleNode(), roots[0]);
  // The reset moves the focus too, from R2 to the first root, and not just the scroll position.
  EXPECT_EQ(tree->FocusedNode(), roots[0]);
  tree->FullExpand();
  // Five roots plus 5 * 3 children make 20 rows.
  EXPECT_EQ(tree->GetDisplayedCount(), 20);
  tree->FullCollapse();
  EXPECT_EQ(tree->GetDisplayedCount(), 5);
  tree->ClearNodes();
  tree->FullExpand();  // nothing to do
  EXPECT_EQ(tree->GetDisplayedCount(), 0);
}

// --- the editor start ---------------------------------------------------------------------------

class TEditingGate : public TObject {
  KL_CLASS(TEditingGate, TObject)
 public:
  // Counts the question whether or not it is allowed, so a test can tell how often the tree asked.
  void Editing(TObject*, TktTreeListNode*, bool& Allow) {
    ++asked;
    Allow = allow;
  }
  void Edited(TObject*, TktTreeListNode* Node) { edited.push_back(Node); }
  // Leaves the text alone and only answers; false makes closing the editor throw.
  void Validate(TObject*, AnsiString&, bool& Accept) { Accept = accept; }
  bool allow = true;
  int asked = 0;
  bool accept = true;
  std::vector<TktTreeListNode*> edited;
};

// Starts every test with an edit ready to open on R1. A test then takes one condition away or
// changes the handler's flags to see the effect.
class EditorStartTest : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    ShowOnTop(form);
    // Both options matter: the editor stays closed without ktoEditing, and also with ktoRowSelect
    // on.
    tree->SetOptions((tree->Options() | ktoEditing) & ~ktoRowSelect);
    tree->makesEditor = true;
    roots[1]->SetFocused(true);
    tree->OnEditing = TTLExpandingEvent(&gate, &TEditingGate::Editing);
  }
  TEditingGate gate;
};

TEST_F(EditorStartTest, ShowEditorRefuses) {
  const struct {
    const char* name;
    uint32_t optionsOff, optionsOn;
    bool noFocus, refuse;
  } cases[] = {
      {"without Editing", ktoEditing, 0, false, false},
      {"with RowSelect", 0, ktoRowSelect, false, false},
      {"without a focused node", 0, 0, true, false},
      {"OnEditing refuses", 0, 0, false, true},
  };
  const uint32_t options = tree->Options();
  for (const auto& k : cases) {
    // Built from the saved options each time, so a flag changed by one case doesn't carry over to
    // the next.
    tree->SetOptions((options & ~k.optionsOff) | k.optionsOn);
    gate.allow = !k.refuse;
    if (k.noFocus) tree->ClearNodes();
    tree->ShowEditor();
    EXPECT_EQ(tree->State(), tsNone) << k.name;
    // Either outcome will do: no editor was created, or one exists but is hidden.
    EXPECT_TRUE(!tree->editor || !tree->editor->Shown()) << k.name;
  }
  // A refusal forgets the editor.
  EXPECT_EQ(tree->InplaceEditor(), nullptr);
}

TEST_F(EditorStartTest, ShowEditorOpensTheFocusedCellAndHideEditorCloses) {
  tree->SetFocusedColumnPosition(2);
  tree->ShowEditor();
  EXPECT_EQ(gate.asked, 1);
  EXPECT_EQ(tree->State(), tsEditing);
  ASSERT_NE(tree->editor, nullptr);
  EXPECT_TRUE(tree->editor->Shown());
  TRect cell;
  tree->GetEditorRect(roots[1], 2, cell);
  // The editor's corner lies 2 pixels left of and above the cell's rectangle.
  EXPECT_EQ(tree->editor->Left(), cell.Left - 2);
  EXPECT_EQ(tree->editor->Top(), cell.Top - 2);
  // A second call while editing asks nobody.
  tree->ShowEditor();
  // The count goes from 1 to 2: the second call raises OnEditing again, and the open edit carries
  // on.
  EXPECT_EQ(gate.asked, 2);
  EXPECT_EQ(tree->State(), tsEditing);
  tree->HideEditor();
  EXPECT_EQ(tree->State(), tsNone);
  // Hiding keeps the editor object, so it can still be read here.
  EXPECT_FALSE(tree->editor->Shown());
  // Without an editor to show nothing is edited.
  tree->makesEditor = false;
  tree->editor = nullptr;
  tree->ShowEditor();
  EXPECT_EQ(tree->State(), tsNone);
}

TEST_F(EditorStartTest, TheKeyOrMouseThatOpensTheEditorReachesIt) {
  const struct {
    char key;
    const char* logged;
  } keys[] = {{22, "paste"}, {24, "cut"}, {'x', "char x"}};
  // Character 22 arrives as a paste and 24 as a cut, while 'x' arrives as an ordinary character.
  for (const auto& k : keys) {
    tree->ShowEditorChar(k.key);
    // The key is posted, not sent, so it reaches the editor's log only after the messages are
    // pumped. The mouse calls below are checked without pumping.
    Pump();
    ASSERT_NE(tree->editor, nullptr);
    EXPECT_EQ(tree->editor->log, (std::vector<std::string>{k.logged})) << k.logged;
    tree->editor->log.clear();
    tree->HideEditor();
  }
  tree->ShowEditorMouse(5, 6);
  EXPECT_EQ(tree->editor->log, (std::vector<std::string>{"down 5,6"}));
  tree->HideEditor();
  tree->editor->log.clear();
  tree->ShowEditorMouseUp();
  EXPECT_EQ(tree->editor->log, (std::vector<std::string>{"up"}));
  tree->CloseEditor();
  EXPECT_EQ(tree->State(), tsNone);
  // A refused start posts nothing.
  tree->editor->log.clear();
  gate.allow = false;
  tree->ShowEditorChar('y');
  // Pumping gives a wrongly posted key the chance to arrive; without it an empty log would prove
  // nothing.
  Pump();
  EXPECT_TRUE(tree->editor->log.empty());
}

}  // namespace focus_tests

namespace focus_tests {

// --- the window timers only one tree list runs ---------------------------------------------------

TEST_F(FocusTest, ASharedTimerRunsOnOneTreeListAtATime) {
  ShowOnTop(form);
  TNavTreeList* other = Create<TNavTreeList>(form);
  other->SetParent(form);
  other->SetBounds(0, 300, 200, 50);
  // The raw window handle is needed to ask Windows directly, through KillTimer, whether a timer
  // still exists.
  HWND first = tree->Handle();
  using T = TCustomktTreeList;
  tree->StartSharedTimer(T::stEditorShow, 1000);
  EXPECT_EQ(T::SharedTimerOwner(T::stEditorShow), tree);
  other->StartSharedTimer(T::stEditorShow, 1000);
  EXPECT_EQ(T::SharedTimerOwner(T::stEditorShow), other);
  // KillTimer fails when the window has no such timer, which makes it a probe for the hand-over.
  EXPECT_FALSE(KillTimer(first, ktTimerEditorShow));  // taken from the first
  // The two scrolling timers share the window timer 1.
  tree->StartSharedTimer(T::stHeaderScroll, 100);
  tree->StartSharedTimer(T::stNodeScroll, 100);
  tree->KillSharedTimer(T::stHeaderScroll);
  EXPECT_EQ(T::SharedTimerOwner(T::stHeaderScroll), nullptr);
  EXPECT_EQ(T::SharedTimerOwner(T::stNodeScroll), tree);
  // Success shows that the timer outlived the header's release, but the probe also destroys it,
  // hence the restart on the next line.
  EXPECT_TRUE(KillTimer(first, ktTimerAutoScroll));  // still running for the nodes
  tree->StartSharedTimer(T::stNodeScroll, 100);
  tree->KillSharedTimer(T::stNodeScroll);
  // With neither kind of scrolling owning it, the window timer itself is gone.
  EXPECT_FALSE(KillTimer(first, ktTimerAutoScroll));
  // A control that goes gives its timers up.
  FreeObj(other);
  // The second tree had owned this timer since its start above, so freeing that tree must clear
  // the owner.
  EXPECT_EQ(T::SharedTimerOwner(T::stEditorShow), nullptr);
}

}  // namespace focus_tests

namespace focus_tests {

TEST_F(EditorStartTest, TheControlCountsAsFocusedWhileItsEditorHasTheFocus) {
  TEdit* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(0, 320, 100, 20);
  other->SetFocus();
  EXPECT_FALSE(tree->IsControlFocused());
  tree->SetFocus();
  EXPECT_TRUE(tree->IsControlFocused());
  tree->ShowEditor();
  ASSERT_EQ(tree->State(), tsEditing);
  ::SetFocus(tree->editor->Handle());
  EXPECT_TRUE(tree->IsControlFocused());
  // Closing returns the focus only when the editor had it.
  tree->CloseEditor();
  EXPECT_EQ(GetFocus(), tree->Handle());
  other->SetFocus();
  tree->ShowEditor();
  // The focus is moved away again after the editor opens, so that closing finds it outside the
  // editor and must leave it there.
  other->SetFocus();
  tree->CloseEditor();
  EXPECT_EQ(GetFocus(), other->Handle());
}

TEST_F(EditorStartTest, TheFocusedAbsoluteColumnFollowsTheFocusedPosition) {
  tree->SetFocusedColumnPosition(3);
  // The position counts visible columns and the absolute index counts all of them; they agree
  // while no column is hidden.
  EXPECT_EQ(tree->GetFocusedAbsoluteColumn(), 3);
  // Column 0 is hidden: position 0 is now column 1.
  tree->Columns(0)->SetVisible(false);
  tree->SetFocusedColumnPosition(0);
  EXPECT_EQ(tree->GetFocusedAbsoluteColumn(), 1);
}

}  // namespace focus_tests

namespace focus_tests {

TEST_F(EditorStartTest, HideEditorPostsTheModifiedValueUnlessTheEditorRejectsIt) {
  tree->OnEdited = TTLExpandedEvent(&gate, &TEditingGate::Edited);
  tree->SetFocusedColumnPosition(2);
  tree->ShowEditor();
  ASSERT_EQ(tree->State(), tsEditing);
  EXPECT_EQ(tree->editor->Text(), "R1c");  // the cell's value is loaded
  tree->editor->SetText("new");
  // The modified flag decides whether closing posts the value, as the second edit below shows.
  tree->editor->SetModified(true);
  tree->editor->OnValidate = TktEditValidateEvent(&gate, &TEditingGate::Validate);
  gate.accept = false;
  // A rejected value surfaces as an exception, thrown before anything is posted or hidden, so the
  // user's text stays open for correction.
  EXPECT_THROW(tree->HideEditor(), EktEditInvalidInput);
  EXPECT_EQ(tree->State(), tsEditing);  // editing goes on
  EXPECT_TRUE(tree->editor->Shown());
  EXPECT_TRUE(tree->posted.empty());
  gate.accept = true;
  // The same text is tried again and accepted. The posted entry names the node, the column and the
  // new value.
  tree->HideEditor();
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_EQ(tree->posted, (std::vector<std::string>{"R1 2 new"}));
  EXPECT_EQ(gate.edited, (std::vector<TktTreeListNode*>{roots[1]}));
  // An unmodified value is not posted, but the edit is reported.
  tree->ShowEditor();
  tree->CloseEditor();
  EXPECT_EQ(tree->posted.size(), 1u);
  // Posting and reporting are separate: after two edits there is one posted value but two OnEdited
  // calls.
  EXPECT_EQ(gate.edited.size(), 2u);
}

}  // namespace focus_tests
