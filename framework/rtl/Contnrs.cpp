/*
 * Looks up an object in the list by its class, and frees an object on its deletion notice when the
 * list owns its objects.
 */
#include "Contnrs.h"

int TObjectList::FindInstanceOf(TClass AClass, bool AExact, int AStartAt) const {
  for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
    TObject* obj = Items(i);
    // A null entry has no class to ask.
    if (!obj) continue;
    if (AExact ? obj->ClassType() == AClass : obj->InheritsFrom(AClass)) return i;
  }
  return -1;
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  if (ownsObjects_ && Action == lnDeleted) static_cast<TObject*>(Ptr)->Free();
  inherited::Notify(Ptr, Action);
}

KL_CLASS_IMPL(TObjectList)
