// The DAO objects of the library and how they map onto the engine library:
// every member runs engine entries on the handle of one open database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DaoObject.h"

namespace dao {

// One open engine database, shared by every object made on it. An owned
// handle (a database this library created) closes with the last of them; a
// borrowed one (a connection's) is never closed here, and once its owner says
// it closes, every call on it is refused.
struct Connection {
  hOdaDb db = nullptr;
  bool owned = false;
  bool open = true;
  ~Connection();
  hOdaDb Handle() const;
};
using ConnectionPtr = std::shared_ptr<Connection>;

class Field;
class Index;

// A table definition: one the database has (exists), or a new one whose
// appended fields and indexes wait for its own Append.
struct TableState {
  ConnectionPtr conn;
  std::string name;
  bool exists = false;
  std::vector<Ref<Field>> newFields;
  std::vector<Ref<Index>> newIndexes;
};
using TableStatePtr = std::shared_ptr<TableState>;

class Field : public DaoObject {
 public:
  Field();
  std::string name, foreignName;
  uint16_t type = ODA_TEXT, flags = 0;
  uint32_t size = 0, attributes = 0;
  // Set while the field is one of an existing table.
  TableStatePtr table;
  OdaFieldDef Def() const;
};

// The fields of a table definition (table set), or a plain list of the
// fields of an index or a relation.
class Fields : public DaoObject {
 public:
  explicit Fields(TableStatePtr table);
  TableStatePtr table;
  std::vector<Ref<Field>> list;
  // The names, in order.
  std::vector<std::string> Names() const;
};

class Index : public DaoObject {
 public:
  Index();
  std::string name;
  uint16_t flags = 0;
  Ref<Fields> fields;
  bool exists = false;  // one of an existing table: read-only here
};

class Indexes : public DaoObject {
 public:
  explicit Indexes(TableStatePtr table);
  TableStatePtr table;
};

class TableDef : public DaoObject {
 public:
  explicit TableDef(TableStatePtr state);
  TableStatePtr state;
  Ref<Fields> fields;
  Ref<Indexes> indexes;
  // Creates the table with its appended fields, then its indexes.
  void Create();
};

class TableDefs : public DaoObject {
 public:
  explicit TableDefs(ConnectionPtr conn);
  ConnectionPtr conn;
};

class Relation : public DaoObject {
 public:
  Relation();
  std::string name, table, foreignTable;
  uint32_t attributes = 0;
  Ref<Fields> fields;
};

class Relations : public DaoObject {
 public:
  explicit Relations(ConnectionPtr conn);
  ConnectionPtr conn;
};

// A table-type recordset: the engine's cursor over the whole table, with the
// current record kept here (EOF is one past the last).
class Recordset : public DaoObject {
 public:
  Recordset(ConnectionPtr conn, hOdaCur cursor);
  ~Recordset() override;
  ConnectionPtr conn;
  hOdaCur cursor;
  uint32_t position = 0;
  bool inserting = false;
  hOdaCur Cursor() const;
  uint32_t RecordCount() const;
  uint16_t FieldOf(const VARIANT& item) const;
};

class Database : public DaoObject {
 public:
  explicit Database(ConnectionPtr conn);
  ConnectionPtr conn;
  void* Find(REFIID iid) override;

 private:
  DaoInterface control_;
};

class Workspace : public DaoObject {
 public:
  Workspace();
};

class Workspaces : public DaoObject {
 public:
  Workspaces();
};

class DBEngine : public DaoObject {
 public:
  DBEngine();
  void* Find(REFIID iid) override;
};

// A new table definition of the database.
Ref<TableDef> NewTableDef(const ConnectionPtr& conn, const std::string& name);

// The engine lists, every value as text, and the cursor closed; the names are
// field 0 of each record.
std::vector<std::vector<std::string>> ListRows(hOdaCur cursor);
std::vector<std::string> ListNames(hOdaCur cursor);
uint32_t CountOf(hOdaCur cursor);

}  // namespace dao
