// The multi-selection: clicks with and without Ctrl and Shift, the same-parent
// rule, the selection kept for a drag until the release, the range walk that
// survives a refusing node, the repaint of the selection, and the delayed or
// immediate editor start of a click.
#include <gtest/gtest.h>

#include "TreeListSelectionFixture.h"

using namespace treelist_selection_fixture;

namespace selection_tests {

// An editor that records the press that opened it.
class TPressEdit : public TktInplaceEdit {
  KL_CLASS(TPressEdit, TktInplaceEdit)
 public:
  explicit TPressEdit(TComponent* AOwner) : TktInplaceEdit(AOwner) {}
  // Stores the coordinates exactly as the tree passes them, so a test can compare them with those
  // of the press.
  void EditMouseDown(int X, int Y) override { presses.emplace_back(X, Y); }
  void EditMouseUp() override { ++releases; }
  std::vector<std::pair<int, int>> presses;
  int releases = 0;
};

// A tree with a single editor for every column. It is made at the first request and kept in
// `editor`, so its recorded presses and releases outlast HideEditor; until then GetInplaceEditor
// returns null.
class TEditingTreeList : public TSelectingTreeList {
  KL_CLASS(TEditingTreeList, TSelectingTreeList)
 public:
  explicit TEditingTreeList(TComponent* AOwner) : TSelectingTreeList(AOwner) {}
  TktInplaceEdit* CreateInplaceEditor(int) override {
    if (!editor) editor = Create<TPressEdit>(this);
    return editor;
  }
  TktInplaceEdit* GetInplaceEditor(int) override { return editor; }
  TPressEdit* editor = nullptr;
};

class ClickSelectionTest : public SelectionTest {};

TEST_F(ClickSelectionTest, CtrlAndShiftClicksBuildTheSelectionWithOneCountChangePerClick) {
  const struct {
    const char* node;
    TShiftState shift;
    bool release;
    const char* selection;
    const char* anchor;
    int countChanges;
  } steps[] = {
      {"R0", {}, true, "R0", "R0", 1},
      {"R3", {ssShift}, true, "R0 R1 R2 R3", "R0", 1},
      {"R2", {ssCtrl}, true, "R0 R1 R3", "R2", 1},
      // A press on a selected node keeps the selection for a drag ...
      {"R1", {}, false, "R0 R1 R3", "R2", 0},
  };
  // The steps build on each other. R0 anchors the range to R3; the Ctrl click then takes R2 out of
  // the selection but still makes it the anchor, which the last press leaves alone.
  for (const auto& s : steps) {
    tree->countChanges = 0;
    // With `release` false the button stays down, which leaves the collapse pending for the checks
    // after the loop.
    Click(Node(s.node), s.shift, s.release);
    EXPECT_EQ(Selection(), s.selection) << s.node;
    EXPECT_EQ(Name(tree->SelectionAnchor()), s.anchor) << s.node;
    EXPECT_EQ(tree->countChanges, s.countChanges) << s.node;
    EXPECT_EQ(tree->FocusedNode(), Node(s.node));
  }
  // ... and its release without a drag leaves only that node.
  EXPECT_TRUE(tree->PendingCollapse());
  tree->countChanges = 0;
  tree->NodeMouseUp(mbLeft, {}, CellHit(Node("R1")));
  EXPECT_EQ(Selection(), "R1");
  EXPECT_EQ(Name(tree->SelectionAnchor()), "R1");
  // Dropping both R0 and R3 counts as one change, not one per node.
  EXPECT_EQ(tree->countChanges, 1);
  EXPECT_FALSE(tree->PendingCollapse());
}

TEST_F(ClickSelectionTest, ShiftRangesStayUnderTheParentOfTheFirstSelectedNode) {
  const struct {
    bool acrossLevels;
    const char* remembered;  // the first selected node a descendant remembers
    const char* first;
    const char* second;
    const char* selection;
  } cases[] = {
      {false, nullptr, "R1.0", "R2", "R1.0 R1.1"},
      {true, nullptr, "R1.0", "R2", "R1.0 R1.1 R2"},
      // Without selected items the remembered node decides.
      {false, "R3", "R1.0", "R2", "R2"},
  };
  // With R1 expanded the rows run R1.0, R1.1, R2. The first selected node R1.0 limits the range to
  // children of R1, so R2 falls out unless selecting across levels is on.
  for (const auto& k : cases) {
    tree->ClearSelection();
    tree->SetOptions(k.acrossLevels ? tree->Options() | ktoSelectAcrossLevels
                                    : tree->Options() & ~ktoSelectAcrossLevels);
    roots[1]->Expand(false);
    // Forgets the node an earlier case left behind, which could otherwise decide the permitted
    // parent.
    tree->RememberFirstSelected(nullptr);
    Click(Node(k.first));
    if (k.remembered) {
      // Emptying the list directly leaves no selected item, so only the remembered node counts. R3
      // is a root, hence of the range R1.0 to R2 only the root R2 qualifies.
      tree->selected.clear();
      tree->RememberFirstSelected(Node(k.remembered));
    }
    Click(Node(k.second), {ssShift});
    EXPECT_EQ(Selection(), k.selection) << k.first << " " << k.second;
  }
}

TEST_F(ClickSelectionTest, CtrlShiftAddsTheRangeFromTheNodeFocusedBefore) {
  Click(Node("R0"));
  Click(Node("R2"), {ssCtrl});
  EXPECT_EQ(Selection(), "R0 R2");
  // Shift alone would start at the anchor R2 and drop R0; Ctrl keeps it.
  Click(Node("R4"), {ssCtrl, ssShift});
  EXPECT_EQ(Selection(), "R0 R2 R3 R4");
  // The result also shows that the Ctrl+Shift click left the anchor at R2: from an anchor at R4
  // the range would be just R4 R5.
  Click(Node("R5"), {ssShift});
  EXPECT_EQ(Selection(), "R2 R3 R4 R5");
}

TEST_F(ClickSelectionTest, ADragOrARightPressKeepsTheMultiSelection) {
  const struct {
    TMouseButton button;
    bool dragged;
    const char* selection;
  } cases[] = {{mbLeft, false, "R1"}, {mbLeft, true, "R0 R1 R2"}, {mbRight, false, "R0 R1 R2"}};
  // Each case presses R1 in the middle of R0 to R2. The press itself changes nothing with either
  // button; only the release of an undragged left press reduces the selection to R1.
  for (const auto& k : cases) {
    tree->ClearSelection();
    Click(Node("R0"));
    Click(Node("R2"), {ssShift});
    const TktTreeListHitInfo hit = CellHit(Node("R1"));
    tree->NodeMouseDown(k.button, {}, 200, 10, hit, true);
    EXPECT_EQ(Selection(), "R0 R1 R2");
    // Stands for the start of a drag, after which the release has no pending collapse to carry
    // out.
    if (k.dragged) tree->CancelPendingCollapse();
    tree->NodeMouseUp(k.button, {}, hit);
    EXPECT_EQ(Selection(), k.selection) << k.button << k.dragged;
  }
}

TEST_F(ClickSelectionTest, PressStateFocusAndDragNodeByHitAndButton) {
  tree->SetOptions(tree->Options() & ~ktoMultiSelect);
  tree->ClearSelection();
  const struct {
    TktTreeListHitCode code;
    TMouseButton button;
    TShiftState shift;
    const char* focused;
    TktTreeListState state;
  } cases[] = {
      {htCell, mbLeft, {}, "R3", tsNodeDown},     {htImage, mbLeft, {}, "R3", tsNodeDown},
      {htRowIndicator, mbLeft, {}, "R3", tsNone}, {htCell, mbRight, {}, "R3", tsNone},
      {htButton, mbLeft, {}, "R0", tsNone},       {htCell, mbLeft, {ssDouble}, "R0", tsNone},
  };
  for (const auto& k : cases) {
    // Puts the focus back on R0 and drops the press state of the case before, so that a leftover
    // tsNodeDown or focus on R3 cannot satisfy the checks.
    Node("R0")->SetFocused(true);
    tree->CancelMouseOperation();
    tree->NodeMouseDown(k.button, k.shift, 200, 40, CellHit(Node("R3"), 1, k.code), true);
    EXPECT_EQ(Name(tree->FocusedNode()), k.focused) << k.code;
    EXPECT_EQ(tree->State(), k.state) << k.code;
    // Drag node, former focus and press point are checked just for presses that move the focus;
    // the button hit and the double click leave it on R0.
    if (std::string(k.focused) == "R3") {
      EXPECT_EQ(tree->DragNode(), Node("R3"));
      EXPECT_EQ(Name(tree->FocusedBeforeClick()), "R0");
      EXPECT_EQ(tree->PressPoint(), TPoint(200, 40));
    }
    // Without multi-selection the click stores no selection.
    EXPECT_TRUE(tree->selected.empty());
  }
  // The clicked column becomes the focused column.
  tree->NodeMouseDown(mbLeft, {}, 20, 10, CellHit(Node("R4"), 0), true);
  EXPECT_EQ(tree->GetFocusedColumnPosition(), 0);
}

// The range is given from R4 up to R1, yet R1 and R2 end up selected: the walk runs downwards from
// the upper node and stops at R3, never reaching R4. Two selected nodes give one count change
// because the report waits for the end of the walk.
TEST_F(ClickSelectionTest, ARangeWalkEndsAtARefusingNodeAndClosesItsBracket) {
  tree->refused = Node("R3");
  tree->countChanges = 0;
  EXPECT_NO_THROW(tree->SelectNodes(Node("R4"), Node("R1")));
  EXPECT_EQ(Selection(), "R1 R2");
  EXPECT_EQ(tree->countChanges, 1);
  // The bracket is closed: a later change is reported at once.
  tree->refused = nullptr;
  // Were the bracket still open, this change would be held back and the count would stay at 1.
  Node("R5")->SetSelected(true);
  EXPECT_EQ(tree->countChanges, 2);
}

TEST_F(ClickSelectionTest, CompareWithAnchorAndARefusingHandler) {
  Click(Node("R2"));
  EXPECT_EQ(tree->CompareWithAnchor(Node("R1")), -1);
  EXPECT_EQ(tree->CompareWithAnchor(Node("R2")), 0);
  EXPECT_EQ(tree->CompareWithAnchor(Node("R5")), 1);
  // Refusing through the event differs from the refusing node of the range walk test: R3 is
  // skipped and the walk goes on to R4.
  struct TRefuse : TObject {
    void Can(TObject*, TktTreeListNode* Node, bool& Allow) { Allow = Node != refused; }
    TktTreeListNode* refused = nullptr;
  } handler;
  handler.refused = Node("R3");
  tree->OnCanNodeSelected = TktTLCanNodeSelected(&handler, &TRefuse::Can);
  Click(Node("R4"), {ssShift});
  EXPECT_EQ(Selection(), "R2 R4");
  // The handler is a local object bound by address, so the event must be detached before it goes
  // out of scope.
  tree->OnCanNodeSelected = TktTLCanNodeSelected();
}

TEST_F(ClickSelectionTest, TheSelectionRepaintsItsRowsOrTheWholeControl) {
  // The window must be visible to collect an update region, and handling the messages lets the
  // first painting finish.
  form->Show();
  Application->ProcessMessages();
  // Three expanded roots with two children each give twelve rows, enough for the eleven selected
  // by number below.
  for (int r = 0; r < 3; ++r) roots[static_cast<size_t>(r)]->Expand(false);
  auto rowOf = [&](const char* Name) {
    TRect r;
    tree->GetNodeRect(Node(Name), r);
    return r;
  };
  // Tests the row against the exact update region. GetUpdateRect would return one bounding box
  // from R0 down to R1.0, which would wrongly include R0.1 and R1 between them. GetUpdateRgn fills
  // an existing region, so an empty one is created first and deleted afterwards.
  auto repainted = [&](const char* Name) {
    TRect r = rowOf(Name);
    RECT w = {r.Left, r.Top, r.Right, r.Bottom};
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(tree->Handle(), region, FALSE);
    const bool hit = RectInRegion(region, &w);
    DeleteObject(region);
    return hit;
  };
  Node("R0")->SetFocused(true);
  Node("R1.0")->SetSelected(true);
  // Discards the repaints caused by setting focus and selection, so what is found next comes from
  // InvalidateSelection alone.
  ValidateRect(tree->Handle(), nullptr);
  tree->InvalidateSelection();
  EXPECT_TRUE(repainted("R0"));
  EXPECT_TRUE(repainted("R1.0"));
  EXPECT_FALSE(repainted("R0.1"));
  EXPECT_FALSE(repainted("R1"));
  EXPECT_FALSE(repainted("R2"));
  // Beyond ten selected rows everything is repainted.
  tree->SetOptions(tree->Options() | ktoSelectAcrossLevels);
  // The first eleven rows mix roots and children, R0 to R4, which is why selecting across levels
  // had to be switched on. Eleven is the smallest count beyond the limit.
  for (int i = 0; i < 11; ++i) tree->GetNodeByNumber(i)->SetSelected(true);
  ASSERT_EQ(tree->GetSelectedCount(), 11);
  ValidateRect(tree->Handle(), nullptr);
  tree->InvalidateSelection();
  RECT update;
  ASSERT_TRUE(GetUpdateRect(tree->Handle(), &update, FALSE));
  const TRect client = tree->ClientRect();
  EXPECT_EQ(update.right - update.left, client.Width());
  EXPECT_EQ(update.bottom - update.top, client.Height());
}

// A small tree of three nodes and two columns on a form that is never shown; HandleNeeded creates
// its window anyway. Row select is off so that single cells can take the focus.
class ClickEditorTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 400);
    tree = Create<TEditingTreeList>(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 400, 300);
    tree->Bands()->Items(0)->SetWidth(300);
    for (int c = 0; c < 2; ++c) tree->CreateColumn()->SetWidth(150);
    for (int r = 0; r < 3; ++r) tree->AddNode();
    tree->SetOptions(tree->Options() & ~ktoRowSelect);
    tree->HandleNeeded();
  }
  void TearDown() override {
    // Ends a wait a test may have left running before the form, which owns the tree, is freed.
    tree->KillEditorShowTimer();
    FreeObj(form);
    FormsTest::TearDown();
  }
  // The timer is shared by the tree lists, so it counts as running here only while this tree is
  // its owner.
  bool TimerRunning() {
    return TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow) == tree;
  }
  TForm* form = nullptr;
  TEditingTreeList* tree = nullptr;
};

