// The grid control: its tree of levels, the views attached to it, the focused
// view and active top level, the queue of pending changes, the notification
// listeners and the grid-level controller, painter and layout. The view base
// here holds what the grid and the levels call of it; the view units build on it.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ExtCtrls.h"
#include "StartupTable.h"
#include "kxClasses.h"
#include "kxControls.h"
#include "kxDataController.h"
#include "kxGridCommon.h"
#include "kxLookAndFeelPainters.h"
#include "kxNavigatorIntf.h"
#include "kxStorage.h"
#include "kxStyles.h"
#include "kxUpdateControlInfo.h"

class TkxCustomGrid;
class TkxCustomGridView;
class TkxGridLevel;
class TkxGridLevelOptions;
class TkxGridLevelStyles;
class TkxGridViewRepository;
class TkxCustomDataController;
class TkxCustomGridCellViewInfo;
class TkxCustomDataRelation;

// ---------------------------------------------------------------------------
// Notifications

enum TkxGridNotificationKind {
  gnkFocusedViewChanged,
  gnkFocusedRecordChanged,
  gnkDataChanged,
  gnkContextPopup,
  gnkCustomization,
  gnkKeyDown,
  gnkReserved6,
  gnkReserved7
};
using TkxGridNotificationKinds = TSet<TkxGridNotificationKind, 8>;

// A listener of the grid's notifications.
class TkxCustomGridNotification : public TObject {
  KL_CLASS_EXTERN(TkxCustomGridNotification, TObject)
 public:
  virtual TkxGridNotificationKinds GetNotificationKinds() = 0;
  virtual void Notify(TkxGridNotificationKind AKind, void* AData) = 0;
};

// Notifies navigator controls bound to a grid or view that the navigation
// state changed.
class TkxNavigatorControlNotifier : public TObject {
  KL_CLASS_EXTERN(TkxNavigatorControlNotifier, TObject)
 public:
  using IListener = IkxNavigatorOwner;
  // Each listener's RefreshNavigatorButtons, in list order.
  void RefreshNavigators();
  int Count() const { return static_cast<int>(listeners_.size()); }

 protected:
  std::vector<IListener*> listeners_;
};

// ---------------------------------------------------------------------------
// View handlers, options and styles

class TkxGridViewHandler;

// Class references of a view's handlers: the virtual constructor.
class TkxGridViewHandlerMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridViewHandler* CreateHandler(TkxCustomGridView* AGridView) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridViewHandler* CreateHandler(TkxCustomGridView* AGridView) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGridView*>)
        return Base::CreateHandler(AGridView);
      else
        return ::Create<C>(AGridView);
    }
  };
};
using TkxGridViewHandlerClass = const TkxGridViewHandlerMeta*;

// The base of every per-view object: controller, painter, view info, view
// data and view-info cache. It lives exactly as long as its view.
class TkxGridViewHandler : public TkxInterfacedPersistent {
  KL_CLASS_META_EXTERN(TkxGridViewHandler, TkxInterfacedPersistent, TkxGridViewHandlerMeta)
 public:
  explicit TkxGridViewHandler(TkxCustomGridView* AGridView);
  TkxCustomGridView* GridView() const { return gridView_; }
  TkxCustomGrid* GetControl() const;
  TkxCustomDataController* GetDataController() const;
  TkxGridViewHandler* GetController() const;
  TkxGridViewHandler* GetPainter() const;
  TkxGridViewHandler* GetViewData() const;
  TkxGridViewHandler* GetViewInfo() const;
  TkxCustomLookAndFeelPainterClass GetLookAndFeelPainter() const;
  void BeginUpdate();
  void EndUpdate();

 private:
  TkxCustomGridView* gridView_;
};

class TkxCustomGridViewData : public TkxGridViewHandler {
  KL_CLASS_EXTERN(TkxCustomGridViewData, TkxGridViewHandler)
 public:
  using TkxGridViewHandler::TkxGridViewHandler;
};

class TkxCustomGridViewInfoCache;
class TkxCustomGridViewInfoCacheItem;

// Class references of cache entries: the virtual constructor.
class TkxCustomGridViewInfoCacheItemMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridViewInfoCacheItem* CreateItem(TkxCustomGridViewInfoCache* AOwner,
                                                     int AIndex) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridViewInfoCacheItem* CreateItem(TkxCustomGridViewInfoCache* AOwner,
                                               int AIndex) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxCustomGridViewInfoCache*, int>)
        return Base::CreateItem(AOwner, AIndex);
      else
        return ::Create<C>(AOwner, AIndex);
    }
  };
};
using TkxCustomGridViewInfoCacheItemClass = const TkxCustomGridViewInfoCacheItemMeta*;

// What the view info calculated for one record, kept between calculations.
class TkxCustomGridViewInfoCacheItem : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridViewInfoCacheItem, TObject, TkxCustomGridViewInfoCacheItemMeta)
 public:
  TkxCustomGridViewInfoCacheItem(TkxCustomGridViewInfoCache* AOwner, int AIndex)
      : Owner(AOwner), Index(AIndex) {}
  // Forgets the calculated values; AKeepMaster keeps what the master row needs.
  virtual void UnassignValues(bool AKeepMaster) { (void)AKeepMaster; }
  TkxCustomGridViewInfoCache* const Owner;
  const int Index;
};

