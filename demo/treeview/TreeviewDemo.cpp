// The tree view family's demo program. Its one argument names the form to show:
//   treeview_demo.exe 42     HTML captions and the HTML hint window
//   treeview_demo.exe 44     custom scroll bars
//   treeview_demo.exe 46     advanced combo boxes
//   treeview_demo.exe 48     the header control
//   treeview_demo.exe 52     tree rows: stripes, selection, locked column, password, lines
//   treeview_demo.exe 53     check-box tree: lines, buttons, check and radio boxes, images
//   treeview_demo.exe 54     the mouse: check box clicks, the expand button, a frame, hot tracking
//   treeview_demo.exe 56     click sorting with an extra sort section, a multiple selection
//   treeview_demo.exe 58     a line hint over an entry too long for its column
#include "ClassRegistry.h"
#include "DemoForms.h"
#include "DemoLauncher.h"
#include "KlHeader.h"
#include "KlScrollBar.h"
#include "KlTreeStartup.h"
#include "Pictures.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo(
      "Tree view demo",
      {{"42", "Tree view HTML captions and hint window", CreateMainForm<THTMLCaptionsForm>},
       {"44", "Tree view custom scroll bars", CreateMainForm<TScrollBarsForm>},
       {"46", "Tree view advanced combo boxes", CreateMainForm<TAdvancedComboForm>},
       {"48", "Tree view header", CreateMainForm<THeaderForm>},
       {"52", "Tree view rows", CreateMainForm<TTreeRowsForm>},
       {"53", "Tree view check boxes", CreateMainForm<TTreeChecksForm>},
       {"54", "Tree view mouse", CreateMainForm<TTreeMouseForm>},
       {"56", "Tree view sorting and selection", CreateMainForm<TTreeSortingForm>},
       {"58", "Tree view line hints", CreateMainForm<TTreeLineHintsForm>}},
      {ClassRegistryUnit, GraphicsUnit, FormsUnit, kl::KlScrollBarUnit, kl::KlHeaderUnit,
       KlTreeUnit});
}
