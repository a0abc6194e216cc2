// The text of a tree item as a narrow string, "nil" for none: how the tests
// of a real tree name items in their logs and expectations.
#pragma once

#include <string>

#include "KlTreeItem.h"
#include "SysUtils.h"

inline std::string ItemText(TKlTreeItem* Item) {
  return Item ? WideStringToString(Item->GetText()) : std::string("nil");
}
