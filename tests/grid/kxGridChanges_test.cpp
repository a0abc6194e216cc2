// The grid's change queue: what runs, in which order, what is dropped, and
// that every change handed over is freed exactly once.
#include <gtest/gtest.h>

#include "GridFixture.h"

namespace grid_change_tests {

// Returns a reference so that a test can start over with Frees() = 0; the count is shared by the
// recording classes.
int& Frees() {
  static int frees = 0;
  return frees;
}

// Changes that record their run under a tag and count their frees; the
// queue's rules are those of the classes they derive from.
#define KL_RECORDING_CHANGE(Name, Base)                                  \
  class Name : public Base {                                             \
    KL_CLASS(Name, Base)                                                 \
   public:                                                               \
    template <class... Args>                                             \
    Name(const char* ATag, Args... AArgs) : Base(AArgs...), tag(ATag) {} \
    ~Name() override { ++Frees(); }                                      \
    void ExecuteChange() override {                                      \
      GridLog().push_back(tag);                                          \
      if (raise) throw Exception(std::string("raised by ") + tag);       \
    }                                                                    \
    const char* tag;                                                     \
    bool raise = false;                                                  \
  };

// The macro's constructor keeps the tag and hands the other arguments to the base: ("s1", view,
// false, true) stores "s1" and passes on the rest. ExecuteChange is replaced, so a run leaves a
// log entry instead of the inherited effect, and a raising change logs its tag before it throws.
// The tag is a bare pointer and must outlive the change.
KL_RECORDING_CHANGE(TRecLayout, TkxGridLayoutChange)
KL_RECORDING_CHANGE(TRecSize, TkxGridSizeChange)
KL_RECORDING_CHANGE(TRecRepaint, TkxGridViewChange)
KL_RECORDING_CHANGE(TRecData, TkxGridDataChange)
KL_RECORDING_CHANGE(TRecFocus, TkxGridControlFocusChange)

// A data change that waits in the queue like the others, to show what a
// later data change does to a queued size change.
class TRecQueuedData : public TRecData {
  KL_CLASS(TRecQueuedData, TRecData)
 public:
  using TRecData::TRecData;
  // With the inherited answer the change would run at once even under a lock and never meet the
  // queued size change.
  bool CanBeQueued() override { return true; }
};

class GridChangeTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
    master = MakeView(grid, "Master");
    detail = MakeView(grid, "Detail");
    other = MakeView(grid, "Other");
    // detail sits on a level below master's, which makes master its master view; other stands
    // beside them under the root, tied to neither.
    TkxGridLevel* top = AddLevel(grid->RootLevel(), "Grid1Level1", master);
    AddLevel(top, "Grid1Level2", detail);
    AddLevel(grid->RootLevel(), "Grid1Level3", other);
    // Nothing the set-up queued or ran counts.
    TakeGridLog();
    Frees() = 0;
  }

 public:  // the table's makers reach the views
  TkxGrid* grid = nullptr;
  TTestView* master = nullptr;
  TTestView* detail = nullptr;
  TTestView* other = nullptr;
};

