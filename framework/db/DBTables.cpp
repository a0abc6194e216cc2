/*
 * Connects the dataset layer to the database engine: a session starts and stops the engine,
 * databases hold its handles, and datasets read and write records through its cursors. Opening a
 * dataset leads from TEngineDataSet::InternalOpen through TSession::OpenDatabase, which finds or
 * makes the database, to the CreateCursor of the query or table. Closing runs the other way:
 * statement and cursor are freed, the dataset detaches, and a temporary database is freed once no
 * dataset uses it. Datasets share one engine cursor position, cached in positioned_, which must be
 * reset to -1 by code that moves the cursor. Check and EngineError turn the engine's result codes
 * into exceptions.
 */
#include "DBTables.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "Bde.h"
#include "DaoApi.h"
#include "FormatSettings.h"

namespace {

// The environment record of the engine's start-up; its language field holds
// the text of the dataset layer's string "0009".
constexpr size_t kEnvironmentSize = 588;
// The text "0009" with its terminator takes bytes 524 to 528 of the 588; the rest of the record
// stays zero.
constexpr size_t kLanguageOffset = 524;

// Answers a reference, so that Session() can fill the variable and FinalizeDBTables can empty it.
TSession*& DefaultSession() {
  static TSession* session = nullptr;
  return session;
}

// The DAO library, loaded from beside the program when a connection first
// gives its DAO database.
HMODULE& DaoLibrary() {
  static HMODULE library = nullptr;
  return library;
}

// The session goes first: closing its databases releases their DAO objects, whose code lives in
// the library. Unloading the library before that would leave those releases calling into unmapped
// code.
void FinalizeDBTables() {
  FreeAndNil(DefaultSession());
  if (HMODULE library = std::exchange(DaoLibrary(), nullptr)) FreeLibrary(library);
}

// The engine's text for its last failure.
AnsiString EngineMessage(OdaResult Result) {
  // The engine's text is taken only when its last error carries the same code as Result. If
  // another failure has replaced it, or the text is empty, the number is given instead: a result
  // of 0x2A reads "Database engine error $002A".
  uint16_t code = 0;
  char message[1024] = {};
  if (Bde::OdaGetErrorInfo(&code, message, sizeof message) == 0 && code == Result && message[0])
    return message;
  return "Database engine error $" + IntToHex(static_cast<int>(Result), 4);
}

// Does not return, so callers need no else branch after it.
[[noreturn]] void EngineError(OdaResult Result, TComponent* Component) {
  DatabaseError(EngineMessage(Result), Component);
}

// The password of "PWD=..." in connection parameters, alone on a line or
// after others separated by ';' ("CONNECT=;PWD=secret"). A password may hold
// ';' itself, so it runs to the end of its line.
// The copies made here are wiped before they are freed, as the caller wipes
// what it gets.
AnsiString PasswordOf(TStrings* Params) {
  for (int i = 0; i < Params->Count(); ++i) {
    AnsiString line = Params->Strings(i);
    size_t start = 0;
    // Walks the ';'-separated parts of one line. In "CONNECT=;PWD=a;b" the first part ends at 8
    // and its name is CONNECT; the second starts at 9, has its '=' at 12, and gives "a;b". The
    // first PWD found wins.
    while (start <= line.size()) {
      size_t end = line.find(';', start);
      if (end == AnsiString::npos) end = line.size();
      size_t eq = line.find('=', start);
      // A '=' beyond the end of this part belongs to a later one, so a part without its own '=' is
      // passed over.
      if (eq != AnsiString::npos && eq < end &&
          SameText(Trim(line.substr(start, eq - start)), "PWD")) {
        AnsiString password = line.substr(eq + 1);
        WipeText(line);
        return password;
      }
      start = end + 1;
    }
    WipeText(line);
  }
  return "";
}

// The engine's smaller types are widened: a byte becomes a small integer, a single a float. A type
// not listed gives ftUnknown, which InternalGetFieldValue then reads as raw bytes.
TFieldType FieldTypeOf(const OdaFieldDesc& Desc) {
  switch (Desc.type) {
    case ODA_BOOLEAN:
      return ftBoolean;
    case ODA_BYTE:
    case ODA_INTEGER:
      return ftSmallint;
    case ODA_LONG:
      return (Desc.flags & ODA_FF_AUTOINCREMENT) ? ftAutoInc : ftInteger;
    case ODA_CURRENCY:
      return ftCurrency;
    case ODA_SINGLE:
    case ODA_DOUBLE:
      return ftFloat;
    case ODA_DATE:
      return ftDateTime;
    case ODA_BINARY:
      return ftVarBytes;
    case ODA_TEXT:
      return ftString;
    case ODA_LONGBINARY:
      return ftBlob;
    case ODA_MEMO:
      return ftMemo;
  }
  return ftUnknown;
}

// Decides whether a value without a number, date or Boolean transfer is read as text or as bytes.
bool IsTextType(uint16_t Type) { return Type == ODA_TEXT || Type == ODA_MEMO; }

// A table name pattern: "*" any run, "?" one character, without regard to case.
bool MatchesPattern(const char* Name, const char* Pattern) {
  // Recursive: "*" is tried first as nothing, then as taking one more character of the name.
  // "Orders" fits "o*s": the "o" matches without case, "*" grows to "rder", and "s" meets the end
  // of both strings.
  if (!*Pattern) return !*Name;
  if (*Pattern == '*')
    return MatchesPattern(Name, Pattern + 1) || (*Name && MatchesPattern(Name + 1, Pattern));
  if (!*Name) return false;
  bool same = *Pattern == '?' || std::toupper(static_cast<unsigned char>(*Name)) ==
                                     std::toupper(static_cast<unsigned char>(*Pattern));
  return same && MatchesPattern(Name + 1, Pattern + 1);
}

// The engine's transfer of a variant for a field or parameter of a type.
struct EngineValue {
  // Tells which of the members below holds the value; ODA_VAL_NULL, the starting state, means none
  // of them.
  uint16_t type = ODA_VAL_NULL;
  int64_t integer = 0;
  double real = 0;
  int32_t boolean = 0;
  AnsiString text;

