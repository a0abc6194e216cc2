// The table-like views' shared knot: records and the view data that owns
// them, the changes through which records ask to be repainted, the grid
// view's data controller with its two interfaces, the binding of an item to
// its data controller item and the default values its editors consult; with
// the item, view, controller and editing controller declarations they rely
// on (those classes' own behaviour is filled in by their own units).
#pragma once

#include <functional>
#include <vector>

#include "kxDBDataController.h"
#include "kxDataFilterCriteria.h"
#include "kxEditDataBinding.h"
#include "kxEditRepository.h"
#include "kxFilterControlIntf.h"
#include "kxGrid.h"
#include "kxGridController.h"
#include "kxNavigatorIntf.h"

class TkxCustomGridRecord;
class TkxCustomGridRecordViewInfo;
class TkxCustomGridTableController;
class TkxCustomGridTableItem;
class TkxCustomGridTableView;
class TkxCustomGridTableViewData;
class TkxGridEditingController;
class TkxGridItemDataBinding;
class TkxInplaceEditList;
class TkxCustomEditData;
class TkxCustomEdit;

// ---------------------------------------------------------------------------
// Records

class TkxCustomGridRecordMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridRecord* CreateRecord(TkxCustomGridTableViewData* AViewData,
                                            const TkxRowInfo& ARecordInfo, int AIndex) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridRecord* CreateRecord(TkxCustomGridTableViewData* AViewData,
                                      const TkxRowInfo& ARecordInfo, int AIndex) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxCustomGridTableViewData*, const TkxRowInfo&,
                                             int>)
        return Base::CreateRecord(AViewData, ARecordInfo, AIndex);
      else
        return ::Create<C>(AViewData, ARecordInfo, AIndex);
    }
  };
};
using TkxCustomGridRecordClass = const TkxCustomGridRecordMeta*;

// One row of a table-like view: a data row, group row, master row, new-item
// row or card. Records are made on first access and live until the next
// data change, so a pointer to one must not be kept across it.
class TkxCustomGridRecord : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridRecord, TObject, TkxCustomGridRecordMeta)
 public:
  TkxCustomGridRecord(TkxCustomGridTableViewData* AViewData, const TkxRowInfo& ARecordInfo,
                      int AIndex);
  ~TkxCustomGridRecord() override;

  // The virtual operations, in their table's order.
  virtual void DoCollapse(bool ARecurse) = 0;
  virtual void DoExpand(bool ARecurse) = 0;
  virtual bool KeepsKeyPressAfterKey() { return false; }
  virtual bool GetExpandable() { return false; }
  virtual bool GetExpanded() { return false; }
  virtual bool GetFocusedDrawn();
  virtual bool GetSelectedDrawn();
  virtual bool GetHasCells() { return false; }
  virtual bool GetIsData() { return true; }
  virtual bool GetIsFirst() { return index_ == 0; }
  virtual bool GetIsLast();
  virtual bool GetIsParent() { return false; }
  virtual TkxCustomGridRecord* GetParentRecord();
  virtual bool GetSelected();
  virtual bool GetFullyVisible();
  virtual void SetSelected(bool Value);
  virtual void GetDisplayText(int AItemIndex, AnsiString& AText);
  virtual int GetValueCount();
  virtual Variant GetValue(int AItemIndex);
  virtual TClass GetViewInfoClass() = 0;
  // (the virtual constructor is the class's CreateRecord)
  virtual bool CanFocus() { return true; }
  virtual TObject* GetDetailsData() { return nullptr; }
  virtual TkxCustomGridRecord* GetDetailFocusTarget(bool AForward) {
    return (void)AForward, nullptr;
  }
  virtual void Invalidate(TkxCustomGridTableItem* AItem = nullptr);

  // What the focused record hears of keys before the controller acts.
  void KeyDown(WORD& Key, TShiftState Shift);
  void KeyPress(char& Key);

  TkxCustomGridTableViewData* ViewData() const { return viewData_; }
  TkxCustomGridTableView* GridView() const;
  TkxCustomGridTableController* Controller() const;
  TkxCustomDataController* DataController() const;
  int Index() const { return index_; }
  int Level() const { return info_.Level; }
  int RecordIndex() const { return info_.RecordIndex; }
  bool Expanded() { return GetExpanded(); }
  const TkxRowInfo& RecordInfo() const { return info_; }
  bool IsNewItemRecord() const;
  bool IsFocused() const;
  bool IsEditing() const;
  bool IsDragHighlighted() const;
  bool IsValid() const;
  bool HasViewInfo() const { return viewInfo_ != nullptr; }
  TkxCustomGridRecordViewInfo* ViewInfo() const { return viewInfo_; }
  void SetViewInfo(TkxCustomGridRecordViewInfo* Value) { viewInfo_ = Value; }
  void SetExpanded(bool Value);
  void Expand(bool ARecurse);
  void Collapse(bool ARecurse);
  void SetFocused(bool Value);
  void MakeVisible();
  void RefreshRecordInfo();

 private:
  friend class TkxCustomGridTableViewData;
  bool swallowKeyPress_ = false;
  int index_;
  TkxRowInfo info_;
  TkxCustomGridTableViewData* viewData_;
  TkxCustomGridRecordViewInfo* viewInfo_ = nullptr;
};

// The laid-out form of a record (kxGridCustomTableViewInfo.h); the record
// change asks it for the bounds to repaint.

// ---------------------------------------------------------------------------
// View data

class TkxCustomGridTableViewData : public TkxCustomGridViewData {
  KL_CLASS_EXTERN(TkxCustomGridTableViewData, TkxCustomGridViewData)
 public:
  using TkxCustomGridViewData::TkxCustomGridViewData;
  ~TkxCustomGridTableViewData() override;

  virtual TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo& ARecordInfo) = 0;
  virtual TkxCustomGridRecordClass GetNewItemRecordClass() = 0;
  virtual void RecreateRecords(int ACount);
  virtual bool HasNewItemRecord() { return false; }

  TkxCustomGridTableView* GridView() const;
  int RecordCount() const { return static_cast<int>(records_.size()); }
  // Made on first access.
  TkxCustomGridRecord* Records(int AIndex);
  // Whether the record at AIndex was made yet.
  bool IsRecordCreated(int AIndex) const { return records_.at(AIndex) != nullptr; }
  TkxCustomGridRecord* GetRecordByIndex(int AIndex);
  TkxCustomGridRecord* GetRecordByRecordIndex(int ARecordIndex);
  bool IsRecordIndexValid(int AIndex) const { return AIndex >= 0 && AIndex < RecordCount(); }
  // Whether ARecord is still the live record of ARecordIndex; a pointer kept
  // across a data change is not (and is never dereferenced here).
  bool HoldsRecord(const TkxCustomGridRecord* ARecord, int ARecordIndex);
  TkxCustomGridRecord* EditingRecord() const { return editingRecord_; }
  TkxCustomGridRecord* NewItemRecord() const { return newItemRecord_; }
  void Collapse(bool ARecurse);
  void Expand(bool ARecurse);
  void RefreshRecords();
  // EditingRecord := the record being edited, or nil.
  void UpdateEditingRecord();
  void CheckNewItemRecord();
  void DestroyRecords();

 private:
  void CreateNewItemRecord();
  void DestroyNewItemRecord();

  TkxCustomGridRecord* editingRecord_ = nullptr;
  TkxCustomGridRecord* newItemRecord_ = nullptr;
  std::vector<TkxCustomGridRecord*> records_;
};

// ---------------------------------------------------------------------------
// Changes

// A repaint of one record (all of it when Item is nil).
class TkxGridRecordChange : public TkxCustomGridViewChange {
  KL_CLASS_EXTERN(TkxGridRecordChange, TkxCustomGridViewChange)
 public:
  // AValuesChanged: the record's values changed, not only its look (focus,
  // selection), so its cells read them again.
  TkxGridRecordChange(TkxCustomGridView* AGridView, TkxCustomGridTableItem* AItem, int ARecordIndex,
                      TkxCustomGridRecord* ARecord, bool AValuesChanged = false)
      : TkxCustomGridViewChange(AGridView),
        item_(AItem),
        recordIndex_(ARecordIndex),
        record_(ARecord),
        valuesChanged_(AValuesChanged) {}
  TkxCustomGridTableItem* Item() const { return item_; }
  int RecordIndex() const { return recordIndex_; }
  TkxCustomGridRecord* GridRecord() const { return record_; }
  void ExecuteChange() override;
  bool IsSupersededBy(TkxCustomGridChange* Other) override;
  bool IsSameChange(TkxCustomGridChange* Other) override;

 private:
  TkxCustomGridTableItem* item_;
  int recordIndex_;
  TkxCustomGridRecord* record_;
  bool valuesChanged_;
};

class TkxGridFocusedRecordChange : public TkxCustomGridViewChange {
  KL_CLASS_EXTERN(TkxGridFocusedRecordChange, TkxCustomGridViewChange)
 public:
  TkxGridFocusedRecordChange(TkxCustomGridView* AGridView, int AFocusedRecordIndex,
                             int APrevFocusedRecordIndex, bool ANewItemRecordFocusingChanged)
      : TkxCustomGridViewChange(AGridView),
        focusedRecordIndex_(AFocusedRecordIndex),
        prevFocusedRecordIndex_(APrevFocusedRecordIndex),
        newItemRecordFocusingChanged_(ANewItemRecordFocusingChanged) {}
  int FocusedRecordIndex() const { return focusedRecordIndex_; }
  int PrevFocusedRecordIndex() const { return prevFocusedRecordIndex_; }
  bool NewItemRecordFocusingChanged() const { return newItemRecordFocusingChanged_; }
  void ExecuteChange() override;

 private:
  int focusedRecordIndex_;
  int prevFocusedRecordIndex_;
  bool newItemRecordFocusingChanged_;
};

// ---------------------------------------------------------------------------
// The grid view's data controller

class TkxGridDefaultValuesProvider;

