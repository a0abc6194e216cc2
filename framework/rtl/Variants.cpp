/*
 * Implements a variant value type on top of the platform's VARIANT, with a byte string type,
 * varString, added to the OLE ones. ClearValue and CopyValue carry ownership: copying, assignment,
 * destruction and the replacement of array elements rest on them. Readers first follow references
 * with Deref, then Convert brings the value to the wanted type, treating byte strings, Booleans
 * and dates itself and leaving the rest to VariantChangeTypeEx. Arithmetic hands OLE operands
 * freed of byte strings, while comparison first picks a class common to both sides. The array
 * functions work in place on the SAFEARRAY, which has to be locked while a raw element pointer is
 * in use.
 */
#include "Variants.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr VARTYPE kVariantRef = VT_BYREF | VT_VARIANT;

// By-reference arrays are excluded because their SAFEARRAY belongs to someone else: they must be
// neither destroyed nor copied element by element here.
bool IsVariantArray(const VARIANT& v) {
  return (v.vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY && (v.vt & VT_TYPEMASK) == VT_VARIANT;
}

[[noreturn]] void InvalidOp() { throw EVariantError("Invalid variant operation"); }

// Only DISP_E_OVERFLOW gets its own text; any other code reads as a plain mismatch. An Int64 of
// 3000000000 converted to VT_I4 reports "Overflow while converting variant of type (Int64) into
// type (Integer)".
[[noreturn]] void CastError(VARTYPE from, VARTYPE to, HRESULT hr = DISP_E_TYPEMISMATCH) {
  if (hr == DISP_E_OVERFLOW)
    throw EVariantError("Overflow while converting variant of type (%s) into type (%s)",
                        {VarTypeAsText(from), VarTypeAsText(to)});
  throw EVariantError("Could not convert variant of type (%s) into type (%s)",
                      {VarTypeAsText(from), VarTypeAsText(to)});
}

void ClearValue(VARIANT& v);
// Declared ahead because CopyVariantArray and CopyValue call each other for nested arrays.
void CopyValue(VARIANT& dst, const VARIANT& src);

// Visits every element of an array of variants.
template <class F>
void ForEachElement(SAFEARRAY* psa, F f) {
  if (!psa) return;
  // The elements lie in one block, so the dimensions can be multiplied and walked as one: 2 by 3
  // gives 6 visits, and a dimension of 0 elements gives none.
  ULONG count = 1;
  for (UINT d = 0; d < psa->cDims; ++d) count *= psa->rgsabound[d].cElements;
  VARIANT* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)))) return;
  // f must not throw, because the array is released by a plain call after the loop.
  for (ULONG i = 0; i < count; ++i) f(data[i]);
  SafeArrayUnaccessData(psa);
}

// Byte strings are not known to OLE, so variants that may hold them (the
// values themselves and arrays of variants) are cleared and copied here.
// Texts are wiped before they are freed: the system keeps freed strings for
// reuse as they are, and the texts are the database's values.
void ClearValue(VARIANT& v) {
  // The byte length is taken from the string itself, so embedded zeros do not cut the wipe short.
  // A by-reference string has VT_BYREF in its type, fails both tests and keeps its text.
  if ((v.vt == varString || v.vt == VT_BSTR) && v.bstrVal)
    SecureZeroMemory(v.bstrVal, SysStringByteLen(v.bstrVal));
  if (v.vt == varString) {
    SysFreeString(v.bstrVal);
  } else if (IsVariantArray(v)) {
    // Elements are emptied first, so that SafeArrayDestroy finds nothing left in them that it
    // would have to release by OLE's rules, which do not cover varString.
    ForEachElement(v.parray, [](VARIANT& e) { ClearValue(e); });
    SafeArrayDestroy(v.parray);
  } else {
    // For a reference this drops only the link; the value it points to stays as it is.
    VariantClear(&v);
  }
  // The first two branches leave the old type and pointer behind. Without this reset a second
  // ClearValue, for instance from the destructor, would free them again.
  VariantInit(&v);
}

