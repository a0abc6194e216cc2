// The object model every class of the system stands on: TObject, class
// references (metaclasses) with virtual constructors and class-level virtual
// operations, checked casts, and events (closures of object and method).
#pragma once

#include <guiddef.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using AnsiString = std::string;   // bytes in the system code page; positions count from 1
using WideString = std::wstring;  // UTF-16
using TDateTime = double;         // OLE date: days since 1899-12-30, time as the fraction

class TObject;
class TMetaClass;
using TClass = const TMetaClass*;

[[noreturn]] void AbstractError(const char* className);  // raises EAbstractError

// A class reference. Each class has exactly one, reached by Cls::StaticClass()
// or obj->ClassType(). Hierarchies with virtual constructors or class-level
// virtual operations derive their own metaclass from this one; see KL_CLASS.
//
// Ctor<Base, C> is the implementation that the class macro instantiates for
// class C on the metaclass Base. A metaclass that introduces a virtual
// constructor defines its own Ctor (deriving from its parent's Ctor) so that
// the constructor creates a C; a metaclass that only adds class-level
// operations inherits the template unchanged.
class TMetaClass {
 public:
  TMetaClass(const char* name, TClass parent) : name_(name), parent_(parent) {}
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;
  virtual ~TMetaClass() = default;

  AnsiString ClassName() const { return name_; }
  TClass ClassParent() const { return parent_; }
  bool InheritsFrom(TClass ancestor) const {
    for (TClass c = this; c; c = c->parent_)
      if (c == ancestor) return true;
    return false;
  }
  // Creates an instance through the default constructor (AfterConstruction included).
  virtual TObject* NewInstance() const { AbstractError(name_); }

  template <class Base, class C>
  class Ctor : public Base {
   public:
    using Base::Base;
    TObject* NewInstance() const override;
  };

 private:
  const char* name_;
  TClass parent_;
};

