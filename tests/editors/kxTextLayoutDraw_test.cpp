// What the text layout draws: the ellipsis and where it ends the text,
// clipping at the rectangle, justification of rows, the highlight range, and
// the device context left as it was found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextLayoutFixture.h"
#include "kxTextLayout.h"

namespace {

constexpr COLORREF kLitFill = RGB(255, 0, 0);
constexpr COLORREF kLitInk = RGB(0, 0, 255);

class TextLayoutDrawTest : public TextLayoutTest {
 protected:
  int Draw(const std::string& Text, TRect R, TkxTextLayoutFlags Flags, int MaxRows = 0,
           int HighlightStart = 0, int HighlightLength = 0) {
    return TextLayoutOut(DC(), Text.c_str(), R, 0, 0, MaxRows, static_cast<TColor>(kLitInk),
                         static_cast<TColor>(kLitFill), HighlightLength, HighlightStart, Flags);
  }
  // Character cell Index of the row at Top, left edge at X.
  TRect Cell(int X, int Top, int Index) const {
    return TRect(X + Index * CharWidth(), Top, X + (Index + 1) * CharWidth(), Top + FontHeight());
  }
  // The upper part of a cell, where letters have ink and dots have none.
  TRect Upper(const TRect& Cell) const {
    return TRect(Cell.Left, Cell.Top, Cell.Right, Cell.Top + FontHeight() * 6 / 10);
  }
  TRect Lower(const TRect& Cell) const {
    return TRect(Cell.Left, Cell.Top + FontHeight() * 6 / 10, Cell.Right, Cell.Bottom);
  }
  bool InkOutside(const TRect& R) const {
    return InkIn(TRect(0, 0, s_.Width(), R.Top)) ||
           InkIn(TRect(0, R.Bottom, s_.Width(), s_.Height())) ||
           InkIn(TRect(0, R.Top, R.Left, R.Bottom)) ||
           InkIn(TRect(R.Right, R.Top, s_.Width(), R.Bottom));
  }
  // The characters of Shown from X on (capitals have ink in the upper part
  // of their cells), three dots after them, nothing right of those.
  void ExpectLettersThenDots(int X, int Top, const std::string& Shown) {
    const int Letters = static_cast<int>(Shown.size());
    for (int i = 0; i < Letters; ++i)
      if (Shown[i] >= 'A' && Shown[i] <= 'Z') {
        EXPECT_TRUE(InkIn(Upper(Cell(X, Top, i)))) << "cell " << i;
      }
    for (int i = Letters; i < Letters + 3; ++i) {
      EXPECT_FALSE(InkIn(Upper(Cell(X, Top, i)))) << "dot cell " << i;
      EXPECT_TRUE(InkIn(Lower(Cell(X, Top, i)))) << "dot cell " << i;
    }
    EXPECT_FALSE(InkIn(TRect(X + (Letters + 3) * CharWidth(), 0, s_.Width(), s_.Height())));
  }
};

TEST_F(TextLayoutDrawTest, RowLimitEndsTheFirstRowWithDotsInsideTheWidth) {
  const TRect r = Cells(10, 5, 10, 3);
  EXPECT_EQ(Draw("ONE TWO THREE FOUR", r, tlfWordWrap | tlfEndEllipsis | tlfWholeRows, 1),
            FontHeight());
  // "ONE TWO" and "..." make the ten characters of the width.
  ExpectLettersThenDots(10, 5, "ONE TWO");
  EXPECT_FALSE(InkIn(TRect(0, 5 + FontHeight(), s_.Width(), s_.Height())));
}

TEST_F(TextLayoutDrawTest, RowLimitWithoutWholeRowsGivesNoDots) {
  const TRect r = Cells(10, 5, 10, 3);
  Draw("ONE TWO THREE FOUR", r, tlfWordWrap | tlfEndEllipsis, 1);
  // The row "ONE TWO " as it is: nothing in the cells after it.
  EXPECT_TRUE(InkIn(Upper(Cell(10, 5, 6))));
  EXPECT_FALSE(InkIn(TRect(10 + 7 * CharWidth(), 0, s_.Width(), s_.Height())));
}

TEST_F(TextLayoutDrawTest, SingleLineTooWideEndsInDotsAtTheRightEdge) {
  const TRect r = Cells(10, 5, 10, 1);
  Draw("ABCDEFGHIJKLMNOP", r, tlfSingleLine | tlfEndEllipsis);
  ExpectLettersThenDots(10, 5, "ABCDEFG");
}

TEST_F(TextLayoutDrawTest, LastAllowedRowRunsToTheEdgeAndEndsInDots) {
  // The row limit makes the second row the last: it takes what follows its
  // line break up to the edge and ends in dots.
  const TRect r = Cells(10, 5, 10, 2);
  EXPECT_EQ(Draw("AB\nCD\nEFGHIJKLMNOP", r, tlfEndEllipsis | tlfVCenter, 2), 2 * FontHeight());
  EXPECT_TRUE(InkIn(Upper(Cell(10, 5, 1))));
  EXPECT_FALSE(InkIn(TRect(10 + 2 * CharWidth(), 5, s_.Width(), 5 + FontHeight())));
  ExpectLettersThenDots(10, 5 + FontHeight(), "CD\nEFGH");
}

TEST_F(TextLayoutDrawTest, DotsFollowACentredRow) {
  // "ABC " is centred at three characters from the left; the dots come right
  // after it, not at the rectangle's left edge plus its width.
  const TRect r = Cells(10, 5, 10, 3);
  Draw("ABC DEFGHIJ", r, tlfCenter | tlfWordWrap | tlfEndEllipsis | tlfWholeRows, 1);
  EXPECT_FALSE(InkIn(TRect(0, 0, 10 + 3 * CharWidth(), s_.Height())));
  ExpectLettersThenDots(10 + 3 * CharWidth(), 5, "ABC ");
}

TEST_F(TextLayoutDrawTest, EmptyLastRowGetsOnlyDots) {
  const TRect r = Cells(10, 5, 10, 3);
  Draw("AB\n\nCD", r, tlfWordWrap | tlfEndEllipsis | tlfWholeRows, 2);
  EXPECT_TRUE(InkIn(Upper(Cell(10, 5, 1))));
  EXPECT_FALSE(InkIn(TRect(10 + 2 * CharWidth(), 5, s_.Width(), 5 + FontHeight())));
  ExpectLettersThenDots(10, 5 + FontHeight(), "");
  EXPECT_FALSE(InkIn(TRect(0, 5 + 2 * FontHeight(), s_.Width(), s_.Height())));
}

TEST_F(TextLayoutDrawTest, ExpandedTabsAreDrawnAtTheirStops) {
  struct Case {
    TkxTextLayoutFlags flags;
    int bCell;  // the cell of "B"
  } cases[] = {{tlfExpandTabs, 8}, {0, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    s_.Fill(kPaper);
    Draw("A\tB", Cells(10, 5, 20, 1), k.flags);
    EXPECT_TRUE(InkIn(Upper(Cell(10, 5, k.bCell))));
    EXPECT_FALSE(
        InkIn(TRect(10 + 2 * CharWidth(), 5, 10 + k.bCell * CharWidth(), 5 + FontHeight())));
  }
}

TEST_F(TextLayoutDrawTest, ClippingToTheRectangle) {
  const int c = CharWidth();
  const int h = FontHeight();
  struct Case {
    const char* name;
    const char* text;
    TRect rect;
    TkxTextLayoutFlags flags;
    bool inkOutside;
  } cases[] = {
      {"one row, no wrap", "ONE TWO THREE", Cells(10, 5, 7, 2), 0, false},
      {"single line", "ABCDEF", Cells(10, 5, 3, 1), tlfSingleLine, false},
      {"single line, no clip", "ABCDEF", Cells(10, 5, 3, 1), tlfSingleLine | tlfNoClip, true},
      // Even one letter and "..." pass the edge; the dots are cut there.
      {"dots", "ABCDEF", Cells(10, 5, 3, 1), tlfSingleLine | tlfEndEllipsis, false},
      {"dots, no clip", "ABCDEF", Cells(10, 5, 3, 1), tlfSingleLine | tlfEndEllipsis | tlfNoClip,
       true},
      {"row reaching below", "A\nB", TRect(10, 5, 10 + 5 * c, 5 + h + h / 2), 0, false},
      {"rows above, centred", "A\nB\nC\nD", TRect(10, 20, 10 + 5 * c, 20 + h + h / 2), tlfVCenter,
       false},
      {"rows above, centred, no clip", "A\nB\nC\nD", TRect(10, 20, 10 + 5 * c, 20 + h + h / 2),
       tlfVCenter | tlfNoClip, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    s_.Fill(kPaper);
    Draw(k.text, k.rect, k.flags);
    EXPECT_TRUE(InkIn(k.rect));
    EXPECT_EQ(InkOutside(k.rect), k.inkOutside);
  }
  // With the dots not clipped, the third dot is right of the edge.
  s_.Fill(kPaper);
  Draw("ABCDEF", Cells(10, 5, 3, 1), tlfSingleLine | tlfEndEllipsis | tlfNoClip);
  ExpectLettersThenDots(10, 5, "A");
}

TEST_F(TextLayoutDrawTest, JustifiedRowsReachTheRightEdgeButTheLastOfAParagraph) {
  // Rows are justified over the font's break character.
  TextLayoutParams params;
  GetTextLayoutParams(DC(), 0, params);
  const std::string bc(1, static_cast<char>(params.BreakChar));
  const std::string text = "AA" + bc + "BB" + bc + "CC" + bc + "DD";
  const int c = CharWidth();
  const int h = FontHeight();
  struct Case {
    TkxTextLayoutFlags alignment;
    bool lastRowJustified;
  } cases[] = {{tlfJustify, false}, {tlfJustifyAll, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.alignment);
    s_.Fill(kPaper);
    EXPECT_EQ(Draw(text, Cells(10, 5, 7, 3), k.alignment), 2 * h);
    const int firstEnd = InkEnd(10, 10 + 10 * c, 5, 5 + h);
    EXPECT_GT(firstEnd, 10 + 6 * c);
    EXPECT_LE(firstEnd, 10 + 7 * c);
    const int lastEnd = InkEnd(10, 10 + 10 * c, 5 + h, 5 + 2 * h);
    if (k.lastRowJustified) {
      EXPECT_GT(lastEnd, 10 + 6 * c);
      EXPECT_LE(lastEnd, 10 + 7 * c);
    } else {
      EXPECT_LE(lastEnd, 10 + 5 * c);
    }
    // The justification of the device context is reset.
    SIZE size{};
    const std::string probe = "A" + bc + "B";
    GetTextExtentPoint32A(DC(), probe.c_str(), 3, &size);
    EXPECT_EQ(size.cx, 3 * c);
  }
}

TEST_F(TextLayoutDrawTest, HighlightRangeIsFilledAndDrawnInItsColours) {
  struct Span {
    int row, first, last;  // cells first..last of the row are highlighted
  };
  struct Case {
    const char* name;
    const char* text;
    int chars;
    TkxTextLayoutFlags flags;
    int start, length;
    std::vector<Span> spans;
  } cases[] = {
      {"inside", "ABCDEF", 20, 0, 2, 2, {{0, 2, 3}}},
      {"past the end", "ABCDEF", 20, 0, 4, 10, {{0, 4, 5}}},
      {"start after the text", "ABCDEF", 20, 0, 6, 2, {}},
      {"start before the text", "ABCDEF", 20, 0, -1, 3, {}},
      {"zero length", "ABCDEF", 20, 0, 1, 0, {}},
      {"over a row end", "ABCDEF", 3, tlfWordWrap | tlfCharBreak, 1, 4, {{0, 1, 2}, {1, 0, 1}}},
      {"second row only", "ABCDEF", 3, tlfWordWrap | tlfCharBreak, 4, 1, {{1, 1, 1}}},
  };
  const int h = FontHeight();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    s_.Fill(kPaper);
    Draw(k.text, Cells(10, 5, k.chars, 3), k.flags, 0, k.start, k.length);
    for (int row = 0; row < 3; ++row)
      for (int i = 0; i < k.chars; ++i) {
        bool lit = false;
        for (const Span& sp : k.spans) lit |= sp.row == row && i >= sp.first && i <= sp.last;
        const TRect cell = Cell(10, 5 + row * h, i);
        EXPECT_EQ(ColourIn(cell, kLitFill), lit) << "row " << row << " cell " << i;
        if (lit) {
          // Filled, with the letter's ink in the highlight text colour.
          EXPECT_FALSE(ColourIn(cell, kPaper));
          EXPECT_TRUE(ColourIn(cell, kLitInk));
          EXPECT_FALSE(ColourIn(cell, kInk));
        }
      }
    if (k.spans.empty()) {
      EXPECT_FALSE(ColourIn(TRect(0, 0, s_.Width(), s_.Height()), kLitInk));
    }
  }
  // Unlit letters keep the context's text colour.
  s_.Fill(kPaper);
  Draw("ABCDEF", Cells(10, 5, 20, 1), 0, 0, 2, 2);
  EXPECT_TRUE(ColourIn(Cell(10, 5, 0), kInk));
  EXPECT_TRUE(ColourIn(Cell(10, 5, 5), kInk));
}

TEST_F(TextLayoutDrawTest, DeviceContextIsLeftAsItWas) {
  const TkxTextLayoutFlags flagSets[] = {
      0,
      tlfSingleLine | tlfEndEllipsis,
      tlfWordWrap | tlfEndEllipsis | tlfWholeRows,
      tlfJustifyAll,
      tlfNoClip | tlfEndEllipsis,
  };
  HRGN given = CreateRectRgn(2, 3, 300, 150);
  HRGN after = CreateRectRgn(0, 0, 0, 0);
  for (bool withRegion : {false, true})
    for (TkxTextLayoutFlags flags : flagSets) {
      SCOPED_TRACE(std::to_string(flags) + (withRegion ? " with a region" : " without"));
      SelectClipRgn(DC(), withRegion ? given : nullptr);
      SetBkMode(DC(), OPAQUE);
      SetBkColor(DC(), RGB(0, 255, 0));
      SetTextColor(DC(), kInk);
      s_.Fill(kPaper);
      // Wide and high enough to clip rows and dots, with a highlight.
      Draw("ONE TWO THREE FOUR FIVE\nSIX", Cells(10, 5, 8, 1), flags, 1, 2, 6);
      if (withRegion) {
        ASSERT_EQ(GetClipRgn(DC(), after), 1);
        EXPECT_TRUE(EqualRgn(after, given));
      } else {
        EXPECT_EQ(GetClipRgn(DC(), after), 0);
      }
      EXPECT_EQ(GetBkMode(DC()), OPAQUE);
      EXPECT_EQ(GetBkColor(DC()), RGB(0, 255, 0));
      EXPECT_EQ(GetTextColor(DC()), kInk);
      // The background stays transparent while drawing.
      EXPECT_FALSE(ColourIn(TRect(0, 0, s_.Width(), s_.Height()), RGB(0, 255, 0)));
    }
  SelectClipRgn(DC(), nullptr);
  DeleteObject(given);
  DeleteObject(after);
}

TEST_F(TextLayoutDrawTest, DrawCanvasTextUsesTheCanvasFont) {
  TCanvas& canvas = s_.canvas;
  canvas.Font()->SetColor(static_cast<TColor>(kLitFill));
  TRect r = Cells(10, 5, 20, 4);
  EXPECT_EQ(DrawCanvasText(&canvas, "AB\nCD", r, 0, 0, 0, tlfReturnRowCount), 2);
  EXPECT_TRUE(ColourIn(TRect(0, 0, s_.Width(), s_.Height()), kLitFill));
  EXPECT_FALSE(ColourIn(TRect(0, 0, s_.Width(), s_.Height()), kInk));
  TRect calc(10, 5, 300, 6);
  EXPECT_EQ(DrawCanvasText(&canvas, "ABC", calc, 0, 0, 0, tlfCalcRect), canvas.TextHeight("ABC"));
  EXPECT_EQ(calc, TRect(10, 5, 10 + canvas.TextWidth("ABC"), 5 + canvas.TextHeight("ABC")));
}

}  // namespace
