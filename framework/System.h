// The object model every class of the system stands on: TObject, class
// references (metaclasses) with virtual constructors and class-level virtual
// operations, checked casts, and events (closures of object and method).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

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

// Declares the class machinery inside a class body:
//   class TFoo : public TBar { KL_CLASS(TFoo, TBar) ... };
// KL_CLASS_META names a metaclass of its own for the class (class-level virtual
// operations or a new virtual constructor).
#define KL_CLASS_META(Cls, Parent, Meta)                                               \
 public:                                                                               \
  using inherited = Parent;                                                            \
  using MetaClass = Meta;                                                              \
  static const Meta& StaticClass() {                                                   \
    static const MetaClass::Ctor<MetaClass, Cls> meta(#Cls, &Parent::StaticClass());        \
    return meta;                                                                       \
  }                                                                                    \
  TClass ClassType() const override { return &StaticClass(); }                        \
                                                                                       \
 private:

#define KL_CLASS(Cls, Parent) KL_CLASS_META(Cls, Parent, Parent::MetaClass)

class TObject {
 public:
  using MetaClass = TMetaClass;
  static const TMetaClass& StaticClass() {
    static const TMetaClass::Ctor<TMetaClass, TObject> meta("TObject", nullptr);
    return meta;
  }
  virtual TClass ClassType() const { return &StaticClass(); }

  TObject() = default;
  virtual ~TObject() = default;

  AnsiString ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass ancestor) const { return ClassType()->InheritsFrom(ancestor); }

  // Two-phase lifecycle: virtual calls are safe in these, unlike in C++
  // constructors and destructors. Create<T>() and Free() run them.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  // Frees the object: BeforeDestruction, then delete. Nil-safe through FreeAndNil / FreeObj.
  void Free() {
    BeforeDestruction();
    delete this;
  }

 protected:
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
};

template <class Base, class C>
TObject* TMetaClass::Ctor<Base, C>::NewInstance() const {
  if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
    return Base::NewInstance();
  } else {
    C* obj = new C();
    obj->AfterConstruction();
    return obj;
  }
}

// Constructs a T and runs AfterConstruction (the framework's constructor call).
template <class T, class... Args>
T* Create(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  obj->AfterConstruction();
  return obj;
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
  TEvent(C* obj, R (C::*method)(Args...))
      : obj_(obj), method_(static_cast<Method>(method)) {
    static_assert(std::is_base_of_v<TObject, C>, "event handlers are methods of TObject descendants");
  }

  bool Assigned() const { return obj_ && method_; }
  explicit operator bool() const { return Assigned(); }
  TObject* Data() const { return obj_; }  // the object the method runs on

  R operator()(Args... args) const { return (obj_->*method_)(std::forward<Args>(args)...); }

  bool operator==(const TEvent& other) const { return obj_ == other.obj_ && method_ == other.method_; }
  bool operator!=(const TEvent& other) const { return !(*this == other); }

 private:
  TObject* obj_ = nullptr;
  Method method_ = nullptr;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;
