// The view base: its handlers and option objects, the change entry points,
// assigning, clones, focus and the layout storage in the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridFixture.h"
#include "kxStorage.h"

namespace {

// Handlers that log their making and freeing by class name.
class TRecHandler : public TkxGridViewHandler {
  KL_CLASS(TRecHandler, TkxGridViewHandler)
 public:
  explicit TRecHandler(TkxCustomGridView* AGridView) : TkxGridViewHandler(AGridView) {}
  // One override serves all the recording handlers: ClassName() yields the class that was really
  // created, so a TRecPainter logs "+TRecPainter" without any code of its own.
  void AfterConstruction() override {
    TkxGridViewHandler::AfterConstruction();
    GridLog().push_back("+" + ClassName());
  }
  // The entry is pushed before the base teardown runs, the mirror image of AfterConstruction, so
  // the log shows when a handler's destruction begins.
  void BeforeDestruction() override {
    GridLog().push_back("-" + ClassName());
    TkxGridViewHandler::BeforeDestruction();
  }
};

// The stamped-out classes differ only in name, and the name is all the log needs to tell the
// handlers apart. The macro is undefined again after the last use.
#define REC_HANDLER(N)                                                   \
  class N : public TRecHandler {                                         \
    KL_CLASS(N, TRecHandler)                                             \
   public:                                                               \
    explicit N(TkxCustomGridView* AGridView) : TRecHandler(AGridView) {} \
  };
REC_HANDLER(TRecController)
REC_HANDLER(TRecPainter)
REC_HANDLER(TRecViewData)
REC_HANDLER(TRecViewInfo)
REC_HANDLER(TRecViewInfoCache)
#undef REC_HANDLER

// A data controller that logs its making, freeing and assigning.
class TRecData : public TkxCustomDataController {
  KL_CLASS(TRecData, TkxCustomDataController)
 public:
  using TkxCustomDataController::TkxCustomDataController;
  // These three overrides supply no items: a null item, the id -1 and an empty display text. The
  // tests only look at the controller's lifetime and its Assign.
  TObject* GetItem(int) override { return nullptr; }
  int GetItemID(TObject*) override { return -1; }
  AnsiString GetItemDisplayName(int) override { return AnsiString(); }
  void AfterConstruction() override {
    TkxCustomDataController::AfterConstruction();
    GridLog().push_back("+TRecData");
  }
  void BeforeDestruction() override {
    GridLog().push_back("-TRecData");
    TkxCustomDataController::BeforeDestruction();
  }
  // Logged before the base copies anything, so the position of the entry in the log marks the
  // start of the data copy.
  void Assign(TPersistent* Source) override {
    GridLog().push_back("data assign");
    TkxCustomDataController::Assign(Source);
  }
};

// A child of the stored layout with one stored property.
class TStoredItem : public TComponent, public IkxStoringObject {
  KL_CLASS(TStoredItem, TComponent)
  KL_INTERFACES(TComponent, IkxStoringObject)
 public:
  explicit TStoredItem(TComponent* AOwner) : TComponent(AOwner) {}
  // The component name becomes the name of the child's entry, which is why the storage tests look
  // for "\\Item1" below the view's own entry.
  void GetObjectName(AnsiString& AName) override { AName = Name(); }
  bool GetProperties(TStrings* AList) override {
    AList->Add("Width");
    return true;
  }
  // AValue is left as it came for any name but "Width", so the caller decides what an unknown
  // property looks like.
  void GetPropertyValue(const AnsiString& AName, Variant& AValue) override {
    if (AName == "Width") AValue = Variant(Width);
  }
  void SetPropertyValue(const AnsiString& AName, const Variant& AValue) override {
    if (AName == "Width") Width = AValue.AsInteger();
  }
  int Width = 0;
};

// A view with every handler, two stored properties (one of them can be null)
// and two stored children; it can raise while storing and be "calculating".
class TFullView : public TTestView {
  KL_CLASS(TFullView, TTestView)
 public:
  explicit TFullView(TComponent* AOwner) : TTestView(AOwner) {}
  // The items are created without an owner, so no component frees them for the view;
  // BeforeDestruction has to. They exist only after the base has been set up.
  void AfterConstruction() override {
    TTestView::AfterConstruction();
    for (const char* name : {"Item1", "Item2"}) {
      auto* item = Create<TStoredItem>(nullptr);
      item->SetName(name);
      items.push_back(item);
    }
  }
  // The base goes first and the items are freed after it, so they are still alive while the base
  // tears down. Clearing the vector leaves no dangling pointers behind.
  void BeforeDestruction() override {
    TTestView::BeforeDestruction();
    for (TStoredItem* item : items) item->Free();
    items.clear();
  }

