#include "Main.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmMain");
  SetCaption("Keyloom");
  SetBounds(0, 0, 800, 560);
  SetPosition(poDefaultPosOnly);
  Icon()->SetHandle(LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
  EndLoading();
}