// Deep copy with the same dimensions and low bounds. src must not be null; CopyValue checks that.
// The caller owns the result.
SAFEARRAY* CopyVariantArray(SAFEARRAY* src) {
  std::vector<SAFEARRAYBOUND> bounds(src->cDims);
  for (UINT d = 0; d < src->cDims; ++d) {
    // SafeArrayGetLBound and SafeArrayGetUBound count dimensions from 1, hence d + 1. Bounds 1..3
    // give 3 elements from low bound 1; 0..-1 gives 0 elements.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(src, d + 1, &lo);
    SafeArrayGetUBound(src, d + 1, &hi);
    bounds[d] = {static_cast<ULONG>(hi - lo + 1), lo};
  }
  // The new elements start out as VT_EMPTY, which meets CopyValue's demand for an empty dst.
  SAFEARRAY* dst = SafeArrayCreate(VT_VARIANT, src->cDims, bounds.data());
  if (!dst) throw EOutOfMemory("Out of memory");
  VARIANT* from = nullptr;
  VARIANT* to = nullptr;
  SafeArrayAccessData(src, reinterpret_cast<void**>(&from));
  SafeArrayAccessData(dst, reinterpret_cast<void**>(&to));
  ULONG count = 1;
  for (const SAFEARRAYBOUND& b : bounds) count *= b.cElements;
  // Both arrays have the same shape and so the same layout, which lets one running index pair up
  // the elements whatever the number of dimensions.
  for (ULONG i = 0; i < count; ++i) CopyValue(to[i], from[i]);
  SafeArrayUnaccessData(dst);
  SafeArrayUnaccessData(src);
  return dst;
}

// dst must be empty.
void CopyValue(VARIANT& dst, const VARIANT& src) {
  // Copied by byte length, not as wide characters: a byte string may have an odd number of bytes
  // and may contain zeros. dst is overwritten without being released, so an old value in it would
  // leak.
  if (src.vt == varString) {
    dst.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src.bstrVal),
                                        SysStringByteLen(src.bstrVal));
    dst.vt = varString;
  } else if (IsVariantArray(src)) {
    // An array variant without a SAFEARRAY stays one: the type is copied along with the null
    // pointer.
    dst.parray = src.parray ? CopyVariantArray(src.parray) : nullptr;
    dst.vt = src.vt;
  } else if (FAILED(VariantCopy(&dst, const_cast<VARIANT*>(&src)))) {
    InvalidOp();
  }
}

// Follows chains of references to variants until it meets a value, a null reference or a reference
// to another type such as VT_BYREF | VT_I4, which is returned as it stands.
const VARIANT& DerefOle(const VARIANT& v) {
  const VARIANT* p = &v;
  while (p->vt == kVariantRef && p->pvarVal) p = p->pvarVal;
  return *p;
}

