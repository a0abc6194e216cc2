// The toolbar: a dockable window that shows the children of its root item
// through a view whose window it is, as a row of buttons or as a menu bar.
// Items that do not fit hide behind a chevron button whose popup lists them
// (or, in wrap mode, continue on further lines); child controls placed on
// the toolbar become control items. Its keyboard handling (menu keys,
// accelerators, shortcuts) is in BarToolbarKeys.cpp.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "BarDockableWindow.h"
#include "BarHooks.h"
#include "BarItemKinds.h"
#include "BarItemViewer.h"
#include "BarView.h"
#include "Forms.h"

class TBarCustomToolbar;

// The toolbar's view: it sizes the toolbar to its content, lays out with the
// toolbar's row limits and font, and lists the chevron after the items.
class TBarToolbarView : public TBarView {
  KL_CLASS_EXTERN(TBarToolbarView, TBarView)
 public:
  // AOwner is the toolbar.
  TBarToolbarView(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem,
                  TWinControl* AWindow, bool AIsToolbar, bool ACustomizing, bool APriorityOrdering);

  void SizeWindowToContent(int Width, int Height) override;
  void DoLayoutViewers(TPoint& TotalSize) override;
  void MarkLayoutStale() override;
  TFont* GetFont() override;
  TBarCustomItem* GetChevronButtonItem() override;
  TBarCustomItem* GetWindowButtonsItem() override;
  TBarCustomItem* GetSystemMenuItem() override;

  TBarCustomToolbar* Toolbar() const { return toolbar_; }

 private:
  TBarCustomToolbar* toolbar_ = nullptr;
};

// The item of the chevron button: its popup lists the toolbar's hidden items.
class TBarChevronItem : public TBarCustomItem {
  KL_CLASS_EXTERN(TBarChevronItem, TBarCustomItem)
 public:
  // AOwner is the toolbar.
  explicit TBarChevronItem(TComponent* AOwner);

  TBarView* GetOverflowSourceView() override;
  TBarItemViewerClass GetItemViewerClass(TBarView* View) override;

  TBarCustomToolbar* Toolbar() const { return toolbar_; }

 private:
  TBarCustomToolbar* toolbar_ = nullptr;
};

// Paints the chevron button: its edge when hot or pushed and the double
// arrow along the toolbar's line.
class TBarChevronItemViewer : public TBarItemViewer {
  KL_CLASS_EXTERN(TBarChevronItemViewer, TBarItemViewer)
 public:
  using TBarItemViewer::TBarItemViewer;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
};

// The width the chevron button takes at the end of the toolbar's line.
inline constexpr int kChevronExtent = 12;

// What the toolbar keeps while its floating window is being resized: the
// sizes at which its items wrap into 1, 2, 3, ... lines, outer sizes of the
// floating window, sorted largest first in the dimension being sized.
struct TBarToolbarSizing {
  int Edge = 0;
  std::vector<TPoint> Sizes;
  // The floating window's bounds at the start (screen).
  int Left = 0, Top = 0, Width = 0, Height = 0;
  // From the floating window's left edge to the toolbar's client origin.
  int FrameWidth = 0;
  // What FloatingWidth becomes when the size is applied.
  int ChosenFloatingWidth = 0;
  // The last step gave bounds other than those at the start.
  bool Changed = false;
  // The cursor lay inside the starting size at the last step.
  bool Smaller = false;
  // Around the starting size the cursor snaps to it.
  int Tolerance = 0;
};

class TBarCustomToolbar : public TBarCustomDockableWindow, public IBarItemsOwner {
  KL_CLASS_EXTERN(TBarCustomToolbar, TBarCustomDockableWindow)
  KL_INTERFACES(TBarCustomDockableWindow, IBarItemsOwner)
 public:
  explicit TBarCustomToolbar(TComponent* AOwner);
  ~TBarCustomToolbar() override;

  // The classes of the root item, the chevron item and the view; a
  // descendant may answer its own.
  virtual TComponentClass GetRootItemClass();
  virtual TComponentClass GetChevronItemClass();
  virtual TBarViewClass GetViewClass();

  // IBarItemsOwner
  TBarCustomItem* GetItems() override { return items_; }

  // --- overrides of the dockable window

  void ComputeSizeFor(bool UseCurrent, TPoint& Size, TBarDock* Dock, bool Floating) override;
  void GetContentSize(TPoint& Size) override;
  void GetMinimumRowLength(int& Length) override;
  TBarShrinkMode ShrinkModeForLayout() override { return shrinkMode_; }
  void PointBlocksDrag(const TPoint& P, bool& Blocks) override;

  // --- layout settings

  // Gives the view the orientation and limits of the toolbar's state.
  void PrepareView();
  TViewAxis OrientationFor(TBarDock* Dock, bool AFloating);
  int WrapWidthFor(TBarDock* Dock);
  int ChevronLimitFor(TBarDock* Dock, TViewAxis Orientation);
  // The least size of the toolbar's dock row: (0, 0) when not docked.
  void RowMinimumSize(TPoint& P);
  // The number of lines of the last size computation.
  int LineCount() const { return lineCount_; }

  // --- position data ("FloatRightX" under the toolbar's name)

  void ReadPositionData(const TPositionReadInt& ReadInt) override;
  void WritePositionData(const TPositionWriteInt& WriteInt) override;

  // --- the hot viewer

  // The viewer under the screen point becomes the hot (selected) one.
  void UpdateHotViewer(const TPoint& ScreenPoint);
  // No viewer is hot, unless the toolbar has the mouse captured.
  void ClearHotViewer();

  // --- child controls

  // Lists every child control that no control item shows yet as a new
  // control item at the end.
  void AdoptChildControls();
  // Makes a control item for Control and inserts it into the root at Index.
  TBarControlItem* AddControlItem(int Index, TControl* Control);

