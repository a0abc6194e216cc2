// Records an OnFilterRecord handler refuses are left out of a dataset.
#include "LocateFixture.h"

namespace {

using FilterRecordTest = LocateFixture;

TEST_F(FilterRecordTest, RefusedRecordsAreSkippedAndNotCounted) {
  // Stands on delta, which the filter refuses, so the table cannot stay there.
  table_->SetRecNo(4);
  table_->OnFilterRecord = TFilterRecordEvent(filter_, &ActiveFilter::Accept);
  table_->SetFiltered(true);
  // Turning the filter on asks about each of the six records once.
  EXPECT_EQ(filter_->asked, 6);
  EXPECT_EQ(table_->RecordCount(), 3);
  EXPECT_EQ(table_->RecNo(), 1);  // filtering goes to the first record
  std::vector<AnsiString> names;
  for (table_->First(); !table_->Eof(); table_->Next()) names.push_back(Name(table_));
  EXPECT_EQ(names, (std::vector<AnsiString>{"Alpha", "Charlie", "Echo"}));
  table_->Last();
  table_->Prior();
  EXPECT_EQ(Name(table_), "Charlie");
  // Record numbers count only the accepted records: Charlie is third in the file but second here.
  EXPECT_EQ(table_->RecNo(), 2);
  // Locate does not find a record the filter hides, even though it is stored.
  EXPECT_FALSE(table_->Locate("Name", Variant(AnsiString("bravo")), TLocateOptions()));
  EXPECT_TRUE(table_->Locate("Name", Variant(AnsiString("Echo")), TLocateOptions()));
  EXPECT_EQ(table_->RecNo(), 3);
  table_->SetFiltered(false);
  EXPECT_EQ(table_->RecordCount(), 6);
}

TEST_F(FilterRecordTest, ChangesAreFilteredAgainAfterEachPost) {
  table_->OnFilterRecord = TFilterRecordEvent(filter_, &ActiveFilter::Accept);
  table_->SetFiltered(true);
  table_->Next();  // Charlie
  table_->Edit();
  // Makes the handler refuse the current record once it is posted, so the count falls from 3 to 2.
  table_->FieldByName("Active")->SetAsBoolean(false);
  table_->Post();
  EXPECT_EQ(table_->RecordCount(), 2);
  EXPECT_EQ(Name(table_), "Echo");  // the next record shown
  table_->Append();
  table_->FieldByName("Name")->SetAsString("Foxtrot");
  table_->FieldByName("Active")->SetAsBoolean(true);
  table_->Post();
  EXPECT_EQ(table_->RecordCount(), 3);
  EXPECT_EQ(Name(table_), "Foxtrot");
  AnsiString hidden;
  table_->SetFiltered(false);
  table_->Locate("Name", Variant(AnsiString("bravo")), TLocateOptions());
  // Taken with the filter off, while bravo can be reached. Once the filter is back on, the
  // bookmark names a refused record, so it is invalid and going to it raises.
  hidden = table_->Bookmark();
  table_->SetFiltered(true);
  EXPECT_FALSE(table_->BookmarkValid(hidden));
  EXPECT_THROW(table_->GotoBookmark(hidden), EDatabaseError);
}

TEST_F(FilterRecordTest, WithoutAHandlerNothingIsFilteredAndTheRecordStays) {
  table_->SetRecNo(3);
  // With no handler there is nothing to ask, so all six records stay and the position is kept,
  // unlike filtering with a handler.
  table_->SetFiltered(true);
  EXPECT_EQ(table_->RecordCount(), 6);
  EXPECT_EQ(table_->RecNo(), 3);
  table_->SetFiltered(false);
  EXPECT_EQ(table_->RecNo(), 3);
}

}  // namespace
