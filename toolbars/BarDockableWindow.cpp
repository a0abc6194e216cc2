/*
 * Moves a dockable window between docks, a floating host and a plain form, and keeps its size,
 * frame and events in step with the place it is in. SetParent is the centre: it hides the window,
 * locks both docks and the sizing, lets MoveWindowTo change the parent, and then unlocks, at which
 * point the postponed size is taken. Property writers store their value first and then have the
 * dock lay out its rows or the host redraw. WndProc supplies the docked frame and turns mouse
 * messages on it into dragging, closing and docking. Handlers run along the way may free the
 * window, which is what the TLiveToken checks are for.
 */
#include "BarDockableWindow.h"

#include <windowsx.h>

#include "BarCommon.h"
#include "BarFloatingWindowParent.h"
#include "Filer.h"

// ---------------------------------------------------------------------------
// Construction and destruction

TBarCustomDockableWindow::TBarCustomDockableWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  TControlStyle style = ControlStyle();
  style += TControlStyle{csAcceptsControls, csClickEvents, csDoubleClicks, csSetCaption};
  style -= TControlStyle{csCaptureMouse, csOpaque};
  SetControlStyle(style);
  SetColor(clBtnFace);
}

// FloatingHook walks a process-wide list of raw pointers, so the window must leave that list
// before its memory goes. Running this after Unlink has already done it is harmless: the list
// entry and the host pointer are gone by then.
TBarCustomDockableWindow::~TBarCustomDockableWindow() { ForgetFloatingState(); }

void TBarCustomDockableWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // The window repaints what changed itself; a full redraw on every size
  // change would flicker.
  if (!ComponentState().Contains(csDesigning))
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TBarCustomDockableWindow::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // One dock can be all three at once, so each pointer is tested on its own. A pointer left behind
  // would let ToggleDocking or a writer use a dock that is gone.
  if (AComponent == defaultDock_) defaultDock_ = nullptr;
  if (AComponent == lastDock_) lastDock_ = nullptr;
  if (AComponent == currentDock_) currentDock_ = nullptr;
}

// ---------------------------------------------------------------------------
// Virtual operations

void TBarCustomDockableWindow::GetDockedBorderSize(TPoint& Size) {
  Size = TPoint(0, 0);
  if (!docked_ || !currentDock_) return;
  // Two pixels on each side plus the handle, the same amounts WM_NCCALCSIZE takes off. With a 6
  // pixel handle the border is 10 by 4 in a horizontal dock and 4 by 10 in a vertical one. The two
  // places must change together.
  Size = TPoint(4, 4);
  if (!currentDock_->AllowDrag()) return;
  if (currentDock_->Vertical())
    Size.Y += DragHandleSize();
  else
    Size.X += DragHandleSize();
}

// The close button outranks the style: with it the strip is 14 pixels wide even for dhNone. Border
// size, frame calculation and close button rectangle all build on this number.
int TBarCustomDockableWindow::DragHandleSize() const {
  if (closeButtonWhenDocked_) return 14;
  switch (dragHandleStyle_) {
    case dhDouble:
      return 9;
    case dhNone:
      return 0;
    case dhSingle:
      break;
  }
  return 6;
}

// Here the style is asked first, the reverse of DragHandleSize: dhNone gives 0 even when a close
// button makes the strip 14 pixels wide.
int TBarCustomDockableWindow::GripOffset() const {
  switch (dragHandleStyle_) {
    case dhDouble:
      return closeButtonWhenDocked_ ? 3 : 2;
    case dhNone:
      return 0;
    case dhSingle:
      break;
  }
  return closeButtonWhenDocked_ ? 5 : 1;
}

// P is in client coordinates, like the children's bounds. Hidden children and those IgnoresChild
// names do not count; MouseDown starts no drag where this answers true.
void TBarCustomDockableWindow::PointBlocksDrag(const TPoint& P, bool& Blocks) {
  Blocks = false;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Visible() && !IgnoresChild(c) && c->BoundsRect().Contains(P)) {
      Blocks = true;
      return;
    }
  }
}

