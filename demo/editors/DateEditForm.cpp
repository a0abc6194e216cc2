/*
 * Shows a date editor and opens its calendar by itself. The constructor sets a date without a time
 * and starts a 300 millisecond timer, whose handler focuses the editor and drops the calendar
 * down.
 */
#include "DateUtils.h"
#include "DemoForms.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "kxDateEdit.h"

TDateEditForm::TDateEditForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("DateEditForm");
  SetBounds(20, 20, 420, 320);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  auto* label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(16, 23, 100, 16);
  label->SetCaption("Expires");
  edit_ = Create<TkxDateEdit>(this);
  edit_->SetParent(this);
  edit_->SetBounds(100, 20, 200, 21);
  // As the account editors use it: dates without a time of day.
  edit_->Properties()->SetSaveTime(false);
  edit_->Properties()->SetShowTime(false);
  edit_->SetDate(EncodeDate(2026, 12, 31));
  // Opened once the form shows.
  opener_ = Create<TTimer>(this);
  opener_->SetInterval(300);
  opener_->OnTimer = TNotifyEvent(this, &TDateEditForm::OpenPopup);
}

void TDateEditForm::OpenPopup(TObject*) {
  // Stopped first, so the calendar is not opened again at the next interval.
  opener_->SetEnabled(false);
  // SetFocus raises an exception on a control that is hidden or disabled, hence the check.
  if (edit_->CanFocus()) edit_->SetFocus();
  edit_->SetDroppedDown(true);
}
