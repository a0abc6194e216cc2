// The table views' hit tests, drag opening, the records view info that
// reuses the record view infos a scroll keeps, the record height cache, the
// controller's top record index, scrolling directions and multi-selection
// rules, and the table item's own state (width, caption, effective editor
// properties, focus, stored values). The rows are test classes: each record
// is 20 pixels high and the records stack from the top of the view.
#include <gtest/gtest.h>

#include <algorithm>

#include "GridDataCells.h"
#include "GridFixture.h"
#include "kxEditRepository.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableHitTest.h"
#include "kxNavigator.h"
#include "kxScrollBar.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_layout_tests {

// The unit behind the literal coordinates in the tests. With five rows in 100 pixels, y 5 falls in
// row 0, y 45 in row 2, y 65 in row 3 and y 85 in row 4.
constexpr int kRowHeight = 20;

// The count lives in a function-local static and is not reset between tests, so a test has to
// compare it with a value it read beforehand, not with an absolute number.
int& HeightCalculations() {
  static int count = 0;
  return count;
}

// Row view info with a constant height, which makes every position in the tests predictable. It
// also carries a set of data cells that has to follow the row through layout and scrolling.
class TRowViewInfo : public TkxCustomGridRecordViewInfo {
  KL_CLASS(TRowViewInfo, TkxCustomGridRecordViewInfo)
 public:
  using TkxCustomGridRecordViewInfo::TkxCustomGridRecordViewInfo;
  // Counts each real measurement. A height answered from the cache does not come through here,
  // which is how the cache test tells the two apart.
  int CalculateHeight() override {
    ++HeightCalculations();
    return kRowHeight;
  }
  int CalculateWidth() override { return RecordsViewInfo()->Bounds.Width(); }
  // The sensitive area is the button itself, with no margin, so a point beside the 9 pixel button
  // already hits the record body.
  void GetExpandButtonAreaBounds(TRect& R) override { R = ExpandButtonBounds; }
  // The cells are built from this view info, so the base class has to lay out the row first. In
  // the other order they would be built on the bounds of the previous layout.
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override {
    TkxCustomGridRecordViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
    cells.Build(this);
  }
  // A scroll moves a kept row without calculating it again. The cells hold their own positions and
  // need the same shift, or they would stay where the row was before the scroll.
  void Offset(int DX, int DY) override {
    TkxCustomGridRecordViewInfo::Offset(DX, DY);
    cells.Offset(DX, DY);
  }
  TGridDataCells cells;
};

// A record that can always be expanded and has cells. Its expanded state is a plain flag, and each
// change goes to the grid log, so tests can check both the result and whether the call was
// recursive.
class TRow : public TkxCustomGridRecord {
  KL_CLASS(TRow, TkxCustomGridRecord)
 public:
  using TkxCustomGridRecord::TkxCustomGridRecord;
  void DoCollapse(bool ARecurse) override {
    expanded = false;
    GridLog().push_back(ARecurse ? "collapse recurse" : "collapse");
  }
  void DoExpand(bool ARecurse) override {
    expanded = true;
    GridLog().push_back(ARecurse ? "expand recurse" : "expand");
  }
  bool GetExpandable() override { return true; }
  bool GetExpanded() override { return expanded; }
  bool GetHasCells() override { return true; }
  TClass GetViewInfoClass() override { return &TRowViewInfo::StaticClass(); }
  bool expanded = false;
};

// Uses TRow for data rows and for the new item record alike. The new item record exists only on
// request, through the flag below.
class TRowsViewData : public TkxCustomGridTableViewData {
  KL_CLASS(TRowsViewData, TkxCustomGridTableViewData)
 public:
  using TkxCustomGridTableViewData::TkxCustomGridTableViewData;
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo&) override {
    return &TRow::StaticClass();
  }
  TkxCustomGridRecordClass GetNewItemRecordClass() override { return &TRow::StaticClass(); }
  bool HasNewItemRecord() override { return hasNewItemRecord; }
  // Set it before calling CheckNewItemRecord, which is when the view data brings its new item
  // record in line with the answer of HasNewItemRecord.
  bool hasNewItemRecord = false;
};

// Rows of kRowHeight from the top of the records area, as many as fit.
class TRowsViewInfo : public TkxCustomGridRecordsViewInfo {
  KL_CLASS(TRowsViewInfo, TkxCustomGridRecordsViewInfo)
 public:
  using TkxCustomGridRecordsViewInfo::TkxCustomGridRecordsViewInfo;
  // Runs for a full layout and after a scroll. It trims the item list to the positions that fit,
  // then lays out the view infos not yet calculated and leaves the others where they are.
  void Calculate() override {
    TkxCustomGridRecordsViewInfo::Calculate();
    // Rounds up so that a row cut off at the bottom still gets a view info. A height of 110 gives
    // (110 + 19) / 20 = 6 positions, while VisibleCount below becomes 110 / 20 = 5. At 100 both
    // are 5.
    int fit = static_cast<int>((Bounds.Height() + kRowHeight - 1) / kRowHeight);
    int count = std::min(MaxCount(), fit);
    // Positions beyond the area from an earlier layout go.
    std::vector<TkxCustomGridRecordViewInfo*>& list = ItemList();
    // The list holds raw pointers, so surplus view infos must be freed before the list shrinks, or
    // they would leak. A position may be empty, hence the null check.
    for (int i = count; i < ItemCount(); ++i)
      if (list[i]) list[i]->Free();
    // Shrinks only. Without the condition, a list shorter than count would be filled up with null
    // entries here.
    if (ItemCount() > count) list.resize(count);
    // View infos kept by a scroll are already calculated and have been moved by OffsetItem, so
    // they are skipped. Those that came into view get their place from their position on the page.
    for (int i = 0; i < count; ++i)
      if (TkxCustomGridRecordViewInfo* item = Items(i))
        if (!item->Calculated()) item->Calculate(GetItemLeftBound(i), GetItemTopBound(i));
    // A record cut at the bottom is laid out but does not count as shown.
    VisibleCount = std::min<int>(count, Bounds.Height() / kRowHeight);
  }
  // A full layout starts afresh; a scroll only calculates what entered.
  void MainCalculate() override {
    // Calculate skips view infos that are already calculated, so the old ones must go first.
    // Otherwise a full layout in a changed area would leave them at their former places.
    Clear();
    BeforeCalculate();
    // Has to come before Calculate, which takes both the number of rows and their positions from
    // Bounds.
    CalculateBounds();
    Calculate();
    AfterCalculate();
  }
  int GetItemLeftBound(int) override { return Bounds.Left; }
  // Converts a distance in records to pixels and keeps the sign: a delta of 2 gives 40, a delta of
  // -1 gives -20.
  int GetItemPixelScrollSize(int ADelta) override { return ADelta * kRowHeight; }
  // AIndex is a position on the page, not a record index. Position 4 lies at Bounds.Top + 80
  // whichever record is shown there.
  int GetItemTopBound(int AIndex) override { return Bounds.Top + AIndex * kRowHeight; }
  // Records stack vertically, so the offset goes to the y axis only. Positions without a view info
  // are passed over.
  void OffsetItem(int AIndex, int AOffset) override {
    if (TkxCustomGridRecordViewInfo* item = Items(AIndex)) item->Offset(0, AOffset);
  }
};

// Brings in the row layout above and lets a test replace the navigator's buttons.
class TRowsTableViewInfo : public TkxCustomGridTableViewInfo {
  KL_CLASS(TRowsTableViewInfo, TkxCustomGridTableViewInfo)
 public:
  using TkxCustomGridTableViewInfo::TkxCustomGridTableViewInfo;
  TClass GetRecordsViewInfoClass() override { return &TRowsViewInfo::StaticClass(); }
  // A test's own button set, when it gives one.
  TkxCustomNavigatorButtons* GetNavigatorButtonSet() override {
    return buttons ? buttons : TkxCustomGridTableViewInfo::GetNavigatorButtonSet();
  }
  // Not owned here. A test that sets it must put it back to null before freeing the buttons, or
  // GetNavigatorButtonSet would return a dangling pointer.
  TkxCustomNavigatorButtons* buttons = nullptr;
};

// Controller whose scrolling axis a test can switch, so that the same points can be checked for
// vertical and horizontal record scrolling.
class TRowsController : public TkxCustomGridTableController {
  KL_CLASS(TRowsController, TkxCustomGridTableController)
 public:
  using TkxCustomGridTableController::TkxCustomGridTableController;
  bool IsRecordsScrollHorizontal() override { return horizontal; }
  // Left empty, so that moving the focus between items causes no scrolling of its own and the
  // tests see record scrolling alone.
  void MakeItemVisible(TkxCustomGridTableItem*) override {}
  // As a table view's controller does: a line step scrolls one record.
  void Scroll(TScrollBarKind, TScrollCode ACode, int&) override {
    // The direction is passed as a bool: true for a line down, false for a line up. Other scroll
    // codes are ignored, and the position argument is left untouched.
    if (ACode == scLineUp || ACode == scLineDown) ScrollRecords(ACode == scLineDown, 1);
  }
  bool horizontal = false;
};