// Per-record entries by record position, made on first request.
class TkxCustomGridViewInfoCache : public TkxGridViewHandler {
  KL_CLASS_EXTERN(TkxCustomGridViewInfoCache, TkxGridViewHandler)
 public:
  using TkxGridViewHandler::TkxGridViewHandler;
  ~TkxCustomGridViewInfoCache() override;
  virtual TkxCustomGridViewInfoCacheItemClass GetItemClass();
  // Every existing entry forgets its values; without AKeepMaster the rows of
  // the masters holding this view forget theirs too.
  virtual void UnassignValues(bool AKeepMaster);
  TkxCustomGridViewInfoCacheItem* GetItem(int Index);
  // Frees every entry and leaves N empty positions.
  void SetCount(int N);
  int Count() const { return static_cast<int>(items_.size()); }
  bool HasItem(int Index) const { return items_[Index] != nullptr; }
  void Clear() { SetCount(0); }

 private:
  std::vector<TkxCustomGridViewInfoCacheItem*> items_;
  bool isUnassigning_ = false;
};

class TkxCustomGridOptions;

// Class references of option objects and background bitmaps.
class TkxCustomGridOptionsMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TPersistent* CreateOptions(TkxCustomGridView* AGridView) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TPersistent* CreateOptions(TkxCustomGridView* AGridView) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGridView*>)
        return Base::CreateOptions(AGridView);
      else
        return ::Create<C>(AGridView);
    }
  };
};
using TkxCustomGridOptionsClass = const TkxCustomGridOptionsMeta*;

// An option object of a view: it joins the view's options list for as long
// as it lives and reports its changes as a layout change.
class TkxCustomGridOptions : public TPersistent {
  KL_CLASS_META_EXTERN(TkxCustomGridOptions, TPersistent, TkxCustomGridOptionsMeta)
 public:
  explicit TkxCustomGridOptions(TkxCustomGridView* AGridView);
  ~TkxCustomGridOptions() override;
  TkxCustomGridView* GridView() const { return gridView_; }
  virtual void Notification(TComponent* AComponent, TOperation AOperation) {
    (void)AComponent, (void)AOperation;
  }
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

 protected:
  void Changed();

 private:
  TkxCustomGridView* gridView_;
};

class TkxCustomGridOptionsSelection : public TkxCustomGridOptions {
  KL_CLASS_EXTERN(TkxCustomGridOptionsSelection, TkxCustomGridOptions)
 public:
  using TkxCustomGridOptions::TkxCustomGridOptions;
};

class TkxCustomGridOptionsView : public TkxCustomGridOptions {
  KL_CLASS_EXTERN(TkxCustomGridOptionsView, TkxCustomGridOptions)
 public:
  using TkxCustomGridOptions::TkxCustomGridOptions;
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle Value);
  void Assign(TPersistent* Source) override;
};

// The view's background pictures by index, each made on first use; index 0
// is the view's background.
class TkxCustomGridBackgroundBitmaps : public TPersistent {
  KL_CLASS_META_EXTERN(TkxCustomGridBackgroundBitmaps, TPersistent, TkxCustomGridOptionsMeta)
 public:
  explicit TkxCustomGridBackgroundBitmaps(TkxCustomGridView* AGridView) : gridView_(AGridView) {}
  ~TkxCustomGridBackgroundBitmaps() override;
  TkxCustomGridView* GridView() const { return gridView_; }
  virtual int GetBitmapStyleIndex(int Index) { return Index == 0 ? 0 : -1; }
  virtual TBitmap* GetDefaultBitmap(int Index);
  // The own picture when it is not empty, else the default.
  virtual TBitmap* GetBitmap(int Index);
  // The own picture, made on first use.
  TBitmap* Values(int Index);
  void SetValue(int Index, TBitmap* Value) { Values(Index)->Assign(Value); }
  TBitmap* Background() { return Values(0); }
  void SetBackground(TBitmap* Value) { SetValue(0, Value); }
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

 private:
  void BitmapChanged(TObject* Sender);
  TkxCustomGridView* gridView_;
  std::vector<TBitmap*> items_;
};

// The view's styles: defaults take the grid's font; a changed style resizes
// the view.
class TkxCustomGridStyles : public TkxStyles {
  KL_CLASS_EXTERN(TkxCustomGridStyles, TkxStyles)
 public:
  explicit TkxCustomGridStyles(TPersistent* AOwner) : TkxStyles(AOwner) {}
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
  void StyleValueChanged(int Index) override;
  // The owners of the assigned styles that are not the view's owner, once each.
  virtual void GetLinkedComponents(TList* AList);
  virtual TkxCustomGridView* GetGridView() const;
};

class TkxCustomGridViewStyles : public TkxCustomGridStyles {
  KL_CLASS_EXTERN(TkxCustomGridViewStyles, TkxCustomGridStyles)
 public:
  static constexpr int Background = 0;
  using TkxCustomGridStyles::TkxCustomGridStyles;
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
};

// ---------------------------------------------------------------------------
// View base

using TkxGridViewDataControllerClass = const TkxCustomDataControllerMeta*;
using TkxGridViewStorageOptions = TSet<int, 8>;
inline constexpr int gsoUseFilter = 0;
inline constexpr int gsoUseSummary = 1;

