/*
 * Drives the DAO COM interfaces by function-table slot, so that callers see C++ objects, framework
 * strings and exceptions. Control runs from InitializeDAO, which builds the shared module state,
 * through SelectJetVersion and CreateDBEngineFor to an engine, whose workspaces, databases, tables
 * and recordsets are reached as nested wrappers. Nearly every member follows one path: convert the
 * arguments into locals that own them, invoke Call with a slot, then wrap or convert the result.
 * Engine creation and version selection need the module state, so they work only between
 * InitializeDAO and FinalizeDAO.
 */
#include "DAO.h"

#include <xmmintrin.h>

#include <memory>
#include <vector>

#include "DaoApi.h"
#include "StoreHelpers.h"

namespace {

// Slots of the DAO interface functions, counting IUnknown's three and
// IDispatch's four as 0 to 6.
enum : int {
  // The first slot after the seven inherited ones. A wrong number calls some other function with
  // the wrong arguments, and the compiler cannot notice it.
  kCollectionCount = 7,
  kDynaAppend = 10,
  kDynaDelete = 11,
  // Item comes after Append and Delete here, so this slot fits only collections that have those
  // two, the descendants of DAODynaCollection.
  kCollectionItem = 12,
  kEngineWorkspaces = 15,
  kEngineCompact = 18,
  kEngineRepair = 19,
  kWorkspaceCreateDatabase = 23,
  kDatabaseTableDefs = 17,
  kDatabaseRelations = 19,
  kDatabaseOpenRecordset = 24,
  kDatabaseCreateRelation = 26,
  kDatabaseCreateTableDef = 27,
  kDatabaseNewPassword = 46,
  kTableDefName = 14,
  kTableDefFields = 24,
  kTableDefIndexes = 25,
  kTableDefCreateField = 28,
  kTableDefCreateIndex = 29,
  kRecordsetEOF = 13,
  kRecordsetAddNew = 48,
  kRecordsetEdit = 52,
  kRecordsetMoveNext = 59,
  kRecordsetUpdate = 62,
  kRecordsetGetCollect = 73,
  kRecordsetSetCollect = 74,
  // Property names without Get or Set do not tell the direction: the Field slots and kIndexUnique
  // to kIndexPrimary are used as setters, kTableDefName and kRecordsetEOF as getters.
  kFieldName = 12,
  kFieldSize = 14,
  kFieldAttributes = 20,
  kFieldAllowZeroLength = 34,
  kFieldForeignName = 37,
  kIndexGetName = 8,
  kIndexSetName = 9,
  kIndexUnique = 12,
  kIndexRequired = 16,
  kIndexIgnoreNulls = 18,
  kIndexPrimary = 20,
  kIndexFields = 22,
  kIndexCreateField = 24,
  kRelationFields = 16,
  kRelationCreateField = 17
};

// Requested from CoGetClassObject in DAOLocalEngine, which uses the pointer as an IClassFactory;
// the interface must therefore begin with that one's functions.
constexpr GUID kClassFactoryIid = {
    0xB196B28F, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// One floating-point environment: the x87 control word and the SSE control
// and status register.
struct FpuEnvironment {
  // Zero in either register image would unmask the floating-point exceptions, so an environment
  // has to come from SaveFpu before LoadFpu may use it.
  uint16_t controlWord = 0;
  uint32_t mxcsr = 0;
};

FpuEnvironment SaveFpu() {
  FpuEnvironment env;
  __asm__ __volatile__("fnstcw %0" : "=m"(env.controlWord));
  env.mxcsr = _mm_getcsr();
  return env;
}

void LoadFpu(const FpuEnvironment& env) {
  // Pending x87 exceptions are cleared first: one that the new control word unmasks would
  // otherwise be raised at the next floating-point instruction, far from its cause.
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(env.controlWord));
  _mm_setcsr(env.mxcsr);
}

// What DAOLocalEngine needs to create an engine of one version. A null library means that there is
// nothing to keep loaded.
struct JetVersion {
  GUID engineClass, privateClass, engineInterface;
  const char* library;
};

// The module's state, made by the unit's start-up and freed by its shut-down.
struct DAOModuleState {
  // Each holds the environment of the side that is not running, as it was at the last switch away
  // from it.
  FpuEnvironment appFpu, daoFpu;
  Variant missing;
  int jetVersion = 0;
  JetVersion version{};
  // Set by the first engine whose version names a library; engines created after that load none.
  bool libraryLoaded = false;
  bool comInitialized = false;
  HMODULE server = nullptr;  // the DAO library of the class factories
  // Cookies of the registered factories. Empty means not registered, which is what
  // RegisterDAOClassFactories tests.
  std::vector<DWORD> registrations;
};

// Returns a reference so that start-up and shut-down can replace the pointer. It is null before
// InitializeDAO and after FinalizeDAO.
DAOModuleState*& ModuleState() {
  static DAOModuleState* state = nullptr;
  return state;
}

// For code that cannot work without the state. The two floating-point switches read ModuleState
// directly instead and do nothing when it is null.
DAOModuleState& State() {
  DAOModuleState* state = ModuleState();
  if (!state) throw Exception("OpDAO3x: the unit is not initialized");
  return *state;
}

// Indexed by version number minus one: version 2 takes the second entry. The order of the entries
// is therefore fixed by the numbers SelectJetVersion accepts.
const JetVersion kJetVersions[] = {
    {{0x00025E15, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
     {0x00025E19, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
     {0x00025E17, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
     "MSJT3032.dll"},
    // Jet 3.5 is served by this program's own DAO library.
    {CLSID_DaoDBEngine, CLSID_DaoPrivDBEngine, IID_DaoDBEngine, DAO_LIBRARY_NAME},
    {{0x00000100, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}},
     {0x00000101, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}},
     {0x00000021, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}},
     "MSJET40.dll"}};

// An argument as the interface takes it: framework texts become OLE strings,
// a missing optional argument the missing-argument variant.
Variant Arg(const Variant& value) {
  // An empty variant is the default of the wrappers' optional parameters, so it can never reach
  // DAO as an empty value through this function.
  if (value.IsEmpty()) return State().missing;
  return value.ToOle();
}

// An OLE string of a text, freed with its holder.
class OleText {
 public:
  explicit OleText(const AnsiString& text) {
    WideString wide = Variant(text).AsWideString();
    // The length is passed explicitly, so embedded zero characters survive and an empty text
    // becomes a zero-length string rather than a null pointer.
    bstr_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  ~OleText() { SysFreeString(bstr_); }
  // A copy would free the same string a second time.
  OleText(const OleText&) = delete;
  OleText& operator=(const OleText&) = delete;
  BSTR get() const { return bstr_; }

 private:
  BSTR bstr_;
};

// Takes over the string and frees it after the conversion, so the caller must not use it again. A
// null BSTR is a valid empty string in COM and gives an empty text.
AnsiString TakeText(BSTR text) {
  AnsiString result =
      Variant(WideString(text ? text : L"", text ? SysStringLen(text) : 0)).AsString();
  SysFreeString(text);
  return result;
}

// VARIANT_TRUE is -1 in 16 bits, not 1, so a C++ bool cannot be passed as it is.
VARIANT_BOOL OleBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

AnsiString ExeFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  AnsiString folder = path;
  // Keeps the trailing backslash: "C:\App\Prog.exe" gives "C:\App\". Without a backslash, npos + 1
  // wraps to 0 and the folder is empty.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

void InitializeDAO() {
  auto state = std::make_unique<DAOModuleState>();
  // S_FALSE, for a thread that is already initialized, counts as success too and needs its own
  // CoUninitialize.
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) throw Exception("OpDAO3x: OLE (COM) initialization failed");
  state->comInitialized = true;
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  state->missing = Variant::FromOle(missing);
  // Both sides start from the current environment, so the first switch to DAO changes no settings.
  state->appFpu = state->daoFpu = SaveFpu();
  // Published before the registration below, because RegisterDAOClassFactories reaches the state
  // through State().
  ModuleState() = state.release();
  try {
    RegisterDAOClassFactories();
  } catch (...) {
    // Takes the state back and unpublishes it, so a failed start-up looks like one that never ran
    // and FinalizeDAO then does nothing.
    std::unique_ptr<DAOModuleState> undo(ModuleState());
    ModuleState() = nullptr;
    CoUninitialize();
    throw;
  }
}

void FinalizeDAO() {
  std::unique_ptr<DAOModuleState> state(ModuleState());
  if (!state) return;
  // The order matters: revoking still needs the published state, and the factories' code lies in
  // the server library, so they are revoked before it is freed. COM is closed last, after the
  // variant and the state are gone.
  RevokeDAOClassFactories();
  if (state->server) FreeLibrary(state->server);
  state->missing.Clear();
  ModuleState() = nullptr;
  // Copied out because the state is destroyed before COM is closed.
  bool com = state->comInitialized;
  state.reset();
  if (com) CoUninitialize();
}

// Needs the state made by InitializeDAO, so DAOUnit has to start before DAOJetVersionUnit;
// otherwise State() throws.
void InitializeJetVersion() { SelectJetVersion(2); }

}  // namespace

