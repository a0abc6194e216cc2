// Repository items and the repository: change propagation to every editor
// naming an item, the item's removal, the listener list, freeing, the parent
// rule and streaming; the editor's RepositoryItem writer.
#include <gtest/gtest.h>

#include <string>

#include "Classes.h"
#include "EditTestClasses.h"
#include "EditTestEnvironment.h"
#include "Filer.h"
#include "SysUtils.h"
#include "kxEditRepository.h"

namespace edit_repository_tests {

using namespace edit_test_classes;

// Joins editors and recording listeners to repository items and checks who hears a change, a
// removal or a free. An item holds a properties object and a list of listeners; an editor naming
// an item works with the item's properties in place of its own until it leaves the item or the
// item is destroyed. Each test gets a fresh repository, which frees its items itself, while
// objects built with Make are freed by TearDown ahead of the repository. destroyedRepositoryItems
// is reset in SetUp and counts TTestRepositoryItem destructors, which shows whether the repository
// really freed its items.
int destroyedRepositoryItems = 0;

// An item of the test editor's kind that counts its destruction.
class TTestRepositoryItem : public TkxEditRepositoryItem {
  KL_CLASS(TTestRepositoryItem, TkxEditRepositoryItem)
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  ~TTestRepositoryItem() override { ++destroyedRepositoryItems; }
  // Determines the class behind Properties(); the streaming test finds a TTestProperties there
  // after loading.
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TTestProperties::StaticClass();
  }
  TTestProperties* Props() const { return static_cast<TTestProperties*>(Properties()); }
};

// One level below the test editor's own properties class, so an item of this kind still fits the
// editor.
class TDerivedTestProperties : public TTestProperties {
  KL_CLASS(TDerivedTestProperties, TTestProperties)
 public:
  using TTestProperties::TTestProperties;
};

// Shares just the common base with TTestProperties. An item of this kind must be refused by the
// test editor.
class TSiblingProperties : public TkxCustomEditProperties {
  KL_CLASS(TSiblingProperties, TkxCustomEditProperties)
 public:
  using TkxCustomEditProperties::TkxCustomEditProperties;
};

class TDerivedRepositoryItem : public TkxEditRepositoryItem {
  KL_CLASS(TDerivedRepositoryItem, TkxEditRepositoryItem)
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TDerivedTestProperties::StaticClass();
  }
};

class TSiblingRepositoryItem : public TkxEditRepositoryItem {
  KL_CLASS(TSiblingRepositoryItem, TkxEditRepositoryItem)
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TSiblingProperties::StaticClass();
  }
};

// Records which properties are in effect while the stored form is written or read.
class TStreamProbeEdit : public TTestEdit {
  KL_CLASS(TStreamProbeEdit, TTestEdit)
 public:
  using TTestEdit::TTestEdit;
  void DefineProperties(TFiler* Filer) override {
    TTestEdit::DefineProperties(Filer);
    // The final true says there is data to write, so the probe runs on every write and leaves one
    // entry in seen.
    Filer->DefineProperty("Probe", TReaderProc(this, &TStreamProbeEdit::ReadProbe),
                          TWriterProc(this, &TStreamProbeEdit::WriteProbe), true);
  }
  void ReadProbe(TReader* Reader) {
    // The value does not matter, but it has to be consumed to keep the reader in step with what
    // WriteProbe wrote.
    Reader->ReadInteger();
    seen.push_back(GetActiveProperties());
  }
  void WriteProbe(TWriter* Writer) {
    Writer->WriteInteger(1);
    seen.push_back(GetActiveProperties());
  }
  // One entry per write or read, in order. The pointers are borrowed and serve for comparison.
  std::vector<TkxCustomEditProperties*> seen;
};

// Writes what it is told into a shared log.
class TRecordingListener : public IkxEditRepositoryItemListener {
 public:
  TRecordingListener(std::string AName, std::string& ALog) : name_(std::move(AName)), log_(ALog) {}
  long __stdcall QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  // The count is fixed because these listeners live on the stack: a Release must not destroy them.
  unsigned long __stdcall _AddRef() override { return 1; }
  unsigned long __stdcall _Release() override { return 1; }
  void ItemRemoved(TkxEditRepositoryItem*) override { log_ += "removed " + name_ + ";"; }
  void PropertiesChanged(TkxEditRepositoryItem*) override { log_ += "changed " + name_ + ";"; }

