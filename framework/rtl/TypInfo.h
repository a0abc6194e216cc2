// Published-property information: the properties a class publishes, their
// types, readers and writers, defaults and stored flags; the enumeration and
// set conversions between ordinals and identifiers.
//
// A class publishes properties by giving itself a metaclass with published
// information and a table of its own properties (the ancestors' come from
// their classes):
//
//   class TFoo : public TComponent {
//     KL_CLASS_META(TFoo, TComponent, TPublishedMeta<TComponentMeta>)
//     KL_PUBLISHED()
//    public:
//     int Count() const;           void SetCount(int Value);
//     TFooKind Kind() const;       void SetKind(TFooKind Value);
//     ...
//   };
//   KL_ENUM_INFO(TFooKind, "fkNone", "fkSome")
//
//   const TPropTable& TFoo::PublishedProperties() {
//     static constexpr TPropInfo props[] = {
//         Published<&TFoo::Count, &TFoo::SetCount>("Count").Default(0),
//         Published<&TFoo::Kind, &TFoo::SetKind>("Kind").Default(fkNone),
//     };
//     static const TPropTable table = MakePropTable<inherited>(props);
//     return table;
//   }
//
// Descendants that use KL_CLASS inherit the metaclass and, until they declare
// their own table, the parent's properties. A descendant that declares a
// property of an ancestor's name replaces it (with its own default, say).
// Components publish Name (not stored: the stream header carries it) and Tag.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "Classes.h"
#include "Variants.h"

KL_EXCEPTION(EPropertyError, Exception)

inline constexpr const char* SUnknownProperty = "Property %s does not exist";
inline constexpr const char* SInvalidPropertyValue = "Invalid property value";
inline constexpr const char* SInvalidPropertyElement = "Invalid property element: %s";
inline constexpr const char* SInvalidPropertyType = "Invalid property type: %s";
inline constexpr const char* SReadOnlyProperty = "Property %s is read-only";

enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkInt64
};
using TTypeKinds = TSet<TTypeKind, 16>;

enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The type of a property. Ordinal kinds carry their range; enumerations their
// identifiers (ordinals 0 .. MaxValue); sets their element type; classes the
// class of the objects they refer to. All of it is constant data.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  const char* Name = nullptr;  // nil for classes: see TypeName
  int64_t MinValue = 0;
  int64_t MaxValue = 0;
  const char* const* EnumNames = nullptr;
  const TTypeInfo* (*CompType)() = nullptr;
  TFloatType FloatType = ftDouble;
  TClass (*ClassType)() = nullptr;
};
using PTypeInfo = const TTypeInfo*;

// "Integer", "Boolean", the enumeration's name, the class name...
AnsiString TypeName(PTypeInfo TypeInfo);

// The identifier of an enumeration value ("" out of range) and back (-1 for an
// unknown identifier; identifiers compare ignoring case).
AnsiString GetEnumName(PTypeInfo TypeInfo, int64_t Value);
int GetEnumValue(PTypeInfo TypeInfo, const AnsiString& Name);

// Type information of C++ types. Enumerations declare their identifiers with
// KL_ENUM_INFO at namespace scope, after the enumeration.
template <class T>
PTypeInfo TypeInfoOf();

namespace kl_detail {
template <std::size_t N>
constexpr TTypeInfo EnumInfo(const char* name, const char* const (&names)[N]) {
  TTypeInfo info;
  info.Kind = tkEnumeration;
  info.Name = name;
  info.MaxValue = static_cast<int64_t>(N) - 1;
  info.EnumNames = names;
  return info;
}
}  // namespace kl_detail

