#include "BarItemKinds.h"
#include "DemoForms.h"
#include "StdCtrls.h"

namespace {

// Asks the form to open its File submenu once it is on the screen.
constexpr UINT WM_OPENDEMOMENU = WM_APP + 2;

}  // namespace

TMenuBarDemo::TMenuBarDemo(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(40, 40, 200, 240);
  toolbar_ = Create<TBarToolbar>(this);
  toolbar_->SetName("TBToolbar1");
  toolbar_->SetAlign(alTop);
  toolbar_->SetCaption("Menu");
  toolbar_->SetProcessShortCuts(true);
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
  note->SetCaption("More titles wait behind the chevron.");
}

void TMenuBarDemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_OPENDEMOMENU) {
    TBarView* view = toolbar_->View();
    for (int i = 0; i < view->ViewerCount(); ++i)
      if (view->Viewers(i)->Item() == file_) view->Select(view->Viewers(i), false);
    view->OpenSubPopup(true);
    return;
  }
  inherited::WndProc(Message);
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam) PostMessageA(Handle(), WM_OPENDEMOMENU, 0, 0);
}
