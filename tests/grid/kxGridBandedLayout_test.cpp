// The banded view's layout over a painter of fixed sizes: band widths and the
// columns that fill them, the band header strip and the column-header block,
// columns spanning several lines in the header and in the data rows, the
// drop zones of a dragged column, hit tests under fixed bands and the band
// insertion index.
#include <gtest/gtest.h>

#include "GridFixture.h"
#include "kxGridBandedTableView.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridSite.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_banded_layout_tests {

constexpr int kWidth = 400;

// Bands "A", "B", "C"; columns c0..c5, two in each band's row 0 (c0 40, c1 60,
// c2 70, c3 90, c4 50, c5 50 pixels wide), over three rows of data.
class GridBandedLayoutTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, kWidth, 300);
    view = static_cast<TkxGridBandedTableView*>(
        TkxGridBandedTableView::StaticClass().CreateForControl(grid));
    view->SetName("Banded");
    AddLevel(grid->RootLevel(), "Level1", view);
    view->GetOptionsView()->SetGroupByBox(false);
    for (const char* caption : {"A", "B", "C"}) view->Bands()->Add()->SetCaption(caption);
    const int widths[] = {40, 60, 70, 90, 50, 50};
    for (int i = 0; i < 6; ++i) {
      TkxGridBandedColumn* column = view->CreateColumn();
      column->SetName("c" + std::to_string(i));
      column->SetCaption(column->Name());
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->SetMinWidth(10);
      column->SetWidth(widths[i]);
      column->Position()->SetBandIndex(i / 2);
    }
    TkxGridDataController* dc = view->GetDataController();
    dc->SetRecordCount(3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 6; ++c) dc->SetValue(r, c, AnsiString("v") + char('0' + r));
    form->Show();
  }

  TkxGridBandedTableViewInfo* Info() {
    return static_cast<TkxGridBandedTableViewInfo*>(view->ViewInfo());
  }
  void Layout() { Info()->MainCalculate(TRect(0, 0, grid->Width(), 300)); }
  TkxGridBandedHeaderViewInfo* Header() { return Info()->BandedHeader(); }
  TkxGridBandViewInfo* BandInfo(int ABand) {
    return Header()->BandsViewInfo()->FindItem(view->Bands()->Items(ABand));
  }
  TkxGridColumnHeaderViewInfo* Cell(int AColumn) {
    return Header()->FindItem(view->GetColumn(AColumn));
  }
  TkxGridBandedColumn* Column(int AIndex) { return view->GetColumn(AIndex); }

  TkxGrid* grid = nullptr;
  TkxGridBandedTableView* view = nullptr;
};

TEST_F(GridBandedLayoutTest, AnAutomaticBandIsItsWidestRowAndItsRowsFillIt) {
  // Band A: row 0 holds c0 and c1 (100 pixels), row 1 c2 and c3 (160).
  Column(2)->Position()->SetBandIndex(0);
  Column(3)->Position()->SetBandIndex(0);
  Column(2)->Position()->SetRowIndex(1);
  Column(3)->Position()->SetRowIndex(1);
  // Band C keeps no visible column, and is fixed left: its separator is its border.
  Column(4)->SetVisible(false);
  Column(5)->SetVisible(false);
  view->Bands()->Items(2)->SetFixedKind(fkLeft);
  Layout();
  TkxGridBandViewInfo* a = BandInfo(0);
  EXPECT_EQ(a->CalculateWidth(), 160);
  EXPECT_EQ(a->Bounds.Width(), 160);
  EXPECT_EQ(Cell(0)->GetWidth() + Cell(1)->GetWidth(), 160);
  EXPECT_GT(Cell(0)->GetWidth(), 40);
  EXPECT_GT(Cell(1)->GetWidth(), 60);
  EXPECT_EQ(Cell(1)->Bounds.Right, a->Bounds.Right);
  // The second row keeps its widths.
  EXPECT_EQ(Cell(2)->GetWidth(), 70);
  EXPECT_EQ(Cell(3)->GetWidth(), 90);
  const int separator = view->GetOptionsView()->FixedBandSeparatorWidth();
  TkxGridBandViewInfo* c = BandInfo(2);
  EXPECT_EQ(c->CalculateWidth(), 50 + separator);
  // The left-fixed band comes first, the others from its right edge.
  EXPECT_EQ(c->Bounds.Left, Header()->Bounds.Left);
  EXPECT_EQ(a->Bounds.Left, c->Bounds.Right);
}

