/*
 * Implements a windowed base control with its own scroll bars, mouse drag and drop, focus and
 * context menu handling, plus the helpers it leans on: drag detection, middle-button panning,
 * mouse-leave timers and a nested hourglass cursor. Messages enter through WndProc, pass to
 * Dispatch and the handlers, and a button press ends in MouseDownCompleted, which may start a
 * framework drag or panning. Scroll bar layout is first computed into the bars' Data and then
 * applied by RefreshScrollBars. InitializeControls and FinalizeControls bracket the shared unit
 * state. Event handlers may free the control, so many methods test a TLiveToken or a destroy watch
 * before touching members again.
 */
#include "kxControls.h"

#include <algorithm>
#include <cstdlib>

#include "Bitmaps.h"
#include "Cursors.h"

// The order is fixed by InitializeControls, which loads entry i under cursor number crkxDragCopy +
// i: entry 0 becomes crkxDragCopy and entry 3 becomes crkxDragCopy + 3. Moving a name here without
// moving its constant gives a cursor the wrong picture.
const char* const kxCursorNames[kxCursorCount] = {
    "KX_DRAGCOPYCURSOR", "KX_FULLSCROLLCURSOR",  "KX_HORSCROLLCURSOR",  "KX_VERSCROLLCURSOR",
    "KX_UPSCROLLCURSOR", "KX_RIGHTSCROLLCURSOR", "KX_DOWNSCROLLCURSOR", "KX_LEFTSCROLLCURSOR",
    "KX_REMOVECURSOR",   "KX_VERTSIZECURSOR",    "KX_HORZSIZECURSOR",   "KX_MULTIDRAGCURSOR",
    "KX_NODROPCURSOR",   "KX_DRAGCURSOR"};

