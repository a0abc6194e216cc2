// The phases of an object's life as the classes built on TComponent,
// TCollection and TList see them: each notice reaches the final class of
// both sides, on the way in and on the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes.h"

namespace {

using Log = std::vector<std::string>;

class TLeaf : public TComponent {
  KL_CLASS(TLeaf, TComponent)
 public:
  using TComponent::TComponent;
};

class TRefused : public TComponent {
  KL_CLASS(TRefused, TComponent)
 public:
  using TComponent::TComponent;
};

// An owner that reacts to one class of component and keeps a pointer to the
// last TLeaf it was given, which it clears when that leaf goes.
class TPanelOwner : public TComponent {
  KL_CLASS(TPanelOwner, TComponent)
 public:
  TPanelOwner(TComponent* AOwner, Log* log) : TComponent(AOwner), log_(log) {}
  void ValidateInsert(TComponent* AComponent) override {
    if (Is<TRefused>(AComponent)) throw EComponentError("not here");
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (AComponent == this) return;
    log_->push_back((Operation == opInsert ? "in " : "out ") + AComponent->ClassName() + " " +
                    AComponent->Name());
    if (Operation == opInsert && Is<TLeaf>(AComponent)) leaf = static_cast<TLeaf*>(AComponent);
    if (Operation == opRemove && AComponent == leaf) leaf = nullptr;
  }
  TLeaf* leaf = nullptr;
  Log* log_;
};

// A sibling that watches the family as its own class.
class TWatcher : public TComponent {
  KL_CLASS(TWatcher, TComponent)
 public:
  TWatcher(TComponent* AOwner, Log* log) : TComponent(AOwner), log_(log) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != this)
      log_->push_back("watcher: out " + AComponent->ClassName());
  }
  Log* log_;
};

class TFailingStart : public TComponent {
  KL_CLASS(TFailingStart, TComponent)
 public:
  using TComponent::TComponent;
  void AfterConstruction() override {
    inherited::AfterConstruction();
    throw EComponentError("start failed");
  }
};

TEST(Lifetime, TheOwnerSeesTheNewComponentsOwnClass) {
  Log log;
  auto* owner = Create<TPanelOwner>(nullptr, &log);
  struct Case {
    const char* name;
    TComponent* (*make)(TComponent*);
    const char* heard;
  } cases[] = {
      {"Plain", [](TComponent* o) { return Create<TComponent>(o); }, "in TComponent Plain"},
      {"Leaf", [](TComponent* o) -> TComponent* { return Create<TLeaf>(o); }, "in TLeaf Leaf"},
      {"ByClass", [](TComponent* o) { return TLeaf::StaticClass().Create(o); }, "in TLeaf ByClass"},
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
class TProbe : public TComponent {
  KL_CLASS(TProbe, TComponent)
 public:
  explicit TProbe(TComponent* AOwner)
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
  auto* probe = Create<TProbe>(form);
  EXPECT_EQ(probe->ownerSeen, form);
  EXPECT_TRUE(probe->loadingSeen);  // a component made while its owner loads is loading
  EXPECT_FALSE(probe->listedSeen);  // it joins once its class is final
  EXPECT_EQ(probe->ComponentIndex(), 0);
  form->EndLoading();
  form->Free();
}

TEST(Lifetime, AnOwnerRefusesAClassBeforeTheComponentJoins) {
  Log log;
  auto* owner = Create<TPanelOwner>(nullptr, &log);
  EXPECT_THROW(Create<TRefused>(owner), EComponentError);
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_TRUE(log.empty());
  // A start that fails after joining takes the component out again; the owner hears both.
  EXPECT_THROW(Create<TFailingStart>(owner), EComponentError);
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_EQ(log, (Log{"in TFailingStart ", "out TFailingStart "}));
  owner->Free();
}

TEST(Lifetime, AnOwnerBeingFreedHearsOfEachComponentItFrees) {
  Log log;
  auto* owner = Create<TPanelOwner>(nullptr, &log);
  Create<TWatcher>(owner, &log)->SetName("W");
  Create<TLeaf>(owner)->SetName("A");
  Create<TComponent>(owner)->SetName("B");
  TLiveToken ownerAlive(owner);
  log.clear();
  owner->Free();
  EXPECT_FALSE(ownerAlive);
  // Last first; the owner hears each as its own class, and so does the family.
  Log expected{"watcher: out TComponent", "out TComponent B", "watcher: out TLeaf", "out TLeaf A",
               "out TWatcher W"};
  EXPECT_EQ(log, expected);
}

// ---------------------------------------------------------------------------
// Collections and lists freed whole

class TColumnsOwner : public TPersistent {
 public:
  AnsiString GetNamePath() override { return "Grid1"; }
};

class TColumn : public TCollectionItem {
  KL_CLASS(TColumn, TCollectionItem)
 public:
  TColumn(TCollection* Collection, Log* log) : TCollectionItem(Collection), log_(log) {}
  explicit TColumn(TCollection* Collection) : TCollectionItem(Collection) {}
  void BeforeDestruction() override {
    // The item still sees its collection, and through it the collection's owner.
    if (log_)
      log_->push_back("item " + std::to_string(ID()) + " of " +
                      (Collection() && Collection()->Owner() ? Collection()->GetNamePath()
                                                             : std::string("nothing")));
    inherited::BeforeDestruction();
  }
  Log* log_ = nullptr;
};

class TColumns : public TOwnedCollection {
  KL_CLASS(TColumns, TOwnedCollection)
 public:
  TColumns(TPersistent* AOwner, Log* log)
      : TOwnedCollection(AOwner, &TColumn::StaticClass()), log_(log) {}
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    log_->push_back("notify " + std::to_string(Action) + " " + std::to_string(Item->ID()));
  }
  Log* log_;
};

TEST(Lifetime, FreeingADerivedCollectionTellsItOfEveryItemItFrees) {
  Log log;
  TColumnsOwner grid;
  auto* columns = Create<TColumns>(&grid, &log);
  columns->SetPropName("Columns");
  Create<TColumn>(columns, &log);
  Create<TColumn>(columns, &log);
  log.clear();
  columns->Free();
  Log expected{"item 1 of Grid1.Columns", "notify 1 1", "item 0 of Grid1.Columns", "notify 1 0"};
  EXPECT_EQ(log, expected);
}

TEST(Lifetime, AMemberCollectionHeldAsOwnedIsFreedWhole) {
  Log log;
  TColumnsOwner grid;
  {
    TOwnedPtr<TColumns> columns = MakeOwned<TColumns>(&grid, &log);
    columns->SetPropName("Columns");
    Create<TColumn>(columns.get(), &log);
    log.clear();
  }
  EXPECT_EQ(log, (Log{"item 0 of Grid1.Columns", "notify 1 0"}));
}

class TRecordingList : public TList {
  KL_CLASS(TRecordingList, TList)
 public:
  explicit TRecordingList(Log* log) : log_(log) {}

 protected:
  void Notify(void* Ptr, TListNotification Action) override {
    if (Action == lnDeleted) log_->push_back(static_cast<const char*>(Ptr));
  }

 private:
  Log* log_;
};

TEST(Lifetime, FreeingADerivedListTellsItOfEveryItem) {
  Log log;
  auto* list = Create<TRecordingList>(&log);
  static const char* a = "a";
  static const char* b = "b";
  list->Add(const_cast<char*>(a));
  list->Add(const_cast<char*>(b));
  list->Free();
  EXPECT_EQ(log, (Log{"b", "a"}));
}

}  // namespace
