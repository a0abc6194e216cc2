// Incremental search, the grouping facade, locate objects and value readers.
#include <string>
#include <vector>

#include "DataControllerFixture.h"
#include "kxDataLocate.h"

namespace {

// A provider whose grid mode a test switches on.
class TGridModeProvider : public TkxCustomDataProvider {
  KL_CLASS(TGridModeProvider, TkxCustomDataProvider)
 public:
  using TkxCustomDataProvider::TkxCustomDataProvider;
  // Reads a plain field, so a test can flip the mode after the controller and its provider already
  // exist.
  bool IsGridMode() override { return GridMode; }
  bool GridMode = false;
};

// Records the grid-mode searches it is asked for.
class TGridModeController : public TTestDataController {
  KL_CLASS(TGridModeController, TTestDataController)
 public:
  using TTestDataController::TTestDataController;
  // SetGridMode casts Provider() to TGridModeProvider without a check, so this override must keep
  // returning that class.
  TkxCustomDataProviderClass GetDataProviderClass() override {
    return &TGridModeProvider::StaticClass();
  }
  // Logs the arguments as text before answering, so calls that return false are recorded too. For
  // example "x", backward, next becomes "x back next". The result is whatever the test put in
  // Answer.
  bool SearchInGridMode(const AnsiString& ASubText, bool AForward, bool ANext) override {
    Calls.push_back(std::string(ASubText) + (AForward ? " fwd" : " back") + (ANext ? " next" : ""));
    return Answer;
  }
  // Flips the flag and nothing else. Results that were already calculated have to be refreshed by
  // the test, as the footer summary test does with Calculate.
  void SetGridMode(bool Value) { static_cast<TGridModeProvider*>(Provider())->GridMode = Value; }
  std::vector<std::string> Calls;
  bool Answer = true;
};

}  // namespace

// ---------------------------------------------------------------------------
// Incremental search

class SearchTest : public DataControllerTest {
 protected:
  // The expected indexes below are positions in this list, 0 to 4. Two names start with "a" (0 and
  // 2), two with "b" in different case (1 and 4), and "cherry" (3) stands alone.
  void SetUp() override {
    Fill({{"apple", 1}, {"Banana", 2}, {"avocado", 3}, {"cherry", 4}, {"berry", 5}});
  }
  TkxDataControllerSearch* search() { return dc->Search(); }
};

TEST_F(SearchTest, LocateWrapsAroundAndIgnoresCase) {
  // Starting on "cherry" puts "Banana" (1) behind the focus and "berry" (4) ahead of it, so a
  // search that began at the top would give a different answer.
  dc->ChangeFocusedRecordIndex(3);
  // Drops the log entries of the focus change above, so the count of "search" lines below covers
  // Locate alone.
  control->Own.clear();
  // From the focused record onward first: "berry" after "cherry".
  EXPECT_TRUE(search()->Locate(0, "B"));
  EXPECT_EQ(4, dc->GetFocusedRecordIndex());
  EXPECT_TRUE(search()->GetSearching());
  EXPECT_EQ("B", search()->GetSearchText());
  EXPECT_EQ(0, search()->GetItemIndex());
  // The focus change made for the search does not end it; the control hears of it.
  EXPECT_EQ(1u, control->Lines("search").size());
  // Nothing after "berry" starts with "ap": the search wraps to the first record.
  EXPECT_TRUE(search()->Locate(0, "ap"));
  EXPECT_EQ(0, dc->GetFocusedRecordIndex());
  EXPECT_TRUE(search()->GetSearching());
}

TEST_F(SearchTest, LocateNextDoesNotWrap) {
  ASSERT_TRUE(search()->Locate(0, "a"));
  EXPECT_EQ(0, dc->GetFocusedRecordIndex());
  EXPECT_TRUE(search()->LocateNext(true));
  EXPECT_EQ(2, dc->GetFocusedRecordIndex());
  // "avocado" is the last match. A failed step returns false, leaves the focus where it was and
  // keeps the search running, so the backward step below still has its text "a".
  EXPECT_FALSE(search()->LocateNext(true));
  EXPECT_EQ(2, dc->GetFocusedRecordIndex());
  EXPECT_TRUE(search()->LocateNext(false));
  EXPECT_EQ(0, dc->GetFocusedRecordIndex());
  EXPECT_FALSE(search()->LocateNext(false));
  EXPECT_TRUE(search()->GetSearching());
}

