// Sorting, grouping, expansion, focus and selection of a data controller's rows.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "DataControllerFixture.h"
#include "kxDataConsts.h"

namespace {

using Lines = std::vector<std::string>;

// Every row: "r<record>" for a data row, "g<level>:<name of its first record>"
// for a group row, with "+" when the group is expanded.
Lines RowLines(TkxCustomDataController* dc) {
  Lines rows;
  for (int row = 0; row < dc->GetRowCount(); ++row) {
    TkxRowInfo info = dc->GetRowInfo(row);
    if (info.GroupIndex == -1)
      rows.push_back("r" + std::to_string(info.RecordIndex));
    else
      rows.push_back(
          "g" + std::to_string(info.Level) + ":" +
          std::string(VarToStr(dc->GetValue(info.RecordIndex, info.Level == 0 ? 0 : 1))) +
          (info.Expanded ? "+" : ""));
  }
  return rows;
}

std::vector<int> RowRecords(TkxCustomDataController* dc) {
  std::vector<int> records;
  for (int row = 0; row < dc->GetRowCount(); ++row) records.push_back(dc->GetRowRecordIndex(row));
  return records;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sorting

TEST_F(DataControllerTest, SortKeepsStorageOrderOfTies) {
  Fill({{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"b", 5}});
  dc->ChangeSorting(0, soAscending);
  EXPECT_EQ((std::vector<int>{1, 3, 0, 2, 4}), RowRecords(dc));
  dc->ChangeSorting(0, soDescending);
  EXPECT_EQ((std::vector<int>{0, 2, 4, 1, 3}), RowRecords(dc));
  EXPECT_EQ((Lines{"OnSortingChanged", "OnSortingChanged"}), control->Lines("OnSorting"));
  // Asking for the order it already has changes nothing.
  control->Own.clear();
  dc->ChangeSorting(0, soDescending);
  EXPECT_TRUE(control->Own.empty());
}

TEST_F(DataControllerTest, NullSortsFirstAscendingAndLastDescending) {
  Fill({{"m", 2}, {"a", 0}, {"z", 1}});
  dc->SetValue(0, 1, Null());
  dc->SetValue(2, 0, Null());
  dc->ChangeSorting(1, soAscending);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), RowRecords(dc));
  dc->ChangeSorting(1, soDescending);
  EXPECT_EQ((std::vector<int>{2, 1, 0}), RowRecords(dc));
  // A string item compared through the options places Null the same way.
  dc->ClearSorting(false);
  dc->SetOptions(dc->Options() + dcoCaseInsensitive);
  dc->ChangeSorting(0, soAscending);
  EXPECT_EQ((std::vector<int>{2, 1, 0}), RowRecords(dc));
  dc->ChangeSorting(0, soDescending);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), RowRecords(dc));
}

TEST_F(DataControllerTest, RecordsNeverWrittenAreNullAmongNulls) {
  // Records 1 and 3 are counted in and never written, record 6 appended and
  // never written; records 2 and 5 hold a written Null name.
  dc->BeginUpdate();
  dc->SetRecordCount(6);
  dc->SetValue(0, 0, "b");
  dc->SetValue(2, 1, 7);
  dc->SetValue(4, 0, "a");
  dc->SetValue(5, 0, Null());
  dc->AppendRecord();
  dc->EndUpdate();
  TkxCustomDataField* name = dc->GetItemField(0);
  struct Pair {
    int a, b, sign;
  } pairs[] = {{1, 2, 0},  {2, 1, 0}, {3, 5, 0}, {6, 2, 0}, {1, 3, 0},
               {1, 4, -1}, {4, 6, 1}, {0, 6, 1}, {5, 0, -1}};
  for (bool noCase : {false, true}) {
    SCOPED_TRACE(noCase ? "compared through the options" : "compared as stored");
    TkxDataControllerOptions options = dc->Options() - dcoCaseInsensitive;
    dc->SetOptions(noCase ? options + dcoCaseInsensitive : options);
    for (const Pair& p : pairs) {
      int r = dc->CompareRecordsByField(p.a, p.b, name);
      EXPECT_EQ(p.sign, (r > 0) - (r < 0)) << p.a << " " << p.b;
    }
    dc->ChangeGroupIndex(0, -1);
    dc->ChangeSorting(0, soAscending);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 5, 6, 4, 0}), RowRecords(dc));
    dc->ChangeSorting(0, soDescending);
    EXPECT_EQ((std::vector<int>{0, 4, 1, 2, 3, 5, 6}), RowRecords(dc));
    // One blank group holds every Null, in storage order.
    dc->ChangeSorting(0, soAscending);
    dc->ChangeGroupIndex(0, 0);
    dc->FullExpand();
    EXPECT_EQ((Lines{"g0:+", "r1", "r2", "r3", "r5", "r6", "g0:a+", "r4", "g0:b+", "r0"}),
              RowLines(dc));
    dc->ChangeGroupIndex(0, -1);
    dc->ClearSorting(false);
  }
}

