// Fields of datasets and their definitions: TFieldDef/TFieldDefs describe the
// columns of an open cursor; TField and its family read and write one column of
// the dataset's current record with conversions and text formatting; TFields is
// the ordered field list of a dataset.
#pragma once

#include "Alignment.h"
#include "DBTypes.h"

using TFieldClass = const TComponentMeta*;

// The field class a dataset creates for a column of the type (nil: none).
TFieldClass DefaultFieldClass(TFieldType Type);

// ---------------------------------------------------------------------------
// Field definitions

// One column of a cursor as its dataset reports it.
class TFieldDef : public TCollectionItem {
  KL_CLASS_EXTERN(TFieldDef, TCollectionItem)
 public:
  explicit TFieldDef(TCollection* Collection) : TCollectionItem(Collection) {}

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& Value) { name_ = Value; }
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType Value) { dataType_ = Value; }
  // Text: maximum characters; BCD: decimals; other types 0.
  int Size() const { return size_; }
  void SetSize(int Value) { size_ = Value; }
  int Precision() const { return precision_; }
  void SetPrecision(int Value) { precision_ = Value; }
  // The column's number in the record, from 1: its position + 1 unless set.
  int FieldNo() const { return fieldNo_ > 0 ? fieldNo_ : Index() + 1; }
  void SetFieldNo(int Value) { fieldNo_ = Value; }
  TFieldAttributes Attributes() const { return attributes_; }
  void SetAttributes(TFieldAttributes Value) { attributes_ = Value; }
  bool Required() const { return attributes_.Contains(faRequired); }
  void SetRequired(bool Value);

  TFieldClass FieldClass() const { return DefaultFieldClass(dataType_); }
  // A field of FieldClass named, sized and flagged after this definition,
  // owned by Owner and added to the dataset of the definitions.
  TField* CreateField(TComponent* Owner);

  AnsiString GetDisplayName() override { return name_; }
  void Assign(TPersistent* Source) override;

 private:
  AnsiString name_;
  TFieldType dataType_ = ftUnknown;
  int size_ = 0;
  int precision_ = 0;
  int fieldNo_ = 0;
  TFieldAttributes attributes_;
};

class TFieldDefs : public TOwnedCollection {
  KL_CLASS_EXTERN(TFieldDefs, TOwnedCollection)
 public:
  explicit TFieldDefs(TDataSet* ADataSet);

  TFieldDef* Items(int Index) const { return static_cast<TFieldDef*>(TCollection::Items(Index)); }
  TFieldDef* operator[](int Index) const { return Items(Index); }
  TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }
  TFieldDef* Add(const AnsiString& Name, TFieldType DataType, int Size = 0, bool Required = false);
  // Position of the definition of that name (ignoring case), or -1.
  int IndexOf(const AnsiString& Name) const;
  // The definition of that name; EDatabaseError "Field 'x' not found" when none.
  TFieldDef* Find(const AnsiString& Name) const;
  TDataSet* DataSet() const { return dataSet_; }

 private:
  TDataSet* dataSet_;
};

// ---------------------------------------------------------------------------
// The field list of a dataset. It does not own the fields: a field belongs to
// its owner component and leaves the list when it is freed.

class TFields : public TObject {
  KL_CLASS_EXTERN(TFields, TObject)
 public:
  explicit TFields(TDataSet* ADataSet) : dataSet_(ADataSet) {}
  ~TFields() override;

  int Count() const { return static_cast<int>(list_.size()); }
  // EListError "List index out of bounds (n)" for a bad index.
  TField* Fields(int Index) const;
  TField* operator[](int Index) const { return Fields(Index); }
  // The field of that name (ignoring case), or nil.
  TField* FindField(const AnsiString& FieldName) const;
  // EDatabaseError "Field 'x' not found" (prefixed by the dataset's name) when none.
  TField* FieldByName(const AnsiString& FieldName) const;
  TField* FieldByNumber(int FieldNo) const;
  int IndexOf(const TField* Field) const;
  TDataSet* DataSet() const { return dataSet_; }

  void Add(TField* Field);
  void Remove(TField* Field);
  // Frees every field in the list, last first.
  void Clear();
  void SetFieldIndex(TField* Field, int Value);

