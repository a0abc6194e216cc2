#include "Classes.h"

#include <algorithm>
#include <cstring>

namespace {

// The framework's list growth: a quarter above 64 entries, 16 above 8, else 4.
int GrowDelta(int capacity) { return capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4; }

}  // namespace

// ---------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  throw EConvertError(SAssignError,
                      {Source ? Source->ClassName() : AnsiString("nil"), ClassName()});
}

AnsiString TPersistent::GetNamePath() {
  AnsiString result = ClassName();
  if (TPersistent* owner = GetOwner()) {
    AnsiString s = owner->GetNamePath();
    if (!s.empty()) result = s + "." + result;
  }
  return result;
}

// ---------------------------------------------------------------------------
// TInterfacedPersistent

void TInterfacedPersistent::AfterConstruction() {
  inherited::AfterConstruction();
  if (TPersistent* owner = GetOwner()) {
    void* p = nullptr;
    if (owner->GetInterface(IID_IInterface, &p)) ownerInterface_ = static_cast<IInterface*>(p);
  }
}

long __stdcall TInterfacedPersistent::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf(this, iid, obj);
}

unsigned long __stdcall TInterfacedPersistent::_AddRef() {
  return ownerInterface_ ? ownerInterface_->_AddRef() : static_cast<unsigned long>(-1);
}

unsigned long __stdcall TInterfacedPersistent::_Release() {
  return ownerInterface_ ? ownerInterface_->_Release() : static_cast<unsigned long>(-1);
}

bool TInterfacedPersistent::GetInterface(const TGUID& iid, void** obj) {
  return GetInterfaceOf<IInterface>(this, iid, obj) || inherited::GetInterface(iid, obj);
}

// ---------------------------------------------------------------------------
// TComponent

TComponent* TComponentMeta::Create(TComponent*) const { AbstractError(ClassName().c_str()); }

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  // Owner() answers from here on; Link takes the component into the owner's
  // Components once its class is final.
  if (AOwner && AOwner->loadingRoot_) state_.Include(csLoading);
}

TComponent::~TComponent() {
  // Normally Unlink has done all this while the object was whole; this
  // covers a component deleted without Free.
  Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
  if (owner_) {
    // A constructor that raised leaves owner_ set without the owner knowing.
    if (ComponentIndex() >= 0) SendRemoval();
    if (owner_) owner_->Remove(this);
  }
}

void TComponent::Link() {
  inherited::Link();
  if (TComponent* owner = std::exchange(owner_, nullptr)) owner->InsertComponent(this);
}

void TComponent::BeforeDestruction() {
  if (!state_.Contains(csDestroying)) Destroying();
  inherited::BeforeDestruction();
}

void TComponent::Unlink() {
  Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
  SendRemoval();
  inherited::Unlink();
}

void TComponent::SendRemoval() {
  if (!owner_ || removalSent_) return;
  removalSent_ = true;
  owner_->Notification(this, opRemove);
}

long __stdcall TComponent::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf(this, iid, obj);
}

unsigned long __stdcall TComponent::_AddRef() { return static_cast<unsigned long>(-1); }
unsigned long __stdcall TComponent::_Release() { return static_cast<unsigned long>(-1); }

bool TComponent::GetInterface(const TGUID& iid, void** obj) {
  return GetInterfaceOf<IInterface>(this, iid, obj) || inherited::GetInterface(iid, obj);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) TList::Error(SListIndexError, Index);
  return components_[Index];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int Value) {
  if (!owner_) return;
  int cur = ComponentIndex();
  if (cur < 0) return;
  auto& list = owner_->components_;
  int count = static_cast<int>(list.size());
  if (Value < 0) Value = 0;
  if (Value >= count) Value = count - 1;
  if (Value == cur) return;
  list.erase(list.begin() + cur);
  list.insert(list.begin() + Value, this);
}

void TComponent::SetName(const AnsiString& NewName) {
  if (name_ == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName)) throw EComponentError(SInvalidName, {NewName});
  if (owner_)
    owner_->ValidateRename(this, name_, NewName);
  else
    ValidateRename(nullptr, name_, NewName);
  ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const AnsiString& CurName,
                                const AnsiString& NewName) {
  if (!AComponent || NewName.empty() || SameText(CurName, NewName)) return;
  TComponent* other = FindComponent(NewName);
  if (other && other != AComponent) throw EComponentError(SDuplicateName, {NewName});
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->owner_ == this) return;
  ValidateInsert(AComponent);
  if (!AComponent->name_.empty() && FindComponent(AComponent->name_))
    throw EComponentError(SDuplicateName, {AComponent->name_});
  if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
  Insert(AComponent);
  if (loadingRoot_) AComponent->state_.Include(csLoading);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->owner_ != this) return;
  TLiveToken alive(AComponent);
  Notification(AComponent, opRemove);
  if (alive && AComponent->owner_ == this) Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  components_.push_back(AComponent);
  AComponent->owner_ = this;
  AComponent->removalSent_ = false;
}

