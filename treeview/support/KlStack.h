// TKlStack: a last-in-first-out stack of untyped pointers. It never owns its
// entries; its capacity grows and shrinks like the sparse array's.
#pragma once

#include "KlList.h"

KL_EXCEPTION(EKlStackError, Exception)

inline constexpr const char* SKlStackEmpty = "KlStack is empty.";
inline constexpr const char* SKlStackCapacity = "Invalid KlStack capacity.";

class TKlStack : public TObject {
  KL_CLASS_EXTERN(TKlStack, TObject)
 public:
  TKlStack() = default;
  TKlStack(const TKlStack&) = delete;
  TKlStack& operator=(const TKlStack&) = delete;
  ~TKlStack() override;

  void Push(void* Item);
  // The top entry; an empty stack raises and stays as it is.
  void* Pop();
  // 0 is the bottom, Count-1 the top; no range check.
  void* GetItem(int Index) const { return items_[Index]; }
  void* Items(int Index) const { return GetItem(Index); }
  void Grow();

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  // Count <= NewCapacity <= KlMaxListSize.
  void SetCapacity(int NewCapacity);

 private:
  void** items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};
