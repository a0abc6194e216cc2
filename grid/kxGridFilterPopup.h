// The column filter drop-down: the list a column header's filter button
// opens under the header cell, with "(All)", "(Custom...)", "(Blanks)",
// "(NonBlanks)" where they apply and the column's distinct values. Choosing
// an entry filters the view by the column at once. One drop-down serves every
// column of a view; the table controller makes it on first use.
#pragma once

#include <type_traits>

#include "kxDataFilterCriteria.h"
#include "kxListBox.h"
#include "kxPopupWindow.h"

class TkxCustomGridTableView;
class TkxGridColumn;
class TkxGridColumnHeaderFilterButtonViewInfo;

class TkxGridFilterPopup;

// The drop-down's virtual constructor: the view it serves.
class TkxGridFilterPopupMeta : public TkxCustomPopupWindow::MetaClass {
 public:
  using TkxCustomPopupWindow::MetaClass::Create;
  using TkxCustomPopupWindow::MetaClass::MetaClass;
  virtual TkxGridFilterPopup* Create(TkxCustomGridTableView* AGridView) const;

  template <class Base, class C>
  class Ctor : public TkxCustomPopupWindow::MetaClass::Ctor<Base, C> {
   public:
    using TkxCustomPopupWindow::MetaClass::Ctor<Base, C>::Ctor;
    using TkxCustomPopupWindow::MetaClass::Ctor<Base, C>::Create;
    TkxGridFilterPopup* Create(TkxCustomGridTableView* AGridView) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGridTableView*>) {
        return Base::Create(AGridView);
      } else {
        return ::Create<C>(AGridView);
      }
    }
  };
};
using TkxGridFilterPopupClass = const TkxGridFilterPopupMeta*;

class TkxGridFilterPopup : public TkxCustomPopupWindow {
  KL_CLASS_META_EXTERN(TkxGridFilterPopup, TkxCustomPopupWindow, TkxGridFilterPopupMeta)
 public:
  explicit TkxGridFilterPopup(TkxCustomGridTableView* AGridView);
  ~TkxGridFilterPopup() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // New virtual operations, in slot order.
  // The column's entries: the value list loaded for it and one text per entry
  // (the entry as object).
  virtual void PopulateValues();
  // Rows up to the view's limit, the widest text (or the view's width) and
  // never narrower than the header cell.
  void CalculateSize() override;
  // Closes the list, then filters by entry AIndex (-1: nothing).
  virtual void ApplyValue(int AIndex);
  // The filter button's bounds widened to its header cell, in the site's
  // coordinates.
  virtual void GetOwnerBounds(TRect& R);
  virtual void CreateListBox();
  // Opens the list for the column of AFilterButton, once the message loop
  // runs again.
  virtual void Popup(TkxGridColumnHeaderFilterButtonViewInfo* AFilterButton);
  // Shows the list while it has a button.
  void Popup(TWinControl* AFocusedControl) override;

  void InitPopup() override;
  void ClosePopup(bool ACloseQuery) override;

  TkxCustomGridTableView* GridView() const { return gridView_; }
  TkxListBox* ListBox() const { return listBox_; }
  TkxGridColumnHeaderFilterButtonViewInfo* FilterButton() const { return filterButton_; }
  TStringList* DisplayTexts() const { return displayTexts_; }
  TkxDataFilterValueList* ValueList() const { return valueList_; }
  TkxGridColumn* GetColumn() const;
  TkxDataFilterCriteria* GetFilter() const;
  // A button going away (nil) closes the list it shows.
  void SetFilterButton(TkxGridColumnHeaderFilterButtonViewInfo* AButton);
  void CloseUp() { ClosePopup(false); }

 protected:
  void VisibleChanged() override;

 private:
  void ListDrawItem(TkxListBox* AControl, TkxCanvas* ACanvas, int AIndex, TRect ARect,
                    TOwnerDrawState AState);
  void ListKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ListMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  TkxCustomGridTableView* gridView_;
  TkxListBox* listBox_ = nullptr;
  TkxGridColumnHeaderFilterButtonViewInfo* filterButton_ = nullptr;
  TStringList* displayTexts_ = nullptr;
  TkxDataFilterValueList* valueList_ = nullptr;
  // Popup filled the list before the showing's InitPopup.
  bool populated_ = false;
};
