#include "Program.h"

#include <windows.h>

#include "Forms.h"
#include "Main.h"
#include "ProgramUnits.h"

int RunKeyloom() {
  TStartupTable units(ProgramUnits());
  try {
    units.Initialize();
    Application->Initialize();
    Application->SetTitle("Keyloom");
    Application->CreateForm(frmMain);
    Application->Run();
    // The forms go while the units their components need still run.
    Application->DestroyComponents();
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), "Keyloom", MB_OK | MB_ICONSTOP);
    return 1;
  }
  units.Finalize();
  return 0;
}