void TBarCustomDockableWindow::DockedCloseRect(bool Vertical, TRect& R) {
  // With the close button the strip is 14, so s is 11 and the horizontal rectangle runs from (3,
  // 2) to (14, 13). Coordinates count from the window's corner, not the client area's: in a
  // vertical dock with a client width of 100 it runs from (91, 3) to (102, 14), the 2 added being
  // the left border.
  const int s = DragHandleSize() - 3;
  if (Vertical) {
    const int w = ClientWidth();
    R = TRect(w - s + 2, 3, w + 2, 3 + s);
  } else {
    R = TRect(3, 2, 3 + s, 2 + s);
  }
}

// Leaves Length as the caller set it, so the base class asks for no minimum of its own.
void TBarCustomDockableWindow::GetMinimumRowLength(int& Length) { (void)Length; }

TBarShrinkMode TBarCustomDockableWindow::ShrinkModeForLayout() { return kbsmNone; }

void TBarCustomDockableWindow::BeforeResize(int NewWidth, int NewHeight) {
  (void)NewWidth;
  (void)NewHeight;
}

void TBarCustomDockableWindow::FireDockChangingHidden(bool Floating, TBarDock* DockingTo) {
  if (!ComponentState().Contains(csDestroying) && OnDockChangingHidden)
    OnDockChangingHidden(this, Floating, DockingTo);
}

bool TBarCustomDockableWindow::IgnoresChild(TControl* Control) {
  (void)Control;
  return false;
}

// ---------------------------------------------------------------------------
// Parent forms

TCustomForm* TBarCustomDockableWindow::ParentFormOf(TControl* Control) {
  TCustomForm* form = nullptr;
  // The walk does not stop at the first form: the outermost one wins, so a form placed inside
  // another yields the outer form. A null Control gives null.
  for (TControl* c = Control; c; c = c->Parent())
    if (auto* f = dynamic_cast<TCustomForm*>(c)) form = f;
  // A floating window belongs to the form its host was made for.
  if (auto* host = dynamic_cast<TBarFloatingWindowParent*>(form)) return host->ParentForm();
  return form;
}

// Never returns null: a window without a form throws, so SetFloatingState and SetCurrentDock can
// use the result unchecked.
TWinControl* TBarCustomDockableWindow::RequiredParentForm() {
  TCustomForm* form = ParentFormOf(this);
  if (!form) throw EInvalidOperation(Format(SParentRequired, {Name()}));
  return form;
}

// ---------------------------------------------------------------------------
// The change of parent

