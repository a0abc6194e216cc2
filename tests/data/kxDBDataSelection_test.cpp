// The bookmark selection of a dataset-bound controller in grid mode.
#include "kxDBDataSelection.h"

#include <string>
#include <vector>

#include "../framework/MemDataSet.h"
#include "DataControllerFixture.h"

using dbtest::TMemDataSet;

namespace {

class TGridProvider : public TkxCustomDataProvider {
  KL_CLASS(TGridProvider, TkxCustomDataProvider)
 public:
  using TkxCustomDataProvider::TkxCustomDataProvider;
  // This answer puts the selection in grid mode, where it keeps bookmarks of dataset records.
  bool IsGridMode() override { return true; }
};

class TGridSelectionController : public TTestDataController, public IkxDBSelectionSource {
  KL_CLASS(TGridSelectionController, TTestDataController)
 public:
  using TTestDataController::TTestDataController;
  TkxCustomDataProviderClass GetDataProviderClass() override {
    return &TGridProvider::StaticClass();
  }
  // The selection reaches the dataset and the link through these two getters; both pointers belong
  // to the fixture and are null until it sets them.
  TDataSet* GetSelectionDataSet() override { return DataSet; }
  TDataLink* GetSelectionDataLink() override { return Link; }
  TDataSet* DataSet = nullptr;
  TDataLink* Link = nullptr;
};

class TScrollCounter : public TObject {
 public:
  void AfterScroll(TDataSet*) { ++Count; }
  int Count = 0;
};

}  // namespace

class DBSelectionTest : public ::testing::Test {
 protected:
  // Opening the dataset leaves it on record 1, and the scroll counter is attached last, so moves
  // made during the setup are not counted.
  DBSelectionTest() {
    ds = Create<TMemDataSet>(nullptr);
    ds->Columns = {{"N", ftInteger}};
    for (int i = 1; i <= 8; ++i) ds->AddRow({i});
    ds->Open();
    source = Create<TDataSource>(nullptr);
    source->SetDataSet(ds);
    link = Create<TDataLink>();
    link->SetDataSource(source);
    // Eight buffer rows take in all eight records, so row r, counted from 0, shows record r + 1.
    link->SetBufferCount(8);
    dc = Create<TGridSelectionController>(nullptr);
    dc->DataSet = ds;
    dc->Link = link;
    selection = Create<TkxDBDataSelection>(dc);
    ds->AfterScroll = TDataSetNotifyEvent(&scrolls, &TScrollCounter::AfterScroll);
  }
  ~DBSelectionTest() override {
    selection->Free();
    dc->Free();
    link->Free();
    source->Free();
    ds->Free();
  }
  // Record i (from 1) has the bookmark of its identity.
  static AnsiString B(int i) { return IntToStr(i); }
  // The bookmarks are returned in their stored order, so a comparison with Marks checks the order
  // as well as the contents.
  std::vector<std::string> List() const {
    std::vector<std::string> r;
    for (int i = 0; i < selection->Bookmarks()->Count(); ++i)
      r.push_back(selection->Bookmarks()->Strings(i));
    return r;
  }

  TMemDataSet* ds;
  TDataSource* source;
  TDataLink* link;
  TGridSelectionController* dc;
  TkxDBDataSelection* selection;
  TScrollCounter scrolls;
};

using Marks = std::vector<std::string>;

