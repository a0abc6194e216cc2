// The table view's layout: the stack of parts above and below the rows, the
// indicator, the row heights, the rows that fit, the cell borders, the sizes
// a view reports, grid mode's buffer size, the scroll rectangles and the hit
// test order. The parts and rows are test classes of fixed heights (group-by
// box 30, header 20, footer 24, filter bar 16; rows 18 unless a test sets
// another height for a row), so that only the layout's own arithmetic counts.
#include "kxGridTableViewInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "TableViewFixture.h"
#include "kxGridSite.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxTextEditProperties.h"

namespace grid_table_view_info_tests {

using table_view_fixture::TFixtureDataController;

constexpr int kGroupByBoxHeight = 30;
constexpr int kHeaderHeight = 20;
constexpr int kFooterHeight = 24;
constexpr int kFilterHeight = 16;
constexpr int kRowHeight = 18;
constexpr int kNewItemRowHeight = 22;
constexpr int kColumnWidth = 100;
constexpr int kColumns = 3;
constexpr int kIndicatorWidth = 12;

// Row heights by row index (-1: the new-item row); rows not named are kRowHeight.
std::map<int, int>& RowHeights() {
  static std::map<int, int> heights;
  return heights;
}

class TLayoutRowViewInfo : public TkxCustomGridRecordViewInfo {
  KL_CLASS(TLayoutRowViewInfo, TkxCustomGridRecordViewInfo)
 public:
  using TkxCustomGridRecordViewInfo::TkxCustomGridRecordViewInfo;
  int CalculateHeight() override {
    int index = GridRecord()->IsNewItemRecord() ? -1 : GridRecord()->Index();
    auto it = RowHeights().find(index);
    if (it != RowHeights().end()) return it->second;
    return index == -1 ? kNewItemRowHeight : kRowHeight;
  }
  int CalculateWidth() override { return RecordsViewInfo()->Bounds.Width(); }
  void GetExpandButtonAreaBounds(TRect& R) override { R = ExpandButtonBounds; }
};

class TLayoutRow : public TkxGridDataRow {
  KL_CLASS(TLayoutRow, TkxGridDataRow)
 public:
  using TkxGridDataRow::TkxGridDataRow;
  TClass GetViewInfoClass() override { return &TLayoutRowViewInfo::StaticClass(); }
};

class TLayoutViewData : public TkxGridViewData {
  KL_CLASS(TLayoutViewData, TkxGridViewData)
 public:
  using TkxGridViewData::TkxGridViewData;
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo&) override {
    return &TLayoutRow::StaticClass();
  }
  TkxCustomGridRecordClass GetNewItemRecordClass() override { return &TLayoutRow::StaticClass(); }
};

// The real parts with fixed heights.
class TFixedGroupByBox : public TkxGridGroupByBoxViewInfo {
  KL_CLASS(TFixedGroupByBox, TkxGridGroupByBoxViewInfo)
 public:
  using TkxGridGroupByBoxViewInfo::TkxGridGroupByBoxViewInfo;
  int CalculateHeight() override { return kGroupByBoxHeight; }
};

class TFixedHeader : public TkxGridHeaderViewInfo {
  KL_CLASS(TFixedHeader, TkxGridHeaderViewInfo)
 public:
  using TkxGridHeaderViewInfo::TkxGridHeaderViewInfo;
  int CalculateHeight() override { return kHeaderHeight; }
};

class TFixedFooter : public TkxGridFooterViewInfo {
  KL_CLASS(TFixedFooter, TkxGridFooterViewInfo)
 public:
  using TkxGridFooterViewInfo::TkxGridFooterViewInfo;
  int CalculateHeight() override { return kFooterHeight; }
};

class TFixedFilter : public TkxGridFilterViewInfo {
  KL_CLASS(TFixedFilter, TkxGridFilterViewInfo)
 public:
  using TkxGridFilterViewInfo::TkxGridFilterViewInfo;
  int CalculateHeight() override { return kFilterHeight; }
};

