/*
 * Checks the conversion between dates, their parts and their text, under US, German and ISO-like
 * settings. A date and time is one number: whole days since 1899-12-30 plus the fraction of the
 * day. Most tests share one fixed moment and pass the settings along; others replace the global
 * clock or settings through scoped objects, which put the old ones back. The last tests read
 * settings from the system locale and count the calls made to listeners when the global settings
 * change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SysUtils.h"

namespace {

TFormatSettings US() { return TFormatSettings(); }

// Only what the tests need differs from the defaults: other month and day names stay English.
// Months count from 0 with January and days from 0 with Sunday, so 7 is August and 3 is Wednesday.
// The empty designators belong to a 24-hour clock.
TFormatSettings GermanDates() {
  TFormatSettings fs;
  fs.ShortDateFormat = "dd.MM.yyyy";
  fs.LongDateFormat = "dddd, d. MMMM yyyy";
  fs.DateSeparator = '.';
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  fs.ShortTimeFormat = "hh:mm";
  fs.LongTimeFormat = "hh:mm:ss";
  fs.TimeAMString = "";
  fs.TimePMString = "";
  fs.LongMonthNames[7] = "August";
  fs.ShortDayNames[3] = "Mi";
  fs.LongDayNames[3] = "Mittwoch";
  return fs;
}

TFormatSettings Iso() {
  TFormatSettings fs;
  fs.ShortDateFormat = "yyyy-MM-dd";
  fs.DateSeparator = '-';
  return fs;
}

// 2026-08-12 (a Wednesday) 21:41:07.250
const TDateTime kEvening = 46246 + (21 * 3600 + 41 * 60 + 7.25) / 86400.0;

TEST(Dates, EncodeAndDecode) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(2026, 8, 12), 46246);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_DOUBLE_EQ(EncodeTime(18, 0, 0, 0), 0.75);

  int y, m, d, h, n, s, ms;
  DecodeDate(kEvening, y, m, d);
  DecodeTime(kEvening, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}),
            (std::vector<int>{2026, 8, 12, 21, 41, 7, 250}));

  // Before 1899-12-30 the fraction still counts forward from the day.
  DecodeDate(-1.25, y, m, d);
  // The day is -1 and the quarter is added to it as 06:00; it is not taken away, which would give
  // 18:00 on the day before.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n}), (std::vector<int>{1899, 12, 29, 6, 0}));
  // A time that rounds up to midnight belongs to the next day.
  DecodeDate(EncodeDate(2024, 2, 28) + 0.9999999999, y, m, d);
  // The moment lies less than 10 microseconds before midnight. Date and time must round together,
  // or the result would be 28 February at 00:00.
  EXPECT_EQ(d, 29);

  try {
    EncodeDate(2023, 2, 29);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeDate(2020, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
}

TEST(Dates, CalendarHelpers) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);  // a Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 8)), 7);
  EXPECT_EQ(DayOfWeek(0), 7);  // 1899-12-30 was a Saturday
  // Days count from 1 for Sunday to 7 for Saturday. Days before the zero date are negative, and a
  // plain remainder would leave that range.
  EXPECT_EQ(DayOfWeek(-1), 6);
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);

  TDateTime jan31 = EncodeDate(2024, 1, 31) + 0.5;
  // The day is cut to the length of the target month and the time of day is kept: 31 January
  // becomes 29 February in 2024, 28 February in 2025 and 30 November going back two months.
  EXPECT_DOUBLE_EQ(IncMonth(jan31), EncodeDate(2024, 2, 29) + 0.5);
  EXPECT_DOUBLE_EQ(IncMonth(jan31, -2), EncodeDate(2023, 11, 30) + 0.5);
  EXPECT_DOUBLE_EQ(IncMonth(jan31, 13), EncodeDate(2025, 2, 28) + 0.5);

  TDateTime d = EncodeDate(1899, 12, 29);  // -1
  // For a negative day the time is subtracted, so -1 at 06:00 is -1.25. Adding it would give
  // -0.75, which is a time on day 0.
  ReplaceTime(d, 0.25);
  EXPECT_DOUBLE_EQ(d, -1.25);
}

TEST(Dates, InjectedClock) {
  TScopedClock clock([] { return kEvening; });
  EXPECT_DOUBLE_EQ(Now(), kEvening);
  EXPECT_DOUBLE_EQ(Date(), 46246);
  EXPECT_NEAR(Time(), kEvening - 46246, 1e-9);
}

TEST(Dates, FormatDateTimeTokens) {
  // mm means minutes after an hour and the month elsewhere, and a slash becomes the date separator
  // of the settings. A designator after the hour selects the twelve-hour clock, so 21 becomes 09.
  // AM/PM takes its letters from the format, which is why the German row shows PM although its
  // settings have none. ddddd, dddddd and t use the short date, long date and short time of the
  // settings; c and an empty format give short date plus long time. Other letters are copied.
  struct Row {
    const char* format;
    TFormatSettings settings;
    const char* expected;
  } rows[] = {
      {"mm/dd/yyyy", US(), "08/12/2026"},
      {"mm/dd/yyyy", GermanDates(), "08.12.2026"},
      {"dd/mm/yyyy", US(), "12/08/2026"},
      {"yyyy/mm/dd", Iso(), "2026-08-12"},
      {"mm/dd/yy", US(), "08/12/26"},
      {"yy/mm/dd", US(), "26/08/12"},
      {"mmmm dd, yyyy", US(), "August 12, 2026"},
      {"dd mmmm, yyyy", US(), "12 August, 2026"},
      {"mm/dd/yy hh:mm am/pm", US(), "08/12/26 09:41 pm"},
      {"mm/dd/yyyy hh:mm AM/PM", US(), "08/12/2026 09:41 PM"},
      {"dd/mm/yyyy hh:mm:ss AM/PM", GermanDates(), "12.08.2026 09:41:07 PM"},
      {"hh:mm:ss AMPM", US(), "09:41:07 PM"},
      {"h:m a/p", US(), "9:41 p"},
      {"Am/Pm", US(), "Pm"},
      {"hh:nn:ss.zzz", GermanDates(), "21:41:07.250"},
      {"hh:mm", US(), "21:41"},  // minutes after an hour, 24-hour clock
      {"m/d/yyyy", US(), "8/12/2026"},
      {"ddd dddd mmm", US(), "Wed Wednesday Aug"},
      {"ddd dddd", GermanDates(), "Mi Mittwoch"},
      {"'Month' mm \"at\" h", US(), "Month 08 at 21"},
      {"ddddd", GermanDates(), "12.08.2026"},
      {"dddddd", GermanDates(), "Mittwoch, 12. August 2026"},
      {"c", US(), "8/12/2026 9:41:07 PM"},
      {"", GermanDates(), "12.08.2026 21:41:07"},
      {"t", US(), "9:41 PM"},
      {"q!", US(), "q!"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(FormatDateTime(r.format, kEvening, r.settings), r.expected) << r.format;

  TDateTime midnightish = EncodeDate(2026, 8, 12) + EncodeTime(0, 5, 0, 0);
  EXPECT_EQ(FormatDateTime("h:nn am/pm", midnightish, US()), "12:05 am");
  EXPECT_EQ(FormatDateTime("h:nn", midnightish, US()), "0:05");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 8, 12), US()), "8/12/2026");  // no time at midnight
  EXPECT_EQ(DateToStr(kEvening, GermanDates()), "12.08.2026");
  EXPECT_EQ(TimeToStr(kEvening, GermanDates()), "21:41:07");
}

TEST(Dates, ADesignatorBeforeTheHourPutsItOnTheTwelveHourClock) {
  TFormatSettings us = US();
  // The hour must be converted although its designator came earlier: 0 and 12 both print as 12,
  // and only AM or PM tells them apart.
  struct Row {
    const char* format;
    int hour, min;
    const char* expected;
  } rows[] = {
      {"AMPM h:mm", 13, 5, "PM 1:05"},
      {"AMPM h:mm", 0, 5, "AM 12:05"},
      {"AMPM hh:mm", 12, 0, "PM 12:00"},
      {"AMPM h:mm", 11, 59, "AM 11:59"},
      {"am/pm h:mm", 23, 1, "pm 11:01"},
      {"a/p h", 15, 0, "p 3"},
      {"AMPM h:mm:ss", 21, 41, "PM 9:41:00"},
      // A designator is used by one hour only: the next one stands alone.
      {"AMPM h:mm, h", 13, 5, "PM 1:05, 13"},
  };
  for (const Row& r : rows) {
    TDateTime t = EncodeTime(r.hour, r.min, 0, 0);
    AnsiString text = FormatDateTime(r.format, t, us);
    EXPECT_EQ(text, r.expected) << r.format;
  }
  // The time formats a designator-first locale gets read back what they wrote.
  us.ShortTimeFormat = "AMPM h:mm";
  us.LongTimeFormat = "AMPM h:mm:ss";
  // These hours lie around midnight and noon, where a twelve-hour clock is easily misread: 0:05 is
  // written as "AM 12:05:00" and must not come back as 12:05.
  for (int hour : {0, 1, 11, 12, 13, 23}) {
    TDateTime t = EncodeTime(hour, 5, 0, 0);
    AnsiString text = TimeToStr(t, us);
    EXPECT_NEAR(StrToTime(text, us), t, 1e-9) << text;
  }
}

TEST(Dates, StoredPatternsRoundTripUnderTheirSettings) {
  struct Row {
    const char* pattern;
    TFormatSettings settings;
  } rows[] = {{"mm/dd/yyyy", US()}, {"dd/mm/yyyy", GermanDates()}, {"yyyy/mm/dd", Iso()}};
  // The patterns write no fraction of a second, so the quarter second is cut off before comparing.
  // The short stamp drops the seconds too, hence the 7 seconds taken away below.
  const TDateTime seconds = std::floor(kEvening * SecsPerDay) / SecsPerDay;
  for (const Row& r : rows) {
    // The calls below pass no settings and use the global ones. Each pattern has the same order of
    // day, month and year as its settings, without which the text would read back as another date.
    TScopedFormatSettings scoped(r.settings);
    AnsiString date = FormatDateTime(r.pattern, kEvening);
    EXPECT_DOUBLE_EQ(StrToDate(date), 46246) << date;
    AnsiString stamp = FormatDateTime(AnsiString(r.pattern) + " hh:mm:ss AM/PM", kEvening);
    EXPECT_NEAR(StrToDateTime(stamp), seconds, 1e-9) << stamp;
    AnsiString shortStamp = FormatDateTime(AnsiString(r.pattern) + " hh:mm AM/PM", kEvening);
    EXPECT_NEAR(StrToDateTime(shortStamp), seconds - 7.0 / SecsPerDay, 1e-9) << shortStamp;
    EXPECT_DOUBLE_EQ(StrToDate(DateToStr(kEvening)), 46246);
  }
}

TEST(Dates, ReadingDatesAndTimes) {
  TScopedClock clock([] { return kEvening; });
  const TFormatSettings us = US();
  // The fixed clock supplies the missing year in "8/12" and places two-digit years: with 2026 as
  // the current year, 76 is 1976 while 75 is 2075. Four digits are taken literally, so "0099" is
  // the year 99. -1 is itself a valid date, 1899-12-29, so that day cannot be used as a row.
  struct Row {
    const char* text;
    TDateTime expected;  // -1: not a date
  } dates[] = {
      {"8/12/2026", 46246},
      {" 8 / 12 / 2026 ", 46246},
      {"8/12", 46246},  // month and day of the current year
      {"1/2/30", EncodeDate(2030, 1, 2)},
      {"1/2/76", EncodeDate(1976, 1, 2)},
      {"1/2/75", EncodeDate(2075, 1, 2)},
      {"1/2/0099", EncodeDate(99, 1, 2)},
      {"13/45/2020", -1},
      {"2/29/2023", -1},
      {"8-12-2026", -1},
      {"8/12/2026x", -1},
      {"", -1},
  };
  for (const Row& r : dates) {
    TDateTime v = -1;
    bool ok = TryStrToDate(r.text, v, us);
    EXPECT_EQ(ok, r.expected != -1) << r.text;
    if (ok) {
      EXPECT_DOUBLE_EQ(v, r.expected) << r.text;
    }
  }
  EXPECT_DOUBLE_EQ(StrToDate("12.08.2026", GermanDates()), 46246);
  EXPECT_DOUBLE_EQ(StrToDate("2026-08-12", Iso()), 46246);
  try {
    StrToDate("13/45/2020", us);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'13/45/2020' is not a valid date");
  }

  // With a designator the hour must lie between 1 and 12, so "13:00 PM" and "0:00 AM" fail, while
  // 12 AM is 0. The designator may stand first, and a lone number is an hour. Digits after the
  // point are a number of milliseconds, not a decimal fraction: 3.5 means 3 seconds and 5
  // milliseconds, hence 3.005.
  struct TimeRow {
    const char* text;
    double expectedHours;  // -1: not a time
  } times[] = {
      {"12:30 PM", 12.5},
      {"12:00 AM", 0},
      {"1:15:30 am", 1.2583333333},
      {"PM 3:00", 15},
      {"21:41", 21 + 41 / 60.0},
      {"7", 7},
      {"13:00 PM", -1},
      {"0:00 AM", -1},
      {"25:00", -1},
      {"10:61", -1},
      {"10:", -1},
      {"1:02:03.5", 1 + 2 / 60.0 + 3.005 / 3600},
  };
  for (const TimeRow& r : times) {
    TDateTime v = -1;
    bool ok = TryStrToTime(r.text, v, us);
    EXPECT_EQ(ok, r.expectedHours >= 0) << r.text;
    if (ok) {
      EXPECT_NEAR(v * 24, r.expectedHours, 1e-6) << r.text;
    }
  }
  EXPECT_THROW(StrToTime("x", us), EConvertError);

  EXPECT_NEAR(StrToDateTime("8/12/2026 9:41 PM", us), 46246 + (21 + 41 / 60.0) / 24, 1e-9);
  EXPECT_NEAR(StrToDateTime("9:41 PM", us), (21 + 41 / 60.0) / 24, 1e-9);  // a time alone
  EXPECT_DOUBLE_EQ(StrToDateTime("8/12/2026", us), 46246);
  try {
    StrToDateTime("8/12/2026 nine", us);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'8/12/2026 nine' is not a valid date and time");
  }
}

TEST(FormatSettingsTest, ReadFromTheSystemLocale) {
  TFormatSettings us =
      GetLocaleFormatSettings(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
  EXPECT_EQ(us.ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(us.DateSeparator, '/');
  EXPECT_EQ(us.TimeSeparator, ':');
  EXPECT_EQ(us.DecimalSeparator, '.');
  EXPECT_EQ(us.ThousandSeparator, ',');
  EXPECT_EQ(us.CurrencyString, "$");
  EXPECT_EQ(us.CurrencyDecimals, 2);
  EXPECT_EQ(us.CurrencyFormat, 0);
  EXPECT_EQ(us.TimeAMString, "AM");
  EXPECT_EQ(us.ShortTimeFormat, "h:mm AMPM");
  EXPECT_EQ(us.LongTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(us.LongMonthNames[0], "January");
  EXPECT_EQ(us.ShortDayNames[0], "Sun");
  EXPECT_EQ(us.LongDayNames[6], "Saturday");
  // This counts from 0 for Monday, so 6 is Sunday, unlike the day names, where 0 is Sunday.
  EXPECT_EQ(us.FirstDayOfWeek, 6);

  TFormatSettings de =
      GetLocaleFormatSettings(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
  EXPECT_EQ(de.ShortDateFormat.substr(0, 1), "d");  // Windows says "dd.MM.yyyy", Wine "d.M.yyyy"
  EXPECT_EQ(de.DateSeparator, '.');
  EXPECT_EQ(de.DecimalSeparator, ',');
  EXPECT_EQ(de.ThousandSeparator, '.');
  EXPECT_EQ(de.ShortTimeFormat, "hh:mm");
  EXPECT_EQ(de.LongDayNames[0], "Sonntag");
  EXPECT_EQ(de.FirstDayOfWeek, 0);
  // A date written and read with the settings the locale gives.
  EXPECT_DOUBLE_EQ(StrToDate(DateToStr(46246, de), de), 46246);
  EXPECT_DOUBLE_EQ(StrToDate("12.08.2026", de), 46246);
}

class FormatListener : public TObject {
 public:
  int calls = 0;
  void Changed(TObject*) { ++calls; }
};

TEST(FormatSettingsTest, ListenersHearEveryChange) {
  FormatListener a, b;
  AddFormatSettingsListener(TNotifyEvent(&a, &FormatListener::Changed));
  AddFormatSettingsListener(TNotifyEvent(&a, &FormatListener::Changed));  // kept once
  AddFormatSettingsListener(TNotifyEvent(&b, &FormatListener::Changed));
  {
    TScopedFormatSettings german(GermanDates());  // a change, and its undoing
    EXPECT_EQ(FormatSettings().DateSeparator, '.');
  }
  // One call for setting the German settings and one for putting the old ones back; the double
  // registration of a adds none.
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 2);
  RemoveFormatSettingsListener(TNotifyEvent(&a, &FormatListener::Changed));
  // Saved so that the global settings end as they were. Both calls below notify b, while a,
  // already removed, stays at 2.
  TFormatSettings saved = FormatSettings();
  UpdateFormatSettings();
  SetFormatSettings(saved);
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 4);
  // The registration holds the address of a local object, so it must be gone before the test
  // returns.
  RemoveFormatSettingsListener(TNotifyEvent(&b, &FormatListener::Changed));
}

}  // namespace
