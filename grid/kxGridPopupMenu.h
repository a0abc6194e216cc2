// The grid popup menu component: placed beside a grid, it decides which menu
// a right click (or the menu key) on a view shows, by the view and by the
// part of it that was hit. Its own registrations (the published PopupMenus)
// are tried first, then the built-in menus registered per view class.
#pragma once

#include <cstdint>

#include "Menus.h"
#include "kxGrid.h"
#include "kxGridOperationHelper.h"
#include "kxGridViewGuard.h"

class TkxCustomGridPopupMenu;
class TkxGridDefaultPopupMenu;
class TkxGridPopupMenu;
class TkxGridContextPopupNotification;

KL_EXCEPTION(EkxGridPopupMenu, Exception)

// "This PopupMenuInfo is already registered. Index: %d"
inline constexpr TResStringRec SkxGridPopupMenuInfoAlreadyRegistered{nullptr, 64256};

// ---------------------------------------------------------------------------
// Hit types

// The parts of a view a menu can be registered for, in the order of their
// hit-test codes' table.
enum TkxGridViewHitType {
  gvhtGridNone,
  gvhtGridTab,
  gvhtNone,
  gvhtTab,
  gvhtCell,
  gvhtExpandButton,
  gvhtRecord,
  gvhtNavigator,
  gvhtPreview,
  gvhtColumnHeader,
  gvhtColumnHeaderFilterButton,
  gvhtFilter,
  gvhtFooter,
  gvhtFooterCell,
  gvhtGroupFooter,
  gvhtGroupFooterCell,
  gvhtGroupByBox,
  gvhtIndicator,
  gvhtRowIndicator,
  gvhtRowLevelIndent,
  gvhtBand,
  gvhtBandHeader,
  gvhtRowCaption,
  gvhtSeparator
};
KL_ENUM_INFO(TkxGridViewHitType, "gvhtGridNone", "gvhtGridTab", "gvhtNone", "gvhtTab", "gvhtCell",
             "gvhtExpandButton", "gvhtRecord", "gvhtNavigator", "gvhtPreview", "gvhtColumnHeader",
             "gvhtColumnHeaderFilterButton", "gvhtFilter", "gvhtFooter", "gvhtFooterCell",
             "gvhtGroupFooter", "gvhtGroupFooterCell", "gvhtGroupByBox", "gvhtIndicator",
             "gvhtRowIndicator", "gvhtRowLevelIndent", "gvhtBand", "gvhtBandHeader",
             "gvhtRowCaption", "gvhtSeparator")
using TkxGridViewHitTypes = TSet<TkxGridViewHitType, 32>;

// What HitTestCodeToHitType answers for a code outside the table; no set
// holds it, so such hits show no menu.
inline constexpr uint8_t kxNoGridViewHitType = 255;
// The hit type of a hit-test code (1000 and 1050: outside the focused view's
// site), or kxNoGridViewHitType.
uint8_t HitTestCodeToHitType(int ACode);

// ---------------------------------------------------------------------------
// Procedure types

// Shows a menu for a hit at the screen point (X, Y).
using TkxGridOnPopupProc =
    TEvent<void(TComponent* ASenderMenu, TkxCustomGridHitTest* AHitTest, int X, int Y)>;
// The component's OnPopup: AllowPopup False shows nothing.
using TkxGridBeforePopupProc = TEvent<void(TComponent* ASenderMenu, TkxCustomGridHitTest* AHitTest,
                                           int X, int Y, bool& AllowPopup)>;
// A built-in menu's item was clicked: AHandler is its own action, AParams a
// list that action may fill; AHandled True skips the action.
using TkxGridPopupMenuItemClickProc =
    TEvent<void(TObject* ASender, TkxCustomGridHitTest* AHitTest, TNotifyEvent& AHandler,
                TList* AParams, bool& AHandled)>;

// A menu component that shows itself through a procedure of its own.
struct IkxGridPopupProcProvider : IInterface {
  KL_INTERFACE_ID(IkxGridPopupProcProvider, "{41999EDE-B9D9-4808-9D01-61B09DF700FA}")
  virtual void GetPopupProc(TkxGridOnPopupProc& AProc) = 0;

