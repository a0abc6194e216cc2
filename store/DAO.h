// Thin wrappers of the DAO automation interfaces. Each member calls its
// interface function by the slot of the function table, with the DAO
// floating-point environment in force, and turns a failing result into
// EDAOError "<Class>.<Member> failed" carrying the result code.
//
// Collections a wrapper hands out (Fields, Indexes, TableDefs ...) are made on
// first use, kept, and freed with the wrapper; items and objects of the
// Create... members are new wrappers that the caller frees.
#pragma once

#include <windows.h>
// after windows.h
#include <ole2.h>

#include "StartupTable.h"
#include "SysUtils.h"
#include "Variants.h"

class EDAOError : public Exception {
  KL_CLASS_EXTERN(EDAOError, Exception)
 public:
  EDAOError(const AnsiString& Msg, HRESULT Code) : Exception(Msg), errorCode_(Code) {}
  // The automation result code.
  int32_t ErrorCode() const { return errorCode_; }

 private:
  int32_t errorCode_ = 0;
};

KL_EXCEPTION(EDAOConvError, Exception)

class DAOBase;

// Class references of the wrappers, with their four virtual constructors; the
// last three check their argument and end in Create.
class DAOBaseMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  // Holds a reference to Intf; Parent is the wrapper that handed it out.
  virtual DAOBase* Create(IDispatch* Intf, DAOBase* Parent) const;
  // Value is a raw automation variant that must hold VT_DISPATCH.
  virtual DAOBase* CreateFromVariant(const VARIANT& Value, DAOBase* Parent) const;
  // Value must hold varDispatch; no parent.
  virtual DAOBase* CreateFromOleVariant(const Variant& Value) const;
  // A second wrapper of the same interface and parent.
  virtual DAOBase* CreateCopy(const DAOBase* Source) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    DAOBase* Create(IDispatch* Intf, DAOBase* Parent) const override;
  };
};

class DAOBase : public TObject {
  KL_CLASS_META_EXTERN(DAOBase, TObject, DAOBaseMeta)
 public:
  DAOBase(IDispatch* Intf, DAOBase* Parent);
  ~DAOBase() override;
  DAOBase(const DAOBase&) = delete;
  DAOBase& operator=(const DAOBase&) = delete;

  IDispatch* Intf() const { return intf_; }
  DAOBase* Parent() const { return parent_; }
  // An object the wrapper owns and frees.
  TObject* Owned() const { return owned_; }
  void SetOwned(TObject* Value);

 protected:
  // Calls slot Slot of the interface with the arguments; Member names the
  // wrapper's member in the failure.
  template <class... Args>
  void Call(const char* Member, int Slot, Args... args) const;
  // A new wrapper of class T for an interface result (taking over its reference).
  template <class T>
  T* Wrap(IDispatch* Result);
  // The cached wrapper of a collection getter at Slot.
  template <class T>
  T* Cached(T*& Cache, const char* Member, int Slot);

  // Changes the interface (for engine creation).
  void SetIntf(IDispatch* Value);

 private:
  IDispatch* intf_ = nullptr;
  DAOBase* parent_ = nullptr;
  TObject* owned_ = nullptr;
};

class DAOCollection : public DAOBase {
  KL_CLASS_EXTERN(DAOCollection, DAOBase)
 public:
  using DAOBase::DAOBase;
  short GetCount() const;
};

class DAODynaCollection : public DAOCollection {
  KL_CLASS_EXTERN(DAODynaCollection, DAOCollection)
 public:
  using DAOCollection::DAOCollection;
  void Append(DAOBase* Object);
  void Delete(const AnsiString& Name);
};

class DAODAO : public DAOBase {
  KL_CLASS_EXTERN(DAODAO, DAOBase)
 public:
  using DAOBase::DAOBase;
  ~DAODAO() override;

 protected:
  DAOBase* cachedChild_ = nullptr;
};

class DAOWorkspaces;
class DAOWorkspace;
class DAODatabase;
class DAOTableDefs;
class DAOTableDef;
class DAORelations;
class DAORelation;
class DAORecordset;
class DAOFields;
class DAOField;
class DAOIndexes;
class DAOIndex;
class DAOIndexFields;

class DAODBEngine : public DAODAO {
  KL_CLASS_EXTERN(DAODBEngine, DAODAO)
 public:
  using DAODAO::DAODAO;
  ~DAODBEngine() override;
  DAOWorkspaces* GetWorkspaces();
  // Options 6 with ";pwd=..." as the destination locale keeps the password.
  void CompactDatabase(const AnsiString& Source, const AnsiString& Destination,
                       const Variant& DestinationLocale = Variant(),
                       const Variant& Options = Variant(), const Variant& SourceLocale = Variant());
  // Checks a closed file; needs no password.
  void RepairDatabase(const AnsiString& Name);