 private:
  TDataSet* dataSet_;
  std::vector<TField*> list_;
};

// ---------------------------------------------------------------------------
// TField

using TFieldNotifyEvent = TEvent<void(TField* Sender)>;
// Text of the field: DisplayText true for showing, false for editing.
using TFieldGetTextEvent = TEvent<void(TField* Sender, AnsiString& Text, bool DisplayText)>;
using TFieldSetTextEvent = TEvent<void(TField* Sender, const AnsiString& Text)>;

// One column of a dataset's current record. Values are read from and written
// to the dataset's active record; writing needs the dataset in edit or insert
// state. Conversions the class does not support raise EDatabaseError
// "Cannot access field 'x' as type T". A Null value reads as "", 0 or False.
class TField : public TComponent {
  KL_CLASS_EXTERN(TField, TComponent)
 public:
  explicit TField(TComponent* AOwner);
  ~TField() override;
  void BeforeDestruction() override;

  // The dataset the field belongs to; changing it needs both datasets closed.
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* ADataSet);
  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& Value);
  TFieldType DataType() const { return dataType_; }
  // The column of the open cursor the field is bound to (from 1); 0 when unbound.
  int FieldNo() const { return fieldNo_; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind Value);
  int Size() const { return size_; }
  void SetSize(int Value);
  // Position in the dataset's field list (-1 without dataset).
  int Index() const;
  void SetIndex(int Value);

  AnsiString DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(const AnsiString& Value);
  AnsiString DisplayName() const { return DisplayLabel(); }
  // Characters a column of the field shows; the type's default until set.
  int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : GetDefaultWidth(); }
  void SetDisplayWidth(int Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);
  bool Required() const { return required_; }
  void SetRequired(bool Value) { required_ = Value; }
  // A bound data field that is not read-only on a modifiable dataset.
  virtual bool CanModify() const;
  const AnsiString& EditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& Value);
  // The table column the field comes from ("Table.Field"), when known.
  const AnsiString& Origin() const { return origin_; }
  void SetOrigin(const AnsiString& Value) { origin_ = Value; }

  // Lookup settings (kept; lookup fields are not evaluated).
  bool Lookup() const { return fieldKind_ == fkLookup; }
  void SetLookup(bool Value) { SetFieldKind(Value ? fkLookup : fkData); }
  const AnsiString& KeyFields() const { return keyFields_; }
  void SetKeyFields(const AnsiString& Value) { keyFields_ = Value; }
  TDataSet* LookupDataSet() const { return lookupDataSet_; }
  void SetLookupDataSet(TDataSet* Value);
  const AnsiString& LookupKeyFields() const { return lookupKeyFields_; }
  void SetLookupKeyFields(const AnsiString& Value) { lookupKeyFields_ = Value; }
  const AnsiString& LookupResultField() const { return lookupResultField_; }
  void SetLookupResultField(const AnsiString& Value) { lookupResultField_ = Value; }
  bool LookupCache() const { return lookupCache_; }
  void SetLookupCache(bool Value) { lookupCache_ = Value; }

  // Values. Writing Null or Unassigned clears the field.
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& Value);
  Variant AsVariant() const { return GetAsVariant(); }
  void SetAsVariant(const Variant& Value) { SetValue(Value); }
  AnsiString AsString() const { return GetAsString(); }
  WideString AsWideString() const { return GetAsWideString(); }
  int AsInteger() const { return GetAsInteger(); }
  double AsFloat() const { return GetAsFloat(); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  bool AsBoolean() const { return GetAsBoolean(); }
  virtual void SetAsString(const AnsiString& Value);
  virtual void SetAsWideString(const WideString& Value);
  virtual void SetAsInteger(int Value);
  virtual void SetAsFloat(double Value);
  virtual void SetAsCurrency(Currency Value);
  virtual void SetAsDateTime(TDateTime Value);
  virtual void SetAsBoolean(bool Value);
  bool IsNull() const;
  void Clear() { SetData(Null()); }

  // The edit text (OnGetText with DisplayText false, else the type's text);
  // writing goes through OnSetText when it is assigned.
  AnsiString Text() const;
  void SetText(const AnsiString& Value);
  // The text shown for the value (OnGetText with DisplayText true, else the
  // type's text with DisplayFormat).
  AnsiString DisplayText() const;

  // Whether a typed character may go into the field's text.
  virtual bool IsValidChar(char Ch) const;
  // Asks the data links to focus the control that edits this field.
  void FocusControl();
  virtual bool IsBlob() const { return false; }
  bool IsIndexField() const;
  // Numbers shown as money (TFloatField.Currency, TCurrencyField, TBCDField...).
  virtual bool IsCurrency() const { return false; }

  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;
  TFieldNotifyEvent OnChange;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  friend class TDataSet;
  friend class TFields;
  friend class TFieldDef;

  virtual Variant GetAsVariant() const;
  virtual void SetVarValue(const Variant& Value);
  virtual AnsiString GetAsString() const;
  virtual WideString GetAsWideString() const;
  virtual int GetAsInteger() const;
  virtual double GetAsFloat() const;
  virtual Currency GetAsCurrency() const;
  virtual TDateTime GetAsDateTime() const;
  virtual bool GetAsBoolean() const;
  // The type's text of the value: for showing (DisplayText) or for editing.
  virtual void GetText(AnsiString& Text, bool DisplayText) const;
  // Stores an edit text; the base takes it as AsString.
  virtual void SetTextValue(const AnsiString& Value) { SetAsString(Value); }
  virtual int GetDefaultWidth() const { return 10; }

  // The value of the active record: false for Null.
  bool GetData(Variant& Value) const;
  // Stores a value (Null clears) in the record being edited.
  void SetData(const Variant& Value);
  void SetDataType(TFieldType Value) { dataType_ = Value; }
  // "(Memo)" for a Null field, "(MEMO)" otherwise: the class name without
  // its prefix and suffix.
  AnsiString GetClassDesc() const;
  [[noreturn]] void AccessError(const char* TypeName) const;
  [[noreturn]] void RangeError(double Value, double Min, double Max) const;
  // Tells the dataset's links that a presentation setting changed.
  void PropertyChanged(bool LayoutAffected);
  void CheckInactive() const;

 private:
  TDataSet* dataSet_ = nullptr;
  AnsiString fieldName_;
  AnsiString displayLabel_;
  AnsiString editMask_;
  AnsiString origin_;
  AnsiString keyFields_;
  AnsiString lookupKeyFields_;
  AnsiString lookupResultField_;
  TDataSet* lookupDataSet_ = nullptr;
  TFieldType dataType_ = ftUnknown;
  TFieldKind fieldKind_ = fkData;
  TAlignment alignment_ = taLeftJustify;
  int fieldNo_ = 0;
  int size_ = 0;
  int displayWidth_ = 0;
  bool visible_ = true;
  bool readOnly_ = false;
  bool required_ = false;
  bool lookupCache_ = false;
};

