// The table view's controller over four columns of 150 pixels and fifty rows
// of an in-memory data controller: the new-item row's keys, header clicks
// sent as mouse messages to the site, the horizontal scroll position and its
// limits, the scroll bars, paging, scrolling a column into view, the drag
// auto-scroll, the hit-test codes of every part of a laid-out view, the
// customization form's placement and the repainting of a pressed header.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../editors/FreedMemoryPoison.h"
#include "GridFixture.h"
#include "TableViewFixture.h"
#include "kxGridSite.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_view_controller_tests {

using table_view_fixture::TFixtureDataController;

// Four columns of 150 make 600 pixels of data in a grid 400 wide, so the horizontal scroll range
// is never empty at the start, and fifty rows of 20 pixels overflow the height of 300 in the same
// way. The expected positions in the tests are computed from these constants.
constexpr int kColumnWidth = 150;
constexpr int kRowCount = 50;
constexpr int kGridWidth = 400;
constexpr int kGridHeight = 300;

// Integer midpoint: edges 0 and 150 give 75. As the right and bottom edges are exclusive, the
// point stays inside a non-empty rectangle with non-negative coordinates, even one a single pixel
// wide.
TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// A column header drag that sets the controller's auto-scroll from the
// mouse, as the column moving object does, and counts how often the
// auto-scroll hid and showed its image.
class TTestMovingObject : public TkxGridDragAndDropObject {
  KL_CLASS(TTestMovingObject, TkxGridDragAndDropObject)
 public:
  using TkxGridDragAndDropObject::TkxGridDragAndDropObject;
  // Neither override calls the base, so no drag image is drawn or removed; the pair only counts.
  void HideDragImage() override { ++Hides; }
  void ShowDragImage() override { ++Shows; }
  // Static because the controller makes the object from its class reference and the tests never
  // hold a pointer to it. The counts outlive a test, so SetUp has to zero them.
  static inline int Hides = 0;
  static inline int Shows = 0;

 protected:
  // The base runs first and may decide Accepted; setting it afterwards makes every position count
  // as accepted. The point is then turned into a scroll direction and handed straight back to the
  // controller, so moving out of a scroll margin also switches the scrolling off.
  void DragMoved(const TPoint& P, bool& Accepted) override {
    TkxGridDragAndDropObject::DragMoved(P, Accepted);
    Accepted = true;
    auto* c = static_cast<TkxGridTableController*>(Controller());
    c->SetDragScrollDirection(c->GetDragScrollDirection(P.X, P.Y));
  }
};

// A stand-in for the customization form: made for the controller.
class TTestCustomizationForm : public TForm {
  KL_CLASS_META(TTestCustomizationForm, TForm, TkxGridTableCustomizationFormMeta)
 public:
  // Leaves controller null, so a form built this way fails the customization test's check of that
  // field.
  explicit TTestCustomizationForm(TComponent* AOwner) : TForm(AOwner) {}
  // The form gets no owner, so no component frees it along with its children; the customization
  // test expects it gone when the customization is switched off or the view is freed.
  explicit TTestCustomizationForm(TkxGridTableController* AController)
      : TForm(nullptr), controller(AController) {}
  TkxGridTableController* controller = nullptr;
};

// Puts the two test classes in place of the real ones through the virtual class getters. Nothing
// else of the controller is overridden, so the tests exercise its real behaviour.
class TTestController : public TkxGridTableController {
  KL_CLASS(TTestController, TkxGridTableController)
 public:
  using TkxGridTableController::TkxGridTableController;
  TkxDragAndDropObjectClass GetColumnHeaderMovingObjectClass() override {
    return &TTestMovingObject::StaticClass();
  }
  TkxGridTableCustomizationFormClass GetCustomizationFormClass() override {
    return &TTestCustomizationForm::StaticClass();
  }
};

// Makes the view build the test controller and the in-memory data controller. SetUp's static_cast
// of the data controller is valid only because of the second override.
class TControllerView : public TkxGridTableView {
  KL_CLASS(TControllerView, TkxGridTableView)
 public:
  using TkxGridTableView::TkxGridTableView;

 protected:
  TkxGridViewHandlerClass GetControllerClass() override { return &TTestController::StaticClass(); }
  TkxGridViewDataControllerClass GetDataControllerClass() override {
    return &TFixtureDataController::StaticClass();
  }
};

// Counts the view's events.
class TEventLog : public TObject {
  KL_CLASS(TEventLog, TObject)
 public:
  // Reads the position when the event arrives, so the log holds the values after each change and
  // shows both their order and any event too many.
  void LeftPosChanged(TObject*) { leftPos.push_back(controller->LeftPos()); }
  // Counts switching on and switching off alike, so one open and close adds two.
  void Customization(TObject*) { ++customizations; }
  // Has to be set before LeftPosChanged is attached to a view, as the handler uses it without a
  // null check.
  TkxGridTableController* controller = nullptr;
  std::vector<int> leftPos;
  int customizations = 0;
};

// Frees the view (or the column it draws) from inside one of its events.
class TViewFreer : public TObject {
  KL_CLASS(TViewFreer, TObject)
 public:
  void RecordChanged(TkxCustomGridTableView*, TkxCustomGridRecord*, TkxCustomGridRecord*, bool) {
    FreeView();
  }
  void TopChanged(TObject*) { FreeView(); }
  void CellClick(TkxCustomGridTableView*, TkxCustomGridCellViewInfo*, TMouseButton, TShiftState,
                 bool&) {
    FreeView();
  }
  void DrawCell(TkxCustomGridTableView*, TkxCanvas*, TkxCustomGridCellViewInfo* AViewInfo, bool&) {
    // Counts each cell drawn, whether or not it belongs to the column to be freed, so a test can
    // tell that more than one cell reached the handler.
    ++draws;
    auto* cell = dynamic_cast<TkxGridTableDataCellViewInfo*>(AViewInfo);
    // Acts on the first data cell of the chosen column only. The field is cleared before Free, so
    // the column's later cells, or an event fired while it is being freed, cannot free it twice.
    if (column && cell && cell->Item() == column) {
      TkxCustomGridTableItem* c = column;
      column = nullptr;
      c->Free();
    }
  }
  void FreeView() {
    // Counted before the null check, so an event that still arrives after the view is gone raises
    // the count and fails the check for exactly one call.
    ++calls;
    if (!view) return;
    // The field is emptied before Free: if destroying the view fires another of these events, the
    // nested call finds null and returns.
    TkxCustomGridView* v = view;
    view = nullptr;
    v->Free();
  }
  // Null means unarmed or already freed. Tests read it to learn whether the view still exists.
  TkxCustomGridView* view = nullptr;
  TkxCustomGridTableItem* column = nullptr;
  int calls = 0, draws = 0;
};

