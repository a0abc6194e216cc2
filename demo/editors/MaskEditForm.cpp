/*
 * Builds three mask editors from a small table and gives the first one the focus when the form is
 * shown. The constructor only remembers that editor in a member; DoShow makes it the active
 * control later.
 */
#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxMaskEdit.h"

TMaskEditForm::TMaskEditForm(TComponent* AOwner) : TForm(AOwner) {
  // Layout of the form's label and editor columns.
  constexpr int kLabelLeft = 16;
  constexpr int kEditLeft = 150;
  constexpr int kTop = 20;
  constexpr int kRow = 36;
  BeginLoading();
  SetName("MaskEditForm");
  SetBounds(20, 20, 380, 170);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  struct TRow {
    const char* Label;
    const char* Mask;
    const char* Value;
    bool AlwaysShow;
  };
  // The two date rows share a mask and differ in value and flag: "0102" covers four of the eight
  // digit places and leaves the year blank.
  const TRow rows[] = {
      {"Phone (focused)", "(999)000-0000;1;_", "555123", false},
      {"Date", "!99/99/0000;1;_", "01022026", false},
      {"Date, blanks shown", "!99/99/0000;1;_", "0102", true},
  };
  TkxMaskEdit* edits[3] = {};
  for (int k = 0; k < 3; ++k) {
    auto* label = Create<TLabel>(this);
    label->SetParent(this);
    // Three pixels lower than the editor, to line up the texts: in row 1 the editor is at 56 and
    // the label at 59.
    label->SetBounds(kLabelLeft, kTop + k * kRow + 3, 130, 16);
    label->SetCaption(rows[k].Label);
    edits[k] = Create<TkxMaskEdit>(this);
    edits[k]->SetParent(this);
    edits[k]->SetBounds(kEditLeft, kTop + k * kRow, 200, 21);
    edits[k]->SetTabOrder(k);
    edits[k]->Properties()->SetAutoSelect(false);
    edits[k]->Properties()->SetAlwaysShowBlanksAndLiterals(rows[k].AlwaysShow);
    // The mask is set before the value, so the value meets a finished mask.
    edits[k]->Properties()->SetEditMask(rows[k].Mask);
    edits[k]->SetEditValue(Variant(AnsiString(rows[k].Value)));
  }
  focused_ = edits[0];
}

// The phone number takes the focus once the form can give it.
void TMaskEditForm::DoShow() {
  TForm::DoShow();
  SetActiveControl(focused_);
}
