// The base of the library's objects: an explicit function table behind each
// interface pointer, the reference count, and the guard that turns failures
// into automation results.
//
// An interface pointer points at a DaoInterface: the table first, as every
// caller expects, then the object it belongs to. Tables are structs of
// function pointers laid out slot by slot; each table checks the slot of its
// members at compile time.
#pragma once

#include <windows.h>
// after windows.h
#include <oleauto.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "DaoApi.h"

namespace dao {

class DaoObject;

struct DaoInterface {
  const void* table;
  DaoObject* self;
};

// An unserved slot: on this platform the caller clears its own arguments, so
// one function answers for every signature.
HRESULT STDMETHODCALLTYPE NotImplemented(DaoInterface*);
using UnservedFn = HRESULT(STDMETHODCALLTYPE*)(DaoInterface*);
struct Unserved {
  UnservedFn fn = &NotImplemented;
};

// A served slot: a function of the interface pointer and its arguments.
template <class... Args>
using Slot = HRESULT(STDMETHODCALLTYPE*)(DaoInterface*, Args...);

// Slots 0 to 6.
struct DispatchTable {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(DaoInterface*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(DaoInterface*);
  ULONG(STDMETHODCALLTYPE* Release)(DaoInterface*);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfoCount)(DaoInterface*, UINT*);
  Unserved GetTypeInfo, GetIDsOfNames, Invoke;
};
extern const DispatchTable kDispatch;

#define DAO_SLOT(Table, Member, Slot) \
  static_assert(offsetof(Table, Member) == (Slot) * sizeof(void*), #Table "." #Member)

// The failure of a member: the automation result it answers.
struct DaoFailure {
  HRESULT result;
};
[[noreturn]] inline void Fail(HRESULT result) { throw DaoFailure{result}; }
// Raises the engine's failure as its automation result.
void Check(OdaResult code);

// Counts the library's live objects; while there are any, the library holds
// the engine library loaded.
class DaoObject {
 public:
  DaoObject(const DaoObject&) = delete;
  DaoObject& operator=(const DaoObject&) = delete;

  DaoInterface* Intf() { return &intf_; }
  IDispatch* Dispatch() { return reinterpret_cast<IDispatch*>(&intf_); }
  ULONG AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Release();
  // The interface of this object for Iid, or null.
  virtual void* Find(REFIID iid);

  // The object behind one of our interface pointers when it has that table.
  template <class T>
  static T* Of(IUnknown* unknown, const void* table) {
    auto* intf = reinterpret_cast<DaoInterface*>(unknown);
    if (!intf || intf->table != table) return nullptr;
    return static_cast<T*>(intf->self);
  }

 protected:
  explicit DaoObject(const void* table);
  virtual ~DaoObject();

 private:
  DaoInterface intf_;
  LONG refs_ = 1;
};

// A counted reference to one of our objects.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* adopted) : p_(adopted) {}  // takes over a reference
  Ref(const Ref& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() {
    if (p_) p_->Release();
  }
  static Ref Share(T* p) {
    if (p) p->AddRef();
    return Ref(p);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to an interface result.
  IDispatch* Detach() { return std::exchange(p_, nullptr)->Dispatch(); }

 private:
  T* p_ = nullptr;
};

// Runs Body on the object behind Intf; a failure becomes its result.
template <class T, class F>
HRESULT Guard(DaoInterface* intf, F&& body) {
  try {
    body(*static_cast<T*>(intf->self));
    return S_OK;
  } catch (const DaoFailure& failure) {
    return failure.result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

template <class P>
P& Out(P* pointer) {
  if (!pointer) Fail(E_POINTER);
  return *pointer;
}

// Texts: the engine speaks the system code page.
std::string Ansi(const wchar_t* text);
BSTR OleString(const std::string& ansi);
// A text, number or missing argument of a member.
std::string TextOf(const VARIANT& value);
bool IsMissing(const VARIANT& value);
long LongOf(const VARIANT& value, long missing);
// The password of a connect text (";LANGID=...;pwd=secret"): all after "pwd=".
std::string PasswordOf(const std::string& connect);

// The library's object count and its hold on the engine library.
void ObjectMade();
void ObjectGone();
bool CanUnload();
void LockServer(bool lock);

}  // namespace dao
