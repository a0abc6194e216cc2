/*
 * Runs the DAO wrapper against real database files and checks the outcome mostly from the other
 * side, through the engine's lists and SQL. A typical test creates a file through the wrapper,
 * closes it, and opens it again by the engine, by an engine handle wrapped as a DAO database, or
 * by a TDatabase connection with a registry alias. Other tests cover cached collections, error
 * texts and codes, class factories and the floating-point state. Wrappers are held in Owned, so
 * scopes decide when files and handles close, and several tests depend on that order.
 */
#include <xmmintrin.h>

#include "DAOFixture.h"
#include "DBTables.h"

namespace {

// Gives each test its own engine object and folder. Members are destroyed in reverse order, so the
// engine wrapper is gone before the folder is.
class DAOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.reset(CreateDBEngine());
    path_ = folder_.Dir() + "store.qxdb";
  }

  // A new database with the store's schema, closed again.
  void CreateStoreFile(const std::string& password = "master") {
    Owned<DAODatabase> db(CreateDatabaseFile(engine_.get(), path_, password));
    BuildStoreSchema(db.get());
  }

  // The failing assertion leaves this helper only; the calling test goes on with a null handle. A
  // successful open is closed by the holder's destructor.
  void Open(EngineDb& db, const std::string& password = "master") {
    ASSERT_EQ(Bde::OdaOpenDatabase(path_.c_str(), password.c_str(), &db.db), 0);
  }

  TTempFolder folder_;
  Owned<DAODBEngine> engine_;
  std::string path_;
};

// Puts a row on one line for comparison, with True and False as 1 and 0: the cells Groups,
// GroupID, True become Groups|GroupID|1.
std::string Joined(const std::vector<std::string>& row) {
  std::string text;
  for (const std::string& cell : row) {
    std::string flag = cell == "True" ? "1" : cell == "False" ? "0" : cell;
    text += (text.empty() ? "" : "|") + flag;
  }
  return text;
}

// Closes the cursor through ListRows, so the tests can use the same variable for the next list.
std::vector<std::string> JoinedRows(hOdaCur cursor) {
  std::vector<std::string> rows;
  for (const auto& row : ListRows(cursor)) rows.push_back(Joined(row));
  return rows;
}

TEST_F(DAOTest, CreatesTheStoreSchemaThatTheEngineListsBack) {
  CreateStoreFile();
  EngineDb db;
  Open(db);
  hOdaCur cursor = nullptr;
  // Name, Type, Size, Attributes, Required, AllowZeroLength.
  ASSERT_EQ(Bde::OdaOpenFieldList(db.db, "History", &cursor), 0);
  // The first entry reads as name HistoryID, type 4 (Long), size 4, attribute 16 (auto-increment),
  // not required, no empty text.
  EXPECT_EQ(
      JoinedRows(cursor),
      (std::vector<std::string>{"HistoryID|4|4|16|0|0", "GroupID|4|4|0|0|0", "PasswordID|4|4|0|0|0",
                                "DateChange|8|8|0|0|0", "FieldName|10|20|0|0|1",
                                "OldValue|10|255|0|0|1", "NewValue|10|255|0|0|1"}));
  ASSERT_EQ(Bde::OdaOpenFieldList(db.db, "Passwords", &cursor), 0);
  auto passwords = JoinedRows(cursor);
  ASSERT_EQ(passwords.size(), 12u);
  EXPECT_EQ(passwords[1], "PasswordID|4|4|16|0|0");
  EXPECT_EQ(passwords[2], "Description|10|255|0|0|0");
  // A memo has no fixed length and is listed with size 0.
  EXPECT_EQ(passwords[8], "Notes|12|0|0|0|1");
  EXPECT_EQ(passwords[11], "ID2|10|255|0|0|1");
  ASSERT_EQ(Bde::OdaOpenFieldList(db.db, "Options", &cursor), 0);
  auto options = JoinedRows(cursor);
  ASSERT_EQ(options.size(), 9u);
  EXPECT_EQ(options[1], "style|10|12|0|0|0");
  // Defined without a size; the engine reports the one byte that the type takes.
  EXPECT_EQ(options[2], "pwdsystray|1|1|0|0|0");

  // Name, Fields, Primary, Unique, Required, IgnoreNulls, Descending, CaseInsensitive.
  ASSERT_EQ(Bde::OdaOpenIndexList(db.db, "Passwords", &cursor), 0);
  // The primary key is listed as unique although the schema passes false for it, and the two
  // fields stand in key order.
  EXPECT_EQ(JoinedRows(cursor),
            (std::vector<std::string>{"PrimaryKey|GroupID;PasswordID|1|1|1|0|0|0",
                                      "GroupKey|GroupID|0|0|1|0|0|0",
                                      "PasswordKey|PasswordID|0|0|1|0|0|0"}));
  ASSERT_EQ(Bde::OdaOpenIndexList(db.db, "Groups", &cursor), 0);
  // Required is listed as true although the schema passes false: a primary key does not admit
  // nulls.
  EXPECT_EQ(JoinedRows(cursor), (std::vector<std::string>{"Groups|GroupID|1|1|1|0|0|0"}));

  // Name, Table, ForeignTable, Fields, ForeignFields, Attributes.
  ASSERT_EQ(Bde::OdaOpenRelationList(db.db, &cursor), 0);
  EXPECT_EQ(JoinedRows(cursor),
            (std::vector<std::string>{
                "GroupsPassword|Groups|Passwords|GroupID|GroupID|4352",
                "PasswordHistory|Passwords|History|GroupID;PasswordID|GroupID;PasswordID|4352"}));
}