 protected:
  ~IkxGridPopupProcProvider() = default;
};

// ---------------------------------------------------------------------------
// Registrations

// One registration: a menu for some hit types of a view (own registrations)
// or of a view class (built-in ones).
class TkxPopupMenuInfo : public TCollectionItem {
  KL_CLASS_META_EXTERN(TkxPopupMenuInfo, TCollectionItem, TPublishedMeta<TCollectionItem::MetaClass>)
  KL_PUBLISHED()
 public:
  using TCollectionItem::TCollectionItem;
  void Assign(TPersistent* Source) override;

  // The virtual operations after those of the collection item.
  virtual void LockValidation() { ++validationLock_; }
  virtual void UnlockValidation() { --validationLock_; }
  // Raises EkxGridPopupMenu when another registration holds the same menu
  // for the same view (or view class), unless the owner is loading.
  virtual void CheckRegistration(TComponent* APopupMenu, TkxCustomGridView* AGridView,
                                 TClass AViewClass);

  // A TPopupMenu or a component offering IkxGridPopupProcProvider.
  TComponent* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TComponent* Value);
  TkxGridViewHitTypes HitTypes() const { return hitTypes_; }
  void SetHitTypes(TkxGridViewHitTypes Value) { hitTypes_ = Value; }
  TkxCustomGridView* GridView() const { return gridView_; }
  void SetGridView(TkxCustomGridView* Value);
  TClass ViewClass() const { return viewClass_; }
  void SetViewClass(TClass Value);
  bool ValidationLocked() const { return validationLock_ > 0; }
  int GetIndex() const { return Index(); }
  void SetIndexPublished(int Value) { SetIndex(Value); }
  // The component whose registration this is, or nil.
  TkxCustomGridPopupMenu* PopupMenuOwner() const;

  // Replaces the plain showing of the menu when assigned.
  TkxGridOnPopupProc OnPopup;

 private:
  // The reference of an inherited form's component in the form being updated.
  TComponent* TranslateComponent(TComponent* AComponent);
  // Another registration of the collection refers to AComponent.
  bool OtherRefersTo(TComponent* AComponent) const;
  void StopWatching(TComponent* AComponent);
  void Watch(TComponent* AComponent);
  TComponent* popupMenu_ = nullptr;
  TkxGridViewHitTypes hitTypes_;
  int validationLock_ = 0;
  TkxCustomGridView* gridView_ = nullptr;
  TClass viewClass_ = nullptr;
};

class TkxPopupMenuInfos : public TCollection {
  KL_CLASS_EXTERN(TkxPopupMenuInfos, TCollection)
 public:
  explicit TkxPopupMenuInfos(TkxCustomGridPopupMenu* AOwner);
  TPersistent* GetOwner() override;
  TkxCustomGridPopupMenu* PopupMenuOwner() const { return owner_; }
  TkxPopupMenuInfo* Items(int AIndex) const {
    return static_cast<TkxPopupMenuInfo*>(TCollection::Items(AIndex));
  }

 private:
  TkxCustomGridPopupMenu* owner_;
};

// ---------------------------------------------------------------------------
// The components

class TkxCustomGridPopupMenu : public TComponent {
  KL_CLASS_EXTERN(TkxCustomGridPopupMenu, TComponent)
 public:
  explicit TkxCustomGridPopupMenu(TComponent* AOwner);
  ~TkxCustomGridPopupMenu() override;

  // The virtual operations after those of the component.
  virtual TkxPopupMenuInfo* FindPopupMenuInfo(TComponent* APopupMenu, TkxCustomGridView* AView,
                                              bool ASearchBuiltIn);
  // Offers the key to the registered TPopupMenus; Result gets bit 0 when one
  // took it as a shortcut.
  virtual bool IsShortCut(TWMKey& Message);

