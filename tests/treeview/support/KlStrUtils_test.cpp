/*
 * Checks the helpers of KlStrUtils.h: hexadecimal and currency parsing, tagged hex text, the
 * case-folding table, and the narrow and wide string routines. Many tests loop over a table of
 * inputs and expected results and print the input on a mismatch. Every test builds its own data,
 * so the tests do not depend on each other's order. Positions in these helpers count from 1, with
 * 0 for "not found", while the pointer results are checked as offsets from the start of the text.
 */
#include "KlStrUtils.h"

#include <gtest/gtest.h>

#include "AllocationProbe.h"

using namespace kl;

namespace {

// Matches may overlap: "aa" lies in "aaa" at 1 and at 2, and the later one is the answer. An empty
// search text answers 0, the same as one that is not found.
TEST(KlStrUtils, LastPosAndWideLastPos) {
  struct Row {
    const char* sub;
    const char* s;
    int pos;
  } rows[] = {{"ab", "xabyab", 5}, {"", "abc", 0},    {"abcd", "abc", 0}, {"x", "", 0},
              {"q", "abc", 0},     {"abc", "abc", 1}, {"aa", "aaa", 2}};
  for (const Row& r : rows) {
    EXPECT_EQ(LastPos(r.sub, r.s), r.pos) << r.sub << " in " << r.s;
    EXPECT_EQ(WideLastPos(StringToWideString(r.sub), StringToWideString(r.s)), r.pos)
        << r.sub << " in " << r.s;
  }
}

// The sign follows the "$", so "$-1A" is -(16 + 10) = -26. Nine digits lose the bits above 32:
// 0x100000010 leaves 0x10, which is 16.
TEST(KlStrUtils, HexToInt) {
  struct Row {
    const char* text;
    int32_t value;
  } good[] = {{"$FF", 255},     {"-1A", -26},      {" 1a\t", 26},
              {"+7", 7},        {"$-1A", -26},     {"7FFFFFFF", 2147483647},
              {"FFFFFFFF", -1}, {"100000010", 16},  // 32-bit arithmetic wraps
              {"0", 0}};
  for (const Row& r : good) EXPECT_EQ(HexToInt(r.text), r.value) << r.text;

  // The message quotes what is left when parsing fails. A leading "$" is already gone by then, so
  // "$" alone is reported as empty text, while " $1" loses only its blank and is reported as '$1'.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {" $1", "'$1' is not a valid integer value"},  // "$" counts only as the first character
      {"+", "'+' is not a valid integer value"},     {"", "'' is not a valid integer value"},
      {"$", "'' is not a valid integer value"},      {"1G", "'1G' is not a valid integer value"},
      {"- 1", "'- 1' is not a valid integer value"},
  };
  for (const Bad& b : bad) {
    try {
      HexToInt(b.text);
      ADD_FAILURE() << "nothing raised for '" << b.text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), b.message);
    }
    // The same texts must give the caller's default instead of an exception; none of them spells
    // -5.
    EXPECT_EQ(HexToIntDef(b.text, -5), -5) << b.text;
  }
  EXPECT_EQ(HexToIntDef("10", -5), 16);
}

// The text is the tag, the byte count in hexadecimal, then two digits and a blank for each byte.
// Three bytes therefore follow their header with nine characters.
TEST(KlStrUtils, TaggedHexRoundTrip) {
  struct Row {
    std::vector<uint8_t> bytes;
    const char* text;
  } rows[] = {
      {{0x01, 0x02, 0xFF}, "454C 3 01 02 FF "},
      {{}, "454C 0 "},
      {std::vector<uint8_t>(26, 0xA5), nullptr},  // a size of two hex digits
  };
  for (const Row& r : rows) {
    AnsiString text;
    BinaryToTaggedHex(r.bytes.data(), static_cast<int>(r.bytes.size()), text);
    if (r.text) {
      EXPECT_EQ(text, r.text);
    }
    std::unique_ptr<uint8_t[]> buffer;
    // Starts with a wrong value, so the empty row proves that the size is set to 0.
    int size = 99;
    ASSERT_TRUE(TaggedHexToBinary(text, buffer, size)) << text;
    ASSERT_EQ(size, static_cast<int>(r.bytes.size()));
    // Empty data gives a null buffer; the range built from it below is then null to null plus 0,
    // which is valid and empty.
    EXPECT_EQ(buffer == nullptr, r.bytes.empty());
    EXPECT_EQ(std::vector<uint8_t>(buffer.get(), buffer.get() + size), r.bytes);
  }
  // The 26-byte row has no full text to compare with, so its header is checked here: 26 is written
  // as 1A.
  AnsiString text;
  BinaryToTaggedHex(rows[2].bytes.data(), 26, text);
  EXPECT_EQ(text.substr(0, 8), "454C 1A ");
}

