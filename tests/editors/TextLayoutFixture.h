// A memory bitmap with the stock fixed-width font selected, so that every
// character is CharWidth() pixels wide and rows are FontHeight() high; and
// ink probes over its pixels.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "DibSurface.h"
#include "kxTextLayout.h"

class TextLayoutTest : public ::testing::Test {
 protected:
  static constexpr COLORREF kPaper = RGB(255, 255, 255);
  static constexpr COLORREF kInk = RGB(0, 0, 0);

  TextLayoutTest() : s_(400, 200, kPaper) {
    oldFont_ = SelectObject(s_.DC(), GetStockObject(ANSI_FIXED_FONT));
    SetTextColor(s_.DC(), kInk);
    TEXTMETRICA tm{};
    GetTextMetricsA(s_.DC(), &tm);
    fh_ = tm.tmHeight;
    SIZE size{};
    GetTextExtentPoint32A(s_.DC(), "x", 1, &size);
    cw_ = size.cx;
  }
  ~TextLayoutTest() override { SelectObject(s_.DC(), oldFont_); }

  HDC DC() const { return s_.DC(); }
  int CharWidth() const { return cw_; }
  int FontHeight() const { return fh_; }

  // A rectangle at (X, Y) Chars characters wide and Rows rows high.
  TRect Cells(int X, int Y, int Chars, int Rows) const {
    return TRect(X, Y, X + Chars * cw_, Y + Rows * fh_);
  }

  // Whether any pixel of R differs from the paper.
  bool InkIn(const TRect& R) const {
    for (int y = std::max<int>(R.Top, 0); y < R.Bottom && y < s_.Height(); ++y)
      for (int x = std::max<int>(R.Left, 0); x < R.Right && x < s_.Width(); ++x)
        if (s_.At(x, y) != kPaper) return true;
    return false;
  }
  // Whether some pixel of R has exactly colour C.
  bool ColourIn(const TRect& R, COLORREF C) const {
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (s_.At(x, y) == C) return true;
    return false;
  }
  // Whether every pixel of R has colour C or D.
  bool OnlyColours(const TRect& R, COLORREF C, COLORREF D) const {
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (s_.At(x, y) != C && s_.At(x, y) != D) return false;
    return true;
  }
  // The first column right of X0 (up to X1) with no ink from there on in the
  // band Top..Bottom: where the ink of the band ends.
  int InkEnd(int X0, int X1, int Top, int Bottom) const {
    int end = X0;
    for (int x = X0; x < X1; ++x)
      if (InkIn(TRect(x, Top, x + 1, Bottom))) end = x + 1;
    return end;
  }

  DibSurface s_;
  HGDIOBJ oldFont_;
  int cw_ = 0;
  int fh_ = 0;
};
