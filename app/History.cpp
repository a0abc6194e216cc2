/*
 * Shows the rows of DM->qryHistoryAll in a grid inside a modal window, exports the grid in four
 * formats and deletes selected rows after a question. The constructor builds the controls,
 * attaches the data source and opens the query; FormClose closes it again and reopens the query
 * behind the main window's own history page. Deleting and drawing work together through the Tag of
 * mnuEditDelete: the delete handler sets it and forces a repaint, and the cell painter colours the
 * selected rows red until the handler ends. The export handlers share one save dialog and call the
 * functions held by HistoryExports.
 */
#include "History.h"

#include "DBTables.h"
#include "DataModule.h"
#include "Global.h"
#include "Main.h"
#include "MainEdit.h"
#include "kxExportGrid4Link.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableView.h"

namespace history_viewer {

// Rows about to be deleted are drawn white on red while the question is open.
constexpr TColor kDeletingColor = TColor(255);

bool HasRows(TDataSet* DataSet) { return DataSet && DataSet->Active() && !DataSet->IsEmpty(); }

void FocusIfPossible(TWinControl* Control) {
  if (Control->CanFocus()) Control->SetFocus();
}

}  // namespace history_viewer

using namespace history_viewer;

// The functions are set up on the first call and live as long as the program. The menu handlers
// fetch them at each click, so a function assigned through the returned reference serves from the
// next export on.
THistoryExports& HistoryExports() {
  static THistoryExports exports{
      [](const AnsiString& FileName, TkxCustomGrid* Grid, bool Expand, bool SaveAll,
         const AnsiString& Separator, const AnsiString& BeginString, const AnsiString& EndString,
         const AnsiString& FileExt) {
        ExportGridToText(FileName, Grid, Expand, SaveAll, Separator, BeginString, EndString,
                         FileExt);
      },
      [](const AnsiString& FileName, TkxCustomGrid* Grid, bool Expand, bool SaveAll,
         bool UseNativeFormat, const AnsiString& FileExt) {
        ExportGridToXls(FileName, Grid, Expand, SaveAll, UseNativeFormat, FileExt);
      },
      [](const AnsiString& FileName, TkxCustomGrid* Grid, bool Expand, bool SaveAll,
         const AnsiString& FileExt) { ExportGridToHtml(FileName, Grid, Expand, SaveAll, FileExt); },
      [](const AnsiString& FileName, TkxCustomGrid* Grid, bool Expand, bool SaveAll,
         const AnsiString& FileExt) { ExportGridToXml(FileName, Grid, Expand, SaveAll, FileExt); }};
  return exports;
}

void ShowHistoryViewer() {
  TfrmHistory* viewer = Create<TfrmHistory>(Application);
  viewer->ShowModal();
}

