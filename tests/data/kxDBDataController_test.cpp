// The dataset-bound controller over real datasets: the store's queries run
// through the engine on a database made by its entries, and an in-memory
// dataset where positions matter.
#include "kxDBDataController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Bde.h"
#include "DBTables.h"
#include "DataControllerFixture.h"
#include "DateUtils.h"
#include "MemDataSet.h"
#include "ScratchFolder.h"
#include "StoreDatabase.h"
#include "StoreTexts.h"

// A grid's controller: one column per item.
class TTestDBController : public TkxDBDataController {
  KL_CLASS(TTestDBController, TkxDBDataController)
 public:
  using TkxDBDataController::TkxDBDataController;
  // The range check runs before the index reaches the field list, so a bad index is handled there
  // and Items() is not asked for it.
  TObject* GetItem(int AItemIndex) override {
    CheckItemRange(AItemIndex);
    return Fields()->Items(AItemIndex)->Item();
  }
};

// A grid's controller that notes each insert beginning or ending, with the
// dataset's state at that moment.
class TInsertWatchingController : public TTestDBController {
  KL_CLASS(TInsertWatchingController, TTestDBController)
 public:
  using TTestDBController::TTestDBController;
  // The base class handles the change first, and only then is the dataset's state read. Every
  // state but dsInsert is noted as "other", so a cancelled and a posted insert look the same in
  // States.
  void InsertOperationChanged() override {
    TkxDBDataController::InsertOperationChanged();
    States.push_back(DataSet()->State() == dsInsert ? "insert" : "other");
  }
  std::vector<std::string> States;
};

// The controller with no dataset, as a control owns it.
class TTestPlainController : public TkxDataController {
  KL_CLASS(TTestPlainController, TkxDataController)
 public:
  using TkxDataController::TkxDataController;
  TObject* GetItem(int AItemIndex) override {
    CheckItemRange(AItemIndex);
    return Fields()->Items(AItemIndex)->Item();
  }
};

namespace {

// A controller value as the shared tables write it.
std::string DbcCellText(const Variant& v) {
  if (v.IsNull()) return "<null>";
  if (VarType(v) == varDate) return DateText(VarToDateTime(v));
  if (VarType(v) == varBoolean) return VarToStr(v) == "0" ? "False" : "True";
  return VarToStr(v);
}

// Finds a case by exact name and returns a copy of it. An unknown name records a failure without
// stopping the test, so the caller goes on with an empty case.
QueryCase DbcQuery(const char* name) {
  for (const QueryCase& c : StoreQueries(Today()))
    if (std::string(c.name) == name) return c;
  ADD_FAILURE() << "no query " << name;
  return {};
}

// Dataset events as lines.
class TDbcEventLog : public TObject {
  KL_CLASS(TDbcEventLog, TObject)
 public:
  // Assigning a handler replaces the one the dataset had for that event, so a dataset reports to
  // one log at a time.
  void Watch(TDataSet* ds) {
    ds->BeforeEdit = TDataSetNotifyEvent(this, &TDbcEventLog::BeforeEdit);
    ds->BeforePost = TDataSetNotifyEvent(this, &TDbcEventLog::BeforePost);
    ds->AfterPost = TDataSetNotifyEvent(this, &TDbcEventLog::AfterPost);
    ds->AfterScroll = TDataSetNotifyEvent(this, &TDbcEventLog::AfterScroll);
    ds->BeforeDelete = TDataSetNotifyEvent(this, &TDbcEventLog::BeforeDelete);
  }
  void BeforeEdit(TDataSet*) { Lines.push_back("BeforeEdit"); }
  // The field is read while the post is still pending, so the line shows the value about to be
  // written.
  void BeforePost(TDataSet* ds) {
    Lines.push_back("BeforePost " + ds->FieldByName("Description")->AsString());
  }
  void AfterPost(TDataSet*) { Lines.push_back("AfterPost"); }
  // Scrolls are counted apart from Lines, so tests can compare Lines exactly however often the
  // cursor moves.
  void AfterScroll(TDataSet*) { ++Scrolls; }
  // Names the record by the dataset's first field, whichever column that is. In the in-memory
  // dataset it is Name, which gives lines such as "delete r11".
  void BeforeDelete(TDataSet* ds) {
    Lines.push_back("delete " + ds->Fields()->Fields(0)->AsString());
  }
  std::vector<std::string> Lines;
  int Scrolls = 0;
};

// A copy of the store's database per test, with a connection and queries.
class DBDataControllerTest : public ::testing::Test {
 protected:
  // Copies the template database into the scratch folder and opens it through an alias. Each test
  // edits its own file, so rows changed by one test are not seen by the next.
  void SetUp() override {
    path_ = folder_ / "store.qxdb";
    // The process id in the alias keeps test processes that run side by side from sharing one
    // name.
    alias_ = "qxdctest" + std::to_string(GetCurrentProcessId());
    storedb::SetAliasPath(alias_, path_);
    Session()->Open();
    const std::string& source = storedb::g_template->Path();
    ASSERT_FALSE(source.empty());
    // TRUE makes the copy fail if the file already exists, so a test cannot start on a leftover
    // database unnoticed.
    ASSERT_TRUE(CopyFileA(source.c_str(), path_.c_str(), TRUE));
    // Owns the database, queries, sources and in-memory datasets of the test, so a single free in
    // TearDown releases them together.
    owner_ = Create<TComponent>(nullptr);
    db_ = Create<TDatabase>(owner_);
    db_->SetName("DB");
    db_->SetDatabaseName(alias_);
    // With a prompt, an unattended run could stop at a dialog.
    db_->SetLoginPrompt(false);
    db_->Params()->Add("CONNECT=;PWD=master");
    db_->Open();
  }

  // The order matters. Controllers go first, while their datasets, columns and controls still
  // exist. A freed component leaves its owner's list, so freeing owner_ afterwards does not free
  // the controllers again. The alias is removed last, when the database that uses it is gone.
  void TearDown() override {
    for (TkxDBDataController* dc : controllers_) dc->Free();
    for (TTestColumn* c : columns_) c->Free();
    for (TRecordingControl* c : controls_) c->Free();
    FreeAndNil(owner_);
    storedb::RemoveAlias(alias_);
  }

