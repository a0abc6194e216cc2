/*
 * Checks how a dataset moves between its states and whom it tells about it, on a small in-memory
 * table of people. A recording link and an event recorder write into one shared log, so a
 * comparison covers both what was told and in which order. Take empties that log, and tests call
 * it before the step they examine to drop earlier entries. Where a handler has to act, a probe
 * replaces the recorder's handler for that event, whose name then no longer appears in the log.
 * The last test covers a dataset made active while its owner is still loading.
 */
#include <gtest/gtest.h>

#include <functional>

#include "MemDataSet.h"

using namespace dbtest;

namespace {

// Runs a function from any dataset event it is assigned to.
class TDataSetProbe : public TObject {
  KL_CLASS(TDataSetProbe, TObject)
 public:
  std::function<void(TDataSet*)> action;
  void Run(TDataSet* DataSet) {
    // Calling an empty std::function would throw, so a probe without an action does nothing.
    if (action) action(DataSet);
  }
  // The event points at this probe, so the probe has to live as long as the dataset may fire it.
  TDataSetNotifyEvent Event() { return TDataSetNotifyEvent(this, &TDataSetProbe::Run); }
};

class DataSetTest : public ::testing::Test {
 protected:
  // The dataset stays closed here, so that a test can still change its columns, rows or fields
  // before opening it.
  void SetUp() override {
    owner = Create<TComponent>(nullptr);
    ds = MakePeople(owner);
    src = Create<TDataSource>(owner);
    src->SetName("src");
    src->SetDataSet(ds);
    link = Create<TRecordingLink>(&log, "");
    link->SetDataSource(src);
    rec = Create<TEventRecorder>(&log);
    rec->Attach(ds);
    rec->Attach(src);
    probe = Create<TDataSetProbe>();
  }
  // The owner frees the dataset and the source, and this may still fire events, so the recorder
  // and the probe are freed after it.
  void TearDown() override {
    link->Free();
    owner->Free();
    rec->Free();
    probe->Free();
  }
  // Swapping hands over the entries and leaves the log empty, so the next Take returns only what
  // came after this one.
  TLog Take() {
    TLog result;
    result.swap(log);
    return result;
  }
  // Reads through the field, so during an edit it gives the unposted value; Stored shows what the
  // table holds.
  AnsiString Name() { return ds->FieldByName("Name")->AsString(); }
  int64_t CurrentId() { return StrToInt64(ds->Bookmark()); }

