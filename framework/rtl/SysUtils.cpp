/*
 * Supplies the string, number, formatting, error and multi-byte routines of the library. The
 * narrow and wide versions of the string calls share templates, and positions count from 1 with 0
 * meaning "not found". Format hands its text to a parser that takes arguments in order and
 * converts each by its specifier; exceptions and system errors build their messages through it.
 * Routines that look for delimiters ask the cached system locale whether a byte is half of a
 * double-byte character.
 */
#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

const char* const SInvalidInteger = "'%s' is not a valid integer value";
const char* const SInvalidFormat = "Format '%s' invalid or incompatible with argument";
const char* const SArgumentMissing = "No argument for format '%s'";

template <class S>
S CopyImpl(const S& s, int index, int count) {
  // An index below 1 moves to 1 without shortening count. Copy("hello", 4, 10) takes min(10, 2)
  // characters and gives "lo"; subtracting from len avoids the overflow that index + count could
  // cause with a huge count.
  if (index < 1) index = 1;
  int len = static_cast<int>(s.size());
  if (index > len || count <= 0) return S();
  return s.substr(index - 1, std::min(count, len - index + 1));
}

template <class S>
int PosImpl(const S& sub, const S& s) {
  // std-style find would report an empty text at the start; here it counts as not found.
  if (sub.empty()) return 0;
  auto at = s.find(sub);
  return at == S::npos ? 0 : static_cast<int>(at) + 1;
}

template <class S>
void DeleteImpl(S& s, int index, int count) {
  int len = static_cast<int>(s.size());
  // Unlike Copy, an index below 1 deletes nothing instead of moving to 1.
  if (index < 1 || index > len || count <= 0) return;
  s.erase(index - 1, std::min(count, len - index + 1));
}

template <class S>
void WipeTextImpl(S& s) {
  s.resize(s.capacity());  // within the storage: no new block
  // Growing to the capacity first also covers characters left behind by an earlier, longer text.
  // SecureZeroMemory is used because an ordinary fill just before clear() could be optimized away.
  SecureZeroMemory(s.data(), s.size() * sizeof(s[0]));
  s.clear();
}

template <class S>
void InsertImpl(const S& source, S& s, int index) {
  int len = static_cast<int>(s.size());
  // Index len + 1 appends; anything beyond either end is pulled to that end.
  index = std::clamp(index, 1, len + 1);
  s.insert(index - 1, source);
}

// Blanks and control characters: everything up to #32.
template <class C>
bool IsBlankOrControl(C c) {
  // Without the unsigned conversion, characters above 127 could be negative and would be trimmed
  // as blanks.
  return static_cast<std::make_unsigned_t<C>>(c) <= ' ';
}

template <class S>
S TrimLeftImpl(const S& s) {
  size_t i = 0;
  while (i < s.size() && IsBlankOrControl(s[i])) ++i;
  return s.substr(i);
}

template <class S>
S TrimRightImpl(const S& s) {
  size_t n = s.size();
  while (n > 0 && IsBlankOrControl(s[n - 1])) --n;
  return s.substr(0, n);
}

template <class S>
S ShortHintImpl(const S& hint) {
  // "Save|Saves the file" splits into "Save" and, in LongHintImpl, "Saves the file". Only the
  // first bar counts, and a hint without one serves as both.
  auto bar = hint.find('|');
  return bar == S::npos ? hint : hint.substr(0, bar);
}

template <class S>
S LongHintImpl(const S& hint) {
  auto bar = hint.find('|');
  return bar == S::npos ? hint : hint.substr(bar + 1);
}

// Only the 26 ASCII letters change, whatever the locale; other bytes pass through.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Digits of an unsigned magnitude in a radix (10 or 16), upper-case hex.
AnsiString Digits(uint64_t v, unsigned radix) {
  // The largest 64-bit value has 20 decimal digits, so 24 characters are enough. They are filled
  // from the end because the lowest digit comes first.
  char buf[24];
  int i = sizeof(buf);
  // The test comes last so that 0 still yields one digit.
  do {
    unsigned d = static_cast<unsigned>(v % radix);
    buf[--i] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    v /= radix;
  } while (v != 0);
  return AnsiString(buf + i, sizeof(buf) - i);
}