// The members every class declares; StaticClass() is declared or defined by
// the macro that uses this one.
#define KL_CLASS_HEAD_(Cls, Parent, Meta)                     \
 public:                                                      \
  using inherited = Parent;                                   \
  using MetaClass = Meta;                                     \
  static constexpr const char* KlClassName() { return #Cls; } \
  TClass ClassType() const override { return &StaticClass(); }

// The body of Cls::StaticClass(): the class reference, made on first use.
#define KL_CLASS_REFERENCE_(Cls)                                                               \
  static const Cls::MetaClass::Ctor<Cls::MetaClass, Cls> meta(Cls::KlClassName(),              \
                                                              &Cls::inherited::StaticClass()); \
  return meta;

// Declares the class machinery inside a class body:
//   class TFoo : public TBar { KL_CLASS(TFoo, TBar) ... };
// KL_CLASS_META names a metaclass of its own for the class (class-level virtual
// operations or a new virtual constructor).
#define KL_CLASS_META(Cls, Parent, Meta)                        \
  KL_CLASS_HEAD_(Cls, Parent, Meta)                             \
  static const Meta& StaticClass() { KL_CLASS_REFERENCE_(Cls) } \
                                                                \
 private:

#define KL_CLASS(Cls, Parent) KL_CLASS_META(Cls, Parent, Parent::MetaClass)

// The same for a class of a header that many units read: the class reference
// is made once, in the class's own unit, by KL_CLASS_IMPL(Cls) (Cls qualified
// by its namespace and enclosing classes). Made inline, it would be made (its
// constructor, every virtual operation of its metaclass) in every unit that
// reads the header, whether the unit uses the class or not.
#define KL_CLASS_META_EXTERN(Cls, Parent, Meta) \
  KL_CLASS_HEAD_(Cls, Parent, Meta)             \
  static const Meta& StaticClass();             \
                                                \
 private:

#define KL_CLASS_EXTERN(Cls, Parent) KL_CLASS_META_EXTERN(Cls, Parent, Parent::MetaClass)

#define KL_CLASS_IMPL(Cls) \
  const Cls::MetaClass& Cls::StaticClass() { KL_CLASS_REFERENCE_(Cls) }

// The weak flag behind TLiveToken; shared by an object and the tokens taken of it.
struct TLiveFlag {
  std::atomic<int> refs{1};
  std::atomic<bool> alive{true};
};

class TObject {
 public:
  using MetaClass = TMetaClass;
  static const TMetaClass& StaticClass() {
    static const TMetaClass::Ctor<TMetaClass, TObject> meta("TObject", nullptr);
    return meta;
  }
  virtual TClass ClassType() const { return &StaticClass(); }

  TObject() = default;
  virtual ~TObject() {
    if (live_) {
      live_->alive = false;
      if (--live_->refs == 0) delete live_;
    }
  }

  AnsiString ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass ancestor) const { return ClassType()->InheritsFrom(ancestor); }

  // Lifetime in phases. A C++ constructor runs before the object has its
  // final class and a destructor after it has lost it: a virtual call made in
  // either reaches the base class. So the framework splits both ends:
  //
  //   Create<T>(args): the constructors (plain state only: fields, owned
  //     helper objects; no virtual call that must reach the final class),
  //     then Link (base classes join the object to others with its final
  //     class: a component enters its owner, an item its collection), then
  //     AfterConstruction (the classes' own start-up, OnCreate and the like).
  //     When Link or AfterConstruction raises, Unlink runs and the object is
  //     deleted (no BeforeDestruction).
  //   Free(): BeforeDestruction (the classes' own clean-up, OnDestroy and the
  //     like), then Unlink (base classes free what the object owns and tell
  //     others it goes, while it is still whole: owned components, collection
  //     and list items, parts that call back into it, Notification(opRemove)),
  //     then the destructors (plain state only).
  //
  // A destructor repeats only what Unlink would have done, as a fallback for
  // an object deleted without Free; it does no virtual call that must reach a
  // derived class. An override of Link or Unlink calls the inherited one
  // (Link first, Unlink last). A framework object held as a member is a
  // TOwnedPtr, so that it too is made by Create and freed by Free.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  // Frees the object: BeforeDestruction, Unlink, then delete. Nil-safe through
  // FreeAndNil / FreeObj. A second Free while the first is still running (an
  // object freed again from a notification about its own death) does nothing.
  void Free() {
    if (freeing_) return;
    freeing_ = true;
    try {
      BeforeDestruction();
      Unlink();
    } catch (...) {
      freeing_ = false;
      throw;
    }
    delete this;
  }
  // True from the start of Free until the object is gone.
  bool Freeing() const { return freeing_; }

  // The interface of this object with the given identity, without taking a
  // reference; false when the class does not implement it. Classes that
  // implement interfaces override it (see KL_INTERFACES).
  virtual bool GetInterface(const GUID& /*iid*/, void** obj) {
    *obj = nullptr;
    return false;
  }

 protected:
  // The framework's own steps of the two phases (see AfterConstruction).
  virtual void Link() {}
  virtual void Unlink() {}

  TObject(const TObject&) {}  // a copy is a new object: no tokens, not freeing
  TObject& operator=(const TObject&) { return *this; }

 private:
  friend class TLiveToken;
  template <class T, class... Args>
  friend T* Create(Args&&... args);
  // Construction failed after the constructors: undoes what Link did, then deletes.
  void Abandon() noexcept {
    freeing_ = true;
    try {
      Unlink();
    } catch (...) {
    }
    delete this;
  }

  mutable TLiveFlag* live_ = nullptr;
  bool freeing_ = false;
};