  // Points into this object, so the EngineValue must outlive the engine call that reads through
  // the pointer. A null value gives nullptr, matched by a length of 0.
  const void* Data() const {
    switch (type) {
      case ODA_VAL_INT:
        return &integer;
      case ODA_VAL_DOUBLE:
      case ODA_VAL_DATE:
        return &real;
      case ODA_VAL_BOOL:
        return &boolean;
      case ODA_VAL_TEXT:
      case ODA_VAL_BYTES:
        return text.data();
    }
    return nullptr;
  }
  // Sizes in bytes, as the engine expects for the member Data() points at: 8 for the 64-bit
  // integer and the double, 4 for the Boolean. Text is counted without its terminator.
  uint32_t Length() const {
    switch (type) {
      case ODA_VAL_INT:
      case ODA_VAL_DOUBLE:
      case ODA_VAL_DATE:
        return 8;
      case ODA_VAL_BOOL:
        return 4;
      case ODA_VAL_TEXT:
      case ODA_VAL_BYTES:
        return static_cast<uint32_t>(text.size());
    }
    return 0;
  }
};

// Kinds of values by field type; a type without one goes by the variant.
uint16_t TransferOf(TFieldType Type) {
  // Currency and BCD fields travel as doubles. ODA_VAL_NULL as an answer means "no fixed kind",
  // not a null value: ToEngine then asks the variant, and InternalGetFieldValue goes by the
  // engine's own type.
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return ODA_VAL_INT;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return ODA_VAL_DOUBLE;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return ODA_VAL_DATE;
    case ftBoolean:
      return ODA_VAL_BOOL;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
      return ODA_VAL_TEXT;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
      return ODA_VAL_BYTES;
    default:
      return ODA_VAL_NULL;
  }
}

// The fallback for values whose field type is open, such as a parameter still at ftUnknown. Flag
// bits are masked off first, and types not listed travel as text.
uint16_t TransferOf(TVarType Type) {
  switch (Type & varTypeMask) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return ODA_VAL_INT;
    case varSingle:
    case varDouble:
    case varCurrency:
      return ODA_VAL_DOUBLE;
    case varDate:
      return ODA_VAL_DATE;
    case varBoolean:
      return ODA_VAL_BOOL;
    default:
      return ODA_VAL_TEXT;
  }
}

// The field type decides the transfer before the variant's own type does: a string given for an
// ftInteger field goes through AsInt64 and is sent as an integer. Null and Unassigned both become
// the engine's null.
EngineValue ToEngine(const Variant& Value, TFieldType Type) {
  EngineValue v;
  if (Value.IsNull() || Value.IsEmpty()) return v;
  v.type = TransferOf(Type);
  if (v.type == ODA_VAL_NULL) v.type = TransferOf(Value.Deref().Type());
  switch (v.type) {
    case ODA_VAL_INT:
      v.integer = Value.AsInt64();
      break;
    case ODA_VAL_DOUBLE:
      v.real = Value.AsDouble();
      break;
    case ODA_VAL_DATE:
      v.real = Value.AsDateTime();
      break;
    case ODA_VAL_BOOL:
      v.boolean = Value.AsBoolean();
      break;
    default:
      // Text and bytes share this branch; both are carried in the string with its full length.
      v.text = Value.AsString();
  }
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// TSession

TSession* Session() {
  // Bound by reference, so the session made here is stored in the shared variable. Constructing a
  // TDatabase already calls this, so the session exists before any database does.
  TSession*& session = DefaultSession();
  if (!session) session = Create<TSession>(nullptr);
  return session;
}

const TUnitEntry DBTablesUnit = {"DBTables", nullptr, FinalizeDBTables};

TSession::TSession(TComponent* AOwner) : TComponent(AOwner) {}

TSession::~TSession() = default;

void TSession::BeforeDestruction() {
  try {
    Close();
  } catch (...) {
    // Shutting down: the engine's answer changes nothing.
  }
  // Databases still listed belong to other owners and live on. With registered_ cleared, their own
  // BeforeDestruction does not call ::Session() again, which would make a new session merely to
  // leave its list.
  for (TDatabase* database : databases_) database->registered_ = false;
  databases_.clear();
  TComponent::BeforeDestruction();
}

// Calling it again while started does nothing, so each connecting database may call it.
void TSession::Open() {
  if (started_) return;
  char environment[kEnvironmentSize] = {};
  std::strcpy(environment + kLanguageOffset, "0009");
  OdaResult rc = Bde::StartEngine(environment);
  // An engine that is already running is as good as one started here; other codes are failures and
  // leave started_ false.
  if (rc != 0 && rc != Bde::ENGINE_ALREADY_STARTED)
    DatabaseError("Cannot start the database engine (error $" + IntToHex(static_cast<int>(rc), 4) +
                  ")");
  started_ = true;
}

// Every database is closed, also when one of them fails; the engine stops
// after them and the first failure is passed on.
void TSession::Close() {
  std::exception_ptr failure;
  for (TDatabase* database : std::vector<TDatabase*>(databases_)) {
    try {
      database->Close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // A copy is walked because freeing a database takes it out of databases_ and would upset the
  // iteration. Temporary databases that still have datasets attached are kept by CloseDatabase.
  for (TDatabase* database : std::vector<TDatabase*>(databases_))
    if (database->Temporary()) CloseDatabase(database);
  if (started_) {
    // Cleared before the engine stops, so that a later Open starts it again.
    started_ = false;
    Bde::StopEngine();
  }
  if (failure) std::rethrow_exception(failure);
}

// Names compare without case; of several databases with one name, the one registered first is
// found.
TDatabase* TSession::FindDatabase(const AnsiString& DatabaseName) const {
  for (TDatabase* database : databases_)
    if (SameText(database->DatabaseName(), DatabaseName)) return database;
  return nullptr;
}

// A name without a TDatabase gets a temporary one, owned by the session, whose name also serves as
// its alias in DoConnect. Callers pair this with CloseDatabase when they are done; it frees
// temporary databases and leaves the others open.
TDatabase* TSession::OpenDatabase(const AnsiString& DatabaseName) {
  TDatabase* database = FindDatabase(DatabaseName);
  if (!database) {
    database = Create<TDatabase>(this);
    database->SetDatabaseName(DatabaseName);
    database->SetTemporary(true);
    database->SetLoginPrompt(false);
  }
  try {
    database->Open();
  } catch (...) {
    // A database just made is freed again when it cannot be opened. One that other datasets still
    // use survives, since CloseDatabase checks the dataset count.
    if (database->Temporary()) CloseDatabase(database);
    throw;
  }
  return database;
}

// Datasets must detach before calling this, as a count above 0 keeps the database. Freeing it
// closes the connection and removes it from the session's list.
void TSession::CloseDatabase(TDatabase* Database) {
  // Not while it closes its datasets: it is freed after that, by the caller's turn.
  if (!Database || !Database->Temporary() || Database->DataSetCount() > 0 || Database->closing_)
    return;
  Database->Free();
}

void TSession::GetTableNames(const AnsiString& DatabaseName, const AnsiString& Pattern,
                             bool Extensions, bool SystemTables, TStrings* List) {
  (void)Extensions;  // the engine's tables have no file extensions
  // The database is held just for this listing: the cursor is closed first, then CloseDatabase
  // drops the database if it was temporary and has no datasets.
  TDatabase* database = OpenDatabase(DatabaseName);
  hOdaCur cursor = nullptr;
  OdaResult rc =
      Bde::OdaOpenTableList(database->EngineHandle(), SystemTables ? ODA_TL_SYSTEM : 0, &cursor);
  if (rc) {
    CloseDatabase(database);
    EngineError(rc, this);
  }
  OdaCursorInfo info{};
  Bde::OdaGetCursorInfo(cursor, &info);
  List->BeginUpdate();
  List->Clear();
  // "*.*" has to be treated as everything, because table names carry no extension: MatchesPattern
  // would demand a dot, and "Orders" would not be listed.
  bool all = Pattern.empty() || Pattern == "*" || Pattern == "*.*";
  for (uint32_t i = 0; i < info.recordCount; ++i) {
    char name[ODA_NAME_SIZE] = {};
    Bde::OdaSetRecord(cursor, i);
    Bde::OdaGetField(cursor, 0, ODA_VAL_TEXT, name, sizeof name, nullptr, nullptr);
    if (all || MatchesPattern(name, Pattern.c_str())) List->Add(name);
  }
  List->EndUpdate();
  Bde::OdaCloseCursor(cursor);
  CloseDatabase(database);
}

// The session does not own what is registered here. The registered_ mark tells the database to
// take itself off the list when it is freed.
void TSession::AddDatabase(TDatabase* Database) {
  databases_.push_back(Database);
  Database->registered_ = true;
}

void TSession::RemoveDatabase(TDatabase* Database) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), Database), databases_.end());
}