// ---------------------------------------------------------------------------
// Text fields

// Text of at most Size bytes (longer text is cut; an empty text is stored as Null).
class TStringField : public TField {
  KL_CLASS_EXTERN(TStringField, TField)
 public:
  explicit TStringField(TComponent* AOwner);
  void SetAsString(const AnsiString& Value) override;
  void SetAsInteger(int Value) override;
  void SetAsFloat(double Value) override;
  void SetAsDateTime(TDateTime Value) override;
  void SetAsBoolean(bool Value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  TDateTime GetAsDateTime() const override;
  bool GetAsBoolean() const override;
  int GetDefaultWidth() const override { return Size(); }
};

// Text in UTF-16 of at most Size characters.
class TWideStringField : public TStringField {
  KL_CLASS_EXTERN(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* AOwner);
  void SetAsString(const AnsiString& Value) override;
  void SetAsWideString(const WideString& Value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  AnsiString GetAsString() const override;
  WideString GetAsWideString() const override;
};

// ---------------------------------------------------------------------------
// Numbers

// Right-aligned numbers with display and edit formats (FormatFloat masks).
class TNumericField : public TField {
  KL_CLASS_EXTERN(TNumericField, TField)
 public:
  explicit TNumericField(TComponent* AOwner);
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& Value);
  const AnsiString& EditFormat() const { return editFormat_; }
  void SetEditFormat(const AnsiString& Value);
  bool IsValidChar(char Ch) const override;