namespace {

// A calculation whose answers still change after this many passes
// oscillates: its changing bars are shown disabled.
constexpr int kMaxScrollBarPasses = 4;

// State shared by the free functions and the controls of this unit. InitializeControls fills part
// of it, other fields fill on first use, and FinalizeControls puts it back so that the unit can be
// started again.
struct ControlsUnitState {
  // Set as the last step of InitializeControls and cleared as the first step of FinalizeControls.
  // While it is false, SettingsController returns null and new controls go unregistered.
  bool running = false;
  // Created by the first SettingsController call and freed by FinalizeControls. A control may
  // outlive it, so the code that unregisters a control tests it for null.
  TkxSettingsController* controller = nullptr;
  // The module reference behind the pointers in monitor; it is released after those pointers are
  // reset.
  HMODULE user32 = nullptr;
  // Either pointer may be null; GetMonitorWorkArea then falls back to the primary work area.
  TkxMonitorFunctions monitor;
  // Can be replaced through AsyncKeyStateFunction. IsCtrlPressed treats null as a request for
  // GetAsyncKeyState.
  TkxAsyncKeyStateFunction asyncKeyState = GetAsyncKeyState;
  // Holds at most one timer per listener, because StartMouseTracking refuses a second. The timers
  // are created without an owner, so this list is what leads to their release.
  std::vector<TMouseTrackingTimer*> trackingTimers;
  // The framework drag object last seen over one of the family's controls.
  TDragObject* currentDragObject = nullptr;
  // Nesting depth of the Begin and End calls: the cursor is saved on the step from 0 to 1 and
  // restored on the step from 1 to 0.
  int hourglassLevel = 0;
  TCursor hourglassSavedCursor = crDefault;
};

// A function-local static is built on first use, so code that runs during static initialization
// elsewhere still finds a constructed record.
ControlsUnitState& UnitState() {
  static ControlsUnitState state;
  return state;
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxControlScrollBar

TkxControlScrollBar::TkxControlScrollBar(TComponent* AOwner) : TkxScrollBar(AOwner) {
  SetColor(clBtnFace);
  TControlStyle style = ControlStyle();
  style.Exclude(csFramed);
  // Without this style the framework would show the bar in the designer even while Visible is
  // false.
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
  SetTabStop(false);
  // Starts hidden. The owner's CalculateScrollBars decides whether it is needed, and
  // ApplyScrollBarData shows it.
  SetVisible(false);
}

// Makes the look of the owning control the master of the bar's own look. TkxControl creates its
// look in its constructor and its bars in AfterConstruction, so the master exists by now. With
// another kind of owner the bar keeps its own look.
void TkxControlScrollBar::AfterConstruction() {
  TkxScrollBar::AfterConstruction();
  if (auto* owner = dynamic_cast<TkxControl*>(Owner()))
    LookAndFeel()->SetMasterLookAndFeel(owner->LookAndFeel());
}

// Gives the focus to the owner, since the bar itself is no tab stop. The TkxControl case is tested
// first because such an owner is also a TWinControl and would otherwise skip its own
// CanFocusByMouse rule.
void TkxControlScrollBar::FocusOwnerControl() {
  if (auto* kx = dynamic_cast<TkxControl*>(Owner())) {
    if (kx->CanFocusByMouse()) kx->SetFocus();
  } else if (auto* win = dynamic_cast<TWinControl*>(Owner())) {
    if (win->CanFocus()) win->SetFocus();
  }
}

// Moves the focus before the bar acts on the press. The focus change runs exit and enter handlers
// that may free the bar, so the inherited handling runs only if the token still holds.
void TkxControlScrollBar::WndProc(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDOWN) {
    TLiveToken alive(this);
    FocusOwnerControl();
    if (!alive) return;
  }
  TkxScrollBar::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TkxSizeGrip

TkxSizeGrip::TkxSizeGrip(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  TControlStyle style = ControlStyle();
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
}

// Fills the corner between the two bars with the plain control color; no grip lines are drawn.
void TkxSizeGrip::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

// ---------------------------------------------------------------------------
// TkxControl: construction

TkxControl::TkxControl(TComponent* AOwner) : TCustomControl(AOwner) {
  // Wraps the control's own Canvas. It lasts until the destructor, longer than the other parts,
  // which Unlink already frees.
  canvas_ = Create<TkxCanvas>(Canvas());
  // The cursor to fall back to: GetCursorAt returns it by default, and MouseMove keeps it
  // unchanged while it shows the cursor of a point.
  defaultCursor_ = Cursor();
  lookAndFeel_ = Create<TkxLookAndFeel>(this);
  lookAndFeel_->OnChanged =
      TkxLookAndFeelChangedEvent(this, &TkxControl::LookAndFeelChangedHandler);
  // Permits both bars; whether one really appears is settled later by SetScrollBarInfo.
  scrollBars_ = ssBoth;
  parentBackground_ = true;
}

// The steps that ask the final class (its virtual operations) come here.
void TkxControl::AfterConstruction() {
  // The framework shows a drag image over a control only when the control carries
  // csDisplayDragImage.
  if (ProvidesDragImages()) {
    TControlStyle style = ControlStyle();
    style.Include(csDisplayDragImage);
    SetControlStyle(style);
  }
  // The bars and the grip are made here hidden and without a parent; CreateWnd parents them
  // through AttachScrollBars. A control without its own bars keeps the three pointers null, which
  // is why later methods test them.
  if (UsesOwnScrollBars()) {
    const TSize size = GetSystemScrollBarSize();
    hScrollBar_ = Create<TkxControlScrollBar>(this);
    hScrollBar_->SetKind(sbHorizontal);
    // The system height sizes the horizontal bar and the system width the vertical one.
    // KXMNCSizeChanged compares the same pairs to notice a change of the metrics.
    hScrollBar_->SetHeight(size.cy);
    hScrollBar_->OnScroll = TScrollEvent(this, &TkxControl::ScrollBarScroll);
    vScrollBar_ = Create<TkxControlScrollBar>(this);
    vScrollBar_->SetKind(sbVertical);
    vScrollBar_->SetWidth(size.cx);
    vScrollBar_->OnScroll = TScrollEvent(this, &TkxControl::ScrollBarScroll);
    sizeGrip_ = Create<TkxSizeGrip>(this);
    sizeGrip_->SetVisible(false);
    // There is no controller outside the span between InitializeControls and FinalizeControls.
    // registered_ records whether AddControl ran, so that destruction removes just what was added.
    if (TkxSettingsController* controller = SettingsController()) {
      controller->AddControl(this);
      registered_ = true;
    }
  }
  SetTabStop(AllowFocus());
  TCustomControl::AfterConstruction();
}

// Marks the control as being destroyed before the inherited steps run. WndProc reads csDestroying
// and then reports no focus change for a control that is going away.
void TkxControl::BeforeDestruction() {
  Destroying();
  TCustomControl::BeforeDestruction();
}

// Unregisters first, so the controller stops notifying the control before its bars are gone. The
// pointer is read straight from the unit state because SettingsController could create a
// controller just to remove a control from it.
void TkxControl::DestroyScrollBars() {
  if (registered_) {
    if (TkxSettingsController* controller = UnitState().controller) controller->RemoveControl(this);
    registered_ = false;
  }
  FreeAndNil(hScrollBar_);
  FreeAndNil(vScrollBar_);
  FreeAndNil(sizeGrip_);
}

// Each slot is the address of a pointer variable in a method still running further up the stack.
// Writing null there tells that method that the control is gone. The slot leaves the list before
// it is written.
void TkxControl::ClearDestroyWatches() {
  while (!destroyWatches_.empty()) {
    void** slot = destroyWatches_.back();
    destroyWatches_.pop_back();
    *slot = nullptr;
  }
}

// Releases what the control holds before the base class unlinks it. The destroy watches are
// cleared after the parts are freed, so a waiting method finds its pointer null when control
// returns to it.
void TkxControl::Unlink() {
  DestroyScrollBars();
  fontListeners_.clear();
  FreeAndNil(screenCanvas_);
  // The menu is not owned here, so it is not freed: only the notification link to it is dropped.
  if (popupMenu_) {
    popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = nullptr;
  }
  FreeAndNil(lookAndFeel_);
  FreeAndNil(dragAndDropObject_);
  FreeAndNil(dragImages_);
  ClearDestroyWatches();
  TCustomControl::Unlink();
}

TkxControl::~TkxControl() {
  // What Unlink did, for a control deleted without Free.
  if (registered_ && UnitState().controller) UnitState().controller->RemoveControl(this);
  // After a regular Unlink this pointer is already null, which FreeAndNil accepts, so both ways of
  // destruction can share these lines.
  FreeAndNil(screenCanvas_);
  FreeAndNil(canvas_);
  ClearDestroyWatches();
}

// The table is built once and chained to the inherited one. A declared default has to match the
// value a new control starts with, as ParentBackground matches the true set in the constructor;
// otherwise an unchanged property would be taken for a changed one, or the reverse.
const TPropTable& TkxControl::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxControl::BorderStyle, &TkxControl::SetBorderStyle>("BorderStyle")
          .Default(kxcbsNone),
      Published<&TkxControl::LookAndFeel, &TkxControl::SetLookAndFeel>("LookAndFeel"),
      Published<&TkxControl::ParentBackground, &TkxControl::SetParentBackground>("ParentBackground")
          .Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Properties

void TkxControl::SetBorderStyle(TkxControlBorderStyle Value) {
  // The border takes room from the content, so a change of style has to go through BoundsChanged
  // and not just a repaint.
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  BoundsChanged();
}

void TkxControl::SetScrollBars(TScrollStyle Value) {
  if (scrollBars_ == Value) return;
  scrollBars_ = Value;
  BoundsChanged();
}

// Accepts a TPopupMenu or a component that implements IkxPopupMenu. Another component is treated
// as null, so assigning one also clears the menu set before. The free notification moves from the
// old menu to the new one.
void TkxControl::SetPopupMenu(TComponent* Value) {
  if (Value && !dynamic_cast<TPopupMenu*>(Value) && !Supports(Value, IIDOf<IkxPopupMenu>()))
    Value = nullptr;
  if (popupMenu_ == Value) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = Value;
  if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TkxControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Answers the FreeNotification requested in SetPopupMenu. Without it the next context click
  // would reach for a menu that has been freed.
  if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

// Repaints even when the value is unchanged. The follow-up ParentBackgroundChanged is left to
// WMPaint, which compares the value with the one last painted.
void TkxControl::SetParentBackground(bool Value) {
  parentBackground_ = Value;
  Invalidate();
}

// Without a window there is nothing to paint on, so a screen canvas made on demand stands in. Once
// a window exists, the next call frees it and returns the real canvas; callers should ask each
// time and not store the result.
TkxCanvas* TkxControl::GetPaintCanvas() {
  if (HandleAllocated()) {
    FreeAndNil(screenCanvas_);
    return canvas_;
  }
  if (!screenCanvas_) screenCanvas_ = Create<TkxScreenCanvas>();
  return screenCanvas_;
}

TkxCustomLookAndFeelPainterClass TkxControl::GetPainterClass() {
  return lookAndFeel_->GetPainterClass();
}

void TkxControl::LookAndFeelChangedHandler(TkxLookAndFeel* Sender,
                                           TkxLookAndFeelValues AChangedValues) {
  LookAndFeelValuesChanged(Sender, AChangedValues);
}

void TkxControl::LookAndFeelValuesChanged(TkxLookAndFeel*, TkxLookAndFeelValues) {}

// ---------------------------------------------------------------------------
// Capture object, font listeners, destroy watches

void TkxControl::SetCaptureObject(TObject* AObject) {
  // Clearing an empty slot leaves the capture alone: a button's release
  // clears it while a loop of the control may hold the capture.
  if (captureObject_ == AObject) return;
  // The slot holds the new object before the old one is cancelled, so code run by DoCancelMode
  // already sees the new state. Passing null cancels the old object and then gives up the mouse.
  TObject* previous = captureObject_;
  captureObject_ = AObject;
  IntfPtr<IkxMouseCaptureObject> capture;
  if (previous && Supports(previous, capture)) capture->DoCancelMode();
  // Tests the slot again and not AObject, so a change made inside DoCancelMode counts.
  SetMouseCapture(captureObject_ != nullptr);
}

// Stores a bare pointer without looking for duplicates: a listener added twice is told twice and
// needs two removals, since RemoveFontListener erases one entry. A listener has to remove itself
// before it is destroyed.
void TkxControl::RegisterListener(IkxFontListener* AFontListener) {
  if (AFontListener) fontListeners_.push_back(AFontListener);
}

void TkxControl::RemoveFontListener(IkxFontListener* AFontListener) {
  auto it = std::find(fontListeners_.begin(), fontListeners_.end(), AFontListener);
  if (it != fontListeners_.end()) fontListeners_.erase(it);
}

// Searches from the end, because watches nest like the calls that set them and the newest is the
// likely match. In {A, B, C} a hit on C gives the reverse iterator rbegin; std::next(it).base()
// turns it into the forward iterator to C itself, where it.base() would point one past it.
void TkxControl::RemoveDestroyWatchSlot(void** ASlot) {
  auto it = std::find(destroyWatches_.rbegin(), destroyWatches_.rend(), ASlot);
  if (it != destroyWatches_.rend()) destroyWatches_.erase(std::next(it).base());
}

// ---------------------------------------------------------------------------
// Small operations

void TkxControl::InvalidateRect(const TRect& R, bool EraseBackground) {
  if (!HandleAllocated()) return;
  RECT r = R;
  ::InvalidateRect(WindowHandle(), &r, EraseBackground);
}

bool TkxControl::IsPointNearMouseDown(int X, int Y) const {
  return IsWithinDragThreshold(mouseDownPos_, TPoint(X, Y));
}

// P is in client coordinates. The message is queued rather than sent, and its zero WParam reports
// no buttons or modifier keys as held.
void TkxControl::PostMouseMove(const TPoint& P) {
  if (HandleAllocated()) PostMessageA(WindowHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(P.X, P.Y));
}

void TkxControl::PostMouseMove() {
  if (HandleAllocated()) PostMouseMove(ScreenToClient(GetMouseCursorPos()));
}

// Stricter than CanFocus: the parent form must also be visible, enabled and able to take the
// focus. A control with no parent form passes on its own answer alone.
bool TkxControl::CanFocusNow() {
  if (!CanFocus()) return false;
  TCustomForm* form = GetParentForm(this);
  return !form || (form->CanFocus() && form->Enabled() && form->Visible());
}

bool TkxControl::ShowPopupMenuAt(TComponent* AMenu, int X, int Y) {
  return PopupMenuAtPoint(this, AMenu, X, Y);
}

void TkxControl::MouseDownCompleted(TMouseButton Button, int X, int Y) {
  TLiveToken alive(this);
  // Runs after the press has been handled. DetectMouseDrag stands last in the condition because it
  // runs a message loop; its result 1 means the mouse left the threshold, while 0 (released) and 2
  // (cancelled) start no drag.
  if (DragMode() == dmAutomatic && (!IsDesigning() || CanAutoDragAt(X, Y, TShiftState{})) &&
      CanBeginDragAt(X, Y) && HandleAllocated() && DetectMouseDrag(WindowHandle()) == 1) {
    if (!alive) return;
    // The detection has already waited for the movement, so the drag starts at once with no second
    // threshold.
    BeginDrag(true, -1);
  }
  // The loop above may have freed the control or its window. Panning needs at least one visible
  // bar, as it scrolls along the axes that have one.
  if (!alive || Button != mbMiddle || !HandleAllocated()) return;
  if (IsHScrollBarVisible() || IsVScrollBarVisible()) TkxPanning(this, GetMouseCursorPos()).Run();
}

bool TkxControl::CanAutoDragAt(int, int, TShiftState) { return true; }

void TkxControl::PreMouseDown(TMouseButton, TShiftState, int, int) {}

void TkxControl::MouseUpCleanup() {
  // The end of a drag runs handlers, which may free the control.
  TLiveToken alive(this);
  // Releasing the button ends the drag as accepted, whereas Escape, a cancel message and a new
  // press that starts no drag pass false.
  FinishDragAndDrop(true);
  if (alive) SetCaptureObject(nullptr);
}

bool TkxControl::FocusesOnMouseDown() { return !IsDesigning() && AllowFocus() && CanFocus(); }

int TkxControl::GetBorderWidth() {
  return borderStyle_ == kxcbsNone ? 0 : GetPainterClass()->BorderWidth();
}

// Before a window exists, the control's own size placed at the origin stands in for the client
// area.
void TkxControl::GetControlBounds(TRect& R) {
  R = HandleAllocated() ? ClientRect() : TRect(0, 0, Width(), Height());
}

// Takes the border off on four sides and then the room of the visible bars. A 200 by 100 control
// with a border of 2 and bars 17 thick gives (2, 2, 198, 98) and then (2, 2, 181, 81). During
// CalculateScrollBars the visibility comes from the bars' Data, so the result reflects the layout
// being tried.
void TkxControl::GetContentBounds(TRect& R) {
  GetControlBounds(R);
  const int border = GetBorderWidth();
  InflateRect(R, -border, -border);
  if (IsHScrollBarVisible()) R.Bottom -= hScrollBar_->Height();
  if (IsVScrollBarVisible()) R.Right -= vScrollBar_->Width();
}

TCursor TkxControl::GetCursorAt(int, int) { return defaultCursor_; }

void TkxControl::AttachScrollBars() {
  if (hScrollBar_) hScrollBar_->SetParent(this);
  if (vScrollBar_) vScrollBar_->SetParent(this);
  if (sizeGrip_) sizeGrip_->SetParent(this);
}

// Null is ruled out first: in a control without its own bars the three pointers are null and would
// match it.
bool TkxControl::IsOwnScrollControl(TControl* AControl) {
  return AControl && (AControl == hScrollBar_ || AControl == vScrollBar_ || AControl == sizeGrip_);
}

// The content already excludes the bar, so the bar begins where the content ends. With content
// bottom 81 and a height of 17 it covers rows 81 to 98. This holds only while the bar counts as
// visible in GetContentBounds.
void TkxControl::GetHScrollBarBounds(TRect& R) {
  GetContentBounds(R);
  R.Top = R.Bottom;
  R.Bottom = R.Top + hScrollBar_->Height();
}

// Built from the places the bars have now, the column of the vertical bar and the row of the
// horizontal one, so both must be positioned before this is called.
void TkxControl::GetSizeGripBounds(TRect& R) {
  R = TRect(vScrollBar_->Left(), hScrollBar_->Top(), vScrollBar_->Left() + vScrollBar_->Width(),
            hScrollBar_->Top() + hScrollBar_->Height());
}

void TkxControl::GetVScrollBarBounds(TRect& R) {
  GetContentBounds(R);
  R.Left = R.Right;
  R.Right = R.Left + vScrollBar_->Width();
}

// The default false turns off the step in CalculateScrollBars that drops two bars needed only
// because of each other. A descendant has to answer true for both axes to get it.
bool TkxControl::IsScrollBarRangeChecked(TScrollBarKind) { return false; }

void TkxControl::ScrollContent(TScrollBarKind, TScrollCode, int&) {}

void TkxControl::PaintDragImage(TkxCanvas*, const TRect&) {}

// A drag in manual mode may start from any point; in automatic mode the point must still be near
// the last press.
bool TkxControl::AllowsDragAt(int X, int Y) {
  return DragMode() == dmManual || IsPointNearMouseDown(X, Y);
}

// Refuses a framework drag while the control's own drag is waiting to start or under way.
bool TkxControl::CanBeginDragAt(int, int) { return dragAndDropState_ == ddsNone; }

void TkxControl::FocusChanged() {
  if (OnFocusChanged) OnFocusChanged(this);
}

void TkxControl::FontChanged() {
  // A listener may leave the list while it is told.
  const std::vector<IkxFontListener*> listeners = fontListeners_;
  // Walks the copy but looks each listener up in the live list, so one removed by an earlier
  // listener is not called through a dead pointer. A listener added during the loop hears of the
  // next change, not this one.
  for (IkxFontListener* listener : listeners)
    if (std::find(fontListeners_.begin(), fontListeners_.end(), listener) != fontListeners_.end())
      listener->FontChanged(this, Font());
  Invalidate();
}

// In the designer, true hands the mouse to the control instead of the designer. It stays true
// during a drag or capture, so that a gesture already begun can finish.
bool TkxControl::GetDesignHitTest(int, int, TShiftState) {
  return dragAndDropState_ != ddsNone || MouseCapture();
}

TkxDragControlObjectClass TkxControl::GetDragObjectClass() {
  return &TkxDragControlObject::StaticClass();
}

void TkxControl::MouseEnter(TControl*) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TkxControl::MouseLeave(TControl*) {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TkxControl::AttachChildComponent(TkxControlChildComponent* C) { C->SetControl(this); }

void TkxControl::DetachChildComponent(TkxControlChildComponent* C) { C->SetControl(nullptr); }

bool TkxControl::StartDragAndDrop(const TPoint&) { return false; }

// A class stored in dragAndDropObjectClass_ takes precedence over the default one.
TkxDragAndDropObjectClass TkxControl::GetDragDropObjectClass() {
  return dragAndDropObjectClass_ ? dragAndDropObjectClass_ : &TkxDragAndDropObject::StaticClass();
}

// Created on first use. FinishDragAndDrop frees it, so the next drag starts with a fresh object.
TkxDragAndDropObject* TkxControl::DragAndDropObject() {
  if (!dragAndDropObject_) dragAndDropObject_ = GetDragDropObjectClass()->CreateForControl(this);
  return dragAndDropObject_;
}

void TkxControl::SetDragAndDropState(TkxDragAndDropState Value) {
  if (dragAndDropState_ == Value) return;
  dragAndDropState_ = Value;
  // Falling back to ddsNone outside FinishDragAndDrop counts as a cancellation. Within it,
  // DoCancelMode is skipped because EndDragAndDrop or the caller does the rest of the work.
  if (Value == ddsNone && !finishingDragAndDrop_) DoCancelMode();
}

// The capture keeps mouse moves coming when the pointer leaves the window. The screen cursor is
// saved here because DragMoved will replace it; EndDragAndDrop puts it back.
void TkxControl::BeginDragAndDrop() {
  DragAndDropObject()->DoBeginDragAndDrop();
  SetMouseCapture(true);
  dragAndDropSavedCursor_ = Screen ? Screen->Cursor() : crDefault;
  SetDragAndDropState(ddsInProcess);
}

void TkxControl::DragAndDropMove(const TPoint& P, bool& Accepted) {
  DragAndDropObject()->DoDragAndDrop(P, Accepted);
}

// State, cursor and capture are restored before the drop itself. DoEndDragAndDrop comes last
// because its handlers may free the control, and nothing after it touches a member.
void TkxControl::EndDragAndDrop(bool Accepted) {
  SetDragAndDropState(ddsNone);
  if (Screen) Screen->SetCursor(dragAndDropSavedCursor_);
  SetMouseCapture(false);
  SetCaptureObject(nullptr);
  DragAndDropObject()->DoEndDragAndDrop(Accepted);
}

bool TkxControl::ConfirmStartDrag(TDragObject*) { return true; }

void TkxControl::FinishDragAndDrop(bool Accepted) {
  // Ending may bring further mouse or cancel-mode messages.
  if (finishingDragAndDrop_) return;
  finishingDragAndDrop_ = true;
  // A handler run by the end may free the control, its object with it.
  TLiveToken alive(this);
  try {
    // A drag that got no further than ddsStarting never told its object that it began, so just the
    // state is reset and the object hears of no end.
    if (dragAndDropState_ == ddsInProcess)
      EndDragAndDrop(Accepted);
    else
      SetDragAndDropState(ddsNone);
    if (!alive) return;
    FreeAndNil(dragAndDropObject_);
  } catch (...) {
    if (alive) finishingDragAndDrop_ = false;
    throw;
  }
  finishingDragAndDrop_ = false;
}

// ---------------------------------------------------------------------------
// Mouse

void TkxControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Stored before anything else: StartDragAndDrop receives it below, and IsPointNearMouseDown
  // measures later moves from it.
  mouseDownPos_ = TPoint(X, Y);
  TkxControl* self = this;
  // The control writes null to self if it is destroyed. The watch must be removed on every way out
  // while the control lives, or it would later write into a stack variable that no longer exists.
  AddDestroyWatch(self);
  try {
    if (FocusesOnMouseDown() && !Shift.Contains(ssDouble)) SetFocus();
    if (!self) return;
    // A press that failed to bring the focus, perhaps because another control refused to give it
    // up, is dropped: the capture is released and neither PreMouseDown nor the inherited handling
    // runs.
    if (!IsFocusedControl() && !AllowUnfocusedMouseDown()) {
      RemoveDestroyWatch(self);
      SetMouseCapture(false);
      return;
    }
    // An accepted drag begins at once if its object asks for that; otherwise it waits in
    // ddsStarting until MouseMove sees the pointer leave the threshold. A press that starts no
    // drag ends a leftover one as not accepted.
    if (Button == mbLeft && !Shift.Contains(ssDouble) && StartDragAndDrop(mouseDownPos_)) {
      if (DragAndDropObject()->StartsImmediately())
        BeginDragAndDrop();
      else
        SetDragAndDropState(ddsStarting);
    } else {
      FinishDragAndDrop(false);
    }
    if (self) PreMouseDown(Button, Shift, X, Y);
  } catch (...) {
    if (self) RemoveDestroyWatch(self);
    throw;
  }
  if (!self) return;
  RemoveDestroyWatch(self);
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TkxControl::MouseMove(TShiftState Shift, int X, int Y) {
  // The cursor of the point, not a new default.
  const TCursor defaultCursor = defaultCursor_;
  SetCursor(GetCursorAt(X, Y));
  defaultCursor_ = defaultCursor;
  TLiveToken alive(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (!alive) return;
  // The first move beyond the threshold turns a waiting drag into a running one, and the state
  // test that follows then passes the same move on, so no movement is lost.
  if (dragAndDropState_ == ddsStarting && !IsPointNearMouseDown(X, Y)) BeginDragAndDrop();
  if (alive && dragAndDropState_ == ddsInProcess) {
    bool accepted = false;
    DragAndDropMove(TPoint(X, Y), accepted);
  }
}

void TkxControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  // The drop is completed before the inherited handling, so code run by that sees the drag already
  // over.
  MouseUpCleanup();
  if (alive) TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TkxControl::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  // Escape cancels the control's own drag but is still passed on as an ordinary key.
  if (Key == VK_ESCAPE) FinishDragAndDrop(false);
  if (alive) TCustomControl::KeyDown(Key, Shift);
}

bool TkxControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  TLiveToken alive(this);
  bool result = TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  if (result || !alive) return result;
  const int kind = GetWheelScrollKind();
  // Kind 0 leaves the wheel unhandled, 1 scrolls sideways and other values scroll up or down. The
  // inherited handling was asked first and may have used the message up.
  if (kind == 0) return false;
  TkxScrollDirection direction;
  if (kind == 1)
    direction = WheelDelta > 0 ? kxsdLeft : kxsdRight;
  else
    direction = WheelDelta > 0 ? kxsdUp : kxsdDown;
  // One message scrolls the system's line count, or 3 without a Mouse object; just the sign of
  // WheelDelta matters. With 3 lines, ScrollContent is reached three times. The loop stops if a
  // step frees the control.
  const int lines = Mouse ? Mouse->WheelScrollLines() : 3;
  for (int i = 0; i < lines && alive; ++i) ScrollByDirection(direction);
  return true;
}

// ---------------------------------------------------------------------------
// Framework drag and drop

void TkxControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // Remembered so that WMPaint can hide the drag image while it paints; cleared once the drag
  // leaves.
  UnitState().currentDragObject = State == dsDragLeave ? nullptr : ::DragObject();
  TCustomControl::DragOver(Source, X, Y, State, Accept);
}

void TkxControl::DoStartDrag(TDragObject*& ADragObject) {
  TLiveToken alive(this);
  TCustomControl::DoStartDrag(ADragObject);
  if (!alive) return;  // OnStartDrag freed this control: the drag does not start
  TDragObject* own = nullptr;
  // A default object is made only if OnStartDrag supplied none. own marks it as made here, which
  // decides below who may free it.
  if (!ADragObject)
    if (TkxDragControlObjectClass cls = GetDragObjectClass())
      ADragObject = own = cls->CreateForControl(this);
  if (!ConfirmStartDrag(ADragObject)) {
    // An object OnStartDrag supplied stays its supplier's.
    if (own) own->Free();
    ADragObject = nullptr;
    CancelDrag();
  }
}

// The images belong to one drag. They are freed even when a handler throws, so the next drag has
// its images painted anew.
void TkxControl::DoEndDrag(TObject* Target, int X, int Y) {
  TLiveToken alive(this);
  try {
    TCustomControl::DoEndDrag(Target, X, Y);
  } catch (...) {
    if (alive) FreeAndNil(dragImages_);
    throw;
  }
  if (alive) FreeAndNil(dragImages_);
}

// Builds the list on the first call of a drag and returns the same one until DoEndDrag. If filling
// fails, the list is freed so that a half-filled one is not handed out next time.
TDragImageList* TkxControl::GetDragImages() {
  if (!ProvidesDragImages()) return TCustomControl::GetDragImages();
  if (!dragImages_) {
    dragImages_ = static_cast<TDragImageList*>(GetDragImageListClass()->Create(nullptr));
    try {
      FillDragImageList(dragImages_);
    } catch (...) {
      FreeAndNil(dragImages_);
      throw;
    }
  }
  return dragImages_;
}

TkxDragImageListClass TkxControl::GetDragImageListClass() {
  return &TkxDragImageList::StaticClass();
}

// Paints the drag image into a temporary bitmap and adds it to the list with the bitmap's
// transparent color as the mask, so pixels of that color do not show.
void TkxControl::FillDragImageList(TDragImageList* AImageList) {
  const TSize size = GetDragImageSize();
  AImageList->SetWidth(size.cx);
  AImageList->SetHeight(size.cy);
  TBitmap* bitmap = Create<TBitmap>();
  try {
    bitmap->SetWidth(size.cx);
    bitmap->SetHeight(size.cy);
    TkxCanvas* canvas = Create<TkxCanvas>(bitmap->Canvas());
    try {
      PaintDragImage(canvas, TRect(0, 0, size.cx, size.cy));
    } catch (...) {
      canvas->Free();
      throw;
    }
    // The wrapper goes before the bitmap whose Canvas it draws on; the error path keeps the same
    // order.
    canvas->Free();
    AImageList->AddMasked(bitmap, bitmap->TransparentColor());
  } catch (...) {
    bitmap->Free();
    throw;
  }
  bitmap->Free();
}

// ---------------------------------------------------------------------------
// Own scroll bars

TkxScrollBarData& TkxControl::DataOf(TScrollBarKind AKind) { return BarOf(AKind)->Data; }

TkxControlScrollBar* TkxControl::BarOf(TScrollBarKind AKind) const {
  return AKind == sbHorizontal ? hScrollBar_ : vScrollBar_;
}

// Writes the wanted state into the bar's Data; the bar on screen changes when ApplyScrollBarData
// runs. For a range 0 to 99, a page of 20 is smaller than the 100 positions and gives an enabled
// bar. With a page of 100 everything fits, so the bar is hidden, or shown disabled if hiding is
// not allowed.
void TkxControl::SetScrollBarInfo(TScrollBarKind AKind, int AMin, int AMax, int AStep, int APage,
                                  int APosition, bool AAllowShow, bool AAllowHide) {
  if (!BarOf(AKind)) return;
  TkxScrollBarData& data = DataOf(AKind);
  const bool kindShown = AKind == sbHorizontal
                             ? scrollBars_ == ssHorizontal || scrollBars_ == ssBoth
                             : scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  // The caller's wish counts only if the ScrollBars setting includes this axis.
  data.AllowShow = AAllowShow && kindShown;
  data.AllowHide = AAllowHide;
  if (!data.AllowShow) {
    data.Visible = false;
  } else if (AMin <= AMax && APage < AMax - AMin + 1 && APosition >= AMin) {
    data.Min = AMin;
    data.Max = AMax;
    data.Position = APosition;
    data.PageSize = APage;
    data.SmallChange = static_cast<TScrollBarInc>(AStep);
    // A click beside the thumb moves by one page.
    data.LargeChange = static_cast<TScrollBarInc>(APage);
    data.Enabled = true;
    data.Visible = true;
  } else if (AAllowHide) {
    data.Visible = false;
  } else {
    // The range is left as it was, since the new values were not usable for an enabled bar.
    data.Enabled = false;
    data.Visible = true;
  }
}

// During a calculation the planned visibility answers, otherwise the one on screen.
// GetContentBounds depends on this to measure a layout before it is applied.
bool TkxControl::IsHScrollBarVisible() {
  if (!UsesOwnScrollBars() || !hScrollBar_) return false;
  return calculatingScrollBars_ ? hScrollBar_->Data.Visible : hScrollBar_->Visible();
}

bool TkxControl::IsVScrollBarVisible() {
  if (!UsesOwnScrollBars() || !vScrollBar_) return false;
  return calculatingScrollBars_ ? vScrollBar_->Data.Visible : vScrollBar_->Visible();
}

// Turns a direction into a one-line step, used by the wheel and by panning. Both bars are created
// together, so testing one is enough. The position travels in a local variable; moving the content
// is left to ScrollContent.
void TkxControl::ScrollByDirection(TkxScrollDirection ADirection) {
  if (ADirection == kxsdNone || !UsesOwnScrollBars() || !hScrollBar_) return;
  const TScrollBarKind kind =
      ADirection == kxsdUp || ADirection == kxsdDown ? sbVertical : sbHorizontal;
  const TScrollCode code = ADirection == kxsdLeft || ADirection == kxsdUp ? scLineUp : scLineDown;
  int pos = BarOf(kind)->Position();
  ScrollContent(kind, code, pos);
}

// Both bars share this handler, and the sender's kind tells which axis moves.
void TkxControl::ScrollBarScroll(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos) {
  ScrollContent(static_cast<TkxScrollBar*>(Sender)->Kind(), ScrollCode, ScrollPos);
}

// Repeats ComputeScrollBarParams until neither planned visibility changes. A bar takes room from
// the content and may thereby make the other one necessary, so a single pass may not be enough.
void TkxControl::CalculateScrollBars() {
  calculatingScrollBars_ = true;
  try {
    TkxScrollBarData& h = hScrollBar_->Data;
    TkxScrollBarData& v = vScrollBar_->Data;
    // Both begin hidden, so a bar shown earlier cannot justify itself by the room it already
    // takes.
    h.Visible = false;
    v.Visible = false;
    bool settled = false;
    bool hChanged = false, vChanged = false;
    // For example, pass one shows the vertical bar, pass two finds the narrower content too small
    // and shows the horizontal one, and pass three changes nothing and settles.
    for (int pass = 0; pass < kMaxScrollBarPasses && !settled; ++pass) {
      const bool hBefore = h.Visible, vBefore = v.Visible;
      ComputeScrollBarParams();
      hChanged = h.Visible != hBefore;
      vChanged = v.Visible != vBefore;
      settled = !hChanged && !vChanged;
    }
    if (!settled) {
      // Answers that never settle: the bars that keep changing stay on
      // screen, disabled, as when a layout flips them back and forth.
      if (hChanged) {
        h.Visible = true;
        h.Enabled = false;
      }
      if (vChanged) {
        v.Visible = true;
        v.Enabled = false;
      }
    }
    // Two bars needed only because each takes the other's room both go.
    if (h.Visible && v.Visible && h.Enabled && v.Enabled && h.AllowHide && v.AllowHide &&
        IsScrollBarRangeChecked(sbHorizontal) && IsScrollBarRangeChecked(sbVertical) &&
        vScrollBar_->Width() + h.PageSize >= h.Max - h.Min + 1 &&
        hScrollBar_->Height() + v.PageSize >= v.Max - v.Min + 1) {
      // Copied because SetScrollBarInfo writes to the same Data. With a range of 0 to 99, a page
      // of 83 and a vertical bar 17 wide, the page without that bar is 100; 100 is not below 100,
      // so the horizontal bar is hidden. The vertical bar follows in the same way.
      const TkxScrollBarData h0 = h, v0 = v;
      SetScrollBarInfo(sbHorizontal, h0.Min, h0.Max, h0.SmallChange,
                       h0.PageSize + vScrollBar_->Width(), h0.Position, h0.AllowShow, h0.AllowHide);
      SetScrollBarInfo(sbVertical, v0.Min, v0.Max, v0.SmallChange,
                       v0.PageSize + hScrollBar_->Height(), v0.Position, v0.AllowShow,
                       v0.AllowHide);
    }
  } catch (...) {
    calculatingScrollBars_ = false;
    throw;
  }
  calculatingScrollBars_ = false;
}

// Works from a copy, so nothing the setters do to the bar can alter values still to be applied. A
// hidden bar keeps its old range, and a shown one gets its range before it becomes visible.
void TkxControl::ApplyScrollBarData(TkxControlScrollBar* ABar) {
  const TkxScrollBarData data = ABar->Data;
  if (data.Visible) {
    ABar->SetScrollParams(data.Min, data.Max, data.PageSize, data.Position, true);
    ABar->SetSmallChange(data.SmallChange);
    ABar->SetLargeChange(data.LargeChange);
  }
  ABar->SetEnabled(data.Enabled);
  ABar->SetVisible(data.Visible);
}

void TkxControl::RefreshScrollBars() {
  if (!UsesOwnScrollBars() || !hScrollBar_ || !vScrollBar_) return;
  // A change of visibility calls BoundsChanged, which can lead back here. Only the outermost call
  // records how the bars looked at the start.
  const bool nested = refreshingScrollBars_;
  if (!nested) {
    savedHVisible_ = hScrollBar_->Visible();
    savedVVisible_ = vScrollBar_->Visible();
  }
  refreshingScrollBars_ = true;
  // Restores the flag to what the caller had, so a nested call leaves it set. The oscillation mark
  // is cleared just by the outermost call, after the whole chain has ended.
  auto leave = [&] {
    refreshingScrollBars_ = nested;
    if (!nested) scrollBarsOscillating_ = false;
  };
  try {
    const bool hBefore = hScrollBar_->Visible(), vBefore = vScrollBar_->Visible();
    // Once oscillation has been found, later nested calls neither calculate nor apply anything,
    // which ends the chain.
    if (!scrollBarsOscillating_) {
      if (!calculatingScrollBars_) CalculateScrollBars();
      // Example: the horizontal bar was hidden at the start, the outer call showed it, and the
      // nested calculation wants it hidden again. The plan equals the start, so applying it would
      // repeat the cycle.
      if (nested && hScrollBar_->Data.Visible == savedHVisible_ &&
          vScrollBar_->Data.Visible == savedVVisible_) {
        // The layout is back where the outermost refresh began: stop here
        // and keep the bars that changed on screen, disabled.
        scrollBarsOscillating_ = true;
        for (TkxControlScrollBar* bar : {hScrollBar_, vScrollBar_}) {
          const bool saved = bar == hScrollBar_ ? savedHVisible_ : savedVVisible_;
          if (bar->Visible() != saved) {
            bar->SetEnabled(false);
            bar->SetVisible(true);
          }
        }
      } else {
        ApplyScrollBarData(hScrollBar_);
        ApplyScrollBarData(vScrollBar_);
      }
    }
    // A bar that appeared or vanished alters the content area, so the layout is announced again.
    // Bars are placed in the branch below, once a pass leaves both visibilities unchanged.
    if (hScrollBar_->Visible() != hBefore || vScrollBar_->Visible() != vBefore) {
      BoundsChanged();
    } else {
      sizeGrip_->SetVisible(hScrollBar_->Visible() && vScrollBar_->Visible());
      ArrangeScrollBars();
      // Child controls of the content could otherwise cover the bars.
      hScrollBar_->BringToFront();
      vScrollBar_->BringToFront();
      sizeGrip_->BringToFront();
    }
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

// Places the visible bars first and the grip last, since GetSizeGripBounds reads the positions
// just given to the bars.
void TkxControl::ArrangeScrollBars() {
  if (!hScrollBar_ || !vScrollBar_) return;
  TRect r;
  if (IsHScrollBarVisible()) {
    GetHScrollBarBounds(r);
    hScrollBar_->SetBoundsRect(r);
  }
  if (IsVScrollBarVisible()) {
    GetVScrollBarBounds(r);
    vScrollBar_->SetBoundsRect(r);
  }
  if (sizeGrip_->Visible()) {
    GetSizeGripBounds(r);
    sizeGrip_->SetBoundsRect(r);
  }
}

// ---------------------------------------------------------------------------
// Window and painting

void TkxControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Keeps the control's own painting off its child windows, the scroll bars among them.
  Params.Style |= WS_CLIPCHILDREN;
}

void TkxControl::CreateWnd() {
  TCustomControl::CreateWnd();
  AttachScrollBars();
}

// A resize handler may free the control, so the bounds are announced only if it survived.
void TkxControl::Resize() {
  TLiveToken alive(this);
  TCustomControl::Resize();
  if (alive) BoundsChanged();
}

// Draws the border first and then clips to the content, so the inherited painting cannot run over
// the border or the area of the bars.
void TkxControl::Paint() {
  if (borderStyle_ == kxcbsDefault) {
    TRect bounds, content;
    GetControlBounds(bounds);
    GetPainterClass()->PaintBorder(canvas_, bounds);
    GetContentBounds(content);
    canvas_->IntersectClipRect(content);
  }
  TCustomControl::Paint();
}

void TkxControl::WMPaint(TWMPaint& Message) {
  TkxControl* self = this;
  AddDestroyWatch(self);
  // No trace of the drag image may be painted into the control; an object
  // the framework no longer drags is gone or done.
  TDragObject* drag = UnitState().currentDragObject;
  if (drag && drag != ::DragObject()) drag = UnitState().currentDragObject = nullptr;
  if (drag) drag->HideDragImage();
  try {
    TCustomControl::WMPaint(Message);
  } catch (...) {
    if (drag && drag == ::DragObject()) drag->ShowDragImage();
    if (self) RemoveDestroyWatch(self);
    throw;
  }
  // The image returns only if the same drag still runs; painting may have ended it.
  if (drag && drag == ::DragObject()) drag->ShowDragImage();
  if (!self) return;
  RemoveDestroyWatch(self);
  // Announces a changed ParentBackground after the first paint that used it. The painted value is
  // stored first, so a repaint caused by ParentBackgroundChanged does not announce it again.
  if (parentBackground_ != paintedParentBackground_) {
    paintedParentBackground_ = parentBackground_;
    ParentBackgroundChanged();
  }
}

// In the designer, a point the control claims for itself shows the control's own cursor. Result 1
// tells Windows that the cursor is set; other cases go to the framework.
void TkxControl::WMSetCursor(TWMSetCursor& Message) {
  if (IsDesigning() && dragAndDropState_ == ddsNone && Screen) {
    const TPoint p = ScreenToClient(GetMouseCursorPos());
    if (GetDesignHitTest(p.X, p.Y, TShiftState{ssLeft})) {
      ::SetCursor(Screen->Cursors(GetCursorAt(p.X, p.Y)));
      Message.Result = 1;
      return;
    }
  }
  TCustomControl::WMSetCursor(Message);
}

void TkxControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  // Result 1 reports the background as erased, so Windows does not ask again and the control's
  // painting covers it without flicker.
  if (NeedsBackgroundErase())
    TCustomControl::WMEraseBkgnd(Message);
  else
    Message.Result = 1;
}

void TkxControl::WMNCCalcSize(TWMNCCalcSize& Message) {
  TCustomControl::WMNCCalcSize(Message);
  // Posted, not sent, because the window is still in the middle of its size calculation.
  if (HandleAllocated()) PostMessageA(WindowHandle(), KXM_NCSIZECHANGED, 0, 0);
}

void TkxControl::KXMNCSizeChanged(TMessage&) {
  if (!UsesOwnScrollBars() || !hScrollBar_ || !vScrollBar_) return;
  const TSize size = GetSystemScrollBarSize();
  // Ends here when the bars already have the system's size. Going on would call BoundsChanged
  // after each WM_NCCALCSIZE, even though nothing changed.
  if (size.cy == hScrollBar_->Height() && size.cx == vScrollBar_->Width()) return;
  hScrollBar_->SetHeight(size.cy);
  vScrollBar_->SetWidth(size.cx);
  BoundsChanged();
}

// ---------------------------------------------------------------------------
// Messages

void TkxControl::WndProc(TMessage& Message) {
  TkxControl* self = this;
  AddDestroyWatch(self);
  try {
    bool handled = false;
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && !Dragging()) {
      auto& m = Message.As<TWMMouse>();
      // The signed 16-bit fields reach 32767, so for a larger control the point is taken from the
      // real cursor position instead.
      TPoint p(m.XPos(), m.YPos());
      // The message's coordinates are 16-bit.
      if (Width() > 32768 || Height() > 32768) p = ScreenToClient(GetMouseCursorPos());
      const bool designing = IsDesigning();
      if ((designing && GetDesignHitTest(p.X, p.Y, TShiftState{ssLeft})) ||
          (!designing && DragMode() == dmAutomatic)) {
        // Past the framework's automatic drag start: the press is the
        // control's, and MouseDownCompleted decides on a drag.
        handled = true;
        // A windowless child under the point gets the press first. Otherwise csLButtonDown is set
        // by hand, since the framework code that normally sets it is bypassed here.
        if (!IsControlMouseMsg(m)) {
          TControlState state = ControlState();
          state.Include(csLButtonDown);
          SetControlState(state);
          Dispatch(Message);
        }
      }
    }
    if (!handled) TCustomControl::WndProc(Message);
  } catch (...) {
    if (self) RemoveDestroyWatch(self);
    throw;
  }
  if (!self) return;
  RemoveDestroyWatch(self);
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Reported after the inherited handling, when the focus has really moved, and not for a
      // control being destroyed.
      if (!ComponentState().Contains(csDestroying)) FocusChanged();
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const TMouseButton button = Message.Msg == WM_LBUTTONDOWN   ? mbLeft
                                  : Message.Msg == WM_RBUTTONDOWN ? mbRight
                                                                  : mbMiddle;
      const auto& m = Message.As<TWMMouse>();
      TPoint p(m.XPos(), m.YPos());
      if (Width() > 32768 || Height() > 32768) p = ScreenToClient(GetMouseCursorPos());
      // The last step, because it may run a message loop for a drag or for panning and the control
      // may be gone afterwards. Double clicks are not in this list, so their second press starts
      // neither.
      MouseDownCompleted(button, p.X, p.Y);
      break;
    }
    default:
      break;
  }
}

void TkxControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Tells the dialog code which keys the control wants for itself. The flags are separate bits,
    // so adding them is the same as combining them: arrows (0x01) and characters (0x80) give 0x81.
    case WM_GETDLGCODE: {
      LRESULT code = 0;
      if (wantedKeys_.Contains(kxwkAll)) code += DLGC_WANTALLKEYS;
      if (wantedKeys_.Contains(kxwkArrows)) code += DLGC_WANTARROWS;
      if (wantedKeys_.Contains(kxwkChars)) code += DLGC_WANTCHARS;
      if (wantedKeys_.Contains(kxwkTab)) code += DLGC_WANTTAB;
      Message.Result = code;
      return;
    }
    case KXM_NCSIZECHANGED:
      return KXMNCSizeChanged(Message);
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

void TkxControl::WMCancelMode(TWMCancelMode& Message) {
  TLiveToken alive(this);
  TCustomControl::WMCancelMode(Message);
  if (!alive) return;
  // The drag ends as not accepted. While it finishes, SetDragAndDropState leaves DoCancelMode out,
  // so the call below does not double one made there.
  FinishDragAndDrop(false);
  if (alive) DoCancelMode();
}

void TkxControl::WMContextMenu(TWMContextMenu& Message) {
  // A nonzero result means that the message has been answered already; in the designer the menu is
  // the designer's business.
  if (Message.Result != 0 || IsDesigning()) {
    TCustomControl::WMContextMenu(Message);
    return;
  }
  TPoint p(Message.XPos(), Message.YPos());
  // The pair -1, -1 stands for the keyboard and is passed on unchanged. Real points become client
  // coordinates, and those outside the client area, such as on a frame, go to the inherited
  // handling.
  if (!(p.X == -1 && p.Y == -1)) {
    p = ScreenToClient(p);
    if (!ClientRect().Contains(p)) {
      TCustomControl::WMContextMenu(Message);
      return;
    }
  }
  TLiveToken alive(this);
  bool handled = false;
  DoContextPopup(p, handled);
  if (!alive) return;
  Message.Result = handled;
  // Unhandled, the message goes on to the parent window; the framework's
  // own handling would ask OnContextPopup a second time.
  if (!handled) DefaultHandler(Message);
}