// ---------------------------------------------------------------------------
// TDatabase

TDatabase::TDatabase(TComponent* AOwner)
    : TComponent(AOwner), params_(std::make_unique<TStringList>()) {
  ::Session()->AddDatabase(this);
}

TDatabase::~TDatabase() = default;

// Close reaches the datasets only when the database is connected, so CloseDataSets follows for
// those still attached to a disconnected one. Otherwise they would keep a pointer to a freed
// database.
void TDatabase::BeforeDestruction() {
  try {
    Close();
    CloseDataSets();
  } catch (...) {
    // Freeing the component: a failing close leaves nothing to do.
  }
  if (registered_) ::Session()->RemoveDatabase(this);
  // Without this, a later change of the format settings would call into the freed component.
  RemoveFormatSettingsListener(TNotifyEvent(this, &TDatabase::ApplyDateSettings));
  TComponent::BeforeDestruction();
}

// Carries out the connect that SetConnected put off while the properties were being read.
void TDatabase::Loaded() {
  TComponent::Loaded();
  if (streamedConnected_) Open();
}

void TDatabase::SetDatabaseName(const AnsiString& Value) {
  if (Connected()) DatabaseError("Cannot change the name of an open database", this);
  databaseName_ = Value;
}

void TDatabase::SetAliasName(const AnsiString& Value) {
  if (Connected()) DatabaseError("Cannot change the alias of an open database", this);
  aliasName_ = Value;
}

// There is one session, so just its name "Default" is accepted, in any case; an empty name is
// stored as "Default".
void TDatabase::SetSessionName(const AnsiString& Value) {
  if (!Value.empty() && !SameText(Value, "Default"))
    DatabaseError("Session " + Value + " not found", this);
  sessionName_ = Value.empty() ? "Default" : Value;
}

TSession* TDatabase::Session() const { return ::Session(); }

void TDatabase::SetConnected(bool Value) {
  // While loading, the wish is noted and nothing is opened: Connected may be read before
  // DatabaseName and Params, which DoConnect needs.
  if (ComponentState().Contains(csLoading)) {
    streamedConnected_ = Value;
    return;
  }
  if (Value == Connected()) return;
  if (Value)
    DoConnect();
  else
    DoDisconnect();
}

// The engine must run before the alias can be resolved, hence the session's Open comes first. The
// alias name is used when given, else the database name itself.
void TDatabase::DoConnect() {
  if (databaseName_.empty()) DatabaseError("Database name missing", this);
  ::Session()->Open();
  AnsiString alias = aliasName_.empty() ? databaseName_ : aliasName_;
  char path[MAX_PATH * 2] = {};
  OdaResult rc = Bde::OdaResolveAlias(alias.c_str(), path, sizeof path);
  if (rc) EngineError(rc, this);
  hOdaDb handle = nullptr;
  AnsiString password = PasswordOf(params_.get());
  rc = Bde::OdaOpenDatabase(path, password.c_str(), &handle);
  // Wiped before the result is looked at, since EngineError leaves by an exception and the
  // password would otherwise remain in freed memory.
  SecureZeroMemory(password.data(), password.size());
  if (rc) EngineError(rc, this);
  handle_ = handle;
  fileName_ = path;
  // Needs handle_ to be set already, as it does nothing without one. The listener added next
  // repeats it whenever the format settings change.
  ApplyDateSettings(nullptr);
  AddFormatSettingsListener(TNotifyEvent(this, &TDatabase::ApplyDateSettings));
}

void TDatabase::DoDisconnect() {
  // Each dataset that closes releases its database, and the last one to leave would make the
  // session free a temporary database in the middle of this method. The mark holds that off; if a
  // dataset fails to close, it is taken back and the database stays connected.
  closing_ = true;
  try {
    CloseDataSets();
  } catch (...) {
    closing_ = false;
    throw;
  }
  closing_ = false;
  // From here on the connection is given up. The order matters: DAO objects and an open
  // transaction still depend on the engine's handle, so the handle is closed last.
  RemoveFormatSettingsListener(TNotifyEvent(this, &TDatabase::ApplyDateSettings));
  if (IDispatch* dao = std::exchange(dao_, nullptr)) {
    // The DAO objects still kept elsewhere must never reach the closed handle.
    DaoConnection* connection = nullptr;
    // QueryInterface adds a reference of its own, which is released here; the one held in dao_
    // since Handle() made it is released below.
    if (SUCCEEDED(dao->QueryInterface(IID_DaoConnection, reinterpret_cast<void**>(&connection)))) {
      connection->Close();
      connection->Release();
    }
    dao->Release();
  }
  hOdaDb handle = handle_;
  // Cleared before the engine is asked, so the component counts as disconnected even when the
  // close below fails and raises.
  handle_ = nullptr;
  fileName_.clear();
  // Changes never committed are not kept: they are undone before the close.
  if (inTransaction_) {
    inTransaction_ = false;
    Bde::OdaRollback(handle);
  }
  OdaResult rc = Bde::OdaCloseDatabase(handle);
  if (rc) EngineError(rc, this);
}

