/*
 * Holds the settings of a text editor and turns edit values into the text shown. Length, range and
 * display format each pair a field with an assigned flag: an assigned value wins, otherwise the
 * default values provider is asked, then a built-in fallback is used. For display, a value is
 * first checked against the lookup items, then formatted as text or number, and finally masked or
 * changed in case. Setters report through Changed, and multi-step changes are bracketed by
 * BeginUpdate and EndUpdate.
 */
#include "kxTextEditProperties.h"

#include "DateUtils.h"
#include "Filer.h"
#include "FloatFormat.h"
#include "kxEdit.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxValueTypes.h"
#include "kxVariants.h"

namespace {

// Booleans and dates are values a numeric editor cannot show.
bool TextEditIsNumber(const Variant& V) {
  return VarIsNumber(V) && (V.Deref().Type() & varTypeMask) != varBoolean;
}

[[noreturn]] void RaiseNumericConvertError() {
  throw EConvertError(LoadResourceStringText(&SkxEditNumericValueConvertError));
}

void InitializeTextEditProperties() {
  GetRegisteredEditProperties()->Register(&TkxTextEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryTextItem));
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxTextEditPropertiesUnit{"kxTextEditProperties", InitializeTextEditProperties,
                                          nullptr};

// Returns a text of the same byte length: under ecUpperCase, "ab-1" becomes "AB-1", and bytes
// outside the ASCII letters stay as they are.
AnsiString TextEditConvertCharCase(const AnsiString& AText, TEditCharCase ACharCase,
                                   const TSysLocale& ALocale) {
  AnsiString result = AText;
  if (ACharCase == ecNormal) return result;
  // Only ASCII: a locale's case rules would change accented letters. The
  // trail byte of a double-byte character may look like an ASCII letter and
  // is left alone.
  for (int i = 1; i <= static_cast<int>(result.size()); ++i) {
    // ByteType counts bytes from 1 while the string is indexed from 0, hence the i - 1.
    char& ch = result[i - 1];
    if (ALocale.FarEast && ByteType(result, i, ALocale) == mbTrailByte) continue;
    if (ACharCase == ecUpperCase && ch >= 'a' && ch <= 'z')
      ch = static_cast<char>(ch - 'a' + 'A');
    else if (ACharCase == ecLowerCase && ch >= 'A' && ch <= 'Z')
      ch = static_cast<char>(ch - 'A' + 'a');
  }
  return result;
}

// ---------------------------------------------------------------------------
// TkxTextEditLookupItems

void TkxTextEditLookupItems::DefineProperties(TFiler* Filer) {
  // The strings are written only when the list has items, so an empty list leaves nothing in the
  // stream.
  TStringList::DefineProperties(Filer);
  Filer->DefineProperty("Strings", TReaderProc(this, &TkxTextEditLookupItems::ReadStrings),
                        TWriterProc(this, &TkxTextEditLookupItems::WriteStrings), GetCount() > 0);
}

// Replaces the present items with those of the stream. The update bracket joins the many additions
// into one change, and the scope exit closes it even if reading fails halfway.
void TkxTextEditLookupItems::ReadStrings(TReader* Reader) {
  Reader->ReadListBegin();
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  Clear();
  while (!Reader->EndOfList()) {
    // NextValue looks at the kind of the coming value without consuming it, so the matching read
    // can follow. Wide strings are converted to the code page and plain ones are taken as they
    // are.
    if (Reader->NextValue() == vaWString)
      Add(WideStringToString(Reader->ReadWideString()));
    else
      Add(Reader->ReadString());
  }
  Reader->ReadListEnd();
}

// Writes the begin and end marks that ReadStrings relies on to find where the items stop.
void TkxTextEditLookupItems::WriteStrings(TWriter* Writer) {
  Writer->WriteListBegin();
  const int count = GetCount();
  for (int i = 0; i < count; ++i) Writer->WriteString(Get(i));
  Writer->WriteListEnd();
}

// ---------------------------------------------------------------------------
// TkxTextEditPropertiesValues

void TkxTextEditPropertiesValues::Assign(TPersistent* Source) {
  // A source of another class leaves these four flags alone, and the base still handles its own
  // part.
  if (auto* src = dynamic_cast<TkxTextEditPropertiesValues*>(Source)) {
    DisplayFormat = src->DisplayFormat;
    MaxLength = src->MaxLength;
    MaxValue = src->MaxValue;
    MinValue = src->MinValue;
  }
  TkxCustomEditPropertiesValues::Assign(Source);
}

void TkxTextEditPropertiesValues::RestoreDefaults() {
  TkxCustomEditPropertiesValues::RestoreDefaults();
  DisplayFormat = false;
  MaxLength = false;
  MaxValue = false;
  MinValue = false;
}

// ---------------------------------------------------------------------------
// TkxCustomTextEditProperties: life

TkxCustomTextEditProperties::TkxCustomTextEditProperties(TPersistent* AOwner)
    : TkxCustomEditProperties(AOwner) {
  lookupItems_ = ::Create<TkxTextEditLookupItems>();
  lookupItems_->OnChange = TNotifyEvent(this, &TkxCustomTextEditProperties::LookupItemsChanged);
  // From here on the format controller holds a pointer to this object, which the destructor has to
  // withdraw.
  GetFormatController()->AddListener(this);
}

TkxCustomTextEditProperties::~TkxCustomTextEditProperties() {
  // The listener is removed before the items are freed, so no format notification can reach an
  // object that is partly destroyed.
  GetFormatController()->RemoveListener(this);
  FreeAndNil(lookupItems_);
}

void TkxCustomTextEditProperties::LookupItemsChanged(TObject*) { Changed(); }

void TkxCustomTextEditProperties::ChangedGuarded() {
  // The earlier state is restored rather than false, so a nested call does not end the guard of
  // the outer one; the scope exit does this even if Changed throws.
  const bool saved = inChangedGuarded_;
  inChangedGuarded_ = true;
  TkxEditScopeExit restore([this, saved] { inChangedGuarded_ = saved; });
  Changed();
}

void TkxCustomTextEditProperties::AlignmentChanged(TObject* Sender) {
  // The bracket gathers the notifications of the inherited step into one, and it is closed even
  // when that step throws.
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomEditProperties::AlignmentChanged(Sender);
}

void TkxCustomTextEditProperties::SetAlignment(TkxEditAlignment* Value) {
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomEditProperties::SetAlignment(Value);
}

// ---------------------------------------------------------------------------
// Readers and writers

void TkxCustomTextEditProperties::SetCharCase(TEditCharCase AValue) { SetField(charCase_, AValue); }
void TkxCustomTextEditProperties::SetEchoMode(TkxEditEchoMode Value) { SetField(echoMode_, Value); }
void TkxCustomTextEditProperties::SetHideCursor(bool Value) { SetField(hideCursor_, Value); }
void TkxCustomTextEditProperties::SetHideSelection(bool Value) { SetField(hideSelection_, Value); }
void TkxCustomTextEditProperties::SetOEMConvert(bool Value) { SetField(oemConvert_, Value); }

void TkxCustomTextEditProperties::SetFixedListIncrementalSearch(bool Value) {
  if (fixedListIncrementalSearch_ == Value) return;
  fixedListIncrementalSearch_ = Value;
  // Only the fixed-list style shows the search.
  if (GetEditingStyle() == esFixedList) Changed();
}

// Without a provider the answer is 0.
int TkxCustomTextEditProperties::GetDefaultMaxLength() {
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  return provider ? provider->DefaultMaxLength() : 0;
}

int TkxCustomTextEditProperties::MaxLength() {
  return AssignedValues()->MaxLength ? maxLength_ : GetDefaultMaxLength();
}

void TkxCustomTextEditProperties::SetMaxLength(int AValue) {
  if (AValue < 0) AValue = 0;
  // The flag is tested along with the value, so setting the very value the provider supplies still
  // counts as a change. If the provider gives 20 and 20 is set here, the length becomes assigned
  // and stays 20 whatever the provider says later.
  if (AssignedValues()->MaxLength && maxLength_ == AValue) return;
  AssignedValues()->MaxLength = true;
  maxLength_ = AValue;
  Changed();
}

double TkxCustomTextEditProperties::MaxValue() {
  if (AssignedValues()->MaxValue) return maxValue_;
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  return provider ? provider->DefaultMaxValue() : 0.0;
}

// An assigned minimum holds the maximum up: with a minimum of 10, setting 5 stores 10. Both limits
// are then equal, which ClampToRange and ValidateDisplayValue treat as no range. A minimum that
// comes just from the provider is not considered here.
void TkxCustomTextEditProperties::SetMaxValue(double Value) {
  if (AssignedValues()->MinValue && Value < minValue_) Value = minValue_;
  if (AssignedValues()->MaxValue && maxValue_ == Value) return;
  AssignedValues()->MaxValue = true;
  maxValue_ = Value;
  Changed();
}

double TkxCustomTextEditProperties::MinValue() {
  if (AssignedValues()->MinValue) return minValue_;
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  return provider ? provider->DefaultMinValue() : 0.0;
}

// The mirror of SetMaxValue: with an assigned maximum of 5, setting 10 stores 5. The outcome
// therefore depends on which limit is set first.
void TkxCustomTextEditProperties::SetMinValue(double Value) {
  if (AssignedValues()->MaxValue && Value > maxValue_) Value = maxValue_;
  if (AssignedValues()->MinValue && minValue_ == Value) return;
  AssignedValues()->MinValue = true;
  minValue_ = Value;
  Changed();
}

// An assigned format wins even when it is empty. A provider's empty format, in contrast, counts as
// none and leads on to the default format.
AnsiString TkxCustomTextEditProperties::DisplayFormat() {
  if (AssignedValues()->DisplayFormat) return displayFormat_;
  if (IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider()) {
    const AnsiString format = WideStringToString(provider->DefaultDisplayFormat());
    if (!format.empty()) return format;
  }
  AnsiString format;
  GetDefaultDisplayFormat(format);
  return format;
}

void TkxCustomTextEditProperties::SetDisplayFormat(const AnsiString& Value) {
  // Assigning an empty format for the first time passes this test because the flag is still false,
  // so it does take effect over the provider's format.
  if (AssignedValues()->DisplayFormat && displayFormat_ == Value) return;
  AssignedValues()->DisplayFormat = true;
  displayFormat_ = Value;
  Changed();
}

void TkxCustomTextEditProperties::SetLookupItems(TStrings* Value) {
  // The list reports the change itself.
  lookupItems_->Assign(Value);
}

// ---------------------------------------------------------------------------
// Storing

void TkxCustomTextEditProperties::DefineProperties(TFiler* Filer) {
  TkxCustomEditProperties::DefineProperties(Filer);
  // An empty string is never stored as a property value, so an assigned
  // empty format needs a flag of its own.
  Filer->DefineProperty(
      "IsDisplayFormatAssigned",
      TReaderProc(this, &TkxCustomTextEditProperties::ReadIsDisplayFormatAssigned),
      TWriterProc(this, &TkxCustomTextEditProperties::WriteIsDisplayFormatAssigned),
      AssignedValues()->DisplayFormat && displayFormat_.empty());
}

void TkxCustomTextEditProperties::ReadIsDisplayFormatAssigned(TReader* Reader) {
  // Restores just the flag; the format itself is still empty, as it was when stored.
  AssignedValues()->DisplayFormat = Reader->ReadBoolean();
  Changed();
}

void TkxCustomTextEditProperties::WriteIsDisplayFormatAssigned(TWriter* Writer) {
  // The value is constant because the property is written only while an empty format is assigned.
  Writer->WriteBoolean(true);
}

// ---------------------------------------------------------------------------
// Copying

void TkxCustomTextEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomTextEditProperties*>(Source);
  if (!src) {
    TkxCustomEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomEditProperties::Assign(Source);
  SetCharCase(src->CharCase());
  SetEchoMode(src->EchoMode());
  SetFixedListIncrementalSearch(src->FixedListIncrementalSearch());
  SetHideCursor(src->HideCursor());
  SetHideSelection(src->HideSelection());
  SetMaxLength(src->MaxLength());
  validChars_ = src->validChars_;
  TkxTextEditPropertiesValues* values = AssignedValues();
  // The flags are cleared before the limits are copied, because the setters hold each limit
  // against the other assigned one. Copying 0..10 over 100..200 would otherwise raise the new
  // maximum of 10 to the old minimum of 100. Clearing also leaves unassigned here whatever the
  // source has not assigned.
  values->DisplayFormat = false;
  values->MaxValue = false;
  values->MinValue = false;
  if (src->AssignedValues()->DisplayFormat) SetDisplayFormat(src->DisplayFormat());
  if (src->AssignedValues()->MaxValue) SetMaxValue(src->MaxValue());
  if (src->AssignedValues()->MinValue) SetMinValue(src->MinValue());
  SetOEMConvert(src->OEMConvert());
  SetImmediateUpdateText(src->ImmediateUpdateText());
  // Unsorted while copying, so the items keep the source's order.
  lookupItems_->SetSorted(false);
  lookupItems_->Assign(src->LookupItems());
  lookupItems_->SetSorted(src->LookupItemsSorted());
  OnNewLookupDisplayText = src->OnNewLookupDisplayText;
}

// ---------------------------------------------------------------------------
// Display

void TkxCustomTextEditProperties::ApplyEchoModeAndCharCase(AnsiString& AText,
                                                           const TSysLocale& ALocale) {
  // The mask comes first and ends the work, since letter case has no meaning for stars.
  if (echoMode_ == eemPassword) {
    // One "*" per character: a star per byte would show how many characters
    // of the password are double-byte ones.
    int count = 0;
    // Trail bytes are not counted: two double-byte characters and one single-byte character take 5
    // bytes and give 3 stars.
    for (int i = 1; i <= static_cast<int>(AText.size()); ++i)
      if (ByteType(AText, i, ALocale) != mbTrailByte) ++count;
    // Wiped before the assignment, which may move to another buffer and leave the old characters
    // in memory.
    WipeText(AText);
    AText.assign(count, '*');
    return;
  }
  // The text it replaces may be an account's value: wiped, and not copied
  // where nothing changes.
  if (charCase_ == ecNormal) return;
  AnsiString converted = TextEditConvertCharCase(AText, charCase_, ALocale);
  WipeText(AText);
  AText = std::move(converted);
}

void TkxCustomTextEditProperties::DoNewLookupDisplayText(TObject* ASender,
                                                         const AnsiString& AText) {
  if (OnNewLookupDisplayText) OnNewLookupDisplayText(ASender, AText);
}

// The whole text must equal an item, letter case ignored; a mere prefix is not enough.
bool TkxCustomTextEditProperties::IsLookupItemText(const AnsiString& AText) {
  const int count = lookupItems_->Count();
  for (int i = 0; i < count; ++i)
    if (AnsiSameText(lookupItems_->Strings(i), AText)) return true;
  return false;
}

// Under the two list styles a text outside the items is refused, provided lookup data is in use.
// An empty text passes. The letter case is changed only on acceptance, so a refused text comes
// back as it was given.
bool TkxCustomTextEditProperties::ValidateLookupText(AnsiString& AText, bool AEditFocused) {
  (void)AEditFocused;
  if (AText.empty()) return true;
  const TkxEditEditingStyle style = GetEditingStyle();
  if ((style == esEditList || style == esFixedList) && UsesLookupData() && !IsLookupItemText(AText))
    return false;
  AText = TextEditConvertCharCase(AText, charCase_, SysLocale());
  return true;
}

// Null and values that are not strings pass untouched. An accepted string is written back in its
// converted letter case, so callers that need the original must pass a copy.
bool TkxCustomTextEditProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
  if (AEditValue.IsNull() || !VarIsString(AEditValue)) return true;
  AnsiString text = VarToStr(AEditValue);
  if (!ValidateLookupText(text, AEditFocused)) return false;
  AEditValue = Variant(text);
  return true;
}