// The base of every view. A view is attached to one grid (its Control) and
// sits on at most one level. Its handlers and option objects come from class
// operations, made after construction so that the descendants' classes count.
class TkxCustomGridView : public TkxControlChildComponent,
                          public IkxStoringObject,
                          public IkxStoringParent {
  KL_CLASS_EXTERN(TkxCustomGridView, TkxControlChildComponent)
  KL_INTERFACES(TkxControlChildComponent, IkxStoringObject, IkxStoringParent)
 public:
  explicit TkxCustomGridView(TComponent* AOwner) : TkxControlChildComponent(AOwner) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TkxCustomGrid* Grid() const;
  TkxGridLevel* Level() const { return level_; }
  // Stores the level; the level keeps its own link (SetGridView).
  virtual void SetLevel(TkxGridLevel* Value);
  TkxGridViewRepository* Repository() const { return repository_; }
  void SetRepository(TkxGridViewRepository* Value) { repository_ = Value; }
  // Leaves the previous grid and joins the new one.
  void SetControl(TkxControl* AControl) override;
  bool IsDestroying() const override;
  // The first control joined without a repository, else the repository.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return parentComponent_ || repository_; }
  void SetParentComponent(TComponent* Value) override;
  void Assign(TPersistent* Source) override;
  // The components the styles come from, for the designer.
  void CollectLinkedComponents(TList* AList) override;
  void Updating() override;
  void Updated() override;

  // The handlers.
  TkxGridViewHandler* Controller() const { return controller_; }
  TkxGridViewHandler* Painter() const { return painter_; }
  TkxGridViewHandler* ViewData() const { return viewData_; }
  TkxGridViewHandler* ViewInfo() const { return viewInfo_; }
  TkxGridViewHandler* ViewInfoCache() const { return viewInfoCache_; }
  virtual TkxCustomDataController* DataController() { return dataController_; }
  // The window the view paints in: its view info's site, or nil.
  virtual TWinControl* GetSite();
  TkxCustomLookAndFeelPainterClass GetLookAndFeelPainter() const;

  // Option objects.
  TkxCustomGridBackgroundBitmaps* BackgroundBitmaps() const { return backgroundBitmaps_; }
  TkxCustomGridOptionsSelection* OptionsSelection() const { return optionsSelection_; }
  TkxCustomGridOptionsView* OptionsView() const { return optionsView_; }
  TkxCustomGridViewStyles* Styles() const { return styles_; }
  void AddOptions(TkxCustomGridOptions* AOptions);
  void RemoveOptions(TkxCustomGridOptions* AOptions);
  void NotifyOptions(TComponent* AComponent, TOperation AOperation);
  int OptionsCount() const { return static_cast<int>(optionsList_ ? optionsList_->size() : 0); }

  // References to the view that are cleared when it goes.
  void AddListener(TkxCustomGridView** AReference);
  void RemoveListener(TkxCustomGridView** AReference);
  void ClearListeners();
  // Ends every path under way that holds a guard of the view
  // (TkxGridViewGuard): what such a path may hold went (an item, the
  // records of the dataset), though the view lives.
  void EndGuardedPaths() { ++guardEpoch_; }
  unsigned GuardEpoch() const { return guardEpoch_; }
  // Makes the records anew from the data controller's rows (a table-like
  // view). A handler run while the view lays itself out may change the rows
  // (it freed the dataset, or a grouping column): the change that remakes the
  // records is dropped then, and the calculation that goes on remakes them
  // first (TakeDroppedDataChange), so it never reads records of rows gone.
  virtual void RemakeRecords() {}
  bool TakeDroppedDataChange() { return std::exchange(dataChangeDropped_, false); }

  // The view whose detail this one is: set for clones, else the view of the
  // level's parent (none for a top level).
  virtual TkxCustomGridView* MasterGridView() const;
  void SetMasterGridView(TkxCustomGridView* Value) { masterGridView_ = Value; }
  bool IsMasterOf(TkxCustomGridView* AView) const;
  bool HasAsMaster(TkxCustomGridView* AView) const {
    return AView && AView->IsMasterOf(const_cast<TkxCustomGridView*>(this));
  }
  bool IsMaster() const;
  bool IsDetail();
  bool IsPattern();
  // Set while the layout storage stores and finds the view's items by ID.
  bool IsStoringByID() const { return storingByID_; }
  void SetStoringByID(bool Value) { storingByID_ = Value; }
  int GetMasterRecordIndex();
  bool IsFocusedView() const;
  bool IsFocused() const { return IsFocusedView(); }
  void SetFocused(bool Value);
  virtual bool CanFocusView();
  virtual bool CanCalculate();
  virtual bool CalculateVisible(bool ALevelVisible);
  virtual bool GetVisible();
  virtual bool GetTabStop();
  virtual bool IsControlFocused();
  virtual bool DependsOnSize() { return false; }
  virtual bool IsDetailVisible(TkxCustomGridView* ADetail) { return (void)ADetail, false; }
  virtual void FocusedStateChanged(bool AFocused);
  virtual void UpdateTabStop(bool Value);
  virtual void LookAndFeelChanged();
  virtual void RefreshOrInvalidate(bool ARecalculate);
  virtual void DetailVisibleCountChanged(TkxGridLevel* AChild, int APrevCount, int ACount) {
    (void)AChild, (void)APrevCount, (void)ACount;
  }
  virtual void RestoreDefaults() {}
  virtual void BoundsChanged(bool AUpdateGridViewOnly = false, bool AKeepMaster = false);
  // What the grid's changes carry out on the view: a calculation of the view
  // info in the site's bounds, and a repaint of the site (all of it for an
  // empty R).
  virtual void CalculateLayout();
  virtual void InvalidateView(const TRect& R);
  // The grid's focus changed: the controller hears of it.
  virtual void ControlFocusChanged();
  // Assign with the pattern flag on meanwhile.
  virtual void AssignPattern(TkxCustomGridView* APattern);
  bool IsAssigningPattern() const { return isAssigningPattern_; }

  // The grid's change queue, through the view. False when the change was
  // dropped (loading, destroying or calculating view); it is freed then.
  bool Changed(TkxCustomGridChange* AChange);
  bool LayoutChanged(bool AGridViewOnly = true);
  bool SizeChanged(bool AUpdateGridViewOnly = false, bool AKeepMaster = false);
  bool ViewChanged();
  bool ViewChangedRect(const TRect& R);

  // Lock both the grid's queue and the data.
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate();
  int UpdateLockCount() const { return lockCount_; }

  // Clones made from this view as their pattern.
  void AddClone(TkxCustomGridView* AClone);
  void RemoveClone(TkxCustomGridView* AClone);
  int CloneCount() const { return static_cast<int>(clones_.size()); }
  TkxCustomGridView* Clones(int Index) const { return clones_.at(Index); }
  TkxCustomGridView* PatternGridView() const { return pattern_; }
  TkxCustomGridView* GetPatternGridView() { return pattern_ ? pattern_ : this; }

  // Layout storage under a registry key of HKEY_CURRENT_USER. Without a view
  // name the entry is "<owner>.<view>".
  void StoreToRegistry(const AnsiString& AStorageKey, bool AReCreate = true,
                       TkxGridViewStorageOptions AOptions = {},
                       const AnsiString& AViewName = AnsiString());
  void RestoreFromRegistry(const AnsiString& AStorageKey, bool ACreateChildren = false,
                           bool ADeleteChildren = false, TkxGridViewStorageOptions AOptions = {},
                           const AnsiString& AViewName = AnsiString());
  // The same layout in a stream of the component writer's encodings (a copy
  // kept in memory, say), from the stream's position on.
  void StoreToStream(TStream* AStream, TkxGridViewStorageOptions AOptions = {},
                     const AnsiString& AViewName = AnsiString());
  void RestoreFromStream(TStream* AStream, bool ACreateChildren = false,
                         bool ADeleteChildren = false, TkxGridViewStorageOptions AOptions = {},
                         const AnsiString& AViewName = AnsiString());
  const AnsiString& StorageName() const { return storageName_; }
  bool IsStorageNamed() const { return !storageName_.empty(); }
  TkxGridViewStorageOptions StorageOptions() const { return storageOptions_; }

  // The site's drag mode and events: the site fires them as its own.
  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode Value) { dragMode_ = Value; }
  TNotifyEvent OnDblClick;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDrag;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TStartDragEvent OnStartDrag;

  // The stored-object and stored-parent interfaces, through the view's own
  // operations below.
  void GetObjectName(AnsiString& Name) override { GetStoredObjectName(Name); }
  bool GetProperties(TStrings* AProperties) override { return GetStoredProperties(AProperties); }
  void GetPropertyValue(const AnsiString& Name, Variant& Value) override {
    GetStoredPropertyValue(Name, Value);
  }
  void SetPropertyValue(const AnsiString& Name, const Variant& Value) override {
    SetStoredPropertyValue(Name, Value);
  }
  TObject* CreateChild(const AnsiString& AObjectName, const AnsiString& AClassName) override {
    return CreateStoredChild(AObjectName, AClassName);
  }
  void DeleteChild(const AnsiString& AObjectName, TObject* AObject) override {
    DeleteStoredChild(AObjectName, AObject);
  }
  void GetChildren(TStringList* AChildren) override { GetStoredChildren(AChildren); }
  using TkxControlChildComponent::GetChildren;

  virtual void GetStoredObjectName(AnsiString& AName);
  virtual bool GetStoredProperties(TStrings* AList) { return (void)AList, true; }
  virtual void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
    (void)AName, (void)AValue;
  }
  virtual void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
    (void)AName, (void)AValue;
  }
  virtual TObject* CreateStoredChild(const AnsiString& AObjectName, const AnsiString& AClassName) {
    return (void)AObjectName, (void)AClassName, nullptr;
  }
  virtual void DeleteStoredChild(const AnsiString& AObjectName, TObject* AObject) {
    (void)AObjectName;
    if (AObject) AObject->Free();
  }
  virtual void GetStoredChildren(TStringList* AChildren) { (void)AChildren; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  // Handlers and options, made after construction and freed before destruction.
  virtual void CreateHandlers();
  virtual void DestroyHandlers();
  virtual void ConnectDataController();
  virtual void CreateOptions();
  virtual void DestroyOptions();
  virtual void BeforeAssign(TkxCustomGridView* ASource);
  virtual void DoAssign(TkxCustomGridView* ASource);
  virtual void AfterAssign(TkxCustomGridView* ASource);
  virtual void AfterLoadOrAssign() {}
  virtual void AfterRestoreLayout() {}
  // One store or restore of the layout: the storage is made, set up and
  // freed around AStore or ARestore; a restore runs inside an update bracket.
  void StoreLayout(const AnsiString& AStorageKey, bool AReCreate,
                   TkxGridViewStorageOptions AOptions, const AnsiString& AViewName,
                   const std::function<void(TkxStorage*)>& AStore);
  void RestoreLayout(const AnsiString& AStorageKey, bool ACreateChildren, bool ADeleteChildren,
                     TkxGridViewStorageOptions AOptions, const AnsiString& AViewName,
                     const std::function<void(TkxStorage*)>& ARestore);
  virtual void RefreshOnLoaded() { SizeChanged(false, false); }
  virtual void DataControllerNotify(TkxUpdateControlInfo* AInfo) { (void)AInfo; }
  // True while the view info lays the view out: changes are dropped then.
  virtual bool IsCalculating();
  // The handler classes; nil makes no handler.
  virtual TkxGridViewHandlerClass GetControllerClass() { return nullptr; }
  virtual TkxGridViewDataControllerClass GetDataControllerClass() { return nullptr; }
  virtual TkxGridViewHandlerClass GetPainterClass() { return nullptr; }
  virtual TkxGridViewHandlerClass GetViewDataClass() { return nullptr; }
  virtual TkxGridViewHandlerClass GetViewInfoCacheClass();
  virtual TkxGridViewHandlerClass GetViewInfoClass() { return nullptr; }
  virtual TkxCustomGridOptionsClass GetBackgroundBitmapsClass();
  virtual TkxCustomGridOptionsClass GetOptionsSelectionClass();
  virtual TkxCustomGridOptionsClass GetOptionsViewClass();
  virtual TkxCustomStylesClass GetStylesClass();

 private:
  bool storingByID_ = false;
  friend class TkxCustomGridOptionsView;
  TkxGridLevel* level_ = nullptr;
  TkxGridViewRepository* repository_ = nullptr;
  TComponent* parentComponent_ = nullptr;
  TkxCustomGridView* masterGridView_ = nullptr;
  TkxCustomGridView* pattern_ = nullptr;
  std::vector<TkxCustomGridView*> clones_;
  std::vector<TkxCustomGridView**> listeners_;
  unsigned guardEpoch_ = 0;
  bool dataChangeDropped_ = false;
  std::vector<TkxCustomGridOptions*>* optionsList_ = nullptr;
  TkxGridViewHandler* controller_ = nullptr;
  TkxCustomDataController* dataController_ = nullptr;
  TkxGridViewHandler* painter_ = nullptr;
  TkxGridViewHandler* viewData_ = nullptr;
  TkxGridViewHandler* viewInfo_ = nullptr;
  TkxGridViewHandler* viewInfoCache_ = nullptr;
  TkxCustomGridBackgroundBitmaps* backgroundBitmaps_ = nullptr;
  TkxCustomGridOptionsSelection* optionsSelection_ = nullptr;
  TkxCustomGridOptionsView* optionsView_ = nullptr;
  TkxCustomGridViewStyles* styles_ = nullptr;
  AnsiString storageName_;
  TkxGridViewStorageOptions storageOptions_;
  TDragMode dragMode_ = dmManual;
  TScrollStyle scrollBars_ = ssBoth;
  int lockCount_ = 0;
  bool destroying_ = false;
  bool isAssigningPattern_ = false;
};

