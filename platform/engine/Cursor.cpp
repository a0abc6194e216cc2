#include "Cursor.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "EngineError.h"
#include "JetSql.h"
#include "Statement.h"
#include "TextCodec.h"

namespace oda {

namespace {

void CopyName(char (&target)[ODA_NAME_SIZE], const std::string& ansi) {
  std::memset(target, 0, sizeof target);
  std::memcpy(target, ansi.data(), std::min(ansi.size(), sizeof target - 1));
}

bool IsPlainName(const char* name) {
  if (!name || !*name || std::isdigit(static_cast<unsigned char>(*name))) return false;
  for (const char* p = name; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' &&
        static_cast<unsigned char>(*p) < 0x80)
      return false;
  return true;
}

// The type of an expression column from the values it produced.
void InferType(OdaFieldDesc& desc, const std::vector<Row>& rows, size_t field) {
  desc.type = ODA_TEXT;
  desc.size = 255;
  for (const Row& row : rows) {
    const Value& v = row.values[field];
    if (v.kind == Value::Int) {
      bool fits = v.i >= INT32_MIN && v.i <= INT32_MAX;
      desc.type = fits ? ODA_LONG : ODA_DOUBLE;
      desc.size = fits ? 4 : 8;
    } else if (v.kind == Value::Real) {
      desc.type = ODA_DOUBLE;
      desc.size = 8;
    } else if (v.kind == Value::Blob) {
      desc.type = ODA_LONGBINARY;
      desc.size = 0;
    } else if (v.kind == Value::Text && v.s.size() > 255) {
      desc.type = ODA_MEMO;
      desc.size = 0;
    }
    if (!v.IsNull()) break;
  }
}

uint32_t SizeOf(uint16_t type) {
  static const uint32_t sizes[] = {0, 1, 1, 2, 4, 8, 4, 8, 8, 255, 255, 0, 0};
  return type <= ODA_MEMO ? sizes[type] : 0;
}

}  // namespace

Cursor::Cursor(std::shared_ptr<Statement> stmt, bool live)
    : db_(stmt->SharedDb()), stmt_(std::move(stmt)), live_(live) {
  Fill();
  db_->Attach(this);
}

Cursor::Cursor(std::shared_ptr<Database> db, std::vector<CursorField> fields, std::vector<Row> rows)
    : db_(std::move(db)), fields_(std::move(fields)), rows_(std::move(rows)) {
  current_ = rows_.empty() ? -1 : 0;
  db_->Attach(this);
}

Cursor::~Cursor() {
  if (db_->IsOpen()) db_->Detach(this);
}

void Cursor::ReleaseSqlite() { writes_.clear(); }

void Cursor::CheckOpen() const { db_->Handle(); }

void Cursor::CheckCurrent() const {
  CheckOpen();
  if (current_ < 0 || current_ >= static_cast<int64_t>(rows_.size()))
    Fail(ODA_ERR_EOF, "There is no current record.");
}

void Cursor::Fill() {
  CheckOpen();
  bool first = fields_.empty();
  sqlite3_stmt* stmt = stmt_->Start(live_);
  int offset = 0;
  if (first && live_) {
    // Live only when every column is a plain field of the one table.
    live_ = sqlite3_column_count(stmt) > 1 &&
            std::strcmp(sqlite3_column_name(stmt, 0), "__oda_rowid") == 0;
    const TableMeta* table = live_ ? db_->FindTable(stmt_->Sql().table) : nullptr;
    live_ = table != nullptr;
    for (int i = 1; live_ && i < sqlite3_column_count(stmt); ++i) {
      const char* t = sqlite3_column_table_name(stmt, i);
      const char* origin = sqlite3_column_origin_name(stmt, i);
      live_ = t && origin && LowerName(t) == LowerName(table->name) && table->FindField(origin);
    }
    if (live_)
      table_ = table->name;
    else
      stmt = stmt_->Start(false);
  } else if (live_) {
    stmt = stmt_->Start(true);
  }
  if (live_) offset = 1;
  int columns = sqlite3_column_count(stmt);
  if (!first && static_cast<size_t>(columns - offset) != fields_.size())
    Fail(ODA_ERR_SQL, "The fields of the result have changed; open the query again.");
  std::vector<Row> rows;
  int rc;
  int64_t serial = 0;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Row row;
    row.key = live_ ? sqlite3_column_int64(stmt, 0) : ++serial;
    row.values.reserve(columns - offset);
    for (int i = offset; i < columns; ++i) row.values.push_back(Value::FromColumn(stmt, i));
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) {
    sqlite3_reset(stmt);
    FailSqlite(db_->Handle(), rc);
  }
  rows_ = std::move(rows);
  if (first) DescribeFields(stmt, offset);
  sqlite3_reset(stmt);
  current_ = rows_.empty() ? -1 : 0;
}

