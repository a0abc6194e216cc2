// The banded view's layout over a painter of fixed sizes: band widths and the
// columns that fill them, the band header strip and the column-header block,
// columns spanning several lines in the header and in the data rows, the
// drop zones of a dragged column, hit tests under fixed bands, the band
// insertion index, the data rows' band parts under short rows, and footers
// and group footers under fixed bands.
#include <gtest/gtest.h>

#include <functional>

#include "GridFixture.h"
#include "kxDataSummary.h"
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
    auto* dc = static_cast<TkxGridDataController*>(view->DataController());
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
  TkxStyle* Style(TColor AColor) {
    TkxStyle* style = Create<TkxStyle>(form);
    style->SetColor(AColor);
    return style;
  }
  TkxGridDataRowViewInfo* DataRow(int AIndex) {
    return dynamic_cast<TkxGridDataRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex));
  }
  TRect CellOf(TkxGridDataRowViewInfo* ARow, int AColumn) {
    TRect R;
    ARow->GetCellBoundsForItem(Column(AColumn), R);
    return R;
  }
  static COLORREF Rgb(TColor AColor) { return static_cast<COLORREF>(ColorToRGB(AColor)); }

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

TEST_F(GridBandedLayoutTest, TheCellsAreaShowsWhereCellsAloneWouldLeaveGaps) {
  struct Case {
    const char* name;
    std::function<void(bool)> set;  // true: apply, false: undo
    bool visible;
  } cases[] = {
      {"one line, nothing fixed", [](bool) {}, false},
      {"a column of two lines", [&](bool on) { Column(0)->Position()->SetLineCount(on ? 2 : 1); },
       true},
      {"a right-fixed band",
       [&](bool on) { view->Bands()->Items(1)->SetFixedKind(on ? fkRight : fkNone); }, true},
      {"a band without visible columns",
       [&](bool on) {
         Column(4)->SetVisible(!on);
         Column(5)->SetVisible(!on);
       },
       true},
      {"a band whose columns keep their widths",
       [&](bool on) {
         Column(2)->GetOptions()->SetHorzSizing(!on);
         Column(3)->GetOptions()->SetHorzSizing(!on);
       },
       true},
      {"one column of a band keeps its width",
       [&](bool on) { Column(2)->GetOptions()->SetHorzSizing(!on); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(true);
    Layout();
    auto* rows = static_cast<TkxGridBandedRowsViewInfo*>(Info()->RowsViewInfo());
    EXPECT_EQ(rows->CellsAreaVisible(), c.visible);
    TkxGridDataRowViewInfo* row = DataRow(0);
    ASSERT_NE(row, nullptr);
    auto* area = dynamic_cast<TkxGridBandedDataRowCellsAreaViewInfo*>(row->CellsAreaViewInfo());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetVisible(), c.visible);
    if (c.visible) {
      // One item per band, each reaching its band's right edge, the first
      // from the area's left.
      TkxGridBandsViewInfo* bands = Header()->BandsViewInfo();
      ASSERT_EQ(area->Count(), bands->Count());
      for (int i = 0; i < area->Count(); ++i) {
        SCOPED_TRACE(i);
        const TRect& item = area->Items(i)->Bounds;
        const TRect& band = area->Items(i)->BandViewInfo()->Bounds;
        EXPECT_EQ(item.Left, i == 0 ? area->Bounds.Left : band.Left);
        EXPECT_EQ(item.Right, band.Right);
        EXPECT_EQ(item.Top, row->CellsAreaBounds.Top);
        EXPECT_EQ(item.Bottom, row->CellsAreaBounds.Bottom);
      }
    }
    c.set(false);
  }
}

TEST_F(GridBandedLayoutTest, ADataRowPaintsBandBackgroundsSeparatorAndGridLinesUnderShortRows) {
  // Band A: c0 and c1 on one line. Band B: c2 (one line) and c3 (two lines)
  // in row 0, c4 in row 1: three lines. Band C: c5, left-fixed.
  Column(3)->Position()->SetLineCount(2);
  Column(4)->Position()->SetBandIndex(1);
  Column(4)->Position()->SetRowIndex(1);
  view->Bands()->Items(2)->SetFixedKind(fkLeft);
  TkxGridBandedTableOptionsView* options = view->GetOptionsView();
  options->SetGridLines(glBoth);
  options->SetFixedBandSeparatorWidth(3);
  options->SetFixedBandSeparatorColor(clLime);
  view->Bands()->Items(0)->Styles()->SetContent(Style(clRed));
  view->Bands()->Items(1)->Styles()->SetContent(Style(clBlue));
  // The cells themselves are white: what is red or blue is the band's own part.
  for (int i : {0, 1, 2, 3, 4, 5}) Column(i)->GetStyles()->SetContent(Style(clWhite));
  Layout();
  TkxGridDataRowViewInfo* row = DataRow(1);
  ASSERT_NE(row, nullptr);
  const TRect c0 = CellOf(row, 0), c2 = CellOf(row, 2), c3 = CellOf(row, 3), c4 = CellOf(row, 4);
  ASSERT_EQ(Header()->BandsViewInfo()->LineCount(), 3);
  ASSERT_EQ(row->CellsAreaBounds.Height(), 3 * c0.Height());
  ASSERT_EQ(c3.Height(), 2 * c2.Height());
  const TRect fixed = BandInfo(2)->Bounds;
  auto surface = DrawToBitmap(Info()->Site());
  const COLORREF line = Rgb(Info()->GetGridLineColor());
  struct Case {
    const char* name;
    int x, y;
    COLORREF color;
  } cases[] = {
      {"a cell", c0.Left + 5, c0.Top + 3, Rgb(clWhite)},
      {"band A under its one line", c0.Left + 5, c0.Bottom + 5, Rgb(clRed)},
      {"band A on the last line", c0.Left + 5, row->CellsAreaBounds.Bottom - 4, Rgb(clRed)},
      {"band B under its short cell", c2.Left + 5, c2.Bottom + 3, Rgb(clBlue)},
      {"the line left of the tall cell", c3.Left - 1, c3.Bottom - 4, line},
      {"the line above the second row", c2.Left + 5, c4.Top - 1, line},
      {"the fixed band's separator", fixed.Right - 1, c0.Top + 3, Rgb(clLime)},
      {"the separator's inner edge", fixed.Right - 3, c0.Bottom + 5, Rgb(clLime)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(surface->At(c.x, c.y), c.color) << c.name << " at " << c.x << "," << c.y;
}

TEST_F(GridBandedLayoutTest, ScrolledFooterCellsDoNotCoverAFixedBand) {
  grid->SetBounds(0, 0, 200, 300);
  view->Bands()->Items(2)->SetFixedKind(fkLeft);
  view->GetOptionsView()->SetFooter(true);
  for (int column : {0, 4}) {
    auto* item = dynamic_cast<TkxGridTableSummaryItem*>(
        view->DataController()->Summary()->FooterSummaryItems()->Add());
    item->SetColumn(Column(column));
    item->SetKind(skCount);
  }
  Column(0)->GetStyles()->SetFooter(Style(clBlue));
  Column(4)->GetStyles()->SetFooter(Style(clRed));
  Column(0)->SetWidth(120);
  Layout();
  view->GetController()->SetLeftPos(80);
  TkxGridBandViewInfo* c = BandInfo(2);
  // c0's footer cell lies partly under band C now.
  TkxGridFooterViewInfo* footer = Info()->Footer();
  ASSERT_NE(footer, nullptr);
  const TRect scrolled = footer->Items(Column(0)->VisibleIndex())->Bounds;
  const TRect fixedCell = footer->Items(Column(4)->VisibleIndex())->Bounds;
  ASSERT_LT(scrolled.Left, fixedCell.Right - 10);
  ASSERT_GT(scrolled.Right, c->Bounds.Right + 10);
  auto surface = DrawToBitmap(Info()->Site());
  const int y = (footer->Bounds.Top + footer->Bounds.Bottom) / 2 + 1;
  // c1 and c5 show no summary: the footer's own background there, which c0
  // may not cover inside band C.
  const COLORREF background = surface->At(scrolled.Right + 5, y);
  ASSERT_NE(background, Rgb(clBlue));
  EXPECT_EQ(surface->At(fixedCell.Right - 6, y), Rgb(clRed));
  EXPECT_EQ(surface->At(c->Bounds.Right - 6, y), background);
  EXPECT_EQ(surface->At(c->Bounds.Right + 6, y), Rgb(clBlue));
}

TEST_F(GridBandedLayoutTest, GroupFootersRepeatTheBandLines) {
  // c0 two lines high, c1 in row 1: three lines; grouped by c2.
  Column(0)->Position()->SetLineCount(2);
  Column(1)->Position()->SetRowIndex(1);
  view->GetOptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  auto* item = dynamic_cast<TkxGridTableSummaryItem*>(
      view->DataController()->Summary()->DefaultGroupSummaryItems()->Add());
  item->SetColumn(Column(0));
  item->SetKind(skCount);
  Column(2)->SetGroupIndex(0);
  view->DataController()->Groups()->FullExpand();
  Layout();
  // Every record is a group of its own: the group's row, then its data row.
  TkxGridDataRowViewInfo* row = DataRow(1);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->Footers(), nullptr);
  ASSERT_EQ(row->Footers()->Count(), 1);
  TkxGridRowFooterViewInfo* footer = row->Footers()->Items(0);
  const int line = footer->ItemHeight();
  EXPECT_EQ(footer->Specific()->GetHeight(), 3 * line);
  const int c0 = Column(0)->VisibleIndex(), c1 = Column(1)->VisibleIndex();
  footer->CalculateItem(c0);
  footer->CalculateItem(c1);
  EXPECT_EQ(footer->Items(c0)->Bounds.Height(), 2 * line);
  EXPECT_EQ(footer->Items(c1)->Bounds.Top, footer->Items(c0)->Bounds.Top + 2 * line);
  // The group footer's cells stand under their header cells.
  const int c3 = Column(3)->VisibleIndex();
  footer->CalculateItem(c3);
  EXPECT_EQ(footer->Items(c3)->Bounds.Right, Cell(3)->Bounds.Right);
  EXPECT_EQ(footer->Items(c3)->Bounds.Top, footer->Items(c0)->Bounds.Top);
}

}  // namespace grid_banded_layout_tests
