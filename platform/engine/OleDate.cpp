/*
 * Converts between calendar dates, date texts and OLE day numbers, and counts intervals between
 * two such numbers. Reading runs a Scanner over the text into DateParts, checks the ranges and
 * hands the parts to EncodeDateTime. The way back goes through SplitValue, which DecodeDateTime
 * and DateDiff share, so formatting and counting agree on where a day begins. The caller's value
 * is written only when the whole text was accepted.
 */
#include "OleDate.h"

#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "OdaEngine.h"

namespace oda {

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as months 10 and 11 of the year before, so the leap day ends the
  // year and needs no case of its own.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
  // March, 31 for April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Calendar day number (days since 1899-12-30) and milliseconds of the day.
void SplitValue(double value, int64_t& dayNumber, int64_t& ms) {
  // Truncating, not flooring, keeps the day of a negative value: -1.25 is day -1 and a quarter of
  // a day, so 06:00 on 1899-12-29.
  double whole = std::trunc(value);
  dayNumber = static_cast<int64_t>(whole);
  ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  // A fraction just short of 1 rounds up to 86400000 ms, which becomes midnight of the next day;
  // without the carry the hour could come out as 24.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    dayNumber += 1;
  }
}

struct Scanner {
  std::string_view text;
  size_t pos = 0;
  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[pos]; }
  void SkipBlanks() {
    while (!AtEnd() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  bool Number(int& value, int& digits) {
    value = 0;
    digits = 0;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      // From the tenth digit on, digits are counted but no longer added, so value fits an int
      // however long the run is.
      if (digits < 9) value = value * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    return digits > 0;
  }
};

bool ValidDate(int y, int m, int d) {
  // The month test has to come before DaysInMonth, which uses the month as an array index.
  return y >= 100 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

int ExpandYear(int year, int digits) {
  if (digits > 2) return year;
  // Short years fall in 1930 to 2029: 29 becomes 2029, 30 becomes 1930.
  return year < 30 ? 2000 + year : 1900 + year;
}

// hh:mm[:ss] [AM|PM]
bool ParseTime(Scanner& s, DateParts& parts) {
  int h, m, sec = 0, digits;
  if (!s.Number(h, digits) || s.Peek() != ':') return false;
  ++s.pos;
  if (!s.Number(m, digits)) return false;
  if (s.Peek() == ':') {
    ++s.pos;
    if (!s.Number(sec, digits)) return false;
  }
  s.SkipBlanks();
  if (!s.AtEnd()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s.Peek())));
    if (c != 'A' && c != 'P') return false;
    ++s.pos;
    if (std::toupper(static_cast<unsigned char>(s.Peek())) == 'M') ++s.pos;
    // With a marker the hour has to be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 2 PM becomes
    // 14.
    if (h < 1 || h > 12) return false;
    if (c == 'A' && h == 12) h = 0;
    if (c == 'P' && h != 12) h += 12;
  }
  s.SkipBlanks();
  if (!s.AtEnd() || h > 23 || m > 59 || sec > 59) return false;
  parts.hour = h;
  parts.minute = m;
  parts.second = sec;
  return true;
}

bool IsDateSeparator(char c, char configured) {
  return c == configured || c == '/' || c == '-' || c == '.';
}

bool ParseDate(std::string_view text, int order, char separator, double& value) {
  Scanner s{text};
  s.SkipBlanks();
  DateParts parts;
  // A time alone is a time on day 0.
  size_t firstEnd = s.pos;
  while (firstEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[firstEnd])))
    ++firstEnd;
  if (firstEnd < text.size() && text[firstEnd] == ':') {
    if (!ParseTime(s, parts)) return false;
    // The date fields still hold their defaults, 1899-12-30, so "14:30" gives 52200 / 86400, about
    // 0.604.
    value = EncodeDateTime(parts);
    return true;
  }
  int n[3], digits[3], count = 0;
  while (count < 3) {
    if (!s.Number(n[count], digits[count])) return false;
    ++count;
    // Without a separator the date ends here: "3/5 14:30" stops at two numbers and leaves the time
    // for ParseTime, while "3/5/" fails on the missing third number.
    if (count == 3 || !IsDateSeparator(s.Peek(), separator)) break;
    ++s.pos;
  }
  if (count < 2) return false;
  int y, m, d;
  if (count == 2) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    y = now.wYear;
    bool dayFirst = order == ODA_DATE_DMY;
    m = dayFirst ? n[1] : n[0];
    d = dayFirst ? n[0] : n[1];
  } else if (digits[0] > 2 || order == ODA_DATE_YMD) {
    y = ExpandYear(n[0], digits[0]);
    m = n[1];
    d = n[2];
  } else if (order == ODA_DATE_DMY) {
    d = n[0];
    m = n[1];
    y = ExpandYear(n[2], digits[2]);
  } else {
    m = n[0];
    d = n[1];
    y = ExpandYear(n[2], digits[2]);
  }
  if (!ValidDate(y, m, d)) return false;
  parts.year = y;
  parts.month = m;
  parts.day = d;
  s.SkipBlanks();
  if (!s.AtEnd() && !ParseTime(s, parts)) return false;
  value = EncodeDateTime(parts);
  return true;
}

}  // namespace

