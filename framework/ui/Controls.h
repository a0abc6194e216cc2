// Controls: the visual component classes and their message machinery.
//
// TControl is a control without a window of its own (its parent draws it and
// routes mouse messages to it); TWinControl owns a window, created on demand,
// whose messages reach the object through WindowProc (replaceable), WndProc,
// Dispatch (the message handlers, named after their message) and
// DefaultHandler (the window class's own procedure). TCustomControl and
// TGraphicControl add a canvas and Paint.
//
// Unit state: the control holding the mouse capture, the control under the
// mouse (CM_MOUSEENTER / CM_MOUSELEAVE, LParam = the control) and the running
// drag operation. Shared state holds controls through TControlRef (a freed
// control reads nil), never as plain pointers.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "Alignment.h"
#include "Classes.h"
#include "ControlRef.h"
#include "Cursors.h"
#include "Graphics.h"
#include "Messages.h"
#include "TypInfo.h"
#include "Types.h"

class TControl;
class TWinControl;
class TCustomForm;
class TDragObject;
class TDragImageList;
class TBasicAction;
class TControlActionLink;
class TDragDockObject;

// ---------------------------------------------------------------------------
// Types

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind, 8>;
// The anchors that go with each alignment.
TAnchors AnchorAlign(TAlign Align);

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};
// Controls use bsNone and bsSingle; forms use them all.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
enum TBevelEdge { beLeft, beTop, beRight, beBottom };
using TBevelEdges = TSet<TBevelEdge, 8>;
using TBevelWidth = int;
using TBorderWidth = int;
using TCaption = AnsiString;
// Input method settings exist for the published interface only.
enum TImeMode {
  imDisable,
  imClose,
  imOpen,
  imDontCare,
  imSAlpha,
  imAlpha,
  imHira,
  imSKata,
  imKata,
  imChinese,
  imSHanguel,
  imHanguel
};
using TImeName = AnsiString;
// Always left to right.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
enum TDragMessage { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };
enum TDockOrientation { doNoOrient, doHorizontal, doVertical };

