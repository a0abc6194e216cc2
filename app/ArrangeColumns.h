// Which columns of the main accounts grid show, and in which order: the
// available fields on one side, the displayed ones in their order on the
// other. OK applies the choice and stores the grid layout.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

class TkxGridDBColumn;

class TfrmArrangeColumns : public TForm {
  KL_CLASS_EXTERN(TfrmArrangeColumns, TForm)
 public:
  explicit TfrmArrangeColumns(TComponent* AOwner);

  TLabel* lblSource = nullptr;
  TListBox* lbSource = nullptr;
  TLabel* lblDest = nullptr;
  TListBox* lbDest = nullptr;
  TButton* cmdLeft = nullptr;
  TButton* cmdRight = nullptr;
  TButton* cmdUP = nullptr;
  TButton* cmdDown = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // Add to the displayed fields; remove from them.
  void cmdLeftClick(TObject* Sender);
  void cmdRightClick(TObject* Sender);
  void cmdUPClick(TObject* Sender);
  void cmdDownClick(TObject* Sender);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
  void lbDestDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                      bool& Accept);
  void lbDestDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void lbSourceDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                        bool& Accept);
  void lbSourceDragDrop(TObject* Sender, TObject* Source, int X, int Y);

 private:
  // The main window's column whose caption is Name, in any letter case; nil for none.
  static TkxGridDBColumn* ColumnNamed(const AnsiString& Name);
  // Moves the entry at the item index of lbDest to Target, keeping it selected.
  void MoveDestEntry(int Target);
};

// Creates the dialog and shows it modally; it frees itself when it closes.
void ShowArrangeColumns();
