#include "kxTextLayout.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kLayoutEllipsis[] = "...";
constexpr int kLayoutEllipsisLength = 3;
// The row array grows this many entries at a time.
constexpr int kLayoutRowsDelta = 4;

// Width and height of Length bytes of Text.
SIZE LayoutExtent(HDC DC, const char* Text, int Length, const TextLayoutParams& Params) {
  SIZE size{0, 0};
  Params.MeasuredBytes += Length;
  if (Params.ExpandTabs) {
    const DWORD extent = GetTabbedTextExtentA(DC, Text, Length, 0, nullptr);
    size.cx = LOWORD(extent);
    size.cy = HIWORD(extent);
  } else {
    GetTextExtentPoint32A(DC, Text, Length, &size);
  }
  return size;
}

// The width of one character (CharLength bytes at Text); single bytes come
// from the parameters' table, filled as characters first occur.
int LayoutCharWidth(HDC DC, const char* Text, int CharLength, const TextLayoutParams& Params) {
  SIZE size{0, 0};
  if (CharLength == 1) {
    int& width = Params.CharWidths[static_cast<unsigned char>(*Text)];
    if (width < 0) {
      ++Params.MeasuredBytes;
      GetTextExtentPoint32A(DC, Text, 1, &size);
      width = size.cx;
    }
    return width;
  }
  Params.MeasuredBytes += CharLength;
  GetTextExtentPoint32A(DC, Text, CharLength, &size);
  return size.cx;
}

// The width a row reaches after the character at Text (CharLength bytes)
// when it was Width before: with tab expansion a tab goes on to the next
// default tab stop. Adding up one character at a time keeps the measuring of
// a row in proportion to its length.
int LayoutAdvance(HDC DC, int Width, const char* Text, int CharLength,
                  const TextLayoutParams& Params) {
  if (Params.ExpandTabs && CharLength == 1 && *Text == '\t') {
    if (Params.TabStopWidth < 0)
      Params.TabStopWidth = LOWORD(GetTabbedTextExtentA(DC, "\t", 1, 0, nullptr));
    const int stop = Params.TabStopWidth;
    if (stop <= 0) return Width;
    return (Width / stop + 1) * stop;
  }
  return Width + LayoutCharWidth(DC, Text, CharLength, Params);
}

// A point after which a row may end: the font's break character, a tab, or
// a blank. Some fonts report another break character than the blank (Wine
// gives '!' for several), and text must still wrap between words there.
bool IsLayoutBreak(const char* Text, int Index, int CharLength, const TextLayoutParams& Params) {
  const unsigned char c = static_cast<unsigned char>(Text[Index]);
  return CharLength == 1 && (c == Params.BreakChar || c == '\t' || c == ' ');
}

// Whether the break point counts for justification, which the device
// context spreads over the font's break character only.
bool CountsForJustification(const char* Text, int Index, const TextLayoutParams& Params) {
  const unsigned char c = static_cast<unsigned char>(Text[Index]);
  return c == Params.BreakChar || c == '\t';
}

// The start of the character that ends just before End (characters counted
// from Text, where one starts).
int LayoutCharStartBefore(const char* Text, int End, const TextLayoutParams& Params) {
  if (!Params.DoubleByte) return End - 1;
  int i = 0;
  int start = 0;
  while (i < End) {
    start = i;
    i += TextCharLength(Text, i, End, Params);
  }
  return start;
}

// Whether the row with this index is the last one the rectangle's height
// (or the row limit) allows.
bool IsLastAllowedRow(int Index, int Height, int MaxRows, const TextLayoutParams& Params) {
  if (Params.SingleLine) return true;
  if (Params.VertAlignment != tlfTop || Params.CalcRect) return MaxRows > 0 && Index + 1 >= MaxRows;
  if (Params.WholeRows && !Params.NoClip)
    return (Index + 1) * Params.RowHeight + Params.FontHeight > Height;
  return Index * Params.RowHeight + Params.FontHeight > Height;
}