  // The link and the recorder keep a pointer to this log, so both write into the same sequence.
  TLog log;
  TComponent* owner;
  TMemDataSet* ds;
  TDataSource* src;
  TRecordingLink* link;
  TEventRecorder* rec;
  TDataSetProbe* probe;
};

TEST_F(DataSetTest, OpenAndCloseTellEventsAndLinksInOrder) {
  ds->Open();
  // The "nil" stands for no single field: the whole record may have changed. The link hears of the
  // opening before AfterOpen runs.
  EXPECT_EQ(Take(), (TLog{"BeforeOpen", "ActiveChanged(1)", "OnStateChange", "OnDataChange(nil)",
                          "AfterOpen", "AfterScroll"}));
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_TRUE(ds->DefaultFields());
  EXPECT_EQ(ds->FieldCount(), 5);
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(Name(), "Ann");

  ds->Close();
  EXPECT_EQ(Take(), (TLog{"BeforeClose", "ActiveChanged(0)", "OnStateChange", "AfterClose"}));
  EXPECT_EQ(ds->FieldCount(), 0);  // default fields go with the cursor
  // The source outlives the cursor and reports the state of its closed dataset.
  EXPECT_EQ(src->State(), dsInactive);
}

TEST_F(DataSetTest, EditAndPostGoldenSequence) {
  ds->Open();
  ds->Next();
  // Drops the entries of Open and Next, so the comparison starts with Edit.
  Take();
  ds->Edit();
  EXPECT_EQ(Take(), (TLog{"CheckBrowseMode", "BeforeEdit", "EditingChanged(1)", "OnStateChange",
                          "RecordChanged(nil)", "OnDataChange(nil)", "AfterEdit"}));
  // Starting an edit does not count as a change; only writing to a field does. CheckBrowseMode
  // relies on this difference.
  EXPECT_FALSE(ds->Modified());
  ds->FieldByName("Name")->SetAsString("Bob");
  EXPECT_EQ(Take(), (TLog{"RecordChanged(Name)", "OnDataChange(Name)"}));
  EXPECT_TRUE(ds->Modified());
  EXPECT_EQ(Name(), "Bob");                      // the edit buffer is read back
  EXPECT_EQ(VarToStr(ds->Stored(2, 1)), "bob");  // but nothing is stored yet
  ds->Post();
  // UpdateData comes before BeforePost, so links can hand over pending input before the handler
  // looks at the record.
  EXPECT_EQ(Take(), (TLog{"UpdateData", "OnUpdateData", "CheckBrowseMode", "BeforePost",
                          "EditingChanged(0)", "OnStateChange", "DataSetChanged",
                          "OnDataChange(nil)", "AfterPost"}));
  EXPECT_EQ(VarToStr(ds->Stored(2, 1)), "Bob");
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_FALSE(ds->Modified());
  EXPECT_EQ(ds->RecNo(), 2);
}

TEST_F(DataSetTest, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
  probe->action = [](TDataSet* d) { d->FieldByName("Active")->SetAsBoolean(true); };
  ds->OnNewRecord = probe->Event();
  ds->Open();
  ds->MoveBy(2);  // Carl
  Take();
  // The new record goes in front of Carl, the third one. After the post Bea is number 3 and Carl
  // follows as number 4.
  ds->Insert();
  // (the probe replaced the recorder's OnNewRecord: its write is what shows)
  EXPECT_EQ(Take(), (TLog{"CheckBrowseMode", "BeforeInsert", "BeforeScroll", "EditingChanged(1)",
                          "OnStateChange", "RecordChanged(Active)", "OnDataChange(Active)",
                          "DataSetChanged", "OnDataChange(nil)", "AfterInsert", "AfterScroll"}));
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_FALSE(ds->Modified());  // what OnNewRecord sets does not count
  // An unposted record has no place in the table yet, hence no number and no bookmark.
  EXPECT_EQ(ds->RecNo(), -1);
  EXPECT_EQ(ds->Bookmark(), "");
  EXPECT_FALSE(ds->BookmarkAvailable());
  EXPECT_TRUE(ds->FieldByName("Active")->AsBoolean());
  EXPECT_TRUE(ds->FieldByName("Name")->IsNull());
  ds->FieldByName("Name")->SetAsString("Bea");
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 6);
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(Name(), "Bea");
  ds->Next();
  EXPECT_EQ(Name(), "Carl");

  ds->Append();
  EXPECT_TRUE(ds->Eof());
  EXPECT_FALSE(ds->Bof());
  ds->FieldByName("Name")->SetAsString("Zed");
  ds->Post();
  // Five records plus Bea make six, so the appended Zed is number 7. It too got its Active value
  // from the probe.
  EXPECT_EQ(ds->RecNo(), 7);
  EXPECT_EQ(VarToStr(ds->Table.back().Values[1]), "Zed");
  EXPECT_TRUE(ds->Table.back().Values[3].AsBoolean());
}

