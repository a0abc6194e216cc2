// The spin editor: a mask editor whose text holds a number that spin
// buttons, the arrow and page keys and the mouse wheel step by Increment or
// LargeIncrement within MinValue..MaxValue. Holding a button repeats the step
// after 400 ms and then every 100 ms. The value is an integer or a
// floating-point number (ValueType).
#pragma once

#include <cstdint>

#include "ExtCtrls.h"
#include "kxMaskEdit.h"
#include "kxSpinEditViewInfo.h"
#include "kxVariants.h"

class TkxCustomSpinEdit;
class TkxCustomSpinEditProperties;

enum TkxSpinEditValueType { vtInt, vtFloat };
KL_ENUM_INFO(TkxSpinEditValueType, "vtInt", "vtFloat")

// The repeat cadence of a held spin button, in milliseconds.
inline constexpr unsigned kxSpinRepeatDelay = 400;
inline constexpr unsigned kxSpinRepeatInterval = 100;

// ---------------------------------------------------------------------------
// TkxSpinEditButtons

class TkxSpinEditButtons : public TPersistent {
  KL_CLASS_META_EXTERN(TkxSpinEditButtons, TPersistent, TPublishedMeta<TPersistent::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxSpinEditButtons(TkxCustomSpinEditProperties* AOwner) : owner_(AOwner) {}
  // Both values inside one update bracket of the properties.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

  TkxSpinEditButtonsPosition Position() const { return position_; }
  void SetPosition(TkxSpinEditButtonsPosition Value);
  bool ShowFastButtons() const { return showFastButtons_; }
  void SetShowFastButtons(bool Value);

 private:
  void Changed();

  TkxSpinEditButtonsPosition position_ = sbpVert;
  TkxCustomSpinEditProperties* owner_;
  bool showFastButtons_ = false;
};

// ---------------------------------------------------------------------------
// TkxSpinEditPropertiesValues

class TkxSpinEditPropertiesValues : public TkxTextEditPropertiesValues {
  KL_CLASS_EXTERN(TkxSpinEditPropertiesValues, TkxTextEditPropertiesValues)
 public:
  TkxSpinEditPropertiesValues() = default;
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;

  bool ValueType = false;
};

// ---------------------------------------------------------------------------
// TkxSpinEditViewData

class TkxSpinEditViewData : public TkxCustomTextEditViewData {
  KL_CLASS_EXTERN(TkxSpinEditViewData, TkxCustomTextEditViewData)
 public:
  using TkxCustomTextEditViewData::TkxCustomTextEditViewData;

  // The editor's pressed state: 0 none, else the held button's kind + 1.
  uint8_t PressedState = 0;
  TkxSpinEditButtonsPosition ButtonsPosition = sbpVert;
  bool ShowFastButtons = false;

  void LoadStyleData() override;
  bool CanPressButton(TkxCustomEditViewInfo* AViewInfo, int AButtonIndex) override;
  bool IsButtonPressed(TkxCustomEditViewInfo* AViewInfo, int AButtonIndex) override;
  // The spin routines set the theme states of all buttons at once.
  void CalculateButtonNativeState(TkxEditButtonViewInfo* AButtonViewInfo) override;
  void CalculateButtonsViewInfo(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                int Button, TShiftState Shift, TkxCustomEditViewInfo* AViewInfo,
                                bool AIsMouseEvent) override;
  // The first call lays out every button; each call then takes its own place.
  void CalculateButtonBounds(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo, TRect& ARect,
                             int AButtonIndex) override;

  // The width of a step button and its arrow size (lines per arrow).
  void GetButtonMetrics(TkxCanvas* ACanvas, TkxEditButtonViewInfo* AButton, int& AWidth,
                        int& AArrowSize);
  // The height of the text with its vertical margins.
  int GetContentHeight(TkxCanvas* ACanvas);
  // The spin theme is in use.
  bool IsSpinNative();

 private:
  void LayoutButtons(TkxCanvas* ACanvas, TkxSpinEditViewInfo* AViewInfo, const TRect& AArea);

