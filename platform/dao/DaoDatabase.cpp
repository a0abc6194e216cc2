// The engine object, its workspace, databases and table-type recordsets.
#include "Bde.h"
#include "DaoModel.h"

namespace dao {

namespace {

using Self = DaoInterface*;

// ---- Recordset: EOF 13, AddNew 48, Edit 52, MoveNext 59, Update 62,
// Collect 73/74

struct RecordsetTable {
  // The member order is the binary interface: callers reach a function by its slot number. The
  // base fills slots 0 to 6 and the Unserved arrays fill the gaps, for example 6 entries for 7 to
  // 12, which puts GetEOF at 13. When a new member is served, the array around it must be split so
  // that the later slots do not move.
  DispatchTable base;
  Unserved slots7_12[6];
  Slot<VARIANT_BOOL*> GetEOF;
  Unserved slots14_47[34];
  Slot<> AddNew;
  Unserved slots49_51[3];
  Slot<> Edit;
  Unserved slots53_58[6];
  Slot<> MoveNext;
  Unserved slots60_61[2];
  Slot<> Update;
  Unserved slots63_72[10];
  Slot<VARIANT, VARIANT*> GetCollect;
  Slot<VARIANT, VARIANT> SetCollect;
};
DAO_SLOT(RecordsetTable, GetEOF, 13);
DAO_SLOT(RecordsetTable, AddNew, 48);
DAO_SLOT(RecordsetTable, Edit, 52);
DAO_SLOT(RecordsetTable, MoveNext, 59);
DAO_SLOT(RecordsetTable, Update, 62);
DAO_SLOT(RecordsetTable, GetCollect, 73);
DAO_SLOT(RecordsetTable, SetCollect, 74);

// The value of a field as an automation variant.
void ReadField(hOdaCur cursor, uint16_t field, VARIANT& result) {
  VariantInit(&result);
  OdaFieldDesc desc{};
  Check(Bde::OdaGetFieldDesc(cursor, field, &desc));
  int32_t isNull = 0;
  uint32_t length = 0;
  // Asks with no buffer, just to learn whether the field is null. The two error codes let through
  // below are expected from such a call; any other one is a real failure.
  OdaResult rc = Bde::OdaGetField(cursor, field, ODA_VAL_BYTES, nullptr, 0, &length, &isNull);
  if (rc && rc != ODA_ERR_BUFFER_TOO_SMALL && rc != ODA_ERR_TYPE_MISMATCH) Check(rc);
  // Decided before the type is looked at, so a null field of any type comes out as VT_NULL rather
  // than as 0 or an empty text.
  if (isNull) {
    result.vt = VT_NULL;
    return;
  }
  switch (desc.type) {
    case ODA_BOOLEAN: {
      int32_t value = 0;
      Check(Bde::OdaGetField(cursor, field, ODA_VAL_BOOL, &value, sizeof value, &length, &isNull));
      result.vt = VT_BOOL;
      result.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    }
    case ODA_BYTE:
    case ODA_INTEGER:
    // All three integer types are read through one 64-bit variable and handed out as a 32-bit
    // VT_I4, so callers see a single integer type.
    case ODA_LONG: {
      int64_t value = 0;
      Check(Bde::OdaGetField(cursor, field, ODA_VAL_INT, &value, sizeof value, &length, &isNull));
      result.vt = VT_I4;
      result.lVal = static_cast<LONG>(value);
      return;
    }
    case ODA_CURRENCY:
    case ODA_SINGLE:
    case ODA_DOUBLE:
    // Currency comes out as VT_R8, not VT_CY. A date is a double as well, as VT_DATE requires, and
    // differs only in the value kind asked for and the variant's type tag.
    case ODA_DATE: {
      double value = 0;
      bool date = desc.type == ODA_DATE;
      Check(Bde::OdaGetField(cursor, field, date ? ODA_VAL_DATE : ODA_VAL_DOUBLE, &value,
                             sizeof value, &length, &isNull));
      result.vt = date ? VT_DATE : VT_R8;
      (date ? result.date : result.dblVal) = value;
      return;
    }
  }
  // Texts and memos, read in pieces.
  std::string text;
  char piece[4096];
  // A full piece means that more may follow, a shorter one ends the loop; read starts at the full
  // size so that the first round runs. A text of 10000 bytes arrives as 4096, 4096 and 1808. One
  // of exactly 8192 bytes needs a third read, which brings 0.
  for (uint32_t read = sizeof piece; read == sizeof piece;) {
    Check(Bde::OdaGetBlob(cursor, field, static_cast<uint32_t>(text.size()), sizeof piece, piece,
                          &read));
    text.append(piece, read);
  }
  // The string in the variant belongs to the caller, who frees it with VariantClear.
  result.vt = VT_BSTR;
  result.bstrVal = OleString(text);
}

// Chooses the engine's value kind from the type of the variant given, not from the type of the
// field; the field's own description is not read here.
void WriteField(hOdaCur cursor, uint16_t field, const VARIANT& given) {
  const VARIANT* value = &given;
  // Script callers may pass a variable as a reference to another variant; one such level is
  // followed.
  if (value->vt == (VT_VARIANT | VT_BYREF)) value = value->pvarVal;
  switch (value->vt) {
    case VT_EMPTY:
    case VT_NULL:
      Check(Bde::OdaSetField(cursor, field, ODA_VAL_NULL, nullptr, 0));
      return;
    case VT_BOOL: {
      // VARIANT_TRUE is -1, so any nonzero value is turned into 1 for the engine.
      int32_t on = value->boolVal ? 1 : 0;
      Check(Bde::OdaSetField(cursor, field, ODA_VAL_BOOL, &on, sizeof on));
      return;
    }
    case VT_DATE: {
      double date = value->date;
      Check(Bde::OdaSetField(cursor, field, ODA_VAL_DATE, &date, sizeof date));
      return;
    }
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL: {
      VARIANT number;
      VariantInit(&number);
      // Currency and decimal values are converted to double as well. A VT_R8 variant owns no
      // memory, so number needs no clearing.
      HRESULT hr = VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_R8);
      if (FAILED(hr)) Fail(hr);
      Check(Bde::OdaSetField(cursor, field, ODA_VAL_DOUBLE, &number.dblVal, sizeof(double)));
      return;
    }
    case VT_BSTR: {
      std::string text = Ansi(value->bstrVal);
      Check(Bde::OdaSetField(cursor, field, ODA_VAL_TEXT, text.c_str(),
                             static_cast<uint32_t>(text.size())));
      return;
    }
  }
  // What is left, mainly the integer types, is converted to 64 bits. A variant that cannot become
  // a whole number is reported as a type mismatch, whatever code the conversion gave.
  VARIANT number;
  VariantInit(&number);
  HRESULT hr = VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_I8);
  if (FAILED(hr)) Fail(DISP_E_TYPEMISMATCH);
  int64_t whole = number.llVal;
  Check(Bde::OdaSetField(cursor, field, ODA_VAL_INT, &whole, sizeof whole));
}

