// Small helpers of the picture formats and the tray icon: transparent
// stretching of bitmaps with a colour key, the "not implemented" notice,
// zero-filled memory blocks and a few byte and integer routines, and the
// unit's start-up registrations (two screen cursors and an icon clipboard
// format).
#pragma once

#include <windows.h>

#include <cstdint>

#include "Bitmaps.h"
#include "StartupTable.h"

// Screen cursor numbers of the cursors the unit loads at start-up.
inline constexpr TCursor crHandCursor = 14000;
inline constexpr TCursor crDragCursor = 14001;

// Names of the cursor resources (the .cur files as raw data) and of the
// icons' clipboard format.
inline constexpr const char* HandCursorResource = "RX_HANDCUR";
inline constexpr const char* DragCursorResource = "RX_DRAGCUR";
inline constexpr const char* IconClipboardFormatName = "Keyloom Icon";

inline constexpr const char* SNotImplemented = "Function not yet implemented";
inline constexpr const char* SScreenNotStarted = "The screen is not started";

// Loads the two cursors into the screen's table and registers the icon
// clipboard format with the picture class; the graphics and forms units
// start first (EInvalidOperation when there is no screen). The finalisation
// takes the cursors out again.
void BitmapHelpersInitialize();
void BitmapHelpersFinalize();
inline constexpr TUnitEntry BitmapHelpersUnit{"BitmapHelpers", BitmapHelpersInitialize,
                                              BitmapHelpersFinalize};
// The icon clipboard format (registered with the system on first use).
UINT IconClipboardFormat();
// A cursor of the first image of the Size bytes of a .cur file at Data; nil
// when they are not one.
HCURSOR CursorOfFile(const uint8_t* Data, int64_t Size);

// Draws SrcW x SrcH of Bitmap from (SrcX, SrcY) stretched onto DstW x DstH
// at (DstX, DstY) of Canvas. A destination size below 1 takes the bitmap's;
// a source size below 1 takes the whole bitmap. TransparentColor clNone draws
// opaque in the canvas's copy mode; clDefault keys on the bottom-left pixel's
// colour; a monochrome bitmap keys on white; other colours key on themselves.
void StretchBitmapMasked(TCanvas* Canvas, TBitmap* Bitmap, TColor TransparentColor, int DstX,
                         int DstY, int DstW, int DstH, int SrcX, int SrcY, int SrcW, int SrcH);
// StretchBitmapMasked of SourceRect of Bitmap onto (X, Y, W, H).
void DrawBitmapMasked(TCanvas* Canvas, int X, int Y, int W, int H, TBitmap* Bitmap,
                      const TRect& SourceRect, TColor TransparentColor);
// Copies the source rectangle stretched onto the destination, leaving the
// destination where the source has KeyColor (RGB). Palette (may be nil) is
// realised in the contexts for the time of the copy.
void MaskedStretchBlt(HDC DstDC, int DstX, int DstY, int DstW, int DstH, HDC SrcDC, int SrcX,
                      int SrcY, int SrcW, int SrcH, COLORREF KeyColor, HPALETTE Palette);

// Resets the screen cursor, shows "Function not yet implemented" and ends
// the current operation silently (EAbort).
[[noreturn]] void ShowNotImplemented();

// The colour as RGB marked palette-relative (top byte 2).
COLORREF PaletteColor(TColor Color);

// A zero-filled block of global memory; nil for a size of 0 or less. Raises
// EOutOfMemory when the system has no block of that size.
void* AllocZeroMem(int64_t Size);
// Frees a block of AllocZeroMem (nil is fine) and clears the reference.
void FreeZeroMem(void*& Block);

// True when the Size bytes at P1 and P2 are equal (a size of 0 or less: true).
bool CompareMemBytes(const void* P1, const void* P2, int Size);
// Copies Size bytes (nothing for 0 or less); the blocks may overlap.
void MoveMemBytes(void* Dest, const void* Source, int Size);
// P moved by Offset bytes.
inline void* OffsetPointer(void* P, intptr_t Offset) { return static_cast<uint8_t*>(P) + Offset; }
inline int32_t Max(int32_t A, int32_t B) { return A > B ? A : B; }
inline int32_t Min(int32_t A, int32_t B) { return A < B ? A : B; }
// Resource-string identifiers are used as they are.
inline constexpr int ResStringId(int Ident) { return Ident; }
