// The phases of an object's life as the classes built on TComponent,
// TCollection and TList see them: each notice reaches the final class of
// both sides, on the way in and on the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes.h"

namespace {

using LifeLog = std::vector<std::string>;

class TLifeLeaf : public TComponent {
  KL_CLASS(TLifeLeaf, TComponent)
 public:
  using TComponent::TComponent;
};

class TLifeRefused : public TComponent {
  KL_CLASS(TLifeRefused, TComponent)
 public:
  using TComponent::TComponent;
};

// An owner that reacts to one class of component and keeps a pointer to the
// last TLifeLeaf it was given, which it clears when that leaf goes.
class TLifePanelOwner : public TComponent {
  KL_CLASS(TLifePanelOwner, TComponent)
 public:
  TLifePanelOwner(TComponent* AOwner, LifeLog* log) : TComponent(AOwner), log_(log) {}
  void ValidateInsert(TComponent* AComponent) override {
    if (Is<TLifeRefused>(AComponent)) throw EComponentError("not here");
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (AComponent == this) return;
    log_->push_back((Operation == opInsert ? "in " : "out ") + AComponent->ClassName() + " " +
                    AComponent->Name());
    if (Operation == opInsert && Is<TLifeLeaf>(AComponent))
      leaf = static_cast<TLifeLeaf*>(AComponent);
    if (Operation == opRemove && AComponent == leaf) leaf = nullptr;
  }
  TLifeLeaf* leaf = nullptr;
  LifeLog* log_;
};

// A sibling that watches the family as its own class.
class TLifeWatcher : public TComponent {
  KL_CLASS(TLifeWatcher, TComponent)
 public:
  TLifeWatcher(TComponent* AOwner, LifeLog* log) : TComponent(AOwner), log_(log) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != this)
      log_->push_back("watcher: out " + AComponent->ClassName());
  }
  LifeLog* log_;
};

class TLifeFailingStart : public TComponent {
  KL_CLASS(TLifeFailingStart, TComponent)
 public:
  using TComponent::TComponent;
  void AfterConstruction() override {
    inherited::AfterConstruction();
    throw EComponentError("start failed");
  }
};