const TUnitEntry DAOUnit = {"OpDAO3x", InitializeDAO, FinalizeDAO};
const TUnitEntry DAOJetVersionUnit = {"OpDAO35", InitializeJetVersion, nullptr};

void RegisterDAOClassFactories() {
  DAOModuleState& state = State();
  // A repeated call changes nothing, so the factories are not registered twice.
  if (!state.registrations.empty()) return;
  if (!state.server) {
    // The full path beside the program is given, so the library search path is not consulted. The
    // handle stays in the state after a revoke, and registering again skips this step.
    state.server = LoadLibraryA((ExeFolder() + DAO_LIBRARY_NAME).c_str());
    if (!state.server) return;  // no DAO here: engine creation reports it
  }
  auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(state.server, "DllGetClassObject")));
  if (!get) return;
  for (const GUID& clsid : {CLSID_DaoDBEngine, CLSID_DaoPrivDBEngine}) {
    IUnknown* factory = nullptr;
    // A class the library does not offer is skipped; the other one is still registered.
    if (FAILED(get(clsid, IID_IUnknown, reinterpret_cast<void**>(&factory)))) continue;
    DWORD cookie = 0;
    if (SUCCEEDED(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie)))
      state.registrations.push_back(cookie);
    // COM holds its own reference to a registered factory, so this one is dropped whether or not
    // the registration succeeded.
    factory->Release();
  }
}

