/*
 * Keeps a list of untyped pointers in one raw slot buffer, with the count and the capacity held
 * beside it. Growth goes through MakeRoom before a slot is written. The deleting methods announce
 * an entry while it is still in place, then close the gap and let Shrink give back memory. Range
 * checks come first, so a refused call leaves the list as it was.
 */
#include "KlList.h"

#include <memory>

#include "KlSlots.h"

namespace {
constexpr int kListStep = 256;
}

// Only the buffer is left to release here, because BeforeDestruction has dealt with the entries
// through Clear.
TKlList::~TKlList() { std::free(items_); }

void TKlList::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

void TKlList::IndexError(int Value) { throw EKlListError(SKlListIndexError, {Value}); }

void TKlList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= count_) IndexError(Index);
}

void TKlList::MakeRoom() {
  if (count_ == capacity_) SetCapacity(capacity_ + kListStep);
}

void TKlList::CloseGap(int Index, int Count) {
  // With 10 entries, Index 2 and Count 3, the 5 slots from index 5 move down to index 2 and the
  // count becomes 7.
  kl::detail::MoveSlots(items_, Index + Count, Index, count_ - Index - Count);
  count_ -= Count;
}

void TKlList::Shrink() {
  // Capacity 512 drops to 256 at 255 entries but not at 256, so adding and removing around a full
  // step does not reallocate each time.
  if (count_ < capacity_ - kListStep) SetCapacity(capacity_ - kListStep);
}

int TKlList::Add(void* Item) {
  MakeRoom();
  items_[count_] = Item;
  return count_++;
}

void TKlList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > count_) IndexError(Index);
  MakeRoom();
  // Needs the free slot MakeRoom has just provided, since the last entry moves one past the old
  // end.
  kl::detail::MoveSlots(items_, Index, Index + 1, count_ - Index);
  items_[Index] = Item;
  ++count_;
}

void* TKlList::Get(int Index) {
  CheckIndex(Index);
  return items_[Index];
}

void TKlList::Put(int Index, void* Item) {
  CheckIndex(Index);
  void* old = items_[Index];
  // The owner hears of the replaced entry; freeing it is the owner's business.
  if (old && OnDelete) OnDelete(this, old);
  items_[Index] = Item;
}

int TKlList::IndexOf(void* Item) const {
  for (int i = 0; i < count_; ++i)
    if (items_[i] == Item) return i;
  return -1;
}

int TKlList::IndexOfFrom(int StartIndex, void* Item) {
  CheckIndex(StartIndex);
  for (int i = StartIndex; i < count_; ++i)
    if (items_[i] == Item) return i;
  return -1;
}

int TKlList::IndexOfBack(int StartIndex, void* Item) {
  CheckIndex(StartIndex);
  for (int i = StartIndex; i >= 0; --i)
    if (items_[i] == Item) return i;
  return -1;
}

void TKlList::TriggerDeleteEvent(void* Item) {
  if (OnDelete) OnDelete(this, Item);
}

void TKlList::Delete(int Index) {
  CheckIndex(Index);
  // Kept in a local because closing the gap overwrites the slot before the object is freed.
  void* item = items_[Index];
  TriggerDeleteEvent(item);
  // Out of the list before it dies: whatever its destructor does, the list
  // never holds a destroyed object.
  CloseGap(Index, 1);
  Shrink();
  if (autoClearObjects_ && item) static_cast<TObject*>(item)->Free();
}

void TKlList::DeleteRange(int StartIndex, int EndIndex) {
  CheckIndex(StartIndex);
  if (EndIndex < StartIndex || EndIndex >= count_) IndexError(EndIndex);
  for (int i = StartIndex; i <= EndIndex; ++i) TriggerDeleteEvent(items_[i]);
  CloseGap(StartIndex, EndIndex - StartIndex + 1);
  Shrink();
}

int TKlList::Remove(void* Item) {
  int index = IndexOf(Item);
  if (index < 0) return -1;
  TriggerDeleteEvent(Item);
  CloseGap(index, 1);
  Shrink();
  return index;
}

void TKlList::ExtractAt(int Index) {
  CheckIndex(Index);
  CloseGap(Index, 1);
}

void TKlList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  // Checked before the entry is taken out, so a bad target loses nothing.
  CheckIndex(NewIndex);
  void* item = items_[CurIndex];
  ExtractAt(CurIndex);
  // NewIndex counts in the list without the entry: moving index 1 to 3 in A B C D E gives A C D B
  // E. ExtractAt kept the capacity, so no reallocation is needed.
  Insert(NewIndex, item);
}

void TKlList::MoveRange(int CurStart, int CurEnd, int NewIndex) {
  if (CurStart == NewIndex) return;
  if (NewIndex < 0 || NewIndex >= count_ || (NewIndex >= CurStart && NewIndex <= CurEnd))
    IndexError(NewIndex);
  CheckIndex(CurStart);
  if (CurEnd < CurStart || CurEnd >= count_) IndexError(CurEnd);
  int length = CurEnd - CurStart + 1;
  auto block = std::make_unique<void*[]>(length);
  std::memcpy(block.get(), items_ + CurStart, sizeof(void*) * length);
  int target;
  if (NewIndex < CurStart) {
    // Moving 3..4 to 1 in A B C D E shifts B C up by two and gives A D E B C.
    kl::detail::MoveSlots(items_, NewIndex, NewIndex + length, CurStart - NewIndex);
    target = NewIndex;
  } else {
    // The entry at NewIndex stays where it is; the block ends just before it.
    kl::detail::MoveSlots(items_, CurEnd + 1, CurStart, NewIndex - CurEnd - 1);
    // Moving 0..1 to 4 in A B C D E gives target 2 and the order C D A B E.
    target = NewIndex - length;
  }
  std::memcpy(items_ + target, block.get(), sizeof(void*) * length);
}

void TKlList::Clear() {
  for (int i = 0; i < count_; ++i) TriggerDeleteEvent(items_[i]);
  if (autoClearObjects_) {
    for (int i = 0; i < count_; ++i) {
      if (auto* obj = static_cast<TObject*>(Get(i))) {
        try {
          obj->Free();
        } catch (...) {
          // A failing destructor must not keep the others alive.
        }
      }
    }
  }
  // Must come before SetCapacity, which refuses a capacity below the count.
  count_ = 0;
  SetCapacity(0);
}

void TKlList::Grow() { SetCapacity(capacity_ + kListStep); }

void TKlList::SetCount(int NewCount) {
  if (NewCount < 0 || NewCount > KlMaxListSize) IndexError(NewCount);
  if (NewCount > capacity_) SetCapacity(NewCount);
  for (int i = count_; i < NewCount; ++i) items_[i] = nullptr;
  count_ = NewCount;
}

void TKlList::SetCapacity(int NewCapacity) {
  if (NewCapacity < count_ || NewCapacity > KlMaxListSize) IndexError(NewCapacity);
  if (NewCapacity == capacity_) return;
  items_ = kl::detail::ReallocSlots(items_, NewCapacity);
  capacity_ = NewCapacity;
}

void TKlList::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TKlList*>(Source);
  if (!source) return inherited::Assign(Source);
  // Clearing first would empty the source too.
  if (source == this) return;
  Clear();
  // Taking the capacity first lets SetCount run without a second reallocation. Only pointers are
  // copied, so both lists then refer to the same objects.
  SetCapacity(source->capacity_);
  SetCount(source->count_);
  if (count_) std::memcpy(items_, source->items_, sizeof(void*) * count_);
}

KL_CLASS_IMPL(TKlList)