TEST_F(DataControllerTest, StringOptionsTable) {
  struct Case {
    bool ansi, noCase;
    const char* first;
    const char* second;
    int sign;  // of first compared with second
  } cases[] = {
      {false, false, "abc", "ABC", 1}, {false, false, "a", "B", 1},
      {false, true, "abc", "ABC", 0},  {false, true, "a", "B", -1},
      {true, false, "abc", "ABC", -1}, {true, false, "a", "B", -1},
      {true, true, "abc", "ABC", 0},   {true, true, "a", "B", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.second + (c.ansi ? " ansi" : "") +
                 (c.noCase ? " case-insensitive" : ""));
    TkxDataControllerOptions options = dc->Options() - dcoAnsiSort - dcoCaseInsensitive;
    if (c.ansi) options = options + dcoAnsiSort;
    if (c.noCase) options = options + dcoCaseInsensitive;
    dc->SetOptions(options);
    dc->ClearSorting(false);
    Fill({{c.first, 0}, {c.second, 1}});
    dc->ChangeSorting(0, soAscending);
    // Records that compare equal keep storage order.
    std::vector<int> expected = c.sign > 0 ? std::vector<int>{1, 0} : std::vector<int>{0, 1};
    EXPECT_EQ(expected, RowRecords(dc));
    int r = dc->CompareRecordsByField(0, 1, dc->GetItemField(0));
    EXPECT_EQ(c.sign, (r > 0) - (r < 0));
  }
}

TEST_F(DataControllerTest, EditedRecordKeepsItsRowUntilPosted) {
  Fill({{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}});
  dc->ChangeSorting(1, soAscending);
  for (int last : {0, 1}) {
    SCOPED_TRACE(last ? "last row" : "inner row");
    int row = last ? 3 : 1;
    int record = dc->GetRowRecordIndex(row);
    dc->ChangeFocusedRowIndex(row);
    dc->Edit();
    ASSERT_TRUE(dc->SetEditValue(1, last ? -5 : 99, 0));
    EXPECT_EQ(record, dc->GetRowRecordIndex(row));
    dc->Post();
    EXPECT_EQ(record, dc->GetRowRecordIndex(last ? 0 : 3));
    EXPECT_EQ(record, dc->GetFocusedRecordIndex());
  }
}

// ---------------------------------------------------------------------------
// Grouping and expansion

class GroupedDataTest : public DataControllerTest {
 protected:
  void SetUp() override {
    // Records 0..5: Name groups a, b; Count subgroups inside them.
    Fill({{"b", 1}, {"a", 2}, {"b", 2}, {"a", 2}, {"b", 1}, {"a", 1}});
    dc->ChangeGroupIndex(0, 0);
    dc->ChangeGroupIndex(1, 1);
    control->Own.clear();
  }
};

