// The schema side of Database: the description of tables kept beside
// SQLite's own (DAO types, sizes, AllowZeroLength, indexes, relations), the
// changes of the schema, and the triggers that enforce that description.
#include <sqlite3.h>

#include <algorithm>

#include "Database.h"
#include "EngineError.h"
#include "JetSql.h"
#include "TextCodec.h"
#include "Value.h"

namespace oda {

namespace {

// ChangeSchema runs this before each change, hence IF NOT EXISTS. Lists of fields are kept as one
// joined text, written with JoinNames and read with SplitNames. The table names in __oda_relations
// have no NOCASE collation, so they are compared in code with SameName. The inserts below name no
// columns and depend on the column order given here.
const char kCreateMeta[] =
    "CREATE TABLE IF NOT EXISTS __oda_meta (name TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE IF NOT EXISTS __oda_fields (tbl TEXT COLLATE NOCASE, fld TEXT COLLATE NOCASE,"
    " type INTEGER, size INTEGER, attributes INTEGER, flags INTEGER, PRIMARY KEY (tbl, fld));"
    "CREATE TABLE IF NOT EXISTS __oda_indexes (tbl TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE,"
    " fields TEXT, flags INTEGER, PRIMARY KEY (tbl, name));"
    "CREATE TABLE IF NOT EXISTS __oda_relations (name TEXT COLLATE NOCASE PRIMARY KEY, tbl TEXT,"
    " ftbl TEXT, fields TEXT, ffields TEXT, attributes INTEGER);";

// Seven characters are enough to see either prefix, "sqlite_" being the longer one.
bool IsPrivateTable(std::string_view name) {
  std::string lower = LowerName(name.substr(0, 7));
  return lower.rfind("__oda_", 0) == 0 || lower.rfind("sqlite_", 0) == 0;
}

// Makes an SQL string, doubling each quote: O'Brien becomes 'O''Brien'. Texts inside a trigger
// have to be written this way, since SQLite allows no bound parameters there.
std::string Literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += c;
  }
  return out + "'";
}

// A Null column comes back as an empty string. The result is a copy, because SQLite's own pointer
// does not outlive the next step of the statement.
std::string Text(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

bool SameName(std::string_view a, std::string_view b) { return LowerName(a) == LowerName(b); }

// A field of a table made without this engine: its type from SQLite's.
FieldMeta DeclaredField(const std::string& name, std::string decl) {
  // Parts of the declared type are searched in upper case and the first match wins, so the order
  // of the tests matters. VARCHAR(40) gives Text of 40, DATETIME gives Date, and TINYINT gives
  // Long because it contains INT. For tables that have rows in __oda_fields, LoadTable replaces
  // this guess afterwards.
  for (char& c : decl) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  FieldMeta f;
  f.name = name;
  // CreateTriggers covers these tables too; without this flag it would start refusing empty texts
  // in them.
  f.flags = ODA_FF_ALLOWZEROLENGTH;
  auto has = [&](const char* part) { return decl.find(part) != std::string::npos; };
  if (has("BOOL")) {
    f.type = ODA_BOOLEAN;
  } else if (has("INT")) {
    f.type = ODA_LONG;
  } else if (has("DATE") || has("TIME")) {
    f.type = ODA_DATE;
  } else if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC")) {
    f.type = ODA_DOUBLE;
  } else if (has("BLOB") || decl.empty()) {
    f.type = decl.empty() ? ODA_MEMO : ODA_LONGBINARY;
  } else if (has("CHAR")) {
    f.type = ODA_TEXT;
    // CHAR without a length counts as 255 characters.
    size_t open = decl.find('(');
    f.size =
        open == std::string::npos ? 255 : static_cast<uint32_t>(std::atoi(decl.c_str() + open + 1));
  } else {
    f.type = ODA_MEMO;
  }
  return f;
}

// Gives the declared type for CREATE TABLE and ADD COLUMN. An auto-increment field has to be
// exactly INTEGER PRIMARY KEY, which makes it another name for SQLite's rowid; LoadTable
// recognises it by that. ODATEXT is not one of SQLite's built-in collations, so a connection must
// have it registered to compare these columns.
std::string ColumnType(const OdaFieldDef& f) {
  if (f.attributes & ODA_ATTR_AUTOINCREMENT) return "INTEGER PRIMARY KEY AUTOINCREMENT";
  switch (f.type) {
    case ODA_BOOLEAN:
      return "BOOLEAN";
    case ODA_BYTE:
      return "TINYINT";
    case ODA_INTEGER:
      return "SMALLINT";
    case ODA_LONG:
      return "INTEGER";
    case ODA_CURRENCY:
      return "CURRENCY";
    case ODA_SINGLE:
      return "FLOAT";
    case ODA_DOUBLE:
      return "DOUBLE";
    case ODA_DATE:
      return "DATETIME";
    case ODA_BINARY:
    case ODA_LONGBINARY:
      return "BLOB";
    case ODA_TEXT:
      return "VARCHAR(" + std::to_string(f.size) + ") COLLATE ODATEXT";
    case ODA_MEMO:
      return "LONGTEXT COLLATE ODATEXT";
  }
  // There is no return after this, so the function relies on Fail not coming back.
  Fail(ODA_ERR_INVALID_PARAMETER, "Unknown field type " + std::to_string(f.type) + ".");
}