void Cursor::DescribeFields(sqlite3_stmt* stmt, int first) {
  const std::vector<uint16_t>& hints = stmt_->Sql().itemTypes;
  int expressions = 0;
  for (int i = first; i < sqlite3_column_count(stmt); ++i) {
    CursorField f;
    const char* name = sqlite3_column_name(stmt, i);
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    const TableMeta* meta = table ? db_->FindTable(table) : nullptr;
    const FieldMeta* field = meta && origin ? meta->FindField(origin) : nullptr;
    size_t index = fields_.size();
    if (field) {
      CopyName(f.desc.tableName, Utf8ToAnsi(meta->name));
      CopyName(f.desc.originName, Utf8ToAnsi(field->name));
      f.origin = field->name;
      f.rowid = field->rowid;
      f.desc.type = field->type;
      f.desc.size = field->size;
      f.desc.attributes = field->attributes;
      f.desc.flags = field->flags;
      if (field->attributes & ODA_ATTR_AUTOINCREMENT)
        f.desc.flags |= ODA_FF_AUTOINCREMENT | ODA_FF_READONLY;
    } else if (index < hints.size() && hints[index]) {
      f.desc.type = hints[index];
      f.desc.size = SizeOf(f.desc.type);
    } else {
      InferType(f.desc, rows_, index);
    }
    if (!live_) f.desc.flags |= ODA_FF_READONLY;
    CopyName(f.desc.name, !field && !IsPlainName(name)
                              ? "Expr" + std::to_string(1000 + expressions++)
                              : Utf8ToAnsi(name));
    fields_.push_back(std::move(f));
  }
  // Two results of the same name are told apart by their tables.
  for (size_t i = 0; i < fields_.size(); ++i) {
    std::string name = LowerName(fields_[i].desc.name);
    std::vector<size_t> same;
    for (size_t j = 0; j < fields_.size(); ++j)
      if (LowerName(fields_[j].desc.name) == name) same.push_back(j);
    if (same.size() < 2) continue;
    for (size_t j : same)
      if (fields_[j].desc.tableName[0])
        CopyName(fields_[j].desc.name,
                 std::string(fields_[j].desc.tableName) + "." + fields_[j].desc.originName);
  }
}

const OdaFieldDesc& Cursor::Desc(size_t field) const {
  if (field >= fields_.size()) Fail(ODA_ERR_INVALID_PARAMETER, "No such field.");
  return fields_[field].desc;
}

uint16_t Cursor::FieldIndex(const std::string& ansiName) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (LowerName(fields_[i].desc.name) == LowerName(ansiName)) return static_cast<uint16_t>(i);
  Fail(ODA_ERR_NO_SUCH_OBJECT, "The field '" + ansiName + "' does not exist.");
}

OdaCursorInfo Cursor::Info() const {
  OdaCursorInfo info{};
  info.fieldCount = static_cast<uint16_t>(fields_.size());
  info.live = live_;
  info.recordCount = static_cast<uint32_t>(rows_.size());
  info.recordIndex = static_cast<int32_t>(current_);
  info.editState = state_;
  CopyName(info.tableName, Utf8ToAnsi(table_));
  return info;
}

void Cursor::SetRecord(uint32_t index) {
  CheckOpen();
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "Post or cancel the pending change first.");
  if (index >= rows_.size()) Fail(ODA_ERR_EOF, "There is no record at that position.");
  current_ = index;
}

