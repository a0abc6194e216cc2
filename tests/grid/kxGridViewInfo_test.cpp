// A view's layout, its cells, its painters and its site window.
#include "kxGridViewInfo.h"

#include <algorithm>
#include <functional>

#include "GridFixture.h"
#include "StdCtrls.h"
#include "kxGridSite.h"

namespace {

// The hit test that TLayoutCell hands out. Its hand cursor and its own code let the tests tell a
// hit on a cell from one on the view's empty area.
class TLayoutCellHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS(TLayoutCellHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 11;
  TCursor Cursor() override { return crHandPoint; }
};

// A cell of fixed size with a black left border of one pixel.
class TLayoutCell : public TkxCustomGridViewCellViewInfo {
  KL_CLASS(TLayoutCell, TkxCustomGridViewCellViewInfo)
 public:
  using TkxCustomGridViewCellViewInfo::TkxCustomGridViewCellViewInfo;
  int CalculateWidth() override { return 40; }
  int CalculateHeight() override { return 20; }
  int GetBorderWidth(TkxBorder) override { return 1; }
  TColor GetBorderColor(TkxBorder) override { return clBlack; }
  // GetBorderWidth answers 1 for whichever side it is asked about, but only the left side is in
  // this set, so the pixel checks look for black at x = 0.
  TkxBorders GetBorders() override { return TkxBorders{bLeft}; }
  TClass GetHitTestClass() override { return &TLayoutCellHitTest::StaticClass(); }
  void GetText(AnsiString& AText) override { AText = text; }
  bool GetMultiLine() override { return multiLine; }
  bool GetShowEndEllipsis() override { return ellipsis; }
  TAlignment GetAlignmentHorz() override { return horz; }
  TkxAlignmentVert GetAlignmentVert() override { return vert; }
  void GetViewParams(TkxViewParams& AParams) override {
    AParams.Color = color;
    AParams.TextColor = clBlack;
    AParams.Font = GridView()->Grid()->Font();
  }
  // Answers from whether a handler is set, which keeps DoCustomDraw from calling an empty
  // std::function; that would throw std::bad_function_call.
  bool HasCustomDraw() override { return static_cast<bool>(customDraw); }
  bool DoCustomDraw(TkxCanvas* ACanvas) override { return customDraw(ACanvas); }
  bool IsPressable() override { return pressable; }
  void Click() override { ++clicks; }
  int clicks = 0;
  // Lets Calculate work out the state again from the remembered mouse position, which the test of
  // the resting mouse relies on.
  bool UpdatesStateAfterCalculate() override { return true; }
  bool HasHint() override { return !hint.empty(); }
  // Two ways to have no hint: an empty text makes HasHint false, while "-" passes HasHint and is
  // refused here. The second lets a test drop a hint while the mouse stays over the same cell.
  bool NeedsHint(const TPoint&, AnsiString& AText, TRect& ATextBounds,
                 bool& AIsMultiLine) override {
    if (hint == "-") return false;
    AText = hint;
    GetTextAreaBounds(ATextBounds);
    AIsMultiLine = false;
    return true;
  }

  AnsiString text;
  bool multiLine = false;
  bool ellipsis = false;
  TAlignment horz = taLeftJustify;
  TkxAlignmentVert vert = vaTop;
  TColor color = clWhite;
  std::function<bool(TkxCanvas*)> customDraw;
  bool pressable = false;
  AnsiString hint;
};

class TLayoutController : public TkxCustomGridController {
  KL_CLASS(TLayoutController, TkxCustomGridController)
 public:
  using TkxCustomGridController::TkxCustomGridController;
  void BeforeDeactivate() override {
    GridLog().push_back("before deactivate " + GridView()->Name());
  }
  // Logs before the inherited call, so whatever that call sets off, such as a request for the
  // context menu, comes later in the log.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    GridLog().push_back("controller up");
    TkxCustomGridController::MouseUp(Button, Shift, X, Y);
  }
  void KeyDown(WORD& Key, TShiftState Shift) override {
    GridLog().push_back("controller key " + std::to_string(Key));
    TkxCustomGridController::KeyDown(Key, Shift);
  }
  THintWindowClass GetHintWindowClass() override;
  // Both bars share one range: 0 leaves nothing to scroll and shows no bars, 1000 shows both. A
  // new scrollRange takes effect once UpdateScrollBars is called.
  void InitScrollBarsParameters() override {
    SetScrollBarInfo(sbHorizontal, 0, scrollRange, 1, 10, 0, true, true);
    SetScrollBarInfo(sbVertical, 0, scrollRange, 1, 10, 0, true, true);
  }
  int scrollRange = 0;
};

// Lays its cells out side by side from the top left of the bounds.
class TLayoutViewInfo : public TkxCustomGridViewInfo {
  KL_CLASS(TLayoutViewInfo, TkxCustomGridViewInfo)
 public:
  using TkxCustomGridViewInfo::TkxCustomGridViewInfo;
  void CreateViewInfos() override { GridLog().push_back("create view infos"); }
  // The list owns the cells. A test that frees a cell itself must clear the list first, or the
  // cell would be freed a second time here.
  void DestroyViewInfos(bool AIsRecreating) override {
    GridLog().push_back(AIsRecreating ? "destroy view infos, recreating" : "destroy view infos");
    for (TLayoutCell* cell : cells) cell->Free();
    cells.clear();
  }
  // The new cell has no place yet. It gets its bounds from the next Calculate of the view info, or
  // from a direct call of the cell's own Calculate.
  TLayoutCell* AddCell() {
    cells.push_back(new TLayoutCell(this));
    return cells.back();
  }
  // Tries out what must not work during a layout before doing the layout itself. The optional
  // steps come before the cells are placed, so with raiseInCalculate set the cells keep their old
  // bounds.
  void Calculate() override {
    GridLog().push_back("calculate, calculating " + std::to_string(IsCalculating()));
    // Nested calculations and changes of the view are ignored meanwhile.
    MainCalculate(TRect(0, 0, 10, 10));
    // Logged only when the view takes the change, so an expected log without "change accepted"
    // proves that the change was refused.
    if (GridView()->LayoutChanged()) GridLog().push_back("change accepted");
    if (raiseInCalculate) throw Exception("layout failed");
    if (duringCalculate) duringCalculate();
    // Asks the site to paint in the middle of the layout. The entry after PaintTo shows that the
    // attempt was made, so a missing "paint" is not just a step that never ran.
    if (paintWhileCalculating) {
      DibSurface surface(20, 20);
      Site()->PaintTo(surface.DC(), 0, 0);
      GridLog().push_back("painted while calculating");
    }
    // Each cell starts at the right edge of the one before: with a width of 40 the first covers x
    // from 0 to 40 and the second from 40 to 80.
    int left = Bounds.Left;
    for (TLayoutCell* cell : cells) {
      cell->Calculate(left, Bounds.Top);
      left = cell->Bounds.Right;
    }
  }
  // Records the flag before the inherited call. The expected 0 means that the calculation already
  // counts as ended when this is reached.
  void AfterCalculating() override {
    GridLog().push_back("after, calculating " + std::to_string(IsCalculating()));
    TkxCustomGridViewInfo::AfterCalculating();
  }
  void ControlFocusChanged() override { GridLog().push_back("control focus"); }
  // The first cell that claims the point wins. When none does, the inherited method answers for
  // the view's empty area.
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override {
    for (TLayoutCell* cell : cells)
      if (TkxCustomGridHitTest* test = cell->GetHitTest(P)) return test;
    return TkxCustomGridViewInfo::GetHitTest(P);
  }
  std::vector<TLayoutCell*> cells;
  bool raiseInCalculate = false;
  bool paintWhileCalculating = false;
  std::function<void()> duringCalculate;
};

