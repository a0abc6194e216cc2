// Filtering a controller's records by their stored values gives the rows the
// criteria's own evaluation gives, for every operator, value type, operand
// type and option the stored tests take, and leaves the others to the
// criteria.
#include "kxDataFilterMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataControllerFixture.h"
#include "kxDataFilterCriteria.h"
#include "kxVariants.h"

namespace {

class DataFilterMatcherTest : public DataControllerTest {
 protected:
  // Seven records with values picked to separate the tests from one another: repeated values,
  // Nulls in each column, and texts that differ in case or contain wildcard characters.
  DataFilterMatcherTest() {
    // Name (string), Count (integer), Note becomes a date.
    dc->ChangeValueTypeClass(2, &TkxDateTimeValueType::StaticClass());
    // The empty string and Null are separate records, because the Null tests and the options may
    // treat them differently. "b_c" and "zz%" hold wildcard characters as ordinary text, so a
    // pattern and a plain comparison can be told apart.
    const std::vector<Variant> names = {Variant("abc"), Variant("ABD"), Variant(""),
                                        Null(),         Variant("b_c"), Variant("zz%"),
                                        Variant("abc")};
    const std::vector<Variant> counts = {Variant(1),  Variant(5), Null(),    Variant(-3),
                                         Variant(0),  Variant(5), Variant(300)};
    // 40000.5 is half a day after 40000. An equality test on 40000 must therefore take records 0
    // and 5 but not record 1.
    const std::vector<Variant> dates = {VarFromDateTime(40000), VarFromDateTime(40000.5), Null(),
                                        VarFromDateTime(39999), VarFromDateTime(40001),
                                        VarFromDateTime(40000), Null()};
    // Groups the count change and the 21 value writes into one update.
    dc->BeginUpdate();
    dc->SetRecordCount(static_cast<int>(names.size()));
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      dc->SetValue(i, 0, names[i]);
      dc->SetValue(i, 1, counts[i]);
      dc->SetValue(i, 2, dates[i]);
    }
    dc->EndUpdate();
  }

  // The records the active filter shows (one pass, stored tests) and those
  // the criteria's own evaluation takes, record by record.
  void ExpectSameRecords() {
    // Activating the filter builds the list of shown records in one pass, which is the side under
    // test. The criteria are then asked record by record for the other side.
    dc->Filter()->SetActive(true);
    std::vector<int> shown, expected;
    for (int i = 0; i < dc->GetFilteredRecordCount(); ++i)
      shown.push_back(dc->GetFilteredRecordIndex(i));
    for (int r = 0; r < dc->GetRecordCount(); ++r)
      if (dc->Filter()->IsRecordMatch(r)) expected.push_back(r);
    // The comparison includes the order: the expected indexes are ascending, so the filter has to
    // list its records in record order too.
    EXPECT_EQ(shown, expected);
    // Not reached when a comparison raises, so a caller that catches the error has to switch the
    // filter off itself.
    dc->Filter()->SetActive(false);
  }
  // Builds a matcher from the current criteria and counts the conditions it tests on stored
  // values. Without this count, a matcher that left everything to the criteria would pass the
  // record comparison unnoticed.
  int StoredConditions() {
    TkxDataFilterMatcher matcher(dc->Filter());
    return matcher.StoredConditionCount();
  }
};

Variant Pair(const Variant& A, const Variant& B) { return VarBetweenArrayCreate(A, B); }

// The first value creates the list and the others are added to it, so the list given must not be
// empty.
Variant List(std::initializer_list<Variant> AValues) {
  auto it = AValues.begin();
  Variant list = VarListArrayCreate(*it);
  for (++it; it != AValues.end(); ++it) VarListArrayAddValue(list, *it);
  return list;
}

struct TCase {
  const char* Name;
  int Column;
  TkxFilterOperatorKind Kind;
  Variant Value;
  bool Stored;  // tested on the stored values
};

