// The account's expiry date as a start date plus a number of days.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"
#include "kxDateEdit.h"
#include "kxSpinEdit.h"

class TfrmSetExpire : public TForm {
  KL_CLASS(TfrmSetExpire, TForm)
 public:
  explicit TfrmSetExpire(TComponent* AOwner);

  TLabel* lblDateFrom = nullptr;
  TkxDateEdit* DateFrom = nullptr;
  TLabel* lblDays = nullptr;
  TkxSpinEdit* txtDays = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FieldKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
};

// Creates the box and shows it modally; it frees itself when it closes.
void ShowSetExpireBox();
