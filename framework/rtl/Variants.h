// Variant: a thin wrapper over the OLE VARIANT. Conversions follow
// VariantChangeTypeEx under LOCALE_USER_DEFAULT with no flags; arrays are
// SAFEARRAYs. Two additions of the framework: the byte-string type varString
// (0x0100, text in the system code page), and Booleans and dates that become
// text as "True"/"False" and through DateTimeToStr. Failed conversions and
// comparisons raise EVariantError.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "SysUtils.h"

using TVarType = unsigned short;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;  // byte string of the framework, not an OLE type
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

class Variant {
 public:
  Variant() noexcept { VariantInit(&v_); }  // Empty
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  ~Variant();
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;

  Variant(bool value);
  Variant(int value);
  Variant(long value);
  Variant(unsigned value);  // varLongWord
  Variant(unsigned long value);
  Variant(long long value);  // varInt64
  Variant(float value);
  Variant(double value);
  Variant(Currency value);
  Variant(const char* value);  // varString
  Variant(const AnsiString& value);
  Variant(const wchar_t* value);  // varOleStr
  Variant(const WideString& value);

  // A copy of an OLE VARIANT (the original stays with its owner).
  static Variant FromOle(const VARIANT& value);
  // A reference to another variant (varByRef | varVariant), followed by every
  // conversion and test; the target must outlive it.
  static Variant ByRef(Variant& target);

  TVarType Type() const { return v_.vt; }
  // The plain value behind any chain of references.
  const Variant& Deref() const;
  bool IsEmpty() const;
  bool IsNull() const;
  bool IsArray() const;
  void Clear();

  // The OLE data. Ref() clears the variant first, for functions that fill it.
  const VARIANT& Data() const { return v_; }
  VARIANT* Ref();
  // The value with byte strings widened to varOleStr, for passing to OLE.
  Variant ToOle() const;

  int AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  AnsiString AsString() const;
  WideString AsWideString() const;

  explicit operator int() const { return AsInteger(); }
  explicit operator int64_t() const { return AsInt64(); }
  explicit operator double() const { return AsDouble(); }
  explicit operator Currency() const { return AsCurrency(); }
  explicit operator bool() const { return AsBoolean(); }
  explicit operator AnsiString() const { return AsString(); }
  explicit operator WideString() const { return AsWideString(); }

  // Elements of an array, indexes in the order of the dimensions.
  Variant GetElement(std::initializer_list<int> indexes) const;
  void PutElement(std::initializer_list<int> indexes, const Variant& value);
  Variant operator[](int index) const { return GetElement({index}); }

  Variant& operator+=(const Variant& b);

 private:
  VARIANT v_;
};

// Comparison of the framework: Null is less than everything else; numbers
// compare as numbers (an integer with a Boolean as integers, anything with a
// currency as currency, anything with a date as a double), a Boolean with a
// Boolean or a string as Booleans, strings byte by byte (case-sensitive); a
// string compared with a number is converted, and a failed conversion or a type
// without comparison (arrays, interfaces) raises EVariantError. Empty equals
// Empty and converts like 0 or "" otherwise.
// Returns -1, 0 or 1.
int VarCompareValue(const Variant& a, const Variant& b);
inline bool operator==(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == 0; }
inline bool operator<(const Variant& a, const Variant& b) { return VarCompareValue(a, b) < 0; }
inline bool operator>(const Variant& a, const Variant& b) { return VarCompareValue(a, b) > 0; }
inline bool operator<=(const Variant& a, const Variant& b) { return VarCompareValue(a, b) <= 0; }
inline bool operator>=(const Variant& a, const Variant& b) { return VarCompareValue(a, b) >= 0; }

// Arithmetic through VarAdd, VarSub, VarMul and VarDiv: Null propagates, two
// strings concatenate, a string meets a number as a number. Division by zero
// raises EZeroDivide.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);

Variant Null();
Variant Unassigned();
Variant VarFromDateTime(TDateTime value);

inline TVarType VarType(const Variant& v) { return v.Type(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
// The text of the value; Null gives "".
AnsiString VarToStr(const Variant& v);
WideString VarToWideStr(const Variant& v);
TDateTime VarToDateTime(const Variant& v);
// The value converted to another type (varString included).
Variant VarAsType(const Variant& v, TVarType type);
// "Integer", "String", "Array of Variant"...: names used in error messages.
AnsiString VarTypeAsText(TVarType type);

// Arrays: bounds are pairs of low and high bound per dimension.
Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType);
// A one-dimensional array [0 .. n-1] of variants.
Variant VarArrayOf(std::initializer_list<Variant> values);
int VarArrayDimCount(const Variant& a);  // 0 for a value that is not an array
int VarArrayLowBound(const Variant& a, int dim);
int VarArrayHighBound(const Variant& a, int dim);
// Changes the high bound of the last dimension; new elements are Empty.
void VarArrayRedim(Variant& a, int highBound);
inline Variant VarArrayGet(const Variant& a, std::initializer_list<int> indexes) {
  return a.GetElement(indexes);
}
inline void VarArrayPut(Variant& a, const Variant& value, std::initializer_list<int> indexes) {
  a.PutElement(indexes, value);
}
// Direct access to the elements' memory; every lock needs its unlock.
void* VarArrayLock(const Variant& a);
void VarArrayUnlock(const Variant& a);