// What the views and their controllers ask of a grid data controller. The
// scrolling members answer false (-1 for numbers) when they did nothing, and
// the filter property members false for a name they do not know.
struct IkxGridDataController : IInterface {
  KL_INTERFACE_ID(IkxGridDataController, "{5B2E7C1A-3F64-4D8B-9A21-7C0E4B6D2F13}")
  // Sizes the grid-mode buffer anew from the view's layout.
  virtual void UpdateGridModeBufferCount() = 0;
  virtual bool DoScroll(bool AForward) = 0;
  virtual bool DoScrollPage(bool AForward) = 0;
  virtual TClass GetItemDataBindingClass() = 0;
  virtual TClass GetDefaultValuesProviderClass() = 0;
  virtual bool GetNavigatorIsBof() = 0;
  virtual bool GetNavigatorIsEof() = 0;
  virtual bool GetFilterPropertyValue(const AnsiString& AName, Variant& AValue) = 0;
  virtual int GetScrollBarPosition() = 0;
  virtual int GetScrollBarRecordCount() = 0;
  virtual bool SetFilterPropertyValue(const AnsiString& AName, const Variant& AValue) = 0;
  virtual bool SetScrollBarPosition(int AValue) = 0;

 protected:
  ~IkxGridDataController() = default;
};

// The grid view behind a data controller.
struct IkxGridDataControllerOwner : IInterface {
  KL_INTERFACE_ID(IkxGridDataControllerOwner, "{9D41A6E2-0C5B-4F37-8E19-2A6B3C7D5E84}")
  // Adds the components the controller links the view to (each once).
  virtual void AddLinkedComponents(TList* AList) = 0;
  virtual TkxCustomGridView* GetOwnerView() = 0;

 protected:
  ~IkxGridDataControllerOwner() = default;
};

class TkxGridDataController : public TkxDataController,
                              public IkxGridDataController,
                              public IkxGridDataControllerOwner {
  KL_CLASS_META_EXTERN(TkxGridDataController, TkxDataController, TkxCustomDataControllerMeta)
  KL_INTERFACES(TkxDataController, IkxGridDataController, IkxGridDataControllerOwner)
 public:
  explicit TkxGridDataController(TComponent* AOwner) : TkxDataController(AOwner) {}
  TkxCustomGridTableView* GridView() const;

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

  // The first interface.
  void UpdateGridModeBufferCount() override {}
  bool DoScroll(bool AForward) override { return (void)AForward, false; }
  bool DoScrollPage(bool AForward) override { return (void)AForward, false; }
  TClass GetItemDataBindingClass() override;
  TClass GetDefaultValuesProviderClass() override;
  bool GetNavigatorIsBof() override;
  bool GetNavigatorIsEof() override;
  bool GetFilterPropertyValue(const AnsiString& AName, Variant& AValue) override {
    return (void)AName, (void)AValue, false;
  }
  int GetScrollBarPosition() override { return -1; }
  int GetScrollBarRecordCount() override { return -1; }
  bool SetFilterPropertyValue(const AnsiString& AName, const Variant& AValue) override {
    return (void)AName, (void)AValue, false;
  }
  bool SetScrollBarPosition(int AValue) override { return (void)AValue, false; }
  // The second interface.
  void AddLinkedComponents(TList* AList) override { (void)AList; }
  TkxCustomGridView* GetOwnerView() override;
};

// The answers every grid data controller takes from its view (nil: the view
// is gone or not yet there); the plain and the dataset-bound grid data
// controllers pass their slots here, so that both ask the view alike.
struct TkxGridDataControllerViewAnswers {
  static bool CanSelectRow(TkxCustomDataController* ADataController, TkxCustomGridTableView* AView,
                           int ARowIndex);
  static void ValueTypeClassChanged(TkxCustomGridTableView* AView, int AItemIndex);
  static int GetDefaultActiveRelationIndex(TkxCustomGridTableView* AView);
  static int GetItemID(TObject* AItem);
  static TCollectionItemClass GetSummaryItemClass(TkxCustomGridTableView* AView);
  static TCollectionItemClass GetSummaryGroupItemLinkClass(TkxCustomGridTableView* AView);
  static TObject* CreateDetailLinkObject(TkxCustomDataRelation* ARelation, int ARecordIndex);
  static TkxCustomDataController* GetDetailDataControllerByLinkObject(TObject* ALinkObject);
  // False leaves the text to the data controller.
  static bool GetDisplayText(TkxCustomGridTableView* AView, int ARecordIndex, int AItemIndex,
                             AnsiString& AText);
  static AnsiString GetItemDisplayName(TkxCustomGridTableView* AView, int AItemIndex);
  static bool GetItemSortByDisplayText(TkxCustomGridTableView* AView, int AItemIndex);
  static int GetItemValueSource(TkxCustomGridTableView* AView, int AItemIndex);
  static void FocusItem(TkxCustomGridTableView* AView, int AItemIndex, bool& ADone);
  static void DoUpdateData(TkxCustomGridTableView* AView);
  static bool GetNavigatorIsBof(TkxCustomGridTableView* AView);
  static bool GetNavigatorIsEof(TkxCustomGridTableView* AView);
};

// ---------------------------------------------------------------------------
// Item data binding and default values

class TkxGridItemDataBindingMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridItemDataBinding* CreateBinding(TkxCustomGridTableItem* AItem) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridItemDataBinding* CreateBinding(TkxCustomGridTableItem* AItem) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGridTableItem*>)
        return Base::CreateBinding(AItem);
      else
        return ::Create<C>(AItem);
    }
  };
};
using TkxGridItemDataBindingClass = const TkxGridItemDataBindingMeta*;

class TkxGridDefaultValuesProvider : public TkxCustomEditDefaultValuesProvider {
  KL_CLASS_EXTERN(TkxGridDefaultValuesProvider, TkxCustomEditDefaultValuesProvider)
 public:
  using TkxCustomEditDefaultValuesProvider::TkxCustomEditDefaultValuesProvider;
  bool IsDisplayFormatDefined(bool AIsCurrencyAccepted) override;
};

class TkxGridItemDataBinding : public TPersistent {
  KL_CLASS_META_EXTERN(TkxGridItemDataBinding, TPersistent, TkxGridItemDataBindingMeta)
 public:
  explicit TkxGridItemDataBinding(TkxCustomGridTableItem* AItem);
  ~TkxGridItemDataBinding() override;

  virtual void DataChanged() {}
  // (the virtual constructor is the class's CreateBinding)
  virtual void GetDefaultCaption(AnsiString& ACaption) { ACaption = AnsiString(); }
  // The editor kind registered as default for the item's value type; none
  // while no default editors are registered.
  virtual TObject* GetDefaultRepositoryItem();
  virtual int GetDefaultWidth() { return 64; }

  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

  TkxCustomGridTableItem* Item() const { return item_; }
  TkxCustomDataController* DataController() const;
  TkxDataFilterCriteria* Filter() const;
  TkxFilterCriteriaItem* FilterCriteriaItem() const;
  bool Filtered() const { return FilterCriteriaItem() != nullptr; }
  void SetFiltered(bool Value);
  TkxValueTypeClass ValueTypeClass() const;
  void SetValueTypeClass(TkxValueTypeClass Value);
  bool IsDisplayFormatDefined(bool AIsCurrencyAccepted);
  TkxFilterCriteriaItem* AddFilterItem(TkxFilterCriteriaItemList* AParent,
                                       TkxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                       const AnsiString& ADisplayText, bool AReplaceExisting);
  // Strings get the display text of each distinct value, the entry as object.
  void GetFilterStrings(TStrings* AStrings, TkxDataFilterValueList* AValueList);
  IkxEditDefaultValuesProvider* GetDefaultValuesProviderInterface();
  TkxCustomEditDefaultValuesProvider* DefaultValuesProvider() const { return provider_; }
  TObject* Data() const { return data_; }
  void SetData(TObject* Value) { data_ = Value; }

 protected:
  // A descendant's own provider takes the place of the plain one (which is
  // freed); only while the binding is made, before any editor asks it.
  void SetDefaultValuesProvider(TkxCustomEditDefaultValuesProvider* AProvider);

 private:
  TObject* data_ = nullptr;
  TkxCustomEditDefaultValuesProvider* provider_;
  TkxCustomGridTableItem* item_;
};

// ---------------------------------------------------------------------------
// Table item (the column base)

class TkxCustomEditProperties;
class TkxCustomEditPropertiesMeta;
class TkxCustomEditStyle;
class TkxCustomEditViewData;
class TkxEditRepositoryItem;
class TkxGridTableDataCellViewInfo;
class TkxCustomGridTableItemCustomOptions;
class TkxCustomGridTableItemStyles;

using TkxGridGetDisplayTextEvent =
    TEvent<void(TkxCustomGridTableItem* Sender, TkxCustomGridRecord* ARecord, AnsiString& AText)>;
using TkxGridGetFilterDisplayTextEvent =
    TEvent<void(TkxCustomGridTableItem* Sender, const Variant& AValue, AnsiString& ADisplayText)>;
using TkxGridGetFilterValuesEvent =
    TEvent<void(TkxCustomGridTableItem* Sender, TkxDataFilterValueList* AValueList)>;
using TkxGridGetPropertiesEvent =
    TEvent<void(TkxCustomGridTableItem* Sender, TkxCustomGridRecord* ARecord,
                TkxCustomEditProperties*& AProperties)>;
// (the view's events below repeat these two for its own region)
using TkxGridTableDataCellCustomDrawEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCanvas* ACanvas,
                TkxCustomGridCellViewInfo* AViewInfo, bool& ADone)>;
using TkxGridGetCellStyleEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridRecord* ARecord,
                TkxCustomGridTableItem* AItem, TkxStyle*& AStyle)>;

enum TkxGridItemShowEditButtons { isebDefault, isebNever, isebAlways };
// What changed of an item: its place in the layout, or only its size.
enum TkxGridItemChange { ticLayout, ticSize };

// Class references of item options: the virtual constructor.
class TkxCustomGridTableItemCustomOptionsMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridTableItemCustomOptions* CreateOptions(TkxCustomGridTableItem* AItem) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridTableItemCustomOptions* CreateOptions(
        TkxCustomGridTableItem* AItem) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGridTableItem*>)
        return Base::CreateOptions(AItem);
      else
        return ::Create<C>(AItem);
    }
  };
};
using TkxCustomGridTableItemCustomOptionsClass = const TkxCustomGridTableItemCustomOptionsMeta*;

