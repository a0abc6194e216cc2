// The calculator editor: a popup editor for a floating-point number whose
// drop-down window holds a calculator working on the editor's own text.
// Typed characters are filtered so that the text always converts to a number
// (apart from a lone "-" while a negative number is begun).
#pragma once

#include "kxCalc.h"
#include "kxPopupEdit.h"
#include "kxTextEditProperties.h"

class TkxCustomCalcEdit;

// The text as a number the editor keeps: the extended conversion accepts it
// and the result is 0 or its magnitude lies from 5e-324 to 1.7e308. AValue
// is the number, or 0 when the text is refused.
bool IsValidNumberText(const AnsiString& AText, long double& AValue);

// ---------------------------------------------------------------------------
// TkxCalcEditPropertiesValues

class TkxCalcEditPropertiesValues : public TkxTextEditPropertiesValues {
  KL_CLASS_EXTERN(TkxCalcEditPropertiesValues, TkxTextEditPropertiesValues)
 public:
  TkxCalcEditPropertiesValues() = default;
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;

  bool Precision = false;
};

// ---------------------------------------------------------------------------
// TkxCustomCalcEditProperties

class TkxCustomCalcEditProperties : public TkxCustomPopupEditProperties {
  KL_CLASS_EXTERN(TkxCustomCalcEditProperties, TkxCustomPopupEditProperties)
 public:
  // A fixed-size popup that does not open on activation.
  explicit TkxCustomCalcEditProperties(TPersistent* AOwner);

  static TkxCustomEditClass ClassGetContainerClass();
  static TkxCustomEditPropertiesValuesClass ClassGetAssignedValuesClass() {
    return &TkxCalcEditPropertiesValues::StaticClass();
  }
  TkxCalcEditPropertiesValues* AssignedValues() const {
    return static_cast<TkxCalcEditPropertiesValues*>(TkxCustomEditProperties::AssignedValues());
  }

  // After the popup properties, in one change block; Precision only when the
  // source has it assigned.
  void Assign(TPersistent* Source) override;
  bool DefersPostToCloseUp() override { return true; }
  bool ValidateLookupText(AnsiString&, bool) override { return true; }
  void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                            TkxCustomEdit* AEdit) override;
  // Unfocused, the text when the provider has a display format, else the value.
  int GetEditValueSource(bool AEditFocused) override;
  // A number, Null, an empty string or a string the extended conversion reads.
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  // Null or an empty string gives an empty text; otherwise the general
  // format with Precision digits.
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;

  bool BeepOnError() const { return beepOnError_; }
  void SetBeepOnError(bool Value);
  // The assigned value, else the provider's default (15 without one); never above 15.
  int Precision() const;
  void SetPrecision(int Value);
  bool IsPrecisionStored() const { return AssignedValues()->Precision; }
  bool QuickClose() const { return quickClose_; }
  void SetQuickClose(bool Value);

 private:
  bool beepOnError_ = true;
  uint8_t precision_ = 15;
  bool quickClose_ = false;
};

// ---------------------------------------------------------------------------
// TkxCalcEditProperties

class TkxCalcEditProperties : public TkxCustomCalcEditProperties {
  KL_CLASS_META_EXTERN(TkxCalcEditProperties, TkxCustomCalcEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomCalcEditProperties::TkxCustomCalcEditProperties;
};

// ---------------------------------------------------------------------------
// The editor's popup calculator: "=" closes the popup with QuickClose.

class TkxEditPopupCalculator : public TkxPopupCalculator {
  KL_CLASS_EXTERN(TkxEditPopupCalculator, TkxPopupCalculator)
 public:
  using TkxPopupCalculator::TkxPopupCalculator;
  bool QuickClose() override;
};

// ---------------------------------------------------------------------------
// TkxCustomCalcEdit

class TkxCustomCalcEdit : public TkxCustomPopupEdit {
  KL_CLASS_EXTERN(TkxCustomCalcEdit, TkxCustomPopupEdit)
 public:
  explicit TkxCustomCalcEdit(TComponent* AOwner, bool AIsInplace = false);
  // Creates the calculator (owned by the editor) after the popup window.
  void AfterConstruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();
  TkxCustomCalcEditProperties* ActiveProperties() {
    return static_cast<TkxCustomCalcEditProperties*>(GetActiveProperties());
  }
  TkxCustomCalcEditProperties* Properties() const {
    return static_cast<TkxCustomCalcEditProperties*>(TkxCustomEdit::Properties());
  }
  TkxPopupCalculator* Calculator() const { return calculator_; }

  // 0 for Null and for an empty string.
  long double Value();
  void SetValue(long double AValue);
  // The published form of Value.
  double ValueProp() { return static_cast<double>(Value()); }
  void SetValueProp(double AValue) { SetValue(AValue); }

  bool IsValidChar(char Key) override;
  void DoEditKeyPress(char& Key) override;
  void PasteFromClipboard() override;
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  bool CanDropDown() override;
  void PropertiesChanged(TObject* Sender) override;
  void CreatePopupWindow() override;
  void DoInitPopup() override;
  void SetupPopupWindow() override;
  // "Error" left by the calculator turns the value into 0.
  void PopupWindowClosed(TObject* Sender) override;

 protected:
  void DoEnter() override;
  void DoExit() override;

 private:
  void HideCalculatorPopup(TObject* Sender);

  TkxPopupCalculator* calculator_ = nullptr;
  bool settingPopupControl_ = false;
};

// ---------------------------------------------------------------------------
// TkxCalcEdit

class TkxCalcEdit : public TkxCustomCalcEdit {
  KL_CLASS_META_EXTERN(TkxCalcEdit, TkxCustomCalcEdit, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  using TkxCustomCalcEdit::TkxCustomCalcEdit;
  TkxCalcEditProperties* ActiveProperties() {
    return static_cast<TkxCalcEditProperties*>(GetActiveProperties());
  }
  TkxCalcEditProperties* Properties() const {
    return static_cast<TkxCalcEditProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxCalcEditProperties* Value) { TkxCustomEdit::Properties()->Assign(Value); }
};

// Registers the published properties with their description; after kxEditUnit.
extern const TUnitEntry kxCalcEditUnit;