// Ties the test classes together. The view creates its controller, view data, view info and cache
// from the classes returned here, which is why the fixture can cast those objects with
// static_cast.
class TRowsView : public TkxCustomGridTableView {
  KL_CLASS(TRowsView, TkxCustomGridTableView)
 public:
  using TkxCustomGridTableView::TkxCustomGridTableView;
  TClass GetItemClass() override { return &TkxCustomGridTableItem::StaticClass(); }

 protected:
  TkxGridViewHandlerClass GetControllerClass() override { return &TRowsController::StaticClass(); }
  TkxGridViewHandlerClass GetViewDataClass() override { return &TRowsViewData::StaticClass(); }
  TkxGridViewHandlerClass GetViewInfoClass() override { return &TRowsTableViewInfo::StaticClass(); }
  TkxGridViewHandlerClass GetViewInfoCacheClass() override {
    return &TkxCustomGridTableViewInfoCache::StaticClass();
  }
};

// Event target that must be a TObject to be bound to the library's events. One method counts
// notifications, the other supplies the navigator that a button set asks for.
class TCounter : public TObject {
  KL_CLASS(TCounter, TObject)
 public:
  void Count(TObject*) { ++count; }
  // Hands out the view as the navigator's data.
  void GetNavigator(IkxNavigator*& ANavigator) { ANavigator = navigator; }
  int count = 0;
  // Must be set before the buttons first ask for their navigator. Until then GetNavigator hands
  // out null.
  IkxNavigator* navigator = nullptr;
};

// Builds one grid with one level and one view for each test and keeps direct pointers to the
// view's parts. Tests call the controller and view info directly, with coordinates relative to the
// fixed layout rectangle.
class GridTableLayoutTest : public GridTest {
 protected:
  // A view of kRows rows in a records area of 100 pixels: five rows show.
  static constexpr int kRows = 12;
  // Prepares a shown form with a laid-out view of three items and twelve rows. The layout comes
  // last because it needs the rows and the view info to exist.
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 300, 200);
    view = static_cast<TRowsView*>(TRowsView::StaticClass().CreateForControl(grid));
    view->SetName("Rows");
    AddLevel(grid->RootLevel(), "Level1", view);
    // The order matters to the tests: index 0 is Name, index 1 is Login and index 2 is Url, the
    // last item, from which a step forward has to cycle or stop.
    for (const char* caption : {"Name", "Login", "Url"}) view->CreateItem()->SetCaption(caption);
    dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(kRows);
    data = static_cast<TRowsViewData*>(view->TableViewData());
    controller = static_cast<TRowsController*>(view->TableController());
    form->Show();
    info = static_cast<TkxCustomGridTableViewInfo*>(view->ViewInfo());
    Layout();
    // Taking the log empties it, so entries written during set-up cannot appear in what a test
    // expects.
    TakeGridLog();
  }
  // Editors open only in a focused grid, over items with editor properties.
  void MakeEditable() {
    // Every item gets text edit properties, so a test may open an editor on whichever item it
    // chooses.
    for (int i = 0; i < view->ItemCount(); ++i)
      view->Items(i)->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    // The form is brought up before the site asks for the focus, since a window that is not
    // visible cannot usefully take the keyboard focus.
    ShowOnTop(form);
    view->GetSite()->SetFocus();
    Layout();
  }
  // The counter is freed here because the tests that create one do not free it themselves. It
  // stays null in all the others.
  void TearDown() override {
    if (counter) counter->Free();
    GridTest::TearDown();
  }
  // Lays out in a fixed 200 by 100 rectangle instead of the grid's own 300 by 200, so exactly five
  // rows show and the coordinates in the tests do not depend on scroll bars or borders.
  void Layout() { info->MainCalculate(TRect(0, 0, 200, 100)); }
  TkxCustomGridRecordsViewInfo* Rows() { return info->RecordsViewInfo(); }
  // Takes a point 50 pixels in and 5 down, well to the right of the expand button at 3 to 12, so
  // the body of the row is hit. Returns null if something other than a record lies there. ARow is
  // a position on the page.
  TkxGridRecordHitTest* HitAt(int ARow) {
    TRect R = Rows()->Items(ARow)->Bounds;
    return dynamic_cast<TkxGridRecordHitTest*>(info->GetHitTest(TPoint(R.Left + 50, R.Top + 5)));
  }
  void Focus(int ARow) { dc->ChangeFocusedRowIndex(ARow); }
  // Returns the selected row indexes in ascending order. Sorting makes the comparison independent
  // of the order in which the data controller keeps the selection.
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (int i = 0; i < dc->GetSelectedCount(); ++i) rows.push_back(dc->GetSelectedRowIndex(i));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Sets up the multi-selection tests: the option is turned on and the view is made the focused
  // one.
  void MultiSelect() {
    view->GetOptionsSelection()->SetMultiSelect(true);
    view->SetFocused(true);
  }

  TFakePainterGrid* grid = nullptr;
  TRowsView* view = nullptr;
  TkxGridDataController* dc = nullptr;
  TRowsViewData* data = nullptr;
  TRowsController* controller = nullptr;
  TkxCustomGridTableViewInfo* info = nullptr;
  // Null unless a test creates it. TearDown frees it, so a test must not free it as well.
  TCounter* counter = nullptr;
};

// ---------------------------------------------------------------------------
// Hit tests

TEST_F(GridTableLayoutTest, HitTestClassesHaveTheirCodesAndSelectionRule) {
  // The third column holds only for hit tests that are record hit tests and also allow selection.
  struct Case {
    TkxCustomGridHitTestClass cls;
    int code;
    bool allowsSelection;
  };
  for (const Case& c : {Case{&TkxGridRecordHitTest::StaticClass(), 101, true},
                        Case{&TkxGridRecordCellHitTest::StaticClass(), 102, true},
                        Case{&TkxGridExpandButtonHitTest::StaticClass(), 103, false},
                        Case{&TkxGridNavigatorHitTest::StaticClass(), 104, false}}) {
    TkxCustomGridHitTest* test = TkxCustomGridHitTest::Instance(c.cls, TPoint(1, 2));
    EXPECT_EQ(test->HitTestCode(), c.code) << c.cls->ClassName();
    // The cast may give null for a hit test that is not about a record. The condition below then
    // counts it as not allowing selection.
    auto* record = dynamic_cast<TkxGridRecordHitTest*>(test);
    EXPECT_EQ(record && record->AllowsSelection(), c.allowsSelection) << c.cls->ClassName();
  }
}

TEST_F(GridTableLayoutTest, ARecordHitTestFindsItsRecordByPositionAndNeverAStaleOne) {
  auto* test = TkxCustomGridHitTest::Instance<TkxGridRecordHitTest>(TPoint());
  // The hit test remembers the view data, an index and a kind rather than the record itself.
  // HitRecord looks the record up again on each call, which is what keeps it from returning one
  // that has gone.
  test->SetHitRecord(data->Records(7));
  EXPECT_EQ(test->ViewData, data);
  EXPECT_EQ(test->GridRecordIndex, 7);
  EXPECT_FALSE(test->GridRecordKind);
  EXPECT_EQ(test->HitRecord(), data->Records(7));

  // The rows shrink after the hit test was taken: the record is gone.
  dc->SetRecordCount(5);
  // Brings the view data in line with the new count. Index 7 then lies beyond the five remaining
  // records, so the lookup gives null.
  view->DataChanged();
  EXPECT_EQ(data->RecordCount(), 5);
  EXPECT_EQ(test->HitRecord(), nullptr);

  // Null is a valid argument: it clears the view data and sets the index to -1, so a later lookup
  // finds nothing.
  test->SetHitRecord(nullptr);
  EXPECT_EQ(test->ViewData, nullptr);
  EXPECT_EQ(test->GridRecordIndex, -1);
  EXPECT_EQ(test->HitRecord(), nullptr);
}

TEST_F(GridTableLayoutTest, TheNewItemRecordIsHitByItsKind) {
  // The flag has to be set first, because the check on the next line creates the record only when
  // the view data says there should be one.
  data->hasNewItemRecord = true;
  data->CheckNewItemRecord();
  ASSERT_NE(data->NewItemRecord(), nullptr);
  auto* test = TkxCustomGridHitTest::Instance<TkxGridRecordHitTest>(TPoint());
  test->SetHitRecord(data->NewItemRecord());
  // The kind marks the new item record, which is not looked up by index among the ordinary
  // records. For those the kind is false.
  EXPECT_TRUE(test->GridRecordKind);
  EXPECT_EQ(test->HitRecord(), data->NewItemRecord());
}

