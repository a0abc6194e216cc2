/*
 * Runs the base layer of a grid control: its views, the change requests they raise, and the
 * handlers that take input, paint and compute layout for the grid. A view wraps a request in a
 * change object and passes it to Changed, which drops it, queues it on the grid or runs it at
 * once; when it runs, it calls back into the view or the grid to recalculate and invalidate. Views
 * form a tree of masters and details, and copies (clones) follow a pattern view, so size changes
 * climb to masters while refreshes go down to clones. BeginUpdate and EndUpdate must be paired,
 * because a view's bracket also holds one on its grid and one on its data controller.
 * InitializeGrid has to run before hit tests are requested, and FinalizeGrid releases the shared
 * pool and class list.
 */
#include "kxGrid.h"

#include <algorithm>

#include "ClassRegistry.h"
#include "Forms.h"
#include "kxDataController.h"
#include "kxGridDetailsSite.h"
#include "kxGridSite.h"
#include "kxGridViewGuard.h"
#include "kxStandardPainters.h"

// ---------------------------------------------------------------------------
// Process-wide objects of the unit

namespace {

// Both pointers are null outside the span between InitializeGrid and FinalizeGrid, so readers must
// be ready for null, as Pooled is.
struct TGridUnitState {
  TGridHitTests* hitTests = nullptr;
  TkxRegisteredClasses* registeredViews = nullptr;
};

// A function-local static is built at the first call, so the state is usable no matter in which
// order other units set up their globals.
TGridUnitState& UnitState() {
  static TGridUnitState state;
  return state;
}

// Frees a change in every case, also when running it raises.
struct TChangeGuard {
  TkxCustomGridChange* change;
  ~TChangeGuard() { change->Free(); }
};

// Takes ownership of AChange: the guard frees it on return or on an exception, so the caller must
// not touch it afterwards. AControl may be null; GridOf then yields null and the change has to
// work without a grid.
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

// The two objects are created before TkxGridLevel is registered; FinalizeGrid undoes the steps in
// reverse order.
void InitializeGrid() {
  InitializeGridCursors();
  UnitState().hitTests = Create<TGridHitTests>();
  UnitState().registeredViews = Create<TkxRegisteredClasses>();
  RegisterClass(&TkxGridLevel::StaticClass());
}

void FinalizeGrid() {
  UnRegisterClass(&TkxGridLevel::StaticClass());
  TGridUnitState& state = UnitState();
  // The null checks let this run when InitializeGrid stopped half way or FinalizeGrid already ran.
  if (state.registeredViews) state.registeredViews->Free();
  state.registeredViews = nullptr;
  if (state.hitTests) state.hitTests->Free();
  state.hitTests = nullptr;
  FinalizeGridCursors();
}

// ---------------------------------------------------------------------------
// Notifier

void TkxNavigatorControlNotifier::RefreshNavigators() {
  // Iterates over a copy, so a listener that adds or removes itself during the call does not
  // invalidate the loop.
  const std::vector<IListener*> listeners = listeners_;
  for (IListener* l : listeners) l->RefreshNavigatorButtons();
}

// ---------------------------------------------------------------------------
// Hit tests

TGridHitTests::~TGridHitTests() {
  for (TkxCustomGridHitTest* t : items_) t->Free();
}

// Keeps one instance per exact class and creates it at the first request. A second request for the
// same class returns the same object, so a caller must not keep a result and expect it to survive
// the next hit test of that class. The pool owns the instances; callers do not free them.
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
  // The check protects the static_cast in Get, which trusts that the class it instantiates is a
  // hit test.
  if (!AClass || !AClass->InheritsFrom(&TkxCustomGridHitTest::StaticClass()))
    throw Exception("Not a hit-test class");
  return pool->Get(AClass);
}

// ---------------------------------------------------------------------------
// View handlers, options and styles

TkxCustomGridViewInfoCacheItem* TkxCustomGridViewInfoCacheItemMeta::CreateItem(
    TkxCustomGridViewInfoCache*, int) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxCustomGridViewInfoCache::~TkxCustomGridViewInfoCache() { Clear(); }

TkxCustomGridViewInfoCacheItemClass TkxCustomGridViewInfoCache::GetItemClass() {
  return &TkxCustomGridViewInfoCacheItem::StaticClass();
}

// Items are created on first access. SetCount(5) leaves five null slots, and GetItem(3) then fills
// slot 3 alone; code that walks items_ directly must therefore skip nulls.
TkxCustomGridViewInfoCacheItem* TkxCustomGridViewInfoCache::GetItem(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("Cache index out of bounds");
  if (!items_[Index]) items_[Index] = GetItemClass()->CreateItem(this, Index);
  return items_[Index];
}

// Drops the existing items even when N equals the old count, so pointers obtained from GetItem are
// invalid after this call.
void TkxCustomGridViewInfoCache::SetCount(int N) {
  for (TkxCustomGridViewInfoCacheItem* item : items_) delete item;
  items_.assign(static_cast<size_t>(N), nullptr);
}

// Clears the cached values of this view's items and, unless AKeepMaster is set, those of the
// master records that contain this view. The flag makes a nested call on the same cache return at
// once, and it is reset on the exception path too, otherwise the cache would ignore later calls.
void TkxCustomGridViewInfoCache::UnassignValues(bool AKeepMaster) {
  if (isUnassigning_) return;
  isUnassigning_ = true;
  try {
    for (TkxCustomGridViewInfoCacheItem* item : items_)
      if (item) item->UnassignValues(AKeepMaster);
    if (!AKeepMaster) {
      // Climbs one master at a time. If this view sits in record 3 of B, and B sits in record 7 of
      // A, then item 3 of B's cache and item 7 of A's cache are cleared.
      for (TkxCustomGridView* view = GridView(); view && view->MasterGridView();
           view = view->MasterGridView()) {
        const int row = view->GetMasterRecordIndex();
        auto* masterCache =
            dynamic_cast<TkxCustomGridViewInfoCache*>(view->MasterGridView()->ViewInfoCache());
        // The row is -1 when the view is not in detail mode, and it can lie past the end while the
        // master's cache still has an older count; both cases are skipped, since GetItem would
        // raise.
        if (row != -1 && masterCache && row < masterCache->Count())
          masterCache->GetItem(row)->UnassignValues(false);
      }
    }
  } catch (...) {
    isUnassigning_ = false;
    throw;
  }
  isUnassigning_ = false;
}

TkxGridViewHandler* TkxGridViewHandlerMeta::CreateHandler(TkxCustomGridView*) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxGridViewHandler::TkxGridViewHandler(TkxCustomGridView* AGridView)
    : TkxInterfacedPersistent(AGridView), gridView_(AGridView) {}