TfrmHistory::TfrmHistory(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption("Account History");
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  SetClientWidth(640);
  SetClientHeight(400);
  SetPosition(poMainFormCenter);
  SetKeyPreview(true);
  OnShow = TNotifyEvent(this, &TfrmHistory::FormShow);
  OnKeyDown = TKeyEvent(this, &TfrmHistory::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmHistory::FormClose);

  TBHist = Create<TBarToolbar>(this);
  TBHist->SetName("TBHist");
  TBHist->SetAlign(alTop);
  TBHist->SetCaption("Menu");
  TBHist->SetMenuBar(true);
  TBHist->SetProcessShortCuts(true);
  TBHist->SetParent(this);
  // The last parameter carries no value: callers pass a null pointer cast to the item type, and T
  // is deduced from it.
  auto add = [this]<class T>(TBarCustomItem* Parent, const char* Name, const char* Caption, T*) {
    T* item = Create<T>(this);
    item->SetName(Name);
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
  };
  auto item = [&](TBarCustomItem* Parent, const char* Name, const char* Caption,
                  void (TfrmHistory::*Click)(TObject*)) {
    TBarItem* i = add(Parent, Name, Caption, static_cast<TBarItem*>(nullptr));
    i->OnClick = TNotifyEvent(this, Click);
    return i;
  };
  auto submenu = [&](TBarCustomItem* Parent, const char* Name, const char* Caption) {
    return add(Parent, Name, Caption, static_cast<TBarSubmenuItem*>(nullptr));
  };
  mnuFile = submenu(TBHist->Items(), "mnuFile", "&File");
  mnuFileExport = submenu(mnuFile, "mnuFileExport", "Export");
  mnuFileExportText =
      item(mnuFileExport, "mnuFileExportText", "As Text", &TfrmHistory::mnuFileExportTextClick);
  mnuFileExportXls =
      item(mnuFileExport, "mnuFileExportXls", "As XLS", &TfrmHistory::mnuFileExportXlsClick);
  mnuFileExportHtml =
      item(mnuFileExport, "mnuFileExportHtml", "As HTML", &TfrmHistory::mnuFileExportHtmlClick);
  mnuFileExportXml =
      item(mnuFileExport, "mnuFileExportXml", "As XML", &TfrmHistory::mnuFileExportXmlClick);
  mnuFile->Add(Create<TBarSeparatorItem>(this));
  mnuFileExit = item(mnuFile, "mnuFileExit", "E&xit", &TfrmHistory::mnuFileExitClick);
  mnuEdit = submenu(TBHist->Items(), "mnuEdit", "Edit");
  mnuEditDelete = item(mnuEdit, "mnuEditDelete", "Delete", &TfrmHistory::mnuEditDeleteClick);
  mnuEditSelectAll =
      item(mnuEdit, "mnuEditSelectAll", "Select All", &TfrmHistory::mnuEditSelectAllClick);
  mnuEditSelectAll->SetShortCut(ShortCut('A', TShiftState{ssCtrl}));

  SB = Create<TStatusBar>(this);
  SB->SetName("SB");
  SB->SetParent(this);
  SB->SetAlign(alBottom);
  SB->Panels()->Add()->SetWidth(200);

  GridHistory = Create<TkxGrid>(this);
  GridHistory->SetName("GridHistory");
  GridHistory->SetParent(this);
  GridHistory->SetAlign(alClient);
  GridHistory->LookAndFeel()->SetKind(lfUltraFlat);
  tvHist = static_cast<TkxGridDBTableView*>(
      TkxGridDBTableView::StaticClass().CreateForControl(GridHistory));
  tvHist->SetName("tvHist");
  lvHist = GridHistory->RootLevel()->Add(this);
  lvHist->SetName("lvHist");
  lvHist->SetGridView(tvHist);
  tvHist->GetDataController()->SetKeyFieldNames("HistoryID");
  // The grid's own editing, deleting and inserting are switched off, so that deleting goes through
  // mnuEditDeleteClick, which asks first.
  tvHist->OptionsData()->SetEditing(false);
  tvHist->OptionsData()->SetDeleting(false);
  tvHist->OptionsData()->SetInserting(false);
  tvHist->GetOptionsSelection()->SetMultiSelect(true);
  tvHist->GetOptionsBehavior()->SetIncSearch(true);
  tvHist->GetOptionsView()->SetCellEndEllipsis(true);
  tvHist->GetOptionsView()->SetHeaderEndEllipsis(true);
  auto column = [this](const char* Name, const char* FieldName, const char* Caption, int Width) {
    TkxGridDBColumn* c = tvHist->CreateColumn();
    c->SetName(Name);
    c->GetDataBinding()->SetFieldName(FieldName);
    c->SetCaption(Caption);
    c->SetWidth(Width);
    return c;
  };
  tvHistName = column("tvHistName", "Name", "Group", 90);
  tvHistDescription = column("tvHistDescription", "Description", "Description", 120);
  tvHistDateChange = column("tvHistDateChange", "DateChange", "Date Changed", 110);
  tvHistFieldName = column("tvHistFieldName", "FieldName", "Field", 80);
  tvHistOldValue = column("tvHistOldValue", "OldValue", "Old Value", 110);
  tvHistNewValue = column("tvHistNewValue", "NewValue", "New Value", 110);
  tvHistHistoryID = column("tvHistHistoryID", "HistoryID", "HistoryID", 40);
  // Hidden, but needed: mnuEditDeleteClick reads the keys of the selected rows from this column to
  // build its delete statement.
  tvHistHistoryID->SetVisible(false);
  tvHist->OnCustomDrawCell =
      TkxGridTableDataCellCustomDrawEvent(this, &TfrmHistory::tvHistCustomDrawCell);
  tvHist->OnKeyDown = TKeyEvent(this, &TfrmHistory::tvHistKeyDown);

  SaveDialog = Create<TSaveDialog>(this);
  SaveDialog->SetName("SaveDialog");
  SaveDialog->SetOptions(
      TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing});
  EndLoading();

  // The bar is registered before the record count is first shown below; FormClose and the
  // destructor withdraw it, so that the pointer does not outlive the form.
  HistoryViewerStatusBar() = SB;
  if (DM) {
    tvHist->GetDataController()->SetDataSource(DM->DSHistoryAll);
    DM->qryHistoryAll->Open();
    ShowHistoryRecordCount();
  }
}

