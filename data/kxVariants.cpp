/*
 * Variants are written to a byte stream as a tag and a payload and rebuilt from it, and they are
 * also compared, type-tested and gathered into operand arrays. WriteVariant and WriteList call
 * each other, and ReadVariant calls itself, so nested arrays are followed downwards. A length or
 * count taken from the stream passes CheckAvailable before memory is set aside for it. The value
 * survives the trip but its variant type may not, because integers take the smallest tag that fits
 * and types without a tag go as text. The plain field functions share the raw reads and writes but
 * store no tag, so reader and writer must agree on the order of fields.
 */
#include "kxVariants.h"

#include "kxDataConsts.h"

namespace {

// These numbers are stored in the stream, so changing one makes existing data unreadable. A number
// not listed, such as 7 or 14, reaches the default branch of ReadVariant and raises the read
// error.
enum TVariantTag : uint8_t {
  vtagNull = 0,
  vtagList = 1,
  vtagInt8 = 2,
  vtagInt16 = 3,
  vtagInt32 = 4,
  vtagExtended = 5,
  vtagShortString = 6,
  vtagFalse = 8,
  vtagTrue = 9,
  vtagLongString = 12,
  vtagEmpty = 13,
  vtagSingle = 15,
  vtagCurrency = 16,
  vtagDate = 17,
  vtagWideString = 18,
};

// The mask drops the array and by-reference flags, so varByRef combined with varInteger still
// gives varInteger.
TVarType BaseType(const Variant& V) { return V.Deref().Type() & varTypeMask; }

bool IsPlain(const Variant& V, TVarType type) {
  const Variant& v = V.Deref();
  return !v.IsArray() && (v.Type() & varTypeMask) == type;
}

template <class T>
T ReadRaw(TStream* Stream) {
  T value;
  Stream->ReadBuffer(&value, sizeof(value));
  return value;
}

// T decides how many bytes go out, which is why callers name it: a length written as uint8_t takes
// one byte, while a bare int would take four. The reader must use the same T.
template <class T>
void WriteRaw(TStream* Stream, T value) {
  Stream->WriteBuffer(&value, sizeof(value));
}

// Fails unless Count items of ItemSize bytes can still be read.
void CheckAvailable(TStream* Stream, int64_t Count, int64_t ItemSize) {
  // Counts come from fields of at most 32 bits and are multiplied as 64-bit numbers, so the
  // product cannot overflow. With 10 bytes left, 5 wide characters pass and 6 (12 bytes) fail.
  if (Count < 0 || Count * ItemSize > Stream->Size() - Stream->Position()) RaiseStreamReadError();
}

// Sets the type field directly, so the result has exactly this type. The assign callback must fill
// the union member that belongs to it, as iVal does for VT_I2.
Variant MakeVariant(VARTYPE type, auto assign) {
  Variant r;
  VARIANT* v = r.Ref();
  assign(*v);
  v->vt = type;
  return r;
}

void WriteTag(TStream* Stream, TVariantTag Tag) { WriteRaw<uint8_t>(Stream, Tag); }

// The value picks the width, whatever its variant type was: 100 takes the 8-bit form, 200 the
// 16-bit form because a signed byte ends at 127, and 40000 the 32-bit form. List counts are
// written this way too.
void WriteIntegerValue(TStream* Stream, int N) {
  if (N >= -128 && N <= 127) {
    WriteTag(Stream, vtagInt8);
    WriteRaw<int8_t>(Stream, static_cast<int8_t>(N));
  } else if (N >= -32768 && N <= 32767) {
    WriteTag(Stream, vtagInt16);
    WriteRaw<int16_t>(Stream, static_cast<int16_t>(N));
  } else {
    WriteTag(Stream, vtagInt32);
    WriteRaw<int32_t>(Stream, N);
  }
}

void WriteStringValue(TStream* Stream, const AnsiString& S) {
  // One length byte holds at most 255, so a string of 256 bytes is the first to take the four-byte
  // length.
  if (S.size() <= 255) {
    WriteTag(Stream, vtagShortString);
    WriteRaw<uint8_t>(Stream, static_cast<uint8_t>(S.size()));
  } else {
    WriteTag(Stream, vtagLongString);
    WriteRaw<int32_t>(Stream, static_cast<int32_t>(S.size()));
  }
  Stream->WriteBuffer(S.data(), static_cast<int>(S.size()));
}

AnsiString ReadBytes(TStream* Stream, int64_t Length) {
  CheckAvailable(Stream, Length, 1);
  AnsiString s(static_cast<size_t>(Length), '\0');
  Stream->ReadBuffer(s.data(), static_cast<int>(Length));
  return s;
}

WideString ReadUnits(TStream* Stream, int64_t Count) {
  CheckAvailable(Stream, Count, 2);
  WideString s(static_cast<size_t>(Count), L'\0');
  Stream->ReadBuffer(s.data(), static_cast<int>(Count * 2));
  return s;
}

void WriteVariant(TStream* Stream, const Variant& Value);

void WriteList(TStream* Stream, const Variant& Value) {
  // Checked before the tag goes out, so a refused array adds no bytes of its own to the stream.
  if (VarArrayDimCount(Value) != 1) RaiseStreamWriteError();
  int low = VarArrayLowBound(Value, 1), high = VarArrayHighBound(Value, 1);
  WriteTag(Stream, vtagList);
  // Only the count is stored, not the bounds: an array 1..3 goes out as count 3 and comes back as
  // 0..2. Bounds 0..-1 give count 0 and no elements.
  WriteIntegerValue(Stream, high - low + 1);
  for (int i = low; i <= high; ++i) WriteVariant(Stream, Value.GetElement({i}));
}

void WriteVariant(TStream* Stream, const Variant& Value) {
  const Variant& v = Value.Deref();
  if (v.IsArray()) return WriteList(Stream, v);
  const VARIANT& data = v.Data();
  if (data.vt & varByRef) {  // a reference to a plain value: write the value
    Variant plain;
    try {
      // Converting to the bare type drops the by-reference flag, so the recursive call passes this
      // branch and reaches the switch.
      plain = VarAsType(v, data.vt & varTypeMask);
    } catch (const EVariantError&) {
      RaiseStreamWriteError();
    }
    return WriteVariant(Stream, plain);
  }
  switch (data.vt) {
    case varEmpty:
      return WriteTag(Stream, vtagEmpty);
    case varNull:
      return WriteTag(Stream, vtagNull);
    case varSmallint:
      return WriteIntegerValue(Stream, data.iVal);
    case varInteger:
      return WriteIntegerValue(Stream, data.lVal);
    case varByte:
      return WriteIntegerValue(Stream, data.bVal);
    case varSingle:
      WriteTag(Stream, vtagSingle);
      return WriteRaw<float>(Stream, data.fltVal);
    case varDouble: {
      uint8_t ext[10];
      DoubleToExtended(data.dblVal, ext);
      WriteTag(Stream, vtagExtended);
      return Stream->WriteBuffer(ext, sizeof(ext));
    }
    case varCurrency:
      WriteTag(Stream, vtagCurrency);
      // The scaled integer is copied as it is, without rounding through a float: 1.25 is held as
      // 12500.
      return WriteRaw<int64_t>(Stream, data.cyVal.int64);
    case varDate:
      WriteTag(Stream, vtagDate);
      return WriteRaw<double>(Stream, data.date);
    case varOleStr: {
      WideString s = v.AsWideString();
      WriteTag(Stream, vtagWideString);
      WriteRaw<int32_t>(Stream, static_cast<int32_t>(s.size()));
      return Stream->WriteBuffer(s.data(), static_cast<int>(s.size() * 2));
    }
    case varBoolean:
      return WriteTag(Stream, data.boolVal ? vtagTrue : vtagFalse);
    // Byte strings arrive here, and so do types without a tag of their own, such as varInt64,
    // which therefore come back as strings. The text is made before any tag is written, so a
    // failed conversion leaves no half-written value.
    default: {
      AnsiString text;
      try {
        text = v.AsString();
      } catch (const EVariantError&) {
        RaiseStreamWriteError();
      }
      return WriteStringValue(Stream, text);
    }
  }
}

Variant ReadVariant(TStream* Stream, int Depth, int* ValuesLeft) {
  uint8_t tag = ReadRaw<uint8_t>(Stream);
  switch (tag) {
    case vtagNull:
      return Null();
    case vtagList: {
      // The outermost list is read at Depth 0, so up to MaxStreamNesting lists may lie inside one
      // another. The limit keeps a damaged stream from driving the recursion without bound.
      if (Depth >= MaxStreamNesting) RaiseStreamReadError();  // damaged: too deep
      uint8_t countTag = ReadRaw<uint8_t>(Stream);
      int64_t count = countTag == vtagInt8    ? ReadRaw<int8_t>(Stream)
                      : countTag == vtagInt16 ? ReadRaw<int16_t>(Stream)
                                              : ReadRaw<int32_t>(Stream);
      // Every element takes at least its tag byte.
      CheckAvailable(Stream, count, 1);
      // Nested lists draw on the same counter through the pointer. With 10 values left, a list of
      // 4 leaves 6, and a list of 7 inside it is refused. The comparison comes first, so the
      // counter never drops below zero here.
      if (ValuesLeft) {
        if (count > *ValuesLeft) RaiseStreamReadError();
        *ValuesLeft -= static_cast<int>(count);
      }
      Variant list = VarArrayCreate({0, static_cast<int>(count) - 1}, varVariant);
      for (int i = 0; i < count; ++i) list.PutElement({i}, ReadVariant(Stream, Depth + 1, ValuesLeft));
      return list;
    }
    // Both short forms come back as a smallint, so an Integer 5 that was written returns as a
    // smallint 5.
    case vtagInt8: {
      int8_t n = ReadRaw<int8_t>(Stream);
      return MakeVariant(VT_I2, [n](VARIANT& v) { v.iVal = n; });
    }
    case vtagInt16: {
      int16_t n = ReadRaw<int16_t>(Stream);
      return MakeVariant(VT_I2, [n](VARIANT& v) { v.iVal = n; });
    }
    case vtagInt32:
      return Variant(static_cast<int>(ReadRaw<int32_t>(Stream)));
    case vtagExtended: {
      uint8_t ext[10];
      Stream->ReadBuffer(ext, sizeof(ext));
      return Variant(ExtendedToDouble(ext));
    }
    case vtagShortString:
      return Variant(ReadBytes(Stream, ReadRaw<uint8_t>(Stream)));
    case vtagFalse:
      return Variant(false);
    case vtagTrue:
      return Variant(true);
    case vtagLongString:
      return Variant(ReadBytes(Stream, ReadRaw<int32_t>(Stream)));
    case vtagEmpty:
      return Variant();
    case vtagSingle:
      return Variant(ReadRaw<float>(Stream));
    case vtagCurrency:
      return Variant(Currency::FromRaw(ReadRaw<int64_t>(Stream)));
    case vtagDate:
      return VarFromDateTime(ReadRaw<double>(Stream));
    case vtagWideString:
      return Variant(ReadUnits(Stream, ReadRaw<int32_t>(Stream)));
    default:
      RaiseStreamReadError();
  }
}

}  // namespace

