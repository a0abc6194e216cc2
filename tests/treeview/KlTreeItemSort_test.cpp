// Sorting an item's children: sort keys by type and direction, the choice
// of section, equal keys in order, the keys' lifetime, virtual-mode values
// and a comparison handler that raises.
#include <algorithm>

#include "FormatSettings.h"
#include "KlStrUtils.h"
#include "RecordingTree.h"

namespace tree_tests {
namespace {

using SortLog = std::vector<std::string>;

// Items named "0", "1"... in the order added.
const char* const kIndexNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

class SortTest : public TreeTest {
 protected:
  void TopLevel(const std::vector<const wchar_t*>& Texts) {
    for (std::size_t i = 0; i < Texts.size(); ++i) Add(nullptr, kIndexNames[i])->SetText(Texts[i]);
    tree->Take();
  }
  // Every item holds no key.
  void ExpectNoKeys() {
    for (int i = 0; i < items->GetCount(); ++i) {
      TKlTreeItem* item = items->GetItem(i);
      EXPECT_EQ(item->SortKeyUses(), 0) << Name(item);
      EXPECT_EQ(item->SortKeyKind(), skkNone) << Name(item);
      EXPECT_FALSE(item->Flag(ifSorting)) << Name(item);
    }
  }
};

struct KeyCase {
  const char* Name;
  std::vector<const wchar_t*> Texts;
  TSortTypes Type;
  TSortDirs Dir;
  const char* Order;
};

TEST_F(SortTest, OrdersBySortKeyOfEachTypeAndDirection) {
  TFormatSettings settings;
  settings.DateSeparator = '.';
  settings.ShortDateFormat = "d/M/yyyy";
  settings.TimeSeparator = '.';
  TScopedFormatSettings scoped(settings);
  const KeyCase cases[] = {
      {"numbers ascending, no number first", {L"10", L"9", L"x"}, stNumber, sdAscend, "2 1 0"},
      {"numbers descending", {L"10", L"9", L"x"}, stNumber, sdDescend, "0 1 2"},
      {"text ordinal", {L"b", L"a", L"B", L"", L"ab"}, stText, sdAscend, "3 2 1 4 0"},
      {"text descending", {L"b", L"a", L"B"}, stText, sdDescend, "0 1 2"},
      {"floating", {L"2.5", L"10", L"-1", L"1E1", L"1,5"}, stFloating, sdAscend, "4 2 0 1 3"},
      {"date, with the injected settings",
       {L"2.1.2020", L"1.2.2020", L"31.12.2019", L"2020"},
       stDate,
       sdAscend,
       "3 2 0 1"},
      {"date and time",
       {L"2.1.2020 10.00", L"2.1.2020 9.30", L"1.1.2020"},
       stDateTime,
       sdAscend,
       "2 1 0"},
      {"time", {L"10.00", L"9.30", L"23.59.59", L"noon"}, stTime, sdAscend, "3 1 0 2"},
      {"boolean: empty first, the others equal",
       {L"yes", L"", L"no", L"", L"0"},
       stBoolean,
       sdAscend,
       "1 3 0 2 4"},
      {"boolean descending", {L"yes", L"", L"no"}, stBoolean, sdDescend, "0 2 1"},
      {"currency", {L"$1000.50", L"(5)", L"20", L"-0.25"}, stCurrency, sdAscend, "1 3 2 0"},
      {"custom without a handler keeps the order", {L"c", L"a", L"b"}, stCustom, sdAscend, "0 1 2"},
      {"custom without a handler, descending", {L"c", L"a", L"b"}, stCustom, sdDescend, "0 1 2"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    items->Root()->Clear();
    TopLevel(c.Texts);
    tree->sortType = c.Type;
    tree->sortDir = c.Dir;
    items->Root()->Sort(false);
    EXPECT_EQ(Flat(), c.Order);
    ExpectNoKeys();
  }
}

TEST_F(SortTest, CustomSortAsksTheHandler) {
  TopLevel({L"ccc", L"a", L"bb"});
  int calls = 0;
  tree->onCompareItems = [&](TKlTreeItem* A, TKlTreeItem* B) {
    ++calls;
    return static_cast<int>(A->GetText().size()) - static_cast<int>(B->GetText().size());
  };
  tree->sortType = stCustom;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "1 2 0");
  EXPECT_GT(calls, 0);
  tree->sortDir = sdDescend;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "0 2 1");
}

TEST_F(SortTest, EqualKeysKeepTheirOrderInBothDirectionsRunAfterRun) {
  const std::vector<const wchar_t*> texts = {L"b", L"a", L"b", L"a", L"b", L"a", L"b"};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    items->Root()->Clear();
    TopLevel(texts);
    tree->sortDir = sdAscend;
    items->Root()->Sort(false);
    EXPECT_EQ(Flat(), "1 3 5 0 2 4 6");
    // Sorted again descending, from the ascending order.
    tree->sortDir = sdDescend;
    items->Root()->Sort(false);
    EXPECT_EQ(Flat(), "0 2 4 6 1 3 5");
  }
}

