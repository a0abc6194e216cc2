// The rows of the table view over an in-memory data controller: row heights
// (fixed, automatic from the cells in view, preview, new-item row, group
// row), row sizing, rows without visible columns, level indents, row
// separators and group footers of grouped rows, cells made and freed as a
// row scrolls sideways, the new-item row's info text and the level indent
// hit test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GridFixture.h"
#include "kxGridDetailsSite.h"
#include "kxGridLevel.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_rows_tests {

// Fixes the expand button at 9 pixels, so the button positions the tests work out do not depend on
// a look and feel.
class TRowsPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  int ExpandButtonSize() const override { return 9; }
};
KX_PAINTER_CLASS(TRowsPainter, TkxCustomLookAndFeelPainter)

class TRowsGrid : public TkxGrid {
  KL_CLASS(TRowsGrid, TkxGrid)
 public:
  using TkxGrid::TkxGrid;
  // Hands out the painter with the fixed button size without asking the base.
  TkxCustomLookAndFeelPainterClass GetPainterClass() override {
    return &TRowsPainter::StaticClass();
  }
};

// The row height SetUp puts in place. Tests that measure cells set it to 0 again, which stands for
// the automatic height.
constexpr int kDataRowHeight = 20;

// These tests read the geometry that the layout leaves in the view infos; none of them paints.
// Each one changes options or data, calls Layout() and then looks the rows up.
class GridTableRowsTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TRowsGrid>();
    grid->SetBounds(0, 0, 400, 300);
    view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    AddLevel(grid->RootLevel(), "Level1", view);
    view->GetOptionsView()->SetGroupByBox(false);
    // A fixed row height unless a test measures cells.
    view->GetOptionsView()->SetDataRowHeight(kDataRowHeight);
    for (int i = 0; i < 3; ++i) AddColumn(100);
    // The form is shown once here, while there are no records yet. Each test lays the view out
    // again after filling it.
    form->Show();
  }
  TkxGridColumn* AddColumn(int AWidth) {
    TkxGridColumn* column = view->CreateColumn();
    column->SetCaption(AnsiString("C") + std::to_string(view->GetColumnCount()));
    column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->SetWidth(AWidth);
    return column;
  }
  // Rows of (group 1, group 2, text) values.
  void Fill(const std::vector<std::vector<const char*>>& ARows) {
    // The record count is set first because SetValue addresses existing records. Inner lists may
    // be shorter than the number of columns; those cells are then left without a value.
    TkxCustomDataController* dc = view->DataController();
    dc->SetRecordCount(static_cast<int>(ARows.size()));
    for (int r = 0; r < static_cast<int>(ARows.size()); ++r)
      for (int c = 0; c < static_cast<int>(ARows[r].size()); ++c)
        dc->SetValue(r, c, Variant(AnsiString(ARows[r][c])));
  }
  // Rows with the same short values in three columns, for tests in which only the number of rows
  // matters.
  void Plain(int ACount) {
    std::vector<std::vector<const char*>> rows(ACount, {"a", "b", "c"});
    Fill(rows);
  }
  // Two groups of the first column, the first split by the second column:
  // A/x: rows 0-1, A/y: row 2, B/x: row 3.
  void Grouped() {
    // Four records, two outer and three inner groups make nine rows once all are expanded, which
    // is the numbering the grouped tests use. Column 0 becomes the outer level and column 1 the
    // inner one.
    Fill({{"A", "x", "1"}, {"A", "x", "2"}, {"A", "y", "3"}, {"B", "x", "4"}});
    view->GetColumn(0)->SetGroupIndex(0);
    view->GetColumn(1)->SetGroupIndex(1);
    view->DataController()->Groups()->FullExpand();
  }
  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  // Heights are kept per record, so they are dropped before calculating. The area is a fixed 400
  // by 300 rather than the site's client rectangle, which keeps scroll bars out of the expected
  // numbers.
  void Layout() {
    static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache())->UnassignValues(false);
    Info()->MainCalculate(TRect(0, 0, 400, 300));
  }
  TkxGridRowsViewInfo* Rows() { return Info()->RowsViewInfo(); }
  // Finds a row of either kind, group or data; the caller casts further when it needs the group
  // row.
  TkxCustomGridRowViewInfo* Row(int AIndex) {
    return dynamic_cast<TkxCustomGridRowViewInfo*>(Rows()->Items(AIndex));
  }
  // Gives nullptr for a group row, and DataRowPositions relies on that to tell the two kinds
  // apart.
  TkxGridDataRowViewInfo* DataRow(int AIndex) {
    return dynamic_cast<TkxGridDataRowViewInfo*>(Rows()->Items(AIndex));
  }
  // The visible positions of the data rows, in order.
  std::vector<int> DataRowPositions() {
    // The numbers are positions among the laid out rows, not record indexes. For Grouped() they
    // are 2, 3, 5 and 8.
    std::vector<int> result;
    for (int i = 0; i < Rows()->PartVisibleCount; ++i)
      if (DataRow(i)) result.push_back(i);
    return result;
  }
  int FontHeight(TFont* AFont) { return Info()->GetFontHeight(AFont); }

  TRowsGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
};

// ---------------------------------------------------------------------------
// Heights

TEST_F(GridTableRowsTest, DataRowHeights) {
  Plain(3);
  // A dataRowHeight of 0 asks for the automatic height, which the test takes from the rows'
  // calculated value because it depends on the font.
  struct {
    TkxGridLines lines;
    int dataRowHeight;
    int separator;
  } cases[] = {
      {glBoth, 0, 0}, {glNone, 0, 0}, {glBoth, 30, 0}, {glNone, 25, 3}, {glVertical, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " " << c.dataRowHeight << " " << c.separator);
    view->GetOptionsView()->SetGridLines(c.lines);
    view->GetOptionsView()->SetDataRowHeight(c.dataRowHeight);
    view->GetOptionsView()->SetRowSeparatorWidth(c.separator);
    Layout();
    // The case {glNone, 25, 3} makes a row of 28 whose data part is 25. In the glVertical case the
    // first two rows have the plain automatic height and the third one pixel more.
    const int data = c.dataRowHeight ? c.dataRowHeight : Rows()->CalculatedDataRowHeight;
    // Only the last row draws the line under itself, with vertical lines and no separator.
    const int last = c.lines == glVertical && c.separator == 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      TkxGridDataRowViewInfo* row = DataRow(i);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->GetHeight(), data + c.separator + (i == 2 ? last : 0));
      EXPECT_EQ(row->GetDataHeight(), data);
      EXPECT_EQ(row->Bounds.Height(), row->GetHeight());
      // The extra pixel of the last row belongs to the row, not to its cells.
      EXPECT_EQ(row->CellHeight, data);
      TRect separator;
      row->GetSeparatorBounds(separator);
      EXPECT_EQ(separator.Height(), c.separator);
      EXPECT_EQ(separator.Bottom, row->Bounds.Bottom - (i == 2 ? last : 0) * 0);
    }
  }
}

