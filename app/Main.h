// The main window of Keyloom. Its creation routine makes the components,
// inside the loading bracket, as a stored form would load them.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "BalloonHint.h"
#include "BarItemKinds.h"
#include "BarToolbar.h"
#include "ColoredSizeGripSB.h"
#include "CryptFile.h"
#include "DBLoomMemo.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "FindFile.h"
#include "Forms.h"
#include "HelpRouter.h"
#include "ImgList.h"
#include "Menus.h"
#include "MouseAwareControls.h"
#include "PictureButtons.h"
#include "StdCtrls.h"
#include "TrayIcon.h"
#include "ktDBTreeList.h"
#include "kxDBDateEdit.h"
#include "kxDBEdit.h"
#include "kxEditRepository.h"
#include "kxEditRepositoryItems.h"
#include "kxEditRepositoryLookupItem.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridLevel.h"
#include "kxLookupComboBox.h"
#include "kxPageControl.h"
#include "kxStyles.h"

class TDM;
class TkxGridPopupMenu;  // Grid popup menu components

class TForeignCharacterGuard;

class TfrmMain : public TForm {
  KL_CLASS_EXTERN(TfrmMain, TForm)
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
  TSaveDialog* SaveDialogDB = nullptr;

  // The picture toolbar: TMyImage buttons with their captions below them.
  TPanel* pnlToolbar = nullptr;
  TMyImage* TbFileOpen = nullptr;
  TMyImage* TBGenerate = nullptr;
  TMyImage* tbGroupsBanner = nullptr;
  TMyImage* TBGroupsAdd = nullptr;
  TMyImage* TBGroupsEdit = nullptr;
  TMyImage* TBOptions = nullptr;
  TMyImage* TBReport = nullptr;
  TMyImage* TBLog = nullptr;
  TMyImage* TBFind = nullptr;
  TMyImage* TBPasswordBanner = nullptr;
  TMyImage* TBPasswordAdd = nullptr;
  TMyImage* TBPasswordDel = nullptr;
  TMyImage* TBSave = nullptr;
  TMyImage* TBExit = nullptr;
  TLabel* lblTbFileOpen = nullptr;
  TLabel* lblTBGenerate = nullptr;
  TLabel* lblTBOptions = nullptr;
  TLabel* lblTBReport = nullptr;
  TLabel* lblTBLog = nullptr;
  TLabel* lblTBFind = nullptr;
  TLabel* lblTBExit = nullptr;

  // The left panel: search row, group tree, expiring passwords.
  TPanel* pnlLeft = nullptr;
  TPanel* pnlLeftTop = nullptr;
  TLabel* lblSearch = nullptr;
  TEdit* txtFind = nullptr;
  TButton* cmdQuickFind = nullptr;
  TShape* ShapeTreeTop = nullptr;
  kt::TktDBTreeList* Treekx = nullptr;
  kt::TktDBTreeListColumn* TreeName = nullptr;
  TSplitter* SplitterExpired = nullptr;
  TkxGrid* GridExpire = nullptr;
  TkxGridLevel* lvExpire = nullptr;
  TkxGridDBTableView* tvExpire = nullptr;
  TkxGridDBColumn* tvExpireDescription = nullptr;
  TkxGridDBColumn* tvExpireRemaining = nullptr;
  TSplitter* Splitter = nullptr;

  // The right panel: the accounts grid and the account panel.
  TPanel* pnlRight = nullptr;
  TkxGrid* GridkxAll = nullptr;
  TkxGridLevel* lvMain = nullptr;
  TkxGridDBTableView* tvMain = nullptr;
  TkxGridDBColumn* tvMainDescription = nullptr;
  TkxGridDBColumn* tvMainID = nullptr;
  TkxGridDBColumn* tvMainPassword = nullptr;
  TkxGridDBColumn* tvMainAssignDate = nullptr;
  TkxGridDBColumn* tvMainExpireDate = nullptr;
  TkxGridDBColumn* tvMainEmail = nullptr;
  TkxGridDBColumn* tvMainURL = nullptr;
  TkxGridDBColumn* tvMainURL2 = nullptr;
  TkxGridDBColumn* tvMainID2 = nullptr;
  TkxGridDBColumn* tvMainNotes = nullptr;
  TkxGridDBColumn* tvMainPasswordID = nullptr;

