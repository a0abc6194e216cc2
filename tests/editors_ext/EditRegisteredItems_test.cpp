// The default editors: the repository item class of every editor kind, the
// prioritised registry with its halving search and listener links, the
// defaults per value type and per dataset field, and their start-up and
// shut-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "DBFields.h"
#include "ExtTestEnvironment.h"
#include "StartupTable.h"
#include "SysUtils.h"
#include "kxEditDBRegItems.h"
#include "kxEditRegisteredItems.h"
#include "kxEditRepositoryItems.h"
#include "kxEditRepositoryLookupItem.h"
#include "kxValueTypes.h"

namespace {

// The editor kinds' registrations. Other fixtures of this program start and
// stop some of these units themselves and their shut-down is not nested, so
// they are started here once and left to the program's end.
void StartEditorKindUnits() {
  const TUnitEntry kinds[] = {kxTextEditPropertiesUnit,
                              kxCheckBoxUnit,
                              kxComboBoxUnit,
                              kxMaskEditUnit,
                              kxSpinEditUnit,
                              kxMemoUnit,
                              kxBlobEditUnit,
                              kxButtonEditUnit,
                              kxCalcEditUnit,
                              kxDateEditUnit,
                              kxCurrencyEditUnit,
                              kxHyperLinkEditUnit,
                              kxImageUnit,
                              kxTimeEditUnit,
                              kxRadioGroupUnit,
                              kxImageComboBoxUnit,
                              kxMRUEditUnit,
                              kxLookupComboBoxUnit};
  // Both the shared suite and the lifetime test ask for the unit list, so this runs more than
  // once. The flag keeps the second call from registering every editor kind again.
  static bool started = false;
  if (started) return;
  started = true;
  // A unit may have no start-up function, and its entry is then passed over.
  for (const TUnitEntry& unit : kinds)
    if (unit.Initialize) unit.Initialize();
}

// The units of the default editors, after the editor kinds'.
std::vector<TUnitEntry> DefaultEditorUnits() {
  // Must come before the table is used, since the default items are built from the editor kinds'
  // properties classes.
  StartEditorKindUnits();
  // The editor kinds are deliberately not in this list: a table made from it starts and stops only
  // the default editors' units, and the kinds stay registered between tables.
  return {ValueTypesUnit, kxEditRepositoryItemsUnit, kxEditRepositoryLookupItemUnit,
          kxEditDataRegisteredItemsUnit, kxEditDBRegisteredItemsUnit};
}

// Its tests share one started set of units, so a change that one test makes to a registry is still
// there for the next. The lookup test frees the shared lookup item, and a test that needs that
// item has to run before it.
class DefaultEditorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer, so that the table lives exactly as long as the suite and not until the
    // program's static objects are destroyed.
    units = new TStartupTable(DefaultEditorUnits());
    units->Initialize();
  }
  static void TearDownTestSuite() {
    delete units;
    units = nullptr;
  }
  static TStartupTable* units;
};
TStartupTable* DefaultEditorsTest::units = nullptr;

// A registry on its own, with items of a private repository.
class RegistryTest : public ::testing::Test {
 protected:
  // The repository is created without an owner, so TearDown has to free it.
  void SetUp() override { repository = Create<TkxEditRepository>(nullptr); }
  // The registry goes first, while the items are still alive, because its destruction removes it
  // from their listener lists.
  void TearDown() override {
    registry.reset();
    repository->Free();
  }
  // The items belong to the test's private repository. A test frees one itself only where the
  // destruction is what it checks.
  TkxEditRepositoryItem* NewItem() {
    return repository->CreateItem(&TkxEditRepositoryTextItem::StaticClass());
  }
  TkxEditRepository* repository = nullptr;
  // Made together with the fixture object, before SetUp runs, so each test starts with an empty
  // registry.
  TOwnedPtr<TkxEditRegisteredRepositoryItems> registry{Create<TkxEditRegisteredRepositoryItems>()};
};

// ---------------------------------------------------------------------------
// The registry's rules

