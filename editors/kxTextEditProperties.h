// The settings of every text editor and of the editors derived from it:
// character case, password echo, maximum length, the numeric range and
// display format, the lookup items, and the hooks that the mask, spin,
// currency, combo and lookup settings override. Hosts read them to show a
// value without any editor control, so nothing here assumes one.
#pragma once

#include <bitset>

#include "StdCtrls.h"
#include "SysUtils.h"
#include "kxEditProperties.h"
#include "kxFormatController.h"
#include "kxTextEditViewInfo.h"

enum TkxEditEchoMode { eemNormal, eemPassword };
KL_ENUM_INFO(TkxEditEchoMode, "eemNormal", "eemPassword")

// How a text editor lets the user change its text: free typing, typing
// limited to the lookup items, picking from them only, or no cursor at all.
enum TkxEditEditingStyle : uint8_t { esEdit, esEditList, esFixedList, esNoEdit };

using TkxNewLookupDisplayTextEvent = TEvent<void(TObject* Sender, const AnsiString& AText)>;

// The error kind of a value outside MinValue..MaxValue.
inline constexpr int kxTextEditValueOutOfBoundsError = 1;

// ---------------------------------------------------------------------------
// TkxTextEditLookupItems

// The lookup items: a string list stored in a form description as its
// "Strings", one string each.
class TkxTextEditLookupItems : public TStringList {
  KL_CLASS_EXTERN(TkxTextEditLookupItems, TStringList)
 public:
  TkxTextEditLookupItems() = default;

 protected:
  void DefineProperties(TFiler* Filer) override;

 private:
  void ReadStrings(TReader* Reader);
  void WriteStrings(TWriter* Writer);
};

// ---------------------------------------------------------------------------
// TkxTextEditPropertiesValues

class TkxTextEditPropertiesValues : public TkxCustomEditPropertiesValues {
  KL_CLASS_EXTERN(TkxTextEditPropertiesValues, TkxCustomEditPropertiesValues)
 public:
  TkxTextEditPropertiesValues() = default;
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;

  bool DisplayFormat = false;
  bool MaxLength = false;
  bool MaxValue = false;
  bool MinValue = false;
};

// ---------------------------------------------------------------------------
// TkxCustomTextEditProperties

