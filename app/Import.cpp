/*
 * Takes a delimited text file through three pages into the Groups and Passwords tables. The
 * constructor guesses qualifier and delimiter and fills a preview; the pair last previewed is kept
 * in delimiter_ and qualifier_, and the whole file is later read with it into GridImport. Finish
 * checks the mapped columns and puts the good rows into GridFinal, from which ImportRows writes
 * them. The long steps run under a TWorking, which sets working_ and takes window messages, so
 * that Cancel can set cancelled_. The menu command at the end runs the file dialog from which the
 * wizard takes its file name.
 */
#include "Import.h"

#include <algorithm>
#include <map>
#include <vector>

#include "DataModule.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "Global.h"
#include "ImportText.h"
#include "Main.h"
#include "PlaceControl.h"
#include "SysUtils.h"

namespace import_wizard {

constexpr int kPreviewLines = 25;
constexpr const char* kSelect = "Select";
constexpr const char* kNoQualifier = "{none}";

TLabel* TextLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Text,
                  int Left, int Top, int Width = 200, int Height = 16) {
  TLabel* label = PlaceControl<TLabel>(Owner, Parent, Name, Left, Top, Width, Height);
  label->SetCaption(Text);
  return label;
}

TStringGrid* DataGrid(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top,
                      int Width, int Height) {
  TStringGrid* grid = PlaceControl<TStringGrid>(Owner, Parent, Name, Left, Top, Width, Height);
  grid->SetDefaultRowHeight(18);
  grid->SetDefaultColWidth(90);
  grid->SetColCount(1);
  grid->SetRowCount(2);
  grid->SetFixedCols(0);
  grid->SetFixedRows(1);
  return grid;
}

// Record k of the file into row k of Grid: a column more for each field
// beyond the grid's, its header named. The grid has the row already.
void StoreLine(TStringGrid* Grid, int Row, const std::vector<AnsiString>& Fields) {
  // A record of four fields in a grid of two columns adds columns 2 and 3 with their headers. The
  // grid does not shrink here, and a shorter record leaves the cells beyond its own fields alone.
  if (Grid->ColCount() < int(Fields.size())) {
    const int old = Grid->ColCount();
    Grid->SetColCount(int(Fields.size()));
    for (int j = old; j < int(Fields.size()); ++j) Grid->SetCells(j, 0, ImportColumnHeader(j));
  }
  // The loop above names only the columns it adds, so column 0 of a grid that already has it gets
  // its header here. cmdNextClick looks at this cell to tell whether anything was read.
  if (Grid->Cells(0, 0).empty()) Grid->SetCells(0, 0, ImportColumnHeader(0));
  for (int j = 0; j < int(Fields.size()); ++j) Grid->SetCells(j, Row, Fields[j]);
}

// Records read, checked or imported between two looks at the window's
// messages (a repaint, a click on Cancel).
constexpr int kRowsPerPump = 256;

AnsiString ChoiceOf(TComboBox* List) {
  const int index = List->ItemIndex();
  return index >= 0 ? List->Items()->Strings(index) : AnsiString();
}

// Must match the two date targets in Mappings letter for letter; a target spelled otherwise would
// be checked as plain text.
bool IsDateTarget(const AnsiString& Target) {
  return Target == "Assign Date" || Target == "Expire Date";
}

// The trimmed value read as a date in the system's short date format.
bool ReadImportDate(const AnsiString& Value, TDateTime& Date) {
  return TryStrToDate(Trim(Value), Date);
}

}  // namespace import_wizard

// Puts the wizard into its working state for as long as the object lives. Max is raised to at
// least 1, so that an import without rows does not give the bar an empty range.
TfrmImport::TWorking::TWorking(TfrmImport* AForm, int Max) : form(AForm) {
  ShowWaitCursor();
  TktfProgressBar* bar = form->PB;
  bar->SetMin(0);
  bar->SetMax(std::max(Max, 1));
  bar->SetStep(1);
  bar->SetPosition(0);
  bar->SetVisible(true);
  // Only Cancel answers while the work runs.
  for (TButton* b : {form->cmdBack, form->cmdNext, form->cmdFinish}) {
    enabled.push_back(b->Enabled());
    b->SetEnabled(false);
  }
  form->working_ = true;
  form->cancelled_ = false;
}

// Runs on every way out of a step, by return, cancel or exception. The buttons get back the state
// they had at the start, which is why cmdNextClick switches them only after ParseImportFile has
// returned: a change made earlier would be overwritten.
TfrmImport::TWorking::~TWorking() {
  form->working_ = false;
  // The same order as in the constructor, as the saved states are matched by position.
  TButton* const buttons[] = {form->cmdBack, form->cmdNext, form->cmdFinish};
  for (size_t i = 0; i < enabled.size(); ++i) buttons[i]->SetEnabled(enabled[i]);
  form->PB->SetVisible(false);
  RestoreDefaultCursor();
}

