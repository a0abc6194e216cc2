// The date editor: a popup editor whose popup is the calendar. The user types
// a date (through the format controller's regular-expression mask, its
// standard mask, or freely) or picks a day in the calendar. The edit value is
// always a date or Null; Date reads Null as NullDate. With SaveTime the time
// of day of the last stored value is kept across new dates.
#pragma once

#include "kxCalendar.h"
#include "kxDateUtils.h"
#include "kxPopupEdit.h"
#include "kxTextEditProperties.h"

KL_ENUM_INFO(TDateButton, "btnClear", "btnToday")

enum TDateOnError : uint8_t { deNoChange, deToday, deNull };
KL_ENUM_INFO(TDateOnError, "deNoChange", "deToday", "deNull")

enum TkxInputKind : uint8_t { ikStandard, ikMask, ikRegExpr };
KL_ENUM_INFO(TkxInputKind, "ikStandard", "ikMask", "ikRegExpr")

class TkxCustomDateEdit;

// ---------------------------------------------------------------------------
// TkxDateEditPropertiesValues

class TkxDateEditPropertiesValues : public TkxTextEditPropertiesValues {
  KL_CLASS_EXTERN(TkxDateEditPropertiesValues, TkxTextEditPropertiesValues)
 public:
  TkxDateEditPropertiesValues() = default;
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;

  bool DateButtons = false;
};

// ---------------------------------------------------------------------------
// TkxCustomDateEditProperties

class TkxCustomDateEditProperties : public TkxCustomPopupEditProperties {
  KL_CLASS_EXTERN(TkxCustomDateEditProperties, TkxCustomPopupEditProperties)
 public:
  using TkxCustomPopupEditProperties::TkxCustomPopupEditProperties;
  // Case-insensitive mask, no immediate drop-down, fixed popup size, and the
  // mask of the input kind.
  void AfterConstruction() override;

  static TkxCustomEditPropertiesValuesClass ClassGetAssignedValuesClass() {
    return &TkxDateEditPropertiesValues::StaticClass();
  }
  static TkxCustomEditClass ClassGetContainerClass();
  TkxDateEditPropertiesValues* AssignedValues() const {
    return static_cast<TkxDateEditPropertiesValues*>(TkxCustomEditProperties::AssignedValues());
  }

  void Assign(TPersistent* Source) override;
  // The input kind's mask follows the format controller at every change.
  void Changed() override;
  unsigned GetDisplayFormatOptions() override { return dfoSupports | dfoNoCurrencyValue; }
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;
  void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                            TkxCustomEdit* AEdit) override;
  int GetEditValueSource(bool AEditFocused) override {
    return HasDisplayValueFormatting(AEditFocused) ? 1 : 0;
  }
  void ChangedGuarded() override { Changed(); }
  bool IsValueNumeric() override { return true; }
  bool ValidateLookupText(AnsiString& AText, bool AEditFocused) override;
  bool DefersPostToCloseUp() override { return true; }

  // A typed text as an edit value before the kept time is added: Null for
  // the mask's empty text or a text that is no date (today with deToday).
  Variant TextToEditValue(const AnsiString& AText, TkxCustomEdit* AEdit = nullptr);
  // The text the mask shows when nothing is typed ("" without a mask).
  AnsiString MaskEmptyText(TkxCustomEdit* AEdit = nullptr);
  // The date as its display text: the format controller's short date format
  // for the standard mask, else the locale's default text.
  AnsiString DateText(TDateTime ADate) const;

  // The stored set when assigned, else Clear and Today.
  TDateButtons DateButtons() const;
  void SetDateButtons(TDateButtons Value);
  bool IsDateButtonsStored() const { return AssignedValues()->DateButtons; }
  TDateOnError DateOnError() const { return dateOnError_; }
  void SetDateOnError(TDateOnError Value);
  TkxInputKind InputKind() const { return inputKind_; }
  void SetInputKind(TkxInputKind Value);
  bool SaveTime() const { return saveTime_; }
  void SetSaveTime(bool Value);
  bool ShowTime() const { return showTime_; }
  void SetShowTime(bool Value);
  TDateTime MaxDate() { return MaxValue(); }
  void SetMaxDate(TDateTime Value) { SetMaxValue(Value); }
  TDateTime MinDate() { return MinValue(); }
  void SetMinDate(TDateTime Value) { SetMinValue(Value); }

 private:
  void UpdateEditMask();

  TDateButtons dateButtons_;
  TDateOnError dateOnError_ = deNoChange;
  TkxInputKind inputKind_ = ikRegExpr;
  bool saveTime_ = true;
  bool showTime_ = true;
};

