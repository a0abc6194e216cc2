// The main window of Keyloom.
#pragma once

#include "Forms.h"

class TfrmMain : public TForm {
  KL_CLASS(TfrmMain, TForm)
 public:
  explicit TfrmMain(TComponent* AOwner);
};

extern TfrmMain* frmMain;
