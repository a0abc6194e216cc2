// Table definitions, fields, indexes and relations: kept here while new, and
// handed to the engine's schema entries when appended.
#include <algorithm>
#include <cstdlib>

#include "Bde.h"
#include "DaoModel.h"

namespace dao {

namespace {

using Self = DaoInterface*;

bool SameName(const std::string& a, const std::string& b) {
  return _stricmp(a.c_str(), b.c_str()) == 0;
}

// The position of Item (a number) or its name among Names.
size_t Locate(const std::vector<std::string>& names, const VARIANT& item) {
  // A text is always taken as a name, even "0"; the first match wins, whatever its case.
  if (item.vt == VT_BSTR) {
    std::string name = Ansi(item.bstrVal);
    for (size_t i = 0; i < names.size(); ++i)
      if (SameName(names[i], name)) return i;
    Fail(DaoResultOf(ODA_ERR_NO_SUCH_OBJECT));
  }
  // A missing item becomes -1 and fails like any position out of range: with three names, 0 to 2
  // pass and 3 does not.
  long index = LongOf(item, -1);
  if (index < 0 || static_cast<size_t>(index) >= names.size())
    Fail(DaoResultOf(ODA_ERR_NO_SUCH_OBJECT));
  return static_cast<size_t>(index);
}

// The engine's lists give flags as Boolean texts.
bool IsTrue(const std::string& text) { return text == "True" || text == "1" || text == "-1"; }

// Empty parts are dropped: "A;;B" gives A and B, and an empty list gives no names. The loop ends
// because start moves past the end after the last part.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The rows of one of the engine's schema lists of a table.
using OpenList = OdaResult (*)(hOdaDb, const char*, hOdaCur*);
std::vector<std::vector<std::string>> EngineRows(const TableState& t, OpenList open) {
  hOdaCur cursor = nullptr;
  // A failed open throws before there is a cursor to close; once open, the cursor belongs to
  // ListRows, which closes it.
  Check(open(t.conn->Handle(), t.name.c_str(), &cursor));
  return ListRows(cursor);
}

// Counts leave through a 16-bit signed result, so larger ones stop at 32767; 40000 would otherwise
// come out negative.
short Count16(size_t n) { return static_cast<short>(std::min<size_t>(n, 32767)); }

// ---- Field

struct FieldTable {
  // The layout is the binary contract with callers, who call by slot number. The base fills slots
  // 0 to 6 and the Unserved arrays pad the gaps, so two of them put GetType at 9. A member added
  // or removed has to be balanced in the padding next to it.
  DispatchTable base;
  Unserved slots7_8[2];
  Slot<short*> GetType;
  Slot<short> SetType;
  Slot<BSTR*> GetName;
  Slot<BSTR> SetName;
  Slot<long*> GetSize;
  Slot<long> SetSize;
  Unserved slots15_19[5];
  Slot<long> SetAttributes;
  Unserved slots21_33[13];
  Slot<VARIANT_BOOL> SetAllowZeroLength;
  Unserved slots35_36[2];
  Slot<BSTR> SetForeignName;
};
// These checks stop the build when the padding before a member has the wrong length.
DAO_SLOT(FieldTable, GetType, 9);
DAO_SLOT(FieldTable, SetName, 12);
DAO_SLOT(FieldTable, SetSize, 14);
DAO_SLOT(FieldTable, SetAttributes, 20);
DAO_SLOT(FieldTable, SetAllowZeroLength, 34);
DAO_SLOT(FieldTable, SetForeignName, 37);

// Only a field of an existing table can be renamed; its other settings are
// fixed once the engine has it.
void Unbound(const Field& f) {
  // The table is set when a field is read from an existing table, added to one, or carried along
  // by TableDef::Create.
  if (f.table) Fail(DaoResultOf(ODA_ERR_NOT_SUPPORTED));
}

// The entries go by position, so they must keep the order of FieldTable; the empty ones here are
// padding that answers E_NOTIMPL. The address of this table also marks the object's type:
// DaoObject::Of accepts an object as a Field only if its interface points here.
const FieldTable kFieldTable = {
    kDispatch,
    {},
    [](Self s, short* type) { return Guard<Field>(s, [&](Field& f) { Out(type) = f.type; }); },
    [](Self s, short type) {
      return Guard<Field>(s, [&](Field& f) {
        Unbound(f);
        f.type = static_cast<uint16_t>(type);
      });
    },
    [](Self s, BSTR* name) {
      return Guard<Field>(s, [&](Field& f) { Out(name) = OleString(f.name); });
    },
    [](Self s, BSTR name) {
      return Guard<Field>(s, [&](Field& f) {
        std::string newName = Ansi(name);
        // The engine renames first. If it refuses, Check throws and the field keeps its old name,
        // which still matches the table.
        if (f.table)
          Check(Bde::OdaRenameField(f.table->conn->Handle(), f.table->name.c_str(), f.name.c_str(),
                                    newName.c_str()));
        f.name = newName;
      });
    },
    [](Self s, long* size) {
      return Guard<Field>(s, [&](Field& f) { Out(size) = static_cast<long>(f.size); });
    },
    [](Self s, long size) {
      return Guard<Field>(s, [&](Field& f) {
        Unbound(f);
        f.size = static_cast<uint32_t>(size);
      });
    },
    {},
    [](Self s, long attributes) {
      return Guard<Field>(s, [&](Field& f) {
        Unbound(f);
        f.attributes = static_cast<uint32_t>(attributes);
      });
    },
    {},
    [](Self s, VARIANT_BOOL allow) {
      return Guard<Field>(s, [&](Field& f) {
        Unbound(f);
        // Only the one bit changes, so a field that is also required stays so.
        f.flags = static_cast<uint16_t>(allow ? f.flags | ODA_FF_ALLOWZEROLENGTH
                                              : f.flags & ~ODA_FF_ALLOWZEROLENGTH);
      });
    },
    {},
    [](Self s, BSTR name) {
      // Only the Append of Relations reads this name. It is not part of Def, so it needs no check
      // against an existing table.
      return Guard<Field>(s, [&](Field& f) { f.foreignName = Ansi(name); });
    },
};

// A new field of CreateField (name, type, size).
Ref<Field> NewField(const VARIANT& name, const VARIANT& type, const VARIANT& size) {
  // The Ref takes over the reference the object is born with, so a failing conversion below frees
  // the field again.
  Ref<Field> field(new Field);
  field->name = TextOf(name);
  field->type = static_cast<uint16_t>(LongOf(type, ODA_TEXT));
  // The type must be set first, as the default size depends on it: a name alone gives a text field
  // of size 50, while another type without a size gets 0. A size that is passed is used as it is,
  // 0 included.
  field->size = static_cast<uint32_t>(LongOf(size, field->type == ODA_TEXT ? 50 : 0));
  return field;
}

// ---- Fields and the other collections: Count 7, Append 10, Delete 11, Item 12

struct CollectionTable {
  // One layout serves Fields, Indexes, TableDefs and Relations; Count at 7 and two unserved slots
  // put Append at 10.
  DispatchTable base;
  Slot<short*> GetCount;
  Unserved slots8_9[2];
  Slot<IDispatch*> Append;
  Slot<BSTR> Delete;
  Slot<VARIANT, IDispatch**> GetItem;
};
DAO_SLOT(CollectionTable, GetCount, 7);
DAO_SLOT(CollectionTable, Append, 10);
DAO_SLOT(CollectionTable, Delete, 11);
DAO_SLOT(CollectionTable, GetItem, 12);

// The fields a collection keeps itself: a plain list, or those of a table
// definition that the engine does not have yet.
std::vector<Ref<Field>>* LocalFields(Fields& c) {
  // A null result means the table stands in the engine, and the caller must ask there. The pointer
  // leads to the live list, so changes through it are kept.
  if (!c.table) return &c.list;
  return c.table->exists ? nullptr : &c.table->newFields;
}

std::vector<std::string> EngineFieldNames(const TableState& t) {
  hOdaCur cursor = nullptr;
  Check(Bde::OdaOpenFieldList(t.conn->Handle(), t.name.c_str(), &cursor));
  return ListNames(cursor);
}

const CollectionTable kFieldsTable = {
    kDispatch,
    [](Self s, short* count) {
      return Guard<Fields>(s, [&](Fields& c) {
        auto* local = LocalFields(c);
        // The engine is asked anew on each call, so the count follows fields added or deleted
        // through other objects.
        Out(count) = Count16(local ? local->size() : EngineFieldNames(*c.table).size());
      });
    },
    {},
    [](Self s, IDispatch* object) {
      return Guard<Fields>(s, [&](Fields& c) {
        // A COM object begins with the pointer to its table, so the comparison also works on
        // objects of other libraries; those and a null pointer come back as null.
        Field* field = DaoObject::Of<Field>(object, &kFieldTable);
        if (!field) Fail(E_INVALIDARG);
        if (auto* local = LocalFields(c)) {
          // The list shares the caller's object instead of copying it, so settings changed after
          // the append still count when the table is created.
          local->push_back(Ref<Field>::Share(field));
          return;
        }
        OdaFieldDef def = field->Def();
        Check(Bde::OdaAddField(c.table->conn->Handle(), c.table->name.c_str(), &def));
        // Bound only after the engine took the field: a refused one stays new and can be changed
        // and appended again.
        field->table = c.table;
      });
    },
    [](Self s, BSTR name) {
      return Guard<Fields>(s, [&](Fields& c) {
        std::string text = Ansi(name);
        if (auto* local = LocalFields(c)) {
          auto found = std::find_if(local->begin(), local->end(),
                                    [&](const Ref<Field>& f) { return SameName(f->name, text); });
          if (found == local->end()) Fail(DaoResultOf(ODA_ERR_NO_SUCH_OBJECT));
          // This drops the list's reference only; a caller still holding the field keeps a usable
          // object.
          local->erase(found);
          return;
        }
        Check(Bde::OdaDeleteField(c.table->conn->Handle(), c.table->name.c_str(), text.c_str()));
      });
    },
    [](Self s, VARIANT item, IDispatch** result) {
      return Guard<Fields>(s, [&](Fields& c) {
        // Cleared first, so the caller finds null and not a stale pointer when the lookup fails.
        Out(result) = nullptr;
        if (auto* local = LocalFields(c)) {
          std::vector<std::string> names;
          for (const auto& f : *local) names.push_back(f->name);
          // The copy adds a reference, which Detach passes to the caller while the list keeps its
          // own. The caller gets the waiting field itself, so its changes reach the new table.
          Ref<Field> field = (*local)[Locate(names, item)];
          *result = field.Detach();
          return;
        }
        // Name, Type, Size, Attributes, Required, AllowZeroLength.
        auto rows = EngineRows(*c.table, &Bde::OdaOpenFieldList);
        std::vector<std::string> names;
        // A row with too few columns makes at() throw, which Guard turns into E_FAIL.
        for (const auto& row : rows) names.push_back(row.at(0));
        const auto& row = rows[Locate(names, item)];
        // Each request builds a new object from the engine's row, so two requests for one field
        // give two objects.
        Ref<Field> field(new Field);
        field->name = row.at(0);
        field->type = static_cast<uint16_t>(std::atoi(row.at(1).c_str()));
        field->size = static_cast<uint32_t>(std::atol(row.at(2).c_str()));
        field->attributes = static_cast<uint32_t>(std::atol(row.at(3).c_str()));
        // Two Boolean columns become one flag word: "True" and "False" give ODA_FF_REQUIRED alone.
        field->flags = static_cast<uint16_t>((IsTrue(row.at(4)) ? ODA_FF_REQUIRED : 0) |
                                             (IsTrue(row.at(5)) ? ODA_FF_ALLOWZEROLENGTH : 0));
        // Binding the field makes its type, size and attributes read-only and sends a rename to
        // the engine.
        field->table = c.table;
        *result = field.Detach();
      });
    },
};

// ---- Index: Name 8/9, Unique 12, Required 16, IgnoreNulls 18, Primary 20,
// Fields 22, CreateField 24

struct IndexTable {
  // One unserved slot after the base puts GetName at 8; the single gaps further down matter as
  // much as the arrays.
  DispatchTable base;
  Unserved slot7;
  Slot<BSTR*> GetName;
  Slot<BSTR> SetName;
  Unserved slots10_11[2];
  Slot<VARIANT_BOOL> SetUnique;
  Unserved slots13_15[3];
  Slot<VARIANT_BOOL> SetRequired;
  Unserved slot17;
  Slot<VARIANT_BOOL> SetIgnoreNulls;
  Unserved slot19;
  Slot<VARIANT_BOOL> SetPrimary;
  Unserved slot21;
  Slot<IDispatch**> GetFields;
  Unserved slot23;
  Slot<VARIANT, VARIANT, VARIANT, IDispatch**> CreateField;
};
DAO_SLOT(IndexTable, GetName, 8);
DAO_SLOT(IndexTable, SetUnique, 12);
DAO_SLOT(IndexTable, SetRequired, 16);
DAO_SLOT(IndexTable, SetIgnoreNulls, 18);
DAO_SLOT(IndexTable, SetPrimary, 20);
DAO_SLOT(IndexTable, GetFields, 22);
DAO_SLOT(IndexTable, CreateField, 24);

// Shared by the four flag properties. Each owns one bit, so setting Primary leaves Unique as it
// was; an index the engine already has is refused.
HRESULT SetIndexFlag(Self s, uint16_t flag, VARIANT_BOOL on) {
  return Guard<Index>(s, [&](Index& x) {
    if (x.exists) Fail(DaoResultOf(ODA_ERR_NOT_SUPPORTED));
    x.flags = static_cast<uint16_t>(on ? x.flags | flag : x.flags & ~flag);
  });
}

// Serves the tables of Index, Relation and TableDef alike. The slot does not tell which class it
// was called on, so the casts find out; at most one succeeds, and any other object ends in
// E_UNEXPECTED.
HRESULT GetFieldsOf(Self s, IDispatch** result) {
  return Guard<DaoObject>(s, [&](DaoObject&) {
    DaoObject* owner = s->self;
    Fields* fields = nullptr;
    if (auto* index = dynamic_cast<Index*>(owner)) fields = index->fields.get();
    if (auto* relation = dynamic_cast<Relation*>(owner)) fields = relation->fields.get();
    if (auto* table = dynamic_cast<TableDef*>(owner)) fields = table->fields.get();
    if (!fields) Fail(E_UNEXPECTED);
    // The owner keeps its Ref, so the caller needs a reference of its own.
    fields->AddRef();
    Out(result) = fields->Dispatch();
  });
}

// Makes a field that belongs to nothing until it is appended, so the object it was called on plays
// no part. Without that object there is no Guard to use, and the function catches for itself: no
// exception may cross into the caller.
HRESULT CreateFieldOf(VARIANT name, VARIANT type, VARIANT size, IDispatch** result) {
  try {
    Out(result) = NewField(name, type, size).Detach();
    return S_OK;
  } catch (const DaoFailure& failure) {
    return failure.result;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

const IndexTable kIndexTable = {
    kDispatch,
    {},
    [](Self s, BSTR* name) {
      return Guard<Index>(s, [&](Index& x) { Out(name) = OleString(x.name); });
    },
    [](Self s, BSTR name) {
      return Guard<Index>(s, [&](Index& x) {
        // Unlike a field, an index the engine already has cannot be renamed through its object.
        if (x.exists) Fail(DaoResultOf(ODA_ERR_NOT_SUPPORTED));
        x.name = Ansi(name);
      });
    },
    {},
    [](Self s, VARIANT_BOOL on) { return SetIndexFlag(s, ODA_IX_UNIQUE, on); },
    {},
    [](Self s, VARIANT_BOOL on) { return SetIndexFlag(s, ODA_IX_REQUIRED, on); },
    {},
    [](Self s, VARIANT_BOOL on) { return SetIndexFlag(s, ODA_IX_IGNORENULLS, on); },
    {},
    [](Self s, VARIANT_BOOL on) { return SetIndexFlag(s, ODA_IX_PRIMARY, on); },
    {},
    &GetFieldsOf,
    {},
    [](Self, VARIANT name, VARIANT type, VARIANT size, IDispatch** result) {
      return CreateFieldOf(name, type, size, result);
    },
};

// ---- Indexes

std::vector<std::string> EngineIndexNames(const TableState& t) {
  hOdaCur cursor = nullptr;
  Check(Bde::OdaOpenIndexList(t.conn->Handle(), t.name.c_str(), &cursor));
  return ListNames(cursor);
}

// The result only borrows its texts: it points into the index and into fieldList, so both must
// outlive the engine call and stay unchanged until then. Fields A and B give the list "A;B"; no
// separator goes before the first name.
OdaIndexDef IndexDef(const Index& index, std::string& fieldList) {
  fieldList.clear();
  for (const std::string& name : index.fields->Names())
    fieldList += (fieldList.empty() ? "" : ";") + name;
  return OdaIndexDef{index.name.c_str(), fieldList.c_str(), index.flags};
}

const CollectionTable kIndexesTable = {
    kDispatch,
    [](Self s, short* count) {
      return Guard<Indexes>(s, [&](Indexes& c) {
        // As with fields, a table that does not exist yet counts its waiting indexes, and an
        // existing one asks the engine.
        Out(count) = Count16(c.table->exists ? EngineIndexNames(*c.table).size()
                                             : c.table->newIndexes.size());
      });
    },
    {},
    [](Self s, IDispatch* object) {
      return Guard<Indexes>(s, [&](Indexes& c) {
        Index* index = DaoObject::Of<Index>(object, &kIndexTable);
        if (!index) Fail(E_INVALIDARG);
        if (!c.table->exists) {
          // The index waits here until TableDef::Create has made the table, because the engine can
          // only index a table it has.
          c.table->newIndexes.push_back(Ref<Index>::Share(index));
          return;
        }
        // Declared out here because def points into it during the call below.
        std::string fieldList;
        OdaIndexDef def = IndexDef(*index, fieldList);
        Check(Bde::OdaCreateIndex(c.table->conn->Handle(), c.table->name.c_str(), &def));
        // Set after the engine's success, so a refused index can still be corrected and appended
        // again. From here on its name and flags are fixed.
        index->exists = true;
      });
    },
    [](Self s, BSTR name) {
      return Guard<Indexes>(s, [&](Indexes& c) {
        std::string text = Ansi(name);
        if (!c.table->exists) {
          auto& list = c.table->newIndexes;
          auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Ref<Index>& x) { return SameName(x->name, text); });
          if (found == list.end()) Fail(DaoResultOf(ODA_ERR_NO_SUCH_OBJECT));
          list.erase(found);
          return;
        }
        Check(Bde::OdaDeleteIndex(c.table->conn->Handle(), c.table->name.c_str(), text.c_str()));
      });
    },
    [](Self s, VARIANT item, IDispatch** result) {
      return Guard<Indexes>(s, [&](Indexes& c) {
        Out(result) = nullptr;
        if (!c.table->exists) {
          std::vector<std::string> names;
          for (const auto& x : c.table->newIndexes) names.push_back(x->name);
          // The caller shares the waiting index, so changes made before the table is created still
          // take effect.
          Ref<Index> index = c.table->newIndexes[Locate(names, item)];
          *result = index.Detach();
          return;
        }
        // Name, Fields, Primary, Unique, Required, IgnoreNulls.
        auto rows = EngineRows(*c.table, &Bde::OdaOpenIndexList);
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back(row.at(0));
        const auto& row = rows[Locate(names, item)];
        Ref<Index> index(new Index);
        index->name = row.at(0);
        // The engine gives the fields as one text: "A;B" becomes two fields. Only their names come
        // from the index; type and size keep the defaults of a new Field.
        for (const std::string& name : SplitList(row.at(1))) {
          Ref<Field> field(new Field);
          field->name = name;
          index->fields->list.push_back(std::move(field));
        }
        // Each column adds its own bit: "True", "True", "False", "False" give primary and unique.
        index->flags = static_cast<uint16_t>((IsTrue(row.at(2)) ? ODA_IX_PRIMARY : 0) |
                                             (IsTrue(row.at(3)) ? ODA_IX_UNIQUE : 0) |
                                             (IsTrue(row.at(4)) ? ODA_IX_REQUIRED : 0) |
                                             (IsTrue(row.at(5)) ? ODA_IX_IGNORENULLS : 0));
        index->exists = true;
        *result = index.Detach();
      });
    },
};

// ---- TableDef: Name 14, Fields 24, Indexes 25, CreateField 28, CreateIndex 29

struct TableDefTable {
  // The base and seven unserved slots put GetName at 14, and nine more put GetFields at 24.
  DispatchTable base;
  Unserved slots7_13[7];
  Slot<BSTR*> GetName;
  Unserved slots15_23[9];
  Slot<IDispatch**> GetFields;
  Slot<IDispatch**> GetIndexes;
  Unserved slots26_27[2];
  Slot<VARIANT, VARIANT, VARIANT, IDispatch**> CreateField;
  Slot<VARIANT, IDispatch**> CreateIndex;
};
DAO_SLOT(TableDefTable, GetName, 14);
DAO_SLOT(TableDefTable, GetFields, 24);
DAO_SLOT(TableDefTable, GetIndexes, 25);
DAO_SLOT(TableDefTable, CreateField, 28);
DAO_SLOT(TableDefTable, CreateIndex, 29);

const TableDefTable kTableDefTable = {
    kDispatch,
    {},
    [](Self s, BSTR* name) {
      return Guard<TableDef>(s, [&](TableDef& t) { Out(name) = OleString(t.state->name); });
    },
    {},
    &GetFieldsOf,
    [](Self s, IDispatch** result) {
      return Guard<TableDef>(s, [&](TableDef& t) {
        // The definition keeps its own reference; this one is for the caller.
        t.indexes->AddRef();
        Out(result) = t.indexes->Dispatch();
      });
    },
    {},
    [](Self, VARIANT name, VARIANT type, VARIANT size, IDispatch** result) {
      return CreateFieldOf(name, type, size, result);
    },
    [](Self s, VARIANT name, IDispatch** result) {
      return Guard<TableDef>(s, [&](TableDef&) {
        // The index is not tied to this definition yet; it joins a table only through the Append
        // of an Indexes collection.
        Ref<Index> index(new Index);
        index->name = TextOf(name);
        Out(result) = index.Detach();
      });
    },
};

// ---- TableDefs

std::vector<std::string> EngineTableNames(const Connection& conn) {
  hOdaCur cursor = nullptr;
  Check(Bde::OdaOpenTableList(conn.Handle(), 0, &cursor));
  return ListNames(cursor);
}

const CollectionTable kTableDefsTable = {
    kDispatch,
    [](Self s, short* count) {
      return Guard<TableDefs>(
          s, [&](TableDefs& c) { Out(count) = Count16(EngineTableNames(*c.conn).size()); });
    },
    {},
    [](Self s, IDispatch* object) {
      return Guard<TableDefs>(s, [&](TableDefs&) {
        TableDef* table = DaoObject::Of<TableDef>(object, &kTableDefTable);
        if (!table) Fail(E_INVALIDARG);
        // The definition carries its own connection, so Create needs nothing from this collection.
        table->Create();
      });
    },
    // The engine has no entry that removes a table.
    [](Self, BSTR) { return DaoResultOf(ODA_ERR_NOT_SUPPORTED); },
    [](Self s, VARIANT item, IDispatch** result) {
      return Guard<TableDefs>(s, [&](TableDefs& c) {
        Out(result) = nullptr;
        std::vector<std::string> names = EngineTableNames(*c.conn);
        auto state = std::make_shared<TableState>();
        state->conn = c.conn;
        // The name is taken from the engine's list and not from the caller, so asking for "orders"
        // gives the spelling the database has.
        state->name = names[Locate(names, item)];
        // This makes the Fields and Indexes of the new object ask the engine instead of looking
        // for waiting definitions.
        state->exists = true;
        *result = Ref<TableDef>(new TableDef(state)).Detach();
      });
    },
};

// ---- Relation: Fields 16, CreateField 17

struct RelationTable {
  // Nine unserved slots after the base put GetFields at 16.
  DispatchTable base;
  Unserved slots7_15[9];
  Slot<IDispatch**> GetFields;
  Slot<VARIANT, VARIANT, VARIANT, IDispatch**> CreateField;
};
DAO_SLOT(RelationTable, GetFields, 16);
DAO_SLOT(RelationTable, CreateField, 17);

const RelationTable kRelationTable = {
    kDispatch,
    {},
    &GetFieldsOf,
    [](Self, VARIANT name, VARIANT type, VARIANT size, IDispatch** result) {
      return CreateFieldOf(name, type, size, result);
    },
};

const CollectionTable kRelationsTable = {
    kDispatch,
    [](Self s, short* count) {
      return Guard<Relations>(s, [&](Relations& c) {
        hOdaCur cursor = nullptr;
        Check(Bde::OdaOpenRelationList(c.conn->Handle(), &cursor));
        // CountOf reads just the record count and closes the cursor, so no relation is fetched.
        Out(count) = Count16(CountOf(cursor));
      });
    },
    {},
    [](Self s, IDispatch* object) {
      return Guard<Relations>(s, [&](Relations& c) {
        Relation* r = DaoObject::Of<Relation>(object, &kRelationTable);
        if (!r) Fail(E_INVALIDARG);
        std::string fields, foreignFields;
        // The two lists are built in step, since the engine pairs their fields by position. A
        // field without a foreign name stands for the same name on both sides: ID with foreign
        // name CustID, then Region, give "ID;Region" and "CustID;Region".
        for (const auto& f : r->fields->list) {
          fields += (fields.empty() ? "" : ";") + f->name;
          foreignFields += (foreignFields.empty() ? "" : ";") +
                           (f->foreignName.empty() ? f->name : f->foreignName);
        }
        // The definition points into the relation and the two local texts, which all live until
        // the call is over.
        OdaRelationDef def{r->name.c_str(), r->table.c_str(),      r->foreignTable.c_str(),
                           fields.c_str(),  foreignFields.c_str(), r->attributes};
        Check(Bde::OdaCreateRelation(c.conn->Handle(), &def));
      });
    },
    [](Self, BSTR) { return DaoResultOf(ODA_ERR_NOT_SUPPORTED); },
    {},
};

}  // namespace

Field::Field() : DaoObject(&kFieldTable) {}

// The name is borrowed, so the result holds only while this field lives and keeps its name.
OdaFieldDef Field::Def() const { return OdaFieldDef{name.c_str(), type, flags, size, attributes}; }

Fields::Fields(TableStatePtr t) : DaoObject(&kFieldsTable), table(std::move(t)) {}

// Reads only the plain list. For the fields of a table definition it gives nothing, as those wait
// in the table state or are in the engine.
std::vector<std::string> Fields::Names() const {
  std::vector<std::string> names;
  for (const auto& f : list) names.push_back(f->name);
  return names;
}

// The null table makes this a plain list, so LocalFields never sends it to the engine.
Index::Index() : DaoObject(&kIndexTable), fields(new Fields(nullptr)) {}

Indexes::Indexes(TableStatePtr t) : DaoObject(&kIndexesTable), table(std::move(t)) {}

// The state is declared first and so is set before both collections copy it. All three share one
// TableState, which is how fields and indexes appended through the collections reach Create.
TableDef::TableDef(TableStatePtr s)
    : DaoObject(&kTableDefTable),
      state(std::move(s)),
      fields(new Fields(state)),
      indexes(new Indexes(state)) {}

void TableDef::Create() {
  // A definition can be appended once; after that its table is changed through its collections.
  if (state->exists) Fail(DaoResultOf(ODA_ERR_ALREADY_EXISTS));
  std::vector<OdaFieldDef> defs;
  // The definitions point at the names inside the fields, which newFields keeps alive until the
  // table is made.
  for (const auto& f : state->newFields) defs.push_back(f->Def());
  hOdaDb db = state->conn->Handle();
  Check(Bde::OdaCreateTable(db, state->name.c_str(), static_cast<uint16_t>(defs.size()),
                            defs.data()));
  // Set before the indexes are made, so that the collections turn to the engine even if an index
  // fails below.
  state->exists = true;
  // Each field now holds the state while the state still holds the field; clearing the list next
  // breaks that circle, which would keep both alive forever.
  for (const auto& f : state->newFields) f->table = state;
  state->newFields.clear();
  // The table stands from here on; a failing index leaves it without the rest.
  std::vector<Ref<Index>> indexes = std::move(state->newIndexes);
  // A moved-from vector has no promised content, so it is emptied outright.
  state->newIndexes.clear();
  // The first failure ends the loop. That index and those after it stay new and leave the
  // definition, but a caller who holds them can append them again to the table, which now exists.
  for (const auto& index : indexes) {
    std::string fieldList;
    OdaIndexDef def = IndexDef(*index.get(), fieldList);
    Check(Bde::OdaCreateIndex(db, state->name.c_str(), &def));
    index->exists = true;
  }
}

TableDefs::TableDefs(ConnectionPtr c) : DaoObject(&kTableDefsTable), conn(std::move(c)) {}

Relation::Relation() : DaoObject(&kRelationTable), fields(new Fields(nullptr)) {}

Relations::Relations(ConnectionPtr c) : DaoObject(&kRelationsTable), conn(std::move(c)) {}

// Takes over the cursor. Any engine failure stops both loops through rc, and the rows read so far
// are then thrown away, so the caller gets the whole list or an exception.
std::vector<std::vector<std::string>> ListRows(hOdaCur cursor) {
  std::vector<std::vector<std::string>> rows;
  OdaCursorInfo info{};
  OdaResult rc = Bde::OdaGetCursorInfo(cursor, &info);
  for (uint32_t i = 0; rc == 0 && i < info.recordCount; ++i) {
    rc = Bde::OdaSetRecord(cursor, i);
    std::vector<std::string> row;
    for (uint16_t f = 0; rc == 0 && f < info.fieldCount; ++f) {
      char text[1024] = {};
      uint32_t read = 0;
      rc = Bde::OdaGetBlob(cursor, f, 0, sizeof text, text, &read);
      // The length the engine reports sets the end of the text, so the buffer needs no terminator;
      // one value takes at most 1024 bytes.
      row.emplace_back(text, read);
    }
    rows.push_back(std::move(row));
  }
  // Closed before the check, because Check throws and the cursor would stay open.
  Bde::OdaCloseCursor(cursor);
  Check(rc);
  return rows;
}

std::vector<std::string> ListNames(hOdaCur cursor) {
  std::vector<std::string> names;
  // A record without fields still gives an empty name, so positions among the names match the
  // records.
  for (auto& row : ListRows(cursor)) names.push_back(row.empty() ? std::string() : row[0]);
  return names;
}

uint32_t CountOf(hOdaCur cursor) {
  OdaCursorInfo info{};
  OdaResult rc = Bde::OdaGetCursorInfo(cursor, &info);
  // Here too the cursor is closed first, whether or not the engine gave its count.
  Bde::OdaCloseCursor(cursor);
  Check(rc);
  return info.recordCount;
}

// The table-definition and relation objects of the database members.
Ref<TableDef> NewTableDef(const ConnectionPtr& conn, const std::string& name) {
  // The state starts with exists false, so fields and indexes gather here and nothing reaches the
  // engine before Create.
  auto state = std::make_shared<TableState>();
  state->conn = conn;
  state->name = name;
  return Ref<TableDef>(new TableDef(state));
}

}  // namespace dao
