// The main window's database state: the commands with and without a
// database, the editing lock, the password cover, the caption, the status
// bar's drawn panels and the backup clean-up.
#include <algorithm>

#include "Backup.h"
#include "Bitmaps.h"
#include "ChangePassword.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "FileUtils.h"
#include "Global.h"
#include "Main.h"
#include "NewMasterPassword.h"
#include "Settings.h"
#include "Skins.h"
#include "kxTextEditProperties.h"

namespace {

// The status bar's locked mark and its background without the lock.
constexpr TColor kLockedColor = TColor(128);
constexpr TColor kUnlockedColor = TColor(14738660);
// The pencil's transparent colour.
constexpr TColor kPencilTransparent = TColor(8453888);

// The account the accounts query shows: every open and every move to
// another account (a new one among them) applies the show-password mode, so
// the cover is over the password from the first look at it, also when the
// database opened on a group without accounts.
class TShownAccountLink : public TDataLink {
 public:
  // Follows the accounts query through the data link's notifications and calls back into the form
  // when the account shown changes.
  explicit TShownAccountLink(TfrmMain* Form) : form_(Form) {}

 protected:
  void ActiveChanged() override { Follow(); }
  // This also fires for changes that leave the same account current; Follow filters those out.
  void DataSetChanged() override { Follow(); }

 private:
  // No account shown; an account not yet posted.
  static constexpr int kNone = -1, kUnposted = -2;

  // Reduces the query's state to one number: the account's PasswordID, kUnposted while it has no
  // ID yet, or kNone when the query is closed or empty. Only a change of that number applies the
  // mode.
  void Follow() {
    TDataSet* accounts = DataSet();
    int shown = kNone;
    if (Active() && !accounts->IsEmpty()) {
      TField* id = accounts->FindField("PasswordID");
      shown = id && !id->IsNull() ? id->AsInteger() : kUnposted;
    }
    // Without this test, a refresh of the same account would put the cover back over a password
    // the user has just uncovered. With IDs 7, 7, 9 the mode is applied twice. A new account gives
    // -2 and then, say, 12 once posted, so it is applied at both steps.
    if (shown == shown_) return;
    shown_ = shown;
    // An empty list is remembered but applies nothing, so coming back to the same account
    // afterwards counts as a change.
    if (shown != kNone) form_->ApplyShowPasswordMode();
  }

  TfrmMain* form_;
  int shown_ = kNone;
};

}  // namespace

// Sets the window to its state without a database, then restores the saved editing lock. The menu
// item is checked before SetEditingLocked runs because EditingLocked and the status bar read the
// lock from that item, not from a separate field.
void TfrmMain::InitDatabaseState() {
  shownAccountLink_.reset(Create<TShownAccountLink>(this));
  mnuFileNew->OnClick = TNotifyEvent(this, &TfrmMain::mnuFileNewClick);
  mnuFileCloseDatabase->OnClick = TNotifyEvent(this, &TfrmMain::mnuFileCloseDatabaseClick);
  mnuFileChangeMasterPassword->OnClick =
      TNotifyEvent(this, &TfrmMain::mnuFileChangeMasterPasswordClick);
  mnuEditLock->OnClick = TNotifyEvent(this, &TfrmMain::mnuEditLockClick);
  SB->OnDrawPanel = TDrawPanelEvent(this, &TfrmMain::SBDrawPanel);
  FindFileBackup->OnFound = TFoundEvent(this, &TfrmMain::FindFileBackupFound);
  TBToolbar1->OnMouseMove = TMouseMoveEvent(this, &TfrmMain::TBToolbar1MouseMove);
  DisableDatabaseUI();
  mnuEditLock->SetChecked(ReadLockEditing());
  SetEditingLocked(mnuEditLock->Checked());
}

// Counterpart of DisableDatabaseUI; a command added to one belongs in the other as well. The
// caption is built from the database path, so the path must be set before this is called. The
// password cover is left alone here, since ApplyShowPasswordMode decides on it.
void TfrmMain::EnableDatabaseUI() {
  SetMainCaption("short");
  PopupMenuGrid->SetAutoPopup(true);
  PopupGroups->SetAutoPopup(true);
  for (TBarItem* item : {mnuFileChangeMasterPassword, mnuFileCloseDatabase, mnuFileExport})
    item->SetEnabled(true);
  mnuFileImport->SetEnabled(true);
  for (TBarSubmenuItem* menu : {mnuGroups, mnuView, mnuPasswords, mnuEdit}) {
    menu->SetVisible(true);
    menu->SetEnabled(true);
  }
  for (TControl* control :
       std::initializer_list<TControl*>{Treekx, cmdQuickFind, cmdNotesEdit, cmdGeneratePassword})
    control->SetEnabled(true);
  LoadSkinImages(this, AppState.SkinName);
}

