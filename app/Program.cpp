#include "Program.h"

#include <windows.h>

#include "DataModule.h"
#include "Forms.h"
#include "Global.h"
#include "Main.h"
#include "ProgramUnits.h"
#include "StoreNotifier.h"

int RunKeyloom() {
  TStartupTable units(ProgramUnits());
  try {
    units.Initialize();
    Application->Initialize();
    Application->SetTitle("Keyloom");
    Application->CreateForm(frmMain);
    // The data module right after the main window; the state and the
    // notifications it is given outlive it.
    DM = Create<TDM>(Application, StoreState, AppStoreNotify());
    frmMain->BindDataModule(DM);
    Application->Run();
    // The forms go while the units their components need still run.
    Application->DestroyComponents();
    DM = nullptr;
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), "Keyloom", MB_OK | MB_ICONSTOP);
    return 1;
  }
  units.Finalize();
  return 0;
}