// The accessors below ask the view on each call instead of keeping pointers, so handlers see each
// other's current state while the view creates or destroys them one by one.
TkxCustomGrid* TkxGridViewHandler::GetControl() const { return gridView_->Grid(); }
TkxCustomDataController* TkxGridViewHandler::GetDataController() const {
  return gridView_->DataController();
}
TkxGridViewHandler* TkxGridViewHandler::GetController() const { return gridView_->Controller(); }
TkxGridViewHandler* TkxGridViewHandler::GetPainter() const { return gridView_->Painter(); }
TkxGridViewHandler* TkxGridViewHandler::GetViewData() const { return gridView_->ViewData(); }
TkxGridViewHandler* TkxGridViewHandler::GetViewInfo() const { return gridView_->ViewInfo(); }
TkxCustomLookAndFeelPainterClass TkxGridViewHandler::GetLookAndFeelPainter() const {
  return gridView_->GetLookAndFeelPainter();
}
void TkxGridViewHandler::BeginUpdate() { gridView_->BeginUpdate(); }
void TkxGridViewHandler::EndUpdate() { gridView_->EndUpdate(); }

TPersistent* TkxCustomGridOptionsMeta::CreateOptions(TkxCustomGridView*) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

// Options enter the view's list on construction and leave it on destruction, which is how
// NotifyOptions reaches them. The view must outlive its options.
TkxCustomGridOptions::TkxCustomGridOptions(TkxCustomGridView* AGridView) : gridView_(AGridView) {
  gridView_->AddOptions(this);
}

TkxCustomGridOptions::~TkxCustomGridOptions() { gridView_->RemoveOptions(this); }

// A source that is also an options object is accepted silently, so derived Assign methods can copy
// their own values and then call this. Other sources go to TPersistent::Assign.
void TkxCustomGridOptions::Assign(TPersistent* Source) {
  if (!dynamic_cast<TkxCustomGridOptions*>(Source)) TPersistent::Assign(Source);
}

TPersistent* TkxCustomGridOptions::GetOwner() { return gridView_; }

void TkxCustomGridOptions::Changed() { gridView_->LayoutChanged(); }

// The value lives in the view, not here; this object is a front for it, and equal values are
// filtered in the setter to avoid a needless layout.
TScrollStyle TkxCustomGridOptionsView::ScrollBars() const { return GridView()->scrollBars_; }

void TkxCustomGridOptionsView::SetScrollBars(TScrollStyle Value) {
  if (GridView()->scrollBars_ == Value) return;
  GridView()->scrollBars_ = Value;
  Changed();
}

void TkxCustomGridOptionsView::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridOptionsView*>(Source))
    SetScrollBars(other->ScrollBars());
  TkxCustomGridOptions::Assign(Source);
}

TkxCustomGridBackgroundBitmaps::~TkxCustomGridBackgroundBitmaps() {
  for (TBitmap* b : items_)
    if (b) b->Free();
}

// A negative style index means that this bitmap has no matching style, and the result is null.
TBitmap* TkxCustomGridBackgroundBitmaps::GetDefaultBitmap(int Index) {
  const int style = GetBitmapStyleIndex(Index);
  if (style < 0 || !gridView_->Styles()) return nullptr;
  return gridView_->Styles()->GetAssignedBitmap(style);
}

// An own, non-empty bitmap wins; otherwise the style's bitmap is used. An index past the end is
// not an error here, unlike in Values, and painting code may receive null.
TBitmap* TkxCustomGridBackgroundBitmaps::GetBitmap(int Index) {
  if (Index >= 0 && Index < static_cast<int>(items_.size()) && items_[Index] &&
      !items_[Index]->Empty())
    return items_[Index];
  return GetDefaultBitmap(Index);
}

// Grows the list and creates the bitmap on demand. On an empty list Values(2) makes three slots
// and fills the last, leaving 0 and 1 null. To look without creating, use GetBitmap.
TBitmap* TkxCustomGridBackgroundBitmaps::Values(int Index) {
  if (Index < 0) throw EListError("Bitmap index out of bounds");
  if (Index >= static_cast<int>(items_.size())) items_.resize(Index + 1, nullptr);
  if (!items_[Index]) {
    items_[Index] = Create<TBitmap>();
    // Hooked so that editing the returned bitmap in place lays the view out again.
    items_[Index]->OnChange = TNotifyEvent(this, &TkxCustomGridBackgroundBitmaps::BitmapChanged);
  }
  return items_[Index];
}

void TkxCustomGridBackgroundBitmaps::BitmapChanged(TObject*) { gridView_->LayoutChanged(); }

void TkxCustomGridBackgroundBitmaps::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridBackgroundBitmaps*>(Source)) {
    // Values creates the bitmap on either side if it is missing, so there is an object to copy
    // from and to.
    Values(0)->Assign(other->Values(0));
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TkxCustomGridBackgroundBitmaps::GetOwner() { return gridView_; }

TkxCustomGridView* TkxCustomGridStyles::GetGridView() const {
  return dynamic_cast<TkxCustomGridView*>(const_cast<TkxCustomGridStyles*>(this)->GetOwner());
}

// The base fills the parameters first and the grid's font then replaces its font; without a view
// or a grid the base result stands.
void TkxCustomGridStyles::FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) {
  TkxStyles::FillDefaultParams(Index, AData, AParams);
  TkxCustomGridView* view = GetGridView();
  if (TkxCustomGrid* grid = view ? view->Grid() : nullptr) AParams.Font = grid->Font();
}

// Asks for a size change, not a mere repaint, because a style can bring another font and with it
// other record heights.
void TkxCustomGridStyles::StyleValueChanged(int Index) {
  TkxStyles::StyleValueChanged(Index);
  if (TkxCustomGridView* view = GetGridView()) view->SizeChanged();
}

// Collects the owners of the assigned styles, so that components elsewhere that this view depends
// on become known. The view's own owner is left out, and IndexOf keeps an owner shared by several
// styles from being listed twice.
void TkxCustomGridStyles::GetLinkedComponents(TList* AList) {
  TkxCustomGridView* view = GetGridView();
  TComponent* viewOwner = view ? view->Owner() : nullptr;
  for (int i = 0; i <= MaxDefaultParamsIndex(); ++i) {
    TkxCustomStyle* style = GetStyle(i);
    TComponent* owner = style ? style->Owner() : nullptr;
    if (owner && owner != viewOwner && AList->IndexOf(owner) < 0) AList->Add(owner);
  }
}

void TkxCustomGridViewStyles::FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) {
  TkxCustomGridStyles::FillDefaultParams(Index, AData, AParams);
  // Just the background takes its color from the look-and-feel painter; other indexes keep what
  // the base class filled in.
  if (Index != Background) return;
  TkxCustomGridView* view = GetGridView();
  AParams.Color = view ? view->GetLookAndFeelPainter()->ContentColor()
                       : TkxStandardLookAndFeelPainter::StaticClass().ContentColor();
}

// ---------------------------------------------------------------------------
// View base

