// Column moving and sizing, row sizing and the customization form, over a
// table view of four columns in a shown form, driven by mouse messages sent
// to the view's site: the drop rules of the moving object (header panel,
// group-by box, off the grid, the form), its cursors and drop arrows, the
// strips of a moving drag image, the sizing limits, Esc, and the form's
// placement, list and following the application when it is minimised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridFixture.h"
#include "TableViewFixture.h"
#include "kxGridSite.h"
#include "kxGridTableCustomizationForm.h"
#include "kxGridTableDragObjects.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_customization_tests {

using table_view_fixture::TFixtureDataController;

// Four columns take 360 of the grid's 440 points, so at this width the header panel fits the view.
// The arrow test needs wider columns to push a header out of it.
constexpr int kColumnWidth = 90;
constexpr int kRowCount = 12;
// SetUp gives the grid this size and Layout calculates the view over the same rectangle, so a
// change here reaches both and they stay in step.
constexpr int kGridWidth = 440;
constexpr int kGridHeight = 360;

// The division drops a half point, which does no harm: the result is used for presses and targets
// well inside a rectangle.
TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// Exists to put the fixture's data controller under the view, so that SetUp can fill the records
// directly through SetRecordCount and SetValue.
class TMovingView : public TkxGridTableView {
  KL_CLASS(TMovingView, TkxGridTableView)
 public:
  using TkxGridTableView::TkxGridTableView;

 protected:
  // SetUp casts the view's data controller to this class with static_cast, which checks nothing.
  // The class returned here and that cast must change together.
  TkxGridViewDataControllerClass GetDataControllerClass() override {
    return &TFixtureDataController::StaticClass();
  }
};

// Counts the view's column events.
class TColumnEvents : public TObject {
  KL_CLASS(TColumnEvents, TObject)
 public:
  void PosChanged(TkxGridTableView*, TkxGridColumn* AColumn) { moved.push_back(AColumn); }
  void SizeChanged(TkxGridTableView*, TkxGridColumn* AColumn) { sized.push_back(AColumn); }
  void Customization(TObject*) { ++customizations; }
  // Columns in the order their events came. The vectors grow until a test clears them, so a test
  // that loops over cases clears them before each drag.
  std::vector<TkxGridColumn*> moved;
  std::vector<TkxGridColumn*> sized;
  // Opening and closing the customization form each add one: the form test sees 1 after opening
  // and 2 once the form is closed.
  int customizations = 0;
};

