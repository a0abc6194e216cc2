/*
 * Turns typed text into dates and dates into text, on top of small year, month and day
 * calculations. Smart input runs from SmartTextToDate to ParseDateWord, which asks FindDateWord
 * for the leading word; text without such a word goes to the variant conversion instead.
 * BuildSmartInputPattern writes the regular expression for the same input from a display format
 * and the same word table. The routines pass no state to each other: format settings, word texts
 * and the format controller are asked for at the time of the call.
 */
#include "kxDateUtils.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "DateUtils.h"
#include "Variants.h"
#include "kxClasses.h"
#include "kxDataUtils.h"
#include "kxDataConsts.h"
#include "kxFormatController.h"

namespace {

// DateWord indexes this table with the dw constants, so both must keep the same order.
// ParseDateWord also calculates with the positions: Sunday is 3 and the first day of the week is
// 10.
const TResStringRec* const kDateWords[DateWordCount] = {
    &SkxDateToday,   &SkxDateYesterday, &SkxDateTomorrow, &SkxDateSunday, &SkxDateMonday,
    &SkxDateTuesday, &SkxDateWednesday, &SkxDateThursday, &SkxDateFriday, &SkxDateSaturday,
    &SkxDateFirst,   &SkxDateSecond,    &SkxDateThird,    &SkxDateFourth, &SkxDateFifth,
    &SkxDateSixth,   &SkxDateSeventh,   &SkxDateBom,      &SkxDateEom,    &SkxDateNow};

AnsiString QuotedDateSeparator() { return AnsiString("'") + FormatSettings().DateSeparator + "'"; }

}  // namespace

void DecrementYearMonth(int& AYear, int& AMonth) {
  if (--AMonth < 1) {
    AMonth = 12;
    --AYear;
  }
}

void IncrementYearMonth(int& AYear, int& AMonth) {
  if (++AMonth > 12) {
    AMonth = 1;
    ++AYear;
  }
}

int ShiftYearMonth(int& AYear, int& AMonth, int ADelta) {
  int before = AYear;
  AYear += ADelta / 12;
  // The remainder takes the sign of ADelta and lies within -11 to 11, so a month of 1 to 12 lands
  // in -10 to 23 and one correction is enough. February 2004 moved by -14 gives year 2003 and
  // month 0, which becomes December 2002; the result is -2.
  AMonth += ADelta % 12;
  if (AMonth <= 0) {
    AMonth += 12;
    --AYear;
  } else if (AMonth > 12) {
    AMonth -= 12;
    ++AYear;
  }
  return AYear - before;
}

int GetDatePart(int APart, TDateTime ADate) {
  int year, month, day;
  DecodeDate(ADate, year, month, day);
  switch (APart) {
    case 0:
      return year;
    case 1:
      return month;
    default:
      return day;
  }
}

int MonthDayCount(int AYear, int AMonth) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AMonth == 2 && IsLeapYear(AYear)) return 29;
  // AMonth has to be 1 or more, since 0 would give the index -1.
  return days[(AMonth - 1) % 12];
}

int ClampDay(int AYear, int AMonth, int ADay) {
  // A day too low becomes the 1st and one too high the last of the month: 31 in February 2004
  // gives 29.
  if (ADay <= 0) return 1;
  return std::min(ADay, MonthDayCount(AYear, AMonth));
}

int64_t TruncDateTimeValue(TDateTime AValue) {
  // Values a hair below a whole day (from time arithmetic) count as that day.
  return static_cast<int64_t>(AValue + (AValue >= 0 ? 1e-11 : -1e-11));
}

TDateTime TimeOfDateTime(TDateTime AValue) {
  int hour, min, sec, msec;
  DecodeTime(AValue, hour, min, sec, msec);
  // Rebuilding the time from its decoded parts drops the date and leaves a value in whole
  // milliseconds.
  return EncodeTime(hour, min, sec, msec);
}