TEST_F(GridTableRowsTest, ASizeChangeForgetsTheHeightsKeptPerRecord) {
  Plain(3);
  view->GetOptionsView()->SetGridLines(glNone);
  Layout();
  // Makes sure that heights have been calculated and kept before the option changes.
  ASSERT_EQ(DataRow(1)->GetHeight(), kDataRowHeight);
  view->GetOptionsView()->SetDataRowHeight(kDataRowHeight + 15);
  // SizeChanged() is called instead of Layout(), because Layout() clears the kept values itself
  // and would hide a view that forgets to.
  view->SizeChanged();
  // A height still remembered from before would be 20 here instead of 35.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DataRow(i)->GetHeight(), kDataRowHeight + 15) << i;
}

TEST_F(GridTableRowsTest, AutoHeightFollowsTheTallestCellInView) {
  view->GetColumn(2)->SetWidth(400);  // the third column lies partly out of view
  AddColumn(100);                     // the fourth wholly
  Fill(
      {{"a", "b", "c", "d"}, {"a", "one\ntwo\nthree", "c", "d"}, {"a", "b", "c", "1\n2\n3\n4\n5"}});
  // Takes back the fixed height from SetUp, so that the cells are measured.
  view->GetOptionsView()->SetDataRowHeight(0);
  view->GetOptionsView()->SetCellAutoHeight(true);
  // The second number is the pixel that a horizontal line under the row adds; vertical lines add
  // nothing to the height.
  struct {
    TkxGridLines lines;
    int grid;
  } cases[] = {{glNone, 0}, {glBoth, 1}, {glHorizontal, 1}, {glVertical, 0}};
  // Filled in by the glNone case, which therefore has to come first: the other cases are compared
  // with it.
  int plainWithoutLines = 0, tallWithoutLines = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    view->GetOptionsView()->SetGridLines(c.lines);
    Layout();
    // With widths 100, 100, 400 and 100 the third column runs from 200 to 600 and is cut at 400,
    // while the fourth starts at 600. The rest of the test depends on this split.
    ASSERT_TRUE(Info()->Header()->Items(2)->Visible);
    ASSERT_FALSE(Info()->Header()->Items(3)->Visible);
    const int plain = DataRow(0)->GetDataHeight();
    const int tall = DataRow(1)->GetDataHeight();
    if (c.lines == glNone) plainWithoutLines = plain, tallWithoutLines = tall;
    EXPECT_GE(plain, Rows()->RowHeight);
    // Three lines make the row taller; five lines in a column out of view
    // count for nothing, and that cell is never made.
    EXPECT_GT(tall, plain);
    EXPECT_EQ(DataRow(2)->GetDataHeight(), plain);
    EXPECT_EQ(DataRow(2)->CellOrNil(3), nullptr);
    // The horizontal grid line under the row adds one.
    EXPECT_EQ(plain, plainWithoutLines + c.grid);
    EXPECT_EQ(tall, tallWithoutLines + c.grid);
    // Every cell of the row is as high as its data part.
    EXPECT_EQ(DataRow(1)->CellHeight, tall);
    EXPECT_EQ(DataRow(1)->Cells(0)->Bounds.Height(), tall);
  }
}

TEST_F(GridTableRowsTest, PreviewBandAboveOrBelowTheCells) {
  Plain(2);
  TkxGridPreview* preview = view->Preview();
  preview->SetColumn(view->GetColumn(2));
  preview->SetVisible(true);
  // Without automatic height the band is the maximum line count high whatever the text, so the
  // one-letter preview value still gives three lines.
  preview->SetAutoHeight(false);
  preview->SetMaxLineCount(3);
  TkxViewParams params;
  // The expected band is worked out from the font that the preview's style resolves to, not from a
  // fixed font size.
  view->GetStyles()->GetPreviewParams(nullptr, view->GetColumn(2), params);
  const int font = FontHeight(params.Font);
  struct {
    TkxGridPreviewPlace place;
    TkxGridLines lines;
  } cases[] = {{ppBottom, glBoth}, {ppTop, glBoth}, {ppTop, glNone}, {ppBottom, glVertical}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.place << " " << c.lines << " font " << font);
    preview->SetPlace(c.place);
    view->GetOptionsView()->SetGridLines(c.lines);
    Layout();
    TkxGridDataRowViewInfo* row = DataRow(0);
    // Comparing with glBoth is enough here, as no case uses horizontal lines alone. A case with
    // glHorizontal would need this line extended.
    const int grid = c.lines == glBoth ? 1 : 0;
    // Three lines of the preview font and 4 (a 13-pixel font gives 43).
    const int band = font * 3 + 4 + grid;
    ASSERT_TRUE(row->HasPreview());
    // With a 13-pixel font this is 43, or 44 when the line is drawn.
    EXPECT_EQ(row->PreviewHeight(), band);
    // The band counts as part of the data height, so anything placed below the data part moves
    // down with it.
    EXPECT_EQ(row->GetDataHeight(), Rows()->RowHeight + band);
    TkxGridPreviewCellViewInfo* cell = row->PreviewViewInfo();
    EXPECT_EQ(cell->Bounds.Height(), band);
    EXPECT_EQ(cell->Bounds.Width(), row->GetCellsAreaWidth());
    // Placed at the top, the band pushes the cells down by its own height; at the bottom the cells
    // stay at the row's top and the band starts where they end. The row's total height is the same
    // either way.
    if (c.place == ppTop) {
      EXPECT_EQ(cell->Bounds.Top, row->Bounds.Top);
      EXPECT_EQ(row->CellsAreaBounds.Top, row->Bounds.Top + band);
      EXPECT_EQ(row->Cells(0)->Bounds.Top, row->Bounds.Top + band);
    } else {
      EXPECT_EQ(row->CellsAreaBounds.Top, row->Bounds.Top);
      EXPECT_EQ(cell->Bounds.Top, row->CellsAreaBounds.Bottom);
    }
    // The cells keep their normal height in both places; the band takes nothing from them.
    EXPECT_EQ(row->CellsAreaBounds.Height(), Rows()->RowHeight);
    // The band answers its own hit test.
    TkxCustomGridHitTest* test =
        row->GetHitTest(TPoint(cell->Bounds.Left + 5, cell->Bounds.Top + 2));
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->HitTestCode(), 231);
  }
}

