// Numbered operations on whatever view of a grid has the focus: record
// navigation, insert, delete and copy (actions), and the on/off switches of
// view options. Per-view-class helpers, kept in a process-wide registry, do
// the work; TkxGridOperationHelper, bound to a grid, asks the helper of the
// focused view's class.
#pragma once

#include <vector>

#include "kxGrid.h"

class TkxCustomGridView;

// The operation keys: 0 to 6 are actions, 100 to 111 switches.
inline constexpr int gopFirst = 0;
inline constexpr int gopLast = 1;
inline constexpr int gopPrev = 2;
inline constexpr int gopNext = 3;
inline constexpr int gopInsert = 4;
inline constexpr int gopDelete = 5;
inline constexpr int gopCopyToClipboard = 6;
inline constexpr int gopColumnsCustomizing = 100;
inline constexpr int gopGroupByBox = 101;
inline constexpr int gopIndicator = 102;
inline constexpr int gopInvertSelect = 103;
inline constexpr int gopHeader = 104;
inline constexpr int gopFooter = 105;
inline constexpr int gopBandHeaders = 106;
inline constexpr int gopGridLines = 107;
inline constexpr int gopColumnAutoWidth = 108;
inline constexpr int gopPreview = 109;
inline constexpr int gopShowEditButtons = 110;
inline constexpr int gopCardLayoutVertical = 111;

// ---------------------------------------------------------------------------
// Parameters

class TkxCustomGridOperationHelperParameters;

class TkxGridOperationHelperParametersMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridOperationHelperParameters* Create(TkxCustomGridView* AView,
                                                         bool AApply) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridOperationHelperParameters* Create(TkxCustomGridView* AView,
                                                   bool AApply) const override {
      return ::Create<C>(AView, AApply);
    }
  };
};

// What an operation acts on, and for switches whether it sets (Apply) or
// reads the switch.
class TkxCustomGridOperationHelperParameters : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridOperationHelperParameters, TObject,
                TkxGridOperationHelperParametersMeta)
 public:
  TkxCustomGridOperationHelperParameters(TkxCustomGridView* AView, bool AApply)
      : TargetView(AView), Apply(AApply) {}
  TkxCustomGridView* TargetView;
  bool Apply;
};

// A switch's wanted state (Apply) or the state read.
class TkxShowingGridOperationHelperParameters : public TkxCustomGridOperationHelperParameters {
  KL_CLASS_EXTERN(TkxShowingGridOperationHelperParameters, TkxCustomGridOperationHelperParameters)
 public:
  using TkxCustomGridOperationHelperParameters::TkxCustomGridOperationHelperParameters;
  bool Shown = false;
};

// ---------------------------------------------------------------------------
// View helpers

class TkxCustomGridViewOperationHelper;

// Class references of view helpers: the view class each one serves.
class TkxGridViewOperationHelperMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TClass GetViewClass() const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TClass GetViewClass() const override { return C::ViewClass(); }
  };
};
using TkxCustomGridViewOperationHelperClass = const TkxGridViewOperationHelperMeta*;

using TkxGridOperationProc = TEvent<void(TkxCustomGridOperationHelperParameters* AParameters)>;

// The operations of one view class, by key. A key registered twice runs its
// first entry.
class TkxCustomGridViewOperationHelper : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridViewOperationHelper, TObject, TkxGridViewOperationHelperMeta)
 public:
  static TClass ViewClass();
  // The operations are registered once the class is final.
  void AfterConstruction() override;

  // The virtual operations, in their table's order.
  virtual void RegisterOperations();
  virtual bool IsOperationSupported(int AKey);
  virtual bool IsOperationEnabled(TkxCustomGridView* AView, int AKey);
  virtual void PerformOperation(int AKey, TkxCustomGridOperationHelperParameters* AParameters);

  TClass GetViewClass() const {
    return static_cast<TkxCustomGridViewOperationHelperClass>(ClassType())->GetViewClass();
  }
  void RegisterOperation(int AKey, TkxGridOperationProc AHandler);
  int OperationCount() const { return static_cast<int>(entries_.size()); }
  int OperationKey(int AIndex) const { return entries_.at(AIndex).Key; }

 protected:
  // The view's switch as the parameters carry it; False for parameters that
  // carry none.
  static bool ShownOf(TkxCustomGridOperationHelperParameters* AParameters);
  // Writes or reads a switch through the parameters.
  static void Switch(TkxCustomGridOperationHelperParameters* AParameters, bool ACurrent,
                     void (*ASet)(TkxCustomGridView*, bool));

 private:
  struct TEntry {
    int Key;
    TkxGridOperationProc Handler;
  };
  const TEntry* Find(int AKey) const;
  void DoFirst(TkxCustomGridOperationHelperParameters* AParameters);
  void DoLast(TkxCustomGridOperationHelperParameters* AParameters);
  void DoPrev(TkxCustomGridOperationHelperParameters* AParameters);
  void DoNext(TkxCustomGridOperationHelperParameters* AParameters);
  void DoInsert(TkxCustomGridOperationHelperParameters* AParameters);
  void DoDelete(TkxCustomGridOperationHelperParameters* AParameters);
  std::vector<TEntry> entries_;
};

class TkxGridCustomTableViewOperationHelper : public TkxCustomGridViewOperationHelper {
  KL_CLASS_EXTERN(TkxGridCustomTableViewOperationHelper, TkxCustomGridViewOperationHelper)
 public:
  static TClass ViewClass();
  void RegisterOperations() override;

 private:
  void DoShowEditButtons(TkxCustomGridOperationHelperParameters* AParameters);
  void DoCopyToClipboard(TkxCustomGridOperationHelperParameters* AParameters);
};