 private:
  DAOWorkspaces* workspaces_ = nullptr;
  DAOBase* cachedEngineChild_ = nullptr;
};

// An engine of the selected Jet version, from the class factory of its
// in-process server.
class DAOLocalEngine : public DAODBEngine {
  KL_CLASS_EXTERN(DAOLocalEngine, DAODBEngine)
 public:
  // Private takes the private engine class. With SilentFactoryFailure a
  // failed factory lookup raises EDAOTryNextVersion instead of EDAOError.
  DAOLocalEngine(bool Private, bool SilentFactoryFailure);
  // Not a wrapper of a given interface: the class reference's Create must not
  // take the pointers for the two flags.
  DAOLocalEngine(IDispatch*, DAOBase*) = delete;
};

// Raised by DAOLocalEngine for a missing factory when asked to stay silent.
class EDAOTryNextVersion : public EAbort {
  KL_CLASS_EXTERN(EDAOTryNextVersion, EAbort)
 public:
  explicit EDAOTryNextVersion(HRESULT Code) : errorCode_(Code) {}
  int32_t ErrorCode() const { return errorCode_; }

 private:
  int32_t errorCode_ = 0;
};

class DAOWorkspaces : public DAODynaCollection {
  KL_CLASS_EXTERN(DAOWorkspaces, DAODynaCollection)
 public:
  using DAODynaCollection::DAODynaCollection;
  DAOWorkspace* GetItem(const Variant& Index);
};

class DAOWorkspace : public DAODAO {
  KL_CLASS_EXTERN(DAOWorkspace, DAODAO)
 public:
  using DAODAO::DAODAO;
  ~DAOWorkspace() override;
  DAODatabase* CreateDatabase(const AnsiString& Name, const AnsiString& Connect,
                              const Variant& Options = Variant());

 private:
  DAOBase* cachedChildren_[3] = {};
};

class DAODatabase : public DAODAO {
  KL_CLASS_EXTERN(DAODatabase, DAODAO)
 public:
  using DAODAO::DAODAO;
  ~DAODatabase() override;
  DAOTableDefs* GetTableDefs();
  DAORelations* GetRelations();
  // Type 1: a table-type recordset.
  DAORecordset* OpenRecordset(const AnsiString& Name, const Variant& Type = Variant(),
                              const Variant& Options = Variant());
  DAORelation* CreateRelation(const Variant& Name, const Variant& Table,
                              const Variant& ForeignTable, const Variant& Attributes);
  DAOTableDef* CreateTableDef(const Variant& Name, const Variant& Attributes = Variant(),
                              const Variant& SourceTable = Variant(),
                              const Variant& Connect = Variant());
  void NewPassword(const AnsiString& OldPassword, const AnsiString& NewPassword);

 private:
  DAOTableDefs* tableDefs_ = nullptr;
  DAORelations* relations_ = nullptr;
  DAOBase* cachedChildren_[3] = {};
};

class DAOTableDefs : public DAODynaCollection {
  KL_CLASS_EXTERN(DAOTableDefs, DAODynaCollection)
 public:
  using DAODynaCollection::DAODynaCollection;
  DAOTableDef* GetItem(const Variant& Index);
};

class DAOTableDef : public DAODAO {
  KL_CLASS_EXTERN(DAOTableDef, DAODAO)
 public:
  using DAODAO::DAODAO;
  ~DAOTableDef() override;
  AnsiString GetName() const;
  DAOFields* GetFields();
  DAOIndexes* GetIndexes();
  DAOField* CreateField(const Variant& Name, const Variant& Type, const Variant& Size = Variant());
  DAOIndex* CreateIndex(const Variant& Name);

 private:
  DAOFields* fields_ = nullptr;
  DAOIndexes* indexes_ = nullptr;
};

class DAORecordset : public DAODAO {
  KL_CLASS_EXTERN(DAORecordset, DAODAO)
 public:
  using DAODAO::DAODAO;
  ~DAORecordset() override;
  bool GetEOF() const;
  Variant GetCollect(const Variant& Item) const;
  void SetCollect(const Variant& Item, const Variant& Value);
  void AddNew();
  void Edit();
  void MoveNext();
  void Update();

 private:
  DAOBase* cachedChildren_[2] = {};
};

class DAOFields : public DAODynaCollection {
  KL_CLASS_EXTERN(DAOFields, DAODynaCollection)
 public:
  using DAODynaCollection::DAODynaCollection;
  DAOField* GetItem(const Variant& Index);
};