// Returns false once the step should stop; the caller then clears or takes back what it has done
// so far. Messages are handled in here, so other handlers of the form can run in the middle of a
// step, and the button handlers test working_ for that reason.
bool TfrmImport::TWorking::Step(int Position) {
  form->PB->SetPosition(Position);
  // Repaints and a click on Cancel are taken here, the window's thread being
  // busy otherwise.
  Application->ProcessMessages();
  // The window's close box stops the step too, and then closes the wizard.
  if (form->ModalResult() != mrNone) form->cancelled_ = true;
  return !form->cancelled_;
}

// Leaves a header row and one empty data row, which the readers count on: the first record goes
// into row 1 without a row being added.
void ClearImportGrid(TStringGrid* Grid) {
  for (int row = 0; row < Grid->RowCount(); ++row) Grid->Rows(row)->Clear();
  Grid->SetColCount(0);
  Grid->SetRowCount(2);
  Grid->SetFixedRows(1);
}

// Creating the wizard already reads the file, hence the wait cursor, which is put back before the
// window opens and also when the creation fails.
void ShowImportWizard() {
  ShowWaitCursor();
  TfrmImport* wizard = nullptr;
  try {
    wizard = Create<TfrmImport>(Application);
  } catch (...) {
    RestoreDefaultCursor();
    throw;
  }
  RestoreDefaultCursor();
  wizard->ShowModal();
}

// The pages come first, since the controls are placed on them, and the file is read last, when the
// grids and lists it fills exist. The form is not yet visible then, so RereadPreview ignores any
// click raised by ticking a delimiter.
TfrmImport::TfrmImport(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmImport");
  SetCaption("Import - Step 1");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poMainFormCenter);
  SetClientWidth(560);
  SetClientHeight(424);
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TfrmImport::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmImport::FormClose);

  PC = PlaceControl<TkxPageControl>(this, this, "PC", 0, 0, 560, 382);
  PC->SetHideTabs(true);
  PC->SetTabOrder(0);
  auto page = [this](const char* Name) {
    TkxTabSheet* sheet = Create<TkxTabSheet>(this);
    sheet->SetName(Name);
    sheet->SetPageControl(PC);
    return sheet;
  };
  TSStart = page("TSStart");
  TSFields = page("TSFields");
  TSFinish = page("TSFinish");
  MakeStartPage();
  MakeFieldsPage();
  MakeFinishPage();

  auto button = [this](const char* Name, const char* Text, int Left, int Order,
                       void (TfrmImport::*Click)(TObject*)) {
    TButton* b = PlaceControl<TButton>(this, this, Name, Left, 390, 75, 25);
    b->SetCaption(Text);
    b->SetTabOrder(Order);
    b->OnClick = TNotifyEvent(this, Click);
    return b;
  };
  cmdBack = button("cmdBack", "<< &Back", 234, 1, &TfrmImport::cmdBackClick);
  cmdBack->SetEnabled(false);
  cmdNext = button("cmdNext", "&Next >>", 313, 2, &TfrmImport::cmdNextClick);
  cmdFinish = button("cmdFinish", "Finish", 392, 3, &TfrmImport::cmdFinishClick);
  cmdFinish->SetEnabled(false);
  cmdCancel = button("cmdCancel", "Cancel", 477, 4, &TfrmImport::cmdCancelClick);

  // The working grids are never shown.
  GridImport = import_wizard::DataGrid(this, this, "GridImport", 0, 0, 10, 10);
  GridImport->SetVisible(false);
  GridFinal = import_wizard::DataGrid(this, this, "GridFinal", 0, 0, 10, 10);
  GridFinal->SetVisible(false);
  GridFinal->SetColCount(int(Mappings().size()));
  EndLoading();
  PC->SetActivePage(TSStart);

  // What the form's creation does: the guesses from the file.
  cboQualifier->SetItemIndex(0);
  if (frmMain) fileName_ = frmMain->OpenDialogImport->FileName();
  // Decided once: each reading of a large file would otherwise read it twice.
  charset_ = TImportTextFile::CharsetOf(fileName_);
  // No grid has -1 columns, so the first FillLists starts every list at its first entry.
  listColumns_ = -1;
  // The qualifier comes first because the delimiter is judged on a record split with it.
  const AnsiString qualifier = DetectQualifier();
  const AnsiString delimiter = DetectDelimiter(qualifier);
  ParseImportPreview(delimiter, qualifier);
}

