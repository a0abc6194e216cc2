// The grid control: settings, active level and focused view, notifications
// through real window messages, drag opening over tabs, renaming, streaming
// children and the view repository.
#include <gtest/gtest.h>

#include <map>

#include "GridFixture.h"

namespace grid_tests {

// Records the notifications of the kinds it listens to.
class TRecordingNotification : public TkxCustomGridNotification {
  KL_CLASS(TRecordingNotification, TkxCustomGridNotification)
 public:
  explicit TRecordingNotification(TkxGridNotificationKinds AKinds) : kinds(AKinds) {}
  TkxGridNotificationKinds GetNotificationKinds() override { return kinds; }
  void Notify(TkxGridNotificationKind AKind, void* AData) override {
    // AData is kept as a bare pointer and is only compared, not followed, because it can carry a
    // plain number, such as 1 for the Apps key.
    received.push_back({AKind, AData});
  }
  TkxGridNotificationKinds kinds;
  std::vector<std::pair<TkxGridNotificationKind, void*>> received;
};

// The tabs of the tests: a level per column of 50 pixels along the top.
class TTabViewInfo : public TkxGridViewInfo {
  KL_CLASS(TTabViewInfo, TkxGridViewInfo)
 public:
  using TkxGridViewInfo::TkxGridViewInfo;
  // Finds the tab by plain division: X 60 gives 60 / 50 = 1, the second visible level, and X 110
  // gives 2. Points at Y 20 or lower down, or past the last tab, go to the inherited hit test, so
  // the rest of the grid behaves as usual.
  TkxCustomGridHitTest* GetHitTest(int X, int Y) override {
    TkxGridLevel* root = Control()->RootLevel();
    const int index = X / 50;
    if (Y < 20 && index < root->VisibleCount()) {
      auto* tab = TkxCustomGridHitTest::Instance<TkxGridDetailsSiteTabHitTest>(TPoint(X, Y));
      tab->Level = root->VisibleItems(index);
      tab->Owner = Control();
      return tab;
    }
    return TkxGridViewInfo::GetHitTest(X, Y);
  }
};

class TTabGrid : public TkxGrid {
  KL_CLASS(TTabGrid, TkxGrid)
 public:
  using TkxGrid::TkxGrid;
  // This is where the tabs get in: the grid is told to use TTabViewInfo, whose hit test then
  // decides what lies under a point.
  TkxCustomGridHandlerClass GetViewInfoClass() override { return &TTabViewInfo::StaticClass(); }
};

class TFocusListener : public TObject {
 public:
  // The log text holds the previous and the new view in that order, with a dash for null, so the
  // first focus reads "changed - > ViewA".
  void Changed(TkxCustomGrid*, TkxCustomGridView* APrev, TkxCustomGridView* ANew) {
    GridLog().push_back("changed " + (APrev ? APrev->Name() : std::string("-")) + " > " +
                        (ANew ? ANew->Name() : std::string("-")));
  }
  void Tab(TkxCustomGrid*, TkxGridLevel* ALevel) { GridLog().push_back("tab " + ALevel->Name()); }
};

TEST_F(GridTest, FreshGrid) {
  TkxGrid* grid = MakeGrid();
  EXPECT_EQ(grid->Width(), 250);
  EXPECT_EQ(grid->Height(), 200);
  EXPECT_EQ(grid->BorderStyle(), kxcbsDefault);
  EXPECT_TRUE(grid->DragOpening());
  EXPECT_EQ(grid->DragOpeningWaitTime(), 500);
  EXPECT_TRUE(grid->TabStop());
  ASSERT_NE(grid->RootLevel(), nullptr);
  EXPECT_TRUE(grid->RootLevel()->IsRoot());
  EXPECT_EQ(grid->RootLevelOptions()->DetailFrameWidth(), 0);
  EXPECT_EQ(grid->RootLevelOptions()->DetailTabsPosition(), dtpNone);
  EXPECT_EQ(grid->ActiveLevel(), nullptr);
  EXPECT_EQ(grid->FocusedView(), nullptr);
  EXPECT_EQ(grid->Controller()->ClassType(), &TkxGridController::StaticClass());
  EXPECT_EQ(grid->Painter()->ClassType(), &TkxGridPainter::StaticClass());
  EXPECT_EQ(grid->ViewInfo()->ClassType(), &TkxGridViewInfo::StaticClass());
  EXPECT_NE(grid->NavigatorNotifier(), nullptr);
}

TEST_F(GridTest, DragOpeningWaitTimeIsNeverNegative) {
  TkxGrid* grid = MakeGrid();
  // Negative input is stored as 0, while 0 and 700 stay as they are. The first pair names its type
  // so that the bare braces after it can take the same type.
  for (auto [value, stored] : {std::pair{-5, 0}, {0, 0}, {700, 700}}) {
    grid->SetDragOpeningWaitTime(value);
    EXPECT_EQ(grid->DragOpeningWaitTime(), stored) << value;
  }
}

TEST_F(GridTest, ActiveLevelRules) {
  TkxGrid* grid = MakeGrid();
  TFocusListener listener;
  grid->OnActiveTabChanged = TkxGridActiveTabChangedEvent(&listener, &TFocusListener::Tab);
  TTestView* va = MakeView(grid, "ViewA");
  TkxGridLevel* a = AddLevel(grid->RootLevel(), "LevelA", va);
  TkxGridLevel* b = AddLevel(grid->RootLevel(), "LevelB", nullptr);
  TkxGridLevel* c = AddLevel(grid->RootLevel(), "LevelC", nullptr);
  // The first level added became active and its view focused.
  EXPECT_EQ(grid->ActiveLevel(), a);
  EXPECT_EQ(grid->FocusedView(), va);
  TakeGridLog();

  // A top level without a view: no focused view, no active view.
  grid->SetActiveLevel(c);
  EXPECT_EQ(grid->ActiveLevel(), c);
  EXPECT_EQ(grid->GetActiveView(), nullptr);
  EXPECT_EQ(grid->FocusedView(), nullptr);
  // The order matters: the tab event comes first and the old view loses the focus after it. No
  // focus entry follows, since LevelC has no view to take it.
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"tab LevelC", "ViewA.unfocus"}));

  // Nil means the first visible root child.
  a->SetVisible(false);
  // With LevelA hidden the first visible child is LevelB, so null picks B although C was active.
  // Once A is visible again, null picks A and its view gets the focus back.
  grid->SetActiveLevel(nullptr);
  EXPECT_EQ(grid->ActiveLevel(), b);
  a->SetVisible(true);
  grid->SetActiveLevel(nullptr);
  EXPECT_EQ(grid->ActiveLevel(), a);
  EXPECT_EQ(grid->FocusedView(), va);
  // The listener lives on the stack and the grid outlives it, so the event is emptied before the
  // listener goes.
  grid->OnActiveTabChanged = {};
}

