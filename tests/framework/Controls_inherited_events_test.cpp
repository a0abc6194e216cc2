// The framework's own controls survive a handler of an event they inherit
// that frees the control or its form (see InheritedEventTable.h).
#include "../common/InheritedEventTable.h"
#include "ExtCtrls.h"
#include "FormsFixture.h"
#include "StdCtrls.h"

namespace {

using namespace inherited_event_table;

template <class T>
TKind Kind(const char* AName, int AHeight = 24) {
  return {AName, [](TForm* AForm) -> TControl* { return Create<T>(AForm); }, AHeight};
}

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      Kind<TEdit>("Edit"),           Kind<TMemo>("Memo", 80),     Kind<TButton>("Button"),
      Kind<TListBox>("ListBox", 80), Kind<TComboBox>("ComboBox"), Kind<TPanel>("Panel", 80),
  };
  return kinds;
}

KL_INHERITED_EVENT_SUITE(FrameworkInheritedEvents,
                         EndsThePathOnceTheHandlerFreedTheControlOrItsForm,
                         "the framework's controls", Kinds);

}  // namespace
