// The framework's standard classes: persistent objects, components with
// ownership and free notification, data modules, pointer and interface lists,
// string lists, collections, and streams over memory, files and resources.
#pragma once

#include <windows.h>
// The platform's GetObject macro would rename TStrings::GetObject in some units
// and not in others; graphics code calls GetObjectA directly.
#undef GetObject

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "FileUtils.h"
#include "SysUtils.h"

class TFiler;  // component streaming
class TStream;
class TStrings;
class TComponent;
class TCollection;
class TCollectionItem;

// ---------------------------------------------------------------------------
// Exceptions of the unit and their texts

KL_EXCEPTION(EStreamError, Exception)
KL_EXCEPTION(EFCreateError, EStreamError)
KL_EXCEPTION(EFOpenError, EStreamError)
KL_EXCEPTION(EFilerError, EStreamError)
KL_EXCEPTION(EReadError, EFilerError)
KL_EXCEPTION(EWriteError, EFilerError)
KL_EXCEPTION(EClassNotFound, EFilerError)
KL_EXCEPTION(EInvalidImage, EFilerError)
KL_EXCEPTION(EResNotFound, Exception)
KL_EXCEPTION(EListError, Exception)
// A string list's errors are list errors too, so either class catches them.
KL_EXCEPTION(EStringListError, EListError)
KL_EXCEPTION(EComponentError, Exception)
KL_EXCEPTION(EInvalidOperation, Exception)
KL_EXCEPTION(EPropertyConvertError, Exception)

inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted string list";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SFCreateError = "Cannot create file \"%s\". %s";
inline constexpr const char* SFOpenError = "Cannot open file \"%s\". %s";
inline constexpr const char* SMemoryStreamError = "Out of memory while expanding memory stream";
inline constexpr const char* SResNotFound = "Resource %s not found";
inline constexpr const char* SInvalidName = "'%s' is not a valid component name";
inline constexpr const char* SDuplicateName = "A component named %s already exists";
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SInvalidItemClass = "Invalid collection item class %s";

// ---------------------------------------------------------------------------
// Shift state and the events that need nothing beyond this unit

enum TShiftStateE { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateE, 8>;

// Key is a virtual-key code; a handler may change it, 0 swallows the key.
using TKeyEvent = TEvent<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
// Key is the typed character; a handler may change it, '\0' swallows it.
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;
// A help request; the answer says whether the handler dealt with it, and
// CallHelp whether the help system is still to be asked.
using THelpEvent = TEvent<bool(uint16_t Command, intptr_t Data, bool& CallHelp)>;

// ---------------------------------------------------------------------------
// TPersistent

// An object that can copy itself from another (Assign) and be stored.
class TPersistent : public TObject {
  KL_CLASS_EXTERN(TPersistent, TObject)
 public:
  // Copies Source into this object. The base asks Source to do it (AssignTo);
  // nil and unrelated sources raise EConvertError.
  virtual void Assign(TPersistent* Source);
  // Copies this object into Dest; the base raises EConvertError.
  virtual void AssignTo(TPersistent* Dest);
  // Extra stored values beyond the published properties.
  virtual void DefineProperties(TFiler* Filer) { (void)Filer; }
  // The object this one belongs to (a collection's owner, an item's collection...).
  virtual TPersistent* GetOwner() { return nullptr; }
  // The owner's path, a dot, and this object's name: "Form1.Grid1.Columns[2]".
  virtual AnsiString GetNamePath();

 protected:
  [[noreturn]] void AssignError(TPersistent* Source);
};
using TPersistentClass = TClass;

// A persistent object with interfaces and no reference counting of its own:
// _AddRef/_Release go to the owner's interface when the owner has one and
// otherwise answer -1. Its lifetime is its owner's.
class TInterfacedPersistent : public TPersistent, public IInterface {
  KL_CLASS_EXTERN(TInterfacedPersistent, TPersistent)
 public:
  void AfterConstruction() override;

  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override;
  unsigned long __stdcall _Release() override;
  bool GetInterface(const TGUID& iid, void** obj) override;

