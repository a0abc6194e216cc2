// The search over every account of the open database (the Find dialog) and
// the list of the quick find's matches (TfrmFindResults, FindResults.h):
// both show the find query and take the user to the chosen account.
#pragma once

#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridLevel.h"

// The fields the Find dialog can search, in the order of its "Where" list.
enum TFindField {
  ffAll,
  ffGroupName,
  ffDescription,
  ffPassword,
  ffID,
  ffID2,
  ffEmail,
  ffURL,
  ffURL2,
  ffNotes,
  ffCount
};

// The WHERE clause that searches Field for :paramkeyword.
AnsiString FindCondition(TFindField Field);
// The Find dialog's whole statement for Field.
AnsiString FindStatement(TFindField Field);
// " 1 account found", else " n accounts found".
AnsiString FoundAccountsText(int Count);

// The result grid both dialogs show: the find query's group names and
// descriptions, read-only, whole rows selected, coloured with the main
// window's find styles.
struct TFindGrid {
  TkxGrid* GridFind = nullptr;
  TkxGridLevel* lvFind = nullptr;
  TkxGridDBTableView* tvFind = nullptr;
  TkxGridDBColumn* tvFindName = nullptr;
  TkxGridDBColumn* tvFindDescription = nullptr;
};
TFindGrid MakeFindGrid(TForm* Form, const TRect& Bounds, const char* KeyFieldNames);

// Takes the main window to the find query's current account: its group
// focused and the only one selected, the account current, the accounts grid
// focused shortly after (the set-focus timer). With Copy the account's
// password goes on the clipboard (an empty text for none).
void GoToFoundAccount(bool Copy);

class TfrmFind : public TForm {
  KL_CLASS(TfrmFind, TForm)
 public:
  explicit TfrmFind(TComponent* AOwner);

  TLabel* lblWhat = nullptr;
  TEdit* txtFind = nullptr;
  TLabel* lblWhere = nullptr;
  TComboBox* cboWhere = nullptr;
  TButton* cmdFind = nullptr;
  TkxGrid* GridFind = nullptr;
  TkxGridLevel* lvFind = nullptr;
  TkxGridDBTableView* tvFind = nullptr;
  TkxGridDBColumn* tvFindName = nullptr;
  TkxGridDBColumn* tvFindDescription = nullptr;
  TCheckBox* chkCopy = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;
  TStatusBar* SB = nullptr;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void txtFindKeyPress(TObject* Sender, char& Key);
  void tvFindKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void tvFindDblClick(TObject* Sender);
  void cmdFindClick(TObject* Sender);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
};

// Creates the Find dialog and shows it modally; it frees itself when it closes.
void ShowFindBox();
