#include "SetExpire.h"

#include <cmath>

#include "DataModule.h"
#include "DateUtils.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "kxDateUtils.h"

void ShowSetExpireBox() {
  TfrmSetExpire* box = Create<TfrmSetExpire>(Application);
  box->ShowModal();
}

TfrmSetExpire::TfrmSetExpire(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption("Set Expire Date");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(250);
  SetClientHeight(112);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmSetExpire::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmSetExpire::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmSetExpire::FormClose);

  lblDateFrom = PlaceControl<TLabel>(this, "lblDateFrom", 12, 15, 70, 16);
  lblDateFrom->SetCaption("Days From");
  DateFrom = PlaceControl<TkxDateEdit>(this, "DateFrom", 90, 12, 148, 21);
  // A day, never a time of day.
  DateFrom->Properties()->SetShowTime(false);
  DateFrom->Properties()->SetSaveTime(false);
  DateFrom->SetTabOrder(0);
  lblDays = PlaceControl<TLabel>(this, "lblDays", 12, 45, 70, 16);
  lblDays->SetCaption("Days");
  txtDays = PlaceControl<TkxSpinEdit>(this, "txtDays", 90, 42, 80, 21);
  txtDays->SetTabOrder(1);
  const TKeyEvent enter(this, &TfrmSetExpire::FieldKeyDown);
  DateFrom->OnKeyDown = enter;
  txtDays->OnKeyDown = enter;
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 82, 78, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->SetDefault(true);
  cmdOK->SetTabOrder(2);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmSetExpire::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 163, 78, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(3);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmSetExpire::cmdCancelClick);
  EndLoading();
  txtDays->SetValue(1);
  DateFrom->SetDate(Date());
}

void TfrmSetExpire::FormCreate(TObject*) {
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

void TfrmSetExpire::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmSetExpire::FieldKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  Key = 0;
  cmdOKClick(Sender);
}

void TfrmSetExpire::cmdOKClick(TObject*) {
  const TDateTime from = DateFrom->Date();
  if (from == NullDate) {
    // Without a start day there is nothing to count from.
    if (DateFrom->CanFocus()) DateFrom->SetFocus();
    return;
  }
  // A day of its own, whatever the editor shows while being typed into; a
  // part of a day ("1.5") counts to the day it falls on, never to a time of
  // day stored with the date.
  const double day = std::floor(from) + std::floor(txtDays->Value().AsDouble());
  // Past the last day a date can hold, the day would wrap into another century.
  if (day > EncodeDate(9999, 12, 31) || day < EncodeDate(100, 1, 1)) {
    ShowInfo(kExpireOutOfRangeMessage);
    if (txtDays->CanFocus()) txtDays->SetFocus();
    return;
  }
  const TDateTime expires = day;
  TQuery* accounts = DM ? DM->qryPasswords : nullptr;
  if (accounts && accounts->Active() && !accounts->IsEmpty()) {
    TField* field = DM->qryPasswordsExpireDate;
    if (field->IsNull() || field->AsDateTime() != expires) {
      if (accounts->State() != dsEdit && accounts->State() != dsInsert) accounts->Edit();
      field->SetAsDateTime(expires);
    }
  }
  Close();
}

void TfrmSetExpire::cmdCancelClick(TObject*) { Close(); }

void TfrmSetExpire::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmMain::cmdSetExpireClick(TObject*) {
  if (EditingLocked() || !DM || !DM->qryPasswords->Active() || DM->qryPasswords->IsEmpty()) return;
  ShowSetExpireBox();
}

KL_CLASS_IMPL(TfrmSetExpire)
