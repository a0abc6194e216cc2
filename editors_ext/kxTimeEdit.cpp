/*
 * Turns a date-time into masked time text and back, and lets the spin buttons step the part under
 * the caret. Text typed by the user goes through PrepareEditValue, which joins the time read from
 * it to the date kept in date_; StoreEditValue refreshes that date whenever a value is stored. The
 * spin side works in seconds, which GetValue reads from the text and SetValue turns back into a
 * fraction of a day. Formats and masks come from two shared tables, and the 12-hour masks are
 * rebuilt from the locale at start and on format changes.
 */
#include "kxTimeEdit.h"

#include <cmath>

#include "DateUtils.h"
#include "FormatSettings.h"
#include "SysUtils.h"
#include "UIService.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxVariants.h"

namespace {

// By TimeFormat: the 12-hour and the 24-hour entries.
TkxTimeEditFormat formats12[3] = {
    {"hh:nn:ss ampm", "00:00:00 LL;1;0"},
    {"hh:nn ampm", "00:00 LL;1;0"},
    {"hh ampm", "00 LL;1;0"},
};
// Indexed by TkxTimeEditTimeFormat, as are the 12-hour table and kDigitsLength, so all three must
// keep the order of that enum. The first mask here also supplies the digits of every 12-hour mask.
const TkxTimeEditFormat formats24[3] = {
    {"hh:nn:ss", "00:00:00;1;0"},
    {"hh:nn", "00:00;1;0"},
    {"hh", "00;1;0"},
};
constexpr int kDigitsLength[3] = {8, 5, 2};

// Created without an owner, so the unit itself frees it in FinalizeTimeEdit.
TkxTimeEditFormatListener* listener = nullptr;

// The fraction of a day, made positive.
double TimeOf(double AValue) { return std::fabs(AValue - std::trunc(AValue)); }

AnsiString TrimTrailingBlanks(const AnsiString& AText) {
  size_t n = AText.size();
  while (n > 0 && AText[n - 1] == ' ') --n;
  return AText.substr(0, n);
}

AnsiString ConvertError() { return LoadResourceStringText(&SkxEditTimeConvertError); }

// A date, a number or a string read as a date-time; raises for other values.
TDateTime ValueToDateTime(const Variant& AValue) {
  if (VarIsString(AValue)) return StrToDateTime(VarToStr(AValue));
  if (VarIsDate(AValue) || VarIsNumber(AValue)) return AValue.AsDouble();
  throw EConvertError(ConvertError());
}

// The masks are built before the properties class is registered, so an editor made from it finds
// the locale's afternoon text already in the table.
void InitializeTimeEdit() {
  UpdateTimeEditFormats();
  listener = Create<TkxTimeEditFormatListener>(nullptr);
  GetRegisteredEditProperties()->Register(&TkxTimeEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryTimeItem));
}

void FinalizeTimeEdit() {
  TkxTimeEditFormatListener* l = listener;
  // Cleared before the object is freed, so GetTimeEditFormatListener never hands out a listener
  // that is being destroyed.
  listener = nullptr;
  if (l) l->Free();
}

}  // namespace

const TUnitEntry kxTimeEditUnit{"kxTimeEdit", InitializeTimeEdit, FinalizeTimeEdit};

TkxTimeEditFormatListener* GetTimeEditFormatListener() { return listener; }

TkxTimeEditFormat GetTimeEditFormat(TkxTimeEditTimeFormat AFormat, bool AUse24HourFormat) {
  return AUse24HourFormat ? formats24[AFormat] : formats12[AFormat];
}

void UpdateTimeEditFormats() {
  // Noon in the 12-hour form: whatever follows "12:00:00" is the afternoon
  // part as the locale writes it.
  const AnsiString noon = FormatDateTime("hh:mm:ss AMPM", 1.5);
  AnsiString suffix;
  // Every character behind the eight of "12:00:00" becomes a mask place, and blanks stay blanks:
  // "12:00:00 PM" gives " cc", and the hours and minutes mask becomes "00:00 cc;1;0". A locale
  // without afternoon text leaves at most blanks, which the trim removes, so the mask then ends
  // with the digits.
  for (size_t i = 8; i < noon.size(); ++i) suffix += noon[i] == ' ' ? ' ' : 'c';
  suffix = TrimTrailingBlanks(suffix);
  for (int f = 0; f < 3; ++f)
    formats12[f].EditMask = formats24[0].EditMask.substr(0, kDigitsLength[f]) + suffix + ";1;0";
}