void RevokeDAOClassFactories() {
  DAOModuleState& state = State();
  for (DWORD cookie : state.registrations) CoRevokeClassObject(cookie);
  // Emptying the list lets RegisterDAOClassFactories register again; the library itself stays
  // loaded.
  state.registrations.clear();
}

const Variant& DAOMissingArg() { return State().missing; }

// Saves the program's current settings on each switch, so changes it made since the last call come
// back afterwards. Calls must alternate with SwitchToAppFpu: a second one in a row would store
// DAO's settings as the program's.
void SwitchToDaoFpu() {
  DAOModuleState* state = ModuleState();
  if (!state) return;
  state->appFpu = SaveFpu();
  LoadFpu(state->daoFpu);
}

void SwitchToAppFpu() {
  DAOModuleState* state = ModuleState();
  if (!state) return;
  // Settings DAO changed during the call are kept for its next call and do not leak into the
  // program.
  state->daoFpu = SaveFpu();
  LoadFpu(state->appFpu);
}

void DAOFailed(const char* Member, HRESULT Result) {
  throw EDAOError(AnsiString(Member) + " failed", Result);
}

// ---- Class references

DAOBase* DAOBaseMeta::Create(IDispatch*, DAOBase*) const { AbstractError(ClassName().c_str()); }