 private:
  std::string name_;
  // A reference to the test's string, which therefore has to outlive the listener. Sharing one
  // string is what makes the order of calls between listeners visible.
  std::string& log_;
};

class EditRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repository_ = Create<TkxEditRepository>(nullptr);
    destroyedRepositoryItems = 0;
  }
  void TearDown() override {
    // Newest first, so objects made later go before those they may depend on, and editors leave
    // their items while the repository still exists.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) (*it)->Free();
    // Null when a test has already freed the repository itself.
    if (repository_) repository_->Free();
  }
  template <class T, class... A>
  T* Make(A... args) {
    T* o = Create<T>(args...);
    objects_.push_back(o);
    return o;
  }
  // The item is not added to objects_, because the repository frees it. The cast holds since
  // CreateItem is given this very class.
  TTestRepositoryItem* NewItem() {
    return static_cast<TTestRepositoryItem*>(
        repository_->CreateItem(&TTestRepositoryItem::StaticClass()));
  }
  TkxEditRepository* repository_ = nullptr;
  std::vector<TObject*> objects_;
};

TEST_F(EditRepositoryTest, EditorsNamingOneItemFollowItsProperties) {
  TTestRepositoryItem* item = NewItem();
  TTestEdit* first = Make<TTestEdit>(nullptr);
  TTestEdit* second = Make<TTestEdit>(nullptr);
  first->SetRepositoryItem(item);
  second->SetRepositoryItem(item);
  EXPECT_EQ(item->ListenerCount(), 2);
  EXPECT_EQ(first->GetActiveProperties(), item->Properties());
  // Taken after joining, because joining an item refreshes the editor once by itself.
  const int firstBefore = first->propertiesChangedCount;
  const int secondBefore = second->propertiesChangedCount;
  EXPECT_TRUE(first->CanModify());

  // One write to the shared properties reaches both editors, each exactly once.
  item->Properties()->SetReadOnly(true);
  EXPECT_EQ(first->propertiesChangedCount, firstBefore + 1);
  EXPECT_EQ(second->propertiesChangedCount, secondBefore + 1);
  for (TTestEdit* e : {first, second}) {
    EXPECT_FALSE(e->CanModify());
    EXPECT_TRUE(e->GetActiveProperties()->GetReadOnly());
    // The own properties are untouched and no longer heard.
    EXPECT_FALSE(e->Properties()->GetReadOnly());
  }
  first->Properties()->SetBeepOnError(true);
  EXPECT_EQ(first->propertiesChangedCount, firstBefore + 1);
}

TEST_F(EditRepositoryTest, DestroyingTheItemLeavesTheEditorsWithTheirOwnProperties) {
  TTestRepositoryItem* item = NewItem();
  TTestEdit* first = Make<TTestEdit>(nullptr);
  TTestEdit* second = Make<TTestEdit>(nullptr);
  first->SetRepositoryItem(item);
  second->SetRepositoryItem(item);
  item->Properties()->SetReadOnly(true);
  const int firstBefore = first->propertiesChangedCount;
  const int secondBefore = second->propertiesChangedCount;

  // The item is read-only at this point, so CanModify turning true below shows that each editor is
  // back on its own properties.
  item->Free();
  EXPECT_EQ(repository_->Count(), 0);
  for (TTestEdit* e : {first, second}) {
    EXPECT_EQ(e->RepositoryItem(), nullptr);
    EXPECT_EQ(e->GetActiveProperties(), e->Properties());
    EXPECT_TRUE(e->CanModify());
  }
  // Losing the item switches the properties without calling the editors' change handler.
  EXPECT_EQ(first->propertiesChangedCount, firstBefore);
  EXPECT_EQ(second->propertiesChangedCount, secondBefore);
  // The own properties are heard again.
  first->Properties()->SetReadOnly(true);
  EXPECT_EQ(first->propertiesChangedCount, firstBefore + 1);
  EXPECT_FALSE(first->CanModify());
}