// ---------------------------------------------------------------------------
// TkxTimeEditFormatListener

TkxTimeEditFormatListener::TkxTimeEditFormatListener(TPersistent* AOwner)
    : TkxInterfacedPersistent(AOwner) {
  // Paired with RemoveListener in the destructor; the controller must not keep a pointer to a
  // freed listener.
  GetFormatController()->AddListener(this);
}

TkxTimeEditFormatListener::~TkxTimeEditFormatListener() {
  GetFormatController()->RemoveListener(this);
}

// ---------------------------------------------------------------------------
// TkxCustomTimeEditProperties

void TkxCustomTimeEditProperties::AfterConstruction() {
  TkxCustomSpinEditProperties::AfterConstruction();
  BeginUpdate();
  timeFormat_ = tfHourMinSec;
  SetValueType(vtFloat);
  use24HourFormat_ = true;
  // Reads timeFormat_ and use24HourFormat_, so both have to be set before it.
  UpdateEditMask();
  SetIgnoreMaskBlank(true);
  SetIncrement(1.0);
  SetMinValue(0);
  // The spin value is in seconds, and 86399 is 23:59:59, the last second of a day.
  SetMaxValue(86399);
  SetAlwaysShowBlanksAndLiterals(true);
  EndUpdate(false);
}

TkxCustomEditClass TkxCustomTimeEditProperties::ClassGetContainerClass() {
  return &TkxTimeEdit::StaticClass();
}

void TkxCustomTimeEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomTimeEditProperties*>(Source);
  if (!src) {
    TkxCustomSpinEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  // Closes the update on every way out, also when an assignment raises. The setters' own update
  // pairs nest inside this one.
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomSpinEditProperties::Assign(Source);
  SetShowDate(src->showDate_);
  SetTimeFormat(src->timeFormat_);
  SetUse24HourFormat(src->use24HourFormat_);
}

AnsiString TkxCustomTimeEditProperties::TimeDisplayFormat() const {
  return GetTimeEditFormat(timeFormat_, use24HourFormat_).DisplayFormat;
}

int TkxCustomTimeEditProperties::TimeDigitsLength() const { return kDigitsLength[timeFormat_]; }

void TkxCustomTimeEditProperties::UpdateEditMask() {
  SetEditMask(GetTimeEditFormat(timeFormat_, use24HourFormat_).EditMask);
}

void TkxCustomTimeEditProperties::SetShowDate(bool Value) {
  if (showDate_ == Value) return;
  showDate_ = Value;
  // The date is not part of the mask, so a plain change notice is enough here, while the next two
  // setters also have to rebuild the mask.
  Changed();
}

void TkxCustomTimeEditProperties::SetTimeFormat(TkxTimeEditTimeFormat Value) {
  if (timeFormat_ == Value) return;
  // Stored before UpdateEditMask, which picks the mask by this field.
  timeFormat_ = Value;
  BeginUpdate();
  UpdateEditMask();
  EndUpdate();
}

void TkxCustomTimeEditProperties::SetUse24HourFormat(bool Value) {
  if (use24HourFormat_ == Value) return;
  use24HourFormat_ = Value;
  BeginUpdate();
  UpdateEditMask();
  EndUpdate();
}

bool TkxCustomTimeEditProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
  if (VarIsString(AEditValue)) {
    // A copy is checked because ValidateLookupText rewrites the text it accepts, and a mere check
    // must leave the edit value alone.
    AnsiString text = VarToStr(AEditValue);
    return ValidateLookupText(text, AEditFocused);
  }
  return VarIsDate(AEditValue) || VarIsNumber(AEditValue);
}