// OnContextPopup comes first and may claim the request or free the control. After that the
// assigned menu is tried, and Handled tells whether one was shown.
void TkxControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  TLiveToken alive(this);
  TCustomControl::DoContextPopup(MousePos, Handled);
  if (Handled || !alive) return;
  // A keyboard request has no point, so -1, -1 becomes the client origin 0, 0 before the change to
  // screen coordinates.
  const TPoint client = MousePos.X == -1 && MousePos.Y == -1 ? TPoint(0, 0) : MousePos;
  const TPoint screen = ClientToScreen(client);
  Handled = ShowPopupMenuAt(popupMenu_, screen.X, screen.Y);
}

void TkxControl::CMColorChanged(TMessage& Message) {
  TCustomControl::CMColorChanged(Message);
  ColorChanged();
}

void TkxControl::CMCursorChanged(TMessage& Message) {
  TCustomControl::CMCursorChanged(Message);
  CursorChanged();
}

void TkxControl::CMDesignHitTest(TMessage& Message) {
  const auto& m = Message.As<TWMMouse>();
  // A nonzero result makes the designer leave the mouse message to the control.
  Message.Result = GetDesignHitTest(m.XPos(), m.YPos(), TShiftState{ssLeft});
}

void TkxControl::CMFontChanged(TMessage& Message) {
  TCustomControl::CMFontChanged(Message);
  FontChanged();
}

