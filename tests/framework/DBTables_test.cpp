// The session, database connections and queries over the engine library:
// aliases and passwords, every SQL text of the program through TQuery, live
// results with their events, fields, parameters and table lists.
#include "DBTables.h"

#include <gtest/gtest.h>

#include "Bde.h"
#include "DateUtils.h"
#include "FormatSettings.h"
#include "ScratchFolder.h"
#include "StoreDatabase.h"
#include "StoreTexts.h"

namespace {

using storedb::g_template;
using storedb::SetAliasPath;
using storedb::SetParam;

// A field's value as the shared tables write it.
std::string CellText(TField* field) {
  // Null is tested before the type, so a null column gives "<null>" while an empty string gives an
  // empty cell.
  if (field->IsNull()) return "<null>";
  switch (field->DataType()) {
    case ftDateTime:
    case ftDate:
      // Dates come out month first, whatever format the program is set to: March 5, 2025 is
      // compared as "03/05/2025".
      return DateText(field->AsDateTime());
    case ftBoolean:
      return field->AsBoolean() ? "True" : "False";
    default:
      return field->AsString();
  }
}

// A copy of the store's database named by a per-process alias, and the
// connection "DB" to it.
class DatabaseTest : public ::testing::Test {
 protected:
  // The file must be in place before Open, because the connection reaches it only through the
  // alias. A failed ASSERT leaves SetUp early and gtest skips the test body but still runs
  // TearDown, where db_ is then null.
  void SetUp() override {
    path_ = folder_ / "store.qxdb";
    // With the process id in the name, two test runs at the same time do not redirect each other's
    // alias.
    alias_ = "qxtest" + std::to_string(GetCurrentProcessId());
    SetAliasPath(alias_, path_);
    Session()->Open();
    const std::string& source = g_template->Path();
    ASSERT_FALSE(source.empty());
    // TRUE makes CopyFileA fail instead of overwriting an existing file. The tests change this
    // copy, not the template it was made from.
    ASSERT_TRUE(CopyFileA(source.c_str(), path_.c_str(), TRUE));
    db_ = Create<TDatabase>(nullptr);
    db_->SetName("DB");
    db_->SetDatabaseName(alias_);
    db_->SetLoginPrompt(false);
    db_->Params()->Add("CONNECT=;PWD=master");
    db_->Open();
  }

  // The engine stays started between tests: loading it takes longer than a test.
  void TearDown() override {
    // db_ may already be null here, after a failed SetUp or after the test that frees the
    // connection itself.
    FreeAndNil(db_);
    storedb::RemoveAlias(alias_);
  }

  // The text is set before the values because the parameter list is built from it, and ParamByName
  // throws for a name the text does not hold. The query belongs to db_, so a query that a test
  // does not free goes with the connection.
  TQuery* NewQuery(const std::string& sql, const Params& params = {}) {
    TQuery* q = Create<TQuery>(db_);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(sql);
    for (const auto& [name, value] : params) SetParam(q->ParamByName(name), value);
    return q;
  }

  // Runs a statement that returns no rows and gives the number of rows it changed. The count is
  // read before Free because it lives in the query.
  int Exec(const std::string& sql, const Params& params = {}) {
    TQuery* q = NewQuery(sql, params);
    q->ExecSQL();
    int rows = q->RowsAffected();
    q->Free();
    return rows;
  }

  // The rows of the named columns of a query.
  Rows Select(const std::string& sql, const std::vector<std::string>& columns,
              const Params& params = {}) {
    TQuery* q = NewQuery(sql, params);
    q->Open();
    Rows rows;
    for (q->First(); !q->Eof(); q->Next()) {
      rows.emplace_back();
      // Cells follow the order of the requested names, not the order of the select list, so an
      // expected row must be written in the order of columns.
      for (const std::string& column : columns)
        rows.back().push_back(CellText(q->FieldByName(column)));
    }
    q->Free();
    return rows;
  }

