// Double-byte text: with the lead bytes of code page 932 passed in, a
// character of two bytes is one unit that is never split, its trail byte is
// never a break point, and breaking between characters needs no flag. The
// test process runs in a single-byte code page, so the locale is passed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextLayoutFixture.h"
#include "kxTextLayout.h"

namespace {

class TextLayoutDbcsTest : public TextLayoutTest {
 protected:
  std::vector<std::string> Rows(const std::string& Text, TkxTextLayoutFlags Flags, int Chars,
                                const TSysLocale& Locale) {
    TextLayoutParams params;
    GetTextLayoutParams(DC(), Flags, params, Locale);
    TkxTextRows rows;
    int count = 0;
    BuildTextRows(DC(), Text.c_str(), Cells(0, 0, Chars, 20), 0, count, rows, params);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.emplace_back(rows[i].Text, rows[i].Length);
    return texts;
  }

  const TSysLocale japanese_ = SysLocaleForCodePage(932);
  const TSysLocale western_ = SysLocaleForCodePage(1252);
};

using RowTexts = std::vector<std::string>;

TEST_F(TextLayoutDbcsTest, LocalesAreWhatTheTestsNeed) {
  ASSERT_TRUE(japanese_.FarEast);
  ASSERT_TRUE(japanese_.LeadBytes[0x8A]);
  ASSERT_FALSE(western_.FarEast);
  TextLayoutParams params;
  GetTextLayoutParams(DC(), 0, params, japanese_);
  EXPECT_TRUE(params.CharBreak);
  EXPECT_TRUE(params.DoubleByte);
  GetTextLayoutParams(DC(), 0, params, western_);
  EXPECT_FALSE(params.CharBreak);
  EXPECT_EQ(TextCharLength("\x8A\x41", 0, 2, params), 1);
  GetTextLayoutParams(DC(), 0, params, japanese_);
  EXPECT_EQ(TextCharLength("\x8A\x41", 0, 2, params), 2);
  // A lead byte without its trail byte is one byte.
  EXPECT_EQ(TextCharLength("\x8A\x41", 0, 1, params), 1);
  EXPECT_EQ(TextCharLength("A\x8A", 1, 2, params), 1);
}

TEST_F(TextLayoutDbcsTest, RowsNeverSplitACharacterNorBreakAtATrailByte) {
  // Trail bytes equal to the blank and to a tab sit where a single-byte
  // reading would break the row.
  const std::string text =
      "AB\x8A\x20\x8A\x20\x8A\x09"
      "CD";
  struct Case {
    const char* name;
    std::string text;
    TkxTextLayoutFlags flags;
    int chars;
    RowTexts japanese;
    RowTexts western;
  } cases[] = {
      {"trail bytes like blanks and tabs",
       text,
       tlfWordWrap,
       3,
       {"AB", "\x8A\x20", "\x8A\x20",
        "\x8A\x09"
        "C",
        "D"},
       {"AB\x8A", "\x8A\x20\x8A", "CD"}},
      // Character breaking is in force without the flag.
      {"long word", "ABCDEFGH", tlfWordWrap, 3, {"ABC", "DEF", "GH"}, {"ABCDEFGH"}},
      {"long word of double-byte characters",
       "\x8A\x41\x8A\x42\x8A\x43",
       tlfWordWrap,
       3,
       {"\x8A\x41", "\x8A\x42", "\x8A\x43"},
       {"\x8A\x41\x8A\x42\x8A\x43"}},
      // A row keeps at least one character, here one of two bytes.
      {"narrower than a character",
       "\x8A\x41\x8A\x42",
       tlfWordWrap,
       1,
       {"\x8A\x41", "\x8A\x42"},
       {"\x8A\x41\x8A\x42"}},
      {"justified row ends",
       "\x8A\x20\x8A\x20\x8A\x20",
       tlfJustify,
       5,
       {"\x8A\x20\x8A\x20", "\x8A\x20"},
       {"\x8A\x20\x8A\x20\x8A"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Rows(k.text, k.flags, k.chars, japanese_), k.japanese);
    EXPECT_EQ(Rows(k.text, k.flags, k.chars, western_), k.western);
  }
}

TEST_F(TextLayoutDbcsTest, EllipsisNeverSplitsACharacter) {
  // Room for two characters before the dots: the double-byte character
  // after "A" does not fit, so the dots follow "A" directly.
  const std::string text = "A\x8A\x41\x8A\x41\x8A\x41";
  TRect r = Cells(10, 5, 5, 1);
  TextLayoutOut(DC(), text.c_str(), r, 0, 0, 0, clHighlightText, clHighlight, 0, 0,
                tlfSingleLine | tlfEndEllipsis, japanese_);
  const int c = CharWidth();
  const int h = FontHeight();
  EXPECT_TRUE(InkIn(TRect(10, 5, 10 + c, 5 + h * 6 / 10)));
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(InkIn(TRect(10 + i * c, 5, 10 + (i + 1) * c, 5 + h * 6 / 10))) << i;
    EXPECT_TRUE(InkIn(TRect(10 + i * c, 5 + h * 6 / 10, 10 + (i + 1) * c, 5 + h))) << i;
  }
  EXPECT_FALSE(InkIn(TRect(10 + 4 * c, 0, s_.Width(), s_.Height())));
}

}  // namespace