void TBarCustomDockableWindow::SetParent(TWinControl* AParent) {
  // The type of the new parent alone decides the state: a dock docks the window, a floating host
  // floats it, and any other parent, or none, does neither.
  auto* newDock = dynamic_cast<TBarDock*>(AParent);
  const bool newFloating = dynamic_cast<TBarFloatingWindowParent*>(AParent) != nullptr;
  // With the parent unchanged no event fires and nothing is locked; only the flags and the
  // floating registration are brought in line.
  if (AParent == Parent()) {
    currentDock_ = newDock;
    docked_ = newDock != nullptr;
    floating_ = newFloating;
    UpdateFloatingRegistration();
    return;
  }
  const bool destroying = ComponentState().Contains(csDestroying);
  TLiveToken alive(this);
  // These events run before any counter or lock is taken, so a handler that frees the window
  // leaves nothing to undo. They are skipped when the parent is only being removed or the window
  // is being destroyed.
  if (!destroying && AParent) {
    if (OnDockChanging) OnDockChanging(this, newFloating, newDock);
    if (alive && OnRecreating) OnRecreating(this);
    if (!alive) return;
  }

  // Read after the events above, since a handler may itself have moved the window to another
  // parent.
  auto* oldDock = dynamic_cast<TBarDock*>(Parent());
  // The size the window takes in its new place reaches its resize handlers,
  // which may free it (or its form, and the docks with it).
  const TLiveToken oldDockAlive(oldDock), newDockAlive(newDock);
  // While reparenting_ is above zero VisibleNow answers false, so the RefreshShownState below
  // hides a shown window for the length of the move. moveSuppression_ keeps FireMove silent
  // meanwhile. Both must be raised before that call and lowered again in unlock.
  ++reparenting_;
  ++moveSuppression_;
  RefreshShownState();
  if (oldDock) oldDock->LockRelayout();
  if (newDock) newDock->LockRelayout();
  // Keeps SetBounds from calling BeforeResize for sizes that come from the move itself.
  ++setBoundsGuard_;
  bool sizeLocked = false;
  // Undoes the above however the change ends, an exception included; runs
  // once, before the notifications below; touches nothing a resize handler
  // freed meanwhile.
  auto unlock = [&] {
    // The order matters. The postponed size is taken first, while the docks are still locked, the
    // window is hidden and BeforeResize is held off. The docks follow, and the window is shown
    // last, in its final place. Ending the size lock can free the window, so its counters are
    // touched only after asking the token again, while docks that still exist are unlocked either
    // way.
    if (sizeLocked && alive) EndSizeLock();
    sizeLocked = false;
    if (alive) --setBoundsGuard_;
    if (newDock && newDockAlive) newDock->UnlockRelayout();
    if (oldDock && oldDockAlive) oldDock->UnlockRelayout();
    if (!alive) return;
    --moveSuppression_;
    --reparenting_;
    RefreshShownState();
  };
  try {
    if (AParent) FireDockChangingHidden(newFloating, newDock);
    BeginSizeLock();
    sizeLocked = true;
    rowLengthLimit_ = 0;
    if (oldDock) {
      // The remembered dock keeps its association when the window leaves it; any other dock drops
      // it.
      if (!(useLastDock_ && lastDock_ == oldDock)) oldDock->SetBarAssociation(this, false);
      oldDock->UpdateShownBar(this, true);
    }
    TWinControl* oldParent = Parent();
    // False means the window was freed during the move, so nothing of it may be touched. The old
    // host is released only after the move, because freeing it with the window still inside would
    // free the window as its child.
    if (MoveWindowTo(AParent, newDock, newFloating)) {
      ReleaseFloatingHost(oldParent);
      if (newDock) {
        // A smooth drag over a dock makes only the association and leaves lastDock_ as it was.
        // Otherwise SetLastDock remembers the dock, making the association itself when the dock is
        // a new one.
        if (!useLastDock_ || (dragging_ && smoothDrag_)) {
          newDock->SetBarAssociation(this, true);
        } else {
          SetLastDock(newDock);
          newDock->UpdateShownBar(this, false);
        }
      }
      UpdateFloatingRegistration();
      // The size lock is still held, so this only marks the size as pending; unlock takes it.
      RecalcSize();
    }
  } catch (...) {
    unlock();
    throw;
  }
  unlock();
  if (!alive) return;

  // Must follow unlock, since FireMove is silent while moveSuppression_ is raised. All position
  // changes during the move are thus reported as one.
  if (Parent()) FireMove();
  if (!destroying && AParent) {
    if (OnRecreated) OnRecreated(this);
    if (alive && OnDockChanged) OnDockChanged(this);
  }
}

bool TBarCustomDockableWindow::MoveWindowTo(TWinControl* AParent, TBarDock* NewDock,
                                            bool NewFloating) {
  // The window (and its children's) survives the move, so nothing on the
  // toolbar is created anew and child controls keep their state.
  const bool keepWindow = AParent && HandleAllocated();
  if (keepWindow) DetachWindowHandle();
  // The insertion into the new parent aligns the window: a resize handler
  // may free it there.
  const TLiveToken alive(this);
  try {
    inherited::SetParent(nullptr);
    // The flags are set between leaving and entering: the insertion aligns the window, and
    // SetBounds asks HostWindow, which needs floating_ to match the new parent already.
    currentDock_ = NewDock;
    docked_ = NewDock != nullptr;
    floating_ = NewFloating;
    inherited::SetParent(AParent);
    if (!alive) return false;
    if (keepWindow) {
      AttachKeptWindowHandle();
      // The kept window still has the frame of its old place, so Windows has to ask for the client
      // area again under the new flags.
      RecalcFrame();
      if (!alive) return false;
    }
    effectiveRow_ = -1;
    return true;
  } catch (...) {
    // When the window is gone its flags cannot be written, and the exception just travels on.
    if (!alive) throw;
    // The flags tell the truth about the parent the window ended up with.
    currentDock_ = dynamic_cast<TBarDock*>(Parent());
    docked_ = currentDock_ != nullptr;
    floating_ = dynamic_cast<TBarFloatingWindowParent*>(Parent()) != nullptr;
    throw;
  }
}

