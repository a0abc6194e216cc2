// Dragging dockable windows between docks: the rules with given values, the
// docks a window may go to, and the loop driven by posted mouse and key
// messages over docks of a real form.
#include "BarDragLoop.h"

#include "BarDragFixture.h"
#include "BarFloatingWindowParent.h"
#include "ExtCtrls.h"

namespace {

// Answers the docks' requests as told and counts them.
class TDockRequests : public TObject {
  KL_CLASS(TDockRequests, TObject)
 public:
  // Accept is left as the caller set it unless a refusal is due. refuseFirst counts down, so with
  // refuseFirst = 1 the first request is refused and the second goes through.
  void Request(TObject*, TBarCustomDockableWindow*, bool& Accept) {
    // Counted before the refusal and the throw, so asked includes requests that were turned down
    // or failed.
    ++asked;
    if (refuseFirst > 0) {
      --refuseFirst;
      Accept = false;
    }
    // Leaves through the dock's event into the running drag loop, which is how a test makes a step
    // of the loop fail.
    if (fail) throw Exception("no docking today");
  }
  int asked = 0;
  int refuseFirst = 0;
  bool fail = false;
};

// A row's quarter is its size divided by four, rounded down: 26 / 4 = 6. Offsets 0 to 5 therefore
// fall above the row, 6 to 19 join it, and 20 to 25 point to the next row. The second row starts
// at 26, so its top quarter ends at 31. In the case with an empty row, 30 lies 4 pixels into the
// third row, hence row 2. Full-size rows split at 13 instead.
TEST(BarDragRules, RowFromOffset) {
  // The flag shares the DWORD with the row's size, so 26 | F is a full-size row of 26 pixels.
  const DWORD F = kDragRowFullSize;
  struct Case {
    const char* name;
    std::vector<DWORD> rows;
    bool draggedFullSize;
    int offset;
    int row;
    bool between;
  } cases[] = {
      {"top quarter of a 26-pixel row: a new row above", {26, 26}, false, 0, 0, true},
      {"end of the top quarter", {26, 26}, false, 5, 0, true},
      {"middle half joins the row", {26, 26}, false, 6, 0, false},
      {"end of the middle half", {26, 26}, false, 19, 0, false},
      {"bottom quarter: a new row above the next", {26, 26}, false, 20, 1, true},
      {"top quarter of the second row", {26, 26}, false, 31, 1, true},
      {"middle of the second row", {26, 26}, false, 32, 1, false},
      {"bottom quarter of the last row: the row count", {26, 26}, false, 46, 2, false},
      {"past the last row: the row count", {26, 26}, false, 200, 2, false},
      {"a full-size row is split in halves", {26 | F, 26}, false, 12, 0, true},
      {"and never joined", {26 | F, 26}, false, 13, 1, true},
      {"a full-size window never joins a row", {26, 26}, true, 13, 1, true},
      {"empty rows are skipped", {26, 0, 26}, false, 30, 2, true},
      {"no rows", {}, false, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int row = -1;
    // Starts as the opposite of the expected answer, and row as -1, so a result that RowFromOffset
    // leaves unwritten fails the case.
    bool between = !c.between;
    TBarDragLoop::RowFromOffset(c.rows, c.offset, c.draggedFullSize, row, between);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(between, c.between);
  }
}

// The grab holds the grabbed point and the far corner (size - 1) of the window it was taken in.
// The point is scaled to the new size: for 60 x 50, 59 * 50 / 99 rounds to 30 and 49 * 13 / 25 to
// 25, so the outline starts at (200 - 30, 100 - 25) = (170, 75). A far corner of (0, 0) would be a
// division by zero; there the outline starts at the cursor itself.
TEST(BarDragRules, OutlineFor) {
  struct Case {
    const char* name;
    TPoint size;
    TBarDragGrab grab;
    TRect outline;
  } cases[] = {
      {"the grab point stays under the cursor",
       {100, 26},
       {{50, 13}, {99, 25}},
       {150, 87, 250, 113}},
      {"another size keeps the grab point's relative place",
       {60, 50},
       {{50, 13}, {99, 25}},
       {170, 75, 230, 125}},
      {"grabbed at the far corner", {100, 26}, {{99, 25}, {99, 25}}, {101, 75, 201, 101}},
      {"a window of one pixel has no far side", {1, 1}, {{0, 0}, {0, 0}}, {200, 100, 201, 101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBarDragDockRecord record;
    record.Size = c.size;
    EXPECT_EQ(TBarDragLoop::OutlineFor(&record, TPoint(200, 100), c.grab), c.outline);
  }
  // Without a record there is no size to place, so the outline is empty rather than a rectangle at
  // the cursor.
  EXPECT_TRUE(TBarDragLoop::OutlineFor(nullptr, TPoint(200, 100), {}).IsEmpty());
}

// Unlike the value-only cases above, these tests need live docks, and so the fixture's form.
class BarDragRulesTest : public BarDragTest {};

// The dock (0, 0, 400, 26) inflated by 3 ends at y = 29, exclusive: 28 is inside, 29 is not.
// Grabbed at the top left, the cursor may run 25 pixels ahead of it, down to -3 - 25 = -28. At -28
// the outline spans y from -28 to -2 and reaches the dock just by the inflation. Grabbed at the
// far corner, the slack lies behind instead: 403 + 25 = 428 is the first x outside.
TEST_F(BarDragRulesTest, NearDock) {
  TBarDock* top = Dock(dpTop);
  TBarDock* left = Dock(dpLeft);
  const TBarDragGrab atTopLeft{{0, 0}, {99, 25}};
  const TBarDragGrab atFarCorner{{99, 25}, {99, 25}};
  struct Case {
    const char* name;
    TBarDock* dock;
    TRect rect;
    TPoint size;
    TBarDragGrab grab;
    TPoint cursor;
    bool isNear;
  } cases[] = {
      {"inside the dock inflated by 3",
       top,
       {0, 0, 400, 26},
       {100, 26},
       atTopLeft,
       {100, 28},
       true},
      {"just below it", top, {0, 0, 400, 26}, {100, 26}, atTopLeft, {100, 29}, false},
      {"25 pixels of slack before it",
       top,
       {0, 0, 400, 26},
       {100, 26},
       atTopLeft,
       {-28, -28},
       true},
      {"but no more", top, {0, 0, 400, 26}, {100, 26}, atTopLeft, {-29, 10}, false},
      {"grabbed at the far corner the slack is after it",
       top,
       {0, 0, 400, 26},
       {100, 26},
       atFarCorner,
       {427, 53},
       true},
      {"and ends there", top, {0, 0, 400, 26}, {100, 26}, atFarCorner, {428, 10}, false},
      {"a side dock needs the cursor along it",
       left,
       {0, 0, 26, 300},
       {26, 100},
       atTopLeft,
       {10, -10},
       false},
      {"while a top dock does not", top, {0, 0, 26, 300}, {26, 100}, atTopLeft, {10, -10}, true},
      {"the outline must meet the dock",
       top,
       {0, 0, 400, 26},
       {10, 10},
       {{0, 0}, {9, 9}},
       {-20, 10},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBarDragDockRecord record;
    record.Dock = c.dock;
    // The rectangle is given here and has nothing to do with where the dock really is on the
    // screen; of the live dock the cases vary just the position.
    record.ScreenRect = c.rect;
    record.Size = c.size;
    EXPECT_EQ(TBarDragLoop::NearDock(record, c.cursor, c.grab), c.isNear);
  }
}

// The docks are created in another order than the expected one, so the list can't come out right
// by creation order alone. Docks placed on the form come before those inside the panel.
TEST_F(BarDragRulesTest, CollectDocksListsTheCurrentDockFirstThenByPositionChildrenFirst) {
  TBarDock* right = Dock(dpRight);
  TBarDock* left = Dock(dpLeft);
  TBarDock* bottom = Dock(dpBottom);
  TBarDock* top = Dock(dpTop);
  auto* panel = Create<TPanel>(form);
  panel->SetBounds(40, 40, 200, 150);
  panel->SetParent(form);
  TBarDock* innerLeft = Dock(dpLeft, panel);
  TBarDock* innerTop = Dock(dpTop, panel);
  TBarDock* noDrag = Dock(dpTop);
  noDrag->SetAllowDrag(false);
  TBarDock* hidden = Dock(dpBottom);
  hidden->Hide();
  // Puts the toolbar into bottom, which makes that its current dock and so the head of the first
  // list.
  TBarToolbar* tb = Toolbar("A", bottom, 0, 0, 3);

  std::vector<TBarDock*> docks;
  TBarDragLoop::CollectDocks(tb, docks);
  EXPECT_EQ(docks, (std::vector<TBarDock*>{bottom, top, left, right, innerTop, innerLeft}));

  // The set of allowed positions outweighs being the current dock: bottom drops out of the list
  // although the toolbar is still in it.
  tb->SetDockableTo(TBarDockableTo{dpTop, dpRight});
  docks.clear();
  TBarDragLoop::CollectDocks(tb, docks);
  EXPECT_EQ(docks, (std::vector<TBarDock*>{top, right, innerTop}));
}

// ---------------------------------------------------------------------------
// The loop

// A top dock with two rows, A in row 0 and B in row 1 (five buttons each,
// 125 x 26), and C alone in a bottom dock (five buttons).
class BarDragLoopTest : public BarDragTest {
 protected:
  void SetUp() override {
    BarDragTest::SetUp();
    Arrange();
    requests = Create<TDockRequests>();
  }
  // A dock's OnRequestDock may still refer to requests while the base class drains messages and
  // tears down, so requests is freed last.
  void TearDown() override {
    BarDragTest::TearDown();
    FreeAndNil(requests);
  }
  void Arrange() {
    top = Dock(dpTop);
    bottom = Dock(dpBottom);
    a = Toolbar("A", top, 0, 0, 5);
    b = Toolbar("B", top, 1, 0, 5);
    c = Toolbar("C", bottom, 0, 0, 5);
  }
  // Undoes Arrange so that a test can build the same layout again for its next case. Toolbars go
  // before the docks that hold them, and the loop runs over the members' addresses so that
  // FreeAndNil clears the members themselves.
  void Clear() {
    for (TBarToolbar** tb : {&a, &b, &c}) {
      // Counts down because a freed item leaves the list; the indexes still to come stay valid.
      for (int i = (*tb)->Items()->Count() - 1; i >= 0; --i) (*tb)->Items()->Items(i)->Free();
      FreeAndNil(*tb);
    }
    FreeAndNil(top);
    FreeAndNil(bottom);
  }
  // Drags C from its client point (2, 11): 10 pixels right of and 13 below
  // its window's top-left corner, in the middle of its 26 pixels.
  void DragC() { Drag(c, 2, 11); }
  // Meant for use inside a Probe: outside a drag there is no running loop and this is null.
  TBarDragLoop* Loop() { return TBarDragLoop::Running(); }

  TBarDock* top = nullptr;
  TBarDock* bottom = nullptr;
  TBarToolbar* a = nullptr;
  TBarToolbar* b = nullptr;
  TBarToolbar* c = nullptr;
  TDockRequests* requests = nullptr;
};

// The client area spans (100, 100) to (500, 400). Two rows of 26 make the top dock end at 152, and
// the bottom dock's row starts at 400 - 26 = 374. C is 8 + 5 * 23 + 2 = 125 wide, and its client
// area starts at (8, 2) in the window, so client point (2, 11) is (100 + 10, 374 + 13) on the
// screen. If this fails, the numbers in the other tests of this fixture are off too.
TEST_F(BarDragLoopTest, TheWindowsAreWhereTheTestsExpectThem) {
  EXPECT_EQ(ScreenRect(top), TRect(100, 100, 500, 152));
  EXPECT_EQ(ScreenRect(c), TRect(100, 374, 225, 400));
  EXPECT_EQ(c->ClientToScreen(TPoint(2, 11)), TPoint(110, 387));
}

TEST_F(BarDragLoopTest, DroppingOnARowJoinsItsMiddleAndMakesANewRowAtItsEdges) {
  struct Case {
    const char* name;
    int offset;  // of the cursor (and the outline's middle) below the dock's top
    int rowA, rowB, rowC;
  } cases[] = {
      {"top quarter of row 0: a new row above it", 3, 1, 2, 0},
      {"middle of row 0: joins it", 13, 0, 1, 0},
      {"top quarter of row 1: a new row above it", 28, 0, 2, 1},
      {"middle of row 1: joins it", 39, 0, 1, 1},
      {"bottom quarter of the last row: a new row below", 48, 0, 1, 2},
  };
  for (bool smooth : {true, false}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (smooth ? ", smooth" : ", outline"));
      // A drop changes the rows, so each case starts from a rebuilt layout.
      Clear();
      Arrange();
      c->SetSmoothDrag(smooth);
      // This and the next two calls just queue the script; it runs inside DragC below, which
      // returns when the drag is over. The expectations in the probe are therefore checked while
      // the loop runs.
      MoveTo(c->WindowHandle(), 250, 100 + k.offset);
      Probe([&] {
        EXPECT_EQ(Loop()->Target(), top);
        // C is grabbed 10 pixels right of and 13 below its corner: left is 250 - 10 = 240, top is
        // 100 + offset - 13.
        EXPECT_EQ(Loop()->Outline(), TRect(240, 87 + k.offset, 365, 113 + k.offset));
      });
      Release(c->WindowHandle());
      DragC();
      EXPECT_EQ(c->CurrentDock(), top);
      EXPECT_EQ(c->LastDock(), top);
      // Relative to the dock, which starts at x = 100: 240 - 100.
      EXPECT_EQ(c->Left(), 140);
      // What the drop shows stays through the next layout.
      top->RelayoutRows();
      EXPECT_EQ(a->EffectiveRow(), k.rowA);
      EXPECT_EQ(b->EffectiveRow(), k.rowB);
      EXPECT_EQ(c->EffectiveRow(), k.rowC);
      EXPECT_EQ(c->Left(), 140);
    }
  }
}

// A and B of ten buttons (240 pixels) share row 0 of the top dock, which is
// too short for both: B is dragged.
class BarDragSlideTest : public BarDragTest {
 protected:
  // Each toolbar is 8 + 10 * 23 + 2 = 240 wide, so both need 480 pixels in a dock of 400. This
  // overflow is the condition for sliding.
  void SetUp() override {
    BarDragTest::SetUp();
    top = Dock(dpTop);
    a = Toolbar("A", top, 0, 0, 10);
    b = Toolbar("B", top, 0, 240, 10);
  }
  TBarDock* top = nullptr;
  TBarToolbar* a = nullptr;
  TBarToolbar* b = nullptr;
};

TEST_F(BarDragSlideTest, TenPixelsAlongAnOverflowingRowSlideTheWindowInIt) {
  // The start must be exact, as the positions below are counted from 240: the overflow has not
  // pushed B to the left.
  ASSERT_EQ(b->Left(), 240);
  ASSERT_EQ(b->EffectiveRow(), 0);
  const TPoint at = b->ClientToScreen(TPoint(2, 11));
  HWND wnd = b->WindowHandle();
  MoveTo(wnd, at.X - 9, at.Y);
  // One pixel short of the threshold. The window already follows the mouse, 240 - 9, but as an
  // ordinary drag, which the cursor shows.
  Probe([&] {
    EXPECT_NE(GetCursor(), Cursor(IDC_SIZEWE));
    EXPECT_EQ(b->Left(), 231);
  });
  MoveTo(wnd, at.X - 10, at.Y);
  Probe([&] {
    EXPECT_EQ(GetCursor(), Cursor(IDC_SIZEWE));
    EXPECT_EQ(b->EffectiveRow(), 0);
    EXPECT_EQ(b->Left(), 230);
  });
  // Once sliding, the window keeps its row wherever the mouse goes.
  MoveTo(wnd, at.X - 20, at.Y + 40);
  // 40 pixels down, the cursor is 13 + 40 = 53 below the dock's top, well past its single row of
  // 26. An ordinary drag would take B out of the row here.
  Probe([&] {
    EXPECT_EQ(GetCursor(), Cursor(IDC_SIZEWE));
    EXPECT_EQ(b->EffectiveRow(), 0);
    EXPECT_EQ(b->Left(), 220);
  });
  Release(wnd);
  Drag(b, 2, 11);
  EXPECT_EQ(b->EffectiveRow(), 0);
  EXPECT_EQ(a->EffectiveRow(), 0);
  EXPECT_EQ(b->Left(), 220);
}

TEST_F(BarDragSlideTest, DraggingAcrossTheRowFirstMovesTheWindowToAnotherRow) {
  const TPoint at = b->ClientToScreen(TPoint(2, 11));
  HWND wnd = b->WindowHandle();
  // The cursor goes to 13 + 25 = 38 below the dock's top, past the single row, which makes a new
  // row 1 for B.
  MoveTo(wnd, at.X, at.Y + 25);
  Probe([&] { EXPECT_EQ(b->EffectiveRow(), 1); });
  // The same 10 pixels along the row as in the slide test, but B now has row 1 to itself and its
  // 240 pixels fit, so no slide begins.
  MoveTo(wnd, at.X - 10, at.Y + 25);
  Probe([&] {
    EXPECT_NE(GetCursor(), Cursor(IDC_SIZEWE));
    EXPECT_EQ(b->EffectiveRow(), 1);
  });
  Release(wnd);
  Drag(b, 2, 11);
  EXPECT_EQ(a->EffectiveRow(), 0);
  EXPECT_EQ(b->EffectiveRow(), 1);
}

TEST_F(BarDragLoopTest, CtrlKeepsTheWindowFloatingAndChangesTheOutlineAtOnce) {
  c->SetSmoothDrag(false);
  HWND wnd = c->WindowHandle();
  // y = 139 is 39 pixels into the top dock, the middle of row 1, where a drop would join B.
  MoveTo(wnd, 250, 139);
  Probe([&] { EXPECT_EQ(Loop()->Target(), top); });
  // No mouse move is posted between the key and the next probe, so the change of target has to
  // come from the key message itself.
  Key(wnd, WM_KEYDOWN, VK_CONTROL);
  Probe([&] {
    EXPECT_EQ(Loop()->Target(), nullptr);
    // Just compared with the docked height, because the floating height depends on the system's
    // caption and border sizes.
    EXPECT_NE(Loop()->Outline().Height(), 26);
  });
  Key(wnd, WM_KEYUP, VK_CONTROL);
  Probe([&] {
    EXPECT_EQ(Loop()->Target(), top);
    EXPECT_EQ(Loop()->Outline().Height(), 26);
  });
  Escape(wnd);
  DragC();
  EXPECT_EQ(c->CurrentDock(), bottom);
}

TEST_F(BarDragLoopTest, EscapeCancelsAnOutlineDrag) {
  c->SetSmoothDrag(false);
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 139);
  Probe([&] {
    EXPECT_EQ(Loop()->Target(), top);
    // Nothing moves before the drop.
    EXPECT_EQ(c->CurrentDock(), bottom);
  });
  Escape(wnd);
  DragC();
  EXPECT_EQ(c->CurrentDock(), bottom);
  EXPECT_EQ(b->EffectiveRow(), 1);
  // The same rectangle as before the drag: cancelling leaves neither a new dock nor a new position
  // behind.
  EXPECT_EQ(ScreenRect(c), TRect(100, 374, 225, 400));
}

// Windows keeps producing WM_PAINT for a window as long as part of it is invalid. A loop that
// first pumps paint messages until none is left would never reach the script.
TEST_F(BarDragLoopTest, AWindowThatNeverValidatesItsPaintDoesNotHoldTheLoopBack) {
  int paints = 0;
  TTestWindow stubborn(600, 450, 40, 40, nullptr,
                       [&](HWND Wnd, UINT Msg, WPARAM, LPARAM, LRESULT& Result) {
                         // Other messages get their default handling; the paint is reported as
                         // handled without validating anything.
                         if (Msg != WM_PAINT) return false;
                         // Left invalid; only a pump that never ends brings
                         // it back this often.
                         if (++paints == 1000) ValidateRect(Wnd, nullptr);
                         // At the thousandth paint the window gives in, so an endless pump shows
                         // up as a failed count and not as a hanging test.
                         Result = 0;
                         return true;
                       });
  ShowWindow(stubborn.wnd, SW_SHOWNOACTIVATE);
  InvalidateRect(stubborn.wnd, nullptr, FALSE);
  c->SetSmoothDrag(false);
  HWND wnd = c->WindowHandle();
  // Stays -1 if the probe does not run or finds no loop, and then the lower bound below fails.
  int paintsWhenRunning = -1;
  MoveTo(wnd, 250, 139);
  Probe([&] {
    ASSERT_NE(Loop(), nullptr);
    paintsWhenRunning = paints;
  });
  Escape(wnd);
  DragC();
  // WM_PAINT normally waits until no posted message is left, so a paint counted by the time of the
  // first probe was fetched ahead of the script. The upper bound shows that the pump gave up on
  // the window at once.
  EXPECT_GE(paintsWhenRunning, 1);
  EXPECT_LE(paintsWhenRunning, 2);
  EXPECT_EQ(c->CurrentDock(), bottom);
  ValidateRect(stubborn.wnd, nullptr);
}

TEST_F(BarDragLoopTest, WithoutFloatingAwayFromEveryDockTheOutlineGoesAndTheCursorSaysNo) {
  c->SetDockMode(dmCannotFloat);
  HWND wnd = c->WindowHandle();
  // Half way between the docks: the top one ends at y = 152 and the bottom one starts at 374, both
  // out of reach of the slack.
  MoveTo(wnd, 250, 250);
  Probe([&] {
    EXPECT_EQ(Loop()->Target(), nullptr);
    EXPECT_TRUE(Loop()->Outline().IsEmpty());
    EXPECT_EQ(GetCursor(), Cursor(IDC_NO));
  });
  // A release without a target has the effect of a cancel: C keeps its dock, row and place.
  Release(wnd);
  DragC();
  EXPECT_EQ(c->CurrentDock(), bottom);
  EXPECT_EQ(c->EffectiveRow(), 0);
  EXPECT_EQ(ScreenRect(c), TRect(100, 374, 225, 400));
  EXPECT_NE(GetCursor(), Cursor(IDC_NO));
}

TEST_F(BarDragLoopTest, AFloatingOutlineFarOffTheScreenKeepsSomeCaptionInTheWorkArea) {
  c->SetSmoothDrag(false);
  HWND wnd = c->WindowHandle();
  const TRect work(0, 0, 800, 600);
  for (const TPoint& p : {TPoint(-5000, -5000), TPoint(5000, 5000), TPoint(-5000, 300),
                          TPoint(400, -5000), TPoint(5000, -5000)}) {
    MoveTo(wnd, p.X, p.Y);
    // p is copied because the probe runs in DragC, after this for loop has ended and its variable
    // is gone.
    Probe([&, p] {
      SCOPED_TRACE(testing::Message() << "cursor " << p.X << ", " << p.Y);
      const TRect o = Loop()->Outline();
      EXPECT_EQ(Loop()->Target(), nullptr);
      // The two rectangles overlap when the larger of the left edges is still less than the
      // smaller of the right edges; the next line does the same for the height.
      EXPECT_LT(std::max(o.Left, work.Left), std::min(o.Right, work.Right));
      EXPECT_LT(std::max(o.Top, work.Top), std::min(o.Bottom, work.Bottom));
      const int caption = GetSystemMetrics(SM_CYSMCAPTION);
      const int border = GetSystemMetrics(SM_CYSIZEFRAME);
      // The caption's lower edge is at top + border + caption, so this keeps at least 4 pixels of
      // it below the work area's top. With a border of 4 and a caption of 20, the top may go up to
      // -20.
      EXPECT_GE(o.Top, work.Top - border - caption + 4);
    });
  }
  Escape(wnd);
  DragC();
  EXPECT_EQ(c->CurrentDock(), bottom);
}

TEST_F(BarDragLoopTest, DocksThatDoNotTakeTheWindowAreNeverTargets) {
  top->SetAllowDrag(false);
  TBarDock* left = Dock(dpLeft);
  // An empty dock shrinks to nothing; D gives the left one a width the cursor can be over.
  Toolbar("D", left, 0, 0, 2);
  // Each dock is shut out for its own reason: the top one is in the set but allows no dragging,
  // the left one allows it but is not in the set.
  c->SetDockableTo(TBarDockableTo{dpTop, dpBottom});
  c->SetSmoothDrag(false);
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 110);
  Probe([&] { EXPECT_EQ(Loop()->Target(), nullptr); });
  const TRect l = ScreenRect(left);
  MoveTo(wnd, l.Left + 5, 250);
  Probe([&] { EXPECT_EQ(Loop()->Target(), nullptr); });
  MoveTo(wnd, 150, 387);
  Probe([&] { EXPECT_EQ(Loop()->Target(), bottom); });
  Escape(wnd);
  DragC();
}

TEST_F(BarDragLoopTest, ADockThatRefusesIsSkippedForThatStepOnly) {
  top->OnRequestDock = TBarRequestDockEvent(requests, &TDockRequests::Request);
  requests->refuseFirst = 1;
  c->SetSmoothDrag(false);
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 139);
  Probe([&] {
    // One step asks the dock once.
    EXPECT_EQ(requests->asked, 1);
    EXPECT_EQ(Loop()->Target(), nullptr);
  });
  // One pixel further is enough to make a new step, in which the dock is asked again.
  MoveTo(wnd, 251, 139);
  Probe([&] {
    EXPECT_EQ(requests->asked, 2);
    EXPECT_EQ(Loop()->Target(), top);
  });
  Release(wnd);
  DragC();
  EXPECT_EQ(c->CurrentDock(), top);
  EXPECT_EQ(c->EffectiveRow(), 1);
}

