// Property storage: the registry layout of a stored tree and its restore,
// clearing, children created and deleted, objects that describe themselves,
// component references, errors, the stream layout and the conversions.
#include "kxStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// A sample tree

enum TSampleKind { skRed, skGreen, skBlue };
// The names stand in the order of the enumerators, because the expected texts depend on it: skBlue
// is stored as "skBlue", and a set holding skRed and skBlue as "[skRed,skBlue]".
KL_ENUM_INFO(TSampleKind, "skRed", "skGreen", "skBlue")
using TSampleKinds = TSet<TSampleKind, 8>;

// Item of the sample collections. It has one number and one text, so a restored item can be told
// from one that was newly added or left alone.
class TSampleItem : public TCollectionItem {
  KL_CLASS_META(TSampleItem, TCollectionItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TSampleItem(TCollection* Collection) : TCollectionItem(Collection) {}
  int Width = 0;
  AnsiString Caption;
};

const TPropTable& TSampleItem::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TSampleItem::Width, &TSampleItem::Width>("Width"),
      Published<&TSampleItem::Caption, &TSampleItem::Caption>("Caption"),
  };
  // The table builds on the one of the base class. A property that is not listed in props can
  // therefore still be stored, as Name is for the components of these tests.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// An owned child of the sample root. Its name becomes its key below the root, so a test that wants