class TkxGridTableViewOperationHelper : public TkxGridCustomTableViewOperationHelper {
  KL_CLASS_EXTERN(TkxGridTableViewOperationHelper, TkxGridCustomTableViewOperationHelper)
 public:
  static TClass ViewClass();
  void RegisterOperations() override;
  // The preview switch works only while the view has a preview column.
  bool IsOperationEnabled(TkxCustomGridView* AView, int AKey) override;

 private:
  void DoColumnsCustomizing(TkxCustomGridOperationHelperParameters* AParameters);
  void DoGroupByBox(TkxCustomGridOperationHelperParameters* AParameters);
  void DoFooter(TkxCustomGridOperationHelperParameters* AParameters);
  void DoGridLines(TkxCustomGridOperationHelperParameters* AParameters);
  void DoColumnAutoWidth(TkxCustomGridOperationHelperParameters* AParameters);
  void DoPreview(TkxCustomGridOperationHelperParameters* AParameters);
  void DoHeader(TkxCustomGridOperationHelperParameters* AParameters);
  void DoInvertSelect(TkxCustomGridOperationHelperParameters* AParameters);
  void DoIndicator(TkxCustomGridOperationHelperParameters* AParameters);
};

class TkxGridBandedTableViewOperationHelper : public TkxGridTableViewOperationHelper {
  KL_CLASS_EXTERN(TkxGridBandedTableViewOperationHelper, TkxGridTableViewOperationHelper)
 public:
  static TClass ViewClass();
  void RegisterOperations() override;

 private:
  void DoBandHeaders(TkxCustomGridOperationHelperParameters* AParameters);
};

class TkxGridCardViewOperationHelper : public TkxGridCustomTableViewOperationHelper {
  KL_CLASS_EXTERN(TkxGridCardViewOperationHelper, TkxGridCustomTableViewOperationHelper)
 public:
  static TClass ViewClass();
  void RegisterOperations() override;

 private:
  void DoCardLayoutVertical(TkxCustomGridOperationHelperParameters* AParameters);
};

// The registry of view helpers: one instance per class, appended in order.
// Outside the grid popup menu unit's start-up it is absent and finds nothing.
void RegisterViewOperationHelper(TkxCustomGridViewOperationHelperClass AHelperClass);
// The helper of exactly that view class, else the one of the nearest
// ancestor class among the registered ones; nil when none serves it.
TkxCustomGridViewOperationHelper* FindViewOperationHelper(TClass AViewClass);
int ViewOperationHelperCount();
// Start-up and shut-down of the registry (the popup menu unit's entry).
void CreateViewOperationHelpers();
void DestroyViewOperationHelpers();

// ---------------------------------------------------------------------------
// The component

class TkxCustomGridOperationHelper;

// What the helper hears from its grid.
class TkxGridNotifications : public TkxCustomGridNotification {
  KL_CLASS_EXTERN(TkxGridNotifications, TkxCustomGridNotification)
 public:
  explicit TkxGridNotifications(TkxCustomGridOperationHelper* AOwner) : owner_(AOwner) {}
  TkxGridNotificationKinds GetNotificationKinds() override;
  void Notify(TkxGridNotificationKind AKind, void* AData) override;

 private:
  TkxCustomGridOperationHelper* owner_;
};

class TkxCustomGridOperationHelper : public TComponent {
  KL_CLASS_EXTERN(TkxCustomGridOperationHelper, TComponent)
 public:
  explicit TkxCustomGridOperationHelper(TComponent* AOwner);
  void BeforeDestruction() override;
  ~TkxCustomGridOperationHelper() override;

  TkxCustomGrid* Grid() const { return grid_; }
  void SetGrid(TkxCustomGrid* Value);
  TkxCustomGridView* FocusedView() const;
  TClass FocusedViewClass() const;

  bool IsOperationSupported(int AKey);
  bool IsOperationEnabled(int AKey);
  // Runs the operation with AParameters when it is enabled now.
  void DoShowingOperation(int AKey, TkxCustomGridOperationHelperParameters* AParameters);
  // An action (or a switch with parameters that carry no state).
  void PerformOperation(int AKey);
  bool GetShowing(int AKey);
  void SetShowing(int AKey, bool AValue);

  bool ColumnsCustomizing() { return GetShowing(gopColumnsCustomizing); }
  void SetColumnsCustomizing(bool Value) { SetShowing(gopColumnsCustomizing, Value); }
  bool GroupByBoxVisible() { return GetShowing(gopGroupByBox); }
  void SetGroupByBoxVisible(bool Value) { SetShowing(gopGroupByBox, Value); }
  bool FooterVisible() { return GetShowing(gopFooter); }
  void SetFooterVisible(bool Value) { SetShowing(gopFooter, Value); }

  // The focused view changed (unless the helper or the grid is going).
  void UpdateOperations();
  virtual void DoUpdateOperations();
  virtual void DoFocusedRecordChanged();
  virtual void DoCustomizationChanged();

  TNotifyEvent OnUpdateOperations;
  TNotifyEvent OnFocusedRecordChanged;
  TNotifyEvent OnCustomizationChanged;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TkxCustomGridViewOperationHelper* ViewHelper() const;
  TkxGridNotifications* notifications_ = nullptr;
  TkxCustomGrid* grid_ = nullptr;
};

class TkxGridOperationHelper : public TkxCustomGridOperationHelper {
  KL_CLASS_META_EXTERN(TkxGridOperationHelper, TkxCustomGridOperationHelper,
                TPublishedMeta<TkxCustomGridOperationHelper::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridOperationHelper::TkxCustomGridOperationHelper;
  TkxGrid* GetGrid() const;
  void SetGridPublished(TkxGrid* Value) { SetGrid(Value); }
};
