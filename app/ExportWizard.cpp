/*
 * Runs a three-page wizard that exports chosen groups and fields to an Excel, XML or text file.
 * Page 1 turns the ticked groups into a list of IDs for one SQL statement, page 2 shows its result
 * in a grid that can be filtered, and page 3 takes the path and hands that same grid to the
 * exporter. The table kFields ties the field list, the grid columns and the stored settings
 * together by index. Settings are read at creation and written at Finish, so cancelling leaves
 * them as they were. The main window's export command checks that there is something to export
 * before it opens the wizard.
 */
#include "ExportWizard.h"

#include <iterator>

#include "DBTables.h"
#include "DataModule.h"
#include "FileUtils.h"
#include "Global.h"
#include "GroupCheckTree.h"
#include "Main.h"
#include "PlaceControl.h"
#include "Settings.h"
#include "Skins.h"
#include "SysUtils.h"
#include "kxExportGrid4Link.h"
#include "kxFilter.h"
#include "kxGridCellViewInfo.h"

namespace {

const char* const kCaptionSelect = "Export - Select Accounts";
const char* const kCaptionCustomize = "Export - Preview and Customize";
const char* const kCaptionSave = "Export - Save";
// Index of "{none}" in cboQualifier, whose items are added in the order double quote, single
// quote, {none}. The index is also what the settings store, so reordering the items would change
// the meaning of saved values.
constexpr int kQualifierNone = 2;

// The exported fields in the order of the field list: the list's text, the
// query's field, the column's name.
struct TExportField {
  // One row describes a field everywhere it appears. FieldName must be a field of ExportStatement,
  // and Column must be unique in the form, since FieldColumn finds the column by it.
  const char* Item;
  const char* FieldName;
  const char* Column;
  TExportFieldKey Key;
};
// The row order is shared with the array of column members in MakeCustomizePage. A field added
// here needs its member at the same position there, and its database field in ExportStatement.
constexpr TExportField kFields[] = {
    {"Group Name", "Name", "tvExportName", TExportFieldKey::FieldName},
    {"Password Description", "Description", "tvExportDescription", TExportFieldKey::FieldDesc},
    {"ID", "ID", "tvExportID", TExportFieldKey::FieldID},
    {"ID 2", "ID2", "tvExportID2", TExportFieldKey::FieldID2},
    {"Password", "Password", "tvExportPassword", TExportFieldKey::FieldPassword},
    {"Expire Date", "ExpireDate", "tvExportExpireDate", TExportFieldKey::FieldExpire},
    {"Assign Date", "AssignDate", "tvExportAssignDate", TExportFieldKey::FieldAssign},
    {"Web Address", "URL", "tvExportURL", TExportFieldKey::Fieldweb},
    {"Web Address 2", "URL2", "tvExportURL2", TExportFieldKey::Fieldweb2},
    {"Email", "Email", "tvExportEmail", TExportFieldKey::FieldEmail},
    {"Notes", "Notes", "tvExportNotes", TExportFieldKey::FieldNotes},
};
constexpr int kFieldCount = int(std::size(kFields));

// Each format keeps its own last path. Excel leaves the switch for the final return, so a value
// outside the enumeration is treated as Excel too.
AnsiString ReadFormatPath(TExportFormat Format) {
  switch (Format) {
    case efXML:
      return ReadExportXmlPath();
    case efText:
      return ReadExportTextPath();
    case efExcel:
      break;
  }
  return ReadExportExcelPath();
}

void WriteFormatPath(TExportFormat Format, const AnsiString& Path) {
  switch (Format) {
    case efXML:
      WriteExportXmlPath(Path);
      return;
    case efText:
      WriteExportTextPath(Path);
      return;
    case efExcel:
      break;
  }
  WriteExportExcelPath(Path);
}

}  // namespace

// ---------------------------------------------------------------------------
// What the wizard computes

AnsiString ExportStatement(const AnsiString& GroupIds) {
  // GroupIds goes into the statement as it stands and must be a non-empty, comma-separated list of
  // numbers: "3,7" gives "In (3,7)", while an empty text would give invalid SQL. NextFromSelect
  // refuses an empty choice before it calls this. GroupID and PasswordID are selected though they
  // are not exported, because the grid uses them as its record key.
  return AnsiString(
             "SELECT Groups.Name, Groups.GroupID,Passwords.PasswordID, Passwords.Description,  "
             "Passwords.Password, Passwords.ID, Passwords.ID2, Passwords.ExpireDate, "
             "Passwords.AssignDate, Passwords.URL, Passwords.URL2, Passwords.Email,Passwords.Notes "
             "FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID  WHERE "
             "(((Groups.GroupID) In (") +
         GroupIds + ")))" + "ORDER BY Groups.Name, Passwords.Description";
}

