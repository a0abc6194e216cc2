/*
 * Checks what links connected to a data source hear when the data set behind it moves, edits,
 * posts, reopens or changes its buffer. The fixture connects two recording links through one
 * source to an in-memory set of people, and both append to one shared log, so a test sees the
 * messages and their order together. Taking the log also empties it, and lines left untaken would
 * turn up in the next comparison. The last test builds its own two data sets, one following the
 * other's current record.
 */
#include <gtest/gtest.h>

#include "MemDataSet.h"

using namespace dbtest;

namespace {

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The owner frees the data set and the source. The links get no owner, so TearDown frees them
    // itself, while the source they are connected to still exists.
    owner = Create<TComponent>(nullptr);
    ds = MakePeople(owner);
    src = Create<TDataSource>(owner);
    src->SetDataSet(ds);
    a = Create<TRecordingLink>(&log, "a.");
    a->SetDataSource(src);
    b = Create<TRecordingLink>(&log, "b.");
    b->SetDataSource(src);
    ds->Open();
    log.clear();
  }
  void TearDown() override {
    a->Free();
    b->Free();
    owner->Free();
  }
  TLog Take() {
    TLog result;
    result.swap(log);
    return result;
  }
  AnsiString Name() { return ds->FieldByName("Name")->AsString(); }

  TLog log;
  TComponent* owner;
  TMemDataSet* ds;
  TDataSource* src;
  TRecordingLink* a;
  TRecordingLink* b;
};

// a was connected before b, so b's line leads in each pair. The number after DataSetScrolled is
// how far the link's rows shifted, here one.
TEST_F(LinkTest, EveryLinkHearsEachNotificationOnceLastConnectedFirst) {
  ds->Next();  // leaving a record asks the links first
  EXPECT_EQ(Take(), (TLog{"b.CheckBrowseMode", "a.CheckBrowseMode", "b.DataSetScrolled(1)",
                          "a.DataSetScrolled(1)"}));
  ds->Edit();
  EXPECT_EQ(Take(), (TLog{"b.CheckBrowseMode", "a.CheckBrowseMode", "b.EditingChanged(1)",
                          "a.EditingChanged(1)", "b.RecordChanged(nil)", "a.RecordChanged(nil)"}));
}

TEST_F(LinkTest, ALinkWritingItsPendingEditDoesNotHearItsOwnChange) {
  ds->Edit();
  Take();
  // a holds a text the data set does not know yet. Post asks for it with UpdateData; when a then
  // writes Name, b hears RecordChanged(Name) and a does not, being the source of the change. The
  // usual messages of leaving the record follow.
  a->pendingField = ds->FieldByName("Name");
  a->pendingText = "typed";
  ds->Post();
  EXPECT_EQ(Take(), (TLog{"b.UpdateData", "a.UpdateData", "b.RecordChanged(Name)",
                          "b.CheckBrowseMode", "a.CheckBrowseMode", "b.EditingChanged(0)",
                          "a.EditingChanged(0)", "b.DataSetChanged", "a.DataSetChanged"}));
  // The column index counts from 0, so 1 is Name; the first record answers to 1.
  EXPECT_EQ(VarToStr(ds->Stored(1, 1)), "typed");
}

