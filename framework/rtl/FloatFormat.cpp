/*
 * Converts double, 80-bit and currency values to text and parses text back. On the way out a value
 * becomes a TDecimal, a sign with decimal digits and an exponent, and layout then works on those
 * digits rather than on binary arithmetic: DecimalToText serves the fixed styles, FormatDecimal
 * the format strings. On the way in ParseNumber checks the grammar and collects raw digits, and
 * each TextToFloat overload scales and range-checks them for its own target type, writing the
 * target only on success. The StrTo and TryStrTo routines wrap that result as an exception, a
 * default or a flag. Overloads without settings end up passing FormatSettings() on.
 */
#include "FloatFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "SysUtils.h"

namespace {

const char* const SInvalidFloat = "'%s' is not a valid floating point value";

// A finite number as decimal digits: value = +-0.d1d2...dn * 10^exponent, so
// `exponent` is the count of integer digits. No leading or trailing zero digits;
// zero has no digits.
struct TDecimal {
  enum TKind { kFinite, kNaN, kInfinite };
  TKind kind = kFinite;
  // Survives rounding to zero, so code that prints a sign has to test IsZero() as well, or -0.001
  // at two decimals would show as "-0.00".
  bool negative = false;
  AnsiString digits;
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }

  // Restores the digit rules after any change. Each leading zero removed lowers the exponent by
  // one, while trailing zeros go without touching it: "00120" with exponent 3 becomes "12" with
  // exponent 1, still 1.2.
  void Normalize() {
    size_t first = digits.find_first_not_of('0');
    if (first == AnsiString::npos) {
      digits.clear();
      exponent = 0;
      return;
    }
    digits.erase(0, first);
    exponent -= static_cast<int>(first);
    digits.erase(digits.find_last_not_of('0') + 1);
  }

  // Keeps `keep` significant digits, rounding half away from zero.
  void RoundDigits(int keep) {
    if (IsZero() || keep >= static_cast<int>(digits.size())) return;
    // A negative count means the first digit lies at least one place below the rounding position,
    // so the value is under a tenth of the last kept unit and cannot round up.
    if (keep < 0) {
      digits.clear();
      Normalize();
      return;
    }
    // With keep == 0 this looks at the first digit: 0.7 to no decimals keeps nothing, carries, and
    // becomes "1" with exponent 1.
    bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      // Carries through a run of nines. 9.96 at one decimal keeps "99", which turns into "00".
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // The carry ran off the front, so a new leading digit is needed and the number is one
        // place longer: "00" becomes "100" with exponent 2, which Normalize trims to "1", that is
        // 10.
        digits.insert(digits.begin(), '1');
        ++exponent;
      }
    }
    Normalize();
  }

  // The exponent counts the integer digits, so adding the decimals gives the significant digits to
  // keep: 123.456 at two decimals keeps 3 + 2 = 5. For small values the sum can be zero or
  // negative, which RoundDigits handles.
  void RoundDecimals(int decimals) { RoundDigits(exponent + decimals); }

  // The digit at a place: place 0 is the units, 1 the tens, -1 the tenths.
  char DigitAt(int place) const {
    // For 123.4 (digits "1234", exponent 3) place 0 gives index 2, the "3". Places outside the
    // stored digits read as '0', so callers can ask for padding on either side without range
    // checks.
    int index = exponent - 1 - place;
    return (index >= 0 && index < static_cast<int>(digits.size())) ? digits[index] : '0';
  }
};

