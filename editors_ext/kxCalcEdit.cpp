/*
 * Edits a floating-point number as text, with a calculator in the drop-down window working on that
 * same text. Keys pass a filter that tries each one on a copy of the text. PrepareEditValue turns
 * the text into a double or Null, and PrepareDisplayValue turns a value back into text with
 * Precision digits. Beep and precision settings live in the properties object and are copied to
 * the calculator when the editor is built and again in PropertiesChanged. The calculator exists
 * only from AfterConstruction on, so code that can run earlier tests calculator_ for null.
 */
#include "kxCalcEdit.h"

#include <cmath>

#include "FloatFormat.h"
#include "FormatSettings.h"
#include "UIService.h"
#include "kxEditConsts.h"
#include "kxEditDataBinding.h"
#include "kxEditGuard.h"
#include "kxEditPopupWindow.h"
#include "kxVariants.h"

namespace {

void InitializeCalcEdit() {
  GetRegisteredEditProperties()->Register(&TkxCalcEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryCalcItem));
}

// A string of blanks does not count as empty here, unlike in IsBlankText; only Null and a
// zero-length string do.
bool IsEmptyValue(const Variant& AValue) {
  return AValue.IsNull() || (VarIsString(AValue) && VarToStr(AValue).empty());
}

// Blanks and control characters at both ends removed.
bool IsBlankText(const AnsiString& AText) {
  // The cast keeps characters above 127 from being negative where char is signed, which would make
  // them pass for blanks.
  for (char c : AText)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxCalcEditUnit{"kxCalcEdit", InitializeCalcEdit, nullptr};

bool IsValidNumberText(const AnsiString& AText, long double& AValue) {
  long double number = 0;
  // 1.7e308 rather than the largest double: the bound users read in the filter.
  if (TextToFloat(AText, number)) {
    const long double magnitude = std::fabs(number);
    // Zero is tested apart because it lies below the lower bound. 1e-400 is nonzero as an extended
    // value but too small for a double, so it is refused; 1.75e308 would fit a double but is over
    // the bound and is refused too.
    if (magnitude == 0 || (magnitude >= 5e-324L && magnitude <= 1.7e308L)) {
      AValue = number;
      return true;
    }
  }
  AValue = 0;
  return false;
}

// ---------------------------------------------------------------------------
// TkxCalcEditPropertiesValues

void TkxCalcEditPropertiesValues::Assign(TPersistent* Source) {
  // A source of another type leaves the flag as it is and goes to the inherited Assign alone.
  if (auto* src = dynamic_cast<TkxCalcEditPropertiesValues*>(Source)) Precision = src->Precision;
  TkxTextEditPropertiesValues::Assign(Source);
}

// Clearing the flag is enough to undo an assigned precision: the properties' Precision() then
// ignores the stored number and asks the provider.
void TkxCalcEditPropertiesValues::RestoreDefaults() {
  TkxTextEditPropertiesValues::RestoreDefaults();
  Precision = false;
}

// ---------------------------------------------------------------------------
// TkxCustomCalcEditProperties

TkxCustomCalcEditProperties::TkxCustomCalcEditProperties(TPersistent* AOwner)
    : TkxCustomPopupEditProperties(AOwner) {
  SetPopupSizeable(false);
  SetImmediateDropDown(false);
}

TkxCustomEditClass TkxCustomCalcEditProperties::ClassGetContainerClass() {
  return &TkxCalcEdit::StaticClass();
}

void TkxCustomCalcEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomCalcEditProperties*>(Source);
  if (!src) {
    TkxCustomPopupEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  // Ends the change block on every way out, an exception included, so the update count stays
  // balanced.
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomPopupEditProperties::Assign(Source);
  SetBeepOnError(src->beepOnError_);
  // The flag is cleared first so that a source without an assigned precision leaves this object
  // without one too, whatever it had before. If the source has one, SetPrecision sets the flag
  // again.
  AssignedValues()->Precision = false;
  if (src->IsPrecisionStored()) SetPrecision(src->precision_);
  SetQuickClose(src->quickClose_);
}

void TkxCustomCalcEditProperties::ValidateDisplayValue(Variant& ADisplayValue,
                                                       AnsiString& AErrorText, bool& AError,
                                                       TkxCustomEdit* AEdit) {
  // Starts from no error, so a value left in AError by the caller cannot survive; the inherited
  // validation alone decides.
  AError = false;
  TkxCustomPopupEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

int TkxCustomCalcEditProperties::GetEditValueSource(bool AEditFocused) {
  if (AEditFocused) return 0;
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  return provider && provider->IsDisplayFormatDefined(true) ? 1 : 0;
}

// Strings are tested for conversion only, without the range that IsValidNumberText applies to
// typed text. Other variant types that are neither Null, number nor string are refused.
bool TkxCustomCalcEditProperties::IsEditValueValid(Variant& AEditValue, bool) {
  if (AEditValue.IsNull() || VarIsNumber(AEditValue)) return true;
  if (!VarIsString(AEditValue)) return false;
  const AnsiString text = VarToStr(AEditValue);
  long double number = 0;
  return text.empty() || TextToFloat(text, number);
}

void TkxCustomCalcEditProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                      Variant& ADisplayValue, bool) {
  if (IsEmptyValue(AEditValue)) {
    ADisplayValue = Variant(AnsiString());
    return;
  }
  long double number = 0;
  if (VarIsString(AEditValue)) {
    // Text that does not convert is shown unchanged, so the user sees what the value holds and not
    // an empty editor.
    if (!TextToFloat(VarToStr(AEditValue), number)) {
      ADisplayValue = Variant(VarToStr(AEditValue));
      return;
    }
  } else {
    number = AEditValue.AsDouble();
  }
  // Precision counts significant digits, not decimals: with 4, the value 1234.5678 shows as 1235.
  // Only the display is rounded; the edit value keeps its digits.
  ADisplayValue = Variant(FloatToStrF(number, ffGeneral, Precision(), 0));
}

void TkxCustomCalcEditProperties::SetBeepOnError(bool Value) {
  if (beepOnError_ == Value) return;
  beepOnError_ = Value;
  Changed();
}

int TkxCustomCalcEditProperties::Precision() const {
  int value = 15;
  if (AssignedValues()->Precision)
    value = precision_;
  else if (IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider())
    value = provider->DefaultPrecision();
  // The cap is applied on reading, so it covers the provider's default as well. An assigned 20
  // stays stored as 20 but reads as 15, the number of decimal digits a double reliably holds.
  return value > 15 ? 15 : value;
}

void TkxCustomCalcEditProperties::SetPrecision(int Value) {
  const auto value = static_cast<uint8_t>(Value);
  // An equal number is skipped only when it was already assigned. On a new object SetPrecision(15)
  // still goes through, though precision_ is 15, because from then on it overrides the provider's
  // default.
  if (AssignedValues()->Precision && precision_ == value) return;
  AssignedValues()->Precision = true;
  precision_ = value;
  Changed();
}

void TkxCustomCalcEditProperties::SetQuickClose(bool Value) {
  if (quickClose_ == Value) return;
  quickClose_ = Value;
  Changed();
}

const TPropTable& TkxCalcEditProperties::PublishedProperties() {
  using P = TkxCalcEditProperties;
  // The defaults given here for BeepOnError and QuickClose repeat the initial values of their
  // fields, so change both places together.
  static constexpr TPropInfo props[] = {
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::BeepOnError, &P::SetBeepOnError>("BeepOnError").Default(true),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::Precision, &P::SetPrecision>("Precision").StoredIf<&P::IsPrecisionStored>(),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::QuickClose, &P::SetQuickClose>("QuickClose").Default(false),
      Published<&P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing>(
          "UseLeftAlignmentOnEditing")
          .Default(true),
      Published<&P::ValidateOnEnter, &P::SetValidateOnEnter>("ValidateOnEnter").Default(true),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnCloseUp, &P::OnCloseUp>("OnCloseUp"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnInitPopup, &P::OnInitPopup>("OnInitPopup"),
      Published<&P::OnPopup, &P::OnPopup>("OnPopup"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxEditPopupCalculator

bool TkxEditPopupCalculator::QuickClose() {
  // Asked anew on each call, so a changed property needs no copying to the calculator. Without an
  // editor, or with one of another class, the answer is false.
  auto* edit = dynamic_cast<TkxCustomCalcEdit*>(Edit());
  return edit && edit->ActiveProperties()->QuickClose();
}

// ---------------------------------------------------------------------------
// TkxCustomCalcEdit

TkxCustomCalcEdit::TkxCustomCalcEdit(TComponent* AOwner, bool AIsInplace)
    : TkxCustomPopupEdit(AOwner, AIsInplace) {}

TkxCustomEditPropertiesClass TkxCustomCalcEdit::ClassGetPropertiesClass() {
  return &TkxCalcEditProperties::StaticClass();
}

void TkxCustomCalcEdit::AfterConstruction() {
  TkxCustomPopupEdit::AfterConstruction();
  // calculator_ is still null at this point, so a change notification raised by this call finds no
  // calculator to update.
  SetValue(0);
  calculator_ = Create<TkxEditPopupCalculator>(this);
  if (PopupWindow()) calculator_->SetParent(PopupWindow());
  calculator_->SetEdit(this);
  calculator_->SetAutoFontSize(false);
  calculator_->OnHidePopup = TNotifyEvent(this, &TkxCustomCalcEdit::HideCalculatorPopup);
  calculator_->SetBeepOnError(ActiveProperties()->BeepOnError());
  calculator_->SetPrecision(ActiveProperties()->Precision());
  // SetPopupControl changes the properties, which can come back through PropertiesChanged; the
  // flag makes that call return before it sets the popup control again.
  settingPopupControl_ = true;
  TkxEditScopeExit reset([this] { settingPopupControl_ = false; });
  ActiveProperties()->SetPopupControl(calculator_);
}

void TkxCustomCalcEdit::HideCalculatorPopup(TObject*) {
  if (PopupWindow() && HasPopupWindow()) PopupWindow()->ClosePopup(false);
}

long double TkxCustomCalcEdit::Value() {
  const Variant value = EditValue();
  if (IsEmptyValue(value)) return 0;
  if (VarIsString(value)) {
    long double number = 0;
    StrToFloat(VarToStr(value), number);
    return number;
  }
  return value.AsDouble();
}

void TkxCustomCalcEdit::SetValue(long double AValue) {
  // The edit value is a double, so the extra digits of the extended argument are rounded away
  // here.
  ChangeEditValue(Variant(static_cast<double>(AValue)));
}

bool TkxCustomCalcEdit::IsValidChar(char Key) {
  const char separator = FormatSettings().DecimalSeparator;
  if (!(Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') || Key == 'E' || Key == 'e' ||
        Key == separator))
    return false;
  // The text as it would be after the key.
  AnsiString text = WideStringToString(GetDisplayText());
  // The inner control holds the text as it stands during typing, so it is preferred to the display
  // text.
  if (IkxInnerTextEdit* inner = InnerTextEdit()) text = VarToStr(inner->GetEditValue());
  // The position is clamped to the text because erase and insert throw when it lies beyond the
  // end.
  const int start = std::min(std::max(SelStart(), 0), static_cast<int>(text.size()));
  text.erase(static_cast<size_t>(start), static_cast<size_t>(std::max(SelLength(), 0)));
  // A lone minus is not yet a number, so it must be let through before the conversion test. With
  // "12" fully selected, "-" leaves an empty text and is accepted; with the caret after "1" and a
  // point as separator, "." gives "1.2" and passes, while another "." is refused.
  if (Key == '-' && text.empty()) return true;
  text.insert(static_cast<size_t>(start), 1, Key);
  long double number = 0;
  return IsValidNumberText(text, number);
}

void TkxCustomCalcEdit::DoEditKeyPress(char& Key) {
  // Either key types the separator of the current settings, so the decimal key of the numeric
  // keypad works whatever the locale. This must come before IsValidChar, which knows only that
  // separator.
  if (Key == ',' || Key == '.') Key = FormatSettings().DecimalSeparator;
  // Control characters such as Backspace (8) and Enter (13) are below the blank and skip the
  // filter. A refused key is set to 0 and does not reach the inherited handling.
  if (static_cast<unsigned char>(Key) >= ' ' && !IsValidChar(Key)) {
    Key = 0;
    if (ActiveProperties()->BeepOnError()) UIService()->Beep(MB_OK);
    return;
  }
  TkxCustomPopupEdit::DoEditKeyPress(Key);
}

void TkxCustomCalcEdit::PasteFromClipboard() {
  // Pasting changes the text, so editing must be granted first. The calculator then does the work,
  // which also strips currency strings.
  if (!DoEditing() || !calculator_) return;
  calculator_->PasteFromClipboard();
}

void TkxCustomCalcEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
  const AnsiString text = VarToStr(ADisplayValue);
  if (IsBlankText(text)) {
    AEditValue = Null();
    return;
  }
  long double number = 0;
  // The finite test is made after narrowing to double: 1e400 fits an extended value but becomes
  // infinite as a double, and so gives Null.
  if (TextToFloat(text, number) && std::isfinite(static_cast<double>(number)))
    AEditValue = Variant(static_cast<double>(number));
  else
    AEditValue = Null();
}

bool TkxCustomCalcEdit::CanDropDown() { return !ActiveProperties()->GetReadOnly(); }

void TkxCustomCalcEdit::PropertiesChanged(TObject* Sender) {
  TLiveToken alive(this);
  TkxCustomPopupEdit::PropertiesChanged(Sender);
  // The inherited call can run handlers that destroy the editor, so the token is tested before any
  // member is read. The last test stops the recursion from SetPopupControl below.
  if (!alive || !InnerControl() || !calculator_ || settingPopupControl_) return;
  calculator_->SetBeepOnError(ActiveProperties()->BeepOnError());
  calculator_->SetPrecision(ActiveProperties()->Precision());
  settingPopupControl_ = true;
  TkxEditScopeExit reset([this] { settingPopupControl_ = false; });
  ActiveProperties()->SetPopupControl(calculator_);
}

void TkxCustomCalcEdit::CreatePopupWindow() {
  TkxCustomPopupEdit::CreatePopupWindow();
  // The calculator reads every key itself.
  if (PopupWindow()) PopupWindow()->SetModalLoop(false);
}

void TkxCustomCalcEdit::DoInitPopup() {
  TLiveToken alive(this);
  TkxCustomPopupEdit::DoInitPopup();
  // Puts the calculator back as popup control after the inherited step, whatever control that step
  // left in place.
  if (alive && calculator_) ActiveProperties()->SetPopupControl(calculator_);
}

void TkxCustomCalcEdit::SetupPopupWindow() {
  // Runs for each set-up of the window, so a style font changed since the last drop-down reaches
  // the calculator.
  TkxCustomPopupEdit::SetupPopupWindow();
  if (!calculator_) return;
  calculator_->HandleNeeded();
  // Its font change lays the buttons out for the style's font.
  calculator_->Font()->Assign(StyleFont());
}

void TkxCustomCalcEdit::PopupWindowClosed(TObject* Sender) {
  TLiveToken alive(this);
  // The calculator writes its error as ordinary text, so it is recognised by comparing with the
  // same resource string.
  if (WideStringToString(GetDisplayText()) == LoadResourceStringText(&SkxCalcError))
    ChangeEditValue(Variant(0.0));
  // Changing the value can run handlers that free the editor; the same holds for the selection
  // calls, hence the second test before the inherited call.
  if (!alive) return;
  if (ActiveProperties()->AutoSelect())
    SelectAll();
  else
    SetSelStart(static_cast<int>(GetDisplayText().size()));
  if (alive) TkxCustomPopupEdit::PopupWindowClosed(Sender);
}

void TkxCustomCalcEdit::DoEnter() {
  TLiveToken alive(this);
  // The text is brought in line with the value before the inherited entry steps work with it.
  SynchronizeDisplayValue();
  if (alive) TkxCustomPopupEdit::DoEnter();
}

void TkxCustomCalcEdit::DoExit() {
  TLiveToken alive(this);
  TkxCustomPopupEdit::DoExit();
  // Comes after the inherited exit because GetEditValueSource can answer differently once focus is
  // gone, when the provider has a display format.
  if (alive && DataBinding()) DataBinding()->UpdateDisplayValue();
}

const TPropTable& TkxCalcEdit::PublishedProperties() {
  using E = TkxCalcEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::ActiveProperties, &E::SetProperties>("Properties"),
      Published<&E::ValueProp, &E::SetValueProp>("Value"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// One entry for each class the header declares with KL_CLASS_EXTERN or KL_CLASS_META_EXTERN; a
// class added there needs its entry here.
KL_CLASS_IMPL(TkxCalcEditPropertiesValues)
KL_CLASS_IMPL(TkxCustomCalcEditProperties)
KL_CLASS_IMPL(TkxCalcEditProperties)
KL_CLASS_IMPL(TkxEditPopupCalculator)
KL_CLASS_IMPL(TkxCustomCalcEdit)
KL_CLASS_IMPL(TkxCalcEdit)
