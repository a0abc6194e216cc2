/*
 * Checks the string, number, formatting and code page routines against literal expected results.
 * Many tests keep their cases in a local table of rows and run them in one loop, with the input
 * added to the failure text where the result alone would not identify the row. String positions
 * count from 1 throughout, and 0 stands for "not found". Where a result depends on regional
 * settings or a code page, the test passes them in, installs them for its scope or checks the
 * active code page first. Errors are tested both by exception type and, where callers may show it,
 * by exact message.
 */
#include "SysUtils.h"

#include <gtest/gtest.h>

namespace {

// A start below 1 is moved to 1 without shortening the count: (-5, 2) still gives "ab". A count
// past the end is cut, so (5, 10) gives "ef", and a start past the end or a count of 0 or less
// gives an empty text.
TEST(Strings, PositionsCountFromOneAndClamp) {
  struct Row {
    int index, count;
    const char* expected;
  } rows[] = {{1, 3, "abc"}, {0, 2, "ab"}, {-5, 2, "ab"}, {5, 10, "ef"},
              {6, 1, "f"},   {7, 1, ""},   {2, 0, ""},    {2, -1, ""}};
  for (const Row& r : rows)
    EXPECT_EQ(Copy(AnsiString("abcdef"), r.index, r.count), r.expected)
        << r.index << "," << r.count;

  // The first match wins: "cd" occurs at 3 and 5. An empty search text counts as not found.
  EXPECT_EQ(Pos("cd", "abcdcd"), 3);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);

  AnsiString s = "abcdef";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "adef");
  Delete(s, 0, 2);  // out of range: nothing happens
  Delete(s, 5, 1);
  EXPECT_EQ(s, "adef");
  // A valid start with too large a count deletes to the end: "adef" from 3 loses "ef".
  Delete(s, 3, 100);
  EXPECT_EQ(s, "ad");

  Insert("XY", s, 2);
  EXPECT_EQ(s, "aXYd");
  // Insert moves a position outside the text to the nearest end, whereas Delete above ignores one.
  Insert("<", s, -3);
  Insert(">", s, 99);
  EXPECT_EQ(s, "<aXYd>");
  EXPECT_EQ(Length(s), 6);
  SetLength(s, 2);
  EXPECT_EQ(s, "<a");
}

// Everything up to #32 is cut from the ends, while the blank inside "ab c" stays.
TEST(Strings, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(AnsiString(" \t\r\n ab c\x01 ")), "ab c");
  EXPECT_EQ(TrimLeft(AnsiString("\x1f x ")), "x ");
  EXPECT_EQ(TrimRight(AnsiString(" x \x7f")), " x \x7f");  // DEL is above #32
  EXPECT_EQ(Trim(AnsiString("\xa0x")), "\xa0x");           // so is a high byte
  EXPECT_EQ(Trim(WideString(L"\t wide \r")), L"wide");
  EXPECT_EQ(Trim(AnsiString("   ")), "");
}

TEST(Strings, CaseAndComparison) {
  EXPECT_EQ(UpperCase("abc\xe9z"), "ABC\xe9Z");  // ASCII only
  EXPECT_EQ(LowerCase("ABC\xc9Z"), "abc\xc9z");
  // The Ansi functions follow the system code page, and \xe9 and \xc9 are a lower and upper case
  // pair in 1252, so the check makes sense there alone.
  if (GetACP() == 1252) {
    EXPECT_EQ(AnsiUpperCase("abc\xe9"), "ABC\xc9");
    EXPECT_EQ(AnsiLowerCase("ABC\xc9"), "abc\xe9");
  }
  // Compared by character code: 'A' (65) comes before 'a' (97), and a text comes after its own
  // prefix.
  EXPECT_LT(CompareStr("ABC", "abc"), 0);
  EXPECT_GT(CompareStr("abcd", "abc"), 0);
  EXPECT_EQ(CompareText("ABC", "abc"), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Hello", "Hell"));
  EXPECT_EQ(AnsiCompareText("apple", "APPLE"), 0);
  EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);  // linguistic, unlike ordinal
  EXPECT_LT(AnsiCompareStr("a", "b"), 0);
  EXPECT_NE(AnsiCompareStr("a", "A"), 0);
  EXPECT_TRUE(AnsiSameText("Key", "KEY"));
  EXPECT_EQ(AnsiLowerCaseFileName("C:\\Dir\\FILE.TXT"), "c:\\dir\\file.txt");
}