// Accepts a number or a text that reads as one and raises EConvertError otherwise, for a boolean
// as well.
double TkxCustomTextEditProperties::NumericValue(const Variant& AValue) {
  if (TextEditIsNumber(AValue)) return AValue.AsDouble();
  if (!VarIsString(AValue)) RaiseNumericConvertError();
  double value = 0.0;
  // The framework's separators, as the text is shown with them.
  if (!TryStrToFloat(VarToStr(AValue), value, FormatSettings())) RaiseNumericConvertError();
  return value;
}

// Chooses the format for a number being edited, with three outcomes: true with a format to apply,
// true with an empty format for the bare number, and false when the provider defines a display
// format but gives no format string, in which case the caller uses fixed currency decimals.
bool TkxCustomTextEditProperties::FocusedNumberFormat(AnsiString& AFormat) {
  AFormat.clear();
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  if (provider && provider->IsOnGetTextAssigned()) {
    // The bound field makes its own text; the editor shows the bare number.
  } else if (AssignedValues()->DisplayFormat) {
    AFormat = displayFormat_;
  } else if (provider && !provider->DefaultDisplayFormat().empty()) {
    AFormat = WideStringToString(provider->DefaultDisplayFormat());
  } else if (provider && provider->IsDisplayFormatDefined(true)) {
    return false;
  }
  return true;
}

void TkxCustomTextEditProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                      Variant& ADisplayValue, bool AEditFocused) {
  if (!IsValueNumeric()) {
    ADisplayValue = Variant(EditVariantText(AEditValue));
    return;
  }
  // Tested before NumericValue, which raises an error for a value that is neither a number nor a
  // text.
  if (VarIsSoftNull(AEditValue)) {
    GetEmptyDisplayValue(ADisplayValue);
    return;
  }
  const double value = NumericValue(AEditValue);
  if (!AEditFocused) {
    ADisplayValue = Variant(FormatFloat(DisplayFormat(), value));
    return;
  }
  AnsiString format;
  if (!FocusedNumberFormat(format)) {
    // Fixed notation has no thousands separators: with 2 currency decimals, 1234.5 becomes
    // 1234.50. Currency carries four decimals, so finer digits are rounded away here and in the
    // general form below.
    ADisplayValue =
        Variant(CurrToStrF(Currency(value), ffFixed, FormatSettings().CurrencyDecimals));
    return;
  }
  if (format.empty())
    ADisplayValue = Variant(CurrToStrF(Currency(value), ffGeneral, 0));
  else
    ADisplayValue = Variant(FormatFloat(format, value));
}

void TkxCustomTextEditProperties::DisplayValueFromEditValue(const Variant& AEditValue,
                                                            bool AEditFocused,
                                                            Variant& ADisplayValue) {
  // The check may rewrite its argument, so it works on a copy. A refused value is then shown from
  // the original, with no change of letter case from the check.
  Variant value = AEditValue;
  if (IsEditValueValid(value, AEditFocused))
    PrepareDisplayValue(value, ADisplayValue, AEditFocused);
  else if (VarIsDate(AEditValue))
    ADisplayValue = Variant(DateTimeToStr(VarToDateTime(AEditValue)));
  else
    ADisplayValue = Variant(EditVariantText(AEditValue));
}

