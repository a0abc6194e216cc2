/*
 * Edits one note in a large window and hands the text back on OK. ZoomedMemo decides where the
 * note lives: in the Notes page's memo while that memo's Tag is 1, otherwise in the Notes field of
 * the current qryPasswords record. FormCreate reads from that place and cmdOKClick asks again
 * before it writes, so the tag has to keep its value while the editor is open.
 */
#include "NotesEditor.h"

#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "PrivateCopy.h"
#include "Registry.h"
#include "Skins.h"

namespace notes_editor {

// Half the width of the panel holding the two buttons.
constexpr int kHalfButtonsWidth = 81;

// The Notes page's memo, when the editor was opened from its Zoom item.
TDBLoomMemo* ZoomedMemo() {
  // Null means that the record is to be used; it is also the answer when there is no main window.
  TfrmMain* main = frmMain;
  return main && main->MemoNotesTab->Tag() == 1 ? main->MemoNotesTab : nullptr;
}

}  // namespace notes_editor

using namespace notes_editor;

void ShowNotesEditor() {
  TfrmNotes* editor = Create<TfrmNotes>(Application);
  editor->ShowModal();
}

TfrmNotes::TfrmNotes(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption("Notes");
  SetClientWidth(480);
  SetClientHeight(360);
  SetPosition(poMainFormCenter);
  // The form sees keys before the memo does, which FormKeyDown needs to catch Escape while the
  // user types.
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmNotes::FormCreate);
  OnResize = TNotifyEvent(this, &TfrmNotes::FormResize);
  OnKeyDown = TKeyEvent(this, &TfrmNotes::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmNotes::FormClose);

  pnlBottom = Create<TPanel>(this);
  pnlBottom->SetName("pnlBottom");
  pnlBottom->SetParent(this);
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetHeight(41);
  pnlBottom->SetBevelOuter(bvNone);
  pnlBottom->SetCaption("");
  // The 162 pixels hold both buttons with 4 to spare at either end: 4 to 79 and 83 to 158.
  pnlClose = PlaceControl<TPanel>(this, "pnlClose", 0, 0, 2 * kHalfButtonsWidth, 41);
  pnlClose->SetParent(pnlBottom);
  pnlClose->SetBevelOuter(bvNone);
  pnlClose->SetCaption("");
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 4, 8, 75, 25);
  cmdOK->SetParent(pnlClose);
  cmdOK->SetCaption("OK");
  cmdOK->SetTabOrder(0);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmNotes::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 83, 8, 75, 25);
  cmdCancel->SetParent(pnlClose);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(1);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmNotes::cmdCancelClick);

  MemoNotes = Create<TNotesEditorMemo>(this);
  MemoNotes->SetName("MemoNotes");
  MemoNotes->SetParent(this);
  MemoNotes->SetAlign(alClient);
  MemoNotes->SetScrollBars(ssVertical);
  // Tab moves on to the buttons instead of going into the note.
  MemoNotes->SetWantTabs(false);
  MemoNotes->SetWordWrap(true);
  MemoNotes->SetOptions(MemoNotes->Options() + lmoWrapCaret + lmoAutoScrollBars);
  MemoNotes->SetTabOrder(0);
  EndLoading();
}

void TfrmNotes::FormCreate(TObject*) {
  if (TDBLoomMemo* memo = ZoomedMemo()) {
    MemoNotes->SetText(memo->Text());
  } else if (DM && DM->qryPasswords->Active() && !DM->qryPasswords->IsEmpty()) {
    TField* notes = DM->qryPasswords->FieldByName("Notes");
    MemoNotes->SetText(notes->IsNull() ? AnsiString() : notes->AsString());
  }
  TRegistry* registry = Create<TRegistry>();
  registry->SetRootKey(HKEY_CURRENT_USER);
  ReadFontFromRegistry(registry, DatabaseAliasKey(), "memofont", MemoNotes->Font());
  registry->Free();
  // Centres the buttons once without waiting for a first resize.
  FormResize(this);
}

// With a Width of 500 the panel starts at 250 - 81 = 169 and ends at 331.
void TfrmNotes::FormResize(TObject*) { pnlClose->SetLeft(Width() / 2 - kHalfButtonsWidth); }

void TfrmNotes::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmNotes::cmdOKClick(TObject*) {
  if (TDBLoomMemo* memo = ZoomedMemo()) {
    memo->SetText(MemoNotes->Text());
  } else if (DM && DM->qryPasswords->Active() && !DM->qryPasswords->IsEmpty()) {
    // A field can be set only in edit or insert state. A record already being changed stays in
    // that state, and the note joins its other unposted values.
    TQuery* accounts = DM->qryPasswords;
    // Posting is the main window's business.
    if (accounts->State() != dsEdit && accounts->State() != dsInsert) accounts->Edit();
    accounts->FieldByName("Notes")->SetAsString(MemoNotes->Text());
  }
  Close();
}

void TfrmNotes::cmdCancelClick(TObject*) { Close(); }

void TfrmNotes::FormClose(TObject*, TCloseAction& Action) {
  // Left at 1, the tag would send the next editor to the page's memo even when it was opened for
  // the account's record.
  if (TfrmMain* main = frmMain) main->MemoNotesTab->SetTag(0);
  Action = caFree;
}

KL_CLASS_IMPL(TfrmNotes)