// Builds one visible grid with a single level and view for each test. The tests then call the
// controller directly, or send messages to the site when the message handling itself is being
// tested.
class GridTableViewControllerTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // The counters are static and would otherwise carry over from an earlier test.
    TTestMovingObject::Hides = TTestMovingObject::Shows = 0;
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, kGridWidth, kGridHeight);
    view = static_cast<TControllerView*>(TControllerView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    AddLevel(grid->RootLevel(), "Level1", view);
    // Without the box the column headers are the only header cells; tests that need the box switch
    // it on and lay the view out again.
    view->GetOptionsView()->SetGroupByBox(false);
    // A fixed row height keeps the number of visible rows from depending on the font.
    view->GetOptionsView()->SetDataRowHeight(20);
    for (const char* caption : {"Name", "Login", "Url", "Note"}) {
      TkxGridColumn* column = view->CreateColumn();
      column->SetCaption(caption);
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->SetWidth(kColumnWidth);
    }
    dc = static_cast<TFixtureDataController*>(view->GetDataController());
    // The record count comes before the values, which are written to records that must already
    // exist.
    dc->SetRecordCount(kRowCount);
    // Each value is a letter and the row number: row 4, column 2 gives (28 + 6) % 26 = 8, so "i4".
    // In column 0 the letters run a, h, o, v, c, so row order is not sorted order, and the number
    // keeps values within a column distinct.
    for (int r = 0; r < kRowCount; ++r)
      for (int c = 0; c < 4; ++c)
        dc->SetValue(r, c, AnsiString(1, char('a' + (r * 7 + c * 3) % 26)) + std::to_string(r));
    controller = view->GetController();
    // Goes in before the handlers are attached, because LeftPosChanged dereferences it.
    log.controller = controller;
    view->OnLeftPosChanged = TNotifyEvent(&log, &TEventLog::LeftPosChanged);
    view->OnCustomization = TNotifyEvent(&log, &TEventLog::Customization);
    form->Show();
    // Laid out by hand after Show, so each test starts from the fixed 400 by 300 rectangle.
    Layout();
  }

  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  TkxGridSite* Site() { return Info()->Site(); }
  // Drops the cached values first, so that options and widths changed by a test reach the new
  // layout, then calculates at once. Tests can read bounds straight afterwards without waiting for
  // a paint. Call it after any change whose geometry is then inspected.
  void Layout() {
    static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache())->UnassignValues(false);
    Info()->MainCalculate(TRect(0, 0, kGridWidth, kGridHeight));
  }
  TkxGridColumn* Column(int AIndex) { return view->GetColumn(AIndex); }
  // Looks the cell up in the current layout each time. Ask again after a layout instead of keeping
  // the pointer.
  TkxGridColumnHeaderViewInfo* HeaderCell(int AIndex) {
    return Info()->Header()->FindItem(Column(AIndex));
  }
  TkxCustomGridRecord* Row(int AIndex) { return view->GetViewData()->GetRecordByIndex(AIndex); }
  // The index counts visible rows from the top, not records; the two agree only while the top
  // record is 0. The result is null when the item is not a row.
  TkxCustomGridRowViewInfo* RowInfo(int AIndex) {
    return dynamic_cast<TkxCustomGridRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex));
  }
  // How far the columns scroll: their width beyond the client area.
  int MaxLeftPos() { return kColumnWidth * 4 - Info()->GetClientWidth(); }
  // Calls the controller directly, so neither keyboard focus nor the window is involved. KeyDown
  // takes the key by reference and zeroes it when it consumes it; the returned copy therefore
  // shows 0 for consumed and the unchanged key otherwise.
  WORD Key(WORD AKey, TShiftState AShift = {}) {
    controller->KeyDown(AKey, AShift);
    return AKey;
  }
  // A mouse message to the site at a point of its client area.
  void SendMouse(UINT AMessage, const TPoint& P, WPARAM AKeys = 0) {
    // SendMessage returns only after the site has handled the message, so its effects can be
    // checked on the next line.
    SendMessageA(Site()->Handle(), AMessage, AKeys, MAKELPARAM(P.X, P.Y));
  }
  // Falls back to the system metric when there is no global Mouse object.
  int Threshold() { return Mouse ? Mouse->DragThreshold() : GetSystemMetrics(SM_CXDRAG); }

  TFakePainterGrid* grid = nullptr;
  TControllerView* view = nullptr;
  TFixtureDataController* dc = nullptr;
  TkxGridTableController* controller = nullptr;
  TEventLog log;
};

// ---------------------------------------------------------------------------
// Keys

TEST_F(GridTableViewControllerTest, TheNewItemRowTakesUpAndPageKeysAndRefusesDelete) {
  view->GetOptionsView()->SetNewItemRow(true);
  // With confirmation on, a delete that went ahead would have to ask first, and the scripted UI
  // would record the message box that the end of the test looks for.
  view->OptionsData()->SetDeletingConfirmation(true);
  Layout();
  TkxCustomGridRecord* newItemRow = view->GetViewData()->GetNewItemRow();
  ASSERT_NE(newItemRow, nullptr);
  // The steps start on row 0, the row just below the new-item row.
  controller->SetFocusedRecord(Row(0));
  struct Step {
    const char* name;
    WORD key;
    WORD keyAfter;  // 0: consumed
    bool newItemRowFocused;
    int focusedRow;  // when not on the new-item row
  };
  const Step steps[] = {
      {"Up on the first data row", VK_UP, 0, true, -1},
      {"Page Up on the new-item row", VK_PRIOR, 0, true, -1},
      {"Delete on the new-item row", VK_DELETE, VK_DELETE, true, -1},
      {"Down from the new-item row", VK_DOWN, 0, false, 0},
      {"Down to the next row", VK_DOWN, 0, false, 1},
      // The base pages up to the first row and leaves the key to others.
      {"Page Up to the first row", VK_PRIOR, VK_PRIOR, false, 0},
      {"Page Up again", VK_PRIOR, 0, true, -1},
      {"Page Down from the new-item row", VK_NEXT, 0, false, 0},
  };
  // The steps share one controller, each starting where the last one ended: up to the new-item
  // row, down to rows 0 and 1, then up again. Page Up from row 1 stops at row 0 with the key
  // unconsumed; only a second Page Up, pressed on row 0, reaches the new-item row.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(Key(step.key), step.keyAfter);
    // Comparing both ways catches a focus that stayed on the new-item row as well as one that
    // failed to get there.
    EXPECT_EQ(controller->GetFocusedRow() == newItemRow, step.newItemRowFocused);
    if (!step.newItemRowFocused) {
      EXPECT_EQ(controller->GetFocusedRow(), Row(step.focusedRow));
    }
  }
  // Delete asked nothing and deleted nothing.
  EXPECT_TRUE(ui.RequestsOf(TScriptedUIService::ukMessageBox).empty());
  EXPECT_EQ(dc->GetRecordCount(), kRowCount);
  EXPECT_FALSE(controller->CanAppend());
}