// A liveness token: a weak reference that tells whether its object still
// exists. Dispatchers take one before calling a handler that may free the
// object, and touch the object afterwards only while the token is alive:
//   TLiveToken alive(this);
//   if (OnTimer) OnTimer(this);
//   if (!alive) return;
class TLiveToken {
 public:
  TLiveToken() = default;
  explicit TLiveToken(const TObject* obj) {
    if (!obj) return;
    if (!obj->live_) obj->live_ = new TLiveFlag;
    flag_ = obj->live_;
    ++flag_->refs;
  }
  TLiveToken(const TLiveToken& other) : flag_(other.flag_) {
    if (flag_) ++flag_->refs;
  }
  TLiveToken& operator=(TLiveToken other) {
    std::swap(flag_, other.flag_);
    return *this;
  }
  ~TLiveToken() {
    if (flag_ && --flag_->refs == 0) delete flag_;
  }

  bool Alive() const { return flag_ && flag_->alive; }
  explicit operator bool() const { return Alive(); }

 private:
  TLiveFlag* flag_ = nullptr;
};

// Constructs a T, then runs Link and AfterConstruction (the framework's
// constructor call). A failing Link or AfterConstruction unlinks and deletes
// the half-made object and passes the exception on.
template <class T, class... Args>
T* Create(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  TObject* base = obj;
  try {
    base->Link();
    base->AfterConstruction();
  } catch (...) {
    base->Abandon();
    throw;
  }
  return obj;
}

template <class Base, class C>
TObject* TMetaClass::Ctor<Base, C>::NewInstance() const {
  if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
    return Base::NewInstance();
  } else {
    return ::Create<C>();
  }
}

inline void FreeObj(TObject* obj) {
  if (obj) obj->Free();
}

template <class T>
void FreeAndNil(T*& obj) {
  T* tmp = obj;
  obj = nullptr;
  FreeObj(tmp);
}

// A framework object held by another as a member: made with Create<T> and
// freed with Free, so both phases run for it too.
//   TOwnedPtr<TParams> params_ = MakeOwned<TParams>(this);
struct TFreeDeleter {
  void operator()(TObject* obj) const { FreeObj(obj); }
};
template <class T>
using TOwnedPtr = std::unique_ptr<T, TFreeDeleter>;
template <class T, class... Args>
TOwnedPtr<T> MakeOwned(Args&&... args) {
  return TOwnedPtr<T>(Create<T>(std::forward<Args>(args)...));
}

[[noreturn]] void InvalidCastError(TClass from, TClass to);  // raises EInvalidCast

// obj is T (nil is not).
template <class T>
bool Is(const TObject* obj) {
  return obj && obj->InheritsFrom(&T::StaticClass());
}

// obj as T: nil stays nil, another class raises EInvalidCast.
template <class T>
T* As(TObject* obj) {
  if (!obj) return nullptr;
  if (!obj->InheritsFrom(&T::StaticClass())) InvalidCastError(obj->ClassType(), &T::StaticClass());
  return static_cast<T*>(obj);
}

// An event: a closure of an object and one of its methods. Two events are equal
// only when both the object and the method are equal. Unassigned events are empty.
//   TNotifyEvent OnClick;  OnClick = TNotifyEvent(form, &TMyForm::ButtonClick);
//   if (OnClick) OnClick(this);
template <class Sig>
class TEvent;

template <class R, class... Args>
class TEvent<R(Args...)> {
 public:
  using Method = R (TObject::*)(Args...);

  TEvent() = default;
  TEvent(std::nullptr_t) {}
  template <class C>
  TEvent(C* obj, R (C::*method)(Args...)) : obj_(obj), method_(static_cast<Method>(method)) {
    static_assert(std::is_base_of_v<TObject, C>,
                  "event handlers are methods of TObject descendants");
  }

  bool Assigned() const { return obj_ && method_; }
  explicit operator bool() const { return Assigned(); }
  TObject* Data() const { return obj_; }  // the object the method runs on

  R operator()(Args... args) const { return (obj_->*method_)(std::forward<Args>(args)...); }

