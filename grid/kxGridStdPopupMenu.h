// The grid's ready-made popup menus for table views: the column-header menu
// (sorting, grouping, group-by box, footers, removing and choosing columns,
// alignment, best fit) and the footer menu (the summary kind of a footer or
// group-footer cell). Each item is driven by an operation object that works
// out the item's caption, check mark, enabled and visible state whenever the
// menu opens, and acts when the item is clicked. Operation classes register
// themselves, with a glyph, in a process-wide registry; a menu class takes
// every operation meant for it, in registration order.
#pragma once

#include <vector>

#include "Menus.h"
#include "kxDataSummary.h"
#include "kxGridPopupMenu.h"
#include "kxGridTableView.h"

class TkxGridPopupMenuOperation;
class TStdGridPopupMenu;

// Caption texts of the menu items.
inline constexpr TResStringRec SkxGridSortColumnAsc{nullptr, 64288};
inline constexpr TResStringRec SkxGridSortColumnDesc{nullptr, 64289};
inline constexpr TResStringRec SkxGridClearSorting{nullptr, 64290};
inline constexpr TResStringRec SkxGridGroupByThisField{nullptr, 64291};
inline constexpr TResStringRec SkxGridRemoveThisGroupItem{nullptr, 64292};
inline constexpr TResStringRec SkxGridGroupByBox{nullptr, 64293};
inline constexpr TResStringRec SkxGridFooter{nullptr, 64294};
inline constexpr TResStringRec SkxGridGroupFooters{nullptr, 64295};
inline constexpr TResStringRec SkxGridRemoveColumn{nullptr, 64296};
inline constexpr TResStringRec SkxGridFieldChooser{nullptr, 64297};
inline constexpr TResStringRec SkxGridAlignmentSubMenu{nullptr, 64298};
inline constexpr TResStringRec SkxGridAlignLeft{nullptr, 64299};
inline constexpr TResStringRec SkxGridAlignRight{nullptr, 64300};
inline constexpr TResStringRec SkxGridAlignCenter{nullptr, 64301};
inline constexpr TResStringRec SkxGridBestFit{nullptr, 64302};
inline constexpr TResStringRec SkxGridBestFitAllColumns{nullptr, 64303};
inline constexpr TResStringRec SkxGridSumMenuItem{nullptr, 64304};
inline constexpr TResStringRec SkxGridMinMenuItem{nullptr, 64305};
inline constexpr TResStringRec SkxGridMaxMenuItem{nullptr, 64306};
inline constexpr TResStringRec SkxGridCountMenuItem{nullptr, 64307};
inline constexpr TResStringRec SkxGridAvgMenuItem{nullptr, 64308};
inline constexpr TResStringRec SkxGridNoneMenuItem{nullptr, 64309};

// ---------------------------------------------------------------------------
// Operations

// Class references of operations: the virtual constructor takes the menu
// item, and two class-level questions place the item.
class TkxGridPopupMenuOperationMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridPopupMenuOperation* Create(TMenuItem* AMenuItem) const;
  // The menu class the operation belongs to (the menu's class or an ancestor).
  virtual TClass GetParentMenuClass() const;
  // The operation class of the item the operation's item goes under; nil:
  // the menu's top level.
  virtual const TkxGridPopupMenuOperationMeta* GetSubMenuOperationClass() const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridPopupMenuOperation* Create(TMenuItem* AMenuItem) const override {
      return ::Create<C>(AMenuItem);
    }
    TClass GetParentMenuClass() const override { return C::ParentMenuClass(); }
    const TkxGridPopupMenuOperationMeta* GetSubMenuOperationClass() const override {
      return C::SubMenuOperationClass();
    }
  };
};
using TkxGridPopupMenuOperationClass = const TkxGridPopupMenuOperationMeta*;

// A forced state of an item: computed by the operation, or forced on or off.
inline constexpr uint8_t kxOperationStateComputed = 0;
inline constexpr uint8_t kxOperationStateTrue = 1;
inline constexpr uint8_t kxOperationStateFalse = 2;

class TkxGridPopupMenuOperation : public TObject {
  KL_CLASS_META_EXTERN(TkxGridPopupMenuOperation, TObject, TkxGridPopupMenuOperationMeta)
 public:
  explicit TkxGridPopupMenuOperation(TMenuItem* AMenuItem);

  // The virtual operations, in their table's order.
  virtual void GetCaption(AnsiString& S);
  virtual bool CalcDown() { return false; }
  virtual bool GetDown() { return StateOr(DownState, &TkxGridPopupMenuOperation::CalcDown); }
  virtual bool CalcEnabled() { return true; }
  virtual bool GetEnabled() {
    return StateOr(EnabledState, &TkxGridPopupMenuOperation::CalcEnabled);
  }
  virtual bool CalcVisible() { return true; }
  virtual bool GetVisible() {
    return StateOr(VisibleState, &TkxGridPopupMenuOperation::CalcVisible);
  }
  static TClass ParentMenuClass() { return &TComponent::StaticClass(); }
  static TkxGridPopupMenuOperationClass SubMenuOperationClass() { return nullptr; }

