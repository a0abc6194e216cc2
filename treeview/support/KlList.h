// TKlList: the family's growable list of untyped pointers. Indexed access
// checks its range, the capacity moves in steps of 256 slots, an entry that
// leaves the list is announced through OnDelete, and with AutoClearObjects
// the list destroys its entries (which must then be TObject pointers).
#pragma once

#include "Classes.h"

KL_EXCEPTION(EKlListError, Exception)

inline constexpr const char* SKlListIndexError = "List index [%d] out of bounds...";
// The largest capacity and count of the family's containers.
inline constexpr int KlMaxListSize = 134217727;

// Told about an entry that leaves a list or array; Sender is the container.
using TKlListDeleteEvent = TEvent<void(TObject* Sender, void* Item)>;

// Invariants: 0 <= Count <= Capacity <= KlMaxListSize; the buffer holds
// exactly Capacity slots and is nil while Capacity is 0. Every failed check
// raises before anything changes.
class TKlList : public TPersistent {
  KL_CLASS_EXTERN(TKlList, TPersistent)
 public:
  TKlList() = default;
  TKlList(const TKlList&) = delete;
  TKlList& operator=(const TKlList&) = delete;
  ~TKlList() override;
  // Clears the list (notifications and, when owning, destruction) while the
  // object still has its full class.
  void BeforeDestruction() override;

  // Appends Item; its index.
  int Add(void* Item);
  // Index in 0..Count; the entries from Index on move up by one.
  void Insert(int Index, void* Item);
  // Index in 0..Count-1.
  virtual void* Get(int Index);
  // Replaces the entry: a non-nil old entry is announced to OnDelete but never freed.
  virtual void Put(int Index, void* Item);
  void* Items(int Index) { return Get(Index); }
  // Without range checks, for inner loops.
  void* FastGet(int Index) const { return items_[Index]; }
  void* First() const { return items_[0]; }
  void* Last() const { return items_[count_ - 1]; }

  // First index of Item (by identity), or -1.
  int IndexOf(void* Item) const;
  // From StartIndex (in 0..Count-1) forwards / backwards; -1 when absent.
  int IndexOfFrom(int StartIndex, void* Item);
  int IndexOfBack(int StartIndex, void* Item);

  // Announces the entry, takes it out, and then (AutoClearObjects) destroys
  // it: a raising destructor leaves a consistent list without the entry.
  virtual void Delete(int Index);
  // Announces StartIndex..EndIndex in order, then removes them; never frees.
  virtual void DeleteRange(int StartIndex, int EndIndex);
  // Announces and removes the first occurrence of Item without freeing it;
  // its former index, or -1.
  int Remove(void* Item);
  // Takes the entry out silently: no notification, no freeing, no shrinking.
  void ExtractAt(int Index);
  // Both indices in 0..Count-1; no notification.
  void Move(int CurIndex, int NewIndex);
  // Moves the block CurStart..CurEnd so that it stands immediately before the
  // entry that was at NewIndex (NewIndex outside the block); no notification.
  void MoveRange(int CurStart, int CurEnd, int NewIndex);
  // Announces every entry (nil ones too) before destroying any of them, then
  // releases the buffer. Destructors that raise are ignored here.
  virtual void Clear();
  // Capacity + 256; nothing in the list calls it.
  virtual void Grow();

  int Count() const { return count_; }
  // Slots from the old to the new count are nil; lowering drops entries silently.
  void SetCount(int NewCount);
  int Capacity() const { return capacity_; }
  // Count <= NewCapacity <= KlMaxListSize.
  void SetCapacity(int NewCapacity);
  bool AutoClearObjects() const { return autoClearObjects_; }
  void SetAutoClearObjects(bool Value) { autoClearObjects_ = Value; }

  // From another TKlList: Clear, then the same capacity and entries (the
  // ownership flag and the event stay). Other sources are refused.
  void Assign(TPersistent* Source) override;

  // Calls OnDelete(this, Item) when assigned.
  virtual void TriggerDeleteEvent(void* Item);

  TKlListDeleteEvent OnDelete;

 private:
  [[noreturn]] static void IndexError(int Value);
  void CheckIndex(int Index) const;
  void MakeRoom();  // one step of 256 when full
  void CloseGap(int Index, int Count);
  void Shrink();  // one step of 256 when more than a step is free

  void** items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  bool autoClearObjects_ = false;
};