TDecimal FromDouble(double v) {
  TDecimal d;
  if (std::isnan(v)) {
    d.kind = TDecimal::kNaN;
    return d;
  }
  // signbit also reports the sign of -0.0, so a zero may arrive here marked negative.
  d.negative = std::signbit(v);
  if (std::isinf(v)) {
    d.kind = TDecimal::kInfinite;
    return d;
  }
  // 18 significant digits: what the extended precision of the framework gives.
  char buf[40];
  // The sign is already stored, so the absolute value is printed and buf always starts with the
  // digit before the point.
  std::snprintf(buf, sizeof(buf), "%.17e", std::fabs(v));
  const char* e = std::strchr(buf, 'e');
  // Joins the digit before the point to those after it; buf + 2 steps over the first digit and the
  // point.
  d.digits = AnsiString(1, buf[0]) + AnsiString(static_cast<const char*>(buf + 2), e);
  // The printed form has one digit before the point while TDecimal has none, hence the extra 1:
  // 1.5e+00 is 0.15 * 10^1.
  d.exponent = std::atoi(e + 1) + 1;
  d.Normalize();
  return d;
}

TDecimal FromLongDouble(long double v) {
  TDecimal d;
  if (std::isnan(v)) {
    d.kind = TDecimal::kNaN;
    return d;
  }
  d.negative = std::signbit(v);
  if (std::isinf(v)) {
    d.kind = TDecimal::kInfinite;
    return d;
  }
  // 18 significant digits, as for doubles; the run-time's own printf knows
  // the 80-bit format, the system's does not.
  char buf[64];
  // The L modifier makes the argument a long double. An exponent of four digits still fits the
  // buffer easily.
  __mingw_snprintf(buf, sizeof(buf), "%.17Le", std::fabs(v));
  const char* e = std::strchr(buf, 'e');
  d.digits = AnsiString(1, buf[0]) + AnsiString(static_cast<const char*>(buf + 2), e);
  d.exponent = std::atoi(e + 1) + 1;
  d.Normalize();
  return d;
}

// Exact, with no floating-point step: the raw integer counts ten-thousandths, so its last four
// digits are decimals. Raw 12500 gives "12500" with exponent 1, then "125", that is 1.25; raw 5
// gets exponent -3, that is 0.0005.
TDecimal FromCurrency(Currency c) {
  TDecimal d;
  d.negative = c.Raw() < 0;
  // Negating in unsigned arithmetic also works for the lowest int64 value, whose magnitude does
  // not fit in int64_t.
  uint64_t magnitude = d.negative ? 0 - static_cast<uint64_t>(c.Raw()) : c.Raw();
  d.digits = std::to_string(magnitude);
  d.exponent = static_cast<int>(d.digits.size()) - 4;
  d.Normalize();
  return d;
}

// Expects a value that is not negative, since the zeros go in front of the whole text; callers
// pass the absolute exponent and write the sign themselves.
AnsiString Padded(int value, int minDigits) {
  AnsiString s = std::to_string(value);
  return static_cast<int>(s.size()) < minDigits ? AnsiString(minDigits - s.size(), '0') + s : s;
}

AnsiString Special(const TDecimal& d) {
  if (d.kind == TDecimal::kNaN) return "NAN";
  return d.negative ? "-INF" : "INF";
}

// The integer digits, "0" for none, with separators every three places.
AnsiString IntegerPart(const TDecimal& d, char thousand) {
  AnsiString s;
  // At least one place, so 0.5 gives "0" and not an empty text.
  int places = std::max(d.exponent, 1);
  for (int place = places - 1; place >= 0; --place) {
    s += d.DigitAt(place);
    // A separator follows each place divisible by three except the units, so 1234567 has them
    // after places 6 and 3. A thousand character of 0 turns them off.
    if (thousand && place > 0 && place % 3 == 0) s += thousand;
  }
  return s;
}

AnsiString FractionPart(const TDecimal& d, int count) {
  AnsiString s;
  for (int k = 1; k <= count; ++k) s += d.DigitAt(-k);
  return s;
}

