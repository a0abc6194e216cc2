// The data controller whose records come from a dataset: its data fields
// bind dataset fields by name, records are identified by key fields, and the
// focused row and the dataset's current record follow each other. Also the
// plain controller with no dataset behind it.
#pragma once

#include "kxDBDataFilter.h"
#include "kxDBDataProvider.h"
#include "kxDBDataSelection.h"
#include "kxDBDataSummaryItem.h"
#include "kxDBValueReader.h"
#include "kxDataController.h"
#include "kxDataRelations.h"

class TkxDBDataController;
class TkxDBDataModeController;

using TkxDBDataDetailHasChildrenEvent =
    TEvent<void(TkxDBDataController* Sender, int ARecordIndex, int ARelationIndex,
                const AnsiString& AMasterDetailKeyFieldNames, const Variant& AMasterDetailKeyValues,
                bool& HasChildren)>;
using TkxDBDataModeControllerDetailFirstEvent =
    TEvent<void(TkxDBDataModeController* Sender, TDataSet* ADataSet,
                const AnsiString& AMasterDetailKeyFieldNames, const Variant& AMasterDetailKeyValues,
                bool& AReopened)>;
using TkxDBDataModeControllerDetailIsCurrentQueryEvent = TEvent<bool(
    TkxDBDataModeController* Sender, TDataSet* ADataSet,
    const AnsiString& AMasterDetailKeyFieldNames, const Variant& AMasterDetailKeyValues)>;

// How a dataset-bound controller holds and follows its dataset.
class TkxDBDataModeController : public TPersistent {
  KL_CLASS_EXTERN(TkxDBDataModeController, TPersistent)
 public:
  explicit TkxDBDataModeController(TkxDBDataController* ADataController)
      : dataController_(ADataController) {}
  void Assign(TPersistent* Source) override;

  virtual bool DetailIsCurrentQuery(const AnsiString& ADetailKeyFieldNames,
                                    const Variant& AMasterKeyValues);
  virtual void DetailFirst(const AnsiString& ADetailKeyFieldNames, const Variant& AMasterKeyValues,
                           bool& AReopened);

  bool DetailInSQLMode() const { return detailInSQLMode_; }
  void SetDetailInSQLMode(bool Value) { detailInSQLMode_ = Value; }
  bool SyncDetailDataSet() const { return syncDetailDataSet_; }
  void SetSyncDetailDataSet(bool Value) { syncDetailDataSet_ = Value; }
  bool GridMode() const { return gridMode_; }
  void SetGridMode(bool Value);
  int GridModeBufferCount() const { return gridModeBufferCount_; }
  void SetGridModeBufferCount(int Value);
  bool SmartRefresh() const { return smartRefresh_; }
  void SetSmartRefresh(bool Value);
  bool SyncDataSetInsert() const { return syncDataSetInsert_; }
  void SetSyncDataSetInsert(bool Value) { syncDataSetInsert_ = Value; }
  bool SyncMode() const { return syncMode_; }
  void SetSyncMode(bool Value);
  TkxDBDataController* DataController() const { return dataController_; }

  TkxDBDataModeControllerDetailFirstEvent OnDetailFirst;
  TkxDBDataModeControllerDetailIsCurrentQueryEvent OnDetailIsCurrentQuery;

 private:
  TkxDBDataController* dataController_;
  bool detailInSQLMode_ = false;
  bool syncDetailDataSet_ = true;
  bool gridMode_ = false;
  int gridModeBufferCount_ = 0;
  bool smartRefresh_ = false;
  bool syncDataSetInsert_ = true;
  bool syncMode_ = true;
};

// A data field bound to a dataset field by name; several names make
// sub-fields, one per name.
class TkxDBDataField : public TkxCustomDataField, public IkxDBBoundDataField {
  KL_CLASS_META_EXTERN(TkxDBDataField, TkxCustomDataField, TkxCustomDataFieldMeta)
 public:
  using TkxCustomDataField::TkxCustomDataField;
  void BeforeDestruction() override;
  ~TkxDBDataField() override;

  TField* GetBoundField() override { return Field(); }
  bool CanModify(int AValueSource) override;
  bool IsValueDefInternal() override;
  void TakeOverValueDef(TkxCustomDataField* ASource) override;
  void ComponentRemoved(TComponent* AComponent) override;

  // The bound dataset field (the referenced field's when there is one).
  TField* Field() const;
  void SetField(TField* Value);
  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& Value) { fieldName_ = Value; }
  int FieldCount() const;
  TkxDBDataField* Fields(int Index) const;
  void AddField(TkxDBDataField* ADataField);
  void RemoveField(TkxDBDataField* ADataField);
  void ClearFields();
  TkxDBDataField* ParentField() const { return parentField_; }
  bool IsLookup() const;
  TkxDBDataController* DBDataController() const;

 private:
  TkxDBDataField* Referenced() const;

  TField* field_ = nullptr;
  AnsiString fieldName_;
  std::vector<TkxDBDataField*> fields_;
  TkxDBDataField* parentField_ = nullptr;
};

