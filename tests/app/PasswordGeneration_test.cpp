// The two generation routines with scripted draws (which drawn codes each
// class and case rule keeps and what they become), the uniform range draw,
// the word list of the resources, and the system's source itself.
#include "PasswordGeneration.h"

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "ScriptedRandom.h"

namespace {

constexpr uint64_t kSpan = uint64_t(1) << 32;
// The first raw value a range of Range draws again.
uint32_t FirstRejected(uint32_t Range) { return uint32_t(kSpan - kSpan % Range); }

TEST(RandomRange, ValuesAtOrAboveTheLastWholeMultipleAreDrawnAgain) {
  struct Case {
    uint32_t range;
    std::deque<uint32_t> raw;
    uint32_t expected;
  } cases[] = {
      // The printable codes: 94 values, the last one "~".
      {94, {FirstRejected(94), 0xFFFFFFFFu, 5}, 5},
      {94, {FirstRejected(94) - 1}, 93},
      // The digits of the word forms: 9 is reachable.
      {10, {FirstRejected(10), FirstRejected(10) - 1}, 9},
      {10, {19}, 9},
      // A word index of the whole list.
      {26661, {FirstRejected(26661), 26660}, 26660},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    TScriptedRandom random(c.raw);
    EXPECT_EQ(RandomBelow(c.range), c.expected);
    EXPECT_EQ(random.Left(), 0u);
  }
  // A range of one needs no draw.
  TScriptedRandom none({});
  EXPECT_EQ(RandomBelow(1), 0u);
}

TRandomPasswordRules Rules(int Length, bool Letters, bool Numbers, bool Specials,
                           TPasswordCase Case) {
  TRandomPasswordRules rules;
  rules.Length = Length;
  rules.Letters = Letters;
  rules.Numbers = Numbers;
  rules.Specials = Specials;
  rules.Case = Case;
  return rules;
}

TEST(RandomPassword, EachDrawnCodeIsKeptOrDrawnAgainByItsClassAndCase) {
  struct Case {
    const char* name;
    TRandomPasswordRules rules;
    std::string drawn;  // the codes drawn, in order
    std::string expected;
  } cases[] = {
      {"letters lower", Rules(3, true, false, false, pcLower), "A5z!Q", "azq"},
      {"letters mixed", Rules(3, true, false, false, pcMixed), "a~Z9m", "aZm"},
      {"letters upper", Rules(3, true, false, false, pcUpper), "a0Z[q", "AZQ"},
      {"digits", Rules(3, false, true, false, pcMixed), "a09Z~5", "095"},
      {"digits, upper", Rules(2, false, true, false, pcUpper), "q1x2", "12"},
      {"specials", Rules(8, false, false, true, pcLower), "~a!/:@[`{", "~!/:@[`{"},
      {"only numbers, six", Rules(6, false, true, false, pcLower), "a0~91234", "091234"},
      {"upper with letters and numbers", Rules(4, true, true, false, pcUpper), "q7!bZ", "Q7BZ"},
      {"all classes, lower", Rules(4, true, true, true, pcLower), "M~9a", "m~9a"},
      {"nothing for length 0", Rules(0, true, true, true, pcLower), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<uint32_t> raw;
    for (char code : c.drawn) raw.push_back(DrawnCode(code));
    TScriptedRandom random(raw);
    EXPECT_EQ(std::string(RandomPasswordText(c.rules).c_str()), c.expected);
    EXPECT_EQ(random.Left(), 0u);
  }
}

TEST(RandomPassword, EveryPrintableCodeFallsInExactlyOneClass) {
  for (int code = kFirstDrawnCode; code <= kLastDrawnCode; ++code) {
    SCOPED_TRACE(code);
    int kept = 0;
    for (auto rules : {Rules(1, true, false, false, pcMixed), Rules(1, false, true, false, pcMixed),
                       Rules(1, false, false, true, pcMixed)})
      kept += AcceptedCharacter(code, rules) != 0;
    EXPECT_EQ(kept, 1);
  }
}

TEST(RandomPassword, TheSystemSourceKeepsTheRulesAndNeverRepeatsItself) {
  for (int i = 0; i < 50; ++i) {
    const std::string digits = RandomPasswordText(Rules(6, false, true, false, pcLower)).c_str();
    ASSERT_EQ(digits.size(), 6u);
    for (char c : digits) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << digits;
    const std::string upper = RandomPasswordText(Rules(20, true, true, false, pcUpper)).c_str();
    for (char c : upper) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << upper;
  }
  // "~" among 32 specials: 4,000 draws without one would be chance past belief.
  std::string specials;
  for (int i = 0; i < 200; ++i)
    specials += RandomPasswordText(Rules(20, false, false, true, pcLower)).c_str();
  EXPECT_NE(specials.find('~'), std::string::npos);
  // Two creations in a row, as fast as they come.
  const TRandomPasswordRules rules = Rules(12, true, true, true, pcMixed);
  EXPECT_NE(RandomPasswordText(rules), RandomPasswordText(rules));
}

TEST(WordPassword, TheFormsTakeWordsByIndexAndDigitsToNine) {
  TOwnedPtr<TStringList> words = MakeOwned<TStringList>();
  LoadWordList(words.get());
  ASSERT_EQ(words->Count(), 26661);
  const std::string first = words->Strings(0).c_str(), last = words->Strings(26660).c_str();
  struct Case {
    TWordForm form;
    std::deque<uint32_t> raw;
    std::string expected;
  } cases[] = {
      {wfWordOnly, {0}, first},
      {wfWordOnly, {26660}, last},
      {wfWordDigit, {26660, 9}, last + "9"},
      {wfWordDigit, {0, 0}, first + "0"},
      {wfWordDigitWord, {0, 9, 26660}, first + "9" + last},
      {wfNone, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TScriptedRandom random(c.raw);
    EXPECT_EQ(std::string(WordPasswordText(words.get(), c.form).c_str()), c.expected);
    EXPECT_EQ(random.Left(), 0u);
  }
}

TEST(WordPassword, TheListIsSortedLowerCaseWordsOfFourToSixLetters) {
  TOwnedPtr<TStringList> words = MakeOwned<TStringList>();
  LoadWordList(words.get());
  std::string previous;
  for (int i = 0; i < words->Count(); ++i) {
    const std::string word = words->Strings(i).c_str();
    ASSERT_TRUE(word.size() >= 4 && word.size() <= 6) << word;
    for (char c : word) ASSERT_TRUE(c >= 'a' && c <= 'z') << word;
    ASSERT_LT(previous, word);
    previous = word;
  }
  // The real source reaches past the first words.
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) seen.insert(WordPasswordText(words.get(), wfWordOnly).c_str());
  EXPECT_GT(seen.size(), 15u);
}

}  // namespace
