// The grid control itself: construction in phases, the change queue, views,
// the active level and focused view, notifications, renaming and streaming.
#include <algorithm>

#include "Forms.h"
#include "TypInfo.h"
#include "kxDataController.h"
#include "kxGrid.h"
#include "kxGridViewGuard.h"
#include "kxGridViewInfo.h"

// Builds nothing yet: the root level and the handlers come in AfterConstruction, so until then
// rootLevel_, viewInfo_ and the other part pointers have to be treated as possibly null.
TkxCustomGrid::TkxCustomGrid(TComponent* AOwner) : TkxControl(AOwner) {}

void TkxCustomGrid::AfterConstruction() {
  TkxControl::AfterConstruction();
  CreateRootLevel();
  CreateSubClasses();
  // The look and size come after CreateSubClasses on purpose: LayoutChanged and SizeChanged drop a
  // request while viewInfo_ is null, so a size change arriving earlier would ask for no layout.
  SetBorderStyle(kxcbsDefault);
  SetWidth(250);
  SetHeight(200);
}

void TkxCustomGrid::BeforeDestruction() {
  // The sites of the top views leave the window first.
  if (rootLevel_)
    for (int i = 0; i < rootLevel_->VisibleCount(); ++i)
      if (TkxCustomGridView* view = rootLevel_->VisibleItems(i)->GridView())
        if (auto* viewInfo = dynamic_cast<TkxCustomGridViewInfo*>(view->ViewInfo()))
          viewInfo->UpdateSiteVisibility(false);
  // A drag from one of the views ends while the grid's controller, which the
  // end of a drag reaches, still exists.
  if (TControl* dragged = DragControl(); dragged && ContainsControl(dragged)) CancelDrag();
  // Freed while destroying: the subclasses and levels see IsDestroying.
  DestroySubClasses();
  // SetRootLevel also clears activeLevel_, so GetActiveView returns null while DestroyViews frees
  // the views and no active view is offered as a place for the focus.
  SetRootLevel(nullptr);
  DestroyViews();
  // Changes that are still queued are freed unrun; the clear keeps the destructor from freeing
  // them a second time.
  for (TkxCustomGridChange* c : changes_) c->Free();
  changes_.clear();
  TkxControl::BeforeDestruction();
}

// BeforeDestruction has emptied the list by now, so this catches only a change queued after that
// point.
TkxCustomGrid::~TkxCustomGrid() {
  for (TkxCustomGridChange* c : changes_) c->Free();
}

// The casts are unchecked, so a class returned by one of the getters must derive from the type of
// the field it fills. A non-null viewInfo_ is also the sign that the grid can be laid out.
void TkxCustomGrid::CreateSubClasses() {
  controller_ = static_cast<TkxGridController*>(GetControllerClass()->CreateHandler(this));
  painter_ = static_cast<TkxGridPainter*>(GetGridPainterClass()->CreateHandler(this));
  viewInfo_ = static_cast<TkxGridViewInfo*>(GetViewInfoClass()->CreateHandler(this));
  navigatorNotifier_ = Create<TkxNavigatorControlNotifier>();
}

// Frees in the reverse order of CreateSubClasses. Each pointer is cleared right after its Free,
// because painting, input and layout requests test the pointer before they use it.
void TkxCustomGrid::DestroySubClasses() {
  if (navigatorNotifier_) navigatorNotifier_->Free();
  navigatorNotifier_ = nullptr;
  if (viewInfo_) viewInfo_->Free();
  viewInfo_ = nullptr;
  if (painter_) painter_->Free();
  painter_ = nullptr;
  if (controller_) controller_->Free();
  controller_ = nullptr;
}

TkxCustomGridHandlerClass TkxCustomGrid::GetControllerClass() {
  return &TkxGridController::StaticClass();
}
TComponentClass TkxCustomGrid::GetRootLevelClass() { return &TkxGridLevel::StaticClass(); }
TkxCustomGridHandlerClass TkxCustomGrid::GetGridPainterClass() {
  return &TkxGridPainter::StaticClass();
}
TkxCustomGridHandlerClass TkxCustomGrid::GetViewInfoClass() {
  return &TkxGridViewInfo::StaticClass();
}