DAOBase* DAOBaseMeta::CreateFromVariant(const VARIANT& Value, DAOBase* Parent) const {
  // The comparison is exact, so a variant holding a reference to an interface pointer (VT_BYREF)
  // is refused as well.
  if (Value.vt != VT_DISPATCH) throw EDAOConvError("Variant is not of type VT_Dispatch");
  return Create(Value.pdispVal, Parent);
}

DAOBase* DAOBaseMeta::CreateFromOleVariant(const Variant& Value) const {
  if (Value.Type() != varDispatch)
    throw EDAOConvError("Automation object is not of type varDispatch");
  return Create(Value.Data().pdispVal, nullptr);
}

DAOBase* DAOBaseMeta::CreateCopy(const DAOBase* Source) const {
  // The new wrapper gets the class of this class reference, which need not be that of Source. The
  // constructor adds its own reference, so both can be freed in either order.
  return Create(Source->Intf(), Source->Parent());
}

// ---- DAOBase

DAOBase::DAOBase(IDispatch* Intf, DAOBase* Parent) : intf_(Intf), parent_(Parent) {
  // A null interface is accepted here; Call then fails with E_POINTER. The parent is a plain
  // pointer and is neither owned nor freed.
  if (intf_) intf_->AddRef();
}

DAOBase::~DAOBase() {
  // Destructors of derived classes have run by now, so cached child wrappers let go of their
  // interfaces before this one is released.
  FreeObj(owned_);
  if (intf_) intf_->Release();
}

void DAOBase::SetOwned(TObject* Value) {
  // Setting the object already held must not free it, since it is stored again below.
  if (owned_ != Value) FreeObj(owned_);
  owned_ = Value;
}

void DAOBase::SetIntf(IDispatch* Value) {
  // The new reference is taken before the old one is released, so assigning the same interface
  // cannot destroy it in between.
  if (Value) Value->AddRef();
  if (intf_) intf_->Release();
  intf_ = Value;
}

short DAOCollection::GetCount() const {
  short count = 0;
  Call("DAOCollection.GetCount", kCollectionCount, &count);
  return count;
}

void DAODynaCollection::Append(DAOBase* Object) {
  // The object stays the caller's to free after it has been appended.
  Call("DAODynaCollection.Append", kDynaAppend, Object ? Object->Intf() : nullptr);
}

void DAODynaCollection::Delete(const AnsiString& Name) {
  OleText name(Name);
  Call("DAODynaCollection.Delete", kDynaDelete, name.get());
}

DAODAO::~DAODAO() { FreeObj(cachedChild_); }

// ---- Engine

DAODBEngine::~DAODBEngine() {
  FreeObj(workspaces_);
  FreeObj(cachedEngineChild_);
}

DAOWorkspaces* DAODBEngine::GetWorkspaces() {
  return Cached(workspaces_, "DAODBEngine.GetWorkspaces", kEngineWorkspaces);
}

void DAODBEngine::CompactDatabase(const AnsiString& Source, const AnsiString& Destination,
                                  const Variant& DestinationLocale, const Variant& Options,
                                  const Variant& SourceLocale) {
  OleText source(Source), destination(Destination);
  // Call passes each VARIANT by value without taking ownership, so these locals must keep the
  // strings alive until it returns. The other members hold their arguments in locals for the same
  // reason.
  Variant locale = Arg(DestinationLocale), options = Arg(Options), sourceLocale = Arg(SourceLocale);
  Call("DAODBEngine.CompactDatabase", kEngineCompact, source.get(), destination.get(),
       locale.Data(), options.Data(), sourceLocale.Data());
}

void DAODBEngine::RepairDatabase(const AnsiString& Name) {
  OleText name(Name);
  Call("DAODBEngine.RepairDatabase", kEngineRepair, name.get());
}

