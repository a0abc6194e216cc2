// Moving column headers in a banded view of three bands, the first fixed to
// the left, each with two rows of columns, in a shown form, by mouse messages
// sent to the view's site and to the customization form's columns list: drops
// into band rows and between them, bands that hold their own columns only,
// the drop arrows, hiding by dragging off and showing from the form, and the
// position event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BandedViewFixture.h"
#include "kxGridBandedTableDragObjects.h"
#include "kxGridTableCustomizationForm.h"

namespace grid_banded_column_moving_tests {

using namespace banded_view_fixture;

const char* const kStart = "A: a0 a1 | a2; B: b0 b1 | b2 b3; C: c0 | c1 c2";

// Counts the view's position events.
class TPosEvents : public TObject {
  KL_CLASS(TPosEvents, TObject)
 public:
  void PosChanged(TkxGridTableView*, TkxGridColumn* AColumn) { moved.push_back(AColumn); }
  std::vector<TkxGridColumn*> moved;
};

// Where a drag goes: the left or right part of a column's header cell, the
// empty room right of a band row (band, visible row), or off the grid.
struct Target {
  enum Kind { kLeftOf, kRightOf, kRightOfRow, kOffGrid } kind;
  const char* column = nullptr;
  int band = -1, row = -1;
};
Target LeftOf(const char* AColumn) { return {Target::kLeftOf, AColumn}; }
Target RightOf(const char* AColumn) { return {Target::kRightOf, AColumn}; }
Target RightOfRow(int ABand, int ARow) { return {Target::kRightOfRow, nullptr, ABand, ARow}; }

// Every column keeps its width (50, b0 and b1 40), so room is left right
// of a2, of b1 and of c0.
class GridBandedColumnMovingTest : public BandedViewTest {
 protected:
  void SetUp() override {
    BandedViewTest::SetUp();
    for (int i = 0; i < view->GetColumnCount(); ++i) {
      TkxGridBandedColumn* column = view->GetColumn(i);
      column->GetOptions()->SetHorzSizing(false);
      if (column->Name() == "b0" || column->Name() == "b1") column->SetWidth(40);
    }
    view->OnColumnPosChanged = TkxGridColumnEvent(&events, &TPosEvents::PosChanged);
    Show();
  }

  TkxGridBand* Band(int AIndex) { return view->Bands()->Items(AIndex); }
  TkxGridColumnHeaderViewInfo* HeaderCell(const char* AName) {
    return Info()->Header()->FindItem(Column(AName));
  }
  TRect ScrollArea() {
    TRect r;
    Info()->GetHorzScrollAreaBounds(r);
    return r;
  }
  TRect RowBounds(int ABand, int ARow) {
    return BandInfo(ABand)->RowsViewInfo()->Items(ARow)->Bounds;
  }
  TPoint PointOf(const Target& T) {
    switch (T.kind) {
      case Target::kLeftOf: {
        const TRect r = HeaderCell(T.column)->Bounds;
        return TPoint(r.Left + 6, Center(r).Y);
      }
      case Target::kRightOf: {
        const TRect r = HeaderCell(T.column)->Bounds;
        return TPoint(r.Right - 6, Center(r).Y);
      }
      case Target::kRightOfRow: {
        const TRect r = RowBounds(T.band, T.row);
        return TPoint(BandInfo(T.band)->Bounds.Right - 6, Center(r).Y);
      }
      case Target::kOffGrid:
        break;
    }
    return TPoint(60, -80);
  }
  // Every band's rows, all their columns by name, rows parted by "|".
  std::string Arrangement() {
    std::string s;
    for (int b = 0; b < view->Bands()->Count(); ++b) {
      TkxGridBandRows* rows = Band(b)->Rows();
      s += std::string(b ? "; " : "") + std::string(Band(b)->Caption()) + ":";
      for (int r = 0; r < rows->Count(); ++r) {
        if (r) s += " |";
        for (int i = 0; i < rows->Items(r)->Count(); ++i)
          s += " " + std::string(rows->Items(r)->Items(i)->Name());
      }
    }
    return s;
  }
  // Presses on AColumn's header and drags it to ATo.
  void DragHeader(const char* AColumn, const TPoint& ATo) {
    StartDrag(Center(HeaderCell(AColumn)->TextAreaBounds), ATo);
  }
  TkxGridBandedColumnHeaderMovingObject* Mover() {
    return dynamic_cast<TkxGridBandedColumnHeaderMovingObject*>(controller->GetDragAndDropObject());
  }
  TkxGridTableCustomizationForm* CustomizationForm() {
    return dynamic_cast<TkxGridTableCustomizationForm*>(controller->CustomizationForm());
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> listed;
    if (TkxGridTableCustomizationForm* f = CustomizationForm()) {
      TStrings* items = f->ColumnsListBox()->Items();
      for (int i = 0; i < items->Count(); ++i) listed.push_back(items->Get(i));
    }
    return listed;
  }
  // Starts dragging the listed column ACaption out of the form's columns list.
  void StartDragFromList(const char* ACaption) {
    // The banded form opens on its Bands page: the columns list is the other one.
    CustomizationForm()->ActivateColumnsPage();
    Pump();
    TkxCustomGridTableItemsListBox* list = CustomizationForm()->ColumnsListBox();
    const int index = list->Items()->IndexOf(ACaption);
    ASSERT_NE(index, -1);
    const TRect item = list->ItemRect(index);
    SendMouse(list->Handle(), WM_LBUTTONDOWN, Center(item), MK_LBUTTON);
    SendMouse(list->Handle(), WM_MOUSEMOVE, TPoint(Center(item).X, item.Bottom + 20), MK_LBUTTON);
    ASSERT_EQ(Site()->DragAndDropState(), ddsInProcess);
  }