// Returns the SAFEARRAY itself, not a copy, so changes made through it reach the variant that
// holds it, even when value is only a reference to that variant. A missing array throws just like
// a value that is no array.
SAFEARRAY* ArrayOf(const VARIANT& value) {
  const VARIANT& v = DerefOle(value);
  if (!(v.vt & VT_ARRAY)) throw EVariantError("Variant is not an array");
  SAFEARRAY* psa = (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
  if (!psa) throw EVariantError("Variant is not an array");
  return psa;
}

// Stores the bytes unchanged in a system string whose length counts bytes, so no code page
// conversion takes place here.
Variant ByteString(const AnsiString& s) {
  Variant r;
  VARIANT* v = r.Ref();
  v->bstrVal = SysAllocStringByteLen(s.data(), static_cast<UINT>(s.size()));
  v->vt = varString;
  return r;
}

AnsiString BytesOf(const VARIANT& v) {
  return AnsiString(reinterpret_cast<const char*>(v.bstrVal), SysStringByteLen(v.bstrVal));
}

Variant OleString(const WideString& s) {
  Variant r;
  VARIANT* v = r.Ref();
  v->bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  v->vt = VT_BSTR;
  return r;
}

WideString WideOf(const VARIANT& v) { return WideString(v.bstrVal, SysStringLen(v.bstrVal)); }

// VT_ILLEGAL as shownType stands for "name the source's own type"; the recursive calls pass the
// original type on instead.
Variant Convert(const Variant& value, VARTYPE target, VARTYPE shownType = VT_ILLEGAL);

// The framework's texts of Booleans and dates, and its reading of "True"/"False".
bool SpecialConversion(const VARIANT& src, VARTYPE target, Variant& result) {
  // Handled before OLE sees it, since VariantChangeTypeEx called without flags would write a
  // Boolean as "-1" or "0".
  if (target == VT_BSTR && src.vt == VT_BOOL) {
    result = WideString(src.boolVal ? L"True" : L"False");
    return true;
  }
  if (target == VT_BSTR && src.vt == VT_DATE) {
    result = StringToWideString(DateTimeToStr(src.date));
    return true;
  }
  // Surrounding blanks and letter case do not matter: " true " becomes True. Other texts, such as
  // "0", return false here and are left to VariantChangeTypeEx.
  if (target == VT_BOOL && src.vt == VT_BSTR) {
    WideString s = Trim(WideOf(src));
    if (_wcsicmp(s.c_str(), L"True") == 0 || _wcsicmp(s.c_str(), L"False") == 0) {
      result = _wcsicmp(s.c_str(), L"True") == 0;
      return true;
    }
  }
  return false;
}

// shownType: the type that error messages name (a byte string is converted as
// the wide string it becomes).
Variant Convert(const Variant& value, VARTYPE target, VARTYPE shownType) {
  const VARIANT& src = value.Deref().Data();
  if (shownType == VT_ILLEGAL) shownType = src.vt;
  // The same type needs no conversion, but the caller still gets a value of its own, with the
  // references already followed.
  if (src.vt == target) return value.Deref();
  if (target == varString) {
    // Refused here rather than in the recursive call below, so that the message names the byte
    // string as the target and not the wide string used on the way.
    if (src.vt == VT_NULL || (src.vt & VT_ARRAY)) CastError(shownType, target);
    // Goes through the wide string, so numbers, dates and Booleans give the same text in both
    // kinds of string. An Integer 5 becomes the wide "5" and then the byte string "5".
    return ByteString(WideStringToString(WideOf(Convert(value, VT_BSTR, shownType).Data())));
  }
  // Widened first because OLE cannot read a byte string. On the second pass the source is a
  // VT_BSTR, so "True" held as bytes also reaches SpecialConversion.
  if (src.vt == varString)
    return Convert(OleString(StringToWideString(BytesOf(src))), target, shownType);
  if ((src.vt & VT_ARRAY) || (target & VT_ARRAY)) CastError(shownType, target);
  Variant result;
  if (SpecialConversion(src, target, result)) return result;
  HRESULT hr =
      VariantChangeTypeEx(result.Ref(), const_cast<VARIANT*>(&src), LOCALE_USER_DEFAULT, 0, target);
  if (FAILED(hr)) CastError(shownType, target, hr);
  return result;
}

// The comparison classes of the framework.
enum TCompareClass { ccEmpty, ccNull, ccInteger, ccReal, ccCurrency, ccString, ccBoolean, ccDate };

// Groups the types that compare alike. Arrays, references and the types not listed throw, so
// VarCompareValue refuses them before it converts anything.
TCompareClass ClassOf(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
      return ccEmpty;
    case VT_NULL:
      return ccNull;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      return ccInteger;
    case VT_R4:
    case VT_R8:
      return ccReal;
    case VT_CY:
      return ccCurrency;
    case VT_BSTR:
    case varString:
      return ccString;
    case VT_BOOL:
      return ccBoolean;
    case VT_DATE:
      return ccDate;
    default:
      throw EVariantError("Invalid variant operation");
  }
}

template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

using TOleOperation = HRESULT(STDAPICALLTYPE*)(LPVARIANT, LPVARIANT, LPVARIANT);

// ToOle gives both operands types that OLE's functions accept and works on copies, so a and b stay
// unchanged. When the result is a wide string and at least one operand was a byte string, it is
// turned back into a byte string; numeric results keep the type OLE chose.
Variant Arithmetic(const Variant& a, const Variant& b, TOleOperation op) {
  Variant left = a.Deref().ToOle(), right = b.Deref().ToOle();
  Variant result;
  HRESULT hr =
      op(const_cast<VARIANT*>(&left.Data()), const_cast<VARIANT*>(&right.Data()), result.Ref());
  // Tested ahead of the general failure so that callers can catch a division by zero as an
  // exception type of its own.
  if (hr == DISP_E_DIVBYZERO) throw EZeroDivide("Floating point division by zero");
  if (hr == DISP_E_OVERFLOW) throw EVariantError("Arithmetic overflow");
  if (FAILED(hr)) InvalidOp();
  // Two byte strings concatenate into a byte string.
  if (result.Type() == VT_BSTR && (a.Deref().Type() == varString || b.Deref().Type() == varString))
    return Convert(result, varString);
  return result;
}

}  // namespace

// ---- Life cycle ------------------------------------------------------------------

