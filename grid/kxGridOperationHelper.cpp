/*
 * Runs numbered operations on the focused view of a grid by finding a helper for that view's class
 * and calling the handler it registered under the key. A call enters at the component, which looks
 * the helper up afresh, checks that the key is supported and enabled, and passes a parameters
 * object down. Helpers are shared by all grids and keep only their key table, so the view travels
 * in the parameters. Switch handlers work both ways: they set the view from Shown, or report its
 * state there. Nothing is found until CreateViewOperationHelpers has run. Grid notifications flow
 * the opposite way and end in the component's events.
 */
#include "kxGridOperationHelper.h"

#include <algorithm>

#include "kxDataController.h"
#include "kxDataProvider.h"
#include "kxGridBandedTableView.h"
#include "kxGridCardView.h"
#include "kxGridTableView.h"

// ---------------------------------------------------------------------------
// Parameters and class references

TkxCustomGridOperationHelperParameters* TkxGridOperationHelperParametersMeta::Create(
    TkxCustomGridView* AView, bool AApply) const {
  // The leading :: reaches the global factory template; a plain Create would find this member
  // function instead.
  return ::Create<TkxCustomGridOperationHelperParameters>(AView, AApply);
}

// Answers for the base helper only. The Ctor template overrides it with C::ViewClass(), which is
// how each helper class reports its own view class to the registry search.
TClass TkxGridViewOperationHelperMeta::GetViewClass() const {
  return TkxCustomGridViewOperationHelper::ViewClass();
}

// ---------------------------------------------------------------------------
// The base helper: navigation, insert and delete of any view

TClass TkxCustomGridViewOperationHelper::ViewClass() { return &TkxCustomGridView::StaticClass(); }

void TkxCustomGridViewOperationHelper::AfterConstruction() {
  TObject::AfterConstruction();
  RegisterOperations();
}

// Called from AfterConstruction, when a virtual call reaches the most derived override. An
// override has to call the inherited version first or these six keys are missing from its table.
void TkxCustomGridViewOperationHelper::RegisterOperations() {
  using H = TkxCustomGridViewOperationHelper;
  RegisterOperation(gopFirst, TkxGridOperationProc(this, &H::DoFirst));
  RegisterOperation(gopLast, TkxGridOperationProc(this, &H::DoLast));
  RegisterOperation(gopNext, TkxGridOperationProc(this, &H::DoNext));
  RegisterOperation(gopPrev, TkxGridOperationProc(this, &H::DoPrev));
  RegisterOperation(gopInsert, TkxGridOperationProc(this, &H::DoInsert));
  RegisterOperation(gopDelete, TkxGridOperationProc(this, &H::DoDelete));
}

void TkxCustomGridViewOperationHelper::RegisterOperation(int AKey, TkxGridOperationProc AHandler) {
  entries_.push_back({AKey, AHandler});
}

// The pointer returned points into entries_, so a later RegisterOperation may invalidate it when
// the vector grows. Use it at once and do not keep it.
const TkxCustomGridViewOperationHelper::TEntry* TkxCustomGridViewOperationHelper::Find(
    int AKey) const {
  for (const TEntry& entry : entries_)
    if (entry.Key == AKey) return &entry;
  return nullptr;
}

bool TkxCustomGridViewOperationHelper::IsOperationSupported(int AKey) {
  return Find(AKey) != nullptr;
}

