// The table view over a grid data controller: its options and their limits,
// item ids and moves, the rows it makes for data, group and new-item rows,
// the preview column, the stored layout names, the base answers of the
// record views, and that a grid with a table view leaves nothing behind.
#include "kxGridTableView.h"

#include <gtest/gtest.h>

#include "../editors/FreedMemoryPoison.h"
#include "Clipbrd.h"
#include "GridFixture.h"
#include "kxGridConsts.h"
#include "kxGridTableViewInfo.h"
#include "kxNavigator.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_view_tests {

// Fixture that drives one grid whose root level shows one table view. SetUp builds the grid, the
// view, the level and a typed pointer to the view's data controller. A test then usually calls
// Fill to make columns and records, changes something through the view's options, its controller
// or the data controller, and reads the result back from another side, such as the view data's
// rows or the visible column list. Fill has to come before row access, because rows exist only
// once the data controller has records.
class GridTableViewTest : public GridTest {
 protected:
  // The order is fixed by what each step takes: the view is created for the grid, the level needs
  // both the grid's root level and the view, and the data controller is read off the finished
  // view.
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
    view = MakeTableView("TableView1");
    level = AddLevel(grid->RootLevel(), "Level1", view);
    // The cast is unchecked, so it relies on a table view creating a TkxGridDataController. A view
    // class with another controller type would need its own fixture.
    dc = static_cast<TkxGridDataController*>(view->DataController());
  }

  // The view is created through its class reference with the grid as its control, but no level
  // shows it yet. A caller that needs it in the level tree passes it to AddLevel; tests that want
  // just a second view use it detached and free it themselves.
  TkxGridTableView* MakeTableView(const AnsiString& AName) {
    auto* v =
        static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    v->SetName(AName);
    return v;
  }

  // Columns of text values with the captions given, over ARows rows whose
  // values come from AValue(row, column).
  void Fill(std::initializer_list<const char*> ACaptions, int ARows,
            std::function<AnsiString(int, int)> AValue) {
    // Columns are appended to those the view already has. The value type is set before records are
    // filled, so that the strings are stored in columns that already hold text.
    for (const char* caption : ACaptions) {
      TkxGridColumn* column = view->CreateColumn();
      column->SetCaption(caption);
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    }
    // The records must exist before SetValue can address them by row.
    dc->SetRecordCount(ARows);
    // The inner loop runs over the view's whole column count, not over ACaptions, so AValue is
    // also asked for columns that existed before the call. The column index serves directly as the
    // data controller's item index, which holds because both lists keep the same order.
    for (int r = 0; r < ARows; ++r)
      for (int c = 0; c < view->GetColumnCount(); ++c) dc->SetValue(r, c, AValue(r, c));
  }

  TkxGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
  TkxGridLevel* level = nullptr;
  TkxGridDataController* dc = nullptr;
};

// Pins the values a view has before anyone touches it. The asserts read through the option
// objects, so a changed default shows up here before it alters the behaviour that other tests
// build on.
TEST_F(GridTableViewTest, ANewViewHasItsDefaults) {
  TkxGridTableOptionsView* o = view->GetOptionsView();
  EXPECT_TRUE(o->GroupByBox());
  EXPECT_TRUE(o->Header());
  EXPECT_FALSE(o->Footer());
  EXPECT_FALSE(o->Indicator());
  EXPECT_EQ(o->IndicatorWidth(), 12);
  EXPECT_EQ(o->NewItemRowSeparatorWidth(), 6);
  EXPECT_EQ(o->NewItemRowInfoText(), "Click here to add a new row");
  // The default text is readable yet does not count as stored; the flag is what separates an
  // untouched text from one that was set.
  EXPECT_FALSE(o->IsNewItemRowInfoTextStored());
  EXPECT_EQ(o->GroupFooters(), gfInvisible);
  EXPECT_EQ(o->GridLines(), glBoth);
  for (TColor color : {o->GridLineColor(), o->NewItemRowSeparatorColor(), o->RowSeparatorColor()})
    EXPECT_EQ(color, clDefault);
  EXPECT_EQ(o->NavigatorOffset(), 50);
  EXPECT_EQ(o->ShowEditButtons(), gsebNever);
  EXPECT_EQ(view->GetFiltering()->Visible(), fvNonEmpty);
  EXPECT_EQ(view->GetFiltering()->MaxDropDownCount(), 15);
  EXPECT_TRUE(view->GetOptionsBehavior()->ImmediateEditor());
  EXPECT_TRUE(view->GetOptionsBehavior()->ExpandMasterRowOnDblClick());
  EXPECT_EQ(view->GetOptionsBehavior()->DragFocusing(), dfNone);
  EXPECT_TRUE(view->GetOptionsCustomize()->ColumnHidingOnGrouping());
  EXPECT_FALSE(view->GetOptionsCustomize()->ColumnHiding());
  EXPECT_TRUE(view->OptionsData()->Editing());
  EXPECT_FALSE(view->OptionsData()->Appending());
  EXPECT_TRUE(view->GetOptionsSelection()->CellSelect());
  EXPECT_TRUE(view->GetOptionsSelection()->InvertSelect());
  EXPECT_FALSE(view->Preview()->Visible());
  EXPECT_EQ(view->Preview()->MaxLineCount(), 3);
  // Every handler is the table view's own.
  EXPECT_NE(view->GetController(), nullptr);
  EXPECT_NE(view->GetViewData(), nullptr);
  EXPECT_NE(view->GetStyles(), nullptr);
  EXPECT_NE(view->GetBackgroundBitmaps(), nullptr);
  EXPECT_NE(dc, nullptr);
  // Changing the info text makes it stored.
  o->SetNewItemRowInfoText("Add");
  EXPECT_TRUE(o->IsNewItemRowInfoTextStored());
}

