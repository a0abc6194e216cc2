// Floating-point and currency numbers as text, and back. Each routine uses the
// program-wide format settings unless it is given a set of its own.
#pragma once

#include "FormatSettings.h"
#include "Math.h"

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// ffGeneral: the shortest text with at most `precision` significant digits,
//   scientific when the integer part has more digits than that or the value is
//   below 0.0001; `digits` is the minimum number of exponent digits (0..4).
// ffExponent: "-d.ddd...E+dddd" with `precision` digits, `digits` exponent digits.
// ffFixed: `digits` decimals (0..18); scientific when the integer part has more
//   than `precision` digits. ffNumber: ffFixed with thousand separators.
// ffCurrency: ffNumber placed by CurrencyFormat/NegCurrFormat with CurrencyString.
// NaN and infinities give "NAN", "INF" and "-INF".
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings);
// The same for 80-bit extended values; at most 18 significant digits, as for doubles.
AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits);
AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings);
// FloatToStrF(value, ffGeneral, 15, 0).
AnsiString FloatToStr(double value);
AnsiString FloatToStr(double value, const TFormatSettings& settings);
// Currency is converted exactly, with up to 19 significant digits.
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits);
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits,
                      const TFormatSettings& settings);
AnsiString CurrToStr(Currency value);
AnsiString CurrToStr(Currency value, const TFormatSettings& settings);

// Up to three sections "positive;negative;zero". In a section: "0" a digit or
// zero, "#" a digit or nothing, "." the decimal separator, "," anywhere turns on
// thousand separators, "E+0", "E-0" (or "e") scientific with the count of "0"s
// as minimum exponent digits, text in quotes and every other character literal.
// An empty negative or zero section falls back to the first; an empty format
// gives FloatToStr.
AnsiString FormatFloat(const AnsiString& format, double value);
AnsiString FormatFloat(const AnsiString& format, double value, const TFormatSettings& settings);
AnsiString FormatCurr(const AnsiString& format, Currency value);
AnsiString FormatCurr(const AnsiString& format, Currency value, const TFormatSettings& settings);

// Text accepted as a number: blanks (#32 only), an optional sign, digits with an
// optional decimal separator (at least one of the two), an optional "E" or "e"
// with an optional sign and digits (none means 0), blanks. So "." is 0, "1E" is
// 1, and "+", "E5" and "5-" are refused. Thousand separators are not accepted.
// A number beyond the range of the target type is refused, and so is a
// non-zero number too small for a double (currency rounds to its four places).
bool TextToFloat(const AnsiString& text, double& value);
bool TextToFloat(const AnsiString& text, double& value, const TFormatSettings& settings);
bool TextToFloat(const AnsiString& text, Currency& value);
bool TextToFloat(const AnsiString& text, Currency& value, const TFormatSettings& settings);
// The extended range: up to about 1.19e4932, down to the smallest extended denormal.
bool TextToFloat(const AnsiString& text, long double& value);
bool TextToFloat(const AnsiString& text, long double& value, const TFormatSettings& settings);

// EConvertError "'text' is not a valid floating point value" on failure.
double StrToFloat(const AnsiString& text);
double StrToFloat(const AnsiString& text, const TFormatSettings& settings);
// Extended: the number goes to `value`, since an overload cannot differ by its result alone.
void StrToFloat(const AnsiString& text, long double& value);
void StrToFloat(const AnsiString& text, long double& value, const TFormatSettings& settings);
double StrToFloatDef(const AnsiString& text, double def);
bool TryStrToFloat(const AnsiString& text, double& value);
bool TryStrToFloat(const AnsiString& text, double& value, const TFormatSettings& settings);
Currency StrToCurr(const AnsiString& text);
Currency StrToCurrDef(const AnsiString& text, Currency def);
bool TryStrToCurr(const AnsiString& text, Currency& value);
