// The backup settings: where the copy made when a database closes goes,
// whether copies are made and kept, for how many days, and whether a
// confirmation follows each copy ([Backup] of the settings file).
#pragma once

#include "Forms.h"
#include "StdCtrls.h"
#include "kxSpinEdit.h"

class TfrmBackup : public TForm {
  KL_CLASS_EXTERN(TfrmBackup, TForm)
 public:
  explicit TfrmBackup(TComponent* AOwner);

  TLabel* lblDir = nullptr;
  TEdit* txtDir = nullptr;
  TButton* cmdBrowse = nullptr;
  TRadioButton* chkBackup = nullptr;
  TkxSpinEdit* SpinDays = nullptr;
  TLabel* lblDays = nullptr;
  TRadioButton* chkNoBackup = nullptr;
  TCheckBox* chkConfirm = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void EditorKeyPress(TObject* Sender, char& Key);
  void cmdBrowseClick(TObject* Sender);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
  void SpinDaysValidate(TObject* Sender, Variant& DisplayValue, AnsiString& ErrorText,
                        bool& Error);
};

// Creates the dialog with the wait cursor showing, shows it modally and
// frees it.
void ShowBackupDialog();