TEST_F(GridTableLayoutTest, TheLayoutAnswersRecordAndExpandButtonHits) {
  TkxCustomGridRecordViewInfo* row = Rows()->Items(2);
  ASSERT_NE(row, nullptr);
  // Record body.
  auto* body = dynamic_cast<TkxGridRecordHitTest*>(
      info->GetHitTest(TPoint(row->Bounds.Left + 100, row->Bounds.Top + 5)));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->HitTestCode(), 101);
  EXPECT_EQ(body->HitRecord(), data->Records(2));
  // Expand button: offset 3 from the left, 9 pixels, centred with truncation.
  EXPECT_EQ(row->ExpandButtonBounds, TRect(3, 45, 12, 54));
  // The point (5, 47) lies within both the row and its button. The button has to win, yet the hit
  // test still names the row's record.
  auto* button = info->GetHitTest(TPoint(5, 47));
  EXPECT_EQ(button->HitTestCode(), 103);
  EXPECT_EQ(static_cast<TkxGridRecordHitTest*>(button)->HitRecord(), data->Records(2));
}

// ---------------------------------------------------------------------------
// Drag opening and directions

TEST_F(GridTableLayoutTest, ADragRestingOnAnExpandButtonExpandsThatRecordOnly) {
  auto* test = TkxCustomGridHitTest::Instance<TkxGridExpandButtonHitTest>(TPoint());
  test->SetHitRecord(data->Records(1));
  TkxCustomGridDragOpenInfo* open = controller->GetDragOpenInfo(test);
  ASSERT_NE(open, nullptr);
  // Two infos built by hand for comparison. The target is judged by its record, so a separate
  // object for record 1 counts as the same target and one for record 2 does not.
  TkxGridDragOpenInfoExpand same(data->Records(1)), other(data->Records(2));
  EXPECT_TRUE(open->IsSameTarget(&same));
  EXPECT_FALSE(open->IsSameTarget(&other));
  // Runs the opening at once, without the waiting time a real drag has. The log entry shows that
  // the expansion is not recursive.
  open->RunDragOpen();
  EXPECT_TRUE(static_cast<TRow*>(data->Records(1))->expanded);
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"expand"});
  // GetDragOpenInfo hands over a new object, which the caller has to free when it does not pass it
  // on.
  open->Free();

  // Over the record's body nothing opens.
  auto* body = TkxCustomGridHitTest::Instance<TkxGridRecordHitTest>(TPoint());
  body->SetHitRecord(data->Records(1));
  EXPECT_EQ(controller->GetDragOpenInfo(body), nullptr);
}

TEST_F(GridTableLayoutTest, DragScrollDirectionByRecordUnderThePoint) {
  // The directions below depend on this count: row 0 is the first shown and row 4 the last.
  ASSERT_EQ(controller->GetVisibleRecordCount(), 5);
  struct Case {
    int y;
    bool horizontal;
    TkxScrollDirection expected;
  };
  for (const Case& c :
       {Case{5, false, kxsdUp}, Case{45, false, kxsdNone}, Case{85, false, kxsdDown},
        Case{5, true, kxsdLeft}, Case{85, true, kxsdRight}, Case{150, false, kxsdNone}}) {
    // Only the first and last shown records scroll. y 5 is in row 0 and gives up, y 85 is in row 4
    // and gives down, y 45 is in row 2 and gives none. y 150 has no record under it and also gives
    // none. Horizontal scrolling turns up and down into left and right.
    controller->horizontal = c.horizontal;
    EXPECT_EQ(controller->GetDragScrollDirection(100, c.y), c.expected)
        << c.y << (c.horizontal ? " horizontal" : "");
  }
}

TEST_F(GridTableLayoutTest, PullFocusingDirectionAgainstTheRecordsArea) {
  struct Case {
    int x, y;
    bool horizontal;
    bool result, forward;
  };
  // The area spans 0 to 200 by 0 to 100 with its right and bottom edges excluded, so x 200 and y
  // 100 already count as beyond it. Only the scrolling axis matters: x -1 scrolls a horizontal
  // view but not a vertical one.
  for (const Case& c : {Case{50, -1, false, true, false}, Case{50, 100, false, true, true},
                        Case{50, 50, false, false, false}, Case{-1, 50, true, true, false},
                        Case{200, 50, true, true, true}, Case{-1, 50, false, false, false}}) {
    controller->horizontal = c.horizontal;
    // Starts as the opposite of the expected value, so a call that reports success without setting
    // the argument fails the test.
    bool forward = !c.forward;
    EXPECT_EQ(controller->GetPullFocusingScrollDirection(c.x, c.y, forward), c.result)
        << c.x << "," << c.y;
    // The direction has a meaning only when the call says that scrolling is due.
    if (c.result) {
      EXPECT_EQ(forward, c.forward) << c.x << "," << c.y;
    }
  }
}

TEST_F(GridTableLayoutTest, DraggingOverRecordsScrollsHighlightsOpensAndFocuses) {
  TkxCustomGridTableOptionsBehavior* options = view->OptionsBehavior();
  // With this setting the focus follows the record under the drag, which the focused row index
  // checks below rely on.
  options->SetDragFocusing(dfDragOver);
  bool accept = true;
  // Over the top record: scrolling up starts, the record is highlighted and focused.
  controller->DragOver(nullptr, 100, 5, dsDragMove, accept);
  ASSERT_NE(controller->DragScrollTimer(), nullptr);
  EXPECT_EQ(controller->DragScrollTimer()->Interval(), 20u);
  EXPECT_EQ(controller->DragScrollDirection(), kxsdUp);
  EXPECT_EQ(controller->DragHighlightedRecord(), data->Records(0));
  // A highlighted record is drawn as selected, although nothing has been added to the selection.
  EXPECT_TRUE(data->Records(0)->GetSelectedDrawn());
  EXPECT_EQ(dc->GetFocusedRowIndex(), 0);
  // A middle record: no scrolling.
  controller->DragOver(nullptr, 100, 45, dsDragMove, accept);
  EXPECT_EQ(controller->DragScrollTimer(), nullptr);
  EXPECT_EQ(controller->DragHighlightedRecord(), data->Records(2));
  EXPECT_EQ(dc->GetFocusedRowIndex(), 2);
  // Its expand button: the grid waits to expand it; the body cancels that.
  controller->DragOver(nullptr, 5, 47, dsDragMove, accept);
  // The pending opening belongs to the grid's controller, not to the view's controller, so it is
  // looked up there.
  auto* open = dynamic_cast<TkxGridDragOpenInfoExpand*>(grid->Controller()->DragOpenInfo());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->TargetRecord(), data->Records(2));
  controller->DragOver(nullptr, 100, 47, dsDragMove, accept);
  EXPECT_EQ(grid->Controller()->DragOpenInfo(), nullptr);
  // The last shown record scrolls down; leaving the control stops it all.
  controller->DragOver(nullptr, 100, 85, dsDragMove, accept);
  EXPECT_EQ(controller->DragScrollDirection(), kxsdDown);
  controller->DragOver(nullptr, 100, 85, dsDragLeave, accept);
  EXPECT_EQ(controller->DragScrollTimer(), nullptr);
  EXPECT_EQ(controller->DragHighlightedRecord(), nullptr);
  // Leaving clears the timer and the highlight but does not take the focus back: it stays on row
  // 4, the last record dragged over.
  EXPECT_EQ(dc->GetFocusedRowIndex(), 4);
}

TEST_F(GridTableLayoutTest, TheEndOfADragClearsItsState) {
  bool accept = true;
  // Row 0's button covers y 5 to 14, so this one point starts both upward scrolling and a pending
  // expansion. The end of the drag then has two things to clear.
  controller->DragOver(nullptr, 5, 7, dsDragMove, accept);  // top record's button
  ASSERT_NE(controller->DragScrollTimer(), nullptr);
  ASSERT_NE(grid->Controller()->DragOpenInfo(), nullptr);
  controller->EndDrag(nullptr, 5, 7);
  EXPECT_EQ(controller->DragScrollTimer(), nullptr);
  EXPECT_EQ(controller->DragHighlightedRecord(), nullptr);
  EXPECT_EQ(grid->Controller()->DragOpenInfo(), nullptr);
}

