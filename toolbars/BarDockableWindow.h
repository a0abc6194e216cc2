// A dockable window lives in one of three states, decided by its parent: in
// a dock (the parent is a TBarDock), floating in a small tool window of its
// own, or free-standing on any other parent such as a form. This unit holds
// the base class every such window derives from (the toolbar is one): its
// properties, the change of parent that keeps the window handle, the sizing
// protocol shared with descendants, and the message handling of a window
// that is neither docked nor floating.
#pragma once

#include <windows.h>

#include <functional>

#include "BarDock.h"
#include "BarHooks.h"
#include "Controls.h"
#include "Filer.h"
#include "Forms.h"
#include "TypInfo.h"

class TBarFloatingWindowParent;

// Whether a docked window may float or change docks.
enum TBarDockMode { dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks };
KL_ENUM_INFO(TBarDockMode, "dmCanFloat", "dmCannotFloat", "dmCannotFloatOrChangeDocks")
// The grip bars of a docked window's drag handle.
enum TBarDragHandleStyle { dhDouble, dhNone, dhSingle };
KL_ENUM_INFO(TBarDragHandleStyle, "dhDouble", "dhNone", "dhSingle")
// Which windows a floating window stays on top of.
enum TBarFloatingMode { fmOnTopOfParentForm, fmOnTopOfAllForms };
KL_ENUM_INFO(TBarFloatingMode, "fmOnTopOfParentForm", "fmOnTopOfAllForms")
// What a window does with items that do not fit its length.
enum TBarShrinkMode { kbsmNone, kbsmWrap, kbsmChevron };
KL_ENUM_INFO(TBarShrinkMode, "kbsmNone", "kbsmWrap", "kbsmChevron")

// A window is about to change state: Floating tells whether it will float,
// DockingTo the dock it goes to (nil when it floats or becomes free-standing).
using TBarDockChangingEvent = TEvent<void(TObject* Sender, bool Floating, TBarDock* DockingTo)>;

