#include "DemoForms.h"
#include "kxGroupBox.h"
#include "kxRadioGroup.h"

TOptionsPageForm::TOptionsPageForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(100, 100, 420, 250);
  SetColor(clBtnFace);

  auto* format = Create<TkxRadioGroup>(this);
  format->SetParent(this);
  format->SetBounds(12, 12, 390, 90);
  format->SetCaption("Export format");
  format->Properties()->SetColumns(2);
  for (const char* caption : {"&Text file", "&HTML page", "&XML document"})
    format->Properties()->Items()->Add()->SetCaption(caption);
  format->SetItemIndex(1);
  // Painted by the look-and-feel painters rather than the system theme.
  format->Style()->LookAndFeel()->SetNativeStyle(false);

  // A box with its caption along the left side, holding two free radio buttons.
  auto* box = Create<TkxCustomGroupBox>(this);
  box->SetParent(this);
  box->SetBounds(12, 112, 390, 110);
  box->SetCaption("Generator");
  box->SetAlignment(alLeftCenter);
  box->Style()->LookAndFeel()->SetNativeStyle(false);
  const char* const captions[] = {"Letters and &digits", "&Pronounceable words"};
  for (int i = 0; i < 2; ++i) {
    auto* button = Create<TkxRadioButton>(this);
    button->SetParent(box);
    button->SetBounds(40, 20 + i * 32, 200, 22);
    button->SetCaption(captions[i]);
    button->SetChecked(i == 0);
    button->LookAndFeel()->SetNativeStyle(false);
  }
}
