/*
 * Picks the repository item that edits a dataset field and fills the process-wide registry those
 * picks come from. A field is sorted into lookup, currency or plain type, and the two special
 * lists fall back to the default item when empty. Start-up creates items in the default edit
 * repository and enters them in the registry, which holds them by key or in its own currency and
 * lookup lists. Shut-down has to walk the same field types with the same class table, so that its
 * unregistering matches what start-up registered.
 */
#include "kxEditDBRegItems.h"

#include "kxEditRepositoryItems.h"
#include "kxEditRepositoryLookupItem.h"

void TkxEditDBRegisteredRepositoryItems::BeforeDestruction() {
  ClearList(lookupList_);
  ClearList(currencyList_);
  TkxEditRegisteredRepositoryItems::BeforeDestruction();
}

bool TkxEditDBRegisteredRepositoryItems::HoldsItem(TkxEditRepositoryItem* AItem) const {
  return TkxEditRegisteredRepositoryItems::HoldsItem(AItem) || ListHolds(currencyList_, AItem) ||
         ListHolds(lookupList_, AItem);
}

// An item may sit in several lists at once, so each one is searched, whatever the earlier removals
// found.
void TkxEditDBRegisteredRepositoryItems::RemoveRepositoryItem(TkxEditRepositoryItem* AItem) {
  TkxEditRegisteredRepositoryItems::RemoveRepositoryItem(AItem);
  RemoveItemFrom(lookupList_, AItem);
  RemoveItemFrom(currencyList_, AItem);
}

TkxEditRepositoryItem* TkxEditDBRegisteredRepositoryItems::GetCurrencyItem() {
  return currencyList_.empty() ? GetDefaultItem() : currencyList_.front().Item;
}

TkxEditRepositoryItem* TkxEditDBRegisteredRepositoryItems::GetLookupItem() {
  return lookupList_.empty() ? GetDefaultItem() : lookupList_.front().Item;
}

// The order of the tests decides overlaps: a lookup field that is also a currency field gets the
// lookup item.
TkxEditRepositoryItem* TkxEditDBRegisteredRepositoryItems::GetItemByField(TField* AField) {
  if (!AField) return GetDefaultItem();
  if (AField->Lookup()) return GetLookupItem();
  if (dynamic_cast<TNumericField*>(AField) && AField->IsCurrency()) return GetCurrencyItem();
  return GetItemByFieldType(AField->DataType());
}

// Start-up and shut-down both consult this table, so its answer for a type must stay the same
// while the process runs.
TkxEditRepositoryItemClass DefaultEditRepositoryItemClassOf(TFieldType AFieldType) {
  switch (AFieldType) {
    case ftBoolean:
      return &TkxEditRepositoryCheckBoxItem::StaticClass();
    case ftDate:
    case ftDateTime:
      return &TkxEditRepositoryDateItem::StaticClass();
    case ftTime:
      return &TkxEditRepositoryTimeItem::StaticClass();
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return &TkxEditRepositoryBlobItem::StaticClass();
    case ftMemo:
      return &TkxEditRepositoryMemoItem::StaticClass();
    case ftGraphic:
      return &TkxEditRepositoryImageItem::StaticClass();
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// The process-wide registry

namespace {

TkxEditDBRegisteredRepositoryItems* dbRegisteredItems = nullptr;
int dbRegisteredItemsStarts = 0;

void InitializeEditDBRegisteredItems() {
  // Only the first start fills the registry. Two starts take the counter to 2, the first stop
  // lowers it to 1 and returns, and the second reaches 0 and frees the registry.
  if (dbRegisteredItemsStarts++ > 0) return;
  TkxEditDBRegisteredRepositoryItems* registry = GetEditDBRegisteredRepositoryItems();
  TkxEditRepository* repository = GetDefaultEditRepository();
  registry->RegisterDefaultItem(-1,
                                repository->CreateItem(&TkxEditRepositoryMaskItem::StaticClass()));
  registry->RegisterCurrencyItem(
      -1, repository->CreateItem(&TkxEditRepositoryCurrencyItem::StaticClass()));
  // Lookup fields pick from a plain list: no header, no lines, no free text.
  auto* lookup = static_cast<TkxEditRepositoryLookupComboBoxItem*>(
      repository->CreateItem(&TkxEditRepositoryLookupComboBoxItem::StaticClass()));
  TkxLookupComboBoxProperties* lookupProperties = lookup->Properties();
  lookupProperties->BeginUpdate();
  lookupProperties->ListOptions()->SetGridLines(glNone);
  lookupProperties->SetDropDownListStyle(lsEditFixedList);
  lookupProperties->ListOptions()->SetShowHeader(false);
  lookupProperties->EndUpdate();
  registry->RegisterLookupItem(-1, lookup);
  // Each listed type gets an item of its own, so ftDate and ftDateTime hold two separate date
  // items and can be changed independently.
  for (int type = ftUnknown; type <= ftGuid; ++type) {
    const auto fieldType = static_cast<TFieldType>(type);
    if (TkxEditRepositoryItemClass itemClass = DefaultEditRepositoryItemClassOf(fieldType))
      registry->RegisterItemByFieldType(fieldType, -1, repository->CreateItem(itemClass));
  }
}

void FinalizeEditDBRegisteredItems() {
  // The zero test comes first so that a stop without a start leaves the counter at 0 instead of
  // going negative.
  if (dbRegisteredItemsStarts == 0 || --dbRegisteredItemsStarts > 0) return;
  if (!dbRegisteredItems) return;
  dbRegisteredItems->UnregisterDefaultItem(-1);
  for (int type = ftUnknown; type <= ftGuid; ++type) {
    const auto fieldType = static_cast<TFieldType>(type);
    if (DefaultEditRepositoryItemClassOf(fieldType))
      dbRegisteredItems->UnregisterItemByFieldType(fieldType, -1);
  }
  // Freeing removes the currency and lookup entries too.
  FreeAndNil(dbRegisteredItems);
}

}  // namespace

// Once shut-down has reset the pointer, another call makes a new registry without the start-up
// entries.
TkxEditDBRegisteredRepositoryItems* GetEditDBRegisteredRepositoryItems() {
  if (!dbRegisteredItems) dbRegisteredItems = Create<TkxEditDBRegisteredRepositoryItems>();
  return dbRegisteredItems;
}

const TUnitEntry kxEditDBRegisteredItemsUnit{
    "kxEditDBRegisteredItems", InitializeEditDBRegisteredItems, FinalizeEditDBRegisteredItems};

KL_CLASS_IMPL(TkxEditDBRegisteredRepositoryItems)