TEST_F(GridTableRowsTest, NewItemAndGroupRowHeights) {
  Grouped();
  view->GetOptionsView()->SetNewItemRow(true);
  view->GetOptionsView()->SetNewItemRowSeparatorWidth(6);
  Layout();
  auto* newItem = dynamic_cast<TkxGridNewItemRowViewInfo*>(Rows()->NewItemRow());
  ASSERT_NE(newItem, nullptr);
  // The separator counts in the row's height but not in its data height, so the cells stay as high
  // as those of an ordinary row.
  EXPECT_EQ(newItem->GetHeight(), Rows()->RowHeight + 6);
  EXPECT_EQ(newItem->GetDataHeight(), Rows()->RowHeight);
  TRect separator;
  newItem->GetNewItemSeparatorBounds(separator);
  EXPECT_EQ(separator, TRect(newItem->Bounds.Left, newItem->Bounds.Bottom - 6,
                             newItem->Bounds.Right, newItem->Bounds.Bottom));
  // The scrolling rows start below the separator, not below the new-item row's cells.
  EXPECT_EQ(Rows()->RowsAreaBounds.Top, newItem->Bounds.Bottom);

  // The new-item row is reached through NewItemRow() and takes no position among the items, so
  // item 0 is the first group row.
  auto* group = dynamic_cast<TkxGridGroupRowViewInfo*>(Rows()->Items(0));
  ASSERT_NE(group, nullptr);
  // Until a height is set, the group row has the height calculated for group rows, not the data
  // rows' fixed 20.
  EXPECT_EQ(group->GetHeight(), Rows()->GroupRowHeight);
  // The group cell covers the row right of its indent.
  EXPECT_EQ(group->CellViewInfo()->Bounds,
            TRect(group->GetDataLeft(), group->Bounds.Top, group->Bounds.Right,
                  group->Bounds.Top + group->GetDataHeight()));
  view->GetOptionsView()->SetGroupRowHeight(31);
  Layout();
  EXPECT_EQ(Rows()->Items(0)->GetHeight(), 31);
}

TEST_F(GridTableRowsTest, SizingADataRowSetsEveryDataRowAndKeepsThePreview) {
  Plain(3);
  view->Preview()->SetColumn(view->GetColumn(2));
  view->Preview()->SetVisible(true);
  view->Preview()->SetAutoHeight(false);
  // Allows the rows to be sized; CanSize() below depends on it.
  view->GetOptionsCustomize()->SetDataRowSizing(true);
  Layout();
  TkxGridDataRowViewInfo* row = DataRow(1);
  ASSERT_TRUE(row->CanSize());
  const int band = row->PreviewHeight();
  EXPECT_EQ(row->GetNonSizedHeight(), band);
  // The sized part is clamped at 0, the non-sized part kept.
  int proposed = band - 20;
  // CheckHeight corrects its argument in place. The proposal is 20 less than the preview band, so
  // the data part would be -20; it is raised to 0, which leaves the band.
  row->CheckHeight(proposed);
  EXPECT_EQ(proposed, band);
  // The row is 20 plus the band high and is asked to grow by 10. The band is taken off again
  // before the option is stored, so the option becomes 30.
  row->SetHeight(row->GetHeight() + 10);
  EXPECT_EQ(view->GetOptionsView()->DataRowHeight(), kDataRowHeight + 10);
  Layout();
  // Only row 1 was sized, but its height went into the option that all data rows share.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DataRow(i)->PreviewHeight(), band);
    EXPECT_EQ(DataRow(i)->GetHeight(), view->GetOptionsView()->DataRowHeight() + band);
  }
  // Back to the automatic height.
  DataRow(0)->SetHeight(band);
  // A height of just the band leaves nothing for the data part, and the resulting 0 is also the
  // value that stands for the automatic height.
  EXPECT_EQ(view->GetOptionsView()->DataRowHeight(), 0);
}

TEST_F(GridTableRowsTest, ARowWithoutVisibleColumnsShowsItsCellsArea) {
  Plain(2);
  // Hiding the columns leaves the records in place, so the rows still exist and need something to
  // fill their cells' place.
  for (int i = 0; i < 3; ++i) view->GetColumn(i)->SetVisible(false);
  Layout();
  TkxGridDataRowViewInfo* row = DataRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->GetVisible());
  EXPECT_EQ(row->LiveCellCount(), 0);
  TkxGridDataRowCellsAreaViewInfo* area = row->CellsAreaViewInfo();
  ASSERT_TRUE(area->GetVisible());
  // The area stands in for the missing cells: it takes their whole rectangle and, as checked
  // below, their borders.
  EXPECT_EQ(area->Bounds, row->CellsAreaBounds);
  EXPECT_GT(area->Bounds.Height(), 0);
  EXPECT_EQ(area->GetBorders(), Info()->GetCellBorders(true, true));
  view->GetColumn(1)->SetVisible(true);
  Layout();
  EXPECT_FALSE(DataRow(0)->CellsAreaViewInfo()->GetVisible());
  EXPECT_EQ(DataRow(0)->LiveCellCount(), 1);
}

// ---------------------------------------------------------------------------
// Grouped rows