void TfrmImport::MakeStartPage() {
  lblStart = import_wizard::TextLabel(
      this, TSStart, "lblStart",
      "Keyloom has attempted to read the input file and make default "
      "selections.\r\nIf you do not see your data nicely organized in columns "
      "and rows, you may need to adjust the delimiters below or check the "
      "validity of the input file.",
      8, 8, 540, 48);
  lblStart->SetWordWrap(true);
  GridPreview = import_wizard::DataGrid(this, TSStart, "GridPreview", 8, 60, 540, 220);
  GridPreview->SetTabOrder(0);
  gbDelimiter = PlaceControl<TGroupBox>(this, TSStart, "gbDelimiter", 8, 292, 300, 52);
  gbDelimiter->SetCaption(" Field Delimiter ");
  gbDelimiter->SetTabOrder(1);
  RBTab = PlaceControl<TRadioButton>(this, gbDelimiter, "RBTab", 12, 22, 56, 17);
  RBTab->SetCaption("Tab");
  RBTab->OnClick = TNotifyEvent(this, &TfrmImport::RBTabClick);
  RBComma = PlaceControl<TRadioButton>(this, gbDelimiter, "RBComma", 76, 22, 72, 17);
  RBComma->SetCaption("Comma");
  RBComma->SetChecked(true);
  RBComma->OnClick = TNotifyEvent(this, &TfrmImport::RBCommaClick);
  RBOther = PlaceControl<TRadioButton>(this, gbDelimiter, "RBOther", 156, 22, 60, 17);
  RBOther->SetCaption("Other");
  RBOther->OnClick = TNotifyEvent(this, &TfrmImport::RBOtherClick);
  txtOther = PlaceControl<TEdit>(this, gbDelimiter, "txtOther", 222, 19, 28, 21);
  txtOther->SetMaxLength(1);
  txtOther->OnKeyUp = TKeyEvent(this, &TfrmImport::txtOtherKeyUp);
  lblQualifier =
      import_wizard::TextLabel(this, TSStart, "lblQualifier", "Text Qualifier", 324, 298, 100);
  cboQualifier = PlaceControl<TComboBox>(this, TSStart, "cboQualifier", 324, 316, 100, 21);
  cboQualifier->SetStyle(csDropDownList);
  // The order matters: DetectQualifier selects by position, 1 for the double quote and 2 for none.
  for (const char* item : {"'", "\"", import_wizard::kNoQualifier})
    cboQualifier->Items()->Add(item);
  cboQualifier->SetTabOrder(2);
  cboQualifier->OnChange = TNotifyEvent(this, &TfrmImport::cboQualifierChange);
}

void TfrmImport::MakeFieldsPage() {
  lblFields = import_wizard::TextLabel(
      this, TSFields, "lblFields",
      "Please identify the fields to be imported into Keyloom.\r\nIf you do not "
      "specify a group, all passwords will imported to a default group. ",
      8, 8, 540, 36);
  lblFields->SetWordWrap(true);
  GridPreview2 = import_wizard::DataGrid(this, TSFields, "GridPreview2", 8, 48, 540, 140);
  GridPreview2->SetTabStop(false);
  struct TListPlace {
    TComboBox** List;
    const char* Name;
    const char* Label;
  };
  // The labels are only shown. They differ in places from the target names in Mappings ("E-mail"
  // is "Email" there), and it is those names that the code compares.
  const TListPlace lists[] = {
      {&cboGroup, "cboGroup", "Group"},
      {&cboDesc, "cboDesc", "Password Description"},
      {&cboPassword, "cboPassword", "Password"},
      {&cboEmail, "cboEmail", "E-mail"},
      {&cboAssign, "cboAssign", "Assign Date"},
      {&cboExpire, "cboExpire", "Expire Date"},
      {&cboID, "cboID", "ID"},
      {&cboID2, "cboID2", "ID 2"},
      {&cboURL, "cboURL", "Web Address 1"},
      {&cboURL2, "cboURL2", "Web Address 2"},
      {&cboNotes, "cboNotes", "Notes"},
  };
  // Two columns of six and five, filled down the first column first.
  for (int i = 0; i < int(std::size(lists)); ++i) {
    const int left = i < 6 ? 8 : 284;
    const int top = 200 + (i % 6) * 28;
    // Skips the three letters "cbo", so cboGroup gives lblGroup; a new list needs a prefix of the
    // same length.
    const AnsiString labelName = AnsiString("lbl") + (lists[i].Name + 3);
    import_wizard::TextLabel(this, TSFields, labelName.c_str(), lists[i].Label, left, top + 3, 130);
    TComboBox* list =
        PlaceControl<TComboBox>(this, TSFields, lists[i].Name, left + 134, top, 130, 21);
    list->SetStyle(csDropDownList);
    list->SetTabOrder(i);
    *lists[i].List = list;
  }
}

void TfrmImport::MakeFinishPage() {
  lblRows =
      import_wizard::TextLabel(this, TSFinish, "lblRows", "Number of rows to Import:", 8, 12, 150);
  lblnumrows = import_wizard::TextLabel(this, TSFinish, "lblnumrows", "", 162, 12, 100);
  lblLines = import_wizard::TextLabel(this, TSFinish, "lblLines",
                                      "Number of lines in the file:", 284, 12, 150);
  lblnumlines = import_wizard::TextLabel(this, TSFinish, "lblnumlines", "", 438, 12, 100);
  lblfinish = import_wizard::TextLabel(this, TSFinish, "lblfinish",
                                       "Click the Finish Button to begin importing", 8, 40, 300);
  lblfinish->SetVisible(false);
  PB = PlaceControl<TktfProgressBar>(this, TSFinish, "PB", 8, 64, 540, 18);
  PB->SetOrientation(orHorizontal);
  PB->SetVisible(false);
  lblErrors = import_wizard::TextLabel(this, TSFinish, "lblErrors", "Error Log", 8, 94, 100);
  MemoErrors = PlaceControl<TMemo>(this, TSFinish, "MemoErrors", 8, 112, 540, 256);
  MemoErrors->SetReadOnly(true);
  MemoErrors->SetScrollBars(ssBoth);
}