TEST_F(SearchTest, EmptyTextOrNoMatchLeavesTheStateAlone) {
  // Sets up a running search for "ch" on record 3, which the two failing calls must leave
  // untouched.
  ASSERT_TRUE(search()->Locate(0, "ch"));
  control->Own.clear();
  EXPECT_FALSE(search()->Locate(0, ""));
  EXPECT_FALSE(search()->Locate(0, "zz"));
  EXPECT_EQ(3, dc->GetFocusedRecordIndex());
  EXPECT_TRUE(search()->GetSearching());
  EXPECT_EQ("ch", search()->GetSearchText());
  // A failed Locate must not send the control any notification either.
  EXPECT_TRUE(control->Own.empty());
}

TEST_F(SearchTest, OtherFocusChangesAndCancelEndTheSearch) {
  ASSERT_TRUE(search()->Locate(0, "ch"));
  // A focus change from outside ends the search and clears its text, unlike the focus change that
  // Locate makes itself.
  dc->ChangeFocusedRecordIndex(0);
  EXPECT_FALSE(search()->GetSearching());
  EXPECT_EQ("", search()->GetSearchText());

  ASSERT_TRUE(search()->Locate(0, "ch"));
  // Under the lock, Cancel leaves the search running. The test cancels again after Unlock and
  // expects the search to be gone.
  search()->Lock();
  search()->Cancel();
  EXPECT_TRUE(search()->GetSearching());
  search()->Unlock();
  search()->Cancel();
  EXPECT_FALSE(search()->GetSearching());
  // With the search ended there is no text to continue with, so LocateNext fails.
  EXPECT_FALSE(search()->LocateNext(true));
}

TEST_F(SearchTest, LocateChecksTheItemIndex) {
  // The fixture has three items, 0 to 2, so 3 is the first index out of range.
  EXPECT_EQ("ItemIndex out of range",
            MessageOf<EkxInvalidDataControllerOperation>([&] { search()->Locate(3, "a"); }));
}

TEST_F(SearchTest, MultiSelectSelectsTheFoundRowOnly) {
  dc->SetMultiSelect(true);
  // Rows 1 and 3 are selected beforehand and neither matches "av". The found row 2 has to replace
  // them, not join them.
  dc->ChangeRowSelection(1, true);
  dc->ChangeRowSelection(3, true);
  ASSERT_TRUE(search()->Locate(0, "av"));
  EXPECT_EQ(1, dc->GetSelectedCount());
  EXPECT_TRUE(dc->IsRowSelected(2));
}

TEST_F(SearchTest, SearchSeesOnlyFilteredRecords) {
  // Count > 2 keeps records 2, 3 and 4. "Banana" has exactly 2 and drops out, which leaves "berry"
  // as the match for "b".
  dc->Filter()->AddItem(nullptr, columns[1], foGreater, 2, "2");
  dc->Filter()->SetActive(true);
  // "apple" and "Banana" are filtered out.
  EXPECT_TRUE(search()->Locate(0, "b"));
  EXPECT_EQ(4, dc->GetFocusedRecordIndex());
  EXPECT_FALSE(search()->Locate(0, "ap"));
}

class GridModeTest : public ::testing::Test {
 protected:
  GridModeTest() {
    dc = Create<TGridModeController>(nullptr);
    dc->AddItem(column);
    dc->ChangeValueTypeClass(0, &TkxIntegerValueType::StaticClass());
    dc->SetRecordCount(3);
    for (int i = 0; i < 3; ++i) dc->SetValue(i, 0, i);
  }
  // The test frees both objects itself, the controller first, because the column is still linked
  // to it until then.
  ~GridModeTest() override {
    dc->Free();
    column->Free();
  }
  // Created by the member initializer, so it exists before the constructor body passes it to
  // AddItem.
  TTestColumn* column = Create<TTestColumn>(1, "N");
  TGridModeController* dc;
};

