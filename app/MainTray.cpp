// The main window's trip to and from the tray icon, and its closing.
#include "DataModule.h"
#include "DatabaseFile.h"
#include "ForeignCharacters.h"
#include "Global.h"
#include "HelpRouter.h"
#include "ImportQxdb.h"
#include "LogIn.h"
#include "Main.h"
#include "PostLogIn.h"
#include "Settings.h"
#include "Skins.h"

namespace {

bool UnlockFromTrayAsked() {
  if (!DM || !DM->qryOptions->Active()) return false;
  TField* field = DM->qryOptions->FindField("pwdsystray");
  return field && !field->IsNull() && field->AsBoolean();
}

}  // namespace

void TfrmMain::InitTrayAndClosing() {
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TfrmMain::FormKeyDown);
  OnCloseQuery = TCloseQueryEvent(this, &TfrmMain::FormCloseQuery);
  OnClose = TCloseEvent(this, &TfrmMain::FormClose);
  OnDestroy = TNotifyEvent(this, &TfrmMain::FormDestroy);
  ForeignCharacters = new TForeignCharacterGuard;
  TimerMinOnStart->SetOnTimer(TNotifyEvent(this, &TfrmMain::TimerMinOnStartTimer));
  TrayIcon->OnDblClick = TNotifyEvent(this, &TfrmMain::TrayIconDblClick);
  mnuPUTrayOpen->OnClick = TNotifyEvent(this, &TfrmMain::mnuPUTrayOpenClick);
  gridWindowProc_ = GridkxAll->WindowProc();
  GridkxAll->SetWindowProc(TWndMethod(this, &TfrmMain::GridWndProc));
  StoreGridLayoutStep = [this] { StoreGridLayout(tvMain); };
  CloseDatabaseStep = [] {
    if (DatabaseConnected()) CloseDatabase(*DM);
  };
}

bool TfrmMain::TrayWndProc(TMessage& Message) {
  if (Message.Msg == WM_SYSCOMMAND && Message.WParam == SC_MINIMIZE) {
    HideToTray();
    return true;
  }
  if (Message.Msg == WM_ENDSESSION) {
    // The session ends: the program closes now, as File, Exit does, so that
    // the open database is encrypted again before the process goes.
    if (Message.WParam) FileExitClick(this);
    Message.Result = 0;
    return true;
  }
  if (Message.Msg == WM_QUERYENDSESSION) {
    AppState.CloseForReal = true;
    // The session may end without the window's close running.
    ClearPendingClipboard();
    Message.Result = 1;
    inherited::WndProc(Message);
    Message.Result = 1;
    return true;
  }
  return false;
}

void TfrmMain::HideToTray() {
  Hide();
  TrayIcon->SetActive(true);
  SetTag(1);
}

void TfrmMain::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (Key != VK_F4) return;
  // Alt+F4 is the system's close; F4 with Shift (or alone) goes to the tray.
  if (Shift.Contains(ssAlt) && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl)) return;
  Application->Minimize();
  TrayIcon->SetActive(true);
  Hide();
  SetTag(1);
}

void TfrmMain::TimerMinOnStartTimer(TObject*) {
  TimerMinOnStart->SetEnabled(false);
  if (ReadMinToSysTray() && TrayIcon->Tag() == 1) {
    Application->SetShowMainForm(false);
    TrayIcon->SetActive(true);
    Hide();
    SetTag(1);
  }
  TrayIcon->SetTag(0);
}

void TfrmMain::RestoreFromTray() {
  if (Visible()) return;
  if (DatabaseConnected()) {
    if (frmEnterMasterPassword) return;
    if (UnlockFromTrayAsked()) {
      ShowLogInBox();
      return;
    }
  }
  Show();
  SetTag(0);
  // The icon is the way back from the tray; with the window shown it goes.
  TrayIcon->SetActive(false);
}

void TfrmMain::TrayIconDblClick(TObject*) { RestoreFromTray(); }

void TfrmMain::mnuPUTrayOpenClick(TObject*) { RestoreFromTray(); }

void TfrmMain::FormCloseQuery(TObject*, bool& CanClose) {
  if (AppState.CloseForReal) return;
  PostMessageA(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  CanClose = false;
}

void TfrmMain::StopTimers() {
  for (TTimer* timer : {TimerClipboard, TimerSetFocus, TimerMinOnStart, TimerHint})
    timer->SetEnabled(false);
  TimerSetFocus->SetTag(kSetFocusNothing);
}

void TfrmMain::FormClose(TObject*, TCloseAction&) {
  // The program ends: a log-in box still up ends with it and opens nothing,
  // also for an Enter typed before the close and handled after it. A
  // database opened now would stay decrypted.
  Closed = true;
  if (TfrmEnterMasterPassword* box = frmEnterMasterPassword) box->Close();
  // A copied password does not outlive the program.
  ClearPendingClipboard();
  // Nothing of the window's own runs during the close: the work after a
  // log-in would locate a group in a query the close has shut.
  StopTimers();
  // An import copying into the database stops before the database closes:
  // its rows go back and its source is encrypted again.
  CancelRunningImport();
  // The user asked to leave: the window and its tray icon go at once, and
  // what is written back below happens out of sight. On an X display without
  // a window manager the hide waits about two seconds for one, with the window
  // still drawn; an empty region takes it off the screen before that wait.
  if (HandleAllocated()) {
    SetWindowRgn(Handle(), CreateRectRgn(0, 0, 0, 0), FALSE);
    ShowWindow(Handle(), SW_HIDE);
    // Hidden, the window gets its whole shape back for a later show.
    SetWindowRgn(Handle(), nullptr, FALSE);
  }
  TrayIcon->SetActive(false);
  // A failing close of the database must not lose the window's settings: the
  // writes run in every case and the error reaches the user afterwards.
  std::exception_ptr failure;
  try {
    StoreGridLayoutStep();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    CloseDatabaseStep();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  WriteEditing(!EditingLocked());
  if (ReadScreenPos()) {
    WriteScreenLeft(Left());
    WriteScreenTop(Top());
    WriteScreenWidth(Width());
    WriteScreenHeight(Height());
  }
  WriteWarn(StoreState.ConfirmSave);
  Application->HelpCommand(kHelpQuit, 0);
  // No message runs here once the database is closed. The failure is shown
  // and the close goes on: the program ends whatever the close met.
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (...) {
      Application->HandleException(this);
    }
  }
}

void TfrmMain::FormDestroy(TObject*) {
  delete TreeHint;
  TreeHint = nullptr;
  delete ForeignCharacters;
  ForeignCharacters = nullptr;
}

void TfrmMain::GridWndProc(TMessage& Message) {
  gridWindowProc_(Message);
  if (Message.Msg == CM_MOUSELEAVE) GridMouseLeave(GridkxAll);
}

void TfrmMain::GridMouseLeave(TObject*) {
  if (TreeHint) TreeHint->ReleaseHandle();
}