// Each case writes a value through the setter and reads it back through the getter, so the limit
// is checked where callers meet it. Most cases test a lower limit of 0, for example IndicatorWidth
// -5 reads back as 0. The new-item row separator stops at 2 instead, so 0 becomes 2, while the
// last case shows that 9 passes unchanged.
TEST_F(GridTableViewTest, OutOfRangeValuesAreClamped) {
  TkxGridTableOptionsView* o = view->GetOptionsView();
  struct Case {
    const char* name;
    std::function<void(int)> set;
    std::function<int()> get;
    // The number handed to the setter; it lies below the limit except in the last case.
    int value;
    // The number the getter must give back after limiting.
    int stored;
  } cases[] = {
      {"NewItemRowSeparatorWidth", [o](int v) { o->SetNewItemRowSeparatorWidth(v); },
       [o] { return o->NewItemRowSeparatorWidth(); }, 0, 2},
      {"IndicatorWidth", [o](int v) { o->SetIndicatorWidth(v); },
       [o] { return o->IndicatorWidth(); }, -5, 0},
      {"HeaderHeight", [o](int v) { o->SetHeaderHeight(v); }, [o] { return o->HeaderHeight(); }, -5,
       0},
      {"RowSeparatorWidth", [o](int v) { o->SetRowSeparatorWidth(v); },
       [o] { return o->RowSeparatorWidth(); }, -5, 0},
      {"DataRowHeight", [o](int v) { o->SetDataRowHeight(v); }, [o] { return o->DataRowHeight(); },
       -5, 0},
      {"GroupRowHeight", [o](int v) { o->SetGroupRowHeight(v); },
       [o] { return o->GroupRowHeight(); }, -5, 0},
      {"NavigatorOffset", [o](int v) { o->SetNavigatorOffset(v); },
       [o] { return o->NavigatorOffset(); }, -1, 0},
      {"CellTextMaxLineCount", [o](int v) { o->SetCellTextMaxLineCount(v); },
       [o] { return o->CellTextMaxLineCount(); }, -1, 0},
      {"MaxDropDownCount", [this](int v) { view->GetFiltering()->SetMaxDropDownCount(v); },
       [this] { return view->GetFiltering()->MaxDropDownCount(); }, -1, 0},
      {"DropDownWidth", [this](int v) { view->GetFiltering()->SetDropDownWidth(v); },
       [this] { return view->GetFiltering()->DropDownWidth(); }, -7, 0},
      {"BestFitMaxRecordCount",
       [this](int v) { view->GetOptionsBehavior()->SetBestFitMaxRecordCount(v); },
       [this] { return view->GetOptionsBehavior()->BestFitMaxRecordCount(); }, -3, 0},
      {"Preview.LeftIndent", [this](int v) { view->Preview()->SetLeftIndent(v); },
       [this] { return view->Preview()->LeftIndent(); }, -3, 0},
      {"Preview.MaxLineCount", [this](int v) { view->Preview()->SetMaxLineCount(v); },
       [this] { return view->Preview()->MaxLineCount(); }, -3, 0},
      {"NewItemRowSeparatorWidth kept", [o](int v) { o->SetNewItemRowSeparatorWidth(v); },
       [o] { return o->NewItemRowSeparatorWidth(); }, 9, 9},
  };
  // The cases share one view and nothing is reset between them, so the separator width still holds
  // 2 from the first case when the last one sets it to 9.
  for (const Case& c : cases) {
    c.set(c.value);
    EXPECT_EQ(c.get(), c.stored) << c.name;
  }
}

// The number shown is the smaller of the value count and the maximum: 40 values with a maximum of
// 15 show 15, and 14 values show 14. A maximum of 0 means no limit, so 40 values show all 40.
TEST_F(GridTableViewTest, TheDropDownShowsAtMostMaxDropDownCountValues) {
  TkxGridTableFiltering* f = view->GetFiltering();
  struct Case {
    int max, count, shown;
  } cases[] = {{15, 40, 15}, {15, 15, 15}, {15, 14, 14}, {0, 40, 40}};
  for (const Case& c : cases) {
    f->SetMaxDropDownCount(c.max);
    EXPECT_EQ(f->GetMaxDropDownCount(c.count), c.shown) << c.max << " " << c.count;
  }
}

// Follows the id counter through creates and frees. Three columns take 0, 1 and 2, so the next id
// is 3, and the two frees below differ in whether the freed id was the highest one given out.
TEST_F(GridTableViewTest, ItemIdsAreNotReusedExceptForTheLastOne) {
  TkxGridColumn* a = view->CreateColumn();
  TkxGridColumn* b = view->CreateColumn();
  TkxGridColumn* c = view->CreateColumn();
  EXPECT_EQ(a->ID(), 0);
  EXPECT_EQ(b->ID(), 1);
  EXPECT_EQ(c->ID(), 2);
  // Id 2 was the last one given out, so freeing its column moves the counter back from 3 to 2 and
  // the next column gets 2 again.
  c->Free();
  TkxGridColumn* d = view->CreateColumn();
  EXPECT_EQ(d->ID(), 2);
  // Id 1 lies below the last id, so the counter stays at 3 and the gap remains. Reusing 1 would
  // let a reference to the old column find a new one.
  b->Free();
  TkxGridColumn* e = view->CreateColumn();
  EXPECT_EQ(e->ID(), 3);
  EXPECT_EQ(view->FindItemByID(3), e);
  // The freed id finds nothing, although the view again has three columns, with ids 0, 2 and 3.
  EXPECT_EQ(view->FindItemByID(1), nullptr);
  EXPECT_EQ(view->GetColumnCount(), 3);
  EXPECT_EQ(view->GetVisibleColumnCount(), 3);
  EXPECT_EQ(dc->GetItemCount(), 3);
}

// Moves column B around and checks that the view's column list, the visible list and the data
// controller agree after each move. If the data did not follow, the column would show another
// column's values.
TEST_F(GridTableViewTest, ChangeItemIndexLimitsTheIndexAndTheDataFollows) {
  // A value is the letter of its original column followed by the row number, so "b1" names column
  // B and row 1 wherever the column stands later.
  Fill({"A", "B", "C", "D", "E"}, 2,
       [](int r, int c) { return AnsiString(1, static_cast<char>('a' + c)) + std::to_string(r); });
  TkxGridColumn* b = view->GetColumn(1);
  struct Case {
    int to, at;
  } cases[] = {{100, 4}, {-3, 0}, {2, 2}};
  // The moves build on each other: B goes from index 1 to 4, then to 0, then to 2. With five
  // columns, 100 is limited to the last index, 4, and -3 to the first, 0.
  for (const Case& c : cases) {
    view->ChangeItemIndex(b, c.to);
    EXPECT_EQ(b->Index(), c.at) << c.to;
    EXPECT_EQ(view->GetColumn(c.at), b);
    EXPECT_EQ(view->GetVisibleColumn(c.at), b);
    // The data controller reads the column's values at its new index.
    EXPECT_EQ(VarToStr(dc->GetValue(1, c.at)), "b1") << c.to;
    EXPECT_EQ(dc->GetItemDisplayName(c.at), "B");
  }
  // An item's own index writer goes through the view.
  b->SetIndex(0);
  EXPECT_EQ(view->GetColumn(0), b);
}

// Hiding removes a column from the visible list but not from the full one, so GetColumn(1) still
// returns it while GetVisibleColumn(1) becomes the column after it.
TEST_F(GridTableViewTest, HidingAnItemTakesItFromTheVisibleListAndTheFocus) {
  Fill({"A", "B", "C"}, 3, [](int, int) { return AnsiString("x"); });
  TkxGridTableController* c = view->GetController();
  c->SetFocusedColumn(view->GetColumn(1));
  // Stops the test if the focus was not taken, since the later check that it moved away would
  // otherwise prove nothing.
  ASSERT_EQ(c->GetFocusedColumn(), view->GetColumn(1));
  view->GetColumn(1)->SetVisible(false);
  EXPECT_EQ(view->GetVisibleColumnCount(), 2);
  EXPECT_EQ(view->GetVisibleColumn(1), view->GetColumn(2));
  EXPECT_EQ(view->GetColumn(1)->VisibleIndex(), -1);
  // Checks just that the hidden column lost the focus; which column receives it is left open.
  EXPECT_NE(c->GetFocusedColumn(), view->GetColumn(1));
  // The column kept its index while hidden, so showing it puts it back between its two neighbours
  // and not at the end.
  view->GetColumn(1)->SetVisible(true);
  EXPECT_EQ(view->GetVisibleColumn(1), view->GetColumn(1));
  EXPECT_TRUE(view->GetColumn(2)->IsRight());
  EXPECT_TRUE(view->GetColumn(0)->IsLeft());
}

