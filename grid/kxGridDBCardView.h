// The dataset-bound card view: the card view over the dataset-bound data
// controller, with rows bound to fields.
#pragma once

#include "kxGridCardView.h"
#include "kxGridDBTableView.h"

class TkxGridDBCardViewRow : public TkxGridCardViewRow {
  KL_CLASS_EXTERN(TkxGridDBCardViewRow, TkxGridCardViewRow)
  KL_PUBLISHED()
 public:
  using TkxGridCardViewRow::TkxGridCardViewRow;

  // "FieldName" after the row's names.
  bool GetStoredProperties(TStrings* ANames) override;
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override;

  TkxGridItemDBDataBinding* GetDataBinding() const {
    return static_cast<TkxGridItemDBDataBinding*>(DataBinding());
  }
  // Copies the given binding (its field name) into the row's own.
  void SetDataBinding(TkxGridItemDBDataBinding* Value);
};

class TkxGridDBCardView : public TkxGridCardView {
  KL_CLASS_EXTERN(TkxGridDBCardView, TkxGridCardView)
  KL_PUBLISHED()
 public:
  using TkxGridCardView::TkxGridCardView;

  TClass GetItemClass() override;

  TkxGridDBDataController* GetDataController() const;
  void SetDataController(TkxGridDBDataController* Value) { GetDataController()->Assign(Value); }
  TkxGridDBCardViewRow* GetRow(int AIndex) const {
    return static_cast<TkxGridDBCardViewRow*>(GetItem(AIndex));
  }
  TkxGridDBCardViewRow* CreateRow() { return static_cast<TkxGridDBCardViewRow*>(CreateItem()); }

 protected:
  TkxGridViewDataControllerClass GetDataControllerClass() override;
};

// Start-up: the view joins the grid's view classes as "DB Card View"; its row
// joins the streaming registry. The end removes them.
void InitializeGridDBCardView();
void FinalizeGridDBCardView();
inline constexpr TUnitEntry kxGridDBCardViewUnit{"kxGridDBCardView", InitializeGridDBCardView,
                                                 FinalizeGridDBCardView};
