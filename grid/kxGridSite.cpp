/*
 * Connects the window control that shows a grid view to that view: messages, input, focus,
 * scrolling and dragging go to the view's controller, painting to its painter. Both are reached
 * through the view info, which Orphan clears; from then on WndProc only waits for the posted free.
 * Handlers run along the way may destroy the view, the grid or the site, so many methods hold a
 * TLiveToken or TkxGridViewGuard across such calls and stop when the object is gone. Layout work
 * that has to wait is posted to the site's own window and done by DeferredBoundsChanged and
 * DeferredLayout.
 */
#include "kxGridSite.h"

#include "BasicActions.h"
#include "Forms.h"
#include "kxGridViewGuard.h"
#include "kxLookAndFeel.h"

// Ends in an abstract error, so a metaclass that is asked for a site has to override this.
TkxGridSite* TkxGridSiteMeta::CreateSite(TkxCustomGridViewInfo*) const {
  AbstractError(ClassName().c_str());
}

// Calculating is tested before painting, so a view doing both answers kCalculating. A null view,
// or one whose view info is of another class, answers kNone.
TkxGridViewGuard::TWork TkxGridViewGuard::WorkUnderWay(TkxCustomGridView* AView) {
  auto* info = AView ? dynamic_cast<TkxCustomGridViewInfo*>(AView->ViewInfo()) : nullptr;
  if (!info) return kNone;
  if (info->IsCalculating() || TkxCustomGridViewInfo::IsViewCalculating(AView)) return kCalculating;
  TkxGridSite* site = info->Site();
  return site && site->IsPainting() ? kPainting : kNone;
}

TkxGridSite::TkxGridSite(TkxCustomGridViewInfo* AViewInfo)
    : TkxControl(nullptr), viewInfo_(AViewInfo) {
  TControlStyle style = ControlStyle();
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
  // Without the arrows among its wanted keys the form would use them to move the focus between
  // controls, and KeyDown would not see them.
  SetWantedKeys(TkxWantedKeys{kxwkArrows, kxwkChars});
  SetParentColor(false);
}

// Null without a view or when the view's controller is of another class, so callers test the
// result and fall back on the base control.
TkxCustomGridController* TkxGridSite::Controller() const {
  TkxCustomGridView* view = GridView();
  return view ? dynamic_cast<TkxCustomGridController*>(view->Controller()) : nullptr;
}

// The link is cleared first, so a message handled from now on takes WndProc's first branch. The
// free is posted rather than done here because methods of this site may still be on the call
// stack. Without a window handle nothing is posted.
void TkxGridSite::Orphan() {
  viewInfo_ = nullptr;
  if (HandleAllocated()) PostMessageA(Handle(), KXM_GRIDSITEFREE, 0, 0);
}

void TkxGridSite::PostLayout() {
  // A site not yet shown is laid out when it is.
  if (!HandleAllocated() && Parent() && Parent()->HandleAllocated()) HandleNeeded();
  // Posts may pile up: DeferredLayout removes the waiting ones and lays out once for all of them.
  if (HandleAllocated()) PostMessageA(Handle(), KXM_GRIDSITELAYOUT, 0, 0);
}

// ---------------------------------------------------------------------------
// Painting, cursor and focus