 protected:
  // The format for showing or editing: EditFormat when editing and set, else DisplayFormat.
  const AnsiString& FormatFor(bool DisplayText) const;

 private:
  AnsiString displayFormat_;
  AnsiString editFormat_;
};

// A 32-bit integer; MinValue/MaxValue (when either is not 0) limit what may be
// written, else the range of the type does.
class TIntegerField : public TNumericField {
  KL_CLASS_EXTERN(TIntegerField, TNumericField)
 public:
  explicit TIntegerField(TComponent* AOwner);
  int MinValue() const { return minValue_; }
  void SetMinValue(int Value) { minValue_ = Value; }
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int Value) { maxValue_ = Value; }
  void SetAsString(const AnsiString& Value) override;
  void SetAsInteger(int Value) override;
  void SetAsFloat(double Value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  void GetText(AnsiString& Text, bool DisplayText) const override;
  int GetDefaultWidth() const override { return 11; }
  void SetRange(int64_t Min, int64_t Max) {
    minRange_ = Min;
    maxRange_ = Max;
  }

 private:
  int minValue_ = 0;
  int maxValue_ = 0;
  int64_t minRange_;
  int64_t maxRange_;
};

class TSmallintField : public TIntegerField {
  KL_CLASS_EXTERN(TSmallintField, TIntegerField)
 public:
  explicit TSmallintField(TComponent* AOwner);

 protected:
  int GetDefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
  KL_CLASS_EXTERN(TWordField, TIntegerField)
 public:
  explicit TWordField(TComponent* AOwner);