// Works on its own copy of the value. 12345 at precision 3 keeps "123" with exponent 5 and is
// written as 1.23E+4 when plusSign is set. padDigits fills the mantissa with zeros up to the
// precision; without it trailing zeros stay dropped.
AnsiString ScientificText(TDecimal d, int precision, int expDigits, bool padDigits, bool plusSign,
                          char decimal) {
  d.RoundDigits(precision);
  AnsiString digits = d.digits;
  // One digit stands before the point here, against none in TDecimal. The rounding has to come
  // first, because a carry such as 9.99 to 10 raises the exponent.
  int exponent = d.IsZero() ? 0 : d.exponent - 1;
  if (digits.empty()) digits = "0";
  if (padDigits && static_cast<int>(digits.size()) < precision)
    digits.append(precision - digits.size(), '0');
  AnsiString s = d.negative && !d.IsZero() ? "-" : "";
  s += digits[0];
  if (digits.size() > 1) s += decimal + digits.substr(1);
  s += 'E';
  if (exponent < 0)
    s += '-';
  else if (plusSign)
    s += '+';
  return s + Padded(std::abs(exponent), expDigits);
}

AnsiString GeneralText(TDecimal d, int precision, int expDigits, char decimal) {
  d.RoundDigits(precision);
  if (d.IsZero()) return "0";
  // The test uses the rounded exponent. 0.0001 has exponent -3 and stays in plain notation,
  // 0.00001 has -4 and goes scientific. At precision 15 the value 1E15 has 16 integer digits and
  // goes scientific too.
  if (d.exponent > precision || d.exponent < -3)
    return ScientificText(d, precision, expDigits, false, false, decimal);
  AnsiString s = d.negative ? "-" : "";
  s += IntegerPart(d, 0);
  // Exactly the decimals that carry digits: 12.5 has 3 - 2 = 1, and 0.0012 has 2 - (-2) = 4, which
  // brings in the two zeros after the point.
  int decimals = static_cast<int>(d.digits.size()) - d.exponent;
  if (decimals > 0) s += decimal + FractionPart(d, decimals);
  return s;
}

// Takes the number without a sign, since the negative patterns place the minus or the parentheses
// themselves. Values outside the listed cases fall to the default pattern, which is also the one
// for 0.
AnsiString CurrencyLayout(const AnsiString& number, bool negative, const TFormatSettings& fs) {
  const AnsiString& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1:
        return number + c;
      case 2:
        return c + " " + number;
      case 3:
        return number + " " + c;
      default:
        return c + number;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1:
      return "-" + c + number;
    case 2:
      return c + "-" + number;
    case 3:
      return c + number + "-";
    case 4:
      return "(" + number + c + ")";
    case 5:
      return "-" + number + c;
    case 6:
      return number + "-" + c;
    case 7:
      return number + c + "-";
    case 8:
      return "-" + number + " " + c;
    case 9:
      return "-" + c + " " + number;
    case 10:
      return number + " " + c + "-";
    case 11:
      return c + " " + number + "-";
    case 12:
      return c + " -" + number;
    case 13:
      return number + "- " + c;
    case 14:
      return "(" + c + " " + number + ")";
    case 15:
      return "(" + number + " " + c + ")";
    default:
      return "(" + c + number + ")";
  }
}

AnsiString DecimalToText(const TDecimal& value, TFloatFormat format, int precision, int digits,
                         const TFormatSettings& fs) {
  if (value.kind != TDecimal::kFinite) return Special(value);
  // The ceiling of 19 is what a currency's raw int64 can need; the floating-point callers have
  // already limited themselves to 18.
  precision = std::clamp(precision, 1, 19);
  const char decimal = fs.DecimalSeparator;
  switch (format) {
    case ffGeneral:
      // In this style and in ffExponent, digits means the minimum count of exponent digits, not
      // decimals, hence the different clamp.
      return GeneralText(value, precision, std::clamp(digits, 0, 4), decimal);
    case ffExponent:
      return ScientificText(value, precision, std::clamp(digits, 0, 4), true, true, decimal);
    default:
      break;
  }
  digits = std::clamp(digits, 0, 18);
  TDecimal d = value;
  d.RoundDecimals(digits);
  // Here precision is only a limit on the integer digits and does not round: 12.345 with precision
  // 2 and three decimals stays 12.345. Above the limit the unrounded value goes to GeneralText, so
  // the result carries neither thousand separators nor currency layout.
  if (d.exponent > precision) return GeneralText(value, precision, std::min(digits, 4), decimal);
  AnsiString number = IntegerPart(d, format == ffFixed ? 0 : fs.ThousandSeparator);
  if (digits > 0) number += decimal + FractionPart(d, digits);
  // Decided after rounding, so a negative value that rounds away loses its sign.
  bool negative = d.negative && !d.IsZero();
  if (format == ffCurrency) return CurrencyLayout(number, negative, fs);
  return negative ? "-" + number : number;
}