AnsiString TkxCustomTimeEditProperties::FormatValue(TDateTime AValue, bool AEditFocused) {
  AnsiString text;
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  if (AEditFocused)
    text = FormatDateTime(TimeDisplayFormat(), AValue);
  else if (provider && provider->IsDisplayFormatDefined(true))
    text = showDate_ ? DateTimeToStr(AValue) : TimeToStr(AValue);
  else if (AValue != 0 && showDate_ && std::trunc(AValue) != 0)
    text = DateTimeToStr(AValue);
  else
    text = FormatDateTime(TimeDisplayFormat(), AValue);
  return TrimTrailingBlanks(text);
}

void TkxCustomTimeEditProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                      Variant& ADisplayValue, bool AEditFocused) {
  if (AEditValue.IsNull()) {
    if (AEditFocused)
      GetEmptyDisplayValue(ADisplayValue);
    else
      ADisplayValue = Variant(AnsiString());
    return;
  }
  // Tested outside the try block, so a value of the wrong kind raises to the caller, while a
  // string that cannot be read falls back below.
  if (!VarIsDate(AEditValue) && !VarIsNumber(AEditValue) && !VarIsString(AEditValue))
    throw EConvertError(ConvertError());
  AnsiString text;
  try {
    text = FormatValue(ValueToDateTime(AEditValue), AEditFocused);
  } catch (const Exception&) {
    // Date() has no time part, so an unreadable string shows as midnight today.
    text = FormatValue(Date(), AEditFocused);
  }
  ADisplayValue = Variant(text);
}