void TkxGridSite::Paint() {
  if (!viewInfo_ || viewInfo_->IsCalculating() || IsParked()) return;
  auto* painter = dynamic_cast<TkxCustomGridPainter*>(GridView()->Painter());
  if (!painter) return;
  // A paint handler may free an item (a column in its custom draw): the
  // layout change that follows is queued until the paint ends, so the cells
  // being painted stay; those of the item have let go of it. A handler that
  // frees the view, or the header or band it draws, ends the paint there
  // (EkxGridPaintEnded); the queued layout change then lays out what is left.
  TkxCustomGrid* grid = Grid();
  // A handler that frees the grid takes this site along.
  TLiveToken alive(this), gridAlive(grid);
  // A count rather than a flag, so a nested paint (1, 2, back to 1) does not mark the outer one as
  // finished.
  ++paintDepth_;
  if (grid) grid->BeginUpdate();
  try {
    painter->Paint();
  } catch (const EkxGridPaintEnded&) {
  } catch (...) {
    if (alive) --paintDepth_;
    if (grid && gridAlive) grid->CancelUpdate();
    throw;
  }
  // Reached after a complete paint and after EkxGridPaintEnded alike; any other exception cancels
  // the update instead. The depth drops before EndUpdate, so the queued layout does not run while
  // this paint still counts as under way.
  if (alive) --paintDepth_;
  if (grid && gridAlive) grid->EndUpdate();
}

TCursor TkxGridSite::GetCursorAt(int X, int Y) {
  TkxCustomGridController* controller = Controller();
  // Cursor 0 is the default one and stands for no choice by the controller; the base control then
  // decides.
  const TCursor cursor = controller ? controller->GetCursor(X, Y) : TCursor(0);
  return cursor == 0 ? TkxControl::GetCursorAt(X, Y) : cursor;
}

bool TkxGridSite::IsDesigning() {
  TkxCustomGrid* grid = Grid();
  return grid ? grid->IsDesigning() : TkxControl::IsDesigning();
}

// The focus also counts as the site's while one of the controller's own controls has it.
bool TkxGridSite::IsFocusedControl() {
  if (TkxControl::IsFocusedControl()) return true;
  TkxCustomGridController* controller = Controller();
  return controller && controller->HasFocusedControls();
}

bool TkxGridSite::CanFocusByMouse() {
  TkxCustomGrid* grid = Grid();
  // A click leaves the focus where it is when the grid already counts as focused.
  return TkxControl::CanFocusByMouse() && !(grid && grid->IsFocusedControl());
}

bool TkxGridSite::CanAutoDragAt(int, int, TShiftState) { return false; }

bool TkxGridSite::AllowFocus() {
  TkxCustomGridController* controller = Controller();
  return TkxControl::AllowFocus() && (!controller || controller->MayFocus());
}

void TkxGridSite::FocusChanged() {
  TkxControl::FocusChanged();
  TLiveToken alive(this);
  // The view is told here only of gaining the focus. The grid then takes either state, gained or
  // lost, from the view's IsControlFocused.
  if (IsFocusedControl()) GridView()->SetFocused(true);
  if (!alive) return;
  if (TkxCustomGrid* grid = Grid()) grid->SetFocused(GridView()->IsControlFocused());
}

void TkxGridSite::SetFocus() {
  TkxCustomGrid* grid = Grid();
  TkxCustomGridView* focused = grid ? grid->FocusedView() : nullptr;
  TLiveToken alive(this);
  // The view being left hears BeforeDeactivate while it is still the grid's focused view, before
  // the window focus moves. That call may free this site, hence the test before the base runs.
  if (focused && focused != GridView())
    if (auto* controller = dynamic_cast<TkxCustomGridController*>(focused->Controller()))
      controller->BeforeDeactivate();
  if (alive) TkxControl::SetFocus();
}

void TkxGridSite::DoEnter() {
  TkxControl::DoEnter();
  if (TkxCustomGridController* controller = Controller()) controller->DoEnter();
}

void TkxGridSite::DoExit() {
  // The reverse order of DoEnter: on leaving, the controller goes before the base.
  TLiveToken alive(this);
  if (TkxCustomGridController* controller = Controller()) controller->DoExit();
  if (alive) TkxControl::DoExit();
}

void TkxGridSite::DoCancelMode() {
  TkxControl::DoCancelMode();
  if (TkxCustomGridController* controller = Controller()) controller->DoCancelMode();
}

// ---------------------------------------------------------------------------
// Scroll bars

int TkxGridSite::GetWheelScrollKind() {
  TkxCustomGridController* controller = Controller();
  return controller ? controller->GetWheelScrollKind() : 0;
}