TEST_F(LinkTest, DisableControlsHoldsNotificationsAndSendsOneChangeAtTheLastEnable) {
  // Disabling nests, so two calls need two enables and the first one below is still silent. The
  // cursor goes from record 1 to 2, 5 and 3, yet one DataSetChanged covers it all, without any
  // CheckBrowseMode.
  ds->DisableControls();
  ds->DisableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
  ds->Next();
  ds->Last();
  ds->Locate("Name", Variant("Carl"), {});
  ds->EnableControls();
  EXPECT_TRUE(Take().empty());
  ds->EnableControls();
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(Take(), (TLog{"b.DataSetChanged", "a.DataSetChanged"}));
  ds->EnableControls();  // unbalanced: nothing
  EXPECT_TRUE(Take().empty());

  // A state change meanwhile is told first.
  ds->DisableControls();
  // The surplus enable above must leave no debt: with a count below zero, the DisableControls just
  // before would not hold back this Edit's messages.
  ds->Edit();
  ds->EnableControls();
  EXPECT_EQ(Take(), (TLog{"b.EditingChanged(1)", "a.EditingChanged(1)", "b.DataSetChanged",
                          "a.DataSetChanged"}));
  ds->Cancel();
  Take();

  // Reopened meanwhile: the fields may be new objects, so the links hear of a layout change.
  ds->DisableControls();
  ds->Close();
  ds->Open();
  ds->EnableControls();
  EXPECT_EQ(Take(), (TLog{"b.LayoutChanged", "a.LayoutChanged"}));

  // Closed meanwhile: only the state change.
  ds->DisableControls();
  ds->Close();
  ds->EnableControls();
  EXPECT_EQ(Take(), (TLog{"b.ActiveChanged(0)", "a.ActiveChanged(0)"}));
}

TEST_F(LinkTest, PendingEditsReachThePostEvenWithControlsDisabled) {
  ds->Edit();
  a->pendingField = ds->FieldByName("Name");
  a->pendingText = "kept";
  ds->DisableControls();
  // UpdateData has to get through even now; otherwise the record would be stored without the text
  // that a still holds.
  ds->Post();
  ds->EnableControls();
  EXPECT_EQ(VarToStr(ds->Stored(1, 1)), "kept");
}

TEST_F(LinkTest, LocateThatMovesSendsExactlyOneDataSetChanged) {
  EXPECT_TRUE(ds->Locate("Name", Variant("Dora"), {}));
  EXPECT_EQ(Take(), (TLog{"b.CheckBrowseMode", "a.CheckBrowseMode", "b.DataSetChanged",
                          "a.DataSetChanged"}));
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_FALSE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  EXPECT_FALSE(ds->Locate("Name", Variant("Nobody"), {}));
  // The links are asked to leave the record before the search, so a miss is heard too, but it
  // sends no change.
  EXPECT_EQ(Take(), (TLog{"b.CheckBrowseMode", "a.CheckBrowseMode"}));
  EXPECT_EQ(ds->RecNo(), 4);

  // A pending edit is posted first.
  ds->Edit();
  ds->FieldByName("Name")->SetAsString("Dorothy");
  Take();
  EXPECT_TRUE(ds->Locate("Id", Variant(1), {}));
  TLog got = Take();
  EXPECT_EQ(got.back(), "a.DataSetChanged");
  EXPECT_EQ(VarToStr(ds->Stored(4, 1)), "Dorothy");
}

TEST_F(LinkTest, LocateMatchesByTypeAndOptions) {
  // Fixes the month-day order, so that the text "1/2/1991" below reads as 2 January on any
  // machine.
  TScopedFormatSettings us{TFormatSettings()};
  ds->Table[2].Values[1] = Null();  // Carl's name is Null
  // "ann" matches record 5 exactly, but ignoring case record 1 comes first. A partial key must be
  // the beginning of the stored text, so "Do" finds Dora while "Annabel" does not find Ann. Keys
  // may come in another type, such as "4" for an integer, and with two fields both must match: Id
  // 5 rules out record 1.
  struct Case {
    const char* fields;
    Variant values;
    TLocateOptions options;
    int recNo;  // 0: not found
  } cases[] = {
      {"Name", Variant("ann"), {}, 5},
      {"Name", Variant("ANN"), {loCaseInsensitive}, 1},
      {"Name", Variant("Do"), {}, 0},
      {"Name", Variant("Do"), {loPartialKey}, 4},
      {"Name", Variant("b"), {loPartialKey}, 2},
      {"Name", Variant("B"), {loPartialKey}, 0},
      {"Name", Variant("B"), {loPartialKey, loCaseInsensitive}, 2},
      {"Name", Variant("Annabel"), {loPartialKey}, 0},
      {"Name", Null(), {}, 3},
      {"Id", Variant("4"), {}, 4},
      {"Id", Variant(4.0), {}, 4},
      {"Id", Variant(7), {}, 0},
      {"Active", Variant(false), {}, 2},
      {"Born", VarFromDateTime(EncodeDate(1993, 1, 2)), {}, 4},
      {"Born", Variant("1/2/1991"), {}, 2},
      {"Name;Active", VarArrayOf({Variant("ann"), Variant(true)}), {loCaseInsensitive}, 1},
      {"Name;Id", VarArrayOf({Variant("ann"), Variant(5)}), {loCaseInsensitive}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " " +
                 VarToStr(c.values.IsArray() ? c.values[0] : c.values));
    // Starting from record 3 shows that the search also covers earlier records and that a miss
    // stays put. The Null row expects 3 as well, so there only Locate's result tells a hit from a
    // miss.
    ds->SetRecNo(3);
    bool found = ds->Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.recNo != 0);
    EXPECT_EQ(ds->RecNo(), c.recNo ? c.recNo : 3);
  }
}

