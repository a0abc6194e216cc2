/*
 * Does fixed-point money arithmetic, checked rounding, a reproducible random sequence, 80-bit
 * float conversion and cached Windows version queries. Currency products and quotients share one
 * 128-bit division helper, while doubles are range-checked before they become integers. Only the
 * generator has state that changes from call to call.
 */
#include "Math.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "SysUtils.h"

namespace {

constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63

// The test is negated because NaN fails both comparisons and so throws as well. 2^63 itself is
// refused, -2^63 is accepted.
void CheckInt64Range(double x) {
  if (!(x < kInt64Limit && x >= -kInt64Limit)) throw EInvalidOp("Invalid floating point operation");
}

// q = n / d rounded to nearest, ties to even; d > 0 is not required.
int64_t DivRoundEven(__int128 n, __int128 d) {
  if (d == 0) throw EZeroDivide("Floating point division by zero");
  if (d < 0) n = -n, d = -d;
  __int128 q = n / d, r = n % d;
  if (r < 0) r = -r;
  __int128 twice = r * 2;
  // Division truncates toward zero and q may be 0, so the direction comes from n: -7 / 10 gives q
  // 0, r 7 and ends at -1. Ties look at q: -25000 / 10000 stays -2, -35000 / 10000 becomes -4.
  if (twice > d || (twice == d && (q & 1) != 0)) q += (n < 0) ? -1 : 1;
  if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
    throw EOverflow("Floating point overflow");
  return static_cast<int64_t>(q);
}

struct TVersionInfo {
  OSVERSIONINFOA info{};
  TVersionInfo() {
    // Windows reads the size to learn which structure it was given, so it must be set before the
    // call.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&info);
#pragma GCC diagnostic pop
  }
};

const OSVERSIONINFOA& VersionInfo() {
  static const TVersionInfo version;
  return version.info;
}

}  // namespace

Currency::Currency(double value) {
  double scaled = value * 10000.0;
  if (std::isnan(scaled)) throw EInvalidOp("Invalid floating point operation");
  if (!(scaled < kInt64Limit && scaled >= -kInt64Limit)) throw EOverflow("Floating point overflow");
  raw_ = std::llrint(scaled);
}

Currency Currency::operator*(Currency b) const {
  // The raw product carries the scale twice: 1.5 * 2.25 is 15000 * 22500 = 337500000, divided by
  // 10000 to 33750, that is 3.375.
  return FromRaw(DivRoundEven(static_cast<__int128>(raw_) * b.raw_, 10000));
}

Currency Currency::operator/(Currency b) const {
  return FromRaw(DivRoundEven(static_cast<__int128>(raw_) * 10000, b.raw_));
}

double Int(double x) { return std::trunc(x); }

double Frac(double x) { return x - std::trunc(x); }

int64_t Trunc(double x) {
  CheckInt64Range(x);
  return static_cast<int64_t>(x);
}

int64_t Round(double x) {
  CheckInt64Range(x);
  return std::llrint(x);  // the default rounding mode: to nearest, ties to even
}

uint32_t TRandom::Next() {
  seed_ = seed_ * 134775813u + 1u;
  return seed_;
}

void TRandom::Randomize() {
  LARGE_INTEGER counter;
  if (QueryPerformanceCounter(&counter))
    seed_ = static_cast<uint32_t>(counter.QuadPart);
  else
    seed_ = GetTickCount();
}

int TRandom::Random(int range) {
  // The state advances even when range is 0 or negative, so such a call still moves the sequence.
  uint32_t state = Next();
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<uint64_t>(state) * static_cast<uint32_t>(range)) >> 32);
}

double TRandom::Random() { return Next() * (1.0 / 4294967296.0); }

static_assert(std::numeric_limits<long double>::digits == 64,
              "the 80-bit conversion relies on the x87 extended long double");

void DoubleToExtended(double value, uint8_t out[10]) {
  long double ext = value;
  std::memcpy(out, &ext, 10);
}

double ExtendedToDouble(const uint8_t in[10]) {
  long double ext = 0;
  // Ten bytes carry the value; the rest of a long double is padding.
  std::memcpy(&ext, in, 10);
  return static_cast<double>(ext);
}

DWORD Win32Platform() { return VersionInfo().dwPlatformId; }
DWORD Win32MajorVersion() { return VersionInfo().dwMajorVersion; }
DWORD Win32MinorVersion() { return VersionInfo().dwMinorVersion; }
DWORD Win32BuildNumber() { return VersionInfo().dwBuildNumber; }
AnsiString Win32CSDVersion() { return VersionInfo().szCSDVersion; }