// Builds one grid with one table view for each test and holds the helpers that turn columns into
// points and points into mouse messages. A test changes the view, calls Layout, reads bounds,
// drags, and then checks the columns and the recorded events.
class GridTableCustomizationTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    form->SetBounds(40, 40, kGridWidth + 40, kGridHeight + 60);
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, kGridWidth, kGridHeight);
    view = static_cast<TMovingView*>(TMovingView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    AddLevel(grid->RootLevel(), "Level1", view);
    view->GetOptionsView()->SetGroupByBox(false);
    view->GetOptionsView()->SetDataRowHeight(20);
    for (const char* caption : {"Name", "Login", "Url", "Note"}) {
      TkxGridColumn* column = view->CreateColumn();
      column->SetCaption(caption);
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->SetWidth(kColumnWidth);
    }
    auto* dc = static_cast<TFixtureDataController*>(view->GetDataController());
    dc->SetRecordCount(kRowCount);
    // Each text is a letter and the record number, so no two records share a value in a column.
    // Record 2, column 3 gives (10 + 9) % 26 = 19, the letter t, and so "t2".
    for (int r = 0; r < kRowCount; ++r)
      for (int c = 0; c < 4; ++c)
        dc->SetValue(r, c, AnsiString(1, char('a' + (r * 5 + c * 3) % 26)) + std::to_string(r));
    controller = view->GetController();
    // Attached after the columns are created and given their widths, so nothing raised while the
    // view is being built is counted.
    view->OnColumnPosChanged = TkxGridColumnEvent(&events, &TColumnEvents::PosChanged);
    view->OnColumnSizeChanged = TkxGridColumnEvent(&events, &TColumnEvents::SizeChanged);
    view->OnCustomization = TNotifyEvent(&events, &TColumnEvents::Customization);
    // Kept in creation order, so a test can still name a column after a move has changed its index
    // in the view.
    for (int i = 0; i < 4; ++i) columns[i] = view->GetColumn(i);
    ShowOnTop(form);
    Layout();
  }
  void TearDown() override {
    // A failed ASSERT can leave a test in the middle of a drag. The drag is cancelled while the
    // site still exists, before the base class takes the fixture down.
    if (Site()->DragAndDropState() != ddsNone) Site()->FinishDragAndDrop(false);
    // The minimise test may stop before its own Restore, and a minimised application would carry
    // over into the tests that follow.
    if (Application) Application->Restore();
    GridTest::TearDown();
  }

  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  TkxGridSite* Site() { return Info()->Site(); }
  // Must run after a change of widths, visibility, grouping or options and before bounds are read.
  // It drops the cached values first and then calculates again, so HeaderCell, GroupCell and
  // HeaderZonePoint work from the new layout.
  void Layout() {
    grid->Update();
    static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache())->UnassignValues(false);
    Info()->MainCalculate(TRect(0, 0, kGridWidth, kGridHeight));
  }
  // Callers use the result at once without a check, so the column has to be in the header panel as
  // last laid out.
  TkxGridColumnHeaderViewInfo* HeaderCell(TkxGridColumn* AColumn) {
    return Info()->Header()->FindItem(AColumn);
  }
  TkxGridColumnHeaderViewInfo* GroupCell(TkxGridColumn* AColumn) {
    return Info()->GroupByBox()->FindItem(AColumn);
  }
  // A point of the header panel in zone AZone (the insertion place before
  // visible column AZone, or after the last one).
  TPoint HeaderZonePoint(int AZone) {
    // Four headers give the places 0 to 4. Place 2 is 4 points inside the left edge of the third
    // header, near enough to the edge to mean "before it". The panel must hold at least one
    // header, since the last branch reads item count - 1.
    TkxGridHeaderViewInfo* header = Info()->Header();
    const int count = header->ItemCount();
    if (AZone < count) {
      const TRect& r = header->Items(AZone)->Bounds;
      return TPoint(r.Left + 4, Center(r).Y);
    }
    // There is no header after the last place, so the point is taken just inside the right edge of
    // the last one. A zone above the count ends here too.
    const TRect& r = header->Items(count - 1)->Bounds;
    return TPoint(r.Right - 4, Center(r).Y);
  }
  // P is in the client coordinates of the site, also for points off the grid, which are then
  // negative or larger than the site. Moves within a drag pass MK_LBUTTON, and the release passes
  // no keys.
  void SiteMouse(UINT AMessage, const TPoint& P, WPARAM AKeys = 0) {
    SendMouse(Site()->Handle(), AMessage, P, AKeys);
  }
  // Presses at AFrom and moves past the drag threshold, then to ATo.
  void StartDrag(const TPoint& AFrom, const TPoint& ATo) {
    // The button is still down on return, so the caller can look at the moving or sizing object.
    // It then ends the drag with WM_LBUTTONUP or PressEsc.
    SiteMouse(WM_LBUTTONDOWN, AFrom, MK_LBUTTON);
    SiteMouse(WM_MOUSEMOVE, TPoint(AFrom.X + 12, AFrom.Y + 3), MK_LBUTTON);
    SiteMouse(WM_MOUSEMOVE, ATo, MK_LBUTTON);
  }
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    StartDrag(AFrom, ATo);
    SiteMouse(WM_LBUTTONUP, ATo);
  }
  void PressEsc() {
    // Sent straight to the site's window, so the test does not depend on keyboard focus, and
    // SendMessage returns only when the key has been handled. The state can be checked on the next
    // line.
    SendMessageA(Site()->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageA(Site()->Handle(), WM_KEYUP, VK_ESCAPE, 0);
  }
  TkxGridColumnHeaderMovingObject* Mover() {
    // Null when no drag is running and also when the drag is of another kind, such as sizing, so a
    // non-null result proves that a header is being moved.
    return dynamic_cast<TkxGridColumnHeaderMovingObject*>(controller->GetDragAndDropObject());
  }
  std::vector<std::string> Order() {
    // Goes by column index over the view's columns, hidden ones included, and so shows moves but
    // not changes of visibility.
    std::vector<std::string> order;
    for (int i = 0; i < view->GetColumnCount(); ++i) order.push_back(view->GetColumn(i)->Caption());
    return order;
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> listed;
    // This local hides the fixture's form of the same name. Without an open customization form the
    // result is empty, just as with an empty list, so tests that expect an empty list check the
    // form first.
    auto* form = dynamic_cast<TkxGridTableCustomizationForm*>(controller->CustomizationForm());
    if (!form) return listed;
    TStrings* items = form->ColumnsListBox()->Items();
    for (int i = 0; i < items->Count(); ++i) listed.push_back(items->Get(i));
    return listed;
  }

  TFakePainterGrid* grid = nullptr;
  TMovingView* view = nullptr;
  TkxGridTableController* controller = nullptr;
  TkxGridColumn* columns[4] = {};
  // The handlers set in SetUp hold the address of this object, so it has to be a member and not a
  // local of SetUp.
  TColumnEvents events;
};

// ---------------------------------------------------------------------------
// Geometry