// ---- FormatFloat -------------------------------------------------------------

std::vector<AnsiString> SplitSections(const AnsiString& format) {
  std::vector<AnsiString> sections(1);
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && sections.size() < 3) {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

// One section of a FormatFloat format, parsed.
struct TSection {
  struct TItem {
    enum TKind { kLiteral, kIntDigit, kPoint, kFracDigit, kExponent } kind;
    AnsiString text;  // the literal, or the placeholder character
  };
  // Kept in format order, so literals between placeholders appear in place: "000-0000" shows
  // 5551234 as 555-1234.
  std::vector<TItem> items;
  int intCount = 0;
  // The "0" and "#" characters after the point, in order; Apply finds the last "0" here to know
  // how many decimals are compulsory.
  AnsiString fracPlaceholders;
  int firstIntZero = -1;  // index among integer placeholders of the first "0"
  bool thousands = false;
  bool scientific = false;
  char expChar = 'E';
  bool expPlus = false;
  int expDigits = 0;

  explicit TSection(const AnsiString& s) {
    bool afterPoint = false;
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"' || c == '\'') {
        // A quoted run becomes one literal without its quotes. Setting i to the closing quote lets
        // the loop step past it; without a closing quote the rest of the section is the literal.
        size_t end = s.find(c, i + 1);
        if (end == AnsiString::npos) end = s.size();
        items.push_back({TItem::kLiteral, s.substr(i + 1, end - i - 1)});
        i = end;
      } else if ((c == '0' || c == '#') && !scientific) {
        if (afterPoint) {
          fracPlaceholders += c;
          items.push_back({TItem::kFracDigit, AnsiString(1, c)});
        } else {
          if (c == '0' && firstIntZero < 0) firstIntZero = intCount;
          ++intCount;
          items.push_back({TItem::kIntDigit, AnsiString(1, c)});
        }
      } else if (c == '.' && !scientific) {
        if (!afterPoint) items.push_back({TItem::kPoint, ""});
        afterPoint = true;
      } else if (c == ',' && !scientific) {
        // Only sets a flag and produces no item, so the position of the comma does not matter.
        thousands = true;
      } else if ((c == 'E' || c == 'e') && !scientific && i + 1 < s.size() &&
                 (s[i + 1] == '+' || s[i + 1] == '-')) {
        scientific = true;
        expChar = c;
        // Steps onto the sign. With "+" both signs are shown, with "-" only a minus. At most four
        // of the zeros that follow count toward the exponent width, and the rest are consumed
        // without effect.
        expPlus = s[++i] == '+';
        while (i + 1 < s.size() && s[i + 1] == '0' && expDigits < 4) ++i, ++expDigits;
        while (i + 1 < s.size() && s[i + 1] == '0') ++i;
        items.push_back({TItem::kExponent, ""});
      } else {
        items.push_back({TItem::kLiteral, AnsiString(1, c)});
      }
    }
  }

  int FracCount() const { return static_cast<int>(fracPlaceholders.size()); }
  bool HasPlaceholders() const { return intCount + FracCount() > 0; }

  // The value rounded as this section shows it.
  TDecimal Rounded(const TDecimal& value) const {
    TDecimal d = value;
    if (scientific)
      d.RoundDigits(std::max(intCount + FracCount(), 1));
    else
      d.RoundDecimals(FracCount());
    return d;
  }

  // Expects a value that went through Rounded, since nothing is rounded here and digits beyond the
  // placeholders would simply be dropped. The minus, when asked for, goes before everything,
  // leading literals included.
  AnsiString Apply(const TDecimal& rounded, bool withSign, const TFormatSettings& fs) const {
    TDecimal d = rounded;
    int exponent = 0;
    if (scientific && !d.IsZero()) {
      // Moves the point so that the mantissa fills the integer placeholders, and gives the
      // difference to the exponent. 1234.5 under "0.00E+0" arrives as "123" with exponent 4, so
      // the shown exponent is 4 - 1 = 3 and the text 1.23E+3.
      exponent = d.exponent - intCount;
      d.exponent = intCount;
    }
    // Integer digits: at least those up to the first "0" placeholder.
    int minInt = firstIntZero < 0 ? 0 : intCount - firstIntZero;
    int intDigits = std::max(std::max(d.exponent, 0), minInt);
    // Fraction digits: up to the last significant one, at least up to the last "0".
    int significant = 0;
    for (int k = FracCount(); k >= 1; --k)
      if (d.DigitAt(-k) != '0') {
        significant = k;
        break;
      }
    // Without any "0" find_last_of returns npos, and adding 1 wraps it to 0. Under "0.0##" the
    // value 1 shows as 1.0 and 1.25 in full.
    int minFrac = static_cast<int>(fracPlaceholders.find_last_of('0') + 1);
    int fracDigits = std::max(significant, minFrac);

    const char thousand = thousands ? fs.ThousandSeparator : 0;
    AnsiString out = withSign ? "-" : "";
    auto emitInt = [&](int place) {
      out += d.DigitAt(place);
      if (thousand && place > 0 && place % 3 == 0) out += thousand;
    };
    int intSeen = 0, fracSeen = 0;
    bool intDone = intCount == 0;
    for (const TItem& item : items) {
      switch (item.kind) {
        case TItem::kLiteral:
          out += item.text;
          break;
        case TItem::kIntDigit: {
          int place = intCount - 1 - intSeen++;
          // 12345 under "#,##0" has five digits for four placeholders: the first placeholder
          // stands for place 3, so place 4 is written ahead of it, giving 12,345.
          if (intSeen == 1)  // digits beyond the placeholders go to the first one
            for (int p = intDigits - 1; p > place; --p) emitInt(p);
          // Places above the needed digits write nothing, which is how "#" leaves out leading
          // zeros.
          if (place < intDigits) emitInt(place);
          intDone = intSeen == intCount;
          break;
        }
        case TItem::kPoint:
          if (!intDone) {  // no integer placeholders: the digits stand before the point
            for (int p = intDigits - 1; p >= 0; --p) emitInt(p);
            intDone = true;
          }
          // The separator appears only when a decimal follows, so "0.##" shows 5 without a
          // trailing point.
          if (fracDigits > 0) out += fs.DecimalSeparator;
          break;
        case TItem::kFracDigit:
          ++fracSeen;
          if (fracSeen <= fracDigits) out += d.DigitAt(-fracSeen);
          break;
        case TItem::kExponent:
          out += expChar;
          if (exponent < 0)
            out += '-';
          else if (expPlus)
            out += '+';
          out += Padded(std::abs(exponent), expDigits);
          break;
      }
    }
    return out;
  }
};