TEST_F(GroupedDataTest, TwoLevelsAreNumberedAsTheyExpand) {
  EXPECT_EQ(2, dc->GetGroupingItemCount());
  EXPECT_EQ((Lines{"g0:a", "g0:b"}), RowLines(dc));
  EXPECT_EQ(-1, dc->GetFocusedRowIndex());
  dc->ChangeExpanding(0, true, false);
  EXPECT_EQ((Lines{"g0:a+", "g1:1", "g1:2", "g0:b"}), RowLines(dc));
  dc->ChangeExpanding(2, true, false);
  EXPECT_EQ((Lines{"g0:a+", "g1:1", "g1:2+", "r1", "r3", "g0:b"}), RowLines(dc));
  dc->ChangeExpanding(5, true, true);
  EXPECT_EQ(
      (Lines{"g0:a+", "g1:1", "g1:2+", "r1", "r3", "g0:b+", "g1:1+", "r0", "r4", "g1:2+", "r2"}),
      RowLines(dc));
  // A hidden subgroup keeps its state while its parent is collapsed.
  dc->ChangeExpanding(0, false, false);
  EXPECT_EQ((Lines{"g0:a", "g0:b+", "g1:1+", "r0", "r4", "g1:2+", "r2"}), RowLines(dc));
  dc->ChangeExpanding(0, true, false);
  EXPECT_EQ("r3", RowLines(dc)[4]);
  EXPECT_EQ("RowIndex out of range", MessageOf<EkxInvalidDataControllerOperation>(
                                         [&] { dc->ChangeExpanding(99, true, false); }));
}

TEST_F(GroupedDataTest, CollapseMovesTheFocusToTheGroupRow) {
  dc->FullExpand();
  ASSERT_EQ((Lines{"g0:a+", "g1:1+", "r5", "g1:2+", "r1", "r3", "g0:b+", "g1:1+", "r0", "r4",
                   "g1:2+", "r2"}),
            RowLines(dc));
  dc->ChangeFocusedRowIndex(5);  // record 3, second of its subgroup
  dc->ChangeExpanding(0, false, false);
  EXPECT_EQ(0, dc->GetFocusedRowIndex());
  // A group row's record is the group's first record.
  EXPECT_EQ(5, dc->GetFocusedRecordIndex());
  dc->ChangeExpanding(0, true, false);
  EXPECT_EQ(0, dc->GetFocusedRowIndex());
  // Collapsing a group above the focus renumbers the focused row, not its record.
  dc->ChangeFocusedRowIndex(8);  // record 0
  control->Own.clear();
  dc->ChangeExpanding(0, false, false);
  EXPECT_EQ(3, dc->GetFocusedRowIndex());
  EXPECT_EQ(0, dc->GetFocusedRecordIndex());
  // Only the numbering changed: the data message covers it.
  EXPECT_TRUE(control->Lines("focused").empty());
  EXPECT_EQ(Lines{"data 4 item -1 record -1"}, control->Lines("data"));
}

TEST_F(GroupedDataTest, ExpansionSurvivesReloadAndResortButNotRegrouping) {
  dc->ChangeExpanding(1, true, false);  // b
  dc->ChangeExpanding(2, true, false);  // b / 1
  ASSERT_EQ((Lines{"g0:a", "g0:b+", "g1:1+", "r0", "r4", "g1:2"}), RowLines(dc));
  dc->SetValue(4, 2, "note");  // a data change rebuilds
  dc->DataChangedNotify(dckAll, -1, -1);
  EXPECT_EQ((Lines{"g0:a", "g0:b+", "g1:1+", "r0", "r4", "g1:2"}), RowLines(dc));
  dc->ChangeSorting(0, soDescending);
  EXPECT_EQ((Lines{"g0:b+", "g1:1+", "r0", "r4", "g1:2", "g0:a"}), RowLines(dc));
  dc->ChangeSorting(1, soDescending);
  EXPECT_EQ((Lines{"g0:b+", "g1:2", "g1:1+", "r0", "r4", "g0:a"}), RowLines(dc));
  // Without the option a reload collapses everything.
  dc->SetOptions(dc->Options() - dcoSaveExpanding);
  EXPECT_EQ((Lines{"g0:b", "g0:a"}), RowLines(dc));
  dc->SetOptions(dc->Options() + dcoSaveExpanding);
  dc->ChangeExpanding(0, true, false);
  dc->ChangeGroupIndex(1, -1);
  EXPECT_EQ((Lines{"g0:b", "g0:a"}), RowLines(dc));
}

TEST_F(GroupedDataTest, GroupsAlwaysExpandedAndEmptyRecordList) {
  dc->SetOptions(dc->Options() + dcoGroupsAlwaysExpanded);
  EXPECT_EQ(12, dc->GetRowCount());
  dc->ChangeExpanding(0, false, false);
  EXPECT_EQ(12, dc->GetRowCount());
  dc->SetRecordCount(0);
  EXPECT_EQ(0, dc->GetRowCount());
  EXPECT_FALSE(dc->DataControllerInfo()->IsGrouped());
}

