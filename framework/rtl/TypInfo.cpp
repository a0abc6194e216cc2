/*
 * Gives access at run time to the properties that classes publish, by name or by PPropInfo, and
 * converts enumeration and set values to and from text. PropTableOf finds the table for a class;
 * the tables are linked through Parent, and GetPropInfo and GetPropList walk that chain. The
 * accessors then call the function pointers that Published stored in the TPropInfo: a missing
 * reader means the wrong kind of access, a missing writer a read-only property. Enumeration and
 * set texts are turned into ordinals and pass through GetOrdProp and SetOrdProp, so the range
 * check for ordinals sits in one place.
 */
#include "TypInfo.h"

#include <climits>

namespace {

constexpr const char* kBooleanNames[] = {"False", "True"};

// The range given here is what SetOrdProp checks against before it calls a writer.
constexpr TTypeInfo Ordinal(TTypeKind kind, const char* name, int64_t min, int64_t max) {
  TTypeInfo info;
  info.Kind = kind;
  info.Name = name;
  info.MinValue = min;
  info.MaxValue = max;
  return info;
}

// MinValue and MaxValue stay 0 here: floating-point properties have no ordinal accessors, so no
// range check reads them.
constexpr TTypeInfo Float(const char* name, TFloatType type) {
  TTypeInfo info;
  info.Kind = tkFloat;
  info.Name = name;
  info.FloatType = type;
  return info;
}

constexpr TTypeInfo Plain(TTypeKind kind, const char* name) {
  TTypeInfo info;
  info.Kind = kind;
  info.Name = name;
  return info;
}

}  // namespace

// These initialisers are constant expressions, so the objects are ready before any dynamic
// initialisation runs, and tables built at start-up elsewhere can refer to them. Boolean is
// described as an enumeration with the ordinals 0 and 1, which is why it reads and writes as
// "False" and "True" in the enumeration functions.
const TTypeInfo TypeInfoBoolean = kl_detail::EnumInfo("Boolean", kBooleanNames);
const TTypeInfo TypeInfoChar = Ordinal(tkChar, "Char", 0, 255);
const TTypeInfo TypeInfoWideChar = Ordinal(tkWChar, "WideChar", 0, 65535);
const TTypeInfo TypeInfoShortInt = Ordinal(tkInteger, "ShortInt", -128, 127);
const TTypeInfo TypeInfoByte = Ordinal(tkInteger, "Byte", 0, 255);
const TTypeInfo TypeInfoSmallInt = Ordinal(tkInteger, "SmallInt", -32768, 32767);
const TTypeInfo TypeInfoWord = Ordinal(tkInteger, "Word", 0, 65535);
const TTypeInfo TypeInfoInteger = Ordinal(tkInteger, "Integer", INT_MIN, INT_MAX);
const TTypeInfo TypeInfoCardinal = Ordinal(tkInteger, "Cardinal", 0, UINT_MAX);
const TTypeInfo TypeInfoInt64 = Ordinal(tkInt64, "Int64", INT64_MIN, INT64_MAX);
const TTypeInfo TypeInfoSingle = Float("Single", ftSingle);
const TTypeInfo TypeInfoDouble = Float("Double", ftDouble);
const TTypeInfo TypeInfoExtended = Float("Extended", ftExtended);
const TTypeInfo TypeInfoCurrency = Float("Currency", ftCurr);
const TTypeInfo TypeInfoAnsiString = Plain(tkLString, "AnsiString");
const TTypeInfo TypeInfoWideString = Plain(tkWString, "WideString");
const TTypeInfo TypeInfoVariant = Plain(tkVariant, "Variant");
const TTypeInfo TypeInfoMethod = Plain(tkMethod, "TMethod");

// Class types carry no Name, so their name is asked from the metaclass. A type with neither yields
// an empty string.
AnsiString TypeName(PTypeInfo TypeInfo) {
  if (TypeInfo->Name) return TypeInfo->Name;
  return TypeInfo->ClassType ? TypeInfo->ClassType()->ClassName() : AnsiString();
}

// A type that is not an enumeration answers the decimal number instead of a name. SetToString
// relies on this for sets whose elements are integers or characters.
AnsiString GetEnumName(PTypeInfo TypeInfo, int64_t Value) {
  if (TypeInfo->Kind != tkEnumeration) return IntToStr(Value);
  if (Value < TypeInfo->MinValue || Value > TypeInfo->MaxValue) return AnsiString();
  return TypeInfo->EnumNames[Value - TypeInfo->MinValue];
}