// Identifiers of the enumerations that controls publish.
KL_ENUM_INFO(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom")
KL_ENUM_INFO(TAnchorKind, "akLeft", "akTop", "akRight", "akBottom")
KL_ENUM_INFO(TScrollStyle, "ssNone", "ssHorizontal", "ssVertical", "ssBoth")
KL_ENUM_INFO(TScrollBarKind, "sbHorizontal", "sbVertical")
KL_ENUM_INFO(TFormBorderStyle, "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
             "bsSizeToolWin")
KL_ENUM_INFO(TBiDiMode, "bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
             "bdRightToLeftReadingOnly")
KL_ENUM_INFO(TDragMode, "dmManual", "dmAutomatic")
KL_ENUM_INFO(TTextLayout, "tlTop", "tlCenter", "tlBottom")
KL_ENUM_INFO(TDragKind, "dkDrag", "dkDock")

enum TOwnerDrawStateE {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateE, 16>;
// The owner-draw state of a DRAWITEMSTRUCT's itemState.
TOwnerDrawState OwnerDrawStateFromItemState(UINT ItemState);

enum TControlStyleE {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents
};
using TControlStyle = TSet<TControlStyleE, 32>;

enum TControlStateE {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
  csRecreating  // RecreateWnd is replacing the window: no show or hide is reported
};
using TControlState = TSet<TControlStateE, 16>;

// What CreateParams fills in for the window of a control.
struct TCreateParams {
  AnsiString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSA WindowClass{};
  AnsiString WinClassName;
};

inline constexpr const char* SCannotFocus = "Cannot focus a disabled or invisible window";
inline constexpr const char* SParentRequired = "Control '%s' has no parent window";
inline constexpr const char* SControlParentSetToSelf = "A control cannot have itself as its parent";
inline constexpr const char* SCannotDragForm = "Cannot drag a form";
inline constexpr const char* SWindowDCError = "Error creating window device context";

// Shift state from the MK_ flags of a mouse message.
TShiftState KeysToShiftState(WORD Keys);
// Shift state of a key message: Alt from the key data, Shift and Ctrl from the key state.
TShiftState KeyDataToShiftState(LONG KeyData);
TShiftState KeyboardStateToShiftState(const BYTE (&KeyboardState)[256]);
TShiftState KeyboardStateToShiftState();  // the thread's current key state

// Whether the character is the accelerator ("&x") of the caption, ignoring case.
bool IsAccel(WORD VK, const AnsiString& Str);

// Inside a catch block at a boundary the platform calls (a window procedure, a
// hook, a timer): hands the exception to the application's handler and
// swallows it, since it must not unwind through the platform's frames.
void ApplicationHandleException(TObject* Sender);

// A handler freed the control whose event it handled (or the form holding
// it): the path that fired the event ends, up to the window procedure of the
// message, which drops it silently (so does the application's handler), or
// up to the step that code outside the control asked of it (RunStep), which
// returns to that code. It is no Exception, so that no handler of errors
// takes it for one and goes on with the freed control.
class EControlFreed {};

// After a handler of AObject's event ran: ends the path when AObject is gone.
//   TLiveToken alive(this);
//   if (OnResize) OnResize(this);
//   EndPathIfFreed(alive);
inline void EndPathIfFreed(const TLiveToken& Alive) {
  if (!Alive) throw EControlFreed();
}

// Calls the handler of Sender's event, if any; the path ends when the
// handler freed Sender.
template <class E, class... A>
void FireEvent(TObject* Sender, const E& Event, A&&... Args) {
  if (!Event) return;
  TLiveToken alive(Sender);
  Event(Sender, std::forward<A>(Args)...);
  EndPathIfFreed(alive);
}

// The paths running on this thread, innermost last: each message a control
// handles (its window procedure, a Perform) and each step code asked of a
// control (RunStep). A control that dies loses its paths: their code must
// not go on with it.
class TDispatchScope {
 public:
  explicit TDispatchScope(const TObject* AControl);
  ~TDispatchScope();
  TDispatchScope(const TDispatchScope&) = delete;
  TDispatchScope& operator=(const TDispatchScope&) = delete;
  // No path runs: the code that called is no handler's path.
  static bool Outermost();
  // How many of the paths running lost their control.
  static int Lost();
  // Whether paths below this one lost their control since Lost() read ALost.
  bool LostBelow(int ALost) const;
  // AControl dies: the paths running for it are lost.
  static void Forget(const TObject* AControl);

 private:
  std::size_t index_;
};

// Within the scope, on this thread, Focused asks the system for the focus
// window once and answers from that: a data change refreshes many editors,
// each asking many times, and under some display drivers each question is a
// round trip to a server. A focus, activation, creation or destruction
// message reaching any control's window makes the next question ask again.
class TFocusQueryScope {
 public:
  TFocusQueryScope();
  ~TFocusQueryScope();
  TFocusQueryScope(const TFocusQueryScope&) = delete;
  TFocusQueryScope& operator=(const TFocusQueryScope&) = delete;
  // The focus window, asked of the system unless a scope knows it.
  static HWND FocusWindow();
  // How many times this thread asked the system so.
  static long long QueryCount();
  // The answer known may be stale: the next question asks.
  static void Forget();
};

// Runs a step that code asked of AControl (its bounds set, its picture
// painted into a bitmap) and that reaches handlers. When a handler frees
// AControl, the step ends there and returns to its caller normally, so that
// the caller's next statements run (a caller that touches AControl next
// checks that it lives). Only when a path running below lost its control
// meanwhile (a message of AControl or of a control holding it being handled,
// whose code must not go on) does that path end, as EndPathIfFreed ends it.
template <class F>
void RunStep(const TObject* AControl, F Step) {
  const int lost = TDispatchScope::Lost();
  TDispatchScope scope(AControl);
  try {
    Step();
  } catch (const EControlFreed&) {
    if (scope.LostBelow(lost)) throw;
    return;
  }
  if (scope.LostBelow(lost)) throw EControlFreed();
}

// A control's own code moves or sizes it (SetBounds, SetHeight, AdjustSize,
// Realign, its inner control's bounds) through MoveOwn, never directly, since
// the move reaches its resize handlers: when one frees the control, the own
// code that moved it ends there, up to the message of the control it runs in
// or to the step code outside asked of it (an entry that can move the control
// runs as a step, RunStep, and returns to that code normally).
template <class F>
void MoveOwn(const TObject* AControl, F Move) {
  TLiveToken alive(AControl);
  Move();
  EndPathIfFreed(alive);
}

// A dispatcher that goes on with other controls after one (a broadcast, an
// alignment, the focus leaving one control for another) runs Deliver, a
// message or a step for AControl: when a handler freed AControl, its path
// ends there and the dispatcher goes on, unless ADispatcher went with it.
// False when AControl is gone.
template <class F>
bool DeliverTo(const TObject* AControl, const TObject* ADispatcher, F Deliver) {
  TLiveToken alive(AControl), dispatcher(ADispatcher);
  try {
    Deliver();
  } catch (const EControlFreed&) {
    if (alive || !dispatcher) throw;
  }
  return alive.Alive();
}

// The control a window of the framework belongs to, or nil.
TWinControl* FindControl(HWND Handle);
// The control under the screen point (graphic controls included).
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
// The control holding the mouse capture (a graphic control when its parent holds it for it).
TControl* GetCaptureControl();
// Gives the capture to the control; nil releases it.
void SetCaptureControl(TControl* Control);
// The control the mouse is over, as the last CM_MOUSEENTER told it.
TControl* GetMouseControl();

using TWndMethod = TEvent<void(TMessage& Message)>;

// Views of the framework notifications that carry data.

// CM_MOUSEWHEEL: the shift state and the turn in WParam, the screen point in LParam.
struct TCMMouseWheel : TMessage {
  TShiftState ShiftState() const { return TShiftState::FromInt(LOWORD(WParam)); }
  int WheelDelta() const { return static_cast<short>(HIWORD(WParam)); }
  int XPos() const { return static_cast<short>(LOWORD(LParam)); }
  int YPos() const { return static_cast<short>(HIWORD(LParam)); }
};

// CM_FOCUSCHANGED: the control that got the focus.
struct TCMFocusChanged : TMessage {
  TWinControl* Sender() const { return reinterpret_cast<TWinControl*>(LParam); }
};

// CM_CONTROLCHANGE and CM_CONTROLLISTCHANGE: the child and whether it is inserted.
struct TCMControlChange : TMessage {
  TControl* Control() const { return reinterpret_cast<TControl*>(WParam); }
  bool Inserting() const { return LParam != 0; }
};
using TCMControlListChange = TCMControlChange;

// CM_CANCELMODE: the control where the mouse action started.
struct TCMCancelMode : TMessage {
  TControl* Sender() const { return reinterpret_cast<TControl*>(LParam); }
};

// CM_HITTEST: a point in client coordinates; Result non-zero when it hits the control.
using TCMHitTest = TWMNCHitTest;
// CM_MOUSEENTER and CM_MOUSELEAVE: the control the mouse entered or left.
struct TCMMouseEnterLeave : TMessage {
  TControl* Control() const { return reinterpret_cast<TControl*>(LParam); }
};

// ---------------------------------------------------------------------------
// Events

using TMouseEvent =
    TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = TEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                     TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragOverEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = TEvent<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDockEvent = TEvent<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TGetSiteInfoEvent = TEvent<void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect,
                                      TPoint MousePos, bool& CanDock)>;
using TDockOverEvent = TEvent<void(TObject* Sender, TDragDockObject* Source, int X, int Y,
                                   TDragState State, bool& Accept)>;
using TDockDropEvent = TEvent<void(TObject* Sender, TDragDockObject* Source, int X, int Y)>;
using TUnDockEvent =
    TEvent<void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow)>;
using TCanResizeEvent = TEvent<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TConstrainedResizeEvent =
    TEvent<void(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight)>;

// ---------------------------------------------------------------------------
// The popup menu a control shows on WM_CONTEXTMENU and whose shortcuts it
// offers. The menu unit's popup menu implements this interface; a control's
// PopupMenu may be any component that does.

struct IControlPopupMenu : IInterface {
  KL_INTERFACE_ID(IControlPopupMenu, "{6C1D2E8A-3B4F-4E52-9A61-7D0C5B8E2F13}")
  // Whether a right click shows the menu by itself (AutoPopup).
  virtual bool AutoPopupMenu() = 0;
  // Shows the menu at the screen point for the control (its PopupComponent).
  virtual void PopupForControl(TControl* Control, int X, int Y) = 0;
  // Runs the item whose shortcut the key is; false when none has it.
  virtual bool IsShortCutKey(TWMKey& Message) = 0;
};

// ---------------------------------------------------------------------------
// Size constraints: 0 means no limit.

class TSizeConstraints : public TPersistent {
  KL_CLASS_EXTERN(TSizeConstraints, TPersistent)
 public:
  explicit TSizeConstraints(TControl* Control) : control_(Control) {}
  void AssignTo(TPersistent* Dest) override;

