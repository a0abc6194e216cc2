// The view controller's hit-test use and the start of its drags.
#include "kxGridController.h"

#include <algorithm>
#include <functional>

#include "GridFixture.h"

namespace {

// A part of a view with a cursor and, when asked, a drag class.
class TTestPartHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS(TTestPartHitTest, TkxCustomGridViewHitTest)
 public:
  // Read through the class object as well as through an instance. The code table further down
  // expects 7 for this class and 7 again for the subclass.
  static constexpr int Code = 7;
  TCursor Cursor() override { return crHandPoint; }
  TkxDragAndDropObjectClass DragAndDropObjectClass() override { return dragClass; }
  // Null means that no drag can start here. The pooled object keeps the value of its last user, so
  // Part writes it on each request.
  TkxDragAndDropObjectClass dragClass = nullptr;
};

// A part of the same kind that states no code of its own.
class TTestSubPartHitTest : public TTestPartHitTest {
  KL_CLASS(TTestSubPartHitTest, TTestPartHitTest)
};

// A part outside every view (the grid's own window).
class TTestGridPartHitTest : public TkxCustomGridHitTest {
  KL_CLASS(TTestGridPartHitTest, TkxCustomGridHitTest)
 public:
  TCursor Cursor() override { return crHelp; }
};

// Records what the controller hands to a new drag object. initCode starts at -2, which no hit test
// here returns, so an Init that was not called cannot be mistaken for one given a hit test without
// a code (-1).
class TTestDragObject : public TkxCustomGridDragAndDropObject {
  KL_CLASS(TTestDragObject, TkxCustomGridDragAndDropObject)
 public:
  explicit TTestDragObject(TkxControl* AControl) : TkxCustomGridDragAndDropObject(AControl) {}
  void Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) override {
    TkxCustomGridDragAndDropObject::Init(P, AHitTest);
    // The code is copied at once, because the pooled hit test may be moved and refilled by the
    // next request of its class.
    initCode = AHitTest->HitTestCode();
  }
  // Counts the changes in place of the inherited reaction; one BeforePaint and AfterPaint pair
  // gives 2.
  void PendingPaintChanged() override { ++pendingChanges; }
  int initCode = -2;
  int pendingChanges = 0;
};

// A hint window of fixed text metrics: 7 pixels a character, 13 a line,
// wrapped at the width given; it records where it is shown.
class TFakeHintWindow : public THintWindow {
  KL_CLASS(TFakeHintWindow, THintWindow)
 public:
  explicit TFakeHintWindow(TComponent* AOwner) : THintWindow(AOwner) {
    // The border is read once, at creation. A test must set nextBorder before the window is made,
    // and needs a new window for another border to count.
    SetBorderWidth(nextBorder);
    ++created;
  }
  ~TFakeHintWindow() override { ++destroyed; }
  TRect CalcHintRect(int MaxWidth, const AnsiString& AHint, void*) override {
    const int textWidth = 7 * static_cast<int>(AHint.length());
    // Rounds up to whole lines. Hello is 5 * 7 = 35 wide: at a MaxWidth of 20 that gives (35 + 19)
    // / 20 = 2 lines and a rectangle of 26 x 28, at 35 or more one line and 41 x 15. MaxWidth must
    // not be 0.
    const int lines = (textWidth + MaxWidth - 1) / MaxWidth;
    return TRect(0, 0, std::min(textWidth, MaxWidth) + 6, 13 * lines + 2);
  }
  void ActivateHint(TRect Rect, const AnsiString& AHint) override {
    // The inherited method is not called, so the rectangle and text are noted and no window is
    // shown.
    shown = Rect;
    text = AHint;
    ++activations;
  }
  // These are static because the controller makes the window from its class: a test has no
  // instance to set up beforehand, and the counts must outlive the window.
  static inline int nextBorder = 0;
  static inline int created = 0;
  static inline int destroyed = 0;
  static inline int activations = 0;
  static inline TRect shown;
  static inline AnsiString text;
};

