// A field's value given as text, in the engine's native form of the field's
// type: the bytes a key or filter buffer of the engine holds for it.
//   string            the text in the system code page, as the engine keeps it
//   date              int32: days, 1 January of the year 1 being day 1
//   time              int32: milliseconds since midnight
//   date-time         double: milliseconds, counted as days * 86400000 + time
//   Boolean           int16: -1 for True, 0 for False
//   small/word/integer, auto-increment  int16 / uint16 / int32
//   large integer     int64
//   float, currency   double
//   BCD               OdaBcd (precision 32, the field's size as scale)
//   bytes             at most Size bytes of the text
#pragma once

#include <string>

#include "DBTypes.h"

// The engine error a field type without a native form raises.
inline constexpr int ENGINE_ERR_NO_NATIVE_FORM = 10000;

// Days between 1 January of the year 1 (day 1) and the date number 0.
inline constexpr int DateDelta = 693594;

// Raises EDatabaseError "'x' is not a valid integer value for field 'F'" for
// an integer that does not parse, and an engine error naming 10000 for a type
// without a native form. Dates and times read with the program's settings.
std::string FieldTextToNative(LCID Locale, TFieldType FieldType, int Size, const AnsiString& Text,
                              const AnsiString& FieldName);
