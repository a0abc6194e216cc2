/*
 * Prepares what a store test runs against: a template database built once for each NewValueSize, a
 * copy of it in the test's own folder, the alias key naming that copy, and a data module over it.
 * The environment sets the alias name before a fixture writes a path under it, and Connect must
 * have run before the helpers that edit through dm_. AddGroup, AddAccount and EditAccount go
 * through the module's own queries and so set off its handlers. Select, Count and Exec use
 * separate queries on the same alias, so what Exec writes is unknown to the module until it reads
 * again.
 */
#include "DataModuleFixture.h"

#include <windows.h>

#include <map>
#include <memory>

#include "Backup.h"
#include "Bde.h"
#include "ClassRegistry.h"
#include "DatabasePath.h"
#include "FindFile.h"
#include "Forms.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "StoreTexts.h"

namespace {

// Zero is success; other results become an exception with the engine's message, fetched before
// another engine call is made.
void Check(OdaResult rc, const char* what) {
  if (rc == 0) return;
  uint16_t code = 0;
  char message[512] = {};
  Bde::OdaGetErrorInfo(&code, message, sizeof message);
  throw std::runtime_error(std::string(what) + ": " + message);
}

// The program's units for the whole test program (the application object
// owns the history's temporary queries), database templates made once, and
// the alias of this process.
class StoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    units_.Initialize();
    SetDatabaseAlias(TestAlias());
  }
  void TearDown() override {
    units_.Finalize();
    folder_.reset();
  }

  const std::string& Template(uint32_t NewValueSize) {
    // An empty path marks a size not built yet. It is assigned after CreateStoreDatabase returns,
    // so a throw leaves the entry empty. The reference handed out stays valid because a map does
    // not move its elements.
    std::string& path = templates_[NewValueSize];
    if (path.empty()) {
      if (!folder_) folder_ = std::make_unique<ScratchFolder>();
      std::string name = *folder_ / ("template" + std::to_string(NewValueSize) + ".qxdb");
      CreateStoreDatabase(name, NewValueSize);
      path = name;
    }
    return path;
  }

 private:
  TStartupTable units_{{ClassRegistryUnit, ResStringsUnit, GraphicsUnit, FormsUnit, DBTablesUnit}};
  std::unique_ptr<ScratchFolder> folder_;
  std::map<uint32_t, std::string> templates_;
};

// Google Test owns and deletes the environment; this pointer is kept for the fixtures to reach
// Template. Being a static initializer, the registration happens before the tests run.
StoreEnvironment* const g_environment =
    static_cast<StoreEnvironment*>(::testing::AddGlobalTestEnvironment(new StoreEnvironment));

// Null is tested first so that it stays distinct from an empty text. A date without a time reads
// as "2025-03-04 00:00:00", whatever ShortDateFormat a test has set.
std::string CellText(TField* field) {
  if (field->IsNull()) return "<null>";
  switch (field->DataType()) {
    case ftDate:
    case ftDateTime:
      return FormatDateTime("yyyy-mm-dd hh:nn:ss", field->AsDateTime());
    default:
      return field->AsString();
  }
}

using TOwnedQuery = std::unique_ptr<TQuery, void (*)(TObject*)>;

// A query on the test's connection.
TOwnedQuery NewQuery(const std::string& Sql) {
  // Created without an owner, so the smart pointer alone frees it.
  TOwnedQuery q(Create<TQuery>(nullptr), FreeObj);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql);
  return q;
}

}  // namespace

std::vector<std::string> TRecordingNotify::Named(const std::string& Name) const {
  std::vector<std::string> found;
  // The "(" keeps a name from matching a longer one: "ConfirmYes" does not find "ConfirmYesNo(Save
  // Changes?)".
  for (const std::string& call : calls)
    if (call == Name || call.rfind(Name + "(", 0) == 0) found.push_back(call);
  return found;
}