// The work area the monitor functions report.
TRect& FakeWorkArea() {
  static TRect area;
  return area;
}
// A dummy handle that is not null. FakeGetMonitorInfo ignores it, so each point lies on the same
// monitor.
HMONITOR WINAPI FakeMonitorFromPoint(POINT, DWORD) { return reinterpret_cast<HMONITOR>(1); }
BOOL WINAPI FakeGetMonitorInfo(HMONITOR, LPMONITORINFO AInfo) {
  const TRect& r = FakeWorkArea();
  AInfo->rcWork = RECT{r.Left, r.Top, r.Right, r.Bottom};
  return TRUE;
}

// A controller whose hit test is chosen by the test.
class TTestController : public TkxCustomGridController {
  KL_CLASS(TTestController, TkxCustomGridController)
 public:
  using TkxCustomGridController::TkxCustomGridController;
  TkxControl* Site() override { return site; }
  THintWindowClass GetHintWindowClass() override {
    // Without a class from the test the inherited one is used; the hint tests set the recording
    // window here.
    return hintClass ? hintClass : TkxCustomGridController::GetHintWindowClass();
  }
  THintWindowClass hintClass = nullptr;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override {
    // With no function set, the inherited hit test answers, and the test of the empty area depends
    // on that.
    return hit ? hit(P) : TkxCustomGridController::GetHitTest(P);
  }
  TkxControl* site = nullptr;
  std::function<TkxCustomGridHitTest*(const TPoint&)> hit;
};

class GridControllerTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
    view = MakeView(grid, "View1");
    other = MakeView(grid, "View2");
    controller = Create<TTestController>(view);
  }
  void TearDown() override {
    // The controller goes before the base class tears down the grid and view it works on. A test
    // may have freed it already; FreeAndNil left the pointer null then, and a second call does
    // nothing.
    FreeAndNil(controller);
    GridTest::TearDown();
  }
  // The pooled part hit test at P, of the view given.
  TTestPartHitTest* Part(const TPoint& P, TkxCustomGridView* AView,
                         TkxDragAndDropObjectClass ADragClass = nullptr) {
    // Each call returns the same object, so both fields are written every time and an earlier
    // result changes along with the new one. Two parts cannot be held side by side.
    auto* test = TkxCustomGridHitTest::Instance<TTestPartHitTest>(P);
    test->GridView = AView;
    test->dragClass = ADragClass;
    return test;
  }

  TkxGrid* grid = nullptr;
  TTestView* view = nullptr;
  TTestView* other = nullptr;
  TTestController* controller = nullptr;
};

TEST_F(GridControllerTest, AHitTestOfAClassIsOneObjectMovedToTheNewPoint) {
  auto* first = TkxCustomGridHitTest::Instance<TkxGridViewNoneHitTest>(TPoint(3, 4));
  first->GridView = view;
  auto* second = TkxCustomGridHitTest::Instance<TkxGridViewNoneHitTest>(TPoint(10, 20));
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->Pos(), TPoint(10, 20));
  // What the previous user wrote stays until the next one sets it.
  EXPECT_EQ(second->GridView, view);
  auto* none = TkxCustomGridHitTest::Instance<TkxGridNoneHitTest>(TPoint(10, 20));
  // Both classes have the code 0 and still get separate objects: the pool goes by class, not by
  // code.
  EXPECT_NE(static_cast<TkxCustomGridHitTest*>(none), static_cast<TkxCustomGridHitTest*>(second));
  EXPECT_EQ(none->HitTestCode(), 0);
  EXPECT_EQ(second->HitTestCode(), 0);
  EXPECT_EQ(TkxCustomGridHitTest::Instance<TkxCustomGridViewHitTest>(TPoint())->HitTestCode(), -1);
  // The codes of the classes, asked without an instance; a class without a
  // code of its own has its parent's.
  const std::pair<TkxCustomGridHitTestClass, int> codes[] = {
      {&TkxCustomGridHitTest::StaticClass(), -1},
      {&TkxGridNoneHitTest::StaticClass(), 0},
      {&TkxCustomGridViewHitTest::StaticClass(), -1},
      {&TkxGridViewNoneHitTest::StaticClass(), 0},
      {&TkxGridDetailsSiteTabHitTest::StaticClass(), 50},
      {&TTestPartHitTest::StaticClass(), 7},
      {&TTestSubPartHitTest::StaticClass(), 7},
  };
  for (const auto& [cls, code] : codes) {
    SCOPED_TRACE(cls->ClassName());
    EXPECT_EQ(cls->GetHitTestCode(), code);
    EXPECT_EQ(TkxCustomGridHitTest::Instance(cls, TPoint())->HitTestCode(), code);
  }
  // Only hit-test classes are pooled.
  EXPECT_THROW(TkxCustomGridHitTest::Instance(&TObject::StaticClass(), TPoint()), Exception);
}

