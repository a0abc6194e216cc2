// The string grid: cells by column and row, rows and columns as string
// lists, its size kept consistent, and the current cell moved by keys and
// clicks.
#include "Grids.h"

#include "FormsFixture.h"
#include "GraphicsSurface.h"

namespace {

class GridsTest : public FormControlsTest {
 protected:
  void SetUp() override {
    FormControlsTest::SetUp();
    grid = Make<TStringGrid>();
  }
  TStringGrid* grid = nullptr;
};

TEST_F(GridsTest, CellsTable) {
  grid->SetColCount(3);
  grid->SetRowCount(4);
  grid->SetFixedRows(1);
  struct Case {
    int col, row;
    const char* text;
  } cases[] = {{0, 0, "Name"}, {2, 0, "Date"}, {1, 1, "x"}, {2, 3, "last"}, {0, 3, ""}};
  for (const Case& c : cases) grid->SetCells(c.col, c.row, c.text);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
    EXPECT_EQ(grid->Cells(c.col, c.row), c.text);
    EXPECT_EQ(grid->Rows(c.row)->Strings(c.col), c.text);
    EXPECT_EQ(grid->Cols(c.col)->Strings(c.row), c.text);
  }
  EXPECT_EQ(grid->Cells(1, 0), "");
  EXPECT_THROW(grid->Cells(3, 0), EInvalidGridOperation);
  EXPECT_THROW(grid->SetCells(0, 4, "x"), EInvalidGridOperation);
  EXPECT_THROW(grid->SetFixedRows(4), EInvalidGridOperation);

  // A row as a string list: as many strings as columns, cleared in place.
  TStrings* row0 = grid->Rows(0);
  EXPECT_EQ(row0->Count(), 3);
  row0->Clear();
  EXPECT_EQ(grid->Cells(0, 0), "");
  EXPECT_EQ(grid->Cells(2, 0), "");
  EXPECT_EQ(grid->Cells(1, 1), "x");  // other rows untouched
  EXPECT_EQ(row0->Add("first"), 0);
  EXPECT_EQ(row0->Add("second"), 1);
  EXPECT_EQ(grid->Cells(1, 0), "second");
  EXPECT_THROW(row0->Delete(0), EInvalidGridOperation);
  grid->Rows(2)->SetText("a\nb\nc");
  EXPECT_EQ(grid->Cells(2, 2), "c");

  // Shrinking keeps what stays inside; growing adds empty cells.
  grid->SetColCount(2);
  EXPECT_THROW(grid->Cells(2, 3), EInvalidGridOperation);
  grid->SetColCount(3);
  EXPECT_EQ(grid->Cells(2, 3), "");
  EXPECT_EQ(grid->Cells(1, 1), "x");
  grid->SetRowCount(1);
  EXPECT_EQ(grid->FixedRows(), 0);  // fewer rows than fixed ones would leave none to scroll
  EXPECT_EQ(grid->Cells(0, 0), "first");
}

TEST_F(GridsTest, CurrentCellMovesByKeysAndClicks) {
  grid->SetColCount(4);
  grid->SetRowCount(30);
  grid->SetBounds(0, 0, 300, 150);
  grid->SetDefaultRowHeight(20);
  grid->SetDefaultColWidth(60);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  struct Step {
    WORD key;
    int col, row;
  } steps[] = {{VK_DOWN, 1, 2}, {VK_RIGHT, 2, 2}, {VK_END, 3, 2}, {VK_HOME, 1, 2},
               {VK_UP, 1, 1},   {VK_UP, 1, 1},    {VK_LEFT, 1, 1}};
  for (const Step& s : steps) {
    WORD key = s.key;
    grid->Perform(WM_KEYDOWN, key, 0);
    EXPECT_EQ(grid->Col(), s.col) << s.key;
    EXPECT_EQ(grid->Row(), s.row) << s.key;
  }
  // Paging down scrolls the current row into view.
  grid->SetRow(29);
  EXPECT_GT(grid->TopRow(), 1);
  EXPECT_EQ(grid->TopRow() + grid->VisibleRowCount() - 1, 29);
  grid->SetTopRow(1);
  // A click on a cell makes it current; one on a fixed cell does not.
  TRect cell = grid->CellRect(2, 3);
  ASSERT_GT(cell.Width(), 0);
  PostMessageA(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.Left + 3, cell.Top + 3));
  PostMessageA(grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(cell.Left + 3, cell.Top + 3));
  Pump();
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);
  TGridCoord fixed = grid->MouseCoord(5, 5);
  EXPECT_EQ(fixed, (TGridCoord{0, 0}));
  EXPECT_EQ(grid->MouseCoord(-1, 5), (TGridCoord{-1, -1}));
}

TEST_F(GridsTest, CellsAreDrawnWithTheirText) {
  grid->SetColCount(3);
  grid->SetRowCount(3);
  grid->SetDefaultColWidth(40);
  grid->SetDefaultRowHeight(18);
  grid->SetBounds(0, 0, 140, 60);
  grid->SetBorderStyle(bsNone);
  grid->SetScrollBars(ssNone);
  grid->SetColor(clWhite);
  grid->SetFixedColor(clYellow);
  DibSurface s(140, 60);
  grid->PaintTo(s.DC(), 0, 0);
  // (1, 1) is the current cell, highlighted while the grid has no focus.
  TRect fixedCell = grid->CellRect(0, 0), cell = grid->CellRect(2, 2);
  TRect current = grid->CellRect(1, 1);
  EXPECT_EQ(s.At(fixedCell.Left + 30, fixedCell.Top + 12), RGB(255, 255, 0));
  EXPECT_EQ(s.At(current.Left + 30, current.Top + 12), ColorToRGB(clHighlight));
  EXPECT_EQ(s.At(cell.Right - 3, cell.Bottom - 3), RGB(255, 255, 255));
  EXPECT_EQ(s.At(cell.Right, cell.Top + 5), RGB(192, 192, 192));  // the grid line
  // A cell's text darkens some of its pixels.
  auto inked = [&](const TRect& r) {
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (s.At(x, y) != RGB(255, 255, 255)) return true;
    return false;
  };
  TRect inner(cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1);
  EXPECT_FALSE(inked(inner));
  grid->SetCells(2, 2, "WW");
  DibSurface t(140, 60);
  grid->PaintTo(t.DC(), 0, 0);
  bool any = false;
  for (int y = inner.Top; y < inner.Bottom; ++y)
    for (int x = inner.Left; x < inner.Right; ++x) any |= t.At(x, y) != RGB(255, 255, 255);
  EXPECT_TRUE(any);
}

}  // namespace
