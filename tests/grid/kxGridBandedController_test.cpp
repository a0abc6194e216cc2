// The banded controller over a view of three bands, the first fixed to the
// left, each with two rows of columns, in a shown form: cell traversal across
// bands and band rows by Tab, Up and Down sent to the site, the fixed
// predicates while a band or column width is forced, and the pressed band.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BandedViewFixture.h"
#include "kxGridBandedTableDragObjects.h"

namespace grid_banded_controller_tests {

using namespace banded_view_fixture;

class GridBandedControllerTest : public BandedViewTest {
 protected:
  void SetUp() override {
    BandedViewTest::SetUp();
    view->OptionsBehavior()->SetFocusCellOnTab(true);
    Show();
  }

  std::string Focused() {
    TkxCustomGridTableItem* item = controller->FocusedItem();
    return item ? std::string(item->Name()) : "";
  }
  void Key(WORD AKey, bool AShift = false) {
    if (AShift) {
      // The site reads Shift from the keyboard state.
      BYTE state[256];
      GetKeyboardState(state);
      state[VK_SHIFT] = 0x80;
      SetKeyboardState(state);
    }
    SendMessageA(Site()->Handle(), WM_KEYDOWN, AKey, 0);
    SendMessageA(Site()->Handle(), WM_KEYUP, AKey, 0);
    if (AShift) {
      BYTE state[256];
      GetKeyboardState(state);
      state[VK_SHIFT] = 0;
      SetKeyboardState(state);
    }
  }
  TkxGridColumnHeaderViewInfo* HeaderCell(const char* AName) {
    return Info()->Header()->FindItem(Column(AName));
  }
  std::vector<std::string> Traversal(const char* AFrom, bool AForward) {
    std::vector<TkxGridBandedColumn*> items;
    controller->GetTraversalItems(AFrom ? Column(AFrom) : nullptr, AForward, items);
    std::vector<std::string> names;
    for (TkxGridBandedColumn* item : items) names.push_back(std::string(item->Name()));
    return names;
  }
};

TEST_F(GridBandedControllerTest, TheViewHasTheBandedController) {
  ASSERT_NE(dynamic_cast<TkxGridBandedTableController*>(view->GetController()), nullptr);
}

TEST_F(GridBandedControllerTest, TraversalRunsAlongTheLineThroughTheBandsThenTheNextRow) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Traversal(nullptr, true),
            (V{"a0", "a1", "b0", "b1", "c0", "a2", "b2", "b3", "c1", "c2"}));
  EXPECT_EQ(Traversal(nullptr, false),
            (V{"c2", "c1", "b3", "b2", "a2", "c0", "b1", "b0", "a1", "a0"}));
  EXPECT_EQ(Traversal("b3", true), (V{"c1", "c2"}));
  EXPECT_EQ(Traversal("b2", false), (V{"a2", "c0", "b1", "b0", "a1", "a0"}));
  // A hidden column is not a starting place.
  Column("b1")->SetVisible(false);
  EXPECT_EQ(Traversal("b1", true), V{});
  EXPECT_EQ(Traversal("b0", true), (V{"c0", "a2", "b2", "b3", "c1", "c2"}));
}

TEST_F(GridBandedControllerTest, TraversalFollowsTheLinesOfTallerRows) {
  // B's first row covers lines 0 and 1, so A's second row (line 1) goes on
  // in it; leaving C's first row wraps to the first band's second row, which
  // ends the list where it started.
  Column("b0")->Position()->SetLineCount(2);
  using V = std::vector<std::string>;
  EXPECT_EQ(Traversal("a2", true), (V{"b0", "b1", "c0", "a2"}));
  // B's second row starts at line 2, where C has no row: after the last
  // band the next row would be a third, which no band has.
  EXPECT_EQ(Traversal("b2", true), V{"b3"});
}

