// The windowed base class of the family's controls: its own scroll bars and
// size grip drawn by the look-and-feel painter, a visibility calculation of
// those bars that settles before the layout is applied, a border painted by
// the painter, a mouse-capture object, a popup menu that may be any
// component offering a popup-menu interface, focus rules, font listeners and
// destroy watches that let code notice the control's end while it is still
// handling a message.
//
// The unit also loads the family's cursors at start-up and keeps the
// settings controller that tells every control when the system's scroll
// bar metrics change.
#pragma once

#include <windows.h>

#include <vector>

#include "Controls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "Menus.h"
#include "StartupTable.h"
#include "TypInfo.h"
#include "kxClasses.h"
#include "kxGraphics.h"
#include "kxLookAndFeel.h"
#include "kxScrollBar.h"
#include "kxStyles.h"  // IkxFontListener

class TkxControl;
class TkxControlChildComponent;
class TkxDragAndDropObject;
class TkxDragControlObject;

// ---------------------------------------------------------------------------
// Messages, cursors and small types

// The system's scroll bar metrics changed; sent to every control with its own scroll bars.
inline constexpr UINT KXM_NCSIZECHANGED = 0x8131;

// The family's cursors in the screen's cursor table.
inline constexpr TCursor crkxDragCopy = 2100;
inline constexpr TCursor crkxFullScroll = 2101;
inline constexpr TCursor crkxHorScroll = 2102;
inline constexpr TCursor crkxVerScroll = 2103;
inline constexpr TCursor crkxUpScroll = 2104;
inline constexpr TCursor crkxRightScroll = 2105;
inline constexpr TCursor crkxDownScroll = 2106;
inline constexpr TCursor crkxLeftScroll = 2107;
inline constexpr TCursor crkxRemove = 2108;
inline constexpr TCursor crkxVertSize = 2109;
inline constexpr TCursor crkxHorzSize = 2110;
inline constexpr TCursor crkxMultiDrag = 2111;
inline constexpr TCursor crkxNoDrop = 2112;
inline constexpr TCursor crkxDrag = 2113;
inline constexpr int kxCursorCount = 14;
// The resource names of the cursors 2100 to 2113, in order.
extern const char* const kxCursorNames[kxCursorCount];

enum TkxControlBorderStyle { kxcbsNone, kxcbsDefault };
KL_ENUM_INFO(TkxControlBorderStyle, "kxcbsNone", "kxcbsDefault")

// The keys a control asks the dialog manager for (WM_GETDLGCODE).
enum TkxWantedKey { kxwkAll, kxwkArrows, kxwkChars, kxwkTab };
using TkxWantedKeys = TSet<TkxWantedKey, 8>;

enum TkxDragAndDropState { ddsNone, ddsStarting, ddsInProcess };

// Directions of ScrollByDirection.
enum TkxScrollDirection { kxsdNone, kxsdLeft, kxsdRight, kxsdUp, kxsdDown };

// ---------------------------------------------------------------------------
// Interfaces

// A popup menu of any kind a control's PopupMenu may name.
struct IkxPopupMenu : IInterface {
  KL_INTERFACE_ID(IkxPopupMenu, "{61EEDA7D-88CC-45BF-8A00-5C25174D6501}")
  // Shows the menu at the screen point.
  virtual void Popup(int X, int Y) = 0;

 protected:
  ~IkxPopupMenu() = default;
};

// An object holding a control's mouse capture, told when it loses it.
struct IkxMouseCaptureObject : IInterface {
  KL_INTERFACE_ID(IkxMouseCaptureObject, "{ACB73657-6066-4564-9A3D-D4D0273AA82F}")
  virtual void DoCancelMode() = 0;

 protected:
  ~IkxMouseCaptureObject() = default;
};

// Told by mouse tracking that the pointer left the tracked area.
struct IkxMouseTrackingCaller : IInterface {
  KL_INTERFACE_ID(IkxMouseTrackingCaller, "{84A4BCBE-E001-4D60-B7A6-75E2B0DCD3E9}")
  virtual void MouseLeave() = 0;

 protected:
  ~IkxMouseTrackingCaller() = default;
};