 private:
  IInterface* ownerInterface_ = nullptr;
};

// ---------------------------------------------------------------------------
// TComponent

enum TOperation { opInsert, opRemove };

enum TComponentStateE {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,  // never set: there is no designer
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateE, 16>;

// Class references of components: a virtual constructor taking the owner.
class TComponentMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  // Creates an instance of the class (AfterConstruction included).
  virtual TComponent* Create(TComponent* AOwner) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TComponent* Create(TComponent* AOwner) const override;
    TObject* NewInstance() const override;
  };
};
using TComponentClass = const TComponentMeta*;

using TGetChildProc = TEvent<void(TComponent* Child)>;

// A named object owned by another component, which frees it. Components tell
// each other about insertions and removals (Notification); a component that
// keeps a reference to one outside its owner asks it for a free notification.
//
// Lifecycle (the phases of TObject):
//   Create<T>(owner): the constructors record the owner (Owner() answers in
//     them, and the component is loading when the owner is); Link then takes
//     it into the owner's Components: the owner's ValidateInsert and
//     Notification(opInsert) see its final class; then AfterConstruction.
//   Free(): BeforeDestruction sets csDestroying on it and its owned
//     components; Unlink (the object still whole) tells the free-notification
//     partners it goes, frees the owned components last-first (the owner and
//     its family hear of each in their Notification, each taken out of
//     Components before it is freed), and tells its own owner's family;
//     ~TComponent then leaves the owner's list. Deleted without Free, the
//     destructor does the same for the base classes only.
class TComponent : public TPersistent, public IInterface {
  KL_CLASS_META_EXTERN(TComponent, TPersistent, TComponentMeta)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void BeforeDestruction() override;

  // IInterface without reference counting: _AddRef/_Release answer -1.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override;
  unsigned long __stdcall _Release() override;
  bool GetInterface(const TGUID& iid, void** obj) override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int Index) const;
  // Position in the owner's Components; -1 without owner.
  int ComponentIndex() const;
  void SetComponentIndex(int Value);

  const AnsiString& Name() const { return name_; }
  // An identifier, unique in the owner (ignoring case), or empty; else EComponentError.
  virtual void SetName(const AnsiString& NewName);
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t Value) { tag_ = Value; }
  TComponentState ComponentState() const { return state_; }
  // For the framework's loaders and writers (csReading, csWriting, csLoading...).
  void IncludeState(TComponentStateE s) { state_.Include(s); }
  void ExcludeState(TComponentStateE s) { state_.Exclude(s); }

  // Takes AComponent into Components (out of its previous owner first) and
  // tells the family (opInsert).
  void InsertComponent(TComponent* AComponent);
  // Tells the family (opRemove) and takes AComponent out of Components.
  void RemoveComponent(TComponent* AComponent);
  // The owned component of that name (ignoring case), or nil.
  TComponent* FindComponent(const AnsiString& AName) const;
  // Frees every owned component, last first.
  void DestroyComponents();

  // Asks this component to send AComponent a Notification(this, opRemove)
  // when it is freed, and the reverse: the link is two-way and dies with
  // either side. Components of the same owner need none: the owner tells its
  // family about every removal.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);
  // An insertion into or removal from the family, or the death of a partner.
  // The base forgets a removed partner and passes the news to the owned
  // components. Their handlers may free anything, this component's owner (and
  // so this component) included: an override that works after calling the
  // base checks a TLiveToken of itself first.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  // Called once the component's stored properties are all set; clears csLoading.
  virtual void Loaded();
  // Forms and data modules built in code: BeginLoading sets csLoading on this
  // root, and every component inserted into it until EndLoading is loading
  // too. EndLoading calls Loaded on the root first, then on each of those
  // components in creation (Components) order, and clears csLoading on all.
  void BeginLoading();
  void EndLoading();

  // Sets csDestroying on this component and its owned components.
  void Destroying();
  virtual void Updating() { state_.Include(csUpdating); }
  virtual void Updated() { state_.Exclude(csUpdating); }
  // There is no designer: csDesigning stays off.
  virtual void SetDesigning(bool Value, bool SetChildren = true) {
    (void)Value;
    (void)SetChildren;
  }

  // Children and parent as seen by the form writer and reader.
  virtual void GetChildren(TGetChildProc Proc, TComponent* Root) {
    (void)Proc;
    (void)Root;
  }
  virtual void SetChildOrder(TComponent* Child, int Order) {
    (void)Child;
    (void)Order;
  }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetParentComponent(TComponent* Value) { (void)Value; }

  TPersistent* GetOwner() override { return owner_; }
  AnsiString GetNamePath() override { return name_; }
  // Raises EComponentError when NewName is taken by another owned component.
  virtual void ValidateRename(TComponent* AComponent, const AnsiString& CurName,
                              const AnsiString& NewName);
  // A last check before AComponent joins this owner; the base accepts every component.
  virtual void ValidateInsert(TComponent* AComponent) { (void)AComponent; }

 protected:
  void Link() override;
  void Unlink() override;
  void ChangeName(const AnsiString& NewName) { name_ = NewName; }

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  void RemoveFreeNotifications();
  void SendRemoval();

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  AnsiString name_;
  intptr_t tag_ = 0;
  TComponentState state_;
  bool loadingRoot_ = false;  // between BeginLoading and EndLoading
  bool removalSent_ = false;  // the family has heard of this component's removal
};