  // Opens a new query owned by owner_, so a test may hold several at once, each with its own
  // cursor. The SQL is set before the parameters because they are looked up by the names in its
  // text. Both the parameters and the live request have to be in place before Open.
  TQuery* OpenQuery(const std::string& sql, const Params& params = {}, bool live = false) {
    TQuery* q = Create<TQuery>(owner_);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(sql);
    for (const auto& [name, value] : params) storedb::SetParam(q->ParamByName(name), value);
    q->SetRequestLive(live);
    q->Open();
    return q;
  }

  TDataSource* SourceOf(TDataSet* ds) {
    TDataSource* s = Create<TDataSource>(owner_);
    s->SetDataSet(ds);
    return s;
  }

  // A controller with one item per field name, bound to the source.
  template <class C = TTestDBController>
  C* NewController(TDataSource* source, const std::vector<std::string>& names,
                   const AnsiString& keys) {
    // The controller belongs to owner_, yet it is also listed in controllers_ so that TearDown can
    // free it ahead of its dataset.
    C* dc = Create<C>(owner_);
    controllers_.push_back(dc);
    for (std::size_t i = 0; i < names.size(); ++i) {
      TTestColumn* c = Create<TTestColumn>(static_cast<int>(i), names[i]);
      columns_.push_back(c);
      dc->AddItem(c);
      dc->ChangeFieldName(static_cast<int>(i), names[i]);
    }
    // Items, field names and keys are set before the source, so the controller already knows its
    // columns and keys when it meets the dataset.
    dc->SetKeyFieldNames(keys);
    dc->SetDataSource(source);
    // The control is bound last, once the source is set. It is pushed at the same position as its
    // controller, which ControlOf relies on.
    TRecordingControl* control = Create<TRecordingControl>();
    controls_.push_back(control);
    control->Bind(dc);
    return dc;
  }

  // Walks the rows in display order and maps each to its record, because GetValue takes a record
  // index and not a row index. Cells come in item order, ready to compare with a case's expected
  // rows.
  Rows Dump(TkxDBDataController* dc) {
    Rows rows;
    for (int r = 0; r < dc->GetRowCount(); ++r) {
      int record = dc->GetRowRecordIndex(r);
      rows.emplace_back();
      for (int i = 0; i < dc->GetItemCount(); ++i)
        rows.back().push_back(DbcCellText(dc->GetValue(record, i)));
    }
    return rows;
  }

  // An unknown key gives -1 at once, so a negative record index never reaches the row lookup.
  int RowOfKey(TkxDBDataController* dc, const Variant& key) {
    int record = dc->FindRecordIndexByKey(key);
    return record < 0 ? -1 : dc->GetRowIndexByRecordIndex(record, true);
  }

  // Pairs controllers and controls by position. This holds only while both lists grow together in
  // NewController. A test that adds to or erases from controllers_ alone must not use ControlOf or
  // Reloads afterwards.
  TRecordingControl* ControlOf(TkxDBDataController* dc) {
    for (std::size_t i = 0; i < controllers_.size(); ++i)
      if (controllers_[i] == dc) return controls_[i];
    return nullptr;
  }

  // The count runs from the moment the control was bound and never resets, so tests take it before
  // an action and compare it with the count after.
  int Reloads(TkxDBDataController* dc) {
    return static_cast<int>(ControlOf(dc)->Lines("data 4").size());
  }

  // Lives as long as the fixture, so the database's folder is still there while TearDown closes
  // the database.
  ScratchFolder folder_;
  std::string path_, alias_;
  TComponent* owner_ = nullptr;
  TDatabase* db_ = nullptr;
  std::vector<TkxDBDataController*> controllers_;
  std::vector<TTestColumn*> columns_;
  std::vector<TRecordingControl*> controls_;
};

// query is the name of a case in StoreQueries and also becomes the test's name. Empty keys load
// the rows with no key fields.
struct DbcLoadCase {
  const char* query;
  const char* keys;
};

class DBDataControllerLoads : public DBDataControllerTest,
                              public ::testing::WithParamInterface<DbcLoadCase> {};

// The SQL, the parameters, the columns and the expected rows all come from the same case, so a new
// store query needs only a line in the instantiation below.
TEST_P(DBDataControllerLoads, TheRowsOfTheStoreQueries) {
  QueryCase c = DbcQuery(GetParam().query);
  TQuery* q = OpenQuery(c.sql, c.params);
  TkxDBDataController* dc = NewController(SourceOf(q), c.columns, GetParam().keys);
  EXPECT_EQ(dc->GetRecordCount(), static_cast<int>(c.rows.size()));
  EXPECT_EQ(Dump(dc), c.rows);
  // The focus follows the dataset's current record, which the load left alone.
  EXPECT_EQ(dc->GetFocusedRowIndex(), 0);
  EXPECT_TRUE(q->Bof());
}

// The query name is the test's suffix, so names must be unique and hold only characters that
// googletest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(Store, DBDataControllerLoads,
                         ::testing::Values(DbcLoadCase{"Passwords", "PasswordID"},
                                           DbcLoadCase{"History", "HistoryID"},
                                           DbcLoadCase{"HistoryAll", "HistoryID"},
                                           DbcLoadCase{"Expired", ""}),
                         [](const auto& info) { return std::string(info.param.query); });

