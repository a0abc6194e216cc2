// The calculator's engine: arithmetic on extended values, the pending
// operation, percent, the error state, the digit limit, Back, the memory and
// its grayed buttons, clipboard copy and paste; and the layout formulas.
#include <gtest/gtest.h>

#include "CalcFixture.h"
#include "Clipbrd.h"
#include "FormatSettings.h"

namespace calc_engine_tests {

using namespace calc_fixture;

TEST_F(CalcTest, EngineTable) {
  // Fixes the separators for the whole table, so displays such as "3.5" do not depend on the
  // machine's regional settings.
  TScopedFormatSettings us{TFormatSettings()};
  // The percent rows follow the pending operator. For + and - the percentage is taken of the first
  // operand: 200 - 10 % is 200 - 20 = 180. For * and / the second operand is divided by 100: 50 *
  // 0.1 = 5 and 50 / 0.1 = 500. In the error state a digit beeps and changes nothing, while C and
  // CE end the state without a beep. The last rows stop the exponent at three digits: of 5555
  // typed after "1E-5", two are taken and two beep.
  struct Row {
    const char* keys;
    const char* display;
    int beeps;
  } rows[] = {
      {"2 + 3 =", "5", 0},
      // 3 % of 2 is 0.06, added to 2.
      {"2 + 3 %", "2.06", 0},
      {"50 * 10 %", "5", 0},
      {"200 - 10 %", "180", 0},
      {"50 / 10 %", "500", 0},
      {"8 / 0 =", "Error", 1},
      {"8 / 0 = 5", "Error", 2},
      {"8 / 0 = 5 C", "0", 2},
      {"8 / 0 = CE 4", "4", 1},
      {"9 sqrt 1/x", "0.333333333333333", 0},
      {"2 +/- sqrt", "Error", 1},
      {"0 1/x", "Error", 1},
      // An operator runs the pending one; "=" twice changes nothing more.
      {"2 * 3 + 4 =", "10", 0},
      {"2 + 3 = =", "5", 0},
      {"7 / 2 =", "3.5", 0},
      {"1.5 + .5 =", "2", 0},
      {"1 . . 5", "1.5", 0},
      // After an arithmetic operator the root is the operand being entered.
      {"3 + 9 sqrt =", "6", 0},
      // Fifteen digits; the sixteenth beeps. The separator counts once, a
      // leading "-" allows one more.
      {"123456789012345 6", "123456789012345", 1},
      {"1234567.1234567 8", "1234567.1234567", 1},
      {"5 +/- 12345678901234 5", "-512345678901234", 1},
      {"5 +/- Back", "0", 0},
      {"12 Back", "1", 0},
      {"Back", "0", 0},
      // Typing on a result in scientific form keeps the display a number.
      {"100000 1/x", "1E-5", 0},
      {"1 + 100000 1/x 5", "1E-55", 0},
      {"1 + 100000 1/x 5555", "1E-555", 2},
      {"1 + 100000 1/x .", "1E-5", 1},
  };
  for (const Row& r : rows) {
    // Drops the beeps of the row before, since each row expects its own total.
    ui.Clear();
    TTestCalculator* c = NewCalc();
    Press(c, r.keys);
    EXPECT_EQ(c->display, r.display) << r.keys;
    EXPECT_EQ(Beeps(), r.beeps) << r.keys;
    // Compares in both directions: the error state must come with the "Error" display and never
    // with a number.
    EXPECT_EQ(c->State() == kxcsError, AnsiString(r.display) == "Error") << r.keys;
    c->Free();
  }
}

TEST_F(CalcTest, ArithmeticKeepsExtendedPrecision) {
  TTestCalculator* c = NewCalc();
  // The default shows 15 digits, which would hide the difference; 18 are needed to tell an
  // extended sum from a double one.
  c->SetPrecision(18);
  // A double sum would show 0.300000000000000044.
  Press(c, ".1 + .2 =");
  EXPECT_EQ(c->display, "0.3");
  Press(c, "2 sqrt");
  EXPECT_EQ(c->display, "1.41421356237309505");
}

TEST_F(CalcTest, ErrorFiresItsEventAndEndsOnlyByClear) {
  struct TLog : TObject {
    void Error(TObject*) { ++errors; }
    void Result(TObject*) { ++results; }
    void Display(TObject*) { ++displays; }
    // The button is passed by reference and the calculator acts on the changed value, so "1 + 1 ="
    // runs as 2 + 2. The "1/x" key is a different button and passes unchanged.
    void Replace(TObject*, int& B) {
      if (B == kxcbDigit0 + 1) B = kxcbDigit0 + 2;
    }
    int errors = 0, results = 0, displays = 0;
  } log;
  TTestCalculator* c = NewCalc();
  c->OnError = TNotifyEvent(&log, &TLog::Error);
  c->OnResult = TNotifyEvent(&log, &TLog::Result);
  c->OnDisplayChange = TNotifyEvent(&log, &TLog::Display);
  c->OnButtonClick = TkxCalcButtonClickEvent(&log, &TLog::Replace);
  c->SetBeepOnError(false);
  Press(c, "1 + 1 =");
  EXPECT_EQ(c->display, "4");  // the event turned each "1" into a "2"
  EXPECT_EQ(log.results, 1);
  Press(c, "0 1/x");
  EXPECT_EQ(log.errors, 1);
  // Five buttons pressed in the error state raise the event five times, which with the first error
  // makes 6. None of them changes the display or ends the state.
  Press(c, "MS + 5 sqrt =");
  EXPECT_EQ(log.errors, 6);
  EXPECT_EQ(c->display, "Error");
  // The value reads as 0 while "Error" is shown, so a caller gets a number in this state too.
  EXPECT_EQ(c->GetValue(), 0);
  EXPECT_EQ(Beeps(), 0);
  Press(c, "CE");
  EXPECT_EQ(c->State(), kxcsResult);
  EXPECT_EQ(c->display, "0");
  EXPECT_EQ(c->LastOperation(), kxcbEqual);
}

TEST_F(CalcTest, AnOverflowIsAnError) {
  TTestCalculator* c = NewCalc();
  // 1E4000 is within the range of an extended but far beyond a double. Its square, 1E8000, exceeds
  // the extended limit of about 1E4932, so the multiplication must end in the error state.
  c->SetValue(1e4000L);
  EXPECT_EQ(c->display, "1E4000");
  Press(c, "MS * MR =");
  EXPECT_EQ(c->display, "Error");
  EXPECT_EQ(c->State(), kxcsError);
}

TEST_F(CalcTest, MemoryButtonsAreGrayedWhileTheMemoryIsEmpty) {
  TTestCalculator* c = NewCalc(true);
  // Both lambdas need the two buttons to agree, so neither is the opposite of the other: if one
  // button alone were grayed, both checks would fail.
  auto grayed = [c] { return c->Button(kxcbMC).Grayed && c->Button(kxcbMR).Grayed; };
  auto enabled = [c] { return !c->Button(kxcbMC).Grayed && !c->Button(kxcbMR).Grayed; };
  EXPECT_TRUE(grayed());
  // Adding 0 leaves the memory at 0, and a zero memory counts as empty.
  Press(c, "0 M+");
  EXPECT_TRUE(grayed());
  Press(c, "7 MS");
  EXPECT_TRUE(enabled());
  EXPECT_EQ(c->Memory(), 7);
  // M+ adds the display to what is stored, 7 + 3 = 10, while MS above replaced it.
  Press(c, "3 M+");
  EXPECT_EQ(c->Memory(), 10);
  // Recall starts a number with the memory; the next digit goes on it.
  Press(c, "C MR 5");
  EXPECT_EQ(c->display, "105");
  Press(c, "MC");
  EXPECT_TRUE(grayed());
  EXPECT_EQ(c->Memory(), 0);
  // Clearing keeps the memory, a new layout empties it.
  Press(c, "C 4 MS C");
  EXPECT_EQ(c->Memory(), 4);
  c->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(c->Memory(), 0);
  EXPECT_TRUE(grayed());
}

// Blanks and the currency string are removed wherever they stand, so "12EUR34" becomes 1234. What
// is left must be a number in the current format: with a comma as separator "1.5" is none and
// gives 0, as "abc" does.
TEST_F(CalcTest, CopyAndPasteThroughTheClipboard) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.CurrencyString = "EUR";
  TScopedFormatSettings german{fs};
  TTestCalculator* c = NewCalc();
  struct Row {
    const char* clipboard;
    const char* display;
  } rows[] = {
      {"  EUR 1,5 EUR ", "1,5"}, {"1E5", "100000"}, {"12EUR34", "1234"}, {"abc", "0"}, {"1.5", "0"},
  };
  for (const Row& r : rows) {
    Clipboard()->SetAsText(r.clipboard);
    // A display that no row expects, so a "0" afterwards was written by the paste and not left
    // over.
    c->display = "77";
    c->PasteFromClipboard();
    EXPECT_EQ(c->display, r.display) << r.clipboard;
    EXPECT_EQ(c->State(), kxcsEntering) << r.clipboard;
  }
  // A pasted value ends the error state and is an operand to type on.
  Press(c, "0 1/x");
  Clipboard()->SetAsText("2");
  c->PasteFromClipboard();
  // The pasted 2 is still being entered, so the 5 makes it 25, and 25 + 1 = 26.
  Press(c, "5 + 1 =");
  EXPECT_EQ(c->display, "26");
  c->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "26");
}

