// How the data layer's work grows with the data: a rebuild with many expanded
// groups, a filter value list of many values, and the sort by stored keys
// against a plain sort of the same values. The work is counted (comparisons,
// entries moved), so a busy machine cannot change the outcome.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DataControllerFixture.h"

namespace {

// Records 0..n-1: Name "n<i>" and Count i % AGroups.
void FillGrouped(TkxCustomDataController* dc, int ACount, int AGroups) {
  dc->BeginUpdate();
  dc->SetRecordCount(ACount);
  for (int i = 0; i < ACount; ++i) {
    dc->SetValue(i, 0, AnsiString("n") + std::to_string(i));
    dc->SetValue(i, 1, i % AGroups);
  }
  dc->EndUpdate();
}

int ExpandedGroups(TkxCustomDataController* dc) {
  int expanded = 0;
  for (const TkxDataGroupInfo& g : dc->DataControllerInfo()->DataGroups()->List())
    expanded += g.Expanded;
  return expanded;
}

}  // namespace

TEST_F(DataControllerTest, ExpandedGroupsAreFoundAgainInWorkThatGrowsWithThem) {
  // One value changed in 40,000 records: the reload saves every expanded
  // group and finds it again by its value. Doubling the groups may double the
  // comparisons, with a little more for sorting the siblings once; finding
  // each group by walking its siblings made them grow fourfold.
  const int records = 40000;
  std::vector<int64_t> comparisons;
  for (int groups : {1000, 2000, 4000, 8000}) {
    SCOPED_TRACE(groups);
    dc->ChangeGroupIndex(1, -1);
    FillGrouped(dc, records, groups);
    dc->ChangeGroupIndex(1, 0);
    dc->FullExpand();
    ASSERT_EQ(groups, ExpandedGroups(dc));
    // Collapse two groups: the restored set must be exactly the saved one.
    dc->ChangeExpanding(0, false, false);
    int second = dc->GetRowIndexByRecordIndex(1, false) - 1;
    dc->ChangeExpanding(second, false, false);
    ASSERT_EQ(groups - 2, ExpandedGroups(dc));
    const int64_t before = dc->GroupValueComparisons();
    dc->SetValue(7, 0, AnsiString("changed"));
    comparisons.push_back(dc->GroupValueComparisons() - before);
    // Each saved group was looked for by its value.
    EXPECT_GE(comparisons.back(), groups - 2);
    EXPECT_EQ(groups - 2, ExpandedGroups(dc));
    EXPECT_EQ(groups + records - 2 * (records / groups), dc->GetRowCount());
    // The collapsed ones are those of the first two values.
    std::vector<TkxDataGroupInfo>& list = dc->DataControllerInfo()->DataGroups()->List();
    EXPECT_FALSE(list[0].Expanded);
    EXPECT_FALSE(list[1].Expanded);
    EXPECT_TRUE(list[2].Expanded);
    if (comparisons.size() < 2) continue;
    int64_t previous = comparisons[comparisons.size() - 2];
    EXPECT_LT(comparisons.back(), 3 * previous)
        << "from " << previous << " comparisons to " << comparisons.back();
    if (HasFailure()) break;  // a slow restore only gets slower
  }
}

TEST_F(DataControllerTest, AFilterValueListLoadsInWorkThatGrowsAsNLogN) {
  // Four times the distinct values may take about 4.6 times the comparisons
  // (n log n); inserting each value into the sorted list moved sixteen times
  // as many entries.
  auto load = [&](int ACount) {
    dc->BeginUpdate();
    dc->SetRecordCount(ACount);
    for (int i = 0; i < ACount; ++i) {
      // Distinct texts in an order far from sorted.
      dc->SetValue(i, 0, AnsiString("v") + std::to_string((i * 7919LL) % ACount));
      dc->SetValue(i, 1, i);
    }
    dc->EndUpdate();
    TkxFilterValueList* list = dc->Filter()->CreateValueList();
    static_cast<TkxDataFilterValueList*>(list)->Load(0);
    int64_t work = list->WorkCount();
    EXPECT_EQ(ACount + 2, list->GetCount());
    EXPECT_EQ("v0", list->GetItem(2).DisplayText);
    EXPECT_EQ("v1", list->GetItem(3).DisplayText);
    list->Free();
    return work;
  };
  int64_t small = load(10000);
  int64_t large = load(40000);
  EXPECT_GT(small, 10000);
  EXPECT_LT(large, 5 * small) << small << " for 10,000, " << large << " for 40,000";
}

