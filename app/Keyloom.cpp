// Program entry: starts the units in order, runs the application with its main
// window until it closes, and shuts the units down in reverse.
#include <windows.h>

#include "BarCommon.h"
#include "ClassRegistry.h"
#include "DAO.h"
#include "DBLocate.h"
#include "DBTables.h"
#include "Forms.h"
#include "Highlighting.h"
#include "Jpeg.h"
#include "KlTools.h"
#include "Main.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "Winsock.h"
#include "kxDBAdapters.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  TStartupTable units({ClassRegistryUnit, ResStringsUnit, GraphicsUnit, JpegUnit, WinsockUnit,
                       FormsUnit, ToolbarsUnit, DBTablesUnit, DBLocateUnit, DAOUnit, DAOJetVersionUnit,
                       kl::KlToolsUnit, kxDBFilterAdaptersUnit, kxDBDetailAdaptersUnit,
                       LoomHighlightingUnit});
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
