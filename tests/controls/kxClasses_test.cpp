// Registered class lists, proportional widths, the component and settings
// bases and the small helpers of the control family.
#include "kxClasses.h"

#include <gtest/gtest.h>

#include <vector>

#include "ClassRegistry.h"
#include "Filer.h"

namespace {

// ---------------------------------------------------------------------------
// Registered class lists

class TA : public TObject {
  KL_CLASS(TA, TObject)
};
class TB : public TA {
  KL_CLASS(TB, TA)
};
class TC : public TB {
  KL_CLASS(TC, TB)
};
class TUnrelated : public TObject {
  KL_CLASS(TUnrelated, TObject)
};
class TX : public TObject {
  KL_CLASS(TX, TObject)
};
class TY : public TObject {
  KL_CLASS(TY, TObject)
};
class TZ : public TObject {
  KL_CLASS(TZ, TObject)
};

// A TClass is a pointer to the class's static class object, so the tests compare classes by
// address. A, B and C form one chain (C derives from B, B from A); the other four sit directly
// under TObject and so are related to nothing in that chain.
TClass A = &TA::StaticClass(), B = &TB::StaticClass(), C = &TC::StaticClass();
TClass X = &TX::StaticClass(), Y = &TY::StaticClass(), Z = &TZ::StaticClass();
TClass Unrelated = &TUnrelated::StaticClass();

// Reads the list back by index, which shows the stored order rather than the order of the Register
// calls.
std::vector<TClass> Order(const TkxRegisteredClassList& list) {
  std::vector<TClass> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list.ItemClass(i));
  return r;
}

// An association is inherited: with A paired with X and B paired with Y, a lookup of C, which is
// not registered itself, climbs to B and gives Y. Unrelated and TObject have no registered class
// on their way up and give null.
TEST(RegisteredClassList, LookupFindsTheNearestRegisteredAncestor) {
  struct Row {
    std::vector<std::pair<TClass, TClass>> registered;
    // The order the list must end up in. Registering C, Unrelated, A gives A, C, Unrelated: A
    // lands in front of its descendant C, while the two unrelated entries keep their order.
    std::vector<TClass> order;
    TClass lookup, expected;
  } rows[] = {
      {{{A, X}, {B, Y}}, {A, B}, C, Y},
      {{{A, X}, {B, Y}}, {A, B}, B, Y},
      {{{A, X}, {B, Y}}, {A, B}, A, X},
      {{{A, X}, {B, Y}}, {A, B}, Unrelated, nullptr},
      {{{A, X}, {B, Y}}, {A, B}, &TObject::StaticClass(), nullptr},
      // A descendant registered first still ends up after its ancestor.
      {{{B, Y}, {A, X}}, {A, B}, C, Y},
      {{{C, Z}, {A, X}, {B, Y}}, {A, B, C}, C, Z},
      {{{C, Z}, {A, X}, {B, Y}}, {A, B, C}, B, Y},
      {{{C, Z}, {Unrelated, Y}, {A, X}}, {A, C, Unrelated}, B, X},
      // The later of two pairs for one class wins.
      {{{A, X}, {A, Z}}, {A, A}, C, Z},
  };
  // Each row gets a fresh list, and the class looked up labels a failure.
  for (const Row& row : rows) {
    TkxRegisteredClassList list;
    for (auto [cls, assoc] : row.registered) list.Register(cls, assoc);
    EXPECT_EQ(Order(list), row.order) << row.lookup->ClassName();
    EXPECT_EQ(list.FindAssociatedClass(row.lookup), row.expected) << row.lookup->ClassName();
  }
}

// The index has a meaning even when the result is false. The list holds Unrelated, B, C at 0, 1,
// 2; A is not registered, but B at 1 is the first entry that derives from it, so the call returns
// false with index 1.
TEST(RegisteredClassList, FindIndexReportsTheFirstDescendantWhenNothingMatches) {
  TkxRegisteredClassList list;
  list.Register(Unrelated, X);
  list.Register(B, Y);
  list.Register(C, Z);
  int index = -1;
  EXPECT_FALSE(list.FindIndex(A, index));
  EXPECT_EQ(index, 1);
  // The list has three entries, so 7 cannot come from a lookup here; finding it unchanged proves
  // that a class with no relative in the list writes nothing. A caller must therefore not read the
  // index as a position without setting it first.
  index = 7;
  EXPECT_FALSE(list.FindIndex(&TX::StaticClass(), index));
  EXPECT_EQ(index, 7);  // untouched
  // C is found at its own entry, 2, and not at its registered ancestor B in 1.
  EXPECT_TRUE(list.FindIndex(C, index));
  EXPECT_EQ(index, 2);
}