// Follows one edit from the controller into the dataset, through the post and back into the
// controller as a reload, then reads the table with a separate query.
TEST_F(DBDataControllerTest, EditingWritesToTheDatasetAndReloads) {
  QueryCase c = DbcQuery("Passwords");
  // A live result is requested because the test writes through this query.
  TQuery* q = OpenQuery(c.sql, {}, true);
  TDbcEventLog* log = Create<TDbcEventLog>();
  log->Watch(q);
  TkxDBDataController* dc = NewController(SourceOf(q), c.columns, "PasswordID");
  ASSERT_TRUE(dc->LocateByKey(1));  // Gmail
  EXPECT_EQ(q->FieldByName("Description")->AsString(), "Gmail");
  // Taken after the locate, so only reloads caused by the edit and the post are counted.
  int reloads = Reloads(dc);
  dc->Edit();
  EXPECT_EQ(q->State(), dsEdit);
  EXPECT_TRUE(dc->IsEditing());
  // Item 1 is the Description column, as the dumped row {"1", "Gmail 2"} further down shows.
  EXPECT_TRUE(dc->SetEditValue(1, Variant(AnsiString("Gmail 2")), 0));
  // The controller's record shows the edit before the post.
  EXPECT_EQ(VarToStr(dc->GetValue(dc->GetFocusedRecordIndex(), 1)), "Gmail 2");
  dc->Post();
  EXPECT_EQ(q->State(), dsBrowse);
  // The whole list is compared, so a second edit or post of the same record would fail here, as
  // would a changed order.
  EXPECT_EQ(log->Lines,
            (std::vector<std::string>{"BeforeEdit", "BeforePost Gmail 2", "AfterPost"}));
  EXPECT_GT(Reloads(dc), reloads);
  EXPECT_FALSE(dc->IsEditing());
  Rows rows = Dump(dc);
  // The new text keeps the record's place in the order by description: Bank of Example, Broker,
  // Credit Union, Gmail 2, Work mail. That makes it row 3, counted from 0.
  EXPECT_EQ(rows[3], (std::vector<std::string>{"1", "Gmail 2"}));
  EXPECT_EQ(RowOfKey(dc, 1), dc->GetFocusedRowIndex());
  // The table has it.
  TQuery* check = OpenQuery("select Description from Passwords where PasswordID = 1");
  EXPECT_EQ(check->FieldByName("Description")->AsString(), "Gmail 2");
  log->Free();
}

TEST_F(DBDataControllerTest, TheControllerHearsWhenAnInsertBeginsAndEnds) {
  QueryCase c = DbcQuery("Passwords");
  TQuery* q = OpenQuery(c.sql, {}, true);
  auto* dc = NewController<TInsertWatchingController>(SourceOf(q), c.columns, "PasswordID");
  // The steps run in order on one dataset, and each starts from the state the one before left.
  // States is never cleared, so each expected list repeats the earlier entries and adds what its
  // own step caused.
  struct Step {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> states;
  } steps[] = {
      // Editing a record is no insert.
      {"edit", [q] { q->Edit(); }, {}},
      {"cancel the edit", [q] { q->Cancel(); }, {}},
      {"insert in the dataset", [q] { q->Insert(); }, {"insert"}},
      {"cancel the insert", [q] { q->Cancel(); }, {"insert", "other"}},
      {"append through the controller", [dc] { dc->Append(); }, {"insert", "other", "insert"}},
      {"post it",
       [dc, q] {
         // The fields are filled in the dataset directly, between the controller's Append and its
         // Post, so the insert is begun and ended by the controller but edited outside it.
         q->FieldByName("Description")->SetAsString("New one");
         q->FieldByName("GroupID")->SetAsInteger(1);
         dc->Post();
       },
       {"insert", "other", "insert", "other"}},
  };
  for (const Step& step : steps) {
    step.run();
    // The comparison does not stop the test. The step's name in the message tells where the lists
    // first part.
    EXPECT_EQ(dc->States, step.states) << step.what;
  }
  EXPECT_EQ(q->State(), dsBrowse);
}

TEST_F(DBDataControllerTest, KeysFindAndLocateRecords) {
  QueryCase c = DbcQuery("Passwords");
  // Ordered by description, the key is neither the first column nor ascending: the records hold
  // the keys 3, 5, 4, 1 and 2. A record index taken for a key would therefore show.
  TQuery* q =
      OpenQuery("select GroupID, PasswordID, Description from passwords order by Description");
  TDbcEventLog* log = Create<TDbcEventLog>();
  log->Watch(q);
  TkxDBDataController* single =
      NewController(SourceOf(q), {"GroupID", "PasswordID", "Description"}, "PasswordID");
  EXPECT_TRUE(single->HasRecordKeys());
  EXPECT_EQ(VarToStr(single->GetRecordKeyValues(0)), "3");
  EXPECT_EQ(single->FindRecordIndexByKey(4), 2);  // Credit Union
  // An unknown key gives -1 and raises nothing.
  EXPECT_EQ(single->FindRecordIndexByKey(99), -1);
  ASSERT_TRUE(single->LocateByKey(4));
  EXPECT_EQ(single->GetFocusedRowIndex(), 2);
  EXPECT_EQ(q->FieldByName("PasswordID")->AsInteger(), 4);
  EXPECT_FALSE(single->LocateByKey(99));
  // A failed locate does not leave the focus on the former row 2: no row is focused afterwards.
  EXPECT_EQ(single->GetFocusedRowIndex(), -1);

  TQuery* q2 =
      OpenQuery("select GroupID, PasswordID, Description from passwords order by Description");
  // The items are in another order than the key fields. The key array has to follow the order of
  // the key names, GroupID then PasswordID, and not that of the columns.
  TkxDBDataController* pair =
      NewController(SourceOf(q2), {"Description", "GroupID", "PasswordID"}, "GroupID;PasswordID");
  Variant key = pair->GetRecordKeyValues(1);  // Broker
  ASSERT_TRUE(VarIsArray(key));
  // The array counts from 0, so a high bound of 1 means two parts.
  EXPECT_EQ(VarArrayHighBound(key, 1), 1);
  EXPECT_EQ(VarToStr(VarArrayGet(key, {0})), "3");
  EXPECT_EQ(VarToStr(VarArrayGet(key, {1})), "5");
  EXPECT_EQ(pair->FindRecordIndexByKey(VarArrayOf({2, 3})), 0);
  // Both parts must match one record. PasswordID 3 exists, but in group 2, so {1, 3} finds nothing
  // while {2, 3} finds record 0.
  EXPECT_EQ(pair->FindRecordIndexByKey(VarArrayOf({1, 3})), -1);
  EXPECT_EQ(pair->FindRecordIndexByKey(5), -1);  // a scalar for two keys
  ASSERT_TRUE(pair->LocateByKey(VarArrayOf({1, 2})));
  EXPECT_EQ(q2->FieldByName("Description")->AsString(), "Work mail");
  log->Free();
}