TEST(Lifetime, TheOwnerSeesTheNewComponentsOwnClass) {
  LifeLog log;
  auto* owner = Create<TLifePanelOwner>(nullptr, &log);
  struct Case {
    const char* name;
    TComponent* (*make)(TComponent*);
    const char* heard;
  } cases[] = {
      {"Plain", [](TComponent* o) { return Create<TComponent>(o); }, "in TComponent Plain"},
      {"Leaf", [](TComponent* o) -> TComponent* { return Create<TLifeLeaf>(o); },
       "in TLifeLeaf Leaf"},
      {"ByClass", [](TComponent* o) { return TLifeLeaf::StaticClass().Create(o); },
       "in TLifeLeaf ByClass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    TComponent* made = c.make(owner);
    EXPECT_EQ(made->Owner(), owner);
    made->SetName(c.name);
    // The name is set after the insertion: the log names the class only.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0] + c.name, c.heard);
  }
  EXPECT_EQ(owner->leaf, owner->FindComponent("ByClass"));
  owner->Free();
}

// Records what its constructor sees.
class TLifeProbe : public TComponent {
  KL_CLASS(TLifeProbe, TComponent)
 public:
  explicit TLifeProbe(TComponent* AOwner)
      : TComponent(AOwner),
        ownerSeen(Owner()),
        loadingSeen(ComponentState().Contains(csLoading)),
        listedSeen(ComponentIndex() >= 0) {}
  TComponent* ownerSeen;
  bool loadingSeen;
  bool listedSeen;
};

TEST(Lifetime, AConstructorSeesItsOwnerButIsNotYetAmongItsComponents) {
  TComponent* form = Create<TComponent>(nullptr);
  form->BeginLoading();
  auto* probe = Create<TLifeProbe>(form);
  EXPECT_EQ(probe->ownerSeen, form);
  EXPECT_TRUE(probe->loadingSeen);  // a component made while its owner loads is loading
  EXPECT_FALSE(probe->listedSeen);  // it joins once its class is final
  EXPECT_EQ(probe->ComponentIndex(), 0);
  form->EndLoading();
  form->Free();
}

TEST(Lifetime, AnOwnerRefusesAClassBeforeTheComponentJoins) {
  LifeLog log;
  auto* owner = Create<TLifePanelOwner>(nullptr, &log);
  EXPECT_THROW(Create<TLifeRefused>(owner), EComponentError);
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_TRUE(log.empty());
  // A start that fails after joining takes the component out again; the owner hears both.
  EXPECT_THROW(Create<TLifeFailingStart>(owner), EComponentError);
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_EQ(log, (LifeLog{"in TLifeFailingStart ", "out TLifeFailingStart "}));
  owner->Free();
}

TEST(Lifetime, AnOwnerBeingFreedHearsOfEachComponentItFrees) {
  LifeLog log;
  auto* owner = Create<TLifePanelOwner>(nullptr, &log);
  Create<TLifeWatcher>(owner, &log)->SetName("W");
  Create<TLifeLeaf>(owner)->SetName("A");
  Create<TComponent>(owner)->SetName("B");
  TLiveToken ownerAlive(owner);
  log.clear();
  owner->Free();
  EXPECT_FALSE(ownerAlive);
  // Last first; the owner hears each as its own class, and so does the family.
  LifeLog expected{"watcher: out TComponent", "out TComponent B", "watcher: out TLifeLeaf",
                   "out TLifeLeaf A", "out TLifeWatcher W"};
  EXPECT_EQ(log, expected);
}

// ---------------------------------------------------------------------------
// Collections and lists freed whole

class TLifeColumnsOwner : public TPersistent {
 public:
  AnsiString GetNamePath() override { return "Grid1"; }
};

class TLifeColumn : public TCollectionItem {
  KL_CLASS(TLifeColumn, TCollectionItem)
 public:
  TLifeColumn(TCollection* Collection, LifeLog* log) : TCollectionItem(Collection), log_(log) {}
  explicit TLifeColumn(TCollection* Collection) : TCollectionItem(Collection) {}
  void BeforeDestruction() override {
    // The item still sees its collection, and through it the collection's owner.
    if (log_)
      log_->push_back("item " + std::to_string(ID()) + " of " +
                      (Collection() && Collection()->Owner() ? Collection()->GetNamePath()
                                                             : std::string("nothing")));
    inherited::BeforeDestruction();
  }
  LifeLog* log_ = nullptr;
};

class TLifeColumns : public TOwnedCollection {
  KL_CLASS(TLifeColumns, TOwnedCollection)
 public:
  TLifeColumns(TPersistent* AOwner, LifeLog* log)
      : TOwnedCollection(AOwner, &TLifeColumn::StaticClass()), log_(log) {}
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    log_->push_back("notify " + std::to_string(Action) + " " + std::to_string(Item->ID()));
  }
  LifeLog* log_;
};

TEST(Lifetime, FreeingADerivedCollectionTellsItOfEveryItemItFrees) {
  LifeLog log;
  TLifeColumnsOwner grid;
  auto* columns = Create<TLifeColumns>(&grid, &log);
  columns->SetPropName("Columns");
  Create<TLifeColumn>(columns, &log);
  Create<TLifeColumn>(columns, &log);
  log.clear();
  columns->Free();
  LifeLog expected{"item 1 of Grid1.Columns", "notify 1 1", "item 0 of Grid1.Columns",
                   "notify 1 0"};
  EXPECT_EQ(log, expected);
}

TEST(Lifetime, AMemberCollectionHeldAsOwnedIsFreedWhole) {
  LifeLog log;
  TLifeColumnsOwner grid;
  {
    TOwnedPtr<TLifeColumns> columns = MakeOwned<TLifeColumns>(&grid, &log);
    columns->SetPropName("Columns");
    Create<TLifeColumn>(columns.get(), &log);
    log.clear();
  }
  EXPECT_EQ(log, (LifeLog{"item 0 of Grid1.Columns", "notify 1 0"}));
}

class TLifeRecordingList : public TList {
  KL_CLASS(TLifeRecordingList, TList)
 public:
  explicit TLifeRecordingList(LifeLog* log) : log_(log) {}

 protected:
  void Notify(void* Ptr, TListNotification Action) override {
    if (Action == lnDeleted) log_->push_back(static_cast<const char*>(Ptr));
  }

 private:
  LifeLog* log_;
};

TEST(Lifetime, FreeingADerivedListTellsItOfEveryItem) {
  LifeLog log;
  auto* list = Create<TLifeRecordingList>(&log);
  static const char* a = "a";
  static const char* b = "b";
  list->Add(const_cast<char*>(a));
  list->Add(const_cast<char*>(b));
  list->Free();
  EXPECT_EQ(log, (LifeLog{"b", "a"}));
}

}  // namespace
