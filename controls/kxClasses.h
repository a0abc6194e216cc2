// The bottom layer of the control family: the persistent settings base whose
// interface counting belongs to its owner, the component base with its
// design-time links, an owning object list, the registries through which
// editors, grid views and filter helpers make themselves known, the
// proportional width calculator and a few small helpers.
#pragma once

#include <windows.h>

#include <vector>

#include "Classes.h"
#include "ResStrings.h"
#include "TypInfo.h"

enum TkxAlignmentVert { vaTop, vaBottom, vaCenter };

// ---------------------------------------------------------------------------
// TkxInterfacedPersistent

class TkxInterfacedPersistent;

// Class references of the settings objects: a virtual constructor taking the owner.
class TkxInterfacedPersistentMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxInterfacedPersistent* Create(TPersistent* AOwner) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxInterfacedPersistent* Create(TPersistent* AOwner) const override;
  };
};
using TkxInterfacedPersistentClass = const TkxInterfacedPersistentMeta*;

// A settings object that lives exactly as long as its owner: interface
// references count on the owner's interface (or not at all), never on itself.
class TkxInterfacedPersistent : public TInterfacedPersistent {
  KL_CLASS_META_EXTERN(TkxInterfacedPersistent, TInterfacedPersistent, TkxInterfacedPersistentMeta)
 public:
  explicit TkxInterfacedPersistent(TPersistent* AOwner) : owner_(AOwner) {}

  TPersistent* Owner() const { return owner_; }
  TPersistent* GetOwner() override { return owner_; }

 private:
  TPersistent* owner_;
};

template <class Base, class C>
TkxInterfacedPersistent* TkxInterfacedPersistentMeta::Ctor<Base, C>::Create(
    TPersistent* AOwner) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TPersistent*>) {
    return Base::Create(AOwner);
  } else {
    return ::Create<C>(AOwner);
  }
}

// ---------------------------------------------------------------------------
// TkxComponent

