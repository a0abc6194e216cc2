// Sorting the record list by keys read once from the record store.
//
// The record comparison of a sort reads each value through the controller,
// the provider and the store, once per comparison; on large lists most of
// the time goes into those calls and into the cache misses on scattered
// record buffers and string holders. When every sort entry compares as
// stored, the keys are read once instead: numbers as they are, texts copied
// side by side with their first bytes as a number, so that most comparisons
// touch one contiguous array. The order is the one the record comparison
// gives (Null first, descending entries reversed, ties by record index).
#pragma once

#include <vector>

#include "kxDataSorting.h"

class TkxCustomDataController;

// Sorts ARecordList by ASortInfos (compare preparation done, no record being
// edited). False, with the list untouched, when some entry does not compare
// as stored or holds values this sort does not read (then the record
// comparison sorts).
bool SortRecordsByStoredKeys(TkxCustomDataController* ADataController,
                             const std::vector<TkxDataSortInfo>& ASortInfos,
                             std::vector<int>& ARecordList);
