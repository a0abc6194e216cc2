/*
 * Adds a bands page to the customization form and turns a press on one of its entries into a band
 * header hit test, so a band dragged from the list goes through the same move operation as a
 * header dragged in the view. InitPageControl makes the page and CreateControls puts the list on
 * it, so the page has to exist first. RefreshData repeats the tab check and refills the list. The
 * list keeps each band's pointer beside its caption, and both the hit test and the drag object
 * find bands through that pointer.
 */
#include "kxGridBandedTableCustomizationForm.h"

#include "kxFinally.h"
#include "kxGridBandedTableController.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridConsts.h"

// ---------------------------------------------------------------------------
// Bands list box

TkxCustomGridHitTest* TkxGridBandedTableBandsListBox::CreateHitTest() {
  // The index is checked against the list first, so a press that hits no item yields no hit test
  // and no drag.
  const int index = DraggingItemIndex();
  auto* band =
      index >= 0 && index < Count() ? dynamic_cast<TkxGridBand*>(Items()->Objects(index)) : nullptr;
  if (!band) return nullptr;
  auto* test = TkxCustomGridHitTest::Instance<TkxGridBandHeaderHitTest>(TPoint(-1, -1));
  test->ViewInfo = nullptr;
  test->GridView = GridView();
  test->Band = band;
  // The moving object's Init copies this 1 into its source kind, where it equals
  // DestinationCustomizationForm; that marks the band as coming from the list.
  test->BandContainerKind = 1;
  test->VisibleRowIndex = -1;
  return test;
}

void TkxGridBandedTableBandsListBox::RefreshItems() {
  TkxCustomGridTableItemsListBox::RefreshItems();
  TStrings* items = Items();
  items->BeginUpdate();
  TkxFinally end([items] { items->EndUpdate(); });
  items->Clear();
  auto* view = dynamic_cast<TkxGridBandedTableView*>(GridView());
  // The list is already cleared here, so without a banded view it stays empty, and the guard above
  // still ends the update.
  if (!view) return;
  TkxGridBands* bands = view->Bands();
  for (int i = 0; i < bands->Count(); ++i) {
    TkxGridBand* band = bands->Items(i);
    if (!band->Visible() && !band->Hidden()) items->AddObject(band->Caption(), band);
  }
}

// ---------------------------------------------------------------------------
// The form

TkxGridBandedTableView* TkxGridBandedTableCustomizationForm::BandedView() const {
  return dynamic_cast<TkxGridBandedTableView*>(GridView());
}

void TkxGridBandedTableCustomizationForm::InitPageControl() {
  TkxGridTableCustomizationForm::InitPageControl();
  bandsPage_ = Create<TTabSheet>(this);
  bandsPage_->SetPageControl(PageControl());
  bandsPage_->SetCaption(LoadResourceStringText(&SkxGridCustomizationFormBandsPageCaption));
  if (TkxGridBandedTableView* view = BandedView())
    bandsPage_->SetTabVisible(view->GetOptionsCustomize()->BandMoving());
  bandsPage_->SetPageIndex(0);
  ActivateBandsPage();
}

void TkxGridBandedTableCustomizationForm::CreateControls() {
  TkxGridTableCustomizationForm::CreateControls();
  // The cast is unchecked, so an override of GetBandsListBoxClass must name a descendant of
  // TkxCustomGridTableItemsListBox.
  bandsListBox_ =
      static_cast<TkxCustomGridTableItemsListBox*>(GetBandsListBoxClass()->Create(this));
  bandsListBox_->SetParent(bandsPage_);
  bandsListBox_->SetAlign(alClient);
  bandsListBox_->RefreshItems();
  // The table's controls brought the columns page forward.
  ActivateBandsPage();
}

void TkxGridBandedTableCustomizationForm::RefreshData() {
  TkxGridTableCustomizationForm::RefreshData();
  TkxGridBandedTableView* view = BandedView();
  // The null checks let a refresh run before the page or the list has been made.
  if (bandsPage_ && view) bandsPage_->SetTabVisible(view->GetOptionsCustomize()->BandMoving());
  if (bandsListBox_) bandsListBox_->RefreshItems();
}

TComponentClass TkxGridBandedTableCustomizationForm::GetBandsListBoxClass() {
  return &TkxGridBandedTableBandsListBox::StaticClass();
}

void TkxGridBandedTableCustomizationForm::ActivateBandsPage() {
  if (bandsPage_ && bandsPage_->TabVisible()) PageControl()->SetActivePage(bandsPage_);
}

// ---------------------------------------------------------------------------
// The controller's side

TkxGridTableCustomizationFormClass TkxGridBandedTableController::GetCustomizationFormClass() {
  return &TkxGridBandedTableCustomizationForm::StaticClass();
}

KL_CLASS_IMPL(TkxGridBandedTableBandsListBox)
KL_CLASS_IMPL(TkxGridBandedTableCustomizationForm)
