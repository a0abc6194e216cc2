#include "kxGrid.h"

#include <algorithm>

#include "ClassRegistry.h"
#include "Forms.h"
#include "kxDataController.h"

// ---------------------------------------------------------------------------
// Process-wide objects of the unit

namespace {

struct TGridUnitState {
  TGridHitTests* hitTests = nullptr;
  TkxRegisteredClasses* registeredViews = nullptr;
};

TGridUnitState& UnitState() {
  static TGridUnitState state;
  return state;
}

// Frees a change in every case, also when running it raises.
struct TChangeGuard {
  TkxCustomGridChange* change;
  ~TChangeGuard() { change->Free(); }
};

void RunChange(TkxCustomGridChange* AChange, TkxControl* AControl) {
  TChangeGuard guard{AChange};
  AChange->SetControl(AControl);
  AChange->ExecuteChange();
}

TkxCustomGrid* GridOf(TkxCustomGridChange* AChange) {
  return dynamic_cast<TkxCustomGrid*>(AChange->Control());
}

}  // namespace

TGridHitTests* GridHitTests() { return UnitState().hitTests; }
TkxRegisteredClasses* GridRegisteredViews() { return UnitState().registeredViews; }

void InitializeGrid() {
  InitializeGridCursors();
  UnitState().hitTests = Create<TGridHitTests>();
  UnitState().registeredViews = Create<TkxRegisteredClasses>();
  RegisterClass(&TkxGridLevel::StaticClass());
}

void FinalizeGrid() {
  UnRegisterClass(&TkxGridLevel::StaticClass());
  TGridUnitState& state = UnitState();
  if (state.registeredViews) state.registeredViews->Free();
  state.registeredViews = nullptr;
  if (state.hitTests) state.hitTests->Free();
  state.hitTests = nullptr;
  FinalizeGridCursors();
}

// ---------------------------------------------------------------------------
// Notifier

void TkxNavigatorControlNotifier::RefreshNavigators() {
  const std::vector<IListener*> listeners = listeners_;
  for (IListener* l : listeners) l->RefreshNavigatorButtons();
}

// ---------------------------------------------------------------------------
// Hit tests

TGridHitTests::~TGridHitTests() {
  for (TkxCustomGridHitTest* t : items_) t->Free();
}

TkxCustomGridHitTest* TGridHitTests::Get(TClass AClass) {
  for (TkxCustomGridHitTest* t : items_)
    if (t->ClassType() == AClass) return t;
  auto* test = static_cast<TkxCustomGridHitTest*>(AClass->NewInstance());
  items_.push_back(test);
  return test;
}

TkxCustomGridHitTest* TkxCustomGridHitTest::Pooled(TClass AClass) {
  TGridHitTests* pool = GridHitTests();
  if (!pool) throw Exception("The grid unit is not started");
  return pool->Get(AClass);
}

// ---------------------------------------------------------------------------
// View base

TkxCustomGrid* TkxCustomGridView::Grid() const { return dynamic_cast<TkxCustomGrid*>(Control()); }

bool TkxCustomGridView::IsDestroying() const {
  return destroying_ || TkxControlChildComponent::IsDestroying();
}

void TkxCustomGridView::BeforeDestruction() {
  destroying_ = true;
  for (size_t i = clones_.size(); i-- > 0;) clones_[i]->pattern_ = nullptr;
  clones_.clear();
  if (pattern_) pattern_->RemoveClone(this);
  if (level_) level_->SetGridView(nullptr);
  if (repository_) repository_->RemoveView(this);
  if (TkxCustomGrid* grid = Grid(); grid && grid->FocusedView() == this)
    grid->SetFocusedView(nullptr);
  TkxControlChildComponent::BeforeDestruction();
}

void TkxCustomGridView::SetControl(TkxControl* AControl) {
  TkxCustomGrid* old = Grid();
  if (old == AControl) return;
  if (old) old->RemoveView(this);
  TkxControlChildComponent::SetControl(AControl);
  if (TkxCustomGrid* grid = Grid()) grid->AddView(this);
}

TComponent* TkxCustomGridView::GetParentComponent() const {
  if (repository_) return repository_;
  return Control();
}

void TkxCustomGridView::SetParentComponent(TComponent* Value) {
  if (auto* repository = dynamic_cast<TkxGridViewRepository*>(Value))
    repository->AddView(this);
  else
    TkxControlChildComponent::SetParentComponent(Value);
}

void TkxCustomGridView::Notification(TComponent* AComponent, TOperation Operation) {
  TkxControlChildComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == masterGridView_) masterGridView_ = nullptr;
}

