// The editors' own multi-line text layout: a text is broken into rows (at
// line breaks, at blanks when wrapping, or between characters), the rows are
// measured, aligned inside a rectangle, optionally justified, clipped and
// ended with "..." when the text does not fit; or the text is only measured.
// Everything works on a device context and its selected font. Double-byte
// characters are single units; which bytes lead them comes from a locale the
// caller passes (the system's by default).
#pragma once

#include <windows.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "Graphics.h"
#include "SysUtils.h"
#include "Types.h"

// ---------------------------------------------------------------------------
// Layout flags

using TkxTextLayoutFlags = uint32_t;

// Horizontal alignment (bits 0-2).
inline constexpr TkxTextLayoutFlags tlfLeft = 0;
inline constexpr TkxTextLayoutFlags tlfCenter = 1;
inline constexpr TkxTextLayoutFlags tlfRight = 2;
// Justified rows, except the last row of each paragraph.
inline constexpr TkxTextLayoutFlags tlfJustify = 3;
// Every row justified.
inline constexpr TkxTextLayoutFlags tlfJustifyAll = 4;
inline constexpr TkxTextLayoutFlags tlfHorzMask = 0x7;
// Vertical alignment (bits 4-5).
inline constexpr TkxTextLayoutFlags tlfTop = 0x00;
inline constexpr TkxTextLayoutFlags tlfVCenter = 0x10;
inline constexpr TkxTextLayoutFlags tlfBottom = 0x20;
// The rows spread over the height: first row at the top, last at the bottom.
inline constexpr TkxTextLayoutFlags tlfDistribute = 0x30;
inline constexpr TkxTextLayoutFlags tlfVertMask = 0x30;

inline constexpr TkxTextLayoutFlags tlfKeepLeft = 0x40;
inline constexpr TkxTextLayoutFlags tlfKeepTop = 0x80;
inline constexpr TkxTextLayoutFlags tlfWordWrap = 0x100;
inline constexpr TkxTextLayoutFlags tlfSingleLine = 0x200;
inline constexpr TkxTextLayoutFlags tlfExpandTabs = 0x400;
inline constexpr TkxTextLayoutFlags tlfEndEllipsis = 0x800;
inline constexpr TkxTextLayoutFlags tlfExternalLeading = 0x2000;
inline constexpr TkxTextLayoutFlags tlfWholeRows = 0x4000;
inline constexpr TkxTextLayoutFlags tlfNoClip = 0x8000;
inline constexpr TkxTextLayoutFlags tlfCharBreak = 0x20000;
inline constexpr TkxTextLayoutFlags tlfCalcRect = 0x100000;
inline constexpr TkxTextLayoutFlags tlfReturnRowCount = 0x200000;

// ---------------------------------------------------------------------------
// Parameters and rows

// What one layout needs to know of its flags and of the device context's font.
struct TextLayoutParams {
  int FontHeight = 0;
  // The font's external leading with tlfExternalLeading, else 0.
  int ExternalLeading = 0;
  int RowHeight = 0;
  // The width of "..." with tlfEndEllipsis, else 0.
  int EllipsisWidth = 0;
  unsigned char BreakChar = ' ';
  TkxTextLayoutFlags HorzAlignment = tlfLeft;
  TkxTextLayoutFlags VertAlignment = tlfTop;
  bool KeepLeft = false;
  bool KeepTop = false;
  bool WordWrap = false;
  bool SingleLine = false;
  bool ExpandTabs = false;
  bool EndEllipsis = false;
  bool UseExternalLeading = false;
  bool WholeRows = false;
  bool NoClip = false;
  // The flag, or a double-byte character set.
  bool CharBreak = false;
  bool CalcRect = false;
  bool ReturnRowCount = false;
  int MaxCharWidth = 0;
  // Not single-line, and word wrap or a justify alignment.
  bool Wrapping = false;
  // Lead bytes of double-byte characters (none for a single-byte code page).
  bool DoubleByte = false;
  std::bitset<256> LeadBytes;
  // Widths of single-byte characters in this font, measured when first
  // needed (-1: not yet).
  mutable std::array<int, 256> CharWidths;
  // The distance of the default tab stops in this font (-1: not measured
  // yet).
  mutable int TabStopWidth = -1;
  // Bytes handed to the platform's measuring so far: the work a layout did.
  mutable long long MeasuredBytes = 0;

