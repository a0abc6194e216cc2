/*
 * Runs the report wizard and opens the page it writes in a browser. The constructor builds the
 * controls, loads the saved settings and fills the tree with ticked accounts. Next turns the ticks
 * into id lists in input_, Finish adds the groups, title and options and hands input_ to one of
 * two report writers, and closing saves the settings. The account list and the main window's check
 * for accounts share DM->qryTemp, so each closes it before and after use.
 */
#include "ReportDialog.h"

#include <shellapi.h>

#include <iterator>
#include <map>
#include <unordered_map>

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
#include "UIService.h"

namespace report_dialog {

// The field list's items with their keys; the tenth is Notes.
struct TFieldItem {
  const char* Item;
  TReportFlagKey Key;
};
// The position of an entry is its index in LBFields, and cmdNextClick copies the first
// kReportFieldCount ticks by position, so a moved entry would change which flag a tick sets. Notes
// has to stay last for kNotesItem.
constexpr TFieldItem kFieldItems[] = {
    {"Password Description", TReportFlagKey::FieldDesc},
    {"ID", TReportFlagKey::FieldID},
    {"ID 2", TReportFlagKey::FieldID2},
    {"Password", TReportFlagKey::FieldPassword},
    {"Assign Date", TReportFlagKey::FieldAssign},
    {"Expire Date", TReportFlagKey::FieldExpire},
    {"Web Address", TReportFlagKey::Fieldweb},
    {"Web Address 2", TReportFlagKey::Fieldweb2},
    {"Email", TReportFlagKey::FieldEmail},
    {"Notes", TReportFlagKey::FieldNotes},
};
constexpr int kFieldItemCount = int(std::size(kFieldItems));
constexpr int kNotesItem = kFieldItemCount - 1;

// Group items carry image 0; accounts keep the item's default.
bool IsGroupItem(TKlTreeItem* Item) { return Item->ImageIndex() == 0; }

AnsiString FindExecutableOfSystem(const AnsiString& Document) {
  char result[201] = {};
  // FindExecutable returns a value above 32 on success; any other gives an empty name, which sends
  // OpenReportInBrowser to its second way.
  const INT_PTR found = INT_PTR(FindExecutableA(Document.c_str(), nullptr, result));
  return found > 32 ? AnsiString(result) : AnsiString();
}

}  // namespace report_dialog

TFindExecutableFunction& ReportFindExecutableFunction() {
  static TFindExecutableFunction function = &report_dialog::FindExecutableOfSystem;
  return function;
}

// ---------------------------------------------------------------------------
// The browser

AnsiString ReportBrowserProgram(int Browser) {
  // Browser is the index in cboBrowser: 1 to 3 are the named ones, and 0 or a number out of range
  // takes the program registered for the report file.
  switch (Browser) {
    case 1:
      return "iexplore";
    case 2:
      return "opera";
    case 3:
      return "netscape";
  }
  return ExtractFileName(
      ReportFindExecutableFunction()(StoreState.ProgramDir + "Report\\report.htm"));
}

// Three ways, each tried when the one before fails: the chosen program with the report as its
// argument, the report itself through its file association, and last a message with its path. The
// argument is quoted because the program folder may contain blanks.
void OpenReportInBrowser(int Browser) {
  const AnsiString report = StoreState.ProgramDir + "Report\\report.htm";
  const AnsiString program = ReportBrowserProgram(Browser);
  // An empty name would have the shell start whatever it finds for nothing.
  if (!program.empty() &&
      UIService()->ShellExecuteFile(nullptr, "", program, "\"" + report + "\"", "", SW_SHOW) > 32)
    return;
  if (UIService()->ShellExecuteFile(nullptr, "", report, "", "", SW_SHOW) > 32) return;
  ShowInfo(report);
}

// ---------------------------------------------------------------------------
// Creation

void ShowReportDialog() {
  // No delete here: FormClose answers caFree, so the dialog is freed after closing.
  TfrmReportHtml* dialog = Create<TfrmReportHtml>(Application);
  dialog->ShowModal();
}

