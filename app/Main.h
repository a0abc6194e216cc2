// The main window of Keyloom. Its creation routine makes the components,
// inside the loading bracket, as a stored form would load them.
#pragma once

#include "BalloonHint.h"
#include "BarItemKinds.h"
#include "BarToolbar.h"
#include "ColoredSizeGripSB.h"
#include "CryptFile.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "FindFile.h"
#include "Forms.h"
#include "HelpRouter.h"
#include "Menus.h"
#include "TrayIcon.h"

class TfrmMain : public TForm {
  KL_CLASS(TfrmMain, TForm)
 public:
  explicit TfrmMain(TComponent* AOwner);

  // The menu bar and its menus.
  TBarToolbar* TBToolbar1 = nullptr;
  TBarSubmenuItem* mnuFile = nullptr;
  TBarItem* mnuFileNew = nullptr;
  TBarItem* mnuFileOpen = nullptr;
  TBarItem* mnuFileCloseDatabase = nullptr;
  TBarItem* mnuFileChangeMasterPassword = nullptr;
  TBarSubmenuItem* mnuFileImport = nullptr;
  TBarItem* mnuFileImportPasswords = nullptr;
  TBarItem* mnuFileImportPasswordDatabase = nullptr;
  TBarItem* mnuFileExport = nullptr;
  TBarItem* mnuFileBackup = nullptr;
  TBarItem* mnuFile1 = nullptr;
  TBarItem* mnuFile2 = nullptr;
  TBarItem* mnuFile3 = nullptr;
  TBarItem* mnuFile4 = nullptr;
  TBarItem* mnuFileExit = nullptr;
  TBarSubmenuItem* mnuEdit = nullptr;
  TBarItem* mnuEditUndo = nullptr;
  TBarItem* mnuEditLock = nullptr;
  TBarItem* mnuEditCut = nullptr;
  TBarItem* mnuEditCopy = nullptr;
  TBarItem* mnuEditPaste = nullptr;
  TBarItem* mnuEditSelectAll = nullptr;
  TBarItem* mnuEditFind = nullptr;
  TBarItem* mnuEditLog = nullptr;
  TBarItem* mnuEditOptions = nullptr;
  TBarSubmenuItem* mnuView = nullptr;
  TBarItem* mnuViewColumns = nullptr;
  TBarItem* mnuViewExpiringPasswords = nullptr;
  TBarItem* mnuViewPasswordPanel = nullptr;
  TBarItem* mnuViewPasswordFields = nullptr;
  TBarItem* mnuViewHistory = nullptr;
  TBarSubmenuItem* mnuViewSkins = nullptr;
  TBarItem* mnuSkinLightGrid = nullptr;
  TBarItem* mnuSkinWhiteTexture = nullptr;
  TBarItem* mnuSkinClouds = nullptr;
  TBarItem* mnuSkinGears = nullptr;
  TBarItem* mnuSkinPuzzle = nullptr;
  TBarSubmenuItem* mnuGroups = nullptr;
  TBarItem* mnuGroupsNew = nullptr;
  TBarItem* mnuGroupsEdit = nullptr;
  TBarItem* mnuGroupsExpandCollapse = nullptr;
  TBarItem* mnuGroupsExpandAll = nullptr;
  TBarItem* mnuGroupsCollapseAll = nullptr;
  TBarItem* mnuGroupsDelete = nullptr;
  TBarItem* mnuGroupsReports = nullptr;
  TBarSubmenuItem* mnuPasswords = nullptr;
  TBarItem* mnuPasswordsAdd = nullptr;
  TBarItem* mnuPasswordGenerate = nullptr;
  TBarItem* mnuPasswordsDelete = nullptr;
  TBarItem* mnuPasswordsCreateMultiple = nullptr;
  TBarSubmenuItem* mnuHelp = nullptr;
  TBarItem* mnuHelpContents = nullptr;
  TBarItem* mnuHelpWebsite = nullptr;
  TBarItem* mnuHelpCheckVersion = nullptr;
  TBarItem* mnuHelpTechSupport = nullptr;
  TBarItem* mnuHelpAbout = nullptr;

  // The popup menus.
  TPopupMenu* PUTray = nullptr;
  TMenuItem* mnuPUTrayOpen = nullptr;
  TMenuItem* mnuPUTrayExit = nullptr;
  TPopupMenu* PopupMenuGrid = nullptr;
  TPopupMenu* PopupGroups = nullptr;
  TPopupMenu* PUPasswordPanel = nullptr;
  TPopupMenu* PUMenuHistory = nullptr;
  TPopupMenu* PUNotes = nullptr;

  // The status bar: panel 0 text, panels 1 and 2 drawn by the window.
  TColoredSizeGripSB* SB = nullptr;

  // The non-visual parts.
  TTrayIcon* TrayIcon = nullptr;
  TTimer* TimerClipboard = nullptr;
  TTimer* TimerSetFocus = nullptr;
  TTimer* TimerMinOnStart = nullptr;
  TTimer* TimerHint = nullptr;
  TCryptFile* C = nullptr;
  THelpRouter* HelpRouter = nullptr;
  TBalloonHint* BalloonHint = nullptr;
  TFindFile* FindFileBackup = nullptr;
  TOpenDialog* OpenDialogDB = nullptr;
  TOpenDialog* OpenDialogImport = nullptr;
  TSaveDialog* SaveDialogNew = nullptr;

  // The recent-file items mnuFile1 to mnuFile4, in order.
  TBarItem* RecentFileItem(int Index) const;

 protected:
  void WndProc(TMessage& Message) override;

 private:
  void MakeMenuBar();
  void MakePopupMenus();
  void MakeStatusBar();
  void MakeNonVisualParts();
  void TimerClipboardTimer(TObject* Sender);
  void RecentFileClick(TObject* Sender);
  void FileExitClick(TObject* Sender);
};

extern TfrmMain* frmMain;
