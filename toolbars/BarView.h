// A view shows the children of one item in one window: a toolbar's window or
// a popup menu's. For every displayed item it keeps an item viewer that holds
// the item's rectangle and display flags; it follows the item's notices to
// keep that list in step with the tree (inline groups expanded, a priority
// list deciding which buttons overflow first), lays the viewers out in lines
// and draws them. The settings the viewers read (orientation, toolbar or
// popup, the parent view and item, the selection, the state and style sets)
// live here.
#pragma once

#include <windows.h>

#include <vector>

#include "BarItems.h"
#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"

class TBarView;
class TBarItemViewer;
class TBarViewAccObject;

// How a view lines up its items.
enum TViewAxis { axHorizontal, axVertical, axFloating };

// What a view is doing at the moment.
enum TViewCondition {
  vcInLoop,        // the menu loop runs on this view, or the view is a popup
  vcMouseInside,   // the mouse is over the view's window
  vcOrderedPaint,  // the next full paint draws all viewers in list order
  vcLeftward,      // the popup opened to the left of its parent item
  vcSkipMouseUp,   // the next mouse release is ignored
  vcCuesShown,     // accelerator underlines are shown
  vcDropDownMode,  // a toolbar whose submenus open as soon as another item
                   // is selected
  vcNoAnimation    // no further popup of this toolbar is animated during the
                   // current loop
};
using TViewConditions = TSet<TViewCondition, 8>;

// What kind of view it is.
enum TViewTrait {
  vtActsAsMenuBar,  // a menu bar
  vtHiddenCues,     // accelerator underlines stay hidden until the keyboard is used
  vtHintsAlways     // hints show also while the application is inactive
};
using TViewTraits = TSet<TViewTrait, 8>;

// What ends the menu loop, kept in the loop's root view.
enum TDoneAction : BYTE {
  drNone,        // the loop goes on
  drCancel,      // nothing is run
  drClick,       // the item is clicked once the loop has ended
  drSystemMenu,  // the window's system menu opens for the character typed
  drHelp         // the help for a context is shown
};

// How the menu loop starts (RunMenuLoop).
enum TLoopStartOption {
  lsMousePress,   // with a mouse press on the selected viewer
  lsRunSelected,  // by running the selected viewer at once
  lsNoPriority    // that run does not give the viewer priority
};
using TLoopStart = TSet<TLoopStartOption, 8>;

// The timers a popup view runs, each a window timer of identifier
// kBarTimerBase + kind on the popup window.
enum TBarTimerKind {
  tmOpenSub,    // opens the selected item's submenu after the menu delay
  tmCloseSub,   // closes the open submenu after the menu delay
  tmScrollUp,   // scrolls up every 100 ms while the mouse rests on the arrow
  tmScrollDown  // scrolls down likewise
};
inline constexpr UINT_PTR kBarTimerBase = 9000;

// The space a view keeps free around its items.
struct TViewMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Class references of views: the virtual constructor with the view's setting.
class TBarViewMeta : public TComponentMeta {
 public:
  using TComponentMeta::Create;
  using TComponentMeta::TComponentMeta;
  virtual TBarView* Create(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem,
                           TWinControl* AWindow, bool AIsToolbar, bool ACustomizing,
                           bool APriorityOrdering) const;

  template <class Base, class C>
  class Ctor : public TComponentMeta::Ctor<Base, C> {
   public:
    using TComponentMeta::Ctor<Base, C>::Ctor;
    using TComponentMeta::Ctor<Base, C>::Create;
    TBarView* Create(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem,
                     TWinControl* AWindow, bool AIsToolbar, bool ACustomizing,
                     bool APriorityOrdering) const override;
  };
};
using TBarViewClass = const TBarViewMeta*;

class TBarView : public TComponent {
  KL_CLASS_META_EXTERN(TBarView, TComponent, TBarViewMeta)
 public:
  // IsPopup is the opposite of IsToolbar (the popup that lists a toolbar's
  // overflow sets both afterwards).
  TBarView(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem,
           TWinControl* AWindow, bool AIsToolbar, bool ACustomizing, bool APriorityOrdering);
  ~TBarView() override;

  // --- virtual operations, in the order the family relies on

