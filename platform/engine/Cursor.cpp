/*
 * Runs a statement to its end and keeps the whole result in memory, one packed byte block per row,
 * so moving about needs no further query. Fill starts the statement, decides whether the result
 * can be written back, packs the rows and, on the first load, describes the fields. A change
 * begins with BeginEdit or BeginInsert, gathers in edit_ and changed_ through SetField and the
 * blob calls, and reaches the table in Post, which then reads the row back by its rowid. state_
 * guards that order: moving and deleting are refused while a change is pending. Prepared writes
 * are kept in writes_ and made again after ReleaseSqlite drops them.
 */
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

// Copies at most one byte less than the array holds, so the zero fill leaves a terminator; a
// longer name is cut.
void CopyName(char (&target)[ODA_NAME_SIZE], const std::string& ansi) {
  std::memset(target, 0, sizeof target);
  std::memcpy(target, ansi.data(), std::min(ansi.size(), sizeof target - 1));
}

// A digit in front, a space or punctuation makes a name not plain, so "Sum(x)" fails. Bytes from
// 0x80 up pass, which lets accented letters through.
bool IsPlainName(const char* name) {
  if (!name || !*name || std::isdigit(static_cast<unsigned char>(*name))) return false;
  for (const char* p = name; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' &&
        static_cast<unsigned char>(*p) < 0x80)
      return false;
  return true;
}

// The type of an expression column from the values it produced.
void InferType(OdaFieldDesc& desc, const std::vector<PackedRow>& rows, size_t field) {
  // This stays the answer when there are no rows, when the field is null throughout, or when its
  // first value is a short text.
  desc.type = ODA_TEXT;
  desc.size = 255;
  Value v;
  for (const PackedRow& row : rows) {
    row.Get(field, v);
    if (v.kind == Value::Int) {
      // 3000000000 is beyond INT32_MAX, so such a column is described as an 8-byte double.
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
    // The first value that is not null decides; later rows are not looked at.
    if (!v.IsNull()) break;
  }
}

// Indexed by the type number, so the entries must stay in the order of the type constants. A type
// above ODA_MEMO gets 0.
uint32_t SizeOf(uint16_t type) {
  static const uint32_t sizes[] = {0, 1, 1, 2, 4, 8, 4, 8, 8, 255, 255, 0, 0};
  return type <= ODA_MEMO ? sizes[type] : 0;
}

// Copied bytewise because the position in the block need not be aligned for a 32-bit access. The
// number is in the machine's own byte order.
void Put32(std::string& data, size_t at, uint32_t n) { std::memcpy(&data[at], &n, 4); }

uint32_t Get32(const char* p) {
  uint32_t n;
  std::memcpy(&n, p, 4);
  return n;
}

}  // namespace

// The block holds the field count, then one 32-bit offset per field, then the cells. A cell is a
// kind byte followed by 8 bytes for a number, a 32-bit length and the bytes for text or blob, or
// nothing for null. The values 7, null and "ab" take a 16-byte head and cells at 16, 25 and 26, 33
// bytes in all.
PackedRow::PackedRow(int64_t key, const std::vector<Value>& values) : key_(key) {
  // One block from the start: a grown one would leave the values in the old.
  size_t size = 4 + 4 * values.size();
  for (const Value& v : values)
    size += 1 + (v.kind == Value::Int || v.kind == Value::Real ? 8
                 : v.kind == Value::Null                       ? 0
                                                               : 4 + v.s.size());
  data_.reserve(size);
  data_.assign(4 + 4 * values.size(), '\0');
  Put32(data_, 0, static_cast<uint32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    // The block's present size is where the next cell will start, so the offset must be written
    // before Append.
    Put32(data_, 4 + 4 * i, static_cast<uint32_t>(data_.size()));
    Append(values[i]);
  }
}

