/*
 * Edits a date as text or through a drop-down calendar. The properties object turns text into date
 * numbers and back and validates input; the editor holds the value, and the calendar reports a
 * picked day to it. Because the text being edited shows the day alone, the editor keeps the time
 * of day apart: storing a value sets it, and converting text to a value puts it back. Validation
 * may replace the kept time, so it must come before that conversion.
 */
#include "kxDateEdit.h"

#include <cmath>

#include "DateUtils.h"
#include "SysUtils.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxEditRepository.h"
#include "kxFormatController.h"
#include "kxVariants.h"

namespace {

AnsiString ConvertError() { return LoadResourceStringText(&SkxEditDateConvertError); }

// The day part (toward zero) and the time of day of a date number.
double DayOf(double AValue) { return std::trunc(AValue); }
// The time counts away from day 0 on both sides: 2.75 and -2.75 both give 0.75, and WithTime(-2,
// 0.75) makes -2.75 again, where plain adding would make -1.25.
double TimeOf(double AValue) { return std::fabs(AValue - std::trunc(AValue)); }
// The kept time added for dates from the zero day on, subtracted before it.
double WithTime(double ADay, double ATime) { return ADay >= 0 ? ADay + ATime : ADay - ATime; }

// The plain text-to-date conversion (the variant route): NullDate for none.
TDateTime PlainTextToDate(const AnsiString& AText) {
  TDateTime date = NullDate;
  TextToDateTimeSafe(AText, true, date);
  return date;
}

bool SameDateValue(const Variant& AValue, double ADate) {
  // A string or Null in AValue is never the same, even if the text names that day, so
  // StoreValidatedValue reports a change when a date replaces text.
  return (VarIsDate(AValue) || VarIsNumber(AValue)) && AValue.AsDouble() == ADate;
}

void InitializeDateEdit() {
  GetRegisteredEditProperties()->Register(&TkxDateEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryDateItem));
}

}  // namespace

const TUnitEntry kxDateEditUnit{"kxDateEdit", InitializeDateEdit, nullptr};

// ---------------------------------------------------------------------------
// TkxDateEditPropertiesValues

void TkxDateEditPropertiesValues::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TkxDateEditPropertiesValues*>(Source))
    DateButtons = src->DateButtons;
  TkxTextEditPropertiesValues::Assign(Source);
}

void TkxDateEditPropertiesValues::RestoreDefaults() {
  TkxTextEditPropertiesValues::RestoreDefaults();
  DateButtons = false;
}

// ---------------------------------------------------------------------------
// TkxCustomDateEditProperties

void TkxCustomDateEditProperties::AfterConstruction() {
  TkxCustomPopupEditProperties::AfterConstruction();
  BeginUpdate();
  // The fields are written directly, without their setters, so the mask is not rebuilt for each;
  // UpdateEditMask does it once, after inputKind_ is known.
  dateOnError_ = deNoChange;
  inputKind_ = ikRegExpr;
  saveTime_ = true;
  showTime_ = true;
  SetCaseInsensitive(true);
  SetImmediateDropDown(false);
  SetPopupSizeable(false);
  UpdateEditMask();
  EndUpdate(false);
}

TkxCustomEditClass TkxCustomDateEditProperties::ClassGetContainerClass() {
  return &TkxDateEdit::StaticClass();
}

void TkxCustomDateEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomDateEditProperties*>(Source);
  if (!src) {
    TkxCustomPopupEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomPopupEditProperties::Assign(Source);
  // Cleared first, so a source that uses the default buttons leaves this object on the default
  // too. With the flag off, SetDateButtons cannot return early and stores the source's set.
  AssignedValues()->DateButtons = false;
  if (src->IsDateButtonsStored()) SetDateButtons(src->DateButtons());
  SetDateOnError(src->dateOnError_);
  SetInputKind(src->inputKind_);
  SetSaveTime(src->saveTime_);
  SetShowTime(src->showTime_);
}