  // Called after every layout with the total size of the content.
  virtual void SizeWindowToContent(int Width, int Height);
  // Lays the viewers out and applies the result.
  virtual void DoLayoutViewers(TPoint& TotalSize);
  // The chevron item laid out after the others; nil here.
  virtual TBarCustomItem* GetChevronButtonItem();
  // The room kept around the items: floating views (4, 2, 4, 1), others none.
  virtual void GetViewMargins(TViewAxis AOrientation, TViewMargins& Margins);
  // An item whose children get viewers at the end of the list (a menu bar's
  // window buttons); nil here.
  virtual TBarCustomItem* GetWindowButtonsItem();
  // An item that gets a viewer at the front of the list; nil here.
  virtual TBarCustomItem* GetSystemMenuItem();
  // The font items are sized and painted with: here the family's menu font.
  virtual TFont* GetFont();
  // Keyboard navigation in the menu loop; a key it handles becomes 0.
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  // When the positions are valid: they are no more, and the window is
  // invalidated (background included).
  virtual void MarkLayoutStale();

  // --- layout

  // Runs LayoutViewers when the positions are not valid.
  void EnsureLayout();
  // DoLayoutViewers from a total size of (0, 0); the size it gives.
  TPoint LayoutViewers();
  bool Validated() const { return validated_; }
  void SetValidated(bool Value) { validated_ = Value; }
  // Lays the viewers out for the orientation and lengths given. Only with
  // CanMoveControls are the viewers, the controls of control items and the
  // scroll state changed (toolbars ask for the size of another orientation or
  // width without it); then the result tells whether anything visible
  // changed. BaseSize is the size of one line of items, TotalSize that of
  // all of them.
  bool ComputeLayout(bool CanMoveControls, TViewAxis AOrientation, int AWrapExtent, int AChevronGap,
                     int AChevronExtent, TPoint& ABaseSize, TPoint& TotalSize, int& LineCount);
  // Changes made between the two are laid out once, at the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();

  // --- viewers

  int ViewerCount() const { return static_cast<int>(viewers_.size()); }
  TBarItemViewer* Viewers(int Index) const { return viewers_.at(static_cast<std::size_t>(Index)); }
  // The position in the list, -1 for nil or a viewer of another view.
  int IndexOf(const TBarItemViewer* Viewer) const;
  // Viewers at the front (a system menu's) and at the end (window buttons,
  // the chevron) that stand for no child of the listed item.
  int InternalViewersAtFront() const { return internalAtFront_; }
  int InternalViewersAtEnd() const { return internalAtEnd_; }
  // The shown viewer whose rectangle holds P (client coordinates), or nil.
  TBarItemViewer* ViewerAt(const TPoint& P);
  // The first shown viewer that is no separator, in priority order.
  TBarItemViewer* TopPriorityVisibleViewer();
  // Puts the viewer first in the priority list, and so on up the path of
  // open popups; a chevron popup asks its toolbar's viewer instead.
  void RaisePriority(TBarItemViewer* Viewer);
  void SetPriorityOrdering(bool Value);
  int PriorityCount() const { return priorityList_ ? priorityList_->Count() : 0; }
  TBarItemViewer* PriorityViewers(int Index) const;
  // Adds the windowed controls of control items hidden by overflow.
  void GatherClippedControls(TList* List);
  // Lets every shown item's action update it.
  void InitiateActions();
  // WM_GETOBJECT for the client object: the view's accessibility object,
  // made on the first query, when the system's accessibility library is
  // there; whether it was answered (otherwise the window's default handling
  // answers).
  bool AnswerAccessibilityQuery(TMessage& Message);

  // --- drawing

  // Draws one viewer into Canvas (the window's client coordinates), straight
  // or through an off-screen bitmap over the window's background.
  void DrawItem(TBarItemViewer* Viewer, TCanvas* Canvas, bool Offscreen);
  // Draws every viewer, the selected one last so its frame lies on top.
  void DrawAllItems(TCanvas* Canvas);
  // Repaints a shown viewer over a fresh background, without erasing the
  // rest of the window.
  void InvalidateViewer(TBarItemViewer* Viewer);

  // --- the chain of views

