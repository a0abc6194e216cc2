// Dragging in the tree list: where a dragged band or column goes, hiding a
// column dragged off the header, the drop arrows on the screen, the node drag
// cursors, a drag from another control focusing the node under it, and the
// timers that expand a node and scroll while a drag rests.
#include "ExtCtrls.h"
#include "TreeListMouseFixture.h"

namespace {

using namespace kt;
using namespace treelist_mouse_fixture;

// Accepts every drag over the tree and counts the calls.
class TDragOverLog : public TObject {
  KL_CLASS(TDragOverLog, TObject)
 public:
  // Accept has to be set on each call, as the drag reads its answer from it. The count lets a test
  // tell that the tree really asked its handler.
  void Over(TObject*, TObject*, int, int, TDragState, bool& Accept) {
    Accept = true;
    ++calls;
  }
  int calls = 0;
};

// The numbers of the nodes the focus moved to, in order.
class TFocusPath : public TObject {
  KL_CLASS(TFocusPath, TObject)
 public:
  // The cast is unchecked, so this handler may be hooked to a tree list alone. The number is taken
  // at the moment of the change, so the path stays right even when the tree scrolls afterwards.
  void Changed(TObject* Sender, TktTreeListNode*, TktTreeListNode* Node) {
    numbers.push_back(static_cast<TCustomktTreeList*>(Sender)->GetNodeNumber(Node));
  }
  std::vector<int> numbers;
};

// Drags are driven in two ways here. Header and node drags of the tree itself use Press, Move and
// Release from the mouse fixture; drags that begin on another control go through PostToCapture,
// since their messages belong to whichever window holds the capture.
class DragTest : public MouseTest {
 protected:
  // Several tests call TearDown and SetUp again for each case, so this must leave the object fit
  // for another round: log goes back to null, and the key state function is restored from a member
  // set once at construction. FreeObj is reached with a null log in tests that did not call
  // ListenToDrags.
  void TearDown() override {
    AsyncKeyStateFunction() = savedKeyState;
    FreeObj(log);
    log = nullptr;
    MouseTest::TearDown();
  }
  // Posts a mouse message to the window holding the capture, at a client
  // point of Control, and handles it.
  void PostToCapture(UINT Msg, TControl* Control, int X, int Y) {
    // The real cursor is moved along with the message, so code that asks for the cursor position
    // and code that reads the message see the same place.
    const TPoint p = Control->ClientToScreen(TPoint(X, Y));
    SetCursorPos(p.X, p.Y);
    // During a drag the capture may belong to a window other than Control, so the screen point is
    // converted once more, into that window's client coordinates. The assertion below leaves this
    // helper only; the calling test carries on.
    HWND capture = GetCapture();
    ASSERT_NE(capture, nullptr);
    POINT pt = p;
    ::ScreenToClient(capture, &pt);
    // A move carries the held left button; a button-up carries no button, as the one released is
    // no longer down.
    PostMessageA(capture, Msg, Msg == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                 SmallPointToLParam(pt.x, pt.y));
    Pump();
  }
  // Moves the cursor without posting a message, for setting the place where a drag is going to
  // start.
  void ParkCursor(const TPoint& AClientPoint) {
    const TPoint p = tree->ClientToScreen(AClientPoint);
    SetCursorPos(p.X, p.Y);
  }
  // A panel beside the tree that drags itself.
  TPanel* MakeSource() {
    TPanel* source = Create<TPanel>(form);
    source->SetParent(form);
    source->SetBounds(450, 10, 100, 50);
    source->SetDragMode(dmAutomatic);
    Pump();
    return source;
  }
  // Call it once after SetUp: a second call would replace log and leave the first object without
  // an owner to free it.
  void ListenToDrags() {
    log = Create<TDragOverLog>();
    tree->OnDragOver = TDragOverEvent(log, &TDragOverLog::Over);
  }
  // The first point of the row of Node with the hit code Code.
  TPoint RowPoint(TktTreeListNode* Node, TktTreeListHitCode Code) {
    // Tries each x at half the row's height, left to right, and asks the tree itself what lies
    // there, so no button or indent width is assumed. Without a match the answer is (-1, -1),
    // which callers check by requiring X to be at least 0.
    TRect row;
    tree->GetNodeRect(Node, row);
    for (int x = row.Left; x < row.Right; ++x) {
      TktTreeListHitInfo hit;
      const TPoint p(x, (row.Top + row.Bottom) / 2);
      tree->GetHitInfo(p, hit);
      if (hit.Code == Code && hit.Node == Node) return p;
    }
    return TPoint(-1, -1);
  }
  // The high bit is how GetAsyncKeyState reports a key that is down. Keys other than Ctrl read as
  // up, so the keyboard of the machine running the test has no influence.
  static SHORT WINAPI CtrlDown(int Key) { return Key == VK_CONTROL ? SHORT(0x8000) : 0; }
  static SHORT WINAPI NoKeyDown(int) { return 0; }

