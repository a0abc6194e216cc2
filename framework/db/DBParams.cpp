/*
 * Turns the :name markers of an SQL text into a list of typed parameters and gives those
 * parameters their values. ParseSQL builds the list with unknown types; a typed setter or the
 * first value then supplies the type. Values come from the setters, from a field, from another
 * list matched by name, or from the current record of a master dataset. The bound flag links these
 * paths: SetValue and AssignFieldValue set it, and AssignFromDataSet passes over parameters that
 * carry it. Names are compared ignoring case, and the first match wins.
 */
#include "DBParams.h"

#include "DB.h"

// ---------------------------------------------------------------------------
// TParam

void TParam::SetDataType(TFieldType Value) {
  dataType_ = Value;
  if (IsNull()) return;
  TVarType type = FieldTypeVarType(Value);
  // These types name no concrete storage to convert to, so the value stays as it is.
  if (type == varEmpty || type == varVariant || type == varUnknown || type == varDispatch) return;
  try {
    data_ = VarAsType(data_, type);
  } catch (const EVariantError&) {
    Clear();
  }
}

void TParam::SetValue(const Variant& Value) {
  // The type is inferred only while unknown; later values are stored without conversion to it.
  // Deref classifies a by-reference variant by the value it refers to.
  if (dataType_ == ftUnknown) dataType_ = VarTypeToFieldType(Value.Deref().Type());
  bound_ = !Value.IsEmpty();
  data_ = Value;
}

AnsiString TParam::AsString() const { return IsNull() ? AnsiString() : data_.AsString(); }

void TParam::SetAsString(const AnsiString& Value) {
  // Fixed-length text keeps its type; any other type, ftMemo included, becomes ftString.
  if (dataType_ != ftFixedChar) dataType_ = ftString;
  SetValue(Variant(Value));
}

void TParam::SetAsMemo(const AnsiString& Value) {
  dataType_ = ftMemo;
  SetValue(Variant(Value));
}

int TParam::AsInteger() const { return IsNull() ? 0 : data_.AsInteger(); }

void TParam::SetAsInteger(int Value) {
  dataType_ = ftInteger;
  SetValue(Variant(Value));
}

void TParam::SetAsSmallInt(int Value) {
  dataType_ = ftSmallint;
  SetValue(Variant(Value));
}

double TParam::AsFloat() const { return IsNull() ? 0.0 : data_.AsDouble(); }

void TParam::SetAsFloat(double Value) {
  dataType_ = ftFloat;
  SetValue(Variant(Value));
}

Currency TParam::AsCurrency() const { return IsNull() ? Currency() : data_.AsCurrency(); }

void TParam::SetAsCurrency(Currency Value) {
  dataType_ = ftCurrency;
  SetValue(Variant(Value));
}

bool TParam::AsBoolean() const { return !IsNull() && data_.AsBoolean(); }

void TParam::SetAsBoolean(bool Value) {
  dataType_ = ftBoolean;
  SetValue(Variant(Value));
}

TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : VarToDateTime(data_); }

void TParam::SetAsDate(TDateTime Value) {
  dataType_ = ftDate;
  SetValue(VarFromDateTime(Value));
}

void TParam::SetAsTime(TDateTime Value) {
  dataType_ = ftTime;
  SetValue(VarFromDateTime(Value));
}

void TParam::SetAsDateTime(TDateTime Value) {
  dataType_ = ftDateTime;
  SetValue(VarFromDateTime(Value));
}

// Takes the field's name as well as its type and value, so the parameter is renamed to match the
// field.
void TParam::AssignField(TField* Field) {
  if (!Field) return;
  AssignFieldValue(Field, Field->Value());
  name_ = Field->FieldName();
}

void TParam::AssignFieldValue(TField* Field, const Variant& Value) {
  if (!Field) return;
  dataType_ = Field->DataType();
  if (Value.IsNull() || Value.IsEmpty())
    Clear();
  else
    data_ = Value;
  // A Null from a field still counts as a given value, whereas SetValue with an empty variant
  // leaves the parameter unbound.
  bound_ = true;
}

void TParam::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TParam*>(Source)) {
    name_ = src->name_;
    dataType_ = src->dataType_;
    paramType_ = src->paramType_;
    data_ = src->data_;
    bound_ = src->bound_;
    return;
  }
  if (auto* field = dynamic_cast<TField*>(Source)) {
    AssignField(field);
    return;
  }
  inherited::Assign(Source);
}

// ---------------------------------------------------------------------------
// TParams

TParams::TParams(TPersistent* AOwner) : TCollection(&TParam::StaticClass()), owner_(AOwner) {}

TParam* TParams::CreateParam(TFieldType DataType, const AnsiString& Name, TParamType ParamType) {
  TParam* param = AddParameter();
  param->SetName(Name);
  param->SetDataType(DataType);
  param->SetParamType(ParamType);
  return param;
}

TParam* TParams::FindParam(const AnsiString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), Name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const AnsiString& Name) const {
  TParam* param = FindParam(Name);
  // The cast yields null when the owner is not a component.
  if (!param) DatabaseErrorFmt(SParameterNotFound, {Name}, dynamic_cast<TComponent*>(owner_));
  return param;
}