TEST_F(GridTableViewControllerTest, ShiftWithUpAndDownExtendsTheSelectionFromTheAnchor) {
  view->GetOptionsSelection()->SetMultiSelect(true);
  // The keys below arrive as window messages, so the grid takes the focus first.
  grid->SetFocus();
  Layout();
  // Row 3 becomes the focused row and the anchor from which the Shift steps extend.
  controller->FocusRecord(3, true);
  // Keys as the user presses them: messages to the site, Shift from the
  // keyboard state.
  auto press = [&](WORD AKey, bool AShift) {
    // A sent key message does not change the thread's keyboard state, so Shift is written there by
    // hand; the high bit 0x80 marks a key as down.
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = AShift ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageA(Site()->Handle(), WM_KEYDOWN, AKey, 0);
    SendMessageA(Site()->Handle(), WM_KEYUP, AKey, 0);
    // Shift is put back up after every press, so it cannot leak into the next one.
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
  };
  auto selected = [&] {
    std::vector<int> rows;
    // Collects row indices and sorts them, because the order in which the controller lists the
    // selected records is not what is tested.
    for (int i = 0; i < controller->SelectedRecordCount(); ++i)
      rows.push_back(controller->SelectedRecords(i)->Index());
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  struct Step {
    const char* name;
    WORD key;
    bool shift;
    std::vector<int> selection;
  } steps[] = {
      {"Shift+Down", VK_DOWN, true, {3, 4}},
      {"Shift+Down again", VK_DOWN, true, {3, 4, 5}},
      {"Shift+Up", VK_UP, true, {3, 4}},
      {"Shift+Up past the anchor", VK_UP, true, {3}},
      {"Shift+Up above it", VK_UP, true, {2, 3}},
      {"Down alone", VK_DOWN, false, {3}},
      {"Shift+Down from the new anchor", VK_DOWN, true, {3, 4}},
      {"Up alone", VK_UP, false, {3}},
  };
  // The focus goes 4, 5, 4, 3, 2 while the anchor stays at 3, so the range shrinks to {3} and then
  // grows on the other side to {2, 3}. A move without Shift leaves only the new row selected and
  // makes it the anchor, which is why the next Shift+Down gives {3, 4}.
  for (const Step& step : steps) {
    press(step.key, step.shift);
    EXPECT_EQ(selected(), step.selection) << step.name;
  }
}

TEST_F(GridTableViewControllerTest, ExpandingOrCollapsingEveryGroupIsOnePassOverTheRows) {
  // Grouping by the first column, whose values the lambda below rewrites.
  Column(0)->SetGroupIndex(0);
  // Two records in each group; the blocks allocated count the work.
  auto work = [&](int AGroups) {
    // Also resizes between the two measurements, so the larger run starts from the smaller one's
    // data with every value of column 0 replaced.
    dc->SetRecordCount(AGroups * 2);
    for (int r = 0; r < AGroups * 2; ++r) {
      char group[16];
      // r / 2 gives records 0 and 1 the group "g00000", records 2 and 3 "g00001". Zero padding
      // makes string order equal to number order, and six characters and the terminator fit the
      // buffer.
      snprintf(group, sizeof group, "g%05d", r / 2);
      dc->SetValue(r, 0, AnsiString(group));
    }
    Layout();
    TkxGridViewData* data = view->GetViewData();
    // Taken after the data and the layout are in place, so the difference covers only Expand and
    // Collapse.
    const TAllocationTotals before = AllocationTotals();
    data->Expand(true);
    // Expanded, each group is one group row and two data rows: 40 groups give 120 rows, 400 give
    // 1200. Collapsed, only the group rows remain.
    EXPECT_EQ(data->RecordCount(), AGroups * 3);
    data->Collapse(true);
    EXPECT_EQ(data->RecordCount(), AGroups);
    return AllocationTotals().blocks - before.blocks;
  };
  // The limit of twenty times sits between growth in step with the rows, about 10 times, and
  // quadratic growth, about 100 times, which leaves room for allocations that do not scale
  // exactly.
  const long long small = work(40);
  const long long large = work(400);
  // Ten times the rows are about ten times the work; group by group it was a
  // hundred times.
  EXPECT_LT(large, small * 20) << small << " " << large;
}

// --- handlers that free the view ------------------------------------------------------------

// The fixture's view, freed by a handler of the key or click that fired it.
class GridViewFreedTest : public GridTableViewControllerTest {
 protected:
  void TearDown() override {
    // Null when a test stopped before Arm.
    if (freer) freer->Free();
    GridTableViewControllerTest::TearDown();
  }
  // Gets focus, pending messages, layout and the first focused record out of the way before a test
  // attaches its handler, so none of these can fire the freeing event early. Once it has fired,
  // the fixture's own view pointer dangles, and tests have to ask freer->view instead.
  void Arm() {
    grid->SetFocus();
    Application->ProcessMessages();
    Layout();
    controller->FocusRecord(0, false);
    freer = Create<TViewFreer>();
    freer->view = view;
    // Kept beforehand because the level outlives the view and shows afterwards whether it still
    // points to it.
    level = grid->RootLevel()->Items(0);
  }
  void ExpectFreed() {
    // Runs whatever was posted while the view was being freed, so a late message that still
    // reaches for the view shows up here and not in a later test.
    Application->ProcessMessages();
    // One call means the event fired, and did not fire again during or after the destruction.
    EXPECT_EQ(freer->calls, 1);
    EXPECT_EQ(freer->view, nullptr);
    EXPECT_EQ(level->GridView(), nullptr);
  }
  TViewFreer* freer = nullptr;
  TkxGridLevel* level = nullptr;
};

TEST_F(GridViewFreedTest, ByTheFocusedRecordChangeOfADownKey) {
  Arm();
  // Attached only after Arm has focused record 0, so the Down key's move to record 1 is the first
  // change it sees.
  view->OnFocusedRecordChanged =
      TkxGridFocusedRecordChangedEvent(freer, &TViewFreer::RecordChanged);
  SendMessageA(Site()->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  ExpectFreed();
}

TEST_F(GridViewFreedTest, ByTheTopRecordChangeOfAPageDownKey) {
  Arm();
  view->OnTopRecordIndexChanged = TNotifyEvent(freer, &TViewFreer::TopChanged);
  // Read once before the first key: Site() goes through the view, which may be gone by the second.
  HWND site = Site()->Handle();
  // The first goes to the page's last row, the second turns the page.
  SendMessageA(site, WM_KEYDOWN, VK_NEXT, 0);
  // Skipped if the first key has already turned the page and freed the view.
  if (freer->view) SendMessageA(site, WM_KEYDOWN, VK_NEXT, 0);
  ExpectFreed();
}

TEST_F(GridViewFreedTest, ByACellClick) {
  Arm();
  view->OnCellClick = TkxGridCellClickEvent(freer, &TViewFreer::CellClick);
  ASSERT_NE(RowInfo(0), nullptr);
  // The point and the window handle are both taken before the press, while the view is certain to
  // exist.
  const TPoint at = Center(RowInfo(0)->Bounds);
  HWND site = Site()->Handle();
  SendMessageA(site, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
  // The release is sent only if the press did not already fire the click and free the view.
  if (freer->view) SendMessageA(site, WM_LBUTTONUP, 0, MAKELPARAM(at.X, at.Y));
  ExpectFreed();
}

TEST_F(GridTableViewControllerTest, AColumnFreedWhileItsCellsPaintGoesWhenThePaintEnds) {
  TViewFreer* freer = Create<TViewFreer>();
  // The second column, so that other cells are laid out on both sides of the one freed in
  // mid-paint.
  freer->column = Column(1);
  view->OnCustomDrawCell = TkxGridTableDataCellCustomDrawEvent(freer, &TViewFreer::DrawCell);
  auto bitmap = DrawToBitmap(grid);
  // More than one cell went through the handler during the paint in which the column was freed.
  EXPECT_GT(freer->draws, 1);
  EXPECT_EQ(freer->column, nullptr);
  // By the time the paint has returned, the column is out of the view.
  EXPECT_EQ(view->GetColumnCount(), 3);
  // The next paint lays out the three that are left.
  view->OnCustomDrawCell = {};
  bitmap = DrawToBitmap(grid);
  EXPECT_NE(HeaderCell(2), nullptr);
  // Freed only after the handler has been removed, so the view no longer holds a reference to it.
  freer->Free();
}

TEST_F(GridTableViewControllerTest, LeftMovesToThePreviousCellAndScrollsOnTheFirst) {
  controller->SetFocusedRecord(Row(2));
  controller->SetFocusedColumn(Column(0));
  // An offset that is not a multiple of ten makes the last scroll a short one.
  controller->SetLeftPos(25);
  ASSERT_EQ(controller->LeftPos(), 25);
  struct Step {
    WORD key;
    int column;
    int leftPos;
  };
  // On the first cell 10 pixels at a time to 0; from the second cell to the
  // first, which is in view.
  const Step steps[] = {{VK_LEFT, 0, 15}, {VK_LEFT, 0, 5},  {VK_LEFT, 0, 0},
                        {VK_LEFT, 0, 0},  {VK_RIGHT, 1, 0}, {VK_LEFT, 0, 0}};
  int i = 0;
  // 25 goes to 15 and 5, then 5 - 10 is cut to 0, and a further Left stays at 0 yet is still
  // consumed. Right moves to the second column, at 150 to 300 and so already in view; Left from
  // there changes the column and scrolls nothing.
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(Key(step.key), 0);
    EXPECT_EQ(controller->GetFocusedColumn(), Column(step.column));
    EXPECT_EQ(controller->LeftPos(), step.leftPos);
    EXPECT_EQ(controller->GetFocusedRow(), Row(2));
  }
  // Without cell selection Left scrolls at once.
  view->GetOptionsSelection()->SetCellSelect(false);
  // The focused column is still the first one, and 40 - 10 gives 30 on the first key.
  controller->SetLeftPos(40);
  Key(VK_LEFT);
  EXPECT_EQ(controller->LeftPos(), 30);
}

// ---------------------------------------------------------------------------
// Header clicks

TEST_F(GridTableViewControllerTest, HeaderClicksSortOnlyWhenReleasedNearThePress) {
  // The box is needed for the step that clicks the grouped column's header there.
  view->GetOptionsView()->SetGroupByBox(true);
  view->GetOptionsCustomize()->SetColumnHidingOnGrouping(false);
  TkxGridColumn* a = Column(0);
  TkxGridColumn* b = Column(1);
  TkxGridColumn* note = Column(3);
  note->SetGroupIndex(0);
  note->SetSortOrder(soDescending);
  b->SetSortOrder(soAscending);
  // The click area depends on the system's drag threshold, so the release offsets are expressed in
  // it.
  const int t = Threshold();
  struct Step {
    const char* name;
    TkxGridColumn* column;
    bool inGroupByBox;
    WPARAM keys;
    TPoint release;  // from the press point
    TkxDataSortOrder a, b, note;
  };
  const Step steps[] = {
      {"plain click: ascending, the others unsorted", a, false, 0, TPoint(0, 0), soAscending,
       soNone, soDescending},
      {"again: descending", a, false, 0, TPoint(t - 1, t - 1), soDescending, soNone, soDescending},
      {"Shift adds", b, false, MK_SHIFT, TPoint(-t, -t), soDescending, soAscending, soDescending},
      {"Ctrl removes", a, false, MK_CONTROL, TPoint(0, 0), soNone, soAscending, soDescending},
      {"the grouped column keeps the others", note, true, 0, TPoint(0, 0), soNone, soAscending,
       soAscending},
      {"released right of the area", a, false, 0, TPoint(t, 0), soNone, soAscending, soAscending},
      {"released above the area", a, false, 0, TPoint(0, -t - 1), soNone, soAscending, soAscending},
  };
  // The sort orders carry over from step to step. A plain click on the first column clears the
  // second but leaves the grouped one descending. With a threshold of 5, releases at (4, 4) and
  // (-5, -5) still count as clicks while (5, 0) and (0, -6) do not, so the area includes its left
  // and top edges and excludes the right one.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // A click that sorts can rebuild the view, so the cells are laid out and looked up afresh for
    // each step.
    Layout();
    TkxGridColumnContainerViewInfo* container =
        step.inGroupByBox ? static_cast<TkxGridColumnContainerViewInfo*>(Info()->GroupByBox())
                          : Info()->Header();
    TkxGridColumnHeaderViewInfo* cell = container->FindItem(step.column);
    ASSERT_NE(cell, nullptr);
    // The middle of the text keeps clear of the filter button and the sizing edge, which answer
    // with other hit-test codes.
    const TPoint p = Center(cell->TextAreaBounds);
    // Shift and Ctrl travel in the message's key flags here, not in the keyboard state.
    SendMouse(WM_LBUTTONDOWN, p, MK_LBUTTON | step.keys);
    EXPECT_EQ(controller->PressedColumn(), step.column);
    SendMouse(WM_LBUTTONUP, TPoint(p.X + step.release.X, p.Y + step.release.Y), step.keys);
    // The release clears the pressed column even when it falls too far away to sort.
    EXPECT_EQ(controller->PressedColumn(), nullptr);
    EXPECT_EQ(a->SortOrder(), step.a);
    EXPECT_EQ(b->SortOrder(), step.b);
    EXPECT_EQ(note->SortOrder(), step.note);
    EXPECT_EQ(note->GroupIndex(), 0);
  }
}

// Frees the column whose header is clicked, as an application rebuilding its
// columns may.
class TColumnFreer : public TObject {
  KL_CLASS(TColumnFreer, TObject)
 public:
  // The controller is still handling the press when this returns, and the column it was given no
  // longer exists.
  void HeaderClicked(TkxGridTableView*, TkxGridColumn* AColumn) { AColumn->Free(); }
};

TEST_F(GridTableViewControllerTest, AColumnFreedByItsHeaderClickIsNoLongerPressed) {
  TColumnFreer freer;
  view->OnColumnHeaderClick = TkxGridColumnEvent(&freer, &TColumnFreer::HeaderClicked);
  // Computed before the press, because the header cell goes with its column.
  const TPoint p = Center(HeaderCell(1)->TextAreaBounds);
  SendMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
  // The count has already dropped before any release, so the click event fires on the press.
  EXPECT_EQ(view->GetColumnCount(), 3);
  EXPECT_EQ(controller->PressedColumn(), nullptr);
  // The release lands on whatever now occupies that place and must not count as the end of a click
  // there.
  SendMouse(WM_LBUTTONUP, p);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Column(c)->SortOrder(), soNone);
}

