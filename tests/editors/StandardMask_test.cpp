// Classic fixed-position masks: what a mask text parses into, and how texts
// are placed into it, checked against it and turned into stored values.
#include <gtest/gtest.h>

#include <string>

#include "EditTestEnvironment.h"
#include "FormatSettings.h"
#include "kxStandardMask.h"

namespace standard_mask_tests {

// One word per position: "=x" for a literal x, else the mask character of
// the fill class (the required one, "#" for signs), "?" when optional, and
// "U", "L" or "-" for the case conversion.
std::string Positions(const TkxStandardMask& M) {
  std::string Result;
  for (int I = 0; I < M.ItemCount(); ++I) {
    // A blank goes before each word but the first, so a literal space shows as "= " and is then
    // followed by the separator: mask "a_ a" gives "A?- =_ =  A?-".
    if (!Result.empty()) Result += ' ';
    TkxStandardMaskCustomItem* Item = M.Items(I);
    // Literals are handled first and leave the loop round here, because the code below uses the
    // item as a TkxStandardMaskManyItem without a null check.
    if (Is<TkxStandardMaskLiteralItem>(Item)) {
      Result += '=';
      Result += static_cast<TkxStandardMaskLiteralItem*>(Item)->Literal();
      continue;
    }
    auto* Fill = As<TkxStandardMaskManyItem>(Item);
    // The class tests pick the letter and "#" is what remains when none of the four fits. Mask
    // characters "0" and "9" both give a numeric item and so both print "0"; they differ only in
    // the "?" added below.
    if (Is<TkxStandardMaskAlphaItem>(Fill))
      Result += 'L';
    else if (Is<TkxStandardMaskAlphaNumericItem>(Fill))
      Result += 'A';
    else if (Is<TkxStandardMaskASCIIItem>(Fill))
      Result += 'C';
    else if (Is<TkxStandardMaskNumericItem>(Fill))
      Result += '0';
    else
      Result += '#';
    if (Fill->Optional()) Result += '?';
    // The case mark closes each word, so "L?U" reads as an optional letter turned to upper case.
    switch (Fill->CaseConversion()) {
      case TkxStandardMaskCaseConversion::Upper:
        Result += 'U';
        break;
      case TkxStandardMaskCaseConversion::Lower:
        Result += 'L';
        break;
      case TkxStandardMaskCaseConversion::Unchanged:
        Result += '-';
        break;
    }
  }
  return Result;
}

// Works on a copy of the current settings. Nothing changes for the parser until the result is put
// in force, here through a TScopedFormatSettings.
TFormatSettings WithSeparators(char DateSep, char TimeSep) {
  TFormatSettings S = FormatSettings();
  S.DateSeparator = DateSep;
  S.TimeSeparator = TimeSep;
  return S;
}

struct TParseCase {
  // The tail ";0" or ";1", with or without ";" and one blank character, is split off as options.
  // Any other tail stays in the mask as literals: "0;5" shows "_;5", and "0;0;" is all mask
  // because no character follows its last ";". A backslash makes the next character a literal, and
  // one at the very end adds nothing.
  const char* Mask;
  // ">" and "<" hold for the positions after them until "<>" ends them. In "L>l<a<>cC#" the first
  // L is unchanged, l is upper, a is lower, and c, C and # are unchanged again.
  const char* Positions;
  const char* BlankText;
  // Differs from BlankText only in rows that don't save literals and have some: "00:00;0" shows
  // "__-__" but has the empty value "____".
  const char* EmptyValue;
  bool SaveLiterals;
  char Blank;
};

// The date separator is "." and the time separator "-" here, so "/" and ":"
// are seen to stand for the settings.
const TParseCase kParseCases[] = {
    {"", "", "", "", true, '_'},
    {"(999)000-0000", "=( 0?- 0?- 0?- =) 0- 0- 0- =- 0- 0- 0- 0-", "(___)___-____", "(___)___-____",
     true, '_'},
    {"(999)000-0000;0", "=( 0?- 0?- 0?- =) 0- 0- 0- =- 0- 0- 0- 0-", "(___)___-____", "__________",
     false, '_'},
    {">LL", "LU LU", "__", "__", true, '_'},
    {"L>l<a<>cC#", "L- L?U A?L C?- C- #?-", "______", "______", true, '_'},
    {"00;0;*", "0- 0-", "**", "**", false, '*'},
    {"0;1", "0-", "_", "_", true, '_'},
    {"0;5", "0- =; =5", "_;5", "_;5", true, '_'},
    {"0;0;", "0- =; 0- =;", "_;_;", "_;_;", true, '_'},
    {"0;1x*", "0- =; =1 =x =*", "_;1x*", "_;1x*", true, '_'},
    {"0;1;*x", "0- =; =1 =; =* =x", "_;1;*x", "_;1;*x", true, '_'},
    {"\\0", "=0", "0", "0", true, '_'},
    {"0\\", "0-", "_", "_", true, '_'},
    {"!99/99/0000;1;_", "0?- 0?- =. 0?- 0?- =. 0- 0- 0- 0-", "__.__.____", "__.__.____", true, '_'},
    {"00:00;0", "0- 0- =- 0- 0-", "__-__", "____", false, '_'},
    {"!0!", "0- =!", "_!", "_!", true, '_'},
};

class StandardMaskTest : public ::testing::Test {
 protected:
  // Declared before M, so the separators are in force before M is built and until after it is
  // destroyed. "/" then parses to "." and ":" to "-".
  TScopedFormatSettings settings_{WithSeparators('.', '-')};
  TkxStandardMask M;
};

// One mask object runs through all rows, so each SetMask must also replace the options of the row
// before. The "*" blank of "00;0;*" must not reach "0;1".
TEST_F(StandardMaskTest, ParsesMaskTexts) {
  for (const TParseCase& C : kParseCases) {
    SCOPED_TRACE(std::string("mask ") + C.Mask);
    M.SetMask(C.Mask);
    EXPECT_EQ(C.Mask, M.Mask());
    EXPECT_EQ(C.Positions, Positions(M));
    // Starts non-empty so that the empty mask proves GetBlankText replaces the text and does not
    // append to it.
    AnsiString Text = "x";
    M.GetBlankText(Text);
    EXPECT_EQ(C.BlankText, Text);
    M.GetEmptyValue(Text);
    EXPECT_EQ(C.EmptyValue, Text);
    EXPECT_EQ(C.SaveLiterals, M.SaveLiterals());
    EXPECT_EQ(C.Blank, M.BlankChar());
  }
}

TEST_F(StandardMaskTest, BlanksAndSpacesInTheMaskAreLiterals) {
  // "_" is also the default blank character, yet in the mask it is a literal. In the blank text
  // "__ _" the second character is that literal, while the first and last are unfilled positions.
  M.SetMask("a_ a");
  EXPECT_EQ("A?- =_ =  A?-", Positions(M));
  AnsiString Text;
  M.GetBlankText(Text);
  EXPECT_EQ("__ _", Text);
  M.GetEmptyValue(Text);
  EXPECT_EQ("__ _", Text);
}

TEST_F(StandardMaskTest, LeadingMarkIsOnlyTakenAtTheStart) {
  M.SetMask("!0");
  EXPECT_TRUE(M.Leading());
  M.SetMask("0!");
  EXPECT_FALSE(M.Leading());
  EXPECT_EQ("0- =!", Positions(M));
}

TEST_F(StandardMaskTest, SettingAMaskForgetsTheOldOne) {
  // Sets all three options away from their defaults, so the plain "0" that follows has to bring
  // each one back.
  M.SetMask("!00;0;*");
  M.SetMask("0");
  EXPECT_FALSE(M.Leading());
  EXPECT_TRUE(M.SaveLiterals());
  EXPECT_EQ('_', M.BlankChar());
  EXPECT_EQ("0-", Positions(M));
  M.ResetMask();
  EXPECT_EQ(0, M.ItemCount());
  EXPECT_EQ("", M.Mask());
}

TEST_F(StandardMaskTest, SeparatorsAreThoseCurrentAtParsing) {
  // The separators become literal items at this point. Changing the settings later leaves M as it
  // is, and only a mask parsed under the new settings, such as Later, gets "/" and ":".
  M.SetMask("0/0:0");
  {
    TScopedFormatSettings Other(WithSeparators('/', ':'));
    EXPECT_EQ("0- =. 0- =- 0-", Positions(M));
    TkxStandardMask Later;
    Later.SetMask("0/0:0");
    EXPECT_EQ("0- =/ 0- =: 0-", Positions(Later));
  }
}

struct TTextCase {
  const char* Mask;
  const char* Input;
  // A position takes the next input character that suits it, and one it passes over stays
  // available to later positions. For "aAcC" and "x-yz", A can't take "-" and gets y, c then takes
  // "-" and C takes z, giving "xy-z". A typed blank or space uses up an optional position and
  // shows as the blank character in the digit masks.
  const char* Formatted;         // Format with converted characters
  const char* FormattedAsTyped;  // Format with the characters as typed
  // Required positions must be filled, optional ones may stay blank: "*2" fails under "00;0;*" but
  // passes under "99;0;*".
  bool Valid;                    // IsValid of the formatted text
  const char* Converted;         // the formatted text after IsValid
  // Unfilled positions come out as spaces, whatever the blank character is. Without saved literals
  // those are dropped too: "01.02.____" gives "0102" and four spaces.
  const char* Value;             // ExtractValue of the formatted text
};

const TTextCase kTextCases[] = {
    {"", "123", "", "", true, "", ""},
    {"(999)000-0000", "5551234567", "(555)123-4567", "(555)123-4567", true, "(555)123-4567",
     "(555)123-4567"},
    {"(999)000-0000;0", "5551234567", "(555)123-4567", "(555)123-4567", true, "(555)123-4567",
     "5551234567"},
    {"(999)000-0000", "555123", "(555)123-____", "(555)123-____", false, "(555)123-____",
     "(555)123-    "},
    {"(999)000-0000", " _1234567", "(__1)234-567_", "(__1)234-567_", false, "(__1)234-567_",
     "(  1)234-567 "},
    {"(999)000-0000", "  1234567", "(__1)234-567_", "(__1)234-567_", false, "(__1)234-567_",
     "(  1)234-567 "},
    {"(999)000-0000", "1 2345678", "(1_2)345-678_", "(1_2)345-678_", false, "(1_2)345-678_",
     "(1 2)345-678 "},
    {"(999)000-0000", "  1234-5678", "(__1)234-5678", "(__1)234-5678", true, "(__1)234-5678",
     "(  1)234-5678"},
    {">LL", "ab", "AB", "ab", true, "AB", "AB"},
    {"<LL", "AB", "ab", "AB", true, "ab", "ab"},
    {"LL", "a1b", "ab", "ab", true, "ab", "ab"},
    {"00;0;*", "1", "1*", "1*", false, "1*", "1 "},
    {"00;0;*", "*2", "*2", "*2", false, "*2", " 2"},
    {"99;0;*", "*2", "*2", "*2", true, "*2", " 2"},
    {"0;5", "15", "1;5", "1;5", true, "1;5", "1;5"},
    {"0;5", ";", "_;5", "_;5", false, "_;5", " ;5"},
    {"\\0", "1", "0", "0", true, "0", "0"},
    {"99-99", "1234", "12-34", "12-34", true, "12-34", "12-34"},
    {"99-99", "-12", "12-__", "12-__", true, "12-__", "12-  "},
    {"###", "+-5x", "+-5", "+-5", true, "+-5", "+-5"},
    {"aAcC", "x-yz", "xy-z", "xy-z", true, "xy-z", "xy-z"},
    {"cC", "_ ", "_ ", "_ ", true, "_ ", "  "},
    {"!99/99/0000;1;_", "01022026", "01.02.2026", "01.02.2026", true, "01.02.2026", "01.02.2026"},
    {"!99/99/0000;0;_", "0102", "01.02.____", "01.02.____", false, "01.02.____", "0102    "},
};

TEST_F(StandardMaskTest, FormatsChecksAndExtractsTexts) {
  for (const TTextCase& C : kTextCases) {
    SCOPED_TRACE(std::string("mask ") + C.Mask + " input " + C.Input);
    M.SetMask(C.Mask);
    AnsiString Text = C.Input;
    M.Format(Text);
    EXPECT_EQ(C.Formatted, Text);
    // Format rewrites its argument, so the unconverted run needs a fresh copy of the input.
    AnsiString AsTyped = C.Input;
    M.Format(AsTyped, false);
    EXPECT_EQ(C.FormattedAsTyped, AsTyped);
    // IsValid may change the case of the text it is given. Checking a copy leaves Text as Format
    // made it for ExtractValue below.
    AnsiString Checked = Text;
    EXPECT_EQ(C.Valid, M.IsValid(Checked));
    EXPECT_EQ(C.Converted, Checked);
    M.ExtractValue(Text);
    EXPECT_EQ(C.Value, Text);
  }
}

TEST_F(StandardMaskTest, IsValidConvertsCaseAndWantsTheFullLength) {
  M.SetMask(">LL");
  AnsiString Text = "ab";
  EXPECT_TRUE(M.IsValid(Text));
  EXPECT_EQ("AB", Text);
  // In order: too short, too long, empty, a digit where a letter is required, and a blank in a
  // required position.
  for (const char* Wrong : {"A", "ABC", "", "A1", "A_"}) {
    SCOPED_TRACE(Wrong);
    Text = Wrong;
    EXPECT_FALSE(M.IsValid(Text));
  }
  // All three positions are optional, so blanks and spaces pass in each of them, also mixed with
  // typed characters.
  M.SetMask("l9#");
  for (const char* Blank : {"___", "   ", "a_ ", "_1-"}) {
    SCOPED_TRACE(Blank);
    Text = Blank;
    EXPECT_TRUE(M.IsValid(Text));
  }
}

TEST_F(StandardMaskTest, ExtractValueStopsAtTheShorterOfTextAndMask) {
  M.SetMask("00-00");
  // Three characters against five positions: the result ends with the text and is not padded. The
  // longer text below loses "567", which has no position.
  AnsiString Text = "12-";
  M.ExtractValue(Text);
  EXPECT_EQ("12-", Text);
  Text = "12-34567";
  M.ExtractValue(Text);
  EXPECT_EQ("12-34", Text);
  M.SetMask("00-00;0");
  // The "-" is dropped as a literal and the missing fourth digit adds no space, so "12-3" gives
  // "123".
  Text = "12-3";
  M.ExtractValue(Text);
  EXPECT_EQ("123", Text);
}

}  // namespace standard_mask_tests
