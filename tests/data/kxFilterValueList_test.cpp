// Filter value lists: fixed entries, distinct sorted values, the cap, top entries.
#include <string>
#include <vector>

#include "DataControllerFixture.h"

namespace {

// Every entry as "kind:text".
std::vector<std::string> Entries(const TkxFilterValueList* AList) {
  std::vector<std::string> r;
  for (int i = 0; i < AList->GetCount(); ++i)
    r.push_back(std::to_string(AList->GetItem(i).Kind) + ":" + AList->GetItem(i).DisplayText);
  return r;
}

// Plays the application's part in the value list event: notes which item the list is loaded for
// and adds one top entry of its own.
class TValueListHandler : public TObject {
 public:
  void GetValueList(TkxFilterCriteria*, int AItemIndex, TkxDataFilterValueList* AList) {
    ItemIndex = AItemIndex;
    AList->Add(fviTop, "mru", false, "mru");
  }
  int ItemIndex = -1;
};

}  // namespace

using Strings = std::vector<std::string>;

class ValueListTest : public DataControllerTest {
 protected:
  // The list goes first: this body runs before the base fixture's destructor, and the list was
  // created by the filter of dc.
  ~ValueListTest() override {
    if (list) list->Free();
  }
  TkxDataFilterValueList* Load(int AItemIndex) {
    // One list serves the whole test. A second Load has to replace the earlier entries, as the
    // tests that load twice compare the full contents.
    if (!list) list = static_cast<TkxDataFilterValueList*>(dc->Filter()->CreateValueList());
    list->Load(AItemIndex);
    return list;
  }
  TkxDataFilterValueList* list = nullptr;
};

TEST_F(ValueListTest, DistinctSortedValuesAfterTheFixedEntries) {
  Fill({{"b", 3}, {"a", 1}, {"b", 2}, {"c", 1}});
  EXPECT_EQ((Strings{"0:(All)", "1:(Custom...)", "5:1", "5:2", "5:3"}), Entries(Load(1)));
  EXPECT_EQ((Strings{"0:(All)", "1:(Custom...)", "5:a", "5:b", "5:c"}), Entries(Load(0)));
}

TEST_F(ValueListTest, BlanksAreListedOnce) {
  Fill({{"a", 1}, {"b", 2}});
  // With both counts blank the load adds the (Blanks) and (NonBlanks) pair once and no value
  // entry; one filled record afterwards brings back a value.
  dc->SetValue(0, 1, Null());
  dc->SetValue(1, 1, Null());
  EXPECT_EQ((Strings{"0:(All)", "1:(Custom...)", "2:(Blanks)", "3:(NonBlanks)"}), Entries(Load(1)));
  dc->SetValue(1, 1, 7);
  EXPECT_EQ((Strings{"0:(All)", "1:(Custom...)", "2:(Blanks)", "3:(NonBlanks)", "5:7"}),
            Entries(Load(1)));
}

TEST_F(ValueListTest, TheCapCountsEveryEntry) {
  std::vector<std::pair<const char*, int>> rows;
  // Twenty distinct counts, met in descending order 20..1.
  for (int i = 20; i >= 1; --i) rows.push_back({"x", i});
  Fill(rows);
  dc->Filter()->SetMaxValueListCount(10);
  Strings expected = {"0:(All)", "1:(Custom...)"};
  // The two fixed entries use up two of the ten places. The remaining eight go to the values met
  // first, 20 down to 13, and these are then shown in ascending order.
  for (int v = 13; v <= 20; ++v) expected.push_back("5:" + std::to_string(v));
  EXPECT_EQ(expected, Entries(Load(1)));
  dc->Filter()->SetMaxValueListCount(3);
  EXPECT_EQ((Strings{"0:(All)", "1:(Custom...)", "5:20"}), Entries(Load(1)));
}

TEST_F(ValueListTest, DuplicatesByValueOrByText) {
  auto* l = Create<TkxFilterValueList>(dc->Filter());
  // Sorted by value, the second entry repeats value 1 and is dropped despite its own text, while
  // value 2 stays although its text is taken.
  l->Add(fviValue, 1, false, "one");
  l->Add(fviValue, 1, false, "uno");
  l->Add(fviValue, 2, false, "one");
  EXPECT_EQ((Strings{"5:one", "5:one"}), Entries(l));
  l->Clear();
  l->SetSortByDisplayText(true);
  l->Add(fviValue, 1, false, "b");
  l->Add(fviValue, 2, false, "b");
  l->Add(fviValue, 3, false, "B");
  l->Add(fviValue, 4, false, "a");
  // The locale orders a letter's lower case before its upper case.
  EXPECT_EQ((Strings{"5:a", "5:b", "5:B"}), Entries(l));
  // Now "A" equals the listed "a", so the add below is dropped and the count stays at three.
  dc->Filter()->SetOptions({fcoCaseInsensitive});
  l->Add(fviValue, 5, false, "A");
  EXPECT_EQ(3, l->GetCount());
  // Unsorted appends skip the search.
  l->Add(fviValue, 1, true, "b");
  EXPECT_EQ(4, l->GetCount());
  l->Free();
}