AnsiString FormatDecimal(const AnsiString& format, const TDecimal& value,
                         const TFormatSettings& fs) {
  if (value.kind != TDecimal::kFinite) return Special(value);
  std::vector<AnsiString> sections = SplitSections(format);
  // The fallback for an empty format or an empty chosen section, with the same precision and
  // digits as FloatToStr.
  auto general = [&] { return DecimalToText(value, ffGeneral, 15, 0, fs); };
  if (format.empty()) return general();
  // The section is chosen by the sign before rounding; a missing or empty second section leaves
  // negatives to the first one.
  size_t index = (value.negative && sections.size() >= 2 && !sections[1].empty()) ? 1 : 0;
  TSection section(sections[index]);
  if (!section.HasPlaceholders() && sections[index].empty()) return general();
  TDecimal rounded = section.Rounded(value);
  // Tested on the rounded value, so -0.001 under "0.00;(0.00);nil" shows nil.
  if (rounded.IsZero()) {
    if (sections.size() >= 3 && !sections[2].empty())
      return TSection(sections[2]).Apply(TDecimal(), false, fs);
    if (index == 1) {  // no "-0.00" and no "(0.00)": zero shows through the first section
      TSection first(sections[0]);
      return first.Apply(first.Rounded(TDecimal()), false, fs);
    }
  }
  // Only the first section gets an automatic minus. The second marks negatives by its own text, so
  // -1.5 under "0.00;(0.00)" is (1.50).
  return section.Apply(rounded, index == 0 && rounded.negative && !rounded.IsZero(), fs);
}