// The pages have to exist before the controls placed on them, and the controls before
// ReadSettings, which writes straight into them. ShowStylePicture is called outright, so the
// pictures agree with the radio buttons even if setting those raised no click.
TfrmReportHtml::TfrmReportHtml(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmReportHtml");
  SetCaption("Report Generator");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetClientWidth(497);
  SetClientHeight(424);
  SetColor(TColor(RGB(0xE4, 0xE4, 0xE0)));
  // The form sees keys before the focused control, so Escape reaches FormKeyDown whichever control
  // has the focus.
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  OnKeyDown = TKeyEvent(this, &TfrmReportHtml::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmReportHtml::FormClose);
  PC = PlaceControl<TPageControl>(this, "PC", 8, 8, 481, 370);
  auto page = [this](const char* Name) { return WizardPage(this, PC, Name); };
  TSStart = page("TSStart");
  TSReport = page("TSReport");
  PC->SetActivePage(TSStart);
  MakeStartPage();
  MakeReportPage();
  MakeButtons();
  EndLoading();

  ReadSettings();
  ShowStylePicture();
  BuildTree();
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

// The buttons stand on the form at 390, below the page control's end at 378, so they stay in view
// on both pages; the page changes only enable and disable them.
void TfrmReportHtml::MakeButtons() {
  auto button = [this](const char* Name, const char* Caption, int Left, TNotifyEvent Click) {
    TButton* b = PlaceControl<TButton>(this, Name, Left, 390, 80, 25);
    b->SetCaption(Caption);
    b->OnClick = Click;
    return b;
  };
  cmdCancel = button("cmdCancel", "Close", 8, TNotifyEvent(this, &TfrmReportHtml::cmdCancelClick));
  cmdBack = button("cmdBack", "<< &Back", 237, TNotifyEvent(this, &TfrmReportHtml::cmdBackClick));
  cmdNext = button("cmdNext", "&Next >>", 323, TNotifyEvent(this, &TfrmReportHtml::cmdNextClick));
  cmdFinish =
      button("cmdFinish", "&Finish", 409, TNotifyEvent(this, &TfrmReportHtml::cmdFinishClick));
  cmdBack->SetEnabled(false);
  cmdFinish->SetEnabled(false);
}

void TfrmReportHtml::MakeStartPage() {
  auto label = [this](const char* Name, const char* Caption, int Left, int Top) {
    TLabel* l = PlaceControl<TLabel>(this, TSStart, Name, Left, Top, 220, 14);
    l->SetCaption(Caption);
    return l;
  };
  auto button = [this](const char* Name, const char* Caption, int Left, TNotifyEvent Click) {
    TButton* b = PlaceControl<TButton>(this, TSStart, Name, Left, 330, 80, 25);
    b->SetCaption(Caption);
    b->OnClick = Click;
    return b;
  };
  lblTree = label("lblTree", "Select accounts to appear on the report", 6, 6);
  Tree = PlaceControl<TKlTree>(this, TSStart, "Tree", 6, 24, 250, 300);
  Tree->SetShowCheckboxes(true);
  Tree->SetDoInplaceEdit(false);
  if (frmMain) Tree->SetImages(frmMain->ImageListTree);
  Tree->OnItemChange = TOnItemChangeEvent(this, &TfrmReportHtml::TreeItemChange);
  Tree->OnKeyDown = TKeyEvent(this, &TfrmReportHtml::TreeKeyDown);
  kxButton3 =
      button("kxButton3", "Select All", 6, TNotifyEvent(this, &TfrmReportHtml::kxButton3Click));
  kxButton4 =
      button("kxButton4", "Clear All", 92, TNotifyEvent(this, &TfrmReportHtml::kxButton4Click));

  lblFields = label("lblFields", "Select fields to appear on report", 268, 6);
  LBFields = PlaceControl<TCheckListBox>(this, TSStart, "LBFields", 268, 24, 200, 300);
  LBFields->SetColor(TColor(RGB(0xF7, 0xF7, 0xF7)));
  for (const auto& field : report_dialog::kFieldItems) LBFields->Items()->Add(field.Item);
  kxButton1 =
      button("kxButton1", "Select All", 268, TNotifyEvent(this, &TfrmReportHtml::kxButton1Click));
  kxButton2 =
      button("kxButton2", "Clear All", 354, TNotifyEvent(this, &TfrmReportHtml::kxButton2Click));
}

void TfrmReportHtml::MakeReportPage() {
  auto label = [this](TWinControl* Parent, const char* Name, const char* Caption, int Left,
                      int Top) {
    TLabel* l = PlaceControl<TLabel>(this, Parent, Name, Left, Top, 160, 14);
    l->SetCaption(Caption);
    return l;
  };
  lblTitle = label(TSReport, "lblTitle", "Report Title", 12, 12);
  TxtTitle = PlaceControl<TEdit>(this, TSReport, "TxtTitle", 12, 30, 440, 21);

  lblStyle = label(TSReport, "lblStyle", "Report Style", 12, 66);
  rbTabular = PlaceControl<TRadioButton>(this, TSReport, "rbTabular", 12, 86, 90, 17);
  rbTabular->SetCaption("Tabular");
  RBColumn = PlaceControl<TRadioButton>(this, TSReport, "RBColumn", 12, 108, 90, 17);
  RBColumn->SetCaption("Column");
  // Set before OnClick is assigned: a click raised here would reach ShowStylePicture before the
  // two pictures are made.
  rbTabular->SetChecked(true);
  rbTabular->OnClick = TNotifyEvent(this, &TfrmReportHtml::StyleClick);
  RBColumn->OnClick = TNotifyEvent(this, &TfrmReportHtml::StyleClick);
  ImageTab = PlaceControl<TImage>(this, TSReport, "ImageTab", 120, 66, 120, 90);
  LoadPicture(ImageTab, "REPORTTABULAR");
  ImageCol = PlaceControl<TImage>(this, TSReport, "ImageCol", 120, 66, 120, 90);
  LoadPicture(ImageCol, "REPORTCOLUMN");

  lblSize = label(TSReport, "lblSize", "Text Size", 12, 170);
  cboSize = PlaceControl<TComboBox>(this, TSReport, "cboSize", 12, 188, 140, 21);
  cboSize->SetStyle(csDropDownList);
  // The index is what is saved and handed to the report writer, so the order must stay;
  // ReadSettings accepts 0 to 4.
  for (const char* size : {"xx-small", "x-small", "small", "medium", "large"})
    cboSize->Items()->Add(size);
  lblBrowser = label(TSReport, "lblBrowser", "Browser", 170, 170);
  cboBrowser = PlaceControl<TComboBox>(this, TSReport, "cboBrowser", 170, 188, 140, 21);
  cboBrowser->SetStyle(csDropDownList);
  // The indexes have to match the cases of ReportBrowserProgram: Opera, for example, is 2 in both.
  for (const char* browser : {"Default", "Internet Explorer", "Opera", "Netscape"})
    cboBrowser->Items()->Add(browser);

  grpOptions = PlaceControl<TGroupBox>(this, TSReport, "grpOptions", 12, 224, 298, 128);
  grpOptions->SetCaption(" Options ");
  auto option = [this](const char* Name, const char* Caption, int Top) {
    TCheckBox* c = PlaceControl<TCheckBox>(this, grpOptions, Name, 12, Top, 200, 17);
    c->SetCaption(Caption);
    return c;
  };
  chkDate = option("chkDate", "Print Date", 20);
  chkColors = option("chkColors", "Show Row Colors", 42);
  chkDelete = option("chkDelete", "Delete report on close", 64);
  chkGroup = option("chkGroup", "Print one group per page", 86);
  lblRequiresIE = label(grpOptions, "lblRequiresIE", "* Requires Internet Explorer", 30, 106);
}

void TfrmReportHtml::ReadSettings() {
  TxtTitle->SetText(ReadReportTitle());
  if (ReadReportType())
    rbTabular->SetChecked(true);
  else
    RBColumn->SetChecked(true);
  const int size = ReadReportSize();
  // An index outside the list falls back: a saved size of 7 becomes 1, x-small, and a browser of 9
  // becomes 0, Default, while 3 is kept for both.
  cboSize->SetItemIndex(size >= 0 && size <= 4 ? size : 1);
  const int browser = ReadReportBrowser();
  cboBrowser->SetItemIndex(browser >= 0 && browser <= 3 ? browser : 0);
  for (int i = 0; i < report_dialog::kFieldItemCount; ++i)
    LBFields->SetChecked(i, ReadReportFlag(report_dialog::kFieldItems[i].Key));
  chkDate->SetChecked(ReadReportFlag(TReportFlagKey::Date));
  chkColors->SetChecked(ReadReportFlag(TReportFlagKey::Colors));
  chkDelete->SetChecked(ReadReportFlag(TReportFlagKey::Delete));
  chkGroup->SetChecked(ReadReportFlag(TReportFlagKey::PrintGroup));
}

// Runs from FormClose, so the choices are kept whether or not a report was made.
void TfrmReportHtml::WriteSettings() {
  WriteReportTitle(TxtTitle->Text());
  WriteReportType(rbTabular->Checked());
  WriteReportSize(cboSize->ItemIndex());
  WriteReportBrowser(cboBrowser->ItemIndex());
  for (int i = 0; i < report_dialog::kFieldItemCount; ++i)
    WriteReportFlag(report_dialog::kFieldItems[i].Key, LBFields->Checked(i));
  WriteReportFlag(TReportFlagKey::Date, chkDate->Checked());
  WriteReportFlag(TReportFlagKey::Colors, chkColors->Checked());
  WriteReportFlag(TReportFlagKey::Delete, chkDelete->Checked());
  WriteReportFlag(TReportFlagKey::PrintGroup, chkGroup->Checked());
}

// Without an open database the tree stays empty, and Next then stops with its message about
// accounts.
void TfrmReportHtml::BuildTree() {
  Tree->SetBkColor(clInfoBk);
  if (!DM || !DM->DB->Connected()) return;
  // The updating state has to be ended on the failing path too, before the exception goes on.
  Tree->SetUpdating(true);
  try {
    // Groups first: AddAccountItems looks up its parents among the items already in the tree.
    if (AddGroupItems(Tree, DM->qryTemp)) AddAccountItems();
  } catch (...) {
    Tree->SetUpdating(false);
    throw;
  }
  Tree->SetUpdating(false);
  if (Tree->Items()->GetCount() > 0) Tree->SetSelected(Tree->Items()->GetItem(0));
}

void TfrmReportHtml::AddAccountItems() {
  TQuery* q = DM->qryTemp;
  TKlTreeItems* items = Tree->Items();
  try {
    q->Close();
    q->SQL()->SetText(
        "SELECT GroupID,PasswordID,Description from Passwords order by GroupID,Description desc");
    q->Open();
    // The group items by their number, as the search by data from the first
    // item would find them: an account item with the same number is passed over.
    std::unordered_map<int, TKlTreeItem*> groupItems;
    // Counts down so that the first item with a number is written last and stays: with number 7 at
    // items 2 and 5, item 5 goes in first and item 2 replaces it.
    for (int i = items->GetCount() - 1; i >= 0; --i)
      if (report_dialog::IsGroupItem(items->GetItem(i)))
        groupItems[TreeItemId(items->GetItem(i))] = items->GetItem(i);
    for (q->First(); !q->Eof(); q->Next()) {
      const auto found = groupItems.find(q->FieldByName("GroupID")->AsInteger());
      TKlTreeItem* parent = found != groupItems.end() ? found->second : nullptr;
      // An account whose group is not in the tree is left out and cannot be chosen for the report.
      if (!parent) continue;
      TKlTreeItem* item =
          items->AddChild(parent, StringToWideString(q->FieldByName("Description")->AsString()));
      // Account and group numbers come from separate columns and can be equal, so the number does
      // not tell what an item is. IsGroupItem goes by the image, which is why none is set here.
      item->SetData(TreeItemData(q->FieldByName("PasswordID")->AsInteger()));
      item->SetShowCheckBox(true);
      item->SetChecked(true);
    }
  } catch (...) {
    q->Close();
    throw;
  }
  q->Close();
}

// ---------------------------------------------------------------------------
// The first page

void TfrmReportHtml::TreeItemChange(TObject*, TKlTreeItem* Item, TItemChangeMode ItemChangeMode) {
  if (ItemChangeMode != icmCheckState || !Item) return;
  const bool ticked = Item->GetChecked();
  // A ticked account or group is printed under its group: one level up only.
  if (ticked && Item->GetParent()) Item->GetParent()->SetChecked(true);
  // The items below take the new state. Unticking is not passed upwards, so a group may stay
  // ticked after its last account is cleared.
  TickBranch(Tree, Item, ticked);
  Tree->Invalidate();
}

void TfrmReportHtml::TreeKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key != VK_F3 || Tree->Items()->GetCount() == 0) return;
  TKlTreeItem* item = Tree->GetSelected();
  if (!item) return;
  if (item->GetExpanded())
    item->Collapse(true);
  else
    item->Expand(true);
}

