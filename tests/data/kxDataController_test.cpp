// The data controller: records and values, the merging of data changes, the
// order of the messages to the bound control, loading, listeners, bookmarks,
// the incremental filter, the searches and the range errors.
#include "kxDataController.h"

#include <functional>

#include "DataControllerFixture.h"

namespace {

using Lines = std::vector<std::string>;

class TRaiser : public TObject {
  KL_CLASS(TRaiser, TObject)
 public:
  void Raise(TObject*) { throw Exception("handler failed"); }
};

class TEvents : public TObject {
  KL_CLASS(TEvents, TObject)
 public:
  Lines log;
  void BeforePost(TkxCustomDataController*) { log.push_back("before post"); }
  void AfterPost(TkxCustomDataController*) { log.push_back("after post"); }
};

// Runs each list of changes in one update bracket and expects one merged message. One cell, even
// when set twice, gives kind 0; several items of one record give kind 1 and item -1; changes to
// different records give kind 4 with the item and record of the last change. For {0, 1}, {0, 0},
// {2, 1} that is item 1, record 2.
TEST_F(DataControllerTest, MergeTable) {
  Fill({{"a", 1}, {"b", 2}, {"c", 3}});
  struct Change {
    int record, item;
  };
  struct Row {
    std::vector<Change> changes;
    const char* message;
  } rows[] = {
      {{{1, 0}}, "data 0 item 0 record 1"},
      {{{1, 0}, {1, 0}}, "data 0 item 0 record 1"},
      {{{1, 0}, {1, 1}}, "data 1 item -1 record 1"},
      {{{1, 0}, {1, 1}, {1, 2}}, "data 1 item -1 record 1"},
      {{{1, 0}, {2, 0}}, "data 4 item 0 record 2"},
      {{{0, 1}, {0, 0}, {2, 1}}, "data 4 item 1 record 2"},
      {{{-1, 0}, {0, 1}}, "data 4 item 1 record 0"},  // -1: a record appended first
  };
  int n = 0;
  for (const Row& row : rows) {
    control->Own.clear();
    dc->BeginUpdate();
    for (const Change& c : row.changes) {
      // Only the last row appends. It adds a fourth record, so placing it earlier would change the
      // data for the rows after it.
      if (c.record == -1)
        dc->AppendRecord();
      else
        dc->SetValue(c.record, c.item, ++n);
    }
    EXPECT_TRUE(control->Own.empty());
    dc->EndUpdate();
    EXPECT_EQ(Lines{row.message}, control->Lines("data")) << row.message;
  }
  // Outside a bracket each value is a message of its own.
  control->Own.clear();
  dc->SetValue(0, 0, "x");
  dc->SetValue(0, 1, 7);
  EXPECT_EQ((Lines{"data 0 item 0 record 0", "data 0 item 1 record 0"}), control->Lines("data"));
}

// The rows share one controller and must run in this order: the count goes from 2 to 3, 4, 3 and
// 0, and then stays at 0. A negative count is taken as 0, and setting the count it already has
// sends no message, which the null stands for. Growth gives kind 2 and shrinking kind 3.
TEST_F(DataControllerTest, RecordCountChangesAreInsertsAndDeletes) {
  Fill({{"a", 1}, {"b", 2}});
  struct Row {
    std::function<void()> action;
    int count;
    const char* message;
  } rows[] = {
      {[&] { dc->InsertRecord(dc->GetRecordCount()); }, 3, "data 2 item -1 record -1"},
      {[&] { dc->AppendRecord(); }, 4, "data 2 item -1 record -1"},
      {[&] { dc->DeleteRecord(0); }, 3, "data 3 item -1 record -1"},
      {[&] { dc->SetRecordCount(-5); }, 0, "data 3 item -1 record -1"},
      {[&] { dc->SetRecordCount(0); }, 0, nullptr},
  };
  for (const Row& row : rows) {
    control->Own.clear();
    dc->BeginUpdate();
    row.action();
    dc->EndUpdate();
    EXPECT_EQ(row.count, dc->GetRecordCount());
    EXPECT_EQ(row.message ? Lines{row.message} : Lines{}, control->Lines("data"));
  }
}

// Inserting at 1 moves "b" to record 2, and inserting at the count appends. The new records 1 and
// 3 start with null values.
TEST_F(DataControllerTest, InsertKeepsRecordsAndAppendsAtTheEnd) {
  Fill({{"a", 1}, {"b", 2}});
  dc->InsertRecord(1);
  dc->InsertRecord(dc->GetRecordCount());
  EXPECT_EQ(4, dc->GetRecordCount());
  EXPECT_EQ("a", VarToStr(dc->GetValue(0, 0)));
  EXPECT_TRUE(dc->GetValue(1, 0).IsNull());
  EXPECT_EQ("b", VarToStr(dc->GetValue(2, 0)));
  EXPECT_TRUE(dc->GetValue(3, 0).IsNull());
}

TEST_F(DataControllerTest, MessageOrderOfOneUpdateBracket) {
  Fill({{"a", 1}, {"b", 2}, {"c", 3}});
  TRecordingControl* other = Create<TRecordingControl>("B");
  // The second control writes to the log of the first, so one list shows the order between them.
  other->Log = &control->Own;
  dc->AddDataChangedListener(TNotifyEvent(other, &TRecordingControl::Listener));
  dc->BeginUpdate();
  // The requests are made in a different order from the one expected below: the order of the
  // messages is fixed by EndUpdate and not by the calls.
  dc->Changed(dccSorting | dccGrouping | dccSearch | dccSelection);
  dc->ChangeFocusedRowIndex(1);
  dc->StoreBookmark();
  dc->SetValue(1, 2, "note");
  dc->ChangeTextCompare(0, true);  // a layout change, sent as part of the data message
  EXPECT_TRUE(control->Own.empty());
  dc->EndUpdate();
  EXPECT_EQ((Lines{"data 0 item 2 record 1", "OnRecordChanged record 1 item 2", "OnDataChanged",
                   "listener B", "focused row -1>1", "focused record -1>1", "selection", "search",
                   "bookmark", "OnGroupingChanged", "OnSortingChanged"}),
            control->Own);
  // Without a data change the layout message takes its place.
  control->Own.clear();
  dc->BeginUpdate();
  dc->ChangeTextCompare(0, false);
  // dccUpdateRecord alone gives a message of its own, as shown below, but in a bracket with a
  // layout change only the layout message is sent.
  dc->Changed(dccUpdateRecord);
  dc->EndUpdate();
  EXPECT_EQ(Lines{"layout"}, control->Own);
  control->Own.clear();
  dc->Changed(dccUpdateRecord);
  EXPECT_EQ(Lines{"update record 1"}, control->Own);
  dc->RemoveDataChangedListener(TNotifyEvent(other, &TRecordingControl::Listener));
  other->Free();
}

TEST_F(DataControllerTest, RaisingHandlerLeavesBracketsBalanced) {
  Fill({{"a", 1}});
  TRaiser* raiser = Create<TRaiser>();
  dc->OnDataChanged = TNotifyEvent(raiser, &TRaiser::Raise);
  dc->BeginUpdate();
  dc->SetValue(0, 0, "x");
  dc->SetValue(0, 1, 5);
  // The two values were merged into one pending change when the handler threw. The lock must be
  // released and the pending kind set back to dckAll all the same, or later changes would stay
  // held or be merged with old ones.
  EXPECT_THROW(dc->EndUpdate(), Exception);
  EXPECT_FALSE(dc->DataControllerInfo()->IsLocked());
  EXPECT_EQ(dckAll, dc->PendingDataChangeKind());
  control->Bind(dc);
  control->Own.clear();
  dc->SetValue(0, 0, "y");
  EXPECT_EQ(Lines{"data 0 item 0 record 0"}, control->Lines("data"));
  raiser->Free();
}

TEST_F(DataControllerTest, RangeErrorsAndTheirTexts) {
  Fill({{"a", 1}, {"b", 2}});
  // With two records and three items, records 0 to 1 and items 0 to 2 are valid. InsertRecord also
  // takes 2, the append position, so 3 is the first index it refuses. GetEditValue fails on a
  // valid item because no record is focused.
  struct Row {
    const char* text;
    std::function<void()> action;
  } rows[] = {
      {"RecordIndex out of range", [&] { dc->GetValue(2, 0); }},
      {"RecordIndex out of range", [&] { dc->GetValue(-1, 0); }},
      {"RecordIndex out of range", [&] { dc->SetValue(5, 0, 1); }},
      {"RecordIndex out of range", [&] { dc->InsertRecord(3); }},
      {"RecordIndex out of range", [&] { dc->InsertRecord(-1); }},
      {"RecordIndex out of range", [&] { dc->DeleteRecord(2); }},
      {"RecordIndex out of range", [&] { dc->GetEditValue(0, 0); }},
      {"ItemIndex out of range", [&] { dc->GetValue(0, 3); }},
      {"ItemIndex out of range", [&] { dc->GetDisplayText(0, -1); }},
      {"ItemIndex out of range", [&] { dc->ChangeTextStored(3, true); }},
      {"ItemIndex out of range", [&] { dc->FindRecordIndexByText(0, 3, "a", true, true, true); }},
      {"RowIndex out of range", [&] { dc->GetRowRecordIndex(2); }},
      {"RowIndex out of range", [&] { dc->GetRowRecordIndex(-1); }},
      {"Item already exists", [&] { dc->AddItem(columns[1]); }},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.text, MessageOf<EkxInvalidDataControllerOperation>(row.action)) << row.text;
  EXPECT_EQ(2, dc->GetRecordCount());
}

TEST_F(DataControllerTest, ValueWithoutDefinitionStoresNothing) {
  Fill({{"a", 1}});
  // A null class takes the definition away from item 2. The item stays, so the index is still
  // valid: writes are dropped without a message, and reads give null and an empty text.
  dc->ChangeValueTypeClass(2, nullptr);
  control->Own.clear();
  dc->SetValue(0, 2, "lost");
  EXPECT_TRUE(dc->GetValue(0, 2).IsNull());
  EXPECT_TRUE(control->Lines("data").empty());
  EXPECT_EQ("", dc->GetDisplayText(0, 2));
}

TEST_F(DataControllerTest, DataChangedWaitsForLoaded) {
  // While the owner is loading, OnDataChanged and OnRecordChanged are held back. The three data
  // messages are one for the record count and one for each value.
  owner->IncludeState(csLoading);
  dc->SetRecordCount(2);
  dc->SetValue(0, 0, "a");
  dc->SetValue(1, 0, "b");
  EXPECT_TRUE(control->Lines("OnDataChanged").empty());
  EXPECT_TRUE(control->Lines("OnRecordChanged").empty());
  EXPECT_EQ(3u, control->Lines("data").size());  // the messages still go
  owner->ExcludeState(csLoading);
  // The first call sends the one event that was held back; the second finds nothing waiting.
  dc->Loaded();
  EXPECT_EQ(Lines{"OnDataChanged"}, control->Lines("OnDataChanged"));
  dc->Loaded();
  EXPECT_EQ(1u, control->Lines("OnDataChanged").size());
}

TEST_F(DataControllerTest, ListenersAreRemovedByMethodAndObject) {
  TRecordingControl* a = Create<TRecordingControl>("A");
  TRecordingControl* b = Create<TRecordingControl>("B");
  a->Log = b->Log = &control->Own;
  dc->AddDataChangedListener(TNotifyEvent(a, &TRecordingControl::Listener));
  dc->AddDataChangedListener(TNotifyEvent(b, &TRecordingControl::Listener));
  // The same object is registered twice with different methods, so removing Listener must leave
  // DataChanged in place.
  dc->AddDataChangedListener(TNotifyEvent(a, &TRecordingControl::DataChanged));
  dc->RemoveDataChangedListener(TNotifyEvent(a, &TRecordingControl::Listener));
  // With the event cleared, the "OnDataChanged" line expected below comes from the DataChanged
  // method that a still has registered as a listener.
  dc->OnDataChanged = nullptr;
  dc->OnRecordChanged = nullptr;
  control->Own.clear();
  dc->SetRecordCount(1);
  // Nothing was focused before or after: no focus message.
  EXPECT_EQ((Lines{"data 2 item -1 record -1", "listener B", "OnDataChanged"}), control->Own);
  a->Free();
  b->Free();
}

// Partial matching compares the start of the text, ignoring case: from 1, "a" passes over "Banana"
// and finds record 2. Without it the whole text must match, so "banan" finds nothing. The start
// record is examined first. With wrap, a backward search for "ch" from 1 tries 1, 0, 4 and then
// finds 3. A start of -1 or 5 gives -1 even with wrap.
TEST_F(DataControllerTest, FindByTextForwardAndBackwardWithWrap) {
  Fill({{"apple", 0}, {"Banana", 1}, {"avocado", 2}, {"cherry", 3}, {"Apricot", 4}});
  struct Row {
    int start;
    const char* text;
    bool partial, wrap, forward;
    int expected;
  } rows[] = {
      {0, "a", true, false, true, 0},      {1, "a", true, false, true, 2},
      {3, "a", true, false, true, 4},      {3, "av", true, true, true, 2},
      {3, "av", true, false, true, -1},    {0, "ban", true, true, true, 1},
      {2, "BANANA", false, true, true, 1}, {2, "banan", false, true, true, -1},
      {2, "a", true, false, false, 2},     {1, "a", true, false, false, 0},
      {1, "ch", true, false, false, -1},   {1, "ch", true, true, false, 3},
      {4, "x", true, true, false, -1},     {5, "a", true, true, true, -1},
      {-1, "a", true, true, true, -1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.expected,
              dc->FindRecordIndexByText(row.start, 0, row.text, row.partial, row.wrap, row.forward))
        << row.start << " " << row.text << " " << row.forward;
}

TEST_F(DataControllerTest, BackwardSearchFromTheLastExaminesEveryPosition) {
  Fill({{"zeta", 0}, {"b", 1}, {"c", 2}});
  // Only position 0 matches: a backward scan from the last reaches it.
  EXPECT_EQ(0, dc->FindRecordIndexByText(2, 0, "ze", true, false, false));
}

TEST_F(DataControllerTest, FindByFieldValues) {
  Fill({{"a", 1}, {"b", 2}, {"a", 2}, {"b", 2}});
  // The values to look for are kept in an internal record of the storage, which is not one of the
  // four records searched; the test deletes it itself at the end.
  int values = dc->DataStorage()->AddInternalRecord();
  TkxCustomDataField* name = dc->GetItemField(0);
  TkxCustomDataField* count = dc->GetItemField(1);
  // All listed fields must match and the others are ignored: "a" with 9 finds record 0 by name
  // alone. The first match wins, and an empty field list finds nothing.
  struct Row {
    Variant name, count;
    std::vector<TkxCustomDataField*> fields;
    int expected;
  } rows[] = {
      {"a", 2, {name, count}, 2}, {"b", 2, {name, count}, 1},  {"a", 2, {count}, 1},
      {"a", 9, {name}, 0},        {"c", 1, {name, count}, -1}, {"a", 1, {}, -1},
      {Null(), 1, {name}, -1},
  };
  for (const Row& row : rows) {
    dc->DataStorage()->SetValue(values, name->GetValueDef(), row.name);
    dc->DataStorage()->SetValue(values, count->GetValueDef(), row.count);
    EXPECT_EQ(row.expected, dc->FindRecordIndexByFieldValues(values, row.fields))
        << VarToStr(row.name) << " " << VarToStr(row.count);
  }
  dc->DataStorage()->DeleteRecord(values);
}

TEST_F(DataControllerTest, TextCompareCanBeSwitchedOffAgain) {
  dc->ChangeTextCompare(1, true);
  EXPECT_TRUE(dc->GetItemTextCompare(1));
  dc->ChangeTextCompare(1, false);
  EXPECT_FALSE(dc->GetItemTextCompare(1));
  EXPECT_FALSE(dc->GetItemField(1)->TextCompare());
}

TEST_F(DataControllerTest, ValuesAndTextsOfSeveralFields) {
  Fill({{"a", 1}, {"b", 2}});
  TkxCustomDataField* name = dc->GetItemField(0);
  TkxCustomDataField* count = dc->GetItemField(1);
  // The shape of the result depends on the number of fields: two give an array counted from 0, one
  // gives the plain value and none gives null.
  Variant both = dc->GetRecordValuesByFields(1, {name, count});
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(0, VarArrayLowBound(both, 1));
  EXPECT_EQ(1, VarArrayHighBound(both, 1));
  EXPECT_EQ("b", VarToStr(both[0]));
  EXPECT_EQ(2, both[1].AsInteger());
  EXPECT_EQ(2, dc->GetRecordValuesByFields(1, {count}).AsInteger());
  EXPECT_TRUE(dc->GetRecordValuesByFields(1, {}).IsNull());
  // Keeping texts makes a new definition: the item's values start again.
  dc->ChangeTextStored(0, true);
  EXPECT_TRUE(dc->GetItemTextStored(0));
  EXPECT_TRUE(dc->GetValue(1, 0).IsNull());
  dc->SetValue(0, 0, "x");
  dc->SetDisplayText(0, 0, "shown");
  EXPECT_EQ("shown", dc->GetDisplayText(0, 0));
  EXPECT_EQ("x", VarToStr(dc->GetValue(0, 0)));
}

TEST_F(DataControllerTest, BookmarksFollowTheFilteredRecords) {
  Fill({{"a", 1}, {"b", 2}, {"c", 3}});
  dc->ChangeFocusedRowIndex(2);
  control->Own.clear();
  dc->StoreBookmark();
  EXPECT_EQ(Lines{"bookmark"}, control->Own);
  EXPECT_TRUE(dc->IsBookmarkAvailable());
  EXPECT_TRUE(dc->IsBookmarkRow(2));
  dc->StoreBookmark();  // the same record: no message
  EXPECT_EQ(1u, control->Own.size());
  dc->ChangeFocusedRowIndex(0);
  dc->RestoreBookmark();
  EXPECT_EQ(2, dc->GetFocusedRecordIndex());
  // Filtering the bookmarked record out loses the bookmark.
  control->Own.clear();
  dc->SetIncrementalFilter(0, "a");
  EXPECT_FALSE(dc->IsBookmarkAvailable());
  EXPECT_EQ(1u, control->Lines("bookmark").size());
  dc->ResetIncrementalFilter();
  control->Own.clear();
  // The bookmark did not come back with the records, so there is nothing to reset and no message
  // is sent.
  dc->ResetBookmark();
  EXPECT_TRUE(control->Own.empty());
}

TEST_F(DataControllerTest, IncrementalFilter) {
  Fill({{"apple", 1}, {"Banana", 2}, {"apricot", 3}, {"cherry", 4}});
  EXPECT_EQ(1, dc->SetIncrementalFilter(0, "b"));
  EXPECT_EQ(1, dc->GetFilteredRecordCount());
  EXPECT_TRUE(dc->IsIncrementalFilterActive());
  // The result tells whether the text changed, so repeating "AP" gives false. It finds "apple" and
  // "apricot" whatever the case, which makes filtered position 1 record 2.
  EXPECT_TRUE(dc->ChangeIncrementalFilterText("AP"));
  EXPECT_FALSE(dc->ChangeIncrementalFilterText("AP"));
  EXPECT_EQ(2, dc->GetFilteredRecordCount());
  EXPECT_EQ(2, dc->GetFilteredRecordIndex(1));
  EXPECT_EQ(-1, dc->SetIncrementalFilter(0, "x"));
  dc->ResetIncrementalFilter();
  EXPECT_FALSE(dc->IsIncrementalFilterActive());
  EXPECT_EQ(4, dc->GetFilteredRecordCount());
}

TEST_F(DataControllerTest, FilterCriteriaFilterRowsWhenActive) {
  Fill({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
  // The condition is only stored until the filter is made active, so all four rows still show.
  // Then Count > 1 leaves records 1 to 3, and excluding "c" leaves records 1 and 3.
  dc->Filter()->AddItem(nullptr, columns[1], foGreater, 1, "1");
  EXPECT_EQ(4, dc->GetRowCount());
  dc->Filter()->SetActive(true);
  EXPECT_EQ(3, dc->GetRowCount());
  dc->Filter()->Root()->AddItem(columns[0], foNotEqual, "c", "c");
  EXPECT_EQ((std::vector<int>{1, 3}),
            (std::vector<int>{dc->GetRowRecordIndex(0), dc->GetRowRecordIndex(1)}));
  EXPECT_EQ("(Count > 1) and (Name <> c)", dc->Filter()->GetFilterCaption());
  EXPECT_EQ("(Count > 1) AND (Name <> 'c')", dc->Filter()->GetFilterText());
  // Removing the item takes its conditions with it.
  dc->RemoveItem(columns[0]);
  EXPECT_EQ("(Count > 1)", dc->Filter()->GetFilterText());
  EXPECT_EQ(3, dc->GetRowCount());
}

TEST_F(DataControllerTest, AFilterThatRaisesShowsNoRecordAndSaysSo) {
  Fill({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
  // Texts compared with a number: a variant error for every record.
  dc->Filter()->AddItem(nullptr, columns[0], foLess, 5, "5");
  for (bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "grouped" : "plain");
    // An index of -1 takes the item out of the grouping. The four counts differ, so grouping gives
    // four group rows, and full expansion shows 4 + 4 = 8 rows.
    dc->ChangeGroupIndex(1, grouped ? 0 : -1);
    dc->FullExpand();
    ASSERT_EQ(grouped ? 8 : 4, dc->GetRowCount());
    control->Own.clear();
    EXPECT_THROW(dc->Filter()->SetActive(true), EVariantError);
    // The error does not switch the filter off. The rows and filtered records are empty and the
    // focus is gone, while the four records stay stored.
    EXPECT_TRUE(dc->Filter()->Active());
    EXPECT_EQ(0, dc->GetRowCount());
    EXPECT_EQ(0, dc->GetFilteredRecordCount());
    EXPECT_EQ(-1, dc->GetFocusedRecordIndex());
    // The control was told that the rows changed before the error went on.
    EXPECT_EQ(1u, control->Lines("data").size());
    // Every later rebuild fails the same way and still shows nothing.
    EXPECT_THROW(dc->SetValue(2, 1, 30), EVariantError);
    EXPECT_EQ(0, dc->GetRowCount());
    EXPECT_EQ(4, dc->GetRecordCount());
    // Switched off, the filter shows every record again.
    dc->Filter()->SetActive(false);
    EXPECT_EQ(4, dc->GetFilteredRecordCount());
    // Puts the value 3 back over the 30 tried above, so the next pass begins with the same data.
    dc->SetValue(2, 1, 3);
  }
  // With soft comparison the failing condition is false instead: nothing passes.
  dc->Filter()->SetOptions({fcoSoftCompare});
  EXPECT_NO_THROW(dc->Filter()->SetActive(true));
  EXPECT_EQ(0, dc->GetFilteredRecordCount());
}

TEST_F(DataControllerTest, FilterFileEnvelopeWithConditions) {
  dc->Filter()->SetActive(true);
  dc->Filter()->AddItem(nullptr, columns[1], foEqual, 5, "5");
  TMemoryStream* s = Create<TMemoryStream>();
  dc->Filter()->SaveToStream(s);
  std::string bytes(static_cast<const char*>(s->Memory()), static_cast<std::size_t>(s->Size()));
  const unsigned char criteria[] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0,    // header, AND
      1,    0,    0,    0,          // one entry
      0,    0,                      // a condition, equal
      1,    0,    0,    0,    '5',  // display text
      11,   0,    0,    0,          // the item's identifier
      2,    5,                      // 5
  };
  // The length 20 keeps the closing zero byte of the first literal. The short literals are joined
  // with + because a hex escape takes in every hex digit after it: written together, "\x0D" would
  // swallow the F of "Filter".
  std::string expected = std::string("TPF0\x0ETFilterWrapper\x00", 20) + "\x0D" +
                         "Filter.Active\x09" + "\x0F" + "Filter.Criteria\x0A" +
                         std::string("\x16\x00\x00\x00", 4) +
                         std::string(reinterpret_cast<const char*>(criteria), sizeof(criteria)) +
                         std::string("\x00\x00", 2);
  EXPECT_EQ(expected, bytes);

  // Clearing the filter and switching it off makes sure that the state checked after loading comes
  // from the stream.
  dc->Filter()->Clear();
  dc->Filter()->SetActive(false);
  s->SetPosition(0);
  control->Own.clear();
  dc->Filter()->LoadFromStream(s);
  EXPECT_TRUE(dc->Filter()->Active());
  EXPECT_EQ("(Count = 5)", dc->Filter()->GetFilterText());
  s->Free();
}

TEST_F(DataControllerTest, FocusMovePostsPendingEdit) {
  Fill({{"a", 1}, {"b", 2}});
  TEvents* events = Create<TEvents>();
  dc->OnBeforePost = TkxDataControllerNotifyEvent(events, &TEvents::BeforePost);
  dc->OnAfterPost = TkxDataControllerNotifyEvent(events, &TEvents::AfterPost);
  dc->ChangeFocusedRowIndex(0);
  dc->Edit();
  EXPECT_TRUE(dc->IsEditing());
  EXPECT_EQ(dceEdit, dc->GetEditState());
  EXPECT_TRUE(dc->SetEditValue(0, "changed", 0));
  EXPECT_EQ(dceEdit | dceChanging | dceModified, dc->GetEditState());
  // Moving the focus posts the edit, with one event before and one after, and the value lands in
  // record 0, which was focused while editing.
  dc->ChangeFocusedRowIndex(1);
  EXPECT_FALSE(dc->IsEditing());
  EXPECT_EQ((Lines{"before post", "after post"}), events->log);
  EXPECT_EQ("changed", VarToStr(dc->GetValue(0, 0)));
  // The controller outlives events, so its handlers must be cleared before that object is freed.
  dc->OnBeforePost = nullptr;
  dc->OnAfterPost = nullptr;
  events->Free();
}

// With no records there is nothing to delete, so dceopDelete appears only after the first record
// is filled in.
TEST_F(DataControllerTest, EditOperations) {
  EXPECT_EQ(dceopAppend | dceopEdit | dceopInsert | dceopItemEdit, dc->GetEditOperations());
  Fill({{"a", 1}});
  EXPECT_EQ(dceopAppend | dceopDelete | dceopEdit | dceopInsert | dceopItemEdit,
            dc->GetEditOperations());
}

TEST_F(DataControllerTest, InterfaceWithoutCounting) {
  IInterface* intf = nullptr;
  ASSERT_EQ(S_OK, dc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&intf)));
  EXPECT_EQ(static_cast<IInterface*>(dc), intf);
  // The controller is not reference counted: both calls return -1, and its life does not depend on
  // them.
  EXPECT_EQ(static_cast<unsigned long>(-1), intf->_AddRef());
  EXPECT_EQ(static_cast<unsigned long>(-1), intf->_Release());
  const TGUID other = {
      0x6c1d0f3e, 0x52aa, 0x4f0b, {0x9d, 0x11, 0x2e, 0x44, 0x70, 0x18, 0xa5, 0x3c}};
  void* none = nullptr;
  EXPECT_EQ(E_NOINTERFACE, dc->QueryInterface(other, &none));
  EXPECT_EQ(nullptr, none);
}

}  // namespace