// ---- Text to number ------------------------------------------------------------

// The parts of a number text in the accepted grammar.
struct TNumberText {
  bool negative = false;
  AnsiString digits;  // integer and fraction digits together
  int fracCount = 0;
  int exponent = 0;
};

// Reads from left to right in one pass and appends to n, so n has to be freshly constructed. On
// failure n may be partly filled and must not be used.
bool ParseNumber(const AnsiString& text, char decimal, TNumberText& n) {
  size_t i = 0, len = text.size();
  while (i < len && text[i] == ' ') ++i;
  if (i < len && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
  bool any = false;
  while (i < len && text[i] >= '0' && text[i] <= '9') n.digits += text[i++], any = true;
  if (i < len && text[i] == decimal) {
    ++i;
    // A lone separator is enough, so "." is accepted with no digits at all; callers must cope with
    // an empty digit text.
    any = true;
    while (i < len && text[i] >= '0' && text[i] <= '9') n.digits += text[i++], ++n.fracCount;
  }
  if (!any) return false;
  if (i < len && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negExp = false;
    if (i < len && (text[i] == '+' || text[i] == '-')) negExp = text[i++] == '-';
    // Capped while reading so that a long run of exponent digits cannot overflow int; the cap lies
    // far outside the range of the target types.
    int e = 0;
    while (i < len && text[i] >= '0' && text[i] <= '9')
      e = std::min(e * 10 + (text[i++] - '0'), 100000);
    n.exponent = negExp ? -e : e;
  }
  while (i < len && text[i] == ' ') ++i;
  // Anything left over, such as a second separator or a sign after the digits, makes the whole
  // text invalid.
  return i == len;
}

}  // namespace

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings) {
  // Values are expanded to 18 digits only, so a higher precision would merely add zeros.
  return DecimalToText(FromDouble(value), format, std::min(precision, 18), digits, settings);
}

AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}

AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings) {
  return DecimalToText(FromLongDouble(value), format, std::min(precision, 18), digits, settings);
}

AnsiString FloatToStr(double value) { return FloatToStrF(value, ffGeneral, 15, 0); }

AnsiString FloatToStr(double value, const TFormatSettings& settings) {
  return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits) {
  return CurrToStrF(value, format, digits, FormatSettings());
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits,
                      const TFormatSettings& settings) {
  // 19 digits hold any raw currency value, so nothing is rounded for lack of precision. In
  // ffGeneral the result is never scientific, since the smallest step, 0.0001, has exponent -3.
  return DecimalToText(FromCurrency(value), format, 19, digits, settings);
}

AnsiString CurrToStr(Currency value) { return CurrToStrF(value, ffGeneral, 0); }

AnsiString CurrToStr(Currency value, const TFormatSettings& settings) {
  return CurrToStrF(value, ffGeneral, 0, settings);
}

AnsiString FormatFloat(const AnsiString& format, double value) {
  return FormatFloat(format, value, FormatSettings());
}

AnsiString FormatFloat(const AnsiString& format, double value, const TFormatSettings& settings) {
  return FormatDecimal(format, FromDouble(value), settings);
}