TEST(Strings, StringReplaceFlags) {
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfNone), "a+b-c");
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
  // Without rfIgnoreCase neither "Ab" nor "aB" matches "ab", so nothing changes; with it, both do.
  EXPECT_EQ(StringReplace("xAbxaB", "ab", "_", rfReplaceAll), "xAbxaB");
  EXPECT_EQ(StringReplace("xAbxaB", "ab", "_", rfReplaceAll | rfIgnoreCase), "x_x_");
  EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");  // no rescanning
  // An empty pattern matches nowhere and returns the text as it was.
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
  EXPECT_EQ(StringOfChar('*', 4), "****");
  EXPECT_EQ(StringOfChar('*', -1), "");
}

// A text shortened (or cleared) keeps its earlier characters in its block
// past its length; a wipe must reach them and keep the block, in texts kept in
// the string object itself and in texts on the heap alike.
template <class S>
void ExpectWipedWhole(S text, size_t keep) {
  using C = typename S::value_type;
  text.resize(keep);  // the rest of the secret stays in the room behind the length
  const C* block = text.data();
  // Taken after the resize, so pointer and room describe the block exactly as WipeText receives
  // it.
  const size_t room = text.capacity();
  WipeText(text);
  EXPECT_TRUE(text.empty());
  // Had the text moved to a new block, the old one would have left our sight with its characters
  // unchecked.
  EXPECT_EQ(text.data(), block) << "the block is kept";
  EXPECT_EQ(text.capacity(), room);
  size_t left = 0;
  // Runs over the full capacity, not the length, which is 0 by now.
  for (size_t i = 0; i < room; ++i) left += block[i] != C(0);
  EXPECT_EQ(left, 0u) << "characters left readable in a room of " << room;
}

// Length 5 is short enough for the buffer inside the string object, while 40 and 300 need the
// heap. Each is wiped after being cleared, halved (5 keeps 2) and left whole.
TEST(Strings, WipeTextZeroesAllOfItsRoomAndKeepsTheBlock) {
  for (size_t length : {5u, 40u, 300u})
    for (size_t keep : {size_t(0), length / 2, length}) {
      SCOPED_TRACE(testing::Message() << length << " characters, " << keep << " kept");
      ExpectWipedWhole(AnsiString(length, 's'), keep);
      ExpectWipedWhole(WideString(length, L's'), keep);
    }
}

// The first character must be a letter or underscore and digits may follow. The last row shows
// that accented letters do not count.
TEST(Strings, IsValidIdent) {
  struct Row {
    const char* text;
    bool valid;
  } rows[] = {{"Button1", true}, {"_x", true},   {"a_1_b", true}, {"", false},
              {"1abc", false},   {"a b", false}, {"a.b", false},  {"\xe9t\xe9", false}};
  for (const Row& r : rows) EXPECT_EQ(IsValidIdent(r.text), r.valid) << r.text;
}

