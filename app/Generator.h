// The password generator: a new password for the current account, as random
// characters of the chosen classes ("More Secure") or from the built-in word
// list ("Easier to Remember"); OK puts it into the account's Password field
// and leaves posting to the main window.
#pragma once

#include "Forms.h"
#include "GeneratorControls.h"
#include "StdCtrls.h"
#include "kxPageControl.h"
#include "kxTextEdit.h"

class TfrmGenerator : public TForm {
  KL_CLASS_EXTERN(TfrmGenerator, TForm)
 public:
  explicit TfrmGenerator(TComponent* AOwner);

  TkxPageControl* PC = nullptr;
  TkxTabSheet* TSMoreSecure = nullptr;
  TkxTabSheet* TSEasier = nullptr;
  TSecureControls Secure;
  TWordFormControls Words;
  TkxTextEdit* txtValue = nullptr;
  TButton* cmdCopy = nullptr;
  TButton* cmdCreate = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;

  // The value the account had when the dialog opened; none for an empty one.
  bool HasStartingValue() const { return hasStartingValue_; }
  const AnsiString& StartingValue() const { return startingValue_; }

  void GenerateRandomPassword();
  void GenerateWordPassword();
  void SaveGeneratorSettings();

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void EditorKeyPress(TObject* Sender, char& Key);
  void cmdCreateClick(TObject* Sender);
  void cmdCopyClick(TObject* Sender);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);

 private:
  void ShowValue(const AnsiString& Value);
  // The generated text becomes the account's password (the accounts query
  // left in edit state), the settings are saved and the dialog closes.
  void TakeValue(const AnsiString& Value);
  bool hasStartingValue_ = false;
  AnsiString startingValue_;
};

// The question before a password is replaced.
AnsiString ReplacePasswordQuestion(const AnsiString& Current, const AnsiString& New);

// Creates the dialog and shows it modally; it frees itself when it closes.
void ShowGeneratorDialog();
