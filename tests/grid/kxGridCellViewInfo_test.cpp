// Cells of a view: their geometry and the states the mouse moves them through.
#include "kxGridCellViewInfo.h"

#include "GridFixture.h"
#include "kxGridController.h"

namespace {

class TTestCellHitTest : public TkxCustomGridHitTest {
  KL_CLASS(TTestCellHitTest, TkxCustomGridHitTest)
 public:
  static constexpr int Code = 9;
};

// The overrides answer from public fields, so a test sets up a case by assigning them first.
// clicks and paramRuns count the calls that arrive.
class TTestCell : public TkxCustomGridCellViewInfo {
  KL_CLASS(TTestCell, TkxCustomGridCellViewInfo)
 public:
  int GetBorderWidth(TkxBorder) override { return borderWidth; }
  TColor GetBorderColor(TkxBorder) override { return clBlack; }
  TkxCanvas* GetCanvas() override { return control ? control->GetPaintCanvas() : nullptr; }
  TkxControl* GetControl() override { return control; }
  TClass GetHitTestClass() override { return &TTestCellHitTest::StaticClass(); }
  bool IsPressable() override { return pressable; }
  bool IsPressedStateSticky() override { return sticky; }
  void Click() override { ++clicks; }
  int CalculateWidth() override { return 33; }
  int CalculateHeight() override { return 17; }
  TkxBorders GetBorders() override { return paramBorders; }
  void GetText(AnsiString& AText) override { AText = "Cell"; }
  void DoCalculateParams() override {
    // Counted before anything can throw, so a failed run counts too, and a nested run let through
    // by the next call would show as a second one.
    ++paramRuns;
    CheckCalculateParams();  // re-entry is ignored
    TkxCustomGridCellViewInfo::DoCalculateParams();
    if (raiseInParams) throw Exception("params failed");
  }
  TkxBorders paramBorders{bLeft};
  int paramRuns = 0;
  bool raiseInParams = false;
  int borderWidth = 1;
  TkxControl* control = nullptr;
  bool pressable = true;
  bool sticky = false;
  int clicks = 0;
};

// Asks the cell first and falls back to the inherited hit test when the cell answers null. cell
// must be set before a mouse call, as it is used unchecked.
class TCellController : public TkxCustomGridController {
  KL_CLASS(TCellController, TkxCustomGridController)
 public:
  using TkxCustomGridController::TkxCustomGridController;
  TkxControl* Site() override { return site; }
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override {
    if (TkxCustomGridHitTest* test = cell->GetHitTest(P)) return test;
    return TkxCustomGridController::GetHitTest(P);
  }
  TkxControl* site = nullptr;
  TTestCell* cell = nullptr;
};

class GridCellTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
    form->Show();
    cell = new TTestCell;
    cell->Bounds = TRect(10, 10, 50, 30);
    cell->control = grid;
  }
  void TearDown() override {
    // The cell points to the grid, so it goes before the base fixture tears down. Deleting null
    // does nothing, which suits the test that frees the cell itself.
    delete cell;
    GridTest::TearDown();
  }
  TkxGrid* grid = nullptr;
  TTestCell* cell = nullptr;
};