TEST(GridDropArrowTest, ArrowsAreSevenPointPolygonsPointingAtTheAnchor) {
  const TRect anchor(100, 40, 190, 60);
  struct Case {
    TkxArrowPlace place;
    TRect bounds;
    std::vector<TPoint> points;
  };
  // The top and bottom arrows stand at the anchor's left edge and the left and right ones at its
  // top edge, not at the middle of a side. That is why R and B appear only for the far sides.
  const int L = anchor.Left, T = anchor.Top, B = anchor.Bottom, R = anchor.Right;
  for (const Case& c : {
           // With this anchor the bounds are (95, 31, 106, 40). Right and bottom are exclusive, so
           // the tip at (100, 39) is on the last row inside and in the middle of the 11 columns,
           // directly above the anchor.
           Case{apTop,
                TRect(L - 5, T - 9, L + 6, T),
                {{L - 2, T - 9},
                 {L + 2, T - 9},
                 {L + 2, T - 6},
                 {L + 5, T - 6},
                 {L, T - 1},
                 {L - 5, T - 6},
                 {L - 2, T - 6}}},
           Case{apBottom,
                TRect(L - 5, B, L + 6, B + 9),
                {{L - 2, B + 8},
                 {L + 2, B + 8},
                 {L + 2, B + 5},
                 {L + 5, B + 5},
                 {L, B},
                 {L - 5, B + 5},
                 {L - 2, B + 5}}},
           Case{apLeft,
                TRect(L - 9, T - 5, L, T + 6),
                {{L - 9, T - 2},
                 {L - 9, T + 2},
                 {L - 6, T + 2},
                 {L - 6, T + 5},
                 {L - 1, T},
                 {L - 6, T - 5},
                 {L - 6, T - 2}}},
           Case{apRight,
                TRect(R, T - 5, R + 9, T + 6),
                {{R + 8, T - 2},
                 {R + 8, T + 2},
                 {R + 5, T + 2},
                 {R + 5, T + 5},
                 {R, T},
                 {R + 5, T - 5},
                 {R + 5, T - 2}}},
       }) {
    SCOPED_TRACE(c.place);
    const TRect bounds = GetDropArrowBounds(anchor, c.place);
    EXPECT_EQ(bounds, c.bounds);
    TPoint points[7];
    // The points are worked out from the bounds alone, without the anchor, so an arrow whose
    // bounds were shifted keeps its shape.
    GetDropArrowPoints(bounds, c.place, points);
    EXPECT_EQ(std::vector<TPoint>(points, points + 7), c.points);
  }
}

TEST(GridDragImageTest, AMoveRestoresOnlyTheStripsTheNewPlaceLeavesUncovered) {
  const TRect image(100, 100, 160, 120);
  auto moved = [&](int DX, int DY) {
    TRect r = image;
    OffsetRect(r, DX, DY);
    return r;
  };
  struct Case {
    const char* name;
    TRect from, to;
    std::vector<TRect> strips;
  };
  // The strips are compared in order: top, bottom, left, right, with the empty ones left out. Top
  // and bottom take the full width, and the side strips cover just the rows between them, so no
  // corner is restored twice.
  for (const Case& c : {
           // The new place is (105, 97, 165, 117). Rows 117 to 120 are uncovered over the full
           // width, and the left 5 columns only down to 117, because the rows below already belong
           // to the first strip.
           Case{"right and up",
                image,
                moved(5, -3),
                {TRect(100, 117, 160, 120), TRect(100, 100, 105, 117)}},
           Case{"left and down",
                image,
                moved(-4, 6),
                {TRect(100, 100, 160, 106), TRect(156, 106, 160, 120)}},
           Case{"straight down", image, moved(0, 2), {TRect(100, 100, 160, 102)}},
           Case{"not moved", image, image, {}},
           Case{"apart", image, moved(70, 0), {image}},
           Case{"around a smaller one",
                TRect(0, 0, 10, 10),
                TRect(2, 3, 7, 8),
                {TRect(0, 0, 10, 3), TRect(0, 8, 10, 10), TRect(0, 3, 2, 8), TRect(7, 3, 10, 8)}},
       }) {
    SCOPED_TRACE(c.name);
    TRect strips[4];
    // An overlap leaves at most four strips, one for each side, which is the size of the array.
    // Only the first count entries are read afterwards.
    const int count = GetUncoveredStrips(c.from, c.to, strips);
    EXPECT_EQ(std::vector<TRect>(strips, strips + count), c.strips);
    // The strips and the overlap share no pixel and make up the old place.
    int area = 0;
    for (int i = 0; i < count; ++i) {
      TRect overlap;
      EXPECT_FALSE(IntersectRect(overlap, strips[i], c.to));
      area += strips[i].Width() * strips[i].Height();
    }
    // For "right and up" the strips have 60 * 3 + 5 * 17 = 265 points and the overlap 55 * 17 =
    // 935, together the 1200 of the 60 by 20 image. Without an overlap the strips alone must reach
    // the full area.
    TRect overlap;
    if (IntersectRect(overlap, c.from, c.to)) area += overlap.Width() * overlap.Height();
    EXPECT_EQ(area, c.from.Width() * c.from.Height());
  }
}

// ---------------------------------------------------------------------------
// Moving in the header panel