namespace {

// The main window's handler of its backup finder.
class TBackupPruner : public TObject {
 public:
  TBackupPruner(const AnsiString& DatabaseFile, const std::vector<AnsiString>& Kept)
      : database_(DatabaseFile), kept_(Kept) {}
  void Found(TObject*, const AnsiString& Folder, const TSearchRec& Entry) {
    // The finder's mask lets through other databases in the folder too; this narrows them to
    // backups of database_.
    if (!IsBackupOf(Entry.Name, database_)) return;
    for (const AnsiString& name : kept_)
      if (SameText(name, Entry.Name)) return;
    DeleteFile((IncludeTrailingBackslash(Folder) + Entry.Name).c_str());
  }

 private:
  // References to the caller's arguments, which must outlive the search.
  const AnsiString& database_;
  const std::vector<AnsiString>& kept_;
};

}  // namespace

void TRecordingNotify::PruneBackups(const AnsiString& Folder, const AnsiString& DatabaseFile,
                                    TDateTime ModifiedBefore, const std::vector<AnsiString>& Kept) {
  Add("PruneBackups", Folder);
  TFindFile* finder = Create<TFindFile>(nullptr);
  TBackupPruner pruner(DatabaseFile, Kept);
  finder->SetFilename("*.qxdb");
  finder->SetSubfolders(false);
  finder->SetLocation(Folder);
  finder->SetModifiedBefore(ModifiedBefore);
  // The finder now points at a local object, so it has to be freed before this function returns.
  finder->OnFound = TFoundEvent(&pruner, &TBackupPruner::Found);
  finder->Execute();
  finder->Free();
}

void CreateStoreDatabase(const std::string& Path, uint32_t NewValueSize) {
  Check(Bde::OdaCreateDatabase(Path.c_str(), "master"), "create");
  hOdaDb db = nullptr;
  Check(Bde::OdaOpenDatabase(Path.c_str(), "master", &db), "open");
  for (StoreTable& table : StoreTables()) {
    // The size is written on each call, also for the default 255, so a narrowed call cannot
    // influence a later one.
    if (std::string(table.name) == "History")
      for (OdaFieldDef& field : table.fields)
        if (std::string(field.name) == "NewValue") field.size = NewValueSize;
    Check(Bde::OdaCreateTable(db, table.name, static_cast<uint16_t>(table.fields.size()),
                              table.fields.data()),
          table.name);
    for (const OdaIndexDef& index : table.indexes)
      Check(Bde::OdaCreateIndex(db, table.name, &index), index.name);
  }
  // A relation names two tables, so it has to wait until the loop has made them all.
  for (const OdaRelationDef& relation : StoreRelations())
    Check(Bde::OdaCreateRelation(db, &relation), relation.name);
  hOdaStmt stmt = nullptr;
  Check(Bde::OdaPrepare(db,
                        "INSERT INTO Options (style, pwdsystray, DBMaintCount, DBMaintFreq, "
                        "showpassword, showpasswordgrid, promptpassword, expirewarning) VALUES "
                        "('None', True, 100, 100, 1, 1, True, 7)",
                        &stmt),
        "prepare");
  uint32_t rows = 0;
  Check(Bde::OdaExecute(stmt, 0, nullptr, &rows), "insert");
  Bde::OdaFreeStatement(stmt);
  // Checked like the rest, because the finished file is copied for the tests.
  Check(Bde::OdaCloseDatabase(db), "close");
}

// The process id keeps test programs running at the same time from sharing an alias.
std::string TestAlias() { return "qxstore" + std::to_string(GetCurrentProcessId()); }

// The time is well away from midnight, so a value that kept it cannot equal the bare date.
TDateTime TestNow() { return EncodeDate(2025, 3, 4) + EncodeTime(15, 20, 10, 750); }