  int MaxHeight() const { return maxHeight_; }
  int MaxWidth() const { return maxWidth_; }
  int MinHeight() const { return minHeight_; }
  int MinWidth() const { return minWidth_; }
  void SetMaxHeight(int Value);
  void SetMaxWidth(int Value);
  void SetMinHeight(int Value);
  void SetMinWidth(int Value);
  TControl* Control() const { return control_; }

  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  TControl* control_;
  int maxHeight_ = 0;
  int maxWidth_ = 0;
  int minHeight_ = 0;
  int minWidth_ = 0;
};

// ---------------------------------------------------------------------------
// Drag and drop

struct TDragRec {
  TPoint Pos;  // screen coordinates
  TDragObject* Source = nullptr;
  void* Target = nullptr;
  bool Docking = false;
};

// CM_DRAG: WParam the drag message, LParam the TDragRec. The answer of
// dmFindTarget is the control that takes the drop.
struct TCMDrag : TMessage {
  TDragMessage DragMessage() const { return static_cast<TDragMessage>(WParam); }
  TDragRec* DragRec() const { return reinterpret_cast<TDragRec*>(LParam); }
};

// The object a drag operation carries from its source to the target.
class TDragObject : public TObject {
  KL_CLASS_EXTERN(TDragObject, TObject)
 public:
  // The cursor while over a target that accepts (or refuses) the drop.
  virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
  virtual TDragImageList* GetDragImages() { return nullptr; }
  // The operation ended over Target (nil: nowhere), in its client coordinates.
  virtual void Finished(TObject* Target, int X, int Y, bool Accepted);
  // Hide and show the images (GetDragImages) while a window paints.
  virtual void HideDragImage();
  virtual void ShowDragImage();
  // Whether the operation frees the object when it ends.
  virtual bool AutoFree() const { return false; }

  TPoint DragPos() const { return dragPos_; }
  void SetDragPos(const TPoint& Value) { dragPos_ = Value; }
  // The control under the drag (nil once it is freed).
  void* DragTarget() const;
  void SetDragTarget(void* Value);
  HWND DragHandle() const { return dragHandle_; }
  void SetDragHandle(HWND Value) { dragHandle_ = Value; }
  TPoint DragTargetPos() const { return dragTargetPos_; }
  void SetDragTargetPos(const TPoint& Value) { dragTargetPos_ = Value; }
  bool Cancelling() const { return cancelling_; }
  void SetCancelling(bool Value) { cancelling_ = Value; }
  bool Dropped() const { return dropped_; }
  void SetDropped(bool Value) { dropped_ = Value; }
  // Moves on while the mouse stays within the threshold of the start point.
  int MouseDeltaX() const { return mouseDeltaX_; }
  int MouseDeltaY() const { return mouseDeltaY_; }
  void SetMouseDelta(int X, int Y) {
    mouseDeltaX_ = X;
    mouseDeltaY_ = Y;
  }

 private:
  TPoint dragPos_;
  TControlRef<TControl> dragTarget_;
  HWND dragHandle_ = nullptr;
  TPoint dragTargetPos_;
  bool cancelling_ = false;
  bool dropped_ = false;
  int mouseDeltaX_ = 0;
  int mouseDeltaY_ = 0;
};

// A drag object whose source is a control.
class TBaseDragControlObject : public TDragObject {
  KL_CLASS_EXTERN(TBaseDragControlObject, TDragObject)
 public:
  explicit TBaseDragControlObject(TControl* AControl);
  // The source (nil once it is freed).
  TControl* Control() const;
  void SetControl(TControl* Value);
  void Finished(TObject* Target, int X, int Y, bool Accepted) override;

 protected:
  virtual void EndDrag(TObject* Target, int X, int Y);

 private:
  TControlRef<TControl> control_;
};

// The drag object a control creates for itself when OnStartDrag gives none.
class TDragControlObject : public TBaseDragControlObject {
  KL_CLASS_EXTERN(TDragControlObject, TBaseDragControlObject)
 public:
  using TBaseDragControlObject::TBaseDragControlObject;
  TCursor GetDragCursor(bool Accepted, int X, int Y) override;
  TDragImageList* GetDragImages() override;
};

// The drag object the framework made itself (freed when the operation ends).
class TDragControlObjectEx : public TDragControlObject {
  KL_CLASS_EXTERN(TDragControlObjectEx, TDragControlObject)
 public:
  using TDragControlObject::TDragControlObject;
  bool AutoFree() const override { return true; }
};

// The drag object of a docking operation (a control dragged with DragKind
// dkDock, or docked by ManualDock). DockRect is where the control goes, in
// screen coordinates: over a dock site the site may change it (DockOver);
// elsewhere it is the control's size at the mouse, where it floats.
class TDragDockObject : public TBaseDragControlObject {
  KL_CLASS_EXTERN(TDragDockObject, TBaseDragControlObject)
 public:
  explicit TDragDockObject(TControl* AControl) : TBaseDragControlObject(AControl) {}
  TRect DockRect() const { return dockRect_; }
  void SetDockRect(const TRect& Value) { dockRect_ = Value; }
  // The side of DropOnControl (or of the site) the control goes to; without
  // a dock manager the sites here place it by DockRect alone.
  TAlign DropAlign() const { return dropAlign_; }
  void SetDropAlign(TAlign Value) { dropAlign_ = Value; }
  TControl* DropOnControl() const { return dropOnControl_; }
  void SetDropOnControl(TControl* Value) { dropOnControl_ = Value; }
  // Whether the drop makes the control float (no site takes it).
  bool Floating() const { return floating_; }
  void SetFloating(bool Value) { floating_ = Value; }
  TCursor GetDragCursor(bool Accepted, int X, int Y) override;

 protected:
  void EndDrag(TObject* Target, int X, int Y) override;

 private:
  TRect dockRect_;
  TAlign dropAlign_ = alNone;
  TControlRef<TControl> dropOnControl_;
  bool floating_ = true;
};

// The dock object the framework made itself (freed when the operation ends).
class TDragDockObjectEx : public TDragDockObject {
  KL_CLASS_EXTERN(TDragDockObjectEx, TDragDockObject)
 public:
  using TDragDockObject::TDragDockObject;
  bool AutoFree() const override { return true; }
};