AnsiString ExportRecordCountText(int Count) {
  // Zero takes the plural form, so 0, 1 and 25 give "0 records", "1 record" and "25 records", each
  // with a leading space.
  if (Count == 0) return " 0 records";
  if (Count == 1) return " 1 record ";
  return " " + IntToStr(Count) + " records";
}

AnsiString ExportExtension(TExportFormat Format) {
  switch (Format) {
    case efXML:
      return ".xml";
    case efText:
      return ".txt";
    case efExcel:
      break;
  }
  return ".xls";
}

AnsiString ExportPathForFormat(const AnsiString& Path, TExportFormat Format) {
  // An empty path stays empty; otherwise it would turn into a bare extension such as ".xls".
  if (Path.empty()) return Path;
  const AnsiString extension = ExportExtension(Format);
  // A path that already fits is returned unchanged, and another extension is replaced:
  // "D:\out\list.xls" becomes "D:\out\list.txt" for text. A name without an extension gets one.
  return ExtractFileExt(Path) == extension ? Path : ChangeFileExt(Path, extension);
}

// ---------------------------------------------------------------------------
// Creation

void ShowExportWizard() {
  // FormClose frees the wizard, so it must not be touched after ShowModal returns.
  TfrmExportCx* wizard = Create<TfrmExportCx>(Application);
  wizard->ShowModal();
}

