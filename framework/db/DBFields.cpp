/*
 * Builds the field objects of a dataset and converts between the Variant the dataset stores and
 * the typed values, text and display forms callers want. A field definition creates a field of the
 * class chosen by its data type, and joining a dataset puts the field in that dataset's ordered
 * list, which keeps the field's back pointer in step. Typed reads end in GetData and typed writes
 * in SetData, which hand over to the dataset, so the fields hold settings but no record values.
 * Changes of structure, such as kind or size, need a closed dataset, while changes of appearance
 * are allowed at any time and are announced through PropertyChanged.
 */
#include "DBFields.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "DB.h"

namespace {

inline constexpr const char* SDataSetMissing = "Field '%s' has no dataset";

}  // namespace

// Several data types share a class, so the class alone does not tell the type; CreateField sets
// the exact one afterwards. Null means that no field class exists for the type, and a caller has
// to test for it before creating anything.
TFieldClass DefaultFieldClass(TFieldType Type) {
  switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftGuid:
      return &TStringField::StaticClass();
    case ftWideString:
      return &TWideStringField::StaticClass();
    case ftSmallint:
      return &TSmallintField::StaticClass();
    case ftInteger:
      return &TIntegerField::StaticClass();
    case ftWord:
      return &TWordField::StaticClass();
    case ftAutoInc:
      return &TAutoIncField::StaticClass();
    case ftBoolean:
      return &TBooleanField::StaticClass();
    case ftFloat:
      return &TFloatField::StaticClass();
    case ftCurrency:
      return &TCurrencyField::StaticClass();
    case ftBCD:
      return &TBCDField::StaticClass();
    case ftDate:
      return &TDateField::StaticClass();
    case ftTime:
      return &TTimeField::StaticClass();
    case ftDateTime:
      return &TDateTimeField::StaticClass();
    case ftMemo:
    case ftFmtMemo:
      return &TMemoField::StaticClass();
    case ftGraphic:
      return &TGraphicField::StaticClass();
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
      return &TBlobField::StaticClass();
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// TFieldDef, TFieldDefs

void TFieldDef::SetRequired(bool Value) {
  if (Value)
    attributes_.Include(faRequired);
  else
    attributes_.Exclude(faRequired);
}

// Sets up the field completely while it has no dataset and attaches it last. The setters therefore
// run without the closed-dataset check and send no events, and a half-configured field never shows
// up in the dataset's list. The caller gets a field that belongs to Owner.
TField* TFieldDef::CreateField(TComponent* Owner) {
  TFieldClass cls = FieldClass();
  if (!cls) DatabaseErrorFmt(SUnknownFieldType, {name_});
  TField* field = As<TField>(cls->Create(Owner));
  try {
    // One class serves several related types (memo kinds, blob kinds, fixed text).
    field->SetDataType(dataType_);
    // A size of 0 in the definition means not given, so the default from the field's constructor
    // stays, such as 20 for a string field.
    if (size_ > 0) field->SetSize(size_);
    // Of the field classes only TBCDField takes its precision from the definition; 0 again leaves
    // the default alone.
    if (auto* bcd = dynamic_cast<TBCDField*>(field); bcd && precision_ > 0)
      bcd->SetPrecision(precision_);
    field->SetFieldName(name_);
    field->SetRequired(Required());
    field->SetReadOnly(attributes_.Contains(faReadonly));
    // The cast is unchecked, so a definition may only live in a TFieldDefs or in no collection at
    // all. Without a collection the field is returned unattached.
    auto* defs = static_cast<TFieldDefs*>(Collection());
    if (defs) field->SetDataSet(defs->DataSet());
  } catch (...) {
    // SetDataSet raises before it adds the field, for instance on a duplicate name, so the field
    // has no dataset here and freeing it does not close one.
    field->Free();
    throw;
  }
  return field;
}

// Copies the values straight into the members, without going through the setters. Any source that
// is not a TFieldDef is left to the base class.
void TFieldDef::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TFieldDef*>(Source)) {
    name_ = src->name_;
    dataType_ = src->dataType_;
    size_ = src->size_;
    precision_ = src->precision_;
    attributes_ = src->attributes_;
    return;
  }
  inherited::Assign(Source);
}

TFieldDefs::TFieldDefs(TDataSet* ADataSet)
    : TOwnedCollection(ADataSet, &TFieldDef::StaticClass()), dataSet_(ADataSet) {}

TFieldDef* TFieldDefs::Add(const AnsiString& Name, TFieldType DataType, int Size, bool Required) {
  TFieldDef* def = AddFieldDef();
  def->SetName(Name);
  def->SetDataType(DataType);
  def->SetSize(Size);
  def->SetRequired(Required);
  return def;
}

