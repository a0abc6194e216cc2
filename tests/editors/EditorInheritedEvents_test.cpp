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

// The lambda captures nothing: the editor class comes from T alone, so each instantiation is a
// factory of its own.
template <class T>
TKind Kind(const char* AName, int AHeight = 24) {
  return {AName, [](TForm* AForm) -> TControl* { return Create<T>(AForm); }, AHeight};
}

const std::vector<TKind>& Kinds() {
  // Built at the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<TKind> kinds = {
      Kind<TkxTextEdit>("TextEdit"),
      Kind<TkxMaskEdit>("MaskEdit"),
      Kind<TkxSpinEdit>("SpinEdit"),
      {"ComboBox",
       [](TForm* AForm) -> TControl* {
         auto* c = Create<TkxComboBox>(AForm);
         // The combo box is written out because its list needs items, which a bare Create does not
         // give it.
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

// The suite gets the function Kinds itself, not its result.
KL_INHERITED_EVENT_SUITE(EditorInheritedEvents, EndsThePathOnceTheHandlerFreedTheEditorOrItsForm,
                         "the editors", Kinds);

}  // namespace
