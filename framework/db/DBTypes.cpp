/*
 * Raises the dataset units' errors and converts between field types, their names and variant
 * types. The functions keep no state between calls; a walk through a field list lives in the
 * caller's position variable. The two type conversions are not inverses: ftCurrency becomes
 * varCurrency, which comes back as ftBCD.
 */
#include "DBTypes.h"

namespace {

// Indexed by the TFieldType ordinal, so the order must follow the enum.
const char* const kFieldTypeNames[] = {
    "Unknown",    "String",     "SmallInt", "Integer",     "Word",      "Boolean",
    "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
    "Bytes",      "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
    "FmtMemo",    "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor",    "FixedChar",
    "WideString", "Largeint",   "ADT",      "Array",       "Reference", "DataSet",
    "OraBlob",    "OraClob",    "Variant",  "Interface",   "IDispatch", "Guid"};
// Catches a missing or extra name, but not two names swapped.
static_assert(sizeof(kFieldTypeNames) / sizeof(kFieldTypeNames[0]) == ftGuid + 1);

}  // namespace

void DatabaseError(const AnsiString& Message, TComponent* Component) {
  if (Component && !Component->Name().empty())
    throw EDatabaseError(Component->Name() + ": " + Message);
  throw EDatabaseError(Message);
}

void DatabaseErrorFmt(const AnsiString& Message, TVarRecs Args, TComponent* Component) {
  DatabaseError(Format(Message, Args), Component);
}

AnsiString FieldTypeName(TFieldType Type) {
  // An ordinal cast from outside the enum would otherwise read past the table.
  if (Type < ftUnknown || Type > ftGuid) return "Unknown";
  return kFieldTypeNames[Type];
}

TVarType FieldTypeVarType(TFieldType Type) {
  switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo:
    case ftGuid:
      return varString;
    case ftSmallint:
      return varSmallint;
    case ftInteger:
    // A word reaches 65535, beyond varSmallint's 32767, hence the wider type.
    case ftWord:
    case ftAutoInc:
      return varInteger;
    case ftBoolean:
      return varBoolean;
    case ftFloat:
      return varDouble;
    case ftCurrency:
    case ftBCD:
      return varCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return varDate;
    case ftWideString:
      return varOleStr;
    case ftLargeint:
      return varInt64;
    case ftVariant:
      return varVariant;
    case ftInterface:
      return varUnknown;
    case ftIDispatch:
      return varDispatch;
    default:
      return varEmpty;
  }
}

TFieldType VarTypeToFieldType(TVarType Type) {
  // The mask drops the array and by-reference flags, so an array of integers gives ftInteger.
  switch (Type & varTypeMask) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varWord:
      return ftWord;
    case varInteger:
    case varLongWord:
      return ftInteger;
    case varInt64:
      return ftLargeint;
    case varSingle:
    case varDouble:
      return ftFloat;
    case varCurrency:
      return ftBCD;
    case varDate:
      return ftDateTime;
    case varBoolean:
      return ftBoolean;
    case varString:
    case varOleStr:
      return ftString;
    default:
      return ftUnknown;
  }
}

// Pos counts from 1. With "A; B", Pos 1 yields "A" and becomes 3; the next call yields "B" and
// leaves 5, past the length, which ends the loop in NamedItems. "A;" ends after one name, while
// "A;;B" gives an empty name in between.
AnsiString ExtractFieldName(const AnsiString& Fields, int& Pos) {
  int i = Pos;
  const int len = Length(Fields);
  while (i <= len && Fields[i - 1] != ';') ++i;
  AnsiString result = Trim(Copy(Fields, Pos, i - Pos));
  if (i <= len) ++i;  // past the separator
  Pos = i;
  return result;
}
