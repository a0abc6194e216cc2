// The change history of every account of the open database: one row per
// recorded field change, with deleting chosen rows and four exports.
#pragma once

#include <functional>

#include "BarItemKinds.h"
#include "BarToolbar.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridLevel.h"

class TfrmHistory : public TForm {
  KL_CLASS_EXTERN(TfrmHistory, TForm)
 public:
  explicit TfrmHistory(TComponent* AOwner);
  ~TfrmHistory() override;

  TBarToolbar* TBHist = nullptr;
  TBarSubmenuItem* mnuFile = nullptr;
  TBarSubmenuItem* mnuFileExport = nullptr;
  TBarItem* mnuFileExportText = nullptr;
  TBarItem* mnuFileExportXls = nullptr;
  TBarItem* mnuFileExportHtml = nullptr;
  TBarItem* mnuFileExportXml = nullptr;
  TBarItem* mnuFileExit = nullptr;
  TBarSubmenuItem* mnuEdit = nullptr;
  // Its Tag is 1 while a deletion is asked and carried out.
  TBarItem* mnuEditDelete = nullptr;
  TBarItem* mnuEditSelectAll = nullptr;

  TkxGrid* GridHistory = nullptr;
  TkxGridLevel* lvHist = nullptr;
  TkxGridDBTableView* tvHist = nullptr;
  TkxGridDBColumn* tvHistName = nullptr;
  TkxGridDBColumn* tvHistDescription = nullptr;
  TkxGridDBColumn* tvHistDateChange = nullptr;
  TkxGridDBColumn* tvHistFieldName = nullptr;
  TkxGridDBColumn* tvHistOldValue = nullptr;
  TkxGridDBColumn* tvHistNewValue = nullptr;
  TkxGridDBColumn* tvHistHistoryID = nullptr;
  TStatusBar* SB = nullptr;
  TSaveDialog* SaveDialog = nullptr;

  void FormShow(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void tvHistCustomDrawCell(TkxCustomGridTableView* Sender, TkxCanvas* ACanvas,
                            TkxCustomGridCellViewInfo* AViewInfo, bool& ADone);
  void tvHistKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void mnuEditDeleteClick(TObject* Sender);
  void mnuEditSelectAllClick(TObject* Sender);
  void mnuFileExportTextClick(TObject* Sender);
  void mnuFileExportXlsClick(TObject* Sender);
  void mnuFileExportHtmlClick(TObject* Sender);
  void mnuFileExportXmlClick(TObject* Sender);
  void mnuFileExitClick(TObject* Sender);

 private:
  // The save dialog with a cleared name, Filter and DefaultExt; the chosen
  // name, or empty when the user cancelled.
  AnsiString AskFileName(const char* Filter, const char* DefaultExt);
};

// The grid export routines the viewer calls; tests put recorders in their place.
struct THistoryExports {
  std::function<void(const AnsiString& FileName, TkxCustomGrid* Grid, bool Expand, bool SaveAll,
                     const AnsiString& Separator, const AnsiString& BeginString,
                     const AnsiString& EndString, const AnsiString& FileExt)>
      Text;
  std::function<void(const AnsiString& FileName, TkxCustomGrid* Grid, bool Expand, bool SaveAll,
                     bool UseNativeFormat, const AnsiString& FileExt)>
      Xls;
  std::function<void(const AnsiString& FileName, TkxCustomGrid* Grid, bool Expand, bool SaveAll,
                     const AnsiString& FileExt)>
      Html;
  std::function<void(const AnsiString& FileName, TkxCustomGrid* Grid, bool Expand, bool SaveAll,
                     const AnsiString& FileExt)>
      Xml;
};
THistoryExports& HistoryExports();

// Creates the viewer and shows it modally; it frees itself when it closes.
void ShowHistoryViewer();