TEST_F(BarDragLoopTest, AnExceptionEndsTheDragAndPassesOnWithTheScreenRestored) {
  top->OnRequestDock = TBarRequestDockEvent(requests, &TDockRequests::Request);
  requests->fail = true;
  c->SetSmoothDrag(false);
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 139);
  // The move before it throws, so this probe is still in the queue when the loop has gone.
  Probe([] { ADD_FAILURE() << "the loop went on"; });
  // DragLoop is called directly and not through Drag, which would report the unused probe as a
  // failure. The point is C's client point (2, 11) on the screen.
  DragFake().cursor = POINT{110, 387};
  EXPECT_THROW(c->DragLoop(2, 11), Exception);
  EXPECT_EQ(TBarDragLoop::Running(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(c->CurrentDock(), bottom);
  // The desktop is not locked any more.
  EXPECT_TRUE(LockWindowUpdate(form->Handle()));
  // Windows locks a single window at a time, so the call above could succeed only with the drag's
  // own lock released. The test's lock is taken off again here.
  LockWindowUpdate(nullptr);
  // TearDown still dispatches the probe's posted message; with the list empty it finds nothing to
  // run, and the failure above is not reported.
  DragFake().steps.clear();
}

TEST_F(BarDragLoopTest, AQuitMessageEndsTheDragAndIsPostedAgain) {
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 139);
  // Windows delivers WM_QUIT after the other posted messages, so the move is handled first. The
  // script has no release or Escape: the quit alone must end the loop.
  PostQuitMessage(7);
  DragC();
  // Smooth dragging leaves the window where the last step put it.
  EXPECT_EQ(c->CurrentDock(), top);
  MSG msg;
  // The loop has taken the message out of the queue, so it must post it again for the outer loop,
  // with its exit code. Removing it here keeps it from ending the loops of later tests.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

// ---------------------------------------------------------------------------
// Where the drag starts

TEST_F(BarDragLoopTest, ThePressOnTheDragHandleStartsTheDrag) {
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 139);
  Release(wnd);
  // The handle at the window's point (3, 13): the client point (-5, 11).
  DragFake().cursor = POINT{103, 387};
  // SendMessage returns after the whole drag, since the loop runs inside the handling of the
  // press.
  SendMessageA(wnd, WM_NCLBUTTONDOWN, TBarCustomDockableWindow::HitDragHandle,
               MAKELPARAM(103, 387));
  EXPECT_TRUE(DragFake().steps.empty());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(c->CurrentDock(), top);
  // Grabbed 3 pixels from the window's left edge: 250 - 3 - 100 = 147, where DragC's grab at 10
  // gives 140.
  EXPECT_EQ(c->Left(), 147);
}