// Searches the names in ordinal order, so the first match wins if two names differ only in case.
// Numbers are not accepted as text. EnumInfo starts ordinals at 0, so -1 cannot be mistaken for a
// value.
int GetEnumValue(PTypeInfo TypeInfo, const AnsiString& Name) {
  if (TypeInfo->Kind != tkEnumeration) return -1;
  for (int64_t i = TypeInfo->MinValue; i <= TypeInfo->MaxValue; ++i)
    if (SameText(TypeInfo->EnumNames[i - TypeInfo->MinValue], Name)) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------
// Tables

namespace {

// What every component publishes; the stream header carries the name.
const TPropTable& ComponentProps() {
  static constexpr TPropInfo props[] = {
      Published<&TComponent::Name, &TComponent::SetName>("Name").Stored(false),
      Published<&TComponent::Tag, &TComponent::SetTag>("Tag").Default(0),
  };
  // This is the root of the chain for components, hence the nil Parent. The count is written by
  // hand and must match the number of entries in props.
  static constexpr TPropTable table{nullptr, props, 2};
  return table;
}

// The most derived table comes first; GetPropList reads the result backwards to put ancestors
// first.
std::vector<const TPropTable*> Chain(TClass AClass) {
  std::vector<const TPropTable*> chain;
  for (const TPropTable* t = PropTableOf(AClass); t; t = t->Parent) chain.push_back(t);
  return chain;
}

}  // namespace

// Climbs from the class to its ancestors until one supplies a table. The result may therefore
// belong to an ancestor, and it is nil when the climb ends without one.
const TPropTable* PropTableOf(TClass AClass) {
  for (TClass c = AClass; c; c = c->ClassParent()) {
    // The cast fails for a metaclass without published information, and a plain TPublishedMeta
    // answers nil; in both cases the search goes on with the parent class.
    if (auto* published = dynamic_cast<const TPublishedClass*>(c))
      if (const TPropTable* table = published->PropTable()) return table;
    // Tested after the class's own table, so a descendant of TComponent that publishes nothing
    // itself still ends up with Name and Tag.
    if (c == &TComponent::StaticClass()) return &ComponentProps();
  }
  return nullptr;
}

// Merges the chain into one list without duplicate names. If a component's table declares Tag and
// Count, the list starts as Name, Tag from the ancestor; the new Tag then takes the second place
// and Count is appended, giving Name, Tag, Count. The pointers refer to entries in the tables
// themselves, not to copies.
std::vector<PPropInfo> GetPropList(TClass AClass) {
  std::vector<const TPropTable*> chain = Chain(AClass);
  std::vector<PPropInfo> list;
  for (auto t = chain.rbegin(); t != chain.rend(); ++t) {
    for (int i = 0; i < (*t)->Count; ++i) {
      PPropInfo p = &(*t)->Props[i];
      bool replaced = false;
      for (PPropInfo& q : list)
        if (SameText(q->Name, p->Name)) {
          q = p;
          replaced = true;
          break;
        }
      if (!replaced) list.push_back(p);
    }
  }
  return list;
}

std::vector<PPropInfo> GetPropList(TObject* Instance) { return GetPropList(Instance->ClassType()); }

// Starts at the most derived table and stops at the first match, so a redeclared property hides
// its ancestor's, in agreement with the replacement in GetPropList.
PPropInfo GetPropInfo(TClass AClass, const AnsiString& PropName) {
  for (const TPropTable* t = PropTableOf(AClass); t; t = t->Parent)
    for (int i = 0; i < t->Count; ++i)
      if (SameText(t->Props[i].Name, PropName)) return &t->Props[i];
  return nullptr;
}

PPropInfo GetPropInfo(TObject* Instance, const AnsiString& PropName) {
  return GetPropInfo(Instance->ClassType(), PropName);
}

bool IsPublishedProp(TObject* Instance, const AnsiString& PropName) {
  return GetPropInfo(Instance, PropName) != nullptr;
}

namespace {

// Turns a failed lookup into EPropertyError, so the overloads by name can pass the result on
// without testing for nil.
PPropInfo Require(TObject* Instance, const AnsiString& PropName) {
  PPropInfo p = GetPropInfo(Instance, PropName);
  if (!p) throw EPropertyError(SUnknownProperty, {PropName});
  return p;
}

// The message names the property's type, not the property.
[[noreturn]] void WrongKind(PPropInfo PropInfo) {
  throw EPropertyError(SInvalidPropertyType, {TypeName(PropInfo->PropType())});
}

[[noreturn]] void ReadOnly(PPropInfo PropInfo) {
  throw EPropertyError(SReadOnlyProperty, {PropInfo->Name});
}

[[noreturn]] void BadElement(const AnsiString& element) {
  throw EPropertyConvertError(SInvalidPropertyElement, {element});
}

void CheckKind(PPropInfo PropInfo, TTypeKind kind) {
  if (PropInfo->PropType()->Kind != kind) WrongKind(PropInfo);
}

// The element type of a set type (or the element type itself).
PTypeInfo ElementType(PTypeInfo SetType) {
  return SetType->Kind == tkSet ? SetType->CompType() : SetType;
}

}  // namespace

TTypeKind PropType(TObject* Instance, const AnsiString& PropName) {
  return Require(Instance, PropName)->PropType()->Kind;
}

bool PropIsType(TObject* Instance, const AnsiString& PropName, TTypeKind TypeKind) {
  return PropType(Instance, PropName) == TypeKind;
}

// A StoredFn takes precedence over the constant flag. The default value is not compared here; a
// caller that wants to skip defaults has to look at HasDefault and DefaultValue itself.
bool IsStoredProp(TObject* Instance, PPropInfo PropInfo) {
  return PropInfo->StoredFn ? PropInfo->StoredFn(Instance) : PropInfo->StoredConst;
}

bool IsStoredProp(TObject* Instance, const AnsiString& PropName) {
  return IsStoredProp(Instance, Require(Instance, PropName));
}

// ---------------------------------------------------------------------------
// Accessors

int64_t GetOrdProp(TObject* Instance, PPropInfo PropInfo) {
  // The presence of the reader serves as the kind test. Events have a type but no accessors, so
  // they end in WrongKind here and in the other accessors too.
  if (!PropInfo->GetOrd) WrongKind(PropInfo);
  return PropInfo->GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, PPropInfo PropInfo, int64_t Value) {
  // The reader is tested first so that a property of another kind is reported as such, and not as
  // read-only.
  if (!PropInfo->GetOrd) WrongKind(PropInfo);
  if (!PropInfo->SetOrd) ReadOnly(PropInfo);
  PTypeInfo type = PropInfo->PropType();
  bool valid;
  if (type->Kind == tkSet) {
    // The bits above the highest element must be clear. With three elements last is 2 and the
    // value is shifted right by 3: 5 (elements 0 and 2) leaves 0 and passes, 8 leaves 1 and is
    // refused. From 63 on every bit is allowed, and the test also avoids a shift by 64 or more,
    // which is undefined.
    int64_t last = ElementType(type)->MaxValue;
    valid = last >= 63 || (static_cast<uint64_t>(Value) >> (last + 1)) == 0;
  } else {
    // Must come before the writer, which narrows the value with a plain cast: 300 for a Byte
    // property would otherwise arrive as 44.
    valid = Value >= type->MinValue && Value <= type->MaxValue;
  }
  if (!valid) throw EPropertyConvertError(SInvalidPropertyValue);
  PropInfo->SetOrd(Instance, Value);
}

AnsiString GetEnumProp(TObject* Instance, PPropInfo PropInfo) {
  // Without this check GetEnumName would answer a number for an integer property instead of
  // raising an error.
  CheckKind(PropInfo, tkEnumeration);
  return GetEnumName(PropInfo->PropType(), GetOrdProp(Instance, PropInfo));
}

void SetEnumProp(TObject* Instance, PPropInfo PropInfo, const AnsiString& Value) {
  CheckKind(PropInfo, tkEnumeration);
  int v = GetEnumValue(PropInfo->PropType(), Value);
  if (v < 0) BadElement(Value);
  SetOrdProp(Instance, PropInfo, v);
}

AnsiString GetSetProp(TObject* Instance, PPropInfo PropInfo, bool Brackets) {
  CheckKind(PropInfo, tkSet);
  return SetToString(PropInfo, GetOrdProp(Instance, PropInfo), Brackets);
}

void SetSetProp(TObject* Instance, PPropInfo PropInfo, const AnsiString& Value) {
  CheckKind(PropInfo, tkSet);
  // The text is parsed before SetOrdProp looks for a writer, so a bad element is reported even
  // when the property is read-only. An empty text gives the empty set.
  SetOrdProp(Instance, PropInfo, StringToSet(PropInfo, Value));
}

double GetFloatProp(TObject* Instance, PPropInfo PropInfo) {
  if (!PropInfo->GetFloat) WrongKind(PropInfo);
  return PropInfo->GetFloat(Instance);
}

// Values of all floating-point types and Currency travel as double, and the stored writer converts
// to the property's type. No range is checked, and integer properties are refused, not converted.
void SetFloatProp(TObject* Instance, PPropInfo PropInfo, double Value) {
  if (!PropInfo->GetFloat) WrongKind(PropInfo);
  if (!PropInfo->SetFloat) ReadOnly(PropInfo);
  PropInfo->SetFloat(Instance, Value);
}

AnsiString GetStrProp(TObject* Instance, PPropInfo PropInfo) {
  if (PropInfo->GetStr) return PropInfo->GetStr(Instance);
  if (PropInfo->GetWideStr) return WideStringToString(PropInfo->GetWideStr(Instance));
  WrongKind(PropInfo);
}

void SetStrProp(TObject* Instance, PPropInfo PropInfo, const AnsiString& Value) {
  // Tests the wide reader, not the writer, so a read-only wide property still reaches the ReadOnly
  // check in SetWideStrProp. The two setters hand over to each other, but at most once: each does
  // so on the opposite answer to the same test.
  if (PropInfo->GetWideStr) return SetWideStrProp(Instance, PropInfo, StringToWideString(Value));
  if (!PropInfo->GetStr) WrongKind(PropInfo);
  if (!PropInfo->SetStr) ReadOnly(PropInfo);
  PropInfo->SetStr(Instance, Value);
}

WideString GetWideStrProp(TObject* Instance, PPropInfo PropInfo) {
  if (PropInfo->GetWideStr) return PropInfo->GetWideStr(Instance);
  // GetStrProp also raises the error when the property is no string at all.
  return StringToWideString(GetStrProp(Instance, PropInfo));
}

void SetWideStrProp(TObject* Instance, PPropInfo PropInfo, const WideString& Value) {
  if (!PropInfo->GetWideStr) return SetStrProp(Instance, PropInfo, WideStringToString(Value));
  if (!PropInfo->SetWideStr) ReadOnly(PropInfo);
  PropInfo->SetWideStr(Instance, Value);
}

TObject* GetObjectProp(TObject* Instance, PPropInfo PropInfo, TClass MinClass) {
  if (!PropInfo->GetObj) WrongKind(PropInfo);
  TObject* obj = PropInfo->GetObj(Instance);
  // An object of another class is answered as nil without an error, so a caller that passes
  // MinClass cannot tell it from an empty property.
  if (MinClass && obj && !obj->InheritsFrom(MinClass)) return nullptr;
  return obj;
}

void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value) {
  if (!PropInfo->GetObj) WrongKind(PropInfo);
  if (!PropInfo->SetObj) ReadOnly(PropInfo);
  // nil skips the class test and goes to the writer, which is how a reference is cleared.
  if (Value && !Value->InheritsFrom(GetObjectPropClass(PropInfo)))
    throw EPropertyConvertError(SInvalidPropertyValue);
  PropInfo->SetObj(Instance, Value);
}