// Two pairs for one class are both kept, the later hiding the earlier. Taking out the later one, A
// with Z, therefore brings X back.
TEST(RegisteredClassList, UnregisterRemovesOnlyTheMatchingPair) {
  TkxRegisteredClassList list;
  list.Register(A, X);
  list.Register(A, Z);
  EXPECT_EQ(list.FindAssociatedClass(A), Z);
  // Both halves of the pair must match. Matching on the class alone would drop a pair here and
  // leave a count of 1.
  list.Unregister(A, Y);  // no such pair
  EXPECT_EQ(list.Count(), 2);
  list.Unregister(A, Z);
  EXPECT_EQ(list.FindAssociatedClass(A), X);
  list.Unregister(A, X);
  // C had its answer through A, so removing A's last pair takes it from the descendants too.
  EXPECT_EQ(list.FindAssociatedClass(C), nullptr);
  // On an empty list even index 0 is out of range, and that raises an exception instead of giving
  // null.
  EXPECT_THROW(list.ItemClass(0), EListError);
}

// Unlike the list above, this one is not sorted by ancestry: B stays in front of its ancestor A.
// Four Register calls leave three entries, because the second one for B neither adds an entry nor
// replaces the first description.
TEST(RegisteredClasses, KeepsRegistrationOrderAndTheFirstDescription) {
  TkxRegisteredClasses classes;
  classes.Register(B, "B|Second level");
  classes.Register(A, "A|Base");
  classes.Register(B, "B|Again");
  classes.Register(C, "C|Third level");
  ASSERT_EQ(classes.GetCount(), 3);
  EXPECT_EQ(classes.GetItem(0), B);
  EXPECT_EQ(classes.GetItem(1), A);
  EXPECT_EQ(classes.GetItem(2), C);
  EXPECT_EQ(classes.GetDescription(0), "B|Second level");
  EXPECT_EQ(classes.GetIndexByClass(C), 2);
  // An unknown class gives -1, not an exception.
  EXPECT_EQ(classes.GetIndexByClass(Unrelated), -1);

  // Removing A closes the gap: C moves from index 2 to 1, and 2 becomes out of range.
  // Unregistering a class the list does not hold is ignored.
  classes.Unregister(A);
  classes.Unregister(Unrelated);
  EXPECT_EQ(classes.GetCount(), 2);
  EXPECT_EQ(classes.GetItem(1), C);
  EXPECT_THROW(classes.GetItem(2), EListError);
  classes.Clear();
  EXPECT_EQ(classes.GetCount(), 0);
}

class TEditProperties : public TPersistent {
  KL_CLASS(TEditProperties, TPersistent)
};
class TMaskEditProperties : public TEditProperties {
  KL_CLASS(TMaskEditProperties, TEditProperties)
};

// The constructor argument decides whether Register also enters the class in the registry that
// GetClass reads. The two lists differ in it, so one class must stay unknown there and the other
// must be found.
TEST(RegisteredClasses, RegistryOfStreamedClassesRegistersThemForStreaming) {
  // The registry GetClass reads is set up for this test and torn down at its end, so the class
  // registered here is not left for later tests.
  ClassRegistryInitialize();
  TkxRegisteredClasses views(true), editors(false);
  editors.Register(&TEditProperties::StaticClass(),
                   "TextEdit|Represents a single line text editor");
  EXPECT_EQ(GetClass("TEditProperties"), nullptr);
  views.Register(&TMaskEditProperties::StaticClass(),
                 "MaskEdit|Represents a generic masked edit control.");
  EXPECT_EQ(GetClass("TMaskEditProperties"), &TMaskEditProperties::StaticClass());
  // Takes the class out of this list alone; GetClass must go on finding it, since streams may
  // still name it.
  views.Unregister(&TMaskEditProperties::StaticClass());
  EXPECT_EQ(views.GetCount(), 0);
  // Leaving the registry leaves the streaming registration in place.
  EXPECT_EQ(GetClass("TMaskEditProperties"), &TMaskEditProperties::StaticClass());
  ClassRegistryFinalize();
}