TEST_F(GridTableViewControllerTest, ADoubleClickOnAGroupRowTogglesIt) {
  Column(3)->SetGroupIndex(0);
  Layout();
  // With the view grouped, row 0 is a group row, and it starts collapsed.
  TkxCustomGridRecord* group = Row(0);
  ASSERT_TRUE(group->GetExpandable());
  ASSERT_FALSE(group->Expanded());
  // Stays valid throughout the test, since the first group row keeps its place whether expanded or
  // not.
  const TPoint p = Center(RowInfo(0)->Bounds);
  // A single click first, to show that only the double click toggles.
  SendMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
  SendMouse(WM_LBUTTONUP, p);
  EXPECT_FALSE(Row(0)->Expanded());
  // Windows sends this message in place of the second button-down. Sending it directly makes the
  // test independent of the double-click time.
  SendMouse(WM_LBUTTONDBLCLK, p, MK_LBUTTON);
  SendMouse(WM_LBUTTONUP, p);
  EXPECT_TRUE(Row(0)->Expanded());
  // Expanding added rows, so the view is laid out again before the next click is hit-tested.
  Layout();
  SendMouse(WM_LBUTTONDBLCLK, p, MK_LBUTTON);
  SendMouse(WM_LBUTTONUP, p);
  EXPECT_FALSE(Row(0)->Expanded());
}

