// The lookup combo box: an edit field with a drop-down button whose popup is
// a multi-column dataset list grid. Its edit value is the key of the chosen
// list row, its text that row's list field, and typing searches the list
// incrementally. The properties own the list grid and serve every list
// operation of the lookup editors through it; editors that share the
// properties (a repository item) share the grid, which moves into the popup
// of whichever editor opens.
#pragma once

#include "kxDBLookupEdit.h"
#include "kxDBLookupGrid.h"

class TkxCustomLookupComboBox;

// Registers the properties with the editor properties list.
extern const TUnitEntry kxLookupComboBoxUnit;

// ---------------------------------------------------------------------------
// TkxLookupComboBoxProperties

class TkxLookupComboBoxProperties : public TkxCustomDBLookupEditProperties {
  KL_CLASS_META_EXTERN(TkxLookupComboBoxProperties, TkxCustomDBLookupEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxLookupComboBoxProperties(TPersistent* AOwner);
  ~TkxLookupComboBoxProperties() override;

  static TkxCustomEditClass ClassGetContainerClass();
  void Assign(TPersistent* Source) override;

  // The virtual operation this class adds.
  virtual void ListOptionsChanged();

  // The list operations, served by the list grid.
  int GetListColumnCount() override { return listGrid_ ? listGrid_->Columns()->Count() : 0; }
  TWinControl* GetListGrid() override { return listGrid_; }
  TkxCustomDataController* GetListDataController() override {
    return listGrid_ ? listGrid_->DataController() : nullptr;
  }
  TkxDBDataController* GetListDBDataController() override {
    return listGrid_ ? listGrid_->DataController() : nullptr;
  }
  int GetListContentWidth() override;
  int AdjustListHeight(int AHeight) override { return listGrid_->RoundHeightToRows(AHeight); }
  int GetListHeightForRows(int ARowCount) override {
    return listGrid_->GetHeightForRows(ARowCount);
  }
  bool IsPointOverListRow(const TPoint& APoint) override { return listGrid_->IsPointOnRow(APoint); }
  void SetListEventHandlers(TNotifyEvent ASelectHandler, TNotifyEvent ANotifyHandler,
                            TkxLookupListCloseUpEvent ACloseUpHandler) override;
  void SetListStyle(TkxLookAndFeel* ALookAndFeel, TColor AColor, TFont* AFont) override;
  void IgnoreListMouseMove() override { listGrid_->SetIgnoreNextMouseMove(true); }
  void MakeListFocusedRowVisible() override { listGrid_->MakeFocusedRowVisible(); }
  void ReleaseListMouse() override;
  void BeginListColumnsUpdate() override { listGrid_->BeginUpdate(); }
  void EndListColumnsUpdate() override { listGrid_->EndUpdate(); }
  void AddListColumnForField(const AnsiString& AFieldName) override;
  void SetListColumnFieldNames(const AnsiString& AFieldNames) override {
    listGrid_->CreateColumnsForFieldNames(AFieldNames);
  }
  TField* GetListColumnField(int AIndex) override;
  void GetListColumnFieldName(int AIndex, AnsiString& AName) override;
  int FindListColumnIndex(const AnsiString& AFieldName) override;

  // The settings.
  TkxLookupDBGrid* ListGrid() const { return listGrid_; }
  TkxLookupDBGridColumns* ListColumns() const { return listGrid_->Columns(); }
  void SetListColumns(TkxLookupDBGridColumns* Value);
  TkxLookupGridOptions* ListOptions() const { return listGrid_->Options(); }
  void SetListOptions(TkxLookupGridOptions* Value) { listGrid_->Options()->Assign(Value); }
  TDataSource* ListSource();
  void SetListSource(TDataSource* Value);
  TNotifyEvent OnSortingChanged() const { return listGrid_->DataController()->OnSortingChanged; }
  void SetOnSortingChanged(TNotifyEvent Value) {
    listGrid_->DataController()->OnSortingChanged = Value;
  }

  // The editor whose popup holds the list grid; nil once that editor is gone.
  TkxCustomLookupEdit* ListGridEditor() const { return listGridEditor_.Get(); }
  // The grid leaves the popup of the editor that had it, and is the
  // editor's from now on.
  void AttachListGridTo(TkxCustomLookupEdit* AEdit);
  // The grid leaves AEdit's popup when it is there.
  void ReleaseListGridFrom(TkxCustomLookupEdit* AEdit);

 private:
  void ListOptionsChangedHandler(TObject* Sender) {
    (void)Sender;
    ListOptionsChanged();
  }

  TkxLookupDBGrid* listGrid_ = nullptr;
  TControlRef<TkxCustomLookupEdit> listGridEditor_;
};

// ---------------------------------------------------------------------------
// The editors

class TkxCustomLookupComboBox : public TkxCustomDBLookupEdit {
  KL_CLASS_EXTERN(TkxCustomLookupComboBox, TkxCustomDBLookupEdit)
 public:
  using TkxCustomDBLookupEdit::TkxCustomDBLookupEdit;
  void BeforeDestruction() override;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();

  TkxLookupComboBoxProperties* ActiveProperties() {
    return static_cast<TkxLookupComboBoxProperties*>(GetActiveProperties());
  }
  TkxLookupComboBoxProperties* Properties() const {
    return static_cast<TkxLookupComboBoxProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxLookupComboBoxProperties* Value) { Properties()->Assign(Value); }

  void DropDown() override;
  void RepositoryItemChanging() override;
};

class TkxLookupComboBox : public TkxCustomLookupComboBox {
  KL_CLASS_META_EXTERN(TkxLookupComboBox, TkxCustomLookupComboBox, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  using TkxCustomLookupComboBox::TkxCustomLookupComboBox;
};

// Bound to a field through a dataset binding.
class TkxDBLookupComboBox : public TkxCustomLookupComboBox {
  KL_CLASS_META_EXTERN(TkxDBLookupComboBox, TkxCustomLookupComboBox, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  using TkxCustomLookupComboBox::TkxCustomLookupComboBox;
  static TkxEditDataBindingClass ClassGetDataBindingClass() {
    return &TkxDBEditDataBinding::StaticClass();
  }
  TkxDBEditDataBinding* DataBinding() const {
    return static_cast<TkxDBEditDataBinding*>(TkxCustomEdit::DataBinding());
  }
  // Copies the given binding.
  void SetDataBinding(TkxDBEditDataBinding* Value) { DataBinding()->Assign(Value); }

 protected:
  // CM_GETDATALINK: the binding's field data link, unless in place.
  void WndProc(TMessage& Message) override;
};

// Also reports the mouse entering and leaving it.
class TMykxDBLookupComboBox : public TkxDBLookupComboBox {
  KL_CLASS_EXTERN(TMykxDBLookupComboBox, TkxDBLookupComboBox)
 public:
  using TkxDBLookupComboBox::TkxDBLookupComboBox;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
};
