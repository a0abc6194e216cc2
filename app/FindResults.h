// The quick find's matches when there are several: a list over the find
// query as the quick find left it open, to pick the account to go to.
#pragma once

#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridLevel.h"

class TfrmFindResults : public TForm {
  KL_CLASS(TfrmFindResults, TForm)
 public:
  explicit TfrmFindResults(TComponent* AOwner);

  TkxGrid* GridFind = nullptr;
  TkxGridLevel* lvFind = nullptr;
  TkxGridDBTableView* tvFind = nullptr;
  TkxGridDBColumn* tvFindName = nullptr;
  TkxGridDBColumn* tvFindDescription = nullptr;
  TkxGridDBColumn* tvFindGroupID = nullptr;
  TkxGridDBColumn* tvFindPasswordID = nullptr;
  TCheckBox* chkCopy = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;
  TStatusBar* SB = nullptr;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void tvFindDblClick(TObject* Sender);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
};

// Creates the list over the open find query and shows it modally; it frees
// itself when it closes.
void ShowFindResultsBox();
