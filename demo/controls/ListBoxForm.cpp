#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxListBox.h"
#include "kxPopupWindow.h"

namespace {

// A framed popup holding a short list, opened under the edit box.
class TDemoPopup : public TkxCustomPopupWindow {
  KL_CLASS(TDemoPopup, TkxCustomPopupWindow)
 public:
  explicit TDemoPopup(TWinControl* AOwnerControl) : TkxCustomPopupWindow(AOwnerControl) {
    // Owned by the form, so it stays above it; the demo needs no loop of its own.
    SetModalLoop(false);
    SetFrameStyle(1);
    SetFrameColor(clHighlight);
    SetFrameIndent(2);
    SetColor(clWindow);
    auto* list = Create<TkxListBox>(this);
    list->SetParent(this);
    list->SetBounds(0, 0, 180, 110);
    list->Style()->SetBorderStyle(cbsNone);
    for (const char* s : {"Banking", "E-mail", "Shopping", "Travel", "Work"}) list->Items()->Add(s);
    list->SetItemIndex(1);
  }
};

}  // namespace

TListBoxForm::TListBoxForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Controls list box");
  SetBounds(80, 80, 520, 360);
  SetColor(clBtnFace);

  auto* list = Create<TkxListBox>(this);
  list->SetParent(this);
  list->SetBounds(16, 16, 220, 180);
  list->Style()->LookAndFeel()->SetKind(lfUltraFlat);
  list->Style()->SetBorderStyle(cbsUltraFlat);
  list->Style()->SetHotTrack(true);
  for (int i = 1; i <= 40; ++i)
    list->Items()->Add("Account " + IntToStr(i) + " - a long description that needs scrolling");
  list->SetScrollWidth(420);
  list->SetItemIndex(3);

  auto* edit = Create<TEdit>(this);
  edit->SetParent(this);
  edit->SetBounds(270, 16, 200, 22);
  edit->SetText("Category");

  auto* popup = Create<TDemoPopup>(edit);
  popup->SetOwnerBoundsControl(edit);
  popup->SetOwnerBounds(TRect(0, 0, edit->Width(), edit->Height()));
  popup->HandleNeeded();
  // Opened once the form shows and the message loop runs.
  PostMessageA(popup->Handle(), KXM_SHOWPOPUPWINDOW, 0, 0);
}