void CheckName(const char* name, const char* what) {
  // A null name is treated as empty and refused. The limit of 64 counts bytes, so a name with
  // multi-byte UTF-8 characters reaches it with fewer characters. The test for empty comes first
  // because front() needs at least one character.
  std::string_view n = name ? name : "";
  if (n.empty() || n.size() > 64 || n.find_first_of("[]!.`\"") != std::string_view::npos ||
      n.front() == ' ')
    Fail(ODA_ERR_INVALID_PARAMETER,
         std::string("Invalid ") + what + " name '" + std::string(n) + "'.");
}

// The definition as stored: a valid type, a Text size, the flags it keeps.
OdaFieldDef Normalized(const OdaFieldDef& f) {
  CheckName(f.name, "field");
  OdaFieldDef n = f;
  if (f.type < ODA_BOOLEAN || f.type > ODA_MEMO)
    Fail(ODA_ERR_INVALID_PARAMETER, "Unknown field type " + std::to_string(f.type) + ".");
  if (f.type == ODA_TEXT) {
    // A Text field given without a size gets 50 characters; the most it may ask for is 255.
    if (n.size == 0) n.size = 50;
    if (n.size > 255) Fail(ODA_ERR_INVALID_PARAMETER, "A Text field holds at most 255 characters.");
  } else {
    // The type's own number is the index, so the range test above has to come first, and a new
    // type needs its entry here. Only a Binary field may choose a size of its own; for the other
    // types the given size is replaced.
    static const uint32_t sizes[] = {0, 1, 1, 2, 4, 8, 4, 8, 8, 255, 0, 0, 0};
    n.size = f.type == ODA_BINARY && f.size ? f.size : sizes[f.type];
  }
  if ((f.attributes & ODA_ATTR_AUTOINCREMENT) && f.type != ODA_LONG)
    Fail(ODA_ERR_INVALID_PARAMETER, "Only a Long field can be an auto-increment field.");
  n.flags &= ODA_FF_REQUIRED | ODA_FF_ALLOWZEROLENGTH;
  return n;
}

// Joins the pairs a[i], b[i] into one piece of SQL; b must be at least as long as a. With " = "
// and " AND " it makes a comparison such as ID = NEW.CustomerID, and with " = " and ", " the same
// pairs become the SET list of a cascading update.
std::string Condition(const std::vector<std::string>& a, const char* prefixA,
                      const std::vector<std::string>& b, const char* prefixB, const char* op,
                      const char* join) {
  std::string text;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i) text += join;
    text += prefixA + QuoteName(a[i]) + op + prefixB + QuoteName(b[i]);
  }
  return text;
}

// The error code travels in front of the message as four hex digits, so 3000 becomes "[0BB8] ",
// which with its end mark fills the 8 bytes of prefix. The SELECT is left open at its end: callers
// add a WHERE, and the statement is aborted only if that condition yields a row.
std::string Raise(uint16_t code, const std::string& message) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "[%04X] ", code);
  return "SELECT RAISE(ABORT, " + Literal(prefix + message) + ")";
}

}  // namespace

const FieldMeta* TableMeta::FindField(std::string_view n) const {
  for (const FieldMeta& f : fields)
    if (SameName(f.name, n)) return &f;
  return nullptr;
}

const IndexMeta* TableMeta::FindIndex(std::string_view n) const {
  for (const IndexMeta& i : indexes)
    if (SameName(i.name, n)) return &i;
  return nullptr;
}

TableMeta Database::LoadTable(const std::string& name) {
  TableMeta table;
  table.name = name;
  SqliteStatement info = Prepare("PRAGMA table_info(" + QuoteName(name) + ")");
  int keys = 0;
  std::vector<std::pair<int, std::string>> decl;
  while (sqlite3_step(info.get()) == SQLITE_ROW) {
    FieldMeta f;
    f.name = Text(info.get(), 1);
    // SQLite numbers the columns of the primary key from 1 and gives 0 for the others. Whether the
    // key has a single column is known only after the last row, so the mark set here is
    // provisional and settled in the loop below.
    int pk = sqlite3_column_int(info.get(), 5);
    keys += pk > 0;
    if (pk == 1) f.rowid = true;
    decl.emplace_back(pk, Text(info.get(), 2));
    table.fields.push_back(f);
  }
  for (size_t i = 0; i < table.fields.size(); ++i) {
    FieldMeta& f = table.fields[i];
    // A column stands for the rowid only if it is the whole primary key and is declared exactly
    // INTEGER; BIGINT PRIMARY KEY is an ordinary column. The mark is carried over by hand because
    // DeclaredField returns a fresh FieldMeta.
    f.rowid = f.rowid && keys == 1 && LowerName(decl[i].second) == "integer";
    bool rowid = f.rowid;
    f = DeclaredField(f.name, decl[i].second);
    f.rowid = rowid;
  }
  bool meta = false;
  // A database that was never changed through ChangeSchema may lack the private tables, and
  // preparing a query on a missing table is an error, so their presence is tested first.
  SqliteStatement probe = Prepare("SELECT 1 FROM sqlite_master WHERE name = '__oda_fields'");
  meta = sqlite3_step(probe.get()) == SQLITE_ROW;
  if (!meta) return table;
  SqliteStatement fields =
      Prepare("SELECT fld, type, size, attributes, flags FROM __oda_fields WHERE tbl = ?1");
  sqlite3_bind_text(fields.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(fields.get()) == SQLITE_ROW) {
    for (FieldMeta& f : table.fields)
      if (SameName(f.name, Text(fields.get(), 0))) {
        f.type = static_cast<uint16_t>(sqlite3_column_int(fields.get(), 1));
        f.size = static_cast<uint32_t>(sqlite3_column_int64(fields.get(), 2));
        f.attributes = static_cast<uint32_t>(sqlite3_column_int64(fields.get(), 3));
        f.flags = static_cast<uint16_t>(sqlite3_column_int(fields.get(), 4));
      }
  }
  SqliteStatement indexes =
      Prepare("SELECT name, fields, flags FROM __oda_indexes WHERE tbl = ?1 ORDER BY rowid");
  sqlite3_bind_text(indexes.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(indexes.get()) == SQLITE_ROW)
    table.indexes.push_back(IndexMeta{Text(indexes.get(), 0), SplitNames(Text(indexes.get(), 1)),
                                      static_cast<uint16_t>(sqlite3_column_int(indexes.get(), 2))});
  return table;
}