  bool operator==(const TEvent& other) const {
    return obj_ == other.obj_ && method_ == other.method_;
  }
  bool operator!=(const TEvent& other) const { return !(*this == other); }

 private:
  TObject* obj_ = nullptr;
  Method method_ = nullptr;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// A list of event handlers (listeners) called in the order they were added.
// Handlers may add or remove listeners, or free the list's owner, while the
// list is being called: a removed handler is not called any more, one added
// during a call waits for the next call, and no live handler is skipped.
// Removal during a call empties the slot; the list is packed afterwards.
template <class Sig>
class TListenerList;

template <class R, class... Args>
class TListenerList<R(Args...)> {
 public:
  using Event = TEvent<R(Args...)>;

  TListenerList() = default;
  TListenerList(const TListenerList&) = delete;
  TListenerList& operator=(const TListenerList&) = delete;
  ~TListenerList() {
    for (Frame* f = frames_; f; f = f->outer) f->destroyed = true;
  }

  // Adds the handler unless it is already there.
  void Add(const Event& e) {
    if (e && IndexOf(e) < 0) items_.push_back(e);
  }
  void Remove(const Event& e) {
    int i = IndexOf(e);
    if (i < 0) return;
    if (frames_) {
      items_[i] = Event();
      needsPack_ = true;
    } else {
      items_.erase(items_.begin() + i);
    }
  }
  int IndexOf(const Event& e) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == e) return static_cast<int>(i);
    return -1;
  }
  int Count() const {
    int n = 0;
    for (const Event& e : items_) n += e ? 1 : 0;
    return n;
  }
  bool Contains(const Event& e) const { return IndexOf(e) >= 0; }
  void Clear() {
    if (frames_) {
      for (Event& e : items_) e = Event();
      needsPack_ = true;
    } else {
      items_.clear();
    }
  }

  // Calls every handler with the arguments. Returns false when a handler
  // destroyed the list (its owner is gone: the caller must not touch it).
  bool Call(Args... args) {
    Frame frame{frames_};
    frames_ = &frame;
    const std::size_t n = items_.size();
    try {
      for (std::size_t i = 0; i < n && i < items_.size(); ++i) {
        Event e = items_[i];
        if (e) e(args...);
        if (frame.destroyed) return false;
      }
    } catch (...) {
      if (!frame.destroyed) Leave(frame);
      throw;
    }
    Leave(frame);
    return true;
  }

 private:
  struct Frame {
    Frame* outer;
    bool destroyed = false;
  };
  void Leave(Frame& frame) {
    frames_ = frame.outer;
    if (!frames_ && needsPack_) {
      std::erase_if(items_, [](const Event& e) { return !e; });
      needsPack_ = false;
    }
  }

  std::vector<Event> items_;
  Frame* frames_ = nullptr;
  bool needsPack_ = false;
};