// Gives the DAO database over the open engine handle, made at the first request and kept until the
// disconnect; nil while disconnected. The reference stays the database's own: no extra one is
// added for the caller.
IDispatch* TDatabase::Handle() {
  if (!handle_ || dao_) return dao_;
  HMODULE& library = DaoLibrary();
  if (!library) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    AnsiString file = path;
    // Keeps the program's folder with its last backslash: in "C:\App\Prog.exe" that is at 6, so
    // the first 7 characters, "C:\App\", are joined with the library's name.
    file = file.substr(0, file.find_last_of('\\') + 1) + DAO_LIBRARY_NAME;
    library = LoadLibraryA(file.c_str());
    if (!library) DatabaseError("Cannot load " + file, this);
  }
  auto make = reinterpret_cast<DaoDatabaseFromEngineFn>(
      reinterpret_cast<void*>(GetProcAddress(library, DAO_DATABASE_EXPORT)));
  if (!make) DatabaseError(AnsiString(DAO_LIBRARY_NAME) + " has no " + DAO_DATABASE_EXPORT, this);
  IDispatch* dao = nullptr;
  HRESULT hr = make(handle_, &dao);
  // A success code without an object is treated as a failure too, so dao_ holds either nil or a
  // usable object.
  if (FAILED(hr) || !dao)
    DatabaseError("The DAO database could not be made: $" + IntToHex(static_cast<int>(hr), 8),
                  this);
  dao_ = dao;
  return dao_;
}

// Transactions do not nest. The flag is set after the engine has agreed, so a failed start leaves
// none active.
void TDatabase::StartTransaction() {
  if (!handle_) DatabaseError("Database is not connected", this);
  if (inTransaction_) DatabaseError("Transaction already active", this);
  OdaResult rc = Bde::OdaBeginTransaction(handle_);
  if (rc) EngineError(rc, this);
  inTransaction_ = true;
}

void TDatabase::Commit() {
  if (!handle_) DatabaseError("Database is not connected", this);
  if (!inTransaction_) DatabaseError("No transaction active", this);
  OdaResult rc = Bde::OdaCommit(handle_);
  // When the commit fails the transaction stays active here, and the caller can commit again or
  // roll back.
  if (rc) EngineError(rc, this);
  inTransaction_ = false;
}

void TDatabase::Rollback() {
  if (!handle_) DatabaseError("Database is not connected", this);
  if (!inTransaction_) DatabaseError("No transaction active", this);
  // Whatever the engine answers, the transaction is over.
  inTransaction_ = false;
  OdaResult rc = Bde::OdaRollback(handle_);
  if (rc) EngineError(rc, this);
}

void TDatabase::CloseDataSets() {
  // Walks a copy, because datasets that close detach themselves from dataSets_. A query also gives
  // up its prepared statement in DatabaseClosing.
  for (TEngineDataSet* dataSet : std::vector<TEngineDataSet*>(dataSets_))
    dataSet->DatabaseClosing();
}

// Text given for dates is read in the order of the short date format.
void TDatabase::ApplyDateSettings(TObject*) {
  // Called at connect and by the format settings listener; the sender plays no part.
  if (!handle_) return;
  const TFormatSettings& settings = FormatSettings();
  char first = settings.ShortDateFormat.empty()
                   ? 'm'
                   : static_cast<char>(
                         std::tolower(static_cast<unsigned char>(settings.ShortDateFormat[0])));
  // The first letter settles the order: "dd.mm.yyyy" gives day first, "yyyy-mm-dd" year first, and
  // anything else, an empty format included, month first. A missing separator becomes '/'.
  uint16_t order = first == 'd' ? ODA_DATE_DMY : first == 'y' ? ODA_DATE_YMD : ODA_DATE_MDY;
  Bde::OdaSetDateSettings(handle_, order, settings.DateSeparator ? settings.DateSeparator : '/');
}

// The list holds plain pointers and owns nothing. OpenDatabase attaches a dataset once per stay,
// and its presence keeps a temporary database alive.
void TDatabase::AttachDataSet(TEngineDataSet* DataSet) { dataSets_.push_back(DataSet); }

void TDatabase::DetachDataSet(TEngineDataSet* DataSet) {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), DataSet), dataSets_.end());
}