// The root is created without an owner, so the grid has to free it, which SetRootLevel does. The
// two options are written straight to their fields, so no setter runs while rootLevel_ is still
// unset; they leave the root without a detail frame or tabs.
void TkxCustomGrid::CreateRootLevel() {
  auto* root = static_cast<TkxGridLevel*>(GetRootLevelClass()->Create(nullptr));
  root->control_ = this;
  root->Options()->detailFrameWidth_ = 0;
  root->Options()->detailTabsPosition_ = dtpNone;
  rootLevel_ = root;
}

// Takes over ALevel and frees the old root. Both pointers are cleared before the Free, so code
// reached from the old level's destruction finds no root and no active level instead of one that
// is half gone. No new active level is chosen here.
void TkxCustomGrid::SetRootLevel(TkxGridLevel* ALevel) {
  if (rootLevel_ == ALevel) return;
  TkxGridLevel* old = rootLevel_;
  rootLevel_ = nullptr;
  activeLevel_ = nullptr;
  if (old) old->Free();
  rootLevel_ = ALevel;
  if (rootLevel_) rootLevel_->control_ = this;
}

void TkxCustomGrid::DoActiveTabChanged(TkxGridLevel* ALevel) {
  if (OnActiveTabChanged) OnActiveTabChanged(this, ALevel);
}

void TkxCustomGrid::DoLayoutChanged(TkxCustomGridView* AGridView) {
  if (OnLayoutChanged) OnLayoutChanged(this, AGridView);
}

// Tells the navigators first, then the registered listeners, then the event handler. The token
// must be taken before the listeners run, since reading OnFocusedViewChanged needs a grid that
// still exists.
void TkxCustomGrid::FocusedViewChanged(TkxCustomGridView* APrevView, TkxCustomGridView* AView) {
  if (IsDestroying()) return;
  // A listener's handler (an operation helper's) may free the grid.
  TLiveToken alive(this);
  UpdateFocusedNavigator();
  SendNotifications(gnkFocusedViewChanged, nullptr);
  if (!alive) return;
  if (OnFocusedViewChanged) OnFocusedViewChanged(this, APrevView, AView);
}

// The request goes through AddChange: under an update lock repeated calls can merge into one
// layout, while without a lock the layout runs before this returns. Requests made while loading
// are dropped, and Loaded makes up for them.
void TkxCustomGrid::LayoutChanged() {
  if (ComponentState().Contains(csLoading) || !viewInfo_) return;
  AddChange(Create<TkxGridLayoutChange>(nullptr));
}

void TkxCustomGrid::SizeChanged() {
  if (ComponentState().Contains(csLoading) || !viewInfo_) return;
  AddChange(Create<TkxGridSizeChange>(nullptr, false, false));
}

void TkxCustomGrid::Loaded() {
  // The base class has to come first: it ends the csLoading state, and LayoutChanged returns early
  // while that is set.
  TkxControl::Loaded();
  BeginUpdate();
  LayoutChanged();
  EndUpdate();
}

// ---------------------------------------------------------------------------
// Change queue

void TkxCustomGrid::EndUpdate() {
  // An EndUpdate without a lock is ignored instead of taking the count below zero. With nested
  // locks only the last one runs the queue: from a count of 2, the first call leaves 1 and runs
  // nothing, the second reaches 0 and runs everything.
  if (changesLockCount_ == 0) return;
  // The changes lay the grid out, which reaches its parts' resize handlers: a
  // step of the grid, which ends there when one freed it.
  if (--changesLockCount_ == 0) RunStep(this, [&] { ProcessChanges(changes_); });
}

// Releases a lock as EndUpdate does, but the last release throws the queue away. Cancelling an
// inner lock discards nothing: with a count of 2 it only goes to 1, and the queued changes still
// run if the outer lock ends with EndUpdate.
void TkxCustomGrid::CancelUpdate() {
  if (changesLockCount_ == 0) return;
  if (--changesLockCount_ != 0) return;
  std::vector<TkxCustomGridChange*> list;
  // The queue is emptied before the frees, so a change whose destruction reaches the grid again
  // does not meet entries that are being freed.
  list.swap(changes_);
  for (TkxCustomGridChange* c : list) c->Free();
}