TEST_F(DataControllerTest, SortingByStoredKeysAgreesWithAPlainSort) {
  // Each value type the sort reads directly, Null among the values, both
  // directions, two entries, ties: the rows equal a stable sort of the
  // values read back from the controller (Null first, ties in record order).
  struct Column {
    TkxValueTypeClass type;
    std::vector<Variant> pool;
  } kinds[] = {
      {&TkxStringValueType::StaticClass(),
       {"", "a", "ab", "abcdefgh", "abcdefghi", "abcdefgh\x01", "b", "\xE9t\xE9", "B",
        AnsiString("abc\0d", 5)}},
      {&TkxIntegerValueType::StaticClass(), {-2147483647 - 1, -1, 0, 1, 2147483647}},
      {&TkxSmallintValueType::StaticClass(), {-32768, -5, 0, 7, 32767}},
      {&TkxWordValueType::StaticClass(), {0, 1, 65535, 300}},
      {&TkxBooleanValueType::StaticClass(), {true, false}},
      {&TkxFloatValueType::StaticClass(), {-1e300, -0.5, -0.0, 0.0, 1e-300, 2.5, 1e300}},
      {&TkxCurrencyValueType::StaticClass(),
       {Currency::FromRaw(-922337203685477580LL), Currency::FromRaw(5), Currency::FromRaw(-5),
        Currency::FromRaw(922337203685477580LL)}},
      {&TkxDateTimeValueType::StaticClass(),
       {VarFromDateTime(-700000.0), VarFromDateTime(0.25), VarFromDateTime(45000.5)}},
  };
  std::mt19937 random(7);
  const int records = 300;
  for (const Column& first : kinds)
    for (const Column& second : {kinds[0], kinds[1]}) {
      SCOPED_TRACE(std::string(first.type->TypeCaption()) + ", " +
                   std::string(second.type->TypeCaption()));
      dc->ClearSorting(false);
      dc->ChangeValueTypeClass(0, first.type);
      dc->ChangeValueTypeClass(2, second.type);
      dc->BeginUpdate();
      dc->SetRecordCount(0);
      dc->SetRecordCount(records);
      for (int i = 0; i < records; ++i) {
        // Some records stay unwritten, some hold a written Null.
        if (random() % 10 == 0) continue;
        dc->SetValue(i, 0, random() % 8 == 0 ? Null() : first.pool[random() % first.pool.size()]);
        dc->SetValue(i, 2, random() % 8 == 0 ? Null() : second.pool[random() % second.pool.size()]);
      }
      dc->EndUpdate();
      for (TkxDataSortOrder o1 : {soAscending, soDescending})
        for (TkxDataSortOrder o2 : {soAscending, soDescending}) {
          dc->BeginUpdate();
          dc->ClearSorting(false);
          dc->ChangeSorting(0, o1);
          dc->ChangeSorting(2, o2);
          dc->EndUpdate();
          std::vector<int> expected(records);
          for (int i = 0; i < records; ++i) expected[i] = i;
          auto compare = [&](int a, int b, int item, TkxDataSortOrder o) {
            Variant va = dc->GetValue(a, item), vb = dc->GetValue(b, item);
            int r;
            if (va.IsNull() || vb.IsNull())
              r = vb.IsNull() - va.IsNull();
            else if (VarType(va) == varBoolean)  // false before true
              r = static_cast<bool>(va) - static_cast<bool>(vb);
            else
              r = VarCompare(va, vb);
            return o == soDescending ? -r : r;
          };
          std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            int r = compare(a, b, 0, o1);
            if (r == 0) r = compare(a, b, 2, o2);
            return r < 0;
          });
          std::vector<int> rows(records);
          for (int i = 0; i < records; ++i) rows[i] = dc->GetRowRecordIndex(i);
          EXPECT_EQ(expected, rows) << o1 << " " << o2;
        }
    }
}