template <class Base, class C>
TComponent* TComponentMeta::Ctor<Base, C>::Create(TComponent* AOwner) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TComponent*>) {
    return Base::Create(AOwner);
  } else {
    return ::Create<C>(AOwner);
  }
}

template <class Base, class C>
TObject* TComponentMeta::Ctor<Base, C>::NewInstance() const {
  return Create(nullptr);
}

// A component that holds other non-visual components (datasets and their
// sources); OnCreate runs after construction, OnDestroy before destruction.
class TDataModule : public TComponent {
  KL_CLASS_EXTERN(TDataModule, TComponent)
 public:
  explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();

 private:
  bool destroyDone_ = false;
};

// ---------------------------------------------------------------------------
// TList: a list of untyped pointers

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = int (*)(void* Item1, void* Item2);

namespace kl_detail {
// The framework's quicksort (middle element as pivot, not stable). Equal
// elements end in the same order as with the framework, which views and
// exports show. compare(i, p) compares element i with the pivot element p; swap(i, j)
// exchanges two elements (the pivot index follows its element).
template <class Cmp, class Swap>
void QuickSortIndices(int L, int R, Cmp compare, Swap swap) {
  if (L >= R) return;
  int I;
  do {
    I = L;
    int J = R;
    int P = (L + R) >> 1;
    do {
      while (I < R && compare(I, P) < 0) ++I;
      while (J > L && compare(J, P) > 0) --J;
      if (I <= J) {
        if (I != J) swap(I, J);
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSortIndices(L, J, compare, swap);
    L = I;
  } while (I < R);
}
}  // namespace kl_detail

class TList : public TObject {
  KL_CLASS_EXTERN(TList, TObject)
 public:
  TList() = default;
  ~TList() override;

  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  // Deletes the first occurrence; its former index, or -1.
  int Remove(void* Item);
  // Takes the item out without the deletion notice (an owning list keeps it alive).
  void* Extract(void* Item);
  int IndexOf(void* Item) const;
  void Clear();
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }
  void Move(int CurIndex, int NewIndex);
  void Exchange(int Index1, int Index2);
  // Removes the nil entries.
  void Pack();
  void Sort(TListSortCompare Compare);
  // Sorts with any callable int(void*, void*).
  template <class F>
  void SortBy(F compare) {
    kl_detail::QuickSortIndices(
        0, Count() - 1, [&](int i, int p) { return compare(items_[i], items_[p]); },
        [&](int i, int j) { std::swap(items_[i], items_[j]); });
  }
  TList* Expand();

  int Count() const { return static_cast<int>(items_.size()); }
  void SetCount(int NewCount);
  int Capacity() const { return capacity_; }
  void SetCapacity(int NewCapacity);
  void* Items(int Index) const;
  void SetItems(int Index, void* Item);
  void** List() { return items_.data(); }

  // Raises EListError with the text, its "%d" replaced by Data.
  [[noreturn]] static void Error(const char* Msg, intptr_t Data);

 protected:
  // Clears the list while it is whole, so a descendant's Notify sees every item go.
  void Unlink() override;
  // Every non-nil item added, deleted or extracted passes through here.
  virtual void Notify(void* Ptr, TListNotification Action) {
    (void)Ptr;
    (void)Action;
  }
  virtual void Grow();

 private:
  std::vector<void*> items_;
  int capacity_ = 0;
};

// A list of interfaces, each held by a counted reference; thread-safe through Lock/Unlock.
class TInterfaceList : public TObject {
  KL_CLASS_EXTERN(TInterfaceList, TObject)
 public:
  int Add(IInterface* Item);
  void Insert(int Index, IInterface* Item);
  void Delete(int Index);
  int Remove(IInterface* Item);
  int IndexOf(IInterface* Item) const;
  void Clear();
  void Exchange(int Index1, int Index2);
  IInterface* First() const { return Items(0); }
  IInterface* Last() const { return Items(Count() - 1); }
  int Count() const;
  IInterface* Items(int Index) const;
  void SetItems(int Index, IInterface* Item);
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  void Check(int Index) const;
  std::vector<IntfPtr<IInterface>> items_;
  mutable std::recursive_mutex mutex_;
};

// Runs work inside target's BeginUpdate/EndUpdate; the bracket is closed
// whether or not work raises.
template <class T, class F>
void WithUpdate(T* target, F&& work) {
  target->BeginUpdate();
  try {
    work();
  } catch (...) {
    target->EndUpdate();
    throw;
  }
  target->EndUpdate();
}

// ---------------------------------------------------------------------------
// TStrings and TStringList

inline constexpr const char* sLineBreak = "\r\n";

// An abstract list of strings, each with an attached object. Descendants
// provide Get, GetCount, Insert, Delete and Clear, and may override the rest.
class TStrings : public TPersistent {
  KL_CLASS_EXTERN(TStrings, TPersistent)
 public:
  virtual int Add(const AnsiString& S);
  virtual int AddObject(const AnsiString& S, TObject* AObject);
  void Append(const AnsiString& S) { Add(S); }
  // Adds every string and object of Strings, inside one update bracket.
  virtual void AddStrings(TStrings* Strings);
  void Assign(TPersistent* Source) override;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Insert(int Index, const AnsiString& S) = 0;
  virtual void InsertObject(int Index, const AnsiString& S, TObject* AObject);
  // Same count and the same strings (case-sensitive); objects are not compared.
  bool Equals(TStrings* Strings);
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  // First index of S (CompareStrings: ignoring case in the base), or -1.
  virtual int IndexOf(const AnsiString& S);
  // First index of "Name=..." (the name compared with CompareStrings), or -1.
  virtual int IndexOfName(const AnsiString& Name);
  virtual int IndexOfObject(TObject* AObject);
  virtual void LoadFromFile(const AnsiString& FileName);
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToFile(const AnsiString& FileName);
  virtual void SaveToStream(TStream* Stream);