TEST_F(EditRepositoryTest, ListenersAreListedOnceAndToldFromTheLastAdded) {
  TTestRepositoryItem* item = NewItem();
  std::string log;
  TRecordingListener a("a", log), b("b", log), c("c", log);
  item->AddListener(&a);
  item->AddListener(&b);
  // A second add is ignored and does not move the listener: the list stays a, b, c, so a is still
  // told last.
  item->AddListener(&a);
  item->AddListener(&c);
  EXPECT_EQ(item->ListenerCount(), 3);
  item->Properties()->SetAutoSelect(false);
  EXPECT_EQ(log, "changed c;changed b;changed a;");
  log.clear();
  // Taking out the middle entry must leave the order of the others alone, giving c and then a.
  item->RemoveListener(&b);
  item->Properties()->SetAutoSelect(true);
  EXPECT_EQ(log, "changed c;changed a;");
  log.clear();
  // Removal is told while the item is still in its repository.
  item->Free();
  EXPECT_EQ(log, "removed c;removed a;");
}

TEST_F(EditRepositoryTest, TheRepositoryFreesEveryListedItemWhoeverOwnsIt) {
  TComponent* other = Make<TComponent>(nullptr);
  for (int i = 0; i < 3; ++i) NewItem();
  // Listed in the repository but owned by another component, so ownership and listing can be told
  // apart.
  TkxEditRepositoryItem* foreign =
      repository_->CreateItemEx(&TTestRepositoryItem::StaticClass(), other);
  EXPECT_EQ(foreign->Owner(), other);
  EXPECT_EQ(foreign->Repository(), repository_);
  EXPECT_EQ(repository_->Count(), 4);
  EXPECT_EQ(other->ComponentCount(), 1);
  TTestEdit* e = Make<TTestEdit>(nullptr);
  e->SetRepositoryItem(foreign);

  repository_->Free();
  // Keeps TearDown from freeing the repository again.
  repository_ = nullptr;
  // Three items owned by the repository plus the foreign one.
  EXPECT_EQ(destroyedRepositoryItems, 4);
  // The freed item also left its owner's list, so freeing the owner later does not touch it again.
  EXPECT_EQ(other->ComponentCount(), 0);
  EXPECT_EQ(e->RepositoryItem(), nullptr);
}

TEST_F(EditRepositoryTest, ClearFreesTheItemsAndKeepsTheRepository) {
  for (int i = 0; i < 3; ++i) NewItem();
  repository_->Clear();
  EXPECT_EQ(repository_->Count(), 0);
  EXPECT_EQ(destroyedRepositoryItems, 3);
  // The cleared repository still takes new items.
  NewItem();
  EXPECT_EQ(repository_->Count(), 1);
}

TEST_F(EditRepositoryTest, TheParentMustBeARepository) {
  TTestRepositoryItem* item = NewItem();
  TComponent* plain = Make<TComponent>(nullptr);
  // The refused parent must not cost the item its place: it stays listed in the old repository.
  EXPECT_THROW(item->SetParentComponent(plain), EInvalidCast);
  EXPECT_EQ(item->Repository(), repository_);
  EXPECT_EQ(item->GetParentComponent(), repository_);

  auto* second = Make<TkxEditRepository>(nullptr);
  item->SetParentComponent(second);
  // Repeating the same parent must not list the item twice, hence the count of 1 below.
  item->SetParentComponent(second);
  EXPECT_EQ(repository_->Count(), 0);
  ASSERT_EQ(second->Count(), 1);
  EXPECT_EQ(second->Items(0), item);
  EXPECT_EQ(item->GetParentComponent(), second);
}

