/*
 * Builds a fixed-size about box wholly in code and shows it modally. ShowAbout makes the form, the
 * constructor places the pictures, version text and OK button, and ShowModal then holds the caller
 * until the button's modal result or Esc ends it. Both ways out reach FormClose, which hands the
 * form over to be freed, so ShowAbout does not free it after a showing.
 */
#include "About.h"

#include "Global.h"
#include "Skins.h"
#include "Version.h"

TfrmAbout::TfrmAbout(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmAbout");
  SetCaption("About Keyloom");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(260);
  SetClientHeight(190);
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TfrmAbout::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmAbout::FormClose);

  pnlAbout = Create<TPanel>(this);
  pnlAbout->SetName("pnlAbout");
  pnlAbout->SetCaption("");
  pnlAbout->SetBevelOuter(bvNone);
  pnlAbout->SetColor(clWhite);
  pnlAbout->SetBounds(0, 0, 260, 150);
  pnlAbout->SetParent(this);
  imgLogo = Create<TImage>(this);
  imgLogo->SetName("imgLogo");
  imgLogo->SetBounds(98, 8, 64, 64);
  imgLogo->SetParent(pnlAbout);
  LoadPicture(imgLogo, "ABOUTLOGO");
  imgTitle = Create<TImage>(this);
  imgTitle->SetName("imgTitle");
  imgTitle->SetBounds(50, 80, 160, 24);
  imgTitle->SetParent(pnlAbout);
  LoadPicture(imgTitle, "ABOUTTITLE");
  lblversion = Create<TLabel>(this);
  lblversion->SetName("lblversion");
  lblversion->SetCaption(AnsiString("Version ") + KeyloomVersion);
  lblversion->SetAutoSize(false);
  lblversion->SetAlignment(taCenter);
  lblversion->SetBounds(0, 118, 260, 16);
  lblversion->SetParent(pnlAbout);
  cmdOK = Create<TkxButton>(this);
  cmdOK->SetName("cmdOK");
  cmdOK->SetCaption("OK");
  cmdOK->SetDefault(true);
  // Enter presses this button, and its modal result is what ends ShowModal.
  cmdOK->SetModalResult(mrOk);
  cmdOK->SetBounds(90, 158, 80, 24);
  cmdOK->SetParent(this);
  EndLoading();
}

void TfrmAbout::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmAbout::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    // Zeroed so that the key goes no further once the form has taken it.
    Key = 0;
    Close();
  }
}

// Owned by no one: a closed box frees itself when its release message comes,
// which may be after the next one was made (their names would clash).
void ShowAbout() {
  ShowWaitCursor();
  TfrmAbout* form = nullptr;
  try {
    form = Create<TfrmAbout>(nullptr);
  } catch (...) {
    // The cursor goes back on failure too, before the exception passes on to the caller.
    RestoreDefaultCursor();
    throw;
  }
  RestoreDefaultCursor();
  form->ShowModal();
}

KL_CLASS_IMPL(TfrmAbout)