Variant::Variant(const Variant& other) {
  VariantInit(&v_);
  CopyValue(v_, other.v_);
}

// Takes over the pointers bit by bit; other must then be emptied, or both destructors would free
// the same string or array.
Variant::Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }

Variant::~Variant() { ClearValue(v_); }

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // The copy is finished before the old value goes. If CopyValue throws, this variant is
    // unchanged, and other may even be an element of the array being replaced. The plain VARIANT
    // has no destructor, so v_ = copy hands over ownership.
    VARIANT copy;
    VariantInit(&copy);
    CopyValue(copy, other.v_);
    ClearValue(v_);
    v_ = copy;
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    ClearValue(v_);
    v_ = other.v_;
    VariantInit(&other.v_);
  }
  return *this;
}

Variant::Variant(bool value) : Variant() {
  v_.vt = VT_BOOL;
  v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(int value) : Variant() {
  v_.vt = VT_I4;
  v_.lVal = value;
}

// long has 32 bits on Windows, so the cast to int loses nothing.
Variant::Variant(long value) : Variant(static_cast<int>(value)) {}

Variant::Variant(unsigned value) : Variant() {
  v_.vt = VT_UI4;
  v_.ulVal = value;
}

Variant::Variant(unsigned long value) : Variant(static_cast<unsigned>(value)) {}

Variant::Variant(long long value) : Variant() {
  v_.vt = VT_I8;
  v_.llVal = value;
}

Variant::Variant(float value) : Variant() {
  v_.vt = VT_R4;
  v_.fltVal = value;
}

Variant::Variant(double value) : Variant() {
  v_.vt = VT_R8;
  v_.dblVal = value;
}

Variant::Variant(Currency value) : Variant() {
  v_.vt = VT_CY;
  // CY holds a 64-bit count of ten-thousandths, so 1.5 is stored as 15000; the raw number is
  // passed on without scaling.
  v_.cyVal.int64 = value.Raw();
}

// A null pointer becomes an empty string, not Null or Empty.
Variant::Variant(const char* value) : Variant(AnsiString(value ? value : "")) {}

Variant::Variant(const AnsiString& value) : Variant(ByteString(value)) {}

Variant::Variant(const wchar_t* value) : Variant(WideString(value ? value : L"")) {}

Variant::Variant(const WideString& value) : Variant(OleString(value)) {}

// Strings and arrays of variants are copied in full, but a by-reference value stays a reference,
// so what it points to must outlive the result.
Variant Variant::FromOle(const VARIANT& value) {
  Variant r;
  CopyValue(r.v_, value);
  return r;
}

// The result borrows target and owns nothing: target must outlive it and its copies. Reads see
// target's current value, while assigning to the result replaces the link and leaves target alone.
Variant Variant::ByRef(Variant& target) {
  Variant r;
  r.v_.vt = kVariantRef;
  r.v_.pvarVal = &target.v_;
  return r;
}

const Variant& Variant::Deref() const {
  // A VARIANT is the Variant's only member, so the target can be seen as one.
  static_assert(sizeof(Variant) == sizeof(VARIANT));
  return *reinterpret_cast<const Variant*>(&DerefOle(v_));
}

bool Variant::IsEmpty() const { return Deref().v_.vt == VT_EMPTY; }
bool Variant::IsNull() const { return Deref().v_.vt == VT_NULL; }
bool Variant::IsArray() const { return (Deref().v_.vt & VT_ARRAY) != 0; }
void Variant::Clear() { ClearValue(v_); }

// Meant for filling the variant from outside: the old value is released first, so the caller gets
// an empty VARIANT and must set the type and the data together. What is stored there is owned by
// this variant.
VARIANT* Variant::Ref() {
  ClearValue(v_);
  return &v_;
}

// Only the value itself is converted; byte strings inside an array of variants stay byte strings.
Variant Variant::ToOle() const {
  const Variant& v = Deref();
  return v.Type() == varString ? Convert(v, VT_BSTR) : v;
}

// ---- Conversions -------------------------------------------------------------------

int Variant::AsInteger() const { return Convert(*this, VT_I4).v_.lVal; }
int64_t Variant::AsInt64() const { return Convert(*this, VT_I8).v_.llVal; }
double Variant::AsDouble() const { return Convert(*this, VT_R8).v_.dblVal; }
Currency Variant::AsCurrency() const {
  return Currency::FromRaw(Convert(*this, VT_CY).v_.cyVal.int64);
}
// Compared with VARIANT_FALSE because VARIANT_TRUE is -1, not 1.
bool Variant::AsBoolean() const { return Convert(*this, VT_BOOL).v_.boolVal != VARIANT_FALSE; }
TDateTime Variant::AsDateTime() const { return Convert(*this, VT_DATE).v_.date; }
// A string of the wanted kind is read in place: no copy of the system string
// on the way (every loaded text value passes here).
AnsiString Variant::AsString() const {
  const VARIANT& v = Deref().v_;
  return v.vt == varString ? BytesOf(v) : BytesOf(Convert(*this, varString).v_);
}
WideString Variant::AsWideString() const {
  const VARIANT& v = Deref().v_;
  return v.vt == VT_BSTR ? WideOf(v) : WideOf(Convert(*this, VT_BSTR).v_);
}

Variant Null() {
  Variant r;
  r.Ref()->vt = VT_NULL;
  return r;
}

Variant Unassigned() { return Variant(); }

// The VT_DATE tag makes the value turn into date text in SpecialConversion and compare as a date,
// where a plain double would be treated as a number.
Variant VarFromDateTime(TDateTime value) {
  Variant r;
  VARIANT* v = r.Ref();
  v->vt = VT_DATE;
  v->date = value;
  return r;
}

// Null gives an empty string here, whereas AsString throws for it.
AnsiString VarToStr(const Variant& v) { return v.IsNull() ? AnsiString() : v.AsString(); }
WideString VarToWideStr(const Variant& v) { return v.IsNull() ? WideString() : v.AsWideString(); }
TDateTime VarToDateTime(const Variant& v) { return v.AsDateTime(); }
Variant VarAsType(const Variant& v, TVarType type) { return Convert(v, type); }

AnsiString VarTypeAsText(TVarType type) {
  static const char* const names[] = {
      "Empty",   "Null",   "Smallint", "Integer", "Single",  "Double",   "Currency",
      "Date",    "OleStr", "Dispatch", "Error",   "Boolean", "Variant",  "Unknown",
      "Decimal", "0x000F", "ShortInt", "Byte",    "Word",    "LongWord", "Int64"};
  TVarType base = type & varTypeMask;
  // The table is indexed by the type number and ends at 20, Int64. Beyond it only varString has a
  // name; type 21 shows as "0x0015".
  AnsiString name = base < std::size(names) ? names[base]
                    : base == varString     ? AnsiString("String")
                                            : Format("0x%.4x", {int(base)});
  // The prefixes are added from the inside out: a reference to an array of variants reads "Ref to
  // Array Variant".
  if (type & varArray) name = "Array " + name;
  if (type & varByRef) name = "Ref to " + name;
  return name;
}

// ---- Comparison and arithmetic ------------------------------------------------------

int VarCompareValue(const Variant& a, const Variant& b) {
  const Variant& x = a.Deref();
  const Variant& y = b.Deref();
  TCompareClass cx = ClassOf(x.Type()), cy = ClassOf(y.Type());
  if (cx == ccEmpty && cy == ccEmpty) return 0;
  // Null equals only Null and sorts before everything else, Empty included. Deciding it here also
  // keeps Null away from the conversions below, which would throw.
  if (cx == ccNull || cy == ccNull) return cx == cy ? 0 : (cx == ccNull ? -1 : 1);
  // Empty takes the class of the other value and converts like 0 or "".
  if (cx == ccEmpty) cx = cy;
  if (cy == ccEmpty) cy = cx;
  auto pair = [&](TCompareClass p, TCompareClass q) {
    return (cx == p && cy == q) || (cx == q && cy == p);
  };
  // True converts to -1 here, so the integer 1 compares greater than True and -1 equals it.
  if (pair(ccInteger, ccInteger) || pair(ccInteger, ccBoolean))
    return Order(x.AsInt64(), y.AsInt64());
  // Compared as 0 and 1, so False sorts before True; as integers, with True being -1, the order
  // would be reversed.
  if (pair(ccBoolean, ccBoolean) || pair(ccBoolean, ccString))
    return Order(int(x.AsBoolean()), int(y.AsBoolean()));
  if (pair(ccString, ccString)) return Sign(CompareStr(x.AsString(), y.AsString()));
  // With a currency on either side both are compared as currency, exact to four decimals: the
  // double 1.00001 becomes 1.0000 and equals a currency of 1.
  if (cx == ccCurrency || cy == ccCurrency) return Order(x.AsCurrency(), y.AsCurrency());
  // The remaining mixes compare as doubles, for instance string with number: "10" is greater than
  // 9, though it would sort lower as text. A text that is no number throws from Convert.
  return Order(x.AsDouble(), y.AsDouble());
}

Variant operator+(const Variant& a, const Variant& b) { return Arithmetic(a, b, VarAdd); }
Variant operator-(const Variant& a, const Variant& b) { return Arithmetic(a, b, VarSub); }
Variant operator*(const Variant& a, const Variant& b) { return Arithmetic(a, b, VarMul); }
Variant operator/(const Variant& a, const Variant& b) { return Arithmetic(a, b, VarDiv); }

Variant& Variant::operator+=(const Variant& b) { return *this = *this + b; }

// ---- Arrays --------------------------------------------------------------------------

Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType) {
  // bounds holds pairs of low and high bound, one pair per dimension, so {0, 4, 1, 3} makes 5 by 3
  // elements.
  if (bounds.size() < 2 || bounds.size() % 2 != 0) throw EVariantError("Invalid argument");
  std::vector<SAFEARRAYBOUND> sab;
  for (auto it = bounds.begin(); it != bounds.end(); it += 2) {
    // A high bound one below the low one is allowed and means no elements, as VarArrayOf needs for
    // an empty list. Anything lower would turn into a huge unsigned count.
    if (it[1] < it[0] - 1) throw EVariantError("Invalid argument");
    sab.push_back({static_cast<ULONG>(it[1] - it[0] + 1), it[0]});
  }
  SAFEARRAY* psa = SafeArrayCreate(elementType, static_cast<UINT>(sab.size()), sab.data());
  if (!psa) throw EVariantError("Error creating variant or safe array");
  Variant r;
  VARIANT* v = r.Ref();
  v->vt = VT_ARRAY | elementType;
  v->parray = psa;
  return r;
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  Variant r = VarArrayCreate({0, static_cast<int>(values.size()) - 1}, varVariant);
  int i = 0;
  for (const Variant& value : values) r.PutElement({i++}, value);
  return r;
}