void PackedRow::Append(const Value& v) {
  data_ += static_cast<char>(v.kind);
  if (v.kind == Value::Int || v.kind == Value::Real) {
    char number[8];
    std::memcpy(number, v.kind == Value::Int ? static_cast<const void*>(&v.i) : &v.f, 8);
    data_.append(number, 8);
  } else if (v.kind == Value::Text || v.kind == Value::Blob) {
    // Kept as a position, not a pointer, so that it stays right if an append moves the block.
    size_t at = data_.size();
    data_.append(4, '\0');
    Put32(data_, at, static_cast<uint32_t>(v.s.size()));
    data_ += v.s;
  }
}

// Builds the same layout as the constructor, straight from the statement's current row without a
// Value in between. Columns before first are left out of the cells; a live result passes 1 there
// to skip its row id.
PackedRow PackedRow::FromStatement(int64_t key, sqlite3_stmt* stmt, int first, int columns) {
  PackedRow row;
  row.key_ = key;
  size_t count = static_cast<size_t>(columns - first), size = 4 + 4 * count;
  for (int c = first; c < columns; ++c) {
    int type = sqlite3_column_type(stmt, c);
    size += 1 + (type == SQLITE_TEXT || type == SQLITE_BLOB ? 4 + sqlite3_column_bytes(stmt, c)
                 : type == SQLITE_NULL                      ? 0
                                                            : 8);
  }
  std::string& data = row.data_;
  data.reserve(size);
  data.assign(4 + 4 * count, '\0');
  Put32(data, 0, static_cast<uint32_t>(count));
  for (int c = first; c < columns; ++c) {
    Put32(data, 4 + 4 * static_cast<size_t>(c - first), static_cast<uint32_t>(data.size()));
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_INTEGER: {
        int64_t n = sqlite3_column_int64(stmt, c);
        data += static_cast<char>(Value::Int);
        data.append(reinterpret_cast<const char*>(&n), 8);
        break;
      }
      case SQLITE_FLOAT: {
        double d = sqlite3_column_double(stmt, c);
        data += static_cast<char>(Value::Real);
        data.append(reinterpret_cast<const char*>(&d), 8);
        break;
      }
      case SQLITE_TEXT: {
        std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                              sqlite3_column_bytes(stmt, c));
        data += static_cast<char>(Value::Text);
        // The length is filled in after the text, because conversion can change the byte count: an
        // "é" is two bytes in UTF-8 but one in a Western code page.
        size_t at = data.size();
        data.append(4, '\0');
        if (IsAscii(text)) {
          data += text;
        } else {
          std::string ansi = Utf8ToAnsi(text);
          data += ansi;
          WipeBytes(ansi);
        }
        Put32(data, at, static_cast<uint32_t>(data.size() - at - 4));
        break;
      }
      case SQLITE_BLOB: {
        int n = sqlite3_column_bytes(stmt, c);
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        data += static_cast<char>(Value::Blob);
        size_t at = data.size();
        data.append(4, '\0');
        Put32(data, at, static_cast<uint32_t>(n));
        // SQLite gives a null pointer for a blob of no bytes, so nothing is appended then; the
        // cell still says blob, not null.
        if (n) data.append(bytes, static_cast<size_t>(n));
        break;
      }
      default:
        data += static_cast<char>(Value::Null);
    }
  }
  return row;
}

// A default-made row has no block at all and counts as having no fields.
size_t PackedRow::Count() const { return data_.empty() ? 0 : Get32(data_.data()); }

// No range check is made here: field must be below Count(), which the cursor ensures through Desc.
const char* PackedRow::Cell(size_t field) const {
  return data_.data() + Get32(data_.data() + 4 + 4 * field);
}

