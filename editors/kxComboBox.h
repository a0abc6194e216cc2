// The drop-down editor whose popup is a list of strings: the lookup items,
// shown in an owner-drawn list box that the combo box's lookup data creates,
// sizes and fits to whole rows. The drop-down list style decides whether the
// text is free, must be an item, or is always an item; rows can be drawn and
// measured by the application, and a double click can step through the items.
#pragma once

#include "kxDropDownEdit.h"
#include "kxTextEditLookupData.h"

class TkxCustomComboBox;
class TkxComboBoxProperties;

// How typing relates to the items.
enum TkxEditDropDownListStyle : uint8_t { lsEditFixedList, lsEditList, lsFixedList };
KL_ENUM_INFO(TkxEditDropDownListStyle, "lsEditFixedList", "lsEditList", "lsFixedList")

// Draws a row instead of the default drawing.
using TkxEditDrawItemEvent = TEvent<void(TkxCustomComboBox* AControl, TkxCanvas* ACanvas,
                                         int AIndex, const TRect& ARect, TOwnerDrawState AState)>;
// Gives a row its height.
using TkxEditMeasureItemEvent =
    TEvent<void(TkxCustomComboBox* AControl, int AIndex, TkxCanvas* ACanvas, int& AHeight)>;

// ---------------------------------------------------------------------------
// TkxCustomComboBoxProperties

class TkxCustomComboBoxProperties : public TkxCustomDropDownEditProperties {
  KL_CLASS_EXTERN(TkxCustomComboBoxProperties, TkxCustomDropDownEditProperties)
 public:
  explicit TkxCustomComboBoxProperties(TPersistent* AOwner);

  static TkxCustomEditViewDataClass ClassGetViewDataClass();
  static TkxCustomEditClass ClassGetContainerClass();

  void Assign(TPersistent* Source) override;
  TClass GetLookupDataClass() override;
  bool UsesLookupData() override { return true; }
  int GetLookupPageSize() override { return dropDownRows_; }
  TkxEditEditingStyle GetEditingStyle() override;
  bool DropsDownOnClick() override { return dropDownListStyle_ == lsFixedList; }
  TkxCustomEditPopupWindowClass GetPopupWindowClass() override;

  TkxEditDropDownListStyle DropDownListStyle() const { return dropDownListStyle_; }
  void SetDropDownListStyle(TkxEditDropDownListStyle Value);
  int DropDownRows() const { return dropDownRows_; }
  // Values below 1 are ignored.
  void SetDropDownRows(int Value);
  // Below 1: the list font's height of "Wg".
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int Value);
  bool Revertable() const { return revertable_; }
  void SetRevertable(bool Value) { revertable_ = Value; }

  // Aliases of the drop-down settings.
  bool DropDownAutoWidth() const { return PopupAutoSize(); }
  void SetDropDownAutoWidth(bool Value) { SetPopupAutoSize(Value); }
  bool DropDownSizeable() const { return PopupSizeable(); }
  void SetDropDownSizeable(bool Value) { SetPopupSizeable(Value); }
  int DropDownWidth() const { return PopupWidth(); }
  void SetDropDownWidth(int Value) { SetPopupWidth(Value); }

  TkxEditDrawItemEvent OnDrawItem;
  TkxEditMeasureItemEvent OnMeasureItem;

 private:
  TkxEditDropDownListStyle dropDownListStyle_ = lsEditList;
  int dropDownRows_ = 8;
  int itemHeight_ = 0;
  bool revertable_ = false;
};

class TkxComboBoxProperties : public TkxCustomComboBoxProperties {
  KL_CLASS_META_EXTERN(TkxComboBoxProperties, TkxCustomComboBoxProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomComboBoxProperties::TkxCustomComboBoxProperties;
  // The lookup items.
  TStrings* Items() const { return LookupItems(); }
  void SetItems(TStrings* Value) { SetLookupItems(Value); }
  bool Sorted() const { return LookupItemsSorted(); }
  void SetSorted(bool Value) { SetLookupItemsSorted(Value); }
};

// ---------------------------------------------------------------------------
// TkxCustomComboBoxViewData

class TkxCustomComboBoxViewData : public TkxCustomDropDownEditViewData {
  KL_CLASS_EXTERN(TkxCustomComboBoxViewData, TkxCustomDropDownEditViewData)
 public:
  using TkxCustomDropDownEditViewData::TkxCustomDropDownEditViewData;
  bool IsComboBoxStyle() override { return true; }
};

// ---------------------------------------------------------------------------
// TkxComboBoxListBox

// The list in a combo box's popup: rows drawn and measured through the
// properties' events, the row under the released mouse chosen with
// acceptance. Its combo box is the popup window's owner control.
class TkxComboBoxListBox : public TkxCustomEditListBox {
  KL_CLASS_EXTERN(TkxComboBoxListBox, TkxCustomEditListBox)
 public:
  explicit TkxComboBoxListBox(TComponent* AOwner);

  // Nil while the list is not in a combo box's popup.
  TkxCustomComboBox* ComboBox() const;