  // The names added here are the ones the two methods below must recognise. A new stored property
  // needs a line in all three.
  bool GetStoredProperties(TStrings* AList) override {
    AList->Add("Rows");
    AList->Add("Note");
    return true;
  }
  // An empty note leaves AValue unset, and this is how the view offers a null value: the storage
  // then writes no "Note" at all. The raise comes first, so with raiseOnStore set not even "Rows"
  // is handed out.
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override {
    if (raiseOnStore) throw Exception("store refused");
    if (AName == "Rows") AValue = Variant(rows);
    if (AName == "Note" && !note.empty()) AValue = Variant(note);
  }
  // Raising before either field is touched means a refused restore leaves rows and note as they
  // were.
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override {
    if (raiseOnRestore) throw Exception("restore refused");
    if (AName == "Rows") rows = AValue.AsInteger();
    if (AName == "Note") note = VarToStr(AValue);
  }
  // Each child is passed as a name with its object. The list only borrows the items; the view goes
  // on owning them.
  void GetStoredChildren(TStringList* AChildren) override {
    for (TStoredItem* item : items) AChildren->AddObject(item->Name(), item);
  }
  // The lock count is logged at the moment of the call, because by the time RestoreFromRegistry
  // has returned the lock is already released and could no longer be checked.
  void AfterRestoreLayout() override {
    GridLog().push_back("restored, lock " + std::to_string(UpdateLockCount()));
  }
  // Replaces the real layout work with an entry carrying the view's name, so a test with two views
  // can tell which one was laid out.
  void CalculateLayout() override { GridLog().push_back(Name() + ".calc"); }
  // The flag can only widen the answer: set, it forces true; clear, it leaves the decision to the
  // base view.
  bool CanCalculate() override { return calculable || TTestView::CanCalculate(); }
  bool calculable = false;

  int rows = 0;
  std::string note;
  bool raiseOnStore = false;
  bool raiseOnRestore = false;
  bool calculating = false;
  std::vector<TStoredItem*> items;

 protected:
  // The view hands out classes rather than objects, and the base creates one handler from each.
  // Returning the recording classes here is what makes creation and destruction show up in the
  // grid log.
  TkxGridViewHandlerClass GetControllerClass() override { return &TRecController::StaticClass(); }
  TkxGridViewDataControllerClass GetDataControllerClass() override {
    return &TRecData::StaticClass();
  }
  TkxGridViewHandlerClass GetPainterClass() override { return &TRecPainter::StaticClass(); }
  TkxGridViewHandlerClass GetViewDataClass() override { return &TRecViewData::StaticClass(); }
  TkxGridViewHandlerClass GetViewInfoClass() override { return &TRecViewInfo::StaticClass(); }
  TkxGridViewHandlerClass GetViewInfoCacheClass() override {
    return &TRecViewInfoCache::StaticClass();
  }
  bool IsCalculating() override { return calculating; }
  // The only point where a test can submit a change from inside the view's destruction. It happens
  // before the base call, while the handlers still exist, so a "dropped" result is due to the view
  // being destroyed and not to missing handlers.
  void DestroyHandlers() override {
    if (askWhileDestroying) {
      auto* change = Create<TkxGridLayoutChange>(this);
      GridLog().push_back(Changed(change) ? "accepted" : "dropped");
    }
    TTestView::DestroyHandlers();
  }

