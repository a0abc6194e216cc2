// Which field rows the account panel of the main window shows: one ticked
// item per row. OK shows the rows and keeps the choice in the settings.
// (The tree's unit and the grids' units cannot share a translation unit, so
// this one takes the main window's rows as a record, and its users reach the
// tree's ticks through the members below.)
#pragma once

#include <array>

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TKlTree;

// The main window's rows, in the order of the tree's items: "ID",
// "Password", "Date Expires", "Date Assigned", "Email", "Web", "Web 2",
// "ID 2", "Notes"; and the container of the two date rows.
struct TPanelRows {
  std::array<TPanel*, 9> Rows{};
  TPanel* DateContainer = nullptr;
};
enum TPanelField {
  pfID,
  pfPassword,
  pfDateExpires,
  pfDateAssigned,
  pfEmail,
  pfWeb,
  pfWeb2,
  pfID2,
  pfNotes,
  pfCount
};

class TfrmPasswordPanel : public TForm {
  KL_CLASS_EXTERN(TfrmPasswordPanel, TForm)
 public:
  TfrmPasswordPanel(TComponent* AOwner, const TPanelRows& Rows, TCustomForm* MainWindow);

  TKlTree* Tree = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;

  // The tree's item of a field: its text and tick.
  AnsiString FieldText(int Field);
  bool Ticked(int Field);
  void SetTicked(int Field, bool Value);

  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);

 private:
  TPanelRows rows_;
};

// Creates the dialog and shows it modally; it frees itself when it closes.
void ShowPasswordPanelFields(const TPanelRows& Rows, TCustomForm* MainWindow);
