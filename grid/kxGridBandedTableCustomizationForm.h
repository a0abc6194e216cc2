// The banded view's customization form: the table's form with a "Bands"
// page in front of the "Columns" page, listing the bands the user has
// hidden; a band is dragged from there back into the view, and a band header
// dragged onto the form is hidden.
#pragma once

#include "kxGridBandedTableView.h"
#include "kxGridTableCustomizationForm.h"

// The bands that are neither visible nor Hidden, by caption.
class TkxGridBandedTableBandsListBox : public TkxCustomGridTableItemsListBox {
  KL_CLASS_EXTERN(TkxGridBandedTableBandsListBox, TkxCustomGridTableItemsListBox)
 public:
  using TkxCustomGridTableItemsListBox::TkxCustomGridTableItemsListBox;
  // A band header hit test of the pressed item's band, from the form.
  TkxCustomGridHitTest* CreateHitTest() override;
  void RefreshItems() override;
};

class TkxGridBandedTableCustomizationForm : public TkxGridTableCustomizationForm {
  KL_CLASS_EXTERN(TkxGridBandedTableCustomizationForm, TkxGridTableCustomizationForm)
 public:
  using TkxGridTableCustomizationForm::TkxGridTableCustomizationForm;

  // Overrides, in slot order.
  // The table's controls, then the bands list on the bands page, which
  // comes to the front.
  void CreateControls() override;
  // The bands page goes first.
  void InitPageControl() override;
  void RefreshData() override;

  // New virtual operations, in slot order.
  virtual TComponentClass GetBandsListBoxClass();

  TkxGridBandedTableView* BandedView() const;
  TTabSheet* BandsPage() const { return bandsPage_; }
  TkxCustomGridTableItemsListBox* BandsListBox() const { return bandsListBox_; }
  // Brings the bands page to the front when its tab shows.
  void ActivateBandsPage();

 private:
  TTabSheet* bandsPage_ = nullptr;
  TkxCustomGridTableItemsListBox* bandsListBox_ = nullptr;
};
