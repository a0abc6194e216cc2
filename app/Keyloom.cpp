// Program entry: starts the units in order, runs the application with its main
// window until it closes, and shuts the units down in reverse.
#include <windows.h>

#include "Forms.h"
#include "Main.h"
#include "ProgramUnits.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  TStartupTable units(ProgramUnits());
  try {
    units.Initialize();
    Application->Initialize();
    Application->SetTitle("Keyloom");
    Application->CreateForm(frmMain);
    Application->Run();
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), "Keyloom", MB_OK | MB_ICONSTOP);
    return 1;
  }
  units.Finalize();
  return 0;
}
