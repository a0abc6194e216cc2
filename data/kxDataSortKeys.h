// Sorting the record list by keys read once from the record store.
//
// The record comparison of a sort reads each value through the controller,
// the provider and the store, once per comparison; on large lists most of
// the time goes into those calls and into the cache misses on scattered
// record buffers and string holders. When every sort entry compares as
// stored, the keys are read once instead: numbers as they are, texts copied
// side by side with their first bytes as a number, so that most comparisons
// touch one contiguous array. The order is the one the record comparison
// gives (Null first, descending entries reversed, ties by record index), and
// the groups are told apart by the same keys.
#pragma once

#include <memory>
#include <vector>

#include "kxDataSorting.h"

class TkxCustomDataController;

class TkxStoredSortKeys {
 public:
  // The keys of ASortInfos (compare preparation done) for the records of
  // ARecordList; nil when some entry does not compare as stored or holds
  // values these keys do not read (then the record comparison sorts).
  static std::unique_ptr<TkxStoredSortKeys> Read(TkxCustomDataController* ADataController,
                                                 const std::vector<TkxDataSortInfo>& ASortInfos,
                                                 const std::vector<int>& ARecordList);
  ~TkxStoredSortKeys();

  // Sorts the record list the keys were read for (in any order of it).
  void Sort(std::vector<int>& ARecordList) const;
  // The comparison of two records by one sort entry, as
  // CompareRecordsBySortInfo gives it.
  int Compare(int AEntry, int ARecordIndex1, int ARecordIndex2) const;

  struct TColumn;

 private:
  explicit TkxStoredSortKeys(TkxCustomDataController* ADataController);

  TkxCustomDataController* dataController_;
  // One per sort entry; an entry without value definition compares equal.
  std::vector<std::unique_ptr<TColumn>> columns_;
};