void TkxCustomTimeEditProperties::ValidateDisplayValue(Variant& ADisplayValue,
                                                       AnsiString& AErrorText, bool& AError,
                                                       TkxCustomEdit* AEdit) {
  if (AErrorText.empty()) AErrorText = ConvertError();
  // Only the editor's validation event: a text the mask accepts always reads
  // as a time, and the number check of the spin editor does not apply.
  TkxCustomEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

void TkxCustomTimeEditProperties::ChangedGuarded() {
  // The table may have been rebuilt for new locale texts.
  BeginUpdate();
  UpdateEditMask();
  EndUpdate(false);
  TkxCustomSpinEditProperties::ChangedGuarded();
}

void TkxCustomTimeEditProperties::GetEmptyDisplayValue(Variant& AValue) {
  // The empty text with focus is that of time zero, "00:00:00" in the full 24-hour layout.
  AValue = Variant(TrimTrailingBlanks(FormatDateTime(TimeDisplayFormat(), 0)));
}

// Accepts a text with a date as well, but writes it back in the layout's format, which drops the
// date. A text that cannot be read is left unchanged.
bool TkxCustomTimeEditProperties::ValidateLookupText(AnsiString& AText, bool) {
  TDateTime value = 0;
  if (!TryStrToDateTime(AText, value)) return false;
  AText = TrimTrailingBlanks(FormatDateTime(TimeDisplayFormat(), value));
  return true;
}

const TPropTable& TkxTimeEditProperties::PublishedProperties() {
  using P = TkxTimeEditProperties;
  // The defaults of ShowDate, TimeFormat and Use24HourFormat repeat what the field initialisers
  // and AfterConstruction set; change them together.
  static constexpr TPropInfo props[] = {
      Published<&P::ShowDate, &P::SetShowDate>("ShowDate").Default(false),
      Published<&P::TimeFormat, &P::SetTimeFormat>("TimeFormat").Default(tfHourMinSec),
      Published<&P::Use24HourFormat, &P::SetUse24HourFormat>("Use24HourFormat").Default(true),
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::BeepOnError, &P::SetBeepOnError>("BeepOnError").Default(false),
      Published<&P::HideSelection, &P::SetHideSelection>("HideSelection").Default(true),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::UseCtrlIncrement, &P::SetUseCtrlIncrement>("UseCtrlIncrement").Default(false),
      Published<&P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing>(
          "UseLeftAlignmentOnEditing")
          .Default(true),
      Published<&P::ValidateOnEnter, &P::SetValidateOnEnter>("ValidateOnEnter").Default(true),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxCustomTimeEdit

AnsiString TkxCustomTimeEdit::CurrentText() {
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (inner) return VarToStr(inner->GetEditValue());
  return WideStringToString(GetDisplayText());
}

// With focus, the text being typed counts, even before it is stored; otherwise the stored edit
// value does. A null value or an unreadable string gives midnight.
TDateTime TkxCustomTimeEdit::Time() {
  double value = 0.0;
  if (Focused()) {
    Variant edit;
    PrepareEditValue(Variant(CurrentText()), edit, true);
    if (!edit.IsNull()) value = edit.AsDouble();
  } else {
    const Variant edit = EditValue();
    if (VarIsString(edit)) {
      TDateTime dt = 0;
      if (TryStrToDateTime(VarToStr(edit), dt)) value = dt;
    } else if (VarIsDate(edit) || VarIsNumber(edit)) {
      value = edit.AsDouble();
    }
  }
  return TimeOf(value);
}

void TkxCustomTimeEdit::SetTime(TDateTime Value) {
  const double time = TimeOf(Value);
  // In a negative date-time the fraction still counts forward from midnight, so the time is taken
  // away from a negative date: day -2 at 06:00 is -2.25, not -1.75.
  ChangeEditValue(VarFromDateTime(date_ < 0 ? date_ - time : date_ + time));
}

// Looks up the character before the end of the selection in the display format, whose letters
// stand at the same places as the digits. In "hh:nn:ss" position 4 finds "n", so minutes; position
// 3 finds the colon and steps back to "h", so hours. Anything past the digits is the afternoon
// part.
TkxTimeEditPart TkxCustomTimeEdit::CaretPart() {
  TkxCustomTimeEditProperties* props = ActiveProperties();
  int pos = SelStart() + SelLength();
  const int maxLength = props->MaxLength();
  if (maxLength > 0 && pos > maxLength) pos = maxLength;
  if (pos > props->TimeDigitsLength()) return tepAmPm;
  const AnsiString format = UpperCase(props->TimeDisplayFormat());
  if (pos < 1) pos = 1;
  char c = pos <= static_cast<int>(format.size()) ? format[pos - 1] : 'H';
  if (c != 'H' && c != 'N' && c != 'S' && pos > 1) c = format[pos - 2];
  return c == 'N' ? tepMinutes : c == 'S' ? tepSeconds : tepHours;
}

// Reads the parts from fixed places, 0, 3 and 6, skipping characters that are no digits; a missing
// part counts as 0. In 12-hour form "07:30:15 PM" gives 25200 + 1800 + 15, plus 43200 for the
// afternoon, so 70215.
Variant TkxCustomTimeEdit::GetValue() {
  TkxCustomTimeEditProperties* props = ActiveProperties();
  const AnsiString text = CurrentText();
  auto number = [&](size_t AStart) {
    if (text.size() < AStart + 2) return 0;
    int n = 0;
    for (size_t i = AStart; i < AStart + 2; ++i)
      if (text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i] - '0');
    return n;
  };
  int hours = number(0);
  const bool twelve = !props->Use24HourFormat();
  // Makes 12 count as 0, so 12 AM is 0 seconds and 12 PM is 43200.
  if (twelve) hours %= 12;
  int seconds = hours * 3600;
  if (props->TimeFormat() != tfHour) seconds += number(3) * 60;
  if (props->TimeFormat() == tfHourMinSec) seconds += number(6);
  if (twelve) {
    const AnsiString pm = FormatSettings().TimePMString;
    if (!pm.empty() && text.size() >= pm.size() &&
        text.compare(text.size() - pm.size(), pm.size(), pm) == 0)
      seconds += 43200;
  }
  return Variant(static_cast<double>(seconds));
}

void TkxCustomTimeEdit::SetValue(const Variant& AValue) {
  if (!VarIsNumber(AValue)) return;
  // SetTime keeps only the fraction of a day, so 86400 seconds comes out as midnight and not as
  // the next day.
  SetTime(AValue.AsDouble() / 86400);
}

AnsiString TkxCustomTimeEdit::GetDisplayTextForValue(const Variant& AValue) {
  return TkxCustomSpinEdit::GetDisplayTextForValue(VarFromDateTime(AValue.AsDouble() / 86400));
}

double TkxCustomTimeEdit::GetIncrementValue(int AButtonKind) {
  const bool large = AButtonKind == kxSpinButtonFastDown || AButtonKind == kxSpinButtonFastUp;
  double step = 0;
  switch (CaretPart()) {
    case tepHours:
      step = 3600;
      break;
    case tepMinutes:
      step = large ? 600 : 60;
      break;
    case tepSeconds:
      step = large ? 10 : 1;
      break;
    case tepAmPm:
      // Toggles whatever the direction.
      return GetValue().AsDouble() >= 43200 ? -43200 : 43200;
  }
  const bool up = AButtonKind == kxSpinButtonUp || AButtonKind == kxSpinButtonFastUp;
  return up ? step : -step;
}

int TkxCustomTimeEdit::AmPmStart(const AnsiString& AText) {
  int pos = ActiveProperties()->TimeDigitsLength();
  while (pos < static_cast<int>(AText.size()) && AText[pos] == ' ') ++pos;
  return pos;
}

void TkxCustomTimeEdit::SelectPart(TkxTimeEditPart APart) {
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!inner || !HandleAllocated()) return;
  switch (APart) {
    case tepHours:
    case tepMinutes:
    case tepSeconds:
      // Relies on the order of TkxTimeEditPart: hours, minutes and seconds select the second digit
      // of their pair, at 1, 4 and 7. The selection then ends at 2, 5 or 8, where CaretPart finds
      // the same part again.
      inner->SetSelStart(APart * 3 + 1);
      inner->SetSelLength(1);
      break;
    case tepAmPm: {
      const AnsiString text = CurrentText();
      const int start = AmPmStart(text);
      inner->SetSelStart(start);
      inner->SetSelLength(static_cast<int>(text.size()) - start);
      break;
    }
  }
}

bool TkxCustomTimeEdit::IncrementValue(int AButtonKind) {
  // Selected before the step, so that the caret stands inside the part to be changed and the same
  // part can be stepped again.
  SelectPart(CaretPart());
  return TkxCustomSpinEdit::IncrementValue(AButtonKind);
}

AnsiString TkxCustomTimeEdit::GetTextForLookup() { return WideStringToString(GetDisplayText()); }

bool TkxCustomTimeEdit::SetTextFromLookup(const AnsiString& AText) {
  return TrySetDisplayText(StringToWideString(AText));
}

// Text that is blank or cannot be read as a time gives midnight on the kept date instead of an
// error.
void TkxCustomTimeEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
  TkxCustomTimeEditProperties* props = ActiveProperties();
  const AnsiString text = VarToStr(ADisplayValue);
  const int digits = props->TimeDigitsLength();
  const bool twelve = !props->Use24HourFormat();
  AnsiString source = twelve ? text.substr(0, digits) : text;
  // Hours alone get their minutes before the afternoon text is put back, so "07 PM" is read as
  // "07:00 PM".
  if (source.size() == 2) source += ":00";
  if (twelve && static_cast<int>(text.size()) > digits) source += text.substr(digits);
  double time = 0.0;
  if (!Trim(source).empty()) {
    TDateTime value = 0;
    if (TryStrToTime(source, value)) time = value;
  }
  const double value = date_ < 0 ? date_ - time : date_ + time;
  AEditValue = value != 0 ? VarFromDateTime(value) : Variant(0.0);
}

