/*
 * Links an editor to its value and to a provider of default settings. Reads, resets and display
 * updates are forwarded to the editor itself, so the plain binding holds no value of its own.
 * AfterConstruction creates the provider, DefaultValuesChanged notifies through it, and
 * BeforeDestruction detaches and frees it.
 */
#include "kxEditDataBinding.h"

#include "kxEdit.h"

// ---------------------------------------------------------------------------
// TkxCustomEditDefaultValuesProvider

void TkxCustomEditDefaultValuesProvider::BeforeDestruction() {
  ClearUsages();
  TkxInterfacedPersistent::BeforeDestruction();
}

void TkxCustomEditDefaultValuesProvider::DoChanged() {
  if (onChanged_) onChanged_(this);
}

void TkxCustomEditDefaultValuesProvider::ClearUsages() {
  // Matching on the interface pointer leaves properties that use another provider untouched.
  IkxEditDefaultValuesProvider* self = this;
  for (TkxCustomEditProperties* properties : TkxCustomEditProperties::Instances())
    if (properties->GetDefaultValuesProvider() == self)
      properties->SetDefaultValuesProvider(nullptr);
}

// ---------------------------------------------------------------------------
// TkxEditDataBinding

TkxEditDataBinding* TkxEditDataBindingMeta::Create(TkxCustomEdit*) const {
  // Ctor can fall back to this for a class that is abstract or not constructible from an editor.
  AbstractError(ClassName().c_str());
}

TkxEditDataBinding::TkxEditDataBinding(TkxCustomEdit* AEdit) : edit_(AEdit) {}

void TkxEditDataBinding::AfterConstruction() {
  TPersistent::AfterConstruction();
  // Virtual dispatch reaches the final class only once construction is over. A null class leaves
  // the binding without a provider; any other must descend from
  // TkxCustomEditDefaultValuesProvider, or the cast is invalid.
  if (TkxCustomEditDefaultValuesProviderClass cls = GetDefaultValuesProviderClass()) {
    providerObject_ = static_cast<TkxCustomEditDefaultValuesProvider*>(cls->Create(this));
    provider_ = providerObject_;
  }
}

void TkxEditDataBinding::BeforeDestruction() {
  // Cleared first, so a DefaultValuesChanged call during the provider's teardown does nothing.
  provider_ = nullptr;
  FreeAndNil(providerObject_);
  TPersistent::BeforeDestruction();
}

// Does nothing after BeforeDestruction, which already nulled the pointer.
TkxEditDataBinding::~TkxEditDataBinding() { FreeAndNil(providerObject_); }

TPersistent* TkxEditDataBinding::GetOwner() { return edit_; }

bool TkxEditDataBinding::IsDesignTimeValue() {
  return edit_->ComponentState().Contains(csDesigning);
}

void TkxEditDataBinding::DefaultValuesChanged() {
  if (provider_) provider_->DoChanged();
}

void TkxEditDataBinding::GetDisplayValue(Variant& AValue) {
  AValue = Variant(edit_->GetDisplayText());
}

bool TkxEditDataBinding::Modified() { return edit_->ModifiedAfterEnter(); }

void TkxEditDataBinding::GetStoredValue(Variant& AValue) { AValue = edit_->EditValue(); }

void TkxEditDataBinding::Reset() { edit_->RevertEditValue(); }

void TkxEditDataBinding::SetDisplayValue(const Variant& AValue) {
  edit_->SetInnerControlValue(AValue);
}

void TkxEditDataBinding::UpdateDisplayValue() { edit_->SynchronizeDisplayValue(); }

KL_CLASS_IMPL(TkxCustomEditDefaultValuesProvider)
KL_CLASS_IMPL(TkxEditDataBinding)