bool TkxCustomGridViewOperationHelper::IsOperationEnabled(TkxCustomGridView* AView, int AKey) {
  // Keys above 5 do not depend on the data position: copying (6) and the switches (100 and up)
  // pass here even with a null view or inactive data. A derived helper may be stricter, as the
  // table helper is for the preview.
  if (AKey > gopDelete) return true;
  TkxCustomDataController* dc = AView ? AView->DataController() : nullptr;
  // From here on the key is a record action, which needs an active data controller; a null view
  // was folded into a null controller above.
  if (!dc || !dc->Active()) return false;
  auto* table = dynamic_cast<TkxCustomGridTableView*>(AView);
  switch (AKey) {
    case gopFirst:
    case gopPrev:
      return !dc->IsBOF();
    case gopLast:
    case gopNext:
      return !dc->IsEOF();
    // Both the data provider and the view must agree. For a view that is not a record view the
    // cast gave null, and the provider decides alone.
    case gopInsert:
      return dc->Provider() && dc->Provider()->CanInsert() &&
             (!table || table->OptionsData()->Inserting());
    case gopDelete:
      return dc->Provider() && dc->Provider()->CanDelete() &&
             (!table || table->OptionsData()->Deleting());
    // Keys 0 to 5 all have a case, so only a negative key such as -1 gets here.
    default:
      return false;
  }
}

void TkxCustomGridViewOperationHelper::PerformOperation(
    int AKey, TkxCustomGridOperationHelperParameters* AParameters) {
  // An unknown key is ignored without an error. Whether the operation is enabled is not tested
  // here; DoShowingOperation does that before calling.
  if (const TEntry* entry = Find(AKey)) entry->Handler(AParameters);
}

bool TkxCustomGridViewOperationHelper::ShownOf(
    TkxCustomGridOperationHelperParameters* AParameters) {
  auto* showing = dynamic_cast<TkxShowingGridOperationHelperParameters*>(AParameters);
  return showing && showing->Shown;
}

void TkxCustomGridViewOperationHelper::Switch(TkxCustomGridOperationHelperParameters* AParameters,
                                              bool ACurrent,
                                              void (*ASet)(TkxCustomGridView*, bool)) {
  // The plain parameters that PerformOperation(int) makes have no Shown member and fail this cast,
  // so running a switch as if it were an action changes nothing.
  auto* showing = dynamic_cast<TkxShowingGridOperationHelperParameters*>(AParameters);
  if (!showing) return;
  // SetShowing(gopFooter, true) arrives with Apply and Shown both true and calls ASet(view, true).
  // GetShowing(gopFooter) arrives with Apply false and takes ACurrent away in Shown. ASet is a
  // plain function pointer, so the lambdas passed in cannot capture and get the view as an
  // argument.
  if (showing->Apply)
    ASet(showing->TargetView, showing->Shown);
  else
    showing->Shown = ACurrent;
}

namespace {
TkxCustomDataController* TargetData(TkxCustomGridOperationHelperParameters* AParameters) {
  // Null parameters and a null view both give null here, which turns the navigation, insert and
  // delete handlers into no-ops.
  return AParameters && AParameters->TargetView ? AParameters->TargetView->DataController()
                                                : nullptr;
}
}  // namespace

void TkxCustomGridViewOperationHelper::DoFirst(TkxCustomGridOperationHelperParameters* P) {
  if (TkxCustomDataController* dc = TargetData(P)) dc->GotoFirst();
}

void TkxCustomGridViewOperationHelper::DoLast(TkxCustomGridOperationHelperParameters* P) {
  if (TkxCustomDataController* dc = TargetData(P)) dc->GotoLast();
}

void TkxCustomGridViewOperationHelper::DoPrev(TkxCustomGridOperationHelperParameters* P) {
  if (TkxCustomDataController* dc = TargetData(P)) dc->GotoPrev();
}

void TkxCustomGridViewOperationHelper::DoNext(TkxCustomGridOperationHelperParameters* P) {
  if (TkxCustomDataController* dc = TargetData(P)) dc->GotoNext();
}

void TkxCustomGridViewOperationHelper::DoInsert(TkxCustomGridOperationHelperParameters* P) {
  if (TkxCustomDataController* dc = TargetData(P)) dc->Insert();
}

