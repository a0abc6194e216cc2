/*
 * Builds currency formats, finds the start of a week and compares texts regardless of case; the
 * shorter overloads fetch the locale's settings or first weekday and call the full ones.
 */
#include "kxDataUtils.h"

AnsiString GetCurrencyDisplayFormat() { return GetCurrencyDisplayFormat(FormatSettings()); }

AnsiString GetCurrencyDisplayFormat(const TFormatSettings& Settings) {
  AnsiString number = ",0." + AnsiString(Settings.CurrencyDecimals, '0');
  AnsiString symbol;
  // Separators in the symbol would be read as parts of the number format.
  for (char c : Settings.CurrencyString) {
    if (c == ',' || c == '.')
      symbol += AnsiString("'") + c + "'";
    else
      symbol += c;
  }
  // Returns early because layouts 2 and 3 would add a stray space.
  if (symbol.empty()) return number;
  switch (Settings.CurrencyFormat) {
    case 1:
      return number + symbol;
    case 2:
      return symbol + " " + number;
    case 3:
      return number + " " + symbol;
    default:
      return symbol + number;
  }
}

int GetLocaleFirstWeekDay() {
  char buffer[4] = "0";
  if (GetLocaleInfoA(GetThreadLocale(), LOCALE_IFIRSTDAYOFWEEK, buffer, sizeof(buffer)) == 0 ||
      buffer[0] < '0' || buffer[0] > '6')
    buffer[0] = '0';
  // The locale counts from Monday.
  return (buffer[0] - '0' + 1) % 7;
}

TDateTime GetStartOfWeek(TDateTime Date) { return GetStartOfWeek(Date, GetLocaleFirstWeekDay()); }

TDateTime GetStartOfWeek(TDateTime Date, int FirstWeekDay) {
  // Turns 1 (Sunday) to 7 into 0 to 6. With weeks starting on Monday (1), a Sunday (0) goes back 7
  // - 1 = 6 days and a Wednesday (3) goes back 2.
  const int day = DayOfWeek(Date) - 1;
  return day < FirstWeekDay ? DatePart(Date) - 7 + (FirstWeekDay - day)
                            : DatePart(Date) - (day - FirstWeekDay);
}

double DatePart(TDateTime DateTime) { return Int(DateTime); }

double TimePart(TDateTime DateTime) { return Frac(DateTime); }

bool DataCompareText(const AnsiString& Text, const AnsiString& SubText, bool Partial) {
  const AnsiString text = AnsiUpperCase(Text);
  const AnsiString sub = AnsiUpperCase(SubText);
  // An empty SubText skips the prefix test, which would match any text, and so equals only an
  // empty Text.
  if (Partial && !sub.empty()) return text.starts_with(sub);
  return text == sub;
}