TEST_F(GridTableLayoutTest, PullFocusingFollowsTheMouseAndScrollsBeyondTheRecords) {
  view->OptionsBehavior()->SetPullFocusing(true);
  TkxControl* site = controller->Site();
  ASSERT_NE(site, nullptr);
  // The mouse handlers are called directly here, so the test takes the capture itself and releases
  // it at the end.
  SetCapture(site->Handle());
  // y 25 presses on row 1, and the move to y 65 takes the focus to row 3.
  controller->MouseDown(mbLeft, {}, 50, 25);
  ASSERT_TRUE(controller->PullFocusing());
  controller->MouseMove({ssLeft}, 50, 65);
  EXPECT_EQ(dc->GetFocusedRowIndex(), 3);
  // Below the records area: a 10 ms timer moves forwards one record a tick.
  controller->MouseMove({ssLeft}, 50, 150);
  ASSERT_NE(controller->PullFocusingTimer(), nullptr);
  EXPECT_TRUE(controller->PullFocusingForward());
  // The timer event is called by hand, so one tick is exactly one step, from row 3 to row 4, and
  // the test does not depend on timing.
  controller->PullFocusingTimer()->OnTimer(controller->PullFocusingTimer());
  EXPECT_EQ(dc->GetFocusedRowIndex(), 4);
  controller->MouseUp(mbLeft, {}, 50, 150);
  EXPECT_FALSE(controller->PullFocusing());
  EXPECT_EQ(controller->PullFocusingTimer(), nullptr);
  ReleaseCapture();
}

// ---------------------------------------------------------------------------
// Records view info and scrolling

TEST_F(GridTableLayoutTest, RecordViewInfosAreMadeForTheShownRecordsOnly) {
  EXPECT_EQ(Rows()->VisibleCount, 5);
  EXPECT_EQ(Rows()->MaxCount(), kRows);
  // Translates a record index into a position on the page. With the top record at 0 the two are
  // equal, and record 9, which is not shown, gives -1.
  EXPECT_EQ(Rows()->GetVisibleIndex(3), 3);
  EXPECT_EQ(Rows()->GetVisibleIndex(9), -1);
  EXPECT_EQ(data->Records(3)->ViewInfo(), Rows()->Items(3));
  EXPECT_EQ(Rows()->Items(4)->Bounds, TRect(0, 80, 200, 100));
  // An offset is only worthwhile if some row stays on the page. A move by 5 replaces all five
  // rows, while a move by 4 keeps one.
  EXPECT_FALSE(Rows()->CanOffset(5));
  EXPECT_TRUE(Rows()->CanOffset(-4));
}

TEST_F(GridTableLayoutTest, ScrollingKeepsTheStayingRecordViewInfosAndMovesThem) {
  // The raw pointers serve as identities. A kept view info must be the same object at its new
  // position, not an equal one made afresh.
  std::vector<TkxCustomGridRecordViewInfo*> before;
  for (int i = 0; i < 5; ++i) before.push_back(Rows()->Items(i));

  controller->SetTopRecordIndex(2);
  ASSERT_EQ(controller->TopRecordIndex(), 2);
  // Positions 0..2 hold the former 2..4, moved up by two rows; two are new.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Rows()->Items(i), before[i + 2]) << i;
    EXPECT_EQ(Rows()->Items(i)->Bounds.Top, i * kRowHeight) << i;
  }
  // The page now starts at record 2, so position 3 shows record 2 + 3 = 5, which was not on the
  // page before.
  EXPECT_EQ(Rows()->Items(3)->GridRecord(), data->Records(5));
  EXPECT_EQ(Rows()->Items(4)->Bounds.Top, 4 * kRowHeight);

  // And back down by one.
  TkxCustomGridRecordViewInfo* third = Rows()->Items(2);
  controller->SetTopRecordIndex(1);
  EXPECT_EQ(Rows()->Items(3), third);
  EXPECT_EQ(Rows()->Items(3)->Bounds.Top, 3 * kRowHeight);
  EXPECT_EQ(Rows()->Items(0)->GridRecord(), data->Records(1));
  EXPECT_EQ(Rows()->Items(0)->Bounds.Top, 0);
}

TEST_F(GridTableLayoutTest, RecordHeightsAreMeasuredOncePerRecordUntilTheCacheForgetsThem) {
  auto* cache = static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache());
  // The layout in SetUp has already measured rows. Clearing the cache first makes the count below
  // start from nothing known.
  cache->UnassignValues(true);
  int before = HeightCalculations();
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Rows()->Items(i)->GetHeight(), kRowHeight);
  // Two rounds over five rows ask for the height ten times, but only the first round measures. The
  // second is answered from the cache.
  EXPECT_EQ(HeightCalculations() - before, 5);
  cache->UnassignValues(true);
  Rows()->Items(0)->GetHeight();
  // Counted from the same starting value: five measurements from the loop and one more for row 0
  // after the cache was cleared.
  EXPECT_EQ(HeightCalculations() - before, 6);
}

TEST_F(GridTableLayoutTest, TopRecordIndexValidation) {
  struct Case {
    int value, expected;
  };
  // Twelve rows, five shown: the last full page starts at seven.
  for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{4, 4}, Case{7, 7}, Case{8, 7}, Case{40, 7}}) {
    int index = c.value;
    // The index is corrected in place, to a range from 0 to 12 - 5 = 7. So 8 comes back as 7 and
    // -3 as 0, while values in between are unchanged.
    controller->ValidateTopRecordIndex(index);
    EXPECT_EQ(index, c.expected) << c.value;
  }
  EXPECT_EQ(controller->GetMaxTopRecordIndex(), 7);
}

TEST_F(GridTableLayoutTest, SettingTheSameTopRecordIndexFiresNothing) {
  counter = Create<TCounter>();
  view->OnTopRecordIndexChanged = TNotifyEvent(counter, &TCounter::Count);
  // The view starts with its top record at 0, so this call changes nothing and must not raise the
  // event.
  controller->SetTopRecordIndex(0);
  EXPECT_EQ(counter->count, 0);
  controller->SetTopRecordIndex(3);
  EXPECT_EQ(counter->count, 1);
}

TEST_F(GridTableLayoutTest, MakingARecordVisibleScrollsItOntoThePage) {
  controller->MakeRecordVisible(data->Records(kRows - 1));
  // Row 11 lies below the page, so the view scrolls just far enough to show it last: 12 - 5 = 7,
  // with rows 7 to 11 shown.
  EXPECT_EQ(controller->TopRecordIndex(), kRows - 5);
  controller->MakeRecordVisible(data->Records(2));
  // Row 2 lies above the page and becomes its first record. Rows 2 to 6 are then shown, which
  // already include row 4.
  EXPECT_EQ(controller->TopRecordIndex(), 2);
  // A record already shown leaves the page as it is.
  controller->MakeRecordVisible(data->Records(4));
  EXPECT_EQ(controller->TopRecordIndex(), 2);
}

TEST_F(GridTableLayoutTest, PageDownOnTheLastShownRowFocusesTheNewLastRow) {
  Focus(4);
  controller->FocusNextPage(false);
  // The page moves from rows 0 to 4 on to rows 5 to 9, and the focus lands on the last of them.
  EXPECT_EQ(controller->TopRecordIndex(), 5);
  EXPECT_EQ(dc->GetFocusedRowIndex(), 9);
  controller->FocusPrevPage(false);
  // The focus was on row 9, not on the first shown row, so the first page up only moves it to the
  // top of the same page without scrolling.
  EXPECT_EQ(controller->TopRecordIndex(), 5);
  EXPECT_EQ(dc->GetFocusedRowIndex(), 5);
}

TEST_F(GridTableLayoutTest, TheSharedSearch) {
  // Indexes 0..4; 1 and 3 satisfy the predicate.
  auto odd = [](int i) { return i % 2 == 1; };
  struct Case {
    int from;
    bool forward, cycle;
    int expected;
    bool cycled;
  };
  // A start of -1 means before the first index going forwards and past the last one going
  // backwards. From 3 forwards, index 4 does not qualify. Without cycling the result is -1, with
  // cycling the search goes on at 0 and finds 1.
  for (const Case& c : {Case{-1, true, false, 1, false}, Case{-1, false, false, 3, false},
                        Case{1, true, false, 3, false}, Case{3, true, false, -1, false},
                        Case{3, true, true, 1, true}, Case{1, false, true, 3, true},
                        Case{4, true, true, 1, true}}) {
    // Starts out wrong on purpose, so the search has to set it in both directions, to false as
    // well as to true.
    bool cycled = !c.cycled;
    EXPECT_EQ(
        TkxCustomGridTableController::FindNextIndex(c.from, 5, c.forward, c.cycle, odd, cycled),
        c.expected)
        << c.from << (c.forward ? " fwd" : " back") << (c.cycle ? " cycle" : "");
    // Whether the search wrapped is only checked when something was found.
    if (c.expected != -1) {
      EXPECT_EQ(cycled, c.cycled) << c.from;
    }
  }
  // Only the starting index qualifies: found again after a full circle.
  bool cycled = false;
  EXPECT_EQ(TkxCustomGridTableController::FindNextIndex(
                2, 5, true, true, [](int i) { return i == 2; }, cycled),
            2);
  EXPECT_TRUE(cycled);
  // With a count of 0 the search ends with -1 even when cycling is allowed, so it cannot run round
  // an empty range.
  EXPECT_EQ(TkxCustomGridTableController::FindNextIndex(-1, 0, true, true, odd, cycled), -1);
}

