// The exported entries: each checks its handles, runs the engine and turns a
// failure into its result code and the thread's last error.
#include <sqlite3.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Cursor.h"
#include "Database.h"
#include "EngineError.h"
#include "JetSql.h"
#include "OdaEngine.h"
#include "Statement.h"
#include "TextCodec.h"

using namespace oda;

namespace {

// Each handle type starts with its own value, so a handle passed to an entry for another kind is
// refused. The entries that close or free a handle set the field to 0 before releasing it.
constexpr uint32_t kDbMagic = 0x4F444244, kStmtMagic = 0x4F445354, kCurMagic = 0x4F444355;

}  // namespace

// Statements and cursors are built from this same shared pointer rather than from the handle, so
// the Database object need not die with the handle. Closing is therefore an explicit call and not
// left to the last owner.
struct OdaDatabase {
  uint32_t magic = kDbMagic;
  std::shared_ptr<Database> db;
};

struct OdaStatement {
  uint32_t magic = kStmtMagic;
  std::shared_ptr<Statement> stmt;
};

struct OdaCursor {
  uint32_t magic = kCurMagic;
  std::unique_ptr<Cursor> cursor;
};

namespace {

// Runs the body of an entry and keeps the exceptions caught here from crossing the C boundary.
// EngineError and bad_alloc both derive from std::exception, so their handlers must come before
// the general one, or their own codes would be lost. Success leaves the thread's last error as it
// was, so callers must go by the returned result and not by a leftover error code.
template <class F>
OdaResult Guard(F&& body) {
  try {
    body();
    return ODA_OK;
  } catch (const EngineError& e) {
    SetLastError(e.Code(), e.what());
    return e.Code();
  } catch (const std::bad_alloc&) {
    SetLastError(ODA_ERR_NO_MEMORY, "Out of memory.");
    return ODA_ERR_NO_MEMORY;
  } catch (const std::exception& e) {
    SetLastError(ODA_ERR_INVALID_PARAMETER, e.what());
    return ODA_ERR_INVALID_PARAMETER;
  }
}

// Besides the handle itself this checks that the database is open: Handle() raises when it is
// closed, and its result is not needed here.
Database& Db(hOdaDb handle) {
  if (!handle || handle->magic != kDbMagic)
    Fail(ODA_ERR_INVALID_HANDLE, "Invalid database handle.");
  handle->db->Handle();
  return *handle->db;
}

// Checks the handle only, not whether the database behind it is still open; the same holds for
// Cur.
Statement& Stmt(hOdaStmt handle) {
  if (!handle || handle->magic != kStmtMagic)
    Fail(ODA_ERR_INVALID_HANDLE, "Invalid statement handle.");
  return *handle->stmt;
}

Cursor& Cur(hOdaCur handle) {
  if (!handle || handle->magic != kCurMagic) Fail(ODA_ERR_INVALID_HANDLE, "Invalid cursor handle.");
  return *handle->cursor;
}

// Turns a required pointer argument into a reference, raising when it is null. In assignments such
// as Out(count) = Stmt(stmt).ParamCount() the right side is evaluated first, so a bad handle is
// reported before a missing result argument.
template <class T>
T& Out(T* pointer) {
  if (!pointer) Fail(ODA_ERR_INVALID_PARAMETER, "A result argument is missing.");
  return *pointer;
}

// A null text counts as an empty one, so a null password equals an empty password wherever an
// entry does not test for null first.
std::string In(const char* text) { return text ? text : ""; }

// UTF-8 of an ANSI name argument.
std::string Name(const char* text) { return AnsiToUtf8(In(text)); }

// Copies as much as fits, ends it with a zero, and only then raises if something was cut, so the
// caller gets both the beginning and the error. "Orders" with size 4 leaves "Ord" and fails; it
// needs size 7. A null buffer or size 0 fails even for an empty text.
void CopyText(std::string_view text, char* buffer, uint32_t size) {
  if (!buffer || size == 0) Fail(ODA_ERR_BUFFER_TOO_SMALL, "The buffer is too small.");
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  if (n < text.size()) Fail(ODA_ERR_BUFFER_TOO_SMALL, "The buffer is too small.");
}

// The new handle owns the cursor until OdaCloseCursor deletes it. If the allocation throws, the
// parameter still owns the cursor and frees it.
hOdaCur NewCursor(std::unique_ptr<Cursor> cursor) {
  OdaCursor* handle = new OdaCursor;
  handle->cursor = std::move(cursor);
  return handle;
}

// Describes one read-only column of a schema list. Text columns get size 255, booleans 1, and the
// remaining types used here 4.
CursorField ListField(const char* name, uint16_t type) {
  CursorField f;
  std::strncpy(f.desc.name, name, ODA_NAME_SIZE - 1);
  f.desc.type = type;
  f.desc.size = type == ODA_TEXT ? 255 : type == ODA_BOOLEAN ? 1 : 4;
  f.desc.flags = ODA_FF_READONLY;
  return f;
}

// Schema names are kept in UTF-8 inside the engine, while callers of the entries exchange ANSI
// texts.
Value AnsiText(const std::string& utf8) { return Value::OfText(Utf8ToAnsi(utf8)); }

// The bool parameter reduces a masked flag to 0 or 1, whichever bit was tested.
Value Flag(bool on) { return Value::OfInt(on); }

// Builds a cursor over rows already gathered in memory instead of over a query. The values of each
// row must stand in the order of the fields, since nothing but position ties them together.
std::unique_ptr<Cursor> ListCursor(hOdaDb handle, std::vector<CursorField> fields,
                                   std::vector<std::vector<Value>> values) {
  std::vector<Row> rows;
  // The size is read before the row is added, so the row numbers run 1, 2, 3 and so on.
  for (auto& v : values) rows.push_back(Row{static_cast<int64_t>(rows.size() + 1), std::move(v)});
  return std::make_unique<Cursor>(handle->db, std::move(fields), std::move(rows));
}

}  // namespace