// The caller may hand in a Value left from another cell, so the members are reset before the new
// kind is filled in.
void PackedRow::Get(size_t field, Value& out) const {
  const char* cell = Cell(field);
  out.kind = static_cast<Value::Kind>(*cell);
  out.i = 0;
  out.f = 0;
  WipeBytes(out.s);
  switch (out.kind) {
    case Value::Int:
      std::memcpy(&out.i, cell + 1, 8);
      break;
    case Value::Real:
      std::memcpy(&out.f, cell + 1, 8);
      break;
    case Value::Text:
    case Value::Blob:
      // Five bytes are skipped: the kind and the 32-bit length.
      out.s.assign(cell + 5, Get32(cell + 1));
      break;
    default:
      break;
  }
}

// Gives the bytes without copying them, so the view lasts only as long as the row's block is
// unchanged. For a number or null it returns false and leaves bytes as it was.
bool PackedRow::View(size_t field, std::string_view& bytes) const {
  const char* cell = Cell(field);
  if (*cell != Value::Text && *cell != Value::Blob) return false;
  bytes = std::string_view(cell + 5, Get32(cell + 1));
  return true;
}

std::vector<Value> PackedRow::Values() const {
  std::vector<Value> values(Count());
  for (size_t i = 0; i < values.size(); ++i) Get(i, values[i]);
  return values;
}

// db_ reads stmt before the move empties it, so db_ must be declared ahead of stmt_ in the class.
Cursor::Cursor(std::shared_ptr<Statement> stmt, bool live)
    : db_(stmt->SharedDb()), stmt_(std::move(stmt)), live_(live) {
  // Filled before attaching: if Fill throws, the destructor does not run, and an attached cursor
  // would stay registered with the database.
  Fill();
  db_->Attach(this);
}

// Holds rows handed in by the caller. There is no statement behind them, so Refresh leaves them as
// they are.
Cursor::Cursor(std::shared_ptr<Database> db, std::vector<CursorField> fields, std::vector<Row> rows)
    : db_(std::move(db)), fields_(std::move(fields)) {
  for (const Row& row : rows) rows_.emplace_back(row.key, row.values);
  current_ = rows_.empty() ? -1 : 0;
  db_->Attach(this);
}

// Takes over the source's rows and position without running the query again. A change pending in
// the source is not carried over.
Cursor::Cursor(const Cursor& source, bool readOnly)
    : db_(source.db_),
      stmt_(source.stmt_),
      live_(source.live_ && !readOnly),
      table_(source.table_),
      fields_(source.fields_),
      rows_(source.rows_),
      current_(source.current_) {
  source.CheckOpen();
  std::memcpy(tableName_, source.tableName_, sizeof tableName_);
  // The fields carry a read-only flag of their own, seen through Desc and tested by CheckWritable,
  // so it has to follow live_.
  if (!live_)
    for (CursorField& f : fields_) f.desc.flags |= ODA_FF_READONLY;
  db_->Attach(this);
}

Cursor::~Cursor() {
  if (db_->IsOpen()) db_->Detach(this);
}

// Frees the prepared writes while the rows stay readable; Cached prepares a statement again when
// one is next needed.
void Cursor::ReleaseSqlite() { writes_.clear(); }

// Handle() is called for its check alone; the handle itself is dropped.
void Cursor::CheckOpen() const { db_->Handle(); }

void Cursor::CheckCurrent() const {
  CheckOpen();
  if (current_ < 0 || current_ >= static_cast<int64_t>(rows_.size()))
    Fail(ODA_ERR_EOF, "There is no current record.");
}

