// The control family's demo program. Its one argument names the form to show:
//   controls_demo.exe 92     the look-and-feel painters
//   controls_demo.exe 93     the scroll bars and the custom control's own bars
//   controls_demo.exe 35     the second page-control family
//   controls_demo.exe 30     the push button
//   controls_demo.exe 28     the container control
//   controls_demo.exe 33     the tab control in its four styles
//   controls_demo.exe 29     the list box and a popup window
//   controls_demo.exe 34     the page control and its go dialog
#include "ClassRegistry.h"
#include "DemoForms.h"
#include "DemoLauncher.h"
#include "Pictures.h"
#include "ktPageControl.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxPCPainters.h"
#include "kxPCStylePainters.h"
#include "kxPageControl.h"
#include "kxPopupWindow.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo(
      "Controls demo",
      {{"92", "Controls look-and-feel painters", CreateMainForm<TPainterGalleryForm>},
       {"93", "Controls scroll bars", CreateMainForm<TScrollBarForm>},
       {"35", "Controls second page-control family", CreateMainForm<TPageControlGalleryForm>},
       {"30", "Controls push button", CreateMainForm<TButtonForm>},
       {"28", "Controls container", CreateMainForm<TContainerForm>},
       {"33", "Controls tab control", CreateMainForm<TTabControlForm>},
       {"29", "Controls list box", CreateMainForm<TListBoxForm>},
       {"34", "Controls page control", CreateMainForm<TPageControlForm>}},
      {ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit, kxThemeManagerUnit,
       kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit, ktPageControlUnit,
       kxContainerUnit, kxPopupWindowUnit, kxPCPaintersUnit, kxPCStylePaintersUnit,
       kxPageControlUnit});
}
