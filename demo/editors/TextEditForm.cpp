#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxTextEdit.h"

TTextEditForm::TTextEditForm(TComponent* AOwner) : TForm(AOwner) {
  // Layout of the form's label and editor columns.
  constexpr int kLabelLeft = 16;
  constexpr int kEditLeft = 150;
  constexpr int kTop = 20;
  constexpr int kRow = 36;
  BeginLoading();
  SetName("TextEditForm");
  SetBounds(20, 20, 380, 170);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  const char* const labels[] = {"Plain", "Master password", "Right-aligned"};
  TkxTextEdit* edits[3] = {};
  for (int k = 0; k < 3; ++k) {
    auto* label = Create<TLabel>(this);
    label->SetParent(this);
    label->SetBounds(kLabelLeft, kTop + k * kRow + 3, 120, 16);
    label->SetCaption(labels[k]);
    edits[k] = Create<TkxTextEdit>(this);
    edits[k]->SetParent(this);
    edits[k]->SetBounds(kEditLeft, kTop + k * kRow, 200, 21);
    edits[k]->SetTabOrder(k);
  }
  edits[0]->SetText("search text");
  // As the application sets its master-password boxes.
  edits[1]->Properties()->SetEchoMode(eemPassword);
  edits[1]->Properties()->SetMaxLength(14);
  edits[1]->SetText("Tr0ub4dor&3");
  // Painted by its view info while it has no focus.
  edits[2]->Properties()->Alignment()->SetHorz(taRightJustify);
  edits[2]->SetText("1,234.50");
}
