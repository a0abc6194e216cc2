/*
 * Checks how numbers become text and text becomes numbers, for double, long double and Currency.
 * The tests are mainly tables of input and expected result, run in a loop that names the failing
 * row. Calls without a settings argument rely on the format settings held by the fixture, while
 * German() supplies a second set to show that separators and currency layout come from the
 * settings. Much of the tables sits at the edges: ties in rounding, values that round to zero, and
 * numbers just inside or outside a type's range.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "SysUtils.h"

namespace {

// Layout 3 puts the currency after the amount with a space, and 8 does the same for negative
// amounts with a leading minus, as in -1.234,50 EUR.
TFormatSettings German() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  fs.CurrencyString = "EUR";
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  return fs;
}

// A new fixture is built for each test, so each one starts from default settings: point for
// decimals, comma for thousands and $ as currency, as the expected texts assume.
class FloatText : public ::testing::Test {
  TScopedFormatSettings us_{TFormatSettings()};
};

TEST_F(FloatText, FloatToStrF) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    // A result that rounds to zero loses its sign: -0.001 with two decimals is 0.00. Ties go away
    // from zero, so -2.5 without decimals becomes -3.
    double value;
    TFloatFormat format;
    // The meaning of digits depends on the format. For ffFixed, ffNumber and ffCurrency it is the
    // number of decimals; for ffGeneral and ffExponent it is the least number of exponent digits,
    // so 1e20 with 3 gives 1E020. Precision counts significant digits, and a value with more
    // digits before the point than that switches to exponent form.
    int precision, digits;
    const char* expected;
  } rows[] = {
      {1.0 / 3, ffGeneral, 15, 0, "0.333333333333333"},
      {0.1, ffGeneral, 15, 0, "0.1"},
      {0.1 + 0.2, ffGeneral, 15, 0, "0.3"},
      {100, ffGeneral, 15, 0, "100"},
      {0, ffGeneral, 15, 0, "0"},
      {1e20, ffGeneral, 15, 0, "1E20"},
      {1e20, ffGeneral, 15, 3, "1E020"},
      {1.5e-7, ffGeneral, 15, 0, "1.5E-7"},
      {0.0001, ffGeneral, 15, 0, "0.0001"},
      {0.00001, ffGeneral, 15, 0, "1E-5"},
      {123456789012345.0, ffGeneral, 15, 0, "123456789012345"},
      {1234567890123456.0, ffGeneral, 15, 0, "1.23456789012346E15"},
      {-123456789012345680000.0, ffGeneral, 15, 0, "-1.23456789012346E20"},
      {2.5, ffGeneral, 1, 0, "3"},
      {3.14159, ffFixed, 15, 2, "3.14"},
      {-0.001, ffFixed, 15, 2, "0.00"},
      {-2.5, ffFixed, 15, 0, "-3"},
      {1234.5, ffFixed, 15, 1, "1234.5"},
      {1e20, ffFixed, 15, 2, "1E20"},
      {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
      {0.5, ffNumber, 15, 0, "1"},
      {999.999, ffNumber, 15, 2, "1,000.00"},
      {1234.5, ffExponent, 4, 2, "1.235E+03"},
      {0, ffExponent, 3, 2, "0.00E+00"},
      {-0.00012, ffExponent, 2, 0, "-1.2E-4"},
      {1234.5, ffCurrency, 15, 2, "$1,234.50"},
      {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
      {std::nan(""), ffFixed, 15, 2, "NAN"},
      {inf, ffGeneral, 15, 0, "INF"},
      {-inf, ffNumber, 15, 2, "-INF"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(FloatToStrF(r.value, r.format, r.precision, r.digits), r.expected) << r.expected;
  EXPECT_EQ(FloatToStr(-1.25), "-1.25");
  EXPECT_EQ(FloatToStr(1.25, German()), "1,25");
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, German()), "-1.234,50 EUR");
}

TEST_F(FloatText, CurrencyLayoutsFollowTheSystemTable) {
  // The position in each table is the value of the setting: entry 8 here is the layout that
  // NegCurrFormat 8 must produce.
  const char* negative[16] = {"(kr1.5)", "-kr1.5",  "kr-1.5",   "kr1.5-",  "(1.5kr)", "-1.5kr",
                              "1.5-kr",  "1.5kr-",  "-1.5 kr",  "-kr 1.5", "1.5 kr-", "kr 1.5-",
                              "kr -1.5", "1.5- kr", "(kr 1.5)", "(1.5 kr)"};
  const char* positive[4] = {"kr1.5", "1.5kr", "kr 1.5", "1.5 kr"};
  TFormatSettings fs;
  fs.CurrencyString = "kr";
  for (int i = 0; i < 16; ++i) {
    fs.NegCurrFormat = static_cast<unsigned char>(i);
    EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 1, fs), negative[i]) << i;
  }
  for (int i = 0; i < 4; ++i) {
    fs.CurrencyFormat = static_cast<unsigned char>(i);
    EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 1, fs), positive[i]) << i;
  }
}

TEST_F(FloatText, CurrencyIsConvertedExactly) {
  // Currency is a 64-bit count of ten-thousandths, so its largest value has 19 digits. A double
  // cannot hold that many, and the last ones would change if the conversion went through it.
  const Currency max = Currency::FromRaw(INT64_MAX), min = Currency::FromRaw(INT64_MIN);
  EXPECT_EQ(CurrToStrF(max, ffFixed, 4), "922337203685477.5807");
  EXPECT_EQ(CurrToStrF(max, ffNumber, 2), "922,337,203,685,477.58");
  EXPECT_EQ(CurrToStr(min), "-922337203685477.5808");
  EXPECT_EQ(CurrToStr(Currency(1.5)), "1.5");
  EXPECT_EQ(CurrToStrF(Currency(-12.345), ffCurrency, 2), "($12.35)");
  EXPECT_EQ(FormatCurr("#,##0.0000", max), "922,337,203,685,477.5807");
}

TEST_F(FloatText, FormatFloatSections) {
  struct Row {
    // Sections stand for positive, negative and zero, and the choice is made on the rounded value:
    // 0.001 with two decimals takes the zero section. Without a zero section the first one is
    // used, so -0.001 gives 0.00 and not (0.00). An empty first section falls back to plain number
    // text, as with 5.
    const char* format;
    double value;
    const char* expected;
  } rows[] = {
      {"$,0.00;($,0.00)", 1234.5, "$1,234.50"},
      {"$,0.00;($,0.00)", -1234.5, "($1,234.50)"},
      {"$,0.00;($,0.00)", 0, "$0.00"},
      {"$,0.00;($,0.00)", -0.001, "$0.00"},
      {"0.00;-0.00;'zero'", 0, "zero"},
      {"0.00;-0.00;'zero'", 0.001, "zero"},
      {"0.00;-0.00;'zero'", -2, "-2.00"},
      {"0.00;(0.00)", -0.001, "0.00"},
      {";(0)", 5, "5"},
      {"", 1.5, "1.5"},
      {"0.00", 0.125, "0.13"},
      {"0.00", 2.675, "2.67"},  // the double just below 2.675
      {"#.##", 0.5, ".5"},
      {"#", 0, ""},
      {"0.##", 1, "1"},
      {"0.0#", 1.5, "1.5"},
      {"0.0#", 1.25, "1.25"},
      {"000", 5, "005"},
      {"0", -5, "-5"},
      {"0", 1e20, "100000000000000000000"},
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0.00", -1234567.5, "-1,234,567.50"},
      {"0.00E+00", 1234, "1.23E+03"},
      {"0.00E-00", 1234, "1.23E03"},
      {"00.0E+0", 1234, "12.3E+2"},
      {"0.0e-0", 0.00012, "1.2e-4"},
      {"'AVG='0.00", 5, "AVG=5.00"},
      {"\"x\"#,##0.00 'kr'", 1234, "x1,234.00 kr"},
      {"kr'.' 0", 5, "kr. 5"},
      {"0.00", std::nan(""), "NAN"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(FormatFloat(r.format, r.value), r.expected) << r.format << " " << r.value;
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, German()), "1.234,50");
}

TEST_F(FloatText, TextToFloatGrammar) {
  struct Row {
    const char* text;
    // A lone point counts as zero and an exponent mark without digits is ignored, but a lone sign
    // or a leading E is refused. Spaces around the number are allowed, tabs are not.
    bool ok;
    // The smallest double above zero is about 4.94e-324. 2e-324 is less than half of that and
    // would round to zero, so it is refused; 3e-324 is more than half and rounds up to it.
    double value;
  } rows[] = {
      {".", true, 0},
      {"1E", true, 1},
      {"1E-", true, 1},
      {"+", false, 0},
      {"E5", false, 0},
      {"5-", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"  12.5  ", true, 12.5},
      {"\t1", false, 0},
      {"1\t", false, 0},
      {"1,5", false, 0},
      {"1 2", false, 0},
      {"0x10", false, 0},
      {"-.5", true, -0.5},
      {"+.5e1", true, 5},
      {"1.5E+2", true, 150},
      {"1e400", false, 0},
      {"007", true, 7},
      // A non-zero literal too small for a double is refused, not read as 0.
      {"1e-400", false, 0},
      {"-1e-400", false, 0},
      {"2e-324", false, 0},
      {"3e-324", true, 4.9406564584124654e-324},
      {"0e-400", true, 0},
      {"-0.000e-999", true, 0},
      {"1e-308", true, 1e-308},
  };
  for (const Row& r : rows) {
    double v = -999;
    EXPECT_EQ(TextToFloat(r.text, v), r.ok) << r.text;
    if (r.ok) {
      EXPECT_DOUBLE_EQ(v, r.value) << r.text;
    }
  }
  double v;
  EXPECT_TRUE(TextToFloat("1,5", v, German()));
  EXPECT_DOUBLE_EQ(v, 1.5);
  EXPECT_FALSE(TextToFloat("1.5", v, German()));
}

TEST_F(FloatText, TextToCurrencyRoundsTiesToEven) {
  struct Row {
    const char* text;
    bool ok;
    // The expected count of ten-thousandths. 0.00015 is 1.5 of them and goes to 2, 0.00025 is 2.5
    // and also goes to 2, but 0.000251 is past the tie and goes to 3. Formatting a Currency
    // differs: there -12.345 with two decimals gives 12.35.
    int64_t raw;
  } rows[] = {
      {"0.00005", true, 0},
      {"0.00015", true, 2},
      {"0.00025", true, 2},
      {"0.000251", true, 3},
      {"12.3456789", true, 123457},
      {"1e3", true, 10000000},
      {"-1.5", true, -15000},
      {".", true, 0},
      {"0e999", true, 0},
      {"922337203685477.5807", true, INT64_MAX},
      {"-922337203685477.5808", true, INT64_MIN},
      {"922337203685477.5808", false, 0},
      {"1e20", false, 0},
      {"E5", false, 0},
  };
  for (const Row& r : rows) {
    Currency c;
    EXPECT_EQ(TextToFloat(r.text, c), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(c.Raw(), r.raw) << r.text;
    }
  }
}

TEST_F(FloatText, StrToFloatRaisesConvertErrors) {
  EXPECT_DOUBLE_EQ(StrToFloat(" 2.5"), 2.5);
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7), 7);
  double v;
  EXPECT_FALSE(TryStrToFloat("1..2", v));
  // Caught by hand because the message text is checked as well; FAIL is reached if no exception
  // comes.
  try {
    StrToFloat("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
  }
  EXPECT_EQ(StrToCurr("1.25").Raw(), 12500);
  EXPECT_THROW(StrToCurr("1e30"), EConvertError);
}

TEST_F(FloatText, ExtendedValuesKeepTheirRangeAndPrecision) {
  struct Row {
    const char* text;
    bool ok;
    // Compared exactly, so the constants need their L suffix: 0.1 as a double is a different value
    // from 0.1L. The range rows need a long double with a wider exponent than a double.
    long double value;
  } rows[] = {
      {".", true, 0},
      {"1E", true, 1},
      {"E5", false, 0},
      {"5-", false, 0},
      {"0.1", true, 0.1L},
      {"-2.5e3", true, -2500},
      // Beyond a double, inside the extended range.
      {"1e400", true, 1e400L},
      {"1e-4000", true, 1e-4000L},
      {"1e4933", false, 0},
      {"1e-4960", false, 0},
      {"0e-99999", true, 0},
  };
  for (const Row& r : rows) {
    long double v = -999;
    EXPECT_EQ(TextToFloat(r.text, v), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(v, r.value) << r.text;
    }
  }
  long double v;
  EXPECT_TRUE(TextToFloat("1,5", v, German()));
  EXPECT_EQ(v, 1.5L);
  // This overload returns the result through its second argument.
  StrToFloat(" 7 ", v);
  EXPECT_EQ(v, 7.0L);
  EXPECT_THROW(StrToFloat("7x", v), EConvertError);
}

TEST_F(FloatText, ExtendedTextOfAnyLengthConverts) {
  long double v = 0;
  // Many digits still round as their value says.
  AnsiString nines(60, '9');
  // Sixty nines are 1e60 minus 1. The format keeps about 19 digits, so the nearest value is 1e60
  // itself.
  ASSERT_TRUE(TextToFloat(nines, v));
  EXPECT_EQ(v, 1e60L);
  ASSERT_TRUE(TextToFloat("0." + AnsiString(3000, '0') + "25", v));
  EXPECT_EQ(v, 2.5e-3001L);
  EXPECT_FALSE(TextToFloat("1" + AnsiString(6000, '0'), v));
  // The zeros after the point change nothing, however many there are, whereas the 6000 zeros above
  // make the number itself too large.
  ASSERT_TRUE(TextToFloat("1" + AnsiString(4000, '0') + "." + AnsiString(100000, '0'), v));
  EXPECT_EQ(v, 1e4000L);
  // Text far longer than any value needs still converts, by its leading digits.
  ASSERT_TRUE(TextToFloat("1." + AnsiString(800000, '3') + "E5", v));
  // 1.333... times 100000 is 133333.33..., which is 400000 divided by 3.
  EXPECT_EQ(v, 400000.0L / 3);
}

TEST_F(FloatText, ExtendedValuesAsText) {
  EXPECT_EQ(FloatToStrF(1.0L / 3, ffGeneral, 15, 0), "0.333333333333333");
  EXPECT_EQ(FloatToStrF(2.0L + 2.0L * 3 / 100, ffGeneral, 15, 0), "2.06");
  EXPECT_EQ(FloatToStrF(1e4000L, ffGeneral, 15, 0), "1E4000");
  EXPECT_EQ(FloatToStrF(-1.5e-4000L, ffGeneral, 15, 0), "-1.5E-4000");
  // 18 digits: the extended value, not the double nearest to it.
  EXPECT_EQ(FloatToStrF(1.0L / 3, ffGeneral, 18, 0), "0.333333333333333333");
  EXPECT_EQ(FloatToStrF(100000.0L, ffGeneral, 15, 0), "100000");
  EXPECT_EQ(FloatToStrF(std::numeric_limits<long double>::infinity(), ffGeneral, 15, 0), "INF");
  EXPECT_EQ(FloatToStrF(0.5L, ffGeneral, 15, 0, German()), "0,5");
}

}  // namespace
