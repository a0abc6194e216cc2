// The data controller: the data model behind grids and lookup editors. It
// holds records of typed values (one per item of the bound control), turns
// them into rows through its controller information, edits them through its
// data provider, and tells the bound control what changed, in a fixed order,
// after every batch of changes.
//
// Record indexes address records of the store (negative ones its internal
// records); row indexes address the visible rows. -1 means none in both.
#pragma once

#include <functional>
#include <vector>

#include "ResStrings.h"
#include "kxDataControllerInfo.h"
#include "kxDataFilterCriteria.h"
#include "kxDataProvider.h"
#include "kxDataSummary.h"
#include "kxUpdateControlInfo.h"

class TkxCustomDataController;
class TkxDetailInfoObject;
class TkxDataControllerNotifier;
class TkxCustomDataRelation;
class TkxCustomDataRelationList;
class TkxSaveObject;
class TkxCustomDataRelationMeta;
using TkxCustomDataRelationClass = const TkxCustomDataRelationMeta*;

// Registered by an operation whose event handlers may free the controller:
// the controller cuts the link when it is destroyed.
class TkxDataControllerLink {
 public:
  explicit TkxDataControllerLink(TkxCustomDataController* AController);
  ~TkxDataControllerLink();
  TkxDataControllerLink(const TkxDataControllerLink&) = delete;
  TkxDataControllerLink& operator=(const TkxDataControllerLink&) = delete;
  bool Alive() const { return controller_ != nullptr; }
  void Cut() { controller_ = nullptr; }

 private:
  TkxCustomDataController* controller_;
};

// Called for each row by ForEachRow.
using TkxDataControllerEachRowProc = void (*)(void* AData, int ARowIndex, const TkxRowInfo& AInfo);
using TkxDataControllerEachDetailProc = void (*)(void* AData, TkxCustomDataController* ADetail);

KL_EXCEPTION(EkxInvalidDataControllerOperation, Exception)
// Raised where a compare handler freed the data controller: nothing of it may
// be touched again, and the sort or the grouping pass under way ends there and
// returns; its callers find the controller gone, as after any handler that
// frees it.
KL_EXCEPTION(EkxDataSortEnded, EAbort)

// Raises EkxInvalidDataControllerOperation with a resource text.
[[noreturn]] void DataControllerError(const TResStringRec* AMessage);

// Data change kinds.
enum : int {
  dckValue = 0,
  dckRecord = 1,
  dckInserted = 2,
  dckDeleted = 3,
  dckAll = 4,
};

// Change flags.
enum : uint16_t {
  dccLayout = 0x0001,
  dccData = 0x0002,
  dccFocus = 0x0004,
  dccSelection = 0x0008,
  dccDetailExpanding = 0x0010,
  dccSummary = 0x0020,
  dccSearch = 0x0040,
  dccSorting = 0x0080,
  dccGrouping = 0x0100,
  dccDetailData = 0x0200,
  dccBookmark = 0x0400,
  dccUpdateRecord = 0x0800,
};

// Edit state and edit operations (sets in one byte).
enum : uint8_t {
  dceInsert = 1,
  dceEdit = 2,
  dceChanging = 4,
  dceModified = 8,
};
enum : uint8_t {
  dceopAppend = 1,
  dceopDelete = 2,
  dceopEdit = 4,
  dceopInsert = 8,
  dceopItemEdit = 16,
};

enum TkxDataControllerOption {
  dcoAnsiSort,
  dcoCaseInsensitive,
  dcoAssignGroupingValues,
  dcoAssignMasterDetailKeys,
  dcoSaveExpanding,
  dcoSortByDisplayText,
  dcoFocusTopRowAfterSorting,
  dcoGroupsAlwaysExpanded
};
KL_ENUM_INFO(TkxDataControllerOption, "dcoAnsiSort", "dcoCaseInsensitive",
             "dcoAssignGroupingValues", "dcoAssignMasterDetailKeys", "dcoSaveExpanding",
             "dcoSortByDisplayText", "dcoFocusTopRowAfterSorting", "dcoGroupsAlwaysExpanded")
using TkxDataControllerOptions = TSet<TkxDataControllerOption, 8>;

using TkxDataControllerCompareEvent =
    TEvent<void(TkxCustomDataController* ADataController, int ARecordIndex1, int ARecordIndex2,
                int AItemIndex, const Variant& V1, const Variant& V2, int& Compare)>;
using TkxDataRecordChangedEvent =
    TEvent<void(TkxCustomDataController* ADataController, int ARecordIndex, int AItemIndex)>;
using TkxDataControllerRecordEvent =
    TEvent<void(TkxCustomDataController* ADataController, int ARecordIndex)>;
using TkxDataControllerNotifyEvent = TEvent<void(TkxCustomDataController* ADataController)>;
using TkxDataDetailExpandingEvent =
    TEvent<void(TkxCustomDataController* ADataController, int ARecordIndex, bool& AAllow)>;