// Loads or reloads the rows. An empty fields_ marks the first load, which settles live_ and
// describes the fields; a later load must bring the same number of fields.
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
    // An expression has no table or origin name in SQLite, so "SELECT a, a + 1 FROM t" stops being
    // live at its second field.
    for (int i = 1; live_ && i < sqlite3_column_count(stmt); ++i) {
      const char* t = sqlite3_column_table_name(stmt, i);
      const char* origin = sqlite3_column_origin_name(stmt, i);
      live_ = t && origin && LowerName(t) == LowerName(table->name) && table->FindField(origin);
    }
    if (live_) {
      table_ = table->name;
      CopyName(tableName_, Utf8ToAnsi(table_));
    } else
      stmt = stmt_->Start(false);
  } else if (live_) {
    stmt = stmt_->Start(true);
  }
  if (live_) offset = 1;
  int columns = sqlite3_column_count(stmt);
  if (!first && static_cast<size_t>(columns - offset) != fields_.size())
    Fail(ODA_ERR_SQL, "The fields of the result have changed; open the query again.");
  // Gathered apart from rows_, so a step that fails leaves the earlier rows in place.
  std::vector<PackedRow> rows;
  rows.reserve(rows_.size());
  int rc;
  // Rows that are not live have no rowid to go by and are keyed 1, 2, 3 in the order read. Such a
  // key tells a position, not a lasting record.
  int64_t serial = 0;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    rows.push_back(PackedRow::FromStatement(live_ ? sqlite3_column_int64(stmt, 0) : ++serial, stmt,
                                            offset, columns));
  if (rc != SQLITE_DONE) {
    sqlite3_reset(stmt);
    FailSqlite(db_->Handle(), rc);
  }
  rows_ = std::move(rows);
  // Must come after rows_ is set, since InferType looks at the values in it.
  if (first) DescribeFields(stmt, offset);
  sqlite3_reset(stmt);
  // -1 stands for no current row and is what CheckCurrent turns away.
  current_ = rows_.empty() ? -1 : 0;
}

// A field's type comes from its table if it has one there, else from the type the parsed SQL
// suggests, else from the values read.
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
    // Counts fields, not columns: with the row id in column 0, column 1 is field 0, which is how
    // the hints are numbered.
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
      // SQLite hands out these numbers on insert, so the field is closed to SetField.
      if (field->attributes & ODA_ATTR_AUTOINCREMENT)
        f.desc.flags |= ODA_FF_AUTOINCREMENT | ODA_FF_READONLY;
    } else if (index < hints.size() && hints[index]) {
      f.desc.type = hints[index];
      f.desc.size = SizeOf(f.desc.type);
    } else {
      InferType(f.desc, rows_, index);
    }
    if (!live_) f.desc.flags |= ODA_FF_READONLY;
    // Unnamed expressions become Expr1000, Expr1001 and so on; the count moves on only when such a
    // name is given. A table field keeps its name even if it is not plain.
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
    // An ID from Orders and one from Customers become "Orders.ID" and "Customers.ID". The origin
    // name is used, so an alias is lost here, and an expression keeps the shared name as it has no
    // table.
    for (size_t j : same)
      if (fields_[j].desc.tableName[0])
        CopyName(fields_[j].desc.name,
                 std::string(fields_[j].desc.tableName) + "." + fields_[j].desc.originName);
  }
}

// Also serves other methods as their range check on field; they ignore what it returns.
const OdaFieldDesc& Cursor::Desc(size_t field) const {
  if (field >= fields_.size()) Fail(ODA_ERR_INVALID_PARAMETER, "No such field.");
  return fields_[field].desc;
}

// Case does not matter, and of two equal names the first field wins.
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
  std::memcpy(info.tableName, tableName_, sizeof tableName_);
  return info;
}

// Positions count from 0. One past the last row is refused too, so this cannot move to the end of
// the records.
void Cursor::SetRecord(uint32_t index) {
  CheckOpen();
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "Post or cancel the pending change first.");
  if (index >= rows_.size()) Fail(ODA_ERR_EOF, "There is no record at that position.");
  current_ = index;
}

int64_t Cursor::Bookmark() const {
  CheckCurrent();
  return rows_[current_].Key();
}