 protected:
  int GetDefaultWidth() const override { return 5; }
};

// An integer the database numbers itself.
class TAutoIncField : public TIntegerField {
  KL_CLASS_EXTERN(TAutoIncField, TIntegerField)
 public:
  explicit TAutoIncField(TComponent* AOwner);
};

// A double; Currency shows it as money; Precision is the significant digits
// of the general format.
class TFloatField : public TNumericField {
  KL_CLASS_EXTERN(TFloatField, TNumericField)
 public:
  explicit TFloatField(TComponent* AOwner);
  bool Currency() const { return currency_; }
  void SetCurrency(bool Value);
  bool IsCurrency() const override { return currency_; }
  int Precision() const { return precision_; }
  void SetPrecision(int Value);
  double MinValue() const { return minValue_; }
  void SetMinValue(double Value) { minValue_ = Value; }
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double Value) { maxValue_ = Value; }
  bool IsValidChar(char Ch) const override;
  void SetAsString(const AnsiString& Value) override;
  void SetAsInteger(int Value) override { SetAsFloat(Value); }
  void SetAsFloat(double Value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  void GetText(AnsiString& Text, bool DisplayText) const override;
  int GetDefaultWidth() const override { return precision_ + 1; }

 private:
  bool currency_ = false;
  int precision_ = 15;
  double minValue_ = 0;
  double maxValue_ = 0;
};

class TCurrencyField : public TFloatField {
  KL_CLASS_EXTERN(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* AOwner);
};

// A fixed-point number held as Currency; Size is its number of decimals.
class TBCDField : public TNumericField {
  KL_CLASS_EXTERN(TBCDField, TNumericField)
 public:
  explicit TBCDField(TComponent* AOwner);
  bool Currency() const { return currency_; }
  void SetCurrency(bool Value);
  bool IsCurrency() const override { return currency_; }
  int Precision() const { return precision_; }
  void SetPrecision(int Value);
  ::Currency MinValue() const { return minValue_; }
  void SetMinValue(::Currency Value) { minValue_ = Value; }
  ::Currency MaxValue() const { return maxValue_; }
  void SetMaxValue(::Currency Value) { maxValue_ = Value; }
  bool IsValidChar(char Ch) const override;
  void SetAsString(const AnsiString& Value) override;
  void SetAsInteger(int Value) override { SetAsCurrency(::Currency(static_cast<double>(Value))); }
  void SetAsFloat(double Value) override { SetAsCurrency(::Currency(Value)); }
  void SetAsCurrency(::Currency Value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  ::Currency GetAsCurrency() const override;
  void GetText(AnsiString& Text, bool DisplayText) const override;
  int GetDefaultWidth() const override;

 private:
  bool currency_ = false;
  int precision_ = 0;
  ::Currency minValue_;
  ::Currency maxValue_;
};

// ---------------------------------------------------------------------------
// Booleans, dates and times

// DisplayValues "Yes;No" names the texts of True and False ("True;False" by default).
class TBooleanField : public TField {
  KL_CLASS_EXTERN(TBooleanField, TField)
 public:
  explicit TBooleanField(TComponent* AOwner);
  const AnsiString& DisplayValues() const { return displayValues_; }
  void SetDisplayValues(const AnsiString& Value);
  void SetAsString(const AnsiString& Value) override;
  void SetAsBoolean(bool Value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  AnsiString GetAsString() const override;
  bool GetAsBoolean() const override;
  int GetDefaultWidth() const override;

 private:
  AnsiString displayValues_;
  AnsiString textTrue_ = STextTrue;
  AnsiString textFalse_ = STextFalse;
};

// A date and time (OLE date); text is read with the program's date settings.
class TDateTimeField : public TField {
  KL_CLASS_EXTERN(TDateTimeField, TField)
 public:
  explicit TDateTimeField(TComponent* AOwner);
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& Value);
  void SetAsString(const AnsiString& Value) override;
  void SetAsFloat(double Value) override { SetAsDateTime(Value); }
  void SetAsDateTime(TDateTime Value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  AnsiString GetAsString() const override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  TDateTime GetAsDateTime() const override;
  void GetText(AnsiString& Text, bool DisplayText) const override;

 private:
  AnsiString displayFormat_;
};

// The date part only.
class TDateField : public TDateTimeField {
  KL_CLASS_EXTERN(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* AOwner);
};

// The time of day only.
class TTimeField : public TDateTimeField {
  KL_CLASS_EXTERN(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* AOwner);
};

// ---------------------------------------------------------------------------
// Large values

// Bytes of any length; AsString is the contents, the texts show "(BLOB)".
class TBlobField : public TField {
  KL_CLASS_EXTERN(TBlobField, TField)
 public:
  explicit TBlobField(TComponent* AOwner);
  TFieldType BlobType() const { return DataType(); }
  void SetBlobType(TFieldType Value);
  int BlobSize() const;
  bool IsBlob() const override { return true; }
  void SetAsString(const AnsiString& Value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  AnsiString GetAsString() const override;
  void GetText(AnsiString& Text, bool DisplayText) const override;
};

class TMemoField : public TBlobField {
  KL_CLASS_EXTERN(TMemoField, TBlobField)
 public:
  explicit TMemoField(TComponent* AOwner);
};

class TGraphicField : public TBlobField {
  KL_CLASS_EXTERN(TGraphicField, TBlobField)
 public:
  explicit TGraphicField(TComponent* AOwner);
};

// A value computed over several records. Kept for its settings: datasets here
// compute no aggregates, so its value is Null.
class TAggregateField : public TField {
  KL_CLASS_EXTERN(TAggregateField, TField)
 public:
  explicit TAggregateField(TComponent* AOwner);
  bool Active() const { return active_; }
  void SetActive(bool Value) { active_ = Value; }
  bool Currency() const { return currency_; }
  void SetCurrency(bool Value);
  bool IsCurrency() const override { return currency_; }
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& Value);
  const AnsiString& Expression() const { return expression_; }
  void SetExpression(const AnsiString& Value) { expression_ = Value; }
  int Precision() const { return precision_; }
  void SetPrecision(int Value) { precision_ = Value; }

 protected:
  Variant GetAsVariant() const override { return Null(); }
  AnsiString GetAsString() const override { return AnsiString(); }

 private:
  bool active_ = false;
  bool currency_ = false;
  int precision_ = 15;
  AnsiString displayFormat_;
  AnsiString expression_;
};