TEST_F(GridTest, RootWithoutVisibleChildHasNoActiveLevel) {
  TkxGrid* grid = MakeGrid();
  TkxGridLevel* a = AddLevel(grid->RootLevel(), "LevelA", nullptr);
  a->SetVisible(false);
  EXPECT_EQ(grid->ActiveLevel(), nullptr);
  grid->SetActiveLevel(nullptr);
  EXPECT_EQ(grid->ActiveLevel(), nullptr);
}

TEST_F(GridTest, FocusedViewChangesAreAnnounced) {
  TkxGrid* grid = MakeGrid();
  TFocusListener listener;
  grid->OnFocusedViewChanged = TkxGridFocusedViewChangedEvent(&listener, &TFocusListener::Changed);
  auto* listens = Create<TRecordingNotification>(TkxGridNotificationKinds{gnkFocusedViewChanged});
  grid->AddNotification(listens);
  TTestView* va = MakeView(grid, "ViewA");
  TTestView* vb = MakeView(grid, "ViewB");
  TkxGridLevel* a = AddLevel(grid->RootLevel(), "LevelA", va);
  TkxGridLevel* b = AddLevel(grid->RootLevel(), "LevelB", vb);
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"ViewA.focus", "changed - > ViewA"}));
  // Focusing the other tab's view makes its level active.
  vb->SetFocused(true);
  EXPECT_EQ(grid->ActiveLevel(), b);
  EXPECT_EQ(TakeGridLog(),
            (std::vector<std::string>{"ViewA.unfocus", "ViewB.focus", "changed ViewA > ViewB"}));
  // Two in all: the first focus on ViewA and the switch to ViewB. Setting up LevelB added none.
  EXPECT_EQ(listens->received.size(), 2u);
  // A view on a level that is not shown cannot be focused.
  b->SetVisible(false);
  EXPECT_EQ(grid->ActiveLevel(), a);
  EXPECT_EQ(grid->FocusedView(), va);
  TakeGridLog();
  vb->SetFocused(true);
  EXPECT_EQ(grid->FocusedView(), va);
  EXPECT_TRUE(TakeGridLog().empty());
  // The grid is told to forget the listener before it is freed, so that no later focus change is
  // sent to a dead object.
  grid->RemoveNotification(listens);
  listens->Free();
  grid->OnFocusedViewChanged = {};
}