// Checks that the row objects are made to fit the grouping: plain data rows without grouping, and
// with two grouping columns group rows at levels 0 and 1 and data rows at level 2.
TEST_F(GridTableViewTest, RowClassesFollowTheGroupingDepth) {
  // Two names times two groups over four records gives one record for each pair: rows 0 and 1 are
  // Smith with g2 and g1, rows 2 and 3 are Jones with g2 and g1.
  Fill({"Name", "Group", "Login"}, 4, [](int r, int c) {
    return c == 0 ? AnsiString(r < 2 ? "Smith" : "Jones") : AnsiString(r % 2 ? "g1" : "g2");
  });
  TkxGridViewData* data = view->GetViewData();
  EXPECT_TRUE(dynamic_cast<TkxGridDataRow*>(data->GetRow(0)));
  // The view has no detail level here, so its rows must not be the master kind.
  EXPECT_FALSE(dynamic_cast<TkxGridMasterDataRow*>(data->GetRow(0)));
  view->GetColumn(0)->SetGroupIndex(0);
  view->GetColumn(1)->SetGroupIndex(1);
  ASSERT_EQ(view->GetGroupedColumnCount(), 2);
  EXPECT_EQ(view->GetGroupedColumn(1), view->GetColumn(1));
  // Everything collapsed: only the two top group rows.
  ASSERT_EQ(data->GetRowCount(), 2);
  // Opens nested groups too, so the loop below meets both group levels as well as the data rows.
  // Without it the loop would see the two top rows and never reach a data row.
  data->Expand(true);
  for (int i = 0; i < data->GetRowCount(); ++i) {
    TkxCustomGridRecord* row = data->GetRow(i);
    // Two columns are grouped, so levels 0 and 1 are group rows and level 2 holds the records.
    bool group = row->Level() < 2;
    EXPECT_EQ(dynamic_cast<TkxGridGroupRow*>(row) != nullptr, group) << i;
    EXPECT_EQ(row->GetIsData(), !group) << i;
    EXPECT_EQ(row->GetHasCells(), !group) << i;
    EXPECT_EQ(row->GetIsParent(), group) << i;
  }
}

// All three records share one name, so grouping by it makes a single group row at index 0. Its
// text is built from the column caption and the group value, with a colon between spaces.
TEST_F(GridTableViewTest, AGroupRowReadsCaptionColonValue) {
  Fill({"Name", "Login"}, 3,
       [](int r, int c) { return c == 0 ? AnsiString("Smith") : AnsiString("l") + char('0' + r); });
  view->GetColumn(0)->SetGroupIndex(0);
  auto* row = dynamic_cast<TkxGridGroupRow*>(view->GetViewData()->GetRow(0));
  ASSERT_NE(row, nullptr);
  AnsiString caption;
  row->GetDisplayCaption(caption);
  EXPECT_EQ(caption, "Name : Smith");
}

// The key is sent straight to a row, not through the controller, so this checks the row's own key
// handling. The opened group must open its subgroups in the same stroke, otherwise the count would
// stop at four rows.
TEST_F(GridTableViewTest, NumpadMultiplyExpandsAGroupWithItsNestedGroups) {
  Fill({"Name", "Group", "Login"}, 4, [](int r, int c) {
    return c == 0 ? AnsiString(r < 2 ? "Smith" : "Jones")
                  : AnsiString(c == 1 ? (r % 2 ? "g1" : "g2") : "x");
  });
  view->GetColumn(0)->SetGroupIndex(0);
  view->GetColumn(1)->SetGroupIndex(1);
  TkxGridViewData* data = view->GetViewData();
  ASSERT_EQ(data->GetRowCount(), 2);
  WORD key = VK_MULTIPLY;
  data->GetRow(0)->KeyDown(key, {});
  // KeyDown takes the key by reference and sets it to 0 once it has handled it.
  EXPECT_EQ(key, 0);
  // The first group opened with both its subgroups: 1 + 2 + 2 data rows, and Jones.
  EXPECT_EQ(data->GetRowCount(), 6);
  // On a data row the key does nothing.
  int count = data->GetRowCount();
  key = VK_MULTIPLY;
  // With the first group open, row 0 is the group, row 1 its first subgroup and row 2 the first
  // data record.
  data->GetRow(2)->KeyDown(key, {});
  EXPECT_EQ(data->GetRowCount(), count);
}

// The new-item row is kept apart from the ordinary rows: it is reached through GetNewItemRow and
// is not counted in GetRowCount, so record rows keep indexes 0 to 2 when it appears.
TEST_F(GridTableViewTest, TheNewItemRowComesWithTheOptionAndAddsNoDataRow) {
  Fill({"A"}, 3, [](int r, int) { return AnsiString("v") + char('0' + r); });
  TkxGridViewData* data = view->GetViewData();
  EXPECT_EQ(data->GetNewItemRow(), nullptr);
  view->GetOptionsView()->SetNewItemRow(true);
  ASSERT_NE(data->GetNewItemRow(), nullptr);
  EXPECT_TRUE(dynamic_cast<TkxGridNewItemRow*>(data->GetNewItemRow()));
  EXPECT_EQ(data->GetRowCount(), 3);
  EXPECT_TRUE(dc->UseNewItemRowForEditing());
  // Appending is the new-item row's work while it shows.
  EXPECT_FALSE(view->GetController()->CanAppend());
  view->GetOptionsView()->SetNewItemRow(false);
  // The row object goes away with the option, so a pointer taken while the option was on must not
  // be kept across this change.
  EXPECT_EQ(data->GetNewItemRow(), nullptr);
}

// A column chosen for the preview is shown there instead of as a cell, so the view hides it for as
// long as it has that role and gives it back afterwards.
TEST_F(GridTableViewTest, ThePreviewColumnLeavesTheVisibleColumns) {
  Fill({"A", "B", "C"}, 1, [](int, int) { return AnsiString("x"); });
  TkxGridColumn* b = view->GetColumn(1);
  view->Preview()->SetColumn(b);
  EXPECT_EQ(view->Preview()->Column(), b);
  EXPECT_FALSE(b->Visible());
  EXPECT_TRUE(b->Hidden());
  // The hiding comes from the preview role, not from the column's own setting, so it must not be
  // written out with the column. If it were, the column could stay hidden after loading even
  // without the role.
  EXPECT_FALSE(b->IsHiddenStored());
  EXPECT_EQ(view->GetVisibleColumnCount(), 2);
  // Being active takes both a column and the Visible switch; here the column is set but the switch
  // is still off.
  EXPECT_FALSE(view->Preview()->Active());
  view->Preview()->SetVisible(true);
  EXPECT_TRUE(view->Preview()->Active());
  // Clearing the column ends the role, and the column returns to the visible list.
  view->Preview()->SetColumn(nullptr);
  EXPECT_TRUE(b->Visible());
  EXPECT_FALSE(b->Hidden());
  EXPECT_EQ(view->GetVisibleColumnCount(), 3);
  // A column of another view is refused.
  TkxGridTableView* other = MakeTableView("TableView2");
  TkxGridColumn* foreign = other->CreateColumn();
  // The preview has no column at this point, so a refused column leaves it null.
  view->Preview()->SetColumn(foreign);
  EXPECT_EQ(view->Preview()->Column(), nullptr);
  // Freeing the preview column clears it.
  view->Preview()->SetColumn(b);
  // The preview holds a pointer to the column, so freeing the column has to reset it, or the view
  // would go on using a freed object.
  b->Free();
  EXPECT_EQ(view->Preview()->Column(), nullptr);
  other->Free();
}