// Borders eat into the bounds: with width 2, a right and a bottom border turn 50 and 30 into 48
// and 28. Left and right strips run the full height of the bounds, while top and bottom strips are
// as wide as the content, so the corners belong to the sides. A side without a border gives an
// empty strip, as with left and right both 10.
TEST_F(GridCellTest, BordersNarrowTheContentAndLieAroundIt) {
  struct Case {
    const char* name;
    TkxBorders borders;
    int width;
    TRect content;
    TkxBorder side;
    TRect strip;
  };
  const Case cases[] = {
      {"left of width 1", TkxBorders{bLeft}, 1, TRect(11, 10, 50, 30), bLeft,
       TRect(10, 10, 11, 30)},
      {"no borders", TkxBorders{}, 1, TRect(10, 10, 50, 30), bLeft, TRect(10, 10, 10, 30)},
      {"left reaches over top and bottom", TkxBorders{bLeft, bTop, bBottom}, 1,
       TRect(11, 11, 50, 29), bLeft, TRect(10, 10, 11, 30)},
      {"right of width 2", TkxBorders{bRight, bBottom}, 2, TRect(10, 10, 48, 28), bRight,
       TRect(48, 10, 50, 30)},
      {"bottom stays under the content", TkxBorders{bRight, bBottom}, 2, TRect(10, 10, 48, 28),
       bBottom, TRect(10, 28, 48, 30)},
      {"top above the content", TkxBorders{bTop, bLeft}, 1, TRect(11, 11, 50, 30), bTop,
       TRect(11, 10, 50, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cell->Borders = c.borders;
    cell->borderWidth = c.width;
    // The content bounds are kept once calculated, so they must be dropped after the borders
    // change, or the previous case's rectangle could come back.
    cell->ResetContentBounds();
    EXPECT_EQ(cell->GetContentBounds(), c.content);
    TRect strip;
    cell->GetBorderBounds(c.side, strip);
    EXPECT_EQ(strip, c.strip);
  }
  // Moving the cell moves the content it calculated.
  cell->Offset(5, -3);
  EXPECT_EQ(cell->Bounds, TRect(15, 7, 55, 27));
  // The last case left the content at (11, 11, 50, 30), so the shifted one is (16, 8, 55, 27).
  EXPECT_EQ(cell->GetContentBounds(), TRect(11 + 5, 11 - 3, 50 + 5, 30 - 3));
}

// In "ocdaou" the cell turns hot, takes the capture, is pressed, falls back to hot when the mouse
// leaves, and is pressed again on return; the release then clicks and leaves it normal, which
// gives 12120. In a sticky cell a press switches between hot and pressed, and the release is
// ignored.
TEST_F(GridCellTest, TheMouseMovesTheCellThroughItsStates) {
  // Steps: c/C take/release the capture, d press, o/a move over/away,
  // u/U release over/away. The states after each mouse step: 0 normal, 1 hot,
  // 2 pressed.
  struct Case {
    const char* name;
    bool pressable;
    bool sticky;
    const char* steps;
    const char* states;
    int clicks;
  };
  const Case cases[] = {
      {"hot while over", true, false, "oa", "10", 0},
      {"pressed, released over: one click", true, false, "ocdou", "1220", 1},
      {"left with the capture: hot, no click", true, false, "ocdaCU", "1210", 0},
      {"back over with the capture: pressed again", true, false, "ocdaou", "12120", 1},
      {"release without a press: no click", true, false, "ou", "10", 0},
      {"sticky: hot, pressed, hot again", true, true, "odod", "1221", 0},
      {"sticky: release changes nothing", true, true, "odu", "122", 0},
      {"sticky and normal: a press keeps it normal", true, true, "d", "0", 0},
      {"not pressable: nothing", false, false, "odou", "0000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cell->pressable = c.pressable;
    cell->sticky = c.sticky;
    cell->clicks = 0;
    cell->SetState(gcsNone);
    std::string states;
    for (const char* s = c.steps; *s; ++s) {
      // (20, 20) lies inside the bounds. Outside them the cell answers null, so the moves away
      // need the none hit test instead.
      TkxCustomGridHitTest* over = cell->GetHitTest(TPoint(20, 20));
      ASSERT_NE(over, nullptr);
      TkxCustomGridHitTest* away = TkxCustomGridHitTest::Instance<TkxGridNoneHitTest>(TPoint(5, 5));
      switch (*s) {
        case 'c':
          cell->SetMouseCapture(true);
          // This continue belongs to the for loop, not the switch, so a capture step adds no
          // digit: "ocdou" gives four.
          continue;
        case 'C':
          cell->SetMouseCapture(false);
          continue;
        case 'd':
          cell->MouseDown(over, mbLeft, TShiftState{ssLeft});
          break;
        case 'o':
          cell->MouseMove(over, TShiftState{});
          break;
        case 'a':
          cell->MouseMove(away, TShiftState{});
          break;
        case 'u':
          cell->MouseUp(over, mbLeft, TShiftState{});
          break;
        case 'U':
          cell->MouseUp(away, mbLeft, TShiftState{});
          break;
      }
      // Relies on gcsNone, gcsSelected and gcsPressed having the values 0, 1 and 2.
      states += static_cast<char>('0' + cell->State());
    }
    // Cases such as "ocdou" take the capture and have no step that gives it back, so it is
    // released before the next case.
    cell->SetMouseCapture(false);
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(cell->clicks, c.clicks);
  }
}

TEST_F(GridCellTest, TheControllerRoutesTheMouseToTheCellAndItsCapture) {
  TTestView* view = MakeView(grid, "View1");
  auto* controller = Create<TCellController>(view);
  controller->site = grid;
  controller->cell = cell;
  controller->MouseMove(TShiftState{}, 20, 20);
  EXPECT_EQ(cell->State(), gcsSelected);
  controller->MouseDown(mbLeft, TShiftState{ssLeft}, 20, 20);
  EXPECT_EQ(cell->State(), gcsPressed);
  cell->SetMouseCapture(true);
  EXPECT_EQ(controller->GetCaptureCell(), cell);
  // Away from the cell the capture still sends the moves to it.
  controller->MouseMove(TShiftState{ssLeft}, 2, 2);
  EXPECT_EQ(cell->State(), gcsSelected);
  // Coming back makes the cell pressed again; a release while merely hot would not click.
  controller->MouseMove(TShiftState{ssLeft}, 20, 20);
  controller->MouseUp(mbLeft, TShiftState{}, 20, 20);
  EXPECT_EQ(cell->clicks, 1);
  EXPECT_EQ(cell->State(), gcsNone);
  // Taking the capture away cancels the cell's state.
  cell->SetState(gcsPressed);
  // The capture is cleared on the control, not through the cell, so the cell has to be told of the
  // loss.
  grid->SetCaptureObject(nullptr);
  EXPECT_EQ(cell->State(), gcsNone);
  controller->Free();
}

TEST_F(GridCellTest, AFreedCellLetsTheCaptureAndTheTrackingGo) {
  cell->SetMouseCapture(true);
  cell->SetState(gcsSelected);
  ASSERT_EQ(grid->CaptureObject(), cell);
  // Comparing the count before and after leaves room for other entries in the list. It must be
  // above zero, as timers - 1 would wrap around on an unsigned 0.
  const size_t timers = MouseTrackingTimerList().size();
  ASSERT_GT(timers, 0u);
  cell->Free();
  // Cleared so that TearDown does not delete the freed cell a second time.
  cell = nullptr;
  EXPECT_EQ(grid->CaptureObject(), nullptr);
  EXPECT_EQ(MouseTrackingTimerList().size(), timers - 1);
}

TEST_F(GridCellTest, AHitTestIsMadeOnlyInsideTheBounds) {
  TkxCustomGridHitTest* test = cell->GetHitTest(TPoint(10, 10));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->HitTestCode(), 9);
  EXPECT_EQ(test->ViewInfo, cell);
  EXPECT_EQ(test->Pos(), TPoint(10, 10));
  EXPECT_TRUE(cell->IsHitTestOfCell(test));
  EXPECT_EQ(cell->GetHitTest(TPoint(50, 20)), nullptr);
  EXPECT_FALSE(cell->IsHitTestOfCell(TkxCustomGridHitTest::Instance<TkxGridNoneHitTest>(TPoint())));
}

// Width and height are replaced independently: from (4, 6), a width of 20 with a height of -1
// gives right 4 + 20 = 24 and bottom 6 + 17 = 23, the 17 coming from CalculateHeight.
TEST_F(GridCellTest, AWidthOrHeightOfMinusOneTakesTheCalculatedSize) {
  struct Case {
    int width, height;
    TRect bounds;
  };
  const Case cases[] = {
      {-1, -1, TRect(4, 6, 37, 23)},
      {20, -1, TRect(4, 6, 24, 23)},
      {-1, 8, TRect(4, 6, 37, 14)},
      {20, 8, TRect(4, 6, 24, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Lets Calculate run again on the same cell. The parameters have a state of their own, so they
    // are read once for the four cases.
    cell->IsCalculated = false;
    cell->Calculate(4, 6, c.width, c.height);
    EXPECT_EQ(cell->Bounds, c.bounds);
    EXPECT_TRUE(cell->IsCalculated);
    // The content follows the new bounds, inside the calculated left border.
    EXPECT_EQ(cell->GetContentBounds(), TRect(5, 6, c.bounds.Right, c.bounds.Bottom));
  }
  EXPECT_EQ(cell->paramRuns, 1);
  EXPECT_EQ(cell->Text, "Cell");
  EXPECT_EQ(cell->Borders, TkxBorders{bLeft});
  // Recalculating reads the parameters again and keeps the bounds.
  cell->Recalculate();
  EXPECT_EQ(cell->paramRuns, 2);
  EXPECT_EQ(cell->Bounds, TRect(4, 6, 24, 14));
}

TEST_F(GridCellTest, RaisingParametersCountAsCalculated) {
  cell->raiseInParams = true;
  EXPECT_THROW(cell->CheckCalculateParams(), Exception);
  // The parameters stay marked as calculated after the throw, so the next check returns at once,
  // without an exception or a second run.
  EXPECT_TRUE(cell->IsParamsCalculated());
  cell->CheckCalculateParams();
  EXPECT_EQ(cell->paramRuns, 1);
  // After a reset they are read again: the guard did not stay set.
  cell->ResetCalculated();
  cell->raiseInParams = false;
  cell->CheckCalculateParams();
  EXPECT_EQ(cell->paramRuns, 2);
}

}  // namespace