// A set over an enumeration (or a character type): bit n stands for the
// element of ordinal n, so a set stores as the integer of its low bits
// (8, 16 or 32 bits in streams and records).
//   using TShiftState = TSet<TShiftStateE>;
//   TShiftState s{ssShift, ssCtrl};  if (s.Contains(ssShift)) ...
template <class E, int Size = 64>
class TSet {
  static_assert(Size > 0 && Size <= 256, "a set holds at most 256 elements");
  static constexpr int kWords = (Size + 63) / 64;

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }

  static constexpr int Ord(E e) {
    if constexpr (std::is_enum_v<E>) {
      return static_cast<int>(e);
    } else {
      return static_cast<int>(static_cast<std::make_unsigned_t<E>>(e));
    }
  }

  constexpr bool Contains(E e) const {
    int n = Ord(e);
    return n >= 0 && n < Size && (bits_[n / 64] >> (n % 64)) & 1u;
  }
  constexpr TSet& Include(E e) {
    int n = Ord(e);
    if (n >= 0 && n < Size) bits_[n / 64] |= std::uint64_t{1} << (n % 64);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    int n = Ord(e);
    if (n >= 0 && n < Size) bits_[n / 64] &= ~(std::uint64_t{1} << (n % 64));
    return *this;
  }
  constexpr bool Empty() const {
    for (std::uint64_t w : bits_)
      if (w) return false;
    return true;
  }
  constexpr void Clear() {
    for (std::uint64_t& w : bits_) w = 0;
  }

  constexpr TSet operator+(const TSet& o) const {  // union
    TSet r = *this;
    for (int i = 0; i < kWords; ++i) r.bits_[i] |= o.bits_[i];
    return r;
  }
  constexpr TSet operator-(const TSet& o) const {  // difference
    TSet r = *this;
    for (int i = 0; i < kWords; ++i) r.bits_[i] &= ~o.bits_[i];
    return r;
  }
  constexpr TSet operator*(const TSet& o) const {  // intersection
    TSet r = *this;
    for (int i = 0; i < kWords; ++i) r.bits_[i] &= o.bits_[i];
    return r;
  }
  constexpr TSet operator+(E e) const { return TSet(*this).Include(e); }
  constexpr TSet operator-(E e) const { return TSet(*this).Exclude(e); }
  constexpr TSet& operator+=(const TSet& o) { return *this = *this + o; }
  constexpr TSet& operator-=(const TSet& o) { return *this = *this - o; }
  constexpr TSet& operator*=(const TSet& o) { return *this = *this * o; }
  constexpr TSet& operator+=(E e) { return Include(e); }
  constexpr TSet& operator-=(E e) { return Exclude(e); }
  constexpr bool operator==(const TSet& o) const {
    for (int i = 0; i < kWords; ++i)
      if (bits_[i] != o.bits_[i]) return false;
    return true;
  }
  constexpr bool operator!=(const TSet& o) const { return !(*this == o); }
  // This set is a subset of o (every element of this is in o).
  constexpr bool operator<=(const TSet& o) const { return (*this - o).Empty(); }
  constexpr bool operator>=(const TSet& o) const { return (o - *this).Empty(); }

  // The low 64 ordinals as an integer, and back (the stored form).
  constexpr std::uint64_t ToInt() const { return bits_[0]; }
  static constexpr TSet FromInt(std::uint64_t v) {
    TSet r;
    r.bits_[0] = Size < 64 ? v & ((std::uint64_t{1} << Size) - 1) : v;
    return r;
  }

 private:
  std::uint64_t bits_[kWords] = {};
};

using TSysCharSet = TSet<char, 256>;

// Interfaces. IInterface has the binary layout of the platform's IUnknown, so
// an IInterface pointer may be handed to the platform where it asks for one;
// its counting members carry the framework's names _AddRef/_Release, which
// keeps them apart from classes' own Release methods. Each interface of the
// system names its identity with KL_INTERFACE_ID:
//   struct IkxFoo : IInterface {
//     KL_INTERFACE_ID(IkxFoo, "{B144DD7E-0B27-439A-B908-FC3ACFE6A2D3}")
//     virtual void Foo() = 0;
//   };
// The platform's own interfaces (IDropTarget...) keep the identity their
// headers declare.
using TGUID = GUID;

namespace kl_detail {
constexpr long kS_OK = 0;
constexpr long kE_NOINTERFACE = static_cast<long>(0x80004002UL);
}  // namespace kl_detail

struct IInterface {
  virtual long __stdcall QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual unsigned long __stdcall _AddRef() = 0;
  virtual unsigned long __stdcall _Release() = 0;

 protected:
  ~IInterface() = default;
};

namespace kl_detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr unsigned long long HexField(const char* s, int pos, int len) {
  unsigned long long v = 0;
  for (int i = 0; i < len; ++i) {
    int d = HexDigit(s[pos + i]);
    if (d < 0) throw "invalid hexadecimal digit in GUID literal";
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}
}  // namespace kl_detail