std::vector<TParam*> TParams::GetParamList(const AnsiString& ParamNames) const {
  return NamedItems<TParam>(ParamNames,
                            [this](const AnsiString& name) { return ParamByName(name); });
}

Variant TParams::ParamValues(const AnsiString& ParamNames) const {
  return ValuesOf(GetParamList(ParamNames));
}

void TParams::SetParamValues(const AnsiString& ParamNames, const Variant& Values) {
  AssignValuesTo(GetParamList(ParamNames), Values);
}

namespace {

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The unsigned argument matters: a signed char from 0x80 up would index the table with a negative
// number.
bool IsLeadByte(unsigned char c) { return SysLocale().LeadBytes[c]; }

}  // namespace

// Returns the SQL with each marker replaced by '?'. "a = :id or b = :ID" gives "a = ? or b = ?"
// but one parameter, id, so there can be more '?' than parameters. Without DoCreate the list is
// left alone and only the text is rewritten.
AnsiString TParams::ParseSQL(const AnsiString& SQL, bool DoCreate) {
  if (DoCreate) Clear();
  auto found = [&](const AnsiString& name) {
    if (DoCreate && !FindParam(name)) CreateParam(ftUnknown, name, ptUnknown);
  };
  AnsiString result;
  result.reserve(SQL.size());
  const std::size_t n = SQL.size();
  char closing = 0;  // the character that ends the literal we are in
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(SQL[i]);
    // A double-byte character is copied whole: its trail byte may look like a quote.
    if (IsLeadByte(c) && i + 1 < n) {
      result.append(SQL, i, 2);
      i += 2;
      continue;
    }
    if (closing) {
      // A doubled quote needs no special case: in 'it''s' the first inner quote ends the literal
      // and the second opens it again at once.
      if (c == static_cast<unsigned char>(closing)) closing = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      closing = static_cast<char>(c);
    } else if (c == '[') {
      closing = ']';
    } else if (c == ':' && i + 1 < n) {
      const unsigned char next = static_cast<unsigned char>(SQL[i + 1]);
      // "::" outside a literal stands for one plain colon and starts no parameter.
      if (next == ':') {
        result += ':';
        i += 2;
        continue;
      }
      if (next == '"') {
        std::size_t end = SQL.find('"', i + 2);
        // Without a closing quote the name runs to the end of the text.
        if (end == AnsiString::npos) end = n;
        found(SQL.substr(i + 2, end - (i + 2)));
        result += '?';
        i = std::min(end + 1, n);
        continue;
      }
      if (IsNameStart(next)) {
        std::size_t j = i + 1;
        while (j < n && IsNameChar(static_cast<unsigned char>(SQL[j])))
          j += IsLeadByte(static_cast<unsigned char>(SQL[j])) && j + 1 < n ? 2 : 1;
        found(SQL.substr(i + 1, j - (i + 1)));
        result += '?';
        i = j;
        continue;
      }
    }
    result += static_cast<char>(c);
    ++i;
  }
  return result;
}

// Copies whole parameters, with type, kind and bound flag, not just values. Parameters without a
// namesake in Value stay unchanged.
void TParams::AssignValues(TParams* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (TParam* param = FindParam(Value->Items(i)->Name())) param->Assign(Value->Items(i));
}

void TParams::AssignFromDataSet(TDataSet* Master) {
  if (!Master) return;
  for (int i = 0; i < Count(); ++i) {
    TParam* param = Items(i);
    // Values set explicitly take precedence over the master's.
    if (param->Bound()) continue;
    param->AssignField(Master->FieldByName(param->Name()));
    // A master without a record, or with a Null key, gives Null: the detail
    // then has no rows, rather than a parameter without a value.
    if (param->Value().IsEmpty()) param->SetValue(Null());
    // Still free to follow the next master record.
    param->SetBound(false);
  }
}

// Compares position by position, so the same parameters in another order are not equal. Bound
// flags are not compared.
bool TParams::IsEqual(TParams* Value) const {
  if (!Value || Value->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    TParam* a = Items(i);
    TParam* b = Value->Items(i);
    if (!AnsiSameText(a->Name(), b->Name()) || a->DataType() != b->DataType() ||
        a->ParamType() != b->ParamType() || a->IsNull() != b->IsNull())
      return false;
    // Both are Null here, as the test above has already rejected a mixed pair.
    if (a->IsNull()) continue;
    try {
      if (VarCompareValue(a->Value(), b->Value()) != 0) return false;
    } catch (const EVariantError&) {
      // Values that cannot be compared count as different.
      return false;
    }
  }
  return true;
}

void TParams::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TParams*>(Source)) {
    BeginUpdate();
    try {
      Clear();
      for (int i = 0; i < src->Count(); ++i) AddParameter()->Assign(src->Items(i));
    } catch (...) {
      // Keeps BeginUpdate and EndUpdate paired when copying a parameter raises.
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  inherited::Assign(Source);
}

KL_CLASS_IMPL(TParam)
KL_CLASS_IMPL(TParams)