const TPropTable& TDatabase::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TDatabase::AliasName, &TDatabase::SetAliasName>("AliasName"),
      Published<&TDatabase::Connected, &TDatabase::SetConnected>("Connected").Default(false),
      Published<&TDatabase::DatabaseName, &TDatabase::SetDatabaseName>("DatabaseName"),
      Published<&TDatabase::Exclusive, &TDatabase::SetExclusive>("Exclusive").Default(false),
      Published<&TDatabase::LoginPrompt, &TDatabase::SetLoginPrompt>("LoginPrompt").Default(true),
      Published<&TDatabase::Params, &TDatabase::SetParams>("Params"),
      Published<&TDatabase::SessionName, &TDatabase::SetSessionName>("SessionName"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TEngineDataSet

const TPropTable& TEngineDataSet::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TEngineDataSet::DatabaseName, &TEngineDataSet::SetDatabaseName>("DatabaseName"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TEngineDataSet::TEngineDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TEngineDataSet::~TEngineDataSet() = default;

// Closes while the object is still whole: from the base class's destructor, virtual calls would no
// longer reach InternalClose of the derived class.
void TEngineDataSet::BeforeDestruction() {
  try {
    Close();
  } catch (...) {
    // Freeing the dataset: nothing more can be done.
  }
  TDataSet::BeforeDestruction();
}

// Closing is enough here, since InternalClose lets go of the database; TQuery overrides this
// because a prepared statement survives Close.
void TEngineDataSet::DatabaseClosing() { Close(); }

void TEngineDataSet::SetDatabaseName(const AnsiString& Value) {
  CheckInactive();
  databaseName_ = Value;
}

void TEngineDataSet::Check(OdaResult Result) {
  if (Result) EngineError(Result, this);
}

// The pointer is kept and later calls answer it at once, so the dataset is attached a single time
// until ReleaseDatabase.
TDatabase* TEngineDataSet::OpenDatabase() {
  if (!database_) {
    database_ = ::Session()->OpenDatabase(databaseName_);
    database_->AttachDataSet(this);
  }
  return database_;
}

void TEngineDataSet::ReleaseDatabase() {
  if (!database_) return;
  TDatabase* database = database_;
  // Cleared first, so a nested call finds nothing to release. The detach must come before
  // CloseDatabase, which keeps a database that still has datasets.
  database_ = nullptr;
  database->DetachDataSet(this);
  ::Session()->CloseDatabase(database);
}

void TEngineDataSet::InternalOpen() {
  TDatabase* database = OpenDatabase();
  try {
    positioned_ = -1;
    cursor_ = CreateCursor(database);
  } catch (...) {
    // A dataset with further need of the database, such as a query with a prepared statement,
    // keeps it after a failed open.
    if (!HoldsDatabase()) ReleaseDatabase();
    throw;
  }
  OdaCursorInfo info = Info();
  // Definitions are built anew from the cursor at each open. types_ runs parallel to them and
  // keeps the engine's type, which FieldTypeOf cannot always give back.
  FieldDefs()->Clear();
  types_.clear();
  for (uint16_t i = 0; i < info.fieldCount; ++i) {
    OdaFieldDesc desc{};
    Check(Bde::OdaGetFieldDesc(cursor_, i, &desc));
    TFieldType type = FieldTypeOf(desc);
    TFieldDef* def =
        FieldDefs()->Add(desc.name, type, type == ftString ? static_cast<int>(desc.size) : 0,
                         (desc.flags & ODA_FF_REQUIRED) != 0);
    // Field numbers start at 1, the engine's fields at 0; the reading and key methods subtract 1
    // again.
    def->SetFieldNo(i + 1);
    if (desc.flags & ODA_FF_READONLY) {
      TFieldAttributes attributes = def->Attributes();
      attributes.Include(faReadonly);
      def->SetAttributes(attributes);
    }
    types_.push_back(desc.type);
  }
}

// The cursor is closed before the database is let go, because releasing a temporary database frees
// it and closes the handle the cursor depends on.
void TEngineDataSet::InternalClose() {
  if (cursor_) Bde::OdaCloseCursor(cursor_);
  cursor_ = nullptr;
  positioned_ = -1;
  if (!HoldsDatabase()) ReleaseDatabase();
}

// Without a cursor the record stays zero, so a closed dataset reports no records and cannot be
// modified.
OdaCursorInfo TEngineDataSet::Info() const {
  OdaCursorInfo info{};
  if (cursor_) Bde::OdaGetCursorInfo(cursor_, &info);
  return info;
}

int TEngineDataSet::InternalRecordCount() { return static_cast<int>(Info().recordCount); }

// Brings the dataset to the record the engine cursor now stands on. The engine's index is first
// mapped to a visible record; a negative answer leaves the current record alone, while visible
// index 4 becomes RecNo 5.
void TEngineDataSet::CursorPosChanged() {
  positioned_ = -1;
  if (!cursor_) return;
  int index = VisibleRecord(Info().recordIndex);
  if (index >= 0) SetRecNo(index + 1);
}

void TEngineDataSet::GotoRecord(int Record) {
  // Reading a record asks for each of its fields in turn: the cursor stays.
  if (Record == positioned_) return;
  // Invalid until the move has succeeded; otherwise a failed move would pass for a valid position
  // at the next call.
  positioned_ = -1;
  Check(Bde::OdaSetRecord(cursor_, static_cast<uint32_t>(Record)));
  positioned_ = Record;
}

// Answers false for a null field and sets Value to Null. Record is the engine's index, not the
// visible one.
bool TEngineDataSet::InternalGetFieldValue(int Record, int FieldNo, Variant& Value) {
  GotoRecord(Record);
  uint16_t field = static_cast<uint16_t>(FieldNo - 1);
  TFieldType type = FieldDefs()->Items(field)->DataType();
  int32_t isNull = 0;
  uint32_t length = 0;
  switch (TransferOf(type)) {
    case ODA_VAL_INT: {
      int64_t n = 0;
      Check(Bde::OdaGetField(cursor_, field, ODA_VAL_INT, &n, sizeof n, &length, &isNull));
      if (!isNull) Value = Variant(static_cast<int>(n));
      break;
    }
    case ODA_VAL_DOUBLE:
    case ODA_VAL_DATE: {
      double d = 0;
      uint16_t kind = TransferOf(type);
      Check(Bde::OdaGetField(cursor_, field, kind, &d, sizeof d, &length, &isNull));
      // Dates and numbers arrive as the same double; the transfer kind and the field type decide
      // how it is wrapped, so a currency field gives a Currency value.
      if (!isNull)
        Value = kind == ODA_VAL_DATE ? VarFromDateTime(d)
                : type == ftCurrency ? Variant(Currency(d))
                                     : Variant(d);
      break;
    }
    case ODA_VAL_BOOL: {
      int32_t b = 0;
      Check(Bde::OdaGetField(cursor_, field, ODA_VAL_BOOL, &b, sizeof b, &length, &isNull));
      if (!isNull) Value = Variant(b != 0);
      break;
    }
    default: {
      // The engine's type is asked, not the field type, because ftUnknown fields land here as
      // well.
      uint16_t kind = IsTextType(types_[field]) ? ODA_VAL_TEXT : ODA_VAL_BYTES;
      char small[256];
      OdaResult rc = Bde::OdaGetField(cursor_, field, kind, small, sizeof small, &length, &isNull);
      // Values that do not fit the 256 bytes are read a second time at their reported length. A
      // memo of 1000 bytes gets a buffer of 1001, one more for a terminator, and is then cut back
      // to 1000.
      if (rc == ODA_ERR_BUFFER_TOO_SMALL) {
        AnsiString text(length + 1, '\0');
        Check(Bde::OdaGetField(cursor_, field, kind, text.data(), length + 1, &length, &isNull));
        text.resize(length);
        Value = Variant(text);
      } else {
        Check(rc);
        if (!isNull) {
          // The byte string is made straight from the buffer (what Variant(AnsiString)
          // makes, without the text in between).
          VARIANT* data = Value.Ref();
          // The length comes from the engine instead of a search for a terminator, so zero bytes
          // inside binary data are kept.
          data->bstrVal = SysAllocStringByteLen(small, length);
          data->vt = varString;
        }
      }
    }
  }
  if (isNull) Value = Null();
  return !isNull;
}

// The bookmark is the engine's 64-bit number written in decimal; InternalFindBookmark reads it
// back.
AnsiString TEngineDataSet::InternalGetBookmark(int Record) {
  GotoRecord(Record);
  int64_t bookmark = 0;
  Check(Bde::OdaGetBookmark(cursor_, &bookmark));
  return IntToStr(bookmark);
}

// Answers the engine's record index, or -1 both for text that is no number and for a bookmark the
// engine cannot reach. The cached position is dropped before the jump, as even a failed one may
// move the cursor.
int TEngineDataSet::InternalFindBookmark(const AnsiString& Bookmark) {
  int64_t bookmark = 0;
  if (!TryStrToInt64(Bookmark, bookmark)) return -1;
  positioned_ = -1;
  if (Bde::OdaGotoBookmark(cursor_, bookmark) != 0) return -1;
  return Info().recordIndex;
}

// Needs the cursor to be in an edit or insert. Fields marked unchanged are skipped; positions
// beyond the end of Changed are written, so an empty Changed writes every value.
void TEngineDataSet::WriteValues(const TRecordValues& Values) {
  for (size_t i = 0; i < Values.Values.size(); ++i) {
    if (i < Values.Changed.size() && !Values.Changed[i]) continue;
    EngineValue v = ToEngine(Values.Values[i], FieldDefs()->Items(static_cast<int>(i))->DataType());
    Check(Bde::OdaSetField(cursor_, static_cast<uint16_t>(i), v.type, v.Data(), v.Length()));
  }
}

// Answers the record's index after the post, which can differ from the one passed in. On failure
// the edit is cancelled before the exception goes on, so the cursor is not left in edit mode.
int TEngineDataSet::InternalPostRecord(int Record, const TRecordValues& Values) {
  GotoRecord(Record);
  positioned_ = -1;  // the post may move the record
  Check(Bde::OdaBeginEdit(cursor_));
  try {
    WriteValues(Values);
    Check(Bde::OdaPost(cursor_));
  } catch (...) {
    Bde::OdaCancel(cursor_);
    throw;
  }
  return Info().recordIndex;
}

int TEngineDataSet::InternalInsertRecord(int Position, const TRecordValues& Values) {
  // A negative position, or one at or beyond the count, appends: with 10 records, 10 appends and 3
  // is passed on as 3.
  uint32_t at = Position < 0 || Position >= InternalRecordCount() ? ODA_APPEND
                                                                  : static_cast<uint32_t>(Position);
  positioned_ = -1;
  Check(Bde::OdaBeginInsert(cursor_, at));
  try {
    WriteValues(Values);
    Check(Bde::OdaPost(cursor_));
  } catch (...) {
    Bde::OdaCancel(cursor_);
    throw;
  }
  return Info().recordIndex;
}

void TEngineDataSet::InternalDeleteRecord(int Record) {
  GotoRecord(Record);
  // The cursor no longer stands on the record that had this number, so the next read must position
  // again.
  positioned_ = -1;
  OdaResult rc = Bde::OdaDelete(cursor_);
  // A record that is already gone is deleted as far as the dataset goes.
  if (rc && Bde::ErrorCategory(rc) != 0x22) EngineError(rc, this);
}

void TEngineDataSet::InternalRefresh() {
  // After a refresh the same number may mean another record.
  positioned_ = -1;
  Check(Bde::OdaRefresh(cursor_));
}

bool TEngineDataSet::GetCanModify() const { return Info().live != 0; }

// ---------------------------------------------------------------------------
// TQuery

const TPropTable& TQuery::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TQuery::Params, &TQuery::SetParams>("Params"),
      Published<&TQuery::RequestLive, &TQuery::SetRequestLive>("RequestLive").Default(false),
      Published<&TQuery::SQL, &TQuery::SetSQL>("SQL"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TQuery::TQuery(TComponent* AOwner)
    : TEngineDataSet(AOwner),
      sql_(std::make_unique<TStringList>()),
      params_(MakeOwned<TParams>(this)) {
  // Every change of the SQL text runs QueryChanged, so the parameters follow the text without a
  // call by the user.
  sql_->OnChange = TNotifyEvent(this, &TQuery::QueryChanged);
}

TQuery::~TQuery() = default;

void TQuery::BeforeDestruction() {
  try {
    Close();
    // Needed besides Close, because a statement prepared through Prepare survives closing and
    // keeps the query attached to its database.
    UnPrepare();
  } catch (...) {
    // Freeing the query.
  }
  // The string list outlives this call by a little; without its event it cannot call into a query
  // that is being taken down.
  sql_->OnChange = nullptr;
  TEngineDataSet::BeforeDestruction();
}

// The old statement no longer fits the text, so it is dropped. The new parameters are collected
// apart, take over values by name, and then replace the old: if "id = :id" grows by "AND d = :d",
// id keeps its value and d starts without one. ParseSQL's answer is not used; the engine is given
// the text with its names.
void TQuery::QueryChanged(TObject*) {
  Close();
  UnPrepare();
  TParams found(nullptr);
  found.ParseSQL(sql_->Text(), true);
  found.AssignValues(params_.get());
  params_->Assign(&found);
}

void TQuery::SetRequestLive(bool Value) {
  CheckInactive();
  requestLive_ = Value;
}

// A statement prepared here is kept through Close and ExecSQL until UnPrepare or a change of the
// SQL; one prepared in passing is freed after its use.
void TQuery::Prepare() {
  PrepareStatement();
  explicitPrepare_ = true;
}

// Does nothing when a statement exists, so opening and executing can both call it.
void TQuery::PrepareStatement() {
  if (stmt_) return;
  TDatabase* database = OpenDatabase();
  hOdaStmt stmt = nullptr;
  OdaResult rc = Bde::OdaPrepare(database->EngineHandle(), sql_->Text().c_str(), &stmt);
  if (rc) {
    // Without a statement an inactive query has no use for the database that was just attached; an
    // open one still reads from it.
    if (!Active()) ReleaseDatabase();
    EngineError(rc, this);
  }
  stmt_ = stmt;
}

void TQuery::FreeStatement() {
  if (stmt_) Bde::OdaFreeStatement(stmt_);
  stmt_ = nullptr;
}

// The statement is freed before the database is released, since it belongs to that database's
// handle. An open dataset keeps the database for its cursor.
void TQuery::UnPrepare() {
  explicitPrepare_ = false;
  FreeStatement();
  if (!Active()) ReleaseDatabase();
}

// Values of an active master dataset are taken first, for parameters not bound otherwise. The
// engine's own list then leads: each of its parameters is looked up by name, and a name missing
// from Params raises an error.
void TQuery::BindParams() {
  if (DataSource() && DataSource()->DataSet() && DataSource()->DataSet()->Active())
    params_->AssignFromDataSet(DataSource()->DataSet());
  uint16_t count = 0;
  Check(Bde::OdaGetParamCount(stmt_, &count));
  for (uint16_t i = 0; i < count; ++i) {
    char name[ODA_NAME_SIZE] = {};
    Check(Bde::OdaGetParamName(stmt_, i, name, sizeof name));
    TParam* param = params_->ParamByName(name);
    // Null counts as a value and is sent as the engine's null. Only a parameter that is both empty
    // and not bound is refused.
    if (param->Value().IsEmpty() && !param->Bound())
      DatabaseError(Format("No value for parameter '%s'", {AnsiString(name)}), this);
    EngineValue v = ToEngine(param->Value(), param->DataType());
    Check(Bde::OdaBindParam(stmt_, i, v.type, v.Data(), v.Length()));
  }
}

// The database passed in is the one PrepareStatement gets from OpenDatabase, so the argument is
// not needed.
hOdaCur TQuery::CreateCursor(TDatabase*) {
  PrepareStatement();
  BindParams();
  hOdaCur cursor = nullptr;
  Check(Bde::OdaExecute(stmt_, requestLive_ ? ODA_EXEC_LIVE : 0, &cursor, nullptr));
  // A statement without a result set cannot be opened as a dataset; ExecSQL is the way to run it.
  if (!cursor) DatabaseError("The statement returns no records", this);
  return cursor;
}

// Even an explicitly prepared statement has to go, because it belongs to the handle that is about
// to be closed.
void TQuery::DatabaseClosing() {
  Close();
  UnPrepare();
}

// Runs the statement without asking for a cursor and notes how many records changed. A failure
// leaves the former count in rowsAffected_. A statement prepared just for this call is dropped on
// both ways out, together with the database.
void TQuery::ExecSQL() {
  CheckInactive();
  PrepareStatement();
  try {
    BindParams();
    uint32_t changed = 0;
    Check(Bde::OdaExecute(stmt_, 0, nullptr, &changed));
    rowsAffected_ = static_cast<int>(changed);
  } catch (...) {
    if (!explicitPrepare_) UnPrepare();
    throw;
  }
  if (!explicitPrepare_) UnPrepare();
}

void TQuery::InternalClose() {
  // Must precede the inherited close: HoldsDatabase answers true while a statement exists, and the
  // database would then not be released.
  if (!explicitPrepare_) FreeStatement();
  TEngineDataSet::InternalClose();
}

bool TQuery::HoldsDatabase() const { return stmt_ != nullptr; }

// ---------------------------------------------------------------------------
// TTable

const TPropTable& TTable::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TTable::TableName, &TTable::SetTableName>("TableName"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TTable::SetTableName(const AnsiString& Value) {
  CheckInactive();
  tableName_ = Value;
}

namespace {

// A list cursor's Boolean or text cell.
AnsiString IndexListText(hOdaCur Cursor, uint16_t Field) {
  char text[1024] = {};
  uint32_t length = 0;
  int32_t isNull = 0;
  Bde::OdaGetField(Cursor, Field, ODA_VAL_TEXT, text, sizeof text, &length, &isNull);
  return isNull ? AnsiString() : AnsiString(text);
}

// A null cell counts as false.
bool IndexListFlag(hOdaCur Cursor, uint16_t Field) {
  int32_t flag = 0, isNull = 0;
  uint32_t length = 0;
  Bde::OdaGetField(Cursor, Field, ODA_VAL_BOOL, &flag, sizeof flag, &length, &isNull);
  return !isNull && flag != 0;
}

bool KeyBlank(const Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// Key order: Null first, texts without case, the rest by value.
int CompareKeyValue(const Variant& RecordValue, const Variant& Key, bool Text) {
  // Two blank values are equal, and a blank one comes before any other: Null against 5 gives -1, 5
  // against Null gives 1.
  bool recordBlank = KeyBlank(RecordValue), keyBlank = KeyBlank(Key);
  if (recordBlank || keyBlank) return recordBlank == keyBlank ? 0 : recordBlank ? -1 : 1;
  int order = Text ? AnsiCompareText(VarToStr(RecordValue), VarToStr(Key))
                   : VarCompareValue(RecordValue, Key);
  // Reduced to -1, 0 or 1, so that FindKey can turn it round by multiplying with its direction.
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

// Read afresh at each open, before the order is worked out. The numbers passed below are the
// columns of the engine's index list; the reading stops at the first record that cannot be
// reached.
void TTable::ReadIndexDefs(TDatabase* Database) {
  indexDefs_.clear();
  hOdaCur list = nullptr;
  Check(Bde::OdaOpenIndexList(Database->EngineHandle(), tableName_.c_str(), &list));
  OdaCursorInfo info{};
  Bde::OdaGetCursorInfo(list, &info);
  for (uint32_t i = 0; i < info.recordCount; ++i) {
    if (Bde::OdaSetRecord(list, i)) break;
    TTableIndexDef def;
    def.Name = IndexListText(list, 0);
    def.Fields = IndexListText(list, 1);
    def.Primary = IndexListFlag(list, 2);
    def.Unique = IndexListFlag(list, 3);
    def.Descending = IndexListFlag(list, 6);
    def.CaseInsensitive = IndexListFlag(list, 7);
    indexDefs_.push_back(def);
  }
  Bde::OdaCloseCursor(list);
}

// The pointer leads into indexDefs_ and is valid until ReadIndexDefs fills that list again.
const TTableIndexDef* TTable::FindIndexDef(const AnsiString& Name) const {
  for (const TTableIndexDef& def : indexDefs_)
    if (AnsiSameText(def.Name, Name)) return &def;
  return nullptr;
}

// Field names given directly go before a named index; the two setters clear each other, so at most
// one is set. Empty means the table's own order, and also covers an index name that is not in the
// list.
AnsiString TTable::IndexFields() const {
  if (!indexFieldNames_.empty()) return indexFieldNames_;
  const TTableIndexDef* def = indexName_.empty() ? nullptr : FindIndexDef(indexName_);
  return def ? def->Fields : AnsiString();
}

bool TTable::GetIsIndexField(const TField* Field) const {
  if (!Field) return false;
  AnsiString fields = IndexFields();
  // ExtractFieldName moves pos past the name it answers; the loop ends once pos lies beyond the
  // text, counted from 1.
  int pos = 1;
  while (pos <= Length(fields))
    if (AnsiSameText(ExtractFieldName(fields, pos), Field->FieldName())) return true;
  return false;
}

void TTable::SetIndexName(const AnsiString& Value) {
  if (Value == indexName_ && indexFieldNames_.empty()) return;
  // The index list is filled at open, so a name can be checked only while active. On a closed
  // table it is accepted here and checked by CreateCursor.
  if (Active() && !Value.empty() && !FindIndexDef(Value))
    DatabaseErrorFmt("Index '%s' not found", {Value}, this);
  indexName_ = Value;
  indexFieldNames_.clear();
  OrderChanged();
}

void TTable::SetIndexFieldNames(const AnsiString& Value) {
  if (Value == indexFieldNames_ && indexName_.empty()) return;
  indexFieldNames_ = Value;
  indexName_.clear();
  OrderChanged();
}

// A cursor's order is fixed when it is made, so an open table is closed and opened again. A closed
// one needs nothing: its next open uses the new order.
void TTable::OrderChanged() {
  if (!Active()) return;
  CheckBrowseMode();
  // Taken before the close, so the same record can become current again after the reopen, if its
  // bookmark still holds.
  AnsiString bookmark = Bookmark();
  DisableControls();
  try {
    Close();
    Open();
    if (BookmarkValid(bookmark)) GotoBookmark(bookmark);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

hOdaCur TTable::CreateCursor(TDatabase* Database) {
  ReadIndexDefs(Database);
  hOdaCur cursor = nullptr;
  AnsiString fields = IndexFields();
  if (!indexName_.empty() && !FindIndexDef(indexName_))
    DatabaseErrorFmt("Index '%s' not found", {indexName_}, this);
  // Without an order the table is opened directly; otherwise a live query sorts it.
  if (fields.empty()) {
    Check(Bde::OdaOpenTable(Database->EngineHandle(), tableName_.c_str(), &cursor));
    return cursor;
  }
  const TTableIndexDef* def = indexName_.empty() ? nullptr : FindIndexDef(indexName_);
  // Each field is put in brackets and takes the direction of the index. A descending index on
  // "City;Name" of Customers gives SELECT * FROM [Customers] ORDER BY [City] DESC, [Name] DESC.
  AnsiString order;
  int pos = 1;
  while (pos <= Length(fields))
    order += AnsiString(order.empty() ? "" : ", ") + "[" + ExtractFieldName(fields, pos) + "]" +
             (def && def->Descending ? " DESC" : "");
  AnsiString sql = "SELECT * FROM [" + tableName_ + "] ORDER BY " + order;
  hOdaStmt stmt = nullptr;
  Check(Bde::OdaPrepare(Database->EngineHandle(), sql.c_str(), &stmt));
  OdaResult rc = Bde::OdaExecute(stmt, ODA_EXEC_LIVE, &cursor, nullptr);
  // The cursor keeps what it needs of the statement.
  Bde::OdaFreeStatement(stmt);
  // Checked after the statement is freed, as an exception here would otherwise leave it behind.
  Check(rc);
  return cursor;
}

void TTable::InternalClose() {
  // Key values are laid out by the fields of this opening, so they must not carry over to the
  // next.
  keyMode_ = false;
  keyValues_.clear();
  TEngineDataSet::InternalClose();
}

// Begins the entry of a search key: until GotoKey, GotoNearest or a cancel, fields read and write
// keyValues_ instead of the record. All of them start as Null, and the event lets attached
// controls show that.
void TTable::SetKey() {
  CheckBrowseMode();
  keyValues_.assign(static_cast<size_t>(FieldDefs()->Count()), Null());
  keyMode_ = true;
  SetState(dsSetKey);
  DataEvent(deDataSetChange, 0);
}

// Fields without a place in the engine's record, with a number of 0 or less, are still answered by
// the inherited method during key entry.
bool TTable::GetFieldData(const TField* Field, Variant& Value) const {
  if (keyMode_ && State() == dsSetKey && Field && Field->FieldNo() > 0 &&
      Field->FieldNo() <= static_cast<int>(keyValues_.size())) {
    Value = keyValues_[Field->FieldNo() - 1];
    return !KeyBlank(Value);
  }
  return TEngineDataSet::GetFieldData(Field, Value);
}

void TTable::SetFieldData(TField* Field, const Variant& Value) {
  if (!(keyMode_ && State() == dsSetKey)) {
    TEngineDataSet::SetFieldData(Field, Value);
    return;
  }
  if (Field->FieldNo() <= 0 || Field->FieldNo() > static_cast<int>(keyValues_.size()))
    DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()});
  // Unassigned is stored as Null, so a key field set to nothing counts as not given.
  keyValues_[Field->FieldNo() - 1] = Value.IsEmpty() ? Null() : Value;
}

// Scans the records in cursor order and answers the engine's index of the first match, or -1. It
// needs a preceding SetKey, which sizes keyValues_, and an order from an index or field names, by
// which the records are already sorted.
int TTable::FindKey(bool Nearest) {
  AnsiString names = IndexFields();
  if (names.empty()) DatabaseError("No index currently active", this);
  std::vector<TField*> fields = GetFieldList(names);
  const TTableIndexDef* def = indexName_.empty() ? nullptr : FindIndexDef(indexName_);
  // With -1 a positive order means "past the key" in descending tables as well. For key 50 and
  // records 70, 60, 40 the orders are -1, -1 and 1, so Nearest stops at 40.
  const int direction = def && def->Descending ? -1 : 1;
  // The key is the index's leading fields that were given a value.
  size_t used = 0;
  // Counting stops at the first blank field. With the order City;Name and just City given, one
  // field is compared and the first record of that city matches; with no leading field given, the
  // first visible record does.
  while (used < fields.size() && fields[used]->FieldNo() > 0 &&
         !KeyBlank(keyValues_[fields[used]->FieldNo() - 1]))
    ++used;
  const int count = InternalRecordCount();
  for (int record = 0; record < count; ++record) {
    // Records that are not visible in the dataset cannot become current and are passed over.
    if (VisibleRecord(record) < 0) continue;
    int order = 0;
    for (size_t i = 0; i < used && order == 0; ++i) {
      Variant value;
      if (!InternalGetFieldValue(record, fields[i]->FieldNo(), value)) value = Null();
      bool text = fields[i]->DataType() == ftString || fields[i]->DataType() == ftMemo ||
                  fields[i]->DataType() == ftFixedChar;
      order = CompareKeyValue(value, keyValues_[fields[i]->FieldNo() - 1], text) * direction;
    }
    if (order == 0 || (Nearest && order > 0)) return record;
  }
  return -1;
}

// Key entry ends in every case, also when the search fails with an exception. It ends before the
// move, so that fields show records again; without a match the answer is false and no move is
// made.
bool TTable::GotoKey() {
  CheckActive();
  int record = -1;
  try {
    record = FindKey(false);
  } catch (...) {
    keyMode_ = false;
    Cancel();
    throw;
  }
  keyMode_ = false;
  Cancel();
  if (record < 0) return false;
  // The search answers the engine's index, while SetRecNo counts visible records from 1.
  SetRecNo(VisibleRecord(record) + 1);
  return true;
}

// Like GotoKey, but takes the first record at or after the key in the table's order; when all
// records lie before it, the last one becomes current.
void TTable::GotoNearest() {
  CheckActive();
  int record = -1;
  try {
    record = FindKey(true);
  } catch (...) {
    keyMode_ = false;
    Cancel();
    throw;
  }
  keyMode_ = false;
  Cancel();
  if (record < 0)
    Last();
  else
    SetRecNo(VisibleRecord(record) + 1);
}

// Ends a key entry that is under way; in other states it does nothing.
void TTable::CancelRange() {
  if (State() == dsSetKey) {
    keyMode_ = false;
    Cancel();
  }
}

KL_CLASS_IMPL(TSession)
KL_CLASS_IMPL(TDatabase)
KL_CLASS_IMPL(TEngineDataSet)
KL_CLASS_IMPL(TQuery)
KL_CLASS_IMPL(TTable)