// Loads a table's description at first use and keeps it in tables_ under the lower-case name,
// while the description carries the spelling from sqlite_master. The pointer is good only until
// ChangeSchema empties tables_. A name that is not found is not remembered, so it is looked up
// again next time.
const TableMeta* Database::FindTable(std::string_view name) {
  std::string key = LowerName(name);
  auto found = tables_.find(key);
  if (found != tables_.end()) return &found->second;
  SqliteStatement stmt =
      Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return nullptr;
  std::string exact = Text(stmt.get(), 0);
  return &tables_.emplace(key, LoadTable(exact)).first->second;
}

// For callers that need the table to exist: a missing one ends in an error instead of a null
// pointer.
const TableMeta& Database::Table(std::string_view name) {
  const TableMeta* table = FindTable(name);
  if (!table) Fail(ODA_ERR_NO_SUCH_OBJECT, "The table '" + Utf8ToAnsi(name) + "' does not exist.");
  return *table;
}

std::vector<std::string> Database::TableNames(bool system) {
  std::vector<std::string> names;
  SqliteStatement stmt =
      Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name COLLATE NOCASE");
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    std::string name = Text(stmt.get(), 0);
    if (system || !IsPrivateTable(name)) names.push_back(name);
  }
  return names;
}

std::vector<RelationMeta> Database::Relations() {
  std::vector<RelationMeta> relations;
  // Relations are read from the database at each call rather than cached. Without the private
  // table there are none.
  SqliteStatement probe = Prepare("SELECT 1 FROM sqlite_master WHERE name = '__oda_relations'");
  if (sqlite3_step(probe.get()) != SQLITE_ROW) return relations;
  SqliteStatement stmt = Prepare(
      "SELECT name, tbl, ftbl, fields, ffields, attributes FROM __oda_relations ORDER BY rowid");
  while (sqlite3_step(stmt.get()) == SQLITE_ROW)
    relations.push_back(RelationMeta{Text(stmt.get(), 0), Text(stmt.get(), 1), Text(stmt.get(), 2),
                                     SplitNames(Text(stmt.get(), 3)),
                                     SplitNames(Text(stmt.get(), 4)),
                                     static_cast<uint32_t>(sqlite3_column_int64(stmt.get(), 5))});
  return relations;
}

// Runs one schema change as a unit: the triggers are dropped, the change is made, and all triggers
// are built again from the stored description. An exception from any of these steps undoes them
// together and goes on to the caller, so a change may call Fail after it has already altered
// something.
template <class F>
void Database::ChangeSchema(F&& change) {
  BeginWriting();
  // The private tables are made before the savepoint, so undoing a failed change does not remove
  // them again.
  Exec(std::string(kCreateMeta) + "SAVEPOINT oda_schema");
  try {
    // The triggers name columns, and SQLite refuses to drop a column that a trigger still uses, so
    // they have to go before the change.
    DropTriggers();
    change();
    // CreateTriggers reads the tables through the cache. Left filled, it would build the checks
    // from the description as it was before the change.
    tables_.clear();
    CreateTriggers();
    Exec("RELEASE oda_schema");
  } catch (...) {
    // ROLLBACK TO leaves the savepoint open, so RELEASE has to follow. The result is ignored here,
    // so the exception being handled is the one that reaches the caller.
    sqlite3_exec(db_, "ROLLBACK TO oda_schema; RELEASE oda_schema", nullptr, nullptr, nullptr);
    // The cache may have been filled from the state that was just undone.
    tables_.clear();
    throw;
  }
}

