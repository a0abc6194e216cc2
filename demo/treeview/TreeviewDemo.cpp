// The tree view family's demo program. Its one argument names the form to show:
//   treeview_demo.exe 42     HTML captions and the HTML hint window
//   treeview_demo.exe 44     custom scroll bars
#include "ClassRegistry.h"
#include "DemoForms.h"
#include "DemoLauncher.h"
#include "KlScrollBar.h"
#include "Pictures.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo(
      "Tree view demo",
      {{"42", "Tree view HTML captions and hint window", CreateMainForm<THTMLCaptionsForm>},
       {"44", "Tree view custom scroll bars", CreateMainForm<TScrollBarsForm>}},
      {ClassRegistryUnit, GraphicsUnit, FormsUnit, kl::KlScrollBarUnit});
}