TEST(Strings, QuotedStrings) {
  EXPECT_EQ(AnsiQuotedStr("it's", '\''), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");

  // Unescaped, the text reads "a ""quoted"" word",rest. Each doubled quote inside yields one.
  const char* text = "\"a \"\"quoted\"\" word\",rest";
  const char* p = text;
  // The pointer is passed by reference and ends just behind the closing quote, so a caller can go
  // on parsing from there.
  EXPECT_EQ(AnsiExtractQuotedStr(p, '"'), "a \"quoted\" word");
  EXPECT_STREQ(p, ",rest");

  // Without an opening quote nothing is consumed and the result is empty.
  p = "no quote";
  EXPECT_EQ(AnsiExtractQuotedStr(p, '"'), "");
  EXPECT_STREQ(p, "no quote");

  // A missing closing quote is accepted: the text runs to its end and the pointer stops on the
  // terminator.
  p = "\"unterminated";
  EXPECT_EQ(AnsiExtractQuotedStr(p, '"'), "unterminated");
  EXPECT_EQ(*p, '\0');

  EXPECT_EQ(AnsiDequotedStr("'x''y'", '\''), "x'y");
  // Unlike AnsiExtractQuotedStr, this one hands back a text without quotes unchanged.
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
}

// Later bars belong to the long hint. Without a bar the whole text serves as both hints, while a
// leading bar leaves the short one empty.
TEST(Strings, HintsSplitAtTheFirstBar) {
  EXPECT_EQ(GetShortHint("Open|Opens a file|more"), "Open");
  EXPECT_EQ(GetLongHint("Open|Opens a file|more"), "Opens a file|more");
  EXPECT_EQ(GetShortHint("Plain"), "Plain");
  EXPECT_EQ(GetLongHint("Plain"), "Plain");
  EXPECT_EQ(GetShortHint("|long"), "");
  EXPECT_EQ(GetLongHint(WideString(L"s|l")), L"l");
}

// Code is 0 on success, otherwise the position of the character that stopped the conversion, one
// past the end when input is missing ("+" gives 2). "2147483648" fails at 10, where its last digit
// overflows. Hexadecimal may fill all 32 bits, so "$FFFFFFFF" is -1. Leading blanks are skipped,
// but a tab or a trailing blank is an error.
TEST(IntegerConversion, ValReportsTheOffendingPosition) {
  struct Row {
    const char* text;
    int value, code;
  } rows[] = {
      {"123", 123, 0},
      {"  -45", -45, 0},
      {"+7", 7, 0},
      {"$FF", 255, 0},
      {"-$1A", -26, 0},
      {"0x10", 16, 0},
      {"$FFFFFFFF", -1, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", INT32_MIN, 0},
      {"12a", 0, 3},
      {"", 0, 1},
      {"+", 0, 2},
      {"12 ", 0, 3},
      {"2147483648", 0, 10},
      {"$1FFFFFFFF", 0, 10},
      {"1.5", 0, 2},
      {"\t1", 0, 1},
  };
  for (const Row& r : rows) {
    // A start value no row expects, so an output left unwritten shows up.
    int value = -999, code = -999;
    Val(r.text, value, code);
    EXPECT_EQ(code, r.code) << r.text;
    // The value is compared on success alone; the 0 in failing rows is filler.
    if (r.code == 0) {
      EXPECT_EQ(value, r.value) << r.text;
    }
  }
  int64_t big;
  int code;
  Val("9223372036854775807", big, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(big, INT64_MAX);
}

TEST(IntegerConversion, StrToIntAndIntToStr) {
  EXPECT_EQ(StrToInt(" 42"), 42);
  EXPECT_EQ(StrToIntDef("x", -1), -1);
  EXPECT_EQ(StrToInt64("-9000000000"), -9000000000LL);
  try {
    StrToInt("12x");
    // Reached when nothing was thrown, which would otherwise let the test pass unnoticed.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12x' is not a valid integer value");
  }
  EXPECT_EQ(IntToStr(-1234), "-1234");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  // The second argument is a minimum number of digits and cuts nothing. For negative numbers the
  // argument type sets the width: 8 digits for int, 16 for int64_t.
  EXPECT_EQ(IntToHex(255, 0), "FF");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 0), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t(-1), 0), "FFFFFFFFFFFFFFFF");
}

TEST(FormatTest, Specifiers) {
  // Must stand before the rows, because they are formatted while the array is initialized. The
  // expected texts depend on these separators and the currency sign.
  TScopedFormatSettings us{TFormatSettings()};
  AnsiString a = "Accounts", b = "Work";
  // In "%1:s %0:s %s" the plain specifier goes on after the last explicit index, so it takes
  // argument 1 again. Each "*" uses up an argument: 4 is the width for 7, and 2 the precision for
  // "abcdef". For integers the precision pads with zeros (-5 becomes "-005"), for strings it cuts,
  // and 2.5 rounds up to "3".
  struct Row {
    AnsiString result, expected;
  } rows[] = {
      {Format("%s - [%s]", {a, b}), "Accounts - [Work]"},
      {Format("%s (%s)", {"x", b}), "x (Work)"},
      {Format("%s : %s", {a, WideString(L"wide")}), "Accounts : wide"},
      {Format("(%s)", {'c'}), "(c)"},
      {Format("NBFloatingWindowParent_%.8x", {0x1A2B}), "NBFloatingWindowParent_00001A2B"},
      {Format("%.1f MHz", {2399.96}), "2400.0 MHz"},
      {Format("%2.2d:%4.4d", {5, 42}), "05:0042"},
      {Format("%d%%", {50}), "50%"},
      {Format("[%5d][%-5d]", {42, 42}), "[   42][42   ]"},
      {Format("%.3d", {-5}), "-005"},
      {Format("%x", {-1}), "FFFFFFFF"},
      {Format("%u", {-1}), "4294967295"},
      {Format("%d", {int64_t(1) << 40}), "1099511627776"},
      {Format("%1:s %0:s %s", {"a", "b"}), "b a b"},
      {Format("%*d|%.*s", {4, 7, 2, "abcdef"}), "   7|ab"},
      {Format("[%6.2s]", {"abc"}), "[    ab]"},
      {Format("%e", {1234.5}), "1.23450000000000E+003"},
      {Format("%g", {0.5}), "0.5"},
      {Format("%n", {1234567.891}), "1,234,567.89"},
      {Format("%m", {-1234.5}), "($1,234.50)"},
      {Format("%m", {Currency(12.5)}), "$12.50"},
      {Format("%.0f", {2.5}), "3"},
      {Format("%p", {reinterpret_cast<const void*>(0xAB)}), "00000000000000AB"},
      {Format("no args", {}), "no args"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.result, r.expected);
}

TEST(FormatTest, UsesTheGivenSettings) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  EXPECT_EQ(Format("%.2f|%n", {1.5, 1234.5}, fs), "1,50|1.234,50");
}