void TkxControl::CMMouseEnter(TMessage& Message) {
  TCustomControl::CMMouseEnter(Message);
  // LParam carries the child control that was entered, or zero for this control itself.
  MouseEnter(Message.LParam ? reinterpret_cast<TControl*>(Message.LParam) : this);
}

void TkxControl::CMMouseLeave(TMessage& Message) {
  TCustomControl::CMMouseLeave(Message);
  MouseLeave(Message.LParam ? reinterpret_cast<TControl*>(Message.LParam) : this);
}

void TkxControl::CMTextChanged(TMessage& Message) {
  TCustomControl::CMTextChanged(Message);
  TextChanged();
}

void TkxControl::CMVisibleChanged(TMessage& Message) {
  // Hiding the control moves the focus away, and OnExit may free it.
  TLiveToken alive(this);
  TCustomControl::CMVisibleChanged(Message);
  EndPathIfFreed(alive);
  VisibleChanged();
}

// ---------------------------------------------------------------------------
// TkxControlChildComponent

TkxControlChildComponent* TkxControlChildComponentMeta::CreateForControl(TkxControl* AControl,
                                                                         bool AAssignOwner) const {
  // The child may share the control's owner, but the control itself never becomes the owner; the
  // two are linked only through SetControl.
  TComponent* owner = AAssignOwner && AControl ? AControl->Owner() : nullptr;
  auto* child = static_cast<TkxControlChildComponent*>(Create(owner));
  child->SetControl(AControl);
  return child;
}

