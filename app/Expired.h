// The expiry warning after a log-in: the accounts whose expiry date is near
// or past, with a way to the chosen account and a choice to stop the warning.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridLevel.h"
#include "kxStyles.h"

class TfrmExpired : public TForm {
  KL_CLASS_EXTERN(TfrmExpired, TForm)
 public:
  explicit TfrmExpired(TComponent* AOwner);

  TkxStyleRepository* StyleRepository = nullptr;
  TkxStyle* styleHighlight = nullptr;
  TkxGrid* GridWarn = nullptr;
  TkxGridLevel* lvWarn = nullptr;
  TkxGridDBTableView* tvWarn = nullptr;
  TkxGridDBColumn* tvWarnGroupID = nullptr;
  TkxGridDBColumn* tvWarnPasswordID = nullptr;
  TkxGridDBColumn* tvWarnName = nullptr;
  TkxGridDBColumn* tvWarnDescription = nullptr;
  TkxGridDBColumn* tvWarnExpireDate = nullptr;
  TCheckBox* chkRemind = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdClose = nullptr;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void tvWarnCustomDrawCell(TkxCustomGridTableView* Sender, TkxCanvas* ACanvas,
                            TkxCustomGridCellViewInfo* AViewInfo, bool& ADone);
  void tvWarnDblClick(TObject* Sender);
  void cmdOKClick(TObject* Sender);
  void cmdCloseClick(TObject* Sender);
};

// Creates the list and shows it modally; it frees itself when it closes.
void ShowExpiredBox();
