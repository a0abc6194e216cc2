/*
 * Connects an editor to a dataset field in both directions. Dataset events reach the data link,
 * which resolves the field, tracks whether it is being edited and modified, and tells the binding
 * to reload the editor. In the other direction the binding switches the dataset to edit mode,
 * marks the link modified, and stores the validated edit value when the link is asked to update
 * its data. The defaults provider follows the link's field and derives limits, formats and
 * permissions from it. Dataset and editor events may free these objects midway, so live tokens are
 * tested after such calls, and a write count keeps a store from reloading the editor.
 */
#include "kxDBEditDataBinding.h"

#include "FloatFormat.h"
#include "kxDBAdapters.h"
#include "kxEdit.h"
#include "kxVariants.h"

namespace {

bool IsStringFieldType(TFieldType AType) { return AType == ftString || AType == ftWideString; }

// Every control under AControl, at any depth, can be painted as a copy.
void MakeReplicatable(TControl* AControl) {
  AControl->SetControlStyle(AControl->ControlStyle() + TControlStyle{csReplicatable});
  if (auto* parent = dynamic_cast<TWinControl*>(AControl))
    for (int i = 0; i < parent->ControlCount(); ++i) MakeReplicatable(parent->Controls(i));
}

// Counts a write in progress for the scope's length; the dataset's events
// may free the editor and its binding meanwhile.
class TWriteScope {
 public:
  TWriteScope(const TObject* AOwner, int& ACount) : alive_(AOwner), count_(ACount) { ++count_; }
  ~TWriteScope() {
    // The count is a member of the owner, so it must not be touched once the owner is gone.
    if (alive_) --count_;
  }
  TWriteScope(const TWriteScope&) = delete;
  TWriteScope& operator=(const TWriteScope&) = delete;

 private:
  TLiveToken alive_;
  // A count and not a flag, so that writes can nest: when an inner scope ends, the count goes from
  // 2 to 1 and the outer write is still in progress.
  int& count_;
};

// Holds the editor's click lock for the scope's length, so that a value shown on behalf of the
// dataset does not pass for a click by the user. The token keeps the destructor away from an
// editor freed inside the scope.
class TClickLock {
 public:
  explicit TClickLock(TkxCustomEdit* AEdit) : edit_(AEdit), alive_(AEdit) {
    edit_->LockClick(true);
  }
  ~TClickLock() {
    if (alive_) edit_->LockClick(false);
  }
  TClickLock(const TClickLock&) = delete;
  TClickLock& operator=(const TClickLock&) = delete;

 private:
  TkxCustomEdit* edit_;
  TLiveToken alive_;
};

}  // namespace

// ---------------------------------------------------------------------------
// TkxCustomDBEditDefaultValuesProvider

TkxCustomDBEditDefaultValuesProvider::TkxCustomDBEditDefaultValuesProvider(TPersistent* AOwner)
    : TkxCustomEditDefaultValuesProvider(AOwner) {
  // Created without an owner, so the destructor has to free it. It reports the end of the watched
  // field, which belongs to others and may go before this provider does.
  freeNotificator_ = Create<TkxFreeNotificator>(nullptr);
  freeNotificator_->OnFreeNotification =
      TkxFreeNotificationEvent(this, &TkxCustomDBEditDefaultValuesProvider::FieldFreeNotification);
}

void TkxCustomDBEditDefaultValuesProvider::BeforeDestruction() {
  // Ends the watch on the field while the notificator still exists.
  SetField(nullptr);
  TkxCustomEditDefaultValuesProvider::BeforeDestruction();
}

TkxCustomDBEditDefaultValuesProvider::~TkxCustomDBEditDefaultValuesProvider() {
  FreeAndNil(freeNotificator_);
}

// Moves the watch from the old field to the new one, so that one field at most is watched. The
// order matters: RemoveSender needs the old pointer, which the assignment overwrites.
void TkxCustomDBEditDefaultValuesProvider::SetField(TField* Value) {
  if (Value == field_) return;
  if (field_ && freeNotificator_) freeNotificator_->RemoveSender(field_);
  field_ = Value;
  if (field_ && freeNotificator_) freeNotificator_->AddSender(field_);
}