TEST_F(RegistryTest, ASecondItemUnderTheSameKeyAndPriorityLeavesTheFirst) {
  // Key and priority together identify an entry. Registering 7 with priority 3 a second time is
  // refused silently: the list keeps one entry, and the first item still answers.
  TkxEditRepositoryItem* first = NewItem();
  TkxEditRepositoryItem* second = NewItem();
  registry->RegisterItem(7, 3, first);
  registry->RegisterItem(7, 3, second);
  EXPECT_EQ(registry->GetItem(7), first);
  EXPECT_EQ(registry->KeyedList().size(), 1u);
  // The refused item is not listened to: freeing it changes nothing.
  EXPECT_EQ(second->ListenerCount(), 0);
  // The default items follow the same rule, with the priority alone as their identity.
  registry->RegisterDefaultItem(1, first);
  registry->RegisterDefaultItem(1, second);
  EXPECT_EQ(registry->GetDefaultItem(), first);
}

TEST_F(RegistryTest, TheGreatestPriorityFindsAnEntryOfAnyPriority) {
  // The wildcard priority matches whatever priority an entry has, while an ordinary one must match
  // exactly. The entry at -1000 is thus found by the wildcard but not by 0. GetItem takes no
  // priority and finds it as well.
  TkxEditRepositoryItem* item = NewItem();
  registry->RegisterItem(5, -1000, item);
  // An out parameter that FindEntry requires. Only its true or false answer is checked here.
  int index = -1;
  EXPECT_TRUE(TkxEditRegisteredRepositoryItems::FindEntry(registry->KeyedList(), 5,
                                                          kxAnyRegisteredItemPriority, index));
  EXPECT_FALSE(TkxEditRegisteredRepositoryItems::FindEntry(registry->KeyedList(), 5, 0, index));
  EXPECT_EQ(registry->GetItem(5), item);
  // Unregistering takes the exact priority only.
  registry->UnregisterItem(5, 0);
  EXPECT_EQ(registry->GetItem(5), item);
  registry->UnregisterItem(5, -1000);
  EXPECT_EQ(registry->GetItem(5), nullptr);
}

// Guards the comparison against subtracting in 32 bits. The second key less the first is 2 to the
// power 32, which cut to 32 bits is 0 and would make them equal. The third less the first is 2 to
// the power 31 plus 4, which as a signed 32-bit number is negative and would turn the order round.
TEST_F(RegistryTest, KeysAndPrioritiesFarApartSortAndFind) {
  // Differences beyond 32 bits, as class references have here, and
  // priorities at both ends of the range.
  const TkxRegisteredItemKey keys[] = {1, TkxRegisteredItemKey(1) << 32 | 1,
                                       (TkxRegisteredItemKey(1) << 31) + 5,
                                       TkxRegisteredItemKey(0x7FFF00000000)};
  // Holds the priority 0 item of each key, at the same index as the key.
  std::vector<TkxEditRepositoryItem*> items;
  for (TkxRegisteredItemKey key : keys) {
    items.push_back(NewItem());
    registry->RegisterItem(key, 0, items.back());
  }
  TkxEditRepositoryItem* low = NewItem();
  TkxEditRepositoryItem* high = NewItem();
  // Written as a subtraction because 2147483648 alone does not fit an int. The distance from this
  // priority to the high one does not fit either, so priorities have to be compared and not
  // subtracted.
  registry->RegisterItem(keys[0], -2147483647 - 1, low);
  registry->RegisterItem(keys[0], 2147483646, high);
  // Looks only for an answer, because the first key has three entries. The exact items are checked
  // from the second key on.
  for (size_t i = 0; i < std::size(keys); ++i)
    EXPECT_EQ(registry->GetItem(keys[i]) != nullptr, true);
  for (size_t i = 1; i < std::size(keys); ++i) EXPECT_EQ(registry->GetItem(keys[i]), items[i]) << i;
  const auto& list = registry->KeyedList();
  // The halving search depends on this order: greater keys first, and within a key greater
  // priorities first. The comparison is strict, so it also proves that no key and priority pair
  // occurs twice. Checking neighbours is enough for the whole list.
  for (size_t i = 1; i < list.size(); ++i) {
    const bool ordered = list[i - 1].Key > list[i].Key || (list[i - 1].Key == list[i].Key &&
                                                           list[i - 1].Priority > list[i].Priority);
    EXPECT_TRUE(ordered) << i;
  }
  // Takes the first key's entries away from the top: first the high one, then the one at 0. The
  // entry at the lowest priority remains and must now answer.
  registry->UnregisterItem(keys[0], 2147483646);
  registry->UnregisterItem(keys[0], 0);
  EXPECT_EQ(registry->GetItem(keys[0]), low);
}