TEST_F(DataSetTest, CancelGoesBackToTheRecordBeforeTheInsert) {
  ds->Open();
  ds->MoveBy(2);
  ds->Insert();
  ds->FieldByName("Name")->SetAsString("temp");
  Take();
  ds->Cancel();
  // The scroll events belong here because leaving the insert moves back to another record.
  EXPECT_EQ(Take(), (TLog{"CheckBrowseMode", "BeforeCancel", "BeforeScroll", "EditingChanged(0)",
                          "OnStateChange", "DataSetChanged", "OnDataChange(nil)", "AfterCancel",
                          "AfterScroll"}));
  EXPECT_EQ(Name(), "Carl");
  EXPECT_EQ(ds->RecordCount(), 5);

  ds->Append();
  ds->Cancel();
  // Append moves to the end first, so cancelling it lands on the last record and not back on Carl,
  // who was current before.
  EXPECT_EQ(Name(), "ann");

  ds->First();
  ds->Edit();
  ds->FieldByName("Name")->SetAsString("changed");
  ds->Cancel();
  EXPECT_EQ(Name(), "Ann");
  // An edit writes only to the buffer, so after Cancel the table still holds the old name.
  EXPECT_EQ(VarToStr(ds->Stored(1, 1)), "Ann");
}

TEST_F(DataSetTest, DeleteMovesToTheNextRecordOrTheNewLastOne) {
  ds->Open();
  // Moves to bob; once he is deleted, Carl takes his place as the current record.
  ds->MoveBy(1);
  Take();
  ds->Delete();
  EXPECT_EQ(Take(), (TLog{"CheckBrowseMode", "BeforeDelete", "BeforeScroll", "DataSetChanged",
                          "OnDataChange(nil)", "AfterDelete", "AfterScroll"}));
  EXPECT_EQ(Name(), "Carl");
  EXPECT_EQ(ds->Table.size(), 4u);
  ds->Last();
  ds->Delete();
  // There is no record after the deleted last one, so the position falls back. Ann, Carl and Dora
  // remain, which makes Dora number 3.
  EXPECT_EQ(Name(), "Dora");
  EXPECT_EQ(ds->RecNo(), 3);
  while (!ds->IsEmpty()) ds->Delete();
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  EXPECT_THROW(ds->Delete(), EDatabaseError);
}

// The unposted record is only dropped: all five stored records remain, including the one that was
// current before Insert.
TEST_F(DataSetTest, DeleteWhileInsertingCancelsTheInsert) {
  ds->Open();
  ds->Insert();
  ds->Delete();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 5);
}

TEST_F(DataSetTest, AbortInBeforePostLeavesTheRecordUnposted) {
  probe->action = [](TDataSet*) { Abort(); };
  ds->BeforePost = probe->Event();
  ds->Open();
  ds->Edit();
  ds->FieldByName("Name")->SetAsString("X");
  EXPECT_THROW(ds->Post(), EAbort);
  // The exception leaves Post before anything is stored, and both the edit and its Modified mark
  // survive it.
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_TRUE(ds->Modified());
  EXPECT_EQ(VarToStr(ds->Stored(1, 1)), "Ann");
  ds->BeforePost = nullptr;
  ds->Post();  // the refused post can be retried
  EXPECT_EQ(VarToStr(ds->Stored(1, 1)), "X");
}

TEST_F(DataSetTest, BeforePostMayCancelTheEditAndStartItAgain) {
  // Cancel and Edit again is the "Save Changes?" No answer: the unchanged
  // record is posted. Cancel alone posts nothing.
  struct Case {
    // BeforeEdit runs once for the test's own Edit and once more if the handler starts a new one,
    // which gives 2 edits and 1 post, or 1 edit and none.
    bool editAgain;
    int afterPosts;
    int edits;
  } cases[] = {{true, 1, 2}, {false, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editAgain);
    int edits = 0;
    TDataSetProbe* counter = Create<TDataSetProbe>();
    counter->action = [&](TDataSet*) { ++edits; };
    ds->BeforeEdit = counter->Event();
    // Assigned anew in each round because the function holds a reference to that round's case and
    // counter.
    probe->action = [&](TDataSet* d) {
      d->Cancel();
      if (c.editAgain) d->Edit();
    };
    ds->BeforePost = probe->Event();
    ds->Open();
    ds->Edit();
    ds->FieldByName("Name")->SetAsString("X");
    Take();
    ds->Post();
    TLog got = Take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "AfterPost"), c.afterPosts);
    EXPECT_EQ(edits, c.edits);
    EXPECT_EQ(ds->State(), dsBrowse);
    // In both cases the typed "X" is gone with the Cancel, so the stored name is unchanged.
    EXPECT_EQ(VarToStr(ds->Stored(1, 1)), "Ann");
    ds->Close();
    counter->Free();
  }
}