TEST_F(GridTableLayoutTest, RecordNavigationAndItsEnds) {
  controller->GoToLast(false);
  EXPECT_EQ(dc->GetFocusedRowIndex(), kRows - 1);
  // The end and beginning flags depend on the focused record: row 11 is the end and not the
  // beginning.
  EXPECT_TRUE(controller->IsEof());
  EXPECT_FALSE(controller->IsBof());
  controller->GoToPrev(false, false);
  EXPECT_EQ(dc->GetFocusedRowIndex(), kRows - 2);
  controller->GoToFirst();
  EXPECT_EQ(dc->GetFocusedRowIndex(), 0);
  EXPECT_TRUE(controller->IsBof());
  controller->GoToPrev(false, false);  // nothing before the first
  EXPECT_EQ(dc->GetFocusedRowIndex(), 0);
  controller->GoToNext(false, false);
  EXPECT_EQ(dc->GetFocusedRowIndex(), 1);
}

TEST_F(GridTableLayoutTest, CellNavigationWrapsToTheNextRecordOnlyWithFocusCellOnCycle) {
  // Items can take the focus only with cell selection on, so this has to come before
  // SetFocusedItem.
  view->GetOptionsSelection()->SetCellSelect(true);
  Focus(2);
  // Item 2 is the last of the three, so the next step forwards has to leave the record or fail.
  controller->SetFocusedItem(view->Items(2));
  EXPECT_FALSE(controller->FocusNextCell(true, false));  // no cycling: stays
  EXPECT_EQ(controller->FocusedItem(), view->Items(2));
  view->OptionsBehavior()->SetFocusCellOnCycle(true);
  EXPECT_TRUE(controller->FocusNextCell(true, false));
  EXPECT_EQ(dc->GetFocusedRowIndex(), 3);
  EXPECT_EQ(controller->FocusedItem(), view->Items(0));
  // Going backwards from the first item of row 3 mirrors the step: it lands on the last item of
  // row 2.
  EXPECT_TRUE(controller->FocusNextCell(false, false));
  EXPECT_EQ(dc->GetFocusedRowIndex(), 2);
  EXPECT_EQ(controller->FocusedItem(), view->Items(2));
}

// ---------------------------------------------------------------------------
// The controller's keys

TEST_F(GridTableLayoutTest, DeleteAsksForTheFocusedRecordOrTheSelection) {
  ASSERT_TRUE(controller->CanDelete(true));
  MultiSelect();
  // Each case gives the rows to select, the answer to the question, the text expected and the
  // number of rows left.
  struct Case {
    std::vector<int> selected;
    int answer;
    const char* text;
    int rowsAfter;
  };
  for (const Case& c :
       {Case{{3}, IDCANCEL, "Delete record?", kRows}, Case{{3}, IDOK, "Delete record?", kRows - 1},
        Case{{3, 5}, IDOK, "Delete all selected records?", kRows - 2}}) {
    // Earlier cases delete rows, so the count is restored for each one. The selection is cleared
    // too, as it would otherwise carry over and change the question asked.
    dc->SetRecordCount(kRows);
    dc->ClearSelection();
    Focus(3);
    for (int r : c.selected) data->Records(r)->SetSelected(true);
    ui.Clear();
    // The answer is queued before the key goes down, because the question is asked and answered
    // within KeyDown.
    ui.Answer(TScriptedUIService::ukMessageBox, c.answer);
    WORD key = VK_DELETE;
    controller->KeyDown(key, {});
    auto asked = ui.RequestsOf(TScriptedUIService::ukMessageBox);
    // Stops the test unless exactly one question was asked, since the lines below read the first
    // entry.
    ASSERT_EQ(asked.size(), 1u) << c.text;
    EXPECT_EQ(asked[0].Text, c.text);
    EXPECT_EQ(asked[0].Caption, "Confirm");
    EXPECT_EQ(asked[0].Flags, static_cast<unsigned>(MB_ICONQUESTION | MB_OKCANCEL));
    EXPECT_EQ(dc->GetRowCount(), c.rowsAfter) << c.text;
    // The key is consumed whatever the answer was, so it does not go on to other handlers after a
    // cancel either.
    EXPECT_EQ(key, 0);
  }
}

TEST_F(GridTableLayoutTest, KeysTheControllerTakesAndLeaves) {
  view->GetOptionsSelection()->SetCellSelect(true);
  controller->SetFocusedItem(view->Items(0));
  Focus(2);
  struct Case {
    WORD key;
    TShiftState shift;
    bool focusCellOnTab;
    WORD keyAfter;
    int rowsAfter;
  };
  // Shift+Delete is left alone, and Tab is taken only when the option gives it to the cells. A key
  // that is taken comes back as 0. Ctrl+Delete removes a row and therefore comes last, since the
  // earlier cases expect all twelve.
  for (const Case& c :
       {Case{VK_DELETE, {ssShift}, false, VK_DELETE, kRows}, Case{VK_TAB, {}, false, VK_TAB, kRows},
        Case{VK_TAB, {}, true, 0, kRows}, Case{VK_DELETE, {ssCtrl}, false, 0, kRows - 1}}) {
    view->OptionsBehavior()->SetFocusCellOnTab(c.focusCellOnTab);
    ui.Clear();
    // An answer is ready for every key, so a question asked by one of them would be accepted at
    // once.
    ui.Answer(TScriptedUIService::ukMessageBox, IDOK);
    WORD key = c.key;
    controller->KeyDown(key, c.shift);
    EXPECT_EQ(key, c.keyAfter) << c.key;
    EXPECT_EQ(dc->GetRowCount(), c.rowsAfter) << c.key;
  }
  // Tab moved the focus from the first cell to the second.
  EXPECT_EQ(controller->FocusedItem(), view->Items(1));
}

TEST_F(GridTableLayoutTest, AnEmptyViewHasNothingToFocus) {
  dc->SetRecordCount(0);
  view->DataChanged();
  EXPECT_EQ(controller->GetFocusedRecord(), nullptr);
  // Page keys have no record to go to here. The focused row index must stay at -1 instead of being
  // moved to a row that does not exist.
  for (WORD k : {VK_NEXT, VK_PRIOR}) {
    WORD key = k;
    controller->KeyDown(key, {});
    EXPECT_EQ(controller->GetFocusedRecord(), nullptr);
    EXPECT_EQ(dc->GetFocusedRowIndex(), -1);
  }
}