TEST_F(RegistryTest, TheDefaultItemIsTheOneOfHighestPriority) {
  // Registered from low to high, so the answer cannot simply be the first item that came in.
  TkxEditRepositoryItem* low = NewItem();
  TkxEditRepositoryItem* high = NewItem();
  registry->RegisterDefaultItem(-1, low);
  registry->RegisterDefaultItem(10, high);
  EXPECT_EQ(registry->GetDefaultItem(), high);
  // No key is registered here, so every lookup falls through to the default. Key 0 is an ordinary
  // key without an entry.
  EXPECT_EQ(registry->GetItem(0), high);
  EXPECT_EQ(registry->GetItem(42), high);
  // With the priority 10 default gone, the one at -1 takes over by itself.
  registry->UnregisterDefaultItem(10);
  EXPECT_EQ(registry->GetItem(42), low);
}

TEST_F(RegistryTest, WithoutADefaultAKeyWithoutEntryAnswersNil) {
  EXPECT_EQ(registry->GetItem(3), nullptr);
  EXPECT_EQ(registry->GetDefaultItem(), nullptr);
  // A neighbouring key is present but must not be taken for the one asked for: the search has to
  // end in an exact match or in nothing.
  registry->RegisterItem(4, 0, NewItem());
  EXPECT_EQ(registry->GetItem(3), nullptr);
}

TEST_F(RegistryTest, ADestroyedItemGivesWayToTheDefault) {
  // One item stands under two keys, so its destruction has to remove both entries and not just the
  // first one found.
  TkxEditRepositoryItem* fallback = NewItem();
  TkxEditRepositoryItem* item = NewItem();
  registry->RegisterDefaultItem(0, fallback);
  registry->RegisterItem(9, 0, item);
  registry->RegisterItem(11, 0, item);
  // The registry listens to its items and drops a destroyed one. Without that, the next lookup
  // would answer a dangling pointer.
  item->Free();
  EXPECT_EQ(registry->GetItem(9), fallback);
  EXPECT_EQ(registry->GetItem(11), fallback);
  EXPECT_TRUE(registry->KeyedList().empty());
  // A default item is watched in the same way. After it goes, the chain has no further step and
  // the answer is null.
  fallback->Free();
  EXPECT_EQ(registry->GetItem(9), nullptr);
}

TEST_F(RegistryTest, AnItemUnderTwoKeysStaysWatchedUntilItsLastEntryGoes) {
  // There is one listener link for each item, not for each entry. Taking away key 1 must therefore
  // leave the link in place as long as key 2 still names the item.
  TkxEditRepositoryItem* item = NewItem();
  registry->RegisterItem(1, 0, item);
  registry->RegisterItem(2, 0, item);
  registry->UnregisterItem(1, 0);
  // Still named under key 2: its destruction must still reach the registry.
  item->Free();
  EXPECT_EQ(registry->GetItem(2), nullptr);
  EXPECT_TRUE(registry->KeyedList().empty());
}

TEST_F(RegistryTest, FreeingTheRegistryLeavesEveryItemsListeners) {
  // Item a stands in both the default list and the keyed list, while b is only in the keyed one,
  // so the clean-up has to cover both lists.
  TkxEditRepositoryItem* a = NewItem();
  TkxEditRepositoryItem* b = NewItem();
  registry->RegisterDefaultItem(0, a);
  registry->RegisterItem(1, 0, b);
  registry->RegisterItem(2, 0, a);
  // Two entries, yet a single listener link.
  EXPECT_EQ(a->ListenerCount(), 1);
  // Both items outlive the registry here. A link left behind would have them notify a destroyed
  // object when the repository frees them in TearDown.
  registry.reset();
  EXPECT_EQ(a->ListenerCount(), 0);
  EXPECT_EQ(b->ListenerCount(), 0);
}

// ---------------------------------------------------------------------------
// The item classes