  // View is this view or a popup opened from it, however deep.
  bool IsAncestorOf(const TBarView* View) const;
  TBarView* GetRootView();
  // The nearest toolbar view from this one up the parent views, or nil.
  TBarView* OwningToolbarView();
  // Closes the popup opened from this view (and the popups opened from it).
  void CloseSubPopups();

  // --- selection

  // Makes Viewer (nil: none) the selected viewer: closes or schedules the
  // closing of the open submenu, fires OnSelect, tracks whether the mouse is
  // over it, and in a loop opens submenus as the mouse or drop-down mode ask.
  void Select(TBarItemViewer* Viewer, bool ViaMouse);
  // Follows the mouse at P (screen; nil: nowhere): selects what lies under
  // it and starts or stops the scroll timers over a popup's arrows.
  void TrackHoverAt(const TPoint* P, bool AllowNewSelection);
  // The next viewer after From (before it when not Forward; from the start or
  // the end for nil), wrapping around, that is shown or clipped and whose
  // item is visible and selectable; nil when there is none.
  TBarItemViewer* NextEligible(TBarItemViewer* From, bool Forward);
  // The first eligible viewer, passing over items that skip the first
  // selection unless every candidate does.
  TBarItemViewer* FirstEligible();
  // Selects the next eligible viewer (not via the mouse) and scrolls it into
  // view.
  void SelectNext(bool Forward);
  // The viewer whose caption answers the character Key, searching after
  // From: enabled accelerators, disabled ones, then (unless
  // RequirePrimaryAccel) enabled and disabled captions beginning with Key.
  // IsOnly: no other enabled viewer answers it.
  TBarItemViewer* NextEligibleForAccel(TBarItemViewer* From, char Key, bool RequirePrimaryAccel,
                                       bool& IsOnly);
  // Shows or hides the accelerator underlines (AlwaysShow: shows them).
  void SetCuesVisible(bool AlwaysShow);
  // Tells accessibility clients which viewer has the focus.
  void ReportFocus();

  // --- submenus

  // Opens the selected viewer's submenu unless it is open already; whether a
  // submenu is open now.
  bool OpenSubPopup(bool SelectFirstItem);
  // Closes the open submenu and, on a toolbar, leaves drop-down mode.
  void AbortSubPopups();

  // --- the mouse held down on the selected viewer

  void SetCapture() { capture_ = true; }
  // Lets go: the selected viewer repaints and the loop reads the mouse anew.
  void CancelCapture();
  // Set when the loop must read the mouse position again; the loop clears it.
  bool MousePositionStale() const { return mousePositionStale_; }
  void SetMousePositionStale(bool Value) { mousePositionStale_ = Value; }

  // --- choosing: the done action, kept in the root view

  // Runs the selected viewer: opens its submenu (first item selected) or
  // executes it; anything else ends the loop.
  void RunSelected(bool RaisePriority);
  void FinishLoop();
  void FinishLoopWithClick(TBarItemViewer* Viewer);
  void FinishLoopWithHelp(int Context);
  void FinishLoopWithSystemMenu(HWND Wnd, char Key);
  TDoneAction DoneAction() const { return static_cast<TDoneAction>(doneAction_); }
  void ClearDoneAction();
  // drClick: the item and whether it was chosen in a popup.
  TBarCustomItem* DoneItem() const;
  bool DoneInPopup() const { return doneAction_ == drClick && doneValue2_ != 0; }
  // drHelp: the context.
  int DoneHelpContext() const { return doneAction_ == drHelp ? doneValue2_ : 0; }
  // drSystemMenu: the window and the character.
  HWND DoneWindow() const;
  char DoneKey() const { return doneAction_ == drSystemMenu ? static_cast<char>(doneValue2_) : 0; }

  // --- the menu loop

  // Runs the menu loop on this view (not when one runs on it already), then
  // carries out the done action it ended with.
  void RunMenuLoop(TLoopStart Options);
  // The window holding the mouse capture while the loop runs (0 otherwise).
  HWND ModalHandle() const { return modalHandle_; }
  void SetModalHandle(HWND Value) { modalHandle_ = Value; }

  // --- popup scrolling

  // Scrolls a popup that is taller than MaxHeight by one item.
  void Scroll(bool Down);
  // Scrolls a popup so that its selected viewer lies between the arrows.
  void BringSelectedIntoView();