// The requested size selects a button height, and the other sizes follow from it. For 45 the width
// is 45 * 28 / 22 = 57 and the spacing 45 * 3 / 22 = 6, both rounded.
TEST_F(CalcTest, AutoFontSizeLayout) {
  struct Row {
    int width, height;
    int buttonHeight, buttonWidth, spacing, wideWidth, fontSize, controlWidth, controlHeight;
  } rows[] = {
      {396, 262, 45, 57, 6, 97, 16, 394, 261},
      {198, 131, 23, 29, 3, 49, 8, 202, 133},
      // Never below 22 pixels high.
      {50, 40, 22, 28, 3, 48, 8, 196, 128},
  };
  for (const Row& r : rows) {
    TTestCalculator* c = NewCalc(true);
    // The control does not keep the size it is given but shrinks or grows to fit its buttons. For
    // the first row the height is 5 * 45 + 6 * 6 = 261 instead of 262; the smallest row grows from
    // 50 x 40 to 196 x 128.
    c->SetBounds(0, 0, r.width, r.height);
    EXPECT_EQ(c->ButtonHeight(), r.buttonHeight) << r.width;
    EXPECT_EQ(c->ButtonWidth(), r.buttonWidth) << r.width;
    EXPECT_EQ(c->HorzSpacing(), r.spacing) << r.width;
    EXPECT_EQ(c->VertSpacing(), r.spacing) << r.width;
    EXPECT_EQ(c->WideButtonWidth(), r.wideWidth) << r.width;
    EXPECT_EQ(c->CalcFontSize(), r.fontSize) << r.width;
    EXPECT_EQ(c->Width(), r.controlWidth) << r.width;
    EXPECT_EQ(c->Height(), r.controlHeight) << r.width;
    c->Free();
  }
}

