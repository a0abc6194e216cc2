/*
 * Starts the DAO units once for the test program and gives the tests a database to work on.
 * CreateDatabaseFile makes an empty file, BuildStoreSchema fills it with tables, indexes and
 * relations through the wrapper, and the readers then look at the result through the engine's own
 * calls. The schema helpers share one pattern: create an object, set its properties, append it to
 * its collection, free the wrapper. Tables have to exist before the relations that name them.
 */
#include "DAOFixture.h"

#include "DBTables.h"
#include "StartupTable.h"

namespace {

// The start-up the program runs for its DAO units (the store's environment
// runs the units before them).
class DAOEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Built here and not in a constructor: this object is created during static initialization,
    // when the unit entries of other source files need not be ready yet.
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{DAOUnit, DAOJetVersionUnit});
    units_->Initialize();
  }
  void TearDown() override { units_->Finalize(); }

 private:
  std::unique_ptr<TStartupTable> units_;
};

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DAOEnvironment);

// One column in DAO terms. A size of 0 means that no size is given and the type decides; the two
// flags are applied only when true.
struct FieldDefinition {
  const char* name;
  int type;
  int size;
  bool autoIncrement;
  bool allowZeroLength;
};

void AddFields(DAOTableDef* table, std::initializer_list<FieldDefinition> fields) {
  for (const FieldDefinition& def : fields) {
    Owned<DAOField> field(table->CreateField(def.name, def.type, def.size ? def.size : Variant()));
    // 16 is DAO's auto-increment attribute. It is set while the field is still new, before Append
    // makes it part of the table.
    if (def.autoIncrement) field->SetAttributes(16);
    if (def.allowZeroLength) field->SetAllowZeroLength(true);
    table->GetFields()->Append(field.get());
  }
}

// Adds an index whose key order is the order of the fields given. ignoreNulls has three states:
// negative leaves the property alone, 0 sets it to false, a positive value sets it to true.
void AddIndex(DAOTableDef* table, const char* name, std::initializer_list<const char*> fields,
              bool primary, bool unique, bool required, int ignoreNulls) {
  Owned<DAOIndex> index(table->CreateIndex(name));
  index->SetPrimary(primary);
  index->SetUnique(unique);
  index->SetRequired(required);
  if (ignoreNulls >= 0) index->SetIgnoreNulls(ignoreNulls != 0);
  for (const char* f : fields) {
    Owned<DAOField> field(index->CreateField(f));
    index->GetFields()->Append(field.get());
  }
  table->GetIndexes()->Append(index.get());
}

void AddRelation(DAODatabase* db, const char* name, const char* table, const char* foreign,
                 std::initializer_list<const char*> fields) {
  // 4352 is 256 + 4096, DAO's flags for cascading updates and cascading deletes. Without them a
  // password could not change its group while history refers to it, and deleting a group would not
  // clear its passwords.
  Owned<DAORelation> relation(db->CreateRelation(name, table, foreign, 4352));
  for (const char* f : fields) {
    Owned<DAOField> field(relation->CreateField(f));
    // The linked columns have the same name in both tables, so one list serves both sides.
    field->SetForeignName(f);
    relation->GetFields()->Append(field.get());
  }
  db->GetRelations()->Append(relation.get());
}

}  // namespace

