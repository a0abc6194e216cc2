/*
 * Implements a number editor with spin buttons that steps by mouse, keys, wheel and a repeat
 * timer. The properties turn text into numbers and back and hold the range; the view data lays the
 * buttons out once per pass and then hands out one rectangle per call. The editor takes the
 * current number from the typed text or from lastValue_, with typed_ telling which, finds the next
 * one in ComputeStep and writes it in IncrementValue. Handlers may free the editor on the way, so
 * methods that call out hold a TLiveToken and test it before touching members again.
 */
#include "kxSpinEdit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "FloatFormat.h"
#include "FormatSettings.h"
#include "Math.h"
#include "UIService.h"
#include "kxEditConsts.h"
#include "kxEditDrawUtils.h"
#include "kxEditGuard.h"
#include "kxEditPartsPainting.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"
#include "kxVariants.h"

namespace {

// The theme parts of the spin class.
constexpr int kSpinPartUp = 1;
constexpr int kSpinPartDown = 2;
constexpr int kSpinPartUpHorz = 3;
constexpr int kSpinPartDownHorz = 4;

bool IsUpKind(int AKind) { return AKind == kxSpinButtonUp || AKind == kxSpinButtonFastUp; }

// The numbers a typed text of the value type may hold: the integer type's
// own limits are out of bounds, as are the float type's beyond 1.7E308.
constexpr double kIntTextLow = -2147483647.0;
// TextToValue refuses the text 2147483647, and ComputeStep takes these bounds through
// GetValueTypeBounds, so an upward integer step stops at 2147483646.
constexpr double kIntTextHigh = 2147483646.0;
constexpr double kFloatTextLimit = 1.7E308;

// The nearest integer, ties to even, for any double (no range check).
double RoundEven(double AValue) { return std::nearbyint(AValue); }

// The number's text with the fewest significant digits, 15 to 17, that reads
// back as the number itself: at 1E15 fifteen digits hide a step of 1, and
// leaving the editor would read the shorter text back as another number.
AnsiString ExactFloatText(double AValue) {
  AnsiString text;
  // Stops at the first text that reads back exactly: 0.1 is done at 15 digits. Seventeen
  // significant digits are enough to identify a double, so the last round's text is kept without a
  // further try.
  for (int digits = 15; digits <= 17; ++digits) {
    text = FloatToStrF(AValue, ffGeneral, digits, 0);
    long double back = 0;
    if (TextToFloat(text, back) && static_cast<double>(back) == AValue) break;
  }
  return text;
}

// The value a float step lands on: the sum without the error of binary
// fractions (0.1 + 0.2 is 0.3, not 0.30000000000000004), that is the number
// of its fifteen-digit text when that text tells it from where the step began
// and lies within a few units of the sum's last place; else the sum itself,
// shown with the digits it needs.
double ShownStep(double AFrom, double ATo) {
  const AnsiString text = FloatToStr(ATo);
  long double read = 0;
  // Equal texts mean the step is too small to show in the short form; taking the text's number
  // would throw the step away.
  if (text == FloatToStr(AFrom) || !TextToFloat(text, read)) return ATo;
  const double shown = static_cast<double>(read);
  // The distance to the next larger double, which grows with the number. For 0.1 + 0.2 it is about
  // 5.6E-17, and 0.3 lies one such unit from the sum, inside the four allowed, so 0.3 is returned.
  const double unit = std::nextafter(std::fabs(ATo), HUGE_VAL) - std::fabs(ATo);
  return std::fabs(shown - ATo) <= 4 * unit ? shown : ATo;
}

void InitializeSpinEdit() {
  GetRegisteredEditProperties()->Register(&TkxSpinEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositorySpinItem));
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxSpinEditUnit{"kxSpinEdit", InitializeSpinEdit, nullptr};

// ---------------------------------------------------------------------------
// TkxSpinEditButtons

void TkxSpinEditButtons::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxSpinEditButtons*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Brackets the two setters, each of which may report a change to the owner.
  if (owner_) owner_->BeginUpdate();
  SetPosition(src->position_);
  SetShowFastButtons(src->showFastButtons_);
  if (owner_) owner_->EndUpdate();
}

TPersistent* TkxSpinEditButtons::GetOwner() { return owner_; }

void TkxSpinEditButtons::SetPosition(TkxSpinEditButtonsPosition Value) {
  if (position_ == Value) return;
  position_ = Value;
  Changed();
}

void TkxSpinEditButtons::SetShowFastButtons(bool Value) {
  if (showFastButtons_ == Value) return;
  showFastButtons_ = Value;
  Changed();
}

void TkxSpinEditButtons::Changed() {
  if (owner_) owner_->Changed();
}

