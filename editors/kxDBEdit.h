// The editors bound to one field of a dataset: the text editor, the check box
// and the spin editor, each reading and writing its field through a dataset
// binding (DataBinding.DataSource, DataBinding.DataField).
#pragma once

#include "kxCheckBox.h"
#include "kxDBEditDataBinding.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"

// Answers CM_GETDATALINK with the binding's field data link (nothing without
// a dataset binding); false for any other message.
bool AnswerDataLinkMessage(TkxCustomEdit* AEdit, TMessage& Message);

class TkxDBTextEdit : public TkxCustomTextEdit {
  KL_CLASS_EXTERN(TkxDBTextEdit, TkxCustomTextEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomTextEdit::TkxCustomTextEdit;
  static TkxEditDataBindingClass ClassGetDataBindingClass() {
    return &TkxDBTextEditDataBinding::StaticClass();
  }
  TkxDBTextEditDataBinding* DataBinding() const {
    return static_cast<TkxDBTextEditDataBinding*>(TkxCustomEdit::DataBinding());
  }
  // Copies the given binding.
  void SetDataBinding(TkxDBTextEditDataBinding* Value) { DataBinding()->Assign(Value); }

 protected:
  void WndProc(TMessage& Message) override;
};

class TkxDBCheckBox : public TkxCustomCheckBox {
  KL_CLASS_EXTERN(TkxDBCheckBox, TkxCustomCheckBox)
  KL_PUBLISHED()
 public:
  using TkxCustomCheckBox::TkxCustomCheckBox;
  // The check box starts unchecked; bound to no field it holds Null instead.
  void AfterConstruction() override;
  static TkxEditDataBindingClass ClassGetDataBindingClass() {
    return &TkxDBEditDataBinding::StaticClass();
  }
  TkxDBEditDataBinding* DataBinding() const {
    return static_cast<TkxDBEditDataBinding*>(TkxCustomEdit::DataBinding());
  }
  void SetDataBinding(TkxDBEditDataBinding* Value) { DataBinding()->Assign(Value); }
  TkxCheckBoxProperties* Properties() const {
    return static_cast<TkxCheckBoxProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxCheckBoxProperties* Value) { TkxCustomEdit::Properties()->Assign(Value); }

 protected:
  void WndProc(TMessage& Message) override;
};

class TkxDBSpinEdit : public TkxCustomSpinEdit {
  KL_CLASS_EXTERN(TkxDBSpinEdit, TkxCustomSpinEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomSpinEdit::TkxCustomSpinEdit;
  // The spin editor starts at 0; bound to no field it holds Null instead.
  void AfterConstruction() override;
  static TkxEditDataBindingClass ClassGetDataBindingClass() {
    return &TkxDBEditDataBinding::StaticClass();
  }
  TkxDBEditDataBinding* DataBinding() const {
    return static_cast<TkxDBEditDataBinding*>(TkxCustomEdit::DataBinding());
  }
  void SetDataBinding(TkxDBEditDataBinding* Value) { DataBinding()->Assign(Value); }
  TkxSpinEditProperties* Properties() const {
    return static_cast<TkxSpinEditProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxSpinEditProperties* Value) { TkxCustomEdit::Properties()->Assign(Value); }

 protected:
  void WndProc(TMessage& Message) override;
};