TEST_F(GridControllerTest, TheEmptyAreaOfTheViewIsItsDefaultHitTest) {
  TkxCustomGridHitTest* test = controller->GetHitTest(TPoint(5, 6));
  auto* viewTest = dynamic_cast<TkxGridViewNoneHitTest*>(test);
  ASSERT_NE(viewTest, nullptr);
  EXPECT_EQ(viewTest->GridView, view);
  EXPECT_EQ(viewTest->Pos(), TPoint(5, 6));
  EXPECT_TRUE(controller->IsHitTestOfView(test));
  EXPECT_EQ(controller->GetCursor(5, 6), 0);
}

TEST_F(GridControllerTest, TheCursorIsThePartsOnlyOverTheViewsOwnParts) {
  struct Case {
    const char* name;
    int owner;  // 0: this view, 1: another view, 2: no view (a grid part)
    TCursor cursor;
    bool ofView;
  };
  const Case cases[] = {
      {"own part", 0, crHandPoint, true},
      {"another view's part", 1, 0, false},
      {"a part of no view", 2, crHelp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->hit = [&](const TPoint& P) -> TkxCustomGridHitTest* {
      // A grid part names no view that could differ from this one, so it counts as this view's and
      // shows its own cursor. A part that names another view is turned away with cursor 0.
      if (c.owner == 2) return TkxCustomGridHitTest::Instance<TTestGridPartHitTest>(P);
      return Part(P, c.owner == 0 ? view : other);
    };
    EXPECT_EQ(controller->GetCursor(8, 9), c.cursor);
    EXPECT_EQ(controller->IsHitTestOfView(controller->GetHitTest(TPoint(8, 9))), c.ofView);
  }
}

TEST_F(GridControllerTest, ADragStartsOnlyOverOwnPartsWithADragClass) {
  struct Case {
    const char* name;
    bool ownView;
    bool dragClass;
    bool site;
    bool started;
  };
  const Case cases[] = {
      {"own part with a drag class", true, true, true, true},
      {"own part without a drag class", true, false, true, false},
      {"another view's part with a drag class", false, true, true, false},
      {"no site to run it", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static int sites = 0;
    // Each case gets a new grid, named Site1, Site2 and so on by a counter that outlives the loop
    // turn. A drag object from one case therefore cannot be found by the next.
    TkxGrid* site = MakeGrid(AnsiString("Site") + IntToStr(++sites));
    // In the case without a site the grid exists but the controller is not told of it, and the
    // grid must stay without a drag object.
    controller->site = c.site ? site : nullptr;
    controller->hit = [&](const TPoint& P) -> TkxCustomGridHitTest* {
      return Part(P, c.ownView ? view : other,
                  c.dragClass ? &TTestDragObject::StaticClass() : nullptr);
    };
    EXPECT_EQ(controller->StartDragAndDrop(TPoint(12, 34)), c.started);
    if (c.started) {
      auto* object = dynamic_cast<TTestDragObject*>(site->DragAndDropObject());
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(object->SourcePoint(), TPoint(12, 34));
      // 7 is the code of the part under the point, which shows that the hit test reached Init
      // along with the point.
      EXPECT_EQ(object->initCode, 7);
      EXPECT_EQ(object->Controller(), controller);
      EXPECT_EQ(object->GridView(), view);
      EXPECT_EQ(controller->GetDragAndDropObject(), object);
    } else {
      EXPECT_FALSE(site->HasDragAndDropObject());
    }
    site->Free();
  }
}

TEST_F(GridControllerTest, PaintingHidesAndShowsTheDragImageOnlyWhileDragging) {
  controller->site = grid;
  controller->hit = [&](const TPoint& P) -> TkxCustomGridHitTest* {
    return Part(P, view, &TTestDragObject::StaticClass());
  };
  ASSERT_TRUE(controller->StartDragAndDrop(TPoint(1, 1)));
  auto* object = static_cast<TTestDragObject*>(controller->GetDragAndDropObject());
  // Not dragging yet: painting leaves the image alone.
  controller->BeforePaint();
  // Starting has created the drag object, but IsDragging is still false, so the controller's
  // BeforePaint does not reach it.
  EXPECT_FALSE(object->PendingPaint());
  EXPECT_FALSE(controller->IsDragging());
  // The object's own paint steps.
  object->BeforePaint();
  EXPECT_TRUE(object->PendingPaint());
  object->AfterPaint();
  EXPECT_FALSE(object->PendingPaint());
  // One change for each of the object's own steps. A third would mean that the controller's
  // BeforePaint had touched the object.
  EXPECT_EQ(object->pendingChanges, 2);
}

TEST_F(GridControllerTest, APressRemembersWhetherItWasADoubleClick) {
  controller->MouseDown(mbLeft, TShiftState{ssLeft, ssDouble}, 1, 1);
  EXPECT_TRUE(controller->IsDblClick());
  // A press without ssDouble clears the flag again, so it describes the latest press.
  controller->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
  EXPECT_FALSE(controller->IsDblClick());
}

TEST_F(GridControllerTest, TheDesignHitTestIsAPartWithADragClass) {
  EXPECT_FALSE(controller->GetDesignHitTest(Part(TPoint(), view)));
  EXPECT_TRUE(controller->GetDesignHitTest(Part(TPoint(), view, &TTestDragObject::StaticClass())));
}

class GridControllerHintTest : public GridControllerTest {
 protected:
  void SetUp() override {
    GridControllerTest::SetUp();
    // The function table is shared, so it is kept here and put back in TearDown; later tests would
    // otherwise see the recorded work area.
    saved = MonitorFunctions();
    MonitorFunctions() = TkxMonitorFunctions{&FakeMonitorFromPoint, &FakeGetMonitorInfo};
    FakeWorkArea() = TRect(-5000, -5000, 5000, 5000);
    TFakeHintWindow::nextBorder = 0;
    // The counters are static and still hold the totals of the test before.
    TFakeHintWindow::created = TFakeHintWindow::destroyed = TFakeHintWindow::activations = 0;
    form->Show();
    controller->site = grid;
    controller->hintClass = &TFakeHintWindow::StaticClass();
  }
  void TearDown() override {
    MonitorFunctions() = saved;
    GridControllerTest::TearDown();
  }
  TkxMonitorFunctions saved;
};

TEST_F(GridControllerHintTest, TheHintRectangleFollowsTheTextAndStaysInTheWorkArea) {
  // "Hello" is 35 x 13; the text bounds are 20 wide. In the table the
  // rectangle is given relative to the screen point of the bounds' top left.
  struct Case {
    const char* name;
    bool multiLine;
    int border;
    TRect workArea;  // relative to that point; empty: far away
    TRect expected;
  };
  // Hello gives 39 x 13 from 2 left of and 2 above the point, so -2 to 37 and -2 to 11. A border
  // of 3 moves each side out by 3. With the work area's right at 20 the left becomes 20 - 39 =
  // -19; when the area also starts at 3, the left edge is applied last and the rectangle runs from
  // 3 to 42, past the right.
  const Case cases[] = {
      {"single line: as wide as its text", false, 0, TRect(), TRect(-2, -2, 37, 11)},
      {"multi-line: wrapped at the bounds", true, 0, TRect(), TRect(-2, -2, 22, 24)},
      {"the border widens it", false, 3, TRect(), TRect(-5, -5, 40, 14)},
      {"kept left of the work area's right", false, 0, TRect(-100, -100, 20, 100),
       TRect(-19, -2, 20, 11)},
      {"kept above the work area's bottom", false, 0, TRect(-100, -100, 100, 10),
       TRect(-2, -7, 37, 6)},
      {"kept right of the work area's left", false, 0, TRect(3, -100, 100, 100),
       TRect(3, -2, 42, 11)},
      {"the left edge wins over the right", false, 0, TRect(3, 4, 20, 100), TRect(3, 4, 42, 17)},
  };
  const TRect bounds(10, 20, 30, 40);
  const TPoint origin = grid->ClientToScreen(bounds.TopLeft());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before ShowHint, as the window reads it when created. DestroyHint at the end of
    // each turn makes the next case build a new window with its own border.
    TFakeHintWindow::nextBorder = c.border;
    // A default TRect has width 0 and selects the far-away area, where no edge is reached.
    if (c.workArea.Width() > 0) {
      FakeWorkArea() = c.workArea;
      OffsetRect(FakeWorkArea(), origin.X, origin.Y);
    } else {
      FakeWorkArea() = TRect(-5000, -5000, 5000, 5000);
    }
    controller->ShowHint(bounds, bounds, grid->Font(), c.multiLine, "Hello");
    TRect expected = c.expected;
    OffsetRect(expected, origin.X, origin.Y);
    EXPECT_EQ(TFakeHintWindow::shown, expected);
    EXPECT_EQ(TFakeHintWindow::text, "Hello");
    EXPECT_EQ(controller->HintTextBounds(), bounds);
    controller->DestroyHint();
    EXPECT_EQ(controller->HintWindow(), nullptr);
  }
  EXPECT_EQ(TFakeHintWindow::destroyed, TFakeHintWindow::created);
}

TEST_F(GridControllerHintTest, TheSameTextOverTheSameBoundsKeepsTheWindow) {
  const TRect bounds(10, 20, 30, 40);
  controller->ShowHint(bounds, bounds, grid->Font(), false, "Hello");
  THintWindow* window = controller->HintWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Color(), Application->HintColor());
  controller->ShowHint(bounds, bounds, grid->Font(), false, "Hello");
  EXPECT_EQ(TFakeHintWindow::activations, 1);
  // Another text or other bounds show the same window again, moved.
  controller->ShowHint(bounds, bounds, grid->Font(), false, "Hello!");
  EXPECT_EQ(TFakeHintWindow::activations, 2);
  const TRect moved(10, 50, 30, 70);
  controller->ShowHint(moved, moved, grid->Font(), false, "Hello!");
  EXPECT_EQ(TFakeHintWindow::activations, 3);
  // The hint starts 2 pixels above the bounds, as in the borderless rows of the table before.
  EXPECT_EQ(TFakeHintWindow::shown.Top, grid->ClientToScreen(moved.TopLeft()).Y - 2);
  EXPECT_EQ(controller->HintWindow(), window);
  EXPECT_EQ(TFakeHintWindow::created, 1);
  // Hiding destroys it; the controller's end destroys a shown one too.
  controller->HideHint();
  EXPECT_EQ(TFakeHintWindow::destroyed, 1);
  controller->ShowHint(bounds, bounds, grid->Font(), false, "Hello");
  // Leaves controller null, so the FreeAndNil in TearDown has nothing more to free.
  FreeAndNil(controller);
  EXPECT_EQ(TFakeHintWindow::destroyed, 2);
}

}  // namespace