 public:
  bool askWhileDestroying = false;
};

// A change that logs its run and its freeing.
class TLoggedChange : public TkxCustomGridViewChange {
  KL_CLASS(TLoggedChange, TkxCustomGridViewChange)
 public:
  using TkxCustomGridViewChange::TkxCustomGridViewChange;
  // The destructor entry makes ownership visible: whoever accepts or drops a change must also free
  // it, and the log shows when that happened.
  ~TLoggedChange() override { GridLog().push_back("freed"); }
  // Tells the two paths apart by whether the change has a grid control behind it.
  void ExecuteChange() override { GridLog().push_back(Control() ? "run in grid" : "run alone"); }
};

// Gives each test a fresh grid in addition to what the base fixture sets up, and a way to make
// full views with or without that grid.
class GridViewTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
  }
  // With a grid the view is created through its class reference for that control; without one it
  // is simply owned by the form and has no grid. The cast holds because the class reference used
  // is TFullView's own.
  TFullView* MakeFull(const AnsiString& AName, TkxCustomGrid* AGrid = nullptr) {
    TFullView* view =
        AGrid ? static_cast<TFullView*>(TFullView::StaticClass().CreateForControl(AGrid))
              : Create<TFullView>(form);
    view->SetName(AName);
    return view;
  }
  TkxCustomGrid* grid = nullptr;
};

TEST_F(GridViewTest, HandlersAreMadeAndFreedInTheirOrder) {
  TFullView* view = MakeFull("V1", grid);
  // Taking the log also empties it, so the later check sees only the entries made by freeing the
  // view.
  EXPECT_EQ(TakeGridLog(),
            (std::vector<std::string>{"+TRecController", "+TRecData", "+TRecPainter",
                                      "+TRecViewData", "+TRecViewInfo", "+TRecViewInfoCache"}));
  ASSERT_NE(view->DataController(), nullptr);
  EXPECT_TRUE(view->DataController()->OnUpdateControl);
  EXPECT_EQ(view->Controller()->GridView(), view);
  EXPECT_EQ(view->ViewInfo()->GetControl(), grid);
  EXPECT_EQ(view->Painter()->GetDataController(), view->DataController());
  EXPECT_EQ(view->OptionsCount(), 2);  // selection and view options
  view->Free();
  // Not a plain reversal of the creation order: the data controller, made second, goes first, and
  // the other five then follow in reverse, from the view-info cache back to the controller.
  EXPECT_EQ(TakeGridLog(),
            (std::vector<std::string>{"-TRecData", "-TRecViewInfoCache", "-TRecViewInfo",
                                      "-TRecViewData", "-TRecPainter", "-TRecController"}));
  EXPECT_EQ(grid->ViewCount(), 0);
}

// The base view makes only the view-info cache and the option objects.
TEST_F(GridViewTest, BaseViewMakesItsDefaultObjects) {
  TTestView* view = MakeView(grid, "V1");
  // TTestView names no controller or data controller class, so these two stay null and code
  // working on a base view must allow for that.
  EXPECT_EQ(view->Controller(), nullptr);
  EXPECT_EQ(view->DataController(), nullptr);
  ASSERT_NE(view->ViewInfoCache(), nullptr);
  EXPECT_TRUE(Is<TkxCustomGridViewInfoCache>(view->ViewInfoCache()));
  ASSERT_NE(view->OptionsView(), nullptr);
  EXPECT_EQ(view->OptionsView()->ScrollBars(), ssBoth);
  EXPECT_TRUE(Is<TkxCustomGridViewStyles>(view->Styles()));
  EXPECT_EQ(view->BackgroundBitmaps()->GetBitmap(0), nullptr);  // empty: the default, none
  EXPECT_EQ(view->BackgroundBitmaps()->GetBitmapStyleIndex(1), -1);
  EXPECT_EQ(view->GetParentComponent(), grid);
}

