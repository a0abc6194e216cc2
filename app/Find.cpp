/*
 * Searches the accounts through the data module's shared find query, lists the matches in a grid
 * and moves the main window to the chosen one. A search turns the field's index into an SQL
 * statement and the typed text into a wildcard pattern, which reaches the query only as the
 * parameter paramkeyword. TFindForm builds the grid, buttons and status bar that its derived
 * dialogs share, while TfrmFind adds the search inputs, runs the query and keeps the last choices
 * in the settings. Choosing a row hands over to GoToFoundAccount, which reads the query's current
 * record, so the query must still be open and on that row.
 */
#include "Find.h"

#include "Clipbrd.h"
#include "DataModule.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "PostLogIn.h"
#include "Settings.h"
#include "Skins.h"
#include "SysUtils.h"
#include "UIService.h"

// ---------------------------------------------------------------------------
// The statement

AnsiString FindCondition(TFindField Field) {
  // Each clause uses the same parameter name, so the caller binds one value whatever the field.
  switch (Field) {
    case ffAll:
      // A new searchable field needs its own case and also a term in this OR chain, or "All" would
      // miss it.
      return AnsiString("WHERE (((Passwords.ID) Like :paramkeyword )) ") +
             "OR (((Passwords.Password) Like " +
             " :paramkeyword )) OR (((Passwords.URL) Like :paramkeyword )) OR " +
             "(((Passwords.ID2) Like :paramkeyword )) OR " +
             "(((Passwords.Notes) Like :paramkeyword )) OR " +
             "(((Passwords.email) Like :paramkeyword )) OR " +
             "(((Passwords.URL2) Like :paramkeyword )) OR " +
             "(((Groups.Name) Like :paramkeyword )) OR" +
             "(((Passwords.Description) Like :paramkeyword ))";
    case ffGroupName:
      return "WHERE (Groups.Name Like :paramkeyword )";
    case ffDescription:
      return "WHERE (Passwords.Description Like :paramkeyword )";
    case ffPassword:
      return "WHERE (Passwords.Password Like :paramkeyword )";
    case ffID:
      return "WHERE (Passwords.ID Like :paramkeyword )";
    case ffID2:
      return "WHERE (Passwords.ID2 Like :paramkeyword )";
    case ffEmail:
      return "WHERE (Passwords.email Like :paramkeyword )";
    case ffURL:
      return "WHERE (Passwords.URL Like :paramkeyword )";
    case ffURL2:
      return "WHERE (Passwords.URL2 Like :paramkeyword )";
    case ffNotes:
      return "WHERE (Passwords.Notes Like :paramkeyword )";
    case ffCount:
      break;
  }
  // Reached for ffCount or a value outside the enum. The call goes one level deep, because ffAll
  // returns from the switch.
  return FindCondition(ffAll);
}