void TBarCustomDockableWindow::RecalcFrame() {
  if (!HandleAllocated()) return;
  // Position and size stay the same; SWP_FRAMECHANGED alone makes Windows send WM_NCCALCSIZE,
  // where the border and drag handle are worked out anew.
  SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TBarCustomDockableWindow::SetCurrentDock(TBarDock* Value) {
  // Ignored while loading. Afterwards null means the form itself becomes the parent, so the window
  // is neither docked nor floating, and RequiredParentForm throws if there is no form.
  if (ComponentState().Contains(csLoading)) return;
  SetParent(Value ? Value : RequiredParentForm());
}

// ---------------------------------------------------------------------------
// Sizing

bool TBarCustomDockableWindow::AnchoredLeftAndRight() const {
  return Anchors().Contains(akLeft) && Anchors().Contains(akRight);
}

bool TBarCustomDockableWindow::AnchoredTopAndBottom() const {
  return Anchors().Contains(akTop) && Anchors().Contains(akBottom);
}

void TBarCustomDockableWindow::RecalcSize() {
  // A request that cannot be served now is remembered, not lost: EndSizeLock picks it up at the
  // end of a lock, Loaded asks again after loading, and SetParent does so once there is a parent.
  if (sizeLock_ > 0 || ComponentState().Contains(csLoading) || !Parent()) {
    sizePending_ = true;
    return;
  }
  sizePending_ = false;
  TPoint size;
  ComputeSizeFor(true, size, currentDock_, floating_);
  // The size is computed in any case, but a window that does not size itself keeps its bounds.
  if (SizesItself()) ApplyContentSize(size.X, size.Y);
}

void TBarCustomDockableWindow::ApplyContentSize(int W, int H) {
  // A docked window gets its size from its dock's rows.
  if (docked_ && currentDock_) {
    currentDock_->RelayoutRows();
    return;
  }
  TPoint border;
  GetDockedBorderSize(border);
  W += border.X;
  H += border.Y;
  // A side anchored at both ends belongs to the parent's alignment: if the content needs 200 and
  // the window is 300 wide with left and right anchors, it stays 300. Anchors mean nothing while
  // floating.
  if (!floating_) {
    if (AnchoredLeftAndRight()) W = Width();
    if (AnchoredTopAndBottom()) H = Height();
  }
  ++setBoundsGuard_;
  const TLiveToken alive(this);
  try {
    MoveOwn(this, [&] { SetBounds(Left(), Top(), W, H); });
  } catch (...) {
    if (alive) --setBoundsGuard_;
    throw;
  }
  --setBoundsGuard_;
}

void TBarCustomDockableWindow::BeginSizeLock() { ++sizeLock_; }

// The size taken at the end runs as a step of the window: its resize handler
// may free it, and the code that ended the lock goes on.
void TBarCustomDockableWindow::EndSizeLock() {
  // Locks nest and only the outermost end acts, so several RecalcSize calls made under two nested
  // locks cost one calculation.
  if (--sizeLock_ == 0 && sizePending_) RunStep(this, [&] { RecalcSize(); });
}

void TBarCustomDockableWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (TBarFloatingWindowParent* host = HostWindow();
      host && !ComponentState().Contains(csDesigning)) {
    // The host's client area takes the size; the window fills it.
    host->SetClientAreaSize(AWidth, AHeight);
    ALeft = 0;
    ATop = 0;
  }
  // Only a change of size from outside reaches BeforeResize. A plain move does not, nor does a
  // size the window gives itself, since those run with the guard raised.
  if (setBoundsGuard_ == 0 && (AWidth != Width() || AHeight != Height()))
    BeforeResize(AWidth, AHeight);
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// ---------------------------------------------------------------------------
// Writers

void TBarCustomDockableWindow::SetAutoResize(bool Value) {
  if (autoResize_ == Value) return;
  autoResize_ = Value;
  // Switching it off keeps the present size; only switching it on fits the window to its content.
  // The step wrapper is there because a resize handler may free the window.
  RunStep(this, [&] {
    if (Value) RecalcSize();
  });
}

void TBarCustomDockableWindow::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RunStep(this, [&] {
    if (docked_) RecalcFrame();
    if (docked_ && currentDock_) currentDock_->RelayoutRows();
  });
}

