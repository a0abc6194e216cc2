#include "FindResults.h"

#include "DataModule.h"
#include "Find.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "Settings.h"

void ShowFindResultsBox() {
  TfrmFindResults* box = Create<TfrmFindResults>(Application);
  box->ShowModal();
}

TfrmFindResults::TfrmFindResults(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption("Find");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(380);
  SetClientHeight(270);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmFindResults::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmFindResults::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmFindResults::FormClose);

  const TFindGrid g = MakeFindGrid(this, TRect{12, 12, 368, 184}, "GroupID;PasswordID");
  GridFind = g.GridFind;
  lvFind = g.lvFind;
  tvFind = g.tvFind;
  tvFindName = g.tvFindName;
  tvFindDescription = g.tvFindDescription;
  auto hidden = [this](const char* Name, const char* FieldName) {
    TkxGridDBColumn* c = tvFind->CreateColumn();
    c->SetName(Name);
    c->GetDataBinding()->SetFieldName(FieldName);
    c->SetCaption(FieldName);
    c->SetVisible(false);
    return c;
  };
  tvFindGroupID = hidden("tvFindGroupID", "GroupID");
  tvFindPasswordID = hidden("tvFindPasswordID", "PasswordID");
  GridFind->SetTabOrder(0);
  tvFind->OnDblClick = TNotifyEvent(this, &TfrmFindResults::tvFindDblClick);

  chkCopy = PlaceControl<TCheckBox>(this, "chkCopy", 12, 194, 190, 17);
  chkCopy->SetCaption("Copy password to clipboard");
  chkCopy->SetTabOrder(1);
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 212, 190, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->SetTabOrder(2);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmFindResults::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 293, 190, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(3);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmFindResults::cmdCancelClick);

  SB = Create<TStatusBar>(this);
  SB->SetName("SB");
  SB->SetParent(this);
  SB->SetAlign(alBottom);
  SB->Panels()->Add()->SetWidth(200);
  EndLoading();

  // The quick find left the query open on its matches.
  int count = 0;
  if (DM) {
    tvFind->GetDataController()->SetDataSource(DM->DSFind);
    if (DM->qryFind->Active()) count = DM->qryFind->RecordCount();
  }
  SB->Panels()->Items(0)->SetText(FoundAccountsText(count));
  chkCopy->SetChecked(ReadSearchCopy());
}

void TfrmFindResults::FormCreate(TObject*) {
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

void TfrmFindResults::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmFindResults::tvFindDblClick(TObject* Sender) { cmdOKClick(Sender); }

void TfrmFindResults::cmdOKClick(TObject*) {
  GoToFoundAccount(chkCopy->Checked());
  Close();
}

void TfrmFindResults::cmdCancelClick(TObject*) { Close(); }

void TfrmFindResults::FormClose(TObject*, TCloseAction& Action) {
  WriteSearchCopy(chkCopy->Checked());
  Action = caFree;
}
