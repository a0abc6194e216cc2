// The account commands of the main window: add, save, undo and delete, the
// Edit menu's clipboard commands and Select All, the accounts grid's keys and
// popup, the History page's delete, copy and popup, and the expiry list's
// way to an account.
#include "MainEdit.h"

#include "Clipbrd.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "Global.h"
#include "GroupTree.h"
#include "Main.h"
#include "PostLogIn.h"
#include "PrivateCopy.h"
#include "Skins.h"
#include "StoreHelpers.h"

namespace {

const TLocateOptions kLocateOptions{loCaseInsensitive, loPartialKey};

bool HasRows(TDataSet* DataSet) { return DataSet->Active() && !DataSet->IsEmpty(); }

// Repaints the grid's views now, so rows about to be deleted show red while
// the question is open.
void RepaintGrid(TkxGrid* Grid) {
  Grid->InvalidateViews(false);
  if (Grid->HandleAllocated())
    RedrawWindow(Grid->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void FocusIfPossible(TWinControl* Control) {
  if (Control->CanFocus()) Control->SetFocus();
}

// A row focused by locating its record is not selected; with nothing
// selected the focused row is the one the user means.
void SelectFocusedWhenNoneSelected(TkxGridDBTableView* View) {
  TkxGridTableController* controller = View->GetController();
  if (controller->GetSelectedRowCount() == 0)
    if (TkxCustomGridRecord* row = controller->GetFocusedRow()) row->SetSelected(true);
}

// Marks a deletion under way in Item's Tag for the cell painting, and takes
// the mark away and repaints the view whatever the deletion meets.
// Meanwhile the question takes the focus from the grid, and a grid that
// loses the focus unselects a lone selected row: the row stays selected,
// shown red and deleted on Yes.
class TDeletingMark {
 public:
  TDeletingMark(TComponent* Item, TkxGrid* Grid, TkxGridDBTableView* View)
      : item_(Item), grid_(Grid), options_(View->GetOptionsSelection()) {
    unselectOnExit_ = options_->UnselectFocusedRecordOnExit();
    options_->SetUnselectFocusedRecordOnExit(false);
    item_->SetTag(1);
  }
  ~TDeletingMark() {
    item_->SetTag(0);
    options_->SetUnselectFocusedRecordOnExit(unselectOnExit_);
    grid_->InvalidateViews(false);
  }
  TDeletingMark(const TDeletingMark&) = delete;
  TDeletingMark& operator=(const TDeletingMark&) = delete;

 private:
  TComponent* item_;
  TkxGrid* grid_;
  TkxCustomGridTableOptionsSelection* options_;
  bool unselectOnExit_ = true;
};

}  // namespace

AnsiString DeletePasswordsSql(const std::vector<int>& PasswordIDs) {
  return "Delete * from Passwords where PasswordID in (" + PasswordIDList(PasswordIDs) + ")";
}

AnsiString DeleteHistorySql(const std::vector<int>& HistoryIDs) {
  return "Delete * from History where HistoryID in (" + PasswordIDList(HistoryIDs) + ")";
}

void RunLiveStatement(const AnsiString& Sql) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SetRequestLive(true);
  q->SQL()->SetText(Sql);
  q->ExecSQL();
}

TRunStatementFunction& RunStatementFunction() {
  static TRunStatementFunction function = RunLiveStatement;
  return function;
}

std::vector<int> SelectedKeyValues(TkxGridDBTableView* View, TkxCustomGridTableItem* Key) {
  std::vector<int> ids;
  TkxGridTableController* controller = View->GetController();
  for (int i = 0; i < controller->SelectedRecordCount(); ++i) {
    Variant id = controller->SelectedRecords(i)->GetValue(Key->Index());
    if (!VarIsNull(id) && !VarIsEmpty(id)) ids.push_back(id.AsInteger());
  }
  return ids;
}

void TfrmMain::InitAccountCommands() {
  const TNotifyEvent add(this, &TfrmMain::mnuPasswordsAddClick);
  const TNotifyEvent remove(this, &TfrmMain::mnuPasswordsDeleteClick);
  mnuPasswordsAdd->OnClick = add;
  TBPasswordAdd->OnClick = add;
  PopupMenuGrid->Items()->Items(0)->OnClick = add;
  mnuPasswordsDelete->OnClick = remove;
  TBPasswordDel->OnClick = remove;
  PopupMenuGrid->Items()->Items(3)->OnClick = remove;
  PopupMenuGrid->OnPopup = TNotifyEvent(this, &TfrmMain::PopupMenuGridPopup);
  TBSave->OnClick = TNotifyEvent(this, &TfrmMain::TBSaveClick);
  mnuEditUndo->OnClick = TNotifyEvent(this, &TfrmMain::mnuEditUndoClick);
  mnuEditCut->OnClick = TNotifyEvent(this, &TfrmMain::mnuEditCutClick);
  mnuEditCopy->OnClick = TNotifyEvent(this, &TfrmMain::mnuEditCopyClick);
  mnuEditPaste->OnClick = TNotifyEvent(this, &TfrmMain::mnuEditPasteClick);
  mnuEditSelectAll->OnClick = TNotifyEvent(this, &TfrmMain::mnuEditSelectAllClick);
  tvMain->OnKeyDown = TKeyEvent(this, &TfrmMain::tvMainKeyDown);
  tvMain->OnInitEdit = TkxGridInitEditEvent(this, &TfrmMain::tvMainInitEdit);
  // Deleting is the window's command, with its own question: the grids'
  // own deleting would ask and delete a second way.
  tvMain->OptionsData()->SetDeleting(false);
  tvHist->OptionsData()->SetDeleting(false);

  PUMenuHistory->Items()->Items(0)->OnClick = TNotifyEvent(this, &TfrmMain::CopyCellContents1Click);
  mnuPUHistDelete()->OnClick = TNotifyEvent(this, &TfrmMain::mnuPUHistDeleteClick);
  PUMenuHistory->OnPopup = TNotifyEvent(this, &TfrmMain::PUMenuHistoryPopup);
  tvHist->OnKeyDown = TKeyEvent(this, &TfrmMain::tvHistKeyDown);

  tvExpire->OnDblClick = TNotifyEvent(this, &TfrmMain::tvExpireDblClick);
  tvExpire->OnKeyDown = TKeyEvent(this, &TfrmMain::tvExpireKeyDown);

  cmdQuickFind->OnClick = TNotifyEvent(this, &TfrmMain::cmdQuickFindClick);
  txtFind->OnKeyPress = TKeyPressEvent(this, &TfrmMain::txtFindKeyPress);
}

// ---------------------------------------------------------------------------
// Add, save, undo

void TfrmMain::mnuPasswordsAddClick(TObject* Sender) {
  if (!DatabaseConnected() || EditingLocked()) return;
  if (Sender == TBPasswordAdd) ImageButtonClicked(TBPasswordAdd);
  if (DM->qryGroups->IsEmpty()) {
    ShowInfo("Please enter a group name before entering a password!");
    mnuGroupsNewClick(this);
    if (DM->qryGroups->IsEmpty()) return;
  }
  // A group made just now has its accounts only once the tree loaded them.
  if (!DM->qryPasswords->Active()) LoadGroupPasswords();
  FocusIfPossible(GridkxAll);
  // The store's insert event gives the account its group and today's date.
  DM->qryPasswords->Append();
  DM->qryPasswords->Post();
  if (tvMain->GetVisibleColumnCount() == 0) return;
  TkxGridColumn* first = static_cast<TkxGridColumn*>(tvMain->GetVisibleItem(0));
  tvMain->GetController()->SetFocusedColumn(first);
  first->SetFocused(true);
  first->SetEditing(true);
}

void TfrmMain::TBSaveClick(TObject* Sender) {
  // The store enables Undo exactly while the account has changes.
  if (!DatabaseConnected() || !mnuEditUndo->Enabled()) return;
  if (Sender == TBSave) ImageButtonClicked(TBSave);
  DM->qryPasswords->Edit();
  DM->qryPasswords->Post();
}

void TfrmMain::mnuEditUndoClick(TObject*) {
  if (DM && DM->qryPasswords->Active()) DM->qryPasswords->Cancel();
}

// ---------------------------------------------------------------------------
// The clipboard and Select All

namespace {
// The focused window does the work itself, whatever kind of editor it is.
void PostToFocus(UINT Message) {
  if (HWND focus = GetFocus()) PostMessageA(focus, Message, 0, 0);
}
}  // namespace

namespace {
// The notes copy privately themselves (a cut takes the text out as their
// own would); the selection of the focused text editor goes through the one
// private copy (Cut then clears it as the editor's own Delete would); another
// window copies for itself and its copy is marked private afterwards. A text
// shown as password characters is never copied.
void CopyFocusedSelection(bool Cut) {
  const HWND focus = GetFocus();
  if (!focus) return;
  TWinControl* control = FindControl(focus);
  if (auto* notes = dynamic_cast<TNotesMemo*>(control)) {
    if (Cut)
      notes->CutToClipboard();
    else
      notes->CopyToClipboard();
    return;
  }
  if (!dynamic_cast<TCustomEdit*>(control)) {
    PostToFocus(Cut ? WM_CUT : WM_COPY);
    StartClipboardTimer();
    return;
  }
  const AnsiString text = CopyableSelection(focus);
  if (text.empty() || !CopyPrivateText(text)) return;
  if (Cut) SendMessageA(focus, WM_CLEAR, 0, 0);
}
}  // namespace

void TfrmMain::mnuEditCutClick(TObject*) { CopyFocusedSelection(true); }

void TfrmMain::mnuEditCopyClick(TObject*) { CopyFocusedSelection(false); }

void TfrmMain::mnuEditPasteClick(TObject*) { PostToFocus(WM_PASTE); }

void TfrmMain::mnuEditSelectAllClick(TObject*) {
  if (!GridkxAll->IsFocusedControl() || tvMain->DataController()->GetRowCount() == 0) return;
  FocusIfPossible(GridkxAll);
  tvMain->DataController()->SelectAll();
}

// ---------------------------------------------------------------------------
// Deleting accounts

void TfrmMain::mnuPasswordsDeleteClick(TObject* Sender) {
  if (EditingLocked() || !DatabaseConnected() || !HasRows(DM->qryPasswords)) return;
  if (Sender == TBPasswordDel) ImageButtonClicked(TBPasswordDel);
  // Whatever the answer or a failure: the grid gets the focus back once the
  // question has gone, and the count is brought up to date.
  struct TAfterwards {
    TfrmMain* form;
    ~TAfterwards() {
      form->TimerSetFocus->SetTag(kSetFocusAccountsGrid);
      form->TimerSetFocus->SetEnabled(true);
      ShowItemCount();
    }
  } afterwards{this};
  SelectFocusedWhenNoneSelected(tvMain);
  TDeletingMark mark(mnuPasswordsDelete, GridkxAll, tvMain);
  FocusIfPossible(GridkxAll);
  RepaintGrid(GridkxAll);
  if (!ConfirmYesCancel("Are you sure you want to delete the selected password account(s)?"))
    return;
  if (tvMain->GetController()->GetSelectedRowCount() <= 1) {
    tvMain->DataController()->DeleteSelection();
    return;
  }
  RunStatementFunction()(DeletePasswordsSql(SelectedPasswordIDs()));
  // The statement passes by the accounts query's own after-delete, which
  // marks the change for a single account.
  DM->MarkModified();
  DM->qryHistory->Close();
  DM->qryPasswords->Close();
  DM->qryPasswords->Open();
  DM->qryHistory->Open();
  // The drop-down lists and the expiry list would still offer the deleted
  // accounts.
  DM->RefreshLookupQueries();
}

void TfrmMain::tvMainKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_TAB && pnlZoom->Visible()) {
    TkxGridColumn* focused = tvMain->GetController()->GetFocusedColumn();
    if (focused && focused->VisibleIndex() == tvMain->GetVisibleColumnCount() - 1) {
      if (TkxTabSheet* page = PC->ActivePage()) FocusIfPossible(page);
      Key = 0;
    }
  } else if (Key == VK_DELETE && DM && DM->qryPasswords->Active() &&
             DM->qryPasswords->State() != dsEdit) {
    Key = 0;
    mnuPasswordsDeleteClick(tvMain);
  }
}