// A component that records, while it is being designed, the components of
// other modules it depends on, so that those modules are kept with it.
class TkxComponent : public TComponent {
  KL_CLASS_META_EXTERN(TkxComponent, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  static constexpr int kLinkCount = 3;

  explicit TkxComponent(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TComponent* FakeComponentLink1() const { return links_[0]; }
  TComponent* FakeComponentLink2() const { return links_[1]; }
  TComponent* FakeComponentLink3() const { return links_[2]; }
  void SetFakeComponentLink1(TComponent* Value) { SetLink(0, Value); }
  void SetFakeComponentLink2(TComponent* Value) { SetLink(1, Value); }
  void SetFakeComponentLink3(TComponent* Value) { SetLink(2, Value); }

  // Fills the link slots from CollectLinkedComponents; only while designing.
  void RefreshComponentLinks();

 protected:
  // Adds the components this one depends on; the base depends on none.
  virtual void CollectLinkedComponents(TList* List) { (void)List; }

 private:
  void SetLink(int Index, TComponent* Value);
  TComponent* links_[kLinkCount] = {};
};

// ---------------------------------------------------------------------------
// TkxObjectList

// A list that frees its objects when it is cleared or freed.
class TkxObjectList : public TList {
  KL_CLASS_EXTERN(TkxObjectList, TList)
 public:
  ~TkxObjectList() override { Clear(); }  // a list deleted without Free
  // Frees every object, first to last, then empties the list.
  void Clear();
  TObject* GetItem(int Index) const { return static_cast<TObject*>(Items(Index)); }

 protected:
  void Unlink() override {
    Clear();
    inherited::Unlink();
  }
};

// ---------------------------------------------------------------------------
// Registered class lists

// Pairs of (class, associated class), looked up by nearest registered ancestor.
class TkxRegisteredClassList : public TObject {
  KL_CLASS_EXTERN(TkxRegisteredClassList, TObject)
 public:
  TkxRegisteredClassList() = default;
  ~TkxRegisteredClassList() override = default;

  // True with Index at the pair of AClass or of its nearest registered
  // ancestor. Otherwise false; Index then holds the lowest position of a
  // registered descendant, and is left untouched when there is none.
  virtual bool FindIndex(TClass AClass, int& Index) const;
  // Keeps every descendant after its registered ancestors; a class registered
  // again stands after its earlier pair and wins lookups.
  virtual void Register(TClass AClass, TClass AAssociatedClass);
  // Removes every pair of exactly this class and associated class.
  virtual void Unregister(TClass AClass, TClass AAssociatedClass);

  TClass FindAssociatedClass(TClass AClass) const;
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TClass ItemClass(int Index) const;
  TClass AssociatedClass(int Index) const;

 private:
  struct Pair {
    TClass Class;
    TClass Associated;
  };
  std::vector<Pair> items_;
};

// Classes with their descriptions ("MaskEdit|Represents a generic masked
// edit control."), in registration order.
class TkxRegisteredClasses : public TObject {
  KL_CLASS_EXTERN(TkxRegisteredClasses, TObject)
 public:
  explicit TkxRegisteredClasses(bool ARegisterClasses = false)
      : registerClasses_(ARegisterClasses) {}
  ~TkxRegisteredClasses() override = default;

  // Ignored for a class already registered (the first description stays).
  // With RegisterClasses the class is also made known to component streaming.
  void Register(TClass AClass, const AnsiString& ADescription);
  // The streaming registration, if any, stays.
  void Unregister(TClass AClass);
  // The first class whose name equals AClassName exactly (case-sensitive), or nil.
  TClass FindByClassName(const AnsiString& AClassName) const;
  int GetIndexByClass(TClass AClass) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  int Count() const { return GetCount(); }
  TClass GetItem(int Index) const;
  TClass Items(int Index) const { return GetItem(Index); }
  const AnsiString& GetDescription(int Index) const;
  const AnsiString& Descriptions(int Index) const { return GetDescription(Index); }
  void Clear() { items_.clear(); }
  bool RegisterClasses() const { return registerClasses_; }

 private:
  struct Entry {
    AnsiString Description;
    TClass Class;
  };
  void CheckIndex(int Index) const;
  std::vector<Entry> items_;
  bool registerClasses_;
};

// ---------------------------------------------------------------------------
// Proportional widths

// One column of a width calculation.
class TkxAutoWidthItem : public TObject {
  KL_CLASS_EXTERN(TkxAutoWidthItem, TObject)
 public:
  int MinWidth = 0;
  int Width = 0;  // the natural width, and the weight in the distribution
  bool Fixed = false;
  int AutoWidth = -1;  // the result; -1 until computed
};

// Shares AvailableWidth among its items in proportion to their widths: fixed
// items keep theirs, items that would fall below their minimum get it.
class TkxAutoWidthObject : public TObject {
  KL_CLASS_EXTERN(TkxAutoWidthObject, TObject)
 public:
  explicit TkxAutoWidthObject(int Capacity = 0);
  ~TkxAutoWidthObject() override;

  TkxAutoWidthItem* NewItem();
  int GetCount() const { return items_.Count(); }
  int Count() const { return GetCount(); }
  TkxAutoWidthItem* ItemAt(int Index) const;
  // The sum of the items' widths.
  int GetWidth() const;
  void DistributeWidth();

  int AvailableWidth = 0;

 private:
  TkxObjectList items_;
};

// ---------------------------------------------------------------------------
// Helpers

// Whether the object implements the interface; no reference is kept.
bool ObjectSupportsInterface(TComponent* AObject, const TGUID& IID);
// A div B (truncated toward zero), plus 1 when a remainder is left.
int DivRoundUp(int A, int B);
SIZE MakeSize(int cx, int cy);

// The current text of a resource string: a replacement registered for it,
// else the program's string table.
AnsiString LoadResourceStringText(PResStringRec ResString);