AnsiString FormatCurr(const AnsiString& format, Currency value) {
  return FormatCurr(format, value, FormatSettings());
}

AnsiString FormatCurr(const AnsiString& format, Currency value, const TFormatSettings& settings) {
  return FormatDecimal(format, FromCurrency(value), settings);
}

bool TextToFloat(const AnsiString& text, double& value) {
  return TextToFloat(text, value, FormatSettings());
}

bool TextToFloat(const AnsiString& text, double& value, const TFormatSettings& settings) {
  TNumberText n;
  if (!ParseNumber(text, settings.DecimalSeparator, n)) return false;
  // Rebuilds the number as an integer with an exponent, so strtod never meets a decimal separator
  // and its locale does not matter. The leading 0 turns the empty digits of "." into "0e0".
  AnsiString c = (n.negative ? "-0" : "0") + n.digits + "e" +
                 std::to_string(static_cast<long long>(n.exponent) - n.fracCount);
  double v = std::strtod(c.c_str(), nullptr);
  if (std::isinf(v)) return false;
  // Too small for a double is out of range as much as too large: a non-zero
  // literal must not read as 0.
  if (v == 0 && n.digits.find_first_not_of('0') != AnsiString::npos) return false;
  value = v;
  return true;
}

bool TextToFloat(const AnsiString& text, long double& value) {
  return TextToFloat(text, value, FormatSettings());
}

bool TextToFloat(const AnsiString& text, long double& value, const TFormatSettings& settings) {
  TNumberText n;
  if (!ParseNumber(text, settings.DecimalSeparator, n)) return false;
  // Typed and pasted text may hold any number of digits: keep the first 40
  // significant ones (twice what an extended value can tell apart) and stand
  // for the rest with a final 1, so that rounding still sees them and the
  // conversion stays linear in the length of the text.
  AnsiString digits = n.digits;
  size_t first = digits.find_first_not_of('0');
  if (first == AnsiString::npos) {
    // Settled before the trimming below, which needs a non-zero digit; the sign of a zero is kept.
    value = n.negative ? -0.0L : 0.0L;
    return true;
  }
  long long exponent = static_cast<long long>(n.exponent) - n.fracCount;
  size_t last = digits.find_last_not_of('0');
  // Trailing zeros move into the exponent, while leading ones just go. "0012.500" has exponent -3
  // and two trailing zeros, so it ends as "125" with exponent -1.
  exponent += static_cast<long long>(digits.size() - 1 - last);
  digits = digits.substr(first, last - first + 1);
  const size_t keep = 40;
  if (digits.size() > keep) {
    // The 40 kept digits and the final 1 replace all the others, so the exponent grows by the
    // count minus 41. The trimmed text ends in a non-zero digit, so the part cut off is never zero
    // and the 1 is right to stand for it.
    exponent += static_cast<long long>(digits.size() - keep - 1);
    digits.resize(keep);
    digits += '1';
  }
  // Beyond these the value is infinite or zero whatever the digits say.
  long long magnitude = exponent + static_cast<long long>(digits.size());
  if (magnitude > 5000) return false;
  if (magnitude < -5000) return false;
  AnsiString c = (n.negative ? "-" : "") + digits + "e" + std::to_string(exponent);
  long double v = __mingw_strtold(c.c_str(), nullptr);
  // The digits are known to be non-zero here, so a result of 0 can only be underflow.
  if (std::isinf(v) || v == 0) return false;
  value = v;
  return true;
}

bool TextToFloat(const AnsiString& text, Currency& value) {
  return TextToFloat(text, value, FormatSettings());
}