#define KL_ENUM_INFO(E, ...)                                          \
  inline PTypeInfo KlTypeInfo(E*) {                                   \
    static constexpr const char* names[] = {__VA_ARGS__};             \
    static constexpr TTypeInfo info = kl_detail::EnumInfo(#E, names); \
    return &info;                                                     \
  }

// ---------------------------------------------------------------------------
// Property descriptions

namespace kl_detail {

template <class T>
struct IsTSet : std::false_type {};
template <class E, int N>
struct IsTSet<TSet<E, N>> : std::true_type {
  using Element = E;
  static constexpr int Size = N;
};

template <class T>
struct IsTEvent : std::false_type {};
template <class Sig>
struct IsTEvent<TEvent<Sig>> : std::true_type {};

template <class T>
constexpr int64_t ToOrd(const T& v) {
  if constexpr (IsTSet<T>::value) {
    return static_cast<int64_t>(v.ToInt());
  } else if constexpr (std::is_same_v<T, char>) {
    return static_cast<unsigned char>(v);
  } else if constexpr (std::is_same_v<T, wchar_t>) {
    return static_cast<uint16_t>(v);
  } else {
    return static_cast<int64_t>(v);
  }
}

template <class T>
constexpr T FromOrd(int64_t v) {
  if constexpr (IsTSet<T>::value) {
    return T::FromInt(static_cast<uint64_t>(v));
  } else if constexpr (std::is_same_v<T, bool>) {
    return v != 0;
  } else {
    return static_cast<T>(v);
  }
}

}  // namespace kl_detail

// One published property: its name, type, accessors by kind, default and
// stored flag. Build them with Published<Getter, Setter>(Name).
struct TPropInfo {
  const char* Name = nullptr;
  PTypeInfo (*TypeFn)() = nullptr;
  // Ordinal properties equal to their default are not stored; without a
  // default they always are.
  bool HasDefault = false;
  int64_t DefaultValue = 0;
  bool StoredConst = true;
  bool (*StoredFn)(TObject*) = nullptr;

  int64_t (*GetOrd)(TObject*) = nullptr;
  void (*SetOrd)(TObject*, int64_t) = nullptr;
  double (*GetFloat)(TObject*) = nullptr;
  void (*SetFloat)(TObject*, double) = nullptr;
  AnsiString (*GetStr)(TObject*) = nullptr;
  void (*SetStr)(TObject*, const AnsiString&) = nullptr;
  WideString (*GetWideStr)(TObject*) = nullptr;
  void (*SetWideStr)(TObject*, const WideString&) = nullptr;
  TObject* (*GetObj)(TObject*) = nullptr;
  void (*SetObj)(TObject*, TObject*) = nullptr;
  Variant (*GetVar)(TObject*) = nullptr;
  void (*SetVar)(TObject*, const Variant&) = nullptr;

  PTypeInfo PropType() const { return TypeFn(); }
  // The property has a writer (published read-only properties have none).
  bool Writable() const { return SetOrd || SetFloat || SetStr || SetWideStr || SetObj || SetVar; }

  // The default of an ordinal property: an integer, character, enumeration
  // value, Boolean or set.
  template <class T>
  constexpr TPropInfo Default(T Value) const;
  constexpr TPropInfo Stored(bool Value) const {
    TPropInfo p = *this;
    p.StoredConst = Value;
    p.StoredFn = nullptr;
    return p;
  }
  // Stored when the class's function (bool IsXStored() const) says so.
  template <auto Fn>
  constexpr TPropInfo StoredIf() const;
};
using PPropInfo = const TPropInfo*;

// The properties a class publishes, its ancestors' in a parent table.
struct TPropTable {
  const TPropTable* Parent = nullptr;
  const TPropInfo* Props = nullptr;
  int Count = 0;
};

// Implemented by the metaclasses of classes with published properties.
class TPublishedClass {
 public:
  virtual const TPropTable* PropTable() const = 0;

 protected:
  ~TPublishedClass() = default;
};

// The metaclass mixin: TPublishedMeta<TComponentMeta>, TPublishedMeta<TMetaClass>,
// TPublishedMeta<TCollectionItemMeta>... The class C declares
// static const TPropTable& PublishedProperties() (KL_PUBLISHED).
template <class BaseMeta>
class TPublishedMeta : public BaseMeta, public TPublishedClass {
 public:
  using BaseMeta::BaseMeta;
  const TPropTable* PropTable() const override { return nullptr; }

  template <class Base, class C>
  class Ctor : public BaseMeta::template Ctor<Base, C> {
    using Inherited = typename BaseMeta::template Ctor<Base, C>;

   public:
    using Inherited::Inherited;
    const TPropTable* PropTable() const override { return &C::PublishedProperties(); }
  };
};

#define KL_PUBLISHED()                            \
 public:                                          \
  static const TPropTable& PublishedProperties(); \
                                                  \
 private:

// The table of a class: its own or its nearest ancestor's (nil: none).
const TPropTable* PropTableOf(TClass AClass);

template <class Parent, std::size_t N>
TPropTable MakePropTable(const TPropInfo (&Props)[N]) {
  return TPropTable{PropTableOf(&Parent::StaticClass()), Props, static_cast<int>(N)};
}

// Every published property of the class: the ancestors' first, in
// declaration order, a redeclared property in its ancestor's place.
std::vector<PPropInfo> GetPropList(TClass AClass);
std::vector<PPropInfo> GetPropList(TObject* Instance);
// Lookup by name, ignoring case; nil when the class publishes no such property.
PPropInfo GetPropInfo(TClass AClass, const AnsiString& PropName);
PPropInfo GetPropInfo(TObject* Instance, const AnsiString& PropName);
bool IsPublishedProp(TObject* Instance, const AnsiString& PropName);
// The kind of a published property; EPropertyError when there is none.
TTypeKind PropType(TObject* Instance, const AnsiString& PropName);
bool PropIsType(TObject* Instance, const AnsiString& PropName, TTypeKind TypeKind);
bool IsStoredProp(TObject* Instance, PPropInfo PropInfo);
bool IsStoredProp(TObject* Instance, const AnsiString& PropName);

// ---------------------------------------------------------------------------
// Reading and writing properties. A value the property cannot take (an
// unknown identifier, an ordinal out of range) raises EPropertyConvertError;
// the wrong kind of access or a read-only property raises EPropertyError.

// Integer, character, enumeration, set and 64-bit integer properties.
int64_t GetOrdProp(TObject* Instance, PPropInfo PropInfo);
void SetOrdProp(TObject* Instance, PPropInfo PropInfo, int64_t Value);
AnsiString GetEnumProp(TObject* Instance, PPropInfo PropInfo);
void SetEnumProp(TObject* Instance, PPropInfo PropInfo, const AnsiString& Value);
AnsiString GetSetProp(TObject* Instance, PPropInfo PropInfo, bool Brackets = false);
void SetSetProp(TObject* Instance, PPropInfo PropInfo, const AnsiString& Value);
double GetFloatProp(TObject* Instance, PPropInfo PropInfo);
void SetFloatProp(TObject* Instance, PPropInfo PropInfo, double Value);
// String and wide-string properties, either kind converted.
AnsiString GetStrProp(TObject* Instance, PPropInfo PropInfo);
void SetStrProp(TObject* Instance, PPropInfo PropInfo, const AnsiString& Value);
WideString GetWideStrProp(TObject* Instance, PPropInfo PropInfo);
void SetWideStrProp(TObject* Instance, PPropInfo PropInfo, const WideString& Value);
// MinClass: nil unless the object is of that class.
TObject* GetObjectProp(TObject* Instance, PPropInfo PropInfo, TClass MinClass = nullptr);
// The object must be nil or of the property's class (else EPropertyConvertError).
void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value);
TClass GetObjectPropClass(PPropInfo PropInfo);
Variant GetVariantProp(TObject* Instance, PPropInfo PropInfo);
void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const Variant& Value);