void TfrmMain::DisableDatabaseUI() {
  SetMainCaption("none");
  PopupMenuGrid->SetAutoPopup(false);
  PopupGroups->SetAutoPopup(false);
  for (TBarItem* item : {mnuFileChangeMasterPassword, mnuFileCloseDatabase, mnuFileExport})
    item->SetEnabled(false);
  mnuFileImport->SetEnabled(false);
  for (TBarSubmenuItem* menu : {mnuView, mnuGroups, mnuPasswords, mnuEdit}) {
    menu->SetVisible(false);
    menu->SetEnabled(false);
  }
  Treekx->SetEnabled(false);
  // The search text belongs to the database being left, so it does not carry over to the next one.
  txtFind->SetText("");
  cmdQuickFind->SetEnabled(false);
  // Without an account there is no password to cover; the cover returns when TShownAccountLink
  // sees the next account.
  pnlPasswordc->SetVisible(false);
  cmdNotesEdit->SetEnabled(false);
  cmdGeneratePassword->SetEnabled(false);
  LoadDisabledSkinImages(this, AppState.SkinName);
}

// Switches whether the editors can be used at all. This is separate from the editing lock, which
// only makes them read-only, so an enabled editor may still refuse changes.
void TfrmMain::EnableAccountEditors(bool Enabled) {
  for (TControl* editor : std::initializer_list<TControl*>{
           txtIDc, txtIDcL, txtID2c, txtID2cL, txtPasswordc, txtPasswordCL, DateExpirec,
           DateAssignc, txtURLc, txtURLcL, txtURL2c, txtURL2cL, MemoNotes, txtEmailc, txtEmailcl})
    editor->SetEnabled(Enabled);
}

// Sets the cover to its resting state for the account shown: off in mode 0, on in modes 1 and 2.
// The mouse and focus handlers uncover and cover it from there. With no open query or no accounts
// it does nothing.
void TfrmMain::ApplyShowPasswordMode() {
  if (!DM || !DM->qryPasswords->Active() || DM->qryPasswords->RecordCount() == 0) return;
  // QuietPost is raised only around this change and must drop again on both the normal and the
  // exception path, or it would stay on for later posts.
  StoreState.QuietPost = true;
  try {
    TField* field = DM->qryOptions->Active() ? DM->qryOptions->FindField("showpassword") : nullptr;
    // An option that cannot be read gives -1, which matches neither branch and leaves the cover as
    // it is.
    int mode = field && !field->IsNull() ? field->AsInteger() : -1;
    if (mode == 0)
      pnlPasswordc->SetVisible(false);
    else if (mode == 1 || mode == 2)
      pnlPasswordc->SetVisible(true);
  } catch (...) {
    StoreState.QuietPost = false;
    throw;
  }
  StoreState.QuietPost = false;
}

// "long" shows the full path, "short" the file name without its extension and "none" the program
// name alone. Another mode leaves the caption unchanged.
void TfrmMain::SetMainCaption(const AnsiString& Mode) {
  if (Mode == "long") {
    SetCaption(" Keyloom - " + GetDatabasePath());
  } else if (Mode == "short") {
    // Five characters are the length of ".qxdb", so "home.qxdb" becomes "home". A name of five
    // characters or fewer gives an empty text.
    AnsiString name = ExtractFileName(GetDatabasePath());
    SetCaption(" Keyloom - " + (name.size() > 5 ? name.substr(0, name.size() - 5) : AnsiString()));
  } else if (Mode == "none") {
    SetCaption(" Keyloom");
  }
}

bool TfrmMain::EditingLocked() const { return mnuEditLock->Checked(); }

// Puts the lock on every place an account can be edited: the panel's editors, both notes memos,
// the grid columns and the shared repository editors. An editor added to the window must be added
// here too, or it stays writable under the lock.
void TfrmMain::SetEditingLocked(bool Locked) {
  for (TkxCustomEdit* editor : std::initializer_list<TkxCustomEdit*>{
           txtIDc, txtIDcL, txtID2c, txtID2cL, txtPasswordc, txtPasswordCL, txtEmailc, txtEmailcl,
           txtURLc, txtURLcL, txtURL2c, txtURL2cL, DateExpirec, DateAssignc})
    editor->Properties()->SetReadOnly(Locked);
  MemoNotes->SetReadOnly(Locked);
  MemoNotesTab->SetReadOnly(Locked);
  for (TkxGridColumn* column :
       {tvMainDescription, tvMainPassword, tvMainAssignDate, tvMainExpireDate, tvMainNotes}) {
    // A column without editor properties of its own gets the plain text ones.
    if (!column->Properties()) column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->Properties()->SetReadOnly(Locked);
  }
  // Repository items carry their own properties, so locking the columns alone would not reach the
  // editors that come from them.
  for (TkxEditRepositoryItem* item : std::initializer_list<TkxEditRepositoryItem*>{
           repText, repEmailLookup, repIDLookup, repID2Lookup, repURLLookup, repURL2Lookup,
           repPasswordLookup})
    item->Properties()->SetReadOnly(Locked);
}