TEST_F(GridTableRowsTest, SeparatorsReachUnderTheIndentsOfTheGroupsARowCloses) {
  Grouped();
  view->GetOptionsView()->SetRowSeparatorWidth(2);
  Layout();
  // Rows: A, A/x, 1, 2, A/y, 3, B, B/x, 4.
  const std::vector<int> data = DataRowPositions();
  // The positions carry the rest of the test, so a different grouping stops it here.
  ASSERT_EQ(data, (std::vector<int>{2, 3, 5, 8}));
  const int indent = Info()->IndentWidth();
  // How many indents to the left each data row's separator reaches.
  const int closes[] = {0, 1, 2, 2};
  // Row "1" has another row of A/x after it and closes nothing, "2" closes A/x, "3" closes A/y and
  // with it A, and the last row closes B/x and B. That gives 0, 1, 2 and 2.
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    TkxCustomGridRowViewInfo* row = Row(data[k]);
    EXPECT_EQ(row->Level(), 2);
    TRect R;
    row->GetSeparatorBounds(R);
    // The left edge moves out by one indent for each group closed. Row "3" closes two, so its
    // separator starts at the row's own left edge; the right edge stays at the end of the content.
    EXPECT_EQ(R, TRect(row->GetDataLeft() - closes[k] * indent, row->Bounds.Bottom - 2,
                       row->GetDataLeft() + row->GetContentWidth(), row->Bounds.Bottom));
    // The strips a closed group ends in stop above the separator.
    for (int level = 0; level < 2; ++level) {
      SCOPED_TRACE(level);
      // Levels count from the outside in. For level 1 the left side is 0, so one closed group is
      // enough; for level 0 it is 1, so two are needed. Row "2" thus closes level 1 alone.
      const bool closed = 2 - level - 1 < closes[k];
      TRect inner;
      row->GetLevelIndentInnerBounds(level, inner);
      EXPECT_EQ(inner.Left, row->Bounds.Left + level * indent);
      // The last pixel of each indent is left for the vertical line, which takes up exactly that
      // column.
      EXPECT_EQ(inner.Right, row->Bounds.Left + (level + 1) * indent - 1);
      // A closed strip gives up 3 pixels at the bottom: 2 for the separator and 1 for the line
      // above it. An open strip runs to the row's bottom, so it joins the next row's without a
      // gap.
      EXPECT_EQ(inner.Bottom, row->Bounds.Bottom - (closed ? 1 + 2 : 0));
      TRect vert;
      row->GetLevelIndentVertLineBounds(level, vert);
      EXPECT_EQ(vert, TRect(inner.Right, row->Bounds.Top, inner.Right + 1, inner.Bottom));
    }
  }
  // An expanded group row starts its separator right of its expand button.
  auto* group = dynamic_cast<TkxGridGroupRowViewInfo*>(Rows()->Items(0));
  ASSERT_NE(group, nullptr);
  TRect R, piece;
  group->GetSeparatorBounds(R);
  EXPECT_EQ(R.Left, group->GetDataLeft() + indent);
  // This piece covers the indent under the expand button. It ends where the row's own separator
  // begins, so the two together reach from the data's left edge without a gap or an overlap.
  group->GetIndentSeparatorBounds(piece);
  EXPECT_EQ(piece, TRect(group->GetDataLeft(), R.Top, group->GetDataLeft() + indent, R.Bottom));
}

TEST_F(GridTableRowsTest, HasFooterByModeAndRow) {
  Grouped();
  // Rows: A, A/x, 1, 2, A/y, 3, B, B/x, 4; footer levels 0..2.
  struct {
    TkxGridGroupFootersMode mode;
    int position;
    // Indexed by footer level. With gfVisibleWhenExpanded level 0 is the innermost group the row
    // closes: row 5 closes A/y and A, so 0 and 1 are set. With gfAlwaysVisible level 0 is the
    // row's own footer, so the closed groups move up by one and row 8 has 1 and 2.
    bool footers[3];
  } cases[] = {
      {gfInvisible, 8, {false, false, false}},
      {gfVisibleWhenExpanded, 2, {false, false, false}},
      {gfVisibleWhenExpanded, 3, {true, false, false}},
      {gfVisibleWhenExpanded, 5, {true, true, false}},
      {gfVisibleWhenExpanded, 1, {false, false, false}},
      {gfAlwaysVisible, 3, {false, true, false}},
      {gfAlwaysVisible, 8, {false, true, true}},
      {gfAlwaysVisible, 0, {false, false, false}},  // an expanded group row
  };
  // Row 2 is followed by another row of its group and so has no footer to show; row 3 ends A/x and
  // has one.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " row " << c.position);
    view->GetOptionsView()->SetGroupFooters(c.mode);
    Layout();
    TkxCustomGridRowViewInfo* row = Row(c.position);
    ASSERT_NE(row, nullptr);
    for (int level = 0; level < 3; ++level) EXPECT_EQ(row->HasFooter(level), c.footers[level]);
  }
  // A collapsed group row has a footer of its own in the always-visible mode.
  view->GetOptionsView()->SetGroupFooters(gfAlwaysVisible);
  // Collapsing is done on the record, and the layout after it builds the rows again, which is why
  // Row(0) is looked up anew each time.
  Row(0)->GridRecord()->SetExpanded(false);
  Layout();
  ASSERT_FALSE(Row(0)->GridRecord()->Expanded());
  EXPECT_TRUE(Row(0)->HasFooter(0));
  view->GetOptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  Layout();
  // In this mode a footer goes with a group's visible rows, and a collapsed group has none.
  EXPECT_FALSE(Row(0)->HasFooter(0));
}

TEST_F(GridTableRowsTest, TheRowStacksItsGroupFootersAtItsBottom) {
  Grouped();
  const int indent = Info()->IndentWidth();
  struct {
    TkxGridGroupFootersMode mode;
    int bands;      // under row "3", which closes A/y and A
    int innerLeft;  // in indents right of the row's left edge
  } cases[] = {{gfVisibleWhenExpanded, 2, 2}, {gfAlwaysVisible, 2, 1}, {gfInvisible, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    view->GetOptionsView()->SetGroupFooters(c.mode);
    Layout();
    // Row "3" is the only record of A/y and the last of A, so it carries two footers at once.
    TkxCustomGridRowViewInfo* row = Row(5);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Footers()->Count(), c.bands);
    EXPECT_EQ(row->GetBottomPartHeight(), row->Footers()->GetHeight());
    // Walks down the row: each band has to start where the one before it ended, the first one
    // right below the data part.
    int top = row->Bounds.Top + row->GetDataHeight();
    for (int i = 0; i < c.bands; ++i) {
      SCOPED_TRACE(i);
      TkxGridRowFooterViewInfo* band = row->Footers()->Items(i);
      EXPECT_EQ(band->Bounds.Top, top);
      // Innermost first, each outer band one indentation further left.
      EXPECT_EQ(band->Bounds.Left, row->Bounds.Left + (c.innerLeft - i) * indent);
      EXPECT_EQ(band->Bounds.Right, row->Bounds.Right);
      top = band->Bounds.Bottom;
    }
    // Nothing is left over at the bottom. With gfInvisible the loop does not run, and this says
    // that the data part fills the row.
    EXPECT_EQ(top, row->Bounds.Bottom);
  }
}