// Changed takes over the change it is given, even when it refuses it. The table covers loading and
// calculating plus a control case with neither; destruction needs its own block below, since it
// can only be tried from within Free.
TEST_F(GridViewTest, ChangesOfALoadingDestroyingOrCalculatingViewAreDropped) {
  struct Case {
    const char* name;
    bool loading, calculating;
  };
  for (const Case& c : {Case{"loading", true, false}, Case{"calculating", false, true},
                        Case{"neither", false, false}}) {
    SCOPED_TRACE(c.name);
    TFullView* view = MakeFull("V1", grid);
    TakeGridLog();
    if (c.loading) view->IncludeState(csLoading);
    view->calculating = c.calculating;
    // The lock keeps an accepted change waiting in the queue. Without it the change could run at
    // once, and the count of 1 and the empty log would not hold.
    grid->BeginUpdate();
    const bool accepted = view->Changed(Create<TLoggedChange>(view));
    EXPECT_EQ(accepted, !c.loading && !c.calculating);
    EXPECT_EQ(grid->QueuedChangeCount(), accepted ? 1 : 0);
    // A refused change is freed within the call, so the caller must not touch it afterwards. An
    // accepted one logs nothing yet, as it is neither run nor freed while queued.
    EXPECT_EQ(TakeGridLog(),
              accepted ? std::vector<std::string>{} : std::vector<std::string>{"freed"});
    grid->CancelUpdate();
    view->ExcludeState(csLoading);
    // Queued changes refer to the view, so they are removed before it is freed. The loading flag
    // is also taken off first, so that each round destroys an ordinary view.
    grid->CancelViewChanges(view);
    view->Free();
    TakeGridLog();
  }
  TFullView* view = MakeFull("V1", grid);
  view->askWhileDestroying = true;
  TakeGridLog();
  view->Free();
  std::vector<std::string> log = TakeGridLog();
  // An assertion rather than an expectation, because log[0] must not be read from an empty vector.
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log[0], "dropped");
}

TEST_F(GridViewTest, AViewWithoutAGridRunsItsChangesAtOnce) {
  TFullView* view = MakeFull("Loose");
  TakeGridLog();
  EXPECT_TRUE(view->Changed(Create<TLoggedChange>(view)));
  // With no grid there is no queue: the change runs inside Changed with a null Control() and is
  // freed before the call returns.
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"run alone", "freed"}));
  // Its size change counts as the view's own only: kept with its master, it
  // relayouts the view and does not reach the master.
  TFullView* master = MakeFull("Master");
  view->SetMasterGridView(master);
  // Both views are made calculable so that the missing "Master.calc" entry means the change did
  // not reach the master, and not merely that the master could not calculate.
  view->calculable = master->calculable = true;
  TakeGridLog();
  EXPECT_TRUE(view->SizeChanged(false, true));
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"Loose.calc"});
  view->SetMasterGridView(nullptr);
}

TEST_F(GridViewTest, ViewChangesQueueOnTheGrid) {
  TFullView* view = MakeFull("V1", grid);
  grid->BeginUpdate();
  // Empty rectangles are refused before anything is queued. TRect(5, 5, 5, 20) is 15 high, but its
  // left and right edges are both 5, so its width is 0.
  EXPECT_FALSE(view->ViewChangedRect(TRect()));
  EXPECT_FALSE(view->ViewChangedRect(TRect(5, 5, 5, 20)));
  EXPECT_EQ(grid->QueuedChangeCount(), 0);
  EXPECT_TRUE(view->ViewChangedRect(TRect(0, 0, 10, 10)));
  EXPECT_TRUE(view->ViewChanged());
  // The changes are queued separately, not merged: the 10 by 10 rectangle and the whole-view
  // change make 2, and the size change then makes 3.
  EXPECT_EQ(grid->QueuedChangeCount(), 2);
  EXPECT_TRUE(view->SizeChanged(true));
  EXPECT_EQ(grid->QueuedChangeCount(), 3);
  grid->CancelUpdate();
  grid->CancelViewChanges(view);
}

