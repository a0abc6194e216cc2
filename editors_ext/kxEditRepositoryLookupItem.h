// The lookup combo box's repository item, registered by a unit of its own
// because the lookup editors stand on the dataset classes.
#pragma once

#include "StartupTable.h"
#include "kxEditRepository.h"
#include "kxLookupComboBox.h"

class TkxEditRepositoryLookupComboBoxItem : public TkxEditRepositoryItem {
  KL_CLASS_EXTERN(TkxEditRepositoryLookupComboBoxItem, TkxEditRepositoryItem)
  KL_PUBLISHED()
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxLookupComboBoxProperties::StaticClass();
  }
  TkxLookupComboBoxProperties* Properties() const {
    return As<TkxLookupComboBoxProperties>(TkxEditRepositoryItem::Properties());
  }
  void SetProperties(TkxLookupComboBoxProperties* Value) {
    TkxEditRepositoryItem::SetProperties(Value);
  }
};

// Makes the lookup combo box's item known to component streaming.
extern const TUnitEntry kxEditRepositoryLookupItemUnit;