// Names are compared without regard to case, and the first match wins. The result is -1 when there
// is none; Find turns that into an error.
int TFieldDefs::IndexOf(const AnsiString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), Name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const AnsiString& Name) const {
  int i = IndexOf(Name);
  if (i < 0) DatabaseErrorFmt(SFieldNotFound, {Name}, dataSet_);
  return Items(i);
}

// ---------------------------------------------------------------------------
// TFields

TFields::~TFields() {
  for (TField* f : list_) {
    f->dataSet_ = nullptr;
    f->fieldNo_ = 0;
  }
}

TField* TFields::Fields(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
  return list_[Index];
}

// Returns null for an unknown name, for callers that can go on without the field; FieldByName
// raises instead.
TField* TFields::FindField(const AnsiString& FieldName) const {
  for (TField* f : list_)
    if (AnsiSameText(f->FieldName(), FieldName)) return f;
  return nullptr;
}

TField* TFields::FieldByName(const AnsiString& FieldName) const {
  TField* f = FindField(FieldName);
  if (!f) DatabaseErrorFmt(SFieldNotFound, {FieldName}, dataSet_);
  return f;
}

TField* TFields::FieldByNumber(int FieldNo) const {
  for (TField* f : list_)
    if (f->FieldNo() == FieldNo) return f;
  return nullptr;
}

int TFields::IndexOf(const TField* Field) const {
  auto it = std::find(list_.begin(), list_.end(), Field);
  return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

// Makes no checks of its own. TField::SetDataSet tests for a closed dataset and a free name before
// it calls this, so other callers would have to do the same.
void TFields::Add(TField* Field) {
  list_.push_back(Field);
  Field->dataSet_ = dataSet_;
}

// Does nothing for a field that is not in the list, so a second call during destruction is
// harmless. Resetting the number to 0 marks the field as unbound, which makes CanModify refuse it.
void TFields::Remove(TField* Field) {
  auto it = std::find(list_.begin(), list_.end(), Field);
  if (it == list_.end()) return;
  list_.erase(it);
  Field->dataSet_ = nullptr;
  Field->fieldNo_ = 0;
}

// Frees the fields as well as detaching them. The list is read afresh on each pass instead of
// being iterated, since freeing a field may run code that changes it.
void TFields::Clear() {
  while (!list_.empty()) {
    TField* f = list_.back();
    list_.pop_back();
    // Out of the list first, so that the field does not close its dataset.
    f->dataSet_ = nullptr;
    f->fieldNo_ = 0;
    f->Free();
  }
}

// Value is the position the field has after the move. With A, B, C, D, moving A to 2 first leaves
// B, C, D and then gives B, C, A, D. Positions out of range go to the nearest end, and a field not
// in the list is ignored.
void TFields::SetFieldIndex(TField* Field, int Value) {
  int cur = IndexOf(Field);
  if (cur < 0) return;
  Value = std::clamp(Value, 0, Count() - 1);
  if (Value == cur) return;
  list_.erase(list_.begin() + cur);
  list_.insert(list_.begin() + Value, Field);
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// BeforeDestruction has normally cleared dataSet_ by now. If it is still set, the field must leave
// the list here, or the list would keep a pointer to a destroyed object.
TField::~TField() {
  if (dataSet_) dataSet_->Fields()->Remove(this);
}

// Destroying a field closes its dataset first, so that an open dataset does not lose a field it is
// using. TFields::Clear avoids this by clearing dataSet_ before it frees the field.
void TField::BeforeDestruction() {
  inherited::BeforeDestruction();
  if (dataSet_) {
    // The local copy stays valid if closing the dataset detaches this field and clears dataSet_.
    TDataSet* ds = dataSet_;
    ds->Close();
    ds->Fields()->Remove(this);
  }
}

// Forgets the lookup dataset when that is destroyed; SetLookupDataSet registers for this message.
// The inherited call may destroy this field, so the token is checked before any member is touched
// again.
void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TLiveToken alive(this);
  inherited::Notification(AComponent, Operation);
  if (!alive) return;
  if (Operation == opRemove && AComponent == lookupDataSet_) lookupDataSet_ = nullptr;
}

void TField::CheckInactive() const {
  if (dataSet_) dataSet_->CheckInactive();
}

// Moves the field between datasets; null only detaches it. Everything that can refuse the move, an
// open dataset on either side or a name already taken in the new one, is tested before the first
// change, so after such an error the field is still where it was.
void TField::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == dataSet_) return;
  if (dataSet_) dataSet_->CheckInactive();
  if (ADataSet) {
    ADataSet->CheckInactive();
    if (!fieldName_.empty() && ADataSet->FindField(fieldName_))
      DatabaseErrorFmt(SDuplicateFieldName, {fieldName_}, ADataSet);
  }
  if (dataSet_) dataSet_->Fields()->Remove(this);
  if (ADataSet) ADataSet->Fields()->Add(this);
}