void Database::DropTriggers() {
  // The names are gathered first, so that no trigger is dropped while the query is still walking
  // sqlite_master. The query uses substr because LIKE would take the underscores of the prefix as
  // wildcards.
  std::vector<std::string> names;
  SqliteStatement stmt = Prepare(
      "SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, 6) = '__oda_'");
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) names.push_back(Text(stmt.get(), 0));
  stmt.Reset();
  for (const std::string& name : names) Exec("DROP TRIGGER " + QuoteName(name));
}

// Each table gets one check trigger before inserts and one before updates
// (Null in required fields, zero-length texts, Text sizes, values of the wrong
// type, a missing related record), and, with Date fields, one after each that
// turns text written to them into dates. Each relation adds its cascades or
// its restriction on the primary table.
void Database::CreateTriggers() {
  // CREATE TRIGGER fails on a name already in use, so this has to run after DropTriggers.
  std::vector<RelationMeta> relations = Relations();
  for (const std::string& tableName : TableNames(false)) {
    const TableMeta& t = Table(tableName);
    std::string q = QuoteName(t.name);
    std::vector<std::string> checks, dateFields;
    std::vector<bool> required(t.fields.size());
    // A field is required through its own flag or through a primary or required index that
    // contains it. The index side is collected here by position in t.fields.
    for (const IndexMeta& index : t.indexes)
      if (index.flags & (ODA_IX_PRIMARY | ODA_IX_REQUIRED))
        for (const std::string& name : index.fields)
          for (size_t i = 0; i < t.fields.size(); ++i)
            if (SameName(t.fields[i].name, name)) required[i] = true;
    for (size_t i = 0; i < t.fields.size(); ++i) {
      const FieldMeta& f = t.fields[i];
      std::string col = "NEW." + QuoteName(f.name);
      std::string label = t.name + "." + f.name;
      // The rowid field is left out because SQLite fills in a number when an insert gives it Null.
      if ((required[i] || (f.flags & ODA_FF_REQUIRED)) && !f.rowid)
        checks.push_back(
            Raise(ODA_ERR_REQUIRED, "Field '" + label + "' cannot contain a Null value.") +
            " WHERE " + col + " IS NULL");
      // length() of Null is Null, so a Null passes this check and the one for the size; only the
      // check above refuses it.
      if (IsTextType(f.type) && !(f.flags & ODA_FF_ALLOWZEROLENGTH))
        checks.push_back(
            Raise(ODA_ERR_ZERO_LENGTH, "Field '" + label + "' cannot be a zero-length string.") +
            " WHERE length(" + col + ") = 0");
      if (f.type == ODA_TEXT)
        checks.push_back(Raise(ODA_ERR_TOO_LONG, "The value is too long for field '" + label +
                                                     "' (at most " + std::to_string(f.size) +
                                                     " characters).") +
                         " WHERE length(" + col + ") > " + std::to_string(f.size));
      // SQLite would otherwise store text that does not convert to a number, or a blob, in a
      // numeric column as it is.
      if (IsNumericType(f.type))
        checks.push_back(
            Raise(ODA_ERR_TYPE_MISMATCH, "Data type mismatch in field '" + label + "'.") +
            " WHERE typeof(" + col + ") IN ('text', 'blob')");
      if (f.type == ODA_DATE) {
        checks.push_back(
            Raise(ODA_ERR_TYPE_MISMATCH, "Data type mismatch in field '" + label + "'.") +
            " WHERE oda_isdate(" + col + ") = 0");
        dateFields.push_back(f.name);
      }
    }
    // From here the two lists differ: the relation check is added plainly for inserts, but for
    // updates only with the condition that the foreign key changed.
    std::vector<std::string> updateChecks = checks;
    for (const RelationMeta& r : relations) {
      if (!SameName(r.foreignTable, t.name) || (r.attributes & ODA_REL_DONTENFORCE)) continue;
      std::string notNull, changed;
      for (size_t i = 0; i < r.foreignFields.size(); ++i) {
        // A foreign key with a Null in any part points to no record and is not checked. IS NOT
        // treats Null as a value, so a change from Null to 5 counts, where <> would give Null.
        notNull += (i ? " AND NEW." : "NEW.") + QuoteName(r.foreignFields[i]) + " IS NOT NULL";
        changed += (i ? " OR NEW." : "NEW.") + QuoteName(r.foreignFields[i]) + " IS NOT OLD." +
                   QuoteName(r.foreignFields[i]);
      }
      // For Orders.CustomerID pointing to Customers.ID the condition reads, apart from quoting:
      // NEW.CustomerID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM Customers WHERE ID =
      // NEW.CustomerID).
      std::string check =
          Raise(ODA_ERR_MASTER_MISSING, "A record cannot be added or changed in table '" + t.name +
                                            "' because a related record is required in table '" +
                                            r.table + "'.") +
          " WHERE " + notNull + " AND NOT EXISTS (SELECT 1 FROM " + QuoteName(r.table) + " WHERE " +
          Condition(r.fields, "", r.foreignFields, "NEW.", " = ", " AND ") + ")";
      checks.push_back(check);
      updateChecks.push_back(check + " AND (" + changed + ")");
    }
    auto body = [](const std::vector<std::string>& list) {
      std::string text;
      for (const std::string& s : list) text += s + "; ";
      return text;
    };
    // SQLite accepts no trigger with an empty body, so a table without checks gets none. The
    // update list starts as a copy of the insert list, so it is filled whenever that one is.
    if (!checks.empty()) {
      Exec("CREATE TRIGGER " + QuoteName("__oda_bi_" + t.name) + " BEFORE INSERT ON " + q +
           " BEGIN " + body(checks) + "END");
      Exec("CREATE TRIGGER " + QuoteName("__oda_bu_" + t.name) + " BEFORE UPDATE ON " + q +
           " BEGIN " + body(updateChecks) + "END");
    }
    // A BEFORE trigger in SQLite cannot alter NEW, so the conversion is a second update of the
    // stored row. The WHEN condition limits it to rows where a date arrived as text, and so keeps
    // the trigger's own update from starting another once the values are numbers. The SET list
    // covers all Date fields of the table, also those that were not text.
    if (!dateFields.empty()) {
      std::string when, set;
      for (size_t i = 0; i < dateFields.size(); ++i) {
        std::string c = QuoteName(dateFields[i]);
        when += (i ? " OR typeof(NEW." : "typeof(NEW.") + c + ") = 'text'";
        set += (i ? ", " : "") + c + " = oda_cvdate(" + c + ")";
      }
      std::string action =
          " WHEN " + when + " BEGIN UPDATE " + q + " SET " + set + " WHERE rowid = NEW.rowid; END";
      Exec("CREATE TRIGGER " + QuoteName("__oda_ai_" + t.name) + " AFTER INSERT ON " + q + action);
      Exec("CREATE TRIGGER " + QuoteName("__oda_au_" + t.name) + " AFTER UPDATE ON " + q + action);
    }
  }
  for (const RelationMeta& r : relations) {
    if (r.attributes & ODA_REL_DONTENFORCE) continue;
    // In the triggers of a relation, children selects the foreign records by the old key, because
    // those records still carry it when the primary record is changed or deleted.
    std::string p = QuoteName(r.table), f = QuoteName(r.foreignTable);
    std::string children = Condition(r.foreignFields, "", r.fields, "OLD.", " = ", " AND ");
    std::string keyChanged = Condition(r.fields, "NEW.", r.fields, "OLD.", " IS NOT ", " OR ");
    std::string ofKeys;
    // UPDATE OF fires when a key field is merely named in the SET list; keyChanged then leaves out
    // updates that write the same value again.
    for (const std::string& k : r.fields) ofKeys += (ofKeys.empty() ? "" : ", ") + QuoteName(k);
    std::string restrict =
        Raise(ODA_ERR_DETAIL_EXISTS, "The record cannot be deleted or changed because table '" +
                                         r.foreignTable + "' includes related records.") +
        " WHERE EXISTS (SELECT 1 FROM " + f + " WHERE " + children + ")";
    // The cascade deletes the foreign records after the primary one is gone, and their own delete
    // triggers carry it further down. Without the cascade, the check runs before the delete and
    // stops it while foreign records exist.
    if (r.attributes & ODA_REL_DELETECASCADE)
      Exec("CREATE TRIGGER " + QuoteName("__oda_rd_" + r.name) + " AFTER DELETE ON " + p +
           " BEGIN DELETE FROM " + f + " WHERE " + children + "; END");
    else
      Exec("CREATE TRIGGER " + QuoteName("__oda_rd_" + r.name) + " BEFORE DELETE ON " + p +
           " BEGIN " + restrict + "; END");
    // The cascade has to run after the update: the foreign table's own check looks for a primary
    // record with the new key, which exists only then.
    if (r.attributes & ODA_REL_UPDATECASCADE)
      Exec("CREATE TRIGGER " + QuoteName("__oda_ru_" + r.name) + " AFTER UPDATE OF " + ofKeys +
           " ON " + p + " WHEN " + keyChanged + " BEGIN UPDATE " + f + " SET " +
           Condition(r.foreignFields, "", r.fields, "NEW.", " = ", ", ") + " WHERE " + children +
           "; END");
    else
      Exec("CREATE TRIGGER " + QuoteName("__oda_ru_" + r.name) + " BEFORE UPDATE OF " + ofKeys +
           " ON " + p + " WHEN " + keyChanged + " BEGIN " + restrict + "; END");
  }
}