TEST_F(GridModeTest, SearchAsksTheGridAndTheFilterStaysOut) {
  dc->Filter()->AddItem(nullptr, column, foEqual, 1, "1");
  dc->Filter()->SetActive(true);
  EXPECT_TRUE(dc->Filter()->IsFiltering());
  dc->SetGridMode(true);
  // The filter was neither cleared nor deactivated. Grid mode alone makes IsFiltering return
  // false.
  EXPECT_FALSE(dc->Filter()->IsFiltering());

  // The column holds the integers 0 to 2, so no record could match "x". The result comes from
  // Answer in the controller's override.
  EXPECT_TRUE(dc->Search()->Locate(0, "x"));
  EXPECT_TRUE(dc->Search()->LocateNext(false));
  dc->Answer = false;
  EXPECT_FALSE(dc->Search()->LocateNext(true));
  // LocateNext takes no text, yet "x" appears in all three entries: the search remembers it from
  // Locate and passes it on.
  EXPECT_EQ((std::vector<std::string>{"x fwd", "x back next", "x fwd next"}), dc->Calls);
}

// ---------------------------------------------------------------------------
// Grouping facade

class GroupsFacadeTest : public DataControllerTest {
 protected:
  // Resulting tree: "a" holds Count 1 (record 5) and Count 2 (records 1, 3); "b" holds Count 1
  // (records 0, 4) and Count 2 (record 2). The row and record numbers in the tests follow from it.
  void SetUp() override {
    // Name groups a, b; Count subgroups inside them.
    Fill({{"b", 1}, {"a", 2}, {"b", 2}, {"a", 2}, {"b", 1}, {"a", 1}});
    groups = dc->Groups();
    groups->ChangeGroupIndex(0, 0);
    groups->ChangeGroupIndex(1, 1);
  }
  TkxDataControllerGroups* groups = nullptr;
};

TEST_F(GroupsFacadeTest, WalksGroupsAndTheirRecords) {
  EXPECT_EQ(2, groups->GetGroupingItemCount());
  EXPECT_EQ(1, groups->GetGroupingItemIndex(1));
  EXPECT_EQ(0, groups->GetItemGroupIndex(0));
  // Item 2 exists but is not grouped, which gives -1. An index that does not exist raises an
  // exception instead.
  EXPECT_EQ(-1, groups->GetItemGroupIndex(2));
  EXPECT_EQ("ItemIndex out of range",
            MessageOf<EkxInvalidDataControllerOperation>([&] { groups->GetItemGroupIndex(3); }));

  // Row 1 is the group "b" (collapsed).
  int b = groups->GetDataGroupIndexByRowIndex(1);
  ASSERT_NE(-1, b);
  EXPECT_EQ(0, groups->GetDataGroupLevel(b));
  EXPECT_EQ(2, groups->GetChildCount(b));
  std::vector<int> records;
  groups->LoadRecordIndexesByRowIndex(records, 1);
  // Subgroup Count 1 first (records 0 and 4), then Count 2 (record 2).
  EXPECT_EQ((std::vector<int>{0, 4, 2}), records);

  int sub = groups->GetChildDataGroupIndex(b, 0);
  EXPECT_EQ(1, groups->GetDataGroupLevel(sub));
  EXPECT_EQ(4, groups->GetChildRecordIndex(sub, 1));
  // The subgroup has two records, so position 2 is past its end. The next check also gives -1,
  // because the children of "b" are groups and not records.
  EXPECT_EQ(-1, groups->GetChildRecordIndex(sub, 2));
  EXPECT_EQ(-1, groups->GetChildRecordIndex(b, 0));

  groups->FullExpand();
  // 2 groups, 4 subgroups and 6 records make 12 rows.
  EXPECT_EQ(12, dc->GetRowCount());
  // Row 0 is "a", row 1 its subgroup Count 1 and row 2 the record in it, so row 2 has no group
  // index.
  EXPECT_EQ(-1, groups->GetDataGroupIndexByRowIndex(2));
  groups->ChangeExpanding(0, false, false);
  // Collapsing "a" hides its 2 subgroups and 3 records: 12 - 5 = 7.
  EXPECT_EQ(7, dc->GetRowCount());
  EXPECT_EQ(2, groups->GetGroupingItemCount());
}