// Builds the row starting at Pos of a text of Length bytes into a row Width
// pixels wide; answers the position where the next row starts.
int BuildLayoutRow(HDC DC, const char* Text, int Pos, int Length, int Width, bool Last,
                   const TextLayoutParams& Params, TextRowInfo& Row) {
  const char* p = Text + Pos;
  const int n = Length - Pos;
  // The last row runs on past the edge so that drawing ends it with "...".
  const bool toEdge =
      Last && !Params.WholeRows && !Params.NoClip && !Params.Justified() && Params.EndEllipsis;
  const bool measure = Params.Wrapping || toEdge;
  int i = 0;
  int breaks = 0;
  int lastBreak = -1;
  int width = 0;
  while (i < n) {
    const int len = TextCharLength(p, i, n, Params);
    if (len == 1 && (p[i] == '\r' || p[i] == '\n') && !Params.SingleLine && !toEdge) {
      if (Params.HorzAlignment == tlfJustify) breaks = 0;
      break;
    }
    if (IsLayoutBreak(p, i, len, Params)) {
      if (CountsForJustification(p, i, Params)) ++breaks;
      lastBreak = i;
    }
    if (measure) {
      const int w = LayoutAdvance(DC, width, p + i, len, Params);
      if (w > Width) {
        if (toEdge || Params.SingleLine) {
          i += len;
          break;
        }
        if (lastBreak == i && i > 0) {
          // A blank that passes the edge ends the row without joining it:
          // the row stays inside the width (right and centred rows too).
          if (CountsForJustification(p, i, Params)) --breaks;
          break;
        }
        if (lastBreak >= 0) {
          i = lastBreak + 1;
          break;
        }
        if (Params.CharBreak) {
          if (i == 0) i = len;
          break;
        }
        // Without a break point the word runs on past the edge.
      }
      width = w;
    }
    i += len;
  }

  int rowLength = i;
  if (Params.Justified()) {
    // Blanks at the end of a justified row would take a share of the spread.
    while (rowLength > 0) {
      const int start = LayoutCharStartBefore(p, rowLength, Params);
      if (!IsLayoutBreak(p, start, rowLength - start, Params)) break;
      if (CountsForJustification(p, start, Params) && breaks > 0) --breaks;
      rowLength = start;
    }
  }
  Row.Text = p;
  Row.Length = rowLength;
  Row.BreakCount = breaks;
  Row.Offset = Pos;
  if (rowLength > 0) {
    const SIZE size = LayoutExtent(DC, p, rowLength, Params);
    Row.Width = size.cx;
    Row.Height = size.cy;
  } else {
    Row.Width = 0;
    Row.Height = Params.FontHeight;
  }

  int next = Pos + i;
  while (next < Length && Text[next] != '\t' && TextCharLength(Text, next, Length, Params) == 1 &&
         IsLayoutBreak(Text, next, 1, Params))
    ++next;
  if (next < Length && Text[next] == '\t') ++next;
  // The last row of a paragraph is not justified under tlfJustify.
  const bool paragraphEnd = next >= Length || Text[next] == '\r' || Text[next] == '\n';
  if (next < Length && Text[next] == '\r') ++next;
  if (next < Length && Text[next] == '\n') ++next;
  if (Params.HorzAlignment == tlfJustify && paragraphEnd) Row.BreakCount = 0;
  return std::max(next, Pos + 1);
}

TextRowInfo& LayoutRowAt(TkxTextRows& Rows, int Index) {
  if (Index >= static_cast<int>(Rows.size())) Rows.resize(Rows.size() + kLayoutRowsDelta);
  return Rows[Index];
}

void DrawLayoutPiece(HDC DC, int X, int Y, const char* Text, int Length,
                     const TextLayoutParams& Params) {
  if (Params.ExpandTabs)
    TabbedTextOutA(DC, X, Y, Text, Length, 0, nullptr, X);
  else
    TextOutA(DC, X, Y, Text, Length);
}

// Draws "..." at X on the row's line, clipped to the rectangle when it
// would pass the right edge.
void DrawLayoutEllipsis(HDC DC, int X, int Y, const TRect& Rect, const TextLayoutParams& Params) {
  if (X >= Rect.Right) return;
  HRGN saved = nullptr;
  const bool clip = !Params.NoClip && X + Params.EllipsisWidth > Rect.Right;
  if (clip) IntersectClipRegion(DC, Rect, saved);
  TextOutA(DC, X, Y, kLayoutEllipsis, kLayoutEllipsisLength);
  if (clip) RestoreClipRegion(DC, saved);
}

// Cuts the row to the characters that fit into Room (at least one) and
// measures it again.
void ShortenLayoutRow(HDC DC, int Room, const TextLayoutParams& Params, TextRowInfo& Row) {
  int i = 0;
  int width = 0;
  while (i < Row.Length) {
    const int len = TextCharLength(Row.Text, i, Row.Length, Params);
    const int w = LayoutAdvance(DC, width, Row.Text + i, len, Params);
    if (w > Room) {
      if (i == 0) i = len;
      break;
    }
    width = w;
    i += len;
  }
  Row.Length = i;
  Row.Width = LayoutExtent(DC, Row.Text, i, Params).cx;
}

