// The time editor: a spin editor over a masked text that shows a time of day
// as hours, minutes and seconds, hours and minutes, or hours only, in 24-hour
// or 12-hour form with the locale's afternoon text. The spin value is the
// number of seconds since midnight; the edit value is a date-time whose date
// part stays that of the last stored value.
#pragma once

#include "kxClasses.h"
#include "kxFormatController.h"
#include "kxSpinEdit.h"

enum TkxTimeEditTimeFormat { tfHourMinSec, tfHourMin, tfHour };
KL_ENUM_INFO(TkxTimeEditTimeFormat, "tfHourMinSec", "tfHourMin", "tfHour")

// The part of the text a caret stands in.
enum TkxTimeEditPart { tepHours, tepMinutes, tepSeconds, tepAmPm };

// The display format (for date-time formatting) and the edit mask of a layout.
struct TkxTimeEditFormat {
  AnsiString DisplayFormat;
  AnsiString EditMask;
};
TkxTimeEditFormat GetTimeEditFormat(TkxTimeEditTimeFormat AFormat, bool AUse24HourFormat);
// Rebuilds the 12-hour masks from the locale's afternoon text.
void UpdateTimeEditFormats();

// ---------------------------------------------------------------------------
// TkxCustomTimeEditProperties

class TkxCustomTimeEditProperties : public TkxCustomSpinEditProperties {
  KL_CLASS_EXTERN(TkxCustomTimeEditProperties, TkxCustomSpinEditProperties)
 public:
  using TkxCustomSpinEditProperties::TkxCustomSpinEditProperties;
  void AfterConstruction() override;

  static TkxCustomEditClass ClassGetContainerClass();

  void Assign(TPersistent* Source) override;
  unsigned GetDisplayFormatOptions() override { return dfoSupports | dfoNoCurrencyValue; }
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;
  void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                            TkxCustomEdit* AEdit) override;
  int GetEditValueSource(bool AEditFocused) override {
    return HasDisplayValueFormatting(AEditFocused) ? 1 : 0;
  }
  void ChangedGuarded() override;
  void GetEmptyDisplayValue(Variant& AValue) override;
  bool IsValueNumeric() override { return false; }
  bool ValidateLookupText(AnsiString& AText, bool AEditFocused) override;
  bool GetSpinClampDefault() override { return false; }
  bool IsNumericTextCheckEnabled() override { return false; }
  bool PreservesSelectionOnSpin() override { return true; }

  // The display format of the current layout.
  AnsiString TimeDisplayFormat() const;
  // The number of characters before the afternoon part: 8, 5 or 2.
  int TimeDigitsLength() const;

  bool ShowDate() const { return showDate_; }
  void SetShowDate(bool Value);
  TkxTimeEditTimeFormat TimeFormat() const { return timeFormat_; }
  void SetTimeFormat(TkxTimeEditTimeFormat Value);
  bool Use24HourFormat() const { return use24HourFormat_; }
  void SetUse24HourFormat(bool Value);

 private:
  // The value as text: the display format when focused, else the date and
  // time text as ShowDate and a bound field ask.
  AnsiString FormatValue(TDateTime AValue, bool AEditFocused);
  void UpdateEditMask();

  bool showDate_ = false;
  TkxTimeEditTimeFormat timeFormat_ = tfHourMinSec;
  bool use24HourFormat_ = true;
};

// ---------------------------------------------------------------------------
// TkxTimeEditProperties

class TkxTimeEditProperties : public TkxCustomTimeEditProperties {
  KL_CLASS_META_EXTERN(TkxTimeEditProperties, TkxCustomTimeEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomTimeEditProperties::TkxCustomTimeEditProperties;
};

// ---------------------------------------------------------------------------
// TkxCustomTimeEdit

class TkxCustomTimeEdit : public TkxCustomSpinEdit {
  KL_CLASS_EXTERN(TkxCustomTimeEdit, TkxCustomSpinEdit)
 public:
  using TkxCustomSpinEdit::TkxCustomSpinEdit;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxTimeEditProperties::StaticClass();
  }
  TkxCustomTimeEditProperties* ActiveProperties() {
    return static_cast<TkxCustomTimeEditProperties*>(GetActiveProperties());
  }

  // The time of day, the date part left out.
  TDateTime Time();
  // Keeps the date part of the last stored value.
  void SetTime(TDateTime Value);
  // The date part kept from the last stored value.
  double DatePart() const { return date_; }
  // The part of the text under the caret.
  TkxTimeEditPart CaretPart();

  void Clear() override { SetTime(0); }
  Variant GetValue() override;
  void SetValue(const Variant& AValue) override;
  AnsiString GetDisplayTextForValue(const Variant& AValue) override;
  double GetIncrementValue(int AButtonKind) override;
  bool IncrementValue(int AButtonKind) override;
  AnsiString GetTextForLookup() override;
  bool SetTextFromLookup(const AnsiString& AText) override;
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  bool IsValidChar(char Key) override;
  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void DoEditKeyPress(char& Key) override;
  void StoreEditValue(const Variant& AValue, bool AIsUserAction) override;
  void ApplyDisplayValue(const Variant& ADisplayValue) override;
  void PropertiesChanged(TObject* Sender) override;

 private:
  AnsiString CurrentText();
  // The first non-blank position of the afternoon part.
  int AmPmStart(const AnsiString& AText);
  void SelectPart(TkxTimeEditPart APart);

  bool swallowBackspace_ = false;
  double date_ = 0.0;
};

// ---------------------------------------------------------------------------
// TkxTimeEdit

class TkxTimeEdit : public TkxCustomTimeEdit {
  KL_CLASS_META_EXTERN(TkxTimeEdit, TkxCustomTimeEdit, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  using TkxCustomTimeEdit::TkxCustomTimeEdit;
  TkxTimeEditProperties* Properties() const {
    return static_cast<TkxTimeEditProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxTimeEditProperties* Value) { TkxCustomEdit::Properties()->Assign(Value); }
  TDateTime TimeProp() { return Time(); }
  void SetTimeProp(TDateTime Value) { SetTime(Value); }
};

// ---------------------------------------------------------------------------
// TkxTimeEditFormatListener

// Rebuilds the 12-hour masks when the system's formats change.
class TkxTimeEditFormatListener : public TkxInterfacedPersistent,
                                  public IkxFormatControllerListener {
  KL_CLASS_EXTERN(TkxTimeEditFormatListener, TkxInterfacedPersistent)
 public:
  explicit TkxTimeEditFormatListener(TPersistent* AOwner);
  ~TkxTimeEditFormatListener() override;
  void FormatChanged() override { UpdateTimeEditFormats(); }
};

// The unit's listener (nil while the unit is not started).
TkxTimeEditFormatListener* GetTimeEditFormatListener();

// Builds the masks, joins the format controller and registers the published
// properties; after kxFormatControllerUnit and kxSpinEditUnit.
extern const TUnitEntry kxTimeEditUnit;
