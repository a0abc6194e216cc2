#include "LargeFonts.h"

#include "Settings.h"

AnsiString LargeFontsNoticeText() {
  return "Keyloom has detected that you have \"large fonts\" selected in your display settings! "
         "'\r\nSome portions of the program may not display correctly with this setting.\r\nIf "
         "you experience problems with the large font setting, right click anywhere on the "
         "desktop, select \"properties\", and click on the \"settings\" tab. \r\nFrom there "
         "select \"small fonts\" from the font size selection box.";
}

TfrmLargeFonts::TfrmLargeFonts(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmLargeFonts");
  SetCaption("Screen Resolution Info");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(420);
  SetClientHeight(170);
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TfrmLargeFonts::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmLargeFonts::FormClose);

  lblNotice = Create<TLabel>(this);
  lblNotice->SetName("lblNotice");
  lblNotice->SetAutoSize(false);
  lblNotice->SetWordWrap(true);
  lblNotice->SetCaption(LargeFontsNoticeText());
  lblNotice->SetBounds(10, 10, 400, 110);
  lblNotice->SetParent(this);
  chkWarning = Create<TCheckBox>(this);
  chkWarning->SetName("chkWarning");
  chkWarning->SetCaption("Do not show this warning again");
  chkWarning->SetBounds(10, 136, 220, 20);
  chkWarning->SetParent(this);
  cmdOK = Create<TkxButton>(this);
  cmdOK->SetName("cmdOK");
  cmdOK->SetCaption("OK");
  cmdOK->SetDefault(true);
  cmdOK->SetBounds(330, 134, 80, 24);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmLargeFonts::cmdOKClick);
  cmdOK->SetParent(this);
  EndLoading();
}

void TfrmLargeFonts::cmdOKClick(TObject*) {
  WriteLargeFontWarning(chkWarning->Checked());
  Close();
}

void TfrmLargeFonts::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmLargeFonts::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    Key = 0;
    Close();
  }
}

// Owned by no one: a closed box frees itself when its release message comes,
// which may be after the next one was made (their names would clash).
void ShowLargeFontsNotice() { Create<TfrmLargeFonts>(nullptr)->ShowModal(); }

KL_CLASS_IMPL(TfrmLargeFonts)