TkxCustomGrid* TkxCustomGridView::Grid() const { return dynamic_cast<TkxCustomGrid*>(Control()); }

// Options and handlers are made here and not in the constructor, because virtual calls made from a
// constructor do not reach derived classes. Options come first, so handlers can already read them
// while they are being created.
void TkxCustomGridView::AfterConstruction() {
  TkxControlChildComponent::AfterConstruction();
  CreateOptions();
  CreateHandlers();
}

// A detail counts as being destroyed as soon as a master above it is, so it stops raising changes
// before its own turn comes.
bool TkxCustomGridView::IsDestroying() const {
  if (destroying_ || TkxControlChildComponent::IsDestroying()) return true;
  TkxCustomGridView* master = MasterGridView();
  return master && master->IsDestroying();
}

// Takes the view out of everything that refers to it before its parts are freed. The order
// matters: focus is given up while the view still works normally, links to pattern, master record,
// level and clones are cut next, and handlers go before options because they may still read them.
void TkxCustomGridView::BeforeDestruction() {
  SetFocused(false);
  destroying_ = true;
  // A detail copy freed of itself (by a handler, or with its pattern): the
  // master record holding it lets it go.
  if (pattern_) pattern_->RemoveClone(this);
  if (dataController_) dataController_->DetailLinkObjectGone(this);
  // A pattern leaves its level first, so that no master makes a new copy of
  // it; then its copies go with it.
  if (level_ && level_->GridView() == this) level_->SetGridView(nullptr);
  // The clone is popped and its pattern_ cleared before Free. Otherwise its own BeforeDestruction
  // would call RemoveClone on this view and change the list during the loop.
  while (!clones_.empty()) {
    TkxCustomGridView* clone = clones_.back();
    clones_.pop_back();
    clone->pattern_ = nullptr;
    clone->Free();
  }
  if (repository_) repository_->RemoveView(this);
  // Checked again because the steps above can run other code that brings the focus back to this
  // view.
  if (TkxCustomGrid* grid = Grid(); grid && grid->FocusedView() == this)
    grid->SetFocusedView(nullptr);
  DestroyHandlers();
  DestroyOptions();
  ClearListeners();
  // A handler that frees the view inside one of its update brackets leaves
  // the bracket open: the grid's part of it closes with the view, or the
  // grid would hold back its changes for good.
  if (TkxCustomGrid* grid = Grid())
    for (; lockCount_ > 0; --lockCount_) grid->EndUpdate();
  TkxControlChildComponent::BeforeDestruction();
}

// A null class means that the view has no handler of that kind, and the field stays null; the rest
// of the view tests for this. The data controller is connected right after creation, before the
// painter and view data exist, so notifications can arrive while those are still null.
void TkxCustomGridView::CreateHandlers() {
  if (TkxGridViewHandlerClass c = GetControllerClass()) controller_ = c->CreateHandler(this);
  if (TkxGridViewDataControllerClass c = GetDataControllerClass()) {
    dataController_ = c->Create(this);
    ConnectDataController();
  }
  if (TkxGridViewHandlerClass c = GetPainterClass()) painter_ = c->CreateHandler(this);
  if (TkxGridViewHandlerClass c = GetViewDataClass()) viewData_ = c->CreateHandler(this);
  if (TkxGridViewHandlerClass c = GetViewInfoClass()) viewInfo_ = c->CreateHandler(this);
  if (TkxGridViewHandlerClass c = GetViewInfoCacheClass()) viewInfoCache_ = c->CreateHandler(this);
}

// The data controller goes first, so it cannot report to handlers that are already gone; the
// controller, created first, goes last.
void TkxCustomGridView::DestroyHandlers() {
  FreeAndNil(dataController_);
  FreeAndNil(viewInfoCache_);
  // The site belongs to viewInfo_ and is found through it, so it has to leave its owner's
  // component list before viewInfo_ is freed.
  if (TWinControl* site = GetSite(); site && site->Owner()) site->Owner()->RemoveComponent(site);
  FreeAndNil(viewInfo_);
  FreeAndNil(viewData_);
  FreeAndNil(painter_);
  FreeAndNil(controller_);
}

void TkxCustomGridView::ConnectDataController() {
  dataController_->OnUpdateControl =
      TkxUpdateControlEvent(this, &TkxCustomGridView::DataControllerNotify);
}

void TkxCustomGridView::CreateOptions() {
  // The list must exist before the first options object is made: their constructors call
  // AddOptions, which ignores them when there is no list.
  optionsList_ = new std::vector<TkxCustomGridOptions*>;
  backgroundBitmaps_ = static_cast<TkxCustomGridBackgroundBitmaps*>(
      GetBackgroundBitmapsClass()->CreateOptions(this));
  optionsSelection_ =
      static_cast<TkxCustomGridOptionsSelection*>(GetOptionsSelectionClass()->CreateOptions(this));
  optionsView_ = static_cast<TkxCustomGridOptionsView*>(GetOptionsViewClass()->CreateOptions(this));
  styles_ = static_cast<TkxCustomGridViewStyles*>(GetStylesClass()->Create(this));
}

void TkxCustomGridView::DestroyOptions() {
  // The styles are registered with the grid as a font listener and must be taken off before they
  // are freed, or the grid would keep a dangling pointer.
  if (TkxCustomGrid* grid = Grid(); grid && styles_) grid->RemoveFontListener(styles_);
  FreeAndNil(styles_);
  FreeAndNil(optionsView_);
  FreeAndNil(optionsSelection_);
  FreeAndNil(backgroundBitmaps_);
  // Deleted after the options, whose destructors still call RemoveOptions on it.
  delete optionsList_;
  optionsList_ = nullptr;
}

