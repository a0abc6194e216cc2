// Filter criteria: evaluation of the tree, the machine and display texts of
// every operator kind, the filter stream and the ".flt" envelope.
#include "kxFilter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DataTestHelpers.h"
#include "DateUtils.h"
#include "FormatSettings.h"
#include "kxDataUtils.h"

namespace {

// An item of the test criteria: an identifier for streams and two names.
class TColumn : public TObject {
  KL_CLASS(TColumn, TObject)
 public:
  TColumn(int AID, const AnsiString& AName, const AnsiString& AFilterName)
      : ID(AID), Name(AName), FilterName(AFilterName) {}
  // Written to streams in place of the pointer; GetIDByItemLink and GetItemLinkByID translate
  // between the two.
  int ID;
  AnsiString Name;
  AnsiString FilterName;
};

class TTestFilterCriteria;

class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  void Changed(TObject*) { ++Count; }
  int Count = 0;
};

// Connects a condition to the test's columns and records. ItemLink() is cast to TColumn unchecked,
// so conditions in these tests may only be linked to TColumn objects.
class TTestFilterItem : public TkxFilterCriteriaItem {
  KL_CLASS(TTestFilterItem, TkxFilterCriteriaItem)
 public:
  using TkxFilterCriteriaItem::TkxFilterCriteriaItem;
  Variant GetDataValue(int ARecordIndex) override;
  // Goes into captions, as in "Amount = 5"; the filter name below goes into the machine text, as
  // in "AMT = 5".
  AnsiString GetItemDisplayName() override {
    return ItemLink() ? static_cast<TColumn*>(ItemLink())->Name : AnsiString();
  }
  AnsiString GetItemFilterName() override {
    return ItemLink() ? static_cast<TColumn*>(ItemLink())->FilterName : AnsiString();
  }
};

// Criteria over a table of records: one variant per column per record.
class TTestFilterCriteria : public TkxFilterCriteria {
  KL_CLASS(TTestFilterCriteria, TkxFilterCriteria)
 public:
  TkxFilterCriteriaItemClass GetItemClass() override { return &TTestFilterItem::StaticClass(); }
  int GetIDByItemLink(TObject* AItemLink) override {
    return AItemLink ? static_cast<TColumn*>(AItemLink)->ID : -1;
  }
  // Searches Columns, so a criteria object has to be given its columns before it reads a stream;
  // an ID that is not there gives nullptr.
  TObject* GetItemLinkByID(int AID) override {
    for (TColumn* c : Columns)
      if (c->ID == AID) return c;
    return nullptr;
  }
  void DoChanged() override {
    ++ChangeCount;
    TkxFilterCriteria::DoChanged();
  }

  std::vector<TColumn*> Columns;
  std::vector<std::map<TColumn*, Variant>> Records;
  int ChangeCount = 0;
};

// Stands below the criteria class because it needs the full definition with Records. A record
// index out of range throws from at(); a column without a value in the record reads as Null.
Variant TTestFilterItem::GetDataValue(int ARecordIndex) {
  auto* c = static_cast<TTestFilterCriteria*>(Criteria());
  auto& rec = c->Records.at(ARecordIndex);
  auto it = rec.find(static_cast<TColumn*>(ItemLink()));
  return it == rec.end() ? Null() : it->second;
}

class FilterCriteria : public ::testing::Test {
 protected:
  FilterCriteria() {
    // The columns are created by their member initializers, which run before this body, so the
    // pointers are valid when Columns is filled.
    criteria = Create<TTestFilterCriteria>();
    criteria->Columns = {amount, text, date};
  }
  ~FilterCriteria() override {
    // The criteria goes before the columns, as its conditions hold pointers to them.
    criteria->Free();
    amount->Free();
    text->Free();
    date->Free();
  }

  int AddRecord(const Variant& Amount, const Variant& Text = Null(), const Variant& D = Null()) {
    // All three columns get an entry, Null for the arguments left out. The returned index is what
    // IsRecordMatch takes.
    criteria->Records.push_back({{amount, Amount}, {text, Text}, {date, D}});
    return static_cast<int>(criteria->Records.size()) - 1;
  }
  std::string Bytes(TMemoryStream* s) {
    // Takes the size from the stream rather than stopping at a zero byte, which the envelope
    // contains.
    return std::string(static_cast<const char*>(s->Memory()), static_cast<std::size_t>(s->Size()));
  }

  // Declared first, so the settings are in force before the other members are built and until they
  // are gone; the expected date texts are made under them.
  TScopedFormatSettings us_{TFormatSettings()};
  // The IDs differ from each other, and 7 reappears in the hand-written streams below as the item
  // of a condition.
  TColumn* amount = Create<TColumn>(7, "Amount", "AMT");
  TColumn* text = Create<TColumn>(8, "Text", "TXT");
  TColumn* date = Create<TColumn>(9, "Date", "DT");
  TTestFilterCriteria* criteria;
};

// A condition that is true or false for record 0 (Amount = 1).
void AddResult(TkxFilterCriteriaItemList* list, TObject* link, bool r) {
  list->AddItem(link, foEqual, r ? 1 : 2, "");
}