TEST_F(BarDragLoopTest, APressOnItemsThatPassClicksStartsTheDrag) {
  // The press lands on the first button, and the trait is what lets it through to the window as
  // the start of a drag.
  for (int i = 0; i < c->Items()->Count(); ++i)
    static_cast<TFixedItem*>(c->Items()->Items(i))->AddTrait(itPassesClicks);
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 139);
  Release(wnd);
  DragFake().cursor = POINT{110, 387};
  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 11));
  EXPECT_TRUE(DragFake().steps.empty());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(c->CurrentDock(), top);
}

TEST_F(BarDragLoopTest, OnlyItemsThatPassClicksLetADragStartOnThem) {
  // C's first button lies under its client point (2, 11).
  bool blocks = false;
  c->PointBlocksDrag(TPoint(2, 11), blocks);
  EXPECT_TRUE(blocks);
  static_cast<TFixedItem*>(c->Items()->Items(0))->AddTrait(itPassesClicks);
  // blocks still holds true from the first call, so false here shows that the method writes its
  // answer in both cases.
  c->PointBlocksDrag(TPoint(2, 11), blocks);
  EXPECT_FALSE(blocks);
}

TEST_F(BarDragLoopTest, ADoubleClickOnTheDragHandleFloatsTheWindow) {
  // Taken before the double click, as the docked window's place is what the floating one is
  // compared with.
  const TRect docked = ScreenRect(c);
  SendMessageA(c->WindowHandle(), WM_NCLBUTTONDBLCLK, TBarCustomDockableWindow::HitDragHandle,
               MAKELPARAM(103, 387));
  EXPECT_TRUE(c->Floating());
  // Never floated before: it floats where it was docked, not in the
  // screen's corner.
  ASSERT_NE(c->FloatingParent(), nullptr);
  EXPECT_EQ(ScreenRect(c->FloatingParent()).TopLeft(), docked.TopLeft());
  // Once it has floated, it comes back where it floated last.
  c->StoreFloatingPosition(TPoint(300, 200));
  // The first toggle docks C back into the dock it came from, the second floats it again at the
  // stored point.
  c->ToggleDocking();
  EXPECT_EQ(c->CurrentDock(), bottom);
  c->ToggleDocking();
  ASSERT_TRUE(c->Floating());
  EXPECT_EQ(ScreenRect(c->FloatingParent()).TopLeft(), TPoint(300, 200));
  top->SetAllowDrag(false);
  a->SetDockMode(dmCannotFloat);
  // A may not float, so the double click changes nothing.
  SendMessageA(a->WindowHandle(), WM_NCLBUTTONDBLCLK, TBarCustomDockableWindow::HitDragHandle, 0);
  EXPECT_EQ(a->CurrentDock(), top);
}