DAOLocalEngine::DAOLocalEngine(bool Private, bool SilentFactoryFailure)
    : DAODBEngine(nullptr, nullptr) {
  DAOModuleState& state = State();
  const JetVersion& version = state.version;
  IClassFactory* factory = nullptr;
  // The lookup and the creation do not go through Call, so the switches are made by hand, and back
  // again before anything is thrown.
  SwitchToDaoFpu();
  HRESULT hr =
      CoGetClassObject(Private ? version.privateClass : version.engineClass, CLSCTX_INPROC_SERVER,
                       nullptr, kClassFactoryIid, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) {
    SwitchToAppFpu();
    // Only a failed factory lookup lets CreateDBEngineFor try another version. A failing
    // CreateInstance below raises EDAOError even in silent mode.
    if (SilentFactoryFailure) throw EDAOTryNextVersion(hr);
    DAOFailed("DAO.CreateEngineFactory", hr);
  }
  IDispatch* engine = nullptr;
  hr = factory->CreateInstance(nullptr, version.engineInterface, reinterpret_cast<void**>(&engine));
  factory->Release();
  SwitchToAppFpu();
  if (FAILED(hr)) DAOFailed("DAO.CreateEngine", hr);
  SetIntf(engine);
  // SetIntf added a reference of its own; dropping the one from CreateInstance leaves exactly the
  // wrapper's.
  engine->Release();
  // Kept loaded until the process ends.
  if (!state.libraryLoaded && version.library) {
    LoadLibraryA(version.library);
    state.libraryLoaded = true;
  }
}

void SelectJetVersion(int Version) {
  DAOModuleState& state = State();
  if (Version < 1 || Version > 3) {
    state.jetVersion = 0;
    // The class identifiers are zeroed along with the number; CreateDBEngineFor tests for 0 and
    // picks a version itself before it creates an engine.
    state.version = JetVersion{};
    return;
  }
  state.jetVersion = Version;
  state.version = kJetVersions[Version - 1];
}

int SelectedJetVersion() { return State().jetVersion; }

DAODBEngine* CreateDBEngineFor(bool Private) {
  // A chosen version is the only one tried, and its failure is reported with the real result code.
  if (SelectedJetVersion() != 0) return Create<DAOLocalEngine>(Private, false);
  for (int version : {3, 2, 1}) {
    // The constructor reads the version from the state, so it is selected before the attempt.
    // After a success it stays selected, and later engines use it directly.
    SelectJetVersion(version);
    try {
      return Create<DAOLocalEngine>(Private, true);
    } catch (const EDAOTryNextVersion&) {
    }
  }
  // Back to no selection, so the next call searches again. The error carries code 0 because no
  // single result stands for the three attempts.
  SelectJetVersion(0);
  throw EDAOError("DAO.CreateEngineFactory failed", 0);
}

DAODBEngine* CreateDBEngine() { return CreateDBEngineFor(false); }

// ---- Workspaces and databases

DAOWorkspace* DAOWorkspaces::GetItem(const Variant& Index) {
  Variant index = Arg(Index);
  // Starts as null so that Wrap can detect a call that succeeds without delivering an object, and
  // raise E_POINTER.
  IDispatch* result = nullptr;
  Call("DAOWorkspaces.GetItem", kCollectionItem, index.Data(), &result);
  return Wrap<DAOWorkspace>(result);
}

DAOWorkspace::~DAOWorkspace() {
  for (DAOBase*& child : cachedChildren_) FreeAndNil(child);
}

DAODatabase* DAOWorkspace::CreateDatabase(const AnsiString& Name, const AnsiString& Connect,
                                          const Variant& Options) {
  OleText name(Name), connect(Connect);
  Variant options = Arg(Options);
  IDispatch* result = nullptr;
  Call("DAOWorkspace.CreateDatabase", kWorkspaceCreateDatabase, name.get(), connect.get(),
       options.Data(), &result);
  return Wrap<DAODatabase>(result);
}