TEST_F(DAOTest, CascadesDeletesAndGroupChangesThroughTheRelations) {
  {
    Owned<DAODatabase> db(CreateDatabaseFile(engine_.get(), path_, "master"));
    BuildStoreSchema(db.get());
    struct Row {
      const char* table;
      std::vector<std::pair<const char*, Variant>> values;
    };
    // Parents come before the rows that refer to them, or the relations would refuse the insert.
    // Auto-increment numbers start at 1 in each table, so Mail and Bank are groups 1 and 2, and
    // Inbox and Savings passwords 1 and 2.
    const Row rows[] = {
        {"Groups", {{"Name", "Mail"}, {"Parent", 0}}},
        {"Groups", {{"Name", "Bank"}, {"Parent", 0}}},
        {"Passwords", {{"GroupID", 1}, {"Description", "Inbox"}, {"Notes", "memo"}}},
        {"Passwords", {{"GroupID", 2}, {"Description", "Savings"}}},
        {"History", {{"GroupID", 1}, {"PasswordID", 1}, {"FieldName", "Password"}}},
        {"History", {{"GroupID", 2}, {"PasswordID", 2}, {"FieldName", "ID"}}},
    };
    for (const Row& row : rows) {
      // 1 opens the table itself, DAO's table-type recordset. Values are set between AddNew and
      // Update, and Update is what stores the row.
      Owned<DAORecordset> rs(db->OpenRecordset(row.table, 1));
      rs->AddNew();
      for (const auto& [field, value] : row.values) rs->SetCollect(field, value);
      rs->Update();
    }
    // Moving the second account to the first group takes its history along.
    Owned<DAORecordset> rs(db->OpenRecordset("Passwords", 1));
    ASSERT_FALSE(rs->GetEOF());
    EXPECT_EQ(rs->GetCollect("Notes").AsString(), "memo");
    rs->MoveNext();
    ASSERT_FALSE(rs->GetEOF());
    EXPECT_EQ(rs->GetCollect("Description").AsString(), "Savings");
    rs->Edit();
    // Changes half of the primary key, from (2, 2) to (1, 2). The updating cascade has to rewrite
    // the history row that refers to it.
    rs->SetCollect("GroupID", 1);
    rs->Update();
    rs->MoveNext();
    EXPECT_TRUE(rs->GetEOF());
  }
  // The DAO wrappers were freed with the block above, so the engine reads a file that has been
  // written and closed.
  EngineDb db;
  Open(db);
  EXPECT_EQ(QueryValue(db.db, "select GroupID from History where PasswordID = 2"), "1");
  // Only the group itself is counted. Both passwords now belong to it and go along, and their
  // history goes with them; group 2 remains.
  EXPECT_EQ(ExecSql(db.db, "Delete * from Groups where GroupID = 1"), 1u);
  EXPECT_EQ(QueryValue(db.db, "select count(*) AS n from Passwords"), "0");
  EXPECT_EQ(QueryValue(db.db, "select count(*) AS n from History"), "0");
  EXPECT_EQ(QueryValue(db.db, "select count(*) AS n from Groups"), "1");
}