TEST_F(GridBandedControllerTest, TabAndShiftTabMoveAcrossBandsAndBandRows) {
  struct Case {
    const char* from;
    bool shift;
    const char* to;
  };
  for (const Case& c : {
           Case{"c0", false, "a2"},  // the last band's first row to the first band's second
           Case{"a1", false, "b0"},  // into the neighbouring band on the same line
           Case{"a2", true, "c0"},   // back up to the last band's first row
           Case{"b2", true, "a2"},
       }) {
    SCOPED_TRACE(std::string(c.from) + (c.shift ? " shift" : ""));
    controller->SetFocusedRowIndex(1);
    controller->SetFocusedItem(Column(c.from));
    Key(VK_TAB, c.shift);
    EXPECT_EQ(Focused(), c.to);
    EXPECT_EQ(controller->FocusedRowIndex(), 1);
  }
}

TEST_F(GridBandedControllerTest, UpAndDownMoveBetweenBandRowsThenRecords) {
  struct Case {
    const char* from;
    int record;
    WORD key;
    const char* to;
    int toRecord;
  };
  for (const Case& c : {
           Case{"b1", 1, VK_DOWN, "b3", 1},  // the row below, same record
           Case{"b3", 1, VK_DOWN, "b1", 2},  // the next record's top row, same place
           Case{"b1", 2, VK_UP, "b3", 1},    // the previous record's bottom row
           Case{"b2", 2, VK_UP, "b0", 2},
           Case{"c2", 0, VK_UP, "c0", 0},  // a shorter row gives its last column
           Case{"c0", 0, VK_DOWN, "c1", 0},
           Case{"a2", 3, VK_DOWN, "a2", 3},  // the last record's bottom row stays
       }) {
    SCOPED_TRACE(std::string(c.from) + (c.key == VK_UP ? " up" : " down"));
    controller->SetFocusedRowIndex(c.record);
    controller->SetFocusedItem(Column(c.from));
    Key(c.key);
    EXPECT_EQ(Focused(), c.to);
    EXPECT_EQ(controller->FocusedRowIndex(), c.toRecord);
  }
}

TEST_F(GridBandedControllerTest, FindVertNeighbourItemCyclesOnlyWhenAsked) {
  TkxGridBandedColumn* b3 = Column("b3");
  EXPECT_EQ(controller->FindVertNeighbourItem(b3->VisibleIndex(), true, false), -1);
  EXPECT_EQ(controller->FindVertNeighbourItem(b3->VisibleIndex(), true, true),
            Column("b1")->VisibleIndex());
  EXPECT_EQ(controller->FindVertNeighbourItem(-1, true, true), -1);
  // A column that cannot take the focus is passed over.
  Column("b3")->GetOptions()->SetFocusing(false);
  EXPECT_EQ(controller->FindVertNeighbourItem(Column("b1")->VisibleIndex(), true, true), -1);
}

TEST_F(GridBandedControllerTest, ABandBeingSizedKeepsTheBandsLeftOfItWithColumnAutoWidth) {
  view->GetOptionsView()->SetColumnAutoWidth(true);
  Layout();
  struct Case {
    int band;
    bool fixed[3];
  };
  for (const Case& c : {Case{0, {true, false, false}}, Case{1, {true, true, false}},
                        Case{2, {false, false, true}}}) {
    SCOPED_TRACE(c.band);
    controller->SetSizingBand(view->Bands()->Items(c.band));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(controller->IsBandFixedDuringSizing(view->Bands()->Items(i)), c.fixed[i]) << i;
  }
  controller->SetSizingBand(nullptr);
  EXPECT_FALSE(controller->IsBandFixedDuringSizing(view->Bands()->Items(0)));

  // The widths: the second band's room comes from the third, the last
  // band's from the others.
  for (int sized : {1, 2}) {
    SCOPED_TRACE(sized);
    Layout();
    const int before[3] = {BandInfo(0)->Bounds.Width(), BandInfo(1)->Bounds.Width(),
                           BandInfo(2)->Bounds.Width()};
    TkxGridBand* band = view->Bands()->Items(sized);
    controller->SetSizingBand(band);
    band->ForceWidth(BandInfo(sized)->ContentWidth() + 30);
    Layout();
    controller->SetSizingBand(nullptr);
    const int after[3] = {BandInfo(0)->Bounds.Width(), BandInfo(1)->Bounds.Width(),
                          BandInfo(2)->Bounds.Width()};
    EXPECT_EQ(after[sized], before[sized] + 30);
    if (sized == 1) {
      EXPECT_EQ(after[0], before[0]);
      EXPECT_EQ(after[2], before[2] - 30);
    } else {
      EXPECT_LT(after[0], before[0]);
      EXPECT_LT(after[1], before[1]);
      EXPECT_EQ(after[0] + after[1], before[0] + before[1] - 30);
    }
  }
}