// CM_DOCKCLIENT: a site takes a client (WParam the dock object, LParam the
// drop point in the site's client coordinates); Result 0 when it did.
struct TCMDockClient : TMessage {
  TDragDockObject* DockSource() const { return reinterpret_cast<TDragDockObject*>(WParam); }
  TPoint MousePos() const {
    return TPoint(static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam)));
  }
};
// CM_UNDOCKCLIENT: a client leaves the site (WParam the new site, nil when it
// floats; LParam the client); Result 0.
struct TCMUnDockClient : TMessage {
  TWinControl* NewTarget() const { return reinterpret_cast<TWinControl*>(WParam); }
  TControl* Client() const { return reinterpret_cast<TControl*>(LParam); }
};
// CM_DOCKNOTIFICATION: a docked client tells its site of a message it handled
// (WM_SETTEXT, CM_VISIBLECHANGED): WParam the client, LParam a TDockNotifyRec.
struct TDockNotifyRec {
  UINT ClientMsg = 0;
  WPARAM MsgWParam = 0;
  LPARAM MsgLParam = 0;
};
struct TCMDockNotification : TMessage {
  TControl* Client() const { return reinterpret_cast<TControl*>(WParam); }
  TDockNotifyRec* NotifyRec() const { return reinterpret_cast<TDockNotifyRec*>(LParam); }
};

// The control whose drag operation is running, or nil; and its drag object.
TControl* DragControl();
TDragObject* DragObject();
// Ends the running drag operation without a drop.
void CancelDrag();

// ---------------------------------------------------------------------------
// TControl

