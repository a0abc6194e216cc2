/*
 * Turns a field value given as text into the bytes the engine stores for that field type. One
 * switch picks the conversion: numbers are parsed and range-checked first, dates and times become
 * day and millisecond counts, and the result's memory is then copied into a string. Text that
 * cannot be converted raises instead of giving a substitute, except for Booleans.
 */
#include "FieldNative.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Bde.h"
#include "DateUtils.h"
#include "FloatFormat.h"

namespace {

template <class T>
std::string NativeBytes(const T& value) {
  // The string holds raw memory in the machine's byte order and may contain zero bytes, so its
  // length must come from size().
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A value the field's width cannot hold is refused like a bad text: cut to
// the width it would search for another value.
int64_t ParseNativeInteger(const AnsiString& Text, const AnsiString& FieldName, int64_t Low,
                           int64_t High) {
  int64_t value = 0;
  // For a small integer "40000" parses, but it exceeds 32767 and raises.
  if (!TryStrToInt64(Text, value) || value < Low || value > High)
    DatabaseErrorFmt(SInvalidIntegerValue, {Text, FieldName});
  return value;
}

int32_t NativeDays(TDateTime Value) { return static_cast<int32_t>(std::trunc(Value)) + DateDelta; }

int32_t NativeMilliseconds(TDateTime Value) {
  // The fraction counts forward from midnight even for negative dates: -1.25 is day -1 at 0.25,
  // which gives 21600000 milliseconds.
  double fraction = std::fabs(Value - std::trunc(Value));
  return static_cast<int32_t>(std::llround(fraction * 86400000.0));
}

}  // namespace

std::string FieldTextToNative(LCID Locale, TFieldType FieldType, int Size, const AnsiString& Text,
                              const AnsiString& FieldName) {
  // The engine keeps texts in the system code page whatever the locale.
  (void)Locale;
  switch (FieldType) {
    case ftString:
    case ftFixedChar:
      return Text;
    case ftDate:
      return NativeBytes(NativeDays(StrToDate(Text)));
    case ftTime:
      return NativeBytes(NativeMilliseconds(StrToTime(Text)));
    case ftDateTime: {
      TDateTime value = StrToDateTime(Text);
      // For 1.5 this is 693595 * 86400000 + 43200000 = 59926651200000, a whole number a double
      // holds exactly.
      double stamp =
          static_cast<double>(NativeDays(value)) * 86400000.0 + NativeMilliseconds(value);
      return NativeBytes(stamp);
    }
    case ftBoolean: {
      char first = Text.empty() ? '\0' : Text[0];
      // Only the first character counts. Empty text and any other character read as False, without
      // an error.
      bool yes = first == '1' || first == 'T' || first == 'Y' || first == 't' || first == 'y';
      return NativeBytes(static_cast<int16_t>(yes ? -1 : 0));
    }
    case ftSmallint:
      return NativeBytes(
          static_cast<int16_t>(ParseNativeInteger(Text, FieldName, INT16_MIN, INT16_MAX)));
    case ftWord:
      return NativeBytes(static_cast<uint16_t>(ParseNativeInteger(Text, FieldName, 0, UINT16_MAX)));
    case ftInteger:
    case ftAutoInc:
      return NativeBytes(
          static_cast<int32_t>(ParseNativeInteger(Text, FieldName, INT32_MIN, INT32_MAX)));
    case ftLargeint:
      return NativeBytes(ParseNativeInteger(Text, FieldName, INT64_MIN, INT64_MAX));
    case ftFloat:
    case ftCurrency:
      return NativeBytes(StrToFloat(Text));
    case ftBCD: {
      OdaBcd bcd{};
      OdaResult rc = Bde::OdaFloatToBcd(StrToFloat(Text), 32, static_cast<uint16_t>(Size), &bcd);
      if (rc)
        DatabaseErrorFmt("Engine error %d: '%s' does not fit field '%s'",
                         {static_cast<int>(rc), Text, FieldName});
      return NativeBytes(bcd);
    }
    case ftBytes:
    case ftVarBytes:
      // A negative size is taken as 0; as a size_t it would become a huge length and let the whole
      // text through.
      return Text.substr(0, static_cast<size_t>(std::max(Size, 0)));
    default:
      DatabaseErrorFmt("Engine error %d: field '%s' of type %s has no native form",
                       {ENGINE_ERR_NO_NATIVE_FORM, FieldName, FieldTypeName(FieldType)});
  }
}