TEST_F(GridTableRowsTest, AGroupFooterEndsTheIndentStripOfItsLevel) {
  Grouped();
  view->GetOptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  Layout();
  // Row 3 closes the inner group A/x only.
  TkxCustomGridRowViewInfo* row = Row(3);
  ASSERT_NE(row->Footers(), nullptr);
  ASSERT_EQ(row->Footers()->Count(), 1);
  TkxGridRowFooterViewInfo* footer = row->Footers()->Items(0);
  EXPECT_GT(footer->Bounds.Height(), 0);
  // The footer of the inner group starts where the row's data starts, two indents in, so it does
  // not cover the strips of the groups around it.
  EXPECT_EQ(footer->Bounds.Left, row->GetDataLeft());
  EXPECT_EQ(row->GetBottomPartHeight(), footer->Bounds.Height());
  EXPECT_EQ(footer->Bounds.Bottom, row->Bounds.Bottom);
  TRect strip;
  // The strip of level 1 belongs to A/x, which ends in this row, so it stops at the footer.
  row->GetLevelIndentBounds(1, strip);
  EXPECT_EQ(strip.Bottom, footer->Bounds.Top);
  // Level 0 belongs to group A, which goes on with A/y, so its strip passes beside the footer down
  // to the row's bottom.
  row->GetLevelIndentBounds(0, strip);
  EXPECT_EQ(strip.Bottom, row->Bounds.Bottom);
  // The footer is hit before the row.
  TkxCustomGridHitTest* test =
      row->GetHitTest(TPoint(footer->Bounds.Left + 3, footer->Bounds.Top + 1));
  ASSERT_NE(test, nullptr);
  // The footer's own answer (its cells are the footer's), not the record's.
  EXPECT_EQ(dynamic_cast<TkxGridRecordHitTest*>(test), nullptr);
}

TEST_F(GridTableRowsTest, LevelIndentHitTestAndFocusRectangle) {
  Grouped();
  Layout();
  // A data row at level 2, so there are two indents to the left of its data.
  TkxCustomGridRowViewInfo* row = Row(2);
  SCOPED_TRACE(testing::Message() << row->Bounds.Left << "," << row->Bounds.Top << ","
                                  << row->Bounds.Right << "," << row->Bounds.Bottom << " dl "
                                  << row->GetDataLeft() << " " << row->Calculated());
  // Two pixels from the left edge lies the outermost indent; two pixels past the data's left edge
  // the cells begin, and the answer has to change.
  TkxCustomGridHitTest* test = row->GetHitTest(TPoint(row->Bounds.Left + 2, row->Bounds.Top + 2));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->HitTestCode(), 216);
  test = row->GetHitTest(TPoint(row->GetDataLeft() + 2, row->Bounds.Top + 2));
  ASSERT_NE(test, nullptr);
  EXPECT_NE(test->HitTestCode(), 216);
  // Pixels the focus rectangle gives up for the grid lines. The right side gives one up as soon as
  // there are lines of any kind, even horizontal ones; the bottom gives one up only for a
  // horizontal line.
  struct {
    TkxGridLines lines;
    int right, bottom;
  } cases[] = {{glBoth, 1, 1}, {glVertical, 1, 0}, {glHorizontal, 1, 1}, {glNone, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    view->GetOptionsView()->SetGridLines(c.lines);
    Layout();
    // The row is fetched again because the layout may have replaced the view infos.
    row = Row(2);
    TRect R;
    row->GetFocusRectBounds(R);
    EXPECT_EQ(R, TRect(row->GetCellsAreaLeft(), row->Bounds.Top, row->Bounds.Right - c.right,
                       row->Bounds.Top + row->GetDataHeight() - c.bottom));
  }
}

// ---------------------------------------------------------------------------
// Cells and scrolling

