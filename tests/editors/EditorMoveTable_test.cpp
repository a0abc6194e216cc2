// The editors that size themselves survive a resize handler that frees the
// editor or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxMaskEdit.h"
#include "kxPopupEdit.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"

namespace {

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      move_table::AutoSizingEdit<TkxTextEdit>("TextEdit"),   move_table::AutoSizingEdit<TkxMaskEdit>("MaskEdit"),
      move_table::AutoSizingEdit<TkxSpinEdit>("SpinEdit"),   move_table::AutoSizingEdit<TkxComboBox>("ComboBox"),
      move_table::AutoSizingEdit<TkxPopupEdit>("PopupEdit"), move_table::AutoSizingEdit<TkxCheckBox>("CheckBox"),
      // A style controller's font made larger: every editor it styles takes
      // the new height, one after the other.
      {"TextEditsOfAStyleController",
       [](TForm* AForm) -> TControl* {
         auto* controller = Create<TkxEditStyleController>(AForm);
         TControl* first = nullptr;
         for (int i = 0; i < 2; ++i) {
           auto* e = Create<TkxTextEdit>(AForm);
           e->Style()->SetStyleController(controller);
           if (first) {
             e->SetParent(AForm);
             e->SetBounds(10, 60, 180, 24);
           } else {
             first = e;
           }
         }
         return first;
       },
       {{"ControllerFontSize",
         [](TControl* C) {
           static_cast<TkxTextEdit*>(C)->Style()->StyleController()->Style()->Font()->SetSize(20);
         }}}},
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(FormsTest, EditorMoveTable, EndsTheEditorsOwnCodeOnceAResizeHandlerFreedIt, "the editors",
                    MoveKinds);

}  // namespace