DAODatabase::~DAODatabase() {
  // The collections are freed here, which makes pointers obtained from GetTableDefs or
  // GetRelations invalid once the database wrapper is gone.
  FreeObj(tableDefs_);
  FreeObj(relations_);
  for (DAOBase*& child : cachedChildren_) FreeAndNil(child);
}

DAOTableDefs* DAODatabase::GetTableDefs() {
  return Cached(tableDefs_, "DAODatabase.GetTableDefs", kDatabaseTableDefs);
}

DAORelations* DAODatabase::GetRelations() {
  return Cached(relations_, "DAODatabase.GetRelations", kDatabaseRelations);
}

DAORecordset* DAODatabase::OpenRecordset(const AnsiString& Name, const Variant& Type,
                                         const Variant& Options) {
  OleText name(Name);
  Variant type = Arg(Type), options = Arg(Options);
  IDispatch* result = nullptr;
  Call("DAODatabase.OpenRecordset", kDatabaseOpenRecordset, name.get(), type.Data(), options.Data(),
       &result);
  return Wrap<DAORecordset>(result);
}

DAORelation* DAODatabase::CreateRelation(const Variant& Name, const Variant& Table,
                                         const Variant& ForeignTable, const Variant& Attributes) {
  Variant name = Arg(Name), table = Arg(Table), foreign = Arg(ForeignTable),
          attributes = Arg(Attributes);
  IDispatch* result = nullptr;
  Call("DAODatabase.CreateRelation", kDatabaseCreateRelation, name.Data(), table.Data(),
       foreign.Data(), attributes.Data(), &result);
  return Wrap<DAORelation>(result);
}

DAOTableDef* DAODatabase::CreateTableDef(const Variant& Name, const Variant& Attributes,
                                         const Variant& SourceTable, const Variant& Connect) {
  Variant name = Arg(Name), attributes = Arg(Attributes), source = Arg(SourceTable),
          connect = Arg(Connect);
  IDispatch* result = nullptr;
  Call("DAODatabase.CreateTableDef", kDatabaseCreateTableDef, name.Data(), attributes.Data(),
       source.Data(), connect.Data(), &result);
  // In DAO a new table definition becomes part of the database only when it is appended to
  // GetTableDefs(), after its fields have been added.
  return Wrap<DAOTableDef>(result);
}

void DAODatabase::NewPassword(const AnsiString& OldPassword, const AnsiString& NewPassword) {
  // The database password is the master password.
  CheckNewMasterPassword(NewPassword);
  // The check above returns nothing that is used here, so only an exception from it keeps DAO from
  // being called with the new password.
  OleText oldPassword(OldPassword), newPassword(NewPassword);
  Call("DAODatabase.NewPassword", kDatabaseNewPassword, oldPassword.get(), newPassword.get());
}

// ---- Table definitions

DAOTableDef* DAOTableDefs::GetItem(const Variant& Index) {
  Variant index = Arg(Index);
  IDispatch* result = nullptr;
  Call("DAOTableDefs.GetItem", kCollectionItem, index.Data(), &result);
  return Wrap<DAOTableDef>(result);
}

DAOTableDef::~DAOTableDef() {
  FreeObj(fields_);
  FreeObj(indexes_);
}

AnsiString DAOTableDef::GetName() const {
  BSTR name = nullptr;
  Call("DAOTableDef.GetName", kTableDefName, &name);
  return TakeText(name);
}

DAOFields* DAOTableDef::GetFields() {
  return Cached(fields_, "DAOTableDef.GetFields", kTableDefFields);
}

DAOIndexes* DAOTableDef::GetIndexes() {
  return Cached(indexes_, "DAOTableDef.GetIndexes", kTableDefIndexes);
}