// Draws the row's bytes [From, To) again in the highlight colours.
void DrawLayoutHighlight(HDC DC, const TextRowInfo& Row, int From, int To, TColor TextColor,
                         TColor Color, const TextLayoutParams& Params) {
  const int x1 = Row.Left + (From > 0 ? LayoutExtent(DC, Row.Text, From, Params).cx : 0);
  const int x2 = Row.Left + LayoutExtent(DC, Row.Text, To, Params).cx;
  if (x2 <= x1) return;
  const RECT part{x1, Row.Top, x2, Row.Top + Params.FontHeight};
  const COLORREF oldBk = SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(Color)));
  ExtTextOutA(DC, 0, 0, ETO_OPAQUE, &part, nullptr, 0, nullptr);
  SetBkColor(DC, oldBk);
  HRGN saved = nullptr;
  IntersectClipRegion(DC, TRect(part), saved);
  const COLORREF oldText = SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(TextColor)));
  DrawLayoutPiece(DC, Row.Left, Row.Top, Row.Text, Row.Length, Params);
  SetTextColor(DC, oldText);
  RestoreClipRegion(DC, saved);
}

}  // namespace

// ---------------------------------------------------------------------------
// Small helpers

int TextCharLength(const char* Text, int Index, int Length, const TextLayoutParams& Params) {
  return Params.DoubleByte && Index + 1 < Length &&
                 Params.LeadBytes[static_cast<unsigned char>(Text[Index])]
             ? 2
             : 1;
}

int MeasureTextPiece(HDC DC, const char* Text, int Length, const TextLayoutParams& Params) {
  return LayoutExtent(DC, Text, Length, Params).cx;
}

void IntersectClipRegion(HDC DC, const TRect& R, HRGN& Saved) {
  Saved = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(DC, Saved) != 1) {
    DeleteObject(Saved);
    Saved = nullptr;
  }
  IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
}

void RestoreClipRegion(HDC DC, HRGN& Saved) {
  SelectClipRgn(DC, Saved);
  if (Saved) DeleteObject(Saved);
  Saved = nullptr;
}

// ---------------------------------------------------------------------------
// Parameters

void GetTextLayoutParams(HDC DC, TkxTextLayoutFlags Flags, TextLayoutParams& Params,
                         const TSysLocale& Locale) {
  TEXTMETRICA tm{};
  GetTextMetricsA(DC, &tm);
  Params.HorzAlignment = Flags & tlfHorzMask;
  Params.VertAlignment = Flags & tlfVertMask;
  Params.KeepLeft = (Flags & tlfKeepLeft) != 0;
  Params.KeepTop = (Flags & tlfKeepTop) != 0;
  Params.WordWrap = (Flags & tlfWordWrap) != 0;
  Params.SingleLine = (Flags & tlfSingleLine) != 0;
  Params.ExpandTabs = (Flags & tlfExpandTabs) != 0;
  Params.EndEllipsis = (Flags & tlfEndEllipsis) != 0;
  Params.UseExternalLeading = (Flags & tlfExternalLeading) != 0;
  Params.WholeRows = (Flags & tlfWholeRows) != 0;
  Params.NoClip = (Flags & tlfNoClip) != 0;
  Params.CalcRect = (Flags & tlfCalcRect) != 0;
  Params.ReturnRowCount = (Flags & tlfReturnRowCount) != 0;
  Params.DoubleByte = Locale.FarEast;
  Params.LeadBytes = Locale.FarEast ? Locale.LeadBytes : std::bitset<256>();
  // Words of double-byte scripts have no blanks to break at.
  Params.CharBreak = (Flags & tlfCharBreak) != 0 || Params.DoubleByte;
  Params.Wrapping = !Params.SingleLine && (Params.WordWrap || Params.Justified());
  Params.FontHeight = tm.tmHeight;
  Params.ExternalLeading = Params.UseExternalLeading ? tm.tmExternalLeading : 0;
  Params.RowHeight = Params.FontHeight + Params.ExternalLeading;
  Params.BreakChar = tm.tmBreakChar;
  Params.MaxCharWidth = tm.tmMaxCharWidth;
  Params.CharWidths.fill(-1);
  Params.TabStopWidth = -1;
  Params.EllipsisWidth = 0;
  if (Params.EndEllipsis) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(DC, kLayoutEllipsis, kLayoutEllipsisLength, &size);
    Params.EllipsisWidth = size.cx;
  }
}