TEST_F(DBDataControllerTest, FocusingTheCurrentRecordIssuesNoLocate) {
  TQuery* q = OpenQuery("select PasswordID, Description from passwords order by Description");
  TDbcEventLog* log = Create<TDbcEventLog>();
  log->Watch(q);
  TkxDBDataController* dc = NewController(SourceOf(q), {"PasswordID", "Description"}, "PasswordID");
  // Taken after the controller is bound, so scrolls caused by the set-up do not count.
  int scrolls = log->Scrolls;
  EXPECT_TRUE(dc->PrepareRecordChange(0));  // already current
  EXPECT_EQ(log->Scrolls, scrolls);
  EXPECT_TRUE(dc->PrepareRecordChange(3));
  // Record 3 lies three records away, yet there is one scroll only, so the dataset gets there in
  // one move and not record by record.
  EXPECT_EQ(log->Scrolls, scrolls + 1);
  EXPECT_EQ(q->FieldByName("Description")->AsString(), "Gmail");
  // The dataset moved by others: the focus follows.
  q->Last();
  EXPECT_EQ(dc->GetFocusedRowIndex(), 4);
  log->Free();
}

// Both controllers share one data source, so a move made by the first reaches the second through
// the dataset. The second must change its focus for it without loading all rows again.
TEST_F(DBDataControllerTest, ALocateInOneControllerDoesNotReloadTheOther) {
  TQuery* q = OpenQuery("select PasswordID, Description from passwords order by Description");
  TDataSource* source = SourceOf(q);
  auto* a = NewController(source, {"PasswordID", "Description"}, "PasswordID");
  auto* b = NewController(source, {"Description", "PasswordID"}, "PasswordID");
  // Taken once both controllers are bound, because binding the second might itself cause a reload.
  int reloadsA = Reloads(a), reloadsB = Reloads(b);
  EXPECT_EQ(b->GetFocusedRowIndex(), 0);
  // Row 3 by description is Gmail, whose key is 1, as the next check confirms.
  ASSERT_TRUE(a->ChangeFocusedRowIndex(3));
  EXPECT_EQ(q->FieldByName("PasswordID")->AsInteger(), 1);
  EXPECT_EQ(Reloads(a), reloadsA);
  EXPECT_EQ(Reloads(b), reloadsB);
  // The deferred refresh was replayed: the other controller follows the dataset.
  EXPECT_TRUE(a->DBProvider()->RefreshLaterList().empty());
  EXPECT_EQ(b->GetFocusedRowIndex(), 3);
}

// The edit is begun and filled in the dataset itself, and a notice that everything changed then
// arrives while it is still open. The unposted text is dropped, so both the dataset and the
// controller show the stored value again.
TEST_F(DBDataControllerTest, AReloadDuringAnEditCancelsTheEdit) {
  TQuery* q =
      OpenQuery("select PasswordID, Description from passwords order by Description", {}, true);
  TkxDBDataController* dc = NewController(SourceOf(q), {"PasswordID", "Description"}, "PasswordID");
  q->Edit();
  q->FieldByName("Description")->SetAsString("changed");
  dc->DBProvider()->DataChanged(dckAll, -1, -1);
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(q->FieldByName("Description")->AsString(), "Bank of Example");
  EXPECT_EQ(Dump(dc)[0][1], "Bank of Example");
  // The mark for an interrupted edit must not outlast the reload.
  EXPECT_FALSE(dc->DBProvider()->EditInterrupted());
}

// The saved position is that of the last record, which is then deleted, so there is no record left
// to go back to when the position is restored.
TEST_F(DBDataControllerTest, RestoringAPositionWhoseRecordIsGoneRaisesNothing) {
  TQuery* q =
      OpenQuery("select PasswordID, Description from passwords order by Description", {}, true);
  TkxDBDataController* dc = NewController(SourceOf(q), {"PasswordID", "Description"}, "PasswordID");
  q->Last();
  TkxDBDataProvider* provider = dc->DBProvider();
  provider->SavePosition();
  // With the controls disabled the controller does not follow the delete at once, so the position
  // is restored before it has caught up.
  q->DisableControls();
  q->Delete();
  EXPECT_NO_THROW(provider->RestorePosition());
  q->EnableControls();
  // The store has five accounts and one was deleted. The controller has the new count once the
  // controls are enabled again.
  EXPECT_EQ(dc->GetRecordCount(), 4);
  EXPECT_TRUE(q->Active());
}

// Twelve rows "r0".."r11" without keys.
class DBDataControllerMemTest : public DBDataControllerTest {
 protected:
  // Makes a new dataset at each call, owned by owner_. N equals the record's position counted from
  // 0, so its value tells which record the cursor is on. Record 7, for example, is "r7" with N =
  // 7.
  dbtest::TMemDataSet* NewMem() {
    auto* ds = Create<dbtest::TMemDataSet>(owner_);
    ds->Columns = {{"Name", ftString, 10}, {"N", ftInteger}};
    for (int i = 0; i < 12; ++i) ds->AddRow({Variant(AnsiString("r") + IntToStr(i)), i});
    ds->Open();
    return ds;
  }
};

