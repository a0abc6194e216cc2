/*
 * Turns one SQL text into prepared SQLite statements, holds its parameter values and runs it. The
 * constructor translates and prepares, Bind fills the numbered slots, and Execute either wraps
 * this object in a cursor or calls Start, which resets and binds the SQLite statement, and then
 * steps it. Each slot needs a value before Start; the values stay for later runs.
 */
#include "Statement.h"

#include <sqlite3.h>

#include "Cursor.h"
#include "EngineError.h"
#include "TextCodec.h"

namespace oda {

Statement::Statement(std::shared_ptr<Database> db, const std::string& sql)
    : db_(std::move(db)), sql_(TranslateSql(AnsiToUtf8(sql))) {
  if (sql_.kind == StatementKind::Other)
    Fail(ODA_ERR_NOT_SUPPORTED, "Only SELECT, INSERT, UPDATE and DELETE statements can be run.");
  plain_ = db_->Prepare(sql_.sql);
  values_.resize(sql_.params.size());
  bound_.resize(sql_.params.size());
  db_->Attach(this);
}

Statement::~Statement() {
  if (db_->IsOpen()) db_->Detach(this);
}

void Statement::ReleaseSqlite() {
  plain_.Reset();
  live_.Reset();
}

std::string Statement::ParamName(size_t index) const {
  if (index >= sql_.params.size()) Fail(ODA_ERR_INVALID_PARAMETER, "No such parameter.");
  return Utf8ToAnsi(sql_.params[index]);
}

void Statement::Bind(size_t index, Value value) {
  if (index >= values_.size()) Fail(ODA_ERR_INVALID_PARAMETER, "No such parameter.");
  values_[index] = std::move(value);
  bound_[index] = true;
}

sqlite3_stmt* Statement::Start(bool live) {
  db_->Handle();
  for (size_t i = 0; i < bound_.size(); ++i)
    if (!bound_[i])
      Fail(ODA_ERR_PARAM_NOT_SET, "No value given for the parameter '" + ParamName(i) + "'.");
  if (!plain_) Fail(ODA_ERR_INVALID_HANDLE, "The database is closed.");
  sqlite3_stmt* stmt = plain_.get();
  if (live && !sql_.liveSql.empty()) {
    // The live form is prepared on the first live run and kept. If that fails, the emptied liveSql
    // sends later runs straight to the plain form.
    if (!live_) {
      try {
        live_ = db_->Prepare(sql_.liveSql);
      } catch (const EngineError&) {
        // Not a table with row ids (a view): the result stays read-only.
        sql_.liveSql.clear();
      }
    }
    if (live_) stmt = live_.get();
  }
  // SQLite refuses to bind while a statement is part-way through its rows, so the reset comes
  // first. Its parameters count from 1: values_[0] goes to parameter 1.
  sqlite3_reset(stmt);
  for (size_t i = 0; i < values_.size(); ++i) values_[i].BindTo(stmt, static_cast<int>(i + 1));
  return stmt;
}

std::unique_ptr<Cursor> Statement::Execute(bool live, bool wantCursor, uint32_t& rowsAffected) {
  rowsAffected = 0;
  // The statement must already be owned by a shared_ptr, or shared_from_this throws.
  if (sql_.kind == StatementKind::Select && wantCursor)
    return std::make_unique<Cursor>(shared_from_this(), live);
  sqlite3_stmt* stmt = Start(false);
  db_->Step(stmt);
  if (sql_.kind != StatementKind::Select)
    rowsAffected = static_cast<uint32_t>(sqlite3_changes(db_->Handle()));
  return nullptr;
}

}  // namespace oda