// Everything that can be judged from the definitions is checked before ChangeSchema, so a wrong
// definition fails without touching the database.
void Database::CreateTable(const std::string& name, const std::vector<OdaFieldDef>& defs) {
  CheckName(name.c_str(), "table");
  if (IsPrivateTable(name)) Fail(ODA_ERR_INVALID_PARAMETER, "Invalid table name '" + name + "'.");
  if (FindTable(name))
    Fail(ODA_ERR_ALREADY_EXISTS, "The table '" + Utf8ToAnsi(name) + "' already exists.");
  if (defs.empty()) Fail(ODA_ERR_INVALID_PARAMETER, "A table needs at least one field.");
  std::vector<OdaFieldDef> fields;
  int autoFields = 0;
  for (const OdaFieldDef& def : defs) {
    fields.push_back(Normalized(def));
    autoFields += (def.attributes & ODA_ATTR_AUTOINCREMENT) != 0;
    // The new field is already the last element, so the loop stops one short of it and compares
    // only with the fields before it.
    for (size_t i = 0; i + 1 < fields.size(); ++i)
      if (SameName(fields[i].name, def.name))
        Fail(ODA_ERR_ALREADY_EXISTS, "The field '" + Utf8ToAnsi(def.name) + "' is defined twice.");
  }
  // Each auto-increment field is declared as the primary key, and SQLite allows one per table.
  if (autoFields > 1)
    Fail(ODA_ERR_INVALID_PARAMETER, "A table has at most one auto-increment field.");
  ChangeSchema([&] {
    std::string sql = "CREATE TABLE " + QuoteName(name) + " (";
    for (size_t i = 0; i < fields.size(); ++i)
      sql += (i ? ", " : "") + QuoteName(fields[i].name) + " " + ColumnType(fields[i]);
    Exec(sql + ")");
    // These rows keep what the declared SQL type cannot carry, such as attributes and flags.
    // CreateTriggers, which runs after this, reads them through LoadTable.
    for (const OdaFieldDef& f : fields)
      Exec("INSERT INTO __oda_fields VALUES (" + Literal(name) + ", " + Literal(f.name) + ", " +
           std::to_string(f.type) + ", " + std::to_string(f.size) + ", " +
           std::to_string(f.attributes) + ", " + std::to_string(f.flags) + ")");
  });
}