// The initialisers follow the member order of RecordsetTable, with an empty pair of braces for
// each Unserved block. A change of record runs AddNew or Edit, then SetCollect for each field,
// then Update, which posts it to the engine.
const RecordsetTable kRecordsetTable = {
    kDispatch,
    {},
    [](Self s, VARIANT_BOOL* eof) {
      return Guard<Recordset>(s, [&](Recordset& r) {
        // The end is worked out from the recordset's own position and the current record count, so
        // an empty table is at its end from the start.
        Out(eof) = r.position >= r.RecordCount() ? VARIANT_TRUE : VARIANT_FALSE;
      });
    },
    {},
    [](Self s) {
      return Guard<Recordset>(s, [&](Recordset& r) {
        Check(Bde::OdaBeginInsert(r.Cursor(), ODA_APPEND));
        // Set only once the engine has accepted the insert, so that Update knows it has to bring
        // the cursor back afterwards.
        r.inserting = true;
      });
    },
    {},
    [](Self s) {
      return Guard<Recordset>(s, [&](Recordset& r) { Check(Bde::OdaBeginEdit(r.Cursor())); });
    },
    {},
    [](Self s) {
      return Guard<Recordset>(s, [&](Recordset& r) {
        uint32_t count = r.RecordCount();
        if (r.position >= count) Fail(DaoResultOf(ODA_ERR_EOF));
        // The position may step one past the last record, but the cursor is not moved there. With
        // 3 records, a move from position 2 makes it 3 and EOF true, while the cursor stays on the
        // last record; a further move fails with ODA_ERR_EOF.
        if (++r.position < count) Check(Bde::OdaSetRecord(r.Cursor(), r.position));
      });
    },
    {},
    [](Self s) {
      return Guard<Recordset>(s, [&](Recordset& r) {
        Check(Bde::OdaPost(r.Cursor()));
        // A new record leaves the current one where it was.
        if (r.inserting && r.position < r.RecordCount())
          Check(Bde::OdaSetRecord(r.Cursor(), r.position));
        // Reached only when the steps above succeeded, so after a refused post the recordset still
        // counts as inserting and Update can be called again.
        r.inserting = false;
      });
    },
    {},
    [](Self s, VARIANT item, VARIANT* value) {
      return Guard<Recordset>(s, [&](Recordset& r) {
        VARIANT& result = Out(value);
        // Gives the caller a valid empty variant before FieldOf, which runs ahead of ReadField's
        // own VariantInit and may fail on an unknown field name.
        VariantInit(&result);
        ReadField(r.Cursor(), r.FieldOf(item), result);
      });
    },
    [](Self s, VARIANT item, VARIANT value) {
      return Guard<Recordset>(
          s, [&](Recordset& r) { WriteField(r.Cursor(), r.FieldOf(item), value); });
    },
};

