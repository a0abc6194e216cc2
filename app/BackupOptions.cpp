/*
 * Edits the backup settings in a modal box and writes them back when OK is pressed.
 * ShowBackupDialog owns the form's lifetime; FormCreate reads the stored values into the controls,
 * and cmdOKClick checks the controls before it writes. The chosen directory is the exception,
 * since cmdBrowseClick stores it at once. The two radio buttons stand for one setting, whether
 * backups are made.
 */
#include "BackupOptions.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "Settings.h"
#include "SysUtils.h"

void ShowBackupDialog() {
  ShowWaitCursor();
  TfrmBackup* form = nullptr;
  try {
    form = Create<TfrmBackup>(Application);
  } catch (...) {
    RestoreDefaultCursor();
    throw;
  }
  // Back to normal before the box is shown, so the user does not work in it under the wait cursor.
  RestoreDefaultCursor();
  try {
    form->ShowModal();
  } catch (...) {
    form->Free();
    throw;
  }
  // This form has no close handler that frees it, so closing only ends the modal showing and the
  // form must be freed here, as in the handler above.
  form->Free();
}

TfrmBackup::TfrmBackup(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmBackup");
  SetCaption(" Backup Options");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poMainFormCenter);
  SetClientWidth(362);
  SetClientHeight(170);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmBackup::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmBackup::FormKeyDown);

  lblDir = PlaceControl<TLabel>(this, "lblDir", 12, 10, 120, 13);
  lblDir->SetCaption("Backup Directory");
  txtDir = PlaceControl<TEdit>(this, "txtDir", 12, 26, 256, 21);
  txtDir->SetTabOrder(0);
  cmdBrowse = PlaceControl<TButton>(this, "cmdBrowse", 276, 24, 75, 25);
  cmdBrowse->SetCaption("Browse...");
  cmdBrowse->SetTabOrder(1);
  cmdBrowse->OnClick = TNotifyEvent(this, &TfrmBackup::cmdBrowseClick);
  chkBackup = PlaceControl<TRadioButton>(this, "chkBackup", 12, 60, 110, 19);
  chkBackup->SetCaption("Keep Backup for");
  chkBackup->SetTabOrder(2);
  SpinDays = PlaceControl<TkxSpinEdit>(this, "SpinDays", 124, 59, 60, 21);
  SpinDays->Properties()->SetMinValue(1);
  SpinDays->Properties()->SetMaxValue(1000);
  SpinDays->Properties()->OnValidate = TkxEditValidateEvent(this, &TfrmBackup::SpinDaysValidate);
  SpinDays->SetTabOrder(3);
  lblDays = PlaceControl<TLabel>(this, "lblDays", 190, 62, 40, 13);
  lblDays->SetCaption("Days");
  chkNoBackup = PlaceControl<TRadioButton>(this, "chkNoBackup", 12, 86, 110, 19);
  chkNoBackup->SetCaption("No Backup");
  chkNoBackup->SetTabOrder(4);
  chkConfirm = PlaceControl<TCheckBox>(this, "chkConfirm", 12, 112, 340, 19);
  chkConfirm->SetCaption("Display Confirmation after database is backed up");
  chkConfirm->SetTabOrder(5);
  const TKeyPressEvent swallowEsc(this, &TfrmBackup::EditorKeyPress);
  txtDir->OnKeyPress = swallowEsc;
  SpinDays->OnKeyPress = swallowEsc;
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 196, 138, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->SetDefault(true);
  cmdOK->SetTabOrder(6);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmBackup::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 277, 138, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(7);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmBackup::cmdCancelClick);
  EndLoading();
}

void TfrmBackup::FormCreate(TObject*) {
  const AnsiString dir = ReadBackupDir("ERROR");
  if (DirectoryExists(dir)) {
    txtDir->SetText(dir);
  } else {
    // A folder that is missing gives way to Backup in the program's folder, which is created as
    // the box opens, though the setting changes only with OK or Browse.
    const AnsiString fallback = StoreState.ProgramDir + "Backup";
    if (!DirectoryExists(fallback)) ForceDirectories(fallback);
    txtDir->SetText(fallback);
  }
  if (ReadBackupMode())
    chkBackup->SetChecked(true);
  else
    chkNoBackup->SetChecked(true);
  chkConfirm->SetChecked(ReadBackupConfirmation());
  const int days = ReadBackupDays();
  // A stored 0 or less becomes 7, and 30 stays 30.
  SpinDays->SetValue(days <= 0 ? 7 : days);
}

void TfrmBackup::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmBackup::EditorKeyPress(TObject*, char& Key) {
  // Esc closes the form in FormKeyDown; zeroing the character it also sends keeps it from the
  // editor.
  if (Key == 27) Key = 0;
}

void TfrmBackup::cmdBrowseClick(TObject*) {
  AnsiString dir = txtDir->Text();
  if (!SelectDirectory(dir, TSelectDirOpts{sdAllowCreate, sdPerformCreate, sdPrompt}, 0)) return;
  // Kept even when the dialog is cancelled afterwards.
  WriteBackupDir(dir);
  txtDir->SetText(dir);
}

void TfrmBackup::cmdOKClick(TObject*) {
  // Checked before the first write, so a refused number of days leaves the settings untouched.
  if (!SpinDays->ValidateEdit(true)) return;
  const AnsiString dir = txtDir->Text();
  if (chkBackup->Checked() && !DirectoryExists(dir)) {
    ShowInfo("The specified backup directory is invalid");
    if (txtDir->CanFocus()) txtDir->SetFocus();
    return;
  }
  // With No Backup chosen the directory is not checked, and an empty one leaves the stored
  // directory as it is.
  if (!dir.empty()) WriteBackupDir(dir);
  WriteBackupConfirmation(chkConfirm->Checked());
  WriteBackupMode(!chkNoBackup->Checked());
  WriteBackupDays(SpinDays->Value().AsInteger());
  Close();
}

void TfrmBackup::cmdCancelClick(TObject*) { Close(); }

void TfrmBackup::SpinDaysValidate(TObject*, Variant& DisplayValue, AnsiString& ErrorText,
                                  bool& Error) {
  // The editor has judged the value already; only a refused one is replaced by 7.
  if (!Error) return;
  ErrorText = "Length must be between 1 and 1000";
  DisplayValue = Variant(7);
  // The editor's own value too, not only its text: a later check or OK
  // takes the 7 the user sees.
  SpinDays->SetValue(7);
}

void TfrmMain::mnuFileBackupClick(TObject*) { ShowBackupDialog(); }

KL_CLASS_IMPL(TfrmBackup)