class TLayoutPainter : public TkxCustomGridPainter {
  KL_CLASS(TLayoutPainter, TkxCustomGridPainter)
 public:
  using TkxCustomGridPainter::TkxCustomGridPainter;
  // Paints the parts and takes each one's rectangle out of the background. Without the exclusion
  // the background, filled afterwards, would cover what was just painted.
  void PaintContent() override {
    GridLog().push_back("paint");
    for (TLayoutCell* cell : static_cast<TLayoutViewInfo*>(ViewInfo())->cells) {
      cell->Paint(GetCanvas());
      ExcludeFromBackground(cell->Bounds);
    }
    // An empty rectangle, the default, means no focus frame. Otherwise the whole rectangle leaves
    // the background, not just its edge, so pixels inside the frame keep what the surface held
    // before.
    if (!focusRect.IsEmpty()) {
      DrawFocusRect(focusRect, hideFocusRect);
      ExcludeFromBackground(focusRect);
    }
  }
  TRect focusRect;
  bool hideFocusRect = false;
};

// Ties the test's controller, painter and view info together by naming their classes. The casts in
// Info and Ctrl, and those to TLayoutPainter in the tests, depend on these three overrides.
class TLayoutView : public TkxCustomGridView {
  KL_CLASS(TLayoutView, TkxCustomGridView)
 public:
  explicit TLayoutView(TComponent* AOwner) : TkxCustomGridView(AOwner) {}
  // Only logs its two flags, first AUpdateGridViewOnly and then AKeepMaster. "bounds changed 10"
  // is therefore an update of the view alone that does not keep the master, and "11" one that
  // does.
  void BoundsChanged(bool AUpdateGridViewOnly, bool AKeepMaster) override {
    GridLog().push_back(std::string("bounds changed ") + (AUpdateGridViewOnly ? "1" : "0") +
                        (AKeepMaster ? "1" : "0"));
  }
  TLayoutViewInfo* Info() const { return static_cast<TLayoutViewInfo*>(ViewInfo()); }
  TkxGridSite* Site() const { return Info()->Site(); }
  TLayoutController* Ctrl() const { return static_cast<TLayoutController*>(Controller()); }

 protected:
  TkxGridViewHandlerClass GetControllerClass() override {
    return &TLayoutController::StaticClass();
  }
  TkxGridViewHandlerClass GetPainterClass() override { return &TLayoutPainter::StaticClass(); }
  TkxGridViewHandlerClass GetViewInfoClass() override { return &TLayoutViewInfo::StaticClass(); }
};

// A hint window that records what it shows.
class TRecordingHintWindow : public THintWindow {
  KL_CLASS(TRecordingHintWindow, THintWindow)
 public:
  explicit TRecordingHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}
  void ActivateHint(TRect, const AnsiString& AHint) override { shown = AHint; }
  // Static, since the controller creates the window from its class and may drop it again. The text
  // can still be read after the window is gone.
  static inline AnsiString shown;
};

// Defined down here because the hint window's class is declared after the controller.
THintWindowClass TLayoutController::GetHintWindowClass() {
  return &TRecordingHintWindow::StaticClass();
}

// Records the grid's notifications; a key message it is given is consumed
// when asked.
class TRecordingNotification : public TkxCustomGridNotification {
  KL_CLASS(TRecordingNotification, TkxCustomGridNotification)
 public:
  TkxGridNotificationKinds GetNotificationKinds() override {
    return TkxGridNotificationKinds{gnkContextPopup, gnkKeyDown};
  }
  // Writes the kind as a number, followed by what matters for that kind: whether data came with a
  // context popup, or the key code from the message. Setting Result to 1 marks the key message as
  // handled.
  void Notify(TkxGridNotificationKind AKind, void* AData) override {
    std::string entry = "notify " + std::to_string(AKind);
    if (AKind == gnkContextPopup) entry += AData ? " 1" : " nil";
    if (AKind == gnkKeyDown) {
      auto* message = static_cast<TMessage*>(AData);
      entry += " " + std::to_string(message->WParam);
      if (consumeKeys) message->Result = 1;
    }
    GridLog().push_back(entry);
  }
  bool consumeKeys = false;
};

class GridViewInfoTest : public GridTest {
 protected:
  // Each test starts with a grid of 400 by 300 and one view attached to a level below the root.
  // Nothing is shown yet; tests that need windows call ShowAndCalculate or show the form
  // themselves.
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 400, 300);
    view = static_cast<TLayoutView*>(TLayoutView::StaticClass().CreateForControl(grid));
    view->SetName("LayoutView");
    level = AddLevel(grid->RootLevel(), "Level1", view);
  }
  // Shows the form and lays the view out in R of the grid.
  void ShowAndCalculate(const TRect& R = TRect(10, 10, 210, 110)) {
    // Messages are run before the layout, so that the work of showing the form is over, and after
    // it, so that anything it posted is delivered. Dropping the log last lets a test expect exact
    // entries from here on.
    form->Show();
    Application->ProcessMessages();
    view->Info()->MainCalculate(R);
    Application->ProcessMessages();
    TakeGridLog();
  }

  TFakePainterGrid* grid = nullptr;
  TLayoutView* view = nullptr;
  TkxGridLevel* level = nullptr;
};

