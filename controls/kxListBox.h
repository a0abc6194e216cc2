// The list box of the control family: a container with its style (border,
// colour, font, hot tracking, shadow) around an inner list box that does the
// item work. A data binding decides whether editing keys and clicks are
// allowed and exchanges the selected item's text with a data value.
#pragma once

#include "kxContainer.h"
#include "kxDataBinding.h"
#include "kxInnerListBox.h"

class TkxListBox;

using TkxListBoxDrawItemEvent = TEvent<void(TkxListBox* AControl, TkxCanvas* ACanvas, int AIndex,
                                            TRect ARect, TOwnerDrawState AState)>;
using TkxListBoxMeasureItemEvent = TEvent<void(TkxListBox* AControl, int AIndex, int& AHeight)>;

// The list box inside; its container is the TkxListBox that owns it.
class TkxInnerListBox : public TkxCustomInnerListBox {
  KL_CLASS_EXTERN(TkxInnerListBox, TkxCustomInnerListBox)
 public:
  explicit TkxInnerListBox(TComponent* AOwner) : TkxCustomInnerListBox(AOwner) {}

  TkxListBox* ListBox() const;

  void Click() override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void MeasureItem(int Index, int& Height) override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;

 protected:
  void WndProc(TMessage& Message) override;

 private:
  // Whether the binding lets the user change the selection.
  bool CanModify();
};

class TkxListBox : public TkxContainer {
  KL_CLASS_EXTERN(TkxListBox, TkxContainer)
 public:
  explicit TkxListBox(TComponent* AOwner);
  ~TkxListBox() override;
  void AfterConstruction() override;

  TkxInnerListBox* InnerListBox() const { return innerListBox_; }
  TkxCustomDataBinding* DataBinding() const { return dataBinding_; }

  // Properties of the inner list box.
  TStrings* Items() const { return innerListBox_->Items(); }
  void SetItems(TStrings* Value);
  int ItemHeight() { return innerListBox_->ItemHeight(); }
  void SetItemHeight(int Value) { innerListBox_->SetItemHeight(Value); }
  TListBoxStyle ListStyle() const { return innerListBox_->Style(); }
  void SetListStyle(TListBoxStyle Value) { innerListBox_->SetStyle(Value); }
  int Columns() const { return innerListBox_->Columns(); }
  void SetColumns(int Value);
  bool MultiSelect() const { return innerListBox_->MultiSelect(); }
  void SetMultiSelect(bool Value) { innerListBox_->SetMultiSelect(Value); }
  bool ExtendedSelect() const { return innerListBox_->ExtendedSelect(); }
  void SetExtendedSelect(bool Value) { innerListBox_->SetExtendedSelect(Value); }
  bool Sorted() const { return innerListBox_->Sorted(); }
  void SetSorted(bool Value) { innerListBox_->SetSorted(Value); }
  int TabWidth() const { return innerListBox_->TabWidth(); }
  void SetTabWidth(int Value) { innerListBox_->SetTabWidth(Value); }
  // The inner list box's horizontal scroll extent.
  int ScrollWidth() { return innerListBox_->HorizontalExtent(); }
  void SetScrollWidth(int Value);
  int ItemIndex() { return innerListBox_->ItemIndex(); }
  void SetItemIndex(int Value) { innerListBox_->SetItemIndex(Value); }
  // The height is rounded down to a whole number of items.
  bool IntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool Value);

  void Clear() { innerListBox_->Clear(); }
  // The point is in the list box's coordinates; -1 (or the item count, when
  // not Existing) where no item is.
  int ItemAtPos(const TPoint& P, bool Existing);
  // The whole-item height for a requested height.
  int GetIntegralHeight(int ARequestedHeight);

  TkxListBoxDrawItemEvent OnDrawItem;
  TkxListBoxMeasureItemEvent OnMeasureItem;

  // The table of virtual operations.
  virtual bool DoDrawItem(TkxCanvas* ACanvas, int AIndex, const TRect& ARect,
                          TOwnerDrawState AState);
  virtual TkxCustomDataBindingClass GetDataBindingClass() { return &TkxDataBinding::StaticClass(); }
  virtual TComponentClass GetInnerListBoxClass() { return &TkxInnerListBox::StaticClass(); }

  // The container's operations.
  void DataChange() override;
  void UpdateData() override;
  void SetInnerControlBounds() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  void DoExit() override;

 protected:
  bool CanResize(int& NewWidth, int& NewHeight) override;
  void WndProc(TMessage& Message) override;

 private:
  void BindingDataChange(TObject*) { DataChange(); }
  void BindingDataSetChange(TObject*) { DataSetChange(); }
  void BindingUpdateData(TObject*) { UpdateData(); }
  bool IntegralHeightApplies();
  // The height of item AIndex in the integral-height count (at least 1).
  int ItemHeightForIntegralHeight(int AIndex);

  TkxInnerListBox* innerListBox_ = nullptr;
  TkxCustomDataBinding* dataBinding_ = nullptr;
  bool integralHeight_ = false;
  bool exiting_ = false;
};