// The identity written in the framework's literal form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", checked at compile time.
consteval TGUID GUIDLiteral(const char (&s)[39]) {
  if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
    throw "GUID literal must read {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  TGUID g{};
  g.Data1 = static_cast<decltype(g.Data1)>(kl_detail::HexField(s, 1, 8));
  g.Data2 = static_cast<unsigned short>(kl_detail::HexField(s, 10, 4));
  g.Data3 = static_cast<unsigned short>(kl_detail::HexField(s, 15, 4));
  g.Data4[0] = static_cast<unsigned char>(kl_detail::HexField(s, 20, 2));
  g.Data4[1] = static_cast<unsigned char>(kl_detail::HexField(s, 22, 2));
  for (int i = 0; i < 6; ++i)
    g.Data4[2 + i] = static_cast<unsigned char>(kl_detail::HexField(s, 25 + 2 * i, 2));
  return g;
}

constexpr bool SameGUID(const TGUID& a, const TGUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// The identity of IInterface (the platform's IUnknown).
inline constexpr TGUID IID_IInterface = GUIDLiteral("{00000000-0000-0000-C000-000000000046}");

#define KL_INTERFACE_ID(Intf, guid) \
 public:                            \
  using IIDOwner = Intf;            \
  static constexpr TGUID IID = GUIDLiteral(guid);

template <class I>
constexpr const TGUID& IIDOf() {
  if constexpr (std::is_same_v<I, IInterface>) {
    return IID_IInterface;
  } else if constexpr (requires { typename I::IIDOwner; }) {
    static_assert(std::is_same_v<typename I::IIDOwner, I>,
                  "the interface names no identity of its own (KL_INTERFACE_ID)");
    return I::IID;
  } else {
    return __mingw_uuidof<I>();  // the platform's interfaces
  }
}

// A counted reference to an interface: takes a reference (_AddRef) when it
// gets the pointer and gives it back (_Release) when it lets go. Hold
// reference-counted objects only through it; non-counted ones (components,
// persistents) answer -1 and are not affected.
template <class I>
class IntfPtr {
 public:
  IntfPtr() = default;
  IntfPtr(std::nullptr_t) {}
  IntfPtr(I* p) : p_(p) { AddRefOf(p_); }
  IntfPtr(const IntfPtr& o) : p_(o.p_) { AddRefOf(p_); }
  IntfPtr(IntfPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  IntfPtr& operator=(IntfPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~IntfPtr() { ReleaseOf(p_); }

  // Takes over a reference the caller already holds (QueryInterface results).
  static IntfPtr Adopt(I* p) {
    IntfPtr r;
    r.p_ = p;
    return r;
  }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  I& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { IntfPtr().swap(*this); }
  void swap(IntfPtr& o) noexcept { std::swap(p_, o.p_); }
  bool operator==(const IntfPtr& o) const { return p_ == o.p_; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

 private:
  static void AddRefOf(I* p) {
    if (p) reinterpret_cast<IInterface*>(p)->_AddRef();
  }
  static void ReleaseOf(I* p) {
    if (p) reinterpret_cast<IInterface*>(p)->_Release();
  }
  I* p_ = nullptr;
};

// Supports(obj, iid): whether obj implements the interface; takes no reference,
// so it never frees a counted object that nobody holds yet.
inline bool Supports(TObject* obj, const TGUID& iid) {
  void* p = nullptr;
  return obj && obj->GetInterface(iid, &p);
}
template <class I>
bool Supports(TObject* obj) {
  return Supports(obj, IIDOf<I>());
}
// Supports(obj, out): the interface into a counted reference.
template <class I>
bool Supports(TObject* obj, IntfPtr<I>& out) {
  void* p = nullptr;
  if (obj && obj->GetInterface(IIDOf<I>(), &p)) {
    out = IntfPtr<I>(static_cast<I*>(p));
    return true;
  }
  out.reset();
  return false;
}
inline bool Supports(IInterface* intf, const TGUID& iid, void** out) {
  *out = nullptr;
  return intf && intf->QueryInterface(iid, out) == kl_detail::kS_OK && *out;
}
template <class I, class J>
bool Supports(J* intf, IntfPtr<I>& out) requires(std::is_base_of_v<IInterface, J> &&
                                                 !std::is_base_of_v<TObject, J>) {
  void* p = nullptr;
  if (Supports(static_cast<IInterface*>(intf), IIDOf<I>(), &p)) {
    out = IntfPtr<I>::Adopt(static_cast<I*>(p));
    return true;
  }
  out.reset();
  return false;
}

// GetInterface for the interfaces a class lists: the pointer of the first one
// whose identity matches, without a reference.
template <class... Is, class Self>
bool GetInterfaceOf(Self* self, const TGUID& iid, void** obj) {
  return ((SameGUID(iid, IIDOf<Is>()) ? (*obj = static_cast<Is*>(self), true) : false) || ...);
}

// QueryInterface for the framework's classes: GetInterface, then a counted reference.
inline long QueryInterfaceOf(TObject* self, const TGUID& iid, void** obj) {
  if (!self->GetInterface(iid, obj)) return kl_detail::kE_NOINTERFACE;
  reinterpret_cast<IInterface*>(*obj)->_AddRef();
  return kl_detail::kS_OK;
}

// Inside a class that adds interfaces to an interfaced base (TInterfacedObject,
// TInterfacedPersistent, TComponent or their descendants):
//   class TFoo : public TComponent, public IkxFoo {
//     KL_CLASS(TFoo, TComponent)
//     KL_INTERFACES(TComponent, IkxFoo)
//     ...
// It routes the new interfaces' IInterface members to the base's and answers
// GetInterface for them; the base keeps its own counting rule.
#define KL_INTERFACES(Base, ...)                                                        \
 public:                                                                                \
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override {                \
    return Base::QueryInterface(iid, obj);                                              \
  }                                                                                     \
  unsigned long __stdcall _AddRef() override { return Base::_AddRef(); }                \
  unsigned long __stdcall _Release() override { return Base::_Release(); }              \
  bool GetInterface(const TGUID& iid, void** obj) override {                            \
    return GetInterfaceOf<__VA_ARGS__>(this, iid, obj) || Base::GetInterface(iid, obj); \
  }                                                                                     \
                                                                                        \
 private:

// For a class that also implements interfaces of the platform (IDropTarget,
// IRichEditOleCallback...), whose counting members are named AddRef and
// Release: routes them to the framework's _AddRef and _Release. QueryInterface
// has the same form in both and is shared. Name the platform interfaces in
// KL_INTERFACES too.
#define KL_PLATFORM_IUNKNOWN()                                      \
 public:                                                            \
  unsigned long __stdcall AddRef() override { return _AddRef(); }   \
  unsigned long __stdcall Release() override { return _Release(); } \
                                                                    \
 private:

// A reference-counted object: freed when the last counted reference goes.
// While its constructors run the count is held at one, so handing the object
// out as an interface during construction does not free it.
class TInterfacedObject : public TObject, public IInterface {
  KL_CLASS(TInterfacedObject, TObject)
 public:
  TInterfacedObject() = default;
  void AfterConstruction() override {
    inherited::AfterConstruction();
    --refCount_;
  }
  int RefCount() const { return refCount_; }

  long __stdcall QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf(this, iid, obj);
  }
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(++refCount_); }
  unsigned long __stdcall _Release() override {
    int r = --refCount_;
    if (r == 0) Free();
    return static_cast<unsigned long>(r);
  }
  bool GetInterface(const TGUID& iid, void** obj) override {
    return GetInterfaceOf<IInterface>(this, iid, obj) || inherited::GetInterface(iid, obj);
  }

 private:
  std::atomic<int> refCount_{1};
};