AnsiString DateWord(int AIndex) { return LoadResourceStringText(kDateWords[AIndex]); }

int FindDateWord(const AnsiString& AText) {
  std::vector<std::pair<AnsiString, int>> words;
  for (int i = 0; i < DateWordCount; ++i) words.emplace_back(DateWord(i), i);
  // Longer words come first so that a word which is the beginning of another cannot hide it. Equal
  // lengths are ordered by text.
  std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
    if (a.first.size() != b.first.size()) return a.first.size() > b.first.size();
    return AnsiCompareText(a.first, b.first) > 0;
  });
  for (const auto& [word, index] : words) {
    if (word.empty() || AText.size() < word.size()) continue;
    if (AnsiSameText(AText.substr(0, word.size()), word)) return index;
  }
  return -1;
}

bool ParseDateWord(const AnsiString& AText, TDateTime& ADate) {
  int index = FindDateWord(AText);
  if (index == -1) return false;
  TDateTime today = Date();
  // DayOfWeek counts Sunday as 1 up to Saturday as 7, and index - 2 puts the weekday words on that
  // scale. On a Wednesday (4) the word for Monday has index 4, so d is 2 - 4 = -2 and the result
  // lies 5 days ahead.
  int dow = DayOfWeek(today);
  int year, month, day;
  DecodeDate(today, year, month, day);
  TDateTime result;
  if (index == dwToday) {
    result = today;
  } else if (index == dwYesterday) {
    result = today - 1;
  } else if (index == dwTomorrow) {
    result = today + 1;
  } else if (index >= dwSunday && index <= dwSaturday) {
    // The next such weekday, today included.
    int d = (index - 2) - dow;
    result = today + (d >= 0 ? d : d + 7);
  } else if (index >= dwFirst && index <= dwSeventh) {
    // The n-th day of this week, counted from its Sunday.
    result = today - dow + (index - 9);
  } else if (index == dwBom) {
    result = EncodeDate(year, month, 1);
  } else if (index == dwEom) {
    result = EncodeDate(year, month, MonthDayCount(year, month));
  } else {
    result = Now();
  }
  // The offset counts days whatever the word is: "- 2" after the end of month word takes two days
  // off. Any other text after the word is ignored and the word alone decides.
  AnsiString rest = Trim(AText.substr(DateWord(index).size()));
  if (rest.size() > 1 && (rest[0] == '+' || rest[0] == '-')) {
    int offset;
    if (TryStrToInt(Trim(rest.substr(1)), offset)) result += rest[0] == '+' ? offset : -offset;
  }
  ADate = result;
  return true;
}

bool SmartTextToDate(const AnsiString& AText, TDateTime& ADate) {
  try {
    AnsiString text = Trim(AText);
    if (text.empty()) return false;
    if (FormatSettings().DateSeparator == '.') {
      // "31.12.2004" reads as three numbers.
      int replaced = 0;
      for (char& c : text)
        if (c == '.' && replaced < 2) {
          c = ' ';
          ++replaced;
        }
    }
    TDateTime result;
    if (!ParseDateWord(text, result)) result = VarToDateTime(Variant(text));
    if (!(result > -2147483648.0 && result < 2147483647.0)) return false;
    int year, month, day;
    DecodeDate(result, year, month, day);
    if (day == 0 || year >= 10000) return false;
    ADate = result;
    return true;
  } catch (const Exception&) {
    // Only an exception sets NullDate. The other failures leave ADate as it was, so callers must
    // go by the result.
    ADate = NullDate;
    return false;
  }
}

