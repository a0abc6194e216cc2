/*
 * Shows two time editors and two currency editors in four captioned rows. The constructor builds
 * the rows through small lambdas that turn a row number into a position and tab order. It keeps
 * the first time editor in a field, which DoShow later uses to set the focus.
 */
#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxCurrencyEdit.h"
#include "kxTimeEdit.h"

TTimeCurrencyForm::TTimeCurrencyForm(TComponent* AOwner) : TForm(AOwner) {
  // Layout of the form's label and editor columns.
  constexpr int kLabelLeft = 16;
  constexpr int kEditLeft = 170;
  constexpr int kTop = 20;
  constexpr int kRow = 36;
  BeginLoading();
  SetName("TimeCurrencyForm");
  SetBounds(20, 20, 420, 210);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  auto addLabel = [this](int ARow, const char* ACaption) {
    auto* label = Create<TLabel>(this);
    label->SetParent(this);
    // Three pixels lower than the editor, which roughly centres a 16-high label beside a 21-high
    // box.
    label->SetBounds(kLabelLeft, kTop + ARow * kRow + 3, 150, 16);
    label->SetCaption(ACaption);
  };
  auto addTime = [this](int ARow, TkxTimeEditTimeFormat AFormat, bool AUse24, double AValue) {
    auto* edit = Create<TkxTimeEdit>(this);
    edit->SetParent(this);
    edit->SetBounds(kEditLeft, kTop + ARow * kRow, 200, 21);
    edit->SetTabOrder(ARow);
    edit->Properties()->SetTimeFormat(AFormat);
    edit->Properties()->SetUse24HourFormat(AUse24);
    edit->SetTime(AValue);
    return edit;
  };
  addLabel(0, "Time, 12-hour");
  // A time is a fraction of a day: 14:35:20 is 52520 seconds, and 52520 / 86400.0 is about 0.608.
  // The decimal point matters, since integer division would give 0.
  focused_ = addTime(0, tfHourMinSec, false, (14 * 3600 + 35 * 60 + 20) / 86400.0);
  addLabel(1, "Time, 24-hour, no seconds");
  addTime(1, tfHourMin, true, (9 * 60 + 5) / 1440.0);
  auto addCurrency = [this](int ARow) {
    auto* edit = Create<TkxCurrencyEdit>(this);
    edit->SetParent(this);
    edit->SetBounds(kEditLeft, kTop + ARow * kRow, 200, 21);
    edit->SetTabOrder(ARow);
    return edit;
  };
  addLabel(2, "Currency");
  addCurrency(2)->SetValue(1234.56);
  addLabel(3, "Currency, no value");
  TkxCurrencyEdit* empty = addCurrency(3);
  empty->Properties()->SetNullString("(none)");
  // Null stands for no amount at all, which is different from an amount of 0.
  empty->SetEditValue(Null());
}

void TTimeCurrencyForm::DoShow() {
  TForm::DoShow();
  SetActiveControl(focused_);
}