void TkxCustomDBEditDefaultValuesProvider::FieldFreeNotification(TComponent* Sender) {
  if (Sender == field_) field_ = nullptr;
}

// The gate for the answers below: a field alone is not enough, its dataset must be open too.
// Otherwise each method falls back to a fixed answer, such as read-only, left-aligned or an empty
// format.
bool TkxCustomDBEditDefaultValuesProvider::IsDataAvailable() {
  return field_ && field_->DataSet() && field_->DataSet()->Active();
}

TAlignment TkxCustomDBEditDefaultValuesProvider::DefaultAlignment() {
  return IsDataAvailable() ? field_->Alignment() : taLeftJustify;
}

int TkxCustomDBEditDefaultValuesProvider::DefaultBlobKind() {
  if (!IsDataAvailable()) return 0;
  switch (field_->DataType()) {
    case ftMemo:
    case ftFmtMemo:
      return 3;
    case ftGraphic:
      return 2;
    case ftParadoxOle:
    case ftDBaseOle:
      return 4;
    // Other field types give the same 0 as a provider without data.
    default:
      return 0;
  }
}

bool TkxCustomDBEditDefaultValuesProvider::DefaultCanModify() {
  if (!IsDataAvailable() || DefaultReadOnly()) return false;
  // A lookup field that cannot be modified itself may still be editable, which
  // CanModifyLookupField decides. The data link's CanModify applies the same rule, and the two
  // should stay in step.
  return field_->CanModify() || (field_->Lookup() && CanModifyLookupField(field_));
}

WideString TkxCustomDBEditDefaultValuesProvider::DefaultDisplayFormat() {
  if (!IsDataAvailable()) return WideString();
  auto* numeric = dynamic_cast<TNumericField*>(field_);
  return numeric ? StringToWideString(numeric->DisplayFormat()) : WideString();
}

WideString TkxCustomDBEditDefaultValuesProvider::DefaultEditFormat() {
  if (!IsDataAvailable()) return WideString();
  auto* numeric = dynamic_cast<TNumericField*>(field_);
  return numeric ? StringToWideString(numeric->EditFormat()) : WideString();
}

WideString TkxCustomDBEditDefaultValuesProvider::DefaultEditMask() {
  return IsDataAvailable() ? StringToWideString(field_->EditMask()) : WideString();
}

bool TkxCustomDBEditDefaultValuesProvider::DefaultIsFloatValue() {
  if (!IsDataAvailable()) return false;
  const TFieldType type = field_->DataType();
  return type == ftFloat || type == ftCurrency || type == ftBCD;
}

int TkxCustomDBEditDefaultValuesProvider::DefaultMaxLength() {
  if (!IsDataAvailable()) return 0;
  // The field's size counts as a text length for the two string types alone: a string field of
  // size 20 gives 20, an integer field gives 0.
  return IsStringFieldType(field_->DataType()) ? field_->Size() : 0;
}

namespace {

// A float field's limit as its general text with the field's digits shows it.
double RoundedFloatLimit(double AValue, int APrecision) {
  // Goes through text to drop digits beyond the field's precision: with a precision of 4, a limit
  // of 1234.56 becomes "1235" and then 1235.
  return StrToFloat(FloatToStrF(AValue, ffGeneral, APrecision, 0));
}

}  // namespace

double TkxCustomDBEditDefaultValuesProvider::DefaultMaxValue() {
  if (!IsDataAvailable()) return 0;
  // The first class that fits decides. A field of another class gives 0, the same answer as
  // without data.
  if (auto* integer = dynamic_cast<TIntegerField*>(field_)) return integer->MaxValue();
  if (auto* real = dynamic_cast<TFloatField*>(field_))
    return RoundedFloatLimit(real->MaxValue(), real->Precision());
  if (auto* bcd = dynamic_cast<TBCDField*>(field_)) return bcd->MaxValue().ToDouble();
  return 0;
}