void TfrmReportHtml::kxButton1Click(TObject*) {
  for (int i = 0; i < report_dialog::kFieldItemCount; ++i) LBFields->SetChecked(i, true);
}

void TfrmReportHtml::kxButton2Click(TObject*) {
  for (int i = 0; i < report_dialog::kFieldItemCount; ++i) LBFields->SetChecked(i, false);
}

void TfrmReportHtml::kxButton3Click(TObject*) { TickAllItems(Tree, true); }

void TfrmReportHtml::kxButton4Click(TObject*) { TickAllItems(Tree, false); }

// Gathers the ticked accounts and moves to the second page. The ids are collected in locals, and
// input_ is written only once an account and a field are known to be ticked, so a refused click
// leaves it unchanged.
void TfrmReportHtml::cmdNextClick(TObject*) {
  if (PC->ActivePage() != TSStart) return;
  AnsiString ids;
  std::map<int, AnsiString> groupIds;
  TKlTreeItems* items = Tree->Items();
  for (int i = 0; i < items->GetCount(); ++i) {
    TKlTreeItem* item = items->GetItem(i);
    // A subgroup has a parent as well, so only the image test keeps its number out of the account
    // list.
    if (item->GetParent() && item->GetChecked() && !report_dialog::IsGroupItem(item)) {
      const AnsiString id = IntToStr(TreeItemId(item));
      // The comma goes in front of each id but the first. With accounts 4 and 9 ticked in group 2,
      // then 12 in group 5, ids becomes 4,9,12, groupIds[2] becomes 4,9 and groupIds[5] becomes
      // 12.
      ids += (ids.empty() ? "" : ",") + id;
      AnsiString& own = groupIds[TreeItemId(item->GetParent())];
      own += (own.empty() ? "" : ",") + id;
    }
  }
  if (ids.empty()) {
    ShowInfo("You have not selected any accounts to print!");
    return;
  }
  bool anyField = false;
  for (int i = 0; i < report_dialog::kFieldItemCount; ++i)
    anyField = anyField || LBFields->Checked(i);
  if (!anyField) {
    ShowInfo("Please select at least one field to appear on the report");
    return;
  }
  input_.SelectedAccountIds = ids;
  input_.GroupAccountIds = std::move(groupIds);
  for (int i = 0; i < kReportFieldCount; ++i) input_.ReportFieldFlags[i] = LBFields->Checked(i);
  PC->SetActivePage(TSReport);
  cmdBack->SetEnabled(true);
  cmdNext->SetEnabled(false);
  cmdFinish->SetEnabled(true);
  // Finish takes the focus only after it is enabled; Next, just clicked, can no longer hold it.
  if (cmdFinish->CanFocus()) cmdFinish->SetFocus();
}