// The position of an entry here is its column in GridFinal. The target names are keys, repeated in
// ColumnSize, IsDateTarget and ImportRows, so renaming one means changing it there too. The list
// pointers are copied as they stand, so MakeFieldsPage must have run before they are used.
std::array<TfrmImport::TMapping, 11> TfrmImport::Mappings() const {
  return {{{cboGroup, "Group"},
           {cboDesc, "Password Description"},
           {cboPassword, "Password"},
           {cboEmail, "Email"},
           {cboAssign, "Assign Date"},
           {cboExpire, "Expire Date"},
           {cboID, "ID 1"},
           {cboID2, "ID 2"},
           {cboURL, "Web Address 1"},
           {cboURL2, "Web Address 2"},
           {cboNotes, "Notes"}}};
}

// ---------------------------------------------------------------------------
// Reading the file

TImportTextFile TfrmImport::OpenFile() const {
  // Gives each pass over the file a reader of its own, so no pass depends on where another
  // stopped.
  return TImportTextFile(fileName_, TImportTextFile::kPieceSize, charset_);
}

// Compares how often tab and comma split the first record that is not blank. With two tabs and one
// comma in it, tab wins; a tie, as in a file of one column or without records, goes to comma.
AnsiString TfrmImport::DetectDelimiter(const AnsiString& Qualifier) {
  // The first record that is not blank, as the qualifier reads it: a quoted
  // first field may span lines and hold either character. The blank lines
  // before it are a record each however the file is read.
  int blank = 0;
  {
    TImportTextFile file = OpenFile();
    std::vector<AnsiString> fields;
    while (file.Next("", "", fields) && Trim(fields[0]).empty()) ++blank;
  }
  // Each delimiter splits that record once.
  const auto separators = [&](const char* Delimiter) -> size_t {
    TImportTextFile file = OpenFile();
    std::vector<AnsiString> fields;
    // Reads past the blank records and one further: with blank = 2 the third call leaves the
    // wanted record in fields.
    for (int k = 0; k <= blank; ++k)
      if (!file.Next(Delimiter, Qualifier, fields)) return 0;
    return fields.size() - 1;
  };
  const AnsiString delimiter = separators("\t") > separators(",") ? "\t" : ",";
  (delimiter == "\t" ? RBTab : RBComma)->SetChecked(true);
  return delimiter;
}

AnsiString TfrmImport::DetectQualifier() {
  // The whole file decides: the first quoted field may span lines, or lie
  // far below lines without quotes.
  const AnsiString qualifier = OpenFile().GuessQualifier();
  cboQualifier->SetItemIndex(qualifier.empty() ? 2 : 1);
  return qualifier;
}

// Record k goes into row k. Row 1 is there already, so rows are added from the second record on,
// and 25 records end in 26 rows with the header.
void TfrmImport::ParseImportPreview(const AnsiString& Delimiter, const AnsiString& Qualifier) {
  ClearImportGrid(GridPreview);
  TImportTextFile file = OpenFile();
  std::vector<AnsiString> fields;
  for (int k = 1; k <= import_wizard::kPreviewLines && file.Next(Delimiter, Qualifier, fields);
       ++k) {
    if (k > 1) GridPreview->SetRowCount(GridPreview->RowCount() + 1);
    import_wizard::StoreLine(GridPreview, k, fields);
  }
  // cmdNextClick reads the whole file with this pair, so that the import is split just as the
  // preview was.
  delimiter_ = Delimiter;
  qualifier_ = Qualifier;
  GridPreview->Repaint();
}