class TkxCustomTextEditProperties : public TkxCustomEditProperties,
                                    public IkxFormatControllerListener {
  KL_CLASS_EXTERN(TkxCustomTextEditProperties, TkxCustomEditProperties)
 public:
  // Joins the format controller's listeners until destroyed.
  explicit TkxCustomTextEditProperties(TPersistent* AOwner);
  ~TkxCustomTextEditProperties() override;

  // Copies every setting of another text editor's properties inside one
  // change block; the resolved MaxLength becomes an assigned one.
  void Assign(TPersistent* Source) override;

  static TkxCustomEditPropertiesValuesClass ClassGetAssignedValuesClass() {
    return &TkxTextEditPropertiesValues::StaticClass();
  }
  static TkxCustomEditViewDataClass ClassGetViewDataClass() {
    return &TkxCustomTextEditViewData::StaticClass();
  }
  static TkxContainerViewInfoClass ClassGetViewInfoClass() {
    return &TkxCustomTextEditViewInfo::StaticClass();
  }
  TkxTextEditPropertiesValues* AssignedValues() const {
    return static_cast<TkxTextEditPropertiesValues*>(TkxCustomEditProperties::AssignedValues());
  }

  // The system's formats changed: every editor shows its value again.
  void FormatChanged() override { ChangedGuarded(); }

  // The table of virtual operations this class adds, in order.
  virtual void ChangedGuarded();
  virtual void CheckValueRange(const Variant& ADisplayValue, AnsiString& AErrorText,
                               TkxCustomEdit* AEdit, bool& AError);
  virtual void GetEmptyDisplayValue(Variant& AValue) { AValue = Variant(AnsiString()); }
  // A password becomes one "*" per character (a double-byte character of
  // ALocale counts once); otherwise the case of the ASCII letters follows
  // CharCase.
  virtual void ApplyEchoModeAndCharCase(AnsiString& AText, const TSysLocale& ALocale = SysLocale());
  virtual void DoNewLookupDisplayText(TObject* ASender, const AnsiString& AText);
  virtual bool IsLookupItemText(const AnsiString& AText);
  virtual void GetDefaultDisplayFormat(AnsiString& AFormat) { AFormat.clear(); }
  virtual int GetDefaultMaxLength();
  virtual int GetLookupPageSize() { return 8; }
  virtual TkxEditEditingStyle GetEditingStyle() { return hideCursor_ ? esNoEdit : esEdit; }
  // The text editor's lookup data (a TkxInterfacedPersistent class).
  virtual TClass GetLookupDataClass();
  virtual bool IsValueNumeric() { return false; }
  virtual bool LookupDataSizesPopup() { return false; }
  virtual bool SuppressesTextLayout() { return false; }
  virtual bool IsPopupKey(WORD AKey, TShiftState AShift) {
    (void)AKey, (void)AShift;
    return false;
  }
  virtual void RaiseChanged() { Changed(); }
  virtual void SetCharCase(TEditCharCase AValue);
  virtual void SetMaxLength(int AValue);
  virtual bool UsesLookupData() { return true; }
  virtual bool ValidateLookupText(AnsiString& AText, bool AEditFocused);

  // The operations of the properties base it answers.
  void AlignmentChanged(TObject* Sender) override;
  void SetAlignment(TkxEditAlignment* Value) override;
  bool CanValidate() override { return true; }
  bool IsValueChangeTracked() override { return true; }
  unsigned GetDisplayFormatOptions() override { return dfoSupports; }
  void GetDefaultValidationErrorText(int AErrorKind, AnsiString& AText) override;
  bool AreChangeEventsSeparate() override { return true; }
  bool CompareDisplayValues(const Variant& AEditValue1, TkxCustomEditProperties* AProperties2,
                            const Variant& AEditValue2) override;
  // The display text with echo and character case: hosts show a password
  // column as asterisks.
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText) override;
  uint16_t GetSupportedOperations() override;
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  bool CanResetEditValue() override { return GetEditingStyle() != esNoEdit; }
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;
  void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                            TkxCustomEdit* AEdit) override;
  // The field's own text formatting is never used in place of the editor's.
  int GetEditValueSource(bool AEditFocused) override {
    (void)AEditFocused;
    return 1;
  }

  // AResult is AValue, a number forced into MinValue..MaxValue when that
  // range is not empty.
  void ClampToRange(const Variant& AValue, Variant& AResult);
  void DisplayValueFromEditValue(const Variant& AEditValue, bool AEditFocused,
                                 Variant& ADisplayValue);

  // The settings.
  TEditCharCase CharCase() const { return charCase_; }
  // The assigned format; else the provider's when not empty; else the default.
  AnsiString DisplayFormat();
  void SetDisplayFormat(const AnsiString& Value);
  bool IsDisplayFormatStored() const { return AssignedValues()->DisplayFormat; }
  TkxEditEchoMode EchoMode() const { return echoMode_; }
  void SetEchoMode(TkxEditEchoMode Value);
  bool FixedListIncrementalSearch() const { return fixedListIncrementalSearch_; }
  void SetFixedListIncrementalSearch(bool Value);
  bool InChangedGuarded() const { return inChangedGuarded_; }
  bool HideCursor() const { return hideCursor_; }
  void SetHideCursor(bool Value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  bool ImmediateUpdateText() const { return immediateUpdateText_; }
  void SetImmediateUpdateText(bool Value) { immediateUpdateText_ = Value; }
  TStrings* LookupItems() const { return lookupItems_; }
  void SetLookupItems(TStrings* Value);
  bool LookupItemsSorted() const { return lookupItems_->Sorted(); }
  void SetLookupItemsSorted(bool Value) { lookupItems_->SetSorted(Value); }
  // The assigned length; else the default (a bound field's size).
  int MaxLength();
  bool IsMaxLengthStored() const { return AssignedValues()->MaxLength; }
  double MaxValue();
  void SetMaxValue(double Value);
  bool IsMaxValueStored() const { return AssignedValues()->MaxValue; }
  double MinValue();
  void SetMinValue(double Value);
  bool IsMinValueStored() const { return AssignedValues()->MinValue; }
  bool OEMConvert() const { return oemConvert_; }
  void SetOEMConvert(bool Value);
  // Characters every key press accepts besides the editor's own rule.
  std::bitset<256>& ValidChars() { return validChars_; }

  TkxNewLookupDisplayTextEvent OnNewLookupDisplayText;

 protected:
  // "IsDisplayFormatAssigned": an assigned empty format is stored too.
  void DefineProperties(TFiler* Filer) override;
  // The format of a number shown while the editor is focused (empty: the
  // bare number); false when the bound field asks for its currency form.
  bool FocusedNumberFormat(AnsiString& AFormat);
  // The number a numeric editor shows for a value; raises for other values.
  double NumericValue(const Variant& AValue);

 private:
  template <class T>
  void SetField(T& AField, const T& Value) {
    if (AField == Value) return;
    AField = Value;
    Changed();
  }
  void LookupItemsChanged(TObject* Sender);
  void ReadIsDisplayFormatAssigned(TReader* Reader);
  void WriteIsDisplayFormatAssigned(TWriter* Writer);

  TEditCharCase charCase_ = ecNormal;
  AnsiString displayFormat_;
  TkxEditEchoMode echoMode_ = eemNormal;
  bool fixedListIncrementalSearch_ = true;
  bool inChangedGuarded_ = false;
  bool hideCursor_ = false;
  bool hideSelection_ = true;
  bool immediateUpdateText_ = false;
  TkxTextEditLookupItems* lookupItems_ = nullptr;
  int maxLength_ = 0;
  double maxValue_ = 0.0;
  double minValue_ = 0.0;
  std::bitset<256> validChars_;
  bool oemConvert_ = false;
};

// ---------------------------------------------------------------------------
// TkxTextEditProperties

class TkxTextEditProperties : public TkxCustomTextEditProperties {
  KL_CLASS_META_EXTERN(TkxTextEditProperties, TkxCustomTextEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomTextEditProperties::TkxCustomTextEditProperties;
  static TkxCustomEditClass ClassGetContainerClass();
};

// Converts the ASCII letters a to z and A to Z only; other characters, and
// the trail bytes of ALocale's double-byte characters, stay.
AnsiString TextEditConvertCharCase(const AnsiString& AText, TEditCharCase ACharCase,
                                   const TSysLocale& ALocale = SysLocale());

// Registers the published properties class with its description.
extern const TUnitEntry kxTextEditPropertiesUnit;