TEST_F(GridViewTest, UpdateLocksTheGridAndIsReleasedByEnd) {
  TFullView* view = MakeFull("V1", grid);
  view->BeginUpdate();
  // The view's BeginUpdate locks the grid as well as the view, so the layout change below waits in
  // the queue. EndUpdate must bring both counts back to 0 and leave the queue empty.
  EXPECT_EQ(grid->ChangesLockCount(), 1);
  EXPECT_TRUE(view->LayoutChanged());
  EXPECT_EQ(grid->QueuedChangeCount(), 1);
  TakeGridLog();
  view->EndUpdate();
  EXPECT_EQ(grid->ChangesLockCount(), 0);
  EXPECT_EQ(grid->QueuedChangeCount(), 0);
  EXPECT_EQ(view->UpdateLockCount(), 0);
}

TEST_F(GridViewTest, SetFocusedOnTheFocusedViewDoesNothing) {
  TTestView* view = MakeView(grid, "V1");
  AddLevel(grid->RootLevel(), "L1", view);
  view->SetFocused(true);
  ASSERT_TRUE(view->IsFocused());
  // Discards what the first SetFocused logged, so the empty log below speaks for the second call
  // alone.
  TakeGridLog();
  view->SetFocused(true);
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{});
}

// Clearing the focused view while the active level has a view focuses the
// nearest live master of the old view, else the first top-level view.
TEST_F(GridViewTest, ClearingTheFocusedViewFocusesItsMasterOrTheFirstTopView) {
  TTestView* top1 = MakeView(grid, "Top1");
  TTestView* top2 = MakeView(grid, "Top2");
  TTestView* detail = MakeView(grid, "Detail");
  TkxGridLevel* l1 = AddLevel(grid->RootLevel(), "L1", top1);
  AddLevel(grid->RootLevel(), "L2", top2);
  AddLevel(l1, "L11", detail);
  grid->SetActiveLevel(l1);
  // The master link decides where focus goes when the detail view loses it; here it points to the
  // view of the active level l1.
  detail->SetMasterGridView(top1);

  grid->SetFocusedView(detail);
  ASSERT_EQ(grid->FocusedView(), detail);
  grid->SetFocusedView(nullptr);
  EXPECT_EQ(grid->FocusedView(), top1);

  // Items(1) is L2. The fallback is still top1 and not the active level's own top2, so it goes by
  // position among the top-level views.
  grid->SetActiveLevel(grid->RootLevel()->Items(1));
  grid->SetFocusedView(top2);
  ASSERT_EQ(grid->FocusedView(), top2);
  grid->SetFocusedView(nullptr);
  EXPECT_EQ(grid->FocusedView(), top1);  // no master: the first top-level view
}

TEST_F(GridViewTest, DestroyingACloneRemovesItFromItsPattern) {
  TTestView* pattern = MakeView(grid, "P");
  TTestView* c1 = MakeView(grid, "C1");
  TTestView* c2 = MakeView(grid, "C2");
  pattern->AddClone(c1);
  pattern->AddClone(c2);
  EXPECT_EQ(c1->GetPatternGridView(), pattern);
  // A view without a pattern answers itself here, whereas PatternGridView() is null in that case,
  // as the last check of this test shows for c2.
  EXPECT_EQ(pattern->GetPatternGridView(), pattern);
  c1->Free();
  // The list closes up after c1 is gone, so c2 moves from index 1 to 0. Asserted first because the
  // next line reads Clones(0).
  ASSERT_EQ(pattern->CloneCount(), 1);
  EXPECT_EQ(pattern->Clones(0), c2);
  pattern->Free();
  // The link is cleared from both ends: freeing a clone shortens the pattern's list, and freeing
  // the pattern resets the back pointer of the clones left.
  EXPECT_EQ(c2->PatternGridView(), nullptr);
}

