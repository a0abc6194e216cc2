// TKlArray: a sparse growable array of untyped pointers. Reading beyond the
// end yields nil, writing beyond the end extends it; the capacity follows
// the family's 4/16/quarter growth rule and halves when less than half is used.
#pragma once

#include "KlList.h"

KL_EXCEPTION(EKlArrayError, Exception)

// Invariants as for TKlList: 0 <= Count <= Capacity <= KlMaxListSize, and
// every failed check raises before anything changes.
class TKlArray : public TObject {
  KL_CLASS_EXTERN(TKlArray, TObject)
 public:
  TKlArray() = default;
  TKlArray(const TKlArray&) = delete;
  TKlArray& operator=(const TKlArray&) = delete;
  ~TKlArray() override;
  // Clears the array while the object still has its full class.
  void BeforeDestruction() override;

  // A negative Index raises; Index >= Count yields nil.
  virtual void* Get(int Index);
  // A negative Index raises; beyond the end the array first grows to exactly
  // Index + 1 entries. A non-nil old entry is announced, never freed.
  virtual void Put(int Index, void* Item);
  void* Items(int Index) { return Get(Index); }
  // Announces the entry (nil too), takes it out, then (AutoClearObjects)
  // destroys it; halves the capacity when less than half of it is used.
  virtual void Delete(int Index);
  // Announces the non-nil entries, destroys them when owning (ignoring
  // destructors that raise), then releases the buffer.
  void Clear();
  // Capacity + 4 while it is at most 8, + 16 while at most 64, else + a quarter.
  virtual void Grow();

  int Count() const { return count_; }
  void SetCount(int NewCount);
  int Capacity() const { return capacity_; }
  void SetCapacity(int NewCapacity);
  bool AutoClearObjects() const { return autoClearObjects_; }
  void SetAutoClearObjects(bool Value) { autoClearObjects_ = Value; }

  // Calls OnDelete(this, Item) when assigned.
  virtual void TriggerDeleteEvent(void* Item);

  TKlListDeleteEvent OnDelete;

 private:
  [[noreturn]] static void IndexError(int Value);

  void** items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  bool autoClearObjects_ = false;
};