  bool DoDrawItem(int AIndex, const TRect& ARect, TOwnerDrawState AState) override;
  int GetHeightForRows(int ARowCount) override;
  void GetItemText(int AIndex, AnsiString& AText) override;
  int GetItemHeight(int AIndex) override;
  // Re-creates the window when the rows' heights may have changed, so that
  // every row is measured again.
  void RefreshItemHeights() override;
  void SelectItem(int AIndex) override;

  void MeasureItem(int Index, int& Height) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

  bool FirstHeightRefresh() const { return firstHeightRefresh_; }
  // How often the window was re-created to measure the rows again.
  int HeightRecreations() const { return heightRecreations_; }

 protected:
  void Resize() override;

 private:
  bool firstHeightRefresh_ = true;
  bool measureEventAssigned_ = false;
  int lastItemHeight_ = 0;
  int heightRecreations_ = 0;
};

// ---------------------------------------------------------------------------
// TkxComboBoxLookupData

class TkxComboBoxLookupData : public TkxCustomTextEditLookupData {
  KL_CLASS_EXTERN(TkxComboBoxLookupData, TkxCustomTextEditLookupData)
 public:
  using TkxCustomTextEditLookupData::TkxCustomTextEditLookupData;

  TkxCustomComboBox* ComboBox() const;
  TkxComboBoxListBox* ComboList() const { return static_cast<TkxComboBoxListBox*>(List()); }

  TComponentClass GetListClass() override { return &TkxComboBoxListBox::StaticClass(); }
  void CreateList(TWinControl* AParent) override;
  // Rows up to DropDownRows; the widest item plus the vertical bar when
  // rows are hidden, the horizontal bar when AWidth cuts the items.
  void CalculateListSize(int AMaxHeight, int AWidth, TSize& ASize) override;
  // Fits a size the user drags to whole rows.
  bool SetListSize(TSize& ASize) override;
};

// ---------------------------------------------------------------------------
// TkxComboBoxPopupWindow

class TkxComboBoxPopupWindow : public TkxCustomEditPopupWindow {
  KL_CLASS_META_EXTERN(TkxComboBoxPopupWindow, TkxCustomEditPopupWindow, TkxCustomEditPopupWindowMeta)
 public:
  using TkxCustomEditPopupWindow::TkxCustomEditPopupWindow;
  // A size the user gave stays; else the list's size or the set size.
  void CalculateSize() override;
};

// ---------------------------------------------------------------------------
// TkxCustomComboBoxInnerEdit

class TkxCustomComboBoxInnerEdit : public TkxCustomDropDownInnerEdit {
  KL_CLASS_EXTERN(TkxCustomComboBoxInnerEdit, TkxCustomDropDownInnerEdit)
 public:
  using TkxCustomDropDownInnerEdit::TkxCustomDropDownInnerEdit;

 protected:
  // Releasing the mouse fires no click: the combo box's click is the change
  // of the chosen item.
  void WndProc(TMessage& Message) override;
};

// ---------------------------------------------------------------------------
// TkxCustomComboBox

class TkxCustomComboBox : public TkxCustomDropDownEdit {
  KL_CLASS_EXTERN(TkxCustomComboBox, TkxCustomDropDownEdit)
 public:
  explicit TkxCustomComboBox(TComponent* AOwner, bool AIsInplace = false);

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();
  static TComponentClass ClassGetInnerControlClass() {
    return &TkxCustomComboBoxInnerEdit::StaticClass();
  }

  TkxCustomComboBoxProperties* ActiveProperties() {
    return static_cast<TkxCustomComboBoxProperties*>(GetActiveProperties());
  }
  TkxCustomComboBoxProperties* Properties() const {
    return static_cast<TkxCustomComboBoxProperties*>(TkxCustomEdit::Properties());
  }

  // The lookup data's current key; -1 for none.
  int ItemIndex();
  // An index outside the items changes nothing; a change fires OnClick and
  // leaves Modified false.
  void SetItemIndex(int AValue);
  TkxComboBoxLookupData* GetLookupDataObject() const {
    return static_cast<TkxComboBoxLookupData*>(LookupData());
  }
  // Forgets the popup height: the remembered in-place one, or the set one
  // (which then reads the minimum).
  void ResetPopupHeight();

  void Activate(TkxCustomEditData*& AEditData) override;
  bool CanDropDown() override;
  void InnerControlChanged(TObject* Sender) override;
  void DblClick() override;
  void CalculatePopupSize(TSize& ASize) override;
  void SetupPopupWindow() override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void PopupWindowShowed(TObject* Sender) override;

 protected:
  void WndProc(TMessage& Message) override;
};

class TkxComboBox : public TkxCustomComboBox {
  KL_CLASS_EXTERN(TkxComboBox, TkxCustomComboBox)
  KL_PUBLISHED()
 public:
  using TkxCustomComboBox::TkxCustomComboBox;
  TkxComboBoxProperties* ActiveProperties() {
    return static_cast<TkxComboBoxProperties*>(GetActiveProperties());
  }
  TkxComboBoxProperties* Properties() const {
    return static_cast<TkxComboBoxProperties*>(TkxCustomEdit::Properties());
  }
  // Assigns into the own properties.
  void SetProperties(TkxComboBoxProperties* Value);
};

// Registers the combo box's and the popup editor's published properties
// classes with their descriptions.
extern const TUnitEntry kxComboBoxUnit;
