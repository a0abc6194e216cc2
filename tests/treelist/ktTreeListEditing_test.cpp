// Hosting the in-place editor: one editor object re-targeted from cell to
// cell, the value posted when the editor leaves a cell or the control, the
// editor-show timer and the keys that open the editor.
#include <gtest/gtest.h>

#include "Clipbrd.h"
#include "StdCtrls.h"
#include "TreeListWindowFixture.h"

namespace editing_tests {

using namespace kt;
using treelist_window_fixture::WindowTest;

class EditingTest : public WindowTest {
 protected:
  // The editor opens on the focused cell, so each test begins with the tree focused and node 1
  // current. The extra edit is another place for the focus to go.
  void SetUp() override {
    WindowTest::SetUp();
    other = Create<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(450, 10, 100, 24);
    tree->SetFocus();
    nodes[1]->SetFocused(true);
    Pump();
  }
  // Opens the editor on the focused cell and types Text into it.
  TktInplaceEdit* OpenAndType(const std::string& Text) {
    tree->ShowEditor();
    TktInplaceEdit* editor = tree->InplaceEditor();
    // Null tells the caller that no editor opened. An empty Text leaves the editor untouched and
    // unmodified, so this helper cannot be used to type an empty value.
    if (!editor) return nullptr;
    if (!Text.empty()) {
      editor->SetText(Text);
      // The mark is set by hand because the text is not typed with keys, and a value without it is
      // not posted when the editor closes.
      editor->SetModified(true);
    }
    return editor;
  }
  // A press on the focused cell of the focused control (node 1, column 0),
  // its release too when Release: it starts the editor's wait.
  void PressTheFocusedCell(bool Release) {
    // The hit is filled in here and passed on directly, so the wait can be started without real
    // mouse messages. With Release false the button counts as still down.
    TktTreeListHitInfo hit;
    hit.Node = nodes[1];
    hit.Column = 0;
    hit.Band = 0;
    hit.Code = htCell;
    tree->NodeMouseDown(mbLeft, {}, 20, PressY(), hit, true);
    if (Release) tree->NodeMouseUp(mbLeft, {}, hit);
  }
  // Three pixels into the second row, which is the row of node 1.
  int PressY() const { return rowsTop + rowHeight + 3; }
  TEdit* other = nullptr;
};

TEST_F(EditingTest, TheEditorOpensOverTheCellWithTheFocusAndItsTextSelected) {
  tree->SetFocusedColumnPosition(1);
  TktInplaceEdit* editor = OpenAndType("");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(tree->State(), tsEditing);
  EXPECT_EQ(editor->Text(), "c1");
  TRect cell;
  tree->GetEditorRect(nodes[1], 1, cell);
  // The editor reaches 2 pixels beyond the cell on each side: a cell of (10, 20, 110, 40) gives
  // (8, 18, 112, 42).
  EXPECT_EQ(editor->BoundsRect(),
            TRect(cell.Left - 2, cell.Top - 2, cell.Right + 2, cell.Bottom + 2));
  EXPECT_EQ(GetFocus(), editor->Handle());
  EXPECT_EQ(tree->EditorCellNode(), nodes[1]);
  EXPECT_EQ(tree->EditorCellColumn(), 1);
  EXPECT_FALSE(tree->IsEditInputBlocked());
  EXPECT_EQ(tree->GetEditingText(), "c1");
  tree->SetEditingText("typed");
  EXPECT_EQ(editor->Text(), "typed");
}

TEST_F(EditingTest, TheEditorTakesTheFocusedColumnsColourAndFont) {
  tree->Columns(1)->SetColor(clYellow);
  tree->Columns(1)->Font()->SetName("Courier New");
  tree->SetColor(clAqua);
  const struct {
    int column;
    TColor color;
    const char* font;
  } cases[] = {{1, clYellow, "Courier New"}, {0, clAqua, "Tahoma"}};
  // Column 1 has a colour and font of its own and must win over the tree; column 0 has none set,
  // so it shows the tree's colour and the font Tahoma.
  for (const auto& k : cases) {
    tree->SetFocusedColumnPosition(k.column);
    TktInplaceEdit* editor = OpenAndType("");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(ColorToRGB(editor->Color()), ColorToRGB(k.color)) << k.column;
    EXPECT_EQ(editor->Font()->Name(), k.font) << k.column;
    EXPECT_EQ(editor->TextMargins(), TRect(1, 0, 0, 0)) << k.column;
    // Closed so that the next round has to open the editor again and take the other column's look.
    tree->CloseEditor();
  }
}

TEST_F(EditingTest, AFocusMovePostsTheOldCellAndTheSameEditorServesTheNewOne) {
  TktInplaceEdit* editor = OpenAndType("changed");
  ASSERT_NE(editor, nullptr);
  tree->SetFocusedNode(nodes[4], 1, true);
  // An entry holds the node's text, the column and the value. It names N1 and column 0, the cell
  // being left, although the focus is already on node 4.
  EXPECT_EQ(tree->posted, (std::vector<std::string>{"N1 0 changed"}));
  EXPECT_EQ(tree->edited, (std::vector<std::string>{"N1"}));
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_FALSE(editor->Shown());
  EXPECT_EQ(tree->EditorCellNode(), nullptr);
  tree->ShowEditor();
  EXPECT_EQ(tree->InplaceEditor(), editor);  // reused, not made anew
  EXPECT_EQ(tree->EditorCount(), 1);
  // The text of node 4 in column 1: the same object has loaded the new cell and kept nothing of
  // the value typed before.
  EXPECT_EQ(editor->Text(), "c4");
  EXPECT_TRUE(editor->Shown());
  // Re-targeting an open editor (the focus moved under it) posts as well.
  editor->SetText("again");
  editor->SetModified(true);
  tree->SetFocusedNode(nodes[5], 1, false);
  EXPECT_EQ(tree->posted.back(), "N4 1 again");
}

TEST_F(EditingTest, OnEditedAlwaysFiresButOnlyAModifiedValueIsPosted) {
  const struct {
    const char* name;
    std::string typed;
    bool hide;  // HideEditor, else CloseEditor
    size_t posts;
  } cases[] = {
      {"hidden unchanged", "", true, 0},
      {"hidden changed", "x1", true, 1},
      {"closed unchanged", "", false, 0},
      {"closed changed", "x2", false, 1},
  };
  for (const auto& k : cases) {
    // Both logs are emptied for each case, so the counts below belong to this one opening.
    tree->posted.clear();
    tree->edited.clear();
    OpenAndType(k.typed);
    // Also covers the ignored result of OpenAndType: without an editor the tree would not be in
    // this state.
    ASSERT_EQ(tree->State(), tsEditing) << k.name;
    if (k.hide)
      tree->HideEditor();
    else
      tree->CloseEditor();
    EXPECT_EQ(tree->posted.size(), k.posts) << k.name;
    EXPECT_EQ(tree->edited, (std::vector<std::string>{"N1"})) << k.name;
    EXPECT_EQ(tree->EditorCellColumn(), -1) << k.name;
  }
}

TEST_F(EditingTest, LeavingForAnotherWindowPostsAndClosesButEnteringTheEditorDoesNot) {
  TktInplaceEdit* editor = OpenAndType("kept");
  ASSERT_NE(editor, nullptr);
  // Into the editor and back: the control and its editor hand the focus on.
  tree->SetFocus();
  // Focus changes may be acted on through posted messages, so each step is pumped before its
  // outcome is checked.
  Pump();
  editor->SetFocus();
  Pump();
  EXPECT_EQ(tree->State(), tsEditing);
  EXPECT_TRUE(editor->Shown());
  EXPECT_TRUE(tree->posted.empty());
  // Out to another control.
  other->SetFocus();
  Pump();
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_FALSE(editor->Shown());
  EXPECT_EQ(tree->posted, (std::vector<std::string>{"N1 0 kept"}));
  EXPECT_EQ(tree->edited, (std::vector<std::string>{"N1"}));
  // Closing the editor must not pull the focus back to the tree from the control the user went to.
  EXPECT_EQ(GetFocus(), other->Handle());
}

TEST_F(EditingTest, AnUpdateBracketPostsTheOpenEditorFirst) {
  OpenAndType("before update");
  tree->BeginUpdate();
  // Checked before EndUpdate, so the value is known to be posted on entering the bracket and not
  // on leaving it.
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_EQ(tree->posted, (std::vector<std::string>{"N1 0 before update"}));
  tree->EndUpdate();
}

TEST_F(EditingTest, AnEditorFreedFromOutsideIsSeenAsGone) {
  TktInplaceEdit* editor = OpenAndType("lost");
  ASSERT_NE(editor, nullptr);
  FreeObj(editor);
  EXPECT_EQ(tree->InplaceEditor(), nullptr);
  EXPECT_EQ(tree->GetInplaceEditor(0), nullptr);
  tree->HideEditor();  // nothing left to hide or post
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_TRUE(tree->posted.empty());
  // The next start makes a new editor.
  tree->ShowEditor();
  ASSERT_NE(tree->InplaceEditor(), nullptr);
  EXPECT_EQ(tree->State(), tsEditing);
  // The new editor loads the cell's own text; the value typed into the freed one was not stored
  // anywhere.
  EXPECT_EQ(tree->InplaceEditor()->Text(), "N1");
  // One, not two: the freed editor is no longer counted.
  EXPECT_EQ(tree->EditorCount(), 1);
}

TEST_F(EditingTest, ResetEditorCellReloadsTheValueUnlessTheExitMarkIsUp) {
  TktInplaceEdit* editor = OpenAndType("dropped");
  ASSERT_NE(editor, nullptr);
  // While the mark is up the reset leaves the typed text alone; once it is down the same call
  // reloads the cell and drops the modified state.
  tree->SetExitMark(true);
  tree->ResetEditorCell();
  EXPECT_EQ(editor->Text(), "dropped");
  tree->SetExitMark(false);
  tree->ResetEditorCell();
  EXPECT_EQ(editor->Text(), "N1");
  EXPECT_FALSE(editor->GetModified());
  EXPECT_TRUE(tree->posted.empty());  // the forgotten cell posts nothing
  EXPECT_EQ(tree->EditorCellNode(), nodes[1]);
}

TEST_F(EditingTest, MoveEditColumnClosesTheEditorAndStepsTheColumn) {
  OpenAndType("");
  tree->MoveEditColumn(false);
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_EQ(tree->GetFocusedColumnPosition(), 1);
  // Opened again so that setting the column has an editor to close.
  OpenAndType("");
  tree->SetFocusedColumnPosition(0);  // closes it too
  EXPECT_EQ(tree->GetFocusedColumnPosition(), 0);
  EXPECT_EQ(tree->State(), tsNone);
}

TEST_F(EditingTest, TheEditorShowTimerOpensTheEditorUnlessAPressStopsIt) {
  // A plain click on the focused cell of the focused control starts it.
  const auto click = [&] { PressTheFocusedCell(true); };
  click();
  // The timer is shared by all trees of the class, so its owner tells both that it runs and for
  // which tree. It is back to null once the editor has been opened.
  ASSERT_EQ(TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow), tree);
  EXPECT_TRUE(PumpUntil([&] { return tree->State() == tsEditing; }));
  EXPECT_EQ(TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow), nullptr);
  tree->HideEditor();

  click();
  ASSERT_EQ(TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow), tree);
  // A press two rows further down, on another node, must end the wait at once, before any time has
  // passed.
  tree->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, rowsTop + 3 * rowHeight + 3));
  tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(20, rowsTop + 3 * rowHeight + 3));
  EXPECT_EQ(TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow), nullptr);
  // Waits beyond the double-click time, so that a timer still running would have had its chance to
  // open the editor.
  Pump(GetDoubleClickTime() + 200);
  EXPECT_EQ(tree->State(), tsNone);
}