TEST_F(CalcTest, ButtonRectangles) {
  TTestCalculator* c = NewCalc(true);
  c->SetBounds(0, 0, 396, 262);
  // The sizes of the first row in the layout test. f is the distance from the memory column to the
  // digit columns, 57 + 12 + 4 = 73, so the digits start at 6 + 73 = 79. The right edge shared by
  // C and "=" is 5 * 63 + 73 = 388, and the wide buttons are placed leftwards from it: C spans 291
  // to 388, CE 188 to 285.
  const int w = 57, h = 45, g = 6, l = 97, f = w + 2 * g + 4;
  struct Row {
    int button;
    TRect bounds;
  } rows[] = {
      {kxcbC, TRect(5 * (w + g) + f - l, g, 5 * (w + g) + f, g + h)},
      {kxcbCE, TRect(5 * (w + g) + f - 2 * l - g, g, 5 * (w + g) + f - l - g, g + h)},
      {kxcbBack, TRect(5 * (w + g) + f - 3 * l - 2 * g, g, 5 * (w + g) + f - 2 * l - 2 * g, g + h)},
      {kxcbMC, TRect(g, h + 2 * g, g + w, 2 * (h + g))},
      {kxcbMPlus, TRect(g, 4 * (h + g) + g, g + w, 5 * (h + g))},
      {kxcbDigit0 + 7, TRect(g + f, h + 2 * g, g + f + w, 2 * (h + g))},
      {kxcbPercent,
       TRect(g + f + 4 * (w + g), 2 * (h + g) + g, g + f + 4 * (w + g) + w, 3 * (h + g))},
      {kxcbDecimal,
       TRect(g + f + 2 * (w + g), 4 * (h + g) + g, g + f + 2 * (w + g) + w, 5 * (h + g))},
      {kxcbEqual, TRect(g + f + 4 * (w + g), 4 * (h + g) + g, 5 * (w + g) + f, 5 * (h + g))},
  };
  for (const Row& r : rows) EXPECT_EQ(c->Button(r.button).Bounds, r.bounds) << r.button;
  // "=" is the button in the lower right corner, so when it fits into the client area the rest of
  // the grid does too.
  EXPECT_LE(c->Button(kxcbEqual).Bounds.Right, c->ClientWidth());
  EXPECT_LE(c->Button(kxcbEqual).Bounds.Bottom, c->ClientHeight());
}

TEST_F(CalcTest, WithoutAutoFontSizeTheFontSetsTheButtons) {
  TTestCalculator* c = NewCalc(true);
  c->SetAutoFontSize(false);
  // A negative height sets the character height without the internal leading, so the line height
  // is not simply 20 and has to be measured.
  c->Font()->SetHeight(-20);
  TkxCanvas* canvas = c->GetPaintCanvas();
  canvas->SetFont(c->Font());
  // Measured with the calculator's own font, so the expectations hold whatever metrics the font
  // has on this machine. With a text height of 24, for example, h is 48, the button width 61, the
  // spacing 7 and the client height 5 * 48 + 6 * 7 = 282.
  const int h = 2 * canvas->TextHeight("Qq");
  EXPECT_EQ(c->ButtonHeight(), h);
  EXPECT_EQ(c->ButtonWidth(), MulDiv(h, 28, 22));
  EXPECT_EQ(c->ClientHeight(), 5 * h + 6 * MulDiv(h, 3, 22));
  // Changing the font must end the link to the parent's font, or a change there would resize the
  // buttons.
  EXPECT_FALSE(c->ParentFont());
  // With a border the client area keeps the computed size.
  c->SetBorderStyle(bsSingle);
  c->HandleNeeded();
  // The requested 1000 x 1000 is overridden by the computed size. The border is added outside it,
  // so the full height exceeds the client height.
  c->SetBounds(0, 0, 1000, 1000);
  EXPECT_EQ(c->ClientHeight(), 5 * h + 6 * MulDiv(h, 3, 22));
  EXPECT_GT(c->Height(), c->ClientHeight());
}

}  // namespace calc_engine_tests