TEST_F(GridTableCustomizationTest, HeaderDropsMoveOnlyToAnotherPlace) {
  struct Case {
    const char* name;
    int column;
    int zone;
    bool canDrop;
    std::vector<std::string> order;
  };
  for (const Case& c : {
           // The column at index 1 lies between places 1 and 2, so a drop at either one changes
           // nothing. Places are counted with the moved column still in the row: "Name" dropped at
           // place 3, before "Note", ends at index 2.
           Case{"right after itself", 1, 2, false, {"Name", "Login", "Url", "Note"}},
           Case{"onto itself", 1, 1, false, {"Name", "Login", "Url", "Note"}},
           Case{"first into zone 3", 0, 3, true, {"Login", "Url", "Name", "Note"}},
           Case{"last to the front", 3, 0, true, {"Note", "Name", "Login", "Url"}},
           Case{"first after the last", 0, 4, true, {"Login", "Url", "Note", "Name"}},
       }) {
    SCOPED_TRACE(c.name);
    // Brings back the creation order after the previous case. Going upwards, each column is put in
    // its final place and later ones go behind it. The events are cleared afterwards, so this
    // reset does not count.
    for (int i = 0; i < 4; ++i) columns[i]->SetIndex(i);
    Layout();
    events.moved.clear();
    // The press is in the middle of the text area, away from the right edge of the header, where
    // the same press would start sizing.
    StartDrag(Center(HeaderCell(columns[c.column])->TextAreaBounds), HeaderZonePoint(c.zone));
    ASSERT_EQ(Site()->DragAndDropState(), ddsInProcess);
    TkxGridColumnHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(controller->MovingColumn(), columns[c.column]);
    EXPECT_EQ(mover->SourceItemContainerKind(), ccHeader);
    EXPECT_EQ(mover->DestinationContainerKind(), ccHeader);
    // The zone under the mouse is reported even where a drop is refused. The refusal shows in
    // CanDrop and in the missing arrows, not in a missing zone.
    ASSERT_NE(mover->DestinationZone(), nullptr);
    EXPECT_EQ(mover->DestinationZone()->ItemIndex, c.zone);
    EXPECT_EQ(mover->IsPositionChanged(), c.canDrop);
    EXPECT_EQ(mover->CanDrop(), c.canDrop);
    EXPECT_EQ(mover->ArrowsShown(), c.canDrop);
    EXPECT_TRUE(mover->ImageShown());
    // Hiding is off: a drop outside would do nothing.
    EXPECT_FALSE(mover->IsRemoving());
    EXPECT_EQ(Screen->Cursor(), crArrow);
    SiteMouse(WM_LBUTTONUP, HeaderZonePoint(c.zone));
    EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
    EXPECT_EQ(controller->MovingColumn(), nullptr);
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(events.moved.size(), c.canDrop ? 1u : 0u);
    // Releasing after a move is no click: nothing is sorted.
    EXPECT_EQ(columns[c.column]->SortOrder(), soNone);
  }
}

TEST_F(GridTableCustomizationTest, TheDragImageIsTheHeaderCellAsTheSitePaintsIt) {
  TkxGridColumnHeaderViewInfo* cell = HeaderCell(columns[1]);
  // Taken by value before the drag starts, so the checks below do not rely on the cell or its
  // bounds staying as they are during the move.
  const TRect bounds = cell->Bounds;
  const TPoint press = Center(cell->TextAreaBounds);
  StartDrag(press, HeaderZonePoint(3));
  TkxGridColumnHeaderMovingObject* mover = Mover();
  ASSERT_NE(mover, nullptr);
  TBitmap* image = mover->DragImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->Width(), bounds.Width());
  ASSERT_EQ(image->Height(), bounds.Height());
  // The image hangs from the mouse where the header was pressed.
  const TPoint screen = Site()->ClientToScreen(HeaderZonePoint(3));
  EXPECT_EQ(mover->ImagePos(),
            TPoint(screen.X - (press.X - bounds.Left), screen.Y - (press.Y - bounds.Top)));
  // Unpressed, the cell paints the same on the site as in the image.
  controller->SetPressedColumn(nullptr);
  auto site = DrawToBitmap(Site());
  // Counting the differing pixels gives one failure with a telling number, where an expectation
  // per pixel could print thousands.
  int differ = 0;
  for (int y = 0; y < bounds.Height(); ++y)
    for (int x = 0; x < bounds.Width(); ++x)
      if (site->At(bounds.Left + x, bounds.Top + y) != GetPixel(image->Canvas()->Handle(), x, y))
        ++differ;
  EXPECT_EQ(differ, 0);
  SiteMouse(WM_LBUTTONUP, HeaderZonePoint(3));
}

TEST_F(GridTableCustomizationTest, ArrowsStandAtTheInsertionPlaceInsideTheView) {
  struct Case {
    const char* name;
    int width;
    int zone;
    bool atViewEdge;  // the point at the view's right edge
  };
  for (const Case& c : {
           // In the last case three columns of 150 take 450 points, more than the 440 of the grid,
           // so the fourth header begins outside the view and the arrows cannot stand at its real
           // edge.
           Case{"between two headers", kColumnWidth, 2, false},
           Case{"after the last one", kColumnWidth, 4, false},
           Case{"before a header beyond the view", 150, 3, true},
       }) {
    SCOPED_TRACE(c.name);
    for (TkxGridColumn* column : columns) column->SetWidth(c.width);
    Layout();
    TPoint target = HeaderZonePoint(c.zone);
    // HeaderZonePoint would give a point outside the view here. Near the view's right edge the
    // mouse is over the right part of the third header, which still means the place before the
    // fourth.
    if (c.atViewEdge) target.X = Info()->GetClientBounds().Right - 5;
    StartDrag(Center(HeaderCell(columns[0])->TextAreaBounds), target);
    TkxGridColumnHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_TRUE(mover->ArrowsShown());
    TkxGridHeaderViewInfo* header = Info()->Header();
    TRect anchor = c.zone < 4 ? header->Items(c.zone)->Bounds : header->Items(3)->Bounds;
    // After the last header the anchor shrinks to no width at its right edge, since the arrows go
    // by the left edge of the anchor.
    if (c.zone == 4) anchor.Left = anchor.Right;
    EXPECT_EQ(mover->GetHeaderArrowAnchorBounds(), anchor);
    // An anchor right of the view is held at its right edge.
    const int right = Info()->GetClientBounds().Right - 1;
    // The anchor itself is reported unclipped, and only the arrow bounds are held back. With a
    // client right edge of 440 and an anchor at 450, left is 439 and the arrow spans 434 to 445.
    const int left = std::min<int>(anchor.Left, right);
    EXPECT_EQ(mover->GetArrowBounds(apTop), TRect(left - 5, anchor.Top - 9, left + 6, anchor.Top));
    EXPECT_EQ(mover->GetArrowBounds(apBottom),
              TRect(left - 5, anchor.Bottom, left + 6, anchor.Bottom + 9));
    // Esc instead of a drop keeps the column order, so the next case starts with the same headers.
    PressEsc();
    EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
  }
}