DAOField* DAOTableDef::CreateField(const Variant& Name, const Variant& Type, const Variant& Size) {
  Variant name = Arg(Name), type = Arg(Type), size = Arg(Size);
  IDispatch* result = nullptr;
  Call("DAOTableDef.CreateField", kTableDefCreateField, name.Data(), type.Data(), size.Data(),
       &result);
  // The field is not yet part of the table; it still has to be appended to GetFields().
  return Wrap<DAOField>(result);
}

DAOIndex* DAOTableDef::CreateIndex(const Variant& Name) {
  Variant name = Arg(Name);
  IDispatch* result = nullptr;
  Call("DAOTableDef.CreateIndex", kTableDefCreateIndex, name.Data(), &result);
  return Wrap<DAOIndex>(result);
}

// ---- Recordsets

DAORecordset::~DAORecordset() {
  for (DAOBase*& child : cachedChildren_) FreeAndNil(child);
}

bool DAORecordset::GetEOF() const {
  VARIANT_BOOL eof = VARIANT_FALSE;
  Call("DAORecordset.GetEOF", kRecordsetEOF, &eof);
  // Compared with VARIANT_FALSE, so that any nonzero value counts as the end.
  return eof != VARIANT_FALSE;
}

Variant DAORecordset::GetCollect(const Variant& Item) const {
  Variant item = Arg(Item);
  VARIANT value;
  VariantInit(&value);
  Call("DAORecordset.GetCollect", kRecordsetGetCollect, item.Data(), &value);
  Variant result = Variant::FromOle(value);
  // Frees the string or object DAO returned in the variant, which is why the conversion comes
  // first.
  VariantClear(&value);
  return result;
}

void DAORecordset::SetCollect(const Variant& Item, const Variant& Value) {
  // The value bypasses Arg: an empty one is stored as such instead of being turned into the
  // missing-argument variant.
  Variant item = Arg(Item), value = Value.ToOle();
  Call("DAORecordset.SetCollect", kRecordsetSetCollect, item.Data(), value.Data());
}

void DAORecordset::AddNew() { Call("DAORecordset.AddNew", kRecordsetAddNew); }

// Makes the current record editable; SetCollect then changes its fields, and Update saves them.
// AddNew starts the same sequence for a new record.
void DAORecordset::Edit() { Call("DAORecordset.Edit", kRecordsetEdit); }

void DAORecordset::MoveNext() { Call("DAORecordset.MoveNext", kRecordsetMoveNext); }

// Moving to another record before this call discards the changes made since Edit or AddNew.
void DAORecordset::Update() { Call("DAORecordset.Update", kRecordsetUpdate); }

// ---- Fields

DAOField* DAOFields::GetItem(const Variant& Index) {
  Variant index = Arg(Index);
  IDispatch* result = nullptr;
  Call("DAOFields.GetItem", kCollectionItem, index.Data(), &result);
  return Wrap<DAOField>(result);
}

void DAOField::SetName(const AnsiString& Value) {
  OleText name(Value);
  Call("DAOField.SetName", kFieldName, name.get());
}

void DAOField::SetSize(int Value) {
  // Call builds the function's signature from the argument types, so the cast gives it the long
  // that the interface declares.
  Call("DAOField.SetSize", kFieldSize, static_cast<long>(Value));
}

void DAOField::SetAttributes(int Value) {
  Call("DAOField.SetAttributes", kFieldAttributes, static_cast<long>(Value));
}

void DAOField::SetAllowZeroLength(bool Value) {
  Call("DAOField.SetAllowZeroLength", kFieldAllowZeroLength, OleBool(Value));
}

void DAOField::SetForeignName(const AnsiString& Value) {
  OleText name(Value);
  // Meant for a field of a relation: it names the matching field in the foreign table, while
  // SetName names the one in the primary table.
  Call("DAOField.SetForeignName", kFieldForeignName, name.get());
}

// ---- Indexes