void GetTextLayoutParams(TCanvas* Canvas, TkxTextLayoutFlags Flags, TextLayoutParams& Params,
                         const TSysLocale& Locale) {
  GetTextLayoutParams(Canvas->Handle(), Flags, Params, Locale);
}

// ---------------------------------------------------------------------------
// Rows

bool BuildTextRows(HDC DC, const char* Text, const TRect& Rect, int MaxRows, int& RowCount,
                   TkxTextRows& Rows, const TextLayoutParams& Params) {
  RowCount = 0;
  const int length = Text ? static_cast<int>(std::strlen(Text)) : 0;
  if (length == 0) {
    Rows.clear();
    return true;
  }
  if (Params.CalcRect && Params.SingleLine) {
    TextRowInfo& row = LayoutRowAt(Rows, 0);
    row = TextRowInfo{};
    row.Text = Text;
    row.Length = length;
    const SIZE size = LayoutExtent(DC, Text, length, Params);
    row.Width = size.cx;
    row.Height = size.cy;
    for (int i = 0; i < length;) {
      const int len = TextCharLength(Text, i, length, Params);
      if (IsLayoutBreak(Text, i, len, Params) && CountsForJustification(Text, i, Params))
        ++row.BreakCount;
      i += len;
    }
    RowCount = 1;
    Rows.resize(1);
    return true;
  }
  int pos = 0;
  while (pos < length) {
    const bool last = IsLastAllowedRow(RowCount, Rect.Height(), MaxRows, Params);
    pos = BuildLayoutRow(DC, Text, pos, length, Rect.Width(), last, Params,
                         LayoutRowAt(Rows, RowCount));
    ++RowCount;
    if (last) break;
  }
  Rows.resize(RowCount);
  // Rows past the limit, or text past the limit's last row, mean it was cut.
  const bool cut = !Params.SingleLine && !Params.CalcRect && MaxRows > 0 && RowCount >= MaxRows &&
                   (RowCount > MaxRows || pos < length);
  return !cut;
}

void PlaceTextRows(const TRect& Rect, const TextLayoutParams& Params, int RowCount,
                   TkxTextRows& Rows) {
  if (RowCount <= 0) return;
  int rowHeight = Params.RowHeight;
  int extraPixels = 0;
  int top = Rect.Top;
  const int height = Rect.Height();
  if (Params.VertAlignment == tlfDistribute && RowCount > 1) {
    const int free = height - Params.FontHeight;
    if (Params.FontHeight * (RowCount - 1) < free) {
      rowHeight = free / (RowCount - 1);
      extraPixels = free % (RowCount - 1);
    }
  } else if (Params.VertAlignment == tlfVCenter) {
    top = Rect.Top + (height - RowCount * rowHeight) / 2;
  } else if (Params.VertAlignment == tlfBottom) {
    top = Rect.Bottom - RowCount * rowHeight + Params.ExternalLeading;
  }
  if (Params.KeepTop) top = std::max<int>(top, Rect.Top);
  for (int i = 0; i < RowCount; ++i) {
    TextRowInfo& row = Rows[i];
    int left = Rect.Left;
    if (Params.HorzAlignment == tlfCenter)
      left = Rect.Left + (Rect.Width() - row.Width) / 2;
    else if (Params.HorzAlignment == tlfRight)
      left = Rect.Right - row.Width;
    if (Params.KeepLeft) left = std::max<int>(left, Rect.Left);
    row.Left = left;
    row.Top = top;
    top += rowHeight + (i < extraPixels ? 1 : 0);
  }
}

int GetMaxRowWidth(const TkxTextRows& Rows, int Count) {
  int width = 0;
  for (int i = 0; i < Count && i < static_cast<int>(Rows.size()); ++i)
    width = std::max(width, Rows[i].Width);
  return width;
}

// ---------------------------------------------------------------------------
// Drawing