// Reads every record into GridImport and returns false when cancelled, with the grid, the line
// table and the notes emptied again. Blank records keep their row, so that grid row, record number
// and rowLines_ index stay the same number.
bool TfrmImport::ParseImportFile(const AnsiString& Delimiter, const AnsiString& Qualifier) {
  ClearImportGrid(GridImport);
  rowLines_.assign(1, 0);
  lineNotes_.clear();
  MemoErrors->Lines()->Clear();
  TImportTextFile file = OpenFile();
  // The bar counts thousandths of the file's bytes.
  TWorking work(this, 1000);
  std::vector<AnsiString> fields;
  // Row k of the grid is record k of the file; the error log names its
  // first line. The count shown leaves out the blank ones, which the finish
  // skips.
  int k = 0;
  int rows = 0;
  while (file.Next(Delimiter, Qualifier, fields)) {
    ++k;
    const int64_t first = file.RecordFirstLine(), last = file.RecordLastLine();
    rowLines_.push_back(first);
    if (IsBlankImportRecord(fields))
      lineNotes_.push_back("Line " + IntToStr(first) + ": blank, no account");
    else
      ++rows;
    if (last > first)
      lineNotes_.push_back("Lines " + IntToStr(first) + " to " + IntToStr(last) +
                           ": one record, a quoted value runs over them");
    // Rows grow by half at a time: the grid reshapes every row it has when
    // its row count changes.
    if (k >= GridImport->RowCount()) GridImport->SetRowCount(std::max(k + 1, k + k / 2));
    import_wizard::StoreLine(GridImport, k, fields);
    // Record 256 is the first at which messages are taken. At 300 of 1200 bytes the bar goes to
    // 250; the size is tested first to keep a zero out of the division.
    if (k % import_wizard::kRowsPerPump == 0) {
      lblnumrows->SetCaption(IntToStr(rows));
      if (!work.Step(file.Size() > 0 ? int(file.Position() * 1000 / file.Size()) : 0)) {
        ClearImportGrid(GridImport);
        rowLines_.assign(1, 0);
        lineNotes_.clear();
        lblnumrows->SetCaption("");
        lblnumlines->SetCaption("");
        return false;
      }
    }
  }
  // Cuts off the rows grown in advance: the ninth record makes the grid 9 + 4 = 13 rows, and a
  // file ending there is left with 10. The minimum of 2 keeps the header and one data row for an
  // empty file.
  GridImport->SetRowCount(std::max(k + 1, 2));
  lblnumrows->SetCaption(IntToStr(rows));
  lblnumrows->Update();
  lblnumlines->SetCaption(IntToStr(file.Lines()));
  lblnumlines->Update();
  ShowLog({});
  return true;
}

// Replaces the whole log: the notes from the reading first, then the errors given. The notes are
// kept in lineNotes_, so a second Finish shows them again with its own errors.
void TfrmImport::ShowLog(const std::vector<AnsiString>& Errors) {
  // The log's lines, added at once: a memo that grows line by line is slow.
  TStrings* lines = MemoErrors->Lines();
  lines->BeginUpdate();
  lines->Clear();
  for (const AnsiString& line : lineNotes_) lines->Add(line);
  for (const AnsiString& line : Errors) lines->Add(line);
  lines->EndUpdate();
}

// ---------------------------------------------------------------------------
// Step 1

AnsiString TfrmImport::ChosenQualifier() {
  const AnsiString text = import_wizard::ChoiceOf(cboQualifier);
  return text == import_wizard::kNoQualifier ? AnsiString() : text;
}

AnsiString TfrmImport::ChosenDelimiter() {
  if (RBTab->Checked()) return "\t";
  if (RBOther->Checked()) return txtOther->Text();
  return ",";
}

void TfrmImport::RereadPreview(const AnsiString& Delimiter) {
  // The guesses at creation tick and select without reading twice.
  if (!Visible()) return;
  ParseImportPreview(Delimiter, ChosenQualifier());
}

void TfrmImport::RBCommaClick(TObject*) { RereadPreview(","); }
void TfrmImport::RBTabClick(TObject*) { RereadPreview("\t"); }
void TfrmImport::RBOtherClick(TObject*) { RereadPreview(txtOther->Text()); }
void TfrmImport::txtOtherKeyUp(TObject*, uint16_t&, TShiftState) {
  RereadPreview(txtOther->Text());
}
void TfrmImport::cboQualifierChange(TObject*) { RereadPreview(ChosenDelimiter()); }

// ---------------------------------------------------------------------------
// Steps

void TfrmImport::FillLists() {
  const int columns = GridPreview->ColCount();
  // Choices survive Back and Next only while the preview has the same number of columns. With
  // fewer columns a kept position could lie past the end of the list, so after a change all of
  // them go back to Select.
  const bool keep = columns == listColumns_;
  for (const TMapping& m : Mappings()) {
    // Taken before Clear, which loses the selection. Entry 0 is Select, so column j of the file is
    // entry j + 1.
    const int chosen = m.List->ItemIndex();
    m.List->Items()->Clear();
    m.List->Items()->Add(import_wizard::kSelect);
    for (int j = 0; j < columns; ++j) m.List->Items()->Add(ImportColumnHeader(j));
    m.List->SetItemIndex(keep && chosen >= 0 ? chosen : 0);
  }
  listColumns_ = columns;
}

void TfrmImport::cmdNextClick(TObject*) {
  if (working_) return;
  if (PC->ActivePage() == TSStart) {
    // Nothing read leaves this cell empty, since StoreLine writes it with the first record.
    if (GridPreview->Cells(0, 0) != ImportColumnHeader(0)) {
      ShowInfo("The data is not formatted correctly for import, please verify delimiters!");
      return;
    }
    SetCaption("Import - Step 2");
    PC->SetActivePage(TSFields);
    cmdBack->SetEnabled(true);
    GridPreview2->SetColCount(GridPreview->ColCount());
    GridPreview2->SetRowCount(GridPreview->RowCount());
    for (int row = 0; row < GridPreview->RowCount(); ++row)
      for (int col = 0; col < GridPreview->ColCount(); ++col)
        GridPreview2->SetCells(col, row, GridPreview->Cells(col, row));
    FillLists();
  } else if (PC->ActivePage() == TSFields) {
    const AnsiString twice = FindDuplicateMapping();
    if (!twice.empty()) {
      ShowInfo("Please specify only one destination for " + twice + "!");
      return;
    }
    SetCaption("Import - Finish");
    // The page is shown before the reading starts, because the progress bar and the counts are on
    // it.
    PC->SetActivePage(TSFinish);
    if (!ParseImportFile(delimiter_, qualifier_)) {
      // Stopped: back where the reading started.
      SetCaption("Import - Step 2");
      PC->SetActivePage(TSFields);
      return;
    }
    cmdFinish->SetEnabled(true);
    cmdNext->SetEnabled(false);
    lblfinish->SetVisible(true);
    if (cmdFinish->CanFocus()) cmdFinish->SetFocus();
  }
}