// Formats as for an unfocused editor and applies the mask or letter case last, so the result is
// what the user would see and not the stored value.
WideString TkxCustomTextEditProperties::GetDisplayText(const Variant& AEditValue, bool) {
  Variant displayValue;
  DisplayValueFromEditValue(AEditValue, false, displayValue);
  AnsiString text = EditVariantText(displayValue);
  ApplyEchoModeAndCharCase(text);
  return StringToWideString(text);
}

// Compares what is shown: with the format "0.00", the values 1.001 and 1.004 both read 1.00 and
// count as equal. In the same way, masked texts of equal length are equal. Properties of an
// unrelated class never match.
bool TkxCustomTextEditProperties::CompareDisplayValues(const Variant& AEditValue1,
                                                       TkxCustomEditProperties* AProperties2,
                                                       const Variant& AEditValue2) {
  auto* other = dynamic_cast<TkxCustomTextEditProperties*>(AProperties2);
  if (!other) return false;
  return GetDisplayText(AEditValue1, true) == other->GetDisplayText(AEditValue2, true);
}

uint16_t TkxCustomTextEditProperties::GetSupportedOperations() {
  // The base answers the editing buttons when there are any.
  return TkxCustomEditProperties::GetSupportedOperations() | esoAutoHeight | esoFiltering |
         esoHorzAlignment | esoIncSearch | esoSorting;
}

