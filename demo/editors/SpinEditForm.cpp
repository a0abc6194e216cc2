/*
 * Builds three spin editors from a table of button layouts, value types and start values, and adds
 * a mask editor with a pattern in a fourth row. Labels and editors take their height from the same
 * row number, so they stay side by side.
 */
#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxMaskEdit.h"
#include "kxSpinEdit.h"

TSpinEditForm::TSpinEditForm(TComponent* AOwner) : TForm(AOwner) {
  // Layout of the form's label and editor columns.
  constexpr int kLabelLeft = 16;
  constexpr int kEditLeft = 170;
  constexpr int kTop = 20;
  constexpr int kRow = 36;
  BeginLoading();
  SetName("SpinEditForm");
  SetBounds(20, 20, 420, 210);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  auto addLabel = [this](int ARow, const char* ACaption) {
    auto* label = Create<TLabel>(this);
    label->SetParent(this);
    label->SetBounds(kLabelLeft, kTop + ARow * kRow + 3, 150, 16);
    label->SetCaption(ACaption);
  };
  struct Spin {
    const char* caption;
    TkxSpinEditButtonsPosition position;
    bool fast;
    TkxSpinEditValueType type;
    double value;
  };
  const Spin spins[] = {
      {"Stacked buttons", sbpVert, false, vtInt, 42},
      {"Right, fast buttons", sbpHorzRight, true, vtInt, 250},
      {"Left and right", sbpHorzLeftRight, false, vtFloat, 2.5},
  };
  for (int k = 0; k < 3; ++k) {
    addLabel(k, spins[k].caption);
    auto* spin = Create<TkxSpinEdit>(this);
    spin->SetParent(this);
    spin->SetBounds(kEditLeft, kTop + k * kRow, 200, 21);
    spin->SetTabOrder(k);
    TkxSpinEditProperties* p = spin->Properties();
    p->SpinButtons()->SetPosition(spins[k].position);
    p->SpinButtons()->SetShowFastButtons(spins[k].fast);
    p->SetValueType(spins[k].type);
    // All three editors share the range -1000 to 1000, and the start values in the table lie
    // within it.
    p->SetMinValue(-1000);
    p->SetMaxValue(1000);
    // Only the fractional editor gets a half step, so from 2.5 it goes to 3 or 2.
    if (spins[k].type == vtFloat) p->SetIncrement(0.5);
    // Set last, once type and range are in place. The table stores doubles, so the whole numbers
    // also arrive as doubles.
    spin->SetValue(Variant(spins[k].value));
  }
  addLabel(3, "Phone (pattern)");
  auto* phone = Create<TkxMaskEdit>(this);
  phone->SetParent(this);
  phone->SetBounds(kEditLeft, kTop + 3 * kRow, 200, 21);
  phone->SetTabOrder(3);
  phone->Properties()->SetMaskKind(emkRegExprEx);
  // Each doubled backslash is a single one in the pattern, where \d stands for a digit and the
  // quoted parts are literal text.
  phone->Properties()->SetEditMask("'('\\d\\d\\d') '\\d\\d\\d'-'\\d\\d\\d\\d");
  // A partial entry: it fits the start of the pattern and lacks the last three digits.
  phone->SetEditValue(Variant(AnsiString("(555) 123-4")));
}