void TComponent::Remove(TComponent* AComponent) {
  auto it = std::find(components_.begin(), components_.end(), AComponent);
  if (it != components_.end()) components_.erase(it);
  AComponent->owner_ = nullptr;
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, AName)) return c;
  return nullptr;
}

void TComponent::DestroyComponents() {
  TLiveToken alive(this);
  while (alive && !components_.empty()) {
    TComponent* c = components_.back();
    TLiveToken cAlive(c);
    // The family hears of it while it is whole; a listener may free it meanwhile.
    c->SendRemoval();
    if (!alive) return;
    if (!cAlive || c->owner_ != this) continue;
    Remove(c);
    c->Free();
  }
}

void TComponent::Destroying() {
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (!owner_ || AComponent->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end()) {
      freeNotifies_.push_back(AComponent);
      AComponent->FreeNotification(this);
    }
  }
  state_.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveFreeNotifications() {
  // Each partner is unlinked before it hears, so it hears exactly once even
  // when its handler frees other partners or this list changes under it.
  TLiveToken alive(this);
  while (alive && !freeNotifies_.empty()) {
    TComponent* partner = freeNotifies_.back();
    freeNotifies_.pop_back();
    partner->RemoveNotification(this);
    partner->Notification(this, opRemove);
  }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Index-safe walk: a handler may free components of this family, or this one.
  TLiveToken alive(this);
  int i = ComponentCount() - 1;
  while (i >= 0) {
    components_[i]->Notification(AComponent, Operation);
    if (!alive) return;
    --i;
    if (i >= ComponentCount()) i = ComponentCount() - 1;
  }
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::BeginLoading() {
  loadingRoot_ = true;
  state_.Include(csLoading);
}

void TComponent::EndLoading() {
  loadingRoot_ = false;
  try {
    if (state_.Contains(csLoading)) {
      Loaded();
      state_.Exclude(csLoading);
    }
    // Creation order; rescanned after each call because Loaded may free or
    // create components.
    for (;;) {
      TComponent* next = nullptr;
      for (TComponent* c : components_)
        if (c->state_.Contains(csLoading)) {
          next = c;
          break;
        }
      if (!next) break;
      next->Loaded();
      next->state_.Exclude(csLoading);
    }
  } catch (...) {
    state_.Exclude(csLoading);
    for (TComponent* c : components_) c->state_.Exclude(csLoading);
    throw;
  }
}

// ---------------------------------------------------------------------------
// TDataModule

void TDataModule::AfterConstruction() {
  inherited::AfterConstruction();
  DoCreate();
}

void TDataModule::BeforeDestruction() {
  inherited::BeforeDestruction();
  if (!destroyDone_) {
    destroyDone_ = true;
    DoDestroy();
  }
}

void TDataModule::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TDataModule::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

// ---------------------------------------------------------------------------
// TList

TList::~TList() { Clear(); }  // after Free: already empty

void TList::Unlink() {
  Clear();  // a descendant's Notify hears of every item
  inherited::Unlink();
}

void TList::Error(const char* Msg, intptr_t Data) { throw EListError(Msg, {Data}); }

void TList::Grow() { SetCapacity(capacity_ + GrowDelta(capacity_)); }

int TList::Add(void* Item) {
  int result = Count();
  if (result == capacity_) Grow();
  items_.push_back(Item);
  if (Item) Notify(Item, lnAdded);
  return result;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count()) Error(SListIndexError, Index);
  if (Count() == capacity_) Grow();
  items_.insert(items_.begin() + Index, Item);
  if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  void* temp = items_[Index];
  items_.erase(items_.begin() + Index);
  if (temp) Notify(temp, lnDeleted);
}

int TList::Remove(void* Item) {
  int result = IndexOf(Item);
  if (result >= 0) Delete(result);
  return result;
}