// A relation between dataset-bound controllers: the master's key fields
// (named by the detail) select the detail's rows.
class TkxDBDataRelation : public TkxCustomDataRelation {
  KL_CLASS_META_EXTERN(TkxDBDataRelation, TkxCustomDataRelation, TkxCustomDataRelationMeta)
 public:
  using TkxCustomDataRelation::TkxCustomDataRelation;
  void BeforeDestruction() override;
  void FieldRemoved(TkxCustomDataField* AField) override;

  // The dataset-bound detail controller this relation describes, or nil.
  TkxDBDataController* DBDetailController();
  AnsiString DetailKeyFieldNames();
  AnsiString MasterKeyFieldNames();
  bool IsLinked();
  // The master record's values of the master key fields; Unassigned when not linked.
  Variant MasterKeyValues(int AMasterRecordIndex);
  // Rebinds the master key field to the detail's MasterKeyFieldNames.
  void UpdateMasterKeyField();
  TkxDBDataField* MasterKeyField() const { return masterKeyField_; }

 private:
  TkxDBDataField* masterKeyField_ = nullptr;
};

class TkxDBDataController : public TkxCustomDataController,
                            public IkxDBFilterDataSetSource,
                            public IkxDBSelectionSource,
                            public IkxDBSummaryFieldSource {
  KL_CLASS_META_EXTERN(TkxDBDataController, TkxCustomDataController, TkxCustomDataControllerMeta)
 public:
  explicit TkxDBDataController(TComponent* AOwner) : TkxCustomDataController(AOwner) {}
  void AfterConstruction() override;
  void Unlink() override;
  ~TkxDBDataController() override;
  void Assign(TPersistent* Source) override;

  // --- Hooks of the filter, selection and summary items
  TDataSet* GetFilterDataSet() override { return DataSet(); }
  bool IsSmartRefresh() override { return modeController_ && modeController_->SmartRefresh(); }
  TDataSet* GetSelectionDataSet() override { return DataSet(); }
  TDataLink* GetSelectionDataLink() override { return DBProvider()->DataLink(); }
  TkxCustomDataField* CreateSummaryField(const AnsiString& AFieldName) override;
  void UpdateSummaryField(TkxCustomDataField* AField, const AnsiString& AFieldName) override;

  // --- Operations introduced here
  virtual void DetailDataSetCurrentChanged(bool AIsCurrent) { (void)AIsCurrent; }
  virtual void DataSourceChanged() {}
  virtual void NewRecordValuesAssigned(int ARecordIndex) { (void)ARecordIndex; }
  virtual int GetDefaultGridModeBufferCount() { return 100; }
  virtual void ActiveRecordChanged() { Changed(dccLayout); }
  // The record whose key values are those of the dataset's current record, or -1.
  virtual int LocateCurrentRecord();
  virtual void SequencedPositionChanged() {}
  // The dataset began or ended inserting a record (its state went into or
  // out of dsInsert); the views refresh what shows the inserting state.
  virtual void InsertOperationChanged() {}
  virtual TkxDBProviderDetailFilterAdapter* GetDetailFilterAdapter();

  // --- The base's operations
  TkxCustomDataProviderClass GetDataProviderClass() override;
  TkxDataSelectionClass GetDataSelectionClass() override;
  TkxCustomDataFieldClass GetDataFieldClass() override;
  TkxFilterCriteriaClass GetFilterCriteriaClass() override;
  TCollectionItemClass GetSummaryItemClass() override;
  bool IsDataLoadable() override { return true; }
  bool HasRecordKeys() override;
  bool IsProviderField(TkxCustomDataField* AField) override;
  void GetKeyFields(std::vector<TkxCustomDataField*>& AList) override;
  bool PrepareRecordChange(int ARecordIndex) override;
  void UpdateFocused() override;
  void UpdateFields() override;
  void UpdateDataField(TkxCustomDataField* AField) override;
  void LoadData() override;
  void UpdateStructure() override;
  void UpdateGridMode() override;
  void CheckBrowseMode() override;
  void RefreshDataSource() override;
  void ChangeValueTypeClass(int AItemIndex, TkxValueTypeClass AValueTypeClass) override;
  int GetActiveRecordIndex() override;
  bool SaveBookmark() override;
  bool IsBookmarkLost(int ARecordIndex) override;
  void ClearBookmark() override;
  void GotoBookmark() override;
  bool IsBookmarkAvailable() override;
  bool IsBookmarkRow(int ARowIndex) override;
  Variant GetRecordIdentity(int ARecordIndex) override;
  void RecordDeleted(int ARecordIndex) override;
  bool IsGridModeUpdatePending() override;
  bool SearchInGridMode(const AnsiString& ASubText, bool AForward, bool ANext) override;
  void ComponentRemoved(TComponent* AComponent) override;
  void Loaded() override;
  AnsiString GetItemFilterName(TObject* AItem) override;
  Variant GetGroupValue(int ARecordIndex, TkxCustomDataField* AField) override;
  Variant GetFilterDataValue(int ARecordIndex, TkxCustomDataField* AField) override;
  // Lookup fields filter by their group value.
  bool IsFilterValueStored(TkxCustomDataField* AField) override;
  bool ExecuteAction(TObject* AAction) override;
  bool UpdateAction(TObject* AAction) override;
  TkxCustomDataRelationClass GetRelationClass() override;
  void SetMasterRelation(TkxCustomDataRelation* ARelation, int AMasterRecordIndex) override;
  void DataSetChanged() override;
  bool CanChangeFocusedRow() override;
  void SyncMasterPos() override;
  bool CanChangeDetailExpanding(int ARecordIndex, bool AExpand) override;
  void ForEachRow(bool ASelectedOnly, TkxDataControllerEachRowProc AProc, void* AData) override;

  // --- Dataset access
  TDataSet* DataSet() const;
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  bool IsDataSetSequenced();
  int GetDataSetRecordCount();
  int GetDataSetRecNo();
  void SetDataSetRecNo(int Value);
  TField* GetItemField(int AItemIndex);
  AnsiString GetItemFieldName(int AItemIndex);
  void ChangeFieldName(int AItemIndex, const AnsiString& AFieldName);
  // Null without key fields, the value for one, a variant array for several.
  Variant GetRecordKeyValues(int ARecordIndex);
  int FindRecordIndexByKey(const Variant& AKeyValue);
  // Focuses the record with the key (in grid mode the dataset is searched);
  // answers whether one was found.
  bool LocateByKey(const Variant& AKeyValue);
  void ReloadGridModeBuffer();
  AnsiString GetSelectedBookmark(int AIndex);
  AnsiString GetSelectionAnchorBookmark();
  // Binds a data field to one or several ';'-separated dataset field names.
  void BindDataFieldName(TkxDBDataField* AField, const AnsiString& ANames, bool ALookupKeys);

  TkxDBDataProvider* DBProvider() const { return static_cast<TkxDBDataProvider*>(Provider()); }
  TkxDBDataModeController* DataModeController() const { return modeController_; }
  void SetDataModeController(TkxDBDataModeController* Value) { modeController_->Assign(Value); }
  const AnsiString& KeyFieldNames() const { return keyFieldNames_; }
  void SetKeyFieldNames(const AnsiString& Value);
  const AnsiString& DetailKeyFieldNames() const { return detailKeyFieldNames_; }
  void SetDetailKeyFieldNames(const AnsiString& Value);
  const AnsiString& MasterKeyFieldNames() const { return masterKeyFieldNames_; }
  void SetMasterKeyFieldNames(const AnsiString& Value);
  // DetailKeyFieldNames while MasterKeyFieldNames is set, else empty.
  AnsiString EffectiveDetailKeyFieldNames() const;
  const Variant& MasterKeyValues() const { return masterKeyValues_; }
  TkxDBDataFilterCriteria* Filter() const {
    return static_cast<TkxDBDataFilterCriteria*>(TkxCustomDataController::Filter());
  }
  TkxDBDataField* DBKeyDataField() const { return keyField_; }
  bool InCheckBrowseMode() const { return inCheckBrowseMode_; }
  bool InDetailRequery() const { return inDetailRequery_; }
  bool ResettingCurrentDetail() const { return resettingCurrentDetail_; }
  void SetResettingCurrentDetail(bool Value) { resettingCurrentDetail_ = Value; }
  // A pattern detail moves its masters' datasets to the master rows of its
  // dataset's current record and expands them; answers the detail controller
  // of the master row found, or nil.
  TkxCustomDataController* FollowMasterChain();
  bool ReloadingGridBuffer() const { return reloadingGridBuffer_; }

  TkxDBDataDetailHasChildrenEvent OnDetailHasChildren;

 protected:
  void FieldRemoved(TkxCustomDataField* AField) override;

 private:
  void FreeOwnParts();
  TkxDBDataField* ItemDBField(int AItemIndex);
  void KeyFieldList(std::vector<TkxCustomDataField*>& AList);
  // The dataset's current values of the key fields.
  Variant DataSetKeyValues();
  // Reopens or repositions a detail's query when it shows another master's rows.
  void RequeryDetail();
  void MasterKeyNamesChanged();
  bool IsPatternDetail() { return IsDetailMode() && IsPattern(); }

  AnsiString gridBookmark_;
  TkxDBDataModeController* modeController_ = nullptr;
  AnsiString detailKeyFieldNames_;
  bool inCheckBrowseMode_ = false;
  bool inDetailRequery_ = false;
  bool resettingCurrentDetail_ = false;
  TkxDBDataField* keyField_ = nullptr;
  AnsiString keyFieldNames_;
  bool reloadingGridBuffer_ = false;
  Variant masterKeyValues_;
  AnsiString masterKeyFieldNames_;
  bool unbindingFields_ = false;
  bool synchronizingFromMaster_ = false;
  bool focusGuard_ = false;
};

// The controller with no dataset behind it: active from birth.
class TkxDataController : public TkxCustomDataController {
  KL_CLASS_META_EXTERN(TkxDataController, TkxCustomDataController, TkxCustomDataControllerMeta)
 public:
  explicit TkxDataController(TComponent* AOwner) : TkxCustomDataController(AOwner) {}
  void AfterConstruction() override;
};