double TkxCustomDBEditDefaultValuesProvider::DefaultMinValue() {
  if (!IsDataAvailable()) return 0;
  if (auto* integer = dynamic_cast<TIntegerField*>(field_)) return integer->MinValue();
  if (auto* real = dynamic_cast<TFloatField*>(field_))
    return RoundedFloatLimit(real->MinValue(), real->Precision());
  if (auto* bcd = dynamic_cast<TBCDField*>(field_)) return bcd->MinValue().ToDouble();
  return 0;
}

int TkxCustomDBEditDefaultValuesProvider::DefaultPrecision() {
  if (!IsDataAvailable()) return 15;
  if (auto* real = dynamic_cast<TFloatField*>(field_)) return real->Precision();
  if (auto* bcd = dynamic_cast<TBCDField*>(field_)) return bcd->Precision();
  if (auto* aggregate = dynamic_cast<TAggregateField*>(field_)) return aggregate->Precision();
  // Field classes without a precision of their own share the answer given when no data is
  // available.
  return 15;
}

bool TkxCustomDBEditDefaultValuesProvider::DefaultReadOnly() {
  // Without data the answer is true, which keeps an editor with no open dataset from being edited.
  return IsDataAvailable() ? field_->ReadOnly() : true;
}

bool TkxCustomDBEditDefaultValuesProvider::DefaultRequired() {
  return IsDataAvailable() && field_->Required();
}

bool TkxCustomDBEditDefaultValuesProvider::IsBlob() {
  return IsDataAvailable() && field_->IsBlob();
}

bool TkxCustomDBEditDefaultValuesProvider::IsDisplayFormatDefined(bool AIsCurrencyAccepted) {
  if (!IsDataAvailable()) return false;
  // A field that makes its own text counts as formatted whatever its class. After that, the
  // currency flag counts if the caller accepts it, and a currency field that does not qualify this
  // way can still do so through its display format further down.
  if (field_->OnGetText) return true;
  if (auto* real = dynamic_cast<TFloatField*>(field_))
    if (real->Currency() && AIsCurrencyAccepted) return true;
  if (auto* bcd = dynamic_cast<TBCDField*>(field_))
    if (bcd->Currency() && AIsCurrencyAccepted) return true;
  if (auto* date = dynamic_cast<TDateTimeField*>(field_))
    if (!date->DisplayFormat().empty()) return true;
  if (auto* aggregate = dynamic_cast<TAggregateField*>(field_))
    if (!aggregate->DisplayFormat().empty() || (AIsCurrencyAccepted && aggregate->Currency()))
      return true;
  if (auto* numeric = dynamic_cast<TNumericField*>(field_))
    if (!numeric->DisplayFormat().empty()) return true;
  return false;
}

bool TkxCustomDBEditDefaultValuesProvider::IsOnGetTextAssigned() {
  return IsDataAvailable() && static_cast<bool>(field_->OnGetText);
}

bool TkxCustomDBEditDefaultValuesProvider::IsValidChar(char Ch) {
  if (!IsDataAvailable()) return false;
  // A field that makes its own text may show any character.
  if (field_->OnGetText) return true;
  return field_->IsValidChar(Ch);
}

// ---------------------------------------------------------------------------
// TkxEditFieldDataLink

TkxEditFieldDataLink::TkxEditFieldDataLink(TkxDBEditDataBinding* ADataBinding)
    : dataBinding_(ADataBinding) {
  SetVisualControl(true);
}

bool TkxEditFieldDataLink::IsBindingWriting() const {
  return dataBinding_ && dataBinding_->IsWriting();
}

bool TkxEditFieldDataLink::CanModify() const {
  TField* field = Field();
  if (ReadOnly() || !field) return false;
  return field->CanModify() || (field->Lookup() && CanModifyLookupField(field));
}

bool TkxEditFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  // Answers from the link's own state, which EditingChanged sets, and not from the request: a
  // field that cannot be modified gives false even while its dataset is in edit mode.
  return editing_;
}

void TkxEditFieldDataLink::SetFieldName(const AnsiString& Value) {
  if (Value == fieldName_) return;
  fieldName_ = Value;
  UpdateField();
}

