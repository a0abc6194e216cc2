/*
 * Builds the main window in code and takes the messages it must see before the framework does. The
 * constructor sets the paths, runs the Make steps while the form is marked as loading, then loads
 * the look and lets the Init steps work on the finished parts. The parts are kept in the form's
 * fields, which the log-in box also reaches through frmMain. A step may use what an earlier one
 * made, so their order counts. Once the window runs, small handlers serve the clipboard timer, the
 * recent files and the exit commands.
 */
#include "Main.h"

#include "FileUtils.h"
#include "FormatSettings.h"
#include "Global.h"
#include "Menus.h"
#include "Settings.h"

// Null until the constructor's first statement sets it, so the steps after that can already reach
// the form through it, though its parts are not made yet.
TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {
  frmMain = this;
  // The paths and the date pattern come first: every later step reads them.
  StoreState.ProgramDir = ExtractFilePath(ParamStr(0));
  StoreState.IniFileName = StoreState.ProgramDir + "qx.ini";
  StoreState.WorkDir = WorkDirFor(StoreState.ProgramDir);
  // Despite its extension this is a data file, not a library: the log-in code reads the remembered
  // master password from it and writes it back whole.
  AppState.RememberedPasswordFileName = StoreState.ProgramDir + "clborr.dll";
  StoreState.MasterPassword = "";
  StoreState.StoredDateFormat = StoredDatePatternFor(FormatSettings().ShortDateFormat);
  BeginLoading();
  SetName("frmMain");
  SetCaption(" Keyloom");
  SetBounds(0, 0, 672, 462);
  SetPosition(poDefaultPosOnly);
  // A null module name means the running program's own file, so the icon resource must be linked
  // into it under this name.
  Icon()->SetHandle(LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
  MakeMenuBar();
  MakePopupMenus();
  MakeRepositories();
  MakeStatusBar();
  MakeToolbar();
  MakeLeftPanel();
  MakeRightPanel();
  // Must follow MakePopupMenus, because the tray icon is given PUTray in there.
  MakeNonVisualParts();
  MakeGridPopupMenus();  // Grid popup menu components
  MakeLookParts();
  EndLoading();
  LoadStartupLook();
  LoadRecentFiles();
  // MakeNonVisualParts leaves this timer off with an interval of 0. Only the interval is set here,
  // from the stored setting; the countdown starts when something enables the timer.
  TimerClipboard->SetInterval(ClipboardTimerInterval(ReadClipboardTimer()));
  InitDatabaseState();
  InitTrayAndClosing();
  InitGroupTree();
  InitTimers();
  InitAccountsGrid();
  // Account panel and command routing
  InitAccountPanel();
  InitCommands();
  InitFind();  // Find dialog
  // Options and Backup dialogs
  InitOptionsCommands();
  InitUpdateCommands();         // Update check
  InitImportDatabaseCommand();  // Import from another database file
  InitExportCommands();         // Export wizard
  InitImportCommands();         // Delimited-text import
  // Password generator and bulk account creation
  InitGeneratorCommands();
  // History viewer, column arrangement, panel fields, notes editor and access log
  InitViewerCommands();
  InitReportCommands();  // Report dialog
  ApplyStartupSettings();
}

namespace {

// Owner and Parent play different parts: Owner is the component the item belongs to, Parent the
// menu it appears in, after the items already added. A Key of 0 means no shortcut. Names have to
// differ within one owner, or they clash.
template <class T>
T* MakeItem(TComponent* Owner, TBarCustomItem* Parent, const char* Name, const char* Caption,
            TShortCut Key = 0) {
  T* item = Create<T>(Owner);
  item->SetName(Name);
  item->SetCaption(Caption);
  if (Key) item->SetShortCut(Key);
  Parent->Add(item);
  return item;
}

TShortCut Ctrl(WORD Key) { return ShortCut(Key, TShiftState{ssCtrl}); }
// For keys that act without a modifier, such as F2 or Insert.
TShortCut Plain(WORD Key) { return ShortCut(Key, TShiftState()); }

}  // namespace

// Items appear in the order of the calls, so moving a line moves the entry on the screen. Just the
// recent files and Exit get their click handlers here; the other items leave this method with a
// name, a caption and perhaps a shortcut.
void TfrmMain::MakeMenuBar() {
  TBToolbar1 = Create<TBarToolbar>(this);
  TBToolbar1->SetName("TBToolbar1");
  TBToolbar1->SetAlign(alTop);
  TBToolbar1->SetCaption("Menu");
  TBToolbar1->SetMenuBar(true);
  // The items' shortcuts (Ctrl+L, F2 ...) work wherever the focus is in the window.
  TBToolbar1->SetProcessShortCuts(true);
  TBToolbar1->SetParent(this);
  TBarCustomItem* bar = TBToolbar1->Items();
  // The three helpers capture the form, so it owns every item in the bar, however deep the item
  // sits in the submenus.
  auto item = [this](TBarCustomItem* Parent, const char* Name, const char* Caption,
                     TShortCut Key = 0) {
    return MakeItem<TBarItem>(this, Parent, Name, Caption, Key);
  };
  auto submenu = [this](TBarCustomItem* Parent, const char* Name, const char* Caption) {
    return MakeItem<TBarSubmenuItem>(this, Parent, Name, Caption);
  };
  // Separators get no name and no field; they can be reached only through their parent's items.
  auto separator = [this](TBarCustomItem* Parent) { Parent->Add(Create<TBarSeparatorItem>(this)); };

  mnuFile = submenu(bar, "mnuFile", "&File");
  mnuFileNew = item(mnuFile, "mnuFileNew", "&New...");
  mnuFileOpen = item(mnuFile, "mnuFileOpen", "&Open...", Plain(VK_F2));
  mnuFileCloseDatabase = item(mnuFile, "mnuFileCloseDatabase", "&Close Database");
  separator(mnuFile);
  mnuFileChangeMasterPassword =
      item(mnuFile, "mnuFileChangeMasterPassword", "Change &Master Password...");
  separator(mnuFile);
  mnuFileImport = submenu(mnuFile, "mnuFileImport", "&Import Passwords...");
  mnuFileImportPasswords = item(mnuFileImport, "mnuFileImportPasswords", "&Import File...");
  mnuFileImportPasswordDatabase =
      item(mnuFileImport, "mnuFileImportPasswordDatabase", "Import Database...");
  mnuFileExport = item(mnuFile, "mnuFileExport", "&Export Passwords...");
  mnuFileBackup = item(mnuFile, "mnuFileBackup", "&Backup...");
  separator(mnuFile);
  // Holds the addresses of the fields, not their values, so that the loop can fill them in. The
  // four items start hidden with empty captions and share one handler, which tells them apart by
  // its Sender.
  TBarItem** recent[] = {&mnuFile1, &mnuFile2, &mnuFile3, &mnuFile4};
  for (int i = 0; i < 4; ++i) {
    // Names count from 1 while i counts from 0: i = 0 gives mnuFile1. RecentFileItem uses the same
    // numbering from 1.
    AnsiString name = "mnuFile" + IntToStr(i + 1);
    *recent[i] = item(mnuFile, name.c_str(), "");
    (*recent[i])->SetVisible(false);
    (*recent[i])->OnClick = TNotifyEvent(this, &TfrmMain::RecentFileClick);
  }
  separator(mnuFile);
  mnuFileExit = item(mnuFile, "mnuFileExit", "E&xit");
  mnuFileExit->OnClick = TNotifyEvent(this, &TfrmMain::FileExitClick);

  mnuEdit = submenu(bar, "mnuEdit", "&Edit");
  mnuEditUndo = item(mnuEdit, "mnuEditUndo", "&Undo", Ctrl('Z'));
  mnuEditLock = item(mnuEdit, "mnuEditLock", "Lock Editing", Ctrl('L'));
  separator(mnuEdit);
  mnuEditCut = item(mnuEdit, "mnuEditCut", "Cut", Ctrl('X'));
  mnuEditCopy = item(mnuEdit, "mnuEditCopy", "&Copy", Ctrl('C'));
  mnuEditPaste = item(mnuEdit, "mnuEditPaste", "&Paste", Ctrl('V'));
  mnuEditSelectAll = item(mnuEdit, "mnuEditSelectAll", "Select All", Ctrl('A'));
  separator(mnuEdit);
  mnuEditFind = item(mnuEdit, "mnuEditFind", "&Find...", Ctrl('F'));
  mnuEditLog = item(mnuEdit, "mnuEditLog", "View &Access Log...");
  mnuEditOptions = item(mnuEdit, "mnuEditOptions", "&Options...", Ctrl('O'));

  mnuView = submenu(bar, "mnuView", "&View");
  mnuViewColumns = item(mnuView, "mnuViewColumns", "&Arrange Columns...");
  mnuViewExpiringPasswords =
      item(mnuView, "mnuViewExpiringPasswords", "&Expiring Passwords", Plain(VK_F8));
  mnuViewPasswordPanel = item(mnuView, "mnuViewPasswordPanel", "&Password Panel", Plain(VK_F9));
  mnuViewPasswordFields = item(mnuView, "mnuViewPasswordFields", "Select Panel Fields...");
  mnuViewHistory = item(mnuView, "mnuViewHistory", "History...");
  mnuViewSkins = submenu(mnuView, "mnuViewSkins", "S&kins");
  // Set separately because the submenu helper takes no key.
  mnuViewSkins->SetShortCut(Ctrl('K'));
  mnuSkinLightGrid = item(mnuViewSkins, "mnuSkinLightGrid", "Light Grid");
  mnuSkinWhiteTexture = item(mnuViewSkins, "mnuSkinWhiteTexture", "White Texture");
  mnuSkinClouds = item(mnuViewSkins, "mnuSkinClouds", "Clouds");
  mnuSkinGears = item(mnuViewSkins, "mnuSkinGears", "Gears");
  mnuSkinPuzzle = item(mnuViewSkins, "mnuSkinPuzzle", "Puzzle");

  mnuGroups = submenu(bar, "mnuGroups", "&Groups");
  mnuGroupsNew = item(mnuGroups, "mnuGroupsNew", "&New...");
  mnuGroupsEdit = item(mnuGroups, "mnuGroupsEdit", "&Edit...");
  separator(mnuGroups);
  mnuGroupsExpandCollapse =
      item(mnuGroups, "mnuGroupsExpandCollapse", "Expand/Collapse Group", Plain(VK_F3));
  mnuGroupsExpandAll = item(mnuGroups, "mnuGroupsExpandAll", "Expand All");
  mnuGroupsCollapseAll = item(mnuGroups, "mnuGroupsCollapseAll", "Collapse All");
  separator(mnuGroups);
  mnuGroupsDelete = item(mnuGroups, "mnuGroupsDelete", "&Delete");
  separator(mnuGroups);
  mnuGroupsReports = item(mnuGroups, "mnuGroupsReports", "&Reports...", Ctrl('R'));

  mnuPasswords = submenu(bar, "mnuPasswords", "&Passwords");
  mnuPasswordsAdd = item(mnuPasswords, "mnuPasswordsAdd", "&Add...", Plain(VK_INSERT));
  mnuPasswordGenerate = item(mnuPasswords, "mnuPasswordGenerate", "&Generate");
  mnuPasswordsDelete = item(mnuPasswords, "mnuPasswordsDelete", "&Delete");
  separator(mnuPasswords);
  mnuPasswordsCreateMultiple =
      item(mnuPasswords, "mnuPasswordsCreateMultiple", "Create Multiple Accounts...");

  mnuHelp = submenu(bar, "mnuHelp", "&Help");
  mnuHelpContents = item(mnuHelp, "mnuHelpContents", "&Help", Plain(VK_F1));
  mnuHelpWebsite = item(mnuHelp, "mnuHelpWebsite", "&Keyloom Website");
  mnuHelpCheckVersion = item(mnuHelp, "mnuHelpCheckVersion", "Check for Updates...");
  separator(mnuHelp);
  mnuHelpTechSupport = item(mnuHelp, "mnuHelpTechSupport", "&Generate Tech Support Info...");
  mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", "&About Keyloom...");
}

// The helper creates the entries without names, so code finds them by their place in the caption
// list. Adding, removing or reordering a caption means checking each use of Items(n) on that menu.
void TfrmMain::MakePopupMenus() {
  auto popup = [this](const char* Name, std::initializer_list<const char*> Captions) {
    TPopupMenu* menu = Create<TPopupMenu>(this);
    menu->SetName(Name);
    for (const char* caption : Captions) {
      TMenuItem* item = Create<TMenuItem>(this);
      item->SetCaption(caption);
      menu->Items()->Add(item);
    }
    return menu;
  };
  PUTray = popup("PUTray", {"&Open", "E&xit"});
  // Place 0 is Open and place 1 is Exit. Swapping the captions alone would put the exit handler on
  // the entry that reads Open.
  mnuPUTrayOpen = PUTray->Items()->Items(0);
  mnuPUTrayOpen->SetName("mnuPUTrayOpen");
  mnuPUTrayExit = PUTray->Items()->Items(1);
  mnuPUTrayExit->SetName("mnuPUTrayExit");
  mnuPUTrayExit->OnClick = TNotifyEvent(this, &TfrmMain::FileExitClick);
  PopupMenuGrid =
      popup("PopupMenuGrid", {"&Add...", "Arrange &Columns...", "Show &Password Panel", "&Delete"});
  PopupGroups = popup("PopupGroups",
                      {"&Add New Group...", "&Edit...", "Move Group to Top Level", "&Delete..."});
  PUPasswordPanel =
      popup("PUPasswordPanel", {"&Select Panel Fields...", "&Hide Password Panel..."});
  PUMenuHistory = popup("PUMenuHistory", {"Copy Cell Contents", "Delete"});
  PUNotes = popup("PUNotes", {"&Zoom", "Undo", "Redo", "Cut", "Copy", "Paste", "Select All"});
  // Places 0 and 6 are Zoom and Select All. An entry inserted between them would move Select All
  // to 7 and leave Ctrl+A on its neighbour.
  PUNotes->Items()->Items(0)->SetShortCut(ShortCut(VK_F5, {}));
  PUNotes->Items()->Items(6)->SetShortCut(Ctrl('A'));
}

// Panels are numbered in the order they are added: 0 shows plain text, while 1 and 2 are
// owner-drawn and get their content from the bar's drawing event instead of a text.
void TfrmMain::MakeStatusBar() {
  SB = Create<TColoredSizeGripSB>(this);
  SB->SetName("SB");
  SB->SetParent(this);
  const std::pair<int, TStatusPanelStyle> panels[] = {
      {290, psText}, {50, psOwnerDraw}, {20, psOwnerDraw}};
  for (auto [width, style] : panels) {
    TStatusPanel* panel = SB->Panels()->Add();
    panel->SetWidth(width);
    panel->SetStyle(style);
  }
}

// Timers are created switched off, so that none ticks before the window is ready; the code that
// needs one enables it. Only the clipboard timer gets its handler here.
void TfrmMain::MakeNonVisualParts() {
  auto timer = [this](const char* Name, unsigned Interval) {
    TTimer* t = Create<TTimer>(this);
    t->SetName(Name);
    t->SetEnabled(false);
    t->SetInterval(Interval);
    return t;
  };
  TimerClipboard = timer("TimerClipboard", 0);
  TimerClipboard->SetOnTimer(TNotifyEvent(this, &TfrmMain::TimerClipboardTimer));
  // The log-in box sets this timer's Tag to 1 and enables it once the database is open.
  TimerSetFocus = timer("TimerSetFocus", 10);
  // Enabled by the log-in box after an automatic log-in, which it recognises by the tray icon's
  // Tag of 1. It is started just after TimerSetFocus, so at 250 ms against 10 ms the focus tick
  // falls due first.
  TimerMinOnStart = timer("TimerMinOnStart", 250);
  TimerHint = timer("TimerHint", 2000);

  TrayIcon = Create<TTrayIcon>(this);
  TrayIcon->SetName("TrayIcon");
  TrayIcon->SetPopupMenu(PUTray);
  // Shown only while the window waits in the tray.
  TrayIcon->SetActive(false);
  // The remembered password's scrambler.
  C = Create<TCryptFile>(this);
  C->SetName("C");
  C->SetIntKey(97226583);
  HelpRouter = Create<THelpRouter>(this);
  HelpRouter->SetName("HelpRouter");
  // The help is a compiled HTML file: its viewer lives in this process and
  // ends with it.
  HelpRouter->SetHelpType(htHTMLhelp);
  HelpRouter->SetCHMPopupTopics("CSHelp.txt");
  HelpRouter->SetValidateID(false);
  BalloonHint = Create<TBalloonHint>(this);
  BalloonHint->SetName("BalloonHint");
  FindFileBackup = Create<TFindFile>(this);
  FindFileBackup->SetName("FindFileBackup");
  // Files in the older .pdb form do not match this pattern, so the search passes them by.
  FindFileBackup->SetFilename("*.qxdb");
  // The pruning of old backups looks at the backup folder alone: copies the
  // user keeps below it are not the program's to delete.
  FindFileBackup->SetSubfolders(false);

  OpenDialogDB = Create<TOpenDialog>(this);
  OpenDialogDB->SetName("OpenDialogDB");
  OpenDialogDB->SetTitle("Open Password Database");
  // The filter is a row of label and pattern pairs split by bars. The first pair is the one
  // preselected, so .pdb files stay out of sight until the user picks the second.
  OpenDialogDB->SetFilter("*.qxdb 3.x files (*.qxdb)|*.qxdb|*.pdb 2.x files|*.pdb");
  OpenDialogImport = Create<TOpenDialog>(this);
  OpenDialogImport->SetName("OpenDialogImport");
  OpenDialogImport->SetTitle("Import File");
  OpenDialogImport->SetFilter("*.txt files (*.txt)|*.txt");
  SaveDialogDB = Create<TSaveDialog>(this);
  SaveDialogDB->SetName("SaveDialogDB");
}

// Works as a one-shot: after clearing it turns itself off, and has to be enabled again for the
// next countdown. The clearing comes first, so if it throws, the timer stays on and the next tick
// tries again.
void TfrmMain::TimerClipboardTimer(TObject*) {
  ClearClipboardContent();
  TimerClipboard->SetEnabled(false);
}

// Index counts from 1: 1 gives mnuFile1 and 4 gives mnuFile4, while 0 or 5 gives null, which a
// caller looping past the end must expect. The fields are read at each call, so MakeMenuBar must
// have run.
TBarItem* TfrmMain::RecentFileItem(int Index) const {
  TBarItem* const items[] = {mnuFile1, mnuFile2, mnuFile3, mnuFile4};
  return Index >= 1 && Index <= 4 ? items[Index - 1] : nullptr;
}

void TfrmMain::RecentFileClick(TObject* Sender) {
  // The caption without its "&1 " prefix.
  OpenRecentFile(static_cast<TBarItem*>(Sender)->Caption().substr(3));
}

// Serves both the File menu and the tray menu. The flag is set before Close, because the form's
// close handling runs inside that call and could not see a later change.
void TfrmMain::FileExitClick(TObject*) {
  AppState.CloseForReal = true;
  Close();
}

// The order of the tests decides who gets a message. One that is taken here returns at once and
// never reaches the inherited procedure; TrayWndProc reports by its result whether it took the
// message. Whatever is left goes to the framework.
void TfrmMain::WndProc(TMessage& Message) {
  if (Message.Msg == WM_MARKCLIPBOARD) {
    MarkClipboardContentPrivate();
    return;
  }
  if (TrayWndProc(Message)) return;
  // WMNCMouseMove has the last word on this message: anything the framework should still do with
  // it must be started from there.
  if (Message.Msg == WM_NCMOUSEMOVE) {
    WMNCMouseMove(Message);
    return;
  }
  // Windows uses the low four bits of WParam itself, so they are masked off before comparing:
  // 0xF105 becomes 0xF100, SC_KEYMENU. The low word of LParam is the key; Space is left out so
  // that Alt+Space still opens the system menu, and nothing is handed on while a window has
  // captured the mouse. If no hook takes the key, the message goes on to the inherited procedure.
  if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) == SC_KEYMENU &&
      LOWORD(Message.LParam) != VK_SPACE && !GetCapture()) {
    // The framework hands the menu keys of the other forms to the
    // application's hooks, where the menu bar takes them, but not those of
    // the main form: it hands them on itself.
    if (Perform(CM_APPSYSCOMMAND, 0, reinterpret_cast<LPARAM>(&Message)) != 0) return;
  }
  inherited::WndProc(Message);
}

KL_CLASS_IMPL(TfrmMain)