// Checks the names under which a view and a column store their settings, and how group footers
// survive being stored. The names are part of the saved format, so renaming one would orphan the
// values in layouts that already exist.
TEST_F(GridTableViewTest, StoredLayoutNamesAndGroupFooters) {
  TStringList* names = Create<TStringList>();
  view->GetStoredProperties(names);
  // Stops here if the list is too short, because the next lines read indexes 0 to 3.
  ASSERT_GE(names->Count(), 4);
  EXPECT_EQ(names->Strings(0), "Footer");
  EXPECT_EQ(names->Strings(1), "GroupByBox");
  EXPECT_EQ(names->Strings(2), "GroupFooters");
  EXPECT_EQ(names->Strings(3), "NewItemRow");
  // Three footer modes are stored as one boolean, so one of them does not survive. Only
  // gfVisibleWhenExpanded gives true and comes back as itself; gfAlwaysVisible gives false and is
  // therefore restored as gfInvisible.
  struct Case {
    TkxGridGroupFootersMode mode;
    bool stored;
    TkxGridGroupFootersMode restored;
  } cases[] = {{gfVisibleWhenExpanded, true, gfVisibleWhenExpanded},
               {gfAlwaysVisible, false, gfInvisible},
               {gfInvisible, false, gfInvisible}};
  for (const Case& c : cases) {
    view->GetOptionsView()->SetGroupFooters(c.mode);
    Variant value;
    view->GetStoredPropertyValue("GroupFooters", value);
    EXPECT_EQ(value.AsBoolean(), c.stored) << c.mode;
    // Writes back the very value just read, which makes each case a full store and restore trip.
    view->SetStoredPropertyValue("GroupFooters", value);
    EXPECT_EQ(view->GetOptionsView()->GroupFooters(), c.restored) << c.mode;
  }
  view->SetStoredPropertyValue("Footer", Variant(true));
  EXPECT_TRUE(view->GetOptionsView()->Footer());
  // A column adds its group index and width after the item's names.
  TkxGridColumn* column = view->CreateColumn();
  // The list still holds the view's names, and the count of 7 below is meant for the column's
  // names alone.
  names->Clear();
  column->GetStoredProperties(names);
  ASSERT_EQ(names->Count(), 7);
  EXPECT_EQ(names->Strings(5), "GroupIndex");
  EXPECT_EQ(names->Strings(6), "Width");
  column->SetStoredPropertyValue("Width", Variant(120));
  EXPECT_EQ(column->Width(), 120);
  names->Free();
}

// Filtering and sizing are each governed by a switch on the view and one on the column. Turning
// off the view's switch must change the combined answer without writing to the column's option, so
// that turning it on again brings back what the column had.
TEST_F(GridTableViewTest, ColumnFilteringOfTheViewLeavesTheColumnOptionAlone) {
  Fill({"A"}, 1, [](int, int) { return AnsiString("x"); });
  TkxGridColumn* a = view->GetColumn(0);
  // Taken before the view's switch goes off, so the comparison below shows that the answer for
  // CanFilter(false) has not moved.
  bool own = a->CanFilter();
  view->GetOptionsCustomize()->SetColumnFiltering(false);
  EXPECT_FALSE(a->CanFilter(true));
  EXPECT_EQ(a->CanFilter(false), own);
  EXPECT_TRUE(a->GetOptions()->Filtering());
  // Horizontal sizing needs both the view's and the column's switch.
  EXPECT_TRUE(a->CanHorzSize());
  a->GetOptions()->SetHorzSizing(false);
  EXPECT_FALSE(a->CanHorzSize());
  // A column that may not be sized counts as having a fixed width.
  EXPECT_TRUE(a->HasFixedWidth());
}

// The new-item row sits above the first record in keyboard order: Up from record 0 enters it, Page
// Up has nowhere further to go, and Down returns to record 0.
TEST_F(GridTableViewTest, TheNewItemRowAndTheArrowKeys) {
  Fill({"A"}, 5, [](int r, int) { return AnsiString("v") + char('0' + r); });
  view->GetOptionsView()->SetNewItemRow(true);
  TkxGridTableController* c = view->GetController();
  TkxGridViewData* data = view->GetViewData();
  c->SetFocusedRecord(data->GetRow(0));
  WORD key = VK_UP;
  c->KeyDown(key, {});
  EXPECT_EQ(c->GetFocusedRow(), data->GetNewItemRow());
  // The row stands for a record that does not exist yet, so there is nothing to delete.
  EXPECT_FALSE(c->CanDelete(false));
  // KeyDown may clear the variable it is given, so it is set anew before each call.
  key = VK_PRIOR;
  c->KeyDown(key, {});
  EXPECT_EQ(c->GetFocusedRow(), data->GetNewItemRow());
  key = VK_DOWN;
  c->KeyDown(key, {});
  EXPECT_EQ(c->GetFocusedRow(), data->GetRow(0));
}

// Plays a chain of key presses and checks the focused record, the focused column and the
// horizontal scroll position after each one.
TEST_F(GridTableViewTest, ArrowHomeAndEndKeysMoveTheFocus) {
  Fill({"A", "B", "C"}, 4, [](int r, int) { return AnsiString("v") + char('0' + r); });
  // The last column is wider than the 200 pixels of the view, so the table
  // scrolls horizontally; a focused column scrolls into view (its header
  // cell starts at 127: neighbouring header cells share an edge).
  for (int i = 0; i < 3; ++i) view->GetColumn(i)->SetWidth(i == 2 ? 300 : 64);
  grid->SetBounds(0, 0, 200, 200);
  // The layout is calculated by hand for a 200 by 200 area, because the scroll positions below
  // depend on cell bounds that must exist before the first key arrives.
  static_cast<TkxGridTableViewInfo*>(view->ViewInfo())->MainCalculate(TRect(0, 0, 200, 200));
  TkxGridTableController* c = view->GetController();
  TkxGridViewData* data = view->GetViewData();
  c->SetFocusedRecord(data->GetRow(1));
  c->SetFocusedColumn(view->GetColumn(1));
  // A step starts from the state the one before it left, so the order of the table matters. The
  // start is record 1, column 1. Right moves to column 2 and scrolls to 127; Right again has no
  // further column, so it scrolls 10 more, to 137; Home goes back to column 0 and to 0.
  struct Step {
    WORD key;
    TShiftState shift;
    int row;     // the focused row afterwards
    int column;  // the focused column afterwards
    int leftPos;
  } steps[] = {
      {VK_DOWN, {}, 2, 1, 0},       {VK_UP, {}, 1, 1, 0},
      {VK_RIGHT, {}, 1, 2, 127},    {VK_RIGHT, {}, 1, 2, 137},  // past the last cell: scrolls
      {VK_HOME, {}, 1, 0, 0},       {VK_LEFT, {}, 1, 0, 0},     // nothing left of the first
      {VK_END, {ssCtrl}, 3, 0, 0},  {VK_DOWN, {}, 3, 0, 0},     // nothing below the last
      {VK_HOME, {ssCtrl}, 0, 0, 0}, {VK_END, {}, 0, 2, 127},
  };
  int i = 0;
  for (const Step& step : steps) {
    WORD key = step.key;
    c->KeyDown(key, step.shift);
    // The key counts as handled even when the focus has nowhere to go, as with Left on the first
    // column.
    EXPECT_EQ(key, 0) << i;
    EXPECT_EQ(c->GetFocusedRow(), data->GetRow(step.row)) << i;
    EXPECT_EQ(c->GetFocusedColumn(), view->GetColumn(step.column)) << i;
    EXPECT_EQ(c->LeftPos(), step.leftPos) << i;
    ++i;
  }
  // Without cell selection Home and End move between records.
  view->GetOptionsSelection()->SetCellSelect(false);
  // The last step left the focus on record 0, so reaching record 3 shows that End now moves
  // between records and not between columns.
  WORD key = VK_END;
  c->KeyDown(key, {});
  EXPECT_EQ(c->GetFocusedRow(), data->GetRow(3));
  EXPECT_TRUE(c->IsKeyForController(VK_HOME));
}