TEST_F(LinkTest, BookmarksIdentifyRecordsAcrossRefreshesAndTellDeletedOnes) {
  ds->SetRecNo(2);
  AnsiString bob = ds->Bookmark();
  ds->SetRecNo(4);
  AnsiString dora = ds->Bookmark();
  EXPECT_TRUE(ds->BookmarkAvailable());
  EXPECT_EQ(ds->CompareBookmarks(bob, dora), -1);
  EXPECT_EQ(ds->CompareBookmarks(dora, bob), 1);
  EXPECT_EQ(ds->CompareBookmarks(bob, bob), 0);
  EXPECT_EQ(ds->CompareBookmarks("", bob), -1);

  // Order by name puts Dora before bob ("D" < "b" byte-wise).
  ds->SortColumn = 1;
  // A bookmark names a record and not a position: after sorting, the same two strings compare the
  // other way round and still lead to their own records.
  ds->Refresh();
  EXPECT_EQ(ds->CompareBookmarks(bob, dora), 1);
  ds->GotoBookmark(bob);
  EXPECT_EQ(Name(), "bob");
  Take();
  ds->SetBookmark(dora);
  EXPECT_EQ(Take(), (TLog{"b.CheckBrowseMode", "a.CheckBrowseMode", "b.DataSetChanged",
                          "a.DataSetChanged"}));
  EXPECT_EQ(Name(), "Dora");
  ds->SetBookmark("");  // nothing
  EXPECT_EQ(Name(), "Dora");

  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(dora));
  EXPECT_TRUE(ds->BookmarkValid(bob));
  EXPECT_EQ(ds->CompareBookmarks(bob, dora), -1);  // a deleted record's bookmark comes last
  AnsiString current = ds->Bookmark();
  ExpectRaises([&] { ds->GotoBookmark(dora); }, "People: Record not found");
  EXPECT_EQ(ds->Bookmark(), current);

  ds->Close();
  // With the set closed, even two equal bookmarks no longer compare as 0.
  EXPECT_EQ(ds->CompareBookmarks(bob, bob), -1);
  EXPECT_FALSE(ds->BookmarkValid(bob));
  EXPECT_EQ(ds->Bookmark(), "");
}

