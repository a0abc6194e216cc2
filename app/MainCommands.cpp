// The main window's command routing: File Open, the expiring-passwords list
// and its splitters, the Help menu's contents and web-site items.
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "FileUtils.h"
#include "Global.h"
#include "Main.h"
#include "Settings.h"
#include "Skins.h"

// Wires the window's File Open, expiring-passwords, splitter and Help commands to their handlers.
// Opening a file first posts a pending edit, then swaps the database path and hands over to the
// log-in box, which does the actual opening. The list's checked menu item is the state the toggle
// works from, and the toggle and both splitters write their result to the settings. The toggle
// reads the list's height back from there when it shows the list again.
void TfrmMain::InitCommands() {
  mnuFileOpen->OnClick = TNotifyEvent(this, &TfrmMain::mnuFileOpenClick);
  TbFileOpen->OnClick = TNotifyEvent(this, &TfrmMain::TbFileOpenClick);
  mnuViewExpiringPasswords->OnClick = TNotifyEvent(this, &TfrmMain::mnuViewExpiringPasswordsClick);
  SplitterExpired->OnMoved = TNotifyEvent(this, &TfrmMain::SplitterExpiredMoved);
  Splitter->OnMoved = TNotifyEvent(this, &TfrmMain::SplitterMoved);
  mnuHelpContents->OnClick = TNotifyEvent(this, &TfrmMain::mnuHelpContentsClick);
  mnuHelpWebsite->OnClick = TNotifyEvent(this, &TfrmMain::mnuHelpWebsiteClick);
}

// ---------------------------------------------------------------------------
// File Open

void TfrmMain::TbFileOpenClick(TObject* Sender) {
  ImageButtonClicked(static_cast<TControl*>(Sender));
  mnuFileOpenClick(Sender);
}

void TfrmMain::mnuFileOpenClick(TObject*) {
  // Posted before the dialog appears, so the edit stays saved even when the user cancels.
  if (DM && DM->qryPasswords->State() == dsEdit) DM->qryPasswords->Post();
  const AnsiString dir = ReadSearchDir();
  // ReadSearchDir answers with the text "ERROR" when it has no folder to give; the program's own
  // folder then stands in.
  OpenDialogDB->SetInitialDir(dir != "ERROR" ? dir : StoreState.ProgramDir);
  OpenDialogDB->SetFilter("*.qxdb 3.x files (*.qxdb)|*.qxdb|*.pdb 2.x files|*.pdb");
  OpenDialogDB->SetTitle("Open Password Database");
  OpenDialogDB->SetOptions(TOpenOptions{ofFileMustExist});
  if (!OpenDialogDB->Execute()) return;
  const AnsiString path = OpenDialogDB->FileName();
  const AnsiString folder = ExtractFileDir(path);
  if (DirectoryExists(folder)) WriteSearchDir(folder);
  ShowWaitCursor();
  // A destructor restores the cursor on every way out, an exception from closing or logging in
  // included.
  struct TRestore {
    ~TRestore() { RestoreDefaultCursor(); }
  } restore;
  // Closing comes before SetDatabasePath, so the old database is closed while the path still names
  // it. The caption follows both because it is built from the path.
  if (DatabaseConnected()) CloseDatabase(*DM);
  SetDatabasePath(path);
  SetMainCaption("short");
  SetTag(0);  // the log-in box opens the database rather than unlocking
  // The first call fetches the function that shows the box, the second runs it.
  ShowLogInBoxFunction()();
}

// ---------------------------------------------------------------------------
// Expiring passwords and the splitters

void TfrmMain::mnuViewExpiringPasswordsClick(TObject*) {
  if (mnuViewExpiringPasswords->Checked()) {
    // Hiding sets the heights to zero without writing them, so the height saved by the last
    // splitter move survives for the next showing.
    GridExpire->SetHeight(0);
    SplitterExpired->SetHeight(0);
    mnuViewExpiringPasswords->SetChecked(false);
  } else {
    GridExpire->SetHeight(ReadExpireHeight());
    // The height is set before the top because the top is worked out from it: a list at 400 puts
    // the splitter at 397.
    SplitterExpired->SetHeight(3);
    // The splitter belongs above the list it sizes.
    SplitterExpired->SetTop(GridExpire->Top() - SplitterExpired->Height());
    mnuViewExpiringPasswords->SetChecked(true);
  }
  WriteExpireWindow(mnuViewExpiringPasswords->Checked());
}

void TfrmMain::SplitterExpiredMoved(TObject*) { WriteExpireHeight(GridExpire->Height()); }

void TfrmMain::SplitterMoved(TObject*) { WriteGroupWidth(pnlLeft->Width()); }

// ---------------------------------------------------------------------------
// Help

void TfrmMain::mnuHelpContentsClick(TObject*) { HelpRouter->HelpContents(); }

void TfrmMain::mnuHelpWebsiteClick(TObject*) { OpenWebAddress(WebsiteAddress); }