void TField::SetFieldName(const AnsiString& Value) {
  // FindField ignores case and would find this very field, so a change of case only, such as ID to
  // Id, has to skip the duplicate test.
  if (dataSet_ && !AnsiSameText(Value, fieldName_) && dataSet_->FindField(Value))
    DatabaseErrorFmt(SDuplicateFieldName, {Value}, dataSet_);
  fieldName_ = Value;
  // An empty displayLabel_ means the field has no label of its own. A label equal to the new name
  // is dropped, in line with SetDisplayLabel, so that it follows later renames.
  if (displayLabel_ == Value) displayLabel_.clear();
}

void TField::SetFieldKind(TFieldKind Value) {
  if (Value == fieldKind_) return;
  CheckInactive();
  fieldKind_ = Value;
}

// The size can only change while the dataset is closed. A field without a dataset passes the
// check, which is why constructors may call this.
void TField::SetSize(int Value) {
  if (Value == size_) return;
  CheckInactive();
  size_ = Value;
}

int TField::Index() const { return dataSet_ ? dataSet_->Fields()->IndexOf(this) : -1; }

void TField::SetIndex(int Value) {
  if (!dataSet_) return;
  dataSet_->Fields()->SetFieldIndex(this, Value);
  PropertyChanged(true);
}

void TField::SetDisplayLabel(const AnsiString& Value) {
  // A label that just repeats the field name is stored as empty, so setting it counts as removing
  // the label.
  AnsiString label = Value == fieldName_ ? AnsiString() : Value;
  if (label == displayLabel_) return;
  displayLabel_ = label;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(int Value) {
  if (Value == displayWidth_) return;
  displayWidth_ = Value;
  PropertyChanged(true);
}

void TField::SetVisible(bool Value) {
  if (Value == visible_) return;
  visible_ = Value;
  PropertyChanged(true);
}

void TField::SetAlignment(TAlignment Value) {
  if (Value == alignment_) return;
  alignment_ = Value;
  PropertyChanged(true);
}

void TField::SetReadOnly(bool Value) {
  if (Value == readOnly_) return;
  readOnly_ = Value;
  PropertyChanged(true);
}

void TField::SetEditMask(const AnsiString& Value) {
  if (Value == editMask_) return;
  editMask_ = Value;
  PropertyChanged(false);
}

// Each registration for the free notice is paired with its removal when the lookup dataset is
// replaced. Without the registration, Notification would not hear of the destruction and
// lookupDataSet_ would dangle.
void TField::SetLookupDataSet(TDataSet* Value) {
  if (Value == lookupDataSet_) return;
  if (lookupDataSet_) RemoveFreeNotification(lookupDataSet_);
  lookupDataSet_ = Value;
  if (Value) FreeNotification(Value);
}

// A field without a positive number is not bound to a column and cannot be changed. While a search
// key is being entered, index fields accept values even if they are read-only, and other fields
// refuse them.
bool TField::CanModify() const {
  if (fieldNo_ <= 0 || !dataSet_) return false;
  if (dataSet_->State() == dsSetKey) return IsIndexField();
  return !readOnly_ && dataSet_->CanModify();
}

bool TField::IsIndexField() const { return dataSet_ && dataSet_->GetIsIndexField(this); }

// Tells the dataset about a changed setting, but only while it is open. True is for changes that
// affect the layout, such as width or order; false is for those that only change how the values
// look, such as a format.
void TField::PropertyChanged(bool LayoutAffected) {
  if (dataSet_ && dataSet_->Active())
    dataSet_->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

// Returns false when the field is null, and that result is what the typed getters go by. A field
// without a dataset reads as null, whereas SetData raises for it.
bool TField::GetData(Variant& Value) const {
  if (!dataSet_) {
    Value = Null();
    return false;
  }
  return dataSet_->GetFieldData(this, Value);
}

void TField::SetData(const Variant& Value) {
  if (!dataSet_) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
  dataSet_->SetFieldData(this, Value);
}

bool TField::IsNull() const {
  Variant v;
  return !GetData(v);
}

// Null and empty variants end here in Clear, so that SetVarValue gets only real values to convert.
void TField::SetValue(const Variant& Value) {
  if (Value.IsNull() || Value.IsEmpty())
    Clear();
  else
    SetVarValue(Value);
}

// Makes a placeholder from the class name, in capitals when the field has a value. TMemoField has
// 10 characters: the leading T and the last 5 are dropped, giving (Memo) for null and (MEMO)
// otherwise.
AnsiString TField::GetClassDesc() const {
  AnsiString s = ClassName();
  int first = s.size() > 0 && s[0] == 'T' ? 2 : 1;
  int last = Length(s);
  // The length test keeps at least one character of the name: for TField itself, last - first is 6
  // - 2 = 4, so nothing is cut and the result is (Field).
  if (last - first >= 5 && CompareText(Copy(s, last - 4, 5), "FIELD") == 0) last -= 5;
  AnsiString result = "(" + Copy(s, first, last + 1 - first) + ")";
  return IsNull() ? result : AnsiUpperCase(result);
}

void TField::AccessError(const char* TypeName) const {
  DatabaseErrorFmt(SFieldAccessError, {DisplayName(), TypeName});
}

void TField::RangeError(double Value, double Min, double Max) const {
  DatabaseErrorFmt(SFieldRangeError, {Value, DisplayName(), Min, Max});
}

// From here on come the defaults for classes that do not support a conversion: they raise, and a
// class overrides what it can do. AccessError must not return, since these getters have no return
// statement. The wide string and currency forms are not errors but go through the string and float
// forms, so overriding those is enough to get them.
Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }
AnsiString TField::GetAsString() const { return GetClassDesc(); }
WideString TField::GetAsWideString() const { return StringToWideString(GetAsString()); }
int TField::GetAsInteger() const { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
Currency TField::GetAsCurrency() const { return Currency(GetAsFloat()); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsString(const AnsiString&) { AccessError("String"); }
void TField::SetAsWideString(const WideString& Value) { SetAsString(WideStringToString(Value)); }
void TField::SetAsInteger(int) { AccessError("Integer"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
void TField::SetAsCurrency(Currency Value) { SetAsFloat(Value.ToDouble()); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }

void TField::GetText(AnsiString& Text, bool) const { Text = GetAsString(); }

// The text for editing; DisplayText is the one for showing. They differ only in the flag passed
// on, and a handler in OnGetText replaces the field's own GetText entirely.
AnsiString TField::Text() const {
  AnsiString text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, false);
  else
    GetText(text, false);
  return text;
}

// A handler in OnSetText takes over the write completely; it has to store the value itself, as
// SetTextValue is then not called.
void TField::SetText(const AnsiString& Value) {
  if (OnSetText)
    OnSetText(this, Value);
  else
    SetTextValue(Value);
}

AnsiString TField::DisplayText() const {
  AnsiString text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, true);
  else
    GetText(text, true);
  return text;
}

bool TField::IsValidChar(char Ch) const {
  (void)Ch;
  return true;
}

// The event carries the address of the local pointer, not the field itself. That address is valid
// only during the call, so a receiver must not keep it.
void TField::FocusControl() {
  if (!dataSet_ || !dataSet_->Active()) return;
  TField* field = this;
  dataSet_->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(&field));
}

// ---------------------------------------------------------------------------
// TStringField, TWideStringField

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  SetSize(20);
}

// Text held in another variant form is converted, so callers get either Null or a byte string.
Variant TStringField::GetAsVariant() const {
  Variant v;
  if (!GetData(v)) return Null();
  if (v.Type() == varString) return v;  // a byte string already: as it is
  return Variant(v.AsString());
}

void TStringField::SetVarValue(const Variant& Value) { SetAsString(Value.AsString()); }

AnsiString TStringField::GetAsString() const {
  Variant v;
  if (!GetData(v)) return AnsiString();
  // The usual case, a byte string, is taken as it is: reading every field of
  // every record goes through here.
  const VARIANT& data = v.Data();
  // The bytes are copied by their stored byte length and not up to the first zero, so zeros inside
  // the text survive.
  if (data.vt == varString)
    return AnsiString(reinterpret_cast<const char*>(data.bstrVal), SysStringByteLen(data.bstrVal));
  return v.AsString();
}

// Cuts the text to Size bytes, where 0 means no limit. Empty text is stored as null, so this field
// does not tell the two apart.
void TStringField::SetAsString(const AnsiString& Value) {
  AnsiString text = Value;
  if (Size() > 0 && Length(text) > Size()) {
    int len = Size();
    // Never keep half of a double-byte character.
    if (ByteType(text, len) == mbLeadByte) --len;
    SetLength(text, len);
  }
  if (text.empty())
    SetData(Null());
  else
    SetData(Variant(text));
}

// Null and empty text read as 0 here and in the float and date getters below; other text must
// parse.
int TStringField::GetAsInteger() const {
  AnsiString s = GetAsString();
  return s.empty() ? 0 : StrToInt(s);
}

double TStringField::GetAsFloat() const {
  AnsiString s = GetAsString();
  return s.empty() ? 0 : StrToFloat(s);
}

TDateTime TStringField::GetAsDateTime() const {
  AnsiString s = GetAsString();
  return s.empty() ? 0 : StrToDateTime(s);
}

// Only the first letter counts: Yes and true give true, while No, 1 and empty text give false.
bool TStringField::GetAsBoolean() const {
  AnsiString s = GetAsString();
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

void TStringField::SetAsInteger(int Value) { SetAsString(IntToStr(Value)); }
void TStringField::SetAsFloat(double Value) { SetAsString(FloatToStr(Value)); }
void TStringField::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }
void TStringField::SetAsBoolean(bool Value) { SetAsString(Value ? STextTrue : STextFalse); }

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) {
  SetDataType(ftWideString);
}

