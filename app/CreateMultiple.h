// Bulk account creation: 1 to 1000 accounts in the group focused in the main
// window, each described by a text and an optional running number, with an
// ID and a password generated as the password generator makes them, and the
// history rows of their first values.
#pragma once

#include <vector>

#include "DBTables.h"
#include "Forms.h"
#include "GeneratorControls.h"
#include "StdCtrls.h"
#include "ktfProgressBar.h"
#include "kxComboBox.h"
#include "kxPageControl.h"
#include "kxTextEdit.h"

class TfrmCreateMultiple : public TForm {
  KL_CLASS_EXTERN(TfrmCreateMultiple, TForm)
 public:
  explicit TfrmCreateMultiple(TComponent* AOwner);

  TkxPageControl* PC = nullptr;
  TkxTabSheet* TSCreate = nullptr;
  TkxTabSheet* TSSecure = nullptr;
  TkxTabSheet* TSEasy = nullptr;
  TkxSpinEdit* SpinNumAccounts = nullptr;
  TLabel* lblGroup = nullptr;
  TkxCheckBox* chkID = nullptr;
  TkxComboBox* cboID = nullptr;
  TkxCheckBox* chkPassword = nullptr;
  TkxComboBox* cboPassword = nullptr;
  TkxTextEdit* txtDesc = nullptr;
  TkxCheckBox* chkAppend = nullptr;
  TButton* cmdCreate = nullptr;
  TButton* cmdClose = nullptr;
  TSecureControls Secure;
  TWordFormControls Words;
  TktfProgressBar* PB = nullptr;

  // A creation run is under way.
  bool Busy() const { return busy_; }
  // The statements of the last run, in the order they were sent (the
  // account statement and the history statement).
  const std::vector<AnsiString>& Statements() const { return statements_; }

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void EditorKeyPress(TObject* Sender, char& Key);
  void cmdCreateClick(TObject* Sender);
  void cmdCloseClick(TObject* Sender);

 private:
  // A generated value by the method chosen in Method: 0 random characters,
  // 1 words, otherwise the description.
  AnsiString Generated(TkxComboBox* Method, const AnsiString& Description);
  void CountValidate(TObject* Sender, Variant& DisplayValue, AnsiString& ErrorText, bool& Error);
  void CreateAccounts(int Count);
  // The accounts 1 to Count and their history, counting them in Made.
  void WriteAccounts(int Count, TQuery* Query, TQuery* LastID, const AnsiString& AccountSql,
                     const AnsiString& HistorySql, int& Made);
  // The description of account Number, and the longest one the table keeps.
  AnsiString DescriptionOf(int Number);
  size_t DescriptionLimit();

  bool busy_ = false;
  int groupID_ = 0;
  TOwnedPtr<TStringList> wordList_;
  std::vector<AnsiString> statements_;
};

// The account statement for group GroupID with the ID and password columns
// as asked, and the history statement.
AnsiString CreateAccountSql(int GroupID, bool WithID, bool WithPassword);
AnsiString CreateHistorySql(int GroupID);

// Creates the dialog and shows it modally; it frees itself when it closes.
void ShowCreateMultipleDialog();
