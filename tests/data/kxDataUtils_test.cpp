// Currency display formats, weeks, date parts and text comparison.
#include "kxDataUtils.h"

#include <gtest/gtest.h>

#include "kxDataConsts.h"

namespace {

// Checks small helpers for currency formats, week starts, date parts, text matching and resource
// texts, mostly through tables of inputs and expected results. Most inputs are passed in directly;
// where a helper reads the current format settings or the thread locale, the test sets them first.
TEST(DataUtils, CurrencyDisplayFormatTable) {
  struct Row {
    int placement;
    int decimals;
    const char* symbol;
    const char* expected;
  } rows[] = {
      {0, 2, "$", "$,0.00"},        {1, 2, "$", ",0.00$"},        {2, 2, "$", "$ ,0.00"},
      {3, 2, "\x80", ",0.00 \x80"},  // the euro sign after the amount, a blank between
      {3, 0, "kr.", ",0. kr'.'"},   {0, 3, "A,B", "A','B,0.000"}, {1, 2, "", ",0.00"},
  };
  for (const Row& r : rows) {
    TFormatSettings settings;
    settings.CurrencyFormat = static_cast<unsigned char>(r.placement);
    settings.CurrencyDecimals = static_cast<unsigned char>(r.decimals);
    settings.CurrencyString = r.symbol;
    EXPECT_EQ(GetCurrencyDisplayFormat(settings), r.expected) << r.placement << " " << r.symbol;
  }
  // The overload without arguments reads the current settings, so they are replaced until the end
  // of this block.
  TFormatSettings settings;
  settings.CurrencyFormat = 2;
  settings.CurrencyString = "CHF";
  TScopedFormatSettings scoped(settings);
  EXPECT_EQ(GetCurrencyDisplayFormat(), "CHF ,0.00");
}

TEST(DataUtils, StartOfWeekTable) {
  const TDateTime sunday = EncodeDate(2024, 6, 9), monday = EncodeDate(2024, 6, 10);
  const TDateTime saturday = EncodeDate(2024, 6, 15);
  // The first day counts from 0 for Sunday to 6 for Saturday, and the result is the nearest such
  // day on or before the date. Sunday June 9 with 6 goes back one day, to June 8.
  struct Row {
    TDateTime date;
    int firstDay;
    TDateTime expected;
  } rows[] = {
      {sunday, 1, EncodeDate(2024, 6, 3)},  // Monday first: the Monday six days earlier
      {monday, 1, monday},
      {monday + 0.75, 1, monday},  // midnight
      {saturday, 0, sunday},       // Sunday first: the Sunday six days earlier
      {sunday + 0.5, 0, sunday},
      {saturday, 6, saturday},
      {sunday, 6, EncodeDate(2024, 6, 8)},
      {EncodeDate(2024, 1, 3), 1, EncodeDate(2024, 1, 1)},
  };
  for (const Row& r : rows)
    EXPECT_EQ(GetStartOfWeek(r.date, r.firstDay), r.expected)
        << DateTimeToStr(r.date) << " first " << r.firstDay;
}

TEST(DataUtils, FirstWeekDayFollowsTheThreadLocale) {
  // The locale belongs to the thread and would affect later tests, so it is put back at the end.
  // The EXPECT checks do not stop the test, so that line is still reached after a failed one.
  LCID saved = GetThreadLocale();
  SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
  EXPECT_EQ(GetLocaleFirstWeekDay(), 1);  // Monday
  EXPECT_EQ(GetStartOfWeek(EncodeDate(2024, 6, 9)), EncodeDate(2024, 6, 3));
  SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
  EXPECT_EQ(GetLocaleFirstWeekDay(), 0);  // Sunday
  EXPECT_EQ(GetStartOfWeek(EncodeDate(2024, 6, 15)), EncodeDate(2024, 6, 9));
  SetThreadLocale(saved);
}

TEST(DataUtils, DateAndTimeParts) {
  EXPECT_EQ(DatePart(45000.75), 45000.0);
  EXPECT_EQ(TimePart(45000.75), 0.75);
  // Cutting toward zero keeps the two parts adding up to the input: -1.0 + -0.25 = -1.25. These
  // fractions are exact in binary, so plain equality works.
  EXPECT_EQ(DatePart(-1.25), -1.0);  // toward zero
  EXPECT_EQ(TimePart(-1.25), -0.25);
}

TEST(DataUtils, DataCompareTextTable) {
  // A partial match must begin at the start of the text, so "abc" is not found in "xabc". An empty
  // second text matches only an empty first one. Case is ignored, also for the accented letters.
  struct Row {
    const char* text;
    const char* sub;
    bool partial, expected;
  } rows[] = {
      {"abc", "AB", true, true},    {"abc", "AB", false, false}, {"abc", "ABC", false, true},
      {"ab", "abc", true, false},   {"abc", "", true, false},    {"abc", "", false, false},
      {"", "", true, true},         {"", "", false, true},       {"\xe9t\xe9", "\xc9T", true, true},
      {"xabc", "abc", true, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(DataCompareText(r.text, r.sub, r.partial), r.expected)
        << r.text << " / " << r.sub << " " << r.partial;
}

TEST(DataUtils, ResourceTexts) {
  const std::pair<TResStringRec, const char*> rows[] = {
      {SkxReadError, "Stream read error"},
      {SkxWriteError, "Stream write error"},
      {SkxItemAlreadyExists, "Item already exists"},
      {SkxRecordIndexError, "RecordIndex out of range"},
      {SkxItemIndexError, "ItemIndex out of range"},
      {SkxRowIndexError, "RowIndex out of range"},
      {SkxDetailFilterControllerNotFound, "DetailFilterController not found"},
      {SkxNotInGridMode, "DataController not in GridMode"},
  };
  // Each text is loaded through the address of its resource record and must match exactly.
  for (const auto& [res, text] : rows) EXPECT_EQ(LoadResourceStringText(&res), text);
}

}  // namespace