extern "C" {

OdaResult ODA_API DbiInitFn(uint16_t, void*) {
  return Guard([] {
    if (sqlite3_initialize() != SQLITE_OK) Fail(ODA_ERR_NO_MEMORY, "The engine could not start.");
  });
}

// SQLite is not shut down here, because sqlite3_shutdown requires that every connection be closed
// first and nothing at this point ensures that.
OdaResult ODA_API DbiExit(void) { return ODA_OK; }

OdaResult ODA_API DLLINITFUNCTION(const OdaDllInitRecord* record) {
  return Guard([&] {
    if (!record || record->version != 1) Fail(ODA_ERR_INVALID_PARAMETER, "Unknown loader record.");
  });
}

// Runs outside Guard on purpose of its result: a buffer that is too small is reported by the
// return value alone, so the stored error survives and can be read again with a larger buffer.
// Without a message buffer only the code is delivered.
OdaResult ODA_API OdaGetErrorInfo(uint16_t* code, char* message, uint32_t size) {
  if (code) *code = LastErrorCode();
  if (!message || size == 0) return ODA_OK;
  std::string text = LastErrorMessage();
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
  return n < text.size() ? ODA_ERR_BUFFER_TOO_SMALL : ODA_OK;
}

OdaResult ODA_API OdaResolveAlias(const char* alias, char* path, uint32_t size) {
  return Guard([&] {
    std::string key = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\" + In(alias);
    char value[MAX_PATH * 2] = {};
    // One byte is held back from the query. Registry strings may be stored without a terminator,
    // and the zeroed last byte then ends the text. A value longer than 519 bytes makes the query
    // fail and is reported as an alias that names no file.
    DWORD bytes = sizeof value - 1, type = 0;
    HKEY hkey;
    // The empty alias is tested first, so the registry is not asked for the Aliases key itself.
    if (In(alias).empty() ||
        RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
      Fail(ODA_ERR_NO_SUCH_OBJECT, "Unknown database alias '" + In(alias) + "'.");
    LONG rc =
        RegQueryValueExA(hkey, "Path", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    // Closed before the result is examined, because Fail throws and would skip a later close.
    RegCloseKey(hkey);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
      Fail(ODA_ERR_NO_SUCH_OBJECT, "The database alias '" + In(alias) + "' names no file.");
    CopyText(value, path, size);
  });
}

OdaResult ODA_API OdaCreateDatabase(const char* path, const char* password) {
  return Guard([&] { Database::Create(In(path), In(password)); });
}

OdaResult ODA_API OdaOpenDatabase(const char* path, const char* password, hOdaDb* db) {
  return Guard([&] {
    // Cleared before anything can fail, so that after an error the caller holds a null handle and
    // not an old value. The other entries that hand out handles do the same.
    Out(db) = nullptr;
    auto opened = Database::Open(In(path), In(password));
    OdaDatabase* handle = new OdaDatabase;
    handle->db = std::move(opened);
    *db = handle;
  });
}

OdaResult ODA_API OdaCloseDatabase(hOdaDb db) {
  return Guard([&] {
    // Db is not used for this check: it raises when the database is already closed, and the handle
    // would then never be freed.
    if (!db || db->magic != kDbMagic) Fail(ODA_ERR_INVALID_HANDLE, "Invalid database handle.");
    std::unique_ptr<OdaDatabase> handle(db);  // freed even when the close reports a failure
    handle->magic = 0;
    handle->db->Close();
  });
}

OdaResult ODA_API OdaSetDateSettings(hOdaDb db, uint16_t order, char separator) {
  return Guard([&] {
    // Orders run from 0 to ODA_DATE_YMD, and a zero separator is refused. Both are tested before
    // the handle, so wrong settings are reported first.
    if (order > ODA_DATE_YMD || !separator)
      Fail(ODA_ERR_INVALID_PARAMETER, "Invalid date settings.");
    Db(db).SetSettings(DateSettings{order, separator});
  });
}

OdaResult ODA_API OdaChangePassword(hOdaDb db, const char* oldPassword, const char* newPassword) {
  return Guard([&] { Db(db).ChangePassword(In(oldPassword), In(newPassword)); });
}

OdaResult ODA_API OdaBeginTransaction(hOdaDb db) {
  return Guard([&] { Db(db).BeginTransaction(); });
}

OdaResult ODA_API OdaCommit(hOdaDb db) {
  return Guard([&] { Db(db).Commit(); });
}

OdaResult ODA_API OdaRollback(hOdaDb db) {
  return Guard([&] { Db(db).Rollback(); });
}

OdaResult ODA_API OdaCompactDatabase(const char* source, const char* target, const char* password) {
  return Guard([&] {
    // Testing beforehand gives an existing target its own result code instead of a general SQLite
    // failure. A directory of that name counts as existing too.
    if (GetFileAttributesA(In(target).c_str()) != INVALID_FILE_ATTRIBUTES)
      Fail(ODA_ERR_FILE_EXISTS, "The file '" + In(target) + "' already exists.");
    // The source is only read: it stays byte for byte as it was.
    auto db = Database::Open(In(source), In(password), true);
    // Declared after db and so destroyed before it: the statement is finalized while the
    // connection still exists, also when an exception leaves the block.
    SqliteStatement vacuum = db->Prepare("VACUUM INTO ?1");
    // SQLite expects file names in UTF-8, whereas the entry receives them in ANSI.
    std::string utf8 = AnsiToUtf8(In(target));
    sqlite3_bind_text(vacuum.get(), 1, utf8.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(vacuum.get());
    if (rc != SQLITE_DONE) FailSqlite(db->Handle(), rc);
  });
}

OdaResult ODA_API OdaCheckDatabase(const char* path, const char* password) {
  return Guard([&] {
    // A null password and an empty one differ here: null skips the verification altogether, while
    // an empty text is verified like any other password.
    auto db =
        password ? Database::Open(In(path), In(password), true) : Database::OpenReadOnly(In(path));
    SqliteStatement check = db->Prepare("PRAGMA integrity_check");
    std::string result;
    int rc = sqlite3_step(check.get());
    if (rc == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    else if (rc != SQLITE_DONE)
      FailSqlite(db->Handle(), rc);
    if (result != "ok") Fail(ODA_ERR_DAMAGED, "The database is damaged: " + Utf8ToAnsi(result));
  });
}

OdaResult ODA_API OdaGetDatabasePath(hOdaDb db, char* path, uint32_t size) {
  return Guard([&] { CopyText(Db(db).Path(), path, size); });
}

OdaResult ODA_API OdaKeepJournalAtClose(hOdaDb db) {
  return Guard([&] { Db(db).KeepJournalAtClose(); });
}

OdaResult ODA_API OdaPrepareWriting(hOdaDb db) {
  return Guard([&] {
    Database& d = Db(db);
    // A read-only database is passed over and the entry succeeds, whereas BeginWriting would raise
    // on it. Success therefore does not mean that the file can be written.
    if (!d.ReadOnly()) d.BeginWriting();
  });
}

// Hands out the main database as one block of bytes. The needed size is reported whether or not
// the buffer was filled, and a buffer that is too small is not an error, so the caller must
// compare the size with its capacity. A first call with a null buffer asks for the size alone.
OdaResult ODA_API OdaReadImage(hOdaDb db, uint8_t* buffer, uint32_t capacity, uint32_t* size) {
  return Guard([&] {
    Database& d = Db(db);
    // Inside a transaction the connection reads changes nobody committed.
    if (!sqlite3_get_autocommit(d.Handle())) Fail(ODA_ERR_TRANSACTION, "A transaction is open.");
    sqlite3_int64 length = 0;
    // A copy in the engine's own memory, which is wiped as it is freed.
    std::unique_ptr<unsigned char, decltype(&sqlite3_free)> image(
        sqlite3_serialize(d.Handle(), "main", &length, 0), &sqlite3_free);
    if (!image) Fail(ODA_ERR_IO, "The database cannot be read.");
    // The size is returned in 32 bits, so a longer image could not be described correctly.
    if (length > sqlite3_int64(UINT32_MAX)) Fail(ODA_ERR_IO, "The database is too large.");
    *size = uint32_t(length);
    if (buffer && capacity >= *size) std::memcpy(buffer, image.get(), *size);
  });
}

OdaResult ODA_API OdaOpenTableList(hOdaDb db, uint32_t flags, hOdaCur* cursor) {
  return Guard([&] {
    Out(cursor) = nullptr;
    Database& d = Db(db);
    std::vector<std::vector<Value>> rows;
    // The masked flag converts to bool, so TableNames receives true when the system bit is set.
    for (const std::string& name : d.TableNames(flags & ODA_TL_SYSTEM))
      rows.push_back({AnsiText(name)});
    *cursor = NewCursor(ListCursor(db, {ListField("Name", ODA_TEXT)}, std::move(rows)));
  });
}

OdaResult ODA_API OdaOpenFieldList(hOdaDb db, const char* table, hOdaCur* cursor) {
  return Guard([&] {
    Out(cursor) = nullptr;
    Database& d = Db(db);
    std::vector<std::vector<Value>> rows;
    // The loop walks the table description by reference, not a copy, so nothing in its body may
    // change the schema.
    for (const FieldMeta& f : d.Table(Name(table)).fields)
      rows.push_back({AnsiText(f.name), Value::OfInt(f.type), Value::OfInt(f.size),
                      Value::OfInt(f.attributes), Flag(f.flags & ODA_FF_REQUIRED),
                      Flag(f.flags & ODA_FF_ALLOWZEROLENGTH)});
    *cursor = NewCursor(
        ListCursor(db,
                   {ListField("Name", ODA_TEXT), ListField("Type", ODA_INTEGER),
                    ListField("Size", ODA_LONG), ListField("Attributes", ODA_LONG),
                    ListField("Required", ODA_BOOLEAN), ListField("AllowZeroLength", ODA_BOOLEAN)},
                   std::move(rows)));
  });
}

OdaResult ODA_API OdaOpenIndexList(hOdaDb db, const char* table, hOdaCur* cursor) {
  return Guard([&] {
    Out(cursor) = nullptr;
    Database& d = Db(db);
    std::vector<std::vector<Value>> rows;
    const TableMeta& t = d.Table(Name(table));
    for (const IndexMeta& i : t.indexes) {
      // An index is listed as case-insensitive as soon as one of its fields is text or memo. An
      // index over a long and a text field is therefore marked, one over two longs is not. Field
      // names the table does not know are passed over.
      bool text = false;
      for (const std::string& name : i.fields) {
        const FieldMeta* f = t.FindField(name);
        text = text || (f && (f->type == ODA_TEXT || f->type == ODA_MEMO));
      }
      rows.push_back({AnsiText(i.name), AnsiText(JoinNames(i.fields)),
                      Flag(i.flags & ODA_IX_PRIMARY), Flag(i.flags & ODA_IX_UNIQUE),
                      Flag(i.flags & ODA_IX_REQUIRED), Flag(i.flags & ODA_IX_IGNORENULLS),
                      Flag(i.flags & ODA_IX_DESCENDING), Flag(text)});
    }
    *cursor = NewCursor(ListCursor(
        db,
        {ListField("Name", ODA_TEXT), ListField("Fields", ODA_TEXT),
         ListField("Primary", ODA_BOOLEAN), ListField("Unique", ODA_BOOLEAN),
         ListField("Required", ODA_BOOLEAN), ListField("IgnoreNulls", ODA_BOOLEAN),
         ListField("Descending", ODA_BOOLEAN), ListField("CaseInsensitive", ODA_BOOLEAN)},
        std::move(rows)));
  });
}

OdaResult ODA_API OdaOpenRelationList(hOdaDb db, hOdaCur* cursor) {
  return Guard([&] {
    Out(cursor) = nullptr;
    Database& d = Db(db);
    std::vector<std::vector<Value>> rows;
    // The two field lists belong together by position: the first name in Fields pairs with the
    // first in ForeignFields. Both must keep their order when they are joined.
    for (const RelationMeta& r : d.Relations())
      rows.push_back({AnsiText(r.name), AnsiText(r.table), AnsiText(r.foreignTable),
                      AnsiText(JoinNames(r.fields)), AnsiText(JoinNames(r.foreignFields)),
                      Value::OfInt(r.attributes)});
    *cursor = NewCursor(
        ListCursor(db,
                   {ListField("Name", ODA_TEXT), ListField("Table", ODA_TEXT),
                    ListField("ForeignTable", ODA_TEXT), ListField("Fields", ODA_TEXT),
                    ListField("ForeignFields", ODA_TEXT), ListField("Attributes", ODA_LONG)},
                   std::move(rows)));
  });
}

namespace {

// The returned definition points into the string passed as name, so that string must outlive it
// and must not be changed or moved while the definition is in use.
OdaFieldDef Utf8Def(const OdaFieldDef& def, std::string& name) {
  name = Name(def.name);
  OdaFieldDef copy = def;
  copy.name = name.c_str();
  return copy;
}

}  // namespace

OdaResult ODA_API OdaCreateTable(hOdaDb db, const char* table, uint16_t count,
                                 const OdaFieldDef* fields) {
  return Guard([&] {
    if (count && !fields) Fail(ODA_ERR_INVALID_PARAMETER, "The fields are missing.");
    // Sized once and not grown afterwards, because the definitions keep pointers into these
    // strings. Growing the vector would move them, and the characters of a short string move with
    // it. The vector of definitions itself may grow freely.
    std::vector<std::string> names(count);
    std::vector<OdaFieldDef> defs;
    for (uint16_t i = 0; i < count; ++i) defs.push_back(Utf8Def(fields[i], names[i]));
    Db(db).CreateTable(Name(table), defs);
  });
}

OdaResult ODA_API OdaAddField(hOdaDb db, const char* table, const OdaFieldDef* field) {
  return Guard([&] {
    std::string name;
    // Out serves here as the null check for an input. The const_cast only fits its parameter; the
    // definition is read and not written.
    Db(db).AddField(Name(table), Utf8Def(Out(const_cast<OdaFieldDef*>(field)), name));
  });
}

OdaResult ODA_API OdaDeleteField(hOdaDb db, const char* table, const char* field) {
  return Guard([&] { Db(db).DeleteField(Name(table), Name(field)); });
}

OdaResult ODA_API OdaRenameField(hOdaDb db, const char* table, const char* field,
                                 const char* newName) {
  return Guard([&] { Db(db).RenameField(Name(table), Name(field), Name(newName)); });
}

OdaResult ODA_API OdaCreateIndex(hOdaDb db, const char* table, const OdaIndexDef* index) {
  return Guard([&] {
    const OdaIndexDef& def = Out(const_cast<OdaIndexDef*>(index));
    // These locals hold the converted texts that the temporary definition points to, so they have
    // to live until CreateIndex returns.
    std::string name = Name(def.name), fields = Name(def.fields);
    Db(db).CreateIndex(Name(table), OdaIndexDef{name.c_str(), fields.c_str(), def.flags});
  });
}

OdaResult ODA_API OdaDeleteIndex(hOdaDb db, const char* table, const char* index) {
  return Guard([&] { Db(db).DeleteIndex(Name(table), Name(index)); });
}

OdaResult ODA_API OdaCreateRelation(hOdaDb db, const OdaRelationDef* relation) {
  return Guard([&] {
    const OdaRelationDef& def = Out(const_cast<OdaRelationDef*>(relation));
    // As with indexes, the definition only borrows these five texts, which must stay in place
    // during the call.
    std::string name = Name(def.name), table = Name(def.table), foreign = Name(def.foreignTable),
                fields = Name(def.fields), foreignFields = Name(def.foreignFields);
    Db(db).CreateRelation(OdaRelationDef{name.c_str(), table.c_str(), foreign.c_str(),
                                         fields.c_str(), foreignFields.c_str(), def.attributes});
  });
}

OdaResult ODA_API OdaPrepare(hOdaDb db, const char* sql, hOdaStmt* stmt) {
  return Guard([&] {
    Out(stmt) = nullptr;
    // Called for its checks alone: the next line reads db->db, which needs a valid handle. The SQL
    // goes on as ANSI, without conversion to UTF-8.
    Db(db);
    auto prepared = std::make_shared<Statement>(db->db, In(sql));
    OdaStatement* handle = new OdaStatement;
    handle->stmt = std::move(prepared);
    *stmt = handle;
  });
}

OdaResult ODA_API OdaFreeStatement(hOdaStmt stmt) {
  return Guard([&] {
    Stmt(stmt);
    stmt->magic = 0;
    delete stmt;
  });
}

OdaResult ODA_API OdaGetParamCount(hOdaStmt stmt, uint16_t* count) {
  return Guard([&] { Out(count) = static_cast<uint16_t>(Stmt(stmt).ParamCount()); });
}

OdaResult ODA_API OdaGetParamName(hOdaStmt stmt, uint16_t index, char* name, uint32_t size) {
  return Guard([&] { CopyText(Stmt(stmt).ParamName(index), name, size); });
}

OdaResult ODA_API OdaBindParam(hOdaStmt stmt, uint16_t index, uint16_t valueType, const void* data,
                               uint32_t length) {
  return Guard([&] {
    Statement& s = Stmt(stmt);
    // Numbers and dates are read as 8 bytes and booleans as 4, so a shorter input is refused
    // before it is read; an integer passed with length 4 fails. Longer input is accepted. For
    // texts, bytes and unknown types the need is 0, and the data goes to ValueFromInput unchecked.
    uint32_t need =
        valueType == ODA_VAL_INT || valueType == ODA_VAL_DOUBLE || valueType == ODA_VAL_DATE ? 8
        : valueType == ODA_VAL_BOOL                                                          ? 4
                                                                                             : 0;
    if (need && (!data || length < need))
      Fail(ODA_ERR_INVALID_PARAMETER, "The value is too short.");
    s.Bind(index, ValueFromInput(valueType, data, length));
  });
}

// Runs the statement. A null cursor argument tells Execute that no rows are wanted. The row count
// is written only on success, whereas the cursor is cleared at the start.
OdaResult ODA_API OdaExecute(hOdaStmt stmt, uint32_t flags, hOdaCur* cursor,
                             uint32_t* rowsAffected) {
  return Guard([&] {
    if (cursor) *cursor = nullptr;
    uint32_t changes = 0;
    auto result = Stmt(stmt).Execute(flags & ODA_EXEC_LIVE, cursor != nullptr, changes);
    if (rowsAffected) *rowsAffected = changes;
    // The pointer is not tested again, so Execute must return no cursor when its second argument
    // was false.
    if (result) *cursor = NewCursor(std::move(result));
  });
}

OdaResult ODA_API OdaOpenTable(hOdaDb db, const char* table, hOdaCur* cursor) {
  return Guard([&] {
    Out(cursor) = nullptr;
    const TableMeta& t = Db(db).Table(Name(table));
    // The table is looked up first, so an unknown name fails there and the query uses the name as
    // stored. It is turned back into ANSI because Statement takes its SQL in that form, and the
    // brackets admit names with spaces. Execute is then asked for a live cursor.
    auto stmt = std::make_shared<Statement>(db->db, "SELECT * FROM [" + Utf8ToAnsi(t.name) + "]");
    uint32_t changes;
    *cursor = NewCursor(stmt->Execute(true, true, changes));
  });
}

OdaResult ODA_API OdaCloseCursor(hOdaCur cursor) {
  return Guard([&] {
    if (!cursor || cursor->magic != kCurMagic)
      Fail(ODA_ERR_INVALID_HANDLE, "Invalid cursor handle.");
    cursor->magic = 0;
    delete cursor;
  });
}

OdaResult ODA_API OdaGetCursorInfo(hOdaCur cursor, OdaCursorInfo* info) {
  return Guard([&] { Out(info) = Cur(cursor).Info(); });
}

OdaResult ODA_API OdaGetFieldDesc(hOdaCur cursor, uint16_t field, OdaFieldDesc* desc) {
  return Guard([&] { Out(desc) = Cur(cursor).Desc(field); });
}

OdaResult ODA_API OdaGetFieldIndex(hOdaCur cursor, const char* name, uint16_t* field) {
  // The name stays in ANSI here, unlike the table and field names of the schema entries, which are
  // converted to UTF-8.
  return Guard([&] { Out(field) = Cur(cursor).FieldIndex(In(name)); });
}

OdaResult ODA_API OdaSetRecord(hOdaCur cursor, uint32_t index) {
  return Guard([&] { Cur(cursor).SetRecord(index); });
}

OdaResult ODA_API OdaGetBookmark(hOdaCur cursor, int64_t* bookmark) {
  return Guard([&] { Out(bookmark) = Cur(cursor).Bookmark(); });
}

OdaResult ODA_API OdaGotoBookmark(hOdaCur cursor, int64_t bookmark) {
  return Guard([&] { Cur(cursor).GotoBookmark(bookmark); });
}

// Delivers one field in the form the caller asks for. Texts and bytes set the length before the
// copy, so a call that fails for lack of space still tells the size. The length leaves out the
// terminator: "Paris" reports 5 and needs a buffer of 6 as text but 5 as bytes. A null value
// succeeds with length 0 and leaves the buffer untouched.
OdaResult ODA_API OdaGetField(hOdaCur cursor, uint16_t field, uint16_t valueType, void* buffer,
                              uint32_t size, uint32_t* length, int32_t* isNull) {
  return Guard([&] {
    Cursor& c = Cur(cursor);
    std::string_view stored;
    if ((valueType == ODA_VAL_TEXT || valueType == ODA_VAL_BYTES) && c.StoredBytes(field, stored)) {
      // Texts of the records are handed out from where they are kept.
      if (length) *length = static_cast<uint32_t>(stored.size());
      if (isNull) *isNull = 0;
      if (valueType == ODA_VAL_TEXT) {
        CopyText(stored, static_cast<char*>(buffer), size);
      } else {
        // Bytes get no terminator. What fits is copied before the error is raised, as CopyText
        // does for texts.
        if (buffer) std::memcpy(buffer, stored.data(), std::min<size_t>(size, stored.size()));
        if (size < stored.size()) Fail(ODA_ERR_BUFFER_TOO_SMALL, "The buffer is too small.");
      }
      return;
    }
    const Value& v = c.FieldValue(field);
    if (length) *length = 0;
    if (isNull) *isNull = v.IsNull();
    if (v.IsNull()) return;
    uint16_t type = c.Desc(field).type;
    // Fixed-size values are copied whole or not at all. The length is set only after the copy, so
    // a buffer that is too small leaves it at 0, unlike the text cases.
    auto put = [&](const void* data, uint32_t bytes) {
      if (!buffer || size < bytes) Fail(ODA_ERR_BUFFER_TOO_SMALL, "The buffer is too small.");
      std::memcpy(buffer, data, bytes);
      if (length) *length = bytes;
    };
    switch (valueType) {
      case ODA_VAL_INT: {
        int64_t n = ValueAsInt(v);
        put(&n, sizeof n);
        break;
      }
      case ODA_VAL_DOUBLE:
      case ODA_VAL_DATE: {
        // Dates travel as a double as well; the second argument asks for the date reading, for
        // which the date settings are passed along.
        double d = ValueAsDouble(v, valueType == ODA_VAL_DATE, c.Settings());
        put(&d, sizeof d);
        break;
      }
      case ODA_VAL_BOOL: {
        int32_t b = ValueAsBool(v);
        put(&b, sizeof b);
        break;
      }
      case ODA_VAL_TEXT:
      case ODA_VAL_BYTES: {
        // Texts and bytes are handed out as they are held, without a copy.
        std::string converted;
        // Both branches are lvalues, so the reference binds to the held string or to converted
        // without a temporary. converted is declared outside the expression because it must last
        // until the copy below.
        const std::string& text = v.kind == Value::Text || v.kind == Value::Blob
                                      ? v.s
                                      : (converted = ValueAsText(v, type, c.Settings()));
        if (length) *length = static_cast<uint32_t>(text.size());
        if (valueType == ODA_VAL_TEXT) {
          CopyText(text, static_cast<char*>(buffer), size);
        } else {
          if (buffer) std::memcpy(buffer, text.data(), std::min<size_t>(size, text.size()));
          if (size < text.size()) Fail(ODA_ERR_BUFFER_TOO_SMALL, "The buffer is too small.");
        }
        break;
      }
      default:
        Fail(ODA_ERR_INVALID_PARAMETER, "Unknown value type.");
    }
  });
}

// Reads a piece of a value, so that a caller can fetch it in portions. With 10 bytes, offset 8 and
// size 4, the piece is 2 bytes long. The whole value is converted again on each call.
OdaResult ODA_API OdaGetBlob(hOdaCur cursor, uint16_t field, uint32_t offset, uint32_t size,
                             void* buffer, uint32_t* read) {
  return Guard([&] {
    Cursor& c = Cur(cursor);
    Out(read) = 0;
    std::string bytes = ValueAsText(c.FieldValue(field), c.Desc(field).type, c.Settings());
    // An offset at or past the end is no error: the call succeeds with 0 bytes read, which can end
    // a reading loop. The test must precede the subtraction below, which would wrap around for a
    // larger offset.
    if (offset >= bytes.size()) return;
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(size, bytes.size() - offset));
    if (n && !buffer) Fail(ODA_ERR_INVALID_PARAMETER, "The buffer is missing.");
    std::memcpy(buffer, bytes.data() + offset, n);
    *read = n;
  });
}

OdaResult ODA_API OdaBeginEdit(hOdaCur cursor) {
  return Guard([&] { Cur(cursor).BeginEdit(); });
}

OdaResult ODA_API OdaBeginInsert(hOdaCur cursor, uint32_t index) {
  return Guard([&] { Cur(cursor).BeginInsert(index); });
}

OdaResult ODA_API OdaSetField(hOdaCur cursor, uint16_t field, uint16_t valueType, const void* data,
                              uint32_t length) {
  return Guard([&] {
    // The same minimum lengths as in OdaBindParam; a value type added to one needs its entry in
    // the other.
    uint32_t need =
        valueType == ODA_VAL_INT || valueType == ODA_VAL_DOUBLE || valueType == ODA_VAL_DATE ? 8
        : valueType == ODA_VAL_BOOL                                                          ? 4
                                                                                             : 0;
    if (need && (!data || length < need))
      Fail(ODA_ERR_INVALID_PARAMETER, "The value is too short.");
    Cur(cursor).SetField(field, ValueFromInput(valueType, data, length));
  });
}

OdaResult ODA_API OdaPutBlob(hOdaCur cursor, uint16_t field, uint32_t offset, uint32_t size,
                             const void* data) {
  return Guard([&] {
    if (size && !data) Fail(ODA_ERR_INVALID_PARAMETER, "The data is missing.");
    // An empty piece may come with a null pointer, from which no string may be built, so size 0
    // yields an empty string instead.
    Cur(cursor).PutBlob(field, offset,
                        size ? std::string(static_cast<const char*>(data), size) : std::string());
  });
}

OdaResult ODA_API OdaTruncateBlob(hOdaCur cursor, uint16_t field, uint32_t size) {
  return Guard([&] { Cur(cursor).TruncateBlob(field, size); });
}

OdaResult ODA_API OdaPost(hOdaCur cursor) {
  return Guard([&] { Cur(cursor).Post(); });
}

OdaResult ODA_API OdaCancel(hOdaCur cursor) {
  return Guard([&] { Cur(cursor).Cancel(); });
}

OdaResult ODA_API OdaDelete(hOdaCur cursor) {
  return Guard([&] { Cur(cursor).Delete(); });
}

OdaResult ODA_API OdaRefresh(hOdaCur cursor) {
  return Guard([&] { Cur(cursor).Refresh(); });
}

// The clone gets a handle of its own, which must be closed separately from the source's. Any
// nonzero readOnly counts as true.
OdaResult ODA_API OdaCloneCursor(hOdaCur source, uint16_t readOnly, hOdaCur* clone) {
  return Guard([&] {
    Out(clone) = nullptr;
    *clone = NewCursor(std::make_unique<Cursor>(Cur(source), readOnly != 0));
  });
}

OdaResult ODA_API OdaSetToCursor(hOdaCur cursor, hOdaCur source) {
  return Guard([&] { Cur(cursor).SetToCursor(Cur(source)); });
}

OdaResult ODA_API OdaGetNextRecord(hOdaCur cursor) {
  OdaResult result = Guard([&] {
    // The end is raised like a failure, so ODA_NEXT_AT_END is both the result and the thread's
    // last error after a loop has run out of records.
    if (!Cur(cursor).HasNext()) Fail(ODA_NEXT_AT_END, "There is no further record.");
  });
  return result;
}

// Packs a number into decimal digits, two to a byte. With precision 6 and scale 2, 12.5 prints as
// "12.50", becomes the digits 001250 and is stored as the bytes 00 12 50 in hexadecimal. The
// result is assigned at the very end, so a failure leaves the caller's record unchanged.
OdaResult ODA_API OdaFloatToBcd(double value, uint16_t precision, uint16_t scale, OdaBcd* bcd) {
  return Guard([&] {
    OdaBcd& out = Out(bcd);
    if (precision < 1 || precision > 64 || scale > precision)
      Fail(ODA_ERR_INVALID_PARAMETER, "The precision or scale of the decimal is out of range.");
    // Infinity and NaN print as letters, which would leave no digits below and pass for zero.
    if (!std::isfinite(value)) Fail(ODA_ERR_INVALID_PARAMETER, "The value is not a number.");
    // The decimal text rounded to the scale: its digits are the number's.
    char text[400];
    // The longest text fits the buffer: 309 digits before the point, the point, 64 decimals and
    // the terminator make 375 characters.
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(scale), std::fabs(value));
    std::string digits;
    // Keeping digits alone drops the decimal point, whichever character the locale uses for it.
    for (const char* p = text; *p; ++p)
      if (*p >= '0' && *p <= '9') digits += *p;
    // Leading zeros do not count against the precision: 0.5 with precision 2 and scale 2 gives the
    // digits 050, of which two are significant.
    size_t first = digits.find_first_not_of('0');
    size_t significant = first == std::string::npos ? 0 : digits.size() - first;
    if (significant > precision)
      Fail(ODA_ERR_INVALID_PARAMETER, "The value has more digits than the precision allows.");
    // Pads with zeros on the left or cuts leading zeros, so that exactly precision digits remain:
    // 050 becomes 50 for precision 2. The check above ensures that only zeros are cut.
    digits = std::string(precision - std::min<size_t>(precision, digits.size()), '0') +
             digits.substr(digits.size() > precision ? digits.size() - precision : 0);
    OdaBcd result{};
    result.precision = static_cast<uint8_t>(precision);
    // The top bit is the sign and the rest the scale, which at 64 or less cannot reach it; -12.5
    // with scale 2 gives 0x82. A negative number that rounds to zero gets no sign.
    result.signScale = static_cast<uint8_t>(scale | (value < 0 && significant ? 0x80 : 0));
    // Even positions fill the upper half of a byte and odd ones the lower. With an odd precision
    // the last lower half stays 0: the digits 125 become 12 50.
    for (size_t i = 0; i < digits.size(); ++i)
      result.digits[i / 2] |= static_cast<uint8_t>((digits[i] - '0') << (i % 2 ? 0 : 4));
    out = result;
  });
}

}  // extern "C"