  // --- properties

  TBarView* View() const { return view_; }
  TBarRootItem* Items() const { return items_; }
  TBarChevronItem* ChevronItem() const { return chevronItem_; }
  AnsiString ChevronHint() const;
  void SetChevronHint(const AnsiString& Value);
  bool ChevronMoveItems() const { return chevronMoveItems_; }
  void SetChevronMoveItems(bool Value);
  int FloatingWidth() const { return floatingWidth_; }
  void SetFloatingWidth(int Value);
  TCustomImageList* Images() const;
  void SetImages(TCustomImageList* Value);
  TBarCustomItem* LinkSubitems() const;
  void SetLinkSubitems(TBarCustomItem* Value);
  bool MenuBar() const { return menuBar_; }
  void SetMenuBar(bool Value);
  TBarItemOptions Options() const;
  void SetOptions(TBarItemOptions Value);
  bool ProcessShortCuts() const { return processShortCuts_; }
  void SetProcessShortCuts(bool Value);
  TBarShrinkMode ShrinkMode() const { return shrinkMode_; }
  void SetShrinkMode(TBarShrinkMode Value);
  bool SystemFont() const { return systemFont_; }
  void SetSystemFont(bool Value);
  bool UpdateActions() const { return updateActions_; }
  void SetUpdateActions(bool Value) { updateActions_ = Value; }

  TShortCutEvent OnShortCut;

  // --- keys

  // Opens the menu loop for a menu key (Key 0: Alt alone) or, FromDialogChar,
  // an accelerator typed as a dialog character; whether the loop started.
  bool HandleMenuKey(char Key, bool FromDialogChar);
  // Registers the toolbar for shortcut processing while it processes
  // shortcuts or is a menu bar (never while designed), else unregisters it.
  void UpdateShortCutRegistration();
  bool ShortCutsRegistered() const { return shortCutsRegistered_; }
  // OnShortCut, then the item whose ShortCut the key is; whether one ran.
  bool TryShortCut(TWMKey& Msg);
  // The application's hook while any toolbar is registered: key downs of the
  // application go to the registered toolbars of the active form, then of
  // the main form; its system commands to the menu-bar toolbars of the
  // active form. True ends the application's own handling.
  static bool ApplicationHookProc(TMessage& Message);
  // Turns Alt+character meant for an MDI client window into the main form's
  // menu key.
  static void MDISysCharHook(THookPoint Code, HWND Wnd, WPARAM WParam, LPARAM LParam);

  // ChevronHint is stored when it is not the family's text.
  bool ChevronHintStored() const;

  // --- resizing while floating (BarToolbarSizing.cpp)

  // For every line count, the narrowest size (without frame) at which the
  // items wrap into that many lines, from one line on.
  void BuildFloatingSizes(std::vector<TPoint>& List);
  void SizingStarted(int Edge) override;
  void SizingTracked(TRect& NewBounds, const TRect& StartBounds) override;
  void SizingCommitted() override;
  void SizingEnded() override;
  // The record of the resizing that runs, nil otherwise.
  TBarToolbarSizing* Sizing() const { return sizing_.get(); }
  // The step of SizingTracked for a cursor at Cursor (screen): NewBounds
  // becomes StartBounds with the dragged edge at the size of Sizing that
  // fits the cursor.
  static void TrackSizing(TBarToolbarSizing& Sizing, const TPoint& Cursor, TRect& NewBounds,
                          const TRect& StartBounds);
  // The tolerance around the size Current among the sorted Sizes: 12, less
  // when a neighbouring size is closer.
  static int SizingTolerance(const std::vector<TPoint>& Sizes, const TPoint& Current,
                             bool Vertical);

  // --- streaming: items first, then child controls

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;

  void Loaded() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void InitiateAction() override;
  void GetTabOrderList(std::vector<TWinControl*>& List) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  friend class TBarToolbarView;

  void CMHintShow(TMessage& Message);
  void CMControlChange(TMessage& Message);
  void CMControlListChange(TMessage& Message);
  bool WMSetCursor(TMessage& Message);
  void WMSysCommand(TWMSysCommand& Message) override;
  void CMDialogKey(TCMDialogKey& Message) override;
  void CMDialogChar(TCMDialogChar& Message) override;
  void RegisterShortCuts();
  void UnregisterShortCuts();
  void SetSysCharHook(bool Install);

  // Fields in the order the family keeps them.
  TPoint contentSize_;
  TBarChevronItem* chevronItem_ = nullptr;
  bool chevronMoveItems_ = true;
  int layoutLock_ = 0;
  int floatingWidth_ = 0;
  bool sysCharHookInstalled_ = false;
  bool inMouseMenuLoop_ = false;
  TBarRootItem* items_ = nullptr;
  int lineCount_ = 0;
  bool menuBar_ = false;
  bool processShortCuts_ = false;
  bool shortCutsRegistered_ = false;
  TBarShrinkMode shrinkMode_ = kbsmChevron;
  bool systemFont_ = true;
  bool updateActions_ = true;
  TBarCustomItem* windowButtonsItem_ = nullptr;
  TBarCustomItem* systemMenuItem_ = nullptr;
  TBarToolbarView* view_ = nullptr;
  // Only while the floating window is being resized.
  std::unique_ptr<TBarToolbarSizing> sizing_;
};

// The toolbar as placed on forms: it publishes the properties.
class TBarToolbar : public TBarCustomToolbar {
  KL_CLASS_EXTERN(TBarToolbar, TBarCustomToolbar)
  KL_PUBLISHED()
 public:
  explicit TBarToolbar(TComponent* AOwner) : TBarCustomToolbar(AOwner) {}
};
