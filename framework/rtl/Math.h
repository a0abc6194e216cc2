// Numbers of the run-time library: Currency, rounding, Min/Max/Sign, the
// random generator, 80-bit extended floats and the platform's version.
// MulDiv and GetTickCount are the Windows functions themselves (64-bit
// intermediate product, rounding half away from zero, -1 for a zero divisor).
#pragma once

#include <windows.h>

#include <compare>
#include <cstdint>

#include "System.h"

// A fixed-point amount: a 64-bit integer scaled by 10,000 (four decimals),
// the layout of the OLE CY type.
class Currency {
 public:
  constexpr Currency() = default;
  // Rounds to four decimals, ties to even (the floating-point unit's rule).
  Currency(double value);
  static constexpr Currency FromRaw(int64_t scaled) {
    Currency c;
    c.raw_ = scaled;
    return c;
  }
  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / 10000.0; }

  Currency operator-() const { return FromRaw(-raw_); }
  Currency operator+(Currency b) const { return FromRaw(raw_ + b.raw_); }
  Currency operator-(Currency b) const { return FromRaw(raw_ - b.raw_); }
  Currency operator*(Currency b) const;
  Currency operator/(Currency b) const;  // EZeroDivide for a zero divisor
  Currency& operator+=(Currency b) { return *this = *this + b; }
  Currency& operator-=(Currency b) { return *this = *this - b; }
  constexpr bool operator==(const Currency&) const = default;
  constexpr auto operator<=>(const Currency&) const = default;

 private:
  int64_t raw_ = 0;
};

// Rounding of the framework. Round rounds ties to even (2.5 -> 2, 3.5 -> 4).
double Int(double x);   // integer part, truncated toward zero
double Frac(double x);  // x - Int(x)
int64_t Trunc(double x);
int64_t Round(double x);

template <class T>
constexpr T Min(T a, T b) {
  return b < a ? b : a;
}
template <class T>
constexpr T Max(T a, T b) {
  return a < b ? b : a;
}
// -1, 0 or 1.
template <class T>
constexpr int Sign(T x) {
  return x < T(0) ? -1 : (T(0) < x ? 1 : 0);
}

// The run-time library's pseudo-random generator, as an object of its own:
// state := state * 134775813 + 1 (mod 2^32). Stored file formats depend on the
// exact sequence, so it must never change.
class TRandom {
 public:
  TRandom() = default;
  explicit TRandom(uint32_t seed) : seed_(seed) {}

  uint32_t RandSeed() const { return seed_; }
  void SetRandSeed(uint32_t seed) { seed_ = seed; }
  // Seeds from the performance counter.
  void Randomize();
  // 0 <= result < range: the high 32 bits of state * range. 0 when range <= 0.
  int Random(int range);
  // 0 <= result < 1.
  double Random();

 private:
  uint32_t Next();
  uint32_t seed_ = 0;
};

// 80-bit x87 extended float, 10 bytes little-endian, as stored in streams.
void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);  // out of range -> +-infinity or 0

// The platform's version (GetVersionExA, read once).
DWORD Win32Platform();  // VER_PLATFORM_WIN32_NT on every supported system
DWORD Win32MajorVersion();
DWORD Win32MinorVersion();
DWORD Win32BuildNumber();
AnsiString Win32CSDVersion();