TfrmHistory::~TfrmHistory() {
  // Covers a form destroyed without having been closed. The comparison leaves the pointer alone
  // when it names another form's bar.
  if (HistoryViewerStatusBar() == SB) HistoryViewerStatusBar() = nullptr;
}

// Selects the first record when the window appears. Both the dataset and the view are checked for
// rows, as Records(0) needs a record in the view itself.
void TfrmHistory::FormShow(TObject*) {
  if (!DatabaseConnected() || !HasRows(DM->qryHistoryAll)) return;
  TkxCustomGridTableViewData* rows = tvHist->GetViewData();
  if (rows->RecordCount() == 0) return;
  tvHist->DataController()->SetSelectionAnchor(0);
  rows->Records(0)->SetSelected(true);
}

void TfrmHistory::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmHistory::FormClose(TObject*, TCloseAction& Action) {
  if (DM) {
    // The main window's History page shows what is left of the current account's rows.
    DM->qryHistory->Close();
    DM->qryHistory->Open();
    DM->qryHistoryAll->Close();
  }
  HistoryViewerStatusBar() = nullptr;
  Action = caFree;
}

// Sets brush and font colours and leaves the drawing itself to the grid. The first matching case
// wins: a selected row under deletion, then the selection, then the stripes taken from the main
// window's styles. With three rows selected each of their cells is highlighted; with one row
// selected only the focused cell is, and the rest of the row keeps its stripe. Row index 0 takes
// the even style, 1 the odd one.
void TfrmHistory::tvHistCustomDrawCell(TkxCustomGridTableView*, TkxCanvas* ACanvas,
                                       TkxCustomGridCellViewInfo* AViewInfo, bool&) {
  auto* cell = dynamic_cast<TkxGridTableDataCellViewInfo*>(AViewInfo);
  if (!cell) return;
  TkxCustomGridRecord* row = cell->GetGridRecord();
  const bool selected = row && row->GetSelected();
  auto paint = [ACanvas](TColor Brush, TColor Text) {
    ACanvas->Brush()->SetColor(Brush);
    ACanvas->Font()->SetColor(Text);
  };
  TfrmMain* main = frmMain;
  if (mnuEditDelete->Tag() == 1 && selected)
    paint(kDeletingColor, clWhite);
  else if (tvHist->GetController()->GetSelectedRowCount() > 1 ? selected : cell->GetFocused())
    paint(clHighlight, clHighlightText);
  else if (main)
    paint((row && row->Index() % 2 != 0 ? main->StyleFindOdd : main->StyleFindEven)->Color(),
          main->GridContent->TextColor());
}

void TfrmHistory::tvHistKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key == VK_DELETE && DM && DM->qryHistoryAll->Active() &&
      DM->qryHistoryAll->State() != dsEdit) {
    // Zeroing the key marks it as handled, so that the grid does not act on it as well.
    Key = 0;
    mnuEditDeleteClick(Sender);
  }
}