TEST_F(EditRepositoryTest, ARepositoryIsStreamedWithItsItems) {
  // The reader finds classes by the names in the stream, so both have to be registered before
  // loading.
  RegisterClasses({&TkxEditRepository::StaticClass(), &TTestRepositoryItem::StaticClass()});
  repository_->SetName("Repository");
  NewItem()->SetName("First");
  NewItem()->SetName("Second");
  // Listed here but owned elsewhere: not a child of this root.
  TComponent* other = Make<TComponent>(nullptr);
  repository_->CreateItemEx(&TTestRepositoryItem::StaticClass(), other)->SetName("Foreign");
  TMemoryStream* stream = Make<TMemoryStream>();
  WriteComponentToStream(stream, repository_);
  // Writing leaves the position at the end; reading has to start at the front.
  stream->SetPosition(0);

  auto* target = Make<TkxEditRepository>(nullptr);
  ReadComponentFromStream(stream, target);
  // Two, not three: the foreign item is left out. The check is fatal because the loop below
  // indexes the items.
  ASSERT_EQ(target->Count(), 2);
  const char* names[] = {"First", "Second"};
  for (int i = 0; i < 2; ++i) {
    TkxEditRepositoryItem* item = target->Items(i);
    EXPECT_EQ(item->Name(), names[i]);
    EXPECT_EQ(item->ClassType(), &TTestRepositoryItem::StaticClass());
    EXPECT_EQ(item->GetParentComponent(), target);
    // Items loaded from the stream belong to the repository they were read into, like those made
    // with CreateItem.
    EXPECT_EQ(item->Owner(), target);
    EXPECT_TRUE(Is<TTestProperties>(item->Properties()));
  }
  UnRegisterClasses({&TkxEditRepository::StaticClass(), &TTestRepositoryItem::StaticClass()});
}

TEST_F(EditRepositoryTest, TheWriterAcceptsOnlyItemsOfTheEditorsKind) {
  TTestEdit* e = Make<TTestEdit>(nullptr);
  TTestRepositoryItem* own = NewItem();
  struct Row {
    TkxEditRepositoryItemClass itemClass;
    bool accepted;
  } rows[] = {{&TTestRepositoryItem::StaticClass(), true},
              {&TDerivedRepositoryItem::StaticClass(), true},
              {&TSiblingRepositoryItem::StaticClass(), false},
              {&TkxEditRepositoryItem::StaticClass(), false}};
  for (const Row& r : rows) {
    // Each round starts with the editor on a known item, so a refusal can be seen to leave that
    // item in place.
    e->SetRepositoryItem(own);
    TkxEditRepositoryItem* item = repository_->CreateItem(r.itemClass);
    const int before = e->propertiesChangedCount;
    if (r.accepted) {
      e->SetRepositoryItem(item);
      EXPECT_EQ(e->RepositoryItem(), item) << r.itemClass->ClassName();
      // Accepting a new item moves the editor's listener: it leaves the old list and joins the new
      // one.
      EXPECT_EQ(own->ListenerCount(), 0);
      EXPECT_EQ(item->ListenerCount(), 1);
    } else {
      try {
        e->SetRepositoryItem(item);
        ADD_FAILURE() << r.itemClass->ClassName() << " was accepted";
      } catch (const EInvalidCast&) {
        ADD_FAILURE() << "the wrong error";
      } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), "The repository item is not acceptable");
      }
      // A refusal is complete: the old item, its listener and the change count stay as they were.
      EXPECT_EQ(e->RepositoryItem(), own) << r.itemClass->ClassName();
      EXPECT_EQ(own->ListenerCount(), 1);
      EXPECT_EQ(item->ListenerCount(), 0);
      EXPECT_EQ(e->propertiesChangedCount, before);
    }
    // Nil is always accepted.
    e->SetRepositoryItem(nullptr);
    EXPECT_EQ(e->RepositoryItem(), nullptr);
    // The editor has already let go of the item, so freeing it here affects nothing but the
    // repository's list.
    item->Free();
  }
}

