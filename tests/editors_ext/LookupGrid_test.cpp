/*
 * These tests drive a lookup grid by calling its mouse, key, scroll and option methods directly,
 * then check its state, its computed layout and, in some cases, painted pixels. The fixture gives
 * each test a fresh shown grid with three string columns and 20 rows. Input passes through the
 * grid to its data controller, which holds records, sort order and selection, and the view info
 * turns the result into rectangles that the tests read back. Row positions are mostly expressed
 * through the measured number of visible rows, so they don't depend on one font height. Steps
 * inside a test build on each other, so reordering them changes the expected values.
 */
#include <windows.h>

#include "../common/DibSurface.h"
#include "../framework/FormsFixture.h"
#include "ExtTestEnvironment.h"
#include "kxCheckBox.h"
#include "kxEditRegisteredItems.h"
#include "kxEditRepositoryItems.h"
#include "kxLookupGrid.h"
#include "kxTextEditProperties.h"

namespace {

// A shown grid of three text columns over Rows records "r<i>", "<i>", "n<i>".
class LookupGridTest : public FormControlsTest {
 protected:
  // The base SetUp must run first, because the form shown below comes from it. Columns and their
  // value types are in place before Fill writes values into them, and the top row is set to 0 last
  // so that each test starts from the same scroll position.
  void SetUp() override {
    FormControlsTest::SetUp();
    grid = Make<TkxLookupGrid>();
    grid->LookAndFeel()->SetNativeStyle(false);
    grid->SetBounds(0, 0, 240, 150);
    grid->BeginUpdate();
    for (const char* caption : {"Name", "Count", "Note"})
      grid->Columns()->Add()->SetCaption(caption);
    for (int i = 0; i < 3; ++i)
      grid->DataController()->ChangeValueTypeClass(i, &TkxStringValueType::StaticClass());
    grid->EndUpdate();
    Fill(20);
    ShowOnTop(form);
    grid->HandleNeeded();
    grid->SetTopRowIndex(0);
  }

  // Replaces the contents with ACount records inside one update block. Tests also call it again
  // later with 2 or 0 to shrink the grid; with 0 the loop writes nothing and the grid is left
  // empty.
  void Fill(int ACount) {
    TkxCustomDataController* dc = grid->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(ACount);
    for (int i = 0; i < ACount; ++i) {
      dc->SetValue(i, 0, AnsiString("r") + AnsiString(std::to_string(i).c_str()));
      dc->SetValue(i, 1, AnsiString(std::to_string(i).c_str()));
      dc->SetValue(i, 2, AnsiString("n") + AnsiString(std::to_string(i).c_str()));
    }
    dc->EndUpdate();
  }

  TkxLookupGridViewInfo* vi() { return grid->ViewInfo(); }
  // Returns the grid's content rectangle, which the header test uses as the place where rows start
  // once the header is hidden.
  TRect Content() {
    TRect r;
    grid->GetContentBounds(r);
    return r;
  }
  // Calls the grid's key handler directly, so no window message or keyboard focus is involved.
  void Key(WORD AKey, TShiftState Shift = TShiftState()) { grid->KeyDown(AKey, Shift); }