TEST_F(LinkTest, ALinkWithSeveralRowsSeesTheBufferAroundTheCurrentRecord) {
  auto* grid = Create<TRecordingLink>(&log, "g.");
  grid->SetDataSource(src);
  // The data set's buffer grows to the largest count a link asks for, while a and b keep windows
  // of one row.
  grid->SetBufferCount(3);
  EXPECT_EQ(ds->BufferCount(), 3);
  EXPECT_EQ(grid->RecordCount(), 3);
  EXPECT_EQ(grid->ActiveRecord(), 0);
  EXPECT_EQ(a->RecordCount(), 1);

  // The rows of the buffer are read by moving the link's active row for a moment.
  std::vector<AnsiString> shown;
  for (int i = 0; i < grid->RecordCount(); ++i) {
    // This changes the row that fields are read from. It must be set back after the loop, or later
    // reads would stay on the last row shown.
    grid->SetActiveRecord(i);
    shown.push_back(Name());
  }
  grid->SetActiveRecord(0);
  EXPECT_EQ(shown, (std::vector<AnsiString>{"Ann", "bob", "Carl"}));

  Take();
  // Each link is told the shift of its own window. The buffer holds records 1 to 3, so going to
  // record 3 gives the grid 0 and the one-row links 2. The Next below brings in record 4 and
  // shifts all three by 1.
  ds->MoveBy(2);  // inside the buffer
  EXPECT_EQ(grid->ActiveRecord(), 2);
  ds->Next();  // past its end: the buffer moves by one row
  EXPECT_EQ(grid->ActiveRecord(), 2);
  EXPECT_EQ(Take(), (TLog{"b.CheckBrowseMode", "a.CheckBrowseMode", "g.CheckBrowseMode",
                          "b.DataSetScrolled(2)", "a.DataSetScrolled(2)", "g.DataSetScrolled(0)",
                          "b.CheckBrowseMode", "a.CheckBrowseMode", "g.CheckBrowseMode",
                          "b.DataSetScrolled(1)", "a.DataSetScrolled(1)", "g.DataSetScrolled(1)"}));
  grid->SetActiveRecord(0);
  EXPECT_EQ(Name(), "bob");
  grid->SetActiveRecord(2);
  EXPECT_EQ(Name(), "Dora");

  ds->Last();
  EXPECT_EQ(grid->ActiveRecord(), 2);
  EXPECT_EQ(a->ActiveRecord(), 0);
  // The current record must survive a change of size. When the count returns to 3, nothing follows
  // the last record, so the rows above it are filled and it becomes row 2.
  grid->SetBufferCount(1);  // the buffer shrinks around the current record
  EXPECT_EQ(ds->ActiveRecord(), 0);
  EXPECT_EQ(a->ActiveRecord(), 0);
  EXPECT_EQ(Name(), "ann");
  grid->SetBufferCount(3);
  EXPECT_EQ(ds->ActiveRecord(), 2);
  EXPECT_EQ(grid->ActiveRecord(), 2);
  EXPECT_EQ(a->ActiveRecord(), 0);
  ds->First();
  EXPECT_EQ(grid->ActiveRecord(), 0);
  EXPECT_EQ(ds->ActiveRecord(), 0);

  grid->SetBufferCount(10);  // more rows than records
  EXPECT_EQ(grid->RecordCount(), 5);
  grid->Free();
  EXPECT_EQ(ds->BufferCount(), 1);
}

TEST_F(LinkTest, SourceStateEnabledAutoEditAndReadOnlyLinks) {
  EXPECT_EQ(src->State(), dsBrowse);
  // To its links a disabled source looks inactive, although the data set stays open and can still
  // be moved.
  src->SetEnabled(false);
  EXPECT_EQ(Take(), (TLog{"b.ActiveChanged(0)", "a.ActiveChanged(0)"}));
  ds->Next();
  EXPECT_TRUE(Take().empty());
  src->SetEnabled(true);
  EXPECT_EQ(Take(), (TLog{"b.ActiveChanged(1)", "a.ActiveChanged(1)"}));

  src->SetAutoEdit(false);
  // AutoEdit belongs to the source and stops its links from starting an edit; ReadOnly belongs to
  // one link, so b can still edit.
  EXPECT_FALSE(a->Edit());
  EXPECT_EQ(ds->State(), dsBrowse);
  src->SetAutoEdit(true);
  a->SetReadOnly(true);
  EXPECT_FALSE(a->Edit());
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_TRUE(b->Edit());
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_FALSE(a->Editing());  // a read-only link never edits
  EXPECT_TRUE(b->Editing());
}

