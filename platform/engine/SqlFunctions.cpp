#include "SqlFunctions.h"

#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "OleDate.h"
#include "TextCodec.h"

namespace oda {

namespace {

const DateSettings& Settings(sqlite3_context* context) {
  return *static_cast<const DateSettings*>(sqlite3_user_data(context));
}

std::wstring Upper(std::wstring text) {
  bool ascii = true;
  for (wchar_t& c : text) {
    if (c < 0x80) {
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    } else {
      ascii = false;
    }
  }
  if (!ascii && !text.empty())
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()),
                 text.data(), static_cast<int>(text.size()));
  return text;
}

std::wstring ArgText(sqlite3_value* value) {
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return Utf8ToWide(std::string_view(text ? text : "", sqlite3_value_bytes(value)));
}

// A date argument: a number, or a text read with the date settings.
bool ArgDate(sqlite3_context* context, sqlite3_value* value, double& date) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      date = sqlite3_value_double(value);
      return true;
    case SQLITE_TEXT: {
      const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      return ParseDateText(text, Settings(context), date);
    }
  }
  return false;
}

void NowFunction(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_double(context, CurrentDateTime());
}

void DateFunction(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_double(context, std::floor(CurrentDateTime()));
}

void DateDiffFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
    return sqlite3_result_null(context);
  const char* interval = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  double a, b;
  int64_t result;
  if (!ArgDate(context, argv[1], a) || !ArgDate(context, argv[2], b))
    return sqlite3_result_error(context, "Data type mismatch in DateDiff.", -1);
  if (!interval || !DateDiff(interval, a, b, result))
    return sqlite3_result_error(context, "Invalid interval in DateDiff.", -1);
  sqlite3_result_int64(context, result);
}

// like(pattern, text): the Like operator.
void LikeFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(context);
  sqlite3_result_int(context, LikeMatch(ArgText(argv[1]), ArgText(argv[0])));
}

// oda_isdate(x): whether x can be stored in a Date field.
void IsDateFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
    return sqlite3_result_int(context, sqlite3_value_type(argv[0]) != SQLITE_BLOB);
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  std::string_view view(text);
  double date;
  bool blank = view.find_first_not_of(" \t") == std::string_view::npos;
  sqlite3_result_int(context, blank || ParseDateText(view, Settings(context), date));
}

// oda_cvdate(x): the value x stores in a Date field (text read as a date,
// blank text as Null).
void CvDateFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(context, argv[0]);
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  double date;
  if (ParseDateText(text, Settings(context), date)) return sqlite3_result_double(context, date);
  if (std::string_view(text).find_first_not_of(" \t") == std::string_view::npos)
    return sqlite3_result_null(context);
  sqlite3_result_value(context, argv[0]);
}

// oda_num(x): x itself, the operand of "+". On texts the operator joins them in
// the dialect; SQLite would add them as numbers, so a text is refused.
void NumFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT)
    return sqlite3_result_error(context, "[2707] The operator + on texts is not supported.", -1);
  sqlite3_result_value(context, argv[0]);
}

// UTF-16 of a UTF-8 run into buffer (plain ASCII widened directly); returns
// the length, or -1 when buffer is too small.
int Widen(const void* data, int bytes, wchar_t* buffer, int size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  int i = 0;
  for (; i < bytes && i < size && p[i] < 0x80; ++i) buffer[i] = p[i];
  if (i == bytes) return i;
  int n = MultiByteToWideChar(CP_UTF8, 0, static_cast<const char*>(data), bytes, buffer, size);
  return n > 0 || bytes == 0 ? n : -1;
}

int CompareWide(const wchar_t* a, int na, const wchar_t* b, int nb) {
  int r = CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a, na, b, nb);
  if (r == CSTR_LESS_THAN) return -1;
  if (r == CSTR_GREATER_THAN) return 1;
  std::wstring ua = Upper(std::wstring(a, na)), ub = Upper(std::wstring(b, nb));
  return ua.compare(ub) < 0 ? -1 : ua == ub ? 0 : 1;
}

