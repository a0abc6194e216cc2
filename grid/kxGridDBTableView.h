// The table view whose records come from a dataset: its data controller (the
// dataset-bound controller that asks the view what the plain grid data
// controller asks, and scrolls a sequenced dataset by record numbers in grid
// mode), the binding of a column to a dataset field with the caption, width
// and editor the field gives, and the summary item that names its column.
#pragma once

#include "kxDBDataController.h"
#include "kxDBEditDataBinding.h"
#include "kxGridTableView.h"

class TkxGridDBColumn;
class TkxGridDBTableView;
class TkxGridItemDBDataBinding;

// ---------------------------------------------------------------------------
// The data controller

class TkxGridDBDataController : public TkxDBDataController,
                                public IkxGridDataController,
                                public IkxGridDataControllerOwner {
  KL_CLASS_META_EXTERN(TkxGridDBDataController, TkxDBDataController,
                TPublishedMeta<TkxCustomDataControllerMeta>)
  KL_INTERFACES(TkxDBDataController, IkxGridDataController, IkxGridDataControllerOwner)
  KL_PUBLISHED()
 public:
  explicit TkxGridDBDataController(TComponent* AOwner) : TkxDBDataController(AOwner) {}
  // The view that owns the controller (nil once it is no table view).
  TkxCustomGridTableView* GridView() const;

  // The slots the grid's views answer (as for the plain grid data controller).
  bool CanSelectRow(int ARowIndex) override;
  void ValueTypeClassChanged(int AItemIndex) override;
  int GetDefaultActiveRelationIndex() override;
  int GetItemID(TObject* AItem) override;
  TCollectionItemClass GetSummaryItemClass() override;
  TCollectionItemClass GetSummaryGroupItemLinkClass() override;
  TObject* CreateDetailLinkObject(TkxCustomDataRelation* ARelation, int ARecordIndex) override;
  TkxCustomDataController* GetDetailDataControllerByLinkObject(TObject* ALinkObject) override;
  AnsiString GetDisplayText(int ARecordIndex, int AItemIndex) override;
  AnsiString GetItemDisplayName(int AItemIndex) override;
  TObject* GetItem(int AIndex) override;
  bool GetItemSortByDisplayText(int AItemIndex, bool ADefault) override;
  int GetItemValueSource(int AItemIndex) override;
  void FocusItem(int AItemIndex, bool& ADone) override;
  void DoUpdateData() override;
  // The dataset-bound controller's own slots.
  void InsertOperationChanged() override;
  void DataSourceChanged() override;
  void ActiveChanged(bool AActive) override;
  int GetDefaultGridModeBufferCount() override;
  void SequencedPositionChanged() override;

  // The record-number scrolling works in grid mode over a sequenced dataset
  // whose rows are all of one height.
  virtual bool CanUseDataSetRecNo();

  // The grid data controller interface.
  void UpdateGridModeBufferCount() override { ReloadGridModeBuffer(); }
  bool DoScroll(bool AForward) override;
  bool DoScrollPage(bool AForward) override;
  TClass GetItemDataBindingClass() override;
  TClass GetDefaultValuesProviderClass() override;
  bool GetNavigatorIsBof() override;
  bool GetNavigatorIsEof() override;
  bool GetFilterPropertyValue(const AnsiString& AName, Variant& AValue) override;
  int GetScrollBarPosition() override;
  int GetScrollBarRecordCount() override;
  bool SetFilterPropertyValue(const AnsiString& AName, const Variant& AValue) override;
  bool SetScrollBarPosition(int AValue) override;
  // The owner interface.
  void AddLinkedComponents(TList* AList) override;
  TkxCustomGridView* GetOwnerView() override;

  // Published sub-objects, typed for the streaming tables.
  TkxDBDataFilterCriteria* GetFilter() const { return Filter(); }
  void SetFilter(TkxDBDataFilterCriteria* Value) { Filter()->Assign(Value); }
  TkxDataSummary* GetSummary() const { return Summary(); }
  void SetSummary(TkxDataSummary* Value) { Summary()->Assign(Value); }

 private:
  TkxCustomGridTableController* TableController() const;
  // The last position reported to the scroll bar, kept while inserting.
  int lastScrollBarPosition_ = -1;
};