void TkxCustomGridViewOperationHelper::DoDelete(TkxCustomGridOperationHelperParameters* P) {
  TkxCustomDataController* dc = TargetData(P);
  if (!dc) return;
  // The selection takes precedence: with two records selected those are deleted, and the focused
  // record is the target only when nothing is selected.
  if (dc->GetSelectedCount() == 0)
    dc->DeleteFocused();
  else
    dc->DeleteSelection();
}

// ---------------------------------------------------------------------------
// Record views

namespace {
TkxCustomGridTableView* TableOf(TkxCustomGridView* AView) {
  // Unchecked cast. It holds because FindViewOperationHelper returns this helper only for views
  // whose class is, or descends from, the helper's ViewClass; calling a helper directly with
  // another kind of view breaks that.
  return static_cast<TkxCustomGridTableView*>(AView);
}
TkxGridTableView* GridTableOf(TkxCustomGridView* AView) {
  return static_cast<TkxGridTableView*>(AView);
}
}  // namespace

TClass TkxGridCustomTableViewOperationHelper::ViewClass() {
  return &TkxCustomGridTableView::StaticClass();
}

void TkxGridCustomTableViewOperationHelper::RegisterOperations() {
  // Inherited keys go in first and Find stops at the first match, so registering one of them again
  // below would not replace the inherited handler. Override the virtual methods to change how an
  // existing key behaves.
  inherited::RegisterOperations();
  using H = TkxGridCustomTableViewOperationHelper;
  RegisterOperation(gopShowEditButtons, TkxGridOperationProc(this, &H::DoShowEditButtons));
  RegisterOperation(gopCopyToClipboard, TkxGridOperationProc(this, &H::DoCopyToClipboard));
}

void TkxGridCustomTableViewOperationHelper::DoShowEditButtons(
    TkxCustomGridOperationHelperParameters* P) {
  // This test cannot be left to Switch, because the current state passed to it is read from the
  // view before Switch runs.
  if (!P || !P->TargetView) return;
  // On is "always"; "for the focused record" reads as off.
  Switch(P, TableOf(P->TargetView)->GetOptionsView()->ShowEditButtons() == gsebAlways,
         [](TkxCustomGridView* AView, bool AOn) {
           // Only two modes are ever written. For a view in a third mode the switch reads False,
           // and writing that False back sets gsebNever rather than keeping the mode.
           TableOf(AView)->GetOptionsView()->SetShowEditButtons(AOn ? gsebAlways : gsebNever);
         });
}

void TkxGridCustomTableViewOperationHelper::DoCopyToClipboard(
    TkxCustomGridOperationHelperParameters* P) {
  if (P && P->TargetView) TableOf(P->TargetView)->CopyToClipboard(false);
}

// ---------------------------------------------------------------------------
// Table views

TClass TkxGridTableViewOperationHelper::ViewClass() { return &TkxGridTableView::StaticClass(); }

void TkxGridTableViewOperationHelper::RegisterOperations() {
  inherited::RegisterOperations();
  using H = TkxGridTableViewOperationHelper;
  RegisterOperation(gopColumnsCustomizing, TkxGridOperationProc(this, &H::DoColumnsCustomizing));
  RegisterOperation(gopGroupByBox, TkxGridOperationProc(this, &H::DoGroupByBox));
  RegisterOperation(gopFooter, TkxGridOperationProc(this, &H::DoFooter));
  RegisterOperation(gopGridLines, TkxGridOperationProc(this, &H::DoGridLines));
  RegisterOperation(gopColumnAutoWidth, TkxGridOperationProc(this, &H::DoColumnAutoWidth));
  RegisterOperation(gopPreview, TkxGridOperationProc(this, &H::DoPreview));
  RegisterOperation(gopHeader, TkxGridOperationProc(this, &H::DoHeader));
  RegisterOperation(gopInvertSelect, TkxGridOperationProc(this, &H::DoInvertSelect));
  RegisterOperation(gopIndicator, TkxGridOperationProc(this, &H::DoIndicator));
}