TEST_F(GridBandedLayoutTest, TheHeaderPartHoldsTheBandStripAndTheColumnBlock) {
  TkxGridBandedTableOptionsView* options = view->GetOptionsView();
  struct Case {
    const char* name;
    bool bandHeaders, header;
    int bandHeaderHeight, bandHeaderLineCount;
    bool visible;
  } cases[] = {
      {"both", true, true, 0, 1, true},
      {"column headers only", false, true, 0, 1, true},
      {"band headers only", true, false, 0, 1, true},
      {"neither", false, false, 0, 1, false},
      {"two caption lines", true, true, 0, 2, true},
      {"fixed strip", true, true, 31, 2, true},
  };
  Layout();
  const int natural = BandInfo(0)->HeaderViewInfo()->NaturalHeight();
  ASSERT_GT(natural, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options->SetBandHeaders(c.bandHeaders);
    options->SetHeader(c.header);
    options->SetBandHeaderHeight(c.bandHeaderHeight);
    options->SetBandHeaderLineCount(c.bandHeaderLineCount);
    Layout();
    const int strip = !c.bandHeaders            ? 0
                      : c.bandHeaderHeight != 0 ? c.bandHeaderHeight
                                                : natural * c.bandHeaderLineCount;
    EXPECT_EQ(Header()->BandsViewInfo()->BandHeaderHeight(), strip);
    EXPECT_EQ(Header()->GetVisible(), c.visible);
    if (!c.visible) {
      EXPECT_EQ(Header()->Bounds.Height(), 0);
      continue;
    }
    const int block = c.header ? Header()->ItemHeight() : 0;
    EXPECT_EQ(Header()->Bounds.Height(), strip + block);
    // The column headers start below the strip.
    if (c.header) {
      EXPECT_EQ(Cell(0)->Bounds.Top, Header()->Bounds.Top + strip);
    }
  }
}

TEST_F(GridBandedLayoutTest, AColumnOfTwoLinesSpansTwoLinesOfThreeInHeaderAndRows) {
  Layout();
  const int oneLineRow = Info()->RowsViewInfo()->CalculatedDataRowHeight;
  // Band A: c0 two lines high in row 0, c1 one line in row 1: three lines.
  Column(0)->Position()->SetLineCount(2);
  Column(1)->Position()->SetRowIndex(1);
  Layout();
  EXPECT_EQ(Header()->BandsViewInfo()->LineCount(), 3);
  const int line = Header()->ItemHeight();
  EXPECT_EQ(Cell(0)->Bounds.Height(), 2 * line);
  EXPECT_EQ(Cell(1)->Bounds.Top, Cell(0)->Bounds.Bottom);
  // Band B's one-line row is one line high.
  EXPECT_EQ(Cell(2)->Bounds.Height(), line);

  TkxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  EXPECT_EQ(rows->CalculatedDataRowHeight, 3 * oneLineRow);
  auto* row = dynamic_cast<TkxGridDataRowViewInfo*>(rows->Items(0));
  ASSERT_NE(row, nullptr);
  TRect first, second, other;
  row->GetCellBoundsForItem(Column(0), first);
  row->GetCellBoundsForItem(Column(1), second);
  row->GetCellBoundsForItem(Column(2), other);
  EXPECT_EQ(first.Height(), 2 * oneLineRow);
  EXPECT_EQ(second.Top, first.Top + 2 * oneLineRow);
  EXPECT_EQ(other.Height(), oneLineRow);

  // So does the new-item row.
  view->GetOptionsView()->SetNewItemRow(true);
  Layout();
  auto* newItemRow = dynamic_cast<TkxGridDataRowViewInfo*>(Info()->RowsViewInfo()->NewItemRow());
  ASSERT_NE(newItemRow, nullptr);
  newItemRow->GetCellBoundsForItem(Column(0), first);
  newItemRow->GetCellBoundsForItem(Column(1), second);
  EXPECT_EQ(first.Height(), 2 * oneLineRow);
  EXPECT_EQ(second.Top, first.Top + 2 * oneLineRow);
  view->GetOptionsView()->SetNewItemRow(false);

  // The footer repeats the lines.
  view->GetOptionsView()->SetFooter(true);
  Layout();
  TkxGridFooterViewInfo* footer = Info()->Footer();
  ASSERT_NE(footer, nullptr);
  const int footerLine = footer->ItemHeight();
  EXPECT_EQ(footer->Specific()->GetHeight(), 3 * footerLine);
  footer->CalculateItem(0);
  footer->CalculateItem(1);
  EXPECT_EQ(footer->Items(0)->Bounds.Height(), 2 * footerLine);
  EXPECT_EQ(footer->Items(1)->Bounds.Top, footer->Items(0)->Bounds.Top + 2 * footerLine);
}