class TkxCustomGridTableItemCustomOptions : public TPersistent {
  KL_CLASS_META_EXTERN(TkxCustomGridTableItemCustomOptions, TPersistent,
                TkxCustomGridTableItemCustomOptionsMeta)
 public:
  explicit TkxCustomGridTableItemCustomOptions(TkxCustomGridTableItem* AItem) : item_(AItem) {}
  TkxCustomGridTableItem* Item() const { return item_; }
  TPersistent* GetOwner() override;
  // Any options of the family are accepted.
  void Assign(TPersistent* Source) override;

 private:
  TkxCustomGridTableItem* item_;
};

class TkxCustomGridTableItemOptions : public TkxCustomGridTableItemCustomOptions {
  KL_CLASS_EXTERN(TkxCustomGridTableItemOptions, TkxCustomGridTableItemCustomOptions)
 public:
  using TkxCustomGridTableItemCustomOptions::TkxCustomGridTableItemCustomOptions;
  void Assign(TPersistent* Source) override;

  bool Editing() const { return editing_; }
  // False ends the item's editing.
  void SetEditing(bool Value);
  bool Filtering() const { return filtering_; }
  void SetFiltering(bool Value);
  bool Focusing() const { return focusing_; }
  // False takes the focus from the item.
  void SetFocusing(bool Value);
  bool Grouping() const { return grouping_; }
  void SetGrouping(bool Value) { grouping_ = Value; }
  bool IncSearch() const { return incSearch_; }
  void SetIncSearch(bool Value);
  bool Moving() const { return moving_; }
  void SetMoving(bool Value) { moving_ = Value; }
  bool Sorting() const { return sorting_; }
  void SetSorting(bool Value) { sorting_ = Value; }
  TkxGridItemShowEditButtons ShowEditButtons() const { return showEditButtons_; }
  void SetShowEditButtons(TkxGridItemShowEditButtons Value);

 private:
  bool editing_ = true;
  bool filtering_ = true;
  bool focusing_ = true;
  bool grouping_ = true;
  bool incSearch_ = true;
  bool moving_ = true;
  bool sorting_ = true;
  TkxGridItemShowEditButtons showEditButtons_ = isebDefault;
};

class TkxCustomGridTableItemStyles : public TkxCustomGridStyles {
  KL_CLASS_EXTERN(TkxCustomGridTableItemStyles, TkxCustomGridStyles)
 public:
  static constexpr int ContentIndex = 0;
  explicit TkxCustomGridTableItemStyles(TPersistent* AOwner) : TkxCustomGridStyles(AOwner) {}
  void Assign(TPersistent* Source) override;
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
  TkxCustomGridView* GetGridView() const override;

  // The virtual operation the class introduces: the content of ARecord's
  // cell (OnGetContentStyle first, then Content, over the view's defaults).
  virtual void GetContentParams(TkxCustomGridRecord* ARecord, TkxViewParams& AParams);

  TkxCustomGridTableItem* Item() const;
  TkxStyle* Content() const { return static_cast<TkxStyle*>(GetValue(ContentIndex)); }
  void SetContent(TkxStyle* Value) { SetValue(ContentIndex, Value); }
  TkxGridGetCellStyleEvent OnGetContentStyle;
};

class TkxCustomGridTableItem : public TComponent,
                               public IkxStoringObject,
                               public IkxEditRepositoryItemListener {
  KL_CLASS_EXTERN(TkxCustomGridTableItem, TComponent)
  KL_INTERFACES(TComponent, IkxStoringObject, IkxEditRepositoryItemListener)
 public:
  explicit TkxCustomGridTableItem(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxCustomGridTableItem() override;

  // The virtual operations, in their table's order.
  virtual void RepositoryItemPropertiesChanged() { PropertiesChanged(); }
  virtual void GetStoredObjectName(AnsiString& AName);
  virtual bool GetStoredProperties(TStrings* ANames);
  virtual void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue);
  virtual void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue);
  virtual void CreateDataBinding();
  virtual void DestroyDataBinding();
  virtual void CreateSubClasses();
  virtual void DestroySubClasses();
  virtual bool CanAutoHeight();
  virtual bool CanEdit();
  virtual bool CanFilter();
  virtual bool CanFocus();
  virtual bool CanGroup();
  virtual bool CanHide();
  virtual bool CanHorzSize() { return true; }
  virtual bool CanIncSearch();
  virtual bool CanInitEditing();
  virtual bool CanMove();
  virtual bool ClipsEditToView() { return true; }
  virtual bool CanSort();
  virtual void CaptionChanged();
  virtual void Changed(TkxGridItemChange AKind);
  virtual void DataChanged();
  virtual void ForceWidth(int Value);
  virtual bool IsVisible() { return visible_; }
  virtual int CalculateBestFitWidth();
  virtual bool IsEditPartlyHidden();
  virtual void GetEditValue(Variant& AValue);
  virtual bool IsFilterable() { return CanFilter(); }
  virtual void DoGetFilterDisplayText(const Variant& AValue, AnsiString& AText);
  virtual bool IsBeingSized();
  virtual TkxGridTableDataCellViewInfo* GetFocusedCellViewInfo();
  virtual bool GetVisible() { return visible_; }
  virtual void InitProperties(TkxCustomEditProperties* AProperties);
  virtual bool IsVisibleStored() { return !visible_; }
  virtual void PropertiesChanged();
  virtual void PropertiesValueChanged() { PropertiesChanged(); }
  virtual void SetEditValue(const Variant& AValue);
  virtual void SetGridView(TkxCustomGridTableView* Value);
  virtual bool ShowButtons(bool AFocusedRecord);
  virtual bool CanShowOnUngrouping() { return true; }
  virtual void ValueTypeClassChanged();
  virtual TkxCustomGridTableItemCustomOptionsClass GetOptionsClass();
  virtual TkxCustomStylesClass GetStylesClass();
  virtual void GetDefaultCaption(AnsiString& ACaption);
  virtual int GetDefaultWidth();
  virtual void InitStyle(TkxCustomEditStyle* AStyle, const TkxViewParams& AParams,
                         bool AFocusedRecord);
  virtual void DoCustomDrawCell(TkxCanvas* ACanvas, TkxGridTableDataCellViewInfo* AViewInfo,
                                bool& ADone);
  virtual void DoGetDisplayText(TkxCustomGridRecord* ARecord, AnsiString& AText);
  virtual void DoGetFilterValues(TkxDataFilterValueList* AValueList);
  virtual TkxCustomEditProperties* GetProperties(TkxCustomGridRecord* ARecord = nullptr);
  virtual void ApplyBestFit();
  virtual int CalculateDefaultCellHeight(TkxCanvas* ACanvas, TFont* AFont);
  virtual TkxCustomEditStyle* CreateEditStyle();
  virtual void RestoreDefaults();
  // Whether the item moves with the view's horizontal scrolling.
  virtual bool CanScroll() { return true; }

  // The layout storage's interface.
  void GetObjectName(AnsiString& Name) override { GetStoredObjectName(Name); }
  bool GetProperties(TStrings* AProperties) override { return GetStoredProperties(AProperties); }
  void GetPropertyValue(const AnsiString& Name, Variant& Value) override {
    GetStoredPropertyValue(Name, Value);
  }
  void SetPropertyValue(const AnsiString& Name, const Variant& Value) override {
    SetStoredPropertyValue(Name, Value);
  }
  // The repository item's listener interface.
  void ItemRemoved(TkxEditRepositoryItem* AItem) override;
  void PropertiesChanged(TkxEditRepositoryItem* AItem) override {
    (void)AItem, RepositoryItemPropertiesChanged();
  }

  TkxGridItemDataBindingClass GetDataBindingClass();
  TkxCustomGridTableView* GridView() const { return gridView_; }
  TkxCustomGridTableController* Controller() const;
  TkxCustomDataController* DataController() const;
  // The item's index in the view (and in the data controller); -1 detached.
  int Index() const;
  void SetIndex(int Value);
  int ID() const { return id_; }
  AnsiString Caption();
  void SetCaption(const AnsiString& Value);
  bool IsCaptionAssigned() const { return isCaptionAssigned_; }
  bool Visible() { return GetVisible(); }
  void SetVisible(bool Value);
  // The item's position among the view's visible items, -1 when hidden.
  int VisibleIndex() const;
  bool IsFirstVisible() { return VisibleIndex() == 0; }
  bool IsLastVisible();
  TkxGridItemDataBinding* DataBinding() const { return dataBinding_; }
  bool Editing() const;
  void SetEditing(bool Value);
  bool Focused() const;
  void SetFocused(bool Value);
  int Width();
  void SetWidth(int Value);
  bool IsWidthAssigned() const { return isWidthAssigned_; }
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  int EffectiveMinWidth() { return CanHorzSize() ? minWidth_ : 0; }
  TAlignment HeaderAlignmentHorz() const { return headerAlignmentHorz_; }
  void SetHeaderAlignmentHorz(TAlignment Value);
  TkxAlignmentVert HeaderAlignmentVert() const { return headerAlignmentVert_; }
  void SetHeaderAlignmentVert(TkxAlignmentVert Value);
  TkxDataSortOrder SortOrder();
  void SetSortOrder(TkxDataSortOrder Value);
  int SortIndex();
  void SetSortIndex(int Value);
  int GroupIndex();
  void SetGroupIndex(int Value);
  bool VisibleBeforeGrouping() const { return visibleBeforeGrouping_; }
  // The sort index a restored layout gave the item (-1: none), applied again
  // once every item is restored: items come back in the storage's order,
  // not in their sorting order.
  int RestoredSortIndex() const { return restoredSortIndex_; }
  void SetRestoredSortIndex(int Value) { restoredSortIndex_ = Value; }
  TkxCustomGridTableItemCustomOptions* Options() const { return options_; }
  TkxCustomGridTableItemOptions* TableOptions() const;
  TkxCustomGridTableItemStyles* Styles() const { return styles_; }
  TkxCustomEditProperties* Properties() const { return properties_; }
  void SetProperties(TkxCustomEditProperties* Value);
  const TkxCustomEditPropertiesMeta* PropertiesClass() const { return propertiesClass_; }
  void SetPropertiesClass(const TkxCustomEditPropertiesMeta* Value);
  AnsiString PropertiesClassName() const;
  void SetPropertiesClassName(const AnsiString& Value);
  TkxEditRepositoryItem* RepositoryItem() const { return repositoryItem_; }
  void SetRepositoryItem(TkxEditRepositoryItem* Value);
  TkxEditRepositoryItem* DefaultRepositoryItem() const { return defaultRepositoryItem_; }
  TkxCustomEditProperties* EffectiveProperties() const { return effectiveProperties_; }
  // The editor's properties while editing, else those of the focused record.
  TkxCustomEditProperties* CurrentEditingProperties();
  bool Filtered() const;
  void SetFiltered(bool Value);
  void Assign(TPersistent* Source) override;
  // Whether the effective properties support the operation (esoSorting...).
  bool PropertiesSupport(uint16_t AOperation);
  bool PropertiesSortByDisplayText();
  int PropertiesValueSource();

  // The data cells showing the item; each is told when the item goes.
  void AddCellViewInfo(TkxGridTableDataCellViewInfo* ACell);
  void RemoveCellViewInfo(TkxGridTableDataCellViewInfo* ACell);
  int CellViewInfoCount() const { return static_cast<int>(cellViewInfos_.size()); }
  // The edit style shared by the cells, made on first use.
  TkxCustomEditStyle* AcquireEditStyle();
  void ReleaseEditStyle();
  int EditStyleRefCount() const { return editStyleRefCount_; }
  TkxCustomEditViewData* CreateEditViewData(TkxCustomEditProperties* AProperties);
  // One view data for all cells of a layout pass.
  void BeginRecordsCalculation();
  void EndRecordsCalculation();
  TkxCustomEditViewData* GetCellViewData(TkxCustomEditProperties* AProperties, bool& AOwned);
  // The in-place editor's state for this item, made by the editor on activation.
  TkxCustomEditData* EditData() const { return editData_; }
  TkxCustomEditData*& EditDataRef() { return editData_; }

  TkxGridTableDataCellCustomDrawEvent OnCustomDrawCell;
  TkxGridGetDisplayTextEvent OnGetDisplayText;
  TkxGridGetFilterDisplayTextEvent OnGetFilterDisplayText;
  TkxGridGetFilterValuesEvent OnGetFilterValues;
  TkxGridGetPropertiesEvent OnGetProperties;
  TNotifyEvent PropertiesEvents;
  TNotifyEvent StylesEvents;

 private:
  friend class TkxCustomGridTableView;
  void UpdateEffectiveProperties();
  void DropEditorsOf(TkxCustomEditProperties* AProperties);
  void OwnPropertiesChanged(TObject* Sender) { (void)Sender, PropertiesValueChanged(); }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }

  AnsiString caption_;
  bool isCaptionAssigned_ = false;
  std::vector<TkxGridTableDataCellViewInfo*> cellViewInfos_;
  TkxCustomEditStyle* editStyle_ = nullptr;
  int editStyleRefCount_ = 0;
  TkxGridItemDataBinding* dataBinding_ = nullptr;
  TkxCustomEditData* editData_ = nullptr;
  TkxCustomEditViewData* calculationViewData_ = nullptr;
  TkxCustomGridTableView* gridView_ = nullptr;
  TAlignment headerAlignmentHorz_ = taLeftJustify;
  TkxAlignmentVert headerAlignmentVert_ = vaTop;
  int id_ = -1;
  bool isHeaderAlignmentHorzAssigned_ = false;
  bool isHeaderAlignmentVertAssigned_ = false;
  bool isWidthAssigned_ = false;
  TkxEditRepositoryItem* defaultRepositoryItem_ = nullptr;
  int minWidth_ = 20;
  TkxCustomGridTableItemCustomOptions* options_ = nullptr;
  TkxCustomEditProperties* properties_ = nullptr;
  const TkxCustomEditPropertiesMeta* propertiesClass_ = nullptr;
  TkxCustomEditProperties* effectiveProperties_ = nullptr;
  TkxEditRepositoryItem* repositoryItem_ = nullptr;
  TkxCustomGridTableItemStyles* styles_ = nullptr;
  // The view makes an item visible when it adds it.
  bool visible_ = false;
  bool visibleBeforeGrouping_ = false;
  int restoredSortIndex_ = -1;
  int width_ = 0;
};