TEST_F(GridTableRowsTest, ScrollingARowSidewaysFreesAndMakesCells) {
  // The columns now span 0 to 250, 250 to 500 and 500 to 750 in a view of 400, so the first two
  // are in sight.
  for (int i = 0; i < 3; ++i) view->GetColumn(i)->SetWidth(250);
  Plain(3);
  Layout();
  TkxGridDataRowViewInfo* row = DataRow(0);
  ASSERT_NE(row, nullptr);
  // Asks through CellOrNil, which answers nullptr for a cell that was not made, so that looking
  // does not itself create one.
  auto live = [&] {
    std::vector<bool> result;
    for (int i = 0; i < row->CellCount(); ++i) result.push_back(row->CellOrNil(i) != nullptr);
    return result;
  };
  EXPECT_EQ(live(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(row->LiveCellCount(), 2);
  EXPECT_EQ(row->CellOrNil(1)->Bounds.Left, Info()->Header()->Items(1)->GetDataLeft());
  // Moved by 300, the columns span -300 to -50, -50 to 200 and 200 to 450. The first is out of
  // sight and loses its cell, the third comes in and gets one. No full layout is made in between.
  Info()->DoOffset(-300, 0);
  EXPECT_EQ(live(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(row->CellOrNil(2)->Bounds.Left, Info()->Header()->Items(2)->GetDataLeft());
  // The third cell is made during the scroll, so its place and width must come from the header as
  // it stands after the move.
  EXPECT_EQ(row->CellOrNil(2)->Bounds.Width(), Info()->Header()->Items(2)->RealWidth);
  // The second cell lived through the move and has to be shifted along with its header.
  EXPECT_EQ(row->CellOrNil(1)->Bounds.Left, Info()->Header()->Items(1)->GetDataLeft());
  Info()->DoOffset(300, 0);
  EXPECT_EQ(live(), (std::vector<bool>{true, true, false}));
}

TEST_F(GridTableRowsTest, NewItemRowShowsItsInfoTextUntilFocused) {
  Plain(2);
  view->GetOptionsView()->SetNewItemRow(true);
  Layout();
  auto* row = dynamic_cast<TkxGridNewItemRowViewInfo*>(Rows()->NewItemRow());
  ASSERT_NE(row, nullptr);
  AnsiString text;
  row->GetText(text);
  EXPECT_EQ(text, "Click here to add a new row");
  EXPECT_EQ(row->GetAlignmentHorz(), taCenter);
  EXPECT_EQ(row->GetAlignmentVert(), vaCenter);
  EXPECT_TRUE(row->ShowInfoText());
  // The grid needs the keyboard focus as well: the test requires the view to be focused before it
  // expects the text to go.
  grid->SetFocus();
  view->TableController()->SetFocusedRecord(row->GridRecord());
  Layout();
  // Looked up again after the layout instead of reusing the earlier pointer.
  row = dynamic_cast<TkxGridNewItemRowViewInfo*>(Rows()->NewItemRow());
  ASSERT_TRUE(view->IsFocused());
  EXPECT_FALSE(row->ShowInfoText());
  row->GetText(text);
  EXPECT_EQ(text, "");
  // With the text gone the row shows cells to type into.
  EXPECT_GT(row->LiveCellCount(), 0);
}

// ---------------------------------------------------------------------------
// Best fit

TEST_F(GridTableRowsTest, BestFitTakesTheWidestOfValuesHeaderAndGridLines) {
  TkxGridColumn* column = view->GetColumn(1);
  // One value far wider than the other and than the caption, so it alone decides the first result.
  Fill({{"a", "b", "c"}, {"a", "WWWWWWWWWWWWWWWWWWWW", "c"}});
  view->GetOptionsView()->SetGridLines(glNone);
  Layout();
  const int wide = column->CalculateBestFitWidth();
  TkxViewParams params;
  view->GetStyles()->GetContentParams(nullptr, column, params);
  // TextWidth measures with the canvas's current font, so the content font is set first.
  Info()->GetCanvas()->SetFont(params.Font);
  // Not an equality, because a cell may add margins around its text.
  EXPECT_GE(wide, Info()->GetCanvas()->TextWidth("WWWWWWWWWWWWWWWWWWWW"));
  EXPECT_GT(wide, Info()->Header()->Items(1)->GetBestFitWidth());
  // A vertical grid line at the cell's right adds its width.
  view->GetOptionsView()->SetGridLines(glBoth);
  Layout();
  // The caption and the values are the same as before, so the single pixel is the line's.
  EXPECT_EQ(column->CalculateBestFitWidth(), wide + 1);

  // Short values: the header's caption decides, while the header shows.
  Fill({{"a", "b", "c"}});
  // The records were just cut down to one, which removes the wide value; now the caption is the
  // widest thing in the column.
  column->SetCaption("A caption much wider than any value");
  Layout();
  const int header = Info()->Header()->Items(1)->GetBestFitWidth();
  EXPECT_EQ(column->CalculateBestFitWidth(), header);
  // Without a header the caption no longer counts, and the width falls back to the short value.
  view->GetOptionsView()->SetHeader(false);
  Layout();
  EXPECT_LT(column->CalculateBestFitWidth(), header);
  // Applied, the width becomes the best fit (no less than the minimum).
  const int fit = column->CalculateBestFitWidth();
  // Works out the best fit for itself and stores it; a result below the column's minimum is raised
  // to that minimum.
  column->ApplyBestFit();
  EXPECT_EQ(column->Width(), std::max(fit, column->MinWidth()));
}

TEST_F(GridTableRowsTest, BestFitOfAHiddenColumnMeasuresOnlyItsValues) {
  TkxGridColumn* column = view->GetColumn(2);
  // The caption is much wider than the value "ccc", so the two results differ only if the hidden
  // column leaves the caption out.
  column->SetCaption("A caption much wider than any value");
  Fill({{"a", "b", "ccc"}});
  view->GetOptionsView()->SetGridLines(glNone);
  Layout();
  const int shown = column->CalculateBestFitWidth();
  column->SetVisible(false);
  Layout();
  const int hidden = column->CalculateBestFitWidth();
  // The column has no place in the layout while it is hidden, yet its values can still be
  // measured.
  EXPECT_GT(hidden, 0);
  EXPECT_LT(hidden, shown);
}

// ---------------------------------------------------------------------------
// Class-driven cells

// A column whose cells are of a class of its own.
class TTaggedCell : public TkxGridDataCellViewInfo {
  // Gives the class the StaticClass() that the column below hands out. The inherited constructor
  // lets it be built like the ordinary cell.
  KL_CLASS(TTaggedCell, TkxGridDataCellViewInfo)
 public:
  using TkxGridDataCellViewInfo::TkxGridDataCellViewInfo;
};

class TTaggedColumn : public TkxGridColumn {
  KL_CLASS(TTaggedColumn, TkxGridColumn)
 public:
  using TkxGridColumn::TkxGridColumn;
  // The row makes a column's cells from the class reference given here, so a column can change its
  // cells without the row knowing about it.
  TClass GetCellViewInfoClass() override { return &TTaggedCell::StaticClass(); }
};

TEST_F(GridTableRowsTest, EachColumnMakesItsCellsOfItsOwnClass) {
  // CreateColumn() would make a column of the standard class, so this one is made separately and
  // added to the view.
  auto* tagged = Create<TTaggedColumn>(form);
  view->AddItem(tagged);
  tagged->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
  tagged->SetWidth(50);
  Plain(2);
  Layout();
  TkxGridDataRowViewInfo* row = DataRow(0);
  ASSERT_NE(row, nullptr);
  const int index = tagged->VisibleIndex();
  // SetUp made three visible columns, so the added one has visible index 3. With 300 + 50 pixels
  // it also lies within the 400 of the view, where its cell is made.
  ASSERT_EQ(index, 3);
  EXPECT_NE(dynamic_cast<TTaggedCell*>(row->Cells(index)), nullptr);
  EXPECT_EQ(dynamic_cast<TTaggedCell*>(row->Cells(0)), nullptr);
  EXPECT_EQ(row->Cells(index)->Column(), tagged);
}

// ---------------------------------------------------------------------------
// Master rows

class GridTableMasterRowsTest : public GridTableRowsTest {
 protected:
  // Turns the table into a master by hanging a detail view under its level. That view is a
  // pattern: each expanded record shows a clone of it, which the tests reach through the record.
  void SetUp() override {
    GridTableRowsTest::SetUp();
    detailPattern =
        static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    detailPattern->SetName("Detail");
    detailPattern->GetOptionsView()->SetGroupByBox(false);
    TkxGridColumn* column = detailPattern->CreateColumn();
    column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    detailLevel = AddLevel(view->Level(), "DetailLevel", detailPattern);
    // The details have no records unless a test adds some, and the rows still need their expand
    // buttons.
    view->GetOptionsView()->SetExpandButtonsForEmptyDetails(true);
    Plain(3);
  }
  // Gives nullptr when the row is an ordinary data row, which the freeing test uses to see that
  // the view is no longer a master.
  TkxGridMasterDataRowViewInfo* MasterRow(int AIndex) {
    return dynamic_cast<TkxGridMasterDataRowViewInfo*>(Rows()->Items(AIndex));
  }
  // This is the data side of a row, used for expanding and for reaching its detail; MasterRow()
  // gives the laid out side, which the layout may replace.
  TkxGridMasterDataRow* MasterRecord(int AIndex) {
    return dynamic_cast<TkxGridMasterDataRow*>(view->GetViewData()->GetRow(AIndex));
  }

  TkxGridTableView* detailPattern = nullptr;
  TkxGridLevel* detailLevel = nullptr;
};

TEST_F(GridTableMasterRowsTest, ARowOfAMasterViewIsAMasterRowWithAnExpandButtonCell) {
  Layout();
  TkxGridMasterDataRowViewInfo* row = MasterRow(0);
  ASSERT_NE(row, nullptr);
  const int indent = Info()->IndentWidth();
  EXPECT_FALSE(row->IsDetailsSiteVisible());
  EXPECT_EQ(row->GetHeight(), kDataRowHeight);
  // The strip for the expand button is one indent wide and is taken from the cells, so they start
  // further right and are narrower by the same amount.
  EXPECT_EQ(row->GetCellsAreaLeft(), row->GetDataLeft() + indent);
  EXPECT_EQ(row->GetCellsAreaWidth(), row->GetContentWidth() - indent);
  TkxGridExpandButtonCellViewInfo* cell = row->ExpandButtonCellViewInfo();
  EXPECT_EQ(cell->Bounds, TRect(row->GetDataLeft(), row->Bounds.Top, row->GetDataLeft() + indent,
                                row->Bounds.Top + kDataRowHeight));
  // The expand button lies in the strip left of the cells, centred.
  TRect area;
  row->GetExpandButtonAreaBounds(area);
  EXPECT_EQ(area, cell->Bounds);
  const int size = Info()->ExpandButtonSize();
  // With a row of 20 and a button of 9 the top is (20 - 9) / 2 = 5, so the button runs from 5 to
  // 14 below the row's top. Sideways it starts 3 pixels in and is not centred.
  EXPECT_EQ(row->ExpandButtonBounds,
            TRect(area.Left + 3, area.Top + (kDataRowHeight - size) / 2, area.Left + 3 + size,
                  area.Top + (kDataRowHeight - size) / 2 + size));
  // Collapsed, no right border: the cells follow at once.
  EXPECT_FALSE(cell->GetBorders().Contains(bRight));
}

TEST_F(GridTableMasterRowsTest, AnExpandedRowHoldsItsDetailsSiteUnderItsCells) {
  // The record is expanded before the layout, which then gives the row its details site.
  MasterRecord(1)->Expand(false);
  Layout();
  TkxGridMasterDataRowViewInfo* row = MasterRow(1);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->IsDetailsSiteVisible());
  TkxGridDetailsSiteViewInfo* site = row->DetailsSiteViewInfo();
  const int siteHeight = site->GetSiteHeight();
  EXPECT_GT(siteHeight, 0);
  // Row height: the cells, then the site.
  EXPECT_EQ(row->GetHeight(), kDataRowHeight + siteHeight);
  // The data height leaves the site out, so code that places the cells works the same for expanded
  // and collapsed rows.
  EXPECT_EQ(row->GetDataHeight(), kDataRowHeight);
  EXPECT_EQ(site->Bounds(), TRect(row->GetCellsAreaLeft(), row->Bounds.Top + kDataRowHeight,
                                  row->GetCellsAreaLeft() + site->GetSiteWidth(),
                                  row->Bounds.Top + kDataRowHeight + siteHeight));
  // The site gets the client width without the button's strip, not the width of the columns.
  EXPECT_EQ(site->GetSiteWidth(), Info()->GetClientWidth() - Info()->IndentWidth());
  EXPECT_EQ(row->DetailsAreaViewInfo()->Bounds, site->Bounds());
  // The next row starts under the detail.
  EXPECT_EQ(MasterRow(2)->Bounds.Top, row->Bounds.Bottom);
  // The detail shows, and only in its own master row.
  TkxCustomGridView* detail = MasterRecord(1)->ActiveDetailGridView();
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(view->IsDetailVisible(detail));
  EXPECT_TRUE(detail->GetVisible());
  EXPECT_TRUE(row->IsDetailVisible(detail));
  EXPECT_FALSE(MasterRow(0)->IsDetailVisible(detail));
  // The pattern is only the model for the clones and does not show itself.
  EXPECT_FALSE(view->IsDetailVisible(detailPattern));
  // Collapsed again, it no longer shows.
  MasterRecord(1)->Collapse(false);
  Layout();
  EXPECT_FALSE(MasterRow(1)->IsDetailsSiteVisible());
  EXPECT_EQ(MasterRow(1)->GetHeight(), kDataRowHeight);
  // Still asks with the pointer from before, so the clone has to outlive the collapse; only its
  // visibility ends.
  EXPECT_FALSE(view->IsDetailVisible(detail));
}

TEST_F(GridTableMasterRowsTest, TheExpandButtonCellsRightBorderRunsOnlyBesideTheDetail) {
  MasterRecord(0)->Expand(false);
  // The border goes with the horizontal lines, not the vertical ones: it is the detail's edge, and
  // glVertical leaves it out.
  struct {
    TkxGridLines lines;
    bool right;
  } cases[] = {{glBoth, true}, {glHorizontal, true}, {glVertical, false}, {glNone, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    view->GetOptionsView()->SetGridLines(c.lines);
    Layout();
    TkxGridMasterDataRowViewInfo* row = MasterRow(0);
    ASSERT_NE(row, nullptr);
    TkxGridExpandButtonCellViewInfo* cell = row->ExpandButtonCellViewInfo();
    // The cell runs down beside the detail.
    EXPECT_EQ(cell->Bounds.Height(),
              row->GetDataHeight() + row->DetailsSiteViewInfo()->GetSiteHeight());
    EXPECT_EQ(cell->Borders.Contains(bRight), c.right);
    if (!c.right) continue;
    TRect border;
    cell->GetBorderBounds(bRight, border);
    // The border starts below the data part. Beside the cells the strip has none, just as in a
    // collapsed row.
    EXPECT_EQ(border.Top, cell->Bounds.Top + row->GetDataHeight());
    EXPECT_EQ(border.Right, cell->Bounds.Right);
  }
}

TEST_F(GridTableMasterRowsTest, InsideTheDetailsSiteTheSitesHitTestComesFirst) {
  // The tabs have to be put somewhere for the site to have any to hit.
  view->Level()->Options()->SetDetailTabsPosition(dtpTop);
  MasterRecord(0)->Expand(false);
  Layout();
  TkxGridMasterDataRowViewInfo* row = MasterRow(0);
  ASSERT_NE(row, nullptr);
  TkxGridDetailsSiteViewInfo* site = row->DetailsSiteViewInfo();
  ASSERT_NE(site->TabsViewInfo(), nullptr);
  ASSERT_EQ(site->TabsViewInfo()->Count(), 1);
  // The middle of the only tab lies inside both the row and the site, so the row has to ask the
  // site before it answers for itself.
  const TRect tab = site->TabsViewInfo()->Items(0)->Bounds();
  TkxCustomGridHitTest* test =
      row->GetHitTest(TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->HitTestCode(), 50);
  auto* tabTest = static_cast<TkxGridDetailsSiteTabHitTest*>(test);
  EXPECT_EQ(tabTest->Level, detailLevel);
  // The owner is the master record, which tells apart the same tab in the details of different
  // rows.
  EXPECT_EQ(tabTest->Owner, static_cast<TObject*>(row->GridRecord()));
  // Over the cells the cells answer.
  TkxGridDataCellViewInfo* cell = row->Cells(0);
  test = row->GetHitTest(TPoint(cell->Bounds.Left + 2, cell->Bounds.Top + 2));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->ViewInfo, cell);
}

// Scrolled to its end, a master view whose last row shows only part of its
// detail (its level limits the detail's height) takes one more scroll step,
// to bring the rest of the detail in.
TEST_F(GridTableMasterRowsTest, TheLastRowsDetailShownInPartAddsAScrollStep) {
  struct {
    const char* what;
    // The numbers play together with a view of 300: three rows of 20 and a detail of 100 fit, so
    // the level's limit is what cuts a long detail. Thirty rows need 600, so the last one is not
    // in sight from the top.
    int masterRows;
    int expanded;  // -1: none
    int detailRows;
    bool partly;
    bool partlyCountingASingleRow;
  } cases[] = {
      {"a long detail cut by its level", 3, 2, 50, true, true},
      {"a short detail shown whole", 3, 2, 2, false, false},
      {"the last row collapsed", 3, -1, 0, false, false},
      {"not scrolled to the end", 30, 29, 50, false, false},
      {"the only row, its long detail cut", 1, 0, 50, false, true},
  };
  // The clones take over the pattern's row height. Fifty rows then need 1000 pixels, far above the
  // limit of 100 set next, while two rows need 40 and leave room for the rest of the detail.
  detailPattern->GetOptionsView()->SetDataRowHeight(kDataRowHeight);
  detailLevel->SetMaxDetailHeight(100);
  TkxGridTableController* controller = view->GetController();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Details opened by the case before are closed first, so that each case has at most the one it
    // names.
    view->DataController()->CollapseDetails();
    Plain(c.masterRows);
    if (c.expanded >= 0) {
      MasterRecord(c.expanded)->Expand(false);
      TkxCustomGridView* detail = MasterRecord(c.expanded)->ActiveDetailGridView();
      ASSERT_NE(detail, nullptr);
      // The records go into the clone's own data controller and not the pattern's, so only this
      // row's detail is filled.
      detail->DataController()->SetRecordCount(c.detailRows);
    }
    Layout();
    ASSERT_EQ(controller->TopRecordIndex(), 0);
    // The argument decides whether a view with a single master row counts; the last case differs
    // in that alone.
    EXPECT_EQ(controller->IsLastMasterRowDetailPartlyVisible(false), c.partly);
    EXPECT_EQ(controller->IsLastMasterRowDetailPartlyVisible(true), c.partlyCountingASingleRow);
    // The extra step: one more scroll bar record, and the top may move past
    // the last page; the data does not count as fully visible.
    EXPECT_EQ(controller->GetScrollBarRecordCount(), c.masterRows + (c.partly ? 1 : 0));
    if (c.partly) {
      // The detail's own level cut it, not the room left in the view.
      EXPECT_EQ(MasterRow(2)->DetailsSiteViewInfo()->GetSiteHeight(), 100);
      // Index 1 is one step past 0, where the view already shows its last row.
      EXPECT_EQ(controller->GetMaxTopRecordIndex(), 1);
      EXPECT_FALSE(controller->IsDataFullyVisible());
    }
  }
}

// Each detail clone belongs to its master record: however the master goes
// (with the whole form, alone, or by losing its detail level) every clone is
// freed exactly once and nothing is left pointing at it.
enum class TMasterGoes { WithTheForm, Alone, ByLosingItsDetailLevel };

// Takes the master rows fixture as it is and adds the way the master goes as the parameter.
class GridTableMasterFreeingTest : public GridTableMasterRowsTest,
                                   public testing::WithParamInterface<TMasterGoes> {};

TEST_P(GridTableMasterFreeingTest, FreesTheDetailClonesOfItsExpandedRows) {
  MasterRecord(0)->Expand(false);
  // Row 1 stays collapsed, so there are two clones with a row that has none between them.
  MasterRecord(2)->Expand(false);
  Layout();
  TkxCustomGridView* first = MasterRecord(0)->ActiveDetailGridView();
  TkxCustomGridView* third = MasterRecord(2)->ActiveDetailGridView();
  ASSERT_TRUE(first && third && first != third);
  ASSERT_EQ(first->PatternGridView(), detailPattern);
  // The tokens are taken while the objects live. From here on the test asks them instead of
  // following pointers to objects that may be gone.
  TLiveToken firstAlive(first), thirdAlive(third), patternAlive(detailPattern), masterAlive(view);
  switch (GetParam()) {
    case TMasterGoes::WithTheForm:
      form->Free();
      // Cleared so that nothing later, the fixture's teardown included, uses the freed form.
      form = nullptr;
      EXPECT_FALSE(patternAlive);
      EXPECT_FALSE(masterAlive);
      break;
    case TMasterGoes::Alone:
      view->Free();
      EXPECT_TRUE(patternAlive);
      // The pattern outlives the master, so it must have dropped both clones from its list; one
      // left there would point at a freed view.
      EXPECT_EQ(detailPattern->CloneCount(), 0);
      break;
    case TMasterGoes::ByLosingItsDetailLevel:
      // The level goes while both rows are still expanded, so the view has to give up its clones
      // and its role as master in one step.
      detailLevel->Free();
      EXPECT_TRUE(masterAlive);
      EXPECT_FALSE(view->IsMaster());
      Layout();
      // The same records now come back as ordinary data rows.
      EXPECT_EQ(MasterRow(0), nullptr);
      EXPECT_NE(DataRow(0), nullptr);
      break;
  }
  // Common to the three ways: whatever became of the master and the pattern, both clones are gone.
  EXPECT_FALSE(firstAlive);
  EXPECT_FALSE(thirdAlive);
}

// Runs the test once for each way, each time on a newly built fixture, so one way of freeing
// cannot disturb the next.
INSTANTIATE_TEST_SUITE_P(Ways, GridTableMasterFreeingTest,
                         testing::Values(TMasterGoes::WithTheForm, TMasterGoes::Alone,
                                         TMasterGoes::ByLosingItsDetailLevel));

}  // namespace grid_table_rows_tests