Variant TWideStringField::GetAsVariant() const {
  Variant v;
  return GetData(v) ? Variant(v.AsWideString()) : Null();
}

void TWideStringField::SetVarValue(const Variant& Value) { SetAsWideString(Value.AsWideString()); }

// The direction is reversed compared with TField: the wide text is the real value and the byte
// string is derived from it. Both getters must stay overridden, because the base GetAsWideString
// calls GetAsString and the two would otherwise call each other without end. The same holds for
// the setters.
AnsiString TWideStringField::GetAsString() const { return WideStringToString(GetAsWideString()); }

WideString TWideStringField::GetAsWideString() const {
  Variant v;
  return GetData(v) ? v.AsWideString() : WideString();
}

void TWideStringField::SetAsString(const AnsiString& Value) {
  SetAsWideString(StringToWideString(Value));
}

void TWideStringField::SetAsWideString(const WideString& Value) {
  WideString text = Value;
  // The size counts wide characters here, not bytes as in TStringField.
  if (Size() > 0 && Length(text) > Size()) SetLength(text, Size());
  if (text.empty())
    SetData(Null());
  else
    SetData(Variant(text));
}

// ---------------------------------------------------------------------------
// Numbers

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) { SetAlignment(taRightJustify); }

void TNumericField::SetDisplayFormat(const AnsiString& Value) {
  if (Value == displayFormat_) return;
  displayFormat_ = Value;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const AnsiString& Value) {
  if (Value == editFormat_) return;
  editFormat_ = Value;
  PropertyChanged(false);
}

