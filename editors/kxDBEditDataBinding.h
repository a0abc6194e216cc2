// Binding an editor to one field of a dataset: the provider that answers the
// editor's unset settings from the field, the field data link that follows
// the dataset for the binding, and the binding that reads the field into the
// editor, puts the dataset into edit state and writes the value back.
#pragma once

#include "DBCtrls.h"
#include "kxContainer.h"
#include "kxEditDataBinding.h"

class TkxDBEditDataBinding;

// ---------------------------------------------------------------------------
// TkxCustomDBEditDefaultValuesProvider

// Answers from the bound field; without data (no field, no dataset, or a
// closed one) the neutral answers of the table below hold.
class TkxCustomDBEditDefaultValuesProvider : public TkxCustomEditDefaultValuesProvider {
  KL_CLASS_EXTERN(TkxCustomDBEditDefaultValuesProvider, TkxCustomEditDefaultValuesProvider)
 public:
  explicit TkxCustomDBEditDefaultValuesProvider(TPersistent* AOwner);
  ~TkxCustomDBEditDefaultValuesProvider() override;
  void BeforeDestruction() override;

  TField* Field() const { return field_; }
  // Moves the free notification from the old field to the new one.
  void SetField(TField* Value);
  // A field is set, it has a dataset and that dataset is open.
  virtual bool IsDataAvailable();

  TAlignment DefaultAlignment() override;
  int DefaultBlobKind() override;
  bool DefaultCanModify() override;
  WideString DefaultDisplayFormat() override;
  WideString DefaultEditFormat() override;
  WideString DefaultEditMask() override;
  bool DefaultIsFloatValue() override;
  int DefaultMaxLength() override;
  double DefaultMaxValue() override;
  double DefaultMinValue() override;
  int DefaultPrecision() override;
  bool DefaultReadOnly() override;
  bool DefaultRequired() override;
  bool IsDataStorage() override { return true; }
  bool IsBlob() override;
  bool IsDisplayFormatDefined(bool AIsCurrencyAccepted) override;
  bool IsOnGetTextAssigned() override;
  bool IsValidChar(char Ch) override;

 private:
  void FieldFreeNotification(TComponent* Sender);

  TField* field_ = nullptr;
  TkxFreeNotificator* freeNotificator_ = nullptr;
};

// ---------------------------------------------------------------------------
// TkxEditFieldDataLink

// Follows the dataset for one binding: resolves the field by name, tracks
// whether the field is being edited through it and whether the editor changed
// the value since the last write or refresh.
class TkxEditFieldDataLink : public TDataLink {
  KL_CLASS_EXTERN(TkxEditFieldDataLink, TDataLink)
 public:
  explicit TkxEditFieldDataLink(TkxDBEditDataBinding* ADataBinding);

  TkxDBEditDataBinding* DataBinding() const { return dataBinding_; }
  // The binding that goes first hears nothing more from the link.
  void ReleaseDataBinding() { dataBinding_ = nullptr; }
  // Nil while inactive or unresolved, and for a field freed meanwhile.
  TField* Field() const { return fieldAlive_ ? field_ : nullptr; }
  const AnsiString& FieldName() const { return fieldName_; }
  // When different, keeps the name and resolves the field again (which raises
  // the framework's database error for a name an open dataset lacks).
  void SetFieldName(const AnsiString& Value);
  // The control focused for the field: the editor's inner control or the editor.
  // Nil once the control is gone.
  TComponent* Control() const { return controlAlive_ ? control_ : nullptr; }
  void SetControl(TComponent* Value) {
    control_ = Value;
    controlAlive_ = TLiveToken(Value);
  }
  // The dataset is in an edit state and the field can be modified here.
  bool Editing() const { return editing_; }
  bool Modified() const { return modified_; }
  void SetModified(bool Value) { modified_ = Value; }