// ---------------------------------------------------------------------------
// Range and validation

void TkxCustomTextEditProperties::ClampToRange(const Variant& AValue, Variant& AResult) {
  AResult = AValue;
  if (!TextEditIsNumber(AValue)) return;
  const double minValue = MinValue();
  const double maxValue = MaxValue();
  // A maximum not above the minimum means that no range is set, as with the defaults of 0 and 0.
  // With 0..10, by contrast, 12 becomes 10 and -3 becomes 0.
  if (maxValue <= minValue) return;
  const double value = AValue.AsDouble();
  if (value < minValue)
    AResult = Variant(minValue);
  else if (value > maxValue)
    AResult = Variant(maxValue);
}

void TkxCustomTextEditProperties::GetDefaultValidationErrorText(int AErrorKind, AnsiString& AText) {
  if (AErrorKind == kxTextEditValueOutOfBoundsError)
    AText = LoadResourceStringText(&SkxEditValueOutOfBounds);
  else
    TkxCustomEditProperties::GetDefaultValidationErrorText(AErrorKind, AText);
}

// Raises AError when the value lies outside the limits and never clears it, so an error set
// earlier survives. The limits themselves are allowed. The caller makes sure that the maximum is
// above the minimum; with both at 0, any other number would be refused.
void TkxCustomTextEditProperties::CheckValueRange(const Variant& ADisplayValue,
                                                  AnsiString& AErrorText, TkxCustomEdit* AEdit,
                                                  bool& AError) {
  // Without an editor (a host validating a cell) a text is read as a number
  // with the framework's separators, as it was shown.
  Variant value = ADisplayValue;
  double number = 0.0;
  // The editor converts its own display value, which may follow rules that plain number parsing
  // does not know.
  if (AEdit)
    AEdit->PrepareEditValue(ADisplayValue, value, AEdit->IsEditFocused());
  else if (VarIsString(ADisplayValue) &&
           TryStrToFloat(VarToStr(ADisplayValue), number, FormatSettings()))
    value = Variant(number);
  // Dates are compared by their numeric value. Anything that is still neither a number nor a date,
  // such as unreadable text, passes without an error from this check.
  if (!TextEditIsNumber(value) && !VarIsDate(value)) return;
  number = value.AsDouble();
  if (number < MinValue() || number > MaxValue()) {
    AError = true;
    GetDefaultValidationErrorText(kxTextEditValueOutOfBoundsError, AErrorText);
  }
}