class TControl : public TComponent {
  KL_CLASS_EXTERN(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  void Loaded() override;
  void SetName(const AnsiString& NewName) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

  // --- messages
  // The message entry: WindowProc (initially WndProc), replaceable and restorable.
  TWndMethod WindowProc() const { return windowProc_; }
  // An empty method restores WndProc.
  void SetWindowProc(TWndMethod Value);
  // Sends the message through WindowProc and answers its Result.
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // Mouse handling common to every control, then Dispatch.
  virtual void WndProc(TMessage& Message);
  // Calls the handler of the message's number, or DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  // What happens to a message no handler took (the text messages for controls without a window).
  virtual void DefaultHandler(TMessage& Message);

  // --- parent and position
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int Value) { SetBounds(Value, top_, width_, height_); }
  void SetTop(int Value) { SetBounds(left_, Value, width_, height_); }
  void SetWidth(int Value) { SetBounds(left_, top_, Value, height_); }
  void SetHeight(int Value) { SetBounds(left_, top_, width_, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return TRect(left_, top_, left_ + width_, top_ + height_); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  TRect ClientRect() { return GetClientRect(); }
  virtual TRect GetClientRect();
  int ClientWidth() { return ClientRect().Right; }
  int ClientHeight() { return ClientRect().Bottom; }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  // The screen position of the client area's origin.
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(const TPoint& Point);
  TPoint ScreenToClient(const TPoint& Point);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors Value);
  TSizeConstraints* Constraints() const { return constraints_.get(); }
  void SetConstraints(TSizeConstraints* Value) { constraints_->Assign(Value); }
  // Asks the parent to align its controls again.
  virtual void RequestAlign();

  // --- visibility and state
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool Value);
  void Show();
  void Hide();
  bool Enabled() { return GetEnabled(); }
  void SetEnabled(bool Value) { SetEnabledValue(Value); }
  virtual bool GetEnabled();
  virtual void SetEnabledValue(bool Value);
  // Puts the control on top of (or below) its siblings.
  void BringToFront();
  void SendToBack();

  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle Value) { controlStyle_ = Value; }
  TControlState ControlState() const { return controlState_; }
  void SetControlState(TControlState Value) { controlState_ = Value; }

  // --- text: the caption of controls that show one; windowed controls keep it in their window.
  AnsiString Caption() { return GetText(); }
  void SetCaption(const AnsiString& Value) { SetText(Value); }
  AnsiString Text() { return GetText(); }
  virtual void SetText(const AnsiString& Value);
  virtual AnsiString GetText();
  int GetTextLen();
  int GetTextBuf(char* Buffer, int BufSize);
  void SetTextBuf(const char* Buffer);

  // --- hints, cursor, help, popup menu
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& Value) { hint_ = Value; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool Value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor Value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int Value) { helpContext_ = Value; }
  // A component offering IControlPopupMenu, or nil.
  TComponent* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TComponent* Value);
  // The popup menu of the control (descendants may answer another).
  virtual TComponent* GetPopupMenu() { return popupMenu_; }

  // --- colour and font; a control with ParentColor / ParentFont takes its parent's.
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool Value);
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* Value) { font_->Assign(Value); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool Value);
  // The stored flag of a published Font: a font taken from the parent is not
  // stored (reading it back would end ParentFont).
  bool IsFontStored() const { return !parentFont_; }

  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool Value);

  // --- painting
  virtual void Invalidate();
  virtual void Repaint();
  virtual void Update();
  void Refresh() { Repaint(); }

  // --- mouse
  bool MouseCapture();
  void SetMouseCapture(bool Value);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  // Offers a wheel message (CM_MOUSEWHEEL) to the focused control's chain.
  virtual void MouseWheelHandler(TMessage& Message);
  // MousePos is (-1, -1) when the keyboard asked for the menu.
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);

  // --- drag and drop
  TDragMode DragMode() const { return dragMode_; }
  virtual void SetDragMode(TDragMode Value) { dragMode_ = Value; }
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor Value) { dragCursor_ = Value; }
  TDragKind DragKind() const { return dragKind_; }
  void SetDragKind(TDragKind Value) { dragKind_ = Value; }
  // Starts dragging now (Immediate) or once the mouse moved Threshold pixels
  // (negative: the system's drag threshold).
  void BeginDrag(bool Immediate, int Threshold = -1);
  void EndDrag(bool Drop);
  bool Dragging() const;
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  virtual TDragImageList* GetDragImages() { return nullptr; }

  // --- actions
  // The action the control follows (nil: none); the link keeps the two in step.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  TControlActionLink* ActionLink() const { return actionLink_; }
  // Lets the action update itself for the control (the application does it
  // for the controls of its visible forms when idle).
  virtual void InitiateAction();
  // The control as the target of an action that no handler took; true when
  // the action handles the control.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

  // --- left to right only
  TBiDiMode BiDiMode() const { return bdLeftToRight; }
  void SetBiDiMode(TBiDiMode) {}
  bool ParentBiDiMode() const { return true; }
  void SetParentBiDiMode(bool) {}
  bool UseRightToLeftAlignment() const { return false; }
  bool UseRightToLeftReading() const { return false; }
  bool UseRightToLeftScrollBar() const { return false; }
  bool IsRightToLeft() const { return false; }
  int DrawTextBiDiModeFlags(int Flags) const { return Flags; }
  int DrawTextBiDiModeFlagsReadingOnly() const { return 0; }

  // --- docking
  // Whether the control floats: in a floating host form, or a form on its own.
  virtual bool Floating();
  // The site the control is docked to (its floating host when it floats).
  TWinControl* HostDockSite() const { return hostDockSite_; }
  TDockOrientation DockOrientation() const { return doNoOrient; }
  // The class of the form the control floats in; a form's own class means
  // the form floats by itself.
  virtual TComponentClass FloatingDockSiteClass();
  // Docks the control onto the site as a drop there would (the site's
  // DockOver may refuse: false); nil floats it where it is.
  bool ManualDock(TWinControl* NewDockSite, TControl* DropControl = nullptr,
                  TAlign ControlSide = alNone);
  // Makes the control float at the screen rectangle, in a host form of
  // FloatingDockSiteClass; false when its site refuses to let it go.
  bool ManualFloat(const TRect& ScreenPos);
  // Moves the control onto the site at ARect (the site's client coordinates);
  // the old site lets it go first (OnUnDock may refuse).
  virtual void Dock(TWinControl* NewDockSite, const TRect& ARect);
  virtual void DoStartDock(TDragDockObject*& DragObject);
  virtual void DoEndDock(TObject* Target, int X, int Y);
  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;

  // --- events
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;
  TConstrainedResizeEvent OnConstrainedResize;
  TContextPopupEvent OnContextPopup;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

 protected:
  friend class TWinControl;
  friend class TSizeConstraints;
  friend class TCustomForm;
  friend class TControlCanvas;

  void BeforeDestruction() override;
  void Unlink() override;

  // Takes the values of the action (only those still at their defaults when CheckDefaults).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  // The class of the control's action link (a TControlActionLink).
  virtual TClass GetActionLinkClass();
  // The link's OnChange.
  void DoActionChange(TObject* Sender);

  virtual void Resize();
  // Answers whether the new size may be taken; the base asks OnCanResize.
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  // CanResize and the constraints applied to a requested size.
  bool CheckNewSize(int& NewWidth, int& NewHeight);
  virtual void SetClientSize(const TPoint& Value);
  // Remembers the distances to the parent's edges that the anchors keep.
  void UpdateAnchorRules();
  void UpdateBoundsRect(const TRect& R);
  // The rectangle of the control in its parent's window to invalidate.
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  virtual void VisibleChanging() {}
  virtual void Changed();
  // Tells the focused control of the form that a mouse action started elsewhere.
  void SendCancelMode(TControl* Sender);
  virtual void SetZOrder(bool TopMost);
  void SetZOrderPosition(int Position);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A drag message arrived for this control as the target.
  void DoDragMsg(TCMDrag& DragMsg);
  // The font's values changed: the control no longer follows its parent's.
  void FontChanged(TObject* Sender);
  // A device context of the window the control paints on (its parent's for a
  // control without a window: origin and clip set to the control).
  virtual HDC GetDeviceContext(HWND& WindowHandle);
  TPoint CalcCursorPos();

  // Message handlers: a descendant overrides them and calls the inherited one.
  virtual void WMLButtonDown(TWMLButtonDown& Message);
  virtual void WMRButtonDown(TWMRButtonDown& Message);
  virtual void WMMButtonDown(TWMMButtonDown& Message);
  virtual void WMLButtonDblClk(TWMLButtonDblClk& Message);
  virtual void WMRButtonDblClk(TWMRButtonDblClk& Message);
  virtual void WMMButtonDblClk(TWMMButtonDblClk& Message);
  virtual void WMMouseMove(TWMMouseMove& Message);
  virtual void WMLButtonUp(TWMLButtonUp& Message);
  virtual void WMRButtonUp(TWMRButtonUp& Message);
  virtual void WMMButtonUp(TWMMButtonUp& Message);
  virtual void WMMouseWheel(TWMMouseWheel& Message);
  virtual void WMCancelMode(TWMCancelMode& Message);
  virtual void WMWindowPosChanged(TWMWindowPosChanged& Message);
  virtual void WMContextMenu(TWMContextMenu& Message);
  virtual void CMVisibleChanged(TMessage& Message);
  virtual void CMEnabledChanged(TMessage& Message);
  virtual void CMFontChanged(TMessage& Message);
  virtual void CMColorChanged(TMessage& Message);
  virtual void CMParentFontChanged(TMessage& Message);
  virtual void CMParentColorChanged(TMessage& Message);
  virtual void CMParentShowHintChanged(TMessage& Message);
  virtual void CMParentCtl3DChanged(TMessage& Message);
  virtual void CMHitTest(TMessage& Message);
  virtual void CMMouseEnter(TMessage& Message);
  virtual void CMMouseLeave(TMessage& Message);
  virtual void CMDesignHitTest(TMessage& Message);
  virtual void CMMouseWheel(TMessage& Message);
  virtual void CMDrag(TCMDrag& Message);
  virtual void CMTextChanged(TMessage& Message);
  virtual void CMCursorChanged(TMessage& Message);
  virtual void CMCtl3DChanged(TMessage& Message);

  // Fields the framework's descendants reach directly.
  AnsiString text_;  // the text of a control without a window
  bool parentFont_ = true;
  bool parentColor_ = true;
  std::unique_ptr<TFont> font_;
  TColor color_ = clWindow;

 private:
  // What every button press starts with: the focused control cancels its
  // mouse mode, then the default handling. False when the control went away.
  bool PressStarted(TWMMouse& Message);
  void DoMouseDown(TWMMouse& Message, TMouseButton Button, TShiftState Shift);
  void DoMouseUp(TWMMouse& Message, TMouseButton Button);
  void BeginAutoDrag();

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  TPoint anchorRules_;
  TPoint originalParentSize_;
  bool anchorMove_ = false;
  std::unique_ptr<TSizeConstraints> constraints_;
  TControlStyle controlStyle_;
  TControlState controlState_;
  TWndMethod windowProc_;
  AnsiString hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  int helpContext_ = 0;
  TComponent* popupMenu_ = nullptr;
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
  TDragMode dragMode_ = dmManual;
  TCursor dragCursor_ = crDrag;
  TDragKind dragKind_ = dkDrag;
  TControlActionLink* actionLink_ = nullptr;
  TWinControl* hostDockSite_ = nullptr;

 protected:
  // Sets the bounds the docked control gets (ARect: the site's client coordinates).
  virtual void DoDock(TWinControl* NewDockSite, TRect& ARect);

 private:
  friend class TWinControlDocking;
  // Leaves the old site's list for the new one's.
  void SetHostDockSite(TWinControl* Value);
  // A docked control tells its site of a message it handled.
  void NotifyDockSite(TMessage& Message);
};