using TkxUpdateControlEvent = TEvent<void(TkxUpdateControlInfo* AInfo)>;

// Receives the free notifications of outside components that data fields
// refer to.
class TkxDataControllerNotifier : public TComponent {
  KL_CLASS_EXTERN(TkxDataControllerNotifier, TComponent)
 public:
  TkxDataControllerNotifier(TComponent* AOwner, TkxCustomDataController* ADataController)
      : TComponent(AOwner), dataController_(ADataController) {}
  TkxCustomDataController* DataController() const { return dataController_; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TkxCustomDataController* dataController_;
};

// The grouping facade of a controller: grids and the application group,
// expand and walk data groups through it.
class TkxDataControllerGroups : public TObject {
  KL_CLASS_EXTERN(TkxDataControllerGroups, TObject)
 public:
  explicit TkxDataControllerGroups(TkxCustomDataController* ADataController)
      : dataController_(ADataController) {}
  TkxCustomDataController* DataController() const { return dataController_; }
  void ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive);
  // Moves an item to a grouping position; a negative one ungroups it.
  void ChangeGroupIndex(int AItemIndex, int AIndex);
  // Expands every group; the grouping stays.
  void FullExpand();
  // Collapses every group in one pass.
  void FullCollapse();
  int GetGroupingItemCount();
  int GetGroupingItemIndex(int AGroupingIndex);
  // The item's grouping position, or -1.
  int GetItemGroupIndex(int AItemIndex);
  // The data group a row shows, -1 for a data row.
  int GetDataGroupIndexByRowIndex(int ARowIndex);
  int GetDataGroupLevel(int ADataGroupIndex);
  int GetChildCount(int ADataGroupIndex);
  int GetChildDataGroupIndex(int ADataGroupIndex, int AChildIndex);
  // The record of a child of a deepest-level group, -1 when there is none.
  int GetChildRecordIndex(int ADataGroupIndex, int AChildIndex);
  // Appends the records below a group, in display order.
  void LoadRecordIndexes(std::vector<int>& AList, int ADataGroupIndex);
  void LoadRecordIndexesByRowIndex(std::vector<int>& AList, int ARowIndex);

 private:
  TkxCustomDataController* dataController_;
};

// The incremental search of a controller; the search state lives in the controller.
class TkxDataControllerSearch : public TObject {
  KL_CLASS_EXTERN(TkxDataControllerSearch, TObject)
 public:
  explicit TkxDataControllerSearch(TkxCustomDataController* ADataController)
      : dataController_(ADataController) {}
  // Focuses the next record (wrapping once) whose display text of the item
  // starts with AText; answers whether one was found.
  bool Locate(int AItemIndex, const AnsiString& AText);
  // Continues a running search without wrapping.
  bool LocateNext(bool AForward);
  // Ends a running search, unless locked.
  void Cancel();
  bool GetSearching();
  AnsiString GetSearchText();
  // The searched item, -1 when none.
  int GetItemIndex();
  void Lock() { locked_ = true; }
  void Unlock() { locked_ = false; }
  bool Locked() const { return locked_; }
  TkxCustomDataController* DataController() const { return dataController_; }

 private:
  // The first filtered position from AFrom to ATo (either direction) whose
  // record matches the search text, or -1.
  int Scan(int AFrom, int ATo, const AnsiString& AText);
  void FocusFound(int APosition);

  TkxCustomDataController* dataController_;
  bool locked_ = false;
};

class TkxCustomDataControllerMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomDataController* Create(TComponent* AOwner) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomDataController* Create(TComponent* AOwner) const override;
  };
};