bool TkxGridSite::IsScrollBarRangeChecked(TScrollBarKind AKind) {
  TkxCustomGridController* controller = Controller();
  return controller && controller->IsScrollBarRangeChecked(AKind);
}

void TkxGridSite::ComputeScrollBarParams() {
  if (TkxCustomGridController* controller = Controller()) controller->InitScrollBarsParameters();
}

void TkxGridSite::ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) {
  if (TkxCustomGridController* controller = Controller())
    controller->Scroll(AKind, AScrollCode, AScrollPos);
}

void TkxGridSite::GetHScrollBarBounds(TRect& R) {
  TkxControl::GetHScrollBarBounds(R);
  // The base fills R first; the view info then changes that rectangle in place.
  viewInfo_->AdjustHScrollBarBounds(R);
}

void TkxGridSite::RefreshScrollBars() {
  if (viewInfo_->IsCalculating()) return;
  // BoundsChanged reads this flag to tell a size change caused by the scroll bars from others. The
  // former value is restored, not False, so a nested refresh leaves it set until the outermost one
  // ends, also when an exception passes through.
  const bool nested = refreshingScrollBars_;
  refreshingScrollBars_ = true;
  try {
    TkxControl::RefreshScrollBars();
  } catch (...) {
    refreshingScrollBars_ = nested;
    throw;
  }
  refreshingScrollBars_ = nested;
}

// ---------------------------------------------------------------------------
// Mouse and keys

bool TkxGridSite::GetDesignHitTest(int X, int Y, TShiftState Shift) {
  // At design time True hands the mouse to the grid instead of the form designer. Beyond what the
  // base accepts, that takes the left button and a controller that agrees to the point, converted
  // to hit-test coordinates.
  if (TkxControl::GetDesignHitTest(X, Y, Shift)) return true;
  TkxCustomGridController* controller = Controller();
  return Shift.Contains(ssLeft) && controller &&
         controller->GetDesignHitTest(viewInfo_->GetHitTestXY(X, Y));
}

void TkxGridSite::PreMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::PreMouseDown(Button, Shift, X, Y);
  // The base may leave the site alive but without its window, so the handle is tested as well as
  // the token.
  if (alive && HandleAllocated())
    if (TkxCustomGridController* controller = Controller())
      controller->MouseDown(Button, Shift, X, Y);
}

void TkxGridSite::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseMove(Shift, X, Y);
  // The state is read after the base call, which may itself have changed it. During a drag and
  // drop the controller gets no plain moves from here; DragAndDropMove reports to it.
  if (alive && DragAndDropState() == ddsNone)
    if (TkxCustomGridController* controller = Controller()) controller->MouseMove(Shift, X, Y);
}

void TkxGridSite::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomGrid* grid = Grid();
  TkxCustomGridController* controller = Controller();
  // During a drag and drop the base handles the release before the controller, otherwise after it.
  // The state is tested once, before either call can change it.
  if (DragAndDropState() != ddsNone) {
    TkxControl::MouseUp(Button, Shift, X, Y);
    if (alive && controller) controller->MouseUp(Button, Shift, X, Y);
  } else {
    if (controller) controller->MouseUp(Button, Shift, X, Y);
    if (alive) TkxControl::MouseUp(Button, Shift, X, Y);
  }
  // Sent last, when controller and base are done with the release. Null data marks a popup by
  // mouse; KeyDown sends 1 for the menu key.
  if (alive && Button == mbRight && grid) grid->SendNotifications(gnkContextPopup, nullptr);
}

void TkxGridSite::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxControl::KeyDown(Key, Shift);
  if (!alive) return;
  if (TkxCustomGridController* controller = Controller()) controller->KeyDown(Key, Shift);
  // Key is passed by reference, so a handler or the controller that sets it to 0 also keeps the
  // popup from being sent.
  if (alive && Key == VK_APPS)
    if (TkxCustomGrid* grid = Grid())
      grid->SendNotifications(gnkContextPopup, reinterpret_cast<void*>(1));
}