// The display format also serves for editing as long as no edit format is set. An empty result
// means that neither applies, and GetText then uses its default form.
const AnsiString& TNumericField::FormatFor(bool DisplayText) const {
  return DisplayText || editFormat_.empty() ? displayFormat_ : editFormat_;
}

// Looks at single characters only, so 1-2 passes here and is rejected later, when the whole text
// is converted.
bool TNumericField::IsValidChar(char Ch) const {
  return Ch == '+' || Ch == '-' || (Ch >= '0' && Ch <= '9');
}

TIntegerField::TIntegerField(TComponent* AOwner)
    : TNumericField(AOwner), minRange_(INT_MIN), maxRange_(INT_MAX) {
  SetDataType(ftInteger);
}

// Going through GetData keeps null apart from 0, which GetAsInteger cannot do, as it returns 0 for
// both.
Variant TIntegerField::GetAsVariant() const {
  Variant v;
  return GetData(v) ? Variant(v.AsInteger()) : Null();
}

void TIntegerField::SetVarValue(const Variant& Value) { SetAsInteger(Value.AsInteger()); }

int TIntegerField::GetAsInteger() const {
  Variant v;
  return GetData(v) ? v.AsInteger() : 0;
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

AnsiString TIntegerField::GetAsString() const {
  Variant v;
  return GetData(v) ? IntToStr(v.AsInteger()) : AnsiString();
}

void TIntegerField::SetAsString(const AnsiString& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  int64_t number = 0;
  int code = 0;
  // Parsing into 64 bits tells bad text from a number that is too large: 3000000000 parses well
  // and then gets a range error instead of an invalid number error. For a smaller type, 40000 in a
  // TSmallintField passes this test and is refused in SetAsInteger.
  Val(Value, number, code);
  if (code != 0) DatabaseErrorFmt(SInvalidIntegerValue, {Value, DisplayName()});
  if (number < INT_MIN || number > INT_MAX)
    RangeError(static_cast<double>(number), static_cast<double>(minRange_),
               static_cast<double>(maxRange_));
  SetAsInteger(static_cast<int>(number));
}

// The text, float and variant setters all end here, so this is the place that enforces the limits.
// Both limits at 0 mean none are set, and the range of the type applies. Otherwise they are
// checked in its place: 0 and 100 refuse -1 and 101. Set them as a pair, since a minimum of 5 with
// the maximum left at 0 lets no value through.
void TIntegerField::SetAsInteger(int Value) {
  if (minValue_ != 0 || maxValue_ != 0) {
    if (Value < minValue_ || Value > maxValue_) RangeError(Value, minValue_, maxValue_);
  } else if (Value < minRange_ || Value > maxRange_) {
    RangeError(Value, static_cast<double>(minRange_), static_cast<double>(maxRange_));
  }
  SetData(Variant(Value));
}

void TIntegerField::SetAsFloat(double Value) {
  double rounded = static_cast<double>(Round(Value));
  // Tested before the cast, because converting a double outside the range of int is undefined in
  // C++. The error shows the value as given, before rounding.
  if (rounded < INT_MIN || rounded > INT_MAX)
    RangeError(Value, static_cast<double>(minRange_), static_cast<double>(maxRange_));
  SetAsInteger(static_cast<int>(rounded));
}

// Null gives empty text, not 0, so the value is fetched directly instead of through GetAsInteger.
void TIntegerField::GetText(AnsiString& Text, bool DisplayText) const {
  Variant v;
  if (!GetData(v)) {
    Text.clear();
    return;
  }
  const AnsiString& format = FormatFor(DisplayText);
  int value = v.AsInteger();
  Text = format.empty() ? IntToStr(value) : FormatFloat(format, value);
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftSmallint);
  // SetAsInteger checks this range when no custom limits are set; the value itself is still
  // handled as an int.
  SetRange(-32768, 32767);
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftWord);
  SetRange(0, 65535);
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