  TkxPopupMenuInfos* PopupMenuInfos() const { return popupMenuInfos_; }
  int GetPopupMenuInfoCount() const { return popupMenuInfos_->Count(); }
  TkxPopupMenuInfo* GetPopupMenuInfo(int AIndex) const { return popupMenuInfos_->Items(AIndex); }
  // Appends a registration, its values set with validation locked.
  TkxPopupMenuInfo* AddPopupMenuInfo(TComponent* APopupMenu, TkxGridViewHitTypes AHitTypes,
                                     TkxCustomGridView* AView, TClass AViewClass,
                                     TkxGridOnPopupProc AOnPopup);
  // Clears the view of the registrations of AView (of every one for nil).
  void ClearGridView(TkxCustomGridView* AView);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TkxPopupMenuInfos* popupMenuInfos_;
};

// The built-in registrations of one TkxGridPopupMenu, by view class.
class TkxGridDefaultPopupMenu : public TkxCustomGridPopupMenu {
  KL_CLASS_EXTERN(TkxGridDefaultPopupMenu, TkxCustomGridPopupMenu)
 public:
  using TkxCustomGridPopupMenu::TkxCustomGridPopupMenu;
  TkxPopupMenuInfo* FindPopupMenuInfo(TComponent* APopupMenu, TkxCustomGridView* AView,
                                      bool AInherited) override;
  virtual void RegisterPopupMenu(TComponent* APopupMenu, TkxGridViewHitTypes AHitTypes,
                                 TClass AViewClass, TkxGridOnPopupProc AOnPopup);
  virtual void UnregisterPopupMenu(TComponent* APopupMenu, TClass AViewClass,
                                   TkxGridViewHitTypes AHitTypes);
  // The registration of APopupMenu for exactly AViewClass, else (AInherited)
  // the one for the nearest ancestor class of it.
  TkxPopupMenuInfo* FindPopupMenuInfoByClass(TComponent* APopupMenu, TClass AViewClass,
                                             bool AInherited);
};

// Hears the grid's context popups and keys.
class TkxGridContextPopupNotification : public TkxCustomGridNotification {
  KL_CLASS_EXTERN(TkxGridContextPopupNotification, TkxCustomGridNotification)
 public:
  explicit TkxGridContextPopupNotification(TkxGridPopupMenu* AOwner) : owner_(AOwner) {}
  TkxGridNotificationKinds GetNotificationKinds() override;
  void Notify(TkxGridNotificationKind AKind, void* AData) override;

 private:
  TkxGridPopupMenu* owner_;
};