// ---------------------------------------------------------------------------
// Changes

class TkxGridViewGuard;

class TkxCustomGridViewChange : public TkxCustomGridChange {
  KL_CLASS_EXTERN(TkxCustomGridViewChange, TkxCustomGridChange)
 public:
  explicit TkxCustomGridViewChange(TkxCustomGridView* AGridView);
  ~TkxCustomGridViewChange() override;
  TkxCustomGridView* GridView() const { return gridView_; }
  bool IsSameChange(TkxCustomGridChange* Other) override;
  // The view was freed (by a handler run for an earlier change) after this
  // change was asked for: it runs no more.
  bool ViewGone() const;

 private:
  TkxCustomGridView* gridView_;
  std::unique_ptr<TkxGridViewGuard> viewGuard_;
};

// A recalculation of one view, or of the whole grid when the view is nil.
class TkxGridLayoutChange : public TkxCustomGridViewChange {
  KL_CLASS_EXTERN(TkxGridLayoutChange, TkxCustomGridViewChange)
 public:
  using TkxCustomGridViewChange::TkxCustomGridViewChange;
  void ExecuteChange() override;
  bool IsSupersededBy(TkxCustomGridChange* Other) override;
};

// A change of a view's size (nil: the grid's), passed up to the master.
class TkxGridSizeChange : public TkxCustomGridViewChange {
  KL_CLASS_EXTERN(TkxGridSizeChange, TkxCustomGridViewChange)
 public:
  TkxGridSizeChange(TkxCustomGridView* AGridView, bool AUpdateGridViewOnly = false,
                    bool AKeepMaster = false)
      : TkxCustomGridViewChange(AGridView),
        updateGridViewOnly_(AUpdateGridViewOnly),
        keepMaster_(AKeepMaster) {}
  bool UpdateGridViewOnly() const { return updateGridViewOnly_; }
  bool KeepMaster() const { return keepMaster_; }
  void ExecuteChange() override;
  bool IsSupersededBy(TkxCustomGridChange* Other) override;
  bool IsSameChange(TkxCustomGridChange* Other) override;