// Takes ownership of AChange: it is queued, or run and freed by ExecuteChange, or freed here when
// CanBeQueued raises. Callers must not touch it afterwards, because without a lock it is already
// gone on return.
void TkxCustomGrid::AddChange(TkxCustomGridChange* AChange) {
  if (!AChange) return;
  bool queue;
  try {
    queue = IsChangesLocked() && AChange->CanBeQueued();
  } catch (...) {
    AChange->Free();
    throw;
  }
  // A change that refuses to wait runs at once even under a lock, and so ahead of the changes
  // queued before it.
  if (queue)
    changes_.push_back(AChange);
  else
    RunStep(this, [&] { ExecuteChange(AChange); });
}

void TkxCustomGrid::ExecuteChange(TkxCustomGridChange* AChange) {
  // Frees the change on every way out, early returns and exceptions included. The guard holds its
  // own pointer and does not go through the grid, which the change may have destroyed.
  struct TFree {
    TkxCustomGridChange* change;
    ~TFree() { change->Free(); }
  } guard{AChange};
  if (IsDestroying()) return;
  // A view can go between the queueing and the running of its change, which then has nothing left
  // to act on.
  if (auto* change = dynamic_cast<TkxCustomGridViewChange*>(AChange); change && change->ViewGone())
    return;
  AChange->SetControl(this);
  TLiveToken alive(this);
  // Only the end of a calculation is caught here; other exceptions go on to the caller. In the
  // handler alive is tested before IsDestroying, since a member must not be called on a freed
  // grid.
  try {
    AChange->ExecuteChange();
  } catch (const EkxGridCalculationEnded&) {
    // A handler freed the view being laid out: what is left lays out anew.
    if (alive && !IsDestroying()) LayoutChanged();
  }
}

// Works in three passes: equal changes are merged, superseded ones are dropped, and the rest run
// in order. AList is emptied at once and not used again, so changes queued during the run go to
// the grid's own list and do not disturb the loops here, and the loops do not need that list if
// the grid goes.
void TkxCustomGrid::ProcessChanges(std::vector<TkxCustomGridChange*>& AList) {
  std::vector<TkxCustomGridChange*> pending;
  pending.swap(AList);
  std::vector<TkxCustomGridChange*> work;
  size_t next = 0;  // the first change in `work` not yet run or freed
  // Whatever is left when a change raises is freed unrun, so nothing leaks.
  struct TCleanup {
    // These refer to the locals, so the destructor sees them as they stand on leaving. After a
    // normal run pending is empty and next equals work.size(), which leaves nothing to free.
    std::vector<TkxCustomGridChange*>& pending;
    std::vector<TkxCustomGridChange*>& work;
    size_t& next;
    ~TCleanup() {
      for (TkxCustomGridChange* c : pending) c->Free();
      // next moves on before ExecuteChange is entered, so a change that raises while running,
      // which ExecuteChange frees itself, is not freed again here.
      for (size_t i = next; i < work.size(); ++i) work[i]->Free();
    }
  } cleanup{pending, work, next};

  // An equal later duplicate drops; the first keeps its place.
  while (!pending.empty()) {
    TkxCustomGridChange* c = pending.front();
    pending.erase(pending.begin());
    bool duplicate = false;
    // With A, B and A2 queued, and A2 the same as A, work ends as A, B and A2 is freed, although B
    // stood between them. A change that does not allow merging is kept however many equal ones
    // came before it.
    if (c->CanMergeDuplicates())
      for (TkxCustomGridChange* q : work)
        if (q->IsSameChange(c)) {
          duplicate = true;
          break;
        }
    if (duplicate)
      c->Free();
    else
      work.push_back(c);
  }
  // An earlier change that a later, wider one makes unnecessary drops.
  for (size_t i = 0; i < work.size();) {
    // Each change is compared only with later ones, and those have not been thinned yet: if B
    // supersedes A and C supersedes B, both A and B go and C alone runs. After an erase i stays
    // where it is, because the next change has moved into that place.
    bool superseded = false;
    for (size_t j = i + 1; j < work.size() && !superseded; ++j)
      superseded = work[i]->IsSupersededBy(work[j]);
    if (superseded) {
      TkxCustomGridChange* c = work[i];
      work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
      c->Free();
    } else {
      ++i;
    }
  }
  while (next < work.size()) ExecuteChange(work[next++]);
}