void BuildStoreSchema(DAODatabase* db) {
  // DAO's own type numbers, which the engine's field list also reports.
  const int Boolean = 1, Long = 4, Date = 8, Text = 10, Memo = 12;
  {
    Owned<DAOTableDef> t(db->CreateTableDef("Options"));
    AddFields(t.get(), {{"Group", Text, 50, false, false},
                        {"style", Text, 12, false, false},
                        {"pwdsystray", Boolean, 0, false, false},
                        {"DBMaintCount", Long, 0, false, false},
                        {"DBMaintFreq", Long, 0, false, false},
                        {"showpassword", Long, 0, false, false},
                        {"showpasswordgrid", Long, 0, false, false},
                        {"promptpassword", Boolean, 0, false, false},
                        {"expirewarning", Long, 0, false, false}});
    db->GetTableDefs()->Append(t.get());
  }
  {
    Owned<DAOTableDef> t(db->CreateTableDef("Groups"));
    AddFields(t.get(), {{"GroupID", Long, 0, true, false},
                        {"Name", Text, 50, false, false},
                        {"Parent", Long, 0, false, false}});
    AddIndex(t.get(), "Groups", {"GroupID"}, true, true, false, -1);
    db->GetTableDefs()->Append(t.get());
  }
  {
    Owned<DAOTableDef> t(db->CreateTableDef("Passwords"));
    // A password is identified by group and number together, since the history relation below
    // links on both columns. Moving a password to another group therefore changes its key.
    AddFields(t.get(), {{"GroupID", Long, 0, false, false},
                        {"PasswordID", Long, 0, true, false},
                        {"Description", Text, 255, false, false},
                        {"ID", Text, 255, false, true},
                        {"Password", Text, 255, false, true},
                        {"ExpireDate", Date, 0, false, false},
                        {"AssignDate", Date, 0, false, false},
                        {"URL", Text, 255, false, true},
                        {"Notes", Memo, 0, false, true},
                        {"Email", Text, 255, false, true},
                        {"Url2", Text, 255, false, true},
                        {"ID2", Text, 255, false, true}});
    // Passed as not unique, yet the engine lists this index as unique because it is the primary
    // key.
    AddIndex(t.get(), "PrimaryKey", {"GroupID", "PasswordID"}, true, false, true, 0);
    AddIndex(t.get(), "GroupKey", {"GroupID"}, false, false, true, -1);
    AddIndex(t.get(), "PasswordKey", {"PasswordID"}, false, false, true, -1);
    db->GetTableDefs()->Append(t.get());
  }
  {
    Owned<DAOTableDef> t(db->CreateTableDef("History"));
    AddFields(t.get(), {{"HistoryID", Long, 0, true, false},
                        {"GroupID", Long, 0, false, false},
                        {"PasswordID", Long, 0, false, false},
                        {"DateChange", Date, 0, false, false},
                        {"FieldName", Text, 20, false, true},
                        {"OldValue", Text, 255, false, true},
                        {"NewValue", Text, 255, false, true}});
    AddIndex(t.get(), "HistoryTableIndex", {"HistoryID"}, true, true, false, -1);
    db->GetTableDefs()->Append(t.get());
  }
  // Appended last: a relation can only refer to tables and fields that are already in the
  // database.
  AddRelation(db, "GroupsPassword", "Groups", "Passwords", {"GroupID"});
  AddRelation(db, "PasswordHistory", "Passwords", "History", {"GroupID", "PasswordID"});
}

// Uses the engine's first workspace and puts the password at the end of the locale string. The
// caller owns the returned wrapper, and the file stays open until it is freed.
DAODatabase* CreateDatabaseFile(DAODBEngine* engine, const std::string& path,
                                const std::string& password) {
  Owned<DAOWorkspace> workspace(engine->GetWorkspaces()->GetItem(0));
  return workspace->CreateDatabase(path, ";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=" + password, 6);
}

// Takes over the cursor, which must not be used or closed again by the caller. Failures are
// recorded without stopping; info starts zeroed, so a failed information call simply yields no
// rows.
std::vector<std::vector<std::string>> ListRows(hOdaCur cursor) {
  std::vector<std::vector<std::string>> rows;
  OdaCursorInfo info{};
  EXPECT_EQ(Bde::OdaGetCursorInfo(cursor, &info), 0);
  for (uint32_t r = 0; r < info.recordCount; ++r) {
    EXPECT_EQ(Bde::OdaSetRecord(cursor, r), 0);
    std::vector<std::string> row;
    for (uint16_t f = 0; f < info.fieldCount; ++f) {
      // A value is cut at 1023 bytes. The text is built from the length the engine reports and not
      // from a terminator, so zero bytes inside a value survive.
      char text[1024] = {};
      uint32_t read = 0;
      EXPECT_EQ(Bde::OdaGetBlob(cursor, f, 0, sizeof text - 1, text, &read), 0);
      row.emplace_back(text, read);
    }
    rows.push_back(row);
  }
  Bde::OdaCloseCursor(cursor);
  return rows;
}

// A failure is recorded together with the statement's text and the run goes on. The count covers
// the rows the statement changes itself, not those removed by cascades.
uint32_t ExecSql(hOdaDb db, const std::string& sql) {
  hOdaStmt stmt = nullptr;
  EXPECT_EQ(Bde::OdaPrepare(db, sql.c_str(), &stmt), 0) << sql;
  hOdaCur cursor = nullptr;
  uint32_t rows = 0;
  EXPECT_EQ(Bde::OdaExecute(stmt, 0, &cursor, &rows), 0) << sql;
  // A statement may still produce a cursor; it is closed before the statement it came from is
  // freed.
  if (cursor) Bde::OdaCloseCursor(cursor);
  Bde::OdaFreeStatement(stmt);
  return rows;
}

std::string QueryValue(hOdaDb db, const std::string& sql) {
  hOdaStmt stmt = nullptr;
  EXPECT_EQ(Bde::OdaPrepare(db, sql.c_str(), &stmt), 0) << sql;
  hOdaCur cursor = nullptr;
  EXPECT_EQ(Bde::OdaExecute(stmt, 0, &cursor, nullptr), 0) << sql;
  // Stays in place when there is no cursor or no row, so a missing row can be told from an empty
  // value.
  std::string value = "<none>";
  if (cursor) {
    // ListRows closes the cursor, which leaves only the statement to free here.
    auto rows = ListRows(cursor);
    if (!rows.empty()) value = rows[0][0];
  }
  Bde::OdaFreeStatement(stmt);
  return value;
}