// Moves the free notification along with the link, so that Notification can clear the pointer when
// the control is destroyed first.
void TkxControlChildComponent::SetControl(TkxControl* AControl) {
  if (control_ == AControl) return;
  if (control_) control_->RemoveFreeNotification(this);
  control_ = AControl;
  if (control_) control_->FreeNotification(this);
}

void TkxControlChildComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TkxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == control_) control_ = nullptr;
}

void TkxControlChildComponent::BeforeDestruction() {
  // Goes through the control rather than clearing the field here, so a control that overrides the
  // detaching learns of it.
  if (control_) control_->DetachChildComponent(this);
  TkxComponent::BeforeDestruction();
}

// A parent that is a TkxControl attaches the child through its own method; another parent leaves
// the link as it was.
void TkxControlChildComponent::SetParentComponent(TComponent* Value) {
  TkxComponent::SetParentComponent(Value);
  if (auto* control = dynamic_cast<TkxControl*>(Value)) control->AttachChildComponent(this);
}

// ---------------------------------------------------------------------------
// TkxSettingsController

TkxSettingsController::~TkxSettingsController() {
  DeallocateHWnd(window_);
  window_ = nullptr;
}

// Ignores null and a control already listed. The window that receives the system's setting
// broadcasts exists only while there are controls, so the first one creates it.
void TkxSettingsController::AddControl(TkxControl* AControl) {
  if (!AControl || std::find(controls_.begin(), controls_.end(), AControl) != controls_.end())
    return;
  if (controls_.empty() && !window_)
    window_ = AllocateHWnd(TWndMethod(this, &TkxSettingsController::WndProc));
  controls_.push_back(AControl);
}

void TkxSettingsController::RemoveControl(TkxControl* AControl) {
  auto it = std::find(controls_.begin(), controls_.end(), AControl);
  if (it == controls_.end()) return;
  controls_.erase(it);
  // With the last control gone nobody needs the broadcasts, so the window goes too; a later
  // AddControl makes a new one.
  if (controls_.empty()) {
    DeallocateHWnd(window_);
    window_ = nullptr;
  }
}

void TkxSettingsController::WndProc(TMessage& Message) {
  try {
    // Reacts to changed non-client metrics, which include scroll bar sizes. The controls are only
    // notified; each compares the sizes itself in KXMNCSizeChanged.
    if (Message.Msg == WM_SETTINGCHANGE && Message.WParam == SPI_SETNONCLIENTMETRICS) {
      for (TkxControl* control : controls_)
        if (control->HandleAllocated())
          SendNotifyMessageA(control->WindowHandle(), KXM_NCSIZECHANGED, 0, 0);
      Message.Result = 0;
    } else {
      Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
    }
  } catch (...) {
    // An exception must not travel through the system code that called this window procedure, so
    // it is reported here.
    ApplicationHandleException(this);
  }
}

// Creates the controller on the first request while the unit runs. Null before start-up and after
// shutdown is a normal answer that callers have to test.
TkxSettingsController* SettingsController() {
  ControlsUnitState& state = UnitState();
  if (!state.running) return nullptr;
  if (!state.controller) state.controller = Create<TkxSettingsController>();
  return state.controller;
}

// ---------------------------------------------------------------------------
// Unit routines

bool PopupMenuAtPoint(TControl* ACaller, TComponent* AComponent, int X, int Y) {
  if (!AComponent) return false;
  IntfPtr<IkxPopupMenu> menu;
  // The interface is tried before the class, so a component that offers both shows the menu in its
  // own way.
  if (Supports(AComponent, menu)) {
    menu->Popup(X, Y);
    return true;
  }
  // A menu with AutoPopup off is not shown and yields false, which lets the context request travel
  // on. PopupComponent is set before the menu opens, so its handlers can tell which control asked.
  if (auto* popup = dynamic_cast<TPopupMenu*>(AComponent); popup && popup->AutoPopup()) {
    popup->SetPopupComponent(ACaller);
    popup->Popup(X, Y);
    return true;
  }
  return false;
}

TkxMonitorFunctions& MonitorFunctions() { return UnitState().monitor; }

