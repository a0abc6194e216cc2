// The regular-expression mask compiler: what compiled masks accept, and the
// errors (texts, positions and order) of the masks it refuses.
#include "RegExprTestHelpers.h"
#include "kxEditConsts.h"

namespace regexpr_compile_tests {

using namespace regexpr_test_helpers;

// Compiles masks from two tables and checks either what the result accepts or the exact errors it
// reports. For an accepted mask the path is compile, set the case flag, feed the text, then
// compare the accepted characters and the completeness. For a refused mask CompileErrors gathers
// the error texts as a list, which is empty when the mask compiles. The remaining tests cover one
// TkxRegExpr across several compilations, a missing source, use before a successful compilation
// and the origin of the messages.
struct TAcceptCase {
  const char* Mask;
  const char* Text;
  // The characters of Text that were taken, in order. A refused character is skipped and matching
  // goes on after it: "ab7c" against [^0-9]+ gives "abc".
  const char* Accepted;
  // True when the text may end here, even if more could follow: a{2,4} is complete after "aa" and
  // still takes two more.
  bool Complete;
  // Letters outside a set, and single letters listed in one, then match in either case, but a
  // range does not: [a-z] still refuses "A".
  bool CaseInsensitive;
};

// The date separator is "-" and the time separator "." in these cases, so
// "/" and ":" in a mask are seen to stand for the settings.
const TAcceptCase kAcceptCases[] = {
    {"a b", "ab", "ab", true, false},
    {"a b", "a b", "ab", true, false},
    {"'a b'", "a b", "a b", true, false},
    {"'a b'", "ab", "a", false, false},
    {"'it''s'", "it's", "it's", true, false},
    {"\\d\\d/\\d\\d", "12-34", "12-34", true, false},
    {"\\d\\d/\\d\\d", "12/34", "12", false, false},
    {"\\d:\\d", "1.2", "1.2", true, false},
    {"[-a]", "-", "-", true, false},
    {"[-a]", "a", "a", true, false},
    {"[a-]", "-", "-", true, false},
    {"[a-]", "b", "", false, false},
    {"[^0-9]", "5x", "x", true, false},
    {"[^0-9]+", "ab7c", "abc", true, false},
    {"[a-c x]", "bxd", "b", true, false},
    {"[/]", "-", "-", true, false},
    {"(a*)?", "aaa", "aaa", true, false},
    {"(a*)?", "", "", true, false},
    {"a+?", "", "", true, false},
    {"a+?", "aaa", "aaa", true, false},
    {"a+?b", "aab", "aab", true, false},
    {"(ab)\\1", "abab", "abab", true, false},
    {"(ab)\\1", "aba", "aba", false, false},
    {"(a|b)\\1", "ab", "ab", true, false},
    {"(a|b)\\1", "aa", "aa", true, false},
    {"(a)+\\1", "aaa", "aaa", true, false},
    {"a{2,4}", "a", "a", false, false},
    {"a{2,4}", "aa", "aa", true, false},
    {"a{2,4}", "aaa", "aaa", true, false},
    {"a{2,4}", "aaaaa", "aaaa", true, false},
    {"a{2}", "aaa", "aa", true, false},
    {"a{2,}", "aaaaaa", "aaaaaa", true, false},
    {"a{2,}", "a", "a", false, false},
    {"(ab){1,2}c", "ababc", "ababc", true, false},
    {"a{0}b", "ab", "b", true, false},
    {"\\x41", "aA", "A", true, false},
    {"\\x7e\\t", "~\t", "~\t", true, false},
    {"\\(\\0", "(0", "(0", true, false},
    {"\\d\\D\\w\\W\\s\\S", "1a_- x", "1a_- x", true, false},
    {"\\w", "-", "", false, false},
    {"\\s", "\v", "", false, false},
    {".", "\x01", "\x01", true, false},
    {"ab|cd", "cd", "cd", true, false},
    {"A", "a", "a", true, true},
    {"[A]", "a", "a", true, true},
    {"[a-z]", "A", "", false, true},
    {"\xC4", "\xE4", "\xE4", true, true},
    {"A", "a", "", false, false},
};

class RegExprAcceptTest : public ::testing::Test {
 protected:
  // Held for the whole test, because separators are looked up while matching and not only while
  // compiling. With "-" in force, "12/34" gives just "12": the '/' is refused, and so are the 3
  // and 4, since the mask still waits for "-".
  TScopedFormatSettings settings_{WithSeparators('-', '.')};
};

TEST_F(RegExprAcceptTest, TableOfMasksAndTexts) {
  for (const TAcceptCase& C : kAcceptCases) {
    SCOPED_TRACE(std::string("mask ") + C.Mask + " text " + C.Text);
    // A new object for each row, so no position, flag or error carries over from the row before.
    TkxRegExpr R;
    // Stops the test at a mask that fails to compile, since matching with it would raise an
    // exception.
    ASSERT_EQ(std::vector<std::string>{}, CompileErrors(R, C.Mask));
    // Set after compiling, so the flag has to act on a mask that is already compiled.
    R.SetCaseInsensitive(C.CaseInsensitive);
    AnsiString Accepted;
    R.AcceptText(C.Text, Accepted);
    EXPECT_EQ(C.Accepted, Accepted);
    EXPECT_EQ(C.Complete, R.IsComplete());
  }
}

// Next writes the mask's letter back through its argument, so 'a' becomes 'A' and 'B' becomes 'b'.
// AcceptText differs: in the table, mask "A" with text "a" yields "a".
TEST_F(RegExprAcceptTest, CaseInsensitiveSymbolHandsBackTheMaskCase) {
  TkxRegExpr R;
  CompileMask(R, "Ab");
  R.SetCaseInsensitive(true);
  char Ch = 'a';
  ASSERT_TRUE(R.Next(Ch));
  EXPECT_EQ('A', Ch);
  Ch = 'B';
  ASSERT_TRUE(R.Next(Ch));
  EXPECT_EQ('b', Ch);
  EXPECT_TRUE(R.IsComplete());
}

TEST_F(RegExprAcceptTest, RecompilingReplacesTheMask) {
  TkxRegExpr R;
  CompileMask(R, "ab");
  // A failed compilation also discards the mask that worked before it, so neither "ab" nor its
  // source can be used afterwards.
  EXPECT_FALSE(CompileErrors(R, "a)(").empty());
  EXPECT_FALSE(R.IsCompiled());
  EXPECT_EQ(nullptr, R.GetSource());
  CompileMask(R, "\\d");
  ASSERT_TRUE(R.IsCompiled());
  // A successful compilation clears the errors left by the failed one.
  EXPECT_EQ(0, R.Errors()->Count());
  AnsiString Accepted;
  R.AcceptText("a7", Accepted);
  // The 'a' that the first mask would have taken is refused, so nothing of that mask is left.
  EXPECT_EQ("7", Accepted);
  ASSERT_NE(nullptr, R.GetSource());
  // The two characters of the mask as written, the backslash and the d.
  EXPECT_EQ(2, R.GetSource()->Size());
}

struct TErrorCase {
  const char* Mask;
  // The full texts in the order they are reported. Some errors carry no position, such as the
  // missing ')' of "(a".
  std::vector<std::string> Errors;
};

// Lines and columns count from 1, and a line break starts again at column 1. Where the mask ends
// too early, the column is one past its last character: "'ab" reports Char4. A ')' that comes
// before its '(' is illegal at its position, as in "ab)(c", while the surplus one in "a)" is
// reported without a position.
const TErrorCase kErrorCases[] = {
    {"ab)(c", {"Line1, Char3: Illegal ')'"}},
    {"a\r\n)(b", {"Line2, Char1: Illegal ')'"}},
    {"a)(", {"Line1, Char2: Illegal ')'", "The alternative should not be empty"}},
    {"", {"The source stream is empty"}},
    {" \t\r\n", {"The source stream is empty"}},
    {"(a?)+", {"Line1, Char5: The '+' quantifier cannot be applied here"}},
    {"(a?)*", {"Line1, Char5: The '*' quantifier cannot be applied here"}},
    {"(a?){2,}", {"Line1, Char5: The parameter quantifier cannot be applied here"}},
    {"(a|)", {"Line1, Char4: The block should not be empty"}},
    {"a**", {"Line1, Char3: The '*' quantifier cannot be applied here"}},
    {"a*+", {"Line1, Char3: The '+' quantifier cannot be applied here"}},
    {"[a-a]",
     {"Line1, Char4: The starting character of the subrange must be less than the "
      "finishing one"}},
    {"[b-a]",
     {"Line1, Char4: The starting character of the subrange must be less than the "
      "finishing one"}},
    {"[]", {"Line1, Char2: Can't create empty enumeration"}},
    {"[^]", {"Line1, Char3: Can't create empty enumeration"}},
    {"\\1(a)", {"Line1, Char1: Too big reference number"}},
    {"(a)\\2", {"Line1, Char4: Too big reference number"}},
    {"a{3,1}", {"Line1, Char5: Incorrect parameter quantifier"}},
    {"a{,2}", {"Line1, Char3: Incorrect parameter quantifier"}},
    {"a{2,3,4}", {"Line1, Char6: Incorrect parameter quantifier"}},
    {"{2}",
     {"Line1, Char1: Incorrect parameter quantifier", "Line1, Char2: Illegal integer value",
      "Line1, Char3: Illegal '}'"}},
    {"a|", {"The alternative should not be empty"}},
    {"|a", {"Line1, Char1: The alternative should not be empty"}},
    {"a||b", {"Line1, Char3: The alternative should not be empty"}},
    {"()", {"Line1, Char2: The block should not be empty"}},
    {"'ab", {"Line1, Char4: Missing ' ' '"}},
    {"[ab", {"Line1, Char4: Missing ']'"}},
    {"[a-", {"Line1, Char4: Missing ']'"}},
    {"a{2", {"Line1, Char4: Missing '}'"}},
    {"a{x}", {"Line1, Char3: Illegal 'x'"}},
    {"a{'}", {"Line1, Char3: Illegal ' ' '"}},
    {"(a", {"Missing ')'"}},
    {"a)", {"Unnecessary ')'"}},
    {"a\\ b", {"Line1, Char3: The space character is not allowed after '\\'"}},
    {"\\x4", {"Line1, Char4: Hexadecimal number expected"}},
    {"\\x4g", {"Line1, Char4: Hexadecimal number expected but 'g' found"}},
    {"*a", {"Line1, Char1: Illegal quantifier '*'"}},
    {"a(?)", {"Line1, Char3: Illegal quantifier '?'"}},
    {"[a-c-e]", {"Line1, Char5: Illegal '-'"}},
    {"a|bc|", {"The alternative should not be empty"}},
    // Every scanning error is listed; parsing does not run after them.
    {"*a\\ b'c",
     {"Line1, Char4: The space character is not allowed after '\\'",
      "Line1, Char8: Missing ' ' '"}},
    {"(\\x4g[a",
     {"Line1, Char5: Hexadecimal number expected but 'g' found", "Line1, Char8: Missing ']'",
      "Missing ')'"}},
    // Every parsing error is listed.
    {"*a|)(|b{9,1}",
     {"Line1, Char1: Illegal quantifier '*'", "Line1, Char4: Illegal ')'",
      "Line1, Char6: The alternative should not be empty",
      "Line1, Char11: Incorrect parameter quantifier"}},
};

TEST(RegExprErrorTest, TableOfRefusedMasks) {
  for (const TErrorCase& C : kErrorCases) {
    SCOPED_TRACE(std::string("mask ") + C.Mask);
    TkxRegExpr R;
    // Whole lists are compared, so an extra, missing or reordered error fails the row.
    EXPECT_EQ(C.Errors, CompileErrors(R, C.Mask));
    EXPECT_FALSE(R.IsCompiled());
  }
}

TEST(RegExprErrorTest, FullTextLeavesOutUnknownPositions) {
  const struct {
    int Line, Column;
    const char* Text;
  } kCases[] = {{2, 7, "Line2, Char7: m"}, {1, 0, "Line1: m"}, {0, 5, "m"}, {-1, -1, "m"}};
  for (const auto& C : kCases) {
    TkxRegExprError E(C.Line, C.Column, "m");
    EXPECT_EQ(C.Text, E.FullText());
  }
}

TEST(RegExprErrorTest, UnassignedStreamIsReported) {
  TkxRegExpr R;
  try {
    R.Compile(nullptr);
    FAIL() << "no error raised";
  } catch (const EkxRegExprError& E) {
    // The exception's own message stays empty; the reason is found only in its error list.
    EXPECT_TRUE(E.Message().empty());
    ASSERT_EQ(1, E.Errors()->Count());
    EXPECT_EQ("The source stream is not assigned", E.Errors()->Items(0)->FullText());
    // The exception hands out the same list object that R holds, not a copy.
    EXPECT_EQ(R.Errors(), E.Errors());
  }
}

TEST(RegExprErrorTest, MatchingBeforeCompilingIsRefused) {
  TkxRegExpr R;
  // The operation must raise a plain Exception. The compiler's type is caught first and counted as
  // a failure, so the last handler sees only other exceptions and can check the message.
  const auto ExpectNotCompiled = [&](auto Operation) {
    try {
      Operation();
      ADD_FAILURE() << "no exception";
    } catch (const EkxRegExprError&) {
      ADD_FAILURE() << "the compiler's exception";
    } catch (const Exception& E) {
      EXPECT_EQ("Regular expression is not compiled", E.Message());
    }
  };
  // The first round uses an object that was never compiled, the second the same object after "a("
  // has failed to compile.
  for (int Round = 0; Round < 2; ++Round) {
    char Ch = 'a';
    AnsiString Accepted;
    ExpectNotCompiled([&] { R.Next(Ch); });
    ExpectNotCompiled([&] { R.Prev(); });
    ExpectNotCompiled([&] { R.Reset(); });
    ExpectNotCompiled([&] { R.IsComplete(); });
    ExpectNotCompiled([&] { R.IsAtStart(); });
    ExpectNotCompiled([&] { R.AcceptText("a", Accepted); });
    // A failed compilation leaves it as uncompiled as before.
    CompileErrors(R, "a(");
  }
}

// The stored text keeps its %s placeholder; the symbol is filled in when an error is reported, as
// in "Illegal ')'".
TEST(RegExprErrorTest, MessagesComeThroughTheReplaceableTexts) {
  // The messages are the string table's texts, not literals of the compiler.
  EXPECT_EQ("Illegal '%s'", LoadResourceStringText(&SkxRegExprIllegalSymbol));
  // The word that stands before the line number in a full error text, as in "Line2".
  EXPECT_EQ("Line", LoadResourceStringText(&SkxRegExprLine));
}

}  // namespace regexpr_compile_tests
