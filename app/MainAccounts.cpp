// The accounts grid's cell drawing and double click, the History page's
// colours, the expiry list's remaining days and the account panel's web
// buttons.
#include "DataModule.h"
#include "Global.h"
#include "Main.h"
#include "kxGridCustomTableViewInfo.h"

namespace {

// Rows about to be deleted are drawn on red while the question is open.
constexpr TColor kDeletingColor = TColor(255);
// Remaining days of the expiry list: still to come, and due or past.
constexpr TColor kRemainingColor = TColor(32768);
constexpr TColor kDueColor = TColor(128);

TkxGridTableDataCellViewInfo* DataCell(TkxCustomGridCellViewInfo* AViewInfo) {
  return dynamic_cast<TkxGridTableDataCellViewInfo*>(AViewInfo);
}

int SelectedRowCount(TkxGridDBTableView* View) {
  return View->GetController()->GetSelectedRowCount();
}

// The cell's row is among the selected rows.
bool IsRowSelected(TkxGridTableDataCellViewInfo* Cell) {
  TkxCustomGridRecord* row = Cell->GetGridRecord();
  return row && row->GetSelected();
}

bool IsOddRow(TkxGridTableDataCellViewInfo* Cell) {
  TkxCustomGridRecord* row = Cell->GetGridRecord();
  return row && row->Index() % 2 != 0;
}

void SetColours(TkxCanvas* ACanvas, TColor Brush, TColor Text) {
  ACanvas->Brush()->SetColor(Brush);
  ACanvas->Font()->SetColor(Text);
}

// The row colours of the accounts and history grids: the deleting mark on a
// selected row, then a selected row among several, then the focused cell,
// else the row style by odd or even index with the content's text colour.
void PaintRowColours(TfrmMain* Form, TkxGridDBTableView* View, bool Deleting, TkxCanvas* ACanvas,
                     TkxGridTableDataCellViewInfo* Cell) {
  if (Deleting && IsRowSelected(Cell))
    SetColours(ACanvas, kDeletingColor, clWhite);
  else if (SelectedRowCount(View) > 1 && IsRowSelected(Cell))
    SetColours(ACanvas, clHighlight, clHighlightText);
  else if (Cell->GetFocused())
    SetColours(ACanvas, clHighlight, clHighlightText);
  else
    SetColours(ACanvas, (IsOddRow(Cell) ? Form->GridOdd : Form->GridEven)->Color(),
               Form->GridContent->TextColor());
}

// Options.showpasswordgrid of the open database; 0 ("Always show password")
// when it cannot be read.
int ShowPasswordGridMode() {
  if (!DM || !DM->qryOptions->Active()) return 0;
  TField* field = DM->qryOptions->FindField("showpasswordgrid");
  return field && !field->IsNull() ? field->AsInteger() : 0;
}

}  // namespace

void TfrmMain::InitAccountsGrid() {
  tvMain->OnCustomDrawCell = TkxGridTableDataCellCustomDrawEvent(this, &TfrmMain::tvMainCustomDrawCell);
  tvMainPassword->OnCustomDrawCell =
      TkxGridTableDataCellCustomDrawEvent(this, &TfrmMain::tvMainPasswordCustomDrawCell);
  tvMain->OnDblClick = TNotifyEvent(this, &TfrmMain::tvMainDblClick);
  tvHist->OnCustomDrawCell = TkxGridTableDataCellCustomDrawEvent(this, &TfrmMain::tvHistCustomDrawCell);
  tvExpireRemaining->OnCustomDrawCell =
      TkxGridTableDataCellCustomDrawEvent(this, &TfrmMain::tvExpireRemainingCustomDrawCell);
  cmdURL->OnClick = TNotifyEvent(this, &TfrmMain::cmdURLClick);
  cmdURL2->OnClick = TNotifyEvent(this, &TfrmMain::cmdURL2Click);
  cmdEmail->OnClick = TNotifyEvent(this, &TfrmMain::cmdEmailClick);
  InitAccountCommands();
}