TClass GetObjectPropClass(PPropInfo PropInfo) {
  PTypeInfo type = PropInfo->PropType();
  if (type->Kind != tkClass) WrongKind(PropInfo);
  return type->ClassType();
}

Variant GetVariantProp(TObject* Instance, PPropInfo PropInfo) {
  if (!PropInfo->GetVar) WrongKind(PropInfo);
  return PropInfo->GetVar(Instance);
}

void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const Variant& Value) {
  if (!PropInfo->GetVar) WrongKind(PropInfo);
  if (!PropInfo->SetVar) ReadOnly(PropInfo);
  PropInfo->SetVar(Instance, Value);
}

// The overloads by name look the property up on every call; for repeated access to one property,
// fetch its PPropInfo once and use the overloads above.
int64_t GetOrdProp(TObject* Instance, const AnsiString& PropName) {
  return GetOrdProp(Instance, Require(Instance, PropName));
}
void SetOrdProp(TObject* Instance, const AnsiString& PropName, int64_t Value) {
  SetOrdProp(Instance, Require(Instance, PropName), Value);
}
AnsiString GetEnumProp(TObject* Instance, const AnsiString& PropName) {
  return GetEnumProp(Instance, Require(Instance, PropName));
}
void SetEnumProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value) {
  SetEnumProp(Instance, Require(Instance, PropName), Value);
}
AnsiString GetSetProp(TObject* Instance, const AnsiString& PropName, bool Brackets) {
  return GetSetProp(Instance, Require(Instance, PropName), Brackets);
}
void SetSetProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value) {
  SetSetProp(Instance, Require(Instance, PropName), Value);
}
double GetFloatProp(TObject* Instance, const AnsiString& PropName) {
  return GetFloatProp(Instance, Require(Instance, PropName));
}
void SetFloatProp(TObject* Instance, const AnsiString& PropName, double Value) {
  SetFloatProp(Instance, Require(Instance, PropName), Value);
}
AnsiString GetStrProp(TObject* Instance, const AnsiString& PropName) {
  return GetStrProp(Instance, Require(Instance, PropName));
}
void SetStrProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value) {
  SetStrProp(Instance, Require(Instance, PropName), Value);
}
WideString GetWideStrProp(TObject* Instance, const AnsiString& PropName) {
  return GetWideStrProp(Instance, Require(Instance, PropName));
}
void SetWideStrProp(TObject* Instance, const AnsiString& PropName, const WideString& Value) {
  SetWideStrProp(Instance, Require(Instance, PropName), Value);
}
TObject* GetObjectProp(TObject* Instance, const AnsiString& PropName, TClass MinClass) {
  return GetObjectProp(Instance, Require(Instance, PropName), MinClass);
}
void SetObjectProp(TObject* Instance, const AnsiString& PropName, TObject* Value) {
  SetObjectProp(Instance, Require(Instance, PropName), Value);
}
Variant GetVariantProp(TObject* Instance, const AnsiString& PropName) {
  return GetVariantProp(Instance, Require(Instance, PropName));
}
void SetVariantProp(TObject* Instance, const AnsiString& PropName, const Variant& Value) {
  SetVariantProp(Instance, Require(Instance, PropName), Value);
}

