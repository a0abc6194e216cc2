// The editor family's demo program. Its one argument names the form to show:
//   editors_demo.exe 109    the text layout: wrapped, justified, dots, highlight
#include "ClassRegistry.h"
#include "DemoForms.h"
#include "DemoLauncher.h"
#include "Pictures.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo("Editors demo", {{"109", "Editors text layout", CreateMainForm<TTextLayoutForm>}},
                 {ClassRegistryUnit, GraphicsUnit, FormsUnit});
}