// The check mark flips first because the following steps read the new state from it, the repaint
// of the "locked" panel included.
void TfrmMain::mnuEditLockClick(TObject*) {
  mnuEditLock->SetChecked(!mnuEditLock->Checked());
  SetEditingLocked(mnuEditLock->Checked());
  WriteLockEditing(mnuEditLock->Checked());
  SB->Invalidate();
}

// Over the title bar the caption shows the full path, over other non-client parts the short name.
// The message goes to the inherited handler first so that normal window behaviour is kept.
void TfrmMain::WMNCMouseMove(TMessage& Message) {
  inherited::WndProc(Message);
  if (!DatabaseConnected()) return;
  SetMainCaption(Message.WParam == HTCAPTION ? "long" : "short");
}

// Non-client messages stop once the mouse is inside the window, so the toolbar puts the short
// caption back when the mouse moves down from the title bar.
void TfrmMain::TBToolbar1MouseMove(TObject*, TShiftState, int, int) {
  if (DatabaseConnected()) SetMainCaption("short");
}

// Panel 1 shows the editing lock and panel 2 a pencil while the database is modified; other panels
// get just their text.
void TfrmMain::SBDrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect) {
  TCanvas* canvas = StatusBar->Canvas();
  AnsiString text = Panel->Text();
  if (Panel->Index() == 1) {
    const bool locked = EditingLocked();
    canvas->Brush()->SetColor(locked ? kLockedColor : kUnlockedColor);
    canvas->FillRect(Rect);
    text = locked ? "locked" : "";
    canvas->Font()->SetColor(locked ? clWhite : clBlack);
    canvas->Font()->SetStyle(locked ? TFontStyles{fsBold} : TFontStyles());
    // Setting the same text again would only ask for another drawing.
    if (Panel->Text() != text) Panel->SetText(text);
  } else if (Panel->Index() == 2 && StoreState.DatabaseModified) {
    // The picture is loaded anew for each drawing and freed by the owning pointer, also when
    // loading throws.
    TOwnedPtr<TBitmap> pencil(Create<TBitmap>());
    try {
      pencil->LoadFromResourceName(GetModuleHandleA(nullptr), "PENCIL");
      pencil->SetTransparentColor(kPencilTransparent);
      pencil->SetTransparent(true);
      // The last panel reaches the bar's right edge; the pencil keeps to the
      // panel's own width.
      TRect target = Rect;
      // With a panel 20 wide starting at 300 and a rectangle reaching 500, the right edge becomes
      // 320, so the pencil is not stretched along the bar.
      target.Right = std::min(target.Right, target.Left + Panel->Width());
      canvas->StretchDraw(target, pencil.get());
    } catch (const Exception&) {
      // A program without the picture shows the panel without it.
    }
  }
  // A clear brush lets the text sit on the colour or picture drawn above instead of filling its
  // own background.
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(Rect.Left + 3, Rect.Top + 1, text);
}

// Called for each file the backup search finds. It deletes those that IsBackupOf matches to
// BackupsOf, unless BackupsKept lists them; both members must be filled before the search starts.
// Names are compared without regard to case, as Windows file names are.
void TfrmMain::FindFileBackupFound(TObject*, const AnsiString& Folder, const TSearchRec& Entry) {
  if (!IsBackupOf(Entry.Name, BackupsOf)) return;
  for (const AnsiString& kept : BackupsKept)
    if (SameText(kept, Entry.Name)) return;
  DeleteFile(Folder + "\\" + Entry.Name);
}

void TfrmMain::mnuFileNewClick(TObject*) {
  if (DM && DM->qryPasswords->State() == dsEdit) DM->qryPasswords->Post();
  AnsiString dir = ReadSearchDir();
  SaveDialogDB->SetInitialDir(dir != "ERROR" ? dir : StoreState.ProgramDir);
  SaveDialogDB->SetTitle("New Password Database");
  SaveDialogDB->SetFilter("*.qxdb files (*.qxdb)|*.qxdb");
  SaveDialogDB->SetDefaultExt("*.qxdb");
  SaveDialogDB->SetOptions(TOpenOptions{ofOverwritePrompt, ofPathMustExist});
  if (!SaveDialogDB->Execute()) return;
  AnsiString folder = ExtractFileDir(SaveDialogDB->FileName());
  if (DirectoryExists(folder)) WriteSearchDir(folder);
  // The chosen name is stored before the box opens, since the box is given no argument. The
  // database open at this point is not closed here.
  AppState.NewDatabaseFileName = SaveDialogDB->FileName();
  ShowNewMasterPasswordBox();
}

void TfrmMain::mnuFileCloseDatabaseClick(TObject*) {
  if (DatabaseConnected()) CloseDatabase(*DM);
}

void TfrmMain::mnuFileChangeMasterPasswordClick(TObject*) { ShowChangePasswordBox(); }