// ---------------------------------------------------------------------------
// Off the grid

TEST_F(GridTableCustomizationTest, DroppingOffTheGridHidesOnlyWhereHidingIsAllowed) {
  struct Case {
    const char* name;
    bool hiding;
    bool form;
    bool onlyOneVisible;
    bool removes;
  };
  for (const Case& c : {
           // Either column hiding or an open customization form allows the removal. The last
           // visible column stays even with hiding on, so the header panel cannot be emptied this
           // way.
           Case{"hiding off, no form", false, false, false, false},
           Case{"hiding on", true, false, false, true},
           Case{"hiding on, the last visible column", true, false, true, false},
           Case{"hiding off, the form shown", false, true, false, true},
       }) {
    SCOPED_TRACE(c.name);
    // Shows or hides the columns together, and the next line always brings back the one to be
    // dragged, so it has a header cell in both kinds of case.
    for (TkxGridColumn* column : columns) column->SetVisible(!c.onlyOneVisible);
    columns[1]->SetVisible(true);
    view->GetOptionsCustomize()->SetColumnHiding(c.hiding);
    controller->SetCustomization(c.form);
    Layout();
    events.moved.clear();
    // Above the site and near its left side. The customization form opens over the bottom right
    // corner of the site, so this point misses it too and the drop is truly on nothing.
    const TPoint outside(60, -80);
    StartDrag(Center(HeaderCell(columns[1])->TextAreaBounds), outside);
    TkxGridColumnHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->DestinationContainerKind(), ccNone);
    EXPECT_FALSE(mover->ArrowsShown());
    EXPECT_EQ(mover->IsRemoving(), c.removes);
    EXPECT_EQ(Screen->Cursor(), c.removes ? GridRemoveCursor() : GridNoDropCursor());
    SiteMouse(WM_LBUTTONUP, outside);
    EXPECT_EQ(columns[1]->Visible(), !c.removes);
    EXPECT_EQ(events.moved.size(), c.removes ? 1u : 0u);
    // Closes the form, because an open one would allow removal in a following case that expects
    // otherwise.
    controller->SetCustomization(false);
  }
}

// ---------------------------------------------------------------------------
// Grouping

TEST_F(GridTableCustomizationTest, GroupingByDropHidesTheColumnAndUngroupingShowsItAgain) {
  view->GetOptionsView()->SetGroupByBox(true);
  view->GetOptionsCustomize()->SetColumnHiding(true);
  for (bool hidingOnGrouping : {true, false}) {
    SCOPED_TRACE(hidingOnGrouping);
    view->GetOptionsCustomize()->SetColumnHidingOnGrouping(hidingOnGrouping);
    Layout();
    events.moved.clear();
    // Into the empty group-by box.
    const TPoint box = Center(Info()->GroupByBox()->Bounds);
    StartDrag(Center(HeaderCell(columns[2])->TextAreaBounds), box);
    TkxGridColumnHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->DestinationContainerKind(), ccGroupByBox);
    EXPECT_TRUE(mover->CanDrop());
    // An empty group-by box has no header to stand at, so the anchor is the box itself, moved in
    // by 6 at the left and by 8 at the top and bottom.
    TRect anchor = Info()->GroupByBox()->Bounds;
    anchor.Left += 6;
    InflateRect(anchor, 0, -8);
    EXPECT_EQ(mover->GetArrowAnchorBounds(apTop), anchor);
    SiteMouse(WM_LBUTTONUP, box);
    EXPECT_EQ(columns[2]->GroupIndex(), 0);
    // Grouping and visibility are separate: with hiding on grouping off, the column is in the
    // group-by box and in the header panel at once.
    EXPECT_EQ(columns[2]->Visible(), !hidingOnGrouping);
    EXPECT_EQ(events.moved.size(), 1u);

    // The group header into the header panel before the second column.
    Layout();
    TkxGridColumnHeaderViewInfo* group = GroupCell(columns[2]);
    ASSERT_NE(group, nullptr);
    StartDrag(Center(group->TextAreaBounds), HeaderZonePoint(1));
    mover = Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->SourceItemContainerKind(), ccGroupByBox);
    EXPECT_TRUE(mover->IsPositionChanged());
    // Removing is reported although the mouse is over the header panel and not off the grid: the
    // drop takes the column out of the group-by box.
    EXPECT_TRUE(mover->IsRemoving());
    SiteMouse(WM_LBUTTONUP, HeaderZonePoint(1));
    EXPECT_EQ(columns[2]->GroupIndex(), -1);
    EXPECT_TRUE(columns[2]->Visible());
    // Holds for both passes. A column hidden by grouping comes back at place 1, and one that
    // stayed visible moves there from index 2.
    EXPECT_EQ(columns[2]->VisibleIndex(), 1);
    EXPECT_EQ(events.moved.size(), 2u);
    // The ungrouped column now stands second, so the order is put back before the next pass.
    for (int i = 0; i < 4; ++i) columns[i]->SetIndex(i);
  }
}

