// The stored layout of a dataset-bound view as the application keeps it in
// the registry: stored and restored end to end, restored from a key that
// holds nothing, and restored from thousands of damaged copies of a golden
// layout, each of which must either work or fail cleanly.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../editors/FreedMemoryPoison.h"
#include "kxGridDBFixture.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxStorage.h"

namespace grid_db_stored_layout_tests {

using grid_db_fixture::GridDBTest;

// ---------------------------------------------------------------------------
// A registry tree held in memory

struct TRegValue {
  std::string name;
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const TRegValue&) const = default;
};

struct TRegTree {
  std::string name;
  std::vector<TRegValue> values;
  std::vector<TRegTree> children;
  bool operator==(const TRegTree&) const = default;
};

TRegTree ReadTree(HKEY AParent, const std::string& APath, const std::string& AName) {
  TRegTree tree{AName, {}, {}};
  HKEY key;
  if (RegOpenKeyExA(AParent, APath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return tree;
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameSize = sizeof name, type = 0, dataSize = 0;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS)
      break;
    TRegValue v{name, type, std::vector<BYTE>(dataSize)};
    nameSize = sizeof name;
    RegEnumValueA(key, i, name, &nameSize, nullptr, &type, v.data.data(), &dataSize);
    v.data.resize(dataSize);
    tree.values.push_back(v);
  }
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    tree.children.push_back(ReadTree(key, name, name));
  }
  RegCloseKey(key);
  return tree;
}