// The outer asterisks allow any text before and after the keyword. For example, "50#" becomes
// "*50[#]*", which finds a literal "50#" instead of "50" followed by any digit. Empty text would
// give "**", so cmdFindClick turns it away beforehand.
AnsiString FindKeywordPattern(const AnsiString& Text) {
  AnsiString pattern = "*";
  for (char c : Text) {
    // A one-character class matches that character alone.
    if (c == '*' || c == '?' || c == '#' || c == '[') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern + "*";
}

// The column names are a contract: the grid binds to Name and Description, and GoToFoundAccount
// reads GroupID, PasswordID and Password. The inner join leaves out groups without accounts. The
// spaces around the condition keep it apart from the join and from the ORDER BY.
AnsiString FindStatement(TFindField Field) {
  return "SELECT Groups.GroupID, Passwords.PasswordID,Groups.Name, Passwords.Description, "
         "Passwords.ID, Passwords.Password, Passwords.URL  FROM Groups INNER JOIN Passwords ON "
         "Groups.GroupID = Passwords.GroupID " +
         FindCondition(Field) + " Order by Name,Description";
}

namespace {

// A field index the list does not have (a hand-edited setting) searches everything.
TFindField FieldOfIndex(int Index) {
  // The upper bound is exclusive: 9 is ffNotes, while 10 equals ffCount and falls back to ffAll.
  // So does -1, the index of a list with nothing selected.
  return Index >= 0 && Index < ffCount ? TFindField(Index) : ffAll;
}

}  // namespace

AnsiString FoundAccountsText(int Count) {
  if (Count == 1) return " 1 account found";
  return " " + IntToStr(Count) + " accounts found";
}

// ---------------------------------------------------------------------------
// What both dialogs share

void GoToFoundAccount(bool Copy) {
  if (!DM || !frmMain) return;
  TQuery* found = DM->qryFind;
  if (found->Active() && !found->IsEmpty()) {
    const int group = found->FieldByName("GroupID")->AsInteger();
    // Kept as a Variant so that a null key can be told from a number; a row without an account
    // leads to its group only.
    const Variant account = found->FieldByName("PasswordID")->Value();
    // Read before the main window moves: the found row is still current.
    const AnsiString password = found->FieldByName("Password")->AsString();
    if (VarIsNull(account))
      GoToGroup(group);
    else
      frmMain->GoToAccount(group, account.AsInteger());
    if (Copy) {
      CopyPrivateText(password);
    }
  }
  // The tag is set before the timer starts, so the tick finds its target. This runs even when the
  // query had no row to go to.
  frmMain->TimerSetFocus->SetTag(kSetFocusAccountsGrid);
  frmMain->TimerSetFocus->SetEnabled(true);
}

void TFindForm::MakeFindParts(const TRect& GridBounds, const char* KeyFieldNames, int TabOrder) {
  SetCaption("Find");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  // The form sees keys before the focused control does, so Esc closes the dialog from the grid or
  // an edit box as well.
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TFindForm::FormCreate);
  OnKeyDown = TKeyEvent(this, &TFindForm::FormKeyDown);

  GridFind =
      PlaceControl<TkxGrid>(this, "GridFind", GridBounds.Left, GridBounds.Top,
                            GridBounds.Right - GridBounds.Left, GridBounds.Bottom - GridBounds.Top);
  GridFind->SetTabOrder(TabOrder);
  tvFind = static_cast<TkxGridDBTableView*>(
      TkxGridDBTableView::StaticClass().CreateForControl(GridFind));
  tvFind->SetName("tvFind");
  lvFind = GridFind->RootLevel()->Add(this);
  lvFind->SetName("lvFind");
  lvFind->SetGridView(tvFind);
  tvFind->GetDataController()->SetKeyFieldNames(KeyFieldNames);
  tvFind->OptionsData()->SetEditing(false);
  tvFind->OptionsData()->SetDeleting(false);
  tvFind->OptionsData()->SetInserting(false);
  // With sorting, grouping and filtering off, the rows stay in the order the query returns them.
  tvFind->GetOptionsCustomize()->SetColumnSorting(false);
  tvFind->GetOptionsCustomize()->SetColumnGrouping(false);
  tvFind->GetOptionsCustomize()->SetColumnFiltering(false);
  tvFind->GetOptionsView()->SetGroupByBox(false);
  tvFind->GetOptionsBehavior()->SetIncSearch(true);
  tvFind->GetOptionsSelection()->SetCellSelect(false);
  tvFind->OnDblClick = TNotifyEvent(this, &TFindForm::tvFindDblClick);
  auto column = [this](const char* Name, const char* FieldName, const char* Caption, int Width) {
    TkxGridDBColumn* c = tvFind->CreateColumn();
    c->SetName(Name);
    c->GetDataBinding()->SetFieldName(FieldName);
    c->SetCaption(Caption);
    c->SetWidth(Width);
    return c;
  };
  tvFindName = column("tvFindName", "Name", "Group", 130);
  tvFindDescription = column("tvFindDescription", "Description", "Description", 200);
  // Without a main window the grid keeps its default styles.
  if (TfrmMain* main = frmMain) {
    TkxGridTableViewStyles* styles = tvFind->GetStyles();
    styles->SetPartStyle<TkxGridTableViewStyles::ContentEven>(main->StyleFindEven);
    styles->SetPartStyle<TkxGridTableViewStyles::ContentOdd>(main->StyleFindOdd);
    styles->SetPartStyle<TkxGridTableViewStyles::Content>(main->GridContent);
    styles->SetPartStyle<TkxGridTableViewStyles::Selection>(main->GridSelection);
    styles->SetPartStyle<TkxGridTableViewStyles::IncSearch>(main->GridIncSearch);
    styles->SetPartStyle<TkxGridTableViewStyles::Header>(main->StyleHeader);
  }

  // The controls below are placed from the grid's edges. With TfrmFind's bounds (12, 74, 368,
  // 244), top is 250, OK starts at 212 and Cancel at 293, leaving a gap of 6 and ending flush with
  // the grid at 368.
  const int top = GridBounds.Bottom + 6;
  chkCopy = PlaceControl<TCheckBox>(this, "chkCopy", GridBounds.Left, top + 4, 190, 17);
  chkCopy->SetCaption("Copy password to clipboard");
  chkCopy->SetTabOrder(TabOrder + 1);
  cmdOK = PlaceControl<TButton>(this, "cmdOK", GridBounds.Right - 156, top, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->SetTabOrder(TabOrder + 2);
  cmdOK->OnClick = TNotifyEvent(this, &TFindForm::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", GridBounds.Right - 75, top, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(TabOrder + 3);
  cmdCancel->OnClick = TNotifyEvent(this, &TFindForm::cmdCancelClick);
  // Adding the left margin on the right gives equal margins: 368 + 12 = 380.
  SetClientWidth(GridBounds.Right + GridBounds.Left);
  SB = Create<TStatusBar>(this);
  SB->SetName("SB");
  SB->SetParent(this);
  SB->SetAlign(alBottom);
  // ShowCount writes to this panel by index 0, so it must exist before any count is shown.
  SB->Panels()->Add()->SetWidth(200);
  // Comes after the status bar is created, because its height is part of the sum.
  SetClientHeight(top + 25 + 8 + SB->Height());
}

void TFindForm::ShowCount(int Count) { SB->Panels()->Items(0)->SetText(FoundAccountsText(Count)); }

void TFindForm::FormCreate(TObject*) {
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

void TFindForm::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

// cmdOKClick is virtual, so a double click does whatever the derived dialog does for OK.
void TFindForm::tvFindDblClick(TObject* Sender) { cmdOKClick(Sender); }

void TFindForm::cmdCancelClick(TObject*) { Close(); }

// ---------------------------------------------------------------------------
// The Find dialog

void ShowFindBox() {
  TfrmFind* box = Create<TfrmFind>(Application);
  box->ShowModal();
}

TfrmFind::TfrmFind(TComponent* AOwner) : TFindForm(AOwner) {
  BeginLoading();
  OnClose = TCloseEvent(this, &TfrmFind::FormClose);
  lblWhat = PlaceControl<TLabel>(this, "lblWhat", 12, 15, 40, 16);
  lblWhat->SetCaption("What");
  txtFind = PlaceControl<TEdit>(this, "txtFind", 60, 12, 220, 21);
  txtFind->SetTabOrder(0);
  txtFind->OnKeyPress = TKeyPressEvent(this, &TfrmFind::txtFindKeyPress);
  lblWhere = PlaceControl<TLabel>(this, "lblWhere", 12, 45, 40, 16);
  lblWhere->SetCaption("Where");
  cboWhere = PlaceControl<TComboBox>(this, "cboWhere", 60, 42, 220, 21);
  cboWhere->SetStyle(csDropDownList);
  cboWhere->SetTabOrder(1);
  // The item order must match TFindField, since the selected index is cast to that enum. The index
  // is also what gets saved, so reordering would change the meaning of stored settings.
  for (const char* item : {"All", "Group Name", "Password Description", "Password", "ID", "ID 2",
                           "Email", "Web Address 1", "Web Address 2", "Notes"})
    cboWhere->Items()->Add(item);
  cmdFind = PlaceControl<TButton>(this, "cmdFind", 293, 11, 75, 25);
  cmdFind->SetCaption("&Find");
  cmdFind->SetTabOrder(2);
  cmdFind->OnClick = TNotifyEvent(this, &TfrmFind::cmdFindClick);
  MakeFindParts(TRect{12, 74, 368, 244}, "PasswordID", 3);
  tvFind->OnKeyDown = TKeyEvent(this, &TfrmFind::tvFindKeyDown);
  EndLoading();

  // The dialog starts with an empty list.
  if (DM) {
    // The query belongs to the data module and outlives the dialog, so it may still hold the rows
    // of an earlier search.
    DM->qryFind->Close();
    tvFind->GetDataController()->SetDataSource(DM->DSFind);
  }
  cboWhere->SetItemIndex(FieldOfIndex(ReadSearchIndex()));
  chkCopy->SetChecked(ReadSearchCopy());
}

void TfrmFind::txtFindKeyPress(TObject* Sender, char& Key) {
  if (Key != '\r') return;
  // Clearing the key keeps the edit box from handling Enter itself.
  Key = 0;
  cmdFindClick(Sender);
}

// A successful search moves the focus to the grid, so Enter in the text box searches and a second
// Enter accepts the current row.
void TfrmFind::tvFindKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  Key = 0;
  cmdOKClick(Sender);
}

void TfrmFind::cmdFindClick(TObject*) {
  if (!DM) return;
  TQuery* found = DM->qryFind;
  const AnsiString text = Trim(txtFind->Text());
  // Blank or all-space input clears the old results and shows a count of 0 without running a
  // query.
  if (text.empty()) {
    txtFind->SetText("");
    if (txtFind->CanFocus()) txtFind->SetFocus();
    found->Close();
    ShowCount(0);
    return;
  }
  // Replacing the text closes the query.
  found->SQL()->SetText(FindStatement(FieldOfIndex(cboWhere->ItemIndex())));
  // Bound after the statement is set, because the parameter comes from the statement's text.
  found->ParamByName("paramkeyword")->SetAsString(FindKeywordPattern(text));
  found->Close();
  found->Open();
  const int count = found->RecordCount();
  ShowCount(count);
  if (count > 0) {
    if (GridFind->CanFocus()) GridFind->SetFocus();
  } else {
    UIService()->Beep(MB_OK);
    // Selecting the text lets the next keystroke replace the keyword that found nothing.
    txtFind->SelectAll();
    if (txtFind->CanFocus()) txtFind->SetFocus();
  }
}

void TfrmFind::cmdOKClick(TObject*) {
  // With no result to go to, OK does nothing and the dialog stays open.
  if (!DM || !DM->qryFind->Active() || DM->qryFind->IsEmpty()) return;
  GoToFoundAccount(chkCopy->Checked());
  Close();
}

// Runs however the dialog is closed, so Cancel and Esc save the field and copy choices too. The
// query is left open here; the next dialog's constructor closes it.
void TfrmFind::FormClose(TObject*, TCloseAction& Action) {
  WriteSearchIndex(cboWhere->ItemIndex());
  WriteSearchCopy(chkCopy->Checked());
  Action = caFree;
}

// ---------------------------------------------------------------------------
// The main window's Find command

void TfrmMain::mnuEditFindClick(TObject* Sender) {
  if (!DatabaseConnected()) return;
  // The menu item and the toolbar button share this handler, and Sender tells them apart.
  if (Sender == TBFind) ImageButtonClicked(TBFind);
  ShowFindBox();
}

void TfrmMain::InitFind() {
  const TNotifyEvent find(this, &TfrmMain::mnuEditFindClick);
  mnuEditFind->OnClick = find;
  TBFind->OnClick = find;
}

KL_CLASS_IMPL(TFindForm)
KL_CLASS_IMPL(TfrmFind)
