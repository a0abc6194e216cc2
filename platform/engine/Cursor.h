// The records of a query result or of a schema list, held in memory, with a
// current record and an edit buffer. A live cursor (plain fields of one
// table) writes inserts, posts and deletes through to its table by row id.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Database.h"
#include "OdaEngine.h"
#include "Value.h"

namespace oda {

class Statement;

struct CursorField {
  OdaFieldDesc desc{};  // names in the ANSI code page
  std::string origin;   // the table's field (UTF-8), for writing
  bool rowid = false;   // the field is the table's row id
};

struct Row {
  int64_t key = 0;  // row id of a live cursor, else the position at reading
  std::vector<Value> values;
};

// A record as a cursor keeps it: all its values packed into one buffer (the
// offset of each value, then each value as its kind and its number or its
// length and bytes). Results of thousands of records are read in full at every
// open, and one buffer per record spares an allocation for every text.
class PackedRow {
 public:
  PackedRow() = default;
  PackedRow(int64_t key, const std::vector<Value>& values);
  PackedRow(const PackedRow&) = default;
  PackedRow(PackedRow&&) = default;
  // The values a row held are wiped before another's take their place.
  PackedRow& operator=(const PackedRow& other) {
    key_ = other.key_;
    AssignWiping(data_, other.data_);
    return *this;
  }
  PackedRow& operator=(PackedRow&& other) noexcept {
    key_ = other.key_;
    AssignWiping(data_, std::move(other.data_));
    return *this;
  }
  ~PackedRow() { WipeBytes(data_); }
  // Columns first.. of the statement's current row (texts made ANSI).
  static PackedRow FromStatement(int64_t key, sqlite3_stmt* stmt, int first, int columns);

  int64_t Key() const { return key_; }
  size_t Count() const;
  // The value of a field into `out`, reusing its storage.
  void Get(size_t field, Value& out) const;
  // The bytes of a text or binary value where they are kept; false for others.
  bool View(size_t field, std::string_view& bytes) const;
  std::vector<Value> Values() const;

 private:
  const char* Cell(size_t field) const;
  void Append(const Value& value);

  int64_t key_ = 0;
  std::string data_;
};

class Cursor : public DatabaseChild {
 public:
  enum EditState : uint16_t { Browse = 0, Editing = 1, Inserting = 2 };

  Cursor(std::shared_ptr<Statement> stmt, bool live);
  Cursor(std::shared_ptr<Database> db, std::vector<CursorField> fields, std::vector<Row> rows);
  // A second cursor on the records of source, on the same record; a
  // read-only one refuses every change.
  Cursor(const Cursor& source, bool readOnly);
  ~Cursor() override;
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  void ReleaseSqlite() override;

  size_t FieldCount() const { return fields_.size(); }
  const OdaFieldDesc& Desc(size_t field) const;
  uint16_t FieldIndex(const std::string& ansiName) const;
  OdaCursorInfo Info() const;
  const DateSettings& Settings() const { return db_->Settings(); }

  void SetRecord(uint32_t index);
  int64_t Bookmark() const;
  void GotoBookmark(int64_t bookmark);
  const Value& FieldValue(size_t field) const;
  // A stored record's text or binary value, read in place; false where
  // FieldValue is to be asked (other values, the edit buffer).
  bool StoredBytes(size_t field, std::string_view& bytes) const;

  void BeginEdit();
  void BeginInsert(uint32_t index);
  void SetField(size_t field, const Value& value);
  void PutBlob(size_t field, uint32_t offset, const std::string& data);
  void TruncateBlob(size_t field, uint32_t size);
  void Post();
  void Cancel();
  void Delete();
  void Refresh();
  // Goes to the record source is on; both must hold the same records.
  void SetToCursor(const Cursor& source);
  // Whether a record follows the current one.
  bool HasNext() const;

 private:
  void CheckOpen() const;
  void CheckCurrent() const;
  void CheckWritable(size_t field) const;
  void Fill();
  void DescribeFields(sqlite3_stmt* stmt, int first);
  PackedRow Reread(int64_t key);
  // The kept statement of a key; sql makes its text the first time.
  sqlite3_stmt* Cached(std::map<std::string, SqliteStatement>& cache, const std::string& key,
                       const std::function<std::string()>& sql);

  std::shared_ptr<Database> db_;
  std::shared_ptr<Statement> stmt_;
  bool live_ = false;
  std::string table_;                   // UTF-8
  char tableName_[ODA_NAME_SIZE] = {};  // the same in the ANSI code page, as Info gives it
  std::vector<CursorField> fields_;
  std::vector<PackedRow> rows_;
  // Where each bookmark's row stood when last looked at; a lookup checks the
  // row it finds and rebuilds the table when the rows have moved since.
  std::unordered_map<int64_t, size_t> positions_;
  mutable Value read_;  // the value FieldValue last gave of a stored record
  int64_t current_ = -1;
  EditState state_ = Browse;
  std::vector<Value> edit_;
  std::vector<bool> changed_;
  size_t insertAt_ = 0;
  std::map<std::string, SqliteStatement> writes_;
};

}  // namespace oda