int64_t Cursor::Bookmark() const {
  CheckCurrent();
  return rows_[current_].key;
}

void Cursor::GotoBookmark(int64_t bookmark) {
  CheckOpen();
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "Post or cancel the pending change first.");
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].key == bookmark) {
      current_ = static_cast<int64_t>(i);
      return;
    }
  Fail(ODA_ERR_RECORD_NOT_FOUND, "The record of the bookmark no longer exists.");
}

const Value& Cursor::FieldValue(size_t field) const {
  Desc(field);
  if (state_ != Browse) return edit_[field];
  CheckCurrent();
  return rows_[current_].values[field];
}

void Cursor::BeginEdit() {
  if (!live_) Fail(ODA_ERR_READ_ONLY, "The result cannot be changed.");
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "A change is already pending.");
  CheckCurrent();
  edit_ = rows_[current_].values;
  changed_.assign(fields_.size(), false);
  state_ = Editing;
}

void Cursor::BeginInsert(uint32_t index) {
  CheckOpen();
  if (!live_) Fail(ODA_ERR_READ_ONLY, "The result cannot be changed.");
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "A change is already pending.");
  edit_.assign(fields_.size(), Value());
  changed_.assign(fields_.size(), false);
  insertAt_ = std::min<size_t>(index, rows_.size());
  state_ = Inserting;
}

void Cursor::CheckWritable(size_t field) const {
  CheckOpen();
  Desc(field);
  if (state_ == Browse) Fail(ODA_ERR_NOT_EDITING, "The record is not being edited.");
  if (fields_[field].desc.flags & ODA_FF_READONLY)
    Fail(ODA_ERR_READ_ONLY,
         "The field '" + std::string(fields_[field].desc.name) + "' cannot be changed.");
}

void Cursor::SetField(size_t field, const Value& value) {
  CheckWritable(field);
  const OdaFieldDesc& d = fields_[field].desc;
  edit_[field] = ConvertForField(value, d.type, db_->Settings(),
                                 std::string(d.tableName) + "." + d.originName);
  changed_[field] = true;
}

void Cursor::PutBlob(size_t field, uint32_t offset, const std::string& data) {
  CheckWritable(field);
  Value& v = edit_[field];
  if (v.kind != Value::Text && v.kind != Value::Blob) {
    v = Value();
    v.kind = IsBinaryType(fields_[field].desc.type) ? Value::Blob : Value::Text;
  }
  if (v.s.size() < offset + data.size()) v.s.resize(offset + data.size());
  std::copy(data.begin(), data.end(), v.s.begin() + offset);
  changed_[field] = true;
}

void Cursor::TruncateBlob(size_t field, uint32_t size) {
  CheckWritable(field);
  Value& v = edit_[field];
  if (v.kind == Value::Text || v.kind == Value::Blob) {
    if (v.s.size() > size) v.s.resize(size);
  } else if (size == 0) {
    v = Value();
  }
  changed_[field] = true;
}

sqlite3_stmt* Cursor::Cached(std::map<std::string, SqliteStatement>& cache, const std::string& key,
                             const std::string& sql) {
  auto found = cache.find(key);
  if (found == cache.end()) found = cache.emplace(key, db_->Prepare(sql)).first;
  sqlite3_reset(found->second.get());
  return found->second.get();
}

std::vector<Value> Cursor::Reread(int64_t key) {
  std::string columns;
  for (const CursorField& f : fields_)
    columns += (columns.empty() ? "" : ", ") + QuoteName(f.origin);
  sqlite3_stmt* stmt = Cached(
      writes_, "select", "SELECT " + columns + " FROM " + QuoteName(table_) + " WHERE rowid = ?1");
  sqlite3_bind_int64(stmt, 1, key);
  std::vector<Value> values;
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW)
    for (size_t i = 0; i < fields_.size(); ++i)
      values.push_back(Value::FromColumn(stmt, static_cast<int>(i)));
  sqlite3_reset(stmt);
  if (rc == SQLITE_ROW) return values;
  if (rc != SQLITE_DONE) FailSqlite(db_->Handle(), rc);
  Fail(ODA_ERR_RECORD_NOT_FOUND, "The record no longer exists.");
}