  // --- timers (only on a popup window with a handle)

  void StartTimer(TBarTimerKind Kind, UINT Interval);
  void StopTimer(TBarTimerKind Kind);
  void StopTimers();
  bool TimerRunning(TBarTimerKind Kind) const { return activeTimers_ & (1 << Kind); }
  // A timer of this view went off.
  void TimerExpired(TBarTimerKind Kind);

  // --- settings and state the viewers read

  TViewAxis Orientation() const { return orientation_; }
  void SetOrientation(TViewAxis Value) { orientation_ = Value; }
  bool IsToolbar() const { return isToolbar_; }
  void SetIsToolbar(bool Value) { isToolbar_ = Value; }
  bool IsPopup() const { return isPopup_; }
  void SetIsPopup(bool Value) { isPopup_ = Value; }
  bool Customizing() const { return customizing_; }
  TBarView* ParentView() const { return parentView_; }
  TBarCustomItem* ParentItem() const { return parentItem_; }
  // ParentItem, or the item it links to: the item whose children are listed.
  TBarCustomItem* CurrentParentItem() const { return currentParentItem_; }
  TWinControl* Window() const { return window_; }
  TBarItemViewer* Selected() const { return selected_; }
  void SetSelected(TBarItemViewer* Value) { selected_ = Value; }
  bool SelectedByMouse() const { return selectedByMouse_; }
  void SetSelectedByMouse(bool Value) { selectedByMouse_ = Value; }
  bool HoverSelected() const { return hoverSelected_; }
  void SetHoverSelected(bool Value) { hoverSelected_ = Value; }
  // The mouse is pressed on the selected viewer.
  bool Capture() const { return capture_; }
  void SetCaptureFlag(bool Value) { capture_ = Value; }
  // The viewer whose popup is open, the popup's view and window.
  TBarItemViewer* OpenedViewer() const { return openedViewer_; }
  TBarView* OpenedSubView() const { return openedSubView_; }
  TWinControl* OpenedSubWindow() const { return openedSubWindow_; }
  void SetOpened(TBarItemViewer* Viewer, TBarView* SubView, TWinControl* SubWindow);
  TViewConditions State() const { return state_; }
  void SetState(TViewConditions Value) { state_ = Value; }
  TViewTraits Style() const { return style_; }
  void SetStyle(TViewTraits Value) { style_ = Value; }

  // The colour a toolbar paints its view with (clDefault: its own).
  TColor Color() const { return color_; }
  void SetColor(TColor Value) { color_ = Value; }
  TPoint BaseSize() const { return baseSize_; }
  int WrapExtent() const { return wrapExtent_; }
  void SetWrapExtent(int Value) { wrapExtent_ = Value; }
  int ChevronGap() const { return chevronGap_; }
  void SetChevronGap(int Value) { chevronGap_ = Value; }
  int ChevronExtent() const { return chevronExtent_; }
  void SetChevronExtent(int Value) { chevronExtent_ = Value; }
  // A popup that lists another view's overflowing items.
  TBarView* OverflowSourceView() const { return overflowSourceView_; }
  void SetOverflowSourceView(TBarView* Value);
  int MaxHeight() const { return maxHeight_; }
  void SetMaxHeight(int Value) { maxHeight_ = Value; }
  const TRect& MonitorRect() const { return monitorRect_; }
  void SetMonitorRect(const TRect& Value) { monitorRect_ = Value; }
  int ScrollOffset() const { return scrollOffset_; }
  void SetScrollOffset(int Value) { scrollOffset_ = Value; }
  bool UpArrowShown() const { return upArrowShown_; }
  bool DownArrowShown() const { return downArrowShown_; }
  bool PriorityOrdering() const { return priorityOrdering_; }

 protected:
  void Link() override;
  void Unlink() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The viewers of the current parent item's children, made anew.
  void RebuildViewers();
  void FreeViewers();

 private:
  struct TLayoutRecord;