TEST_F(GridViewInfoTest, TheViewInfoOwnsTheSiteAndTheGridHoldsIt) {
  TkxGridSite* site = view->Site();
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(view->GetSite(), site);
  EXPECT_EQ(site->ViewInfo(), view->Info());
  EXPECT_EQ(site->Owner(), grid);
  EXPECT_TRUE(site->ControlStyle().Contains(csNoDesignVisible));
  EXPECT_EQ(site->WantedKeys(), (TkxWantedKeys{kxwkArrows, kxwkChars}));
  EXPECT_FALSE(site->ParentColor());
  // The view's painter is the grid's.
  EXPECT_EQ(view->GetLookAndFeelPainter(), &TFakeGridPainter::StaticClass());
  EXPECT_EQ(view->Info()->GetBackgroundColor(), TFakeGridPainterMeta::Content);
  // Leaving the grid takes the site out of its components; freeing the view
  // frees the site.
  int before = grid->ComponentCount();
  view->Free();
  EXPECT_EQ(grid->ComponentCount(), before - 1);
  // The view is gone, so the fixture's pointer must not be left dangling.
  view = nullptr;
}

TEST_F(GridViewInfoTest, ACalculationPlacesTheSiteAndNeverNests) {
  form->Show();
  TakeGridLog();
  view->Info()->MainCalculate(TRect(10, 20, 210, 120));
  // Two entries are the whole log, although Calculate also called MainCalculate and LayoutChanged.
  // The nested call ran no second calculation and the change was refused.
  EXPECT_EQ(TakeGridLog(),
            (std::vector<std::string>{"calculate, calculating 1", "after, calculating 0"}));
  // The site sits in the grid's coordinates, the view info's Bounds in the site's own: a site from
  // (10, 20) to (210, 120) gives Bounds from (0, 0) to (200, 100).
  EXPECT_EQ(view->Site()->BoundsRect(), TRect(10, 20, 210, 120));
  EXPECT_EQ(view->Info()->Bounds, TRect(0, 0, 200, 100));
  EXPECT_EQ(view->Site()->Parent(), grid);
  EXPECT_FALSE(view->Info()->IsCalculating());
  // Recalculating uses the site's bounds again.
  view->Info()->Recalculate();
  EXPECT_EQ(view->Site()->BoundsRect(), TRect(10, 20, 210, 120));
}

TEST_F(GridViewInfoTest, TheGridsLayoutPlacesTheActiveViewInItsClientArea) {
  form->Show();
  grid->LayoutChanged();
  Application->ProcessMessages();
  EXPECT_EQ(view->Site()->Parent(), grid);
  EXPECT_EQ(view->Site()->BoundsRect(), grid->ClientRect());
  EXPECT_EQ(view->Site()->LookAndFeel()->MasterLookAndFeel(), grid->LookAndFeel());
  // A press in the grid window over the view is the view's.
  TLayoutCell* cell = view->Info()->AddCell();
  view->Info()->Recalculate();
  EXPECT_EQ(grid->ViewInfo()->GetHitTest(5, 5)->ViewInfo, cell);
}

TEST_F(GridViewInfoTest, AnAssignedClientRectangleLastsUntilTheViewInfosAreRemade) {
  ShowAndCalculate(TRect(0, 0, 200, 100));
  EXPECT_EQ(view->Info()->GetClientBounds(), view->Info()->Bounds);
  view->Info()->SetClientBounds(TRect(5, 6, 50, 60));
  EXPECT_EQ(view->Info()->GetClientBounds(), TRect(5, 6, 50, 60));
  // The sizes follow the assigned rectangle: 50 - 5 = 45 wide and 60 - 6 = 54 high, no longer the
  // 200 by 100 of Bounds.
  EXPECT_EQ(view->Info()->GetClientWidth(), 45);
  EXPECT_EQ(view->Info()->GetClientHeight(), 54);
  view->Info()->AddCell();
  // Destroying comes before creating. The added cell is freed in the first step and nothing makes
  // a new one, so the count ends at 0, and the assigned client rectangle is forgotten as well.
  view->Info()->RecreateViewInfos();
  EXPECT_EQ(TakeGridLog(),
            (std::vector<std::string>{"destroy view infos, recreating", "create view infos"}));
  EXPECT_FALSE(view->Info()->IsClientBoundsAssigned());
  EXPECT_EQ(view->Info()->GetClientBounds(), TRect(0, 0, 200, 100));
  EXPECT_EQ(view->Info()->CellViewInfoCount(), 0);
}

TEST_F(GridViewInfoTest, TheDetailsSiteShowsAndHidesItsActiveView) {
  form->Show();
  grid->LayoutChanged();
  Application->ProcessMessages();
  TkxGridTopDetailsSiteViewInfo* details = grid->ViewInfo()->DetailsSiteViewInfo();
  ASSERT_EQ(details->GetActiveGridView(), view);
  ASSERT_EQ(view->Site()->Parent(), grid);
  // The focused view's site is parked when hidden; a layout puts it back.
  ASSERT_EQ(grid->FocusedView(), view);
  details->VisibilityChanged(false);
  EXPECT_TRUE(view->Site()->IsParked());
  EXPECT_EQ(view->Site()->Parent(), grid);
  details->VisibilityChanged(true);
  // Becoming visible is followed by a layout here, because it is the layout that moves the parked
  // site back over the client area.
  grid->LayoutChanged();
  Application->ProcessMessages();
  EXPECT_EQ(view->Site()->BoundsRect(), grid->ClientRect());
}

TEST_F(GridViewInfoTest, ARaisingCalculationStillEnds) {
  form->Show();
  view->Info()->raiseInCalculate = true;
  TakeGridLog();
  // The exception must reach the caller, yet only after the calculation has been closed: the flag
  // is off and the "after" entry is in the log. A flag left on would make the view refuse every
  // later layout.
  EXPECT_THROW(view->Info()->MainCalculate(TRect(0, 0, 100, 50)), Exception);
  EXPECT_FALSE(view->Info()->IsCalculating());
  EXPECT_EQ(TakeGridLog(),
            (std::vector<std::string>{"calculate, calculating 1", "after, calculating 0"}));
  EXPECT_EQ(view->Site()->Parent(), grid);
  // The next calculation runs, and changes are accepted again.
  view->Info()->raiseInCalculate = false;
  view->Info()->MainCalculate(TRect(0, 0, 100, 50));
  // The same two entries as in an ordinary calculation, so nothing from the failed one is left
  // behind.
  EXPECT_EQ(TakeGridLog().size(), 2u);
  EXPECT_TRUE(view->LayoutChanged());
}

