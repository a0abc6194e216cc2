// Record editing of a data controller: the events in order, posting,
// cancelling and deleting records, group rows and selections.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DataControllerFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Logs the editing events of a controller into a control's log.
class TEditEvents : public TObject {
  KL_CLASS(TEditEvents, TObject)
 public:
  explicit TEditEvents(TRecordingControl* AControl) : control_(AControl) {}
  // Each handler is a method pointer bound to this object, so the object has to stay alive for as
  // long as the controller may raise events. Tests that need another handler assign over one of
  // these, as the freeing test at the end does with OnBeforePost.
  void Bind(TkxCustomDataController* dc) {
    using N = TkxDataControllerNotifyEvent;
    using R = TkxDataControllerRecordEvent;
    dc->OnBeforeInsert = N(this, &TEditEvents::BeforeInsert);
    dc->OnNewRecord = R(this, &TEditEvents::NewRecord);
    dc->OnAfterInsert = N(this, &TEditEvents::AfterInsert);
    dc->OnBeforePost = N(this, &TEditEvents::BeforePost);
    dc->OnAfterPost = N(this, &TEditEvents::AfterPost);
    dc->OnBeforeCancel = N(this, &TEditEvents::BeforeCancel);
    dc->OnAfterCancel = N(this, &TEditEvents::AfterCancel);
    dc->OnBeforeDelete = R(this, &TEditEvents::BeforeDelete);
    dc->OnAfterDelete = N(this, &TEditEvents::AfterDelete);
  }
  void BeforeInsert(TkxCustomDataController*) { Add("BeforeInsert"); }
  // The two record events write their index after the name, so a test can check where a new record
  // went or which record is about to go, as in "NewRecord 3".
  void NewRecord(TkxCustomDataController*, int r) { Add("NewRecord " + std::to_string(r)); }
  void AfterInsert(TkxCustomDataController*) { Add("AfterInsert"); }
  void BeforePost(TkxCustomDataController*) { Add("BeforePost"); }
  void AfterPost(TkxCustomDataController*) { Add("AfterPost"); }
  void BeforeCancel(TkxCustomDataController*) { Add("BeforeCancel"); }
  void AfterCancel(TkxCustomDataController*) { Add("AfterCancel"); }
  void BeforeDelete(TkxCustomDataController*, int r) { Add("BeforeDelete " + std::to_string(r)); }
  void AfterDelete(TkxCustomDataController*) { Add("AfterDelete"); }
  // Events go into the same log as the control's own messages. That shared list is what lets a
  // test compare the order of an event with the data and focus messages around it.
  void Add(const std::string& s) { control_->Add(s); }

 private:
  TRecordingControl* control_;
};

class EditingTest : public DataControllerTest {
 protected:
  // The controller and the control already exist here. The handlers are bound before Fill, so
  // whatever Fill causes is logged as well, and tests that compare the log clear it first.
  void SetUp() override {
    events = Create<TEditEvents>(control);
    events->Bind(dc);
    Fill({{"a", 1}, {"b", 2}, {"c", 3}});
  }
  void TearDown() override { events->Free(); }
  // The events and the data and focused-record messages, in order.
  Lines Log() const {
    // Calling rfind with position 0 tests for a prefix. Dropping the "On", "focused row",
    // "selection" and "update record" lines leaves the editing events with the "data" and "focused
    // record" messages, which is what the expected lists below contain.
    Lines r;
    for (const auto& s : control->Own)
      if (s.rfind("On", 0) != 0 && s.rfind("focused row", 0) != 0 && s != "selection" &&
          s != "update record -2147483647" && s.rfind("update record", 0) != 0)
        r.push_back(s);
    return r;
  }
  std::vector<std::string> Names() {
    // Reads column 0 of the records in record order, not row order. A Null name comes out as an
    // empty string, which is how a freshly inserted record shows up in the expected names.
    std::vector<std::string> names;
    for (int r = 0; r < dc->GetRecordCount(); ++r)
      names.push_back(std::string(VarToStr(dc->GetValue(r, 0))));
    return names;
  }
  TEditEvents* events = nullptr;
};

}  // namespace