void GetMonitorWorkArea(const TPoint& P, TRect& R) {
  const TkxMonitorFunctions& f = MonitorFunctions();
  // Uses the monitor nearest to the point, so a point off every screen still gets an answer. If a
  // function is missing or the query fails, the primary monitor's work area is used instead.
  if (f.MonitorFromPoint && f.GetMonitorInfoA) {
    MONITORINFO info{};
    // The system fills the record only if its size is given first.
    info.cbSize = sizeof(info);
    HMONITOR monitor = f.MonitorFromPoint(POINT{P.X, P.Y}, MONITOR_DEFAULTTONEAREST);
    if (monitor && f.GetMonitorInfoA(monitor, &info)) {
      R = TRect(info.rcWork);
      return;
    }
  }
  RECT r{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  R = TRect(r);
}

TPoint GetMouseCursorPos() {
  // Zeroed so that a failed query yields 0, 0 and not stray values.
  POINT p{};
  GetCursorPos(&p);
  return TPoint(p);
}

bool IsWithinDragThreshold(const TPoint& AStart, const TPoint& P) {
  const int t = Mouse ? Mouse->DragThreshold() : GetSystemMetrics(SM_CXDRAG);
  // The square is half open: with a threshold of 5 and a start at 100, positions 95 to 104 are
  // within and 105 is outside.
  return P.X >= AStart.X - t && P.X < AStart.X + t && P.Y >= AStart.Y - t && P.Y < AStart.Y + t;
}

TRect MapRectBetweenWindows(const TRect& R, HWND AFrom, HWND ATo) {
  RECT r = R;
  // The rectangle is mapped as its two corner points, hence the count of 2. A null window stands
  // for the screen on either side.
  MapWindowPoints(AFrom, ATo, reinterpret_cast<POINT*>(&r), 2);
  return TRect(r);
}

int GetDoubleClickInterval() { return static_cast<int>(GetDoubleClickTime()); }

bool IsCtrlPressed() {
  TkxAsyncKeyStateFunction f = UnitState().asyncKeyState;
  // The top bit of the 16-bit result means that the key is down now, which makes the value
  // negative.
  return (f ? f : GetAsyncKeyState)(VK_CONTROL) < 0;
}

TkxAsyncKeyStateFunction& AsyncKeyStateFunction() { return UnitState().asyncKeyState; }

// Keeps the low byte of the key code; keyboard layout and Shift play no part.
char KeyToChar(WORD AKey) { return static_cast<char>(AKey); }

bool IsComponentLoading(TComponent* AComponent) {
  return AComponent && AComponent->ComponentState().Contains(csLoading);
}

void MarkDesignerModified(TComponent*) {}

// ---------------------------------------------------------------------------
// Drag and drop objects

TkxDragAndDropObject* TkxDragAndDropObjectMeta::CreateForControl(TkxControl* AControl) const {
  return ::Create<TkxDragAndDropObject>(AControl);
}

TkxDragAndDropObject::TkxDragAndDropObject(TkxControl* AControl)
    : control_(AControl), canvas_(AControl ? AControl->KxCanvas() : nullptr) {}

void TkxDragAndDropObject::SetPendingPaint(bool Value) {
  if (pendingPaint_ == Value) return;
  pendingPaint_ = Value;
  PendingPaintChanged();
}

// Both positions start at the pointer, so the first move measures its distance from where the drag
// began.
void TkxDragAndDropObject::DoBeginDragAndDrop() {
  curMousePos_ = control_->ScreenToClient(GetMouseCursorPos());
  prevMousePos_ = curMousePos_;
  DragStarted();
}

// The old position is kept before the new one is stored, so DragMoved can compare the two.
void TkxDragAndDropObject::DoDragAndDrop(const TPoint& P, bool& Accepted) {
  prevMousePos_ = curMousePos_;
  curMousePos_ = P;
  DragMoved(P, Accepted);
}

void TkxDragAndDropObject::DoEndDragAndDrop(bool Accepted) {
  // A handler of the drop may free the control, and this object with it.
  TLiveToken alive(this);
  DragEnding(Accepted);
  if (alive) DragEnded(Accepted);
}

// Clears a pending paint and sets the cursor for the current answer. An override that works out
// Accepted has to do so before calling this, or the cursor shows the old answer.
void TkxDragAndDropObject::DragMoved(const TPoint&, bool& Accepted) {
  SetPendingPaint(false);
  if (Screen) Screen->SetCursor(GetDragCursor(Accepted));
}

TDragControlObject* TkxDragControlObjectMeta::CreateForControl(TControl* AControl) const {
  return ::Create<TkxDragControlObject>(AControl);
}

TCursor TkxDragControlObject::GetDragCursor(bool Accepted, int X, int Y) {
  // Ctrl is read each time the cursor is asked for, so pressing or releasing it during a drag
  // changes the picture.
  if (Accepted && IsCtrlPressed()) return crkxDragCopy;
  return TDragControlObject::GetDragCursor(Accepted, X, Y);
}

// ---------------------------------------------------------------------------
// Drag detection

int DetectMouseDrag(HWND Wnd) {
  // Waits to see what becomes of a press: 1 when the mouse leaves the threshold, 0 when a button
  // is released, 2 when Escape is used or the capture is lost. The distance is measured in screen
  // coordinates from the pointer's place at the call.
  const TPoint start = GetMouseCursorPos();
  SetCapture(Wnd);
  int result = 2;
  try {
    MSG msg;
    // Whoever takes the capture away ends the wait, and result keeps its starting value 2.
    while (GetCapture() == Wnd) {
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got == -1) break;
      if (got == 0) {
        // The quit belongs to the loop outside.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      bool done = false;
      switch (msg.message) {
        case WM_MOUSEMOVE: {
          // The 16-bit halves are signed: with the mouse captured, points left of or above the
          // window are negative and would otherwise read as large positive numbers.
          POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
          ClientToScreen(msg.hwnd, &p);
          if (!IsWithinDragThreshold(start, TPoint(p))) {
            result = 1;
            done = true;
          }
          break;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
          result = 0;
          done = true;
          break;
        case WM_KEYDOWN:
        case WM_KEYUP:
          if (msg.wParam == VK_ESCAPE) {
            result = 2;
            done = true;
          }
          break;
        default:
          break;
      }
      // The deciding message is still dispatched before the loop ends, so the window sees its
      // button release or move as usual.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      if (done) break;
    }
  } catch (...) {
    if (GetCapture() == Wnd) ReleaseCapture();
    throw;
  }
  // Released only if this window still holds the capture, so a new holder does not lose it.
  if (GetCapture() == Wnd) ReleaseCapture();
  return result;
}

// ---------------------------------------------------------------------------
// Panning

namespace {

// Indexed by the TkxPanning constructor: both axes, horizontal only, vertical only.
const char* const kPanningBitmaps[] = {"KX_FULLSCROLLBITMAP", "KX_HORSCROLLBITMAP",
                                       "KX_VERSCROLLBITMAP"};

// The indicator shows what was copied into it once; it never paints.
LRESULT CALLBACK IndicatorWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // CreateIndicator stored the window's former procedure here; other messages go on to it.
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  if (Msg == WM_PAINT) {
    // Marks the window as painted. Without this, Windows would keep sending WM_PAINT.
    ValidateRect(Wnd, nullptr);
    return 0;
  }
  return previous ? CallWindowProcA(previous, Wnd, Msg, WParam, LParam)
                  : DefWindowProcA(Wnd, Msg, WParam, LParam);
}

}  // namespace

TkxPanning::TkxPanning(TkxControl* AControl, const TPoint& S)
    : control_(AControl),
      start_(S),
      h_(AControl->IsHScrollBarVisible()),
      v_(AControl->IsVScrollBarVisible()) {
  // The axes are read from the visible bars once, at construction, and stay fixed while panning
  // runs.
  const char* name = h_ && v_ ? kPanningBitmaps[0] : h_ ? kPanningBitmaps[1] : kPanningBitmaps[2];
  bitmap_ = LoadBitmapA(HInstance(), name);
  BITMAP info{};
  if (bitmap_ && GetObjectA(bitmap_, sizeof(info), &info))
    bitmapSize_ = TSize(info.bmWidth, info.bmHeight);
}

// Run clears the timer and indicator when it ends, so these calls matter if it never got that far.
// The bitmap is kept until here.
TkxPanning::~TkxPanning() {
  DestroyIndicator();
  if (timer_) KillTimer(nullptr, timer_);
  if (bitmap_) DeleteObject(bitmap_);
}

TCursor TkxPanning::Cursor() const {
  switch (direction_) {
    case kxsdLeft:
      return crkxLeftScroll;
    case kxsdRight:
      return crkxRightScroll;
    case kxsdUp:
      return crkxUpScroll;
    case kxsdDown:
      return crkxDownScroll;
    default:
      return h_ && v_ ? crkxFullScroll : h_ ? crkxHorScroll : crkxVerScroll;
  }
}

// The square around the starting point in which nothing scrolls, as wide as the bitmap. A width of
// 32 and a start at 200, 150 give 184 to 216 across and 134 to 166 down.
TRect TkxPanning::DeadZone() const {
  const int w = bitmapSize_.cx;
  TRect r(start_.X - w / 2, start_.Y - w / 2, start_.X - w / 2 + w, start_.Y - w / 2 + w);
  // Without a bar for an axis, the whole screen (every monitor) is dead along it.
  if (!h_) {
    r.Left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    r.Right = r.Left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  }
  if (!v_) {
    r.Top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    r.Bottom = r.Top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  }
  return r;
}

// Sets direction and speed from the pointer's distance to the start. Within the dead zone both are
// cleared, and scrolling rests.
void TkxPanning::MoveTo(const TPoint& P) {
  if (DeadZone().Contains(P)) {
    direction_ = kxsdNone;
    speed_ = 0;
    return;
  }
  // Remembered for good: from now on, releasing the middle button ends the panning in Run.
  leftDeadZone_ = true;
  const int dx = P.X - start_.X, dy = P.Y - start_.Y;
  // With two bars the longer distance picks the axis, and a tie goes to the vertical one. With a
  // single bar that axis is used whatever the other distance.
  const bool horizontal = h_ && (!v_ || std::abs(dx) > std::abs(dy));
  int distance;
  if (horizontal) {
    direction_ = dx < 0 ? kxsdLeft : kxsdRight;
    distance = std::abs(dx);
  } else {
    direction_ = dy < 0 ? kxsdUp : kxsdDown;
    distance = std::abs(dy);
  }
  // One step faster for each 5 pixels beyond half the bitmap, up to 12. With a width of 32, a
  // distance of 30 gives 14 / 5 + 1 = 3, and 71 or more gives 12.
  speed_ = std::min(static_cast<int>((distance - bitmapSize_.cx / 2) / 5 + 1), 12);
}

// Scrolls one line on each tick that 13 - speed_ divides. Speeds of 0 to 12 give divisors of 13 to
// 1, so it is never zero. At speed 3 a line moves every 10 ticks, about 200 ms; at 12 on each
// tick.
void TkxPanning::Tick() {
  ++ticks_;
  if (ticks_ % (13 - speed_) == 0) control_->ScrollByDirection(direction_);
}

// Set directly because Windows sends no WM_SETCURSOR while the mouse is captured.
void TkxPanning::ApplyCursor() {
  if (Screen) ::SetCursor(Screen->Cursors(Cursor()));
}

void TkxPanning::CreateIndicator() {
  const int w = bitmapSize_.cx, h = bitmapSize_.cy;
  // A small topmost popup centered on the starting point; the tool window style keeps it off the
  // taskbar.
  indicator_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", nullptr, WS_POPUP,
                               start_.X - w / 2, start_.Y - h / 2, w, h, control_->Handle(),
                               nullptr, HInstance(), nullptr);
  if (!indicator_) return;
  // The former procedure is stored before the new one is installed, because IndicatorWndProc reads
  // it from the first message on.
  SetWindowLongPtrA(indicator_, GWLP_USERDATA, GetWindowLongPtrA(indicator_, GWLP_WNDPROC));
  SetWindowLongPtrA(indicator_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IndicatorWndProc));
  // Once set, the region belongs to the system and must not be deleted here.
  SetWindowRgn(indicator_, CreateEllipticRgn(0, 0, w + 1, h + 1), FALSE);
  // Shown without activation, so the control keeps the focus.
  ShowWindow(indicator_, SW_SHOWNOACTIVATE);
  if (HDC dc = GetDC(indicator_)) {
    if (HDC source = bitmap_ ? CreateCompatibleDC(dc) : nullptr) {
      HGDIOBJ old = SelectObject(source, bitmap_);
      BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
      // The former bitmap goes back before the context is deleted, since a bitmap in use there
      // could not be freed later.
      SelectObject(source, old);
      DeleteDC(source);
    }
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The empty brush leaves the copied bitmap visible inside the outline.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 0, 0, w, h);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ReleaseDC(indicator_, dc);
  }
}

