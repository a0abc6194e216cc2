#include "BarItemKinds.h"
#include "DemoForms.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace {

// Asks the form to open its popup once it is on the screen.
constexpr UINT WM_OPENDEMOPOPUP = WM_APP + 1;

template <class T>
T* AddItem(TComponent* Owner, TBarCustomItem* Parent, const char* Caption) {
  T* item = Create<T>(Owner);
  item->SetCaption(Caption);
  Parent->Add(item);
  return item;
}

}  // namespace

TPopupMenuDemo::TPopupMenuDemo(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(40, 40, 420, 320);
  TLabel* note = Create<TLabel>(this);
  note->SetParent(this);
  note->SetLeft(12);
  note->SetTop(12);
  note->SetCaption("A popup menu opened at a point of this form:");

  menu_ = Create<TBarSubmenuItem>(this);
  AddItem<TBarItem>(this, menu_, "&New")->SetShortCut(ShortCut('N', TShiftState{ssCtrl}));
  AddItem<TBarItem>(this, menu_, "&Open...\tCtrl+O");
  AddItem<TBarItem>(this, menu_, "&Word wrap")->SetChecked(true);
  AddItem<TBarItem>(this, menu_, "&Paste")->SetEnabled(false);
  AddItem<TBarSeparatorItem>(this, menu_, "");
  auto* recent = AddItem<TBarSubmenuItem>(this, menu_, "Recent &files");
  AddItem<TBarItem>(this, recent, "passwords.qxdb");
  AddItem<TBarItem>(this, menu_, "E&xit\tAlt+F4");
}

void TPopupMenuDemo::BeforeDestruction() {
  FreeAndNil(popup_);
  inherited::BeforeDestruction();
}

void TPopupMenuDemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_OPENDEMOPOPUP) {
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
