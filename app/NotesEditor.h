// A large editor for the current account's notes, or for the text of the
// Notes page's memo when it was opened from that memo's Zoom item.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "LoomMemo.h"
#include "StdCtrls.h"

class TfrmNotes : public TForm {
  KL_CLASS_EXTERN(TfrmNotes, TForm)
 public:
  explicit TfrmNotes(TComponent* AOwner);

  TLoomMemo* MemoNotes = nullptr;
  TPanel* pnlBottom = nullptr;
  // Kept centred: its left edge is half the form's width less 81.
  TPanel* pnlClose = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;

  void FormCreate(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
};

// Creates the editor and shows it modally; it frees itself when it closes.
void ShowNotesEditor();
