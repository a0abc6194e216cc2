/*
 * Converts between calendar fields, SYSTEMTIME, text and TDateTime, a double holding whole days
 * from 1899-12-30 with the time of day as its fraction. Decoding goes through one split into day
 * and milliseconds, so date and time agree on rounding; encoding checks ranges first, and the
 * throwing functions wrap the Try ones. Formatting walks a format string and recurses into formats
 * held in the settings, while reading moves a cursor through the text, guided by the same
 * settings. The current time comes from a replaceable clock, which also gives the reader its
 * missing years and centuries.
 */
#include "DateUtils.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "SysUtils.h"

namespace {

const char* const SInvalidDate = "'%s' is not a valid date";
const char* const SInvalidTime = "'%s' is not a valid time";
const char* const SInvalidDateTime = "'%s' is not a valid date and time";

constexpr int64_t kDaysFrom1970To1899 = -25569;  // 1899-12-30 counted from 1970-01-01

// Proleptic Gregorian calendar arithmetic on day numbers since 1970-01-01.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as months of the previous year, which puts the leap day at the very
  // end of the counted year.
  y -= m <= 2;
  // Division rounds towards zero, so a negative year is shifted first to get the floor: -1 gives
  // era -1 and yoe 399, keeping yoe in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Months run from March as 0 to February as 11; (153 * month + 2) / 5 is the number of days
  // before each: 0, 31, 61, 92 and so on.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 moves the origin from 0000-03-01 to 1970-01-01: for
  // that day, 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, or the last day of a leap cycle would spill
  // into the next year. Day 135080 of an era gives 134991 / 365 = 369.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of DaysFromCivil: doy 306 gives mp 10, January, and day 306 - 306 +
  // 1 = 1.
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The calendar day (counted from 1899-12-30) and the milliseconds of the day.
void SplitDateTime(TDateTime dt, int64_t& day, int& msec) {
  // The fraction counts forward through the day whatever the sign: -1.25 is day -1 at 06:00, not
  // day -2 at 18:00.
  double whole = std::trunc(dt);
  day = static_cast<int64_t>(whole);
  // Most times have no exact binary fraction, so truncating could lose a millisecond. Rounding can
  // reach a full day: 0.9999999999 becomes day 1, msec 0.
  msec = static_cast<int>(std::llrint(std::fabs(dt - whole) * MSecsPerDay));
  if (msec >= MSecsPerDay) {  // rounded up into the next day
    msec -= MSecsPerDay;
    ++day;
  }
}

// Moves the time away from zero, as SplitDateTime expects: day -1 with 0.25 gives -1.25. Any whole
// days in time are dropped; date should be a whole number.
TDateTime CombineDateTime(TDateTime date, TDateTime time) {
  double t = std::fabs(time - std::trunc(time));
  return date >= 0 ? date + t : date - t;
}

bool StartsWithNoCase(const char* p, const char* token) {
  return _strnicmp(p, token, std::strlen(token)) == 0;
}

AnsiString TwoDigits(int v) { return Format("%.2d", {v}); }

class TDateFormatter {
 public:
  // Decodes the value once; Append and its nested calls then write to the same out_. The settings
  // are held by reference and must outlive the formatter.
  TDateFormatter(TDateTime dt, const TFormatSettings& fs) : fs_(fs) {
    DecodeDateFully(dt, year_, month_, day_, dow_);
    DecodeTime(dt, hour_, min_, sec_, msec_);
  }