// The name must match exactly. TB is missing although both its ancestor TA and its descendant TC
// are registered, so the name lookup does not climb the hierarchy as the association lookup does.
TEST(RegisteredClasses, FindByClassNameIsCaseSensitive) {
  TkxRegisteredClasses classes;
  classes.Register(A, "A|Base");
  classes.Register(C, "C|Third level");
  EXPECT_EQ(classes.FindByClassName("TC"), C);
  EXPECT_EQ(classes.FindByClassName("TA"), A);
  EXPECT_EQ(classes.FindByClassName("tc"), nullptr);
  EXPECT_EQ(classes.FindByClassName("TB"), nullptr);
}

// ---------------------------------------------------------------------------
// Proportional widths

struct ItemSpec {
  // The width the item would like and the least it accepts; 0 sets no lower limit.
  int width, minWidth;
  // A fixed item keeps its width whatever space there is, and the others share what it leaves.
  bool fixed;
};

// Runs one distribution and returns the resulting widths in item order. AvailableWidth has to be
// set before DistributeWidth, which works from it.
std::vector<int> Distribute(int available, const std::vector<ItemSpec>& specs) {
  TkxAutoWidthObject widths(static_cast<int>(specs.size()));
  for (const ItemSpec& s : specs) {
    TkxAutoWidthItem* item = widths.NewItem();
    // -1 marks an item that has not been through a distribution. 0 could not serve for that, as it
    // is a valid result when no space is available.
    EXPECT_EQ(item->AutoWidth, -1);
    item->Width = s.width;
    item->MinWidth = s.minWidth;
    item->Fixed = s.fixed;
  }
  widths.AvailableWidth = available;
  widths.DistributeWidth();
  std::vector<int> r;
  for (int i = 0; i < widths.GetCount(); ++i) r.push_back(widths.ItemAt(i)->AutoWidth);
  return r;
}

// Free items share the space in proportion to their widths, and the rounding is balanced so that
// the parts add up. 100 over 10, 20 and 30 gives 17, 33 and 50; 7 over three equal items gives 2,
// 3 and 2, where plain rounding would lose one. When all items are fixed, the remainder stays
// unused: 10 + 20 + 30 leaves 40 of the 100.
TEST(AutoWidth, DistributeWidthTable) {
  struct Row {
    int available;
    // In the row with 60 available the natural widths fit exactly, yet the minimums 25 and 20 are
    // both above the shares of 10, so both items are pinned and the third gets 60 - 45 = 15
    // instead of its 40.
    std::vector<ItemSpec> items;
    std::vector<int> expected;
  } rows[] = {
      {100, {{10, 0, false}, {20, 0, false}, {30, 0, false}}, {17, 33, 50}},
      // The first pass pins the first item; the next shares 60 between 20 and 30.
      {100, {{10, 40, false}, {20, 0, false}, {30, 0, false}}, {40, 24, 36}},
      {100, {{10, 0, true}, {20, 0, true}, {30, 0, true}}, {10, 20, 30}},
      {100, {{30, 0, true}, {10, 0, false}, {10, 0, false}}, {30, 35, 35}},
      {60, {{10, 25, false}, {10, 20, false}, {40, 0, false}}, {25, 20, 15}},
      // Pinning the second item leaves the first at its minimum in the next
      // pass (a minimum equal to the share counts as reached).
      {40, {{10, 6, false}, {10, 12, false}, {40, 0, false}}, {6, 12, 22}},
      {7, {{1, 0, false}, {1, 0, false}, {1, 0, false}}, {2, 3, 2}},
      {0, {{10, 0, false}, {10, 0, false}}, {0, 0}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Distribute(row.available, row.items), row.expected) << row.available;
  }
}

