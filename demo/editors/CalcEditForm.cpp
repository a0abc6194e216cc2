/*
 * Shows a calculator editor and opens its popup by itself. The constructor starts a 300
 * millisecond timer, whose handler focuses the editor and drops the popup down once messages are
 * being handled.
 */
#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxCalcEdit.h"

TCalcEditForm::TCalcEditForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("CalcEditForm");
  SetBounds(20, 20, 420, 300);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  auto* label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(16, 23, 120, 16);
  label->SetCaption("Amount");
  edit_ = Create<TkxCalcEdit>(this);
  edit_->SetParent(this);
  edit_->SetBounds(140, 20, 200, 21);
  edit_->SetValue(1234.5L);
  opener_ = Create<TTimer>(this);
  opener_->SetInterval(300);
  opener_->OnTimer = TNotifyEvent(this, &TCalcEditForm::OpenPopup);
}

void TCalcEditForm::OpenPopup(TObject*) {
  // Stopped first, so the popup is opened only once.
  opener_->SetEnabled(false);
  if (edit_->CanFocus()) edit_->SetFocus();
  edit_->SetDroppedDown(true);
}