TEST_F(GridBandedControllerTest, AColumnBeingSizedKeepsItsRowNeighboursOnItsLeft) {
  struct Case {
    const char* sized;
    const char* column;
    bool fixed;
  };
  for (const Case& c : {
           Case{"b2", "b2", true},
           Case{"b3", "b2", false},  // the row's last column takes from nobody on its left
           Case{"b0", "b1", false},
           Case{"b1", "b0", false},  // last in its row
           Case{"c1", "c2", false},
           Case{"c2", "c1", false},
           Case{"a1", "a0", false},
       }) {
    SCOPED_TRACE(std::string(c.sized) + " " + c.column);
    controller->SetItemBeingSized(Column(c.sized));
    EXPECT_EQ(controller->IsColumnFixedDuringHorzSizing(Column(c.column)), c.fixed);
  }
  // Left of the sized column in its own row only: A's first row becomes a0 a1 a2.
  Column("a2")->Position()->SetRowIndex(0);
  ASSERT_EQ(Column("a2")->Position()->VisibleColIndex(), 2);
  controller->SetItemBeingSized(Column("a1"));
  for (const Case& c : {Case{"a1", "a0", true}, Case{"a1", "a2", false}, Case{"a1", "b0", false},
                        Case{"a1", "a1", true}}) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(controller->IsColumnFixedDuringHorzSizing(Column(c.column)), c.fixed);
  }
  controller->SetItemBeingSized(nullptr);
}

