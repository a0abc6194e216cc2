/*
 * Fills a submenu item with different kinds of commands and opens it as a popup window at a fixed
 * client point. Showing the form posts a private message, whose handler creates the popup after
 * the show message is done. The form keeps the popup until BeforeDestruction frees it.
 */
#include "BarItemKinds.h"
#include "DemoForms.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace {

// Asks the form to open its popup once it is on the screen.
constexpr UINT WM_OPENDEMOPOPUP = WM_APP + 1;

}  // namespace

TPopupMenuDemo::TPopupMenuDemo(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(40, 40, 420, 320);
  TLabel* note = Create<TLabel>(this);
  note->SetParent(this);
  note->SetLeft(12);
  note->SetTop(12);
  note->SetCaption("A popup menu opened at a point of this form:");

  menu_ = Create<TBarSubmenuItem>(this);
  AddDemoItem<TBarItem>(this, menu_, "&New")->SetShortCut(ShortCut('N', TShiftState{ssCtrl}));
  AddDemoItem<TBarItem>(this, menu_, "&Open...\tCtrl+O");
  AddDemoItem<TBarItem>(this, menu_, "&Word wrap")->SetChecked(true);
  AddDemoItem<TBarItem>(this, menu_, "&Paste")->SetEnabled(false);
  AddDemoItem<TBarSeparatorItem>(this, menu_, "");
  auto* recent = AddDemoItem<TBarSubmenuItem>(this, menu_, "Recent &files");
  AddDemoItem<TBarItem>(this, recent, "passwords.qxdb");
  AddDemoItem<TBarItem>(this, menu_, "E&xit\tAlt+F4");
}

void TPopupMenuDemo::BeforeDestruction() {
  // The popup goes before the inherited teardown, while menu_ and its items, which the form owns,
  // still exist.
  FreeAndNil(popup_);
  inherited::BeforeDestruction();
}

void TPopupMenuDemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_OPENDEMOPOPUP) {
    // A later show posts the message again; the popup is then already set and no second one is
    // made.
    if (!popup_) {
      const TPoint at = ClientToScreen(TPoint(24, 40));
      popup_ = menu_->CreatePopup(nullptr, nullptr, false, false, false, at, 0);
    }
    return;
  }
  inherited::WndProc(Message);
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam)
    PostMessageA(Handle(), WM_OPENDEMOPOPUP, 0, 0);
}