AnsiString PadLeft(const AnsiString& s, int width, char fill) {
  // The size is compared as int, so a negative width, such as the absent precision -1, adds
  // nothing.
  return static_cast<int>(s.size()) >= width ? s : AnsiString(width - s.size(), fill) + s;
}

// The integer reader of Val: value range [minValue, maxValue] for decimal text,
// hex text may use the full unsigned width and wraps into the signed type.
template <class T>
void ValImpl(const AnsiString& s, T& value, int& code) {
  using U = std::make_unsigned_t<T>;
  // Zeroed first, so a failed conversion leaves 0. `code` is the 1-based position of the offending
  // character, or length + 1 when the text ends too early: "12a" gives 3, "" gives 1.
  value = 0;
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before the hex prefix, so "-$10" reads as -16.
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  bool hex = false;
  if (i < n && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) {
    code = static_cast<int>(i) + 1;
    return;
  }
  U acc = 0;
  // For int the limit is 2147483647, one more after a minus sign, and 4294967295 for hex.
  const U limit = negative && !hex
                      ? U(std::numeric_limits<T>::max()) + 1
                      : (hex ? std::numeric_limits<U>::max() : U(std::numeric_limits<T>::max()));
  const unsigned radix = hex ? 16 : 10;
  for (; i < n; ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else {
      code = static_cast<int>(i) + 1;
      return;
    }
    // Tested before multiplying, so acc never overflows. For int, after 214748364 the digit 7
    // gives (limit - 7) / 10 = 214748364 and passes; the digit 8 gives 214748363 and fails.
    if (acc > (limit - d) / radix) {
      code = static_cast<int>(i) + 1;
      return;
    }
    acc = acc * radix + d;
  }
  // Negating in the unsigned type also works for the smallest value, whose magnitude has no signed
  // counterpart. Hex wraps in the conversion: "$FFFFFFFF" becomes -1 as an int.
  value = static_cast<T>(negative ? U(0) - acc : acc);
  code = 0;
}

// ---- Format ----------------------------------------------------------------

class TFormatter {
 public:
  // The argument records are copied, but the format, the settings and the texts the records point
  // to are not; they must outlive Run.
  TFormatter(const AnsiString& fmt, TVarRecs args, const TFormatSettings& fs)
      : fmt_(fmt), args_(args.begin(), args.end()), fs_(fs) {}