TEST_F(DAOTest, RecordsetsCarryEachFieldTypeBothWays) {
  Owned<DAODatabase> db(CreateDatabaseFile(engine_.get(), path_, "master"));
  BuildStoreSchema(db.get());
  VARIANT date;
  VariantInit(&date);
  date.vt = VT_DATE;
  date.date = 45721.0;  // 2025-03-05
  {
    Owned<DAORecordset> rs(db->OpenRecordset("Options", 1));
    // A table without rows is at its end as soon as it is opened.
    EXPECT_TRUE(rs->GetEOF());
    rs->AddNew();
    rs->SetCollect("pwdsystray", true);
    rs->SetCollect("style", "None");
    // Spelled in another case than in the schema: field names are matched without regard to case.
    rs->SetCollect("dbmaintcount", 100);
    rs->Update();
    // The password below needs an existing group 1, so this row is stored first.
    Owned<DAORecordset> groups(db->OpenRecordset("Groups", 1));
    groups->AddNew();
    groups->SetCollect("Name", "Mail");
    groups->Update();
    Owned<DAORecordset> passwords(db->OpenRecordset("Passwords", 1));
    passwords->AddNew();
    passwords->SetCollect("GroupID", 1);
    passwords->SetCollect("ExpireDate", Variant::FromOle(date));
    // 5000 characters go far beyond the 255 of a text field, so the memo has to carry the value
    // whole.
    passwords->SetCollect("Notes", AnsiString(5000, 'n'));
    passwords->Update();
  }
  Owned<DAORecordset> rs(db->OpenRecordset("Options", 1));
  ASSERT_FALSE(rs->GetEOF());
  // Fields are also reached by number, counted from 0: Group, style, pwdsystray, DBMaintCount,
  // which makes 3 the field written as dbmaintcount.
  Variant flag = rs->GetCollect("pwdsystray"), count = rs->GetCollect(3);
  EXPECT_EQ(flag.Type(), varBoolean);
  EXPECT_TRUE(flag.AsBoolean());
  EXPECT_EQ(count.Type(), varInteger);
  EXPECT_EQ(count.AsInteger(), 100);
  EXPECT_EQ(rs->GetCollect("style").AsString(), "None");
  // A field that was not set comes back as null and not as empty text.
  EXPECT_TRUE(rs->GetCollect("Group").IsNull());
  Owned<DAORecordset> passwords(db->OpenRecordset("Passwords", 1));
  Variant expires = passwords->GetCollect("ExpireDate");
  EXPECT_EQ(expires.Type(), varDate);
  EXPECT_EQ(expires.AsDouble(), 45721.0);
  EXPECT_EQ(passwords->GetCollect("Notes").AsString(), AnsiString(5000, 'n'));
  EXPECT_EQ(passwords->GetCollect("PasswordID").AsInteger(), 1);
  EXPECT_TRUE(passwords->GetCollect("AssignDate").IsNull());
}