class TLayoutViewInfo : public TkxGridTableViewInfo {
  KL_CLASS(TLayoutViewInfo, TkxGridTableViewInfo)
 public:
  using TkxGridTableViewInfo::TkxGridTableViewInfo;
  TkxGridTablePartClass GetGroupByBoxViewInfoClass() override {
    return &TFixedGroupByBox::StaticClass();
  }
  TkxGridTablePartClass GetHeaderViewInfoClass() override { return &TFixedHeader::StaticClass(); }
  TkxGridTablePartClass GetFooterViewInfoClass() override { return &TFixedFooter::StaticClass(); }
  TkxGridTablePartClass GetFilterViewInfoClass() override { return &TFixedFilter::StaticClass(); }
};

class TLayoutView : public TkxGridTableView {
  KL_CLASS(TLayoutView, TkxGridTableView)
 public:
  using TkxGridTableView::TkxGridTableView;

 protected:
  TkxGridViewHandlerClass GetViewDataClass() override { return &TLayoutViewData::StaticClass(); }
  TkxGridViewHandlerClass GetViewInfoClass() override { return &TLayoutViewInfo::StaticClass(); }
  TkxGridViewDataControllerClass GetDataControllerClass() override {
    return &TFixtureDataController::StaticClass();
  }
};

struct TPartsCase {
  bool groupByBox, header, footer, filter, indicator;
};

class GridTableViewInfoTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    RowHeights().clear();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 480, 360);
    view = static_cast<TLayoutView*>(TLayoutView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    AddLevel(grid->RootLevel(), "Level1", view);
    for (int i = 0; i < kColumns; ++i) {
      TkxGridColumn* column = view->CreateColumn();
      column->SetCaption(AnsiString("C") + std::to_string(i));
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetWidth(kColumnWidth);
    }
    dc = static_cast<TFixtureDataController*>(view->DataController());
    dc->SetRecordCount(10);
    form->Show();
    info = static_cast<TLayoutViewInfo*>(view->ViewInfo());
    SetParts({false, true, false, false, false});
  }

  void SetParts(const TPartsCase& ACase) {
    TkxGridTableOptionsView* options = view->GetOptionsView();
    options->SetGroupByBox(ACase.groupByBox);
    options->SetHeader(ACase.header);
    options->SetFooter(ACase.footer);
    options->SetIndicator(ACase.indicator);
    options->SetIndicatorWidth(kIndicatorWidth);
    view->Filtering()->SetVisible(ACase.filter ? fvAlways : fvNever);
  }
  // Lays the view out on a site of AHeight (the content may be smaller by
  // the site's frame; tests measure from info->Bounds).
  void Layout(int AHeight = 300) {
    // A test's new row heights must not come from the cache.
    static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache())->UnassignValues(false);
    info->MainCalculate(TRect(0, 0, 400, AHeight));
  }
  TkxGridRowsViewInfo* Rows() { return info->RowsViewInfo(); }
  TRect Client() { return info->GetClientBounds(); }

  TFakePainterGrid* grid = nullptr;
  TLayoutView* view = nullptr;
  TFixtureDataController* dc = nullptr;
  TLayoutViewInfo* info = nullptr;
};