  bool Justified() const { return HorzAlignment == tlfJustify || HorzAlignment == tlfJustifyAll; }
};

// One laid-out row. Text points into the caller's text, which must outlive the rows.
struct TextRowInfo {
  const char* Text = nullptr;
  // Bytes in the row.
  int Length = 0;
  int Width = 0;
  int Height = 0;
  // Break characters in the row, over which justification spreads the space.
  int BreakCount = 0;
  int Left = 0;
  int Top = 0;
  // Offset of the row's first byte in the whole text.
  int Offset = 0;
};

using TkxTextRows = std::vector<TextRowInfo>;

// ---------------------------------------------------------------------------
// Operations

// Fills Params from Flags and the font selected into DC.
void GetTextLayoutParams(HDC DC, TkxTextLayoutFlags Flags, TextLayoutParams& Params,
                         const TSysLocale& Locale = SysLocale());
// The same from a canvas, whose handle and font are made valid first.
void GetTextLayoutParams(TCanvas* Canvas, TkxTextLayoutFlags Flags, TextLayoutParams& Params,
                         const TSysLocale& Locale = SysLocale());

// Breaks the zero-terminated Text into rows for Rect (MaxRows <= 0: no limit).
// False only when the row limit cut the text: neither single-line nor
// measuring, the limit reached and text left after the limit's last row.
bool BuildTextRows(HDC DC, const char* Text, const TRect& Rect, int MaxRows, int& RowCount,
                   TkxTextRows& Rows, const TextLayoutParams& Params);
// Sets the left and top of the first RowCount rows.
void PlaceTextRows(const TRect& Rect, const TextLayoutParams& Params, int RowCount,
                   TkxTextRows& Rows);
// Draws the first RowCount placed rows in Rect with a transparent background.
// Ellipsis: the last row ends in "..." even when it fits (the row limit cut
// the text). The bytes HighlightStart (from 0) to HighlightStart +
// HighlightLength of the whole text, already limited to it, are drawn in
// HighlightTextColor on HighlightColor.
void DrawTextRows(HDC DC, const TRect& Rect, const TextLayoutParams& Params, int RowCount,
                  const TkxTextRows& Rows, bool Ellipsis, int HighlightStart, int HighlightLength,
                  TColor HighlightTextColor, TColor HighlightColor);

// Lays out and draws (or with tlfCalcRect only measures, setting Rect to the
// size the text needs) a zero-terminated text in Rect less the indents.
// Answers the height of the laid-out text, or the row count with
// tlfReturnRowCount or when the height is 0; 0 for an empty text.
int TextLayoutOut(HDC DC, const char* Text, TRect& Rect, int RightIndent, int LeftIndent,
                  int MaxRows, TColor HighlightTextColor, TColor HighlightColor,
                  int HighlightLength, int HighlightStart, TkxTextLayoutFlags Flags,
                  const TSysLocale& Locale = SysLocale());
// TextLayoutOut on the canvas's handle and font, without a highlight.
int DrawCanvasText(TCanvas* Canvas, const AnsiString& Text, TRect& Rect, int RightIndent,
                   int LeftIndent, int MaxRows, TkxTextLayoutFlags Flags,
                   const TSysLocale& Locale = SysLocale());

// The largest width among the first Count rows.
int GetMaxRowWidth(const TkxTextRows& Rows, int Count);

// ---------------------------------------------------------------------------
// Small helpers

// Bytes of the character at Text[Index] of a text of Length bytes: 2 for the
// lead byte of a double-byte character that has its trail byte, else 1.
int TextCharLength(const char* Text, int Index, int Length, const TextLayoutParams& Params);
// The width of Length bytes of Text (tab stops expanded with tlfExpandTabs).
int MeasureTextPiece(HDC DC, const char* Text, int Length, const TextLayoutParams& Params);
// Intersects the clip region of DC with R, saving the previous region in
// Saved (nullptr when there was none) for RestoreClipRegion.
void IntersectClipRegion(HDC DC, const TRect& R, HRGN& Saved);
// Selects the saved region back (none when it is nullptr) and frees it.
void RestoreClipRegion(HDC DC, HRGN& Saved);