 private:
  bool updateGridViewOnly_;
  bool keepMaster_;
};

// A repaint of a view's site (all of it when the rectangle is empty). Every
// queued repaint runs: their rectangles differ.
class TkxGridViewChange : public TkxCustomGridViewChange {
  KL_CLASS_EXTERN(TkxGridViewChange, TkxCustomGridViewChange)
 public:
  explicit TkxGridViewChange(TkxCustomGridView* AGridView, const TRect& AUpdateBounds = TRect())
      : TkxCustomGridViewChange(AGridView), updateBounds_(AUpdateBounds) {}
  const TRect& UpdateBounds() const { return updateBounds_; }
  void ExecuteChange() override;
  bool CanMergeDuplicates() override { return false; }

 private:
  TRect updateBounds_;
};

class TkxGridControlFocusChange : public TkxCustomGridViewChange {
  KL_CLASS_EXTERN(TkxGridControlFocusChange, TkxCustomGridViewChange)
 public:
  using TkxCustomGridViewChange::TkxCustomGridViewChange;
  void ExecuteChange() override;
};

// A change of a view's data: it runs at once, also while the grid is locked,
// and makes a queued size change of the same view unnecessary.
class TkxGridDataChange : public TkxCustomGridViewChange {
  KL_CLASS_EXTERN(TkxGridDataChange, TkxCustomGridViewChange)
 public:
  using TkxCustomGridViewChange::TkxCustomGridViewChange;
  // A table-like view makes its records anew (the table view unit).
  void ExecuteChange() override;
  bool CanBeQueued() override { return false; }
};