TEST_F(GridBandedLayoutTest, TheBottomEdgeOfAColumnHeaderSizesItsLines) {
  Column(1)->Position()->SetRowIndex(1);
  struct Case {
    const char* name;
    bool viewOption, columnOption;
    int code;
  } cases[] = {
      {"both on", true, true, TkxGridColumnHeaderVertSizingEdgeHitTest::Code},
      {"view option off", false, true, TkxGridColumnHeaderHitTest::Code},
      {"column option off", true, false, TkxGridColumnHeaderHitTest::Code},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->GetOptionsCustomize()->SetColumnVertSizing(c.viewOption);
    Column(0)->GetOptions()->SetVertSizing(c.columnOption);
    Layout();
    const TRect cell = Cell(0)->Bounds;
    // Just above the bottom edge, left of the horizontal sizing edge.
    TkxCustomGridHitTest* test = Info()->GetHitTest(TPoint(cell.Left + 10, cell.Bottom - 2));
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->HitTestCode(), c.code);
  }
  // Below the edge by 3 pixels the upper column is still sized.
  view->GetOptionsCustomize()->SetColumnVertSizing(true);
  Column(0)->GetOptions()->SetVertSizing(true);
  Layout();
  auto* test = dynamic_cast<TkxCustomGridColumnHitTest*>(
      Info()->GetHitTest(TPoint(Cell(0)->Bounds.Left + 10, Cell(0)->Bounds.Bottom + 3)));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->HitTestCode(), TkxGridColumnHeaderVertSizingEdgeHitTest::Code);
  EXPECT_EQ(test->Column, Column(0));
}

TEST_F(GridBandedLayoutTest, DropZonesOfADraggedColumn) {
  // Row 0 of band A keeps its 100 pixels; row 1 (c2, c3) makes the band 160 wide.
  for (int i : {0, 1}) Column(i)->GetOptions()->SetHorzSizing(false);
  Column(2)->Position()->SetBandIndex(0);
  Column(3)->Position()->SetBandIndex(0);
  Column(2)->Position()->SetRowIndex(1);
  Column(3)->Position()->SetRowIndex(1);
  Layout();
  TkxGridBandViewInfo* a = BandInfo(0);
  const int row0 = (Cell(0)->Bounds.Top + Cell(0)->Bounds.Bottom) / 2;
  struct Case {
    const char* name;
    TPoint point;
    int itemIndex, colIndex, rowIndex;
  } cases[] = {
      {"left half of c1", TPoint(Cell(1)->Bounds.Left + 2, row0), Column(1)->VisibleIndex(), 1, 0},
      {"right half of c1", TPoint(Cell(1)->Bounds.Right - 2, row0), Column(1)->VisibleIndex(), 2,
       0},
      // Nothing lies right of c1 in row 0: a new row below it.
      {"right of row 0", TPoint(a->Bounds.Right - 10, row0), -1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxGridColumnContainerZone* zone = Header()->GetZone(c.point);
    auto* banded = dynamic_cast<TkxGridBandedColumnContainerZone*>(zone);
    ASSERT_NE(banded, nullptr);
    EXPECT_EQ(banded->ItemIndex, c.itemIndex);
    EXPECT_EQ(banded->Band, view->Bands()->Items(0));
    EXPECT_EQ(banded->ColIndex, c.colIndex);
    EXPECT_EQ(banded->RowIndex, c.rowIndex);
    zone->Free();
  }
  EXPECT_EQ(Header()->GetZone(TPoint(kWidth - 2, 290)), nullptr);
}

TEST_F(GridBandedLayoutTest, AScrolledBandUnderALeftFixedBandIsNotHit) {
  grid->SetBounds(0, 0, 200, 300);
  view->Bands()->Items(2)->SetFixedKind(fkLeft);
  Layout();
  view->GetController()->SetLeftPos(60);
  Layout();
  TkxGridBandViewInfo* fixed = BandInfo(2);
  TkxGridBandViewInfo* scrolled = BandInfo(0);
  // Band A starts under band C now.
  ASSERT_LT(scrolled->Bounds.Left, fixed->Bounds.Right);
  const TPoint p(fixed->Bounds.Right - 3, fixed->HeaderViewInfo()->Bounds.Top + 2);
  auto* test = dynamic_cast<TkxGridBandHitTest*>(Info()->GetHitTest(p));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->Band, view->Bands()->Items(2));
  // The scroll area lies right of the fixed band.
  TRect area;
  Info()->GetHorzScrollAreaBounds(area);
  EXPECT_EQ(area.Left, fixed->Bounds.Right);
}