// A tracking listener that decides itself where the pointer counts as inside.
struct IkxMouseTrackingHitTest : IInterface {
  KL_INTERFACE_ID(IkxMouseTrackingHitTest, "{3A5D973B-F016-4F22-80B6-1D35668D7743}")
  // P in client coordinates of the tracked control.
  virtual bool IsPointInside(const TPoint& P) = 0;

 protected:
  ~IkxMouseTrackingHitTest() = default;
};

// ---------------------------------------------------------------------------
// Drag and drop

// Class references of the own drag-and-drop objects: the virtual constructor.
class TkxDragAndDropObjectMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxDragAndDropObject* CreateForControl(TkxControl* AControl) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxDragAndDropObject* CreateForControl(TkxControl* AControl) const override;
  };
};
using TkxDragAndDropObjectClass = const TkxDragAndDropObjectMeta*;

// An operation of the control's own drag and drop (moving columns, sizing
// edges and the like): it follows the mouse while the control holds the capture.
class TkxDragAndDropObject : public TObject {
  KL_CLASS_META_EXTERN(TkxDragAndDropObject, TObject, TkxDragAndDropObjectMeta)
 public:
  explicit TkxDragAndDropObject(TkxControl* AControl);

  TkxControl* Control() const { return control_; }
  TkxCanvas* Canvas() const { return canvas_; }
  bool PendingPaint() const { return pendingPaint_; }
  // Stores it; PendingPaintChanged only when it changes.
  void SetPendingPaint(bool Value);
  TPoint CurMousePos() const { return curMousePos_; }
  TPoint PrevMousePos() const { return prevMousePos_; }

  // The steps the control drives.
  void DoBeginDragAndDrop();
  void DoDragAndDrop(const TPoint& P, bool& Accepted);
  void DoEndDragAndDrop(bool Accepted);

  virtual void PendingPaintChanged() {}
  virtual TCursor GetDragCursor(bool Accepted) { return Accepted ? crDrag : crNoDrop; }
  // False: the operation waits until the mouse leaves the drag-detect area.
  virtual bool StartsImmediately() { return false; }

 protected:
  // The last step of ending.
  virtual void DragEnded(bool) {}
  virtual void DragStarted() { PendingPaintChanged(); }
  virtual void DragMoved(const TPoint& P, bool& Accepted);
  // The first step of ending.
  virtual void DragEnding(bool) { SetPendingPaint(true); }

 private:
  TkxControl* control_;
  TkxCanvas* canvas_;
  bool pendingPaint_ = false;
  TPoint curMousePos_{-1, -1};
  TPoint prevMousePos_{-1, -1};
};

template <class Base, class C>
TkxDragAndDropObject* TkxDragAndDropObjectMeta::Ctor<Base, C>::CreateForControl(
    TkxControl* AControl) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxControl*>) {
    return Base::CreateForControl(AControl);
  } else {
    return ::Create<C>(AControl);
  }
}

// Class references of the framework drag objects a control makes for itself.
class TkxDragControlObjectMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TDragControlObject* CreateForControl(TControl* AControl) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TDragControlObject* CreateForControl(TControl* AControl) const override;
  };
};
using TkxDragControlObjectClass = const TkxDragControlObjectMeta*;

// The framework drag object of the family's controls: the copy cursor with
// Ctrl held; it frees itself when the operation ends.
class TkxDragControlObject : public TDragControlObject {
  KL_CLASS_META_EXTERN(TkxDragControlObject, TDragControlObject, TkxDragControlObjectMeta)
 public:
  explicit TkxDragControlObject(TControl* AControl) : TDragControlObject(AControl) {}
  TCursor GetDragCursor(bool Accepted, int X, int Y) override;
  // The framework frees it once Finished ran: it still asks the object
  // after Finished, so the object may not free itself there.
  bool AutoFree() const override { return true; }
};

template <class Base, class C>
TDragControlObject* TkxDragControlObjectMeta::Ctor<Base, C>::CreateForControl(
    TControl* AControl) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TControl*>) {
    return Base::CreateForControl(AControl);
  } else {
    return ::Create<C>(AControl);
  }
}