TEST_F(GridViewInfoTest, MeasuringAddsTheVisibleScrollBarsAndKeepsTheLimit) {
  struct Case {
    const char* name;
    int range;
    TPoint maxSize;
    int width, height;
  };
  ShowAndCalculate();
  const int vbar = GetSystemMetrics(SM_CXVSCROLL);
  const int hbar = GetSystemMetrics(SM_CYHSCROLL);
  // The view has no cells and the base measures no content, so the results are the scroll bars
  // alone. In the last case the limit of 3 is narrower than the bar and wins, while the height,
  // with 500 to spare, keeps the full bar.
  const Case cases[] = {
      {"nothing to scroll: no bars", 0, TPoint(500, 500), 0, 0},
      {"both bars", 1000, TPoint(500, 500), vbar, hbar},
      {"the width stays within the limit", 1000, TPoint(3, 500), 3, hbar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The range alone changes nothing on screen. UpdateScrollBars applies it, and it must run
    // before measuring, which counts the bars that are visible.
    view->Ctrl()->scrollRange = c.range;
    view->Ctrl()->UpdateScrollBars();
    bool full = true;
    EXPECT_EQ(view->Info()->GetWidth(c.maxSize), c.width);
    EXPECT_EQ(view->Info()->GetHeight(c.maxSize, full), c.height);
    EXPECT_FALSE(view->Info()->IsMeasuring());
  }
}

TEST_F(GridViewInfoTest, TheSiteIsShownHiddenOrParkedWithTheView) {
  ShowAndCalculate();
  TkxGridSite* site = view->Site();
  ASSERT_EQ(site->Parent(), grid);
  // An invisible view takes its site off the grid.
  level->SetVisible(false);
  view->Info()->UpdateSiteVisibility();
  EXPECT_EQ(site->Parent(), nullptr);
  level->SetVisible(true);
  view->Info()->UpdateSiteVisibility();
  EXPECT_EQ(site->Parent(), grid);
  // A focused site that goes out of sight keeps the focus, parked.
  site->SetFocus();
  ASSERT_TRUE(site->Focused());
  view->Info()->UpdateSiteVisibility(false);
  EXPECT_EQ(site->Parent(), grid);
  EXPECT_EQ(site->Left(), kxGridParkedSiteLeft);
  EXPECT_TRUE(site->IsParked());
  EXPECT_TRUE(site->Focused());
  EXPECT_FALSE(view->Info()->IsUpdatingVisibility());
}

TEST_F(GridViewInfoTest, AParkedSiteNeitherPaintsNorRemembersTheMouse) {
  ShowAndCalculate(TRect(0, 0, 200, 100));
  TkxGridSite* site = view->Site();
  DrawToBitmap(site);
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"paint"}));
  view->Info()->RememberMousePos();
  const TPoint shown = view->Info()->MousePos;
  EXPECT_EQ(shown, site->ScreenToClient(GetMouseCursorPos()));
  // Moving the site to the parked position by hand is enough to stop painting and remembering. The
  // expected position below is still the one stored while the site was in place.
  site->SetLeft(kxGridParkedSiteLeft);
  DrawToBitmap(site);
  EXPECT_TRUE(TakeGridLog().empty());
  view->Info()->RememberMousePos();
  EXPECT_EQ(view->Info()->MousePos, shown);
  // Back in place it remembers where the mouse is in its new position.
  site->SetLeft(0);
  view->Info()->RememberMousePos();
  EXPECT_EQ(view->Info()->MousePos, site->ScreenToClient(GetMouseCursorPos()));
  // Without a window there is no mouse position.
  auto* hidden = static_cast<TLayoutView*>(TLayoutView::StaticClass().CreateForControl(grid));
  ASSERT_FALSE(hidden->Site()->HandleAllocated());
  hidden->Info()->RememberMousePos();
  EXPECT_EQ(hidden->Info()->MousePos, TPoint(kxGridNoMousePos, kxGridNoMousePos));
}

TEST_F(GridViewInfoTest, SizeChangesPostedTwiceReachTheViewOnce) {
  ShowAndCalculate();
  HWND wnd = view->Site()->Handle();
  // Two messages are waiting before either is handled, and one "bounds changed 11" comes out: the
  // first one handled answers for both.
  PostMessage(wnd, KXM_GRIDSITEBOUNDSCHANGED, 0, 0);
  PostMessage(wnd, KXM_GRIDSITEBOUNDSCHANGED, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"bounds changed 11"}));
}

TEST_F(GridViewInfoTest, ASizeChangeOfAnIdleViewReachesItAtOnce) {
  ShowAndCalculate();
  TkxGridSite* site = view->Site();
  // SetBounds takes a width and a height, so this widens the site from 200 to 250 and leaves its
  // place and height alone. The direct path reports "10", unlike the "11" of the posted message.
  site->SetBounds(10, 10, 250, 110);
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"bounds changed 10"}));
  EXPECT_EQ(site->ContentWidth(), 250);
  // Moving without resizing, and a resize during the calculation, do not.
  site->SetBounds(20, 10, 250, 110);
  EXPECT_TRUE(TakeGridLog().empty());
  // This layout resizes the site to 300 by 200 itself. Reporting that back to the view as a size
  // change would ask for another layout from inside the current one.
  view->Info()->MainCalculate(TRect(0, 0, 300, 200));
  for (const std::string& entry : TakeGridLog()) EXPECT_NE(entry, "bounds changed 10");
}

TEST_F(GridViewInfoTest, ASizeChangeWhileTheMasterIsLaidOutWaitsForItsMessage) {
  auto* detail = static_cast<TLayoutView*>(TLayoutView::StaticClass().CreateForControl(grid));
  detail->SetName("Detail");
  AddLevel(grid->RootLevel(), "Level2", detail);
  detail->SetMasterGridView(view);
  ShowAndCalculate();
  // The detail is laid out too, below its master, so that it has a window. Its message can only be
  // posted to an existing window.
  detail->Info()->MainCalculate(TRect(0, 120, 200, 220));
  ASSERT_TRUE(detail->Site()->HandleAllocated());
  Application->ProcessMessages();
  // The detail's scroll bars appear while its master is laid out: the size
  // change reaches the detail only through the posted message.
  view->Info()->duringCalculate = [&] {
    detail->Ctrl()->scrollRange = 1000;
    detail->Ctrl()->UpdateScrollBars();
    GridLog().push_back("bars shown");
  };
  TakeGridLog();
  view->Info()->Recalculate();
  std::vector<std::string> log = TakeGridLog();
  // Shows that the hook did run, which gives the two zero counts after it their meaning. The
  // site's message is still waiting in the queue at this point.
  EXPECT_EQ(std::count(log.begin(), log.end(), "bars shown"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "bounds changed 10"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "bounds changed 11"), 0);
  // Delivers the waiting message. Only now does the detail hear of its new size, once and by way
  // of the message.
  Application->ProcessMessages();
  log = TakeGridLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "bounds changed 11"), 1);
  // Once the master is idle a change reaches the detail at once.
  view->Info()->duringCalculate = nullptr;
  detail->Ctrl()->scrollRange = 0;
  detail->Ctrl()->UpdateScrollBars();
  log = TakeGridLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "bounds changed 10"), 1);
}

