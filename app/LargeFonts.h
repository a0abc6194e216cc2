// The one-time notice the data module's creation shows on a screen of 120
// pixels per inch: large fonts may spoil parts of the windows.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"
#include "kxButtons.h"

class TfrmLargeFonts : public TForm {
  KL_CLASS_EXTERN(TfrmLargeFonts, TForm)
 public:
  explicit TfrmLargeFonts(TComponent* AOwner);

  TLabel* lblNotice = nullptr;
  TCheckBox* chkWarning = nullptr;
  TkxButton* cmdOK = nullptr;

  // Writes [Options] largefontwarning from the box and closes.
  void cmdOKClick(TObject* Sender);

 protected:
  void CMFontChanged(TMessage& Message) override;

 private:
  // Places the text, the check box and the button for the form's font.
  void LayOut();
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
};

// The notice's text.
AnsiString LargeFontsNoticeText();
// The store's notification: the notice, modally.
void ShowLargeFontsNotice();