void WriteTree(HKEY AParent, const TRegTree& ATree) {
  HKEY key;
  if (RegCreateKeyExA(AParent, ATree.name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  for (const TRegValue& v : ATree.values)
    RegSetValueExA(key, v.name.c_str(), 0, v.type, v.data.data(),
                   static_cast<DWORD>(v.data.size()));
  for (const TRegTree& child : ATree.children) WriteTree(key, child);
  RegCloseKey(key);
}

// Makes the key AParent\AFrom.name, which holds AFrom, hold ATo instead,
// touching only what differs: far fewer registry calls than writing it anew.
// A damage touches one key or two, so most subtrees are passed over unopened.
void SyncTree(HKEY AParent, const TRegTree& AFrom, const TRegTree& ATo) {
  if (AFrom == ATo) return;
  HKEY key;
  if (RegCreateKeyExA(AParent, ATo.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  auto sameName = [](const std::string& a, const std::string& b) {
    return _stricmp(a.c_str(), b.c_str()) == 0;
  };
  for (const TRegValue& v : AFrom.values) {
    bool kept = false;
    for (const TRegValue& w : ATo.values) kept = kept || sameName(v.name, w.name);
    if (!kept) RegDeleteValueA(key, v.name.c_str());
  }
  for (const TRegValue& w : ATo.values) {
    const TRegValue* v = nullptr;
    for (const TRegValue& x : AFrom.values)
      if (sameName(x.name, w.name)) v = &x;
    if (!v || v->type != w.type || v->data != w.data)
      RegSetValueExA(key, w.name.c_str(), 0, w.type, w.data.data(),
                     static_cast<DWORD>(w.data.size()));
  }
  for (const TRegTree& child : AFrom.children) {
    bool kept = false;
    for (const TRegTree& other : ATo.children) kept = kept || sameName(child.name, other.name);
    if (!kept) RegDeleteTreeA(key, child.name.c_str());
  }
  for (const TRegTree& child : ATo.children) {
    const TRegTree* old = nullptr;
    for (const TRegTree& x : AFrom.children)
      if (sameName(x.name, child.name)) old = &x;
    if (old)
      SyncTree(key, *old, child);
    else
      WriteTree(key, child);
  }
  RegCloseKey(key);
}

const TRegTree* FindChild(const TRegTree& ATree, const std::string& AName) {
  for (const TRegTree& child : ATree.children)
    if (_stricmp(child.name.c_str(), AName.c_str()) == 0) return &child;
  return nullptr;
}

const TRegValue* FindValue(const TRegTree& ATree, const std::string& AName) {
  for (const TRegValue& v : ATree.values)
    if (_stricmp(v.name.c_str(), AName.c_str()) == 0) return &v;
  return nullptr;
}

TRegValue TextValue(const std::string& AName, const std::string& AText) {
  TRegValue v{AName, REG_SZ, std::vector<BYTE>(AText.begin(), AText.end())};
  v.data.push_back(0);
  return v;
}

TRegValue NumberValue(const std::string& AName, int32_t ANumber) {
  TRegValue v{AName, REG_DWORD, std::vector<BYTE>(4)};
  memcpy(v.data.data(), &ANumber, 4);
  return v;
}

// ---------------------------------------------------------------------------
// The fixture

// The layout a test compares: each column in index order with what the
// stored layout keeps of it.
struct TColumnLayout {
  std::string name, field;
  bool visible;
  int width, sortOrder, sortIndex, groupIndex;
  bool operator==(const TColumnLayout&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TColumnLayout& c) {
  return os << c.name << "(" << c.field << " v" << c.visible << " w" << c.width << " s"
            << c.sortOrder << "/" << c.sortIndex << " g" << c.groupIndex << ")";
}

class GridDBStoredLayoutTest : public GridDBTest {
 protected:
  void SetUp() override {
    GridDBTest::SetUp();
    key = "Software\\KeyloomTests\\GridDBLayout-" + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    view->GetOptionsView()->SetGroupByBox(false);
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    GridDBTest::TearDown();
  }

  std::vector<TColumnLayout> Layout() {
    std::vector<TColumnLayout> result;
    for (int i = 0; i < view->GetColumnCount(); ++i) {
      TkxGridDBColumn* c = view->GetColumn(i);
      result.push_back({c->Name(), c->GetDataBinding()->GetFieldName(), c->Visible(), c->Width(),
                        static_cast<int>(c->SortOrder()), c->SortIndex(), c->GroupIndex()});
    }
    return result;
  }

  // The rows' texts of the column at index 1 (group rows: their grouping item's).
  std::vector<std::string> RowTexts() {
    TkxGridDBDataController* dc = view->GetDataController();
    std::vector<std::string> texts;
    for (int r = 0; r < dc->GetRowCount(); ++r) {
      int item = 1;
      texts.push_back(dc->GetRowDisplayText(dc->GetRowInfo(r), item));
    }
    return texts;
  }

  // The application's calls.
  void Store(TkxGridViewStorageOptions AOptions = {}) {
    view->StoreToRegistry(key, false, AOptions);
  }
  void Restore(TkxGridViewStorageOptions AOptions = {}) {
    view->RestoreFromRegistry(key, true, false, AOptions);
  }

  // A new grid with a new view of the same name over the same data, its
  // columns in their default order: the program's next start.
  void RecreateView(const std::vector<const char*>& AFields) {
    grid->Free();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 500, 380);
    view = MakeView("tvAccounts");
    level = AddLevel(grid->RootLevel(), "Level2", view);
    view->GetOptionsView()->SetGroupByBox(false);
    for (const char* name : AFields) AddColumn(name);
    view->GetDataController()->SetKeyFieldNames("PasswordID");
    view->GetDataController()->SetDataSource(source);
  }

  std::string key;
};

// ---------------------------------------------------------------------------
// End to end

TEST_F(GridDBStoredLayoutTest, TheUsersLayoutComesBackOnTheNextStart) {
  BindAccounts();
  form->Show();
  view->GetColumn(2)->SetIndex(0);                 // Password first
  view->GetColumn(7)->SetVisible(false);           // Notes hidden
  view->GetColumn(3)->SetWidth(140);               // URL wider
  view->GetColumn(1)->SetSortOrder(soDescending);  // by Description
  view->GetColumn(4)->SetGroupIndex(0);            // grouped by GroupID
  view->GetColumn(5)->SetSortOrder(soAscending);   // then by ID
  view->GetOptionsView()->SetFooter(true);
  std::vector<TColumnLayout> golden = Layout();
  Store();

  // The entry is named after the form and the view; each column has its own.
  TRegTree tree = ReadTree(HKEY_CURRENT_USER, key, key);
  const TRegTree* entry = FindChild(tree, "GridTestForm.tvAccounts");
  ASSERT_NE(entry, nullptr);
  for (const char* name : {"Footer", "GroupByBox", "GroupFooters", "NewItemRow"})
    EXPECT_NE(FindValue(*entry, name), nullptr) << name;
  const TRegTree* password = FindChild(*entry, "tvAccountscolPassword");
  ASSERT_NE(password, nullptr);
  for (const char* name : {"AlignmentHorz", "Index", "Visible", "SortOrder", "SortIndex",
                           "GroupIndex", "Width", "FieldName"})
    EXPECT_NE(FindValue(*password, name), nullptr) << name;
  const TRegTree* className = FindChild(*entry, "[ClassName]");
  ASSERT_NE(className, nullptr);
  const TRegValue* classValue = FindValue(*className, "ClassName");
  ASSERT_NE(classValue, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(classValue->data.data()), "TkxGridDBTableView");

  std::vector<std::string> rows = RowTexts();
  // The grid as the user left it, with what was pending done (a layout, the
  // form's activation).
  std::unique_ptr<DibSurface> picture = Paint();

  RecreateView(grid_db_fixture::AccountFields());
  ASSERT_NE(Layout(), golden);
  Restore();
  EXPECT_EQ(Layout(), golden);
  EXPECT_TRUE(view->GetOptionsView()->Footer());
  EXPECT_EQ(RowTexts(), rows);
  // Its header looks as it did: the same columns, widths and captions. (The
  // rows show the focus, which went with the old grid.)
  std::unique_ptr<DibSurface> restored = Paint();
  const int headerHeight = Info()->Header()->Bounds.Bottom;
  ASSERT_GT(headerHeight, 0);
  int differing = 0;
  for (int y = 0; y < headerHeight; ++y)
    for (int x = 0; x < restored->Width(); ++x)
      differing += restored->At(x, y) != picture->At(x, y);
  EXPECT_EQ(differing, 0);
}

TEST_F(GridDBStoredLayoutTest, AKeyThatHoldsNothingChangesNothing) {
  BindAccounts();
  view->GetColumn(3)->SetWidth(120);
  view->GetColumn(0)->SetSortOrder(soAscending);
  std::vector<TColumnLayout> before = Layout();
  // The program's first start: no key at all, then an empty one.
  EXPECT_NO_THROW(Restore());
  EXPECT_EQ(Layout(), before);
  HKEY created;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &created, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(created);
  EXPECT_NO_THROW(Restore());
  EXPECT_EQ(Layout(), before);
  EXPECT_EQ(view->UpdateLockCount(), 0);
}

// ---------------------------------------------------------------------------
// Damaged layouts

// The six columns of the golden layout.
const std::vector<const char*> kGoldenFields = {"Description", "ID",      "Password",
                                                "URL",         "GroupID", "Notes"};

class GridDBLayoutMutationTest : public GridDBStoredLayoutTest {
 protected:
  static constexpr TkxGridViewStorageOptions kOptions{gsoUseFilter, gsoUseSummary};

  // Sorting, grouping, a filter and footer summaries, stored with the filter
  // and summary options.
  void MakeGolden() {
    for (const char* name : kGoldenFields) AddColumn(name);
    TkxGridDBDataController* dc = view->GetDataController();
    dc->SetKeyFieldNames("PasswordID");
    dc->SetDataSource(source);
    view->GetColumn(0)->SetSortOrder(soAscending);
    view->GetColumn(4)->SetGroupIndex(0);
    view->GetColumn(2)->SetVisible(false);
    view->GetColumn(3)->SetWidth(130);
    view->GetColumn(3)->GetDataBinding()->AddFilterItem(
        nullptr, foLike, Variant(AnsiString("www.site%")), "www.site%", false);
    dc->Filter()->SetActive(true);
    view->GetOptionsView()->SetFooter(true);
    auto* count =
        static_cast<TkxGridDBTableSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add());
    count->SetKind(skCount);
    count->SetColumn(view->GetColumn(0));
    auto* max = static_cast<TkxGridDBTableSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add());
    max->SetKind(skMax);
    max->SetColumn(view->GetColumn(4));
    view->StoreToRegistry(key, true, kOptions);
    golden = ReadTree(HKEY_CURRENT_USER, key, key);
  }

  // Every column once at its index, the controller's items the view's, and
  // grouping, sorting and summaries naming items of the view.
  ::testing::AssertionResult Consistent() {
    TkxGridDBDataController* dc = view->GetDataController();
    std::set<TkxCustomGridTableItem*> seen;
    if (dc->GetItemCount() != view->GetItemCount())
      return ::testing::AssertionFailure() << "item counts differ";
    for (int i = 0; i < view->GetItemCount(); ++i) {
      TkxCustomGridTableItem* item = view->GetItem(i);
      if (!seen.insert(item).second) return ::testing::AssertionFailure() << "item twice " << i;
      if (item->Index() != i || item->GridView() != view || dc->GetItem(i) != item)
        return ::testing::AssertionFailure() << "item " << i << " misplaced";
    }
    for (int i = 0; i < view->GetVisibleItemCount(); ++i)
      if (!seen.count(view->GetVisibleItem(i)) || !view->GetVisibleItem(i)->Visible())
        return ::testing::AssertionFailure() << "visible item " << i;
    for (int level = 0; level < dc->Groups()->GetGroupingItemCount(); ++level) {
      int index = dc->Groups()->GetGroupingItemIndex(level);
      if (index < 0 || index >= view->GetItemCount() || view->GetItem(index)->GroupIndex() != level)
        return ::testing::AssertionFailure() << "grouping level " << level;
    }
    for (int i = 0; i < dc->GetSortingItemCount(); ++i) {
      int index = dc->GetSortingItemIndex(i);
      if (index < 0 || index >= view->GetItemCount() || view->GetItem(index)->SortOrder() == soNone)
        return ::testing::AssertionFailure() << "sorting " << i;
    }
    for (int i = 0; i < view->GetItemCount(); ++i) {
      TkxDataSortOrder order = view->GetItem(i)->SortOrder();
      if (order != soNone && order != soAscending && order != soDescending)
        return ::testing::AssertionFailure() << "sort order of " << i;
    }
    TCollection* footer = dc->Summary()->FooterSummaryItems();
    for (int i = 0; i < footer->Count(); ++i) {
      TObject* link = static_cast<TkxDataSummaryItem*>(footer->Items(i))->GetItemLink();
      if (link && !seen.count(static_cast<TkxCustomGridTableItem*>(link)))
        return ::testing::AssertionFailure() << "summary " << i << " links a stranger";
    }
    if (view->UpdateLockCount() != 0 || grid->ChangesLockCount() != 0 ||
        dc->DataControllerInfo()->LockCount() != 0)
      return ::testing::AssertionFailure() << "left locked";
    return ::testing::AssertionSuccess();
  }

  TRegTree golden;
};

// One damage to a copy of the golden tree; its description goes to the report.
class TMutator {
 public:
  explicit TMutator(uint32_t ASeed) : random_(ASeed) {}

  std::string Mutate(TRegTree& ATree) {
    // Most damage goes to a value; some to the children.
    std::vector<TRegTree*> keys;
    Collect(ATree, keys);
    TRegTree* target = keys[Pick(keys.size())];
    switch (Pick(12)) {
      case 0:
      case 1:
      case 2:
        return RetypeValue(*target);
      case 3:
      case 4:
        return NumberIntoValue(*target);
      case 5:
        return UnknownNames(*target);
      case 6:
      case 7:
        return DamageFilter(ATree);
      case 8:
        return ChildClass(ATree);
      case 9:
        return MissingOrExtra(*target);
      case 10:
        return LongName(*target);
      default:
        return RetypeValue(*target) + "; " + NumberIntoValue(*keys[Pick(keys.size())]);
    }
  }

 private:
  size_t Pick(size_t ACount) { return ACount ? random_() % ACount : 0; }

  static void Collect(TRegTree& ATree, std::vector<TRegTree*>& AKeys) {
    if (ATree.name != "[ClassName]") AKeys.push_back(&ATree);
    for (TRegTree& child : ATree.children) Collect(child, AKeys);
  }

  TRegValue* AnyValue(TRegTree& AKey) {
    return AKey.values.empty() ? nullptr : &AKey.values[Pick(AKey.values.size())];
  }

  // Text for a number, a number for a text, binary values of 0, 1, 7 and 9 bytes.
  std::string RetypeValue(TRegTree& AKey) {
    TRegValue* v = AnyValue(AKey);
    if (!v) return "nothing to retype";
    std::string name = v->name;
    switch (Pick(4)) {
      case 0:
        *v = TextValue(name, Pick(2) ? "abc" : "");
        return name + " as text";
      case 1:
        *v = NumberValue(name, static_cast<int32_t>(random_()));
        return name + " as a number";
      case 2: {
        static const size_t sizes[] = {0, 1, 7, 9};
        size_t size = sizes[Pick(4)];
        *v = TRegValue{name, REG_BINARY, std::vector<BYTE>(size)};
        for (BYTE& b : v->data) b = static_cast<BYTE>(random_());
        return name + " as " + std::to_string(size) + " binary bytes";
      }
      default: {
        // Eight bytes read back as a double.
        double d = Pick(2) ? 1e300 : -0.5;
        *v = TRegValue{name, REG_BINARY, std::vector<BYTE>(8)};
        memcpy(v->data.data(), &d, 8);
        return name + " as a double";
      }
    }
  }

  std::string NumberIntoValue(TRegTree& AKey) {
    static const char* names[] = {"Index", "Width", "GroupIndex", "SortIndex", "SortOrder"};
    static const int32_t numbers[] = {-1, 0, 2147483647, INT32_MIN, 2, 5, 6, 100};
    std::string name = names[Pick(5)];
    int32_t number = numbers[Pick(8)];
    bool asText = Pick(4) == 0;
    TRegValue v = asText ? TextValue(name, std::to_string(number)) : NumberValue(name, number);
    Replace(AKey, v);
    return name + " = " + std::to_string(number) + (asText ? " as text" : "");
  }

  std::string UnknownNames(TRegTree& AKey) {
    static const char* names[] = {"FilterOptions", "SummaryOptions", "SortOrder", "AlignmentHorz",
                                  "GroupFooters"};
    static const char* texts[] = {"[fcoNoSuch]", "[soNullIgnore,bogus", "soWhat", "[]", "[,,]",
                                  "taNowhere",   "fcoCaseInsensitive]"};
    std::string name = names[Pick(5)];
    std::string text = texts[Pick(7)];
    Replace(AKey, TextValue(name, text));
    return name + " = \"" + text + "\"";
  }

  std::string DamageFilter(TRegTree& ATree) {
    TRegTree* entry = ATree.children.empty() ? nullptr : &ATree.children[0];
    const TRegValue* filter = entry ? FindValue(*entry, "Filter") : nullptr;
    if (!filter) return "no filter";
    std::string text(filter->data.begin(), filter->data.end());
    if (!text.empty() && text.back() == 0) text.pop_back();
    std::string digits = text.substr(4);
    std::string damaged, what;
    switch (Pick(5)) {
      case 0:
        damaged = "Hx:" + digits;
        what = "wrong prefix";
        break;
      case 1:
        damaged = text + "A";
        what = "odd digits";
        break;
      case 2:
        damaged = text;
        damaged[4 + Pick(digits.size())] = "GZ-x "[Pick(5)];
        what = "bad digit";
        break;
      case 3:
        damaged = "Hex:" + digits.substr(0, 2 * Pick(digits.size() / 2));
        what = "cut stream";
        break;
      default: {
        damaged = text;
        size_t at = 4 + Pick(digits.size());
        int digit = std::stoi(std::string(1, damaged[at]), nullptr, 16) ^ (1 << Pick(4));
        damaged[at] = "0123456789ABCDEF"[digit];
        what = "flipped bit";
      }
    }
    Replace(*entry, TextValue("Filter", damaged));
    return "Filter: " + what;
  }

  std::string ChildClass(TRegTree& ATree) {
    if (ATree.children.empty()) return "no entry";
    TRegTree& entry = ATree.children[0];
    std::string className = Pick(2) ? "TNoSuchColumn" : "";
    std::string name = Pick(2) ? "Stranger" : "FooterSummaryItem7";
    if (Pick(2) && entry.children.size() > 1) {
      // An existing child gets another class name.
      TRegTree& child = entry.children[Pick(entry.children.size())];
      for (TRegTree& sub : child.children)
        if (sub.name == "[ClassName]") sub.values = {TextValue("ClassName", className)};
      return child.name + " of class \"" + className + "\"";
    }
    TRegTree extra{name, {NumberValue("Index", 1), TextValue("FieldName", "ID")}, {}};
    extra.children.push_back({"[ClassName]", {TextValue("ClassName", className)}, {}});
    if (Pick(2)) extra.children.back().values[0] = TextValue("ClassName", "TkxGridDBColumn");
    entry.children.push_back(extra);
    return "extra child " + name;
  }

  std::string MissingOrExtra(TRegTree& AKey) {
    if (Pick(2) && !AKey.values.empty()) {
      size_t at = Pick(AKey.values.size());
      std::string name = AKey.values[at].name;
      AKey.values.erase(AKey.values.begin() + static_cast<long>(at));
      return "missing " + name;
    }
    AKey.values.push_back(TextValue("NoSuchProperty", "1"));
    return "extra value";
  }

  std::string LongName(TRegTree& AKey) {
    std::string name(10000, 'N');
    switch (Pick(3)) {
      case 0:
        AKey.values.push_back(TextValue(name, "x"));
        return "value of a long name";
      case 1:
        Replace(AKey, TextValue("FieldName", name));
        return "long field name";
      default:
        Replace(AKey, TextValue("FilterDateTimeFormat", name));
        return "long text";
    }
  }

  static void Replace(TRegTree& AKey, const TRegValue& AValue) {
    for (TRegValue& v : AKey.values)
      if (_stricmp(v.name.c_str(), AValue.name.c_str()) == 0) {
        v = AValue;
        return;
      }
    AKey.values.push_back(AValue);
  }

  std::mt19937 random_;
};

// The cases in parts of their own, so that the test programs' shares take a
// part each; every part draws the same sequence of damage and restores only
// its own share of it.
class GridDBLayoutMutationPartTest : public GridDBLayoutMutationTest,
                                     public ::testing::WithParamInterface<int> {};
constexpr int kMutationParts = 8;

TEST_P(GridDBLayoutMutationPartTest, EveryDamagedLayoutRestoresOrFailsCleanly) {
  MakeGolden();
  form->Show();
  ASSERT_TRUE(Consistent());
  TMutator mutator(160);
  const int cases = 3000;
  const int first = cases * GetParam() / kMutationParts,
            last = cases * (GetParam() + 1) / kMutationParts;
  int failed = 0, refused = 0;
  std::set<std::string> errors;
  // One bitmap of the grid's size takes every case's painting.
  DibSurface surface(grid->Width(), grid->Height());
  // A case's restore, layout and painting, counted in the blocks and bytes
  // they allocate.
  auto restore = [&](auto ARestore) {
    const TAllocationTotals before = AllocationTotals();
    ARestore();
    Application->ProcessMessages();
    grid->PaintTo(surface.DC(), 0, 0);
    GdiFlush();
    const TAllocationTotals after = AllocationTotals();
    return TAllocationTotals{after.blocks - before.blocks, after.bytes - before.bytes};
  };
  // The sound layout's cost: a damaged number believed (a width, an index or
  // a count of millions) shows as far more.
  const TAllocationTotals sound =
      restore([&] { view->RestoreFromRegistry(key, true, false, kOptions); });
  ASSERT_TRUE(Consistent());
  // The golden layout put back between cases comes from memory: read from
  // the registry it took as long as the case itself (a round trip to the
  // registry's server for every value).
  TMemoryStream goldenLayout;
  view->StoreToStream(&goldenLayout, kOptions);
  // The test key holds the golden layout between cases; each case changes
  // only what its damage touches, and changes it back.
  for (int n = 0; n < last && failed < 10; ++n) {
    TRegTree copy = golden;
    std::string what = mutator.Mutate(copy);
    if (n < first) continue;
    SyncTree(HKEY_CURRENT_USER, golden, copy);
    ::testing::AssertionResult consistent = ::testing::AssertionSuccess();
    const TAllocationTotals cost = restore([&] {
      try {
        view->RestoreFromRegistry(key, true, false, kOptions);
      } catch (const EPropertyConvertError&) {
        ++refused;
      } catch (const EkxHexStringConvertError&) {
        ++refused;
      } catch (const Exception& e) {
        ++refused;
        errors.insert(std::string(e.ClassName()) + ": " + e.Message() + " (" + what + ")");
      }
      consistent = Consistent();
    });
    // A damaged name of 10,000 characters is copied a few dozen times as it
    // is read; a believed count of millions takes far more.
    if (!consistent || cost.blocks > 2 * sound.blocks || cost.bytes > 2 * sound.bytes + 1000000) {
      ++failed;
      ADD_FAILURE() << "case " << n << " (" << what << "): " << consistent.message() << " in "
                    << cost.blocks << " blocks, " << cost.bytes << " bytes; the sound layout takes "
                    << sound.blocks << " blocks, " << sound.bytes << " bytes";
    }
    // The golden layout again, children it does not list removed.
    SyncTree(HKEY_CURRENT_USER, copy, golden);
    goldenLayout.SetPosition(0);
    view->RestoreFromStream(&goldenLayout, true, true, kOptions);
  }
  // Only the property-conversion errors and the readers' own.
  for (const std::string& e : errors) ADD_FAILURE() << "unexpected error " << e;
  EXPECT_GT(refused, 0);
  RecordProperty("refused", refused);
}

INSTANTIATE_TEST_SUITE_P(Parts, GridDBLayoutMutationPartTest, ::testing::Range(0, kMutationParts));

}  // namespace grid_db_stored_layout_tests
