/*
 * Sets up a database in the order its rules need: tables with their indexes, then relations, then
 * rows, which the relations check. The work is put off until a test first asks for the path, and
 * every test then opens its own copy, so changes never reach the next test.
 */
#include "StoreFixture.h"

#include <memory>

namespace {

// ASSERT returns only from this function, so a caller's loop goes on; Build stops through
// ASSERT_NO_FATAL_FAILURE.
void CheckOk(OdaResult rc) { ASSERT_EQ(rc, ODA_OK) << LastError(); }

// The fixture is built once per test program and copied for each test.
class StoreTemplate : public ::testing::Environment {
 public:
  const std::string& Path() {
    if (path_.empty()) Build();
    return path_;
  }
  void TearDown() override { folder_.reset(); }

 private:
  void Build() {
    folder_ = std::make_unique<TempFolder>();
    std::string path = folder_->File("template.qxdb");
    ASSERT_EQ(Oda().OdaCreateDatabase(path.c_str(), "master"), ODA_OK) << LastError();
    TestDb db;
    ASSERT_EQ(OpenDb(path, "master", db), ODA_OK) << LastError();
    ASSERT_NO_FATAL_FAILURE(CreateStoreSchema(db.get()));
    FillStoreData(db.get());
    // Set last, so that a build that failed earlier leaves the path empty and SetUp stops there.
    path_ = path;
  }

  std::unique_ptr<TempFolder> folder_;
  std::string path_;
};

StoreTemplate* const g_template =
    static_cast<StoreTemplate*>(::testing::AddGlobalTestEnvironment(new StoreTemplate));

}  // namespace

void CreateStoreSchema(hOdaDb db) {
  for (const StoreTable& table : StoreTables()) {
    CheckOk(Oda().OdaCreateTable(db, table.name, static_cast<uint16_t>(table.fields.size()),
                                 table.fields.data()));
    for (const OdaIndexDef& index : table.indexes)
      CheckOk(Oda().OdaCreateIndex(db, table.name, &index));
  }
  for (const OdaRelationDef& relation : StoreRelations())
    CheckOk(Oda().OdaCreateRelation(db, &relation));
}

void FillStoreData(hOdaDb db) {
  for (const SqlRun& run : StoreRows(Today())) Exec(db, run.sql, run.params);
}

void StoreTest::SetUp() {
  today_ = Today();
  path_ = folder_.File("store.qxdb");
  const std::string& source = g_template->Path();
  ASSERT_FALSE(source.empty());
  ASSERT_TRUE(CopyFileA(source.c_str(), path_.c_str(), TRUE));
  ASSERT_EQ(OpenDb(path_, "master", db_), ODA_OK) << LastError();
}
