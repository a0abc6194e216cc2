// The record views' navigator button set: the view makes it, owns it and
// answers for it, passing what is about showing it to its layout.
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxNavigator.h"

namespace {

// The layout is the view's ViewInfo seen as an IkxNavigatorOwner. The cast gives null when there
// is no view info or it is of another class, so callers test the result before using it.
IkxNavigatorOwner* LayoutOf(TkxCustomGridTableView* AView) {
  return dynamic_cast<TkxCustomGridTableViewInfo*>(AView->ViewInfo());
}

}  // namespace

TClass TkxCustomGridTableView::GetNavigatorButtonsClass() {
  return &TkxNavigatorControlButtons::StaticClass();
}

// When GetNavigatorButtonsClass answers something other than a navigator buttons class, nothing is
// created and navigatorButtons_ keeps its value.
void TkxCustomGridTableView::CreateNavigatorButtons() {
  auto* meta = dynamic_cast<TkxCustomNavigatorButtonsClass>(GetNavigatorButtonsClass());
  if (!meta) return;
  TkxCustomNavigatorButtons* buttons = meta->CreateForOwner(this);
  buttons->SetConfirmDelete(false);
  // OnGetNavigator belongs to TkxNavigatorControlButtons, so a set of another class is stored
  // without the handler. Through the handler the buttons get the view itself as their
  // IkxNavigator.
  if (auto* control = dynamic_cast<TkxNavigatorControlButtons*>(buttons))
    control->OnGetNavigator =
        TkxNavigatorGetNavigatorEvent(this, &TkxCustomGridTableView::GetNavigatorOfButtons);
  navigatorButtons_ = buttons;
}

void TkxCustomGridTableView::GetNavigatorOfButtons(IkxNavigator*& ANavigator) { ANavigator = this; }

// Without a layout R is emptied, not left as it came, so the caller never reads a stale rectangle.
void TkxCustomGridTableView::GetNavigatorRect(TRect& R) {
  if (IkxNavigatorOwner* layout = LayoutOf(this))
    layout->GetNavigatorRect(R);
  else
    R = TRect();
}

TkxCustomNavigatorButtons* TkxCustomGridTableView::GetNavigatorButtonSet() {
  return dynamic_cast<TkxCustomNavigatorButtons*>(navigatorButtons_);
}

TCanvas* TkxCustomGridTableView::GetNavigatorPaintCanvas() {
  IkxNavigatorOwner* layout = LayoutOf(this);
  return layout ? layout->GetNavigatorPaintCanvas() : nullptr;
}

TWinControl* TkxCustomGridTableView::GetNavigatorHostControl() {
  IkxNavigatorOwner* layout = LayoutOf(this);
  return layout ? layout->GetNavigatorHostControl() : nullptr;
}

bool TkxCustomGridTableView::IsNavigatorFocused() {
  IkxNavigatorOwner* layout = LayoutOf(this);
  return layout && layout->IsNavigatorFocused();
}

// This comes from the grid, not from the layout; a view without a grid answers null.
TkxLookAndFeel* TkxCustomGridTableView::GetNavigatorLookAndFeel() {
  TkxCustomGrid* grid = Grid();
  return grid ? grid->LookAndFeel() : nullptr;
}

bool TkxCustomGridTableView::ShowsNavigatorHints() { return OptionsBehavior()->NavigatorHints(); }

bool TkxCustomGridTableView::ShowsNavigatorFocusRect() {
  IkxNavigatorOwner* layout = LayoutOf(this);
  return layout && layout->ShowsNavigatorFocusRect();
}

// Without a layout the request is dropped, not kept for later.
void TkxCustomGridTableView::RefreshNavigatorButtons() {
  if (IkxNavigatorOwner* layout = LayoutOf(this)) layout->RefreshNavigatorButtons();
}

void TkxCustomGridTableView::NavigatorButtonsChanged() {
  if (IkxNavigatorOwner* layout = LayoutOf(this)) layout->NavigatorButtonsChanged();
}