// ---------------------------------------------------------------------------
// Sets as text

AnsiString SetToString(PTypeInfo SetType, int64_t Value, bool Brackets) {
  // Goes through the bits from 0 up. With the names a, b, c the value 5 has bits 0 and 2 set and
  // becomes "a,c", or "[a,c]" with Brackets.
  PTypeInfo element = ElementType(SetType);
  AnsiString text;
  for (int i = 0; i < 64; ++i) {
    if (!((static_cast<uint64_t>(Value) >> i) & 1)) continue;
    AnsiString name = GetEnumName(element, i);
    // An empty name means that the bit lies outside the enumeration; raising here keeps a member
    // from vanishing silently from the text.
    if (name.empty()) BadElement(IntToStr(i));
    if (!text.empty()) text += ',';
    text += name;
  }
  return Brackets ? "[" + text + "]" : text;
}

AnsiString SetToString(PPropInfo PropInfo, int64_t Value, bool Brackets) {
  return SetToString(PropInfo->PropType(), Value, Brackets);
}

int64_t StringToSet(PTypeInfo SetType, const AnsiString& Value) {
  PTypeInfo element = ElementType(SetType);
  // Brackets, commas, blanks and control characters all just end a name, so brackets are not
  // matched up. The unsigned cast keeps bytes from 128 up part of a name where char is signed.
  auto separator = [](char c) {
    return c == ',' || c == '[' || c == ']' || static_cast<unsigned char>(c) <= ' ';
  };
  uint64_t set = 0;
  std::size_t i = 0;
  while (i < Value.size()) {
    if (separator(Value[i])) {
      ++i;
      continue;
    }
    // For "[a, c]" the names found are "a" and "c"; with the ordinals 0 and 2 the result is 1 | 4
    // = 5. A repeated name sets the same bit again and changes nothing.
    std::size_t start = i;
    while (i < Value.size() && !separator(Value[i])) ++i;
    AnsiString name = Value.substr(start, i - start);
    int ord;
    // Elements without identifiers are read as numbers within the element type's range, the
    // counterpart of the numbers that SetToString writes for them.
    if (element->Kind == tkEnumeration) {
      ord = GetEnumValue(element, name);
    } else if (!TryStrToInt(name, ord) || ord < element->MinValue || ord > element->MaxValue) {
      ord = -1;
    }
    // Catches unknown names and also ordinals with no place in 64 bits, such as 200 in a set of
    // Byte, before the shift below.
    if (ord < 0 || ord > 63) BadElement(name);
    set |= uint64_t{1} << ord;
  }
  return static_cast<int64_t>(set);
}

int64_t StringToSet(PPropInfo PropInfo, const AnsiString& Value) {
  return StringToSet(PropInfo->PropType(), Value);
}