// ---------------------------------------------------------------------------
// Column binding and its default values

// The editors of a dataset-bound column answer from the column's field.
class TkxGridDBDefaultValuesProvider : public TkxCustomDBEditDefaultValuesProvider {
  KL_CLASS_EXTERN(TkxGridDBDefaultValuesProvider, TkxCustomDBEditDefaultValuesProvider)
 public:
  using TkxCustomDBEditDefaultValuesProvider::TkxCustomDBEditDefaultValuesProvider;
  // The controller keeps the item's values as text, or the item formats its
  // own display text.
  bool IsDisplayFormatDefined(bool AIsCurrencyAccepted) override;
};

// Binds a column to a dataset field by name. The name is kept by the data
// controller for the column's index, whether or not the dataset is open.
class TkxGridItemDBDataBinding : public TkxGridItemDataBinding {
  KL_CLASS_META_EXTERN(TkxGridItemDBDataBinding, TkxGridItemDataBinding,
                TPublishedMeta<TkxGridItemDataBindingMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxGridItemDBDataBinding(TkxCustomGridTableItem* AItem);
  void Assign(TPersistent* Source) override;

  // Also hands the field to the editors' default values.
  void DataChanged() override;
  // The field's display name, else the field name.
  void GetDefaultCaption(AnsiString& ACaption) override;
  TObject* GetDefaultRepositoryItem() override;
  // "0" in the content font times the field's DisplayWidth plus 4, else 64;
  // never below the column's MinWidth.
  int GetDefaultWidth() override;

  // Empty without data controller.
  AnsiString GetFieldName() const;
  void SetFieldName(const AnsiString& Value);
  // The field of that name in the open dataset; nil when closed or none has it.
  TField* Field() const;
  TkxDBDataController* DBDataController() const;
};

// ---------------------------------------------------------------------------
// Column, summary item and view

class TkxGridDBColumn : public TkxGridColumn {
  KL_CLASS_EXTERN(TkxGridDBColumn, TkxGridColumn)
  KL_PUBLISHED()
 public:
  using TkxGridColumn::TkxGridColumn;

  // "FieldName" after the column's names.
  bool GetStoredProperties(TStrings* ANames) override;
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override;

  TkxGridItemDBDataBinding* GetDataBinding() const {
    return static_cast<TkxGridItemDBDataBinding*>(DataBinding());
  }
  // Copies the given binding (its field name) into the column's own.
  void SetDataBinding(TkxGridItemDBDataBinding* Value);
};

class TkxGridDBTableSummaryItem : public TkxDBDataSummaryItem, public IkxStoringObject {
  KL_CLASS_EXTERN(TkxGridDBTableSummaryItem, TkxDBDataSummaryItem)
  KL_PUBLISHED()
  KX_GRID_SUMMARY_COLUMN_STORING
 public:
  using TkxDBDataSummaryItem::TkxDBDataSummaryItem;
  TkxGridDBColumn* Column();
  void SetColumn(TkxGridDBColumn* Value);
};

class TkxGridDBTableView : public TkxGridTableView {
  KL_CLASS_EXTERN(TkxGridDBTableView, TkxGridTableView)
  KL_PUBLISHED()
 public:
  using TkxGridTableView::TkxGridTableView;

  TClass GetItemClass() override;
  TCollectionItemClass GetSummaryItemClass() override;

  TkxGridDBDataController* GetDataController() const;
  void SetDataController(TkxGridDBDataController* Value) { GetDataController()->Assign(Value); }
  TkxGridDBColumn* GetColumn(int AIndex) const;
  TkxGridDBColumn* CreateColumn();

 protected:
  TkxGridViewDataControllerClass GetDataControllerClass() override;
};

// Start-up: the view joins the grid's view classes as "DB Table"; its column
// and the column binding join the streaming registry. The end removes them.
void InitializeGridDBTableView();
void FinalizeGridDBTableView();
inline constexpr TUnitEntry kxGridDBTableViewUnit{"kxGridDBTableView", InitializeGridDBTableView,
                                                  FinalizeGridDBTableView};