void* TList::Extract(void* Item) {
  int i = IndexOf(Item);
  if (i < 0) return nullptr;
  items_.erase(items_.begin() + i);
  Notify(Item, lnExtracted);
  return Item;
}

int TList::IndexOf(void* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count()) Error(SListIndexError, CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) Error(SListIndexError, NewIndex);
  void* item = items_[CurIndex];
  items_.erase(items_.begin() + CurIndex);
  items_.insert(items_.begin() + NewIndex, item);
}

void TList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= Count()) Error(SListIndexError, Index1);
  if (Index2 < 0 || Index2 >= Count()) Error(SListIndexError, Index2);
  std::swap(items_[Index1], items_[Index2]);
}

void TList::Pack() {
  for (int i = Count() - 1; i >= 0; --i)
    if (!items_[i]) items_.erase(items_.begin() + i);
}

void TList::Sort(TListSortCompare Compare) {
  if (Compare) SortBy(Compare);
}

TList* TList::Expand() {
  if (Count() == capacity_) Grow();
  return this;
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) Error(SListCountError, NewCount);
  if (NewCount > capacity_) SetCapacity(NewCount);
  if (NewCount > Count()) {
    items_.resize(NewCount, nullptr);
  } else {
    for (int i = Count() - 1; i >= NewCount; --i) Delete(i);
  }
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) Error(SListCapacityError, NewCapacity);
  if (NewCapacity == capacity_) return;
  if (NewCapacity == 0) {
    std::vector<void*>().swap(items_);
  } else {
    items_.reserve(NewCapacity);
  }
  capacity_ = NewCapacity;
}

void* TList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  return items_[Index];
}

void TList::SetItems(int Index, void* Item) {
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  void* temp = items_[Index];
  if (temp == Item) return;
  items_[Index] = Item;
  if (temp) Notify(temp, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

// ---------------------------------------------------------------------------
// TInterfaceList

void TInterfaceList::Check(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(items_.size())) TList::Error(SListIndexError, Index);
}

int TInterfaceList::Add(IInterface* Item) {
  std::lock_guard lock(mutex_);
  items_.emplace_back(Item);
  return static_cast<int>(items_.size()) - 1;
}

void TInterfaceList::Insert(int Index, IInterface* Item) {
  std::lock_guard lock(mutex_);
  if (Index < 0 || Index > static_cast<int>(items_.size())) TList::Error(SListIndexError, Index);
  items_.emplace(items_.begin() + Index, Item);
}

void TInterfaceList::Delete(int Index) {
  IntfPtr<IInterface> gone;  // released after the lock, in case it frees a list user
  std::lock_guard lock(mutex_);
  Check(Index);
  gone = std::move(items_[Index]);
  items_.erase(items_.begin() + Index);
}

int TInterfaceList::Remove(IInterface* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

int TInterfaceList::IndexOf(IInterface* Item) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == Item) return static_cast<int>(i);
  return -1;
}

void TInterfaceList::Clear() {
  std::vector<IntfPtr<IInterface>> gone;
  std::lock_guard lock(mutex_);
  gone.swap(items_);
}

void TInterfaceList::Exchange(int Index1, int Index2) {
  std::lock_guard lock(mutex_);
  Check(Index1);
  Check(Index2);
  items_[Index1].swap(items_[Index2]);
}

int TInterfaceList::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(items_.size());
}

IInterface* TInterfaceList::Items(int Index) const {
  std::lock_guard lock(mutex_);
  Check(Index);
  return items_[Index].get();
}

void TInterfaceList::SetItems(int Index, IInterface* Item) {
  IntfPtr<IInterface> gone;
  std::lock_guard lock(mutex_);
  Check(Index);
  gone = std::move(items_[Index]);
  items_[Index] = IntfPtr<IInterface>(Item);
}

// ---------------------------------------------------------------------------
// TStrings

void TStrings::Error(const char* Msg, intptr_t Data) { throw EStringListError(Msg, {Data}); }

int TStrings::Add(const AnsiString& S) {
  int result = GetCount();
  Insert(result, S);
  return result;
}

int TStrings::AddObject(const AnsiString& S, TObject* AObject) {
  int result = Add(S);
  PutObject(result, AObject);
  return result;
}

void TStrings::AddStrings(TStrings* Strings) {
  WithUpdate(this, [&] {
    for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  });
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TStrings*>(Source)) {
    WithUpdate(this, [&] {
      Clear();
      AddStrings(source);
    });
    return;
  }
  inherited::Assign(Source);
}