  // Stores what the constructor of a descendant decides.
  void Initialize(TMenuItem* AMenuItem, bool ABeginGroup, bool AIsSubMenu, TNotifyEvent AHandler);
  // The component the item belongs to, its operation helper and the view
  // its last popup was for.
  TkxGridPopupMenu* GetGridPopupMenu() const;
  TkxGridOperationHelper* GetOperationHelper() const;
  TkxCustomGridView* GetGridView() const;
  // The click handler the item gets: OnMenuItemClick of the component may
  // replace the action.
  void MenuItemClick(TObject* Sender);
  bool IsSubMenu() const { return isSubMenu_; }

  bool BeginGroup = false;
  uint8_t DownState = kxOperationStateComputed;
  uint8_t EnabledState = kxOperationStateComputed;
  TNotifyEvent Handler;
  TMenuItem* MenuItem = nullptr;
  // Alive only during a click: what the action reports (the changed summary
  // item of the footer items).
  TList* Params = nullptr;
  const TResStringRec* CaptionString;
  int Kind = 0;
  uint8_t VisibleState = kxOperationStateComputed;

 private:
  bool StateOr(uint8_t AState, bool (TkxGridPopupMenuOperation::*ACalc)()) {
    return AState == kxOperationStateComputed ? (this->*ACalc)() : AState == kxOperationStateTrue;
  }
  bool isSubMenu_ = false;
};

class TkxGridTablePopupMenuOperation : public TkxGridPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridTablePopupMenuOperation, TkxGridPopupMenuOperation)
 public:
  using TkxGridPopupMenuOperation::TkxGridPopupMenuOperation;
  // The column of the popup's hit test when it hit a column, else nil.
  TkxGridColumn* GetHitColumn() const;
  // The view as a table view, or nil.
  TkxGridTableView* GetTableView() const;
};

// ---------------------------------------------------------------------------
// Menus

// The base of the built-in menus: its items are the registered operations of
// its class, their states computed each time it opens.
class TStdGridPopupMenu : public TPopupMenu, public IkxGridPopupProcProvider {
  KL_CLASS_EXTERN(TStdGridPopupMenu, TPopupMenu)
  KL_INTERFACES(TPopupMenu, IkxGridPopupProcProvider)
 public:
  explicit TStdGridPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}
  // The items are made once the menu is whole, so that its class is known.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The virtual operations after those of the popup menu.
  virtual void CreateMenuItems();
  virtual void PopupProc(TComponent* ASenderMenu, TkxCustomGridHitTest* AHitTest, int X, int Y);
  void GetPopupProc(TkxGridOnPopupProc& AProc) override;

  // Works out the caption, check mark, enabled and visible state of every
  // operation item below AParent (the menu does it each time it opens).
  // False, and stopped there, once a handler this reaches freed the view the
  // menu is about, its grid or the grid's popup menu.
  bool UpdateMenuItems(TMenuItem* AParent);
  // Shows nothing once working out the states ended the view or the menu.
  void Popup(int X, int Y) override;
  // The operation of an item, or nil (separators, foreign items).
  static TkxGridPopupMenuOperation* OperationOf(TMenuItem* AItem) {
    return reinterpret_cast<TkxGridPopupMenuOperation*>(AItem->Tag());
  }

 private:
  TMenuItem* FindSubMenu(TMenuItem* AParent, TkxGridPopupMenuOperationClass AClass);
  void FreeOperations(TMenuItem* AParent);
  // Operations whose sub-menu item is missing: made, never shown.
  std::vector<TkxGridPopupMenuOperation*> unplaced_;
};

class TkxGridStdHeaderMenu : public TStdGridPopupMenu {
  KL_CLASS_EXTERN(TkxGridStdHeaderMenu, TStdGridPopupMenu)
 public:
  using TStdGridPopupMenu::TStdGridPopupMenu;
};

class TkxGridStdFooterMenu : public TStdGridPopupMenu {
  KL_CLASS_EXTERN(TkxGridStdFooterMenu, TStdGridPopupMenu)
 public:
  using TStdGridPopupMenu::TStdGridPopupMenu;
};

// ---------------------------------------------------------------------------
// Header operations

class TkxGridHeaderPopupMenuOperation : public TkxGridTablePopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridHeaderPopupMenuOperation, TkxGridTablePopupMenuOperation)
 public:
  using TkxGridTablePopupMenuOperation::TkxGridTablePopupMenuOperation;
  static TClass ParentMenuClass() { return &TkxGridStdHeaderMenu::StaticClass(); }
};