TEST_F(GridViewTest, ListenersAreClearedWhenTheViewGoes) {
  TTestView* view = MakeView(grid, "V1");
  TkxCustomGridView* a = view;
  TkxCustomGridView* b = view;
  TkxCustomGridView* c = view;
  // A listener is the address of a pointer variable, and the view writes null through it when it
  // is destroyed. The variable must therefore live until it is removed or the view is gone.
  view->AddListener(&a);
  view->AddListener(&b);
  view->AddListener(&c);
  view->RemoveListener(&b);
  view->Free();
  EXPECT_EQ(a, nullptr);
  // Removed from the middle of the list, b is no longer written to and keeps the old address. It
  // can only be compared here, since the object behind it has been destroyed.
  EXPECT_EQ(b, view);
  EXPECT_EQ(c, nullptr);
}

TEST_F(GridViewTest, AssignCopiesDataAroundTheLayoutAndTheSettings) {
  // Empty methods whose signatures match the event types. They are never called; the test only
  // asks whether each event is set after the copy.
  struct Handlers : TObject {
    void Notify(TObject*) {}
    void Drag(TObject*, TObject*, int, int) {}
    void Over(TObject*, TObject*, int, int, TDragState, bool&) {}
    void Key(TObject*, WORD&, TShiftState) {}
    void Press(TObject*, char&) {}
    void Mouse(TObject*, TMouseButton, TShiftState, int, int) {}
    void Move(TObject*, TShiftState, int, int) {}
    void Wheel(TObject*, TShiftState, int, TPoint, bool&) {}
    void WheelUpDown(TObject*, TShiftState, TPoint, bool&) {}
    void Start(TObject*, TDragObject*&) {}
  } h;
  TFullView* source = MakeFull("Source", grid);
  TFullView* dest = MakeFull("Dest", grid);
  source->SetDragMode(dmAutomatic);
  // The default is ssBoth, so finding ssVertical in the destination proves a copy.
  source->OptionsView()->SetScrollBars(ssVertical);
  source->BackgroundBitmaps()->Background()->SetSize(4, 3);
  source->OnDblClick = TNotifyEvent(&h, &Handlers::Notify);
  source->OnDragDrop = TDragDropEvent(&h, &Handlers::Drag);
  source->OnDragOver = TDragOverEvent(&h, &Handlers::Over);
  source->OnEndDrag = TEndDragEvent(&h, &Handlers::Drag);
  source->OnKeyDown = TKeyEvent(&h, &Handlers::Key);
  source->OnKeyPress = TKeyPressEvent(&h, &Handlers::Press);
  source->OnKeyUp = TKeyEvent(&h, &Handlers::Key);
  source->OnMouseDown = TMouseEvent(&h, &Handlers::Mouse);
  source->OnMouseMove = TMouseMoveEvent(&h, &Handlers::Move);
  source->OnMouseUp = TMouseEvent(&h, &Handlers::Mouse);
  source->OnMouseWheel = TMouseWheelEvent(&h, &Handlers::Wheel);
  source->OnMouseWheelDown = TMouseWheelUpDownEvent(&h, &Handlers::WheelUpDown);
  source->OnMouseWheelUp = TMouseWheelUpDownEvent(&h, &Handlers::WheelUpDown);
  source->OnStartDrag = TStartDragEvent(&h, &Handlers::Start);
  TakeGridLog();

  dest->Assign(source);
  std::vector<std::string> log = TakeGridLog();
  // The data controller is assigned twice during one view assign, and the first pass comes before
  // anything else that is logged. Changing either the number or the position alters what this test
  // protects.
  EXPECT_EQ(std::count(log.begin(), log.end(), "data assign"), 2);
  EXPECT_EQ(log.front(), "data assign");
  EXPECT_EQ(dest->DragMode(), dmAutomatic);
  EXPECT_EQ(dest->OptionsView()->ScrollBars(), ssVertical);
  EXPECT_EQ(dest->BackgroundBitmaps()->Background()->Width(), 4);
  const bool events[] = {
      bool(dest->OnDblClick),     bool(dest->OnDragDrop),   bool(dest->OnDragOver),
      bool(dest->OnEndDrag),      bool(dest->OnKeyDown),    bool(dest->OnKeyPress),
      bool(dest->OnKeyUp),        bool(dest->OnMouseDown),  bool(dest->OnMouseMove),
      bool(dest->OnMouseUp),      bool(dest->OnMouseWheel), bool(dest->OnMouseWheelDown),
      bool(dest->OnMouseWheelUp), bool(dest->OnStartDrag)};
  // The index in the message is the position in the array above, so "event 3" means OnEndDrag.
  for (size_t i = 0; i < std::size(events); ++i) EXPECT_TRUE(events[i]) << "event " << i;
  EXPECT_EQ(grid->ChangesLockCount(), 0);

  // The flag is checked on both sides of AssignPattern, to show that it does not stay set once the
  // call is over.
  EXPECT_FALSE(dest->IsAssigningPattern());
  dest->AssignPattern(source);
  EXPECT_FALSE(dest->IsAssigningPattern());
}

