// The main window's look: the picture buttons' events and pictures, the
// image lists' pictures, the Skins submenu and the Help menu's information
// windows.
#include "About.h"
#include "Bitmaps.h"
#include "Global.h"
#include "Main.h"
#include "Settings.h"
#include "Skins.h"
#include "TechSupport.h"

namespace {

// The title band at the top of the banner pictures.
constexpr int bannerTitleHeight = 12;

// A strip of 16 by 16 pictures on fuchsia, the transparent colour.
void LoadImageStrip(TImageList* List, const char* Name) {
  TBitmap* strip = Create<TBitmap>();
  try {
    strip->LoadFromResourceName(HInstance(), Name);
    // The strip replaces the pictures the list was made with.
    List->Clear();
    List->AddMasked(strip, clFuchsia);
  } catch (...) {
    strip->Free();
    throw;
  }
  strip->Free();
}

}  // namespace

void TfrmMain::MakeLookParts() {
  PictureButtons = Create<TPictureButtonEvents>(this);
  PictureButtons->SetName("PictureButtons");
  // The banners are pictures only.
  for (TMyImage* button :
       {TbFileOpen, TBGenerate, TBGroupsAdd, TBGroupsEdit, TBOptions, TBReport, TBLog, TBFind,
        TBPasswordAdd, TBPasswordDel, TBSave, TBExit, cmdURL, cmdURL2, cmdEmail})
    PictureButtons->WireButton(button);
  TBExit->OnClick = TNotifyEvent(this, &TfrmMain::TBExitClick);
  // A banner's buttons stand under its title band, which stays in sight.
  for (TMyImage* button : {TBGroupsAdd, TBGroupsEdit, TBPasswordAdd, TBPasswordDel})
    button->SetBounds(button->Left(), button->Top() + bannerTitleHeight, button->Width(),
                      button->Height() - bannerTitleHeight);
  LoadImageStrip(ImageListTree, "TREEFOLDERS");
  LoadImageStrip(ImageListTabs, "TABIMAGES");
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
  // The web and mail buttons show their "OFF" pictures until the mouse comes.
  for (TMyImage* button : {cmdURL, cmdURL2, cmdEmail})
    LoadPicture(button, SkinPictureName(AppState.SkinName, button->Name(), TPictureState::Normal));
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
  // Unlike File, Exit, the picture leaves CloseForReal alone: with
  // minimize-on-close it sends the window to the tray.
  Close();
}
