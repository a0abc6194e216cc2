// Where an editor's value lives and where the defaults of its unset settings
// come from. The plain binding binds to nothing: the value is the editor's own
// edit value, and its provider answers neutral defaults. Dataset-bound
// editors derive both to read a field.
#pragma once

#include "Alignment.h"
#include "Variants.h"
#include "kxClasses.h"

class TBasicAction;
class TkxCustomEdit;
class TkxEditDataBinding;

// What the bound data suggests for settings the user has not assigned.
// References to it do not count: the provider lives as long as its binding.
struct IkxEditDefaultValuesProvider : IInterface {
  KL_INTERFACE_ID(IkxEditDefaultValuesProvider, "{7F0B0F42-6A9C-4E1D-9E33-2B5C1D0A8E61}")
  virtual void DoChanged() = 0;
  // Releases every properties object's reference to this provider.
  virtual void ClearUsages() = 0;
  virtual TAlignment DefaultAlignment() = 0;
  virtual int DefaultBlobKind() = 0;
  virtual bool DefaultCanModify() = 0;
  virtual WideString DefaultDisplayFormat() = 0;
  virtual WideString DefaultEditFormat() = 0;
  virtual WideString DefaultEditMask() = 0;
  virtual bool DefaultIsFloatValue() = 0;
  virtual int DefaultMaxLength() = 0;
  virtual double DefaultMaxValue() = 0;
  virtual double DefaultMinValue() = 0;
  virtual int DefaultPrecision() = 0;
  virtual bool DefaultReadOnly() = 0;
  virtual bool DefaultRequired() = 0;
  virtual TObject* GetInstance() = 0;
  virtual TNotifyEvent GetOnChanged() = 0;
  virtual bool IsDataStorage() = 0;
  virtual bool IsBlob() = 0;
  virtual bool IsDisplayFormatDefined(bool AIsCurrencyAccepted) = 0;
  virtual bool IsOnGetTextAssigned() = 0;
  virtual bool IsValidChar(char Ch) = 0;
  virtual void SetOnChanged(TNotifyEvent AValue) = 0;

 protected:
  ~IkxEditDefaultValuesProvider() = default;
};

// ---------------------------------------------------------------------------
// TkxCustomEditDefaultValuesProvider

class TkxCustomEditDefaultValuesProvider : public TkxInterfacedPersistent,
                                           public IkxEditDefaultValuesProvider {
  KL_CLASS_EXTERN(TkxCustomEditDefaultValuesProvider, TkxInterfacedPersistent)
  KL_INTERFACES(TkxInterfacedPersistent, IkxEditDefaultValuesProvider)
 public:
  explicit TkxCustomEditDefaultValuesProvider(TPersistent* AOwner)
      : TkxInterfacedPersistent(AOwner) {}
  // No properties object may keep a reference to a provider that is gone.
  void BeforeDestruction() override;

  void DoChanged() override;
  void ClearUsages() override;
  TObject* GetInstance() override { return this; }
  TNotifyEvent GetOnChanged() override { return onChanged_; }
  void SetOnChanged(TNotifyEvent AValue) override { onChanged_ = AValue; }

  // The table of virtual operations, with the neutral answers.
  TAlignment DefaultAlignment() override { return taLeftJustify; }
  int DefaultBlobKind() override { return 3; }
  bool DefaultCanModify() override { return true; }
  WideString DefaultDisplayFormat() override { return WideString(); }
  WideString DefaultEditFormat() override { return WideString(); }
  WideString DefaultEditMask() override { return WideString(); }
  bool DefaultIsFloatValue() override { return false; }
  int DefaultMaxLength() override { return 0; }
  double DefaultMaxValue() override { return 0.0; }
  double DefaultMinValue() override { return 0.0; }
  int DefaultPrecision() override { return 15; }
  bool DefaultReadOnly() override { return false; }
  bool DefaultRequired() override { return false; }
  bool IsDataStorage() override { return false; }
  bool IsBlob() override { return false; }
  bool IsDisplayFormatDefined(bool AIsCurrencyAccepted) override {
    (void)AIsCurrencyAccepted;
    return false;
  }
  bool IsOnGetTextAssigned() override { return false; }
  bool IsValidChar(char Ch) override {
    (void)Ch;
    return true;
  }

 private:
  TNotifyEvent onChanged_;
};

using TkxCustomEditDefaultValuesProviderClass = TkxInterfacedPersistentClass;

// ---------------------------------------------------------------------------
// TkxEditDataBinding

// Class references of bindings: a virtual constructor taking the editor.
class TkxEditDataBindingMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxEditDataBinding* Create(TkxCustomEdit* AEdit) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxEditDataBinding* Create(TkxCustomEdit* AEdit) const override;
  };
};
using TkxEditDataBindingClass = const TkxEditDataBindingMeta*;

class TkxEditDataBinding : public TPersistent {
  KL_CLASS_META_EXTERN(TkxEditDataBinding, TPersistent, TkxEditDataBindingMeta)
 public:
  explicit TkxEditDataBinding(TkxCustomEdit* AEdit);
  ~TkxEditDataBinding() override;
  // The provider of the final class's GetDefaultValuesProviderClass.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TkxCustomEdit* Edit() const { return edit_; }
  TPersistent* GetOwner() override;
  // Nil when the binding has none.
  IkxEditDefaultValuesProvider* GetDefaultValuesProvider() const { return provider_; }
  TkxCustomEditDefaultValuesProvider* DefaultValuesProvider() const { return providerObject_; }

  // The table of virtual operations.
  virtual bool IsDesignTimeValue();
  virtual bool CanModify() { return true; }
  virtual void DefaultValuesChanged();
  virtual bool ExecuteAction(TBasicAction* Action) {
    (void)Action;
    return false;
  }
  virtual void GetDisplayValue(Variant& AValue);
  virtual bool Modified();
  virtual void GetStoredValue(Variant& AValue);
  virtual void Reset();
  virtual void SetDisplayValue(const Variant& AValue);
  virtual bool SetEditMode() { return true; }
  virtual void StoreValue(const Variant& AValue) { (void)AValue; }
  virtual bool UpdateAction(TBasicAction* Action) {
    (void)Action;
    return false;
  }
  virtual void UpdateDisplayValue();
  virtual void RefreshUnboundValue() {}
  // Asked once, after construction, for the class of the provider to make.
  virtual TkxCustomEditDefaultValuesProviderClass GetDefaultValuesProviderClass() {
    return &TkxCustomEditDefaultValuesProvider::StaticClass();
  }

 private:
  TkxCustomEdit* edit_;
  TkxCustomEditDefaultValuesProvider* providerObject_ = nullptr;
  IkxEditDefaultValuesProvider* provider_ = nullptr;
};

template <class Base, class C>
TkxEditDataBinding* TkxEditDataBindingMeta::Ctor<Base, C>::Create(TkxCustomEdit* AEdit) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomEdit*>) {
    return Base::Create(AEdit);
  } else {
    return ::Create<C>(AEdit);
  }
}