TEST_F(GridTableCustomizationTest, AGroupHeaderDroppedOffTheGridUngroupsAndShowsTheColumn) {
  view->GetOptionsView()->SetGroupByBox(true);
  view->GetOptionsCustomize()->SetColumnHidingOnGrouping(true);
  // Sets up by hand the state that two grouping drops would leave, with "Note" as the outer group,
  // "Name" as the inner one and both out of the header panel.
  columns[3]->SetGroupIndex(0);
  columns[3]->SetVisible(false);
  columns[0]->SetGroupIndex(1);
  columns[0]->SetVisible(false);
  Layout();
  // The second group header in front of the first.
  const TRect first = GroupCell(columns[3])->Bounds;
  const TPoint front(first.Left + 3, Center(first).Y);
  StartDrag(Center(GroupCell(columns[0])->TextAreaBounds), front);
  TkxGridColumnHeaderMovingObject* mover = Mover();
  ASSERT_NE(mover, nullptr);
  ASSERT_EQ(mover->DestinationContainerKind(), ccGroupByBox);
  EXPECT_EQ(mover->DestinationZone()->ItemIndex, 0);
  TRect anchor = first;
  // In front of a group header the arrows stand 2 points left of it, not on its edge as in the
  // header panel.
  anchor.Left -= 2;
  EXPECT_EQ(mover->GetArrowAnchorBounds(apTop), anchor);
  SiteMouse(WM_LBUTTONUP, front);
  EXPECT_EQ(columns[0]->GroupIndex(), 0);
  EXPECT_EQ(columns[3]->GroupIndex(), 1);
  // Dropped off the grid, the first group comes back where it was.
  Layout();
  Drag(Center(GroupCell(columns[0])->TextAreaBounds), TPoint(60, kGridHeight + 80));
  EXPECT_EQ(columns[0]->GroupIndex(), -1);
  EXPECT_TRUE(columns[0]->Visible());
  // Moving between groups and hiding did not touch its index among the columns, so it is shown
  // again as the first one.
  EXPECT_EQ(columns[0]->VisibleIndex(), 0);
  EXPECT_EQ(view->GetGroupedColumnCount(), 1);
}

// ---------------------------------------------------------------------------
// Sizing

TEST_F(GridTableCustomizationTest, SizingAColumnStopsAtTheHeadersMinimumAndEscKeepsIt) {
  columns[1]->SetMinWidth(30);
  Layout();
  struct Case {
    const char* name;
    int delta;
    bool esc;
    // The width expected at the end, with two special values: 0 stands for the header's minimum,
    // known only once the cell is laid out, and -1 for the width before the drag.
    int width;
  };
  for (const Case& c : {
           Case{"wider", 25, false, kColumnWidth + 25},
           Case{"below the minimum", -200, false, 0},
           Case{"Esc", 40, true, -1},
       }) {
    SCOPED_TRACE(c.name);
    columns[1]->SetWidth(kColumnWidth);
    Layout();
    events.sized.clear();
    TkxGridColumnHeaderViewInfo* cell = HeaderCell(columns[1]);
    // The limit is asked of the header cell, not taken as the 30 set on the column. The second
    // case aims at 90 - 200 = -110, so only this limit can stop it.
    const int minimum = cell->GetMinWidth();
    const TPoint edge(cell->Bounds.Right - 1, Center(cell->Bounds).Y);
    ASSERT_EQ(controller->GetHitTest(edge)->HitTestCode(), 203);
    StartDrag(edge, TPoint(edge.X + c.delta, edge.Y));
    auto* sizer = dynamic_cast<TkxGridColumnHorzSizingObject*>(controller->GetDragAndDropObject());
    ASSERT_NE(sizer, nullptr);
    EXPECT_EQ(controller->SizingColumn(), columns[1]);
    EXPECT_TRUE(sizer->MarkShown());
    EXPECT_EQ(Screen->Cursor(), GridHorzSizeCursor());
    const int expected = c.width == 0 ? minimum : c.width == -1 ? kColumnWidth : c.width;
    // While the drag runs, the sizer already follows the mouse: in the Esc case it reports 90 + 40
    // = 130, though the column ends at 90.
    EXPECT_EQ(sizer->GetCurrentSize(), c.esc ? kColumnWidth + c.delta : expected);
    if (c.esc) {
      PressEsc();
    } else {
      SiteMouse(WM_LBUTTONUP, TPoint(edge.X + c.delta, edge.Y));
    }
    EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
    EXPECT_EQ(controller->SizingColumn(), nullptr);
    EXPECT_EQ(columns[1]->Width(), expected);
    // A size stopped at the minimum is still a change and raises one event. A cancelled one raises
    // none.
    EXPECT_EQ(events.sized.size(), c.esc ? 0u : 1u);
    Layout();
    EXPECT_EQ(HeaderCell(columns[1])->GetWidth(), expected);
  }
}

