/*
 * Sets up the concrete item kinds. Each kind is mostly a set of traits chosen in its constructor,
 * which the viewers read to decide on drawing, clicks and accessibility, plus a table of published
 * properties. The command and the submenu share one property list. The control item also manages
 * the lifetime of the control it hosts, through Link, Notification and Unlink.
 */
#include "BarItemKinds.h"

#include <algorithm>
#include <array>
#include <utility>

#include "BarItemViewer.h"
#include "BasicActions.h"

namespace {

// What TBarItem and TBarSubmenuItem both publish. The values an action
// supplies are stored only when it does not.
std::array<TPropInfo, 18> CommandItemProps() {
  using I = TBarCustomItem;
  // The list fills the array exactly. A new entry means raising the 18 here and in both users, and
  // moving the submenu's own slots up; an entry too many does not compile, while one too few
  // leaves an empty slot at the end.
  return {
      Published<&I::Action, &I::SetAction>("Action"),
      Published<&I::AutoCheck, &I::SetAutoCheck>("AutoCheck").Default(false),
      Published<&I::Caption, &I::SetCaption>("Caption").StoredIf<&I::IsCaptionStored>(),
      Published<&I::Checked, &I::SetChecked>("Checked")
          .Default(false)
          .StoredIf<&I::IsCheckedStored>(),
      Published<&I::DisplayMode, &I::SetDisplayMode>("DisplayMode").Default(nbdmDefault),
      Published<&I::Enabled, &I::SetEnabled>("Enabled")
          .Default(true)
          .StoredIf<&I::IsEnabledStored>(),
      Published<&I::GroupIndex, &I::SetGroupIndex>("GroupIndex").Default(0),
      Published<&I::HelpContext, &I::SetHelpContext>("HelpContext")
          .Default(0)
          .StoredIf<&I::IsHelpContextStored>(),
      Published<&I::Hint, &I::SetHint>("Hint").StoredIf<&I::IsHintStored>(),
      Published<&I::ImageIndex, &I::SetImageIndex>("ImageIndex")
          .Default(-1)
          .StoredIf<&I::IsImageIndexStored>(),
      Published<&I::Images, &I::SetImages>("Images"),
      Published<&I::InheritOptions, &I::SetInheritOptions>("InheritOptions").Default(true),
      Published<&I::MaskOptions, &I::SetMaskOptions>("MaskOptions").Default(TBarItemOptions()),
      Published<&I::Options, &I::SetOptions>("Options").Default(TBarItemOptions()),
      Published<&I::ShortCut, &I::SetShortCut>("ShortCut")
          .Default(TShortCut(0))
          .StoredIf<&I::IsShortCutStored>(),
      Published<&I::Visible, &I::SetVisible>("Visible")
          .Default(true)
          .StoredIf<&I::IsVisibleStored>(),
      Published<&I::OnClick>("OnClick").StoredIf<&I::IsOnClickStored>(),
      Published<&I::OnSelect>("OnSelect"),
  };
}

}  // namespace

// ---------------------------------------------------------------------------
// TBarItem

const TPropTable& TBarItem::PublishedProperties() {
  static const std::array<TPropInfo, 18> props = CommandItemProps();
  // The table is handed the address and count of props, so props is static too and is built first.
  static const TPropTable table{PropTableOf(&inherited::StaticClass()), props.data(),
                                static_cast<int>(props.size())};
  return table;
}

// ---------------------------------------------------------------------------
// TBarSubmenuItem

TBarSubmenuItem::TBarSubmenuItem(TComponent* AOwner) : TBarCustomItem(AOwner) {
  // Added to the base traits, not put in their place, so a submenu stays whatever a plain item is.
  SetItemTraits(ItemTraits() + itOpensSubmenu + itSubmenuMarker);
}

void TBarSubmenuItem::SetDropdownCombo(bool Value) {
  if (DropdownCombo() == Value) return;
  // The trait is the only record of the split button state; DropdownCombo() reads it back. It
  // affects the size as well as the look, because CalcSize adds a separate arrow part for it.
  SetItemTraits(Value ? ItemTraits() + itComboLike : ItemTraits() - itComboLike);
  Change(true);
}