TEST_F(GridTableViewControllerTest, PressingAHeaderRepaintsItsCellsOnly) {
  // Carries out any pending paint, so it does not mix with what the steps invalidate.
  Site()->Update();
  struct Step {
    TkxGridColumn* pressed;
    std::vector<int> repainted;  // header cells
  };
  // A change of pressed column repaints the old header and the new one: from 1 to 2 gives both,
  // from 2 to none gives only 2. Pressing the same column again repaints nothing.
  const Step steps[] = {{Column(1), {1}}, {Column(1), {}}, {Column(2), {1, 2}}, {nullptr, {2}}};
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    // Empties the update region, so each step sees only its own invalidation.
    ValidateRect(Site()->Handle(), nullptr);
    controller->SetPressedColumn(step.pressed);
    // GetUpdateRgn fills an existing region and does not create one, hence the empty one made
    // first.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(Site()->Handle(), region, FALSE);
    // Three columns only: the middle of the third is near 375 and still in view, while the fourth
    // starts at 450, beyond the grid's width of 400, and can never appear in the update region.
    for (int c = 0; c < 3; ++c) {
      const TRect bounds = HeaderCell(c)->Bounds;
      const bool expected =
          std::find(step.repainted.begin(), step.repainted.end(), c) != step.repainted.end();
      EXPECT_EQ(PtInRegion(region, Center(bounds).X, Center(bounds).Y) != 0, expected) << c;
    }
    // The region belongs to the caller and has to be deleted on every pass.
    DeleteObject(region);
  }
}

// ---------------------------------------------------------------------------
// Horizontal position, scroll bars and pages

TEST_F(GridTableViewControllerTest, LeftPosIsClampedAndReportedOncePerChange) {
  // Makes sure that 30 is a real position inside the range and not already clamped.
  ASSERT_GT(MaxLeftPos(), 100);
  struct Step {
    int value;
    int leftPos;
  };
  // Each value comes twice, or is clamped to the same limit twice, so a report made without a
  // change would show.
  const Step steps[] = {{30, 30},
                        {30, 30},
                        {-50, 0},
                        {-50, 0},
                        {kColumnWidth * 4, MaxLeftPos()},
                        {MaxLeftPos() + 1, MaxLeftPos()}};
  std::vector<int> reported;
  for (const Step& step : steps) {
    controller->SetLeftPos(step.value);
    EXPECT_EQ(controller->LeftPos(), step.leftPos) << step.value;
    // Builds the expected events by dropping repeats: 30, 0 and the maximum, three reports for six
    // calls.
    if (reported.empty() || reported.back() != step.leftPos) reported.push_back(step.leftPos);
  }
  EXPECT_EQ(log.leftPos, reported);
  // The header cells moved with it.
  EXPECT_EQ(HeaderCell(3)->Bounds.Right, Info()->GetClientBounds().Right);
  // A narrower view re-clamps its position when it is laid out again.
  for (int c = 1; c < 4; ++c) Column(c)->SetWidth(40);
  // The widths are now 150 + 3 * 40 = 270, less than the client area, so the only position left is
  // 0.
  Layout();
  // The layout alone is not relied on for the position; this call brings it back into range.
  controller->CheckTopRecordIndex();
  EXPECT_EQ(controller->LeftPos(), 0);
}