// Each case prepares a state, clears the log, performs one action and then compares both the
// messages and the names left. An inserted record takes the focused record's index: with the focus
// on 1 the names become a, empty, b, c.
TEST_F(EditingTest, EventOrderTable) {
  struct Case {
    const char* name;
    // Runs before the log is cleared, so its own messages are not part of the expected lines.
    std::function<void(TkxCustomDataController*)> prepare;
    std::function<void(TkxCustomDataController*)> act;
    Lines expected;
    std::vector<std::string> names;
  } cases[] = {
      {"insert",
       [](TkxCustomDataController* dc) { dc->ChangeFocusedRowIndex(1); },
       [](TkxCustomDataController* dc) { dc->Insert(); },
       {"BeforeInsert", "NewRecord 1", "data 2 item -1 record -1",
        "focused record 2>2",  // the focused record moved up to 2
        "focused record 2>1", "AfterInsert"},
       {"a", "", "b", "c"}},
      {"append",
       [](TkxCustomDataController* dc) { dc->ChangeFocusedRowIndex(0); },
       [](TkxCustomDataController* dc) { dc->Append(); },
       {"BeforeInsert", "NewRecord 3", "data 2 item -1 record -1",
        "focused record 0>0",  // inserted records tell the focused record again
        "focused record 0>3", "AfterInsert"},
       {"a", "b", "c", ""}},
      {"insert over a pending edit",
       [](TkxCustomDataController* dc) {
         // The insert has to post the open edit first. Record 2 becomes "z", then the new record
         // takes index 2 and pushes "z" to 3, which is why the focus is reported as 3>3 before it
         // moves 3>2.
         dc->ChangeFocusedRowIndex(2);
         dc->SetEditValue(0, "z", 0);
       },
       [](TkxCustomDataController* dc) { dc->Insert(); },
       {"BeforePost", "data 1 item -1 record 2", "AfterPost", "BeforeInsert", "NewRecord 2",
        "data 2 item -1 record -1", "focused record 3>3", "focused record 3>2", "AfterInsert"},
       {"a", "b", "", "z"}},
      {"post",
       [](TkxCustomDataController* dc) {
         // The post changes one record in place, so the data message names record 0 and no focus
         // message follows.
         dc->ChangeFocusedRowIndex(0);
         dc->SetEditValue(0, "x", 0);
       },
       [](TkxCustomDataController* dc) { dc->Post(); },
       {"BeforePost", "data 1 item -1 record 0", "AfterPost"},
       {"x", "b", "c"}},
      {"post of an untouched insert",
       [](TkxCustomDataController* dc) {
         // The insert makes four records with the new one at index 2. As no value is set, Post
         // takes the cancel path: BeforeCancel is logged instead of BeforePost, the new record
         // goes, and index 2 is "c" again.
         dc->ChangeFocusedRowIndex(2);
         dc->Insert();
       },
       [](TkxCustomDataController* dc) { dc->Post(); },
       {"BeforeCancel", "data 3 item -1 record -1", "focused record 2>2", "AfterCancel",
        "data 4 item -1 record -1"},
       {"a", "b", "c"}},
      {"cancel",
       [](TkxCustomDataController* dc) {
         dc->ChangeFocusedRowIndex(1);
         dc->SetEditValue(0, "x", 0);
         dc->SetEditValue(1, 99, 0);
         // This writes to the record under edit directly and not through the edit value. The names
         // checked here do not cover column 2; the test after this table checks that such a write
         // is undone too.
         dc->SetValue(1, 2, "also");
       },
       [](TkxCustomDataController* dc) { dc->Cancel(); },
       {"BeforeCancel", "data 4 item -1 record -1", "AfterCancel"},
       {"a", "b", "c"}},
      {"delete",
       [](TkxCustomDataController* dc) { dc->ChangeFocusedRowIndex(1); },
       [](TkxCustomDataController* dc) { dc->DeleteFocused(); },
       {"BeforeDelete 1", "data 3 item -1 record -1", "focused record 1>1", "AfterDelete"},
       {"a", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refilled for each case, because the actions before it have changed, added or deleted
    // records.
    Fill({{"a", 1}, {"b", 2}, {"c", 3}});
    c.prepare(dc);
    // Has to come after prepare and before act, otherwise the messages of the preparation would
    // appear in the comparison.
    control->Own.clear();
    c.act(dc);
    EXPECT_EQ(c.expected, Log());
    EXPECT_EQ(c.names, Names());
    // The insert and append cases end with the new record still in edit. It is cancelled here so
    // that the next Fill does not meet an open edit.
    if (dc->IsEditing()) dc->Cancel();
    // Takes the focus off, so the next prepare step starts without a focused row.
    dc->ChangeFocusedRowIndex(-1);
  }
}

// Two columns are changed in different ways, one through the edit value and one by a direct write
// of Null. Cancel has to bring back both, so the saved copy must hold the whole record and not
// just the edited item.
TEST_F(EditingTest, CancelRestoresEveryValueOfTheSavedCopy) {
  dc->SetValue(1, 2, "note");
  dc->ChangeFocusedRowIndex(1);
  dc->Edit();
  dc->SetEditValue(0, "x", 0);
  dc->SetValue(1, 2, Null());
  // Edit alone sets the edit flag; the value set afterwards adds the changing and modified flags.
  // Cancel has to clear all three.
  EXPECT_EQ(dceEdit | dceChanging | dceModified, dc->GetEditState());
  dc->Cancel();
  EXPECT_EQ("b", std::string(VarToStr(dc->GetValue(1, 0))));
  EXPECT_EQ("note", std::string(VarToStr(dc->GetValue(1, 2))));
  EXPECT_EQ(0, dc->GetEditState());
  // With the edit over there is no editing record, so reading an edit value raises instead of
  // falling back to the focused record.
  EXPECT_EQ("RecordIndex out of range",
            MessageOf<EkxInvalidDataControllerOperation>([&] { dc->GetEditValue(0, 0); }));
}

// The appended record has index 3, which no longer exists after the cancel. The focus therefore
// drops to 2, the new last record. A value is set first to show that a modified insert is removed
// as well.
TEST_F(EditingTest, CancelOfTheLastInsertedRecordFocusesTheOneBefore) {
  dc->ChangeFocusedRowIndex(2);
  dc->Append();
  ASSERT_EQ(3, dc->GetFocusedRecordIndex());
  dc->SetEditValue(0, "d", 0);
  dc->Cancel();
  EXPECT_EQ(3, dc->GetRecordCount());
  EXPECT_EQ(2, dc->GetFocusedRecordIndex());
}

// A second insert over a new record that nobody changed adds nothing and logs nothing, not even
// BeforeInsert. The count stays at 4, the three filled records and the one new one.
TEST_F(EditingTest, UntouchedInsertIsReused) {
  dc->ChangeFocusedRowIndex(0);
  dc->Insert();
  control->Own.clear();
  dc->Insert();
  EXPECT_TRUE(control->Own.empty());
  EXPECT_EQ(4, dc->GetRecordCount());
  // A display text that is empty stores Null.
  ASSERT_TRUE(dc->SetEditValue(0, "", 1));
  EXPECT_TRUE(dc->GetValue(0, 0).IsNull());
}

// A value typed into the new item row is held apart from the records: the count stays 3 until
// Post, which then appends the record at index 3.
TEST_F(EditingTest, NewItemRowPostAppendsOneRecord) {
  dc->SetUseNewItemRowForEditing(true);
  dc->SetNewItemRowFocused(true);
  EXPECT_TRUE(dc->IsNewItemRowFocused());
  // Reads Null before anything is typed, since there is no record behind the row yet.
  EXPECT_TRUE(dc->GetEditValue(0, 0).IsNull());
  dc->SetEditValue(0, "new", 0);
  EXPECT_EQ(3, dc->GetRecordCount());
  control->Own.clear();
  dc->Post();
  EXPECT_EQ(4, dc->GetRecordCount());
  EXPECT_EQ("new", std::string(VarToStr(dc->GetValue(3, 0))));
  // The new record is reported once, as one changed record, last.
  Lines data = control->Lines("data");
  ASSERT_FALSE(data.empty());
  EXPECT_EQ("data 1 item -1 record 3", data.back());
  EXPECT_EQ(1, std::count(data.begin(), data.end(), "data 1 item -1 record 3"));
  EXPECT_EQ(Lines{"OnRecordChanged record 3 item -1"}, control->Lines("OnRecordChanged record 3"));
  EXPECT_FALSE(dc->IsEditing());
}

TEST_F(EditingTest, InsertTakesTheGroupingValuesOfItsNeighbour) {
  Fill({{"a", 1}, {"b", 2}, {"a", 3}});
  dc->ChangeGroupIndex(0, 0);
  dc->FullExpand();
  for (bool assign : {true, false}) {
    SCOPED_TRACE(assign ? "assigned" : "not assigned");
    // The option is taken out first, so the next line decides alone whether it is set, whatever
    // the previous pass or the default left.
    TkxDataControllerOptions options = dc->Options() - dcoAssignGroupingValues;
    dc->SetOptions(assign ? options + dcoAssignGroupingValues : options);
    // The first pass leaves its posted record behind, so the second starts with four records. That
    // record took "a" as well, so record 2 is in group a either way.
    dc->ChangeFocusedRecordIndex(2);  // in group a
    dc->Insert();
    int record = dc->GetEditingRecordIndex();
    EXPECT_EQ(assign ? "a" : "", std::string(VarToStr(dc->GetValue(record, 0))));
    // A value has to be set, otherwise the post would drop the untouched insert instead of keeping
    // it.
    dc->SetEditValue(1, 9, 0);
    dc->Post();
  }
}

// Group a holds records 0, 2 and 4, spread over subgroup 1 (records 0 and 4) and subgroup 3
// (record 2). They go from the highest index down, so removing one does not shift the indexes of
// those still to go.
TEST_F(EditingTest, DeletingAGroupRowDeletesItsRecordsEachWithEvents) {
  Fill({{"a", 1}, {"b", 2}, {"a", 3}, {"b", 1}, {"a", 1}});
  dc->ChangeGroupIndex(0, 0);
  dc->ChangeGroupIndex(1, 1);
  dc->ChangeFocusedRowIndex(0);  // group a with subgroups 1 and 3
  control->Own.clear();
  dc->DeleteFocused();
  Lines expected = {"BeforeDelete 4", "AfterDelete",    "BeforeDelete 2",
                    "AfterDelete",    "BeforeDelete 0", "AfterDelete"};
  Lines events;
  for (const auto& s : control->Own)
    if (s.rfind("BeforeDelete", 0) == 0 || s == "AfterDelete") events.push_back(s);
  EXPECT_EQ(expected, events);
  EXPECT_EQ((std::vector<std::string>{"b", "b"}), Names());
  // The three deletions are gathered into one data message, although the delete events come for
  // each record.
  EXPECT_EQ(1u, control->Lines("data").size());
}

// Row 0 stands for records 0 and 2, row 2 is record 2 again and row 6 is record 3. Joined without
// the duplicate that is 0, 2 and 3, deleted from the highest index down.
TEST_F(EditingTest, DeleteSelectionDeletesEachRecordOnce) {
  Fill({{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}});
  dc->ChangeGroupIndex(0, 0);
  dc->FullExpand();
  dc->SetMultiSelect(true);
  // Rows: a, 0, 2, b, 1, c, 3. The group a and its record 2 are both selected.
  dc->ChangeRowSelection(0, true);
  dc->ChangeRowSelection(2, true);
  dc->ChangeRowSelection(6, true);
  control->Own.clear();
  dc->DeleteSelection();
  Lines events;
  for (const auto& s : control->Own)
    if (s.rfind("BeforeDelete", 0) == 0) events.push_back(s);
  EXPECT_EQ((Lines{"BeforeDelete 3", "BeforeDelete 2", "BeforeDelete 0"}), events);
  EXPECT_EQ((std::vector<std::string>{"b"}), Names());
  EXPECT_EQ(0, dc->GetSelectedCount());
}

// The handler frees the controller in the middle of Post, so Post must notice this after the event
// and not touch the object again.
TEST_F(EditingTest, PostSurvivesAHandlerThatFreesTheController) {
  struct TFreer : TObject {
    TkxCustomDataController** Target;
    void Free(TkxCustomDataController* dc) {
      dc->TObject::Free();
      *Target = nullptr;
    }
  } freer;
  TkxCustomDataController* target = dc;
  // Points at a local variable, not at the fixture's member, so the handler can show that it ran
  // by setting that variable to null.
  freer.Target = &target;
  dc->ChangeFocusedRowIndex(0);
  dc->SetEditValue(0, "x", 0);
  dc->OnBeforePost = TkxDataControllerNotifyEvent(&freer, &TFreer::Free);
  dc->Post();
  EXPECT_EQ(nullptr, target);
  // The fixture's pointer is stale after the post. It is cleared and then given a new controller,
  // so the teardown has a live object to work with.
  dc = nullptr;
  // The fixture frees nothing more of it.
  dc = Create<TTestDataController>(owner);
}

TEST_F(EditingTest, SingleSelectDeleteSelectionOfAGroupRowDeletesTheGroup) {
  Fill({{"a", 1}, {"b", 2}, {"a", 3}});
  dc->ChangeGroupIndex(0, 0);
  dc->ChangeFocusedRowIndex(0);  // group a
  // Without multiselect, focusing a row also selects it, so the group row is the one selected row
  // that DeleteSelection works on.
  ASSERT_EQ(1, dc->GetSelectedCount());
  dc->DeleteSelection();
  EXPECT_EQ((std::vector<std::string>{"b"}), Names());
  // A data row goes alone.
  dc->ChangeGroupIndex(0, -1);
  // With the grouping gone, row 0 is the data row of "b", the one record left, so deleting it
  // empties the controller.
  dc->ChangeFocusedRowIndex(0);
  dc->DeleteSelection();
  EXPECT_EQ(0, dc->GetRecordCount());
}