TEST_F(GridBandedControllerTest, AClickedBandHeaderIsPressedUntilTheMouseIsUp) {
  TkxGridBand* b = view->Bands()->Items(1);
  const TPoint p = Center(BandInfo(1)->HeaderViewInfo()->Bounds);
  SiteMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
  EXPECT_EQ(controller->PressedBand(), b);
  SiteMouse(WM_LBUTTONUP, p);
  EXPECT_EQ(controller->PressedBand(), nullptr);
  SiteMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
  EXPECT_EQ(controller->PressedBand(), b);
  Site()->Perform(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(controller->PressedBand(), nullptr);
  SiteMouse(WM_LBUTTONUP, p);
}

// Counts the view's size events.
class TSizeEvents : public TObject {
  KL_CLASS(TSizeEvents, TObject)
 public:
  void ColumnSized(TkxGridTableView*, TkxGridColumn* AColumn) { columns.push_back(AColumn); }
  void BandSized(TkxGridBandedTableView*, TkxGridBand* ABand) { bands.push_back(ABand); }
  std::vector<TkxGridColumn*> columns;
  std::vector<TkxGridBand*> bands;
};

TEST_F(GridBandedControllerTest, AColumnHeightIsSizedInWholeLines) {
  view->GetOptionsCustomize()->SetColumnVertSizing(true);
  TSizeEvents events;
  view->OnColumnSizeChanged = TkxGridColumnEvent(&events, &TSizeEvents::ColumnSized);
  struct Case {
    const char* name;
    int tenths;  // the size dragged to, in tenths of a line
    bool esc;
    int lines;
  };
  for (const Case& c : {Case{"2.4", 24, false, 2}, Case{"2.5", 25, false, 3},
                        Case{"0.3", 3, false, 1}, Case{"Esc", 25, true, 1}}) {
    SCOPED_TRACE(c.name);
    Column("b0")->Position()->SetLineCount(1);
    Layout();
    events.columns.clear();
    TkxGridColumnHeaderViewInfo* cell = HeaderCell("b0");
    const int h = Info()->BandedHeader()->ItemHeight();
    ASSERT_EQ(cell->Bounds.Height(), h);
    const TPoint edge(Center(cell->Bounds).X, cell->Bounds.Bottom - 1);
    ASSERT_EQ(controller->GetHitTest(edge)->HitTestCode(), 251);
    // Rounded away from the half so that 2.5 lines are at least 2.5.
    const int size = (c.tenths * h + (c.tenths % 5 == 0 ? 9 : 0)) / 10;
    StartDrag(edge, TPoint(edge.X, edge.Y + size - h));
    auto* sizer = dynamic_cast<TkxGridColumnVertSizingObject*>(controller->GetDragAndDropObject());
    ASSERT_NE(sizer, nullptr);
    EXPECT_EQ(controller->VertSizingColumn(), Column("b0"));
    EXPECT_FALSE(sizer->IsHorizontalSizing());
    EXPECT_EQ(sizer->GetCurrentSize(), (c.esc ? 3 : c.lines) * h);
    if (c.esc)
      PressEsc();
    else
      SiteMouse(WM_LBUTTONUP, TPoint(edge.X, edge.Y + size - h));
    EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
    EXPECT_EQ(controller->VertSizingColumn(), nullptr);
    EXPECT_EQ(Column("b0")->Position()->LineCount(), c.lines);
    EXPECT_EQ(events.columns.size(), c.esc ? 0u : 1u);
  }
}

TEST_F(GridBandedControllerTest, SizingABandWithColumnAutoWidthTakesTheRoomFromTheRight) {
  view->GetOptionsView()->SetColumnAutoWidth(true);
  TSizeEvents events;
  view->OnBandSizeChanged = TkxGridBandEvent(&events, &TSizeEvents::BandSized);
  struct Case {
    int band;
    int delta;
  };
  for (const Case& c : {Case{1, 30}, Case{2, 30}, Case{0, 20}}) {
    SCOPED_TRACE(c.band);
    Layout();
    events.bands.clear();
    int before[3], after[3];
    for (int i = 0; i < 3; ++i) before[i] = BandInfo(i)->Bounds.Width();
    const TRect header = BandInfo(c.band)->HeaderViewInfo()->Bounds;
    // The last band's edge is the grid's: the press is just inside it.
    const TPoint edge(header.Right - 2, Center(header).Y);
    ASSERT_EQ(controller->GetHitTest(edge)->HitTestCode(), 254);
    StartDrag(edge, TPoint(edge.X + (c.band == 2 ? -c.delta : c.delta), edge.Y));
    auto* sizer = dynamic_cast<TkxGridBandSizingObject*>(controller->GetDragAndDropObject());
    ASSERT_NE(sizer, nullptr);
    EXPECT_EQ(controller->SizingBand(), view->Bands()->Items(c.band));
    EXPECT_EQ(sizer->GetSizingMarkWidth(), 2);
    SiteMouse(WM_LBUTTONUP, TPoint(edge.X + (c.band == 2 ? -c.delta : c.delta), edge.Y));
    EXPECT_EQ(controller->SizingBand(), nullptr);
    ASSERT_EQ(events.bands.size(), 1u);
    EXPECT_EQ(events.bands[0], view->Bands()->Items(c.band));
    Layout();
    for (int i = 0; i < 3; ++i) after[i] = BandInfo(i)->Bounds.Width();
    EXPECT_EQ(after[0] + after[1] + after[2], before[0] + before[1] + before[2]);
    if (c.band == 2) {
      // The last band narrower: the others share the room it gave.
      EXPECT_EQ(after[2], before[2] - c.delta);
      EXPECT_GT(after[0], before[0]);
      EXPECT_GT(after[1], before[1]);
    } else {
      EXPECT_EQ(after[c.band], before[c.band] + c.delta);
      for (int i = 0; i < c.band; ++i) EXPECT_EQ(after[i], before[i]) << i;
    }
    // The widths stay at the next layouts.
    Layout();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(BandInfo(i)->Bounds.Width(), after[i]) << i;
    if (c.band == 1) {
      EXPECT_EQ(after[2], before[2] - c.delta);
    }
  }
}

}  // namespace grid_banded_controller_tests