void TBarCustomDockableWindow::SetCloseButton(bool Value) {
  if (closeButton_ == Value) return;
  closeButton_ = Value;
  if (TBarFloatingWindowParent* host = HostWindow())
    host->RedrawFloatingFrame(TBarFloatingFrameParts{fpCaption, fpCloseButton});
}

void TBarCustomDockableWindow::SetCloseButtonWhenDocked(bool Value) {
  if (closeButtonWhenDocked_ == Value) return;
  closeButtonWhenDocked_ = Value;
  // With dhSingle the strip grows from 6 to 14 pixels, so the frame is measured again before the
  // dock lays out its rows.
  RunStep(this, [&] {
    if (docked_) RecalcFrame();
    if (docked_ && currentDock_) currentDock_->RelayoutRows();
  });
}

void TBarCustomDockableWindow::SetDefaultDock(TBarDock* Value) {
  if (defaultDock_ == Value) return;
  defaultDock_ = Value;
  // Makes the dock report its destruction to Notification, which clears the pointer.
  if (Value) Value->FreeNotification(this);
}

void TBarCustomDockableWindow::SetDragHandleStyle(TBarDragHandleStyle Value) {
  if (dragHandleStyle_ == Value) return;
  dragHandleStyle_ = Value;
  RunStep(this, [&] {
    if (docked_) RecalcFrame();
    if (docked_ && currentDock_) currentDock_->RelayoutRows();
  });
}

void TBarCustomDockableWindow::SetLastDock(TBarDock* Value) {
  // While the window is docked with useLastDock_ on, the last dock is the current one, whatever
  // the caller passes.
  if (useLastDock_ && docked_) Value = currentDock_;
  if (Value == lastDock_) return;
  // The former dock loses the association only if the window is not in it; a dock that still holds
  // the window keeps it.
  if (lastDock_ && lastDock_ != Parent()) lastDock_->SetBarAssociation(this, false);
  lastDock_ = Value;
  if (Value) {
    // Naming a last dock switches the feature on, while passing null leaves the flag alone.
    useLastDock_ = true;
    Value->FreeNotification(this);
    Value->SetBarAssociation(this, true);
  }
}

void TBarCustomDockableWindow::SetDockPos(int Value) {
  // Neither SetDockPos nor SetDockRow compares with the old value, so a docked window gets a new
  // layout on each call. Outside a dock the value is only stored, which is how ToggleDocking
  // prepares a position before it docks the window.
  dockPos_ = Value;
  if (docked_ && currentDock_) currentDock_->RelayoutRows();
}

void TBarCustomDockableWindow::SetDockRow(int Value) {
  dockRow_ = Value;
  if (docked_ && currentDock_) currentDock_->RelayoutRows();
}

void TBarCustomDockableWindow::SetFullSize(bool Value) {
  if (fullSize_ == Value) return;
  fullSize_ = Value;
  RunStep(this, [&] {
    if (docked_ && currentDock_) currentDock_->RelayoutRows();
  });
}

void TBarCustomDockableWindow::SetStretch(bool Value) {
  if (stretch_ == Value) return;
  stretch_ = Value;
  RunStep(this, [&] {
    if (docked_ && currentDock_) currentDock_->RelayoutRows();
  });
}

void TBarCustomDockableWindow::SetShowCaption(bool Value) {
  if (showCaption_ == Value) return;
  showCaption_ = Value;
  RunStep(this, [&] {
    // Without a host the value is only stored. With one, the host's frame is recalculated first
    // and the window's size after it.
    if (TBarFloatingWindowParent* host = HostWindow()) {
      if (host->HandleAllocated())
        SetWindowPos(host->WindowHandle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      RecalcSize();
    }
  });
}

void TBarCustomDockableWindow::SetUseLastDock(bool Value) {
  if (useLastDock_ == Value) return;
  // The flag must be written before the call: SetLastDock would otherwise replace the null with
  // the current dock and the association would stay.
  useLastDock_ = Value;
  SetLastDock(Value ? currentDock_ : nullptr);
}

// ---------------------------------------------------------------------------
// Behaviour

bool TBarCustomDockableWindow::DragAllowed() {
  // A floating window can always be dragged, a docked one only if its dock allows it, and one
  // lying directly on a form not at all.
  return (docked_ && currentDock_ && currentDock_->AllowDrag()) || floating_;
}

void TBarCustomDockableWindow::RequestClose() {
  // Starts as true, so a window without an OnCloseQuery handler closes. Closing only hides the
  // window; hiding fires OnVisibleChanged, hence the second look at the token before OnClose.
  bool canClose = true;
  TLiveToken alive(this);
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!alive || !canClose) return;
  Hide();
  if (alive && OnClose) OnClose(this);
}