// A cell's editor copies privately, as the panel's fields do.
void TfrmMain::tvMainInitEdit(TkxCustomGridTableView*, TkxCustomGridTableItem*,
                              TWinControl* AEdit) {
  KeepCopiesPrivate(dynamic_cast<TkxCustomEdit*>(AEdit));
}

void TfrmMain::PopupMenuGridPopup(TObject*) {
  PopupMenuGrid->Items()->Items(3)->SetEnabled(DM && HasRows(DM->qryPasswords));
  PopupMenuGrid->Items()->Items(2)->SetCaption(pnlZoom->Visible() ? "Hide Password Panel"
                                                                  : "Show Password Panel");
}

// ---------------------------------------------------------------------------
// The History page

void TfrmMain::mnuPUHistDeleteClick(TObject*) {
  if (EditingLocked() || !DatabaseConnected() || !HasRows(DM->qryHistory)) return;
  SelectFocusedWhenNoneSelected(tvHist);
  TDeletingMark mark(mnuPUHistDelete(), GridHist, tvHist);
  FocusIfPossible(GridHist);
  RepaintGrid(GridHist);
  if (!ConfirmYesCancel("Are you sure you want to delete the selected History record(s)?")) return;
  if (tvHist->GetController()->GetSelectedRowCount() <= 1) {
    tvHist->DataController()->DeleteSelection();
    return;
  }
  RunStatementFunction()(DeleteHistorySql(SelectedKeyValues(tvHist, tvHistHistoryID)));
  DM->qryHistory->Close();
  DM->qryHistory->Open();
}

