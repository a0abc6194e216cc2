/*
 * Builds a set of regional formats from a Windows locale and keeps one such set for the whole
 * program, together with the listeners to call when it changes. Both live in a single
 * function-local object that is filled from the thread locale on first use. A change goes through
 * SetFormatSettings, which stores the new set before it calls the listeners, so they already read
 * the new values. The scoped class uses the same path to put a set in place and to restore the
 * previous one.
 */
#include "FormatSettings.h"

#include <algorithm>
#include <vector>

#include "SysUtils.h"

namespace {

// A failed call returns 0 and gives def. The length counts the terminating null, so a text that
// exists but is empty returns 1 and comes back empty, not as def.
AnsiString LocaleStr(LCID locale, LCTYPE type, const AnsiString& def) {
  char buf[256];
  int len = GetLocaleInfoA(locale, type, buf, sizeof(buf));
  return len > 0 ? AnsiString(buf) : def;
}

// The first character of a locale text; an empty text gives the default too.
char LocaleChar(LCID locale, LCTYPE type, char def) {
  AnsiString s = LocaleStr(locale, type, AnsiString());
  return s.empty() ? def : s[0];
}

int LocaleInt(LCID locale, LCTYPE type, int def) {
  return StrToIntDef(LocaleStr(locale, type, AnsiString()), def);
}

struct TProgramSettings {
  TFormatSettings settings = GetLocaleFormatSettings(GetThreadLocale());
  std::vector<TNotifyEvent> listeners;
};

TProgramSettings& Program() {
  static TProgramSettings program;
  return program;
}

// If A, B and C are registered and A removes B, the snapshot still holds B, but the search in the
// live list fails and only C is called next. A listener added during the round waits for the next
// change.
void NotifyListeners() {
  // A listener may remove itself or others: walk a snapshot, skipping removed ones.
  std::vector<TNotifyEvent> snapshot = Program().listeners;
  for (const TNotifyEvent& listener : snapshot) {
    const auto& live = Program().listeners;
    if (std::find(live.begin(), live.end(), listener) != live.end()) listener(nullptr);
  }
}

}  // namespace

TFormatSettings GetLocaleFormatSettings(LCID locale) {
  TFormatSettings fs;
  for (int i = 0; i < 12; ++i) {
    fs.ShortMonthNames[i] = LocaleStr(locale, LOCALE_SABBREVMONTHNAME1 + i, fs.ShortMonthNames[i]);
    fs.LongMonthNames[i] = LocaleStr(locale, LOCALE_SMONTHNAME1 + i, fs.LongMonthNames[i]);
  }
  // The system numbers days from Monday (1) to Sunday (7); ours start on Sunday.
  for (int i = 0; i < 7; ++i) {
    // Sunday is i = 0 and gives day 6, the system's seventh name; Monday is i = 1 and gives day 0,
    // its first.
    int day = (i + 6) % 7;
    fs.ShortDayNames[i] = LocaleStr(locale, LOCALE_SABBREVDAYNAME1 + day, fs.ShortDayNames[i]);
    fs.LongDayNames[i] = LocaleStr(locale, LOCALE_SDAYNAME1 + day, fs.LongDayNames[i]);
  }
  fs.CurrencyString = LocaleStr(locale, LOCALE_SCURRENCY, "");
  fs.CurrencyFormat = static_cast<unsigned char>(LocaleInt(locale, LOCALE_ICURRENCY, 0));
  fs.NegCurrFormat = static_cast<unsigned char>(LocaleInt(locale, LOCALE_INEGCURR, 0));
  fs.CurrencyDecimals = static_cast<unsigned char>(LocaleInt(locale, LOCALE_ICURRDIGITS, 0));
  fs.ThousandSeparator = LocaleChar(locale, LOCALE_STHOUSAND, ',');
  fs.DecimalSeparator = LocaleChar(locale, LOCALE_SDECIMAL, '.');
  fs.DateSeparator = LocaleChar(locale, LOCALE_SDATE, '/');
  fs.TimeSeparator = LocaleChar(locale, LOCALE_STIME, ':');
  fs.ListSeparator = LocaleChar(locale, LOCALE_SLIST, ',');
  fs.ShortDateFormat = LocaleStr(locale, LOCALE_SSHORTDATE, "m/d/yy");
  fs.LongDateFormat = LocaleStr(locale, LOCALE_SLONGDATE, "mmmm d, yyyy");
  fs.TimeAMString = LocaleStr(locale, LOCALE_S1159, "am");
  fs.TimePMString = LocaleStr(locale, LOCALE_S2359, "pm");
  // The time formats are built from the clock settings rather than taken from
  // the locale's pattern, so that they use only tokens the formatter knows.
  AnsiString hour = LocaleInt(locale, LOCALE_ITLZERO, 0) == 0 ? "h" : "hh";
  AnsiString prefix, postfix;
  // A value of 0 means a 12-hour clock. With no leading zero and the marker position 0 the results
  // are "h:mm AMPM" and "h:mm:ss AMPM"; a 24-hour clock with a leading zero gives "hh:mm" and
  // "hh:mm:ss".
  if (LocaleInt(locale, LOCALE_ITIME, 0) == 0) {
    if (LocaleInt(locale, LOCALE_ITIMEMARKPOSN, 0) == 0)
      postfix = " AMPM";
    else
      prefix = "AMPM ";
  }
  fs.ShortTimeFormat = prefix + hour + ":mm" + postfix;
  fs.LongTimeFormat = prefix + hour + ":mm:ss" + postfix;
  // Kept in the system's numbering, unlike the day name arrays: (FirstDayOfWeek + 1) % 7 gives the
  // array index, so 6 becomes 0, Sunday.
  fs.FirstDayOfWeek = LocaleInt(locale, LOCALE_IFIRSTDAYOFWEEK, 0);
  return fs;
}

const TFormatSettings& FormatSettings() { return Program().settings; }

void SetFormatSettings(const TFormatSettings& settings) {
  Program().settings = settings;
  NotifyListeners();
}

void UpdateFormatSettings() { SetFormatSettings(GetLocaleFormatSettings(GetThreadLocale())); }

void AddFormatSettingsListener(const TNotifyEvent& listener) {
  auto& list = Program().listeners;
  if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void RemoveFormatSettingsListener(const TNotifyEvent& listener) {
  auto& list = Program().listeners;
  list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

// The copy in saved_ is taken before the body replaces the set. Nested scopes must end in reverse
// order, or an older set comes back too late.
TScopedFormatSettings::TScopedFormatSettings(const TFormatSettings& settings)
    : saved_(FormatSettings()) {
  SetFormatSettings(settings);
}

TScopedFormatSettings::~TScopedFormatSettings() { SetFormatSettings(saved_); }
