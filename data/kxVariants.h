// Variant helpers of the data layer: the one error-free comparison that
// sorting, lookup, the filter and the summaries share, equality and type
// tests, the value arrays of filter operands, and variants and plain values
// on a byte stream.
//
// The variant stream: one tag byte per value, then its payload, numbers
// little-endian:
//   0 Null | 1 list: count as an integer value, then the elements |
//   2/3/4 8/16/32-bit signed integer | 5 80-bit extended float |
//   6 byte string, 1-byte length | 8 false | 9 true |
//   12 byte string, 4-byte length | 13 Empty | 15 single | 16 currency
//   (scaled 64-bit integer) | 17 date (double) |
//   18 wide string, 4-byte character count, UTF-16 units.
#pragma once

#include "Classes.h"
#include "Variants.h"

// -1, 0 or 1 (for two arrays of different length the difference of their high
// bounds). Null equals Null and sorts first; Empty equals nothing and sorts
// first; an array sorts after a plain value. Never raises a variant error:
// values that cannot be compared give -1.
int VarCompare(const Variant& A, const Variant& B);
bool VarEqualsExact(const Variant& A, const Variant& B);
// As VarEqualsExact, except that a Boolean meeting a non-Null value is
// compared by the text of both; a failed conversion gives false.
bool VarEquals(const Variant& A, const Variant& B);

// Type tests; references are followed first.
bool VarIsDate(const Variant& V);
bool VarIsNumber(const Variant& V);  // integers, Booleans, floats and currency
bool VarIsString(const Variant& V);  // byte or wide string
// Null, or an empty string of either kind.
bool VarIsSoftNull(const Variant& V);

// Operands of the between and in-list conditions: arrays [0 .. n-1] of variants.
Variant VarBetweenArrayCreate(const Variant& A, const Variant& B);
Variant VarListArrayCreate(const Variant& A);
void VarListArrayAddValue(Variant& Arr, const Variant& Value);

// The variant stream. Writing fails with EWriteError "Stream write error" for
// an array of more than one dimension and for a value that has no text;
// reading fails with EReadError "Stream read error" for an invalid tag, a
// count or length larger than what is left of the stream, and a stream that
// ends early.
// With AValuesLeft, every element of a list read counts against it: a list
// of more elements than are left is a damaged stream, refused before they are read.
Variant ReadVariantFromStream(TStream* Stream, int* AValuesLeft = nullptr);
void WriteVariantToStream(TStream* Stream, const Variant& Value);

// Plain fields. Strings are a 32-bit length (byte count or character count)
// followed by the bytes or the UTF-16 units; Booleans are one byte, 0 or 1.
AnsiString ReadStringFromStream(TStream* Stream);
void WriteStringToStream(TStream* Stream, const AnsiString& S);
WideString ReadWideStringFromStream(TStream* Stream);
void WriteWideStringToStream(TStream* Stream, const WideString& S);
uint8_t ReadByteFromStream(TStream* Stream);
void WriteByteToStream(TStream* Stream, uint8_t Value);
bool ReadBooleanFromStream(TStream* Stream);
void WriteBooleanToStream(TStream* Stream, bool Value);
int16_t ReadSmallintFromStream(TStream* Stream);
void WriteSmallintToStream(TStream* Stream, int16_t Value);
uint16_t ReadWordFromStream(TStream* Stream);
void WriteWordToStream(TStream* Stream, uint16_t Value);
int32_t ReadIntegerFromStream(TStream* Stream);
void WriteIntegerToStream(TStream* Stream, int32_t Value);
Currency ReadCurrencyFromStream(TStream* Stream);
void WriteCurrencyToStream(TStream* Stream, Currency Value);
TDateTime ReadDateTimeFromStream(TStream* Stream);
void WriteDateTimeToStream(TStream* Stream, TDateTime Value);

// The data layer's stream failures.
[[noreturn]] void RaiseStreamReadError();
[[noreturn]] void RaiseStreamWriteError();