TEST_F(DAOTest, CompactsRepairsAndChangesThePassword) {
  CreateStoreFile();
  std::string copy = folder_.Dir() + "~f8njid.fee";
  // The password given opens the source, and the copy ends up with the same one, as the two opens
  // below show.
  engine_->CompactDatabase(path_, copy, ";pwd=master", 6);
  {
    EngineDb db;
    EXPECT_NE(Bde::OdaOpenDatabase(copy.c_str(), "other", &db.db), 0);
    ASSERT_EQ(Bde::OdaOpenDatabase(copy.c_str(), "master", &db.db), 0);
  }

  // Repairing a sound file must leave its bytes as they were.
  TBytes sound = ReadBytes(path_);
  engine_->RepairDatabase(path_);
  EXPECT_EQ(ReadBytes(path_), sound);
  TBytes damaged = sound;
  ASSERT_GT(damaged.size(), 3u * 4096);
  // Overwrites every third byte of the third 4096-byte page, from offset 8200 up to 12287, leaving
  // its first 8 bytes alone. The size check above keeps these offsets inside the file.
  for (size_t i = 2 * 4096 + 8; i < 3 * 4096; i += 3) damaged[i] = 0xA5;
  WriteBytes(copy, damaged);
  try {
    engine_->RepairDatabase(copy);
    ADD_FAILURE() << "a damaged page passed";
  } catch (const EDAOError& e) {
    EXPECT_STREQ(e.what(), "DAODBEngine.RepairDatabase failed");
    // The upper half marks an interface error and the lower half carries the engine's code, which
    // is left open here.
    EXPECT_EQ(e.ErrorCode() & 0xFFFF0000, 0x80040000);
  }
  // A repair that fails must not have changed the file.
  EXPECT_EQ(ReadBytes(copy), damaged);

  {
    EngineDb db;
    Open(db);
    // Declared after the engine holder, so the wrapper is freed before the handle it works on is
    // closed.
    Owned<DAODatabase> dao(nullptr);
    IDispatch* intf = nullptr;
    // GetModuleHandleA finds the library only if it is already loaded; it does not load it.
    auto make = reinterpret_cast<HRESULT(WINAPI*)(hOdaDb, IDispatch**)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("KLDAO35.DLL"), "DaoDatabaseFromEngine")));
    ASSERT_TRUE(make);
    ASSERT_EQ(make(db.db, &intf), S_OK);
    dao.reset(Create<DAODatabase>(intf, nullptr));
    // Gives back the reference that the export handed out. The wrapper is used after this, so it
    // relies on a reference of its own.
    intf->Release();
    // The old password must be right. After the refusal the same connection still accepts the
    // change with the right one.
    EXPECT_THROW(dao->NewPassword("wrong", "fresh"), EDAOError);
    dao->NewPassword("master", "fresh");
  }
  EngineDb db;
  // The old password must fail with the password error in particular, and the failed open leaves
  // the holder free for the next try.
  EXPECT_EQ(Bde::OdaOpenDatabase(path_.c_str(), "master", &db.db), ODA_ERR_PASSWORD);
  EXPECT_EQ(Bde::OdaOpenDatabase(path_.c_str(), "fresh", &db.db), 0);
}

TEST_F(DAOTest, CachesCollectionsAndNamesTheFailingMember) {
  CreateStoreFile();
  // Outside the block on purpose: this wrapper is freed after the engine handle has been closed,
  // while the objects taken from it are freed inside.
  Owned<DAODatabase> db(nullptr);
  {
    // Reopened through a connection of the engine for the rest.
    EngineDb engineDb;
    Open(engineDb);
    IDispatch* intf = nullptr;
    auto make = reinterpret_cast<HRESULT(WINAPI*)(hOdaDb, IDispatch**)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("KLDAO35.DLL"), "DaoDatabaseFromEngine")));
    ASSERT_EQ(make(engineDb.db, &intf), S_OK);
    db.reset(Create<DAODatabase>(intf, nullptr));
    intf->Release();

    // The collection is made once and then handed out again, so the caller gets a pointer it does
    // not own.
    EXPECT_EQ(db->GetTableDefs(), db->GetTableDefs());
    EXPECT_EQ(db->GetTableDefs()->GetCount(), 4);
    // The lookup ignores letter case, while the name comes back as the schema spelled it. Unlike a
    // collection, an item belongs to the caller and is freed by Owned.
    Owned<DAOTableDef> table(db->GetTableDefs()->GetItem("passwords"));
    EXPECT_EQ(table->GetName(), "Passwords");
    DAOFields* fields = table->GetFields();
    EXPECT_EQ(table->GetFields(), fields);
    EXPECT_EQ(fields->Parent(), table.get());
    EXPECT_EQ(fields->GetCount(), 12);
    Owned<DAOIndex> key(table->GetIndexes()->GetItem("PrimaryKey"));
    EXPECT_EQ(key->GetName(), "PrimaryKey");
    EXPECT_EQ(key->GetFields()->GetCount(), 2);
    EXPECT_EQ(key->GetFields(), key->GetFields());
    // An index the table has is read-only here.
    EXPECT_THROW(key->SetName("Other"), EDAOError);
    try {
      fields->Delete("NoSuchField");
      ADD_FAILURE() << "a missing field was deleted";
    } catch (const EDAOError& e) {
      // The message names the wrapper class that declares the method, here the shared collection
      // base, and not DAOFields.
      EXPECT_STREQ(e.what(), "DAODynaCollection.Delete failed");
      // The engine's own code sits in the low half of the interface error, so callers can tell the
      // cause.
      EXPECT_EQ(static_cast<uint32_t>(e.ErrorCode()), 0x80040000u | ODA_ERR_NO_SUCH_OBJECT);
    }
    // The cached collections go with the table definition.
    TLiveToken fieldsAlive(fields), keyFieldsAlive(key->GetFields());
    key.reset();
    EXPECT_FALSE(keyFieldsAlive);
    table.reset();
    EXPECT_FALSE(fieldsAlive);
    try {
      Owned<DAORecordset> rs(db->OpenRecordset("Options", 1));
      // Update needs an AddNew or Edit before it; without one there is no pending row to store.
      rs->Update();
      ADD_FAILURE() << "an update without a change passed";
    } catch (const EDAOError& e) {
      EXPECT_STREQ(e.what(), "DAORecordset.Update failed");
    }
  }
}