  TPosEvents events;
};

// ---------------------------------------------------------------------------
// Drops in the header panel

struct DropCase {
  const char* name;
  const char* column;
  Target target;
  int holdingBand;  // the band that holds its own columns only; -1 for none
  bool newRowZone;
  bool canDrop;
  const char* arrangement;  // after the drop; nullptr for unchanged
};

class GridBandedColumnDropTest : public GridBandedColumnMovingTest,
                                 public ::testing::WithParamInterface<DropCase> {};

TEST_P(GridBandedColumnDropTest, DropsIntoBandRowsAndBetweenThem) {
  const DropCase& c = GetParam();
  ASSERT_EQ(Arrangement(), kStart);
  if (c.holdingBand != -1) Band(c.holdingBand)->Options()->SetHoldOwnColumnsOnly(true);
  const TPoint target = PointOf(c.target);
  DragHeader(c.column, target);
  TkxGridBandedColumnHeaderMovingObject* mover = Mover();
  ASSERT_NE(mover, nullptr);
  ASSERT_EQ(mover->DestinationContainerKind(), ccHeader);
  TkxGridBandedColumnContainerZone* zone = mover->BandedZone();
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->ItemIndex == -1, c.newRowZone);
  EXPECT_EQ(mover->CanDrop(), c.canDrop);
  EXPECT_EQ(mover->ArrowsShown(), c.canDrop);
  // The drop is accepted in the header even where it changes nothing.
  EXPECT_EQ(Screen->Cursor(), crArrow);
  SiteMouse(WM_LBUTTONUP, target);
  EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
  EXPECT_EQ(controller->MovingColumn(), nullptr);
  EXPECT_EQ(Arrangement(), c.arrangement ? c.arrangement : kStart);
  ASSERT_EQ(events.moved.size(), c.arrangement ? 1u : 0u);
  if (c.arrangement) {
    EXPECT_EQ(events.moved[0], Column(c.column));
  }
  EXPECT_TRUE(Column(c.column)->Visible());
  // The layout follows the model: the cell lies in its band's row.
  Layout();
  TkxGridBandedColumn* column = Column(c.column);
  TkxGridBandViewInfo* band = BandInfo(column->Band()->Index());
  const TRect row = band->RowsViewInfo()->Items(column->Position()->VisibleRowIndex())->Bounds;
  const TRect cell = HeaderCell(c.column)->Bounds;
  EXPECT_TRUE(cell.Left >= row.Left && cell.Right <= row.Right && cell.Top == row.Top)
      << cell.Left << "," << cell.Top << " in " << row.Left << "," << row.Top;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridBandedColumnDropTest,
    ::testing::Values(
        // Onto its own place or just right of it: nothing changes.
        DropCase{"OwnPlace", "b0", LeftOf("b0"), -1, false, false, nullptr},
        DropCase{"RightHalfOfItself", "b0", RightOf("b0"), -1, false, false, nullptr},
        DropCase{"LeftOfItsRightNeighbour", "b0", LeftOf("b1"), -1, false, false, nullptr},
        // Along its row, into the other row, into the other bands.
        DropCase{"BeforeItsLeftNeighbour", "b1", LeftOf("b0"), -1, false, true,
                 "A: a0 a1 | a2; B: b1 b0 | b2 b3; C: c0 | c1 c2"},
        DropCase{"AfterItsRightNeighbour", "b0", RightOf("b1"), -1, false, true,
                 "A: a0 a1 | a2; B: b1 b0 | b2 b3; C: c0 | c1 c2"},
        DropCase{"IntoTheRowBelow", "b0", RightOf("b2"), -1, false, true,
                 "A: a0 a1 | a2; B: b1 | b2 b0 b3; C: c0 | c1 c2"},
        DropCase{"IntoTheRowAbove", "b3", LeftOf("b0"), -1, false, true,
                 "A: a0 a1 | a2; B: b3 b0 b1 | b2; C: c0 | c1 c2"},
        DropCase{"IntoAnotherBand", "b0", LeftOf("c0"), -1, false, true,
                 "A: a0 a1 | a2; B: b1 | b2 b3; C: b0 c0 | c1 c2"},
        DropCase{"IntoTheLeftFixedBand", "b2", RightOf("a2"), -1, false, true,
                 "A: a0 a1 | a2 b2; B: b0 b1 | b3; C: c0 | c1 c2"},
        DropCase{"OutOfTheLeftFixedBand", "a0", RightOf("c2"), -1, false, true,
                 "A: a1 | a2; B: b0 b1 | b2 b3; C: c0 | c1 c2 a0"},
        // The only column of a row leaves it: the row goes.
        DropCase{"TheOnlyColumnOfARowLeavesIt", "c0", LeftOf("c2"), -1, false, true,
                 "A: a0 a1 | a2; B: b0 b1 | b2 b3; C: c1 c0 c2"},
        // A new band row: between two rows, below the last one.
        DropCase{"NewRowBetweenTwoRows", "b2", RightOfRow(1, 0), -1, true, true,
                 "A: a0 a1 | a2; B: b0 b1 | b2 | b3; C: c0 | c1 c2"},
        DropCase{"NewRowBelowItsOwnRowWithOthers", "b0", RightOfRow(1, 0), -1, true, true,
                 "A: a0 a1 | a2; B: b1 | b0 | b2 b3; C: c0 | c1 c2"},
        DropCase{"NewRowBelowTheLastRowOfAnotherBand", "b0", RightOfRow(0, 1), -1, true, true,
                 "A: a0 a1 | a2 | b0; B: b1 | b2 b3; C: c0 | c1 c2"},
        DropCase{"TheOnlyColumnOfARowToANewRowElsewhere", "c0", RightOfRow(0, 1), -1, true, true,
                 "A: a0 a1 | a2 | c0; B: b0 b1 | b2 b3; C: c1 c2"},
        // The only column of a row to the gap right below its own row.
        DropCase{"TheOnlyColumnOfARowBelowItsOwnRow", "c0", RightOfRow(2, 0), -1, true, false,
                 nullptr},
        DropCase{"TheOnlyColumnOfTheLastRowBelowItsOwnRow", "a2", RightOfRow(0, 1), -1, true, false,
                 nullptr},
        // A band that holds its own columns only: none comes in, none leaves.
        DropCase{"NoneComesIntoAHoldingBand", "b0", LeftOf("c0"), 2, false, false, nullptr},
        DropCase{"NoneComesIntoAHoldingBandsNewRow", "b0", RightOfRow(2, 0), 2, true, false,
                 nullptr},
        DropCase{"NoneLeavesAHoldingBand", "c1", LeftOf("b0"), 2, false, false, nullptr},
        DropCase{"NoneLeavesAHoldingFixedBand", "a0", RightOf("b1"), 0, false, false, nullptr},
        DropCase{"ItsOwnColumnsMoveInAHoldingBand", "c2", LeftOf("c0"), 2, false, true,
                 "A: a0 a1 | a2; B: b0 b1 | b2 b3; C: c2 c0 | c1"},
        DropCase{"ItsOwnColumnsMakeNewRowsInAHoldingBand", "c1", RightOfRow(2, 0), 2, true, true,
                 "A: a0 a1 | a2; B: b0 b1 | b2 b3; C: c0 | c1 | c2"},
        DropCase{"OtherBandsStillTrade", "b0", LeftOf("a0"), 2, false, true,
                 "A: b0 a0 a1 | a2; B: b1 | b2 b3; C: c0 | c1 c2"}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(GridBandedColumnMovingTest, AColumnJoiningABandLandsInTheRowItWasDroppedOn) {
  // C's first row holds only a hidden column: C shows one row, c1 c2. The
  // column joining C passes through that row, which then shows for a while.
  Column("c0")->SetVisible(false);
  Layout();
  ASSERT_EQ(Band(2)->Rows()->VisibleCount(), 1);
  const TPoint target = PointOf(LeftOf("c1"));
  DragHeader("b0", target);
  ASSERT_NE(Mover(), nullptr);
  ASSERT_NE(Mover()->BandedZone(), nullptr);
  EXPECT_EQ(Mover()->BandedZone()->RowIndex, 0);
  SiteMouse(WM_LBUTTONUP, target);
  EXPECT_EQ(Arrangement(), "A: a0 a1 | a2; B: b1 | b2 b3; C: c0 | b0 c1 c2");
  EXPECT_EQ(events.moved.size(), 1u);
}

// ---------------------------------------------------------------------------
// Arrows

TEST_F(GridBandedColumnMovingTest, ArrowsPointAtTheCellEdgeOrAcrossTheGapBetweenRows) {
  struct Case {
    const char* name;
    Target target;
    bool vertical;
    bool scrollArea;  // the arrows kept between the fixed bands
  };
  for (const Case& c : {
           Case{"left half of b2", LeftOf("b2"), true, true},
           Case{"right half of b2", RightOf("b2"), true, true},
           Case{"right half of a1", RightOf("a1"), true, false},
           Case{"a new row of B between its rows", RightOfRow(1, 0), false, true},
           Case{"a new row below A", RightOfRow(0, 1), false, false},
       }) {
    SCOPED_TRACE(c.name);
    Layout();
    const TPoint target = PointOf(c.target);
    DragHeader("c1", target);
    TkxGridBandedColumnHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    TkxGridBandedColumnContainerZone* zone = mover->BandedZone();
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(mover->ArrowsShown());
    EXPECT_EQ(mover->UsesVerticalArrows(), c.vertical);
    TRect anchor;
    if (c.target.kind == Target::kRightOfRow) {
      // The band's rows area from the bottom of the row above the gap.
      anchor = BandInfo(c.target.band)->RowsViewInfo()->Bounds;
      anchor.Top = RowBounds(c.target.band, c.target.row).Bottom;
    } else {
      anchor = HeaderCell(c.target.column)->Bounds;
      if (c.target.kind == Target::kRightOf) anchor.Left = anchor.Right;
    }
    EXPECT_EQ(mover->GetHeaderArrowAnchorBounds(), anchor);
    if (c.vertical) {
      EXPECT_EQ(mover->GetArrowBounds(apTop),
                TRect(anchor.Left - 5, anchor.Top - 9, anchor.Left + 6, anchor.Top));
      EXPECT_EQ(mover->GetArrowBounds(apBottom),
                TRect(anchor.Left - 5, anchor.Bottom, anchor.Left + 6, anchor.Bottom + 9));
    } else {
      // Pointing right at the gap from the left, and left at it from the right.
      EXPECT_EQ(mover->GetArrowBounds(apLeft),
                TRect(anchor.Left - 9, anchor.Top - 5, anchor.Left, anchor.Top + 6));
      EXPECT_EQ(mover->GetArrowBounds(apRight),
                TRect(anchor.Right, anchor.Top - 5, anchor.Right + 9, anchor.Top + 6));
    }
    const TRect client = mover->GetArrowsClientBounds();
    EXPECT_EQ(client, c.scrollArea ? ScrollArea() : Info()->GetClientBounds());
    PressEsc();
    EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
    EXPECT_EQ(Arrangement(), kStart);
    EXPECT_TRUE(events.moved.empty());
  }
}

// ---------------------------------------------------------------------------
// Hiding and showing

TEST_F(GridBandedColumnMovingTest, AColumnDraggedOffIsHiddenAndComesBackIntoAnyBandRow) {
  view->GetOptionsCustomize()->SetColumnHiding(true);
  DragHeader("b2", PointOf({Target::kOffGrid}));
  ASSERT_NE(Mover(), nullptr);
  EXPECT_TRUE(Mover()->IsRemoving());
  EXPECT_EQ(Screen->Cursor(), GridRemoveCursor());
  SiteMouse(WM_LBUTTONUP, PointOf({Target::kOffGrid}));
  EXPECT_FALSE(Column("b2")->Visible());
  // Hidden, it keeps its place.
  EXPECT_EQ(Arrangement(), kStart);
  ASSERT_EQ(events.moved.size(), 1u);

  controller->SetCustomization(true);
  ASSERT_NE(CustomizationForm(), nullptr);
  Pump();
  EXPECT_EQ(Listed(), std::vector<std::string>{"b2"});
  Layout();
  // From the list into a new row below C's first row.
  StartDragFromList("b2");
  TkxGridBandedColumnHeaderMovingObject* mover = Mover();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->SourceItemContainerKind(), ccCustomizationForm);
  EXPECT_FALSE(mover->IsRemoving());
  const TPoint target = PointOf(RightOfRow(2, 0));
  SiteMouse(WM_MOUSEMOVE, target, MK_LBUTTON);
  ASSERT_NE(mover->BandedZone(), nullptr);
  EXPECT_TRUE(mover->CanDrop());
  SiteMouse(WM_LBUTTONUP, target);
  EXPECT_TRUE(Column("b2")->Visible());
  EXPECT_EQ(Arrangement(), "A: a0 a1 | a2; B: b0 b1 | b3; C: c0 | b2 | c1 c2");
  EXPECT_TRUE(Listed().empty());
  ASSERT_EQ(events.moved.size(), 2u);

  // Dropped on the form, a header is hidden there with hiding off.
  view->GetOptionsCustomize()->SetColumnHiding(false);
  Layout();
  const TPoint onForm = Site()->ScreenToClient(Center(CustomizationForm()->BoundsRect()));
  DragHeader("a1", onForm);
  SiteMouse(WM_LBUTTONUP, onForm);
  EXPECT_FALSE(Column("a1")->Visible());
  EXPECT_EQ(Listed(), std::vector<std::string>{"a1"});
  EXPECT_EQ(events.moved.size(), 3u);
  controller->SetCustomization(false);
}

TEST_F(GridBandedColumnMovingTest, AHiddenColumnOfAHoldingBandComesBackOnlyIntoItsBand) {
  Band(2)->Options()->SetHoldOwnColumnsOnly(true);
  Column("c1")->SetVisible(false);
  controller->SetCustomization(true);
  ASSERT_NE(CustomizationForm(), nullptr);
  Pump();
  Layout();
  events.moved.clear();
  struct Case {
    const char* name;
    Target target;
    bool canDrop;
  };
  for (const Case& c : {Case{"into band B", LeftOf("b0"), false},
                        Case{"into band A's new row", RightOfRow(0, 1), false},
                        Case{"into its own band", LeftOf("c0"), true}}) {
    SCOPED_TRACE(c.name);
    StartDragFromList("c1");
    TkxGridBandedColumnHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    const TPoint target = PointOf(c.target);
    SiteMouse(WM_MOUSEMOVE, target, MK_LBUTTON);
    ASSERT_NE(mover->BandedZone(), nullptr);
    EXPECT_EQ(mover->CanDrop(), c.canDrop);
    SiteMouse(WM_LBUTTONUP, target);
    EXPECT_EQ(Column("c1")->Visible(), c.canDrop);
    EXPECT_EQ(Column("c1")->Band(), Band(2));
    EXPECT_EQ(events.moved.size(), c.canDrop ? 1u : 0u);
    Layout();
  }
  EXPECT_EQ(Arrangement(), "A: a0 a1 | a2; B: b0 b1 | b2 b3; C: c1 c0 | c2");
  controller->SetCustomization(false);
}

// ---------------------------------------------------------------------------
// Out of the group-by box

TEST_F(GridBandedColumnMovingTest, AGroupHeaderDroppedOnItsColumnsOwnPlaceUngroupsIt) {
  view->GetOptionsView()->SetGroupByBox(true);
  view->GetOptionsCustomize()->SetColumnHidingOnGrouping(false);
  Column("b1")->SetGroupIndex(0);
  Layout();
  ASSERT_TRUE(Column("b1")->Visible());
  TkxGridColumnHeaderViewInfo* group = Info()->GroupByBox()->FindItem(Column("b1"));
  ASSERT_NE(group, nullptr);
  const TPoint target = PointOf(LeftOf("b1"));
  StartDrag(Center(group->TextAreaBounds), target);
  TkxGridBandedColumnHeaderMovingObject* mover = Mover();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->SourceItemContainerKind(), ccGroupByBox);
  ASSERT_NE(mover->BandedZone(), nullptr);
  EXPECT_TRUE(mover->CanDrop());
  SiteMouse(WM_LBUTTONUP, target);
  EXPECT_EQ(Column("b1")->GroupIndex(), -1);
  EXPECT_EQ(Arrangement(), kStart);
  EXPECT_EQ(events.moved.size(), 1u);
}

}  // namespace grid_banded_column_moving_tests
