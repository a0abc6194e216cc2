// The tab control's go dialog: a small popup list of the tabs that can be
// chosen, opened from the go button; choosing an item activates its tab.
#pragma once

#include "kxInnerListBox.h"
#include "kxPC.h"
#include "kxPopupWindow.h"

// The tab an item of the list stands for, by its index in Tabs.
class TkxTabIndex : public TObject {
  KL_CLASS_EXTERN(TkxTabIndex, TObject)
 public:
  explicit TkxTabIndex(int AIndex) : Index(AIndex) {}
  int Index;
};

// The list: no border, keys and mouse that choose an item.
class TkxPCGoDialogListBox : public TkxCustomInnerListBox {
  KL_CLASS_EXTERN(TkxPCGoDialogListBox, TkxCustomInnerListBox)
 public:
  explicit TkxPCGoDialogListBox(TComponent* AOwner);

  // Enter chooses the current item, Esc none.
  void KeyDown(WORD& Key, TShiftState Shift) override;
  // The current item follows the pointer while the list holds no capture.
  void MouseMove(TShiftState Shift, int X, int Y) override;
  // Releasing the left button over an item chooses it.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Makes the item current (-1: none) and calls the selection hook.
  void Choose(int AItem);

  TNotifyEvent OnSelect;
};

// Paints the dialog's border: two raised one-pixel edges.
class TkxPCGoDialogViewInfo : public TkxContainerViewInfo {
  KL_CLASS_EXTERN(TkxPCGoDialogViewInfo, TkxContainerViewInfo)
 public:
  void InternalPaint(TkxCanvas* ACanvas) override;
};

class TkxPCGoDialog : public TkxCustomPopupWindow {
  KL_CLASS_EXTERN(TkxPCGoDialog, TkxCustomPopupWindow)
 public:
  explicit TkxPCGoDialog(TkxCustomTabControl* AControl);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TkxCustomTabControl* Control() const { return control_; }
  TkxPCGoDialogListBox* ListBox() const { return listBox_; }
  // Before the popup: the tab to select first; after it: the chosen tab (-1 none).
  int ChosenTab() const { return chosenTab_; }
  void SetChosenTab(int Value) { chosenTab_ = Value; }
  // The enabled visible tabs in visible order (or sorted), the stored tab selected.
  void FillList();
  // Aligns the popup with the go button, sizes it and pops it up.
  void ShowDialog();
  // At most seven rows, 125 pixels of list, room for the scroll bars it needs.
  void CalculateSize() override;
  void SetSorted(bool Value);
  // The list's selection hook: the current item's tab is chosen, the popup closes.
  void CloseUp(TObject* Sender);
  TkxContainerViewInfoClass GetViewInfoClass() override {
    return &TkxPCGoDialogViewInfo::StaticClass();
  }

 protected:
  void Resize() override;

 private:
  void ClearList();
  void UpdateViewInfo();

  TkxCustomTabControl* control_;
  TkxPCGoDialogListBox* listBox_ = nullptr;
  int chosenTab_ = -1;
};