  TDragOverLog* log = nullptr;
  // Read when the test object is built, before a test can put its own function in place, so
  // TearDown restores the right one however often it runs.
  TktAsyncKeyStateFunction savedKeyState = AsyncKeyStateFunction();
};

// --- where headers go ------------------------------------------------------------------------

struct BandDropCase {
  const char* name;
  int dragged;  // visible position of the dragged band
  TktGridBandFixed fixedA, fixedC;
  // The pointer: x offset from the left of band Band, or right of all when -1.
  int band, offset;
  // The expected answer: the position the band has after the move, or -2 where the drop would
  // change nothing or is not allowed. B dropped right of C gives 2, because with B taken out C
  // moves to 1 and B follows it.
  int pos;
};

TEST_F(DragTest, ABandDropPositionIsNoMoveNextToItselfAndBeyondFixedBands) {
  // A drop on the left half of a header means before that band, on the right half after it. B on
  // the right of A and B on the left of C both name the place B already has, hence -2. A band
  // fixed left refuses B before it and a band fixed right refuses B after it, although the same
  // drops onto loose bands give 0 and 2.
  const BandDropCase cases[] = {
      {"B onto the left of A", 1, bfNone, bfNone, 0, 10, 0},
      {"B onto the right of A", 1, bfNone, bfNone, 0, 90, -2},
      {"B onto the left of C", 1, bfNone, bfNone, 2, 10, -2},
      {"B onto the right of C", 1, bfNone, bfNone, 2, 90, 2},
      {"B right of all bands", 1, bfNone, bfNone, -1, 0, 2},
      {"B onto itself", 1, bfNone, bfNone, 1, 60, -2},
      {"A onto the left of B", 0, bfNone, bfNone, 1, 10, -2},
      {"A onto the right of B", 0, bfNone, bfNone, 1, 110, 1},
      {"B before a band fixed left", 1, bfLeft, bfNone, 0, 10, -2},
      {"B after a band fixed right", 1, bfNone, bfRight, 2, 90, -2},
      {"B between bands with both fixed", 1, bfLeft, bfRight, 0, 90, -2},
  };
  for (const BandDropCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form and tree for each case, so that the fixed bands of one case do not reach into the
    // next.
    TearDown();
    SetUp();
    MakeThreeBands();
    tree->Bands()->Items(0)->SetFixed(c.fixedA);
    tree->Bands()->Items(2)->SetFixed(c.fixedC);
    Pump();
    const TktTreeListDrawInfo d = Layout();
    // Band -1 stands for a point 10 pixels beyond the last header; other cases count their offset
    // from the left edge of the named band.
    const int x = c.band < 0 ? d.bands.back().header.Right + 10
                             : d.bands[static_cast<size_t>(c.band)].header.Left + c.offset;
    // No case expects 99, so a call that leaves pos unset fails the comparison.
    int pos = 99;
    // The dragged band is given twice, by its absolute index and by its visible position. The last
    // argument is true for a band and false for a column, as the column test below passes it.
    tree->CalcDropPosition(TPoint(x, d.bandPanel.Top + 5), pos,
                           tree->GetBandAbsoluteIndex(c.dragged), c.dragged, true);
    EXPECT_EQ(pos, c.pos);
    // Below the band panel a band goes nowhere.
    tree->CalcDropPosition(TPoint(x, d.rows.Top + 5), pos, tree->GetBandAbsoluteIndex(c.dragged),
                           c.dragged, true);
    EXPECT_EQ(pos, -1);
  }
}

TEST_F(DragTest, DraggingABandWithTheMouseMovesItWhereTheArrowsPoint) {
  UseMemoryScreen();
  MakeThreeBands();
  struct MoveCase {
    const char* name;
    int from, to, offset;
    const char* order;
  };
  // The cases share one tree and build on each other, so their order matters. ABC becomes ACB;
  // then B, now at 2, goes before A and gives BAC; then A, now at 1, is dropped on the left of C,
  // where it already stands, and BAC remains.
  const MoveCase cases[] = {
      {"B to the right of C", 1, 2, 90, "ACB"},
      {"B back before A", 2, 0, 10, "BAC"},
      {"A next to itself", 1, 2, 10, "BAC"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The layout is read anew for each case, because the move before it has changed which band
    // lies at each position.
    const TktTreeListDrawInfo d = Layout();
    const int y = d.bandPanel.Top + 5;
    const TPoint press(d.bands[static_cast<size_t>(c.from)].header.Left + 50, y);
    const TPoint drop(d.bands[static_cast<size_t>(c.to)].header.Left + c.offset, y);
    Press(press.X, press.Y);
    // The first short move only turns the press into a drag. The state is asserted here so that a
    // failure to start is not mistaken for a wrong drop.
    Move(press.X + 10, y);
    ASSERT_EQ(tree->State(), tsBandDragging);
    PutCursor(drop.X, drop.Y);
    Move(drop.X, drop.Y);
    Release(drop.X, drop.Y);
    EXPECT_EQ(tree->State(), tsNone);
    EXPECT_FALSE(tree->ArrowsShown());
    EXPECT_EQ(BandOrder(), c.order);
  }
}

TEST_F(DragTest, AColumnCannotLeaveOrEnterABandKeepingItsOwnColumns) {
  struct OwnCase {
    const char* name;
    int ownBand;  // the band with OnlyOwnColumns, -1 none
    int pos;
  };
  // Column 1 goes from band B to band C in each case. The option blocks the move when set on
  // either of these two; set on A, which takes no part, it leaves the answer at 2.
  const OwnCase cases[] = {{"no band keeps its own", -1, 2},
                           {"the target keeps its own", 2, -2},
                           {"the source keeps its own", 1, -2},
                           {"another band keeps its own", 0, 2}};
  for (const OwnCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MakeThreeBands();
    if (c.ownBand >= 0) tree->Bands()->Items(c.ownBand)->SetOnlyOwnColumns(true);
    const TktTreeListDrawInfo d = Layout();
    const TktTreeListDrawInfo::Cell* target = CellOf(d, 2);
    ASSERT_NE(target, nullptr);
    int pos = 99;
    // Column 1 (band B) onto the left half of column 2 (band C).
    tree->CalcDropPosition(TPoint(target->rect.Left + 10, target->rect.Top + 5), pos, 1, 1, false);
    EXPECT_EQ(pos, c.pos);
    // The drop target is looked at only for an accepted drop; the left half of the first column in
    // band C means position 0 there.
    if (c.pos >= 0) {
      EXPECT_EQ(tree->ColumnDropTarget().Band, 2);
      EXPECT_EQ(tree->ColumnDropTarget().Position, 0);
    }
  }
}

TEST_F(DragTest, AColumnDraggedOffTheHeaderShowsTheDeleteCursorAndHidesOnlyWithExtCustomizing) {
  UseMemoryScreen();
  struct HideCase {
    const char* name;
    bool ext;
    int column;
    bool hideFirst;  // column 0 hidden before, leaving one visible
    bool visible;
  };
  // Hiding needs both the option and another column still visible: the third case has the option
  // set, but column 0 is already hidden, so column 1 stays.
  const HideCase cases[] = {
      {"without the option it stays", false, 1, false, true},
      {"with ExtCustomizing it goes", true, 1, false, false},
      {"the last visible column stays", true, 1, true, true},
  };
  for (const HideCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The rebuilt tree and form need the memory screen set up again, before the drag starts
    // drawing on it.
    UseMemoryScreen();
    if (c.ext) tree->SetOptions(tree->Options() | ktoExtCustomizing);
    if (c.hideFirst) columns[0]->SetVisible(false);
    Pump();
    const TktTreeListDrawInfo d = Layout();
    const TktTreeListDrawInfo::Cell* cell = CellOf(d, c.column);
    ASSERT_NE(cell, nullptr);
    const TPoint press(cell->rect.Left + 40, cell->rect.Top + 5);
    Press(press.X, press.Y);
    Move(press.X + 10, press.Y);
    ASSERT_EQ(tree->State(), tsColumnDragging);
    ASSERT_NE(tree->HeaderDragImages(), nullptr);
    // Checked while the pointer is still over the header, so that the same cursor found below can
    // only come from leaving it.
    EXPECT_NE(tree->HeaderDragImages()->DragCursor(), TCursor(-1124));
    const TPoint off(press.X, d.rows.Top + 3 * rowHeight);
    PutCursor(off.X, off.Y);
    Move(off.X, off.Y);
    // The cursor is expected in all three cases, including the two in which the column stays. It
    // shows that the pointer is off the header, not that the release will hide the column.
    EXPECT_EQ(tree->HeaderDragImages()->DragCursor(), TCursor(-1124));
    Release(off.X, off.Y);
    EXPECT_EQ(tree->State(), tsNone);
    EXPECT_EQ(tree->IsColumnVisible(c.column), c.visible);
  }
}

// --- the drop arrows -----------------------------------------------------------------------

TEST_F(DragTest, TheDropArrowsAreTwoPolygonsAtTheAnchorAndErasingRestoresTheScreen) {
  // The ground is a colour the arrows do not use, so each pixel tells whether an arrow covers it.
  UseMemoryScreen(RGB(10, 200, 30));
  MakeThreeBands();
  const TktTreeListDrawInfo d = Layout();
  const int y = d.bandPanel.Top + 5;
  const TPoint press(d.bands[2].header.Left + 50, y);
  Press(press.X, press.Y);
  Move(press.X + 10, y);
  ASSERT_EQ(tree->State(), tsBandDragging);
  // The pointer is still over C, the band being dragged, and a band dropped on itself goes
  // nowhere, so there is no place to point at yet.
  EXPECT_FALSE(tree->ArrowsShown());
  const TRect rect = tree->ArrowsRect();
  EXPECT_EQ(rect.Width(), 11);
  // The arrows stand 9 pixels above and 9 below the band panel: a panel 20 high gives a rectangle
  // of 38. With a width of 11 the middle column is 5 from the left, which is why the anchor lies 5
  // left of the band's edge.
  EXPECT_EQ(rect.Height(), d.bandPanel.Height() + 18);

  // Over the left half of B: the arrows point at B's left edge.
  Move(d.bands[1].header.Left + 10, y);
  ASSERT_TRUE(tree->ArrowsShown());
  const TPoint anchor = tree->ArrowAnchor();
  const TPoint expected =
      tree->ClientToScreen(TPoint(d.bands[1].header.Left - 5, d.bandPanel.Top - 9));
  EXPECT_EQ(anchor, expected);
  const int x = anchor.X, top = anchor.Y, b = anchor.Y + rect.Height();
  const COLORREF lime = RGB(0, 255, 0), black = RGB(0, 0, 0), ground = RGB(10, 200, 30);
  struct PixelCase {
    int px, py;
    COLORREF color;
  };
  // The upper arrow narrows downwards: in its second row offset 3 is outline while 1 and 9 are
  // already ground, and its tip is at row 8. The lower arrow mirrors it, counted up from the
  // bottom edge b. Row 12 lies between the two and must show the ground, so the arrows are not
  // joined by a filled block.
  const PixelCase pixels[] = {
      {x + 5, top + 2, lime},  {x + 5, top + 5, lime},    {x + 3, top + 1, black},
      {x + 5, top + 8, black}, {x + 1, top + 1, ground},  {x + 9, top + 1, ground},
      {x + 5, b - 3, lime},    {x + 5, b - 6, lime},      {x + 7, b - 2, black},
      {x + 1, b - 2, ground},  {x + 5, top + 12, ground},
  };
  for (const PixelCase& p : pixels) {
    SCOPED_TRACE(testing::Message() << p.px - x << "," << p.py - top);
    EXPECT_EQ(GetPixel(screenDC, p.px, p.py), p.color);
  }
  // Moving on erases them: the screen under the old place is as before.
  const TRect old(x, top, x + rect.Width(), b);
  // Over the left of A the arrows move a whole band away, so the old rectangle holds nothing but
  // what the erasing put back.
  Move(d.bands[0].header.Left + 10, y);
  EXPECT_NE(tree->ArrowAnchor(), anchor);
  const std::vector<COLORREF> after = Pixels(old);
  // An assertion rather than an expectation, so that one wrong pixel ends the test instead of
  // reporting hundreds.
  for (COLORREF c : after) ASSERT_EQ(c, ground);
  Release(d.bands[0].header.Left + 10, y);
  EXPECT_FALSE(tree->ArrowsShown());
}

TEST_F(DragTest, ARightPressCancelsAHeaderDragWithoutMovingAnything) {
  UseMemoryScreen();
  MakeThreeBands();
  const TktTreeListDrawInfo d = Layout();
  const int y = d.bandPanel.Top + 5;
  Press(d.bands[1].header.Left + 50, y);
  Move(d.bands[1].header.Left + 60, y);
  // The second move brings the pointer to a real drop place, so the arrows are up and the cancel
  // has something to take away.
  Move(d.bands[0].header.Left + 10, y);
  ASSERT_TRUE(tree->ArrowsShown());
  PutCursor(d.bands[0].header.Left + 10, y);
  // The left button is still held when the right one goes down, so the message carries both.
  Send(WM_RBUTTONDOWN, d.bands[0].header.Left + 10, y, MK_RBUTTON | MK_LBUTTON);
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_FALSE(tree->ArrowsShown());
  EXPECT_EQ(tree->HeaderDragImages(), nullptr);
  // The left button comes up after the cancel over a place that would have moved B before A. The
  // unchanged order shows that the release no longer counts as a drop.
  Release(d.bands[0].header.Left + 10, y);
  EXPECT_EQ(BandOrder(), "ABC");
}

// --- node drags ----------------------------------------------------------------------------

TEST_F(DragTest, TheNodeDragCursorFollowsTheSelectionAndTheCopyKey) {
  // Without multiple selection the cases with two and three selected nodes could not be set up.
  tree->SetOptions(tree->Options() | ktoMultiSelect);
  struct CursorCase {
    int selected;
    bool autoCopy, ctrl;
    TCursor cursor;
  };
  // The copy cursors need autoCopy and Ctrl together: -1138 for one node, -1139 for several.
  // Either of them alone changes nothing, and the cursor depends on the selection only: -12 up to
  // one node, -16 from two on.
  const CursorCase cases[] = {
      {0, false, false, -12}, {1, false, false, -12}, {2, false, false, -16}, {1, true, false, -12},
      {1, true, true, -1138}, {3, true, true, -1139}, {1, false, true, -12},  {2, false, true, -16},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << " " << c.autoCopy << " " << c.ctrl);
    tree->ClearSelection();
    for (int i = 0; i < c.selected; ++i) nodes[static_cast<size_t>(i)]->SetSelected(true);
    tree->autoCopy = c.autoCopy;
    AsyncKeyStateFunction() = c.ctrl ? &DragTest::CtrlDown : &DragTest::NoKeyDown;
    TDragRec rec;
    // The drag message is handed to the tree directly, so no mouse drag is needed. Perform returns
    // after the message is handled, so the address of the local rec stays valid for as long as it
    // is used.
    tree->Perform(CM_DRAG, dmDragMove, reinterpret_cast<LPARAM>(&rec));
    EXPECT_EQ(tree->DragCursor(), c.cursor);
  }
}

TEST_F(DragTest, EscEndsANodeDrag) {
  tree->SetDragMode(dmAutomatic);
  tree->SetFocus();
  const TPoint p = CellPoint(nodes[2], 1);
  PutCursor(p.X, p.Y);
  Press(p.X, p.Y);
  Move(p.X + 8, p.Y);
  ASSERT_TRUE(tree->Dragging());
  ASSERT_EQ(tree->State(), tsNodeDragging);
  // Sent straight to the window procedure, so the result can be checked without pumping messages.
  SendMessageA(tree->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_FALSE(tree->Dragging());
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_EQ(tree->DragNode(), nullptr);
}

TEST_F(DragTest, AnotherControlsDragFocusesTheNodeUnderThePointer) {
  TPanel* source = MakeSource();
  // The node has to be expanded for its child to have a row, and the child supplies the indent
  // case.
  nodes[0]->SetExpanded(true);
  TktTreeListNode* child = nodes[0]->Items(0);
  struct OverCase {
    const char* name;
    TktTreeListNode* node;
    TktTreeListHitCode code;
  };
  const OverCase cases[] = {
      {"cell", nodes[4], htCell},
      {"button", nodes[6], htButton},
      {"indent", child, htIndent},
  };
  // Without an OnDragOver handler the tree takes no part.
  nodes[1]->SetFocused(true);
  // True starts the drag at once, without waiting for the pointer to move, so the source already
  // holds the capture when the first message is posted.
  source->BeginDrag(true);
  ASSERT_TRUE(source->Dragging());
  const TPoint cell = CellPoint(nodes[4], 1);
  PostToCapture(WM_MOUSEMOVE, tree, cell.X, cell.Y);
  PostToCapture(WM_MOUSEMOVE, tree, cell.X + 2, cell.Y);
  EXPECT_EQ(tree->FocusedNode(), nodes[1]);
  EXPECT_EQ(tree->ExternalDragObject(), nullptr);
  // Ends this drag, so that the next BeginDrag starts from rest and with a handler in place.
  PostToCapture(WM_LBUTTONUP, tree, cell.X + 2, cell.Y);

  ListenToDrags();
  for (const OverCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Node 1 is the target of no case, so finding the focus on the case's node proves that the
    // drag moved it there.
    nodes[1]->SetFocused(true);
    const TPoint p = c.code == htCell ? CellPoint(c.node, 1) : RowPoint(c.node, c.code);
    ASSERT_GE(p.X, 0);
    source->BeginDrag(true);
    PostToCapture(WM_MOUSEMOVE, tree, p.X, p.Y);
    PostToCapture(WM_MOUSEMOVE, tree, p.X, p.Y + 1);
    EXPECT_NE(tree->ExternalDragObject(), nullptr);
    EXPECT_EQ(tree->FocusedNode(), c.node);
    // Over the header the focus stays.
    PostToCapture(WM_MOUSEMOVE, tree, 200, 3);
    EXPECT_EQ(tree->FocusedNode(), c.node);
    // Leaving the tree or dropping on it forgets the drag.
    if (c.code == htButton) {
      PostToCapture(WM_MOUSEMOVE, source, 10, 10);
      EXPECT_EQ(tree->ExternalDragObject(), nullptr);
      PostToCapture(WM_LBUTTONUP, source, 10, 10);
    } else {
      PostToCapture(WM_LBUTTONUP, tree, p.X, p.Y);
      EXPECT_EQ(tree->ExternalDragObject(), nullptr);
    }
    EXPECT_FALSE(source->Dragging());
  }
  EXPECT_GT(log->calls, 0);
}

// --- timers while a drag rests -------------------------------------------------------------

TEST_F(DragTest, ADragRestingOnAButtonExpandsTheNodeAfterTheWait) {
  TPanel* source = MakeSource();
  ListenToDrags();
  tree->SetWaitForExpandNodeTime(100);
  // Each round uses a node of its own, 2 and then 3, as the first round leaves its node expanded.
  for (bool collapse : {false, true}) {
    SCOPED_TRACE(collapse ? "collapse" : "expand");
    tree->SetOptionsEx(collapse ? tree->OptionsEx() | ktxDragCollapse
                                : tree->OptionsEx() & ~ktxDragCollapse);
    TktTreeListNode* node = nodes[collapse ? 3 : 2];
    node->SetExpanded(false);
    const TPoint p = RowPoint(node, htButton);
    ASSERT_GE(p.X, 0);
    source->BeginDrag(true);
    PostToCapture(WM_MOUSEMOVE, tree, p.X, p.Y);
    PostToCapture(WM_MOUSEMOVE, tree, p.X, p.Y);
    // The clock starts after the moves were handled, when the wait may already be running, so the
    // lower bounds stay 20 ms under the nominal 100 and 200.
    const DWORD start = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return node->Expanded(); }));
    const DWORD first = GetTickCount() - start;
    EXPECT_GE(first, 80u);
    if (collapse) {
      // It toggles back, after twice the wait.
      ASSERT_TRUE(PumpUntil([&] { return !node->Expanded(); }));
      // Counts from the expansion, not from the start of the drag: expanded at 110 ms and
      // collapsed at 320 ms gives 210.
      const DWORD second = GetTickCount() - start - first;
      EXPECT_GE(second, 180u);
    } else {
      // Longer than the 200 ms after which the other round collapses, so a node that toggled back
      // here would be caught.
      Pump(300);
      EXPECT_TRUE(node->Expanded());  // expanding happens once
    }
    // Releases over the source, so the drag ends without a drop on the tree.
    PostToCapture(WM_LBUTTONUP, source, 10, 10);
  }
}

