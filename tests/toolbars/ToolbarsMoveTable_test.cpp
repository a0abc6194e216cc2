// The progress bar that takes its picture's size survives a resize handler
// that frees it or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "ktfProgressBar.h"

namespace {

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      {"ProgressBar", [](TForm* AForm) -> TControl* { return Create<TktfProgressBar>(AForm); },
       {{"Glyph",
         [](TControl* C) {
           TOwnedPtr<TBitmap> glyph(Create<TBitmap>());
           glyph->SetWidth(16);
           glyph->SetHeight(16);
           static_cast<TktfProgressBar*>(C)->SetGlyph(glyph.get());
         }}},
       180,
       24},
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(FormsTest, ToolbarsMoveTable, EndsTheControlsOwnCodeOnceAResizeHandlerFreedIt,
                    "the toolbars' controls", MoveKinds);

}  // namespace