  ScratchFolder folder_;
  std::string path_, alias_;
  // Null until SetUp has copied the file; TheEngineStopsWithTheSession sets it back to null after
  // freeing the connection.
  TDatabase* db_ = nullptr;
};

// Each QueryCase becomes a test of its own, with a fresh copy of the database from SetUp.
class QueryTexts : public DatabaseTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTexts, GiveTheExpectedRows) {
  const QueryCase& c = GetParam();
  // The expected rows are copied because the parameter is const and sorting needs to reorder them.
  Rows rows = Select(c.sql, c.columns, c.params), expected = c.rows;
  // A text without a fixed order is compared as a sorted list: the rows {"2"}, {"1"} match an
  // expected {"1"}, {"2"}, yet a missing or doubled row still fails.
  if (c.anyOrder) {
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(rows, expected) << c.sql;
}

// The case's name becomes part of the test's name, so gtest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Store, QueryTexts, ::testing::ValuesIn(StoreQueries(Today())),
                         [](const auto& info) { return std::string(info.param.name); });

// Each ChangeCase runs on its own copy of the file, so changes made by one text do not reach the
// next.
class ChangeTexts : public DatabaseTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeTexts, ChangeTheExpectedRows) {
  const ChangeCase& c = GetParam();
  // The optional setup statement prepares rows first; its own count of changed rows is not
  // checked.
  if (!c.setup.empty()) Exec(c.setup);
  EXPECT_EQ(Exec(c.sql, c.params), static_cast<int>(c.changed)) << c.sql;
  // The count alone would not show what was written, so the case's check query reads the result
  // back.
  TQuery* q = NewQuery(c.check);
  q->Open();
  Rows rows;
  // Open already stands on the first row, so the loop needs no First.
  for (; !q->Eof(); q->Next()) {
    rows.emplace_back();
    // The case lists no column names for its check query, so the cells are taken by position, in
    // the order of the select list.
    for (int i = 0; i < q->FieldCount(); ++i)
      rows.back().push_back(CellText(q->Fields()->Fields(i)));
  }
  q->Free();
  EXPECT_EQ(rows, c.rows) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(Store, ChangeTexts, ::testing::ValuesIn(StoreChanges(Today())),
                         [](const auto& info) { return std::string(info.param.name); });

// Passwords are case-sensitive: "Master" is refused where "master" opens. Each refusal is followed
// by a byte comparison, because a failed open must not write to the file.
TEST_F(DatabaseTest, ConnectsThroughTheAliasAndRefusesWithoutChangingTheFile) {
  EXPECT_TRUE(db_->Connected());
  EXPECT_TRUE(SameText(db_->FileName(), path_));
  db_->Close();
  // The bytes are read after Close, so that nothing written while closing is mistaken for a change
  // made by the refused open.
  std::string bytes = ReadFileBytes(path_);
  db_->Params()->Clear();
  db_->Params()->Add("CONNECT=;PWD=Master");
  EXPECT_THROW(db_->Open(), EDatabaseError);
  EXPECT_FALSE(db_->Connected());
  EXPECT_EQ(ReadFileBytes(path_), bytes);
  std::string garbage = folder_ / "garbage.qxdb";
  WriteFileBytes(garbage, std::string(3000, '\x42'));
  // The alias is looked up again at each Open, so pointing it at another file is enough to
  // redirect the same connection.
  SetAliasPath(alias_, garbage);
  try {
    db_->Open();
    ADD_FAILURE() << "a garbage file opened";
  } catch (const EDatabaseError& e) {
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the connection's name from SetUp.
    EXPECT_EQ(e.Message().rfind("DB: ", 0), 0u) << e.Message();
  }
  EXPECT_EQ(ReadFileBytes(garbage), std::string(3000, '\x42'));
  TDatabase* unknown = Create<TDatabase>(nullptr);
  unknown->SetDatabaseName("no-such-alias");
  EXPECT_THROW(unknown->Open(), EDatabaseError);
  unknown->Free();
  // The alias must lead back to the real file before the last open, which also shows that the
  // CONNECT part may be left out.
  SetAliasPath(alias_, path_);
  db_->Params()->Clear();
  db_->Params()->Add("PWD=master");
  db_->Open();
  EXPECT_TRUE(db_->Connected());
}

// The password runs to the end of its line, ';' and '=' included.
TEST_F(DatabaseTest, APasswordHoldingSemicolonsReachesTheEngineWhole) {
  db_->Close();
  std::string path = folder_ / "semicolon.qxdb";
  // The engine call returns 0 on success.
  ASSERT_EQ(Bde::OdaCreateDatabase(path.c_str(), "se;cr=et;"), 0);
  SetAliasPath(alias_, path);
  // The first three lines open whatever the case of the key or the value of CONNECT. The last two
  // are refused: one stops at the first ';' and the other lacks only the final ';', so neither a
  // cut nor a trimmed password would pass.
  struct Case {
    const char* params;
    bool opens;
  } cases[] = {{"CONNECT=;PWD=se;cr=et;", true},
               {"PWD=se;cr=et;", true},
               {"CONNECT=x;pwd=se;cr=et;", true},
               {"CONNECT=;PWD=se", false},
               {"CONNECT=;PWD=se;cr=et", false}};
  for (const Case& c : cases) {
    db_->Params()->Clear();
    db_->Params()->Add(c.params);
    if (c.opens) {
      EXPECT_NO_THROW(db_->Open()) << c.params;
    } else {
      EXPECT_THROW(db_->Open(), EDatabaseError) << c.params;
    }
    EXPECT_EQ(db_->Connected(), c.opens) << c.params;
    // Each case must start closed, since a connection still open from the case before would not
    // try the new password.
    db_->Close();
  }
}

TEST_F(DatabaseTest, ListsUserTablesAndClosesItsDataSets) {
  std::unique_ptr<TStringList> names = std::make_unique<TStringList>();
  // The engine's own table __oda_meta, which the next test reads, is not in the list. The second
  // call replaces the names of the first instead of adding to them.
  Session()->GetTableNames(alias_, "*.*", false, false, names.get());
  EXPECT_EQ(names->Text(), "Groups\r\nHistory\r\nOptions\r\nPasswords\r\n");
  Session()->GetTableNames(alias_, "P*", false, false, names.get());
  EXPECT_EQ(names->Text(), "Passwords\r\n");
  TQuery* q = NewQuery("select * from groups order by Name");
  q->Open();
  EXPECT_EQ(db_->DataSetCount(), 1);
  // Closing the connection closes the open query and takes it off the count, but does not free it.
  db_->Close();
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(db_->DataSetCount(), 0);
}

TEST_F(DatabaseTest, ADataSetOpensItsDatabaseOrATemporaryOne) {
  db_->Close();
  TQuery* q = NewQuery("select count(*) AS n from Passwords");
  q->Open();  // opens the closed database of that name, with its password
  EXPECT_TRUE(db_->Connected());
  EXPECT_EQ(q->FieldByName("n")->AsInteger(), 5);
  // A name without a database of its own gets a temporary one while used.
  std::string other = folder_ / "open.qxdb", otherAlias = alias_ + "b";
  ASSERT_EQ(Bde::OdaCreateDatabase(other.c_str(), ""), 0);
  SetAliasPath(otherAlias, other);
  // This query has no owner, so the test frees it itself.
  TQuery* temporary = Create<TQuery>(nullptr);
  temporary->SetDatabaseName(otherAlias);
  temporary->SQL()->SetText("select * from Nothing");
  // The failed open must also take its temporary database away again, or the name would stay
  // occupied.
  EXPECT_THROW(temporary->Open(), EDatabaseError);
  EXPECT_EQ(Session()->FindDatabase(otherAlias), nullptr);
  temporary->SQL()->SetText("select count(*) AS n from __oda_meta");
  temporary->Open();
  TDatabase* found = Session()->FindDatabase(otherAlias);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->Temporary());
  temporary->Close();
  EXPECT_EQ(Session()->FindDatabase(otherAlias), nullptr);
  // Closing the session closes every database and frees the temporary ones.
  temporary->Open();
  // At this point q is open on db_ and the other query on its temporary database, so one call has
  // to deal with both kinds.
  Session()->Close();
  EXPECT_FALSE(temporary->Active());
  EXPECT_FALSE(q->Active());
  EXPECT_FALSE(db_->Connected());
  EXPECT_EQ(Session()->FindDatabase(otherAlias), nullptr);
  temporary->Free();
  // TearDown removes only alias_, so the second alias has to go here.
  storedb::RemoveAlias(otherAlias);
}