int CompareUtf8ByLocale(int n1, const void* s1, int n2, const void* s2) {
  wchar_t a[256], b[256];
  int na = Widen(s1, n1, a, 256), nb = Widen(s2, n2, b, 256);
  if (na >= 0 && nb >= 0) return CompareWide(a, na, b, nb);
  std::wstring wa = Utf8ToWide(std::string_view(static_cast<const char*>(s1), n1));
  std::wstring wb = Utf8ToWide(std::string_view(static_cast<const char*>(s2), n2));
  return CompareWide(wa.data(), static_cast<int>(wa.size()), wb.data(),
                     static_cast<int>(wb.size()));
}

// How the locale orders the printable ASCII characters when it ignores case,
// learnt from the locale once. The locale compares the first-level weights of
// all characters of two texts before anything else; characters that have no
// such weight (in word order "'" and "-") only break ties.
struct AsciiOrder {
  static constexpr uint8_t kLocale = 255;   // left to the locale (control characters, non-ASCII)
  static constexpr uint8_t kSkipped = 254;  // no first-level weight
  uint8_t weight[256];                      // by byte: the weight (from 1), or one of the above
};

int CompareChars(wchar_t a, const wchar_t* b, int nb) {
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, &a, 1, b, nb) - CSTR_EQUAL;
}

AsciiOrder LearnAsciiOrder() {
  AsciiOrder order;
  std::fill(std::begin(order.weight), std::end(order.weight), AsciiOrder::kLocale);
  std::vector<wchar_t> weighted;
  for (wchar_t c = 32; c < 127; ++c) {
    wchar_t pair[2] = {c, L'b'};
    // Without a weight of its own, c before "b" compares as "b" alone.
    if (CompareChars(c, L"a", 1) < 0 &&
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, pair, 2, L"a", 1) == CSTR_GREATER_THAN)
      order.weight[c] = AsciiOrder::kSkipped;
    else
      weighted.push_back(c);
  }
  std::stable_sort(weighted.begin(), weighted.end(),
                   [](wchar_t x, wchar_t y) { return CompareChars(x, &y, 1) < 0; });
  uint8_t next = 0;
  for (size_t i = 0; i < weighted.size(); ++i) {
    if (i == 0 || CompareChars(weighted[i - 1], &weighted[i], 1) != 0) ++next;
    order.weight[weighted[i]] = next;
  }
  return order;
}

const AsciiOrder& TheAsciiOrder() {
  static const AsciiOrder order = LearnAsciiOrder();
  return order;
}

constexpr int kAskLocale = 2;

// The locale's comparison of two texts as far as it can be told from the
// ASCII order alone; kAskLocale where it cannot.
int CompareAscii(const AsciiOrder& order, const unsigned char* a, int na, const unsigned char* b,
                 int nb) {
  const uint8_t* w = order.weight;
  // The same beginning weighs the same on both sides, whatever it holds, and
  // sorted texts often share long ones: only what follows it is compared. The
  // cut falls between two ASCII characters, so that nothing the locale might
  // join (a letter and its accent) is cut apart.
  int n = na < nb ? na : nb, k = 0;
  while (k < n && a[k] == b[k]) ++k;
  if (k == na && k == nb) return 0;
  while (k > 0 && !(a[k - 1] < 0x80 && (k == na || a[k] < 0x80) && (k == nb || b[k] < 0x80))) --k;
  int i = k, j = k;
  bool skipped = false;
  for (;;) {
    for (; i < na && w[a[i]] == AsciiOrder::kSkipped; ++i) skipped = true;
    for (; j < nb && w[b[j]] == AsciiOrder::kSkipped; ++j) skipped = true;
    if (i == na || j == nb) break;
    uint8_t x = w[a[i]], y = w[b[j]];
    if (x == AsciiOrder::kLocale || y == AsciiOrder::kLocale) return kAskLocale;
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < na || j < nb) {
    // The longer one is greater, unless what it has left might weigh nothing.
    for (int r = i; r < na; ++r)
      if (w[a[r]] == AsciiOrder::kLocale) return kAskLocale;
    for (int r = j; r < nb; ++r)
      if (w[b[r]] == AsciiOrder::kLocale) return kAskLocale;
    return i < na ? 1 : -1;
  }
  if (skipped) return kAskLocale;
  // Equal for the locale: the upper-cased characters break the tie.
  for (int r = k; r < na && r < nb; ++r) {
    unsigned char x = static_cast<unsigned char>(std::toupper(a[r])),
                  y = static_cast<unsigned char>(std::toupper(b[r]));
    if (x != y) return x < y ? -1 : 1;
  }
  return na < nb ? -1 : na > nb ? 1 : 0;
}

