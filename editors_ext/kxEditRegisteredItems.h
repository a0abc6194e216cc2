// The registries that name the default editor of a kind of data: a list of
// repository items per key (a value type class or a field type number), each
// with a priority, and a default list for keys without an entry. A registry
// listens to every item it holds, so it never answers with a destroyed item.
#pragma once

#include <cstdint>
#include <vector>

#include "StartupTable.h"
#include "kxClasses.h"
#include "kxEditRepository.h"
#include "kxValueTypes.h"

// Keys are pointer-sized: a class reference does not fit 32 bits here.
using TkxRegisteredItemKey = intptr_t;

// The priority that matches an entry of any priority when searching.
inline constexpr int kxAnyRegisteredItemPriority = 2147483647;

// One registration: key (0 in the default list), priority, item.
struct TkxEditRegisteredRepositoryItemsEntry {
  TkxRegisteredItemKey Key;
  int Priority;
  TkxEditRepositoryItem* Item;
};
using TkxEditRegisteredRepositoryItemsList = std::vector<TkxEditRegisteredRepositoryItemsEntry>;

class TkxEditRegisteredRepositoryItems : public TkxInterfacedPersistent,
                                         public IkxEditRepositoryItemListener {
  KL_CLASS_EXTERN(TkxEditRegisteredRepositoryItems, TkxInterfacedPersistent)
 public:
  explicit TkxEditRegisteredRepositoryItems(TPersistent* AOwner = nullptr)
      : TkxInterfacedPersistent(AOwner) {}
  // Removes every entry: the default list from its end, then the keyed list.
  void BeforeDestruction() override;
  ~TkxEditRegisteredRepositoryItems() override;

  // Not reference counted: whoever made the registry frees it.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }
  bool GetInterface(const TGUID& iid, void** obj) override;
  void ItemRemoved(TkxEditRepositoryItem* AItem) override { RemoveRepositoryItem(AItem); }
  void PropertiesChanged(TkxEditRepositoryItem*) override { NotifyChanged(); }

  bool IsDestroying() const { return destroying_; }
  const TkxEditRegisteredRepositoryItemsList& DefaultList() const { return defaultList_; }
  const TkxEditRegisteredRepositoryItemsList& KeyedList() const { return keyedList_; }

  // Halving search for the entry of AKey and APriority (any priority with
  // kxAnyRegisteredItemPriority); without one, AIndex is where it belongs.
  static bool FindEntry(const TkxEditRegisteredRepositoryItemsList& AList,
                        TkxRegisteredItemKey AKey, int APriority, int& AIndex);

  // The table of virtual operations, in order.
  // Every entry of every list whose item is AItem, each list from its end.
  virtual void RemoveRepositoryItem(TkxEditRepositoryItem* AItem);
  virtual void NotifyChanged() { DoChanged(); }
  // An entry already there for the key and priority stays as it is, and its
  // position is answered.
  virtual int InsertEntry(TkxEditRegisteredRepositoryItemsList& AList, TkxRegisteredItemKey AKey,
                          TkxEditRepositoryItem* AItem, int APriority);
  virtual void DoChanged() {}
  // The default entry of the highest priority; nil when there is none.
  virtual TkxEditRepositoryItem* GetDefaultItem();
  // An entry of the key, whatever its priority, else the default item.
  virtual TkxEditRepositoryItem* GetItem(TkxRegisteredItemKey AKey);
  virtual void RegisterDefaultItem(int APriority, TkxEditRepositoryItem* AItem);
  virtual void RegisterItem(TkxRegisteredItemKey AKey, int APriority, TkxEditRepositoryItem* AItem);
  virtual void UnregisterDefaultItem(int APriority);
  virtual void UnregisterItem(TkxRegisteredItemKey AKey, int APriority);

 protected:
  // Leaves the item's listeners once no entry holds it any more, then
  // deletes the entry.
  void RemoveEntry(TkxEditRegisteredRepositoryItemsList& AList, int AIndex);
  // Removes AItem's entries of one list, from its end.
  void RemoveItemFrom(TkxEditRegisteredRepositoryItemsList& AList, TkxEditRepositoryItem* AItem);
  // Every entry of one list, from its end.
  void ClearList(TkxEditRegisteredRepositoryItemsList& AList);
  // Some entry of any list still names AItem.
  virtual bool HoldsItem(TkxEditRepositoryItem* AItem) const;
  static bool ListHolds(const TkxEditRegisteredRepositoryItemsList& AList,
                        TkxEditRepositoryItem* AItem);

 private:
  bool destroying_ = false;
  TkxEditRegisteredRepositoryItemsList defaultList_;
  TkxEditRegisteredRepositoryItemsList keyedList_;
};

// The default item per value type class.
class TkxEditDataRegisteredRepositoryItems : public TkxEditRegisteredRepositoryItems {
  KL_CLASS_EXTERN(TkxEditDataRegisteredRepositoryItems, TkxEditRegisteredRepositoryItems)
 public:
  using TkxEditRegisteredRepositoryItems::TkxEditRegisteredRepositoryItems;
  static TkxRegisteredItemKey KeyOf(TkxValueTypeClass AValueTypeClass) {
    return reinterpret_cast<TkxRegisteredItemKey>(AValueTypeClass);
  }
  TkxEditRepositoryItem* GetItemByValueType(TkxValueTypeClass AValueTypeClass) {
    return GetItem(KeyOf(AValueTypeClass));
  }
};

// The process-wide registry per value type, made on first use.
TkxEditDataRegisteredRepositoryItems* GetEditDataRegisteredRepositoryItems();

// Start-up: text as the default, check box for Boolean, currency for
// Currency and date for date-time values, all made in the default edit
// repository with priority -1. Shut-down: those four are unregistered and
// the registry is freed. Calls nest. Runs after the editor kinds' units and
// the default repository's unit.
extern const TUnitEntry kxEditDataRegisteredItemsUnit;