TEST_F(EditRepositoryTest, SwitchingBackToNilReconnectsTheOwnProperties) {
  TTestEdit* e = Make<TTestEdit>(nullptr);
  TTestRepositoryItem* item = NewItem();
  int before = e->propertiesChangedCount;
  e->SetRepositoryItem(item);
  // Joining an item refreshes the editor once with the item's properties.
  EXPECT_EQ(e->propertiesChangedCount, before + 1);
  before = e->propertiesChangedCount;
  // Stored in the own properties without reaching the editor, which stays modifiable through the
  // item.
  e->Properties()->SetReadOnly(true);
  EXPECT_EQ(e->propertiesChangedCount, before);
  EXPECT_TRUE(e->CanModify());

  e->SetRepositoryItem(nullptr);
  EXPECT_EQ(item->ListenerCount(), 0);
  EXPECT_EQ(e->GetActiveProperties(), e->Properties());
  // The read-only value written while the item was in use takes effect as soon as the editor
  // returns.
  EXPECT_FALSE(e->CanModify());
  // The own properties have the binding's provider back.
  EXPECT_EQ(e->Properties()->GetDefaultValuesProvider(),
            e->DataBinding()->GetDefaultValuesProvider());
  before = e->propertiesChangedCount;
  e->Properties()->SetReadOnly(false);
  EXPECT_EQ(e->propertiesChangedCount, before + 1);
  // The item's changes no longer reach the editor.
  item->Properties()->SetReadOnly(true);
  EXPECT_EQ(e->propertiesChangedCount, before + 1);
}

TEST_F(EditRepositoryTest, AnEditorAnswersTheListenerAndLeavesItsItemWhenFreed) {
  TTestRepositoryItem* item = NewItem();
  // Made with Create rather than Make, since the test frees the editor itself.
  TTestEdit* e = Create<TTestEdit>(nullptr);
  void* intf = nullptr;
  ASSERT_TRUE(e->GetInterface(IkxEditRepositoryItemListener::IID, &intf));
  EXPECT_EQ(intf, e->RepositoryItemListener());
  e->SetRepositoryItem(item);
  EXPECT_EQ(item->ListenerCount(), 1);
  e->Free();
  EXPECT_EQ(item->ListenerCount(), 0);
  // A listener left behind would now be called on a freed editor.
  item->Properties()->SetReadOnly(true);
}

TEST_F(EditRepositoryTest, TheStoredFormSeesTheOwnProperties) {
  RegisterClass(&TStreamProbeEdit::StaticClass());
  TTestRepositoryItem* item = NewItem();
  TStreamProbeEdit* source = Make<TStreamProbeEdit>(nullptr);
  source->SetName("Source");
  source->SetRepositoryItem(item);
  TMemoryStream* stream = Make<TMemoryStream>();
  WriteComponentToStream(stream, source);
  ASSERT_EQ(source->seen.size(), 1u);
  // For the length of the write the editor answers with its own properties; the check after it
  // shows the item's back in effect.
  EXPECT_EQ(source->seen[0], source->Properties());
  EXPECT_EQ(source->GetActiveProperties(), item->Properties());

  // The stream to read comes from an editor without an item, so the item in use during loading is
  // the one set on the target beforehand.
  TMemoryStream* plainStream = Make<TMemoryStream>();
  TStreamProbeEdit* plain = Make<TStreamProbeEdit>(nullptr);
  plain->SetName("Plain");
  WriteComponentToStream(plainStream, plain);
  ASSERT_EQ(plain->seen.size(), 1u);
  plainStream->SetPosition(0);
  TStreamProbeEdit* target = Make<TStreamProbeEdit>(nullptr);
  target->SetRepositoryItem(item);
  ReadComponentFromStream(plainStream, target);
  ASSERT_EQ(target->seen.size(), 1u);
  // Loading switches to the own properties in the same way, so stored values do not end up in the
  // shared item.
  EXPECT_EQ(target->seen[0], target->Properties());
  EXPECT_EQ(target->GetActiveProperties(), item->Properties());
  UnRegisterClass(&TStreamProbeEdit::StaticClass());
}

TEST_F(EditRepositoryTest, TheDefaultRepositoryIsMadeOnce) {
  // Not handed to objects_: later calls return this same repository, so the test must not free it.
  TkxEditRepository* first = GetDefaultEditRepository();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetDefaultEditRepository(), first);
  EXPECT_EQ(first->Owner(), nullptr);
}

}  // namespace edit_repository_tests