TEST(AutoWidth, FreeWidthsAddUpToTheWidthLeft) {
  std::vector<ItemSpec> items;
  // Natural widths run from 7 to 63. The fourth item has a minimum of 60, the sixth is fixed at 6
  // * 7 = 42, and the rest have a low minimum of 5.
  for (int i = 1; i <= 9; ++i) items.push_back({i * 7, i == 4 ? 60 : 5, i == 6});
  std::vector<int> result = Distribute(517, items);
  int sum = 0;
  for (int w : result) sum += w;
  EXPECT_EQ(sum, 517);
  // The free items share 517 - 42 = 475 over a natural total of 273, so the fourth would get about
  // 49 for its 28. That is below 60, so it is pinned and the others divide the remaining 415.
  EXPECT_EQ(result[3], 60);
  EXPECT_EQ(result[5], 42);
}

// GetWidth adds up the Width fields and needs no distribution first.
TEST(AutoWidth, GetWidthSumsTheNaturalWidths) {
  TkxAutoWidthObject widths(2);
  widths.NewItem()->Width = 12;
  widths.NewItem()->Width = 30;
  EXPECT_EQ(widths.GetWidth(), 42);
  EXPECT_EQ(widths.GetCount(), 2);
  // Two items make 0 and 1 the valid indexes.
  EXPECT_THROW(widths.ItemAt(2), EListError);
}

// ---------------------------------------------------------------------------
// Helpers

TEST(Helpers, DivRoundUpTable) {
  // The results fit the truncated quotient plus one for a non-zero remainder. 7 / 2 is 3 and
  // becomes 4, 6 / 2 stays 3, and -7 / 2 truncates to -3 and becomes -2, so a negative dividend
  // does not give the mathematical ceiling.
  struct Row {
    int a, b, expected;
  } rows[] = {{7, 2, 4}, {6, 2, 3}, {0, 5, 0}, {1, 5, 1}, {10, 5, 2}, {-7, 2, -2}, {-6, 2, -3}};
  for (const Row& r : rows) EXPECT_EQ(DivRoundUp(r.a, r.b), r.expected) << r.a << "/" << r.b;
}

TEST(Helpers, MakeSize) {
  // The negative height must come through unclamped.
  SIZE s = MakeSize(3, -4);
  EXPECT_EQ(s.cx, 3);
  EXPECT_EQ(s.cy, -4);
}

// TProbeComponent alone implements this interface, so the test can tell a declared interface from
// one that a plain component has anyway.
struct IkxProbe : IInterface {
  KL_INTERFACE_ID(IkxProbe, "{6C0B3B8E-1E2A-4C55-9B0A-3D1C2E4F5A61}")
  virtual int Probe() = 0;
};

class TProbeComponent : public TComponent, public IkxProbe {
  KL_CLASS(TProbeComponent, TComponent)
  KL_INTERFACES(TComponent, IkxProbe)
 public:
  using TComponent::TComponent;
  int Probe() override { return 1; }
};

// The answer depends on what the object's class declares. A null object is a valid argument and
// gives false.
TEST(Helpers, ObjectSupportsInterface) {
  TComponent* plain = Create<TComponent>(nullptr);
  TProbeComponent* probe = Create<TProbeComponent>(nullptr);
  EXPECT_TRUE(ObjectSupportsInterface(probe, IkxProbe::IID));
  EXPECT_TRUE(ObjectSupportsInterface(probe, IID_IInterface));
  EXPECT_FALSE(ObjectSupportsInterface(plain, IkxProbe::IID));
  EXPECT_FALSE(ObjectSupportsInterface(nullptr, IkxProbe::IID));
  // Both were created without an owner, so the test has to free them.
  plain->Free();
  probe->Free();
}

// The text is looked up at the moment of the call, so one record gives the string table's text,
// then the replacement, then the table's text again.
TEST(Helpers, LoadResourceStringTextReadsTheCurrentText) {
  // The test program's string table holds 64000 (see strings.rc).
  static constexpr TResStringRec SText{nullptr, 64000};
  EXPECT_EQ(LoadResourceStringText(&SText), "Text from the string table");
  // Replacements are set and removed between this call and ResStringsFinalize.
  ResStringsInitialize();
  SetResStringReplacement(&SText, "Replaced text");
  EXPECT_EQ(LoadResourceStringText(&SText), "Replaced text");
  RemoveResStringReplacement(&SText);
  EXPECT_EQ(LoadResourceStringText(&SText), "Text from the string table");
  ResStringsFinalize();
}

// ---------------------------------------------------------------------------
// Object list, settings base, component base

