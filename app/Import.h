// The delimited-text import wizard: step 1 previews the file and lets the
// user correct the delimiter and the qualifier, step 2 maps file columns to
// account fields, the finish step reads the whole file, checks every row,
// logs what it refuses and puts the accepted rows into the database.
#pragma once

#include <array>
#include <vector>

#include "Forms.h"
#include "Grids.h"
#include "ImportText.h"
#include "StdCtrls.h"
#include "ktfProgressBar.h"
#include "kxPageControl.h"

// Empties every row, then leaves one (empty) column and two rows, the first
// fixed: a header row and one data row.
void ClearImportGrid(TStringGrid* Grid);

// The group of rows that come without one.
inline constexpr const char* kDefaultImportGroup = "Imported Passwords";

class TfrmImport : public TForm {
  KL_CLASS_EXTERN(TfrmImport, TForm)
 public:
  explicit TfrmImport(TComponent* AOwner);

  TkxPageControl* PC = nullptr;
  TkxTabSheet* TSStart = nullptr;
  TkxTabSheet* TSFields = nullptr;
  TkxTabSheet* TSFinish = nullptr;
  TButton* cmdBack = nullptr;
  TButton* cmdNext = nullptr;
  TButton* cmdFinish = nullptr;
  TButton* cmdCancel = nullptr;

  // Step 1.
  TLabel* lblStart = nullptr;
  TStringGrid* GridPreview = nullptr;
  TGroupBox* gbDelimiter = nullptr;
  TRadioButton* RBTab = nullptr;
  TRadioButton* RBComma = nullptr;
  TRadioButton* RBOther = nullptr;
  TEdit* txtOther = nullptr;
  TLabel* lblQualifier = nullptr;
  TComboBox* cboQualifier = nullptr;

  // Step 2: the preview again and one list per account field.
  TLabel* lblFields = nullptr;
  TStringGrid* GridPreview2 = nullptr;
  TComboBox* cboGroup = nullptr;
  TComboBox* cboDesc = nullptr;
  TComboBox* cboPassword = nullptr;
  TComboBox* cboEmail = nullptr;
  TComboBox* cboAssign = nullptr;
  TComboBox* cboExpire = nullptr;
  TComboBox* cboID = nullptr;
  TComboBox* cboID2 = nullptr;
  TComboBox* cboURL = nullptr;
  TComboBox* cboURL2 = nullptr;
  TComboBox* cboNotes = nullptr;

  // Finish step.
  TLabel* lblRows = nullptr;
  TLabel* lblnumrows = nullptr;
  // Beside the rows read, the lines the file has: a line lost to a record
  // that swallowed it shows as a difference.
  TLabel* lblLines = nullptr;
  TLabel* lblnumlines = nullptr;
  TLabel* lblfinish = nullptr;
  TktfProgressBar* PB = nullptr;
  TLabel* lblErrors = nullptr;
  TMemo* MemoErrors = nullptr;

  // The whole file, and the accepted rows in the prepared columns.
  TStringGrid* GridImport = nullptr;
  TStringGrid* GridFinal = nullptr;

  // The eleven lists in their tab order, with their target names; the prepared
  // column of a target is its place here.
  struct TMapping {
    TComboBox* List;
    const char* Target;
  };
  std::array<TMapping, 11> Mappings() const;

  // Guess from the file (the delimiter from its first record that is not
  // blank, as Qualifier reads it) and tick or select the guess.
  AnsiString DetectDelimiter(const AnsiString& Qualifier);
  AnsiString DetectQualifier();
  // Fill GridPreview with the first 25 records (remembering the delimiter
  // and qualifier), and GridImport with every record, counting in
  // lblnumrows (and the file's lines in lblnumlines, the log naming the
  // lines that did not become one account each); the whole file with the
  // progress bar shown and Cancel answered, false when Cancel stopped it
  // (GridImport is then empty).
  void ParseImportPreview(const AnsiString& Delimiter, const AnsiString& Qualifier);
  bool ParseImportFile(const AnsiString& Delimiter, const AnsiString& Qualifier);

  // The target of the first list (in the order Password Description, Group,
  // Password, ...) whose choice is Header; empty when none.
  AnsiString TargetFieldOfColumn(const AnsiString& Header);
  // A column header chosen in two lists, or empty.
  AnsiString FindDuplicateMapping();
  // Value (trimmed) is acceptable for Target.
  static bool ValidateImportValue(const AnsiString& Target, const AnsiString& Value);
  // The accepted rows into Groups and Passwords, in one transaction; false
  // when Cancel stopped it (nothing is then imported).
  bool ImportRows();
  // A step is reading or importing (Cancel and closing then stop it).
  bool Working() const { return working_; }
  // The accepted rows of the last Finish.
  int PreparedRowCount() const { return preparedRows_; }

  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void RBCommaClick(TObject* Sender);
  void RBTabClick(TObject* Sender);
  void RBOtherClick(TObject* Sender);
  void txtOtherKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void cboQualifierChange(TObject* Sender);
  void cmdBackClick(TObject* Sender);
  void cmdNextClick(TObject* Sender);
  void cmdFinishClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);

 private:
  void MakeStartPage();
  void MakeFieldsPage();
  void MakeFinishPage();
  // The log: the notes of the reading (lines that did not become one
  // account each), then Errors.
  void ShowLog(const std::vector<AnsiString>& Errors);
  // The characters the column of Target holds; 0 for no limit.
  static int ColumnSize(const AnsiString& Target);
  // The file, to be read from its start in its charset.
  TImportTextFile OpenFile() const;
  // A long step: the wait cursor, the progress bar, only Cancel enabled.
  // Step moves the bar and takes the window's messages; false once Cancel
  // (or closing) asked to stop.
  struct TWorking {
    TWorking(TfrmImport* AForm, int Max);
    ~TWorking();
    bool Step(int Position);
    TfrmImport* form;
    std::vector<bool> enabled;
  };
  // The qualifier cboQualifier stands for; the ticked radio button's delimiter.
  AnsiString ChosenQualifier();
  AnsiString ChosenDelimiter();
  void RereadPreview(const AnsiString& Delimiter);
  void FillLists();

  AnsiString fileName_;
  TImportCharset charset_ = TImportCharset::Detect;
  AnsiString delimiter_;
  AnsiString qualifier_;
  // The preview's column count when step 2 was last filled (-1: never).
  int listColumns_ = -1;
  int preparedRows_ = 0;
  // The first line in the file of each row of GridImport (row 0 none), and
  // the lines of the last reading that did not become one account each.
  std::vector<int64_t> rowLines_;
  std::vector<AnsiString> lineNotes_;
  bool working_ = false;
  bool cancelled_ = false;
};

// File, Import Passwords, Import File: the wizard on the file the import
// dialog took, modally; it frees itself when it closes.
void ShowImportWizard();