void Database::AddField(const std::string& tableName, const OdaFieldDef& def) {
  OdaFieldDef f = Normalized(def);
  const TableMeta& t = Table(tableName);
  if (t.FindField(f.name))
    Fail(ODA_ERR_ALREADY_EXISTS, "The field '" + Utf8ToAnsi(f.name) + "' already exists.");
  // SQLite cannot add a PRIMARY KEY column to an existing table, and that is how such a field is
  // declared.
  if (f.attributes & ODA_ATTR_AUTOINCREMENT)
    Fail(ODA_ERR_NOT_SUPPORTED, "An auto-increment field can only be made with its table.");
  // t belongs to tables_, which ChangeSchema empties, so the change works with a copy of the name,
  // and t must not be used after the call.
  std::string table = t.name;
  ChangeSchema([&] {
    // Existing records hold Null in the new field, also when it is required; the check meets them
    // at their next update.
    Exec("ALTER TABLE " + QuoteName(table) + " ADD COLUMN " + QuoteName(f.name) + " " +
         ColumnType(f));
    Exec("INSERT INTO __oda_fields VALUES (" + Literal(table) + ", " + Literal(f.name) + ", " +
         std::to_string(f.type) + ", " + std::to_string(f.size) + ", " +
         std::to_string(f.attributes) + ", " + std::to_string(f.flags) + ")");
  });
}

void Database::DeleteField(const std::string& tableName, const std::string& fieldName) {
  const TableMeta& t = Table(tableName);
  const FieldMeta* f = t.FindField(fieldName);
  if (!f) Fail(ODA_ERR_NO_SUCH_OBJECT, "The field '" + Utf8ToAnsi(fieldName) + "' does not exist.");
  // The stored description is searched rather than SQLite's indexes, since an index on the rowid
  // field exists only there.
  for (const IndexMeta& index : t.indexes)
    for (const std::string& name : index.fields)
      if (SameName(name, f->name))
        Fail(ODA_ERR_INVALID_PARAMETER, "The field '" + Utf8ToAnsi(f->name) +
                                            "' is part of the index '" + Utf8ToAnsi(index.name) +
                                            "'.");
  // A field can be used on either side of a relation, so both lists are searched. Relations that
  // are not enforced count as well.
  for (const RelationMeta& r : Relations()) {
    bool uses = false;
    for (const std::string& name : r.fields)
      uses |= SameName(r.table, t.name) && SameName(name, f->name);
    for (const std::string& name : r.foreignFields)
      uses |= SameName(r.foreignTable, t.name) && SameName(name, f->name);
    if (uses)
      Fail(ODA_ERR_INVALID_PARAMETER, "The field '" + Utf8ToAnsi(f->name) +
                                          "' is part of the relation '" + Utf8ToAnsi(r.name) +
                                          "'.");
  }
  if (f->rowid) Fail(ODA_ERR_NOT_SUPPORTED, "The key field of a table cannot be deleted.");
  std::string table = t.name, field = f->name;
  ChangeSchema([&] {
    Exec("ALTER TABLE " + QuoteName(table) + " DROP COLUMN " + QuoteName(field));
    Exec("DELETE FROM __oda_fields WHERE tbl = " + Literal(table) + " AND fld = " + Literal(field));
  });
}