TEST_F(GridTest, FailedUnfocusRestoresThePreviousView) {
  TkxGrid* grid = MakeGrid();
  TTestView* va = MakeView(grid, "ViewA");
  TTestView* vb = MakeView(grid, "ViewB");
  AddLevel(grid->RootLevel(), "LevelA", va);
  AddLevel(grid->RootLevel(), "LevelB", vb);
  // Makes ViewA throw from inside its unfocus, which is in the middle of the change. The exception
  // must reach the caller, and the grid must not be left between the two views.
  va->raiseOnUnfocus = true;
  EXPECT_THROW(vb->SetFocused(true), Exception);
  EXPECT_EQ(grid->FocusedView(), va);
  va->raiseOnUnfocus = false;
}

// Clearing the focused view while the active level has a view focuses the
// nearest master of the old one.
TEST_F(GridTest, ClearingTheFocusFindsTheMaster) {
  TkxGrid* grid = MakeGrid();
  TTestView* master = MakeView(grid, "Master");
  TTestView* detail = MakeView(grid, "Detail");
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Top", master);
  // Sub lies under Top, so walking up from the detail's level reaches Top, whose view is the
  // master.
  AddLevel(top, "Sub", detail);
  detail->SetFocused(true);
  ASSERT_EQ(grid->FocusedView(), detail);
  grid->SetFocusedView(nullptr);
  EXPECT_EQ(grid->FocusedView(), master);
  // Freeing the focused view moves the focus the same way.
  detail->SetFocused(true);
  ASSERT_EQ(grid->FocusedView(), detail);
  detail->Free();
  EXPECT_EQ(grid->FocusedView(), master);
}

TEST_F(GridTest, ListenersAreToldOnceAndOnlyOfTheirKinds) {
  TkxGrid* grid = MakeGrid();
  auto* popup = Create<TRecordingNotification>(TkxGridNotificationKinds{gnkContextPopup});
  auto* all = Create<TRecordingNotification>(
      TkxGridNotificationKinds{gnkFocusedViewChanged, gnkContextPopup, gnkKeyDown});
  grid->AddNotification(popup);
  // The second registration of the same listener must have no effect, so one send below gives it
  // one entry and not two.
  grid->AddNotification(popup);
  grid->AddNotification(all);
  grid->SendNotifications(gnkContextPopup, nullptr);
  grid->SendNotifications(gnkKeyDown, nullptr);
  EXPECT_EQ(popup->received.size(), 1u);
  // One for the popup and one for the key. The popup listener skips the key, and after its removal
  // only this count goes on, to 3.
  EXPECT_EQ(all->received.size(), 2u);
  grid->RemoveNotification(popup);
  grid->SendNotifications(gnkContextPopup, nullptr);
  EXPECT_EQ(popup->received.size(), 1u);
  EXPECT_EQ(all->received.size(), 3u);
  popup->Free();
  all->Free();
}