TkxGridViewHandlerClass TkxCustomGridView::GetViewInfoCacheClass() {
  return &TkxCustomGridViewInfoCache::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridView::GetBackgroundBitmapsClass() {
  return &TkxCustomGridBackgroundBitmaps::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridView::GetOptionsSelectionClass() {
  return &TkxCustomGridOptionsSelection::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridView::GetOptionsViewClass() {
  return &TkxCustomGridOptionsView::StaticClass();
}
TkxCustomStylesClass TkxCustomGridView::GetStylesClass() {
  return &TkxCustomGridViewStyles::StaticClass();
}

void TkxCustomGridView::AddOptions(TkxCustomGridOptions* AOptions) {
  if (optionsList_) optionsList_->push_back(AOptions);
}

void TkxCustomGridView::RemoveOptions(TkxCustomGridOptions* AOptions) {
  if (!optionsList_) return;
  auto it = std::find(optionsList_->begin(), optionsList_->end(), AOptions);
  if (it != optionsList_->end()) optionsList_->erase(it);
}

void TkxCustomGridView::NotifyOptions(TComponent* AComponent, TOperation AOperation) {
  if (!optionsList_) return;
  // Works on a copy so that options which add or remove entries during the notification do not
  // disturb the loop.
  const std::vector<TkxCustomGridOptions*> list = *optionsList_;
  for (TkxCustomGridOptions* o : list) o->Notification(AComponent, AOperation);
}

// Stores the address of a view pointer held elsewhere. ClearListeners sets that pointer to null
// when the view goes, so the holder must call RemoveListener before its variable disappears.
void TkxCustomGridView::AddListener(TkxCustomGridView** AReference) {
  listeners_.push_back(AReference);
}

void TkxCustomGridView::RemoveListener(TkxCustomGridView** AReference) {
  auto it = std::find(listeners_.begin(), listeners_.end(), AReference);
  if (it != listeners_.end()) listeners_.erase(it);
}

void TkxCustomGridView::ClearListeners() {
  while (!listeners_.empty()) {
    *listeners_.back() = nullptr;
    listeners_.pop_back();
  }
}

// Null when the view has no view info, or one not derived from TkxCustomGridViewInfo; callers test
// the result.
TWinControl* TkxCustomGridView::GetSite() {
  auto* viewInfo = dynamic_cast<TkxCustomGridViewInfo*>(viewInfo_);
  return viewInfo ? viewInfo->Site() : nullptr;
}

bool TkxCustomGridView::IsCalculating() {
  auto* viewInfo = dynamic_cast<TkxCustomGridViewInfo*>(viewInfo_);
  return viewInfo && viewInfo->IsCalculating();
}

void TkxCustomGridView::CalculateLayout() {
  auto* viewInfo = dynamic_cast<TkxCustomGridViewInfo*>(viewInfo_);
  // A site without an area has nothing to lay out, so the calculation is skipped.
  if (!viewInfo || viewInfo->Site()->BoundsRect().IsEmpty()) return;
  viewInfo->MainCalculate(viewInfo->Site()->BoundsRect());
  if (auto* painter = dynamic_cast<TkxCustomGridPainter*>(painter_)) painter->Invalidate();
}

void TkxCustomGridView::ControlFocusChanged() {
  if (auto* controller = dynamic_cast<TkxCustomGridController*>(controller_))
    controller->ControlFocusChanged();
}

void TkxCustomGridView::InvalidateView(const TRect& R) {
  auto* painter = dynamic_cast<TkxCustomGridPainter*>(painter_);
  if (!painter) return;
  // An empty rectangle stands for the whole view. TkxGridViewChange relies on this when it carries
  // an empty TRect.
  if (R.IsEmpty())
    painter->Invalidate();
  else
    painter->InvalidateRect(R);
}

TkxCustomLookAndFeelPainterClass TkxCustomGridView::GetLookAndFeelPainter() const {
  if (TkxCustomGrid* grid = Grid()) return grid->GetPainterClass();
  return &TkxStandardLookAndFeelPainter::StaticClass();
}

// Records the level and refreshes the tab stop, nothing more; the level's own reference to this
// view is not changed here.
void TkxCustomGridView::SetLevel(TkxGridLevel* Value) {
  if (level_ == Value) return;
  level_ = Value;
  UpdateTabStop(true);
}

void TkxCustomGridView::UpdateTabStop(bool Value) {
  if (TWinControl* site = GetSite()) site->SetTabStop(Value && GetTabStop());
}

bool TkxCustomGridView::GetTabStop() {
  TkxCustomGrid* grid = Grid();
  return grid && grid->TabStop();
}

// Moves the view between grids. Grid() is derived from Control(), so the old grid is left before
// the base call and the new one is joined after it. Either may be null, which is how a view is
// attached for the first time or detached.
void TkxCustomGridView::SetControl(TkxControl* AControl) {
  TkxCustomGrid* old = Grid();
  if (old == AControl) return;
  TWinControl* site = GetSite();
  if (old) {
    if (styles_) old->RemoveFontListener(styles_);
    if (site && site->Owner() == old) old->RemoveComponent(site);
    old->RemoveView(this);
  }
  TkxControlChildComponent::SetControl(AControl);
  if (TkxCustomGrid* grid = Grid()) {
    // The grid becomes the parent component only if no parent was set and the view does not live
    // in a repository, whose role as parent must not be taken over.
    if (!parentComponent_ && !repository_) parentComponent_ = grid;
    // A site that already has an owner stays with it.
    if (site && !site->Owner()) grid->InsertComponent(site);
    grid->AddView(this);
    if (styles_) grid->RegisterListener(styles_);
  }
}

// An explicit parent wins over the repository; the result is null when there is neither.
TComponent* TkxCustomGridView::GetParentComponent() const {
  if (parentComponent_) return parentComponent_;
  return repository_;
}

void TkxCustomGridView::SetParentComponent(TComponent* Value) {
  if (auto* repository = dynamic_cast<TkxGridViewRepository*>(Value))
    repository->AddView(this);
  else
    TkxControlChildComponent::SetParentComponent(Value);
}

void TkxCustomGridView::Notification(TComponent* AComponent, TOperation Operation) {
  TkxControlChildComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    // These pointers are not owned. Clearing them on removal keeps MasterGridView and
    // GetParentComponent from returning a freed object.
    if (AComponent == masterGridView_) masterGridView_ = nullptr;
    if (AComponent == parentComponent_) parentComponent_ = nullptr;
  }
  NotifyOptions(AComponent, Operation);
}

// The data controller finishes loading after the view has refreshed itself; AfterLoadOrAssign
// comes last and is shared with DoAssign, so both ways of filling a view end in the same step.
void TkxCustomGridView::Loaded() {
  TkxControlChildComponent::Loaded();
  RefreshOnLoaded();
  if (dataController_) dataController_->Loaded();
  AfterLoadOrAssign();
}

void TkxCustomGridView::CollectLinkedComponents(TList* AList) {
  TkxControlChildComponent::CollectLinkedComponents(AList);
  if (styles_) styles_->GetLinkedComponents(AList);
}

// Opens a bracket that Updated closes. The base calls are nested inside it, so changes they cause
// are held until the end.
void TkxCustomGridView::Updating() {
  BeginUpdate();
  TkxControlChildComponent::Updating();
}

void TkxCustomGridView::Updated() {
  TkxControlChildComponent::Updated();
  EndUpdate();
}

// Copies another view inside one update bracket, so the many setters lead to one round of changes.
// EndUpdate is called on both paths, because a missed call would leave the grid locked. A source
// that is not a view goes to the base class.
void TkxCustomGridView::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TkxCustomGridView*>(Source);
  if (!source) {
    TkxControlChildComponent::Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    BeforeAssign(source);
    DoAssign(source);
    AfterAssign(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TkxCustomGridView::BeforeAssign(TkxCustomGridView* ASource) {
  if (dataController_ && ASource->DataController())
    dataController_->Assign(ASource->DataController());
}

void TkxCustomGridView::DoAssign(TkxCustomGridView* ASource) {
  backgroundBitmaps_->Assign(ASource->BackgroundBitmaps());
  SetDragMode(ASource->DragMode());
  optionsSelection_->Assign(ASource->OptionsSelection());
  optionsView_->Assign(ASource->OptionsView());
  styles_->Assign(ASource->Styles());
  OnDblClick = ASource->OnDblClick;
  OnDragDrop = ASource->OnDragDrop;
  OnDragOver = ASource->OnDragOver;
  OnEndDrag = ASource->OnEndDrag;
  OnKeyDown = ASource->OnKeyDown;
  OnKeyPress = ASource->OnKeyPress;
  OnKeyUp = ASource->OnKeyUp;
  OnMouseDown = ASource->OnMouseDown;
  OnMouseMove = ASource->OnMouseMove;
  OnMouseUp = ASource->OnMouseUp;
  OnMouseWheel = ASource->OnMouseWheel;
  OnMouseWheelDown = ASource->OnMouseWheelDown;
  OnMouseWheelUp = ASource->OnMouseWheelUp;
  OnStartDrag = ASource->OnStartDrag;
  AfterLoadOrAssign();
}

// Assigns the data controller a second time, after the properties, so that the source's state is
// what was written last even if a setter in DoAssign disturbed it.
void TkxCustomGridView::AfterAssign(TkxCustomGridView* ASource) { BeforeAssign(ASource); }

// The flag marks an Assign that comes from the pattern and is reset on both paths, so a failed
// copy does not leave the view in this mode.
void TkxCustomGridView::AssignPattern(TkxCustomGridView* APattern) {
  isAssigningPattern_ = true;
  try {
    Assign(APattern);
  } catch (...) {
    isAssigningPattern_ = false;
    throw;
  }
  isAssigningPattern_ = false;
}

// An explicitly set master wins; otherwise the level tree decides. With root > L1 (view A) > L2
// (view B), B gets A, while A gets null because its parent level is the root.
TkxCustomGridView* TkxCustomGridView::MasterGridView() const {
  if (masterGridView_) return masterGridView_;
  if (!level_ || !level_->Parent() || level_->Parent()->IsRoot()) return nullptr;
  return level_->Parent()->GridView();
}

// Starts at AView's master, so a view is not its own master; a null AView gives false.
bool TkxCustomGridView::IsMasterOf(TkxCustomGridView* AView) const {
  for (TkxCustomGridView* v = AView ? AView->MasterGridView() : nullptr; v; v = v->MasterGridView())
    if (v == this) return true;
  return false;
}

bool TkxCustomGridView::IsMaster() const { return level_ && level_->IsMaster(); }

bool TkxCustomGridView::IsDetail() {
  TkxCustomDataController* data = DataController();
  return data && data->IsDetailMode();
}

bool TkxCustomGridView::IsPattern() {
  TkxCustomDataController* data = DataController();
  return data && data->IsPattern();
}

// Gives -1 outside detail mode; callers must test for it before using the result as an index.
int TkxCustomGridView::GetMasterRecordIndex() {
  TkxCustomDataController* data = DataController();
  return data && data->IsDetailMode() ? data->GetMasterRecordIndex() : -1;
}

bool TkxCustomGridView::IsFocusedView() const {
  TkxCustomGrid* grid = Grid();
  return grid && grid->FocusedView() == this;
}

// The comparison at the top keeps an unfocused view from clearing a focus that belongs to another
// view.
void TkxCustomGridView::SetFocused(bool Value) {
  if (Value == IsFocusedView()) return;
  TkxCustomGrid* grid = Grid();
  if (!grid) return;
  grid->SetFocusedView(Value ? this : nullptr);
}

bool TkxCustomGridView::CanFocusView() {
  return !IsDestroying() && Grid() && level_ && level_->IsVisibleChain();
}

bool TkxCustomGridView::CanCalculate() {
  return !IsDestroying() && !IsLoading() && Grid() && !Grid()->IsDestroying();
}

// A pattern is a template and is not shown itself. A detail is visible only while its master shows
// it, in addition to its level being visible.
bool TkxCustomGridView::CalculateVisible(bool ALevelVisible) {
  if (!ALevelVisible || IsPattern()) return false;
  TkxCustomGridView* master = IsDetail() ? MasterGridView() : nullptr;
  return !master || master->IsDetailVisible(this);
}

bool TkxCustomGridView::GetVisible() {
  return !IsDestroying() && CalculateVisible(level_ && level_->IsVisibleChain());
}

bool TkxCustomGridView::IsControlFocused() {
  TkxCustomGrid* grid = Grid();
  return grid && grid->IsFocusedControl();
}

// The master's position is brought in line before the controller is told, so activation code sees
// the matching master record.
void TkxCustomGridView::FocusedStateChanged(bool AFocused) {
  auto* controller = dynamic_cast<TkxCustomGridController*>(controller_);
  if (AFocused) {
    if (dataController_) dataController_->SyncMasterPos();
    if (controller) controller->ViewActivated();
  } else if (controller) {
    controller->ViewDeactivated();
  }
}

void TkxCustomGridView::LookAndFeelChanged() {
  for (TkxCustomGridView* clone : clones_) clone->LookAndFeelChanged();
}

void TkxCustomGridView::RefreshOrInvalidate(bool ARecalculate) {
  if (!IsPattern()) {
    if (ARecalculate)
      LayoutChanged();
    else
      ViewChanged();
    return;
  }
  // A pattern has no display of its own, so the request goes to its clones. The list is copied
  // because a refresh may add or free clones.
  const std::vector<TkxCustomGridView*> clones = clones_;
  for (TkxCustomGridView* clone : clones) clone->RefreshOrInvalidate(ARecalculate);
}

// When nothing in the view depends on its size, measured heights stay valid and the cheaper layout
// change is enough.
void TkxCustomGridView::BoundsChanged(bool AUpdateGridViewOnly, bool AKeepMaster) {
  if (DependsOnSize())
    SizeChanged(AUpdateGridViewOnly, AKeepMaster);
  else
    LayoutChanged(AUpdateGridViewOnly);
}

// Takes ownership of AChange in every case. While the view is loading, being destroyed or
// calculating, the change is freed and false is returned, so callers can choose a fallback, as
// TkxGridSizeChange does with its master. Otherwise the grid queues it, or it runs at once when
// there is no grid. Do not use AChange after the call.
bool TkxCustomGridView::Changed(TkxCustomGridChange* AChange) {
  if (IsLoading() || IsDestroying() || IsCalculating()) {
    // A data change lost during a calculation is remembered, since the layout being computed may
    // not include it.
    if (IsCalculating() && dynamic_cast<TkxGridDataChange*>(AChange)) dataChangeDropped_ = true;
    AChange->Free();
    return false;
  }
  if (TkxCustomGrid* grid = Grid())
    grid->AddChange(AChange);
  else
    RunChange(AChange, nullptr);
  return true;
}

bool TkxCustomGridView::LayoutChanged(bool AGridViewOnly) {
  // A null view makes the change cover the whole grid.
  return Changed(Create<TkxGridLayoutChange>(AGridViewOnly ? this : nullptr));
}

bool TkxCustomGridView::SizeChanged(bool AUpdateGridViewOnly, bool AKeepMaster) {
  // Without a grid there is nothing beyond the view to update, so the request is limited to it.
  return Changed(Create<TkxGridSizeChange>(this, AUpdateGridViewOnly || !Grid(), AKeepMaster));
}

bool TkxCustomGridView::ViewChanged() { return Changed(Create<TkxGridViewChange>(this, TRect())); }

bool TkxCustomGridView::ViewChangedRect(const TRect& R) {
  // Rejected because an empty rectangle inside the change would mean the whole view, not nothing.
  if (R.IsEmpty()) return false;
  return Changed(Create<TkxGridViewChange>(this, R));
}

// lockCount_ records how many grid brackets this view holds; BeforeDestruction uses it to close
// the ones left open.
void TkxCustomGridView::BeginUpdate() {
  ++lockCount_;
  if (TkxCustomGrid* grid = Grid()) grid->BeginUpdate();
  if (dataController_) dataController_->BeginUpdate();
}

void TkxCustomGridView::EndUpdate() {
  // An unmatched call is ignored, which keeps the view from closing a bracket that someone else
  // opened on the grid.
  if (lockCount_ == 0) return;
  --lockCount_;
  // The changes told at the end run handlers that may free this view: the
  // grid's bracket is closed all the same, on the grid taken before.
  TkxCustomGrid* grid = Grid();
  TLiveToken gridAlive(grid);
  auto closeGrid = [grid, &gridAlive] {
    if (grid && gridAlive) grid->EndUpdate();
  };
  try {
    // The data controller ends first, while the grid's bracket is still open, so the changes it
    // reports are gathered instead of being run one by one.
    if (dataController_) dataController_->EndUpdate();
  } catch (...) {
    closeGrid();
    throw;
  }
  closeGrid();
}

// Like EndUpdate, except that the grid's bracket is cancelled instead of ended. The data
// controller's bracket is ended normally, so its count stays balanced.
void TkxCustomGridView::CancelUpdate() {
  if (lockCount_ == 0) return;
  --lockCount_;
  if (dataController_) dataController_->EndUpdate();
  if (TkxCustomGrid* grid = Grid()) grid->CancelUpdate();
}

// Null, the view itself and repeated additions are harmless: a clone is listed once, and pattern_
// is set together with the entry so the two directions agree.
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

// An explicit name from the last store or restore takes precedence over the component name.
void TkxCustomGridView::GetStoredObjectName(AnsiString& AName) {
  AName = storageName_.empty() ? Name() : storageName_;
}

namespace {

// The storage object of one store or restore, freed on every path.
struct TStorageGuard {
  TkxStorage* storage;
  ~TStorageGuard() { storage->Free(); }
};

TkxStorage* CreateViewStorage(TkxCustomGridView* AView, const AnsiString& AKey,
                              const AnsiString& AViewName) {
  TkxStorage* storage = Create<TkxStorage>(AKey);
  // The owner's name is used as a prefix only if the caller gave no name; an explicit name is
  // taken as it is.
  if (AViewName.empty() && AView->Owner()) storage->SetOwnerPrefix(AView->Owner()->Name());
  return storage;
}

}  // namespace

// Shared part of storing to the registry and to a stream; AStore performs the actual write. The
// name and options are put in the view first because the storage asks the view, not its caller,
// for them.
void TkxCustomGridView::StoreLayout(const AnsiString& AStorageKey, bool AReCreate,
                                    TkxGridViewStorageOptions AOptions, const AnsiString& AViewName,
                                    const std::function<void(TkxStorage*)>& AStore) {
  storageName_ = AViewName;
  TStorageGuard guard{CreateViewStorage(this, AStorageKey, AViewName)};
  storageOptions_ = AOptions;
  guard.storage->SetClearBeforeStore(AReCreate);
  AStore(guard.storage);
}

void TkxCustomGridView::RestoreLayout(const AnsiString& AStorageKey, bool ACreateChildren,
                                      bool ADeleteChildren, TkxGridViewStorageOptions AOptions,
                                      const AnsiString& AViewName,
                                      const std::function<void(TkxStorage*)>& ARestore) {
  storageName_ = AViewName;
  TStorageGuard guard{CreateViewStorage(this, AStorageKey, AViewName)};
  storageOptions_ = AOptions;
  TkxStorageOptions modes;
  if (ACreateChildren) modes.Include(soCreateChildren);
  if (ADeleteChildren) modes.Include(soDeleteChildren);
  guard.storage->SetOptions(modes);
  // Holds the changes until the layout is complete, so half-restored settings are not laid out.
  // AfterRestoreLayout still runs inside the bracket.
  BeginUpdate();
  try {
    ARestore(guard.storage);
    AfterRestoreLayout();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TkxCustomGridView::StoreToRegistry(const AnsiString& AStorageKey, bool AReCreate,
                                        TkxGridViewStorageOptions AOptions,
                                        const AnsiString& AViewName) {
  StoreLayout(AStorageKey, AReCreate, AOptions, AViewName,
              [this](TkxStorage* AStorage) { AStorage->StoreToRegistry(this); });
}

void TkxCustomGridView::RestoreFromRegistry(const AnsiString& AStorageKey, bool ACreateChildren,
                                            bool ADeleteChildren,
                                            TkxGridViewStorageOptions AOptions,
                                            const AnsiString& AViewName) {
  RestoreLayout(AStorageKey, ACreateChildren, ADeleteChildren, AOptions, AViewName,
                [this](TkxStorage* AStorage) { AStorage->RestoreFromRegistry(this); });
}

void TkxCustomGridView::StoreToStream(TStream* AStream, TkxGridViewStorageOptions AOptions,
                                      const AnsiString& AViewName) {
  // The key is empty because the stream takes the place of a storage location. The two owned
  // objects are destroyed in reverse order: the wrapper first, then the TWriter it uses, which
  // flushes its buffer to the stream on destruction.
  StoreLayout(AnsiString(), true, AOptions, AViewName, [this, AStream](TkxStorage* AStorage) {
    TOwnedPtr<TWriter> filer = MakeOwned<TWriter>(AStream);
    TOwnedPtr<TkxStreamWriter> writer = MakeOwned<TkxStreamWriter>(filer.get());
    AStorage->StoreToStream(this, writer.get());
  });
}

void TkxCustomGridView::RestoreFromStream(TStream* AStream, bool ACreateChildren,
                                          bool ADeleteChildren, TkxGridViewStorageOptions AOptions,
                                          const AnsiString& AViewName) {
  RestoreLayout(AnsiString(), ACreateChildren, ADeleteChildren, AOptions, AViewName,
                [this, AStream](TkxStorage* AStorage) {
                  TOwnedPtr<TReader> filer = MakeOwned<TReader>(AStream);
                  TOwnedPtr<TkxStreamReader> reader = MakeOwned<TkxStreamReader>(filer.get());
                  AStorage->RestoreFromStream(this, reader.get());
                });
}

// ---------------------------------------------------------------------------
// Changes

TkxCustomGridViewChange::TkxCustomGridViewChange(TkxCustomGridView* AGridView)
    : gridView_(AGridView),
      viewGuard_(AGridView ? std::make_unique<TkxGridViewGuard>(AGridView) : nullptr) {}

// Defined here because unique_ptr needs the complete type of TkxGridViewGuard to delete it.
TkxCustomGridViewChange::~TkxCustomGridViewChange() = default;

// A change made without a view has no guard and is never reported as gone. For the others the
// guard tells whether the view still lives, which has to be known before GridView() is used.
bool TkxCustomGridViewChange::ViewGone() const { return viewGuard_ && !viewGuard_->ViewAlive(); }

bool TkxCustomGridViewChange::IsSameChange(TkxCustomGridChange* Other) {
  // The base comparison runs first and must settle that the types match, because the cast after it
  // is unchecked.
  return TkxCustomGridChange::IsSameChange(Other) &&
         static_cast<TkxCustomGridViewChange*>(Other)->GridView() == GridView();
}

namespace {

// The later change's view is the whole grid or a master of AView at any depth.
bool CoversView(TkxCustomGridView* ALater, TkxCustomGridView* AView) {
  return !ALater || ALater->IsMasterOf(AView);
}

}  // namespace

// With a view, only that view is laid out again, provided it can be calculated; without one, the
// grid's view info is rebuilt and the details are repainted too. The grid is told in both cases.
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
  // A layout of a master makes this one redundant, and so does one for the whole grid. One for the
  // same view is not covered here, since IsMasterOf starts above the view.
  if (auto* layout = dynamic_cast<TkxGridLayoutChange*>(Other))
    return CoversView(layout->GridView(), GridView());
  if (auto* size = dynamic_cast<TkxGridSizeChange*>(Other))
    return GridView() && CoversView(size->GridView(), GridView());
  return false;
}

// Turns a size change into layouts by climbing the tree. For a detail C in a master B in a top
// view A, C clears its cache and asks B for a size change, B does the same with A, and A, having
// no master, asks the grid for a full layout. With both flags set the climb stops at the view
// itself.
void TkxGridSizeChange::ExecuteChange() {
  TkxCustomGrid* grid = GridOf(this);
  TkxCustomGridView* view = GridView();
  // A change without a view is redirected to the active view; if there is none, the whole grid is
  // laid out.
  if (!view) {
    if (!grid) return;
    if (TkxCustomGridView* active = grid->GetActiveView())
      active->SizeChanged(false, keepMaster_);
    else
      grid->LayoutChanged();
    return;
  }
  if (!view->CanCalculate()) return;
  // Heights kept per record were measured at the old sizes.
  if (auto* cache = dynamic_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache()))
    cache->UnassignValues(keepMaster_);
  if (updateGridViewOnly_ && keepMaster_) {
    view->LayoutChanged();
  } else if (TkxCustomGridView* master = view->MasterGridView()) {
    // The master refuses while it is loading, being destroyed or calculating. This view then lays
    // itself out, so the change is not lost.
    if (!master->SizeChanged(false, keepMaster_)) view->LayoutChanged();
  } else if (!view->Grid()) {
    view->LayoutChanged();
  } else {
    view->Grid()->LayoutChanged();
  }
}

// A data change for the same view makes this one unnecessary; data changes for other views,
// masters included, do not.
bool TkxGridSizeChange::IsSupersededBy(TkxCustomGridChange* Other) {
  auto* data = dynamic_cast<TkxGridDataChange*>(Other);
  return data && data->GridView() == GridView();
}

// Requests for one view that differ in updateGridViewOnly_ lay out different amounts, so they are
// not treated as duplicates.
bool TkxGridSizeChange::IsSameChange(TkxCustomGridChange* Other) {
  return TkxCustomGridViewChange::IsSameChange(Other) &&
         static_cast<TkxGridSizeChange*>(Other)->updateGridViewOnly_ == updateGridViewOnly_;
}

void TkxGridViewChange::ExecuteChange() {
  if (GridView()) GridView()->InvalidateView(updateBounds_);
}

void TkxGridControlFocusChange::ExecuteChange() {
  // The change may run after the view has begun to go away, so its state is tested now and not
  // when the change was queued.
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

// Frees the timer, which would otherwise fire into a destroyed controller.
TkxGridController::~TkxGridController() { StopDragOpen(); }

void TkxGridController::DoCancelMode() {}

// Queued instead of called directly, so it respects the grid's update brackets. Without a focused
// view there is nobody to tell.
void TkxGridController::FocusChanged() {
  TkxCustomGridView* view = Control()->FocusedView();
  if (view) Control()->AddChange(Create<TkxGridControlFocusChange>(view));
}

TCursor TkxGridController::GetCursor(int, int) { return crDefault; }

// Leaving the grid or hovering over anything but a tab yields no info and cancels the pending
// opening. A created info is handed to StartDragOpen, which owns it from then on.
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

// Creates a new object at each call and passes ownership to the caller; null means nothing under
// the point can be opened.
TkxCustomGridDragOpenInfo* TkxGridController::GetDragOpenInfo(TkxCustomGridHitTest* AHitTest) {
  auto* tab = dynamic_cast<TkxGridDetailsSiteTabHitTest*>(AHitTest);
  if (tab && tab->Level) return Create<TkxGridDragOpenInfoTab>(tab->Level);
  return nullptr;
}

void TkxGridController::KeyDown(WORD& Key, TShiftState) {
  // The data argument distinguishes the sources: 1 for the keyboard here, null for the right
  // button in MouseUp. It is a marker and must not be dereferenced.
  if (Key == VK_APPS) Control()->SendNotifications(gnkContextPopup, reinterpret_cast<void*>(1));
}

void TkxGridController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The cell under the point takes the press once the views lay out cells.
  TkxCustomGridHitTest* test = Control()->ViewInfo()->GetHitTest(X, Y);
  // The tabs of the grid's own site are no cells: the site's tab takes it.
  auto* tabTest = dynamic_cast<TkxGridDetailsSiteTabHitTest*>(test);
  TkxGridTopDetailsSiteViewInfo* site = Control()->ViewInfo()->DetailsSiteViewInfo();
  if (!tabTest || Button != mbLeft || !site || !site->TabsViewInfo()) return;
  TkxCustomGridDetailsSiteTabsViewInfo* tabs = site->TabsViewInfo();
  for (int i = 0; i < tabs->Count(); ++i)
    if (tabs->Items(i)->Level() == tabTest->Level) {
      tabs->Items(i)->MouseDown(Button, Shift);
      // Leaves at once, because a layout set off by the press would rebuild the site view info and
      // free the tabs being looped over.
      return;
    }
}

void TkxGridController::MouseUp(TMouseButton Button, TShiftState, int, int) {
  if (Button == mbRight) Control()->SendNotifications(gnkContextPopup, nullptr);
}

// Takes ownership of AInfo. DragOver calls this for each mouse move, so an unchanged target must
// not restart the wait: the new info is freed and the running timer kept. With a wait of 1000,
// moving from tab A to tab B after 900 starts a full 1000 for B.
void TkxGridController::StartDragOpen(TkxCustomGridDragOpenInfo* AInfo) {
  if (dragOpenInfo_ && dragOpenInfo_->IsSameTarget(AInfo)) {
    AInfo->Free();
    return;
  }
  if (dragOpenInfo_) dragOpenInfo_->Free();
  dragOpenInfo_ = AInfo;
  if (dragOpenTimer_) {
    // Switching the timer off and on restarts its interval from zero.
    dragOpenTimer_->SetEnabled(false);
    dragOpenTimer_->SetEnabled(true);
  } else {
    dragOpenTimer_ = Create<TTimer>(nullptr);
    // A zero interval would stop the timer: no wait opens at the next tick.
    dragOpenTimer_->SetInterval(std::max(Control()->DragOpeningWaitTime(), 1));
    dragOpenTimer_->OnTimer = TNotifyEvent(this, &TkxGridController::DragOpenTimerHandler);
  }
}

// Can be called at any time, also with nothing pending. Each field is cleared before its object is
// freed, so a call that comes back in during Free finds nothing left to release.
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
  // The info runs once. Opening runs the grid's tab handler, which may free
  // the grid and this controller with it: the timer and the info are taken
  // off first, and nothing of the controller is touched afterwards.
  TkxCustomGridDragOpenInfo* info = dragOpenInfo_;
  dragOpenInfo_ = nullptr;
  StopDragOpen();
  if (!info) return;
  // Owns the info from the stack, so it is freed also when RunDragOpen raises, without needing the
  // controller.
  struct TFree {
    TkxCustomGridDragOpenInfo* info;
    ~TFree() { info->Free(); }
  } free{info};
  info->RunDragOpen();
}

void TkxGridPainter::DrawBackground() {
  TkxCanvas* canvas = Control()->KxCanvas();
  if (!canvas) return;
  canvas->Brush()->SetColor(Control()->Color());
  canvas->FillRect(Control()->ClientRect());
}

// The views are invalidated in any case; the flag adds the site controls that sit directly on the
// grid.
void TkxGridPainter::Invalidate(bool AInvalidateDetails) {
  Control()->InvalidateViews(false);
  if (!AInvalidateDetails) return;
  for (int i = 0; i < Control()->ControlCount(); ++i)
    if (auto* site = dynamic_cast<TkxGridSite*>(Control()->Controls(i))) site->Invalidate();
}

void TkxGridPainter::InvalidateRect(const TRect& R) {
  // Without a window handle there is nothing to repaint. The qualified name selects the TkxControl
  // version of the method instead of one declared in the grid.
  if (Control()->HandleAllocated()) Control()->TkxControl::InvalidateRect(R, false);
}

void TkxGridPainter::Paint() {
  TkxGridTopDetailsSiteViewInfo* site = Control()->ViewInfo()->DetailsSiteViewInfo();
  if (site && site->Visible()) site->Paint(Control()->KxCanvas());
  DrawBackground();
}

TkxGridViewInfo::TkxGridViewInfo(TkxCustomGrid* AControl) : TkxCustomGridHandler(AControl) {}

// The creation is postponed to this point so that an overridden CreateDetailsSiteViewInfo is
// reached, which a call from the constructor would miss.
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

// Builds the site view info anew instead of updating it, so pointers to it or to its tabs must not
// be kept across a layout. A hidden site is created but gets no positions.
void TkxGridViewInfo::Calculate() {
  DestroyViewInfos();
  CreateViewInfos();
  if (detailsSite_->Visible()) {
    const TRect client = Control()->ClientRect();
    detailsSite_->Calculate(client.Left, client.Top);
  }
}

// Does not return null: a point outside the visible site gives the pooled TkxGridNoneHitTest, so
// callers can test the type without a null check.
TkxCustomGridHitTest* TkxGridViewInfo::GetHitTest(int X, int Y) {
  const TPoint p(X, Y);
  if (detailsSite_ && detailsSite_->Visible())
    if (TkxCustomGridHitTest* test = detailsSite_->GetHitTest(p)) return test;
  return TkxCustomGridHitTest::Instance<TkxGridNoneHitTest>(p);
}

KL_CLASS_IMPL(TkxCustomGridNotification)
KL_CLASS_IMPL(TkxNavigatorControlNotifier)
KL_CLASS_IMPL(TkxGridViewHandler)
KL_CLASS_IMPL(TkxCustomGridViewData)
KL_CLASS_IMPL(TkxCustomGridViewInfoCacheItem)
KL_CLASS_IMPL(TkxCustomGridViewInfoCache)
KL_CLASS_IMPL(TkxCustomGridOptions)
KL_CLASS_IMPL(TkxCustomGridOptionsSelection)
KL_CLASS_IMPL(TkxCustomGridOptionsView)
KL_CLASS_IMPL(TkxCustomGridBackgroundBitmaps)
KL_CLASS_IMPL(TkxCustomGridStyles)
KL_CLASS_IMPL(TkxCustomGridViewStyles)
KL_CLASS_IMPL(TkxCustomGridView)
KL_CLASS_IMPL(TkxCustomGridViewChange)
KL_CLASS_IMPL(TkxGridLayoutChange)
KL_CLASS_IMPL(TkxGridSizeChange)
KL_CLASS_IMPL(TkxGridViewChange)
KL_CLASS_IMPL(TkxGridControlFocusChange)
KL_CLASS_IMPL(TkxGridDataChange)
KL_CLASS_IMPL(TkxCustomGridHitTest)
KL_CLASS_IMPL(TkxGridNoneHitTest)
KL_CLASS_IMPL(TkxCustomGridViewHitTest)
KL_CLASS_IMPL(TkxGridViewNoneHitTest)
KL_CLASS_IMPL(TkxGridDetailsSiteTabHitTest)
KL_CLASS_IMPL(TGridHitTests)
KL_CLASS_IMPL(TkxCustomGridHandler)
KL_CLASS_IMPL(TkxGridDragOpenInfoTab)
KL_CLASS_IMPL(TkxGridController)
KL_CLASS_IMPL(TkxGridPainter)
KL_CLASS_IMPL(TkxGridViewInfo)
KL_CLASS_IMPL(TkxCustomGrid)
KL_CLASS_IMPL(TkxGrid)
KL_CLASS_IMPL(TkxGridViewRepository)