TEST_F(GridTableLayoutTest, TypingSearchesTheSearchItemAndItsKeysEditTheText) {
  TkxCustomGridTableItem* item = view->Items(0);
  item->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
  item->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
  const char* names[] = {"alpha", "beta", "bravo", "charlie"};
  // The four names repeat through the twelve rows: row 0 is alpha, row 1 beta, row 2 bravo, row 3
  // charlie, row 4 alpha again.
  for (int r = 0; r < kRows; ++r) dc->SetValue(r, 0, AnsiString(names[r % 4]));
  view->OptionsBehavior()->SetIncSearch(true);
  Focus(0);
  // The letters add up to one search text. With "br" the row beta no longer matches, and the first
  // match is bravo in row 2.
  for (char typed : {'b', 'r'}) {
    char ch = typed;
    controller->KeyPress(ch);
    EXPECT_EQ(ch, 0);  // consumed by the search
  }
  EXPECT_TRUE(controller->IsIncSearching());
  EXPECT_EQ(controller->IncSearchingItem(), item);
  EXPECT_EQ(controller->IncSearchingText(), "br");
  EXPECT_EQ(dc->GetFocusedRowIndex(), 2);
  // During a search Backspace shortens the text by one character and Escape ends the search. Both
  // keys come back as 0, so neither reaches the record.
  WORD key = VK_BACK;
  controller->KeyDown(key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(controller->IncSearchingText(), "b");
  key = VK_ESCAPE;
  controller->KeyDown(key, {});
  EXPECT_EQ(key, 0);
  EXPECT_FALSE(controller->IsIncSearching());
  // Without the view's option the character goes to the record (and its editor).
  view->OptionsBehavior()->SetIncSearch(false);
  char ch = 'c';
  controller->KeyPress(ch);
  EXPECT_FALSE(controller->IsIncSearching());
}

TEST_F(GridTableLayoutTest, EnteringMakesTheEditCheckDueAndThePaintRunsIt) {
  MakeEditable();
  Focus(0);
  view->GetOptionsSelection()->SetCellSelect(true);
  controller->SetFocusedItem(view->Items(0));
  // This option makes an editor due whenever an item is focused, but turning it on does not open
  // one at once, as the next check shows.
  view->OptionsBehavior()->SetAlwaysShowEditor(true);
  ASSERT_FALSE(controller->IsEditing());
  controller->DoEnter();
  // Entering only notes that the check is due. The editor opens in AfterPaint, which also clears
  // the note.
  EXPECT_TRUE(controller->EditCheckPending());
  controller->AfterPaint();
  EXPECT_FALSE(controller->EditCheckPending());
  EXPECT_EQ(controller->EditingController()->EditingItem(), view->Items(0));
}

TEST_F(GridTableLayoutTest, LeavingTheViewAppliesUnselectOnExit) {
  MultiSelect();
  view->GetOptionsSelection()->SetUnselectFocusedRecordOnExit(true);
  Focus(4);
  // The option unselects the focused record only when it is the sole selected one, so the
  // selection is reduced to it first.
  controller->SelectFocusedRecordOnly();
  controller->DoExit();
  EXPECT_EQ(Selected(), std::vector<int>{});
}

// ---------------------------------------------------------------------------
// Multi-selection

TEST_F(GridTableLayoutTest, CtrlSpaceTogglesTheFocusedRecordAndSwallowsTheCharacter) {
  MultiSelect();
  Focus(3);
  controller->DoSelectionKey(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), std::vector<int>{3});
  // Windows follows the key with a character message for the space. The flag tells the controller
  // to drop that character.
  EXPECT_TRUE(controller->SwallowKeyPress());
  controller->DoSelectionKey(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), std::vector<int>{});
}

TEST_F(GridTableLayoutTest, CtrlSpaceThroughTheKeysReachesNeitherRecordNorEditor) {
  MakeEditable();
  MultiSelect();
  view->GetOptionsSelection()->SetCellSelect(true);
  controller->SetFocusedItem(view->Items(0));
  Focus(3);
  WORD key = VK_SPACE;
  // KeyDown followed by KeyPress repeats the order in which Windows delivers a typed key.
  controller->KeyDown(key, TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), std::vector<int>{3});
  char ch = ' ';
  controller->KeyPress(ch);
  // The space is cleared to 0, and the drop covers this single character only, as the next key
  // press shows.
  EXPECT_EQ(ch, 0);
  EXPECT_FALSE(controller->IsEditing());
  // The next character is the record's again: it opens the editor.
  ch = 'a';
  controller->KeyPress(ch);
  EXPECT_TRUE(controller->IsEditing());
}

TEST_F(GridTableLayoutTest, ShiftMoveSelectsFromTheAnchorOnly) {
  MultiSelect();
  Focus(0);
  data->Records(0)->SetSelected(true);
  // Rows 0 and 8 are selected beforehand to show that extending from an anchor replaces the old
  // selection and does not add to it.
  data->Records(8)->SetSelected(true);
  Focus(3);
  controller->SetSelectionAnchor(3);
  // The focus is moved before the selection key is handled, as the range runs from the anchor to
  // the row that is focused by then: 3 to 4.
  Focus(4);
  controller->DoSelectionKey(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4}));
}

TEST_F(GridTableLayoutTest, MouseSelectionRules) {
  // A press and a release with the selection expected after each. Where the two lists differ, the
  // decision is put off until the button is released, which leaves a selected group intact for a
  // drag.
  struct Step {
    int row;
    TShiftState shift;
    bool dbl;
    std::vector<int> afterDown, afterUp;
  };
  struct Case {
    const char* name;
    std::vector<int> preselected;
    Step step;
  };
  const TShiftState none, ctrl{ssCtrl};
  for (const Case& c : {
           Case{"ctrl click adds at once", {1}, {3, ctrl, false, {1, 3}, {1, 3}}},
           Case{"ctrl click on selected removes on release", {1, 3}, {3, ctrl, false, {1, 3}, {1}}},
           Case{"plain click on selected waits for release", {1, 3}, {3, none, false, {1, 3}, {3}}},
           Case{"plain click on unselected selects it alone", {1}, {3, none, false, {3}, {3}}},
           Case{"double-click on selected selects it alone at once",
                {1, 3},
                {3, none, true, {3}, {3}}},
       }) {
    MultiSelect();
    dc->ClearSelection();
    for (int r : c.preselected) data->Records(r)->SetSelected(true);
    // A hit counts for selection only on the focused record, so the focus has to be on the row
    // before IsSelectionHit is asked.
    Focus(c.step.row);
    TkxGridRecordHitTest* hit = HitAt(c.step.row);
    ASSERT_NE(hit, nullptr) << c.name;
    ASSERT_TRUE(controller->IsSelectionHit(hit)) << c.name;
    TShiftState down = c.step.shift;
    if (c.step.dbl) down.Include(ssDouble);
    // The controller's double-click state comes from the press itself.
    if (c.step.dbl) controller->MouseDown(mbLeft, down, 50, c.step.row * kRowHeight + 5);
    controller->DoSelectionMouseDown(hit, c.step.shift);
    EXPECT_EQ(Selected(), c.step.afterDown) << c.name;
    controller->DoSelectionMouseUp(hit, c.step.shift);
    EXPECT_EQ(Selected(), c.step.afterUp) << c.name;
    // Whatever a press put off must be settled by the release, or it would affect the next click.
    EXPECT_FALSE(controller->PendingSelection()) << c.name;
  }
}

TEST_F(GridTableLayoutTest, AnExpandButtonPressIsNoSelectionHit) {
  MultiSelect();
  Focus(2);
  auto* button = TkxCustomGridHitTest::Instance<TkxGridExpandButtonHitTest>(TPoint());
  button->SetHitRecord(data->Records(2));
  EXPECT_FALSE(controller->IsSelectionHit(button));
  auto* record = TkxCustomGridHitTest::Instance<TkxGridRecordHitTest>(TPoint());
  record->SetHitRecord(data->Records(3));
  EXPECT_FALSE(controller->IsSelectionHit(record));  // not the focused record
  record->SetHitRecord(data->Records(2));
  EXPECT_TRUE(controller->IsSelectionHit(record));
}

TEST_F(GridTableLayoutTest, LeavingUnselectsTheOnlySelectedFocusedRecord) {
  MultiSelect();
  view->GetOptionsSelection()->SetUnselectFocusedRecordOnExit(true);
  Focus(2);
  controller->SelectFocusedRecordOnly();
  ASSERT_EQ(Selected(), std::vector<int>{2});
  controller->UnselectFocusedRecordOnExit(data->Records(2));
  EXPECT_EQ(Selected(), std::vector<int>{});

  // With a second record selected, leaving must not touch the selection: the rule covers only a
  // focused record that is selected alone.
  data->Records(2)->SetSelected(true);
  data->Records(5)->SetSelected(true);
  controller->UnselectFocusedRecordOnExit(data->Records(2));
  EXPECT_EQ(Selected(), (std::vector<int>{2, 5}));
}

// ---------------------------------------------------------------------------
// The table item

TEST_F(GridTableLayoutTest, ItemWidthAndMinimumWidth) {
  TkxCustomGridTableItem* item = view->Items(0);
  EXPECT_EQ(item->Width(), 64);  // the binding's default
  EXPECT_FALSE(item->IsWidthAssigned());
  item->SetMinWidth(20);
  // A width below the minimum is raised to it, so 5 becomes 20, and the width counts as assigned
  // from then on.
  item->SetWidth(5);
  EXPECT_EQ(item->Width(), 20);
  EXPECT_TRUE(item->IsWidthAssigned());
  // A negative minimum is taken as 0.
  item->SetMinWidth(-3);
  EXPECT_EQ(item->MinWidth(), 0);
  // Raising the minimum also lifts a width that is now too small: the item goes to 50 without
  // another SetWidth.
  item->SetMinWidth(50);
  EXPECT_EQ(item->Width(), 50);
  item->RestoreDefaults();
  EXPECT_EQ(item->Width(), 64);
}

