/*
 * Implements the settings object of an editor: plain fields, alignment, buttons, read-only state,
 * validation and copying. Setters store a value and then call Changed, which notifies the single
 * listener unless an update lock is held or the owner is being destroyed. Alignment and read-only
 * are answered in layers: an explicitly assigned value wins, otherwise the default values provider
 * is asked. Most operations rely on the parts made in AfterConstruction, so the object is usable
 * only after that step. The live objects and the registered classes are kept in two program-wide
 * lists.
 */
#include "kxEditProperties.h"

#include <algorithm>

#include "kxEdit.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxEditStyles.h"

namespace {

// The live properties objects. Plain program state: an object enters in its
// constructor and leaves in its destructor, so the list never holds a dead one.
std::vector<TkxCustomEditProperties*>& PropertiesList() {
  // A function-local static is built on first use, so properties objects created during the
  // start-up of other units find it ready.
  static std::vector<TkxCustomEditProperties*> list;
  return list;
}

TkxRegisteredClasses* registeredProperties = nullptr;

}  // namespace

// Null, unassigned and the empty string all give the same text, so DoValidate sees no change
// between them.
AnsiString EditVariantText(const Variant& V) {
  return V.IsNull() || V.IsEmpty() ? AnsiString() : VarToStr(V);
}

// ---------------------------------------------------------------------------
// TkxEditAlignment

TPersistent* TkxEditAlignment::GetOwner() { return owner_; }

void TkxEditAlignment::DoChanged() {
  if (OnChanged) OnChanged(this);
}

// The first call counts even when the value is the same: on a new object SetHorz(taLeftJustify)
// sets the flag and fires, and a second such call is silent.
void TkxEditAlignment::SetHorz(TAlignment Value) {
  if (isHorzAssigned_ && horz_ == Value) return;
  horz_ = Value;
  isHorzAssigned_ = true;
  DoChanged();
}

// Vert has no assigned flag; taTopJustify itself stands for "not stored".
void TkxEditAlignment::SetVert(TkxEditVertAlignment Value) {
  if (vert_ == Value) return;
  vert_ = Value;
  DoChanged();
}

void TkxEditAlignment::Reset() {
  isHorzAssigned_ = false;
  DoChanged();
}

// Copies the fields directly instead of calling the setters, so an unassigned Horz stays
// unassigned and the event fires once, not once per field.
void TkxEditAlignment::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TkxEditAlignment*>(Source)) {
    vert_ = src->vert_;
    horz_ = src->horz_;
    isHorzAssigned_ = src->isHorzAssigned_;
    DoChanged();
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TkxCustomEditPropertiesValues

TkxCustomEditPropertiesValues* TkxCustomEditPropertiesValuesMeta::Create() const {
  // Reached through Ctor for a class that is abstract or has no default constructor.
  AbstractError(ClassName().c_str());
}

void TkxCustomEditPropertiesValues::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TkxCustomEditPropertiesValues*>(Source)) {
    ReadOnly = src->ReadOnly;
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TkxCustomEditProperties: life

TkxCustomEditProperties* TkxCustomEditPropertiesMeta::CreateProperties(TPersistent* AOwner) const {
  return static_cast<TkxCustomEditProperties*>(Create(AOwner));
}

TkxContainerStyleClass TkxCustomEditProperties::ClassGetStyleClass() {
  return &TkxEditStyle::StaticClass();
}

TkxCustomEditClass TkxCustomEditProperties::ClassGetContainerClass() {
  return &TkxCustomEdit::StaticClass();
}

TkxCustomEditProperties::TkxCustomEditProperties(TPersistent* AOwner)
    : TkxInterfacedPersistent(AOwner) {
  // From here until AfterConstruction the object is already in Instances() while its parts are
  // still null.
  PropertiesList().push_back(this);
}

// Runs after the constructors, when virtual calls and ClassType reach the final class; from the
// constructor they would give this base's answers.
void TkxCustomEditProperties::AfterConstruction() {
  TkxInterfacedPersistent::AfterConstruction();
  freeNotificator_ = Create<TkxFreeNotificator>(nullptr);
  freeNotificator_->OnFreeNotification =
      TkxFreeNotificationEvent(this, &TkxCustomEditProperties::FreeNotification);
  internalAlignment_ = Create<TkxEditAlignment>(this);
  internalAlignment_->OnChanged = TNotifyEvent(this, &TkxCustomEditProperties::AlignmentChanged);
  assignedValues_ = GetAssignedValuesClass()->Create();
  buttons_ = Create<TkxEditButtons>(this);
  buttons_->OnChange = TNotifyEvent(this, &TkxCustomEditProperties::ButtonsChanged);
  useLeftAlignmentOnEditing_ = DefaultUseLeftAlignmentOnEditing();
  // Gets no change handler, unlike internalAlignment_: the methods here that write to it call
  // Changed themselves, and a handler would notify twice.
  alignment_ = Create<TkxEditAlignment>(this);
}

void TkxCustomEditProperties::BeforeDestruction() {
  // The provider is not owned. Cleared first, so questions asked during the rest of the
  // destruction get the built-in defaults.
  provider_ = nullptr;
  TkxInterfacedPersistent::BeforeDestruction();
}

TkxCustomEditProperties::~TkxCustomEditProperties() {
  FreeAndNil(buttons_);
  FreeAndNil(alignment_);
  FreeAndNil(internalAlignment_);
  FreeAndNil(assignedValues_);
  FreeAndNil(freeNotificator_);
  // Erasing by value keeps the order of the others, so the list stays oldest first.
  std::erase(PropertiesList(), this);
}

// This is the live list, not a copy: creating or destroying a properties object while iterating
// over it invalidates the iterators.
const std::vector<TkxCustomEditProperties*>& TkxCustomEditProperties::Instances() {
  return PropertiesList();
}

// ---------------------------------------------------------------------------
// Change notification

bool TkxCustomEditProperties::OwnerIsDestroying() {
  // Looks at the direct owner only; no owner, or one that is not a component, counts as not being
  // destroyed.
  auto* owner = dynamic_cast<TComponent*>(Owner());
  return owner && (owner->ComponentState().Contains(csDestroying) || owner->Freeing());
}

void TkxCustomEditProperties::Changed() {
  if (IsChangedLocked() || OwnerIsDestroying()) return;
  if (OnPropertiesChanged) OnPropertiesChanged(this);
}

// Blocks nest by count: after two BeginUpdate calls the first EndUpdate goes from 2 to 1 silently
// and the second reaches 0 and notifies, whether or not anything changed. Only the outermost
// AInvokeChanged matters. A surplus call is ignored, so the count never turns negative.
void TkxCustomEditProperties::EndUpdate(bool AInvokeChanged) {
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0 && AInvokeChanged) Changed();
}