TEST_F(FilterCriteria, EvaluationTable) {
  int rec = AddRecord(1);
  struct Row {
    TkxFilterBoolOperatorKind kind;
    std::vector<bool> children;
    bool expected;
  } rows[] = {
      {fboAnd, {}, true},
      {fboOr, {}, true},
      {fboNotAnd, {}, true},
      {fboNotOr, {}, true},
      {fboAnd, {true, true}, true},
      {fboAnd, {true, false}, false},
      {fboOr, {false, false}, false},
      {fboOr, {false, true}, true},
      {fboNotAnd, {true, true}, false},
      {fboNotAnd, {true, false}, true},
      {fboNotOr, {false, false}, true},
      {fboNotOr, {false, true}, false},
      {fboNotOr, {true}, false},
      {fboAnd, {false, true, true}, false},
  };
  // An empty list matches under all four operators. Plain negation of the empty AND would give
  // false, so an evaluation that works out the result and then negates it has to treat this case
  // first.
  for (const Row& row : rows) {
    criteria->Clear();
    criteria->Root()->SetBoolOperatorKind(row.kind);
    for (bool r : row.children) AddResult(criteria->Root(), amount, r);
    EXPECT_EQ(row.expected, criteria->IsRecordMatch(rec))
        << int(row.kind) << " with " << row.children.size() << " children";
  }
  // Nesting: true AND (NOT OR (false, true)) is false; AND (OR (false, true)) true.
  criteria->Clear();
  AddResult(criteria->Root(), amount, true);
  TkxFilterCriteriaItemList* inner = criteria->Root()->AddItemList(fboNotOr);
  AddResult(inner, amount, false);
  AddResult(inner, amount, true);
  EXPECT_FALSE(criteria->IsRecordMatch(rec));
  inner->SetBoolOperatorKind(fboOr);
  EXPECT_TRUE(criteria->IsRecordMatch(rec));
}

TEST_F(FilterCriteria, EmptyCriteriaMatchesAndHasNoText) {
  int rec = AddRecord(1);
  EXPECT_TRUE(criteria->IsRecordMatch(rec));
  EXPECT_EQ("", criteria->GetFilterText());
  EXPECT_FALSE(criteria->HasCriteria());
  // An OR root counts as criteria even with no condition under it, so HasCriteria does not tell
  // whether there are conditions.
  criteria->Root()->SetBoolOperatorKind(fboOr);
  EXPECT_TRUE(criteria->HasCriteria());
}

struct TextRow {
  TkxFilterOperatorKind kind;
  Variant value;
  const char* display;
  const char* machine;
  const char* caption;
  const char* described;  // caption with fcoShowOperatorDescription
};