TEST_F(DataSetTest, PostIsRefusedWhileBeforePostRuns) {
  // Without the refusal, each inner Post would run BeforePost again and never end.
  probe->action = [](TDataSet* d) { d->Post(); };
  ds->BeforePost = probe->Event();
  ds->Open();
  ds->Edit();
  ds->FieldByName("Name")->SetAsString("X");
  ExpectRaises([&] { ds->Post(); }, "People: Cannot post a record while it is being posted");
  EXPECT_EQ(ds->State(), dsEdit);
  ds->BeforePost = nullptr;
  // The mark that a post is running is lifted even when the post fails, or this one would be
  // refused as well.
  ds->Post();
  EXPECT_EQ(VarToStr(ds->Stored(1, 1)), "X");
}

TEST_F(DataSetTest, AfterPostMayWorkOnTheSameDataSetAgain) {
  int posts = 0;
  probe->action = [&](TDataSet* d) {
    // The inner Post fires AfterPost again. The second call returns here, so the count stops at 2.
    if (++posts > 1) return;
    d->Edit();
    d->FieldByName("Notes")->SetAsString("history written");
    d->Post();
  };
  ds->AfterPost = probe->Event();
  ds->Open();
  ds->Edit();
  ds->FieldByName("Name")->SetAsString("X");
  // AfterPost runs once the record is stored and the dataset is browsing again, which is why the
  // handler may start an edit of its own.
  ds->Post();
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(VarToStr(ds->Stored(1, 4)), "history written");
}

TEST_F(DataSetTest, CheckBrowseModePostsModifiedAndCancelsUnmodifiedEdits) {
  ds->Open();
  ds->Edit();
  ds->CheckBrowseMode();
  EXPECT_EQ(ds->State(), dsBrowse);
  ds->Insert();
  ds->CheckBrowseMode();  // an untouched insert disappears
  EXPECT_EQ(ds->RecordCount(), 5);
  // The dropped insert leaves Ann as the current record, so this edit changes record 1.
  ds->Edit();
  ds->FieldByName("Name")->SetAsString("Y");
  ds->Next();  // moving posts
  EXPECT_EQ(VarToStr(ds->Stored(1, 1)), "Y");
  EXPECT_EQ(Name(), "bob");
}

TEST_F(DataSetTest, NavigationSetsBofAndEofAndTellsTheDistance) {
  ds->Open();
  Take();
  EXPECT_EQ(ds->MoveBy(3), 3);
  EXPECT_EQ(Take(), (TLog{"CheckBrowseMode", "BeforeScroll", "DataSetScrolled(3)",
                          "OnDataChange(nil)", "AfterScroll"}));
  EXPECT_EQ(ds->MoveBy(1), 1);
  EXPECT_FALSE(ds->Eof());  // on the last record, but Eof only after trying to pass it
  Take();
  ds->Next();
  EXPECT_TRUE(ds->Eof());
  // The position did not move, yet Eof did change, so the links are told with a distance of 0.
  EXPECT_EQ(Take(), (TLog{"CheckBrowseMode", "BeforeScroll", "DataSetScrolled(0)",
                          "OnDataChange(nil)", "AfterScroll"}));
  ds->Next();  // already at Eof: nothing reaches the links
  EXPECT_EQ(Take(), (TLog{"CheckBrowseMode", "BeforeScroll"}));
  EXPECT_EQ(Name(), "ann");
  ds->SetRecNo(4);
  // The result is the distance really moved: from record 4 only one step is left, and from record
  // 5 going back 10 gives -4.
  EXPECT_EQ(ds->MoveBy(10), 1);  // moving past the end stops there with Eof
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->MoveBy(-10), -4);
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(Name(), "Ann");
  ds->Last();
  // Last sets Eof at once, unlike reaching the last record with MoveBy.
  EXPECT_TRUE(ds->Eof());
  EXPECT_FALSE(ds->Bof());
  Take();
  ds->First();
  // Jumping to an end is reported as a change of the whole dataset and not as a scroll by a
  // distance.
  EXPECT_EQ(Take(), (TLog{"CheckBrowseMode", "BeforeScroll", "DataSetChanged", "OnDataChange(nil)",
                          "AfterScroll"}));
  EXPECT_TRUE(ds->Bof());
}