TEST_F(SortTest, OneChildWithoutRecursionIsNoSort) {
  BuildThreeLevels();
  Item("F")->Sort(false);
  EXPECT_TRUE(tree->Take().empty());
  Item("C")->Sort(true);  // no children at all
  EXPECT_TRUE(tree->Take().empty());
  EXPECT_EQ(tree->sortLock, 0);
  // Recursive, one child is sorted (and its branch with it).
  Item("F")->Sort(true);
  EXPECT_EQ(tree->Take(), (SortLog{"A", "H", "U"}));
}

TEST_F(SortTest, RecursiveSortRewritesTheListOfAllItems) {
  // Texts are the reverse of the names, so every level turns round.
  BuildThreeLevels();
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
    Item(name)->SetText(WideString(1, static_cast<wchar_t>('Z' - (name[0] - 'A'))));
  Add(Item("G"), "G1")->SetText(L"b");
  Add(Item("G"), "G2")->SetText(L"a");
  tree->Take();
  items->Root()->Sort(true);
  EXPECT_EQ(Flat(), "H F G G2 G1 A E B D C");
  CheckFlatList();
  ExpectNoKeys();
  EXPECT_EQ(tree->sortLock, 0);
  // Only the branch of B, not recursive.
  Item("D")->SetText(L"zz");
  tree->Take();
  Item("B")->Sort(false);
  EXPECT_EQ(Flat(), "H F G G2 G1 A E B C D");
}

TEST_F(SortTest, ChoosesTheSectionItsTypeAndDirection) {
  // Top-level items with a main text and two column texts.
  struct Row {
    const wchar_t* Main;
    const wchar_t* Column1;
  };
  const Row rows[] = {{L"b", L"10"}, {L"a", L"9"}, {L"c", L"100"}};
  for (int i = 0; i < 3; ++i) {
    TKlTreeItem* item = Add(nullptr, kIndexNames[i]);
    item->SetText(rows[i].Main);
    item->ColumnText()->Add(rows[i].Column1);
  }
  tree->sectionCount = 2;
  tree->fieldTypes = {sftText, sftNumber};
  tree->sortModes = {hsmNone, hsmNone};
  // The main text by the tree's sort type, while the columns are not shown.
  tree->sortType = stText;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "1 0 2");
  // The sort section's field type and sort mode.
  tree->sortSection = 1;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "1 0 2");
  tree->sortModes = {hsmNone, hsmDescend};
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "2 0 1");
  // hsmAscend is never turned round by the tree's SortDir.
  tree->sortModes = {hsmNone, hsmAscend};
  tree->sortDir = sdDescend;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "1 0 2");
  // The main column with the columns shown takes its section's type: its
  // texts are no numbers, so all keys are empty and the order stays.
  tree->sortSection = -1;
  tree->showColumns = true;
  tree->fieldTypes = {sftNumber, sftNumber};
  tree->sortModes = {hsmNone, hsmNone};
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "1 0 2");
  tree->fieldTypes = {sftText, sftNumber};
  tree->sortModes = {hsmDescend, hsmNone};
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "2 0 1");
  // A sort section that names no header section: the main text by the
  // tree's sort type.
  tree->sortSection = 5;
  tree->showColumns = false;
  tree->sortDir = sdAscend;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "1 0 2");
  ExpectNoKeys();
}