// The user's next step ends the wait as a key does: a turn of the wheel,
// either way, and a move with the button down past the drag threshold from
// the press, whether or not a drag starts; a move within it does not.
TEST_F(EditingTest, TheWheelAndADragMoveEndTheEditorShowWait) {
  const int pressY = PressY();
  // Screen coordinates are needed for the cursor and for the wheel messages; a mouse move carries
  // client coordinates instead, hence the two forms below.
  const TPoint press = tree->ClientToScreen(TPoint(20, pressY));
  const int threshold = TCustomktTreeList::DragThreshold;
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    int dx;
    bool ends;
  } steps[] = {
      {"the wheel down", WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0, true},
      {"the wheel up", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, true},
      {"the wheel sideways", WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, true},
      {"a move past the threshold", WM_MOUSEMOVE, MK_LBUTTON, threshold + 1, true},
      {"a move within it", WM_MOUSEMOVE, MK_LBUTTON, threshold, false},
      {"a move without a button", WM_MOUSEMOVE, 0, 30, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    PressTheFocusedCell(false);
    ASSERT_EQ(TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow), tree);
    SetCursorPos(press.X + step.dx, press.Y);
    PostMessageA(tree->Handle(), step.message, step.wParam,
                 step.message == WM_MOUSEMOVE ? MAKELPARAM(20 + step.dx, pressY)
                                              : MAKELPARAM(press.X, press.Y));
    MSG msg;
    // Only the posted kind of message is taken from the queue. A timer message stays there, so the
    // wait cannot run out here and pass for one that was ended.
    while (PeekMessageA(&msg, tree->Handle(), step.message, step.message, PM_REMOVE))
      DispatchMessageA(&msg);
    EXPECT_EQ(TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow),
              step.ends ? nullptr : tree);
    // The steps that do not end the wait leave the timer running, so it is stopped before the
    // release and the pause. The state then shows that the release did not start another.
    tree->KillEditorShowTimer();
    tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(20, pressY));
    Pump(GetDoubleClickTime() + 100);
    EXPECT_EQ(tree->State(), tsNone);
  }
}