// ---------------------------------------------------------------------------
// Layout storage under a key of this test program only

class GridViewStorageTest : public GridViewTest {
 protected:
  void SetUp() override {
    GridViewTest::SetUp();
    // The process id keeps test programs running at the same time away from each other's entries.
    Key = "Software\\KeyloomTests\\GridViews-" + std::to_string(GetCurrentProcessId());
    // Removes anything left under the same key by a run that never reached TearDown. The result is
    // ignored, as a missing key is the normal case.
    RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str());
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str());
    GridViewTest::TearDown();
  }
  // sub is appended to Key as it stands, so it must start with a backslash. Without a value name
  // only the key is looked for; with one, the null buffers ask merely whether the value exists,
  // not what it holds.
  bool Exists(const std::string& sub, const char* value = nullptr) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (Key + sub).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
      return false;
    bool r = !value || RegQueryValueExA(k, value, nullptr, nullptr, nullptr, nullptr) == 0;
    RegCloseKey(k);
    return r;
  }
  std::string Key;
};

TEST_F(GridViewStorageTest, TheEntryIsOwnerDotViewOrTheGivenName) {
  TFullView* view = MakeFull("TableView", grid);
  view->rows = 7;
  view->StoreToRegistry(Key.c_str());
  EXPECT_TRUE(Exists("\\GridTestForm.TableView", "Rows"));
  EXPECT_FALSE(Exists("\\GridTestForm.TableView", "Note"));  // a null value is not written
  EXPECT_TRUE(Exists("\\GridTestForm.TableView\\Item1", "Width"));
  EXPECT_TRUE(Exists("\\GridTestForm.TableView\\Item2", "Width"));
  EXPECT_FALSE(view->IsStorageNamed());

  // A given name replaces the "owner.view" entry completely: the children move below "\\Main" too,
  // and the view remembers the name and reports it as its stored object name.
  view->StoreToRegistry(Key.c_str(), true, {}, "Main");
  EXPECT_TRUE(Exists("\\Main", "Rows"));
  EXPECT_TRUE(Exists("\\Main\\Item1", "Width"));
  EXPECT_EQ(view->StorageName(), "Main");
  AnsiString name;
  view->GetStoredObjectName(name);
  EXPECT_EQ(name, "Main");
}

