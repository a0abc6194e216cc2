// The new-database box: the master password of the file File New chose; the
// store then creates, registers and opens that database.
#pragma once

#include "ControlRef.h"
#include "Forms.h"
#include "StdCtrls.h"

class TfrmNewMasterPassword : public TForm {
  KL_CLASS_EXTERN(TfrmNewMasterPassword, TForm)
 public:
  explicit TfrmNewMasterPassword(TComponent* AOwner);

  TLabel* lblText = nullptr;
  TLabel* lblPassword = nullptr;
  TLabel* lblVerify = nullptr;
  TEdit* txtPassword = nullptr;
  TEdit* txtVerify = nullptr;
  TCheckBox* chkSample = nullptr;
  TButton* cmdCreate = nullptr;
  TButton* cmdCancel = nullptr;

  void FormCreate(TObject* Sender);
  void PasswordKeyPress(TObject* Sender, char& Key);
  void cmdCreateClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};

// The open box, while one exists (the store reads its password and sample
// choice while it creates the database).
extern TControlRef<TfrmNewMasterPassword> frmNewMasterPassword;

// Creates the box for AppState.NewDatabaseFileName and shows it modally.
void ShowNewMasterPasswordBox();