TEST_F(FilterCriteria, TextsOfEveryOperatorKind) {
  // Wednesday 13 March 2024; the week starts on the locale's first day.
  TScopedClock clock([] { return EncodeDate(2024, 3, 13) + 0.5; });
  // The first day of the week varies with the locale, so the week rows are written relative to
  // this value, such as w - 7 to w for last week.
  TDateTime w = GetStartOfWeek(EncodeDate(2024, 3, 13));
  auto d = [](TDateTime t) { return "'" + DateToStr(t) + "'"; };
  // The upper bound is excluded. For today that gives 13 March <= DT and DT < 14 March, which
  // takes in times up to midnight without naming a last moment of the day.
  auto range = [&](TDateTime lo, TDateTime hi) {
    return "(" + d(lo) + " <= DT) AND (DT < " + d(hi) + ")";
  };
  Variant between = VarBetweenArrayCreate(1, 5);
  Variant list = VarListArrayCreate(1);
  VarListArrayAddValue(list, 2);
  VarListArrayAddValue(list, 3);
  // Texts are quoted, and quotes inside them doubled, in the machine form only. A Null operand
  // turns foEqual into the foNull text and foNotLike into the foNotNull text. With descriptions
  // on, the place of the % decides the wording: "ab%" begins with, "%ab" ends with, "%ab%"
  // contains, while a pattern of another shape keeps "like".
  std::vector<TextRow> rows = {
      {foEqual, 5, "5", "AMT = 5", "Amount = 5", "Amount equals 5"},
      {foNotEqual, 5, "5", "AMT <> 5", "Amount <> 5", "Amount does not equal 5"},
      {foLess, 5, "5", "AMT < 5", "Amount < 5", "Amount is less than 5"},
      {foLessEqual, 5, "5", "AMT <= 5", "Amount <= 5", "Amount is less than or equal to 5"},
      {foGreater, 5, "5", "AMT > 5", "Amount > 5", "Amount is greater than 5"},
      {foGreaterEqual, 5, "5", "AMT >= 5", "Amount >= 5", "Amount is greater than or equal to 5"},
      {foLike, "ab%", "ab%", "AMT LIKE 'ab%'", "Amount LIKE ab%", "Amount begins with ab"},
      {foLike, "%ab", "%ab", "AMT LIKE '%ab'", "Amount LIKE %ab", "Amount ends with ab"},
      {foLike, "%ab%", "%ab%", "AMT LIKE '%ab%'", "Amount LIKE %ab%", "Amount contains ab"},
      {foLike, "a_b", "a_b", "AMT LIKE 'a_b'", "Amount LIKE a_b", "Amount like a_b"},
      {foNotLike, "ab%", "ab%", "AMT NOT LIKE 'ab%'", "Amount NOT LIKE ab%",
       "Amount does not begin with ab"},
      {foNotLike, "%ab", "%ab", "AMT NOT LIKE '%ab'", "Amount NOT LIKE %ab",
       "Amount does not end with ab"},
      {foNotLike, "%ab%", "%ab%", "AMT NOT LIKE '%ab%'", "Amount NOT LIKE %ab%",
       "Amount does not contain ab"},
      {foNotLike, "ab", "ab", "AMT NOT LIKE 'ab'", "Amount NOT LIKE ab", "Amount not like ab"},
      {foBetween, between, "1;5", "AMT BETWEEN 1 AND 5", "Amount between 1 and 5",
       "Amount between 1 and 5"},
      {foNotBetween, between, "1; 5", "AMT NOT BETWEEN 1 AND 5", "Amount not between 1 and 5",
       "Amount not between 1 and 5"},
      {foInList, list, "1;2;3", "AMT IN (1, 2, 3)", "Amount in (1, 2, 3)", "Amount in (1, 2, 3)"},
      {foNotInList, list, "1;2;3", "AMT NOT IN (1, 2, 3)", "Amount not in (1, 2, 3)",
       "Amount not in (1, 2, 3)"},
      {foNull, Null(), "", "AMT = NULL", "Amount = blank", "Amount is blank"},
      {foNotNull, Null(), "", "AMT <> NULL", "Amount <> blank", "Amount is not blank"},
      {foEqual, Null(), "", "AMT = NULL", "Amount = blank", "Amount is blank"},
      {foNotLike, Null(), "", "AMT <> NULL", "Amount <> blank", "Amount is not blank"},
      {foEqual, "O'Brien", "O'Brien", "AMT = 'O''Brien'", "Amount = O'Brien",
       "Amount equals O'Brien"},
      {foEqual, true, "True", "AMT = True", "Amount = True", "Amount equals True"},
  };
  struct DateRow {
    TkxFilterOperatorKind kind;
    TDateTime lo, hi;
    const char* word;
  } dates[] = {
      {foYesterday, EncodeDate(2024, 3, 12), EncodeDate(2024, 3, 13), "is yesterday"},
      {foToday, EncodeDate(2024, 3, 13), EncodeDate(2024, 3, 14), "is today"},
      {foTomorrow, EncodeDate(2024, 3, 14), EncodeDate(2024, 3, 15), "is tomorrow"},
      {foLastWeek, w - 7, w, "is last week"},
      {foLastMonth, EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1), "is last month"},
      {foLastYear, EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1), "is last year"},
      {foThisWeek, w, w + 7, "is this week"},
      {foThisMonth, EncodeDate(2024, 3, 1), EncodeDate(2024, 4, 1), "is this month"},
      {foThisYear, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1), "is this year"},
      {foNextWeek, w + 7, w + 14, "is next week"},
      {foNextMonth, EncodeDate(2024, 4, 1), EncodeDate(2024, 5, 1), "is next month"},
      {foNextYear, EncodeDate(2025, 1, 1), EncodeDate(2026, 1, 1), "is next year"},
  };
  for (const TextRow& row : rows) {
    for (bool described : {false, true}) {
      criteria->Clear();
      criteria->SetOptions(described ? TkxFilterCriteriaOptions{fcoShowOperatorDescription}
                                     : TkxFilterCriteriaOptions());
      // With nullptr as the parent the condition lands in the root list, whose text wraps it in
      // one pair of parentheses.
      criteria->AddItem(nullptr, amount, row.kind, row.value, row.display);
      EXPECT_EQ(std::string("(") + row.machine + ")", criteria->GetFilterText()) << int(row.kind);
      EXPECT_EQ(std::string("(") + (described ? row.described : row.caption) + ")",
                criteria->GetFilterCaption())
          << int(row.kind);
    }
  }
  for (const DateRow& row : dates) {
    criteria->Clear();
    criteria->AddItem(nullptr, date, row.kind, Null(), "");
    EXPECT_EQ("(" + range(row.lo, row.hi) + ")", criteria->GetFilterText()) << int(row.kind);
    // The last pass of the loop above turned descriptions on, and this loop sets no options of its
    // own.
    EXPECT_EQ(std::string("(Date ") + row.word + ")", criteria->GetFilterCaption());
  }
  // The bounds are calendar dates: December's next month and January's last month.
  TScopedClock december([] { return EncodeDate(2023, 12, 31); });
  criteria->Clear();
  // Next month from 31 December 2023 has to carry into the next year: 1 January to 1 February
  // 2024.
  criteria->AddItem(nullptr, date, foNextMonth, Null(), "");
  EXPECT_EQ("(" + range(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 1)) + ")",
            criteria->GetFilterText());
  TScopedClock january([] { return EncodeDate(2024, 1, 5); });
  criteria->Clear();
  // Going back from January borrows from the year: 1 December 2023 up to 1 January 2024.
  criteria->AddItem(nullptr, date, foLastMonth, Null(), "");
  EXPECT_EQ("(" + range(EncodeDate(2023, 12, 1), EncodeDate(2024, 1, 1)) + ")",
            criteria->GetFilterText());
}