// ---------------------------------------------------------------------------
// The second page

void TfrmReportHtml::ShowStylePicture() {
  ImageTab->SetVisible(rbTabular->Checked());
  ImageCol->SetVisible(!rbTabular->Checked());
}

void TfrmReportHtml::StyleClick(TObject*) { ShowStylePicture(); }

// input_ is left as it is: the tree and the field list keep their ticks, and Next gathers them
// anew.
void TfrmReportHtml::cmdBackClick(TObject*) {
  if (PC->ActivePage() != TSReport) return;
  PC->SetActivePage(TSStart);
  cmdBack->SetEnabled(false);
  cmdNext->SetEnabled(true);
  cmdFinish->SetEnabled(false);
  if (cmdNext->CanFocus()) cmdNext->SetFocus();
}

// Completes input_, writes the report in the chosen style and opens it. The dialog stays open and
// Finish can be used again, so the group data is emptied at the start and filled from the tree
// each time.
void TfrmReportHtml::cmdFinishClick(TObject*) {
  input_.SelectedGroupIds.clear();
  input_.Groups.clear();
  TKlTreeItems* items = Tree->Items();
  for (int i = 0; i < items->GetCount(); ++i) {
    TKlTreeItem* item = items->GetItem(i);
    if (!report_dialog::IsGroupItem(item)) continue;
    TKlTreeItem* parent = item->GetParent();
    // Groups are listed here ticked or not, with their name and their parent's number, 0 for a
    // group at the top. Group 5 below group 2 gets 2.
    input_.Groups[TreeItemId(item)] = {WideStringToString(item->GetText()),
                                       parent ? TreeItemId(parent) : 0};
    if (item->GetChecked()) input_.SelectedGroupIds.push_back(TreeItemId(item));
  }
  input_.Notes = LBFields->Checked(report_dialog::kNotesItem);
  input_.Title = TxtTitle->Text();
  input_.TextSize = cboSize->ItemIndex();
  input_.PrintDate = chkDate->Checked();
  input_.RowColors = chkColors->Checked();
  ShowWaitCursor();
  try {
    if (rbTabular->Checked())
      WriteTabularReport(input_);
    else
      WriteColumnReport(input_);
  } catch (...) {
    // The id list and the cursor are put back before the exception goes on, and no browser is
    // opened.
    input_.SelectedGroupIds.clear();
    RestoreDefaultCursor();
    throw;
  }
  input_.SelectedGroupIds.clear();
  RestoreDefaultCursor();
  OpenReportInBrowser(cboBrowser->ItemIndex());
}

