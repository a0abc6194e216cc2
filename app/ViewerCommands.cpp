// The main window's commands that open the history viewer, the column
// arrangement, the panel field choice, the notes editor and the access log.
#include "AccessLog.h"
#include "ArrangeColumns.h"
#include "DataModule.h"
#include "Global.h"
#include "History.h"
#include "Main.h"
#include "NotesEditor.h"
#include "PanelFields.h"
#include "Skins.h"

// Ties the commands to their handlers; the menu items and controls named here must already exist
// when it runs. Commands with two entry points share one handler.
void TfrmMain::InitViewerCommands() {
  mnuViewHistory->OnClick = TNotifyEvent(this, &TfrmMain::mnuViewHistoryClick);
  const TNotifyEvent columns(this, &TfrmMain::mnuViewColumnsClick);
  mnuViewColumns->OnClick = columns;
  // Found by position, so adding or moving popup items can put this handler on a wrong one.
  PopupMenuGrid->Items()->Items(1)->OnClick = columns;
  const TNotifyEvent fields(this, &TfrmMain::mnuViewPasswordFieldsClick);
  mnuViewPasswordFields->OnClick = fields;
  mnuPUPanelFields()->OnClick = fields;
  const TNotifyEvent log(this, &TfrmMain::mnuEditLogClick);
  mnuEditLog->OnClick = log;
  TBLog->OnClick = log;
  cmdNotesEdit->OnClick = TNotifyEvent(this, &TfrmMain::cmdNotesEditClick);
  mnuPUNotesItem(kNotesZoom)->OnClick = TNotifyEvent(this, &TfrmMain::mnuPUNotesZoomClick);
  tvMain->OnDblClick = TNotifyEvent(this, &TfrmMain::tvMainNotesDblClick);
}

void TfrmMain::mnuViewHistoryClick(TObject*) { ShowHistoryViewer(); }

void TfrmMain::mnuViewColumnsClick(TObject*) { ShowArrangeColumns(); }

void TfrmMain::mnuViewPasswordFieldsClick(TObject*) {
  TPanelRows rows;
  rows.Rows = {pnlZoomIDc,  pnlZoomPasswordc, pnlZoomDateExpirec, pnlZoomDateAssignc, pnlZoomEmailc,
               pnlZoomURLc, pnlZoomURL2c,     pnlZoomID2c,        pnlZoomNotesc};
  rows.DateContainer = pnlZoomDatec;
  ShowPasswordPanelFields(rows, this);
}

void TfrmMain::cmdNotesEditClick(TObject*) {
  // The order matters, as each test needs the one before: a data module, then an open query, then
  // a record in it.
  if (DM && DM->qryPasswords->Active() && !DM->qryPasswords->IsEmpty()) ShowNotesEditor();
}

void TfrmMain::mnuPUNotesZoomClick(TObject*) {
  // The editor takes this memo's text, changes not yet posted included.
  MemoNotesTab->SetTag(1);
  ShowNotesEditor();
}

void TfrmMain::tvMainNotesDblClick(TObject* Sender) {
  tvMainDblClick(Sender);
  // The general double-click handler has run first; the editor opens only if the focused item is
  // now the notes item.
  if (tvMain->GetController()->FocusedItem() == tvMainNotes) ShowNotesEditor();
}

void TfrmMain::mnuEditLogClick(TObject* Sender) {
  if (!DatabaseConnected()) return;
  // The menu item shares this handler, so the button's own treatment depends on Sender.
  if (Sender == TBLog) ImageButtonClicked(TBLog);
  ShowWaitCursor();
  TfrmLog* viewer = nullptr;
  try {
    viewer = Create<TfrmLog>(Application);
  } catch (...) {
    RestoreDefaultCursor();
    throw;
  }
  // The wait cursor covers only the building of the viewer; it has to go before ShowModal, which
  // returns only once the viewer closes.
  RestoreDefaultCursor();
  viewer->ShowModal();
}
