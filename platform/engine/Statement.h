// A prepared statement of the dialect with its parameter values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Database.h"
#include "JetSql.h"
#include "Value.h"

namespace oda {

class Cursor;

class Statement : public DatabaseChild, public std::enable_shared_from_this<Statement> {
 public:
  // sql in the ANSI code page.
  Statement(std::shared_ptr<Database> db, const std::string& sql);
  ~Statement() override;

  Database& Db() const { return *db_; }
  const std::shared_ptr<Database>& SharedDb() const { return db_; }
  const TranslatedSql& Sql() const { return sql_; }
  size_t ParamCount() const { return sql_.params.size(); }
  std::string ParamName(size_t index) const;  // ANSI
  void Bind(size_t index, Value value);

  // A SELECT gives a cursor (when one is wanted); the others count the rows
  // they changed.
  std::unique_ptr<Cursor> Execute(bool live, bool wantCursor, uint32_t& rowsAffected);

  // The SQLite statement for a run, bound and reset; live is the query with
  // the row id in front, when there is one.
  sqlite3_stmt* Start(bool live);

  void ReleaseSqlite() override;

 private:
  std::shared_ptr<Database> db_;
  TranslatedSql sql_;
  SqliteStatement plain_, live_;
  std::vector<Value> values_;
  std::vector<bool> bound_;
};

}  // namespace oda
