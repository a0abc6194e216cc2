// The export wizard: the accounts of chosen groups, with chosen fields,
// previewed in a grid (passwords masked, the user may filter and sort) and
// written from that grid to an Excel workbook, an XML file or delimited text.
#pragma once

#include "CheckLst.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "KlTreeControl.h"
#include "StdCtrls.h"
#include "kxDataSummary.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridLevel.h"

// The file formats in the order of the "Format" key.
enum TExportFormat { efExcel, efXML, efText };

// The preview's statement over the groups GroupIds (comma-separated).
AnsiString ExportStatement(const AnsiString& GroupIds);
// " 0 records", " 1 record " or " n records".
AnsiString ExportRecordCountText(int Count);
// ".xls", ".xml" or ".txt".
AnsiString ExportExtension(TExportFormat Format);
// Path with the format's extension when its own differs (compared exactly);
// an empty path stays empty.
AnsiString ExportPathForFormat(const AnsiString& Path, TExportFormat Format);

// The note under the text qualifier: the file reads back whatever is chosen.
inline constexpr const char* kQualifierNoneNote =
    "{none}: a value holding the delimiter, a quote or a line break is written in double quotes.";
// An "Other" delimiter that no reader could tell from the quotes around values.
inline constexpr const char* kOtherDelimiterMessage =
    "Please specify a single character for \"other\" that is neither a double quote nor the "
    "text qualifier";

class TfrmExportCx : public TForm {
  KL_CLASS_EXTERN(TfrmExportCx, TForm)
 public:
  explicit TfrmExportCx(TComponent* AOwner);

  TPageControl* PC = nullptr;
  TTabSheet* TSSelect = nullptr;
  TTabSheet* TSCustomize = nullptr;
  TTabSheet* TSFinal = nullptr;
  TButton* cmdBack = nullptr;
  TButton* cmdNext = nullptr;
  TButton* cmdFinish = nullptr;
  TButton* cmdCancel = nullptr;

  // Page 1
  TLabel* lblGroups = nullptr;
  TKlTree* Tree = nullptr;
  TButton* cmdSelectAllFields = nullptr;
  TButton* cmdClearAllFields = nullptr;
  TLabel* lblFields = nullptr;
  TCheckListBox* LBFields = nullptr;
  TButton* kxButton2 = nullptr;
  TButton* kxButton1 = nullptr;
  TLabel* lblFormat = nullptr;
  TImage* imgExcel = nullptr;
  TImage* imgXML = nullptr;
  TImage* imgText = nullptr;
  TRadioButton* chkExcel = nullptr;
  TRadioButton* chkXML = nullptr;
  TRadioButton* chkText = nullptr;
  TGroupBox* grpDelimiter = nullptr;
  TRadioButton* RBTab = nullptr;
  TRadioButton* RBComma = nullptr;
  TRadioButton* RBOther = nullptr;
  TEdit* txtOther = nullptr;
  TLabel* lblQualifier = nullptr;
  // Under the qualifier: how {none} keeps the file readable.
  TLabel* lblQualifierNote = nullptr;
  TComboBox* cboQualifier = nullptr;

  // Page 2
  TkxGrid* GridExport = nullptr;
  TkxGridLevel* lvExport = nullptr;
  TkxGridDBTableView* tvExport = nullptr;
  TkxGridDBColumn* tvExportName = nullptr;
  TkxGridDBColumn* tvExportDescription = nullptr;
  TkxGridDBColumn* tvExportID = nullptr;
  TkxGridDBColumn* tvExportID2 = nullptr;
  TkxGridDBColumn* tvExportPassword = nullptr;
  TkxGridDBColumn* tvExportExpireDate = nullptr;
  TkxGridDBColumn* tvExportAssignDate = nullptr;
  TkxGridDBColumn* tvExportURL = nullptr;
  TkxGridDBColumn* tvExportURL2 = nullptr;
  TkxGridDBColumn* tvExportEmail = nullptr;
  TkxGridDBColumn* tvExportNotes = nullptr;
  TStatusBar* SB = nullptr;

  // Page 3
  TLabel* lblPath = nullptr;
  TEdit* txtPath = nullptr;
  TButton* cmdBrowse = nullptr;
  TSaveDialog* SaveDialogExport = nullptr;

  // The preview column of each item of LBFields, in its order.
  TkxGridDBColumn* FieldColumn(int Item) const;
  // The chosen format, by the ticked radio button.
  TExportFormat Format();
  bool PathProposed() const { return pathProposed_; }

  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void TreeItemChange(TObject* Sender, TKlTreeItem* Item, TItemChangeMode ItemChangeMode);
  void cmdSelectAllFieldsClick(TObject* Sender);
  void cmdClearAllFieldsClick(TObject* Sender);
  void kxButton2Click(TObject* Sender);
  void kxButton1Click(TObject* Sender);
  void FormatClick(TObject* Sender);
  void imgExcelClick(TObject* Sender);
  void imgXMLClick(TObject* Sender);
  void imgTextClick(TObject* Sender);
  void tvExportPasswordCustomDrawCell(TkxCustomGridTableView* Sender, TkxCanvas* ACanvas,
                                      TkxCustomGridCellViewInfo* AViewInfo, bool& ADone);
  void ExportDataChanged(TObject* Sender);
  void cmdNextClick(TObject* Sender);
  void cmdBackClick(TObject* Sender);
  void cmdBrowseClick(TObject* Sender);
  void cmdFinishClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);

 private:
  void MakeButtons();
  void MakeSelectPage();
  void MakeCustomizePage();
  void MakeFinalPage();
  void ReadSettings();
  void WriteSettings();
  void BuildGroupTree();
  // What a user's click on Item's box does to the tree.
  void ApplyTick(TKlTreeItem* Item);
  // The delimiter and qualifier controls show only for text.
  void ShowTextControls();
  // The qualifier's character; empty for {none}.
  AnsiString ChosenQualifier();
  void ShowRecordCount();
  void NextFromSelect();
  void NextFromCustomize();
  void ExportFile(const AnsiString& Path);

  bool pathProposed_ = false;
};

// Creates the wizard and shows it modally; it frees itself when it closes.
void ShowExportWizard();
