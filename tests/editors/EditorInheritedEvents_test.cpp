// The editors survive a handler of an event they inherit from the framework
// that frees the editor or its form (see InheritedEventTable.h).
#include "../common/InheritedEventTable.h"
#include "../framework/FormsFixture.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxPopupEdit.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"

namespace {

using namespace inherited_event_table;

template <class T>
TKind Kind(const char* AName, int AHeight = 24) {
  return {AName, [](TForm* AForm) -> TControl* { return Create<T>(AForm); }, AHeight};
}

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      Kind<TkxTextEdit>("TextEdit"),
      Kind<TkxMaskEdit>("MaskEdit"),
      Kind<TkxSpinEdit>("SpinEdit"),
      {"ComboBox",
       [](TForm* AForm) -> TControl* {
         auto* c = Create<TkxComboBox>(AForm);
         for (const char* item : {"Alpha", "Beta", "Gamma"})
           c->Properties()->LookupItems()->Add(item);
         return c;
       }},
      Kind<TkxPopupEdit>("PopupEdit"),
      Kind<TkxMemo>("Memo", 80),
      Kind<TkxCheckBox>("CheckBox"),
  };
  return kinds;
}

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = MakeCases(Kinds());
  return cases;
}

TTally& tally = NewTally("the editors");

class EditorInheritedEvents : public FormsTest, public ::testing::WithParamInterface<int> {};

TEST_P(EditorInheritedEvents, EndsThePathOnceTheHandlerFreedTheEditorOrItsForm) {
  const TCase& c = Cases()[GetParam()];
  RunCase(Kinds()[c.kind], c, tally, errors.messages);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorInheritedEvents,
                         ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return Cases()[AInfo.param].name;
                         });

}  // namespace