  int Count() { return GetCount(); }
  AnsiString Strings(int Index) { return Get(Index); }
  void SetStrings(int Index, const AnsiString& S) { Put(Index, S); }
  AnsiString operator[](int Index) { return Get(Index); }
  TObject* Objects(int Index) { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
  // The part before the first "=" of the string at Index ("" without one).
  AnsiString Names(int Index);
  // The part after "Name=" of the first such string, or "".
  AnsiString Values(const AnsiString& Name);
  // Replaces or adds "Name=Value"; an empty Value deletes the entry.
  void SetValues(const AnsiString& Name, const AnsiString& Value);
  AnsiString ValueFromIndex(int Index);
  // The strings joined, each followed by CR LF.
  AnsiString Text() { return GetTextStr(); }
  // Replaces the strings by the lines of Value (ended by CR, LF or CR LF).
  void SetText(const AnsiString& Value) { SetTextStr(Value); }
  int Capacity() { return GetCapacity(); }

  // The members descendants override.
  virtual AnsiString Get(int Index) = 0;
  virtual int GetCount() = 0;
  virtual TObject* GetObject(int Index);
  virtual void Put(int Index, const AnsiString& S);
  virtual void PutObject(int Index, TObject* AObject);
  virtual AnsiString GetTextStr();
  virtual void SetTextStr(const AnsiString& Value);
  virtual int GetCapacity() { return GetCount(); }
  virtual void SetCapacity(int NewCapacity) { (void)NewCapacity; }
  // Called with true when the first BeginUpdate starts, false when the last EndUpdate ends.
  virtual void SetUpdateState(bool Updating) { (void)Updating; }
  // < 0, 0, > 0; the base ignores case (the user locale's comparison).
  virtual int CompareStrings(const AnsiString& S1, const AnsiString& S2);
  // Raises EStringListError with the text, its "%d" replaced by Data.
  [[noreturn]] void Error(const char* Msg, intptr_t Data);

 private:
  int updateCount_ = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = int (*)(TStringList* List, int Index1, int Index2);

// An array of strings with objects, optionally sorted, with change events:
// OnChanging before and OnChange after each change, and once per update
// bracket inside one. The list does not own the objects.
class TStringList : public TStrings {
  KL_CLASS_EXTERN(TStringList, TStrings)
 public:
  TStringList() = default;
  ~TStringList() override;

  int Add(const AnsiString& S) override;
  int AddObject(const AnsiString& S, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  // Binary search of a sorted list: true when found; Index is the match, or
  // the place where S would be inserted.
  virtual bool Find(const AnsiString& S, int& Index);
  int IndexOf(const AnsiString& S) override;
  void Insert(int Index, const AnsiString& S) override;
  void InsertObject(int Index, const AnsiString& S, TObject* AObject) override;
  // Raises EStringListError on a sorted list.
  void Move(int CurIndex, int NewIndex) override;
  virtual void Sort();
  virtual void CustomSort(TStringListSortCompare Compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates Value) { duplicates_ = Value; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool Value);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  AnsiString Get(int Index) override;
  int GetCount() override { return static_cast<int>(items_.size()); }
  TObject* GetObject(int Index) override;
  void Put(int Index, const AnsiString& S) override;
  void PutObject(int Index, TObject* AObject) override;
  int GetCapacity() override { return capacity_; }
  void SetCapacity(int NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const AnsiString& S1, const AnsiString& S2) override;

 protected:
  virtual void Changed();
  virtual void Changing();
  virtual void InsertItem(int Index, const AnsiString& S, TObject* AObject);

 private:
  struct Item {
    AnsiString str;
    TObject* obj = nullptr;
  };
  void Check(int Index);
  void Grow();
  void SortNow(TStringListSortCompare Compare);

  std::vector<Item> items_;
  int capacity_ = 0;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

// ---------------------------------------------------------------------------
// TCollection

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// Class references of collection items: a virtual constructor taking the collection.
class TCollectionItemMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TCollectionItem* Create(TCollection* Collection) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TCollectionItem* Create(TCollection* Collection) const override;
  };
};
using TCollectionItemClass = const TCollectionItemMeta*;

// One item of a collection. Its ID is unique in the collection and kept for
// its lifetime there; freeing an item takes it out of its collection.
class TCollectionItem : public TPersistent {
  KL_CLASS_META_EXTERN(TCollectionItem, TPersistent, TCollectionItemMeta)
 public:
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  // Moves the item to another collection (nil: to none).
  virtual void SetCollection(TCollection* Value);
  int ID() const { return id_; }
  // Position in the collection; -1 without one.
  int Index() const;
  // Moves the item to that position.
  virtual void SetIndex(int Value);
  AnsiString DisplayName() { return GetDisplayName(); }
  virtual AnsiString GetDisplayName() { return ClassName(); }
  virtual void SetDisplayName(const AnsiString& Value) {
    (void)Value;
    Changed(false);
  }

  TPersistent* GetOwner() override;
  AnsiString GetNamePath() override;
  // Asks the collection to update this item (AllItems: all of them), unless it is updating.
  void Changed(bool AllItems);

 protected:
  // Announces the new item to its collection (Notify cnAdded, Changed), now
  // that the item's class is final.
  void Link() override;
  void Unlink() override;

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
  bool announced_ = false;
};

template <class Base, class C>
TCollectionItem* TCollectionItemMeta::Ctor<Base, C>::Create(TCollection* Collection) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TCollection*>) {
    return Base::Create(Collection);
  } else {
    return ::Create<C>(Collection);
  }
}

// An ordered list of items of one item class. Changes inside
// BeginUpdate/EndUpdate end in a single Update(nil).
class TCollection : public TPersistent {
  KL_CLASS_EXTERN(TCollection, TPersistent)
 public:
  explicit TCollection(TCollectionItemClass ItemClass);
  ~TCollection() override;

