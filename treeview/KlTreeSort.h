// Comparing tree items for sorting: the sort type of a header section's
// field type, and the comparison of two items by their sort keys, which the
// tree's CompareItemValues is built from. The item side of sorting (the keys
// and the sort of an item's children) is TKlTreeItem's; its definitions live
// in KlTreeSort.cpp beside these.
#pragma once

#include "KlTreeItem.h"

// sftText..sftCurrency to their sort types; every other field type sorts as
// stCustom.
TSortTypes KlFieldTypeToSortType(TKlFieldType FieldType);

// True when a result in direction SortMode (a TKlSSortMode) is negated:
// hsmDescend, or hsmNone under the tree's SortDir sdDescend.
bool KlSortDescends(IKlTreeHost* Tree, int SortMode);

// The kind of value (a TKlSortKeyKind) a virtual-mode value request asks
// for when sorting by SortType.
int KlVirtualValueKind(TSortTypes SortType);

// Holds the tree's sort lock for the scope, on every path.
class TKlSortLock {
 public:
  explicit TKlSortLock(IKlTreeHost* Tree) : tree_(Tree) {
    if (tree_) tree_->SetSortLockCount(tree_->SortLockCount() + 1);
  }
  ~TKlSortLock() {
    if (tree_) tree_->SetSortLockCount(tree_->SortLockCount() - 1);
  }
  TKlSortLock(const TKlSortLock&) = delete;
  TKlSortLock& operator=(const TKlSortLock&) = delete;

 private:
  IKlTreeHost* tree_;
};

// The comparison by sort type: stCustom asks the tree's DoCompareItems; the
// other types compare the items' keys, empty keys first, keys of different
// kinds as equal. Negated for a descending SortMode. 0 for equal values.
int KlCompareItemKeys(IKlTreeHost* Tree, TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode,
                      TSortTypes SortType);

// The tie-break of equal values in either direction: the items' places
// among their siblings when the sort began (SortOrder); then their places
// in the list of all items. 0 only for the same item.
int KlCompareItemOrder(TKlTreeItem* Item1, TKlTreeItem* Item2);

// KlCompareItemKeys, and KlCompareItemOrder for equal values: never 0 for
// two different items, so equal items keep their order.
int KlCompareItemValues(IKlTreeHost* Tree, TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode,
                        TSortTypes SortType, int SectionIndex);
