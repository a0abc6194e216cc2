/*
 * Keeps registered repository items in two vectors, one for defaults and one by key, both in the
 * order CompareEntry defines. Registering and unregistering go through FindEntry, which gives
 * either the matching position or the place to insert, and InsertEntry and RemoveEntry then keep
 * order, listening and change notice together. A lookup by key falls back to the default list. The
 * lower half holds one shared registry for value types, created on demand, filled by the first
 * start-up call and released by the matching last shut-down call.
 */
#include "kxEditRegisteredItems.h"

#include <algorithm>

#include "kxEditRepositoryItems.h"

namespace {

// Larger keys first, then larger priorities; the sign says on which side of
// the entry the searched one lies (positive: before it). Compared, never
// subtracted: pointer-sized keys and full-range priorities overflow.
int CompareEntry(TkxRegisteredItemKey AKey, int APriority,
                 const TkxEditRegisteredRepositoryItemsEntry& AEntry) {
  if (AKey != AEntry.Key) return AKey > AEntry.Key ? 1 : -1;
  // The wildcard makes an entry of the key a match whatever its priority, so a search stops at the
  // first such entry it probes, which need not be the one with the highest priority.
  if (APriority == kxAnyRegisteredItemPriority || APriority == AEntry.Priority) return 0;
  return APriority > AEntry.Priority ? 1 : -1;
}

}  // namespace

void TkxEditRegisteredRepositoryItems::BeforeDestruction() {
  // Set before the lists are cleared, because RemoveEntry calls DoChanged for each entry and an
  // override can then ask IsDestroying.
  destroying_ = true;
  ClearList(defaultList_);
  ClearList(keyedList_);
  TkxInterfacedPersistent::BeforeDestruction();
}

TkxEditRegisteredRepositoryItems::~TkxEditRegisteredRepositoryItems() {
  // Entries left by a descendant's lists are gone by now; these are not.
  for (auto& e : defaultList_) e.Item->RemoveListener(this);
  for (auto& e : keyedList_) e.Item->RemoveListener(this);
}

long __stdcall TkxEditRegisteredRepositoryItems::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

bool TkxEditRegisteredRepositoryItems::GetInterface(const TGUID& iid, void** obj) {
  // The cast yields the address of the listener base, which can differ from this under multiple
  // inheritance. No reference is counted on the way out, as _AddRef does nothing here.
  if (iid == IkxEditRepositoryItemListener::IID) {
    *obj = static_cast<IkxEditRepositoryItemListener*>(this);
    return true;
  }
  return TkxInterfacedPersistent::GetInterface(iid, obj);
}