TEST_F(DataSetTest, EmptyDataSetIsBofAndEofAndEditInserts) {
  ds->Table.clear();
  ds->Open();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), -1);
  EXPECT_TRUE(ds->FieldByName("Name")->IsNull());
  // There is no record to edit, so Edit starts an insert, and the post below creates the first
  // record.
  ds->Edit();
  EXPECT_EQ(ds->State(), dsInsert);
  ds->FieldByName("Name")->SetAsString("First");
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_FALSE(ds->IsEmpty());
}

TEST_F(DataSetTest, RecNoPositionsAndIgnoresNumbersOutsideTheRecords) {
  ds->Open();
  ds->SetRecNo(4);
  EXPECT_EQ(Name(), "Dora");
  EXPECT_EQ(ds->RecNo(), 4);
  // Record numbers start at 1 and end at 5 here, so 99 and 0 both leave the position where it was.
  ds->SetRecNo(99);
  EXPECT_EQ(ds->RecNo(), 4);
  ds->SetRecNo(0);
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_TRUE(ds->IsSequenced());
  ds->Close();
  ExpectRaises([&] { ds->RecordCount(); },
               "People: Cannot perform this operation on a closed dataset");
  EXPECT_THROW(ds->Next(), EDatabaseError);
}

TEST_F(DataSetTest, ReadOnlyDataSetAndReadOnlyFieldsRefuseChanges) {
  ds->Live = false;
  ds->Open();
  EXPECT_FALSE(ds->CanModify());
  EXPECT_FALSE(ds->FieldByName("Name")->CanModify());
  ExpectRaises([&] { ds->Edit(); }, "People: Cannot modify a read-only dataset");
  EXPECT_THROW(ds->Insert(), EDatabaseError);
  EXPECT_THROW(ds->Delete(), EDatabaseError);
  EXPECT_EQ(ds->State(), dsBrowse);
  ds->Close();

  ds->Live = true;
  // Set while the dataset is closed, because the fields take this mark from their columns when
  // they are created at opening.
  ds->Columns[0].ReadOnly = true;
  ds->Open();
  TField* id = ds->FieldByName("Id");
  EXPECT_TRUE(id->ReadOnly());
  EXPECT_FALSE(id->CanModify());
  ds->Edit();
  // The dataset itself is in edit mode here, so the refusal comes from the field alone.
  ExpectRaises([&] { id->SetAsInteger(9); }, "Field 'Id' cannot be modified");
}

TEST_F(DataSetTest, WritingOutsideAnEditIsRefused) {
  ds->Open();
  ExpectRaises([&] { ds->FieldByName("Name")->SetAsString("x"); },
               "People: Dataset not in edit or insert mode");
  EXPECT_THROW(ds->Post(), EDatabaseError);
}

TEST_F(DataSetTest, RequiredFieldStopsThePostAndAsksForItsControl) {
  ds->Columns[1].Required = true;
  ds->Open();
  // Tells the link which field it stands for, so that the request for focus can be seen in the
  // log.
  link->focusField = ds->FieldByName("Name");
  ds->Append();
  Take();
  ExpectRaises([&] { ds->Post(); }, "Field 'Name' must have a value");
  TLog got = Take();
  EXPECT_NE(std::find(got.begin(), got.end(), "FocusControl(Name)"), got.end());
  // The failed post keeps the insert open, so the missing value can be filled in and the same
  // record posted.
  EXPECT_EQ(ds->State(), dsInsert);
  ds->FieldByName("Name")->SetAsString("ok");
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 6);
}

