/*
 * Turns text into numbers and back for an editor that shows amounts in a currency format. A typed
 * key is tried on a copy of the text, a paste is checked afterwards and undone if it leaves no
 * number, and PrepareEditValue turns the finished text into the edit value. These three paths
 * share CurrencyEditTextToNumber, so they agree on the range and on the thousand separator. The
 * properties object holds the settings and prepares the display text; the editor reads them
 * through ActiveProperties at each call and keeps no copy.
 */
#include "kxCurrencyEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Clipbrd.h"
#include "FloatFormat.h"
#include "FormatSettings.h"
#include "UIService.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxFormatController.h"
#include "kxVariants.h"

namespace {

void InitializeCurrencyEdit() {
  GetRegisteredEditProperties()->Register(&TkxCurrencyEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryCurrencyItem));
}

// Null and a string of no characters count as empty. The number 0 does not, so it is still
// formatted as an amount.
bool IsEmptyText(const Variant& AValue) {
  return AValue.IsNull() || (VarIsString(AValue) && VarToStr(AValue).empty());
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxCurrencyEditUnit{"kxCurrencyEdit", InitializeCurrencyEdit, nullptr};

// AValue is written only on success, so the caller's value survives a refusal. With ',' as the
// thousand separator and '.' as the decimal one, "1,234.5" is read as 1234.5. Separators are
// dropped wherever they stand, so "12,34" reads as 1234.
bool CurrencyEditTextToNumber(const AnsiString& AText, double& AValue, char AThousandSeparator) {
  AnsiString text = AText;
  if (AThousandSeparator != 0)
    text.erase(std::remove(text.begin(), text.end(), AThousandSeparator), text.end());
  long double number = 0;
  if (!TextToFloat(text, number)) return false;
  // The range is checked before narrowing, because as a double 1e400 would no longer be finite and
  // 1e-400 would turn into 0. A true zero is exempt, since it lies below the lower bound.
  const long double magnitude = std::fabs(number);
  if (magnitude != 0 && (magnitude < 5e-324L ||
                         magnitude > static_cast<long double>(std::numeric_limits<double>::max())))
    return false;
  AValue = static_cast<double>(number);
  return true;
}

// ---------------------------------------------------------------------------
// TkxCustomCurrencyEditProperties

TkxCustomCurrencyEditProperties::TkxCustomCurrencyEditProperties(TPersistent* AOwner)
    : TkxCustomTextEditProperties(AOwner) {
  SetValidateOnEnter(true);
}

TkxCustomEditClass TkxCustomCurrencyEditProperties::ClassGetContainerClass() {
  return &TkxCurrencyEdit::StaticClass();
}

void TkxCustomCurrencyEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomCurrencyEditProperties*>(Source);
  if (!src) {
    TkxCustomTextEditProperties::Assign(Source);
    return;
  }
  // The inherited copy and the setters below form one update; the scope exit closes it even when
  // one of them throws.
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomTextEditProperties::Assign(Source);
  SetDecimalPlaces(src->decimalPlaces_);
  SetNullable(src->nullable_);
  SetNullString(src->nullString_);
  SetUseThousandSeparator(src->useThousandSeparator_);
}

void TkxCustomCurrencyEditProperties::GetDefaultDisplayFormat(AnsiString& AFormat) {
  AFormat = GetFormatController()->CurrencyFormat();
}

char TkxCustomCurrencyEditProperties::NumberThousandSeparator() const {
  return useThousandSeparator_ ? FormatSettings().ThousandSeparator : '\0';
}

// An equal value returns early, so Changed runs only for a real change. The two setters below do
// the same.
void TkxCustomCurrencyEditProperties::SetNullable(bool Value) {
  if (nullable_ == Value) return;
  nullable_ = Value;
  Changed();
}

void TkxCustomCurrencyEditProperties::SetNullString(const AnsiString& Value) {
  if (nullString_ == Value) return;
  nullString_ = Value;
  Changed();
}

void TkxCustomCurrencyEditProperties::SetUseThousandSeparator(bool Value) {
  if (useThousandSeparator_ == Value) return;
  useThousandSeparator_ = Value;
  Changed();
}

// Empty values are settled here and do not reach the inherited formatting. With the focus they
// show as an empty text; without it they show NullString when Nullable, else "0".
void TkxCustomCurrencyEditProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                          Variant& ADisplayValue,
                                                          bool AEditFocused) {
  if (IsEmptyText(AEditValue)) {
    if (AEditFocused)
      ADisplayValue = Variant(AnsiString());
    else
      ADisplayValue = Variant(nullable_ ? nullString_ : AnsiString("0"));
    return;
  }
  // A value that cannot be converted, such as a string of letters, must not raise out of a display
  // update: the focused editor shows nothing, the unfocused one shows the value as it is.
  try {
    TkxCustomTextEditProperties::PrepareDisplayValue(AEditValue, ADisplayValue, AEditFocused);
  } catch (const EConvertError&) {
    ADisplayValue = AEditFocused ? Variant(AnsiString()) : AEditValue;
  } catch (const EVariantError&) {
    ADisplayValue = AEditFocused ? Variant(AnsiString()) : AEditValue;
  }
}