// Two of three records are selected and the focused cell lies in one of them. With inverted
// selection that cell is drawn unselected so that it stands out: for record 1 with column 1
// focused the answers are true, false, true.
TEST_F(GridTableViewTest, WhichCellsOfASelectedRecordDrawSelected) {
  Fill({"A", "B", "C"}, 3, [](int, int) { return AnsiString("x"); });
  TkxGridTableController* c = view->GetController();
  TkxGridViewData* data = view->GetViewData();
  // Multi-select has to be on before two records can be selected side by side.
  dc->SetMultiSelect(true);
  c->SetFocusedRecord(data->GetRow(1));
  c->SetFocusedColumn(view->GetColumn(1));
  dc->ChangeRowSelection(1, true);
  dc->ChangeRowSelection(2, true);
  TkxGridTableOptionsSelection* o = view->GetOptionsSelection();
  struct Case {
    bool invert, multi;
    int row;
    bool selected[3];
  } cases[] = {
      {true, true, 1, {true, false, true}},    // inverted: all but the focused cell
      {true, true, 2, {true, true, true}},     // another selected record: every cell
      {true, true, 0, {false, false, false}},  // an unselected record: none
      {false, true, 1, {true, true, true}},    // not inverted, multi-select: every cell
  };
  for (const Case& k : cases) {
    o->SetInvertSelect(k.invert);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(view->DrawDataCellSelected(data->GetRow(k.row), view->GetColumn(i), nullptr, false),
                k.selected[i])
          << k.invert << " row " << k.row << " cell " << i;
  }
  // Hidden selection of an unfocused control draws nothing selected.
  o->SetHideSelection(true);
  // Record 2 is still selected here; what keeps its cell from drawing so is the hidden selection
  // together with a grid that lacks the focus.
  EXPECT_FALSE(view->DrawDataCellSelected(data->GetRow(2), view->GetColumn(0), nullptr, false));
}

// A style can live in another module than the grid. The view has to report the owner of such a
// style, found through its columns, so that whoever asks for the linked components learns of that
// module.
TEST_F(GridTableViewTest, LinkedComponentsIncludeTheOwnersOfTheColumnsStyles) {
  TkxGridColumn* column = view->CreateColumn();
  // Has no owner of its own, so the test frees it, and it owns the style created next.
  TComponent* module = Create<TComponent>(nullptr);
  TkxStyle* style = Create<TkxStyle>(module);
  column->Styles()->SetContent(style);
  TList* list = Create<TList>();
  view->CollectLinkedComponents(list);
  EXPECT_NE(list->IndexOf(module), -1);
  // The column lets go of the style first, because freeing the module also frees the style it
  // owns.
  column->Styles()->SetContent(nullptr);
  list->Free();
  module->Free();
}

// A view becomes a master when its level has a child level; its records then need rows that can
// hold details.
TEST_F(GridTableViewTest, AMasterViewMakesMasterRows) {
  Fill({"A"}, 2, [](int r, int) { return AnsiString("v") + char('0' + r); });
  TkxGridTableView* detail = MakeTableView("DetailView");
  AddLevel(level, "DetailLevel", detail);
  ASSERT_TRUE(view->IsMaster());
  dc->SetRecordCount(2);  // the rows are made anew as master rows
  auto* row = dynamic_cast<TkxGridMasterDataRow*>(view->GetViewData()->GetRow(0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->DetailGridViewCount(), 1);
  // The detail view has no records, so the expand button below depends on the option alone, which
  // starts switched on.
  EXPECT_FALSE(row->HasChildren());
  // Without detail records the expand button shows only with the option.
  EXPECT_TRUE(row->GetExpandable());
  view->GetOptionsView()->SetExpandButtonsForEmptyDetails(false);
  EXPECT_FALSE(row->GetExpandable());
  view->GetOptionsView()->SetExpandButtonsForEmptyDetails(true);
  EXPECT_TRUE(row->ExpandsOnDblClick());
  view->GetOptionsBehavior()->SetExpandMasterRowOnDblClick(false);
  EXPECT_FALSE(row->ExpandsOnDblClick());
  // The child level added above is the sole detail, so index 0 and the level's first item name the
  // same thing.
  EXPECT_EQ(row->ActiveDetailIndex(), 0);
  EXPECT_EQ(row->ActiveDetailLevel(), level->Items(0));
}

// Assign must make the copy equal in ids as well as in looks. The source is prepared with a gap in
// its ids, so a copy that simply numbered its new columns from 0 would be caught.
TEST_F(GridTableViewTest, AssigningAViewCopiesItsColumnsOptionsAndPreview) {
  Fill({"A", "B", "C"}, 1, [](int, int) { return AnsiString("x"); });
  view->GetColumn(0)->Free();  // ids 1 and 2 stay, the next id is 3
  // Takes id 3, so the source columns carry ids 1, 2 and 3 at indexes 0, 1 and 2.
  view->CreateColumn()->SetCaption("D");
  view->GetOptionsView()->SetFooter(true);
  view->GetOptionsView()->SetIndicatorWidth(30);
  view->GetOptionsCustomize()->SetColumnHiding(true);
  view->GetFiltering()->SetMaxDropDownCount(4);
  view->Preview()->SetColumn(view->GetColumn(1));
  TkxGridTableView* copy = MakeTableView("TableView2");
  copy->Assign(view);
  ASSERT_EQ(copy->GetColumnCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->GetColumn(i)->ID(), view->GetColumn(i)->ID()) << i;
    EXPECT_EQ(copy->GetColumn(i)->Caption(), view->GetColumn(i)->Caption()) << i;
  }
  // The id counter is copied too; otherwise a column added to the copy could get an id that one of
  // the copied columns already has.
  EXPECT_EQ(copy->NextItemID(), view->NextItemID());
  EXPECT_TRUE(copy->GetOptionsView()->Footer());
  EXPECT_EQ(copy->GetOptionsView()->IndicatorWidth(), 30);
  EXPECT_TRUE(copy->GetOptionsCustomize()->ColumnHiding());
  EXPECT_EQ(copy->GetFiltering()->MaxDropDownCount(), 4);
  // The preview column is the copy's own column at the same index.
  EXPECT_EQ(copy->Preview()->Column(), copy->GetColumn(1));
  copy->Free();
}

