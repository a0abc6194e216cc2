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
#include "Forms.h"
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
  KL_CLASS(TkxControlScrollBar, TkxScrollBar)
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
  KL_CLASS(TkxSizeGrip, TCustomControl)
 public:
  explicit TkxSizeGrip(TComponent* AOwner);

 protected:
  void Paint() override;
};

// ---------------------------------------------------------------------------
// TkxControl

class TkxControl : public TCustomControl {
  KL_CLASS_META(TkxControl, TCustomControl, TPublishedMeta<TComponentMeta>)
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
  virtual void PaintDragImage(TkxCanvas* ACanvas, const TRect& R);
  virtual TSize GetDragImageSize() { return TSize(0, 0); }
  virtual bool ProvidesDragImages() { return false; }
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
  virtual bool AllowFocus() { return true; }
  virtual void MouseEnter(TControl* AControl);
  virtual void MouseLeave(TControl* AControl);
  virtual void TextChanged() {}
  virtual void ColorChanged() {}
  virtual void VisibleChanged() {}
  virtual void AttachChildComponent(TkxControlChildComponent* C);
  virtual void DetachChildComponent(TkxControlChildComponent* C);
  virtual bool StartDragAndDrop(const TPoint& P);
  virtual void BeginDragAndDrop() {}
  virtual void DragAndDropMove(const TPoint& P, bool& Accepted);
  virtual void EndDragAndDrop(bool Accepted);
  virtual bool ConfirmStartDrag(TDragObject* ADragObject);

  // The visibility the calculation arrived at (while calculating) for a kind.
  bool IsCalculatingScrollBars() const { return calculatingScrollBars_; }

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

  // Ends a drag and drop of the control's own protocol.
  void FinishDragAndDrop(bool Accepted);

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
  KL_CLASS_META(TkxControlChildComponent, TkxComponent, TkxControlChildComponentMeta)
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
  KL_CLASS(TkxSettingsController, TObject)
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
char KeyToChar(WORD AKey);
bool IsComponentLoading(TComponent* AComponent);
// There is no form designer: nothing to tell.
void MarkDesignerModified(TComponent* AComponent);

// Start-up: the cursors into the screen's table and "USER32" for the
// monitor entries. Shut-down frees the settings controller and the library.
void InitializeControls();
void FinalizeControls();
inline constexpr TUnitEntry kxControlsUnit{"kxControls", InitializeControls, FinalizeControls};