const TPropTable& TBarSubmenuItem::PublishedProperties() {
  static const std::array<TPropInfo, 22> props = [] {
    std::array<TPropInfo, 22> all{};
    const std::array<TPropInfo, 18> common = CommandItemProps();
    // Slots 0 to 17 hold the shared list, 18 to 21 the submenu's own properties.
    std::copy(common.begin(), common.end(), all.begin());
    using S = TBarSubmenuItem;
    using I = TBarCustomItem;
    all[18] = Published<&S::DropdownCombo, &S::SetDropdownCombo>("DropdownCombo").Default(false);
    all[19] = Published<&I::LinkSubitems, &I::SetLinkSubitems>("LinkSubitems");
    all[20] = Published<&I::SubMenuImages, &I::SetSubMenuImages>("SubMenuImages");
    all[21] = Published<&I::OnPopup>("OnPopup");
    return all;
  }();
  static const TPropTable table{PropTableOf(&inherited::StaticClass()), props.data(),
                                static_cast<int>(props.size())};
  return table;
}

// ---------------------------------------------------------------------------
// TBarSeparatorItem

TBarSeparatorItem::TBarSeparatorItem(TComponent* AOwner) : TBarCustomItem(AOwner) {
  // itDivider gives the separator its accessible role, and itPassesClicks makes the viewer's
  // MouseUp skip execution.
  SetItemTraits(ItemTraits() - itSelectable - itRepaintsOnSelect - itRepaintsOnHover + itDivider +
                itPassesClicks);
}

TBarItemViewerClass TBarSeparatorItem::GetItemViewerClass(TBarView* View) {
  (void)View;
  return &TBarSeparatorItemViewer::StaticClass();
}

void TBarSeparatorItem::SetBlank(bool Value) {
  if (blank_ == Value) return;
  blank_ = Value;
  // Blank changes only what is painted: the separator viewer's CalcSize never looks at it.
  Change(false);
}

const TPropTable& TBarSeparatorItem::PublishedProperties() {
  using S = TBarSeparatorItem;
  using I = TBarCustomItem;
  static const TPropInfo props[] = {
      Published<&S::Blank, &S::SetBlank>("Blank").Default(false),
      Published<&I::Hint, &I::SetHint>("Hint").StoredIf<&I::IsHintStored>(),
      Published<&I::Visible, &I::SetVisible>("Visible")
          .Default(true)
          .StoredIf<&I::IsVisibleStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TBarControlItem

TBarControlItem::TBarControlItem(TComponent* AOwner) : TBarControlItem(AOwner, nullptr) {}

TBarControlItem::TBarControlItem(TComponent* AOwner, TControl* AControl)
    : TBarCustomItem(AOwner), control_(AControl) {
  // The item itself is neither selected nor clicked; that is left to the hosted control.
  SetItemTraits(ItemTraits() - itSelectable + itPassesClicks);
}

void TBarControlItem::Link() {
  inherited::Link();
  // The constructor only stores its control, so the notice of the control's destruction is
  // requested here.
  if (control_) control_->FreeNotification(this);
}

void TBarControlItem::SetControl(TControl* Value) {
  if (control_ == Value) return;
  // Stored before Change, so whoever reacts to the change already sees the new control.
  control_ = Value;
  if (Value) Value->FreeNotification(this);
  Change(true);
}

void TBarControlItem::Notification(TComponent* AComponent, TOperation Operation) {
  // The inherited handler may bring this item to its end, so the token is asked before control_ is
  // read again.
  TLiveToken alive(this);
  inherited::Notification(AComponent, Operation);
  // A control that was replaced earlier no longer matches control_, so its removal changes nothing
  // here.
  if (alive && Operation == opRemove && AComponent && AComponent == control_) SetControl(nullptr);
}

void TBarControlItem::Unlink() {
  // The control goes first, quietly: the item is going too, so nobody needs
  // to hear that it lost its control.
  TControl* control = std::exchange(control_, nullptr);
  // A kept control, or one from an ancestor form, lives on; the item has merely forgotten it.
  if (control && !keepControl_ && !control->ComponentState().Contains(csAncestor)) {
    // Withdrawn before Free, so the dying control does not report back to an item that is being
    // taken apart.
    RemoveFreeNotification(control);
    control->Free();
  }
  inherited::Unlink();
}

const TPropTable& TBarControlItem::PublishedProperties() {
  // KeepControl is not in the table, so it has to be set from code.
  static const TPropInfo props[] = {
      Published<&TBarControlItem::Control, &TBarControlItem::SetControl>("Control"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TBarRootItem)
KL_CLASS_IMPL(TBarItem)
KL_CLASS_IMPL(TBarSubmenuItem)
KL_CLASS_IMPL(TBarSeparatorItem)
KL_CLASS_IMPL(TBarControlItem)