// The same by property name (EPropertyError "Property X does not exist").
int64_t GetOrdProp(TObject* Instance, const AnsiString& PropName);
void SetOrdProp(TObject* Instance, const AnsiString& PropName, int64_t Value);
AnsiString GetEnumProp(TObject* Instance, const AnsiString& PropName);
void SetEnumProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value);
AnsiString GetSetProp(TObject* Instance, const AnsiString& PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value);
double GetFloatProp(TObject* Instance, const AnsiString& PropName);
void SetFloatProp(TObject* Instance, const AnsiString& PropName, double Value);
AnsiString GetStrProp(TObject* Instance, const AnsiString& PropName);
void SetStrProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value);
WideString GetWideStrProp(TObject* Instance, const AnsiString& PropName);
void SetWideStrProp(TObject* Instance, const AnsiString& PropName, const WideString& Value);
TObject* GetObjectProp(TObject* Instance, const AnsiString& PropName, TClass MinClass = nullptr);
void SetObjectProp(TObject* Instance, const AnsiString& PropName, TObject* Value);
Variant GetVariantProp(TObject* Instance, const AnsiString& PropName);
void SetVariantProp(TObject* Instance, const AnsiString& PropName, const Variant& Value);

// Sets as text: the identifiers of the members in ordinal order, separated by
// ",", in brackets when asked ("[a,b]"). Reading takes the text with or
// without brackets, blanks around the identifiers, and ignores their case; an
// unknown identifier raises EPropertyConvertError, as does a member without
// an identifier when writing. SetType is the set's type or its element type.
AnsiString SetToString(PTypeInfo SetType, int64_t Value, bool Brackets = false);
AnsiString SetToString(PPropInfo PropInfo, int64_t Value, bool Brackets = false);
int64_t StringToSet(PTypeInfo SetType, const AnsiString& Value);
int64_t StringToSet(PPropInfo PropInfo, const AnsiString& Value);