TEST_F(GridTableLayoutTest, ItemCaptionAssignment) {
  TkxCustomGridTableItem* item = view->CreateItem();
  EXPECT_EQ(item->Caption(), "");
  item->SetCaption("");  // the default: nothing is assigned
  EXPECT_FALSE(item->IsCaptionAssigned());
  item->SetCaption("Notes");
  item->SetCaption("");
  // Assigning the empty default to an untouched item is ignored, but after "Notes" the empty
  // caption is a real value and stays assigned.
  EXPECT_TRUE(item->IsCaptionAssigned());
  EXPECT_EQ(item->Caption(), "");
}

TEST_F(GridTableLayoutTest, ARepositoryItemWinsOverOwnProperties) {
  TkxCustomGridTableItem* item = view->Items(0);
  EXPECT_EQ(item->GetProperties(), nullptr);  // no default editors yet
  item->SetPropertiesClass(&TkxCustomEditProperties::StaticClass());
  ASSERT_NE(item->Properties(), nullptr);
  EXPECT_EQ(item->GetProperties(), item->Properties());
  auto* repositoryItem = Create<TkxEditRepositoryItem>(form);
  item->SetRepositoryItem(repositoryItem);
  EXPECT_EQ(item->GetProperties(), repositoryItem->Properties());
  // The repository item going away leaves the own properties in force.
  repositoryItem->Free();
  // The item drops its reference when the repository item is freed, so no dangling pointer remains
  // and GetProperties falls back to the item's own.
  EXPECT_EQ(item->RepositoryItem(), nullptr);
  EXPECT_EQ(item->GetProperties(), item->Properties());
  // The properties get the binding's default values provider.
  EXPECT_EQ(item->Properties()->GetDefaultValuesProvider(),
            item->DataBinding()->GetDefaultValuesProviderInterface());
}

TEST_F(GridTableLayoutTest, UnfocusingAnItemMovesToTheNextWithoutCycling) {
  view->GetOptionsSelection()->SetCellSelect(true);
  view->Items(1)->SetFocused(true);
  // Taking the focus from item 1 passes it on to item 2. Item 2 is the last, and as the search
  // does not start again at the first item, its own unfocusing leaves no item focused.
  view->Items(1)->SetFocused(false);
  EXPECT_EQ(controller->FocusedItem(), view->Items(2));
  view->Items(2)->SetFocused(false);
  EXPECT_EQ(controller->FocusedItem(), nullptr);
}

TEST_F(GridTableLayoutTest, FocusingAnItemClosesTheEditorAndTellsTheView) {
  // The handler and the log are locals of the test, so the event has to be detached before they go
  // out of scope. Otherwise a later change would call into a destroyed object.
  struct Handler : TObject {
    std::vector<std::string>* log;
    void Changed(TkxCustomGridTableView*, TkxCustomGridTableItem* APrev,
                 TkxCustomGridTableItem* ANew) {
      log->push_back((APrev ? APrev->Caption() : AnsiString("-")) + ">" +
                     (ANew ? ANew->Caption() : AnsiString("-")));
    }
  };
  std::vector<std::string> log;
  Handler handler;
  handler.log = &log;
  view->OnFocusedItemChanged = TkxGridFocusedItemChangedEvent(&handler, &Handler::Changed);
  MakeEditable();
  Focus(0);
  view->GetOptionsSelection()->SetCellSelect(true);
  controller->SetFocusedItem(view->Items(0));
  controller->EditingController()->SetEditingItem(view->Items(0));
  ASSERT_TRUE(view->Items(0)->Editing());
  controller->SetFocusedItem(view->Items(2));
  EXPECT_FALSE(controller->IsEditing());
  // Again the same item, and an item that cannot take the focus: no change.
  controller->SetFocusedItem(view->Items(2));
  view->Items(1)->SetVisible(false);
  controller->SetFocusedItem(view->Items(1));
  EXPECT_EQ(controller->FocusedItem(), view->Items(2));
  // Exactly one change is reported. Focusing the first item before editing, focusing Url a second
  // time and trying the hidden item add nothing to the log.
  EXPECT_EQ(log, std::vector<std::string>{"Name>Url"});
  // Detaches the local handler while it still exists, since the view outlives this test body.
  view->OnFocusedItemChanged = nullptr;
}

TEST_F(GridTableLayoutTest, ASingleClickStartsEditingAfterTheDoubleClickTime) {
  MakeEditable();
  Focus(0);
  view->GetOptionsSelection()->SetCellSelect(true);
  TkxGridEditingController* ec = controller->EditingController();
  // Starting by timer only remembers the item and does not open an editor. A second call replaces
  // the item remembered by the first.
  ec->StartEditingByTimer(view->Items(0));
  ec->StartEditingByTimer(view->Items(1));  // the second click's cell wins
  ASSERT_NE(ec->EditingTimer(), nullptr);
  // The wait equals the system's double-click time, so a second press can still arrive before the
  // editor opens.
  EXPECT_EQ(static_cast<int>(ec->EditingTimer()->Interval()), GetDoubleClickInterval());
  EXPECT_FALSE(ec->IsEditing());
  // Fires the timer by hand. It has to open the editor on the remembered item and then remove
  // itself, so it cannot fire twice.
  ec->EditingTimer()->OnTimer(ec->EditingTimer());
  EXPECT_EQ(ec->EditingItem(), view->Items(1));
  EXPECT_EQ(ec->EditingTimer(), nullptr);

  // Hiding the editor (as a double-click's press does) drops a pending start.
  ec->StartEditingByTimer(view->Items(2));
  ec->HideEdit(false);
  EXPECT_EQ(ec->EditingTimer(), nullptr);
  EXPECT_FALSE(ec->IsEditing());
}

TEST_F(GridTableLayoutTest, WithoutCellSelectNoItemTakesTheFocus) {
  view->GetOptionsSelection()->SetCellSelect(false);
  for (int i = 0; i < view->ItemCount(); ++i) {
    EXPECT_FALSE(view->Items(i)->CanFocus()) << i;
    EXPECT_FALSE(view->Items(i)->CanEdit()) << i;
  }
}

TEST_F(GridTableLayoutTest, ItemOptionsAssignCopiesEveryValue) {
  auto* source = static_cast<TkxCustomGridTableItemOptions*>(view->Items(0)->Options());
  auto* target = static_cast<TkxCustomGridTableItemOptions*>(view->Items(1)->Options());
  source->SetEditing(false);
  source->SetFiltering(false);
  source->SetFocusing(false);
  source->SetGrouping(false);
  source->SetIncSearch(false);
  source->SetMoving(false);
  source->SetSorting(false);
  source->SetShowEditButtons(isebAlways);
  target->Assign(source);
  // A single value left uncopied as true is enough to fail this, though the message will not say
  // which one.
  EXPECT_FALSE(target->Editing() || target->Filtering() || target->Focusing() ||
               target->Grouping() || target->IncSearch() || target->Moving() || target->Sorting());
  EXPECT_EQ(target->ShowEditButtons(), isebAlways);
}

TEST_F(GridTableLayoutTest, ShowButtonsByItemAndViewOptions) {
  TkxCustomGridTableItem* item = view->Items(0);
  auto* options = static_cast<TkxCustomGridTableItemOptions*>(item->Options());
  struct Case {
    TkxGridItemShowEditButtons own;
    TkxGridShowEditButtons viewOption;
    bool focused, expected;
  };
  // The item's own setting decides unless it is the default, in which case the view option
  // applies. Whether the record is focused matters only for gsebForFocusedRecord.
  for (const Case& c :
       {Case{isebAlways, gsebNever, false, true}, Case{isebNever, gsebAlways, true, false},
        Case{isebDefault, gsebAlways, false, true},
        Case{isebDefault, gsebForFocusedRecord, true, true},
        Case{isebDefault, gsebForFocusedRecord, false, false},
        Case{isebDefault, gsebNever, true, false}}) {
    options->SetShowEditButtons(c.own);
    view->GetOptionsView()->SetShowEditButtons(c.viewOption);
    EXPECT_EQ(item->ShowButtons(c.focused), c.expected) << c.own << " " << c.viewOption;
  }
}

TEST_F(GridTableLayoutTest, StoredValuesOfAnItem) {
  TkxCustomGridTableItem* item = view->Items(1);
  TStringList* names = Create<TStringList>();
  EXPECT_TRUE(item->GetStoredProperties(names));
  // The names are compared as one text with a line break after each, so their order is checked
  // along with their presence.
  EXPECT_EQ(names->Text(), "AlignmentHorz\r\nIndex\r\nVisible\r\nSortOrder\r\nSortIndex\r\n");
  names->Free();
  Variant v;
  item->GetStoredPropertyValue("Index", v);
  EXPECT_EQ(static_cast<int>(v), 1);
  item->GetStoredPropertyValue("Other", v);
  // An unknown name gives a null value. The variant still held 1 from the call before, so it must
  // really be overwritten.
  EXPECT_TRUE(v.IsNull());
  item->SetStoredPropertyValue("Visible", false);
  EXPECT_FALSE(item->Visible());
  EXPECT_EQ(view->GetVisibleItemCount(), 2);
  item->SetStoredPropertyValue("Index", 0);
  // Storing an index moves the item: it was second, and now the view returns it at 0 with the
  // others behind it.
  EXPECT_EQ(view->Items(0), item);
}

