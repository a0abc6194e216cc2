// The change of the open database's master password.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

// Asks for the current master password and twice for a new one, and changes the open database only
// when the entries pass cmdOKClick's checks. The other handlers place the box, close it on Esc or
// Cancel, and wipe the typed text.
class TfrmChangePassword : public TForm {
  KL_CLASS_EXTERN(TfrmChangePassword, TForm)
 public:
  explicit TfrmChangePassword(TComponent* AOwner);

  TLabel* lblCurrent = nullptr;
  TLabel* lblNew = nullptr;
  TLabel* lblVerify = nullptr;
  TEdit* txtCurrent = nullptr;
  TEdit* txtNew = nullptr;
  TEdit* txtVerify = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void PasswordKeyPress(TObject* Sender, char& Key);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};

// Creates the box and shows it modally.
void ShowChangePasswordBox();