void RaiseStreamReadError() { throw EReadError(LoadResourceStringText(&SkxReadError)); }

void RaiseStreamWriteError() { throw EWriteError(LoadResourceStringText(&SkxWriteError)); }

// ---------------------------------------------------------------------------
// Comparison and equality

int VarCompare(const Variant& A, const Variant& B) {
  try {
    const bool arrayA = VarIsArray(A), arrayB = VarIsArray(B);
    if (arrayA && arrayB) {
      // Only the high bounds are compared, and elements are visited from index 0, so both arrays
      // are expected to start at 0. Bounds 0..4 against 0..1 give 3 without a look at the
      // elements; with equal bounds the first differing element decides.
      int highA = VarArrayHighBound(A, 1), highB = VarArrayHighBound(B, 1);
      if (highA != highB) return highA - highB;
      for (int i = 0; i <= highA; ++i) {
        int r = VarCompare(A[i], B[i]);
        if (r != 0) return r;
      }
      return 0;
    }
    if (arrayA) return 1;
    if (arrayB) return -1;
    // Arrays were handled above, so an array against Empty gives 1, not -1. Empty against Empty
    // also ends here and counts as different.
    if (VarIsEmpty(A) || VarIsEmpty(B)) return -1;
    return VarCompareValue(A, B);
  } catch (const EVariantError&) {
    return -1;
  }
}