void TBarCustomDockableWindow::FireMove() {
  if (ComponentState().Contains(csLoading) || moveSuppression_ > 0) return;
  if (OnMove) OnMove(this);
}

// ---------------------------------------------------------------------------
// Loading

void TBarCustomDockableWindow::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The mark is written at run time only, and its presence is what counts, as the value is always
  // true. It tells ConvertLoadedFloatingPosition that the position is already in screen
  // coordinates. Without it, a design-time position of (10, 20) on a form whose client area starts
  // at (300, 200) becomes (310, 220).
  Filer->DefineProperty("SavedAtRunTime",
                        TReaderProc(this, &TBarCustomDockableWindow::ReadSavedAtRunTime),
                        TWriterProc(this, &TBarCustomDockableWindow::WriteSavedAtRunTime),
                        !ComponentState().Contains(csDesigning));
}

void TBarCustomDockableWindow::ReadSavedAtRunTime(TReader* Reader) {
  savedAtRunTime_ = Reader->ReadBoolean();
}

void TBarCustomDockableWindow::WriteSavedAtRunTime(TWriter* Writer) { Writer->WriteBoolean(true); }

void TBarCustomDockableWindow::Loaded() {
  inherited::Loaded();
  ConvertLoadedFloatingPosition();
  LoadedHook();
  // Size requests made during loading were only marked as pending, so the size is taken here,
  // after LoadedHook.
  RecalcSize();
}

// ---------------------------------------------------------------------------
// Messages

void TBarCustomDockableWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      // Only a docked window has a frame: two pixels and the drag handle.
      if (docked_ && currentDock_) {
        // LParam points to the proposed window rectangle in both forms of this message, so one
        // cast serves. A 100 by 30 window with a 6 pixel handle in a horizontal dock gets a client
        // area of 90 by 26, starting at (8, 2). Outside a dock the client area is the whole
        // window.
        auto* r = reinterpret_cast<RECT*>(Message.LParam);
        InflateRect(r, -2, -2);
        if (currentDock_->AllowDrag()) {
          if (currentDock_->Vertical())
            r->top += DragHandleSize();
          else
            r->left += DragHandleSize();
        }
      }
      Message.Result = 0;
      return;
    case WM_NCPAINT:
      PaintDockedFrame(false, nullptr, reinterpret_cast<HRGN>(Message.WParam));
      Message.Result = 0;
      return;
    case WM_PRINT:
      PrintNonClient(
          WindowHandle(), Message,
          [](HWND, HDC DC, void* Data) {
            static_cast<TBarCustomDockableWindow*>(Data)->PaintDockedFrame(true, DC, nullptr);
          },
          this);
      return;
    case WM_PRINTCLIENT:
      PrintClientArea(this, Message);
      return;
    case WM_NCHITTEST:
      // The framework answers first and DockedHitTest then has its say. Windows passes the
      // resulting code back as WParam of the non-client mouse messages, which is how
      // HitCloseButton and HitDragHandle arrive below.
      inherited::WndProc(Message);
      DockedHitTest(Message);
      return;
    case WM_SETCURSOR:
      if (DockedSetCursor(Message)) return;
      break;
    case WM_NCLBUTTONDOWN:
      if (static_cast<LRESULT>(Message.WParam) == HitCloseButton) {
        TLiveToken alive(this);
        // The callbacks run while the press is being tracked and may find the window gone, so they
        // ask the token themselves.
        const bool released = TrackButtonPress(
            WindowHandle(), [this, &alive] { return alive && CursorOverCloseButton(); },
            [this, &alive](bool Pressed) {
              if (alive) SetCloseButtonPressed(Pressed);
            });
        if (alive && released) RequestClose();
        return;
      }
      if (static_cast<LRESULT>(Message.WParam) == HitDragHandle && DragAllowed()) {
        // Non-client messages carry screen coordinates, while DragLoop is given client ones, as in
        // MouseDown. On the handle they can be negative: 3 pixels from the window's left edge,
        // with the client area starting at 8, gives -5.
        const TPoint at =
            ScreenToClient(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
        DragLoop(at.X, at.Y);
        return;
      }
      break;
    case WM_NCLBUTTONDBLCLK:
      if (static_cast<LRESULT>(Message.WParam) == HitDragHandle && DragAllowed()) {
        ToggleDocking();
        return;
      }
      DefaultHandler(Message);
      return;
    case WM_ERASEBKGND:
      if (EraseDockedBackground(Message)) return;
      break;
    case WM_NCMOUSEMOVE:
      DefaultHandler(Message);
      // Windows drops a leave request once it has been served, so it is made again on each move
      // over the frame.
      RequestMouseLeave(WindowHandle(), TME_LEAVE | TME_NONCLIENT);
      SetCloseButtonHot(static_cast<LRESULT>(Message.WParam) == HitCloseButton);
      return;
    case WM_NCMOUSELEAVE:
      // While the mouse is captured the highlight stays as it is.
      if (!GetCapture()) SetCloseButtonHot(false);
      DefaultHandler(Message);
      return;
    case WM_MOUSEMOVE:
      SetCloseButtonHot(false);
      break;
    case CM_MOUSELEAVE:
      inherited::WndProc(Message);
      SetCloseButtonHot(false);
      return;
    case WM_NCRBUTTONUP:
      // LParam already holds the screen position that WM_CONTEXTMENU expects; WMContextMenu then
      // handles the click on the frame.
      if (HandleAllocated())
        SendMessageA(WindowHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(WindowHandle()),
                     Message.LParam);
      return;
    case WM_MOVE:
      inherited::WndProc(Message);
      if (BackgroundDock(false)) PaintNow();
      FireMove();
      return;
    case CM_COLORCHANGED:
      RecalcFrame();
      break;
    case CM_VISIBLECHANGED: {
      // The dock hears of the change before OnVisibleChanged does, and the inherited handling may
      // free the window before the event.
      TLiveToken alive(this);
      if (!ComponentState().Contains(csDesigning) && docked_ && currentDock_)
        currentDock_->UpdateShownBar(this, false);
      inherited::WndProc(Message);
      if (alive && OnVisibleChanged) OnVisibleChanged(this);
      return;
    }
    case CM_SHOWINGCHANGED:
      // The inherited handling is left out on purpose: ApplyShownState also weighs the floating
      // rules and shows or hides the host along with the window.
      ApplyShownState();
      return;
    case CM_TEXTCHANGED:
      inherited::WndProc(Message);
      if (TBarFloatingWindowParent* host = HostWindow()) host->SetCaption(Text());
      return;
    case WM_ENABLE:
      DefaultHandler(Message);
      // In this mode the host is topmost only while the window is enabled, so disabling it takes
      // the host out of the topmost windows and enabling it puts it back.
      if (floatingMode_ == fmOnTopOfAllForms) ApplyTopmostState();
      return;
  }
  inherited::WndProc(Message);
}

void TBarCustomDockableWindow::WMContextMenu(TWMContextMenu& Message) {
  inherited::WMContextMenu(Message);
  if (Message.Result || ComponentState().Contains(csDesigning)) return;
  // A request from the keyboard has had its turn in the framework's handling;
  // a click on the frame has not, since it is outside the client area.
  const TPoint screen(Message.XPos(), Message.YPos());
  if (screen.X == -1 && screen.Y == -1) return;
  if (GetClientRect().Contains(ScreenToClient(screen))) return;
  TLiveToken alive(this);
  // The event comes before the menu, and a handler that sets this to true keeps the menu from
  // opening.
  bool handled = false;
  if (OnContextPopup) OnContextPopup(this, screen, handled);
  if (!alive || handled) return;
  IntfPtr<IControlPopupMenu> menu;
  TComponent* popup = GetPopupMenu();
  if (popup && Supports(popup, menu) && menu->AutoPopupMenu()) {
    SendCancelMode(nullptr);
    menu->PopupForControl(this, screen.X, screen.Y);
    Message.Result = 1;
  }
}

void TBarCustomDockableWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Dragging by the mouse starts only in a dock or while floating.
  TLiveToken alive(this);
  inherited::MouseDown(Button, Shift, X, Y);
  if (!alive || Button != mbLeft || !DragAllowed()) return;
  bool blocks = false;
  PointBlocksDrag(TPoint(X, Y), blocks);
  if (blocks) return;
  // Tested before DragLoop, so a double click docks or floats the window and starts no drag.
  if (Shift.Contains(ssDouble)) {
    ToggleDocking();
    return;
  }
  DragLoop(X, Y);
  // The loop took the release.
  if (alive) MouseUp(mbLeft, TShiftState(), -1, -1);
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TBarCustomDockableWindow::PublishedProperties() {
  using W = TBarCustomDockableWindow;
  // A property equal to its Default is left out of the stream, so each default here must match the
  // value a new window starts with; otherwise a saved window would load with a different setting.
  static const TPropInfo props[] = {
      Published<&W::ActivateParent, &W::SetActivateParent>("ActivateParent").Default(true),
      Published<&W::AutoResize, &W::SetAutoResize>("AutoResize").Default(true),
      Published<&W::BorderStyle, &W::SetBorderStyle>("BorderStyle").Default(bsSingle),
      Published<&W::CloseButton, &W::SetCloseButton>("CloseButton").Default(true),
      Published<&W::CloseButtonWhenDocked, &W::SetCloseButtonWhenDocked>("CloseButtonWhenDocked")
          .Default(false),
      Published<&W::CurrentDock, &W::SetCurrentDock>("CurrentDock"),
      Published<&W::DefaultDock, &W::SetDefaultDock>("DefaultDock"),
      Published<&W::DockableTo, &W::SetDockableTo>("DockableTo")
          .Default(TBarDockableTo{dpTop, dpBottom, dpLeft, dpRight}),
      Published<&W::DockMode, &W::SetDockMode>("DockMode").Default(dmCanFloat),
      Published<&W::DockPos, &W::SetDockPos>("DockPos").Default(-1),
      Published<&W::DockRow, &W::SetDockRow>("DockRow").Default(0),
      Published<&W::DragHandleStyle, &W::SetDragHandleStyle>("DragHandleStyle").Default(dhSingle),
      Published<&W::FloatingMode, &W::SetFloatingMode>("FloatingMode").Default(fmOnTopOfParentForm),
      Published<&W::FullSize, &W::SetFullSize>("FullSize").Default(false),
      Published<&W::HideWhenInactive, &W::SetHideWhenInactive>("HideWhenInactive").Default(true),
      Published<&W::LastDock, &W::SetLastDock>("LastDock").StoredIf<&W::IsLastDockStored>(),
      Published<&W::Resizable, &W::SetResizable>("Resizable").Default(true),
      Published<&W::ShowCaption, &W::SetShowCaption>("ShowCaption").Default(true),
      Published<&W::SmoothDrag, &W::SetSmoothDrag>("SmoothDrag").Default(true),
      Published<&W::Stretch, &W::SetStretch>("Stretch").Default(false),
      Published<&W::UseLastDock, &W::SetUseLastDock>("UseLastDock").Default(true),
      Published<&TControl::Width, &TControl::SetWidth>("Width").StoredIf<&W::IsSizeStored>(),
      Published<&TControl::Height, &TControl::SetHeight>("Height").StoredIf<&W::IsSizeStored>(),
      Published<&W::OnClose>("OnClose"),
      Published<&W::OnCloseQuery>("OnCloseQuery"),
      Published<&W::OnDockChanged>("OnDockChanged"),
      Published<&W::OnDockChanging>("OnDockChanging"),
      Published<&W::OnDockChangingHidden>("OnDockChangingHidden"),
      Published<&W::OnMove>("OnMove"),
      Published<&W::OnRecreated>("OnRecreated"),
      Published<&W::OnRecreating>("OnRecreating"),
      Published<&W::OnVisibleChanged>("OnVisibleChanged"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TBarCustomDockableWindow)