// ---------------------------------------------------------------------------
// Editing controller and table controller

// Shows and hides the in-place editor of the focused item.
class TkxGridEditingController : public TObject {
  KL_CLASS_EXTERN(TkxGridEditingController, TObject)
 public:
  explicit TkxGridEditingController(TkxCustomGridTableController* AController);
  ~TkxGridEditingController() override;

  // The virtual operations, in their table's order. The in-place editor
  // itself (its list, placing, events) is the editing controller's own
  // work, still to be built; these are the neutral answers.
  virtual void AfterViewInfoCalculate();
  virtual void BeforeViewInfoCalculate() { isEditPlaced_ = false; }
  virtual bool CanRemoveEditFocus() { return !IsEditing() || !edit_ || editHiding_; }
  virtual bool CanHideEditOnExit() { return true; }
  virtual bool IsRecreationNeeded();
  virtual void InitEdit();
  virtual bool PrepareEdit(TkxCustomGridTableItem* AItem, bool AOnMouseEvent);
  virtual void EditAfterKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  virtual void EditChanged(TObject* Sender);
  virtual void EditEditing(TObject* Sender, bool& CanEdit);
  virtual void EditExit(TObject* Sender);
  virtual void EditFocusChanged(TObject* Sender);
  virtual void EditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  virtual void EditPostEditValue(TObject* Sender) { (void)Sender, UpdateValue(); }
  virtual void EditValueChanged(TObject* Sender);
  // (the virtual constructor is the table controller's CreateEditingController)
  virtual void HideEdit(bool AAccept);
  virtual void EditPropertiesRemoved(TObject* AProperties);
  // AItem leaves its view: when it is the editing item, its editor hides
  // without posting.
  void EditingItemRemoved(TkxCustomGridTableItem* AItem);

  // Shows the editor of AItem (nil: the focused item), AKey its first input
  // (0 for none).
  virtual void ShowEdit(TkxCustomGridTableItem* AItem, char AKey = 0);
  void ShowEditByKey(char AKey);
  // The click at (X, Y) lands in the editor of the focused item.
  void ShowEditByMouse(int X, int Y, TShiftState Shift);
  // Posts a modified editor's value to the data controller; raises when the
  // editor refuses its value.
  virtual void UpdateValue();
  // The focused record's value of the editing item goes into the editor.
  virtual void UpdateEditValue();
  // After a layout: the editor goes over its cell now or at the next paint.
  void PlaceEdit();
  // The in-place editor, nil when none is shown.
  TkxCustomEdit* InplaceEdit() const;

  TkxCustomGridTableController* Controller() const { return controller_; }
  TkxCustomGridTableItem* EditingItem() const { return editingItem_; }
  bool IsEditing() const { return editingItem_ != nullptr; }
  TObject* Edit() const { return edit_; }
  void SetEditingItem(TkxCustomGridTableItem* Value);
  // The editing item's properties for the focused record, nil when not editing.
  TkxCustomEditProperties* EditingProperties();
  bool IsEditingItemSetting() const { return editingItemSetting_; }
  // The cached in-place editors, one per properties object.
  TkxInplaceEditList* EditList() const { return editList_; }
  // A single click on the focused cell: the item goes into editing after
  // the double-click time, unless a second click comes first.
  void StartEditingByTimer(TkxCustomGridTableItem* AItem);
  void StopEditingTimer();
  TTimer* EditingTimer() const { return editingTimer_; }
  TkxCustomGridTableItem* EditingTimerItem() const { return editingTimerItem_; }
  // The editor's bounds are brought up to date at the next paint.
  void MarkEditUpdateNeeded() { editUpdateNeeded_ = true; }
  void CheckEditUpdate() {
    if (editUpdateNeeded_) UpdateEdit();
  }
  // Places the editor over the editing item's focused cell with its style.
  void UpdateEdit();
  bool IsEditPlaced() const { return isEditPlaced_; }
  bool EditUpdateNeeded() const { return editUpdateNeeded_; }
  bool IsInitiatingEditing() const { return initiatingEditing_; }
  // The handlers of the editor properties that the grid's handlers call first.
  TNotifyEvent PrevEditOnChange;
  TNotifyEvent PrevEditOnEditValueChanged;

 private:
  void EditingTimerHandler(TObject* Sender);

  TkxCustomGridTableController* controller_;
  TkxInplaceEditList* editList_ = nullptr;
  TkxCustomGridTableItem* editingItem_ = nullptr;
  TObject* edit_ = nullptr;
  TTimer* editingTimer_ = nullptr;
  TkxCustomGridTableItem* editingTimerItem_ = nullptr;
  bool editPreparing_ = false;
  bool editHiding_ = false;
  bool editingItemSetting_ = false;
  bool initiatingEditing_ = false;
  bool isEditPlaced_ = false;
  bool editUpdateNeeded_ = false;
  bool isErrorOnEditExit_ = false;
};

class TkxCustomGridTableController : public TkxCustomGridController {
  KL_CLASS_EXTERN(TkxCustomGridTableController, TkxCustomGridController)
 public:
  explicit TkxCustomGridTableController(TkxCustomGridView* AGridView);
  ~TkxCustomGridTableController() override;