TEST_F(GridBandedLayoutTest, WithAFixedBandAHorizontalScrollLaysTheViewOutAnew) {
  grid->SetBounds(0, 0, 200, 300);
  view->Bands()->Items(2)->SetFixedKind(fkLeft);
  Column(0)->SetGroupIndex(0);
  Layout();
  EXPECT_FALSE(view->CanOffsetHorz());
  view->GetController()->SetLeftPos(30);
  ASSERT_EQ(view->GetController()->LeftPos(), 30);
  // Laid out again: the scrolled band moved under the fixed one, which stayed.
  EXPECT_EQ(BandInfo(0)->Bounds.Left, BandInfo(2)->Bounds.Right - 30);
  EXPECT_EQ(BandInfo(2)->Bounds.Left, Header()->Bounds.Left);
  // The scroll reaches the end of the scrolled bands and stays there.
  const int end = view->GetController()->GetDataWidth() - Info()->GetClientWidth();
  view->GetController()->SetLeftPos(end);
  EXPECT_EQ(view->GetController()->LeftPos(), end);
  EXPECT_EQ(BandInfo(1)->Bounds.Right, Info()->GetClientBounds().Right);
  // Without fixed bands the painted content may move.
  view->Bands()->Items(2)->SetFixedKind(fkNone);
  Column(0)->SetGroupIndex(-1);
  EXPECT_TRUE(view->CanOffsetHorz());
}

TEST_F(GridBandedLayoutTest, ScrolledCellsDoNotCoverAFixedBand) {
  grid->SetBounds(0, 0, 200, 300);
  view->Bands()->Items(2)->SetFixedKind(fkLeft);
  TkxStyle* fixed = Create<TkxStyle>(form);
  fixed->SetColor(clRed);
  TkxStyle* scrolled = Create<TkxStyle>(form);
  scrolled->SetColor(clBlue);
  view->Bands()->Items(2)->Styles()->SetContent(fixed);
  view->Bands()->Items(0)->Styles()->SetContent(scrolled);
  Layout();
  view->GetController()->SetLeftPos(60);
  TkxGridBandViewInfo* c = BandInfo(2);
  ASSERT_LT(BandInfo(0)->Bounds.Left, c->Bounds.Right - 20);
  auto* row = dynamic_cast<TkxGridDataRowViewInfo*>(Info()->RowsViewInfo()->Items(2));
  ASSERT_NE(row, nullptr);
  auto surface = DrawToBitmap(Info()->Site());
  const int y = (row->Bounds.Top + row->Bounds.Bottom) / 2;
  EXPECT_EQ(surface->At(c->Bounds.Right - 8, y), static_cast<COLORREF>(ColorToRGB(clRed)));
  // Right of the fixed band the scrolled band A shows (band B starts 40 further).
  EXPECT_EQ(surface->At(c->Bounds.Right + 25, y), static_cast<COLORREF>(ColorToRGB(clBlue)));
}

TEST_F(GridBandedLayoutTest, ADoubleClickOnABandHeaderEdgeFitsTheBand) {
  view->Bands()->Items(0)->SetWidth(300);
  Layout();
  TkxGridBandHeaderViewInfo* cell = BandInfo(0)->HeaderViewInfo();
  const TPoint middle((cell->Bounds.Left + cell->Bounds.Right) / 2, cell->Bounds.Top + 2);
  const TPoint edge(cell->Bounds.Right - 1, cell->Bounds.Top + 2);
  struct Case {
    const char* name;
    TPoint point;
    int width;
  } cases[] = {{"middle", middle, 300}, {"edge", edge, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout();
    TkxCustomGridHitTest* test = Info()->GetHitTest(c.point);
    ASSERT_NE(test, nullptr);
    ASSERT_NE(test->ViewInfo, nullptr);
    test->ViewInfo->MouseDown(test, mbLeft, TShiftState{ssLeft, ssDouble});
    EXPECT_EQ(view->Bands()->Items(0)->Width(), c.width);
  }
}

TEST_F(GridBandedLayoutTest, TheBandInsertionIndexBetweenBandHeaders) {
  Layout();
  TkxGridBandsViewInfo* bands = Header()->BandsViewInfo();
  auto header = [&](int i) { return bands->Items(i)->HeaderViewInfo()->Bounds; };
  const int y = header(0).Top + 1;
  struct Case {
    int x, y;
    int index;
  } cases[] = {
      {header(0).Left + 1, y, 0},
      {header(0).Right - 1, y, 1},
      {header(1).Left + 1, y, 1},
      {header(2).Right - 1, y, 3},
      {kWidth - 2, y, 3},
      {header(1).Left + 1, header(0).Top - 19, 1},
      {header(1).Left + 1, header(0).Bottom + 25, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bands->GetBandInsertionIndex(TPoint(c.x, c.y)), c.index) << c.x << "," << c.y;
}

}  // namespace grid_banded_layout_tests