TEST_F(DefaultEditorsTest, EveryItemClassIsFoundByNameAndAnswersItsPropertiesClass) {
  // Three ways to the properties class have to agree for each item: the class found by its name,
  // the class's own answer, and the object that a created item really holds.
  struct Case {
    const char* Item;
    TkxCustomEditPropertiesClass Properties;
  };
  const Case cases[] = {
      {"TkxEditRepositoryItem", &TkxCustomEditProperties::StaticClass()},
      {"TkxEditRepositoryTextItem", &TkxTextEditProperties::StaticClass()},
      {"TkxEditRepositoryButtonItem", &TkxButtonEditProperties::StaticClass()},
      {"TkxEditRepositoryImageItem", &TkxImageProperties::StaticClass()},
      {"TkxEditRepositoryComboBoxItem", &TkxComboBoxProperties::StaticClass()},
      {"TkxEditRepositoryMaskItem", &TkxMaskEditProperties::StaticClass()},
      {"TkxEditRepositoryPopupItem", &TkxPopupEditProperties::StaticClass()},
      {"TkxEditRepositoryCalcItem", &TkxCalcEditProperties::StaticClass()},
      {"TkxEditRepositoryDateItem", &TkxDateEditProperties::StaticClass()},
      {"TkxEditRepositoryCurrencyItem", &TkxCurrencyEditProperties::StaticClass()},
      {"TkxEditRepositorySpinItem", &TkxSpinEditProperties::StaticClass()},
      {"TkxEditRepositoryMemoItem", &TkxMemoProperties::StaticClass()},
      {"TkxEditRepositoryImageComboBoxItem", &TkxImageComboBoxProperties::StaticClass()},
      {"TkxEditRepositoryBlobItem", &TkxBlobEditProperties::StaticClass()},
      {"TkxEditRepositoryCheckBoxItem", &TkxCheckBoxProperties::StaticClass()},
      {"TkxEditRepositoryTimeItem", &TkxTimeEditProperties::StaticClass()},
      {"TkxEditRepositoryMRUItem", &TkxMRUEditProperties::StaticClass()},
      {"TkxEditRepositoryHyperLinkItem", &TkxHyperLinkEditProperties::StaticClass()},
      {"TkxEditRepositoryRadioGroupItem", &TkxRadioGroupProperties::StaticClass()},
      {"TkxEditRepositoryLookupComboBoxItem", &TkxLookupComboBoxProperties::StaticClass()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item);
    TPersistentClass found = nullptr;
    // An unknown name is reported by an exception, which is turned into a test failure under the
    // name of the case.
    ASSERT_NO_THROW(found = FindClass(c.Item));
    ASSERT_TRUE(found);
    // The class reference itself is cast, not an object. It gives null when the name belongs to a
    // class that is no repository item.
    auto itemClass = dynamic_cast<TkxEditRepositoryItemClass>(found);
    ASSERT_TRUE(itemClass);
    EXPECT_EQ(itemClass->GetPropertiesClass(), c.Properties);
    // A stored form creates the item by class and edits its typed properties.
    TOwnedPtr<TkxEditRepositoryItem> item(
        static_cast<TkxEditRepositoryItem*>(itemClass->Create(nullptr)));
    EXPECT_EQ(item->Properties()->ClassType(), c.Properties);
    // Looks the property up by name in the type information, the way form streaming reaches it, so
    // a property that is merely a C++ method would not be found.
    PPropInfo info = GetPropInfo(item.get(), "Properties");
    ASSERT_TRUE(info);
  }
}

TEST_F(DefaultEditorsTest, WritingTypedPropertiesAssignsIntoTheOwnedObject) {
  // The setter copies the settings and does not take over the object. The item keeps its own
  // properties object, so the caller still owns the source and frees it.
  TOwnedPtr<TkxEditRepositoryCheckBoxItem> item(Create<TkxEditRepositoryCheckBoxItem>(nullptr));
  TkxCheckBoxProperties* own = item->Properties();
  TOwnedPtr<TkxCheckBoxProperties> source(Create<TkxCheckBoxProperties>(nullptr));
  source->SetReadOnly(true);
  item->SetProperties(source.get());
  EXPECT_EQ(item->Properties(), own);
  EXPECT_TRUE(own->GetReadOnly());
}