TEST_F(ClickEditorTest, ASecondClickOnTheFocusedCellStartsTheEditorTimer) {
  const struct {
    int node, column;
    TktTreeListHitCode code;
    bool hadFocus, rowSelect, editing;
    bool timer;
  } cases[] = {
      {0, 1, htCell, true, false, false, true},
      {1, 1, htCell, true, false, false, false},   // another node
      {0, 0, htCell, true, false, false, false},   // another column
      {0, 1, htCell, false, false, false, false},  // the control had no focus
      {0, 1, htImage, true, false, false, false},
      {0, 1, htCell, true, true, false, false},
  };
  for (const auto& k : cases) {
    tree->SetOptions(k.rowSelect ? tree->Options() | ktoRowSelect
                                 : tree->Options() & ~ktoRowSelect);
    tree->KillEditorShowTimer();
    // Focuses node 0, column 1 before each press. The first case hits that very cell; each of the
    // others changes one condition and must not start the timer.
    tree->SetFocusedNode(tree->Items(0), 1, false);
    TktTreeListHitInfo hit;
    hit.Node = tree->Items(k.node);
    hit.Column = k.column;
    hit.Code = k.code;
    tree->NodeMouseDown(mbLeft, {}, 200, 5, hit, k.hadFocus);
    EXPECT_EQ(TimerRunning(), k.timer) << k.node << k.column << k.code << k.hadFocus;
    tree->NodeMouseUp(mbLeft, {}, hit);
  }
  // A press that does not qualify ends the wait of the one before.
  tree->SetOptions(tree->Options() & ~ktoRowSelect);
  TktTreeListHitInfo hit;
  hit.Node = tree->Items(0);
  hit.Column = 1;
  hit.Code = htCell;
  tree->NodeMouseDown(mbLeft, {}, 200, 5, hit, true);
  ASSERT_TRUE(TimerRunning());
  hit.Node = tree->Items(2);
  // Node 2 is not the focused node, so this press starts no wait of its own and also cancels the
  // one just begun on node 0.
  tree->NodeMouseDown(mbLeft, {}, 200, 5, hit, true);
  EXPECT_FALSE(TimerRunning());
}

