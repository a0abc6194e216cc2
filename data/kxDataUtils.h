// Helpers the filter, the summaries and the searches share: the currency
// display format, the first day of the week, date and time parts, and the
// case-insensitive text comparison of incremental search and lookup.
#pragma once

#include "SysUtils.h"

// A numeric format (",0.00" and the currency symbol, its "," and "." quoted)
// that shows a currency value as the settings' currency layout does.
AnsiString GetCurrencyDisplayFormat();
AnsiString GetCurrencyDisplayFormat(const TFormatSettings& Settings);

// The thread locale's first day of the week, 0 (Sunday) to 6 (Saturday).
int GetLocaleFirstWeekDay();
// Midnight of the last day on or before Date that is the first day of the
// week (the locale's, or FirstWeekDay counted 0 = Sunday).
TDateTime GetStartOfWeek(TDateTime Date);
TDateTime GetStartOfWeek(TDateTime Date, int FirstWeekDay);

// The whole days (truncated toward zero) and the fraction of a date-time.
double DatePart(TDateTime DateTime);
double TimePart(TDateTime DateTime);

// Compares upper-cased with the locale's mapping. With Partial and a
// non-empty SubText: Text starts with SubText; otherwise both are equal.
bool DataCompareText(const AnsiString& Text, const AnsiString& SubText, bool Partial);
