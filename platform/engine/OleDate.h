// OLE date numbers (days since 1899-12-30, the time of day as the fraction;
// before that day the fraction counts forward from the negative day) and the
// date texts the engine reads and writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oda {

struct DateSettings {
  int order = 0;  // ODA_DATE_MDY, ODA_DATE_DMY or ODA_DATE_YMD
  char separator = '/';
};

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

// The order and separator of the user's short date format.
DateSettings SystemDateSettings();

double EncodeDateTime(const DateParts& parts);
DateParts DecodeDateTime(double value);

// Reads "03/05/2025", "2025-03-05 14:30", "3/5/25 2:30:00 PM", "14:30" with the
// settings' order for the date (a four-digit first number means year first).
bool ParseDateText(std::string_view text, const DateSettings& settings, double& value);

// #date# literals of the SQL dialect: month before day, or year first.
bool ParseDateLiteral(std::string_view text, double& value);

// The date in the settings' order with a four-digit year; the time follows
// ("hh:nn:ss") when the value has one.
std::string FormatDateText(double value, const DateSettings& settings);

// The local date and time to the second.
double CurrentDateTime();

// Counts the interval boundaries ("yyyy", "q", "m", "y", "d", "w", "ww", "h",
// "n", "s") between a and b; false for an unknown interval.
bool DateDiff(std::string_view interval, double a, double b, int64_t& result);

}  // namespace oda
