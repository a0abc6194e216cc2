#include "StoreNotifier.h"

#include "Bitmaps.h"
#include "DataModule.h"
#include "Dialogs.h"
#include "Global.h"
#include "LogIn.h"
#include "Main.h"
#include "NewMasterPassword.h"

TAppStoreNotify& AppStoreNotify() {
  static TAppStoreNotify notify;
  return notify;
}

bool TAppStoreNotify::ConfirmYesNo(const AnsiString& Text) {
  return MessageDlg(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
}

bool TAppStoreNotify::ConfirmYesCancel(const AnsiString& Text) {
  return MessageDlg(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}, 0) == mrYes;
}

void TAppStoreNotify::ShowInfo(const AnsiString& Text) { ::ShowInfo(Text); }

void TAppStoreNotify::RestoreDefaultCursor() { ::RestoreDefaultCursor(); }

void TAppStoreNotify::SetDateDisplayFormats(const AnsiString& Mode) { (void)Mode; }

void TAppStoreNotify::ShowItemCount() {}

void TAppStoreNotify::ShowHistoryRecordCount() {}

void TAppStoreNotify::RepaintStatusBar() {
  if (frmMain) frmMain->SB->Invalidate();
}

void TAppStoreNotify::SetSaveButtonPicture(const AnsiString& ResourceName) { (void)ResourceName; }

void TAppStoreNotify::EnableUndo(bool Enable) {
  if (frmMain) frmMain->mnuEditUndo->SetEnabled(Enable);
}

void TAppStoreNotify::SetPasswordCoverCaption(const AnsiString& Caption) { (void)Caption; }

void TAppStoreNotify::SetNotesTabImage(int ImageIndex) { (void)ImageIndex; }

void TAppStoreNotify::SetHistoryTabImage(int ImageIndex) { (void)ImageIndex; }

void TAppStoreNotify::ClearHistoryGrouping() {}

void TAppStoreNotify::ShowLargeFontsNotice() {}

void TAppStoreNotify::ShowHourglassCursor() { ShowWaitCursor(); }

void TAppStoreNotify::EnableDatabaseUI() {
  if (frmMain) frmMain->EnableDatabaseUI();
}

void TAppStoreNotify::DisableDatabaseUI() {
  if (frmMain) frmMain->DisableDatabaseUI();
}

void TAppStoreNotify::EnableAccountEditors(bool Enable) {
  if (frmMain) frmMain->EnableAccountEditors(Enable);
}

void TAppStoreNotify::ApplyShowPasswordMode() {
  if (frmMain) frmMain->ApplyShowPasswordMode();
}

void TAppStoreNotify::AddRecentFile(const AnsiString& Path) { ::AddRecentFile(Path); }

void TAppStoreNotify::WriteAccessLog(bool Success) { ::WriteAccessLog(Success); }

void TAppStoreNotify::PlayGrantSound() { ::PlayGrantSound(); }

void TAppStoreNotify::PlayDeniedSound() { ::PlayDeniedSound(); }

void TAppStoreNotify::ShowMainWindow() {
  if (frmMain) frmMain->Show();
}

void TAppStoreNotify::ResetTrayIconTag() {
  if (frmMain) frmMain->TrayIcon->SetTag(0);
}

void TAppStoreNotify::ClearLoginPassword() {
  // The store also calls this when no log-in box is open (the open after File New).
  TfrmEnterMasterPassword* box = frmEnterMasterPassword;
  if (!box) return;
  box->txtPassword->SetText("");
  if (box->txtPassword->CanFocus()) box->txtPassword->SetFocus();
}

void TAppStoreNotify::SetLoginTag(int Tag) {
  if (TfrmEnterMasterPassword* box = frmEnterMasterPassword) box->SetTag(Tag);
}

void TAppStoreNotify::ShowAccountsView(const TPasswordPanelLayout& Layout) { (void)Layout; }

void TAppStoreNotify::HideAccountsView() {
  if (frmMain) frmMain->SB->Panels()->Items(0)->SetText("");
}

bool TAppStoreNotify::FocusedGroup(int& GroupID, bool& Expanded) {
  (void)GroupID;
  (void)Expanded;
  return false;
}

AnsiString TAppStoreNotify::NewDatabasePassword() {
  TfrmNewMasterPassword* box = frmNewMasterPassword;
  return box ? box->txtPassword->Text() : AnsiString();
}

bool TAppStoreNotify::NewDatabaseSamples() {
  TfrmNewMasterPassword* box = frmNewMasterPassword;
  return box && box->chkSample->Checked();
}

void TAppStoreNotify::PruneBackups(const AnsiString& Folder, TDateTime ModifiedBefore) {
  if (!frmMain) return;
  TFindFile* finder = frmMain->FindFileBackup;
  // Unthreaded: the pruning is over when Execute returns.
  finder->SetThreaded(false);
  finder->SetLocation(Folder);
  finder->SetModifiedBefore(ModifiedBefore);
  finder->Execute();
}