  TPanel* pnlZoom = nullptr;
  TkxPageControl* PC = nullptr;
  TkxTabSheet* TSInfo = nullptr;
  TkxTabSheet* TSNotes = nullptr;
  TkxTabSheet* TSHistory = nullptr;
  TPanel* pnlZoomIDc = nullptr;
  TLabel* lblIDc = nullptr;
  TButton* cmdIDcCopy = nullptr;
  TkxDBLookupComboBox* txtIDcL = nullptr;
  TkxDBTextEdit* txtIDc = nullptr;
  TPanel* pnlZoomDatec = nullptr;
  TPanel* pnlZoomDateExpirec = nullptr;
  TLabel* lblDateExpirec = nullptr;
  TButton* cmdSetExpire = nullptr;
  TkxDBDateEdit* DateExpirec = nullptr;
  TPanel* pnlZoomDateAssignc = nullptr;
  TLabel* lblDateAssignc = nullptr;
  TkxDBDateEdit* DateAssignc = nullptr;
  TPanel* pnlZoomEmailc = nullptr;
  TLabel* lblEmailc = nullptr;
  TMyImage* cmdEmail = nullptr;
  TkxDBLookupComboBox* txtEmailcl = nullptr;
  TkxDBTextEdit* txtEmailc = nullptr;
  TPanel* pnlZoomURLc = nullptr;
  TLabel* lblURLc = nullptr;
  TMyImage* cmdURL = nullptr;
  TkxDBLookupComboBox* txtURLcL = nullptr;
  TkxDBTextEdit* txtURLc = nullptr;
  TPanel* pnlZoomURL2c = nullptr;
  TLabel* lblURL2c = nullptr;
  TMyImage* cmdURL2 = nullptr;
  TkxDBLookupComboBox* txtURL2cL = nullptr;
  TkxDBTextEdit* txtURL2c = nullptr;
  TPanel* pnlZoomID2c = nullptr;
  TLabel* lblID2c = nullptr;
  TkxDBLookupComboBox* txtID2cL = nullptr;
  TkxDBTextEdit* txtID2c = nullptr;
  TPanel* pnlZoomNotesc = nullptr;
  TLabel* lblNotesc = nullptr;
  TButton* cmdNotesEdit = nullptr;
  TDBLoomMemo* MemoNotes = nullptr;
  TPanel* pnlZoomPasswordc = nullptr;
  TLabel* lblPasswordc = nullptr;
  TButton* cmdPwdCopy = nullptr;
  TButton* cmdGeneratePassword = nullptr;
  TMykxDBLookupComboBox* txtPasswordCL = nullptr;
  TkxDBTextEdit* txtPasswordc = nullptr;
  TPanel* pnlPasswordc = nullptr;
  TDBLoomMemo* MemoNotesTab = nullptr;
  TkxGrid* GridHist = nullptr;
  TkxGridLevel* lvHist = nullptr;
  TkxGridDBTableView* tvHist = nullptr;
  TkxGridDBColumn* tvHistFieldName = nullptr;
  TkxGridDBColumn* tvHistNewValue = nullptr;
  TkxGridDBColumn* tvHistOldValue = nullptr;
  TkxGridDBColumn* tvHistDateChange = nullptr;
  TkxGridDBColumn* tvHistHistoryID = nullptr;

  // The style repository of the grids.
  TkxStyleRepository* StyleRepository = nullptr;
  TkxStyle* GridEven = nullptr;
  TkxStyle* GridOdd = nullptr;
  TkxStyle* GridContent = nullptr;
  TkxStyle* GridSelection = nullptr;
  TkxStyle* GridEdit = nullptr;
  TkxStyle* GridIncSearch = nullptr;
  TkxStyle* GridBackground = nullptr;
  TkxStyle* StyleHeader = nullptr;
  TkxStyle* StyleFindOdd = nullptr;
  TkxStyle* StyleFindEven = nullptr;
  TkxStyle* StyleExpire = nullptr;

  // The edit repository: the plain text item and the six lookup items.
  TkxEditRepository* EditRepository = nullptr;
  TkxEditRepositoryTextItem* repText = nullptr;
  TkxEditRepositoryLookupComboBoxItem* repEmailLookup = nullptr;
  TkxEditRepositoryLookupComboBoxItem* repPasswordLookup = nullptr;
  TkxEditRepositoryLookupComboBoxItem* repIDLookup = nullptr;
  TkxEditRepositoryLookupComboBoxItem* repID2Lookup = nullptr;
  TkxEditRepositoryLookupComboBoxItem* repURLLookup = nullptr;
  TkxEditRepositoryLookupComboBoxItem* repURL2Lookup = nullptr;

