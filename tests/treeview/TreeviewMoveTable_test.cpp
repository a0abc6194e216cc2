// The tree view's scroll bar that sizes itself survives a resize handler
// that frees it or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "support/KlScrollBar.h"

namespace {

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      {"ScrollBar",
       [](TForm* AForm) -> TControl* {
         auto* b = Create<kl::TKlScrollBar>(AForm);
         b->SetUseSystemMetrics(false);
         return b;
       },
       // Turned upright it swaps its width and height; the system's metrics
       // give it the system's thickness.
       {{"Kind", [](TControl* C) { static_cast<kl::TKlScrollBar*>(C)->SetKind(sbVertical); }},
        {"UseSystemMetrics",
         [](TControl* C) { static_cast<kl::TKlScrollBar*>(C)->SetUseSystemMetrics(true); }}},
       180,
       30},
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(FormsTest, TreeviewMoveTable, EndsTheControlsOwnCodeOnceAResizeHandlerFreedIt,
                    "the tree view's controls", MoveKinds);

}  // namespace
