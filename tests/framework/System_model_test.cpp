// Sets, interfaces, liveness tokens and listener lists of the object model.
#include <gtest/gtest.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "Classes.h"

namespace {

// ---------------------------------------------------------------------------
// Sets

enum THitType {
  // The stored values expected below rest on these ordinals, so the order must not change.
  ht0,
  ht1,
  ht2,
  ht3,
  ht4,
  ht5,
  ht6,
  ht7,
  ht8,
  ht9,
  ht10,
  ht11,
  ht12,
  ht13,
  ht14,
  ht15
};
using THitTypes = TSet<THitType, 32>;

// Stored values are sums of powers of two: ht9 is 512, ht13 and ht15 give 8192 + 32768 = 40960,
// and ht3 and ht5 give 8 + 32 = 40. Each row is checked in both directions.
TEST(Sets, BitNIsOrdinalN) {
  struct Row {
    THitTypes set;
    uint32_t stored;
  };
  const Row rows[] = {{{ht9}, 512}, {{ht13, ht15}, 40960}, {{ht3, ht5}, 40}, {{}, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(static_cast<uint32_t>(r.set.ToInt()), r.stored);
    EXPECT_EQ(THitTypes::FromInt(r.stored), r.set);
  }
  // After these four steps the set holds ht4 and ht15, which the checks below build on.
  THitTypes s{ht1};
  s += ht4;
  s.Include(ht15);
  s -= ht1;
  EXPECT_TRUE(s.Contains(ht4));
  EXPECT_FALSE(s.Contains(ht1));
  // "*" is the intersection, so ht7 drops out because s lacks it.
  EXPECT_EQ((s * THitTypes{ht4, ht7}), THitTypes{ht4});
  EXPECT_EQ((s + THitTypes{ht7}) - THitTypes{ht15}, (THitTypes{ht4, ht7}));
  // "<=" means "is a subset of": {ht4} lies within s, but s also has ht15.
  EXPECT_TRUE(THitTypes{ht4} <= s);
  EXPECT_FALSE(s <= THitTypes{ht4});
  EXPECT_TRUE(THitTypes().Empty());
  // Bits beyond the set's size are dropped when reading a stored value.
  EXPECT_EQ((TSet<THitType, 8>::FromInt(0x1FF).ToInt()), 0xFFu);
  // Evaluated by the compiler, so sets must stay usable in constant expressions.
  static_assert(THitTypes{ht2}.ToInt() == 4);
}

TEST(Sets, CharacterSetsCoverAllBytes) {
  TSysCharSet digits;
  for (char c = '0'; c <= '9'; ++c) digits.Include(c);
  EXPECT_TRUE(digits.Contains('5'));
  EXPECT_FALSE(digits.Contains('a'));
  // As a signed char \xE9 is negative, so the set has to take it as byte 233. 'i' is the same byte
  // without its top bit and would be found if that bit were lost.
  TSysCharSet high{'\xE9'};
  EXPECT_TRUE(high.Contains('\xE9'));
  EXPECT_FALSE(high.Contains('i'));
}

// ---------------------------------------------------------------------------
// Interfaces

struct IkxStoringObject : IInterface {
  KL_INTERFACE_ID(IkxStoringObject, "{79A05009-CAC3-47E8-B454-F6F3D91F495D}")
  virtual int StoredValue() = 0;
};

struct IkxItemsOwner : IInterface {
  KL_INTERFACE_ID(IkxItemsOwner, "{A5C0D7CC-3EC4-4090-A0F8-3D03271877EA}")
  virtual int ItemCount() = 0;
};

TEST(Interfaces, GuidLiteralsAndIdentity) {
  constexpr TGUID g = GUIDLiteral("{79A05009-CAC3-47E8-B454-F6F3D91F495D}");
  EXPECT_EQ(g.Data1, 0x79A05009u);
  EXPECT_EQ(g.Data2, 0xCAC3);
  EXPECT_EQ(g.Data3, 0x47E8);
  // The last two groups of the literal are stored byte by byte as written, whereas the first three
  // are numbers.
  const unsigned char d4[8] = {0xB4, 0x54, 0xF6, 0xF3, 0xD9, 0x1F, 0x49, 0x5D};
  EXPECT_EQ(memcmp(g.Data4, d4, 8), 0);
  EXPECT_TRUE(SameGUID(IIDOf<IkxStoringObject>(), g));
  EXPECT_FALSE(SameGUID(IIDOf<IkxItemsOwner>(), g));
  // IInterface is the platform's IUnknown.
  EXPECT_TRUE(SameGUID(IIDOf<IInterface>(), IID_IUnknown));
  // IIDOf also works for a platform interface that does not declare its id through the framework's
  // macro.
  EXPECT_TRUE(SameGUID(IIDOf<IDropTarget>(), IID_IDropTarget));
  // An interface is one pointer to its method table. A data member or second base would break the
  // layout the platform expects.
  static_assert(sizeof(IInterface) == sizeof(void*));
}

// Counts itself in and out through the caller's counter, so a test can see the destruction without
// touching a freed object.
class TProvider : public TInterfacedObject, public IkxStoringObject {
  KL_CLASS(TProvider, TInterfacedObject)
  KL_INTERFACES(TInterfacedObject, IkxStoringObject)
 public:
  explicit TProvider(int* live) : live_(live) { ++*live_; }
  ~TProvider() override { --*live_; }
  int StoredValue() override { return 42; }
  int* live_;
};

TEST(Interfaces, CountedObjectLivesAsLongAsItsReferences) {
  int live = 0;
  TProvider* p = Create<TProvider>(&live);
  // A new object starts without references and stays alive until one is taken and given back.
  EXPECT_EQ(p->RefCount(), 0);
  EXPECT_TRUE(Supports<IkxStoringObject>(p));  // takes no reference: p survives
  EXPECT_FALSE(Supports<IkxItemsOwner>(p));
  EXPECT_EQ(live, 1);
  {
    IntfPtr<IkxStoringObject> s;
    // This form fills an interface pointer and takes a reference for it, unlike the plain question
    // above.
    ASSERT_TRUE(Supports(p, s));
    EXPECT_EQ(s->StoredValue(), 42);
    EXPECT_EQ(p->RefCount(), 1);
    IntfPtr<IkxStoringObject> copy = s;
    EXPECT_EQ(p->RefCount(), 2);
    IntfPtr<IInterface> unknown;
    // Asked through an interface instead of the object; the answer holds a third reference until
    // the block ends.
    ASSERT_TRUE(Supports(s.get(), unknown));  // through QueryInterface
    IntfPtr<IkxItemsOwner> none;
    EXPECT_FALSE(Supports(s.get(), none));
    void* raw = nullptr;
    EXPECT_EQ(s->QueryInterface(IIDOf<IkxItemsOwner>(), &raw), static_cast<long>(E_NOINTERFACE));
    EXPECT_EQ(raw, nullptr);
  }
  EXPECT_EQ(live, 0);  // the last reference freed it
}

class TItemsOwnerComponent : public TComponent, public IkxItemsOwner {
  KL_CLASS(TItemsOwnerComponent, TComponent)
  KL_INTERFACES(TComponent, IkxItemsOwner)
 public:
  using TComponent::TComponent;
  int ItemCount() override { return 3; }
  // A method of the same name as the platform's counting member does not clash.
  void Release() { released = true; }
  bool released = false;
};

TEST(Interfaces, ComponentsAreNotCounted) {
  auto* c = Create<TItemsOwnerComponent>(nullptr);
  {
    // The pointer ends with this block, before the component is freed, so it never releases a dead
    // object.
    IntfPtr<IkxItemsOwner> owner;
    ASSERT_TRUE(Supports(c, owner));
    EXPECT_EQ(owner->ItemCount(), 3);
    // All bits set is the answer of an object that does not count; its life depends on Free alone.
    EXPECT_EQ(owner->_AddRef(), static_cast<unsigned long>(-1));
    EXPECT_EQ(owner->_Release(), static_cast<unsigned long>(-1));
    EXPECT_TRUE(Supports(c, IID_IInterface));
  }
  c->Release();
  EXPECT_TRUE(c->released);
  c->Free();  // still alive after every reference went
  auto* plain = Create<TComponent>(nullptr);
  EXPECT_FALSE(Supports<IkxItemsOwner>(plain));
  plain->Free();
}

// A persistent whose counting goes to its owner.
class TCountingOwner : public TPersistent, public IInterface {
 public:
  // Refuses every id, so a reference to this owner can come only from GetInterface below.
  long __stdcall QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  unsigned long __stdcall _AddRef() override { return ++count; }
  // Returns the lowered count and destroys nothing, which lets the test keep the owner on the
  // stack.
  unsigned long __stdcall _Release() override { return --count; }
  // Knows one interface id and hands out the pointer without touching count.
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (!SameGUID(iid, IID_IInterface)) return false;
    *obj = static_cast<IInterface*>(this);
    return true;
  }
  unsigned long count = 0;
};

class TOptionsPersistent : public TInterfacedPersistent {
 public:
  explicit TOptionsPersistent(TPersistent* owner) : owner_(owner) {}
  // The base class finds the object to count on through this override.
  TPersistent* GetOwner() override { return owner_; }
  TPersistent* owner_;
};

// Taking an interface from the persistent raises the owner's count to 1, and the end of the block
// brings it back to 0. The persistent itself still has to be freed by hand.
TEST(Interfaces, InterfacedPersistentForwardsCountingToItsOwner) {
  TCountingOwner owner;
  auto* withOwner = Create<TOptionsPersistent>(&owner);
  {
    IntfPtr<IInterface> i;
    ASSERT_TRUE(Supports(withOwner, i));
    EXPECT_EQ(owner.count, 1u);
  }
  EXPECT_EQ(owner.count, 0u);
  withOwner->Free();
  auto* alone = Create<TOptionsPersistent>(nullptr);
  // With no owner to forward to, the call reports "not counted".
  EXPECT_EQ(alone->_AddRef(), static_cast<unsigned long>(-1));
  alone->Free();
}

TEST(Interfaces, InterfaceListHoldsCountedReferences) {
  int live = 0;
  TInterfaceList list;
  TProvider* p = Create<TProvider>(&live);
  IInterface* i = static_cast<IkxStoringObject*>(p);
  // The list's reference is the only one p has, so the count is 1 and removal will destroy it.
  list.Add(i);
  EXPECT_EQ(p->RefCount(), 1);
  EXPECT_EQ(list.IndexOf(i), 0);
  auto* c = Create<TItemsOwnerComponent>(nullptr);
  list.Add(static_cast<IkxItemsOwner*>(c));
  // Remove returns the index the entry had, here 0, and gives the reference back; live then drops
  // to 0, and p and i must not be used again.
  EXPECT_EQ(list.Remove(i), 0);
  EXPECT_EQ(live, 0);
  // Cleared before the component is freed, so the list does not release a pointer to a dead
  // object. Clearing leaves the uncounted component alive.
  list.Clear();
  c->Free();
  EXPECT_THROW(list.Items(0), EListError);
}

// ---------------------------------------------------------------------------
// Liveness tokens and listener lists

TEST(LiveToken, DiesWithItsObject) {
  // Both the token and its copy turn false once the object is freed, so neither needs the object
  // to answer. A token made for no object is false from the start.
  TObject* obj = Create<TObject>();
  TLiveToken a(obj);
  TLiveToken b = a;
  EXPECT_TRUE(a);
  obj->Free();
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_FALSE(TLiveToken());
}

// A listener whose reaction is set by the test: on a call it counts, then may remove an entry, add
// one, or delete the list that is calling it. The pointers refer to the test's variables and are
// not owned.
class TModelListener : public TObject {
 public:
  void Changed(TObject*) {
    ++calls;
    if (removeOnCall) list->Remove(*removeOnCall);
    if (addOnCall) list->Add(*addOnCall);
    // Comes last because list is gone afterwards; the pointer is cleared so the test can see that
    // this branch ran.
    if (freeList) {
      delete list;
      list = nullptr;
    }
  }
  void Other(TObject*) { ++otherCalls; }
  TListenerList<void(TObject*)>* list = nullptr;
  const TNotifyEvent* removeOnCall = nullptr;
  const TNotifyEvent* addOnCall = nullptr;
  bool freeList = false;
  int calls = 0, otherCalls = 0;
};

TEST(ListenerList, RemovalDuringDispatchSkipsNoLiveListenerAndCallsNoRemovedOne) {
  TListenerList<void(TObject*)> list;
  TModelListener a, b, c, d;
  for (TModelListener* l : {&a, &b, &c, &d}) l->list = &list;
  // An entry is an object together with a method, so these four differ although the method is the
  // same.
  const TNotifyEvent ea(&a, &TModelListener::Changed), eb(&b, &TModelListener::Changed),
      ec(&c, &TModelListener::Changed), ed(&d, &TModelListener::Changed);
  list.Add(ea);
  list.Add(eb);
  list.Add(ec);
  list.Add(ed);
  list.Add(ea);          // kept once
  b.removeOnCall = &eb;  // removes itself
  const TNotifyEvent other(&d, &TModelListener::Other);
  c.removeOnCall = &ed;  // removes a later one
  c.addOnCall = &other;  // added now, called from the next round on
  // True says that the list still exists after the round. In it b removes itself, and c, which
  // must still get its turn, removes d's entry and adds another.
  EXPECT_TRUE(list.Call(nullptr));
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(d.calls, 0);
  EXPECT_EQ(d.otherCalls, 0);
  // Four entries, less those of b and d, plus the one c added.
  EXPECT_EQ(list.Count(), 3);
  // Turned off so that the second round changes nothing and the counts show plain dispatch.
  c.removeOnCall = nullptr;
  c.addOnCall = nullptr;
  list.Call(nullptr);
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(c.calls, 2);
  EXPECT_EQ(d.otherCalls, 1);
  // The same method on another object is another listener.
  list.Remove(TNotifyEvent(&b, &TModelListener::Changed));
  // The entry for b went in the first round, so removing it again must leave those of a and c
  // alone.
  EXPECT_EQ(list.Count(), 3);
}

// The list lives on the heap because the first listener deletes it in the middle of the round.
// Call must then return false without reading its own members again, and b, next in line, is not
// called.
TEST(ListenerList, AListenerMayDestroyTheList) {
  auto* list = new TListenerList<void(TObject*)>;
  TModelListener a, b;
  a.list = list;
  a.freeList = true;
  list->Add(TNotifyEvent(&a, &TModelListener::Changed));
  list->Add(TNotifyEvent(&b, &TModelListener::Changed));
  EXPECT_FALSE(list->Call(nullptr));
  EXPECT_EQ(a.list, nullptr);
  EXPECT_EQ(b.calls, 0);
}

TEST(Objects, FreeIsIgnoredWhileTheObjectIsAlreadyBeingFreed) {
  class TSelfFreeing : public TObject {
   public:
    explicit TSelfFreeing(int* n) : n_(n) {}
    // Calls Free from within the destruction that Free started. The inner call has to do nothing,
    // or the destructor would run more than once.
    void BeforeDestruction() override { Free(); }
    ~TSelfFreeing() override { ++*n_; }
    int* n_;
  };
  int destroyed = 0;
  Create<TSelfFreeing>(&destroyed)->Free();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Interfaces of the platform beside the framework's

class TDropTarget : public TInterfacedObject, public IDropTarget, public IkxStoringObject {
  // Combines a platform interface with a framework one on a single counted object. IDropTarget
  // brings the platform's AddRef and Release, which must reach the same counter as _AddRef and
  // _Release.
  KL_CLASS(TDropTarget, TInterfacedObject)
  KL_INTERFACES(TInterfacedObject, IDropTarget, IkxStoringObject)
  KL_PLATFORM_IUNKNOWN()
 public:
  explicit TDropTarget(int* live) : live_(live) { ++*live_; }
  ~TDropTarget() override { --*live_; }
  // The four drag methods are there because the interface demands them. Those with an effect to
  // report answer DROPEFFECT_NONE, which refuses the drop.
  HRESULT __stdcall DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT __stdcall DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT __stdcall DragLeave() override { return S_OK; }
  HRESULT __stdcall Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  int StoredValue() override { return 7; }
  int* live_;
};

TEST(Interfaces, PlatformInterfacesShareTheCountingOfTheObject) {
  int live = 0;
  TDropTarget* t = Create<TDropTarget>(&live);
  IntfPtr<IDropTarget> target;
  ASSERT_TRUE(Supports(t, target));
  EXPECT_EQ(t->RefCount(), 1);
  // The platform's view of the same object: IUnknown members count alike.
  IUnknown* unknown = target.get();
  // The smart pointer holds the first reference, so this one makes 2.
  EXPECT_EQ(unknown->AddRef(), 2u);
  IkxStoringObject* storing = nullptr;
  // A successful query adds a reference, bringing the count to 3; the two releases below return 2
  // and then 1.
  ASSERT_EQ(unknown->QueryInterface(IIDOf<IkxStoringObject>(), reinterpret_cast<void**>(&storing)),
            S_OK);
  EXPECT_EQ(storing->StoredValue(), 7);
  EXPECT_EQ(storing->_Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);

  // Handed to the platform, which keeps references of its own.
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  // Registration needs a real window, though it is never shown, and OLE must have been started on
  // this thread.
  HWND wnd = CreateWindowA("STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(wnd, nullptr);
  ASSERT_EQ(RegisterDragDrop(wnd, target.get()), S_OK);
  // How many references OLE keeps is its own affair, so the test asks for more than one and no
  // exact number.
  EXPECT_GT(t->RefCount(), 1);
  // Revoked while the window and OLE still exist. The count must return to 1, the smart pointer's
  // own reference.
  EXPECT_EQ(RevokeDragDrop(wnd), S_OK);
  EXPECT_EQ(t->RefCount(), 1);
  DestroyWindow(wnd);
  OleUninitialize();
  // Gives up the last reference, which destroys the object and lowers live to 0.
  target.reset();
  EXPECT_EQ(live, 0);
}

}  // namespace