TEST_F(LinkTest, FieldPresentationChangesReachTheLinks) {
  ds->FieldByName("Name")->SetDisplayLabel("Person");
  EXPECT_EQ(Take(), (TLog{"b.LayoutChanged", "a.LayoutChanged"}));
  static_cast<TDateTimeField*>(ds->FieldByName("Born"))->SetDisplayFormat("yyyy");
  EXPECT_EQ(Take(), (TLog{"b.DataSetChanged", "a.DataSetChanged"}));
}

TEST_F(LinkTest, DataSourceFixedLinksRefuseAnotherSource) {
  a->SetDataSourceFixed(true);
  auto* other = Create<TDataSource>(owner);
  ExpectRaises([&] { a->SetDataSource(other); }, "DataSource cannot be changed");
  a->SetDataSourceFixed(false);
}

TEST(MasterDetail, TheDetailFollowsTheMastersRecord) {
  TComponent* owner = Create<TComponent>(nullptr);
  TMemDataSet* master = MakePeople(owner);
  auto* masterSource = Create<TDataSource>(owner);
  masterSource->SetDataSet(master);
  auto* detail = Create<TMemDataSet>(owner);
  detail->SetName("Pets");
  detail->Columns = {{"PetId", ftInteger}, {"Id", ftInteger}, {"Pet", ftString, 10}};
  detail->AddRow({Variant(1), Variant(1), Variant("cat")});
  detail->AddRow({Variant(2), Variant(2), Variant("dog")});
  detail->AddRow({Variant(3), Variant(1), Variant("fish")});
  // Detail rows are those whose Id equals the master's current one: cat and fish for record 1, dog
  // for record 2, none for record 3.
  detail->DetailField = "Id";
  detail->SetDataSource(masterSource);
  EXPECT_EQ(detail->DataSource(), masterSource);
  auto* detailSource = Create<TDataSource>(owner);
  detailSource->SetDataSet(detail);
  TLog log;
  auto* link = Create<TRecordingLink>(&log, "");
  link->SetDataSource(detailSource);

  master->Open();
  detail->Open();
  EXPECT_EQ(detail->RecordCount(), 2);  // Ann's pets
  log.clear();
  master->Next();
  EXPECT_EQ(detail->RecordCount(), 1);
  EXPECT_EQ(detail->FieldByName("Pet")->AsString(), "dog");
  // Reopened with controls disabled: one layout change, the fields being new.
  EXPECT_EQ(log, (TLog{"CheckBrowseMode", "LayoutChanged"}));
  master->Next();
  EXPECT_TRUE(detail->IsEmpty());

  // Editing a master field does not re-query; the post does.
  master->First();
  int opens = detail->OpenCount;
  master->Edit();
  master->FieldByName("Name")->SetAsString("Anne");
  EXPECT_EQ(detail->OpenCount, opens + 1);  // only Edit's record change re-queried
  master->Post();
  EXPECT_EQ(detail->OpenCount, opens + 2);

  // A pending detail edit is posted before the master moves.
  detail->Edit();
  detail->FieldByName("Pet")->SetAsString("lion");
  master->Next();
  EXPECT_EQ(VarToStr(detail->Stored(1, 2)), "lion");

  // Circular links are refused.
  ExpectRaises([&] { master->SetDataSource(detailSource); },
               "People: Circular datalinks are not allowed");
  // The question is whether a source leads back to the asking data set. From detailSource the way
  // goes over detail and masterSource to master; from masterSource it ends at master.
  EXPECT_TRUE(detail->IsLinkedTo(masterSource) == false);
  EXPECT_TRUE(master->IsLinkedTo(detailSource));
  EXPECT_THROW(masterSource->SetDataSet(detail), EDatabaseError);

  link->Free();
  owner->Free();
}

}  // namespace