// Real window messages: the Apps key and a right-button release.
TEST_F(GridTest, ContextPopupNotifications) {
  ShowOnTop(form);
  TkxGrid* grid = MakeGrid();
  grid->SetBounds(10, 10, 300, 200);
  auto* listens = Create<TRecordingNotification>(TkxGridNotificationKinds{gnkContextPopup});
  grid->AddNotification(listens);
  SendMessageA(grid->Handle(), WM_KEYDOWN, VK_APPS, 1);
  ASSERT_EQ(listens->received.size(), 1u);
  EXPECT_EQ(listens->received[0].first, gnkContextPopup);
  // The data tells the two origins apart: 1 for the keyboard and null for the mouse.
  EXPECT_EQ(listens->received[0].second, reinterpret_cast<void*>(1));
  SendMessageA(grid->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 40));
  SendMessageA(grid->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(40, 40));
  ASSERT_EQ(listens->received.size(), 2u);
  EXPECT_EQ(listens->received[1].first, gnkContextPopup);
  EXPECT_EQ(listens->received[1].second, nullptr);
  // Other keys and the left button say nothing.
  SendMessageA(grid->Handle(), WM_KEYDOWN, VK_DOWN, 1);
  SendMessageA(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 40));
  SendMessageA(grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(40, 40));
  EXPECT_EQ(listens->received.size(), 2u);
  grid->RemoveNotification(listens);
  listens->Free();
}

// Three tabs at X 0 to 49, 50 to 99 and 100 to 149, all above Y 20. LevelA is added first and so
// is active, which lets the tests see B or C being opened.
class GridDragOpenTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TTabGrid>();
    a = AddLevel(grid->RootLevel(), "LevelA", nullptr);
    b = AddLevel(grid->RootLevel(), "LevelB", nullptr);
    c = AddLevel(grid->RootLevel(), "LevelC", nullptr);
  }
  // Feeds a drag point straight to the controller, with no drag source. The accept answer is
  // dropped because these tests look only at the timer, the pending info and the active level.
  void DragOver(int X, int Y, TDragState State = dsDragMove) {
    bool accept = false;
    grid->Controller()->DragOver(nullptr, X, Y, State, accept);
  }
  TTabGrid* grid = nullptr;
  TkxGridLevel *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(GridDragOpenTest, OverATabTheTimerRunsAndOpensTheLevel) {
  TkxGridController* controller = grid->Controller();
  grid->SetDragOpeningWaitTime(300);
  DragOver(60, 5);  // tab B
  TTimer* timer = controller->DragOpenTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 300u);
  EXPECT_TRUE(timer->Enabled());
  auto* info = dynamic_cast<TkxGridDragOpenInfoTab*>(controller->DragOpenInfo());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Level(), b);
  // Over the same tab the running timer and the pending info stay.
  DragOver(70, 8);
  // 70 / 50 is still 1, so the pending level is the same. The pointers must be equal too, since
  // starting the wait again on each move would keep a slowly moving drag from opening the tab.
  EXPECT_EQ(controller->DragOpenTimer(), timer);
  EXPECT_EQ(controller->DragOpenInfo(), info);
  // Another tab replaces the info and restarts the same timer.
  DragOver(110, 5);
  EXPECT_EQ(controller->DragOpenTimer(), timer);
  auto* other = dynamic_cast<TkxGridDragOpenInfoTab*>(controller->DragOpenInfo());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Level(), c);
  // The wait is over: the tab opens and the drag opening stops.
  EXPECT_EQ(grid->ActiveLevel(), a);
  // Called by hand in place of waiting 300 ms. Opening makes LevelC active and clears both the
  // timer and the info, so no second opening can follow.
  controller->DragOpenTimerHandler(timer);
  EXPECT_EQ(grid->ActiveLevel(), c);
  EXPECT_EQ(controller->DragOpenTimer(), nullptr);
  EXPECT_EQ(controller->DragOpenInfo(), nullptr);
}