  // The places computed by the first call, by slot.
  std::vector<TRect> places_;
  TRect remaining_;
};

// ---------------------------------------------------------------------------
// TkxCustomSpinEditProperties

class TkxCustomSpinEditProperties : public TkxCustomMaskEditProperties {
  KL_CLASS_EXTERN(TkxCustomSpinEditProperties, TkxCustomMaskEditProperties)
 public:
  explicit TkxCustomSpinEditProperties(TPersistent* AOwner);
  ~TkxCustomSpinEditProperties() override;
  // Adds the two step buttons (down, up) and the spin button settings.
  void AfterConstruction() override;

  static TkxCustomEditPropertiesValuesClass ClassGetAssignedValuesClass() {
    return &TkxSpinEditPropertiesValues::StaticClass();
  }
  static TkxCustomEditViewDataClass ClassGetViewDataClass() {
    return &TkxSpinEditViewData::StaticClass();
  }
  static TkxContainerViewInfoClass ClassGetViewInfoClass() {
    return &TkxSpinEditViewInfo::StaticClass();
  }
  static TkxCustomEditClass ClassGetContainerClass();
  TkxSpinEditPropertiesValues* AssignedValues() const {
    return static_cast<TkxSpinEditPropertiesValues*>(TkxCustomEditProperties::AssignedValues());
  }

  void Assign(TPersistent* Source) override;
  // Adds or removes the two fast buttons as ShowFastButtons asks.
  void Changed() override;
  bool IsValueNumeric() override { return true; }
  int GetEditValueSource(bool AEditFocused) override { return AEditFocused ? 0 : 1; }
  // 0 forced into the range, in its editing form.
  void GetEmptyDisplayValue(Variant& AValue) override;
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                            TkxCustomEdit* AEdit) override;
  bool ValidateLookupText(AnsiString& AText, bool AEditFocused) override;
  // Focused and without a format of its own, the number is shown by the
  // float conversion that reads typed text and validation: in the whole
  // range of the value type, to its last significant digit.
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;

  // The table of virtual operations this class adds, in order.
  virtual bool GetSpinClampDefault() { return true; }
  // A step past a bound lands on it (true) or is refused (false).
  virtual bool IsSpinClamped() { return GetSpinClampDefault(); }
  virtual bool IsNumericTextCheckEnabled() { return true; }
  // False: after a step the caret goes to the end of the text.
  virtual bool PreservesSelectionOnSpin() { return false; }

  // A range is in force only when MaxValue is above MinValue.
  bool HasRange() { return MaxValue() > MinValue(); }
  // AValue forced into the range (unchanged without one).
  double ClampValue(double AValue);
  // Text to value: an empty text gives 0 in the range when the bound field
  // is required, else Null; a failure raises its text when ARaise, else
  // gives ALastValue. AErrorText receives the failure's text (empty: none).
  Variant TextToValue(const AnsiString& AText, bool ARaise, double ALastValue,
                      AnsiString* AErrorText = nullptr);
  // The number converted to the value type (an integer saturates at the
  // type's limits).
  Variant ToValueType(double AValue);
  // The numbers a text of the value type may hold: the outer range of
  // steps.
  void GetValueTypeBounds(double& ALow, double& AHigh);

  bool CanEdit() const { return canEdit_; }
  void SetCanEdit(bool Value);
  double Increment() const { return increment_; }
  void SetIncrement(double Value);
  bool IsIncrementStored() const { return increment_ != 1.0; }
  double LargeIncrement() const { return largeIncrement_; }
  void SetLargeIncrement(double Value);
  bool IsLargeIncrementStored() const { return largeIncrement_ != 10.0; }
  TkxSpinEditButtons* SpinButtons() const { return spinButtons_.get(); }
  void SetSpinButtons(TkxSpinEditButtons* Value) { spinButtons_->Assign(Value); }
  bool UseCtrlIncrement() const { return useCtrlIncrement_; }
  void SetUseCtrlIncrement(bool Value);
  // The assigned type; else float for a bound floating-point field and
  // integer for another bound field; else float.
  TkxSpinEditValueType ValueType();
  void SetValueType(TkxSpinEditValueType Value);
  bool IsValueTypeStored() const { return AssignedValues()->ValueType; }

 private:
  TOwnedPtr<TkxSpinEditButtons> spinButtons_;
  bool canEdit_ = true;
  double increment_ = 1.0;
  double largeIncrement_ = 10.0;
  bool useCtrlIncrement_ = false;
  TkxSpinEditValueType valueType_ = vtInt;
};