bool TkxGridTableViewOperationHelper::IsOperationEnabled(TkxCustomGridView* AView, int AKey) {
  // The inherited test would let this key through, as it is above gopDelete. Without a preview
  // column the handler does not run at all, so GetShowing(gopPreview) gives False whatever the
  // preview's own Visible says.
  if (AKey == gopPreview) return AView && GridTableOf(AView)->Preview()->Column() != nullptr;
  return inherited::IsOperationEnabled(AView, AKey);
}

// Generates one switch handler. Read is evaluated in the method itself and becomes the current
// state; Write becomes the body of the lambda, which declares its own view because it captures
// nothing. Write may use the names view and AOn, so renaming either inside the macro breaks the
// uses below. A comma in an argument must stand inside parentheses.
#define KX_TABLE_SWITCH(Method, Read, Write)                                                \
  void TkxGridTableViewOperationHelper::Method(TkxCustomGridOperationHelperParameters* P) { \
    if (!P || !P->TargetView) return;                                                       \
    TkxGridTableView* view = GridTableOf(P->TargetView);                                    \
    Switch(P, Read, [](TkxCustomGridView* AView, bool AOn) {                                \
      TkxGridTableView* view = GridTableOf(AView);                                          \
      Write;                                                                                \
    });                                                                                     \
  }

KX_TABLE_SWITCH(DoColumnsCustomizing, view->GetController()->Customization(),
                view->GetController()->SetCustomization(AOn))
KX_TABLE_SWITCH(DoGroupByBox, view->GetOptionsView()->GroupByBox(),
                view->GetOptionsView()->SetGroupByBox(AOn))
KX_TABLE_SWITCH(DoFooter, view->GetOptionsView()->Footer(), view->GetOptionsView()->SetFooter(AOn))
// On is both; vertical or horizontal lines only read as off, and off is none.
KX_TABLE_SWITCH(DoGridLines, view->GetOptionsView()->GridLines() == glBoth,
                view->GetOptionsView()->SetGridLines(AOn ? glBoth : glNone))
KX_TABLE_SWITCH(DoColumnAutoWidth, view->GetOptionsView()->ColumnAutoWidth(),
                view->GetOptionsView()->SetColumnAutoWidth(AOn))
KX_TABLE_SWITCH(DoPreview, view->Preview()->Visible(), view->Preview()->SetVisible(AOn))
KX_TABLE_SWITCH(DoHeader, view->GetOptionsView()->Header(), view->GetOptionsView()->SetHeader(AOn))
KX_TABLE_SWITCH(DoInvertSelect, view->GetOptionsSelection()->InvertSelect(),
                view->GetOptionsSelection()->SetInvertSelect(AOn))
KX_TABLE_SWITCH(DoIndicator, view->GetOptionsView()->Indicator(),
                view->GetOptionsView()->SetIndicator(AOn))

#undef KX_TABLE_SWITCH

// ---------------------------------------------------------------------------
// Banded table and card views

TClass TkxGridBandedTableViewOperationHelper::ViewClass() {
  return &TkxGridBandedTableView::StaticClass();
}

void TkxGridBandedTableViewOperationHelper::RegisterOperations() {
  inherited::RegisterOperations();
  // Only this helper knows the key. With any other of the helpers registered here in charge, the
  // operation counts as unsupported, so reading it gives False and setting it does nothing.
  RegisterOperation(
      gopBandHeaders,
      TkxGridOperationProc(this, &TkxGridBandedTableViewOperationHelper::DoBandHeaders));
}

void TkxGridBandedTableViewOperationHelper::DoBandHeaders(
    TkxCustomGridOperationHelperParameters* P) {
  if (!P || !P->TargetView) return;
  Switch(P, static_cast<TkxGridBandedTableView*>(P->TargetView)->GetOptionsView()->BandHeaders(),
         [](TkxCustomGridView* AView, bool AOn) {
           static_cast<TkxGridBandedTableView*>(AView)->GetOptionsView()->SetBandHeaders(AOn);
         });
}

