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
  switch (Field) {
    case ffAll:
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
  return FindCondition(ffAll);
}

AnsiString FindStatement(TFindField Field) {
  return "SELECT Groups.GroupID, Passwords.PasswordID,Groups.Name, Passwords.Description, "
         "Passwords.ID, Passwords.Password, Passwords.URL  FROM Groups INNER JOIN Passwords ON "
         "Groups.GroupID = Passwords.GroupID " +
         FindCondition(Field) + " Order by Name,Description";
}

AnsiString FoundAccountsText(int Count) {
  if (Count == 1) return " 1 account found";
  return " " + IntToStr(Count) + " accounts found";
}

// ---------------------------------------------------------------------------
// What both dialogs share

TFindGrid MakeFindGrid(TForm* Form, const TRect& Bounds, const char* KeyFieldNames) {
  TFindGrid g;
  g.GridFind = PlaceControl<TkxGrid>(Form, "GridFind", Bounds.Left, Bounds.Top,
                                     Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top);
  g.GridFind->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  g.tvFind = static_cast<TkxGridDBTableView*>(
      TkxGridDBTableView::StaticClass().CreateForControl(g.GridFind));
  g.tvFind->SetName("tvFind");
  g.lvFind = g.GridFind->RootLevel()->Add(Form);
  g.lvFind->SetName("lvFind");
  g.lvFind->SetGridView(g.tvFind);
  TkxGridDBTableView* view = g.tvFind;
  view->GetDataController()->SetKeyFieldNames(KeyFieldNames);
  view->OptionsData()->SetEditing(false);
  view->OptionsData()->SetDeleting(false);
  view->OptionsData()->SetInserting(false);
  view->GetOptionsCustomize()->SetColumnSorting(false);
  view->GetOptionsCustomize()->SetColumnGrouping(false);
  view->GetOptionsCustomize()->SetColumnFiltering(false);
  view->GetOptionsView()->SetGroupByBox(false);
  view->GetOptionsBehavior()->SetIncSearch(true);
  view->GetOptionsSelection()->SetCellSelect(false);
  auto column = [view](const char* Name, const char* FieldName, const char* Caption, int Width) {
    TkxGridDBColumn* c = view->CreateColumn();
    c->SetName(Name);
    c->GetDataBinding()->SetFieldName(FieldName);
    c->SetCaption(Caption);
    c->SetWidth(Width);
    return c;
  };
  g.tvFindName = column("tvFindName", "Name", "Group", 130);
  g.tvFindDescription = column("tvFindDescription", "Description", "Description", 200);
  if (TfrmMain* main = frmMain) {
    TkxGridTableViewStyles* styles = view->GetStyles();
    styles->SetPartStyle<TkxGridTableViewStyles::ContentEven>(main->StyleFindEven);
    styles->SetPartStyle<TkxGridTableViewStyles::ContentOdd>(main->StyleFindOdd);
    styles->SetPartStyle<TkxGridTableViewStyles::Content>(main->GridContent);
    styles->SetPartStyle<TkxGridTableViewStyles::Selection>(main->GridSelection);
    styles->SetPartStyle<TkxGridTableViewStyles::IncSearch>(main->GridIncSearch);
    styles->SetPartStyle<TkxGridTableViewStyles::Header>(main->StyleHeader);
  }
  return g;
}

void GoToFoundAccount(bool Copy) {
  if (!DM || !frmMain) return;
  TQuery* found = DM->qryFind;
  if (found->Active() && !found->IsEmpty()) {
    const int group = found->FieldByName("GroupID")->AsInteger();
    const Variant account = found->FieldByName("PasswordID")->Value();
    // Copied before the main window moves: the found row is still current.
    const AnsiString password = found->FieldByName("Password")->AsString();
    LocateGroup(group);
    SelectFocusedGroup();
    // The tree loads the group's accounts when it follows the group in
    // sight; else they are loaded here.
    TQuery* accounts = DM->qryPasswords;
    const TLocateOptions options{loCaseInsensitive, loPartialKey};
    if (!VarIsNull(account) &&
        (!accounts->Active() || !accounts->Locate("PasswordID", account, options))) {
      LoadGroupPasswords();
      if (accounts->Active()) accounts->Locate("PasswordID", account, options);
    }
    if (Copy) {
      Clipboard()->SetAsText(password);
      StartClipboardTimer();
    }
  }
  frmMain->TimerSetFocus->SetTag(kSetFocusAccountsGrid);
  frmMain->TimerSetFocus->SetEnabled(true);
}

// ---------------------------------------------------------------------------
// The Find dialog

void ShowFindBox() {
  TfrmFind* box = Create<TfrmFind>(Application);
  box->ShowModal();
}