// positions_ is not kept in step with inserts and deletes; a remembered place counts only if the
// row there still has the key. With keys 5, 8, 9 the entry for 9 is 2; once 5 is deleted, place 2
// is out of range, the table is built anew and gives 1.
void Cursor::GotoBookmark(int64_t bookmark) {
  CheckOpen();
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "Post or cancel the pending change first.");
  // Looking each bookmark up in a table keeps a walk that compares the
  // bookmarks of every row in proportion to the rows.
  auto found = [&] {
    const auto at = positions_.find(bookmark);
    return at != positions_.end() && at->second < rows_.size() &&
                   rows_[at->second].Key() == bookmark
               ? static_cast<int64_t>(at->second)
               : int64_t{-1};
  };
  int64_t index = found();
  if (index < 0) {
    // Built at most once per call. A bookmark still missing afterwards belongs to no row.
    positions_.clear();
    positions_.reserve(rows_.size());
    // The first row of a key, as a walk from the start finds it.
    for (size_t i = 0; i < rows_.size(); ++i) positions_.emplace(rows_[i].Key(), i);
    index = found();
  }
  if (index < 0) Fail(ODA_ERR_RECORD_NOT_FOUND, "The record of the bookmark no longer exists.");
  current_ = index;
}

// While a change is pending the values come from edit_, so the caller sees what it has set so far.
// Otherwise the reference is to read_, which the next read overwrites.
const Value& Cursor::FieldValue(size_t field) const {
  Desc(field);
  if (state_ != Browse) return edit_[field];
  CheckCurrent();
  rows_[current_].Get(field, read_);
  return read_;
}

// Spares a copy of long values. It returns false during a change, when edit_ may differ from the
// stored row, and for numbers and nulls; FieldValue serves those cases.
bool Cursor::StoredBytes(size_t field, std::string_view& bytes) const {
  Desc(field);
  if (state_ != Browse) return false;
  CheckCurrent();
  return rows_[current_].View(field, bytes);
}

void Cursor::BeginEdit() {
  if (!live_) Fail(ODA_ERR_READ_ONLY, "The result cannot be changed.");
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "A change is already pending.");
  CheckCurrent();
  // The whole row is unpacked, but Post writes only the fields marked in changed_.
  edit_ = rows_[current_].Values();
  changed_.assign(fields_.size(), false);
  state_ = Editing;
}

// Needs no current row, so it works on an empty result. Nothing is written until Post.
void Cursor::BeginInsert(uint32_t index) {
  CheckOpen();
  if (!live_) Fail(ODA_ERR_READ_ONLY, "The result cannot be changed.");
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "A change is already pending.");
  edit_.assign(fields_.size(), Value());
  changed_.assign(fields_.size(), false);
  // A position past the end means append: 10 with three rows becomes 3.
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
  // The mark in changed_ follows the conversion, so a value that cannot be converted is not taken
  // up by Post.
  edit_[field] = ConvertForField(value, d.type, db_->Settings(),
                                 std::string(d.tableName) + "." + d.originName);
  changed_[field] = true;
}

// Writes a piece of a long value at a byte offset. Putting "XYZ" at 2 into "abc" needs 5 bytes and
// gives "abXYZ".
void Cursor::PutBlob(size_t field, uint32_t offset, const std::string& data) {
  CheckWritable(field);
  Value& v = edit_[field];
  // A null or a number has no bytes to write into, so the value starts anew, empty, with the kind
  // the field's type calls for.
  if (v.kind != Value::Text && v.kind != Value::Blob) {
    v = Value();
    v.kind = IsBinaryType(fields_[field].desc.type) ? Value::Blob : Value::Text;
  }
  GrowWiping(v.s, offset + data.size());
  std::copy(data.begin(), data.end(), v.s.begin() + offset);
  changed_[field] = true;
}

// Shortens but does not lengthen. Size 0 leaves a text or blob empty, yet turns a number into
// null. The field counts as changed even if its bytes stayed the same.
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