void TkxCustomDateEditProperties::UpdateEditMask() {
  const TkxFormatController* controller = GetFormatController();
  // The mask texts are fetched from the format controller on each call, not kept here. ikStandard
  // empties the mask and leaves the mask kind as it was.
  switch (inputKind_) {
    case ikMask:
      SetMaskKind(emkStandard);
      SetEditMask(controller->DateEditMask());
      break;
    case ikRegExpr:
      SetMaskKind(emkRegExprEx);
      SetEditMask(controller->SmartInputPattern());
      break;
    case ikStandard:
      SetEditMask(AnsiString());
      break;
  }
}

void TkxCustomDateEditProperties::Changed() {
  // The setters inside UpdateEditMask may call Changed again; the lock stops that, and
  // EndUpdate(false) ends it without a further call. Under an outer lock the mask is left alone.
  if (!IsChangedLocked()) {
    BeginUpdate();
    TkxEditScopeExit endUpdate([this] { EndUpdate(false); });
    UpdateEditMask();
  }
  TkxCustomPopupEditProperties::Changed();
}

TDateButtons TkxCustomDateEditProperties::DateButtons() const {
  return IsDateButtonsStored() ? dateButtons_ : TDateButtons{btnClear, btnToday};
}

void TkxCustomDateEditProperties::SetDateButtons(TDateButtons Value) {
  // The flag is tested too: setting the default pair by hand still marks it as assigned.
  if (IsDateButtonsStored() && dateButtons_ == Value) return;
  dateButtons_ = Value;
  AssignedValues()->DateButtons = true;
  Changed();
}

void TkxCustomDateEditProperties::SetDateOnError(TDateOnError Value) {
  if (dateOnError_ == Value) return;
  dateOnError_ = Value;
  Changed();
}

void TkxCustomDateEditProperties::SetInputKind(TkxInputKind Value) {
  if (inputKind_ == Value) return;
  inputKind_ = Value;
  Changed();
}

void TkxCustomDateEditProperties::SetSaveTime(bool Value) {
  if (saveTime_ == Value) return;
  saveTime_ = Value;
  Changed();
}

void TkxCustomDateEditProperties::SetShowTime(bool Value) {
  if (showTime_ == Value) return;
  showTime_ = Value;
  Changed();
}

AnsiString TkxCustomDateEditProperties::MaskEmptyText(TkxCustomEdit* AEdit) {
  // Callers compare a text with this to learn that nothing was entered. The mode of the editor
  // comes first, then the properties' cached one; without a mask, nothing entered is plain empty
  // text.
  if (!IsMasked()) return AnsiString();
  if (auto* edit = dynamic_cast<TkxCustomMaskEdit*>(AEdit); edit && edit->Mode())
    return edit->Mode()->GetEmptyText();
  if (TkxMaskEditCustomMode* mode = CachedMode()) return mode->GetEmptyText();
  return EmptyString();
}

AnsiString TkxCustomDateEditProperties::DateText(TDateTime ADate) const {
  return DateToDisplayText(inputKind_ == ikMask, ADate);
}

Variant TkxCustomDateEditProperties::TextToEditValue(const AnsiString& AText,
                                                     TkxCustomEdit* AEdit) {
  // Tested before the parse, so an emptied editor gives Null even under deToday. Text that is not
  // a date gives today under deToday and Null under the other settings.
  if (AText == MaskEmptyText(AEdit)) return Null();
  const TDateTime date = PlainTextToDate(AText);
  if (date != NullDate) return Variant(static_cast<double>(date));
  if (dateOnError_ == deToday) return Variant(static_cast<double>(::Date()));
  return Null();
}

bool TkxCustomDateEditProperties::IsEditValueValid(Variant& AEditValue, bool) {
  if (VarIsString(AEditValue)) {
    try {
      // Under deToday unreadable text becomes today's date and so passes as valid. An exception
      // from the conversion means not valid.
      const Variant v = TextToEditValue(VarToStr(AEditValue));
      return !v.IsNull() && v.AsDouble() != NullDate;
    } catch (const Exception&) {
      return false;
    }
  }
  return AEditValue.IsNull() || AEditValue.IsEmpty() || VarIsDate(AEditValue) ||
         VarIsNumber(AEditValue);
}

void TkxCustomDateEditProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                      Variant& ADisplayValue, bool AEditFocused) {
  AnsiString text;
  if (AEditValue.IsNull() || AEditValue.IsEmpty() ||
      (VarIsString(AEditValue) && VarToStr(AEditValue).empty())) {
    text = MaskEmptyText(OwningEdit());
  } else {
    double date = 0;
    if (VarIsString(AEditValue)) {
      const Variant v = TextToEditValue(VarToStr(AEditValue), OwningEdit());
      if (v.IsNull() || v.AsDouble() == NullDate) throw EConvertError(ConvertError());
      date = v.AsDouble();
    } else if (VarIsDate(AEditValue) || VarIsNumber(AEditValue)) {
      date = AEditValue.AsDouble();
    } else {
      throw EConvertError(ConvertError());
    }
    // The time is never shown while editing.
    if (AEditFocused)
      text = DateText(static_cast<double>(TruncDateTimeValue(date)));
    else
      text = DateToDisplayText(false,
                               showTime_ ? date : static_cast<double>(TruncDateTimeValue(date)));
  }
  ADisplayValue = Variant(text);
  if (AEditFocused && IsMasked()) {
    // A copy, because the inherited method may still read its first argument while writing
    // ADisplayValue.
    const Variant plain = ADisplayValue;
    TkxCustomPopupEditProperties::PrepareDisplayValue(plain, ADisplayValue, true);
  }
}

bool TkxCustomDateEditProperties::ValidateLookupText(AnsiString& AText, bool AEditFocused) {
  if (inputKind_ == ikStandard) return PlainTextToDate(AText) != NullDate;
  return TkxCustomPopupEditProperties::ValidateLookupText(AText, AEditFocused);
}

void TkxCustomDateEditProperties::ValidateDisplayValue(Variant& ADisplayValue,
                                                       AnsiString& AErrorText, bool& AError,
                                                       TkxCustomEdit* AEdit) {
  // Works in two passes. The first parses the text, lets OnValidate or DateOnError settle a
  // failure, and ends with an error or a date; the second checks the range, joins the kept time
  // and stores an empty result in the editor. An error normally brings back the text of the stored
  // value. Without a date editor, edit is null and nothing is stored.
  auto* edit = dynamic_cast<TkxCustomDateEdit*>(AEdit);
  TDateTime date = 0;
  bool changedByEvent = false;
  AErrorText = LoadResourceStringText(&SkxDateEditInvalidDate);
  const AnsiString emptyText = MaskEmptyText(AEdit);
  auto isEmptyText = [&] { return VarToStr(ADisplayValue) == emptyText; };
  auto currentText = [&] { return Variant(edit ? edit->CurrentDisplayText() : AnsiString()); };

  try {
    if (!isEmptyText()) {
      // Empty text skips the parse, so date stays 0, which differs from NullDate; the second pass
      // relies on this.
      AError = !SmartTextToDate(VarToStr(ADisplayValue), date);
      if (!AError && !saveTime_) date = static_cast<double>(TruncDateTimeValue(date));
      ADisplayValue = Variant(DateText(date));
    }
    if (OnValidate) {
      // The handler may free the editor, and these properties with it.
      TLiveToken editAlive(AEdit), alive(this);
      // Once a handler is assigned, DateOnError is not applied: the handler's AError stands, and a
      // text it lets through is parsed again because it may have been replaced.
      DoValidate(ADisplayValue, AErrorText, changedByEvent, AEdit, AError);
      if (!editAlive || !alive) return;
      if (!AError) AError = isEmptyText() ? false : !SmartTextToDate(VarToStr(ADisplayValue), date);
    } else if (AError) {
      if (dateOnError_ == deToday) {
        date = ::Date();
        // The failed parse left an empty text, which would read as "no
        // date" below: today's text takes its place.
        ADisplayValue = Variant(DateText(date));
      }
      // deNull turns the error into no date, and the second pass stores Null. deNoChange keeps the
      // error, which brings the old text back.
      if (dateOnError_ == deNull) date = NullDate;
      if (dateOnError_ != deNoChange) AError = false;
    }
  } catch (const Exception&) {
    AError = true;
  }
  if (AError) {
    if (!changedByEvent) ADisplayValue = currentText();
    return;
  }

  try {
    if (date == NullDate || isEmptyText()) {
      if (edit) {
        // Emptying the text removes only the day while a time is kept: 45000.5 becomes 0.5. With
        // date at NullDate, as deNull leaves it, the value becomes Null and the kept time goes
        // too.
        if (date != NullDate && edit->SavedTime() != 0 && saveTime_) {
          edit->StoreValidatedValue(VarFromDateTime(edit->SavedTime()));
        } else {
          edit->StoreValidatedValue(Null());
          edit->SetSavedTime(0);
        }
      }
    } else {
      if (!saveTime_) date = static_cast<double>(TruncDateTimeValue(date));
      // Limits apply only when the maximum exceeds the minimum, so equal bounds mean no limits.
      if (MaxValue() > MinValue()) {
        // The range check gets a date value, so ADisplayValue holds one for the moment and becomes
        // text again afterwards.
        ADisplayValue = VarFromDateTime(date);
        CheckValueRange(ADisplayValue, AErrorText, AEdit, AError);
        if (AError) {
          ADisplayValue = currentText();
          return;
        }
      }
      if (edit && !edit->IsDestroying()) {
        // A text without a time takes the kept one: day 45000 with 0.5 kept gives 45000.5. A time
        // in the text replaces the kept one, and PrepareEditValue later reads it from there.
        if (TimeOf(date) == 0 && edit->SavedTime() != 0) date = WithTime(date, edit->SavedTime());
        edit->SetSavedTime(saveTime_ ? TimeOf(date) : 0);
      }
      // Cut once more, since the kept time may just have been added.
      if (!saveTime_) date = static_cast<double>(TruncDateTimeValue(date));
      ADisplayValue = Variant(DateText(date));
    }
  } catch (const Exception&) {
    AError = true;
  }
  if (AError) ADisplayValue = currentText();
}