// ---------------------------------------------------------------------------
// Type information of C++ types

extern const TTypeInfo TypeInfoBoolean;
extern const TTypeInfo TypeInfoChar;
extern const TTypeInfo TypeInfoWideChar;
extern const TTypeInfo TypeInfoShortInt;
extern const TTypeInfo TypeInfoByte;
extern const TTypeInfo TypeInfoSmallInt;
extern const TTypeInfo TypeInfoWord;
extern const TTypeInfo TypeInfoInteger;
extern const TTypeInfo TypeInfoCardinal;
extern const TTypeInfo TypeInfoInt64;
extern const TTypeInfo TypeInfoSingle;
extern const TTypeInfo TypeInfoDouble;
extern const TTypeInfo TypeInfoExtended;
extern const TTypeInfo TypeInfoCurrency;
extern const TTypeInfo TypeInfoAnsiString;
extern const TTypeInfo TypeInfoWideString;
extern const TTypeInfo TypeInfoVariant;
extern const TTypeInfo TypeInfoMethod;

namespace kl_detail {

template <class T>
PTypeInfo ClassTypeInfo() {
  static constexpr TTypeInfo info{
      tkClass, nullptr, 0, 0, nullptr, nullptr, ftDouble, [] { return TClass(&T::StaticClass()); }};
  return &info;
}

template <class S>
PTypeInfo SetTypeInfo() {
  static constexpr TTypeInfo info{
      tkSet, "set", 0, 0, nullptr, [] { return TypeInfoOf<typename IsTSet<S>::Element>(); }};
  return &info;
}

}  // namespace kl_detail

template <class T>
PTypeInfo TypeInfoOf() {
  using namespace kl_detail;
  if constexpr (std::is_same_v<T, bool>) {
    return &TypeInfoBoolean;
  } else if constexpr (std::is_same_v<T, char>) {
    return &TypeInfoChar;
  } else if constexpr (std::is_same_v<T, wchar_t>) {
    return &TypeInfoWideChar;
  } else if constexpr (std::is_enum_v<T>) {
    return KlTypeInfo(static_cast<T*>(nullptr));
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (sizeof(T) == 1) {
      return std::is_signed_v<T> ? &TypeInfoShortInt : &TypeInfoByte;
    } else if constexpr (sizeof(T) == 2) {
      return std::is_signed_v<T> ? &TypeInfoSmallInt : &TypeInfoWord;
    } else if constexpr (sizeof(T) == 4) {
      return std::is_signed_v<T> ? &TypeInfoInteger : &TypeInfoCardinal;
    } else {
      static_assert(std::is_signed_v<T>, "unsigned 64-bit properties are not supported");
      return &TypeInfoInt64;
    }
  } else if constexpr (std::is_same_v<T, float>) {
    return &TypeInfoSingle;
  } else if constexpr (std::is_same_v<T, double>) {
    return &TypeInfoDouble;
  } else if constexpr (std::is_same_v<T, long double>) {
    return &TypeInfoExtended;
  } else if constexpr (std::is_same_v<T, Currency>) {
    return &TypeInfoCurrency;
  } else if constexpr (std::is_same_v<T, AnsiString>) {
    return &TypeInfoAnsiString;
  } else if constexpr (std::is_same_v<T, WideString>) {
    return &TypeInfoWideString;
  } else if constexpr (std::is_same_v<T, Variant>) {
    return &TypeInfoVariant;
  } else if constexpr (IsTSet<T>::value) {
    static_assert(IsTSet<T>::Size <= 64, "published sets hold at most 64 elements");
    return SetTypeInfo<T>();
  } else if constexpr (IsTEvent<T>::value) {
    return &TypeInfoMethod;
  } else if constexpr (std::is_pointer_v<T> &&
                       std::is_base_of_v<TObject, std::remove_pointer_t<T>>) {
    return ClassTypeInfo<std::remove_pointer_t<T>>();
  } else {
    static_assert(sizeof(T) == 0, "no published-property type for this C++ type");
  }
}

