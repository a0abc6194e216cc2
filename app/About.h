// The about box: the program's pictures, its version and an OK button.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "kxButtons.h"

class TfrmAbout : public TForm {
  KL_CLASS_EXTERN(TfrmAbout, TForm)
 public:
  explicit TfrmAbout(TComponent* AOwner);

  TPanel* pnlAbout = nullptr;
  TImage* imgLogo = nullptr;
  TImage* imgTitle = nullptr;
  TLabel* lblversion = nullptr;
  TkxButton* cmdOK = nullptr;

 private:
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
};

// The Help menu's command: the box, modally, with the wait cursor while it is
// made.
void ShowAbout();
