// The filtering dialog entry of the record views: which of the two filter
// dialogs opens for a view, and the entry points that reach them.
#include <vector>

#include "kxGridCustomTableView.h"
#include "kxGridFilterDialogEntry.h"
#include "kxGridViewGuard.h"

namespace {

TkxShowFilterControlDialogProc showFilterControlDialog = nullptr;
TkxShowItemFilterDialogProc showItemFilterDialog = nullptr;

// The operators the one-item dialog offers: equal to not like.
bool IsSimpleOperator(TkxFilterOperatorKind AKind) { return AKind <= foNotLike; }

bool IsSimpleCondition(TkxCustomFilterCriteriaItem* AEntry) {
  auto* condition = dynamic_cast<TkxFilterCriteriaItem*>(AEntry);
  return condition && IsSimpleOperator(condition->OperatorKind());
}

// True when the dialog can show AEntry as one item's conditions and that item
// was not met before; the item is then remembered in AMet.
bool TakeSimpleEntry(TkxCustomFilterCriteriaItem* AEntry, std::vector<TObject*>& AMet) {
  TObject* link = nullptr;
  if (AEntry->IsItemList()) {
    auto* list = static_cast<TkxFilterCriteriaItemList*>(AEntry);
    if (list->Count() != 2) return false;
    if (list->BoolOperatorKind() != fboAnd && list->BoolOperatorKind() != fboOr) return false;
    if (!IsSimpleCondition(list->Items(0)) || !IsSimpleCondition(list->Items(1))) return false;
    link = static_cast<TkxFilterCriteriaItem*>(list->Items(0))->ItemLink();
    if (static_cast<TkxFilterCriteriaItem*>(list->Items(1))->ItemLink() != link) return false;
  } else {
    if (!IsSimpleCondition(AEntry)) return false;
    link = static_cast<TkxFilterCriteriaItem*>(AEntry)->ItemLink();
  }
  for (TObject* met : AMet)
    if (met == link) return false;
  AMet.push_back(link);
  return true;
}

}  // namespace

TkxShowFilterControlDialogProc GetShowFilterControlDialogProc() { return showFilterControlDialog; }

TkxShowFilterControlDialogProc SetShowFilterControlDialogProc(
    TkxShowFilterControlDialogProc AProc) {
  TkxShowFilterControlDialogProc old = showFilterControlDialog;
  showFilterControlDialog = AProc;
  return old;
}

TkxShowItemFilterDialogProc GetShowItemFilterDialogProc() { return showItemFilterDialog; }

TkxShowItemFilterDialogProc SetShowItemFilterDialogProc(TkxShowItemFilterDialogProc AProc) {
  TkxShowItemFilterDialogProc old = showItemFilterDialog;
  showItemFilterDialog = AProc;
  return old;
}

bool IsComplexFilter(TkxFilterCriteria* AFilter) {
  TkxFilterCriteriaItemList* root = AFilter->Root();
  if (root->BoolOperatorKind() != fboAnd) return true;
  std::vector<TObject*> met;
  for (int i = 0; i < root->Count(); ++i)
    if (!TakeSimpleEntry(root->Items(i), met)) return true;
  return false;
}

void TkxCustomGridTableFiltering::FilterControlDialogShowHandler(TObject* Sender) {
  TkxCustomGridTableView* view = GridView();
  TkxGridViewGuard guard(view);
  view->OnFilterControlDialogShow(Sender);
  // The handler freed a column or the dataset: the dialog lists the items as
  // they were, and closes unused as soon as its modal loop runs. Freed with
  // the view, this filtering is gone.
  if (guard.ViewAlive() && !guard.Alive())
    if (auto* dialog = dynamic_cast<TWinControl*>(Sender))
      PostMessageA(dialog->Handle(), WM_CLOSE, 0, 0);
}

void TkxCustomGridTableFiltering::RunCustomizeDialog(TkxCustomGridTableItem* AItem) {
  TkxCustomGridTableView* view = GridView();
  TkxCustomDataController* dc = view->DataController();
  if (!dc) return;
  TkxCustomGrid* grid = view->Grid();
  TkxLookAndFeel* lookAndFeel = grid ? grid->LookAndFeel() : nullptr;
  if (!AItem || IsComplexFilter(dc->Filter())) {
    if (showFilterControlDialog)
      showFilterControlDialog(
          view, lookAndFeel, clDefault, grid ? grid->Font() : nullptr,
          view->OnFilterControlDialogShow
              ? TNotifyEvent(this, &TkxCustomGridTableFiltering::FilterControlDialogShowHandler)
              : TNotifyEvent(),
          TNotifyEvent(this, &TkxCustomGridTableFiltering::FilterAppliedHandler));
    return;
  }
  if (!showItemFilterDialog) return;
  // The properties' handler, and those the dialog reaches, may free the view.
  TkxGridViewGuard guard(view, AItem);
  TkxCustomEditProperties* properties = AItem->GetProperties();
  if (!guard.Alive()) return;
  TkxGridItemDataBinding* binding = AItem->DataBinding();
  if (showItemFilterDialog(dc->Filter(), AItem, properties, lookAndFeel,
                           binding ? binding->ValueTypeClass() : nullptr, AItem->Caption()) &&
      guard.ViewAlive())
    dc->Filter()->SetActive(true);
}