// No module is made here, so a test can still change the settings its creation reads.
void DataModuleTest::SetUp() {
  state_.IniFileName = folder_ / "qx.ini";
  state_.ProgramDir = folder_.Path() + "\\";
  state_.StoredDateFormat = "mm/dd/yyyy";
  UseDatabase();
}

void DataModuleTest::TearDown() {
  // Some tests make no module; a null pointer is accepted here.
  FreeAndNil(dm_);
  RegDeleteKeyA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
}

void DataModuleTest::UseDatabase(uint32_t NewValueSize) {
  path_ = folder_ / ("store" + std::to_string(NewValueSize) + ".qxdb");
  const std::string& source = g_environment->Template(NewValueSize);
  ASSERT_TRUE(CopyFileA(source.c_str(), path_.c_str(), FALSE));
  SetDatabasePath(path_);
}

void DataModuleTest::MakeModule(const AnsiString& CommandLine, int PixelsPerInch) {
  // A module already in dm_ is not freed; free it before making another.
  dm_ = Create<TTestDM>(nullptr, state_, notify_, CommandLine, PixelsPerInch);
}

void DataModuleTest::Connect() {
  // A test that needs its own command line or resolution calls MakeModule first, and that module
  // is kept.
  if (!dm_) MakeModule();
  dm_->DB->Params()->Clear();
  dm_->DB->Params()->Add("CONNECT=;PWD=master");
  dm_->DB->Open();
  for (TQuery* q : {dm_->qryGroups, dm_->qryPasswords, dm_->qryHistory, dm_->qryOptions,
                    dm_->qryLookupPasswords, dm_->qryLookupID, dm_->qryLookupURL,
                    dm_->qryLookupURL2, dm_->qryLookupEmail, dm_->qryLookupID2, dm_->qryExpired})
    q->Open();
}

int DataModuleTest::AddGroup(const AnsiString& Name) {
  dm_->qryGroups->Append();
  dm_->qryGroupsName->SetAsString(Name);
  dm_->qryGroupsParent->SetAsInteger(0);
  dm_->qryGroups->Post();
  return dm_->qryGroupsGroupID->AsInteger();
}

// The group is not set here: the module fills it from the current group, so one must be current.
int DataModuleTest::AddAccount(const AnsiString& Description) {
  dm_->qryPasswords->Append();
  dm_->qryPasswordsDescription->SetAsString(Description);
  dm_->qryPasswords->Post();
  return dm_->qryPasswordsPasswordID->AsInteger();
}

void DataModuleTest::EditAccount(int PasswordID) {
  // Searches the rows qryPasswords holds, so an account added through Exec needs a Refresh first.
  if (!dm_->qryPasswords->Locate("PasswordID", Variant(PasswordID), TLocateOptions()))
    throw std::runtime_error("no account " + std::to_string(PasswordID));
  dm_->qryPasswords->Edit();
}

TextRows DataModuleTest::Select(const std::string& Sql, const std::vector<std::string>& Columns) {
  TOwnedQuery q = NewQuery(Sql);
  q->Open();
  return RowsOf(q.get(), Columns);
}

// Moves the dataset's own cursor and leaves it at the end.
TextRows DataModuleTest::RowsOf(TDataSet* DataSet, const std::vector<std::string>& Columns) {
  TextRows rows;
  for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
    rows.emplace_back();
    for (const std::string& column : Columns)
      rows.back().push_back(CellText(DataSet->FieldByName(column)));
  }
  return rows;
}

TextRows DataModuleTest::HistoryOf(int PasswordID) {
  return Select("select * from History where PasswordID = " + std::to_string(PasswordID) +
                    " order by HistoryID",
                {"FieldName", "OldValue", "NewValue"});
}

// The statement must name its column n. No row, or a Null such as max() over no rows, throws.
int DataModuleTest::Count(const std::string& Sql) {
  return std::stoi(Select(Sql, {"n"}).at(0).at(0));
}

void DataModuleTest::Exec(const std::string& Sql) { NewQuery(Sql)->ExecSQL(); }