// Going back from the last page keeps the data read so far, but Next reads the file again when
// pressed, so a delimiter changed in between takes effect.
void TfrmImport::cmdBackClick(TObject*) {
  if (working_) return;
  if (PC->ActivePage() == TSFields) {
    SetCaption("Import - Step 1");
    PC->SetActivePage(TSStart);
    cmdBack->SetEnabled(false);
    if (cmdNext->CanFocus()) cmdNext->SetFocus();
  } else if (PC->ActivePage() == TSFinish) {
    SetCaption("Import - Step 2");
    PC->SetActivePage(TSFields);
    cmdNext->SetEnabled(true);
    if (cmdNext->CanFocus()) cmdNext->SetFocus();
    cmdFinish->SetEnabled(false);
  }
}

// ---------------------------------------------------------------------------
// Mapping and checking

AnsiString TfrmImport::TargetFieldOfColumn(const AnsiString& Header) {
  // The description first, then the table's order.
  const std::array<TMapping, 11> lists = Mappings();
  // With the lists numbered 0, 1, 2 and so on, the search order is 1, 0, 2 and so on; the first
  // list whose choice matches the header decides. An unmapped column gets an empty target.
  std::vector<TMapping> order{lists[1], lists[0]};
  order.insert(order.end(), lists.begin() + 2, lists.end());
  for (const TMapping& m : order)
    if (SameText(import_wizard::ChoiceOf(m.List), Header)) return m.Target;
  return AnsiString();
}

// Sorting brings equal choices together, so comparing neighbours finds a column chosen in two
// lists; with several such columns the last in sort order is named. The description goes in even
// as Select, which cannot count as double because the other lists leave Select out.
AnsiString TfrmImport::FindDuplicateMapping() {
  std::vector<AnsiString> chosen{import_wizard::ChoiceOf(cboDesc)};
  for (const TMapping& m : Mappings())
    if (m.List != cboDesc && import_wizard::ChoiceOf(m.List) != import_wizard::kSelect)
      chosen.push_back(import_wizard::ChoiceOf(m.List));
  std::sort(chosen.begin(), chosen.end());
  AnsiString twice;
  for (size_t i = 1; i < chosen.size(); ++i)
    if (chosen[i] == chosen[i - 1]) twice = chosen[i];
  return twice;
}

// An empty date passes, and a filled one must be readable. Any other value, the notes included, is
// refused if it holds a byte from 128 to 223: byte 200 is refused, 224 passes.
bool TfrmImport::ValidateImportValue(const AnsiString& Target, const AnsiString& Value) {
  const AnsiString value = Trim(Value);
  if (import_wizard::IsDateTarget(Target)) {
    TDateTime date = 0;
    return value.empty() || import_wizard::ReadImportDate(value, date);
  }
  return std::none_of(value.begin(), value.end(), [](char c) {
    // A plain char may be signed, so that byte 200 would read as -56 and slip past the comparison.
    const unsigned char code = static_cast<unsigned char>(c);
    return code >= 128 && code <= 223;
  });
}

int TfrmImport::ColumnSize(const AnsiString& Target) {
  if (!DM) return 0;
  const struct {
    const char* Target;
    TField* Field;
  } columns[] = {
      {"Group", DM->qryGroupsName},           {"Password Description", DM->qryPasswordsDescription},
      {"Password", DM->qryPasswordsPassword}, {"Email", DM->qryPasswordsEmail},
      {"ID 1", DM->qryPasswordsID},           {"ID 2", DM->qryPasswordsID2},
      {"Web Address 1", DM->qryPasswordsURL}, {"Web Address 2", DM->qryPasswordsURL2}};
  for (const auto& c : columns)
    if (Target == c.Target) return c.Field->Size();
  return 0;  // the notes and the dates
}