// Arguments are not converted to suit the specifier: even the integer 12 is refused by "%f". An
// unknown letter and a lone "%" raise the same class.
TEST(FormatTest, MismatchesRaiseConvertErrors) {
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s", {12}), EConvertError);
  EXPECT_THROW(Format("%f", {12}), EConvertError);
  EXPECT_THROW(Format("%q", {12}), EConvertError);
  EXPECT_THROW(Format("%", {12}), EConvertError);
  try {
    Format("%s %s", {"one"});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "No argument for format '%s %s'");
  }
  try {
    Format("%d", {"x"});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
  }
}

TEST(ExceptionTest, CreateFmtFormatsTheMessage) {
  EConvertError e("Cannot assign a %s to a %s", {"TFont", "TPen"});
  EXPECT_EQ(e.Message(), "Cannot assign a TFont to a TPen");
  try {
    RaiseLastOSError(ERROR_FILE_NOT_FOUND);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), 2u);
    // rfind from position 0 compares the beginning only, because the system's own description
    // follows in its own language.
    EXPECT_EQ(e.Message().rfind("System Error.  Code: 2.\r\n", 0), 0u) << e.Message();
  }
}

// The locale data is made for a given code page, so the test does not depend on the machine's.
TEST(MultiByte, ByteTypeFollowsTheLeadBytesOfTheCodePage) {
  TSysLocale sjis = SysLocaleForCodePage(932);
  ASSERT_TRUE(sjis.FarEast);
  EXPECT_TRUE(sjis.LeadBytes[0x81]);
  EXPECT_TRUE(sjis.LeadBytes[0xE0]);
  EXPECT_FALSE(sjis.LeadBytes['A']);
  EXPECT_FALSE(sjis.LeadBytes[0xA1]);  // half-width katakana are single bytes

  // "a", a double-byte character whose trail byte is "\", then "\" and "b".
  AnsiString s = "a\x83\x5c\\b";
  // The bytes are 61, 83, 5C, 5C, 62. The first 5C follows a lead byte and is its trail, while the
  // second is a real backslash; a plain byte search would confuse them.
  TMbcsByteType expected[] = {mbSingleByte, mbLeadByte, mbTrailByte, mbSingleByte, mbSingleByte};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ByteType(s, i, sjis), expected[i - 1]) << i;
  EXPECT_EQ(ByteType(s, 0, sjis), mbSingleByte);

  TSysLocale western = SysLocaleForCodePage(1252);
  EXPECT_FALSE(western.FarEast);
  // Code page 1252 has no lead bytes, so the same byte at 3 stands alone.
  EXPECT_EQ(ByteType(s, 3, western), mbSingleByte);
}

TEST(MultiByte, PathDelimitersAndWideConversion) {
  // Any character of the first argument is a delimiter, and the last one found counts: the
  // backslash at 7, not the colon at 2.
  EXPECT_EQ(LastDelimiter("\\:", "C:\\dir\\file"), 7);
  EXPECT_EQ(LastDelimiter(".", "none"), 0);
  EXPECT_TRUE(IsPathDelimiter("a\\", 2));
  EXPECT_FALSE(IsPathDelimiter("a\\", 3));

  // The literal is split because a hex escape takes every hex digit that follows, and "e" would
  // become part of \xdf.
  EXPECT_EQ(StringToWideString("Gr\xfc\xdf"
                               "e",
                               1252),
            L"Gr\u00fc\u00dfe");
  EXPECT_EQ(WideStringToString(L"Gr\u00fc\u00dfe", 1252),
            "Gr\xfc\xdf"
            "e");
  EXPECT_EQ(WideStringToString(L"\u3042", 932), "\x82\xa0");
  EXPECT_EQ(StringToWideString(""), L"");
  EXPECT_EQ(CodePageFromLocale(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), SORT_DEFAULT)),
            932u);
}

TEST(CStrings, Helpers) {
  char buf[16];
  EXPECT_STREQ(StrPCopy(buf, "hello"), "hello");
  EXPECT_EQ(StrLen(buf), 5u);
  EXPECT_EQ(StrLen(nullptr), 0u);
  // The limit counts characters without the terminator: 3 copies "hel" and ends it with a zero.
  EXPECT_STREQ(StrPLCopy(buf, "hello", 3), "hel");
  EXPECT_TRUE(CompareMem("abc", "abd", 2));
  // The blocks differ in the third byte, so comparing 2 bytes finds them equal and 3 does not.
  EXPECT_FALSE(CompareMem("abc", "abd", 3));
  EXPECT_TRUE(CompareMem(nullptr, nullptr, 0));
}

}  // namespace