// Without keys, records are known by position only, and each delete moves the later ones up. If 2
// went first, r5 would slide to position 4 and position 5 would hold r6. Going from the highest
// position down leaves the remaining ones valid.
TEST_F(DBDataControllerMemTest, DeletesByPositionsFromTheLastUp) {
  // Runs with and without the dataset's last record in the list, since deleting the last record
  // leaves no following one for the cursor to move to.
  for (bool lastListed : {false, true}) {
    auto* ds = NewMem();
    TDbcEventLog* log = Create<TDbcEventLog>();
    log->Watch(ds);
    TkxDBDataController* dc = NewController(SourceOf(ds), {"Name", "N"}, "");
    EXPECT_FALSE(dc->HasRecordKeys());
    std::vector<int> list = {2, 5, lastListed ? 11 : 9};
    dc->DBProvider()->DeleteRecords(list);
    std::string last = lastListed ? "delete r11" : "delete r9";
    EXPECT_EQ(log->Lines, (std::vector<std::string>{last, "delete r5", "delete r2"}));
    // Twelve records less three.
    EXPECT_EQ(dc->GetRecordCount(), 9);
    log->Free();
  }
}

// With no key to locate, the provider has only the difference between two positions to go by. From
// row 7 to row 2 that is five records back, so RecNo goes from 8 to 3.
TEST_F(DBDataControllerMemTest, WithoutKeysTheDatasetMovesByTheRecordDistance) {
  auto* ds = NewMem();
  TkxDBDataController* dc = NewController(SourceOf(ds), {"Name", "N"}, "");
  ASSERT_TRUE(dc->ChangeFocusedRowIndex(7));
  // RecNo counts from 1 and rows from 0, so row 7 is RecNo 8.
  EXPECT_EQ(ds->RecNo(), 8);
  ASSERT_TRUE(dc->ChangeFocusedRowIndex(2));
  EXPECT_EQ(ds->RecNo(), 3);
  ds->Next();
  EXPECT_EQ(dc->GetFocusedRowIndex(), 3);
}

TEST_F(DBDataControllerMemTest, WithKeysTheDatasetGoesToTheRecordOfTheFocusedRow) {
  auto* ds = NewMem();
  TkxDBDataController* dc = NewController(SourceOf(ds), {"Name", "N"}, "N");
  ASSERT_TRUE(dc->HasRecordKeys());
  // The rows include both ends and jumps in both directions. Since N equals the position, the row
  // number is also the expected field value.
  for (int row : {7, 2, 11, 0, 5}) {
    ASSERT_TRUE(dc->ChangeFocusedRowIndex(row)) << row;
    EXPECT_EQ(ds->FieldByName("N")->AsInteger(), row);
    EXPECT_EQ(dc->GetFocusedRowIndex(), row);
  }
  // Moved by others: the focus follows the dataset.
  ds->Next();
  EXPECT_EQ(dc->GetFocusedRowIndex(), 6);
  ds->First();
  EXPECT_EQ(dc->GetFocusedRowIndex(), 0);
}