// Reaches only what is still in changes_. Changes that ProcessChanges has already taken over are
// not found here and depend on the ViewGone test in ExecuteChange.
void TkxCustomGrid::CancelViewChanges(TkxCustomGridView* AView) {
  // Walking from the end means that an erase shifts only entries that have already been looked at.
  for (size_t i = changes_.size(); i-- > 0;) {
    auto* change = dynamic_cast<TkxCustomGridViewChange*>(changes_[i]);
    if (change && change->GridView() == AView) {
      changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(i));
      change->Free();
    }
  }
}

// ---------------------------------------------------------------------------
// Views

void TkxCustomGrid::AddView(TkxCustomGridView* AView) {
  // A view already listed is left alone, so it is held once, and the single erase in RemoveView is
  // enough to take it out.
  if (std::find(views_.begin(), views_.end(), AView) != views_.end()) return;
  views_.push_back(AView);
  if (TkxCustomDataController* data = AView->DataController())
    data->SetPatternRelation(nullptr, true);
}

void TkxCustomGrid::RemoveView(TkxCustomGridView* AView) {
  auto it = std::find(views_.begin(), views_.end(), AView);
  if (it == views_.end()) return;
  views_.erase(it);
  CancelViewChanges(AView);
  // Null does not have to mean no focus: while the active level has a view, SetFocusedView looks
  // for a replacement by FindFocusableView.
  if (focusedView_ == AView) SetFocusedView(nullptr);
  // The replacement found can be this same view, when it is removed without being destroyed, and
  // SetFocusedView then changes nothing. The pointer is cleared directly so that it cannot stay on
  // a view that has left the grid.
  if (focusedView_ == AView) focusedView_ = nullptr;
}

void TkxCustomGrid::DestroyViews() {
  // A detail clone belongs to its master record, which frees it with the
  // master's details: the views that are not clones go first (last first),
  // so no master is left holding a clone freed before it.
  std::vector<TkxCustomGridView*> owners;
  // A separate list is needed because freeing a view alters views_. Freeing one view may also free
  // others named in owners, so each pointer is looked up in views_ before use; it is only compared
  // there, not followed. The final loop relies on each freed view leaving views_.
  for (TkxCustomGridView* view : views_)
    if (!view->PatternGridView()) owners.push_back(view);
  for (size_t i = owners.size(); i-- > 0;)
    if (std::find(views_.begin(), views_.end(), owners[i]) != views_.end()) owners[i]->Free();
  while (!views_.empty()) views_.back()->Free();
}

TkxCustomGridView* TkxCustomGrid::GetActiveView() const {
  return activeLevel_ ? activeLevel_->GridView() : nullptr;
}

// ---------------------------------------------------------------------------
// Active level and focused view

void TkxCustomGrid::SetActiveLevel(TkxGridLevel* ALevel) {
  // The comparison with the current level is made twice, once for the level passed in and once for
  // the default that replaces null. That default is the root's first visible child, or no level
  // while the grid is being destroyed.
  if (ALevel && ALevel == activeLevel_) return;
  if (!ALevel)
    ALevel = IsDestroying() || !rootLevel_ ? nullptr : rootLevel_->GetFirstVisibleChild();
  if (ALevel == activeLevel_) return;
  // The level is set before SizeChanged, which may run the layout before it returns and must find
  // the new level in place.
  activeLevel_ = ALevel;
  SizeChanged();
  // The handler may free the grid with the level it was told of.
  TLiveToken alive(this);
  if (!ComponentState().Contains(csLoading) && activeLevel_) DoActiveTabChanged(activeLevel_);
  if (!alive) return;
  // Reads activeLevel_ again instead of using ALevel, because the handler may have switched to
  // another level in the meantime.
  SetFocusedView(activeLevel_ ? activeLevel_->GridView() : nullptr);
}