// Carries an edit of the object returned by GetAlignment back to the stored one. If only Vert was
// edited, Horz comes along with its flag clear, so the next read asks for the default again.
void TkxCustomEditProperties::AlignmentChanged(TObject*) {
  alignment_->Assign(internalAlignment_);
  Changed();
}

void TkxCustomEditProperties::SetAlignment(TkxEditAlignment* Value) {
  alignment_->Assign(Value);
  Changed();
}

void TkxCustomEditProperties::ButtonsChanged(TObject*) { Changed(); }

uint16_t TkxCustomEditProperties::GetSupportedOperations() {
  return buttons_->Count() > 0 ? esoEditingButtons : 0;
}

void TkxCustomEditProperties::SetAutoSelect(bool Value) { SetField(autoSelect_, Value); }
void TkxCustomEditProperties::SetBeepOnError(bool Value) { SetField(beepOnError_, Value); }
void TkxCustomEditProperties::SetClearKey(TShortCut Value) { SetField(clearKey_, Value); }
void TkxCustomEditProperties::SetClickKey(TShortCut Value) { SetField(clickKey_, Value); }
void TkxCustomEditProperties::SetImmediatePost(bool Value) { SetField(immediatePost_, Value); }
void TkxCustomEditProperties::SetUseLeftAlignmentOnEditing(bool Value) {
  SetField(useLeftAlignmentOnEditing_, Value);
}
void TkxCustomEditProperties::SetUseMouseWheel(bool Value) { SetField(useMouseWheel_, Value); }
void TkxCustomEditProperties::SetValidateOnEnter(bool Value) { SetField(validateOnEnter_, Value); }

// ---------------------------------------------------------------------------
// ReadOnly and editing permission

bool TkxCustomEditProperties::GetReadOnly() {
  // An assigned false also wins, so it lifts a provider's read-only default.
  if (assignedValues_->ReadOnly) return readOnly_;
  return provider_ ? provider_->DefaultReadOnly() : false;
}

// Assigning false for the first time is a real change although readOnly_ is already false, because
// it overrides the provider from then on.
void TkxCustomEditProperties::SetReadOnly(bool Value) {
  if (assignedValues_->ReadOnly && readOnly_ == Value) return;
  assignedValues_->ReadOnly = true;
  readOnly_ = Value;
  Changed();
}

