/*
 * Keeps records in separately allocated blocks and finds one by splitting its index into a block
 * number and a place inside that block. While the array lives, blocks come and go only in
 * SetCapacity; SetCount calls it to grow but keeps the blocks when the count falls.
 */
#include "DynArray2.h"

#include <cstdlib>
#include <cstring>

#include "SysUtils.h"

TDynArray2::TDynArray2(uint16_t ItemSize, uint16_t ItemStride)
    : itemSize_(ItemSize),
      itemStride_(ItemStride),
      itemsPerBlock_(static_cast<uint16_t>(kBlockSize / ItemStride)),
      blocks_(Create<TList>()) {}

TDynArray2::~TDynArray2() {
  for (int i = 0; i < blocks_->Count(); ++i) std::free(blocks_->Items(i));
  blocks_->Free();
}

void* TDynArray2::Items(int Index) const {
  if (Index < 0 || Index >= count_) throw ERangeError("List index out of bounds");
  return At(Index);
}

void TDynArray2::SetCapacity(int NewCapacity) {
  // Pascal's div truncates toward zero, so 0 and below keep one block.
  int want = (NewCapacity - 1) / itemsPerBlock_ + 1;
  if (want < 1) want = 1;
  // With 2730 records per block, a capacity of 2730 needs one block and 2731 needs two.
  while (blocks_->Count() > want) {
    void* block = blocks_->Last();
    blocks_->Delete(blocks_->Count() - 1);
    std::free(block);
  }
  while (blocks_->Count() < want) {
    void* block = std::calloc(1, kBlockSize);
    if (!block) throw EOutOfMemory("Out of memory");
    blocks_->Add(block);
  }
  capacity_ = blocks_->Count() * itemsPerBlock_;
  // Records past the last kept block leave the count, so no valid index leads to freed memory.
  if (count_ > capacity_) count_ = capacity_;
}

void TDynArray2::SetCount(int NewCount) {
  if (NewCount < 0) NewCount = 0;
  if (NewCount > capacity_) SetCapacity(NewCount);
  count_ = NewCount;
}

int TDynArray2::Add(const void* Item) {
  SetCount(count_ + 1);
  std::memcpy(At(count_ - 1), Item, itemSize_);
  return count_ - 1;
}

void TDynArray2::ReadItem(int Index, void* Dest) const {
  std::memcpy(Dest, Items(Index), itemSize_);
}

void TDynArray2::WriteItem(int Index, const void* Source) {
  std::memcpy(Items(Index), Source, itemSize_);
}

KL_CLASS_IMPL(TDynArray2)