void TkxCustomGrid::SetFocusedView(TkxCustomGridView* AView) {
  // A view that cannot take the focus changes nothing, so the present view keeps it. Null passes
  // this test.
  if (AView && !AView->CanFocusView()) return;
  if (AView == focusedView_) return;
  // A missing view, while there is an active one, and a view being destroyed are both replaced.
  // The replacement may be the view that has the focus already, which is why the comparison
  // follows once more.
  if (!IsDestroying() && ((!AView && GetActiveView()) || (AView && AView->IsDestroying())))
    AView = FindFocusableView();
  if (AView == focusedView_) return;
  TkxCustomGridView* prev = focusedView_;
  // The pointer changes before either view is told, so a call that comes back here with the same
  // view, for instance from activating its level, stops at the comparison above.
  focusedView_ = AView;
  if (prev) {
    // Read before the old view is told, as the window focus may be lost in that call. The grid
    // takes the focus back only if it had it, so a change of view does not pull the focus away
    // from another control.
    const bool wasFocused = IsFocusedControl();
    try {
      prev->FocusedStateChanged(false);
    } catch (...) {
      // Goes back through the full path instead of resetting the pointer, so a new view that was
      // already in place is told that it lost the focus. The exception then goes on to the caller.
      SetFocusedView(prev);
      throw;
    }
    if (wasFocused && !IsFocusedControl() && CanFocusNow()) SetFocus();
  }
  if (AView) {
    AView->FocusedStateChanged(true);
    if (AView->Level()) AView->Level()->SetActive(true);
  } else if (IsFocusedControl() && CanFocusNow()) {
    SetFocus();
  }
  FocusedViewChanged(prev, AView);
}

// Climbs the masters of the focused view first, so when a detail closes the focus goes to its
// nearest master that is not being destroyed. Only then does it try the views of the top levels,
// in their order.
TkxCustomGridView* TkxCustomGrid::FindFocusableView() {
  if (focusedView_)
    for (TkxCustomGridView* v = focusedView_->MasterGridView(); v; v = v->MasterGridView())
      if (!v->IsDestroying()) return v;
  if (rootLevel_)
    for (int i = 0; i < rootLevel_->Count(); ++i) {
      TkxCustomGridView* v = rootLevel_->Items(i)->GridView();
      if (v && !v->IsDestroying()) return v;
    }
  return nullptr;
}

// Moves the focus on when the focused view can no longer take it. The active view is preferred;
// otherwise null leaves the search for a replacement to SetFocusedView.
void TkxCustomGrid::CheckFocusedView() {
  if (!focusedView_ || focusedView_->CanFocusView()) return;
  TkxCustomGridView* active = GetActiveView();
  if (active && active->CanFocusView())
    SetFocusedView(active);
  else
    SetFocusedView(nullptr);
}

void TkxCustomGrid::SetFocused(bool Value) {
  if (IsDestroying()) return;
  // The two directions differ. Gaining the focus is reported once, until it has been lost; a loss
  // is ignored while IsFocusedControl still finds the focus in a child control, as when it moves
  // from the grid's window into a view's.
  if ((Value && !isFocused_) || (!Value && !IsFocusedControl())) {
    isFocused_ = Value;
    if (controller_) controller_->FocusChanged();
  }
}

// The grid also counts as focused when a control inside it has the window focus. A child that is a
// TkxControl is asked in turn, since it may have a rule of its own; for other children Focused()
// is enough.
bool TkxCustomGrid::IsFocusedControl() {
  if (TkxControl::IsFocusedControl()) return true;
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  TWinControl* active = form->ActiveControl();
  if (!active || active == this || !ContainsControl(active) || !active->Focused()) return false;
  auto* kx = dynamic_cast<TkxControl*>(active);
  return !kx || kx->IsFocusedControl();
}

// At design time a true result gives the mouse to the control instead of the form designer, so a
// left click on a tab of the details site reaches the grid.
bool TkxCustomGrid::GetDesignHitTest(int X, int Y, TShiftState Shift) {
  if (TkxControl::GetDesignHitTest(X, Y, Shift)) return true;
  return Shift.Contains(ssLeft) && viewInfo_ &&
         viewInfo_->GetHitTest(X, Y)->HitTestCode() == TkxGridDetailsSiteTabHitTest::Code;
}