TEST(KlStrUtils, DamagedTaggedHexGivesFalseWithoutBuffer) {
  {
    TAllocationProbe probe;  // the probe sees what a believed size would ask for
    // Proves that the probe notices a large request. Without this, the limit in the loop below
    // would also hold for a probe that records nothing.
    auto big = std::make_unique<uint8_t[]>(5000);
    EXPECT_GE(probe.Largest(), 5000u);
  }
  // At three characters a byte, a size can be checked against the remaining text before
  // allocating: "454C 2 0A 0B" has five characters left where two bytes need six.
  const char* texts[] = {
      "454C 2 0A",          // one byte short: no buffer is left behind
      "454C 2 0A 0B",       // the text cannot hold two bytes of three characters
      "454C -1 ",           // negative size
      "454C 7FFFFFFF 00 ",  // a size far beyond the text
      "454C 3 01  02 03 ",  // an empty token between two blanks
      "454C 2 01 XY ",      // not hexadecimal
      "454C 0",             // no blank after the size
      "454C  01 ",          // empty size
      "454D 1 01 ",         // wrong tag
      "454C",
      "",
  };
  for (const char* t : texts) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[1]);  // replaced, even on failure
    int size = 5;
    TAllocationProbe probe;
    EXPECT_FALSE(TaggedHexToBinary(t, buffer, size)) << t;
    // Believing the size 7FFFFFFF would ask for 2,147,483,647 bytes, far over this limit.
    EXPECT_LT(probe.Largest(), 1024u) << t;
    EXPECT_EQ(size, -1) << t;
    EXPECT_EQ(buffer, nullptr) << t;
  }
}

TEST(KlStrUtils, ParseCurrencyTextUnderAUsLocale) {
  TScopedFormatSettings us{TFormatSettings()};
  // "$1,234" is 1.234, so its raw value is 12340. A second separator ends the scan, which makes
  // "1.2.3" 1.2. Parentheses and a minus before or after the digits make the value negative. Of
  // the twenty nines fourteen are kept, because a fifteenth, scaled by 10,000, would no longer fit
  // in int64_t.
  struct Row {
    const char* text;
    int64_t raw;  // units of 1/10,000
  } rows[] = {
      {"$1,234", 12340},  // "," is a decimal separator too
      {"(12.50)", -125000},
      {"12-", -120000},
      {"1.2.3", 12000},
      {"-5 $", -50000},  // stops at the currency string after a sign and a digit
      {"abc", 0},
      {"", 0},
      {"1.2345", 12345},
      {"1.23456", 12345},  // digits after the fourth decimal are ignored
      {"1.23456.7", 12345},
      {"$ 1 000", 10000000},
      {" 42 ", 420000},
      {"+3", 0},  // "+" stops the scan
      {"- $7", -70000},
      {".5", 5000},
      {"99999999999999999999", 999999999999990000},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ParseCurrencyText(r.text).Raw(), r.raw) << "'" << r.text << "'";
}

TEST(KlStrUtils, ParseCurrencyTextUsesTheGivenLocaleSeparators) {
  TFormatSettings german;
  german.CurrencyString = "EUR";
  german.ThousandSeparator = '\'';
  german.DecimalSeparator = ';';
  // The thousand separator is skipped and ";" starts the decimals: 1234.5 times 10,000 is
  // 12,345,000.
  EXPECT_EQ(ParseCurrencyText("1'234;5 EUR", german).Raw(), 12345000);
  // The currency string ends the scan once a digit has been read, so the 4 does not turn the
  // result into -34.
  EXPECT_EQ(ParseCurrencyText("-3 EUR 4", german).Raw(), -30000);
}

