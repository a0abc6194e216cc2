// Containers of objects: a list that can own its objects.
#pragma once

#include "Classes.h"

// A list of objects; with OwnsObjects (the default) it frees an object when
// the object is deleted from it, replaced, or the list is cleared or freed.
// Extract and Remove-by-extraction hand an object back without freeing it.
class TObjectList : public TList {
  KL_CLASS_EXTERN(TObjectList, TList)
 public:
  explicit TObjectList(bool AOwnsObjects = true) : ownsObjects_(AOwnsObjects) {}
  // Free clears the list in Unlink; this covers a list deleted without Free,
  // where ~TList would no longer reach the owning Notify.
  ~TObjectList() override { Clear(); }

  int Add(TObject* AObject) { return TList::Add(AObject); }
  void Insert(int Index, TObject* AObject) { TList::Insert(Index, AObject); }
  int Remove(TObject* AObject) { return TList::Remove(AObject); }
  int IndexOf(TObject* AObject) const { return TList::IndexOf(AObject); }
  TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }
  TObject* Items(int Index) const { return static_cast<TObject*>(TList::Items(Index)); }
  void SetItems(int Index, TObject* AObject) { TList::SetItems(Index, AObject); }
  // The index of the first object of class AClass (AExact: of exactly that
  // class, else of it or a descendant) from AStartAt on; -1 when none.
  int FindInstanceOf(TClass AClass, bool AExact = true, int AStartAt = 0) const;

  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool Value) { ownsObjects_ = Value; }

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  bool ownsObjects_;
};