// Two ways of dropping show in the cases. A later change that repeats a waiting one is dropped
// itself, so of two equal size changes s1 runs. A later change that covers a waiting one drops
// that instead and keeps its own place, so l1, r, l2 run as r, l2. Changes that do neither run in
// the order they were added.
TEST_F(GridChangeTest, QueueTable) {
  ASSERT_EQ(detail->MasterGridView(), master);
  using Make = std::function<TkxCustomGridChange*(GridChangeTest*)>;
  struct Case {
    const char* what;
    // Makers rather than ready changes: a change is made just before it goes to the grid, which
    // frees it, and after the free count is reset.
    std::vector<Make> changes;
    std::vector<std::string> ran;
  } cases[] = {
      {"size changes with the same UpdateGridViewOnly run once",
       {[](auto* t) { return Create<TRecSize>("s1", t->master, false, false); },
        [](auto* t) { return Create<TRecSize>("s2", t->master, false, true); }},
       {"s1"}},
      {"size changes differing in UpdateGridViewOnly both run",
       {[](auto* t) { return Create<TRecSize>("s1", t->master, false, false); },
        [](auto* t) { return Create<TRecSize>("s2", t->master, true, false); }},
       {"s1", "s2"}},
      {"size changes of two views both run",
       {[](auto* t) { return Create<TRecSize>("s1", t->master, false, false); },
        [](auto* t) { return Create<TRecSize>("s2", t->other, false, false); }},
       {"s1", "s2"}},
      {"repaints of one view both run",
       {[](auto* t) { return Create<TRecRepaint>("r1", t->master, TRect()); },
        [](auto* t) { return Create<TRecRepaint>("r2", t->master, TRect()); }},
       {"r1", "r2"}},
      {"detail layout covered by the master's",
       {[](auto* t) { return Create<TRecLayout>("l1", t->detail); },
        [](auto* t) { return Create<TRecLayout>("l2", t->master); }},
       {"l2"}},
      {"detail layout covered by the whole grid's",
       {[](auto* t) { return Create<TRecLayout>("l1", t->detail); },
        [](auto*) { return Create<TRecLayout>("l2", nullptr); }},
       {"l2"}},
      {"a master's layout is not covered by its detail's",
       {[](auto* t) { return Create<TRecLayout>("l1", t->master); },
        [](auto* t) { return Create<TRecLayout>("l2", t->detail); }},
       {"l1", "l2"}},
      {"another view's layout is not covered",
       {[](auto* t) { return Create<TRecLayout>("l1", t->other); },
        [](auto* t) { return Create<TRecLayout>("l2", t->master); }},
       {"l1", "l2"}},
      {"detail layout covered by the master's size change",
       {[](auto* t) { return Create<TRecLayout>("l1", t->detail); },
        [](auto* t) { return Create<TRecSize>("s2", t->master, false, false); }},
       {"s2"}},
      {"the wider change runs at its later place",
       {[](auto* t) { return Create<TRecLayout>("l1", t->detail); },
        [](auto* t) { return Create<TRecRepaint>("r", t->detail, TRect()); },
        [](auto* t) { return Create<TRecLayout>("l2", t->master); }},
       {"r", "l2"}},
      {"a duplicate keeps the first one's place",
       {[](auto* t) { return Create<TRecLayout>("l1", t->other); },
        [](auto* t) { return Create<TRecRepaint>("r", t->other, TRect()); },
        [](auto* t) { return Create<TRecLayout>("l2", t->other); }},
       {"l1", "r"}},
      {"a size change drops before a data change of its view",
       {[](auto* t) { return Create<TRecSize>("s1", t->master, false, false); },
        [](auto* t) { return Create<TRecQueuedData>("d", t->master); }},
       {"d"}},
      {"but not before one of another view",
       {[](auto* t) { return Create<TRecSize>("s1", t->master, false, false); },
        [](auto* t) { return Create<TRecQueuedData>("d", t->other); }},
       {"s1", "d"}},
      {"focus changes of one view merge",
       {[](auto* t) { return Create<TRecFocus>("f1", t->master); },
        [](auto* t) { return Create<TRecFocus>("f2", t->master); }},
       {"f1"}},
  };
  for (const Case& c : cases) {
    Frees() = 0;
    grid->BeginUpdate();
    for (const Make& make : c.changes) grid->AddChange(make(this));
    EXPECT_TRUE(TakeGridLog().empty()) << c.what;
    // Dropping waits for the end of the update: the queue still holds both s1 and s2 here, even
    // where s1 alone will run.
    EXPECT_EQ(grid->QueuedChangeCount(), static_cast<int>(c.changes.size())) << c.what;
    grid->EndUpdate();
    EXPECT_EQ(TakeGridLog(), c.ran) << c.what;
    // Dropped changes are freed as well, so l1 and l2 give two frees for one run.
    EXPECT_EQ(Frees(), static_cast<int>(c.changes.size())) << c.what;
    EXPECT_EQ(grid->QueuedChangeCount(), 0) << c.what;
  }
}

