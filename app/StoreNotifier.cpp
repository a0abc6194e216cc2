/*
 * Carries the store's callbacks to the program's forms and global functions. Callbacks that touch
 * the main window read frmMain afresh on each call and do nothing while it is null; those for the
 * log-in and new-database boxes treat their globals the same way. The others hand on to global
 * functions, and where the names are equal the leading :: is needed, since without it the method
 * would call itself without end. The class keeps no data of its own; what PruneBackups has to pass
 * along it parks on the main window for the length of one search.
 */
#include "StoreNotifier.h"

#include "Bitmaps.h"
#include "DataModule.h"
#include "Dialogs.h"
#include "Global.h"
#include "LargeFonts.h"
#include "LogIn.h"
#include "Main.h"
#include "NewMasterPassword.h"

// Built on the first call, so it is ready whatever order the globals of other files are
// initialised in. Callers share the one object and must not delete it.
TAppStoreNotify& AppStoreNotify() {
  static TAppStoreNotify notify;
  return notify;
}

bool TAppStoreNotify::ConfirmYesNo(const AnsiString& Text) {
  // Only an explicit Yes counts as consent; any other result of the dialog gives false.
  return MessageDlg(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
}

bool TAppStoreNotify::ConfirmYesCancel(const AnsiString& Text) { return ::ConfirmYesCancel(Text); }

void TAppStoreNotify::ShowInfo(const AnsiString& Text) { ::ShowInfo(Text); }

void TAppStoreNotify::RestoreDefaultCursor() { ::RestoreDefaultCursor(); }

void TAppStoreNotify::SetDateDisplayFormats(const AnsiString& Mode) {
  ::SetDateDisplayFormats(Mode);
}

void TAppStoreNotify::ShowItemCount() { ::ShowItemCount(); }

void TAppStoreNotify::ShowHistoryRecordCount() { ::ShowHistoryRecordCount(); }

void TAppStoreNotify::RepaintStatusBar() {
  // Invalidate only marks the bar as stale; the drawing comes with a later paint message, not
  // inside this call.
  if (frmMain) frmMain->SB->Invalidate();
}

void TAppStoreNotify::SetSaveButtonPicture(const AnsiString& ResourceName) {
  if (!frmMain || !frmMain->TBSave) return;
  TOwnedPtr<TBitmap> picture(Create<TBitmap>());
  try {
    // Loaded into a bitmap of its own, so a failing load throws before the button has been
    // touched. The null module name means the program file itself, so that is where the resource
    // is looked up.
    picture->LoadFromResourceName(GetModuleHandleA(nullptr), ResourceName);
  } catch (const Exception&) {
    return;  // a program without the picture keeps the one shown
  }
  frmMain->TBSave->Picture()->SetBitmap(picture.get());
}

void TAppStoreNotify::EnableUndo(bool Enable) {
  if (frmMain) frmMain->mnuEditUndo->SetEnabled(Enable);
}

void TAppStoreNotify::SetPasswordCoverCaption(const AnsiString& Caption) {
  if (frmMain) frmMain->pnlPasswordc->SetCaption(Caption);
}

void TAppStoreNotify::SetNotesTabImage(int ImageIndex) {
  if (frmMain) frmMain->TSNotes->SetImageIndex(ImageIndex);
}

void TAppStoreNotify::SetHistoryTabImage(int ImageIndex) {
  if (frmMain) frmMain->TSHistory->SetImageIndex(ImageIndex);
}

void TAppStoreNotify::ClearHistoryGrouping() {
  if (!frmMain) return;
  TkxGridTableView* view = frmMain->tvHist;
  // Group index -1 takes a column out of the grouping. Every column is set, so it does not matter
  // which ones were grouped or at what level.
  for (int i = 0; i < view->GetColumnCount(); ++i) view->GetColumn(i)->SetGroupIndex(-1);
}

void TAppStoreNotify::ShowLargeFontsNotice() { ::ShowLargeFontsNotice(); }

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

// The caller's writes run under the same GuardedWrite as the access log below, so both follow one
// rule for a place the user may not write.
void TAppStoreNotify::WriteSettings(const std::function<void()>& Write) { GuardedWrite(Write); }

void TAppStoreNotify::WriteAccessLog(bool Success) {
  // A log the user may not write never stops a log-in.
  GuardedWrite([Success] { ::WriteAccessLog(Success); });
}

void TAppStoreNotify::PlayGrantSound() { ::PlayGrantSound(); }

void TAppStoreNotify::PlayDeniedSound() { ::PlayDeniedSound(); }

void TAppStoreNotify::ShowMainWindow() {
  if (!frmMain) return;
  frmMain->Show();
  // After a failed open the log-in box stays for another try: it keeps its
  // place in front of the window and the keys. (A window manager raises the
  // window that was shown.)
  TfrmEnterMasterPassword* box = frmEnterMasterPassword;
  // HandleAllocated is asked before Handle is read, because in a VCL-style form reading Handle
  // creates the window when there is none yet.
  if (box && box->HandleAllocated() && box->Visible()) {
    box->BringToFront();
    SetForegroundWindow(box->Handle());
  }
}

void TAppStoreNotify::ResetTrayIconTag() {
  if (frmMain) frmMain->TrayIcon->SetTag(0);
}

void TAppStoreNotify::ClearLoginPassword() {
  // The store also calls this when no log-in box is open (the open after File New).
  TfrmEnterMasterPassword* box = frmEnterMasterPassword;
  if (!box) return;
  WipeTypedText(box->txtPassword);
  // Focusing a control that is hidden or disabled raises an exception in the VCL manner, so
  // CanFocus is asked first. The text is wiped either way.
  if (box->txtPassword->CanFocus()) box->txtPassword->SetFocus();
}

void TAppStoreNotify::SetLoginTag(int Tag) {
  if (TfrmEnterMasterPassword* box = frmEnterMasterPassword) box->SetTag(Tag);
}

// Each row is set to its flag, not merely switched on, so a second call with another layout needs
// no reset in between. The panel and its menu tick take the same flag and cannot disagree.
void TAppStoreNotify::ShowAccountsView(const TPasswordPanelLayout& Layout) {
  if (!frmMain) return;
  TfrmMain* f = frmMain;
  const std::pair<TPanel*, bool> rows[] = {{f->pnlZoomNotesc, Layout.Notes},
                                           {f->pnlZoomID2c, Layout.ID2},
                                           {f->pnlZoomURL2c, Layout.URL2},
                                           {f->pnlZoomURLc, Layout.URL},
                                           {f->pnlZoomIDc, Layout.ID},
                                           {f->pnlZoomPasswordc, Layout.Password},
                                           {f->pnlZoomEmailc, Layout.Email},
                                           {f->pnlZoomDateAssignc, Layout.DateAssign},
                                           {f->pnlZoomDateExpirec, Layout.DateExpire},
                                           {f->pnlZoomDatec, Layout.Date()}};
  for (auto [panel, shown] : rows) panel->SetVisible(shown);
  f->pnlZoom->SetVisible(Layout.Zoom);
  f->mnuViewPasswordPanel->SetChecked(Layout.Zoom);
  f->GridkxAll->SetVisible(true);
}

// The row panels and the menu tick stay as they are, as the next ShowAccountsView sets them all
// again.
void TAppStoreNotify::HideAccountsView() {
  if (!frmMain) return;
  frmMain->SB->Panels()->Items(0)->SetText("");
  frmMain->pnlZoom->SetVisible(false);
  frmMain->GridkxAll->SetVisible(false);
}

bool TAppStoreNotify::FocusedGroup(int& GroupID, bool& Expanded) {
  if (!frmMain || !frmMain->Treekx) return false;
  // The cast gives null both when no node has the focus and when the node is of another class, so
  // one test below covers both.
  auto* node = dynamic_cast<kt::TktDBTreeListControlNode*>(frmMain->Treekx->FocusedNode());
  if (!node || node->KeyValue.IsNull()) return false;
  GroupID = node->KeyValue.AsInteger();
  Expanded = node->Expanded();
  return true;
}

// Ask while the box still exists: without it the answer is empty text, the same as for a password
// left blank.
AnsiString TAppStoreNotify::NewDatabasePassword() {
  TfrmNewMasterPassword* box = frmNewMasterPassword;
  return box ? box->txtPassword->Text() : AnsiString();
}

bool TAppStoreNotify::NewDatabaseSamples() {
  TfrmNewMasterPassword* box = frmNewMasterPassword;
  return box && box->chkSample->Checked();
}

// The finder is told only the folder and the cut-off date; the database file and the kept list go
// through fields of the main window, so they are set before Execute and cleared after it. That is
// also why the search must not be threaded: one still running after the return would find the
// fields emptied.
void TAppStoreNotify::PruneBackups(const AnsiString& Folder, const AnsiString& DatabaseFile,
                                   TDateTime ModifiedBefore, const std::vector<AnsiString>& Kept) {
  if (!frmMain) return;
  TFindFile* finder = frmMain->FindFileBackup;
  frmMain->BackupsOf = DatabaseFile;
  frmMain->BackupsKept = Kept;
  auto forget = [] {
    frmMain->BackupsOf.clear();
    frmMain->BackupsKept.clear();
  };
  // Unthreaded: the pruning is over when Execute returns.
  finder->SetThreaded(false);
  finder->SetLocation(Folder);
  finder->SetModifiedBefore(ModifiedBefore);
  try {
    finder->Execute();
  } catch (...) {
    // A failed search must not leave this database's values behind for a later one. The exception
    // then goes on to the caller.
    forget();
    throw;
  }
  forget();
}