TEST_F(GridViewInfoTest, ARightButtonReleaseAskForTheContextMenu) {
  ShowAndCalculate();
  auto* listener = Create<TRecordingNotification>();
  grid->AddNotification(listener);
  HWND wnd = view->Site()->Handle();
  SendMessage(wnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  SendMessage(wnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  // The controller sees the release before the listeners are asked. Kind 3 is the context popup,
  // and null data marks a request made with the mouse.
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"controller up", "notify 3 nil"}));
  SendMessage(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessage(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // A left release goes through the controller in the same way but asks for no menu.
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"controller up"}));
  // The Apps key asks with data 1.
  WORD key = VK_APPS;
  view->Site()->KeyDown(key, TShiftState{});
  // VK_APPS is 93. The data tells the listeners that the request came from the keyboard, where the
  // mouse position says nothing about the place.
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"controller key 93", "notify 3 1"}));
  // The listener leaves the grid's list before it is freed, so the grid does not keep a pointer to
  // it.
  grid->RemoveNotification(listener);
  listener->Free();
}

// Records the view's events that the site fires.
class TEventRecorder : public TObject {
  KL_CLASS(TEventRecorder, TObject)
 public:
  void MouseDown(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
    GridLog().push_back(Sender->ClassName() + " down " + std::to_string(X) + "," +
                        std::to_string(Y));
  }
  void KeyPress(TObject* Sender, char& Key) {
    GridLog().push_back(Sender->ClassName() + " char " + std::string(1, Key));
  }
};

TEST_F(GridViewInfoTest, TheSiteFiresTheViewsEvents) {
  ShowAndCalculate();
  auto* recorder = Create<TEventRecorder>();
  view->OnMouseDown = TMouseEvent(recorder, &TEventRecorder::MouseDown);
  view->OnKeyPress = TKeyPressEvent(recorder, &TEventRecorder::KeyPress);
  HWND wnd = view->Site()->Handle();
  SendMessage(wnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 8));
  SendMessage(wnd, WM_RBUTTONUP, 0, MAKELPARAM(7, 8));
  SendMessage(wnd, WM_CHAR, 'q', 0);
  std::vector<std::string> log = TakeGridLog();
  // Entries are counted rather than compared as a whole log, since the controller logs the same
  // mouse messages.
  EXPECT_EQ(std::count(log.begin(), log.end(), "TkxGridSite down 7,8"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "TkxGridSite char q"), 1);
  // The drag mode follows the view's at the next message.
  view->SetDragMode(dmAutomatic);
  // WM_NULL asks for nothing by itself, so any message at all is enough to make the site take over
  // the view's drag mode.
  SendMessage(wnd, WM_NULL, 0, 0);
  EXPECT_EQ(view->Site()->DragMode(), dmAutomatic);
  view->SetDragMode(dmManual);
  SendMessage(wnd, WM_NULL, 0, 0);
  EXPECT_EQ(view->Site()->DragMode(), dmManual);
  // Cleared on the view, the site no longer fires them.
  view->OnMouseDown = TMouseEvent();
  SendMessage(wnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 8));
  SendMessage(wnd, WM_RBUTTONUP, 0, MAKELPARAM(7, 8));
  log = TakeGridLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "TkxGridSite down 7,8"), 0);
  recorder->Free();
}

TEST_F(GridViewInfoTest, KeyMessagesReachTheListenersFirst) {
  ShowAndCalculate();
  auto* listener = Create<TRecordingNotification>();
  grid->AddNotification(listener);
  HWND wnd = view->Site()->Handle();
  for (bool consume : {false, true}) {
    SCOPED_TRACE(consume ? "consumed" : "passed on");
    listener->consumeKeys = consume;
    const LRESULT result = SendMessage(wnd, CN_KEYDOWN, VK_DOWN, 0);
    // Only the first entry matters: kind 5, the key notification, must come before anything the
    // controller logs. What follows depends on whether the listener consumed the key.
    std::vector<std::string> log = TakeGridLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "notify 5 " + std::to_string(VK_DOWN));
    // The Result set by the listener comes back as the return value of SendMessage: 1 when
    // consumed, 0 when passed on.
    EXPECT_EQ(result != 0, consume);
  }
  grid->RemoveNotification(listener);
  listener->Free();
}

TEST_F(GridViewInfoTest, ActivatingAViewFocusesItsSiteAndDeactivatingEndsIt) {
  ShowAndCalculate();
  // The grid takes the focus first, so that the site's focus checked below can only come from
  // ViewActivated.
  grid->SetFocus();
  Application->ProcessMessages();
  view->Ctrl()->ViewActivated();
  EXPECT_TRUE(view->Site()->Focused());
  EXPECT_TRUE(view->Site()->TabStop());
  TakeGridLog();
  view->Ctrl()->ViewDeactivated();
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"before deactivate LayoutView"}));
  EXPECT_FALSE(view->Site()->TabStop());
  // The view is still visible, so deactivation ends only its part in the tab order and leaves the
  // site on the grid.
  EXPECT_EQ(view->Site()->Parent(), grid);
  // A view no longer visible loses its site's window on deactivation.
  level->SetVisible(false);
  // The focus moves away before the second deactivation. A site that still had it would be parked
  // and keep its parent instead of losing it.
  grid->SetFocus();
  view->Ctrl()->ViewDeactivated();
  EXPECT_EQ(view->Site()->Parent(), nullptr);
}

