// Date routines shared by the date editors, the filter and the data layer,
// and smart date input: a date typed in any regional form, or one of twenty
// date words ("today", weekday names, "eom"...) with an optional day offset.
#pragma once

#include "SysUtils.h"

// The date value that means no date.
inline constexpr TDateTime NullDate = -700000;

// The date words, in their fixed order.
enum : int {
  dwToday,
  dwYesterday,
  dwTomorrow,
  dwSunday,
  dwMonday,
  dwTuesday,
  dwWednesday,
  dwThursday,
  dwFriday,
  dwSaturday,
  dwFirst,
  dwSecond,
  dwThird,
  dwFourth,
  dwFifth,
  dwSixth,
  dwSeventh,
  dwBom,
  dwEom,
  dwNow,
  DateWordCount
};

void DecrementYearMonth(int& AYear, int& AMonth);
void IncrementYearMonth(int& AYear, int& AMonth);
// Moves by ADelta months; answers the whole years moved.
int ShiftYearMonth(int& AYear, int& AMonth, int ADelta);
// 0 year, 1 month, 2 day.
int GetDatePart(int APart, TDateTime ADate);
// IsLeapYear is the framework's (DateUtils.h), which also holds for negative years.
int MonthDayCount(int AYear, int AMonth);
int ClampDay(int AYear, int AMonth, int ADay);
int64_t TruncDateTimeValue(TDateTime AValue);
TDateTime TimeOfDateTime(TDateTime AValue);

// The current text of a date word (from the layer's resource texts).
AnsiString DateWord(int AIndex);
// The word the text begins with (longest first), or -1.
int FindDateWord(const AnsiString& AText);
// A date word with an optional "+n" or "-n" day offset.
bool ParseDateWord(const AnsiString& AText, TDateTime& ADate);
bool SmartTextToDate(const AnsiString& AText, TDateTime& ADate);
AnsiString DateToDisplayText(bool AShort, TDateTime ADate);
AnsiString DateToLocaleText(TDateTime ADate);
bool TextToDateTimeSafe(const AnsiString& AText, bool AUseVariant, TDateTime& ADate);
// The regular expression date editors check typed text with, from the
// format controller's date display format.
AnsiString BuildSmartInputPattern(bool AWithWords);
AnsiString BuildSmartInputPattern(bool AWithWords, const AnsiString& ADisplayFormat);