class TkxGridPopupMenu : public TkxCustomGridPopupMenu {
  KL_CLASS_META_EXTERN(TkxGridPopupMenu, TkxCustomGridPopupMenu,
                TPublishedMeta<TkxCustomGridPopupMenu::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxGridPopupMenu(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxGridPopupMenu() override;

  TkxPopupMenuInfo* FindPopupMenuInfo(TComponent* APopupMenu, TkxCustomGridView* AView,
                                      bool ASearchBuiltIn) override;
  bool IsShortCut(TWMKey& Message) override;

  // The virtual operations, in their table's order.
  virtual bool DoOnPopup(TComponent* APopupMenu, TkxCustomGridHitTest* AHitTest, int X, int Y);
  virtual bool HandleContextPopup(bool AFromKeyboard);
  virtual void RegisterPopupMenu(TComponent* APopupMenu, TkxGridViewHitTypes AHitTypes,
                                 TkxCustomGridView* AView, TkxGridOnPopupProc AOnPopup = nullptr);
  virtual void RegisterPopupMenuForViewClass(TComponent* APopupMenu, TkxGridViewHitTypes AHitTypes,
                                             TClass AViewClass,
                                             TkxGridOnPopupProc AOnPopup = nullptr);
  virtual void UnregisterPopupMenu(TComponent* APopupMenu, TkxCustomGridView* AView,
                                   TkxGridViewHitTypes AHitTypes);
  virtual void UnregisterPopupMenuForViewClass(TComponent* APopupMenu, TClass AViewClass,
                                               TkxGridViewHitTypes AHitTypes);

  TkxGrid* Grid() const { return grid_; }
  void SetGrid(TkxGrid* Value);
  TkxPopupMenuInfos* PopupMenus() const { return PopupMenuInfos(); }
  // Replaces the own registrations by those of Value, merging as it goes.
  void SetPopupMenus(TkxPopupMenuInfos* Value);
  bool UseBuiltInPopupMenus() const { return useBuiltInPopupMenus_; }
  void SetUseBuiltInPopupMenus(bool Value);
  bool AlwaysFireOnPopup() const { return alwaysFireOnPopup_; }
  void SetAlwaysFireOnPopup(bool Value) { alwaysFireOnPopup_ = Value; }

  TkxGridDefaultPopupMenu* BuiltInPopupMenus() const { return builtInPopupMenus_; }
  TkxGridOperationHelper* OperationHelper() const { return operationHelper_; }
  // What the last context popup hit.
  TkxCustomGridView* HitGridView() const { return hitGridView_; }
  const TPoint& HitPoint() const { return hitPoint_; }
  TkxCustomGridHitTest* HitTest() const { return hitTest_; }
  uint8_t HitType() const { return hitType_; }
  // The menu of the first built-in registration whose menu is of exactly
  // AMenuClass, or nil.
  TComponent* FindBuiltInPopupMenu(TClass AMenuClass);

  TkxGridPopupMenuItemClickProc OnMenuItemClick;
  TkxGridBeforePopupProc OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void CreateBuiltInPopupMenus();
  void DestroyBuiltInPopupMenus();
  bool PopupUserMenu(int X, int Y);
  bool PopupBuiltInMenu(int X, int Y);
  bool ShowRegisteredMenu(TkxPopupMenuInfo* AInfo, int X, int Y);
  bool IsGridLevelHit() const;
  // The hit of a keyboard popup on a record view: the point (site
  // coordinates) and the hit test; False for other views.
  bool KeyboardHit(TPoint& APoint, TkxCustomGridHitTest*& AHitTest);

  TkxGrid* grid_ = nullptr;
  bool alwaysFireOnPopup_ = false;
  bool useBuiltInPopupMenus_ = true;
  TkxGridDefaultPopupMenu* builtInPopupMenus_ = nullptr;
  TkxGridOperationHelper* operationHelper_ = nullptr;
  TkxCustomGridView* hitGridView_ = nullptr;
  TPoint hitPoint_;
  TkxCustomGridHitTest* hitTest_ = nullptr;
  uint8_t hitType_ = kxNoGridViewHitType;
  TkxGridContextPopupNotification* notification_ = nullptr;
};

// Watches a grid popup menu across a handler: the menu, its grid and the view
// its last popup hit. A handler may free any of them; whoever called it then
// stops, for the hit it works on went with them.
class TkxGridPopupMenuGuard {
 public:
  explicit TkxGridPopupMenuGuard(TkxGridPopupMenu* AMenu)
      : menu_(AMenu),
        grid_(AMenu ? AMenu->Grid() : nullptr),
        hadGrid_(AMenu && AMenu->Grid()),
        view_(AMenu ? AMenu->HitGridView() : nullptr),
        hadView_(AMenu && AMenu->HitGridView()) {}
  bool Alive() const { return menu_ && (!hadGrid_ || grid_) && (!hadView_ || view_.ViewAlive()); }

 private:
  TLiveToken menu_;
  TLiveToken grid_;
  bool hadGrid_;
  TkxGridViewGuard view_;
  bool hadView_;
};

// ---------------------------------------------------------------------------
// The built-in menu classes

// Adds a menu class to the classes every TkxGridPopupMenu creates one menu
// of (while it uses its built-in menus), for AHitTypes of AViewClass views.
// Its instances offer IkxGridPopupProcProvider.
void RegisterGridPopupMenuClass(TComponentClass AMenuClass, TkxGridViewHitTypes AHitTypes,
                                TClass AViewClass);
int GridPopupMenuClassCount();

// Start-up: the registry of view operation helpers (filled with the helpers
// of the grid's view classes) and the registry of built-in menu classes.
// Shut-down frees both.
void InitializeGridPopupMenu();
void FinalizeGridPopupMenu();
inline constexpr TUnitEntry kxGridPopupMenuUnit{"kxGridPopupMenu", InitializeGridPopupMenu,
                                                FinalizeGridPopupMenu};