TEST_F(GroupsFacadeTest, ChangeGroupIndexReportsAGroupingChangeOnlyWhenItMoves) {
  control->Own.clear();
  // The item is already at group index 0, so nothing moves and nothing may be reported.
  groups->ChangeGroupIndex(0, 0);
  EXPECT_TRUE(control->Lines("OnGroupingChanged").empty());
  // Index -1 takes the item out of the grouping, which leaves Count as the single grouping item.
  groups->ChangeGroupIndex(0, -1);
  EXPECT_EQ(1u, control->Lines("OnGroupingChanged").size());
  EXPECT_EQ(1, groups->GetGroupingItemCount());
}

// ---------------------------------------------------------------------------
// Locate objects and value readers

TEST_F(DataControllerTest, KeyLocateObjectFindsByKeyValues) {
  // Two records share the name "b", so a match on the first key field alone would stop at record 1
  // instead of 2.
  Fill({{"a", 1}, {"b", 2}, {"b", 3}});
  auto* locate = Create<TkxDataControllerKeyLocateObject>(dc);
  auto* reader = Create<TkxValueDefUnboundReader>();
  EXPECT_EQ(-1, locate->FindRecordIndex());
  locate->KeyFields() = {dc->GetItemField(0), dc->GetItemField(1)};
  reader->SetValue(dc->GetItemField(0)->GetValueDef(), "b");
  reader->SetValue(dc->GetItemField(1)->GetValueDef(), 3);
  locate->ReadData(reader);
  // The values read are kept in an internal record. Its negative index keeps it apart from the
  // data records, which count from 0.
  EXPECT_LT(locate->RecordIndex(), 0);
  EXPECT_EQ(2, locate->FindRecordIndex());
  // The reader still holds "b" from before, so the key becomes ("b", 4), which no record has.
  reader->SetValue(dc->GetItemField(1)->GetValueDef(), 4);
  locate->ReadData(reader);
  EXPECT_EQ(-1, locate->FindRecordIndex());

  // Remembered before the release, to compare with the index that AddInternalRecord hands out
  // afterwards.
  int internalRecord = locate->RecordIndex();
  locate->ReleaseRecord();
  EXPECT_EQ(-1, locate->FindRecordIndex());
  // The slot is free again for the next internal record.
  int again = dc->DataStorage()->AddInternalRecord();
  EXPECT_EQ(internalRecord, again);
  // This record was added directly to the storage and does not belong to the locate object, so the
  // test deletes it itself.
  dc->DataStorage()->DeleteInternalRecord(again);
  reader->Free();
  locate->Free();
}

TEST_F(DataControllerTest, GroupLocateObjectMatchesTheFirstLevels) {
  Fill({{"b", 1}, {"a", 2}, {"b", 2}, {"a", 1}});
  dc->ChangeGroupIndex(0, 0);
  dc->ChangeGroupIndex(1, 1);
  auto* locate = Create<TkxDataControllerGroupLocateObject>(dc);
  EXPECT_TRUE(locate->FindGroupRecordEnabled());
  // Until SetLevel is called, one field takes part in the match: the name, which is the first
  // grouping level.
  EXPECT_EQ(1u, locate->MatchedFields().size());
  auto* reader = Create<TkxValueDefUnboundReader>();
  reader->SetValue(dc->GetItemField(0)->GetValueDef(), "b");
  reader->SetValue(dc->GetItemField(1)->GetValueDef(), 2);
  locate->ReadData(reader);
  int found = locate->FindRecordIndex();
  ASSERT_NE(-1, found);
  // Records 0 and 2 both have the name "b" and either is a valid hit, so the name is checked and
  // not the index.
  EXPECT_EQ("b", VarToStr(dc->GetValue(found, 0)));
  // Level 1 brings Count into the match as well, and ("b", 2) is found in record 2 alone.
  locate->SetLevel(1);
  EXPECT_EQ(2, locate->FindRecordIndex());
  reader->Free();
  locate->Free();
}