TEST_F(GridTableViewControllerTest, ScrollBarsSpanTheDataWidthAndTheRecords) {
  controller->SetLeftPos(20);
  controller->InitScrollBarsParameters();
  const TkxScrollBarData& h = Site()->HScrollBar()->Data;
  EXPECT_EQ(h.Min, 0);
  // The range runs from 0 to 599 inclusive. With a page of the client width, the thumb's last
  // position is 599 - page + 1, the same as MaxLeftPos.
  EXPECT_EQ(h.Max, kColumnWidth * 4 - 1);
  EXPECT_EQ(h.PageSize, Info()->GetClientWidth());
  EXPECT_EQ(h.SmallChange, 10);
  EXPECT_EQ(h.Position, 20);
  const TkxScrollBarData& v = Site()->VScrollBar()->Data;
  // Rows are counted from 0, so fifty of them end at 49.
  EXPECT_EQ(v.Max, kRowCount - 1);
  EXPECT_EQ(v.PageSize, controller->GetVisibleRecordCount());
  EXPECT_EQ(v.SmallChange, 1);
  EXPECT_TRUE(controller->IsScrollBarRangeChecked(sbHorizontal));
  EXPECT_FALSE(controller->IsScrollBarRangeChecked(sbVertical));
  EXPECT_EQ(controller->GetWheelScrollKind(), 2);

  // The horizontal bar's actions.
  struct Case {
    TScrollCode code;
    int position;
    int leftPos;
  };
  // Columns twice as wide, so that a page fits in the scroll range.
  for (int i = 0; i < 4; ++i) Column(i)->SetWidth(2 * kColumnWidth);
  Layout();
  const int page = controller->GetDataAreaBounds().Width();
  const int max = 8 * kColumnWidth - Info()->GetClientWidth();
  // Guards the page-down case: without room for a full page after 20, the result would be clamped
  // and the expected 20 + page would be wrong.
  ASSERT_LT(20 + page, max);
  const Case cases[] = {{scLineDown, 0, 30}, {scLineUp, 0, 20},   {scPageDown, 0, 20 + page},
                        {scPageUp, 0, 20},   {scTrack, 77, 77},   {scTrack, -5, 0},
                        {scPageUp, 0, 0},    {scTrack, 5000, max}};
  // The cases run on from the position 20 set at the top: 30, 20, one page on and back, then 77.
  // Tracking to -5 is clamped to 0, where a page up does nothing, and 5000 is clamped to the
  // maximum.
  for (const Case& c : cases) {
    // Scroll takes the position by reference and must return the one actually reached. The value
    // passed in matters only for tracking; the line and page codes start from the current
    // position.
    int pos = c.position;
    controller->Scroll(sbHorizontal, c.code, pos);
    EXPECT_EQ(controller->LeftPos(), c.leftPos) << c.code;
    EXPECT_EQ(pos, c.leftPos) << c.code;
  }
}

TEST_F(GridTableViewControllerTest, PagesKeepOneRecordInViewAlsoInGridMode) {
  const int visible = controller->GetVisibleRecordCount();
  // With two or fewer visible records the usual page step could not be told from the one-record
  // step tested at the end.
  ASSERT_GT(visible, 2);
  for (bool gridMode : {false, true}) {
    SCOPED_TRACE(gridMode ? "grid mode" : "plain");
    dc->FixtureProvider()->gridMode = gridMode;
    controller->SetTopRecordIndex(3);
    Layout();
    controller->ScrollPageDown();
    // With 10 visible records the top goes from 3 to 12: the last record in view becomes the
    // first, and one record stays as a landmark.
    EXPECT_EQ(controller->TopRecordIndex(), 3 + visible - 1);
    // The page size comes from the laid-out rows, so the view is laid out at the new top before
    // paging back.
    Layout();
    controller->ScrollPageUp();
    EXPECT_EQ(controller->TopRecordIndex(), 3);
  }
  // Switched back, so that the remaining checks run on plain data.
  dc->FixtureProvider()->gridMode = false;
  // At the top nothing goes further up.
  controller->SetTopRecordIndex(0);
  Layout();
  controller->ScrollPageUp();
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  // One visible record: one record down.
  Info()->MainCalculate(TRect(0, 0, kGridWidth, Info()->GetHeightForRows(1)));
  ASSERT_EQ(controller->GetVisibleRecordCount(), 1);
  // The usual step of visible minus one would be 0 here and the view would never move, so the step
  // has to be at least one record.
  controller->ScrollPageDown();
  EXPECT_EQ(controller->TopRecordIndex(), 1);
  controller->ScrollPageUp();
  EXPECT_EQ(controller->TopRecordIndex(), 0);
}

TEST_F(GridTableViewControllerTest, MakeItemVisibleScrollsTheHeaderIntoTheDataArea) {
  const TRect area = controller->GetDataAreaBounds();
  // Right of the area: its right edge comes to the area's right edge.
  controller->MakeItemVisible(Column(2));
  // The third column ends at 450, so the position is 450 minus the area's width, the smallest
  // scroll that shows it whole.
  EXPECT_EQ(controller->LeftPos(), kColumnWidth * 3 - area.Width());
  EXPECT_EQ(HeaderCell(2)->Bounds.Right, area.Right);
  // Already inside: nothing moves.
  const int leftPos = controller->LeftPos();
  controller->MakeItemVisible(Column(2));
  EXPECT_EQ(controller->LeftPos(), leftPos);
  // Left of the area: its left edge comes to the area's left edge.
  controller->SetLeftPos(MaxLeftPos());
  // Makes sure that the second column, which starts at 150, really is cut off on the left before
  // it is scrolled into view.
  ASSERT_LT(HeaderCell(1)->Bounds.Left, area.Left);
  controller->MakeItemVisible(Column(1));
  // Its left edge lies one column's width into the data, so the position is exactly 150.
  EXPECT_EQ(controller->LeftPos(), kColumnWidth);
  EXPECT_EQ(HeaderCell(1)->Bounds.Left, area.Left);
  // A column wider than the area shows its left edge.
  Column(3)->SetWidth(area.Width() + 50);
  Layout();
  controller->MakeItemVisible(Column(3));
  // Aligning the right edge would push the start of the column out of view; the left edge wins, at
  // 3 * 150 = 450.
  EXPECT_EQ(controller->LeftPos(), kColumnWidth * 3);
}

// ---------------------------------------------------------------------------
// Drag auto-scroll

