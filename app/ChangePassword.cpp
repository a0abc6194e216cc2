/*
 * Changes the master password of the open database from a small modal box. cmdOKClick checks the
 * three entries one after the other, sends the focus back to the first that fails, and then
 * changes the database's password before the copy the program holds. The box closes itself only
 * after success, while a failure keeps it open with its text. Each way of closing passes through
 * FormClose, which wipes the typed text and lets the form go.
 */
#include "ChangePassword.h"

#include "DAO.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "Dialogs.h"
#include "FileUtils.h"
#include "ForeignCharacters.h"
#include "Global.h"
#include "LogIn.h"
#include "Main.h"
#include "PlaceControl.h"
#include "StoreHelpers.h"

void ShowChangePasswordBox() {
  TfrmChangePassword* box = Create<TfrmChangePassword>(Application);
  box->ShowModal();
}

TfrmChangePassword::TfrmChangePassword(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption("Change Master Password");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(262);
  SetClientHeight(140);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmChangePassword::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmChangePassword::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmChangePassword::FormClose);

  // Pointers to the fields themselves, so that the loop can fill them as it makes the controls.
  struct Row {
    TLabel** label;
    const char* labelName;
    const char* caption;
    TEdit** edit;
    const char* editName;
  } rows[] = {
      {&lblCurrent, "lblCurrent", "Current Password", &txtCurrent, "txtCurrent"},
      {&lblNew, "lblNew", "New Password", &txtNew, "txtNew"},
      {&lblVerify, "lblVerify", "Verify", &txtVerify, "txtVerify"},
  };
  int top = 12, order = 0;
  for (const Row& row : rows) {
    *row.label = PlaceControl<TLabel>(this, row.labelName, 12, top + 3, 100, 16);
    // The whole column before the edits: a label cut to its measured width
    // lost the last letter's edge on the screen.
    (*row.label)->SetAutoSize(false);
    (*row.label)->SetCaption(row.caption);
    *row.edit = PlaceControl<TEdit>(this, row.editName, 120, top, 130, 21);
    (*row.edit)->SetPasswordChar('*');
    (*row.edit)->SetMaxLength(14);
    (*row.edit)->SetTabOrder(order++);
    (*row.edit)->OnKeyPress = TKeyPressEvent(this, &TfrmChangePassword::PasswordKeyPress);
    // The edits stand at 12, 42 and 72 with tab orders 0 to 2, which leaves 3 for OK and 4 for
    // Cancel.
    top += 30;
  }
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 94, 104, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->SetDefault(true);
  cmdOK->SetTabOrder(order++);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmChangePassword::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 175, 104, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(order);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmChangePassword::cmdCancelClick);
  EndLoading();
  // The current password opens the database; the new one is made here.
  RefuseForeignCharacters(txtCurrent, kForeignLogInCharacterText);
  for (TEdit* edit : {txtNew, txtVerify})
    RefuseForeignCharacters(edit, kForeignPasswordCharacterText);
}

void TfrmChangePassword::FormCreate(TObject*) {
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

void TfrmChangePassword::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmChangePassword::PasswordKeyPress(TObject*, char& Key) {
  // FormKeyDown closes the box on Esc; the character that follows is dropped here.
  if (Key == '\x1b') Key = 0;
}

void TfrmChangePassword::cmdOKClick(TObject*) {
  // Compared with the password held in memory, letter case included.
  if (txtCurrent->Text() != StoreState.MasterPassword) {
    ShowInfo(
        "Sorry, the value entered for the current password is incorrect.\r\nRemember, the master "
        "password is case-sensitive.");
    txtCurrent->SetFocus();
    return;
  }
  // Four is the least; the edit's own limit of 14 is the most.
  if (txtNew->Text().size() < 4) {
    ShowInfo("Sorry, the password must be at least 4 characters long.\r\nPlease try again.");
    txtNew->SetFocus();
    return;
  }
  if (txtNew->Text() != txtVerify->Text()) {
    ShowInfo(
        "Sorry, the new password value could not be verified. \r\nPlease verify the password "
        "again.");
    txtVerify->SetFocus();
    return;
  }
  try {
    {
      // Wraps the handle of the database that is already open; the block ends the wrapper before
      // the program's own copy changes.
      auto database = CreateOwned<DAODatabase>(DM->DB->Handle(), nullptr);
      database->NewPassword(txtCurrent->Text(), txtNew->Text());
    }
    // Only now: the file is encrypted under MasterPassword when it closes.
    SetMasterPassword(*DM, txtNew->Text());
    // Only a file already there is written again, so a change of password does not start
    // remembering one.
    if (FileExists(AppState.RememberedPasswordFileName)) SaveRememberedPassword();
  } catch (const Exception& e) {
    // The user must learn that the password was not changed; the box stays.
    ShowInfo(e.Message());
    return;
  }
  ShowMessage("Master Password Changed!");
  Close();
}

void TfrmChangePassword::cmdCancelClick(TObject*) { Close(); }

void TfrmChangePassword::FormClose(TObject*, TCloseAction& Action) {
  // The form is only marked for release here, so its edits still exist for the wipe.
  Action = caFree;
  for (TEdit* edit : {txtCurrent, txtNew, txtVerify}) WipeTypedText(edit);
}

KL_CLASS_IMPL(TfrmChangePassword)
