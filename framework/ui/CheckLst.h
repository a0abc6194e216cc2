// A list box with a check box before each item.
#pragma once

#include "StdCtrls.h"

// An owner-drawn list box whose items carry a check state. A click on an
// item's box or the space bar toggles it (with AllowGrayed through grayed).
// The states travel with their items, also across a recreated window.
class TCheckListBox : public TCustomListBox {
  KL_CLASS_EXTERN(TCheckListBox, TCustomListBox)
 public:
  explicit TCheckListBox(TComponent* AOwner);
  ~TCheckListBox() override;

  bool Checked(int Index) { return State(Index) == cbChecked; }
  void SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int Index);
  void SetState(int Index, TCheckBoxState Value);
  // A disabled item's box does not toggle.
  bool ItemEnabled(int Index);
  void SetItemEnabled(int Index, bool Value);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool Value) { allowGrayed_ = Value; }
  // Whether the boxes are drawn flat (a one-pixel frame) instead of sunken.
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;

  // A box was toggled by the user.
  TNotifyEvent OnClickCheck;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyPress(char& Key) override;
  void WMLButtonDown(TWMLButtonDown& Message) override;
  TObject* ObjectOfData(LPARAM Data) override;
  LPARAM DataOfObject(LPARAM OldData, TObject* AObject) override;
  void FreeItemData(LPARAM Data) override;
  virtual void ClickCheck();

 private:
  struct TItemState;
  TItemState* ItemState(int Index);
  void ToggleClickCheck(int Index);
  void InvalidateItem(int Index);
  int CheckWidth() const { return 15; }
  bool allowGrayed_ = false;
  bool flat_ = true;
};