  // A new item of the item class at the end.
  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  // Item-wise copy of another collection (each item's Assign).
  void Assign(TPersistent* Source) override;
  virtual void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate();
  TCollectionItem* FindItemID(int ID) const;

  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItemClass ItemClass() const { return itemClass_; }
  TCollectionItem* Items(int Index) const;
  // Assigns Value to the item at Index.
  void SetItems(int Index, TCollectionItem* Value);
  int UpdateCount() const { return updateCount_; }
  int NextID() const { return nextID_; }
  TPersistent* Owner() { return GetOwner(); }
  AnsiString GetNamePath() override;
  // The owner's property that holds this collection, for GetNamePath.
  const AnsiString& PropName() const { return propName_; }
  void SetPropName(const AnsiString& Value) { propName_ = Value; }

  // One item (or all of them: nil) changed; descendants refresh what shows them.
  virtual void Update(TCollectionItem* Item) { (void)Item; }
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {
    (void)Item;
    (void)Action;
  }
  virtual void SetItemName(TCollectionItem* Item) { (void)Item; }
  // Update(nil) unless updating.
  void Changed();

 protected:
  // Frees the items while the collection is whole: Notify hears of each, and
  // each item's BeforeDestruction still sees its collection and its owner.
  void Unlink() override;

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item, bool announce);
  void AnnounceItem(TCollectionItem* Item);
  void CheckItemClass(TCollectionItem* Item);
  void FreeItems();
  void RemoveItem(TCollectionItem* Item);