TEST_F(FilterCriteria, TranslatedBetweenAndIn) {
  Variant between = VarBetweenArrayCreate(1, "x'y");
  Variant list = VarListArrayCreate(1);
  VarListArrayAddValue(list, "b");
  struct Row {
    TkxFilterOperatorKind kind;
    Variant value;
    const char* plain;
    const char* translated;
  } rows[] = {
      {foBetween, between, "(AMT BETWEEN 1 AND 'x''y')", "((1 <= AMT) AND (AMT <= 'x''y'))"},
      {foNotBetween, between, "(AMT NOT BETWEEN 1 AND 'x''y')",
       "(NOT ((1 <= AMT) AND (AMT <= 'x''y')))"},
      {foInList, list, "(AMT IN (1, 'b'))", "((AMT = 1) OR (AMT = 'b'))"},
      {foNotInList, list, "(AMT NOT IN (1, 'b'))", "(NOT ((AMT = 1) OR (AMT = 'b')))"},
  };
  for (const Row& row : rows) {
    for (bool translate : {false, true}) {
      criteria->Clear();
      criteria->SetTranslateBetween(translate);
      criteria->SetTranslateIn(translate);
      criteria->AddItem(nullptr, amount, row.kind, row.value, "");
      // Both ends of BETWEEN belong to the range, so the translation uses <= twice. IN becomes one
      // equality for each value, joined by OR, and the negated kinds put NOT around the whole
      // bracket rather than turning the comparisons round.
      EXPECT_EQ(translate ? row.translated : row.plain, criteria->GetFilterText());
    }
  }
}

TEST_F(FilterCriteria, DateOperandsFollowTheDateTimeFormat) {
  Variant day = VarFromDateTime(EncodeDate(2024, 3, 13) + 0.5);
  criteria->AddItem(nullptr, date, foGreater, day, "");
  EXPECT_EQ("(DT > '" + VarToStr(day) + "')", criteria->GetFilterText());
  // Here mm is the month and nn the minutes; half a day gives 12:00. The condition is not added
  // again, so the text must be built from the stored value on request.
  criteria->SetDateTimeFormat("yyyy-mm-dd hh:nn");
  EXPECT_EQ("(DT > '2024-03-13 12:00')", criteria->GetFilterText());
}

TEST_F(FilterCriteria, EqualToAnArrayNamesOneFieldPerElement) {
  // One link can name several fields. The names are split at the semicolon and trimmed, then
  // paired with the array's elements by position: A with 1, B with "x".
  TColumn* pair = Create<TColumn>(10, "Pair", " A ; B ");
  criteria->AddItem(nullptr, pair, foEqual, VarArrayOf({1, "x"}), "");
  criteria->AddItem(nullptr, pair, foNotEqual, VarArrayOf({2, "y"}), "");
  EXPECT_EQ("((A = 1) AND (B = 'x')) AND (NOT ((A = 2) AND (B = 'y')))", criteria->GetFilterText());
  // The conditions point to pair, so they have to go before it is freed.
  criteria->Clear();
  pair->Free();
}

TEST_F(FilterCriteria, ListTextsJoinAndNegate) {
  criteria->Root()->SetBoolOperatorKind(fboNotOr);
  criteria->AddItem(nullptr, amount, foEqual, 1, "1");
  TkxFilterCriteriaItemList* inner = criteria->Root()->AddItemList(fboAnd);
  inner->AddItem(text, foLike, "a%", "a%");
  inner->AddItem(amount, foGreater, 2, "2");
  // The root's NOT goes in front of one bracket around the joined children, and the nested list
  // gets a bracket of its own without a NOT, as its operator is AND.
  EXPECT_EQ("NOT ((AMT = 1) OR ((TXT LIKE 'a%') AND (AMT > 2)))", criteria->GetFilterText());
  EXPECT_EQ("not ((Amount = 1) or ((Text LIKE a%) and (Amount > 2)))",
            criteria->GetFilterCaption());
}