void TkxGridSite::KeyPress(char& Key) {
  TLiveToken alive(this);
  TkxControl::KeyPress(Key);
  if (alive)
    if (TkxCustomGridController* controller = Controller()) controller->KeyPress(Key);
}

void TkxGridSite::KeyUp(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxControl::KeyUp(Key, Shift);
  if (alive)
    if (TkxCustomGridController* controller = Controller()) controller->KeyUp(Key, Shift);
}

// Listeners get the message itself and claim the key by setting a nonzero Result, upon which the
// callers skip the base handling. After the sending only Message is read, so a listener may free
// the site.
bool TkxGridSite::NotifyKeyMessage(TWMKeyDown& Message) {
  if (TkxCustomGrid* grid = Grid()) grid->SendNotifications(gnkKeyDown, &Message);
  return Message.Result != 0;
}

void TkxGridSite::CNKeyDown(TWMKeyDown& Message) {
  TLiveToken alive(this);
  if (!NotifyKeyMessage(Message) && alive) TkxControl::CNKeyDown(Message);
}

void TkxGridSite::CNSysKeyDown(TWMKeyDown& Message) {
  TLiveToken alive(this);
  if (!NotifyKeyMessage(Message) && alive) TkxControl::CNSysKeyDown(Message);
}

// Copies the view's handlers to the site, so that the base control fires the view's events as its
// own. As WndProc does this for each message, a handler assigned to the view takes effect with the
// next one.
void TkxGridSite::TakeViewEvents() {
  TkxCustomGridView* view = GridView();
  // Compared first, so that SetDragMode runs on a real change only, not with each message.
  if (DragMode() != view->DragMode()) SetDragMode(view->DragMode());
  OnDblClick = view->OnDblClick;
  OnDragDrop = view->OnDragDrop;
  OnDragOver = view->OnDragOver;
  OnEndDrag = view->OnEndDrag;
  OnKeyDown = view->OnKeyDown;
  OnKeyPress = view->OnKeyPress;
  OnKeyUp = view->OnKeyUp;
  OnMouseDown = view->OnMouseDown;
  OnMouseMove = view->OnMouseMove;
  OnMouseUp = view->OnMouseUp;
  OnMouseWheel = view->OnMouseWheel;
  OnMouseWheelDown = view->OnMouseWheelDown;
  OnMouseWheelUp = view->OnMouseWheelUp;
  OnStartDrag = view->OnStartDrag;
}

void TkxGridSite::WndProc(TMessage& Message) {
  if (!viewInfo_) {
    // Left by its view: the site only waits for its free.
    if (Message.Msg == KXM_GRIDSITEFREE)
      Free();
    else
      DefaultHandler(Message);
    return;
  }
  TakeViewEvents();
  TLiveToken alive(this);
  // The controller sees each message before the site acts on it, the site's two layout messages
  // included. Those two end here and do not reach the base.
  if (TkxCustomGridController* controller = Controller()) controller->WndProc(Message);
  if (!alive) return;
  if (Message.Msg == KXM_GRIDSITEBOUNDSCHANGED) {
    DeferredBoundsChanged();
    return;
  }
  if (Message.Msg == KXM_GRIDSITELAYOUT) {
    DeferredLayout();
    return;
  }
  TkxControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Drag and drop

bool TkxGridSite::CanBeginDragAt(int X, int Y) {
  TkxCustomGridController* controller = Controller();
  return TkxControl::CanBeginDragAt(X, Y) && (!controller || controller->CanDrag(X, Y));
}

void TkxGridSite::DoStartDrag(TDragObject*& ADragObject) {
  // A drag may start by a method call instead of a message to this site, so the handlers are
  // fetched here too.
  TakeViewEvents();
  TkxCustomGridController* controller = Controller();
  if (controller) controller->BeforeStartDrag();
  // OnStartDrag may free the view, this site and its controller with it.
  TkxGridViewGuard guard(GridView());
  TkxControl::DoStartDrag(ADragObject);
  // The controller was fetched before the event and belongs to the view, so the pointer may be
  // used only while the view lives.
  if (controller && guard.ViewAlive()) controller->StartDrag(ADragObject);
}

void TkxGridSite::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TakeViewEvents();
  TkxGridViewGuard guard(GridView());
  // The base goes first, so the controller receives Accept as the base left it and has the last
  // word.
  TkxControl::DragOver(Source, X, Y, State, Accept);
  if (!guard.ViewAlive()) return;
  if (TkxCustomGridController* controller = Controller())
    controller->DragOver(Source, X, Y, State, Accept);
}