// Records the events of a dataset in order.
class EventLog : public TObject {
  KL_CLASS(EventLog, TObject)
 public:
  void BeforeEdit(TDataSet*) { log += "BeforeEdit "; }
  void AfterInsert(TDataSet*) { log += "AfterInsert "; }
  void NewRecord(TDataSet* d) {
    log += "OnNewRecord ";
    // Gives new records a value that the test does not set itself, so finding GroupID 2 in the
    // table proves that the handler's write was posted.
    d->FieldByName("GroupID")->SetAsInteger(2);
  }
  void BeforePost(TDataSet* d) {
    // The number is the dataset's state: 3 while inserting, 2 while editing.
    log += "BeforePost(" + std::to_string(d->State()) + ") ";
    // Abort raises EAbort after the entry is written, so a refused post appears in the log without
    // an AfterPost behind it.
    if (refuse) Abort();
  }
  void AfterPost(TDataSet*) { log += "AfterPost "; }
  void AfterDelete(TDataSet*) { log += "AfterDelete "; }
  std::string log;
  bool refuse = false;
};

TEST_F(DatabaseTest, ALiveQueryChangesItsTableWithEventsInOrder) {
  TQuery* q = NewQuery("select * from passwords order by Description asc");
  q->SetRequestLive(true);
  // The query's events point at this local object, so q has to be freed before the test ends.
  EventLog events;
  q->BeforeEdit = TDataSetNotifyEvent(&events, &EventLog::BeforeEdit);
  q->AfterInsert = TDataSetNotifyEvent(&events, &EventLog::AfterInsert);
  q->OnNewRecord = TDataSetNotifyEvent(&events, &EventLog::NewRecord);
  q->BeforePost = TDataSetNotifyEvent(&events, &EventLog::BeforePost);
  q->AfterPost = TDataSetNotifyEvent(&events, &EventLog::AfterPost);
  q->AfterDelete = TDataSetNotifyEvent(&events, &EventLog::AfterDelete);
  q->Open();
  EXPECT_TRUE(q->CanModify());
  EXPECT_EQ(q->State(), dsBrowse);
  q->Append();
  EXPECT_EQ(q->State(), dsInsert);
  q->FieldByName("Description")->SetAsString("Savings");
  q->FieldByName("AssignDate")->SetAsString("03/05/2025");
  q->Post();
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(events.log, "OnNewRecord AfterInsert BeforePost(3) AfterPost ");
  EXPECT_EQ(q->FieldByName("PasswordID")->AsInteger(), 6);
  // A second query reads the table, so it sees what was really stored and not the buffer of q.
  EXPECT_EQ(Select("select GroupID, AssignDate from Passwords where Description = 'Savings'",
                   {"GroupID", "AssignDate"}),
            (Rows{{"2", "03/05/2025"}}));
  // Edit, refused by BeforePost: nothing posted, the edit stays.
  events.log.clear();
  // Sorted by Description, the first row is the one with PasswordID 3, which the queries below
  // look up.
  q->First();
  q->Edit();
  q->FieldByName("Password")->SetAsString("changed");
  events.refuse = true;
  EXPECT_THROW(q->Post(), EAbort);
  EXPECT_EQ(q->State(), dsEdit);
  EXPECT_EQ(Select("select Password from Passwords where PasswordID = 3", {"Password"}),
            (Rows{{"vault"}}));
  events.refuse = false;
  q->Cancel();
  EXPECT_EQ(q->FieldByName("Password")->AsString(), "vault");
  q->Edit();
  q->FieldByName("Password")->SetAsString("changed");
  q->Post();
  EXPECT_EQ(Select("select Password from Passwords where PasswordID = 3", {"Password"}),
            (Rows{{"changed"}}));
  // The first pair comes from the refused post, the rest from the one that succeeded. Cancel adds
  // nothing, as it has no handler here.
  EXPECT_EQ(events.log, "BeforeEdit BeforePost(2) BeforeEdit BeforePost(2) AfterPost ");
  events.log.clear();
  q->Delete();
  EXPECT_EQ(events.log, "AfterDelete ");
  EXPECT_EQ(Select("select count(*) AS n from Passwords where PasswordID = 3", {"n"}),
            (Rows{{"0"}}));
  q->Free();
}