void TStrings::BeginUpdate() {
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

bool TStrings::Equals(TStrings* Strings) {
  int n = GetCount();
  if (n != Strings->GetCount()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

void TStrings::Exchange(int Index1, int Index2) {
  WithUpdate(this, [&] {
    TObject* tempObject = GetObject(Index1);
    AnsiString tempString = Get(Index1);
    PutObject(Index1, GetObject(Index2));
    Put(Index1, Get(Index2));
    PutObject(Index2, tempObject);
    Put(Index2, tempString);
  });
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // Checked before the string leaves its place, so a refused move loses nothing.
  if (CurIndex < 0 || CurIndex >= GetCount()) Error(SListIndexError, CurIndex);
  if (NewIndex < 0 || NewIndex >= GetCount()) Error(SListIndexError, NewIndex);
  WithUpdate(this, [&] {
    AnsiString tempString = Get(CurIndex);
    TObject* tempObject = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, tempString, tempObject);
  });
}

int TStrings::IndexOf(const AnsiString& S) {
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const AnsiString& Name) {
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    AnsiString s = Get(i);
    auto p = s.find('=');
    if (p != AnsiString::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) {
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::LoadFromFile(const AnsiString& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
  WithUpdate(this, [&] {
    int64_t size = Stream->Size() - Stream->Position();
    AnsiString s(static_cast<std::size_t>(std::max<int64_t>(size, 0)), '\0');
    s.resize(Stream->Read(s.data(), static_cast<int>(s.size())));
    SetTextStr(s);
  });
}

void TStrings::SaveToFile(const AnsiString& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

void TStrings::SaveToStream(TStream* Stream) {
  AnsiString s = GetTextStr();
  Stream->WriteBuffer(s.data(), static_cast<int>(s.size()));
}

AnsiString TStrings::Names(int Index) {
  AnsiString s = Get(Index);
  auto p = s.find('=');
  return p == AnsiString::npos ? AnsiString() : s.substr(0, p);
}

AnsiString TStrings::Values(const AnsiString& Name) {
  int i = IndexOfName(Name);
  return i >= 0 ? Get(i).substr(Name.size() + 1) : AnsiString();
}

void TStrings::SetValues(const AnsiString& Name, const AnsiString& Value) {
  int i = IndexOfName(Name);
  if (!Value.empty()) {
    if (i < 0) i = Add(AnsiString());
    Put(i, Name + "=" + Value);
  } else if (i >= 0) {
    Delete(i);
  }
}

AnsiString TStrings::ValueFromIndex(int Index) {
  AnsiString s = Get(Index);
  auto p = s.find('=');
  return p == AnsiString::npos ? AnsiString() : s.substr(p + 1);
}

TObject* TStrings::GetObject(int) { return nullptr; }

void TStrings::Put(int Index, const AnsiString& S) {
  TObject* tempObject = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, tempObject);
}

void TStrings::PutObject(int, TObject*) {}

AnsiString TStrings::GetTextStr() {
  AnsiString result;
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    result += Get(i);
    result += sLineBreak;
  }
  return result;
}

void TStrings::SetTextStr(const AnsiString& Value) {
  WithUpdate(this, [&] {
    Clear();
    // A line ends at CR, LF or CR LF; a zero byte ends the text.
    const char* p = Value.c_str();
    while (*p) {
      const char* start = p;
      while (*p && *p != '\r' && *p != '\n') ++p;
      Add(AnsiString(start, p - start));
      if (*p == '\r') ++p;
      if (*p == '\n') ++p;
    }
  });
}

int TStrings::CompareStrings(const AnsiString& S1, const AnsiString& S2) {
  return AnsiCompareText(S1, S2);
}

// ---------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  // No events while dying.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::Check(int Index) {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::Add(const AnsiString& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const AnsiString& S, TObject* AObject) {
  int result = GetCount();
  if (sorted_ && Find(S, result)) {
    // An ignored duplicate keeps its own object.
    if (duplicates_ == dupIgnore) return result;
    if (duplicates_ == dupError) Error(SDuplicateString, 0);
  }
  InsertItem(result, S, AObject);
  return result;
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  items_.clear();
  SetCapacity(0);
  Changed();
}

void TStringList::Delete(int Index) {
  Check(Index);
  Changing();
  items_.erase(items_.begin() + Index);
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  Check(Index1);
  Check(Index2);
  Changing();
  std::swap(items_[Index1], items_[Index2]);
  Changed();
}

bool TStringList::Find(const AnsiString& S, int& Index) {
  bool result = false;
  int L = 0, H = GetCount() - 1;
  while (L <= H) {
    int I = (L + H) >> 1;
    int C = CompareStrings(items_[I].str, S);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        result = true;
        if (duplicates_ != dupAccept) L = I;
      }
    }
  }
  Index = L;
  return result;
}

