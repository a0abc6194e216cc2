// The extended editors and the calendar that size themselves survive a
// resize handler that frees the control or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalc.h"
#include "kxCalcEdit.h"
#include "kxCalendar.h"
#include "kxCurrencyEdit.h"
#include "kxDBDateEdit.h"
#include "kxDateEdit.h"
#include "kxGroupBox.h"
#include "kxHyperLinkEdit.h"
#include "kxImageComboBox.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxRadioGroup.h"
#include "kxTimeEdit.h"

namespace {

// The BLOB editor's unit runs for each case, as the program's start-up runs it.
class BlobUnitTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    kxBlobEditUnit.Initialize();
  }
  void TearDown() override {
    kxBlobEditUnit.Finalize();
    FormsTest::TearDown();
  }
};

// The calendar takes the size its layout needs: fewer buttons below the
// days, or a larger font.
move_table::TKind CalendarMoves() {
  return {"Calendar",
          [](TForm* AForm) -> TControl* { return Create<TkxPopupCalendar>(AForm); },
          {{"DateButtons",
            [](TControl* C) { static_cast<TkxPopupCalendar*>(C)->SetDateButtons({}); }},
           {"FontSize", [](TControl* C) { C->Font()->SetSize(14); }}},
          200,
          200};
}

// The calculator takes the size its buttons need: for its own font once
// the font no longer follows the size, or for a larger font.
move_table::TKind CalculatorMoves() {
  auto calc = [](TControl* C) { return static_cast<TkxPopupCalculator*>(C); };
  return {"Calculator",
          [](TForm* AForm) -> TControl* { return Create<TkxPopupCalculator>(AForm); },
          {{"AutoFontSize", [calc](TControl* C) { calc(C)->SetAutoFontSize(false); },
            [](TControl* C) { C->Font()->SetSize(16); }},
           {"FontSize", [](TControl* C) { C->Font()->SetSize(20); },
            [calc](TControl* C) { calc(C)->SetAutoFontSize(false); }}},
          200,
          200};
}

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      move_table::AutoSizingEdit<TkxButtonEdit>("ButtonEdit"),
      move_table::AutoSizingEdit<TkxDateEdit>("DateEdit"),
      move_table::AutoSizingEdit<TkxDBDateEdit>("DBDateEdit"),
      move_table::AutoSizingEdit<TkxCalcEdit>("CalcEdit"),
      move_table::AutoSizingEdit<TkxBlobEdit>("BlobEdit"),
      move_table::AutoSizingEdit<TkxCurrencyEdit>("CurrencyEdit"),
      move_table::AutoSizingEdit<TkxTimeEdit>("TimeEdit"),
      move_table::AutoSizingEdit<TkxHyperLinkEdit>("HyperLinkEdit"),
      move_table::AutoSizingEdit<TkxMRUEdit>("MRUEdit"),
      move_table::AutoSizingEdit<TkxImageComboBox>("ImageComboBox"),
      move_table::AutoSizingEdit<TkxLookupComboBox>("LookupComboBox"),
      move_table::AutoSizingEdit<TkxDBLookupComboBox>("DBLookupComboBox"),
      CalendarMoves(),
      CalculatorMoves(),
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(BlobUnitTest, EditorExtMoveTable, EndsTheControlsOwnCodeOnceAResizeHandlerFreedIt,
                    "the extended editors", MoveKinds);

}  // namespace
