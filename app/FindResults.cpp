/*
 * Shows the matches of DM's find query in a modal list; OK hands the pick to GoToFoundAccount and
 * closes. The query has to be open before the form is built, since nothing here opens it. The copy
 * tick is read at construction and written back on closing.
 */
#include "FindResults.h"

#include "DataModule.h"
#include "Global.h"
#include "Settings.h"

void ShowFindResultsBox() {
  TfrmFindResults* box = Create<TfrmFindResults>(Application);
  box->ShowModal();
}

TfrmFindResults::TfrmFindResults(TComponent* AOwner) : TFindForm(AOwner) {
  BeginLoading();
  OnClose = TCloseEvent(this, &TfrmFindResults::FormClose);
  MakeFindParts(TRect{12, 12, 368, 184}, "GroupID;PasswordID", 0);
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
  EndLoading();

  // The quick find left the query open on its matches.
  int count = 0;
  if (DM) {
    tvFind->GetDataController()->SetDataSource(DM->DSFind);
    // Without DM, or with the query closed, the count shown stays 0.
    if (DM->qryFind->Active()) count = DM->qryFind->RecordCount();
  }
  ShowCount(count);
  chkCopy->SetChecked(ReadSearchCopy());
}

void TfrmFindResults::cmdOKClick(TObject*) {
  GoToFoundAccount(chkCopy->Checked());
  Close();
}

void TfrmFindResults::FormClose(TObject*, TCloseAction& Action) {
  // Written here and not in cmdOKClick, so the tick is kept also when the list closes without a
  // pick.
  WriteSearchCopy(chkCopy->Checked());
  Action = caFree;
}

KL_CLASS_IMPL(TfrmFindResults)