TEST_F(GridTableCustomizationTest, SizingARowSetsTheDataRowHeightAndEscKeepsIt) {
  // The row's edge is grabbed 4 points from the left of the view, which is where the indicator
  // lies.
  view->GetOptionsView()->SetIndicator(true);
  view->GetOptionsCustomize()->SetDataRowSizing(true);
  // Esc has to come first. It leaves the height at 20, from which the second pass reaches 20 + 15
  // = 35. In the other order the Esc pass would start at 35 and its check for 20 would fail.
  for (bool esc : {true, false}) {
    SCOPED_TRACE(esc);
    Layout();
    auto* row = dynamic_cast<TkxCustomGridRowViewInfo*>(Info()->RowsViewInfo()->Items(1));
    ASSERT_NE(row, nullptr);
    const int height = row->GetHeight();
    TPoint edge(4, row->Bounds.Bottom - 1);
    ASSERT_EQ(controller->GetHitTest(edge)->HitTestCode(), 214);
    StartDrag(edge, TPoint(edge.X, edge.Y + 15));
    auto* sizer = dynamic_cast<TkxGridRowSizingObject*>(controller->GetDragAndDropObject());
    ASSERT_NE(sizer, nullptr);
    EXPECT_EQ(sizer->OriginalSize(), height);
    EXPECT_EQ(sizer->GetCurrentSize(), height + 15);
    EXPECT_EQ(Screen->Cursor(), GridVertSizeCursor());
    if (esc) {
      PressEsc();
      EXPECT_EQ(view->GetOptionsView()->DataRowHeight(), 20);
    } else {
      SiteMouse(WM_LBUTTONUP, TPoint(edge.X, edge.Y + 15));
      EXPECT_EQ(view->GetOptionsView()->DataRowHeight(), 35);
    }
    EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
  }
}

TEST_F(GridTableCustomizationTest, EscDuringAMoveLeavesTheColumnsAsTheyWere) {
  // With hiding on, a drop at the second target would hide the column, so there Esc really has
  // something to prevent.
  view->GetOptionsCustomize()->SetColumnHiding(true);
  for (TPoint target : {HeaderZonePoint(4), TPoint(60, -80)}) {
    StartDrag(Center(HeaderCell(columns[0])->TextAreaBounds), target);
    ASSERT_NE(Mover(), nullptr);
    PressEsc();
    EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
    EXPECT_EQ(controller->MovingColumn(), nullptr);
    // The user still has to let go of the button after Esc. This late release must not drop the
    // column or be taken for anything else.
    SiteMouse(WM_LBUTTONUP, target);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Name", "Login", "Url", "Note"}));
    EXPECT_TRUE(columns[0]->Visible());
    EXPECT_TRUE(events.moved.empty());
  }
}

// ---------------------------------------------------------------------------
// The customization form

TEST_F(GridTableCustomizationTest, TheFormOpensBesideTheSiteAndListsTheHiddenColumnsByCaption) {
  // The captions run against the column order, so the expected list can only come from sorting by
  // caption.
  columns[0]->SetCaption("Zeta");
  columns[0]->SetVisible(false);
  columns[2]->SetCaption("Alpha");
  columns[2]->SetVisible(false);
  TkxGridColumn* hidden = view->CreateColumn();
  hidden->SetCaption("Beta");
  hidden->SetVisible(false);
  // Being invisible is not enough to be listed: this flag keeps "Beta" out until it is cleared
  // further down.
  hidden->SetHidden(true);
  TkxGridColumn* preview = view->CreateColumn();
  preview->SetCaption("Comment");
  view->Preview()->SetColumn(preview);
  Layout();
  const TPoint corner =
      Site()->ClientToScreen(TPoint(Site()->ClientWidth(), Site()->ClientHeight()));
  controller->SetCustomization(true);
  auto* form = dynamic_cast<TkxGridTableCustomizationForm*>(controller->CustomizationForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Caption(), "Customization");
  EXPECT_EQ(form->BorderStyle(), bsSizeToolWin);
  // The form is 180 by 300, with its bottom right corner on that of the site's client area.
  EXPECT_EQ(form->BoundsRect(), TRect(corner.X - 180, corner.Y - 300, corner.X, corner.Y));
  // Windows keeps an owned window above its owner, so the form does not slip behind the grid. The
  // fixture's form needs this-> here because the local variable hides it.
  EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), this->form->Handle());
  EXPECT_EQ(form->ColumnsPage()->Caption(), "Columns");
  EXPECT_TRUE(form->ColumnsPage()->TabVisible());
  EXPECT_EQ(form->PageControl()->ActivePage(), form->ColumnsPage());
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Alpha", "Zeta"}));
  EXPECT_EQ(events.customizations, 1);

  // The list follows the columns.
  columns[3]->SetVisible(false);
  // Read without Layout or pumping messages in between, so the list has to be refreshed by the
  // change of the column itself.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Alpha", "Note", "Zeta"}));
  columns[2]->SetCaption("Omega");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Note", "Omega", "Zeta"}));
  hidden->SetHidden(false);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Beta", "Note", "Omega", "Zeta"}));
  columns[0]->SetVisible(true);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Beta", "Note", "Omega"}));

  // Closed by the user, the form goes and the customization is off.
  PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !controller->Customization(); }));
  EXPECT_EQ(controller->CustomizationForm(), nullptr);
  EXPECT_EQ(events.customizations, 2);
}