  // Not ReadOnly, a field is bound, and the field (or, for a lookup field,
  // each of its key fields) can be modified.
  bool CanModify() const;
  // When CanModify, asks the dataset to edit; answers Editing.
  bool Edit();
  // Shows the field again as after a record change.
  void Reset() { RecordChanged(nullptr); }
  void UpdateField();
  void SetField(TField* Value);

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField*& AField) override;
  void LayoutChanged() override;
  void RecordChanged(TField* AField) override;
  void UpdateData() override;
  // The field is resolved again before a dataset change reaches the
  // notifications, and the binding's editing state is refreshed after it.
  void DataEvent(TDataEvent Event, intptr_t Info) override;

 private:
  bool IsBindingWriting() const;

  TkxDBEditDataBinding* dataBinding_;
  TField* field_ = nullptr;
  TLiveToken fieldAlive_;
  AnsiString fieldName_;
  TComponent* control_ = nullptr;
  TLiveToken controlAlive_;
  bool editing_ = false;
  bool modified_ = false;
};

// ---------------------------------------------------------------------------
// TkxDBEditDataBinding

class TkxDBEditDataBinding : public TkxEditDataBinding {
  KL_CLASS_META_EXTERN(TkxDBEditDataBinding, TkxEditDataBinding, TPublishedMeta<TkxEditDataBindingMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxDBEditDataBinding(TkxCustomEdit* AEdit);
  ~TkxDBEditDataBinding() override;
  void BeforeDestruction() override;
  // From another dataset binding: DataField and DataSource, then the field is
  // shown again.
  void Assign(TPersistent* Source) override;

  AnsiString DataField() const { return dataLink_->FieldName(); }
  void SetDataField(const AnsiString& Value) { dataLink_->SetFieldName(Value); }
  TDataSource* DataSource() const { return dataLink_->DataSource(); }
  void SetDataSource(TDataSource* Value);
  TkxEditFieldDataLink* DataLink() const { return dataLink_; }
  TField* Field() const { return dataLink_->Field(); }
  // The link is active and a field is resolved.
  bool IsDataSourceLive() const { return dataLink_->Active() && dataLink_->Field(); }
  TkxCustomDBEditDefaultValuesProvider* DBDefaultValuesProvider() const {
    return static_cast<TkxCustomDBEditDefaultValuesProvider*>(DefaultValuesProvider());
  }
  // A write to the field is in progress.
  bool IsWriting() const { return writeCount_ > 0; }
  // The field as read for the editor focused or not.
  Variant ReadStoredValue(bool AEditFocused);

  // The plain binding's operations, answered from the field.
  bool IsDesignTimeValue() override { return false; }
  bool CanModify() override;
  void DefaultValuesChanged() override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool Modified() override;
  void GetStoredValue(Variant& AValue) override;
  void Reset() override;
  void SetDisplayValue(const Variant& AValue) override;
  bool SetEditMode() override;
  void StoreValue(const Variant& AValue) override;
  bool UpdateAction(TBasicAction* Action) override;
  void UpdateDisplayValue() override;
  void RefreshUnboundValue() override;
  TkxCustomEditDefaultValuesProviderClass GetDefaultValuesProviderClass() override {
    return &TkxCustomDBEditDefaultValuesProvider::StaticClass();
  }

  // The table of virtual operations this class adds, in order.
  virtual bool ShowsNameWhenUnbound() { return false; }
  // Loads the field into the editor.
  virtual void DataChanged();
  virtual void EditingChanged();
  // Validates the editor without raising; a valid value is written.
  virtual void UpdateData();

 private:
  friend class TkxEditFieldDataLink;
  // The value source of the active properties for the editor's focus state.
  int ValueSource(bool AEditFocused);
  // Sets the field, an empty string becoming Null for a non-string field.
  static void SetFieldValue(TField* AField, const Variant& AValue);
  bool IsDesigning();

  TkxEditFieldDataLink* dataLink_ = nullptr;
  int writeCount_ = 0;
};

// The binding of the dataset text editor: while designed, an unbound editor
// shows its component name.
class TkxDBTextEditDataBinding : public TkxDBEditDataBinding {
  KL_CLASS_EXTERN(TkxDBTextEditDataBinding, TkxDBEditDataBinding)
 public:
  using TkxDBEditDataBinding::TkxDBEditDataBinding;
  bool ShowsNameWhenUnbound() override { return true; }
};