TfrmExportCx::TfrmExportCx(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmExportCx");
  SetCaption(kCaptionSelect);
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientWidth(524);
  SetClientHeight(392);
  OnKeyDown = TKeyEvent(this, &TfrmExportCx::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmExportCx::FormClose);
  PC = PlaceControl<TPageControl>(this, "PC", 8, 8, 508, 338);
  // The pages have to exist before the Make methods run, as those place their controls on them.
  auto page = [this](const char* Name) { return WizardPage(this, PC, Name); };
  TSSelect = page("TSSelect");
  TSCustomize = page("TSCustomize");
  TSFinal = page("TSFinal");
  PC->SetActivePage(TSSelect);
  MakeSelectPage();
  MakeCustomizePage();
  MakeFinalPage();
  MakeButtons();
  EndLoading();

  // As designed, then what the settings file says.
  cboQualifier->SetItemIndex(kQualifierNone);
  // The text-only controls start hidden; ShowTextControls sets them again below, once ReadSettings
  // has settled the format.
  grpDelimiter->SetVisible(false);
  lblQualifier->SetVisible(false);
  cboQualifier->SetVisible(false);
  lblQualifierNote->SetVisible(false);
  // These defaults must come before ReadSettings, which overrides them with the stored choices.
  for (int i = 0; i < kFieldCount; ++i) LBFields->SetChecked(i, true);
  // No path has been offered yet; NextFromCustomize fills in the stored one on its first run and
  // then sets this flag.
  pathProposed_ = false;
  ReadSettings();
  ShowTextControls();
  BuildGroupTree();
  if (DM) tvExport->GetDataController()->SetDataSource(DM->DSExport);
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

void TfrmExportCx::MakeButtons() {
  auto button = [this](const char* Name, const char* Caption, int Left, TNotifyEvent Click) {
    TButton* b = PlaceControl<TButton>(this, Name, Left, 356, 80, 25);
    b->SetCaption(Caption);
    b->OnClick = Click;
    return b;
  };
  cmdBack = button("cmdBack", "<< &Back", 168, TNotifyEvent(this, &TfrmExportCx::cmdBackClick));
  cmdNext = button("cmdNext", "&Next >>", 252, TNotifyEvent(this, &TfrmExportCx::cmdNextClick));
  cmdFinish =
      button("cmdFinish", "&Finish", 336, TNotifyEvent(this, &TfrmExportCx::cmdFinishClick));
  cmdCancel = button("cmdCancel", "Cancel", 436, TNotifyEvent(this, &TfrmExportCx::cmdCancelClick));
  // The wizard opens on its first page, where there is nothing to go back to and nothing ready to
  // write.
  cmdBack->SetEnabled(false);
  cmdFinish->SetEnabled(false);
}

void TfrmExportCx::MakeSelectPage() {
  auto label = [this](const char* Name, const char* Caption, int Left, int Top) {
    TLabel* l = PlaceControl<TLabel>(this, TSSelect, Name, Left, Top, 150, 14);
    l->SetCaption(Caption);
    return l;
  };
  auto button = [this](const char* Name, const char* Caption, int Left, int Top, int Width,
                       TNotifyEvent Click) {
    TButton* b = PlaceControl<TButton>(this, TSSelect, Name, Left, Top, Width, 25);
    b->SetCaption(Caption);
    b->OnClick = Click;
    return b;
  };

  lblGroups = label("lblGroups", "Select Groups to Export", 6, 6);
  Tree = PlaceControl<TKlTree>(this, TSSelect, "Tree", 6, 24, 190, 250);
  Tree->SetShowCheckboxes(true);
  if (frmMain) Tree->SetImages(frmMain->ImageListTree);
  // Each change of a tick comes back through TreeItemChange, which spreads it over the branch.
  Tree->OnItemChange = TOnItemChangeEvent(this, &TfrmExportCx::TreeItemChange);
  cmdSelectAllFields = button("cmdSelectAllFields", "Select All", 6, 280, 92,
                              TNotifyEvent(this, &TfrmExportCx::cmdSelectAllFieldsClick));
  cmdClearAllFields = button("cmdClearAllFields", "Clear All", 104, 280, 92,
                             TNotifyEvent(this, &TfrmExportCx::cmdClearAllFieldsClick));

  lblFields = label("lblFields", "Select Fields to Export", 206, 6);
  LBFields = PlaceControl<TCheckListBox>(this, TSSelect, "LBFields", 206, 24, 150, 250);
  // Adding the items in table order makes a list index equal to a kFields index, which the loops
  // over Checked and SetChecked rely on.
  for (const TExportField& field : kFields) LBFields->Items()->Add(field.Item);
  kxButton2 = button("kxButton2", "Select All", 206, 280, 72,
                     TNotifyEvent(this, &TfrmExportCx::kxButton2Click));
  kxButton1 = button("kxButton1", "Clear All", 284, 280, 72,
                     TNotifyEvent(this, &TfrmExportCx::kxButton1Click));

  lblFormat = label("lblFormat", "Select Format", 366, 6);
  // Image and Radio are references to the members, so the call both creates the pair and stores it
  // in the form.
  auto format = [this](TImage*& Image, TRadioButton*& Radio, const char* ImageName,
                       const char* Picture, const char* Name, const char* Caption, int Top,
                       TNotifyEvent ImageClick) {
    Image = PlaceControl<TImage>(this, TSSelect, ImageName, 370, Top, 16, 16);
    LoadPicture(Image, Picture);
    Image->OnClick = ImageClick;
    Radio = PlaceControl<TRadioButton>(this, TSSelect, Name, 396, Top, 90, 17);
    Radio->SetCaption(Caption);
    Radio->OnClick = TNotifyEvent(this, &TfrmExportCx::FormatClick);
  };
  format(imgExcel, chkExcel, "imgExcel", "EXPORTEXCEL", "chkExcel", "Excel", 26,
         TNotifyEvent(this, &TfrmExportCx::imgExcelClick));
  format(imgXML, chkXML, "imgXML", "EXPORTXML", "chkXML", "XML", 50,
         TNotifyEvent(this, &TfrmExportCx::imgXMLClick));
  format(imgText, chkText, "imgText", "EXPORTTEXT", "chkText", "Text", 74,
         TNotifyEvent(this, &TfrmExportCx::imgTextClick));

  grpDelimiter = PlaceControl<TGroupBox>(this, TSSelect, "grpDelimiter", 366, 102, 126, 112);
  grpDelimiter->SetCaption(" Field Delimiter ");
  auto delimiter = [this](const char* Name, const char* Caption, int Top) {
    // The delimiter buttons have the group box as parent and the format buttons have the page, so
    // the two sets exclude each other separately: choosing Tab does not clear Text.
    TRadioButton* r = PlaceControl<TRadioButton>(this, grpDelimiter, Name, 10, Top, 100, 17);
    r->SetCaption(Caption);
    return r;
  };
  RBTab = delimiter("RBTab", "Tab", 18);
  RBComma = delimiter("RBComma", "Comma", 38);
  RBOther = delimiter("RBOther", "Other", 58);
  RBComma->SetChecked(true);
  txtOther = PlaceControl<TEdit>(this, grpDelimiter, "txtOther", 28, 80, 40, 21);
  lblQualifier = label("lblQualifier", "Text Qualifier", 366, 222);
  cboQualifier = PlaceControl<TComboBox>(this, TSSelect, "cboQualifier", 366, 240, 126, 21);
  cboQualifier->SetStyle(csDropDownList);
  for (const char* item : {"\"", "'", "{none}"}) cboQualifier->Items()->Add(item);
  lblQualifierNote = PlaceControl<TLabel>(this, TSSelect, "lblQualifierNote", 366, 266, 136, 58);
  lblQualifierNote->SetWordWrap(true);
  lblQualifierNote->SetCaption(kQualifierNoneNote);
  // Its click shows or hides the controls above.
  chkExcel->SetChecked(true);
}

void TfrmExportCx::MakeCustomizePage() {
  SB = Create<TStatusBar>(this);
  SB->SetName("SB");
  SB->SetParent(TSCustomize);
  SB->SetAlign(alBottom);
  SB->Panels()->Add()->SetWidth(200);
  GridExport = PlaceControl<TkxGrid>(this, TSCustomize, "GridExport", 0, 0, 400, 200);
  GridExport->SetAlign(alClient);
  tvExport = static_cast<TkxGridDBTableView*>(
      TkxGridDBTableView::StaticClass().CreateForControl(GridExport));
  tvExport->SetName("tvExport");
  lvExport = GridExport->RootLevel()->Add(this);
  lvExport->SetName("lvExport");
  lvExport->SetGridView(tvExport);
  // An account is identified by both IDs. Neither is shown as a column; the controller takes them
  // straight from the query.
  tvExport->GetDataController()->SetKeyFieldNames("GroupID;PasswordID");
  tvExport->OptionsData()->SetEditing(false);
  tvExport->OptionsData()->SetDeleting(false);
  tvExport->OptionsData()->SetInserting(false);
  tvExport->GetOptionsCustomize()->SetColumnGrouping(false);
  tvExport->GetOptionsView()->SetGroupByBox(false);
  tvExport->GetOptionsBehavior()->SetIncSearch(true);
  tvExport->GetFiltering()->SetVisible(fvAlways);
  TkxDataFilterCriteria* filter = tvExport->DataController()->Filter();
  // The new option is added to the existing ones, so the filter's other defaults survive.
  filter->SetOptions(filter->Options() + fcoCaseInsensitive);
  filter->SetPercentWildcard('*');
  // Changes in the grid's data, not just the opening of the page, refresh the count in the status
  // bar.
  tvExport->DataController()->OnDataChanged = TNotifyEvent(this, &TfrmExportCx::ExportDataChanged);
  // Addresses of the column members in kFields order; the loop below stores the column for row i
  // through entry i. Swapping two entries would, for example, put the password drawing handler on
  // another field.
  TkxGridDBColumn** columns[kFieldCount] = {
      &tvExportName,     &tvExportDescription, &tvExportID,         &tvExportID2,
      &tvExportPassword, &tvExportExpireDate,  &tvExportAssignDate, &tvExportURL,
      &tvExportURL2,     &tvExportEmail,       &tvExportNotes};
  for (int i = 0; i < kFieldCount; ++i) {
    TkxGridDBColumn* c = tvExport->CreateColumn();
    c->SetName(kFields[i].Column);
    c->GetDataBinding()->SetFieldName(kFields[i].FieldName);
    c->SetCaption(kFields[i].Item);
    c->SetWidth(110);
    *columns[i] = c;
  }
  // This affects the drawing on screen alone; the column stays bound to the real password field.
  tvExportPassword->OnCustomDrawCell =
      TkxGridTableDataCellCustomDrawEvent(this, &TfrmExportCx::tvExportPasswordCustomDrawCell);
}

void TfrmExportCx::MakeFinalPage() {
  lblPath = PlaceControl<TLabel>(this, TSFinal, "lblPath", 12, 20, 150, 14);
  lblPath->SetCaption("Export to File");
  txtPath = PlaceControl<TEdit>(this, TSFinal, "txtPath", 12, 38, 390, 21);
  cmdBrowse = PlaceControl<TButton>(this, TSFinal, "cmdBrowse", 410, 36, 80, 25);
  cmdBrowse->SetCaption("Browse...");
  cmdBrowse->OnClick = TNotifyEvent(this, &TfrmExportCx::cmdBrowseClick);
  SaveDialogExport = Create<TSaveDialog>(this);
  SaveDialogExport->SetName("SaveDialogExport");
  SaveDialogExport->SetTitle("Export As");
  SaveDialogExport->SetOptions(TOpenOptions{ofOverwritePrompt, ofPathMustExist, ofFileMustExist});
}

// The column is looked up by name, so the result does not depend on where the column stands in the
// grid. An index outside the table gives null; callers looping from 0 to kFieldCount - 1 stay
// inside it.
TkxGridDBColumn* TfrmExportCx::FieldColumn(int Item) const {
  return Item >= 0 && Item < kFieldCount
             ? static_cast<TkxGridDBColumn*>(tvExport->FindItemByName(kFields[Item].Column))
             : nullptr;
}

void TfrmExportCx::ReadSettings() {
  for (int i = 0; i < kFieldCount; ++i) LBFields->SetChecked(i, ReadExportField(kFields[i].Key));
  // A value outside the choices leaves the control as designed.
  switch (ReadExportFormat()) {
    case efExcel:
      chkExcel->SetChecked(true);
      break;
    case efXML:
      chkXML->SetChecked(true);
      break;
    case efText:
      chkText->SetChecked(true);
      break;
  }
  // The stored numbers are 0 for comma, 1 for tab and 2 for other, and WriteSettings must use the
  // same ones.
  switch (ReadExportDelimiter()) {
    case 0:
      RBComma->SetChecked(true);
      break;
    case 1:
      RBTab->SetChecked(true);
      break;
    case 2:
      RBOther->SetChecked(true);
      break;
  }
  txtOther->SetText(ReadExportDelimiterOther());
  const int qualifier = ReadExportQualifier();
  // An index outside 0 to 2 is ignored, which leaves the {none} set by the constructor.
  if (qualifier >= 0 && qualifier <= 2) cboQualifier->SetItemIndex(qualifier);
}

void TfrmExportCx::WriteSettings() {
  // The path is stored under the current format alone, so an export to XML does not disturb the
  // remembered Excel path.
  WriteFormatPath(Format(), txtPath->Text());
  for (int i = 0; i < kFieldCount; ++i) WriteExportField(kFields[i].Key, LBFields->Checked(i));
  WriteExportFormat(Format());
  // Comma is the fallback: with neither Tab nor Other checked, 0 is written.
  WriteExportDelimiter(RBTab->Checked() ? 1 : RBOther->Checked() ? 2 : 0);
  WriteExportDelimiterOther(txtOther->Text());
  WriteExportQualifier(cboQualifier->ItemIndex());
}

void TfrmExportCx::BuildGroupTree() {
  // Without an open database the tree stays empty, and NextFromSelect then refuses to go on.
  if (!DM || !DM->DB->Connected()) return;
  // Updating is held while the items are added. It has to be released on both ways out, or the
  // tree would stay in that state after a failed query.
  Tree->SetUpdating(true);
  try {
    AddGroupItems(Tree, DM->qryTemp);
  } catch (...) {
    Tree->SetUpdating(false);
    throw;
  }
  Tree->SetUpdating(false);
  if (Tree->Items()->GetCount() > 0) Tree->SetSelected(Tree->Items()->GetItem(0));
}

// ---------------------------------------------------------------------------
// Page 1

void TfrmExportCx::ApplyTick(TKlTreeItem* Item) {
  // The new state is taken first, before TickBranch changes the items.
  const bool ticked = Item->GetChecked();
  // A ticked group is exported with the groups above it, as the parent's
  // own click would have ticked its whole branch, and its parent's in turn:
  // the top-level group's whole branch ends ticked. The groups above are
  // walked by a loop and the branch ticked once: groups nest as deep as the
  // data.
  TKlTreeItem* branch = Item;
  // Ticking and clearing differ. With A above B above C, ticking C climbs to A and ticks all of
  // A's branch, while clearing C clears C and the groups below it and leaves A and B ticked.
  if (ticked)
    while (TKlTreeItem* parent = branch->GetParent()) branch = parent;
  TickBranch(Tree, branch, ticked);
}

void TfrmExportCx::TreeItemChange(TObject*, TKlTreeItem* Item, TItemChangeMode ItemChangeMode) {
  // The tree reports other kinds of change through the same event; those must not alter ticks.
  if (ItemChangeMode != icmCheckState || !Item) return;
  ApplyTick(Item);
  Tree->Invalidate();
}

// This button and the next act on the group tree, whatever their names suggest. The field list is
// served by kxButton2 and kxButton1.
void TfrmExportCx::cmdSelectAllFieldsClick(TObject*) { TickAllItems(Tree, true); }

void TfrmExportCx::cmdClearAllFieldsClick(TObject*) { TickAllItems(Tree, false); }

void TfrmExportCx::kxButton2Click(TObject*) {
  for (int i = 0; i < kFieldCount; ++i) LBFields->SetChecked(i, true);
}

void TfrmExportCx::kxButton1Click(TObject*) {
  for (int i = 0; i < kFieldCount; ++i) LBFields->SetChecked(i, false);
}

// Excel is the answer whenever neither XML nor Text is checked, so the result is a valid format
// even if no button is down.
TExportFormat TfrmExportCx::Format() {
  if (chkXML->Checked()) return efXML;
  if (chkText->Checked()) return efText;
  return efExcel;
}

AnsiString TfrmExportCx::ChosenQualifier() {
  const int qualifier = cboQualifier->ItemIndex();
  // Both {none} and an index of -1, meaning no selection, give an empty text, which ExportFile
  // passes on as no quoting.
  return qualifier >= 0 && qualifier != kQualifierNone ? cboQualifier->Items()->Strings(qualifier)
                                                       : AnsiString();
}

void TfrmExportCx::ShowTextControls() {
  const bool text = chkText->Checked();
  grpDelimiter->SetVisible(text);
  lblQualifier->SetVisible(text);
  cboQualifier->SetVisible(text);
  lblQualifierNote->SetVisible(text);
}

void TfrmExportCx::FormatClick(TObject*) { ShowTextControls(); }

void TfrmExportCx::imgExcelClick(TObject*) {
  // Setting the radio button from code clears the other two. ShowTextControls just mirrors the
  // state of chkText, so it does no harm if it runs again through the button's own click.
  chkExcel->SetChecked(true);
  ShowTextControls();
}

void TfrmExportCx::imgXMLClick(TObject*) {
  chkXML->SetChecked(true);
  ShowTextControls();
}

void TfrmExportCx::imgTextClick(TObject*) {
  chkText->SetChecked(true);
  ShowTextControls();
}

void TfrmExportCx::NextFromSelect() {
  AnsiString ids;
  for (int i = 0; i < Tree->Items()->GetCount(); ++i) {
    TKlTreeItem* item = Tree->Items()->GetItem(i);
    // The separator goes before each ID but the first: ticked groups 4, 9 and 12 give "4,9,12".
    if (item->GetChecked()) ids += (ids.empty() ? "" : ",") + IntToStr(TreeItemId(item));
  }
  // Tells the user what is missing and moves to the control concerned. It returns nothing, which
  // is why the checks can return its call directly. CanFocus is asked first because focusing a
  // hidden or disabled control raises an error.
  auto refuse = [](const AnsiString& Text, TWinControl* Field) {
    ShowInfo(Text);
    if (Field->CanFocus()) Field->SetFocus();
  };
  if (ids.empty()) return refuse("Please select at least one group for export", Tree);
  bool anyField = false;
  for (int i = 0; i < kFieldCount; ++i) anyField = anyField || LBFields->Checked(i);
  if (!anyField) return refuse("Please select at least one field for export", LBFields);
  if (RBOther->Checked() && txtOther->Text().empty())
    return refuse("Please specify a delmiter for \"other\"", txtOther);
  // Two characters, or a quote, would make a file that no reader splits as it
  // was written: values are set off by the qualifier, or by double quotes
  // under {none}.
  if (RBOther->Checked() && (txtOther->Text().size() != 1 || txtOther->Text() == "\"" ||
                             txtOther->Text() == ChosenQualifier()))
    return refuse(kOtherDelimiterMessage, txtOther);

  // Set again at each passage, so going back and changing the ticks also brings back columns
  // hidden earlier.
  for (int i = 0; i < kFieldCount; ++i) FieldColumn(i)->SetVisible(LBFields->Checked(i));
  if (DM) {
    TQuery* q = DM->qryExport;
    // The query may still be open from an earlier visit to this page; it is closed before its text
    // changes and then reads the newly chosen groups.
    q->Close();
    q->SQL()->SetText(ExportStatement(ids));
    q->Open();
  }
  // The page changes after the query has opened, so an error in Open leaves the wizard on the
  // first page with the choices intact.
  PC->SetActivePage(TSCustomize);
  cmdBack->SetEnabled(true);
  SetCaption(kCaptionCustomize);
  ShowRecordCount();
}

// ---------------------------------------------------------------------------
// Page 2

void TfrmExportCx::tvExportPasswordCustomDrawCell(TkxCustomGridTableView*, TkxCanvas* ACanvas,
                                                  TkxCustomGridCellViewInfo* AViewInfo,
                                                  bool& ADone) {
  // The grid has set the cell's colours; only the value is kept from view.
  const TRect r = AViewInfo->Bounds;
  // The fill covers the cell, then the brush is cleared so that the stars are written without a
  // background box of their own. The solid style is restored for whatever the canvas draws next.
  ACanvas->FillRect(r);
  ACanvas->Brush()->SetStyle(bsClear);
  TRect text = r;
  text.Left += 2;
  text.Right -= 2;
  // The same five stars are drawn for every row, so even the length of a password, or its absence,
  // does not show.
  ACanvas->DrawText("*****", text, kxAlignLeft | kxAlignVertCenter | kxSingleLine);
  ACanvas->Brush()->SetStyle(bsSolid);
  // Tells the grid that the cell is finished; without it the grid would go on to draw the value.
  ADone = true;
}

void TfrmExportCx::ShowRecordCount() {
  // The number comes from the grid's data controller, not from the query.
  SB->Panels()->Items(0)->SetText(ExportRecordCountText(tvExport->DataController()->GetRowCount()));
}

void TfrmExportCx::ExportDataChanged(TObject*) { ShowRecordCount(); }

void TfrmExportCx::NextFromCustomize() {
  PC->SetActivePage(TSFinal);
  cmdNext->SetEnabled(false);
  cmdFinish->SetEnabled(true);
  // Next had the keys and is off now: Finish takes them.
  if (cmdFinish->CanFocus()) cmdFinish->SetFocus();
  SetCaption(kCaptionSave);
  const TExportFormat format = Format();
  // The stored path is offered once. On later visits the text in the box is kept, so a path typed
  // by the user survives going back and forth.
  if (!pathProposed_) {
    pathProposed_ = true;
    // A stored path is used if its folder still exists, otherwise a file named "passwords" in
    // ProgramDir. The parts are joined without a separator, so ProgramDir has to end in one.
    const AnsiString stored = ReadFormatPath(format);
    txtPath->SetText(DirectoryExists(ExtractFilePath(stored))
                         ? stored
                         : StoreState.ProgramDir + "passwords" + ExportExtension(format));
  }
  // Runs at every visit, because the format may have changed in between: "passwords.xls" from a
  // first visit becomes "passwords.xml" after a switch to XML, without reading the stored XML
  // path.
  txtPath->SetText(ExportPathForFormat(txtPath->Text(), format));
}

// The step depends on the page in view; on the last page nothing happens, and the button is
// disabled there anyway.
void TfrmExportCx::cmdNextClick(TObject*) {
  if (PC->ActivePage() == TSSelect)
    NextFromSelect();
  else if (PC->ActivePage() == TSCustomize)
    NextFromCustomize();
}

void TfrmExportCx::cmdBackClick(TObject*) {
  // Going back closes nothing: the query stays open until the next run of NextFromSelect or the
  // end of the wizard.
  if (PC->ActivePage() == TSCustomize) {
    PC->SetActivePage(TSSelect);
    SetCaption(kCaptionSelect);
    cmdBack->SetEnabled(false);
    cmdFinish->SetEnabled(false);
    if (cmdNext->CanFocus()) cmdNext->SetFocus();
  } else if (PC->ActivePage() == TSFinal) {
    PC->SetActivePage(TSCustomize);
    // Next must be enabled before it is given the focus, since a disabled button cannot take it.
    cmdNext->SetEnabled(true);
    cmdFinish->SetEnabled(false);
    if (cmdNext->CanFocus()) cmdNext->SetFocus();
    SetCaption(kCaptionCustomize);
  }
}

// ---------------------------------------------------------------------------
// Page 3

void TfrmExportCx::cmdBrowseClick(TObject*) {
  switch (Format()) {
    case efExcel:
      SaveDialogExport->SetFilter("Excel file (*.xls)|*.xls");
      break;
    case efText:
      SaveDialogExport->SetFilter("Text file (*.txt)|*.txt");
      break;
    case efXML:
      SaveDialogExport->SetFilter("XML file (*.xml)|*.xml");
      break;
  }
  // The dialog gets the bare file name without its folder. If it is cancelled, the path in the box
  // stays as it was.
  SaveDialogExport->SetFileName(ExtractFileName(txtPath->Text()));
  if (SaveDialogExport->Execute()) txtPath->SetText(SaveDialogExport->FileName());
}

void TfrmExportCx::ExportFile(const AnsiString& Path) {
  // The format is read from the buttons on the first page at the moment of writing. XML and Excel
  // return at once; the delimiter and qualifier below concern text alone.
  switch (Format()) {
    case efXML:
      ExportGridToXml(Path, GridExport, true, true, "xml");
      return;
    case efExcel:
      ExportGridToXls(Path, GridExport, true, true, true, "xls");
      return;
    case efText:
      break;
  }
  const AnsiString separator = RBTab->Checked()     ? AnsiString("\t")
                               : RBOther->Checked() ? txtOther->Text()
                                                    : AnsiString(",");
  const AnsiString quote = ChosenQualifier();
  // The qualifier is passed twice, as the opening and the closing mark around a value.
  ExportGridToText(Path, GridExport, true, true, separator, quote, quote, "txt");
}

void TfrmExportCx::cmdFinishClick(TObject*) {
  const AnsiString path = txtPath->Text();
  // The folder is checked before anything is stored, so a bad path neither reaches the settings
  // nor starts an export.
  if (!DirectoryExists(ExtractFilePath(path))) {
    ShowInfo("Specified Directory is invalid!");
    if (txtPath->CanFocus()) txtPath->SetFocus();
    return;
  }
  // The choices are saved before the file is written, so they are kept even if the export fails.
  // An exception from ExportFile skips the success message and Close, and the wizard stays open
  // for another try.
  WriteSettings();
  ExportFile(path);
  ShowInfo("Accounts successfully exported!");
  Close();
}

// ---------------------------------------------------------------------------
// Closing

void TfrmExportCx::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmExportCx::cmdCancelClick(TObject*) { Close(); }

void TfrmExportCx::FormClose(TObject*, TCloseAction& Action) {
  // Finish, Cancel and Escape all pass through here, so the query holding the accounts does not
  // stay open after the wizard.
  if (DM) DM->qryExport->Close();
  Action = caFree;
}

// ---------------------------------------------------------------------------
// The main window's File, Export Passwords

void TfrmMain::mnuFileExportClick(TObject*) {
  // The tests run from left to right: DM has to exist before its query is touched, and the query
  // has to be open before IsEmpty can be asked.
  if (!DM || !DM->qryGroups->Active() || DM->qryGroups->IsEmpty()) {
    ShowInfo("No Passwords to Export");
    return;
  }
  // qryTemp is a shared work query. The answer is copied into a local before it is closed, and it
  // has to be free again because the wizard fills its group tree with it.
  TQuery* q = DM->qryTemp;
  q->Close();
  // Whether any account exists: one row is enough, and the wizard shows at
  // once however many accounts the database holds.
  q->SQL()->SetText("select top 1 PasswordID from passwords");
  q->Open();
  const bool any = !q->IsEmpty();
  q->Close();
  if (!any) {
    ShowInfo("No Passwords to Export");
    return;
  }
  ShowExportWizard();
}

void TfrmMain::InitExportCommands() {
  mnuFileExport->OnClick = TNotifyEvent(this, &TfrmMain::mnuFileExportClick);
}

KL_CLASS_IMPL(TfrmExportCx)