// Gathers the answers a table view gives when nothing is configured, then checks the order of the
// two header click events.
TEST_F(GridTableViewTest, EventsAndBaseAnswers) {
  // Classes are compared by the address of their class object, so this means the very same class
  // and not a descendant.
  EXPECT_EQ(view->GetItemClass(), &TkxGridColumn::StaticClass());
  EXPECT_EQ(view->GetSummaryItemClass(), &TkxGridTableSummaryItem::StaticClass());
  EXPECT_FALSE(view->HasSummaryFooter());
  EXPECT_EQ(view->GetNavigatorButtonsClass(), &TkxNavigatorControlButtons::StaticClass());
  EXPECT_TRUE(view->IsNavigationActive());
  EXPECT_EQ(view->GetNavigatorNotifier(), view->NavigatorNotifier());
  EXPECT_TRUE(view->CanSelectRecord(0));
  EXPECT_EQ(view->GetDefaultActiveRelationIndex(), -1);
  EXPECT_TRUE(view->IsDataNavigatorSupported());
  // No handlers are assigned at this point, so the events give their default answers: editing is
  // allowed, while a cell click or a custom header drawing counts as not handled.
  EXPECT_TRUE(view->DoEditing(nullptr));
  EXPECT_FALSE(view->DoCellClick(nullptr, mbLeft, {}));
  EXPECT_FALSE(view->DoCustomDrawColumnHeader(nullptr, nullptr));
  EXPECT_EQ(view->GetController()->GetWheelScrollKind(), 2);
  EXPECT_TRUE(view->GetController()->IsScrollBarRangeChecked(sbHorizontal));
  EXPECT_FALSE(view->GetController()->IsScrollBarRangeChecked(sbVertical));
  // A header click tells the column first, then the view.
  TkxGridColumn* column = view->CreateColumn();
  // Both handlers append to one list, so the list records the order of the calls as well as the
  // fact that they came.
  struct TLog : TObject {
    std::vector<std::string> calls;
    void Column(TObject*) { calls.push_back("column"); }
    void View(TkxGridTableView*, TkxGridColumn*) { calls.push_back("view"); }
  };
  TLog* log = Create<TLog>();
  column->OnHeaderClick = TNotifyEvent(log, &TLog::Column);
  view->OnColumnHeaderClick = TkxGridColumnEvent(log, &TLog::View);
  column->DoHeaderClick();
  EXPECT_EQ(log->calls, (std::vector<std::string>{"column", "view"}));
  // The events hold a pointer to the log object, so they are cleared before it is freed.
  column->OnHeaderClick = {};
  view->OnColumnHeaderClick = {};
  log->Free();
}

// The filter builder knows the view through the IkxFilterControl interface alone. The test walks
// that interface by index and expects the same items, in the same order, as the view's own list of
// filterable items.
TEST_F(GridTableViewTest, TheFilterBuilderSeesTheFilterableItems) {
  Fill({"Name", "Url"}, 2, [](int, int) { return AnsiString("x"); });
  IkxFilterControl* filter = view;
  ASSERT_EQ(filter->GetCount(), view->GetFilterableItemCount());
  for (int i = 0; i < filter->GetCount(); ++i) {
    // The field name starts with a marker text, so the comparison below can pass only if
    // GetFieldName really wrote to it.
    AnsiString caption, field = "not empty";
    filter->GetCaption(i, caption);
    filter->GetFieldName(i, field);
    EXPECT_EQ(caption, view->GetFilterableItem(i)->Caption());
    EXPECT_EQ(field, "");
    EXPECT_EQ(filter->GetItemLink(i), view->GetFilterableItem(i));
    EXPECT_EQ(filter->GetValueType(i), &TkxStringValueType::StaticClass());
  }
  EXPECT_EQ(filter->GetCriteria(), dc->Filter());
}

// Registration is program-wide, both in the list of grid views and in the class lookup by name, so
// the test undoes it and checks that the entries are gone.
TEST_F(GridTableViewTest, TheTableViewJoinsTheViewClassesAsTable) {
  InitializeGridTableView();
  TkxRegisteredClasses* views = GridRegisteredViews();
  int index = views->GetIndexByClass(&TkxGridTableView::StaticClass());
  // The index is used to fetch the description, so the test stops if the class was not found.
  ASSERT_NE(index, -1);
  EXPECT_EQ(views->GetDescription(index), "Table");
  EXPECT_NE(GetClass("TkxGridColumn"), nullptr);
  EXPECT_NE(GetClass("TkxGridTableViewStyleSheet"), nullptr);
  EXPECT_NE(GetClass("TkxGridItemDataBinding"), nullptr);
  FinalizeGridTableView();
  EXPECT_EQ(views->GetIndexByClass(&TkxGridTableView::StaticClass()), -1);
  EXPECT_EQ(GetClass("TkxGridColumn"), nullptr);
}

// A click is played as a pressed column followed by a mouse release. The sort state carries over
// from step to step, and the modifier key decides what happens to the sorting of the other column.
TEST_F(GridTableViewTest, HeaderClicksSortByTheColumn) {
  Fill({"A", "B"}, 3, [](int r, int c) { return AnsiString(1, char('a' + (r + c) % 3)); });
  TkxGridColumn* a = view->GetColumn(0);
  TkxGridColumn* b = view->GetColumn(1);
  for (TkxGridColumn* column : {a, b})
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
  // Stops early if the column cannot be sorted at all, since no step below would then have an
  // effect.
  ASSERT_TRUE(a->CanSort());
  TkxGridTableController* c = view->GetController();
  struct Step {
    TkxGridColumn* column;
    TShiftState shift;
    TkxDataSortOrder a, b;
  } steps[] = {
      {a, {}, soAscending, soNone},               // unsorted: ascending
      {a, {}, soDescending, soNone},              // again: descending
      {b, {ssShift}, soDescending, soAscending},  // Shift adds to the sorting
      {b, {}, soNone, soDescending},              // a plain click sorts by it alone
      {b, {ssCtrl}, soNone, soNone},              // Ctrl removes its sorting
  };
  int i = 0;
  for (const Step& step : steps) {
    // The column is set directly, without a mouse press, so the release needs no real header
    // position and 0, 0 serves for both columns.
    c->SetPressedColumn(step.column);
    c->MouseUp(mbLeft, step.shift, 0, 0);
    EXPECT_EQ(a->SortOrder(), step.a) << i;
    EXPECT_EQ(b->SortOrder(), step.b) << i;
    // The release ends the click; a column still marked as pressed would be sorted again by the
    // next one.
    EXPECT_EQ(c->PressedColumn(), nullptr) << i;
    ++i;
  }
  // Without sorting allowed a click changes nothing.
  view->GetOptionsCustomize()->SetColumnSorting(false);
  c->SetPressedColumn(a);
  c->MouseUp(mbLeft, {}, 0, 0);
  // A was left unsorted by the steps above, so a click that still sorted would show as ascending
  // here.
  EXPECT_EQ(a->SortOrder(), soNone);
}