DAOIndex* DAOIndexes::GetItem(const Variant& Index) {
  Variant index = Arg(Index);
  IDispatch* result = nullptr;
  Call("DAOIndexes.GetItem", kCollectionItem, index.Data(), &result);
  return Wrap<DAOIndex>(result);
}

DAOIndex::~DAOIndex() { FreeObj(fields_); }

AnsiString DAOIndex::GetName() const {
  BSTR name = nullptr;
  Call("DAOIndex.GetName", kIndexGetName, &name);
  return TakeText(name);
}

void DAOIndex::SetName(const AnsiString& Value) {
  OleText name(Value);
  Call("DAOIndex.SetName", kIndexSetName, name.get());
}

void DAOIndex::SetUnique(bool Value) { Call("DAOIndex.SetUnique", kIndexUnique, OleBool(Value)); }

void DAOIndex::SetRequired(bool Value) {
  Call("DAOIndex.SetRequired", kIndexRequired, OleBool(Value));
}

void DAOIndex::SetIgnoreNulls(bool Value) {
  Call("DAOIndex.SetIgnoreNulls", kIndexIgnoreNulls, OleBool(Value));
}

void DAOIndex::SetPrimary(bool Value) {
  Call("DAOIndex.SetPrimary", kIndexPrimary, OleBool(Value));
}

DAOIndexFields* DAOIndex::GetFields() {
  // Made on the first call and returned again afterwards; a failing call leaves the cache null, so
  // the next one tries again.
  return Cached(fields_, "DAOIndex.GetFields", kIndexFields);
}

DAOField* DAOIndex::CreateField(const Variant& Name, const Variant& Type, const Variant& Size) {
  Variant name = Arg(Name), type = Arg(Type), size = Arg(Size);
  IDispatch* result = nullptr;
  Call("DAOIndex.CreateField", kIndexCreateField, name.Data(), type.Data(), size.Data(), &result);
  // For an index, the name refers to a field of the table. The new object takes effect once it is
  // appended to GetFields().
  return Wrap<DAOField>(result);
}

// ---- Relations

DAORelation::~DAORelation() { FreeObj(fields_); }

DAOFields* DAORelation::GetFields() {
  return Cached(fields_, "DAORelation.GetFields", kRelationFields);
}

DAOField* DAORelation::CreateField(const Variant& Name, const Variant& Type, const Variant& Size) {
  Variant name = Arg(Name), type = Arg(Type), size = Arg(Size);
  IDispatch* result = nullptr;
  Call("DAORelation.CreateField", kRelationCreateField, name.Data(), type.Data(), size.Data(),
       &result);
  // As with an index, the field must be appended to GetFields(), and the finished relation to the
  // database's GetRelations().
  return Wrap<DAOField>(result);
}

// One line for each class the header declares with KL_CLASS_EXTERN or KL_CLASS_META_EXTERN; a new
// wrapper class needs its own here.
KL_CLASS_IMPL(EDAOError)
KL_CLASS_IMPL(DAOBase)
KL_CLASS_IMPL(DAOCollection)
KL_CLASS_IMPL(DAODynaCollection)
KL_CLASS_IMPL(DAODAO)
KL_CLASS_IMPL(DAODBEngine)
KL_CLASS_IMPL(DAOLocalEngine)
KL_CLASS_IMPL(EDAOTryNextVersion)
KL_CLASS_IMPL(DAOWorkspaces)
KL_CLASS_IMPL(DAOWorkspace)
KL_CLASS_IMPL(DAODatabase)
KL_CLASS_IMPL(DAOTableDefs)
KL_CLASS_IMPL(DAOTableDef)
KL_CLASS_IMPL(DAORecordset)
KL_CLASS_IMPL(DAOFields)
KL_CLASS_IMPL(DAOField)
KL_CLASS_IMPL(DAOIndexes)
KL_CLASS_IMPL(DAOIndexFields)
KL_CLASS_IMPL(DAOIndex)
KL_CLASS_IMPL(DAORelations)
KL_CLASS_IMPL(DAORelation)
