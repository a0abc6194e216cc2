// The lookup items of a text editor as a list of choices with a current key:
// the incremental search and auto-completion locate a typed prefix, the keys
// and the wheel move through the items, and a drop-down editor asks for a
// list control and its size. The editor reaches it only through
// IkxTextEditLookupData. The edit list box is the owner-drawn list a
// drop-down editor shows: empty rows whose text is asked for when drawn.
#pragma once

#include "ControlRef.h"
#include "kxClasses.h"
#include "kxInnerListBox.h"

class TkxCustomTextEdit;
class TkxCustomEditListBox;

// Directions of IkxTextEditLookupData::Go.
enum TkxEditLookupDirection { eldFirst, eldLast, eldNext, eldPrev, eldPageUp, eldPageDown };

struct IkxTextEditLookupData : IInterface {
  KL_INTERFACE_ID(IkxTextEditLookupData, "{7A2E4C91-3B6D-4F0A-9E85-C1D2B3A4F567}")
  virtual bool SetListSize(TSize& ASize) = 0;
  virtual void CloseUp() = 0;
  virtual void DetachList() = 0;
  virtual void DropDown() = 0;
  virtual void DroppedDown(const AnsiString& AFindText) = 0;
  virtual bool HasItemText(const AnsiString& AText) = 0;
  virtual TWinControl* GetList() = 0;
  virtual Variant GetCurrentKey() = 0;
  virtual void GetDisplayText(const Variant& AKey, AnsiString& AText) = 0;
  virtual TNotifyEvent GetOnCurrentKeyChanged() = 0;
  virtual TNotifyEvent GetOnSelectItem() = 0;
  virtual void CalculateListSize(int AMaxHeight, int AWidth, TSize& ASize) = 0;
  virtual void Go(TkxEditLookupDirection ADirection, bool ACircular) = 0;
  virtual void CreateList(TWinControl* AParent) = 0;
  virtual bool IsEmpty() = 0;
  // APoint in screen coordinates.
  virtual bool IsMouseOverList(const TPoint& APoint) = 0;
  // AText becomes the item's first characters, ATail the rest of the item.
  virtual bool Locate(AnsiString& AText, AnsiString& ATail, bool ANext) = 0;
  virtual void SetListBounds(const TRect& ARect) = 0;
  virtual void ItemsChanged() = 0;
  virtual void SelectItem() = 0;
  virtual void SetCurrentKey(const Variant& AKey) = 0;
  virtual void SetOnCurrentKeyChanged(TNotifyEvent AValue) = 0;
  virtual void SetOnSelectItem(TNotifyEvent AValue) = 0;
  virtual void SynchronizeItemIndex() = 0;

 protected:
  ~IkxTextEditLookupData() = default;
};

// ---------------------------------------------------------------------------
// TkxCustomEditListBox

class TkxCustomEditListBox : public TkxCustomInnerListBox {
  KL_CLASS_EXTERN(TkxCustomEditListBox, TkxCustomInnerListBox)
 public:
  // Owner-drawn rows of variable height, no border, hot tracking on.
  explicit TkxCustomEditListBox(TComponent* AOwner);

  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool Value) { hotTrack_ = Value; }
  TNotifyEvent OnSelectItem;

  // The table of virtual operations this class adds, in order.
  // True when the row was drawn here; else the default drawing runs.
  virtual bool DoDrawItem(int AIndex, const TRect& ARect, TOwnerDrawState AState);
  virtual int GetHeightForRows(int ARowCount) { return ARowCount * GetItemHeight(-1); }
  virtual void GetItemText(int AIndex, AnsiString& AText);
  virtual int GetItemHeight(int AIndex);
  virtual void RefreshItemHeights() {}
  virtual void SelectItem(int AIndex);

  bool IsListVisible();
  // Updates the overlay scroll bars, then reports the selection.
  void DoSelectItem();
  // The height of "Wg" in the list's font.
  int GetDefaultItemHeight();
  void RecreateListWindow() { RecreateWnd(); }
  // Appends empty rows or deletes from the end until there are ACount.
  void SetItemCount(int ACount);
  int GetItemIndex() { return ItemIndex(); }

  // The framework's operations it answers.
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void MeasureItem(int Index, int& Height) override;
  void Click() override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;

 private:
  bool hotTrack_ = true;
};