void DrawTextRows(HDC DC, const TRect& Rect, const TextLayoutParams& Params, int RowCount,
                  const TkxTextRows& Rows, bool Ellipsis, int HighlightStart, int HighlightLength,
                  TColor HighlightTextColor, TColor HighlightColor) {
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  const int width = Rect.Width();
  for (int i = 0; i < RowCount; ++i) {
    TextRowInfo row = Rows[i];
    const bool lastRow = i == RowCount - 1;
    if (row.Length == 0) {
      if (lastRow && Ellipsis && Params.EndEllipsis)
        DrawLayoutEllipsis(DC, row.Left, row.Top, Rect, Params);
      continue;
    }
    const bool ellipsis = lastRow && Params.EndEllipsis && (Ellipsis || row.Width > width);
    const bool justify = Params.Justified() && !ellipsis && row.BreakCount > 0 && row.Width < width;
    if (justify) SetTextJustification(DC, width - row.Width, row.BreakCount);
    HRGN saved = nullptr;
    const bool clip = !Params.NoClip && (row.Width > width || row.Top < Rect.Top ||
                                         row.Top + Params.FontHeight > Rect.Bottom);
    if (clip)
      IntersectClipRegion(DC,
                          TRect(Rect.Left, std::max<int>(row.Top, Rect.Top), Rect.Right,
                                std::min<int>(row.Top + Params.FontHeight, Rect.Bottom)),
                          saved);
    if (ellipsis) ShortenLayoutRow(DC, width - Params.EllipsisWidth, Params, row);
    DrawLayoutPiece(DC, row.Left, row.Top, row.Text, row.Length, Params);
    if (HighlightLength > 0) {
      const int from = std::max(HighlightStart, row.Offset) - row.Offset;
      const int to =
          std::min(HighlightStart + HighlightLength, row.Offset + row.Length) - row.Offset;
      if (from < to)
        DrawLayoutHighlight(DC, row, from, to, HighlightTextColor, HighlightColor, Params);
    }
    // Right after the drawn text, also when the row does not start at the left edge.
    if (ellipsis) DrawLayoutEllipsis(DC, row.Left + row.Width, row.Top, Rect, Params);
    if (clip) RestoreClipRegion(DC, saved);
    if (justify) SetTextJustification(DC, 0, 0);
  }
  SetBkMode(DC, oldMode);
}

int TextLayoutOut(HDC DC, const char* Text, TRect& Rect, int RightIndent, int LeftIndent,
                  int MaxRows, TColor HighlightTextColor, TColor HighlightColor,
                  int HighlightLength, int HighlightStart, TkxTextLayoutFlags Flags,
                  const TSysLocale& Locale) {
  if (!Text || !*Text) return 0;
  TextLayoutParams params;
  GetTextLayoutParams(DC, Flags, params, Locale);
  TRect r = Rect;
  r.Left += LeftIndent;
  r.Right -= RightIndent;
  if (params.CalcRect ? r.Width() <= 0 : r.IsEmpty()) return 0;

  TkxTextRows rows;
  int count = 0;
  const bool fits = BuildTextRows(DC, Text, r, MaxRows, count, rows, params);
  if (params.CalcRect) {
    if (MaxRows > 0 && count > MaxRows) count = MaxRows;
    r.Right = r.Left + GetMaxRowWidth(rows, count);
    if (!params.SingleLine) {
      BuildTextRows(DC, Text, r, MaxRows, count, rows, params);
      if (MaxRows > 0 && count > MaxRows) count = MaxRows;
    }
    PlaceTextRows(r, params, count, rows);
    r.Bottom = rows[count - 1].Top + params.FontHeight;
    Rect = TRect(r.Left - LeftIndent, r.Top, r.Right + RightIndent, r.Bottom);
  } else {
    bool ellipsis = false;
    if (MaxRows > 0 && count >= MaxRows) {
      count = MaxRows;
      ellipsis = !fits && params.EndEllipsis && params.WholeRows && !params.SingleLine;
    }
    PlaceTextRows(r, params, count, rows);
    const int length = static_cast<int>(std::strlen(Text));
    if (HighlightStart < 0 || HighlightStart >= length) HighlightLength = 0;
    HighlightLength = std::min(HighlightLength, length - HighlightStart);
    DrawTextRows(DC, r, params, count, rows, ellipsis, HighlightStart, HighlightLength,
                 HighlightTextColor, HighlightColor);
  }
  const int height = rows[count - 1].Top + params.FontHeight - r.Top;
  return params.ReturnRowCount || height == 0 ? count : height;
}

int DrawCanvasText(TCanvas* Canvas, const AnsiString& Text, TRect& Rect, int RightIndent,
                   int LeftIndent, int MaxRows, TkxTextLayoutFlags Flags,
                   const TSysLocale& Locale) {
  const TColor color = Canvas->Font()->Color();
  return TextLayoutOut(Canvas->Handle(), Text.c_str(), Rect, RightIndent, LeftIndent, MaxRows,
                       color, color, 0, 0, Flags, Locale);
}