TEST_F(DataControllerTest, UnboundReaderValues) {
  auto* reader = Create<TkxValueDefUnboundReader>();
  TkxValueDef* name = dc->GetItemField(0)->GetValueDef();
  TkxValueDef* count = dc->GetItemField(1)->GetValueDef();
  EXPECT_TRUE(VarIsNull(reader->GetValue(name)));
  reader->SetValue(name, "x");
  reader->SetValue(count, 5);
  // A second value for the same definition replaces the first.
  reader->SetValue(count, 6);
  EXPECT_EQ("x", VarToStr(reader->GetValue(name)));
  EXPECT_EQ(6, static_cast<int>(reader->GetValue(count)));
  // Setting a value does not produce a display text; it stays empty although the value is "x".
  EXPECT_EQ("", reader->GetDisplayText(name));
  reader->Clear();
  EXPECT_TRUE(VarIsNull(reader->GetValue(name)));
  EXPECT_TRUE(VarIsNull(reader->GetValue(count)));
  reader->Free();
}

TEST_F(DataControllerTest, RecordReaderCopiesARecord) {
  Fill({{"a", 1}, {"b", 2}});
  auto* reader = Create<TkxValueDefRecordReader>(dc, 1);
  EXPECT_EQ("b", VarToStr(reader->GetValue(dc->GetItemField(0)->GetValueDef())));
  EXPECT_EQ("2", reader->GetDisplayText(dc->GetItemField(1)->GetValueDef()));
  EXPECT_FALSE(reader->IsInternalValueDef(dc->GetItemField(1)->GetValueDef()));
  reader->Free();
}

TEST(SelectionChangedInfo, ListsAtMostTwoDistinctRows) {
  struct Case {
    int a, b;
    std::vector<int> rows;
  };
  // -1 stands for no row and is left out, and two equal rows are listed once, so (3, 3) gives one
  // entry.
  for (const Case& c : std::vector<Case>{{-1, 5, {5}}, {3, 3, {3}}, {3, 5, {3, 5}}, {-1, -1, {}}}) {
    auto* info = Create<TkxSelectionChangedInfo>(c.a, c.b);
    std::vector<int> rows;
    for (int i = 0; i < info->GetCount(); ++i) rows.push_back(info->GetRowIndex(i));
    EXPECT_EQ(c.rows, rows) << c.a << "," << c.b;
    info->Free();
  }
}

TEST(SearchTeardown, AControllerFreedDuringASearchGoesQuietly) {
  TTestColumn* column = Create<TTestColumn>(1, "N");
  auto* dc = Create<TTestDataController>(nullptr);
  dc->AddItem(column);
  dc->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
  dc->SetRecordCount(2);
  dc->SetValue(1, 0, "x");
  // The search must really be running when the controller is freed. Record 0 was never written, so
  // the match is record 1.
  ASSERT_TRUE(dc->Search()->Locate(0, "x"));
  dc->Free();
  column->Free();
}

TEST_F(GridModeTest, FooterSummaryIsNotComputedInGridMode) {
  TkxDataSummaryItems* items = dc->Summary()->FooterSummaryItems();
  for (TkxSummaryKind kind : {skSum, skCount}) {
    TkxDataSummaryItem* item = items->Add();
    item->SetItemLink(column);
    item->SetKind(kind);
  }
  // 0 + 1 + 2 = 3 while the records are still summed.
  EXPECT_EQ(3, static_cast<int>(dc->Summary()->GetFooterSummaryValue(0)));
  dc->SetGridMode(true);
  // Switching the mode does not recalculate the summary, so it is done here. The sum then becomes
  // Null, while the count becomes 0 and is shown as "0".
  dc->Summary()->Calculate();
  EXPECT_TRUE(VarIsNull(dc->Summary()->GetFooterSummaryValue(0)));
  EXPECT_EQ(0, static_cast<int>(dc->Summary()->GetFooterSummaryValue(1)));
  EXPECT_EQ("0", dc->Summary()->GetFooterSummaryText(1));
}

TEST_F(GridModeTest, ValueListDoesNotScanRecordsAndOffersBlanks) {
  dc->SetGridMode(true);
  auto* list = static_cast<TkxDataFilterValueList*>(dc->Filter()->CreateValueList());
  list->Load(0);
  std::vector<int> kinds;
  for (int i = 0; i < list->GetCount(); ++i) kinds.push_back(list->GetItem(i).Kind);
  // The values 0, 1 and 2 are missing from the list because the records were not read. Both blanks
  // entries are offered even though no record is blank.
  EXPECT_EQ((std::vector<int>{fviAll, fviCustom, fviBlanks, fviNonBlanks}), kinds);
  list->Free();
}
