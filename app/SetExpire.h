// The account's expiry date as a start date plus a number of days.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"
#include "kxDateEdit.h"
#include "kxSpinEdit.h"

// A day count whose date lies outside the dates the program keeps.
inline constexpr const char* kExpireOutOfRangeMessage =
    "The expire date must lie between 1 January 100 and 31 December 9999. Please enter another "
    "number of days.";

class TfrmSetExpire : public TForm {
  KL_CLASS_EXTERN(TfrmSetExpire, TForm)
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