class TkxGridSortingMenuOperation : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridSortingMenuOperation, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridSortingMenuOperation(TMenuItem* AMenuItem);
  virtual void Execute(TObject* Sender) { (void)Sender; }

 protected:
  // A sorted column of the view is not grouped.
  bool HasUngroupedSorting() const;
};

class TkxGridSortColumn : public TkxGridSortingMenuOperation {
  KL_CLASS_EXTERN(TkxGridSortColumn, TkxGridSortingMenuOperation)
 public:
  using TkxGridSortingMenuOperation::TkxGridSortingMenuOperation;
  bool CalcDown() override;
  bool CalcEnabled() override;
  void Execute(TObject* Sender) override;
};

class TkxGridSortColumnAsc : public TkxGridSortColumn {
  KL_CLASS_EXTERN(TkxGridSortColumnAsc, TkxGridSortColumn)
 public:
  explicit TkxGridSortColumnAsc(TMenuItem* AMenuItem);
};

class TkxGridSortColumnDesc : public TkxGridSortColumn {
  KL_CLASS_EXTERN(TkxGridSortColumnDesc, TkxGridSortColumn)
 public:
  explicit TkxGridSortColumnDesc(TMenuItem* AMenuItem);
};

class TkxGridClearSorting : public TkxGridSortingMenuOperation {
  KL_CLASS_EXTERN(TkxGridClearSorting, TkxGridSortingMenuOperation)
 public:
  explicit TkxGridClearSorting(TMenuItem* AMenuItem);
  bool CalcEnabled() override;
  void Execute(TObject* Sender) override;
};

class TkxGridGroupByThisField : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridGroupByThisField, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridGroupByThisField(TMenuItem* AMenuItem);
  void GetCaption(AnsiString& S) override;
  bool CalcEnabled() override;
  void Execute(TObject* Sender);
};

class TkxGridGroupByBox : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridGroupByBox, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridGroupByBox(TMenuItem* AMenuItem);
  bool CalcDown() override;
  bool CalcVisible() override;
  void Execute(TObject* Sender);
};

class TkxGridShowFooter : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridShowFooter, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridShowFooter(TMenuItem* AMenuItem);
  bool CalcDown() override;
  void Execute(TObject* Sender);
};

// Group footers are three-valued: shown means anything but gfInvisible, and
// the toggle goes between gfInvisible and gfVisibleWhenExpanded.
class TkxGridShowGroupFooter : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridShowGroupFooter, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridShowGroupFooter(TMenuItem* AMenuItem);
  bool CalcDown() override;
  void Execute(TObject* Sender);
};

class TkxGridRemoveColumn : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridRemoveColumn, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridRemoveColumn(TMenuItem* AMenuItem);
  bool CalcEnabled() override;
  void Execute(TObject* Sender);
};

class TkxGridFieldChooser : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridFieldChooser, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridFieldChooser(TMenuItem* AMenuItem);
  bool CalcDown() override;
  void Execute(TObject* Sender);
};

// The Alignment item: a sub-menu without an action of its own.
class TkxGridAlignmentSubMenu : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridAlignmentSubMenu, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridAlignmentSubMenu(TMenuItem* AMenuItem);
};

class TkxGridAlign : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridAlign, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridAlign(TMenuItem* AMenuItem);
  bool CalcDown() override;
  bool CalcEnabled() override;
  void Execute(TObject* Sender);
  static TkxGridPopupMenuOperationClass SubMenuOperationClass() {
    return &TkxGridAlignmentSubMenu::StaticClass();
  }
};

class TkxGridAlignLeft : public TkxGridAlign {
  KL_CLASS_EXTERN(TkxGridAlignLeft, TkxGridAlign)
 public:
  explicit TkxGridAlignLeft(TMenuItem* AMenuItem);
};

class TkxGridAlignRight : public TkxGridAlign {
  KL_CLASS_EXTERN(TkxGridAlignRight, TkxGridAlign)
 public:
  explicit TkxGridAlignRight(TMenuItem* AMenuItem);
};

class TkxGridAlignCenter : public TkxGridAlign {
  KL_CLASS_EXTERN(TkxGridAlignCenter, TkxGridAlign)
 public:
  explicit TkxGridAlignCenter(TMenuItem* AMenuItem);
};

class TkxGridBestFit : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridBestFit, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridBestFit(TMenuItem* AMenuItem);
  void Execute(TObject* Sender);
};

class TkxGridBestFitAllColumns : public TkxGridHeaderPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridBestFitAllColumns, TkxGridHeaderPopupMenuOperation)
 public:
  explicit TkxGridBestFitAllColumns(TMenuItem* AMenuItem);
  void Execute(TObject* Sender);
};

// ---------------------------------------------------------------------------
// Footer operations