TEST_F(DAOTest, RefusesVariantsWithoutAnAutomationObject) {
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 7;
  const DAOBaseMeta& meta = DAODatabase::StaticClass();
  try {
    // A number holds no object to wrap. The raw VARIANT and the Variant class below are refused by
    // separate methods, each with its own text.
    meta.CreateFromVariant(number, nullptr);
    ADD_FAILURE();
  } catch (const EDAOConvError& e) {
    EXPECT_STREQ(e.what(), "Variant is not of type VT_Dispatch");
  }
  try {
    meta.CreateFromOleVariant(Variant(7));
    ADD_FAILURE();
  } catch (const EDAOConvError& e) {
    EXPECT_STREQ(e.what(), "Automation object is not of type varDispatch");
  }
  // An engine of its own is made only by its own constructor.
  EXPECT_THROW(DAOLocalEngine::StaticClass().Create(engine_->Intf(), nullptr), EAbstractError);
  // A copy wraps the same interface with the same parent.
  Owned<DAOWorkspaces> workspaces(static_cast<DAOWorkspaces*>(
      DAOWorkspaces::StaticClass().CreateCopy(engine_->GetWorkspaces())));
  // The copy has its own wrapper object around the same interface, and so sees the same single
  // workspace.
  EXPECT_EQ(workspaces->Intf(), engine_->GetWorkspaces()->Intf());
  EXPECT_EQ(workspaces->Parent(), engine_.get());
  EXPECT_EQ(workspaces->GetCount(), 1);
}

TEST_F(DAOTest, NoEngineWithoutARegisteredFactory) {
  // Takes away the class factories for the whole process. The fixture's engine was made earlier
  // and is not what this test looks at.
  RevokeDAOClassFactories();
  SelectJetVersion(0);
  try {
    delete CreateDBEngine();
    ADD_FAILURE() << "an engine was made";
  } catch (const EDAOError& e) {
    EXPECT_STREQ(e.what(), "DAO.CreateEngineFactory failed");
    // No interface call has failed at this point, so the error carries the code 0.
    EXPECT_EQ(e.ErrorCode(), 0);
  }
  // A failed attempt must not leave a version selected.
  EXPECT_EQ(SelectedJetVersion(), 0);
  // Restores the shared state for the tests that follow, and shows that an engine can be made
  // again.
  RegisterDAOClassFactories();
  SelectJetVersion(2);
  Owned<DAODBEngine> engine(CreateDBEngine());
  EXPECT_NE(engine->Intf(), nullptr);
}

