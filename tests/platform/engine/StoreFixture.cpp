#include "StoreFixture.h"

namespace {

void CheckOk(OdaResult rc) { ASSERT_EQ(rc, ODA_OK) << LastError(); }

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
  ASSERT_EQ(Oda().OdaCreateDatabase(path_.c_str(), "master"), ODA_OK) << LastError();
  ASSERT_EQ(OpenDb(path_, "master", db_), ODA_OK) << LastError();
  ASSERT_NO_FATAL_FAILURE(CreateStoreSchema(db_.get()));
  FillStoreData(db_.get());
}