TEST_F(GridTableCustomizationTest, ColumnsMoveBetweenTheFormAndTheHeaderPanel) {
  columns[2]->SetVisible(false);
  Layout();
  controller->SetCustomization(true);
  auto* form = dynamic_cast<TkxGridTableCustomizationForm*>(controller->CustomizationForm());
  ASSERT_NE(form, nullptr);
  Pump();
  TkxCustomGridTableItemsListBox* list = form->ColumnsListBox();
  ASSERT_EQ(Listed(), std::vector<std::string>{"Url"});
  EXPECT_EQ(list->ItemHeight(), list->CalculateItemHeight());

  // From the list into the header panel before the second column.
  const TRect item = list->ItemRect(0);
  SendMouse(list->Handle(), WM_LBUTTONDOWN, Center(item), MK_LBUTTON);
  EXPECT_EQ(list->DraggingItemIndex(), 0);
  // The press only notes the item. This move beyond it starts the drag, which passes to the grid's
  // site: the list forgets its item, and further mouse messages go to the site.
  SendMouse(list->Handle(), WM_MOUSEMOVE, TPoint(Center(item).X, item.Bottom + 20), MK_LBUTTON);
  ASSERT_EQ(Site()->DragAndDropState(), ddsInProcess);
  EXPECT_EQ(list->DraggingItemIndex(), -1);
  TkxGridColumnHeaderMovingObject* mover = Mover();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->SourceItemContainerKind(), ccCustomizationForm);
  EXPECT_EQ(mover->Column(), columns[2]);
  TBitmap* image = mover->DragImage();
  ASSERT_NE(image, nullptr);
  // A column dragged from the form looks like its list item, not like the header cell it will
  // become.
  ASSERT_EQ(image->Width(), item.Width());
  ASSERT_EQ(image->Height(), item.Height());
  SiteMouse(WM_MOUSEMOVE, HeaderZonePoint(1), MK_LBUTTON);
  EXPECT_TRUE(mover->CanDrop());
  SiteMouse(WM_LBUTTONUP, HeaderZonePoint(1));
  EXPECT_TRUE(columns[2]->Visible());
  EXPECT_EQ(columns[2]->VisibleIndex(), 1);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(events.moved.size(), 1u);

  // A header dropped on the form is hidden there, with hiding off.
  Layout();
  // The form's bounds are in screen coordinates while the mouse helpers expect the site's, hence
  // the conversion.
  const TPoint onForm = Site()->ScreenToClient(Center(form->BoundsRect()));
  Drag(Center(HeaderCell(columns[3])->TextAreaBounds), onForm);
  EXPECT_FALSE(columns[3]->Visible());
  EXPECT_EQ(Listed(), std::vector<std::string>{"Note"});
  EXPECT_EQ(events.moved.size(), 2u);
}

// Counts the ticks of a timer and passes each on to the timer's handler.
class TTickCounter : public TObject {
  KL_CLASS(TTickCounter, TObject)
 public:
  // The old handler is copied in the initializer, before the body replaces it. Copied later, it
  // would be Tick itself and would call itself without end.
  explicit TTickCounter(TTimer* ATimer) : handler_(ATimer->OnTimer) {
    ATimer->OnTimer = TNotifyEvent(this, &TTickCounter::Tick);
  }
  void Tick(TObject* Sender) {
    ++ticks;
    // The old handler runs before the visibility check, so the tick that shows the window is also
    // the one recorded.
    handler_(Sender);
    if (watched && !shownAtTick && IsWindowVisible(watched)) shownAtTick = ticks;
  }
  int ticks = 0;
  // The tick after which the watched window was first visible: a wait may
  // run several ticks before it looks again, so the count at its end says less.
  HWND watched = nullptr;
  // Stays 0 until a tick finds the watched window visible. After that it keeps the first such
  // tick.
  int shownAtTick = 0;

 private:
  TNotifyEvent handler_;
};

TEST_F(GridTableCustomizationTest, TheFormHidesWhileTheApplicationIsMinimised) {
  controller->SetCustomization(true);
  auto* form = dynamic_cast<TkxGridTableCustomizationForm*>(controller->CustomizationForm());
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle()) != FALSE; }));
  // The form follows the application on the ticks of its timer, a tenth of
  // a second apart.
  ASSERT_NE(form->Timer(), nullptr);
  EXPECT_LE(form->Timer()->Interval(), 100u);
  TTickCounter counter(form->Timer());
  Application->Minimize();
  ASSERT_TRUE(IsIconic(Application->Handle()));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(form->Handle()); }));
  // Only the window is hidden. The form's own Visible stays true, so it is still open as far as
  // the customization is concerned.
  EXPECT_TRUE(form->Visible());
  Application->Restore();
  // Drops the ticks that ran while the application was minimised. The watch starts only now, so
  // shownAtTick can count only from the restore.
  counter.ticks = 0;
  counter.watched = form->Handle();
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle()) != FALSE; }));
  // Back at the first tick after the restore.
  EXPECT_LE(counter.shownAtTick, 1);
  // The same form object comes back; it was not closed and created again.
  EXPECT_EQ(controller->CustomizationForm(), form);
  // A hidden grid switches the customization off.
  this->form->Hide();
  EXPECT_TRUE(PumpUntil([&] { return !controller->Customization(); }));
}

}  // namespace grid_table_customization_tests