TEST_F(DefaultEditorsTest, EveryEditorKindIsRegisteredWithItsDescription) {
  // The registered text is compared whole: the short name, the bar and the description after it.
  const std::pair<const char*, const char*> cases[] = {
      {"TkxBlobEditProperties", "BlobEdit|Represents the BLOB editor"},
      {"TkxButtonEditProperties", "ButtonEdit|Represents an edit control with embedded buttons"},
      {"TkxCalcEditProperties",
       "CalcEdit|Represents an edit control with a dropdown calculator window"},
      {"TkxCheckBoxProperties",
       "CheckBox|Represents a check box control that allows selecting an option"},
      {"TkxComboBoxProperties", "ComboBox|Represents the combo box editor"},
      {"TkxCurrencyEditProperties",
       "CurrencyEdit|Represents an editor enabling editing currency data"},
      {"TkxDateEditProperties", "DateEdit|Represents an edit control with a dropdown calendar"},
      {"TkxHyperLinkEditProperties",
       "HyperLink|Represents a text editor with hyperlink functionality"},
      {"TkxImageComboBoxProperties",
       "ImageComboBox|Represents an editor displaying the list of images and text strings within "
       "the dropdown window"},
      {"TkxImageProperties", "Image|Represents an image editor"},
      {"TkxLookupComboBoxProperties", "LookupComboBox|Represents a lookup combo box control"},
      {"TkxMaskEditProperties", "MaskEdit|Represents a generic masked edit control."},
      {"TkxMemoProperties", "Memo|Represents an edit control that allows editing memo data"},
      {"TkxMRUEditProperties",
       "MRUEdit|Represents a text editor displaying the list of most recently used items (MRU) "
       "within a dropdown window"},
      {"TkxPopupEditProperties", "PopupEdit|Represents an edit control with a dropdown list"},
      {"TkxSpinEditProperties", "SpinEdit|Represents a spin editor"},
      {"TkxRadioGroupProperties", "RadioGroup|Represents a group of radio buttons"},
      {"TkxTextEditProperties", "TextEdit|Represents a single line text editor"},
      {"TkxTimeEditProperties", "TimeEdit|Represents an editor displaying time values"},
  };
  TkxRegisteredClasses* registered = GetRegisteredEditProperties();
  for (const auto& [name, description] : cases) {
    SCOPED_TRACE(name);
    // Found by name first and then turned into an index, because the descriptions are kept by
    // index.
    TClass found = registered->FindByClassName(name);
    ASSERT_TRUE(found);
    EXPECT_EQ(registered->GetDescription(registered->GetIndexByClass(found)), description);
  }
}

// ---------------------------------------------------------------------------
// Defaults per value type and per field

TEST_F(DefaultEditorsTest, ValueTypesGetTheirDefaultEditors) {
  TkxEditDataRegisteredRepositoryItems* registry = GetEditDataRegisteredRepositoryItems();
  // Strings, integers, floating-point numbers and a missing value type all end at the text item.
  // Only booleans, currency and dates have an editor class of their own here.
  const std::pair<TkxValueTypeClass, TClass> cases[] = {
      {&TkxBooleanValueType::StaticClass(), &TkxEditRepositoryCheckBoxItem::StaticClass()},
      {&TkxCurrencyValueType::StaticClass(), &TkxEditRepositoryCurrencyItem::StaticClass()},
      {&TkxDateTimeValueType::StaticClass(), &TkxEditRepositoryDateItem::StaticClass()},
      {&TkxStringValueType::StaticClass(), &TkxEditRepositoryTextItem::StaticClass()},
      {&TkxIntegerValueType::StaticClass(), &TkxEditRepositoryTextItem::StaticClass()},
      {&TkxFloatValueType::StaticClass(), &TkxEditRepositoryTextItem::StaticClass()},
      {nullptr, &TkxEditRepositoryTextItem::StaticClass()},
  };
  for (const auto& [valueType, itemClass] : cases) {
    // The last case has no class, so its name must not be asked for.
    SCOPED_TRACE(valueType ? valueType->ClassName() : AnsiString("none"));
    TkxEditRepositoryItem* item = registry->GetItemByValueType(valueType);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ClassType(), itemClass);
    // The items are shared ones from the default repository, not made for each call, so a caller
    // must not free them.
    EXPECT_EQ(item->Repository(), GetDefaultEditRepository());
  }
}