// The SQL is built only when the key is not yet known, so the key must tell apart all statements
// that differ in text.
sqlite3_stmt* Cursor::Cached(std::map<std::string, SqliteStatement>& cache, const std::string& key,
                             const std::function<std::string()>& sql) {
  auto found = cache.find(key);
  if (found == cache.end()) found = cache.emplace(key, db_->Prepare(sql())).first;
  // SQLite refuses to bind to a statement that has been stepped and not reset. Old bindings
  // survive the reset, so callers bind each parameter again.
  sqlite3_reset(found->second.get());
  return found->second.get();
}

// Fetches the row as the table now holds it, with defaults and whatever SQLite or a trigger
// changed. The columns follow the order of fields_, and the row id is not among them.
PackedRow Cursor::Reread(int64_t key) {
  sqlite3_stmt* stmt = Cached(writes_, "select", [&] {
    std::string columns;
    for (const CursorField& f : fields_)
      columns += (columns.empty() ? "" : ", ") + QuoteName(f.origin);
    return "SELECT " + columns + " FROM " + QuoteName(table_) + " WHERE rowid = ?1";
  });
  sqlite3_bind_int64(stmt, 1, key);
  PackedRow row;
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW)
    row = PackedRow::FromStatement(key, stmt, 0, static_cast<int>(fields_.size()));
  // Reset before any failure is raised, so that the statement does not keep a read open on the
  // table.
  sqlite3_reset(stmt);
  if (rc == SQLITE_ROW) return row;
  if (rc != SQLITE_DONE) FailSqlite(db_->Handle(), rc);
  Fail(ODA_ERR_RECORD_NOT_FOUND, "The record no longer exists.");
}

void Cursor::Post() {
  CheckOpen();
  if (state_ == Browse) Fail(ODA_ERR_NOT_EDITING, "The record is not being edited.");
  // Names the set of changed fields, so edits of the same fields share one statement. Fields 0 and
  // 2 give "0,2," and an update with ?1 and ?2 as values and ?3 as the rowid.
  std::string key;
  std::vector<size_t> changed;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (changed_[i]) {
      changed.push_back(i);
      key += std::to_string(i) + ",";
    }
  sqlite3* db = db_->Handle();
  if (state_ == Editing) {
    // An edit that changed nothing ends without touching the table. An insert without values does
    // go on, with DEFAULT VALUES.
    if (changed.empty()) {
      state_ = Browse;
      return;
    }
    sqlite3_stmt* stmt = Cached(writes_, "update " + key, [&] {
      std::string sets;
      for (size_t n = 0; n < changed.size(); ++n)
        sets += (n ? ", " : "") + QuoteName(fields_[changed[n]].origin) + " = ?" +
                std::to_string(n + 1);
      return "UPDATE " + QuoteName(table_) + " SET " + sets + " WHERE rowid = ?" +
             std::to_string(changed.size() + 1);
    });
    int64_t rowid = rows_[current_].Key();
    for (size_t n = 0; n < changed.size(); ++n)
      edit_[changed[n]].BindTo(stmt, static_cast<int>(n + 1));
    sqlite3_bind_int64(stmt, static_cast<int>(changed.size() + 1), rowid);
    db_->Step(stmt);
    // No row changed means it has gone from the table. The edit stays pending, as after any other
    // failure in Post, until Cancel or Refresh.
    if (sqlite3_changes(db) == 0) Fail(ODA_ERR_RECORD_NOT_FOUND, "The record no longer exists.");
    // Writing the field that stands for the rowid moves the record: after 5 becomes 9, reading
    // back under 5 would find nothing.
    for (size_t i : changed)
      if (fields_[i].rowid && edit_[i].kind == Value::Int) rowid = edit_[i].i;
    rows_[current_] = Reread(rowid);
  } else {
    sqlite3_stmt* stmt = Cached(writes_, "insert " + key, [&] {
      std::string names, marks;
      for (size_t n = 0; n < changed.size(); ++n) {
        names += (n ? ", " : "") + QuoteName(fields_[changed[n]].origin);
        marks += (n ? ", ?" : "?") + std::to_string(n + 1);
      }
      return "INSERT INTO " + QuoteName(table_) +
             (changed.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
    });
    for (size_t n = 0; n < changed.size(); ++n)
      edit_[changed[n]].BindTo(stmt, static_cast<int>(n + 1));
    db_->Step(stmt);
    int64_t rowid = sqlite3_last_insert_rowid(db);
    size_t at = std::min(insertAt_, rows_.size());
    // The new row goes where BeginInsert asked, not where the query's order would place it; the
    // next Refresh settles that.
    rows_.insert(rows_.begin() + at, Reread(rowid));
    current_ = static_cast<int64_t>(at);
  }
  state_ = Browse;
  edit_.clear();
}

// The row in rows_ was not touched by the edit, so dropping the buffer is enough. changed_ is set
// afresh by the next change.
void Cursor::Cancel() {
  CheckOpen();
  state_ = Browse;
  edit_.clear();
}

void Cursor::Delete() {
  if (!live_) Fail(ODA_ERR_READ_ONLY, "The result cannot be changed.");
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "Post or cancel the pending change first.");
  CheckCurrent();
  sqlite3_stmt* stmt = Cached(
      writes_, "delete", [&] { return "DELETE FROM " + QuoteName(table_) + " WHERE rowid = ?1"; });
  sqlite3_bind_int64(stmt, 1, rows_[current_].Key());
  db_->Step(stmt);
  // Remembered rather than raised at once: if the record was already gone, it must still leave
  // rows_ before the failure is reported.
  bool deleted = sqlite3_changes(db_->Handle()) > 0;
  rows_.erase(rows_.begin() + current_);
  // The row after the deleted one moves into its place and becomes current. Deleting the last of
  // three makes current_ 1; deleting a sole row makes it -1.
  if (current_ >= static_cast<int64_t>(rows_.size()))
    current_ = static_cast<int64_t>(rows_.size()) - 1;
  if (!deleted) Fail(ODA_ERR_RECORD_NOT_FOUND, "The record no longer exists.");
}