  // The virtual operations, in their table's order. Those with a neutral
  // body here are the table controller's own work, still to be built.
  virtual void AfterViewInfoCalculate();
  virtual void BeforeViewInfoCalculate();
  virtual bool CanAppend();
  virtual bool CanDelete(bool ACheckOptions);
  virtual bool CanEdit();
  // The horizontal scroll bar may go when no navigator shares its row.
  virtual bool CanHScrollBarHide();
  virtual bool CanInsert(bool ACheckOptions);
  virtual void CheckEdit();
  virtual void CheckTopRecordIndex();
  virtual void ValidateTopRecordIndex(int& AIndex);
  virtual void FocusedItemChanged(TkxCustomGridTableItem* APrevItem);
  virtual bool IsCancelOnExit();
  virtual TkxCustomGridRecord* GetFocusedRecord();
  virtual bool IsRecordsScrollHorizontal() = 0;
  virtual int GetMaxTopRecordIndex();
  virtual int GetScrollBarOffsetBegin();
  virtual int GetScrollBarOffsetEnd();
  virtual int GetScrollBarPosition();
  virtual int GetScrollBarRecordCount();
  virtual int GetPageRecordCount(int ARecordIndex, bool ACalculateDown);
  virtual void SetFocusedRecord(TkxCustomGridRecord* Value);
  virtual void SetScrollBarPosition(int Value);
  virtual bool IsMultiSelectActive(bool ACheckFocusedView);
  virtual bool IsSelectionHit(TkxCustomGridHitTest* AHitTest);
  virtual bool IsSelectionKey(WORD Key, TShiftState Shift, bool AFocusedRecordChanged);
  virtual void ClearPendingSelection() { pendingSelection_ = false; }
  virtual void InvalidateFocusedRecord();
  virtual void InvalidateSelection();
  virtual bool KeyChangesSelection(WORD Key, TShiftState Shift, bool AFocusedRecordChanged);
  virtual void DoSelectionKey(WORD Key, TShiftState Shift);
  virtual void DoSelectionMouseDown(TkxCustomGridHitTest* AHitTest, TShiftState Shift);
  virtual void DoSelectionMouseUp(TkxCustomGridHitTest* AHitTest, TShiftState Shift);
  virtual void FocusNextPage(bool ASyncSelection);
  virtual void FocusPrevPage(bool ASyncSelection);
  virtual bool IsKeyForController(WORD Key);
  virtual void ScrollPage(bool AForward);
  virtual void ScrollRecords(bool AForward, int ACount);
  virtual void ScrollPageDown();
  virtual void ScrollPageUp();
  // True with ADirection set (True: forwards) when (X, Y) lies beyond the
  // records area in the records' scroll direction.
  virtual bool GetPullFocusingScrollDirection(int X, int Y, bool& ADirection);
  virtual TkxScrollDirection GetDragScrollDirection(int X, int Y);
  // A drag resting over a record's expand button expands the record; the
  // caller owns the answer.
  virtual TkxCustomGridDragOpenInfo* GetDragOpenInfo(TkxCustomGridHitTest* AHitTest);
  virtual TkxCustomGridTableItem* GetItemForIncSearching();
  virtual void IncSearchKeyDown(WORD& Key, TShiftState Shift);
  virtual TClass GetEditingControllerClass();
  virtual int FindNextItem(int AFromIndex, bool AGoForward, bool AGoOnCycle, bool& ACycled);
  virtual void CreateNewRecord(bool AAtEnd);
  // With the view's confirmation: the selection when it is more than the
  // focused record, else the focused record.
  virtual void DeleteSelection();
  virtual void MakeItemVisible(TkxCustomGridTableItem* AItem) = 0;
  virtual void MakeRecordVisible(TkxCustomGridRecord* ARecord);

  // The editing controller of GetEditingControllerClass; a descendant with
  // an editing controller of its own makes it here.
  virtual TkxGridEditingController* CreateEditingController();
  // The focusable record before or after ARecord, without cycling.
  TkxCustomGridRecord* FindNextRecord(TkxCustomGridRecord* ARecord, bool AForward);
  // The base handling, then the selection rules for keys that move the
  // focus; a view destroyed meanwhile consumes the key.
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void DoKeyDown(WORD& Key, TShiftState Shift) override;
  // The character after Ctrl+Space is dropped.
  void KeyPress(char& Key) override;
  // Presses and releases apply the multi-selection rules and pull focusing.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Drags scroll, open, highlight and focus records by the view's options.
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void EndDrag(TObject* Target, int X, int Y) override;
  bool CanDrag(int X, int Y) override;
  // The drag begins: with dfDragDrop the record pressed is focused, and the
  // site's drag cursor shows one record or several.
  void BeforeStartDrag() override;
  void ViewDeactivated() override;
  // A pending edit check runs after painting; the editor's bounds are
  // brought up to date before it.
  void AfterPaint() override;
  void BeforePaint() override;
  // Focus entering: the focused record repaints and the edit check is due.
  void DoEnter() override;
  // Focus leaving: the only selected focused record may be unselected.
  void DoExit() override;
  // The master row of a detail that became current is focused, unscrolled.
  void DetailFocused(TkxCustomGridView* ADetailView) override;
  void StopPullFocusing();
  TTimer* DragScrollTimer() const { return dragScrollTimer_; }
  TkxScrollDirection DragScrollDirection() const { return dragScrollDirection_; }
  TTimer* PullFocusingTimer() const { return pullFocusingTimer_; }
  bool PullFocusingForward() const { return pullFocusingForward_; }

  TkxCustomGridTableView* GridView() const;
  TkxGridEditingController* EditingController();
  TkxCustomGridTableItem* FocusedItem() const { return focusedItem_; }
  // An item that cannot take the focus is refused; the focused item again
  // is made visible; otherwise the editor closes accepting its value.
  void SetFocusedItem(TkxCustomGridTableItem* Value);
  int FocusedRowIndex();
  TkxCustomGridRecord* FocusedRecord() { return GetFocusedRecord(); }
  TkxCustomGridRecord* DragHighlightedRecord() const { return dragHighlightedRecord_; }
  void SetDragHighlightedRecord(TkxCustomGridRecord* Value) { dragHighlightedRecord_ = Value; }
  bool IsEditing() { return editingController_ && editingController_->IsEditing(); }
  bool IsMultiSelect();
  int SelectedRecordCount();
  TkxCustomGridRecord* SelectedRecords(int AIndex);
  int TopRecordIndex() const { return topRecordIndex_; }
  bool EnterToNextCell() const { return enterToNextCell_; }
  bool EditCheckAllowed() const { return editCheckAllowed_; }
  TkxCustomGridTableItem* ItemBeingSized() const { return itemBeingSized_; }
  void SetItemBeingSized(TkxCustomGridTableItem* Value) { itemBeingSized_ = Value; }
  void SetEditCheckPending(bool Value) { editCheckPending_ = Value; }
  // After a layout that allows scroll optimization: the top record index
  // again through validation, without scrolling the grid-mode buffer.
  void CheckTopRecordIndexSuppressingGridMode();
  bool MakeFocusedVisibleOnChange() const { return makeFocusedVisibleOnChange_; }
  bool EditCheckPending() const { return editCheckPending_; }
  bool SwallowKeyPress() const { return swallowKeyPress_; }
  bool PullFocusing() const { return pullFocusing_; }
  bool PendingSelection() const { return pendingSelection_; }
  int PendingSelectionRecordIndex() const { return pendingSelectionRecordIndex_; }
  bool GridModeScrollSuppressed() const { return gridModeScrollSuppressed_; }

  // Top record and scrolling.
  void SetTopRecordIndex(int Value);
  // The index through validation first.
  void SetTopRecordIndexChecked(int Value);
  // The records the view info shows, 0 without a view info.
  int GetVisibleRecordCount();
  int RecordCount();

  // Multi-selection.
  void ClearSelection();
  void ChangeRecordSelection(TkxCustomGridRecord* ARecord, bool Value);
  void SelectFocusedRecordOnly();
  void SetSelectionAnchor(int ARowIndex);
  void SelectFromAnchor(bool AKeepSelection);
  void ToggleFocusedRecordSelection();
  // Leaving the view unselects ARecord when it is the only selected record
  // (the view's option decides).
  void UnselectFocusedRecordOnExit(TkxCustomGridRecord* ARecord);
  // Focuses the row; True when it is then the focused row. With
  // ASyncSelection the anchor moves there and only it is selected.
  bool FocusRecord(int ARowIndex, bool ASyncSelection);
  void SetFocusedRowIndex(int Value);

  // Record and cell navigation.
  // The shared search over 0..ACount-1 from AFromIndex (-1: from outside);
  // -1 when nothing satisfies APredicate.
  static int FindNextIndex(int AFromIndex, int ACount, bool AGoForward, bool AGoOnCycle,
                           const std::function<bool(int)>& APredicate, bool& ACycled);
  // The next focusable row from AFromRowIndex, -1 when none.
  int FindNextRecord(int AFromRowIndex, bool AGoForward, bool AGoOnCycle, bool& ACycled,
                     bool AGoIntoDetail);
  bool FocusNextRecord(int AFromRowIndex, bool AGoForward, bool AGoIntoDetail, bool AGoOutOfDetail);
  bool FocusNextItem(int AFromIndex, bool AGoForward, bool AGoOnCycle, bool AGoToNextRecordOnCycle);
  bool FocusNextCell(bool AGoForward, bool AStrict);
  bool FocusFirstItem() { return FocusNextItem(-1, true, false, false); }
  // The focused item's visible index, -1 when none.
  int FocusedItemIndex();
  void GoToFirst();
  void GoToLast(bool AGoIntoDetail);
  void GoToNext(bool AGoIntoDetail, bool ASyncSelection);
  void GoToPrev(bool AGoIntoDetail, bool ASyncSelection);
  // No focusable record before / after the focused one.
  bool IsBof();
  bool IsEof();

  // Incremental search.
  bool IsIncSearching();
  TkxCustomGridTableItem* IncSearchingItem();
  AnsiString IncSearchingText();
  void CancelIncSearching();
  void SetIncSearchingText(const AnsiString& AText);

  // Hides the editor (accepting its value unless the view is going) and
  // posts the data controller's edit.
  void EndEditing() override;
  // A new record left untouched is cancelled, else the data is updated.
  void UpdateDataOnLeave() override;
  // A modified edit is posted, any other cancelled.
  void PostOrCancelData() override;
  // Not while an editor that is not always shown refuses its value.
  bool MayLoseFocus() override;
  void FocusedViewChanged() override;
  // Also while the in-place editor holds the focus.
  bool IsFocusedControl() override;
  // The editor closes accepting its value.
  void BeforeKillFocus() override;
  // The records the view shows are all it has.
  bool IsDataFullyVisible(bool AIncludeSingleRow = false) override;
  // In grid mode: one 1 ms timer, after which a laid-out view has the data
  // controller size its buffer anew; requests while it runs add nothing.
  void RequestGridModeBufferReload();
  TTimer* GridModeTimer() const { return gridModeTimer_; }
  // A mouse press is being handled (the scrolling it causes keeps masters as
  // they are).
  bool IsMousePressing() const { return mousePressing_; }
  // The master view's controller of a detail view, else nil.
  TkxCustomGridTableController* MasterController();
  void SetEditingItem(TkxCustomGridTableItem* AItem);
  // The focused record has cells and, when asked, the view selects cells.
  bool CanFocusCells(bool ACheckCellSelect);
  void MakeFocusedRecordVisible();

 protected:
  // Record navigation past the ends of a detail continues in its master.
  bool FocusNextRecordInMaster(bool AGoForward, bool AGoOutOfDetail,
                               TkxCustomGridView* APrevFocusedView);
  void FocusedViewChangedByMove(TkxCustomGridView* APrevFocusedView);