bool TkxCustomEditProperties::CanModify() {
  // An explicit false settles the matter before the provider is asked, even if its
  // DefaultCanModify would refuse.
  if (assignedValues_->ReadOnly && !readOnly_) return true;
  if (GetReadOnly()) return false;
  return provider_ ? provider_->DefaultCanModify() : true;
}

// ---------------------------------------------------------------------------
// Alignment

TkxEditAlignment* TkxCustomEditProperties::GetAlignment() {
  // Assign, SetHorz and Reset below all fire the event; left connected, a mere read would write
  // back into alignment_ and notify the listener.
  internalAlignment_->OnChanged = {};
  internalAlignment_->Assign(alignment_);
  bool writing = false;
  // The nearest component up the owner chain decides, since the direct owner may be a plain
  // persistent object.
  for (TPersistent* p = Owner(); p; p = p->GetOwner())
    if (auto* c = dynamic_cast<TComponent*>(p)) {
      writing = c->ComponentState().Contains(csWriting);
      break;
    }
  // While the form is written only the assigned values may be stored.
  const bool storedOnly = IsAlignmentStored() && writing;
  if (!storedOnly && !alignment_->IsHorzAssigned()) {
    // Keeps the flag clear: a default is no assignment.
    const TAlignment horz = GetDefaultHorzAlignment();
    // With a provider default of taRightJustify the result reads right justified but unassigned.
    // Without a provider the default is the Horz just copied from alignment_, so Assign must come
    // first.
    internalAlignment_->SetHorz(horz);
    internalAlignment_->Reset();
  }
  internalAlignment_->OnChanged = TNotifyEvent(this, &TkxCustomEditProperties::AlignmentChanged);
  return internalAlignment_;
}

TAlignment TkxCustomEditProperties::GetDefaultHorzAlignment() {
  return provider_ ? provider_->DefaultAlignment() : internalAlignment_->Horz();
}

// ---------------------------------------------------------------------------
// Values, display and validation

void TkxCustomEditProperties::GetDefaultValidationErrorText(int, AnsiString& AText) {
  AText = LoadResourceStringText(&SkxEditValidateErrorText);
}

bool TkxCustomEditProperties::HasDisplayValueFormatting(bool AEditFocused) {
  if (AEditFocused || !(GetDisplayFormatOptions() & dfoSupports) || !provider_) return false;
  // The provider receives true unless dfoNoCurrencyValue is set: options 1 pass true, options 3
  // pass false.
  return provider_->IsDisplayFormatDefined(!(GetDisplayFormatOptions() & dfoNoCurrencyValue));
}

bool TkxCustomEditProperties::UsesProviderDisplayFormat() {
  // Holds only for a descendant whose value source is 0 when focused and 1 when not; the base
  // answers 0 for both.
  const unsigned options = GetDisplayFormatOptions();
  return (options & dfoSupports) && GetEditValueSource(true) == 0 &&
         GetEditValueSource(false) == 1 && provider_ &&
         provider_->IsDisplayFormatDefined(!(options & dfoNoCurrencyValue));
}

bool TkxCustomEditProperties::CompareDisplayValues(const Variant&, TkxCustomEditProperties*,
                                                   const Variant&) {
  return false;
}

TkxCustomEditViewData* TkxCustomEditProperties::CreateViewData(TkxContainerStyle* AStyle,
                                                               bool AIsInplace) {
  // The cast is unchecked: AStyle must be a TkxCustomEditStyle.
  return GetViewDataClass()->Create(this, static_cast<TkxCustomEditStyle*>(AStyle), AIsInplace);
}

void TkxCustomEditProperties::GetEditSize(TkxCanvas* ACanvas, TkxContainerStyle* AStyle,
                                          bool AIsInplace, const Variant& AEditValue,
                                          const TkxEditSizeProperties& ASizeProperties,
                                          TSize& ASize) {
  TOwnedPtr<TkxCustomEditViewData> data(CreateViewData(AStyle, AIsInplace));
  data->GetEditSize(ACanvas, AEditValue, ASizeProperties, ASize);
}

WideString TkxCustomEditProperties::GetDisplayText(const Variant&, bool) { return WideString(); }

bool TkxCustomEditProperties::IsEditValueValid(Variant&, bool) { return true; }

void TkxCustomEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                  bool) {
  ADisplayValue = AEditValue;
}

// Clears the assigned flags only. Vert and plain settings such as autoSelect_ stay, and readOnly_
// keeps its value but is no longer consulted.
void TkxCustomEditProperties::RestoreDefaults() {
  alignment_->Reset();
  assignedValues_->RestoreDefaults();
  Changed();
}