bool VarEqualsExact(const Variant& A, const Variant& B) { return VarCompare(A, B) == 0; }

bool VarEquals(const Variant& A, const Variant& B) {
  // Null is sent to the exact comparison first, so it is never turned into text and matched with
  // an empty string.
  if (VarIsNull(A) || VarIsNull(B) || (!IsPlain(A, varBoolean) && !IsPlain(B, varBoolean)))
    return VarEqualsExact(A, B);
  try {
    return A.AsString() == B.AsString();
  } catch (const EVariantError&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Type tests

bool VarIsDate(const Variant& V) { return IsPlain(V, varDate); }

bool VarIsNumber(const Variant& V) {
  if (V.IsArray()) return false;
  // A date is not in the list although it is stored as a double; VarIsDate tests for it.
  switch (BaseType(V)) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varSingle:
    case varDouble:
    case varCurrency:
      return true;
    default:
      return false;
  }
}

bool VarIsString(const Variant& V) { return IsPlain(V, varString) || IsPlain(V, varOleStr); }

bool VarIsSoftNull(const Variant& V) {
  if (VarIsNull(V)) return true;
  if (!VarIsString(V)) return false;
  const VARIANT& data = V.Deref().Data();
  // A byte string must be measured in bytes: SysStringLen counts 16-bit units, so a string of one
  // byte would give 0 and pass for empty.
  return data.vt == varString ? SysStringByteLen(data.bstrVal) == 0
                              : SysStringLen(data.bstrVal) == 0;
}

// ---------------------------------------------------------------------------
// Operand arrays

Variant VarBetweenArrayCreate(const Variant& A, const Variant& B) { return VarArrayOf({A, B}); }

Variant VarListArrayCreate(const Variant& A) { return VarArrayOf({A}); }

void VarListArrayAddValue(Variant& Arr, const Variant& Value) {
  // Relies on a lower bound of 0. An array 0..1 gives count 2, the new array runs 0..2 and Value
  // lands at index 2. Each call copies the whole array, so building a long list this way costs
  // quadratic time.
  const int count = VarArrayHighBound(Arr, 1) + 1;
  Variant result = VarArrayCreate({0, count}, varVariant);
  for (int i = 0; i < count; ++i) result.PutElement({i}, Arr[i]);
  result.PutElement({count}, Value);
  // Arr is replaced last, so it keeps its old contents if copying an element raises.
  Arr = std::move(result);
}

// ---------------------------------------------------------------------------
// Streams

Variant ReadVariantFromStream(TStream* Stream, int* AValuesLeft) {
  return ReadVariant(Stream, 0, AValuesLeft);
}

void WriteVariantToStream(TStream* Stream, const Variant& Value) { WriteVariant(Stream, Value); }

AnsiString ReadStringFromStream(TStream* Stream) {
  // The length is signed, and a negative one is refused in ReadBytes before the string is
  // allocated. Unlike a string variant, this form has no tag and always uses four length bytes.
  return ReadBytes(Stream, ReadRaw<int32_t>(Stream));
}

void WriteStringToStream(TStream* Stream, const AnsiString& S) {
  WriteRaw<int32_t>(Stream, static_cast<int32_t>(S.size()));
  Stream->WriteBuffer(S.data(), static_cast<int>(S.size()));
}

WideString ReadWideStringFromStream(TStream* Stream) {
  return ReadUnits(Stream, ReadRaw<int32_t>(Stream));
}

void WriteWideStringToStream(TStream* Stream, const WideString& S) {
  WriteRaw<int32_t>(Stream, static_cast<int32_t>(S.size()));
  Stream->WriteBuffer(S.data(), static_cast<int>(S.size() * 2));
}

uint8_t ReadByteFromStream(TStream* Stream) { return ReadRaw<uint8_t>(Stream); }
void WriteByteToStream(TStream* Stream, uint8_t Value) { WriteRaw(Stream, Value); }

// Any byte other than 0 reads as true, not just the 1 that the writer stores.
bool ReadBooleanFromStream(TStream* Stream) { return ReadRaw<uint8_t>(Stream) != 0; }
void WriteBooleanToStream(TStream* Stream, bool Value) { WriteRaw<uint8_t>(Stream, Value ? 1 : 0); }

int16_t ReadSmallintFromStream(TStream* Stream) { return ReadRaw<int16_t>(Stream); }
void WriteSmallintToStream(TStream* Stream, int16_t Value) { WriteRaw(Stream, Value); }

uint16_t ReadWordFromStream(TStream* Stream) { return ReadRaw<uint16_t>(Stream); }
void WriteWordToStream(TStream* Stream, uint16_t Value) { WriteRaw(Stream, Value); }

int32_t ReadIntegerFromStream(TStream* Stream) { return ReadRaw<int32_t>(Stream); }
void WriteIntegerToStream(TStream* Stream, int32_t Value) { WriteRaw(Stream, Value); }

Currency ReadCurrencyFromStream(TStream* Stream) {
  return Currency::FromRaw(ReadRaw<int64_t>(Stream));
}
void WriteCurrencyToStream(TStream* Stream, Currency Value) {
  WriteRaw<int64_t>(Stream, Value.Raw());
}

TDateTime ReadDateTimeFromStream(TStream* Stream) { return ReadRaw<double>(Stream); }
void WriteDateTimeToStream(TStream* Stream, TDateTime Value) { WriteRaw<double>(Stream, Value); }