TEST_F(GridViewInfoTest, FocusingASiteMakesItsViewTheFocusedOne) {
  auto* second = static_cast<TLayoutView*>(TLayoutView::StaticClass().CreateForControl(grid));
  second->SetName("Second");
  AddLevel(grid->RootLevel(), "Level2", second);
  ShowAndCalculate(TRect(0, 0, 200, 100));
  // Placed below the first view, whose site ends at y = 100, so that both sites are visible and
  // either can take the focus.
  second->Info()->MainCalculate(TRect(0, 120, 200, 220));
  ASSERT_EQ(second->Site()->Parent(), grid);
  view->Site()->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(grid->FocusedView(), view);
  TakeGridLog();
  // The focused view ends its work before the other site takes the focus.
  second->Site()->SetFocus();
  Application->ProcessMessages();
  std::vector<std::string> log = TakeGridLog();
  ASSERT_FALSE(log.empty());
  // The first entry must be the old view's. Its controller gets to finish while it is still the
  // focused one, before anything is done for the second view.
  EXPECT_EQ(log.front(), "before deactivate LayoutView");
  EXPECT_EQ(grid->FocusedView(), second);
  EXPECT_TRUE(second->Site()->IsFocusedControl());
  EXPECT_TRUE(grid->IsGridFocused());
}

TEST_F(GridViewInfoTest, TheGridsFocusReachesTheFocusedViewsLayout) {
  ShowAndCalculate();
  ASSERT_EQ(grid->FocusedView(), view);
  view->Site()->SetFocus();
  Application->ProcessMessages();
  ASSERT_TRUE(grid->IsGridFocused());
  auto* edit = Create<TEdit>(form);
  edit->SetParent(form);
  TakeGridLog();
  // Leaving the site and coming back: the grid's focus changes each time.
  for (TWinControl* target :
       {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(view->Site())}) {
    // The edit lies outside the grid, so the first pass takes the focus out of the grid and the
    // second brings it back. Each change must reach the view info exactly once, which a repeated
    // or missed notification would break.
    target->SetFocus();
    Application->ProcessMessages();
    std::vector<std::string> log = TakeGridLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "control focus"), 1);
  }
  EXPECT_TRUE(grid->IsGridFocused());
}

// ---------------------------------------------------------------------------
// Cells of a view

TEST_F(GridViewInfoTest, CellsJoinTheirViewInfoForTheirLifetime) {
  TLayoutCell* cell = view->Info()->AddCell();
  EXPECT_EQ(view->Info()->CellViewInfoCount(), 1);
  EXPECT_TRUE(view->Info()->IsCellViewInfoAlive(cell));
  EXPECT_EQ(cell->GetControl(), view->Site());
  // The list would free the cell again when the view info is destroyed, so it has to forget the
  // cell first. The count checked below is kept by the view info itself and not by this list.
  view->Info()->cells.clear();
  cell->Free();
  EXPECT_EQ(view->Info()->CellViewInfoCount(), 0);
  EXPECT_FALSE(view->Info()->IsCellViewInfoAlive(cell));
}

TEST_F(GridViewInfoTest, AHitTestOfACellIsOfItsViewOnly) {
  ShowAndCalculate();
  TLayoutCell* cell = view->Info()->AddCell();
  view->Info()->Recalculate();
  TkxCustomGridHitTest* test = view->Ctrl()->GetHitTest(TPoint(5, 5));
  ASSERT_EQ(test->ViewInfo, cell);
  EXPECT_EQ(static_cast<TLayoutCellHitTest*>(test)->GridView, view);
  EXPECT_EQ(test->HitTestCode(), TLayoutCellHitTest::Code);
  EXPECT_TRUE(cell->IsHitTestOfCell(test));
  // The same class of hit test made for another view is not the cell's.
  static_cast<TLayoutCellHitTest*>(test)->GridView = nullptr;
  EXPECT_FALSE(cell->IsHitTestOfCell(test));
  // Outside the cells it is the view's empty area.
  test = view->Ctrl()->GetHitTest(TPoint(150, 5));
  EXPECT_EQ(test->ClassType(), &TkxGridViewNoneHitTest::StaticClass());
  EXPECT_EQ(static_cast<TkxGridViewNoneHitTest*>(test)->GridView, view);
  EXPECT_EQ(test->ViewInfo, nullptr);
}

TEST_F(GridViewInfoTest, TheSiteShowsTheCursorOfThePartUnderTheMouse) {
  ShowAndCalculate();
  view->Info()->AddCell();
  view->Info()->Recalculate();
  view->Site()->SetCursor(crCross);
  // The hit test's cursor wins over the site's own one. Where no cell is hit, crCross, set on the
  // site, shows through.
  EXPECT_EQ(view->Site()->GetCursorAt(5, 5), crHandPoint);
  EXPECT_EQ(view->Site()->GetCursorAt(150, 5), crCross);
}

TEST_F(GridViewInfoTest, TheMouseOverTheSiteMovesACellThroughItsStates) {
  ShowAndCalculate();
  TLayoutCell* cell = view->Info()->AddCell();
  cell->pressable = true;
  view->Info()->Recalculate();
  HWND wnd = view->Site()->Handle();
  struct Step {
    UINT message;
    int x;
    TkxGridCellState state;
    int clicks;
  };
  // The steps build on each other, so their order matters. Pressing and releasing over the cell
  // clicks once; the count then stays at 1, because the second press is released at x = 150 and
  // the move back turns the pressed state into the hot one.
  const Step steps[] = {
      {WM_MOUSEMOVE, 5, gcsSelected, 0},
      {WM_LBUTTONDOWN, 5, gcsPressed, 0},
      {WM_LBUTTONUP, 5, gcsNone, 1},
      {WM_MOUSEMOVE, 150, gcsNone, 1},
      // Without a capture a release elsewhere is no cell's; moving back
      // over the cell makes it hot, and a release then does not click.
      {WM_LBUTTONDOWN, 5, gcsPressed, 1},
      {WM_LBUTTONUP, 150, gcsPressed, 1},
      {WM_MOUSEMOVE, 5, gcsSelected, 1},
      {WM_LBUTTONUP, 5, gcsNone, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.message) + " at " + std::to_string(step.x));
    // The button flag goes with the press alone, so the moves count as moves without a button.
    // SendMessage returns after the site has handled the message, so the state can be read at
    // once.
    SendMessage(wnd, step.message, step.message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                MAKELPARAM(step.x, 5));
    EXPECT_EQ(cell->State(), step.state);
    EXPECT_EQ(cell->clicks, step.clicks);
  }
}