// Finds the other cursor's current record by key, since its position may differ here. The source
// is only read and may have a change pending.
void Cursor::SetToCursor(const Cursor& source) {
  CheckOpen();
  if (source.db_ != db_ || source.table_ != table_ || source.fields_.size() != fields_.size())
    Fail(ODA_ERR_INVALID_PARAMETER, "The cursors do not hold the same records.");
  if (state_ != Browse) Fail(ODA_ERR_INVALID_PARAMETER, "Post or cancel the pending change first.");
  source.CheckCurrent();
  int64_t key = source.rows_[source.current_].Key();
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].Key() == key) {
      current_ = static_cast<int64_t>(i);
      return;
    }
  Fail(ODA_ERR_RECORD_NOT_FOUND, "The record of the other cursor is not among these records.");
}

// With no rows current_ is -1, and 0 is not below 0, so the answer is false.
bool Cursor::HasNext() const {
  CheckOpen();
  return current_ + 1 < static_cast<int64_t>(rows_.size());
}

// Drops a pending change even if the reload then fails.
void Cursor::Refresh() {
  CheckOpen();
  state_ = Browse;
  edit_.clear();
  if (!stmt_) return;
  bool hadCurrent = current_ >= 0 && current_ < static_cast<int64_t>(rows_.size());
  // Noted before Fill, which replaces the rows and moves current_ to the first.
  int64_t key = hadCurrent ? rows_[current_].Key() : 0, index = current_;
  Fill();
  if (!hadCurrent) return;
  // Keys are compared only for a live result; the serial numbers of other rows would match
  // whatever record now stands there.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (live_ && rows_[i].Key() == key) {
      current_ = static_cast<int64_t>(i);
      return;
    }
  // Without the old record the position is kept as far as it exists: from 4 with three rows left
  // it goes to 2, and to -1 when none are left.
  current_ = std::min<int64_t>(index, static_cast<int64_t>(rows_.size()) - 1);
}

}  // namespace oda