  TCollectionItemClass itemClass_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextID_ = 0;
  AnsiString propName_;
};

// A collection that belongs to a persistent object (GetOwner).
class TOwnedCollection : public TCollection {
  KL_CLASS_EXTERN(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
      : TCollection(ItemClass), owner_(AOwner) {}
  TPersistent* GetOwner() override { return owner_; }

 private:
  TPersistent* owner_;
};

// ---------------------------------------------------------------------------
// Streams

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// File modes of TFileStream: one access mode (FileUtils.h), or'ed with one
// sharing mode, or fmCreate, which creates the file, replacing an existing one.
inline constexpr unsigned fmCreate = 0xFF00;

// How deep lists, collections and components may nest in a stream being
// read. Readers recurse per level, so a damaged stream must not take them
// deeper: past it they raise EReadError "Stream read error".
inline constexpr int MaxStreamNesting = 1000;

// A sequence of bytes with a position. Read and Write may move fewer bytes
// than asked (they answer how many); ReadBuffer and WriteBuffer raise
// EReadError "Stream read error" / EWriteError "Stream write error" then.
class TStream : public TObject {
  KL_CLASS_EXTERN(TStream, TObject)
 public:
  virtual int Read(void* Buffer, int Count) = 0;
  virtual int Write(const void* Buffer, int Count) = 0;
  // The new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  void ReadBuffer(void* Buffer, int Count);
  void WriteBuffer(const void* Buffer, int Count);
  // Copies Count bytes from Source's position (0: all of Source from its start).
  int64_t CopyFrom(TStream* Source, int64_t Count);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  virtual int64_t Size();
  // Truncates or extends the stream.
  virtual void SetSize(int64_t NewSize) { (void)NewSize; }
};

// A stream over a block of memory it does not own (or that a descendant
// manages); writing is not possible at this level.
class TCustomMemoryStream : public TStream {
  KL_CLASS_EXTERN(TCustomMemoryStream, TStream)
 public:
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override {
    (void)Buffer;
    (void)Count;
    return 0;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return size_; }
  void SaveToStream(TStream* Stream);
  void SaveToFile(const AnsiString& FileName);
  void* Memory() const { return memory_; }
  // Reads the block at Ptr in place.
  void SetPointer(void* Ptr, int64_t Size);