// Runs in a fixed order: mark, repaint, ask, delete. One selected row of a modifiable dataset is
// deleted through the grid; otherwise the selected HistoryID values go into one statement, and the
// list is read again.
void TfrmHistory::mnuEditDeleteClick(TObject*) {
  TkxGridTableController* controller = tvHist->GetController();
  // A group heading is no history record. Leaving here, before anything has been changed, means
  // there is nothing to put back.
  if (dynamic_cast<TkxGridGroupRow*>(controller->GetFocusedRow())) return;
  // The mark paints the rows about to go red; meanwhile the question takes
  // the focus, and a grid losing it would unselect a lone selected row.
  TkxCustomGridTableOptionsSelection* selection = tvHist->GetOptionsSelection();
  const bool unselectOnExit = selection->UnselectFocusedRecordOnExit();
  selection->SetUnselectFocusedRecordOnExit(false);
  mnuEditDelete->SetTag(1);
  // Undoes the mark and the selection option on every way out below, also on an exception. The Tag
  // is reset before the views are invalidated, so that the repaint uses the ordinary colours, and
  // the count comes last, after any deletion and rereading.
  struct TEnd {
    TfrmHistory* Form;
    TkxCustomGridTableOptionsSelection* Selection;
    bool UnselectOnExit;
    ~TEnd() {
      Form->mnuEditDelete->SetTag(0);
      Selection->SetUnselectFocusedRecordOnExit(UnselectOnExit);
      Form->GridHistory->InvalidateViews(false);
      ShowHistoryRecordCount();
    }
  } end{this, selection, unselectOnExit};
  if (!DatabaseConnected() || !HasRows(DM->qryHistoryAll)) return;
  FocusIfPossible(GridHistory);
  // Puts the focused row into the selection: with nothing selected and the focus on the fifth row,
  // the selected count becomes 1 and the question is about that row.
  if (TkxCustomGridRecord* row = controller->GetFocusedRow()) row->SetSelected(true);
  // Invalidating only requests a repaint. RedrawWindow carries it out at once, child windows
  // included, so the red rows are on screen before the question opens; without a window handle
  // there is nothing to draw.
  GridHistory->InvalidateViews(false);
  if (GridHistory->HandleAllocated())
    RedrawWindow(GridHistory->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  if (!ConfirmYesCancel("Are you sure you want to delete the selected history record(s)?")) return;
  if (controller->GetSelectedRowCount() == 1 && DM->qryHistoryAll->CanModify()) {
    tvHist->DataController()->DeleteSelection();
    return;
  }
  // The engine cannot change a joined list: a row it will not delete goes
  // by statement as several do.
  RunStatementFunction()(DeleteHistorySql(SelectedKeyValues(tvHist, tvHistHistoryID)));
  // The statement went past the open dataset, which still holds the deleted rows until it is read
  // again.
  DM->qryHistoryAll->Close();
  DM->qryHistoryAll->Open();
}

void TfrmHistory::mnuEditSelectAllClick(TObject*) {
  if (!DM || !HasRows(DM->qryHistoryAll)) return;
  FocusIfPossible(GridHistory);
  tvHist->DataController()->SelectAll();
}

AnsiString TfrmHistory::AskFileName(const char* Filter, const char* DefaultExt) {
  // Without this the name of the previous export would be offered again, for example a .txt name
  // for an XLS file.
  SaveDialog->SetFileName("");
  SaveDialog->SetFilter(Filter);
  SaveDialog->SetDefaultExt(DefaultExt);
  return SaveDialog->Execute() ? SaveDialog->FileName() : AnsiString();
}

void TfrmHistory::mnuFileExportTextClick(TObject*) {
  const AnsiString name = AskFileName("text file|*.txt;*.txt|All files|*.*", "txt");
  if (!name.empty()) HistoryExports().Text(name, GridHistory, true, true, "\t", "", "", "txt");
}

void TfrmHistory::mnuFileExportXlsClick(TObject*) {
  const AnsiString name = AskFileName("excel file|*.xls;*.xls|All files|*.*", "xls");
  if (!name.empty()) HistoryExports().Xls(name, GridHistory, true, true, true, "xls");
}

void TfrmHistory::mnuFileExportHtmlClick(TObject*) {
  const AnsiString name = AskFileName("html file|*.htm;*.htm|All files|*.*", "htm");
  if (!name.empty()) HistoryExports().Html(name, GridHistory, true, true, "html");
}

void TfrmHistory::mnuFileExportXmlClick(TObject*) {
  const AnsiString name = AskFileName("XML file|*.xml;*.xml|All files|*.*", "xml");
  if (!name.empty()) HistoryExports().Xml(name, GridHistory, true, true, "xml");
}

void TfrmHistory::mnuFileExitClick(TObject*) { Close(); }

KL_CLASS_IMPL(TfrmHistory)