TEST_F(DAOTest, KeepsTheApplicationsFloatingPointControl) {
  unsigned short before = 0, after = 0;
  // Two units have their own control: the x87 control word and MXCSR for SSE. Both are saved,
  // changed and compared.
  unsigned mxcsrBefore = _mm_getcsr();
  __asm__ __volatile__("fnstcw %0" : "=m"(before));
  // Round towards zero, unlike the environment saved at start-up.
  unsigned short changed = static_cast<unsigned short>(before | 0x0C00);
  __asm__ __volatile__("fldcw %0" : : "m"(changed));
  // Sets both rounding bits of MXCSR, which means towards zero, just as 0x0C00 does in the x87
  // word.
  _mm_setcsr(mxcsrBefore | 0x6000);
  // Any call into the engine would serve; it must come back with the caller's settings in place.
  EXPECT_EQ(engine_->GetWorkspaces()->GetCount(), 1);
  __asm__ __volatile__("fnstcw %0" : "=m"(after));
  unsigned mxcsrAfter = _mm_getcsr();
  // The saved settings return before the checks, so the rest of the test program does not run with
  // changed rounding.
  __asm__ __volatile__("fldcw %0" : : "m"(before));
  _mm_setcsr(mxcsrBefore);
  EXPECT_EQ(after, changed);
  EXPECT_EQ(mxcsrAfter, mxcsrBefore | 0x6000);
}

TEST_F(DAOTest, UpgradesTheOpenConnectionThroughItsHandle) {
  {
    // The block closes the file before the connection below opens it.
    Owned<DAODatabase> db(CreateDatabaseFile(engine_.get(), path_, "master"));
    BuildStoreSchema(db.get());
    Owned<DAORecordset> groups(db->OpenRecordset("Groups", 1));
    groups->AddNew();
    groups->SetCollect("Name", "Web");
    groups->Update();
    Owned<DAORecordset> rs(db->OpenRecordset("Passwords", 1));
    for (const char* url : {"a.example", "b.example"}) {
      rs->AddNew();
      rs->SetCollect("GroupID", 1);
      rs->SetCollect("URL", url);
      rs->Update();
    }
  }
  const char* key = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\dao-test";
  // The database layer finds the file through an alias in the user's registry: the key's last part
  // is the name given to SetDatabaseName, and Path holds the file.
  HKEY hkey;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &hkey, nullptr),
      ERROR_SUCCESS);
  // The size of a REG_SZ value includes the terminating zero, hence the 1 added.
  RegSetValueExA(hkey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path_.c_str()),
                 static_cast<DWORD>(path_.size() + 1));
  RegCloseKey(hkey);
  // Declared before the wrappers and the query that use it, so it is destroyed after them.
  Owned<TDatabase> connection(Create<TDatabase>(nullptr));
  connection->SetDatabaseName("dao-test");
  connection->SetLoginPrompt(false);
  // With the login prompt off, the password has to come from these parameters.
  connection->Params()->Add("CONNECT=;PWD=master");
  EXPECT_EQ(connection->Handle(), nullptr);
  connection->Open();
  ASSERT_NE(connection->Handle(), nullptr);
  // Repeated calls return the same handle and do not make a new database object each time.
  EXPECT_EQ(connection->Handle(), connection->Handle());

  // Works on the open connection itself and not on a second one, so changes made here are seen by
  // queries on the same alias.
  Owned<DAODatabase> db(Create<DAODatabase>(connection->Handle(), nullptr));
  Owned<DAOTableDef> table(db->GetTableDefs()->GetItem("Passwords"));
  {
    // Replaces a column in four steps: add a new one under a temporary name, copy the values,
    // delete the old column, rename the new one. The copy must come before the delete, and the
    // rename after it, since the name is taken until then.
    Owned<DAOField> temp(table->CreateField("URLTemp", 10, 255));
    temp->SetAllowZeroLength(true);
    table->GetFields()->Append(temp.get());
  }
  {
    Owned<DAORecordset> rs(db->OpenRecordset("Passwords", 1));
    for (; !rs->GetEOF(); rs->MoveNext()) {
      // Each row needs its own Edit and Update; moving on without Update would lose the value.
      rs->Edit();
      rs->SetCollect("URLTemp", rs->GetCollect("URL"));
      rs->Update();
    }
  }
  table->GetFields()->Delete("URL");
  {
    Owned<DAOField> temp(table->GetFields()->GetItem("URLTemp"));
    temp->SetName("URL");
  }
  table->GetIndexes()->Delete("GroupKey");
  // Of the three indexes of the schema, PrimaryKey and PasswordKey remain.
  EXPECT_EQ(table->GetIndexes()->GetCount(), 2);

  Owned<TQuery> query(Create<TQuery>(nullptr));
  query->SetDatabaseName("dao-test");
  query->SQL()->Add("select URL from Passwords order by PasswordID");
  query->Open();
  EXPECT_EQ(query->FieldCount(), 1);
  // The values survived the replacement and are reachable under the old name, in the order in
  // which they were added.
  EXPECT_EQ(query->FieldByName("URL")->AsString(), "a.example");
  query->Next();
  EXPECT_EQ(query->FieldByName("URL")->AsString(), "b.example");
  query->Close();
  hOdaCur cursor = nullptr;
  ASSERT_EQ(Bde::OdaOpenFieldList(connection->EngineHandle(), "Passwords", &cursor), 0);
  auto fields = ListRows(cursor);
  // The new column was appended, so URL now stands last instead of in its former place. Its type
  // is still 10, text.
  EXPECT_EQ(fields.back()[0], "URL");
  EXPECT_EQ(fields.back()[1], "10");

  // A wrapper kept past the connection refuses instead of reaching the closed handle.
  DAOTableDefs* tableDefs = db->GetTableDefs();
  connection->Close();
  EXPECT_EQ(connection->Handle(), nullptr);
  EXPECT_THROW(tableDefs->GetCount(), EDAOError);
  EXPECT_THROW(table->GetFields()->GetCount(), EDAOError);
  try {
    db->OpenRecordset("Passwords", 1);
    ADD_FAILURE();
  } catch (const EDAOError& e) {
    // The engine's invalid-handle code arrives in the low half of the error, as with other engine
    // failures.
    EXPECT_EQ(static_cast<uint32_t>(e.ErrorCode()), 0x80040000u | ODA_ERR_INVALID_HANDLE);
  }
  // The alias is kept in the registry and would otherwise outlast the test program.
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