  AnsiString Run() {
    AnsiString out;
    size_t i = 0;
    while (i < fmt_.size()) {
      char c = fmt_[i++];
      if (c != '%') {
        out += c;
        continue;
      }
      // "%%" yields one percent sign and takes no argument.
      if (i < fmt_.size() && fmt_[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      out += Spec(i);
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const { throw EConvertError(SInvalidFormat, {fmt_}); }

  const TVarRec& NextArg() {
    // Also catches an explicit index beyond the last argument, since Spec sets next_ without
    // checking it.
    if (next_ >= args_.size()) throw EConvertError(SArgumentMissing, {fmt_});
    return args_[next_++];
  }

  // A number of the specifier, or "*" taking an integer argument; -1 when absent.
  int Number(size_t& i) {
    if (i < fmt_.size() && fmt_[i] == '*') {
      ++i;
      // "*" takes its argument ahead of the value: "%*d" with 5 and 42 gives 42 padded to five
      // characters.
      const TVarRec& a = NextArg();
      if (a.Kind() != TVarRec::vtInteger) Invalid();
      return static_cast<int>(a.AsInt64());
    }
    if (i >= fmt_.size() || fmt_[i] < '0' || fmt_[i] > '9') return -1;
    int v = 0;
    // Capped at each step, so a long run of digits cannot overflow v.
    while (i < fmt_.size() && fmt_[i] >= '0' && fmt_[i] <= '9')
      v = std::min(v * 10 + (fmt_[i++] - '0'), 1 << 20);
    return v;
  }

  AnsiString Spec(size_t& i) {
    bool left = false;
    // The first number is an index if ':' follows and a width otherwise. "%1:-8.3s" selects
    // argument 1, aligns left in 8 characters and cuts the text to 3.
    int width = Number(i);
    if (i < fmt_.size() && fmt_[i] == ':') {  // an index: the next argument to use
      ++i;
      if (width < 0) Invalid();
      // Later specifiers carry on from here: "%1:s %s" uses arguments 1 and 2, counted from 0.
      next_ = static_cast<size_t>(width);
      width = -1;
    }
    if (width < 0 && i < fmt_.size() && fmt_[i] == '-') {
      left = true;
      ++i;
    }
    if (width < 0) width = Number(i);
    int prec = -1;
    if (i < fmt_.size() && fmt_[i] == '.') {
      ++i;
      // A '.' without digits means precision 0, unlike no '.' at all, which leaves -1 for the
      // default.
      prec = std::max(Number(i), 0);
    }
    if (i >= fmt_.size()) Invalid();
    char type = AsciiUpper(fmt_[i++]);
    AnsiString text = Convert(type, prec);
    // Width is a minimum; longer text is never cut.
    if (width > static_cast<int>(text.size())) {
      AnsiString pad(width - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    return text;
  }

  AnsiString Convert(char type, int prec) {
    // Fetched after Spec has read width and precision, so arguments for "*" come before the value.
    const TVarRec& a = NextArg();
    const auto kind = a.Kind();
    const bool integer = kind == TVarRec::vtInteger || kind == TVarRec::vtInt64;
    switch (type) {
      case 'D':
      case 'U': {
        if (!integer) Invalid();
        int64_t v = a.AsInt64();
        // Keeps a negative 32-bit argument at its own width: -1 prints as 4294967295.
        if (type == 'U' && kind == TVarRec::vtInteger) v = static_cast<uint32_t>(v);
        // The magnitude is taken unsigned so that the smallest int64_t works too. Zeros are added
        // before the sign: -7 with "%.3d" gives "-007".
        AnsiString digits = Digits(v < 0 ? 0 - static_cast<uint64_t>(v) : v, 10);
        digits = PadLeft(digits, prec, '0');
        return v < 0 ? "-" + digits : digits;
      }
      case 'X': {
        if (!integer) Invalid();
        // A 32-bit -1 prints as FFFFFFFF, not as sixteen digits.
        uint64_t v = kind == TVarRec::vtInteger ? static_cast<uint32_t>(a.AsInt64())
                                                : static_cast<uint64_t>(a.AsInt64());
        return PadLeft(Digits(v, 16), prec, '0');
      }
      case 'P': {
        if (kind != TVarRec::vtPointer) Invalid();
        return PadLeft(Digits(reinterpret_cast<uintptr_t>(a.AsPointer()), 16), sizeof(void*) * 2,
                       '0');
      }
      case 'S': {
        AnsiString s;
        switch (kind) {
          case TVarRec::vtChar:
            s = AnsiString(1, static_cast<char>(a.AsInt64()));
            break;
          case TVarRec::vtWideChar:
            s = WideStringToString(WideString(1, static_cast<wchar_t>(a.AsInt64())));
            break;
          case TVarRec::vtPChar:
            // A null pointer formats as empty text.
            if (a.AsPointer()) s = static_cast<const char*>(a.AsPointer());
            break;
          case TVarRec::vtPWideChar:
            if (a.AsPointer()) s = WideStringToString(static_cast<const wchar_t*>(a.AsPointer()));
            break;
          case TVarRec::vtAnsiString:
            s = *static_cast<const AnsiString*>(a.AsPointer());
            break;
          case TVarRec::vtWideString:
            s = WideStringToString(*static_cast<const WideString*>(a.AsPointer()));
            break;
          default:
            Invalid();
        }
        // For text the precision is a maximum length, counted in bytes after the conversion from
        // wide characters.
        if (prec >= 0 && prec < static_cast<int>(s.size())) s.resize(prec);
        return s;
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': {
        TFloatFormat ff;
        // E and G use the specifier's precision as `precision`, with digits fixed at 3; the others
        // use it as `digits` and keep 18. "%.4e" therefore passes 4 and 3, "%.4f" passes 18 and 4.
        int precision = 18, digits;
        switch (type) {
          case 'E':
            ff = ffExponent, precision = prec < 0 ? 15 : prec, digits = 3;
            break;
          case 'F':
            ff = ffFixed, digits = prec < 0 ? 2 : prec;
            break;
          case 'G':
            ff = ffGeneral, precision = prec < 0 ? 15 : prec, digits = 3;
            break;
          case 'N':
            ff = ffNumber, digits = prec < 0 ? 2 : prec;
            break;
          default:
            ff = ffCurrency, digits = prec < 0 ? fs_.CurrencyDecimals : prec;
        }
        if (kind == TVarRec::vtExtended)
          return FloatToStrF(a.AsDouble(), ff, precision, digits, fs_);
        // Currency stays a scaled integer and does not pass through double. Integer arguments are
        // not converted for these specifiers; they throw.
        if (kind == TVarRec::vtCurrency)
          return CurrToStrF(Currency::FromRaw(a.AsInt64()), ff, digits, fs_);
        Invalid();
      }
      default:
        Invalid();
    }
  }

  const AnsiString& fmt_;
  std::vector<TVarRec> args_;
  const TFormatSettings& fs_;
  size_t next_ = 0;
};

}  // namespace

// ---- Exceptions ------------------------------------------------------------

Exception::Exception(const AnsiString& fmt, TVarRecs args) : message_(Format(fmt, args)) {}

void AbstractError(const char* className) {
  throw EAbstractError(AnsiString("Abstract error in ") + className);
}

void InvalidCastError(TClass, TClass) { throw EInvalidCast("Invalid class typecast"); }

void Abort() { throw EAbort("Operation aborted"); }

AnsiString SysErrorMessage(unsigned long code) {
  char* buf = nullptr;
  // Windows allocates the buffer, so it is released with LocalFree. Inserts are ignored because no
  // arguments are supplied for them.
  DWORD len = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buf), 0, nullptr);
  AnsiString text = len && buf ? AnsiString(buf, len) : AnsiString();
  if (buf) LocalFree(buf);
  // System texts usually end in a period and a line break; these are stripped and one period is
  // put back. A code without a text gives an empty string.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text.empty() ? text : text + ".";
}

// Reads the thread's last error, so call it before another Windows call can replace that code.
void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(unsigned long code) {
  // Code 0 means no error was recorded, so there is no system text to quote.
  if (code == 0) throw EOSError("A call to an OS function failed", 0);
  throw EOSError(
      Format("System Error.  Code: %d.\r\n%s", {static_cast<int64_t>(code), SysErrorMessage(code)}),
      code);
}

// ---- Strings ---------------------------------------------------------------

AnsiString Copy(const AnsiString& s, int index, int count) { return CopyImpl(s, index, count); }
WideString Copy(const WideString& s, int index, int count) { return CopyImpl(s, index, count); }
void WipeText(AnsiString& s) { WipeTextImpl(s); }
void WipeText(WideString& s) { WipeTextImpl(s); }
int Pos(const AnsiString& sub, const AnsiString& s) { return PosImpl(sub, s); }
int Pos(const WideString& sub, const WideString& s) { return PosImpl(sub, s); }
void Delete(AnsiString& s, int index, int count) { DeleteImpl(s, index, count); }
void Delete(WideString& s, int index, int count) { DeleteImpl(s, index, count); }
void Insert(const AnsiString& source, AnsiString& s, int index) { InsertImpl(source, s, index); }
void Insert(const WideString& source, WideString& s, int index) { InsertImpl(source, s, index); }

AnsiString StringOfChar(char ch, int count) { return AnsiString(count > 0 ? count : 0, ch); }

AnsiString TrimLeft(const AnsiString& s) { return TrimLeftImpl(s); }
AnsiString TrimRight(const AnsiString& s) { return TrimRightImpl(s); }
AnsiString Trim(const AnsiString& s) { return TrimLeftImpl(TrimRightImpl(s)); }
WideString TrimLeft(const WideString& s) { return TrimLeftImpl(s); }
WideString TrimRight(const WideString& s) { return TrimRightImpl(s); }
WideString Trim(const WideString& s) { return TrimLeftImpl(TrimRightImpl(s)); }

AnsiString UpperCase(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

AnsiString LowerCase(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r) c = AsciiLower(c);
  return r;
}

int CompareStr(const AnsiString& s1, const AnsiString& s2) {
  size_t n = std::min(s1.size(), s2.size());
  for (size_t i = 0; i < n; ++i) {
    // Bytes are compared unsigned, so those above 127 sort after ASCII. If the common part is
    // equal the shorter text comes first: "ab" against "abc" gives -1.
    int d = static_cast<unsigned char>(s1[i]) - static_cast<unsigned char>(s2[i]);
    if (d) return d;
  }
  return static_cast<int>(s1.size()) - static_cast<int>(s2.size());
}

int CompareText(const AnsiString& s1, const AnsiString& s2) {
  size_t n = std::min(s1.size(), s2.size());
  for (size_t i = 0; i < n; ++i) {
    // Folding to upper case decides where punctuation sorts: '_' (95) comes after 'B' (66), though
    // it would come before 'b' (98).
    int d = static_cast<unsigned char>(AsciiUpper(s1[i])) -
            static_cast<unsigned char>(AsciiUpper(s2[i]));
    if (d) return d;
  }
  return static_cast<int>(s1.size()) - static_cast<int>(s2.size());
}

bool SameText(const AnsiString& s1, const AnsiString& s2) { return CompareText(s1, s2) == 0; }

AnsiString AnsiUpperCase(const AnsiString& s) {
  AnsiString r = s;
  if (!r.empty()) CharUpperBuffA(r.data(), static_cast<DWORD>(r.size()));
  return r;
}

AnsiString AnsiLowerCase(const AnsiString& s) {
  AnsiString r = s;
  if (!r.empty()) CharLowerBuffA(r.data(), static_cast<DWORD>(r.size()));
  return r;
}

namespace {
int CompareLocale(const AnsiString& s1, const AnsiString& s2, DWORD flags) {
  // CompareStringA answers 1, 2 or 3 for less, equal and greater; subtracting CSTR_EQUAL, which is
  // 2, turns that into -1, 0 or 1.
  return CompareStringA(LOCALE_USER_DEFAULT, flags, s1.data(), static_cast<int>(s1.size()),
                        s2.data(), static_cast<int>(s2.size())) -
         CSTR_EQUAL;
}
}  // namespace

int AnsiCompareStr(const AnsiString& s1, const AnsiString& s2) { return CompareLocale(s1, s2, 0); }
int AnsiCompareText(const AnsiString& s1, const AnsiString& s2) {
  return CompareLocale(s1, s2, NORM_IGNORECASE);
}
bool AnsiSameStr(const AnsiString& s1, const AnsiString& s2) { return AnsiCompareStr(s1, s2) == 0; }
bool AnsiSameText(const AnsiString& s1, const AnsiString& s2) {
  return AnsiCompareText(s1, s2) == 0;
}

AnsiString AnsiLowerCaseFileName(const AnsiString& s) {
  if (!SysLocale().FarEast) return AnsiLowerCase(s);
  AnsiString r = s;
  for (size_t i = 0; i < r.size(); ++i) {
    // A trail byte can have the value of an ASCII capital, and lowering it would turn the pair
    // into another character.
    if (SysLocale().LeadBytes[static_cast<unsigned char>(r[i])])
      ++i;  // keep the double-byte character as it is
    else
      r[i] = AsciiLower(r[i]);
  }
  return r;
}

AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern,
                         const AnsiString& newPattern, TReplaceFlags flags) {
  // An empty pattern would match at every step without moving forward, and rfReplaceAll would
  // never end.
  if (oldPattern.empty()) return s;
  const bool ignoreCase = flags & rfIgnoreCase;
  // Matches are found in the folded copy but the text is taken from s, which works because
  // upper-casing keeps every byte offset.
  const AnsiString search = ignoreCase ? AnsiUpperCase(s) : s;
  const AnsiString pattern = ignoreCase ? AnsiUpperCase(oldPattern) : oldPattern;
  AnsiString result;
  size_t from = 0;
  while (true) {
    size_t at = search.find(pattern, from);
    if (at == AnsiString::npos) break;
    result.append(s, from, at - from);
    result += newPattern;
    // The search resumes after the match in the source, so inserted text is not searched again:
    // replacing "a" with "aa" ends.
    from = at + pattern.size();
    if (!(flags & rfReplaceAll)) break;
  }
  result.append(s, from, AnsiString::npos);
  return result;
}

bool IsValidIdent(const AnsiString& ident) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (ident.empty() || !alpha(ident[0])) return false;
  return std::all_of(ident.begin() + 1, ident.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

AnsiString AnsiQuotedStr(const AnsiString& s, char quote) {
  AnsiString r(1, quote);
  for (char c : s) {
    r += c;
    // Quotes inside the text are doubled, so it's becomes 'it''s'.
    if (c == quote) r += quote;
  }
  return r + quote;
}

AnsiString QuotedStr(const AnsiString& s) { return AnsiQuotedStr(s, '\''); }

AnsiString AnsiExtractQuotedStr(const char*& src, char quote) {
  if (!src || *src != quote) return AnsiString();
  const char* p = src + 1;
  AnsiString r;
  while (*p) {
    if (*p == quote) {
      // A single quote closes the text and src ends just past it: from 'a''b',c the result is a'b
      // and src points at ",c". Text without a closing quote is taken up to its end.
      if (p[1] != quote) {
        ++p;
        break;
      }
      ++p;  // a doubled qualifier stands for one
    }
    r += *p++;
  }
  src = p;
  return r;
}

AnsiString AnsiDequotedStr(const AnsiString& s, char quote) {
  const char* p = s.c_str();
  AnsiString r = AnsiExtractQuotedStr(p, quote);
  // An unmoved pointer means s was not quoted and comes back whole; '' moves it and correctly
  // gives an empty text.
  return (r.empty() && p == s.c_str()) ? s : r;
}

AnsiString GetShortHint(const AnsiString& hint) { return ShortHintImpl(hint); }
AnsiString GetLongHint(const AnsiString& hint) { return LongHintImpl(hint); }
WideString GetShortHint(const WideString& hint) { return ShortHintImpl(hint); }
WideString GetLongHint(const WideString& hint) { return LongHintImpl(hint); }

// ---- Integer conversions ---------------------------------------------------

AnsiString IntToStr(int64_t value) {
  AnsiString digits = Digits(value < 0 ? 0 - static_cast<uint64_t>(value) : value, 10);
  return value < 0 ? "-" + digits : digits;
}

AnsiString IntToHex(int value, int digits) {
  // The detour through uint32_t keeps a negative int at eight digits, while the 64-bit overload
  // gives sixteen. `digits` is a minimum: 255 with 4 gives "00FF".
  return PadLeft(Digits(static_cast<uint32_t>(value), 16), digits, '0');
}

AnsiString IntToHex(int64_t value, int digits) {
  return PadLeft(Digits(static_cast<uint64_t>(value), 16), digits, '0');
}

void Val(const AnsiString& s, int& value, int& code) { ValImpl(s, value, code); }
void Val(const AnsiString& s, int64_t& value, int& code) { ValImpl(s, value, code); }

bool TryStrToInt(const AnsiString& s, int& value) {
  int code;
  Val(s, value, code);
  // The whole text must be a number: " 12" passes because leading spaces are skipped, "12 " does
  // not.
  return code == 0;
}

bool TryStrToInt64(const AnsiString& s, int64_t& value) {
  int code;
  Val(s, value, code);
  return code == 0;
}

int StrToInt(const AnsiString& s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(SInvalidInteger, {s});
  return v;
}

int64_t StrToInt64(const AnsiString& s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(SInvalidInteger, {s});
  return v;
}

int StrToIntDef(const AnsiString& s, int def) {
  int v;
  // The default replaces the 0 that a failed Val leaves in v.
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(const AnsiString& s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

// ---- Format ----------------------------------------------------------------

AnsiString Format(const AnsiString& fmt, TVarRecs args) {
  return Format(fmt, args, FormatSettings());
}

AnsiString Format(const AnsiString& fmt, TVarRecs args, const TFormatSettings& settings) {
  return TFormatter(fmt, args, settings).Run();
}

// ---- Multi-byte character sets ---------------------------------------------

TSysLocale SysLocaleForCodePage(UINT codePage) {
  TSysLocale locale;
  locale.DefaultLCID = GetThreadLocale();
  locale.PriLangID = PRIMARYLANGID(LANGIDFROMLCID(locale.DefaultLCID));
  locale.SubLangID = SUBLANGID(LANGIDFROMLCID(locale.DefaultLCID));
  CPINFO info;
  if (GetCPInfo(codePage, &info)) {
    // LeadByte holds pairs of first and last values, closed by a zero. A pair 0x81, 0x9F marks 31
    // bytes; b is wider than a byte, so a range ending at 0xFF still terminates.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
      for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) locale.LeadBytes.set(b);
  }
  locale.FarEast = locale.LeadBytes.any();
  return locale;
}

const TSysLocale& SysLocale() {
  // Built once, on first use; later changes of the system settings are not picked up.
  static const TSysLocale locale = [] {
    TSysLocale l = SysLocaleForCodePage(CP_ACP);
    l.FarEast = GetSystemMetrics(SM_DBCSENABLED) != 0 || l.FarEast;
    l.MiddleEast = GetSystemMetrics(SM_MIDEASTENABLED) != 0;
    return l;
  }();
  return locale;
}

TMbcsByteType ByteType(const AnsiString& s, int index) { return ByteType(s, index, SysLocale()); }

TMbcsByteType ByteType(const AnsiString& s, int index, const TSysLocale& locale) {
  // Outside double-byte locales, and for an index outside the text, the answer is mbSingleByte.
  if (!locale.FarEast || index < 1 || index > static_cast<int>(s.size())) return mbSingleByte;
  // Walk from the start: a byte after a lead byte is a trail byte.
  int i = 1;
  while (true) {
    // A trail byte may look like a lead byte or an ASCII character, so its value alone decides
    // nothing. With 0x83 as a lead byte, the 0x5C in 0x83 0x5C is a trail byte and not a
    // backslash.
    bool lead = locale.LeadBytes[static_cast<unsigned char>(s[i - 1])];
    if (i == index) return lead ? mbLeadByte : mbSingleByte;
    if (lead) {
      if (i + 1 == index) return mbTrailByte;
      i += 2;
    } else {
      ++i;
    }
  }
}

int LastDelimiter(const AnsiString& delimiters, const AnsiString& s) {
  // Searches backwards, asking ByteType only about bytes that match, because each such call walks
  // from the start of the text.
  for (int i = static_cast<int>(s.size()); i >= 1; --i)
    if (delimiters.find(s[i - 1]) != AnsiString::npos && ByteType(s, i) != mbTrailByte) return i;
  return 0;
}

bool IsDelimiter(const AnsiString& delimiters, const AnsiString& s, int index) {
  // Stricter than LastDelimiter, which rejects trail bytes only: here a lead byte does not count
  // either.
  if (index < 1 || index > static_cast<int>(s.size()) || ByteType(s, index) != mbSingleByte)
    return false;
  return delimiters.find(s[index - 1]) != AnsiString::npos;
}

bool IsPathDelimiter(const AnsiString& s, int index) { return IsDelimiter("\\", s, index); }

WideString StringToWideString(const AnsiString& s, UINT codePage) {
  // The conversion call reports failure for a length of 0, so empty text is answered beforehand.
  if (s.empty()) return WideString();
  // The first call only measures, the second fills. Passing the length keeps embedded nulls and
  // adds no terminator to the count.
  int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  WideString w(n, L'\0');
  MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

AnsiString WideStringToString(const WideString& s, UINT codePage) {
  if (s.empty()) return AnsiString();
  int n = WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                              nullptr, nullptr);
  AnsiString r(n, '\0');
  WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), r.data(), n, nullptr,
                      nullptr);
  return r;
}

UINT CodePageFromLocale(LCID locale) {
  char buf[16];
  // The code page arrives as decimal text; a failed query or an unreadable number falls back to
  // CP_ACP.
  if (!GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, buf, sizeof(buf))) return CP_ACP;
  return static_cast<UINT>(StrToIntDef(buf, CP_ACP));
}

bool CompareMem(const void* p1, const void* p2, size_t length) {
  // Zero length is equal without looking at the pointers, which may then be null.
  return length == 0 || std::memcmp(p1, p2, length) == 0;
}

size_t StrLen(const char* s) { return s ? std::strlen(s) : 0; }

char* StrPCopy(char* dest, const AnsiString& source) {
  // The destination needs room for size() + 1 bytes; nothing here checks it.
  std::memcpy(dest, source.c_str(), source.size() + 1);
  return dest;
}

char* StrPLCopy(char* dest, const AnsiString& source, size_t maxLen) {
  // The destination needs maxLen + 1 bytes, since the null comes on top: "hello" with maxLen 3
  // becomes "hel" and a null.
  size_t n = std::min(source.size(), maxLen);
  std::memcpy(dest, source.data(), n);
  dest[n] = '\0';
  return dest;
}

KL_CLASS_IMPL(Exception)
KL_CLASS_IMPL(EOSError)
KL_CLASS_IMPL(EInOutError)
