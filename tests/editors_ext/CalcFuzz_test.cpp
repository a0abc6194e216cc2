// Random key sequences and pasted texts: the engine never raises or hangs,
// keeps its display a number (or "Error"), and a typed number never grows
// past the digit limit.
#include <gtest/gtest.h>

#include <random>

#include "CalcFixture.h"
#include "Clipbrd.h"
#include "FloatFormat.h"

namespace calc_fuzz_tests {

using namespace calc_fixture;

// A text as a user might paste it: digit and exponent runs, signs,
// separators, currency strings, blanks and control characters.
AnsiString RandomPaste(std::mt19937& rng) {
  static const char* const pieces[] = {"1E", "e-", "E+",   "$",    "-", "+", ".",   ",",
                                       " ",  "\t", "\r\n", "\x01", "0", "9", "123", "x"};
  std::uniform_int_distribution<int> kind(0, 4), piece(0, 15), digit('0', '9');
  const size_t length = std::uniform_int_distribution<size_t>(0, 100000)(rng);
  AnsiString text;
  switch (kind(rng)) {
    case 0:  // one long digit run, maybe with an exponent of thirty digits
      text = "1E";
      while (text.size() < 32) text += static_cast<char>(digit(rng));
      break;
    case 1:
      while (text.size() < length) text += static_cast<char>(digit(rng));
      break;
    case 2: {  // a short number in scientific form, to be typed on
      text = AnsiString(1, static_cast<char>(digit(rng))) + (rng() % 2 ? "E-" : "E");
      const int digits = std::uniform_int_distribution<int>(1, 4)(rng);
      for (int i = 0; i < digits; ++i) text += static_cast<char>(digit(rng));
      break;
    }
    default:
      while (text.size() < length) text += pieces[piece(rng)];
      break;
  }
  return text;
}

TEST_F(CalcTest, RandomInputsKeepTheDisplayANumber) {
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> button(0, kxcbCount - 1), length(1, 40), paste(0, 9),
      precision(0, 4);
  TTestCalculator* c = NewCalc();
  c->SetBeepOnError(rng() % 2);
  int pastes = 0;
  for (int input = 0; input < 5000; ++input) {
    if (paste(rng) == 0) {
      Clipboard()->SetAsText(RandomPaste(rng));
      ASSERT_NO_THROW(c->PasteFromClipboard()) << input;
      ++pastes;
    } else {
      if (precision(rng) == 0) c->SetPrecision(std::uniform_int_distribution<int>(0, 20)(rng));
      const int keys = length(rng);
      for (int k = 0; k < keys; ++k) {
        const int b = button(rng);
        const AnsiString before = c->display;
        const bool entering = c->State() == kxcsEntering;
        ASSERT_NO_THROW(c->ButtonClick(b)) << input;
        if (c->State() == kxcsError) {
          ASSERT_EQ(c->display, "Error") << input;
          continue;
        }
        long double v;
        ASSERT_TRUE(TextToFloat(c->display, v)) << input << " '" << c->display << "'";
        // A typed digit grows the number only up to the limit; the separator
        // counts as one, a leading "-" allows one more.
        const bool digit = b >= kxcbDigit0 && b <= kxcbDigit0 + 9;
        if (digit && entering && c->display.size() > before.size()) {
          const size_t limit = std::max(2, c->Precision()) +
                               (c->display.find('-') != AnsiString::npos) +
                               (c->display.find('.') != AnsiString::npos);
          ASSERT_LE(c->display.size(), limit) << input << " '" << c->display << "'";
        }
      }
    }
  }
  EXPECT_GT(pastes, 300);
}

}  // namespace calc_fuzz_tests