TEST_F(GridChangeTest, UnqueueableChangeRunsAtOnceWhileLocked) {
  grid->BeginUpdate();
  grid->AddChange(Create<TRecSize>("s1", master, false, false));
  // A data change cannot be queued, so it overtakes s1, which was added before it.
  grid->AddChange(Create<TRecData>("d", master));
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"d"});
  EXPECT_EQ(Frees(), 1);
  grid->EndUpdate();
  // The data change never waited, so the size change was not dropped.
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"s1"});
  EXPECT_EQ(Frees(), 2);
}

TEST_F(GridChangeTest, OnlyTheOutermostEndRuns) {
  grid->BeginUpdate();
  grid->BeginUpdate();
  grid->AddChange(Create<TRecLayout>("l", master));
  // Takes the lock count from 2 to 1, so the change keeps waiting.
  grid->EndUpdate();
  EXPECT_TRUE(TakeGridLog().empty());
  EXPECT_TRUE(grid->IsChangesLocked());
  grid->EndUpdate();
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"l"});
  EXPECT_FALSE(grid->IsChangesLocked());
}

TEST_F(GridChangeTest, UnmatchedEndAndCancelChangeNothing) {
  grid->EndUpdate();
  grid->CancelUpdate();
  // The count stops at 0 instead of going to -1, from where the next BeginUpdate would merely
  // bring it back to 0.
  EXPECT_EQ(grid->ChangesLockCount(), 0);
  // Not locked: a change runs at once and is freed.
  grid->AddChange(Create<TRecLayout>("l", master));
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"l"});
  EXPECT_EQ(Frees(), 1);
  EXPECT_EQ(grid->QueuedChangeCount(), 0);
}

TEST_F(GridChangeTest, CancelAtTheLastLockFreesTheQueueUnrun) {
  grid->BeginUpdate();
  grid->BeginUpdate();
  grid->AddChange(Create<TRecLayout>("l", master));
  grid->AddChange(Create<TRecRepaint>("r", master, TRect()));
  // An inner cancel just lowers the lock count; the outer update is still open, so the queue
  // stays.
  grid->CancelUpdate();
  EXPECT_EQ(grid->QueuedChangeCount(), 2);
  EXPECT_EQ(Frees(), 0);
  grid->CancelUpdate();
  EXPECT_EQ(grid->QueuedChangeCount(), 0);
  EXPECT_EQ(Frees(), 2);
  // One end too many for the two begins: it finds neither a lock nor a queue.
  grid->EndUpdate();
  EXPECT_TRUE(TakeGridLog().empty());
}

// The raising change reaches EndUpdate's caller; the changes after it are
// freed without running, so nothing leaks and nothing stays queued.
TEST_F(GridChangeTest, RaisingChangeStopsTheRestAndFreesIt) {
  grid->BeginUpdate();
  grid->AddChange(Create<TRecLayout>("a", master));
  // Held in a variable to set raise before the hand-over; afterwards the grid frees the change, so
  // the pointer must not be used again.
  auto* raising = Create<TRecRepaint>("b", master, TRect());
  raising->raise = true;
  grid->AddChange(raising);
  grid->AddChange(Create<TRecLayout>("c", other));
  grid->AddChange(Create<TRecRepaint>("d", other, TRect()));
  try {
    grid->EndUpdate();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "raised by b");
  }
  // b is listed because it logs before it throws; c and d wait behind it.
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Frees(), 4);
  EXPECT_EQ(grid->QueuedChangeCount(), 0);
  // The lock is gone although EndUpdate was left by an exception; otherwise e below would be
  // queued instead of running at once.
  EXPECT_FALSE(grid->IsChangesLocked());
  // The queue works on afterwards.
  grid->AddChange(Create<TRecLayout>("e", master));
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"e"});
}

TEST_F(GridChangeTest, RaisingChangeRunAtOnceIsFreed) {
  auto* raising = Create<TRecLayout>("x", master);
  raising->raise = true;
  // Without a lock the change runs inside AddChange, and its exception comes out there. The grid
  // still frees it, so the caller must not.
  EXPECT_THROW(grid->AddChange(raising), Exception);
  EXPECT_EQ(Frees(), 1);
}

