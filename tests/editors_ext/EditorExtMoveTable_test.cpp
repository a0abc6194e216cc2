// The extended editors and the calendar that size themselves survive a
// resize handler that frees the control or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "ImageFixture.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalc.h"
#include "kxCalcEdit.h"
#include "kxCalendar.h"
#include "kxCurrencyEdit.h"
#include "kxDBDateEdit.h"
#include "kxDateEdit.h"
#include "kxEditRepositoryItems.h"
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
  return {
      "Calendar",
      [](TForm* AForm) -> TControl* { return Create<TkxPopupCalendar>(AForm); },
      {{"DateButtons", [](TControl* C) { static_cast<TkxPopupCalendar*>(C)->SetDateButtons({}); }},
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

// The image takes its picture's height: the picture changed by code, which
// tells the image outside any message of it, and its own AutoSize.
move_table::TKind ImageMoves() {
  auto image = [](TControl* C) { return static_cast<TkxImage*>(C); };
  auto withPicture = [image](TControl* C) {
    image(C)->Picture()->Assign(image_fixture::MakeBitmap(20, 20).get());
  };
  move_table::TKind kind{
      "Image",
      [](TForm* AForm) -> TControl* { return Create<TkxImage>(AForm); },
      {{"AutoSize", [image](TControl* C) { image(C)->SetAutoSize(true); }, withPicture},
       {"PictureAssigned",
        [image](TControl* C) {
          image(C)->Picture()->Assign(image_fixture::MakeBitmap(30, 60).get());
        },
        [image, withPicture](TControl* C) {
          withPicture(C);
          image(C)->SetAutoSize(true);
        }},
       {"PictureBitmapResized",
        [image](TControl* C) { image(C)->Picture()->Bitmap()->SetHeight(60); },
        [image, withPicture](TControl* C) {
          withPicture(C);
          image(C)->SetAutoSize(true);
        }},
       {"EditValue",
        [image](TControl* C) {
          image(C)->SetEditValue(Variant(image_fixture::BitmapFile(30, 60)));
        },
        [image, withPicture](TControl* C) {
          withPicture(C);
          image(C)->SetAutoSize(true);
        }}},
      140,
      100};
  kind.clickHandlerGoesOn = true;
  return kind;
}

// Two check boxes share a repository item; the one made last hears of the
// item's change first. Each property of the item's properties that resizes
// them, and the item given to the box: the other box takes the change too,
// whatever the handler freed.
move_table::TKind RepositoryItemMoves() {
  static const char* const kCaption =
      "A caption long enough to take a second line and then a third";
  auto box = [](TControl* C) { return static_cast<TkxCheckBox*>(C); };
  auto item = [box](TControl* C) {
    return static_cast<TkxEditRepositoryCheckBoxItem*>(box(C)->RepositoryItem());
  };
  auto other = [](TForm* AForm) {
    return static_cast<TkxCheckBox*>(AForm->FindComponent("Other"));
  };
  // Before the change: both follow the item and size themselves; the other
  // box's height is kept in its tag.
  auto prepare = [box, other](std::function<void(TkxCheckBoxProperties*)> AProps) {
    return [box, other, AProps](TControl* C) {
      auto* form = static_cast<TForm*>(C->Owner());
      auto* shared = static_cast<TkxEditRepositoryCheckBoxItem*>(form->FindComponent("Shared"));
      box(C)->SetRepositoryItem(shared);
      if (AProps) AProps(shared->Properties());
      for (TkxCheckBox* b : {other(form), box(C)}) b->SetAutoSize(true);
      other(form)->SetTag(other(form)->Height());
    };
  };
  move_table::TKind kind{
      "RepositoryItem",
      [](TForm* AForm) -> TControl* {
        auto* repository = Create<TkxEditRepository>(AForm);
        auto* shared = static_cast<TkxEditRepositoryCheckBoxItem*>(
            repository->CreateItemEx(&TkxEditRepositoryCheckBoxItem::StaticClass(), AForm));
        shared->SetName("Shared");
        auto* first = Create<TkxCheckBox>(AForm);
        first->SetName("Other");
        first->SetAutoSize(false);
        first->SetParent(AForm);
        first->SetBounds(200, 10, 180, 24);
        first->SetRepositoryItem(shared);
        auto* made = Create<TkxCheckBox>(AForm);
        made->SetAutoSize(false);
        return made;
      },
      {{"MultiLine", [item](TControl* C) { item(C)->Properties()->SetMultiLine(true); },
        prepare([](TkxCheckBoxProperties* P) { P->SetCaption(kCaption); })},
       {"Caption", [item](TControl* C) { item(C)->Properties()->SetCaption(kCaption); },
        prepare([](TkxCheckBoxProperties* P) { P->SetMultiLine(true); })},
       {"Glyph",
        [item](TControl* C) {
          item(C)->Properties()->SetGlyph(image_fixture::MakeBitmap(48, 48).get());
        },
        prepare({})},
       // The item given to the box: only the box changes.
       {"SetRepositoryItem",
        [box](TControl* C) {
          auto* form = static_cast<TForm*>(C->Owner());
          box(C)->SetRepositoryItem(
              static_cast<TkxEditRepositoryItem*>(form->FindComponent("Tall")));
        },
        [box, other](TControl* C) {
          auto* form = static_cast<TForm*>(C->Owner());
          auto* repository =
              static_cast<TkxEditRepositoryCheckBoxItem*>(form->FindComponent("Shared"))
                  ->Repository();
          auto* tall = static_cast<TkxEditRepositoryCheckBoxItem*>(
              repository->CreateItemEx(&TkxEditRepositoryCheckBoxItem::StaticClass(), form));
          tall->SetName("Tall");
          tall->Properties()->SetGlyph(image_fixture::MakeBitmap(48, 48).get());
          box(C)->SetAutoSize(true);
          other(form)->SetTag(other(form)->Height());
        }}},
      180,
      24};
  kind.clickHandlerGoesOn = true;
  kind.othersMissed = [other](TForm* AForm) -> std::string {
    TkxCheckBox* o = other(AForm);
    if (!o) return "the other box is gone";
    const bool shared = o->RepositoryItem() == AForm->FindComponent("Shared");
    const bool changed = o->Height() != o->Tag();
    // The item given to one box leaves the other as it was.
    const bool itemGiven = AForm->FindComponent("Tall") != nullptr;
    if (!shared) return "the other box left the item";
    if (changed == itemGiven)
      return itemGiven ? "the other box changed" : "the other box kept its height";
    return "";
  };
  return kind;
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
      ImageMoves(),
      RepositoryItemMoves(),
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(BlobUnitTest, EditorExtMoveTable,
                    EndsTheControlsOwnCodeOnceAResizeHandlerFreedIt, "the extended editors",
                    MoveKinds);

}  // namespace