// ---------------------------------------------------------------------------
// Floating

class BarDragFloatingTest : public BarDragLoopTest {
 protected:
  // Where C's floating window goes for the cursor at (X, Y) when C is
  // grabbed as DragC does it.
  TPoint FloatingTopLeft(int X, int Y) {
    // Adds up the floating window's outer size: the content's size when not docked, a border on
    // both sides and one caption. It is computed from the system's metrics, so the expected place
    // holds for other themes too.
    TPoint size;
    c->ComputeSizeFor(false, size, nullptr, true);
    TPoint border;
    c->GetFloatingBorderSize(border);
    size.X += 2 * border.X;
    size.Y += 2 * border.Y + GetSystemMetrics(SM_CYSMCAPTION);
    // Scales the grab point the way OutlineFor does: (10, 13) in the docked window of 125 x 26,
    // whose far corner is (124, 25). A floating window 51 pixels high would start 50 * 13 / 25 =
    // 26 above the cursor.
    return TPoint(X - MulDiv(size.X - 1, 10, 124), Y - MulDiv(size.Y - 1, 13, 25));
  }
};

TEST_F(BarDragFloatingTest, DroppingAwayFromEveryDockFloatsTheWindowAtTheOutline) {
  for (bool smooth : {true, false}) {
    SCOPED_TRACE(smooth ? "smooth" : "outline");
    Clear();
    Arrange();
    c->SetSmoothDrag(smooth);
    HWND wnd = c->WindowHandle();
    MoveTo(wnd, 300, 250);
    Probe([&] {
      EXPECT_EQ(Loop()->Target(), nullptr);
      EXPECT_EQ(Loop()->Outline().TopLeft(), FloatingTopLeft(300, 250));
      // Smooth dragging floats the window during the drag, while an outline drag leaves it docked
      // until the release.
      EXPECT_EQ(c->Floating(), smooth);
    });
    Release(wnd);
    DragC();
    ASSERT_TRUE(c->Floating());
    ASSERT_NE(c->FloatingParent(), nullptr);
    EXPECT_EQ(ScreenRect(c->FloatingParent()).TopLeft(), FloatingTopLeft(300, 250));
    EXPECT_EQ(c->LastDock(), bottom);
    // C was the only window in the dock, which collapses once C has left.
    EXPECT_EQ(bottom->Height(), 0);
  }
}

