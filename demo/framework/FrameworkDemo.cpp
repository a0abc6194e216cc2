// The framework's demo program. Its one argument names the form to show:
//   framework_demo.exe 90     the standard controls
#include "ClassRegistry.h"
#include "DemoForms.h"
#include "DemoLauncher.h"
#include "Pictures.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo("Framework demo",
                 {{"90", "Framework standard controls", CreateMainForm<TStandardControlsForm>}},
                 {ClassRegistryUnit, GraphicsUnit, FormsUnit});
}