TEST_F(ClickEditorTest, TheEditorOpensUnderThePressOrAtTheRelease) {
  TktTreeListHitInfo hit;
  hit.Node = tree->Items(1);
  hit.Column = 1;
  hit.Code = htCell;
  // A column that wants the press opens its editor at once.
  tree->editorOnMouseDown = true;
  // No earlier click on the cell is needed here, and the editor receives the press itself, at 210,
  // 25, instead of waiting for the timer.
  tree->NodeMouseDown(mbLeft, {}, 210, 25, hit, true);
  ASSERT_NE(tree->editor, nullptr);
  EXPECT_EQ(tree->State(), tsEditing);
  EXPECT_EQ(tree->editor->presses, (std::vector<std::pair<int, int>>{{210, 25}}));
  EXPECT_FALSE(TimerRunning());
  tree->HideEditor();
  tree->editorOnMouseDown = false;
  // With the immediate editor the release on the pressed cell opens it.
  const struct {
    bool immediate;
    TShiftState shift;
    int releaseColumn;
    int releases;
  } cases[] = {{true, {}, 1, 1}, {false, {}, 1, 0}, {true, {ssCtrl}, 1, 0}, {true, {}, 0, 0}};
  // Only a plain click with the option on, released in the pressed column, reaches the editor.
  // Leaving out the option, holding Ctrl, or releasing in column 0 each keeps it closed.
  for (const auto& k : cases) {
    // Closes the editor an earlier case opened, since a leftover tsEditing would spoil the state
    // check. The editor object stays, so its count can be reset.
    tree->HideEditor();
    tree->editor->releases = 0;
    tree->SetOptions(k.immediate ? tree->Options() | ktoImmediateEditor
                                 : tree->Options() & ~ktoImmediateEditor);
    tree->NodeMouseDown(mbLeft, k.shift, 210, 25, hit, true);
    TktTreeListHitInfo release = hit;
    release.Column = k.releaseColumn;
    tree->NodeMouseUp(mbLeft, k.shift, release);
    EXPECT_EQ(tree->editor->releases, k.releases) << k.immediate << k.releaseColumn;
    // The tree must be editing exactly when the editor got the release, so neither may happen
    // without the other.
    EXPECT_EQ(tree->State() == tsEditing, k.releases == 1);
  }
}

}  // namespace selection_tests