const TPropTable& TkxDateEditProperties::PublishedProperties() {
  using P = TkxDateEditProperties;
  // The defaults given here must match AfterConstruction: a property equal to its default is not
  // written out, so loading relies on the constructed value.
  static constexpr TPropInfo props[] = {
      Published<&P::DateButtons, &P::SetDateButtons>("DateButtons")
          .StoredIf<&P::IsDateButtonsStored>(),
      Published<&P::DateOnError, &P::SetDateOnError>("DateOnError").Default(deNoChange),
      Published<&P::InputKind, &P::SetInputKind>("InputKind").Default(ikRegExpr),
      Published<&P::MaxDate, &P::SetMaxDate>("MaxDate").StoredIf<&P::IsMaxValueStored>(),
      Published<&P::MinDate, &P::SetMinDate>("MinDate").StoredIf<&P::IsMinValueStored>(),
      Published<&P::SaveTime, &P::SetSaveTime>("SaveTime").Default(true),
      Published<&P::ShowTime, &P::SetShowTime>("ShowTime").Default(true),
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::ButtonGlyph, &P::SetButtonGlyph>("ButtonGlyph"),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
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
// TkxDateEditCalendar

TDateTime TkxDateEditCalendar::GetEditDate() {
  if (auto* edit = dynamic_cast<TkxCustomDateEdit*>(OwnerEdit())) return edit->Date();
  return TkxPopupCalendar::GetEditDate();
}

void TkxDateEditCalendar::RefreshShown() {
  // The layout comes first, so the hot area is worked out from the new positions.
  CalculateLayout();
  RefreshHotArea();
}

// ---------------------------------------------------------------------------
// TkxCustomDateEdit

void TkxCustomDateEdit::AfterConstruction() {
  TkxCustomPopupEdit::AfterConstruction();
  // The text is the value's, never the component's name.
  SetControlStyle(ControlStyle().Exclude(csSetCaption));
  calendar_ = Create<TkxDateEditCalendar>(this);
  calendar_->SetOwnerEdit(this);
  calendar_->SetVisible(false);
  if (PopupWindow()) calendar_->SetParent(PopupWindow());
  calendar_->OnHidePopup = TNotifyEvent(this, &TkxCustomDateEdit::CloseCalendar);
  calendar_->TodayButton()->LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
  calendar_->ClearButton()->LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
  Properties()->SetPopupControl(calendar_);
  dateDropDown_ = NullDate;
}

TkxCustomDateEdit::~TkxCustomDateEdit() {
  // calendar_ is cleared before the release, so the popup methods that test it do nothing if they
  // are reached during it.
  TkxDateEditCalendar* calendar = calendar_;
  calendar_ = nullptr;
  if (calendar) {
    // The popup editor gives the calendar back before it goes.
    if (HoldsPopupControl()) RestorePopupControl();
    calendar->Free();
  }
}

TDateTime TkxCustomDateEdit::Date() {
  const Variant value = EditValue();
  if (value.IsNull()) return NullDate;
  if (VarIsDate(value) || VarIsNumber(value)) return value.AsDouble();
  if (VarIsString(value)) return TextToDate(VarToStr(value));
  return NullDate;
}

void TkxCustomDateEdit::SetDate(TDateTime AValue) {
  if (AValue == NullDate) {
    ChangeEditValue(Null());
    return;
  }
  // The time in AValue is dropped in favour of the kept one: 45000.25 with 0.5 kept stores
  // 45000.5, and without SaveTime 45000.
  double value = DayOf(AValue);
  if (ActiveProperties()->SaveTime()) value = WithTime(value, savedTime_);
  ChangeEditValue(VarFromDateTime(value));
}

TDateTime TkxCustomDateEdit::TextToDate(const AnsiString& AText) {
  Variant value;
  PrepareEditValue(Variant(AText), value, Focused());
  return value.IsNull() ? NullDate : value.AsDouble();
}

void TkxCustomDateEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
  TkxCustomDateEditProperties* props = ActiveProperties();
  AEditValue = Null();
  // The kept time and the date variant follow even when the conversion raised.
  TkxEditScopeExit finish([&] {
    // Also the case after an exception: AEditValue was set to Null above and not yet replaced.
    if (AEditValue.IsNull()) return;
    double value = AEditValue.AsDouble();
    // The kept time replaces the text's own, so 45000.25 with 0.5 kept gives 45000.5.
    // ValidateDisplayValue must have saved a typed time before this runs.
    if (value != NullDate && props->SaveTime()) value = WithTime(DayOf(value), savedTime_);
    AEditValue = VarFromDateTime(value);
  });
  AEditValue = props->TextToEditValue(VarToStr(ADisplayValue), this);
}

void TkxCustomDateEdit::StoreEditValue(const Variant& AValue, bool AIsUserAction) {
  if (!IsDestroying()) {
    // savedTime_ is set before the inherited store, so code that runs during the store already
    // finds the new time. Null and text that is no date set it to 0.
    if (!ActiveProperties()->SaveTime()) {
      savedTime_ = 0;
    } else if (VarIsString(AValue)) {
      const TDateTime date = PlainTextToDate(VarToStr(AValue));
      savedTime_ = date == NullDate ? 0 : TimeOf(date);
    } else if (VarIsDate(AValue) || VarIsNumber(AValue)) {
      savedTime_ = TimeOf(AValue.AsDouble());
    } else {
      savedTime_ = 0;
    }
  }
  TkxCustomPopupEdit::StoreEditValue(AValue, AIsUserAction);
}

void TkxCustomDateEdit::StoreValidatedValue(const Variant& AValue) {
  // Read before the store, to tell afterwards whether the value changed; storing quietly leaves
  // the event to be raised here, and only for a real change.
  const Variant old = EditValue();
  const bool same = AValue.IsNull() ? old.IsNull() : SameDateValue(old, AValue.AsDouble());
  StoreEditValueQuietly(AValue);
  if (!same) DoEditValueChanged();
}

AnsiString TkxCustomDateEdit::CurrentDisplayText() {
  // ValidateDisplayValue calls this on its error paths, some of them outside its try blocks, so a
  // stored value that cannot be shown must not raise here.
  try {
    Variant text;
    ActiveProperties()->PrepareDisplayValue(EditValue(), text, true);
    return VarToStr(text);
  } catch (const Exception&) {
    return AnsiString();
  }
}

void TkxCustomDateEdit::EnsureValueInRange() {
  TkxCustomDateEditProperties* props = ActiveProperties();
  SetUserAction(ModifiedAfterEnter());
  // SetDate can run handlers that free the editor; the user-action flag is reset only if it still
  // exists.
  TLiveToken alive(this);
  TkxEditScopeExit clear([this, &alive] {
    if (alive) SetUserAction(false);
  });
  const TDateTime date = Date();
  if (props->MinValue() > date)
    SetDate(props->MinValue());
  else if (!(props->MaxValue() >= date))
    SetDate(props->MaxValue());
}

void TkxCustomDateEdit::DropDown() {
  Properties()->SetPopupControl(calendar_);
  TkxCustomPopupEdit::DropDown();
}

void TkxCustomDateEdit::SetupPopupWindow() {
  TkxCustomPopupEdit::SetupPopupWindow();
  TkxDateEditCalendar* calendar = calendar_;
  if (!calendar) return;
  calendar->HandleNeeded();
  calendar->SetColor(Style()->Color());
  const TkxLookAndFeelKind kind = Style()->LookAndFeel()->Kind();
  calendar->SetFlat(kind == lfFlat || kind == lfUltraFlat);
  calendar->SetDateButtons(ActiveProperties()->DateButtons());
  // Setting the calendar up reports nothing.
  calendar->OnDateTimeChanged = nullptr;
  // DateChanged takes the time of day from here, as the calendar is given a bare day.
  dateDropDown_ = Date();
  const TDateTime shown =
      static_cast<double>(TruncDateTimeValue(dateDropDown_ == NullDate ? ::Date() : dateDropDown_));
  calendar->SetFirstDate(shown);
  calendar->SetSelectDate(shown);
  // The size depends on the font, so the font comes before the layout and the size is read after
  // it.
  calendar->Font()->Assign(StyleFont());
  calendar->CalculateLayout();
  const TSize size = calendar->GetSize();
  calendar->SetBounds(calendar->Left(), calendar->Top(), size.cx, size.cy);
  // Attached last: the SetSelectDate above could otherwise come back as a pick by the user.
  calendar->OnDateTimeChanged = TNotifyEvent(this, &TkxCustomDateEdit::DateChanged);
}

void TkxCustomDateEdit::PopupWindowShowed(TObject* Sender) {
  TLiveToken alive(this);
  TkxCustomPopupEdit::PopupWindowShowed(Sender);
  if (alive && calendar_) calendar_->RefreshShown();
}

void TkxCustomDateEdit::DateChanged(TObject*) {
  if (!calendar_) return;
  TLiveToken alive(this);
  double date = calendar_->SelectDate();
  // Opened at 45000.5 and set to day 45010, the editor gets 45010.5. If it was opened without a
  // date, no time is added.
  if (ActiveProperties()->SaveTime() && date != NullDate)
    date = WithTime(date, TimeOf(dateDropDown_ == NullDate ? 0 : dateDropDown_));
  Variant text;
  ActiveProperties()->PrepareDisplayValue(date == NullDate ? Null() : VarFromDateTime(date), text,
                                          Focused());
  // The text is compared as well as the date, because typed text may differ from the stored value.
  // With both equal the editor does not enter editing.
  if (Date() == date && WideStringToString(GetDisplayText()) == VarToStr(text)) return;
  if (!DoEditing() || !alive) return;
  if (date == NullDate) {
    ChangeEditValue(Null());
  } else {
    ChangeEditValue(VarFromDateTime(date));
    if (alive) SelectAll();
  }
  // EnsureValueInRange reads this mark to treat its correction as a user action.
  if (alive) SetModifiedAfterEnter(true);
}

void TkxCustomDateEdit::CloseCalendar(TObject*) {
  // Posted, not done at once: the call comes from the calendar, which sits in the window being
  // closed.
  if (PopupWindow()) PostPopupCloseMessage(PopupWindow());
}

const TPropTable& TkxDateEdit::PublishedProperties() {
  using E = TkxDateEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::Properties, &E::SetProperties>("Properties"),
      Published<&E::DateProp, &E::SetDateProp>("Date"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxDateEditPropertiesValues)
KL_CLASS_IMPL(TkxCustomDateEditProperties)
KL_CLASS_IMPL(TkxDateEditProperties)
KL_CLASS_IMPL(TkxDateEditCalendar)
KL_CLASS_IMPL(TkxCustomDateEdit)
KL_CLASS_IMPL(TkxDateEdit)