TEST_F(GridViewStorageTest, StoreAndRestoreRoundTrip) {
  TFullView* view = MakeFull("TableView", grid);
  view->rows = 12;
  view->note = "wide";
  view->items[0]->Width = 40;
  view->items[1]->Width = 90;
  TkxGridViewStorageOptions options;
  options.Include(gsoUseSummary);
  view->StoreToRegistry(Key.c_str(), false, options);
  EXPECT_TRUE(view->StorageOptions().Contains(gsoUseSummary));

  // Everything is reset first, so the values found after the restore can only have come from the
  // registry.
  view->rows = 0;
  view->note.clear();
  view->items[0]->Width = 0;
  view->items[1]->Width = 0;
  TakeGridLog();
  view->RestoreFromRegistry(Key.c_str(), true, false);
  EXPECT_EQ(view->rows, 12);
  EXPECT_EQ(view->note, "wide");
  EXPECT_EQ(view->items[0]->Width, 40);
  EXPECT_EQ(view->items[1]->Width, 90);
  // The options belong to the latest call. This restore passes none, so the gsoUseSummary kept
  // from the store is gone again.
  EXPECT_FALSE(view->StorageOptions().Contains(gsoUseSummary));
  // The layout is restored inside the view's update bracket.
  std::vector<std::string> log = TakeGridLog();
  // Searched for rather than compared with the whole log, which may hold other entries. A lock of
  // 1 here and 0 below shows that the bracket was open during the restore and closed after it.
  EXPECT_NE(std::find(log.begin(), log.end(), "restored, lock 1"), log.end());
  EXPECT_EQ(view->UpdateLockCount(), 0);
  EXPECT_EQ(grid->ChangesLockCount(), 0);
}

TEST_F(GridViewStorageTest, ARaisingStorageReleasesTheLockAndPassesTheError) {
  TFullView* view = MakeFull("TableView", grid);
  // Writes an entry first, so that the restore has values to hand over and gets as far as the
  // raising setter.
  view->StoreToRegistry(Key.c_str());
  view->raiseOnRestore = true;
  EXPECT_THROW(view->RestoreFromRegistry(Key.c_str(), true, false), Exception);
  EXPECT_EQ(view->UpdateLockCount(), 0);
  EXPECT_EQ(grid->ChangesLockCount(), 0);

  // The same demand for storing: the exception from the value getter must reach the caller, with
  // the view's and the grid's locks both back at 0.
  view->raiseOnStore = true;
  EXPECT_THROW(view->StoreToRegistry(Key.c_str()), Exception);
  EXPECT_EQ(view->UpdateLockCount(), 0);
  EXPECT_EQ(grid->ChangesLockCount(), 0);
}

}  // namespace

namespace {

// Styles from another module link that module; the view's own module is not listed.
TEST_F(GridViewTest, StylesOfOtherModulesAreLinked) {
  // This component plays the other module. What gets collected is the owner of the style, not the
  // style itself, so the list is searched for other.
  TComponent* other = Create<TComponent>(nullptr);
  TkxStyle* foreign = Create<TkxStyle>(other);
  TkxStyle* local = Create<TkxStyle>(form);
  TTestView* view = MakeView(grid, "V1");
  view->Styles()->SetValue(TkxCustomGridViewStyles::Background, foreign);
  TList* list = Create<TList>();
  view->CollectLinkedComponents(list);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_GE(list->IndexOf(other), 0);
  view->Styles()->SetValue(TkxCustomGridViewStyles::Background, local);
  // The list is reused, so the entry of the first pass has to go before the count of 0 can mean
  // anything.
  list->Clear();
  view->CollectLinkedComponents(list);
  EXPECT_EQ(list->Count(), 0);
  list->Free();
  view->Styles()->SetValue(TkxCustomGridViewStyles::Background, nullptr);
  // Frees foreign along with its owner. By now the view no longer uses that style, since local
  // replaced it above.
  other->Free();
}

}  // namespace