TEST_F(GridDragOpenTest, LeavingTheTabsOrTheGridStops) {
  TkxGridController* controller = grid->Controller();
  DragOver(60, 5);
  ASSERT_NE(controller->DragOpenTimer(), nullptr);
  // 60 is still in the second column, but Y 100 is not below 20, so the hit test finds no tab.
  DragOver(60, 100);  // below the tabs
  EXPECT_EQ(controller->DragOpenTimer(), nullptr);
  EXPECT_EQ(controller->DragOpenInfo(), nullptr);
  DragOver(60, 5);
  DragOver(60, 5, dsDragLeave);
  EXPECT_EQ(controller->DragOpenTimer(), nullptr);
  DragOver(60, 5);
  bool accept = false;
  grid->Controller()->EndDrag(nullptr, 60, 5);
  EXPECT_EQ(controller->DragOpenTimer(), nullptr);
  // Switched off: no timer at all.
  grid->SetDragOpening(false);
  grid->Controller()->DragOver(nullptr, 60, 5, dsDragMove, accept);
  EXPECT_EQ(controller->DragOpenTimer(), nullptr);
  EXPECT_EQ(grid->ActiveLevel(), a);
}

// The real timer: a drag resting over a tab opens it after the wait.
TEST_F(GridDragOpenTest, RestingOverATabOpensItAfterTheWait) {
  // Short, to keep the test quick. Here the handler is not called by hand: PumpUntil has to let
  // the timer tick arrive by itself.
  grid->SetDragOpeningWaitTime(30);
  DragOver(60, 5);
  EXPECT_EQ(grid->ActiveLevel(), a);
  EXPECT_TRUE(PumpUntil([&] { return grid->ActiveLevel() == b; }));
  EXPECT_EQ(grid->Controller()->DragOpenTimer(), nullptr);
}

TEST_F(GridDragOpenTest, DesignPressOnATabIsTheGrids) {
  EXPECT_TRUE(grid->GetDesignHitTest(60, 5, TShiftState{ssLeft}));
  EXPECT_FALSE(grid->GetDesignHitTest(60, 5, TShiftState{ssRight}));
  EXPECT_FALSE(grid->GetDesignHitTest(60, 100, TShiftState{ssLeft}));
}

TEST_F(GridTest, RenamingTheGridRenamesItsViewsAndLevels) {
  TkxGrid* grid = MakeGrid("Grid1");
  TTestView* view = MakeView(grid, "Grid1TableView1");
  TTestView* kept = MakeView(grid, "OtherView");
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "grid1Level1", view);
  TkxGridLevel* sub = AddLevel(top, "Grid1Level2", nullptr);
  // Only names that start with the old grid name change, and letter case is ignored: grid1Level1
  // becomes AccountsLevel1. The rest of the name is kept, and levels below the top ones are
  // renamed too.
  grid->SetName("Accounts");
  EXPECT_EQ(view->Name(), "AccountsTableView1");
  EXPECT_EQ(kept->Name(), "OtherView");
  EXPECT_EQ(top->Name(), "AccountsLevel1");
  EXPECT_EQ(sub->Name(), "AccountsLevel2");
}