// ---- Database: TableDefs 17, Relations 19, OpenRecordset 24,
// CreateRelation 26, CreateTableDef 27, NewPassword 46

struct DatabaseTable {
  // Same rule as for RecordsetTable: the Unserved members keep each served function at its number,
  // such as 18 entries for slots 28 to 45 ahead of NewPassword at 46.
  DispatchTable base;
  Unserved slots7_16[10];
  Slot<IDispatch**> GetTableDefs;
  Unserved slot18;
  Slot<IDispatch**> GetRelations;
  Unserved slots20_23[4];
  Slot<BSTR, VARIANT, VARIANT, IDispatch**> OpenRecordset;
  Unserved slot25;
  Slot<VARIANT, VARIANT, VARIANT, VARIANT, IDispatch**> CreateRelation;
  Slot<VARIANT, VARIANT, VARIANT, VARIANT, IDispatch**> CreateTableDef;
  Unserved slots28_45[18];
  Slot<BSTR, BSTR> NewPassword;
};
DAO_SLOT(DatabaseTable, GetTableDefs, 17);
DAO_SLOT(DatabaseTable, GetRelations, 19);
DAO_SLOT(DatabaseTable, OpenRecordset, 24);
DAO_SLOT(DatabaseTable, CreateRelation, 26);
DAO_SLOT(DatabaseTable, CreateTableDef, 27);
DAO_SLOT(DatabaseTable, NewPassword, 46);

const DatabaseTable kDatabaseTable = {
    kDispatch,
    {},
    [](Self s, IDispatch** result) {
      return Guard<Database>(s, [&](Database& d) {
        // The handle itself is not needed here. The call is made for its check, which refuses to
        // create new objects on a closed connection.
        d.conn->Handle();
        Out(result) = Ref<TableDefs>(new TableDefs(d.conn)).Detach();
      });
    },
    {},
    [](Self s, IDispatch** result) {
      return Guard<Database>(s, [&](Database& d) {
        d.conn->Handle();
        Out(result) = Ref<Relations>(new Relations(d.conn)).Detach();
      });
    },
    {},
    [](Self s, BSTR name, VARIANT type, VARIANT, IDispatch** result) {
      return Guard<Database>(s, [&](Database& d) {
        Out(result) = nullptr;
        // Only table-type recordsets (type 1) are served.
        if (LongOf(type, 1) != 1) Fail(DaoResultOf(ODA_ERR_NOT_SUPPORTED));
        hOdaCur cursor = nullptr;
        Check(Bde::OdaOpenTable(d.conn->Handle(), Ansi(name).c_str(), &cursor));
        // The recordset takes over the cursor at once, and its destructor closes it. If the next
        // line fails, the Ref releases the recordset and the cursor goes with it.
        Ref<Recordset> recordset(new Recordset(d.conn, cursor));
        // An empty table has no record 0 to move to, so its cursor is left where the engine opened
        // it.
        if (recordset->RecordCount() > 0) Check(Bde::OdaSetRecord(cursor, 0));
        *result = recordset.Detach();
      });
    },
    {},
    [](Self s, VARIANT name, VARIANT table, VARIANT foreignTable, VARIANT attributes,
       IDispatch** result) {
      return Guard<Database>(s, [&](Database& d) {
        d.conn->Handle();
        // Only an object in memory is filled in here; this call writes nothing to the database.
        Ref<Relation> relation(new Relation);
        relation->name = TextOf(name);
        relation->table = TextOf(table);
        relation->foreignTable = TextOf(foreignTable);
        relation->attributes = static_cast<uint32_t>(LongOf(attributes, 0));
        Out(result) = relation.Detach();
      });
    },
    [](Self s, VARIANT name, VARIANT, VARIANT, VARIANT, IDispatch** result) {
      return Guard<Database>(s, [&](Database& d) {
        d.conn->Handle();
        Out(result) = NewTableDef(d.conn, TextOf(name)).Detach();
      });
    },
    {},
    [](Self s, BSTR oldPassword, BSTR newPassword) {
      return Guard<Database>(s, [&](Database& d) {
        Check(Bde::OdaChangePassword(d.conn->Handle(), Ansi(oldPassword).c_str(),
                                     Ansi(newPassword).c_str()));
      });
    },
};