TClass TkxGridCardViewOperationHelper::ViewClass() { return &TkxGridCardView::StaticClass(); }

// The base here is the record view helper, not the table one, so keys 100 to 109, such as the
// footer and the group-by box, stay unsupported for cards.
void TkxGridCardViewOperationHelper::RegisterOperations() {
  inherited::RegisterOperations();
  RegisterOperation(
      gopCardLayoutVertical,
      TkxGridOperationProc(this, &TkxGridCardViewOperationHelper::DoCardLayoutVertical));
}

void TkxGridCardViewOperationHelper::DoCardLayoutVertical(
    TkxCustomGridOperationHelperParameters* P) {
  if (!P || !P->TargetView) return;
  // Maps a direction to a flag: vertical is on, and switching off writes ldHorizontal.
  Switch(
      P, static_cast<TkxGridCardView*>(P->TargetView)->LayoutDirection() == ldVertical,
      [](TkxCustomGridView* AView, bool AOn) {
        static_cast<TkxGridCardView*>(AView)->SetLayoutDirection(AOn ? ldVertical : ldHorizontal);
      });
}

// ---------------------------------------------------------------------------
// The registry

namespace {
// Null means that the registry does not exist, which the functions below check. The vector owns
// its helpers.
std::vector<TkxCustomGridViewOperationHelper*>* viewOperationHelpers = nullptr;
}  // namespace

void CreateViewOperationHelpers() {
  if (viewOperationHelpers) return;
  // The vector has to exist before the registrations that follow, because
  // RegisterViewOperationHelper silently drops a class while it is null.
  viewOperationHelpers = new std::vector<TkxCustomGridViewOperationHelper*>();
  RegisterViewOperationHelper(&TkxCustomGridViewOperationHelper::StaticClass());
  RegisterViewOperationHelper(&TkxGridCustomTableViewOperationHelper::StaticClass());
  RegisterViewOperationHelper(&TkxGridTableViewOperationHelper::StaticClass());
  RegisterViewOperationHelper(&TkxGridBandedTableViewOperationHelper::StaticClass());
  RegisterViewOperationHelper(&TkxGridCardViewOperationHelper::StaticClass());
}

void DestroyViewOperationHelpers() {
  if (!viewOperationHelpers) return;
  // The helpers go before the vector that lists them. Clearing the pointer afterwards makes later
  // searches return null and lets CreateViewOperationHelpers build a new registry.
  for (TkxCustomGridViewOperationHelper* helper : *viewOperationHelpers) helper->Free();
  delete viewOperationHelpers;
  viewOperationHelpers = nullptr;
}

void RegisterViewOperationHelper(TkxCustomGridViewOperationHelperClass AHelperClass) {
  if (!viewOperationHelpers || !AHelperClass) return;
  // The new instance belongs to the registry from here on and is freed in
  // DestroyViewOperationHelpers. No check is made for a helper that already serves the same view
  // class.
  viewOperationHelpers->push_back(
      static_cast<TkxCustomGridViewOperationHelper*>(AHelperClass->NewInstance()));
}

int ViewOperationHelperCount() {
  return viewOperationHelpers ? static_cast<int>(viewOperationHelpers->size()) : 0;
}

TkxCustomGridViewOperationHelper* FindViewOperationHelper(TClass AViewClass) {
  if (!viewOperationHelpers || !AViewClass) return nullptr;
  TkxCustomGridViewOperationHelper* found = nullptr;
  for (TkxCustomGridViewOperationHelper* helper : *viewOperationHelpers) {
    TClass served = helper->GetViewClass();
    // An exact match ends the search, so of two helpers serving exactly this class the one
    // registered first wins.
    if (served == AViewClass) return helper;
    // Keeps the closest ancestor seen so far, whatever the order of registration. For a class
    // derived from the banded table view, found moves from the base helper through the record view
    // and table helpers to the banded one; the card helper is passed over because its view class
    // is no ancestor.
    if (AViewClass->InheritsFrom(served) && (!found || served->InheritsFrom(found->GetViewClass())))
      found = helper;
  }
  return found;
}