void TkxCustomGrid::FocusChanged() {
  TkxControl::FocusChanged();
  if (IsDestroying()) return;
  // Focused() concerns the grid's own window, not its children. The view is told directly, because
  // SetFocusedView returns early for a view that is already focused.
  if (Focused() && focusedView_) focusedView_->FocusedStateChanged(true);
}

void TkxCustomGrid::InvalidateViews(bool ARecalculate) {
  if (ARecalculate)
    LayoutChanged();
  else
    Invalidate();
  // The active view, then the views of each view's visible child levels.
  std::vector<TkxCustomGridView*> todo;
  if (TkxCustomGridView* active = GetActiveView()) todo.push_back(active);
  while (!todo.empty()) {
    // Taking from the front and adding at the back handles masters before their details. A child
    // level without a view ends its branch, since deeper levels are reached only through a view.
    TkxCustomGridView* v = todo.front();
    todo.erase(todo.begin());
    v->RefreshOrInvalidate(ARecalculate);
    if (TkxGridLevel* level = v->Level())
      for (int i = 0; i < level->VisibleCount(); ++i)
        if (TkxCustomGridView* detail = level->VisibleItems(i)->GridView()) todo.push_back(detail);
  }
}

// ---------------------------------------------------------------------------
// Notifications and navigation

void TkxCustomGrid::AddNotification(TkxCustomGridNotification* ANotification) {
  // The list holds bare pointers that SendNotifications calls, so a listener has to be removed
  // before it is freed.
  if (!ANotification) return;
  if (std::find(notifications_.begin(), notifications_.end(), ANotification) ==
      notifications_.end())
    notifications_.push_back(ANotification);
}

void TkxCustomGrid::RemoveNotification(TkxCustomGridNotification* ANotification) {
  auto it = std::find(notifications_.begin(), notifications_.end(), ANotification);
  if (it != notifications_.end()) notifications_.erase(it);
}

void TkxCustomGrid::SendNotifications(TkxGridNotificationKind AKind, void* AData) {
  // A copy is walked because a listener may add or remove entries while it is being told. One
  // added during the round is first told in the next round.
  const std::vector<TkxCustomGridNotification*> listeners = notifications_;
  // A listener's handler (a popup menu's) may free the grid: the rest are not told.
  TLiveToken alive(this);
  for (TkxCustomGridNotification* n : listeners) {
    if (!alive) return;
    // A listener removed by an earlier one is not told.
    if (std::find(notifications_.begin(), notifications_.end(), n) == notifications_.end())
      continue;
    if (n->GetNotificationKinds().Contains(AKind)) n->Notify(AKind, AData);
  }
}

void TkxCustomGrid::UpdateFocusedNavigator() {
  if (navigatorNotifier_) navigatorNotifier_->RefreshNavigators();
}

TkxGridLevelOptions* TkxCustomGrid::RootLevelOptions() const {
  return rootLevel_ ? rootLevel_->Options() : nullptr;
}

TkxGridLevelStyles* TkxCustomGrid::RootLevelStyles() const {
  return rootLevel_ ? rootLevel_->Styles() : nullptr;
}

void TkxCustomGrid::SetTabStop(bool Value) {
  tabStop_ = Value;
  if (focusedView_) focusedView_->UpdateTabStop(Value);
}

// ---------------------------------------------------------------------------
// Renaming and streaming

namespace {

TComponent* ViewOfGrid(TObject* AContainer, int AIndex) {
  return static_cast<TkxCustomGrid*>(AContainer)->Views(AIndex);
}

TComponent* LevelOfList(TObject* AContainer, int AIndex) {
  // AContainer is no TObject here but the address of a vector, passed in that guise by SetName.
  // Whoever receives it may only hand it on to this function and must not use it as an object.
  return (*static_cast<std::vector<TkxGridLevel*>*>(static_cast<void*>(AContainer)))[AIndex];
}

// Depth first, each level before its children. A level without a name is left out, but its
// children are still visited.
void CollectNamedLevels(TkxGridLevel* ALevel, std::vector<TkxGridLevel*>& AList) {
  for (int i = 0; i < ALevel->Count(); ++i) {
    TkxGridLevel* child = ALevel->Items(i);
    if (!child->Name().empty()) AList.push_back(child);
    CollectNamedLevels(child, AList);
  }
}

}  // namespace

