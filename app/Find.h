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
// The parameter that finds Text anywhere in a field, literally: the
// engine's pattern characters (*, ?, # and [) in Text stand for themselves.
AnsiString FindKeywordPattern(const AnsiString& Text);
// " 1 account found", else " n accounts found".
AnsiString FoundAccountsText(int Count);

// Takes the main window to the find query's current account: its group
// focused and the only one selected, the account current, the accounts grid
// focused shortly after (the set-focus timer). With Copy the account's
// password goes on the clipboard (an empty text for none).
void GoToFoundAccount(bool Copy);

// What both dialogs are made of: the result grid over the find query (group
// names and descriptions, read-only, whole rows selected, coloured with the
// main window's find styles), the copy choice, OK, Cancel and the count.
// Esc and Cancel close; a double click in the grid is OK.
class TFindForm : public TForm {
  KL_CLASS_EXTERN(TFindForm, TForm)
 public:
  explicit TFindForm(TComponent* AOwner) : TForm(AOwner) {}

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
  void tvFindDblClick(TObject* Sender);
  virtual void cmdOKClick(TObject* Sender) = 0;
  void cmdCancelClick(TObject* Sender);

 protected:
  // Inside the loading bracket: the caption, the form's events, the grid at
  // GridBounds (its tab order TabOrder) and the rest below it.
  void MakeFindParts(const TRect& GridBounds, const char* KeyFieldNames, int TabOrder);
  // The status bar's count.
  void ShowCount(int Count);
};

class TfrmFind : public TFindForm {
  KL_CLASS_EXTERN(TfrmFind, TFindForm)
 public:
  explicit TfrmFind(TComponent* AOwner);

  TLabel* lblWhat = nullptr;
  TEdit* txtFind = nullptr;
  TLabel* lblWhere = nullptr;
  TComboBox* cboWhere = nullptr;
  TButton* cmdFind = nullptr;

  void FormClose(TObject* Sender, TCloseAction& Action);
  void txtFindKeyPress(TObject* Sender, char& Key);
  void tvFindKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void cmdFindClick(TObject* Sender);
  void cmdOKClick(TObject* Sender) override;
};

// Creates the Find dialog and shows it modally; it frees itself when it closes.
void ShowFindBox();
