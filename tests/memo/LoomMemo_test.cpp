/*
 * Checks the state a memo starts with and how some of its settings behave: separators and line
 * height read back after a write, a style byte selecting a font, and format codes or an attribute
 * combining into such a byte. The tests work on the memo and paragraph list of the shared fixture
 * and load no text.
 */
#include <gtest/gtest.h>

#include "Cursors.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"

TEST_F(MemoTest, ANewMemoHoldsOneEmptyParagraph) {
  ASSERT_EQ(1, Pars()->Count());
  EXPECT_EQ(0, Pars()->TextLength);
  EXPECT_EQ(1, Pars()->LineCount);
  EXPECT_EQ(1, Pars()->DisplayLineCount);
  // A negative FormatTo marks an empty formatting queue.
  EXPECT_EQ(-1, Pars()->FormatTo);
  EXPECT_EQ("", ParText(Pars()->Par(0)));
  ASSERT_EQ(kMemoOwnNavigators, memo->Navigators()->Count());
  for (int i = 0; i < kMemoOwnNavigators; ++i)
    EXPECT_EQ(0, static_cast<TLoomNavigator*>(memo->Navigators()->Items(i))->Pos());
}

TEST_F(MemoTest, InitialSettings) {
  EXPECT_TRUE(memo->WordWrap());
  EXPECT_EQ(taLeftJustify, memo->Alignment());
  EXPECT_FALSE(memo->Justified());
  EXPECT_EQ(8, memo->LeftMargin());
  EXPECT_EQ(8, memo->RightMargin());
  EXPECT_EQ(8, memo->TabStops());
  EXPECT_FALSE(memo->StaticFormat());
  EXPECT_EQ("Arial", memo->Font()->Name());
  EXPECT_NE(nullptr, memo->AltFont());
  EXPECT_EQ(std::string("\t\n\r $%&,./:;<=>"), memo->Separators());
  EXPECT_EQ(0, memo->LineHeight());  // automatic
  EXPECT_EQ(1, memo->Metrics().SpaceWidth);
  EXPECT_EQ(4096, memo->Metrics().CharsPerCall);
  EXPECT_EQ(0, memo->Metrics().VertOffset);
  EXPECT_EQ(0, memo->Metrics().HorzOffset);
  EXPECT_EQ(crIBeam, memo->Cursor());
  EXPECT_EQ(clWindow, memo->Color());
  EXPECT_FALSE(memo->ParentFont());
  EXPECT_EQ(100, memo->Width());
  EXPECT_EQ(60, memo->Height());
  EXPECT_TRUE(memo->TabStop());
  for (TControlStyleE s : {csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable})
    EXPECT_TRUE(memo->ControlStyle().Contains(s)) << s;
}

TEST_F(MemoTest, SeparatorsReadBackInCodeOrder) {
  memo->SetSeparators("zb a");
  EXPECT_EQ(" abz", memo->Separators());
  EXPECT_TRUE(memo->SeparatorSet().Contains('z'));
  EXPECT_FALSE(memo->SeparatorSet().Contains(','));
}

TEST_F(MemoTest, LineHeightWriter) {
  struct Case {
    int value;
    // Values are held between 0 and 65535, and anything below 0 reads as 0, the automatic height.
    int read;
  } cases[] = {{12, 12}, {70000, 65535}, {0, 0}, {-4, 0}};
  for (const Case& c : cases) {
    memo->SetLineHeight(c.value);
    EXPECT_EQ(c.read, memo->LineHeight()) << c.value;
  }
}

TEST_F(MemoTest, SelectStyleFontTakesTheFontAndStyleBits) {
  memo->AltFont()->SetName("Courier New");
  // Bold on the memo's own font must not leak into the result: style 0x00 below still expects no
  // styles, so the byte alone decides.
  memo->Font()->SetStyle(TFontStyles{fsBold});
  TFont* f = Create<TFont>();
  struct Case {
    // Bit 0x01 is bold, 0x06 together italic and underline, 0x08 strikeout, and 0x20 picks the
    // alternate font. The 0x10 in 0x18 and the 0x80 in 0xAF change nothing in the font.
    uint8_t style;
    const char* name;
    TFontStyles styles;
  } cases[] = {{0x00, "Arial", {}},
               {0x21, "Courier New", {fsBold}},
               {0x06, "Arial", {fsItalic, fsUnderline}},
               {0x18, "Arial", {fsStrikeOut}},
               {0xAF, "Courier New", {fsBold, fsItalic, fsUnderline, fsStrikeOut}}};
  for (const Case& c : cases) {
    memo->SelectStyleFont(f, c.style);
    EXPECT_EQ(c.name, f->Name()) << int(c.style);
    EXPECT_TRUE(c.styles == f->Style()) << int(c.style);
  }
  f->Free();
}

TEST_F(MemoTest, StyleOfAnAttributeOrTheCodesAgainstTheFont) {
  struct Case {
    TFontStyles font;
    uint8_t stat;
    uint8_t attr;
    uint8_t style;
  } cases[] = {
      {{}, 0x01, 0x00, 0x01},
      {{fsBold}, 0x01, 0x00, 0x00},  // a code toggles relative to the font
      {{fsBold}, 0x20, 0x00, 0x21},
      {{}, 0x01, 0xC2, 0x02},  // an attribute replaces the codes
      {{}, 0x00, 0x80 | 0x10 | 0x04, 0x14},
      {{}, 0x00, 0x80 | 0x08 | 0x10 | 0x21, 0xA1},  // special underline
  };
  for (const Case& c : cases) {
    memo->Font()->SetStyle(c.font);
    // An attribute counts once it has bit 0x80. In 0xB9, the last case, 0x08 and 0x10 together
    // turn into 0x80 while 0x21 stays, which gives 0xA1; 0x10 without 0x08 is kept, so 0x94 gives
    // 0x14.
    EXPECT_EQ(c.style, memo->StyleOf(c.stat, c.attr)) << int(c.stat) << " " << int(c.attr);
  }
}