void TFloatField::SetCurrency(bool Value) {
  if (Value == currency_) return;
  currency_ = Value;
  PropertyChanged(false);
}

void TFloatField::SetPrecision(int Value) {
  // A double holds 15 decimal digits reliably, so a request for 20 is stored as 15. The clamp
  // comes before the comparison, so asking for 20 again changes nothing and sends no event.
  Value = std::clamp(Value, 2, 15);
  if (Value == precision_) return;
  precision_ = Value;
  PropertyChanged(false);
}

bool TFloatField::IsValidChar(char Ch) const {
  return TNumericField::IsValidChar(Ch) || Ch == FormatSettings().DecimalSeparator || Ch == 'E' ||
         Ch == 'e';
}

Variant TFloatField::GetAsVariant() const {
  Variant v;
  return GetData(v) ? Variant(v.AsDouble()) : Null();
}

void TFloatField::SetVarValue(const Variant& Value) { SetAsFloat(Value.AsDouble()); }

double TFloatField::GetAsFloat() const {
  Variant v;
  return GetData(v) ? v.AsDouble() : 0.0;
}

int TFloatField::GetAsInteger() const { return static_cast<int>(Round(GetAsFloat())); }

// Ignores formats, precision and the currency flag; those matter only in GetText.
AnsiString TFloatField::GetAsString() const {
  Variant v;
  return GetData(v) ? FloatToStr(v.AsDouble()) : AnsiString();
}

void TFloatField::SetAsString(const AnsiString& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  double number = 0;
  if (!TextToFloat(Value, number)) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetAsFloat(number);
}

// As with integers, limits that are both 0 are off. The text and variant setters come through here
// too.
void TFloatField::SetAsFloat(double Value) {
  if ((minValue_ != 0 || maxValue_ != 0) && (Value < minValue_ || Value > maxValue_))
    RangeError(Value, minValue_, maxValue_);
  SetData(Variant(Value));
}

void TFloatField::GetText(AnsiString& Text, bool DisplayText) const {
  Variant v;
  if (!GetData(v)) {
    Text.clear();
    return;
  }
  double value = v.AsDouble();
  const AnsiString& format = FormatFor(DisplayText);
  // An explicit format wins over the currency setting. Without one, a currency value gets its
  // symbol only for display; the editing form is a plain fixed number that SetAsString can read
  // back.
  if (!format.empty()) {
    Text = FormatFloat(format, value);
  } else if (currency_) {
    Text = FloatToStrF(value, DisplayText ? ffCurrency : ffFixed, precision_,
                       FormatSettings().CurrencyDecimals);
  } else {
    Text = FloatToStrF(value, ffGeneral, precision_, 0);
  }
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

// Values travel as Currency, a 64-bit integer scaled by 10000, which is why the default size is 4
// decimals. Reading, writing and parsing avoid double, so decimal fractions such as 0.1 stay
// exact.
TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftBCD);
  SetSize(4);
}

void TBCDField::SetCurrency(bool Value) {
  if (Value == currency_) return;
  currency_ = Value;
  PropertyChanged(false);
}

void TBCDField::SetPrecision(int Value) {
  if (Value == precision_) return;
  precision_ = Value;
  PropertyChanged(false);
}

bool TBCDField::IsValidChar(char Ch) const {
  return TNumericField::IsValidChar(Ch) || Ch == FormatSettings().DecimalSeparator;
}

Variant TBCDField::GetAsVariant() const {
  Variant v;
  return GetData(v) ? Variant(v.AsCurrency()) : Null();
}

void TBCDField::SetVarValue(const Variant& Value) { SetAsCurrency(Value.AsCurrency()); }

::Currency TBCDField::GetAsCurrency() const {
  Variant v;
  return GetData(v) ? v.AsCurrency() : ::Currency();
}

// The float and integer forms are derived from the Currency value; only these lose its exactness.
double TBCDField::GetAsFloat() const { return GetAsCurrency().ToDouble(); }
int TBCDField::GetAsInteger() const { return static_cast<int>(Round(GetAsFloat())); }

AnsiString TBCDField::GetAsString() const {
  Variant v;
  return GetData(v) ? CurrToStr(v.AsCurrency()) : AnsiString();
}