  // Folder pictures of the tree (0 closed, 1 open) and of the page tabs.
  TImageList* ImageListTree = nullptr;
  TImageList* ImageListTabs = nullptr;

  // Binds the tree, the grids, the editors and the lookup items to the data
  // module's sources (nil unbinds them).
  void BindDataModule(TDM* Module);

  // The recent-file items mnuFile1 to mnuFile4, in order.
  TBarItem* RecentFileItem(int Index) const;

  // --- The database state (MainDatabase.cpp)
  // The commands, menus, popups, tree and toolbar with a database open, and
  // without one (also the state the window is created in).
  void EnableDatabaseUI();
  void DisableDatabaseUI();
  // The data-bound editors of the account panel.
  void EnableAccountEditors(bool Enabled);
  // The cover over the account's password, as Options.showpassword asks.
  void ApplyShowPasswordMode();
  // "long" (the full path), "short" (the file name less ".qxdb") or "none".
  void SetMainCaption(const AnsiString& Mode);
  // Read-only on every account editor, column and repository item.
  void SetEditingLocked(bool Locked);
  bool EditingLocked() const;
  void mnuFileNewClick(TObject* Sender);
  void mnuFileCloseDatabaseClick(TObject* Sender);
  void mnuFileChangeMasterPasswordClick(TObject* Sender);
  void mnuEditLockClick(TObject* Sender);
  void SBDrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect);
  // Deletes a found file that is a backup of the database BackupsOf, unless
  // it is one of BackupsKept (the newest copies, which a pruning spares
  // whatever their age).
  void FindFileBackupFound(TObject* Sender, const AnsiString& Folder, const TSearchRec& Entry);
  AnsiString BackupsOf;
  std::vector<AnsiString> BackupsKept;

  // --- The look: picture buttons, skins, the Help menu's windows (MainLook.cpp)
  // The hover pictures and pressed look of the picture buttons.
  TPictureButtonEvents* PictureButtons = nullptr;
  // The five skin items, in the order of the skin table.
  std::array<TBarItem*, 5> SkinItems() const;
  void mnuViewSkinsClick(TObject* Sender);
  void SkinItemClick(TObject* Sender);
  void mnuHelpTechSupportClick(TObject* Sender);
  void mnuHelpAboutClick(TObject* Sender);
  void TBExitClick(TObject* Sender);
  // The start-up pictures of the settings' toolbar style.
  void LoadStartupLook();

  // --- Start-up settings, tray and closing (MainStartup.cpp, MainTray.cpp)
  // The hint window for cut-off group names; freed with the window.
  THintWindow* TreeHint = nullptr;
  // Puts "?" for characters the database cannot hold and tells the user;
  // freed with the window.
  TForeignCharacterGuard* ForeignCharacters = nullptr;
  // Brings the stored preferences onto the window, in the creation's order.
  void ApplyStartupSettings();
  // Hides the window to the tray and marks it for the unlock box.
  void HideToTray();
  // Tray double-click and the tray menu's "&Open".
  void RestoreFromTray();
  void TimerMinOnStartTimer(TObject* Sender);
  void TrayIconDblClick(TObject* Sender);
  void mnuPUTrayOpenClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // Ends the program's work: the window goes out of sight at once, a log-in
  // box still up ends, nothing of its own (timers, messages) runs once the
  // database is closed, and a failure of the close is shown without stopping
  // the end of the program.
  void FormClose(TObject* Sender, TCloseAction& Action);
  // Set by FormClose: the program is ending, and no database opens any more.
  bool Closed = false;
  // Stops the window's timers and forgets the work after a log-in.
  void StopTimers();
  void FormDestroy(TObject* Sender);
  void GridMouseLeave(TObject* Sender);
  // The steps of FormClose, replaceable by tests to record their order or
  // make one fail.
  std::function<void()> StoreGridLayoutStep;
  std::function<void()> CloseDatabaseStep;

  // --- The group tree's commands, keys, hint and drag and drop (MainGroups.cpp)
  // The items of PopupGroups, in order.
  TMenuItem* mnuPUGroupsAdd = nullptr;
  TMenuItem* mnuPUGroupsEdit = nullptr;
  TMenuItem* mnuPUGroupsMoveGrouptoTopLevel = nullptr;
  TMenuItem* mnuPUGroupsDelete = nullptr;
  void mnuGroupsNewClick(TObject* Sender);
  void mnuGroupsEditClick(TObject* Sender);
  void mnuGroupsDeleteClick(TObject* Sender);
  void mnuPUGroupsMoveGrouptoTopLevelClick(TObject* Sender);
  void mnuGroupsExpandCollapseClick(TObject* Sender);
  void mnuGroupsExpandAllClick(TObject* Sender);
  void mnuGroupsCollapseAllClick(TObject* Sender);
  void PopupGroupsPopup(TObject* Sender);
  void TreekxChangeNodeEx(TObject* Sender);
  void TreekxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void TreekxKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void TreekxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void TreekxGetImageIndex(TObject* Sender, kt::TktTreeListNode* Node, int& Index);
  void TreekxGetSelectedIndex(TObject* Sender, kt::TktTreeListNode* Node, int& Index);
  void TreekxEditing(TObject* Sender, kt::TktTreeListNode* Node, bool& Allow);
  void TreekxDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                      bool& Accept);
  void TreekxDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void TimerHintTimer(TObject* Sender);
  // The PasswordID values of the accounts grid's selected rows, in the
  // grid's order.
  std::vector<int> SelectedPasswordIDs() const;

  // --- The accounts grid, the History page and the expiry list (MainAccounts.cpp)
  // The history popup's Delete item; its Tag is 1 while its question is open.
  TMenuItem* mnuPUHistDelete() const;
  void tvMainCustomDrawCell(TkxCustomGridTableView* Sender, TkxCanvas* ACanvas,
                            TkxCustomGridCellViewInfo* AViewInfo, bool& ADone);
  void tvMainPasswordCustomDrawCell(TkxCustomGridTableView* Sender, TkxCanvas* ACanvas,
                                    TkxCustomGridCellViewInfo* AViewInfo, bool& ADone);
  void tvHistCustomDrawCell(TkxCustomGridTableView* Sender, TkxCanvas* ACanvas,
                            TkxCustomGridCellViewInfo* AViewInfo, bool& ADone);
  void tvExpireRemainingCustomDrawCell(TkxCustomGridTableView* Sender, TkxCanvas* ACanvas,
                                       TkxCustomGridCellViewInfo* AViewInfo, bool& ADone);
  void tvMainDblClick(TObject* Sender);
  void cmdURLClick(TObject* Sender);
  void cmdURL2Click(TObject* Sender);
  void cmdEmailClick(TObject* Sender);
  // Adding, saving, undoing and deleting accounts, the Edit menu's clipboard
  // commands and Select All, the grids' keys and popups, the History page's
  // commands, the expiry list's way to an account (MainEdit.cpp) and the
  // quick find of the search row (QuickFind.cpp).
  void mnuPasswordsAddClick(TObject* Sender);
  void mnuPasswordsDeleteClick(TObject* Sender);
  void TBSaveClick(TObject* Sender);
  void mnuEditUndoClick(TObject* Sender);
  void mnuEditCutClick(TObject* Sender);
  void mnuEditCopyClick(TObject* Sender);
  void mnuEditPasteClick(TObject* Sender);
  void mnuEditSelectAllClick(TObject* Sender);
  void PopupMenuGridPopup(TObject* Sender);
  void tvMainKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void tvMainInitEdit(TkxCustomGridTableView* Sender, TkxCustomGridTableItem* AItem,
                      TWinControl* AEdit);
  void mnuPUHistDeleteClick(TObject* Sender);
  void tvHistKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void CopyCellContents1Click(TObject* Sender);
  void PUMenuHistoryPopup(TObject* Sender);
  void tvExpireDblClick(TObject* Sender);
  void tvExpireKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void cmdQuickFindClick(TObject* Sender);
  void txtFindKeyPress(TObject* Sender, char& Key);

  // --- Timers and the work after a log-in (MainTimers.cpp)
  void TimerSetFocusTimer(TObject* Sender);
  // Every message the program's loop takes: a key or a mouse button after a
  // log-in and before its work runs keeps that work from the last group.
  void ApplicationMessage(MSG& Msg, bool& Handled);
  // "Calculate Expire Date" beside the account's expiry date (SetExpire.cpp).
  void cmdSetExpireClick(TObject* Sender);

  // --- Account panel and command routing (MainAccountPanel.cpp, MainCommands.cpp)
  // The items of the popups the panel handles.
  TMenuItem* mnuPUGridPasswordPanel() const;
  TMenuItem* mnuPUPanelFields() const;
  TMenuItem* mnuPUPanelHide() const;
  enum { kNotesZoom, kNotesUndo, kNotesRedo, kNotesCut, kNotesCopy, kNotesPaste, kNotesSelectAll };
  TMenuItem* mnuPUNotesItem(int Index) const;
  // The password editor of the pair that shows (the lookup editor when it does).
  TkxCustomEdit* ShownPasswordEditor() const;
  void mnuViewPasswordPanelClick(TObject* Sender);
  // Sizes the date row so that both of its editors show the widest date of
  // Format whole.
  void FitDateRow(const AnsiString& Format);
  void cmdIDCopyClick(TObject* Sender);
  void cmdpwdcopyClick(TObject* Sender);
  void DateExpirecKeyPress(TObject* Sender, char& Key);
  void pnlZoomNotescResize(TObject* Sender);
  void pnlZoomPasswordcMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
  void lblIDcMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void TSInfoMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void pnlPasswordcClick(TObject* Sender);
  void pnlPasswordcMouseEnter(TObject* Sender);
  void txtPasswordcEnter(TObject* Sender);
  void txtPasswordcExit(TObject* Sender);
  void txtPasswordcMouseEnter(TObject* Sender);
  void txtPasswordcMouseLeave(TObject* Sender);
  void txtPasswordCLEnter(TObject* Sender);
  void txtPasswordCLExit(TObject* Sender);
  void txtPasswordCLMouseEnter(TObject* Sender);
  void txtPasswordCLMouseLeave(TObject* Sender);
  // A mouse move over the page control.
  void pnlZoomPasswordcMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PUNotesPopup(TObject* Sender);
  void mnuPUNotesUndoClick(TObject* Sender);
  void mnuPUNotesRedoClick(TObject* Sender);
  void mnuPUNotesCutClick(TObject* Sender);
  void mnuPUNotesCopyClick(TObject* Sender);
  void mnuPUNotesPasteClick(TObject* Sender);
  void mnuPUNotesSelectAllClick(TObject* Sender);
  void mnuFileOpenClick(TObject* Sender);
  void TbFileOpenClick(TObject* Sender);
  void mnuViewExpiringPasswordsClick(TObject* Sender);
  void SplitterExpiredMoved(TObject* Sender);
  void SplitterMoved(TObject* Sender);
  void mnuHelpContentsClick(TObject* Sender);
  void mnuHelpWebsiteClick(TObject* Sender);
  // Opened by Help, Keyloom Website.
  static constexpr const char* WebsiteAddress = "http://www.keyloom.example.com/";
  // The account of the expiry list, the Expiring Accounts box, the quick find
  // or the find dialog shown: its group made current and the only selected
  // one (GoToGroup), its accounts loaded, the account located.
  void GoToAccount(int GroupID, int PasswordID);

  // --- Find dialog (Find.cpp)
  // Edit, Find and the Find picture: the Find dialog, with a database open.
  void mnuEditFindClick(TObject* Sender);
  void InitFind();
  // --- Options and Backup dialogs (Options.cpp, BackupOptions.cpp)
  // Edit, Options and the Options picture: needs a database.
  void mnuEditOptionsClick(TObject* Sender);
  // File, Backup.
  void mnuFileBackupClick(TObject* Sender);
  // --- Update check (Update.cpp)
  // Help, Check for Updates...: the wizard, its command's Tag 1 meanwhile.
  void mnuHelpCheckVersionClick(TObject* Sender);
  // --- Import from another database file (ImportQxdb.cpp)
  // File, Import Passwords, Import Database: the source chosen, refused or
  // named by the import alias, and the import dialog.
  void mnuFileImportPasswordDatabaseClick(TObject* Sender);
  void InitImportDatabaseCommand();
  // --- Export wizard (ExportWizard.cpp)
  // File, Export Passwords: the wizard when the database has accounts.
  void mnuFileExportClick(TObject* Sender);
  void InitExportCommands();
  // --- Delimited-text import (Import.cpp)
  // File, Import Passwords, Import File: the import wizard on the chosen file.
  void mnuFileImportPasswordsClick(TObject* Sender);
  void InitImportCommands();
  // --- Grid popup menu components (MainGridPopupMenus.cpp)
  // The accounts grid's PopupMenuGrid and the history grid's PUMenuHistory,
  // each shown on a cell or the empty part of the grid's data view.
  TkxGridPopupMenu* GridPopupMenuMain = nullptr;
  TkxGridPopupMenu* GridPopupMenuHist = nullptr;
  void MakeGridPopupMenus();
  // A menu pops up only while its AutoPopup is on (the accounts grid's while
  // a database is open).
  void GridPopupMenuPopup(TComponent* ASenderMenu, TkxCustomGridHitTest* AHitTest, int X, int Y,
                          bool& AllowPopup);
  // --- Password generator and bulk account creation (Generator.cpp, CreateMultiple.cpp)
  // Passwords, Generate, the panel's generate button and the Generate
  // picture: with accounts shown; the picture not while editing is locked.
  void mnuPasswordGenerateClick(TObject* Sender);
  void TBGenerateClick(TObject* Sender);
  // Passwords, Create Multiple Accounts: with groups.
  void mnuPasswordsCreateMultipleClick(TObject* Sender);
  void InitGeneratorCommands();
  // --- History viewer, column arrangement, panel fields, notes editor and
  // access log (ViewerCommands.cpp)
  void mnuViewHistoryClick(TObject* Sender);
  void mnuViewColumnsClick(TObject* Sender);
  void mnuViewPasswordFieldsClick(TObject* Sender);
  void cmdNotesEditClick(TObject* Sender);
  void mnuPUNotesZoomClick(TObject* Sender);
  void mnuEditLogClick(TObject* Sender);
  // The accounts grid's double click, then the notes editor on the notes column.
  void tvMainNotesDblClick(TObject* Sender);
  void InitViewerCommands();
  // --- Report dialog (ReportDialog.cpp)
  // Groups, Reports and the Reports picture: the dialog when the database has accounts.
  void mnuGroupsReportsClick(TObject* Sender);
  void InitReportCommands();

 protected:
  void WndProc(TMessage& Message) override;

 private:
  void MakeMenuBar();
  void MakePopupMenus();
  void MakeStatusBar();
  void MakeNonVisualParts();
  void MakeRepositories();
  void MakeToolbar();
  void MakeLeftPanel();
  void MakeRightPanel();
  void MakeAccountPanel();
  void MakeHistoryGrid();
  void MakeLookParts();
  void TimerClipboardTimer(TObject* Sender);
  void RecentFileClick(TObject* Sender);
  void FileExitClick(TObject* Sender);
  // The database state's wiring and start (MainDatabase.cpp).
  void InitDatabaseState();
  void TBToolbar1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void WMNCMouseMove(TMessage& Message);
  // Tray and closing wiring (MainTray.cpp); true when the message was handled.
  void InitTrayAndClosing();
  bool TrayWndProc(TMessage& Message);
  // The accounts grid's own message entry, behind the mouse-leave hook.
  TWndMethod gridWindowProc_;
  void GridWndProc(TMessage& Message);
  // The group tree's wiring (MainGroups.cpp) and the timers' (MainTimers.cpp).
  void InitGroupTree();
  void InitTimers();
  void InitAccountsGrid();
  // Options and Backup dialogs: their menu rows and picture.
  void InitOptionsCommands();
  // Update check: the Help row and the check due after a log-in.
  void InitUpdateCommands();
  // The account commands' wiring (MainEdit.cpp).
  void InitAccountCommands();
  // The question of Delete groups and, on Yes, the deletion: true when it
  // was tried; NextKey then names the group after the deleted ones in
  // display order (Null: none), to go to once the groups are read again.
  bool AskAndDeleteGroups(Variant& NextKey);
  // The node and column the name hint last looked at.
  kt::TktTreeListNode* hintNode_ = nullptr;
  int hintColumn_ = -1;
  // Account panel and command routing
  void InitAccountPanel();
  void InitCommands();
  TWndMethod coverWindowProc_;
  void CoverWndProc(TMessage& Message);
  // Follows the accounts query: each account newly shown gets the cover by
  // the show-password mode.
  TOwnedPtr<TDataLink> shownAccountLink_;
  // The application's message event is the window's while it lives.
  struct TApplicationMessageRelease {
    TfrmMain* form;
    ~TApplicationMessageRelease();
  } applicationMessageRelease_{this};
  void PasswordEditorEnter();
  void PasswordEditorExit();
  void PasswordEditorMouseEnter();
  void PasswordEditorMouseLeave(TkxCustomEdit* Editor);
};

extern TfrmMain* frmMain;