TEST_F(FilterCriteria, OperatorMatches) {
  // 06:00 on 13 March. The relative kinds compare days, so data at 0.9 of that day still matches
  // today, while midnight of the 14th does not.
  TScopedClock clock([] { return EncodeDate(2024, 3, 13) + 0.25; });
  // In the pattern "a_c%" the underscore takes exactly one character and the percent sign any run:
  // "abcd" fits as a, b, c and the rest d, but "abd" has d where c is needed. A Null in the data
  // matches neither foEqual nor foToday, and an empty text is not Null.
  struct Row {
    TkxFilterOperatorKind kind;
    Variant value;
    Variant data;
    bool expected;
  } rows[] = {
      {foEqual, 5, 5, true},
      {foEqual, 5, Null(), false},
      {foNotEqual, 5, 6, true},
      {foLess, 5, 4, true},
      {foLess, 5, 5, false},
      {foLessEqual, 5, 5, true},
      {foGreater, 5, 6, true},
      {foGreaterEqual, 5, 4, false},
      {foLike, "a_c%", "abcd", true},
      {foLike, "a_c%", "abd", false},
      {foNotLike, "a%", "ba", true},
      {foBetween, VarBetweenArrayCreate(2, 4), 4, true},
      {foBetween, VarBetweenArrayCreate(2, 4), 5, false},
      {foNotBetween, VarBetweenArrayCreate(2, 4), 1, true},
      {foInList, VarArrayOf({1, 3}), 3, true},
      {foNotInList, VarArrayOf({1, 3}), 2, true},
      {foToday, Null(), VarFromDateTime(EncodeDate(2024, 3, 13) + 0.9), true},
      {foToday, Null(), VarFromDateTime(EncodeDate(2024, 3, 14)), false},
      {foYesterday, Null(), VarFromDateTime(EncodeDate(2024, 3, 12)), true},
      {foToday, Null(), Null(), false},
      {foThisYear, Null(), VarFromDateTime(EncodeDate(2024, 12, 31)), true},
      {foNull, Null(), Null(), true},
      {foNull, Null(), "", false},
      {foNotNull, Null(), 0, true},
  };
  for (const Row& row : rows) {
    criteria->Clear();
    // Clearing the records keeps the new record at index 0. The data goes into the Amount column
    // whatever its type, since a TColumn carries no type.
    criteria->Records.clear();
    int rec = AddRecord(row.data);
    criteria->AddItem(nullptr, amount, row.kind, row.value, "");
    EXPECT_EQ(row.expected, criteria->IsRecordMatch(rec))
        << int(row.kind) << " " << VarToStr(row.data);
  }
}

TEST_F(FilterCriteria, SoftNullCaseAndSoftCompare) {
  int empty = AddRecord("");
  int lower = AddRecord("abc");
  int word = AddRecord("xyz");
  criteria->AddItem(nullptr, amount, foNull, Null(), "");
  // An empty text counts as blank only with fcoSoftNull, so the same condition gives a different
  // answer once the option is set.
  EXPECT_FALSE(criteria->IsRecordMatch(empty));
  criteria->SetOptions({fcoSoftNull});
  EXPECT_TRUE(criteria->IsRecordMatch(empty));

  criteria->Clear();
  criteria->AddItem(nullptr, amount, foEqual, "ABC", "");
  EXPECT_FALSE(criteria->IsRecordMatch(lower));
  criteria->SetOptions({fcoCaseInsensitive});
  EXPECT_TRUE(criteria->IsRecordMatch(lower));
  // The elements of an In list are not case-folded.
  criteria->Clear();
  criteria->AddItem(nullptr, amount, foInList, VarArrayOf({"abc"}), "");
  EXPECT_FALSE(criteria->IsRecordMatch(lower));

  // A text that is no number against a number: a variant error, or a
  // non-match with fcoSoftCompare.
  criteria->Clear();
  criteria->SetOptions({});
  criteria->AddItem(nullptr, amount, foLess, 5, "");
  // A comparison that cannot be made raises out of IsRecordMatch, so callers without
  // fcoSoftCompare have to expect EVariantError.
  EXPECT_THROW(criteria->IsRecordMatch(word), EVariantError);
  criteria->SetOptions({fcoSoftCompare});
  EXPECT_FALSE(criteria->IsRecordMatch(word));
}

TEST_F(FilterCriteria, ChangesAreReportedOncePerUpdateBracket) {
  criteria->ChangeCount = 0;
  criteria->BeginUpdate();
  criteria->AddItem(nullptr, amount, foEqual, 1, "");
  // Inside the bracket there are changes of three kinds: a root condition, a nested list with a
  // condition, and a setting. They are held back until EndUpdate and then reported as one.
  criteria->Root()->AddItemList(fboOr)->AddItem(text, foEqual, 2, "");
  criteria->SetPercentWildcard('*');
  EXPECT_EQ(0, criteria->ChangeCount);
  criteria->EndUpdate();
  EXPECT_EQ(1, criteria->ChangeCount);
  criteria->SetPercentWildcard('*');  // unchanged
  EXPECT_EQ(1, criteria->ChangeCount);
}

TEST_F(FilterCriteria, RemovingConditionsTidiesTheirLists) {
  // Root: (Amount = 1), (Text = a OR Amount = 2), (Text = b)
  criteria->AddItem(nullptr, amount, foEqual, 1, "");
  TkxFilterCriteriaItemList* inner = criteria->Root()->AddItemList(fboOr);
  inner->AddItem(text, foEqual, "a", "");
  inner->AddItem(amount, foEqual, 2, "");
  criteria->AddItem(nullptr, text, foEqual, "b", "");
  criteria->ChangeCount = 0;
  // Removes the link's conditions at both levels: the root's Amount = 1 and the nested Amount = 2.
  // That leaves the nested list with Text = a alone.
  criteria->RemoveItemByItemLink(amount);
  EXPECT_EQ(1, criteria->ChangeCount);
  // The list left with one condition is replaced by it, at the end.
  EXPECT_EQ("(TXT = 'b') AND (TXT = 'a')", criteria->GetFilterText());

  criteria->Clear();
  inner = criteria->Root()->AddItemList(fboAnd);
  inner->AddItem(amount, foEqual, 1, "");
  criteria->AddItem(nullptr, text, foEqual, "b", "");
  criteria->RemoveItemByItemLink(amount);
  // The nested list lost its one condition and must go too; had it stayed, the count would be 2.
  EXPECT_EQ(1, criteria->Root()->Count());
  EXPECT_EQ("(TXT = 'b')", criteria->GetFilterText());

  criteria->ChangeCount = 0;
  // Nothing is linked to Amount any more, so this call must not report a change.
  criteria->RemoveItemByItemLink(amount);
  EXPECT_EQ(0, criteria->ChangeCount);
}