// The drag images of the family's controls.
class TkxDragImageList : public TDragImageList {
  KL_CLASS_EXTERN(TkxDragImageList, TDragImageList)
 public:
  explicit TkxDragImageList(TComponent* AOwner) : TDragImageList(AOwner) {}
};
using TkxDragImageListClass = const TDragImageList::MetaClass*;

// ---------------------------------------------------------------------------
// The own scroll bars and the size grip

// What the visibility calculation prepares for one bar before anything is applied.
struct TkxScrollBarData {
  int Min = 0;
  int Max = 100;
  int Position = 0;
  int PageSize = 0;
  TScrollBarInc SmallChange = 1;
  TScrollBarInc LargeChange = 1;
  bool Enabled = true;
  bool Visible = false;
  // The caller allowed showing and the control's ScrollBars includes the kind.
  bool AllowShow = false;
  bool AllowHide = false;
};

class TkxControlScrollBar : public TkxScrollBar {
  KL_CLASS_EXTERN(TkxControlScrollBar, TkxScrollBar)
 public:
  explicit TkxControlScrollBar(TComponent* AOwner);
  // Follows the owning control's look and feel.
  void AfterConstruction() override;

  TkxScrollBarData Data;

 protected:
  // A left press gives the owner the focus first, when it may take it.
  virtual void FocusOwnerControl();
  void WndProc(TMessage& Message) override;
  void CMDesignHitTest(TMessage& Message) override { Message.Result = 1; }
};

// The square between the two bars.
class TkxSizeGrip : public TCustomControl {
  KL_CLASS_EXTERN(TkxSizeGrip, TCustomControl)
 public:
  explicit TkxSizeGrip(TComponent* AOwner);

 protected:
  void Paint() override;
};

// ---------------------------------------------------------------------------
// TkxControl