// Drives the view through the navigator interface by button index. As the checks show, 0 goes to
// the first record, 3 to the next, 5 to the last and 2 to the previous one, while 12 sets a
// bookmark and 13 returns to it.
TEST_F(GridTableViewTest, NavigatorButtonsMoveAndBookmark) {
  Fill({"A"}, 4, [](int r, int) { return AnsiString("v") + char('0' + r); });
  TkxGridTableController* c = view->GetController();
  TkxGridViewData* data = view->GetViewData();
  IkxNavigator* navigator = view;
  navigator->NavigatorDoAction(0);
  EXPECT_EQ(c->GetFocusedRow(), data->GetRow(0));
  navigator->NavigatorDoAction(3);
  EXPECT_EQ(c->GetFocusedRow(), data->GetRow(1));
  // The bookmark is set on record 1. The two moves after it go to records 3 and 2, so the later
  // jump back to record 1 can come from the bookmark alone.
  navigator->NavigatorDoAction(12);
  EXPECT_TRUE(navigator->NavigatorIsBookmarkAvailable());
  navigator->NavigatorDoAction(5);
  EXPECT_EQ(c->GetFocusedRow(), data->GetRow(3));
  navigator->NavigatorDoAction(2);
  EXPECT_EQ(c->GetFocusedRow(), data->GetRow(2));
  navigator->NavigatorDoAction(13);
  EXPECT_EQ(c->GetFocusedRow(), data->GetRow(1));
  navigator->NavigatorClearBookmark();
  EXPECT_FALSE(navigator->NavigatorIsBookmarkAvailable());
  EXPECT_FALSE(navigator->NavigatorIsEditing());
}

// The copied text starts with a line of captions; cells are parted by a tab and each line, the
// last one too, ends with a carriage return and line feed.
TEST_F(GridTableViewTest, CopyingGivesCaptionsThenRowsSeparatedByTabs) {
  Fill({"A", "B"}, 1, [](int, int c) { return AnsiString(c == 0 ? "x" : "y"); });
  view->CopyToClipboard(true);
  EXPECT_EQ(view->ClipboardText(), "A\tB\r\nx\ty\r\n");
  EXPECT_EQ(Clipboard()->AsText(), "A\tB\r\nx\ty\r\n");
  // Only the selected rows without ACopyAll; a hidden column is left out.
  dc->SetRecordCount(3);
  for (int r = 0; r < 3; ++r) dc->SetValue(r, 0, AnsiString("r") + char('0' + r));
  dc->SetMultiSelect(true);
  dc->ChangeRowSelection(2, true);
  view->GetColumn(1)->SetVisible(false);
  view->CopyToClipboard(false);
  // Record 2 alone is selected and column B is hidden, so one caption and one value remain.
  EXPECT_EQ(view->ClipboardText(), "A\r\nr2\r\n");
}

// A record's style depends on its index: with just the even style set, rows 0, 2 and 4 take its
// colour and rows 1 and 3 keep the plain one.
TEST_F(GridTableViewTest, EvenAndOddRecordsTakeTheirContentStyles) {
  Fill({"A"}, 5, [](int, int) { return AnsiString("x"); });
  TkxStyle* even = Create<TkxStyle>(form);
  even->SetColor(static_cast<TColor>(0x00112233));
  TkxGridTableViewStyles* styles = view->GetStyles();
  TkxGridViewData* data = view->GetViewData();
  TkxViewParams plain;
  // The plain colour is read before the even style is assigned, so it is a true baseline for the
  // odd rows.
  styles->GetContentParams(nullptr, nullptr, plain);
  styles->SetValue(TkxGridTableViewStyles::ContentEven, even);
  for (int r = 0; r < 5; ++r) {
    TkxViewParams params;
    styles->GetContentParams(data->GetRow(r), view->GetColumn(0), params);
    EXPECT_EQ(params.Color, r % 2 == 0 ? even->Color() : plain.Color) << r;
  }
  // The event's style wins over the parity style.
  TkxStyle* picked = Create<TkxStyle>(form);
  picked->SetColor(static_cast<TColor>(0x00445566));
  // The handler gives its answer by writing to the style reference it is passed, and it does so
  // for whatever cell it is asked about.
  struct THandler : TObject {
    TkxStyle* style;
    void Get(TkxCustomGridTableView*, TkxCustomGridRecord*, TkxCustomGridTableItem*,
             TkxStyle*& AStyle) {
      AStyle = style;
    }
  };
  THandler* handler = Create<THandler>();
  handler->style = picked;
  styles->OnGetContentStyle = TkxGridGetCellStyleEvent(handler, &THandler::Get);
  TkxViewParams params;
  // Row 0 is even, so both styles apply to it and the result shows which one wins.
  styles->GetContentParams(data->GetRow(0), view->GetColumn(0), params);
  EXPECT_EQ(params.Color, picked->Color());
  // The event must let go of the handler before the handler is freed.
  styles->OnGetContentStyle = {};
  handler->Free();
}

// The filter and summary settings travel through a stored layout.
class GridTableViewStorageTest : public GridTableViewTest {
 protected:
  // The process id in the key keeps test programs running at the same time apart. The key is also
  // deleted up front, because a run that ended early could have left values under the same id.
  void SetUp() override {
    GridTableViewTest::SetUp();
    key = "Software\\KeyloomTests\\GridTableViews-" + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  }
  // The key goes before the base fixture is taken down, and since this runs after a failed assert
  // too, such a test leaves no registry values behind.
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    GridTableViewTest::TearDown();
  }
  std::string key;
};

// Sets filter and summary options away from their starting values, stores them, resets them by
// hand and restores. Because of the reset, each setting found at the end must have come from the
// registry.
TEST_F(GridTableViewStorageTest, FilterAndSummarySettingsComeBack) {
  // The values alternate between v0 and v1 over four records, so a filter on v1 lets two of them
  // through.
  Fill({"Name", "Url"}, 4, [](int r, int) { return AnsiString("v") + char('0' + r % 2); });
  TkxDataFilterCriteria* filter = dc->Filter();
  view->GetColumn(0)->DataBinding()->AddFilterItem(nullptr, foEqual, Variant(AnsiString("v1")),
                                                   "v1", false);
  filter->SetActive(true);
  filter->SetOptions({fcoCaseInsensitive, fcoSoftNull});
  filter->SetPercentWildcard('#');
  filter->SetMaxValueListCount(7);
  dc->Summary()->SetOptions({soSelectedRecords});
  TkxGridViewStorageOptions options{gsoUseFilter, gsoUseSummary};
  view->StoreToRegistry(key, true, options);

  Variant text;
  view->GetStoredPropertyValue("FilterOptions", text);
  // A set of options is stored as readable text: the names in square brackets, parted by commas.
  EXPECT_EQ(VarToStr(text), "[fcoCaseInsensitive,fcoSoftNull]");
  view->GetStoredPropertyValue("Filter", text);
  // The criteria are stored as text too, recognised by this prefix; the rest is not checked here.
  EXPECT_EQ(VarToStr(text).substr(0, 4), "Hex:");

  filter->Clear();
  filter->SetActive(false);
  filter->SetOptions({});
  filter->SetPercentWildcard('%');
  filter->SetMaxValueListCount(0);
  dc->Summary()->SetOptions({});
  view->RestoreFromRegistry(key, false, false, options);
  EXPECT_TRUE(filter->Active());
  EXPECT_EQ(filter->Root()->Count(), 1);
  EXPECT_TRUE(filter->Options().Contains(fcoCaseInsensitive));
  EXPECT_TRUE(filter->Options().Contains(fcoSoftNull));
  // An option that was not stored must stay out, so restoring replaces the set and does not turn
  // on more than was saved.
  EXPECT_FALSE(filter->Options().Contains(fcoSoftCompare));
  EXPECT_EQ(filter->PercentWildcard(), '#');
  EXPECT_EQ(filter->MaxValueListCount(), 7);
  EXPECT_TRUE(dc->Summary()->Options().Contains(soSelectedRecords));
  // Shows that the restored condition is really applied to the records, not just listed in the
  // criteria.
  EXPECT_EQ(dc->GetFilteredRecordCount(), 2);
}