// ---------------------------------------------------------------------------
// TkxCustomTextEditLookupData

class TkxCustomTextEditLookupData : public TkxInterfacedPersistent, public IkxTextEditLookupData {
  KL_CLASS_EXTERN(TkxCustomTextEditLookupData, TkxInterfacedPersistent)
  KL_INTERFACES(TkxInterfacedPersistent, IkxTextEditLookupData)
 public:
  // AOwner is the editor.
  explicit TkxCustomTextEditLookupData(TPersistent* AOwner);
  ~TkxCustomTextEditLookupData() override;

  TkxCustomTextEdit* Edit() const;
  int CurrentKey() const { return currentKey_; }
  int ItemIndex() const { return itemIndex_; }
  TkxCustomEditListBox* List() const { return list_; }

  // The table of virtual operations this class adds, in order. Those the
  // interface names answer it.
  virtual void GetItemText(int AIndex, AnsiString& AText);
  virtual int GetItemCount();
  // The class of the list control; none for a plain text editor.
  virtual TComponentClass GetListClass() { return nullptr; }
  virtual void ListItemIndexChanged(TObject* Sender);
  virtual bool FindItemByPrefix(AnsiString& AText, AnsiString& ATail, bool ANext,
                                bool ASynchronizing);
  virtual void UpdateListItemCount();
  bool SetListSize(TSize& ASize) override {
    (void)ASize;
    return true;
  }
  void DropDown() override {}
  void DroppedDown(const AnsiString& AFindText) override { (void)AFindText; }
  // Letter case ignored.
  bool HasItemText(const AnsiString& AText) override;
  void CalculateListSize(int AMaxHeight, int AWidth, TSize& ASize) override;
  void CreateList(TWinControl* AParent) override;
  void SetListBounds(const TRect& ARect) override;
  void ItemsChanged() override { UpdateListItemCount(); }
  void SynchronizeItemIndex() override;

  // The rest of IkxTextEditLookupData.
  void CloseUp() override { SetItemIndex(currentKey_); }
  void DetachList() override {}
  TWinControl* GetList() override;
  Variant GetCurrentKey() override { return Variant(currentKey_); }
  // Empty for a key outside the items.
  void GetDisplayText(const Variant& AKey, AnsiString& AText) override;
  TNotifyEvent GetOnCurrentKeyChanged() override { return onCurrentKeyChanged_; }
  TNotifyEvent GetOnSelectItem() override { return onSelectItem_; }
  void Go(TkxEditLookupDirection ADirection, bool ACircular) override;
  bool IsEmpty() override { return GetItemCount() == 0; }
  bool IsMouseOverList(const TPoint& APoint) override;
  bool Locate(AnsiString& AText, AnsiString& ATail, bool ANext) override {
    return FindItemByPrefix(AText, ATail, ANext, false);
  }
  void SelectItem() override;
  void SetCurrentKey(const Variant& AKey) override;
  void SetOnCurrentKeyChanged(TNotifyEvent AValue) override { onCurrentKeyChanged_ = AValue; }
  void SetOnSelectItem(TNotifyEvent AValue) override { onSelectItem_ = AValue; }

  // Indexes outside -1..count-1 are ignored.
  void InternalSetCurrentKey(int AIndex);
  void SetItemIndex(int AIndex);
  void DoSelectItem();

 private:
  int currentKey_ = -1;
  int itemIndex_ = -1;
  // Owned by the list's parent; reads nil once freed.
  TControlRef<TkxCustomEditListBox> list_;
  TNotifyEvent onCurrentKeyChanged_;
  TNotifyEvent onSelectItem_;
};