TEST(KlStrUtils, CaseFoldTableKeepsItsRules) {
  ASSERT_GT(CaseFoldTableCount, 814);
  EXPECT_EQ(CaseFoldTable[0].Code, 0x0041);
  EXPECT_EQ(CaseFoldTable[0].Folded[0], 0x0061);
  EXPECT_EQ(CaseFoldTable[CaseFoldTableCount - 1].Code, 0xFF3A);
  EXPECT_EQ(CaseFoldTable[CaseFoldTableCount - 1].Folded[0], 0xFF5A);
  EXPECT_EQ(CaseFoldMask, 11);
  std::vector<std::pair<int, int>> turkic;
  // Codes must rise strictly from row to row, which also rules out two rows for one character. The
  // Turkic rows are collected in table order and compared as a whole after the loop, so an
  // additional one would fail the test too.
  for (int i = 0; i < CaseFoldTableCount; ++i) {
    const TKlCaseFoldRow& row = CaseFoldTable[i];
    if (row.Status == cfsTurkic) turkic.push_back({row.Code, row.Folded[0]});
    EXPECT_TRUE(row.Status == cfsCommon || row.Status == cfsSimple || row.Status == cfsTurkic)
        << std::hex << row.Code;
    if (i > 0) {
      EXPECT_LT(CaseFoldTable[i - 1].Code, row.Code) << std::hex << row.Code;
    }
  }
  EXPECT_EQ(turkic, (std::vector<std::pair<int, int>>{{0x0130, 0x0069}, {0x0131, 0x0069}}));
}

// Both sides have to be folded: in the Cyrillic row each string holds a capital where the other
// has a small letter.
TEST(KlStrUtils, WideSameTextFoldsCase) {
  struct Row {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } rows[] = {
      {L"ABC", L"abc", true},
      {L"ID", L"id", true},
      {L"\u0130", L"i", true},
      {L"\u0131", L"i", true},
      {L"\uFF3A", L"\uFF5A", true},
      {L"\u0416\u0430", L"\u0436\u0410", true},
      {L"\u03A3", L"\u03C2", true},  // final sigma folds by the simple row
      {L"", L"", true},
      {L"abc", L"abd", false},
      {L"ab", L"abc", false},
      {L"\u00DF", L"ss", false},  // no full folding
  };
  for (const Row& r : rows) EXPECT_EQ(WideSameText(r.a, r.b), r.same) << WideStringToString(r.a);

  WideString folded = L"MIXED Case \u0130";
  // Source and destination are the same string, so folding must work in place.
  WideFoldCase(folded, folded);
  EXPECT_EQ(folded, L"mixed case i");
}

// The first result is only a sign. The ordinal one is the difference of the first unequal
// characters, with the end of a string counting as 0: "ab" against "abc" gives 0 - 99. The U+FFFF
// row, 65535 - 97, shows that characters compare as unsigned values.
TEST(KlStrUtils, WideComparisons) {
  struct Row {
    const wchar_t* a;
    const wchar_t* b;
    int compareStr, ordinal;
  } rows[] = {
      {L"abc", L"abc", 0, 0}, {L"ab", L"abc", -1, -'c'}, {L"b", L"a", 1, 1},
      {L"", L"", 0, 0},       {L"", L"x", -1, -'x'},     {L"\uFFFF", L"a", 1, 0xFFFF - 'a'},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(WideCompareStr(r.a, r.b), r.compareStr) << WideStringToString(r.a);
    EXPECT_EQ(WideCompareOrdinal(r.a, r.b), r.ordinal) << WideStringToString(r.a);
    EXPECT_EQ(WideStrComp(r.a, r.b), r.ordinal) << WideStringToString(r.a);
  }
}