void TkxGridSite::DragDrop(TObject* Source, int X, int Y) {
  TakeViewEvents();
  TLiveToken alive(this);
  // Unlike in DragOver, the controller goes first; the base's part follows only if the site
  // survived the drop.
  if (TkxCustomGridController* controller = Controller()) controller->DragDrop(Source, X, Y);
  if (alive) TkxControl::DragDrop(Source, X, Y);
}

void TkxGridSite::DoEndDrag(TObject* Target, int X, int Y) {
  TakeViewEvents();
  TLiveToken alive(this);
  if (TkxCustomGridController* controller = Controller()) controller->EndDrag(Target, X, Y);
  if (alive) TkxControl::DoEndDrag(Target, X, Y);
}

void TkxGridSite::BeginDragAndDrop() {
  if (TkxCustomGridController* controller = Controller()) controller->BeginDragAndDrop();
  TkxControl::BeginDragAndDrop();
}

void TkxGridSite::DragAndDropMove(const TPoint& P, bool& Accepted) {
  if (TkxCustomGridController* controller = Controller()) controller->DragAndDrop(P, Accepted);
  TkxControl::DragAndDropMove(P, Accepted);
}

void TkxGridSite::EndDragAndDrop(bool Accepted) {
  TLiveToken alive(this);
  if (TkxCustomGridController* controller = Controller()) controller->EndDragAndDrop(Accepted);
  if (alive) TkxControl::EndDragAndDrop(Accepted);
}

bool TkxGridSite::StartDragAndDrop(const TPoint& P) {
  TkxCustomGridController* controller = Controller();
  // The base is not asked: without a controller no drag and drop starts.
  return controller && controller->StartDragAndDrop(P);
}

// ---------------------------------------------------------------------------
// Size, parent and actions

TSize TkxGridSite::MeasureContent() {
  TRect r;
  GetContentBounds(r);
  return TSize(r.Width(), r.Height());
}

void TkxGridSite::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const bool resized = AWidth != Width() || AHeight != Height();
  TLiveToken alive(this);
  TkxControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // A mere move keeps the recorded content size. After a resize it is recorded anew, so a later
  // BoundsChanged that measures the same size starts no layout.
  if (!resized || !alive) return;
  const TSize size = MeasureContent();
  contentWidth_ = size.cx;
  contentHeight_ = size.cy;
}

bool TkxGridSite::IsLayoutIdle() {
  // Walks from this view up through its master views, since a layout under way in a master also
  // covers its details. One busy view is enough for False.
  for (TkxCustomGridView* view = GridView(); view; view = view->MasterGridView()) {
    auto* viewInfo = dynamic_cast<TkxCustomGridViewInfo*>(view->ViewInfo());
    if (viewInfo && !viewInfo->IsCalculationIdle()) return false;
  }
  return true;
}

