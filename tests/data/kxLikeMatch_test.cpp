// LIKE matching and the analysis of LIKE patterns.
#include "kxLikeMatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The matcher as first described: recursive, trying every split at each
// any-run wildcard. Exponential, so only for short inputs; the iterative
// matcher must give exactly its answers.
bool ReferenceMatch(const std::string& t, size_t ti, const std::string& p, size_t pi, char any,
                    char one, char esc) {
  bool escaped = false;
  for (;;) {
    if (pi == p.size()) return ti == t.size();
    char c = p[pi];
    if (esc && !escaped && c == esc) {
      escaped = true;
      ++pi;
      continue;
    }
    if (!escaped && c == any) {
      if (pi == p.size() - 1) return true;
      for (; ti < t.size(); ++ti)
        if (ReferenceMatch(t, ti, p, pi + 1, any, one, esc)) return true;
      return false;
    }
    if (ti == t.size()) return false;
    if (!((!escaped && c == one) || c == t[ti])) return false;
    escaped = false;
    ++pi;
    ++ti;
  }
}

TEST(LikeMatch, Table) {
  struct Row {
    const char* pattern;
    const char* text;
    bool expected;
  } rows[] = {
      {"%", "", true},
      {"%", "anything", true},
      {"_", "", false},
      {"_", "x", true},
      {"_", "xy", false},
      {"a%", "a", true},  // prefix
      {"a%", "abc", true},
      {"a%", "ba", false},
      {"%a", "a", true},  // suffix
      {"%a", "cba", true},
      {"%a", "ab", false},
      {"a%b", "ab", true},
      {"a%b", "axxb", true},
      {"a%b", "axxbc", false},
      {"%bc%", "abcd", true},  // infix
      {"%bc%", "bc", true},
      {"%bc%", "acbd", false},
      {"a%%", "a", false},  // the first wildcard
                            // finds no text left
      {"a%%", "ab", true},
      {"a%%", "abc", true},
      {"%%", "", false},
      {"%%", "x", true},
      {"A%", "abc", false},  // case-sensitive
      {"abc", "ABC", false},
      {"a_c", "abc", true},
      {"a_c", "ac", false},
      {"", "", true},
      {"", "a", false},
      {"*", "x", false},  // other characters are literals
  };
  for (const Row& r : rows)
    EXPECT_EQ(LikeMatch(r.text, r.pattern, '%', '_'), r.expected)
        << "\"" << r.pattern << "\" ~ \"" << r.text << "\"";
  // Other wildcard characters, as the export dialog's grid uses.
  EXPECT_TRUE(LikeMatch("report.htm", "*.htm", '*', '?'));
  EXPECT_FALSE(LikeMatch("report%htm", "report?.htm", '*', '?'));
}

TEST(LikeMatch, EscapedCharactersCompareLiterally) {
  struct Row {
    const char* pattern;
    const char* text;
    bool expected;
  } rows[] = {
      {"100\\%", "100%", true}, {"100\\%", "1000", false}, {"a\\_c", "a_c", true},
      {"a\\_c", "abc", false},  {"a\\\\b", "a\\b", true},  {"%\\%", "50%", true},
      {"a\\", "a", true},  // an escape at the very end escapes nothing
  };
  for (const Row& r : rows)
    EXPECT_EQ(LikeMatchChars(r.text, static_cast<int>(strlen(r.text)), r.pattern,
                             static_cast<int>(strlen(r.pattern)), '%', '_', '\\'),
              r.expected)
        << "\"" << r.pattern << "\" ~ \"" << r.text << "\"";
}

TEST(LikeMatch, AgreesWithTheRecursiveDefinition) {
  // Every pattern of up to five characters over a small alphabet against every
  // text of up to five characters.
  const std::string patternAlphabet = "ab%_\\";
  const std::string textAlphabet = "ab%";
  auto forEach = [](const std::string& alphabet, size_t maxLength, auto f) {
    std::string s;
    auto rec = [&](auto& self, size_t length) -> void {
      f(s);
      if (length == maxLength) return;
      for (char c : alphabet) {
        s.push_back(c);
        self(self, length + 1);
        s.pop_back();
      }
    };
    rec(rec, 0);
  };
  int compared = 0;
  forEach(patternAlphabet, 5, [&](const std::string& pattern) {
    forEach(textAlphabet, 5, [&](const std::string& text) {
      for (char esc : {'\0', '\\'}) {
        bool expected = ReferenceMatch(text, 0, pattern, 0, '%', '_', esc);
        bool actual = LikeMatchChars(text.data(), static_cast<int>(text.size()), pattern.data(),
                                     static_cast<int>(pattern.size()), '%', '_', esc);
        if (expected != actual) {
          ADD_FAILURE() << "\"" << pattern << "\" ~ \"" << text << "\" escape " << int(esc);
          return;
        }
        ++compared;
      }
    });
  });
  EXPECT_GT(compared, 1000000);
}

TEST(LikeMatch, ManyWildcardsCostStepsLinearInTheText) {
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "%a";
  pattern += "b";  // never matches a text of a's
  auto steps = [&](int length) {
    std::string text(length, 'a');
    int64_t count = 0;
    EXPECT_FALSE(LikeMatchChars(text.data(), length, pattern.data(),
                                static_cast<int>(pattern.size()), '%', '_', 0, &count));
    return count;
  };
  int64_t s10 = steps(10000), s20 = steps(20000), s40 = steps(40000);
  // The recursive definition would try every placement of 30 wildcards: far
  // beyond any count; here each extra character costs a fixed number of steps.
  EXPECT_LE(s10, 10 * 10000);
  EXPECT_EQ(s40 - s20, 2 * (s20 - s10));
  EXPECT_GT(s10, 10000);
}

TEST(LikeMatch, CollapseWildcardRuns) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {{"a%%%b", "a%b"}, {"%%", "%"}, {"%a%%b%%%", "%a%b%"}, {"ab", "ab"}, {"", ""}};
  for (const Row& r : rows) {
    AnsiString p = r.in;
    CollapseWildcardRuns(p, '%');
    EXPECT_EQ(p, r.out) << r.in;
  }
}

TEST(LikeMatch, AnalyzeLikePattern) {
  struct Row {
    const char* in;
    int kind;
    const char* out;
  } rows[] = {
      {"%%word%%", 3, "word"}, {"word%", 1, "word"}, {"%word", 2, "word"},
      {"%", 0, "%"},           {"%%%", 0, "%"},      {"a%b", 0, "a%b"},
      {"a", 0, "a"},           {"%a", 2, "a"},       {"%_%", 3, "_"},
  };
  for (const Row& r : rows) {
    AnsiString p = r.in;
    EXPECT_EQ(AnalyzeLikePattern(p, '%'), r.kind) << r.in;
    EXPECT_EQ(p, r.out) << r.in;
  }
}

}  // namespace