// The DAO objects of a connection keep the engine library loaded when the
// default session stops the engine under them.
TEST(DAOEngineHold, ObjectsOutliveTheSessionsEngine) {
  TTempFolder folder;
  std::string path = folder.Dir() + "hold.qxdb";
  // The session has the engine loaded before any DAO object is made.
  Session()->Open();
  {
    // The block frees the DAO objects used to make the file, so they cannot be what keeps the
    // library loaded later.
    Owned<DAODBEngine> engine(CreateDBEngine());
    Owned<DAODatabase> db(CreateDatabaseFile(engine.get(), path, "master"));
    BuildStoreSchema(db.get());
  }
  const char* key = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\dao-hold";
  HKEY hkey;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &hkey, nullptr),
      ERROR_SUCCESS);
  RegSetValueExA(hkey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() + 1));
  RegCloseKey(hkey);
  Owned<TDatabase> connection(Create<TDatabase>(nullptr));
  connection->SetDatabaseName("dao-hold");
  connection->SetLoginPrompt(false);
  connection->Params()->Add("PWD=master");
  connection->Open();
  Owned<DAODatabase> db(Create<DAODatabase>(connection->Handle(), nullptr));
  // An open recordset is the hard case: it owns an engine cursor that still has to be closed after
  // the session has ended.
  Owned<DAORecordset> rs(db->OpenRecordset("Options", 1));
  EXPECT_TRUE(rs->GetEOF());
  Session()->Close();
  // Closing the session closes its connections too, without a call to the connection itself.
  EXPECT_FALSE(connection->Connected());
  // This call does not load anything, so a result other than null proves that the library is still
  // in the process.
  EXPECT_NE(GetModuleHandleA(ODA_LIBRARY_NAME), nullptr);
  EXPECT_THROW(rs->GetEOF(), EDAOError);
  // Freeing the recordset closes its engine cursor: engine code, still loaded.
  rs.reset();
  // Freed after the recordset that was opened from it.
  db.reset();
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

}  // namespace