TEST_F(GridTableViewControllerTest, DraggingNearTheRightEdgeScrollsTenPixelsEvery35ms) {
  // The test moves the real mouse cursor, so no other window may lie over the form.
  ShowOnTop(form);
  const TRect area = controller->GetDataAreaBounds();
  const TPoint press = Center(HeaderCell(0)->TextAreaBounds);
  // Five pixels inside the right edge, well within the scroll margin, and far enough from the
  // press to start a drag.
  const TPoint edge(area.Right - 5, press.Y);
  SendMouse(WM_LBUTTONDOWN, press, MK_LBUTTON);
  // The mouse stays where the drag went: the auto-scroll replays it.
  const TPoint screen = Site()->ClientToScreen(edge);
  SetCursorPos(screen.X, screen.Y);
  SendMouse(WM_MOUSEMOVE, edge, MK_LBUTTON);
  ASSERT_EQ(Site()->DragAndDropState(), ddsInProcess);
  EXPECT_EQ(controller->DragScrollDirection(), kxsdRight);
  ASSERT_NE(controller->DragScrollTimer(), nullptr);
  EXPECT_EQ(controller->DragScrollTimer()->Interval(), 35u);
  const DWORD start = GetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return controller->LeftPos() == MaxLeftPos(); }));
  const DWORD elapsed = GetTickCount() - start;
  // Ten pixels a tick, up to the end.
  std::vector<int> expected;
  // One report for each tick, the last one shorter: a maximum of 217 would give 10, 20 and so on
  // to 210, then 217.
  for (int x = 10; x < MaxLeftPos(); x += 10) expected.push_back(x);
  expected.push_back(MaxLeftPos());
  EXPECT_EQ(log.leftPos, expected);
  // A number of ticks spans at least one interval fewer, as the first may come before the clock is
  // read. The extra 20 allows for the coarse steps of GetTickCount.
  EXPECT_GE(elapsed + 20, 35u * (expected.size() - 1));
  // The image is hidden and shown once around each actual move, so the counts match the number of
  // positions.
  EXPECT_EQ(TTestMovingObject::Hides, static_cast<int>(expected.size()));
  EXPECT_EQ(TTestMovingObject::Shows, TTestMovingObject::Hides);
  // At the end the timer goes on but nothing moves.
  Pump(100);
  // The wait is longer than two timer intervals, so ticks did arrive and reported no change.
  EXPECT_EQ(log.leftPos.size(), expected.size());
  // Back inside the area the scrolling stops; the release ends it all.
  SendMouse(WM_MOUSEMOVE, Center(area), MK_LBUTTON);
  EXPECT_EQ(controller->DragScrollDirection(), kxsdNone);
  // The timer exists only while there is a direction to scroll in.
  EXPECT_EQ(controller->DragScrollTimer(), nullptr);
  SendMouse(WM_MOUSEMOVE, TPoint(area.Left + 3, press.Y), MK_LBUTTON);
  EXPECT_EQ(controller->DragScrollDirection(), kxsdLeft);
  // Released while scrolling left, to show that the end of the drag also clears a direction that
  // is still active.
  SendMouse(WM_LBUTTONUP, TPoint(area.Left + 3, press.Y));
  EXPECT_EQ(controller->DragScrollDirection(), kxsdNone);
  EXPECT_EQ(controller->DragScrollTimer(), nullptr);
  EXPECT_EQ(controller->PressedColumn(), nullptr);
  // The press began on this column's header, but a release that ends a drag must not sort it.
  EXPECT_EQ(Column(0)->SortOrder(), soNone);
}

TEST_F(GridTableViewControllerTest, DragScrollDirectionsOfThePartsOfTheView) {
  const TRect area = controller->GetDataAreaBounds();
  // Two pixels below the header's top, away from the rows, so the vertical check has nothing to
  // answer.
  const int y = HeaderCell(0)->Bounds.Top + 2;
  struct Case {
    const char* name;
    TPoint p;
    TkxScrollDirection direction;
  };
  const Case cases[] = {
      {"left margin", TPoint(area.Left + 14, y), kxsdLeft},
      {"past the left margin", TPoint(area.Left + 15, y), kxsdNone},
      {"right margin", TPoint(area.Right - 15, y), kxsdRight},
      {"past the right margin", TPoint(area.Right - 16, y), kxsdNone},
      {"outside the area", TPoint(area.Right + 2, y), kxsdNone},
  };
  // Both margins are 15 pixels wide: Left to Left + 14 on one side, Right - 15 to Right - 1 on the
  // other, since the right edge is exclusive. Each pair of cases tests the last pixel inside and
  // the first one outside.
  for (const Case& c : cases)
    EXPECT_EQ(controller->GetDragScrollDirection(c.p.X, c.p.Y), c.direction) << c.name;
  // Over the last visible record the base answer comes first.
  TkxCustomGridRowViewInfo* last = RowInfo(controller->GetVisibleRecordCount() - 1);
  // The point is in the right margin as well, so the horizontal answer would be right; down is
  // expected because the vertical check takes precedence.
  EXPECT_EQ(controller->GetDragScrollDirection(area.Right - 5, Center(last->Bounds).Y), kxsdDown);
}

// ---------------------------------------------------------------------------
// Hit tests

