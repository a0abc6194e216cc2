#include "BarItemKinds.h"
#include "DemoForms.h"
#include "StdCtrls.h"

namespace {

// Asks the form to open its File submenu once it is on the screen.
constexpr UINT WM_OPENDEMOMENU = WM_APP + 2;

// Presses Alt+F on the keyboard, as a user would.
void PressAltF() {
  INPUT keys[4]{};
  const WORD codes[4] = {VK_MENU, 'F', 'F', VK_MENU};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.wScan = static_cast<WORD>(MapVirtualKeyA(codes[i], MAPVK_VK_TO_VSC));
    keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
}

}  // namespace

TMenuBarDemo::TMenuBarDemo(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(40, 40, 200, 240);
  toolbar_ = Create<TBarToolbar>(this);
  toolbar_->SetName("TBToolbar1");
  toolbar_->SetAlign(alTop);
  toolbar_->SetCaption("Menu");
  // A menu bar: Alt alone and Alt+letter open its menus in the menu loop.
  // The titles that do not fit still wait behind the chevron.
  toolbar_->SetMenuBar(true);
  toolbar_->SetShrinkMode(kbsmChevron);
  toolbar_->SetParent(this);
  TBarCustomItem* items = toolbar_->Items();
  // Stored items keep their order of priority.
  auto loaded = [this, items](const char* Caption) {
    auto* sub = Create<TBarSubmenuItem>(this);
    sub->IncludeState(csLoading);
    sub->SetCaption(Caption);
    items->Add(sub);
    sub->ExcludeState(csLoading);
    return sub;
  };
  file_ = loaded("&File");
  AddDemoItem<TBarItem>(this, file_, "&New database...");
  AddDemoItem<TBarItem>(this, file_, "&Open...")->SetShortCut(VK_F2);
  AddDemoItem<TBarSeparatorItem>(this, file_, "");
  AddDemoItem<TBarItem>(this, file_, "E&xit");
  AddDemoItem<TBarItem>(this, loaded("&Edit"), "&Find...");
  AddDemoItem<TBarItem>(this, loaded("&View"), "&Toolbar");
  AddDemoItem<TBarItem>(this, loaded("&Accounts"), "&Add account");
  AddDemoItem<TBarItem>(this, loaded("&Tools"), "&Options...");
  AddDemoItem<TBarItem>(this, loaded("&Help"), "&About...");

  TLabel* note = Create<TLabel>(this);
  note->SetParent(this);
  note->SetLeft(12);
  note->SetTop(150);
  note->SetCaption("Alt or Alt+letter opens a menu.");
  TLabel* more = Create<TLabel>(this);
  more->SetParent(this);
  more->SetLeft(12);
  more->SetTop(170);
  more->SetCaption("More titles wait behind the chevron.");
}

void TMenuBarDemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_OPENDEMOMENU) {
    // The File menu opens as Alt+F opens it: the keys go through the form
    // to the menu bar, which runs its menu loop (Escape or a click outside
    // closes it).
    SetForegroundWindow(Handle());
    PressAltF();
    return;
  }
  if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) == SC_KEYMENU &&
      LOWORD(Message.LParam) != VK_SPACE && !GetCapture()) {
    // The framework hands the menu keys of other forms to the application's
    // hooks, where the menu bar takes them, but not those of the main form,
    // which this form is here; it hands them on itself.
    if (Perform(CM_APPSYSCOMMAND, 0, reinterpret_cast<LPARAM>(&Message)) != 0) return;
  }
  inherited::WndProc(Message);
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam) PostMessageA(Handle(), WM_OPENDEMOMENU, 0, 0);
}