AnsiString DateToLocaleText(TDateTime ADate) {
  if (ADate == NullDate) return AnsiString();
  SYSTEMTIME st{};
  char buffer[256];
  try {
    DateTimeToSystemTime(ADate, st);
    LCID locale = GetThreadLocale();
    if (GetDateFormatA(locale, DATE_SHORTDATE, &st, nullptr, buffer, sizeof(buffer)) > 0) {
      AnsiString text = buffer;
      // A value at midnight shows the date alone. If the time cannot be formatted, the exception
      // leads to the variant conversion below, and a failure there gives an empty text.
      if (TimePart(ADate) != 0) {
        if (GetTimeFormatA(locale, 0, &st, nullptr, buffer, sizeof(buffer)) == 0)
          throw EConvertError("time");
        text += " " + AnsiString(buffer);
      }
      return text;
    }
  } catch (const Exception&) {
  }
  try {
    return VarToStr(VarFromDateTime(ADate));
  } catch (const Exception&) {
    return AnsiString();
  }
}

AnsiString DateToDisplayText(bool AShort, TDateTime ADate) {
  if (ADate == NullDate) return AnsiString();
  if (AShort) return FormatDateTime(GetFormatController()->ShortDateDisplayFormat(), ADate);
  return DateToLocaleText(ADate);
}

bool TextToDateTimeSafe(const AnsiString& AText, bool AUseVariant, TDateTime& ADate) {
  ADate = NullDate;
  try {
    ADate = AUseVariant ? VarToDateTime(Variant(AText)) : StrToDateTime(AText);
    return true;
  } catch (const EConvertError&) {
  } catch (const EVariantError&) {
  }
  ADate = NullDate;
  return false;
}

AnsiString BuildSmartInputPattern(bool AWithWords) {
  return BuildSmartInputPattern(AWithWords, GetFormatController()->DateDisplayFormat());
}

AnsiString BuildSmartInputPattern(bool AWithWords, const AnsiString& ADisplayFormat) {
  AnsiString format = AnsiLowerCase(ADisplayFormat);
  // A format with an era letter gets no pattern at all.
  if (format.find('g') != AnsiString::npos) return AnsiString();
  const TFormatSettings& settings = FormatSettings();
  bool y4 = format.find("yyyy") != AnsiString::npos;
  bool longMonths = format.find("mmmm") != AnsiString::npos;
  AnsiString pattern;
  std::size_t i = 0;
  bool first = true;
  auto isDateLetter = [](char c) { return c == 'd' || c == 'e' || c == 'm' || c == 'y'; };
  // The walk starts at the first character and makes one group for each run: "dd.mm.yyyy" gives
  // day, month and four-digit year. A format that begins with anything but a date letter gives an
  // empty pattern.
  while (i < format.size() && isDateLetter(format[i])) {
    char letter = format[i];
    if (!first) pattern += QuotedDateSeparator();
    first = false;
    switch (letter) {
      case 'd':
        pattern += "([012]?[1-9]|[123]0|31)";
        break;
      case 'e':
        if (y4)
          pattern += "\\d\\d\\d\\d";
        else if (settings.ShortDateFormat.find("ee") != AnsiString::npos)
          pattern += "\\d\\d";
        else
          pattern += "([1-9]?\\d)";
        break;
      case 'm': {
        pattern += "((0?[1-9]|1[012])|(";
        for (int m = 0; m < 12; ++m) {
          if (m) pattern += "|";
          pattern +=
              "'" + (longMonths ? settings.LongMonthNames[m] : settings.ShortMonthNames[m]) + "'";
        }
        pattern += "))";
        break;
      }
      default:
        pattern += y4 ? "\\d\\d\\d\\d" : "\\d\\d";
        break;
    }
    // Skip to the next different date letter.
    ++i;
    while (i < format.size() && !(isDateLetter(format[i]) && format[i] != letter)) ++i;
  }
  if (!AWithWords) return pattern;
  AnsiString words;
  for (int w = 0; w < DateWordCount; ++w) words += (w ? "|'" : "'") + DateWord(w) + "'";
  return "(" + pattern + ")|((" + words + ")((\\+|-)\\d(\\d(\\d(\\d?)?)?)?))";
}