 private:
  // The editing controller steers the edit check and Enter's move.
  friend class TkxGridEditingController;
  bool editCheckAllowed_ = true;
  TkxCustomGridRecord* dragHighlightedRecord_ = nullptr;
  TkxGridEditingController* editingController_ = nullptr;
  TkxCustomGridTableItem* focusedItem_ = nullptr;
  TkxCustomGridTableItem* itemBeingSized_ = nullptr;
  bool makeFocusedVisibleOnChange_ = true;
  bool enterToNextCell_ = false;
  bool editCheckPending_ = false;
  bool topIndexChecking_ = false;
  bool swallowKeyPress_ = false;
  bool gridModeScrollSuppressed_ = false;
  bool pullFocusing_ = false;
  TPoint pullFocusingMousePos_;
  bool pendingSelection_ = false;
  int pendingSelectionRecordIndex_ = -1;
  int topRecordIndex_ = 0;
  // The drag-scroll (20 ms), pull-focusing (10 ms) and grid-mode (1 ms)
  // timers run the drag, pull-focusing and grid-mode buffer rules.
  void DragScrollTimerHandler(TObject* Sender);
  void PullFocusingTimerHandler(TObject* Sender);
  void StopDragScrolling();

  TTimer* dragScrollTimer_ = nullptr;
  TkxScrollDirection dragScrollDirection_ = kxsdNone;
  TTimer* pullFocusingTimer_ = nullptr;
  bool pullFocusingForward_ = false;
  TTimer* gridModeTimer_ = nullptr;
  bool gridModeBufferCountUpdatePending_ = false;
  void GridModeTimerHandler(TObject* Sender);
  bool mousePressing_ = false;
};

// ---------------------------------------------------------------------------
// The table-like view base: its option objects, styles and the view

enum TkxGridTableFilterVisible { fvNever, fvNonEmpty, fvAlways };
enum TkxGridDragFocusing { dfNone, dfDragOver, dfDragDrop };
enum TkxGridShowEditButtons { gsebNever, gsebForFocusedRecord, gsebAlways };

// The filter bar and the filter drop-downs of the items.
class TkxCustomGridTableFiltering : public TkxCustomGridOptions {
  KL_CLASS_EXTERN(TkxCustomGridTableFiltering, TkxCustomGridOptions)
 public:
  using TkxCustomGridOptions::TkxCustomGridOptions;
  void Assign(TPersistent* Source) override;

  // ACount, cut to MaxDropDownCount when that is set and reached.
  int GetMaxDropDownCount(int ACount);
  // The one-item dialog for AItem, or the filter builder for the whole
  // filter (nil, or a filter one item's dialog cannot show).
  void RunCustomizeDialog(TkxCustomGridTableItem* AItem);
  // The apply handler of the filter builder: the filter goes active.
  void FilterApplied();
  void FilterAppliedHandler(TObject* Sender) { (void)Sender, FilterApplied(); }
  // The view's show event of the filter builder dialog (Sender).
  void FilterControlDialogShowHandler(TObject* Sender);

  TkxCustomGridTableView* GridView() const;
  bool CustomizeDialog() const { return customizeDialog_; }
  void SetCustomizeDialog(bool Value);
  int DropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(int Value) { dropDownWidth_ = Value < 0 ? 0 : Value; }
  int MaxDropDownCount() const { return maxDropDownCount_; }
  void SetMaxDropDownCount(int Value) { maxDropDownCount_ = Value < 0 ? 0 : Value; }
  TkxGridTableFilterVisible Visible() const { return visible_; }
  void SetVisible(TkxGridTableFilterVisible Value);

 private:
  bool customizeDialog_ = true;
  int dropDownWidth_ = 0;
  int maxDropDownCount_ = 15;
  TkxGridTableFilterVisible visible_ = fvNonEmpty;
};

class TkxCustomGridTableOptionsBehavior : public TkxCustomGridOptions {
  KL_CLASS_EXTERN(TkxCustomGridTableOptionsBehavior, TkxCustomGridOptions)
 public:
  using TkxCustomGridOptions::TkxCustomGridOptions;
  void Assign(TPersistent* Source) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

  TkxCustomGridTableView* GridView() const;
  bool AlwaysShowEditor() const { return alwaysShowEditor_; }
  void SetAlwaysShowEditor(bool Value) { alwaysShowEditor_ = Value; }
  int BestFitMaxRecordCount() const { return bestFitMaxRecordCount_; }
  void SetBestFitMaxRecordCount(int Value) { bestFitMaxRecordCount_ = Value < 0 ? 0 : Value; }
  bool CellHints() const { return cellHints_; }
  void SetCellHints(bool Value) { cellHints_ = Value; }
  TkxGridDragFocusing DragFocusing() const { return dragFocusing_; }
  void SetDragFocusing(TkxGridDragFocusing Value) { dragFocusing_ = Value; }
  bool DragHighlighting() const { return dragHighlighting_; }
  void SetDragHighlighting(bool Value) { dragHighlighting_ = Value; }
  bool DragOpening() const { return dragOpening_; }
  void SetDragOpening(bool Value) { dragOpening_ = Value; }
  bool DragScrolling() const { return dragScrolling_; }
  void SetDragScrolling(bool Value) { dragScrolling_ = Value; }
  bool FocusCellOnCycle() const { return focusCellOnCycle_; }
  void SetFocusCellOnCycle(bool Value) { focusCellOnCycle_ = Value; }
  bool FocusCellOnTab() const { return focusCellOnTab_; }
  // Tab becomes a key the view's site handles itself, or stops being one.
  void SetFocusCellOnTab(bool Value);
  bool FocusFirstCellOnNewRecord() const { return focusFirstCellOnNewRecord_; }
  void SetFocusFirstCellOnNewRecord(bool Value) { focusFirstCellOnNewRecord_ = Value; }
  bool GoToNextCellOnEnter() const { return goToNextCellOnEnter_; }
  void SetGoToNextCellOnEnter(bool Value) { goToNextCellOnEnter_ = Value; }
  bool ImmediateEditor() const { return immediateEditor_; }
  void SetImmediateEditor(bool Value) { immediateEditor_ = Value; }
  bool IncSearch() const { return incSearch_; }
  // Switching it off first ends a running incremental search.
  void SetIncSearch(bool Value);
  TkxCustomGridTableItem* IncSearchItem() const { return incSearchItem_; }
  void SetIncSearchItem(TkxCustomGridTableItem* Value) { incSearchItem_ = Value; }
  bool NavigatorHints() const { return navigatorHints_; }
  void SetNavigatorHints(bool Value) { navigatorHints_ = Value; }
  bool PullFocusing() const { return pullFocusing_; }
  void SetPullFocusing(bool Value) { pullFocusing_ = Value; }

 private:
  bool alwaysShowEditor_ = false;
  int bestFitMaxRecordCount_ = 0;
  bool cellHints_ = false;
  TkxGridDragFocusing dragFocusing_ = dfNone;
  bool dragHighlighting_ = true;
  bool dragOpening_ = true;
  bool dragScrolling_ = true;
  bool focusCellOnCycle_ = false;
  bool focusCellOnTab_ = false;
  bool focusFirstCellOnNewRecord_ = false;
  bool goToNextCellOnEnter_ = false;
  bool immediateEditor_ = true;
  bool incSearch_ = false;
  TkxCustomGridTableItem* incSearchItem_ = nullptr;
  bool navigatorHints_ = false;
  bool pullFocusing_ = false;
};

class TkxCustomGridTableOptionsCustomize : public TkxCustomGridOptions {
  KL_CLASS_EXTERN(TkxCustomGridTableOptionsCustomize, TkxCustomGridOptions)
 public:
  using TkxCustomGridOptions::TkxCustomGridOptions;
  void Assign(TPersistent* Source) override;

  bool ItemGrouping() const { return itemGrouping_; }
  void SetItemGrouping(bool Value) { itemGrouping_ = Value; }
  bool ItemMoving() const { return itemMoving_; }
  void SetItemMoving(bool Value) { itemMoving_ = Value; }
  bool ItemSorting() const { return itemSorting_; }
  void SetItemSorting(bool Value) { itemSorting_ = Value; }

 private:
  bool itemGrouping_ = true;
  bool itemMoving_ = true;
  bool itemSorting_ = true;
};

class TkxCustomGridTableOptionsData : public TkxCustomGridOptions {
  KL_CLASS_EXTERN(TkxCustomGridTableOptionsData, TkxCustomGridOptions)
 public:
  using TkxCustomGridOptions::TkxCustomGridOptions;
  void Assign(TPersistent* Source) override;

  TkxCustomGridTableView* GridView() const;
  bool Appending() const { return appending_; }
  void SetAppending(bool Value) { appending_ = Value; }
  bool CancelOnExit() const { return cancelOnExit_; }
  void SetCancelOnExit(bool Value) { cancelOnExit_ = Value; }
  bool Deleting() const { return deleting_; }
  void SetDeleting(bool Value);
  bool DeletingConfirmation() const { return deletingConfirmation_; }
  void SetDeletingConfirmation(bool Value) { deletingConfirmation_ = Value; }
  bool Editing() const { return editing_; }
  // Switching it off first ends the editing.
  void SetEditing(bool Value);
  bool Inserting() const { return inserting_; }
  void SetInserting(bool Value);

 private:
  bool appending_ = false;
  bool cancelOnExit_ = true;
  bool deleting_ = true;
  bool deletingConfirmation_ = true;
  bool editing_ = true;
  bool inserting_ = true;
};

class TkxCustomGridTableOptionsSelection : public TkxCustomGridOptionsSelection {
  KL_CLASS_EXTERN(TkxCustomGridTableOptionsSelection, TkxCustomGridOptionsSelection)
 public:
  using TkxCustomGridOptionsSelection::TkxCustomGridOptionsSelection;
  void Assign(TPersistent* Source) override;

