/*
 * Implements the groundwork the controls share: design-time component links, an owning list, two
 * class registries and the proportional width calculation. Links are collected when a component
 * has loaded in the designer and are cleared again by removal notices. One registry keeps its
 * pairs sorted so that a backward scan meets the nearest ancestor first; the other compares
 * classes for identity and keeps registration order. A width calculation is filled through
 * NewItem, given its AvailableWidth and run by DistributeWidth, which writes the results into the
 * items.
 */
#include "kxClasses.h"

#include "ClassRegistry.h"

// ---------------------------------------------------------------------------
// TkxInterfacedPersistent

TkxInterfacedPersistent* TkxInterfacedPersistentMeta::Create(TPersistent*) const {
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// TkxComponent

const TPropTable& TkxComponent::PublishedProperties() {
  // Stored form descriptions carry the links; nothing else reads them.
  static constexpr TPropInfo props[] = {
      Published<&TkxComponent::FakeComponentLink1, &TkxComponent::SetFakeComponentLink1>(
          "FakeComponentLink1"),
      Published<&TkxComponent::FakeComponentLink2, &TkxComponent::SetFakeComponentLink2>(
          "FakeComponentLink2"),
      Published<&TkxComponent::FakeComponentLink3, &TkxComponent::SetFakeComponentLink3>(
          "FakeComponentLink3"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TkxComponent::BeforeDestruction() {
  // Descendants' destructors must already see the component as being destroyed.
  if (!ComponentState().Contains(csDestroying)) Destroying();
  inherited::BeforeDestruction();
}

void TkxComponent::Loaded() {
  inherited::Loaded();
  RefreshComponentLinks();
}

void TkxComponent::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // One component may fill several slots, so the loop goes on after a match instead of stopping at
  // the first.
  if (Operation == opRemove)
    for (TComponent*& link : links_)
      if (link == AComponent) link = nullptr;
}

void TkxComponent::SetLink(int Index, TComponent* Value) {
  if (links_[Index] == Value) return;
  links_[Index] = Value;
  // A linked component of another module may go first: forget it then.
  if (Value) Value->FreeNotification(this);
}

void TkxComponent::RefreshComponentLinks() {
  TComponentState state = ComponentState();
  // Outside the designer the slots keep whatever streaming put into them.
  if (!state.Contains(csDesigning) || state.Contains(csDestroying) || !Owner()) return;
  TList list;
  CollectLinkedComponents(&list);
  // Slots past the end of the list are reset: with one component collected, slot 0 gets it and
  // slots 1 and 2 become null. Components beyond the third are dropped.
  for (int i = 0; i < kLinkCount; ++i)
    SetLink(i, i < list.Count() ? static_cast<TComponent*>(list.Items(i)) : nullptr);
}

// ---------------------------------------------------------------------------
// TkxObjectList

void TkxObjectList::Clear() {
  for (int i = 0; i < Count(); ++i) FreeObj(GetItem(i));
  TList::Clear();
}

// ---------------------------------------------------------------------------
// TkxRegisteredClassList

bool TkxRegisteredClassList::FindIndex(TClass AClass, int& Index) const {
  // Descendants stand after their ancestors, so going backwards the first ancestor found is the
  // nearest one. Line order in Register depends on this direction.
  for (int i = Count() - 1; i >= 0; --i) {
    TClass registered = items_[i].Class;
    if (AClass->InheritsFrom(registered)) {
      Index = i;
      return true;
    }
    // Later hits overwrite earlier ones, and the scan runs downwards, so the lowest descendant
    // position is what remains.
    if (registered->InheritsFrom(AClass)) Index = i;
  }
  return false;
}

void TkxRegisteredClassList::Register(TClass AClass, TClass AAssociatedClass) {
  Pair pair{AClass, AAssociatedClass};
  int index = -1;
  // Take A and C registered, and B, derived from A and an ancestor of C. The scan stops at A with
  // index 0, so B goes in at 1 and the order becomes A, B, C.
  if (FindIndex(AClass, index))
    items_.insert(items_.begin() + index + 1, pair);
  else if (index != -1)
    items_.insert(items_.begin() + index, pair);
  else
    items_.push_back(pair);
}

void TkxRegisteredClassList::Unregister(TClass AClass, TClass AAssociatedClass) {
  // Running backwards keeps the positions still to be visited valid after an erase.
  for (int i = Count() - 1; i >= 0; --i)
    if (items_[i].Class == AClass && items_[i].Associated == AAssociatedClass)
      items_.erase(items_.begin() + i);
}

TClass TkxRegisteredClassList::FindAssociatedClass(TClass AClass) const {
  int index = -1;
  return FindIndex(AClass, index) ? items_[index].Associated : nullptr;
}

TClass TkxRegisteredClassList::ItemClass(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
  return items_[Index].Class;
}

TClass TkxRegisteredClassList::AssociatedClass(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
  return items_[Index].Associated;
}

// ---------------------------------------------------------------------------
// TkxRegisteredClasses

void TkxRegisteredClasses::Register(TClass AClass, const AnsiString& ADescription) {
  // Identity decides here: a registered ancestor does not keep its descendant out.
  if (GetIndexByClass(AClass) >= 0) return;
  items_.push_back({ADescription, AClass});
  if (registerClasses_) RegisterClass(AClass);
}

void TkxRegisteredClasses::Unregister(TClass AClass) {
  int index = GetIndexByClass(AClass);
  if (index >= 0) items_.erase(items_.begin() + index);
}

TClass TkxRegisteredClasses::FindByClassName(const AnsiString& AClassName) const {
  for (const Entry& e : items_)
    if (e.Class->ClassName() == AClassName) return e.Class;
  return nullptr;
}

int TkxRegisteredClasses::GetIndexByClass(TClass AClass) const {
  for (int i = 0; i < GetCount(); ++i)
    if (items_[i].Class == AClass) return i;
  return -1;
}

void TkxRegisteredClasses::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) TList::Error(SListIndexError, Index);
}

TClass TkxRegisteredClasses::GetItem(int Index) const {
  CheckIndex(Index);
  return items_[Index].Class;
}

const AnsiString& TkxRegisteredClasses::GetDescription(int Index) const {
  CheckIndex(Index);
  return items_[Index].Description;
}

// ---------------------------------------------------------------------------
// TkxAutoWidthObject

TkxAutoWidthObject::TkxAutoWidthObject(int Capacity) { items_.SetCapacity(Capacity); }

TkxAutoWidthObject::~TkxAutoWidthObject() = default;

// The item belongs to items_, which frees it with the calculator; callers must not free it
// themselves.
TkxAutoWidthItem* TkxAutoWidthObject::NewItem() {
  TkxAutoWidthItem* item = Create<TkxAutoWidthItem>();
  items_.Add(item);
  return item;
}

TkxAutoWidthItem* TkxAutoWidthObject::ItemAt(int Index) const {
  return static_cast<TkxAutoWidthItem*>(items_.GetItem(Index));
}

int TkxAutoWidthObject::GetWidth() const {
  int sum = 0;
  for (int i = 0; i < GetCount(); ++i) sum += ItemAt(i)->Width;
  return sum;
}

// Items that are not fixed must come in with AutoWidth at -1, because any other value counts as
// settled and is skipped.
void TkxAutoWidthObject::DistributeWidth() {
  int restWidth = AvailableWidth;
  int restWeight = GetWidth();
  for (int i = 0; i < GetCount(); ++i) {
    TkxAutoWidthItem* item = ItemAt(i);
    if (!item->Fixed) continue;
    item->AutoWidth = item->Width;
    restWidth -= item->AutoWidth;
    restWeight -= item->Width;
  }
  // Passes pin the items that fall to their minimum until one pins nothing;
  // the pass after it hands out the scaled widths. The cumulative form makes
  // the widths of that pass add up exactly to the width left.
  bool final = false;
  bool changed;
  do {
    // Width and weight are frozen for the pass, so an item pinned early does not change the shares
    // of those after it.
    const int width = restWidth;
    const int weight = restWeight;
    int acc = 0;
    changed = false;
    for (int i = 0; i < GetCount(); ++i) {
      TkxAutoWidthItem* item = ItemAt(i);
      if (item->AutoWidth != -1) continue;
      // Three items of width 1 sharing 10 get 3 - 0, 7 - 3 and 10 - 7, that is 3, 4 and 3.
      // Rounding each share alone would give 9.
      int w = MulDiv(acc + item->Width, width, weight) - MulDiv(acc, width, weight);
      if (final) {
        item->AutoWidth = w;
      } else if (item->MinWidth >= w) {
        // With 100 available, widths 10 and 90 and a minimum of 30 on the first, that item is
        // pinned at 30. The other is then scaled to the remaining 70.
        item->AutoWidth = item->MinWidth;
        restWidth -= item->MinWidth;
        restWeight -= item->Width;
        changed = true;
      }
      acc += item->Width;
    }
    // A pass that pins nothing switches final on for one more round; that round switches it off
    // again, which ends the loop.
    if (!changed) final = !final;
  } while (restWeight != 0 && (changed || final));
}

// ---------------------------------------------------------------------------
// Helpers

bool ObjectSupportsInterface(TComponent* AObject, const TGUID& IID) {
  return Supports(AObject, IID);
}

// An exact quotient stays as it is: 6 by 3 gives 2, while 7 by 3 gives 3. B must not be zero.
int DivRoundUp(int A, int B) { return A / B + (A % B != 0 ? 1 : 0); }

SIZE MakeSize(int cx, int cy) { return SIZE{cx, cy}; }

AnsiString LoadResourceStringText(PResStringRec ResString) { return LoadResString(ResString); }

KL_CLASS_IMPL(TkxInterfacedPersistent)
KL_CLASS_IMPL(TkxComponent)
KL_CLASS_IMPL(TkxObjectList)
KL_CLASS_IMPL(TkxRegisteredClassList)
KL_CLASS_IMPL(TkxRegisteredClasses)
KL_CLASS_IMPL(TkxAutoWidthItem)
KL_CLASS_IMPL(TkxAutoWidthObject)