void Cursor::Post() {
  CheckOpen();
  if (state_ == Browse) Fail(ODA_ERR_NOT_EDITING, "The record is not being edited.");
  std::string key;
  std::vector<size_t> changed;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (changed_[i]) {
      changed.push_back(i);
      key += std::to_string(i) + ",";
    }
  sqlite3* db = db_->Handle();
  if (state_ == Editing) {
    if (changed.empty()) {
      state_ = Browse;
      return;
    }
    std::string sets;
    for (size_t n = 0; n < changed.size(); ++n)
      sets +=
          (n ? ", " : "") + QuoteName(fields_[changed[n]].origin) + " = ?" + std::to_string(n + 1);
    sqlite3_stmt* stmt = Cached(writes_, "update " + key,
                                "UPDATE " + QuoteName(table_) + " SET " + sets +
                                    " WHERE rowid = ?" + std::to_string(changed.size() + 1));
    int64_t rowid = rows_[current_].key;
    for (size_t n = 0; n < changed.size(); ++n)
      edit_[changed[n]].BindTo(stmt, static_cast<int>(n + 1));
    sqlite3_bind_int64(stmt, static_cast<int>(changed.size() + 1), rowid);
    db_->Step(stmt);
    if (sqlite3_changes(db) == 0) Fail(ODA_ERR_RECORD_NOT_FOUND, "The record no longer exists.");
    for (size_t i : changed)
      if (fields_[i].rowid && edit_[i].kind == Value::Int) rowid = edit_[i].i;
    rows_[current_] = Row{rowid, Reread(rowid)};
  } else {
    std::string names, marks;
    for (size_t n = 0; n < changed.size(); ++n) {
      names += (n ? ", " : "") + QuoteName(fields_[changed[n]].origin);
      marks += (n ? ", ?" : "?") + std::to_string(n + 1);
    }
    std::string sql =
        "INSERT INTO " + QuoteName(table_) +
        (changed.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
    sqlite3_stmt* stmt = Cached(writes_, "insert " + key, sql);
    for (size_t n = 0; n < changed.size(); ++n)
      edit_[changed[n]].BindTo(stmt, static_cast<int>(n + 1));
    db_->Step(stmt);
    int64_t rowid = sqlite3_last_insert_rowid(db);
    size_t at = std::min(insertAt_, rows_.size());
    rows_.insert(rows_.begin() + at, Row{rowid, Reread(rowid)});
    current_ = static_cast<int64_t>(at);
  }
  state_ = Browse;
  edit_.clear();
}

void Cursor::Cancel() {
  CheckOpen();
  state_ = Browse;
  edit_.clear();
}

void Cursor::Delete() {
  if (!live_) Fail(ODA_ERR_READ_ONLY, "The result cannot be changed.");
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "Post or cancel the pending change first.");
  CheckCurrent();
  sqlite3_stmt* stmt =
      Cached(writes_, "delete", "DELETE FROM " + QuoteName(table_) + " WHERE rowid = ?1");
  sqlite3_bind_int64(stmt, 1, rows_[current_].key);
  db_->Step(stmt);
  bool deleted = sqlite3_changes(db_->Handle()) > 0;
  rows_.erase(rows_.begin() + current_);
  if (current_ >= static_cast<int64_t>(rows_.size()))
    current_ = static_cast<int64_t>(rows_.size()) - 1;
  if (!deleted) Fail(ODA_ERR_RECORD_NOT_FOUND, "The record no longer exists.");
}

void Cursor::Refresh() {
  CheckOpen();
  state_ = Browse;
  edit_.clear();
  if (!stmt_) return;
  bool hadCurrent = current_ >= 0 && current_ < static_cast<int64_t>(rows_.size());
  int64_t key = hadCurrent ? rows_[current_].key : 0, index = current_;
  Fill();
  if (!hadCurrent) return;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (live_ && rows_[i].key == key) {
      current_ = static_cast<int64_t>(i);
      return;
    }
  current_ = std::min<int64_t>(index, static_cast<int64_t>(rows_.size()) - 1);
}

}  // namespace oda