// Each case is one condition, run under two sets of options. For example, integer in 5 and -3 has
// to show records 1, 3 and 5 both ways.
TEST_F(DataFilterMatcherTest, StoredTestsAnswerAsTheCriteria) {
  const TCase cases[] = {
      {"text equal", 0, foEqual, Variant("abc"), true},
      {"text not equal", 0, foNotEqual, Variant("abc"), true},
      {"text less", 0, foLess, Variant("abd"), true},
      {"text greater or equal, wide operand", 0, foGreaterEqual, Variant(L"ABD"), true},
      {"text like", 0, foLike, Variant("%b%"), true},
      {"text like with one-character wildcard", 0, foLike, Variant("b_c"), true},
      {"text not like", 0, foNotLike, Variant("a%"), true},
      {"text between", 0, foBetween, Pair(Variant("ABD"), Variant("b")), true},
      {"text in", 0, foInList, List({Variant("abc"), Variant("")}), true},
      {"text not in with Null", 0, foNotInList, List({Variant("zz%"), Null()}), true},
      {"text equal Null is the Null test", 0, foEqual, Null(), true},
      {"text not equal Null", 0, foNotEqual, Null(), true},
      {"integer equal", 1, foEqual, Variant(5), true},
      {"integer less, Null counts below", 1, foLess, Variant(1), true},
      {"integer greater than a real", 1, foGreater, Variant(0.5), true},
      {"integer between", 1, foBetween, Pair(Variant(0), Variant(5)), true},
      {"integer not between", 1, foNotBetween, Pair(Variant(0), Variant(5)), true},
      {"integer in", 1, foInList, List({Variant(5), Variant(-3)}), true},
      {"integer in, one plain value", 1, foInList, Variant(300), true},
      {"date equal", 2, foEqual, VarFromDateTime(40000), true},
      {"date less or equal an integer", 2, foLessEqual, Variant(40000), true},
      {"date between", 2, foBetween, Pair(VarFromDateTime(40000), VarFromDateTime(40001)), true},
      {"date not in", 2, foNotInList, List({VarFromDateTime(40000)}), true},
      // Left to the criteria: conversions and operand forms the stored tests
      // do not take.
      {"text against a number", 0, foEqual, Variant(5), false},
      {"integer against a text", 1, foEqual, Variant("5"), false},
      {"integer like", 1, foLike, Variant("5%"), false},
      {"integer equal a Boolean", 1, foEqual, Variant(true), false},
      {"date in the current year", 2, foThisYear, Null(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    dc->Filter()->Clear();
    dc->Filter()->AddItem(nullptr, columns[c.Column], c.Kind, c.Value, "");
    // Counted while no options are set; the single condition gives 1 if it is tested on stored
    // values and 0 if it is left to the criteria.
    EXPECT_EQ(StoredConditions(), c.Stored ? 1 : 0);
    for (TkxFilterCriteriaOptions options :
         {TkxFilterCriteriaOptions{}, TkxFilterCriteriaOptions{fcoCaseInsensitive, fcoSoftNull}}) {
      dc->Filter()->SetOptions(options);
      // Comparisons the criteria cannot make raise either way.
      try {
        ExpectSameRecords();
      } catch (const EVariantError&) {
        // An error is accepted just for conditions left to the criteria, such as a text against a
        // number. A stored test that raises fails here.
        EXPECT_FALSE(c.Stored);
        dc->Filter()->SetActive(false);
      }
    }
    // Clears the options again, so the next case counts its stored conditions under the same
    // settings as the first.
    dc->Filter()->SetOptions({});
  }
}

// Lists join as the criteria join them, stored tests and the criteria's own
// side by side, nested, negated and empty.
TEST_F(DataFilterMatcherTest, ListsJoinAsTheCriteria) {
  // Four outer and four inner joins give 16 combinations, each with one condition at the root, two
  // in the nested list and an empty list beside them.
  for (TkxFilterBoolOperatorKind outer : {fboAnd, fboOr, fboNotAnd, fboNotOr}) {
    for (TkxFilterBoolOperatorKind inner : {fboAnd, fboOr, fboNotAnd, fboNotOr}) {
      SCOPED_TRACE(std::to_string(outer) + "/" + std::to_string(inner));
      TkxDataFilterCriteria* f = dc->Filter();
      f->Clear();
      f->Root()->SetBoolOperatorKind(outer);
      f->AddItem(nullptr, columns[0], foLike, Variant("a%"), "");
      TkxFilterCriteriaItemList* group = f->Root()->AddItemList(inner);
      f->AddItem(group, columns[1], foGreater, Variant(0), "");
      // This condition is left to the criteria, so the nested list mixes both kinds of test. Its
      // answer depends on the day the test runs, which does no harm as both sides are evaluated in
      // the same run.
      f->AddItem(group, columns[2], foThisYear, Null(), "");
      f->Root()->AddItemList(inner);  // empty
      // Of the three conditions, the text pattern and the integer comparison are stored tests. The
      // empty list adds none, and the joins do not change the count.
      EXPECT_EQ(StoredConditions(), 2);
      ExpectSameRecords();
    }
  }
}

}  // namespace