void TkxGridSite::BoundsChanged() {
  const int oldWidth = contentWidth_;
  const int oldHeight = contentHeight_;
  const TSize size = MeasureContent();
  contentWidth_ = size.cx;
  contentHeight_ = size.cy;
  // A first measurement is only recorded: from 0 x 0 to 300 x 200 nothing is laid out. A change
  // from 300 x 200 to 283 x 200, as when a scroll bar appears, goes on to the view; an unchanged
  // size does not.
  if ((oldWidth != 0 || oldHeight != 0) && (oldWidth != size.cx || oldHeight != size.cy)) {
    // With a layout under way in this view or a master, calling the view now would enter that
    // layout again. Only a change made while scroll bars refresh is then posted; others go to the
    // base alone.
    if (IsLayoutIdle()) {
      // The layout runs the grid's layout handler, which may free the view
      // and this site with it.
      if (!TkxGridViewGuard::Call(GridView(), [&] { GridView()->BoundsChanged(true, false); }))
        return;
    } else if (refreshingScrollBars_ && HandleAllocated()) {
      // Laid out meanwhile: the view hears of it once the layout is over.
      PostMessage(Handle(), KXM_GRIDSITEBOUNDSCHANGED, 0, 0);
    }
  }
  TkxControl::BoundsChanged();
}

void TkxGridSite::DeferredBoundsChanged() {
  MSG msg;
  // Removes further waiting copies, so several size changes cost one layout. This comes before the
  // call, so a message posted by that layout stays queued and gets its own turn.
  while (PeekMessage(&msg, Handle(), KXM_GRIDSITEBOUNDSCHANGED, KXM_GRIDSITEBOUNDSCHANGED,
                     PM_REMOVE)) {
  }
  GridView()->BoundsChanged(true, true);
}

void TkxGridSite::DeferredLayout() {
  MSG msg;
  while (PeekMessage(&msg, Handle(), KXM_GRIDSITELAYOUT, KXM_GRIDSITELAYOUT, PM_REMOVE)) {
  }
  // The layout runs the grid's layout handler, which may free the view and
  // this site with it. A paint meanwhile drew parts not laid out.
  TkxCustomGridView* view = GridView();
  // Call answers whether the view survived; only then is the site still there to be invalidated.
  if (TkxGridViewGuard::Call(view, [view] { view->LayoutChanged(true); })) Invalidate();
}

void TkxGridSite::SetParent(TWinControl* AParent) {
  TWinControl* old = Parent();
  if (AParent != old) {
    TkxCustomGridView* view = GridView();
    if (AParent) {
      if (TkxCustomGrid* grid = Grid()) LookAndFeel()->SetMasterLookAndFeel(grid->LookAndFeel());
      TkxGridLevel* level = view->Level();
      // Only a view whose level lies directly below the root level gets True; a detail view, or
      // one without a level, gets False.
      view->UpdateTabStop(level && level->Parent() && level->Parent()->IsRoot());
    } else if (old && view->IsFocusedView() && !old->ComponentState().Contains(csDestroying) &&
               old->CanFocus()) {
      // When the focused view's site is taken out, its old parent receives the focus, unless that
      // parent is being destroyed or cannot take it.
      old->SetFocus();
    }
  }
  // Last, because the steps above still need Parent to be the old one.
  TkxControl::SetParent(AParent);
}

bool TkxGridSite::ExecuteAction(TBasicAction* Action) {
  if (TkxControl::ExecuteAction(Action)) return true;
  TkxCustomGridView* view = GridView();
  // Of the grid's views only the focused one offers its data controller, so an action the base
  // declines does not act on the data of another view. UpdateAction follows the same rule, which
  // keeps an action's state in line with what executing it would reach.
  TkxCustomDataController* data = view->IsFocusedView() ? view->DataController() : nullptr;
  return data && data->ExecuteAction(Action);
}

bool TkxGridSite::UpdateAction(TBasicAction* Action) {
  if (TkxControl::UpdateAction(Action)) return true;
  TkxCustomGridView* view = GridView();
  TkxCustomDataController* data = view->IsFocusedView() ? view->DataController() : nullptr;
  return data && data->UpdateAction(Action);
}

KL_CLASS_IMPL(TkxGridSite)
