// The shared routines that reach the data module and the main window's
// data-bound components.
#include "DBTables.h"
#include "DataModule.h"
#include "Dialogs.h"
#include "FormatSettings.h"
#include "Global.h"
#include "Main.h"
#include "kxDateEdit.h"
#include "kxFinally.h"

void SetDateDisplayFormats(const AnsiString& Mode) {
  TDateDisplayFormats f = DateDisplayFormatsFor(Mode, FormatSettings().ShortDateFormat);
  if (DM) {
    DM->qryPasswordsAssignDate->SetDisplayFormat(f.AccountDates);
    DM->qryPasswordsExpireDate->SetDisplayFormat(f.AccountDates);
    DM->qryHistoryDateChange->SetDisplayFormat(f.HistoryDate);
  }
  if (frmMain) {
    TAlignment align = f.CenterDateColumns ? taCenter : taLeftJustify;
    for (TkxGridColumn* column : {frmMain->tvMainAssignDate, frmMain->tvMainExpireDate})
      if (column && column->Properties()) column->Properties()->Alignment()->SetHorz(align);
    frmMain->FitDateRow(f.AccountDates);
  }
}

bool ConfirmYesCancel(const AnsiString& Message) {
  return MessageDlg(Message, mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}, 0) == mrYes;
}

AnsiString ItemCountText(int Accounts, int Groups, const Variant& GroupName,
                         const AnsiString& Current) {
  if (Accounts <= 0 && Groups <= 0) return "0 items";
  if (Accounts == 1) return " 1 item in " + VarToStr(GroupName);
  if (Accounts >= 2) return " " + IntToStr(Accounts) + " items in " + VarToStr(GroupName);
  if (VarIsNull(GroupName)) return Current;
  return " 0 items in " + VarToStr(GroupName);
}

void ShowItemCount() {
  if (!DM || !frmMain || !frmMain->SB) return;
  if (!DM->qryPasswords->Active() || DM->qryGroups->State() == dsInsert) return;
  TStatusPanel* panel = frmMain->SB->Panels()->Items(0);
  panel->SetText(ItemCountText(DM->qryPasswords->RecordCount(), DM->qryGroups->RecordCount(),
                               DM->qryGroups->Active() ? DM->qryGroupsName->Value() : Null(),
                               panel->Text()));
  frmMain->SB->Update();
}

AnsiString HistoryRecordCountText(int Records) {
  if (Records <= 0) return " 0 records";
  if (Records == 1) return " 1 record ";
  return " " + IntToStr(Records) + " records";
}

TStatusBar*& HistoryViewerStatusBar() {
  static TStatusBar* bar = nullptr;
  return bar;
}

void ShowHistoryRecordCount() {
  if (!DM || !DM->qryHistoryAll->Active()) return;
  TStatusBar* bar = HistoryViewerStatusBar();
  if (!bar || bar->Panels()->Count() == 0) return;
  bar->Panels()->Items(0)->SetText(HistoryRecordCountText(DM->qryHistoryAll->RecordCount()));
}

void LocateGroup(int GroupId) {
  if (!DM) return;
  DM->qryGroups->Locate("GroupID", GroupId, TLocateOptions{loCaseInsensitive, loPartialKey});
}

AnsiString GroupPasswordsSql(int GroupId) {
  return "Select  * from Passwords where GroupID = " + IntToStr(GroupId) + " Order by Description";
}

void LoadGroupPasswords() {
  if (!DM || !frmMain) return;
  if (frmMain->GridkxAll && frmMain->GridkxAll->Dragging()) return;
  if (!frmMain->Treekx || !frmMain->Treekx->FocusedNode()) return;
  if (DM->qryGroups->State() == dsInsert) return;
  // Replacing the text closes the query. The bound controls see the new rows
  // once, not an empty query first and the rows after.
  {
    TQuery* query = DM->qryPasswords;
    query->DisableControls();
    TkxFinally enable([query] { query->EnableControls(); });
    query->SQL()->SetText(GroupPasswordsSql(DM->qryGroupsGroupID->AsInteger()));
    query->Open();
  }
  ShowItemCount();
}

bool GroupPasswordsLoaded() {
  if (!DM || !DM->qryGroups->Active() || DM->qryGroups->IsEmpty()) return false;
  TQuery* query = DM->qryPasswords;
  return query->Active() && query->State() == dsBrowse &&
         Trim(query->SQL()->Text()) == GroupPasswordsSql(DM->qryGroupsGroupID->AsInteger());
}

void SelectFocusedGroup() {
  if (!frmMain || !frmMain->Treekx) return;
  kt::TktDBTreeList* tree = frmMain->Treekx;
  // What a change of the tree's options does to the selection, once, in one
  // selection bracket, without laying the tree out again: a name being
  // edited is handed over first, the selection is cleared and the focused
  // node selected. The tree tells of the focused group's changed selected
  // state at most once.
  const kt::TktTreeListBracket selection(tree, kt::TktTreeListBracket::bkSelection);
  tree->CloseEditor();
  if (!selection) return;
  tree->ClearSelection();
  if (!selection) return;
  if (kt::TktTreeListNode* node = tree->FocusedNode()) node->SetSelected(true);
}

void GoToGroup(int GroupId) {
  {
    // The tree hears of the move and then of the group's selection: the
    // group's accounts are read once, after both.
    TGroupLoadHold hold;
    LocateGroup(GroupId);
    SelectFocusedGroup();
  }
  // An account being edited stays: the tree posts it when the group changes.
  const TDataSetState state = DM ? DM->qryPasswords->State() : dsInactive;
  if (!TGroupLoadHold::Held() && frmMain && frmMain->Visible() && state != dsEdit &&
      state != dsInsert && !GroupPasswordsLoaded())
    LoadGroupPasswords();
}

void SetLookupEditors(bool DropDown) {
  TfrmMain* f = frmMain;
  if (!f) return;
  const std::pair<TkxGridColumn*, TkxEditRepositoryItem*> columns[] = {
      {f->tvMainEmail, f->repEmailLookup}, {f->tvMainPassword, f->repPasswordLookup},
      {f->tvMainID, f->repIDLookup},       {f->tvMainID2, f->repID2Lookup},
      {f->tvMainURL, f->repURLLookup},     {f->tvMainURL2, f->repURL2Lookup}};
  for (auto [column, lookup] : columns)
    if (column) column->SetRepositoryItem(DropDown ? lookup : f->repText);
  TControl* const lookups[] = {f->txtIDcL,  f->txtPasswordCL, f->txtEmailcl,
                               f->txtURLcL, f->txtURL2cL,     f->txtID2cL};
  TControl* const texts[] = {f->txtIDc,  f->txtPasswordc, f->txtEmailc,
                             f->txtURLc, f->txtURL2c,     f->txtID2c};
  for (TControl* c : lookups)
    if (c) c->SetVisible(DropDown);
  for (TControl* c : texts)
    if (c) c->SetVisible(!DropDown);
  // Hidden, the drop-down editors need no lists: the database is not read
  // for them. Reading them is a scan of every account for each.
  if (DM && DM->LookupListsInUse() != DropDown) {
    ShowWaitCursor();
    struct TRestore {
      ~TRestore() { RestoreDefaultCursor(); }
    } restore;
    DM->SetLookupListsInUse(DropDown);
  }
}
