/*
 * Takes the master password for the file in AppState.NewDatabaseFileName and, once it is typed
 * twice alike, replaces the open database with the new one. The constructor builds the controls
 * and hooks the handlers, FormCreate fills in the texts and publishes the box through
 * frmNewMasterPassword, and cmdCreateClick does the work. The box has to exist until the database
 * has been created, because the store reads the password and the sample choice from it.
 */
#include "NewMasterPassword.h"

#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "FileUtils.h"
#include "ForeignCharacters.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "StoreNotifier.h"

TControlRef<TfrmNewMasterPassword> frmNewMasterPassword;

// Nothing is freed here: FormClose answers caFree, so box must not be used once ShowModal has
// returned.
void ShowNewMasterPasswordBox() {
  TfrmNewMasterPassword* box = Create<TfrmNewMasterPassword>(Application);
  box->ShowModal();
}

TfrmNewMasterPassword::TfrmNewMasterPassword(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption("  New Password Database");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(330);
  SetClientHeight(215);
  OnCreate = TNotifyEvent(this, &TfrmNewMasterPassword::FormCreate);
  OnClose = TCloseEvent(this, &TfrmNewMasterPassword::FormClose);

  lblText = PlaceControl<TLabel>(this, "lblText", 12, 10, 306, 80);
  lblText->SetAutoSize(false);
  lblText->SetWordWrap(true);
  lblPassword = PlaceControl<TLabel>(this, "lblPassword", 12, 100, 90, 16);
  lblPassword->SetCaption("Password");
  txtPassword = PlaceControl<TEdit>(this, "txtPassword", 110, 96, 208, 21);
  txtPassword->SetPasswordChar('*');
  // Together with the lower limit in cmdCreateClick a typed password has 4 to 14 characters.
  txtPassword->SetMaxLength(14);
  txtPassword->SetTabOrder(0);
  lblVerify = PlaceControl<TLabel>(this, "lblVerify", 12, 128, 90, 16);
  lblVerify->SetCaption("Verify");
  txtVerify = PlaceControl<TEdit>(this, "txtVerify", 110, 124, 208, 21);
  txtVerify->SetPasswordChar('*');
  txtVerify->SetTabOrder(1);
  for (TEdit* edit : {txtPassword, txtVerify})
    edit->OnKeyPress = TKeyPressEvent(this, &TfrmNewMasterPassword::PasswordKeyPress);
  chkSample = PlaceControl<TCheckBox>(this, "chkSample", 110, 152, 208, 17);
  chkSample->SetCaption("Create Sample Groups");
  chkSample->SetChecked(true);
  chkSample->SetTabOrder(2);
  cmdCreate = PlaceControl<TButton>(this, "cmdCreate", 110, 180, 120, 25);
  cmdCreate->SetCaption("Create Database");
  cmdCreate->SetDefault(true);
  cmdCreate->SetTabOrder(3);
  cmdCreate->OnClick = TNotifyEvent(this, &TfrmNewMasterPassword::cmdCreateClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 238, 180, 80, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(4);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmNewMasterPassword::cmdCancelClick);
  EndLoading();
  for (TEdit* edit : {txtPassword, txtVerify})
    RefuseForeignCharacters(edit, kForeignPasswordCharacterText);
}

void TfrmNewMasterPassword::FormCreate(TObject*) {
  frmNewMasterPassword = this;
  if (frmMain) CenterOnMainWindow(frmMain, this);
  lblText->SetCaption(
      "Plese enter a master key for this password database.\r\nThis is the only password you "
      "will need to remember, so be sure to memorize this key. You (or anyone else) will not be "
      "able to access this database without this key!");
  AnsiString name = ExtractFileName(AppState.NewDatabaseFileName);
  // Five characters are cut off the end, a dot and a four-letter extension: "Home.abcd" shows as
  // "Home". A name of five characters or fewer leaves nothing after the dash.
  SetCaption("New Password Database - " +
             (name.size() > 5 ? name.substr(0, name.size() - 5) : AnsiString()));
}

void TfrmNewMasterPassword::PasswordKeyPress(TObject*, char& Key) {
  // A key set to zero counts as handled, so the edit does not get the Escape character.
  if (Key == '\x1b') Key = 0;
}

void TfrmNewMasterPassword::cmdCreateClick(TObject*) {
  const AnsiString password = txtPassword->Text();
  // Both checks come before the open database is touched, so a refusal changes nothing. Three
  // characters are refused, four pass.
  if (password.size() < 4) {
    ShowInfo("The password must be at least 4 characters in length. Please try again!");
    txtPassword->SetFocus();
    return;
  }
  if (password != txtVerify->Text()) {
    ShowInfo("Sorry, the passwords do not match. Please try again!");
    txtPassword->SetFocus();
    return;
  }
  if (DatabaseConnected()) CloseDatabase(*DM);
  // The store reads the password and the sample choice from this box.
  CreateNewDatabase(AppState.NewDatabaseFileName, AppStoreNotify());
  // OpenDatabase gets the password but no file name, so the new path is set ahead of it.
  SetDatabasePath(AppState.NewDatabaseFileName);
  frmMain->SetMainCaption("short");
  OpenDatabase(*DM, password);
  SelectFocusedGroup();
  Hide();
  // Closing comes last, as FormClose wipes the edits that CreateNewDatabase still needs.
  Close();
}

void TfrmNewMasterPassword::cmdCancelClick(TObject*) { Close(); }

void TfrmNewMasterPassword::FormClose(TObject*, TCloseAction& Action) {
  // The form deletes itself after closing. Wiping here covers Cancel as well as a finished
  // creation.
  Action = caFree;
  for (TEdit* edit : {txtPassword, txtVerify}) WipeTypedText(edit);
}

KL_CLASS_IMPL(TfrmNewMasterPassword)
