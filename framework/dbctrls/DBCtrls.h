// Data-aware controls: the link through which a control shows and edits one
// field of a dataset (TFieldDataLink), and the helpers that such controls use
// to find their field and their alignment.
//
// The unit sits with the controls, not with the datasets, because a link that
// is asked to focus its field's control has to focus a window control.
#pragma once

#include "Controls.h"
#include "DB.h"

// The field FieldName of DataSet. A missing field (or no dataset) raises
// EDatabaseError "Field '<name>' not found", prefixed with Control's name.
TField* GetFieldProperty(TDataSet* DataSet, TComponent* Control, const AnsiString& FieldName);

// Whether a control bound to Field is laid out from the right. Right-to-left
// layout is not supported anywhere, so never.
bool DBUseRightToLeftAlignment(TControl* Control, TField* Field);

// Links one control to one field. The field is resolved whenever the link
// becomes active, the dataset's layout changes or FieldName changes: through
// GetFieldProperty when Control is set (so the error names the control),
// else DataSet.FieldByName; an inactive link or an empty name gives nil. A
// new field is reported as a record change for all fields, so the control
// shows it.
//
// The control hears of the link through four events, each with the link as
// Sender: OnDataChange (the record, or this link's field, changed: show it
// again; changes to other fields are not reported), OnEditingChange
// (Editing changed), OnUpdateData (the record is being written and the
// control changed it: write the field now) and OnActiveChange.
//
// The control owns the link and frees it (Free) before it goes.
class TFieldDataLink : public TDataLink {
  KL_CLASS_EXTERN(TFieldDataLink, TDataLink)
 public:
  TFieldDataLink();

  TComponent* Control() const { return control_; }
  void SetControl(TComponent* Value) { control_ = Value; }
  const AnsiString& FieldName() const { return fieldName_; }
  // Raises EDatabaseError when the link is active and there is no such field
  // (the name is kept; Field is then nil).
  void SetFieldName(const AnsiString& Value);
  // The bound field; nil also for a field that was freed while the link could
  // not hear of it (the dataset reopened with its controls disabled).
  TField* Field() const { return fieldAlive_ ? field_ : nullptr; }

  // Not ReadOnly, a field is bound and the field can be modified.
  bool CanModify() const;
  // The dataset is being edited through this link and CanModify.
  bool Editing() const { return editing_; }
  // When CanModify, asks the data source to edit (which needs its AutoEdit
  // while the dataset is browsing); answers Editing.
  bool Edit();
  // Marks the record as changed by the control: the next write of the record
  // (Post, UpdateRecord) asks the control for its value through OnUpdateData.
  void Modified() { modified_ = true; }
  // Shows the field again as if the record changed; drops the mark of Modified.
  void Reset() { RecordChanged(nullptr); }

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  // The request is taken (Field set to nil) when it is for this link's field
  // and the control is a window control that can take the focus.
  void FocusControl(TField*& Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  void UpdateField();
  void SetField(TField* Value);

  TComponent* control_ = nullptr;
  AnsiString fieldName_;
  TField* field_ = nullptr;
  TLiveToken fieldAlive_;
  bool editing_ = false;
  bool modified_ = false;
};
