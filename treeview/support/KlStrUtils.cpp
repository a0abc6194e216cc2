/*
 * Implements string routines for ANSI and UTF-16 text, hexadecimal conversion, a money parser and
 * table-driven case folding. HexToInt does the parsing for HexToIntDef and TaggedHexToBinary,
 * which turn its EConvertError into a default value or a false result. Caseless wide comparison
 * runs through WideFoldCase into a plain code-unit comparison, while SameTextIgnoreCase asks
 * Windows for the user's locale. The routines on raw wide buffers mostly leave non-null pointers
 * and enough room to the caller. Folding depends on a constant table whose rows must ascend by
 * code.
 */
#include "KlStrUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kl {

namespace {

constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
constexpr const char* kHexTag = "454C";

}  // namespace

// clang-format off
const TKlCaseFoldRow CaseFoldTable[] = {
#include "KlCaseFoldTable.inc"
};
// clang-format on
const int CaseFoldTableCount = static_cast<int>(std::size(CaseFoldTable));

// ---------------------------------------------------------------------------
// ANSI strings

bool ReplaceFirst(AnsiString& S, const AnsiString& OldPattern, const AnsiString& NewPattern) {
  // An empty pattern would be found at offset 0 and put NewPattern in front of S, so it counts as
  // not found.
  if (OldPattern.empty()) return false;
  std::size_t at = S.find(OldPattern);
  if (at == AnsiString::npos) return false;
  S.replace(at, OldPattern.size(), NewPattern);
  return true;
}

int LastPos(const AnsiString& SubStr, const AnsiString& S) {
  if (SubStr.empty() || S.empty() || SubStr.size() > S.size()) return 0;
  std::size_t at = S.rfind(SubStr);
  // The 0-based offset becomes a position from 1, which leaves 0 free for "not found": "b" in
  // "abcb" gives 3 + 1 = 4.
  return at == AnsiString::npos ? 0 : static_cast<int>(at) + 1;
}

int32_t HexToInt(const AnsiString& S) {
  // "$" counts only as the very first character, before the blanks are trimmed.
  AnsiString text = !S.empty() && S[0] == '$' ? S.substr(1) : S;
  text = Trim(text);
  auto fail = [&text] { throw EConvertError(SInvalidInteger, {text}); };
  if (text.empty()) fail();
  // The sign is read after "$" and the blanks are gone, so "$-1F" gives -31.
  bool negative = text[0] == '-';
  std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) fail();
  uint32_t value = 0;  // unsigned, so that overflow wraps as 32-bit arithmetic does
  for (; i < text.size(); ++i) {
    char c = text[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      fail();
    // Digits beyond the eighth push the highest ones out: "1FFFFFFFF" leaves 0xFFFFFFFF, which the
    // final cast returns as -1.
    value = value * 16 + digit;
  }
  // Negating while still unsigned avoids signed overflow for "-80000000", where 0x80000000 maps to
  // itself.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t HexToIntDef(const AnsiString& S, int32_t Default) {
  try {
    return HexToInt(S);
  } catch (const EConvertError&) {
    return Default;
  }
}

// The bytes 0A and FF become "454C 2 0A FF ". The blank after the last byte belongs to the form,
// since TaggedHexToBinary expects three characters for each byte.
void BinaryToTaggedHex(const void* Buffer, int Size, AnsiString& S) {
  static const char digits[] = "0123456789ABCDEF";
  if (Size < 0) Size = 0;
  AnsiString text = kHexTag;
  text += ' ';
  text += IntToHex(Size, 1);
  text += ' ';
  text.reserve(text.size() + 3 * static_cast<std::size_t>(Size));
  auto* bytes = static_cast<const uint8_t*>(Buffer);
  for (int i = 0; i < Size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
    text += ' ';
  }
  // The text is assembled apart from S, so Buffer may even point into the old contents of S.
  S = std::move(text);
}