TEST_F(GridTableViewInfoTest, PartsAreCreatedInOrderAndStackAroundTheRows) {
  const TPartsCase cases[] = {
      {true, true, true, true, true},    {false, false, false, false, false},
      {true, false, true, false, true},  {false, true, false, true, true},
      {true, true, false, false, false}, {false, false, true, true, false},
  };
  for (const TPartsCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.groupByBox << c.header << c.footer << c.filter << c.indicator);
    SetParts(c);
    Layout();
    // The registration order is the creation order, whatever is shown.
    ASSERT_EQ(info->Parts().size(), 4u);
    EXPECT_EQ(info->Parts()[0], info->GroupByBox());
    EXPECT_EQ(info->Parts()[1], info->Header());
    EXPECT_EQ(info->Parts()[2], info->FilterBar());
    EXPECT_EQ(info->Parts()[3], info->Footer());

    const TRect site = info->Bounds;
    const int gbb = c.groupByBox ? kGroupByBoxHeight : 0;
    const int header = c.header ? kHeaderHeight : 0;
    const int footer = c.footer ? kFooterHeight : 0;
    const int filter = c.filter ? kFilterHeight : 0;
    const int indicator = c.indicator ? kIndicatorWidth : 0;
    const TRect client(site.Left + indicator, site.Top + gbb + header, site.Right,
                       site.Bottom - footer - filter);
    EXPECT_EQ(Client(), client);

    // From the top: group-by box, header, rows, footer, filter bar; the
    // group-by box and the filter bar span the whole view, header and
    // footer the columns.
    const int columnsRight = client.Left + kColumns * kColumnWidth;
    if (c.groupByBox) {
      EXPECT_EQ(info->GroupByBox()->Bounds,
                TRect(site.Left, site.Top, site.Right, site.Top + kGroupByBoxHeight));
    }
    if (c.header) {
      EXPECT_EQ(info->Header()->Bounds,
                TRect(client.Left, client.Top - kHeaderHeight, columnsRight, client.Top));
    } else {
      EXPECT_EQ(info->Header()->GetHeight(), 0);
    }
    if (c.footer) {
      EXPECT_EQ(info->Footer()->Bounds,
                TRect(client.Left, client.Bottom, columnsRight, client.Bottom + kFooterHeight));
    }
    if (c.filter) {
      EXPECT_EQ(info->FilterBar()->Bounds,
                TRect(site.Left, site.Bottom - kFilterHeight, site.Right, site.Bottom));
    }
    EXPECT_EQ(info->GetNonRecordsAreaHeight(false), gbb + header + footer + filter);

    // The rows keep the columns' widths even without a header.
    EXPECT_EQ(info->ColumnsWidth(), kColumns * kColumnWidth);
    EXPECT_EQ(Rows()->Bounds, TRect(client.Left, client.Top, columnsRight, client.Bottom));
    EXPECT_EQ(Rows()->RowsAreaBounds, Rows()->Bounds);
    EXPECT_EQ(Rows()->Items(0)->Bounds.Top, client.Top);

    // The indicator spans header, rows and footer at the left edge.
    EXPECT_EQ(info->Indicator()->Bounds,
              TRect(site.Left, client.Top - header, site.Left + indicator, client.Bottom + footer));
  }
}

TEST_F(GridTableViewInfoTest, PartsJoinTheListForTheirLifetimeAndRowFootersNever) {
  Layout();
  auto* extra =
      static_cast<TkxCustomGridPartViewInfo*>(TFixedFooter::StaticClass().CreatePart(info));
  ASSERT_EQ(info->Parts().size(), 5u);
  EXPECT_EQ(info->Parts().back(), extra);
  auto* rowFooter = Create<TkxGridRowFooterViewInfo>(info, nullptr, 0);
  EXPECT_EQ(info->Parts().size(), 5u);
  rowFooter->Free();
  extra->Free();
  ASSERT_EQ(info->Parts().size(), 4u);
  EXPECT_EQ(info->Parts()[3], info->Footer());
}

