#include "Program.h"

#include <windows.h>

#include "DataModule.h"
#include "DatabaseFile.h"
#include "FileUtils.h"
#include "Forms.h"
#include "Global.h"
#include "LogIn.h"
#include "Main.h"
#include "ProgramUnits.h"
#include "Settings.h"
#include "StoreNotifier.h"
#include "Welcome.h"

TEntryStartedHook& EntryStartedHook() {
  static TEntryStartedHook hook = nullptr;
  return hook;
}

namespace {

// The last safety net on the way out: a database that is still open (one a
// box opened after the main window's close) is closed, and so encrypted,
// before the program ends.
void CloseDatabaseAtExit() {
  if (!DM || !DM->DB->Connected()) return;
  try {
    CloseDatabase(*DM);
  } catch (...) {
    Application->HandleException(Application);
  }
}

}  // namespace

int RunKeyloom() {
  TStartupTable units(ProgramUnits());
  HANDLE mutex = nullptr;
  try {
    units.Initialize();
    Application->Initialize();
    if (EntryStartedHook()) EntryStartedHook()();
    if (HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kSingleInstanceMutexName)) {
      CloseHandle(other);
      ShowInfo("Sorry, only one instance of Keyloom is allowed!");
      units.Finalize();
      return 0;
    }
    mutex = CreateMutexA(nullptr, TRUE, kSingleInstanceMutexName);
    Application->SetTitle("Keyloom");
    Application->CreateForm(frmMain);
    // Without the remembered password the window shows itself at creation;
    // with it the log-in box decides.
    if (!FileExists(AppState.RememberedPasswordFileName) || !ReadMinToSysTray()) frmMain->Show();
    // The data module right after the main window; the state and the
    // notifications it is given outlive it.
    DM = Create<TDM>(Application, StoreState, AppStoreNotify());
    frmMain->BindDataModule(DM);
    // Settings the start could not store are told once, before the log-in.
    ShowUnstoredSettingsNotice();
    if (DatabasePathExists()) {
      ShowLogInBox();
    } else {
      frmMain->Show();
      ShowWelcomeBox();
    }
    Application->Run();
    CloseDatabaseAtExit();
    // The forms go while the units their components need still run.
    Application->DestroyComponents();
    DM = nullptr;
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), "Keyloom", MB_OK | MB_ICONSTOP);
    if (mutex) CloseHandle(mutex);
    return 1;
  }
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  units.Finalize();
  return 0;
}