TEST_F(GridTableViewControllerTest, EveryPartOfALaidOutViewAnswersItsCode) {
  // Every optional part is switched on before a single layout, so all the codes are tested against
  // one consistent geometry.
  view->GetOptionsView()->SetGroupByBox(true);
  view->GetOptionsView()->SetFooter(true);
  view->GetOptionsView()->SetIndicator(true);
  view->GetOptionsCustomize()->SetDataRowSizing(true);
  view->GetOptionsCustomize()->SetColumnHidingOnGrouping(false);
  view->Filtering()->SetVisible(fvAlways);
  TkxDataFilterCriteria* filter = view->DataController()->Filter();
  // The fixture's values are one letter and a number, so none equals "zz": the filter fills the
  // filter bar and its buttons without removing a row.
  Column(1)->DataBinding()->AddFilterItem(filter->Root(), foNotEqual, AnsiString("zz"), "zz",
                                          false);
  filter->SetActive(true);
  // Gives the footer a cell under the second column for the footer case to hit.
  auto* summary = dynamic_cast<TkxGridTableSummaryItem*>(
      view->DataController()->Summary()->FooterSummaryItems()->Add());
  summary->SetColumn(Column(1));
  summary->SetKind(skCount);
  Column(3)->SetGroupIndex(0);
  // Opens the group rows so that data rows are laid out under them.
  view->GetViewData()->Expand(false);
  Layout();

  TkxGridColumnHeaderViewInfo* name = HeaderCell(0);
  TkxGridFooterViewInfo* footer = Info()->Footer();
  TkxGridFilterButtonsViewInfo* buttons = Info()->FilterBar()->Buttons();
  TkxGridIndicatorViewInfo* indicator = Info()->Indicator();
  // The first data row, below its group row.
  TkxCustomGridRowViewInfo* dataRow = RowInfo(1);
  ASSERT_NE(dataRow, nullptr);
  // Finds the indicator item through the row it belongs to, as the indicator also holds items that
  // are not for rows.
  TkxGridIndicatorRowItemViewInfo* rowItem = nullptr;
  for (int i = 0; i < indicator->Count(); ++i)
    if (auto* item = dynamic_cast<TkxGridIndicatorRowItemViewInfo*>(indicator->Items(i)))
      if (item->RowViewInfo == dataRow) rowItem = item;
  ASSERT_NE(rowItem, nullptr);
  // Compares exact classes. A missing button is reported by its class name, and the empty
  // rectangle lets the remaining cases run.
  auto button = [&](TClass AClass) -> TRect {
    for (int i = 0; i < buttons->Count(); ++i)
      if (buttons->Items(i)->ClassType() == AClass) return buttons->Items(i)->Bounds;
    ADD_FAILURE() << AClass->ClassName();
    return TRect();
  };
  const TRect box = Info()->GroupByBox()->Bounds;
  struct Case {
    const char* name;
    TPoint p;
    int code;
  };
  // Where two parts meet, the point is chosen by the pixel: Right - 1 and Bottom - 1 are the last
  // pixels inside, as those edges are exclusive. The codes are written as plain numbers, so
  // renumbering the constants would fail the test.
  const Case cases[] = {
      {"group-by box", TPoint(box.Right - 5, box.Bottom - 3), 201},
      {"grouped column in the box", Center(Info()->GroupByBox()->FindItem(Column(3))->Bounds), 202},
      {"column header", Center(name->TextAreaBounds), 202},
      {"sizing edge", TPoint(name->Bounds.Right - 1, Center(name->Bounds).Y), 203},
      {"filter button", Center(name->Areas()[1]->Bounds), 204},
      {"footer cell", Center(footer->FindItem(Column(1))->Bounds), 206},
      {"filter bar",
       TPoint(Center(Info()->FilterBar()->Bounds).X, Info()->FilterBar()->Bounds.Top + 1), 209},
      {"filter activate button",
       Center(button(&TkxGridFilterActivateButtonViewInfo::StaticClass())), 210},
      {"filter close button", Center(button(&TkxGridFilterCloseButtonViewInfo::StaticClass())),
       211},
      {"filter customize button",
       Center(button(&TkxGridFilterCustomizeButtonViewInfo::StaticClass())), 212},
      {"row indicator", Center(rowItem->Bounds), 213},
      {"row sizing edge", TPoint(Center(rowItem->Bounds).X, rowItem->Bounds.Bottom - 1), 214},
      {"indicator header", TPoint(indicator->Bounds.Left + 2, name->Bounds.Top + 2), 215},
      {"level indent", TPoint(dataRow->Bounds.Left + 2, Center(dataRow->Bounds).Y), 216},
      {"data cell", TPoint(dataRow->GetDataLeft() + 20, Center(dataRow->Bounds).Y), 102},
  };
  for (const Case& c : cases) {
    TkxCustomGridHitTest* test = controller->GetHitTest(c.p);
    ASSERT_NE(test, nullptr) << c.name;
    EXPECT_EQ(test->HitTestCode(), c.code) << c.name << " " << test->ClassName();
  }
  // The sizing edges bring their cursors.
  EXPECT_EQ(controller->GetCursor(name->Bounds.Right - 1, Center(name->Bounds).Y),
            GridHorzSizeCursor());
  EXPECT_EQ(controller->GetCursor(Center(rowItem->Bounds).X, rowItem->Bounds.Bottom - 1),
            GridVertSizeCursor());
}

// ---------------------------------------------------------------------------
// Customization form

TEST_F(GridTableViewControllerTest, TheCustomizationFormOpensAtTheSitesBottomRightCorner) {
  // A site taller than the form and the header.
  Info()->MainCalculate(TRect(0, 0, kGridWidth, 360));
  // Taken from the window's real client size, in screen coordinates, because the form is placed on
  // the screen and not inside the site.
  const TPoint corner =
      Site()->ClientToScreen(TPoint(Site()->ClientWidth(), Site()->ClientHeight()));
  controller->SetCustomization(true);
  auto* form1 = dynamic_cast<TTestCustomizationForm*>(controller->CustomizationForm());
  ASSERT_NE(form1, nullptr);
  EXPECT_EQ(form1->controller, controller);
  EXPECT_TRUE(form1->Visible());
  // The default form is 180 by 300, with its bottom right corner exactly on the site's.
  EXPECT_EQ(form1->BoundsRect(), TRect(corner.X - 180, corner.Y - 300, corner.X, corner.Y));
  EXPECT_EQ(log.customizations, 1);
  // The hit test over the form is the form's.
  const TPoint inForm = Site()->ScreenToClient(TPoint(corner.X - 10, corner.Y - 10));
  EXPECT_EQ(controller->GetHitTest(inForm)->HitTestCode(), 217);
  // Switching on what is already on must neither make a second form nor fire the event.
  controller->SetCustomization(true);
  EXPECT_EQ(log.customizations, 1);
  controller->SetCustomization(false);
  EXPECT_EQ(controller->CustomizationForm(), nullptr);
  EXPECT_EQ(log.customizations, 2);

  // Remembered bounds win.
  controller->SetCustomizationFormBounds(TRect(10, 20, 210, 420));
  controller->SetCustomization(true);
  EXPECT_EQ(controller->CustomizationForm()->BoundsRect(), TRect(10, 20, 210, 420));
  controller->SetCustomization(false);

  // A site lower than the form: the form's top stays at the header's bottom.
  controller->SetCustomizationFormBounds(TRect());
  // The empty rectangle brings the default placement back, and this layout returns the height to
  // 300, too low for a 300-pixel form below the header.
  Layout();
  controller->SetCustomization(true);
  const TRect bounds = controller->CustomizationForm()->BoundsRect();
  EXPECT_EQ(bounds.Top, Site()->ClientToScreen(TPoint(0, Info()->Header()->Bounds.Bottom)).Y);
  // The form keeps its full size and hangs over the site's bottom instead of being shrunk.
  EXPECT_EQ(bounds.Width(), 180);
  EXPECT_EQ(bounds.Height(), 300);
  // Freeing the view switches the customization off and frees the form.
  view->Free();
  view = nullptr;
  // Three openings and three closings: two events from each of the first two rounds, one from the
  // last opening and one from freeing the view.
  EXPECT_EQ(log.customizations, 6);
}

}  // namespace grid_table_view_controller_tests
