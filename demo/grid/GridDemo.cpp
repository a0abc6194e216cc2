// The grid family's demo program. Its one argument names the form to show:
//   grid_demo.exe 145     a grid with three top levels on tabs at the left
#include "ClassRegistry.h"
#include "DemoLauncher.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxGrid.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxNavigator.h"
#include "kxPopupWindow.h"
#include "kxStyles.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

// The views of the table kinds come with their own forms; until then a view
// of the base class stands on each level.
class TDemoView : public TkxCustomGridView {
  KL_CLASS(TDemoView, TkxCustomGridView)
 public:
  explicit TDemoView(TComponent* AOwner) : TkxCustomGridView(AOwner) {}
};

// Three top levels on tabs at the left, with the detail frame, the second
// tab active.
class TLevelTabsForm : public TForm {
  KL_CLASS(TLevelTabsForm, TForm)
 public:
  explicit TLevelTabsForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(80, 80, 520, 360);
    SetColor(clBtnFace);
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(12, 12, 480, 300);
    TkxGridLevelOptions* options = grid->RootLevelOptions();
    options->SetDetailTabsPosition(dtpLeft);
    options->SetDetailFrameWidth(2);
    TkxGridLevel* second = nullptr;
    for (const char* caption : {"Accounts", "History", "Expiring"}) {
      TkxGridLevel* level = grid->RootLevel()->Add(this);
      level->SetCaption(caption);
      auto* view = static_cast<TDemoView*>(TDemoView::StaticClass().CreateForControl(grid));
      level->SetGridView(view);
      if (!second && level->Index() == 1) second = level;
    }
    grid->SetActiveLevel(second);
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo("Grid demo", {{"145", "Grid level tabs", CreateMainForm<TLevelTabsForm>}},
                 {ResStringsUnit, ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                  kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxStylesUnit,
                  kxControlsUnit, kxContainerUnit, kxPopupWindowUnit, kxGridUnit, kxNavigatorUnit});
}