// ---------------------------------------------------------------------------
// The component

TkxGridNotificationKinds TkxGridNotifications::GetNotificationKinds() {
  return TkxGridNotificationKinds{gnkFocusedViewChanged, gnkFocusedRecordChanged, gnkDataChanged,
                                  gnkCustomization};
}

void TkxGridNotifications::Notify(TkxGridNotificationKind AKind, void*) {
  switch (AKind) {
    case gnkFocusedViewChanged:
      // Only this branch goes through the guard in UpdateOperations against destruction and design
      // time; the other two call their methods directly.
      owner_->UpdateOperations();
      break;
    // A change of data is reported like a change of the focused record, so OnFocusedRecordChanged
    // can fire while the focus stays where it was.
    case gnkFocusedRecordChanged:
    case gnkDataChanged:
      owner_->DoFocusedRecordChanged();
      break;
    case gnkCustomization:
      owner_->DoCustomizationChanged();
      break;
    default:
      break;
  }
}

TkxCustomGridOperationHelper::TkxCustomGridOperationHelper(TComponent* AOwner)
    : TComponent(AOwner) {
  // Made in the constructor because SetGrid hands this object to the grid. The component frees it
  // in its destructor.
  notifications_ = Create<TkxGridNotifications>(this);
}

void TkxCustomGridOperationHelper::BeforeDestruction() {
  // Detaches while the object is still whole, so the grid can no longer notify a component that is
  // half destroyed.
  SetGrid(nullptr);
  TComponent::BeforeDestruction();
}

TkxCustomGridOperationHelper::~TkxCustomGridOperationHelper() {
  // SetGrid(nullptr) in BeforeDestruction leaves grid_ null, so this acts only if that step did
  // not run. The object must leave the grid's list before it is freed on the next line.
  if (grid_) grid_->RemoveNotification(notifications_);
  notifications_->Free();
}

void TkxCustomGridOperationHelper::SetGrid(TkxCustomGrid* Value) {
  // Setting the same grid again must stop here, or the notification object would be added to it a
  // second time.
  if (grid_ == Value) return;
  // A grid that is being destroyed is not called any more; the pointer is simply replaced below.
  if (grid_ && !grid_->ComponentState().Contains(csDestroying)) {
    grid_->RemoveFreeNotification(this);
    grid_->RemoveNotification(notifications_);
  }
  grid_ = Value;
  if (grid_) {
    // Asks the grid to announce its destruction, which arrives in Notification and clears grid_.
    grid_->FreeNotification(this);
    grid_->AddNotification(notifications_);
  }
}

void TkxCustomGridOperationHelper::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Clears the field directly instead of calling SetGrid, since the grid is going away and needs
  // no unregistering.
  if (Operation == opRemove && AComponent == grid_) grid_ = nullptr;
}

TkxCustomGridView* TkxCustomGridOperationHelper::FocusedView() const {
  return grid_ ? grid_->FocusedView() : nullptr;
}

TClass TkxCustomGridOperationHelper::FocusedViewClass() const {
  TkxCustomGridView* view = FocusedView();
  return view ? view->ClassType() : nullptr;
}

// Looked up on each call and not cached, because the focus may have moved to a view of another
// class. Null without a grid, a focused view, a registry or a serving helper.
TkxCustomGridViewOperationHelper* TkxCustomGridOperationHelper::ViewHelper() const {
  TClass viewClass = FocusedViewClass();
  return viewClass ? FindViewOperationHelper(viewClass) : nullptr;
}

bool TkxCustomGridOperationHelper::IsOperationSupported(int AKey) {
  TkxCustomGridViewOperationHelper* helper = ViewHelper();
  return helper && helper->IsOperationSupported(AKey);
}