class TkxControl : public TCustomControl {
  KL_CLASS_META_EXTERN(TkxControl, TCustomControl, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxControl(TComponent* AOwner);
  ~TkxControl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TkxControlBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TkxControlBorderStyle Value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value);
  TkxLookAndFeel* LookAndFeel() const { return lookAndFeel_; }
  // Copies the given look and feel.
  void SetLookAndFeel(TkxLookAndFeel* Value) { lookAndFeel_->Assign(Value); }
  // A TPopupMenu or a component offering IkxPopupMenu; anything else becomes nil.
  TComponent* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TComponent* Value);
  // The framework's own member is inert; this one draws the parent's background.
  bool ParentBackground() const { return parentBackground_; }
  void SetParentBackground(bool Value);

  // The canvas wrapper while the window exists, else a screen canvas.
  TkxCanvas* GetPaintCanvas();
  TkxCanvas* KxCanvas() const { return canvas_; }
  TkxControlScrollBar* HScrollBar() const { return hScrollBar_; }
  TkxControlScrollBar* VScrollBar() const { return vScrollBar_; }
  TkxSizeGrip* SizeGrip() const { return sizeGrip_; }
  TObject* CaptureObject() const { return captureObject_; }
  TkxWantedKeys WantedKeys() const { return wantedKeys_; }
  TPoint MouseDownPos() const { return mouseDownPos_; }
  TCursor DefaultCursor() const { return defaultCursor_; }
  TkxDragAndDropState DragAndDropState() const { return dragAndDropState_; }
  // The own drag-and-drop object, made on first request.
  TkxDragAndDropObject* DragAndDropObject();
  bool HasDragAndDropObject() const { return dragAndDropObject_ != nullptr; }
  // Descendants may name another class of drag-and-drop objects.
  void SetDragAndDropObjectClass(TkxDragAndDropObjectClass Value) {
    dragAndDropObjectClass_ = Value;
  }
  // The drag images of the running framework drag; nil outside one.
  TDragImageList* DragImageList() const { return dragImages_; }

  // Prepares one bar's data; called from ComputeScrollBarParams.
  void SetScrollBarInfo(TScrollBarKind AKind, int AMin, int AMax, int AStep, int APage,
                        int APosition, bool AAllowShow, bool AAllowHide);
  bool IsHScrollBarVisible();
  bool IsVScrollBarVisible();
  void ScrollByDirection(TkxScrollDirection ADirection);
  void SetWantedKeys(TkxWantedKeys Value) { wantedKeys_ = Value; }
  // The previous object is told (IkxMouseCaptureObject); the mouse capture
  // follows whether an object is set.
  void SetCaptureObject(TObject* AObject);
  void RegisterListener(IkxFontListener* AFontListener);
  void RemoveFontListener(IkxFontListener* AFontListener);
  int FontListenerCount() const { return static_cast<int>(fontListeners_.size()); }
  // The variable is set to nil when the control is destroyed.
  template <class T>
  void AddDestroyWatch(T*& AControlVariable) {
    destroyWatches_.push_back(reinterpret_cast<void**>(&AControlVariable));
  }
  template <class T>
  void RemoveDestroyWatch(T*& AControlVariable) {
    RemoveDestroyWatchSlot(reinterpret_cast<void**>(&AControlVariable));
  }
  int DestroyWatchCount() const { return static_cast<int>(destroyWatches_.size()); }
  // Only while the window exists.
  void InvalidateRect(const TRect& R, bool EraseBackground);
  bool IsPointNearMouseDown(int X, int Y) const;
  // Posts WM_MOUSEMOVE with the point, or with the cursor's position.
  void PostMouseMove(const TPoint& P);
  void PostMouseMove();
  // Whether the control may take the focus now (its form too).
  virtual bool CanFocusNow();
  // True from the start of the control's destruction on (its Free has begun).
  bool IsDestroying() const { return Freeing() || ComponentState().Contains(csDestroying); }
  // Ends a drag and drop of the control's own protocol and frees its object;
  // ignored while one finish runs. Public: a control's controller objects
  // end the operations they run on it.
  void FinishDragAndDrop(bool Accepted);

  TNotifyEvent OnFocusChanged;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  // The table of virtual operations.
  virtual bool ShowPopupMenuAt(TComponent* AMenu, int X, int Y);
  virtual void ParentBackgroundChanged() {}
  // Runs after a button press was handled.
  virtual void MouseDownCompleted(TMouseButton Button, int X, int Y);
  virtual bool CanAutoDragAt(int X, int Y, TShiftState Shift);
  virtual void PreMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUpCleanup();
  virtual bool FocusesOnMouseDown();
  virtual bool CanFocusByMouse() { return FocusesOnMouseDown(); }
  virtual int GetBorderWidth();
  virtual void GetControlBounds(TRect& R);
  virtual void GetContentBounds(TRect& R);
  virtual TCursor GetCursorAt(int X, int Y);
  virtual bool IsDesigning() { return ComponentState().Contains(csDesigning); }
  virtual bool IsFocusedControl() { return Focused(); }
  // 0 none, 1 horizontal, 2 vertical.
  virtual int GetWheelScrollKind() { return IsVScrollBarVisible() ? 2 : 0; }
  virtual bool NeedsBackgroundErase() { return false; }
  virtual void AttachScrollBars();
  virtual bool IsOwnScrollControl(TControl* AControl);
  virtual TkxCustomLookAndFeelPainterClass GetPainterClass();
  virtual void LookAndFeelValuesChanged(TkxLookAndFeel* Sender,
                                        TkxLookAndFeelValues AChangedValues);
  virtual void GetHScrollBarBounds(TRect& R);
  virtual void GetSizeGripBounds(TRect& R);
  virtual void GetVScrollBarBounds(TRect& R);
  virtual void ComputeScrollBarParams() {}
  virtual bool IsScrollBarRangeChecked(TScrollBarKind AKind);
  virtual bool UsesOwnScrollBars() { return true; }
  virtual void ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos);
  virtual void ArrangeScrollBars();
  virtual void RefreshScrollBars();
  virtual TkxDragAndDropObjectClass GetDragDropObjectClass();
  virtual void PaintDragImage(TkxCanvas* ACanvas, const TRect& R);
  virtual TkxDragImageListClass GetDragImageListClass();
  virtual TSize GetDragImageSize() { return TSize(0, 0); }
  virtual bool ProvidesDragImages() { return false; }
  // The list becomes GetDragImageSize and holds one image PaintDragImage draws.
  virtual void FillDragImageList(TDragImageList* AImageList);
  virtual bool AllowsDragAt(int X, int Y);

  // Hooks.
  virtual bool AllowUnfocusedMouseDown() { return false; }
  virtual void BoundsChanged() { RefreshScrollBars(); }
  virtual bool CanBeginDragAt(int X, int Y);
  virtual void CursorChanged() { defaultCursor_ = Cursor(); }
  virtual void DoCancelMode() { SetCaptureObject(nullptr); }
  virtual void FocusChanged();
  virtual void FontChanged();
  virtual bool GetDesignHitTest(int X, int Y, TShiftState Shift);
  virtual TkxDragControlObjectClass GetDragObjectClass();
  virtual bool AllowFocus() { return true; }
  virtual void MouseEnter(TControl* AControl);
  virtual void MouseLeave(TControl* AControl);
  virtual void TextChanged() {}
  virtual void ColorChanged() {}
  virtual void VisibleChanged() {}
  virtual void AttachChildComponent(TkxControlChildComponent* C);
  virtual void DetachChildComponent(TkxControlChildComponent* C);
  virtual bool StartDragAndDrop(const TPoint& P);
  // Starts dragging: the object begins, the control takes the capture and
  // keeps the screen cursor of the moment.
  virtual void BeginDragAndDrop();
  virtual void DragAndDropMove(const TPoint& P, bool& Accepted);
  virtual void EndDragAndDrop(bool Accepted);
  virtual bool ConfirmStartDrag(TDragObject* ADragObject);

  // The visibility the calculation arrived at (while calculating) for a kind.
  bool IsCalculatingScrollBars() const { return calculatingScrollBars_; }

  // The framework's mouse and drag handling.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DoStartDrag(TDragObject*& ADragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  TDragImageList* GetDragImages() override;

 protected:
  void Unlink() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Resize() override;
  void Paint() override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

  void WMCancelMode(TWMCancelMode& Message) override;
  void WMContextMenu(TWMContextMenu& Message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMNCCalcSize(TWMNCCalcSize& Message) override;
  void WMPaint(TWMPaint& Message) override;
  void WMSetCursor(TWMSetCursor& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMCursorChanged(TMessage& Message) override;
  void CMDesignHitTest(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void CMVisibleChanged(TMessage& Message) override;
  // KXM_NCSIZECHANGED: the bars take the system's new thickness.
  virtual void KXMNCSizeChanged(TMessage& Message);

  // Back to none outside a finish also cancels the mouse mode.
  void SetDragAndDropState(TkxDragAndDropState Value);

 private:
  void ScrollBarScroll(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos);
  void LookAndFeelChangedHandler(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChangedValues);
  void RemoveDestroyWatchSlot(void** ASlot);
  void ClearDestroyWatches();
  void DestroyScrollBars();
  TkxScrollBarData& DataOf(TScrollBarKind AKind);
  TkxControlScrollBar* BarOf(TScrollBarKind AKind) const;
  // The bars' data: ComputeScrollBarParams until it settles, then the mutual check.
  void CalculateScrollBars();
  void ApplyScrollBarData(TkxControlScrollBar* ABar);

  TkxControlBorderStyle borderStyle_ = kxcbsNone;
  TScrollStyle scrollBars_ = ssBoth;
  TkxLookAndFeel* lookAndFeel_ = nullptr;
  TComponent* popupMenu_ = nullptr;
  bool parentBackground_ = true;
  bool paintedParentBackground_ = true;
  TkxCanvas* canvas_ = nullptr;
  TkxScreenCanvas* screenCanvas_ = nullptr;
  TkxControlScrollBar* hScrollBar_ = nullptr;
  TkxControlScrollBar* vScrollBar_ = nullptr;
  TkxSizeGrip* sizeGrip_ = nullptr;
  bool calculatingScrollBars_ = false;
  bool refreshingScrollBars_ = false;
  bool scrollBarsOscillating_ = false;
  bool savedHVisible_ = false;
  bool savedVVisible_ = false;
  TObject* captureObject_ = nullptr;
  TPoint mouseDownPos_;
  TCursor defaultCursor_ = crDefault;
  TkxDragAndDropState dragAndDropState_ = ddsNone;
  TkxDragAndDropObject* dragAndDropObject_ = nullptr;
  TkxDragAndDropObjectClass dragAndDropObjectClass_ = nullptr;
  TCursor dragAndDropSavedCursor_ = crDefault;
  bool finishingDragAndDrop_ = false;
  TDragImageList* dragImages_ = nullptr;
  TkxWantedKeys wantedKeys_;
  std::vector<IkxFontListener*> fontListeners_;
  std::vector<void**> destroyWatches_;
  bool registered_ = false;
};

// ---------------------------------------------------------------------------
// TkxControlChildComponent

class TkxControlChildComponentMeta : public TPublishedMeta<TComponentMeta> {
 public:
  using TPublishedMeta<TComponentMeta>::TPublishedMeta;
  // The virtual constructor with the control's owner as owner (AAssignOwner)
  // or none, then SetControl.
  TkxControlChildComponent* CreateForControl(TkxControl* AControl, bool AAssignOwner = true) const;
};
using TkxControlChildComponentClass = const TkxControlChildComponentMeta*;

// A component that belongs to a control (a grid's views).
class TkxControlChildComponent : public TkxComponent {
  KL_CLASS_META_EXTERN(TkxControlChildComponent, TkxComponent, TkxControlChildComponentMeta)
 public:
  explicit TkxControlChildComponent(TComponent* AOwner) : TkxComponent(AOwner) {}
  void BeforeDestruction() override;

  TkxControl* Control() const { return control_; }
  virtual bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
  // Stores it; the link is dropped when the control goes first.
  virtual void SetControl(TkxControl* AControl);
  bool IsLoading() const { return ComponentState().Contains(csLoading); }

  TComponent* GetParentComponent() const override { return control_; }
  bool HasParent() const override { return control_ != nullptr; }
  void SetParentComponent(TComponent* Value) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TkxControl* control_ = nullptr;
};

// ---------------------------------------------------------------------------
// The settings controller

// Hears of system setting changes through a hidden window, which exists
// while at least one control is registered, and tells the registered
// controls that the scroll bar metrics may have changed.
class TkxSettingsController : public TObject {
  KL_CLASS_EXTERN(TkxSettingsController, TObject)
 public:
  TkxSettingsController() = default;
  ~TkxSettingsController() override;

  void AddControl(TkxControl* AControl);
  void RemoveControl(TkxControl* AControl);
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  HWND WindowHandle() const { return window_; }

 private:
  void WndProc(TMessage& Message);
  std::vector<TkxControl*> controls_;
  HWND window_ = nullptr;
};

// The controller, made on first use while the unit runs; nil outside it.
TkxSettingsController* SettingsController();

// ---------------------------------------------------------------------------
// Unit routines

// Shows a popup menu for ACaller at the screen point: a component offering
// IkxPopupMenu, or a TPopupMenu whose AutoPopup is on. False when nothing showed.
bool PopupMenuAtPoint(TControl* ACaller, TComponent* AComponent, int X, int Y);

// The work area of the monitor nearest to P, else the system's work area.
void GetMonitorWorkArea(const TPoint& P, TRect& R);
// The two entries GetMonitorWorkArea looks up in "USER32" at start-up; nil
// when absent (tests clear them to take the fallback).
struct TkxMonitorFunctions {
  HMONITOR(WINAPI* MonitorFromPoint)(POINT, DWORD) = nullptr;
  BOOL(WINAPI* GetMonitorInfoA)(HMONITOR, LPMONITORINFO) = nullptr;
};
TkxMonitorFunctions& MonitorFunctions();

TPoint GetMouseCursorPos();
// Whether P is still inside the drag dead zone around AStart: the square of
// half-size Mouse.DragThreshold (left and top inside, right and bottom not).
bool IsWithinDragThreshold(const TPoint& AStart, const TPoint& P);
// R, in the client coordinates of AFrom, into those of ATo.
TRect MapRectBetweenWindows(const TRect& R, HWND AFrom, HWND ATo);
int GetDoubleClickInterval();
bool IsCtrlPressed();
// The key state IsCtrlPressed reads (GetAsyncKeyState); tests put their own.
using TkxAsyncKeyStateFunction = SHORT(WINAPI*)(int);
TkxAsyncKeyStateFunction& AsyncKeyStateFunction();
char KeyToChar(WORD AKey);
bool IsComponentLoading(TComponent* AComponent);
// There is no form designer: nothing to tell.
void MarkDesignerModified(TComponent* AComponent);

// Whether the mouse leaves the dead zone around the cursor (the square of
// half-size Mouse.DragThreshold) while Wnd holds the capture, read from a
// private message loop: 1 drag, 0 a button released, 2 cancelled (Esc, the
// capture lost, the loop's end). The capture is released afterwards.
int DetectMouseDrag(HWND Wnd);

// Middle-button panning of a control with a visible own scroll bar: an
// indicator around the starting point, and scrolling in the direction of the
// pointer, faster with the distance, on a 20 ms timer, while a private loop
// runs. The steps are open so that they can be driven one by one.
class TkxPanning {
 public:
  // S: the starting point on the screen.
  TkxPanning(TkxControl* AControl, const TPoint& S);
  ~TkxPanning();
  TkxPanning(const TkxPanning&) = delete;
  TkxPanning& operator=(const TkxPanning&) = delete;

  // The loop; it returns when it ended. Without a visible bar nothing runs.
  void Run();
  // The pointer moved to the screen point P: direction, speed and cursor.
  void MoveTo(const TPoint& P);
  // A tick of the timer: every (13 - speed)-th scrolls.
  void Tick();

  TkxScrollDirection Direction() const { return direction_; }
  int Speed() const { return speed_; }
  int TickCount() const { return ticks_; }
  bool LeftDeadZone() const { return leftDeadZone_; }
  TCursor Cursor() const;
  TRect DeadZone() const;
  HWND Indicator() const { return indicator_; }
  int BitmapWidth() const { return bitmapSize_.cx; }

 private:
  void CreateIndicator();
  void DestroyIndicator();
  void ApplyCursor();

  TkxControl* control_;
  TPoint start_;
  bool h_, v_;
  TkxScrollDirection direction_ = kxsdNone;
  int speed_ = 1;
  int ticks_ = 0;
  bool leftDeadZone_ = false;
  HWND indicator_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  TSize bitmapSize_{29, 29};
  UINT_PTR timer_ = 0;
};

// Mouse tracking: a 10 ms timer per listener that tells it when the pointer
// left Bounds (client coordinates of AControl); a second start for the same
// listener does nothing. The timer stops when its control goes.
void StartMouseTracking(TControl* AControl, const TRect& Bounds, IkxMouseTrackingCaller* AListener);
void StopMouseTracking(IkxMouseTrackingCaller* AListener);

class TMouseTrackingTimer : public TTimer {
  KL_CLASS_EXTERN(TMouseTrackingTimer, TTimer)
 public:
  TMouseTrackingTimer(TControl* AControl, const TRect& ABounds, IkxMouseTrackingCaller* AListener);
  TControl* Control() const { return control_; }
  IkxMouseTrackingCaller* Listener() const { return listener_; }
  // The screen rectangle.
  TRect Bounds() const { return bounds_; }
  // One tick: whether the pointer is still inside, else the leave.
  void Timer() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TControl* control_;
  TRect bounds_;
  IkxMouseTrackingCaller* listener_;
};

// The running tracking timers (made on first use, freed at shut-down).
std::vector<TMouseTrackingTimer*>& MouseTrackingTimerList();

// A nested hourglass: the first begin saves the screen cursor, the last end restores it.
void BeginHourglassCursor();
void EndHourglassCursor();

// Start-up: the cursors into the screen's table and "USER32" for the
// monitor entries. Shut-down frees leftover tracking timers, the settings
// controller and the library.
void InitializeControls();
void FinalizeControls();
inline constexpr TUnitEntry kxControlsUnit{"kxControls", InitializeControls, FinalizeControls};
