// Text measurement and output in pieces, and the small drawing and text
// helpers that layout, navigation and painting share. The system's
// text-extent and output functions fail or lose precision on very long
// strings, so text is measured and written at most Chunk characters at a time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Types.h"

// The sum of the text-extent widths of Text[0 .. N-1] measured in pieces of at
// most Chunk characters.
int TextWidthInChunks(HDC DC, const char* Text, int N, int Chunk);

// The characters TextWidthInChunks has measured so far in this program: the
// work of a layout, which tests compare across text sizes.
uint64_t MeasuredCharCount();

// Writes Text[0 .. N-1] at Pt (top left), at most Chunk characters per call,
// and leaves Pt.X after the last piece written. Pieces that lie wholly left of
// x -16383 are skipped by measuring only; writing stops once x reaches
// RightLimit. With Justify every space is written on its own and advances x
// by ExtraPerSpace more.
void TextOutInChunks(HDC DC, TPoint& Pt, const char* Text, int ExtraPerSpace, bool Justify,
                     int RightLimit, int Chunk, int N);

// A wave from (XFrom, Y + Amplitude): alternating rising and falling segments
// of Amplitude pixels across, the last one cut at XTo, drawn with the
// current pen. Both ends are held inside the 16-bit coordinate range.
void DrawWavyLine(HDC DC, int XFrom, int XTo, int Amplitude, int Y);

// Holds Left and Right inside -32768 .. 32767.
void ClampRectX16(TRect& R);

// Upper-cases a zero-terminated text in place with the system's ANSI rules;
// nil is left alone.
void AnsiUpperInPlace(char* Text);

// The first occurrence of C in the zero-terminated Text; nil when absent or
// when Text is nil.
const char* ScanChar(const char* Text, char C);