TEST_F(DatabaseTest, FieldsHaveTheirTypesAndValues) {
  TQuery* q = NewQuery("select * from passwords where PasswordID = 1");
  q->SetRequestLive(true);
  q->Open();
  // A size of 0 means that the size is not checked.
  struct {
    const char* name;
    TFieldType type;
    int size;
  } expected[] = {{"GroupID", ftInteger, 0},      {"PasswordID", ftAutoInc, 0},
                  {"Description", ftString, 255}, {"ExpireDate", ftDateTime, 0},
                  {"Notes", ftMemo, 0},           {"ID2", ftString, 255}};
  for (const auto& e : expected) {
    TField* field = q->FieldByName(e.name);
    EXPECT_EQ(field->DataType(), e.type) << e.name;
    if (e.size) {
      EXPECT_EQ(field->Size(), e.size) << e.name;
    }
  }
  EXPECT_EQ(q->FieldByName("Description")->AsString(), "Gmail");
  EXPECT_EQ(q->FieldByName("GroupID")->AsInteger(), 1);
  EXPECT_EQ(q->FieldByName("AssignDate")->AsDateTime(), MakeDate(2024, 1, 15));
  EXPECT_TRUE(q->FieldByName("Url2")->IsNull());
  EXPECT_TRUE(q->FieldByName("Url2")->Value().IsNull());
  EXPECT_EQ(q->FieldByName("Notes")->AsString(), "personal mail");
  TQuery* options = NewQuery("select * from options");
  options->Open();
  EXPECT_EQ(options->FieldByName("pwdsystray")->DataType(), ftBoolean);
  EXPECT_TRUE(options->FieldByName("pwdsystray")->AsBoolean());
  EXPECT_EQ(options->FieldByName("dbmaintcount")->AsInteger(), 100);
  EXPECT_TRUE(options->FieldByName("Group")->IsNull());
  // A date typed as text in the program's order is stored as that date.
  TFormatSettings dmy;
  dmy.ShortDateFormat = "dd.MM.yyyy";
  dmy.DateSeparator = '.';
  {
    // The day-first format holds only inside this block. There "03.05.2025" is May 3, both through
    // a field and as a literal in SQL; the check below runs after the block and expects
    // "05/03/2025".
    TScopedFormatSettings scoped(dmy);
    q->Edit();
    q->FieldByName("ExpireDate")->SetAsString("03.05.2025");
    q->Post();
    Exec("update Passwords set AssignDate = '04.05.2025' where PasswordID = 1");
  }
  EXPECT_EQ(Select("select ExpireDate, AssignDate from Passwords where PasswordID = 1",
                   {"ExpireDate", "AssignDate"}),
            (Rows{{"05/03/2025", "05/04/2025"}}));
  options->Free();
  q->Free();
}

