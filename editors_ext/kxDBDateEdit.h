// The date editor bound to one field of a dataset.
#pragma once

#include "kxDBEdit.h"
#include "kxDateEdit.h"

class TkxDBDateEdit : public TkxCustomDateEdit {
  KL_CLASS_EXTERN(TkxDBDateEdit, TkxCustomDateEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomDateEdit::TkxCustomDateEdit;
  static TkxEditDataBindingClass ClassGetDataBindingClass() {
    return &TkxDBEditDataBinding::StaticClass();
  }
  TkxDBEditDataBinding* DataBinding() const {
    return static_cast<TkxDBEditDataBinding*>(TkxCustomEdit::DataBinding());
  }
  void SetDataBinding(TkxDBEditDataBinding* Value) { DataBinding()->Assign(Value); }
  TkxDateEditProperties* Properties() const {
    return static_cast<TkxDateEditProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxDateEditProperties* Value) { TkxCustomEdit::Properties()->Assign(Value); }
  // Empties the field as the user's own change would: editing starts, so the
  // dataset's next post writes Null.
  void Clear() override;

 protected:
  void WndProc(TMessage& Message) override;
};