TEST_F(SortTest, TheHiddenRootsTextSortsNothing) {
  // The root has no siblings to sort.
  TopLevel({L"b", L"a"});
  tree->sortMode = smAdd;
  items->Root()->SetText(L"root");
  EXPECT_TRUE(Only(tree->Take(), "sort").empty());
  EXPECT_EQ(Flat(), "0 1");
  // An item's text does sort its siblings.
  Item("0")->SetText(L"c");
  EXPECT_EQ(Flat(), "1 0");
}

TEST_F(SortTest, FieldTypesMapToSortTypes) {
  const std::pair<TKlFieldType, TSortTypes> table[] = {
      {sftText, stText},         {sftNumber, stNumber},     {sftFloating, stFloating},
      {sftDateTime, stDateTime}, {sftDate, stDate},         {sftTime, stTime},
      {sftBool, stBoolean},      {sftCurrency, stCurrency}, {sftCustom, stCustom},
      {sftPicture, stCustom},    {sftEnum, stCustom},       {sftBLOB, stCustom},
      {sftUndef, stCustom},      {sftMemo, stCustom}};
  for (const auto& [field, sort] : table) EXPECT_EQ(KlFieldTypeToSortType(field), sort) << field;
}

TEST_F(SortTest, KeysAreHeldOnlyWhileUsedAndCompareByKind) {
  TopLevel({L"5", L"x", L"7"});
  TKlTreeItem* five = Item("0");
  TKlTreeItem* x = Item("1");
  TKlTreeItem* seven = Item("2");
  five->PrepareSortKey(stNumber, -1);
  x->PrepareSortKey(stNumber, -1);
  seven->PrepareSortKey(stText, -1);
  EXPECT_EQ(five->SortKeyKind(), skkInteger);
  EXPECT_EQ(five->SortKeyInteger(), 5);
  EXPECT_EQ(x->SortKeyKind(), skkNone);
  EXPECT_EQ(seven->SortKeyKind(), skkText);
  // An empty key first; keys of different kinds compare equal.
  EXPECT_EQ(KlCompareItemKeys(tree.get(), x, five, hsmNone, stNumber), -1);
  EXPECT_EQ(KlCompareItemKeys(tree.get(), five, x, hsmNone, stNumber), 1);
  EXPECT_EQ(KlCompareItemKeys(tree.get(), five, seven, hsmNone, stNumber), 0);
  EXPECT_EQ(KlCompareItemKeys(tree.get(), five, x, hsmDescend, stNumber), -1);
  // Equal values: the places decide, not turned round by the direction.
  EXPECT_EQ(KlCompareItemValues(tree.get(), five, seven, hsmDescend, stNumber, -1), -1);
  EXPECT_EQ(KlCompareItemValues(tree.get(), seven, five, hsmDescend, stNumber, -1), 1);
  EXPECT_EQ(KlCompareItemValues(tree.get(), five, five, hsmNone, stNumber, -1), 0);
  // A second use shares the key; the last release discards it.
  five->PrepareSortKey(stNumber, -1);
  EXPECT_EQ(five->SortKeyUses(), 2);
  five->ReleaseSortKey();
  EXPECT_EQ(five->SortKeyKind(), skkInteger);
  for (TKlTreeItem* item : {five, x, seven}) item->ReleaseSortKey();
  five->ReleaseSortKey();  // one release too many changes nothing
  ExpectNoKeys();
}