// Gives 0 for a value that is no array, while the two bound functions throw for it.
int VarArrayDimCount(const Variant& a) {
  return a.IsArray() ? static_cast<int>(SafeArrayGetDim(ArrayOf(a.Data()))) : 0;
}

// dim counts from 1; 0 or a number above the dimension count throws.
int VarArrayLowBound(const Variant& a, int dim) {
  LONG lo;
  if (FAILED(SafeArrayGetLBound(ArrayOf(a.Data()), dim, &lo)))
    throw EVariantError("Variant or safe array index out of bounds");
  return lo;
}

int VarArrayHighBound(const Variant& a, int dim) {
  LONG hi;
  if (FAILED(SafeArrayGetUBound(ArrayOf(a.Data()), dim, &hi)))
    throw EVariantError("Variant or safe array index out of bounds");
  return hi;
}

namespace {

std::vector<LONG> SafeArrayIndexes(SAFEARRAY* psa, std::initializer_list<int> indexes) {
  // OLE reads as many indexes as the array has dimensions without knowing the vector's length, so
  // a shorter list would be read past its end.
  if (indexes.size() != psa->cDims)
    throw EVariantError("Variant or safe array index out of bounds");
  return std::vector<LONG>(indexes.begin(), indexes.end());
}

// Holds the lock for a scope, so it is released even when an exception leaves the scope. While it
// is held the array can be neither resized nor destroyed, which keeps element pointers valid.
// Copying is barred because each copy would unlock once more.
class TArrayLock {
 public:
  explicit TArrayLock(SAFEARRAY* psa) : psa_(psa) {
    if (FAILED(SafeArrayLock(psa))) throw EVariantError("Variant or safe array is locked");
  }
  ~TArrayLock() { SafeArrayUnlock(psa_); }
  TArrayLock(const TArrayLock&) = delete;
  TArrayLock& operator=(const TArrayLock&) = delete;

