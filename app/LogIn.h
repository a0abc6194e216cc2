// The master-password log-in box and the remembered master password.
//
// The box opens the current database (the main window's Tag 0) or, while the
// window waits in the tray with the database open, compares the typed text
// with the cached master password (Tag not 0). Once per run, armed by the
// start-up, it can fill in and submit the remembered password itself.
#pragma once

#include "ControlRef.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "SkinForm.h"
#include "StdCtrls.h"

class TfrmEnterMasterPassword : public TForm {
  KL_CLASS_EXTERN(TfrmEnterMasterPassword, TForm)
 public:
  explicit TfrmEnterMasterPassword(TComponent* AOwner);

  TSkinForm* SkinForm1 = nullptr;
  TLabel* lblTitle = nullptr;
  TEdit* txtPassword = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;
  TTimer* Timer = nullptr;

  void FormCreate(TObject* Sender);
  void TimerTimer(TObject* Sender);
  void txtPasswordKeyPress(TObject* Sender, char& Key);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
};

// The open box, while one exists (the store reaches it through this).
extern TControlRef<TfrmEnterMasterPassword> frmEnterMasterPassword;

// The application's Tag that arms the auto-enter of the first box.
inline constexpr intptr_t kAutoEnterTag = -11;

// The box's title for a database path: the file name less ".qxdb" (any
// letter case), otherwise less its last four characters (the old ".pdb").
AnsiString LogInBoxTitle(const AnsiString& DatabasePath);

// Creates the box and shows it modally; it frees itself when it closes.
void ShowLogInBox();

// The remembered password file holds the master password scrambled: these
// scramble and unscramble in memory, so the password never lies on disk in
// plain text. Save replaces the file in one step with the scrambled bytes of
// MasterPassword + CR LF; Load reads it and never writes it. A header that
// does not match gives the scrambled text back, which then fails as a wrong
// password would. File errors raise EInOutError. OlderForm, when given, tells
// whether the file was in the older scrambled form.
void SaveRememberedPassword();
AnsiString LoadRememberedPassword(bool* OlderForm = nullptr);