TEST_F(SortTest, VirtualModeAsksForValuesAndFallsBackToTheText) {
  TopLevel({L"", L"", L""});
  tree->virtualityLevel = vlTextAndStyles;
  // Values with a time of day: stDate looks at whole days, stTime at the
  // time of day only.
  const double values[] = {2.75, 1.5, 2.25};
  std::vector<int> kinds;
  tree->onVirtualValue = [&](TKlTreeItem* Item, int, int Kind, Variant& Value) {
    kinds.push_back(Kind);
    Value = Variant(values[Name(Item)[0] - '0']);
  };
  tree->sortType = stDate;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "1 0 2");
  EXPECT_TRUE(std::all_of(kinds.begin(), kinds.end(), [](int K) { return K == skkFloating; }));
  tree->sortType = stTime;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "2 1 0");
  // A value that does not convert: the cell text is the key.
  kinds.clear();
  tree->onVirtualValue = [&](TKlTreeItem* Item, int, int Kind, Variant& Value) {
    kinds.push_back(Kind);
    if (Name(Item) == "0")
      Value = Variant(L"not a number");
    else
      Value = Variant(Name(Item) == "1" ? 30 : 10);
  };
  tree->onVirtualText = [](TKlTreeItem* Item, int) {
    return WideString(Name(Item) == "0" ? L"20" : L"?");
  };
  tree->sortType = stNumber;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "2 0 1");
  EXPECT_TRUE(std::all_of(kinds.begin(), kinds.end(), [](int K) { return K == skkInteger; }));
  // stText asks for the text only.
  kinds.clear();
  tree->onVirtualText = [](TKlTreeItem* Item, int) {
    return WideString(Name(Item) == "1" ? L"a" : L"b");
  };
  tree->sortType = stText;
  items->Root()->Sort(false);
  EXPECT_EQ(Flat(), "1 2 0");
  EXPECT_TRUE(kinds.empty());
  // Another error of the handler reaches the caller, with the keys released.
  tree->sortType = stFloating;
  tree->onVirtualValue = [](TKlTreeItem* Item, int, int, Variant& Value) {
    if (Name(Item) == "0") throw EKlTreeError("no value");
    Value = Variant(1.0);
  };
  EXPECT_THROW(items->Root()->Sort(false), EKlTreeError);
  ExpectNoKeys();
  EXPECT_EQ(tree->sortLock, 0);
  tree->virtualityLevel = vlNone;
}

TEST_F(SortTest, AHandlerThatRaisesHalfwayLeavesNothingHeld) {
  // Two levels, so that the failure can come in a branch's sort too.
  const wchar_t* texts[] = {L"d", L"b", L"e", L"a", L"c", L"f"};
  auto build = [&] {
    items->Root()->Clear();
    for (int i = 0; i < 6; ++i) {
      TKlTreeItem* top = Add(nullptr, kIndexNames[i]);
      top->SetText(texts[i]);
      for (int k = 0; k < 3; ++k) Add(top, "child")->SetText(texts[5 - k]);
    }
    tree->Take();
  };
  int calls = 0;
  int failAt = 0;
  tree->onCompareItems = [&](TKlTreeItem* A, TKlTreeItem* B) {
    if (++calls == failAt) throw EKlTreeError("comparison failed");
    return kl::WideStrComp(A->GetText().c_str(), B->GetText().c_str());
  };
  tree->sortType = stCustom;
  build();
  items->Root()->Sort(true);
  const int total = calls;
  ASSERT_GT(total, 20);
  // In the top level's partition, at its end, and in the branches' sorts.
  for (int at : {1, 5, total / 2, total - 1, total}) {
    SCOPED_TRACE(at);
    build();
    calls = 0;
    failAt = at;
    EXPECT_THROW(items->Root()->Sort(true), EKlTreeError);
    EXPECT_EQ(tree->sortLock, 0);
    EXPECT_EQ(tree->updateCount, 0);
    ExpectNoKeys();
    CheckFlatList();
  }
  // The next sort works from fresh keys.
  tree->onCompareItems = nullptr;
  tree->sortType = stText;
  items->Root()->Sort(false);
  EXPECT_EQ(Name(items->GetItem(0)), "3");
  ExpectNoKeys();
}

}  // namespace
}  // namespace tree_tests