TEST_F(GroupedDataTest, GroupRowShowsItsGroupingValue) {
  dc->ChangeExpanding(0, true, false);
  TkxRowInfo info = dc->GetRowInfo(1);  // a / 1
  int item = 2;
  EXPECT_EQ("1", std::string(dc->GetRowDisplayText(info, item)));
  EXPECT_EQ(1, item);
  EXPECT_EQ("a", std::string(VarToStr(dc->GetRowValue(dc->GetRowInfo(0), 1))));
  // Grouping an unsorted item sorts it ascending; its sort order reads so.
  EXPECT_EQ(soAscending, dc->GetItemSortOrder(0));
  EXPECT_EQ(-1, dc->GetItemSortingIndex(0));
}

TEST_F(DataControllerTest, FocusTopRowAfterSorting) {
  Fill({{"c", 0}, {"a", 1}, {"b", 2}});
  dc->ChangeFocusedRowIndex(0);
  dc->ChangeSorting(0, soAscending);
  EXPECT_EQ(2, dc->GetFocusedRowIndex());  // the record moved, the focus followed
  EXPECT_EQ(0, dc->GetFocusedRecordIndex());
  dc->SetOptions(dc->Options() + dcoFocusTopRowAfterSorting);
  dc->ChangeSorting(0, soDescending);
  EXPECT_EQ(0, dc->GetFocusedRowIndex());
  EXPECT_EQ(0, dc->GetFocusedRecordIndex());
  dc->ChangeSorting(0, soAscending);
  EXPECT_EQ(0, dc->GetFocusedRowIndex());
  EXPECT_EQ(1, dc->GetFocusedRecordIndex());
}

// ---------------------------------------------------------------------------
// Focus and selection

TEST_F(DataControllerTest, SingleAndMultiSelectAnswers) {
  Fill({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
  struct Case {
    bool multi;
    int focus;
    std::vector<int> select;
    int count;
    int first;
    bool row1;
  } cases[] = {
      {false, -1, {}, 0, -1, false},   {false, 1, {}, 1, 1, true},
      {false, 2, {1, 3}, 1, 2, false},  // single-select ignores row selection
      {true, 2, {}, 0, -1, false},     {true, 2, {3, 1}, 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.multi ? "multi" : "single") + " focus " + std::to_string(c.focus));
    dc->SetMultiSelect(c.multi);
    dc->ClearSelection();
    dc->ChangeFocusedRowIndex(c.focus);
    for (int row : c.select) dc->ChangeRowSelection(row, true);
    EXPECT_EQ(c.count, dc->GetSelectedCount());
    if (c.count > 0) {
      EXPECT_EQ(c.first, dc->GetSelectedRowIndex(0));
    }
    EXPECT_EQ(c.row1, dc->IsRowSelected(1));
  }
  // Switching multi-select off clears the selection.
  dc->SetMultiSelect(false);
  dc->SetMultiSelect(true);
  EXPECT_EQ(0, dc->GetSelectedCount());
  EXPECT_EQ("RowIndex out of range",
            MessageOf<EkxInvalidDataControllerOperation>([&] { dc->IsRowSelected(4); }));
  EXPECT_EQ("RowIndex out of range",
            MessageOf<EkxInvalidDataControllerOperation>([&] { dc->SetSelectionAnchor(-1); }));
}

TEST_F(DataControllerTest, AnchorRangesAndDeletingTheAnchor) {
  Fill({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 4}});
  dc->SetMultiSelect(true);
  dc->SelectFromAnchor(3, false);  // no anchor: nothing
  EXPECT_EQ(0, dc->GetSelectedCount());
  dc->SetSelectionAnchor(3);
  dc->SelectFromAnchor(1, false);
  EXPECT_EQ(3, dc->GetSelectedCount());
  dc->SelectFromAnchor(4, true);
  EXPECT_EQ(4, dc->GetSelectedCount());
  dc->SelectFromAnchor(4, false);
  EXPECT_EQ(2, dc->GetSelectedCount());
  EXPECT_TRUE(dc->IsSelectionAnchorSet());
  dc->ChangeRowSelection(3, false);
  EXPECT_FALSE(dc->IsSelectionAnchorSet());
  EXPECT_TRUE(dc->IsRowSelected(4));
  dc->SelectAll();
  EXPECT_EQ(5, dc->GetSelectedCount());
  dc->ChangeFocusedRowIndex(2);
  dc->SelectFocusedRowOnly();
  EXPECT_EQ(1, dc->GetSelectedCount());
  EXPECT_EQ(2, dc->GetSelectedRowIndex(0));
}