  TkxCustomGridTableView* GridView() const;
  bool CellSelect() const { return cellSelect_; }
  // On: the first focusable item takes the focus; off: no item keeps it.
  void SetCellSelect(bool Value);
  bool HideFocusRect() const { return hideFocusRect_; }
  void SetHideFocusRect(bool Value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  bool InvertSelect() const { return invertSelect_; }
  void SetInvertSelect(bool Value);
  // Kept by the data controller.
  bool GetMultiSelect() const;
  void SetMultiSelect(bool Value);
  bool MultiSelect() const { return GetMultiSelect(); }
  bool UnselectFocusedRecordOnExit() const { return unselectFocusedRecordOnExit_; }
  void SetUnselectFocusedRecordOnExit(bool Value) { unselectFocusedRecordOnExit_ = Value; }

 private:
  bool cellSelect_ = true;
  bool hideFocusRect_ = true;
  bool hideSelection_ = false;
  bool invertSelect_ = true;
  bool unselectFocusedRecordOnExit_ = true;
};

class TkxCustomGridTableOptionsView : public TkxCustomGridOptionsView {
  KL_CLASS_EXTERN(TkxCustomGridTableOptionsView, TkxCustomGridOptionsView)
 public:
  using TkxCustomGridOptionsView::TkxCustomGridOptionsView;
  void Assign(TPersistent* Source) override;

  bool CellAutoHeight() const { return cellAutoHeight_; }
  void SetCellAutoHeight(bool Value);
  bool CellEndEllipsis() const { return cellEndEllipsis_; }
  void SetCellEndEllipsis(bool Value);
  int CellTextMaxLineCount() const { return cellTextMaxLineCount_; }
  void SetCellTextMaxLineCount(int Value);
  bool ItemCaptionAutoHeight() const { return itemCaptionAutoHeight_; }
  void SetItemCaptionAutoHeight(bool Value);
  bool ItemCaptionEndEllipsis() const { return itemCaptionEndEllipsis_; }
  void SetItemCaptionEndEllipsis(bool Value);
  bool Navigator() const { return navigator_; }
  void SetNavigator(bool Value);
  int NavigatorOffset() const { return navigatorOffset_; }
  void SetNavigatorOffset(int Value);
  TkxGridShowEditButtons ShowEditButtons() const { return showEditButtons_; }
  void SetShowEditButtons(TkxGridShowEditButtons Value);

 protected:
  // What a change of ItemCaptionAutoHeight signals: a size change.
  virtual void ItemCaptionAutoHeightChanged();
  void SizeChanged();

 private:
  bool cellAutoHeight_ = false;
  bool cellEndEllipsis_ = false;
  int cellTextMaxLineCount_ = 0;
  bool itemCaptionAutoHeight_ = false;
  bool itemCaptionEndEllipsis_ = false;
  bool navigator_ = false;
  int navigatorOffset_ = 50;
  TkxGridShowEditButtons showEditButtons_ = gsebNever;
};

class TkxCustomGridTableBackgroundBitmaps : public TkxCustomGridBackgroundBitmaps {
  KL_CLASS_EXTERN(TkxCustomGridTableBackgroundBitmaps, TkxCustomGridBackgroundBitmaps)
 public:
  static constexpr int Content = 1;
  using TkxCustomGridBackgroundBitmaps::TkxCustomGridBackgroundBitmaps;
  int GetBitmapStyleIndex(int Index) override;
  // The background and the content pictures.
  void Assign(TPersistent* Source) override;
  TBitmap* ContentBitmap() { return Values(Content); }
  void SetContentBitmap(TBitmap* Value) { SetValue(Content, Value); }
};

class TkxCustomGridTableViewStyles : public TkxCustomGridViewStyles {
  KL_CLASS_EXTERN(TkxCustomGridTableViewStyles, TkxCustomGridViewStyles)
 public:
  static constexpr int Content = 1;
  static constexpr int ContentEven = 2;
  static constexpr int ContentOdd = 3;
  static constexpr int Inactive = 4;
  static constexpr int IncSearch = 5;
  static constexpr int Selection = 6;
  using TkxCustomGridViewStyles::TkxCustomGridViewStyles;
  void Assign(TPersistent* Source) override;
  // AData is the record, when there is one.
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;

  // The virtual operations, in their table's order.
  virtual void GetContentParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                                TkxViewParams& AParams);
  virtual void GetDataCellParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                                 TkxViewParams& AParams);
  virtual void GetCellParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                             TObject* ACellViewInfo, bool AIsSelectionAware,
                             TkxViewParams& AParams);
  virtual void GetRecordContentParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                                      TkxViewParams& AParams);

  TkxCustomGridTableView* GridView() const;

  TkxGridGetCellStyleEvent OnGetContentStyle;
};

// ---------------------------------------------------------------------------
// The view

using TkxGridCanSelectRecordEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridRecord* ARecord, bool& AAllow)>;
using TkxGridCellClickEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridCellViewInfo* ACellViewInfo,
                TMouseButton AButton, TShiftState AShift, bool& AHandled)>;
using TkxGridEditingEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridTableItem* AItem, bool& AAllow)>;
using TkxGridCustomTableItemEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridTableItem* AItem)>;
using TkxGridFocusedItemChangedEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridTableItem* APrevFocusedItem,
                TkxCustomGridTableItem* AFocusedItem)>;
using TkxGridFocusedRecordChangedEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridRecord* APrevFocusedRecord,
                TkxCustomGridRecord* AFocusedRecord, bool ANewItemRecordFocusingChanged)>;
using TkxGridInitEditEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridTableItem* AItem, TWinControl* AEdit)>;