class TkxDateEditProperties : public TkxCustomDateEditProperties {
  KL_CLASS_META_EXTERN(TkxDateEditProperties, TkxCustomDateEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomDateEditProperties::TkxCustomDateEditProperties;
};

// ---------------------------------------------------------------------------
// TkxDateEditCalendar

// The calendar of a date editor: the editor's date is its Date.
class TkxDateEditCalendar : public TkxPopupCalendar {
  KL_CLASS_EXTERN(TkxDateEditCalendar, TkxPopupCalendar)
 public:
  using TkxPopupCalendar::TkxPopupCalendar;
  TDateTime GetEditDate() override;
  // The layout and the hot area, once the popup shows.
  void RefreshShown();
};

// ---------------------------------------------------------------------------
// TkxCustomDateEdit

class TkxCustomDateEdit : public TkxCustomPopupEdit {
  KL_CLASS_EXTERN(TkxCustomDateEdit, TkxCustomPopupEdit)
 public:
  using TkxCustomPopupEdit::TkxCustomPopupEdit;
  // The calendar is freed before the popup editor goes.
  ~TkxCustomDateEdit() override;
  // Creates the calendar and makes it the popup control.
  void AfterConstruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxDateEditProperties::StaticClass();
  }
  TkxCustomDateEditProperties* ActiveProperties() {
    return static_cast<TkxCustomDateEditProperties*>(GetActiveProperties());
  }
  TkxCustomDateEditProperties* Properties() const {
    return static_cast<TkxCustomDateEditProperties*>(TkxCustomEdit::Properties());
  }

  TkxDateEditCalendar* Calendar() const { return calendar_; }
  // NullDate for none.
  TDateTime Date();
  // NullDate clears the value; otherwise the day of AValue, with the kept
  // time when SaveTime is on.
  void SetDate(TDateTime AValue);
  // NullDate for a text that is no date.
  TDateTime TextToDate(const AnsiString& AText);
  // The editor's Date when the popup was last prepared.
  TDateTime DateDropDown() const { return dateDropDown_; }
  // The time of day kept while SaveTime is on; 0 for none.
  TDateTime SavedTime() const { return savedTime_; }
  void SetSavedTime(TDateTime Value) { savedTime_ = Value; }
  // Writes the edit value as the validation leaves it, without showing it;
  // the edit-value-changed notification when it differs.
  void StoreValidatedValue(const Variant& AValue);
  // The display text of the current edit value while editing.
  AnsiString CurrentDisplayText();
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }

  // The calendar reported a chosen date.
  void DateChanged(TObject* Sender);
  // The calendar asked to close: the popup closes after this message.
  void CloseCalendar(TObject* Sender);

  // No date, not the zero day.
  void Clear() override { SetEditValue(Null()); }
  void StoreEditValue(const Variant& AValue, bool AIsUserAction) override;
  bool IsValidChar(char Key) override {
    (void)Key;
    return true;
  }
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  void EnsureValueInRange() override;
  void DropDown() override;
  void SetupPopupWindow() override;
  void PopupWindowShowed(TObject* Sender) override;

 private:
  TkxDateEditCalendar* calendar_ = nullptr;
  TDateTime dateDropDown_ = NullDate;
  TDateTime savedTime_ = 0;
};

class TkxDateEdit : public TkxCustomDateEdit {
  KL_CLASS_META_EXTERN(TkxDateEdit, TkxCustomDateEdit, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  using TkxCustomDateEdit::TkxCustomDateEdit;
  TkxDateEditProperties* Properties() const {
    return static_cast<TkxDateEditProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxDateEditProperties* Value) { TkxCustomEdit::Properties()->Assign(Value); }
  TDateTime DateProp() { return Date(); }
  void SetDateProp(TDateTime Value) { SetDate(Value); }
};

// Registers the published properties; after kxFormatControllerUnit and the
// editor units it builds on.
extern const TUnitEntry kxDateEditUnit;