// ---------------------------------------------------------------------------
// TWinControl

class TWinControl : public TControl {
  KL_CLASS_EXTERN(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  void Loaded() override;
  // A control placed in a window the framework does not own.
  template <class T>
  static T* CreateParented(HWND ParentWindow) {
    T* c = Create<T>(nullptr);
    c->SetParentWindow(ParentWindow);
    return c;
  }

  // --- window
  // The window, created with its parents' when it does not exist yet.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  // The window if it exists, without creating it.
  HWND WindowHandle() const { return handle_; }
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND Value);
  // Destroys and creates the window again, keeping the control's state. Asked
  // while a message of this window is being handled, it happens once that
  // message is done (CM_RECREATEWND).
  void RecreateWnd();
  // Whether the control and all its parents are visible and the window exists.
  bool Showing() const { return showing_; }
  // State of the window that the control keeps and gives every new window
  // (RecreateWnd replaces the window; see also WindowCreated):
  // a timer on the window (WM_TIMER with this ID),
  void SetWndTimer(UINT_PTR ID, UINT Elapse);
  void KillWndTimer(UINT_PTR ID);
  // the window's region (SetWindowRgn; the control keeps a copy, the caller
  // keeps Region; nil: no region),
  void SetWindowRegion(HRGN Region);
  // and the OLE drop target registered for the window (RegisterDragDrop, on a
  // thread where OLE is initialised; nil revokes it).
  void SetDropTarget(IDropTarget* Target);
  IDropTarget* DropTarget() const { return dropTarget_.get(); }
  // Hands a message to the window class's own procedure.
  void DefWndProc(TMessage& Message);
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // --- child controls (freed with this control)
  int ControlCount() const { return static_cast<int>(controls_.size() + winControls_.size()); }
  // The controls without a window first, then those with one, each in z order.
  TControl* Controls(int Index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* Control);
  // The child control at a client point (the topmost one).
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
  // Sends the message to every child until one answers (Result not 0).
  void Broadcast(TMessage& Message);
  void NotifyControls(UINT Msg);

