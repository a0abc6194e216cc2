// The report dialog "Report Generator": accounts and fields ticked on the
// first page, title, layout, text size, browser and options on the second;
// Finish writes the HTML report and opens it in a browser.
#pragma once

#include "CheckLst.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "KlTreeControl.h"
#include "ReportHtml.h"
#include "StdCtrls.h"

// FindExecutableA for a document: the program's full path, empty when none
// is associated. Replaceable: tests answer it.
using TFindExecutableFunction = AnsiString (*)(const AnsiString& Document);
TFindExecutableFunction& ReportFindExecutableFunction();

// The program for the browser choice: 0 the one associated with the report,
// 1 "iexplore", 2 "opera", 3 "netscape".
AnsiString ReportBrowserProgram(int Browser);
// Opens the report with the chosen browser; when that is no program or it
// cannot be started, with the shell's default for the file; when that fails
// too, the report's path is shown.
void OpenReportInBrowser(int Browser);

class TfrmReportHtml : public TForm {
  KL_CLASS_EXTERN(TfrmReportHtml, TForm)
 public:
  explicit TfrmReportHtml(TComponent* AOwner);

  TPageControl* PC = nullptr;
  TTabSheet* TSStart = nullptr;
  TTabSheet* TSReport = nullptr;
  TButton* cmdCancel = nullptr;
  TButton* cmdBack = nullptr;
  TButton* cmdNext = nullptr;
  TButton* cmdFinish = nullptr;

  // TSStart
  TLabel* lblTree = nullptr;
  TKlTree* Tree = nullptr;
  TLabel* lblFields = nullptr;
  TCheckListBox* LBFields = nullptr;
  TButton* kxButton1 = nullptr;
  TButton* kxButton2 = nullptr;
  TButton* kxButton3 = nullptr;
  TButton* kxButton4 = nullptr;

  // TSReport
  TLabel* lblTitle = nullptr;
  TEdit* TxtTitle = nullptr;
  TLabel* lblStyle = nullptr;
  TRadioButton* rbTabular = nullptr;
  TRadioButton* RBColumn = nullptr;
  TImage* ImageTab = nullptr;
  TImage* ImageCol = nullptr;
  TLabel* lblSize = nullptr;
  TComboBox* cboSize = nullptr;
  TLabel* lblBrowser = nullptr;
  TComboBox* cboBrowser = nullptr;
  TGroupBox* grpOptions = nullptr;
  TCheckBox* chkDate = nullptr;
  TCheckBox* chkColors = nullptr;
  TCheckBox* chkDelete = nullptr;
  TCheckBox* chkGroup = nullptr;
  TLabel* lblRequiresIE = nullptr;

  // What Next and Finish hand to the writers.
  const TReportInput& Input() const { return input_; }

  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void TreeItemChange(TObject* Sender, TKlTreeItem* Item, TItemChangeMode ItemChangeMode);
  void TreeKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void kxButton1Click(TObject* Sender);
  void kxButton2Click(TObject* Sender);
  void kxButton3Click(TObject* Sender);
  void kxButton4Click(TObject* Sender);
  void StyleClick(TObject* Sender);
  void cmdNextClick(TObject* Sender);
  void cmdBackClick(TObject* Sender);
  void cmdFinishClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);

 private:
  void MakeButtons();
  void MakeStartPage();
  void MakeReportPage();
  void ReadSettings();
  void WriteSettings();
  void BuildTree();
  void AddAccountItems();
  void ShowStylePicture();

  TReportInput input_;
};

// Creates the dialog and shows it modally; it frees itself when it closes.
void ShowReportDialog();
