// What a radio button draws: the painter's glyph in each state, the caption
// beside it where the text rectangle table puts it, and the themed part.
#include <gtest/gtest.h>

#include "../common/DibSurface.h"
#include "../common/FakeThemes.h"
#include "RadioGroupFixture.h"
#include "kxEditDrawUtils.h"

using namespace radio_group_fixture;

namespace {

// Draws radio buttons into memory bitmaps and judges them by their pixels. The fixture makes a
// button with fixed colours and a fixed look, paints it without going through the screen, and
// searches an area for the columns that hold a given colour. The glyph is compared with what the
// painter draws by itself at the same place, and the caption is located by its ink. Text insets
// are checked without painting, by calling the adjusting method directly, also for a button that
// reports itself as in-place. For the themed look, fake themes log the calls and the log is read
// instead of the pixels.
class TInplaceRadioButton : public TkxRadioButton {
  KL_CLASS(TInplaceRadioButton, TkxRadioButton)
 public:
  using TkxRadioButton::TkxRadioButton;
  bool IsInplace() override { return true; }
};

class RadioButtonPaintTest : public RadioGroupTest {
 protected:
  TkxRadioButton* NewButton(const char* ACaption) {
    auto* b = Make<TkxRadioButton>();
    b->SetBounds(10, 10, 120, 24);
    b->SetCaption(ACaption);
    // Plain white and black give exact colours to look for in the bitmap.
    b->SetColor(clWhite);
    b->Font()->SetColor(clBlack);
    // Fixes the look, so that the result doesn't hang on the system's theme; the themed test turns
    // the native style on again.
    b->LookAndFeel()->SetKind(lfStandard);
    b->LookAndFeel()->SetNativeStyle(false);
    ShowOnTop(form);
    b->HandleNeeded();
    return b;
  }
  static void Paint(TkxRadioButton* B, DibSurface& S) {
    TkxCanvas canvas(&S.canvas);
    B->PaintTo(&canvas);
  }
  // The leftmost and rightmost columns holding a pixel of AColor in rows of R.
  static std::pair<int, int> InkColumns(DibSurface& S, const TRect& R, COLORREF AColor) {
    // Both stay -1 when no pixel has the colour, which callers use as the sign for "no ink".
    int lo = -1, hi = -1;
    for (int x = R.Left; x < R.Right; ++x)
      for (int y = R.Top; y < R.Bottom; ++y)
        if (S.At(x, y) == AColor) {
          // Columns are visited from left to right: the first hit sets lo, and every later one
          // moves hi.
          if (lo < 0) lo = x;
          hi = x;
          break;
        }
    return {lo, hi};
  }
};

TEST_F(RadioButtonPaintTest, GlyphIsThePaintersInEachState) {
  auto* b = NewButton("Hello");
  b->SetChecked(true);
  const TPoint inside(b->Width() / 2, b->Height() / 2);
  struct StateCase {
    const char* name;
    TkxButtonState painterState;
    // Brings the button into the state, and leave undoes it, so that the next case starts from
    // normal.
    std::function<void()> enter;
    std::function<void()> leave;
  };
  const StateCase cases[] = {
      {"normal", kxbsNormal, [] {}, [] {}},
      {"hot", kxbsHot, [&] { b->CalculateState(0, TShiftState(), inside); },
       [&] { b->CalculateState(0, TShiftState(), TPoint(-1, -1)); }},
      {"pressed", kxbsPressed,
       [&] {
         // The capture is held while the pressed state is worked out, as in a real press, and
         // leave gives it back.
         SetCapture(b->Handle());
         b->CalculateState(1, TShiftState{ssLeft}, inside);
       },
       [&] {
         ReleaseCapture();
         b->CalculateState(0, TShiftState(), TPoint(-1, -1));
       }},
      {"disabled", kxbsDisabled, [&] { b->SetEnabled(false); }, [&] { b->SetEnabled(true); }},
  };
  std::vector<std::vector<COLORREF>> glyphs;
  for (const StateCase& c : cases) {
    c.enter();
    DibSurface s(b->Width(), b->Height());
    Paint(b, s);
    const TRect g = b->ButtonRect();
    EXPECT_EQ(RadioButtonGlyphSize().cx, g.Width()) << c.name;
    EXPECT_EQ(RadioButtonGlyphSize().cy, g.Height()) << c.name;
    // Glyph at the left edge plus one, centred vertically.
    EXPECT_EQ(1, g.Left) << c.name;
    // The division rounds down: in a button 24 high, a glyph 13 high would start at row 5.
    EXPECT_EQ((b->Height() - g.Height()) / 2, g.Top) << c.name;
    // A second surface takes the painter's own drawing at the same position; just the glyph's
    // rectangle is compared, as the caption is missing there.
    DibSurface ref(b->Width(), b->Height());
    TkxCanvas refCanvas(&ref.canvas);
    GetEditPainterClass(lfStandard)
        ->PaintRadioButton(&refCanvas, g.Left, g.Top, clWhite, true, c.painterState, false, false);
    std::vector<COLORREF> pixels;
    for (int y = g.Top; y < g.Bottom; ++y)
      for (int x = g.Left; x < g.Right; ++x) {
        EXPECT_EQ(ref.At(x, y), s.At(x, y)) << c.name << " at " << x << "," << y;
        pixels.push_back(s.At(x, y));
      }
    glyphs.push_back(pixels);
    // The caption: black text, or the shadow colour when disabled.
    const TRect text(g.Right, 0, b->Width(), b->Height());
    const bool disabled = c.painterState == kxbsDisabled;
    // A first column below 0 means that no black was found, which must be so exactly when the
    // button is disabled. The next check is its mirror for the shadow colour.
    EXPECT_EQ(disabled, InkColumns(s, text, RGB(0, 0, 0)).first < 0) << c.name;
    EXPECT_EQ(disabled, InkColumns(s, text, ColorToRGB(clBtnShadow)).first >= 0) << c.name;
    c.leave();
  }
  // The indexes follow the case table: 0 normal, 2 pressed, 3 disabled. Nothing is asked of hot,
  // which may look like normal.
  EXPECT_NE(glyphs[0], glyphs[2]);  // pressed differs from normal
  EXPECT_NE(glyphs[0], glyphs[3]);  // and so does disabled
}

TEST_F(RadioButtonPaintTest, CaptionStartsWhereTheTextRectangleTableSaysAndBackgroundIsFilled) {
  auto* b = NewButton("HHH");
  // Filled with green, a colour the button doesn't use, so any spot left unpainted would show.
  DibSurface s(b->Width(), b->Height(), RGB(0, 255, 0));
  Paint(b, s);
  const TRect g = b->ButtonRect();
  // Right-justified, not native, no wrap: the text rectangle starts 5 past the glyph.
  const auto [lo, hi] = InkColumns(s, TRect(g.Right, 0, b->Width(), b->Height()), RGB(0, 0, 0));
  EXPECT_GE(lo, g.Right + 5);
  // The two extra columns leave room for the blank space a font puts before the letter's stem.
  EXPECT_LE(lo, g.Right + 7);
  // Nothing of the surface below shows: the control colour fills the rest.
  EXPECT_EQ(RGB(255, 255, 255), s.At(b->Width() - 2, 2));
  // This corner lies left of the glyph, which starts at column 1.
  EXPECT_EQ(RGB(255, 255, 255), s.At(0, 0));

  // Left-justified: the glyph at the right edge, the text from the left.
  b->SetAlignment(taLeftJustify);
  DibSurface s2(b->Width(), b->Height());
  Paint(b, s2);
  const TRect g2 = b->ButtonRect();
  // On this side the glyph touches the edge, without the one column left free on the other.
  EXPECT_EQ(b->Width(), g2.Right);
  const auto [lo2, hi2] = InkColumns(s2, TRect(0, 0, g2.Left, b->Height()), RGB(0, 0, 0));
  // The table's inset for this case is 2, again with two columns of room for the font.
  EXPECT_GE(lo2, 2);
  EXPECT_LE(lo2, 4);
  (void)hi, (void)hi2;
}

TEST_F(RadioButtonPaintTest, TextRectangleInsetsByNativeWrapAndAlignment) {
  struct InsetCase {
    bool native;
    bool wrap;
    TLeftRight alignment;
    // Four distances, not a rectangle: a positive one moves its side inwards, and the -1 moves the
    // top up a row. The first case turns (10, 20, 100, 40) into (12, 19, 99, 40).
    TRect insets;  // left, top, right, bottom
  };
  const InsetCase cases[] = {
      {false, false, taLeftJustify, TRect(2, -1, 1, 0)},
      {false, false, taRightJustify, TRect(5, -1, 0, 0)},
      {false, true, taLeftJustify, TRect(2, -1, 6, 0)},
      {false, true, taRightJustify, TRect(5, -1, 2, 0)},
      {true, false, taLeftJustify, TRect(0, -1, 1, 0)},
      {true, false, taRightJustify, TRect(3, -1, 0, 0)},
      {true, true, taLeftJustify, TRect(0, -1, 3, 0)},
      {true, true, taRightJustify, TRect(3, -1, 0, 0)},
  };
  auto* b = NewButton("x");
  const TRect base(10, 20, 100, 40);
  for (const InsetCase& c : cases) {
    b->SetWordWrap(c.wrap);
    b->SetAlignment(c.alignment);
    // A fresh copy for each case, since AdjustTextRect changes the rectangle it is given.
    TRect r = base;
    b->AdjustTextRect(r, c.native);
    EXPECT_EQ(TRect(base.Left + c.insets.Left, base.Top + c.insets.Top, base.Right - c.insets.Right,
                    base.Bottom - c.insets.Bottom),
              r)
        << c.native << c.wrap << c.alignment;
  }
  // In-place, the top stays at 20 instead of rising to 19, and without the native style the right
  // side also loses one.
  auto* in = Make<TInplaceRadioButton>();
  for (bool native : {false, true}) {
    TRect r = base;
    in->AdjustTextRect(r, native);
    EXPECT_EQ(native ? TRect(13, 20, 100, 40) : TRect(15, 20, 99, 40), r) << native;
  }
}

TEST_F(RadioButtonPaintTest, ThemedGlyphTakesTheRadioPartAndStateByCheck) {
  // Stands in for the system's themes before the button is made and painted.
  FakeThemes themes;
  auto* b = NewButton("x");
  b->LookAndFeel()->SetNativeStyle(true);
  struct ThemeCase {
    bool checked;
    bool enabled;
    // The theme's state number: unchecked is 1, being checked adds 4 and being disabled adds 3, so
    // checked and disabled gives 8.
    int state;
  };
  const ThemeCase cases[] = {
      {false, true, 1}, {true, true, 5}, {false, false, 4}, {true, false, 8}};
  for (const ThemeCase& c : cases) {
    b->SetEnabled(c.enabled);
    b->SetChecked(c.checked);
    // Cleared after the setters, so that only the calls of the painting below are counted.
    themes.log.clear();
    DibSurface s(b->Width(), b->Height());
    Paint(b, s);
    std::vector<std::string> radioParts;
    for (const std::string& call : themes.log)
      if (call.rfind("DrawThemeBackground", 0) == 0) radioParts.push_back(call);
    ASSERT_EQ(1u, radioParts.size()) << c.checked << c.enabled;
    // A logged call ends with part and state, here part 2, the radio button. The leading space
    // keeps a part such as 12 from matching.
    const std::string suffix = " 2 " + std::to_string(c.state);
    EXPECT_EQ(suffix, radioParts[0].substr(radioParts[0].size() - suffix.size())) << radioParts[0];
  }
}

}  // namespace