// A handler reached while the provider holds the dataset's controls may free
// the controller: the dataset, the program's, must not stay disabled.
TEST_F(DBDataControllerMemTest, AControllerFreedWhileFrozenGivesTheDatasetItsControlsBack) {
  auto* ds = NewMem();
  TkxDBDataController* dc = NewController(SourceOf(ds), {"Name", "N"}, "N");
  // Freezes are counted: two less one leaves one open, so the controls are still disabled when the
  // controller is freed.
  dc->DBProvider()->Freeze();
  dc->DBProvider()->Freeze();
  dc->DBProvider()->Unfreeze();
  EXPECT_TRUE(ds->ControlsDisabled());
  // Taken off the list before it is freed, or TearDown would free it a second time.
  controllers_.erase(std::find(controllers_.begin(), controllers_.end(), dc));
  dc->Free();
  EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(DBDataControllerMemTest, GridModeSettings) {
  auto* ds = NewMem();
  TkxDBDataController* dc = NewController(SourceOf(ds), {"Name", "N"}, "");
  TkxDBDataModeController* mode = dc->DataModeController();
  // A negative count is stored as 0.
  mode->SetGridModeBufferCount(-5);
  EXPECT_EQ(mode->GridModeBufferCount(), 0);
  mode->SetGridMode(true);
  EXPECT_TRUE(dc->IsGridMode());
  // With the count at 0, the link in grid mode buffers 100 records. That is more than the twelve
  // there are, so the record count is still complete.
  EXPECT_EQ(dc->DBProvider()->DataLink()->BufferCount(), 100);
  EXPECT_EQ(dc->GetRecordCount(), 12);
  EXPECT_EQ(VarToStr(dc->GetValue(4, 0)), "r4");
  // Bookmarks in grid mode.
  EXPECT_TRUE(dc->SaveBookmark());
  // While one bookmark is held, a second save is refused and returns false.
  EXPECT_FALSE(dc->SaveBookmark());
  EXPECT_TRUE(dc->IsBookmarkAvailable());
  mode->SetGridMode(false);
  // Leaving grid mode takes the link back to a single buffered record.
  EXPECT_EQ(dc->DBProvider()->DataLink()->BufferCount(), 1);
  EXPECT_THROW(dc->GetSelectionAnchorBookmark(), EkxInvalidDataControllerOperation);
}

// A grid's controller with an in-place editor: when asked for its data it
// writes the editor's text into the editing record, as a grid does when its
// editor is left with Tab or Enter.
class TEditorDBController : public TTestDBController {
  KL_CLASS(TEditorDBController, TTestDBController)
 public:
  using TTestDBController::TTestDBController;
  // Empty text stands for an editor with nothing to write. The text is cleared after it is
  // written, so a further update, such as one asked for by a post, does not write it again.
  void DoUpdateData() override {
    TTestDBController::DoUpdateData();
    if (!EditorText.empty()) SetEditValue(EditorItem, Variant(EditorText), 1);
    EditorText = "";
  }
  int EditorItem = 0;
  AnsiString EditorText;
};

// The editor's text, once written, is what the controller gives for the
// cell while the record is still being edited: for a record being edited, one
// inserted or appended by the controller or by the dataset, and the new item
// row.
TEST_F(DBDataControllerMemTest, AnEditorsWrittenTextShowsInTheCellBeforeThePost) {
  struct Case {
    const char* name;
    std::function<void(TkxDBDataController*, TDataSet*)> begin;
    TDataSetState state;
  } cases[] = {
      {"edit", [](TkxDBDataController* dc, TDataSet*) { dc->ChangeFocusedRowIndex(4); }, dsEdit},
      {"controller insert",
       [](TkxDBDataController* dc, TDataSet*) {
         dc->ChangeFocusedRowIndex(4);
         dc->Insert();
       },
       dsInsert},
      {"controller append", [](TkxDBDataController* dc, TDataSet*) { dc->Append(); }, dsInsert},
      {"dataset append", [](TkxDBDataController*, TDataSet* ds) { ds->Append(); }, dsInsert},
      // The new account of the application: appended and posted at once,
      // then its first cell edited.
      {"dataset append and post",
       [](TkxDBDataController*, TDataSet* ds) {
         ds->Append();
         // The post ends the insert, so the cell edited afterwards belongs to an ordinary record
         // and the expected state is dsEdit, not dsInsert.
         ds->Post();
       },
       dsEdit},
      {"new item row",
       [](TkxDBDataController* dc, TDataSet*) {
         // Has to be set before Insert, so that the insert uses the new item row.
         dc->SetUseNewItemRowForEditing(true);
         dc->Insert();
       },
       dsInsert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own dataset and controller, so records added by one case do not shift the
    // rows of the next.
    auto* ds = NewMem();
    auto* dc = NewController<TEditorDBController>(SourceOf(ds), {"Name", "N"}, "");
    c.begin(dc, ds);
    // The editor is shown on the first column, then takes the typed text.
    ASSERT_TRUE(dc->InitEditingForItem(0));
    ASSERT_EQ(ds->State(), c.state);
    dc->EditorText = "typed";
    // Leads to DoUpdateData, which writes EditorText through SetEditValue.
    dc->UpdateData();
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "typed");
    ASSERT_EQ(ds->State(), c.state) << "still editing";
    // The editing record is asked for and not assumed to be a fixed index, because the cases edit
    // an existing record, an inserted one or the new item row.
    const int record = dc->GetEditingRecordIndex();
    ASSERT_NE(record, NoEditingRecord);
    EXPECT_EQ(std::string(dc->GetDisplayText(record, 0).c_str()), "typed");
    EXPECT_EQ(VarToStr(dc->GetValue(record, 0)), "typed");
    dc->Post();
    EXPECT_EQ(ds->State(), dsBrowse);
    // Once posted, no record is being edited, so the text is looked up through the focused record.
    EXPECT_EQ(std::string(dc->GetDisplayText(dc->GetFocusedRecordIndex(), 0).c_str()), "typed");
  }
}

TEST(DBDataProvider, ComparesBookmarksOnlyWhileLinked) {
  TComponent* owner = Create<TComponent>(nullptr);
  TTestDBController* dc = Create<TTestDBController>(owner);
  // Two equal bookmarks would be expected to compare as equal. With no dataset linked the answer
  // is -1 instead.
  EXPECT_EQ(dc->DBProvider()->CompareBookmarks("1", "1"), -1);
  dc->Free();
  owner->Free();
}

TEST(DataController, IsActiveFromBirth) {
  TTestPlainController* dc = Create<TTestPlainController>(nullptr);
  EXPECT_TRUE(dc->Active());
  dc->Free();
}

// ---------------------------------------------------------------------------
// Master and detail: groups over their accounts

// A detail copy that logs when the shared detail dataset starts or stops
// showing its rows.
class TDbcDetailController : public TTestDBController {
  KL_CLASS(TDbcDetailController, TTestDBController)
 public:
  using TTestDBController::TTestDBController;
  // Notes the master key the copy belongs to at the moment of the notice, for example "1 current".
  // A copy whose Log is not yet set notes nothing.
  void DetailDataSetCurrentChanged(bool AIsCurrent) override {
    if (Log)
      Log->push_back(VarToStr(MasterKeyValues()) + (AIsCurrent ? " current" : " not current"));
  }
  std::vector<std::string>* Log = nullptr;
};

// Owns one detail copy.
class TDbcDetailLink : public TObject {
  KL_CLASS(TDbcDetailLink, TObject)
 public:
  explicit TDbcDetailLink(TkxDBDataController* ADetail) : Detail(ADetail) {}
  // The copy is created without an owner, so the link is what frees it, and deleting the link ends
  // the copy too.
  ~TDbcDetailLink() override { Detail->Free(); }
  TkxDBDataController* Detail;
};

// A grid's master controller: each expanded record gets a copy of the pattern.
class TDbcMasterController : public TTestDBController {
  KL_CLASS(TDbcMasterController, TTestDBController)
 public:
  using TTestDBController::TTestDBController;
  // Builds the copy in steps that depend on each other: items and field names first, then the
  // pattern's settings through Assign, and the master record last, when the copy is ready to show
  // rows.
  TObject* CreateDetailLinkObject(TkxCustomDataRelation* ARelation, int ARecordIndex) override {
    auto* pattern = static_cast<TTestDBController*>(ARelation->DetailDataController());
    auto* copy = ::Create<TDbcDetailController>(nullptr);
    // Set before the copy gets its master record, so its first notice is not lost.
    copy->Log = &Log;
    for (int i = 0; i < pattern->GetItemCount(); ++i) {
      // The copy gets the pattern's own item objects and no duplicates, so the columns must
      // outlive the copies too.
      copy->AddItem(pattern->GetItem(i));
      copy->ChangeFieldName(i, pattern->GetItemFieldName(i));
    }
    copy->Assign(pattern);
    copy->SetMasterRelation(ARelation, ARecordIndex);
    return ::Create<TDbcDetailLink>(copy);
  }
  // The counterpart of CreateDetailLinkObject: the static cast holds because every link of this
  // master is a TDbcDetailLink made there.
  TkxCustomDataController* GetDetailDataControllerByLinkObject(TObject* ALink) override {
    return static_cast<TDbcDetailLink*>(ALink)->Detail;
  }
  std::vector<std::string> Log;
};

class DBMasterDetailTest : public DBDataControllerTest {
 protected:
  // Builds two controllers over two datasets: the master over the groups, and a pattern over all
  // accounts, from which the master makes one copy per expanded group. Both go into controllers_
  // without a recording control, so ControlOf and Reloads are not for this fixture.
  void SetUp() override {
    DBDataControllerTest::SetUp();
    // Called before the master and the relation exist, and paired with Finalize in TearDown.
    kxDBDetailAdaptersUnit.Initialize();
    // A fourth group without accounts.
    TQuery* insert = Create<TQuery>(owner_);
    insert->SetDatabaseName(alias_);
    // The tests reach this group as GroupID 4, after the store's three. It gives them a master
    // record with no detail rows.
    insert->SQL()->SetText("INSERT INTO Groups (Name, Parent) VALUES ('Empty', 0)");
    insert->ExecSQL();
    groups = OpenQuery("SELECT GroupID, Name FROM Groups ORDER BY GroupID");
    accounts = OpenQuery(
        "SELECT GroupID, PasswordID, Description FROM Passwords ORDER BY GroupID, PasswordID");
    master = Create<TDbcMasterController>(owner_);
    controllers_.push_back(master);
    for (const char* name : {"GroupID", "Name"}) AddColumn(master, name);
    master->SetKeyFieldNames("GroupID");
    master->SetDataSource(SourceOf(groups));
    pattern = Create<TTestDBController>(owner_);
    controllers_.push_back(pattern);
    for (const char* name : {"PasswordID", "Description"}) AddColumn(pattern, name);
    relation = master->GetRelations()->CreateRelation(level);
    pattern->SetPatternRelation(relation, false);
    // The key includes GroupID although no item shows it, so key fields need not be columns of the
    // controller.
    pattern->SetKeyFieldNames("GroupID;PasswordID");
    // The detail and master key names tie an account's GroupID to that of its group. The relation
    // reads both from the pattern.
    pattern->SetDetailKeyFieldNames("GroupID");
    pattern->SetMasterKeyFieldNames("GroupID");
    pattern->SetDataSource(SourceOf(accounts));
  }
  // The base goes first because it frees the master, whose relation refers to level. Only then may
  // level be freed, and the adapters are finalized when no controller is left.
  void TearDown() override {
    DBDataControllerTest::TearDown();
    level->Free();
    kxDBDetailAdaptersUnit.Finalize();
  }
  // The item count before the add is the new column's index. After the add that same index is the
  // count less one.
  void AddColumn(TkxDBDataController* dc, const char* name) {
    TTestColumn* c = Create<TTestColumn>(dc->GetItemCount(), name);
    columns_.push_back(c);
    dc->AddItem(c);
    dc->ChangeFieldName(dc->GetItemCount() - 1, name);
  }
  int RecordOfGroup(int group) { return master->FindRecordIndexByKey(group); }
  // Item 1 of the pattern, and so of each copy, is Description. The texts come in the copy's row
  // order.
  std::vector<std::string> Descriptions(TkxCustomDataController* detail) {
    std::vector<std::string> result;
    for (int r = 0; r < detail->GetRowCount(); ++r)
      result.push_back(VarToStr(detail->GetValue(detail->GetRowRecordIndex(r), 1)));
    return result;
  }

  TTestColumn* level = Create<TTestColumn>(9, "Accounts");
  TQuery* groups = nullptr;
  TQuery* accounts = nullptr;
  TDbcMasterController* master = nullptr;
  TTestDBController* pattern = nullptr;
  TkxCustomDataRelation* relation = nullptr;
};

TEST_F(DBMasterDetailTest, TheRelationTakesItsKeysFromThePatternAndIsLinked) {
  auto* dbRelation = dynamic_cast<TkxDBDataRelation*>(relation);
  ASSERT_NE(dbRelation, nullptr);
  EXPECT_EQ(dbRelation->DetailKeyFieldNames(), "GroupID");
  EXPECT_EQ(dbRelation->MasterKeyFieldNames(), "GroupID");
  EXPECT_TRUE(dbRelation->IsLinked());
  EXPECT_EQ(VarToStr(dbRelation->MasterKeyValues(RecordOfGroup(2))), "2");
  // Without detail key fields the relation is not linked and gives no values.
  pattern->SetDetailKeyFieldNames("");
  // The change is made on the pattern alone, and the relation made earlier sees it at once.
  EXPECT_FALSE(dbRelation->IsLinked());
  EXPECT_TRUE(dbRelation->MasterKeyValues(RecordOfGroup(2)).IsEmpty());
}

TEST_F(DBMasterDetailTest, HasDetailRecordsLocatesInTheDetailDatasetAndKeepsItsPosition) {
  // Starting from the last account shows that the position is restored: a cursor left on a located
  // record of group 1 would give another description.
  accounts->Last();
  std::string before = accounts->FieldByName("Description")->AsString();
  EXPECT_TRUE(master->HasDetailRecords(RecordOfGroup(1), 0));
  EXPECT_TRUE(master->HasDetailRecords(RecordOfGroup(3), 0));
  EXPECT_FALSE(master->HasDetailRecords(RecordOfGroup(4), 0));
  EXPECT_EQ(accounts->FieldByName("Description")->AsString(), before);
}

TEST_F(DBMasterDetailTest, TheDetailEventAnswersInsteadOfTheDataset) {
  struct Asked : TObject {
    void Handler(TkxDBDataController*, int, int relationIndex, const AnsiString& names,
                 const Variant& values, bool& has) {
      Lines.push_back(std::to_string(relationIndex) + " " + names + "=" + VarToStr(values));
      // Group 1 does have accounts, so the false answer can only come from this handler.
      has = false;
    }
    std::vector<std::string> Lines;
  } asked;
  master->OnDetailHasChildren = TkxDBDataDetailHasChildrenEvent(&asked, &Asked::Handler);
  EXPECT_FALSE(master->HasDetailRecords(RecordOfGroup(1), 0));
  // One line means the handler was asked once, for relation 0, with the group's key as the value.
  EXPECT_EQ(asked.Lines, (std::vector<std::string>{"0 GroupID=1"}));
  // asked is local to this test while the master lives until TearDown, so the handler is taken off
  // before asked goes out of scope.
  master->OnDetailHasChildren = nullptr;
}

TEST_F(DBMasterDetailTest, EachCopyShowsItsMastersRowsAndTakesTheDatasetFromTheOthers) {
  // The first request for a group's detail makes its copy through CreateDetailLinkObject.
  TkxCustomDataController* first = master->GetDetailDataController(RecordOfGroup(1), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Descriptions(first), (std::vector<std::string>{"Gmail", "Work mail"}));
  TkxCustomDataController* second = master->GetDetailDataController(RecordOfGroup(2), 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Descriptions(second), (std::vector<std::string>{"Bank of Example"}));
  EXPECT_EQ(Descriptions(master->GetDetailDataController(RecordOfGroup(4), 0)),
            std::vector<std::string>{});
  auto* firstDB = static_cast<TkxDBDataController*>(first);
  auto* secondDB = static_cast<TkxDBDataController*>(second);
  EXPECT_FALSE(firstDB->DBProvider()->CurrentDetail());
  EXPECT_FALSE(secondDB->DBProvider()->CurrentDetail());
  // Only one copy at a time can have the shared dataset. The copy that loses it is told before the
  // next one is told it has it, and the copy asked for last, that of group 4, keeps it although it
  // has no rows.
  EXPECT_EQ(master->Log, (std::vector<std::string>{"1 current", "1 not current", "2 current",
                                                   "2 not current", "4 current"}));
}

TEST_F(DBMasterDetailTest, ADetailDatasetInAnyOrderGivesEveryRecordOfItsMaster) {
  // Six accounts more, so that ordered by name or newest first each group's
  // accounts lie scattered between the others'.
  const std::pair<int, const char*> added[] = {{1, "A1"}, {3, "A2"}, {1, "A3"},
                                               {2, "A4"}, {3, "A5"}, {1, "A6"}};
  for (const auto& [group, name] : added) {
    TQuery* insert = Create<TQuery>(owner_);
    insert->SetDatabaseName(alias_);
    insert->SQL()->SetText("INSERT INTO Passwords (GroupID, Description) VALUES (" +
                           std::to_string(group) + ", '" + name + "')");
    insert->ExecSQL();
  }
  for (const char* order : {"Description", "PasswordID DESC", "GroupID DESC, Description"}) {
    SCOPED_TRACE(order);
    TQuery* scattered = OpenQuery(
        std::string("SELECT GroupID, PasswordID, Description FROM Passwords ORDER BY ") + order);
    // The pattern gets a new source in each round, and the details asked for afterwards must show
    // rows from that dataset.
    pattern->SetDataSource(SourceOf(scattered));
    for (int group = 1; group <= 4; ++group) {
      std::vector<std::string> expected;
      // The expected rows come from a query filtered on the group, which does not pass through the
      // master and detail code.
      TQuery* own =
          OpenQuery("SELECT Description FROM Passwords WHERE GroupID = " + std::to_string(group) +
                    " ORDER BY " + order);
      for (; !own->Eof(); own->Next())
        expected.push_back(own->FieldByName("Description")->AsString());
      TkxCustomDataController* detail = master->GetDetailDataController(RecordOfGroup(group), 0);
      ASSERT_NE(detail, nullptr);
      std::vector<std::string> shown = Descriptions(detail);
      // Both lists are sorted, so the test asks for completeness and not for order. Group 1, for
      // example, must give five accounts: Gmail, Work mail, A1, A3 and A6.
      std::sort(shown.begin(), shown.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(shown, expected) << group;
    }
  }
}

TEST_F(DBMasterDetailTest, MovingTheDetailDatasetBringsTheMasterAlongAndExpandsItsRow) {
  // Moves only the detail dataset. The account belongs to group 3, while the groups' dataset has
  // not been moved since it was opened.
  ASSERT_TRUE(accounts->Locate("Description", Variant(AnsiString("Credit Union")), {}));
  int record = RecordOfGroup(3);
  EXPECT_EQ(master->GetFocusedRecordIndex(), record);
  EXPECT_EQ(VarToStr(groups->FieldByName("Name")->Value()), "Online Banking");
  EXPECT_TRUE(master->GetDetailExpanding(record));
  TkxCustomDataController* detail = master->GetDetailDataController(record, 0);
  ASSERT_NE(detail, nullptr);
  // The accounts query sorts by PasswordID within a group, so Credit Union (4) comes before Broker
  // (5).
  EXPECT_EQ(Descriptions(detail), (std::vector<std::string>{"Credit Union", "Broker"}));
}

TEST_F(DBMasterDetailTest, ACopyMayChangeItsFocusOnlyAfterTheEditIsPosted) {
  TQuery* live = OpenQuery(
      "SELECT GroupID, PasswordID, Description FROM Passwords ORDER BY GroupID, PasswordID", {},
      true);
  pattern->SetDataSource(SourceOf(live));
  auto* copy =
      static_cast<TkxDBDataController*>(master->GetDetailDataController(RecordOfGroup(1), 0));
  ASSERT_TRUE(copy->ChangeFocusedRowIndex(1));
  copy->Edit();
  ASSERT_TRUE(copy->SetEditValue(1, Variant(AnsiString("Work mail 2")), 0));
  EXPECT_EQ(live->State(), dsEdit);
  // The question has an effect: it posts the open edit and then allows the move, which is why the
  // dataset is back in dsBrowse on the next line.
  EXPECT_TRUE(copy->CanChangeFocusedRow());
  EXPECT_EQ(live->State(), dsBrowse);
  EXPECT_EQ(Descriptions(copy), (std::vector<std::string>{"Gmail", "Work mail 2"}));
  // The pattern itself has no master record: nothing to post.
  EXPECT_TRUE(pattern->CanChangeFocusedRow());
}

}  // namespace
