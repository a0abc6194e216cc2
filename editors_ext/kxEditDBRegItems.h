// The default editor per dataset field: by field type, with separate items
// for currency fields and lookup fields.
#pragma once

#include "DBFields.h"
#include "kxEditRegisteredItems.h"

class TkxEditDBRegisteredRepositoryItems : public TkxEditRegisteredRepositoryItems {
  KL_CLASS_EXTERN(TkxEditDBRegisteredRepositoryItems, TkxEditRegisteredRepositoryItems)
 public:
  using TkxEditRegisteredRepositoryItems::TkxEditRegisteredRepositoryItems;
  // Empties the lookup and currency lists before the others.
  void BeforeDestruction() override;

  // Field type numbers reduced to their low seven bits.
  static TkxRegisteredItemKey KeyOf(TFieldType AFieldType) {
    return static_cast<TkxRegisteredItemKey>(static_cast<int>(AFieldType) & 0x7F);
  }

  const TkxEditRegisteredRepositoryItemsList& CurrencyList() const { return currencyList_; }
  const TkxEditRegisteredRepositoryItemsList& LookupList() const { return lookupList_; }

  // Also out of the currency and lookup lists.
  void RemoveRepositoryItem(TkxEditRepositoryItem* AItem) override;

  void RegisterItemByFieldType(TFieldType AFieldType, int APriority, TkxEditRepositoryItem* AItem) {
    RegisterItem(KeyOf(AFieldType), APriority, AItem);
  }
  void UnregisterItemByFieldType(TFieldType AFieldType, int APriority) {
    UnregisterItem(KeyOf(AFieldType), APriority);
  }
  TkxEditRepositoryItem* GetItemByFieldType(TFieldType AFieldType) {
    return GetItem(KeyOf(AFieldType));
  }
  void RegisterCurrencyItem(int APriority, TkxEditRepositoryItem* AItem) {
    InsertEntry(currencyList_, 0, AItem, APriority);
  }
  void RegisterLookupItem(int APriority, TkxEditRepositoryItem* AItem) {
    InsertEntry(lookupList_, 0, AItem, APriority);
  }
  // The first entry's item; the default item when the list is empty.
  TkxEditRepositoryItem* GetCurrencyItem();
  TkxEditRepositoryItem* GetLookupItem();
  // No field: the default item; a lookup field: the lookup item; a numeric
  // field shown as money: the currency item; else by the field's type.
  TkxEditRepositoryItem* GetItemByField(TField* AField);

 protected:
  bool HoldsItem(TkxEditRepositoryItem* AItem) const override;

 private:
  TkxEditRegisteredRepositoryItemsList currencyList_;
  TkxEditRegisteredRepositoryItemsList lookupList_;
};

// The process-wide registry per field, made on first use.
TkxEditDBRegisteredRepositoryItems* GetEditDBRegisteredRepositoryItems();

// The item class made for each field type at start-up; nil where the
// default (mask) item serves.
TkxEditRepositoryItemClass DefaultEditRepositoryItemClassOf(TFieldType AFieldType);

// Start-up: the mask item as the default, a currency item, a lookup combo
// box item (no header, no grid lines, edit-fixed list) and one item per field
// type of the table, all made in the default edit repository with priority
// -1. Shut-down: the default and per-type entries are unregistered and the
// registry is freed. Calls nest. Runs after the editor kinds' units and the
// default repository's unit.
extern const TUnitEntry kxEditDBRegisteredItemsUnit;