const TPropTable& TkxSpinEditButtons::PublishedProperties() {
  using B = TkxSpinEditButtons;
  static constexpr TPropInfo props[] = {
      Published<&B::Position, &B::SetPosition>("Position").Default(sbpVert),
      Published<&B::ShowFastButtons, &B::SetShowFastButtons>("ShowFastButtons").Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxSpinEditPropertiesValues

void TkxSpinEditPropertiesValues::Assign(TPersistent* Source) {
  // ValueType is a flag here: it tells that a value type was set, not which one. The type itself
  // is in valueType_ of the properties.
  if (auto* src = dynamic_cast<TkxSpinEditPropertiesValues*>(Source)) ValueType = src->ValueType;
  TkxTextEditPropertiesValues::Assign(Source);
}

void TkxSpinEditPropertiesValues::RestoreDefaults() {
  TkxTextEditPropertiesValues::RestoreDefaults();
  ValueType = false;
}

// ---------------------------------------------------------------------------
// TkxCustomSpinEditProperties

TkxCustomSpinEditProperties::TkxCustomSpinEditProperties(TPersistent* AOwner)
    : TkxCustomMaskEditProperties(AOwner) {}

TkxCustomSpinEditProperties::~TkxCustomSpinEditProperties() = default;

// The first two buttons stand for the plain steps. spinButtons_ is created after them because
// Changed looks at it to adjust the button count, and skips that work while it is null.
void TkxCustomSpinEditProperties::AfterConstruction() {
  TkxCustomMaskEditProperties::AfterConstruction();
  BeginUpdate();
  Buttons()->Add();
  Buttons()->Add();
  spinButtons_.reset(Create<TkxSpinEditButtons>(this));
  canEdit_ = true;
  increment_ = 1.0;
  largeIncrement_ = 10.0;
  EndUpdate(false);
}

TkxCustomEditClass TkxCustomSpinEditProperties::ClassGetContainerClass() {
  return &TkxSpinEdit::StaticClass();
}

void TkxCustomSpinEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomSpinEditProperties*>(Source);
  if (!src) {
    TkxCustomMaskEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  SetDefaultValuesProvider(src->GetDefaultValuesProvider());
  // Cleared first, so that when the source has no value type of its own ValueType() here falls
  // back to the provider. SetValueType would set the flag, hence the test on the source.
  AssignedValues()->ValueType = false;
  if (src->IsValueTypeStored()) SetValueType(src->valueType_);
  TkxCustomMaskEditProperties::Assign(Source);
  SetCanEdit(src->canEdit_);
  SetIncrement(src->increment_);
  SetLargeIncrement(src->largeIncrement_);
  spinButtons_->Assign(src->spinButtons_.get());
  SetUseCtrlIncrement(src->useCtrlIncrement_);
  EndUpdate();
}

void TkxCustomSpinEditProperties::Changed() {
  // Adding or removing a button reports a change of its own; the counts
  // below make that second pass do nothing.
  if (spinButtons_) {
    TkxEditButtons* buttons = Buttons();
    if (spinButtons_->ShowFastButtons() && buttons->Count() == 2) {
      BeginUpdate();
      buttons->Add();
      buttons->Add();
      EndUpdate(false);
    } else if (!spinButtons_->ShowFastButtons() && buttons->Count() == 4) {
      BeginUpdate();
      // The higher index goes first: deleting 2 first would move the other fast button down and
      // leave nothing at 3.
      buttons->Delete(3);
      buttons->Delete(2);
      EndUpdate(false);
    }
  }
  TkxCustomMaskEditProperties::Changed();
}

// An empty value is shown as zero moved into the range: with a range of 5 to 10 the text is that
// of 5.
void TkxCustomSpinEditProperties::GetEmptyDisplayValue(Variant& AValue) {
  Variant zero;
  ClampToRange(Variant(0.0), zero);
  PrepareDisplayValue(ToValueType(zero.AsDouble()), AValue, true);
}

double TkxCustomSpinEditProperties::ClampValue(double AValue) {
  if (!HasRange()) return AValue;
  // std::clamp needs MinValue() not above MaxValue() whenever HasRange() holds.
  return std::clamp(AValue, MinValue(), MaxValue());
}

Variant TkxCustomSpinEditProperties::ToValueType(double AValue) {
  if (ValueType() == vtFloat) return Variant(AValue);
  // Saturated: a number beyond the integer type never wraps to the other
  // end of it.
  if (std::isnan(AValue)) return Variant(0);
  // Clamped before the cast, since casting a double outside the int range is undefined: 3E9
  // becomes 2147483647, and 2.5 becomes 2.
  const double rounded = std::clamp(RoundEven(AValue), -2147483648.0, 2147483647.0);
  return Variant(static_cast<int>(rounded));
}

void TkxCustomSpinEditProperties::GetValueTypeBounds(double& ALow, double& AHigh) {
  if (ValueType() == vtInt) {
    ALow = kIntTextLow;
    AHigh = kIntTextHigh;
  } else {
    ALow = -kFloatTextLimit;
    AHigh = kFloatTextLimit;
  }
}

// Reads a typed text. Empty text gives Null, or zero moved into the range when the provider
// demands a value. For a text that is no number or is out of bounds, the message goes to
// AErrorText, then ARaise decides between an exception and a return of ALastValue. The user's
// MinValue and MaxValue are not tested here.
Variant TkxCustomSpinEditProperties::TextToValue(const AnsiString& AText, bool ARaise,
                                                 double ALastValue, AnsiString* AErrorText) {
  if (AErrorText) AErrorText->clear();
  if (AText.empty()) {
    IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
    if (provider && provider->DefaultRequired()) return ToValueType(ClampValue(0.0));
    return Null();
  }
  long double number = 0;
  AnsiString error;
  if (!TextToFloat(AText, number)) {
    error = LoadResourceStringText(&SkxSpinEditInvalidNumericValue);
  } else {
    // Compared as long double, before the number is narrowed. The integer limits are exclusive,
    // and a fraction is allowed: 12.6 passes and is rounded to 13 below.
    const bool inBounds = ValueType() == vtInt ? number > -2147483648.0L && number < 2147483647.0L
                                               : number > -1.7E308L && number < 1.7E308L;
    if (!inBounds) error = LoadResourceStringText(&SkxEditValueOutOfBounds);
  }
  if (error.empty()) return ToValueType(static_cast<double>(number));
  if (AErrorText) *AErrorText = error;
  if (ARaise) throw Exception(error);
  return ToValueType(ALastValue);
}

// On success AEditValue is replaced by the number in the value type, so callers pass a variable
// they can let go of; on failure it is unchanged. Null and empty text count as 0. MinValue and
// MaxValue play no part.
bool TkxCustomSpinEditProperties::IsEditValueValid(Variant& AEditValue, bool) {
  double number = 0.0;
  if (VarIsString(AEditValue)) {
    const AnsiString text = VarToStr(AEditValue);
    if (!text.empty() && !TextToFloat(text, number)) return false;
  } else if (AEditValue.IsNull()) {
    number = 0.0;
  } else if (VarIsNumber(AEditValue) || VarIsDate(AEditValue)) {
    try {
      number = AEditValue.AsDouble();
    } catch (const Exception&) {
      return false;
    }
  } else {
    return false;
  }
  // Infinity and NaN are refused for both value types.
  if (!std::isfinite(number)) return false;
  // A number that rounds beyond the integer type is refused rather than
  // wrapped.
  if (ValueType() == vtInt) {
    const double rounded = RoundEven(number);
    // Tested after rounding, since the rounded number is what gets stored: 2147483647.4 passes as
    // 2147483647, while 2147483647.5 rounds to 2147483648 and fails. These are the full integer
    // limits, one wider at each end than for typed text.
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return false;
  }
  AEditValue = ToValueType(number);
  return true;
}

bool TkxCustomSpinEditProperties::ValidateLookupText(AnsiString& AText, bool AEditFocused) {
  if (!TkxCustomMaskEditProperties::ValidateLookupText(AText, AEditFocused)) return false;
  if (AText.empty()) return true;
  long double number = 0;
  if (!TextToFloat(AText, number)) return false;
  const double value = static_cast<double>(number);
  // A number outside the range is not refused here; its text is put into the exact form and the
  // range error is left to ValidateDisplayValue.
  if (HasRange() && (value < MinValue() || value > MaxValue())) AText = ExactFloatText(value);
  return true;
}

void TkxCustomSpinEditProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                      Variant& ADisplayValue, bool AEditFocused) {
  AnsiString format;
  // The order of the tests matters: FocusedNumberFormat fills format, which the last test then
  // reads. With no format of its own, a focused editor shows the digits needed to read the number
  // back; masked and null values go the base way.
  if (AEditFocused && !IsMasked() && !VarIsSoftNull(AEditValue) && FocusedNumberFormat(format) &&
      format.empty()) {
    ADisplayValue = Variant(ExactFloatText(NumericValue(AEditValue)));
    return;
  }
  TkxCustomMaskEditProperties::PrepareDisplayValue(AEditValue, ADisplayValue, AEditFocused);
}

void TkxCustomSpinEditProperties::ValidateDisplayValue(Variant& ADisplayValue,
                                                       AnsiString& AErrorText, bool& AError,
                                                       TkxCustomEdit* AEdit) {
  auto* spin = dynamic_cast<TkxCustomSpinEdit*>(AEdit);
  Variant value;
  // The text is parsed when the user typed it, or when no spin editor is at hand. Otherwise
  // lastValue_ counts, because a display format may have cut digits from the text: 1.2345 shown as
  // 1.23 must not become 1.23.
  if (!spin || spin->Typed()) {
    AnsiString error;
    value = TextToValue(VarToStr(ADisplayValue), false, spin ? spin->LastValue() : 0.0, &error);
    if (!error.empty()) {
      AError = true;
      AErrorText = error;
    }
  } else {
    value = ToValueType(spin->LastValue());
  }
  if (!AError) {
    // An emptied editor is validated as zero moved into the range, so it does not fail a range
    // such as 5 to 10.
    if (value.IsNull()) value = ToValueType(ClampValue(0.0));
    const double number = value.AsDouble();
    // Written before the range test, so an out-of-range number also leaves here in its exact text,
    // along with the error.
    ADisplayValue = Variant(ExactFloatText(number));
    if (HasRange() && (number < MinValue() || number > MaxValue())) {
      AError = true;
      AErrorText = LoadResourceStringText(&SkxEditValueOutOfBounds);
    }
  }
  // The validation event of the editor properties; the mask check does not
  // apply to numbers.
  TkxCustomEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

void TkxCustomSpinEditProperties::SetCanEdit(bool Value) {
  if (canEdit_ == Value) return;
  canEdit_ = Value;
  Changed();
}

void TkxCustomSpinEditProperties::SetIncrement(double Value) {
  if (increment_ == Value) return;
  increment_ = Value;
  Changed();
}

void TkxCustomSpinEditProperties::SetLargeIncrement(double Value) {
  if (largeIncrement_ == Value) return;
  largeIncrement_ = Value;
  Changed();
}

void TkxCustomSpinEditProperties::SetUseCtrlIncrement(bool Value) {
  if (useCtrlIncrement_ == Value) return;
  useCtrlIncrement_ = Value;
  Changed();
}

// Decides anew on each call: a type set by SetValueType, then the type of the bound field, then
// float. Without a set type the answer can therefore change with the provider, and no Changed call
// tells of it here.
TkxSpinEditValueType TkxCustomSpinEditProperties::ValueType() {
  if (AssignedValues()->ValueType) return valueType_;
  // Only a binding to data offers a field to ask.
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  if (provider && provider->IsDataStorage())
    return provider->DefaultIsFloatValue() ? vtFloat : vtInt;
  return vtFloat;
}

void TkxCustomSpinEditProperties::SetValueType(TkxSpinEditValueType Value) {
  // The flag is part of the test: setting the type that valueType_ happens to hold must still
  // record that it was set.
  if (AssignedValues()->ValueType && valueType_ == Value) return;
  AssignedValues()->ValueType = true;
  valueType_ = Value;
  Changed();
}

// ---------------------------------------------------------------------------
// TkxSpinEditProperties

const TPropTable& TkxSpinEditProperties::PublishedProperties() {
  using P = TkxSpinEditProperties;
  // The Default entries have to agree with what a new object really holds, such as canEdit_ set to
  // true in AfterConstruction, because a property at its default is not stored.
  static constexpr TPropInfo props[] = {
      Published<&P::CanEdit, &P::SetCanEdit>("CanEdit").Default(true),
      Published<&P::Increment, &P::SetIncrement>("Increment").StoredIf<&P::IsIncrementStored>(),
      Published<&P::LargeIncrement, &P::SetLargeIncrement>("LargeIncrement")
          .StoredIf<&P::IsLargeIncrementStored>(),
      Published<&P::SpinButtons, &P::SetSpinButtons>("SpinButtons"),
      Published<&P::UseCtrlIncrement, &P::SetUseCtrlIncrement>("UseCtrlIncrement").Default(false),
      Published<&P::ValueType, &P::SetValueType>("ValueType").StoredIf<&P::IsValueTypeStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxSpinEditViewData

void TkxSpinEditViewData::LoadStyleData() {
  TkxCustomTextEditViewData::LoadStyleData();
  // The settings are copied so that the layout can work from the view data alone; properties of
  // another class leave the fields as they are.
  if (auto* props = dynamic_cast<TkxCustomSpinEditProperties*>(Properties)) {
    ButtonsPosition = props->SpinButtons()->Position();
    ShowFastButtons = props->SpinButtons()->ShowFastButtons();
  }
}

// While a spin key holds a button down, a mouse press is refused.
bool TkxSpinEditViewData::CanPressButton(TkxCustomEditViewInfo*, int) { return PressedState == 0; }

// PressedState is the button kind plus one, with 0 for none, so that kind 0 can be told from no
// key. It is matched against the button's ButtonIndex, not its slot.
bool TkxSpinEditViewData::IsButtonPressed(TkxCustomEditViewInfo* AViewInfo, int AButtonIndex) {
  if (PressedState == 0 || AButtonIndex < 0 || AButtonIndex >= AViewInfo->ButtonCount())
    return false;
  return AViewInfo->ButtonsInfo[AButtonIndex]->ButtonIndex + 1 == PressedState;
}

// Left empty because CalculateButtonsViewInfo sets the native states in one go, after the bounds
// are final.
void TkxSpinEditViewData::CalculateButtonNativeState(TkxEditButtonViewInfo*) {}

bool TkxSpinEditViewData::IsSpinNative() { return NativeStyle && GetThemeHandle(totSpin); }

int TkxSpinEditViewData::GetContentHeight(TkxCanvas* ACanvas) {
  // An editor made in place takes its font from its host, which may give it
  // a parent first: till then it measures in the default font.
  if (Style && Style->Font()) {
    ACanvas->SetFont(Style->Font());
  } else if (Style) {
    TOwnedPtr<TFont> standard(Create<TFont>());
    ACanvas->SetFont(standard.get());
  }
  // The sample has a tall letter and one that reaches below the baseline, so the height covers
  // both.
  return ACanvas->TextHeight("Zg") + GetTextEditContentMargins(this).cy;
}

void TkxSpinEditViewData::GetButtonMetrics(TkxCanvas* ACanvas, TkxEditButtonViewInfo* AButton,
                                           int& AWidth, int& AArrowSize) {
  const int content = GetContentHeight(ACanvas);
  const TSize arrow =
      CalculateArrowSize(TSize(GetButtonWidth(ACanvas, AButton) + 2, content / 2 + 2), adUp);
  AArrowSize = std::max(1, static_cast<int>(arrow.cy));
  // Themed buttons are half the content height wide, rounded up: 17 gives 9. Others follow the
  // arrow: size 3 gives 4 * 3 - 3 = 9. The arrow size is at least 1, which keeps this width
  // positive.
  AWidth = IsSpinNative() ? (content + 1) / 2 : 4 * AArrowSize - 3;
}

void TkxSpinEditViewData::CalculateButtonsViewInfo(TkxCanvas* ACanvas, const TRect& ABounds,
                                                   const TPoint& P, int Button, TShiftState Shift,
                                                   TkxCustomEditViewInfo* AViewInfo,
                                                   bool AIsMouseEvent) {
  // Emptied before the base call, which asks for the bounds button by button: the first request
  // then finds no places and runs the layout for the new area.
  places_.clear();
  auto* vi = static_cast<TkxSpinEditViewInfo*>(AViewInfo);
  vi->ButtonsPosition = ButtonsPosition;
  vi->DelimiterRect = TRect();
  TkxCustomTextEditViewData::CalculateButtonsViewInfo(ACanvas, ABounds, P, Button, Shift, AViewInfo,
                                                      AIsMouseEvent);
  // Hot-flat buttons next to the text reach one pixel into it; both halves
  // of the stacked column border the text, so both reach in.
  if (ButtonsPosition == sbpVert) {
    TkxEditButtonViewInfo *up = nullptr, *down = nullptr;
    for (TkxEditButtonViewInfo* b : vi->ButtonsInfo) {
      if (b->ButtonIndex == kxSpinButtonUp) up = b;
      if (b->ButtonIndex == kxSpinButtonDown) down = b;
    }
    if (up && down && !up->Bounds.IsEmpty() && !down->Bounds.IsEmpty()) {
      // The common left edge is the smaller of the two, so the half that was not widened follows
      // the one that was. It needs both halves, with room for each.
      const int left = std::min(up->Bounds.Left, down->Bounds.Left);
      const int visibleLeft = std::min(up->VisibleBounds.Left, down->VisibleBounds.Left);
      up->Bounds.Left = down->Bounds.Left = left;
      up->VisibleBounds.Left = down->VisibleBounds.Left = visibleLeft;
    }
  }
  // Comes last because the bounds may still have moved just above.
  CalculateSpinButtonsNativeState(this, vi);
}

// Places the buttons of the area in one go, in places_ by slot, and leaves the space for the text
// in remaining_. The fast-up button takes the right edge first, then the position decides the
// rest; right moves inwards as space is used up.
void TkxSpinEditViewData::LayoutButtons(TkxCanvas* ACanvas, TkxSpinEditViewInfo* AViewInfo,
                                        const TRect& AArea) {
  const int count = AViewInfo->ButtonCount();
  places_.assign(count, TRect());
  remaining_ = AArea;
  if (count == 0) return;
  int width = 0, arrowSize = 3;
  GetButtonMetrics(ACanvas, AViewInfo->ButtonsInfo[0], width, arrowSize);
  AViewInfo->ArrowSize = arrowSize;
  // One and a half button widths, rounded up: 9 gives 14.
  const int fastWidth = (3 * width + 1) / 2;
  const bool native = IsSpinNative();
  const TkxEditButtonStyle style = AViewInfo->ButtonsInfo[0]->Style;
  // Flat-like buttons share one border with their neighbour.
  const int overlap = !native && (style == btsFlat || style == btsUltraFlat) ? 1 : 0;
  const int top = AArea.Top, bottom = AArea.Bottom;
  // By kind: the slot of each button present.
  auto slot = [&](int AKind) {
    // Buttons are found by kind and not by slot. A kind that is absent gives -1, which the placing
    // code below skips.
    for (int k = 0; k < count; ++k)
      if (AViewInfo->ButtonsInfo[k]->ButtonIndex == AKind) return k;
    return -1;
  };
  const int down = slot(kxSpinButtonDown), up = slot(kxSpinButtonUp),
            fastDown = slot(kxSpinButtonFastDown), fastUp = slot(kxSpinButtonFastUp);
  int right = AArea.Right;
  auto takeRight = [&](int ASlot, int AWidth) {
    if (ASlot < 0) return;
    // With right at 100, a width of 9 and an overlap of 1 the button covers 91 to 100 and the next
    // one ends at 92, sharing a pixel column.
    places_[ASlot] = TRect(right - AWidth, top, right, bottom);
    right -= AWidth - overlap;
  };
  takeRight(fastUp, fastWidth);
  switch (ButtonsPosition) {
    case sbpVert: {
      const int height = bottom - top;
      const int left = right - width;
      if (native) {
        // A one-pixel separator between the two halves.
        const int upper = top + height / 2;
        if (up >= 0) places_[up] = TRect(left, top, right, upper);
        if (down >= 0) places_[down] = TRect(left, upper + 1, right, bottom);
        // For a height of 21 the halves get 10 pixels each and this line the one between them.
        AViewInfo->DelimiterRect = TRect(left, upper, right, upper + 1);
      } else {
        // The spare pixel of an odd height goes to the upper button.
        const int upper = top + (height + overlap + 1) / 2;
        if (up >= 0) places_[up] = TRect(left, top, right, upper);
        // With a height of 21 and no overlap the upper button gets 11 rows and the lower 10; with
        // an overlap of 1 both get 11 and share one row.
        if (down >= 0) places_[down] = TRect(left, upper - overlap, right, bottom);
      }
      // The fast-down button joins the column's left border in the flat styles, hence the overlap.
      right = left + overlap;
      takeRight(fastDown, fastWidth);
      break;
    }
    case sbpHorzRight: {
      takeRight(up, width);
      if (native && up >= 0) {
        // The separator takes a pixel column of its own to the left of the up button, so right
        // moves past it before the down button is placed.
        AViewInfo->DelimiterRect = TRect(right - 1, top, right, bottom);
        --right;
      }
      takeRight(down, width);
      takeRight(fastDown, fastWidth);
      break;
    }
    case sbpHorzLeftRight: {
      takeRight(up, width);
      int left = AArea.Left;
      // The mirror of takeRight: the down buttons are stacked inwards from the left edge, and the
      // text stays between the two groups.
      auto takeLeft = [&](int ASlot, int AWidth) {
        if (ASlot < 0) return;
        places_[ASlot] = TRect(left, top, left + AWidth, bottom);
        left += AWidth - overlap;
      };
      takeLeft(fastDown, fastWidth);
      takeLeft(down, width);
      // The shared pixel is given back to the last button, as no neighbour follows, but not when
      // nothing was placed on the left. The minimum keeps the text from starting beyond the
      // buttons on the right.
      remaining_.Left = std::min(left + (left > AArea.Left ? overlap : 0), static_cast<int>(right));
      break;
    }
  }
  // The same correction for the right side. In a narrow editor the text area shrinks to zero width
  // instead of turning inside out.
  remaining_.Right =
      std::max(static_cast<int>(remaining_.Left), right + (right < AArea.Right ? overlap : 0));
  // The theme parts: vertical halves in the column, horizontal parts
  // elsewhere and always for the fast buttons.
  const bool vertical = ButtonsPosition == sbpVert;
  for (int k = 0; k < count; ++k) {
    TkxEditButtonViewInfo* b = AViewInfo->ButtonsInfo[k];
    switch (b->ButtonIndex) {
      case kxSpinButtonDown:
        b->NativePart = vertical ? kSpinPartDown : kSpinPartDownHorz;
        break;
      case kxSpinButtonUp:
        b->NativePart = vertical ? kSpinPartUp : kSpinPartUpHorz;
        break;
      case kxSpinButtonFastDown:
        b->NativePart = kSpinPartDownHorz;
        break;
      default:
        b->NativePart = kSpinPartUpHorz;
        break;
    }
  }
  if (!native) AViewInfo->DelimiterRect = TRect();
}

void TkxSpinEditViewData::CalculateButtonBounds(TkxCanvas* ACanvas,
                                                TkxCustomEditViewInfo* AViewInfo, TRect& ARect,
                                                int AButtonIndex) {
  auto* vi = static_cast<TkxSpinEditViewInfo*>(AViewInfo);
  TkxEditButtonViewInfo* b = vi->ButtonsInfo[AButtonIndex];
  // The base visits the slots from the last to the first: the first visit
  // sees the whole button area.
  if (places_.size() != static_cast<size_t>(vi->ButtonCount())) {
    // No area means empty places for the buttons; they are still given a size here, so the layout
    // is not tried again for the other slots.
    if (ARect.IsEmpty()) {
      places_.assign(vi->ButtonCount(), TRect());
      remaining_ = ARect;
    } else {
      LayoutButtons(ACanvas, vi, ARect);
    }
  }
  const TRect place = places_[AButtonIndex];
  b->Bounds = place;
  b->VisibleBounds = place;
  if (!place.IsEmpty()) {
    // A left-hand button ends where the text area starts, give or take a pixel. This separates the
    // two groups of sbpHorzLeftRight.
    b->LeftAlignment = place.Left <= remaining_.Left && place.Right <= remaining_.Left + 1 &&
                       place.Right < ARect.Right;
    b->Width = place.Width();
    if (b->LeftAlignment) {
      if (LeftSideFirstButton < 0 || AButtonIndex < LeftSideFirstButton)
        LeftSideFirstButton = AButtonIndex;
      LeftSideLastButton = std::max(LeftSideLastButton, AButtonIndex);
    } else {
      // Slots arrive from the last to the first, so on this side First ends up as the highest slot
      // and Last as the lowest, while the left pair is kept in rising order.
      if (RightSideFirstButton < 0) RightSideFirstButton = AButtonIndex;
      RightSideLastButton = AButtonIndex;
    }
  }
  // Each visit returns the same rectangle, that of the text, since the layout has already taken
  // out the space of the buttons.
  ARect = remaining_;
}

// ---------------------------------------------------------------------------
// TkxCustomSpinEdit

TkxCustomSpinEdit::TkxCustomSpinEdit(TComponent* AOwner, bool AIsInplace)
    : TkxCustomMaskEdit(AOwner, AIsInplace) {}

TkxCustomSpinEdit::~TkxCustomSpinEdit() {
  if (timer_) {
    // The handler is detached before the timer is freed, so no tick can reach an editor that is
    // being destroyed.
    timer_->SetOnTimer(TNotifyEvent());
    timer_->Free();
    timer_ = nullptr;
  }
}

void TkxCustomSpinEdit::AfterConstruction() {
  TkxCustomMaskEdit::AfterConstruction();
  StoreEditValueQuietly(Variant(0));
  // lastValue_ has to agree with the stored edit value, as GetValue and the steps read it while
  // the text is untyped.
  lastValue_ = 0.0;
}

double TkxCustomSpinEdit::GetIncrementValue(int AButtonKind) {
  TkxCustomSpinEditProperties* props = ActiveProperties();
  double result = AButtonKind == kxSpinButtonFastDown || AButtonKind == kxSpinButtonFastUp
                      ? props->LargeIncrement()
                      : props->Increment();
  // The increment is rounded like a value, ties to even: for an integer editor 1.5 steps by 2 and
  // 0.5 by 0.
  if (props->ValueType() == vtInt) result = RoundEven(result);
  if (AButtonKind == kxSpinButtonDown || AButtonKind == kxSpinButtonFastDown) result = -result;
  return result;
}

// With the focus the number comes from the text if it was typed, else from lastValue_, whose
// digits a format may hide. Typed text that cannot be read raises an exception, because
// PrepareEditValue asks for one; empty text gives 0. Without the focus the stored value counts, a
// string is returned as it is, and other kinds give zero moved into the range.
Variant TkxCustomSpinEdit::GetValue() {
  TkxCustomSpinEditProperties* props = ActiveProperties();
  Variant result;
  if (Focused()) {
    if (typed_) {
      PrepareEditValue(Variant(GetDisplayText()), result, true);
    } else {
      result = Variant(lastValue_);
    }
    if (!VarIsNumber(result)) result = Variant(0);
  } else {
    const Variant value = EditValue();
    if (VarIsNumber(value) || VarIsString(value))
      result = value;
    else
      result = Variant(props->ClampValue(0.0));
  }
  if (VarIsNumber(result)) result = props->ToValueType(result.AsDouble());
  return result;
}

AnsiString TkxCustomSpinEdit::GetDisplayTextForValue(const Variant& AValue) {
  Variant display;
  ActiveProperties()->PrepareDisplayValue(AValue, display, Focused());
  return VarToStr(display);
}

void TkxCustomSpinEdit::SetValue(const Variant& AValue) {
  if (!VarIsNumber(AValue)) return;
  // A copy, because IsEditValueValid writes the converted number back into it.
  Variant value = AValue;
  if (!ActiveProperties()->IsEditValueValid(value, IsEditFocused())) return;
  ChangeEditValue(value);
}

void TkxCustomSpinEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
  AEditValue = ActiveProperties()->TextToValue(VarToStr(ADisplayValue), true, lastValue_);
}

// Works out the number a step leads to without changing the editor; false means there is no step.
// The current number comes from the typed text or GetValue, the limits from the value type
// narrowed by the user's range.
bool TkxCustomSpinEdit::ComputeStep(int AButtonKind, double& ANewValue) {
  TkxCustomSpinEditProperties* props = ActiveProperties();
  // Typed text beyond the value type's bounds still steps: towards them,
  // onto the bound.
  long double typed = 0;
  const bool typedNumber =
      Focused() && typed_ && TextToFloat(VarToStr(Variant(GetDisplayText())), typed);
  // GetValue is not called for typed numbers: it would raise an exception for one beyond the
  // type's bounds, which is to step back instead.
  const Variant current = typedNumber ? Variant(0.0) : GetValue();
  double value = 0.0;
  if (typedNumber) {
    // Keeps the narrowing to double finite for a text such as 1E400.
    value = static_cast<double>(std::clamp<long double>(typed, -DBL_MAX, DBL_MAX));
  } else if (VarIsNumber(current)) {
    value = current.AsDouble();
  } else if (VarIsString(current)) {
    long double number = 0;
    if (TextToFloat(VarToStr(current), number)) value = static_cast<double>(number);
  }
  const double increment = GetIncrementValue(AButtonKind);
  if (!std::isfinite(increment) || !std::isfinite(value)) return false;
  // The value type's bounds are an outer range: inside it MinValue and
  // MaxValue narrow it further when a range is in force.
  double minValue = 0.0, maxValue = 0.0;
  props->GetValueTypeBounds(minValue, maxValue);
  const double typeMin = minValue, typeMax = maxValue;
  if (props->HasRange()) {
    minValue = std::max(minValue, props->MinValue());
    maxValue = std::min(maxValue, props->MaxValue());
    // The user's range may lie wholly outside the value type, and then there is nothing to step
    // to.
    if (minValue > maxValue) return false;
  }
  // A number outside the limits goes to the nearer limit, but only by a step in that direction:
  // with a range of 0 to 100, 150 goes down to 100 and a step up is refused.
  if (value < minValue) {
    ANewValue = minValue;
    return IsUpKind(AButtonKind);
  }
  if (value > maxValue) {
    ANewValue = maxValue;
    return !IsUpKind(AButtonKind);
  }
  // Summed in extended precision: no step can overflow on the way.
  const long double next = static_cast<long double>(value) + increment;
  if (next >= minValue && next <= maxValue) {
    ANewValue = static_cast<double>(next);
    if (props->ValueType() == vtFloat) {
      const double shown = ShownStep(value, ANewValue);
      // The tidied sum may lie a few units off the real one, so it is taken only if it still keeps
      // to the limits.
      if (shown >= minValue && shown <= maxValue) ANewValue = shown;
    }
    return true;
  }
  const double bound = next < minValue ? minValue : maxValue;
  // A float step beyond the largest number is refused: the bound itself is
  // no number a text could hold.
  const bool typeBound = bound == (next < minValue ? typeMin : typeMax);
  // With a range of 0 to 10, 9.5 plus 1 overshoots: a clamped spin lands on 10, another refuses
  // the step. An integer step may land on the type's own bound.
  if (!props->IsSpinClamped() || (typeBound && props->ValueType() == vtFloat)) return false;
  ANewValue = bound;
  return true;
}

// Carries out one step: computes the number, asks to edit, writes the text or the value, marks the
// editor modified and posts if asked to. False is returned for a refused step, a destroyed editor
// or a text that did not change.
bool TkxCustomSpinEdit::IncrementValue(int AButtonKind) {
  TLiveToken alive(this);
  // Change events are held until the step is finished, on whichever way it returns; alive is
  // declared first so that it outlives the guard that tests it.
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  double newValue = 0.0;
  if (!ComputeStep(AButtonKind, newValue) || !DoEditing()) return false;
  IkxInnerTextEdit* inner = InnerTextEdit();
  TkxCustomSpinEditProperties* props = ActiveProperties();
  const Variant value = props->ToValueType(newValue);
  // The old text and the selection are read before the write replaces them.
  const AnsiString oldText = inner ? VarToStr(inner->GetEditValue()) : VarToStr(EditValue());
  const AnsiString text = GetDisplayTextForValue(value);
  const int selStart = inner ? inner->GetSelStart() : 0;
  const int selLength = inner ? inner->GetSelLength() : 0;
  // Set before the text is written, so that a handler run by the write already gets the new number
  // from GetValue.
  lastValue_ = value.AsDouble();
  if (inner) {
    const bool wasUserAction = IsUserAction();
    SetUserAction(true);
    {
      // Tells InnerControlChanged that the change is the editor's own, so that typed_ does not
      // turn true. The inner scope drops the flag right after the write, also on an exception.
      writingText_ = true;
      TkxEditScopeExit own([this, &alive] {
        if (alive) writingText_ = false;
      });
      inner->SetEditValue(Variant(text));
    }
    if (!alive) return false;
    SetUserAction(wasUserAction);
  } else {
    ChangeEditValue(value);
    if (!alive) return false;
  }
  if (text == oldText) return false;
  SetModifiedAfterEnter(true);
  if (inner) {
    if (props->PreservesSelectionOnSpin()) {
      inner->SetSelStart(selStart);
      inner->SetSelLength(selLength);
    } else {
      // Otherwise the caret goes behind the last character.
      inner->SetSelStart(static_cast<int>(text.size()));
    }
  }
  if (props->ImmediatePost() && CanPostEditValue() && ValidateEdit(true)) {
    PostEditValue();
    // Posting can free the editor, hence the test before the display is brought into line.
    if (alive) SynchronizeDisplayValue();
  }
  return true;
}

bool TkxCustomSpinEdit::IsSpinKey(WORD Key, TShiftState Shift, int& AKind) {
  switch (Key) {
    case VK_DOWN:
      AKind = kxSpinButtonDown;
      break;
    case VK_UP:
      AKind = kxSpinButtonUp;
      break;
    case VK_NEXT:
      AKind = kxSpinButtonFastDown;
      break;
    case VK_PRIOR:
      AKind = kxSpinButtonFastUp;
      break;
    default:
      return false;
  }
  // With UseCtrlIncrement the spin keys work with Ctrl alone; without it they are left to the
  // ordinary key handling, for instance to move between records of a host.
  return !ActiveProperties()->UseCtrlIncrement() || Shift.Contains(ssCtrl);
}

void TkxCustomSpinEdit::ReleaseCaptureIfOwn() {
  if (HandleAllocated() && ::GetCapture() == Handle()) ::ReleaseCapture();
}

void TkxCustomSpinEdit::RedrawButtons() {
  if (!HandleAllocated()) return;
  TPoint P;
  ::GetCursorPos(P.Ptr());
  ::ScreenToClient(Handle(), P.Ptr());
  // Calls the base version, so that a repaint does not run the StopSpin check of the override.
  TkxCustomMaskEdit::RefreshContainerState(P, 0, TShiftState(), false);
  Invalidate();
}

void TkxCustomSpinEdit::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  typingKey_ = false;
  int kind = 0;
  if (IsSpinKey(Key, Shift, kind)) {
    if (!ModifiedAfterEnter() && !DoEditing()) return;
    TLiveToken alive(this);
    // Stored as kind plus one and set before the redraw: CreateViewData passes it on, and the
    // button is drawn pressed while the key is down.
    pressedState_ = static_cast<uint8_t>(kind + 1);
    RedrawButtons();
    ReleaseCaptureIfOwn();
    IncrementValue(kind);
    // The key is used up even when the step was refused.
    if (alive) Key = 0;
    return;
  }
  // Any key that is not a spin key ends a running spin.
  StopSpin();
  // Marks the next change of the inner text as typed, even if the editor writes it while handling
  // the key. Escape does not count as typing.
  if (Key != VK_ESCAPE) typingKey_ = true;
  if (!ActiveProperties()->CanEdit() && IsEditingKey(Key, Shift)) {
    DoAfterKeyDown(Key, Shift);
    // Without CanEdit an editing key is swallowed, but only after the handling that follows a key
    // press has seen it.
    Key = 0;
    return;
  }
  if (Key != 0) TkxCustomMaskEdit::DoEditKeyDown(Key, Shift);
}

void TkxCustomSpinEdit::DoEditKeyUp(WORD& Key, TShiftState Shift) {
  typingKey_ = false;
  // Copied because the base handler may change Key, and the test below needs the original.
  const WORD key = Key;
  TLiveToken alive(this);
  TkxCustomMaskEdit::DoEditKeyUp(Key, Shift);
  if (!alive) return;
  // Ctrl may be up already when the spin key comes up.
  if (pressedState_ != 0 && (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT))
    StopSpin();
}

void TkxCustomSpinEdit::DoEditKeyPress(char& Key) {
  // Comma and point both stand for the local decimal separator. This comes before the validity
  // test, which knows the local one alone.
  if (Key == ',' || Key == '.') Key = FormatSettings().DecimalSeparator;
  const auto c = static_cast<unsigned char>(Key);
  // Control characters other than backspace (8) are not judged here, so shortcuts get through to
  // the base.
  if ((c == 8 || c >= 32) && !IsValidChar(Key)) {
    Key = 0;
    UIService()->Beep(MB_OK);
    return;
  }
  TkxCustomMaskEdit::DoEditKeyPress(Key);
}

bool TkxCustomSpinEdit::IsValidChar(char Key) {
  TkxCustomSpinEditProperties* props = ActiveProperties();
  const auto c = static_cast<unsigned char>(Key);
  // Without CanEdit, backspace and printable characters are refused before the number characters
  // are looked at.
  if (!props->CanEdit() && (c == 8 || c >= 32)) return false;
  if ((Key >= '0' && Key <= '9') || Key == '+' || Key == '-' || Key == 'E' || Key == 'e')
    return true;
  // An integer editor does not take the separator here, though ValidChars may still allow it.
  if (props->ValueType() == vtFloat && Key == FormatSettings().DecimalSeparator) return true;
  return c < 32 || props->ValidChars().test(c);
}

// Settles typed_ before the base call, whose handlers may already ask for the value. The key mark
// holds for one change and is then dropped, if the editor is still there.
void TkxCustomSpinEdit::InnerControlChanged(TObject* Sender) {
  // Text the editor did not write itself (a key, a paste, the inner edit's
  // own menu) is what Value reads.
  typed_ = typingKey_ || !writingText_;
  TLiveToken alive(this);
  TkxCustomMaskEdit::InnerControlChanged(Sender);
  if (alive) typingKey_ = false;
}

void TkxCustomSpinEdit::CutToClipboard() {
  // CanEdit limits the user, not the program: a call from code goes through.
  if (!IsUserAction() || ActiveProperties()->CanEdit()) TkxCustomMaskEdit::CutToClipboard();
}

void TkxCustomSpinEdit::PasteFromClipboard() {
  if (!IsUserAction() || ActiveProperties()->CanEdit()) TkxCustomMaskEdit::PasteFromClipboard();
}

void TkxCustomSpinEdit::EnsureValueInRange() {
  TkxCustomSpinEditProperties* props = ActiveProperties();
  if (!props->HasRange()) return;
  const Variant current = GetValue();
  if (!VarIsNumber(current)) return;
  const double value = current.AsDouble();
  double target = value;
  if (value < props->MinValue())
    target = props->MinValue();
  else if (value > props->MaxValue())
    target = props->MaxValue();
  else
    return;
  const bool wasUserAction = IsUserAction();
  // The correction counts as the user's own if the user has modified the value since entering.
  SetUserAction(ModifiedAfterEnter());
  TLiveToken alive(this);
  SetValue(Variant(target));
  if (alive) SetUserAction(wasUserAction);
}

void TkxCustomSpinEdit::PropertiesChanged(TObject* Sender) {
  TLiveToken alive(this);
  TkxCustomMaskEdit::PropertiesChanged(Sender);
  // A value the user has not touched is left as it is, even outside a new range, and so is one in
  // the designer.
  if (alive && !IsDesigning() && ModifiedAfterEnter()) EnsureValueInRange();
}

// Brings lastValue_ into line with the stored value before the base writes the text, since
// handlers of that write may read it. A value that is no valid number leaves zero moved into the
// range.
void TkxCustomSpinEdit::SynchronizeDisplayValue() {
  TkxCustomSpinEditProperties* props = ActiveProperties();
  Variant value = EditValue();
  if (props->IsEditValueValid(value, IsEditFocused()) && VarIsNumber(value))
    lastValue_ = value.AsDouble();
  else
    lastValue_ = props->ClampValue(0.0);
  TLiveToken alive(this);
  // The former state is restored rather than cleared, because this can run inside another write of
  // the editor.
  const bool wasWriting = writingText_;
  writingText_ = true;
  TkxEditScopeExit own([this, &alive, wasWriting] {
    if (alive) writingText_ = wasWriting;
  });
  TkxCustomMaskEdit::SynchronizeDisplayValue();
}

void TkxCustomSpinEdit::SynchronizeEditValue() {
  TLiveToken alive(this);
  TkxCustomMaskEdit::SynchronizeEditValue();
  if (!alive) return;
  long double number = 0;
  const AnsiString text = VarToStr(Variant(GetDisplayText()));
  // Text that cannot be read as a number leaves lastValue_ as it was.
  if (TextToFloat(text, number)) lastValue_ = static_cast<double>(number);
}

TkxCustomEditViewData* TkxCustomSpinEdit::CreateViewData() {
  TkxCustomEditViewData* data = TkxCustomMaskEdit::CreateViewData();
  if (auto* spin = dynamic_cast<TkxSpinEditViewData*>(data)) spin->PressedState = pressedState_;
  return data;
}

bool TkxCustomSpinEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TkxControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // In a container the wheel is left to the host unless the property or Ctrl claims it for the
  // editor.
  if (IsInplace() && !ActiveProperties()->UseMouseWheel() && !Shift.Contains(ssCtrl)) return false;
  if (WheelDelta == 0) return false;
  TLiveToken alive(this);
  // A delta of 240 is two steps; one below 120, as fine-grained wheels send, still makes one. The
  // loop ends early if a handler frees the editor.
  const int notches = std::max(1, std::abs(WheelDelta) / WHEEL_DELTA);
  for (int i = 0; i < notches && alive; ++i)
    IncrementValue(WheelDelta > 0 ? kxSpinButtonUp : kxSpinButtonDown);
  return true;
}

// Steps at once, then starts a timer that goes on while the button is held. Nothing is started for
// a read-only editor, or while a spin key is down.
void TkxCustomSpinEdit::DoButtonDown(int AButtonIndex) {
  TkxCustomEditViewInfo* vi = EditViewInfo();
  if (pressedState_ != 0 || AButtonIndex < 0 || AButtonIndex >= vi->ButtonCount()) return;
  const int kind = vi->ButtonsInfo[AButtonIndex]->ButtonIndex;
  TLiveToken alive(this);
  IncrementValue(kind);
  if (!alive || ActiveProperties()->GetReadOnly()) return;
  if (timer_) {
    timer_->SetOnTimer(TNotifyEvent());
    timer_->Free();
  }
  timer_ = Create<TTimer>(nullptr);
  timer_->SetInterval(kxSpinRepeatDelay);
  timer_->SetOnTimer(TNotifyEvent(this, &TkxCustomSpinEdit::HandleTimer));
  timer_->SetEnabled(true);
}

void TkxCustomSpinEdit::HandleTimer(TObject*) {
  if (!timer_) return;
  // The first tick comes after the longer delay; from then on the timer runs at the repeat
  // interval.
  if (timer_->Interval() == kxSpinRepeatDelay) timer_->SetInterval(kxSpinRepeatInterval);
  TkxCustomEditViewInfo* vi = EditViewInfo();
  // Looked up on each tick: while the mouse is off the button there is no step, but the timer
  // keeps running. The step comes last, as it may free the editor.
  const int pressed = vi->PressedButton;
  if (pressed >= 0 && pressed < vi->ButtonCount())
    IncrementValue(vi->ButtonsInfo[pressed]->ButtonIndex);
}

void TkxCustomSpinEdit::StopSpin() {
  const bool wasPressed = pressedState_ != 0;
  pressedState_ = 0;
  if (timer_) {
    TTimer* timer = timer_;
    // The member is cleared before the timer is freed, so a nested call finds nothing left to
    // free.
    timer_ = nullptr;
    timer->SetOnTimer(TNotifyEvent());
    timer->Free();
  }
  ReleaseCaptureIfOwn();
  if (wasPressed) RedrawButtons();
}

bool TkxCustomSpinEdit::RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                                              bool AIsMouseEvent) {
  TLiveToken alive(this);
  const bool result = TkxCustomMaskEdit::RefreshContainerState(P, Button, Shift, AIsMouseEvent);
  if (!alive) return result;
  TkxCustomEditViewInfo* vi = EditViewInfo();
  // Ends a mouse spin that has neither a pressed button nor the capture any more. A spin by key is
  // excluded, as it has no pressed mouse button to go by.
  if (timer_ && pressedState_ == 0 && vi->PressedButton == -1 && CapturedButtonIndex() == -1)
    StopSpin();
  return result;
}

void TkxCustomSpinEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomMaskEdit::MouseUp(Button, Shift, X, Y);
  if (alive) StopSpin();
}

void TkxCustomSpinEdit::FocusChanged() {
  TLiveToken alive(this);
  TkxCustomMaskEdit::FocusChanged();
  if (alive) StopSpin();
}

void TkxCustomSpinEdit::DblClick() {
  // The second click on a button counts as another press, so a spin begun there goes on.
  if (!EditViewInfo()->IsPointInButton(CalcCursorPos())) StopSpin();
  TkxCustomMaskEdit::DblClick();
}

// ---------------------------------------------------------------------------
// TkxSpinEdit

const TPropTable& TkxSpinEdit::PublishedProperties() {
  using E = TkxSpinEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::Properties, &E::SetProperties>("Properties"),
      Published<&E::Value, &E::SetValueProp>("Value").StoredIf<&E::IsValueStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxSpinEditButtons)
KL_CLASS_IMPL(TkxSpinEditPropertiesValues)
KL_CLASS_IMPL(TkxSpinEditViewData)
KL_CLASS_IMPL(TkxCustomSpinEditProperties)
KL_CLASS_IMPL(TkxSpinEditProperties)
KL_CLASS_IMPL(TkxCustomSpinEdit)
KL_CLASS_IMPL(TkxSpinEdit)