// What a user types into a date column is stored as that date; the display
// format changes only what is shown. A cancelled append leaves no row.
TEST_F(DatabaseTest, ADateColumnTakesTypedTextAndACancelledAppendLeavesNoRow) {
  TQuery* q = NewQuery("select * from passwords where PasswordID = 1");
  q->SetRequestLive(true);
  q->Open();
  TField* expire = q->FieldByName("ExpireDate");
  q->Edit();
  expire->SetText("03/05/2025");
  q->Post();
  EXPECT_EQ(Select("select ExpireDate from Passwords where PasswordID = 1", {"ExpireDate"}),
            (Rows{{"03/05/2025"}}));
  EXPECT_EQ(expire->AsDateTime(), MakeDate(2025, 3, 5));
  EXPECT_EQ(expire->DisplayText(), "3/5/2025");
  // The display format belongs to the date-time field class, hence the cast; the column is an
  // ftDateTime.
  static_cast<TDateTimeField*>(expire)->SetDisplayFormat("dd mmm yyyy");
  EXPECT_EQ(expire->DisplayText(), "05 Mar 2025");
  EXPECT_EQ(expire->Text(), "3/5/2025");  // editing ignores the display format

  q->Append();
  EXPECT_EQ(q->State(), dsInsert);
  q->FieldByName("Description")->SetAsString("Dropped");
  q->Cancel();
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(Select("select count(*) AS n from Passwords", {"n"}), (Rows{{"5"}}));
  // Cancelling returns to the row that was current before the append.
  EXPECT_EQ(q->FieldByName("Description")->AsString(), "Gmail");
  q->Free();
}

