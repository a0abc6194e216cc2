/*
 * Pins down the numeric routines with fixed expected values: the random sequence, the two rounding
 * rules, four-decimal currency, and conversion between double and ten-byte floating point. Most
 * tests are tables or single expressions. Errors are expected as exceptions, except in MulDiv,
 * which returns -1, and in the ten-byte conversion, which yields infinity or zero.
 */
#include "Math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "SysUtils.h"

namespace {

TEST(RandomGenerator, SeedZeroSequenceIsFixed) {
  TRandom random;  // seed 0
  std::vector<int> drawn;
  for (int i = 0; i < 20; ++i) drawn.push_back(random.Random(10));
  EXPECT_EQ(drawn, (std::vector<int>{0, 0, 8, 2, 2, 6, 3, 1, 3, 4, 0, 4, 0, 8, 0, 2, 9, 3, 7, 3}));

  TRandom other(0);
  other.Random(10);
  other.Random(10);
  other.Random(10);
  // This state agrees with the third number above: 0xDC6DAC1F / 2^32 is about 0.861, and times 10
  // that truncates to 8.
  EXPECT_EQ(other.RandSeed(), 0xDC6DAC1Fu);

  // Each instance has its own state.
  TRandom a(97226583), b(97226583);
  std::vector<int> bytes;
  for (int i = 0; i < 10; ++i) bytes.push_back(a.Random(256));
  EXPECT_EQ(bytes, (std::vector<int>{69, 0, 157, 107, 28, 235, 58, 155, 147, 147}));
  // Still the first number of the sequence, although the other generator with the same seed has
  // drawn ten times.
  EXPECT_EQ(b.Random(256), 69);

  TRandom f;
  EXPECT_DOUBLE_EQ(f.Random(), 1.0 / 4294967296.0);
  f.SetRandSeed(0);
  // A range of zero or less returns 0 but still advances the state, so the sequence stays in step
  // whatever range is asked for.
  EXPECT_EQ(f.Random(0), 0);
  EXPECT_EQ(f.Random(-5), 0);
  EXPECT_EQ(f.RandSeed(), 0x08088406u);  // still one step per draw

  TRandom r;
  // The seed is now unpredictable, so only the bounds can be checked: zero is included, the upper
  // limit is not.
  r.Randomize();
  for (int i = 0; i < 100; ++i) {
    int v = r.Random(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    double d = r.Random();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
}

TEST(Arithmetic, MulDivFollowsTheWindowsRules) {
  // Halves round away from zero, so 5 * 1 / 2 gives 3 and its negative -3. Division by zero and a
  // result beyond 32 bits, such as 2^30 * 4 / 2, both give -1. The last row has a product of 2^40,
  // which needs a 64-bit intermediate although the result fits.
  struct Row {
    int a, b, c, expected;
  } rows[] = {
      {5, 1, 2, 3},   {-5, 1, 2, -3},     {5, -1, 2, -3},
      {7, 7, 0, -1},  {100, 3, 7, 43},    {1 << 30, 4, 2, -1},
      {-5, -1, 2, 3}, {96, 120, 96, 120}, {1 << 20, 1 << 20, 1 << 10, 1 << 30},
  };
  for (const Row& r : rows) EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.expected) << r.a << " " << r.b;
}

TEST(Arithmetic, RoundingMinMaxSign) {
  // Unlike MulDiv, ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 50.5 further down
  // gives 50.
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(2.5000001), 3);
  EXPECT_EQ(Round(101 * 100 / 200.0), 50);
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_DOUBLE_EQ(Int(-2.7), -2.0);
  EXPECT_NEAR(Frac(-2.75), -0.75, 1e-12);
  // 1e19 is above the largest signed 64-bit integer, about 9.22e18.
  EXPECT_THROW(Trunc(1e19), EInvalidOp);
  EXPECT_THROW(Round(std::nan("")), EInvalidOp);
  EXPECT_EQ(Min(3, -4), -4);
  EXPECT_EQ(Max(2.5, 1.5), 2.5);
  EXPECT_EQ(Sign(-0.1), -1);
  EXPECT_EQ(Sign(0), 0);
  EXPECT_EQ(Sign(7LL), 1);
}

TEST(CurrencyType, ScaledIntegerArithmetic) {
  // Raw counts ten-thousandths: 1.23456 becomes 12345.6 and rounds to 12346.
  EXPECT_EQ(Currency(1.23456).Raw(), 12346);
  EXPECT_EQ(Currency(0.00005).Raw(), 0);  // ties to even
  EXPECT_EQ(Currency(-1.23456).Raw(), -12346);
  EXPECT_DOUBLE_EQ(Currency(12.5).ToDouble(), 12.5);
  // Multiplying two scaled numbers scales twice, so one factor is divided out: 15000 * 22500 /
  // 10000 = 33750.
  EXPECT_EQ((Currency(1.5) * Currency(2.25)).Raw(), 33750);
  EXPECT_EQ((Currency(10) / Currency(3)).Raw(), 33333);
  EXPECT_EQ((Currency(2) / Currency(3)).Raw(), 6667);
  EXPECT_EQ((Currency(0.0001) * Currency(0.5)).Raw(), 0);  // 0.00005: even
  EXPECT_EQ((Currency(1) + Currency(2.5) - Currency(0.5)).Raw(), 30000);
  EXPECT_TRUE(Currency(1) < Currency(1.0001));
  EXPECT_THROW(Currency(1) / Currency(), EZeroDivide);
  EXPECT_THROW(Currency(1e20), EOverflow);
  EXPECT_THROW(Currency::FromRaw(INT64_MAX) * Currency(2), EOverflow);
}

TEST(ExtendedFloat, TenByteConversion) {
  struct Row {
    double value;
    uint8_t bytes[10];
  } rows[] = {
      {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
      {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    uint8_t out[10];
    DoubleToExtended(r.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(r.bytes, r.bytes + 10))
        << r.value;
    // Exact equality is meant, because every double fits the wider format without rounding.
    EXPECT_EQ(ExtendedToDouble(r.bytes), r.value);
  }
  for (double v : {5e-324, DBL_MAX, -DBL_MIN, 123456.789, -0.0}) {
    uint8_t out[10];
    DoubleToExtended(v, out);
    double back = ExtendedToDouble(out);
    EXPECT_EQ(back, v);
    // Needed for -0.0, which compares equal to 0.0 even if the sign was lost.
    EXPECT_EQ(std::signbit(back), std::signbit(v));
  }
  uint8_t huge[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F};  // about 1e4932
  EXPECT_TRUE(std::isinf(ExtendedToDouble(huge)));
  uint8_t tiny[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00};
  // Too small for a double, so the result is zero and not an error.
  EXPECT_EQ(ExtendedToDouble(tiny), 0.0);
  uint8_t out[10];
  DoubleToExtended(std::nan(""), out);
  // NaN is unequal even to itself, so the round trip cannot be checked by comparison.
  EXPECT_TRUE(std::isnan(ExtendedToDouble(out)));
}

TEST(Platform, VersionInformation) {
  EXPECT_EQ(Win32Platform(), static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  // The actual version depends on the machine, so only a lower bound is checked.
  EXPECT_GE(Win32MajorVersion(), 5u);
  EXPECT_EQ(Win32MajorVersion(), Win32MajorVersion());  // read once, stable
}

}  // namespace