class TBarCustomDockableWindow : public TCustomControl {
  friend class TBarDock;
  KL_CLASS_META_EXTERN(TBarCustomDockableWindow, TCustomControl,
                       TPublishedMeta<TCustomControl::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TBarCustomDockableWindow(TComponent* AOwner);
  ~TBarCustomDockableWindow() override;

  // --- virtual operations, in the order the family relies on

  // The frame a docked window adds around its content: (0, 0) when it is not
  // docked.
  virtual void GetDockedBorderSize(TPoint& Size);
  // Whether a drag may not start at P (client coordinates): here, when P
  // lies on a visible child control.
  virtual void PointBlocksDrag(const TPoint& P, bool& Blocks);
  // The content size in the state given by Dock and Floating, or in the
  // current state when UseCurrent.
  virtual void ComputeSizeFor(bool UseCurrent, TPoint& Size, TBarDock* Dock, bool Floating) = 0;
  // The current content size, without borders.
  virtual void GetContentSize(TPoint& Size) = 0;
  // The close button of a docked window in window coordinates.
  virtual void DockedCloseRect(bool Vertical, TRect& R);
  // The shortest length the window accepts in a dock row; unchanged here.
  virtual void GetMinimumRowLength(int& Length);
  virtual TBarShrinkMode ShrinkModeForLayout();
  // Called before a size change that is not the family's own.
  virtual void BeforeResize(int NewWidth, int NewHeight);

  // Saved position data: the program's routine that stores window positions
  // gives the integer readers and writers, keyed by the window's name and a
  // value name. Empty here.
  using TPositionReadInt =
      std::function<int(const AnsiString& WindowName, const AnsiString& Value, int Default)>;
  using TPositionWriteInt =
      std::function<void(const AnsiString& WindowName, const AnsiString& Value, int Data)>;
  virtual void ReadPositionData(const TPositionReadInt& ReadInt) { (void)ReadInt; }
  virtual void WritePositionData(const TPositionWriteInt& WriteInt) { (void)WriteInt; }

  // --- the state

  void SetParent(TWinControl* AParent) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  bool Docked() const { return docked_; }
  bool Floating() override { return floating_; }
  // The window takes the size of its content: AutoResize, docked or floating.
  bool SizesItself() const { return autoResize_ || docked_ || floating_; }
  // Recomputes the content size and applies it when the window sizes itself;
  // while the size is locked, loading or without parent it is only noted.
  void RecalcSize();
  // Sizes the window for a content of W x H.
  void ApplyContentSize(int W, int H);
  // Nested size requests between the two run once, at the last EndSizeLock.
  void BeginSizeLock();
  void EndSizeLock();
  // False makes the window free-standing on its form.
  void SetFloatingState(bool Value);
  // Docked in a dock that allows dragging, or floating.
  bool DragAllowed();
  // Asks OnCloseQuery; when it may close, hides the window and fires OnClose.
  void RequestClose();
  // OnMove, unless loading or suppressed.
  void FireMove();

  // The outermost form above Control.
  static TCustomForm* ParentFormOf(TControl* Control);
  // The frame form of an MDI child; the framework has no MDI frames, so the
  // form itself.
  static TCustomForm* MDIParentFormOf(TCustomForm* Form) { return Form; }

  // --- properties

  bool ActivateParent() const { return activateParent_; }
  void SetActivateParent(bool Value) { activateParent_ = Value; }
  bool AutoResize() const { return autoResize_; }
  void SetAutoResize(bool Value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  bool CloseButton() const { return closeButton_; }
  void SetCloseButton(bool Value);
  bool CloseButtonWhenDocked() const { return closeButtonWhenDocked_; }
  void SetCloseButtonWhenDocked(bool Value);
  TBarDock* CurrentDock() const { return currentDock_; }
  void SetCurrentDock(TBarDock* Value);
  TBarDock* DefaultDock() const { return defaultDock_; }
  void SetDefaultDock(TBarDock* Value);
  TBarDockableTo DockableTo() const { return dockableTo_; }
  void SetDockableTo(TBarDockableTo Value) { dockableTo_ = Value; }
  TBarDockMode DockMode() const { return dockMode_; }
  void SetDockMode(TBarDockMode Value) { dockMode_ = Value; }
  int DockPos() const { return dockPos_; }
  void SetDockPos(int Value);
  int DockRow() const { return dockRow_; }
  void SetDockRow(int Value);
  TBarDragHandleStyle DragHandleStyle() const { return dragHandleStyle_; }
  void SetDragHandleStyle(TBarDragHandleStyle Value);
  TBarFloatingMode FloatingMode() const { return floatingMode_; }
  void SetFloatingMode(TBarFloatingMode Value);
  bool FullSize() const { return fullSize_; }
  void SetFullSize(bool Value);
  bool HideWhenInactive() const { return hideWhenInactive_; }
  void SetHideWhenInactive(bool Value) { hideWhenInactive_ = Value; }
  TBarDock* LastDock() const { return lastDock_; }
  void SetLastDock(TBarDock* Value);
  bool Resizable() const { return resizable_; }
  void SetResizable(bool Value);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool Value);
  bool SmoothDrag() const { return smoothDrag_; }
  void SetSmoothDrag(bool Value) { smoothDrag_ = Value; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool Value);
  bool UseLastDock() const { return useLastDock_; }
  void SetUseLastDock(bool Value);
  // Where the dock's last layout put the window.
  int EffectiveRow() const { return effectiveRow_; }
  int EffectivePos() const { return effectivePos_; }
  // The handle of a docked window in a dock that allows dragging: its size
  // and where its grips start.
  int DragHandleSize() const;
  int GripOffset() const;
  // Read from the stored form: whether it was saved while the program ran.
  bool SavedAtRunTime() const { return savedAtRunTime_; }

  TNotifyEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDockChanged;
  TBarDockChangingEvent OnDockChanging;
  TBarDockChangingEvent OnDockChangingHidden;
  TNotifyEvent OnMove;
  TNotifyEvent OnRecreated;
  TNotifyEvent OnRecreating;
  TNotifyEvent OnVisibleChanged;

  void Loaded() override;

  // --- dragging and resizing by mouse (BarDragLoop.cpp, BarSizingLoop.cpp)

  friend class TBarDragLoop;
  friend class TBarSizingLoop;
  // Moves the window with the mouse between docks and floating until the
  // button is released; (X, Y) is the press in client coordinates.
  void DragLoop(int X, int Y);
  // Resizes the floating window by a frame edge (0 left, 1 right, 2 top,
  // 3 top-left, 4 top-right, 5 bottom, 6 bottom-left, 7 bottom-right) until
  // the button is released. Nothing unless floating.
  void SizingLoop(int Edge);
  // Limits of the floating window's client size; 0 means none. Unchanged
  // here.
  virtual void GetFloatingSizeLimits(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  // Hooks of SizingLoop: started with the edge; NewBounds may be changed for
  // every step (screen bounds of the floating window, StartBounds those it
  // had at the start); committed just before the final bounds are applied;
  // ended always, after an exception too. Empty here.
  virtual void SizingStarted(int Edge) { (void)Edge; }
  virtual void SizingTracked(TRect& NewBounds, const TRect& StartBounds) {
    (void)NewBounds;
    (void)StartBounds;
  }
  virtual void SizingCommitted() {}
  virtual void SizingEnded() {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WMContextMenu(TWMContextMenu& Message) override;

  // Fires OnDockChangingHidden unless destroying.
  virtual void FireDockChangingHidden(bool Floating, TBarDock* DockingTo);
  // Run at the end of Loaded; empty here.
  virtual void LoadedHook() {}
  // Exempts a child from PointBlocksDrag; none here.
  virtual bool IgnoresChild(TControl* Control);

  // Whether the window is shown now: showing and not being re-parented.
  bool VisibleNow();
  // Shows or hides the window to match VisibleNow.
  void RefreshShownState();
  void ApplyShownState();

  // Lowered around the family's own bounds changes.
  int SetBoundsGuard() const { return setBoundsGuard_; }
  int& RowLengthLimit() { return rowLengthLimit_; }
  // Whether the window is anchored to both of the parent's opposite edges.
  bool AnchoredLeftAndRight() const;
  bool AnchoredTopAndBottom() const;

 private:
  // Moves the control to AParent keeping its window, with the state flags;
  // false when the window's insertion freed it.
  bool MoveWindowTo(TWinControl* AParent, TBarDock* NewDock, bool NewFloating);
  bool IsSizeStored() const { return !docked_ && !floating_; }
  bool IsLastDockStored() const { return !currentDock_; }
  // The parent form a free-standing window goes to; raises without one.
  TWinControl* RequiredParentForm();
  void ReadSavedAtRunTime(TReader* Reader);
  void WriteSavedAtRunTime(TWriter* Writer);
  // Makes the system draw the frame again without moving the window.
  void RecalcFrame();
  void SetCloseButtonHot(bool Value);

  // Fields in the order the family keeps them.
  bool autoResize_ = true;
  int dockPos_ = -1;
  int dockRow_ = 0;
  int effectivePos_ = 0;
  int effectiveRow_ = -1;
  bool docked_ = false;
  TBarDock* currentDock_ = nullptr;
  TBarDock* defaultDock_ = nullptr;
  TBarDock* lastDock_ = nullptr;
  int rowLengthLimit_ = 0;
  bool floating_ = false;
  bool activateParent_ = true;
  bool hideWhenInactive_ = true;
  bool closeButton_ = true;
  bool closeButtonWhenDocked_ = false;
  bool fullSize_ = false;
  bool resizable_ = true;
  bool showCaption_ = true;
  bool stretch_ = false;
  bool useLastDock_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  TBarDockMode dockMode_ = dmCanFloat;
  TBarDragHandleStyle dragHandleStyle_ = dhSingle;
  TBarDockableTo dockableTo_{dpTop, dpBottom, dpLeft, dpRight};
  TBarFloatingMode floatingMode_ = fmOnTopOfParentForm;
  bool smoothDrag_ = true;
  BYTE sizingOptions_ = 3;  // bit 0 corner sizing, bit 1 cursor clipping
  int crossSize_ = 0;
  bool newRow_ = false;
  int setBoundsGuard_ = 0;
  int sizeLock_ = 0;
  bool sizePending_ = false;
  int moveSuppression_ = 0;
  int reparenting_ = 0;
  bool inactiveCaption_ = false;
  TPoint floatingPosition_;
  bool floatingPositionKnown_ = false;  // stored since the window was made
  bool savedAtRunTime_ = false;
  bool dragging_ = false;
  bool closeButtonPressed_ = false;
  bool closeButtonHot_ = false;
  TBarFloatingWindowParent* floatingParent_ = nullptr;

 protected:
  void SetSizingOptions(BYTE Value) { sizingOptions_ = Value; }
  BYTE SizingOptions() const { return sizingOptions_; }

  // --- the floating state (BarDockableFloating.cpp)
 public:
  // The frame a floating window's host draws around it: the system's sizing
  // frame when Resizable, else its fixed frame.
  virtual void GetFloatingBorderSize(TPoint& Size);
  // The class of window a floating window lives in.
  virtual TComponentClass FloatingHostClass();
  // The window this one floats in (owned); nil when it never floated.
  TBarFloatingWindowParent* FloatingParent() const { return floatingParent_; }
  // Where the floating host goes on the screen; moves it there when floating.
  TPoint FloatingPosition() const { return floatingPosition_; }
  void StoreFloatingPosition(const TPoint& TopLeft);
  // Moves the floating host fully onto the work area of its monitor; with
  // OnlyWhenOff only when no part of it is on that work area.
  void KeepOnScreen(bool OnlyWhenOff);
  // Docked (and allowed to float): floats, where it was docked the first
  // time. Otherwise goes into LastDock or, without one, to the start of
  // DefaultDock's first row.
  void ToggleDocking();
  // Whether the floating caption is painted inactive.
  bool InactiveCaption() const { return inactiveCaption_; }
  // Whether the floating frame offers the corners for sizing.
  bool CornerSizing() const { return (sizingOptions_ & 1) != 0; }
  // Makes the floating host topmost or not, as the mode and the owner want.
  void ApplyTopmostState();
  // A floating window is stored without parent.
  bool HasParent() const override;
  TComponent* GetParentComponent() const override;
  // Watches activation, shown forms and destroyed owners for every floating
  // window.
  static void FloatingHook(THookPoint Code, HWND Wnd, WPARAM WParam, LPARAM LParam);

 protected:
  void Unlink() override;

 private:
  // The parent when it is a floating host.
  TBarFloatingWindowParent* HostWindow() const;
  // Joins or leaves the list of floating windows as the state says; a
  // window that joins has its host moved to the floating position.
  void UpdateFloatingRegistration();
  // Frees the floating host the window has just left, unless a smooth drag
  // still uses it.
  void ReleaseFloatingHost(TWinControl* OldParent);
  // Places the host just above its owner form and the windows it owns.
  void PlaceHostAboveOwner(HWND Owner);
  void ConvertLoadedFloatingPosition();
  // Registers FloatingHook while the window floats, unregisters it after.
  void RegisterFloatingHook(bool Register);
  // Leaves the floating list, frees the host and unregisters the hook;
  // after the window's own destruction.
  void ForgetFloatingState();

  bool floatingHookRegistered_ = false;

  // --- the docked frame: rings, drag handle, close button, dock background

 public:
  // The family's non-client hit-test codes of a docked window: its drag
  // handle and border, and its close button.
  static constexpr LRESULT HitDragHandle = 2000;
  static constexpr LRESULT HitCloseButton = 2001;

  // Paints the frame of a docked window: into DC when DrawToDC, otherwise
  // into the window's own DC limited to Region (0 or 1: the whole frame).
  virtual void PaintDockedFrame(bool DrawToDC, HDC DC, HRGN Region);
  // Follows a press on a button of Wnd's frame while the mouse stays
  // captured: SetPressed tells whether the cursor is over the button
  // (OverButton). True when the left button is released over it.
  static bool TrackButtonPress(HWND Wnd, const std::function<bool()>& OverButton,
                               const std::function<void(bool)>& SetPressed);
  // The dock's palette when docked, else 0.
  HPALETTE GetPalette();
  bool CloseButtonPressed() const { return closeButtonPressed_; }
  bool CloseButtonHot() const { return closeButtonHot_; }

 protected:
  // The window moved over its dock's background: repaints it at once,
  // without flicker.
  void PaintNow();

 private:
  // The dock when it draws a background (with OnToolbars, one that the
  // windows show too); nil otherwise.
  TBarDock* BackgroundDock(bool OnToolbars);
  void RedrawDockedFrame();
  void SetCloseButtonPressed(bool Value);
  // Whether the cursor is over the docked close button.
  bool CursorOverCloseButton();
  void DockedHitTest(TMessage& Message);
  bool DockedSetCursor(TMessage& Message);
  bool EraseDockedBackground(TMessage& Message);
};

// The first visible, enabled top-level window of the thread other than
// Except and the application's window, preferring one that is not topmost;
// 0 when there is none.
HWND FindActivatableWindow(HWND Except);
