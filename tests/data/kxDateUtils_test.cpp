// Date words, offsets and weekday expressions of smart date input, the
// month arithmetic and the input pattern date editors check typed text with.
#include "kxDateUtils.h"

#include <gtest/gtest.h>

#include "DateUtils.h"
#include "FormatSettings.h"

namespace {

// Today is fixed for each case.
struct SmartCase {
  const char* text;
  int todayY, todayM, todayD;
  int y, m, d;  // expected date; y = 0 refused
};

// The expected dates are worked out by hand from the fixed day: "Tomorrow + 2" on 10 February 2004
// is 11 + 2 = 13 February. A day name gives the next such day, counting today, while an ordinal
// picks a day of the current Sunday-to-Saturday week and so can lie in the past.
const SmartCase kSmartCases[] = {
    {"Tomorrow + 2", 2004, 2, 10, 2004, 2, 13},
    {"  tomorrow+2 ", 2004, 2, 10, 2004, 2, 13},
    {"TODAY - 10", 2004, 3, 5, 2004, 2, 24},
    {"eom", 2004, 2, 10, 2004, 2, 29},  // leap February
    {"eom", 2003, 2, 10, 2003, 2, 28},
    {"bom+1", 2004, 2, 10, 2004, 2, 2},
    {"yesterday", 2004, 3, 1, 2004, 2, 29},
    {"Monday", 2004, 2, 9, 2004, 2, 9},    // typed on a Monday: today
    {"Monday", 2004, 2, 10, 2004, 2, 16},  // on a Tuesday: six days later
    {"Sunday", 2004, 2, 14, 2004, 2, 15},  // on a Saturday: tomorrow
    {"second", 2004, 2, 8, 2004, 2, 9},    // on a Sunday: this week's Monday
    {"first", 2004, 2, 11, 2004, 2, 8},    // this week's Sunday
    {"seventh", 2004, 2, 11, 2004, 2, 14},
    {"today+x", 2004, 2, 10, 2004, 2, 10},  // no usable offset
    {"today+", 2004, 2, 10, 2004, 2, 10},
    {"tomorrowx", 2004, 2, 10, 2004, 2, 11},  // the word is a prefix
    {"tomorrow", 9999, 12, 31, 0, 0, 0},      // year 10000
    {"today+1", 9999, 12, 31, 0, 0, 0},
    {"", 2004, 2, 10, 0, 0, 0},
    {"to", 2004, 2, 10, 0, 0, 0},
};

class SmartTextToDateCases : public ::testing::TestWithParam<SmartCase> {};

TEST_P(SmartTextToDateCases, GiveTheDateOrRefuse) {
  const SmartCase& c = GetParam();
  TScopedFormatSettings settings{TFormatSettings()};
  TDateTime today = EncodeDate(c.todayY, c.todayM, c.todayD);
  // The clock stands at noon. The expected dates are whole days and are compared exactly, so a
  // word that let the time of day through would fail.
  TScopedClock clock([today] { return today + 0.5; });
  // Matches no row, so a call that returns true without writing the date is caught.
  TDateTime date = 12345;
  bool ok = SmartTextToDate(c.text, date);
  if (c.y == 0) {
    EXPECT_FALSE(ok) << c.text;
    return;
  }
  ASSERT_TRUE(ok) << c.text;
  EXPECT_EQ(date, EncodeDate(c.y, c.m, c.d)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Words, SmartTextToDateCases, ::testing::ValuesIn(kSmartCases));

TEST(SmartTextToDate, NowKeepsTheTime) {
  // 13:30 is 0.5625 of a day, added to the whole day number; "now" has to return this fraction as
  // well.
  TDateTime now = EncodeDate(2004, 2, 10) + EncodeTime(13, 30, 0, 0);
  TScopedClock clock([now] { return now; });
  TDateTime date;
  ASSERT_TRUE(SmartTextToDate("now", date));
  EXPECT_DOUBLE_EQ(date, now);
}

TEST(SmartTextToDate, ReadsDotSeparatedDates) {
  TFormatSettings german;
  // The text is no date word, so it is read by the current settings: the separator and the order
  // of the parts must both fit.
  german.DateSeparator = '.';
  german.ShortDateFormat = "dd.MM.yyyy";
  TScopedFormatSettings settings(german);
  TDateTime date;
  ASSERT_TRUE(SmartTextToDate("31.12.2004", date));
  EXPECT_EQ(date, EncodeDate(2004, 12, 31));
}

TEST(SmartTextToDate, AFailedConversionGivesTheNullDate) {
  // Starts at 1, so the check below shows that a refusal overwrites the variable instead of
  // leaving it alone.
  TDateTime date = 1;
  EXPECT_FALSE(SmartTextToDate("no date at all", date));
  EXPECT_EQ(date, NullDate);
}

TEST(FindDateWord, PrefersTheLongestWord) {
  // The word has to begin the text, in either case of letters; "to" starts "today" and "tomorrow"
  // but completes neither, which gives -1.
  EXPECT_EQ(FindDateWord("tomorrowx"), dwTomorrow);
  EXPECT_EQ(FindDateWord("to"), -1);
  EXPECT_EQ(FindDateWord("SATURDAY+1"), dwSaturday);
  EXPECT_EQ(FindDateWord("eom"), dwEom);
}

TEST(DateArithmetic, ShiftsMonthsAndClampsDays) {
  struct Case {
    int year, month, delta, year2, month2;
  } cases[] = {{2004, 1, -1, 2003, 12},
               {2004, 1, -13, 2002, 12},
               {2004, 12, 1, 2005, 1},
               {2004, 6, 25, 2006, 7},
               {2004, 6, 0, 2004, 6}};
  // Counting in months makes the year borrow plain: 2004 * 12 + 0 - 13 = 24035 = 2002 * 12 + 11,
  // which is December 2002.
  for (const Case& c : cases) {
    int y = c.year, m = c.month;
    ShiftYearMonth(y, m, c.delta);
    EXPECT_EQ(y, c.year2) << c.delta;
    EXPECT_EQ(m, c.month2) << c.delta;
  }
  int y = 2004, m = 1;
  DecrementYearMonth(y, m);
  EXPECT_EQ(y * 100 + m, 200312);
  IncrementYearMonth(y, m);
  EXPECT_EQ(y * 100 + m, 200401);
  EXPECT_EQ(ClampDay(2003, 2, 30), 28);
  EXPECT_EQ(ClampDay(2004, 2, 30), 29);
  EXPECT_EQ(ClampDay(2004, 4, 0), 1);
  EXPECT_EQ(ClampDay(2004, 4, 15), 15);
  EXPECT_EQ(MonthDayCount(2000, 2), 29);
  EXPECT_EQ(MonthDayCount(1900, 2), 28);
  EXPECT_TRUE(IsLeapYear(-4));
  EXPECT_EQ(GetDatePart(1, EncodeDate(2004, 7, 9)), 7);
}

TEST(DateArithmetic, TruncationAndTimeOfDay) {
  // Near 38000 neighbouring doubles lie about 7e-12 apart, so this literal, 1e-14 below 38001, is
  // 38001 before the call is made.
  EXPECT_EQ(TruncDateTimeValue(38000.99999999999999), 38001);
  EXPECT_EQ(TruncDateTimeValue(1.5), 1);
  // Cuts toward zero; rounding down would give -2.
  EXPECT_EQ(TruncDateTimeValue(-1.5), -1);
  TDateTime t = TimeOfDateTime(EncodeDate(2004, 2, 10) + EncodeTime(6, 30, 15, 0));
  // Adding a day number near 38000 costs the fraction its lowest bits, hence the tolerance of 1e-9
  // day, about 0.09 milliseconds.
  EXPECT_NEAR(t, EncodeTime(6, 30, 15, 0), 1e-9);
}

TEST(DateTexts, NullDateIsEmpty) {
  EXPECT_EQ(DateToLocaleText(NullDate), "");
  EXPECT_EQ(DateToDisplayText(true, NullDate), "");
  EXPECT_FALSE(DateToLocaleText(EncodeDate(2004, 2, 10)).empty());
  TDateTime date;
  EXPECT_FALSE(TextToDateTimeSafe("not a date", false, date));
  EXPECT_EQ(date, NullDate);
  TScopedFormatSettings settings{TFormatSettings()};
  // The default settings read the month first: 10 February, not 2 October.
  ASSERT_TRUE(TextToDateTimeSafe("2/10/2004", false, date));
  EXPECT_EQ(date, EncodeDate(2004, 2, 10));
}

TEST(SmartInputPattern, FollowsTheDisplayFormat) {
  TFormatSettings s;
  s.ShortDateFormat = "dd/MM/yyyy";
  TScopedFormatSettings settings(s);
  AnsiString pattern = BuildSmartInputPattern(true, "dd/MM/yyyy");
  EXPECT_EQ(pattern.rfind("(([012]?[1-9]|[123]0|31)'/'((0?[1-9]|1[012])|('Jan'|'Feb'|", 0), 0u)
      << pattern;
  EXPECT_NE(pattern.find("'Dec'))'/'\\d\\d\\d\\d)|(('today'|'yesterday'|"), AnsiString::npos)
      << pattern;
  // The nested optional groups allow an offset of one to four digits after the sign.
  EXPECT_NE(pattern.find("'now')((\\+|-)\\d(\\d(\\d(\\d?)?)?)?))"), AnsiString::npos) << pattern;
  // With false the date words are left out. The format's spaces turn into the '/' separator, MMMM
  // brings the full month names and yy two digits.
  EXPECT_EQ(BuildSmartInputPattern(false, "d MMMM yy"),
            "([012]?[1-9]|[123]0|31)'/'((0?[1-9]|1[012])|('January'|'February'|'March'|'April'|"
            "'May'|'June'|'July'|'August'|'September'|'October'|'November'|'December'))'/'\\d\\d");
  EXPECT_EQ(BuildSmartInputPattern(true, "gg yyyy/MM/dd"), "");
}

}  // namespace