bool TkxEditRegisteredRepositoryItems::FindEntry(const TkxEditRegisteredRepositoryItemsList& AList,
                                                 TkxRegisteredItemKey AKey, int APriority,
                                                 int& AIndex) {
  // With keys 30, 20, 10 and a search for 25, the middle entry 20 gives 1 and high becomes 0;
  // entry 30 then gives -1 and low becomes 1. The loop ends and AIndex is 1, between 30 and 20,
  // where an insertion keeps the descending order.
  int low = 0, high = static_cast<int>(AList.size()) - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const int c = CompareEntry(AKey, APriority, AList[middle]);
    if (c == 0) {
      AIndex = middle;
      return true;
    }
    if (c < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  AIndex = low;
  return false;
}

bool TkxEditRegisteredRepositoryItems::ListHolds(const TkxEditRegisteredRepositoryItemsList& AList,
                                                 TkxEditRepositoryItem* AItem) {
  return std::any_of(AList.begin(), AList.end(),
                     [AItem](const auto& e) { return e.Item == AItem; });
}

bool TkxEditRegisteredRepositoryItems::HoldsItem(TkxEditRepositoryItem* AItem) const {
  return ListHolds(defaultList_, AItem) || ListHolds(keyedList_, AItem);
}

void TkxEditRegisteredRepositoryItems::RemoveEntry(TkxEditRegisteredRepositoryItemsList& AList,
                                                   int AIndex) {
  // The pointer is copied first because the erase destroys the entry. The erase must come before
  // HoldsItem, which would otherwise still find this entry and keep the registry listening.
  TkxEditRepositoryItem* item = AList[AIndex].Item;
  AList.erase(AList.begin() + AIndex);
  // One item may stand under several keys: the registry keeps listening
  // while any entry names it, or a later destruction would leave one behind.
  if (!HoldsItem(item)) item->RemoveListener(this);
  DoChanged();
}

void TkxEditRegisteredRepositoryItems::RemoveItemFrom(TkxEditRegisteredRepositoryItemsList& AList,
                                                      TkxEditRepositoryItem* AItem) {
  // Going down means an erase does not shift the entries still to be visited. The size is tested
  // again in each round because RemoveEntry calls the virtual DoChanged, and an override may
  // shorten the list.
  for (int i = static_cast<int>(AList.size()) - 1; i >= 0; --i)
    if (i < static_cast<int>(AList.size()) && AList[i].Item == AItem) RemoveEntry(AList, i);
}

void TkxEditRegisteredRepositoryItems::ClearList(TkxEditRegisteredRepositoryItemsList& AList) {
  while (!AList.empty()) RemoveEntry(AList, static_cast<int>(AList.size()) - 1);
}

void TkxEditRegisteredRepositoryItems::RemoveRepositoryItem(TkxEditRepositoryItem* AItem) {
  // Reached through ItemRemoved as well, so both lists drop the pointer when the item announces
  // its removal.
  RemoveItemFrom(defaultList_, AItem);
  RemoveItemFrom(keyedList_, AItem);
}

int TkxEditRegisteredRepositoryItems::InsertEntry(TkxEditRegisteredRepositoryItemsList& AList,
                                                  TkxRegisteredItemKey AKey,
                                                  TkxEditRepositoryItem* AItem, int APriority) {
  int index = 0;
  // On a match the given AItem is neither stored nor listened to, and DoChanged is not called. To
  // replace an item, unregister its key and priority first.
  if (FindEntry(AList, AKey, APriority, index)) return index;
  AList.insert(AList.begin() + index, {AKey, APriority, AItem});
  AItem->AddListener(this);
  DoChanged();
  return index;
}

TkxEditRepositoryItem* TkxEditRegisteredRepositoryItems::GetDefaultItem() {
  // All entries here have key 0, so the order rests on priority alone and the front one has the
  // highest.
  return defaultList_.empty() ? nullptr : defaultList_.front().Item;
}

TkxEditRepositoryItem* TkxEditRegisteredRepositoryItems::GetItem(TkxRegisteredItemKey AKey) {
  // Key 0 marks the default list and is therefore not looked up among the keyed entries.
  if (AKey == 0) return GetDefaultItem();
  int index = 0;
  if (FindEntry(keyedList_, AKey, kxAnyRegisteredItemPriority, index))
    return keyedList_[index].Item;
  return GetDefaultItem();
}

void TkxEditRegisteredRepositoryItems::RegisterDefaultItem(int APriority,
                                                           TkxEditRepositoryItem* AItem) {
  InsertEntry(defaultList_, 0, AItem, APriority);
}

void TkxEditRegisteredRepositoryItems::RegisterItem(TkxRegisteredItemKey AKey, int APriority,
                                                    TkxEditRepositoryItem* AItem) {
  InsertEntry(keyedList_, AKey, AItem, APriority);
}

void TkxEditRegisteredRepositoryItems::UnregisterDefaultItem(int APriority) {
  int index = 0;
  if (FindEntry(defaultList_, 0, APriority, index)) RemoveEntry(defaultList_, index);
}

void TkxEditRegisteredRepositoryItems::UnregisterItem(TkxRegisteredItemKey AKey, int APriority) {
  int index = 0;
  // One call takes out at most one entry. With kxAnyRegisteredItemPriority that is whichever entry
  // of the key the search meets first; without a match nothing happens.
  if (FindEntry(keyedList_, AKey, APriority, index)) RemoveEntry(keyedList_, index);
}

// ---------------------------------------------------------------------------
// The registry per value type

namespace {

TkxEditDataRegisteredRepositoryItems* dataRegisteredItems = nullptr;
int dataRegisteredItemsStarts = 0;

TkxValueTypeClass const kDataKeys[] = {&TkxBooleanValueType::StaticClass(),
                                       &TkxCurrencyValueType::StaticClass(),
                                       &TkxDateTimeValueType::StaticClass()};

void InitializeEditDataRegisteredItems() {
  // The count goes up on every call, but only the one that finds it at 0 registers anything.
  if (dataRegisteredItemsStarts++ > 0) return;
  TkxEditDataRegisteredRepositoryItems* registry = GetEditDataRegisteredRepositoryItems();
  TkxEditRepository* repository = GetDefaultEditRepository();
  // Priority -1 places this entry behind defaults registered with 0 or more, so GetDefaultItem
  // prefers those.
  registry->RegisterDefaultItem(-1,
                                repository->CreateItem(&TkxEditRepositoryTextItem::StaticClass()));
  const TkxEditRepositoryItemClass classes[] = {&TkxEditRepositoryCheckBoxItem::StaticClass(),
                                                &TkxEditRepositoryCurrencyItem::StaticClass(),
                                                &TkxEditRepositoryDateItem::StaticClass()};
  // kDataKeys and classes are paired by index: a new value type needs an entry at the same place
  // in both, and a higher loop limit.
  for (int i = 0; i < 3; ++i)
    registry->RegisterItem(TkxEditDataRegisteredRepositoryItems::KeyOf(kDataKeys[i]), -1,
                           repository->CreateItem(classes[i]));
}

void FinalizeEditDataRegisteredItems() {
  // A call without a start leaves the count at 0 instead of going negative; with two starts, the
  // first stop only lowers it to 1.
  if (dataRegisteredItemsStarts == 0 || --dataRegisteredItemsStarts > 0) return;
  if (!dataRegisteredItems) return;
  // The key and priority must equal those used at start-up, or the entries would not be found. The
  // items are unregistered here, not freed.
  dataRegisteredItems->UnregisterDefaultItem(-1);
  for (TkxValueTypeClass key : kDataKeys)
    dataRegisteredItems->UnregisterItem(TkxEditDataRegisteredRepositoryItems::KeyOf(key), -1);
  FreeAndNil(dataRegisteredItems);
}

}  // namespace

TkxEditDataRegisteredRepositoryItems* GetEditDataRegisteredRepositoryItems() {
  // FreeAndNil resets the pointer at shut-down, so this test also holds after the registry is
  // gone.
  if (!dataRegisteredItems) dataRegisteredItems = Create<TkxEditDataRegisteredRepositoryItems>();
  return dataRegisteredItems;
}

const TUnitEntry kxEditDataRegisteredItemsUnit{"kxEditDataRegisteredItems",
                                               InitializeEditDataRegisteredItems,
                                               FinalizeEditDataRegisteredItems};

KL_CLASS_IMPL(TkxEditRegisteredRepositoryItems)
KL_CLASS_IMPL(TkxEditDataRegisteredRepositoryItems)