TEST_F(DBSelectionTest, RowsAddTheirBookmarksInOrder) {
  ASSERT_TRUE(selection->IsGridMode());
  EXPECT_EQ(B(3), selection->GetRowBookmark(2));
  EXPECT_EQ(0, link->ActiveRecord());
  selection->Add(0, 4, 0, 4);
  int index = -1;
  // Row 1 has bookmark "2", which is not selected yet. The index returned with false is the place
  // where it belongs, here 0, before "5".
  EXPECT_FALSE(selection->FindByRow(1, index));
  EXPECT_EQ(0, index);
  selection->Add(index, 1, 0, 1);
  EXPECT_EQ((Marks{"2", "5"}), List());
  EXPECT_TRUE(selection->IsRowSelected(4));
  EXPECT_FALSE(selection->IsRowSelected(3));
  selection->SetAnchorBookmark(B(2));
  // Entry 0 is "2", the anchor itself, so deleting it empties the anchor too.
  selection->Delete(0);
  EXPECT_EQ("", selection->AnchorBookmark());
  EXPECT_EQ((Marks{"5"}), List());
  EXPECT_EQ(1, selection->Count());
}

TEST_F(DBSelectionTest, SelectAllWalksTheDataSet) {
  // Starts from record 4, so the full list shows that the walk does not begin at the current
  // record.
  ds->MoveBy(3);
  selection->SelectAll();
  EXPECT_EQ((Marks{"1", "2", "3", "4", "5", "6", "7", "8"}), List());
  EXPECT_EQ(8, selection->Count());
  selection->Clear();
  EXPECT_TRUE(List().empty());
}

TEST_F(DBSelectionTest, ShiftExtendingTouchesOneEntryPerStep) {
  selection->SetAnchorBookmark(B(3));
  selection->SelectFromAnchor(B(3), false);
  EXPECT_EQ((Marks{"3"}), List());
  for (int target = 4; target <= 7; ++target) {
    scrolls.Count = 0;
    selection->SelectFromAnchor(B(target), false);
    // A step away from the anchor: one look at the record before the target.
    EXPECT_LE(scrolls.Count, 2) << target;
  }
  EXPECT_EQ((Marks{"3", "4", "5", "6", "7"}), List());
  scrolls.Count = 0;
  // Stepping back from 7 to 6 only drops "7", which needs no move in the dataset.
  selection->SelectFromAnchor(B(6), false);
  EXPECT_EQ(0, scrolls.Count);
  EXPECT_EQ((Marks{"3", "4", "5", "6"}), List());
  EXPECT_EQ(4, selection->Count());

  // Above the anchor: the range is rebuilt, then steps go one at a time.
  selection->SelectFromAnchor(B(2), false);
  EXPECT_EQ((Marks{"2", "3"}), List());
  scrolls.Count = 0;
  selection->SelectFromAnchor(B(1), false);
  EXPECT_LE(scrolls.Count, 2);
  EXPECT_EQ((Marks{"1", "2", "3"}), List());
  selection->SelectFromAnchor(B(2), false);
  EXPECT_EQ((Marks{"2", "3"}), List());
}

TEST_F(DBSelectionTest, KeepingTheSelectionMergesTheRange) {
  selection->SetAnchorBookmark(B(6));
  selection->SelectFromAnchor(B(7), false);
  selection->SetAnchorBookmark(B(2));
  selection->SelectFromAnchor(B(4), true);
  EXPECT_EQ((Marks{"2", "3", "4", "6", "7"}), List());
  // Growing from 4 to 6 adds only "5", since "6" is already in the list and must not appear twice.
  selection->SelectFromAnchor(B(6), true);
  EXPECT_EQ((Marks{"2", "3", "4", "5", "6", "7"}), List());
  EXPECT_EQ(6, selection->Count());
}

TEST_F(DBSelectionTest, InvalidBookmarksAreRemoved) {
  selection->SelectAll();
  // Record 4 is deleted in the dataset while its bookmark is still selected. The first clean-up
  // removes it and returns true; the second finds nothing to remove and returns false.
  ds->Locate("N", 4, TLocateOptions());
  ds->Delete();
  EXPECT_TRUE(selection->RemoveInvalidBookmarks());
  EXPECT_EQ((Marks{"1", "2", "3", "5", "6", "7", "8"}), List());
  EXPECT_EQ(7, selection->Count());
  EXPECT_FALSE(selection->RemoveInvalidBookmarks());
}