TEST_F(BarDragFloatingTest, CtrlOverADockKeepsTheWindowFloating) {
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 139);
  Probe([&] { EXPECT_EQ(c->CurrentDock(), top); });
  Key(wnd, WM_KEYDOWN, VK_CONTROL);
  Probe([&] {
    EXPECT_TRUE(c->Floating());
    // The mouse has not moved since the window was docked; the floating place is worked out from
    // the same cursor and the original grab.
    EXPECT_EQ(ScreenRect(c->FloatingParent()).TopLeft(), FloatingTopLeft(250, 139));
  });
  Key(wnd, WM_KEYUP, VK_CONTROL);
  Probe([&] {
    EXPECT_EQ(c->CurrentDock(), top);
    // The floating window waits for the end of the drag.
    EXPECT_NE(c->FloatingParent(), nullptr);
  });
  Release(wnd);
  DragC();
  EXPECT_EQ(c->CurrentDock(), top);
  EXPECT_EQ(c->EffectiveRow(), 1);
  // With the drag over and C docked, the floating window kept during the loop is gone.
  EXPECT_EQ(c->FloatingParent(), nullptr);
}

TEST_F(BarDragFloatingTest, AWindowReleasedFarOffTheScreenStaysReachable) {
  for (const TPoint& p : {TPoint(-5000, -5000), TPoint(5000, 5000), TPoint(5000, -5000)}) {
    SCOPED_TRACE(testing::Message() << "cursor " << p.X << ", " << p.Y);
    Clear();
    Arrange();
    c->SetSmoothDrag(false);
    HWND wnd = c->WindowHandle();
    MoveTo(wnd, p.X, p.Y);
    Release(wnd);
    DragC();
    ASSERT_TRUE(c->Floating());
    const TRect r = ScreenRect(c->FloatingParent());
    // The released window itself must overlap the 800 x 600 work area, not just the outline shown
    // during the drag.
    EXPECT_LT(std::max<LONG>(r.Left, 0), std::min<LONG>(r.Right, 800));
    EXPECT_LT(std::max<LONG>(r.Top, 0), std::min<LONG>(r.Bottom, 600));
  }
}