TEST_F(DatabaseTest, ReplacingTheTextClosesTheQueryAndKeepsSameNamedParameters) {
  TQuery* q = NewQuery("select * from Passwords where GroupID = :g and Description <> :d");
  EXPECT_EQ(q->ParamCount(), 2);
  // Parameter names ignore case, so "G" finds :g.
  q->ParamByName("G")->SetAsInteger(1);
  q->ParamByName("d")->SetAsString("Gmail");
  q->Open();
  EXPECT_EQ(q->RecordCount(), 1);
  // The parameter g keeps its value 1 and d disappears with its condition, so the count rises from
  // 1 to 2 as the Gmail row comes back.
  q->SQL()->SetText("select * from Passwords where GroupID = :g");
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(q->ParamCount(), 1);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2);
  q->Close();
  q->SQL()->SetText("select * from Passwords where GroupID = :other");
  EXPECT_THROW(q->Open(), EDatabaseError);  // no value for the new parameter
  EXPECT_THROW(q->ParamByName("g"), EDatabaseError);
  q->Free();
}

TEST_F(DatabaseTest, ADetailQueryFollowsItsMaster) {
  TQuery* accounts = NewQuery("select * from passwords order by Description asc");
  TDataSource* source = Create<TDataSource>(db_);
  source->SetDataSet(accounts);
  TQuery* history =
      NewQuery("select * from History where PasswordID = :PasswordID \r\norder by DateChange desc");
  // The parameter gets a type but no value: that comes from the field of the same name in the
  // current row of accounts.
  history->ParamByName("PasswordID")->SetDataType(ftInteger);
  history->SetDataSource(source);
  accounts->Open();
  history->Open();
  EXPECT_EQ(history->RecordCount(), 1);  // Bank of Example
  // Moving the master is enough to run the detail again with the new PasswordID; history is not
  // reopened by hand.
  accounts->Locate("Description", Variant("Gmail"), TLocateOptions());
  EXPECT_EQ(history->RecordCount(), 3);
  EXPECT_EQ(history->FieldByName("FieldName")->AsString(), "ID");
  accounts->Locate("Description", Variant("Broker"), TLocateOptions());
  EXPECT_TRUE(history->IsEmpty());
  history->Free();
  accounts->Free();
}

TEST_F(DatabaseTest, PublishesWhatFormsStoreAndOthersLookUp) {
  TQuery* q = NewQuery("select * from Groups where GroupID = :id");
  // Comparing pointers shows that the property read by name hands out the query's own object and
  // not a copy.
  EXPECT_EQ(GetObjectProp(q, "Params"), q->Params());
  EXPECT_EQ(GetObjectProp(q, "SQL"), q->SQL());
  EXPECT_EQ(GetStrProp(q, "DatabaseName"), alias_);
  EXPECT_NE(UpperCase(q->ClassName()).find("QUERY"), AnsiString::npos);
  EXPECT_EQ(GetStrProp(db_, "DatabaseName"), alias_);
  EXPECT_EQ(GetObjectProp(db_, "Params"), db_->Params());
  q->Free();
}

TEST_F(DatabaseTest, TheEngineStopsWithTheSession) {
  EXPECT_GT(Bde::EngineUseCount(), 0);
  db_->Free();
  // Cleared so that TearDown does not free the connection a second time.
  db_ = nullptr;
  Session()->Close();
  EXPECT_EQ(Bde::EngineUseCount(), 0);
  // GetModuleHandleA gives null only when the module is not loaded in this process, so the library
  // was unloaded and not merely left unused.
  EXPECT_EQ(GetModuleHandleA(ODA_LIBRARY_NAME), nullptr);
}

}  // namespace