TEST_F(GridTableLayoutTest, RestoringAnEqualAlignmentMakesNoOwnProperties) {
  TkxCustomGridTableItem* item = view->Items(0);
  auto* repositoryItem = Create<TkxEditRepositoryItem>(form);
  // Setting and removing the repository item leaves the item with no properties from either
  // source, which is the state needed below.
  item->SetRepositoryItem(repositoryItem);
  item->SetRepositoryItem(nullptr);
  // Without any properties there is nothing to compare: nothing is made.
  item->SetStoredPropertyValue("AlignmentHorz", static_cast<int>(taLeftJustify));
  EXPECT_EQ(item->Properties(), nullptr);
  repositoryItem->Free();
}

TEST_F(GridTableLayoutTest, TheSharedEditStyleLivesWhileHeld) {
  TkxCustomGridTableItem* item = view->Items(0);
  TkxCustomEditStyle* style = item->AcquireEditStyle();
  ASSERT_NE(style, nullptr);
  // The style is shared: a second request returns the same object and raises the count to 2. Each
  // request needs its own release, and the pointer should not be used after the last one.
  EXPECT_EQ(item->AcquireEditStyle(), style);
  EXPECT_EQ(item->EditStyleRefCount(), 2);
  item->ReleaseEditStyle();
  item->ReleaseEditStyle();
  EXPECT_EQ(item->EditStyleRefCount(), 0);
}

// ---------------------------------------------------------------------------
// Drags under the real timers

TEST_F(GridTableLayoutTest, ADragOverTheTopRecordScrollsUpUntilItLeaves) {
  // Starts at 4 to leave room for several steps up before the top is reached.
  controller->SetTopRecordIndex(4);
  Layout();
  bool accept = true;
  controller->DragOver(nullptr, 100, 5, dsDragMove, accept);
  // Messages are processed while waiting, so the real timer fires. Two steps, from 4 to 2, show
  // that it keeps scrolling and does not stop after one record.
  EXPECT_TRUE(PumpUntil([&] { return controller->TopRecordIndex() <= 2; }))
      << controller->TopRecordIndex();
  controller->DragOver(nullptr, 100, 5, dsDragLeave, accept);
  const int top = controller->TopRecordIndex();
  // Long enough for several ticks of the 20 ms timer. An unchanged top record therefore shows that
  // the timer has stopped.
  Pump(80);
  EXPECT_EQ(controller->TopRecordIndex(), top);
}

TEST_F(GridTableLayoutTest, ADragRestingOnAnExpandButtonExpandsTheRecordUnderTheTimer) {
  // A short waiting time keeps the test quick and lies well below the 60 pumped over the body, so
  // an unwanted expansion would show up there.
  grid->SetDragOpeningWaitTime(5);
  bool accept = true;
  // Resting on the body opens nothing.
  controller->DragOver(nullptr, 100, 47, dsDragMove, accept);
  Pump(60);
  EXPECT_FALSE(static_cast<TRow*>(data->Records(2))->expanded);
  // On its expand button the collapsed record expands.
  controller->DragOver(nullptr, 5, 47, dsDragMove, accept);
  EXPECT_TRUE(PumpUntil([&] { return static_cast<TRow*>(data->Records(2))->expanded; }));
  EXPECT_EQ(grid->Controller()->DragOpenInfo(), nullptr);
}

TEST_F(GridTableLayoutTest, TheDragCursorShowsOneOrSeveralRecords) {
  MultiSelect();
  TkxControl* site = controller->Site();
  ASSERT_NE(site, nullptr);
  struct Case {
    std::vector<int> selected;
    TCursor cursor;
  };
  // An empty selection and a single record share one cursor. Two or more records give the other.
  for (const Case& c : {Case{{}, 2113}, Case{{1}, 2113}, Case{{1, 3}, 2111}}) {
    dc->ClearSelection();
    for (int row : c.selected) dc->ChangeRowSelection(row, true);
    controller->BeforeStartDrag();
    EXPECT_EQ(site->DragCursor(), c.cursor) << c.selected.size();
  }
}

TEST_F(GridTableLayoutTest, DragDropFocusingFocusesTheRecordPressedWhenTheDragBegins) {
  TkxControl* site = controller->Site();
  ASSERT_NE(site, nullptr);
  Focus(0);
  // The press on the fourth record, as the site saw it.
  site->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 65));
  site->Perform(WM_LBUTTONUP, 0, MAKELPARAM(50, 65));
  // The press moved the focus to row 3. It is put back to 0 so that a later move can only come
  // from BeforeStartDrag.
  Focus(0);
  controller->BeforeStartDrag();
  // Without the dfDragDrop setting the start of a drag leaves the focus alone.
  EXPECT_EQ(dc->GetFocusedRowIndex(), 0);
  view->OptionsBehavior()->SetDragFocusing(dfDragDrop);
  controller->BeforeStartDrag();
  // The site remembers where the button went down, y 65, and 65 / 20 gives row 3. The record
  // pressed is focused, whatever was focused in between.
  EXPECT_EQ(dc->GetFocusedRowIndex(), 3);
}

TEST_F(GridTableLayoutTest, TheNavigatorSitsInTheScrollBarRowAndMovesTheFocus) {
  auto* rowsInfo = static_cast<TRowsTableViewInfo*>(info);
  counter = Create<TCounter>();
  // The view itself acts as the navigator, so clicking a button moves the focus in this view's
  // data.
  counter->navigator = view;
  auto* buttons = static_cast<TkxNavigatorControlButtons*>(
      TkxNavigatorControlButtons::StaticClass().CreateForOwner(rowsInfo));
  buttons->OnGetNavigator = TkxNavigatorGetNavigatorEvent(counter, &TCounter::GetNavigator);
  rowsInfo->buttons = buttons;
  view->GetOptionsView()->SetNavigator(true);
  Layout();
  TkxNavigatorViewInfo* navigator = info->GetNavigatorViewInfo();
  ASSERT_NE(navigator, nullptr);
  ASSERT_EQ(navigator->ButtonViewInfoCount(), 15);
  const int height = GetSystemScrollBarSize().cy;
  // The width runs from the left edge of the first button to the right edge of the last, so it
  // follows the buttons' real sizes and needs no fixed number.
  const int width =
      navigator->ButtonViewInfos(14)->Bounds.Right - navigator->ButtonViewInfos(0)->Bounds.Left;
  EXPECT_EQ(info->NavigatorSize, TPoint(width, height));
  // Below the records, the offset to the scroll bar on its right.
  EXPECT_EQ(info->NavigatorSiteViewInfo()->Bounds, TRect(0, 100, 50 + width, 100 + height));

  // A click on Next through the site moves the focus to the next record.
  Focus(0);
  // The buttons' bounds are calculated before they are read, since the click point below is taken
  // from them.
  navigator->CalculateNavigator();
  TRect next = navigator->ButtonViewInfos(3)->Bounds;
  TPoint p(next.Left + 2, next.Top + 2);
  // One hit test serves the moves, the press and the release below, so all of them refer to the
  // same point on the Next button.
  TkxCustomGridHitTest* test = info->GetHitTest(p);
  ASSERT_EQ(test->HitTestCode(), 104);
  info->NavigatorSiteViewInfo()->MouseMove(test, {});
  EXPECT_EQ(navigator->HotButtonViewInfo(), navigator->ButtonViewInfos(3));
  // Leaving the site takes the hot state away.
  info->NavigatorSiteViewInfo()->MouseLeave();
  EXPECT_EQ(navigator->HotButtonViewInfo(), nullptr);
  // The button has to become hot again before the press, because leaving the site cleared that
  // state.
  info->NavigatorSiteViewInfo()->MouseMove(test, {});
  info->NavigatorSiteViewInfo()->MouseDown(test, mbLeft, {});
  info->NavigatorSiteViewInfo()->MouseUp(test, mbLeft, {});
  EXPECT_EQ(dc->GetFocusedRowIndex(), 1);
  // Taken out of the view info before it is freed. A layout after this point then uses the default
  // buttons and not a freed object.
  rowsInfo->buttons = nullptr;
  buttons->Free();
  FinalizeNavigator();
}

}  // namespace grid_table_layout_tests