void Database::RenameField(const std::string& tableName, const std::string& fieldName,
                           const std::string& newName) {
  CheckName(newName.c_str(), "field");
  const TableMeta& t = Table(tableName);
  const FieldMeta* f = t.FindField(fieldName);
  if (!f) Fail(ODA_ERR_NO_SUCH_OBJECT, "The field '" + Utf8ToAnsi(fieldName) + "' does not exist.");
  // A new name that differs only in case is let through; otherwise the field would be found as its
  // own duplicate.
  if (!SameName(fieldName, newName) && t.FindField(newName))
    Fail(ODA_ERR_ALREADY_EXISTS, "The field '" + Utf8ToAnsi(newName) + "' already exists.");
  std::string table = t.name, field = f->name;
  std::vector<IndexMeta> indexes = t.indexes;
  ChangeSchema([&] {
    Exec("ALTER TABLE " + QuoteName(table) + " RENAME COLUMN " + QuoteName(field) + " TO " +
         QuoteName(newName));
    Exec("UPDATE __oda_fields SET fld = " + Literal(newName) + " WHERE tbl = " + Literal(table) +
         " AND fld = " + Literal(field));
    // Replaces the field in one list of names and tells whether anything changed, so only the
    // affected rows are written back. The lists are stored as joined text, so they have to be
    // changed as a whole.
    auto rename = [&](std::vector<std::string>& names) {
      bool changed = false;
      for (std::string& name : names)
        if (SameName(name, field)) {
          name = newName;
          changed = true;
        }
      return changed;
    };
    for (IndexMeta& index : indexes)
      if (rename(index.fields))
        Exec("UPDATE __oda_indexes SET fields = " + Literal(JoinNames(index.fields)) +
             " WHERE tbl = " + Literal(table) + " AND name = " + Literal(index.name));
    for (RelationMeta& r : Relations()) {
      bool changed = SameName(r.table, table) && rename(r.fields);
      // With |= the right side is evaluated even if the first list changed. A relation of a table
      // to itself may name the field on both sides, and || would skip the second.
      changed |= SameName(r.foreignTable, table) && rename(r.foreignFields);
      if (changed)
        Exec("UPDATE __oda_relations SET fields = " + Literal(JoinNames(r.fields)) +
             ", ffields = " + Literal(JoinNames(r.foreignFields)) +
             " WHERE name = " + Literal(r.name));
    }
  });
}

void Database::CreateIndex(const std::string& tableName, const OdaIndexDef& def) {
  CheckName(def.name, "index");
  const TableMeta& t = Table(tableName);
  if (t.FindIndex(def.name))
    Fail(ODA_ERR_ALREADY_EXISTS, "The index '" + Utf8ToAnsi(def.name) + "' already exists.");
  std::vector<std::string> fields = SplitNames(def.fields ? def.fields : "");
  if (fields.empty()) Fail(ODA_ERR_INVALID_PARAMETER, "An index needs at least one field.");
  // Stays true only for an index on the rowid field alone. Such an index is recorded in
  // __oda_indexes but gets no SQLite index, because the rowid is already unique and ordered.
  bool onRowid = fields.size() == 1;
  for (std::string& name : fields) {
    const FieldMeta* f = t.FindField(name);
    if (!f) Fail(ODA_ERR_NO_SUCH_OBJECT, "The field '" + Utf8ToAnsi(name) + "' does not exist.");
    // The spelling of the table is taken over, so the stored list does not depend on how the
    // caller wrote the name.
    name = f->name;
    onRowid = onRowid && f->rowid;
  }
  uint16_t flags = def.flags & (ODA_IX_PRIMARY | ODA_IX_UNIQUE | ODA_IX_REQUIRED |
                                ODA_IX_IGNORENULLS | ODA_IX_DESCENDING);
  if (flags & ODA_IX_PRIMARY) {
    // A primary index implies unique and required, whatever the caller passed, and a table may
    // have only one.
    flags |= ODA_IX_UNIQUE | ODA_IX_REQUIRED;
    for (const IndexMeta& index : t.indexes)
      if (index.flags & ODA_IX_PRIMARY)
        Fail(ODA_ERR_ALREADY_EXISTS, "The table already has a primary index.");
  }
  std::string table = t.name, name = def.name;
  ChangeSchema([&] {
    // The triggers see only later writes, so Nulls that are already stored are looked for here.
    // For fields A and B the condition is A IS NULL OR B IS NULL, and one such record is enough to
    // refuse the index.
    if (flags & ODA_IX_REQUIRED) {
      std::string nulls;
      for (const std::string& f : fields)
        nulls += (nulls.empty() ? "" : " OR ") + QuoteName(f) + " IS NULL";
      SqliteStatement probe = Prepare("SELECT 1 FROM " + QuoteName(table) + " WHERE " + nulls);
      if (sqlite3_step(probe.get()) == SQLITE_ROW)
        Fail(ODA_ERR_REQUIRED,
             "The index '" + Utf8ToAnsi(name) + "' needs values where the table has none.");
    }
    if (!onRowid) {
      std::string columns;
      for (const std::string& f : fields)
        columns += (columns.empty() ? "" : ", ") + QuoteName(f) +
                   ((flags & ODA_IX_DESCENDING) ? " DESC" : "");
      // Descending applies to each field of the index. For a unique index, SQLite itself refuses
      // the statement if the table already holds duplicates.
      Exec(std::string("CREATE ") + ((flags & ODA_IX_UNIQUE) ? "UNIQUE " : "") + "INDEX " +
           QuoteName("__oda_ix_" + table + "_" + name) + " ON " + QuoteName(table) + " (" +
           columns + ")");
    }
    Exec("INSERT INTO __oda_indexes VALUES (" + Literal(table) + ", " + Literal(name) + ", " +
         Literal(JoinNames(fields)) + ", " + std::to_string(flags) + ")");
  });
}