TEST_F(DataControllerTest, SelectionMessageNamesAtMostTwoRows) {
  Fill({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
  dc->SetMultiSelect(true);
  std::vector<std::vector<int>> named;
  struct TRowsRecorder : TObject {
    std::vector<std::vector<int>>* Named;
    void Update(TkxUpdateControlInfo* AInfo) {
      if (!Is<TkxSelectionChangedInfo>(AInfo)) return;
      auto* info = static_cast<TkxSelectionChangedInfo*>(AInfo);
      std::vector<int> rows;
      for (int i = 0; i < info->GetCount(); ++i) rows.push_back(info->GetRowIndex(i));
      Named->push_back(rows);
    }
  } recorder;
  recorder.Named = &named;
  dc->OnUpdateControl = TkxUpdateControlEvent(&recorder, &TRowsRecorder::Update);
  dc->ChangeRowSelection(1, true);  // none -> 1
  dc->ChangeRowSelection(1, false);
  dc->ChangeRowSelection(2, true);
  dc->ChangeRowSelection(3, true);  // two selected: repaint everything
  dc->ClearSelection();
  EXPECT_EQ((std::vector<std::vector<int>>{{1}, {1}, {2}, {}, {}}), named);
  dc->OnUpdateControl = nullptr;
}

TEST_F(GroupedDataTest, SelectionFollowsRecordsThroughResortAndGroupRows) {
  dc->SetMultiSelect(true);
  dc->FullExpand();
  dc->ChangeRowSelection(0, true);  // group a
  dc->ChangeRowSelection(4, true);  // record 1
  dc->ChangeSorting(0, soDescending);
  ASSERT_EQ((Lines{"g0:b+", "g1:1+", "r0", "r4", "g1:2+", "r2", "g0:a+", "g1:1+", "r5", "g1:2+",
                   "r1", "r3"}),
            RowLines(dc));
  ASSERT_EQ(2, dc->GetSelectedCount());
  EXPECT_EQ(6, dc->GetSelectedRowIndex(0));
  EXPECT_EQ(10, dc->GetSelectedRowIndex(1));
  // Collapsing hides the selected record, which leaves the selection.
  dc->ChangeExpanding(6, false, false);
  EXPECT_EQ(1, dc->GetSelectedCount());
  EXPECT_TRUE(dc->IsRowSelected(6));
  dc->ChangeExpanding(6, true, false);
  EXPECT_TRUE(dc->IsRowSelected(6));
  EXPECT_FALSE(dc->IsRowSelected(10));
}

namespace {

// Records with keys: each handle is its record's identity.
class TKeyedSource : public TkxCustomDataSource {
  KL_CLASS(TKeyedSource, TkxCustomDataSource)
 public:
  TRecordHandle AppendRecord() override {
    order.push_back(++last);
    values[last] = Null();
    return last;
  }
  void DeleteRecord(TRecordHandle AHandle) override {
    values.erase(AHandle);
    order.erase(std::find(order.begin(), order.end(), AHandle));
  }
  Variant GetValue(TRecordHandle AHandle, TItemHandle AItemHandle) override {
    return AItemHandle == 0 ? values.at(AHandle) : Variant(static_cast<int>(AHandle));
  }
  void SetValue(TRecordHandle AHandle, TItemHandle AItemHandle, const Variant& AValue) override {
    if (AItemHandle == 0) values[AHandle] = AValue;
  }
  void LoadRecordHandles() override {
    for (TRecordHandle handle : order) AddRecordHandle(handle);
  }
  bool IsRecordIdSupported() override { return true; }
  Variant GetRecordId(TRecordHandle AHandle) override { return static_cast<int>(AHandle); }
  bool GetDetailHasChildren(int, int) override {
    ++hasChildrenAsked;
    return true;
  }
  std::vector<TRecordHandle> order;
  std::map<TRecordHandle, Variant> values;
  TRecordHandle last = 0;
  int hasChildrenAsked = 0;
};

}  // namespace

TEST_F(DataControllerTest, KeyedUpdateRestoresTheSelectionByRecord) {
  TKeyedSource* source = Create<TKeyedSource>();
  for (const char* name : {"a", "b", "c", "d"}) source->SetValue(source->AppendRecord(), 0, name);
  dc->Provider()->SetCustomDataSource(source);
  ASSERT_TRUE(dc->HasRecordKeys());
  dc->SetMultiSelect(true);
  dc->ChangeRowSelection(1, true);  // b
  dc->ChangeRowSelection(3, true);  // d
  // Without the keyed bracket a reload keeps the selection by index.
  std::reverse(source->order.begin(), source->order.end());
  dc->BeginKeyedUpdate();
  dc->DataChangedNotify(dckAll, -1, -1);
  dc->EndKeyedUpdate();
  ASSERT_EQ("d", std::string(VarToStr(dc->GetValue(0, 0))));
  ASSERT_EQ(2, dc->GetSelectedCount());
  EXPECT_EQ("d", std::string(
                     VarToStr(dc->GetValue(dc->GetRowRecordIndex(dc->GetSelectedRowIndex(0)), 0))));
  EXPECT_EQ("b", std::string(
                     VarToStr(dc->GetValue(dc->GetRowRecordIndex(dc->GetSelectedRowIndex(1)), 0))));
  // A record that is gone takes its entry with it.
  source->DeleteRecord(4);  // "d"
  dc->BeginKeyedUpdate();
  dc->DataChangedNotify(dckAll, -1, -1);
  dc->EndKeyedUpdate();
  ASSERT_EQ(1, dc->GetSelectedCount());
  EXPECT_EQ("b", std::string(
                     VarToStr(dc->GetValue(dc->GetRowRecordIndex(dc->GetSelectedRowIndex(0)), 0))));
  dc->Provider()->SetCustomDataSource(nullptr);
  source->Free();
}

TEST_F(DataControllerTest, NavigationTable) {
  Fill({{"a", 0}, {"b", 1}, {"c", 2}});
  struct Case {
    const char* name;
    int from;
    void (*move)(TkxCustomDataController*);
    int to;
  } cases[] = {
      {"first", 2, [](TkxCustomDataController* d) { d->GotoFirst(); }, 0},
      {"last", 0, [](TkxCustomDataController* d) { d->GotoLast(); }, 2},
      {"next", 0, [](TkxCustomDataController* d) { d->GotoNext(); }, 1},
      {"next at the end", 2, [](TkxCustomDataController* d) { d->GotoNext(); }, 2},
      {"prev at the top", 0, [](TkxCustomDataController* d) { d->GotoPrev(); }, 0},
      {"move back too far", 2, [](TkxCustomDataController* d) { d->MoveBy(-5); }, 0},
      {"move by two", 0, [](TkxCustomDataController* d) { d->MoveBy(2); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dc->ChangeFocusedRowIndex(c.from);
    c.move(dc);
    EXPECT_EQ(c.to, dc->GetFocusedRowIndex());
    EXPECT_EQ(c.to == 0, dc->IsBOF());
    EXPECT_EQ(c.to == 2, dc->IsEOF());
  }
  dc->SetRecordCount(0);
  EXPECT_TRUE(dc->IsBOF());
  EXPECT_TRUE(dc->IsEOF());
}

TEST_F(DataControllerTest, ReloadWithoutKeysKeepsSelectionByIndex) {
  Fill({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
  dc->SetMultiSelect(true);
  dc->ChangeRowSelection(1, true);
  dc->ChangeRowSelection(3, true);
  dc->DataChangedNotify(dckAll, -1, -1);
  EXPECT_EQ(2, dc->GetSelectedCount());
  // Records going in one load leave only the entries still below the count.
  dc->SetRecordCount(2);
  EXPECT_EQ(1, dc->GetSelectedCount());
  EXPECT_EQ(1, dc->GetSelectedRowIndex(0));
  dc->SetRecordCount(0);
  EXPECT_EQ(0, dc->GetSelectedCount());
}

namespace {
class TRaisingCompare : public TObject {
  KL_CLASS(TRaisingCompare, TObject)
 public:
  void Compare(TkxCustomDataController*, int, int, int, const Variant&, const Variant&, int&) {
    throw Exception("compare failed");
  }
};
}  // namespace

TEST_F(DataControllerTest, RaisingCompareHandlerLeavesNothingPrepared) {
  Fill({{"b", 0}, {"a", 1}});
  TRaisingCompare* handler = Create<TRaisingCompare>();
  dc->OnCompare = TkxDataControllerCompareEvent(handler, &TRaisingCompare::Compare);
  EXPECT_EQ("compare failed", MessageOf<Exception>([&] { dc->ChangeSorting(0, soAscending); }));
  EXPECT_EQ(0, dc->GetItemField(0)->CompareMode());
  EXPECT_EQ(0, dc->DataControllerInfo()->LockCount());
  dc->OnCompare = nullptr;
  dc->Refresh();
  EXPECT_EQ((std::vector<int>{1, 0}), RowRecords(dc));
  handler->Free();
}

namespace {
// Compares the values; at the call numbered freeAt it frees the controller.
class TFreeingCompare : public TObject {
  KL_CLASS(TFreeingCompare, TObject)
 public:
  void Compare(TkxCustomDataController* ADataController, int, int, int, const Variant& V1,
               const Variant& V2, int& ACompare) {
    ACompare = VarCompare(V1, V2);
    if (++calls == freeAt) ADataController->Free();
  }
  int freeAt = 0;
  int calls = 0;
};
}  // namespace

// A controller freed by its compare handler anywhere in a grouping (the sort
// it begins with, or the pass that tells the groups apart): no comparison
// follows the free, and nothing of the controller is read again (its memory
// is overwritten as it goes).
TEST_F(DataControllerTest, CompareHandlerFreeingTheControllerEndsTheSortAndTheGrouping) {
  auto group = [this](int AFreeAt) {
    auto* doomed = Create<poison_tests::TPoisonOnFree<TTestDataController>>(nullptr);
    for (TTestColumn* c : columns) doomed->AddItem(c);
    doomed->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
    doomed->SetRecordCount(60);
    for (int r = 0; r < 60; ++r) doomed->SetValue(r, 0, AnsiString("n") + std::to_string(r % 7));
    TFreeingCompare* handler = Create<TFreeingCompare>();
    handler->freeAt = AFreeAt;
    doomed->OnCompare = TkxDataControllerCompareEvent(handler, &TFreeingCompare::Compare);
    TLiveToken alive(doomed);
    doomed->ChangeGroupIndex(0, 0);
    const int calls = handler->calls;
    if (alive) {
      EXPECT_EQ(7, doomed->GetRowCount());
      doomed->Free();
    }
    handler->Free();
    return calls;
  };
  const int all = group(0);
  // After the sort each record but the first is compared with its group's first.
  const int sorting = all - 59;
  ASSERT_GT(sorting, 60);
  for (int at : {1, sorting / 2, sorting, sorting + 1, all}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(at, group(at));
  }
}

namespace {
// An adversary of the sort: a record is given its value only when a
// comparison asks for it, each one the largest still free, so that the middle
// record of every part turns out the largest of its part. A sort that takes
// the larger part by a call nests as deep as the list is long. The handler
// notes the lowest stack address it runs at.
class TAdversaryCompare : public TObject {
  KL_CLASS(TAdversaryCompare, TObject)
 public:
  explicit TAdversaryCompare(int ACount) : values_(ACount, kUnset), next_(ACount) {}
  void Compare(TkxCustomDataController*, int A, int B, int, const Variant&, const Variant&,
               int& ACompare) {
    char here;
    lowest = std::min(lowest, reinterpret_cast<uintptr_t>(&here));
    if (values_[A] == kUnset && values_[B] == kUnset) values_[A == last_ ? A : B] = --next_;
    if (values_[A] == kUnset)
      last_ = A;
    else if (values_[B] == kUnset)
      last_ = B;
    ACompare = values_[A] < values_[B] ? -1 : values_[A] > values_[B] ? 1 : 0;
  }
  uintptr_t lowest = UINTPTR_MAX;

 private:
  // Below every value given: what is unset compares below what is set.
  static constexpr int kUnset = -1;
  std::vector<int> values_;
  int next_;
  int last_ = -1;
};
}  // namespace

// The stack the sort takes does not grow with the list, whatever its order:
// 1,000 records in the adversary's order nest no deeper than 2 do.
TEST_F(DataControllerTest, SortNestsNoDeeperForALongListInTheWorstOrder) {
  auto stackUsed = [this](int ACount) {
    dc->OnCompare = nullptr;
    dc->ChangeSorting(1, soNone);
    dc->SetRecordCount(ACount);
    TAdversaryCompare* adversary = Create<TAdversaryCompare>(ACount);
    dc->OnCompare = TkxDataControllerCompareEvent(adversary, &TAdversaryCompare::Compare);
    char top;
    dc->ChangeSorting(1, soAscending);
    const uintptr_t used = reinterpret_cast<uintptr_t>(&top) - adversary->lowest;
    adversary->Free();
    dc->OnCompare = nullptr;
    return used;
  };
  const uintptr_t few = stackUsed(2);
  const uintptr_t many = stackUsed(1000);
  // A sort that nests a level per record takes over 100 KB here.
  EXPECT_LT(many, few + 4096) << few;
}

TEST_F(DataControllerTest, FocusStaysWithItsRecordWhenOthersComeAndGo) {
  Fill({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
  dc->ChangeFocusedRowIndex(2);
  dc->DeleteRecord(0);
  EXPECT_EQ("c", std::string(VarToStr(dc->GetValue(dc->GetFocusedRecordIndex(), 0))));
  dc->InsertRecord(0);
  EXPECT_EQ("c", std::string(VarToStr(dc->GetValue(dc->GetFocusedRecordIndex(), 0))));
  // The focused record going moves the focus to the one after it.
  dc->DeleteRecord(dc->GetFocusedRecordIndex());
  EXPECT_EQ("d", std::string(VarToStr(dc->GetValue(dc->GetFocusedRecordIndex(), 0))));
}

TEST_F(GroupedDataTest, SelectedSubgroupOfAlwaysExpandedGroupsSurvivesAReload) {
  dc->SetOptions(dc->Options() + dcoGroupsAlwaysExpanded);
  dc->SetMultiSelect(true);
  ASSERT_EQ((Lines{"g0:a+", "g1:1+", "r5", "g1:2+", "r1", "r3", "g0:b+", "g1:1+", "r0", "r4",
                   "g1:2+", "r2"}),
            RowLines(dc));
  dc->ChangeRowSelection(10, true);  // b / 2
  dc->DataChangedNotify(dckAll, -1, -1);
  ASSERT_EQ(1, dc->GetSelectedCount());
  EXPECT_EQ(10, dc->GetSelectedRowIndex(0));
}

TEST_F(DataControllerTest, FocusingARecordInACollapsedGroupExpandsIt) {
  Fill({{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}});
  dc->ChangeGroupIndex(0, 0);
  dc->ChangeFocusedRowIndex(1);  // group b
  ASSERT_EQ(0, dc->GetFocusedRecordIndex());
  // Record 1 lands on row 1 once group a is expanded: the old number of the
  // focus. Inside a bracket the rows are not rebuilt in between.
  dc->BeginUpdate();
  EXPECT_TRUE(dc->ChangeFocusedRecordIndex(1));
  dc->EndUpdate();
  EXPECT_EQ((Lines{"g0:a+", "r1", "r3", "g0:b"}), RowLines(dc));
  EXPECT_EQ(1, dc->GetFocusedRowIndex());
  EXPECT_EQ(1, dc->GetFocusedRecordIndex());
  dc->ChangeFocusedRowIndex(3);  // group b again
  dc->BeginUpdate();
  dc->ChangeExpanding(0, false, false);
  dc->FullExpand();
  EXPECT_EQ(3, dc->GetFocusedRowIndex());
  dc->EndUpdate();
  EXPECT_EQ(3, dc->GetFocusedRowIndex());
  EXPECT_EQ(0, dc->GetFocusedRecordIndex());
}