TEST_F(GridTableViewInfoTest, DataAndGroupRowHeights) {
  for (int i = 0; i < kColumns; ++i)
    view->GetColumn(i)->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
  // The cell height every column asks for in the content font.
  TkxViewParams params;
  view->GetStyles()->GetContentParams(nullptr, view->GetColumn(0), params);
  const int cell = view->GetColumn(0)->CalculateDefaultCellHeight(info->GetCanvas(), params.Font);
  view->GetStyles()->GetContentParams(nullptr, nullptr, params);
  const int qq = info->GetFontHeight(params.Font);
  TkxViewParams groupParams;
  view->GetStyles()->GetGroupParams(nullptr, 0, groupParams);
  const int groupText = std::max(info->GetFontHeight(groupParams.Font), 9);
  // The editor measures an empty value a whole text line high (rows of one
  // pixel would otherwise show nothing).
  ASSERT_GE(cell, qq + 2);

  struct {
    TkxGridLines lines;
    int dataRowHeight, groupRowHeight;
    bool columns;
    int row, group;
  } cases[] = {
      {glBoth, 0, 0, true, cell + 1, groupText + 4 + 1},
      {glHorizontal, 0, 0, true, cell + 1, groupText + 4 + 1},
      {glNone, 0, 0, true, cell, groupText + 4},
      {glVertical, 0, 0, true, cell, groupText + 4},
      {glBoth, 0, 0, false, qq + 4 + 1, groupText + 4 + 1},
      {glNone, 0, 0, false, qq + 4, groupText + 4},
      // Set heights are taken as set, without the grid line.
      {glBoth, 40, 33, true, 40, 33},
      {glHorizontal, 7, 9, false, 7, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " " << c.dataRowHeight << " " << c.columns);
    view->GetOptionsView()->SetGridLines(c.lines);
    view->GetOptionsView()->SetDataRowHeight(c.dataRowHeight);
    view->GetOptionsView()->SetGroupRowHeight(c.groupRowHeight);
    for (int i = 0; i < kColumns; ++i) view->GetColumn(i)->SetVisible(c.columns);
    Layout();
    EXPECT_EQ(Rows()->RowHeight, c.row);
    EXPECT_EQ(Rows()->CalculatedDataRowHeight, c.row);
    EXPECT_EQ(Rows()->GroupRowHeight, c.group);
  }
}