TEST_F(GridViewInfoTest, TheTextCellHeightOfOneLineIsTheFontHeightPlusFour) {
  ShowAndCalculate();
  TLayoutCell* cell = view->Info()->AddCell();
  cell->text = "Hello world, this text needs three or more lines";
  const int qq = view->Info()->GetCanvas()->MeasureFontHeight(grid->Font());
  EXPECT_EQ(view->Info()->GetFontHeight(grid->Font()), qq);
  // The text is far wider than the 40 pixels of the cell, yet a single line gives one font height
  // plus 4 whatever the text.
  EXPECT_EQ(cell->GetTextCellHeight(view->Info(), 99), qq + 4);
  // A multi-line cell measures its text wrapped into its text area.
  cell->multiLine = true;
  // The cell has to be calculated again before the new setting shows in its text height.
  cell->Recalculate();
  const int wrapped = cell->TextHeight();
  EXPECT_GE(wrapped, 3 * qq);
  EXPECT_EQ(cell->GetTextCellHeight(view->Info(), 99), wrapped + 4);
  EXPECT_EQ(cell->TextAreaHeight(), wrapped + 4);
}

TEST_F(GridViewInfoTest, TheTextFlagsFollowAlignmentsAndLines) {
  struct Case {
    TAlignment horz;
    TkxAlignmentVert vert;
    bool multiLine, ellipsis;
    // The same settings can give different flags for painting and for measuring, so both are
    // listed even where they agree.
    int painting, measuring;
  };
  const Case cases[] = {
      {taLeftJustify, vaTop, false, false, kxAlignLeft | kxAlignTop | kxSingleLine,
       kxAlignLeft | kxAlignTop | kxSingleLine},
      {taRightJustify, vaBottom, true, false, kxAlignRight | kxAlignBottom | kxWordBreak,
       kxAlignRight | kxAlignBottom | kxWordBreak},
      {taCenter, vaCenter, false, true,
       kxAlignHorzCenter | kxAlignVertCenter | kxSingleLine | kxShowEndEllipsis,
       kxAlignHorzCenter | kxAlignVertCenter | kxSingleLine | kxShowEndEllipsis},
  };
  TLayoutCell* cell = view->Info()->AddCell();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.painting);
    cell->horz = c.horz;
    cell->vert = c.vert;
    cell->multiLine = c.multiLine;
    cell->ellipsis = c.ellipsis;
    // The cells' settings have to be read afresh for each case. Without the reset the flags could
    // still be those of the case before.
    cell->ResetCalculated();
    cell->CheckCalculateParams();
    EXPECT_EQ(cell->GetTextFlags(true), c.painting);
    EXPECT_EQ(cell->GetTextFlags(false), c.measuring);
  }
  // Painting may wrap what measuring does not.
  cell->MultiLine = false;
  cell->MultiLinePainting = true;
  EXPECT_EQ(cell->GetTextFlags(true) & kxWordBreak, kxWordBreak);
  EXPECT_EQ(cell->GetTextFlags(false) & kxSingleLine, kxSingleLine);
}

TEST_F(GridViewInfoTest, ACustomDrawHandlerChangesTheColourOrDrawsItself) {
  struct Case {
    const char* name;
    int handler;  // 0 none, 1 sets the colour only, 2 draws itself
    COLORREF content;
  };
  const Case cases[] = {
      {"no handler: the cell's colour", 0, RGB(255, 255, 0)},
      {"only the colour set: drawn in it", 1, RGB(255, 0, 0)},
      {"the handler drew", 2, RGB(0, 0, 255)},
  };
  ShowAndCalculate();
  TLayoutCell* cell = view->Info()->AddCell();
  cell->color = static_cast<TColor>(RGB(255, 255, 0));
  cell->Calculate(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same cell serves every case, so the handler of the case before is removed first.
    cell->customDraw = nullptr;
    if (c.handler == 1)
      cell->customDraw = [](TkxCanvas* ACanvas) {
        ACanvas->Brush()->SetColor(static_cast<TColor>(RGB(255, 0, 0)));
        return false;
      };
    if (c.handler == 2)
      cell->customDraw = [cell](TkxCanvas* ACanvas) {
        ACanvas->Brush()->SetColor(static_cast<TColor>(RGB(0, 0, 255)));
        ACanvas->FillRect(cell->Bounds);
        return true;
      };
    // The cell covers 40 by 20 of this green surface: (20, 10) is its content, (0, 10) its left
    // border, and (45, 10), outside it, has to stay green.
    DibSurface surface(60, 30, RGB(0, 255, 0));
    TkxCanvas canvas(&surface.canvas);
    cell->Paint(&canvas);
    EXPECT_EQ(surface.At(20, 10), c.content);
    // The left border is drawn in every case, the cell's colour stays its own.
    EXPECT_EQ(surface.At(0, 10), RGB(0, 0, 0));
    EXPECT_EQ(surface.At(45, 10), RGB(0, 255, 0));
    // The handler's red went into the canvas only. If it were written back to Params, the next
    // painting would start from the wrong colour.
    EXPECT_EQ(cell->Params.Color, static_cast<TColor>(RGB(255, 255, 0)));
  }
}

TEST_F(GridViewInfoTest, TheViewPaintsItsCellsAndTheBackgroundAroundThem) {
  ShowAndCalculate(TRect(0, 0, 200, 100));
  TLayoutCell* cell = view->Info()->AddCell();
  cell->color = static_cast<TColor>(RGB(255, 255, 0));
  cell->text = "";
  view->Info()->Recalculate();
  // The surface starts out blue, a colour used by neither cell nor background, so a pixel that
  // nobody painted would show.
  auto surface = DrawToBitmap(view->Site(), RGB(0, 0, 255));
  EXPECT_EQ(surface->At(20, 10), RGB(255, 255, 0));
  EXPECT_EQ(surface->At(0, 10), RGB(0, 0, 0));
  EXPECT_EQ(surface->At(100, 50), RGBOf(TFakeGridPainterMeta::Content));
  EXPECT_EQ(surface->At(20, 50), RGBOf(TFakeGridPainterMeta::Content));
  // The region that collects the excluded rectangles exists only while painting. Left behind, it
  // would hold out the old cell positions from the next painting.
  EXPECT_EQ(static_cast<TLayoutPainter*>(view->Painter())->BackgroundRegion(), nullptr);
  // Nothing is painted while the view is laid out.
  TakeGridLog();
  view->Info()->paintWhileCalculating = true;
  view->Info()->Recalculate();
  std::vector<std::string> log = TakeGridLog();
  // The painter is not reached, while the count below shows that the site was asked to paint. The
  // cells' bounds are not settled at that moment.
  EXPECT_EQ(std::count(log.begin(), log.end(), "paint"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "painted while calculating"), 1);
}