TEST_F(ValueListTest, AddingValuesAtOnceEqualsAddingThemInTurn) {
  // Numbers with repeats whose texts collide and differ in case only; added
  // at once and one by one into lists that already hold a top entry and
  // some values.
  std::vector<TkxFilterValueListEntry> values;
  const char* texts[] = {"b", "B", "a", "c", "A", "b", "d", "C", "mru", "e"};
  // Value and text repeat at different intervals, 23 and 10, so a repeated value comes with
  // another text: i = 0 gives value 0 with "b", i = 23 gives value 0 with "B".
  for (int i = 0; i < 60; ++i) values.push_back({fviValue, (i * 37) % 23, texts[(i * 7) % 10]});
  for (bool byText : {false, true})
    for (bool noCase : {false, true})
      for (int cap : {0, 7, 12, 40}) {
        SCOPED_TRACE(std::string(byText ? "by text" : "by value") +
                     (noCase ? " case-insensitive" : "") + " cap " + std::to_string(cap));
        dc->Filter()->SetOptions(noCase ? TkxFilterCriteriaOptions{fcoCaseInsensitive}
                                        : TkxFilterCriteriaOptions());
        dc->Filter()->SetMaxValueListCount(cap);
        TkxFilterValueList* lists[2];
        for (TkxFilterValueList*& l : lists) {
          l = Create<TkxFilterValueList>(dc->Filter());
          l->SetSortByDisplayText(byText);
          l->Add(fviAll, Null(), false, "(All)");
          l->Add(fviTop, "mru", false, "mru");
          l->Add(fviValue, 5, false, "c");
          // 40 and "x" occur nowhere in the values, while 5 and "c" above, and the text "mru" of
          // the top entry, do.
          l->Add(fviValue, 40, false, "x");
        }
        for (const TkxFilterValueListEntry& e : values)
          lists[0]->Add(fviValue, e.Value, false, e.DisplayText);
        lists[1]->AddValues(values);
        // Equal counts must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(lists[0]->GetCount(), lists[1]->GetCount());
        for (int i = 0; i < lists[0]->GetCount(); ++i) {
          const TkxFilterValueListEntry& a = lists[0]->GetItem(i);
          const TkxFilterValueListEntry& b = lists[1]->GetItem(i);
          EXPECT_EQ(a.Kind, b.Kind) << i;
          EXPECT_EQ(a.DisplayText, b.DisplayText) << i;
          // When texts collide, the text that is kept does not tell which value was kept with it,
          // so the values are compared as well.
          EXPECT_EQ(0, VarCompare(a.Value, b.Value)) << i;
        }
        for (TkxFilterValueList* l : lists) l->Free();
      }
}

TEST_F(ValueListTest, TopEntriesAndSeparatorStandFirst) {
  Fill({{"a", 2}, {"b", 1}});
  TValueListHandler handler;
  dc->Filter()->OnGetValueList =
      TkxDataFilterGetValueListEvent(&handler, &TValueListHandler::GetValueList);
  EXPECT_EQ((Strings{"6:mru", "7:", "0:(All)", "1:(Custom...)", "5:1", "5:2"}), Entries(Load(1)));
  EXPECT_EQ(1, handler.ItemIndex);
  // A value equal to a top entry is found there.
  int index = -1;
  EXPECT_TRUE(list->Find("mru", "mru", index));
  EXPECT_EQ(0, index);
  // A later top entry joins behind the earlier one but still before the separator.
  list->Add(fviTop, "second", false, "second");
  Strings entries = Entries(list);
  EXPECT_EQ((Strings{"6:mru", "6:second", "7:", "0:(All)"}),
            Strings(entries.begin(), entries.begin() + 4));
}

TEST_F(ValueListTest, EntryOfACondition) {
  Fill({{"a", 1}, {"b", 2}, {"c", 0}});
  dc->SetValue(2, 1, Null());
  Load(1);
  TkxDataFilterCriteria* f = dc->Filter();
  struct Case {
    TkxFilterOperatorKind kind;
    Variant value;
    bool nested;
    std::string entry;
  };
  const Case cases[] = {
      {foEqual, 2, false, "5:2"},
      {foEqual, 9, false, "0:(All)"},
      {foGreater, 1, false, "1:(Custom...)"},
      {foEqual, 1, true, "1:(Custom...)"},
      {foEqual, Null(), false, "2:(Blanks)"},
      {foNotEqual, Null(), false, "3:(NonBlanks)"},
  };
  for (const Case& c : cases) {
    f->Clear();
    // The nested case uses a value that is in the list, 1, yet expects (Custom...), which shows
    // that the nesting decides and not the value.
    TkxFilterCriteriaItemList* parent = c.nested ? f->Root()->AddItemList(fboOr) : f->Root();
    TkxFilterCriteriaItem* item = parent->AddItem(columns[1], c.kind, c.value, VarToStr(c.value));
    int index = list->GetIndexByCriteriaItem(item);
    // An index of -1 would reach outside the entries, so the check has to stop the test.
    ASSERT_NE(-1, index) << c.entry;
    EXPECT_EQ(c.entry, Entries(list)[index]);
  }
  EXPECT_EQ(-1, list->GetIndexByCriteriaItem(nullptr));
}
