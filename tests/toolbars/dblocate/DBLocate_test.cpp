// The engine datasets' locate object: key searches on a table's index or a
// clone's, the filtered clone search, the cursor probe, and the clones.
#include "DBLocate.h"

#include "CloneDataSets.h"
#include "LocateFixture.h"

namespace {

// Each test gets a fresh locate object on the fixture's table. It is freed before the base
// TearDown, which frees the database and with it the table the object points to.
class DBLocateTest : public LocateFixture {
 protected:
  void SetUp() override {
    LocateFixture::SetUp();
    locate_ = Create<TDBLocate>();
    locate_->SetDataSet(table_);
  }
  void TearDown() override {
    locate_->Free();
    LocateFixture::TearDown();
  }
  // Takes the field from table_, so a test that gives locate_ another dataset has to call
  // SetLookup itself.
  void Look(const char* field, const char* value, bool exact, bool caseSensitive) {
    locate_->SetLookup(table_->FieldByName(field), value, exact, caseSensitive);
  }
  TDBLocate* locate_ = nullptr;
};

TEST_F(DBLocateTest, TheTableReadsItsIndexesAndOrdersByTheCurrentOne) {
  ASSERT_EQ(table_->IndexDefs().size(), 2u);
  const TTableIndexDef& byName = table_->IndexDefs()[0];
  const TTableIndexDef& byQty = table_->IndexDefs()[1];
  EXPECT_EQ(byName.Name, "ByName");
  EXPECT_FALSE(byName.Descending);
  // The fixture creates ByName with no flags, and it reads back as ascending and without case.
  EXPECT_TRUE(byName.CaseInsensitive);
  EXPECT_EQ(byQty.Fields, "Qty");
  EXPECT_TRUE(byQty.Descending);
  EXPECT_FALSE(byQty.CaseInsensitive);
  // Record numbers start at 1, and no index is set yet, so this is the second row stored.
  table_->SetRecNo(2);  // bravo
  table_->SetIndexName("ByQty");
  EXPECT_EQ(Name(table_), "bravo");  // the record stays current
  std::vector<int> order;
  for (table_->First(); !table_->Eof(); table_->Next())
    order.push_back(table_->FieldByName("Qty")->AsInteger());
  EXPECT_EQ(order, (std::vector<int>{125, 120, 44, 30, 12, 7}));
  EXPECT_TRUE(table_->GetIsIndexField(table_->FieldByName("Qty")));
  EXPECT_FALSE(table_->GetIsIndexField(table_->FieldByName("Name")));
  // Choosing an order by field names clears the index name set before.
  table_->SetIndexFieldNames("Name");
  EXPECT_EQ(table_->IndexName(), "");
  table_->First();
  EXPECT_TRUE(table_->FieldByName("Name")->IsNull());  // Null comes first
  table_->Next();
  EXPECT_EQ(Name(table_), "Alpha");
  table_->Next();
  EXPECT_EQ(Name(table_), "bravo");  // without case
  EXPECT_THROW(table_->SetIndexName("Nowhere"), EDatabaseError);
}

TEST_F(DBLocateTest, KeyModeGoesToTheKeyOrTheNearest) {
  table_->SetIndexName("ByName");
  table_->SetKey();
  EXPECT_EQ(table_->State(), dsSetKey);
  // In dsSetKey the assignment fills the key buffer and leaves the stored record alone.
  table_->FieldByName("Name")->SetAsString("CHARLIE");
  EXPECT_EQ(Name(table_), "CHARLIE");  // the key buffer shows
  // "CHARLIE" finds "Charlie" because ByName ignores case.
  EXPECT_TRUE(table_->GotoKey());
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(Name(table_), "Charlie");
  table_->SetKey();
  table_->FieldByName("Name")->SetAsString("co");
  EXPECT_FALSE(table_->GotoKey());
  // A failed GotoKey leaves the table on the record it had.
  EXPECT_EQ(Name(table_), "Charlie");
  table_->SetKey();
  table_->FieldByName("Name")->SetAsString("co");
  // The order is Null, Alpha, bravo, Charlie, delta, Echo. The first name not below "co" is delta,
  // as "ch" sorts before it.
  table_->GotoNearest();
  EXPECT_EQ(Name(table_), "delta");
  table_->SetKey();
  table_->FieldByName("Name")->SetAsString("x");
  // Leaves key mode without searching, so the table stays on delta.
  table_->Cancel();
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(Name(table_), "delta");
  table_->SetIndexName("ByQty");  // falling: the nearest is the next smaller
  table_->SetKey();
  // In 125, 120, 44, 30, 12, 7 the place of 100 is just before 44.
  table_->FieldByName("Qty")->SetAsInteger(100);
  table_->GotoNearest();
  EXPECT_EQ(table_->FieldByName("Qty")->AsInteger(), 44);
}

TEST_F(DBLocateTest, KeySearchIsUsableForAnAscendingIndexOfTheField) {
  // One row per combination: the table's current index, the lookup, whether another index may be
  // used, and the expected answer.
  struct Case {
    const char* index;
    const char* field;
    bool exact, caseSensitive, indexSwitch, usable;
  } cases[] = {
      {"", "Name", false, false, true, true},         // an ascending index, switching allowed
      {"", "Name", false, false, false, false},       // not the index field, no switching
      {"ByName", "Name", false, false, false, true},  // the current index's field
      {"", "Qty", true, true, true, false},           // only a descending index
      {"ByQty", "Qty", true, true, false, false},     // the same as the current index
      {"", "Price", true, true, true, false},         // no index at all
      {"ByQty", "Qty", false, false, false, false},   // partial on a number
  };
  for (const Case& c : cases) {
    table_->SetIndexName(c.index);
    locate_->SetIndexSwitch(c.indexSwitch);
    // "1" is valid both as a text and as a number, so preparing the lookup does not fail for any
    // of the rows and only the index rules decide.
    Look(c.field, "1", c.exact, c.caseSensitive);
    EXPECT_EQ(locate_->KeySearchUsable(), c.usable)
        << c.index << " " << c.field << " exact " << c.exact << " case " << c.caseSensitive
        << " switch " << c.indexSwitch;
  }
  TQuery* query = Create<TQuery>(db_);
  query->SetDatabaseName(alias_);
  query->SQL()->SetText("select * from Items");
  query->Open();
  locate_->SetDataSet(query);
  locate_->SetLookup(query->FieldByName("Name"), "a", false, false);
  EXPECT_FALSE(locate_->KeySearchUsable());  // not a table
}

TEST_F(DBLocateTest, FindsByKeyOnTheTablesIndexOrThroughAClone) {
  // The current index is on the searched field, so the table itself can be searched; "ch" matches
  // the start of "Charlie" without case.
  table_->SetIndexName("ByName");
  Look("Name", "ch", false, false);
  EXPECT_TRUE(locate_->FindByKey());
  EXPECT_EQ(Name(table_), "Charlie");
  Look("Name", "zz", false, false);
  EXPECT_FALSE(locate_->FindByKey());

  // Now the table is ordered by Qty, so a search on Name needs a clone ordered by the other index.
  table_->SetIndexName("ByQty");
  table_->First();
  // Counted before the search, to show afterwards that the clone is no longer attached to the
  // database.
  int datasets = db_->DataSetCount();
  Look("Name", "DELTA", true, false);
  EXPECT_TRUE(locate_->FindByKey());
  EXPECT_EQ(Name(table_), "delta");
  EXPECT_EQ(table_->FieldByName("Qty")->AsInteger(), 7);
  EXPECT_EQ(table_->IndexName(), "ByQty");
  EXPECT_EQ(db_->DataSetCount(), datasets);  // the clone is gone
  table_->Prior();                           // the table's own order goes on from there
  // In falling Qty order delta (7) is last and bravo (12) comes just before it.
  EXPECT_EQ(Name(table_), "bravo");
  Look("Name", "Zulu", true, false);
  EXPECT_FALSE(locate_->FindByKey());
  // A search through the clone that finds nothing does not move the table.
  EXPECT_EQ(Name(table_), "bravo");
}

TEST_F(DBLocateTest, PartialNumberSearchGoesThroughTheFilteredClone) {
  table_->SetIndexName("ByQty");  // 125, 120, 44, 30, 12, 7
  // Starts on the last record, so finding the first one in the order shows that the search does
  // not just go forward from here.
  table_->Last();
  // As a partial text "12" fits 125, 120 and 12. The index puts 125 first, so Charlie is the
  // match.
  Look("Qty", "12", false, false);
  EXPECT_TRUE(locate_->FindByLocate());
  // The dataset's own locate would compare whole values and find 12.
  EXPECT_EQ(Name(table_), "Charlie");
  // The filter was set on the clone; the table's own setting is untouched.
  EXPECT_FALSE(table_->Filtered());
  Look("Qty", "12", true, false);  // exact: the dataset's own locate
  EXPECT_TRUE(locate_->FindByLocate());
  EXPECT_EQ(Name(table_), "bravo");
  // No quantity begins with 9, so the search fails and the table stays on bravo.
  Look("Qty", "9", false, false);
  EXPECT_FALSE(locate_->FindByLocate());
  EXPECT_EQ(Name(table_), "bravo");
  Look("Name", "ECH", false, false);  // a text: the dataset's own locate
  EXPECT_TRUE(locate_->FindByLocate());
  EXPECT_EQ(Name(table_), "Echo");
}

TEST_F(DBLocateTest, ABadIntegerIsRefusedWhenTheLookupIsPrepared) {
  try {
    Look("Qty", "x", true, false);
    // Reached only if Look does not raise.
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(AnsiString(e.Message()), "'x' is not a valid integer value for field 'Qty'");
  }
  Look("Qty", "44", true, false);
  // 44 is 0x2c, stored low byte first in four bytes. The length is given because the string would
  // otherwise end at the first zero.
  EXPECT_EQ(locate_->NativeValue(), std::string("\x2c\0\0\0", 4));
  Look("Born", "not a date", true, false);  // dates keep their text
  EXPECT_EQ(locate_->NativeValue(), "");
}

TEST_F(DBLocateTest, TheCursorProbeAcceptsARecordAndTheEnd) {
  // A partial search on a number, the kind that goes through the filtered clone.
  Look("Qty", "1", false, false);
  table_->First();
  table_->FieldByName("Qty")->AsInteger();  // puts the engine cursor on the record
  EXPECT_EQ(Bde::OdaGetNextRecord(table_->Handle()), 0);
  EXPECT_TRUE(locate_->FilterSearchUsable());
  table_->Last();
  table_->FieldByName("Qty")->AsInteger();  // puts the engine cursor on the record
  // At the last record the probe gives 10051 instead of 0, and the filter search must count as
  // usable for both answers.
  EXPECT_EQ(Bde::OdaGetNextRecord(table_->Handle()), 10051);
  EXPECT_TRUE(locate_->FilterSearchUsable());
  EXPECT_EQ(Bde::OdaGetNextRecord(nullptr), ODA_ERR_INVALID_HANDLE);
}

TEST_F(DBLocateTest, TheEngineClonesACursorAndSetsOneToAnother) {
  hOdaCur clone = nullptr;
  table_->SetRecNo(3);
  ASSERT_EQ(Bde::OdaCloneCursor(table_->Handle(), 1, &clone), 0);
  OdaCursorInfo source{}, copy{};
  Bde::OdaGetCursorInfo(table_->Handle(), &source);
  Bde::OdaGetCursorInfo(clone, &copy);
  EXPECT_EQ(copy.recordCount, source.recordCount);
  EXPECT_EQ(copy.fieldCount, source.fieldCount);
  // The engine counts records from 0, so 4 is the fifth row, Echo, which the table reports as
  // RecNo 5.
  ASSERT_EQ(Bde::OdaSetRecord(clone, 4), 0);
  char name[64] = {};
  uint32_t length = 0;
  int32_t isNull = 0;
  ASSERT_EQ(Bde::OdaGetField(clone, 0, ODA_VAL_TEXT, name, sizeof name, &length, &isNull), 0);
  EXPECT_STREQ(name, "Echo");
  // A clone made with 1 as its second argument refuses edits.
  EXPECT_EQ(Bde::OdaBeginEdit(clone), ODA_ERR_READ_ONLY);
  ASSERT_EQ(Bde::OdaSetToCursor(table_->Handle(), clone), 0);
  // The engine cursor was moved behind the dataset's back; this call makes the dataset take over
  // the new position before RecNo and the fields are read.
  table_->CursorPosChanged();
  EXPECT_EQ(table_->RecNo(), 5);
  EXPECT_EQ(Name(table_), "Echo");
  Bde::OdaCloseCursor(clone);
}

TEST_F(DBLocateTest, ACloneKeepsItsReadOnlySettingWhileOpen) {
  // Owned by db_, which frees it in TearDown.
  TCloneDbDataset* clone = Create<TCloneDbDataset>(db_);
  clone->SetReadOnly(true);
  // Also opens the clone, and does not overwrite the ReadOnly set just before.
  clone->CopyCloneSettings(table_, true);
  ASSERT_TRUE(clone->Active());
  EXPECT_EQ(clone->RecordCount(), 6);
  EXPECT_EQ(Name(clone), "Alpha");
  // The setting can change only while the clone is closed; the refused call leaves it true.
  EXPECT_THROW(clone->SetReadOnly(false), EDatabaseError);
  EXPECT_TRUE(clone->ReadOnly());
  EXPECT_FALSE(clone->CanModify());
  EXPECT_THROW(clone->Edit(), EDatabaseError);
  clone->Close();
  clone->SetReadOnly(false);
  clone->Open();
  clone->Edit();
  clone->FieldByName("Name")->SetAsString("Alfa");
  clone->Post();
  // The table shows the change made through the clone only after it has read its records again.
  table_->Refresh();
  EXPECT_EQ(Name(table_), "Alfa");  // one table behind both cursors
}

TEST_F(DBLocateTest, CloneSettingsAreCopiedWithOrWithoutReset) {
  table_->SetIndexName("ByQty");
  table_->SetFilter("kept");
  table_->OnFilterRecord = TFilterRecordEvent(filter_, &ActiveFilter::Accept);
  table_->SetFiltered(true);
  // Moves the table to its second record. The clone is still expected on 125, the first one, so
  // the position is not copied.
  table_->Next();
  TCloneTable* clone = Create<TCloneTable>(db_);
  clone->CopyCloneSettings(table_, false);
  EXPECT_EQ(clone->TableName(), "Items");
  EXPECT_EQ(clone->IndexName(), "ByQty");
  EXPECT_EQ(clone->Filter(), "kept");
  EXPECT_TRUE(clone->Filtered());
  // The three active records, which shows that the filter handler was copied along with the flag.
  EXPECT_EQ(clone->RecordCount(), 3);
  EXPECT_EQ(clone->FieldByName("Qty")->AsInteger(), 125);
  // With reset, the index and the Filtered flag go back to their defaults, while the filter text
  // stays.
  clone->CopyCloneSettings(table_, true);
  EXPECT_EQ(clone->IndexName(), "");
  EXPECT_EQ(clone->Filter(), "kept");
  EXPECT_FALSE(clone->Filtered());
  EXPECT_EQ(clone->RecordCount(), 6);
  EXPECT_TRUE(clone->Bof());
  clone->Free();
}

}  // namespace