TkxCustomGridView* TkxCustomGridView::MasterGridView() const {
  if (masterGridView_) return masterGridView_;
  if (!level_ || !level_->Parent() || level_->Parent()->IsRoot()) return nullptr;
  return level_->Parent()->GridView();
}

bool TkxCustomGridView::IsMasterOf(TkxCustomGridView* AView) const {
  for (TkxCustomGridView* v = AView ? AView->MasterGridView() : nullptr; v; v = v->MasterGridView())
    if (v == this) return true;
  return false;
}

bool TkxCustomGridView::IsMaster() const { return level_ && level_->IsMaster(); }

bool TkxCustomGridView::IsFocusedView() const {
  TkxCustomGrid* grid = Grid();
  return grid && grid->FocusedView() == this;
}

void TkxCustomGridView::SetFocused(bool Value) {
  TkxCustomGrid* grid = Grid();
  if (!grid) return;
  if (Value)
    grid->SetFocusedView(this);
  else if (IsFocusedView())
    grid->SetFocusedView(nullptr);
}

bool TkxCustomGridView::CanFocusView() {
  return !IsDestroying() && Grid() && level_ && level_->IsVisibleChain();
}

bool TkxCustomGridView::CanCalculate() {
  return !IsDestroying() && !IsLoading() && Grid() && !Grid()->IsDestroying();
}

void TkxCustomGridView::Changed(TkxCustomGridChange* AChange) {
  if (TkxCustomGrid* grid = Grid())
    grid->AddChange(AChange);
  else
    RunChange(AChange, nullptr);
}

void TkxCustomGridView::LayoutChanged() {
  if (IsLoading() || IsDestroying()) return;
  Changed(Create<TkxGridLayoutChange>(this));
}

bool TkxCustomGridView::SizeChanged(bool AUpdateGridViewOnly, bool AKeepMaster) {
  if (IsLoading() || IsDestroying() || !Grid()) return false;
  Changed(Create<TkxGridSizeChange>(this, AUpdateGridViewOnly, AKeepMaster));
  return true;
}

void TkxCustomGridView::ViewChanged(const TRect& R) {
  if (IsDestroying()) return;
  Changed(Create<TkxGridViewChange>(this, R));
}

void TkxCustomGridView::BeginUpdate() {
  ++lockCount_;
  if (TkxCustomGrid* grid = Grid()) grid->BeginUpdate();
}

void TkxCustomGridView::EndUpdate() {
  if (lockCount_ == 0) return;
  --lockCount_;
  if (TkxCustomGrid* grid = Grid()) grid->EndUpdate();
}

void TkxCustomGridView::CancelUpdate() {
  if (lockCount_ == 0) return;
  --lockCount_;
  if (TkxCustomGrid* grid = Grid()) grid->CancelUpdate();
}

void TkxCustomGridView::AddClone(TkxCustomGridView* AClone) {
  if (!AClone || AClone == this) return;
  if (std::find(clones_.begin(), clones_.end(), AClone) == clones_.end()) clones_.push_back(AClone);
  AClone->pattern_ = this;
}

void TkxCustomGridView::RemoveClone(TkxCustomGridView* AClone) {
  auto it = std::find(clones_.begin(), clones_.end(), AClone);
  if (it == clones_.end()) return;
  clones_.erase(it);
  AClone->pattern_ = nullptr;
}

// ---------------------------------------------------------------------------
// Changes

bool TkxCustomGridViewChange::IsSameChange(TkxCustomGridChange* Other) {
  return TkxCustomGridChange::IsSameChange(Other) &&
         static_cast<TkxCustomGridViewChange*>(Other)->GridView() == GridView();
}

namespace {

// The later change's view is the whole grid or a master of AView at any depth.
bool CoversView(TkxCustomGridView* ALater, TkxCustomGridView* AView) {
  return !ALater || ALater->IsMasterOf(AView);
}

}  // namespace

void TkxGridLayoutChange::ExecuteChange() {
  TkxCustomGrid* grid = GridOf(this);
  if (GridView()) {
    if (GridView()->CanCalculate()) GridView()->CalculateLayout();
  } else if (grid) {
    grid->ViewInfo()->Calculate();
    grid->Painter()->Invalidate(true);
  }
  if (grid) grid->DoLayoutChanged(GridView());
}