int TStringList::IndexOf(const AnsiString& S) {
  if (!sorted_) return inherited::IndexOf(S);
  int result;
  return Find(S, result) ? result : -1;
}

void TStringList::Move(int CurIndex, int NewIndex) {
  // A sorted list has no place to move to: refused before anything is deleted.
  if (sorted_ && CurIndex != NewIndex) Error(SSortedListError, 0);
  inherited::Move(CurIndex, NewIndex);
}

void TStringList::Insert(int Index, const AnsiString& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  if (sorted_) Error(SSortedListError, 0);
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Grow() { SetCapacity(capacity_ + GrowDelta(capacity_)); }

void TStringList::InsertItem(int Index, const AnsiString& S, TObject* AObject) {
  Changing();
  if (GetCount() == capacity_) Grow();
  items_.insert(items_.begin() + Index, Item{S, AObject});
  Changed();
}

AnsiString TStringList::Get(int Index) {
  Check(Index);
  return items_[Index].str;
}

TObject* TStringList::GetObject(int Index) {
  Check(Index);
  return items_[Index].obj;
}

void TStringList::Put(int Index, const AnsiString& S) {
  if (sorted_) Error(SSortedListError, 0);
  Check(Index);
  Changing();
  items_[Index].str = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  Check(Index);
  Changing();
  items_[Index].obj = AObject;
  Changed();
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) Error(SListCapacityError, NewCapacity);
  if (NewCapacity == 0)
    std::vector<Item>().swap(items_);
  else
    items_.reserve(NewCapacity);
  capacity_ = NewCapacity;
}

int TStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) {
  return caseSensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

namespace {
int CompareListStrings(TStringList* List, int Index1, int Index2) {
  return List->CompareStrings(List->Get(Index1), List->Get(Index2));
}
}  // namespace

void TStringList::Sort() { CustomSort(CompareListStrings); }

void TStringList::CustomSort(TStringListSortCompare Compare) {
  if (!sorted_ && GetCount() > 1) SortNow(Compare);
}

void TStringList::SortNow(TStringListSortCompare Compare) {
  Changing();
  kl_detail::QuickSortIndices(
      0, GetCount() - 1, [&](int i, int p) { return Compare(this, i, p); },
      [&](int i, int j) { std::swap(items_[i], items_[j]); });
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  if (Value) Sort();
  sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (caseSensitive_ == Value) return;
  caseSensitive_ = Value;
  // A sorted list is put in the order of the new comparison, so Find stays right.
  if (sorted_ && GetCount() > 1) SortNow(CompareListStrings);
}

// ---------------------------------------------------------------------------
// TCollection

TCollectionItem* TCollectionItemMeta::Create(TCollection*) const {
  AbstractError(ClassName().c_str());
}

TCollectionItem::TCollectionItem(TCollection* Collection) {
  if (Collection) Collection->InsertItem(this, false);
}

TCollectionItem::~TCollectionItem() {
  if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::Link() {
  inherited::Link();
  if (collection_ && !announced_) collection_->AnnounceItem(this);
}

void TCollectionItem::Unlink() {
  if (collection_) collection_->RemoveItem(this);
  inherited::Unlink();
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (collection_ == Value) return;
  if (collection_) collection_->RemoveItem(this);
  if (Value) Value->InsertItem(this, true);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& items = collection_->items_;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int cur = Index();
  if (cur < 0 || cur == Value) return;
  auto& items = collection_->items_;
  if (Value < 0 || Value >= static_cast<int>(items.size())) TList::Error(SListIndexError, Value);
  items.erase(items.begin() + cur);
  items.insert(items.begin() + Value, this);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() { return collection_; }

AnsiString TCollectionItem::GetNamePath() {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(TCollectionItemClass ItemClass) : itemClass_(ItemClass) {}

TCollection::~TCollection() {
  // Normally Unlink has freed the items; this covers a delete without Free.
  updateCount_ = 1;
  FreeItems();
}

void TCollection::Unlink() {
  updateCount_ = 1;  // no updates while dying; Notify still tells of each item
  FreeItems();
  inherited::Unlink();
}

void TCollection::FreeItems() {
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    if (item->Freeing()) {
      // Already on its way out further up the stack: let it go without us.
      items_.pop_back();
      item->collection_ = nullptr;
      continue;
    }
    item->Free();
  }
}

void TCollection::InsertItem(TCollectionItem* Item, bool announce) {
  // From the item's constructor its class is not known yet: AnnounceItem checks it.
  items_.push_back(Item);
  Item->collection_ = this;
  Item->id_ = nextID_++;
  Item->announced_ = false;
  if (announce) AnnounceItem(Item);
}

void TCollection::CheckItemClass(TCollectionItem* Item) {
  if (itemClass_ && !Item->InheritsFrom(itemClass_))
    throw EListError(SInvalidItemClass, {Item->ClassName()});
}

void TCollection::AnnounceItem(TCollectionItem* Item) {
  if (!Item->announced_) {
    try {
      CheckItemClass(Item);
    } catch (...) {
      auto it = std::find(items_.begin(), items_.end(), Item);
      if (it != items_.end()) items_.erase(it);
      Item->collection_ = nullptr;
      throw;
    }
  }
  Item->announced_ = true;
  SetItemName(Item);
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  auto it = std::find(items_.begin(), items_.end(), Item);
  if (it == items_.end()) return;
  // Told while the item still belongs here; taken out afterwards.
  if (Item->announced_) Notify(Item, cnExtracting);
  it = std::find(items_.begin(), items_.end(), Item);
  if (it != items_.end()) items_.erase(it);
  Item->collection_ = nullptr;
  Item->announced_ = false;
  Changed();
}

TCollectionItem* TCollection::Add() {
  if (!itemClass_) AbstractError(ClassName().c_str());
  return itemClass_->Create(this);
}

TCollectionItem* TCollection::Insert(int Index) {
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int Index) {
  TCollectionItem* item = Items(Index);
  Notify(item, cnDeleting);
  item->Free();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  WithUpdate(this, [&] { FreeItems(); });
}

void TCollection::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TCollection*>(Source)) {
    WithUpdate(this, [&] {
      Clear();
      for (int i = 0; i < source->Count(); ++i) Add()->Assign(source->Items(i));
    });
    return;
  }
  inherited::Assign(Source);
}

void TCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == ID) return item;
  return nullptr;
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
  return items_[Index];
}