// Summary items, groups and links are objects, not plain values, so the layout lists them as
// children with names and builds them again from those names when it is read.
TEST_F(GridTableViewStorageTest, SummaryObjectsAreStoredAsChildrenAndMadeAgain) {
  Fill({"Name"}, 2, [](int r, int) { return AnsiString("v") + char('0' + r); });
  TkxDataSummary* summary = dc->Summary();
  // The table view's own summary classes, with their column.
  auto* footer = dynamic_cast<TkxGridTableSummaryItem*>(summary->FooterSummaryItems()->Add());
  ASSERT_NE(footer, nullptr);
  footer->SetKind(skSum);
  footer->SetColumn(view->GetColumn(0));
  EXPECT_EQ(footer->Column(), view->GetColumn(0));
  TkxDataSummaryGroup* group = summary->SummaryGroups()->Add();
  static_cast<TkxDataSummaryItem*>(group->SummaryItems()->Add())->SetKind(skCount);
  auto* link = dynamic_cast<TkxGridTableSummaryGroupItemLink*>(group->Links()->Add());
  ASSERT_NE(link, nullptr);
  link->SetColumn(view->GetColumn(0));
  EXPECT_EQ(link->Column(), view->GetColumn(0));
  TkxGridViewStorageOptions options{gsoUseSummary};
  view->StoreToRegistry(key, true, options);
  TStringList* children = Create<TStringList>();
  view->GetStoredChildren(children);
  std::vector<std::string> names;
  for (int i = 0; i < children->Count(); ++i) names.push_back(children->Strings(i));
  // The names were copied into the vector, so the list can go before the comparison.
  children->Free();
  // A child's name carries its position, and a group's children put the group's name in front: the
  // first item of the first group is SummaryGroup0_Item0. That is how the reader finds the group
  // to put it in.
  EXPECT_EQ(names, (std::vector<std::string>{"", "FooterSummaryItem0", "SummaryGroup0",
                                             "SummaryGroup0_Item0", "SummaryGroup0_Link0"}));

  // Both collections are emptied, so the counts of 1 below can come only from objects made during
  // the restore.
  summary->FooterSummaryItems()->Clear();
  summary->SummaryGroups()->Clear();
  view->RestoreFromRegistry(key, true, false, options);
  ASSERT_EQ(summary->FooterSummaryItems()->Count(), 1);
  EXPECT_EQ(static_cast<TkxDataSummaryItem*>(summary->FooterSummaryItems()->Items(0))->Kind(),
            skSum);
  ASSERT_EQ(summary->SummaryGroups()->Count(), 1);
  TkxDataSummaryGroup* restored = summary->SummaryGroups()->Items(0);
  ASSERT_EQ(restored->SummaryItems()->Count(), 1);
  EXPECT_EQ(static_cast<TkxDataSummaryItem*>(restored->SummaryItems()->Items(0))->Kind(), skCount);
  EXPECT_EQ(restored->Links()->Count(), 1);
  // Names that name no summary object make nothing.
  for (const char* name : {"SummaryGroupX_Item0", "SummaryGroup5_Link0", "Other"})
    EXPECT_EQ(view->CreateStoredChild(name, "TkxDataSummaryItem"), nullptr) << name;
}

// Writes single stored values straight into the view and checks how the filter reads them, without
// a registry trip for each.
TEST_F(GridTableViewStorageTest, EdgeValuesOfTheStoredFilter) {
  Fill({"Name"}, 2, [](int r, int) { return AnsiString("v") + char('0' + r); });
  TkxDataFilterCriteria* filter = dc->Filter();
  view->StoreToRegistry(key, true, {gsoUseFilter});  // sets the storage options
  // Gives the filter one condition, so that the last case has something to remove.
  view->GetColumn(0)->DataBinding()->AddFilterItem(nullptr, foEqual, Variant(AnsiString("v1")),
                                                   "v1", false);
  struct Case {
    const char* name;
    const char* value;
    std::function<bool()> check;
  } cases[] = {
      {"FilterPercentWildcard", "", [filter] { return filter->PercentWildcard() == 0; }},
      {"FilterUnderscoreWildcard", "?", [filter] { return filter->UnderscoreWildcard() == '?'; }},
      {"FilterActive", "tRuE", [filter] { return filter->Active(); }},
      {"FilterActive", "FALSE", [filter] { return !filter->Active(); }},
      {"Filter", "Hex:", [filter] { return filter->Root()->Count() == 0; }},
  };
  // The cases run in order on one filter: "tRuE" switches it on whatever the case of the letters,
  // so the following "FALSE" has a state to change. The last one holds the prefix without data and
  // leaves the criteria with no condition.
  for (const Case& c : cases) {
    view->SetStoredPropertyValue(c.name, Variant(AnsiString(c.value)));
    EXPECT_TRUE(c.check()) << c.name << " " << c.value;
  }
}

// A grid with a table view of three columns over ten rows, its records read,
// leaves no memory block, GDI or USER object behind.
class GridTableViewLeakTest : public GridTest {};

// Builds, uses and frees a whole grid twice and compares the resource counts around the second
// round.
TEST_F(GridTableViewLeakTest, NothingIsLeftAfterTheGridGoes) {
  auto round = [this] {
    TkxGrid* grid = MakeGrid();
    form->Show();
    auto* view =
        static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("TableView1");
    TkxGridLevel* level = AddLevel(grid->RootLevel(), "Level1", view);
    for (int i = 0; i < 3; ++i)
      view->CreateColumn()->DataBinding()->SetValueTypeClass(&TkxIntegerValueType::StaticClass());
    auto* dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(10);
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 3; ++c) dc->SetValue(r, c, r * 10 + c);
    TkxGridViewData* data = view->GetViewData();
    for (int r = 0; r < 10; ++r) {
      AnsiString text;
      // A cell holds its row times ten plus its column, so row 3 shows 32 in column 2. Reading the
      // text makes the row objects come into being, so that their release is covered too.
      data->GetRow(r)->GetDisplayText(2, text);
      EXPECT_EQ(text, std::to_string(r * 10 + 2));
    }
    view->GetOptionsView()->SetNewItemRow(true);
    // Painting with the new-item row on brings the drawing resources into the round as well.
    grid->Repaint();
    // The view is freed first, then the level that showed it, then the grid that held both, so
    // each object goes while those it belongs to still exist.
    view->Free();
    level->Free();
    grid->Free();
    form->Hide();
  };
  round();  // what is made once per program (caches, class tables) is made now
  // This is a pseudo handle, so it needs no closing and does not affect the counts.
  HANDLE process = GetCurrentProcess();
  DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  long blocks = LiveAllocations();
  round();
  // The counts must match exactly; even one block or handle kept per round would add up in a
  // program that opens and closes grids.
  EXPECT_EQ(LiveAllocations(), blocks);
  EXPECT_EQ(GetGuiResources(process, GR_GDIOBJECTS), gdi);
  EXPECT_EQ(GetGuiResources(process, GR_USEROBJECTS), user);
}

}  // namespace grid_table_view_tests