void TkxEditFieldDataLink::UpdateField() {
  // A closed dataset or an empty name means no field, and no error is raised for it.
  if (!Active() || fieldName_.empty()) {
    SetField(nullptr);
    return;
  }
  // Resolved before the old field is let go: a dataset change that keeps the
  // field (every reload of a bound grid sends one) then costs the editor no
  // round through an empty field and back.
  TField* field = nullptr;
  try {
    field = Control() ? GetFieldProperty(DataSet(), Control(), fieldName_)
                      : DataSet()->FieldByName(fieldName_);
  } catch (...) {
    // A missing field raises, the field left cleared.
    SetField(nullptr);
    throw;
  }
  SetField(field);
}

void TkxEditFieldDataLink::SetField(TField* Value) {
  if (Value == Field()) return;
  field_ = Value;
  fieldAlive_ = TLiveToken(Value);
  TLiveToken alive(this);
  // The order matters: the defaults provider gets the new field first, then the edit state is
  // worked out, and last the value is loaded, which may depend on both. Each step can run event
  // handlers that free this link, hence the test after each one.
  if (dataBinding_) dataBinding_->DefaultValuesChanged();
  if (!alive) return;
  EditingChanged();
  if (!alive) return;
  // Null stands for the whole record, so the call passes RecordChanged's test for a particular
  // field.
  RecordChanged(nullptr);
  if (!alive) return;
  // A window laid out from the wrong side is made again.
  auto* control = dynamic_cast<TWinControl*>(Control());
  if (control && control->HandleAllocated()) {
    const bool right =
        (GetWindowLongA(control->Handle(), GWL_EXSTYLE) & WS_EX_RIGHT) == WS_EX_RIGHT;
    if (right != DBUseRightToLeftAlignment(control, Field()))
      control->Perform(CM_RECREATEWND, 0, 0);
  }
}

void TkxEditFieldDataLink::ActiveChanged() {
  TLiveToken alive(this);
  UpdateField();
  // Needed besides UpdateField: SetField does nothing when the field stays the same, yet the
  // provider's answers change when the dataset opens or closes.
  if (alive && dataBinding_) dataBinding_->EditingChanged();
}

void TkxEditFieldDataLink::EditingChanged() {
  // The link counts as editing when the dataset is being edited and this field can be modified, so
  // a read-only field stays out of it while its neighbours are edited.
  const bool editing = TDataLink::Editing() && CanModify();
  if (editing == editing_) return;
  editing_ = editing;
  // A new edit state starts unmodified. During the binding's own write the flag is kept, because
  // that write may be what switched the dataset to edit mode.
  if (!IsBindingWriting()) modified_ = false;
}

void TkxEditFieldDataLink::FocusControl(TField*& AField) {
  if (!AField || AField != Field()) return;
  auto* control = dynamic_cast<TWinControl*>(Control());
  if (!control || !control->CanFocus()) return;
  // Clearing the caller's variable marks the request as served. It is done before the focus moves,
  // so handlers run by SetFocus already find it so.
  AField = nullptr;
  control->SetFocus();
}

void TkxEditFieldDataLink::LayoutChanged() {
  TLiveToken alive(this);
  UpdateField();
  if (alive) TDataLink::LayoutChanged();
}

void TkxEditFieldDataLink::RecordChanged(TField* AField) {
  // A change to some other field of the record is ignored; null concerns the whole record.
  if (AField && AField != Field()) return;
  TLiveToken alive(this);
  if (dataBinding_) dataBinding_->DataChanged();
  // The editor now shows the field's value, so nothing is left to store, unless the notice came
  // from a write still in progress.
  if (alive && !IsBindingWriting()) modified_ = false;
}

void TkxEditFieldDataLink::UpdateData() {
  // An unmodified editor stores nothing, so a record can be posted without its untouched fields
  // being written again.
  if (modified_ && Field() && dataBinding_) {
    TLiveToken alive(this);
    dataBinding_->UpdateData();
    if (!alive) return;
  }
  if (!IsBindingWriting()) modified_ = false;
}

void TkxEditFieldDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  // The editor's refresh asks whether it has the focus many times over.
  const TFocusQueryScope focusQueries;
  TLiveToken alive(this);
  // The field is resolved before the inherited handling passes the event on, so that the reload it
  // causes reads from the current field and not from one the dataset has replaced.
  if (Event == deDataSetChange) UpdateField();
  if (!alive) return;
  TDataLink::DataEvent(Event, Info);
  if (alive && dataBinding_ && Event == deDataSetChange) dataBinding_->EditingChanged();
}

// ---------------------------------------------------------------------------
// TkxDBEditDataBinding

TkxDBEditDataBinding::TkxDBEditDataBinding(TkxCustomEdit* AEdit) : TkxEditDataBinding(AEdit) {
  dataLink_ = Create<TkxEditFieldDataLink>(this);
  // The link works with the inner control where there is one, since that is the window that takes
  // the focus. FocusControl and the right-to-left test in SetField then act on that window.
  dataLink_->SetControl(AEdit->InnerControl() ? static_cast<TComponent*>(AEdit->InnerControl())
                                              : static_cast<TComponent*>(AEdit));
  MakeReplicatable(AEdit);
}

void TkxDBEditDataBinding::BeforeDestruction() {
  // The link is detached before it is freed, so that nothing it does on its way out calls back
  // into this binding. Its handlers test the binding pointer for null for this reason.
  if (dataLink_) dataLink_->ReleaseDataBinding();
  FreeAndNil(dataLink_);
  TkxEditDataBinding::BeforeDestruction();
}

TkxDBEditDataBinding::~TkxDBEditDataBinding() {
  // Does nothing after BeforeDestruction, which leaves the pointer null.
  if (dataLink_) dataLink_->ReleaseDataBinding();
  FreeAndNil(dataLink_);
}

void TkxDBEditDataBinding::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TkxDBEditDataBinding*>(Source)) {
    SetDataField(source->DataField());
    SetDataSource(source->DataSource());
    // Neither setter causes a reload when its value was already the same, so one is asked for
    // here.
    DataChanged();
    return;
  }
  TkxEditDataBinding::Assign(Source);
}

void TkxDBEditDataBinding::SetDataSource(TDataSource* Value) {
  if (Value == dataLink_->DataSource()) return;
  dataLink_->SetDataSource(Value);
}

bool TkxDBEditDataBinding::IsDesigning() { return Edit()->ComponentState().Contains(csDesigning); }

// The editor's properties choose where the value comes from: 1 is the field's text, 2 the key
// fields of a lookup field, anything else the field's own value. Reading and storing must
// interpret the number alike, or a value would be written to a different place than it was read
// from.
int TkxDBEditDataBinding::ValueSource(bool AEditFocused) {
  return Edit()->GetActiveProperties()->GetEditValueSource(AEditFocused);
}

Variant TkxDBEditDataBinding::ReadStoredValue(bool AEditFocused) {
  if (!IsDataSourceLive()) return Null();
  TField* field = Field();
  const int source = ValueSource(AEditFocused);
  // A lookup field's key is read from its key fields: the lookup field itself
  // is never evaluated here, so it reads as Null even when its keys are set.
  if (source == 2 && field->Lookup() && !field->KeyFields().empty())
    return field->DataSet()->FieldValues(field->KeyFields());
  // Text is exempt from this shortcut, because a field can show text of its own even while it is
  // Null.
  if (field->IsNull() && source != 1) return Null();
  switch (source) {
    case 1:
      // While the user can edit, the text comes in its editing form, otherwise in its display
      // form. A number 1234.5 with the display format "#,##0.00" is edited as 1234.5 and shown as
      // 1,234.50. A blob is read as a string, as its display text does not give the content.
      if (AEditFocused && dataLink_->CanModify()) return Variant(field->Text());
      return Variant(field->IsBlob() ? field->AsString() : field->DisplayText());
    default:
      return field->AsVariant();
  }
}