// ---------------------------------------------------------------------------
// TkxSpinEditProperties

class TkxSpinEditProperties : public TkxCustomSpinEditProperties {
  KL_CLASS_META_EXTERN(TkxSpinEditProperties, TkxCustomSpinEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomSpinEditProperties::TkxCustomSpinEditProperties;
};

// ---------------------------------------------------------------------------
// TkxCustomSpinEdit

class TkxCustomSpinEdit : public TkxCustomMaskEdit {
  KL_CLASS_EXTERN(TkxCustomSpinEdit, TkxCustomMaskEdit)
 public:
  explicit TkxCustomSpinEdit(TComponent* AOwner, bool AIsInplace = false);
  ~TkxCustomSpinEdit() override;
  // The edit value starts as 0.
  void AfterConstruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxSpinEditProperties::StaticClass();
  }
  TkxCustomSpinEditProperties* ActiveProperties() {
    return static_cast<TkxCustomSpinEditProperties*>(GetActiveProperties());
  }

  Variant Value() { return GetValue(); }
  bool IsValueStored() { return !VarEquals(GetValue(), Variant(0)); }
  // 0: none; else the held button's kind + 1.
  uint8_t PressedState() const { return pressedState_; }
  // The auto-repeat timer while a button is held; nil otherwise.
  TTimer* RepeatTimer() const { return timer_; }
  double LastValue() const { return lastValue_; }
  // The last change of the inner text came from typing.
  bool Typed() const { return typed_; }

  // The table of virtual operations this class adds, in order.
  virtual double GetIncrementValue(int AButtonKind);
  virtual Variant GetValue();
  virtual AnsiString GetDisplayTextForValue(const Variant& AValue);
  virtual void SetValue(const Variant& AValue);
  // One step; true when the text changed.
  virtual bool IncrementValue(int AButtonKind);

  // The editor operations it answers.
  void EnsureValueInRange() override;
  // The text as a number of the value type; raises on a text that is no
  // number or lies beyond the type's bounds.
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  void DoButtonDown(int AButtonIndex) override;
  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void DoEditKeyUp(WORD& Key, TShiftState Shift) override;
  void DoEditKeyPress(char& Key) override;
  bool IsValidChar(char Key) override;
  void InnerControlChanged(TObject* Sender) override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;
  void PropertiesChanged(TObject* Sender) override;
  void SynchronizeDisplayValue() override;
  void SynchronizeEditValue() override;
  TkxCustomEditViewData* CreateViewData() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  bool RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                             bool AIsMouseEvent) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void FocusChanged() override;
  // Only the popup border style stays hidden: the button values apply.
  TkxContainerStyleValues GetHiddenStyleValues() override { return {svPopupBorderStyle}; }

  // The timer's handler (also called by tests).
  void HandleTimer(TObject* Sender);
  // Forgets the held button, stops repeating and releases the capture.
  void StopSpin();

 protected:
  void DblClick() override;

 private:
  // The step of AButtonKind from the current value; false when none.
  bool ComputeStep(int AButtonKind, double& ANewValue);
  bool IsSpinKey(WORD Key, TShiftState Shift, int& AKind);
  void ReleaseCaptureIfOwn();
  // Recalculates the buttons for the pressed state and repaints them.
  void RedrawButtons();

  bool typed_ = false;
  bool typingKey_ = false;
  // Set while the editor writes the inner text itself.
  bool writingText_ = false;
  uint8_t pressedState_ = 0;
  TTimer* timer_ = nullptr;
  double lastValue_ = 0.0;
};

// ---------------------------------------------------------------------------
// TkxSpinEdit

class TkxSpinEdit : public TkxCustomSpinEdit {
  KL_CLASS_META_EXTERN(TkxSpinEdit, TkxCustomSpinEdit, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  using TkxCustomSpinEdit::TkxCustomSpinEdit;
  TkxSpinEditProperties* Properties() const {
    return static_cast<TkxSpinEditProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxSpinEditProperties* Value) { TkxCustomEdit::Properties()->Assign(Value); }
  Variant Value() { return GetValue(); }
  void SetValueProp(const Variant& AValue) { SetValue(AValue); }
};

// Registers the published spin properties with their description.
extern const TUnitEntry kxSpinEditUnit;