bool TkxCustomTimeEdit::IsValidChar(char Key) {
  if (Key == 8 || Key == '.') return true;
  const auto c = static_cast<unsigned char>(Key);
  // Printable keys other than the point are refused in the afternoon part; a spin step switches
  // it.
  if (CaretPart() == tepAmPm) return c < 32;
  if (c < 32) return true;
  if (Key < '0' || Key > '9') return false;
  // The digit replaces the character at the caret; the mask carries one
  // typed on a separator over to the next part.
  int pos = SelStart();
  if (pos == 2 || pos == 5) ++pos;
  if (pos < 2) {
    AnsiString hours = CurrentText().substr(0, 2);
    while (hours.size() < 2) hours += '0';
    // Checks the hours as they would be after the key. With "19" in 24-hour form, a 2 on the first
    // digit would make 29 and is refused; in 12-hour form "00" is refused too.
    hours[pos] = Key;
    int h = 0;
    for (char d : hours) h = h * 10 + (d >= '0' && d <= '9' ? d - '0' : 0);
    return ActiveProperties()->Use24HourFormat() ? h <= 23 : h >= 1 && h <= 12;
  }
  // The first digit of minutes and seconds.
  if (pos == 3 || pos == 6) return Key <= '5';
  return true;
}

void TkxCustomTimeEdit::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  if ((Key == VK_BACK || Key == VK_DELETE) && CaretPart() == tepAmPm) {
    if (Key == VK_DELETE) {
      DoAfterKeyDown(Key, Shift);
      Key = 0;
      return;
    }
    const int start = SelStart();
    // Behind the first character of the afternoon part, Backspace only moves the caret one place
    // left and deletes nothing. At its start the key goes on to the inherited handling.
    if (start != AmPmStart(CurrentText())) {
      if (IkxInnerTextEdit* inner = InnerTextEdit()) {
        inner->SetSelLength(0);
        inner->SetSelStart(std::max(0, start - 1));
      }
      // Clearing Key here does not stop the character 8 that follows as a key press, so
      // DoEditKeyPress has to drop it.
      swallowBackspace_ = true;
      Key = 0;
      return;
    }
  }
  TkxCustomSpinEdit::DoEditKeyDown(Key, Shift);
}

