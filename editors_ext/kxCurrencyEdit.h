// The currency editor: a text editor for numbers shown with the currency
// display format. Typing is filtered so that the text stays a number with at
// most DecimalPlaces decimals; an empty text is Null (or 0 when not Nullable).
#pragma once

#include "kxTextEdit.h"

// ---------------------------------------------------------------------------
// TkxCustomCurrencyEditProperties

class TkxCustomCurrencyEditProperties : public TkxCustomTextEditProperties {
  KL_CLASS_EXTERN(TkxCustomCurrencyEditProperties, TkxCustomTextEditProperties)
 public:
  explicit TkxCustomCurrencyEditProperties(TPersistent* AOwner);

  static TkxCustomEditClass ClassGetContainerClass();

  void Assign(TPersistent* Source) override;
  void GetDefaultDisplayFormat(AnsiString& AFormat) override;
  unsigned GetDisplayFormatOptions() override { return dfoSupports | dfoNoCurrencyValue; }
  int GetEditValueSource(bool AEditFocused) override {
    return !AEditFocused && !IsDisplayFormatStored() ? 1 : 0;
  }
  bool ValidateLookupText(AnsiString&, bool) override { return true; }
  bool IsValueNumeric() override { return true; }
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;
  void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                            TkxCustomEdit* AEdit) override;

  int DecimalPlaces() const { return decimalPlaces_; }
  void SetDecimalPlaces(int Value) { decimalPlaces_ = Value; }
  bool Nullable() const { return nullable_; }
  void SetNullable(bool Value);
  const AnsiString& NullString() const { return nullString_; }
  void SetNullString(const AnsiString& Value);
  bool UseThousandSeparator() const { return useThousandSeparator_; }
  void SetUseThousandSeparator(bool Value);
  // The group separator a typed number may hold: the locale's with
  // UseThousandSeparator, else none.
  char NumberThousandSeparator() const;

 private:
  int decimalPlaces_ = 2;
  bool nullable_ = true;
  AnsiString nullString_;
  bool useThousandSeparator_ = false;
};

// ---------------------------------------------------------------------------
// TkxCurrencyEditProperties

class TkxCurrencyEditProperties : public TkxCustomCurrencyEditProperties {
  KL_CLASS_META_EXTERN(TkxCurrencyEditProperties, TkxCustomCurrencyEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomCurrencyEditProperties::TkxCustomCurrencyEditProperties;
};

// A text read as a number the currency editor keeps: 0, or a magnitude from
// the smallest double denormal to the largest double. AThousandSeparator
// (when not 0) is left out first: the extended conversion knows no groups.
bool CurrencyEditTextToNumber(const AnsiString& AText, double& AValue,
                              char AThousandSeparator = '\0');

// ---------------------------------------------------------------------------
// TkxCustomCurrencyEdit

class TkxCustomCurrencyEdit : public TkxCustomTextEdit {
  KL_CLASS_EXTERN(TkxCustomCurrencyEdit, TkxCustomTextEdit)
 public:
  explicit TkxCustomCurrencyEdit(TComponent* AOwner, bool AIsInplace = false);

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxCurrencyEditProperties::StaticClass();
  }
  TkxCustomCurrencyEditProperties* ActiveProperties() {
    return static_cast<TkxCustomCurrencyEditProperties*>(GetActiveProperties());
  }

  double Value();
  // Clamped into MinValue..MaxValue when that range is not empty.
  void SetValue(double AValue);

  bool IsValidChar(char Key) override;
  void DoEditKeyPress(char& Key) override;
  void PropertiesChanged(TObject* Sender) override;
  void PasteFromClipboard() override;
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
};

// ---------------------------------------------------------------------------
// TkxCurrencyEdit

class TkxCurrencyEdit : public TkxCustomCurrencyEdit {
  KL_CLASS_META_EXTERN(TkxCurrencyEdit, TkxCustomCurrencyEdit, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  using TkxCustomCurrencyEdit::TkxCustomCurrencyEdit;
  TkxCurrencyEditProperties* Properties() const {
    return static_cast<TkxCurrencyEditProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxCurrencyEditProperties* Value) {
    TkxCustomEdit::Properties()->Assign(Value);
  }
};

// Registers the published properties with their description; after kxEditUnit.
extern const TUnitEntry kxCurrencyEditUnit;