// An interface of the controller without reference counting: its lifetime
// is its owner's.
class TkxCustomDataController : public TPersistent, public IInterface {
  KL_CLASS_META_EXTERN(TkxCustomDataController, TPersistent, TkxCustomDataControllerMeta)
 public:
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf(this, iid, obj);
  }
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }
  bool GetInterface(const TGUID& iid, void** obj) override {
    return GetInterfaceOf<IInterface>(this, iid, obj) || TPersistent::GetInterface(iid, obj);
  }

  explicit TkxCustomDataController(TComponent* AOwner) : owner_(AOwner) {}
  // Builds the owned objects (their classes come from virtual operations).
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxCustomDataController() override;

  // Filter, summary and nine event handlers of another controller.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override { return owner_; }

  // --- Virtual operations -------------------------------------------------
  virtual TkxCustomDataField* CreateInternalField();
  virtual TkxCustomDataField* CreateField();
  virtual int AppendRecordFromReader(TkxValueDefReader* AReader);
  virtual int GetFocusedRecordForEdit();
  virtual bool CanChangeDetailExpanding(int ARecordIndex, bool AExpand);
  // Posts a pending edit of another record when no outside source backs the records.
  virtual bool PrepareRecordChange(int ARecordIndex);
  virtual bool CanSelectRow(int ARowIndex) {
    (void)ARowIndex;
    return true;
  }
  virtual TkxDataSelectionClass GetDataSelectionClass();
  virtual TkxCustomDataRelationClass GetRelationClass();
  virtual void CheckBookmark(int ARecordIndex);
  virtual void CheckBrowseMode() {}
  virtual void AdjustEditingRecord(int ARecordIndex);
  virtual bool CanChangeFocusedRow() { return true; }
  virtual void AssignRecordValues(int ASourceRecordIndex, int ADestRecordIndex);
  virtual void RecordInserted(int ARecordIndex);
  virtual void RecordDeleted(int ARecordIndex);
  virtual void DeleteRecordDirect(int ARecordIndex);
  virtual void DoAfterCancel();
  virtual void DoAfterDelete();
  virtual void DoAfterInsert();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoBeforeDelete(int ARecordIndex);
  virtual void DoBeforeInsert();
  virtual void DoBeforePost();
  virtual void DoNewRecord(int ARecordIndex);
  virtual void DoDataChanged();
  virtual void DoDetailExpanding(int ARecordIndex, bool& AAllow);
  virtual void DoDetailExpanded(int ARecordIndex);
  virtual void DoDetailCollapsing(int ARecordIndex, bool& AAllow);
  virtual void DoDetailCollapsed(int ARecordIndex);
  virtual bool IsRecordInIncrementalFilter(int ARecordIndex);
  virtual void RecordAppended(int ARecordIndex);
  virtual bool SearchInGridMode(const AnsiString& ASubText, bool AForward, bool ANext);
  virtual TObject* GetItemByID(int AID);
  virtual TObject* FindCorrespondingItem(TObject* AItem);
  virtual int GetActiveRecordIndex() { return GetFocusedRecordIndex(); }
  virtual TkxCustomDataProviderClass GetDataProviderClass();
  virtual uint8_t GetEditOperations();
  virtual uint8_t GetEditState();
  virtual int GetDefaultActiveRelationIndex() { return 0; }
  virtual TkxCustomDataFieldClass GetDataFieldClass();
  virtual TkxFilterCriteriaClass GetFilterCriteriaClass();
  virtual TkxDataSummaryClass GetSummaryClass();
  virtual TCollectionItemClass GetSummaryItemClass();
  virtual TCollectionItemClass GetSummaryGroupItemLinkClass();
  virtual AnsiString GetRecordDisplayText(int ARecordIndex, TkxCustomDataField* AField);
  virtual int GetItemID(TObject* AItem) {
    (void)AItem;
    return -1;
  }
  virtual Variant GetRecordValuesByFields(int ARecordIndex,
                                          const std::vector<TkxCustomDataField*>& AFields);
  virtual Variant GetRecordValue(int ARecordIndex, TkxCustomDataField* AField);
  virtual void GetKeyFields(std::vector<TkxCustomDataField*>& AList) { (void)AList; }
  virtual int GetCurrentRecordIndex();
  virtual bool IsBookmarkLost(int ARecordIndex);
  virtual void ClearBookmark() { bookmarkRecordIndex_ = -1; }
  virtual void GotoBookmark();
  virtual bool SaveBookmark();
  virtual bool IsProviderField(TkxCustomDataField* AField);
  virtual bool IsDestroying();
  virtual bool IsSingleSelect() { return !multiSelect_; }
  virtual bool HasRecordKeys();
  virtual bool IsLoading();
  virtual bool IsDataLoadable();
  virtual bool IsProviderMode();
  virtual bool IsReaderMode() { return false; }
  virtual void LoadData();
  virtual bool IsGridModeUpdatePending();
  virtual void UpdateGridMode() {}
  virtual void UpdateDataField(TkxCustomDataField* AField) { (void)AField; }
  virtual void CopyValueToProvider(TkxValueDef* AValueDef, int ASourceRecordIndex,
                                   int ADestRecordIndex);
  virtual void ComponentRemoved(TComponent* AComponent);
  virtual void UpdateStructure();
  virtual void DetailDataChanged();
  virtual void UpdateFields();
  virtual void UpdateFocused();
  virtual void DataSetChanged();
  virtual void ClearInternalRecords();
  virtual void FieldRemoved(TkxCustomDataField* AField);
  virtual void FilterChanged();
  virtual void SummaryChanged(bool ARedrawOnly);
  virtual void ActiveChanged(bool AActive);
  virtual void DataChangedNotify(int AKind, int AItemIndex, int ARecordIndex);
  virtual void DataScrolled(int ADistance);
  virtual void CheckDataLoad();
  virtual void BeforeFocusedRowChange(int ARowIndex) { (void)ARowIndex; }
  virtual void ValueTypeClassChanged(int AItemIndex) { (void)AItemIndex; }
  virtual void UpdateControl(TkxUpdateControlInfo* AInfo);
  virtual AnsiString GetIncSearchDisplayText(int ARecordIndex, int AItemIndex);
  virtual AnsiString GetFilterDisplayText(int ARecordIndex, int AItemIndex);
  virtual int CompareRecordsByField(int ARecordIndex1, int ARecordIndex2,
                                    TkxCustomDataField* AField);
  virtual int CompareRecordIndexes(int ARecordIndex1, int ARecordIndex2) {
    return ARecordIndex1 - ARecordIndex2;
  }
  virtual int CompareRecordsBySortInfo(int ARecordIndex1, int ARecordIndex2,
                                       const TkxDataSortInfo& ASortInfo);
  virtual Variant GetComparedValue(int ARecordIndex, TkxCustomDataField* AField);
  virtual bool NeedsCustomCompare(TkxCustomDataField* AField);
  virtual bool IsItemCompareByText(int AItemIndex);
  virtual bool IsAnsiStringField(TkxCustomDataField* AField);
  virtual bool IsFieldSortByDisplayText(TkxCustomDataField* AField);
  virtual void BeginFullUpdate();
  virtual void EndFullUpdate();
  virtual void AddRecordFromReader(TkxValueDefReader* AReader);
  virtual void DoBeginUpdate() { BeginUpdate(); }
  virtual void DoEndUpdate() { EndUpdate(); }
  virtual void AddItem(TObject* AItem);
  // Fires a data change and an after-summary event postponed while loading.
  virtual void Loaded();
  virtual void RemoveItem(TObject* AItem);
  virtual void UpdateItemIndexes();
  virtual bool ExecuteAction(TObject* AAction) {
    (void)AAction;
    return false;
  }
  virtual bool UpdateAction(TObject* AAction) {
    (void)AAction;
    return false;
  }
  virtual void ChangeTextCompare(int AItemIndex, bool AValue);
  virtual void ChangeTextStored(int AItemIndex, bool AValue);
  virtual void ChangeValueTypeClass(int AItemIndex, TkxValueTypeClass AValueTypeClass);
  // The bound control's object of an item.
  virtual TObject* GetItem(int AItemIndex) = 0;
  virtual int GetItemCount();
  virtual bool GetItemTextCompare(int AItemIndex);
  virtual bool GetItemTextStored(int AItemIndex);
  virtual Variant GetGroupValue(int ARecordIndex, TkxCustomDataField* AField) {
    return GetRecordValue(ARecordIndex, AField);
  }
  virtual void GetGroupingValues(int ARecordIndex, std::vector<Variant>& AValues);
  virtual AnsiString GetDisplayText(int ARecordIndex, int AItemIndex);
  virtual int GetRecordCount();
  virtual Variant GetValue(int ARecordIndex, int AItemIndex);
  virtual void Refresh();
  virtual void SetDisplayText(int ARecordIndex, int AItemIndex, const AnsiString& AText);
  virtual void SetRecordCount(int ACount);
  virtual void SetValue(int ARecordIndex, int AItemIndex, const Variant& AValue);
  virtual void Append();
  virtual void Cancel();
  virtual bool InitEditingForItem(int AItemIndex);
  virtual void DeleteFocused();
  virtual void DeleteSelection();
  virtual void Edit();
  virtual void FocusItem(int AItemIndex, bool& ADone) {
    (void)AItemIndex;
    ADone = false;
  }
  virtual Variant GetEditValue(int AItemIndex, int AValueSource);
  virtual int GetItemValueSource(int AItemIndex) {
    (void)AItemIndex;
    return 1;
  }
  virtual void Insert();
  virtual void Post();
  virtual void UpdateData();
  virtual void RefreshDataSource() {}
  virtual bool SetEditValue(int AItemIndex, const Variant& AValue, int AValueSource);
  virtual void DoUpdateData() {}
  virtual int GetEditingRecordIndex();
  virtual int GetNewItemRecordIndex();
  virtual TkxCustomDataController* GetMasterDataController();
  virtual int GetMasterRecordIndex() { return masterRecordIndex_; }
  virtual TkxCustomDataRelation* GetMasterRelation() { return masterRelation_; }
  virtual bool IsDetailMode() { return masterRelation_ != nullptr; }
  virtual TObject* CreateDetailLinkObject(TkxCustomDataRelation* ARelation, int ARecordIndex) {
    (void)ARelation;
    (void)ARecordIndex;
    return nullptr;
  }
  virtual TkxCustomDataController* GetDetailDataControllerByLinkObject(TObject* ALinkObject) {
    (void)ALinkObject;
    return nullptr;
  }
  virtual void ClearDetails(TObject* AItem);
  virtual void SetMasterRelation(TkxCustomDataRelation* ARelation, int AMasterRecordIndex);
  virtual void ForEachRow(bool ASelectedOnly, TkxDataControllerEachRowProc AProc, void* AData);
  virtual void SyncMasterPos() {}
  virtual bool IsBookmarkAvailable() { return bookmarkRecordIndex_ != -1; }
  virtual bool IsBookmarkRow(int ARowIndex);
  virtual Variant GetFilterDataValue(int ARecordIndex, TkxCustomDataField* AField) {
    return GetRecordValue(ARecordIndex, AField);
  }
  // GetFilterDataValue of a record (not the new-item row) reads the field's
  // value definition in the data storage.
  virtual bool IsFilterValueStored(TkxCustomDataField* AField);
  virtual AnsiString GetItemDisplayName(int AItemIndex) {
    (void)AItemIndex;
    return AnsiString();
  }
  virtual AnsiString GetItemFilterName(TObject* AItem);
  virtual int FindRecordIndexByText(int AStartIndex, int AItemIndex, const AnsiString& AText,
                                    bool APartial, bool AWrap, bool AForward);
  virtual AnsiString GetIncrementalFilterText() { return incrementalFilterText_; }
  virtual bool IsIncrementalFilterActive();
  virtual void ResetIncrementalFilter();
  virtual int SetIncrementalFilter(int AItemIndex, const AnsiString& AText);
  virtual bool GetItemSortByDisplayText(int AItemIndex, bool ADefault) {
    (void)AItemIndex;
    (void)ADefault;
    return false;
  }
  virtual Variant GetRecordIdentity(int ARecordIndex) { return ARecordIndex; }
  virtual void ChangeRowSelection(int ARowIndex, bool ASelect);
  virtual void ClearSelectionAnchor();
  virtual int GetSelectedRowIndex(int AIndex);
  virtual int GetSelectionAnchorRowIndex();
  virtual bool IsSelectionAnchorSet();
  virtual void SelectAll();
  virtual void SelectFromAnchor(int ARowIndex, bool AKeepSelection);
  virtual void SetSelectionAnchor(int ARowIndex);
  virtual void SelectFocusedRowOnly();
  // The incremental search's form: only in multi-select mode.
  void SelectFocusedRowOnlyForSearch();

  // --- Items and fields ---------------------------------------------------
  // Raises "ItemIndex out of range".
  void CheckItemRange(int AItemIndex);
  // Raises "RecordIndex out of range" (the new-item row record passes).
  void CheckRecordRange(int ARecordIndex);
  TkxCustomDataField* GetItemField(int AItemIndex);
  TkxValueTypeClass GetItemValueTypeClass(int AItemIndex);
  TkxCustomDataFieldList* Fields() const { return fields_; }
  TkxDataStorage* DataStorage() const { return dataStorage_; }
  TkxCustomDataProvider* Provider() const { return provider_; }
  TkxCustomDataControllerInfo* DataControllerInfo() const { return dataControllerInfo_; }
  TkxDataControllerNotifier* Notifier() const { return notifier_; }
  TkxDataControllerGroups* Groups() const { return groups_; }
  TkxDataControllerSearch* Search() const { return search_; }
  TkxCustomDataField* KeyDataField() const { return keyDataField_; }
  TComponent* Owner() const { return owner_; }

  // --- Records ------------------------------------------------------------
  int AppendRecord();
  void InsertRecord(int ARecordIndex);
  void DeleteRecord(int ARecordIndex);
  int GetFilteredRecordCount() { return dataControllerInfo_->GetFilteredRecordCount(); }
  int GetFilteredRecordIndex(int AIndex) {
    return dataControllerInfo_->GetFilteredRecordIndex(AIndex);
  }
  int GetRowCount() { return dataControllerInfo_->GetRowCount(); }
  bool IsGridMode() { return provider_->IsGridMode(); }
  int GetRowRecordIndex(int ARowIndex) { return dataControllerInfo_->GetRowRecordIndex(ARowIndex); }
  TkxRowInfo GetRowInfo(int ARowIndex) { return dataControllerInfo_->GetRowInfo(ARowIndex); }
  int GetRowIndexByRecordIndex(int ARecordIndex, bool AMakeVisible) {
    return dataControllerInfo_->GetRowIndexByRecordIndex(ARecordIndex, AMakeVisible);
  }
  // A group row shows the value of its level's grouping item.
  Variant GetRowValue(const TkxRowInfo& ARowInfo, int AItemIndex);
  AnsiString GetRowDisplayText(const TkxRowInfo& ARowInfo, int& AItemIndex);

  // --- Sorting, grouping and expansion -----------------------------------------
  void ChangeSorting(int AItemIndex, TkxDataSortOrder ASortOrder);
  void ChangeSortingIndex(int AItemIndex, int AIndex);
  void ClearSorting(bool AKeepGrouped);
  TkxDataSortOrder GetItemSortOrder(int AItemIndex);
  int GetItemSortingIndex(int AItemIndex);
  int GetSortingItemCount();
  int GetSortingItemIndex(int AIndex);
  // A negative index ungroups the item.
  void ChangeGroupIndex(int AItemIndex, int AIndex);
  int GetItemGroupIndex(int AItemIndex);
  int GetGroupingItemCount() { return dataControllerInfo_->GroupingFieldCount(); }
  int GetGroupingItemIndex(int ALevel);
  void ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive);
  void FullExpand() { dataControllerInfo_->FullExpand(); }
  void FullCollapse() { dataControllerInfo_->FullCollapse(); }
  // String comparison by the options.
  int CompareStringsByOptions(const AnsiString& S1, const AnsiString& S2);
  // Compares two values of a grouping item as the groups are told apart.
  int CompareGroupValues(const Variant& V1, const Variant& V2, TkxCustomDataField* AField);
  // The group values compared so far: the work of finding saved groups again,
  // which tests count to see that it grows with the groups, not their square.
  int64_t GroupValueComparisons() const { return groupValueComparisons_; }

  // --- Focus (the controller information keeps it) --------------------------
  int GetFocusedRecordIndex() { return dataControllerInfo_->GetFocusedRecordIndex(); }
  int GetFocusedRowIndex() { return dataControllerInfo_->FocusedRowIndex(); }
  bool ChangeFocusedRecordIndex(int ARecordIndex);
  bool ChangeFocusedRowIndex(int ARowIndex);
  bool IsNewItemRowFocused();
  void GotoFirst();
  void GotoLast();
  void GotoNext();
  void GotoPrev();
  void MoveBy(int ADistance);
  void Scroll(int ADistance);
  bool IsBOF();
  bool IsEOF();
  bool NewItemRowFocused() const { return newItemRowFocused_; }
  void SetNewItemRowFocused(bool Value);
  // The new-item row loses the focus; answers whether it had it.
  bool LeaveNewItemRow();
  bool UseNewItemRowForEditing() const { return useNewItemRow_; }
  void SetUseNewItemRowForEditing(bool Value) { useNewItemRow_ = Value; }
  // Whether ARecordIndex is the new-item row record (only while the row is used).
  bool IsNewItemRecordIndex(int ARecordIndex) const;
  // The new-item row record goes (its typed values with it).
  void DeleteNewItemRecord();
  // --- Selection ------------------------------------------------------------
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool Value);
  void ClearSelection();
  int GetSelectedCount();
  bool IsRowSelected(int ARowIndex);
  bool FocusedRowSelected() const { return singleSelectRowSelected_; }
  void SetFocusedRowSelected(bool Value);
  // Brings the counters of the last selection message up to date.
  void RefreshSelectionCounters();
  bool LoadInProgress() const { return loadInProgress_; }
  // Set by the group locate object: no field sorts by display text meanwhile.
  void SetGroupLocating(bool Value) { groupLocating_ = Value; }

  // --- Editing ------------------------------------------------------------
  bool IsEditing();

  // --- Update brackets and notification ------------------------------------
  void BeginUpdate();
  void EndUpdate();
  void BeginKeyedUpdate();
  void EndKeyedUpdate();
  void Changed(uint16_t AFlags);
  void CheckChanges();
  // Runs a change of the controller information, then tells what it changed.
  // Either may reach handlers that free this controller: answers whether it
  // still lives.
  template <class F>
  bool ChangeInfo(F&& AChange) {
    TLiveToken alive(this);
    AChange();
    if (alive) CheckChanges();
    return static_cast<bool>(alive);
  }
  void CheckReload(bool AActive);
  void ReloadData(bool AActive);
  uint16_t PendingChanges() const { return changes_; }
  // The merged data change waiting for notification.
  int PendingDataChangeKind() const { return dataChangeKind_; }
  bool GroupingChanged() const { return groupingChanged_; }
  void SetGroupingChanged(bool Value) { groupingChanged_ = Value; }
  bool SortingChanged() const { return sortingChanged_; }
  void SetSortingChanged(bool Value) { sortingChanged_ = Value; }
  bool DataReloaded() const { return dataReloaded_; }
  void SetDataReloaded(bool Value) { dataReloaded_ = Value; }

  // --- Listeners and locks ------------------------------------------------
  void AddDataChangedListener(const TNotifyEvent& AMethod);
  void RemoveDataChangedListener(const TNotifyEvent& AMethod);
  void AddLookupLock() { ++lookupLockCount_; }
  void RemoveLookupLock() { --lookupLockCount_; }
  bool HasLookupLock() const { return lookupLockCount_ > 0; }
  void BeginLocate();
  void EndLocate();
  int LocateCount() const { return locateCount_; }

  // --- Bookmarks ----------------------------------------------------------
  void StoreBookmark();
  void RestoreBookmark();
  void ResetBookmark();
  int BookmarkRecordIndex() const { return bookmarkRecordIndex_; }

  // --- Incremental filter and search ----------------------------------------
  bool ChangeIncrementalFilterText(const AnsiString& AText);
  TkxCustomDataField* IncrementalFilterField() const { return incrementalFilterField_; }
  bool Searching() const { return searching_; }
  void SetSearching(bool Value) { searching_ = Value; }
  AnsiString SearchText() const { return searchText_; }
  void SetSearchText(const AnsiString& Value) { searchText_ = Value; }
  TkxCustomDataField* SearchField() const { return searchField_; }
  void SetSearchField(TkxCustomDataField* Value) { searchField_ = Value; }

  // --- Finding records by values -------------------------------------------
  // Binary search of the filtered records by the first ALevelCount sort entries.
  int FindSortedRecordIndex(int AValuesRecord, int ALevelCount);
  // The first record (storage order) equal to AValuesRecord on every field.
  int FindRecordIndexByFieldValues(int AValuesRecord,
                                   const std::vector<TkxCustomDataField*>& AFields);
  // AFind's answer; -1 when a compare handler freed this controller in it.
  int FindEndedBySort(const std::function<int()>& AFind);

  // --- Master-detail ------------------------------------------------------
  // 0 an ordinary controller, 1 a pattern, 2 a detail copy.
  int GetDetailKind();
  bool IsPattern() { return GetDetailKind() == 1; }
  void SetIsPattern(bool Value);
  // The pattern flag asked for with SetIsPattern, apart from a relation.
  bool PatternRequested() const { return patternRequested_; }
  int MasterRecordIndex() const { return masterRecordIndex_; }
  void SetMasterRecordIndex(int Value) { masterRecordIndex_ = Value; }
  TkxCustomDataRelationList* GetRelations();
  TkxCustomDataRelationList* RelationList() const { return relations_; }
  TkxCustomDataController* GetRootMasterDataController();
  TkxCustomDataController* GetPatternDataController();
  void SetPatternRelation(TkxCustomDataRelation* ARelation, bool AIsPattern);
  bool ChangeDetailExpanding(int ARecordIndex, bool AExpanded);
  bool GetDetailExpanding(int ARecordIndex);
  void ChangeDetailActiveRelationIndex(int ARecordIndex, int ARelationIndex);
  int GetDetailActiveRelationIndex(int ARecordIndex);
  bool HasDetailRecords(int ARecordIndex, int ARelationIndex);
  TObject* GetDetailLinkObject(int ARecordIndex, int ARelationIndex);
  // This controller's detail copy (ALinkObject) going of itself, not freed
  // by the master record holding it (a handler freed it, or its pattern):
  // the record lets it go and the master lays its details out anew.
  void DetailLinkObjectGone(TObject* ALinkObject);
  TkxCustomDataController* GetDetailDataController(int ARecordIndex, int ARelationIndex);
  bool IsDetailCreated(int ARecordIndex, int ARelationIndex);
  void ResetDetails();
  void CollapseDetails();
  void ForEachDetail(TkxCustomDataRelation* ARelation, TkxDataControllerEachDetailProc AProc,
                     void* AData);
  void DetachRelationDetails(TkxCustomDataRelation* ARelation);
  void ResetHasChildrenFlags();
  bool CreatingDetailLinkObject() const { return creatingLinkObject_; }
  void SetCreatingDetailLinkObject(bool Value) { creatingLinkObject_ = Value; }

  // --- Listener links (see TkxDataControllerLink) ----------------------------
  void AddListenerLink(TkxDataControllerLink* ALink) { listenerLinks_.push_back(ALink); }
  void RemoveListenerLink(TkxDataControllerLink* ALink);

  // --- Properties ---------------------------------------------------------
  TkxDataFilterCriteria* Filter() const { return filter_; }
  TkxDataSummary* Summary() const { return summary_; }
  void SetSummary(TkxDataSummary* Value) { summary_->Assign(Value); }
  // The summary's after-summary event came while loading; Loaded fires it.
  void SetSummaryEventPostponed(bool Value) { summaryEventPostponed_ = Value; }
  // Whether a record counts as selected (its data row, or the focus in single-select mode).
  bool IsRecordSelected(int ARecordIndex);
  void SetFilter(TkxDataFilterCriteria* Value) { filter_->Assign(Value); }
  TkxDataControllerOptions Options() const { return options_; }
  void SetOptions(TkxDataControllerOptions Value);
  bool Active() const { return active_; }
  bool StructureReady() const { return structureReady_; }
  bool LoadingFromReader() const { return loadingFromReader_; }
  // The bound control's deferral of field updates during a reload.
  void SetFieldUpdateDeferred(bool Value) { fieldUpdateDeferred_ = Value; }
  bool FieldUpdatePending() const { return fieldUpdatePending_; }
  void SetFieldUpdatePending(bool Value) { fieldUpdatePending_ = Value; }

  TkxDataControllerCompareEvent OnCompare;
  TNotifyEvent OnDataChanged;
  TkxDataDetailExpandingEvent OnDetailCollapsing;
  TkxDataControllerRecordEvent OnDetailCollapsed;
  TkxDataDetailExpandingEvent OnDetailExpanding;
  TkxDataControllerRecordEvent OnDetailExpanded;
  TNotifyEvent OnGroupingChanged;
  TkxDataRecordChangedEvent OnRecordChanged;
  TNotifyEvent OnSortingChanged;
  TkxDataControllerNotifyEvent OnAfterCancel;
  TkxDataControllerNotifyEvent OnAfterDelete;
  TkxDataControllerNotifyEvent OnAfterInsert;
  TkxDataControllerNotifyEvent OnAfterPost;
  TkxDataControllerNotifyEvent OnBeforeCancel;
  TkxDataControllerRecordEvent OnBeforeDelete;
  TkxDataControllerNotifyEvent OnBeforeInsert;
  TkxDataControllerNotifyEvent OnBeforePost;
  TkxDataControllerRecordEvent OnNewRecord;
  // Set by the bound control; receives the update-control messages.
  TkxUpdateControlEvent OnUpdateControl;

 protected:
  void Unlink() override;

 private:
  void FreeParts();
  void ResetDataChanged();
  void SendMessage(TkxUpdateControlInfo* AInfo);
  void CheckRecordsRemoved();
  void RunLoad();
  bool MatchesText(int ARecordIndex, TkxCustomDataField* AField, const AnsiString& AText,
                   bool APartial);
  TkxCustomDataSource* CustomDataSource() const { return provider_->CustomDataSource(); }
  void StorageClearInternalRecords(TObject* Sender);
  void SendSelectionMessage();
  // The detail copies of a record about to go lose their master.
  void DetailsOfRecordRemoved(int ARecordIndex);
  void SendFocusMessages();
  bool DetailInfoOf(int ARecordIndex, int ARelationIndex, TObject*& AInfo);

  bool active_ = false;
  bool summaryEventPostponed_ = false;
  int bookmarkRecordIndex_ = -1;
  bool dataChangePostponed_ = false;
  uint16_t changes_ = 0;
  std::vector<TNotifyEvent> listeners_;
  TkxCustomDataControllerInfo* dataControllerInfo_ = nullptr;
  TkxDataStorage* dataStorage_ = nullptr;
  bool destroying_ = false;
  bool groupingChanged_ = false;
  bool dataReloaded_ = false;
  TkxDataControllerGroups* groups_ = nullptr;
  TkxCustomDataFieldList* fields_ = nullptr;
  TkxDataFilterCriteria* filter_ = nullptr;
  TkxDataSummary* summary_ = nullptr;
  TkxCustomDataField* incrementalFilterField_ = nullptr;
  AnsiString incrementalFilterText_;
  TkxCustomDataField* searchField_ = nullptr;
  bool searching_ = false;
  AnsiString searchText_;
  bool sortingEventRunning_ = false;
  bool pattern_ = false;
  bool loadingFromReader_ = false;
  int locateCount_ = 0;
  int lookupLockCount_ = 0;
  bool fieldUpdateDeferred_ = false;
  bool fieldUpdatePending_ = false;
  int newItemRecordIndex_ = 0;
  bool newItemRowFocused_ = false;
  int masterRecordIndex_ = -1;
  bool multiSelect_ = false;
  TkxDataControllerNotifier* notifier_ = nullptr;
  TkxDataControllerOptions options_{dcoAssignGroupingValues, dcoAssignMasterDetailKeys,
                                    dcoSaveExpanding};
  TComponent* owner_;
  TkxCustomDataProvider* provider_ = nullptr;
  TkxCustomDataField* keyDataField_ = nullptr;
  int keyedUpdateCount_ = 0;
  TkxDataControllerSearch* search_ = nullptr;
  bool sortingChanged_ = false;
  bool loadPending_ = false;
  bool structureReady_ = false;
  bool reloadGuard_ = false;
  bool useNewItemRow_ = false;
  bool singleSelectRowSelected_ = true;
  bool groupLocating_ = false;
  bool loadInProgress_ = false;
  int selectedCountBefore_ = 0, selectedRowBefore_ = -1;
  int selectedCountAfter_ = 0, selectedRowAfter_ = -1;
  bool patternRequested_ = false;
  TkxCustomDataRelation* masterRelation_ = nullptr;
  TkxCustomDataRelationList* relations_ = nullptr;
  bool creatingLinkObject_ = false;
  bool linkRetry_ = false;
  // The master record's detail info that holds this controller's detail
  // copy, and the master; the token tells whether the info still exists.
  TkxDetailInfoObject* linkHolder_ = nullptr;
  TLiveToken linkHolderAlive_;
  TkxCustomDataController* linkMaster_ = nullptr;
  TkxSaveObject* fullUpdateSaveObject_ = nullptr;
  std::vector<TkxDataControllerLink*> listenerLinks_;
  int dataChangeKind_ = dckAll;
  int dataChangeItemIndex_ = -1;
  int64_t groupValueComparisons_ = 0;
  int dataChangeRecordIndex_ = -1;
};

template <class Base, class C>
TkxCustomDataController* TkxCustomDataControllerMeta::Ctor<Base, C>::Create(
    TComponent* AOwner) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TComponent*>) {
    return Base::Create(AOwner);
  } else {
    return ::Create<C>(AOwner);
  }
}