TEST_F(GridTest, ChildrenForStreaming) {
  TkxGrid* grid = MakeGrid();
  TTestView* view = MakeView(grid, "View1");
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Level1", view);
  TkxGridLevel* sub = AddLevel(top, "Level2", nullptr);
  // Without an owner this level is not a child to be streamed with the form, and it must be
  // missing from the list below.
  TkxGridLevel* foreign = grid->RootLevel()->Add(nullptr);  // owned by nobody
  struct TCollector : TObject {
    void Add(TComponent* C) { children.push_back(C); }
    std::vector<TComponent*> children;
  } collector;
  // The grid reports its views first and then its top levels. Level2 is left out here because
  // Level1 reports it itself, so each component turns up once, under its own parent.
  grid->GetChildren(TGetChildProc(&collector, &TCollector::Add), form);
  EXPECT_EQ(collector.children, (std::vector<TComponent*>{view, top}));
  collector.children.clear();
  top->GetChildren(TGetChildProc(&collector, &TCollector::Add), form);
  EXPECT_EQ(collector.children, std::vector<TComponent*>{sub});
  EXPECT_EQ(top->GetParentComponent(), grid);
  EXPECT_EQ(sub->GetParentComponent(), top);
  foreign->Free();
}

TEST_F(GridTest, StreamedParentsPlaceLevels) {
  TkxGrid* grid = MakeGrid();
  // Created the way a streaming reader does it: owner first, parent afterwards. Giving the grid as
  // parent puts the level under the root level, and a level given as parent also hands its grid
  // on.
  auto* top = Create<TkxGridLevel>(form);
  top->SetParentComponent(grid);
  auto* sub = Create<TkxGridLevel>(form);
  sub->SetParentComponent(top);
  EXPECT_EQ(top->Parent(), grid->RootLevel());
  EXPECT_EQ(sub->Parent(), top);
  EXPECT_EQ(sub->Control(), grid);
  EXPECT_EQ(grid->ActiveLevel(), top);
}

TEST_F(GridTest, ViewRepositoryHoldsAndFreesItsViews) {
  auto* repository = Create<TkxGridViewRepository>(form);
  auto* v1 = Create<TTestView>(form);
  auto* v2 = Create<TTestView>(form);
  v1->SetParentComponent(repository);
  v2->SetParentComponent(repository);
  ASSERT_EQ(repository->Count(), 2);
  EXPECT_EQ(v1->Repository(), repository);
  EXPECT_EQ(v1->GetParentComponent(), repository);
  TLiveToken alive1(v1), alive2(v2);
  v1->Free();
  EXPECT_EQ(repository->Count(), 1);
  // The views belong to the form, yet the repository frees those it still holds. The view freed
  // before has already left the list, so it is not freed twice.
  repository->Free();
  EXPECT_FALSE(alive2.Alive());
}

TEST_F(GridTest, FreeingTheGridFreesViewsAndLevels) {
  TkxGrid* grid = MakeGrid();
  TTestView* view = MakeView(grid, "View1");
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Level1", view);
  TkxGridLevel* sub = AddLevel(top, "Level2", nullptr);
  TLiveToken v(view), t(top), s(sub);
  grid->Free();
  EXPECT_FALSE(v.Alive());
  EXPECT_FALSE(t.Alive());
  EXPECT_FALSE(s.Alive());
}

TEST_F(GridTest, FreeingViewsAndLevelsFirstLeavesTheGridClean) {
  TkxGrid* grid = MakeGrid();
  TTestView* view = MakeView(grid, "View1");
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Level1", view);
  // The opposite order to the test above: first the view, then its level, while the grid lives on.
  // Each part must withdraw itself, so that the grid's list, the level's view and the focused view
  // hold no dead pointer.
  view->Free();
  EXPECT_EQ(grid->ViewCount(), 0);
  EXPECT_EQ(top->GridView(), nullptr);
  EXPECT_EQ(grid->FocusedView(), nullptr);
  top->Free();
  EXPECT_EQ(grid->RootLevel()->Count(), 0);
  EXPECT_EQ(grid->ActiveLevel(), nullptr);
}

}  // namespace grid_tests
