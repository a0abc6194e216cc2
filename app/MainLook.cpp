// The main window's look: the picture toolbar, the Skins submenu and the
// Help menu's information windows.
#include "About.h"
#include "Global.h"
#include "Main.h"
#include "Settings.h"
#include "Skins.h"
#include "TechSupport.h"

void TfrmMain::MakeLookParts() {
  pnlToolbar = TPictureToolbar::Make(this);
  pnlToolbar->TBExit->OnClick = TNotifyEvent(this, &TfrmMain::TBExitClick);
  mnuViewSkins->OnClick = TNotifyEvent(this, &TfrmMain::mnuViewSkinsClick);
  for (TBarItem* item : SkinItems()) item->OnClick = TNotifyEvent(this, &TfrmMain::SkinItemClick);
  mnuHelpTechSupport->OnClick = TNotifyEvent(this, &TfrmMain::mnuHelpTechSupportClick);
  mnuHelpAbout->OnClick = TNotifyEvent(this, &TfrmMain::mnuHelpAboutClick);
}

void TfrmMain::LoadStartupLook() {
  // Any letter case names a set, as everywhere else.
  AnsiString set = FindPictureSet(ReadToolbarStyle("lightgrid"));
  AppState.SkinName = set.empty() ? AnsiString("lightgrid") : set;
  LoadStartupSkinImages(this, AppState.SkinName);
}

std::array<TBarItem*, 5> TfrmMain::SkinItems() const {
  return {mnuSkinLightGrid, mnuSkinWhiteTexture, mnuSkinClouds, mnuSkinGears, mnuSkinPuzzle};
}

void TfrmMain::mnuViewSkinsClick(TObject*) { TickSkinsMenu(SkinItems()); }

void TfrmMain::SkinItemClick(TObject* Sender) {
  std::array<TBarItem*, 5> items = SkinItems();
  for (int i = 0; i < SkinCount; ++i)
    if (items[i] == Sender) ApplySkin(this, Skins()[i].Name);
}

void TfrmMain::mnuHelpTechSupportClick(TObject*) { ShowTechSupport(); }

void TfrmMain::mnuHelpAboutClick(TObject*) { ShowAbout(); }

void TfrmMain::TBExitClick(TObject* Sender) {
  ImageButtonClicked(static_cast<TControl*>(Sender));
  FileExitClick(Sender);
}
