// The quick find's matches when there are several: a list over the find
// query as the quick find left it open, to pick the account to go to.
#pragma once

#include "Find.h"

class TfrmFindResults : public TFindForm {
  KL_CLASS_EXTERN(TfrmFindResults, TFindForm)
 public:
  explicit TfrmFindResults(TComponent* AOwner);

  TkxGridDBColumn* tvFindGroupID = nullptr;
  TkxGridDBColumn* tvFindPasswordID = nullptr;

  void FormClose(TObject* Sender, TCloseAction& Action);
  void cmdOKClick(TObject* Sender) override;
};

// Creates the list over the open find query and shows it modally; it frees
// itself when it closes.
void ShowFindResultsBox();