TEST_F(GridViewInfoTest, ABackgroundBitmapFillsOnlyWhatNoPartPainted) {
  ShowAndCalculate(TRect(0, 0, 200, 100));
  TLayoutCell* cell = view->Info()->AddCell();
  cell->color = static_cast<TColor>(RGB(255, 255, 0));
  view->Info()->Recalculate();
  TBitmap* magenta = Create<TBitmap>();
  magenta->SetSize(8, 8);
  magenta->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(255, 0, 255)));
  magenta->Canvas()->FillRect(TRect(0, 0, 8, 8));
  view->BackgroundBitmaps()->SetBackground(magenta);
  // The test's own bitmap is freed before anything is painted, and the view must still show the
  // background set from it.
  magenta->Free();
  ASSERT_NE(view->Info()->GetBackgroundBitmap(), nullptr);
  auto surface = DrawToBitmap(view->Site(), RGB(0, 0, 255));
  EXPECT_EQ(surface->At(20, 10), RGB(255, 255, 0));
  EXPECT_EQ(surface->At(100, 50), RGB(255, 0, 255));
  // This point lies under the cell, in its columns but below its height of 20. The bitmap
  // therefore fills around the painted rectangle, not merely to its right.
  EXPECT_EQ(surface->At(20, 50), RGB(255, 0, 255));
}

TEST_F(GridViewInfoTest, AnUnfocusedFocusRectangleIsAnInvertedFrame) {
  ShowAndCalculate(TRect(0, 0, 200, 100));
  auto* painter = static_cast<TLayoutPainter*>(view->Painter());
  // Right and bottom are exclusive, so this is a frame of 6 by 6 pixels, as in the map below.
  painter->focusRect = TRect(10, 10, 16, 16);
  auto* edit = Create<TEdit>(form);
  edit->SetParent(form);
  // Takes the focus away from the view's site, since the inverted frame is the form used while the
  // control is not focused.
  edit->SetFocus();
  ASSERT_FALSE(view->IsControlFocused());
  // Over blue, the inverted frame is yellow and leaves the inside alone.
  auto surface = DrawToBitmap(view->Site(), RGB(0, 0, 255));
  const std::vector<std::string> frame = {"YYYYYY", "YBBBBY", "YBBBBY",
                                          "YBBBBY", "YBBBBY", "YYYYYY"};
  const PixelLegend legend = {{'Y', static_cast<TColor>(RGB(255, 255, 0))},
                              {'B', static_cast<TColor>(RGB(0, 0, 255))}};
  EXPECT_EQ(PixelMap(*surface, painter->focusRect, legend), frame);
  // No frame is drawn now, but the painter still excludes the rectangle from the background, so
  // its corner keeps the surface's blue.
  painter->hideFocusRect = true;
  surface = DrawToBitmap(view->Site(), RGB(0, 0, 255));
  EXPECT_EQ(surface->At(10, 10), RGB(0, 0, 255));
}

TEST_F(GridViewInfoTest, ACellUnderTheRestingMouseIsHotAgainAfterACalculation) {
  ShowAndCalculate();
  TLayoutCell* cell = view->Info()->AddCell();
  cell->pressable = true;
  // The position is set by hand in place of a real mouse. The cell is 40 wide from x = 0, so 5
  // lies over it and 50 beside it.
  view->Info()->MousePos = TPoint(5, 5);
  cell->Calculate(0, 0);
  EXPECT_EQ(cell->State(), gcsSelected);
  // Cleared first, so that the state checked after the next calculation is one that this
  // calculation produced.
  cell->SetState(gcsNone);
  view->Info()->MousePos = TPoint(50, 5);
  cell->Calculate(0, 0);
  EXPECT_EQ(cell->State(), gcsNone);
  // With the mouse over it again, only pressable differs from the first case: a cell that cannot
  // be pressed does not become hot.
  cell->pressable = false;
  view->Info()->MousePos = TPoint(5, 5);
  cell->Calculate(0, 0);
  EXPECT_EQ(cell->State(), gcsNone);
}

TEST_F(GridViewInfoTest, MovingOverACellShowsItsHintAndLeavingItDropsIt) {
  ShowAndCalculate();
  TLayoutCell* cell = view->Info()->AddCell();
  cell->hint = "Hint text";
  view->Info()->Recalculate();
  // The shown text is static and could still hold the hint of an earlier test.
  TRecordingHintWindow::shown.clear();
  view->Ctrl()->MouseMove(TShiftState{}, 5, 5);
  EXPECT_EQ(TRecordingHintWindow::shown, "Hint text");
  ASSERT_NE(view->Ctrl()->HintWindow(), nullptr);
  TRect textArea;
  cell->GetTextAreaBounds(textArea);
  EXPECT_EQ(view->Ctrl()->HintTextBounds(), textArea);
  cell->hint = "-";
  // One pixel further is still the same cell. The hint window goes because NeedsHint now refuses,
  // not because the mouse has left.
  view->Ctrl()->MouseMove(TShiftState{}, 6, 5);
  EXPECT_EQ(view->Ctrl()->HintWindow(), nullptr);
}

TEST_F(GridViewInfoTest, InvalidatingACellRepaintsItsRectangleUnlessItIsGoing) {
  ShowAndCalculate();
  TLayoutCell* cell = view->Info()->AddCell();
  view->Info()->Recalculate();
  // While an update is open the grid queues its changes instead of carrying them out, so a repaint
  // request can be seen as one more entry in the queue.
  grid->BeginUpdate();
  const int queued = grid->QueuedChangeCount();
  cell->Invalidate();
  EXPECT_EQ(grid->QueuedChangeCount(), queued + 1);
  // A pressed cell holding the capture lets it go when freed, without a
  // repaint of its own.
  cell->pressable = true;
  // Capture and pressed state are set by hand, as a press would leave them. The count is taken
  // after that, so repaints caused by the state change are not blamed on the freeing.
  cell->SetMouseCapture(true);
  cell->SetState(gcsPressed);
  ASSERT_EQ(view->Site()->CaptureObject(), cell);
  const int before = grid->QueuedChangeCount();
  view->Info()->cells.clear();
  cell->Free();
  // A capture left on the freed cell would send the next mouse message to an object that no longer
  // exists.
  EXPECT_EQ(view->Site()->CaptureObject(), nullptr);
  EXPECT_EQ(grid->QueuedChangeCount(), before);
  // Closes the update opened above and drops the queued changes, so the fixture is taken down with
  // no update open.
  grid->CancelUpdate();
}

}  // namespace