namespace kl_detail {

// The class and value type of a reader or writer: a member function
// T (C::*)() const, void (C::*)(T) or a data member T C::*.
template <class M>
struct Accessor;
template <class C, class R>
struct Accessor<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct Accessor<R (C::*)()> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class A>
struct Accessor<void (C::*)(A)> {
  using Class = C;
  using Value = std::remove_cvref_t<A>;
};
template <class C, class T>
requires(!std::is_function_v<T>) struct Accessor<T C::*> {
  using Class = C;
  using Value = T;
};

template <auto Getter>
auto Get(TObject* obj) {
  using C = typename Accessor<decltype(Getter)>::Class;
  return std::invoke(Getter, static_cast<C*>(obj));
}

template <auto Setter, class V>
void Put(TObject* obj, V&& value) {
  using A = Accessor<decltype(Setter)>;
  auto* c = static_cast<typename A::Class*>(obj);
  if constexpr (std::is_member_object_pointer_v<decltype(Setter)>) {
    c->*Setter = std::forward<V>(value);
  } else {
    (c->*Setter)(std::forward<V>(value));
  }
}

}  // namespace kl_detail

// A published property read by Getter and written by Setter (nullptr: read
// only). Both are member functions or data members of the class.
template <auto Getter, auto Setter = nullptr>
constexpr TPropInfo Published(const char* Name) {
  using namespace kl_detail;
  using T = typename Accessor<decltype(Getter)>::Value;
  constexpr bool writable = !std::is_same_v<decltype(Setter), std::nullptr_t>;
  TPropInfo p;
  p.Name = Name;
  p.TypeFn = [] { return TypeInfoOf<T>(); };
  if constexpr (IsTEvent<T>::value) {
    // Events are listed, not stored: handlers are bound in code.
  } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T> || IsTSet<T>::value) {
    p.GetOrd = [](TObject* o) { return ToOrd<T>(Get<Getter>(o)); };
    if constexpr (writable) p.SetOrd = [](TObject* o, int64_t v) { Put<Setter>(o, FromOrd<T>(v)); };
  } else if constexpr (std::is_same_v<T, Currency>) {
    p.GetFloat = [](TObject* o) { return Get<Getter>(o).ToDouble(); };
    if constexpr (writable) p.SetFloat = [](TObject* o, double v) { Put<Setter>(o, Currency(v)); };
  } else if constexpr (std::is_floating_point_v<T>) {
    p.GetFloat = [](TObject* o) { return static_cast<double>(Get<Getter>(o)); };
    if constexpr (writable)
      p.SetFloat = [](TObject* o, double v) { Put<Setter>(o, static_cast<T>(v)); };
  } else if constexpr (std::is_same_v<T, AnsiString>) {
    p.GetStr = [](TObject* o) { return AnsiString(Get<Getter>(o)); };
    if constexpr (writable) p.SetStr = [](TObject* o, const AnsiString& v) { Put<Setter>(o, v); };
  } else if constexpr (std::is_same_v<T, WideString>) {
    p.GetWideStr = [](TObject* o) { return WideString(Get<Getter>(o)); };
    if constexpr (writable)
      p.SetWideStr = [](TObject* o, const WideString& v) { Put<Setter>(o, v); };
  } else if constexpr (std::is_same_v<T, Variant>) {
    p.GetVar = [](TObject* o) { return Variant(Get<Getter>(o)); };
    if constexpr (writable) p.SetVar = [](TObject* o, const Variant& v) { Put<Setter>(o, v); };
  } else {
    using C = std::remove_pointer_t<T>;
    p.GetObj = [](TObject* o) -> TObject* { return Get<Getter>(o); };
    if constexpr (writable) p.SetObj = [](TObject* o, TObject* v) { Put<Setter>(o, As<C>(v)); };
  }
  return p;
}

template <class T>
constexpr TPropInfo TPropInfo::Default(T Value) const {
  TPropInfo p = *this;
  p.HasDefault = true;
  p.DefaultValue = kl_detail::ToOrd(Value);
  return p;
}

template <auto Fn>
constexpr TPropInfo TPropInfo::StoredIf() const {
  TPropInfo p = *this;
  p.StoredFn = [](TObject* o) -> bool { return kl_detail::Get<Fn>(o); };
  return p;
}