// Works in two stages: the rows are checked and the good ones prepared in GridFinal, and only then
// does ImportRows touch the database. If there were errors, the user decides in between. The
// wizard stays open when either stage is cancelled or the question is declined.
void TfrmImport::cmdFinishClick(TObject*) {
  const std::array<TMapping, 11> lists = Mappings();
  // The prepared column of each file column; -1 for the unmapped ones.
  std::vector<int> columnTarget(GridImport->ColCount(), -1);
  // If file column 4 is chosen for the password, columnTarget[4] becomes 2, the place of
  // "Password" in Mappings, and its values go to column 2 of GridFinal.
  for (int col = 0; col < GridImport->ColCount(); ++col) {
    const AnsiString target = TargetFieldOfColumn(GridImport->Cells(col, 0));
    for (int t = 0; t < int(lists.size()); ++t)
      if (!target.empty() && target == lists[t].Target) columnTarget[col] = t;
  }
  std::vector<int> sizes;
  for (const TMapping& m : lists) sizes.push_back(ColumnSize(m.Target));
  if (working_) return;
  preparedRows_ = 0;
  std::vector<AnsiString> errors;
  {
    TWorking work(this, GridImport->RowCount());
    ClearImportGrid(GridFinal);
    GridFinal->SetColCount(int(lists.size()));
    // Room for every row at once; the rejected ones are not counted.
    GridFinal->SetRowCount(std::max(GridImport->RowCount(), 2));
    for (int r = 1; r < GridImport->RowCount(); ++r) {
      if (r % import_wizard::kRowsPerPump == 0 && !work.Step(r)) {
        ClearImportGrid(GridFinal);
        preparedRows_ = 0;
        return;
      }
      // A blank line of the file is no account: skipped, not counted.
      std::vector<AnsiString> record(GridImport->ColCount());
      for (int col = 0; col < GridImport->ColCount(); ++col)
        record[col] = GridImport->Cells(col, r);
      if (IsBlankImportRecord(record)) continue;
      // The row is named by its line in the file.
      const AnsiString row =
          "Row " + IntToStr(r < int(rowLines_.size()) ? rowLines_[r] : int64_t(r)) + ": ";
      bool rejected = false;
      // Goes on after a bad value, so that the log names each fault of the row at once.
      for (int col = 0; col < GridImport->ColCount(); ++col) {
        const int t = columnTarget[col];
        if (t < 0) continue;
        const AnsiString& value = record[col];
        // A value the column cannot hold whole is refused, never cut: a cut
        // password logs in nowhere.
        const size_t length = Trim(value).size();
        // The length is that of the trimmed text, as ImportRows stores it: 52 characters of which
        // two are trailing spaces fit a column of 50. A value that fails the first test is not
        // measured and so gives one message.
        if (!ValidateImportValue(lists[t].Target, value)) {
          rejected = true;
          errors.push_back(row + "invalid value for " + lists[t].Target + ": " + value);
        } else if (sizes[t] > 0 && length > size_t(sizes[t])) {
          rejected = true;
          errors.push_back(row + "value too long for " + lists[t].Target + " (" +
                           IntToStr(int(length)) + " characters, at most " + IntToStr(sizes[t]) +
                           "): " + value);
        } else {
          // Prepared rows count from 0, without a header row, unlike those of GridImport.
          GridFinal->SetCells(t, preparedRows_, value);
        }
      }
      // A rejected row gives its place to the next one: of three records with the second refused,
      // the first and third end in rows 0 and 1. Blanking removes the good values stored from the
      // refused record.
      if (rejected)
        for (int t = 0; t < GridFinal->ColCount(); ++t) GridFinal->SetCells(t, preparedRows_, "");
      else
        ++preparedRows_;
    }
  }
  ShowLog(errors);
  const AnsiString count = IntToStr(preparedRows_);
  if (errors.empty()) {
    if (!ImportRows()) return;
    ShowInfo(count + " rows imported!");
    Close();
  } else if (ConfirmYesCancel("Errors were found while preparing the data for import and are "
                              "displayed in the Error Log.  Would you like to continue and "
                              "transfer the data into Keyloom?")) {
    if (!ImportRows()) return;
    ShowInfo(count + " rows successfully imported!");
    Close();
  }
}

// ---------------------------------------------------------------------------
// Into the database