 private:
  SAFEARRAY* psa_;
};

// The caller must hold a TArrayLock: the pointer leads into the array's own memory and is good
// only as long as the lock. OLE checks the indexes against the bounds.
void* ElementPtr(SAFEARRAY* psa, std::vector<LONG>& idx) {
  void* p = nullptr;
  if (FAILED(SafeArrayPtrOfIndex(psa, idx.data(), &p)))
    throw EVariantError("Variant or safe array index out of bounds");
  return p;
}

}  // namespace

Variant Variant::GetElement(std::initializer_list<int> indexes) const {
  SAFEARRAY* psa = ArrayOf(v_);
  std::vector<LONG> idx = SafeArrayIndexes(psa, indexes);
  VARTYPE vt;
  SafeArrayGetVartype(psa, &vt);
  TArrayLock lock(psa);
  void* p = ElementPtr(psa, idx);
  Variant r;
  if (vt == VT_VARIANT) {
    // CopyValue rather than VariantCopyInd, since the element may hold a byte string or an array
    // containing some.
    CopyValue(r.v_, *static_cast<VARIANT*>(p));
  } else {
    VARIANT view;  // the element seen as a variant of its type, copied with OLE's rules
    VariantInit(&view);
    // The view only borrows the slot in the array; VariantCopyInd follows the pointer and gives r
    // its own value, a new string in the case of VT_BSTR.
    view.vt = vt | VT_BYREF;
    view.byref = p;
    if (FAILED(VariantCopyInd(&r.v_, &view))) InvalidOp();
  }
  return r;
}