// ---------------------------------------------------------------------------
// Hit tests

class TkxCustomGridHitTest;

// Class references of hit tests: the code of each class, asked without an
// instance. A class states its code as its constant Code; a class without
// one has its parent's.
class TkxCustomGridHitTestMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual int GetHitTestCode() const { return -1; }

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    int GetHitTestCode() const override { return C::Code; }
  };
};
using TkxCustomGridHitTestClass = const TkxCustomGridHitTestMeta*;

// What lies at a point of the grid. One object per hit-test class serves the
// whole program: taking a hit test of a class hands out its object with the
// new point, so it stays valid until the next one of its class is taken.
class TkxCustomGridHitTest : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridHitTest, TObject, TkxCustomGridHitTestMeta)
 public:
  static constexpr int Code = -1;
  // The code of the object's class.
  int HitTestCode() const { return StaticClassOf(this)->GetHitTestCode(); }
  static TkxCustomGridHitTestClass StaticClassOf(const TkxCustomGridHitTest* ATest) {
    return static_cast<TkxCustomGridHitTestClass>(ATest->ClassType());
  }
  const TPoint& Pos() const { return pos_; }
  void SetPos(const TPoint& Value) { pos_ = Value; }
  virtual bool CanClick() { return false; }
  // The cursor the site shows over the part; 0 keeps the site's own.
  virtual TCursor Cursor() { return 0; }
  // The drag-and-drop object a press on the part may start; nil: none.
  virtual TkxDragAndDropObjectClass DragAndDropObjectClass() { return nullptr; }
  // The cell that made the hit test, or nil; set by whoever takes it.
  TkxCustomGridCellViewInfo* ViewInfo = nullptr;

  // The pooled object of the class, with its point set.
  template <class T>
  static T* Instance(const TPoint& P) {
    auto* test = static_cast<T*>(Pooled(&T::StaticClass()));
    test->SetPos(P);
    return test;
  }
  // The same for a class known only at run time.
  static TkxCustomGridHitTest* Instance(TClass AClass, const TPoint& P) {
    TkxCustomGridHitTest* test = Pooled(AClass);
    test->SetPos(P);
    return test;
  }

 private:
  static TkxCustomGridHitTest* Pooled(TClass AClass);
  TPoint pos_;
};

// Nothing of interest at the point.
class TkxGridNoneHitTest : public TkxCustomGridHitTest {
  KL_CLASS_EXTERN(TkxGridNoneHitTest, TkxCustomGridHitTest)
 public:
  static constexpr int Code = 0;
};

// A part of one view; GridView says which.
class TkxCustomGridViewHitTest : public TkxCustomGridHitTest {
  KL_CLASS_EXTERN(TkxCustomGridViewHitTest, TkxCustomGridHitTest)
 public:
  TkxCustomGridView* GridView = nullptr;
};

// The empty area of a view.
class TkxGridViewNoneHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridViewNoneHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 0;
};

// A tab of the top details site: the level it opens.
class TkxGridDetailsSiteTabHitTest : public TkxCustomGridHitTest {
  KL_CLASS_EXTERN(TkxGridDetailsSiteTabHitTest, TkxCustomGridHitTest)
 public:
  static constexpr int Code = 50;
  TkxGridLevel* Level = nullptr;
  // The grid for its own site, the master row's record for a row's site.
  TObject* Owner = nullptr;
};

// The pool of hit-test objects, one per class, for the whole program.
class TGridHitTests : public TObject {
  KL_CLASS_EXTERN(TGridHitTests, TObject)
 public:
  ~TGridHitTests() override;
  TkxCustomGridHitTest* Get(TClass AClass);
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<TkxCustomGridHitTest*> items_;
};
// Nil outside the grid unit's start-up and shut-down.
TGridHitTests* GridHitTests();

// The registry of view classes with their display names.
TkxRegisteredClasses* GridRegisteredViews();

// ---------------------------------------------------------------------------
// Grid-level handlers

class TkxCustomGridHandler;

// Class references of the grid's handlers: the virtual constructor.
class TkxCustomGridHandlerMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridHandler* CreateHandler(TkxCustomGrid* AControl) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridHandler* CreateHandler(TkxCustomGrid* AControl) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGrid*>)
        return Base::CreateHandler(AControl);
      else
        return ::Create<C>(AControl);
    }
  };
};
using TkxCustomGridHandlerClass = const TkxCustomGridHandlerMeta*;

class TkxCustomGridHandler : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridHandler, TObject, TkxCustomGridHandlerMeta)
 public:
  explicit TkxCustomGridHandler(TkxCustomGrid* AControl) : control_(AControl) {}
  TkxCustomGrid* Control() const { return control_; }

 private:
  TkxCustomGrid* control_;
};