// Works in integers throughout, so no binary rounding gets in. The result is the raw count of
// ten-thousandths.
bool TextToFloat(const AnsiString& text, Currency& value, const TFormatSettings& settings) {
  TNumberText n;
  if (!ParseNumber(text, settings.DecimalSeparator, n)) return false;
  // The digits scaled by 10^4, split at the units: whole part and the rest.
  AnsiString digits = n.digits;
  size_t first = digits.find_first_not_of('0');
  if (first == AnsiString::npos) {
    value = Currency();
    return true;
  }
  digits.erase(0, first);
  // How many digits belong to the raw integer: "12.345" gives 5 - 3 + 0 + 4 = 6, one more than
  // there are, so a zero is appended and the raw value is 123450.
  long long point = static_cast<long long>(digits.size()) - n.fracCount + n.exponent + 4;
  // The first digit is non-zero, so 20 or more digits exceed any int64, whose largest value has
  // 19. The check also bounds the zeros appended below.
  if (point > 19) return false;
  AnsiString whole, rest;
  if (point <= 0) {
    // Only the first digit of rest and whether anything follows matter for rounding, so two zeros
    // do as well as thousands.
    rest = AnsiString(static_cast<size_t>(std::min(-point, 2LL)), '0') + digits;
  } else if (point >= static_cast<long long>(digits.size())) {
    whole = digits + AnsiString(point - digits.size(), '0');
  } else {
    whole = digits.substr(0, point);
    rest = digits.substr(point);
  }
  unsigned __int128 magnitude = 0;
  for (char c : whole) magnitude = magnitude * 10 + (c - '0');
  // Ties go to the even neighbour, as the floating-point unit rounds.
  if (!rest.empty() && rest[0] >= '5') {
    // "0.00015" splits into whole "1" and rest "5": a tie on an odd number, so it becomes 2, that
    // is 0.0002. "0.00005" ties on 0 and stays 0.
    bool tie = rest[0] == '5' && rest.find_first_not_of('0', 1) == AnsiString::npos;
    if (!tie || (magnitude & 1)) ++magnitude;
  }
  // The negative range reaches one further than the positive one. The test follows the rounding,
  // because rounding up can cross the limit.
  unsigned __int128 limit =
      static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + (n.negative ? 1 : 0);
  if (magnitude > limit) return false;
  // Negated as unsigned, so the lowest int64 value comes out without signed overflow.
  int64_t raw = n.negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(magnitude))
                           : static_cast<int64_t>(magnitude);
  value = Currency::FromRaw(raw);
  return true;
}

double StrToFloat(const AnsiString& text) { return StrToFloat(text, FormatSettings()); }

double StrToFloat(const AnsiString& text, const TFormatSettings& settings) {
  double v;
  // v is set only when parsing succeeds, and the throw keeps the unset value from being returned.
  if (!TextToFloat(text, v, settings)) throw EConvertError(SInvalidFloat, {text});
  return v;
}

void StrToFloat(const AnsiString& text, long double& value) {
  StrToFloat(text, value, FormatSettings());
}

void StrToFloat(const AnsiString& text, long double& value, const TFormatSettings& settings) {
  // When this throws, value still holds what the caller had in it.
  if (!TextToFloat(text, value, settings)) throw EConvertError(SInvalidFloat, {text});
}

double StrToFloatDef(const AnsiString& text, double def) {
  double v;
  // The default covers each kind of refusal, out-of-range numbers as well as malformed text.
  return TextToFloat(text, v) ? v : def;
}

bool TryStrToFloat(const AnsiString& text, double& value) { return TextToFloat(text, value); }

bool TryStrToFloat(const AnsiString& text, double& value, const TFormatSettings& settings) {
  return TextToFloat(text, value, settings);
}

Currency StrToCurr(const AnsiString& text) {
  Currency v;
  if (!TextToFloat(text, v)) throw EConvertError(SInvalidFloat, {text});
  return v;
}

Currency StrToCurrDef(const AnsiString& text, Currency def) {
  Currency v;
  // Text with more than four decimals is rounded rather than refused, so it does not lead to the
  // default.
  return TextToFloat(text, v) ? v : def;
}

bool TryStrToCurr(const AnsiString& text, Currency& value) { return TextToFloat(text, value); }