void TfrmMain::tvHistKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_DELETE && DM && DM->qryHistory->Active() && DM->qryHistory->State() != dsEdit) {
    Key = 0;
    mnuPUHistDeleteClick(tvHist);
  }
}

void TfrmMain::CopyCellContents1Click(TObject*) {
  TkxGridTableController* controller = tvHist->GetController();
  TkxGridColumn* focused = controller->GetFocusedColumn();
  if (controller->GetSelectedRowCount() == 0 || !focused) return;
  // The column goes by its caption, as the user reads it.
  const std::pair<const char*, TkxGridDBColumn*> columns[] = {{"Name", tvHistFieldName},
                                                              {"New", tvHistNewValue},
                                                              {"Old", tvHistOldValue},
                                                              {"Date", tvHistDateChange}};
  AnsiString text;
  for (const auto& [caption, column] : columns)
    if (focused->Caption() == caption)
      text = VarToStr(controller->GetSelectedRow(0)->GetValue(column->Index()));
  CopyPrivateText(text);
}

void TfrmMain::PUMenuHistoryPopup(TObject*) {
  const bool enabled = DatabaseConnected() && HasRows(DM->qryPasswords) && HasRows(DM->qryHistory);
  for (int i = 0; i < PUMenuHistory->Items()->Count(); ++i)
    PUMenuHistory->Items()->Items(i)->SetEnabled(enabled);
}

// ---------------------------------------------------------------------------
// The expiry list

void TfrmMain::GoToAccount(int GroupID, int PasswordID) {
  GoToGroup(GroupID);
  // The tree loads the group's accounts when it follows the group in sight;
  // else they are loaded here.
  TQuery* accounts = DM->qryPasswords;
  const Variant account(PasswordID);
  if (!accounts->Active() || !accounts->Locate("PasswordID", account, kLocateOptions)) {
    LoadGroupPasswords();
    if (accounts->Active()) accounts->Locate("PasswordID", account, kLocateOptions);
  }
}

void TfrmMain::tvExpireDblClick(TObject*) {
  if (!DatabaseConnected() || !HasRows(DM->qryExpired)) return;
  TQuery* expired = DM->qryExpired;
  GoToAccount(expired->FieldByName("GroupID")->AsInteger(),
              expired->FieldByName("PasswordID")->AsInteger());
}

void TfrmMain::tvExpireKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN) tvExpireDblClick(Sender);
}
