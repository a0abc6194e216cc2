// The edit-mask routines as tables: character classes and directives, the
// position maps, merging and fitting values, and the typed-character check.
#include "ktMaskUtils.h"

#include <gtest/gtest.h>

#include "FormatSettings.h"
#include "TreeListEnvironment.h"

using namespace kt;

namespace mask_utils_tests {

// The date mask with literals not saved and the default blank.
constexpr const char* kDateMask = "00/00/0000;0;_";

// Starts from the current settings and changes only two separators, to characters that differ from
// the mask's own "/" and ":". A translated separator then shows in the result: "00:00" holding "1"
// reads "1_-__".
TFormatSettings DotSeparators() {
  TFormatSettings s = FormatSettings();
  s.DateSeparator = '.';
  s.TimeSeparator = '-';
  return s;
}

TEST(MaskRoutines, CharacterClassesFollowTheMaskCharacterAndItsPlace) {
  // Positions count from 1, so in "0a#" both 0 and 4 lie outside and give mcNone. The C++ literal
  // "\\\\0" is three characters: the first backslash escapes the second, which leaves the 0 at
  // position 3 an ordinary required digit.
  struct Case {
    const char* mask;
    int position;
    TktMaskCharClass cls;
  } cases[] = {
      {"0a#", 1, mcRequired},    {"0a#", 2, mcOptional},
      {"0a#", 3, mcOptional},    {"0a#", 4, mcNone},
      {"0a#", 0, mcNone},        {"AL9C", 1, mcRequired},
      {"AL9C", 2, mcRequired},   {"AL9C", 4, mcRequired},
      {"x/:", 1, mcLiteral},     {"x/:", 2, mcIntlLiteral},
      {"x/:", 3, mcIntlLiteral}, {"!>0", 1, mcDirective},
      {"!>0", 2, mcDirective},   {"\\0", 1, mcDirective},
      {"\\0", 2, mcLiteral},     {"\\\\0", 2, mcLiteral},
      {"\\\\0", 3, mcRequired},  {"999;0;_", 4, mcFieldSeparator},
      {"999;0;_", 5, mcField},   {"999;0;_", 6, mcFieldSeparator},
      {"999;0;_", 7, mcField},   {"9;9", 2, mcLiteral},  // three characters: no fields
      {"99\\;9", 4, mcLiteral},                          // an escaped ";" is a literal
      {"0;1", 2, mcLiteral},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetMaskCharClass(c.mask, c.position), c.cls) << c.mask << " @" << c.position;
}

TEST(MaskRoutines, DirectivesInForceAtAPosition) {
  using D = TktMaskDirectives;
  // A case directive holds until the next one: "<" replaces ">", and "<>" clears both.
  // mdLiteralChar describes the character at the position itself, so "!>9-9" at 4, the "-", adds
  // it to the two directives in force.
  struct Case {
    const char* mask;
    int position;
    D directives;
  } cases[] = {
      {">LL", 2, D{mdUpperCase}},   {"<LL", 3, D{mdLowerCase}},
      {">L<L", 4, D{mdLowerCase}},  {">L<>L", 5, D{}},
      {"L!9", 3, D{mdReverse}},     {"!>9-9", 4, D{mdReverse, mdUpperCase, mdLiteralChar}},
      {"9/9", 2, D{mdLiteralChar}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetMaskDirectivesAt(c.mask, c.position), c.directives)
        << c.mask << " @" << c.position;
}

TEST(MaskRoutines, PositionMapsSkipDirectivesAndFields) {
  // Positions 1 and 2 are directives, 3 to 10 give the text "(999)-00", and 11 to 14 are the
  // fields, hence eight text characters.
  const AnsiString mask = "!>(999)-00;0;*";
  EXPECT_EQ(MaskTextLength(mask), 8);
  // The result counts the text characters up to and including the mask position, while text
  // positions start at 0. The two maps are therefore not inverse: mask position 3 gives 1, but
  // text position 0 gives 3.
  EXPECT_EQ(MaskPosToTextPos(mask, 2), 0);
  EXPECT_EQ(MaskPosToTextPos(mask, 3), 1);
  EXPECT_EQ(MaskPosToTextPos(mask, 100), 8);
  EXPECT_EQ(TextPosToMaskPos(mask, 0), 3);
  EXPECT_EQ(TextPosToMaskPos(mask, 7), 10);
  EXPECT_EQ(TextPosToMaskPos(mask, 8), -1);
  EXPECT_TRUE(IsLiteralTextPos(mask, 0));
  EXPECT_FALSE(IsLiteralTextPos(mask, 1));
  EXPECT_TRUE(IsLiteralTextPos(mask, 5));
  EXPECT_FALSE(IsLiteralTextPos(mask, 6));
  const TktMaskFields fields = GetMaskFields(mask);
  EXPECT_FALSE(fields.SaveLiterals);
  EXPECT_EQ(fields.BlankChar, '*');
  const TktMaskFields plain = GetMaskFields("999");
  EXPECT_TRUE(plain.SaveLiterals);
  EXPECT_EQ(plain.BlankChar, '_');
}

TEST(MaskRoutines, MergingAValueAndReadingItBack) {
  TScopedFormatSettings locale(DotSeparators());
  // Without "!" a value that is too long loses its end ("1234" gives "123"); with "!" it loses its
  // front ("12345" gives "345"). With saved literals the way back keeps the "-" and turns blanks
  // into spaces, so "ab-__" becomes "ab-  ".
  struct Case {
    const char* mask;
    const char* value;
    const char* text;
    const char* back;
  } cases[] = {
      {"!999;0;_", "7", "__7", "7"},         {"!999;0;_", "12345", "345", "345"},
      {kDateMask, "", "__.__.____", ""},     {kDateMask, "1205", "12.05.____", "1205"},
      {"00:00;0;_", "1", "1_-__", "1"},      {"(999) 000;0; ", "12", "(12 )    ", "12"},
      {"LL-99;1;_", "ab", "ab-__", "ab-  "}, {"999;0;_", "1234", "123", "123"},
  };
  for (const Case& c : cases) {
    const TktMaskFields f = GetMaskFields(c.mask);
    const AnsiString text = MergeValueWithMask(c.mask, c.value, f.BlankChar);
    EXPECT_EQ(text, c.text) << c.mask << " <- " << c.value;
    EXPECT_EQ(ValueFromMaskedText(c.mask, text, f.BlankChar, f.SaveLiterals), c.back) << c.mask;
  }
  EXPECT_EQ(EmptyMaskedText(kDateMask, '_'), "__.__.____");
}

TEST(MaskRoutines, FittingAValueThatHoldsItsLiterals) {
  TScopedFormatSettings locale(DotSeparators());
  // The literals in the value split it into fields, and each field is fitted by itself: "1.5.2026"
  // gives "1_", "5_" and "2026". MergeValueWithMask above instead lets "1205" run on across the
  // separator.
  struct Case {
    const char* mask;
    const char* value;
    const char* text;
  } cases[] = {
      {"00/00/0000;1;_", "1.5.2026", "1_.5_.2026"},
      {"00/00/0000;1;_", "123.45", "12.45.____"},  // a long field is cut, a missing literal added
      {"!00/00;1;_", "1.5", "_1._5"},              // reverse: padding at the front
      {"!00/00;1;_", "123.4567", "23.67"},         // and cutting too
      {"000-000;1;_", "1 2-3", "1_2-3__"},         // spaces become blanks
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitValueToMask(c.mask, c.value, '_'), c.text) << c.mask << " <- " << c.value;
}

TEST(MaskRoutines, TypedCharactersAreTestedPerMaskCharacter) {
  // A literal position refuses even its own character, as "x0" does with 'x'. A space passes for
  // "#" and "c" but not for "0".
  struct Case {
    const char* mask;
    int position;
    char typed;
    bool accepted;
    char shown;
  } cases[] = {
      {"AAA", 1, 'x', true, 'x'},  {"AAA", 2, '5', true, '5'},  {"AAA", 3, 'y', true, 'y'},
      {"AAA", 2, '-', false, '-'}, {"LLL", 2, '5', false, '5'}, {"LLL", 1, 'q', true, 'q'},
      {">LL", 2, 'a', true, 'A'},  {">LL", 3, 'b', true, 'B'},  {"<CC", 2, 'Q', true, 'q'},
      {">CC", 2, '%', true, '%'},  {"#", 1, '+', true, '+'},    {"#", 1, ' ', true, ' '},
      {"#", 1, 'x', false, 'x'},   {"0", 1, ' ', false, ' '},   {"9", 1, '7', true, '7'},
      {"x0", 1, 'x', false, 'x'},  {">A", 2, '5', true, '5'},   {"c", 1, ' ', true, ' '},
  };
  for (const Case& c : cases) {
    // MaskCharAccepts takes the character by reference and applies the case directive to it, so it
    // needs a copy of the table's value. A refused character comes back unchanged.
    char ch = c.typed;
    EXPECT_EQ(MaskCharAccepts(c.mask, c.position, ch), c.accepted)
        << c.mask << " @" << c.position << " '" << c.typed << "'";
    EXPECT_EQ(ch, c.shown) << c.mask << " @" << c.position;
  }
  // A double-byte character needs two positions of the same kind.
  EXPECT_TRUE(MaskDoubleByteAccepts("Cc", 1, false));
  // Position 2 is the last of the mask, so there is no place for the second byte; in "C0" the next
  // position is of another kind.
  EXPECT_FALSE(MaskDoubleByteAccepts("Cc", 2, false));
  EXPECT_FALSE(MaskDoubleByteAccepts("C0", 1, false));
  EXPECT_FALSE(MaskDoubleByteAccepts("CC", 1, true));
}

}  // namespace mask_utils_tests