TEST_F(GridTableViewInfoTest, VisibleCountCountsRowsThatFitAndStopsAtTheBottom) {
  dc->SetRecordCount(30);
  Layout();
  const int area = Rows()->RowsAreaBounds.Height();
  const int full = area / kRowHeight;
  ASSERT_GT(full, 3);
  ASSERT_LT(full, 30);
  struct {
    const char* name;
    std::map<int, int> heights;
    int visible, partVisible;
  } cases[] = {
      // The last row ends exactly at the bottom: fully visible, nothing after it.
      {"exact", {{full - 1, area - (full - 1) * kRowHeight}}, full, full},
      // The row after the last full one is cut.
      {"cut", {{full - 1, area - (full - 1) * kRowHeight - 1}}, full - 1 + 1, full + 1},
      {"tall", {{0, area + 50}}, 1, 1},
      {"twoThenTall", {{2, area}}, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RowHeights() = c.heights;
    Layout();
    EXPECT_EQ(Rows()->VisibleCount, c.visible);
    EXPECT_EQ(Rows()->PartVisibleCount, c.partVisible);
    EXPECT_EQ(Rows()->ItemCount(), c.partVisible);
    // Each row starts where the one before it ends.
    for (int i = 1; i < Rows()->ItemCount(); ++i)
      EXPECT_EQ(Rows()->Items(i)->Bounds.Top, Rows()->Items(i - 1)->Bounds.Bottom);
  }
  // Fewer records than fit: all of them are visible.
  RowHeights().clear();
  dc->SetRecordCount(2);
  Layout();
  EXPECT_EQ(Rows()->VisibleCount, 2);
  EXPECT_EQ(Rows()->PartVisibleCount, 2);
}

TEST_F(GridTableViewInfoTest, RecordScrollSizeIsTheDistanceTheContentMoves) {
  RowHeights() = {{0, 25}, {1, 30}};
  Layout();
  struct {
    int delta, size;
  } cases[] = {{1, -25}, {2, -55}, {3, -55 - kRowHeight}, {-1, 25}, {-2, 55}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(Rows()->GetRecordScrollSize(c.delta), c.size) << c.delta;
  // Outside a calculation a row may grow to the bottom of the rows area.
  EXPECT_EQ(Rows()->GetRowMaxHeight(Rows()->RowsAreaBounds.Top + 10),
            Rows()->RowsAreaBounds.Height() - 10);
}

TEST_F(GridTableViewInfoTest, NewItemRowSitsAboveTheRowsArea) {
  view->GetOptionsView()->SetNewItemRow(true);
  Layout();
  ASSERT_NE(Rows()->NewItemRow(), nullptr);
  EXPECT_EQ(Rows()->NewItemRow()->Bounds.Top, Client().Top);
  EXPECT_EQ(Rows()->RowsAreaBounds.Top, Client().Top + kNewItemRowHeight);
  EXPECT_EQ(Rows()->Items(0)->Bounds.Top, Client().Top + kNewItemRowHeight);
  EXPECT_EQ(info->GetNonRecordsAreaHeight(false), kHeaderHeight + kNewItemRowHeight);
  // The new-item record is found as the row of index -1.
  TkxCustomGridRecord* record = view->TableViewData()->NewItemRecord();
  EXPECT_EQ(Rows()->GetRealItem(record, -1), Rows()->NewItemRow());
}

TEST_F(GridTableViewInfoTest, CellBordersFollowTheGridLines) {
  using B = TkxBorders;
  struct {
    TkxGridLines lines;
    B inner, right;
  } cases[] = {
      {glBoth, B{bRight, bBottom}, B{bRight, bBottom}},
      {glNone, B{}, B{}},
      {glVertical, B{bRight}, B{bRight}},
      // Only horizontal lines: the right edge of the rows still gets its line.
      {glHorizontal, B{bBottom}, B{bRight, bBottom}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    view->GetOptionsView()->SetGridLines(c.lines);
    for (bool bottom : {false, true}) {
      EXPECT_TRUE(info->GetCellBorders(false, bottom) == c.inner);
      EXPECT_TRUE(info->GetCellBorders(true, bottom) == c.right);
    }
  }
}

TEST_F(GridTableViewInfoTest, AutoWidthWithoutColumnsTakesTheClientWidth) {
  for (int i = 0; i < kColumns; ++i) view->GetColumn(i)->SetVisible(false);
  Layout();
  EXPECT_EQ(info->ColumnsWidth(), 0);
  view->GetOptionsView()->SetColumnAutoWidth(true);
  Layout();
  EXPECT_EQ(info->ColumnsWidth(), Client().Width());
  EXPECT_EQ(Rows()->Bounds.Width(), Client().Width());
}

TEST_F(GridTableViewInfoTest, HeightAndWidthAViewNeeds) {
  SetParts({false, true, true, false, true});
  bool fully = false;
  // Three rows: laid out far left, they end at the third row's bottom plus the footer.
  dc->SetRecordCount(3);
  int height = info->GetHeight(TPoint(400, 1000), fully);
  EXPECT_TRUE(static_cast<TkxGridSite*>(view->GetSite())->IsParked());
  EXPECT_EQ(height, Rows()->Items(2)->Bounds.Bottom + kFooterHeight);
  EXPECT_EQ(height, info->Bounds.Top + kHeaderHeight + 3 * kRowHeight + kFooterHeight);
  EXPECT_TRUE(fully);
  // More rows than the height holds: not fully visible.
  dc->SetRecordCount(100);
  info->GetHeight(TPoint(400, 200), fully);
  EXPECT_FALSE(fully);
  // No records: the parts and one row, fully visible.
  dc->SetRecordCount(0);
  height = info->GetHeight(TPoint(400, 1000), fully);
  EXPECT_EQ(height, kHeaderHeight + kFooterHeight + Rows()->RowHeight);
  EXPECT_TRUE(fully);

  EXPECT_EQ(info->GetWidth(TPoint(10000, 10000)), kIndicatorWidth + kColumns * kColumnWidth);
  EXPECT_EQ(info->GetWidth(TPoint(200, 10000)), 200);
}

TEST_F(GridTableViewInfoTest, RowsThatFitAndHeightsThatShowWholeRows) {
  SetParts({true, true, true, true, false});
  view->GetOptionsView()->SetDataRowHeight(kRowHeight);
  Layout();
  const int fixed = kGroupByBoxHeight + kHeaderHeight + kFooterHeight + kFilterHeight;
  ASSERT_EQ(info->GetNonRecordsAreaHeight(true), fixed);
  EXPECT_EQ(info->GetFittingRecordCount(), (info->Bounds.Height() - fixed) / kRowHeight);
  view->GetOptionsView()->SetRowSeparatorWidth(2);
  Layout();
  EXPECT_EQ(info->GetFittingRecordCount(), (info->Bounds.Height() - fixed) / (kRowHeight + 2));

  struct {
    int height;
    bool extra;
    int rows;
  } snaps[] = {
      {0, false, 1},  // at least one row
      {fixed + kRowHeight - 1, false, 1},
      {fixed + 3 * kRowHeight + 5, false, 3},
      {fixed + 50 * kRowHeight, false, 10},  // no more than the ten records
      {fixed + 50 * kRowHeight, true, 11},   // and the extra row
  };
  for (const auto& s : snaps) {
    SCOPED_TRACE(s.height);
    EXPECT_EQ(info->SnapHeightToRows(s.height, s.extra), fixed + s.rows * kRowHeight);
  }
  for (int count : {0, 1, 25}) EXPECT_EQ(info->GetHeightForRows(count), fixed + count * kRowHeight);
}

TEST_F(GridTableViewInfoTest, GridModeBufferFollowsTheRowHeight) {
  dc->FixtureProvider()->gridMode = true;
  TkxCustomGridTableController* controller = view->TableController();
  auto settle = [&] {
    if (TTimer* timer = controller->GridModeTimer()) timer->OnTimer(timer);
  };
  Layout();
  settle();
  ASSERT_EQ(controller->GridModeTimer(), nullptr);
  EXPECT_EQ(info->GetDefaultGridModeBufferCount(),
            GetSystemMetrics(SM_CYSCREEN) / Rows()->RowHeight + 2);

  // The same row height again: nothing to refresh.
  Layout();
  EXPECT_EQ(controller->GridModeTimer(), nullptr);
  // Another row height: the buffer is refreshed a millisecond later.
  view->GetOptionsView()->SetDataRowHeight(Rows()->RowHeight + 10);
  Layout();
  ASSERT_NE(controller->GridModeTimer(), nullptr);
  EXPECT_EQ(controller->GridModeTimer()->Interval(), 1u);
  settle();

  // Before the first calculation there is no row height: 0, and a refresh later.
  info->RecreateViewInfos();
  EXPECT_EQ(info->GetDefaultGridModeBufferCount(), 0);
  EXPECT_NE(controller->GridModeTimer(), nullptr);
}

TEST_F(GridTableViewInfoTest, ScrollRectangles) {
  SetParts({true, true, true, false, true});
  Layout();
  const TRect client = Client();
  const TRect rows(client.Left - kIndicatorWidth, client.Top, client.Right, client.Bottom);
  TRect invalidate, scroll;
  ASSERT_GT(Rows()->VisibleCount, 2);
  // One row forwards: the content moves up by a row.
  info->CalculateVertScrollRects(-kRowHeight, invalidate, scroll);
  const int beforeLast = Rows()->Items(Rows()->VisibleCount - 2)->Bounds.Bottom;
  EXPECT_EQ(scroll, TRect(rows.Left, rows.Top + kRowHeight, rows.Right, beforeLast));
  EXPECT_EQ(invalidate, TRect(rows.Left, beforeLast - kRowHeight, rows.Right, rows.Bottom));
  // One row backwards: it moves down.
  info->CalculateVertScrollRects(kRowHeight, invalidate, scroll);
  EXPECT_EQ(scroll,
            TRect(rows.Left, client.Top + kRowHeight, rows.Right, rows.Bottom - kRowHeight));
  EXPECT_EQ(invalidate, TRect(rows.Left, rows.Top, rows.Right, client.Top + 2 * kRowHeight));

  // Horizontally header, rows and footer move together.
  const TRect band(client.Left, client.Top - kHeaderHeight, client.Right,
                   client.Bottom + kFooterHeight);
  info->CalculateHorzScrollRects(10, scroll, invalidate);
  EXPECT_EQ(scroll, TRect(band.Left, band.Top, band.Right - 10, band.Bottom));
  EXPECT_EQ(invalidate, TRect(band.Left, band.Top, band.Left + 10, band.Bottom));
  info->CalculateHorzScrollRects(-10, scroll, invalidate);
  EXPECT_EQ(scroll, TRect(band.Left + 10, band.Top, band.Right, band.Bottom));
  EXPECT_EQ(invalidate, TRect(band.Right - 10, band.Top, band.Right, band.Bottom));
}

TEST_F(GridTableViewInfoTest, OffsetMovesTheScrollablePartsWithTheRows) {
  SetParts({true, true, true, true, false});
  Layout();
  const TRect gbb = info->GroupByBox()->Bounds, header = info->Header()->Bounds,
              footer = info->Footer()->Bounds, filter = info->FilterBar()->Bounds,
              rows = Rows()->RowsAreaBounds, row = Rows()->Items(0)->Bounds;
  info->DoOffset(-15, 0);
  auto moved = [](TRect R) { return TRect(R.Left - 15, R.Top, R.Right - 15, R.Bottom); };
  EXPECT_EQ(info->Header()->Bounds, moved(header));
  EXPECT_EQ(info->Footer()->Bounds, moved(footer));
  EXPECT_EQ(Rows()->RowsAreaBounds, moved(rows));
  EXPECT_EQ(Rows()->Items(0)->Bounds, moved(row));
  EXPECT_EQ(info->GroupByBox()->Bounds, gbb);
  EXPECT_EQ(info->FilterBar()->Bounds, filter);
}

TEST_F(GridTableViewInfoTest, HitTestsAskIndicatorThenPartsThenRows) {
  SetParts({true, true, true, true, true});
  Layout();
  auto code = [&](TRect R) {
    TkxCustomGridHitTest* test = info->GetHitTest(TPoint(R.Left + 5, R.Top + 5));
    return test ? test->HitTestCode() : -1;
  };
  EXPECT_EQ(code(info->GroupByBox()->Bounds), TkxGridGroupByBoxHitTest::Code);
  // A point on a column's header cell answers the cell.
  EXPECT_EQ(code(info->Header()->Bounds), TkxGridColumnHeaderHitTest::Code);
  EXPECT_EQ(code(info->Footer()->Bounds), TkxGridFooterHitTest::Code);
  EXPECT_EQ(code(info->FilterBar()->Bounds), TkxGridFilterHitTest::Code);
  EXPECT_EQ(code(info->Indicator()->Bounds), TkxGridIndicatorHitTest::Code);
  const TRect second = Rows()->Items(1)->Bounds;
  auto* row = dynamic_cast<TkxGridRecordHitTest*>(
      info->GetHitTest(TPoint(second.Left + 50, second.Top + kRowHeight / 2)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->HitRecord(), view->TableViewData()->Records(1));
}

TEST_F(GridTableViewInfoTest, LevelsIndentCountsGroupedColumnsAndTheMasterLevel) {
  Layout();
  const int indent = 9 + 2 * 3;  // the fake painter's expand button and 3 on each side
  EXPECT_EQ(info->IndentWidth(), indent);
  EXPECT_EQ(info->GetLevelsIndent(), 0);
  view->GetColumn(2)->SetGroupIndex(0);
  Layout();
  EXPECT_EQ(info->GetLevelsIndent(), indent);
}

TEST_F(GridTableViewInfoTest, CacheEntriesOfAMasterViewKeepTheDetailsSizes) {
  auto* cache = static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache());
  cache->SetCount(2);
  auto* item = dynamic_cast<TkxGridTableViewInfoCacheItem*>(cache->GetItem(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(dynamic_cast<TkxGridMasterTableViewInfoCacheItem*>(item), nullptr);
  item->SetHeight(5);
  item->SetPreviewHeight(7);
  cache->UnassignValues(true);
  EXPECT_FALSE(item->IsHeightAssigned());
  EXPECT_FALSE(item->IsPreviewHeightAssigned());

  // A view with a detail level keeps master entries.
  AddLevel(grid->RootLevel()->Items(0), "Detail", MakeView(grid, "DetailView"));
  cache->SetCount(2);
  auto* master = dynamic_cast<TkxGridMasterTableViewInfoCacheItem*>(cache->GetItem(1));
  ASSERT_NE(master, nullptr);
  master->SetDetailsSiteHeight(40);
  master->SetDetailsSiteWidth(90);
  master->SetPreviewHeight(3);
  cache->UnassignValues(false);
  EXPECT_FALSE(master->IsDetailsSiteHeightAssigned());
  EXPECT_FALSE(master->IsDetailsSiteWidthAssigned());
  EXPECT_FALSE(master->IsPreviewHeightAssigned());
}

TEST_F(GridTableViewInfoTest, EqualRecordHeightsUnlessRowsSizeThemselves) {
  TkxGridTableOptionsView* options = view->GetOptionsView();
  EXPECT_TRUE(view->HasEqualRecordHeights());
  options->SetCellAutoHeight(true);
  EXPECT_FALSE(view->HasEqualRecordHeights());
  // A fixed row height wins over the cells' own heights.
  options->SetDataRowHeight(30);
  EXPECT_TRUE(view->HasEqualRecordHeights());
  // Group rows and data rows differ.
  view->GetColumn(1)->SetGroupIndex(0);
  EXPECT_FALSE(view->HasEqualRecordHeights());
}

TEST_F(GridTableViewInfoTest, AMasterRowsEntryClearsItsDetailsCachedHeights) {
  auto makeView = [&](const char* AName) {
    auto* v =
        static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    v->SetName(AName);
    v->CreateColumn()->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    return v;
  };
  TkxGridTableView* master = makeView("Master");
  TkxGridLevel* masterLevel = AddLevel(grid->RootLevel(), "MasterLevel", master);
  AddLevel(masterLevel, "DetailLevel", makeView("Detail"));
  static_cast<TkxGridDataController*>(master->DataController())->SetRecordCount(2);
  auto* row = dynamic_cast<TkxGridMasterDataRow*>(master->GetViewData()->GetRow(0));
  ASSERT_NE(row, nullptr);
  TkxCustomGridView* detail = row->DetailGridViews(0);
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(row->ActiveDetailGridViewExists());

  auto* masterCache = static_cast<TkxCustomGridViewInfoCache*>(master->ViewInfoCache());
  auto* detailCache = static_cast<TkxCustomGridViewInfoCache*>(detail->ViewInfoCache());
  masterCache->SetCount(2);
  detailCache->SetCount(1);
  auto* entry = dynamic_cast<TkxGridMasterTableViewInfoCacheItem*>(masterCache->GetItem(0));
  auto* other = dynamic_cast<TkxGridMasterTableViewInfoCacheItem*>(masterCache->GetItem(1));
  auto* detailEntry = dynamic_cast<TkxCustomGridTableViewInfoCacheItem*>(detailCache->GetItem(0));
  ASSERT_TRUE(entry && other && detailEntry);
  entry->SetDetailsSiteHeight(50);
  entry->SetDetailsSiteNormalHeight(60);
  detailEntry->SetHeight(12);
  other->SetDetailsSiteWidth(70);
  // The detail's cache tells the master rows in turn; the round ends.
  entry->UnassignValues(false);
  EXPECT_FALSE(entry->IsDetailsSiteHeightAssigned());
  EXPECT_FALSE(entry->IsDetailsSiteNormalHeightAssigned());
  EXPECT_FALSE(detailEntry->IsHeightAssigned());
  // A row without a detail made touches nothing else.
  detailEntry->SetHeight(12);
  other->UnassignValues(true);
  EXPECT_FALSE(other->IsDetailsSiteWidthAssigned());
  EXPECT_TRUE(detailEntry->IsHeightAssigned());
}

}  // namespace grid_table_view_info_tests
