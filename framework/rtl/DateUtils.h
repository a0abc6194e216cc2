// Dates and times. A TDateTime is the OLE date: days since 1899-12-30 with the
// time of day as the fraction; before that day the whole part counts back and
// the fraction still counts forward (-1.25 is 1899-12-29 06:00).
// Text conversions use the program-wide format settings unless given a set.
#pragma once

#include <windows.h>

#include <functional>

#include "FormatSettings.h"

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;

// EConvertError "Invalid argument to date encode" / "... time encode" for
// values out of range (year 1..9999, a real day of the month, h < 24, n and
// s < 60, ms < 1000).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
// Also gives the day of the week (1 = Sunday); true in a leap year.
bool DecodeDateFully(TDateTime date, int& year, int& month, int& day, int& dow);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime date);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// The same day `months` later (or earlier); the day is cut to the month's
// length; the time of day is kept.
TDateTime IncMonth(TDateTime date, int months = 1);
// The date with the time of day of newTime.
void ReplaceTime(TDateTime& date, TDateTime newTime);

TDateTime SystemTimeToDateTime(const SYSTEMTIME& st);
void DateTimeToSystemTime(TDateTime dt, SYSTEMTIME& st);

// The clock: local time from the system, or from a function installed for tests.
using TClockFunc = std::function<TDateTime()>;
TDateTime Now();
TDateTime Date();  // Now without the time
TDateTime Time();  // Now without the date
// Installs a clock (an empty function restores the system clock); returns the previous one.
TClockFunc SetClock(TClockFunc clock);

class TScopedClock {
 public:
  explicit TScopedClock(TClockFunc clock) : saved_(SetClock(std::move(clock))) {}
  ~TScopedClock() { SetClock(std::move(saved_)); }
  TScopedClock(const TScopedClock&) = delete;
  TScopedClock& operator=(const TScopedClock&) = delete;

 private:
  TClockFunc saved_;
};

// Tokens (letter case does not matter): c; d dd ddd dddd ddddd dddddd; m mm mmm
// mmmm (minutes right after an hour token); yy yyyy; h hh; n nn; s ss; z zzz;
// t tt; am/pm a/p (12-hour clock, written in the case of the token); ampm
// (TimeAMString/TimePMString); "/" the date separator; ":" the time separator;
// text in quotes; every other character as it is. An empty format means "c".
AnsiString FormatDateTime(const AnsiString& format, TDateTime dt);
AnsiString FormatDateTime(const AnsiString& format, TDateTime dt, const TFormatSettings& settings);
AnsiString DateToStr(TDateTime date);  // ShortDateFormat
AnsiString DateToStr(TDateTime date, const TFormatSettings& settings);
AnsiString TimeToStr(TDateTime time);  // LongTimeFormat
AnsiString TimeToStr(TDateTime time, const TFormatSettings& settings);
AnsiString DateTimeToStr(TDateTime dt);  // "c": the time only when it is not midnight
AnsiString DateTimeToStr(TDateTime dt, const TFormatSettings& settings);

// Dates are read as two or three numbers separated by the date separator, in
// the order of ShortDateFormat (its first d, m or y); two numbers are month and
// day of the current year. Times are h[:n[:s[.z]]] with AM/PM before or after.
// Failures raise EConvertError "'s' is not a valid date" (time, date and time).
TDateTime StrToDate(const AnsiString& s);
TDateTime StrToDate(const AnsiString& s, const TFormatSettings& settings);
TDateTime StrToTime(const AnsiString& s);
TDateTime StrToTime(const AnsiString& s, const TFormatSettings& settings);
TDateTime StrToDateTime(const AnsiString& s);
TDateTime StrToDateTime(const AnsiString& s, const TFormatSettings& settings);
bool TryStrToDate(const AnsiString& s, TDateTime& value);
bool TryStrToDate(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(const AnsiString& s, TDateTime& value);
bool TryStrToTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDateTime(const AnsiString& s, TDateTime& value);
bool TryStrToDateTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
