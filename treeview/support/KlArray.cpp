/*
 * Keeps the pointers in one buffer that only SetCapacity resizes and only SetCount extends; both
 * check their argument before changing state. Put grows through them, while Delete and Clear
 * announce entries first, free objects only when the array owns them, and then give memory back.
 */
#include "KlArray.h"

#include "KlSlots.h"

TKlArray::~TKlArray() { std::free(items_); }

void TKlArray::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

void TKlArray::IndexError(int Value) { throw EKlArrayError(SKlListIndexError, {Value}); }

void* TKlArray::Get(int Index) {
  if (Index < 0) IndexError(Index);
  return Index < count_ ? items_[Index] : nullptr;
}

void TKlArray::Put(int Index, void* Item) {
  if (Index < 0) IndexError(Index);
  // The new slots are nil, so extending announces nothing: Put(5, p) at Count 3 gives Count 6 with
  // slots 3 and 4 nil.
  if (Index >= count_) SetCount(Index + 1);
  if (void* old = items_[Index]) TriggerDeleteEvent(old);
  items_[Index] = Item;
}

void TKlArray::TriggerDeleteEvent(void* Item) {
  if (OnDelete) OnDelete(this, Item);
}

void TKlArray::Delete(int Index) {
  if (Index < 0 || Index >= count_) IndexError(Index);
  void* item = items_[Index];
  TriggerDeleteEvent(item);
  // Out of the array before it dies, so a raising destructor leaves no
  // destroyed object behind.
  kl::detail::MoveSlots(items_, Index + 1, Index, count_ - Index - 1);
  --count_;
  // Count 7 at capacity 16 shrinks to 8; one call halves at most once.
  if (count_ < capacity_ / 2) SetCapacity(capacity_ / 2);
  if (autoClearObjects_ && item) static_cast<TObject*>(item)->Free();
}

void TKlArray::Clear() {
  if (OnDelete) {
    for (int i = 0; i < count_; ++i)
      if (items_[i]) TriggerDeleteEvent(items_[i]);
  }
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
  // Count drops first because SetCapacity refuses a value below it.
  SetCount(0);
  SetCapacity(0);
}

void TKlArray::Grow() { SetCapacity(capacity_ + kl::detail::GrowDelta(capacity_)); }

void TKlArray::SetCount(int NewCount) {
  if (NewCount < 0 || NewCount > KlMaxListSize) IndexError(NewCount);
  if (NewCount > capacity_) SetCapacity(NewCount);
  // Slots past the old end may hold stale pointers from an earlier shrink. Shrinking itself
  // neither announces nor frees the dropped entries.
  for (int i = count_; i < NewCount; ++i) items_[i] = nullptr;
  count_ = NewCount;
}

void TKlArray::SetCapacity(int NewCapacity) {
  if (NewCapacity < count_ || NewCapacity > KlMaxListSize) IndexError(NewCapacity);
  if (NewCapacity == capacity_) return;
  items_ = kl::detail::ReallocSlots(items_, NewCapacity);
  capacity_ = NewCapacity;
}

KL_CLASS_IMPL(TKlArray)