// Reads the count up to its blank, then one token for each byte. For "454C 2 0A FF " the part
// after the tag is "2 0A FF ": the count is 2, and the six characters left are just the 2 * 3
// required.
bool TaggedHexToBinary(const AnsiString& S, std::unique_ptr<uint8_t[]>& Buffer, int& Size) {
  // Set before anything can fail, so the early returns below already report failure.
  Size = -1;
  Buffer.reset();
  if (S.compare(0, 4, kHexTag) != 0) return false;
  AnsiString rest = S.size() > 5 ? S.substr(5) : AnsiString();
  std::size_t blank = rest.find(' ');
  if (blank == AnsiString::npos || blank == 0) return false;
  int32_t size;
  try {
    size = HexToInt(rest.substr(0, blank));
  } catch (const EConvertError&) {
    return false;
  }
  rest.erase(0, blank + 1);
  // Every byte takes three characters: a size the text cannot hold is damage,
  // and must not decide how much memory is asked for.
  if (size < 0 || static_cast<std::size_t>(size) > rest.size() / 3) return false;
  // Success with an empty Buffer: callers must go by the result, not by the pointer.
  if (size == 0) {
    Size = 0;
    return true;
  }
  // Filled privately and handed over after the last byte, so a bad token leaves Buffer empty.
  auto data = std::make_unique<uint8_t[]>(size);
  std::size_t pos = 0;
  for (int i = 0; i < size; ++i) {
    if (pos >= rest.size()) return false;
    std::size_t next = rest.find(' ', pos);
    std::size_t end = next == AnsiString::npos ? rest.size() : next;
    int32_t value;
    try {
      value = HexToInt(rest.substr(pos, end - pos));
    } catch (const EConvertError&) {
      return false;
    }
    data[i] = static_cast<uint8_t>(value);
    pos = next == AnsiString::npos ? rest.size() : next + 1;
  }
  Buffer = std::move(data);
  Size = size;
  return true;
}

void CutString(AnsiString& S, int Index, int Count, AnsiString& Part) {
  Part = Copy(S, Index, Count);
  Delete(S, Index, Count);
}

bool StrStartsWith(const char* Text, const char* Prefix) {
  if (!Prefix) return true;
  if (!Text) return false;
  // If Text is the shorter one, its terminator differs from the Prefix character and stops the
  // loop before anything past it is read.
  for (; *Prefix; ++Prefix, ++Text)
    if (*Text != *Prefix) return false;
  return true;
}

// The comparison works on zero-terminated text, so an empty SubStr matches at any valid Index and
// a zero inside SubStr ends it.
bool ContainsAt(const AnsiString& S, int Index, const AnsiString& SubStr) {
  return Index >= 1 && Index <= Length(S) && StrStartsWith(S.c_str() + Index - 1, SubStr.c_str());
}

bool SameTextIgnoreCase(const AnsiString& S1, const AnsiString& S2) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, S1.data(), Length(S1), S2.data(),
                        Length(S2)) == CSTR_EQUAL;
}

Currency ParseCurrencyText(const AnsiString& S) { return ParseCurrencyText(S, FormatSettings()); }

// Traced for "(12.5)": the bracket sets negative, "12" makes 120000, "." sets weight to 1000 and
// "5" adds 5000. The closing bracket ends the scan, and -125000 raw units are -12.5. Text without
// digits gives 0.
Currency ParseCurrencyText(const AnsiString& S, const TFormatSettings& Settings) {
  // The value in units of 1/10,000; weight is what the next decimal digit is
  // worth (1000, 100, 10, 1, then 0: later digits are ignored).
  int64_t value = 0;
  bool negative = false, digitSeen = false, inFraction = false;
  int weight = 0;
  const AnsiString& currency = Settings.CurrencyString;
  std::size_t currencyAt = currency.empty() ? AnsiString::npos : S.find(currency);
  // A separator starts the fraction; a second one ends the scan.
  auto separator = [&] {
    digitSeen = true;
    if (inFraction) return false;
    inFraction = true;
    weight = 1000;
    return true;
  };
  for (std::size_t i = 0; i < S.size(); ++i) {
    // Tested before the single characters, so that a "." or "-" inside the currency string is not
    // taken for a separator or a sign.
    if (i == currencyAt) {
      // A positive number scans on past the currency string, because a minus may still follow, as
      // in "5$-".
      if (digitSeen && negative) break;
      // The loop's own increment steps over the last character.
      i += currency.size() - 1;
      continue;
    }
    auto c = static_cast<unsigned char>(S[i]);
    if (c >= '0' && c <= '9') {
      int digit = c - '0';
      digitSeen = true;
      if (inFraction) {
        value += int64_t{digit} * weight;
        // Integer division gives (1000 + 5) / 10 = 100 and at the end (1 + 5) / 10 = 0, where the
        // weight then stays.
        weight = (weight + 5) / 10;
      } else {
        // A number beyond the Currency range ends the scan instead of overflowing.
        if (value > (INT64_MAX - int64_t{digit} * 10000) / 10) break;
        value = value * 10 + int64_t{digit} * 10000;
      }
    } else if (c == '(' || c == '-') {
      // Set before the test below, so a trailing minus counts too: "5-" gives -5.
      negative = true;
      if (digitSeen) break;
    } else if (c == '.' || c == ',') {
      if (!separator()) break;
    } else if (c == static_cast<unsigned char>(Settings.ThousandSeparator)) {
      // Reached just for separators other than "." and ",", which the branch above has already
      // taken as decimal ones.
      continue;
    } else if (c == static_cast<unsigned char>(Settings.DecimalSeparator)) {
      if (!separator()) break;
    } else if (c > 32) {
      break;
    }
  }
  return Currency::FromRaw(negative ? -value : value);
}