bool TkxCustomGridOperationHelper::IsOperationEnabled(int AKey) {
  // The order matters: a supported key proves that ViewHelper() is not null, so the right side may
  // use it unchecked.
  return IsOperationSupported(AKey) && ViewHelper()->IsOperationEnabled(FocusedView(), AKey);
}

void TkxCustomGridOperationHelper::DoShowingOperation(
    int AKey, TkxCustomGridOperationHelperParameters* AParameters) {
  // When the operation is not enabled, the parameters come back exactly as the caller filled them.
  if (IsOperationEnabled(AKey)) ViewHelper()->PerformOperation(AKey, AParameters);
}

void TkxCustomGridOperationHelper::PerformOperation(int AKey) {
  // The temporary owner lives until the end of this full expression, so the raw pointer is valid
  // for the whole call and must not be kept by a handler.
  DoShowingOperation(AKey,
                     MakeOwned<TkxCustomGridOperationHelperParameters>(FocusedView(), true).get());
}

bool TkxCustomGridOperationHelper::GetShowing(int AKey) {
  auto parameters = MakeOwned<TkxShowingGridOperationHelperParameters>(FocusedView(), false);
  // Shown starts as False and stays so if the operation is unsupported or disabled; a False result
  // therefore does not prove that the view has the switch.
  DoShowingOperation(AKey, parameters.get());
  return parameters->Shown;
}

void TkxCustomGridOperationHelper::SetShowing(int AKey, bool AValue) {
  auto parameters = MakeOwned<TkxShowingGridOperationHelperParameters>(FocusedView(), true);
  // Must come before the call, as Switch reads Shown while applying.
  parameters->Shown = AValue;
  DoShowingOperation(AKey, parameters.get());
}

void TkxCustomGridOperationHelper::UpdateOperations() {
  // Nothing is reported without a grid, while either side is being destroyed, or in the designer.
  if (!grid_ || ComponentState().Contains(csDestroying) ||
      grid_->ComponentState().Contains(csDestroying) || ComponentState().Contains(csDesigning))
    return;
  DoUpdateOperations();
}

void TkxCustomGridOperationHelper::DoUpdateOperations() {
  if (OnUpdateOperations) OnUpdateOperations(this);
}

void TkxCustomGridOperationHelper::DoFocusedRecordChanged() {
  if (OnFocusedRecordChanged) OnFocusedRecordChanged(this);
}

void TkxCustomGridOperationHelper::DoCustomizationChanged() {
  if (OnCustomizationChanged) OnCustomizationChanged(this);
}

// Null also when a grid is set that is not a TkxGrid, while Grid() still returns it.
TkxGrid* TkxGridOperationHelper::GetGrid() const { return dynamic_cast<TkxGrid*>(Grid()); }

const TPropTable& TkxGridOperationHelper::PublishedProperties() {
  using O = TkxGridOperationHelper;
  static constexpr TPropInfo props[] = {
      Published<&O::GetGrid, &O::SetGridPublished>("Grid"),
      Published<&O::OnUpdateOperations, &O::OnUpdateOperations>("OnUpdateOperations"),
  };
  // Built on the first call and kept; the inherited class is passed as the template argument to
  // bring in its properties. Of the three events only OnUpdateOperations is listed here, so the
  // other two have to be assigned in code.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomGridOperationHelperParameters)
KL_CLASS_IMPL(TkxShowingGridOperationHelperParameters)
KL_CLASS_IMPL(TkxCustomGridViewOperationHelper)
KL_CLASS_IMPL(TkxGridCustomTableViewOperationHelper)
KL_CLASS_IMPL(TkxGridTableViewOperationHelper)
KL_CLASS_IMPL(TkxGridBandedTableViewOperationHelper)
KL_CLASS_IMPL(TkxGridCardViewOperationHelper)
KL_CLASS_IMPL(TkxGridNotifications)
KL_CLASS_IMPL(TkxCustomGridOperationHelper)
KL_CLASS_IMPL(TkxGridOperationHelper)
