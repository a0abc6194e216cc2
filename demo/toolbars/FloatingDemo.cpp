/*
 * Builds a form whose dock holds two toolbars, then lifts the second one out of it. The
 * constructor docks both. Each time the form is shown, WndProc posts a private message to the
 * form, and the handler for it reads the form's place on the screen to float the toolbar beside
 * it.
 */
#include "BarDock.h"
#include "BarFloatingWindowParent.h"
#include "DemoForms.h"

namespace {

// Asks the form to float its second toolbar once the form is on the screen.
constexpr UINT WM_FLOATDEMOTOOLBAR = WM_APP + 3;

TBarToolbar* DemoToolbar(TForm* Form, TBarDock* Dock, const char* Name, const char* Caption,
                         std::initializer_list<const char*> Items) {
  auto* toolbar = Create<TBarToolbar>(Form);
  toolbar->SetName(Name);
  toolbar->SetCaption(Caption);
  for (const char* item : Items) AddDemoItem<TBarItem>(Form, toolbar->Items(), item);
  toolbar->SetParent(Dock);
  return toolbar;
}

}  // namespace

TFloatingToolbarsDemo::TFloatingToolbarsDemo(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(40, 60, 380, 240);
  auto* dock = Create<TBarDock>(this);
  dock->SetName("TopDock");
  dock->SetParent(this);
  DemoToolbar(this, dock, "StandardBar", "Standard", {"New", "Open", "Save"});
  floating_ = DemoToolbar(this, dock, "FormatBar", "Format", {"Bold", "Italic", "Underline"});
  floating_->SetDockRow(1);
  // Shown even while another program is active, its caption then inactive.
  floating_->SetHideWhenInactive(false);

  TLabel* note = Create<TLabel>(this);
  note->SetParent(this);
  note->SetLeft(12);
  note->SetTop(120);
  note->SetCaption("The Format toolbar floats beside the form.");
}

void TFloatingToolbarsDemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_FLOATDEMOTOOLBAR) {
    // The position is stored before the state changes, so the toolbar has a place to go when it
    // starts to float. With the bounds from the constructor it is x = 40 + 380 + 16 = 436 and y =
    // 60 + 40 = 100.
    floating_->StoreFloatingPosition(TPoint(Left() + Width() + 16, Top() + 40));
    floating_->SetFloatingState(true);
    return;
  }
  inherited::WndProc(Message);
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam)
    PostMessageA(Handle(), WM_FLOATDEMOTOOLBAR, 0, 0);
}
