// Types shared by the dataset units: field types with their fixed ordinals,
// dataset states and notifications, the database exception and its texts.
#pragma once

#include "Classes.h"
#include "Variants.h"

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TParam;
class TParams;
class TDataSetField;  // nested datasets are not supported: always nil

// The ordinals are stored and compared by number (registries key on them).
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid
};
static_assert(ftCursor == 22 && ftGuid == 35, "field type ordinals are fixed");

// The name of a field type without its prefix ("String", "AutoInc"...).
AnsiString FieldTypeName(TFieldType Type);
// The variant type that holds values of a field type (varEmpty when none).
TVarType FieldTypeVarType(TFieldType Type);
// The field type for values of a variant type (ftUnknown when none).
TFieldType VarTypeToFieldType(TVarType Type);

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};
inline bool IsEditState(TDataSetState State) {
  return State == dsEdit || State == dsInsert || State == dsSetKey;
}

// What a dataset tells its data sources and they tell their links.
enum TDataEvent {
  deFieldChange,      // Info: the field
  deRecordChange,     // Info: the field or nil
  deDataSetChange,    // the records or the position changed
  deDataSetScroll,    // Info: rows the record buffer moved (negative: towards the end)
  deLayoutChange,     // the field list or a field's presentation changed
  deUpdateRecord,     // links write pending edits into the record
  deUpdateState,      // the state changed
  deCheckBrowseMode,  // the record is about to be left
  dePropertyChange,
  deFieldListChange,
  deFocusControl,  // Info: address of a TField* that a link clears when it took the focus
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TSet<TFieldAttribute, 8>;

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption, 8>;

enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSet<TFilterOption, 8>;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

KL_EXCEPTION(EDatabaseError, Exception)

// Raises EDatabaseError; with a named component the message reads "Name: Message".
[[noreturn]] void DatabaseError(const AnsiString& Message, TComponent* Component = nullptr);
[[noreturn]] void DatabaseErrorFmt(const AnsiString& Message, TVarRecs Args,
                                   TComponent* Component = nullptr);

// The texts of the dataset units.
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* SFieldRangeError =
    "%g is not a valid value for field '%s'. The allowed range is %g to %g";
inline constexpr const char* SInvalidIntegerValue =
    "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* SInvalidFloatValue =
    "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SFieldNameMissing = "Field name missing";
inline constexpr const char* SUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SPostInProgress = "Cannot post a record while it is being posted";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SDataSourceChange = "DataSource cannot be changed";
inline constexpr const char* SParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* STextTrue = "True";
inline constexpr const char* STextFalse = "False";

// The next name of a ';'-separated list, blanks around it removed; Pos (from 1)
// moves past the separator.
AnsiString ExtractFieldName(const AnsiString& Fields, int& Pos);

// The items (fields, parameters) named in a ';'-separated list, each looked up
// by Find (which raises for a name it does not know).
template <class T, class F>
std::vector<T*> NamedItems(const AnsiString& Names, F Find) {
  std::vector<T*> items;
  int pos = 1;
  while (pos <= Length(Names)) items.push_back(Find(ExtractFieldName(Names, pos)));
  return items;
}

// The values of named items: one item's Value, several as a variant array
// [0 .. n - 1] of their values, none as Null.
template <class T>
Variant ValuesOf(const std::vector<T*>& Items) {
  if (Items.empty()) return Null();
  if (Items.size() == 1) return Items[0]->Value();
  Variant values = VarArrayCreate({0, static_cast<int>(Items.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < Items.size(); ++i)
    values.PutElement({static_cast<int>(i)}, Items[i]->Value());
  return values;
}

// The reverse of ValuesOf: one item takes Values, several take its elements in order.
template <class T>
void AssignValuesTo(const std::vector<T*>& Items, const Variant& Values) {
  if (Items.size() == 1) {
    Items[0]->SetValue(Values);
    return;
  }
  const int low = Items.empty() ? 0 : VarArrayLowBound(Values, 1);
  for (std::size_t i = 0; i < Items.size(); ++i)
    Items[i]->SetValue(Values.GetElement({low + static_cast<int>(i)}));
}