TEST(KlStrUtils, WideBuffersAndPositions) {
  const wchar_t* text = L"abcabc";
  EXPECT_EQ(WidePos(L"ca", text), 3);
  EXPECT_EQ(WidePos(L"", text), 0);
  EXPECT_EQ(WidePos(L"abcabcd", text), 0);
  EXPECT_EQ(WideStrPos(text, L"bc"), text + 1);
  EXPECT_EQ(WideStrPos(nullptr, L"bc"), nullptr);
  EXPECT_EQ(WideStrPos(text, nullptr), nullptr);
  EXPECT_EQ(WideStrScan(text, L'c'), text + 2);
  EXPECT_EQ(WideStrRScan(text, L'c'), text + 5);
  // Both scans treat the terminator as part of the text, so searching for it finds the end.
  EXPECT_EQ(WideStrScan(text, L'\0'), text + 6);
  EXPECT_EQ(WideStrRScan(text, L'\0'), text + 6);
  EXPECT_EQ(WideStrScan(text, L'z'), nullptr);
  EXPECT_EQ(WideStrRScan(text, L'z'), nullptr);
  EXPECT_EQ(WideStrLen(text), 6);
  EXPECT_EQ(WideStrEnd(text), text + 6);

  wchar_t buffer[16];
  // Leaves no terminator in the buffer, so the copy below reads back as four characters only if it
  // writes its own.
  WideFillChar(buffer, 16, L'#');
  WideStrLCopy(buffer, text, 4);
  EXPECT_EQ(WideString(buffer), L"abca");
  WideStrCat(buffer, L"XY");
  EXPECT_EQ(WideString(buffer), L"abcaXY");
  WideStrPCopy(buffer, L"q");
  EXPECT_EQ(WideStrPas(buffer), L"q");
  EXPECT_EQ(WideStrPas(nullptr), L"");
  WideStrCopy(buffer, L"12345");
  // The source comes first. Copying forward one by one would smear the first character into
  // "11111"; the terminator at index 5 stays untouched.
  WideMove(buffer, buffer + 1, 4);  // overlapping
  EXPECT_EQ(WideString(buffer), L"11234");
  // A negative count must write nothing.
  WideFillChar(buffer, -1, L'x');
  EXPECT_EQ(buffer[0], L'1');

  WideString s;
  // A null source still sets the length and fills it with zero characters.
  WideSetString(s, nullptr, 3);
  EXPECT_EQ(s, WideString(3, L'\0'));
  WideSetString(s, L"hello", 2);
  EXPECT_EQ(s, L"he");
  WideSetString(s, L"hello", 0);
  EXPECT_EQ(s, L"");
  EXPECT_EQ(WideStringOfChar(L'z', 3), L"zzz");
  EXPECT_EQ(WideStringOfChar(L'z', -1), L"");

  WideString cut = L"abcdef", part;
  WideCutString(cut, 2, 3, part);
  EXPECT_EQ(part, L"bcd");
  EXPECT_EQ(cut, L"aef");
}

TEST(KlStrUtils, AnsiHelpers) {
  AnsiString s = "one two two";
  EXPECT_TRUE(ReplaceFirst(s, "two", "2"));
  EXPECT_EQ(s, "one 2 two");
  EXPECT_FALSE(ReplaceFirst(s, "three", "3"));
  // An empty search text counts as not found, and a failed call leaves the string as it was.
  EXPECT_FALSE(ReplaceFirst(s, "", "3"));
  EXPECT_EQ(s, "one 2 two");

  AnsiString part;
  CutString(s, 1, 4, part);
  EXPECT_EQ(part, "one ");
  EXPECT_EQ(s, "2 two");

  // A null prefix counts as empty and matches; a null text does not start with "a".
  EXPECT_TRUE(StrStartsWith("abc", nullptr));
  EXPECT_FALSE(StrStartsWith(nullptr, "a"));
  EXPECT_TRUE(StrStartsWith("abc", "ab"));
  EXPECT_FALSE(StrStartsWith("ab", "abc"));
  // The position must lie inside the text even when the part is empty: 4 is the last valid one in
  // "abcd", and 0 and 5 fail.
  EXPECT_TRUE(ContainsAt("abcd", 2, "bc"));
  EXPECT_TRUE(ContainsAt("abcd", 4, ""));
  EXPECT_FALSE(ContainsAt("abcd", 5, ""));
  EXPECT_FALSE(ContainsAt("abcd", 0, "a"));
  EXPECT_FALSE(ContainsAt("abcd", 3, "cde"));

  EXPECT_TRUE(SameTextIgnoreCase("Hello", "hELLO"));
  EXPECT_FALSE(SameTextIgnoreCase("Hello", "Hell"));
}

}  // namespace