class DAOField : public DAODAO {
  KL_CLASS_EXTERN(DAOField, DAODAO)
 public:
  using DAODAO::DAODAO;
  void SetName(const AnsiString& Value);
  void SetSize(int Value);
  void SetAttributes(int Value);
  void SetAllowZeroLength(bool Value);
  void SetForeignName(const AnsiString& Value);
};

class DAOIndexes : public DAODynaCollection {
  KL_CLASS_EXTERN(DAOIndexes, DAODynaCollection)
 public:
  using DAODynaCollection::DAODynaCollection;
  DAOIndex* GetItem(const Variant& Index);
};

class DAOIndexFields : public DAODynaCollection {
  KL_CLASS_EXTERN(DAOIndexFields, DAODynaCollection)
 public:
  using DAODynaCollection::DAODynaCollection;
};

class DAOIndex : public DAODAO {
  KL_CLASS_EXTERN(DAOIndex, DAODAO)
 public:
  using DAODAO::DAODAO;
  ~DAOIndex() override;
  AnsiString GetName() const;
  void SetName(const AnsiString& Value);
  void SetUnique(bool Value);
  void SetRequired(bool Value);
  void SetIgnoreNulls(bool Value);
  void SetPrimary(bool Value);
  DAOIndexFields* GetFields();
  DAOField* CreateField(const Variant& Name, const Variant& Type = Variant(),
                        const Variant& Size = Variant());

 private:
  DAOIndexFields* fields_ = nullptr;
};

class DAORelations : public DAODynaCollection {
  KL_CLASS_EXTERN(DAORelations, DAODynaCollection)
 public:
  using DAODynaCollection::DAODynaCollection;
};

class DAORelation : public DAODAO {
  KL_CLASS_EXTERN(DAORelation, DAODAO)
 public:
  using DAODAO::DAODAO;
  ~DAORelation() override;
  DAOFields* GetFields();
  DAOField* CreateField(const Variant& Name, const Variant& Type = Variant(),
                        const Variant& Size = Variant());

 private:
  DAOFields* fields_ = nullptr;
};

// Engine creation. 1: Jet 3.0, 2: Jet 3.5, 3: Jet 4.0; anything else selects
// none. This program's engines are Jet 3.5 (selected at start-up).
void SelectJetVersion(int Version);
int SelectedJetVersion();
// An engine of the selected version, or of the first of 4.0, 3.5 and 3.0
// that is available when none is selected. The caller frees it.
DAODBEngine* CreateDBEngineFor(bool Private);
DAODBEngine* CreateDBEngine();

// The floating-point environments: DAO's while a DAO function runs.
void SwitchToDaoFpu();
void SwitchToAppFpu();

// The missing-argument variant (VT_ERROR, parameter not found).
const Variant& DAOMissingArg();

// The DAO library's class factories, registered for this process by the
// unit's start-up. Revoking them makes Jet 3.5 unavailable; registering
// again brings it back.
void RegisterDAOClassFactories();
void RevokeDAOClassFactories();

// The unit: COM, the missing-argument variant, the saved environments and the
// class factories; then the unit that selects Jet 3.5.
extern const TUnitEntry DAOUnit;
extern const TUnitEntry DAOJetVersionUnit;

// ---- Templates

template <class Base, class C>
DAOBase* DAOBaseMeta::Ctor<Base, C>::Create(IDispatch* Intf, DAOBase* Parent) const {
  if constexpr (std::is_constructible_v<C, IDispatch*, DAOBase*>)
    return ::Create<C>(Intf, Parent);
  else
    return Base::Create(Intf, Parent);
}

// Raises EDAOError for a failing result (after switching back).
[[noreturn]] void DAOFailed(const char* Member, HRESULT Result);

template <class... Args>
void DAOBase::Call(const char* Member, int Slot, Args... args) const {
  if (!intf_) DAOFailed(Member, E_POINTER);
  using Fn = HRESULT(STDMETHODCALLTYPE*)(IDispatch*, Args...);
  auto fn = reinterpret_cast<Fn>((*reinterpret_cast<void* const* const*>(intf_))[Slot]);
  SwitchToDaoFpu();
  HRESULT result = fn(intf_, args...);
  SwitchToAppFpu();
  if (FAILED(result)) DAOFailed(Member, result);
}

template <class T>
T* DAOBase::Wrap(IDispatch* Result) {
  if (!Result) DAOFailed("DAOBase.Wrap", E_POINTER);
  T* wrapper;
  try {
    wrapper = ::Create<T>(Result, this);
  } catch (...) {
    Result->Release();
    throw;
  }
  Result->Release();
  return wrapper;
}

template <class T>
T* DAOBase::Cached(T*& Cache, const char* Member, int Slot) {
  if (!Cache) {
    IDispatch* result = nullptr;
    Call(Member, Slot, &result);
    Cache = Wrap<T>(result);
  }
  return Cache;
}