  // --- alignment
  void DisableAlign();
  void EnableAlign();
  bool AlignDisabled() const { return alignLevel_ != 0; }
  void Realign();
  // Aligns the control (nil: all of them) inside the parent's client rectangle.
  void AlignControl(TControl* AControl);
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  // The part of the client area that aligned children fill.
  virtual void AdjustClientRect(TRect& Rect);
  TRect GetClientRect() override;
  TPoint ClientOrigin() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // --- focus and tab order
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool Value);
  int TabOrder() const;
  void SetTabOrder(int Value);
  virtual bool CanFocus();
  virtual bool Focused();
  virtual void SetFocus();
  virtual void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                               bool CheckParent);
  void SelectFirst();
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  // --- keys
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // The key handling of WM_KEYDOWN and its kin: the form's key preview, then
  // KeyDown. True when the key was consumed.
  bool DoKeyDown(TWMKey& Message);
  bool DoKeyUp(TWMKey& Message);
  bool DoKeyPress(TWMKey& Message);
  virtual void DoEnter();
  virtual void DoExit();

  // --- painting
  // The brush the background is erased with (the control's colour).
  TBrush* Brush() const { return brush_.get(); }
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool Value) { doubleBuffered_ = Value; }
  void Invalidate() override;
  void Repaint() override;
  void Update() override;
  // Paints the control and its children into the device context at (X, Y).
  void PaintTo(HDC DC, int X, int Y);
  // Makes the child visible (the base: the control itself becomes visible).
  virtual void ShowControl(TControl* AControl);

  // --- bevels and border
  TBevelEdges BevelEdges() const { return bevelEdges_; }
  void SetBevelEdges(TBevelEdges Value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut Value);
  TBevelKind BevelKind() const { return bevelKind_; }
  void SetBevelKind(TBevelKind Value);
  TBevelWidth BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(TBevelWidth Value);
  TBorderWidth BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(TBorderWidth Value);

  // --- inert members
  bool ParentBackground() const { return false; }
  void SetParentBackground(bool) {}
  void FlipChildren(bool) {}
  TImeMode ImeMode() const { return imeMode_; }
  void SetImeMode(TImeMode Value) { imeMode_ = Value; }
  const TImeName& ImeName() const { return imeName_; }
  void SetImeName(const TImeName& Value) { imeName_ = Value; }

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

 protected:
  friend class TControl;
  void Unlink() override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  TClass GetActionLinkClass() override;
  void BeforeDestruction() override;

 public:
  // --- docking
  // A dock site takes controls dragged with DragKind dkDock.
  bool DockSite() const { return dockSite_; }
  void SetDockSite(bool Value);
  // No dock manager arranges the clients: each keeps the rectangle it was dropped at.
  bool UseDockManager() const { return false; }
  void SetUseDockManager(bool) {}
  int DockClientCount() const { return static_cast<int>(dockClients_.size()); }
  TControl* DockClients(int Index) const { return dockClients_.at(Index); }
  // Where a dragged client may dock: InfluenceRect (screen; the window's
  // rectangle to begin with) and CanDock; the base asks OnGetSiteInfo.
  virtual void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock);
  // A client is dragged over the site (client coordinates); the base accepts
  // and asks OnDockOver, which may move Source's DockRect.
  virtual void DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept);
  // A client was dropped: CM_DOCKCLIENT, then OnDockDrop when it docked.
  virtual void DockDrop(TDragDockObject* Source, int X, int Y);
  // Whether the client may leave for NewTarget (nil: to float): OnUnDock,
  // then CM_UNDOCKCLIENT when it may.
  virtual bool DoUnDock(TWinControl* NewTarget, TControl* Client);
  TGetSiteInfoEvent OnGetSiteInfo;
  TDockOverEvent OnDockOver;
  TDockDropEvent OnDockDrop;
  TUnDockEvent OnUnDock;

 protected:
  // The client joins the site (it becomes a child) or has left it.
  virtual void DoAddDockClient(TControl* Client, const TRect& ARect);
  virtual void DoRemoveDockClient(TControl* Client);
  virtual void CMDockClient(TCMDockClient& Message);
  virtual void CMUnDockClient(TCMUnDockClient& Message);
  virtual void CMDockNotification(TCMDockNotification& Message);

  virtual void CreateParams(TCreateParams& Params);
  // Makes the window a framework window of a system class ("EDIT", "BUTTON"...).
  void CreateSubClass(TCreateParams& Params, const char* ControlClassName);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void CreateHandle();
  // Called after every creation of the window, the first and each one that
  // RecreateWnd makes, once the window has the state the control keeps
  // (timers, region, drop target). A control that sets other per-window state
  // directly (a raw SetTimer on Handle, window properties, a subclass) sets it
  // again here; such state dies with the old window.
  virtual void WindowCreated() {}
  // Saves the window's state into the object, then destroys it.
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  virtual void DestroyHandle();
  // Takes the window (and so its children's windows and its window timers)
  // away from the control without destroying it, so that the control can
  // change parents and keep it: until the window is attached again the
  // control has no handle, but the window's messages still reach it. The
  // next creation of the handle, or AttachKeptWindowHandle, gives it back
  // inside the parent's window. Answers the kept window (0 when none).
  HWND DetachWindowHandle();
  void AttachKeptWindowHandle();
  HWND KeptWindowHandle() const { return keptHandle_; }
  void UpdateBounds();
  void UpdateControlState();
  void UpdateShowing();
  void SetZOrder(bool TopMost) override;
  HDC GetDeviceContext(HWND& WindowHandle) override;
  HWND PrecedingWindow(TWinControl* Control);
  // Takes the focus from the control (and its children) before it goes away.
  void RemoveFocus(bool Removing);
  bool IsMenuKey(TWMKey& Message);
  // Paints the window: graphic children after the control itself.
  void PaintHandler(TWMPaint& Message);
  // WM_PAINT of a control that paints itself (csCustomPaint meanwhile).
  void CustomPaint(TWMPaint& Message);
  virtual void PaintWindow(HDC DC);
  void PaintControls(HDC DC, TControl* First);
  // Offers the message to the graphic child under the mouse; true when one took it.
  bool IsControlMouseMsg(TWMMouse& Message);
  // The same, told which window holds the capture.
  bool IsControlMouseMsg(TWMMouse& Message, HWND Capture);
  // Sends a reflected (CN_) message to the child that owns the window.
  bool DoControlMsg(HWND ControlHandle, TMessage& Message);
  // Moves the mouse control to what lies at the point; true when it moved
  // (the enter and leave handlers ran and may have moved the capture).
  bool UpdateMouseControl(const TPoint& ClientPos, HWND Capture);

  // Message handlers.
  virtual void WMPaint(TWMPaint& Message);
  virtual void WMPrintClient(TWMPrintClient& Message);
  virtual void WMEraseBkgnd(TWMEraseBkgnd& Message);
  virtual void WMCommand(TWMCommand& Message);
  virtual void WMNotify(TWMNotify& Message);
  virtual void WMDrawItem(TWMDrawItem& Message);
  virtual void WMMeasureItem(TWMMeasureItem& Message);
  virtual void WMDeleteItem(TWMDeleteItem& Message);
  virtual void WMCompareItem(TWMCompareItem& Message);
  virtual void WMHScroll(TWMHScroll& Message);
  virtual void WMVScroll(TWMVScroll& Message);
  virtual void WMCtlColor(TWMCtlColor& Message);
  virtual void WMSize(TWMSize& Message);
  virtual void WMMove(TWMMove& Message);
  virtual void WMSetCursor(TWMSetCursor& Message);
  virtual void WMKeyDown(TWMKeyDown& Message);
  virtual void WMSysKeyDown(TWMSysKeyDown& Message);
  virtual void WMKeyUp(TWMKeyUp& Message);
  virtual void WMSysKeyUp(TWMSysKeyUp& Message);
  virtual void WMChar(TWMChar& Message);
  virtual void WMSetFocus(TWMSetFocus& Message);
  virtual void WMKillFocus(TWMKillFocus& Message);
  virtual void WMNCDestroy(TWMNCDestroy& Message);
  virtual void WMNCHitTest(TWMNCHitTest& Message);
  virtual void WMNCCalcSize(TWMNCCalcSize& Message);
  virtual void WMNCPaint(TMessage& Message);
  virtual void WMSysColorChange(TMessage& Message);
  virtual void WMSettingChange(TWMSettingChange& Message);
  virtual void WMCaptureChanged(TWMCaptureChanged& Message);
  virtual void WMMouseLeave(TMessage& Message);
  virtual void WMSysCommand(TWMSysCommand& Message);
  void WMContextMenu(TWMContextMenu& Message) override;
  void WMWindowPosChanged(TWMWindowPosChanged& Message) override;
  virtual void CMChildKey(TCMChildKey& Message);
  virtual void CMDialogKey(TCMDialogKey& Message);
  virtual void CMDialogChar(TCMDialogChar& Message);
  virtual void CMFocusChanged(TMessage& Message);
  void CMVisibleChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMCursorChanged(TMessage& Message) override;
  void CMCtl3DChanged(TMessage& Message) override;
  virtual void CMShowingChanged(TMessage& Message);
  virtual void CMShowHintChanged(TMessage& Message);
  virtual void CMEnter(TMessage& Message);
  virtual void CMExit(TMessage& Message);
  virtual void CMSysColorChange(TMessage& Message);
  virtual void CMWinIniChange(TMessage& Message);
  virtual void CMSysFontChanged(TMessage& Message);
  virtual void CMInvalidate(TMessage& Message);
  virtual void CMRecreateWnd(TMessage& Message);
  virtual void CMBorderChanged(TMessage& Message);
  virtual void CNKeyDown(TWMKeyDown& Message);
  virtual void CNKeyUp(TWMKeyUp& Message);
  virtual void CNChar(TWMChar& Message);
  virtual void CNSysKeyDown(TWMKeyDown& Message);
  virtual void CNSysChar(TWMChar& Message);

 private:
  friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM);
  friend class TCustomForm;
  void AttachHandle(HWND Wnd);
  // Gives a new window the state the control keeps (timers, region, drop target).
  void ApplyWindowState();
  void Insert(TControl* AControl);
  void Remove(TControl* AControl);
  void DoAlign(TControl* AControl, TAlign AAlign, TRect& Rect);
  void DoPosition(TControl* Control, TAlign AAlign, TRect& Rect);
  template <class T>
  void SetBorderValue(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Perform(CM_BORDERCHANGED, 0, 0);
  }
  void UpdateTabOrder(int Value);
  void DestroyChildren();
  void SendMouseLeaveForHandle();
  // The form's key preview of a key down; true when it ran.
  bool PreviewKey(TCustomForm* Form, TWMKey& Message);
  // The key was not consumed: its WM_KEYDOWN reaches the control next.
  void KeyGoesOn(bool Previewed, WORD Key, LONG KeyData);
  int BevelEdgeSize() const;
  // The colours of a reflected WM_CTLCOLOR...: the font and brush colours set
  // on the DC; answers the brush.
  LRESULT ControlColors(HDC DC);
  HBRUSH BrushHandle();
  void ApplyFontToWindow(bool Redraw);
  void ColorChangedForBrush();

  HWND handle_ = nullptr;
  HWND keptHandle_ = nullptr;  // detached, waiting to be attached again
  WNDPROC defWndProc_ = nullptr;
  std::unique_ptr<TBrush> brush_;
  HWND parentWindow_ = nullptr;
  std::vector<TControl*> controls_;        // without a window, in z order
  std::vector<TWinControl*> winControls_;  // with a window, in z order
  std::vector<TWinControl*> tabList_;
  bool tabStop_ = false;
  bool showing_ = false;
  bool doubleBuffered_ = false;
  int alignLevel_ = 0;
  int messageDepth_ = 0;  // messages of this window being handled
  bool recreatePending_ = false;
  std::map<UINT_PTR, UINT> timers_;
  HRGN region_ = nullptr;  // the control's copy
  IntfPtr<IDropTarget> dropTarget_;
  TBevelEdges bevelEdges_{beLeft, beTop, beRight, beBottom};
  TBevelCut bevelInner_ = bvRaised;
  TBevelCut bevelOuter_ = bvLowered;
  TBevelKind bevelKind_ = bkNone;
  TBevelWidth bevelWidth_ = 1;
  TBorderWidth borderWidth_ = 0;
  TImeMode imeMode_ = imDontCare;
  TImeName imeName_;
  WORD previewedKey_ = 0;  // a key the form's key preview has already seen
  LONG previewedKeyData_ = 0;
  bool dockSite_ = false;
  std::vector<TControl*> dockClients_;
};