void Variant::PutElement(std::initializer_list<int> indexes, const Variant& value) {
  SAFEARRAY* psa = ArrayOf(v_);
  std::vector<LONG> idx = SafeArrayIndexes(psa, indexes);
  VARTYPE vt;
  SafeArrayGetVartype(psa, &vt);
  if (vt == VT_VARIANT) {
    // Copied before the element is cleared, because value may refer to that very element; a failed
    // copy also leaves the old element in place.
    Variant copy = value.Deref();
    TArrayLock lock(psa);
    VARIANT* element = static_cast<VARIANT*>(ElementPtr(psa, idx));
    ClearValue(*element);
    *element = copy.v_;
    // The element now owns the data, so copy must be emptied or its destructor would free what the
    // array holds.
    VariantInit(&copy.v_);
    return;
  }
  Variant converted = Convert(value, vt);
  // SafeArrayPutElement wants the pointer itself for strings and interfaces but the address of the
  // data for other types. The union's members start at the same address, so &lVal also serves for
  // a double. The array stores its own copy or reference, and converted still releases its own.
  void* data = (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH)
                   ? converted.v_.byref
                   : static_cast<void*>(&converted.v_.lVal);
  if (FAILED(SafeArrayPutElement(psa, idx.data(), data)))
    throw EVariantError("Variant or safe array index out of bounds");
}

// Changes the high bound of the last dimension only and keeps its low bound, the one dimension
// that SafeArrayRedim can resize.
void VarArrayRedim(Variant& a, int highBound) {
  SAFEARRAY* psa = ArrayOf(a.Data());
  UINT dims = SafeArrayGetDim(psa);
  LONG lo, hi;
  SafeArrayGetLBound(psa, dims, &lo);
  SafeArrayGetUBound(psa, dims, &hi);
  // Checked before anything is dropped, so a refused bound leaves the contents intact.
  if (highBound < lo - 1) throw EVariantError("Invalid argument");
  VARTYPE vt;
  SafeArrayGetVartype(psa, &vt);
  if (vt == VT_VARIANT && dims == 1) {  // clear dropped byte strings, unknown to OLE
    // Shrinking 0..4 to a high bound of 2 clears elements 3 and 4; when the array grows, the loop
    // does not run.
    for (LONG i = highBound + 1; i <= hi; ++i) {
      std::vector<LONG> idx{i};
      // The lock ends with each pass, as SafeArrayRedim below fails on an array that is still
      // locked.
      TArrayLock lock(psa);
      ClearValue(*static_cast<VARIANT*>(ElementPtr(psa, idx)));
    }
  }
  SAFEARRAYBOUND bound{static_cast<ULONG>(highBound - lo + 1), lo};
  if (FAILED(SafeArrayRedim(psa, &bound)))
    throw EVariantError("Error creating variant or safe array");
}

// The pointer leads to the array's own elements in one block. Each successful call needs a
// matching VarArrayUnlock; until then the array cannot be resized or destroyed, and afterwards the
// pointer must not be used.
void* VarArrayLock(const Variant& a) {
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(ArrayOf(a.Data()), &data)))
    throw EVariantError("Variant or safe array is locked");
  return data;
}

void VarArrayUnlock(const Variant& a) { SafeArrayUnaccessData(ArrayOf(a.Data())); }
