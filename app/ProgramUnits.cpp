#include "ProgramUnits.h"

#include "BalloonHint.h"
#include "BarAccessibility.h"
#include "BarCommon.h"
#include "BitmapHelpers.h"
#include "ClassRegistry.h"
#include "DAO.h"
#include "DBLocate.h"
#include "DBTables.h"
#include "Forms.h"
#include "GIFImage.h"
#include "HelpRouter.h"
#include "Highlighting.h"
#include "Jpeg.h"
#include "KlHook.h"
#include "KlTools.h"
#include "KlUxTheme.h"
#include "LoomMemo.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "Winsock.h"
#include "kxDBAdapters.h"
#include "kxFormatController.h"
#include "kxValueTypes.h"

std::vector<TUnitEntry> ProgramUnits() {
  return {ClassRegistryUnit,
          ResStringsUnit,
          GraphicsUnit,
          JpegUnit,
          WinsockUnit,
          HelpRouterUnit,  // before the forms: released after the router is gone
          FormsUnit,
          BitmapHelpersUnit,
          GIFImageUnit,
          ToolbarsUnit,
          BarAccessibilityUnit,
          BalloonHintUnit,
          DBTablesUnit,
          DBLocateUnit,
          DAOUnit,
          DAOJetVersionUnit,
          kl::KlToolsUnit,
          kl::KlUxThemeUnit,
          kl::KlHookUnit,
          ValueTypesUnit,
          kxFormatControllerUnit,
          kxDBFilterAdaptersUnit,
          kxDBDetailAdaptersUnit,
          LoomHighlightingUnit,
          LoomMemoUnit};
}
