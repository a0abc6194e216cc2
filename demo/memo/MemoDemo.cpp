// The rich memo family's demo program. Its one argument names the form to show:
//   memo_demo.exe 78     painting: keywords, formatted text, selection and marks
#include "ClassRegistry.h"
#include "DemoForms.h"
#include "DemoLauncher.h"
#include "Pictures.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo("Rich memo demo",
                 {{"78", "Rich memo painting", CreateMainForm<TMemoPaintingForm>}},
                 {ClassRegistryUnit, GraphicsUnit, FormsUnit, LoomMemoUnit});
}