void TkxPanning::DestroyIndicator() {
  if (indicator_) DestroyWindow(indicator_);
  indicator_ = nullptr;
}

// Runs panning as a loop of its own until the capture is lost, Escape is used, another button or
// the wheel acts, or the middle button is released after real movement.
void TkxPanning::Run() {
  if ((!h_ && !v_) || !control_->HandleAllocated()) return;
  const HWND wnd = control_->WindowHandle();
  TLiveToken alive(control_);
  CreateIndicator();
  direction_ = kxsdNone;
  speed_ = 1;
  ticks_ = 0;
  // A timer without a window: its messages arrive with a null window and are recognized in the
  // loop by that and the id.
  timer_ = SetTimer(nullptr, 0, 20, nullptr);
  SetCapture(wnd);
  ApplyCursor();
  TPoint last = start_;
  // Shared by the normal and the error path. It touches no member of the control, which may be
  // gone by then, and clears timer_ so that the destructor does not kill it again.
  auto cleanup = [&] {
    if (GetCapture() == wnd) ReleaseCapture();
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
    DestroyIndicator();
  };
  try {
    MSG msg;
    while (GetCapture() == wnd) {
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got == -1) break;
      if (got == 0) {
        // Posts the quit again, so that the loop outside ends as well.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      // Another button or the wheel ends panning; the control never sees it.
      if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MOUSEWHEEL &&
          msg.message != WM_MBUTTONUP)
        break;
      bool done = false;
      switch (msg.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
          done = msg.wParam == VK_ESCAPE;
          break;
        case WM_TIMER:
          if (msg.hwnd == nullptr && msg.wParam == timer_) Tick();
          break;
        case WM_MOUSEMOVE: {
          POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
          ClientToScreen(msg.hwnd, &p);
          // Windows also sends moves when the pointer has not moved, for instance after a window
          // appears under it. Those are ignored, as last begins at the starting point.
          if (TPoint(p) != last) {
            last = TPoint(p);
            MoveTo(last);
          }
          break;
        }
        case WM_MBUTTONUP:
          // A click without movement keeps panning on.
          done = leftDeadZone_;
          break;
        default:
          break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      // Dispatching or a tick may have freed the control, and a further tick would use it.
      if (!alive) break;
      // Applied after the dispatch, because the control's own MouseMove may just have set another
      // cursor.
      if (msg.message == WM_MOUSEMOVE) ApplyCursor();
      if (done) break;
    }
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}

// ---------------------------------------------------------------------------
// Mouse tracking

std::vector<TMouseTrackingTimer*>& MouseTrackingTimerList() { return UnitState().trackingTimers; }

namespace {

// The listener is the key: a tracking is found, refused or stopped by it and not by the control.
TMouseTrackingTimer* FindTrackingTimer(IkxMouseTrackingCaller* AListener) {
  for (TMouseTrackingTimer* timer : MouseTrackingTimerList())
    if (timer->Listener() == AListener) return timer;
  return nullptr;
}

}  // namespace

TMouseTrackingTimer::TMouseTrackingTimer(TControl* AControl, const TRect& ABounds,
                                         IkxMouseTrackingCaller* AListener)
    : TTimer(nullptr), control_(AControl), bounds_(ABounds), listener_(AListener) {
  SetInterval(10);
  // A tick must never reach a control that is gone.
  if (control_) control_->FreeNotification(this);
}

// Clears the control first, then stops the tracking. That frees this very timer, so nothing may
// follow it.
void TMouseTrackingTimer::Notification(TComponent* AComponent, TOperation Operation) {
  TTimer::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == control_) {
    control_ = nullptr;
    StopMouseTracking(listener_);
  }
}

void TMouseTrackingTimer::Timer() {
  if (!control_) return StopMouseTracking(listener_);
  const TPoint p = GetMouseCursorPos();
  auto* win = dynamic_cast<TWinControl*>(control_);
  // Client coordinates need a window, so a control without one is never asked for them here.
  const bool hasWindow = win && win->HandleAllocated();
  bool inside;
  IntfPtr<IkxMouseTrackingHitTest> hitTest;
  // A listener with its own hit test decides in client coordinates, and a control without a window
  // then counts as left. Otherwise the fixed screen rectangle decides.
  if (Supports(listener_, hitTest))
    inside = hasWindow && hitTest->IsPointInside(control_->ScreenToClient(p));
  else
    inside = bounds_.Contains(p);
  if (inside) return;
  TLiveToken alive(this);
  // Copied because the leave message or the handler may free this timer, and listener_ with it.
  IkxMouseTrackingCaller* listener = listener_;
  // The control itself gets the leave message only if the pointer is outside its whole client
  // area; leaving just the tracked part concerns the listener alone.
  if (hasWindow && !control_->ClientRect().Contains(control_->ScreenToClient(p)))
    control_->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(control_));
  if (!alive) return;
  listener->MouseLeave();
  // The listener may have stopped the tracking itself, and then the timer is already gone.
  if (alive) StopMouseTracking(listener);
}

// Does nothing for a missing control or listener, or for a listener already tracked. The bounds
// are turned into screen coordinates once: with the client origin at 300, 200, the rectangle 10,
// 10, 60, 30 becomes 310, 210, 360, 230. A control that moves later does not take it along.
void StartMouseTracking(TControl* AControl, const TRect& Bounds,
                        IkxMouseTrackingCaller* AListener) {
  if (!AControl || !AListener || FindTrackingTimer(AListener)) return;
  const TPoint topLeft = AControl->ClientToScreen(Bounds.TopLeft());
  const TRect screen(topLeft.X, topLeft.Y, topLeft.X + Bounds.Width(), topLeft.Y + Bounds.Height());
  MouseTrackingTimerList().push_back(Create<TMouseTrackingTimer>(AControl, screen, AListener));
}

void StopMouseTracking(IkxMouseTrackingCaller* AListener) {
  TMouseTrackingTimer* timer = FindTrackingTimer(AListener);
  if (!timer) return;
  auto& list = MouseTrackingTimerList();
  // Leaves the list before it is freed, so code run by the release cannot find it and free it a
  // second time.
  list.erase(std::find(list.begin(), list.end(), timer));
  timer->Free();
}

// ---------------------------------------------------------------------------
// Hourglass

void BeginHourglassCursor() {
  // Calls may nest: of two Begin calls the first saves the cursor and shows the hourglass, the
  // second just counts. The first End then lowers the count to 1, and the second restores the
  // saved cursor.
  ControlsUnitState& state = UnitState();
  if (state.hourglassLevel++ == 0 && Screen) {
    state.hourglassSavedCursor = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
  }
}

void EndHourglassCursor() {
  ControlsUnitState& state = UnitState();
  // An End without a Begin is ignored, so the count cannot drop below zero and spoil the next
  // pair.
  if (state.hourglassLevel == 0) return;
  if (--state.hourglassLevel == 0 && Screen) Screen->SetCursor(state.hourglassSavedCursor);
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeControls() {
  // A second call while the unit runs does nothing, so cursors and library are not loaded twice.
  ControlsUnitState& state = UnitState();
  if (state.running) return;
  if (Screen)
    for (int i = 0; i < kxCursorCount; ++i)
      LoadCursorFileResource(Screen->CursorTable(), crkxDragCopy + i, HInstance(),
                             kxCursorNames[i]);
  state.user32 = LoadLibraryA("USER32");
  // The monitor functions are looked up at run time; one that is not found stays null and
  // GetMonitorWorkArea manages without it.
  if (state.user32) {
    state.monitor.MonitorFromPoint = reinterpret_cast<decltype(state.monitor.MonitorFromPoint)>(
        reinterpret_cast<void*>(GetProcAddress(state.user32, "MonitorFromPoint")));
    state.monitor.GetMonitorInfoA = reinterpret_cast<decltype(state.monitor.GetMonitorInfoA)>(
        reinterpret_cast<void*>(GetProcAddress(state.user32, "GetMonitorInfoA")));
  }
  state.running = true;
}

void FinalizeControls() {
  ControlsUnitState& state = UnitState();
  if (!state.running) return;
  // Cleared first, so that a SettingsController call made during the shutdown returns null and
  // does not create a new controller.
  state.running = false;
  // Every tracking user should have stopped; what is left is freed quietly,
  // since raising here would end the program at exit.
  std::vector<TMouseTrackingTimer*> left;
  // The list is emptied before the timers are freed, so a StopMouseTracking call from within finds
  // none of them and cannot free one twice.
  left.swap(state.trackingTimers);
#ifndef NDEBUG
  if (!left.empty()) OutputDebugStringA("MouseTrackingTimerList.Count <> 0\n");
#endif
  for (TMouseTrackingTimer* timer : left) timer->Free();
  state.currentDragObject = nullptr;
  state.hourglassLevel = 0;
  state.asyncKeyState = GetAsyncKeyState;
  // Sets the pointer to null as well; controls destroyed later see that and skip their removal.
  FreeAndNil(state.controller);
  // The function pointers are dropped before the library reference that backs them.
  state.monitor = TkxMonitorFunctions();
  if (state.user32) FreeLibrary(state.user32);
  state.user32 = nullptr;
}

KL_CLASS_IMPL(TkxDragAndDropObject)
KL_CLASS_IMPL(TkxDragControlObject)
KL_CLASS_IMPL(TkxDragImageList)
KL_CLASS_IMPL(TkxControlScrollBar)
KL_CLASS_IMPL(TkxSizeGrip)
KL_CLASS_IMPL(TkxControl)
KL_CLASS_IMPL(TkxControlChildComponent)
KL_CLASS_IMPL(TkxSettingsController)
KL_CLASS_IMPL(TMouseTrackingTimer)
