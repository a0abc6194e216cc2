// The toolbar family's demo program. Its one argument names the form to show:
//   toolbars_demo.exe 59     a button showing its hint in a balloon
//   toolbars_demo.exe 60     a skinned form with rounded corners
//   toolbars_demo.exe 61     transparent buttons, a coloured size grip, progress bars
//   toolbars_demo.exe 66     a popup menu opened at a point
//   toolbars_demo.exe 69     a menu bar with the chevron and its File menu opened by Alt+F
//   toolbars_demo.exe 83     docks on top and on the left with docked toolbars
//   toolbars_demo.exe 84     a docked toolbar and a floating one beside its form
#include "BarAccessibility.h"
#include "BarCommon.h"
#include "ClassRegistry.h"
#include "DemoForms.h"
#include "DemoLauncher.h"
#include "Pictures.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo("Toolbars demo",
                 {{"59", "Small controls balloon hints", CreateMainForm<TBalloonHintsForm>},
                  {"60", "Small controls skinned form", CreateMainForm<TSkinFormDemo>},
                  {"61", "Small controls III", CreateMainForm<TSmallControlsForm>},
                  {"66", "Toolbars popup menu", CreateMainForm<TPopupMenuDemo>},
                  {"69", "Toolbars menu bar", CreateMainForm<TMenuBarDemo>},
                  {"83", "Toolbars docks", CreateMainForm<TDocksDemo>},
                  {"84", "Toolbars floating windows", CreateMainForm<TFloatingToolbarsDemo>}},
                 {ClassRegistryUnit, GraphicsUnit, FormsUnit, BalloonHintUnit, ToolbarsUnit,
                  BarAccessibilityUnit});
}