DateSettings SystemDateSettings() {
  DateSettings settings;
  char format[80] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, format, sizeof format) > 0) {
    char first = static_cast<char>(std::tolower(static_cast<unsigned char>(format[0])));
    settings.order = first == 'd' ? ODA_DATE_DMY : first == 'y' ? ODA_DATE_YMD : ODA_DATE_MDY;
    for (const char* p = format; *p; ++p)
      if (!std::isalpha(static_cast<unsigned char>(*p)) && *p != '\'' && *p != ' ') {
        settings.separator = *p;
        break;
      }
  }
  return settings;
}

double EncodeDateTime(const DateParts& p) {
  double day = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) - kOleEpoch);
  double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  // Before day 0 the time is taken away from the day, as SplitValue expects: 06:00 on 1899-12-29
  // is -1 - 0.25 = -1.25.
  return day >= 0 ? day + time : day - time;
}

DateParts DecodeDateTime(double value) {
  int64_t dayNumber, ms;
  SplitValue(value, dayNumber, ms);
  DateParts p;
  CivilFromDays(dayNumber + kOleEpoch, p.year, p.month, p.day);
  // SplitValue has rounded to the millisecond, so a time stored a hair below a full second does
  // not lose that second here.
  int64_t seconds = ms / 1000;
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

bool ParseDateText(std::string_view text, const DateSettings& settings, double& value) {
  return ParseDate(text, settings.order, settings.separator, value);
}

bool ParseDateLiteral(std::string_view text, double& value) {
  return ParseDate(text, ODA_DATE_MDY, '/', value);
}

std::string FormatDateText(double value, const DateSettings& settings) {
  DateParts p = DecodeDateTime(value);
  char buffer[64];
  char sep = settings.separator;
  if (settings.order == ODA_DATE_DMY)
    std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%04d", p.day, sep, p.month, sep, p.year);
  else if (settings.order == ODA_DATE_YMD)
    std::snprintf(buffer, sizeof buffer, "%04d%c%02d%c%02d", p.year, sep, p.month, sep, p.day);
  else
    std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%04d", p.month, sep, p.day, sep, p.year);
  std::string text = buffer;
  // A value at midnight gives the date alone, while a bare time still prints with the date of day
  // 0.
  if (p.hour || p.minute || p.second) {
    std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", p.hour, p.minute, p.second);
    text += buffer;
  }
  return text;
}

double CurrentDateTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return EncodeDateTime(
      DateParts{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

bool DateDiff(std::string_view interval, double a, double b, int64_t& result) {
  std::string unit;
  for (char c : interval) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int64_t dayA, msA, dayB, msB;
  SplitValue(a, dayA, msA);
  SplitValue(b, dayB, msB);
  DateParts pa = DecodeDateTime(a), pb = DecodeDateTime(b);
  // Day of the week with Sunday 0; day 0 (1899-12-30) was a Saturday.
  auto weekday = [](int64_t day) { return ((day + 6) % 7 + 7) % 7; };
  // These units compare calendar fields, not elapsed time: from 2024-12-31 to 2025-01-01 is one
  // year, one quarter and one month.
  if (unit == "yyyy")
    result = pb.year - pa.year;
  else if (unit == "q")
    result = (pb.year * 4 + (pb.month - 1) / 3) - (pa.year * 4 + (pa.month - 1) / 3);
  else if (unit == "m")
    result = (pb.year * 12 + pb.month) - (pa.year * 12 + pa.month);
  else if (unit == "d" || unit == "y")
    result = dayB - dayA;
  else if (unit == "w")
    result = (dayB - dayA) / 7;
  else if (unit == "ww")
    result = ((dayB - weekday(dayB)) - (dayA - weekday(dayA))) / 7;
  else if (unit == "h")
    result = (dayB * 24 + msB / 3600000) - (dayA * 24 + msA / 3600000);
  else if (unit == "n")
    result = (dayB * 1440 + msB / 60000) - (dayA * 1440 + msA / 60000);
  else if (unit == "s")
    result = (dayB * 86400 + msB / 1000) - (dayA * 86400 + msA / 1000);
  else
    return false;
  return true;
}

}  // namespace oda