TEST_F(FilterCriteria, StreamRoundTripAndOlderLayout) {
  criteria->Root()->SetBoolOperatorKind(fboNotAnd);
  criteria->AddItem(nullptr, amount, foBetween, VarBetweenArrayCreate(1, 5), "1;5");
  TkxFilterCriteriaItemList* inner = criteria->Root()->AddItemList(fboOr);
  inner->AddItem(text, foLike, "a%", "a%");
  inner->AddItem(date, foNull, Null(), "");
  TMemoryStream* s = Create<TMemoryStream>();
  criteria->WriteData(s);
  AnsiString text1 = criteria->GetFilterText();

  TTestFilterCriteria* copy = Create<TTestFilterCriteria>();
  copy->Columns = criteria->Columns;
  s->SetPosition(0);
  copy->ReadData(s);
  EXPECT_EQ(text1, copy->GetFilterText());
  EXPECT_EQ(fboNotAnd, copy->Root()->BoolOperatorKind());
  // The condition was added with an empty display text; with its Null operand it reads back as
  // "blank".
  EXPECT_EQ("blank", static_cast<TkxFilterCriteriaItem*>(
                         static_cast<TkxFilterCriteriaItemList*>(copy->Root()->Items(1))->Items(1))
                         ->DisplayValue());

  // The older layout: the entry count first, no root operator.
  TMemoryStream* old = Create<TMemoryStream>();
  // Numbers are stored low byte first. The newer layout begins with -1 where this one has its
  // count, which is how the two can be told apart, as a count cannot be negative.
  const unsigned char bytes[] = {
      1, 0, 0, 0,       // one entry
      0, 4,             // a condition, greater
      1, 0, 0, 0, '3',  // display text "3"
      7, 0, 0, 0,       // Amount
      2, 3,             // the value 3 (8-bit integer)
  };
  old->WriteBuffer(bytes, sizeof(bytes));
  old->SetPosition(0);
  // Reading replaces what copy held. Its root was NOT AND from the first stream, so fboAnd shows
  // that the older layout resets the operator.
  copy->ReadData(old);
  EXPECT_EQ(fboAnd, copy->Root()->BoolOperatorKind());
  EXPECT_EQ("(AMT > 3)", copy->GetFilterText());
  EXPECT_EQ("(Amount > 3)", copy->GetFilterCaption());

  old->Free();
  copy->Free();
  s->Free();
}

TEST_F(FilterCriteria, CountsBeyondTheStreamFailBeforeReading) {
  // A reader that filled the tree as it went would run out of bytes half way, for example after
  // one of three root entries, with the old conditions already gone.
  struct Row {
    std::vector<unsigned char> bytes;
  } rows[] = {
      // Three root entries, one there.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}},
      // The older layout: two entries, one there.
      {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}},
      // A list of five entries holding one.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 1, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFE, 0xFF, 0xFF, 0xFF}},                    // negative
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},  // text length
  };
  for (const Row& row : rows) {
    criteria->AddItem(nullptr, amount, foEqual, 1, "");
    TMemoryStream* s = Create<TMemoryStream>();
    s->WriteBuffer(row.bytes.data(), static_cast<int>(row.bytes.size()));
    s->SetPosition(0);
    criteria->ChangeCount = 0;
    EXPECT_EQ("Stream read error", MessageOf<EReadError>([&] { criteria->ReadData(s); }));
    // The damaged stream is refused whole: the conditions stay as they were.
    EXPECT_EQ("(AMT = 1)", criteria->GetFilterText());
    EXPECT_EQ(0, criteria->ChangeCount);
    s->Free();
    criteria->Clear();
  }
}