bool TfrmImport::ImportRows() {
  TQuery* q = DM->qryTemp;
  const std::array<TMapping, 11> lists = Mappings();
  auto column = [&](const char* Target) {
    for (int t = 0; t < int(lists.size()); ++t)
      if (AnsiString(lists[t].Target) == Target) return t;
    return -1;
  };
  // Each account field with the prepared column of its target; its field
  // object is looked up once per opening of the accounts statement, not for
  // every row (a search by name that compares texts).
  struct TAccountField {
    const char* Name;
    int Column;
    bool Date;
    TField* Field;
  };
  TAccountField fields[] = {{"Description", column("Password Description"), false, nullptr},
                            {"Password", column("Password"), false, nullptr},
                            {"Email", column("Email"), false, nullptr},
                            {"ID", column("ID 1"), false, nullptr},
                            {"ID2", column("ID 2"), false, nullptr},
                            {"URL", column("Web Address 1"), false, nullptr},
                            {"URL2", column("Web Address 2"), false, nullptr},
                            {"Notes", column("Notes"), false, nullptr},
                            {"AssignDate", column("Assign Date"), true, nullptr},
                            {"ExpireDate", column("Expire Date"), true, nullptr}};
  const int groupColumn = column("Group");
  TField* groupIdField = nullptr;
  // The group of each name already looked up or made.
  std::map<AnsiString, int> groups;
  bool cancelled = false;
  {
    TWorking work(this, preparedRows_);
    // One transaction: Cancel takes every row back; a database error keeps
    // the rows posted before it.
    const bool own = !DM->DB->InTransaction();
    // Only a transaction started here is committed or rolled back here; one already open is left
    // to the code that opened it.
    if (own) DM->DB->StartTransaction();
    try {
      for (int row = 0; row < preparedRows_; ++row) {
        if (row % import_wizard::kRowsPerPump == 0 && row > 0 && !work.Step(row)) {
          cancelled = true;
          break;
        }
        AnsiString group = Trim(GridFinal->Cells(groupColumn, row));
        if (group.empty()) group = kDefaultImportGroup;
        auto known = groups.find(group);
        int groupId = 0;
        if (known != groups.end()) {
          groupId = known->second;
        } else {
          // The name goes as a parameter: no text of the file becomes part
          // of a statement.
          q->Close();
          q->SQL()->SetText("Select * from Groups WHERE Name = :pName");
          q->ParamByName("pName")->SetAsString(group);
          q->Open();
          // A group not found is created at the top level. Either way the query then stands on the
          // group's record, from which GroupID is read.
          if (q->IsEmpty()) {
            q->Append();
            q->FieldByName("Name")->SetAsString(group);
            q->FieldByName("Parent")->SetAsInteger(0);
            q->Post();
          }
          groupId = q->FieldByName("GroupID")->AsInteger();
          groups[group] = groupId;
          q->Close();
        }
        // The same query serves groups and accounts. For rows of groups A, A, B it opens the
        // accounts at the first, leaves them open at the second, where the group is known, and has
        // to open them again at the third after looking up B. The field objects are fetched anew
        // each time, since they go with the opening.
        if (!q->Active()) {
          q->SQL()->SetText("Select * from Passwords where GroupID = -1");
          q->Open();
          groupIdField = q->FieldByName("GroupID");
          for (TAccountField& f : fields) f.Field = q->FieldByName(f.Name);
        }
        q->Append();
        groupIdField->SetAsInteger(groupId);
        for (const TAccountField& f : fields) {
          const AnsiString text = Trim(GridFinal->Cells(f.Column, row));
          TDateTime date = 0;
          // An empty date is not assigned at all, so the field of the new row keeps what Append
          // gave it.
          if (!f.Date) f.Field->SetAsString(text);
          // The date the check read, not its text: the column keeps a date.
          else if (!text.empty() && import_wizard::ReadImportDate(text, date))
            f.Field->SetAsDateTime(date);
        }
        q->Post();
      }
    } catch (...) {
      // The rows posted before stay; the failed one is dropped.
      if (q->State() == dsInsert || q->State() == dsEdit) q->Cancel();
      q->Close();
      // The state is asked again because the error may have ended the transaction already. The
      // exception is then passed on, and TWorking still restores the buttons.
      if (own && DM->DB->InTransaction()) DM->DB->Commit();
      throw;
    }
    q->Close();
    if (own) {
      if (cancelled)
        DM->DB->Rollback();
      else
        DM->DB->Commit();
    }
    // Both lists are read again, after a cancel too, with the accounts closed first and opened
    // last.
    DM->qryPasswords->Close();
    DM->qryGroups->Close();
    DM->qryGroups->Open();
    DM->qryPasswords->Open();
  }
  return !cancelled;
}

// ---------------------------------------------------------------------------
// Closing

void TfrmImport::FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  // Escape does what Cancel does, so during a step it stops the step and leaves the wizard open.
  if (Key == VK_ESCAPE) cmdCancelClick(Sender);
}

void TfrmImport::cmdCancelClick(TObject*) {
  // While a step reads or imports, Cancel stops the step; the wizard stays.
  if (working_)
    cancelled_ = true;
  else
    Close();
}

void TfrmImport::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

// ---------------------------------------------------------------------------
// File, Import Passwords, Import File

void TfrmMain::InitImportCommands() {
  mnuFileImportPasswords->OnClick = TNotifyEvent(this, &TfrmMain::mnuFileImportPasswordsClick);
}

void TfrmMain::mnuFileImportPasswordsClick(TObject*) {
  if (!DatabaseConnected()) return;
  OpenDialogImport->SetTitle("Import File");
  OpenDialogImport->SetFilter("*.txt files (*.txt)|*.txt");
  OpenDialogImport->SetInitialDir(StoreState.ProgramDir);
  OpenDialogImport->SetOptions(TOpenOptions{ofHideReadOnly, ofPathMustExist, ofFileMustExist});
  // The chosen name stays in the dialog, where the wizard's constructor picks it up.
  if (!OpenDialogImport->Execute()) return;
  // The import closes the accounts, which would drop a change not yet saved.
  TQuery* accounts = DM->qryPasswords;
  if (accounts->State() == dsEdit || accounts->State() == dsInsert) accounts->Post();
  ShowImportWizard();
}

KL_CLASS_IMPL(TfrmImport)