  void Append(const AnsiString& format, int depth) {
    if (depth > 2) return;  // formats naming formats: stop runaway recursion
    const char* p = format.c_str();
    const char* end = p + format.size();
    // Local to one call, so an hour token in an outer format can't turn the M of a nested one into
    // minutes.
    char lastToken = ' ';
    // A designator met since the last hour token puts the next hour on the
    // 12-hour clock too ("AMPM h:mm", the order of locales that write it first).
    bool designatorBefore = false;
    while (p < end) {
      const char starter = *p;
      // Only the choice of case ignores letter case. Runs are counted on starter itself, so "Mm"
      // is two tokens.
      char token = (starter >= 'a' && starter <= 'z') ? char(starter - 32) : starter;
      if (token >= 'A' && token <= 'Z') {
        // M after an hour means minutes, as in "h:mm". Only letters update lastToken, so the colon
        // between them doesn't break the link.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // The number of format characters this token uses up; it stays 1 unless a case counts a run
      // or sets it.
      int count = 1;
      auto takeCount = [&] {
        while (p + count < end && p[count] == starter) ++count;
      };
      switch (token) {
        case 'Y':
          takeCount();
          out_ += count <= 2 ? TwoDigits(year_ % 100) : Format("%.4d", {year_});
          break;
        case 'M':
          takeCount();
          if (count <= 2)
            out_ += count == 1 ? IntToStr(month_) : TwoDigits(month_);
          else
            out_ += (count == 3 ? fs_.ShortMonthNames : fs_.LongMonthNames)[month_ - 1];
          break;
        case 'D':
          takeCount();
          switch (count) {
            case 1:
              out_ += IntToStr(day_);
              break;
            case 2:
              out_ += TwoDigits(day_);
              break;
            case 3:
              // dow_ is 1 for Sunday, so index 0 holds Sunday's name.
              out_ += fs_.ShortDayNames[dow_ - 1];
              break;
            case 4:
              out_ += fs_.LongDayNames[dow_ - 1];
              break;
            case 5:
              Append(fs_.ShortDateFormat, depth + 1);
              break;
            default:
              Append(fs_.LongDateFormat, depth + 1);
          }
          break;
        case 'H': {
          takeCount();
          int h = hour_;
          // The designator usually follows the hour, hence the look ahead. Hours 0 and 12 both
          // show as 12, and 15 as 3.
          if (designatorBefore || Use12HourClock(p + count, end)) {
            h %= 12;
            if (h == 0) h = 12;
          }
          designatorBefore = false;
          out_ += count == 1 ? IntToStr(h) : TwoDigits(h);
          break;
        }
        case 'N':
          takeCount();
          out_ += count == 1 ? IntToStr(min_) : TwoDigits(min_);
          break;
        case 'S':
          takeCount();
          out_ += count == 1 ? IntToStr(sec_) : TwoDigits(sec_);
          break;
        case 'Z':
          takeCount();
          out_ += count == 1 ? IntToStr(msec_) : Format("%.3d", {msec_});
          break;
        case 'T':
          takeCount();
          Append(count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
          break;
        case 'C':
          takeCount();
          Append(fs_.ShortDateFormat, depth + 1);
          // Midnight shows the date alone. Milliseconds aren't tested, so 00:00:00.500 also counts
          // as midnight.
          if (hour_ != 0 || min_ != 0 || sec_ != 0) {
            out_ += ' ';
            Append(fs_.LongTimeFormat, depth + 1);
          }
          break;
        case 'A':
          if (StartsWithNoCase(p, "AM/PM")) {
            out_.append(p + (hour_ >= 12 ? 3 : 0), 2);  // in the token's own letter case
            count = 5;
            designatorBefore = true;
          } else if (StartsWithNoCase(p, "A/P")) {
            out_ += p[hour_ >= 12 ? 2 : 0];
            count = 3;
            designatorBefore = true;
          } else if (StartsWithNoCase(p, "AMPM")) {
            // Unlike the two forms above, this one prints the strings of the settings, not the
            // letters of the format.
            out_ += hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
            count = 4;
            designatorBefore = true;
          } else {
            out_ += starter;
          }
          break;
        case '/':
          // A zero separator stands for none; adding it would put a NUL character into the text.
          if (fs_.DateSeparator) out_ += fs_.DateSeparator;
          break;
        case ':':
          if (fs_.TimeSeparator) out_ += fs_.TimeSeparator;
          break;
        case '\'':
        case '"': {
          // Only the same quote character closes the literal, so the other kind may appear inside
          // it. With no closing quote the rest of the format is literal, and count then takes p
          // exactly to end.
          const char* close = static_cast<const char*>(std::memchr(p + 1, starter, end - p - 1));
          if (!close) close = end;
          out_.append(p + 1, close);
          count = static_cast<int>(close - p) + (close < end ? 1 : 0);
          break;
        }
        default:
          out_ += starter;
      }
      p += count;
    }
  }

  const AnsiString& Text() const { return out_; }

 private:
  // An hour is on the 12-hour clock when the next "a" token outside quotes,
  // before any further hour token, is am/pm, a/p or ampm (or when one came
  // before it: see Append).
  static bool Use12HourClock(const char* p, const char* end) {
    // Letters inside quotes must not decide the clock: in "h 'at' a/p" the a of 'at' is passed
    // over and a/p is found.
    bool quoted = false;
    for (; p < end; ++p) {
      switch (*p) {
        case 'A':
        case 'a':
          if (!quoted)
            return StartsWithNoCase(p, "AM/PM") || StartsWithNoCase(p, "A/P") ||
                   StartsWithNoCase(p, "AMPM");
          break;
        case 'H':
        case 'h':
          if (!quoted) return false;
          break;
        case '\'':
        case '"':
          quoted = !quoted;
          break;
      }
    }
    return false;
  }

  const TFormatSettings& fs_;
  int year_, month_, day_, dow_, hour_, min_, sec_, msec_;
  AnsiString out_;
};

// ---- Reading dates and times ---------------------------------------------------

class TDateScanner {
 public:
  // Text and settings are held by reference and must outlive the scanner. A failed scan leaves
  // pos_ after the last piece accepted, so a second attempt needs to start from the beginning
  // again.
  TDateScanner(const AnsiString& s, const TFormatSettings& fs) : s_(s), fs_(fs) {}

  // Trailing blanks are allowed; callers use this to refuse any other leftover text.
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  void Rewind() { pos_ = 0; }

  // Reads three numbers, or two for a date in the current year. The short date format decides
  // their order: with 'D' first, "5/3" is 5 March.
  bool ScanDate(TDateTime& date) {
    int n1, n2, n3, l1, l2, l3;
    if (!(Number(n1, l1) && Char(fs_.DateSeparator) && Number(n2, l2))) return false;
    int year, month, day;
    const char order = DateOrder();
    if (Char(fs_.DateSeparator)) {
      if (!Number(n3, l3)) return false;
      int yearLen;
      switch (order) {
        case 'Y':
          year = n1, yearLen = l1, month = n2, day = n3;
          break;
        case 'D':
          year = n3, yearLen = l3, month = n2, day = n1;
          break;
        default:
          year = n3, yearLen = l3, month = n1, day = n2;
      }
      // The digits typed decide, not the value: "99" is given a century, while "0099" stays the
      // year 99.
      if (yearLen <= 2) year = CenturyOf(year);
    } else {
      year = CurrentYear();
      if (order == 'D')
        day = n1, month = n2;
      else
        month = n1, day = n2;
    }
    Char(fs_.DateSeparator);  // some date formats end with the separator
    return TryEncodeDate(year, month, day, date);
  }

  bool ScanTime(TDateTime& time) {
    // The marker may stand before or after the time. The second look happens only when the first
    // found none, so in "AM 9:30 PM" the PM is left over and AtEnd refuses the text.
    int base = AmPm();
    int hour, min = 0, sec = 0, msec = 0, len;
    if (!Number(hour, len)) return false;
    if (Char(fs_.TimeSeparator)) {
      if (!Number(min, len)) return false;
      if (Char(fs_.TimeSeparator)) {
        if (!Number(sec, len)) return false;
        if (Char(fs_.DecimalSeparator) && !Number(msec, len)) return false;
      }
    }
    if (base < 0) base = AmPm();
    if (base >= 0) {
      if (hour == 0 || hour > 12) return false;
      // The remainder makes 12 AM hour 0 and 12 PM hour 12; 3 PM becomes 15.
      hour = hour % 12 + base;
    }
    return TryEncodeTime(hour, min, sec, msec, time);
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  // Up to four digits; len is the count of digits read.
  bool Number(int& n, int& len) {
    SkipBlanks();
    size_t i = pos_;
    // A digit is taken only while n is below 1000, so n can't exceed 9999 or overflow: "20245"
    // yields 2024 and leaves the 5. Leading zeros count in len.
    n = 0;
    while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9' && n < 1000) n = n * 10 + (s_[i++] - '0');
    len = static_cast<int>(i - pos_);
    if (len == 0) return false;
    pos_ = i;
    return true;
  }

  bool Char(char c) {
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Word(const AnsiString& w) {
    SkipBlanks();
    // An empty word would match anywhere and make AmPm report a marker that isn't there. pos_
    // never passes the end of the text, so the unsigned subtraction can't wrap.
    if (w.empty() || s_.size() - pos_ < w.size() ||
        _strnicmp(s_.c_str() + pos_, w.c_str(), w.size()) != 0)
      return false;
    pos_ += w.size();
    return true;
  }

  // 0 for AM, 12 for PM, -1 for neither.
  int AmPm() {
    // The strings of the settings come first, with the English ones as a fallback.
    if (Word(fs_.TimeAMString) || Word("AM")) return 0;
    if (Word(fs_.TimePMString) || Word("PM")) return 12;
    return -1;
  }

  // 'Y', 'M' or 'D': the first of these letters in the short date format.
  char DateOrder() const {
    for (char c : fs_.ShortDateFormat) {
      // Clearing this bit turns a lower-case ASCII letter into upper case.
      char u = static_cast<char>(c & 0xDF);
      if (u == 'E' || u == 'Y') return 'Y';
      if (u == 'M' || u == 'D') return u;
    }
    return 'M';
  }

  static int CurrentYear() {
    int y, m, d;
    DecodeDate(Now(), y, m, d);
    return y;
  }

  int CenturyOf(int twoDigitYear) const {
    int current = CurrentYear();
    int window = fs_.TwoDigitYearCenturyWindow;
    if (window <= 0) return current / 100 * 100 + twoDigitYear;
    // The result lies in the 100 years starting at pivot. With current 2020 and a window of 50,
    // pivot is 1970: 75 gives 1975, while 30 gives 1930, which is too early and becomes 2030.
    int pivot = current - window;
    int year = pivot / 100 * 100 + twoDigitYear;
    return year < pivot ? year + 100 : year;
  }

  const AnsiString& s_;
  const TFormatSettings& fs_;
  size_t pos_ = 0;
};

// A function-local static is constructed on first use, so it is ready even for calls made during
// static initialization. The reference lets SetClock replace it.
TClockFunc& Clock() {
  static TClockFunc clock;
  return clock;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Leaves date untouched on failure. The month is checked before the day, whose limit depends on
// it.
bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  // Subtracting the negative offset adds 25569, so 1970-01-01 becomes 25569.0.
  date = static_cast<double>(DaysFromCivil(year, month, day) - kDaysFrom1970To1899);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

// Upper limits are exclusive: 24:00 and a leap second of 60 are refused, and time then keeps its
// old value.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
      msec >= 1000)
    return false;
  // The 60.0 keeps the sum in floating point. 06:00 is 21600000 ms, a quarter of a day, so 0.25.
  time = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t))
    throw EConvertError("Invalid argument to time encode");
  return t;
}

bool DecodeDateFully(TDateTime date, int& year, int& month, int& day, int& dow) {
  int64_t d;
  int msec;
  SplitDateTime(date, d, msec);
  CivilFromDays(d + kDaysFrom1970To1899, year, month, day);
  // The remainder is negative for days before 1899-12-30, and adding 7 brings it back into range.
  // Day 0 gives 13 % 7 + 1 = 7, with Sunday as 1.
  dow = static_cast<int>(((d % 7) + 7 + 6) % 7) + 1;  // day 0 was a Saturday
  return IsLeapYear(year);
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  int dow;
  DecodeDateFully(date, year, month, day, dow);
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
  int64_t d;
  int ms;
  SplitDateTime(time, d, ms);
  hour = ms / 3600000;
  min = ms / 60000 % 60;
  sec = ms / 1000 % 60;
  msec = ms % 1000;
}

int DayOfWeek(TDateTime date) {
  int y, m, d, dow;
  DecodeDateFully(date, y, m, d, dow);
  return dow;
}

TDateTime IncMonth(TDateTime date, int months) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  // Counting months from year 0 turns the carry into a division. 2023-01-31 plus 1 month is 24277,
  // giving year 2023 and month 2, and the day is cut to 28.
  int total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = total % 12 + 1;
  d = std::min(d, DaysInAMonth(y, m));
  // Throws EConvertError when the new year falls outside 1..9999.
  TDateTime result = EncodeDate(y, m, d);
  // EncodeDate yields midnight, so the time of day is copied back from the original value.
  ReplaceTime(result, date);
  return result;
}

void ReplaceTime(TDateTime& date, TDateTime newTime) {
  date = CombineDateTime(std::trunc(date), newTime);
}

// wDayOfWeek is ignored, and fields out of range throw EConvertError from the encoders.
TDateTime SystemTimeToDateTime(const SYSTEMTIME& st) {
  return CombineDateTime(EncodeDate(st.wYear, st.wMonth, st.wDay),
                         EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

void DateTimeToSystemTime(TDateTime dt, SYSTEMTIME& st) {
  int y, m, d, dow, h, n, s, ms;
  DecodeDateFully(dt, y, m, d, dow);
  DecodeTime(dt, h, n, s, ms);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // SYSTEMTIME counts Sunday as 0, while dow starts at 1.
  st.wDayOfWeek = static_cast<WORD>(dow - 1);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(n);
  st.wSecond = static_cast<WORD>(s);
  st.wMilliseconds = static_cast<WORD>(ms);
}

TDateTime Now() {
  // An installed clock replaces the system's local time here, and through here in Date, Time and
  // the year guessing of TDateScanner.
  if (Clock()) return Clock()();
  SYSTEMTIME st;
  GetLocalTime(&st);
  return SystemTimeToDateTime(st);
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime now = Now();
  // Before 1899-12-30 the fraction is negative, though the time of day is still its magnitude.
  return std::fabs(now - std::trunc(now));
}

TClockFunc SetClock(TClockFunc clock) {
  // Hands the old clock to the caller, who can restore it by passing it back. An empty clock
  // returns Now to the system time.
  TClockFunc previous = std::move(Clock());
  Clock() = std::move(clock);
  return previous;
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime dt) {
  return FormatDateTime(format, dt, FormatSettings());
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime dt, const TFormatSettings& settings) {
  TDateFormatter f(dt, settings);
  f.Append(format.empty() ? AnsiString("c") : format, 0);
  return f.Text();
}

AnsiString DateToStr(TDateTime date) { return DateToStr(date, FormatSettings()); }
AnsiString DateToStr(TDateTime date, const TFormatSettings& settings) {
  // Five d's expand to ShortDateFormat.
  return FormatDateTime("ddddd", date, settings);
}
AnsiString TimeToStr(TDateTime time) { return TimeToStr(time, FormatSettings()); }
AnsiString TimeToStr(TDateTime time, const TFormatSettings& settings) {
  // More than one t selects LongTimeFormat.
  return FormatDateTime("tt", time, settings);
}
AnsiString DateTimeToStr(TDateTime dt) { return DateTimeToStr(dt, FormatSettings()); }
AnsiString DateTimeToStr(TDateTime dt, const TFormatSettings& settings) {
  return FormatDateTime("c", dt, settings);
}

bool TryStrToDate(const AnsiString& s, TDateTime& value) {
  return TryStrToDate(s, value, FormatSettings());
}

bool TryStrToDate(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  TDateScanner scan(s, settings);
  TDateTime d;
  // The whole text must be used up, and value is written only after that, so a failure leaves it
  // as it was.
  if (!scan.ScanDate(d) || !scan.AtEnd()) return false;
  value = d;
  return true;
}

bool TryStrToTime(const AnsiString& s, TDateTime& value) {
  return TryStrToTime(s, value, FormatSettings());
}

bool TryStrToTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  TDateScanner scan(s, settings);
  TDateTime t;
  if (!scan.ScanTime(t) || !scan.AtEnd()) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(const AnsiString& s, TDateTime& value) {
  return TryStrToDateTime(s, value, FormatSettings());
}

bool TryStrToDateTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  TDateScanner scan(s, settings);
  TDateTime d, t = 0;
  // t stays 0 when the text ends after the date, which gives midnight.
  if (scan.ScanDate(d) && (scan.AtEnd() || (scan.ScanTime(t) && scan.AtEnd()))) {
    value = CombineDateTime(d, t);
    return true;
  }
  // Text that isn't a date with an optional time is tried again from its start as a time alone,
  // giving a value with day 0.
  return TryStrToTime(s, value, settings);
}

TDateTime StrToDate(const AnsiString& s) { return StrToDate(s, FormatSettings()); }
TDateTime StrToDate(const AnsiString& s, const TFormatSettings& settings) {
  TDateTime v;
  // The settings reach the Try function unchanged; the throw only adds the offending text to the
  // message.
  if (!TryStrToDate(s, v, settings)) throw EConvertError(SInvalidDate, {s});
  return v;
}

TDateTime StrToTime(const AnsiString& s) { return StrToTime(s, FormatSettings()); }
TDateTime StrToTime(const AnsiString& s, const TFormatSettings& settings) {
  TDateTime v;
  if (!TryStrToTime(s, v, settings)) throw EConvertError(SInvalidTime, {s});
  return v;
}

TDateTime StrToDateTime(const AnsiString& s) { return StrToDateTime(s, FormatSettings()); }
TDateTime StrToDateTime(const AnsiString& s, const TFormatSettings& settings) {
  TDateTime v;
  if (!TryStrToDateTime(s, v, settings)) throw EConvertError(SInvalidDateTime, {s});
  return v;
}