bool TkxGridLayoutChange::IsSupersededBy(TkxCustomGridChange* Other) {
  if (auto* layout = dynamic_cast<TkxGridLayoutChange*>(Other))
    return CoversView(layout->GridView(), GridView());
  if (auto* size = dynamic_cast<TkxGridSizeChange*>(Other))
    return GridView() && CoversView(size->GridView(), GridView());
  return false;
}

void TkxGridSizeChange::ExecuteChange() {
  TkxCustomGrid* grid = GridOf(this);
  TkxCustomGridView* view = GridView();
  if (!view) {
    if (!grid) return;
    if (TkxCustomGridView* active = grid->GetActiveView())
      active->SizeChanged(false, keepMaster_);
    else
      grid->LayoutChanged();
    return;
  }
  if (!view->CanCalculate()) return;
  if (updateGridViewOnly_ && keepMaster_) {
    view->LayoutChanged();
  } else if (TkxCustomGridView* master = view->MasterGridView()) {
    if (!master->SizeChanged(false, keepMaster_)) view->LayoutChanged();
  } else if (!view->Grid()) {
    view->LayoutChanged();
  } else {
    view->Grid()->LayoutChanged();
  }
}

bool TkxGridSizeChange::IsSupersededBy(TkxCustomGridChange* Other) {
  auto* data = dynamic_cast<TkxGridDataChange*>(Other);
  return data && data->GridView() == GridView();
}

bool TkxGridSizeChange::IsSameChange(TkxCustomGridChange* Other) {
  return TkxCustomGridViewChange::IsSameChange(Other) &&
         static_cast<TkxGridSizeChange*>(Other)->updateGridViewOnly_ == updateGridViewOnly_;
}

void TkxGridViewChange::ExecuteChange() {
  if (GridView()) GridView()->InvalidateView(updateBounds_);
}

void TkxGridControlFocusChange::ExecuteChange() {
  if (GridView() && GridView()->CanCalculate()) GridView()->ControlFocusChanged();
}

// ---------------------------------------------------------------------------
// Handlers

TkxCustomGridHandler* TkxCustomGridHandlerMeta::CreateHandler(TkxCustomGrid*) const {
  AbstractError(ClassName().c_str());
}

bool TkxGridDragOpenInfoTab::IsSameTarget(TkxCustomGridDragOpenInfo* Other) {
  return TkxCustomGridDragOpenInfo::IsSameTarget(Other) &&
         static_cast<TkxGridDragOpenInfoTab*>(Other)->level_ == level_;
}

void TkxGridDragOpenInfoTab::RunDragOpen() {
  if (level_) level_->SetActive(true);
}

TkxGridController::~TkxGridController() { StopDragOpen(); }

void TkxGridController::DoCancelMode() {}

void TkxGridController::FocusChanged() {
  TkxCustomGridView* view = Control()->FocusedView();
  if (view) Control()->AddChange(Create<TkxGridControlFocusChange>(view));
}

TCursor TkxGridController::GetCursor(int, int) { return crDefault; }

void TkxGridController::DragOver(TObject*, int X, int Y, TDragState State, bool&) {
  if (!Control()->DragOpening()) return;
  TkxCustomGridDragOpenInfo* info = nullptr;
  if (State != dsDragLeave) info = GetDragOpenInfo(Control()->ViewInfo()->GetHitTest(X, Y));
  if (info)
    StartDragOpen(info);
  else
    StopDragOpen();
}

void TkxGridController::EndDrag(TObject*, int, int) { StopDragOpen(); }

TkxCustomGridDragOpenInfo* TkxGridController::GetDragOpenInfo(TkxCustomGridHitTest* AHitTest) {
  auto* tab = dynamic_cast<TkxGridDetailsSiteTabHitTest*>(AHitTest);
  if (tab && tab->Level) return Create<TkxGridDragOpenInfoTab>(tab->Level);
  return nullptr;
}

void TkxGridController::KeyDown(WORD& Key, TShiftState) {
  if (Key == VK_APPS) Control()->SendNotifications(gnkContextPopup, reinterpret_cast<void*>(1));
}

void TkxGridController::MouseDown(TMouseButton, TShiftState, int X, int Y) {
  // The cell under the point takes the press once the views lay out cells.
  Control()->ViewInfo()->GetHitTest(X, Y);
}

void TkxGridController::MouseUp(TMouseButton Button, TShiftState, int, int) {
  if (Button == mbRight) Control()->SendNotifications(gnkContextPopup, nullptr);
}