// to find it again has to call SetName.
class TSampleChild : public TComponent {
  KL_CLASS_META(TSampleChild, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TSampleChild(TComponent* AOwner) : TComponent(AOwner) {}
  int Width = 0;
};

const TPropTable& TSampleChild::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TSampleChild::Width, &TSampleChild::Width>("Width"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// The root: properties of every stored kind, a collection (a class
// property), a component reference and owned children offered through
// IkxStoringParent.
class TSampleRoot : public TComponent, public IkxStoringParent {
  KL_CLASS_META(TSampleRoot, TComponent, TPublishedMeta<TComponentMeta>)
  KL_INTERFACES(TComponent, IkxStoringParent)
  KL_PUBLISHED()
 public:
  explicit TSampleRoot(TComponent* AOwner) : TComponent(AOwner) {}
  // The collection is held by a plain pointer and is no owned component, so the root has to free
  // it here.
  ~TSampleRoot() override { items_->Free(); }

  // Published with a getter and no setter. A restore therefore fills the collection that the root
  // already has and cannot put another in its place.
  TCollection* Items() const { return items_; }

  int Count = 0;
  TSampleKind Kind = skRed;
  bool Visible = false;
  double Ratio = 0;
  // Four texts that differ in what they look like: a word, a number with leading zeros, a decimal
  // with a trailing zero and a date. A detour through a number would turn "007" into "7" and
  // "1.50" into "1.5".
  AnsiString Text, Code, Amount, Fraction;
  TSampleKinds Kinds;
  Currency Price;
  TDateTime Stamp = 0;
  // Takes whatever type a read delivers, which is why the tests use it to see the type that a
  // stored value comes back with.
  Variant Extra;
  // Points to a component that belongs to some owner, so the destructor leaves it alone.
  TSampleChild* Buddy = nullptr;
  TNotifyEvent OnChange;

  // Called by a restore with soCreateChildren for a stored child that the root lacks. A class name
  // other than TSampleChild gives nullptr. The new child is owned by the root and gets the stored
  // name at once, since Child finds it by that name.
  TObject* CreateChild(const AnsiString& AObjectName, const AnsiString& AClassName) override {
    if (AClassName != "TSampleChild") return nullptr;
    TSampleChild* child = Create<TSampleChild>(this);
    child->SetName(AObjectName);
    return child;
  }
  void DeleteChild(const AnsiString& AObjectName, TObject* AObject) override {
    // The name is copied into the log before the object is freed, so the entry does not depend on
    // the child still being there.
    Deleted.push_back(AObjectName);
    AObject->Free();
  }
  // Offers the owned TSampleChild components as pairs of name and object. Components of other
  // classes are passed over and so are not treated as children by the storage.
  void GetChildren(TStringList* AChildren) override {
    for (int i = 0; i < ComponentCount(); ++i)
      if (Is<TSampleChild>(Components(i)))
        AChildren->AddObject(Components(i)->Name(), Components(i));
  }
  TSampleChild* Child(const AnsiString& AName) const {
    // The cast is unchecked, so the name must belong to a TSampleChild. A name that is not found
    // stays nullptr through the cast, and the tests check for that.
    return static_cast<TSampleChild*>(FindComponent(AName));
  }

  // Names passed to DeleteChild, in the order of the calls. It proves that a child went through
  // the interface and was not freed directly.
  std::vector<AnsiString> Deleted;

 private:
  // Created with the class of its items, so that Add makes TSampleItem objects. The static casts
  // on the items throughout the tests rely on this.
  TCollection* items_ = Create<TCollection>(&TSampleItem::StaticClass());
};

const TPropTable& TSampleRoot::PublishedProperties() {
  // One entry for each kind of value the storage has to tell apart. Items has a getter alone,
  // while the others name the same field for reading and for writing.
  static constexpr TPropInfo props[] = {
      Published<&TSampleRoot::Count, &TSampleRoot::Count>("Count"),
      Published<&TSampleRoot::Kind, &TSampleRoot::Kind>("Kind"),
      Published<&TSampleRoot::Visible, &TSampleRoot::Visible>("Visible"),
      Published<&TSampleRoot::Ratio, &TSampleRoot::Ratio>("Ratio"),
      Published<&TSampleRoot::Text, &TSampleRoot::Text>("Text"),
      Published<&TSampleRoot::Code, &TSampleRoot::Code>("Code"),
      Published<&TSampleRoot::Amount, &TSampleRoot::Amount>("Amount"),
      Published<&TSampleRoot::Fraction, &TSampleRoot::Fraction>("Fraction"),
      Published<&TSampleRoot::Kinds, &TSampleRoot::Kinds>("Kinds"),
      Published<&TSampleRoot::Price, &TSampleRoot::Price>("Price"),
      Published<&TSampleRoot::Stamp, &TSampleRoot::Stamp>("Stamp"),
      Published<&TSampleRoot::Extra, &TSampleRoot::Extra>("Extra"),
      Published<&TSampleRoot::Items>("Items"),
      Published<&TSampleRoot::Buddy, &TSampleRoot::Buddy>("Buddy"),
      Published<&TSampleRoot::OnChange, &TSampleRoot::OnChange>("OnChange"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Builds the filled tree whose values the layout and round trip tests spell out again, so a change
// here must be repeated in their expectations. The caller frees the root; Child1 is left to its
// owner. Buddy and OnChange stay unset and thus do not show up in the stored layout.
TSampleRoot* MakeSample() {
  TSampleRoot* root = Create<TSampleRoot>(nullptr);
  root->SetName("Root");
  root->Count = 42;
  root->Kind = skBlue;
  root->Visible = true;
  // Like 9.75 and 45000.5 below, this value has an exact binary form, so the tests can compare for
  // equality after a round trip.
  root->Ratio = 2.5;
  root->Text = "hello";
  root->Code = "007";
  root->Amount = "1.50";
  root->Fraction = "3/4";
  // The first and the third enumerator, bits 1 + 4 = 5. The gap at skGreen shows that members are
  // written one by one and not as a range.
  root->Kinds = {skRed, skBlue};
  root->Price = Currency(9.75);
  root->Stamp = 45000.5;
  // A currency inside a variant. The registry brings it back as a double, the stream as a
  // currency, and the two round trip tests differ in just this.
  root->Extra = Variant(Currency(12.34));
  auto* a = static_cast<TSampleItem*>(root->Items()->Add());
  a->Width = 10;
  a->Caption = "First";
  auto* b = static_cast<TSampleItem*>(root->Items()->Add());
  b->Width = 20;
  b->Caption = "Second";
  TSampleChild* child = Create<TSampleChild>(root);
  child->SetName("Child1");
  child->Width = 5;
  return root;
}

// An empty root to restore into. It must bear the name of the stored root, because the storage
// looks for the object under the key of that name.
TSampleRoot* MakeFresh() {
  TSampleRoot* root = Create<TSampleRoot>(nullptr);
  root->SetName("Root");
  return root;
}

// ---------------------------------------------------------------------------
// A scratch key of this process

class Storage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's keys.
    Key = "Software\\KeyloomTests\\Storage-" + std::to_string(GetCurrentProcessId());
    // Removes what an earlier process with the same id may have left behind. The result is
    // ignored, since a key that does not exist is the usual case.
    RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str());
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str()); }

  // Every key and value below the scratch key, sorted.
  std::vector<std::string> Dump() {
    std::vector<std::string> out;
    DumpKey(Key, "", out);
    // Sorting makes the result independent of the order in which the registry lists keys and
    // values, so it can be compared with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Writes a value as if an earlier store had left it. The part sub is either empty or begins with
  // a backslash, because it is appended to Key as it is. Missing keys on the way are created too.
  // A failed ASSERT_EQ leaves just this helper, and the calling test goes on.
  void PutString(const std::string& sub, const char* name, const char* value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (Key + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes the terminating zero, hence the + 1.
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(k);
  }
  void PutDword(const std::string& sub, const char* name, DWORD value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (Key + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
  }
  // Takes any size, so that a test can also write binary data that is not the 8 bytes of a double.
  void PutBinary(const std::string& sub, const char* name, const void* data, DWORD size) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (Key + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
  }
  bool Exists(const std::string& sub, const char* value = nullptr) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (Key + sub).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
      return false;
    // Without a value name the open key is proof enough. With one, the query passes no buffers and
    // merely learns whether the value is there, whatever its type.
    bool r = !value || RegQueryValueExA(k, value, nullptr, nullptr, nullptr, nullptr) == 0;
    RegCloseKey(k);
    return r;
  }

  std::string Key;

 private:
  // Turns a value into "type text" so that a wrong registry type fails a comparison just as a
  // wrong value does.
  static std::string Describe(DWORD type, const BYTE* data, DWORD size) {
    char buf[64];
    switch (type) {
      case REG_DWORD:
        // Shown as a signed number, so a stored -1 would read "DWORD -1" and not 4294967295.
        return "DWORD " + std::to_string(*reinterpret_cast<const int32_t*>(data));
      case REG_SZ:
        // Reads up to the terminating zero. DumpKey passes a buffer filled with zeros, so a text
        // shorter than the buffer ends even if it was stored without one.
        return "SZ " + std::string(reinterpret_cast<const char*>(data));
      case REG_BINARY:
        if (size != 8) return "BINARY of " + std::to_string(size);
        double d;
        std::memcpy(&d, data, 8);
        // Fifteen digits give back the short decimal form: 12.34 prints as "12.34", whereas
        // seventeen digits would show the binary rounding.
        std::snprintf(buf, sizeof buf, "BIN8 %.15g", d);
        return buf;
      default:
        return "type " + std::to_string(type);
    }
  }
  // Walks the tree recursively. The full path is used to open keys, and rel, the part below the
  // scratch key, goes into the lines. A key that cannot be opened adds nothing, so a missing
  // scratch key gives an empty dump.
  void DumpKey(const std::string& path, const std::string& rel, std::vector<std::string>& out) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
      char name[256];
      // Set anew on each pass, because RegEnumValueA overwrites both sizes with the lengths of the
      // value it returned.
      DWORD nameLen = sizeof name, type = 0, size = 1024;
      BYTE data[1024] = {};
      if (RegEnumValueA(k, i, name, &nameLen, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
      out.push_back(rel + " : " + name + " = " + Describe(type, data, size));
    }
    // The subkey names are gathered first, so the handle is closed before the recursion goes
    // deeper.
    std::vector<std::string> subs;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD nameLen = sizeof name;
      if (RegEnumKeyExA(k, i, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      subs.push_back(name);
    }
    RegCloseKey(k);
    for (const std::string& s : subs) {
      // At the top rel is empty and the name stands alone. Otherwise the line would begin with a
      // backslash.
      std::string sub = rel.empty() ? s : rel + "\\" + s;
      out.push_back(sub);
      DumpKey(path + "\\" + s, sub, out);
    }
  }
};

// ---------------------------------------------------------------------------
// Registry layout and restore

TEST_F(Storage, RegistryTreeHasTheExactLayoutAndRestoresEveryValue) {
  TSampleRoot* root = MakeSample();
  TkxStorage* storage = Create<TkxStorage>(Key);
  // The prefix is joined to the object's name with a dot and gives the key "frmMain.Root". The
  // restore below has to set the same prefix to find it.
  storage->SetOwnerPrefix("frmMain");
  // Needed for the Items collection. Child1 comes through IkxStoringParent and is stored without
  // this option as well.
  storage->SetOptions({soClassProperties});
  storage->StoreToRegistry(root);
  storage->Free();

  // Listed in the byte order that Dump sorts by: a blank comes before a backslash, so the values
  // of a key precede its subkeys, and "[" comes after digits and capitals, so "[ClassName]"
  // follows "0" and "Items". Floating point, currency and date values share the 8-byte binary
  // form, while booleans, enumerations and sets are text.
  std::vector<std::string> expected = {
      "frmMain.Root",
      "frmMain.Root : Amount = SZ 1.50",
      "frmMain.Root : Code = SZ 007",
      "frmMain.Root : Count = DWORD 42",
      "frmMain.Root : Extra = BIN8 12.34",
      "frmMain.Root : Fraction = SZ 3/4",
      "frmMain.Root : Kind = SZ skBlue",
      "frmMain.Root : Kinds = SZ [skRed,skBlue]",
      "frmMain.Root : Name = SZ Root",
      "frmMain.Root : Price = BIN8 9.75",
      "frmMain.Root : Ratio = BIN8 2.5",
      "frmMain.Root : Stamp = BIN8 45000.5",
      "frmMain.Root : Text = SZ hello",
      "frmMain.Root : Visible = SZ True",
      "frmMain.Root\\Child1",
      "frmMain.Root\\Child1 : Name = SZ Child1",
      "frmMain.Root\\Child1 : Width = DWORD 5",
      "frmMain.Root\\Child1\\[ClassName]",
      "frmMain.Root\\Child1\\[ClassName] : ClassName = SZ TSampleChild",
      "frmMain.Root\\Items",
      "frmMain.Root\\Items\\0",
      "frmMain.Root\\Items\\0 : Caption = SZ First",
      "frmMain.Root\\Items\\0 : Width = DWORD 10",
      "frmMain.Root\\Items\\0\\[ClassName]",
      "frmMain.Root\\Items\\0\\[ClassName] : ClassName = SZ TSampleItem",
      "frmMain.Root\\Items\\1",
      "frmMain.Root\\Items\\1 : Caption = SZ Second",
      "frmMain.Root\\Items\\1 : Width = DWORD 20",
      "frmMain.Root\\Items\\1\\[ClassName]",
      "frmMain.Root\\Items\\1\\[ClassName] : ClassName = SZ TSampleItem",
      "frmMain.Root\\Items\\[ClassName]",
      "frmMain.Root\\Items\\[ClassName] : ClassName = SZ TCollection",
      "frmMain.Root\\[ClassName]",
      "frmMain.Root\\[ClassName] : ClassName = SZ TSampleRoot",
  };
  EXPECT_EQ(Dump(), expected);

  TSampleRoot* fresh = MakeFresh();
  storage = Create<TkxStorage>(Key);
  storage->SetOwnerPrefix("frmMain");
  // The fresh root has neither items nor Child1, so soCreateChildren has to be added for the
  // restore to make them.
  storage->SetOptions({soClassProperties, soCreateChildren});
  storage->RestoreFromRegistry(fresh);
  storage->Free();
  EXPECT_EQ(fresh->Count, 42);
  EXPECT_EQ(fresh->Kind, skBlue);
  EXPECT_TRUE(fresh->Visible);
  EXPECT_EQ(fresh->Ratio, 2.5);
  EXPECT_EQ(fresh->Text, "hello");
  EXPECT_EQ(fresh->Code, "007");
  EXPECT_EQ(fresh->Amount, "1.50");
  EXPECT_EQ(fresh->Fraction, "3/4");
  EXPECT_TRUE(fresh->Kinds == (TSampleKinds{skRed, skBlue}));
  EXPECT_EQ(fresh->Price, Currency(9.75));
  EXPECT_EQ(fresh->Stamp, 45000.5);
  // Compared as a double because the registry holds just the 8 bytes of one, and nothing there
  // says that the variant was a currency.
  EXPECT_EQ(fresh->Extra.AsDouble(), 12.34);
  ASSERT_EQ(fresh->Items()->Count(), 2);
  EXPECT_EQ(static_cast<TSampleItem*>(fresh->Items()->Items(0))->Caption, "First");
  EXPECT_EQ(static_cast<TSampleItem*>(fresh->Items()->Items(1))->Width, 20);
  ASSERT_TRUE(fresh->Child("Child1"));
  EXPECT_EQ(fresh->Child("Child1")->Width, 5);
  fresh->Free();
  root->Free();
}

TEST_F(Storage, StoredValuesComeBackByTheKindOfTheirValue) {
  // Hand-written values of each registry type, read into a variant property.
  double eight = 1.25;
  const char four[4] = {1, 2, 3, 4};
  struct Case {
    const char* what;
    // A function and not a ready value, because each case must write after the loop has cleared
    // the key.
    std::function<void()> put;
    Variant expected;
  } cases[] = {
      {"text that reads as a number", [&] { PutString("\\Root", "Extra", "007"); }, Variant("007")},
      {"text that reads as a date", [&] { PutString("\\Root", "Extra", "3/4"); }, Variant("3/4")},
      {"a DWORD", [&] { PutDword("\\Root", "Extra", 7); }, Variant(7)},
      {"8 bytes", [&] { PutBinary("\\Root", "Extra", &eight, 8); }, Variant(1.25)},
      {"4 bytes", [&] { PutBinary("\\Root", "Extra", four, 4); }, Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str());
    c.put();
    TSampleRoot* fresh = MakeFresh();
    // A marker that no case writes. It tells a value that was skipped from one that was read as
    // empty.
    fresh->Extra = Variant("untouched");
    TkxStorage* storage = Create<TkxStorage>(Key);
    storage->RestoreFromRegistry(fresh);
    storage->Free();
    // An empty variant in the table means that the stored value is to be ignored. Binary data of 4
    // bytes is such a case and leaves the marker in place.
    if (c.expected.IsEmpty()) {
      EXPECT_EQ(VarToStr(fresh->Extra), "untouched");
    } else {
      // The type is checked on its own, since "007" has to come back as a string and not as the
      // number 7.
      EXPECT_EQ(VarType(fresh->Extra), VarType(c.expected));
      EXPECT_TRUE(fresh->Extra == c.expected);
    }
    fresh->Free();
  }
}

TEST_F(Storage, ClearBeforeStoreDecidesWhetherStaleValuesStay) {
  struct Row {
    // The row that does not clear must remain the last one, because the check of Path after the
    // loop reads what that row left behind.
    bool clear;
    bool staleStays;
  } rows[] = {{true, false}, {false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.clear);
    RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str());
    PutString("", "Path", "C:\\Data");
    PutString("\\Root", "Stale", "old");
    // A child key that the sample tree does not have, so the store itself would not touch it.
    PutString("\\Root\\Gone", "Width", "1");
    TSampleRoot* root = MakeSample();
    TkxStorage* storage = Create<TkxStorage>(Key);
    storage->SetClearBeforeStore(r.clear);
    storage->StoreToRegistry(root);
    storage->Free();
    root->Free();
    EXPECT_TRUE(Exists("\\Root", "Count"));
    // Path lies directly in the storage key, beside Root and not in it. Clearing therefore covers
    // the whole storage key, beyond the object that is being stored.
    EXPECT_EQ(Exists("", "Path"), r.staleStays);
    EXPECT_EQ(Exists("\\Root", "Stale"), r.staleStays);
    EXPECT_EQ(Exists("\\Root\\Gone"), r.staleStays);
  }
  // The unrelated value keeps its text.
  char buf[64] = {};
  DWORD size = sizeof buf;
  RegGetValueA(HKEY_CURRENT_USER, Key.c_str(), "Path", RRF_RT_REG_SZ, nullptr, buf, &size);
  EXPECT_STREQ(buf, "C:\\Data");
}

// The same stored pair, widths 10 and 20, is restored into collections that are shorter or longer.
// The collection has no name of its own and is therefore found under "Object".
TEST_F(Storage, RestoreCreatesAndDeletesCollectionItemsOnlyWhenAsked) {
  TCollection* stored = Create<TCollection>(&TSampleItem::StaticClass());
  for (int w : {10, 20}) static_cast<TSampleItem*>(stored->Add())->Width = w;
  TkxStorage* storage = Create<TkxStorage>(Key);
  storage->SetOptions({soClassProperties});
  storage->StoreToRegistry(stored);
  stored->Free();
  EXPECT_TRUE(Exists("\\Object\\1", "Width"));

  struct Row {
    int before;
    TkxStorageOptions options;
    // Items are matched by index. With three items of widths 1, 2 and 3 and no option, the first
    // two become 10 and 20 and the third keeps 3, which gives {10, 20, 3}. With one item, the
    // stored second is dropped unless soCreateChildren is set.
    std::vector<int> widths;
  } rows[] = {
      {1, {}, {10}},
      {1, {soCreateChildren}, {10, 20}},
      {3, {}, {10, 20, 3}},
      {3, {soDeleteChildren}, {10, 20}},
      {1, {soCreateChildren, soDeleteChildren}, {10, 20}},
      {3, {soCreateChildren}, {10, 20, 3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.before << " items, options " << r.options.ToInt());
    TCollection* target = Create<TCollection>(&TSampleItem::StaticClass());
    // The starting widths 1, 2, 3 differ from the stored ones, so an item that was not restored
    // can be seen.
    for (int i = 0; i < r.before; ++i) static_cast<TSampleItem*>(target->Add())->Width = i + 1;
    storage->SetOptions(r.options + soClassProperties);
    storage->RestoreFromRegistry(target);
    std::vector<int> widths;
    for (int i = 0; i < target->Count(); ++i)
      widths.push_back(static_cast<TSampleItem*>(target->Items(i))->Width);
    EXPECT_EQ(widths, r.widths);
    target->Free();
  }
  storage->Free();
}

TEST_F(Storage, RestoreDeletesChildrenThroughTheParentInterface) {
  TSampleRoot* root = MakeSample();
  TkxStorage* storage = Create<TkxStorage>(Key);
  storage->StoreToRegistry(root);
  root->Free();

  TSampleRoot* target = MakeFresh();
  // Child1 exists in the stored tree and Child2 does not, so Child2 alone is a candidate for
  // deletion.
  Create<TSampleChild>(target)->SetName("Child1");
  Create<TSampleChild>(target)->SetName("Child2");
  // First without soDeleteChildren: the surplus child stays and DeleteChild is not called. The
  // second restore differs by the option alone.
  storage->RestoreFromRegistry(target);
  EXPECT_TRUE(target->Child("Child2"));
  EXPECT_TRUE(target->Deleted.empty());
  storage->SetOptions({soDeleteChildren});
  storage->RestoreFromRegistry(target);
  EXPECT_EQ(target->Deleted, std::vector<AnsiString>{"Child2"});
  EXPECT_FALSE(target->Child("Child2"));
  ASSERT_TRUE(target->Child("Child1"));
  EXPECT_EQ(target->Child("Child1")->Width, 5);
  target->Free();
  storage->Free();
}

TEST_F(Storage, AcceptClassPropertyCanRefuseAChild) {
  // Answers the event that is asked about an object reached through a class property. It records
  // each name it is asked for and refuses Items.
  struct Refuser : TObject {
    bool Accept(TObject*, const AnsiString& Name, TObject*) {
      Asked.push_back(Name);
      return Name != "Items";
    }
    std::vector<AnsiString> Asked;
  } refuser;
  TSampleRoot* root = MakeSample();
  TkxStorage* storage = Create<TkxStorage>(Key);
  storage->SetOptions({soClassProperties});
  storage->OnAcceptClassProperty = TkxAcceptClassPropertyEvent(&refuser, &Refuser::Accept);
  storage->StoreToRegistry(root);
  storage->Free();
  root->Free();
  // Items is the one question asked. Child1 comes from the parent interface, does not pass through
  // this event, and is stored.
  EXPECT_EQ(refuser.Asked, std::vector<AnsiString>{"Items"});
  EXPECT_TRUE(Exists("\\Root\\Child1"));
  EXPECT_FALSE(Exists("\\Root\\Items"));
}

// An object that names and converts its own properties.
class TDescribed : public TComponent, public IkxStoringObject {
  KL_CLASS_META(TDescribed, TComponent, TPublishedMeta<TComponentMeta>)
  KL_INTERFACES(TComponent, IkxStoringObject)
  KL_PUBLISHED()
 public:
  explicit TDescribed(TComponent* AOwner) : TComponent(AOwner) {}
  int Count = 1;
  AnsiString ObjectName = "Described";
  // Chooses what GetProperties answers. With false it returns false and adds no names, and the
  // storage falls back to the published properties.
  bool ListOwn = true;
  std::vector<std::string> Set;

  // This name takes precedence over the component's own: the object is stored under "Described"
  // although the test names it "ComponentName".
  void GetObjectName(AnsiString& Name) override { Name = ObjectName; }
  bool GetProperties(TStrings* AProperties) override {
    if (!ListOwn) return false;
    AProperties->Add("Secret");
    AProperties->Add("Count");
    return true;
  }
  void GetPropertyValue(const AnsiString& Name, Variant& Value) override {
    if (Name == "Secret") Value = Variant("s3");
    if (Name == "Count") Value = Variant(99);
  }
  // Records the call and leaves Count unchanged, so each row of the test starts with the same
  // object.
  void SetPropertyValue(const AnsiString& Name, const Variant& Value) override {
    Set.push_back(Name + "=" + VarToStr(Value));
  }
};

const TPropTable& TDescribed::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TDescribed::Count, &TDescribed::Count>("Count"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// A persistent object without a name of its own.
class TPlain : public TPersistent {
  KL_CLASS_META(TPlain, TPersistent, TPublishedMeta<TMetaClass>)
  KL_PUBLISHED()
 public:
  int Count = 3;
};

const TPropTable& TPlain::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TPlain::Count, &TPlain::Count>("Count"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TEST_F(Storage, ObjectsThatDescribeThemselves) {
  TDescribed* obj = Create<TDescribed>(nullptr);
  obj->SetName("ComponentName");
  struct Row {
    bool interfaceOnly;
    bool listOwn;
    // The values expected in the registry after the store, and in the next field the calls of
    // SetPropertyValue expected during the restore.
    std::vector<std::string> values;
    std::vector<std::string> set;
  } rows[] = {
      // Its own list: the unpublished name through the interface, the
      // published one through the property information.
      {false, true, {"Described : Count = DWORD 1", "Described : Secret = SZ s3"}, {"Secret=s3"}},
      {true,
       true,
       {"Described : Count = DWORD 99", "Described : Secret = SZ s3"},
       {"Secret=s3", "Count=99"}},
      // The published properties: Name and Count (Tag is left to the interface).
      {false, false, {"Described : Count = DWORD 1", "Described : Name = SZ ComponentName"}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.interfaceOnly << r.listOwn);
    RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str());
    obj->ListOwn = r.listOwn;
    // The log is emptied before each row, so it holds the calls of this row's restore.
    obj->Set.clear();
    TkxStorage* storage = Create<TkxStorage>(Key);
    storage->SetInterfaceOnly(r.interfaceOnly);
    storage->StoreToRegistry(obj);
    std::vector<std::string> values;
    // Keeps the lines with values and drops the lines of bare keys and the class names, which are
    // the same in each row.
    for (const std::string& line : Dump())
      if (line.find(" = ") != std::string::npos && line.find("[ClassName]") == std::string::npos)
        values.push_back(line);
    EXPECT_EQ(values, r.values);
    storage->RestoreFromRegistry(obj);
    // Both sides are sorted, so the test does not depend on the order in which properties are
    // restored.
    std::sort(obj->Set.begin(), obj->Set.end());
    std::vector<std::string> set = r.set;
    std::sort(set.begin(), set.end());
    EXPECT_EQ(obj->Set, set);
    storage->Free();
  }
  obj->Free();

  // Without the interface or a component's name the object is "Object".
  TPlain* plain = Create<TPlain>();
  TkxStorage* storage = Create<TkxStorage>(Key);
  storage->StoreToRegistry(plain);
  storage->Free();
  plain->Free();
  EXPECT_TRUE(Exists("\\Object", "Count"));
}

// A collection with a settings object of its own.
class TSampleCollection : public TCollection {
  KL_CLASS_META(TSampleCollection, TCollection, TPublishedMeta<TMetaClass>)
  KL_PUBLISHED()
 public:
  TSampleCollection() : TCollection(&TSampleItem::StaticClass()) {}
  // Settings belongs to the collection. FreeObj is also reached with a null pointer here, as with
  // the stored collection below, which has no settings.
  ~TSampleCollection() override { FreeObj(Settings); }
  TPlain* Settings = nullptr;
};

const TPropTable& TSampleCollection::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TSampleCollection::Settings, &TSampleCollection::Settings>("Settings"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// The stored collection has one item and no settings, the target three items and a settings
// object. Deleting surplus children has to remove two items and leave the settings, which are a
// property and not an item.
TEST_F(Storage, DeletingChildrenOfACollectionFreesOnlyItsItems) {
  TSampleCollection* stored = Create<TSampleCollection>();
  static_cast<TSampleItem*>(stored->Add())->Width = 10;
  TkxStorage* storage = Create<TkxStorage>(Key);
  storage->SetOptions({soClassProperties});
  storage->StoreToRegistry(stored);
  stored->Free();

  TSampleCollection* target = Create<TSampleCollection>();
  target->Settings = Create<TPlain>();
  // Watches the settings object from outside, so the test can ask whether it still lives without
  // touching memory that may have been freed.
  TLiveToken settings(target->Settings);
  for (int i = 0; i < 3; ++i) target->Add();
  storage->SetOptions({soClassProperties, soDeleteChildren});
  storage->RestoreFromRegistry(target);
  EXPECT_EQ(target->Count(), 1);
  EXPECT_EQ(static_cast<TSampleItem*>(target->Items(0))->Width, 10);
  EXPECT_TRUE(settings.Alive());
  // If the object was freed after all, the pointer is cleared so that the destructor does not free
  // it twice. The test then reports a failure and does not crash.
  if (!settings.Alive()) target->Settings = nullptr;
  target->Free();
  storage->Free();
}

TEST_F(Storage, ManyItemsAreCreatedAtTheIndexTheyWereStoredUnder) {
  TCollection* stored = Create<TCollection>(&TSampleItem::StaticClass());
  std::vector<int> widths;
  // Twelve items, because two-digit indexes sort differently as text: "10" and "11" come before
  // "2". A restore that followed that order would place width 100 at index 2, where 20 belongs.
  for (int i = 0; i < 12; ++i) {
    static_cast<TSampleItem*>(stored->Add())->Width = i * 10;
    widths.push_back(i * 10);
  }
  TkxStorage* storage = Create<TkxStorage>(Key);
  storage->SetOptions({soClassProperties, soCreateChildren});
  storage->StoreToRegistry(stored);
  stored->Free();
  TCollection* target = Create<TCollection>(&TSampleItem::StaticClass());
  storage->RestoreFromRegistry(target);
  std::vector<int> restored;
  for (int i = 0; i < target->Count(); ++i)
    restored.push_back(static_cast<TSampleItem*>(target->Items(i))->Width);
  EXPECT_EQ(restored, widths);
  target->Free();
  storage->Free();
}

TEST_F(Storage, OptionsEventAnswersForTheStorageAndItsChildren) {
  struct Asker : TObject {
    // Replaces the options entirely. The storage gets none by SetOptions in this test, so the
    // stored Items key can come from this answer alone.
    void Answer(TObject*, TkxStorageOptions& Value) { Value = {soClassProperties}; }
  } asker;
  TSampleRoot* root = MakeSample();
  TkxStorage* storage = Create<TkxStorage>(Key);
  storage->OnGetOptions = TkxGetStorageOptionsEvent(&asker, &Asker::Answer);
  storage->StoreToRegistry(root);
  storage->Free();
  root->Free();
  EXPECT_TRUE(Exists("\\Root\\Items\\1", "Width"));
}

TEST_F(Storage, InterfaceOnlyEventAnswersForTheProperty) {
  struct Asker : TObject {
    void Answer(TObject*, bool& Value) { Value = true; }
  } asker;
  TDescribed* obj = Create<TDescribed>(nullptr);
  TkxStorage* storage = Create<TkxStorage>(Key);
  storage->OnGetInterfaceOnly = TkxGetInterfaceOnlyEvent(&asker, &Asker::Answer);
  // The property itself reports the answer of the event, although SetInterfaceOnly is not called
  // here.
  EXPECT_TRUE(storage->InterfaceOnly());
  storage->StoreToRegistry(obj);
  storage->Free();
  obj->Free();
  DWORD value = 0, size = sizeof value;
  RegGetValueA(HKEY_CURRENT_USER, (Key + "\\Described").c_str(), "Count", RRF_RT_REG_DWORD, nullptr,
               &value, &size);
  // 99 is what GetPropertyValue answers. The published field would have given 1.
  EXPECT_EQ(value, 99u);
}

// Without names the reference is not stored and the finder is not asked. With them, the
// component's name is stored, and on restore the property gets the component that the event
// returns.
TEST_F(Storage, ComponentReferencesGoByName) {
  struct Finder : TObject {
    TComponent* Find(TObject*, const AnsiString& Name) {
      Asked.push_back(Name);
      return Found;
    }
    TComponent* Found = nullptr;
    std::vector<AnsiString> Asked;
  } finder;
  TSampleRoot* root = MakeSample();
  root->Buddy = root->Child("Child1");
  for (bool byName : {false, true}) {
    SCOPED_TRACE(byName);
    RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str());
    TkxStorage* storage = Create<TkxStorage>(Key);
    storage->SetComponentRefsByName(byName);
    storage->StoreToRegistry(root);
    EXPECT_EQ(Exists("\\Root", "Buddy"), byName);

    TSampleRoot* fresh = MakeFresh();
    // Has no name, so it cannot be found as "Child1". If Buddy points to it, the event was the one
    // to supply it.
    TSampleChild* other = Create<TSampleChild>(fresh);
    finder.Found = other;
    // The finder outlives the loop, so the names asked for in the previous pass have to go.
    finder.Asked.clear();
    storage->OnFindComponent = TkxFindComponentEvent(&finder, &Finder::Find);
    storage->RestoreFromRegistry(fresh);
    EXPECT_EQ(fresh->Buddy, byName ? other : nullptr);
    EXPECT_EQ(finder.Asked, byName ? std::vector<AnsiString>{"Child1"} : std::vector<AnsiString>{});
    fresh->Free();
    storage->Free();
  }
  root->Free();
}

// ---------------------------------------------------------------------------
// Errors

TEST_F(Storage, AKeyThatCannotBeCreatedRaisesWithTheStorageName) {
  // Only volatile keys may live below a volatile key.
  HKEY k;
  // Closing the handle does not remove a volatile key; it stays until TearDown deletes the tree.
  // The ordinary key that the storage wants to create below it is refused by Windows.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (Key + "\\Volatile").c_str(), 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  std::string path = Key + "\\Volatile\\Layout";
  TSampleRoot* root = MakeSample();
  TkxStorage* storage = Create<TkxStorage>(path);
  // Caught by hand because the message is checked as well. It names the full path with a backslash
  // in front.
  try {
    storage->StoreToRegistry(root);
    ADD_FAILURE() << "no exception";
  } catch (const EkxStorage& e) {
    EXPECT_EQ(e.Message(), "Can't create the registry key: \\" + path);
  }
  storage->Free();
  root->Free();
}

// Count is converted before Kind fails and keeps its new value 7, so a restore that raises does
// not roll back. Kind itself keeps its default.
TEST_F(Storage, AnUnknownIdentifierEndsTheRestoreAfterTheValuesBeforeIt) {
  PutDword("\\Root", "Count", 7);
  PutString("\\Root", "Kind", "skPurple");
  PutString("\\Root", "Text", "after");
  TSampleRoot* fresh = MakeFresh();
  TkxStorage* storage = Create<TkxStorage>(Key);
  EXPECT_THROW(storage->RestoreFromRegistry(fresh), EPropertyConvertError);
  EXPECT_EQ(fresh->Count, 7);
  EXPECT_EQ(fresh->Kind, skRed);
  storage->Free();
  fresh->Free();
}

// Even with the options that create and delete children, a storage key that does not exist is no
// error, and the properties keep their values.
TEST_F(Storage, AMissingKeyRestoresNothing) {
  TSampleRoot* fresh = MakeFresh();
  fresh->Count = 5;
  TkxStorage* storage = Create<TkxStorage>(Key + "\\Nowhere");
  storage->SetOptions({soDeleteChildren, soCreateChildren, soClassProperties});
  Create<TSampleChild>(fresh)->SetName("Child1");
  EXPECT_NO_THROW(storage->RestoreFromRegistry(fresh));
  EXPECT_EQ(fresh->Count, 5);
  storage->Free();
  fresh->Free();
}

// ---------------------------------------------------------------------------
// Streams

std::string Bytes(TMemoryStream* s) {
  // Built from pointer and size, because the stream contains zero bytes at which a plain C string
  // would end.
  return std::string(static_cast<const char*>(s->Memory()), static_cast<std::size_t>(s->Size()));
}

// A text as the stream holds it: the byte 6, one byte for the length, then the characters. The
// braces make a string of these two bytes; with parentheses it would be six copies of the second.
// One length byte limits the text to 255 characters.
std::string Str(const std::string& s) { return std::string{6, static_cast<char>(s.size())} + s; }
// A small integer: the byte 2 and one signed byte, thus -128 to 127. Counts and type codes in the
// golden stream are written this way as well as values.
std::string Int8(int v) { return std::string{2, static_cast<char>(v)}; }
template <class T>
std::string Raw(T v) {
  // The bytes of the value as they lie in memory, without a leading type byte. Callers put that in
  // front themselves.
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// A root with one property of each type code and one child.
std::string GoldenStream() {
  // An object is its name, its class name, the number of properties, the properties, the number of
  // children and then the children in the same form. Each property is a name, a type code and a
  // value. The 9 must match the lines that follow.
  std::string s = Str("R") + Str("TR") + Int8(9);
  s += Str("B") + Int8(1) + "\x09";
  // A byte is written as a text of one character: 65 becomes "A".
  s += Str("C") + Int8(2) + Str("A");
  // A currency is a 64-bit integer scaled by 10000, so 1.5 becomes 15000.
  s += Str("Cu") + Int8(3) + "\x10" + Raw<int64_t>(15000);
  s += Str("D") + Int8(4) + "\x11" + Raw<double>(2.0);
  // 1.5 as an 80-bit extended, lowest byte first: the mantissa C000000000000000, then the exponent
  // 3FFF. The length 10 is given because the text begins with zero bytes.
  s += Str("F") + Int8(5) + "\x05" + std::string("\0\0\0\0\0\0\0\xC0\xFF\x3F", 10);
  s += Str("I") + Int8(6) + Int8(7);
  s += Str("S") + Int8(7) + "\x0F" + Raw<float>(0.5f);
  s += Str("St") + Int8(8) + Str("ab");
  // A wide text has a 4-byte count of characters, here 1, followed by two bytes for each
  // character.
  s += Str("W") + Int8(9) + "\x12" + Raw<int32_t>(1) + std::string("w\0", 2);
  s += Int8(1);
  // The child follows its parent's properties and has neither properties nor children, hence the
  // two zeros.
  s += Str("K") + Str("TK") + Int8(0) + Int8(0);
  return s;
}

TEST(StorageStream, WritesTheTreeDepthFirstWithTypeCodes) {
  TMemoryStream* stream = Create<TMemoryStream>();
  TWriter* filer = Create<TWriter>(stream);
  TkxStreamWriter* writer = Create<TkxStreamWriter>(filer);
  writer->BeginObject("R", "TR");
  writer->WriteValue("R", "TR", Variant(true), "B");
  // Converted to varByte explicitly, as a plain 65 would be written as an integer with another
  // type code.
  writer->WriteValue("R", "TR", VarAsType(Variant(65), varByte), "C");
  writer->WriteValue("R", "TR", Variant(Currency(1.5)), "Cu");
  writer->WriteValue("R", "TR", VarFromDateTime(2.0), "D");
  writer->WriteValue("R", "TR", Variant(1.5), "F");
  writer->WriteValue("R", "TR", Variant(7), "I");
  writer->WriteValue("R", "TR", Variant(0.5f), "S");
  writer->WriteValue("R", "TR", Variant("ab"), "St");
  writer->WriteValue("R", "TR", Variant(L"w"), "W");
  // Values without a type code are left out.
  writer->WriteValue("R", "TR", Variant(int64_t{5}), "Big");
  writer->WriteValue("R", "TR", Unassigned(), "Empty");
  // The path names the parent too, but the stream holds the last part alone, "K". Objects are
  // closed in the reverse order of their opening.
  writer->BeginObject("R/K", "TK");
  writer->EndObject("R/K", "TK");
  writer->EndObject("R", "TR");
  // The count of properties stands before them in the stream, so the tree is collected first and
  // written here. Of the eleven values given, the nine with a type code are counted. Afterwards
  // the writer holds no root.
  writer->WriteObjects();
  EXPECT_EQ(writer->Root(), nullptr);
  EXPECT_EQ(Bytes(stream), GoldenStream());
  writer->Free();
  filer->Free();

  // And read back.
  stream->SetPosition(0);
  TReader* rfiler = Create<TReader>(stream);
  TkxStreamReader* reader = Create<TkxStreamReader>(rfiler);
  reader->ReadObjects();
  TStringList* names = Create<TStringList>();
  reader->GetValueNames("R", "TR", names);
  EXPECT_EQ(names->Text(), "B\r\nC\r\nCu\r\nD\r\nF\r\nI\r\nS\r\nSt\r\nW\r\n");
  Variant v;
  struct Row {
    const char* name;
    Variant expected;
  } rows[] = {{"B", Variant(true)},
              {"C", VarAsType(Variant(65), varByte)},
              {"Cu", Variant(Currency(1.5))},
              {"D", VarFromDateTime(2.0)},
              {"F", Variant(1.5)},
              {"I", Variant(7)},
              {"S", Variant(0.5f)},
              {"St", Variant("ab")},
              {"W", Variant(L"w")}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    reader->ReadValue("R", "TR", r.name, v);
    // The type code has to bring back the exact type: the byte must not turn into an integer, nor
    // the single into a double.
    EXPECT_EQ(VarType(v), VarType(r.expected));
    EXPECT_TRUE(v == r.expected);
  }
  // The variant still holds the value of the last row, so the Null seen next was put there by this
  // call.
  reader->ReadValue("R", "TR", "Missing", v);
  EXPECT_TRUE(VarIsNull(v));
  TStringList* classes = Create<TStringList>();
  names->Clear();
  // Fills two parallel lists, where a name and its class share an index.
  reader->GetChildren("R", "TR", names, classes);
  EXPECT_EQ(names->Text(), "K\r\n");
  EXPECT_EQ(classes->Text(), "TK\r\n");
  names->Clear();
  reader->GetValueNames("Q", "TR", names);  // another root name finds nothing
  EXPECT_EQ(names->Count(), 0);
  classes->Free();
  names->Free();
  reader->Free();
  rfiler->Free();
  stream->Free();
}

TEST(StorageStream, ATreeRoundTripsThroughAStream) {
  TSampleRoot* root = MakeSample();
  TMemoryStream* stream = Create<TMemoryStream>();
  TWriter* filer = Create<TWriter>(stream);
  TkxStreamWriter* writer = Create<TkxStreamWriter>(filer);
  TkxStorage* storage = Create<TkxStorage>("");
  // One storage object serves both directions: soClassProperties takes in the items, and
  // soCreateChildren is for the restore into an empty root.
  storage->SetOptions({soClassProperties, soCreateChildren});
  storage->StoreToStream(root, writer);
  writer->Free();
  filer->Free();
  root->Free();

  stream->SetPosition(0);
  TReader* rfiler = Create<TReader>(stream);
  TkxStreamReader* reader = Create<TkxStreamReader>(rfiler);
  TSampleRoot* fresh = MakeFresh();
  storage->RestoreFromStream(fresh, reader);
  EXPECT_EQ(fresh->Count, 42);
  EXPECT_EQ(fresh->Kind, skBlue);
  EXPECT_TRUE(fresh->Visible);
  EXPECT_EQ(fresh->Code, "007");
  EXPECT_EQ(fresh->Fraction, "3/4");
  EXPECT_TRUE(fresh->Kinds == (TSampleKinds{skRed, skBlue}));
  EXPECT_EQ(fresh->Price, Currency(9.75));
  EXPECT_EQ(fresh->Stamp, 45000.5);
  // Unlike the registry, the stream has a type code for currency, so the variant returns with its
  // type.
  EXPECT_EQ(VarType(fresh->Extra), varCurrency);
  EXPECT_TRUE(fresh->Extra == Variant(Currency(12.34)));
  ASSERT_EQ(fresh->Items()->Count(), 2);
  EXPECT_EQ(static_cast<TSampleItem*>(fresh->Items()->Items(1))->Caption, "Second");
  ASSERT_TRUE(fresh->Child("Child1"));
  EXPECT_EQ(fresh->Child("Child1")->Width, 5);
  fresh->Free();
  reader->Free();
  rfiler->Free();
  stream->Free();
  storage->Free();
}

// Loads the bytes as a stored tree; the message of the failure, or "".
std::string LoadError(const std::string& bytes) {
  TMemoryStream* stream = Create<TMemoryStream>();
  stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  stream->SetPosition(0);
  TReader* filer = Create<TReader>(stream);
  TkxStreamReader* reader = Create<TkxStreamReader>(filer);
  std::string error;
  // Just EReadError is turned into a text. An exception of another class would leave this function
  // and fail the test.
  try {
    reader->ReadObjects();
  } catch (const EReadError& e) {
    error = e.Message();
  }
  reader->Free();
  filer->Free();
  stream->Free();
  return error;
}

// A chain of objects without properties, each with one child except the last. Nested(2) gives
// child counts 1 and 0.
std::string Nested(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += Str("a") + Str("T") + Int8(0) + Int8(i + 1 < levels);
  return s;
}

TEST(StorageStream, DamagedStreamsFailAsReadErrors) {
  const std::string golden = GoldenStream();
  EXPECT_EQ(LoadError(golden), "");
  // Cuts the stream after each possible number of bytes, from none to one short of the whole.
  // Wherever the cut falls, the error has to be the same.
  for (std::size_t n = 0; n < golden.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(LoadError(golden.substr(0, n)), "Stream read error");
  }
  // Written after the byte 4, these are read as 32-bit counts. Neither the largest nor a negative
  // count may lead to anything but a read error.
  std::string big = Raw<int32_t>(0x7FFFFFFF), negative = Raw<int32_t>(-1);
  struct Row {
    const char* what;
    std::string bytes;
    const char* error;
  } rows[] = {
      {"huge property count", Str("R") + Str("T") + "\x04" + big, "Stream read error"},
      {"negative property count", Str("R") + Str("T") + "\x04" + negative, "Stream read error"},
      {"huge child count", Str("R") + Str("T") + Int8(0) + "\x04" + big, "Stream read error"},
      {"unknown type code", Str("R") + Str("T") + Int8(1) + Str("X") + Int8(10) + Int8(1) + Int8(0),
       "Stream read error"},
      {"a value of another type",
       Str("R") + Str("T") + Int8(1) + Str("X") + Int8(6) + Str("x") + Int8(0),
       "Stream read error"},
      {"1000 levels", Nested(1000), ""},
      {"2000 levels", Nested(2000), "Stream read error"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(LoadError(r.bytes), r.error);
  }
}

// ---------------------------------------------------------------------------
// Conversions

TEST(StorageConversions, HexStrings) {
  EXPECT_EQ(StringToHexString("Ab"), "4162");
  // The length is given so that the zero byte counts as a character. Digits come out in capitals,
  // two for each byte.
  EXPECT_EQ(StringToHexString(std::string("\0\xFF", 2)), "00FF");
  struct Row {
    const char* hex;
    // Digits are taken in pairs and in either case. An odd last one is dropped: "416" gives 41,
    // which is "A", and "7" gives nothing.
    std::string text;
  } rows[] = {{"4162", "Ab"}, {"4a6B", "Jk"}, {"416", "A"}, {"", ""}, {"7", ""}};
  for (const Row& r : rows) EXPECT_EQ(HexStringToString(r.hex), r.text) << r.hex;
  // A character that is no hex digit raises, and that includes blanks and signs.
  for (const char* bad : {"4G", "41 2", "x1", "-1"})
    EXPECT_THROW(HexStringToString(bad), EkxHexStringConvertError) << bad;
}

TEST(StorageConversions, Booleans) {
  // Case does not matter, but the word must match as a whole: "true " with a trailing blank is
  // refused, and so are "1" and the empty text.
  EXPECT_TRUE(StringToBoolean("true"));
  EXPECT_TRUE(StringToBoolean("TRUE"));
  EXPECT_FALSE(StringToBoolean("FALSE"));
  EXPECT_FALSE(StringToBoolean("fAlSe"));
  for (const char* bad : {"", "1", "yes", "true "})
    EXPECT_THROW(StringToBoolean(bad), EPropertyConvertError) << bad;
}

TEST(StorageConversions, SetsAsText) {
  // The position of a name is the number of its bit: 5 is binary 101 and gives "[a,c]".
  const std::vector<AnsiString> names = {"a", "b", "c"};
  struct Row {
    uint16_t set;
    const char* text;
  } rows[] = {{0, "[]"}, {1, "[a]"}, {5, "[a,c]"}, {7, "[a,b,c]"}};
  for (const Row& r : rows) EXPECT_EQ(SetToString(&r.set, 2, names), r.text);
  // Bit 3 is set but there are three names, for bits 0 to 2, so the member has no text and the
  // conversion raises.
  uint16_t beyond = 8;
  EXPECT_THROW(SetToString(&beyond, 2, names), EPropertyConvertError);

  struct Back {
    const char* text;
    // Blanks around a name are skipped, case is ignored and unknown names are passed over: "[b, zz
    // ,a]" gives 2 + 1 = 3.
    uint16_t set;
  } back[] = {{"[]", 0}, {"[a,c]", 5}, {"[C,A]", 5}, {"[b, zz ,a]", 3}, {"[zz]", 0}};
  for (const Back& b : back) {
    // Starts with all bits set, so the comparison also shows that old members are cleared.
    uint16_t set = 0xFFFF;
    StringToSet(b.text, &set, 2, names);
    EXPECT_EQ(set, b.set) << b.text;
  }
  // Both brackets are required here. Even the empty set has to be written as "[]".
  for (const char* bad : {"a,b", "[a,b", "a]", ""}) {
    uint16_t set = 0;
    EXPECT_THROW(StringToSet(bad, &set, 2, names), EPropertyConvertError) << bad;
  }
  // The framework's own set conversions answer as before.
  EXPECT_EQ(SetToString(TypeInfoOf<TSampleKinds>(), 5, true), "[skRed,skBlue]");
  // This overload takes the names from the type information and accepts a text without brackets.
  // skGreen is bit 1, hence 2.
  EXPECT_EQ(StringToSet(TypeInfoOf<TSampleKinds>(), "skGreen"), 2);
}

}  // namespace
