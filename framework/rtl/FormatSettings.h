// Regional format settings: separators, date and time formats, names of months
// and days, currency layout. The program-wide set is read from the thread
// locale; every routine that formats or parses with it also takes an explicit
// set, and tests replace the program-wide one with TScopedFormatSettings.
#pragma once

#include <windows.h>

#include <array>

#include "System.h"

struct TFormatSettings {
  // Currency layout: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; the negative layouts 0..15
  // follow the system's table (0 "($1)", 1 "-$1", ... 15 "(1 $)").
  unsigned char CurrencyFormat = 0;
  unsigned char NegCurrFormat = 0;
  unsigned char CurrencyDecimals = 2;
  AnsiString CurrencyString = "$";
  char ThousandSeparator = ',';  // 0 writes no separators
  char DecimalSeparator = '.';
  char DateSeparator = '/';  // what "/" in a date format stands for
  char TimeSeparator = ':';  // what ":" in a date format stands for
  char ListSeparator = ',';
  AnsiString ShortDateFormat = "M/d/yyyy";
  AnsiString LongDateFormat = "dddd, MMMM d, yyyy";
  AnsiString TimeAMString = "AM";
  AnsiString TimePMString = "PM";
  AnsiString ShortTimeFormat = "h:mm AMPM";
  AnsiString LongTimeFormat = "h:mm:ss AMPM";
  // Index 0 is January; for days index 0 is Sunday (DayOfWeek - 1).
  std::array<AnsiString, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<AnsiString, 12> LongMonthNames{"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  std::array<AnsiString, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<AnsiString, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
  // The locale's first day of the week as the system numbers it: 0 Monday .. 6 Sunday.
  int FirstDayOfWeek = 6;
  // Two-digit years read by StrToDate fall within this many years before the
  // current year and the rest of the century after it; 0 keeps the current century.
  int TwoDigitYearCenturyWindow = 50;
};
// The default-constructed set is the United States one.

// Reads the settings of a locale with GetLocaleInfoA.
TFormatSettings GetLocaleFormatSettings(LCID locale);

// The program-wide settings.
const TFormatSettings& FormatSettings();
// Replaces the program-wide settings and notifies the listeners.
void SetFormatSettings(const TFormatSettings& settings);
// Re-reads the program-wide settings from the thread locale (after the system's
// "intl" settings change) and notifies the listeners.
void UpdateFormatSettings();
// Listeners are called with a nil Sender after every change, in the order they
// were added; adding one twice keeps one entry.
void AddFormatSettingsListener(const TNotifyEvent& listener);
void RemoveFormatSettingsListener(const TNotifyEvent& listener);

// Replaces the program-wide settings for its lifetime (tests).
class TScopedFormatSettings {
 public:
  explicit TScopedFormatSettings(const TFormatSettings& settings);
  ~TScopedFormatSettings();
  TScopedFormatSettings(const TScopedFormatSettings&) = delete;
  TScopedFormatSettings& operator=(const TScopedFormatSettings&) = delete;

 private:
  TFormatSettings saved_;
};