// The connection's side of a borrowed database: Close 3.
struct ConnectionTable {
  // This table is not based on IDispatch: Close follows directly after the three IUnknown
  // functions, as DaoConnection declares it.
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(DaoInterface*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(DaoInterface*);
  ULONG(STDMETHODCALLTYPE* Release)(DaoInterface*);
  Slot<> Close;
};
DAO_SLOT(ConnectionTable, Close, 3);

// The IUnknown functions are those of the main interface, so both interfaces work on one object
// and one reference count. Close only clears the flag in the shared Connection; from then on
// Handle fails for each object that holds it. The engine handle is left for its owner to close.
const ConnectionTable kConnectionTable = {
    kDispatch.QueryInterface,
    kDispatch.AddRef,
    kDispatch.Release,
    [](Self s) { return Guard<Database>(s, [&](Database& d) { d.conn->open = false; }); },
};

// ---- Workspace: CreateDatabase 23

struct WorkspaceTable {
  DispatchTable base;
  Unserved slots7_22[16];
  Slot<BSTR, BSTR, VARIANT, IDispatch**> CreateDatabase;
};
DAO_SLOT(WorkspaceTable, CreateDatabase, 23);

const WorkspaceTable kWorkspaceTable = {
    kDispatch,
    {},
    [](Self s, BSTR name, BSTR connect, VARIANT, IDispatch** result) {
      return Guard<Workspace>(s, [&](Workspace&) {
        Out(result) = nullptr;
        // The new database gets its password from the connect text, and the same password opens it
        // again two steps below.
        std::string path = Ansi(name), password = PasswordOf(Ansi(connect));
        Check(Bde::OdaCreateDatabase(path.c_str(), password.c_str()));
        auto conn = std::make_shared<Connection>();
        Check(Bde::OdaOpenDatabase(path.c_str(), password.c_str(), &conn->db));
        // Set only after the open succeeded, so the destructor of conn does not try to close a
        // database that was never opened.
        conn->owned = true;
        *result = Ref<Database>(new Database(conn)).Detach();
      });
    },
};

// ---- Workspaces: one workspace, item 0

struct WorkspacesTable {
  DispatchTable base;
  Slot<short*> GetCount;
  Unserved slots8_11[4];
  Slot<VARIANT, IDispatch**> GetItem;
};
DAO_SLOT(WorkspacesTable, GetCount, 7);
DAO_SLOT(WorkspacesTable, GetItem, 12);

const WorkspacesTable kWorkspacesTable = {
    kDispatch,
    [](Self, short* count) {
      // This function runs outside Guard and uses nothing of the object, so it checks the pointer
      // itself.
      if (!count) return E_POINTER;
      *count = 1;
      return S_OK;
    },
    {},
    [](Self s, VARIANT item, IDispatch** result) {
      return Guard<Workspaces>(s, [&](Workspaces&) {
        Out(result) = nullptr;
        // Only the number 0 is accepted; a workspace asked for by name is refused, whatever the
        // name.
        if (item.vt == VT_BSTR || LongOf(item, 0) != 0) Fail(DaoResultOf(ODA_ERR_NO_SUCH_OBJECT));
        *result = Ref<Workspace>(new Workspace).Detach();
      });
    },
};

// ---- DBEngine: Workspaces 15, CompactDatabase 18, RepairDatabase 19

struct DBEngineTable {
  DispatchTable base;
  Unserved slots7_14[8];
  Slot<IDispatch**> GetWorkspaces;
  Unserved slots16_17[2];
  Slot<BSTR, BSTR, VARIANT, VARIANT, VARIANT> CompactDatabase;
  Slot<BSTR> RepairDatabase;
};
DAO_SLOT(DBEngineTable, GetWorkspaces, 15);
DAO_SLOT(DBEngineTable, CompactDatabase, 18);
DAO_SLOT(DBEngineTable, RepairDatabase, 19);

const DBEngineTable kDBEngineTable = {
    kDispatch,
    {},
    [](Self s, IDispatch** result) {
      // Each call makes a new collection object; the caller owns the reference that Detach gives
      // up.
      return Guard<DBEngine>(
          s, [&](DBEngine&) { Out(result) = Ref<Workspaces>(new Workspaces).Detach(); });
    },
    {},
    // The copy keeps the password it is given, which must be the source's.
    [](Self s, BSTR source, BSTR target, VARIANT targetLocale, VARIANT, VARIANT) {
      return Guard<DBEngine>(s, [&](DBEngine&) {
        Check(Bde::OdaCompactDatabase(Ansi(source).c_str(), Ansi(target).c_str(),
                                      PasswordOf(TextOf(targetLocale)).c_str()));
      });
    },
    [](Self s, BSTR name) {
      return Guard<DBEngine>(
          s, [&](DBEngine&) { Check(Bde::OdaCheckDatabase(Ansi(name).c_str(), nullptr)); });
    },
};

}  // namespace