void TkxCustomTextEditProperties::ValidateDisplayValue(Variant& ADisplayValue,
                                                       AnsiString& AErrorText, bool& AError,
                                                       TkxCustomEdit* AEdit) {
  // The range is checked before the inherited step, which thus receives the error flag and text
  // this check has left.
  if (IsValueNumeric() && MaxValue() > MinValue())
    CheckValueRange(ADisplayValue, AErrorText, AEdit, AError);
  TkxCustomEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

// ---------------------------------------------------------------------------
// TkxTextEditProperties

const TPropTable& TkxTextEditProperties::PublishedProperties() {
  using P = TkxTextEditProperties;
  // A property equal to its Default is not stored, so these values have to agree with what a new
  // object starts with. Where a provider or another source may supply the value, StoredIf asks a
  // method instead of comparing with a constant.
  static constexpr TPropInfo props[] = {
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::BeepOnError, &P::SetBeepOnError>("BeepOnError").Default(false),
      Published<&P::CharCase, &P::SetCharCase>("CharCase").Default(ecNormal),
      Published<&P::EchoMode, &P::SetEchoMode>("EchoMode").Default(eemNormal),
      Published<&P::HideSelection, &P::SetHideSelection>("HideSelection").Default(true),
      Published<&P::LookupItems, &P::SetLookupItems>("LookupItems"),
      Published<&P::LookupItemsSorted, &P::SetLookupItemsSorted>("LookupItemsSorted")
          .Default(false),
      Published<&P::MaxLength, &P::SetMaxLength>("MaxLength").StoredIf<&P::IsMaxLengthStored>(),
      Published<&P::OEMConvert, &P::SetOEMConvert>("OEMConvert").Default(false),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing>(
          "UseLeftAlignmentOnEditing")
          .Default(true),
      Published<&P::ValidateOnEnter, &P::SetValidateOnEnter>("ValidateOnEnter").Default(false),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnNewLookupDisplayText, &P::OnNewLookupDisplayText>("OnNewLookupDisplayText"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  // Built once, on the first call, and joined to the inherited table so that the properties of the
  // base stay reachable.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxTextEditLookupItems)
KL_CLASS_IMPL(TkxTextEditPropertiesValues)
KL_CLASS_IMPL(TkxCustomTextEditProperties)
KL_CLASS_IMPL(TkxTextEditProperties)
