/*
 * Gives the automation objects their shared footing: the IDispatch slots, reference counting,
 * conversion of arguments and texts, and the hold on the engine library. A call arrives with a
 * DaoInterface pointer, whose self leads to the object that does the work. Making and destroying
 * objects moves one module-wide count, and its steps from 0 to 1 and back start and stop the
 * engine. Failed conversions throw DaoFailure, so members must call them under Guard or a catch of
 * their own.
 */
#include "DaoObject.h"

#include <cwctype>

#include "Bde.h"

namespace dao {

namespace {

// The library's module state: its objects, the server locks of its callers,
// and whether it holds the engine library loaded for its objects.
struct ServerState {
  LONG objects = 0;
  LONG locks = 0;
};

ServerState& Server() {
  static ServerState state;
  return state;
}

HRESULT STDMETHODCALLTYPE QueryInterfaceOf(DaoInterface* intf, REFIID iid, void** result) {
  if (!result) return E_POINTER;
  *result = intf->self->Find(iid);
  if (!*result) return E_NOINTERFACE;
  // Find hands out a plain pointer; the reference the caller will release is added here.
  intf->self->AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE AddRefOf(DaoInterface* intf) { return intf->self->AddRef(); }

ULONG STDMETHODCALLTYPE ReleaseOf(DaoInterface* intf) { return intf->self->Release(); }

HRESULT STDMETHODCALLTYPE TypeInfoCountOf(DaoInterface*, UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

}  // namespace

HRESULT STDMETHODCALLTYPE NotImplemented(DaoInterface*) { return E_NOTIMPL; }

// Every slot is a constant address, so this table is filled before any dynamic initialisation and
// the tables that copy it as their first seven slots can rely on it.
const DispatchTable kDispatch = {
    &QueryInterfaceOf, &AddRefOf, &ReleaseOf, &TypeInfoCountOf, {}, {}, {}};
DAO_SLOT(DispatchTable, GetTypeInfoCount, 3);
DAO_SLOT(DispatchTable, Invoke, 6);

void Check(OdaResult code) {
  if (code) Fail(DaoResultOf(code));
}

DaoObject::DaoObject(const void* table) : intf_{table, this} { ObjectMade(); }

// Members of derived classes are already destroyed here, so engine handles they release go before
// the engine can stop.
DaoObject::~DaoObject() { ObjectGone(); }

ULONG DaoObject::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

void* DaoObject::Find(REFIID iid) {
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch)) return &intf_;
  return nullptr;
}

std::string Ansi(const wchar_t* text) {
  if (!text || !*text) return {};
  // With -1 as the length, n counts the terminator: "abc" gives n = 4 and a string of 3.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), n, nullptr, nullptr);
  return result;
}

BSTR OleString(const std::string& ansi) {
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  BSTR result = SysAllocStringLen(nullptr, n);
  if (!result) Fail(E_OUTOFMEMORY);
  if (n) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), result, n);
  return result;
}

bool IsMissing(const VARIANT& value) {
  return value.vt == VT_EMPTY || (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND);
}

std::string TextOf(const VARIANT& value) {
  if (IsMissing(value) || value.vt == VT_NULL) return {};
  if (value.vt == VT_BSTR) return Ansi(value.bstrVal);
  VARIANT text;
  VariantInit(&text);
  HRESULT hr = VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR);
  if (FAILED(hr)) Fail(hr);
  std::string result = Ansi(text.bstrVal);
  VariantClear(&text);
  return result;
}

long LongOf(const VARIANT& value, long missing) {
  if (IsMissing(value)) return missing;
  VARIANT number;
  VariantInit(&number);
  HRESULT hr = VariantChangeType(&number, const_cast<VARIANT*>(&value), 0, VT_I4);
  if (FAILED(hr)) Fail(hr);
  return number.lVal;
}

std::string PasswordOf(const std::string& connect) {
  for (size_t i = 0; i + 4 <= connect.size(); ++i) {
    // The key counts only at the start or after a semicolon, so "oldpwd=x" is passed over.
    if ((i == 0 || connect[i - 1] == ';') && _strnicmp(connect.c_str() + i, "pwd=", 4) == 0)
      return connect.substr(i + 4);
  }
  return {};
}

void ObjectMade() {
  if (InterlockedIncrement(&Server().objects) == 1) {
    // The engine's code stays loaded while any object may call it, also when
    // the connection that loaded it stops the engine first.
    OdaResult rc = Bde::StartEngine(nullptr);
    if (rc) {
      // The constructor fails, so no destructor will take this object off the count; undone here,
      // the next object tries the start again.
      InterlockedDecrement(&Server().objects);
      Fail(DaoResultOf(rc));
    }
  }
}

void ObjectGone() {
  if (InterlockedDecrement(&Server().objects) == 0) Bde::StopEngine();
}

bool CanUnload() { return Server().objects == 0 && Server().locks == 0; }

void LockServer(bool lock) {
  if (lock)
    InterlockedIncrement(&Server().locks);
  else
    InterlockedDecrement(&Server().locks);
}

}  // namespace dao
