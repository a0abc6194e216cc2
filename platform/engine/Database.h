// An open database file: the SQLite connection, its date settings, the
// password verifier and the cached description of its tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OdaEngine.h"
#include "OleDate.h"

struct sqlite3;
struct sqlite3_stmt;

namespace oda {

// A prepared SQLite statement, finalized with its owner.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  SqliteStatement(SqliteStatement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  ~SqliteStatement() { Reset(); }
  void Reset();
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

struct FieldMeta {
  std::string name;
  uint16_t type = ODA_TEXT;
  uint16_t flags = 0;  // ODA_FF_REQUIRED, ODA_FF_ALLOWZEROLENGTH
  uint32_t size = 0;
  uint32_t attributes = 0;
  bool rowid = false;  // the field is SQLite's row id
};

struct IndexMeta {
  std::string name;
  std::vector<std::string> fields;
  uint16_t flags = 0;
};

struct TableMeta {
  std::string name;
  std::vector<FieldMeta> fields;
  std::vector<IndexMeta> indexes;
  const FieldMeta* FindField(std::string_view name) const;
  const IndexMeta* FindIndex(std::string_view name) const;
};

struct RelationMeta {
  std::string name, table, foreignTable;
  std::vector<std::string> fields, foreignFields;
  uint32_t attributes = 0;
};

// Statements and cursors of a database let go of their SQLite statements when
// it closes before them.
class DatabaseChild {
 public:
  virtual ~DatabaseChild() = default;
  virtual void ReleaseSqlite() = 0;
};

class Database {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Path and password in the ANSI code page.
  static void Create(const std::string& path, const std::string& password);
  // readOnly: the caller only reads, and the file is opened without write
  // access. Otherwise a write-protected file opens read-only all the same, and
  // only a change fails (ODA_ERR_READ_ONLY).
  static std::shared_ptr<Database> Open(const std::string& path, const std::string& password,
                                        bool readOnly = false);
  // Read-only and without the password: for checks that read no records and
  // must leave the file byte for byte as it was.
  static std::shared_ptr<Database> OpenReadOnly(const std::string& path);
  static bool IsPlainFile(const std::string& path);

  // Rolls back what is not committed and leaves one plain file; raises when the
  // journal could not be folded into it (the database is closed all the same).
  void Close();
  // The file is no longer this database's (another program wrote into it or
  // put another file there): the close writes nothing into it and leaves the
  // journal, which holds every commit of the session, beside it.
  void KeepJournalAtClose() { keepJournal_ = true; }
  bool IsOpen() const { return db_ != nullptr; }
  bool ReadOnly() const { return readOnly_; }
  // Before anything is written: the file goes into write-ahead format (opens
  // that only read leave it byte for byte as it was). Raises on a read-only
  // database.
  void BeginWriting();
  sqlite3* Handle() const;  // raises when closed
  const std::string& Path() const { return path_; }
  const DateSettings& Settings() const { return settings_; }
  void SetSettings(const DateSettings& settings) { settings_ = settings; }

  void ChangePassword(const std::string& oldPassword, const std::string& newPassword);
  void BeginTransaction();
  void Commit();
  void Rollback();

  void Exec(const std::string& sql);
  SqliteStatement Prepare(std::string_view utf8Sql);
  // Runs a statement that returns nothing, raising its failure.
  void Step(sqlite3_stmt* stmt);

  // Schema. Names are UTF-8; tables and fields are found without regard to case.
  const TableMeta* FindTable(std::string_view name);
  const TableMeta& Table(std::string_view name);
  std::vector<std::string> TableNames(bool system);
  std::vector<RelationMeta> Relations();
  void CreateTable(const std::string& name, const std::vector<OdaFieldDef>& fields);
  void AddField(const std::string& table, const OdaFieldDef& field);
  void DeleteField(const std::string& table, const std::string& field);
  void RenameField(const std::string& table, const std::string& field, const std::string& newName);
  void CreateIndex(const std::string& table, const OdaIndexDef& index);
  void DeleteIndex(const std::string& table, const std::string& index);
  void CreateRelation(const OdaRelationDef& relation);

  void Attach(DatabaseChild* child) { children_.insert(child); }
  void Detach(DatabaseChild* child) { children_.erase(child); }

 private:
  Database() = default;
  // password null: no verification (read-only checks only).
  static std::shared_ptr<Database> OpenFile(const std::string& path, const std::string* password,
                                            bool readOnly);
  std::string Release() noexcept;  // closes; the reason the journal stayed, if it did
  std::string JournalMode();
  [[noreturn]] void FailReadOnly() const;
  TableMeta LoadTable(const std::string& name);
  template <class F>
  void ChangeSchema(F&& change);
  void DropTriggers();
  void CreateTriggers();
  std::string PasswordVerifier(const std::string& salt, const std::string& password);
  void WritePassword(const std::string& password);

  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  bool wal_ = false;  // in write-ahead format
  bool keepJournal_ = false;
  std::string path_;
  DateSettings settings_;
  std::map<std::string, TableMeta> tables_;  // by lower-case name
  std::set<DatabaseChild*> children_;
};

// Splits "a;b;c" into names.
std::vector<std::string> SplitNames(std::string_view list);
std::string JoinNames(const std::vector<std::string>& names);
std::string LowerName(std::string_view name);

}  // namespace oda
