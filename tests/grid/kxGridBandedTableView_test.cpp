// The banded view's model: band rows and the moves of columns between them,
// visible rows and line counts, the order of visible bands and columns,
// hiding a band, the stored layout of bands and positions, and the view's
// registration.
#include "kxGridBandedTableView.h"

#include <gtest/gtest.h>

#include <functional>

#include "ClassRegistry.h"
#include "GridFixture.h"
#include "kxGridCommon.h"
#include "kxValueTypes.h"

namespace grid_banded_view_tests {

// Records the visibility changes the view hears of, by column name.
class TRecordingBandedView : public TkxGridBandedTableView {
  KL_CLASS(TRecordingBandedView, TkxGridBandedTableView)
 public:
  using TkxGridBandedTableView::TkxGridBandedTableView;
  void ItemVisibilityChanged(TkxCustomGridTableItem* AItem, bool AVisible) override {
    changes.push_back(AItem->Name() + (AVisible ? "+" : "-"));
    TkxGridBandedTableView::ItemVisibilityChanged(AItem, AVisible);
  }
  std::vector<std::string> changes;
};

// Three bands "A", "B", "C" and six columns c0..c5, two in each band's row 0,
// over four rows of an in-memory data controller.
class GridBandedViewTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
    view = static_cast<TRecordingBandedView*>(
        TRecordingBandedView::StaticClass().CreateForControl(grid));
    view->SetName("BandedView1");
    AddLevel(grid->RootLevel(), "Level1", view);
    for (const char* caption : {"A", "B", "C"}) view->Bands()->Add()->SetCaption(caption);
    for (int i = 0; i < 6; ++i) {
      TkxGridBandedColumn* column = view->CreateColumn();
      column->SetName("c" + std::to_string(i));
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->Position()->SetBandIndex(i / 2);
    }
    auto* dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 6; ++c) dc->SetValue(r, c, AnsiString("v") + char('0' + r));
    view->changes.clear();
  }

  TkxGridBand* Band(int AIndex) { return view->Bands()->Items(AIndex); }
  TkxGridBandedColumn* Column(int AIndex) { return view->GetColumn(AIndex); }

  // A band's rows as the names of their columns: {"c0 c1", "c2"}.
  static std::vector<std::string> Rows(TkxGridBand* ABand) {
    std::vector<std::string> rows;
    TkxGridBandRows* r = ABand->Rows();
    for (int i = 0; i < r->Count(); ++i) {
      std::string text;
      for (int j = 0; j < r->Items(i)->Count(); ++j)
        text += (j ? " " : "") + r->Items(i)->Items(j)->Name();
      rows.push_back(text);
    }
    return rows;
  }

  std::vector<std::string> VisibleColumns() {
    std::vector<std::string> names;
    for (int i = 0; i < view->GetVisibleColumnCount(); ++i)
      names.push_back(view->GetVisibleColumn(i)->Name());
    return names;
  }

  std::vector<std::string> VisibleBands() {
    std::vector<std::string> names;
    for (int i = 0; i < view->Bands()->VisibleCount(); ++i)
      names.push_back(view->Bands()->VisibleItems(i)->Caption());
    return names;
  }

  TkxGrid* grid = nullptr;
  TRecordingBandedView* view = nullptr;
};

TEST_F(GridBandedViewTest, NewColumnsJoinTheFirstVisibleBandAtTheEndOfRowZero) {
  EXPECT_EQ(Rows(Band(0)), (std::vector<std::string>{"c0 c1"}));
  Band(0)->SetVisible(false);
  TkxGridBandedColumn* added = view->CreateColumn();
  added->SetName("c6");
  EXPECT_EQ(added->Position()->BandIndex(), 1);
  EXPECT_EQ(Rows(Band(1)), (std::vector<std::string>{"c2 c3 c6"}));
  // Leaving the band takes the column out of its row: a column without a band
  // has no row and is never shown.
  added->Position()->SetBandIndex(-1);
  EXPECT_EQ(Rows(Band(1)), (std::vector<std::string>{"c2 c3"}));
  EXPECT_EQ(added->Position()->RowIndex(), -1);
  EXPECT_FALSE(added->Visible());
  // A band index past the bands leaves the column without one.
  added->Position()->SetBandIndex(7);
  EXPECT_EQ(added->Position()->BandIndex(), -1);
}