  // Finds the item whose children are listed and follows it.
  void ResolveCurrentParentItem();
  // Inserts the viewers of Item (and of its inline children) at Position;
  // how many.
  int AddViewers(TBarCustomItem* Item, int Position, int Level, bool Priority, bool AtFront);
  void RemoveViewerAt(int Index);
  // Validates the positions unless an update runs or the tree is loading.
  void ValidateUnlessUpdating();
  bool TreeLoading() const;
  // Lays out again and the open popup's view too (its images changed).
  void RefreshPositions();
  void ItemNotify(TBarCustomItem* Ancestor, bool Relayed, TItemNotice Kind, int Index,
                  TBarCustomItem* Item);
  void ApplyItemNotice(TBarCustomItem* Ancestor, bool Relayed, TItemNotice Kind, int Index,
                       TBarCustomItem* Item);
  void ParentItemNotify(TBarCustomItem* Ancestor, bool Relayed, TItemNotice Kind, int Index,
                        TBarCustomItem* Item);
  void ItemAdded(TBarCustomItem* Ancestor, TBarCustomItem* Item);
  void ItemRemoving(TBarCustomItem* Item);
  // Replaces the viewer at Index by a new one of its item's class.
  TBarItemViewer* ReplaceViewer(int Index);
  // Paints the window at once through an off-screen bitmap.
  void RepaintWithoutFlicker();
  // The window that runs this view's timers, or nil.
  HWND TimerWindow() const;

  // Paints one viewer at R with the font, brush and text colour of its state.
  void PaintViewer(TBarItemViewer* Viewer, TCanvas* Canvas, const TRect& R);

  // Fields in the order the family keeps them.
  int activeTimers_ = 0;  // a set of up to 8 timer kinds
  TColor color_ = clDefault;
  TPoint baseSize_;
  bool capture_ = false;
  HWND modalHandle_ = nullptr;
  int chevronGap_ = 0;
  TBarView* overflowSourceView_ = nullptr;
  int chevronExtent_ = 0;
  TBarCustomItem* currentParentItem_ = nullptr;
  bool customizing_ = false;
  // What ends the menu loop (its kind) and its two values; the first holds
  // an item or a window.
  BYTE doneAction_ = drNone;
  INT_PTR doneValue1_ = 0;
  int doneValue2_ = 0;
  int internalAtEnd_ = 0;
  int internalAtFront_ = 0;
  bool isPopup_ = false;
  bool isToolbar_ = false;
  int maxHeight_ = 0;
  TRect monitorRect_;
  bool hoverSelected_ = false;
  TBarItemViewer* openedViewer_ = nullptr;
  TBarView* openedSubView_ = nullptr;
  TWinControl* openedSubWindow_ = nullptr;
  TBarView* parentView_ = nullptr;
  TBarCustomItem* parentItem_ = nullptr;
  TList* priorityList_ = nullptr;
  TViewAxis orientation_ = axHorizontal;
  int scrollOffset_ = 0;
  bool downArrowShown_ = false;
  bool upArrowShown_ = false;
  TBarItemViewer* selected_ = nullptr;
  bool selectedByMouse_ = false;
  TViewConditions state_;
  TViewTraits style_;
  int updateCount_ = 0;
  bool priorityOrdering_ = false;
  bool validated_ = false;
  // A placed control freed while the layout moved it.
  bool controlLost_ = false;
  std::vector<TBarItemViewer*> viewers_;
  TWinControl* window_ = nullptr;
  int wrapExtent_ = 0;
  // Made when a client asks; counted by its clients only, and detached when
  // the view goes.
  TBarViewAccObject* accObject_ = nullptr;
  friend class TBarViewAccObject;
  bool mousePositionStale_ = false;
};

template <class Base, class C>
TBarView* TBarViewMeta::Ctor<Base, C>::Create(TComponent* AOwner, TBarView* AParentView,
                                              TBarCustomItem* AParentItem, TWinControl* AWindow,
                                              bool AIsToolbar, bool ACustomizing,
                                              bool APriorityOrdering) const {
  if constexpr (std::is_abstract_v<C> ||
                !std::is_constructible_v<C, TComponent*, TBarView*, TBarCustomItem*, TWinControl*,
                                         bool, bool, bool>) {
    return Base::Create(AOwner, AParentView, AParentItem, AWindow, AIsToolbar, ACustomizing,
                        APriorityOrdering);
  } else {
    return ::Create<C>(AOwner, AParentView, AParentItem, AWindow, AIsToolbar, ACustomizing,
                       APriorityOrdering);
  }
}