// Text fields sort and compare as words do for the user: without regard to
// case; ties that the locale's order leaves are broken by the upper-cased
// characters so that only case differences compare equal. Sorting and
// DISTINCT compare often, so texts the ASCII order can tell apart are compared
// without asking the locale.
int CompareText(void* order, int n1, const void* s1, int n2, const void* s2) {
  int r =
      CompareAscii(*static_cast<const AsciiOrder*>(order), static_cast<const unsigned char*>(s1),
                   n1, static_cast<const unsigned char*>(s2), n2);
  return r != kAskLocale ? r : CompareUtf8ByLocale(n1, s1, n2, s2);
}

bool MatchOne(std::wstring_view p, size_t& pi, wchar_t c) {
  wchar_t pc = p[pi];
  if (pc == L'?') {
    ++pi;
    return true;
  }
  if (pc == L'#') {
    ++pi;
    return c >= L'0' && c <= L'9';
  }
  if (pc == L'[') {
    size_t close = p.find(L']', pi + 2);
    if (close != std::wstring_view::npos) {
      size_t k = pi + 1;
      bool negate = p[k] == L'!';
      if (negate) ++k;
      bool found = false;
      for (; k < close; ++k) {
        if (k + 2 < close && p[k + 1] == L'-') {
          if (c >= p[k] && c <= p[k + 2]) found = true;
          k += 2;
        } else if (p[k] == c) {
          found = true;
        }
      }
      pi = close + 1;
      return found != negate;
    }
  }
  ++pi;
  return pc == c;
}

}  // namespace

bool LikeMatch(std::wstring_view textIn, std::wstring_view patternIn) {
  std::wstring text = Upper(std::wstring(textIn)), pattern = Upper(std::wstring(patternIn));
  std::wstring_view t = text, p = pattern;
  size_t ti = 0, pi = 0, starP = std::wstring_view::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == L'*') {
      starP = pi++;
      starT = ti;
      continue;
    }
    size_t next = pi;
    if (pi < p.size() && MatchOne(p, next, t[ti])) {
      pi = next;
      ++ti;
      continue;
    }
    if (starP == std::wstring_view::npos) return false;
    pi = starP + 1;
    ti = ++starT;
  }
  while (pi < p.size() && p[pi] == L'*') ++pi;
  return pi == p.size();
}

void RegisterSqlFunctions(sqlite3* db, const DateSettings* settings) {
  void* data = const_cast<DateSettings*>(settings);
  const int utf8 = SQLITE_UTF8, pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "now", 0, utf8, data, NowFunction, nullptr, nullptr);
  sqlite3_create_function(db, "date", 0, utf8, data, DateFunction, nullptr, nullptr);
  sqlite3_create_function(db, "datediff", 3, utf8, data, DateDiffFunction, nullptr, nullptr);
  sqlite3_create_function(db, "like", 2, pure, data, LikeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "oda_isdate", 1, utf8, data, IsDateFunction, nullptr, nullptr);
  sqlite3_create_function(db, "oda_cvdate", 1, utf8, data, CvDateFunction, nullptr, nullptr);
  sqlite3_create_function(db, "oda_num", 1, pure | SQLITE_INNOCUOUS, nullptr, NumFunction, nullptr,
                          nullptr);
  sqlite3_create_collation(db, "ODATEXT", SQLITE_UTF8, const_cast<AsciiOrder*>(&TheAsciiOrder()),
                           CompareText);
}

}  // namespace oda
