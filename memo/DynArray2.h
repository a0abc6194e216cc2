// An array of fixed-size records kept in blocks of 32768 bytes. A record never
// moves once it exists: growing the array adds blocks and never copies the old
// ones, so record addresses handed out stay valid until the array shrinks past
// them or is freed.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Classes.h"

class TDynArray2 : public TPersistent {
  KL_CLASS_EXTERN(TDynArray2, TPersistent)
 public:
  static constexpr int kBlockSize = 32768;

  // ItemSize bytes are copied per record; records lie ItemStride bytes apart.
  // The records per block follow from the stride.
  TDynArray2(uint16_t ItemSize, uint16_t ItemStride);
  ~TDynArray2() override;

  // The address of record Index; outside 0 .. Count-1 raises ERangeError
  // "List index out of bounds".
  void* Items(int Index) const;
  int Count() const { return count_; }
  void SetCount(int NewCount);
  int Capacity() const { return capacity_; }
  // Keeps (NewCapacity-1) div ItemsPerBlock + 1 blocks, at least one.
  void SetCapacity(int NewCapacity);
  // Appends a copy of Item and returns its index.
  int Add(const void* Item);
  void ReadItem(int Index, void* Dest) const;
  void WriteItem(int Index, const void* Source);

  uint16_t ItemSize() const { return itemSize_; }
  uint16_t ItemStride() const { return itemStride_; }
  uint16_t ItemsPerBlock() const { return itemsPerBlock_; }
  int BlockCount() const { return blocks_->Count(); }

 protected:
  // Calls Fn with the address of every record from First to the last, walking
  // each block in place.
  template <class F>
  void ForEachFrom(int First, F Fn) {
    if (First < 0) First = 0;
    for (int i = First; i < count_;) {
      int block = i / itemsPerBlock_;
      int inBlock = i % itemsPerBlock_;
      char* p = static_cast<char*>(blocks_->Items(block)) + inBlock * itemStride_;
      int last = std::min(count_, (block + 1) * itemsPerBlock_);
      for (; i < last; ++i, p += itemStride_) Fn(p);
    }
  }
  // Address of record Index without the range check.
  char* At(int Index) const {
    return static_cast<char*>(blocks_->Items(Index / itemsPerBlock_)) +
           (Index % itemsPerBlock_) * itemStride_;
  }

 private:
  uint16_t itemSize_;
  uint16_t itemStride_;
  uint16_t itemsPerBlock_;
  int count_ = 0;
  int capacity_ = 0;
  TList* blocks_;  // owned; each entry a kBlockSize-byte block
};