TEST_F(DataSetTest, RefreshKeepsTheCurrentRecordWhenTheOrderChanges) {
  ds->Open();
  ds->SetRecNo(2);  // bob
  // Changes the row behind the dataset's back, as another program might. Sorted by name, "Aaron"
  // comes before "Ann", so the same record moves from number 2 to number 1.
  ds->Table[1].Values[1] = Variant("Aaron");
  ds->SortColumn = 1;
  Take();
  ds->Refresh();
  EXPECT_EQ(Take(), (TLog{"BeforeRefresh", "CheckBrowseMode", "DataSetChanged", "OnDataChange(nil)",
                          "AfterRefresh"}));
  EXPECT_EQ(Name(), "Aaron");
  EXPECT_EQ(ds->RecNo(), 1);
}

TEST_F(DataSetTest, FieldListsAndValues) {
  ds->Open();
  ds->SetRecNo(3);
  // Names are separated by ';', the blank after it is ignored, and the list keeps the order asked
  // for.
  std::vector<TField*> list = ds->GetFieldList("Name; Id");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->FieldName(), "Name");
  EXPECT_EQ(list[1]->FieldName(), "Id");
  // Several names give an array in the order of the names, while a single name gives the plain
  // value.
  Variant both = ds->FieldValues("Id;Name");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both[0].AsInteger(), 3);
  EXPECT_EQ(both[1].AsString(), "Carl");
  EXPECT_EQ(ds->FieldValues("name").AsString(), "Carl");  // names ignore case

  ds->Edit();
  ds->SetFieldValues("Id;Name", VarArrayOf({Variant(30), Variant("Carla")}));
  ds->Post();
  // The record is still found under 3 although its Id is now 30, so the first argument of Stored
  // is not the value of that column.
  EXPECT_EQ(ds->Stored(3, 0).AsInteger(), 30);
  EXPECT_EQ(VarToStr(ds->Stored(3, 1)), "Carla");

  ExpectRaises([&] { ds->FieldByName("Nope"); }, "People: Field 'Nope' not found");
  // FindField answers null for an unknown name where FieldByName raises.
  EXPECT_EQ(ds->FindField("Nope"), nullptr);
  TStringList* names = Create<TStringList>();
  ds->GetFieldNames(names);
  EXPECT_EQ(names->Text(), "Id\r\nName\r\nBorn\r\nActive\r\nNotes\r\n");
  names->Free();
  EXPECT_EQ(ds->AggFields()->Count(), 0);
  EXPECT_EQ(ds->AggFields()->FindField("Name"), nullptr);
}

TEST_F(DataSetTest, PersistentFieldsAreBoundByName) {
  auto* name = Create<TStringField>(owner);
  name->SetFieldName("Name");
  name->SetSize(20);
  // Fields attached before opening keep the dataset from creating its own, so only these two exist
  // and the other columns have none.
  name->SetDataSet(ds);
  auto* id = Create<TIntegerField>(owner);
  id->SetFieldName("ID");  // case does not matter
  id->SetDataSet(ds);
  ds->Open();
  EXPECT_FALSE(ds->DefaultFields());
  EXPECT_EQ(ds->FieldCount(), 2);
  // The number is the column's place in the table, counted from 1, and not the order in which the
  // fields were attached.
  EXPECT_EQ(name->FieldNo(), 2);
  EXPECT_EQ(id->FieldNo(), 1);
  EXPECT_EQ(name->AsString(), "Ann");
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 2);  // persistent fields stay
  // Closing undoes the binding to the column but leaves the field attached for the next opening.
  EXPECT_EQ(name->FieldNo(), 0);
}