// Opens a level's tab when a drag rests over it.
class TkxGridDragOpenInfoTab : public TkxCustomGridDragOpenInfo {
  KL_CLASS_EXTERN(TkxGridDragOpenInfoTab, TkxCustomGridDragOpenInfo)
 public:
  explicit TkxGridDragOpenInfoTab(TkxGridLevel* ALevel) : level_(ALevel) {}
  TkxGridLevel* Level() const { return level_; }
  bool IsSameTarget(TkxCustomGridDragOpenInfo* Other) override;
  void RunDragOpen() override;

 private:
  TkxGridLevel* level_;
};

class TkxGridController : public TkxCustomGridHandler {
  KL_CLASS_EXTERN(TkxGridController, TkxCustomGridHandler)
 public:
  using TkxCustomGridHandler::TkxCustomGridHandler;
  ~TkxGridController() override;

  virtual void DoCancelMode();
  virtual void FocusChanged();
  virtual TCursor GetCursor(int X, int Y);
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void EndDrag(TObject* Target, int X, int Y);
  virtual void StartDrag(TDragObject*& DragObject) { (void)DragObject; }
  virtual TkxCustomGridDragOpenInfo* GetDragOpenInfo(TkxCustomGridHitTest* AHitTest);
  virtual TkxDragAndDropObjectClass GetDragAndDropObjectClass() { return nullptr; }
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y) { (void)Shift, (void)X, (void)Y; }
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void DragAndDropMove(const TPoint& P, bool& Accepted) { (void)P, (void)Accepted; }
  virtual void EndDragAndDrop(bool Accepted) { (void)Accepted; }
  virtual bool StartDragAndDrop(const TPoint& P) {
    (void)P;
    return false;
  }

  // The pending info is replaced unless it names the same target; the
  // controller owns AInfo from here on.
  void StartDragOpen(TkxCustomGridDragOpenInfo* AInfo);
  void StopDragOpen();
  TkxCustomGridDragOpenInfo* DragOpenInfo() const { return dragOpenInfo_; }
  TTimer* DragOpenTimer() const { return dragOpenTimer_; }
  // The timer's handler: runs the pending info, then stops.
  void DragOpenTimerHandler(TObject* Sender);

 private:
  TkxCustomGridDragOpenInfo* dragOpenInfo_ = nullptr;
  TTimer* dragOpenTimer_ = nullptr;
};

class TkxGridPainter : public TkxCustomGridHandler {
  KL_CLASS_EXTERN(TkxGridPainter, TkxCustomGridHandler)
 public:
  using TkxCustomGridHandler::TkxCustomGridHandler;
  virtual void DrawDetailsSite() {}
  virtual void DrawBackground();
  virtual void Invalidate(bool AInvalidateDetails);
  virtual void InvalidateRect(const TRect& R);
  virtual void Paint();
};

// The top details site (kxGridDetailsSite.h): the tabs of the root level's children.
class TkxGridTopDetailsSiteViewInfo;

class TkxGridViewInfo : public TkxCustomGridHandler {
  KL_CLASS_EXTERN(TkxGridViewInfo, TkxCustomGridHandler)
 public:
  explicit TkxGridViewInfo(TkxCustomGrid* AControl);
  void AfterConstruction() override;
  ~TkxGridViewInfo() override;
  TkxGridTopDetailsSiteViewInfo* DetailsSiteViewInfo() const { return detailsSite_; }
  virtual void CreateViewInfos();
  virtual void DestroyViewInfos();
  virtual TkxGridTopDetailsSiteViewInfo* CreateDetailsSiteViewInfo();
  virtual void Calculate();
  virtual TkxCustomGridHitTest* GetHitTest(int X, int Y);

 private:
  TkxGridTopDetailsSiteViewInfo* detailsSite_ = nullptr;
};

// ---------------------------------------------------------------------------
// The grid

using TkxGridActiveTabChangedEvent = TEvent<void(TkxCustomGrid* Sender, TkxGridLevel* ALevel)>;
using TkxGridFocusedViewChangedEvent = TEvent<void(
    TkxCustomGrid* Sender, TkxCustomGridView* APrevFocusedView, TkxCustomGridView* AFocusedView)>;
using TkxGridLayoutChangedEvent = TEvent<void(TkxCustomGrid* Sender, TkxCustomGridView* AGridView)>;