TEST_F(EditingTest, ThePressThatReachesAnOpenEditorIsTimed) {
  TktInplaceEdit* editor = OpenAndType("");
  ASSERT_NE(editor, nullptr);
  // Set to zero first, so that a press which is not timed leaves a value the check can tell apart.
  editor->SetClickTime(0);
  tree->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, rowsTop + 5 * rowHeight + 3));
  tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(20, rowsTop + 5 * rowHeight + 3));
  // Perform hands the press over without taking a message from the queue, so GetMessageTime still
  // gives the value it had during the press and the two can be compared exactly.
  EXPECT_EQ(editor->ClickTime(), static_cast<DWORD>(GetMessageTime()));
}

TEST_F(EditingTest, ShowEditorCharPastesOrTypesIntoTheOpenedEditor) {
  const struct {
    // Key 22 is the character of Ctrl+V and brings in the clipboard's text; a printable key
    // becomes the text itself, replacing what the cell held instead of adding to it.
    char key;
    const char* text;
  } cases[] = {{22, "from the clipboard"}, {'x', "x"}};
  Clipboard()->SetAsText("from the clipboard");
  for (const auto& k : cases) {
    tree->ShowEditorChar(k.key);
    TktInplaceEdit* editor = tree->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    Pump();
    // Cast to a number, as key 22 would print as a control character.
    EXPECT_EQ(editor->Text(), k.text) << static_cast<int>(k.key);
    tree->CloseEditor();
  }
}

}  // namespace editing_tests