TMenuItem* TfrmMain::mnuPUHistDelete() const { return PUMenuHistory->Items()->Items(1); }

void TfrmMain::tvMainCustomDrawCell(TkxCustomGridTableView*, TkxCanvas* ACanvas,
                                    TkxCustomGridCellViewInfo* AViewInfo, bool&) {
  if (TkxGridTableDataCellViewInfo* cell = DataCell(AViewInfo))
    PaintRowColours(this, tvMain, mnuPasswordsDelete->Tag() == 1, ACanvas, cell);
}

void TfrmMain::tvMainPasswordCustomDrawCell(TkxCustomGridTableView*, TkxCanvas* ACanvas,
                                            TkxCustomGridCellViewInfo* AViewInfo, bool& ADone) {
  TkxGridTableDataCellViewInfo* cell = DataCell(AViewInfo);
  if (!cell) return;
  Variant value;
  cell->GetRecordValue(value);
  if (VarIsNull(value) || VarIsEmpty(value) || VarToStr(value).empty()) return;
  const bool selected = IsRowSelected(cell);
  if ((selected && SelectedRowCount(tvMain) > 1) ||
      (selected && mnuPasswordsDelete->Tag() == 1) || cell->GetFocused())
    SetColours(ACanvas, GridSelection->Color(), GridSelection->TextColor());
  else
    SetColours(ACanvas, (IsOddRow(cell) ? GridOdd : GridEven)->Color(), GridContent->TextColor());
  const TRect r = cell->Bounds;
  ACanvas->FillRect(r);
  ACanvas->Brush()->SetStyle(bsClear);
  const AnsiString text = ShowPasswordGridMode() > 0 ? AnsiString("*****") : VarToStr(value);
  ACanvas->DrawText(text, r, kxAlignLeft | kxAlignVertCenter | kxSingleLine | kxShowEndEllipsis);
  ACanvas->Brush()->SetStyle(bsSolid);
  ADone = true;
}

void TfrmMain::tvHistCustomDrawCell(TkxCustomGridTableView*, TkxCanvas* ACanvas,
                                    TkxCustomGridCellViewInfo* AViewInfo, bool&) {
  if (TkxGridTableDataCellViewInfo* cell = DataCell(AViewInfo))
    PaintRowColours(this, tvHist, mnuPUHistDelete()->Tag() == 1, ACanvas, cell);
}

void TfrmMain::tvExpireRemainingCustomDrawCell(TkxCustomGridTableView*, TkxCanvas* ACanvas,
                                               TkxCustomGridCellViewInfo* AViewInfo, bool&) {
  TkxGridTableDataCellViewInfo* cell = DataCell(AViewInfo);
  if (!cell) return;
  Variant value;
  cell->GetRecordValue(value);
  if (VarIsNull(value) || VarIsEmpty(value)) return;
  ACanvas->Font()->SetStyle(TFontStyles{fsBold});
  ACanvas->Font()->SetColor(value.AsInteger() > 0 ? kRemainingColor : kDueColor);
}

void TfrmMain::tvMainDblClick(TObject*) {
  TkxCustomGridTableItem* column = tvMain->GetController()->FocusedItem();
  if (!column) return;
  if (column == tvMainURL || column == tvMainURL2) {
    TkxCustomGridRecord* row = tvMain->GetController()->FocusedRecord();
    if (row) OpenWebAddress(VarToStr(row->GetValue(column->Index())));
  }
  // The notes column's editor is opened by the notes-editor window.
}

void TfrmMain::cmdURLClick(TObject*) { OpenWebAddress(txtURLc->Text()); }

void TfrmMain::cmdURL2Click(TObject*) { OpenWebAddress(txtURL2c->Text()); }

void TfrmMain::cmdEmailClick(TObject*) {
  const AnsiString address = Trim(txtEmailc->Text());
  if (!address.empty()) OpenWebAddress("mailto:" + address);
}