TEST_F(FilterCriteria, OperatorBytesAndOperandsOutOfRangeAreRefused) {
  // One condition on Amount, at the root or inside one nested list; the bytes
  // named in each row replace the written ones. Refused rows expect nullptr.
  struct Row {
    const char* what;
    // The operators are plain integers rather than enumerators, so that a row can hold a value
    // past the last one, such as fboNotOr + 1.
    int root;
    int nestedKind;  // -1: the condition stands at the root
    int entryType;
    int op;
    Variant value;
    const char* text;
  } rows[] = {
      {"AND root, equal", fboAnd, -1, 0, foEqual, 5, "(AMT = 5)"},
      {"NOT OR root", fboNotOr, -1, 0, foEqual, 5, "NOT ((AMT = 5))"},
      {"root operator above its range", fboNotOr + 1, -1, 0, foEqual, 5, nullptr},
      {"root operator at the byte's top", 255, -1, 0, foEqual, 5, nullptr},
      {"nested AND list", fboAnd, fboAnd, 0, foEqual, 5, "((AMT = 5))"},
      {"nested NOT OR list", fboAnd, fboNotOr, 0, foEqual, 5, "(NOT ((AMT = 5)))"},
      {"nested list operator above its range", fboAnd, fboNotOr + 1, 0, foEqual, 5, nullptr},
      {"entry type above list and condition", fboAnd, -1, 2, foEqual, 5, nullptr},
      {"last operator kind", fboAnd, -1, 0, foNotNull, Null(), "(AMT <> NULL)"},
      {"operator kind above its range", fboAnd, -1, 0, foNotNull + 1, 5, nullptr},
      {"operator kind at the byte's top", fboAnd, -1, 0, 255, 5, nullptr},
      {"between two values", fboAnd, -1, 0, foBetween, VarBetweenArrayCreate(1, 2),
       "(AMT BETWEEN 1 AND 2)"},
      {"between one value", fboAnd, -1, 0, foBetween, VarListArrayCreate(1), nullptr},
      {"not between one value", fboAnd, -1, 0, foNotBetween, VarListArrayCreate(1), nullptr},
      {"between three values", fboAnd, -1, 0, foBetween, VarArrayOf({1, 2, 3}), nullptr},
      {"between a plain value", fboAnd, -1, 0, foBetween, 1, nullptr},
      {"in one value", fboAnd, -1, 0, foInList, VarListArrayCreate(1), "(AMT IN (1))"},
      {"in a plain value", fboAnd, -1, 0, foInList, 4, "(AMT IN 4)"},
      {"in no value", fboAnd, -1, 0, foInList, VarArrayCreate({0, -1}, varVariant), nullptr},
      {"not in no value", fboAnd, -1, 0, foNotInList, VarArrayCreate({0, -1}, varVariant), nullptr},
      {"in a list holding a list", fboAnd, -1, 0, foInList, VarArrayOf({1, VarArrayOf({2, 3})}),
       nullptr},
      {"between a list and a value", fboAnd, -1, 0, foBetween, VarArrayOf({VarArrayOf({1, 2}), 3}),
       nullptr},
      // Equal takes one value per name of a compound item.
      {"equal two values", fboAnd, -1, 0, foEqual, VarArrayOf({1, 2}), "((AMT = 1) AND ( = 2))"},
      {"not equal two values", fboAnd, -1, 0, foNotEqual, VarArrayOf({1, 2}),
       "(NOT ((AMT = 1) AND ( = 2)))"},
      {"equal a list holding a list", fboAnd, -1, 0, foEqual, VarArrayOf({1, VarArrayOf({2})}),
       nullptr},
      // Every other operator makes one text of its operand: a list is refused.
      {"like two values", fboAnd, -1, 0, foLike, VarArrayOf({"a", "b"}), nullptr},
      {"not like two values", fboAnd, -1, 0, foNotLike, VarArrayOf({"a", "b"}), nullptr},
      {"like one value", fboAnd, -1, 0, foLike, "a%", "(AMT LIKE 'a%')"},
      {"less two values", fboAnd, -1, 0, foLess, VarArrayOf({1, 2}), nullptr},
      {"greater or equal one listed value", fboAnd, -1, 0, foGreaterEqual, VarListArrayCreate(1),
       nullptr},
      {"today two values", fboAnd, -1, 0, foToday, VarArrayOf({1, 2}), nullptr},
      {"blank two values", fboAnd, -1, 0, foNull, VarArrayOf({1, 2}), nullptr},
      {"not blank two values", fboAnd, -1, 0, foNotNull, VarArrayOf({1, 2}), nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TMemoryStream* s = Create<TMemoryStream>();
    // -1 marks the layout with a root operator byte; then come the operator and the number of root
    // entries.
    WriteIntegerToStream(s, -1);
    WriteByteToStream(s, static_cast<uint8_t>(row.root));
    WriteIntegerToStream(s, 1);
    if (row.nestedKind != -1) {
      // Type 1 is a list and type 0 a condition. The list takes the root's single entry, and the
      // condition written below becomes the list's single entry.
      WriteByteToStream(s, 1);
      WriteByteToStream(s, static_cast<uint8_t>(row.nestedKind));
      WriteIntegerToStream(s, 1);
    }
    WriteByteToStream(s, static_cast<uint8_t>(row.entryType));
    WriteByteToStream(s, static_cast<uint8_t>(row.op));
    WriteStringToStream(s, "");
    WriteIntegerToStream(s, amount->ID);
    // The operand is written as it is, even where the operator cannot take it; the check has to
    // happen in ReadData.
    WriteVariantToStream(s, row.value);
    s->SetPosition(0);
    criteria->Clear();
    // A condition that occurs in no stream: it must be gone after a good read and still there
    // after a refused one.
    criteria->AddItem(nullptr, text, foEqual, "kept", "");
    criteria->ChangeCount = 0;
    if (row.text) {
      criteria->ReadData(s);
      // Where there are more values than names, the name is left empty: Amount has the single name
      // AMT, so the second of two values gives ( = 2).
      EXPECT_EQ(row.text, criteria->GetFilterText());
      EXPECT_EQ(1, criteria->ChangeCount);
      // What was read evaluates and shows without raising.
      AddRecord(1);
      EXPECT_NO_THROW(criteria->IsRecordMatch(0));
      EXPECT_NO_THROW(criteria->GetFilterCaption());
      criteria->Records.clear();
    } else {
      EXPECT_EQ("Stream read error", MessageOf<EReadError>([&] { criteria->ReadData(s); }));
      EXPECT_EQ("(TXT = 'kept')", criteria->GetFilterText());
      EXPECT_EQ(0, criteria->ChangeCount);
    }
    s->Free();
  }
}

TEST_F(FilterCriteria, FltEnvelopeBytes) {
  criteria->SetMaxValueListCount(10);
  criteria->SetOptions({fcoCaseInsensitive, fcoSoftNull});
  criteria->SetPercentWildcard('*');
  TMemoryStream* s = Create<TMemoryStream>();
  criteria->SaveToStream(s);
  // A hex escape takes as many hex digits as follow, so the literals are split after it: "\x0B"
  // joined to "fco" would swallow the f. The parts with zero bytes give their length, 4 + 1 + 14 +
  // 1 = 20 for the first, as a plain literal would end at the zero.
  std::string expected = std::string("TPF0\x0ETFilterWrapper\x00", 20) +
                         "\x18"
                         "Filter.MaxValueListCount\x02\x0A" +
                         "\x0E"
                         "Filter.Options\x0B\x12"
                         "fcoCaseInsensitive\x0B"
                         "fcoSoftNull" +
                         std::string("\x00", 1) +
                         "\x16"
                         "Filter.PercentWildcard\x06\x01*" +
                         std::string("\x00\x00", 2);
  // The three settings changed above appear; UnderscoreWildcard was not changed and is not
  // written, so the copy below keeps its own value.
  EXPECT_EQ(expected, Bytes(s));

  TTestFilterCriteria* copy = Create<TTestFilterCriteria>();
  copy->Columns = criteria->Columns;
  copy->AddItem(nullptr, amount, foEqual, 1, "");
  s->SetPosition(0);
  copy->ChangeCount = 0;
  copy->LoadFromStream(s);
  // A file without conditions leaves none.
  EXPECT_TRUE(copy->IsEmpty());
  EXPECT_EQ(1, copy->ChangeCount);
  EXPECT_EQ(10, copy->MaxValueListCount());
  EXPECT_EQ('*', copy->PercentWildcard());
  EXPECT_EQ('_', copy->UnderscoreWildcard());
  EXPECT_TRUE(copy->Options() == (TkxFilterCriteriaOptions{fcoCaseInsensitive, fcoSoftNull}));
  copy->Free();
  s->Free();
}

TEST_F(FilterCriteria, AssignCopiesTreeOptionsAndEvents) {
  criteria->SetOptions({fcoSoftCompare});
  criteria->SetTranslateIn(true);
  criteria->SetDateTimeFormat("yyyy-mm-dd");
  criteria->AddItem(nullptr, amount, foInList, VarArrayOf({1, 2}), "1;2");
  TSink* sink = Create<TSink>();
  criteria->OnChanged = TNotifyEvent(sink, &TSink::Changed);
  TTestFilterCriteria* copy = Create<TTestFilterCriteria>();
  // Columns is a field of the test class, so it is filled by hand before the conditions arrive.
  copy->Columns = criteria->Columns;
  copy->Assign(criteria);
  EXPECT_EQ(criteria->GetFilterText(), copy->GetFilterText());
  EXPECT_EQ("yyyy-mm-dd", copy->DateTimeFormat());
  EXPECT_TRUE(copy->Options() == TkxFilterCriteriaOptions{fcoSoftCompare});
  EXPECT_EQ(criteria->OnChanged, copy->OnChanged);
  copy->Free();
  // The event was copied too. copy is freed by now, and clearing it here leaves neither object
  // bound to sink when sink goes.
  criteria->OnChanged = nullptr;
  sink->Free();
}

TEST(FilterHelpers, ExtractSemicolonItem) {
  AnsiString s = " a ;b;; c";
  // Positions count from 1. The calls move it through 1, 5, 7, 8 and 10, giving "a", "b", an empty
  // item between the two semicolons, and "c", which ends at 9, so the loop stops at size + 1.
  int pos = 1;
  std::vector<AnsiString> parts;
  while (pos <= static_cast<int>(s.size())) parts.push_back(ExtractSemicolonItem(s, pos));
  EXPECT_EQ((std::vector<AnsiString>{"a", "b", "", "c"}), parts);
  EXPECT_EQ(static_cast<int>(s.size()) + 1, pos);
  // Past the end the result is empty rather than an error.
  EXPECT_EQ("", ExtractSemicolonItem(s, pos));
}

}  // namespace