// ---------------------------------------------------------------------------
// Closing

void TfrmReportHtml::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmReportHtml::cmdCancelClick(TObject*) { Close(); }

// Close and Escape both end here. With the box ticked the report is deleted whether or not Finish
// was used, and the result is not looked at, so a missing file does not hold up the closing.
void TfrmReportHtml::FormClose(TObject*, TCloseAction& Action) {
  if (chkDelete->Checked()) DeleteFile(StoreState.ProgramDir + "\\report\\report.htm");
  WriteSettings();
  Action = caFree;
}

// ---------------------------------------------------------------------------
// The main window's Groups, Reports

void TfrmMain::mnuGroupsReportsClick(TObject* Sender) {
  if (!DatabaseConnected()) return;
  // The menu item comes here too; only a click on the toolbar has a picture to deal with.
  if (Sender == TBReport) ImageButtonClicked(TBReport);
  TQuery* q = DM->qryTemp;
  q->Close();
  q->SQL()->SetText("select PasswordID from Passwords");
  q->Open();
  const bool any = !q->IsEmpty();
  // Closed before the dialog is made, since BuildTree uses the same query.
  q->Close();
  if (!any) {
    ShowInfo("No account Information to print!");
    return;
  }
  ShowReportDialog();
}

// Writes to TBReport, so the toolbar has to be made before this runs.
void TfrmMain::InitReportCommands() {
  const TNotifyEvent reports(this, &TfrmMain::mnuGroupsReportsClick);
  mnuGroupsReports->OnClick = reports;
  TBReport->OnClick = reports;
}

KL_CLASS_IMPL(TfrmReportHtml)