// A detached view's queued changes go; a view without a grid runs its own.
TEST_F(GridChangeTest, ViewChangesFollowTheView) {
  grid->BeginUpdate();
  grid->AddChange(Create<TRecLayout>("m", master));
  grid->AddChange(Create<TRecLayout>("o1", other));
  grid->AddChange(Create<TRecRepaint>("o2", other, TRect()));
  // Frees the layout and the repaint of other at once, with the lock still held; m stays queued.
  grid->CancelViewChanges(other);
  EXPECT_EQ(grid->QueuedChangeCount(), 1);
  EXPECT_EQ(Frees(), 2);
  grid->EndUpdate();
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"m"});

  // This view is not put on a level of the grid, so there is no queue to take its change: Changed
  // runs it at once, and it is freed there.
  TTestView* loose = Create<TTestView>(form);
  auto* change = Create<TRecLayout>("loose", loose);
  loose->Changed(change);
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"loose"});
  // Two cancelled, then m, then loose make four.
  EXPECT_EQ(Frees(), 4);
}

// The grid's own size change with no active view relayouts the grid, and the
// layout change ends in OnLayoutChanged.
TEST_F(GridChangeTest, GridSizeChangeEndsInLayoutChanged) {
  // Notes the view that comes with the event; null means the whole grid and is noted as "grid".
  struct TListener : TObject {
    void Changed(TkxCustomGrid*, TkxCustomGridView* AView) {
      views.push_back(AView ? AView->Name() : "grid");
    }
    std::vector<std::string> views;
  } listener;
  grid->OnLayoutChanged = TkxGridLayoutChangedEvent(&listener, &TListener::Changed);
  grid->SetActiveLevel(grid->RootLevel()->Items(1));
  listener.views.clear();
  grid->RootLevel()->Items(1)->SetGridView(nullptr);  // the active level loses its view
  // Taking the view away can itself cause a layout event, so what was noted up to here is dropped.
  listener.views.clear();
  grid->BeginUpdate();
  grid->SizeChanged();
  // Repeats the waiting size change, so the two end in a single event.
  grid->SizeChanged();
  grid->EndUpdate();
  EXPECT_EQ(listener.views, std::vector<std::string>{"grid"});
  // The listener lives on this test's stack and the grid outlives it, so the event must be
  // unhooked first.
  grid->OnLayoutChanged = {};
}

// A grid freed with changes waiting frees them without running any.
TEST_F(GridChangeTest, FreeingTheGridDropsItsQueue) {
  grid->BeginUpdate();
  grid->AddChange(Create<TRecLayout>("l", master));
  grid->AddChange(Create<TRecRepaint>("r", other, TRect()));
  // The update is still open here, with neither EndUpdate nor CancelUpdate called.
  grid->Free();
  grid = nullptr;
  // (The views' own farewells may be logged; no change ran.)
  for (const std::string& entry : TakeGridLog()) EXPECT_TRUE(entry != "l" && entry != "r") << entry;
  EXPECT_EQ(Frees(), 2);
}

// The grid's recorded focus reaches the focused view through a queued change.
TEST_F(GridChangeTest, GridFocusReachesTheFocusedView) {
  // The log entries expected below carry the name of the focused view, so it has to be master.
  ASSERT_EQ(grid->FocusedView(), master);
  grid->BeginUpdate();
  grid->SetFocused(true);
  grid->SetFocused(true);  // unchanged: nothing more
  // The grid's own flag changes at once; the view hears of it when the lock ends.
  EXPECT_TRUE(grid->IsGridFocused());
  // Since dropping waits for the end of the update, a count of 1 shows that the second call queued
  // nothing.
  EXPECT_EQ(grid->QueuedChangeCount(), 1);
  grid->EndUpdate();
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"Master.controlFocus"});
  // No lock is left, so the change runs inside this call. Gaining and losing the focus log the
  // same entry.
  grid->SetFocused(false);
  EXPECT_FALSE(grid->IsGridFocused());
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"Master.controlFocus"});
}

}  // namespace grid_change_tests
