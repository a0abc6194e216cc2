// The kinds of items the family's trees are made of: the root of a toolbar's
// tree, the plain command, the submenu (optionally a split button), the
// separator and the item that hosts a control.
#pragma once

#include "BarItems.h"
#include "Controls.h"

// The root of a toolbar's tree.
class TBarRootItem : public TBarCustomItem {
  KL_CLASS_EXTERN(TBarRootItem, TBarCustomItem)
 public:
  explicit TBarRootItem(TComponent* AOwner) : TBarCustomItem(AOwner) {}
};

// A command.
class TBarItem : public TBarCustomItem {
  KL_CLASS_EXTERN(TBarItem, TBarCustomItem)
  KL_PUBLISHED()
 public:
  explicit TBarItem(TComponent* AOwner) : TBarCustomItem(AOwner) {}
};

// An item that opens a popup of its children (or of LinkSubitems' children);
// as a split button (DropdownCombo) its command part runs on its own.
class TBarSubmenuItem : public TBarCustomItem {
  KL_CLASS_EXTERN(TBarSubmenuItem, TBarCustomItem)
  KL_PUBLISHED()
 public:
  explicit TBarSubmenuItem(TComponent* AOwner);

  bool DropdownCombo() const { return ItemTraits().Contains(itComboLike); }
  void SetDropdownCombo(bool Value);
};

// A separator; a blank one takes its space but draws nothing.
class TBarSeparatorItem : public TBarCustomItem {
  KL_CLASS_EXTERN(TBarSeparatorItem, TBarCustomItem)
  KL_PUBLISHED()
 public:
  explicit TBarSeparatorItem(TComponent* AOwner);

  bool Blank() const { return blank_; }
  void SetBlank(bool Value);

  TBarItemViewerClass GetItemViewerClass(TBarView* View) override;

 private:
  bool blank_ = false;
};

// An item that places a control on a toolbar. The item frees its control
// with itself unless KeepControl is set or the control comes from an
// ancestor form.
class TBarControlItem : public TBarCustomItem {
  KL_CLASS_EXTERN(TBarControlItem, TBarCustomItem)
  KL_PUBLISHED()
 public:
  explicit TBarControlItem(TComponent* AOwner);
  TBarControlItem(TComponent* AOwner, TControl* AControl);

  TControl* Control() const { return control_; }
  void SetControl(TControl* Value);
  bool KeepControl() const { return keepControl_; }
  void SetKeepControl(bool Value) { keepControl_ = Value; }

 protected:
  void Link() override;
  void Unlink() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TControl* control_ = nullptr;
  bool keepControl_ = false;
};
