// Drawing primitives the editors share: arrows, the border offset of a
// painted border style, the hot-track text colour and marker characters.
#pragma once

#include <windows.h>

#include <string>

#include "Graphics.h"
#include "StartupTable.h"
#include "Types.h"
#include "kxEditStyles.h"
#include "kxLookAndFeelPainters.h"

class TBitmap;
class TkxCanvas;

// The border width a painted border style takes on every side.
int GetEditBorderOffset(TkxEditBorderStyle APaintedBorderStyle);

// The arrow fitting into ASize: cx is the base across the arrow's axis and cy
// its depth along it for up and down arrows; left and right exchange them.
TSize CalculateArrowSize(const TSize& ASize, TkxArrowDirection ADirection);

// One arrow (or two one after the other along the axis when ADouble) of
// ASize lines, from a one-pixel apex to a base of 2 * ASize - 1 pixels,
// centred in ARect and moved one pixel right and down when APressed.
void DrawArrow(TkxCanvas* ACanvas, int ASize, const TRect& ARect, TColor AColor, bool APressed,
               bool ADouble, TkxArrowDirection ADirection);

// Fills ARect with the cached brush of AColor.
void FillRectWithBrush(TkxCanvas* ACanvas, const TRect& ARect, TColor AColor);
// Fills ARect except AInner (clipped to ARect) with AColor.
void FillRectOutside(TkxCanvas* ACanvas, const TRect& ARect, const TRect& AInner, TColor AColor);

// The three dots of an ellipsis button centred in AContent: squares of side 2
// when the content is wider than 11 pixels, else 1, two pixels apart, moved
// one pixel right and down when APressed. Disabled dots are drawn embossed.
void DrawEllipsisDots(TkxCanvas* ACanvas, const TRect& AContent, TColor AColor, bool APressed,
                      bool AEnabled);

// Whether the system offers the hot-light colour, by its version.
bool EditHotLightForVersion(DWORD APlatformId, DWORD AMajor, DWORD AMinor);
// The colour of hot-tracked text: the system hot-light colour where the
// running system offers it, else clBlue.
TColor GetHotTrackTextColor();

// The text without its marker ampersands: each "&" is dropped and the
// character after it kept literally; a final "&" becomes "_".
std::string EscapeMarkerChars(const std::string& AText);

// The system check box's cell size (its bitmap holds 4 by 3 cells), used when
// no themed size is available; empty when the system has no such bitmap.
TSize EditCheckBoxCellSize();
// One cell of 32 bits: white where the system check box's first cell equals
// the cell to its right, black where they differ, which isolates the check
// mark. Null when the system has no check-box bitmap.
TBitmap* EditCheckMarkMask();

// The drawing unit: the brush cache and the stock brushes, the check-mark
// mask and the version read once.
void InitializeEditDrawUtils();
void FinalizeEditDrawUtils();
inline constexpr TUnitEntry kxEditDrawUtilsUnit{"kxEditDrawUtils", InitializeEditDrawUtils,
                                                FinalizeEditDrawUtils};