class TkxCustomGrid : public TkxControl {
  KL_CLASS_EXTERN(TkxCustomGrid, TkxControl)
 public:
  explicit TkxCustomGrid(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxCustomGrid() override;

  TkxGridController* Controller() const { return controller_; }
  TkxGridPainter* Painter() const { return painter_; }
  TkxGridViewInfo* ViewInfo() const { return viewInfo_; }
  TkxGridLevel* RootLevel() const { return rootLevel_; }
  TkxGridLevel* ActiveLevel() const { return activeLevel_; }
  TkxCustomGridView* FocusedView() const { return focusedView_; }
  TkxNavigatorControlNotifier* NavigatorNotifier() const { return navigatorNotifier_; }

  // The change queue.
  void BeginUpdate() { ++changesLockCount_; }
  void EndUpdate();
  void CancelUpdate();
  bool IsChangesLocked() const { return changesLockCount_ > 0; }
  int ChangesLockCount() const { return changesLockCount_; }
  int QueuedChangeCount() const { return static_cast<int>(changes_.size()); }
  // The grid owns AChange from here on.
  void AddChange(TkxCustomGridChange* AChange);
  void ExecuteChange(TkxCustomGridChange* AChange);
  void CancelViewChanges(TkxCustomGridView* AView);

  // Views.
  void AddView(TkxCustomGridView* AView);
  void RemoveView(TkxCustomGridView* AView);
  int ViewCount() const { return static_cast<int>(views_.size()); }
  TkxCustomGridView* Views(int Index) const { return views_.at(Index); }
  void DestroyViews();

  void SetRootLevel(TkxGridLevel* ALevel);
  TkxCustomGridView* GetActiveView() const;
  void SetActiveLevel(TkxGridLevel* ALevel);
  void SetFocusedView(TkxCustomGridView* AView);
  TkxCustomGridView* FindFocusableView();
  void CheckFocusedView();
  void SetFocused(bool Value);
  bool IsGridFocused() const { return isFocused_; }
  void InvalidateViews(bool ARecalculate);

  void AddNotification(TkxCustomGridNotification* ANotification);
  void RemoveNotification(TkxCustomGridNotification* ANotification);
  void SendNotifications(TkxGridNotificationKind AKind, void* AData);
  void UpdateFocusedNavigator();

  TkxGridLevelOptions* RootLevelOptions() const;
  TkxGridLevelStyles* RootLevelStyles() const;
  // The objects are edited in place: assigning them changes nothing.
  void SetRootLevelOptions(TkxGridLevelOptions*) {}
  void SetRootLevelStyles(TkxGridLevelStyles*) {}
  bool DragOpening() const { return dragOpening_; }
  void SetDragOpening(bool Value) { dragOpening_ = Value; }
  int DragOpeningWaitTime() const { return dragOpeningWaitTime_; }
  void SetDragOpeningWaitTime(int Value) { dragOpeningWaitTime_ = Value < 0 ? 0 : Value; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool Value);

  void SetName(const AnsiString& NewName) override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

  TkxGridActiveTabChangedEvent OnActiveTabChanged;
  TkxGridFocusedViewChangedEvent OnFocusedViewChanged;
  TkxGridLayoutChangedEvent OnLayoutChanged;

  // The table of virtual operations.
  virtual void CreateSubClasses();
  virtual void DestroySubClasses();
  virtual void DoActiveTabChanged(TkxGridLevel* ALevel);
  virtual void DoLayoutChanged(TkxCustomGridView* AGridView);
  virtual void FocusedViewChanged(TkxCustomGridView* APrevView, TkxCustomGridView* AView);
  virtual TkxCustomGridHandlerClass GetControllerClass();
  virtual TComponentClass GetRootLevelClass();
  // The grid painter's class (GetPainterClass is the look-and-feel painter's).
  virtual TkxCustomGridHandlerClass GetGridPainterClass();
  virtual TkxCustomGridHandlerClass GetViewInfoClass();
  virtual void LayoutChanged();
  virtual void SizeChanged();

  bool IsFocusedControl() override;
  // At design time a left press on a tab is the grid's own.
  bool GetDesignHitTest(int X, int Y, TShiftState Shift) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  void DoStartDrag(TDragObject*& ADragObject) override;

 protected:
  void Loaded() override;
  void Paint() override;
  TCursor GetCursorAt(int X, int Y) override;
  void LookAndFeelValuesChanged(TkxLookAndFeel* Sender,
                                TkxLookAndFeelValues AChangedValues) override;
  TkxDragAndDropObjectClass GetDragDropObjectClass() override;
  void BoundsChanged() override;
  void DoCancelMode() override;
  void FocusChanged() override;
  bool AllowFocus() override { return false; }

 private:
  friend class TkxGridLevel;
  void CreateRootLevel();
  // Compacts the queue and runs what is left, in order.
  void ProcessChanges(std::vector<TkxCustomGridChange*>& AList);

  TkxGridController* controller_ = nullptr;
  TkxGridPainter* painter_ = nullptr;
  TkxGridViewInfo* viewInfo_ = nullptr;
  TkxGridLevel* rootLevel_ = nullptr;
  TkxGridLevel* activeLevel_ = nullptr;
  TkxCustomGridView* focusedView_ = nullptr;
  TkxNavigatorControlNotifier* navigatorNotifier_ = nullptr;
  std::vector<TkxCustomGridView*> views_;
  std::vector<TkxCustomGridChange*> changes_;
  std::vector<TkxCustomGridNotification*> notifications_;
  int changesLockCount_ = 0;
  bool dragOpening_ = true;
  int dragOpeningWaitTime_ = 500;
  bool tabStop_ = true;
  bool isFocused_ = false;
};

class TkxGrid : public TkxCustomGrid {
  KL_CLASS_EXTERN(TkxGrid, TkxCustomGrid)
  KL_PUBLISHED()
 public:
  using TkxCustomGrid::TkxCustomGrid;
};

// ---------------------------------------------------------------------------
// View repository

// Holds views that are not attached to a grid.
class TkxGridViewRepository : public TComponent {
  KL_CLASS_EXTERN(TkxGridViewRepository, TComponent)
 public:
  using TComponent::TComponent;
  void BeforeDestruction() override;
  int Count() const { return static_cast<int>(items_.size()); }
  TkxCustomGridView* Items(int Index) const { return items_.at(Index); }
  void AddView(TkxCustomGridView* AView);
  void RemoveView(TkxCustomGridView* AView);
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 private:
  std::vector<TkxCustomGridView*> items_;
};

// Start-up: the cursor settings, the hit-test pool, the view-class registry
// and the level class for streaming. Shut-down undoes them in reverse.
void InitializeGrid();
void FinalizeGrid();
inline constexpr TUnitEntry kxGridUnit{"kxGrid", InitializeGrid, FinalizeGrid};

#include "kxGridDetailsSite.h"
#include "kxGridLevel.h"