// A field of the type, made as a dataset makes it.
TOwnedPtr<TField> NewField(TFieldType AType) {
  // Not every type has a field class of its own. Without one a blob field is made, and since one
  // blob class serves several types, the wanted type is then set on it. The calling test checks
  // that the field really ends up with that type.
  TFieldClass fieldClass = DefaultFieldClass(AType);
  if (!fieldClass) fieldClass = &TBlobField::StaticClass();
  // Created without an owner, so the returned pointer is the only one that frees it.
  TOwnedPtr<TField> field(static_cast<TField*>(fieldClass->Create(nullptr)));
  if (field->DataType() != AType)
    if (auto* blob = dynamic_cast<TBlobField*>(field.get())) blob->SetBlobType(AType);
  return field;
}

TEST_F(DefaultEditorsTest, FieldsGetTheirDefaultEditors) {
  TkxEditDBRegisteredRepositoryItems* registry = GetEditDBRegisteredRepositoryItems();
  const std::pair<TFieldType, TClass> cases[] = {
      {ftBoolean, &TkxEditRepositoryCheckBoxItem::StaticClass()},
      {ftDate, &TkxEditRepositoryDateItem::StaticClass()},
      {ftDateTime, &TkxEditRepositoryDateItem::StaticClass()},
      {ftTime, &TkxEditRepositoryTimeItem::StaticClass()},
      {ftMemo, &TkxEditRepositoryMemoItem::StaticClass()},
      {ftGraphic, &TkxEditRepositoryImageItem::StaticClass()},
      {ftBytes, &TkxEditRepositoryBlobItem::StaticClass()},
      {ftVarBytes, &TkxEditRepositoryBlobItem::StaticClass()},
      {ftBlob, &TkxEditRepositoryBlobItem::StaticClass()},
      {ftFmtMemo, &TkxEditRepositoryBlobItem::StaticClass()},
      {ftParadoxOle, &TkxEditRepositoryBlobItem::StaticClass()},
      {ftDBaseOle, &TkxEditRepositoryBlobItem::StaticClass()},
      {ftTypedBinary, &TkxEditRepositoryBlobItem::StaticClass()},
      {ftString, &TkxEditRepositoryMaskItem::StaticClass()},
      {ftInteger, &TkxEditRepositoryMaskItem::StaticClass()},
      {ftFloat, &TkxEditRepositoryMaskItem::StaticClass()},
      {ftAutoInc, &TkxEditRepositoryMaskItem::StaticClass()},
  };
  // Collects the blob items to show later that seven types of equal item class do not share one
  // item.
  std::vector<TkxEditRepositoryItem*> blobItems;
  for (const auto& [type, itemClass] : cases) {
    SCOPED_TRACE(static_cast<int>(type));
    TOwnedPtr<TField> field = NewField(type);
    // If the field had another type, the lookup would test the wrong row, so the case ends here.
    ASSERT_EQ(field->DataType(), type);
    TkxEditRepositoryItem* item = registry->GetItemByField(field.get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ClassType(), itemClass);
    // Asking by field and asking by bare type must lead to the same object, not just to the same
    // class.
    EXPECT_EQ(registry->GetItemByFieldType(type), item);
    if (itemClass == &TkxEditRepositoryBlobItem::StaticClass()) blobItems.push_back(item);
  }
  // Each registration made its own item.
  EXPECT_NE(registry->GetItemByFieldType(ftDate), registry->GetItemByFieldType(ftDateTime));
  // Sorted by address because std::unique drops equal neighbours only. Reaching the end unchanged
  // means that all of them differ.
  std::sort(blobItems.begin(), blobItems.end());
  EXPECT_EQ(std::unique(blobItems.begin(), blobItems.end()), blobItems.end());
  EXPECT_EQ(blobItems.size(), 7u);
  // Type numbers count by their low seven bits.
  EXPECT_EQ(registry->GetItemByFieldType(static_cast<TFieldType>(ftBoolean | 0x80)),
            registry->GetItemByFieldType(ftBoolean));
  // No field: the default (mask) item.
  EXPECT_EQ(registry->GetItemByField(nullptr), registry->GetDefaultItem());
  // The two registries have different defaults: for fields it is the mask item, while a missing
  // value type gives the text item.
  EXPECT_EQ(registry->GetDefaultItem()->ClassType(), &TkxEditRepositoryMaskItem::StaticClass());
}