TEST_F(BarDragFloatingTest, TheFloatingCaptionDragsTheWindowIntoADock) {
  c->SetFloatingState(true);
  c->StoreFloatingPosition(TPoint(300, 200));
  TBarFloatingWindowParent* host = c->FloatingParent();
  ASSERT_NE(host, nullptr);
  const TPoint press(310, 205);
  // The press below relies on this: (10, 5) in the host at (300, 200) is the screen point (310,
  // 205), and it must lie on the caption.
  ASSERT_EQ(host->FrameHitTest(TPoint(10, 5)), kBarHitFloatingCaption);
  // The script goes to C's window although the press goes to its host, because the loop that the
  // caption starts is C's.
  HWND wnd = c->WindowHandle();
  MoveTo(wnd, 250, 139);
  Probe([&] { EXPECT_EQ(c->CurrentDock(), top); });
  Release(wnd);
  DragFake().cursor = POINT{press.X, press.Y};
  SendMessageA(host->Handle(), WM_NCLBUTTONDOWN, kBarHitFloatingCaption,
               MAKELPARAM(press.X, press.Y));
  EXPECT_TRUE(DragFake().steps.empty());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(c->CurrentDock(), top);
  EXPECT_EQ(c->FloatingParent(), nullptr);
}

}  // namespace
