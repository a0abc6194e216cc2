/*
 * Keeps pointers in one buffer, which Push enlarges when full and Pop halves once under half used.
 */
#include "KlStack.h"

#include "KlSlots.h"

TKlStack::~TKlStack() { std::free(items_); }

void TKlStack::Push(void* Item) {
  if (count_ == capacity_) Grow();
  items_[count_++] = Item;
}

void* TKlStack::Pop() {
  if (count_ == 0) throw EKlStackError(SKlStackEmpty);
  void* item = items_[--count_];
  // At capacity 8, the pop that leaves 3 entries shrinks it to 4.
  if (count_ < capacity_ / 2) SetCapacity(capacity_ / 2);
  return item;
}

void TKlStack::Grow() { SetCapacity(capacity_ + kl::detail::GrowDelta(capacity_)); }

void TKlStack::SetCapacity(int NewCapacity) {
  if (NewCapacity < count_ || NewCapacity > KlMaxListSize) throw EKlStackError(SKlStackCapacity);
  if (NewCapacity == capacity_) return;
  // If this throws, items_ and capacity_ still describe the old buffer.
  items_ = kl::detail::ReallocSlots(items_, NewCapacity);
  capacity_ = NewCapacity;
}

KL_CLASS_IMPL(TKlStack)