class TkxGridFooterPopupMenuOperation : public TkxGridTablePopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridFooterPopupMenuOperation, TkxGridTablePopupMenuOperation)
 public:
  using TkxGridTablePopupMenuOperation::TkxGridTablePopupMenuOperation;
  static TClass ParentMenuClass() { return &TkxGridStdFooterMenu::StaticClass(); }
};

// One summary kind (Kind) of the clicked footer or group-footer cell.
class TkxGridFooterMenuItem : public TkxGridFooterPopupMenuOperation {
  KL_CLASS_EXTERN(TkxGridFooterMenuItem, TkxGridFooterPopupMenuOperation)
 public:
  explicit TkxGridFooterMenuItem(TMenuItem* AMenuItem, TkxSummaryKind AKind = skNone,
                                 const TResStringRec* ACaption = &SkxGridNoneMenuItem);
  bool CalcDown() override;
  bool CalcEnabled() override;
  virtual void Execute(TObject* Sender);

  // The items the cell's kind lives in: the footer's, those of the summary
  // group covering a group footer's grouping column, or the default group
  // items; nil for any other hit.
  TkxDataSummaryItems* GetSummaryItems() const;
  // The summary items of the group linking the grouping column of the hit
  // group footer (the last such group), or nil.
  TkxDataSummaryItems* FindGroupSummaryItems() const;
};

class TkxGridSumMenuItem : public TkxGridFooterMenuItem {
  KL_CLASS_EXTERN(TkxGridSumMenuItem, TkxGridFooterMenuItem)
 public:
  explicit TkxGridSumMenuItem(TMenuItem* AMenuItem)
      : TkxGridFooterMenuItem(AMenuItem, skSum, &SkxGridSumMenuItem) {}
};

class TkxGridMinMenuItem : public TkxGridFooterMenuItem {
  KL_CLASS_EXTERN(TkxGridMinMenuItem, TkxGridFooterMenuItem)
 public:
  explicit TkxGridMinMenuItem(TMenuItem* AMenuItem)
      : TkxGridFooterMenuItem(AMenuItem, skMin, &SkxGridMinMenuItem) {}
};

class TkxGridMaxMenuItem : public TkxGridFooterMenuItem {
  KL_CLASS_EXTERN(TkxGridMaxMenuItem, TkxGridFooterMenuItem)
 public:
  explicit TkxGridMaxMenuItem(TMenuItem* AMenuItem)
      : TkxGridFooterMenuItem(AMenuItem, skMax, &SkxGridMaxMenuItem) {}
};

class TkxGridCountMenuItem : public TkxGridFooterMenuItem {
  KL_CLASS_EXTERN(TkxGridCountMenuItem, TkxGridFooterMenuItem)
 public:
  explicit TkxGridCountMenuItem(TMenuItem* AMenuItem)
      : TkxGridFooterMenuItem(AMenuItem, skCount, &SkxGridCountMenuItem) {}
};

class TkxGridAvgMenuItem : public TkxGridFooterMenuItem {
  KL_CLASS_EXTERN(TkxGridAvgMenuItem, TkxGridFooterMenuItem)
 public:
  explicit TkxGridAvgMenuItem(TMenuItem* AMenuItem)
      : TkxGridFooterMenuItem(AMenuItem, skAverage, &SkxGridAvgMenuItem) {}
};

class TkxGridNoneMenuItem : public TkxGridFooterMenuItem {
  KL_CLASS_EXTERN(TkxGridNoneMenuItem, TkxGridFooterMenuItem)
 public:
  explicit TkxGridNoneMenuItem(TMenuItem* AMenuItem);
};

// ---------------------------------------------------------------------------
// The operation registry

struct TkxGridPopupMenuOperationEntry {
  TkxGridPopupMenuOperationClass OperationClass;
  int GlyphIndex;  // -1: no glyph
};

class TkxGridPopupMenuOperations {
 public:
  // Appends the class; with a name, the 16 x 16 bitmap resource of that name
  // joins the shared glyph list (the resource loader raises when it is
  // missing).
  static void RegisterOperation(TkxGridPopupMenuOperationClass AOperationClass,
                                const char* AGlyphResourceName = nullptr);
  static const std::vector<TkxGridPopupMenuOperationEntry>& Entries();
  // The shared glyphs of the built-in menus; nil before the first glyph.
  static TImageList* Images();
};

// Start-up: registers the operations and their glyphs (header, then footer)
// and the two menu classes for table views; after the popup-menu unit.
// Shut-down frees the registry and the glyphs.
void InitializeGridStdPopupMenu();
void FinalizeGridStdPopupMenu();
inline constexpr TUnitEntry kxGridStdPopupMenuUnit{"kxGridStdPopupMenu", InitializeGridStdPopupMenu,
                                                   FinalizeGridStdPopupMenu};