void TkxCustomCurrencyEditProperties::ValidateDisplayValue(Variant& ADisplayValue,
                                                           AnsiString& AErrorText, bool& AError,
                                                           TkxCustomEdit* AEdit) {
  // An error passed in by the caller is dropped, so the outcome rests on the inherited checks
  // alone.
  AError = false;
  TkxCustomTextEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

const TPropTable& TkxCurrencyEditProperties::PublishedProperties() {
  using P = TkxCurrencyEditProperties;
  // The defaults repeat what a new object holds: 2 decimals, Nullable, no thousand separator, and
  // ValidateOnEnter as the constructor sets it. Change both sides together, or the table names a
  // default that a new object does not have.
  static constexpr TPropInfo props[] = {
      Published<&P::DecimalPlaces, &P::SetDecimalPlaces>("DecimalPlaces").Default(2),
      Published<&P::Nullable, &P::SetNullable>("Nullable").Default(true),
      Published<&P::NullString, &P::SetNullString>("NullString"),
      Published<&P::UseThousandSeparator, &P::SetUseThousandSeparator>("UseThousandSeparator")
          .Default(false),
      Published<&P::DisplayFormat, &P::SetDisplayFormat>("DisplayFormat")
          .StoredIf<&P::IsDisplayFormatStored>(),
      Published<&P::MaxValue, &P::SetMaxValue>("MaxValue").StoredIf<&P::IsMaxValueStored>(),
      Published<&P::MinValue, &P::SetMinValue>("MinValue").StoredIf<&P::IsMinValueStored>(),
      Published<&P::ValidateOnEnter, &P::SetValidateOnEnter>("ValidateOnEnter").Default(true),
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::EchoMode, &P::SetEchoMode>("EchoMode").Default(eemNormal),
      Published<&P::HideSelection, &P::SetHideSelection>("HideSelection").Default(true),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing>(
          "UseLeftAlignmentOnEditing")
          .Default(true),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxCustomCurrencyEdit

TkxCustomCurrencyEdit::TkxCustomCurrencyEdit(TComponent* AOwner, bool AIsInplace)
    : TkxCustomTextEdit(AOwner, AIsInplace) {
  TControlStyle cs = ControlStyle();
  // With csSetCaption a control takes its Name as its text, which would put a word where a number
  // belongs.
  cs.Exclude(csSetCaption);
  SetControlStyle(cs);
}

// Null and a string that is no number give 0. A string is read first as Currency, where zero also
// ends in 0, and then again as a double for the result, so "12.34567" keeps the digits beyond
// Currency's four decimals.
double TkxCustomCurrencyEdit::Value() {
  const Variant value = EditValue();
  if (value.IsNull()) return 0.0;
  if (VarIsString(value)) {
    Currency amount;
    if (!TextToFloat(VarToStr(value), amount) || amount == Currency(0)) return 0.0;
    double number = 0.0;
    return TextToFloat(VarToStr(value), number) ? number : 0.0;
  }
  return value.AsDouble();
}

// With a range of 0 to 100, 150 becomes 100 and -5 becomes 0. Equal or reversed bounds set no
// limit: with both at 0 the value passes unchanged.
void TkxCustomCurrencyEdit::SetValue(double AValue) {
  TkxCustomCurrencyEditProperties* props = ActiveProperties();
  if (props->MinValue() < props->MaxValue()) {
    if (AValue < props->MinValue())
      AValue = props->MinValue();
    else if (AValue > props->MaxValue())
      AValue = props->MaxValue();
  }
  ChangeEditValue(Variant(AValue));
}

// Judges a key by the text it would leave. With 2 decimal places and '.' as the separator, a 5
// typed at the end of 12.34 gives 12.345 and is refused, while a 5 typed before the point gives
// 125.34 and passes.
bool TkxCustomCurrencyEdit::IsValidChar(char Key) {
  TkxCustomCurrencyEditProperties* props = ActiveProperties();
  const TFormatSettings& settings = FormatSettings();
  const bool thousand = props->UseThousandSeparator() && Key == settings.ThousandSeparator &&
                        settings.ThousandSeparator != 0;
  if (!(Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') || Key == 'E' || Key == 'e' ||
        Key == settings.DecimalSeparator || thousand))
    return false;
  // The text as it would be after the key.
  AnsiString text = WideStringToString(GetDisplayText());
  // The inner edit, where there is one, holds the text being typed, so it is preferred to the
  // display text.
  if (IkxInnerTextEdit* inner = InnerTextEdit()) text = VarToStr(inner->GetEditValue());
  // Capped at the text's length, because erase and insert throw for a position past the end.
  const int start = std::min(SelStart(), static_cast<int>(text.size()));
  text.erase(start, SelLength());
  // A lone minus is not a number yet, but a negative number has to start with it.
  if (Key == '-' && text.empty()) return true;
  text.insert(static_cast<size_t>(start), 1, Key);
  const size_t separator = text.find(settings.DecimalSeparator);
  if (separator != AnsiString::npos) {
    int decimals = 0;
    // Counting stops at the exponent: 1.25E10 has 2 decimals, not 5.
    for (size_t i = separator + 1; i < text.size() && text[i] != 'E' && text[i] != 'e'; ++i)
      ++decimals;
    if (decimals > props->DecimalPlaces()) return false;
  }
  double number = 0.0;
  return CurrencyEditTextToNumber(text, number, props->NumberThousandSeparator());
}

void TkxCustomCurrencyEdit::DoEditKeyPress(char& Key) {
  const TFormatSettings& settings = FormatSettings();
  const bool thousand = ActiveProperties()->UseThousandSeparator() &&
                        settings.ThousandSeparator != 0 && Key == settings.ThousandSeparator;
  // Comma and point both enter the decimal separator, whichever the locale uses, unless the key is
  // the thousand separator in use.
  if (!thousand && (Key == ',' || Key == '.')) Key = settings.DecimalSeparator;
  // Control characters up to 31, such as Backspace (8) and Enter (13), pass unfiltered. The cast
  // matters where char is signed: characters above 127 would be negative and pass with them.
  if (static_cast<unsigned char>(Key) > 31 && !IsValidChar(Key)) {
    Key = 0;
    UIService()->Beep(MB_OK);
    return;
  }
  TkxCustomTextEdit::DoEditKeyPress(Key);
}

void TkxCustomCurrencyEdit::PropertiesChanged(TObject* Sender) {
  TLiveToken alive(this);
  // A focused editor keeps its text, so a settings change does not overwrite what is being typed.
  // The refresh may run handlers that free the editor, hence the token before the inherited call.
  if (!Focused() && DataBinding()) DataBinding()->UpdateDisplayValue();
  if (alive) TkxCustomTextEdit::PropertiesChanged(Sender);
}

void TkxCustomCurrencyEdit::PasteFromClipboard() {
  if (!CanModify()) return;
  IkxInnerTextEdit* inner = InnerTextEdit();
  // The text before the paste is the way back: if the result as a whole is not a number, it is
  // restored and selected.
  const AnsiString old =
      inner ? VarToStr(inner->GetEditValue()) : WideStringToString(GetDisplayText());
  TLiveToken alive(this);
  TkxCustomTextEdit::PasteFromClipboard();
  // The inner edit is used again only once the token shows that the editor outlived the paste.
  if (!alive || !inner) return;
  double number = 0.0;
  if (!CurrencyEditTextToNumber(VarToStr(inner->GetEditValue()), number,
                                ActiveProperties()->NumberThousandSeparator())) {
    inner->SetEditValue(Variant(old));
    if (alive) SelectAll();
  }
}

void TkxCustomCurrencyEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                                             bool) {
  TkxCustomCurrencyEditProperties* props = ActiveProperties();
  const AnsiString text = VarToStr(ADisplayValue);
  double number = 0.0;
  // NullString is compared before the text is parsed, so with a NullString of "0" the text "0"
  // becomes Null and not a number.
  if (!text.empty() && text != props->NullString() &&
      CurrencyEditTextToNumber(text, number, props->NumberThousandSeparator())) {
    AEditValue = Variant(number);
    return;
  }
  // Reached by an empty text, by NullString and by a text that is no number. The zero stored here
  // is a Currency, while parsed numbers are stored as doubles.
  AEditValue = props->Nullable() ? Null() : Variant(Currency(0));
}

const TPropTable& TkxCurrencyEdit::PublishedProperties() {
  using E = TkxCurrencyEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::Properties, &E::SetProperties>("Properties"),
      Published<&E::Value, &E::SetValue>("Value"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomCurrencyEditProperties)
KL_CLASS_IMPL(TkxCurrencyEditProperties)
KL_CLASS_IMPL(TkxCustomCurrencyEdit)
KL_CLASS_IMPL(TkxCurrencyEdit)
