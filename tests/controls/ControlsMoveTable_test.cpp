// The list box that takes whole rows survives a resize handler that frees it
// or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "Pictures.h"
#include "kxListBox.h"
#include "kxLookAndFeelPainters.h"

namespace {

// The controls' units run for each case, as the program's start-up runs them.
class ControlsUnitsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    units_.Initialize();
  }
  void TearDown() override {
    units_.Finalize();
    FormsTest::TearDown();
  }

 private:
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit, kxThemeManagerUnit,
                        kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit,
                        kxContainerUnit}};
};

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      {"ListBox",
       [](TForm* AForm) -> TControl* {
         auto* l = Create<TkxListBox>(AForm);
         for (const char* item : {"Alpha", "Beta", "Gamma", "Delta"}) l->Items()->Add(item);
         return l;
       },
       {{"IntegralHeight", [](TControl* C) { static_cast<TkxListBox*>(C)->SetIntegralHeight(true); }},
        {"StyleFontSize",
         [](TControl* C) { static_cast<TkxListBox*>(C)->Style()->Font()->SetSize(20); },
         [](TControl* C) { static_cast<TkxListBox*>(C)->SetIntegralHeight(true); }}},
       180,
       101},
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(ControlsUnitsTest, ControlsMoveTable, EndsTheControlsOwnCodeOnceAResizeHandlerFreedIt,
                    "the controls", MoveKinds);

}  // namespace
