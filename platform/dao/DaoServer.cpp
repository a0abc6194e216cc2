// The library's exports: the class factories of the engine classes, whether
// the library may be unloaded, and the database object of an engine handle.
#include "DaoModel.h"

namespace dao {

namespace {

constexpr GUID kClassFactory2Iid = {
    0xB196B28F, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The factories are the library's own; they count no references.
struct FactoryTable {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(DaoInterface*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(DaoInterface*);
  ULONG(STDMETHODCALLTYPE* Release)(DaoInterface*);
  HRESULT(STDMETHODCALLTYPE* CreateInstance)(DaoInterface*, IUnknown*, REFIID, void**);
  HRESULT(STDMETHODCALLTYPE* LockServer)(DaoInterface*, BOOL);
  // The licensing functions of the second factory interface: no licence is
  // needed, so none is handed out.
  Unserved GetLicInfo, RequestLicKey, CreateInstanceLic;
};
DAO_SLOT(FactoryTable, CreateInstance, 3);
DAO_SLOT(FactoryTable, LockServer, 4);
DAO_SLOT(FactoryTable, CreateInstanceLic, 7);

const FactoryTable kFactoryTable = {
    [](DaoInterface* self, REFIID iid, void** result) -> HRESULT {
      if (!result) return E_POINTER;
      *result = nullptr;
      if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory) &&
          !IsEqualGUID(iid, kClassFactory2Iid))
        return E_NOINTERFACE;
      *result = self;
      return S_OK;
    },
    [](DaoInterface*) -> ULONG { return 2; },
    [](DaoInterface*) -> ULONG { return 1; },
    [](DaoInterface*, IUnknown* outer, REFIID iid, void** result) -> HRESULT {
      if (!result) return E_POINTER;
      *result = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      try {
        Ref<DBEngine> engine(new DBEngine);
        *result = engine->Find(iid);
        if (!*result) return E_NOINTERFACE;
        engine->AddRef();
        return S_OK;
      } catch (const DaoFailure& failure) {
        return failure.result;
      } catch (...) {
        return E_OUTOFMEMORY;
      }
    },
    [](DaoInterface*, BOOL lock) -> HRESULT {
      dao::LockServer(lock != FALSE);
      return S_OK;
    },
    {},
    {},
    {},
};

// The engine class and the private engine class make the same engine.
DaoInterface g_Factory = {&kFactoryTable, nullptr};

}  // namespace

}  // namespace dao

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!IsEqualGUID(clsid, CLSID_DaoDBEngine) && !IsEqualGUID(clsid, CLSID_DaoPrivDBEngine))
    return CLASS_E_CLASSNOTAVAILABLE;
  return dao::kFactoryTable.QueryInterface(&dao::g_Factory, iid, result);
}

HRESULT WINAPI DllCanUnloadNow() { return dao::CanUnload() ? S_OK : S_FALSE; }

HRESULT WINAPI DaoDatabaseFromEngine(hOdaDb database, IDispatch** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!database) return DaoResultOf(ODA_ERR_INVALID_HANDLE);
  try {
    auto conn = std::make_shared<dao::Connection>();
    conn->db = database;
    *result = dao::Ref<dao::Database>(new dao::Database(conn)).Detach();
    return S_OK;
  } catch (const dao::DaoFailure& failure) {
    return failure.result;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // extern "C"
