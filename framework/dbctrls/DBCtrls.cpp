/*
 * Ties one control to one field of a dataset. UpdateField resolves the field when the name, the
 * layout or the active state changes and passes the result to SetField, which stores it, settles
 * the editing state and then has the control show the new value. Edits go back through UpdateData,
 * which acts only while modified_ is set. Event handlers may free the link, so a TLiveToken is
 * tested before members are used after a call.
 */
#include "DBCtrls.h"

TField* GetFieldProperty(TDataSet* DataSet, TComponent* Control, const AnsiString& FieldName) {
  TField* field = DataSet ? DataSet->FindField(FieldName) : nullptr;
  if (!field) DatabaseErrorFmt(SFieldNotFound, {FieldName}, Control);
  return field;
}

bool DBUseRightToLeftAlignment(TControl* Control, TField* Field) {
  (void)Control;
  (void)Field;
  return false;
}

// ---------------------------------------------------------------------------
// TFieldDataLink

TFieldDataLink::TFieldDataLink() { SetVisualControl(true); }

void TFieldDataLink::SetFieldName(const AnsiString& Value) {
  if (Value == fieldName_) return;
  fieldName_ = Value;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TField* field = nullptr;
  if (Active() && !fieldName_.empty()) {
    try {
      field = control_ ? GetFieldProperty(DataSet(), control_, fieldName_)
                       : DataSet()->FieldByName(fieldName_);
    } catch (...) {
      // The control must not go on showing the field of the old name.
      SetField(nullptr);
      throw;
    }
  }
  SetField(field);
}

void TFieldDataLink::SetField(TField* Value) {
  // A rebind to the same field ends here, so it raises no second OnDataChange; LayoutChanged has
  // to report that case itself.
  if (Value == Field()) return;
  field_ = Value;
  fieldAlive_ = TLiveToken(Value);
  TLiveToken alive(this);
  // Runs before RecordChanged because CanModify depends on the new field, so the control already
  // knows whether it can edit when it shows the value.
  EditingChanged();
  if (alive) RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const {
  TField* field = Field();
  return !ReadOnly() && field && field->CanModify();
}

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return editing_;
}

void TFieldDataLink::ActiveChanged() {
  TLiveToken alive(this);
  UpdateField();
  if (alive && OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
  const bool editing = TDataLink::Editing() && CanModify();
  if (editing == editing_) return;
  editing_ = editing;
  if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::FocusControl(TField*& Field) {
  if (!Field || Field != this->Field()) return;
  auto* control = Is<TWinControl>(control_) ? static_cast<TWinControl*>(control_) : nullptr;
  if (!control || !control->CanFocus()) return;
  // Cleared before the focus moves, so code that runs during SetFocus finds the request already
  // taken.
  Field = nullptr;
  control->SetFocus();
}

void TFieldDataLink::LayoutChanged() {
  TField* before = Field();
  UpdateField();
  if (!Active() || Field() != before) return;  // a new field was reported by UpdateField
  // The same field may have become read-only: Editing follows; then it is shown again once.
  TLiveToken alive(this);
  EditingChanged();
  if (alive) RecordChanged(nullptr);
}

void TFieldDataLink::RecordChanged(TField* Field) {
  if (Field && Field != this->Field()) return;
  TLiveToken alive(this);
  if (OnDataChange) OnDataChange(this);
  // Cleared after the handler, so a Modified call made while the control loads the value does not
  // count as a user's edit.
  if (alive) modified_ = false;
}

void TFieldDataLink::UpdateData() {
  if (!modified_) return;
  if (Field() && OnUpdateData) {
    TLiveToken alive(this);
    // A handler that raises keeps the mark: the control's value is not lost.
    OnUpdateData(this);
    if (!alive) return;
  }
  modified_ = false;
}

KL_CLASS_IMPL(TFieldDataLink)
