/*
 * Builds the first-run question box in code and acts on the answer. "Yes" closes the box and
 * starts the main window's File New command, "No" only closes it. Either way FormClose asks for
 * the form to be freed, so ShowWelcomeBox does not touch it after ShowModal.
 */
#include "Welcome.h"

#include "Main.h"
#include "Skins.h"

TfrmWelcome::TfrmWelcome(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmWelcome");
  SetCaption("Welcome");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(450);
  SetClientHeight(170);
  pnlWhite = Create<TPanel>(this);
  pnlWhite->SetName("pnlWhite");
  pnlWhite->SetParent(this);
  // The panel ends at 125 and the buttons run from 135 to 160, which leaves 10 pixels above and
  // below them in the 170 high client area.
  pnlWhite->SetBounds(0, 0, 450, 125);
  pnlWhite->SetColor(clWhite);
  pnlWhite->SetCaption("");
  // The text stands between its two pictures: the lock and the database.
  imgLock = Create<TImage>(this);
  imgLock->SetName("imgLock");
  imgLock->SetBounds(10, 30, 64, 64);
  imgLock->SetParent(pnlWhite);
  LoadPicture(imgLock, "WELCOME");
  imgDatabase = Create<TImage>(this);
  imgDatabase->SetName("imgDatabase");
  imgDatabase->SetBounds(376, 30, 64, 64);
  imgDatabase->SetParent(pnlWhite);
  LoadPicture(imgDatabase, "WELCOMEDB");
  lblText = Create<TLabel>(this);
  lblText->SetName("lblText");
  lblText->SetParent(pnlWhite);
  lblText->SetBounds(86, 12, 282, 100);
  lblText->SetWordWrap(true);
  lblText->Font()->SetStyle(TFontStyles{fsBold});
  lblText->SetCaption(
      "If this is your first time running the program, a database needs to be "
      "specified.\r\n\r\nWould you like to create a password database now?");
  cmdYes = Create<TButton>(this);
  cmdYes->SetName("cmdYes");
  cmdYes->SetParent(this);
  cmdYes->SetCaption("Yes");
  cmdYes->SetBounds(145, 135, 75, 25);
  cmdYes->SetDefault(true);
  cmdYes->OnClick = TNotifyEvent(this, &TfrmWelcome::cmdYesClick);
  cmdNo = Create<TButton>(this);
  cmdNo->SetName("cmdNo");
  cmdNo->SetParent(this);
  cmdNo->SetCaption("No");
  cmdNo->SetBounds(230, 135, 75, 25);
  // Escape acts as "No"; Enter acts as "Yes" through SetDefault above.
  cmdNo->SetCancel(true);
  cmdNo->OnClick = TNotifyEvent(this, &TfrmWelcome::cmdNoClick);
  OnClose = TCloseEvent(this, &TfrmWelcome::FormClose);
  EndLoading();
}

void TfrmWelcome::cmdYesClick(TObject*) {
  // The box goes first, so File New's dialogs stand over the main window.
  Hide();
  Close();
  // Uses frmMain alone and no member of the box, which Close has already given up for freeing; the
  // main window has to exist by now.
  frmMain->mnuFileNewClick(frmMain);
}

void TfrmWelcome::cmdNoClick(TObject*) { Close(); }

void TfrmWelcome::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void ShowWelcomeBox() {
  TfrmWelcome* box = Create<TfrmWelcome>(Application);
  box->ShowModal();
}

KL_CLASS_IMPL(TfrmWelcome)
