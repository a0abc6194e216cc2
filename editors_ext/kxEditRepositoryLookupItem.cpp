/*
 * Publishes the typed Properties of the lookup combo box's repository item and registers that
 * class at start-up, in a unit entry separate from the other items.
 */
#include "kxEditRepositoryLookupItem.h"

#include "ClassRegistry.h"

const TPropTable& TkxEditRepositoryLookupComboBoxItem::PublishedProperties() {
  using I = TkxEditRepositoryLookupComboBoxItem;
  static constexpr TPropInfo props[] = {
      Published<&I::Properties, &I::SetProperties>("Properties"),
  };
  // Built once, on the first call, as an extension of the inherited table.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

namespace {

void InitializeEditRepositoryLookupItem() {
  RegisterClasses({&TkxEditRepositoryLookupComboBoxItem::StaticClass()});
}

}  // namespace

// The class registry forgets the class when it is freed.
const TUnitEntry kxEditRepositoryLookupItemUnit{"kxEditRepositoryLookupItem",
                                                InitializeEditRepositoryLookupItem, nullptr};

KL_CLASS_IMPL(TkxEditRepositoryLookupComboBoxItem)