TfrmFind::TfrmFind(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption("Find");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(380);
  SetClientHeight(330);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmFind::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmFind::FormKeyDown);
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
  for (const char* item : {"All", "Group Name", "Password Description", "Password", "ID", "ID 2",
                           "Email", "Web Address 1", "Web Address 2", "Notes"})
    cboWhere->Items()->Add(item);
  cmdFind = PlaceControl<TButton>(this, "cmdFind", 292, 11, 75, 25);
  cmdFind->SetCaption("&Find");
  cmdFind->SetTabOrder(2);
  cmdFind->OnClick = TNotifyEvent(this, &TfrmFind::cmdFindClick);

  const TFindGrid g = MakeFindGrid(this, TRect{12, 74, 368, 244}, "PasswordID");
  GridFind = g.GridFind;
  lvFind = g.lvFind;
  tvFind = g.tvFind;
  tvFindName = g.tvFindName;
  tvFindDescription = g.tvFindDescription;
  GridFind->SetTabOrder(3);
  tvFind->OnKeyDown = TKeyEvent(this, &TfrmFind::tvFindKeyDown);
  tvFind->OnDblClick = TNotifyEvent(this, &TfrmFind::tvFindDblClick);

  chkCopy = PlaceControl<TCheckBox>(this, "chkCopy", 12, 254, 190, 17);
  chkCopy->SetCaption("Copy password to clipboard");
  chkCopy->SetTabOrder(4);
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 212, 250, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->SetTabOrder(5);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmFind::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 293, 250, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(6);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmFind::cmdCancelClick);

  SB = Create<TStatusBar>(this);
  SB->SetName("SB");
  SB->SetParent(this);
  SB->SetAlign(alBottom);
  SB->Panels()->Add()->SetWidth(200);
  EndLoading();

  // The dialog starts with an empty list.
  if (DM) {
    DM->qryFind->Close();
    tvFind->GetDataController()->SetDataSource(DM->DSFind);
  }
  const int where = ReadSearchIndex();
  // An index the list does not have searches everything.
  cboWhere->SetItemIndex(where >= 0 && where < ffCount ? where : int(ffAll));
  chkCopy->SetChecked(ReadSearchCopy());
}

void TfrmFind::FormCreate(TObject*) {
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

void TfrmFind::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmFind::txtFindKeyPress(TObject* Sender, char& Key) {
  if (Key != '\r') return;
  Key = 0;
  cmdFindClick(Sender);
}

void TfrmFind::tvFindKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  Key = 0;
  cmdOKClick(Sender);
}

void TfrmFind::tvFindDblClick(TObject* Sender) { cmdOKClick(Sender); }

void TfrmFind::cmdFindClick(TObject*) {
  if (!DM) return;
  TQuery* found = DM->qryFind;
  const AnsiString text = Trim(txtFind->Text());
  if (text.empty()) {
    txtFind->SetText("");
    if (txtFind->CanFocus()) txtFind->SetFocus();
    found->Close();
    SB->Panels()->Items(0)->SetText(FoundAccountsText(0));
    return;
  }
  const int where = cboWhere->ItemIndex();
  // Replacing the text closes the query.
  found->SQL()->SetText(FindStatement(where >= 0 && where < ffCount ? TFindField(where) : ffAll));
  found->ParamByName("paramkeyword")->SetAsString("*" + text + "*");
  found->Close();
  found->Open();
  const int count = found->RecordCount();
  SB->Panels()->Items(0)->SetText(FoundAccountsText(count));
  if (count > 0) {
    if (GridFind->CanFocus()) GridFind->SetFocus();
  } else {
    UIService()->Beep(MB_OK);
    txtFind->SelectAll();
    if (txtFind->CanFocus()) txtFind->SetFocus();
  }
}

void TfrmFind::cmdOKClick(TObject*) {
  if (!DM || !DM->qryFind->Active() || DM->qryFind->IsEmpty()) return;
  GoToFoundAccount(chkCopy->Checked());
  Close();
}

void TfrmFind::cmdCancelClick(TObject*) { Close(); }

void TfrmFind::FormClose(TObject*, TCloseAction& Action) {
  WriteSearchIndex(cboWhere->ItemIndex());
  WriteSearchCopy(chkCopy->Checked());
  Action = caFree;
}

// ---------------------------------------------------------------------------
// The main window's Find command

void TfrmMain::mnuEditFindClick(TObject* Sender) {
  if (!DatabaseConnected()) return;
  if (Sender == TBFind) ImageButtonClicked(TBFind);
  ShowFindBox();
}

void TfrmMain::InitFind() {
  const TNotifyEvent find(this, &TfrmMain::mnuEditFindClick);
  mnuEditFind->OnClick = find;
  TBFind->OnClick = find;
}