// ---------------------------------------------------------------------------
// Case folding

namespace {

// The table's codes are unique and ascending (the generator checks it), so
// the one row that applies to a character is found by binary search.
const TKlCaseFoldRow* FoldRowOf(wchar_t Ch) {
  const TKlCaseFoldRow* end = CaseFoldTable + CaseFoldTableCount;
  const TKlCaseFoldRow* row =
      std::lower_bound(CaseFoldTable, end, static_cast<uint16_t>(Ch),
                       [](const TKlCaseFoldRow& r, uint16_t code) { return r.Code < code; });
  // The search yields the first code not below Ch, which may belong to another character, so the
  // code is compared again. Rows outside CaseFoldMask count as absent.
  if (row == end || row->Code != static_cast<uint16_t>(Ch) || !(row->Status & CaseFoldMask))
    return nullptr;
  return row;
}

}  // namespace

// Characters without a row pass through unchanged; the others become one to three units. The text
// is built apart, so S and Result may be the same string.
void WideFoldCase(const WideString& S, WideString& Result) {
  WideString folded;
  folded.reserve(S.size());
  for (wchar_t ch : S) {
    const TKlCaseFoldRow* row = FoldRowOf(ch);
    if (!row) {
      folded += ch;
      continue;
    }
    folded += static_cast<wchar_t>(row->Folded[0]);
    for (int k = 1; k < 3 && row->Folded[k]; ++k) folded += static_cast<wchar_t>(row->Folded[k]);
  }
  Result = std::move(folded);
}

// ---------------------------------------------------------------------------
// Wide strings

int WidePos(const WideString& SubStr, const WideString& S) {
  // This search ends at a zero unit inside either string, unlike WideLastPos, which uses the full
  // lengths.
  const wchar_t* at = WideStrPos(S.c_str(), SubStr.c_str());
  return at ? static_cast<int>(at - S.c_str()) + 1 : 0;
}

int WideLastPos(const WideString& SubStr, const WideString& S) {
  if (SubStr.empty() || S.empty() || SubStr.size() > S.size()) return 0;
  std::size_t at = S.rfind(SubStr);
  return at == WideString::npos ? 0 : static_cast<int>(at) + 1;
}

bool WideSameText(const WideString& S1, const WideString& S2) {
  WideString f1, f2;
  WideFoldCase(S1, f1);
  WideFoldCase(S2, f2);
  return WideCompareStr(f1, f2) == 0;
}

int WideCompareStr(const WideString& S1, const WideString& S2) {
  std::size_t n = std::min(S1.size(), S2.size());
  // Units compare by number, not by alphabet: "Z" (90) sorts before "a" (97).
  for (std::size_t i = 0; i < n; ++i)
    if (S1[i] != S2[i]) return S1[i] < S2[i] ? -1 : 1;
  if (S1.size() == S2.size()) return 0;
  return S1.size() < S2.size() ? -1 : 1;
}

int WideCompareOrdinal(const WideString& S1, const WideString& S2) {
  // Past its end a string reads as its terminator.
  for (std::size_t i = 0;; ++i) {
    int a = i < S1.size() ? S1[i] : 0;
    int b = i < S2.size() ? S2[i] : 0;
    if (a != b) return a - b;
    // Both strings must have ended. "ab" against "a" gives 98 - 0 = 98.
    if (i >= S1.size() && i >= S2.size()) return 0;
  }
}