// The window procedure of every framework window.
LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// ---------------------------------------------------------------------------
// TControlCanvas, TCustomControl and TGraphicControl

// A canvas that draws on a control: outside painting it takes a device
// context of the control's window when it needs one (FreeDeviceContexts or
// FreeHandle gives it back); while painting it draws on the paint DC.
class TControlCanvas : public TCanvas {
  KL_CLASS_EXTERN(TControlCanvas, TCanvas)
 public:
  ~TControlCanvas() override;
  TControl* Control() const { return control_; }
  void SetControl(TControl* AControl);
  // Gives back the device context the canvas took.
  void FreeHandle();
  // Text output options that follow the control's reading order (none here).
  void UpdateTextFlags();

 protected:
  void CreateHandle() override;

 private:
  TControl* control_ = nullptr;
  HDC deviceContext_ = nullptr;
  HWND windowHandle_ = nullptr;
};

// Gives back the device contexts that control canvases took outside painting
// (a locked canvas, drawing now, keeps its own).
void FreeDeviceContexts();

// Runs Paint with the canvas on DC (the canvas locked), and gives the DC back
// as it was.
template <class F>
void PaintWithCanvas(TControlCanvas* Canvas, HDC DC, F Paint) {
  Canvas->FreeHandle();
  Canvas->Lock();
  int saved = SaveDC(DC);
  // A control freed by a handler while it paints takes its canvas along.
  TLiveToken alive(Canvas);
  try {
    Canvas->SetHandle(DC);
    Canvas->UpdateTextFlags();
    Paint();
  } catch (...) {
    if (alive) Canvas->SetHandle(nullptr);
    RestoreDC(DC, saved);
    if (alive) Canvas->Unlock();
    throw;
  }
  if (alive) Canvas->SetHandle(nullptr);
  RestoreDC(DC, saved);
  if (alive) Canvas->Unlock();
}

// A windowed control that paints itself on Canvas.
class TCustomControl : public TWinControl {
  KL_CLASS_EXTERN(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return canvas_.get(); }

 protected:
  virtual void Paint() {}
  // Paints on the DC through Canvas, which is saved and restored around Paint.
  void PaintWindow(HDC DC) override;
  void WMPaint(TWMPaint& Message) override;
  void DestroyWnd() override;

 private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// A control without a window, painted by its parent on Canvas.
class TGraphicControl : public TControl {
  KL_CLASS_EXTERN(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return canvas_.get(); }

 protected:
  virtual void Paint() {}
  void Dispatch(TMessage& Message) override;
  virtual void WMPaint(TWMPaint& Message);

 private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// ---------------------------------------------------------------------------
// Hints

class THintWindow;
// A class of hint windows (THintWindow or a descendant).
using THintWindowClass = TComponentClass;

// What CM_HINTSHOW tells the control under the mouse; the control may change
// it (a Result other than 0 shows no hint).
struct THintInfo {
  TControl* HintControl = nullptr;
  THintWindowClass HintWindowClass = nullptr;
  TPoint HintPos;  // screen
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;  // client coordinates of HintControl; the hint stays while the mouse is inside
  TPoint CursorPos;  // client coordinates of HintControl
  int ReshowTimeout = 0;
  int HideTimeout = 0;
  AnsiString HintStr;
  void* HintData = nullptr;
};

struct TCMHintShow : TMessage {
  THintInfo* HintInfo() const { return reinterpret_cast<THintInfo*>(LParam); }
};

// The small window that shows a hint.
class THintWindow : public TCustomControl {
  KL_CLASS_EXTERN(THintWindow, TCustomControl)
 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows the hint text with its top left at Rect's, on top of everything.
  virtual void ActivateHint(TRect Rect, const AnsiString& AHint);
  virtual void ActivateHintData(TRect Rect, const AnsiString& AHint, void* AData);
  // The size the text needs within MaxWidth (from (0, 0)).
  virtual TRect CalcHintRect(int MaxWidth, const AnsiString& AHint, void* AData);
  // Whether the message (keys, clicks...) ends the hint.
  virtual bool IsHintMsg(const MSG& Msg);
  void ReleaseHandle() { DestroyHandle(); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WMNCHitTest(TWMNCHitTest& Message) override;
  void WMNCPaint(TMessage& Message) override;

 private:
  bool activating_ = false;
};
