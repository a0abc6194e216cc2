/*
 * Exercises TComponent: ownership, removal notices, naming, the loading bracket, creation through
 * metaclasses, failed construction and objects freed in the middle of their own events, and then
 * the events of TDataModule. Most of the tests build small trees of TRec, which report their
 * birth, death and notices to a Journal shared by the whole test. The Journal must outlive the
 * components, because their destructors still write to it. Checks therefore read the journal after
 * a free instead of touching the freed objects.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Classes.h"

namespace {

// Counts live instances and records what each component hears.
// Counts live instances (and destructions of objects that were not alive:
// double frees) and records what each component hears.
struct Journal {
  int live = 0;
  int doubleFrees = 0;
  // Addresses between constructor and destructor. A destructor that cannot erase its own address
  // ran for an object already gone, which is how a double free is noticed.
  std::set<const void*> alive;
  std::vector<std::string> lines;
};

// Reporting component of these tests. Besides logging, it can free a chosen victim from inside a
// removal notice, which lets a test start a second destruction while the first is still running.
class TRec : public TComponent {
  KL_CLASS(TRec, TComponent)
 public:
  TRec(TComponent* AOwner, Journal* j, const char* name) : TComponent(AOwner), j_(j) {
    ++j_->live;
    j_->alive.insert(this);
    SetName(name);
  }
  // Leaves j_ null, so such an instance neither counts nor logs; the null checks on j_ serve this
  // case.
  explicit TRec(TComponent* AOwner) : TComponent(AOwner) {}
  ~TRec() override {
    if (!j_) return;
    --j_->live;
    if (j_->alive.erase(this) != 1) ++j_->doubleFrees;
  }
  // Logs first, then frees the victim, then passes the notice to the base. The log line has to
  // come before the free, since this object may not survive it.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (j_ && Operation == opRemove && AComponent != this)
      j_->lines.push_back(Name() + " heard " + AComponent->Name() + " go");
    if (Operation == opRemove && AComponent == freeOnRemovalOf) {
      // Cleared before the free, so that notices arriving during the victim's destruction do not
      // enter this branch again.
      freeOnRemovalOf = nullptr;
      // The token must be taken before the free: afterwards it is the one thing that can still be
      // asked whether this object exists, as it lives on the stack.
      TLiveToken alive(this);
      FreeAndNil(victim);
      if (!alive) return;  // gone with the victim (its owner)
    }
    inherited::Notification(AComponent, Operation);
  }
  void Loaded() override {
    inherited::Loaded();
    if (j_) j_->lines.push_back(Name() + " loaded");
  }
  // Compares whole lines, so it depends on the exact wording pushed by Notification and on both
  // names being the same as when the line was written.
  int HeardCount(const std::string& who) const {
    int n = 0;
    for (auto& l : j_->lines)
      if (l == Name() + " heard " + who + " go") ++n;
    return n;
  }

  TComponent* freeOnRemovalOf = nullptr;  // when this one goes...
  TComponent* victim = nullptr;           // ...free that one
  Journal* j_ = nullptr;
};

TEST(Component, FreeingTheOwnerFreesTheTreeAndEachPartnerHearsOnce) {
  Journal j;
  TRec* owner = Create<TRec>(nullptr, &j, "Owner");
  TRec* a = Create<TRec>(owner, &j, "A");
  TRec* b = Create<TRec>(owner, &j, "B");
  Create<TRec>(a, &j, "A1");
  Create<TRec>(a, &j, "A2");
  // Partners outside the tree watching components inside it.
  TRec* p1 = Create<TRec>(nullptr, &j, "P1");
  TRec* p2 = Create<TRec>(nullptr, &j, "P2");
  a->FreeNotification(p1);
  b->FreeNotification(p1);
  b->FreeNotification(p2);
  b->FreeNotification(p2);  // kept once
  // Owner, A, B, A1, A2, P1 and P2 make seven. ComponentCount counts direct children, so A1 and
  // A2, owned by A, do not add to the two.
  EXPECT_EQ(j.live, 7);
  EXPECT_EQ(owner->ComponentCount(), 2);

  owner->Free();
  // The five components of the tree are gone, grandchildren included, and the two unowned partners
  // remain.
  EXPECT_EQ(j.live, 2);
  EXPECT_EQ(p1->HeardCount("A"), 1);
  EXPECT_EQ(p1->HeardCount("B"), 1);
  EXPECT_EQ(p2->HeardCount("B"), 1);
  EXPECT_EQ(p2->HeardCount("A"), 0);
  p1->Free();
  p2->Free();
  EXPECT_EQ(j.live, 0);
}

TEST(Component, FreeNotificationDiesWithEitherSide) {
  Journal j;
  TRec* x = Create<TRec>(nullptr, &j, "X");
  TRec* p = Create<TRec>(nullptr, &j, "P");
  x->FreeNotification(p);
  p->Free();  // x must forget p, or x's death would call into freed memory
  // Drops what P's death may have logged, so that the check below is about X's death alone.
  j.lines.clear();
  x->Free();
  EXPECT_TRUE(j.lines.empty());
  EXPECT_EQ(j.live, 0);

  TRec* y = Create<TRec>(nullptr, &j, "Y");
  TRec* q = Create<TRec>(nullptr, &j, "Q");
  y->FreeNotification(q);
  y->RemoveFreeNotification(q);
  y->Free();
  EXPECT_EQ(q->HeardCount("Y"), 0);
  q->Free();
}

TEST(Component, SiblingsHearOfARemovalThroughTheOwner) {
  Journal j;
  TRec* owner = Create<TRec>(nullptr, &j, "Owner");
  TRec* a = Create<TRec>(owner, &j, "A");
  TRec* b = Create<TRec>(owner, &j, "B");
  a->FreeNotification(b);  // same owner: no link needed, heard once through the owner
  a->Free();
  EXPECT_EQ(b->HeardCount("A"), 1);
  EXPECT_EQ(owner->HeardCount("A"), 1);
  EXPECT_EQ(owner->ComponentCount(), 1);
  owner->Free();
  EXPECT_EQ(j.live, 0);
}

TEST(Component, AComponentFreedInsideAnotherNotificationIsFreedOnce) {
  Journal j;
  TRec* owner = Create<TRec>(nullptr, &j, "Owner");
  TRec* a = Create<TRec>(owner, &j, "A");
  TRec* b = Create<TRec>(owner, &j, "B");
  TRec* c = Create<TRec>(owner, &j, "C");
  TRec* d = Create<TRec>(owner, &j, "D");
  // When D goes (freed first, last-first), C frees A; B frees D again.
  c->freeOnRemovalOf = d;
  c->victim = a;
  // B asks for D to be freed while D is already on its way out, so a second Free during
  // destruction has to do nothing.
  b->freeOnRemovalOf = d;
  b->victim = d;
  owner->Free();
  EXPECT_EQ(j.live, 0);
  // One leak and one double free would cancel out to a live count of 0, hence the separate
  // counter.
  EXPECT_EQ(j.doubleFrees, 0);
}

TEST(Component, TheOwnerFreedFromASiblingsNotification) {
  Journal j;
  TRec* owner = Create<TRec>(nullptr, &j, "Owner");
  TRec* a = Create<TRec>(owner, &j, "A");
  TRec* b = Create<TRec>(owner, &j, "B");
  Create<TRec>(owner, &j, "C");
  b->freeOnRemovalOf = a;
  b->victim = owner;
  // A's destruction notifies B, which frees the owner and with it B and C, all while A is still
  // being destroyed. B then leaves its Notification through the token check, and A must not be
  // freed a second time by its owner.
  a->Free();
  EXPECT_EQ(j.live, 0);
  EXPECT_EQ(j.doubleFrees, 0);
}

TEST(Component, NamesAreIdentifiersUniqueInTheOwner) {
  Journal j;
  TRec* owner = Create<TRec>(nullptr, &j, "Owner");
  TRec* a = Create<TRec>(owner, &j, "Edit1");
  TRec* b = Create<TRec>(owner, &j, "");
  Create<TRec>(owner, &j, "");  // empty names may repeat
  EXPECT_EQ(owner->FindComponent("EDIT1"), a);
  EXPECT_EQ(owner->FindComponent("Edit2"), nullptr);
  // An empty search finds nothing although two unnamed components are present.
  EXPECT_EQ(owner->FindComponent(""), nullptr);
  // Refused are a leading digit, a space, a hyphen and a letter outside ASCII; the leading
  // underscore of _x2 further down is accepted.
  const char* bad[] = {"1abc", "a b", "a-b", "é"};
  for (const char* n : bad) EXPECT_THROW(b->SetName(n), EComponentError) << n;
  try {
    b->SetName("edit1");
    // FAIL ends the test when SetName returns normally; without it an exception that did not come
    // would go unnoticed.
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), "A component named edit1 already exists");
  }
  a->SetName("EDIT1");  // its own name in another case
  EXPECT_EQ(a->Name(), "EDIT1");
  b->SetName("_x2");
  EXPECT_EQ(b->Name(), "_x2");
  // Another owner's component of the same name may not be inserted.
  TRec* other = Create<TRec>(nullptr, &j, "_X2");
  // The clash is with _x2, the new name of b, again without regard to case. The refused component
  // stays without an owner, so the test has to free it.
  EXPECT_THROW(owner->InsertComponent(other), EComponentError);
  EXPECT_EQ(other->Owner(), nullptr);
  other->Free();
  owner->Free();
  EXPECT_EQ(j.live, 0);
}

TEST(Component, InsertAndRemoveMoveBetweenOwners) {
  Journal j;
  TRec* o1 = Create<TRec>(nullptr, &j, "O1");
  TRec* o2 = Create<TRec>(nullptr, &j, "O2");
  TRec* x = Create<TRec>(o1, &j, "X");
  TRec* y = Create<TRec>(o1, &j, "Y");
  EXPECT_EQ(x->ComponentIndex(), 0);
  x->SetComponentIndex(1);
  EXPECT_EQ(o1->Components(0), y);
  // Inserting first takes X out of its old owner. Y therefore hears an opRemove for X although X
  // is alive: the notice means leaving the owner, not necessarily dying.
  o2->InsertComponent(x);
  EXPECT_EQ(x->Owner(), o2);
  EXPECT_EQ(o1->ComponentCount(), 1);
  EXPECT_EQ(y->HeardCount("X"), 1);
  EXPECT_THROW(o1->Components(1), EListError);
  o2->RemoveComponent(x);
  EXPECT_EQ(x->Owner(), nullptr);
  o1->Free();
  o2->Free();
  // RemoveComponent gave X back without freeing it, so it outlives both former owners.
  EXPECT_EQ(j.live, 1);
  x->Free();
}

TEST(Component, LoadingBracketCallsLoadedRootFirstThenInCreationOrder) {
  Journal j;
  TRec* form = Create<TRec>(nullptr, &j, "Form");
  TRec* before = Create<TRec>(form, &j, "Before");
  // From here on, components created with form as owner start out loading. Before was created
  // earlier and keeps its normal state.
  form->BeginLoading();
  EXPECT_TRUE(form->ComponentState().Contains(csLoading));
  TRec* a = Create<TRec>(form, &j, "A");
  TRec* b = Create<TRec>(form, &j, "B");
  TRec* sub = Create<TRec>(a, &j, "Sub");  // owned by a component, not by the root
  // Turns Before, A, B into Before, B, A, so B's Loaded runs ahead of A's below even though A was
  // constructed first.
  a->SetComponentIndex(2);                 // creation order is Components order
  EXPECT_TRUE(a->ComponentState().Contains(csLoading));
  EXPECT_FALSE(before->ComponentState().Contains(csLoading));
  EXPECT_FALSE(sub->ComponentState().Contains(csLoading));
  EXPECT_TRUE(j.lines.empty());  // constructors never call Loaded
  form->EndLoading();
  // Before and Sub are absent because neither was in the loading state.
  std::vector<std::string> expected{"Form loaded", "B loaded", "A loaded"};
  EXPECT_EQ(j.lines, expected);
  for (TComponent* c :
       {static_cast<TComponent*>(form), static_cast<TComponent*>(a), static_cast<TComponent*>(b)})
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
  TRec* after = Create<TRec>(form, &j, "After");
  EXPECT_FALSE(after->ComponentState().Contains(csLoading));
  form->Free();
  EXPECT_EQ(j.live, 0);
}

// Notes at each removal notice whether it is itself marked as being destroyed. The vector belongs
// to the test and must outlive the probe.
class TProbe : public TComponent {
  KL_CLASS(TProbe, TComponent)
 public:
  TProbe(TComponent* AOwner, std::vector<bool>* out) : TComponent(AOwner), out_(out) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove) out_->push_back(ComponentState().Contains(csDestroying));
  }
  std::vector<bool>* out_;
};

TEST(Component, DestroyingIsSetOnTheWholeTreeBeforeAnyoneIsFreed) {
  std::vector<bool> seen;
  TComponent* owner = Create<TComponent>(nullptr);
  Create<TProbe>(owner, &seen);  // freed last: hears of the other one first
  Create<TComponent>(owner);
  // The probe hears of its sibling's removal before its own destruction has begun, so the mark can
  // be there just because the owner set it on the tree in advance.
  owner->Free();
  ASSERT_FALSE(seen.empty());
  for (bool b : seen) EXPECT_TRUE(b);

  // DestroyComponents alone frees the children and keeps the owner.
  seen.clear();
  owner = Create<TComponent>(nullptr);
  Create<TProbe>(owner, &seen);
  Create<TComponent>(owner);
  owner->DestroyComponents();
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_FALSE(owner->ComponentState().Contains(csDestroying));
  owner->Free();
}

// Hazard of C++: a base constructor cannot reach derived overrides. The
// framework's factories run after construction instead.
class TOptions : public TPersistent {
  KL_CLASS(TOptions, TPersistent)
};
class TGridOptions : public TOptions {
  KL_CLASS(TGridOptions, TOptions)
};

class TView : public TComponent {
  KL_CLASS(TView, TComponent)
 public:
  using TComponent::TComponent;
  // options stays null until AfterConstruction has run, and deleting null does nothing, which
  // covers an object destroyed before that point.
  ~TView() override { delete options; }
  // The object is complete here, so the virtual GetOptionsClass reaches the override in TGridView.
  // Called from TView's constructor, it would give TOptions for a grid view too.
  void AfterConstruction() override {
    inherited::AfterConstruction();
    // The cast is unchecked: an override of GetOptionsClass has to return TOptions or a descendant
    // of it.
    options = static_cast<TOptions*>(GetOptionsClass()->NewInstance());
  }
  virtual TClass GetOptionsClass() { return &TOptions::StaticClass(); }
  TOptions* options = nullptr;
};

class TGridView : public TView {
  KL_CLASS(TGridView, TView)
 public:
  using TView::TView;
  TClass GetOptionsClass() override { return &TGridOptions::StaticClass(); }
};

TEST(Component, ClassReferenceConstructsTheDerivedClassWithItsFactories) {
  TComponent* owner = Create<TComponent>(nullptr);
  TComponentClass cls = &TGridView::StaticClass();
  TComponent* c = cls->Create(owner);
  EXPECT_EQ(c->ClassName(), "TGridView");
  EXPECT_EQ(c->Owner(), owner);
  ASSERT_TRUE(Is<TGridView>(c));
  // The class of the options object tells which factory method ran.
  EXPECT_EQ(As<TView>(c)->options->ClassName(), "TGridOptions");
  EXPECT_TRUE(cls->InheritsFrom(&TComponent::StaticClass()));
  EXPECT_EQ(cls->ClassParent(), &TView::StaticClass());
  // The plain default constructor of the metaclass gives an unowned component.
  TObject* lone = TView::StaticClass().NewInstance();
  EXPECT_EQ(As<TView>(lone)->options->ClassName(), "TOptions");
  lone->Free();
  owner->Free();
}

TEST(Component, AssignBetweenUnrelatedClassesRaisesConvertError) {
  TComponent* a = Create<TComponent>(nullptr);
  TOptions opts;
  try {
    opts.Assign(a);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TOptions");
  }
  // A null source raises the same exception type as an unsuitable one.
  EXPECT_THROW(opts.Assign(nullptr), EConvertError);
  a->Free();
}

class TFailing : public TRec {
  KL_CLASS(TFailing, TRec)
 public:
  // The TRec part is complete when this throws, so its destructor runs and takes back the count
  // and the address in the journal. The destructor of TFailing itself does not run.
  TFailing(TComponent* AOwner, Journal* j) : TRec(AOwner, j, "Failing") {
    throw EComponentError("cannot make it");
  }
};

TEST(Component, AFailedConstructionLeavesNoTraceInTheOwner) {
  Journal j;
  TRec* owner = Create<TRec>(nullptr, &j, "Owner");
  TRec* partner = Create<TRec>(nullptr, &j, "Partner");
  EXPECT_THROW(Create<TFailing>(owner, &j), EComponentError);
  // The owner must not keep a pointer to the object whose construction failed, or freeing the
  // owner would free it again.
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_EQ(j.live, 2);
  owner->Free();
  partner->Free();
  EXPECT_EQ(j.doubleFrees, 0);
}

class TFailingLoad : public TRec {
  KL_CLASS(TFailingLoad, TRec)
 public:
  using TRec::TRec;
  // Throws after the base has done its part, so EndLoading is interrupted between Bad and Later.
  void Loaded() override {
    inherited::Loaded();
    throw EComponentError("bad stored value");
  }
};

TEST(Component, AFailingLoadedEndsTheLoadingStateOfAll) {
  Journal j;
  TRec* form = Create<TRec>(nullptr, &j, "Form");
  form->BeginLoading();
  Create<TFailingLoad>(form, &j, "Bad");
  TRec* later = Create<TRec>(form, &j, "Later");
  // The exception reaches the caller, yet csLoading has to be cleared first on the whole group,
  // including Later, which comes after the failing component.
  EXPECT_THROW(form->EndLoading(), EComponentError);
  EXPECT_FALSE(later->ComponentState().Contains(csLoading));
  EXPECT_FALSE(form->ComponentState().Contains(csLoading));
  form->Free();
  EXPECT_EQ(j.live, 0);
}

// A dispatcher that checks its token after calling the handler.
class TTimerLike : public TComponent {
  KL_CLASS(TTimerLike, TComponent)
 public:
  using TComponent::TComponent;
  void Fire() {
    TLiveToken alive(this);
    if (OnTimer) OnTimer(this);
    // If the handler freed this object, even the increment below would write into freed memory.
    if (!alive) return;
    ++fired;
  }
  TNotifyEvent OnTimer;
  int fired = 0;
};

class THandler : public TObject {
 public:
  void FreeSender(TObject* Sender) { Sender->Free(); }
  void Nothing(TObject*) {}
};

TEST(Component, ObjectFreedInsideItsOwnEventLeavesTheDispatcherAlone) {
  THandler h;
  TComponent* owner = Create<TComponent>(nullptr);
  auto* t = Create<TTimerLike>(owner);
  t->OnTimer = TNotifyEvent(&h, &THandler::Nothing);
  t->Fire();
  EXPECT_EQ(t->fired, 1);
  t->OnTimer = TNotifyEvent(&h, &THandler::FreeSender);
  t->Fire();
  // t dangles after the second Fire, so the result is read from the owner, which must have lost
  // its child.
  EXPECT_EQ(owner->ComponentCount(), 0);
  owner->Free();
}

class TDM : public TDataModule {
  KL_CLASS(TDM, TDataModule)
 public:
  // Assigns OnCreate before query exists; the event runs once construction is finished, so the
  // handler sees query already set.
  TDM(TComponent* AOwner, std::vector<std::string>* log) : TDataModule(AOwner), log_(log) {
    OnCreate = TNotifyEvent(this, &TDM::DataModuleCreate);
    OnDestroy = TNotifyEvent(this, &TDM::DataModuleDestroy);
    query = Create<TComponent>(this);
  }
  void DataModuleCreate(TObject*) { log_->push_back(query ? "create with query" : "create"); }
  // Asks ComponentCount rather than query, because the pointer would keep its value even after the
  // component it points to was freed.
  void DataModuleDestroy(TObject*) {
    log_->push_back(ComponentCount() ? "destroy with query" : "destroy");
  }
  // Owned by the data module, so it is freed with the other components and needs no delete here.
  TComponent* query;
  std::vector<std::string>* log_;
};

TEST(DataModule, CreateAndDestroyEventsRunOnceWithTheComponentsPresent) {
  std::vector<std::string> log;
  TDM* dm = Create<TDM>(nullptr, &log);
  dm->Free();
  std::vector<std::string> expected{"create with query", "destroy with query"};
  EXPECT_EQ(log, expected);
}

}  // namespace