 protected:
  int64_t position_ = 0;

 private:
  void* memory_ = nullptr;
  int64_t size_ = 0;
};

// A growable stream in memory.
class TMemoryStream : public TCustomMemoryStream {
  KL_CLASS_EXTERN(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  int Write(const void* Buffer, int Count) override;
  void SetSize(int64_t NewSize) override;
  void Clear();
  // Replaces the contents by all of Stream (from its start).
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const AnsiString& FileName);
  int64_t Capacity() const { return capacity_; }

 protected:
  // Exactly NewCapacity bytes; the size goes no further.
  virtual void SetCapacity(int64_t NewCapacity);

 private:
  // Room for Needed bytes at least.
  void GrowCapacity(int64_t Needed);
  int64_t capacity_ = 0;
};

// A stream over a string of bytes.
class TStringStream : public TStream {
  KL_CLASS_EXTERN(TStringStream, TStream)
 public:
  explicit TStringStream(const AnsiString& AString = AnsiString()) : data_(AString) {}
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  // Up to Count bytes from the position.
  AnsiString ReadString(int Count);
  void WriteString(const AnsiString& AString);
  const AnsiString& DataString() const { return data_; }

 private:
  AnsiString data_;
  int64_t position_ = 0;
};

// A stream over a file handle of the system.
class THandleStream : public TStream {
  KL_CLASS_EXTERN(THandleStream, TStream)
 public:
  explicit THandleStream(HANDLE AHandle) : handle_(AHandle) {}
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  HANDLE Handle() const { return handle_; }

 protected:
  HANDLE handle_;
};

// A file opened or created by name (fm... modes). Failing to open raises
// EFOpenError, failing to create EFCreateError.
class TFileStream : public THandleStream {
  KL_CLASS_EXTERN(TFileStream, THandleStream)
 public:
  TFileStream(const AnsiString& FileName, unsigned Mode);
  ~TFileStream() override;
  const AnsiString& FileName() const { return fileName_; }

 private:
  AnsiString fileName_;
};

// A read-only stream over a resource of a module (RCDATA unless told otherwise).
class TResourceStream : public TCustomMemoryStream {
  KL_CLASS_EXTERN(TResourceStream, TCustomMemoryStream)
 public:
  TResourceStream(HINSTANCE Instance, const AnsiString& ResName, LPCSTR ResType = RT_RCDATA);
  TResourceStream(HINSTANCE Instance, int ResID, LPCSTR ResType = RT_RCDATA);

 private:
  void Initialize(HINSTANCE Instance, LPCSTR Name, LPCSTR ResType, const AnsiString& shownName);
};

// Threads belong to this unit; they live in their own files.
#include "Threads.h"