class TCounted : public TObject {
  KL_CLASS(TCounted, TObject)
 public:
  TCounted(std::vector<int>* log, int id) : log_(log), id_(id) {}
  ~TCounted() override { log_->push_back(id_); }

 private:
  // Not owned. The vector must outlive the object, because the destructor writes to it.
  std::vector<int>* log_;
  int id_;
};

// The list owns its objects. Clear frees them in the order they were added and leaves a list that
// can be filled again.
TEST(ObjectList, ClearFreesFirstToLast) {
  std::vector<int> freed;
  {
    TkxObjectList list;
    for (int i = 1; i <= 3; ++i) list.Add(Create<TCounted>(&freed, i));
    EXPECT_EQ(list.GetItem(1)->ClassName(), "TCounted");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
    // Object 4 is still in the list when the block ends, so the list's destructor has to free it.
    list.Add(Create<TCounted>(&freed, 4));
  }
  EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 4}));  // freeing the list frees its objects
  // The same ownership for a list on the heap, released with Free and without a Clear before it.
  auto* list = Create<TkxObjectList>();
  list->Add(Create<TCounted>(&freed, 5));
  list->Add(Create<TCounted>(&freed, 6));
  list->Free();
  EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// An owner that counts references and does nothing else. _Release does not delete at zero, so the
// object can live on the stack.
class TCountingOwner : public TPersistent, public IInterface {
 public:
  long __stdcall QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  unsigned long __stdcall _AddRef() override { return ++count; }
  unsigned long __stdcall _Release() override { return --count; }
  // Answers a single interface. The cast matters because IInterface is a second base, whose
  // address differs from that of the object.
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (!SameGUID(iid, IID_IInterface)) return false;
    *obj = static_cast<IInterface*>(this);
    return true;
  }
  unsigned long count = 0;
};

class TSettings : public TkxInterfacedPersistent {
  KL_CLASS(TSettings, TkxInterfacedPersistent)
 public:
  using TkxInterfacedPersistent::TkxInterfacedPersistent;
};

// A settings object keeps no count of its own: a reference to it counts on its owner, which
// thereby stays referenced as long as someone uses its settings.
TEST(InterfacedPersistent, CountingGoesToTheOwner) {
  TCountingOwner owner;
  // Creation through the class reference must build the class it refers to, as the name check
  // shows.
  TkxInterfacedPersistentClass cls = &TSettings::StaticClass();
  TkxInterfacedPersistent* settings = cls->Create(&owner);
  EXPECT_EQ(settings->ClassName(), "TSettings");
  EXPECT_EQ(settings->GetOwner(), &owner);
  {
    // Supports takes one reference, and the smart pointer gives it back when the block ends, so
    // the owner's count goes from 1 to 0.
    IntfPtr<IInterface> i;
    ASSERT_TRUE(Supports(settings, i));
    EXPECT_EQ(owner.count, 1u);
  }
  EXPECT_EQ(owner.count, 0u);
  void* obj = nullptr;
  EXPECT_EQ(settings->QueryInterface(IkxProbe::IID, &obj), static_cast<long>(E_NOINTERFACE));
  EXPECT_EQ(settings->QueryInterface(IID_IInterface, &obj), S_OK);
  // A successful QueryInterface has counted a reference, which is given back by hand before the
  // object goes.
  static_cast<IInterface*>(obj)->_Release();
  settings->Free();

  // Without an owner nothing counts, and nothing frees the object but its owner's code.
  TkxInterfacedPersistent* alone = cls->Create(nullptr);
  // -1, as an unsigned value, is the answer of an object that does not count references.
  EXPECT_EQ(alone->_AddRef(), static_cast<unsigned long>(-1));
  EXPECT_EQ(alone->_Release(), static_cast<unsigned long>(-1));
  alone->Free();
}

class TLinking : public TkxComponent {
  KL_CLASS(TLinking, TkxComponent)
 public:
  using TkxComponent::TkxComponent;
  // Reported to the base in this order; the base takes the first three as its links.
  std::vector<TComponent*> linked;
  bool* seen = nullptr;
  // Records whether csDestroying was already set when the destructor of the derived class ran. The
  // bool is written during destruction, so it must outlive the component.
  ~TLinking() override {
    if (seen) *seen = ComponentState().Contains(csDestroying);
  }

 protected:
  void CollectLinkedComponents(TList* List) override {
    for (TComponent* c : linked) List->Add(c);
  }
};

