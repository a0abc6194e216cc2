// The editors that size themselves survive a resize handler that frees the
// editor or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "ActnList.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxMaskEdit.h"
#include "kxPopupEdit.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"

namespace {

const char* const kLongCaption = "A caption long enough to take a second line and then a third one";

// The check box sizes itself to its caption: each property of its
// properties object that changes the room the caption or the box takes. The
// properties tell the box of their change themselves, outside any message
// of it.
move_table::TKind CheckBoxPropertiesMoves() {
  auto props = [](TControl* C) { return static_cast<TkxCheckBox*>(C)->Properties(); };
  auto autoSize = [](TControl* C) { static_cast<TkxCheckBox*>(C)->SetAutoSize(true); };
  move_table::TKind kind{
      "CheckBoxProperties",
      [](TForm* AForm) -> TControl* {
        auto* box = Create<TkxCheckBox>(AForm);
        box->SetAutoSize(false);
        return box;
      },
      {{"MultiLine", [props](TControl* C) { props(C)->SetMultiLine(true); },
        [props, autoSize](TControl* C) {
          props(C)->SetCaption(kLongCaption);
          autoSize(C);
        }},
       {"Caption", [props](TControl* C) { props(C)->SetCaption(kLongCaption); },
        [props, autoSize](TControl* C) {
          props(C)->SetMultiLine(true);
          autoSize(C);
        }},
       {"Glyph",
        [props](TControl* C) {
          TOwnedPtr<TBitmap> glyph(Create<TBitmap>());
          glyph->SetWidth(48);
          glyph->SetHeight(48);
          props(C)->SetGlyph(glyph.get());
        },
        autoSize},
       // The glyph drawn on in place tells the properties, which tell the box.
       {"GlyphResized", [props](TControl* C) { props(C)->Glyph()->SetHeight(48); },
        [props, autoSize](TControl* C) {
          TOwnedPtr<TBitmap> glyph(Create<TBitmap>());
          glyph->SetWidth(16);
          glyph->SetHeight(16);
          props(C)->SetGlyph(glyph.get());
          autoSize(C);
        }},
       {"Assign",
        [props](TControl* C) {
          TOwnedPtr<TkxCheckBoxProperties> other(Create<TkxCheckBoxProperties>(nullptr));
          other->SetCaption(kLongCaption);
          other->SetMultiLine(true);
          props(C)->Assign(other.get());
        },
        autoSize},
       {"EndUpdate",
        [props](TControl* C) {
          props(C)->BeginUpdate();
          props(C)->SetCaption(kLongCaption);
          props(C)->SetMultiLine(true);
          props(C)->EndUpdate();
        },
        autoSize},
       // A caption never set is the box's name, or its action's caption.
       {"Name", [](TControl* C) { C->SetName("ANameLongEnoughToTakeASecondLineInTheBox"); },
        [props, autoSize](TControl* C) {
          C->SetName("Box");
          props(C)->SetMultiLine(true);
          autoSize(C);
        }},
       {"ActionCaption",
        [](TControl* C) {
          static_cast<TCustomAction*>(static_cast<TkxCheckBox*>(C)->Action())
              ->SetCaption(kLongCaption);
        },
        [props, autoSize](TControl* C) {
          auto* action = Create<TAction>(C->Owner());
          action->SetCaption("Box");
          static_cast<TkxCheckBox*>(C)->SetAction(action);
          props(C)->SetMultiLine(true);
          autoSize(C);
        }}}};
  kind.clickHandlerGoesOn = true;
  return kind;
}

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      move_table::AutoSizingEdit<TkxTextEdit>("TextEdit"),
      move_table::AutoSizingEdit<TkxMaskEdit>("MaskEdit"),
      move_table::AutoSizingEdit<TkxSpinEdit>("SpinEdit"),
      move_table::AutoSizingEdit<TkxComboBox>("ComboBox"),
      move_table::AutoSizingEdit<TkxPopupEdit>("PopupEdit"),
      move_table::AutoSizingEdit<TkxCheckBox>("CheckBox"),
      CheckBoxPropertiesMoves(),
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

KL_MOVE_TABLE_SUITE(FormsTest, EditorMoveTable, EndsTheEditorsOwnCodeOnceAResizeHandlerFreedIt,
                    "the editors", MoveKinds);

}  // namespace