void TkxCustomTimeEdit::DoEditKeyPress(char& Key) {
  if (Key == 8 && swallowBackspace_) {
    swallowBackspace_ = false;
    Key = 0;
    return;
  }
  // Any other key press ends the wait, so a leftover flag cannot swallow a later Backspace.
  swallowBackspace_ = false;
  if (Key == '.' || Key == ',') {
    // Not a decimal separator here: the mask decides.
    TkxCustomMaskEdit::DoEditKeyPress(Key);
    return;
  }
  TkxCustomSpinEdit::DoEditKeyPress(Key);
}

// Takes over the date before the inherited call stores the value. After 45000.75 is stored,
// setting the time to 06:00 gives 45000.25. A null or invalid value resets the date to 0.
void TkxCustomTimeEdit::StoreEditValue(const Variant& AValue, bool AIsUserAction) {
  Variant value = AValue;
  if (AValue.IsNull() || !ActiveProperties()->IsEditValueValid(value, IsEditFocused())) {
    date_ = 0.0;
  } else if (VarIsString(AValue)) {
    TDateTime dt = 0;
    date_ = TryStrToDateTime(VarToStr(AValue), dt) ? std::trunc(dt) : 0.0;
  } else {
    date_ = std::trunc(AValue.AsDouble());
  }
  TkxCustomSpinEdit::StoreEditValue(AValue, AIsUserAction);
}

void TkxCustomTimeEdit::ApplyDisplayValue(const Variant& ADisplayValue) {
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!ActiveProperties()->Use24HourFormat() && inner && VarToStr(ADisplayValue).empty()) {
    // The mask would fill an empty 12-hour text with its blanks.
    inner->SetEditValue(ADisplayValue);
    return;
  }
  TkxCustomSpinEdit::ApplyDisplayValue(ADisplayValue);
}

void TkxCustomTimeEdit::PropertiesChanged(TObject* Sender) {
  // Updating the display can lead to the editor being destroyed, so the token is checked before
  // any member is used again.
  TLiveToken alive(this);
  // Skipped with focus, so that a text being typed is not replaced. It comes before the caret is
  // placed, because the new layout may change the length of the text.
  if (!Focused() && DataBinding()) DataBinding()->UpdateDisplayValue();
  if (!alive) return;
  if (IkxInnerTextEdit* inner = InnerTextEdit(); inner && HandleAllocated())
    inner->SetSelStart(static_cast<int>(CurrentText().size()));
  TkxCustomSpinEdit::PropertiesChanged(Sender);
}

const TPropTable& TkxTimeEdit::PublishedProperties() {
  using E = TkxTimeEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::Properties, &E::SetProperties>("Properties"),
      Published<&E::TimeProp, &E::SetTimeProp>("Time"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomTimeEditProperties)
KL_CLASS_IMPL(TkxTimeEditProperties)
KL_CLASS_IMPL(TkxCustomTimeEdit)
KL_CLASS_IMPL(TkxTimeEdit)
KL_CLASS_IMPL(TkxTimeEditFormatListener)