void TkxCustomGrid::SetName(const AnsiString& NewName) {
  // Kept before the base class stores the new name, because renaming the parts needs both names. A
  // grid that had no name, or whose name did not change, has nothing to pass on.
  const AnsiString oldName = Name();
  TkxControl::SetName(NewName);
  if (oldName.empty() || oldName == Name()) return;
  RenameSubComponents(this, Owner(), Name(), ViewOfGrid, ViewCount(), oldName);
  if (!rootLevel_) return;
  // The levels form a tree, while RenameSubComponents takes a container read by index, so the
  // named ones are gathered into a flat list first.
  std::vector<TkxGridLevel*> levels;
  CollectNamedLevels(rootLevel_, levels);
  RenameSubComponents(reinterpret_cast<TObject*>(&levels), Owner(), Name(), LevelOfList,
                      static_cast<int>(levels.size()), oldName);
}

// Hands the streaming system the components to be written inside the grid. Only those owned by
// Root are given. The root level itself is not among them, just its direct children.
void TkxCustomGrid::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TkxControl::GetChildren(Proc, Root);
  for (TkxCustomGridView* v : views_)
    if (v->Owner() == Root) Proc(v);
  if (rootLevel_)
    for (int i = 0; i < rootLevel_->Count(); ++i)
      if (rootLevel_->Items(i)->Owner() == Root) Proc(rootLevel_->Items(i));
}

// ---------------------------------------------------------------------------
// Control overrides: painting, input and drag

void TkxCustomGrid::Paint() {
  TkxControl::Paint();
  if (painter_) painter_->Paint();
}

TCursor TkxCustomGrid::GetCursorAt(int X, int Y) {
  // crDefault from the controller means it has no cursor to suggest, and the base class then
  // decides.
  const TCursor cursor = controller_ ? controller_->GetCursor(X, Y) : crDefault;
  return cursor != crDefault ? cursor : TkxControl::GetCursorAt(X, Y);
}

void TkxCustomGrid::LookAndFeelValuesChanged(TkxLookAndFeel* Sender,
                                             TkxLookAndFeelValues AChangedValues) {
  TkxControl::LookAndFeelValuesChanged(Sender, AChangedValues);
  // A copy, so that a view which alters views_ in response does not upset the loop. The grid's own
  // size change follows once, after the views have taken over the new look.
  const std::vector<TkxCustomGridView*> views = views_;
  for (TkxCustomGridView* v : views) v->LookAndFeelChanged();
  SizeChanged();
}

TkxDragAndDropObjectClass TkxCustomGrid::GetDragDropObjectClass() {
  TkxDragAndDropObjectClass cls = controller_ ? controller_->GetDragAndDropObjectClass() : nullptr;
  return cls ? cls : TkxControl::GetDragDropObjectClass();
}

void TkxCustomGrid::BoundsChanged() {
  // The layout runs the layout handler, which may free the grid.
  TLiveToken alive(this);
  SizeChanged();
  if (!alive) return;
  TkxControl::BoundsChanged();
}

void TkxCustomGrid::DoCancelMode() {
  TkxControl::DoCancelMode();
  if (controller_) controller_->DoCancelMode();
}

void TkxCustomGrid::KeyDown(WORD& Key, TShiftState Shift) {
  TkxControl::KeyDown(Key, Shift);
  // A handler run by the base class marks a key as used by setting Key to 0, and the controller
  // must not act on it again.
  if (Key != 0 && controller_) controller_->KeyDown(Key, Shift);
}

void TkxCustomGrid::KeyUp(WORD& Key, TShiftState Shift) {
  TkxControl::KeyUp(Key, Shift);
  if (Key != 0 && controller_) controller_->KeyUp(Key, Shift);
}

void TkxCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The base class runs the OnMouseDown handler, which may free the grid, so alive has to be
  // tested before controller_ is read. The mouse and drag methods below keep the same order.
  TLiveToken alive(this);
  TkxControl::MouseDown(Button, Shift, X, Y);
  if (alive && controller_) controller_->MouseDown(Button, Shift, X, Y);
}

void TkxCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseMove(Shift, X, Y);
  if (alive && controller_) controller_->MouseMove(Shift, X, Y);
}

void TkxCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseUp(Button, Shift, X, Y);
  if (alive && controller_) controller_->MouseUp(Button, Shift, X, Y);
}

void TkxCustomGrid::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TLiveToken alive(this);
  TkxControl::DragOver(Source, X, Y, State, Accept);
  if (alive && controller_) controller_->DragOver(Source, X, Y, State, Accept);
}

void TkxCustomGrid::DoEndDrag(TObject* Target, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::DoEndDrag(Target, X, Y);
  if (alive && controller_) controller_->EndDrag(Target, X, Y);
}

void TkxCustomGrid::DoStartDrag(TDragObject*& ADragObject) {
  TkxControl::DoStartDrag(ADragObject);
  if (controller_) controller_->StartDrag(ADragObject);
}

// ---------------------------------------------------------------------------
// View repository

void TkxGridViewRepository::BeforeDestruction() {
  while (!items_.empty()) items_.back()->Free();
  // The loop above ends only because freeing a view takes it out of items_; the base class follows
  // when the list is empty.
  TComponent::BeforeDestruction();
}

void TkxGridViewRepository::AddView(TkxCustomGridView* AView) {
  if (std::find(items_.begin(), items_.end(), AView) != items_.end()) return;
  // A view is held by one repository at a time. It must leave the old one before SetRepository is
  // called below, because RemoveView sets the view's repository to null.
  if (AView->Repository()) AView->Repository()->RemoveView(AView);
  items_.push_back(AView);
  AView->SetRepository(this);
  if (TkxCustomDataController* data = AView->DataController())
    data->SetPatternRelation(nullptr, true);
}

void TkxGridViewRepository::RemoveView(TkxCustomGridView* AView) {
  auto it = std::find(items_.begin(), items_.end(), AView);
  if (it == items_.end()) return;
  items_.erase(it);
  AView->SetRepository(nullptr);
  // A view kept here can be shown in a grid, and its pending changes then wait in that grid's
  // queue.
  if (TkxCustomGrid* grid = AView->Grid()) grid->CancelViewChanges(AView);
}

void TkxGridViewRepository::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TkxCustomGridView* v : items_)
    if (v->Owner() == Root) Proc(v);
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TkxGrid::PublishedProperties() {
  using G = TkxCustomGrid;
  // Streaming leaves out a property that equals its Default, and a reader then keeps the value the
  // new grid started with. Each Default must therefore match that starting value: with TabStop at
  // true nothing is written, and with false it is.
  static const TPropInfo props[] = {
      Published<&TkxControl::BorderStyle, &TkxControl::SetBorderStyle>("BorderStyle")
          .Default(kxcbsDefault),
      Published<&G::DragOpening, &G::SetDragOpening>("DragOpening").Default(true),
      Published<&G::DragOpeningWaitTime, &G::SetDragOpeningWaitTime>("DragOpeningWaitTime")
          .Default(500),
      Published<&G::RootLevelOptions, &G::SetRootLevelOptions>("RootLevelOptions"),
      Published<&G::RootLevelStyles, &G::SetRootLevelStyles>("RootLevelStyles"),
      Published<&G::TabStop, &G::SetTabStop>("TabStop").Default(true),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(true),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
      Published<&G::OnActiveTabChanged, &G::OnActiveTabChanged>("OnActiveTabChanged"),
      Published<&G::OnFocusedViewChanged, &G::OnFocusedViewChanged>("OnFocusedViewChanged"),
      Published<&G::OnLayoutChanged, &G::OnLayoutChanged>("OnLayoutChanged"),
      Published<&TkxControl::OnMouseEnter, &TkxControl::OnMouseEnter>("OnMouseEnter"),
      Published<&TkxControl::OnMouseLeave, &TkxControl::OnMouseLeave>("OnMouseLeave"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
      Published<&TWinControl::OnEnter, &TWinControl::OnEnter>("OnEnter"),
      Published<&TWinControl::OnExit, &TWinControl::OnExit>("OnExit"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}