TEST_F(DataSetTest, PersistentFieldsThatDoNotFitRefuseToOpen) {
  struct Case {
    const char* field;
    TFieldClass cls;
    const char* message;
  } cases[] = {
      {"Missing", &TStringField::StaticClass(), "People: Field 'Missing' not found"},
      {"Name", &TIntegerField::StaticClass(),
       "People: Type mismatch for field 'Name', expecting: Integer actual: String"},
      {"Born", &TBooleanField::StaticClass(),
       "People: Type mismatch for field 'Born', expecting: Boolean actual: DateTime"},
  };
  for (const Case& c : cases) {
    // Creates the field from its class reference, so one loop can try different field types.
    TField* f = As<TField>(c.cls->Create(owner));
    f->SetFieldName(c.field);
    f->SetDataSet(ds);
    try {
      ds->Open();
      ADD_FAILURE() << c.field;
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(ds->Active());
    // The unfitting field has to go, or the next case would fail on it instead of on its own
    // field.
    f->Free();
  }
  // Related types fit: an integer field over a counter column, a date over a date-time.
  ds->Columns[0].Type = ftAutoInc;
  auto* id = Create<TIntegerField>(owner);
  id->SetFieldName("Id");
  id->SetDataSet(ds);
  auto* born = Create<TDateField>(owner);
  born->SetFieldName("Born");
  born->SetDataSet(ds);
  ds->Open();
  EXPECT_EQ(id->AsInteger(), 1);
}

TEST_F(DataSetTest, FieldsKeepUniqueNamesAndMayNotMoveWhileOpen) {
  auto* a = Create<TStringField>(owner);
  a->SetFieldName("Name");
  a->SetDataSet(ds);
  auto* b = Create<TStringField>(owner);
  b->SetFieldName("name");
  // Field names are compared without regard to case, so "name" collides with "Name"; the message
  // shows the spelling of the refused field.
  ExpectRaises([&] { b->SetDataSet(ds); }, "People: Duplicate field name 'name'");
  ds->Open();
  EXPECT_THROW(a->SetDataSet(nullptr), EDatabaseError);
  EXPECT_THROW(a->SetSize(5), EDatabaseError);
}

TEST_F(DataSetTest, FreeingAFieldClosesItsDataSet) {
  auto* a = Create<TStringField>(owner);
  a->SetFieldName("Name");
  a->SetDataSet(ds);
  ds->Open();
  // The open dataset still uses the field, so it closes first. No field is left afterwards, as
  // this was the only one attached.
  a->Free();
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->FieldCount(), 0);
}

TEST_F(DataSetTest, FreeingTheDataSetOrTheSourceLeavesTheLinksInactive) {
  ds->Open();
  Take();
  ds->Free();
  EXPECT_EQ(Take(), (TLog{"ActiveChanged(0)", "OnStateChange"}));  // no Close events while freed
  EXPECT_EQ(src->DataSet(), nullptr);
  EXPECT_FALSE(link->Active());

  // The recorder is not attached to this second dataset, so the log shows only what the link and
  // the source receive.
  ds = MakePeople(owner);
  src->SetDataSet(ds);
  ds->Open();
  EXPECT_TRUE(link->Active());
  Take();
  src->Free();
  EXPECT_EQ(Take(), (TLog{"ActiveChanged(0)"}));
  // The link lets go of the freed source, so TearDown can still free the link.
  EXPECT_EQ(link->DataSource(), nullptr);
  ds->Next();  // nothing is left to notify
  EXPECT_TRUE(Take().empty());
}

}  // namespace

namespace {

TEST(DataSetLoading, ActiveSetWhileLoadingOpensInLoaded) {
  TComponent* root = Create<TComponent>(nullptr);
  root->BeginLoading();
  TMemDataSet* ds = MakePeople(root);
  // While loading, the request is only remembered, because later properties may still change what
  // is to be opened. EndLoading then opens the dataset, exactly once.
  ds->SetActive(true);
  EXPECT_FALSE(ds->Active());
  root->EndLoading();
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->OpenCount, 1);
  root->Free();
}

}  // namespace