void TkxGridController::StartDragOpen(TkxCustomGridDragOpenInfo* AInfo) {
  if (dragOpenInfo_ && dragOpenInfo_->IsSameTarget(AInfo)) {
    AInfo->Free();
    return;
  }
  if (dragOpenInfo_) dragOpenInfo_->Free();
  dragOpenInfo_ = AInfo;
  if (dragOpenTimer_) {
    dragOpenTimer_->SetEnabled(false);
    dragOpenTimer_->SetEnabled(true);
  } else {
    dragOpenTimer_ = Create<TTimer>(nullptr);
    // A zero interval would stop the timer: no wait opens at the next tick.
    dragOpenTimer_->SetInterval(std::max(Control()->DragOpeningWaitTime(), 1));
    dragOpenTimer_->OnTimer = TNotifyEvent(this, &TkxGridController::DragOpenTimerHandler);
  }
}

void TkxGridController::StopDragOpen() {
  if (dragOpenTimer_) {
    TTimer* timer = dragOpenTimer_;
    dragOpenTimer_ = nullptr;
    timer->Free();
  }
  if (dragOpenInfo_) {
    TkxCustomGridDragOpenInfo* info = dragOpenInfo_;
    dragOpenInfo_ = nullptr;
    info->Free();
  }
}

void TkxGridController::DragOpenTimerHandler(TObject*) {
  struct TStop {
    TkxGridController* self;
    ~TStop() { self->StopDragOpen(); }
  } stop{this};
  if (dragOpenInfo_) dragOpenInfo_->RunDragOpen();
}

void TkxGridPainter::DrawBackground() {
  TkxCanvas* canvas = Control()->KxCanvas();
  if (!canvas) return;
  canvas->Brush()->SetColor(Control()->Color());
  canvas->FillRect(Control()->ClientRect());
}

void TkxGridPainter::Invalidate(bool AInvalidateDetails) {
  (void)AInvalidateDetails;  // the views' sites repaint themselves
  Control()->InvalidateViews(false);
}

void TkxGridPainter::InvalidateRect(const TRect& R) {
  if (Control()->HandleAllocated()) Control()->TkxControl::InvalidateRect(R, false);
}

void TkxGridPainter::Paint() {
  TkxGridTopDetailsSiteViewInfo* site = Control()->ViewInfo()->DetailsSiteViewInfo();
  if (site && site->Visible()) site->Paint(Control()->KxCanvas());
  DrawBackground();
}

TkxGridLevel* TkxGridTopDetailsSiteViewInfo::Level() const { return grid_->RootLevel(); }
int TkxGridTopDetailsSiteViewInfo::GetMaxHeight() { return grid_->ClientRect().Height(); }
int TkxGridTopDetailsSiteViewInfo::GetMaxWidth() { return grid_->ClientRect().Width(); }

bool TkxGridTopDetailsSiteViewInfo::Visible() { return Level() && Level()->VisibleCount() > 0; }

void TkxGridTopDetailsSiteViewInfo::Calculate(int ALeft, int ATop) {
  bounds_ = TRect(ALeft, ATop, ALeft + GetMaxWidth(), ATop + GetMaxHeight());
}

TkxGridViewInfo::TkxGridViewInfo(TkxCustomGrid* AControl) : TkxCustomGridHandler(AControl) {}

void TkxGridViewInfo::AfterConstruction() {
  TkxCustomGridHandler::AfterConstruction();
  CreateViewInfos();
}

TkxGridViewInfo::~TkxGridViewInfo() { DestroyViewInfos(); }

void TkxGridViewInfo::CreateViewInfos() { detailsSite_ = CreateDetailsSiteViewInfo(); }

void TkxGridViewInfo::DestroyViewInfos() {
  if (detailsSite_) detailsSite_->Free();
  detailsSite_ = nullptr;
}

TkxGridTopDetailsSiteViewInfo* TkxGridViewInfo::CreateDetailsSiteViewInfo() {
  return Create<TkxGridTopDetailsSiteViewInfo>(Control());
}

void TkxGridViewInfo::Calculate() {
  DestroyViewInfos();
  CreateViewInfos();
  if (detailsSite_->Visible()) {
    const TRect client = Control()->ClientRect();
    detailsSite_->Calculate(client.Left, client.Top);
  }
}

TkxCustomGridHitTest* TkxGridViewInfo::GetHitTest(int X, int Y) {
  const TPoint p(X, Y);
  if (detailsSite_ && detailsSite_->Visible())
    if (TkxCustomGridHitTest* test = detailsSite_->GetHitTest(p)) return test;
  return TkxCustomGridHitTest::Instance<TkxGridNoneHitTest>(p);
}