WideString WideCopy(const WideString& S, int Index, int Count) { return Copy(S, Index, Count); }

void WideDelete(WideString& S, int Index, int Count) { Delete(S, Index, Count); }

void WideCutString(WideString& S, int Index, int Count, WideString& Part) {
  Part = WideCopy(S, Index, Count);
  WideDelete(S, Index, Count);
}

WideString WideStringOfChar(wchar_t Ch, int Count) {
  return Count > 0 ? WideString(Count, Ch) : WideString();
}

// A non-null Buffer must hold Len units; zeros among them are copied and do not end the text.
void WideSetString(WideString& S, const wchar_t* Buffer, int Len) {
  if (Len <= 0)
    S.clear();
  else if (!Buffer)
    S.assign(Len, L'\0');
  else
    S.assign(Buffer, Len);
}

WideString WideStrPas(const wchar_t* Buffer) { return Buffer ? WideString(Buffer) : WideString(); }

// Buffer must not be null and must end with a zero unit.
int WideStrLen(const wchar_t* Buffer) {
  const wchar_t* p = Buffer;
  while (*p) ++p;
  return static_cast<int>(p - Buffer);
}

wchar_t* WideStrEnd(wchar_t* Buffer) { return Buffer + WideStrLen(Buffer); }

const wchar_t* WideStrEnd(const wchar_t* Buffer) { return Buffer + WideStrLen(Buffer); }

wchar_t* WideStrCopy(wchar_t* Dest, const wchar_t* Source) {
  // The extra unit is the terminator.
  WideMove(Source, Dest, WideStrLen(Source) + 1);
  return Dest;
}

// Dest needs room for MaxLen + 1 units; with MaxLen 0 just the terminator is written.
wchar_t* WideStrLCopy(wchar_t* Dest, const wchar_t* Source, int MaxLen) {
  int i = 0;
  for (; i < MaxLen && Source[i]; ++i) Dest[i] = Source[i];
  Dest[i] = 0;
  return Dest;
}

wchar_t* WideStrPCopy(wchar_t* Dest, const WideString& S) {
  return WideStrLCopy(Dest, S.c_str(), Length(S));
}

// Dest must have room for both texts and one terminator.
wchar_t* WideStrCat(wchar_t* Dest, const wchar_t* Source) {
  WideStrCopy(WideStrEnd(Dest), Source);
  return Dest;
}

int WideStrComp(const wchar_t* S1, const wchar_t* S2) {
  for (;; ++S1, ++S2) {
    if (*S1 != *S2) return static_cast<int>(*S1) - static_cast<int>(*S2);
    if (!*S1) return 0;
  }
}

const wchar_t* WideStrScan(const wchar_t* Buffer, wchar_t Ch) {
  for (;; ++Buffer) {
    // Testing for Ch before the end lets a search for 0 find the terminator.
    if (*Buffer == Ch) return Buffer;
    if (!*Buffer) return nullptr;
  }
}

const wchar_t* WideStrRScan(const wchar_t* Buffer, wchar_t Ch) {
  // Starts on the terminator and tests each unit before checking for the start, so the first unit
  // is covered too.
  for (const wchar_t* p = WideStrEnd(Buffer);; --p) {
    if (*p == Ch) return p;
    if (p == Buffer) return nullptr;
  }
}

const wchar_t* WideStrPos(const wchar_t* Buffer, const wchar_t* SubBuffer) {
  if (!Buffer || !SubBuffer || !*SubBuffer) return nullptr;
  int length = WideStrLen(Buffer), subLength = WideStrLen(SubBuffer);
  // A SubBuffer longer than Buffer fails this condition at once, so nothing beyond Buffer is
  // compared.
  for (int i = 0; i + subLength <= length; ++i)
    if (std::memcmp(Buffer + i, SubBuffer, sizeof(wchar_t) * subLength) == 0) return Buffer + i;
  return nullptr;
}

void WideMove(const wchar_t* Source, wchar_t* Dest, int Count) {
  // A negative Count would turn into a huge unsigned size for memmove.
  if (Count > 0) std::memmove(Dest, Source, sizeof(wchar_t) * Count);
}

void WideFillChar(wchar_t* Dest, int Count, wchar_t Ch) {
  for (int i = 0; i < Count; ++i) Dest[i] = Ch;
}

}  // namespace kl