void TBCDField::SetAsString(const AnsiString& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  ::Currency number;
  if (!TextToFloat(Value, number)) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetAsCurrency(number);
}

void TBCDField::SetAsCurrency(::Currency Value) {
  // The limits are compared as Currency and turned into doubles only for the error message.
  if ((minValue_ != ::Currency() || maxValue_ != ::Currency()) &&
      (Value < minValue_ || Value > maxValue_))
    RangeError(Value.ToDouble(), minValue_.ToDouble(), maxValue_.ToDouble());
  SetData(Variant(Value));
}

void TBCDField::GetText(AnsiString& Text, bool DisplayText) const {
  Variant v;
  if (!GetData(v)) {
    Text.clear();
    return;
  }
  ::Currency value = v.AsCurrency();
  const AnsiString& format = FormatFor(DisplayText);
  if (!format.empty()) {
    Text = FormatCurr(format, value);
  } else if (currency_) {
    Text = CurrToStrF(value, DisplayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
  } else {
    Text = CurrToStrF(value, ffGeneral, 0);
  }
}

// With a known precision the width is one more than the digits, so a precision of 10 gives 11;
// otherwise the general numeric default applies.
int TBCDField::GetDefaultWidth() const {
  return precision_ > 0 ? precision_ + 1 : TNumericField::GetDefaultWidth();
}

// ---------------------------------------------------------------------------
// TBooleanField, TDateTimeField

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

// Splits the two texts at the first semicolon. For Yes;No the position is 4, so characters 1 to 3
// give Yes and those from 5 on give No. Without a semicolon the position is taken as just past the
// end: the whole value is the true text and the false text is empty. An empty value restores the
// standard texts.
void TBooleanField::SetDisplayValues(const AnsiString& Value) {
  if (Value == displayValues_) return;
  displayValues_ = Value;
  if (Value.empty()) {
    textTrue_ = STextTrue;
    textFalse_ = STextFalse;
  } else {
    int p = Pos(";", Value);
    if (p == 0) p = Length(Value) + 1;
    textTrue_ = Copy(Value, 1, p - 1);
    textFalse_ = Copy(Value, p + 1, Length(Value));
  }
  PropertyChanged(false);
}

Variant TBooleanField::GetAsVariant() const {
  Variant v;
  return GetData(v) ? Variant(v.AsBoolean()) : Null();
}

void TBooleanField::SetVarValue(const Variant& Value) { SetAsBoolean(Value.AsBoolean()); }

// Null reads as false; use IsNull or the variant to tell them apart.
bool TBooleanField::GetAsBoolean() const {
  Variant v;
  return GetData(v) && v.AsBoolean();
}

AnsiString TBooleanField::GetAsString() const {
  Variant v;
  if (!GetData(v)) return AnsiString();
  return v.AsBoolean() ? textTrue_ : textFalse_;
}

void TBooleanField::SetAsBoolean(bool Value) { SetData(Variant(Value)); }

void TBooleanField::SetAsString(const AnsiString& Value) {
  const int len = Length(Value);
  // Any beginning of either text is accepted, in any case: with Yes;No, n stores false, ye stores
  // true, and Yess raises because it is longer than the text it is compared with. The false text
  // is tried first, so it wins when both start alike. Empty input selects the value whose own text
  // is empty, so what GetAsString returned can be written back; if neither is empty, it clears the
  // field.
  if (len == 0) {
    if (textFalse_.empty())
      SetAsBoolean(false);
    else if (textTrue_.empty())
      SetAsBoolean(true);
    else
      Clear();
  } else if (AnsiCompareText(Value, Copy(textFalse_, 1, len)) == 0) {
    SetAsBoolean(false);
  } else if (AnsiCompareText(Value, Copy(textTrue_, 1, len)) == 0) {
    SetAsBoolean(true);
  } else {
    DatabaseErrorFmt(SInvalidBoolValue, {Value, DisplayName()});
  }
}

int TBooleanField::GetDefaultWidth() const {
  return std::max(Length(textTrue_), Length(textFalse_));
}

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

void TDateTimeField::SetDisplayFormat(const AnsiString& Value) {
  if (Value == displayFormat_) return;
  displayFormat_ = Value;
  PropertyChanged(false);
}

Variant TDateTimeField::GetAsVariant() const {
  Variant v;
  return GetData(v) ? VarFromDateTime(v.AsDateTime()) : Null();
}

void TDateTimeField::SetVarValue(const Variant& Value) {
  TVarType t = Value.Deref().Type();
  // Text goes through the program's date settings, like text typed into the field.
  if (t == varString || t == varOleStr)
    SetAsString(Value.AsString());
  else
    SetAsDateTime(Value.AsDateTime());
}

TDateTime TDateTimeField::GetAsDateTime() const {
  Variant v;
  return GetData(v) ? v.AsDateTime() : 0.0;
}

// Text comes from GetText here, while the base GetText calls GetAsString. A descendant that drops
// the GetText override would make the two call each other without end.
AnsiString TDateTimeField::GetAsString() const {
  AnsiString text;
  GetText(text, false);
  return text;
}

// Keeps only the part that belongs to the data type: 45000.75 is stored as 45000 in a date field
// and as 0.75, or 18:00, in a time field. The absolute value is for days before the base date,
// where -1.25 still means 06:00 and Frac yields -0.25.
void TDateTimeField::SetAsDateTime(TDateTime Value) {
  if (DataType() == ftDate)
    Value = Int(Value);
  else if (DataType() == ftTime)
    Value = std::fabs(Frac(Value));
  SetData(VarFromDateTime(Value));
}

void TDateTimeField::SetAsString(const AnsiString& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  // The parser is chosen by data type to match the editing form that GetText produces for the same
  // type.
  switch (DataType()) {
    case ftDate:
      SetAsDateTime(StrToDate(Value));
      break;
    case ftTime:
      SetAsDateTime(StrToTime(Value));
      break;
    default:
      SetAsDateTime(StrToDateTime(Value));
  }
}

void TDateTimeField::GetText(AnsiString& Text, bool DisplayText) const {
  Variant v;
  if (!GetData(v)) {
    Text.clear();
    return;
  }
  // The display format is used only for showing. Editing text follows the regional settings
  // instead, so that it can be parsed again. For a combined date and time the format stays empty,
  // which leaves the layout to FormatDateTime.
  AnsiString format;
  if (DisplayText && !displayFormat_.empty())
    format = displayFormat_;
  else if (DataType() == ftDate)
    format = FormatSettings().ShortDateFormat;
  else if (DataType() == ftTime)
    format = FormatSettings().LongTimeFormat;
  Text = FormatDateTime(format, v.AsDateTime());
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

// ---------------------------------------------------------------------------
// TBlobField and descendants, TAggregateField

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

// Blob kinds share this class, so the kind can be switched on an existing field, but only while
// the dataset is closed.
void TBlobField::SetBlobType(TFieldType Value) {
  if (Value == DataType()) return;
  CheckInactive();
  SetDataType(Value);
}

// Fetches the whole content just to measure it, which is costly for large blobs. Null counts as 0.
int TBlobField::BlobSize() const { return Length(GetAsString()); }

Variant TBlobField::GetAsVariant() const {
  Variant v;
  if (!GetData(v)) return Null();
  if (v.Type() == varString) return v;
  return Variant(v.AsString());
}

void TBlobField::SetVarValue(const Variant& Value) { SetAsString(Value.AsString()); }

AnsiString TBlobField::GetAsString() const {
  Variant v;
  return GetData(v) ? v.AsString() : AnsiString();
}

void TBlobField::SetAsString(const AnsiString& Value) {
  if (Value.empty())
    SetData(Null());
  else
    SetData(Variant(Value));
}

// Shows the placeholder from GetClassDesc instead of the raw bytes, for display and editing alike.
// The content itself is read through GetAsString.
void TBlobField::GetText(AnsiString& Text, bool) const { Text = GetClassDesc(); }

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

// The kind can be set here because a new field has no dataset that might be open.
TAggregateField::TAggregateField(TComponent* AOwner) : TField(AOwner) { SetFieldKind(fkAggregate); }

void TAggregateField::SetCurrency(bool Value) {
  if (Value == currency_) return;
  currency_ = Value;
  PropertyChanged(false);
}

void TAggregateField::SetDisplayFormat(const AnsiString& Value) {
  if (Value == displayFormat_) return;
  displayFormat_ = Value;
  PropertyChanged(false);
}

// A class listed here is not chosen for a data type until DefaultFieldClass has a case for it;
// TNumericField and TAggregateField have none, so they are never picked that way.
KL_CLASS_IMPL(TFieldDef)
KL_CLASS_IMPL(TFieldDefs)
KL_CLASS_IMPL(TFields)
KL_CLASS_IMPL(TField)
KL_CLASS_IMPL(TStringField)
KL_CLASS_IMPL(TWideStringField)
KL_CLASS_IMPL(TNumericField)
KL_CLASS_IMPL(TIntegerField)
KL_CLASS_IMPL(TSmallintField)
KL_CLASS_IMPL(TWordField)
KL_CLASS_IMPL(TAutoIncField)
KL_CLASS_IMPL(TFloatField)
KL_CLASS_IMPL(TCurrencyField)
KL_CLASS_IMPL(TBCDField)
KL_CLASS_IMPL(TBooleanField)
KL_CLASS_IMPL(TDateTimeField)
KL_CLASS_IMPL(TDateField)
KL_CLASS_IMPL(TTimeField)
KL_CLASS_IMPL(TBlobField)
KL_CLASS_IMPL(TMemoField)
KL_CLASS_IMPL(TGraphicField)
KL_CLASS_IMPL(TAggregateField)