TEST_F(GridBandedViewTest, MovingColumnsBetweenRows) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> rows;  // band A's rows afterwards
  } cases[] = {
      // Past the last row: exactly one new row, the column at its start.
      {"row past the end", [this] { Column(1)->Position()->SetRowIndex(5); }, {"c0", "c1"}},
      {"row -1 does nothing", [this] { Column(1)->Position()->SetRowIndex(-1); }, {"c0 c1"}},
      // c0 is the only column of row 0: that row goes first, so row 2 is
      // counted without it and means the row that holds c2.
      {"only column into a later row",
       [this] {
         Column(1)->Position()->SetRowIndex(1);
         Column(2)->Position()->SetBandIndex(0);
         Column(2)->Position()->SetRowIndex(2);
         Column(0)->Position()->SetRowIndex(2);
       },
       {"c1", "c2 c0"}},
      {"place inside the row", [this] { Column(0)->Position()->SetColIndex(2); }, {"c1 c0"}},
      {"negative place does nothing",
       [this] { Column(1)->Position()->SetColIndex(-5); },
       {"c0 c1"}},
      {"joining another band's row",
       [this] { Column(3)->Position()->SetBandIndex(0); },
       {"c0 c1 c3"}},
      {"the row's place from another row",
       [this] {
         Column(1)->Position()->SetRowIndex(1);
         view->Bands()->Items(0)->Rows()->MoveColumn(Column(1), 0, 0);
       },
       {"c1 c0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from band A holding c0 and c1 in one row.
    for (int i = 0; i < 6; ++i) Column(i)->Position()->SetBandIndex(-1);
    for (int i = 0; i < 6; ++i) Column(i)->Position()->SetBandIndex(i / 2);
    c.act();
    EXPECT_EQ(Rows(Band(0)), c.rows);
  }
}

TEST_F(GridBandedViewTest, VisibleRowsAndLineCounts) {
  TkxGridBandRows* rows = Band(0)->Rows();
  Column(1)->Position()->SetRowIndex(1);
  Column(1)->Position()->SetLineCount(2);
  ASSERT_EQ(rows->Count(), 2);
  EXPECT_EQ(rows->VisibleCount(), 2);
  EXPECT_EQ(rows->Items(1)->LineOffset(), 1);
  EXPECT_EQ(rows->LineCount(), 3);
  EXPECT_EQ(rows->RowIndexAtLine(2), 1);
  EXPECT_EQ(rows->RowIndexAtLine(3), -1);
  // A row whose only column is hidden is not a visible row; the lines below
  // it move up.
  Column(0)->SetVisible(false);
  EXPECT_EQ(rows->VisibleCount(), 1);
  EXPECT_EQ(rows->Items(1)->LineOffset(), 0);
  EXPECT_EQ(rows->Items(1)->VisibleIndex(), 0);
  EXPECT_TRUE(Column(1)->IsBottom());
  EXPECT_TRUE(Column(1)->IsMostBottom());
  // A row with no columns at all is.
  TkxGridBandRow* empty = rows->Insert(9);
  EXPECT_EQ(empty->Index(), 2);
  EXPECT_EQ(rows->VisibleCount(), 2);
  EXPECT_EQ(empty->LineCount(), 1);
  // Line counts of 0 or less are 1.
  for (int value : {0, -3}) {
    Column(1)->Position()->SetLineCount(value);
    EXPECT_EQ(Column(1)->Position()->LineCount(), 1) << value;
  }
}

TEST_F(GridBandedViewTest, FixedBandsComeFirstAndTheirColumnsLead) {
  Band(0)->SetFixedKind(fkRight);
  Band(2)->SetFixedKind(fkLeft);
  EXPECT_EQ(VisibleBands(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(VisibleColumns(), (std::vector<std::string>{"c4", "c5", "c0", "c1", "c2", "c3"}));
  TkxGridBands* bands = view->Bands();
  struct Range {
    TkxGridBandFixedKind kind;
    int first, last;
  } ranges[] = {{fkLeft, 0, 0}, {fkNone, 1, 1}, {fkRight, 2, 2}};
  for (const Range& r : ranges) {
    EXPECT_EQ(bands->FirstVisibleIndex(r.kind), r.first) << r.kind;
    EXPECT_EQ(bands->LastVisibleIndex(r.kind), r.last) << r.kind;
  }
  EXPECT_TRUE(bands->FixedKinds().Contains(fkLeft));
  EXPECT_TRUE(bands->FixedKinds().Contains(fkRight));
  // B becomes left-fixed too: it comes before C (collection order), and so do
  // its columns.
  Band(1)->SetFixedKind(fkLeft);
  EXPECT_EQ(VisibleBands(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(VisibleColumns(), (std::vector<std::string>{"c2", "c3", "c4", "c5", "c0", "c1"}));
  EXPECT_TRUE(Column(2)->IsMostLeft());
  EXPECT_TRUE(Column(1)->IsMostRight());
  EXPECT_FALSE(Column(2)->CanScroll());
  // Showing a band again puts it back in its place, its columns with it.
  Band(2)->SetVisible(false);
  Band(2)->SetVisible(true);
  EXPECT_EQ(VisibleColumns(), (std::vector<std::string>{"c2", "c3", "c4", "c5", "c0", "c1"}));
}

TEST_F(GridBandedViewTest, HidingABandHidesItsVisibleColumnsOnly) {
  Column(3)->SetVisible(false);
  view->changes.clear();
  Band(1)->SetVisible(false);
  EXPECT_EQ(view->changes, (std::vector<std::string>{"c2-"}));
  EXPECT_EQ(VisibleColumns(), (std::vector<std::string>{"c0", "c1", "c4", "c5"}));
  // The columns keep their own flag, and the stored layout keeps it too.
  Variant stored;
  Column(2)->GetStoredPropertyValue("Visible", stored);
  EXPECT_TRUE(stored.AsBoolean());
  EXPECT_EQ(Band(1)->Rows()->VisibleCount(), 0);
  view->changes.clear();
  Band(1)->SetVisible(true);
  EXPECT_EQ(view->changes, (std::vector<std::string>{"c2+"}));
  EXPECT_TRUE(Column(2)->Visible());
  EXPECT_FALSE(Column(3)->Visible());
  EXPECT_EQ(VisibleColumns(), (std::vector<std::string>{"c0", "c1", "c2", "c4", "c5"}));
}

TEST_F(GridBandedViewTest, FreeingABandFreesItsColumnsFromIt) {
  Band(1)->Free();
  EXPECT_EQ(view->Bands()->Count(), 2);
  for (int i : {2, 3}) {
    EXPECT_EQ(Column(i)->Position()->BandIndex(), -1) << i;
    EXPECT_FALSE(Column(i)->Visible()) << i;
  }
  EXPECT_EQ(Column(4)->Position()->BandIndex(), 1);
  EXPECT_EQ(VisibleBands(), (std::vector<std::string>{"A", "C"}));
}

class GridBandedViewStorageTest : public GridBandedViewTest {
 protected:
  void SetUp() override {
    GridBandedViewTest::SetUp();
    key = "Software\\KeyloomTests\\GridBandedViews-" + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    GridBandedViewTest::TearDown();
  }
  std::string key;
};

TEST_F(GridBandedViewStorageTest, BandsAreStoredFirstUnderTheirIndexes) {
  AnsiString name;
  Band(2)->GetStoredObjectName(name);
  EXPECT_EQ(name, "Band2");
  TStringList* children = Create<TStringList>();
  view->GetStoredChildren(children);
  ASSERT_GE(children->Count(), 1);
  EXPECT_EQ(children->Objects(0), view->Bands());
  children->Free();
  view->Bands()->GetStoredObjectName(name);
  EXPECT_EQ(name, "Bands");
  EXPECT_EQ(view->Bands()->CreateStoredChild("Band3", "TkxGridColumn"), nullptr);
}

TEST_F(GridBandedViewStorageTest, ColumnsArePlacedInBandRowAndPlaceOrderAfterReading) {
  // Stored: row 0 holds c1, row 1 holds c0. c0 is read first; placed in the
  // order read, its move to row 1 would empty row 0 and land it beside c1.
  Column(0)->Position()->SetRowIndex(1);
  view->StoreToRegistry(key, true, {});
  Column(1)->Position()->SetRowIndex(5);
  ASSERT_EQ(Rows(Band(0)), (std::vector<std::string>{"c0", "c1"}));
  view->RestoreFromRegistry(key, false, false, {});
  EXPECT_EQ(Rows(Band(0)), (std::vector<std::string>{"c1", "c0"}));
  // Read by hand: the place of column 1 comes before the one of column 0.
  Column(0)->SetStoredPropertyValue("RowIndex", Variant(0));
  Column(0)->SetStoredPropertyValue("ColIndex", Variant(1));
  Column(1)->SetStoredPropertyValue("RowIndex", Variant(0));
  Column(1)->SetStoredPropertyValue("ColIndex", Variant(0));
  view->AfterRestoreLayout();
  EXPECT_EQ(Rows(Band(0)), (std::vector<std::string>{"c1 c0"}));
}

TEST_F(GridBandedViewStorageTest, ARegistryRoundTripRestoresBandsAndPositions) {
  Band(0)->SetWidth(120);
  Band(1)->SetCaption("Second");
  Band(2)->SetVisible(false);
  Band(1)->SetHidden(true);
  Column(5)->Position()->SetBandIndex(0);
  Column(5)->Position()->SetRowIndex(1);
  Column(5)->Position()->SetLineCount(2);
  Column(3)->Position()->SetColIndex(0);
  auto snapshot = [this] {
    std::vector<std::string> s;
    for (int i = 0; i < view->Bands()->Count(); ++i) {
      TkxGridBand* b = Band(i);
      s.push_back(b->Caption() + "/" + std::to_string(b->Width()) + "/" +
                  (b->Visible() ? "v" : "-") + (b->Hidden() ? "h" : "-"));
      for (const std::string& row : Rows(b)) s.push_back(row);
    }
    for (int i = 0; i < 6; ++i) s.push_back(std::to_string(Column(i)->Position()->LineCount()));
    return s;
  };
  const std::vector<std::string> stored = snapshot();
  view->StoreToRegistry(key, true, {});

  Band(0)->SetWidth(0);
  Band(1)->SetCaption("B");
  Band(2)->SetVisible(true);
  Band(1)->SetHidden(false);
  Column(5)->Position()->SetBandIndex(2);
  Column(5)->Position()->SetLineCount(1);
  Column(2)->Position()->SetColIndex(0);
  ASSERT_NE(snapshot(), stored);
  view->RestoreFromRegistry(key, false, false, {});
  EXPECT_EQ(snapshot(), stored);
  EXPECT_EQ(Band(2)->Caption(), "C");
}

TEST_F(GridBandedViewTest, TheViewIsRegisteredAsBandedTable) {
  TStartupTable units{{kxGridBandedTableViewUnit}};
  units.Initialize();
  TkxRegisteredClasses* views = GridRegisteredViews();
  ASSERT_NE(views, nullptr);
  int index = views->GetIndexByClass(&TkxGridBandedTableView::StaticClass());
  ASSERT_NE(index, -1);
  EXPECT_EQ(views->GetDescription(index), "Banded Table");
  EXPECT_EQ(GetClass("TkxGridBandedColumn"), &TkxGridBandedColumn::StaticClass());
  EXPECT_EQ(GetClass("TkxGridBandedTableViewStyleSheet"),
            &TkxGridBandedTableViewStyleSheet::StaticClass());
  units.Finalize();
  EXPECT_EQ(views->GetIndexByClass(&TkxGridBandedTableView::StaticClass()), -1);
  EXPECT_EQ(GetClass("TkxGridBandedColumn"), nullptr);
}

}  // namespace grid_banded_view_tests