int TkxCustomEditProperties::GetEditValueSource(bool) { return 0; }

void TkxCustomEditProperties::ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText,
                                                   bool& AError, TkxCustomEdit* AEdit) {
  if (!CanValidate()) return;
  // Filled in before the handler runs, so the handler can keep or replace it; a text supplied by
  // the caller stays.
  if (AErrorText.empty()) GetDefaultValidationErrorText(0, AErrorText);
  bool changed = false;
  DoValidate(ADisplayValue, AErrorText, changed, AEdit, AError);
}

void TkxCustomEditProperties::DoValidate(Variant& ADisplayValue, AnsiString& AErrorText,
                                         bool& ADisplayValueChanged, TkxCustomEdit* AEdit,
                                         bool& AError) {
  ADisplayValueChanged = false;
  if (!OnValidate) return;
  const Variant before = ADisplayValue;
  // The handler may free the editor, and these properties with it.
  TLiveToken editAlive(AEdit), alive(this);
  OnValidate(AEdit, ADisplayValue, AErrorText, AError);
  // Once either object is gone no member or editor may be touched, so this test must directly
  // follow the handler.
  if (!editAlive || !alive || !AError) return;
  // Compared as text, so replacing the number 5 with "5" is no change. If the handler rejects
  // "abc" and puts "0" there, "0" stays and the flag is true; if it only sets AError, the editor's
  // display text is returned.
  ADisplayValueChanged = EditVariantText(ADisplayValue) != EditVariantText(before);
  // The value that failed goes back as what the editor shows.
  if (!ADisplayValueChanged && AEdit) ADisplayValue = Variant(AEdit->GetDisplayText());
}

// ---------------------------------------------------------------------------
// The default values provider

void TkxCustomEditProperties::DefaultValuesProviderChanged(TObject*) { Changed(); }

void TkxCustomEditProperties::SetDefaultValuesProvider(IkxEditDefaultValuesProvider* AProvider) {
  provider_ = AProvider;
  // Properties not owned directly by an editor just keep the reference, without taking the
  // provider's event or notifying.
  if (!dynamic_cast<TkxCustomEdit*>(Owner())) return;
  if (provider_)
    provider_->SetOnChanged(
        TNotifyEvent(this, &TkxCustomEditProperties::DefaultValuesProviderChanged));
  Changed();
}

// ---------------------------------------------------------------------------
// Copying

void TkxCustomEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomEditProperties*>(Source);
  if (!src) {
    TkxInterfacedPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  // Releases the lock on every way out, exceptions included, and turns all the setters below into
  // one notification.
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  {
    SetAutoSelect(src->AutoSelect());
    buttons_->Assign(src->buttons_);
    SetBeepOnError(src->BeepOnError());
    SetClearKey(src->ClearKey());
    SetClickKey(src->ClickKey());
    SetUseLeftAlignmentOnEditing(src->UseLeftAlignmentOnEditing());
    // The reference only: the source's editor keeps the provider's event.
    provider_ = src->provider_;
    SetAlignment(src->GetAlignment());
    // The flag is copied by hand: calling SetReadOnly for an unassigned source would freeze its
    // provider's default into an explicit value here.
    assignedValues_->ReadOnly = false;
    if (src->assignedValues_->ReadOnly) SetReadOnly(src->GetReadOnly());
    SetImmediatePost(src->ImmediatePost());
    SetUseMouseWheel(src->UseMouseWheel());
    SetValidateOnEnter(src->ValidateOnEnter());
    // OnPropertiesChanged is left out, because it belongs to this object's own listener.
    OnButtonClick = src->OnButtonClick;
    OnChange = src->OnChange;
    OnEditValueChanged = src->OnEditValueChanged;
    OnValidate = src->OnValidate;
  }
}

// ---------------------------------------------------------------------------
// Registry of properties classes

TkxRegisteredClasses* GetRegisteredEditProperties() {
  if (!registeredProperties) registeredProperties = new TkxRegisteredClasses();
  return registeredProperties;
}

// May be called repeatedly, as deleting null does nothing. Pointers obtained earlier become
// invalid, and a later request builds a new registry.
void FreeRegisteredEditProperties() {
  delete registeredProperties;
  registeredProperties = nullptr;
}

KL_CLASS_IMPL(TkxEditAlignment)
KL_CLASS_IMPL(TkxCustomEditPropertiesValues)
KL_CLASS_IMPL(TkxCustomEditProperties)