// Runs when the last object sharing the connection goes, so a recordset keeps its database open
// even after the Database object is released. A borrowed handle (owned false) is never closed
// here.
Connection::~Connection() {
  if (owned && open && db) Bde::OdaCloseDatabase(db);
}

// The gate for calls on the database: after Close it fails with ODA_ERR_INVALID_HANDLE instead of
// giving out a handle that its owner may have closed.
hOdaDb Connection::Handle() const {
  if (!open) Fail(DaoResultOf(ODA_ERR_INVALID_HANDLE));
  return db;
}

Recordset::Recordset(ConnectionPtr c, hOdaCur cur)
    : DaoObject(&kRecordsetTable), conn(std::move(c)), cursor(cur) {}

// The body runs before the conn member is released, so when this recordset is the last user, the
// cursor is closed before the database. It uses the cursor field directly because Cursor() fails
// on a closed connection.
Recordset::~Recordset() {
  // The cursor handle stays valid after its database closed; closing it only
  // frees it.
  Bde::OdaCloseCursor(cursor);
}

// Methods must get the cursor through here rather than from the field, so that a recordset refuses
// calls once its database is closed.
hOdaCur Recordset::Cursor() const {
  conn->Handle();
  return cursor;
}

// Asked of the engine on each call and not kept, so records added or removed in the meantime count
// at once for EOF, MoveNext and Update.
uint32_t Recordset::RecordCount() const {
  OdaCursorInfo info{};
  Check(Bde::OdaGetCursorInfo(Cursor(), &info));
  return info.recordCount;
}

// A text is looked up as a field name by the engine; anything else is taken as a field number and
// passed on without a check against the field count.
uint16_t Recordset::FieldOf(const VARIANT& item) const {
  if (item.vt == VT_BSTR) {
    uint16_t field = 0;
    Check(Bde::OdaGetFieldIndex(Cursor(), Ansi(item.bstrVal).c_str(), &field));
    return field;
  }
  return static_cast<uint16_t>(LongOf(item, 0));
}

Database::Database(ConnectionPtr c)
    : DaoObject(&kDatabaseTable), conn(std::move(c)), control_{&kConnectionTable, this} {}

// control_ is a second interface record inside this object, holding its own function table and a
// pointer back to the database. It is therefore not allocated or freed separately and lives
// exactly as long as the database object.
void* Database::Find(REFIID iid) {
  if (IsEqualGUID(iid, IID_DaoConnection)) return &control_;
  return DaoObject::Find(iid);
}

Workspace::Workspace() : DaoObject(&kWorkspaceTable) {}

Workspaces::Workspaces() : DaoObject(&kWorkspacesTable) {}

DBEngine::DBEngine() : DaoObject(&kDBEngineTable) {}

void* DBEngine::Find(REFIID iid) {
  // The engine's own interface is the object's main one, so the same pointer answers it; other
  // identifiers are left to the base class.
  if (IsEqualGUID(iid, IID_DaoDBEngine)) return Intf();
  return DaoObject::Find(iid);
}

}  // namespace dao