TEST_F(DefaultEditorsTest, MoneyFieldsGetTheCurrencyItemByTheirFlag) {
  TkxEditDBRegisteredRepositoryItems* registry = GetEditDBRegisteredRepositoryItems();
  // Three cases of money: a currency field by its class, a floating-point field with the currency
  // flag, and a floating-point field without it, which is no money and gets the default item.
  TOwnedPtr<TCurrencyField> money(Create<TCurrencyField>(nullptr));
  TOwnedPtr<TFloatField> plain(Create<TFloatField>(nullptr));
  TOwnedPtr<TFloatField> flagged(Create<TFloatField>(nullptr));
  flagged->SetCurrency(true);
  TkxEditRepositoryItem* currency = registry->GetCurrencyItem();
  ASSERT_TRUE(currency);
  EXPECT_EQ(currency->ClassType(), &TkxEditRepositoryCurrencyItem::StaticClass());
  EXPECT_EQ(registry->GetItemByField(money.get()), currency);
  EXPECT_EQ(registry->GetItemByField(flagged.get()), currency);
  EXPECT_EQ(registry->GetItemByField(plain.get()), registry->GetDefaultItem());
  // A money field that is a lookup field edits as a lookup.
  money->SetLookup(true);
  // The lookup check goes before the currency check: the field is still a currency field, but its
  // lookup flag decides.
  EXPECT_EQ(registry->GetItemByField(money.get()), registry->GetLookupItem());
}

TEST_F(DefaultEditorsTest, LookupFieldsGetAPlainFixedLookupList) {
  // A lookup field shows a value from a list, so its own data type, here string, plays no part in
  // choosing the item.
  TkxEditDBRegisteredRepositoryItems* registry = GetEditDBRegisteredRepositoryItems();
  TOwnedPtr<TStringField> field(Create<TStringField>(nullptr));
  field->SetLookup(true);
  // The cast gives null both for a missing item and for one of another class, so the assertion
  // after it covers both.
  auto* item =
      dynamic_cast<TkxEditRepositoryLookupComboBoxItem*>(registry->GetItemByField(field.get()));
  ASSERT_TRUE(item);
  EXPECT_EQ(item, registry->GetLookupItem());
  TkxLookupComboBoxProperties* props = item->Properties();
  // The shared lookup item is set up to look like a plain drop-down list: no column header, no
  // grid lines, and only entries of the list can be chosen.
  EXPECT_FALSE(props->ListOptions()->ShowHeader());
  EXPECT_EQ(props->ListOptions()->GridLines(), glNone);
  EXPECT_EQ(props->DropDownListStyle(), lsEditFixedList);
  // Destroyed by someone else, the lookup item gives way to the default one.
  item->Free();
  // The registry notices the destruction through its listener link. The field is still a lookup
  // field, but it now gets the default item and not a null.
  EXPECT_EQ(registry->GetItemByField(field.get()), registry->GetDefaultItem());
}

// Uses no fixture, because it starts and stops the units itself. It also finalises the default
// repository's unit and does not start it again, so it stands after the tests that use that
// repository.
TEST(DefaultEditorsLifetimeTest, ShutDownLeavesNoItemOfTheDefaultRepository) {
  TStartupTable units(DefaultEditorUnits());
  units.Initialize();
  // Each token tells whether its object still exists, so it can be asked after the destruction,
  // when a plain pointer could not be used.
  std::vector<TLiveToken> items;
  TkxEditRepository* repository = GetDefaultEditRepository();
  // With no items the final loop would have nothing to check and the test would pass without
  // proving anything.
  ASSERT_GT(repository->Count(), 0);
  // Taken before the shut-down, since the items can no longer be listed once the repository is
  // gone.
  for (int i = 0; i < repository->Count(); ++i) items.emplace_back(repository->Items(i));
  // Only the units from the table are finalised here. The editor kinds started before it stay
  // registered.
  units.Finalize();
  // The registries are gone: a new one starts empty.
  EXPECT_EQ(GetEditDataRegisteredRepositoryItems()->GetDefaultItem(), nullptr);
  // Both getters must still work after the shut-down. A default item left over from the old
  // registry would show up here.
  EXPECT_EQ(GetEditDBRegisteredRepositoryItems()->GetDefaultItem(), nullptr);
  // The default repository's unit goes after them, as in the program.
  kxEditRepositoryUnit.Finalize();
  // Every token must now be empty: an item that survived would have been left by its registration
  // without anything to free it.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_FALSE(items[i]) << i;
}

}  // namespace