void TCollection::SetItems(int Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }

AnsiString TCollection::GetNamePath() {
  AnsiString result = ClassName();
  TPersistent* owner = GetOwner();
  if (!owner) return result;
  AnsiString s = owner->GetNamePath();
  if (s.empty() || propName_.empty()) return result;
  return s + "." + propName_;
}

// ---------------------------------------------------------------------------
// TStream

int64_t TStream::Size() {
  int64_t pos = Seek(0, soCurrent);
  int64_t result = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return result;
}

void TStream::ReadBuffer(void* Buffer, int Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* Buffer, int Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const int kMaxBufSize = 0xF000;
  int64_t result = Count;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<int64_t>(Count, kMaxBufSize)));
  while (Count > 0) {
    int n = static_cast<int>(std::min<int64_t>(Count, kMaxBufSize));
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return result;
}

// ---------------------------------------------------------------------------
// TCustomMemoryStream, TMemoryStream

void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
  memory_ = Ptr;
  size_ = Size;
}

int TCustomMemoryStream::Read(void* Buffer, int Count) {
  if (position_ < 0 || Count <= 0) return 0;
  int64_t n = std::min<int64_t>(size_ - position_, Count);
  if (n <= 0) return 0;
  std::memcpy(Buffer, static_cast<char*>(memory_) + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<int>(n);
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? position_ : size_;
  int64_t target;
  // A position past the 64-bit range is not one: answered -1, nothing moves.
  if (__builtin_add_overflow(base, Offset, &target)) return -1;
  position_ = target;
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  if (size_ > 0) Stream->WriteBuffer(memory_, static_cast<int>(size_));
}

void TCustomMemoryStream::SaveToFile(const AnsiString& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

TMemoryStream::~TMemoryStream() { SetCapacity(0); }

void TMemoryStream::SetCapacity(int64_t NewCapacity) {
  if (NewCapacity == capacity_) return;
  void* memory = Memory();
  if (NewCapacity <= 0) {
    std::free(memory);
    memory = nullptr;
    NewCapacity = 0;
  } else {
    void* grown = std::realloc(memory, static_cast<std::size_t>(NewCapacity));
    if (!grown) throw EStreamError(SMemoryStreamError);
    memory = grown;
  }
  capacity_ = NewCapacity;
  const int64_t size = std::min(Size(), NewCapacity);
  SetPointer(memory, size);
  // As a shortening size does: a position left past the new end would make
  // the next write take in bytes the block never held.
  if (position_ > size) position_ = size;
}

namespace {
// Capacities come in steps of 8 KB, as the framework's memory streams do. A
// size no block of this process can hold raises before anything changes.
int64_t RoundedCapacity(int64_t size) {
  const int64_t kDelta = 0x2000;
  if (size <= 0) return 0;
  if (size > PTRDIFF_MAX - kDelta) throw EStreamError(SMemoryStreamError);
  return (size + kDelta - 1) & ~(kDelta - 1);
}
}  // namespace

// A stream that outgrows its block gets half as much again as it had: one
// written in small pieces is then copied a bounded number of times per byte,
// where 8 KB more each time copied it over and over. When that much is not
// to be had, just what is needed is tried.
void TMemoryStream::GrowCapacity(int64_t Needed) {
  const int64_t needed = RoundedCapacity(Needed);
  const int64_t grown = capacity_ > 0 && capacity_ < (PTRDIFF_MAX - 0x2000) / 3 * 2
                            ? RoundedCapacity(capacity_ + capacity_ / 2)
                            : 0;
  if (grown <= needed) {
    SetCapacity(needed);
    return;
  }
  try {
    SetCapacity(grown);
  } catch (const EStreamError&) {
    SetCapacity(needed);
  }
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  int64_t oldPosition = position_;
  if (NewSize > capacity_) {
    GrowCapacity(NewSize);
  } else if (NewSize < Size() && NewSize < capacity_ / 2) {
    // A truncation gives memory back only when the size falls below half the
    // capacity: a growth leaves the size at two thirds of it, so a stream
    // written and shortened in turn keeps its block instead of moving it
    // (and all it holds) at every step.
    const int64_t capacity = RoundedCapacity(NewSize);
    if (capacity != capacity_) SetCapacity(capacity);
  }
  SetPointer(Memory(), NewSize);
  if (oldPosition > NewSize) Seek(0, soEnd);
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  SetPointer(nullptr, 0);
  position_ = 0;
}

int TMemoryStream::Write(const void* Buffer, int Count) {
  int64_t end;
  if (position_ < 0 || Count <= 0 || __builtin_add_overflow(position_, Count, &end)) return 0;
  if (end > Size()) {
    if (end > capacity_) GrowCapacity(end);
    SetPointer(Memory(), end);
  }
  std::memcpy(static_cast<char*>(Memory()) + position_, Buffer, static_cast<std::size_t>(Count));
  position_ = end;
  return Count;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  int64_t count = Stream->Size();
  SetSize(count);
  if (count != 0) Stream->ReadBuffer(Memory(), static_cast<int>(count));
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

// ---------------------------------------------------------------------------
// TStringStream

int TStringStream::Read(void* Buffer, int Count) {
  int64_t n = std::min<int64_t>(static_cast<int64_t>(data_.size()) - position_, Count);
  if (n <= 0 || position_ < 0) return 0;
  std::memcpy(Buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<int>(n);
}

int TStringStream::Write(const void* Buffer, int Count) {
  if (Count <= 0 || position_ < 0) return 0;
  // Writing ends the string at the end of what was written.
  data_.resize(static_cast<std::size_t>(position_));
  data_.append(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
  position_ += Count;
  return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t size = static_cast<int64_t>(data_.size());
  switch (Origin) {
    case soBeginning:
      position_ = Offset;
      break;
    case soCurrent:
      position_ += Offset;
      break;
    case soEnd:
      position_ = size + Offset;
      break;
  }
  position_ = std::clamp<int64_t>(position_, 0, size);
  return position_;
}

void TStringStream::SetSize(int64_t NewSize) {
  data_.resize(static_cast<std::size_t>(std::max<int64_t>(NewSize, 0)));
  if (position_ > NewSize) position_ = static_cast<int64_t>(data_.size());
}

AnsiString TStringStream::ReadString(int Count) {
  int64_t n = std::min<int64_t>(static_cast<int64_t>(data_.size()) - position_, Count);
  if (n <= 0) return AnsiString();
  AnsiString result =
      data_.substr(static_cast<std::size_t>(position_), static_cast<std::size_t>(n));
  position_ += n;
  return result;
}

void TStringStream::WriteString(const AnsiString& AString) {
  Write(AString.data(), static_cast<int>(AString.size()));
}

// ---------------------------------------------------------------------------
// THandleStream, TFileStream

int THandleStream::Read(void* Buffer, int Count) {
  DWORD done = 0;
  if (Count <= 0 || !ReadFile(handle_, Buffer, static_cast<DWORD>(Count), &done, nullptr)) return 0;
  return static_cast<int>(done);
}

int THandleStream::Write(const void* Buffer, int Count) {
  DWORD done = 0;
  if (Count <= 0 || !WriteFile(handle_, Buffer, static_cast<DWORD>(Count), &done, nullptr))
    return 0;
  return static_cast<int>(done);
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  LARGE_INTEGER distance, result;
  distance.QuadPart = Offset;
  static const DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  if (!SetFilePointerEx(handle_, distance, &result, kMethods[Origin])) return -1;
  return result.QuadPart;
}

void THandleStream::SetSize(int64_t NewSize) {
  Seek(NewSize, soBeginning);
  if (!SetEndOfFile(handle_)) RaiseLastOSError();
}

namespace {
DWORD ShareModeOf(unsigned mode) {
  switch (mode & 0xF0) {
    case fmShareExclusive:
      return 0;
    case fmShareDenyWrite:
      return FILE_SHARE_READ;
    case fmShareDenyRead:
      return FILE_SHARE_WRITE;
    case fmShareDenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:  // compatibility mode: the file is not shared
      return 0;
  }
}
}  // namespace

TFileStream::TFileStream(const AnsiString& FileName, unsigned Mode)
    : THandleStream(INVALID_HANDLE_VALUE), fileName_(FileName) {
  // fmCreate without a sharing mode keeps the file to itself until it is closed.
  bool create = (Mode & fmCreate) == fmCreate;
  static const DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  DWORD access = create ? GENERIC_READ | GENERIC_WRITE : kAccess[std::min(Mode & 3u, 2u)];
  handle_ = CreateFileA(FileName.c_str(), access, ShareModeOf(Mode), nullptr,
                        create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ != INVALID_HANDLE_VALUE) return;
  DWORD error = GetLastError();
  AnsiString reason = SysErrorMessage(error);
  if (create) throw EFCreateError(SFCreateError, {ExpandFileName(FileName), reason});
  throw EFOpenError(SFOpenError, {ExpandFileName(FileName), reason});
}

TFileStream::~TFileStream() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// ---------------------------------------------------------------------------
// TResourceStream

TResourceStream::TResourceStream(HINSTANCE Instance, const AnsiString& ResName, LPCSTR ResType) {
  Initialize(Instance, ResName.c_str(), ResType, ResName);
}

TResourceStream::TResourceStream(HINSTANCE Instance, int ResID, LPCSTR ResType) {
  Initialize(Instance, MAKEINTRESOURCEA(ResID), ResType, std::to_string(ResID));
}

void TResourceStream::Initialize(HINSTANCE Instance, LPCSTR Name, LPCSTR ResType,
                                 const AnsiString& shownName) {
  HRSRC info = FindResourceA(Instance, Name, ResType);
  HGLOBAL data = info ? LoadResource(Instance, info) : nullptr;
  void* memory = data ? LockResource(data) : nullptr;
  if (!memory) throw EResNotFound(SResNotFound, {shownName});
  SetPointer(memory, SizeofResource(Instance, info));
}

KL_CLASS_IMPL(TPersistent)
KL_CLASS_IMPL(TInterfacedPersistent)
KL_CLASS_IMPL(TComponent)
KL_CLASS_IMPL(TDataModule)
KL_CLASS_IMPL(TList)
KL_CLASS_IMPL(TInterfaceList)
KL_CLASS_IMPL(TStrings)
KL_CLASS_IMPL(TStringList)
KL_CLASS_IMPL(TCollectionItem)
KL_CLASS_IMPL(TCollection)
KL_CLASS_IMPL(TOwnedCollection)
KL_CLASS_IMPL(TStream)
KL_CLASS_IMPL(TCustomMemoryStream)
KL_CLASS_IMPL(TMemoryStream)
KL_CLASS_IMPL(TStringStream)
KL_CLASS_IMPL(THandleStream)
KL_CLASS_IMPL(TFileStream)
KL_CLASS_IMPL(TResourceStream)