// The base of the record-oriented views: it owns the items, the grid data
// controller and the option objects every such view shares, turns the data
// controller's notifications into changes of its own, decides how records and
// cells are drawn, and answers the navigator and the filter builder.
class TkxCustomGridTableView : public TkxCustomGridView,
                               public IkxNavigator,
                               public IkxFilterControl,
                               public IkxNavigatorOwner {
  KL_CLASS_EXTERN(TkxCustomGridTableView, TkxCustomGridView)
  KL_INTERFACES(TkxCustomGridView, IkxNavigator, IkxFilterControl, IkxNavigatorOwner)
 public:
  explicit TkxCustomGridTableView(TComponent* AOwner) : TkxCustomGridView(AOwner) {}
  void BeforeDestruction() override;

  // The virtual operations, in their table's order.
  virtual bool CanOffset(int ARecordCountDelta);
  virtual bool CanSelectRecord(int ARecordIndex);
  virtual bool ShowItemEditor(int AItemIndex, bool& AEditing);
  virtual int GetDefaultActiveRelationIndex();
  virtual bool HasEqualRecordHeights();
  virtual void Offset(int ARecordCountDelta, int DX, int DY);
  virtual void PostEditingValue();
  virtual void AddItem(TkxCustomGridTableItem* AItem);
  virtual void RemoveItem(TkxCustomGridTableItem* AItem);
  virtual void ChangeItemIndex(TkxCustomGridTableItem* AItem, int ANewIndex);
  virtual void ItemVisibilityChanged(TkxCustomGridTableItem* AItem, bool AVisible);
  virtual void RefreshVisibleItemsList();
  virtual TClass GetItemClass() = 0;
  virtual bool IsDataNavigatorSupported();
  virtual void DataChanged();
  virtual void DataLayoutChanged();
  virtual bool DoCellClick(TkxCustomGridCellViewInfo* ACellViewInfo, TMouseButton AButton,
                           TShiftState AShift);
  virtual bool DoEditing(TkxCustomGridTableItem* AItem);
  virtual AnsiString GetItemDisplayText(int ARecordIndex, int AItemIndex);
  virtual void DoTopRecordIndexChanged();
  virtual void DoFocusedItemChanged(TkxCustomGridTableItem* APrevItem,
                                    TkxCustomGridTableItem* AItem);
  virtual void FocusedRecordChanged(int APrevRowIndex, int ARowIndex,
                                    bool ANewItemRecordFocusingChanged);
  virtual void ItemValueTypeClassChanged(int AItemIndex);
  virtual void RecordChanged(int ARecordIndex);
  virtual void RecordCountChanged();
  void RemakeRecords() override;
  virtual void SearchChanged();
  virtual void SelectionChanged(TkxSelectionChangedInfo* AInfo);
  virtual bool DrawDataCellSelected(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                                    TkxCustomGridCellViewInfo* ACellViewInfo,
                                    bool AIsSelectionAware);
  virtual bool DrawRecordActive(TkxCustomGridRecord* ARecord);
  virtual bool DrawRecordFocused(TkxCustomGridRecord* ARecord);
  virtual bool DrawRecordSelected(TkxCustomGridRecord* ARecord);
  virtual void DoCustomDrawCell(TkxCanvas* ACanvas, TkxGridTableDataCellViewInfo* AViewInfo,
                                bool& ADone);
  virtual void DoEditChanged(TkxCustomGridTableItem* AItem);
  virtual void DoEditValueChanged(TkxCustomGridTableItem* AItem);
  virtual void DoInitEdit(TkxCustomGridTableItem* AItem, TWinControl* AEdit);
  virtual TkxCustomGridOptionsClass GetFilteringClass();
  // The class of the navigator's button set.
  virtual TClass GetNavigatorButtonsClass();
  virtual TkxCustomGridOptionsClass GetOptionsBehaviorClass();
  virtual TkxCustomGridOptionsClass GetOptionsCustomizeClass();
  virtual TkxCustomGridOptionsClass GetOptionsDataClass();
  virtual TCollectionItemClass GetSummaryGroupItemLinkClass() { return nullptr; }
  virtual TCollectionItemClass GetSummaryItemClass() { return nullptr; }
  virtual bool HasSummaryFooter() { return false; }

  // The view's display text of a cell; false leaves it to the data controller.
  virtual bool DoGetDisplayText(int ARecordIndex, int AItemIndex, AnsiString& AText) {
    return GetItemDisplayTextForData(ARecordIndex, AItemIndex, AText);
  }
  // The records view info's view info of a record, nil while not laid out.
  virtual TkxCustomGridRecordViewInfo* FindRecordViewInfo(TkxCustomGridRecord* ARecord,
                                                          int ARecordIndex);
  // True when the view is visible in a grid and may paint now.
  virtual bool CanPaint();
  virtual bool IsMultiSelect();

  // Overrides of the view base.
  void CollectLinkedComponents(TList* AList) override;
  bool GetStoredProperties(TStrings* AList) override;
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override;
  TObject* CreateStoredChild(const AnsiString& AObjectName, const AnsiString& AClassName) override;
  void GetStoredChildren(TStringList* AChildren) override;
  bool GetTabStop() override;
  void DetailVisibleCountChanged(TkxGridLevel* AChild, int APrevCount, int ACount) override;
  bool IsControlFocused() override;
  bool IsDetailVisible(TkxCustomGridView* ADetail) override;
  void RestoreDefaults() override;
  // The restored sort indexes again, in their order.
  void AfterRestoreLayout() override;
  void SetName(const AnsiString& NewName) override;
  // A streamed item's order is its index.
  void SetChildOrder(TComponent* AChild, int AOrder) override;

  // Items.
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  TkxCustomGridTableItem* GetItem(int AIndex) const { return items_.at(AIndex); }
  int ItemCount() const { return GetItemCount(); }
  TkxCustomGridTableItem* Items(int AIndex) const { return GetItem(AIndex); }
  int IndexOfItem(const TkxCustomGridTableItem* AItem) const;
  int GetVisibleItemCount() const { return static_cast<int>(visibleItems_.size()); }
  TkxCustomGridTableItem* GetVisibleItem(int AIndex) const { return visibleItems_.at(AIndex); }
  // AItem's position among the visible items, -1 when hidden.
  int IndexOfVisibleItem(const TkxCustomGridTableItem* AItem) const;
  int GetFilterableItemCount() const { return static_cast<int>(filterableItems_.size()); }
  TkxCustomGridTableItem* GetFilterableItem(int AIndex) const {
    return filterableItems_.at(AIndex);
  }
  void RefreshFilterableItemsList();
  int GetGroupedItemCount();
  TkxCustomGridTableItem* GetGroupedItem(int AIndex);
  int GetSortedItemCount();
  TkxCustomGridTableItem* GetSortedItem(int AIndex);
  TkxCustomGridTableItem* CreateItem();
  void ClearItems();
  TkxCustomGridTableItem* FindItemByID(int AID) const;
  TkxCustomGridTableItem* FindItemByName(const AnsiString& AName) const;
  TkxCustomGridTableItem* FindItemByStoredName(const AnsiString& AName) const;
  int GetNextItemID() { return nextID_++; }
  void ReleaseItemID(int AID);
  int NextItemID() const { return nextID_; }
  void RenumberItems();

  TkxCustomGridRecord* GetMasterGridRecord();
  void MakeMasterGridRecordVisible();
  void RefreshNavigators();
  void CopyToClipboard(bool ACopyAll);
  const AnsiString& ClipboardText() const { return clipboardText_; }
  bool GetItemDisplayTextForData(int ARecordIndex, int AItemIndex, AnsiString& AText);
  bool HasItemCustomDisplayText(int AItemIndex);
  // The edit value source of the item's editor settings (0, the value, without).
  int GetItemValueSource(int AItemIndex);
  bool HasCustomDrawCell() const { return static_cast<bool>(OnCustomDrawCell); }
  bool IsCellMouseDownProcessing() const { return isCellMouseDownProcessing_; }
  void SetCellMouseDownProcessing(bool Value) { isCellMouseDownProcessing_ = Value; }

  // The objects of the view base, typed.
  TkxCustomGridTableController* GetController() const;
  // The view's data controller, plain or dataset-bound alike.
  TkxCustomDataController* GetDataController() { return DataController(); }
  TkxGridViewHandler* GetPainter() const { return Painter(); }
  TkxCustomGridTableViewData* GetViewData() const;
  TkxGridViewHandler* GetViewInfo() const { return ViewInfo(); }
  TkxCustomGridTableViewStyles* GetStyles() const;
  TkxCustomGridTableBackgroundBitmaps* GetBackgroundBitmaps() const;
  TkxCustomGridTableOptionsSelection* GetOptionsSelection() const;
  TkxCustomGridTableOptionsView* GetOptionsView() const;
  TkxCustomGridTableController* TableController() const { return GetController(); }
  TkxCustomGridTableViewData* TableViewData() const { return GetViewData(); }
  // The grid data controller interface of whatever data controller the view
  // has (plain or dataset-bound), nil when it has none.
  IkxGridDataController* DataControllerIntf();

  // Own option objects.
  TkxCustomGridTableFiltering* Filtering() const { return filtering_; }
  void SetFiltering(TkxCustomGridTableFiltering* Value) { filtering_->Assign(Value); }
  TkxCustomGridTableOptionsBehavior* OptionsBehavior() const { return optionsBehavior_; }
  void SetOptionsBehavior(TkxCustomGridTableOptionsBehavior* Value) {
    optionsBehavior_->Assign(Value);
  }
  TkxCustomGridTableOptionsCustomize* OptionsCustomize() const { return optionsCustomize_; }
  void SetOptionsCustomize(TkxCustomGridTableOptionsCustomize* Value) {
    optionsCustomize_->Assign(Value);
  }
  TkxCustomGridTableOptionsData* OptionsData() const { return optionsData_; }
  void SetOptionsData(TkxCustomGridTableOptionsData* Value) { optionsData_->Assign(Value); }
  // The navigator's button set (ConfirmDelete off), made with the handlers.
  TPersistent* NavigatorButtons() const { return navigatorButtons_; }
  void SetNavigatorButtons(TPersistent* Value) {
    if (navigatorButtons_) navigatorButtons_->Assign(Value);
  }
  TkxNavigatorControlNotifier* NavigatorNotifier() const { return navigatorNotifier_; }

  // Queues the repaint of a record (of one item's cell when AItem is set).
  void InvalidateRecord(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                        bool AValuesChanged = false);

  // The navigator.
  bool NavigatorCanDelete() override;
  bool NavigatorCanEdit() override;
  bool NavigatorCanInsert() override;
  bool NavigatorIsBof() override;
  bool NavigatorIsBookmarkAvailable() override;
  bool NavigatorIsEditing() override;
  bool NavigatorIsEof() override;
  void NavigatorClearBookmark() override;
  void NavigatorDoAction(int AButtonIndex) override;
  TkxNavigatorControlNotifier* GetNavigatorNotifier() override { return navigatorNotifier_; }
  bool IsNavigationActive() override { return true; }
  // The owner of the view's button set: what the navigator asks goes to the
  // layout, which shows it; without a layout the answers are empty.
  void GetNavigatorRect(TRect& R) override;
  TkxCustomNavigatorButtons* GetNavigatorButtonSet() override;
  TCanvas* GetNavigatorPaintCanvas() override;
  TWinControl* GetNavigatorHostControl() override;
  bool IsNavigatorFocused() override;
  TkxLookAndFeel* GetNavigatorLookAndFeel() override;
  TComponent* GetNavigatorOwnerComponent() override { return this; }
  bool ShowsNavigatorHints() override;
  bool ShowsNavigatorFocusRect() override;
  void RefreshNavigatorButtons() override;
  void NavigatorButtonsChanged() override;
  // The navigator the view's button set works on: the view.
  void GetNavigatorOfButtons(IkxNavigator*& ANavigator);
  // The filter builder: the filterable items.
  void GetCaption(int AIndex, AnsiString& ACaption) override;
  int GetCount() override { return GetFilterableItemCount(); }
  TkxDataFilterCriteria* GetCriteria() override;
  TObject* GetItemLink(int AIndex) override;
  void GetFieldName(int AIndex, AnsiString& AFieldName) override {
    (void)AIndex, AFieldName = AnsiString();
  }
  TkxCustomEditProperties* GetProperties(int AIndex) override;
  TkxValueTypeClass GetValueType(int AIndex) override;
  using TkxCustomGridView::GetProperties;

  TkxGridCanSelectRecordEvent OnCanSelectRecord;
  TkxGridCellClickEvent OnCellClick;
  TkxGridTableDataCellCustomDrawEvent OnCustomDrawCell;
  TkxGridEditingEvent OnEditing;
  TkxGridCustomTableItemEvent OnEditChanged;
  TkxGridCustomTableItemEvent OnEditValueChanged;
  TkxGridFocusedItemChangedEvent OnFocusedItemChanged;
  TkxGridFocusedRecordChangedEvent OnFocusedRecordChanged;
  TkxGridInitEditEvent OnInitEdit;
  TNotifyEvent OnSelectionChanged;
  TNotifyEvent OnTopRecordIndexChanged;
  // Published by the table view; handed to the filter builder dialog.
  TNotifyEvent OnFilterControlDialogShow;

 protected:
  void CreateHandlers() override;
  void DestroyHandlers() override;
  void CreateOptions() override;
  void DestroyOptions() override;
  void DoAssign(TkxCustomGridView* ASource) override;
  void AfterLoadOrAssign() override;
  void RefreshOnLoaded() override;
  void DataControllerNotify(TkxUpdateControlInfo* AInfo) override;
  // A button set of GetNavigatorButtonsClass, owned by the view.
  void CreateNavigatorButtons();
  TkxGridViewHandlerClass GetControllerClass() override;
  TkxGridViewDataControllerClass GetDataControllerClass() override;
  TkxGridViewHandlerClass GetPainterClass() override;
  TkxGridViewHandlerClass GetViewDataClass() override;
  // The layout's class is the concrete view's: the base one is abstract.
  TkxGridViewHandlerClass GetViewInfoCacheClass() override;
  TkxCustomGridOptionsClass GetBackgroundBitmapsClass() override;
  TkxCustomGridOptionsClass GetOptionsSelectionClass() override;
  TkxCustomGridOptionsClass GetOptionsViewClass() override;
  TkxCustomStylesClass GetStylesClass() override;
  // Banded view: its columns follow their bands, so it reorders the list the
  // base builds.
  std::vector<TkxCustomGridTableItem*>& VisibleItemsList() { return visibleItems_; }

 private:
  std::vector<TkxCustomGridTableItem*> items_;
  std::vector<TkxCustomGridTableItem*> visibleItems_;
  std::vector<TkxCustomGridTableItem*> filterableItems_;
  int nextID_ = 0;
  TPersistent* navigatorButtons_ = nullptr;
  TkxNavigatorControlNotifier* navigatorNotifier_ = nullptr;
  TkxCustomGridTableFiltering* filtering_ = nullptr;
  TkxCustomGridTableOptionsBehavior* optionsBehavior_ = nullptr;
  TkxCustomGridTableOptionsCustomize* optionsCustomize_ = nullptr;
  TkxCustomGridTableOptionsData* optionsData_ = nullptr;
  AnsiString clipboardText_;
  bool isCellMouseDownProcessing_ = false;
};
