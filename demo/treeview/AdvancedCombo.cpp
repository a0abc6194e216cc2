/*
 * Builds a form with four captioned combo boxes from a small table, one row per look, and gives
 * the third box the focus when the form is shown. The constructor only remembers that box in
 * focused_; DoShow passes it on after the base class has run.
 */
#include "DemoForms.h"
#include "KlACtrls.h"
#include "StdCtrls.h"

using namespace kl;

TAdvancedComboForm::TAdvancedComboForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(100, 100, 420, 230);
  struct Row {
    const char* label;
    bool flat, btnFlat, transparent;
    TColor color;
  } rows[] = {
      {"Not flat", false, false, false, clWindow},
      {"Flat, inactive", true, false, false, clWindow},
      {"Flat, with focus", true, false, false, clWindow},
      {"Flat button, transparent", true, true, true, static_cast<TColor>(RGB(255, 250, 215))},
  };
  int top = 20;
  for (const Row& r : rows) {
    TLabel* label = Create<TLabel>(this);
    label->SetParent(this);
    label->SetBounds(16, top + 4, 160, 16);
    label->SetCaption(r.label);
    TKlAdvancedComboBox* box = Create<TKlAdvancedComboBox>(this);
    box->SetParent(this);
    box->SetBounds(190, top, 200, 22);
    box->SetUseXPThemes(false);
    box->SetFlat(r.flat);
    box->SetBtnFlat(r.btnFlat);
    box->SetBtnTransparent(r.transparent);
    box->SetColor(r.color);
    for (const char* item : {"Passwords", "Notes", "Links", "A much longer entry of the list"})
      box->Items()->Add(item);
    box->SetText(r.label);
    // r is a reference into rows, so its address tells the row; with a copy the test could not
    // match.
    if (&r == &rows[2]) focused_ = box;
    // The boxes stand at 20, 65, 110 and 155.
    top += 45;
  }
}

// The third box takes the focus once the form can give it.
void TAdvancedComboForm::DoShow() {
  TForm::DoShow();
  SetActiveControl(focused_);
}