bool TkxDBEditDataBinding::CanModify() {
  TDataSource* source = DataSource();
  if (!source) return false;
  // With AutoEdit on, typing may itself start the edit. With it off, the dataset must already be
  // in edit or insert mode.
  if (source->AutoEdit()) return true;
  TDataSet* dataSet = source->DataSet();
  return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

void TkxDBEditDataBinding::DefaultValuesChanged() {
  if (TkxCustomDBEditDefaultValuesProvider* provider = DBDefaultValuesProvider())
    provider->SetField(Field());
  TkxEditDataBinding::DefaultValuesChanged();
}

bool TkxDBEditDataBinding::ExecuteAction(TBasicAction* Action) {
  return dataLink_->ExecuteAction(Action);
}

bool TkxDBEditDataBinding::UpdateAction(TBasicAction* Action) {
  return dataLink_->UpdateAction(Action);
}

bool TkxDBEditDataBinding::Modified() {
  return IsDataSourceLive() && dataLink_->Editing() && dataLink_->Modified();
}

void TkxDBEditDataBinding::GetStoredValue(Variant& AValue) {
  AValue = ReadStoredValue(Edit()->IsEditFocused());
}

void TkxDBEditDataBinding::SetFieldValue(TField* AField, const Variant& AValue) {
  // An empty text cannot be a number or a date, so it clears the field: "" stored in an integer
  // field gives Null, while a string field keeps "".
  if (VarIsString(AValue) && VarToStr(AValue).empty() && !IsStringFieldType(AField->DataType()))
    AField->SetAsVariant(Null());
  else
    AField->SetAsVariant(AValue);
}

void TkxDBEditDataBinding::StoreValue(const Variant& AValue) {
  if (!IsDataSourceLive()) return;
  // While this scope lasts, DataChanged returns at once, so the events caused by the write do not
  // reload the editor from a half-written record.
  TWriteScope writing(this, writeCount_);
  TLiveToken alive(this);
  // Switching to edit mode can be refused, and its events can free the binding. In both cases
  // nothing is stored.
  if (!dataLink_->Edit() || !alive) return;
  TField* field = Field();
  // The source is asked for as if focused, whatever the focus is now, because a stored value comes
  // from editing.
  if (ValueSource(true) == 1) {
    field->SetText(VarToStr(AValue));
  } else if (ValueSource(true) == 2 && field->Lookup() && !field->KeyFields().empty()) {
    TDataSet* dataSet = field->DataSet();
    const AnsiString& keys = field->KeyFields();
    if (keys.find(';') != AnsiString::npos) {
      const std::vector<TField*> list = dataSet->GetFieldList(keys);
      // The array need not start at 0, so the index is counted from its low bound: with a low
      // bound of 1, element 1 goes to the first key field and element 2 to the second. The value
      // must be an array with an element for each key field.
      const int low = VarArrayLowBound(AValue, 1);
      for (std::size_t i = 0; i < list.size(); ++i)
        SetFieldValue(list[i], AValue.GetElement({low + static_cast<int>(i)}));
      dataSet->SetFieldValues(keys, AValue);
    } else {
      SetFieldValue(dataSet->FieldByName(keys), AValue);
    }
  } else {
    SetFieldValue(field, AValue);
  }
}

bool TkxDBEditDataBinding::SetEditMode() {
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  // A field known to be unchangeable is turned down before the dataset is touched. Without a
  // provider the link alone decides.
  if (provider && !provider->DefaultCanModify()) return false;
  // Entering edit mode makes the dataset send events. The scope keeps them from reloading the
  // editor over what the user is about to type.
  TWriteScope writing(this, writeCount_);
  TLiveToken alive(this);
  dataLink_->Edit();
  if (!alive) return false;
  const bool editing = dataLink_->Editing();
  // Without this mark the link's UpdateData would skip the store and the input would be lost when
  // the record is posted.
  if (editing) dataLink_->SetModified(true);
  return editing;
}

void TkxDBEditDataBinding::DataChanged() {
  if (writeCount_ > 0) return;
  TkxCustomEdit* edit = Edit();
  // An editor on its way out takes no more values, though its dataset may still send events.
  if (edit->ComponentState().Contains(csDestroying) || edit->IsContainerDestroying()) return;
  TkxCustomEditProperties* properties = edit->GetActiveProperties();
  // An unbound editor that shows text gets its design-time display from RefreshUnboundValue, as
  // there is no field to read.
  if (IsDesigning() && properties->GetEditValueSource(false) == 1 && !IsDataSourceLive()) {
    RefreshUnboundValue();
    return;
  }
  // In this case the edit value is set as usual and the display follows from it; the provider's
  // format plays no part.
  if (edit->IsEditFocused() || !properties->UsesProviderDisplayFormat()) {
    edit->SetEditValue(ReadStoredValue(edit->IsEditFocused()));
    return;
  }
  // Unfocused, the field's own display text is shown while the edit value
  // stays the raw field value.
  TField* field = Field();
  edit->StoreEditValueQuietly(IsDataSourceLive() && !field->IsNull() ? field->AsVariant() : Null());
  // Taken before the display changes, since the change comes from the dataset and not from the
  // user.
  TClickLock lock(edit);
  SetDisplayValue(ReadStoredValue(false));
  edit->UpdateDrawValue();
}

void TkxDBEditDataBinding::EditingChanged() { DefaultValuesChanged(); }

void TkxDBEditDataBinding::UpdateData() {
  TkxCustomEdit* edit = Edit();
  // The validation event may free the editor, and this binding with it.
  TLiveToken alive(edit);
  if (!edit->ValidateEdit(false)) {
    if (!alive) return;
    // The value typed is not taken: the last valid value shows again.
    Variant display;
    // The edit value still holds the last valid value, so the text to show is prepared from it.
    edit->PrepareDisplayValue(edit->EditValue(), display, edit->IsEditFocused());
    TkxEditDataBinding::SetDisplayValue(display);
    edit->UpdateDrawValue();
    return;
  }
  StoreValue(edit->EditValue());
}

void TkxDBEditDataBinding::Reset() {
  if (!IsDataSourceLive()) return;
  dataLink_->Reset();
  // The restored text is selected whole, so the next typing replaces it.
  Edit()->SelectAll();
}

void TkxDBEditDataBinding::SetDisplayValue(const Variant& AValue) {
  // At design time an editor that shows text ignores ordinary display updates, which would
  // overwrite the name that RefreshUnboundValue put there.
  if (IsDesigning() && ValueSource(false) == 1) return;
  TkxEditDataBinding::SetDisplayValue(AValue);
}

void TkxDBEditDataBinding::UpdateDisplayValue() {
  if (!IsDataSourceLive()) {
    TkxEditDataBinding::UpdateDisplayValue();
    return;
  }
  // Bound, the display is refreshed by way of the link and not from the edit value; the lock keeps
  // the reload from counting as a click.
  TClickLock lock(Edit());
  dataLink_->Reset();
}

void TkxDBEditDataBinding::RefreshUnboundValue() {
  // With live data the field's value rules, so the call is harmless whenever it comes, such as
  // right after an editor's construction.
  if (IsDataSourceLive()) return;
  TkxCustomEdit* edit = Edit();
  if (!ShowsNameWhenUnbound()) {
    edit->SetEditValue(Null());
    return;
  }
  TClickLock lock(edit);
  // Calls the inherited method directly, because this class's own version drops the text at design
  // time. A design-time editor shows its name, a running one an empty text.
  TkxEditDataBinding::SetDisplayValue(Variant(IsDesigning() ? edit->Name() : AnsiString()));
}

const TPropTable& TkxDBEditDataBinding::PublishedProperties() {
  using E = TkxDBEditDataBinding;
  static constexpr TPropInfo props[] = {
      Published<&E::DataField, &E::SetDataField>("DataField"),
      Published<&E::DataSource, &E::SetDataSource>("DataSource"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomDBEditDefaultValuesProvider)
KL_CLASS_IMPL(TkxEditFieldDataLink)
KL_CLASS_IMPL(TkxDBEditDataBinding)
KL_CLASS_IMPL(TkxDBTextEditDataBinding)