void Database::DeleteIndex(const std::string& tableName, const std::string& indexName) {
  const TableMeta& t = Table(tableName);
  const IndexMeta* index = t.FindIndex(indexName);
  if (!index)
    Fail(ODA_ERR_NO_SUCH_OBJECT, "The index '" + Utf8ToAnsi(indexName) + "' does not exist.");
  std::string table = t.name, name = index->name;
  ChangeSchema([&] {
    // IF EXISTS is needed for an index on the rowid field, which has only its row in
    // __oda_indexes.
    Exec("DROP INDEX IF EXISTS " + QuoteName("__oda_ix_" + table + "_" + name));
    Exec("DELETE FROM __oda_indexes WHERE tbl = " + Literal(table) +
         " AND name = " + Literal(name));
  });
}

void Database::CreateRelation(const OdaRelationDef& def) {
  CheckName(def.name, "relation");
  for (const RelationMeta& r : Relations())
    if (SameName(r.name, def.name))
      Fail(ODA_ERR_ALREADY_EXISTS, "The relation '" + Utf8ToAnsi(def.name) + "' already exists.");
  const TableMeta& primary = Table(def.table ? def.table : "");
  std::string primaryName = primary.name;
  const TableMeta& foreign = Table(def.foreignTable ? def.foreignTable : "");
  std::string foreignName = foreign.name;
  const TableMeta& p = Table(primaryName);
  std::vector<std::string> fields = SplitNames(def.fields ? def.fields : "");
  std::vector<std::string> foreignFields = SplitNames(def.foreignFields ? def.foreignFields : "");
  // The two lists are paired by position, the first field with the first foreign field, so they
  // need the same length.
  if (fields.empty() || fields.size() != foreignFields.size())
    Fail(ODA_ERR_INVALID_PARAMETER, "A relation needs pairs of fields.");
  for (std::string& name : fields) {
    const FieldMeta* f = p.FindField(name);
    if (!f) Fail(ODA_ERR_NO_SUCH_OBJECT, "The field '" + Utf8ToAnsi(name) + "' does not exist.");
    name = f->name;
  }
  for (std::string& name : foreignFields) {
    const FieldMeta* f = foreign.FindField(name);
    if (!f) Fail(ODA_ERR_NO_SUCH_OBJECT, "The field '" + Utf8ToAnsi(name) + "' does not exist.");
    name = f->name;
  }
  // The primary fields must identify one record.
  bool unique = fields.size() == 1 && p.FindField(fields[0])->rowid;
  // The order of the fields may differ, but their number may not: a unique index on (A, B) serves
  // a relation on B and A, yet says nothing about A alone.
  for (const IndexMeta& index : p.indexes) {
    if (!(index.flags & (ODA_IX_UNIQUE | ODA_IX_PRIMARY)) || index.fields.size() != fields.size())
      continue;
    bool all = true;
    for (const std::string& name : fields)
      all = all && std::any_of(index.fields.begin(), index.fields.end(),
                               [&](const std::string& n) { return SameName(n, name); });
    unique = unique || all;
  }
  if (!unique)
    Fail(ODA_ERR_INVALID_PARAMETER, "No unique index is found for the fields of table '" +
                                        Utf8ToAnsi(primaryName) + "' in the relation.");
  uint32_t attributes = def.attributes;
  std::string name = def.name;
  ChangeSchema([&] {
    // Records already in the foreign table are held to the rule that CreateTriggers applies to
    // later writes: a key with a Null part is skipped, and any other must have its primary record.
    // A relation that is not enforced is recorded without this search.
    if (!(attributes & ODA_REL_DONTENFORCE)) {
      std::string notNull;
      for (const std::string& f : foreignFields)
        notNull += (notNull.empty() ? "" : " AND ") + QuoteName(f) + " IS NOT NULL";
      SqliteStatement probe =
          Prepare("SELECT 1 FROM " + QuoteName(foreignName) + " AS c WHERE " + notNull +
                  " AND NOT EXISTS (SELECT 1 FROM " + QuoteName(primaryName) + " WHERE " +
                  Condition(fields, "", foreignFields, "c.", " = ", " AND ") + ")");
      if (sqlite3_step(probe.get()) == SQLITE_ROW)
        Fail(ODA_ERR_MASTER_MISSING, "Records of table '" + Utf8ToAnsi(foreignName) +
                                         "' have no related record in table '" +
                                         Utf8ToAnsi(primaryName) + "'.");
    }
    // Once this row is stored, the CreateTriggers call at the end of ChangeSchema finds the
    // relation and builds its triggers.
    Exec("INSERT INTO __oda_relations VALUES (" + Literal(name) + ", " + Literal(primaryName) +
         ", " + Literal(foreignName) + ", " + Literal(JoinNames(fields)) + ", " +
         Literal(JoinNames(foreignFields)) + ", " + std::to_string(attributes) + ")");
  });
}

}  // namespace oda