// The links are filled from CollectLinkedComponents by Loaded and RefreshComponentLinks, and in
// Loaded's case just while csDesigning is set.
TEST(Component, LinksAreRecordedOnlyWhileDesigning) {
  TComponent* form = Create<TComponent>(nullptr);
  TComponent* other = Create<TComponent>(nullptr);
  std::vector<TComponent*> parts;
  // The parts belong to another owner than the component, so forgetting a freed part cannot rest
  // on a shared owner.
  for (int i = 0; i < 4; ++i) parts.push_back(Create<TComponent>(other));
  TLinking* c = Create<TLinking>(form);
  c->linked = parts;

  c->Loaded();  // at run time nothing changes
  EXPECT_EQ(c->FakeComponentLink1(), nullptr);

  c->IncludeState(csDesigning);
  c->Loaded();
  EXPECT_EQ(c->FakeComponentLink1(), parts[0]);
  EXPECT_EQ(c->FakeComponentLink2(), parts[1]);
  EXPECT_EQ(c->FakeComponentLink3(), parts[2]);  // the fourth is dropped

  // One collected component replaces the whole set: the second link must become null and not keep
  // its old part.
  c->linked = {parts[3]};
  c->RefreshComponentLinks();
  EXPECT_EQ(c->FakeComponentLink1(), parts[3]);
  EXPECT_EQ(c->FakeComponentLink2(), nullptr);

  // A linked component of another module that goes is forgotten.
  parts[3]->Free();
  EXPECT_EQ(c->FakeComponentLink1(), nullptr);

  bool seen = false;
  c->seen = &seen;
  // The form owns the component, so freeing it runs the destructor that fills seen.
  form->Free();
  EXPECT_TRUE(seen);
  other->Free();
}

// Writes a component stream by hand: signature, class name, name, the properties closed by a list
// end, then the children closed by another.
TEST(Component, StoredDescriptionsNameTheLinks) {
  ClassRegistryInitialize();
  // The reader finds the class of Comp by its name, so it has to be registered before the stream
  // is read.
  RegisterClass(&TkxComponent::StaticClass());
  // A root owning A, B and a component whose first and third links name them.
  TMemoryStream stream;
  {
    TWriter w(&stream);
    w.WriteSignature();
    w.WriteStr("TComponent");
    w.WriteStr("Root");
    // Ends the root's properties, of which there are none; its children follow.
    w.WriteListEnd();
    for (const char* name : {"A", "B"}) {
      w.WriteStr("TComponent");
      w.WriteStr(name);
      // Two ends in a row: no properties and no children.
      w.WriteListEnd();
      w.WriteListEnd();
    }
    w.WriteStr("TkxComponent");
    w.WriteStr("Comp");
    w.WriteStr("FakeComponentLink1");
    // The link is stored as the name of a component, and reading must turn it into a pointer to
    // the component of that name under the root.
    w.WriteIdent("A");
    w.WriteStr("FakeComponentLink3");
    w.WriteIdent("B");
    // Three ends close Comp's properties, Comp's children and the root's children.
    w.WriteListEnd();
    w.WriteListEnd();
    w.WriteListEnd();
  }
  // Writing left the position at the end of the data.
  stream.SetPosition(0);
  TComponent* root = Create<TComponent>(nullptr);
  ReadComponentFromStream(&stream, root);
  auto* comp = As<TkxComponent>(root->FindComponent("Comp"));
  ASSERT_NE(comp, nullptr);
  EXPECT_EQ(comp->FakeComponentLink1(), root->FindComponent("A"));
  // The stream skips the second link, which stays null; B is not moved up into it.
  EXPECT_EQ(comp->FakeComponentLink2(), nullptr);
  EXPECT_EQ(comp->FakeComponentLink3(), root->FindComponent("B"));
  // Published as component references, so they are written back by name.
  std::vector<AnsiString> names;
  // Keeps the properties of class type, so a further published reference in the component would
  // make this comparison fail.
  for (PPropInfo p : GetPropList(comp))
    if (p->PropType()->Kind == tkClass) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<AnsiString>{"FakeComponentLink1", "FakeComponentLink2",
                                            "FakeComponentLink3"}));
  root->Free();
  ClassRegistryFinalize();
}

}  // namespace