  TkxLookupGrid* grid = nullptr;
};

TEST_F(LookupGridTest, HeaderClicksSortAscendingThenDescendingShiftKeepsCtrlRemoves) {
  struct Step {
    int column;
    TShiftState shift;
    TkxDataSortOrder expected[3];
  };
  // Each step starts from the sort state the previous one left. A plain click sorts by that column
  // alone and flips it if it was already ascending; with Shift the other columns keep their order,
  // so step three yields descending, ascending, none. Ctrl takes only the clicked column out, and
  // the last plain click on column 2 drops column 1 from the sort.
  const Step steps[] = {
      {0, {}, {soAscending, soNone, soNone}},
      {0, {}, {soDescending, soNone, soNone}},
      {1, {ssShift}, {soDescending, soAscending, soNone}},
      {1, {ssShift}, {soDescending, soDescending, soNone}},
      {0, {ssCtrl}, {soNone, soDescending, soNone}},
      {2, {}, {soNone, soNone, soAscending}},
  };
  for (const Step& s : steps) {
    grid->HeaderClicked(s.column, s.shift);
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(s.expected[c], grid->Columns()->Items(c)->SortOrder()) << s.column << " " << c;
  }
  // The rows follow: descending by the third column puts "n9" first.
  grid->HeaderClicked(2, {});
  EXPECT_EQ("n9", grid->DataController()->GetDisplayText(
                      grid->DataController()->GetRowInfo(0).RecordIndex, 2));
}

TEST_F(LookupGridTest, HeaderClickThroughTheMouseAndNotWhenSortingIsOff) {
  // The middle of the header cell is used so that the press lands well away from the column's
  // edges. Press and release share one point, which makes it a click.
  const TRect h = vi()->Columns[1].Bounds;
  grid->MouseDown(mbLeft, {}, (h.Left + h.Right) / 2, (h.Top + h.Bottom) / 2);
  grid->MouseUp(mbLeft, {}, (h.Left + h.Right) / 2, (h.Top + h.Bottom) / 2);
  EXPECT_EQ(soAscending, grid->Columns()->Items(1)->SortOrder());
  // Sorting can be refused at two levels: first for column 0 alone, then for the whole grid
  // through its options. Column 2 still permits sorting itself, so its unchanged order shows that
  // the grid option wins.
  grid->Columns()->Items(0)->SetSorting(false);
  grid->HeaderClicked(0, {});
  EXPECT_EQ(soNone, grid->Columns()->Items(0)->SortOrder());
  grid->Options()->SetColumnSorting(false);
  grid->HeaderClicked(2, {});
  EXPECT_EQ(soNone, grid->Columns()->Items(2)->SortOrder());
}

// The width never ends up below the minimum: 10 becomes the default minimum of 20, and raising the
// minimum to 50 pulls a width of 30 up to 50. A negative minimum is stored as 0, and lowering the
// minimum leaves the width at 50. RestoreDefaults resets both values, to 64 and 20.
TEST_F(LookupGridTest, MinWidthWidensTheColumn) {
  TkxLookupGridColumn* c = grid->Columns()->Items(0);
  EXPECT_EQ(64, c->Width());
  EXPECT_FALSE(c->IsWidthStored());
  c->SetWidth(10);
  EXPECT_EQ(20, c->Width());
  c->SetWidth(30);
  c->SetMinWidth(50);
  EXPECT_EQ(50, c->Width());
  c->SetMinWidth(-5);
  EXPECT_EQ(0, c->MinWidth());
  EXPECT_EQ(50, c->Width());
  c->RestoreDefaults();
  EXPECT_EQ(64, c->Width());
  EXPECT_EQ(20, c->MinWidth());
}

// RowSelect decides what the horizontal keys mean. While it is on, Left and Right do nothing and
// Home and End go to the first and last row; while it is off, those four keys move between columns
// and the row stays put.
TEST_F(LookupGridTest, KeysWithAndWithoutRowSelect) {
  grid->ChangeFocusedRow(3);
  for (WORD k : {VK_LEFT, VK_RIGHT}) {
    Key(k);
    EXPECT_EQ(-1, grid->FocusedColumnIndex()) << k;
    EXPECT_EQ(3, grid->FocusedRowIndex());
  }
  Key(VK_END);
  EXPECT_EQ(19, grid->FocusedRowIndex());
  EXPECT_EQ(-1, grid->FocusedColumnIndex());
  EXPECT_TRUE(grid->IsRowFullyVisible(19));
  Key(VK_HOME);
  EXPECT_EQ(0, grid->FocusedRowIndex());
  EXPECT_EQ(0, grid->TopRowIndex());
  Key(VK_DOWN);
  EXPECT_EQ(1, grid->FocusedRowIndex());
  Key(VK_UP);
  // The second Up is pressed on row 0 and must stay there instead of wrapping to the end.
  Key(VK_UP);
  EXPECT_EQ(0, grid->FocusedRowIndex());

  grid->Options()->SetRowSelect(false);
  grid->ChangeFocusedRow(3);
  // From row 3, End now goes to the last column, index 2, and leaves the row alone. Left from
  // column 0 further down stays at 0, so columns don't wrap either.
  Key(VK_END);
  EXPECT_EQ(2, grid->FocusedColumnIndex());
  EXPECT_EQ(3, grid->FocusedRowIndex());
  Key(VK_LEFT);
  EXPECT_EQ(1, grid->FocusedColumnIndex());
  Key(VK_HOME);
  EXPECT_EQ(0, grid->FocusedColumnIndex());
  Key(VK_LEFT);
  EXPECT_EQ(0, grid->FocusedColumnIndex());
  // Ctrl makes End move by rows again even without RowSelect.
  Key(VK_END, {ssCtrl});
  EXPECT_EQ(19, grid->FocusedRowIndex());
  // Setting RowSelect again clears the focused column.
  grid->Options()->SetRowSelect(true);
  EXPECT_EQ(-1, grid->FocusedColumnIndex());
}

TEST_F(LookupGridTest, EnterClosesUpWithAcceptanceWhenARowIsFocused) {
  struct Log : TObject {
    void CloseUp(TObject*, bool Accept) { accepts.push_back(Accept); }
    std::vector<bool> accepts;
  } log;
  grid->OnCloseUp = TkxLookupGridCloseUpEvent(&log, &Log::CloseUp);
  // No row has been focused yet, so this Return closes up with Accept false; after row 2 is
  // focused the same key reports true.
  Key(VK_RETURN);
  grid->ChangeFocusedRow(2);
  Key(VK_RETURN);
  EXPECT_EQ((std::vector<bool>{false, true}), log.accepts);
}

TEST_F(LookupGridTest, DragScrollingTwoRowsPerTickBelowOneAbove) {
  const int n = vi()->VisibleRowCount;
  // The top row can't pass 20 - n with 20 records, so the expected top of 12 further down also
  // needs n to be at most 8.
  ASSERT_GE(n, 3);
  grid->SetTopRowIndex(8);
  grid->ChangeFocusedRow(8);
  ASSERT_EQ(8, grid->TopRowIndex());
  // The lambda below captures nothing, so it can read the cursor only because the variable is
  // static. Changing it moves the mouse position the grid sees without touching the real cursor.
  static TPoint cursor;
  grid->CursorPosFunction = [](TkxCustomLookupGrid*) { return cursor; };

  // Below the rows a tick scrolls by two and focuses the last visible row. With n = 6 the top goes
  // from 8 to 10 and the focus to 10 + 6 - 1 = 15, which is 8 + n + 1.
  cursor = TPoint(20, vi()->VisibleRowsRect.Bottom + 5);
  grid->ScrollTimerHandler(nullptr);
  EXPECT_EQ(10, grid->TopRowIndex());
  EXPECT_EQ(8 + n + 1, grid->FocusedRowIndex());
  grid->ScrollTimerHandler(nullptr);
  EXPECT_EQ(12, grid->TopRowIndex());

  // Above the rows a tick scrolls by only one and focuses the new top row, so 12 becomes 11 for
  // both.
  cursor = TPoint(20, vi()->VisibleRowsRect.Top - 1);
  grid->ScrollTimerHandler(nullptr);
  EXPECT_EQ(11, grid->TopRowIndex());
  EXPECT_EQ(11, grid->FocusedRowIndex());
  grid->ScrollTimerHandler(nullptr);
  EXPECT_EQ(10, grid->TopRowIndex());

  // Over the rows a tick changes nothing; at the ends the index is bounded.
  cursor = TPoint(20, vi()->VisibleRowsRect.Top + 1);
  grid->ScrollTimerHandler(nullptr);
  EXPECT_EQ(10, grid->TopRowIndex());
  // With the top row already 0 there is nothing left to scroll, and the tick just focuses row 0.
  grid->SetTopRowIndex(0);
  cursor = TPoint(20, -50);
  grid->ScrollTimerHandler(nullptr);
  EXPECT_EQ(0, grid->FocusedRowIndex());
}

// The timer exists only while the scroll direction is nonzero. Setting the same direction again
// must keep the existing timer object, which the pointer comparison checks; direction 0 and
// DoCancelMode both remove it, and the latter also resets the direction.
TEST_F(LookupGridTest, ScrollDirectionRunsTheFiftyMillisecondTimer) {
  EXPECT_EQ(nullptr, grid->ScrollTimer());
  grid->SetScrollDirection(2);
  ASSERT_NE(nullptr, grid->ScrollTimer());
  EXPECT_EQ(50u, grid->ScrollTimer()->Interval());
  TTimer* first = grid->ScrollTimer();
  grid->SetScrollDirection(2);
  EXPECT_EQ(first, grid->ScrollTimer());
  grid->SetScrollDirection(0);
  EXPECT_EQ(nullptr, grid->ScrollTimer());
  grid->SetScrollDirection(1);
  grid->DoCancelMode();
  EXPECT_EQ(nullptr, grid->ScrollTimer());
  EXPECT_EQ(0, grid->ScrollDirection());
}

TEST_F(LookupGridTest, HeightForRowsAndRoundingToWholeRows) {
  const int header = vi()->GetHeaderHeight();
  const int step = vi()->RowStep();
  ASSERT_GT(header, 0);
  // A step above 1 is needed for step - 1 to be a real partial row in the cases below.
  ASSERT_GT(step, 1);
  EXPECT_EQ(header, grid->GetHeightForRows(0));
  EXPECT_EQ(header + 3 * step, grid->GetHeightForRows(3));
  struct Case {
    int height;
    int rows;
  };
  // A partial row at the bottom is dropped, so three rows plus step - 1 pixels round down to
  // three. The result is held between one row and the record count: header + 1 and 0 both give one
  // row, and room for 100 rows gives 20.
  const Case cases[] = {
      {header + 3 * step, 3},    {header + 3 * step + step - 1, 3}, {header + 1, 1}, {0, 1},
      {header + 100 * step, 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(header + c.rows * step, grid->RoundHeightToRows(c.height)) << c.height;
  // With no records the upper bound would be zero rows, but the minimum of one row still holds.
  Fill(0);
  EXPECT_EQ(header + step, grid->RoundHeightToRows(header + 5 * step));
}

// A horizontal line adds one pixel to the row step, while a vertical line takes its pixel from the
// cell's right side. The right line of the last column belongs to the row and not to the cell,
// which is why cell 2 has no bRight while the row does.
TEST_F(LookupGridTest, GridLinesDecideTheRowStepAndTheCellWidths) {
  grid->Options()->SetGridLines(glNone);
  EXPECT_EQ(vi()->RowHeight, vi()->RowStep());
  EXPECT_EQ(vi()->Rows[0].Bounds.Bottom, vi()->Rows[1].Bounds.Top);
  EXPECT_EQ(vi()->Columns[0].Bounds.Right, vi()->Rows[0].Cells[0].Bounds.Right);
  EXPECT_TRUE(vi()->Rows[0].Lines.Empty());
  grid->Options()->SetGridLines(glBoth);
  EXPECT_EQ(vi()->RowHeight + 1, vi()->RowStep());
  EXPECT_EQ(vi()->Columns[0].Bounds.Right - 1, vi()->Rows[0].Cells[0].Bounds.Right);
  EXPECT_TRUE(vi()->Rows[0].Cells[0].Lines.Contains(bRight));
  EXPECT_FALSE(vi()->Rows[0].Cells[2].Lines.Contains(bRight));
  EXPECT_TRUE(vi()->Rows[0].Lines.Contains(bRight));
  // Without vertical lines the inner cells get the full column width back, but the last cell still
  // gives up one pixel at the right edge.
  grid->Options()->SetGridLines(glHorizontal);
  EXPECT_EQ(vi()->Columns[0].Bounds.Right, vi()->Rows[0].Cells[0].Bounds.Right);
  EXPECT_EQ(vi()->Columns[2].Bounds.Right - 1, vi()->Rows[0].Cells[2].Bounds.Right);
  grid->Options()->SetGridLines(glVertical);
  EXPECT_EQ(vi()->RowHeight, vi()->RowStep());
  EXPECT_FALSE(vi()->Rows[0].Lines.Contains(bBottom));
}

TEST_F(LookupGridTest, GridLinesNoneDrawsNoLines) {
  grid->Options()->SetGridLines(glNone);
  grid->SetColor(clWhite);
  // The surface starts out green, a colour that neither the white content nor the line uses.
  DibSurface s(240, 150, RGB(0, 255, 0));
  TkxCanvas canvas(&s.canvas);
  grid->Painter()->Paint(&canvas);
  const COLORREF line = ColorToRGB(clBtnFace);
  const TRect rows = vi()->RowsRect;
  // Scans the last pixel column of column 0 down the visible rows, which is where a vertical line
  // would be drawn. The same spot is sampled again with glBoth, so the two halves of the test
  // confirm each other.
  for (int y = rows.Top; y < vi()->VisibleRowsRect.Bottom; ++y)
    EXPECT_NE(line, s.At(vi()->Columns[0].Bounds.Right - 1, y)) << y;
  grid->Options()->SetGridLines(glBoth);
  grid->Painter()->Paint(&canvas);
  EXPECT_EQ(line, s.At(vi()->Columns[0].Bounds.Right - 1, rows.Top + 3));
}

TEST_F(LookupGridTest, HiddenHeaderAndNarrowGrid) {
  EXPECT_GT(vi()->HeaderRect.Bottom - vi()->HeaderRect.Top, 0);
  grid->Options()->SetShowHeader(false);
  EXPECT_EQ(0, vi()->HeaderRect.Bottom - vi()->HeaderRect.Top);
  EXPECT_EQ(0, vi()->GetHeaderHeight());
  EXPECT_EQ(Content().Top, vi()->Rows[0].Bounds.Top);
  // At zero width the layout holds no rows at all, although there is still height for them and 20
  // records.
  grid->SetBounds(0, 0, 0, 150);
  EXPECT_EQ(0, vi()->RowCount());
  EXPECT_EQ(0, vi()->VisibleRowCount);
}

TEST_F(LookupGridTest, NearestTopRowIndexFillsTheClientAtTheEnd) {
  const int n = vi()->VisibleRowCount;
  // With a single visible row, index 18 would itself be a valid top row and the loop below would
  // fail, hence more than one is required.
  ASSERT_GT(n, 1);
  EXPECT_EQ(5, vi()->GetNearestTopRowIndex(5));
  // Any top row past 20 - n would leave blank space under the last record, so it is pulled back.
  // With n = 6 the indexes 14, 19 and 18 all give 14.
  for (int index : {20 - n, 19, 18}) EXPECT_EQ(20 - n, vi()->GetNearestTopRowIndex(index)) << index;
  grid->SetTopRowIndex(100);
  EXPECT_EQ(20 - n, grid->TopRowIndex());
  grid->SetTopRowIndex(-4);
  EXPECT_EQ(0, grid->TopRowIndex());
  // Two records fit the client completely, so the only possible top row is 0.
  Fill(2);
  EXPECT_EQ(0, vi()->GetNearestTopRowIndex(1));
}

// The focused row is painted in the selection colour except for its focused cell, which stays
// white to stand out. Samples are taken three pixels inside each cell's right edge, beyond the
// short text.
TEST_F(LookupGridTest, WithoutRowSelectTheFocusedCellKeepsTheContentColours) {
  grid->Options()->SetRowSelect(false);
  grid->SetColor(clWhite);
  grid->ChangeFocusedRow(1);
  grid->SetFocusedColumnIndex(1);
  grid->MarkFocusedRowSelected(true);
  DibSurface s(240, 150, RGB(0, 255, 0));
  TkxCanvas canvas(&s.canvas);
  grid->Painter()->Paint(&canvas);
  const TkxLookupGridRowViewInfo* row = vi()->FindRow(1);
  ASSERT_NE(nullptr, row);
  const COLORREF selection = ColorToRGB(grid->GetLookAndFeelPainterClass()->SelectionColor());
  const COLORREF white = RGB(255, 255, 255);
  const int y = (row->ContentBounds.Top + row->ContentBounds.Bottom) / 2;
  const COLORREF expected[3] = {selection, white, selection};
  for (int c = 0; c < 3; ++c) EXPECT_EQ(expected[c], s.At(row->Cells[c].Bounds.Right - 3, y)) << c;
  // Another row keeps the content colour everywhere.
  const TkxLookupGridRowViewInfo* other = vi()->FindRow(2);
  EXPECT_EQ(white, s.At(other->Cells[0].Bounds.Right - 3,
                        (other->ContentBounds.Top + other->ContentBounds.Bottom) / 2));
}

// A column without an item of its own falls back to an internal text item. An assigned item takes
// precedence until it is destroyed; then the column's pointer must become null, and the same
// internal item is used again.
TEST_F(LookupGridTest, ColumnWithoutRepositoryItemPaintsWithTheInternalTextItem) {
  TkxLookupGridColumn* c = grid->Columns()->Items(0);
  TkxEditRepositoryItem* internal = c->GetEffectiveRepositoryItem();
  ASSERT_NE(nullptr, internal);
  EXPECT_TRUE(Is<TkxTextEditProperties>(c->EditProperties()));
  EXPECT_EQ(internal, c->GetEffectiveDefaultItem());
  // Created without an owner, so the test frees it itself, and with it the item made from it.
  auto* repository = Create<TkxEditRepository>(nullptr);
  TkxEditRepositoryItem* item = repository->CreateItem(&TkxLookupGridTextItem::StaticClass());
  c->SetRepositoryItem(item);
  EXPECT_EQ(item, c->GetEffectiveRepositoryItem());
  EXPECT_EQ(1, item->ListenerCount());
  repository->Free();  // the item goes: the column forgets it
  EXPECT_EQ(nullptr, c->RepositoryItem());
  EXPECT_EQ(internal, c->GetEffectiveRepositoryItem());
}

// A column with no item of its own looks up its value type in the registry, so registering a check
// box item for Boolean changes column 1 and leaves the string column 0 alone. Once the
// registration is removed the column stops using the item.
TEST_F(LookupGridTest, ColumnsTakeTheItemTheValueTypeRegistryHasForTheirType) {
  TOwnedPtr<TkxEditRepository> repository(Create<TkxEditRepository>(nullptr));
  TkxEditRepositoryItem* check =
      repository->CreateItem(&TkxEditRepositoryCheckBoxItem::StaticClass());
  TkxEditDataRegisteredRepositoryItems* registry = GetEditDataRegisteredRepositoryItems();
  const TkxRegisteredItemKey key =
      TkxEditDataRegisteredRepositoryItems::KeyOf(&TkxBooleanValueType::StaticClass());
  registry->RegisterItem(key, 1000, check);
  TkxLookupGridColumn* c = grid->Columns()->Items(1);
  grid->DataController()->ChangeValueTypeClass(1, &TkxBooleanValueType::StaticClass());
  EXPECT_EQ(check, c->GetDefaultRepositoryItem());
  EXPECT_EQ(check, c->GetEffectiveRepositoryItem());
  // A Boolean column paints check boxes.
  EXPECT_TRUE(Is<TkxCheckBoxProperties>(c->EditProperties()));
  // A column of another type does not take it.
  EXPECT_NE(check, grid->Columns()->Items(0)->GetEffectiveRepositoryItem());
  // Must run before the repository goes out of scope and takes the item with it. Key and number
  // have to match the ones used to register.
  registry->UnregisterItem(key, 1000);
  EXPECT_NE(check, c->GetEffectiveRepositoryItem());
}

TEST_F(LookupGridTest, ColumnsAreTheDataControllersItems) {
  TkxCustomDataController* dc = grid->DataController();
  EXPECT_EQ(3, dc->GetItemCount());
  // Column focus needs RowSelect off, since turning it on clears the focused column.
  grid->Options()->SetRowSelect(false);
  grid->SetFocusedColumnIndex(2);
  // Freeing the column removes it from the data controller too, and as it held the focus, the
  // focused column falls back to -1.
  grid->Columns()->Items(2)->Free();
  EXPECT_EQ(2, dc->GetItemCount());
  EXPECT_EQ(-1, grid->FocusedColumnIndex());
  // Moves "Count" in front of "Name"; the controller's item order and the layout must both follow
  // the new index.
  grid->Columns()->Items(1)->SetIndex(0);
  EXPECT_EQ(grid->Columns()->Items(0), dc->GetItem(0));
  EXPECT_EQ(2u, vi()->Columns.size());
  EXPECT_EQ("Count", vi()->Columns[0].Caption);
}

TEST_F(LookupGridTest, InPopupModeTheFocusedRowFollowsTheMouseAndARowClickClosesUp) {
  struct Log : TObject {
    void CloseUp(TObject*, bool Accept) { accepts.push_back(Accept); }
    std::vector<bool> accepts;
  } log;
  grid->OnCloseUp = TkxLookupGridCloseUpEvent(&log, &Log::CloseUp);
  // Gives the vertical middle of a row and looks the row up on each call, because scrolling and
  // popup mode move the rows. ARow must be in the current layout, as the result is dereferenced.
  auto rowY = [this](int ARow) {
    const TkxLookupGridRowViewInfo* row = vi()->FindRow(ARow);
    return (row->Bounds.Top + row->Bounds.Bottom) / 2;
  };
  // Outside popup mode an uncaptured move changes nothing.
  grid->MouseMove({}, 20, rowY(3));
  EXPECT_EQ(-1, grid->FocusedRowIndex());
  grid->SetPopupMode(true);
  EXPECT_EQ(0, grid->GetBorderWidth());
  grid->MouseMove({}, 20, rowY(3));
  EXPECT_EQ(3, grid->FocusedRowIndex());
  EXPECT_TRUE(grid->DataController()->IsRowSelected(3));
  // After the rows moved under the mouse the next move is ignored.
  grid->SetTopRowIndex(2);
  grid->MouseMove({}, 20, rowY(5));
  EXPECT_EQ(3, grid->FocusedRowIndex());
  grid->MouseMove({}, 20, rowY(5));
  EXPECT_EQ(5, grid->FocusedRowIndex());
  // A click on a row: focused, then closed up with acceptance on release.
  grid->MouseDown(mbLeft, {}, 20, rowY(4));
  EXPECT_EQ(4, grid->FocusedRowIndex());
  EXPECT_TRUE(grid->RowClickedFlag());
  grid->MouseUp(mbLeft, {}, 20, rowY(4));
  EXPECT_FALSE(grid->RowClickedFlag());
  // Released outside the rows: closed up without acceptance.
  grid->MouseDown(mbLeft, {}, 20, rowY(4));
  // The point lies above the grid, so the release cancels what the press on row 4 began.
  grid->MouseUp(mbLeft, {}, 20, -20);
  // A release without a row click before it does nothing.
  grid->MouseUp(mbLeft, {}, 20, rowY(4));
  // Three releases leave only two entries: the accepted click, then the one released outside.
  EXPECT_EQ((std::vector<bool>{true, false}), log.accepts);
}

// The bar's range is the record indexes 0 to 19, its page is the visible row count and its
// position is the top row.
TEST_F(LookupGridTest, ScrollBarFollowsTheTopRowAndScrollsIt) {
  const int n = vi()->VisibleRowCount;
  grid->SetTopRowIndex(3);
  const TkxScrollBarData& bar = grid->VScrollBar()->Data;
  EXPECT_EQ(0, bar.Min);
  EXPECT_EQ(19, bar.Max);
  EXPECT_EQ(n, bar.PageSize);
  EXPECT_EQ(3, bar.Position);
  struct Case {
    TScrollCode code;
    int pos;
    int top;
  };
  // Each case starts from the top row the previous one left. A page moves n - 1 rows so that one
  // row stays in view: with n = 6, page down goes from 3 to 8 and page up returns to 3. scTrack
  // jumps to the given position, whereas scPosition ignores its 2 and stays at 7.
  const Case cases[] = {{scLineDown, 0, 4}, {scLineUp, 0, 3}, {scPageDown, 0, 3 + n - 1},
                        {scPageUp, 0, 3},   {scTrack, 7, 7},  {scPosition, 2, 7},
                        {scLineUp, 0, 6}};
  for (const Case& c : cases) {
    // ScrollContent takes the position by reference and writes the resulting top row back, so each
    // case works on its own copy.
    int pos = c.pos;
    grid->ScrollContent(sbVertical, c.code, pos);
    EXPECT_EQ(c.top, grid->TopRowIndex()) << c.code;
    EXPECT_EQ(c.top, pos) << c.code;
  }
}

// Scrolling goes only as far as needed. Focusing row 15 makes it the last visible row, so n = 6
// gives a top of 10; focusing row 2, above the view, makes it the top row.
TEST_F(LookupGridTest, FocusingARowBelowTheVisibleOnesScrollsItIntoView) {
  const int n = vi()->VisibleRowCount;
  grid->ChangeFocusedRow(15);
  EXPECT_EQ(15 - n + 1, grid->TopRowIndex());
  EXPECT_TRUE(grid->IsRowFullyVisible(15));
  grid->ChangeFocusedRow(2);
  EXPECT_EQ(2, grid->TopRowIndex());
  // Inside the visible rows the top row stays.
  grid->ChangeFocusedRow(3);
  EXPECT_EQ(2, grid->TopRowIndex());
  EXPECT_TRUE(vi()->FindRow(3)->Focused);
  EXPECT_FALSE(vi()->FindRow(2)->Focused);
}

TEST_F(LookupGridTest, OptionsReachTheDataControllerAndAssignCopiesAllSix) {
  auto* other = Make<TkxLookupGrid>();
  other->Options()->SetAnsiSort(true);
  other->Options()->SetCaseInsensitive(true);
  other->Options()->SetColumnSorting(false);
  other->Options()->SetGridLines(glVertical);
  other->Options()->SetRowSelect(false);
  other->Options()->SetShowHeader(false);
  // The two comparison options are passed on to the data controller, which does the sorting, so
  // its own option set has to show them.
  EXPECT_TRUE(other->DataController()->Options().Contains(dcoAnsiSort));
  EXPECT_TRUE(other->DataController()->Options().Contains(dcoCaseInsensitive));
  grid->Options()->Assign(other->Options());
  TkxLookupGridOptions* o = grid->Options();
  EXPECT_TRUE(o->AnsiSort());
  EXPECT_TRUE(o->CaseInsensitive());
  EXPECT_FALSE(o->ColumnSorting());
  EXPECT_EQ(glVertical, o->GridLines());
  EXPECT_FALSE(o->RowSelect());
  EXPECT_FALSE(o->ShowHeader());
  // The header is gone from the layout right after Assign, so copied options take effect and
  // aren't merely stored.
  EXPECT_EQ(0, vi()->HeaderRect.Bottom - vi()->HeaderRect.Top);
}

TEST_F(LookupGridTest, ColumnAssignCopiesOnlyWhatWasAssigned) {
  TkxLookupGridColumn* a = grid->Columns()->Items(0);
  TkxLookupGridColumn* b = grid->Columns()->Items(1);
  a->SetMinWidth(30);
  a->SetWidth(90);
  a->SetHeaderAlignment(taRightJustify);
  a->SetFixed(true);
  a->SetSortOrder(soDescending);
  b->Assign(a);
  EXPECT_EQ("Name", b->Caption());
  EXPECT_EQ(90, b->Width());
  EXPECT_EQ(30, b->MinWidth());
  EXPECT_EQ(taRightJustify, b->HeaderAlignment());
  EXPECT_TRUE(b->Fixed());
  EXPECT_EQ(soDescending, b->SortOrder());
  TkxLookupGridColumn* c = grid->Columns()->Items(2);
  // The source is a new column with nothing set. Assigning it drops the caption "Note" and marks
  // it as not stored, so unset values are carried over as defaults and don't leave the old ones
  // behind.
  c->Assign(grid->Columns()->Add());
  EXPECT_EQ("", c->Caption());
  EXPECT_FALSE(c->IsCaptionStored());
  EXPECT_EQ(64, c->Width());
}

TEST_F(LookupGridTest, PageKeysFocusTheEdgeRowThenScrollAPage) {
  const int n = vi()->VisibleRowCount;
  ASSERT_GE(n, 3);
  grid->ChangeFocusedRow(0);
  struct Step {
    WORD key;
    int top;
    int focused;
  };
  // The first page key only moves the focus to the edge of the view; the next one scrolls by n - 1
  // rows. With n = 6, Page Down focuses 5 with top 0, then 10 with top 5; Page Up focuses 5 with
  // top 5, then 0 with top 0, where a further press changes nothing.
  const Step steps[] = {{VK_NEXT, 0, n - 1},
                        {VK_NEXT, n - 1, 2 * (n - 1)},
                        {VK_PRIOR, n - 1, n - 1},
                        {VK_PRIOR, 0, 0},
                        {VK_PRIOR, 0, 0}};
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(s.top, grid->TopRowIndex()) << s.key;
    EXPECT_EQ(s.focused, grid->FocusedRowIndex()) << s.key;
  }
}

TEST_F(LookupGridTest, SortedHeaderShowsItsMarkAndThePopupShowsTheFocusRectangle) {
  grid->HeaderClicked(1, {});
  grid->ChangeFocusedRow(1);
  DibSurface s(240, 150, RGB(0, 255, 0));
  TkxCanvas canvas(&s.canvas);
  grid->Painter()->Paint(&canvas);
  const TSize mark = grid->GetLookAndFeelPainterClass()->SortMarkAreaSize();
  // Counts pixels that differ from the header colour in a strip as wide as the sort mark at the
  // right end of the header text area. The two pixel inset keeps the header's edges out of the
  // count, so an unsorted column gives exactly 0.
  auto markPixels = [&](int AColumn) {
    TRect r = vi()->Columns[AColumn].TextBounds;
    InflateRect(r, -2, -2);
    const COLORREF header = ColorToRGB(vi()->GetHeaderColor());
    int count = 0;
    for (int x = r.Right - mark.cx; x < r.Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y) count += s.At(x, y) != header;
    return count;
  };
  EXPECT_GT(markPixels(1), 0);
  EXPECT_EQ(0, markPixels(2));

  // The focused row's top edge: no focus rectangle while neither focused nor in popup mode.
  const TkxLookupGridRowViewInfo* row = vi()->FindRow(1);
  std::vector<COLORREF> plain, popup;
  for (int x = row->ContentBounds.Left; x < row->ContentBounds.Left + 8; ++x)
    plain.push_back(s.At(x, row->ContentBounds.Top));
  grid->SetPopupMode(true);
  grid->Painter()->Paint(&canvas);
  // The row is looked up again because popup mode removes the border and so shifts the layout.
  row = vi()->FindRow(1);
  for (int x = row->ContentBounds.Left; x < row->ContentBounds.Left + 8; ++x)
    popup.push_back(s.At(x, row->ContentBounds.Top));
  EXPECT_NE(plain, popup);
}

TEST_F(LookupGridTest, DataChangesRelayOutAndTellTheOwner) {
  struct Log : TObject {
    void Changed(TObject*) { ++count; }
    int count = 0;
  } log;
  grid->OnDataChanged = TNotifyEvent(&log, &Log::Changed);
  Fill(2);
  // Fill makes several changes in one update block, so only the fact of a notification is checked,
  // not how many arrive.
  EXPECT_GT(log.count, 0);
  EXPECT_EQ(2, vi()->RowCount());
  // Two rows don't fill the client, so the empty area beneath them must have a positive height.
  EXPECT_FALSE(vi()->EmptyRectBottom.Bottom <= vi()->EmptyRectBottom.Top);
}

}  // namespace