TEST_F(DragTest, ADragHeldOverTheTopOrLastRowScrollsRowByRowToTheEnd) {
  TPanel* source = MakeSource();
  ListenToDrags();
  TFocusPath path;
  tree->OnChangeNode = TTLChangeNodeEvent(&path, &TFocusPath::Changed);
  // Declared after path, so it is destroyed first and the tree lets go of the handler before path
  // does. This holds too when an assertion leaves the test early.
  struct Unhook {
    TMouseTreeList* tree;
    ~Unhook() { tree->OnChangeNode = TTLChangeNodeEvent(); }
  } unhook{tree};
  // The scrolling timer ends itself at the first or last node.
  auto scrolling = [] {
    return TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stNodeScroll) != nullptr;
  };
  // Over the top row: up one row each 100 ms until the first node shows.
  tree->SetTopVisibleNumber(4);
  // The focus starts away from node 4, so that the drag's first step onto it counts as a change.
  // The path is cleared afterwards because this call is recorded as well.
  nodes[8]->SetFocused(true);
  path.numbers.clear();
  const TPoint top = CellPoint(nodes[4], 1);
  // The drag starts where the pointer already is: over the row it moves to,
  // not wherever an earlier test left it.
  ParkCursor(top);
  source->BeginDrag(true);
  const DWORD start = GetTickCount();
  PostToCapture(WM_MOUSEMOVE, tree, top.X, top.Y);
  PostToCapture(WM_MOUSEMOVE, tree, top.X, top.Y + 1);
  ASSERT_TRUE(PumpUntil([&] { return tree->FocusedNode() == nodes[0]; }));
  // From node 4 to node 0 is four steps, 400 ms, with 50 ms left for the coarse tick count.
  EXPECT_GE(GetTickCount() - start, 350u);  // four steps of 100 ms
  EXPECT_EQ(tree->GetTopVisibleNumber(), 0);
  // The focus may reach the first node before the timer has ended, so its end is awaited
  // separately; the focus is then checked again to have stayed.
  ASSERT_TRUE(PumpUntil([&] { return !scrolling(); }));
  EXPECT_EQ(tree->FocusedNode(), nodes[0]);
  // First the node under the pointer, then row by row.
  EXPECT_EQ(path.numbers, (std::vector<int>{4, 3, 2, 1, 0}));
  PostToCapture(WM_LBUTTONUP, source, 10, 10);

  // Over the last full row: down until the last node.
  tree->SetTopVisibleNumber(17);
  nodes[18]->SetFocused(true);
  path.numbers.clear();
  // With node 17 on top, node 26 is the last full row, so ten rows fit.
  const TPoint last = CellPoint(nodes[26], 1);
  ParkCursor(last);
  source->BeginDrag(true);
  PostToCapture(WM_MOUSEMOVE, tree, last.X, last.Y);
  PostToCapture(WM_MOUSEMOVE, tree, last.X, last.Y + 1);
  ASSERT_TRUE(PumpUntil([&] { return tree->FocusedNode() == nodes[29]; }));
  ASSERT_TRUE(PumpUntil([&] { return !scrolling(); }));
  EXPECT_EQ(tree->FocusedNode(), nodes[29]);
  EXPECT_EQ(path.numbers, (std::vector<int>{26, 27, 28, 29}));
  // Three steps, from 26 to 29, move the top from 17 to 20, which puts node 29 in the tenth and
  // last full row.
  EXPECT_EQ(tree->GetTopVisibleNumber(), 20);
  PostToCapture(WM_LBUTTONUP, source, 10, 10);
}

}  // namespace
