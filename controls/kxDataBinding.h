// The data binding of a control that is not an editor: it passes data
// notifications on to three handlers of the control and offers the hooks a
// data-aware binding overrides. It lives with the controls because the list
// box of the control family creates one, and the control family calls no
// higher layer.
#pragma once

#include "Classes.h"
#include "Variants.h"

class TBasicAction;
class TkxCustomDataBinding;

// Class references of bindings: a virtual constructor taking the owner and the control.
class TkxCustomDataBindingMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomDataBinding* Create(TPersistent* AOwner, TComponent* AControl) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomDataBinding* Create(TPersistent* AOwner, TComponent* AControl) const override;
  };
};
using TkxCustomDataBindingClass = const TkxCustomDataBindingMeta*;

class TkxCustomDataBinding : public TPersistent {
  KL_CLASS_META_EXTERN(TkxCustomDataBinding, TPersistent, TkxCustomDataBindingMeta)
 public:
  TkxCustomDataBinding(TPersistent* AOwner, TComponent* AControl)
      : owner_(AOwner), control_(AControl) {}

  TComponent* Control() const { return control_; }
  // The binding's published properties are named below its owner.
  TPersistent* GetOwner() override { return owner_; }

  // Notifications of the data, passed to the handlers below.
  virtual void DataChanged();
  virtual void DataSetChanged();
  virtual void UpdateData();

  virtual bool ExecuteAction(TBasicAction* Action) {
    (void)Action;
    return false;
  }
  virtual bool UpdateAction(TBasicAction* Action) {
    (void)Action;
    return false;
  }
  virtual bool IsDataLocked() { return false; }
  virtual bool IsReadOnly() { return false; }
  virtual void EditingChanged() {}
  virtual void ActiveChanged() {}
  virtual bool CanPostValue() { return true; }
  virtual Variant GetStoredValue() { return Null(); }
  virtual bool IsDataAvailable() { return true; }
  virtual int GetDisplayKind() { return 0; }
  // Escape in the control: give the data back its stored value.
  virtual void Reset() {}
  // Asked before a key or click edits; false blocks it.
  virtual bool Modify() { return true; }
  virtual void StoreValue(const Variant& AValue) { (void)AValue; }
  // Leaving the control: write pending changes to the data.
  virtual void UpdateDataSource() {}

  // Set by the control that creates the binding to its own handlers.
  TNotifyEvent OnDataChange;
  TNotifyEvent OnDataSetChange;
  TNotifyEvent OnUpdateData;

 private:
  TPersistent* owner_;
  TComponent* control_;
};

template <class Base, class C>
TkxCustomDataBinding* TkxCustomDataBindingMeta::Ctor<Base, C>::Create(TPersistent* AOwner,
                                                                      TComponent* AControl) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TPersistent*, TComponent*>) {
    return Base::Create(AOwner, AControl);
  } else {
    return ::Create<C>(AOwner, AControl);
  }
}

// The editors' plain binding: binds to no data and changes nothing of its base.
class TkxDataBinding : public TkxCustomDataBinding {
  KL_CLASS_EXTERN(TkxDataBinding, TkxCustomDataBinding)
 public:
  using TkxCustomDataBinding::TkxCustomDataBinding;
};
